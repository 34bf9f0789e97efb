// QM_String beside ICU and the C library: a 10 MB mixed-script UTF-8 text to QM_String and back
// (against ucnv_convert both ways), and 10^6 decimal numbers parsed (against strtod).
#include "QM_String.h"

#include "Session.h"

#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Deterministic text of about 10 MB: Latin, Cyrillic and Japanese words and lines.
const std::string& Text()
{
    static const std::string text = [] {
        const char* words[] = {"terrain",   "Gel\xC3\xA4nde",  "r\xC3\xA9seau", "\xD1\x80\xD0\xB5\xD0\xBB\xD1\x8C\xD0\xB5\xD1\x84",
                               "\xD0\xB4\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB3\xD0\xB0", "\xE5\x9C\xB0\xE5\xBD\xA2",
                               "\xE9\x81\x93\xE8\xB7\xAF\xE3\x81\xAE\xE6\xA8\xAA\xE6\x96\xAD", "strada", "12.5", "road"};
        // The fixed seed and the plain modulo draw give the same words in the same order on each
        // run, since the standard specifies mt19937's output exactly.
        std::mt19937 rng(42);
        std::string s;
        // The loop stops at the first word that brings the size to 10,000,000 bytes. The longest
        // word is 15 bytes and its separator one more, so the text ends at 10,000,015 bytes at
        // most and this reserve spares any regrowth.
        s.reserve(10'100'000);
        int col = 0;
        while (s.size() < 10'000'000) {
            s += words[rng() % 10];
            if (++col == 12) {
                s += '\n';
                col = 0;
            } else {
                s += ' ';
            }
        }
        return s;
    }();
    return text;
}

// A million decimal strings between -100000 and 100000 with 0 to 6 digits after the point, built
// on the first call and shared by both parsing benchmarks, so that they read identical input.
const std::vector<std::string>& Numbers()
{
    static const std::vector<std::string> numbers = [] {
        std::mt19937_64 rng(7);
        std::uniform_real_distribution<double> coord(-100000.0, 100000.0);
        std::vector<std::string> v;
        v.reserve(1'000'000);
        char buf[64];
        for (int i = 0; i < 1'000'000; ++i) {
            // The precision comes from the int argument that the asterisk takes. The longest
            // result, such as -100000.000000, has 14 characters and fits the buffer easily.
            std::snprintf(buf, sizeof buf, "%.*f", int(rng() % 7), coord(rng));
            v.push_back(buf);
        }
        return v;
    }();
    return numbers;
}

void QMStringRoundTrip(benchmark::State& state)
{
    const std::string& text = Text();
    for (auto _ : state) {
        QM_String s(text.data(), unsigned(text.size()), QM_String::UTF8);
        QM_CString back = s.ToCStr(QM_String::UTF8);
        // The expected length is one more than the text's bytes, where the ICU check below
        // compares with the bare size. Only the lengths are compared, not the contents.
        if (back.length != text.size() + 1) {
            state.SkipWithError("round trip lost bytes");
            break;
        }
        benchmark::DoNotOptimize(back.bytes);
    }
    // The text's bytes are counted once per iteration although they are converted twice. The ICU
    // benchmark counts the same way, so the two rates can be divided.
    state.SetBytesProcessed(state.iterations() * Int64(text.size()));
}
BENCHMARK(QMStringRoundTrip)->Unit(benchmark::kMillisecond)->Repetitions(5);

