// Terrain heights as the features take them: 10^3 points sampled with HeightsPoly2 (a slab,
// a link, a model read and a link removal per point, all in one undoable command) on meshes
// of 10^3, 10^4 and 10^5 level points; beside it, in the same run, one point location plus
// planar interpolation in CGAL's constrained Delaunay triangulation of the same points and
// level lines.
#include "Mesh.h"

#include "BenchFigures.h"
#include "BenchMeshes.h"
#include "Session.h"

#include "API/Notify.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace benchmesh;

constexpr int kSamples = 1000;
constexpr unsigned kMeshSeed = 11;
// The ratio of the cost per point on 10^5 level points to that on 10^3 that a sampling cost
// growing with the logarithm of the mesh stays under (log growth alone gives 1.67).
constexpr double kGrowthTarget = 2.0;

std::vector<API_Coord> SamplePoints()
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(2.0, kSize - 2.0);
    std::vector<API_Coord> pts;
    for (int i = 0; i < kSamples; ++i)
        pts.push_back({u(rng), u(rng)});
    return pts;
}

// The mesh of each size, made once in the session.
API_Element& MeshOf(int n)
{
    static std::map<int, API_Element> meshes;
    auto it = meshes.find(n);
    if (it == meshes.end()) {
        API_Element e;
        if (CreateMesh(MakeMesh(n, kMeshSeed), e) != NoError)
            std::memset(&e, 0, sizeof e);
        it = meshes.emplace(n, e).first;
    }
    return it->second;
}

void HeightsPoly2Sampling(benchmark::State& state)
{
    API_Element& mesh = MeshOf(int(state.range(0)));
    if (mesh.header.typeID != API_MeshID) {
        state.SkipWithError("mesh refused");
        return;
    }
    const std::vector<API_Coord> pts = SamplePoints();
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QM_List<QM_Coord3DLong> list;
        for (const API_Coord& p : pts)
            (void)list.Append({{p.x, p.y, 0}, 15});
        state.ResumeTiming();
        bool ok = false;
        const GSErrCode err = ACAPI_CallUndoableCommand(GS::UniString("Heights"), [&] {
            Mesh m;
            double lo = 0, hi = 0;
            ok = m.HeightsPoly2(mesh, list, lo, hi);
            return ok ? NoError : APIERR_GENERAL;
        });
        if (err != NoError || !ok || list.count != kSamples) {
            state.SkipWithError("sampling refused");
            break;
        }
        state.PauseTiming();
        for (QM_Long i = 0; i < list.count; ++i) {
            const QM_Coord3DLong& p = (*list.handle)[i];
            worst = std::fmax(worst, std::fabs(p.coord.z - Ground(p.coord.x, p.coord.y)));
        }
        state.ResumeTiming();
    }
    state.counters["off_ground"] = worst;  // the surface interpolates between points; a sanity check only
    state.SetItemsProcessed(state.iterations() * kSamples);
}

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_with_info_2<double, K>;
using Fb = CGAL::Constrained_triangulation_face_base_2<K>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_predicates_tag>;

// The same points and fixed edges as the host's mesh.
void Triangulate(const MeshInput& in, Cdt& cdt)
{
    auto vertex = [&cdt](const Pt3& p) {
        Cdt::Vertex_handle v = cdt.insert(K::Point_2(p.x, p.y));
        v->info() = p.z;
        return v;
    };
    for (const auto& c : in.contours)
        for (std::size_t i = 0; i < c.size(); ++i)
            cdt.insert_constraint(vertex(c[i]), vertex(c[(i + 1) % c.size()]));
    for (const auto& line : in.levelLines) {
        Cdt::Vertex_handle prev = vertex(line[0]);
        for (std::size_t i = 1; i < line.size(); ++i) {
            Cdt::Vertex_handle v = vertex(line[i]);
            cdt.insert_constraint(prev, v);
            prev = v;
        }
    }
}

double Interpolate(const Cdt& cdt, const API_Coord& p, Cdt::Face_handle& hint)
{
    const K::Point_2 q(p.x, p.y);
    hint = cdt.locate(q, hint);
    if (cdt.is_infinite(hint))
        return 0.0;
    const K::Point_2 &a = hint->vertex(0)->point(), &b = hint->vertex(1)->point(), &c = hint->vertex(2)->point();
    const double area = (b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y());
    const double wa = ((b.x() - q.x()) * (c.y() - q.y()) - (c.x() - q.x()) * (b.y() - q.y())) / area;
    const double wb = ((c.x() - q.x()) * (a.y() - q.y()) - (a.x() - q.x()) * (c.y() - q.y())) / area;
    return wa * hint->vertex(0)->info() + wb * hint->vertex(1)->info() + (1 - wa - wb) * hint->vertex(2)->info();
}

void CgalLocate(benchmark::State& state)
{
    Cdt cdt;
    Triangulate(MakeMesh(int(state.range(0)), kMeshSeed), cdt);
    const std::vector<API_Coord> pts = SamplePoints();
    double worst = 0;
    for (auto _ : state) {
        Cdt::Face_handle hint;  // each point located afresh, as one sample of ours starts afresh
        for (const API_Coord& p : pts) {
            hint = Cdt::Face_handle();
            const double z = Interpolate(cdt, p, hint);
            benchmark::DoNotOptimize(z);
            worst = std::fmax(worst, std::fabs(z - Ground(p.x, p.y)));
        }
    }
    state.counters["off_ground"] = worst;
    state.SetItemsProcessed(state.iterations() * kSamples);
}

BENCHMARK(HeightsPoly2Sampling)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(CgalLocate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv)
{
    kvhost::Session session;
    benchmark::Initialize(&argc, argv);
    benchfig::FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto& s = reporter.seconds;
    std::map<long, double> perPoint;
    for (long n : {1000L, 10000L, 100000L}) {
        auto ours = s.find({"HeightsPoly2Sampling", n}), ref = s.find({"CgalLocate", n});
        if (ours == s.end() || ref == s.end())
            return 1;
        perPoint[n] = ours->second / kSamples;
        std::printf("figure heights_poly2_us_per_point_%ld: %.2f\n", n, perPoint[n] * 1e6);
        std::printf("figure height_sample_vs_cgal_locate_%ld: %.1f\n", n, ours->second / ref->second);
    }
    const double growth = perPoint[100000] / perPoint[1000];
    std::printf("figure heights_poly2_growth_1e5_vs_1e3: %.3f (target at most %.1f)\n", growth, kGrowthTarget);
    return growth <= kGrowthTarget ? 0 : 2;
}
