// The clipping cases of the sweep: exact vertex order, holes and their attachment.
#include "QM_Poly_ClippingCore.h"

#include "ClipFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using kvtest::Ring;
using kvtest::Shape;

std::vector<qm_clipping::InputContour> Contours(const Shape& s)
{
    std::vector<qm_clipping::InputContour> out;
    for (const Ring& r : s) {
        qm_clipping::InputContour c;
        c.pts = r.data();
        c.n = r.size();
        c.properClosed = r.size() >= 3;
        c.xMin = c.yMin = 1e300;
        c.xMax = c.yMax = -1e300;
        for (const API_Coord& p : r) {
            c.xMin = std::min(c.xMin, p.x);
            c.yMin = std::min(c.yMin, p.y);
            c.xMax = std::max(c.xMax, p.x);
            c.yMax = std::max(c.yMax, p.y);
        }
        out.push_back(c);
    }
    return out;
}

// Each result polygon as its rings (outer first), the closing repeat dropped as
// the polygon reader does.
std::vector<Shape> ClipAndGroup(QM_Poly_Clipping op, const Shape& a, const Shape& b)
{
    std::vector<qm_clipping::OutputContour> out;
    qm_clipping::Clip(op, Contours(a), Contours(b), &out);
    std::vector<Shape> result;
    for (const auto& poly : qm_clipping::AttachHoles(out)) {
        Shape s;
        for (size_t i : poly) {
            Ring r = out[i].pts;
            if (r.size() > 1 && std::fabs(r.back().x - r[0].x) < 1e-7 && std::fabs(r.back().y - r[0].y) < 1e-7)
                r.pop_back();
            s.push_back(r);
        }
        result.push_back(s);
    }
    return result;
}

std::string Text(const Ring& r)
{
    std::string s;
    for (const API_Coord& p : r)
        s += "(" + std::to_string(int(std::lround(p.x))) + "," + std::to_string(int(std::lround(p.y))) + ")";
    return s;
}

const Ring kUnit = kvtest::Rect(0, 0, 1, 1);
const Ring kBig = kvtest::Rect(-1, -1, 2, 2);

TEST(ClippingCases, IntersectionWithALargerSquareWhateverTheInputOrder)
{
    Ring reversed(kUnit.rbegin(), kUnit.rend());
    Ring rotated{kUnit[2], kUnit[3], kUnit[0], kUnit[1]};
    for (const Ring& subject : {kUnit, reversed, rotated}) {
        const std::vector<Shape> r = ClipAndGroup(QM_Clipping_Intersection, {subject}, {kBig});
        ASSERT_EQ(r.size(), 1u);
        ASSERT_EQ(r[0].size(), 1u);
        EXPECT_EQ(Text(r[0][0]), "(1,1)(0,1)(0,0)(1,0)");
    }
}

TEST(ClippingCases, IntersectionKeepsTheHole)
{
    const Shape holed{kvtest::Rect(0, 0, 3, 3), kvtest::Rect(1, 1, 2, 2)};
    const std::vector<Shape> r = ClipAndGroup(QM_Clipping_Intersection, holed, {kvtest::Rect(-1, -1, 4, 4)});
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(r[0].size(), 2u);
    EXPECT_EQ(Text(r[0][0]), "(3,3)(0,3)(0,0)(3,0)");
    EXPECT_EQ(Text(r[0][1]), "(2,1)(1,1)(1,2)(2,2)");
    EXPECT_GT(kvtest::RingArea(r[0][0]), 0);  // outer counter-clockwise
    EXPECT_LT(kvtest::RingArea(r[0][1]), 0);  // hole clockwise
}

struct Case {
    const char* name;
    QM_Poly_Clipping op;
    Shape subject, clip;
    size_t polygons;
    std::vector<size_t> rings;     // rings per polygon
    std::vector<size_t> vertices;  // vertices of each polygon's outer contour
};

