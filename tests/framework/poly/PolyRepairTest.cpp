// Polygon tests, arc segmentation, triangulation and repair.
#include "QM_Poly.h"

#include "PolyTestUtil.h"
#include "API/HostErrors.h"
#include "Session.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using kvtest::Coded;
using kvtest::Points;
using kvtest::Poly;
using kvtest::Text;

// Checks QM_Poly's point and polygon relations, arc segmentation, triangulation and in-place
// repair against answers small enough to work out by hand. Polygons come from coordinate lists or
// AddEdge calls, pass through the method under test, and are judged by return value, counts or the
// text of their vertices. kSquare is shared between tests and const, so a test of an in-place
// method works on a copy. HalfDisc supplies the arc cases, with one half-circle edge and one
// straight edge.
const QM_Poly kSquare = Poly({{0, 0}, {1, 0}, {1, 1}, {0, 1}});

// Half circle of the given radius around the origin, from (r,0) over the top, closed by its diameter.
QM_Poly HalfDisc(double r)
{
    // Five entries give two vertices, (r,0) and (-r,0): (0,0) is the arc's centre, (0,r) a point
    // on the way, and the last entry returns to the start.
    QM_List<QM_CoordLong> l = Coded({{{r, 0}, 15}, {{0, 0}, 900}, {{0, r}, 3015}, {{-r, 0}, 3015}, {{r, 0}, -1}});
    QM_Poly p;
    p.Set(l, 2);
    return p;
}

