// A 2000 x 2000 ASCII grid through the grid reader and its filter, beside GDAL's
// ReadAsArray of the same file, timed inside its own process.
#include "ASCFile.h"

#include "BenchFigures.h"
#include "Session.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr long kSide = 2000;
constexpr long kCells = kSide * kSide;

// The text is built on the first call and kept. main makes that call when writing the file for
// GDAL, so both readers get the same bytes and no reading time includes building them.
const std::string& File()
{
    static const std::string text = [] {
        std::string t = "ncols " + std::to_string(kSide) + "\nnrows " + std::to_string(kSide) +
                        "\nxllcorner 500000\nyllcorner 6600000\ncellsize 2\nNODATA_value -9999\n";
        // Values run from 100.00 to 149.99, six characters plus a space or newline, so 7 bytes per
        // cell; 8 leaves room for the header without regrowth.
        t.reserve(std::size_t(kCells) * 8);
        char buf[32];
        for (long r = 0; r < kSide; ++r) {
            for (long c = 0; c < kSide; ++c) {
                // Row 1, column 2 gives 7 + 26 = 33, hence 100.33. No value equals the NODATA of
                // -9999, so the whole grid should count as imported.
                const int n = std::snprintf(buf, sizeof buf, c ? " %.2f" : "%.2f", 100.0 + 0.01 * double((r * 7 + c * 13) % 5000));
                t.append(buf, std::size_t(n));
            }
            t += '\n';
        }
        return t;
    }();
    return text;
}

void Reader(benchmark::State& state)
{
    const std::string& bytes = File();
    for (auto _ : state) {
        ASCFile::ASCFileCls r;
        r.autoDetect = false;
        kvinput::Failure why;
        // A reading that drops cells would look fast, so it counts as a failure.
        if (!r.ReadBytes(bytes, why) || r.imported != kCells) {
            state.SkipWithError("the reading failed or lost cells");
            break;
        }
        benchmark::DoNotOptimize(r.points.data());
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}
// Reader ignores the argument; it is there for main to look the result up by.
BENCHMARK(Reader)->Arg(kCells)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1);

// GDAL's fastest of three opens and ReadAsArray of the file, in seconds; negative on failure.
double GdalSeconds(std::filesystem::path const& asc)
{
    const std::filesystem::path py = asc.parent_path() / "read.py", out = asc.parent_path() / "seconds.txt";
    // The temporary stream closes at the end of this statement, so the script is complete before
    // Python starts.
    std::ofstream(py) << "import sys, time\nfrom osgeo import gdal\ngdal.UseExceptions()\nbest = None\n"
                         "for _ in range(3):\n  t = time.perf_counter()\n  ds = gdal.Open(sys.argv[1])\n"
                         "  a = ds.GetRasterBand(1).ReadAsArray()\n  s = time.perf_counter() - t\n  ds = None\n"
                         "  best = s if best is None else min(best, s)\n"
                         "open(sys.argv[2], 'w').write(repr(best))\n";
    const std::string cmd = "/usr/bin/python3 " + py.string() + " " + asc.string() + " " + out.string();
    if (std::system(cmd.c_str()) != 0)
        return -1;
    // A missing file leaves -1 and unreadable text gives 0; main rejects both.
    double s = -1;
    std::ifstream(out) >> s;
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    kvhost::Session session;  // the add-on always runs inside one
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kv_grid_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "grid.asc", std::ios::binary) << File();
    const double gdal = GdalSeconds(dir / "grid.asc");
    benchmark::Initialize(&argc, argv);
    benchfig::FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ec;
    // Cleanup comes before the checks that may return early, and the error code keeps a failed
    // removal from throwing.
    std::filesystem::remove_all(dir, ec);
    // Nanoseconds per cell, while gdal is seconds for the whole grid: 0.4 s is 100 ns per cell, so
    // a reader at 50 gives 2.000, and above 1 the reader is faster.
    const double reader = reporter.NsPerElement("Reader", kCells);
    if (reader <= 0 || gdal <= 0)
        return 1;
    // Cells per second of the reader over those of GDAL.
    std::printf("figure grid_import_vs_gdal_4000000: %.3f\n", gdal * 1e9 / double(kCells) / reader);
    return 0;
}
