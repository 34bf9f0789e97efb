// Roads on a wavy terrain along the polylines users draw: long wavy and straight ones, and
// random wavy and zig-zag lines. Each road is made, the terrain keeps its model and gets its
// contour lines, and the terrain under the road (its edges and its pavement) is the road's own level.
#include "RoadFixtures.h"

#include "Mesh.h"

#include <algorithm>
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
    // terrain under the road at the road's own level: along both perimeters (vertices and
    // midpoints) and across the pavement, at points of its surface.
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
        const Pavement pavement(geo);
        auto at = [&](const API_Coord3D& p) {
            points.AddData(QM_Coord3DLong{p, 15}, -1);
            expected.push_back(p.z);
        };
        // Inside the pavement only where its surface has one level: at a bend too tight for the
        // pairing, triangles fold over each other with levels of their own.
        auto inside = [&](const API_Coord3D& p) {
            if (pavement.Levels(p) == 1)
                at(p);
        };
        auto between = [](const API_Coord3D& p, const API_Coord3D& q, double f) {
            return API_Coord3D{p.x + f * (q.x - p.x), p.y + f * (q.y - p.y), p.z + f * (q.z - p.z)};
        };
        for (const auto* side : {&geo.left, &geo.right})
            for (std::size_t i = 0; i < side->size(); ++i) {
                at((*side)[i].coord);
                if (i + 1 < side->size())
                    at(between((*side)[i].coord, (*side)[i + 1].coord, 0.5));
            }
        for (const Pavement::Triangle& t : pavement.triangles) {
            if (t.tied)
                continue;
            // Across the road at a quarter, half and three quarters of the width: a quarter of
            // the way from the rung to the triangle's third vertex, and on the rung itself, the
            // seam with the triangle before (the first rung is the road's end, where the terrain
            // may step); and the triangle's centre.
            const bool seam = &t != &pavement.triangles.front();
            for (double f : {0.25, 0.5, 0.75}) {
                inside(between(between(t.rung[0], t.rung[1], f), t.apex, 0.25));
                if (seam)
                    inside(between(t.rung[0], t.rung[1], f));
            }
            inside(API_Coord3D{(t.rung[0].x + t.rung[1].x + t.apex.x) / 3, (t.rung[0].y + t.rung[1].y + t.apex.y) / 3,
                               (t.rung[0].z + t.rung[1].z + t.apex.z) / 3});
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

    // The road's surface between its perimeters: the library part pairs the vertices of the
    // two at equal fractions of their lengths, each triangle a rung across the road (one
    // vertex of each perimeter) and the next vertex of one of them.
    struct Pavement {
        struct Triangle {
            API_Coord3D rung[2], apex;
            // Half of a four-sided piece whose diagonal the pairing chose on a tie of the two
            // fractions: rounding may choose the other one, and the piece is not flat.
            bool tied = false;
        };
        std::vector<Triangle> triangles;

        explicit Pavement(const RoadGeometry& geo)
        {
            const std::vector<API_Coord3D> l = Corners(geo.left), r = Corners(geo.right);
            if (l.size() < 2 || r.size() < 2)
                return;
            const std::vector<double> sl = Fractions(l), sr = Fractions(r);
            std::size_t i = 0, j = 0;
            bool tiedBefore = false;
            while (i + 1 < l.size() || j + 1 < r.size()) {
                const bool tie = i + 1 < l.size() && j + 1 < r.size() && std::fabs(sl[i + 1] - sr[j + 1]) < 1e-9;
                if (j + 1 >= r.size() || (i + 1 < l.size() && sl[i + 1] <= sr[j + 1])) {
                    triangles.push_back({{l[i], r[j]}, l[i + 1], tie || tiedBefore});
                    ++i;
                } else {
                    triangles.push_back({{l[i], r[j]}, r[j + 1], tie || tiedBefore});
                    ++j;
                }
                tiedBefore = tie;
            }
        }
        // How many distinct levels the triangles covering p give it (0 outside them all).
        std::size_t Levels(const API_Coord3D& p) const
        {
            std::vector<double> levels;
            for (const Triangle& t : triangles) {
                const API_Coord3D a = t.rung[0], b = t.rung[1], c = t.apex;
                const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
                if (std::fabs(area) < 1e-12)
                    continue;
                const double u = ((b.x - p.x) * (c.y - p.y) - (b.y - p.y) * (c.x - p.x)) / area;
                const double v = ((c.x - p.x) * (a.y - p.y) - (c.y - p.y) * (a.x - p.x)) / area;
                const double w = 1 - u - v;
                if (u < -1e-9 || v < -1e-9 || w < -1e-9)
                    continue;
                const double z = u * a.z + v * b.z + w * c.z;
                if (std::none_of(levels.begin(), levels.end(), [&](double l) { return std::fabs(l - z) < 1e-9; }))
                    levels.push_back(z);
            }
            return levels.size();
        }
        static std::vector<API_Coord3D> Corners(const std::vector<QM_Coord3DLong>& side)
        {
            std::vector<API_Coord3D> out;
            for (const QM_Coord3DLong& v : side) {
                EXPECT_NE(v.status, 2) << "a polyline road has no arcs";
                if (out.empty() || std::hypot(v.coord.x - out.back().x, v.coord.y - out.back().y) > 1e-9)
                    out.push_back(v.coord);
            }
            return out;
        }
        static std::vector<double> Fractions(const std::vector<API_Coord3D>& c)
        {
            std::vector<double> s(c.size(), 0.0);
            for (std::size_t i = 1; i < c.size(); ++i)
                s[i] = s[i - 1] + std::hypot(c[i].x - c[i - 1].x, c[i].y - c[i - 1].y);
            for (double& v : s)
                v /= s.back();
            return s;
        }
    };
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
                                           Drawn{"wavy_110", false, 110, 9}, Drawn{"zigzag_120", true, 120, 10},
                                           Drawn{"wavy_200", false, 200, 11}, Drawn{"zigzag_200", true, 200, 12}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
