// Terrain meshes of 10^3 to 10^5 level points, 1% of them on level lines:
// our whole mesh build (triangulation, clipping, body) against CGAL's plain
// constrained triangulation of the same points, and the cost of one height
// sample through the host's API as the add-on takes it: a slab with a small
// hole created and linked to the mesh, the cut model read, the link removed.
// Then solid operations: the cost per operator of a mesh's model after 10,
// 100 and 1,000 operators of every kind, on a site (a square kilometre of
// survey with operators the size of features, spread over it) and, for the
// record, on a small mesh they crowd (100 x 100 m, where the arrangement of
// their footprints itself grows faster than their number); and on the site,
// operators whose corners are the terrain's own vertices and side midpoints,
// as roads and plateaus make them.
#include "API/Database.h"
#include "API/Model3D.h"
#include "API/Notify.h"
#include "GS/GSMemory.h"
#include "model3d/Evaluator.h"
#include "model3d/MeshCore.h"

#include "BenchFigures.h"
#include "BenchMeshes.h"
#include "Session.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace {

using namespace kvhost::model3d;
using namespace benchmesh;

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
        benchmark::DoNotOptimize(t.model->live);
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
// mesh with a half-unit square hole at the point, linked to the mesh; the cut
// model read vertex by vertex, its highest vertex on the point; the link removed.
void HeightSample(benchmark::State& state)
{
    API_Element mesh;
    if (CreateMesh(MakeMesh(int(state.range(0)), 11), mesh) != NoError) {
        state.SkipWithError("mesh refused");
        return;
    }
    API_Box3D box{};
    if (ACAPI_Database_CalcBounds(&mesh.header, &box) != NoError) {  // the mesh's model is made here
        state.SkipWithError("no bounds");
        return;
    }
    API_Element slabDefault{};
    slabDefault.header.typeID = API_SlabID;
    (void)ACAPI_Element_GetDefaults(&slabDefault, nullptr);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(2.0, kSize - 2.0);
    GS::Array<API_Guid> slabs;
    double worst = 0;
    for (auto _ : state) {
        const double x = u(rng), y = u(rng);
        API_Element slab = slabDefault;
        const std::vector<API_Coord> coords = {{0, 0},
                                               {box.xMin - 200, box.yMin - 200},
                                               {box.xMin - 200, box.yMax + 200},
                                               {box.xMax + 200, box.yMax + 200},
                                               {box.xMax + 200, box.yMin - 200},
                                               {box.xMin - 200, box.yMin - 200},
                                               {x, y},
                                               {x + 0.5, y},
                                               {x + 0.5, y - 0.5},
                                               {x, y - 0.5},
                                               {x, y}};
        slab.slab().poly = {10, 2, 0};
        slab.slab().thickness = box.zMax - box.zMin + 102;
        slab.slab().level = box.zMax + 101;
        API_ElementMemo memo{};
        memo.coords = HandleOf(coords);
        memo.pends = HandleOf<Int32>({0, 5, 10});
        GSErrCode err = Command([&] { return ACAPI_Element_Create(&slab, &memo); });
        ACAPI_DisposeElemMemoHdls(&memo);
        if (err == NoError) {
            slabs.Push(slab.header.guid);
            err = Command([&] {
                return ACAPI_Element_SolidLink_Create(mesh.header.guid, slab.header.guid, APISolid_SubstDown, 1);
            });
        }
        double z = -1e308;
        API_ElemInfo3D info{};
        if (err == NoError)
            err = ACAPI_Element_Get3DInfo(mesh.header, &info);
        for (Int32 b = info.fbody; err == NoError && b <= info.lbody; ++b) {
            API_Component3D c{};
            c.header = {API_BodyID, b};
            err = ACAPI_3D_GetComponent(&c);
            const Int32 n = c.body.nVert;
            for (Int32 v = 1; err == NoError && v < n; ++v) {  // the last vertex is not the model's
                c.header = {API_VertID, v};
                err = ACAPI_3D_GetComponent(&c);
                if (std::fabs(c.vert.x - x) < 1e-7 && std::fabs(c.vert.y - y) < 1e-7)
                    z = std::fmax(z, c.vert.z);
            }
        }
        if (err == NoError)
            err = Command([&] { return ACAPI_Element_SolidLink_Remove(mesh.header.guid, slab.header.guid); });
        if (err != NoError) {
            state.SkipWithError("sample refused");
            break;
        }
        worst = std::fmax(worst, std::fabs(z - Ground(x, y)));
        benchmark::DoNotOptimize(z);
    }
    state.counters["off_ground"] = worst;  // the surface interpolates between points; only a sanity check
    state.SetItemsProcessed(state.iterations());
    (void)Command([&] { return ACAPI_Element_Delete(slabs); });
}

