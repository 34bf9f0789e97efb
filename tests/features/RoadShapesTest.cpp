// Roads on a wavy terrain along the polylines users draw: long wavy and straight ones, and
// random wavy and zig-zag lines. Each road is made, the terrain keeps its model and gets its
// contour lines, and the terrain along the road's edges is the road's own level there.
#include "RoadFixtures.h"

#include "Mesh.h"

#include <functional>
#include <random>
#include <sstream>

namespace {

using namespace roadtest;

constexpr double kPi = 3.14159265358979323846;

// The terrain imported from a grid: a slope with waves 80 m long.
double Wavy(double x, double) { return 100 + 0.02 * x + 3 * std::sin(2 * kPi * x / 80); }

using Surface = std::function<double(double, double)>;

class RoadShapes : public RoadScenario {
protected:
    // Survey points every `step` over the line's box grown by `margin`, and the terrain on
    // that rectangle.
    void MakeGridTerrain(const std::vector<API_Coord>& line, double step, double margin, const Surface& z = Wavy)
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
                terraintest::MakePoint(x, y, n++, z(x, y));
        QM_List<API_Coord> ring;
        for (API_Coord p : std::vector<API_Coord>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}})
            ring.AddData(p, -1);
        TerrainOnRing(ring);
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

// Roads as users draw them on random terrains: wavy lines and zig-zags of 2 to 200 segments,
// swinging up to the road's width, turned any way. Every road is made and lies on its terrain.
// (A zig-zag of 200 segments passes too, in about nine seconds; the suite stops at 120.)
struct Drawn {
    const char* name;
    bool zigzag;
    int segments;
    unsigned seed;
};
void PrintTo(const Drawn& d, std::ostream* os) { *os << d.name; }

class DrawnRoads : public RoadShapes, public ::testing::WithParamInterface<Drawn> {};

TEST_P(DrawnRoads, LieOnTheTerrain)
{
    const Drawn& d = GetParam();
    std::mt19937 rng(d.seed);
    std::uniform_real_distribution<double> unit(0, 1);
    auto u = [&](double a, double b) { return a + (b - a) * unit(rng); };
    const double width = 4;
    const double step = d.zigzag ? u(3, 12) : u(3, 16), amp = u(0.2, 1) * width, turn = u(0, 2 * kPi);
    const double phase = u(0, 2 * kPi), freq = u(0.2, 1.2);
    std::vector<API_Coord> line;
    for (int k = 0; k <= d.segments; ++k) {
        const double along = k * step;
        const double across = d.zigzag ? (k % 2 ? amp : -amp) : amp * std::sin(phase + freq * k);
        line.push_back({along * std::cos(turn) - across * std::sin(turn), along * std::sin(turn) + across * std::cos(turn)});
    }
    const double c = u(50, 150), a = u(-0.05, 0.05), b = u(-0.05, 0.05), w1 = u(1, 4), w2 = u(0.5, 2);
    const double l1 = u(40, 120), l2 = u(30, 90);
    const Surface z = [=](double x, double y) {
        return c + a * x + b * y + w1 * std::sin(2 * kPi * x / l1) + w2 * std::cos(2 * kPi * y / l2);
    };
    std::ostringstream what;
    what.precision(17);
    what << d.name << ": step " << step << ", swing " << amp << ", turned " << turn;
    MakeGridTerrain(line, u(6, 10), 16, z);
    ExpectRoadOnTheTerrain(line, width, what.str());
}

INSTANTIATE_TEST_SUITE_P(Random, DrawnRoads,
                         ::testing::Values(Drawn{"wavy_2", false, 2, 1}, Drawn{"zigzag_3", true, 3, 2},
                                           Drawn{"wavy_7", false, 7, 3}, Drawn{"zigzag_9", true, 9, 4},
                                           Drawn{"wavy_16", false, 16, 5}, Drawn{"zigzag_24", true, 24, 6},
                                           Drawn{"wavy_45", false, 45, 7}, Drawn{"zigzag_60", true, 60, 8},
                                           Drawn{"wavy_110", false, 110, 9}, Drawn{"zigzag_120", true, 120, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
