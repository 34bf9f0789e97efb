// Terrain meshes of 10^3 to 10^5 level points, 1% of them on level lines:
// our whole mesh build (triangulation, clipping, body) against CGAL's plain
// constrained triangulation of the same points, and the cost of one height
// sample through a slab cut of the cached model.
#include "model3d/MeshCore.h"

#include "Session.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace {

using namespace kvhost::model3d;

constexpr double kSize = 1000.0;

double Ground(double x, double y)
{
    return 50.0 + 10.0 * std::sin(x / 97.0) * std::cos(y / 131.0) + 0.01 * x;
}

// n level points; every hundredth point starts a level line of ten points.
MeshInput MakeMesh(int n, unsigned seed)
{
    MeshInput in;
    in.contours = {{{0, 0, Ground(0, 0)}, {kSize, 0, Ground(kSize, 0)}, {kSize, kSize, Ground(kSize, kSize)},
                    {0, kSize, Ground(0, kSize)}}};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(1.0, kSize - 1.0);
    const int onLines = n / 100;
    int made = 0;
    while (made < onLines) {
        const double x0 = u(rng), y0 = u(rng), a = u(rng);
        std::vector<Pt3> line;
        for (int k = 0; k < 10 && made < onLines; ++k, ++made) {
            const double x = std::fmin(kSize - 1, std::fmax(1, x0 + 3.0 * k * std::cos(a)));
            const double y = std::fmin(kSize - 1, std::fmax(1, y0 + 3.0 * k * std::sin(a)));
            line.push_back({x, y, Ground(x, y)});
        }
        in.levelLines.push_back(std::move(line));
    }
    for (int i = onLines; i < n; ++i) {
        const double x = u(rng), y = u(rng);
        in.levelLines.push_back({{x, y, Ground(x, y)}});
    }
    in.skirtLevel = 10;
    return in;
}

// The mesh build: triangulation, clipping to the polygon, heights, the
// evaluated model; with `body`, also the body the 3D queries read.
void Build(benchmark::State& state, bool body)
{
    const MeshInput in = MakeMesh(int(state.range(0)), 11);
    for (auto _ : state) {
        Terrain t;
        if (!BuildTerrain(in, t)) {
            state.SkipWithError("mesh refused");
            break;
        }
        if (body) {
            Body b = MakeBody(*t.model);
            benchmark::DoNotOptimize(b.vertices.data());
        }
        benchmark::DoNotOptimize(t.model->cells.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void MeshBuild(benchmark::State& state)
{
    Build(state, false);
}
void MeshBuildWithBody(benchmark::State& state)
{
    Build(state, true);
}

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using PlainCdt = CGAL::Constrained_Delaunay_triangulation_2<K, CGAL::Default, CGAL::Exact_predicates_tag>;

void CgalCdt(benchmark::State& state)
{
    const MeshInput in = MakeMesh(int(state.range(0)), 11);
    std::vector<K::Point_2> pts;
    std::vector<std::pair<K::Point_2, K::Point_2>> segs;
    for (const auto& c : in.contours)
        for (std::size_t i = 0; i < c.size(); ++i) {
            pts.emplace_back(c[i].x, c[i].y);
            segs.emplace_back(K::Point_2(c[i].x, c[i].y), K::Point_2(c[(i + 1) % c.size()].x, c[(i + 1) % c.size()].y));
        }
    for (const auto& line : in.levelLines) {
        for (const Pt3& p : line)
            pts.emplace_back(p.x, p.y);
        for (std::size_t i = 0; i + 1 < line.size(); ++i)
            segs.emplace_back(K::Point_2(line[i].x, line[i].y), K::Point_2(line[i + 1].x, line[i + 1].y));
    }
    for (auto _ : state) {
        PlainCdt cdt;
        cdt.insert(pts.begin(), pts.end());
        for (const auto& s : segs)
            cdt.insert_constraint(s.first, s.second);
        benchmark::DoNotOptimize(cdt.number_of_faces());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One sample as the single-point height read makes it: a slab over the whole
// mesh with a half-unit square hole at the point, the cut body, its highest
// vertex on the point.
void HeightSample(benchmark::State& state)
{
    Terrain t;
    if (!BuildTerrain(MakeMesh(int(state.range(0)), 11), t)) {
        state.SkipWithError("mesh refused");
        return;
    }
    const Box3 box = t.model->bounds;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(2.0, kSize - 2.0);
    t.model->Grid();  // the cached model's index is made once, as a cached evaluation would
    double worst = 0;
    for (auto _ : state) {
        const double x = u(rng), y = u(rng);
        OperatorBody slab;
        const std::vector<std::vector<Pt2>> contours = {
            {{box.xMin - 200, box.yMin - 200}, {box.xMin - 200, box.yMax + 200}, {box.xMax + 200, box.yMax + 200},
             {box.xMax + 200, box.yMin - 200}},
            {{x, y}, {x + 0.5, y}, {x + 0.5, y - 0.5}, {x, y - 0.5}}};
        if (!MakeSlabBody(contours, box.zMax + 101, slab)) {
            state.SkipWithError("slab refused");
            break;
        }
        ModelPtr cut = Apply(t.model, SolidOp::SubtractDown, slab);
        Body b = MakeBody(*cut);
        double z = -1e308;
        for (std::size_t i = 0; i + 1 < b.vertices.size(); ++i)
            if (std::fabs(b.vertices[i].x - x) < 1e-7 && std::fabs(b.vertices[i].y - y) < 1e-7)
                z = std::fmax(z, b.vertices[i].z);
        worst = std::fmax(worst, std::fabs(z - Ground(x, y)));
        benchmark::DoNotOptimize(z);
    }
    state.counters["off_ground"] = worst;  // the surface interpolates between points; only a sanity check
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(MeshBuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(MeshBuildWithBody)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(CgalCdt)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(HeightSample)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1000)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// Fastest repetition of each benchmark and size, in seconds per iteration.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::pair<std::string, long>, double> seconds;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred)
                continue;
            const long n = std::atol(r.run_name.args.c_str());
            const double s = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            auto key = std::make_pair(r.run_name.function_name, n);
            auto it = seconds.find(key);
            if (it == seconds.end() || s < it->second)
                seconds[key] = s;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    kvhost::Session session;
    benchmark::Initialize(&argc, argv);
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto& s = reporter.seconds;
    for (long n : {1000L, 10000L, 100000L}) {
        auto ours = s.find({"MeshBuild", n}), withBody = s.find({"MeshBuildWithBody", n}), ref = s.find({"CgalCdt", n}),
             sample = s.find({"HeightSample", n});
        if (ours == s.end() || withBody == s.end() || ref == s.end() || sample == s.end())
            return 1;
        std::printf("figure mesh_build_points_per_s_%ld: %.0f\n", n, double(n) / ours->second);
        std::printf("figure mesh_build_with_body_points_per_s_%ld: %.0f\n", n, double(n) / withBody->second);
        std::printf("figure cgal_cdt_points_per_s_%ld: %.0f\n", n, double(n) / ref->second);
        std::printf("figure mesh_build_vs_cgal_cdt_%ld: %.3f\n", n, ref->second / ours->second);
        std::printf("figure mesh_build_with_body_vs_cgal_cdt_%ld: %.3f\n", n, ref->second / withBody->second);
        std::printf("figure height_sample_us_%ld: %.2f\n", n, sample->second * 1e6);
    }
    std::printf("figure height_sample_ratio_1e5_vs_1e3: %.3f\n",
                s[{"HeightSample", 100000L}] / s[{"HeightSample", 1000L}]);
    return 0;
}
