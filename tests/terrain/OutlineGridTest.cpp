// The outline's grid gives the terrain the same survey points as testing every outline vertex
// and edge for every point: on random outlines, with points on vertices and edges, just beside
// them within and beyond the tolerance, and anywhere around.
#include "OutlineGrid.h"

#include "QM_Poly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kTol = 1e-7;

// The collection as it reads without a grid: every vertex in order, then every edge, then the
// ray test.
long DirectVertex(std::vector<API_Coord> const& vertices, API_Coord const& p, std::vector<bool> const& covered)
{
    for (std::size_t i = 0; i < vertices.size(); ++i)
        if (!covered[i] && std::fabs(p.x - vertices[i].x) < kTol && std::fabs(p.y - vertices[i].y) < kTol)
            return long(i);
    return -1;
}

bool DirectOnOrInside(QM_Poly const& poly, API_Coord const& p)
{
    for (QM_Long e = 0; e < poly.EdgeCount(); ++e) {
        if (QM_Arc const* arc = poly.EdgeArcPtr(e)) {
            if (arc->IsPointOver(p, kTol))
                return true;
            continue;
        }
        const API_Coord a = poly.Vertex(e), b = poly.Vertex((e + 1) % poly.VertexCount());
        if (std::hypot(p.x - a.x, p.y - a.y) + std::hypot(p.x - b.x, p.y - b.y) - std::hypot(b.x - a.x, b.y - a.y) <
            kTol)
            return true;
    }
    QM_Long edge = -1;
    return poly.CoordInside(p, edge, kTol) == 1;
}

struct Shape {
    const char* name;
    API_Coord origin;  // where the outline lies: survey coordinates are large
    double size;
    bool onGrid;       // vertices on a coarse grid: horizontal and vertical edges, collinear runs
    bool comb;         // teeth: long edges crossing many rows
};

void PrintTo(Shape const& s, std::ostream* os) { *os << s.name; }

const Shape kShapes[] = {
    {"star near the origin", {0, 0}, 100, false, false},
    {"star in survey coordinates", {512000, 6791000}, 480, false, false},
    {"grid outline", {0, 0}, 50, true, false},
    {"grid outline in survey coordinates", {512000, 6791000}, 400, true, false},
    {"comb", {1000, 2000}, 300, false, true},
};

// A simple closed outline (the closing vertex repeats the first) of `count` vertices.
std::vector<API_Coord3D> Outline(Shape const& s, int count, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<API_Coord3D> out;
    const double c = s.size / 2;
    for (int k = 0; k < count; ++k) {
        const double angle = 2 * M_PI * (k + 0.5 * u(rng)) / count;
        double r = c * (0.3 + 0.7 * u(rng));
        if (s.comb)
            r = k % 2 == 0 ? c : 0.05 * c;
        double x = c + r * std::cos(angle), y = c + r * std::sin(angle);
        if (s.onGrid) {
            // Snapped by angle sectors so that the outline stays simple: a rectilinear walk.
            x = std::round(x / 5) * 5;
            y = std::round(y / 5) * 5;
            if (!out.empty()) {
                const API_Coord3D last = out.back();
                out.push_back({s.origin.x + x, last.y, 0});
            }
        }
        out.push_back({s.origin.x + x, s.origin.y + y, 0});
    }
    out.push_back(out.front());
    return out;
}

// Points on, beside and around the outline.
std::vector<API_Coord> Points(std::vector<API_Coord3D> const& outline, Shape const& s, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<API_Coord> out;
    const double offsets[] = {0, 0.4 * kTol, -0.9 * kTol, 1.1 * kTol, 3 * kTol, 1e-5, -1e-3};
    for (std::size_t k = 0; k + 1 < outline.size(); ++k) {
        const API_Coord3D a = outline[k], b = outline[k + 1];
        const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
        for (double d : offsets) {
            out.push_back({a.x + d, a.y - d});
            if (length > 0) {
                const double t = u(rng);
                out.push_back({a.x + t * dx - d * dy / length, a.y + t * dy + d * dx / length});
                out.push_back({a.x + 0.5 * dx + d, a.y + 0.5 * dy});
            }
        }
    }
    for (int k = 0; k < 2000; ++k) {
        double x = s.origin.x - 0.1 * s.size + 1.2 * s.size * u(rng), y = s.origin.y - 0.1 * s.size + 1.2 * s.size * u(rng);
        if (s.onGrid && k % 2 == 0) {
            x = s.origin.x + std::round((x - s.origin.x) / 5) * 5;
            y = s.origin.y + std::round((y - s.origin.y) * 2) / 2;
        }
        out.push_back({x, y});
    }
    std::shuffle(out.begin(), out.end(), rng);
    return out;
}

class OutlineGridOn : public ::testing::TestWithParam<Shape> {};

TEST_P(OutlineGridOn, TakesThePointsThatEveryVertexAndEdgeTake)
{
    const Shape& shape = GetParam();
    std::mt19937 rng(7);
    for (int count : {3, 4, 9, 40, 300}) {
        for (int round = 0; round < 4; ++round) {
            std::vector<API_Coord3D> outline = Outline(shape, count, rng);
            QM_List<API_Coord3D> list;
            for (API_Coord3D const& v : outline)
                list.AddData(v, -1);
            QM_Poly poly(list, false);
            std::vector<API_Coord> vertices;
            for (std::size_t i = 0; i + 1 < outline.size(); ++i)
                vertices.push_back({outline[i].x, outline[i].y});
            const OutlineGrid grid(poly, vertices, kTol);
            std::vector<bool> coveredGrid(outline.size(), false), coveredDirect(outline.size(), false);
            long inside = 0, onVertex = 0;
            for (API_Coord const& p : Points(outline, shape, rng)) {
                const std::string where = std::string(shape.name) + ", " + std::to_string(count) + " vertices, at (" +
                                          std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
                const long direct = DirectVertex(vertices, p, coveredDirect);
                ASSERT_EQ(grid.FirstVertexAt(p, coveredGrid), direct) << where;
                if (direct >= 0) {
                    coveredGrid[std::size_t(direct)] = coveredDirect[std::size_t(direct)] = true;
                    ++onVertex;
                }
                const bool taken = DirectOnOrInside(poly, p);
                ASSERT_EQ(grid.OnOrInside(p), taken) << where;
                inside += taken;
            }
            EXPECT_GT(inside, 0) << shape.name;
            EXPECT_GT(onVertex, 0) << shape.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Outlines, OutlineGridOn, ::testing::ValuesIn(kShapes), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

// An outline without vertices, or of one point, takes nothing.
TEST(OutlineGrid, AnEmptyOutlineTakesNothing)
{
    QM_List<API_Coord3D> none;
    QM_Poly empty(none, false);
    const std::vector<API_Coord> vertices;
    const OutlineGrid grid(empty, vertices, kTol);
    EXPECT_FALSE(grid.OnOrInside({0, 0}));
    EXPECT_EQ(grid.FirstVertexAt({0, 0}, {}), -1);
}

}  // namespace
