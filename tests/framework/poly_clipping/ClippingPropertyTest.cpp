// The four operations on generated polygon pairs, areas checked against Boost.Geometry.
#include "QM_Poly.h"

#include "ClipFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using kvtest::Ring;
using kvtest::Shape;
using kvtest::ToHPoly;

// Net area of the result: QM_Poly's area is positive clockwise, outer contours
// come out counter-clockwise and holes clockwise. `invalid` says why the
// result's rings are no valid polygons, by exact tests.
double OurArea(int op, const Shape& a, const Shape& b, std::string* invalid)
{
    QM_List<QM_HPoly> out;
    EXPECT_TRUE(ToHPoly(a).Clipping(QM_Poly_Clipping(op), ToHPoly(b), out));
    double area = 0;
    std::vector<Shape> polygons;
    for (QM_Long i = 0; i < out.count; ++i) {
        const QM_HPoly& h = (*out.handle)[i];
        polygons.emplace_back();
        for (QM_Long k = 0; k < h.count; ++k) {
            area -= h.Contour(k).Area();
            Ring r;
            for (QM_Long v = 0; v < h.Contour(k).VertexCount(); ++v)
                r.push_back(h.Contour(k).Vertex(v));
            polygons.back().push_back(r);
        }
    }
    *invalid = kvtest::InvalidRings(polygons);
    return area;
}

// Pairs of the kinds that trouble a sweep: grid-aligned shapes sharing edges and
// vertices, holes, stars touching at vertices, and thin slivers.
std::vector<std::pair<Shape, Shape>> Pairs()
{
    std::mt19937_64 rng(77);
    std::uniform_int_distribution<int> cell(0, 6);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<std::pair<Shape, Shape>> pairs;
    for (int i = 0; i < 100; ++i) {  // rectangles on a grid, some with holes
        auto rect = [&]() {
            int x0 = cell(rng), y0 = cell(rng), w = 2 + cell(rng) % 4, h = 2 + cell(rng) % 4;
            Shape s{kvtest::Rect(x0, y0, x0 + w, y0 + h)};
            if (cell(rng) < 3)
                s.push_back(kvtest::Rect(x0 + 1, y0 + 1, x0 + w - 1, y0 + h - 1));
            return s;
        };
        pairs.push_back({rect(), rect()});
    }
    for (int i = 0; i < 100; ++i) {  // integer stars: shared and touching vertices
        Shape a{kvtest::Star(rng, 12 + i % 20, 10, 10, 4, 9, true)};
        Shape b{kvtest::Star(rng, 12 + i % 17, 10 + i % 5, 10 + i % 3, 3, 9, true)};
        pairs.push_back({a, b});
    }
    for (int i = 0; i < 60; ++i) {  // smooth stars, one with a star hole
        Shape a{kvtest::Star(rng, 40, 0, 0, 2, 3)};
        Ring hole = kvtest::Star(rng, 20, 0, 0, 0.5, 1.5);
        std::reverse(hole.begin(), hole.end());
        a.push_back(hole);
        Shape b{kvtest::Star(rng, 30, u(rng), u(rng), 1.5, 3)};
        pairs.push_back({a, b});
    }
    for (int i = 0; i < 60; ++i) {  // slivers across a square, and a shifted copy sharing edges
        const double t = 1e-6 * (1 + i);
        Shape sq{kvtest::Rect(0, 0, 4, 4)};
        Shape sliver{{{-1, 2}, {5, 2 + t}, {5, 2 + 2 * t}}};
        pairs.push_back({sq, sliver});
        pairs.push_back({sq, Shape{kvtest::Rect(4, i % 5, 8, 4 + i % 3)}});
    }
    return pairs;
}

TEST(ClippingProperty, AreasAgreeWithBoostGeometry)
{
    const char* names[] = {"difference", "intersection", "xor", "union"};
    int compared = 0, index = 0;
    for (const auto& [a, b] : Pairs()) {
        const kvtest::BPolygon ba = kvtest::ToBoost(a), bb = kvtest::ToBoost(b);
        ++index;
        if (!kvtest::bg::is_valid(ba) || !kvtest::bg::is_valid(bb))
            continue;
        for (int op = 0; op < 4; ++op) {
            double ref = 0;
            if (!kvtest::BoostArea(op, ba, bb, &ref))
                continue;
            std::string invalid;
            const double ours = OurArea(op, a, b, &invalid);
            EXPECT_EQ(invalid, "") << names[op] << " of pair " << index;
            const double scale = std::max({std::fabs(ref), kvtest::bg::area(ba), kvtest::bg::area(bb)});
            EXPECT_LE(std::fabs(ours - ref), 1e-9 * scale) << names[op] << " of pair " << index << ": " << ours
                                                          << " vs " << ref;
            ++compared;
        }
    }
    EXPECT_GT(compared, 1000);  // most generated pairs are valid inputs for the reference
}

// Near-degenerate families: what rounding does to shapes that meet exactly.

