// Appending one 8-byte record at a time to a memory handle: the cost per record
// at 10^6 records should stay within 2x of the cost at 10^4.
#include "GS/GSMemory.h"

#include "BenchFigures.h"
#include "Session.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <map>

namespace {

struct Record {
    Int32 a;
    Int32 b;
};
static_assert(sizeof(Record) == 8, "8-byte records");

// The handle starts empty and grows by exactly one record per step, with no spare room requested,
// so any saving on repeated growth has to come from BMReallocHandle itself.
void HandleAppend(benchmark::State& state)
{
    const Int64 n = state.range(0);
    for (auto _ : state) {
        GSHandle h = BMAllocateHandle(0, 0, 0);
        for (Int64 i = 0; i < n; ++i) {
            GSHandle grown = BMReallocHandle(h, GSSize((i + 1) * Int64(sizeof(Record))), 0, 0);
            if (!grown) {
                state.SkipWithError("BMReallocHandle refused");
                break;
            }
            // The handle is replaced before the write, and *h is read afresh each time because
            // growing may move the block. For i = 3 the size is 32 bytes and the record lands at
            // offset 24.
            h = grown;
            Record r{Int32(i), Int32(-i)};
            std::memcpy(*h + i * Int64(sizeof(Record)), &r, sizeof r);
        }
        benchmark::DoNotOptimize(*h);
        benchmark::ClobberMemory();
        BMKillHandle(&h);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(HandleAppend)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv)
{
    kvhost::Session session;  // the add-on always runs inside one
    benchmark::Initialize(&argc, argv);
    benchfig::FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double small = reporter.NsPerElement("HandleAppend", 10'000);
    const double large = reporter.NsPerElement("HandleAppend", 1'000'000);
    // A figure of zero or less means no usable result, and it would spoil the ratio.
    if (small <= 0 || large <= 0)
        return 1;
    std::printf("figure handle_append_ns_per_elem_1e4: %.3f\n", small);
    std::printf("figure handle_append_ns_per_elem_1e6: %.3f\n", large);
    // Costs of 20 and 30 ns give 1.500; copying the whole block at every step would push this
    // towards 100.
    std::printf("figure handle_append_ratio_1e6_vs_1e4: %.3f\n", large / small);
    return 0;
}
