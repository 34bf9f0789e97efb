// A text-array parameter taken into the preferences and written back: the cost
// per cell at 2^20 cells (the part-file limit) should stay within 2x of the
// cost at 2^16, that is, linear in the cells.
#include "QM_Preferences.h"

#include "API/AddPar.h"
#include "GS/GSMemory.h"
#include "BenchFigures.h"
#include "Session.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// One text array of `cells` cells of 0 to 3 characters, rows of 1024.
API_AddParType** TextArray(Int64 cells)
{
    std::u16string all;
    for (Int64 k = 0; k < cells; ++k)
        all += std::u16string(std::size_t(k % 4), u'a' + char16_t(k % 26)) + u'\0';
    GSHandle h = BMAllocateHandle(GSSize(sizeof(API_AddParType)), ALLOCATE_CLEAR, 0);
    auto** params = reinterpret_cast<API_AddParType**>(h);
    API_AddParType& p = (*params)[0];
    p.typeID = APIParT_CString;
    p.typeMod = API_ParArray;
    std::strncpy(p.name, "cells", API_NameLen - 1);
    p.dim1 = Int32(cells / 1024);
    p.dim2 = 1024;
    p.value.array = BMAllocateHandle(GSSize(all.size() * sizeof(char16_t)), 0, 0);
    std::memcpy(*p.value.array, all.data(), all.size() * sizeof(char16_t));
    return params;
}

void TextArrayImportExport(benchmark::State& state)
{
    const Int64 cells = state.range(0);
    API_AddParType** src = TextArray(cells);
    API_AddParType** dst = TextArray(1024);
    for (auto _ : state) {
        QM_Preferences prefs;
        prefs.ImportFromParams(src, true);
        if (prefs.count != 1 || !prefs.ExportToParams(dst)) {
            state.SkipWithError("import or export failed");
            break;
        }
        benchmark::DoNotOptimize(**dst);
    }
    state.SetItemsProcessed(state.iterations() * cells);
    ACAPI_DisposeAddParHdl(&src);
    ACAPI_DisposeAddParHdl(&dst);
}
BENCHMARK(TextArrayImportExport)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv)
{
    kvhost::Session session;  // the add-on always runs inside one
    benchmark::Initialize(&argc, argv);
    benchfig::FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double small = reporter.NsPerElement("TextArrayImportExport", 1 << 16);
    const double large = reporter.NsPerElement("TextArrayImportExport", 1 << 20);
    if (small <= 0 || large <= 0)
        return 1;
    std::printf("figure prefs_text_array_ns_per_cell_2e16: %.3f\n", small);
    std::printf("figure prefs_text_array_ns_per_cell_2e20: %.3f\n", large);
    std::printf("figure prefs_text_array_ratio_2e20_vs_2e16: %.3f\n", large / small);
    return 0;
}