void IcuRoundTrip(benchmark::State& state)
{
    const std::string& text = Text();
    for (auto _ : state) {
        // Worst-case buffers, so that ICU converts each way once without measuring first.
        UErrorCode err = U_ZERO_ERROR;
        // A UTF-8 byte gives at most one UTF-16 unit of two bytes: ASCII reaches that bound, while
        // a three-byte Japanese character needs only one unit. The two spare bytes hold a
        // terminator.
        std::vector<char> utf16(2 * text.size() + 2);
        const int32_t utf16Bytes = ucnv_convert("UTF-16LE", "UTF-8", utf16.data(), int32_t(utf16.size()), text.data(),
                                                int32_t(text.size()), &err);
        // Half the byte count is the number of UTF-16 units, and a unit needs at most three UTF-8
        // bytes; a surrogate pair takes four for its two units.
        std::vector<char> utf8(std::size_t(utf16Bytes) / 2 * 3 + 1);
        const int32_t utf8Bytes =
            ucnv_convert("UTF-8", "UTF-16LE", utf8.data(), int32_t(utf8.size()), utf16.data(), utf16Bytes, &err);
        // One check covers both calls, because ICU functions do nothing when the error code passed
        // in already holds a failure.
        if (U_FAILURE(err) || std::size_t(utf8Bytes) != text.size()) {
            state.SkipWithError("ICU round trip failed");
            break;
        }
        benchmark::DoNotOptimize(utf8.data());
    }
    state.SetBytesProcessed(state.iterations() * Int64(text.size()));
}
BENCHMARK(IcuRoundTrip)->Unit(benchmark::kMillisecond)->Repetitions(5);

void QMStringToDouble(benchmark::State& state)
{
    const auto& numbers = Numbers();
    for (auto _ : state) {
        double sum = 0;
        for (const std::string& n : numbers)
            sum += QM_String::ToDouble(n.c_str());
        // Using the sum keeps the compiler from dropping the parses.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Int64(numbers.size()));
}
BENCHMARK(QMStringToDouble)->Unit(benchmark::kMillisecond)->Repetitions(5);

void Strtod(benchmark::State& state)
{
    const auto& numbers = Numbers();
    for (auto _ : state) {
        double sum = 0;
        for (const std::string& n : numbers)
            sum += std::strtod(n.c_str(), nullptr);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Int64(numbers.size()));
}
BENCHMARK(Strtod)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Keeps the best repetition of each benchmark, as bytes or items per second.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> best;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            // Aggregates such as the mean and median arrive as runs too and are no repetition. A
            // failed run is also skipped, so its benchmark keeps no rate and main returns 1.
            if (r.run_type != Run::RT_Iteration || r.error_occurred)
                continue;
            double rate = 0;
            if (auto it = r.counters.find("bytes_per_second"); it != r.counters.end())
                rate = it->second;
            else if (auto jt = r.counters.find("items_per_second"); jt != r.counters.end())
                rate = jt->second;
            // The bare function name is the same for all five repetitions, so they fall on one key
            // and the highest rate stays.
            const std::string name = r.run_name.function_name;
            if (rate > best[name])
                best[name] = rate;
        }
        // The base class still prints the usual console table.
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    kvhost::Session session;  // the add-on always runs inside one
    Text();
    Numbers();
    benchmark::Initialize(&argc, argv);
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The keys must match the registered function names. A benchmark that was filtered out or
    // failed reads as 0 here, which ends the program below before any figure is printed.
    const double qm = reporter.best["QMStringRoundTrip"] / 1e6;
    const double icu = reporter.best["IcuRoundTrip"] / 1e6;
    const double parse = reporter.best["QMStringToDouble"];
    const double strtod = reporter.best["Strtod"];
    if (qm <= 0 || icu <= 0 || parse <= 0 || strtod <= 0)
        return 1;
    std::printf("figure qm_string_utf8_roundtrip_mb_per_s: %.1f\n", qm);
    std::printf("figure icu_ucnv_convert_roundtrip_mb_per_s: %.1f\n", icu);
    // Both are rates, so a ratio above 1 means QM_String is the faster: 600 against 400 MB/s gives
    // 1.500.
    std::printf("figure qm_string_conversion_ratio_vs_icu: %.3f\n", qm / icu);
    std::printf("figure qm_string_todouble_numbers_per_s: %.0f\n", parse);
    std::printf("figure strtod_numbers_per_s: %.0f\n", strtod);
    std::printf("figure qm_string_todouble_ratio_vs_strtod: %.3f\n", parse / strtod);
    return 0;
}
