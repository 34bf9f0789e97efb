// The clipping cases of polygons with holes: exact vertex order, holes and their attachment.
#include "QM_Poly.h"

#include "ClipFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <thread>

namespace {

using kvtest::Ring;
using kvtest::Shape;
using kvtest::ToHPoly;

// Copies the vertices alone, so an arc in a contour leaves no trace in the ring; a test that cares
// about arcs has to look at the contour itself.
Ring ToRing(const QM_Poly& p)
{
    Ring r;
    for (QM_Long i = 0; i < p.VertexCount(); ++i)
        r.push_back(p.Vertex(i));
    return r;
}

// Each result polygon as its rings, outer first.
std::vector<Shape> ClipAndGroup(QM_Poly_Clipping op, const Shape& a, const Shape& b)
{
    QM_List<QM_HPoly> out;
    out.AddData(QM_HPoly(), -1);  // emptied by the operation
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
    // cannot be used in a function that returns one. After a refusal the test is marked failed and
    // the code below still reads whatever out holds.
    EXPECT_TRUE(ToHPoly(a).Clipping(op, ToHPoly(b), out));
    std::vector<Shape> result;
    for (QM_Long i = 0; i < out.count; ++i) {
        const QM_HPoly& h = (*out.handle)[i];
        Shape s;
        for (QM_Long k = 0; k < h.count; ++k)
            s.push_back(ToRing(h.Contour(k)));
        result.push_back(s);
    }
    return result;
}

// Rounds to whole numbers, so it suits only results whose vertices are meant to lie on integers:
// 0.9999999 reads as 1. The text also fixes the start vertex and the direction, so a rotated or
// reversed ring compares unequal.
std::string Text(const Ring& r)
{
    std::string s;
    for (const API_Coord& p : r)
        s += "(" + std::to_string(int(std::lround(p.x))) + "," + std::to_string(int(std::lround(p.y))) + ")";
    return s;
}

// Every coordinate of the polygons, exactly.
std::string ExactText(const std::vector<Shape>& polys)
{
    std::string s;
    char buf[64];
    for (const Shape& shape : polys)
        for (const Ring& ring : shape) {
            for (const API_Coord& p : ring) {
                // %a writes a double in hexadecimal without rounding, so two texts agree only when
                // the coordinates do, down to the sign of a zero. One number takes at most 24
                // characters, as in -0x1.fffffffffffffp+1023, so two with their spaces and the
                // terminator fit in 64.
                std::snprintf(buf, sizeof buf, "%a %a ", p.x, p.y);
                s += buf;
            }
            // Ends each ring, so a result without rings gives an empty string. The tests search
            // for this mark to be sure they did not compare nothing with nothing.
            s += "| ";
        }
    return s;
}

const Ring kUnit = kvtest::Rect(0, 0, 1, 1);
const Ring kBig = kvtest::Rect(-1, -1, 2, 2);

TEST(ClippingCases, IntersectionWithALargerSquareWhateverTheInputOrder)
{
    // The same square turned the other way and, below, started two vertices later. One expected
    // text for all three means that neither the direction nor the start of the input shows in the
    // result.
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

// One row of the table below. rings and vertices are indexed by result polygon, so both need
// exactly `polygons` entries, and none when the result is empty.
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
    // The counts follow from the shapes. The squares 0..2 and 1..3 unite to an outline of 8
    // corners: four of the first, four of the second, less the two covered ones, plus two
    // crossings. The squares sharing the edge x = 2 unite to a 4 by 2 rectangle, and its 4
    // vertices mean that (2,0) and (2,2), now in the middle of straight sides, are dropped.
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
        // Must stop the test on a mismatch, since the loop below indexes the row's lists by result
        // polygon.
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
        // Each ring becomes a polygon of its own, so the hole is tested as a filled square against
        // a filled outer square. Testing it against the polygon with its hole would fail. The
        // order of the two result polygons does not matter.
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
        // Only the polygon that received the hole is measured: its outer ring must be the frame's,
        // 10 by 10 = 100, and not the island's, 2 by 2 = 4.
        if (s.size() == 2) {
            EXPECT_NEAR(std::fabs(kvtest::RingArea(s[0])), 100, 1e-12);
        }
    }
    EXPECT_EQ(holes, 1u);
}

TEST(ClippingCases, AnArcEdgeIsClippedAlongItsChord)
{
    // A square whose top edge bulges upward: the intersection with a large square
    // follows the chord, so the result is the plain square.
    QM_HPoly subject;
    subject.Reset();
    QM_Poly p;
    p.AddEdge(0, 0, false, 1e-9);
    p.AddEdge(2, 0, false, 1e-9);
    p.AddEdge(2, 2, false, 1e-9);
    // The arc is the edge from (2,2) to this point; the closing edge after it returns to the first
    // vertex.
    p.AddArcEdge(0, 2, 1.0, false, 1e-9);
    p.AddEdge(0, 0, true, 1e-9);
    subject.AddData(p, -1);
    QM_List<QM_HPoly> out;
    ASSERT_TRUE(subject.Clipping(QM_Clipping_Intersection, ToHPoly({kvtest::Rect(-1, -1, 5, 5)}), out));
    ASSERT_EQ(out.count, 1);
    const QM_HPoly& r = *out.handle[0];
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(Text(ToRing(r.Contour(0))), "(2,2)(0,2)(0,0)(2,0)");
    // ToRing drops arcs, so the text above would look the same if the result still carried one.
    EXPECT_EQ(r.Contour(0).arcs.count, 0);
}