// The shape turned by `angle`, scaled and moved, every coordinate rounded.
Shape Placed(const Shape& s, double angle, double scale, API_Coord at)
{
    const double c = std::cos(angle), n = std::sin(angle);
    Shape out;
    for (const Ring& r : s) {
        Ring q;
        for (const API_Coord& p : r)
            q.push_back({at.x + scale * (c * p.x - n * p.y), at.y + scale * (n * p.x + c * p.y)});
        out.push_back(q);
    }
    return out;
}

// A histogram on the integer lattice: columns of random heights on a base line,
// so neighbouring columns of one height make collinear runs of vertices.
Ring Histogram(std::mt19937_64& rng, int columns, int maxHeight, int x0, int y0)
{
    std::uniform_int_distribution<int> height(1, maxHeight);
    std::vector<int> h(static_cast<size_t>(columns));
    for (int& v : h)
        v = height(rng);
    Ring r{{double(x0), double(y0)}, {double(x0 + columns), double(y0)}};
    for (int i = columns - 1; i >= 0; --i) {
        r.push_back({double(x0 + i + 1), double(y0 + h[size_t(i)])});
        r.push_back({double(x0 + i), double(y0 + h[size_t(i)])});
    }
    return r;
}

// A lattice shape: a histogram, or a rectangle with a rectangular hole.
Shape LatticeShape(std::mt19937_64& rng)
{
    std::uniform_int_distribution<int> small(0, 4);
    if (small(rng) < 3)
        return {Histogram(rng, 3 + small(rng) * 2, 5, small(rng) - 2, small(rng) - 2)};
    const int x0 = small(rng) - 2, y0 = small(rng) - 2, w = 3 + small(rng), h = 3 + small(rng);
    return {kvtest::Rect(x0, y0, x0 + w, y0 + h), kvtest::Rect(x0 + 1, y0 + 1, x0 + w - 1, y0 + h - 1)};
}