// Operators of every kind: additions and upward cuts by stand-ins (a flat
// square, a sloping rectangle), downward cuts by slabs, turned at random.
// Their tops keep every column open, as a site's cut and fill do.
std::vector<PendingOp> Operators(int n, double size, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<PendingOp> ops;
    for (int i = 0; i < n; ++i) {
        const int kind = int(rng() % 3);
        const double cx = -5 + (size + 10) * u(rng), cy = -5 + (size + 10) * u(rng), a = 2 * M_PI * u(rng);
        const double w = 4 + 8 * u(rng), h = 3 + 6 * u(rng);
        const bool slope = rng() % 2 == 1;
        const double level = kind == 0 ? 60 + 6 * u(rng) : kind == 1 ? 42 + 10 * u(rng) : 20 + 10 * u(rng);
        PendingOp p;
        p.key = {"op" + std::to_string(i), 1, kind == 0 ? SolidOp::Add : kind == 1 ? SolidOp::SubtractUp : SolidOp::SubtractDown, 1};
        p.body = [=](OperatorBody& body) {
            const double c = std::cos(a), s = std::sin(a);
            const double dx[4] = {-w / 2, w / 2, w / 2, -w / 2}, dy[4] = {-h / 2, -h / 2, h / 2, h / 2};
            const double dz[4] = {-0.5, 0.5, 0.25, -0.25};
            Pt3 q[4];
            for (int k = 0; k < 4; ++k)
                q[k] = {cx + c * dx[k] - s * dy[k], cy + s * dx[k] + c * dy[k], level + (slope ? dz[k] : 0.0)};
            if (kind == 2)
                return MakeSlabBody({{{q[0].x, q[0].y}, {q[1].x, q[1].y}, {q[2].x, q[2].y}, {q[3].x, q[3].y}}}, level, body);
            body = MakeTriangleBody({q[0], q[1], q[2], q[0], q[2], q[3]});
            return true;
        };
        ops.push_back(std::move(p));
    }
    return ops;
}

// Operators as roads and plateaus make them: triangles whose corners are
// vertices of the terrain, midpoints of its cells' sides and corners of
// earlier operators, each within a few cells of the last.
std::vector<PendingOp> AlignedOperators(int n, const Model& terrain, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<const Cell*> live;
    for (const Cell& c : terrain.cells)
        if (c.Alive())
            live.push_back(&c);
    auto near = [](const Pt2& a, const Pt2& b) { return std::hypot(a.x - b.x, a.y - b.y) < 15; };
    std::vector<Pt2> corners;
    std::vector<PendingOp> ops;
    for (int i = 0; i < n; ++i) {
        const Cell* a = live[rng() % live.size()];
        const Pt2 at = terrain.pts[std::size_t(a->v[0])];
        // A second cell among those near the first: drawn from the whole site,
        // it would mostly lie far off and make the operator a sliver across it.
        std::vector<const Cell*> around;
        for (int id : terrain.CellsMeeting(at.x - 15, at.y - 15, at.x + 15, at.y + 15))
            if (near(terrain.pts[std::size_t(terrain.cells[std::size_t(id)].v[0])], at))
                around.push_back(&terrain.cells[std::size_t(id)]);
        const Cell* b = around.empty() ? a : around[rng() % around.size()];
        std::vector<Pt2> cand;
        for (const Cell* c : {a, b})
            for (int k = 0; k < 3; ++k) {
                const Pt2& p = terrain.pts[std::size_t(c->v[k])];
                const Pt2& q = terrain.pts[std::size_t(c->v[(k + 1) % 3])];
                cand.push_back(p);
                cand.push_back({(p.x + q.x) / 2, (p.y + q.y) / 2});
            }
        for (const Pt2& p : corners)
            if (near(p, at))
                cand.push_back(p);
        Pt2 p[3];
        do {
            for (Pt2& c : p)
                c = cand[rng() % cand.size()];
        } while (Orientation(p[0], p[1], p[2]) == 0);
        if (Orientation(p[0], p[1], p[2]) < 0)
            std::swap(p[1], p[2]);
        corners.insert(corners.end(), p, p + 3);
        const int kind = int(rng() % 3);
        const double level = kind == 0 ? 60 + 6 * u(rng) : kind == 1 ? 42 + 10 * u(rng) : 20 + 10 * u(rng);
        PendingOp op;
        op.key = {"op" + std::to_string(i), 1, kind == 0 ? SolidOp::Add : kind == 1 ? SolidOp::SubtractUp : SolidOp::SubtractDown, 1};
        op.body = [=](OperatorBody& body) {
            if (kind == 2)
                return MakeSlabBody({{p[0], p[1], p[2]}}, level, body);
            body = MakeTriangleBody({{p[0].x, p[0].y, level}, {p[1].x, p[1].y, level + 0.5}, {p[2].x, p[2].y, level - 0.25}});
            return true;
        };
        ops.push_back(std::move(op));
    }
    return ops;
}

