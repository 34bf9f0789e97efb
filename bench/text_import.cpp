// A text point file of 10^6 rows through the reader and its filter, beside a plain
// std::from_chars parse of the same bytes in the same run; and the heap the reader
// holds at its peak, per point.
#include "TextFile.h"

#include "BenchFigures.h"
#include "Session.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// Bytes held now, as malloc_usable_size reports them, so the allocator's rounding is included.
// Atomic because operator new may run on several threads.
std::atomic<long long> gLive{0};
std::atomic<long long> gPeak{0};

// Adds a new block to the live total and raises the peak to that total if it is higher. A failed
// exchange reloads peak, so the loop ends once this value is stored or another thread has stored
// one at least as high.
void Count(void* p)
{
    const long long now = gLive += (long long)malloc_usable_size(p);
    long long peak = gPeak.load();
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
}

}  // namespace

void* operator new(std::size_t n)
{
    // malloc(0) may return null, which the test below would take for exhausted memory, so an empty
    // request asks for one byte.
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    Count(p);
    return p;
}
void operator delete(void* p) noexcept
{
    // The size has to be read while the block is still allocated; it takes back what Count added.
    if (p)
        gLive -= (long long)malloc_usable_size(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

constexpr long kPoints = 1000000;

// Built on the first call and shared by both benchmarks. The row for k = 1234 is
// 500117.000;6600000.500;101.234;P70.
const std::string& File()
{
    static const std::string text = [] {
        std::string t;
        // The longest row takes 35 bytes, so 40 per row keep the text from being reallocated as it
        // grows.
        t.reserve(std::size_t(kPoints) * 40);
        char buf[96];
        for (long k = 0; k < kPoints; ++k) {
            // A survey-like spread: 1000 x 1000 points 0.5 apart, heights and codes.
            const int n = std::snprintf(buf, sizeof buf, "%.3f;%.3f;%.3f;P%ld\n", 500000.0 + 0.5 * double(k % 1000),
                                        6600000.0 + 0.5 * double(k / 1000), 100.0 + 0.001 * double(k % 7919), k % 97);
            t.append(buf, std::size_t(n));
        }
        return t;
    }();
    return text;
}

void Reader(benchmark::State& state)
{
    const std::string& bytes = File();
    for (auto _ : state) {
        // A new reader for each pass, so its construction and destruction are timed too.
        TextFileCls r;
        r.autoDetect = false;
        r.layout = 1;
        r.split.separatorMode = 2;
        r.split.separator = ';';
        kvinput::Failure why;
        if (!r.ReadBytes(bytes, why) || r.imported != kPoints) {
            state.SkipWithError("the reading failed or lost points");
            break;
        }
        benchmark::DoNotOptimize(r.points.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(Reader)->Arg(kPoints)->Unit(benchmark::kMillisecond)->Repetitions(3);

struct Plain {
    double x, y, z;
    std::string code;
};

void FromChars(benchmark::State& state)
{
    const std::string& bytes = File();
    for (auto _ : state) {
        std::vector<Plain> pts;
        pts.reserve(std::size_t(kPoints));
        const char* p = bytes.data();
        const char* end = p + bytes.size();
        while (p < end) {
            Plain q;
            // from_chars stops at the semicolon after the number, and the added 1 steps over it to
            // the next field.
            p = std::from_chars(p, end, q.x).ptr + 1;
            p = std::from_chars(p, end, q.y).ptr + 1;
            p = std::from_chars(p, end, q.z).ptr + 1;
            const char* e = p;
            while (e < end && *e != '\n')
                ++e;
            q.code.assign(p, e);
            pts.push_back(std::move(q));
            p = e + 1;
        }
        if (pts.size() != std::size_t(kPoints)) {
            state.SkipWithError("the plain parse lost points");
            break;
        }
        benchmark::DoNotOptimize(pts.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(FromChars)->Arg(kPoints)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv)
{
    kvhost::Session session;  // the add-on always runs inside one
    (void)File();
    // The reader's peak heap over what is held already (the file's bytes).
    const long long base = gLive.load();
    // The text is built before base is read, so neither it nor the peak of building it counts. A
    // peak 80,000,000 bytes above base would give 80.0 per point.
    gPeak = base;
    {
        TextFileCls r;
        r.autoDetect = false;
        r.layout = 1;
        r.split.separatorMode = 2;
        r.split.separator = ';';
        kvinput::Failure why;
        if (!r.ReadBytes(File(), why))
            return 1;
    }
    const double heapPerPoint = double(gPeak.load() - base) / double(kPoints);
    benchmark::Initialize(&argc, argv);
    benchfig::FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double reader = reporter.NsPerElement("Reader", kPoints);
    const double plain = reporter.NsPerElement("FromChars", kPoints);
    // Keeps a zero or negative time out of the ratio below. With 200 ns per point for the reader
    // and 50 for the plain parse, the figure is 0.250.
    if (reader <= 0 || plain <= 0)
        return 1;
    // Points per second of the reader over those of the plain parse.
    std::printf("figure text_import_vs_from_chars_1000000: %.3f\n", plain / reader);
    std::printf("figure text_import_heap_bytes_per_point: %.1f\n", heapPerPoint);
    return 0;
}