TEST(QM_PolyTests, CoordInsideTheUnitSquare)
{
    // The result is 1 inside, 0 on the contour and -1 outside. Edges count from 1, so (1,0.5) is
    // on edge 2, from (1,0) to (1,1); 0 means no edge.
    struct Case {
        API_Coord p;
        int result;
        QM_Long edge;
    } cases[] = {
        {{0.5, 0.5}, 1, 0}, {{2, 0.5}, -1, 0}, {{0.5, 0}, 0, 1}, {{1, 0.5}, 0, 2},
        {{0.5, 1}, 0, 3},   {{0, 0.5}, 0, 4},  {{-0.5, 0.5}, -1, 0}, {{0.5, 1.5}, -1, 0},
    };
    for (const Case& c : cases) {
        // Starting at 99 shows that the method itself writes 0 when the point is on no edge.
        QM_Long edge = 99;
        EXPECT_EQ(kSquare.CoordInside(c.p, edge, 1e-4), c.result) << c.p.x << "," << c.p.y;
        EXPECT_EQ(edge, c.edge) << c.p.x << "," << c.p.y;
    }
    QM_Long edge = 0;
    // A corner belongs to two edges, so the result is checked here but not the edge number.
    EXPECT_EQ(kSquare.CoordInside({0, 0}, edge, 1e-4), 0);
    EXPECT_EQ(QM_Poly().CoordInside({0, 0}, edge, 1e-4), -1);
    const QM_List<API_Coord> ring = Points({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
    EXPECT_EQ(QM_Poly::CoordInside(ring, {0.5, 0.5}, 1e-4), 1);
    EXPECT_EQ(QM_Poly::CoordInside(ring, {1.5, 0.5}, 1e-4), -1);
    EXPECT_EQ(QM_Poly::CoordInside(ring, {1, 0.2}, 1e-4), 0);
    // A single point makes no contour, so even that very point counts as outside.
    EXPECT_EQ(QM_Poly::CoordInside(Points({{0, 0}}), {0, 0}, 1e-4), -1);
}

TEST(QM_PolyTests, RelationOfTwoPolygons)
{
    // Both polygons cover the same square and share the side x = 1 with kSquare. They differ in
    // vertex 0: (2,0) is clear of kSquare, (1,0) is on it, and that alone turns the result from 0
    // into 1.
    const QM_Poly right = Poly({{2, 0}, {2, 1}, {1, 1}, {1, 0}});
    const QM_Poly rightFromCorner = Poly({{1, 0}, {2, 0}, {2, 1}, {1, 1}});
    const QM_Poly big = Poly({{-1, -1}, {3, -1}, {3, 3}, {-1, 3}});
    const QM_Poly far = Poly({{10, 10}, {11, 10}, {11, 11}, {10, 11}});
    const QM_Poly crossing = Poly({{0.5, 0.5}, {1.5, 0.5}, {1.5, 1.5}, {0.5, 1.5}});
    bool touch = true;
    EXPECT_EQ(kSquare.Intersect(right, 1e-7, nullptr), 0);
    EXPECT_EQ(kSquare.Intersect(right, 1e-7, &touch), 0);
    EXPECT_TRUE(touch);
    EXPECT_EQ(kSquare.Intersect(rightFromCorner, 1e-7, &touch), 1);  // its vertex 0 is on our contour
    EXPECT_TRUE(touch);
    EXPECT_EQ(big.Intersect(kSquare, 1e-7, &touch), 1);
    EXPECT_FALSE(touch);
    EXPECT_EQ(kSquare.Intersect(big, 1e-7, &touch), 2);
    EXPECT_EQ(kSquare.Intersect(far, 1e-7, &touch), -1);
    // Result 0 covers crossing contours as well as a shared side; the touch flag tells them apart.
    EXPECT_EQ(kSquare.Intersect(crossing, 1e-7, &touch), 0);
    EXPECT_FALSE(touch);
    EXPECT_EQ(kSquare.Intersect(Poly({{0, 0}, {1, 0}, {1, 1}}, false), 1e-7, &touch), -1);  // open
}

TEST(QM_PolyTests, SelfIntersection)
{
    // Contact at a single point and overlapping edges both count, while neighbouring edges that
    // merely share their vertex do not. In "touches itself", vertex (2,0) lies in the middle of
    // the first edge.
    struct Case {
        const char* name;
        QM_Poly poly;
        bool expected;
    } cases[] = {
        {"bow-tie", Poly({{0, 0}, {1, 1}, {1, 0}, {0, 1}}), true},
        {"square", kSquare, false},
        {"folds back at (2,0)", Poly({{0, 0}, {2, 0}, {1, 0}, {1, 1}}), true},
        {"closing edge folds back onto the first", Poly({{0, 0}, {2, 0}, {2, 2}, {1, 0}}), true},
        {"closing edge meets the first at an angle", Poly({{0, 0}, {2, 0}, {2, 2}, {-1, 1}}), false},
        {"touches itself", Poly({{0, 0}, {4, 0}, {4, 4}, {2, 0}, {0, 4}}), true},
        {"half disc", HalfDisc(1), false},
        {"empty", QM_Poly(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.poly.SelfIntersect(), c.expected) << c.name;
}

TEST(QM_PolyTests, SegmentationCountsAndGrid)
{
    const QM_Poly disc = HalfDisc(10);
    QM_Poly out;
    // A chord within 0.001 of a circle of radius 10 spans at most 2·acos(1 - 0.0001), about
    // 0.02828 rad, so the half circle needs 112. The grid then has 128 steps, just as a count of 3
    // below gives 4.
    disc.GetPolyWithArcsSegmented(out, 12, 0.001);  // count 112, grid step π/128
    EXPECT_EQ(out.VertexCount(), 129);  // the start, 127 grid points, the end
    EXPECT_EQ(out.EdgeCount(), 129);
    EXPECT_EQ(out.arcs.count, 0);
    for (QM_Long i = 0; i < out.VertexCount(); ++i)
        EXPECT_NEAR(std::hypot(out.Vertex(i).x, out.Vertex(i).y), i == 0 ? 10 : 10, 1e-9);
    // The reference is Area(), which follows arcs by chords too. Against the exact 50π, 128 chords
    // fall about 0.016 short, more than this tolerance.
    EXPECT_NEAR(out.Area(), disc.Area(), 0.01);
    disc.GetPolyWithArcsSegmented(out, 3, 0);  // step π/4
    EXPECT_EQ(out.VertexCount(), 5);
    disc.GetPolyWithArcsSegmented(out, 8, 4, 5.0);  // radius 10 > 5: count 8, step π/8
    EXPECT_EQ(out.VertexCount(), 9);
    disc.GetPolyWithArcsSegmented(out, 10 * kQM_Pi / 4);  // chord length: step π/4
    EXPECT_EQ(out.VertexCount(), 5);
    // Invalid parameters leave the output empty.
    for (int k = 0; k < 5; ++k) {
        // Refilled before each call, so that an empty result proves the call cleared it.
        out = disc;
        switch (k) {
        case 0: disc.GetPolyWithArcsSegmented(out, -1, 0.001); break;
        case 1: disc.GetPolyWithArcsSegmented(out, 12, -0.001); break;
        case 2: disc.GetPolyWithArcsSegmented(out, 0, 4, 5.0); break;
        case 3: disc.GetPolyWithArcsSegmented(out, 0.0); break;
        default: disc.GetPolyWithArcsSegmented(out, -2.0); break;
        }
        EXPECT_EQ(out.VertexCount(), 0) << k;
    }
}

TEST(QM_PolyTests, SegmentationEndsOnDegenerateSteps)
{
    // Lengths far below the radius and arcs of radius 0 must neither loop nor
    // make unbounded numbers of vertices.
    QM_Poly disc = HalfDisc(1);
    QM_Poly out;
    disc.GetPolyWithArcsSegmented(out, 1e-300);
    // The limit on segments must not reduce the arc to its bare chord.
    EXPECT_GT(out.VertexCount(), 3);
    EXPECT_LE(out.VertexCount(), kQM_MaxArcSegments + 2);
    // The next power of two above this count is 2^31, one more than a 32-bit signed integer holds.
    disc.GetPolyWithArcsSegmented(out, 2000000000, 0);
    EXPECT_LE(out.VertexCount(), kQM_MaxArcSegments + 2);
    disc.GetPolyWithArcsSegmented(out, 1e-12);
    EXPECT_LE(out.VertexCount(), kQM_MaxArcSegments + 2);
    QM_Poly zero = disc;
    // Only the radii change; the arc keeps its angles and so still sweeps a half turn.
    QM_Arc& arc = (*zero.arcs.handle)[0];
    arc.radiusX = arc.radiusY = 0;
    zero.GetPolyWithArcsSegmented(out, 0.5);
    EXPECT_LE(out.VertexCount(), 3);
    zero.GetPolyWithArcsSegmented(out, 12, 0.001);  // three segments at least: grid step π/4
    EXPECT_EQ(out.VertexCount(), 5);
    QM_Arc a;
    a.Set(API_Coord{1, 0}, API_Coord{-1, 0}, kQM_Pi);
    QM_Poly line = Poly({{1, 0}});
    line.SplitArc(line, &a, 0);  // a zero step: widened, not endless
    EXPECT_LE(line.VertexCount(), kQM_MaxArcSegments + 2);
    // Widening the step must not cut the arc short: the last vertex is still its end.
    EXPECT_NEAR(line.Vertex(line.VertexCount() - 1).x, -1, 1e-12);
}

TEST(QM_PolyTests, SplitArcsInPlace)
{
    QM_Poly p = HalfDisc(1);
    p.SplitArcsToLineSegments(3, 0);
    EXPECT_EQ(p.arcs.count, 0);
    EXPECT_EQ(p.VertexCount(), 5);
    // The stored orientation flag has to agree with the area of the new, arc-free contour.
    EXPECT_EQ(p.positiveArea, p.Area() > 0);
    QM_Poly sq = kSquare;
    sq.SplitArcsToLineSegments(3, 0);
    EXPECT_EQ(Text(sq), Text(kSquare));
}

TEST(QM_PolyTests, TriangulateThroughTheHost)
{
    kvhost::Session s;
    QM_List<QM_Triangle> t;
    ASSERT_TRUE(Poly({{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}}).Triangulate(t));
    ASSERT_EQ(t.count, 3);
    double area = 0;
    for (QM_Long i = 0; i < t.count; ++i) {
        const QM_Triangle& tr = (*t.handle)[i];
        // Signed areas are summed and the sign dropped at the end, so either winding passes, but
        // triangles of mixed winding would cancel and miss 10.
        area += ((tr.c[1].x - tr.c[0].x) * (tr.c[2].y - tr.c[0].y) - (tr.c[2].x - tr.c[0].x) * (tr.c[1].y - tr.c[0].y)) / 2;
    }
    EXPECT_NEAR(std::fabs(area), 10, 1e-12);
    // A refused or failed call leaves the three triangles from before in the list.
    EXPECT_FALSE(Poly({{0, 0}, {1, 0}, {1, 1}}, false).Triangulate(t));
    EXPECT_EQ(t.count, 3);
    // The square is a valid contour, so the false below can only come from this forced host error.
    s.FailNext("ACAPI_Goodies_TriangulateContour", APIERR_GENERAL);
    EXPECT_FALSE(kSquare.Triangulate(t));
    EXPECT_EQ(t.count, 3);
}

TEST(QM_PolyTests, ShortEdges)
{
    EXPECT_TRUE(kSquare.CheckTooShortEdges(1.5));
    EXPECT_FALSE(kSquare.CheckTooShortEdges(1.0));  // strictly below
    // The diameter is exactly 2, so at this limit no edge is strictly shorter.
    EXPECT_FALSE(HalfDisc(1).CheckTooShortEdges(2.0));
    EXPECT_TRUE(HalfDisc(1).CheckTooShortEdges(3.0));  // the arc is π long, the diameter 2
}

TEST(QM_PolyTests, RemoveIrregularities)
{
    // The result is 1 when vertices were removed, 0 when nothing changed and 2 for the two-vertex
    // polygon, which is left as it was. The short edges are 0.001 long: normally the edge's first
    // end goes, but on the first edge vertex 0 stays and the second end goes. Vertex 0 is still
    // removed when it lies in line between its neighbours.
    struct Case {
        const char* name;
        QM_Poly poly;
        double tol;
        int result;
        const char* after;
    } cases[] = {
        {"extra vertex on a side", Poly({{0, 0}, {0.5, 0}, {1, 0}, {1, 1}, {0, 1}}), 1e-7, 1, "(0,0)(1,0)(1,1)(0,1)"},
        {"square", kSquare, 1e-7, 0, "(0,0)(1,0)(1,1)(0,1)"},
        {"two vertices, two straight edges", Poly({{0, 0}, {1, 0}}, true), 1e-7, 2, "(0,0)(1,0)"},
        {"short edge", Poly({{0, 0}, {10, 0}, {10.0006, -0.0008}, {10, 10}, {0, 10}}), 0.01, 1, "(0,0)(10.0006,-0.0008)(10,10)(0,10)"},
        {"short first edge", Poly({{0, 0}, {0.0006, -0.0008}, {10, 0}, {10, 10}, {0, 10}}), 0.01, 1, "(0,0)(10,0)(10,10)(0,10)"},
        {"a vertex at the start in line", Poly({{0.5, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}), 1e-7, 1, "(1,0)(1,1)(0,1)(0,0)"},
        {"back-tracking kept", Poly({{0, 0}, {2, 0}, {1, 0}, {1, 1}}), 1e-7, 0, "(0,0)(2,0)(1,0)(1,1)"},
    };
    for (Case& c : cases) {
        EXPECT_EQ(c.poly.RemoveIrregularities(c.tol), c.result) << c.name;
        EXPECT_EQ(Text(c.poly), c.after) << c.name;
        EXPECT_TRUE(kvtest::IsValidInvariant(c.poly)) << c.name;
    }
}

TEST(QM_PolyTests, RemovingAShortArcEdgeRenumbersTheArcs)
{
    QM_Poly p;
    // The building tolerance is far below 0.001, so the short arc's end is kept as a vertex until
    // the repair removes it.
    p.AddEdge(0, 0, false, 1e-9);
    p.AddArcEdge(0.001, 0, 0.5, false, 1e-9);  // short arc, index 0
    p.AddArcEdge(4, 0, 0.5, false, 1e-9);      // index 1
    p.AddEdge(4, 4, false, 1e-9);
    p.AddEdge(0, 0, true, 1e-9);
    ASSERT_EQ(p.arcs.count, 2);
    EXPECT_EQ(p.RemoveIrregularities(0.01), 1);
    EXPECT_EQ(p.arcs.count, 1);
    EXPECT_EQ(p.EdgeArc(0), 0);  // the long arc kept its edge and now has index 0
    EXPECT_TRUE(kvtest::IsValidInvariant(p));
}

}  // namespace
