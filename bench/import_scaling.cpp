// How the importers' order-dependent rules grow with the size of valid files: DXF polylines
// as constraints (vertex matching and crossing test), the shapefile point and vertical
// thinnings, SOSI areas looking up their curves, and the curve joining of the Windows
// variant's object import. Each figure is the time at the larger size over the time at the
// smaller one (ten times fewer): about 10 for n log n, 100 for a pass over every pair.
#include "DXFFile.h"
#include "QM_BuildVariant.h"
#include "SHPFile.h"
#include "SOSIFile.h"

#include "BenchFigures.h"
#include "Session.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr long kPolylineVertices = 100;

// n vertices as LWPOLYLINEs of 100 vertices, side by side like contour lines.
std::string const& Drawing(long n)
{
    static std::map<long, std::string> made;
    std::string& t = made[n];
    if (!t.empty())
        return t;
    t = "0\nSECTION\n2\nENTITIES\n";
    char buf[64];
    for (long line = 0; line * kPolylineVertices < n; ++line) {
        t += "0\nLWPOLYLINE\n8\nContours\n90\n" + std::to_string(kPolylineVertices) + "\n70\n0\n38\n" +
             std::to_string(100 + line) + "\n";
        for (long k = 0; k < kPolylineVertices; ++k) {
            std::snprintf(buf, sizeof buf, "10\n%.3f\n20\n%.3f\n", 5.0 * double(k), 10.0 * double(line) + (k % 3));
            t += buf;
        }
    }
    t += "0\nENDSEC\n0\nEOF\n";
    return t;
}

void DxfConstraints(benchmark::State& state)
{
    const long n = state.range(0);
    std::string const& bytes = Drawing(n);
    for (auto _ : state) {
        DXFFileCls r;
        kvinput::Failure why;
        if (r.ReadPairsAndLayers(bytes, why) != 0) {
            state.SkipWithError("the drawing was refused");
            break;
        }
        r.layers[0].import = r.layers[0].asConstraints = true;
        r.ReadChosen();
        if (r.constraintPoints.size() != std::size_t(n)) {
            state.SkipWithError("vertices were lost");
            break;
        }
        benchmark::DoNotOptimize(r.constraints.data());
    }
}
BENCHMARK(DxfConstraints)->Arg(8000)->Arg(80000)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1);

// n survey points at one per 100 m², recorded line after line as instruments and scanners
// write them (each point a few metres off its place on the line); the point thinning at 25 m,
// then the vertical thinning at 5 m.
void ShpThinning(benchmark::State& state)
{
    const long n = state.range(0);
    std::mt19937 random(7);
    const long side = long(std::sqrt(double(n)));
    std::uniform_real_distribution<double> off(-4, 4), height(100, 110);
    std::vector<SHPEntityData> points(static_cast<std::size_t>(n));
    for (long k = 0; k < n; ++k) {
        SHPEntityData& e = points[std::size_t(k)];
        e.shapeType = 11;
        e.x = 500000 + 10.0 * double(k % side) + off(random);
        e.y = 6600000 + 10.0 * double(k / side) + off(random);
        e.z = height(random);
    }
    std::unique_ptr<ShapeCls> shapes;
    for (auto _ : state) {
        // The shapes as the reading leaves them (the last ones freed); only the thinnings are timed.
        state.PauseTiming();
        shapes = std::make_unique<ShapeCls>();
        ShapeCls& s = *shapes;
        s.entities = points;
        state.ResumeTiming();
        s.loadData.nodeMinDistance = 25;
        s.loadData.verticalThinning = true;
        s.FilterPoints();
        s.ExtractPoints();
        s.loadData.nodeMinDistance = 5;
        s.ApplyZFilter();
        benchmark::DoNotOptimize(s.meshCoords.data());
    }
}
BENCHMARK(ShpThinning)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1);

std::string const kNEH = "..N\xC3\x98H\n";

// n curves in pairs, each pair the ring of one of n / 2 areas.
std::string const& AreaFile(long n)
{
    static std::map<long, std::string> made;
    std::string& t = made[n];
    if (!t.empty())
        return t;
    t = ".HODE\n...ENHET 0.01\n";
    for (long k = 0; k < n; k += 2) {
        const long x = (k % 200) * 1000, y = (k / 200) * 1000;
        auto c = [&](long dx, long dy) { return std::to_string(y + dy) + " " + std::to_string(x + dx) + " 100\n"; };
        t += ".KURVE " + std::to_string(k + 1) + ":\n..OBJTYPE Grense\n" + kNEH + c(0, 0) + c(500, 0) + c(500, 500);
        t += ".KURVE " + std::to_string(k + 2) + ":\n..OBJTYPE Grense\n" + kNEH + c(500, 500) + c(0, 500) + c(0, 0);
    }
    for (long k = 0; k < n; k += 2)
        t += ".FLATE " + std::to_string(n + k + 1) + ":\n..OBJTYPE Eiendom\n..REF :" + std::to_string(k + 1) + " :" +
             std::to_string(k + 2) + "\n" + kNEH + "1 1 100\n";
    t += ".SLUTT\n";
    return t;
}

