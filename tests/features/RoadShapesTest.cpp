// Roads on a wavy terrain along the polylines users draw: long wavy and straight ones, and
// random wavy and zig-zag lines. Each road is made, the terrain keeps its model and gets its
// contour lines, and the terrain along the road's edges is the road's own level there.
#include "RoadFixtures.h"

#include "Mesh.h"

#include <random>

namespace {

using namespace roadtest;

constexpr double kPi = 3.14159265358979323846;

// The terrain imported from a grid: a slope with waves 80 m long.
double Wavy(double x, double) { return 100 + 0.02 * x + 3 * std::sin(2 * kPi * x / 80); }

class RoadShapes : public RoadScenario {
protected:
    // Survey points every `step` over the line's box grown by `margin`, and the terrain on
    // that rectangle.
    void MakeGridTerrain(const std::vector<API_Coord>& line, double step, double margin)
    {
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const API_Coord& p : line) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        x0 = std::floor((x0 - margin) / step) * step, y0 = std::floor((y0 - margin) / step) * step;
        x1 = std::ceil((x1 + margin) / step) * step, y1 = std::ceil((y1 + margin) / step) * step;
        QM_Long n = 1;
        for (double x = x0; x <= x1 + 1e-9; x += step)
            for (double y = y0; y <= y1 + 1e-9; y += step)
                terraintest::MakePoint(x, y, n++, Wavy(x, y));
        QM_List<API_Coord> ring;
        for (API_Coord p : std::vector<API_Coord>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}})
            ring.AddData(p, -1);
        API_Element fill = terraintest::FillOfRing(ring);
        user->Dialog(kTerrainCompact).OK();
        user->Alert(1);
        TerrainCls tool;
        ASSERT_EQ(tool.CreateFromOutline(fill), Err_None);
        gIsCreating = false;
        mesh = Get(tool.created);
    }

    // The road made along the line, its terrain modelled with a contour-line object, and the
    // terrain at the vertices and midpoints of both perimeters at the perimeters' heights.
    void ExpectRoadOnTheTerrain(const std::vector<API_Coord>& line, double width, const std::string& what)
    {
        const std::size_t before = Roads().result.size();
        ASSERT_EQ(RoadAlong(MakePolyline(line), width, 2), Err_None) << what;
        const RoadObjects r = Roads();
        ASSERT_EQ(r.result.size(), before + 1) << what;
        API_ElemInfo3D info{};
        EXPECT_EQ(ACAPI_Element_Get3DInfo(mesh.header, &info), NoError) << what;
        EXPECT_EQ(ContourObjects().size(), 1u) << what;
        const RoadGeometry geo = GeometryOf(r.result.back());
        QM_List<QM_Coord3DLong> points;
        std::vector<double> expected;
        for (const auto* side : {&geo.left, &geo.right})
            for (std::size_t i = 0; i < side->size(); ++i) {
                const API_Coord3D p = (*side)[i].coord;
                points.AddData(QM_Coord3DLong{p, 15}, -1);
                expected.push_back(p.z);
                if (i + 1 < side->size()) {
                    const API_Coord3D q = (*side)[i + 1].coord;
                    const API_Coord3D m{(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2};
                    points.AddData(QM_Coord3DLong{m, 15}, -1);
                    expected.push_back(m.z);
                }
            }
        Mesh sampler;
        double lo = 0, hi = 0;
        API_Element terrain = Get(mesh.header.guid);
        ASSERT_EQ(NoError, kvtest::InCommand([&] {
                      return sampler.HeightsPoly2(terrain, points, lo, hi) ? NoError : APIERR_GENERAL;
                  }))
            << what;
        for (QM_Long k = 0; k < points.count; ++k) {
            const API_Coord3D p = (*points.handle)[k].coord;
            EXPECT_NEAR(p.z, expected[std::size_t(k)], 1e-6) << what << " at " << p.x << ", " << p.y;
        }
    }
};

// A polyline of `segments` pieces advancing `step` along +x, its inner vertices swinging
// `swing` to either side of the axis in turn.
std::vector<API_Coord> Swinging(int segments, double step, double swing)
{
    std::vector<API_Coord> line;
    for (int k = 0; k <= segments; ++k)
        line.push_back({k * step, k == 0 || k == segments ? 0 : (k % 2 ? swing : -swing)});
    return line;
}

struct LongRoad {
    const char* name;
    std::vector<API_Coord> line;
};
void PrintTo(const LongRoad& r, std::ostream* os) { *os << r.name; }

class LongRoads : public RoadShapes, public ::testing::WithParamInterface<LongRoad> {};

TEST_P(LongRoads, AreMadeAndTheTerrainKeepsItsModel)
{
    const LongRoad& c = GetParam();
    MakeGridTerrain(c.line, 8, 24);
    ExpectRoadOnTheTerrain(c.line, 4, c.name);
}

std::vector<API_Coord> Straight(int segments, double length)
{
    std::vector<API_Coord> line;
    for (int k = 0; k <= segments; ++k)
        line.push_back({k * length, 0});
    return line;
}

INSTANTIATE_TEST_SUITE_P(Polylines, LongRoads,
                         ::testing::Values(LongRoad{"wavy_10", Swinging(10, 16, 10)},
                                           LongRoad{"wavy_20", Swinging(20, 16, 10)},
                                           LongRoad{"wavy_50", Swinging(50, 16, 10)},
                                           LongRoad{"straight_100", Straight(100, 2)}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