// A square with a triangular hole whose apex lies on the square's boundary (or
// on a vertex of it): after rounding, on it, just inside or just outside.
Shape TouchingHole(std::mt19937_64& rng)
{
    std::uniform_real_distribution<double> u(0.1, 0.9);
    const double t = u(rng);
    const int side = int(rng() % 4);
    const API_Coord corners[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const API_Coord &a = corners[side], &b = corners[(side + 1) % 4];
    const API_Coord apex = rng() % 3 == 0 ? a : API_Coord{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
    const API_Coord in1{1 + 2 * u(rng), 1 + 2 * u(rng)}, in2{1 + 2 * u(rng), 1 + 2 * u(rng)};
    return {kvtest::Rect(0, 0, 4, 4), {apex, in1, in2}};
}

// A star and a polygon whose vertices lie on the star's edges (rounded), with a
// few of its own in between.
std::pair<Shape, Shape> VerticesOnEdges(std::mt19937_64& rng)
{
    const Ring star = kvtest::Star(rng, 9 + int(rng() % 12), 0, 0, 1, 3);
    std::uniform_real_distribution<double> u(0, 1);
    const API_Coord centre{u(rng) - 0.5, u(rng) - 0.5};
    std::vector<std::pair<double, API_Coord>> points;
    for (size_t i = 0; i < star.size(); ++i) {
        if (u(rng) < 0.5) {
            const API_Coord &a = star[i], &b = star[(i + 1) % star.size()];
            const double t = u(rng) < 0.2 ? 0 : u(rng);
            points.push_back({0, {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}});
        }
        if (u(rng) < 0.3) {
            const double ang = 2 * M_PI * u(rng), rad = 0.5 + 3 * u(rng);
            points.push_back({0, {centre.x + rad * std::cos(ang), centre.y + rad * std::sin(ang)}});
        }
    }
    for (auto& p : points)
        p.first = std::atan2(p.second.y - centre.y, p.second.x - centre.x);
    std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Ring other;
    for (const auto& p : points)
        if (other.empty() || p.second.x != other.back().x || p.second.y != other.back().y)
            other.push_back(p.second);
    if (other.size() < 3)
        other = kvtest::Rect(-1, -1, 1, 1);
    return {{star}, {other}};
}

// Two smooth outlines of a few hundred vertices, the second shifted (sometimes
// not at all, so that the outlines share stretches): long runs of edges far from
// the other outline go through the sweep as one segment each.
std::pair<Shape, Shape> SmoothOutlines(std::mt19937_64& rng)
{
    std::uniform_real_distribution<double> u(0, 1);
    auto outline = [&](int n, double cx, double cy) {
        const double phase = 2 * M_PI * u(rng), step = 2 * M_PI / n;
        Ring r;
        for (int i = 0; i < n; ++i) {
            const double a = step * (i + (u(rng) - 0.5) / 3);
            const double rad = 1 + 0.25 * std::sin(3 * a + phase) + 0.2 * step * (u(rng) - 0.5);
            r.push_back({cx + rad * std::cos(a), cy + rad * std::sin(a)});
        }
        return r;
    };
    const Ring a = outline(300, 0, 0);
    if (u(rng) < 0.25) {  // the same outline with every other vertex, and half of it moved out
        Ring b;
        for (size_t i = 0; i < a.size(); i += 2)
            b.push_back(i < a.size() / 2 ? a[i] : API_Coord{a[i].x * 1.1, a[i].y * 1.1});
        return {{a}, {b}};
    }
    return {{a}, {outline(200, 0.5 * u(rng), 0.5 * u(rng))}};
}

// A field with a grid of small holes, and another one moved by part of a cell
// (and sometimes turned): every hole meets a few of the other's.
std::pair<Shape, Shape> HoledFields(std::mt19937_64& rng)
{
    std::uniform_real_distribution<double> u(0, 1);
    auto field = [&](int g, double dx, double dy) {
        Shape s{kvtest::Rect(dx, dy, dx + g, dy + g)};
        for (int i = 0; i < g; ++i)
            for (int j = 0; j < g; ++j) {
                Ring hole;
                const int corners = 3 + int(rng() % 4);
                for (int k = corners; k > 0; --k) {  // clockwise
                    const double a = 2 * M_PI * (k + 0.5 * u(rng)) / corners, r = 0.25 + 0.2 * u(rng);
                    hole.push_back({dx + i + 0.5 + r * std::cos(a), dy + j + 0.5 + r * std::sin(a)});
                }
                s.push_back(hole);
            }
        return s;
    };
    const int g = 2 + int(rng() % 5);
    return {field(g, 0, 0), field(g, u(rng), u(rng))};
}

struct Family {
    const char* name;
    std::function<std::pair<Shape, Shape>(std::mt19937_64&)> make;
    int pairs = 150;
};

std::vector<Family> NearDegenerateFamilies()
{
    std::uniform_real_distribution<double> angle(0, 2 * M_PI), scale(0.1, 10);
    auto rotatedPair = [=](std::mt19937_64& rng, const Shape& a, const Shape& b, double unit, API_Coord at) mutable {
        const double t = angle(rng), k = unit * scale(rng);
        return std::pair<Shape, Shape>{Placed(a, t, k, at), Placed(b, t, k, at)};
    };
    return {
        {"vertices on the other polygon's edges", VerticesOnEdges},
        {"rounded, rotated and scaled lattices",
         [=](std::mt19937_64& rng) mutable {
             const Shape a = LatticeShape(rng), b = LatticeShape(rng);
             return rotatedPair(rng, a, b, 1, {0, 0});
         }},
        {"holes touching their outer contour",
         [=](std::mt19937_64& rng) mutable {
             const Shape a = TouchingHole(rng);
             const Shape b = rng() % 2 ? TouchingHole(rng) : LatticeShape(rng);
             return rotatedPair(rng, a, b, 1, {0, 0});
         }},
        {"smooth outlines", SmoothOutlines, 30},
        {"survey-scale rotated lattices",
         [=](std::mt19937_64& rng) mutable {
             const Shape a = rng() % 3 ? LatticeShape(rng) : TouchingHole(rng), b = LatticeShape(rng);
             return rotatedPair(rng, a, b, 0.01, {6.5e6, 5.9e5});
         }},
        {"survey-scale smooth outlines",
         [=](std::mt19937_64& rng) mutable {
             const auto [a, b] = SmoothOutlines(rng);
             return rotatedPair(rng, a, b, 10, {6.5e6, 5.9e5});
         },
         30},
        {"fields with many holes",
         [=](std::mt19937_64& rng) mutable {
             const auto [a, b] = HoledFields(rng);
             return rotatedPair(rng, a, b, 1, {0, 0});
         },
         40},
    };
}

// Every operation on generated near-degenerate pairs: the area from the even-odd
// rule and the membership of sample points, in both operands and in the result.
TEST(ClippingProperty, NearDegeneratePairsKeepAreaAndMembership)
{
    const char* names[] = {"difference", "intersection", "xor", "union"};
    std::mt19937_64 rng(1147);
    for (const Family& family : NearDegenerateFamilies()) {
        int samples = 0;
        for (int i = 0; i < family.pairs; ++i) {
            const auto [a, b] = family.make(rng);
            const std::array<double, 4> areas = kvtest::EvenOddAreas(a, b, kvtest::Origin(a));
            for (int op = 0; op < 4; ++op) {
                const kvtest::Check c = kvtest::Compare(op, a, b, rng, 60, false, &areas);
                ASSERT_FALSE(c.refused) << family.name << ", pair " << i;
                EXPECT_NEAR(c.ours, c.reference, c.tolerance) << family.name << ", pair " << i << ", " << names[op];
                EXPECT_EQ(c.wrongSamples, 0) << family.name << ", pair " << i << ", " << names[op] << ", e.g. at "
                                             << c.wrongAt.x << ", " << c.wrongAt.y;
                EXPECT_EQ(c.holesOutside, 0) << family.name << ", pair " << i << ", " << names[op];
                EXPECT_EQ(c.invalid, "") << family.name << ", pair " << i << ", " << names[op];
                samples += c.samples;
            }
        }
        EXPECT_GT(samples, family.pairs * 4 * 30) << family.name << ": sample points judged";
    }
}

}  // namespace