TEST(ClippingCases, ResultContoursAreClosedPolygonsWithTheirFlag)
{
    QM_List<QM_HPoly> out;
    ASSERT_TRUE(ToHPoly({kvtest::Rect(0, 0, 3, 3)}).Clipping(QM_Clipping_Difference, ToHPoly({kvtest::Rect(1, 1, 2, 2)}), out));
    ASSERT_EQ(out.count, 1);
    const QM_HPoly& r = *out.handle[0];
    ASSERT_EQ(r.count, 2);
    for (QM_Long k = 0; k < r.count; ++k) {
        EXPECT_TRUE(r.Contour(k).IsProperClosed());
        // The flag follows the sign of the contour's own Area(), which is positive for a clockwise
        // contour, the opposite of kvtest::RingArea.
        EXPECT_EQ(r.Contour(k).positiveArea, r.Contour(k).Area() > 0);
    }
    EXPECT_FALSE(r.Contour(0).positiveArea);  // outer counter-clockwise
    EXPECT_TRUE(r.Contour(1).positiveArea);   // hole clockwise
    // An empty contour takes part and contributes nothing.
    QM_HPoly empty;
    // out still holds the polygon from the difference, so a count of 1 afterwards also shows that
    // a call replaces the list's contents. r refers into that list and must not be read after this
    // call.
    ASSERT_TRUE(ToHPoly({kvtest::Rect(0, 0, 3, 3)}).Clipping(QM_Clipping_Union, empty, out));
    ASSERT_EQ(out.count, 1);
    EXPECT_EQ((*out.handle)[0].Contour(0).VertexCount(), 4);
}

// A ring given with a vertex repeated, closed by its first vertex, or with
// negative zeros or coordinates below the smallest one read, is its plain ring.
TEST(ClippingCases, RepeatedVerticesAndTinyCoordinatesReadAsThePlainRing)
{
    const Ring plain{{0, 0}, {4, 0}, {4, 3}, {0, 3}};
    // Two edges of this triangle pass exactly through corners of the rectangle: (2,-1) to (6,1)
    // through (4,0), and (6,1) to (2,5), on x + y = 7, through (4,3). The variants repeat those
    // same corners, where a leftover duplicate would matter most.
    const Ring other{{2, -1}, {6, 1}, {2, 5}};
    const struct {
        const char* name;
        Ring ring;
    } variants[] = {
        {"a vertex repeated", {{0, 0}, {4, 0}, {4, 0}, {4, 3}, {0, 3}}},
        {"closed by its first vertex", {{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}}},
        {"negative zeros", {{-0.0, 0}, {4, -0.0}, {4, 3}, {-0.0, 3}}},
        {"coordinates below the smallest read", {{1e-31, -1e-31}, {4, 0}, {4, 3}, {-2e-35, 3}}},
        {"repeats in a row and at the end", {{0, 0}, {4, 0}, {4, 3}, {4, 3}, {4, 3}, {0, 3}, {0, 0}, {0, 0}}},
    };
    // Relies on the four operations having the enum values 0 to 3.
    for (int op = 0; op < 4; ++op) {
        const QM_Poly_Clipping o = QM_Poly_Clipping(op);
        // Each role has its own baseline, because a difference depends on which operand comes
        // first.
        const std::string asSubject = ExactText(ClipAndGroup(o, {plain}, {other}));
        const std::string asClip = ExactText(ClipAndGroup(o, {other}, {plain}));
        ASSERT_NE(asSubject.find('|'), std::string::npos) << op;
        for (const auto& v : variants) {
            EXPECT_EQ(ExactText(ClipAndGroup(o, {v.ring}, {other})), asSubject) << v.name << ", operation " << op;
            EXPECT_EQ(ExactText(ClipAndGroup(o, {other}, {v.ring})), asClip) << v.name << ", operation " << op;
        }
    }
}

// The sweep keeps its working storage from one call to the next on a thread: a
// result must not depend on what was clipped before, larger or smaller.
TEST(ClippingCases, AResultDoesNotDependOnEarlierCallsOnTheThread)
{
    // A fixed seed makes the shapes the same on every run. They are drawn in order from one
    // generator, so another draw in between changes the later ones.
    std::mt19937_64 rng(4711);
    const Shape holed{kvtest::Rect(0, 0, 3, 3), kvtest::Rect(1, 1, 2, 2)};
    const Shape grid{kvtest::Star(rng, 40, 0, 0, 3, 9, true)}, gridB{kvtest::Star(rng, 40, 2, 1, 3, 9, true)};
    const Shape large{kvtest::Star(rng, 800, 0, 0, 1, 2)}, largeB{kvtest::Star(rng, 800, 0.5, 0, 1, 2)};
    struct Case {
        const Shape *a, *b;
    };
    // The order matters: the large pair follows smaller ones, so storage has to grow, and a small
    // pair comes last, when storage still has the size and contents the large one left.
    const std::vector<Case> cases{{&holed, &grid}, {&grid, &gridB}, {&large, &largeB}, {&gridB, &holed}};
    auto all = [&] {
        std::vector<std::vector<Shape>> results;
        for (const Case& c : cases)
            for (int op = 0; op < 4; ++op)
                results.push_back(ClipAndGroup(QM_Poly_Clipping(op), *c.a, *c.b));
        return results;
    };
    auto exact = [](const std::vector<std::vector<Shape>>& r) {
        std::string s;
        for (const auto& polys : r)
            s += ExactText(polys) + "\n";
        return s;
    };
    std::string fresh;
    // join() comes before fresh is read, so the two threads never use it at the same time.
    std::thread([&] { fresh = exact(all()); }).join();  // a thread that never clipped before
    // This thread may have clipped in earlier tests, and the second run follows directly on the
    // first; both must match the new thread's text bit for bit.
    const std::string first = exact(all());
    const std::string again = exact(all());
    EXPECT_EQ(first, fresh);
    EXPECT_EQ(again, fresh);
    EXPECT_NE(fresh.find('|'), std::string::npos);
}

}  // namespace