TEST(ClippingCases, Table)
{
    const Ring a = kvtest::Rect(0, 0, 2, 2);
    const Case cases[] = {
        {"difference with a square apart", QM_Clipping_Difference, {a}, {kvtest::Rect(5, 5, 6, 6)}, 1, {1}, {4}},
        {"intersection of squares apart", QM_Clipping_Intersection, {a}, {kvtest::Rect(5, 5, 6, 6)}, 0, {}, {}},
        {"union of overlapping squares", QM_Clipping_Union, {a}, {kvtest::Rect(1, 1, 3, 3)}, 1, {1}, {8}},
        {"difference of a middle square", QM_Clipping_Difference, {kvtest::Rect(0, 0, 3, 3)}, {kvtest::Rect(1, 1, 2, 2)}, 1, {2}, {4}},
        {"empty subject, difference", QM_Clipping_Difference, {}, {a}, 0, {}, {}},
        {"empty subject, intersection", QM_Clipping_Intersection, {}, {a}, 0, {}, {}},
        {"empty subject, union", QM_Clipping_Union, {}, {a}, 1, {1}, {4}},
        {"empty subject, exclusive or", QM_Clipping_Xor, {}, {a}, 1, {1}, {4}},
        {"empty clip, intersection", QM_Clipping_Intersection, {a}, {}, 0, {}, {}},
        {"union of squares sharing an edge", QM_Clipping_Union, {a}, {kvtest::Rect(2, 0, 4, 2)}, 1, {1}, {4}},
        {"exclusive or of nested squares", QM_Clipping_Xor, {kvtest::Rect(0, 0, 3, 3)}, {kvtest::Rect(1, 1, 2, 2)}, 1, {2}, {4}},
    };
    for (const Case& c : cases) {
        const std::vector<Shape> r = ClipAndGroup(c.op, c.subject, c.clip);
        ASSERT_EQ(r.size(), c.polygons) << c.name;
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_EQ(r[i].size(), c.rings[i]) << c.name;
            EXPECT_EQ(r[i][0].size(), c.vertices[i]) << c.name << ": " << Text(r[i][0]);
        }
    }
}

TEST(ClippingCases, EachHoleGoesToTheSquareThatContainsIt)
{
    const Shape first{kvtest::Rect(0, 0, 3, 3), kvtest::Rect(1, 1, 2, 2)};
    const Shape second{kvtest::Rect(10, 5, 13, 8), kvtest::Rect(11, 6, 12, 7)};
    const std::vector<Shape> r = ClipAndGroup(QM_Clipping_Union, first, second);
    ASSERT_EQ(r.size(), 2u);
    for (const Shape& s : r) {
        ASSERT_EQ(s.size(), 2u);
        const kvtest::BPolygon outer = kvtest::ToBoost({s[0]}), hole = kvtest::ToBoost({s[1]});
        EXPECT_TRUE(kvtest::bg::within(hole, outer)) << Text(s[0]) << " holds " << Text(s[1]);
    }
}

TEST(ClippingCases, IslandInsideAHoleKeepsItsOwnPolygon)
{
    // A frame with a square hole and a small island in the hole: the island's
    // outer contour lies inside the frame's box, but the hole belongs to the frame.
    const Shape frame{kvtest::Rect(0, 0, 10, 10), kvtest::Rect(2, 2, 8, 8)};
    const Shape island{kvtest::Rect(4, 4, 6, 6)};
    const std::vector<Shape> r = ClipAndGroup(QM_Clipping_Union, frame, island);
    ASSERT_EQ(r.size(), 2u);
    size_t holes = 0;
    for (const Shape& s : r) {
        holes += s.size() - 1;
        if (s.size() == 2) {
            EXPECT_NEAR(std::fabs(kvtest::RingArea(s[0])), 100, 1e-12);
        }
    }
    EXPECT_EQ(holes, 1u);
}

}  // namespace