// The file read and the objects of every type made, as the import of this kind does; false
// (and the run marked) when the file is refused.
bool ReadObjects(benchmark::State& state, std::string const& text, int kind, SOSIFileCls& r)
{
    r.kind = 3;
    r.importKind = kind;
    r.files.emplace_back();
    kvinput::Failure why;
    if (r.ReadBytes(text, r.files[0], why) != 0) {
        state.SkipWithError("the file was refused");
        return false;
    }
    for (auto& t : r.objTypes)
        t.import = true;
    r.ImportData();
    return true;
}

void SosiAreas(benchmark::State& state)
{
    const long n = state.range(0);
    std::string const& text = AreaFile(n);
    for (auto _ : state) {
        SOSIFileCls r;
        if (!ReadObjects(state, text, 0, r))
            break;
        std::size_t rings = 0;
        for (auto const& o : r.objects)
            rings += o.parts.size();
        if (rings != std::size_t(n / 2)) {
            state.SkipWithError("areas lost their rings");
            break;
        }
    }
}
BENCHMARK(SosiAreas)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1);

// n curves, each one sharing its last coordinate with the next one's first.
std::string const& ChainFile(long n)
{
    static std::map<long, std::string> made;
    std::string& t = made[n];
    if (!t.empty())
        return t;
    t = ".HODE\n...ENHET 1\n";
    for (long k = 0; k < n; ++k) {
        t += ".KURVE " + std::to_string(k + 1) + ":\n..OBJTYPE Vegkant\n" + kNEH;
        for (long i = 0; i <= 10; ++i)
            t += std::to_string(i % 2) + " " + std::to_string(k * 10 + i) + " 5\n";
    }
    t += ".SLUTT\n";
    return t;
}

// The object import's reading of the curves, with the joining of the Windows variant or without
// it as in the macOS variant.
void SosiObjects(benchmark::State& state, bool join)
{
    const long n = state.range(0);
    std::string const& text = ChainFile(n);
    for (auto _ : state) {
        SOSIFileCls r;
        if (!ReadObjects(state, text, 1, r))
            break;
        if (join && !kv::kWindowsVariant)
            r.JoinForObjects();
        if (join && r.objects.size() != std::size_t((n + 1) / 2)) {
            state.SkipWithError("the curves were not joined in pairs");
            break;
        }
        benchmark::DoNotOptimize(r.objects.data());
    }
}
void SosiJoinWindows(benchmark::State& state) { SosiObjects(state, true); }
void SosiJoinMac(benchmark::State& state) { SosiObjects(state, false); }
BENCHMARK(SosiJoinWindows)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(1);
BENCHMARK(SosiJoinMac)->Arg(2000)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    kvhost::Session session;  // the add-on always runs inside one
    benchmark::Initialize(&argc, argv);
    benchfig::FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto seconds = [&](char const* f, long n) { return reporter.NsPerElement(f, n) * double(n) * 1e-9; };
    struct Growth {
        char const* figure;
        char const* function;
        long small, large;
    };
    const Growth growths[] = {
        {"dxf_constraints_growth_80k_vs_8k", "DxfConstraints", 8000, 80000},
        {"shp_thinning_growth_200k_vs_20k", "ShpThinning", 20000, 200000},
        {"sosi_areas_growth_50k_vs_5k", "SosiAreas", 5000, 50000},
        {"sosi_join_growth_2000_vs_200", "SosiJoinWindows", 200, 2000},
    };
    int status = 0;
    for (auto const& g : growths) {
        const double a = seconds(g.function, g.small), b = seconds(g.function, g.large);
        if (a <= 0 || b <= 0) {
            status = 1;
            continue;
        }
        std::printf("figure %s: %.2f\n", g.figure, b / a);
    }
    const double win = seconds("SosiJoinWindows", 2000), mac = seconds("SosiJoinMac", 2000);
    if (win <= 0 || mac <= 0)
        return 1;
    // The object import of 2000 curves in the Windows variant over the same in the macOS variant.
    std::printf("figure sosi_join_windows_vs_macos_2000: %.2f\n", win / mac);
    return status;
}