// The model of a mesh after its operators, from its terrain: what reading the
// mesh costs once its links are made.
void Operations(benchmark::State& state, const MeshInput& in, const std::vector<PendingOp>& ops)
{
    std::size_t cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Evaluator ev;
        Terrain t;
        if (!ev.TerrainOf("mesh", [&] { return in; }, t)) {
            state.SkipWithError("mesh refused");
            break;
        }
        state.ResumeTiming();
        ModelPtr m;
        if (!ev.Evaluate("mesh", [&] { return in; }, ops, m)) {
            state.SkipWithError("operation refused");
            break;
        }
        cells = m->live;
        benchmark::DoNotOptimize(m->Volume());
    }
    state.counters["cells"] = double(cells);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A square kilometre of survey: 10^4 level points.
const MeshInput& Site()
{
    static const MeshInput in = MakeMesh(10000, 23);
    return in;
}
void SiteOperations(benchmark::State& state)
{
    Operations(state, Site(), Operators(int(state.range(0)), kSize, 17));
}
void SiteAlignedOperations(benchmark::State& state)
{
    Terrain t;
    if (!BuildTerrain(Site(), t)) {
        state.SkipWithError("mesh refused");
        return;
    }
    Operations(state, Site(), AlignedOperators(int(state.range(0)), *t.model, 17));
}

// 100 x 100 m with 30 level points, as the tests crowd it.
const MeshInput& SmallMesh()
{
    static const MeshInput in = [] {
        MeshInput m;
        m.contours = {{{0, 0, 53}, {100, 0, 51}, {100, 100, 55}, {0, 100, 52}}};
        std::mt19937 rng(46);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int i = 0; i < 30; ++i)
            m.levelLines.push_back({{2 + 96 * u(rng), 2 + 96 * u(rng), 51 + 5 * u(rng)}});
        m.skirtLevel = 40;
        return m;
    }();
    return in;
}
void CrowdedOperations(benchmark::State& state)
{
    Operations(state, SmallMesh(), Operators(int(state.range(0)), 100.0, 17));
}

BENCHMARK(MeshBuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(MeshBuildWithBody)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(CgalCdt)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(HeightSample)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1000)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(SiteOperations)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(SiteAlignedOperations)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(CrowdedOperations)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv)
{
    kvhost::Session session;
    benchmark::Initialize(&argc, argv);
    benchfig::FastestReporter reporter;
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
    for (const char* name : {"SiteOperations", "SiteAlignedOperations", "CrowdedOperations"})
        for (long n : {10L, 100L, 1000L})
            if (s.find({name, n}) == s.end())
                return 1;
    auto perOp = [&](const char* name, long n) { return s[{name, n}] / double(n) * 1e3; };
    for (long n : {10L, 100L, 1000L})
        std::printf("figure mesh_ops_ms_per_operator_%ld: %.4f\n", n, perOp("SiteOperations", n));
    std::printf("figure mesh_ops_growth_1000_vs_10: %.3f\n", perOp("SiteOperations", 1000) / perOp("SiteOperations", 10));
    for (long n : {10L, 100L, 1000L})
        std::printf("figure mesh_ops_aligned_ms_per_operator_%ld: %.4f\n", n, perOp("SiteAlignedOperations", n));
    std::printf("figure mesh_ops_growth_aligned_1000_vs_10: %.3f\n",
                perOp("SiteAlignedOperations", 1000) / perOp("SiteAlignedOperations", 10));
    for (long n : {10L, 100L, 1000L})
        std::printf("figure mesh_ops_crowded_ms_per_operator_%ld: %.4f\n", n, perOp("CrowdedOperations", n));
    std::printf("figure mesh_ops_crowded_growth_1000_vs_10: %.3f\n",
                perOp("CrowdedOperations", 1000) / perOp("CrowdedOperations", 10));
    return 0;
}
