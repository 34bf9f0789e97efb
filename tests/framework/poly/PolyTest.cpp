// Polygons: builders, orientation, measures, status-coded lists.
#include "QM_Poly.h"

#include "PolyTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using kvtest::Coded;
using kvtest::Points;
using kvtest::Poly;
using kvtest::Statuses;
using kvtest::Text;

// Half circle from (1,0) through (0,1) to (-1,0), closed by the straight edge back.
QM_Poly HalfDisc()
{
    // The arc's centre (0,0) and its middle point (0,1) are read from the list but become no
    // vertices, which leaves (1,0) and (-1,0).
    QM_List<QM_CoordLong> l = Coded({{{1, 0}, 15}, {{0, 0}, 900}, {{0, 1}, 3015}, {{-1, 0}, 3015}, {{1, 0}, -1}});
    QM_Poly p;
    p.Set(l, 2);
    EXPECT_EQ(p.VertexCount(), 2);
    EXPECT_EQ(p.EdgeCount(), 2);
    EXPECT_TRUE(p.IsProperClosed());
    return p;
}

TEST(QM_Poly, SetFromPointsClosesOnARepeatedFirstPointOrTheFlag)
{
    // Equal counts mean a closed polygon, one edge fewer an open one. Points 1e-9 apart count as a
    // repeat, so that row closes on a single vertex; a lone point is dropped entirely, even with
    // the flag set.
    struct Case {
        const char* name;
        QM_List<API_Coord> pts;
        bool close;
        QM_Long vertices, edges;
    } cases[] = {
        {"repeated first point", Points({{0, 0}, {1, 0}, {1, 1}, {0, 0}}), false, 3, 3},
        {"open", Points({{0, 0}, {1, 0}, {1, 1}}), false, 3, 2},
        {"closed by the flag", Points({{0, 0}, {1, 0}, {1, 1}}), true, 3, 3},
        {"two points, the second repeating the first", Points({{2, 2}, {2, 2 + 1e-9}}), false, 1, 1},
        {"one point", Points({{2, 2}}), true, 0, 0},
    };
    for (Case& c : cases) {
        QM_Poly p;
        p.Set(c.pts, c.close);
        EXPECT_EQ(p.VertexCount(), c.vertices) << c.name;
        EXPECT_EQ(p.EdgeCount(), c.edges) << c.name;
        EXPECT_EQ(p.arcs.count, 0) << c.name;
        EXPECT_TRUE(kvtest::IsValidInvariant(p)) << c.name;
    }
}

TEST(QM_Poly, ThreeDPointsCloseOnlyWhenZRepeatsToo)
{
    QM_List<API_Coord3D> same, higher;
    for (API_Coord3D c : {API_Coord3D{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 0, 1}})
        same.AddData(c, -1);
    // The last point repeats the first in x and y but not in z, so it stays as a fourth vertex and
    // the polygon stays open.
    for (API_Coord3D c : {API_Coord3D{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 0, 2}})
        higher.AddData(c, -1);
    QM_Poly a(same, false), b(higher, false);
    EXPECT_EQ(a.VertexCount(), 3);
    EXPECT_EQ(a.EdgeCount(), 3);
    EXPECT_EQ(b.VertexCount(), 4);
    EXPECT_EQ(b.EdgeCount(), 3);
}

TEST(QM_Poly, OrientationOfTheUnitSquare)
{
    QM_Poly p = Poly({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // Area() is positive for clockwise contours, so this counter-clockwise square gives -1.
    EXPECT_DOUBLE_EQ(p.Area(), -1);
    EXPECT_FALSE(p.positiveArea);
    p.SetOrientation(QM_Poly_Clockwise);
    // Reversal keeps vertex 0 in first place and turns round the order of the rest.
    EXPECT_EQ(Text(p), "(0,0)(0,1)(1,1)(1,0)");
    EXPECT_DOUBLE_EQ(p.Area(), 1);
    EXPECT_TRUE(p.positiveArea);
    // Asking for the orientation the polygon already has must change nothing; a plain reversal
    // here would turn it back.
    p.SetOrientation(QM_Poly_Clockwise);
    EXPECT_EQ(Text(p), "(0,0)(0,1)(1,1)(1,0)");
    p.SetOrientation(QM_Poly_CounterClockwise);
    EXPECT_EQ(Text(p), "(0,0)(1,0)(1,1)(0,1)");
}

TEST(QM_Poly, ReversingKeepsEachArcOnItsEdge)
{
    QM_Poly p = HalfDisc();  // counter-clockwise
    ASSERT_FALSE(p.positiveArea);
    const double area = p.Area();
    // With two vertices and vertex 0 fixed, the reversed vertex list looks the same as before. The
    // change shows only in the arc, which moves from edge 0 to edge 1 and sweeps the other way.
    p.SetOrientation(QM_Poly_Clockwise);
    EXPECT_NEAR(p.Area(), -area, 1e-12);
    // The arc now runs from (-1,0) back to (1,0), clockwise over the top.
    ASSERT_EQ(p.EdgeCount(), 2);
    const QM_Arc* arc = p.EdgeArcPtr(1);
    ASSERT_NE(arc, nullptr);
    EXPECT_LT(arc->endAng - arc->begAng, 0);
    const API_Coord b = arc->Coord(arc->begAng), e = arc->Coord(arc->endAng);
    EXPECT_NEAR(b.x, p.Vertex(1).x, 1e-12);
    EXPECT_NEAR(e.x, p.Vertex(0).x, 1e-12);
}

TEST(QM_Poly, AddEdgeRules)
{
    QM_Poly p;
    // The first call only places the starting vertex; edges begin with the second.
    EXPECT_TRUE(p.AddEdge(0, 0, false, 0.01));
    EXPECT_EQ(p.EdgeCount(), 0);
    EXPECT_TRUE(p.AddEdge(1, 0, false, 0.01));
    EXPECT_FALSE(p.AddEdge(0.005, 0, true, 0.01));  // closing with 2 vertices
    // The point is about 0.0141 from (1,0), more than tol in a straight line, so the tolerance
    // applies to each coordinate. An ignored point still returns true.
    EXPECT_TRUE(p.AddEdge(1.01, 0.01, false, 0.01));  // within tol of the last vertex: ignored
    EXPECT_EQ(p.VertexCount(), 2);
    EXPECT_TRUE(p.AddEdge(1, 1, false, 0.01));
    // The target matches the first vertex within tol, so the closing edge ends on that vertex and
    // (0.005,0.005) is not stored.
    EXPECT_TRUE(p.AddEdge(0.005, 0.005, true, 0.01));  // closes, no new vertex
    EXPECT_EQ(p.VertexCount(), 3);
    EXPECT_EQ(p.EdgeCount(), 3);
    // Once the polygon is closed, the orientation flag must match the sign of its area.
    EXPECT_TRUE(p.positiveArea == (p.Area() > 0));
    EXPECT_FALSE(p.AddEdge(5, 5, false, 0.01));  // closed
}

TEST(QM_Poly, AreaAndBoxFollowTheArcs)
{
    const QM_Poly p = HalfDisc();
    EXPECT_NEAR(p.Area(), -kQM_Pi / 2, 2e-3);  // counter-clockwise, chords within 0.001
    const QM_Box b = p.Get2DBox();
    // Both vertices have y = 0, so this height can only come from the top of the arc.
    EXPECT_NEAR(b.yMax, 1, 1e-12);
    EXPECT_NEAR(b.yMin, 0, 1e-12);
    EXPECT_NEAR(b.xMin, -1, 1e-12);
    EXPECT_NEAR(b.xMax, 1, 1e-12);
    EXPECT_EQ(QM_Poly().Get2DBox().xMax, 0);
}

TEST(QM_Poly, CentroidOfARectangle)
{
    const QM_Poly p = Poly({{0, 0}, {4, 0}, {4, 2}, {0, 2}});
    double x = 0, y = 0, a = 0;
    const API_Coord c = p.Centroid(&x, &y, &a);
    EXPECT_DOUBLE_EQ(c.x, 2);
    EXPECT_DOUBLE_EQ(c.y, 1);
    EXPECT_DOUBLE_EQ(x, 2);
    // The sign is opposite to that of Area(), which is negative for counter-clockwise contours.
    EXPECT_DOUBLE_EQ(a, 8);  // counter-clockwise positive here
    // Each of the three outputs may be null.
    p.Centroid(nullptr, nullptr, nullptr);
}

TEST(QM_Poly, PointOnEdge)
{
    const QM_Poly p = Poly({{0, 0}, {3, 0}, {3, 4}});
    // Edges count from 1 and wrap, so edge 4 of this triangle is edge 1 again. With fromEnd the
    // distance runs back from the far end: 3 - 1 gives x = 2. Edge 3 is 5 long, and a distance
    // 1e-6 short of that still lands on (0,0) within 1e-12, so points this near the end snap to
    // the vertex.
    struct Case {
        long edge;
        double d;
        bool fromEnd;
        API_Coord expected;
    } cases[] = {
        {1, 1, false, {1, 0}},  {1, 3, false, {3, 0}},  {1, 1, true, {2, 0}},
        {2, 0, false, {3, 0}},  {4, 1, false, {1, 0}},  {3, 5 - 1e-6, false, {0, 0}},
        {1, 6, false, {6, 0}},  // not clamped
    };
    for (const Case& c : cases) {
        const API_Coord r = p.GetPointOnEdge(c.edge, c.d, c.fromEnd);
        EXPECT_NEAR(r.x, c.expected.x, 1e-12) << c.edge << " " << c.d;
        EXPECT_NEAR(r.y, c.expected.y, 1e-12) << c.edge << " " << c.d;
    }
    const QM_Poly disc = HalfDisc();
    // Distance is measured along the arc: π/2 on radius 1 is a quarter turn from (1,0).
    const API_Coord top = disc.GetPointOnEdge(1, kQM_Pi / 2, false);
    EXPECT_NEAR(top.x, 0, 1e-12);
    EXPECT_NEAR(top.y, 1, 1e-12);
    const API_Coord end = disc.GetPointOnEdge(1, kQM_Pi, false);
    // Computed from the angle, y would be about 1.2e-16, since sin(π) is not exactly 0 in doubles;
    // the exact match needs the stored vertex.
    EXPECT_EQ(end.x, -1);  // exactly the other end
    EXPECT_EQ(end.y, 0);
}

TEST(QM_Poly, EqualityIgnoresStartVertexAndFollowsTheFlag)
{
    const QM_Poly a = Poly({{0, 0}, {2, 0}, {2, 1}, {0, 1}});
    const QM_Poly rotated = Poly({{2, 1}, {0, 1}, {0, 0}, {2, 0}});
    // This ring runs the other way round and also starts at a different corner.
    const QM_Poly reversed = Poly({{0, 1}, {2, 1}, {2, 0}, {0, 0}});
    const QM_Poly other = Poly({{0, 0}, {2, 0}, {2, 2}, {0, 1}});
    EXPECT_TRUE(a.IsEqual(rotated, 1e-7));
    EXPECT_TRUE(a.IsEqual(reversed, 1e-7));
    EXPECT_FALSE(a.IsEqual(other, 1e-7));
    // Two empty polygons do not count as equal.
    EXPECT_FALSE(QM_Poly().IsEqual(QM_Poly(), 1e-7));
    QM_Poly disc = HalfDisc(), back = HalfDisc();
    back.SetOrientation(QM_Poly_Clockwise);
    EXPECT_TRUE(disc.IsEqual(back, 1e-9));
    // The vertices are the same as the disc's, so only the missing arc makes the difference.
    EXPECT_FALSE(disc.IsEqual(Poly({{1, 0}, {-1, 0}}), 1e-9));
}

TEST(QM_Poly, ModeOneListWithAThreePointArc)
{
    // The entry with status 2 is a point on the arc between its neighbours: (0,0), (1,1) and (2,0)
    // fix the centre (1,0), and (1,1) becomes no vertex.
    QM_List<QM_CoordLong> l = Coded({{{0, 0}, 0}, {{1, 1}, 2}, {{2, 0}, 0}, {{2, -1}, 0}, {{0, 0}, -1}});
    QM_Poly p;
    p.Set(l, 1);
    EXPECT_EQ(Text(p), "(0,0)(2,0)(2,-1)");
    ASSERT_EQ(p.EdgeCount(), 3);
    const QM_Arc* arc = p.EdgeArcPtr(0);
    ASSERT_NE(arc, nullptr);
    EXPECT_NEAR(arc->origin.x, 1, 1e-12);
    EXPECT_NEAR(arc->origin.y, 0, 1e-12);
    EXPECT_NEAR(arc->endAng - arc->begAng, -kQM_Pi, 1e-12);  // clockwise over the top
    EXPECT_EQ(p.EdgeArcPtr(1), nullptr);
}

TEST(QM_Poly, ThreePointArcOnALineIsAStraightEdge)
{
    // The three points lie on one line and fix no circle, so the middle one is dropped. The
    // closing entry (1,1) does not repeat the start, so it adds the third vertex and still closes
    // the polygon.
    QM_List<QM_CoordLong> l = Coded({{{0, 0}, 0}, {{1, 0}, 2}, {{2, 0}, 0}, {{1, 1}, -1}});
    QM_Poly p;
    p.Set(l, 1);
    EXPECT_EQ(p.VertexCount(), 3);
    EXPECT_EQ(p.arcs.count, 0);
    EXPECT_EQ(p.EdgeArc(0), -1);
    QM_List<QM_CoordLong> out;
    p.GetCoordLongList(out, 1);
    EXPECT_EQ(Statuses(out), (std::vector<QM_Long>{0, 0, 0, -1}));
}

TEST(QM_Poly, WritingASquare)
{
    const QM_Poly sq = Poly({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    struct Case {
        int mode;
        std::vector<QM_Long> statuses;
    } cases[] = {
        {0, {15, 15, 15, 15, -1}},
        {1, {0, 0, 0, 0, -1}},
        {2, {15, 15, 15, 15, -1}},
    };
    for (const Case& c : cases) {
        // The entry already in the list must survive in front of the new ones.
        QM_List<QM_CoordLong> l = Coded({{{9, 9}, 7}});  // appended to, not emptied
        sq.GetCoordLongList(l, c.mode);
        std::vector<QM_Long> expected{7};
        expected.insert(expected.end(), c.statuses.begin(), c.statuses.end());
        EXPECT_EQ(Statuses(l), expected) << c.mode;
        EXPECT_EQ((*l.handle)[l.count - 1].coord.x, 0);
    }
    QM_List<QM_CoordLong> open;
    Poly({{0, 0}, {1, 0}, {1, 1}}, false).GetCoordLongList(open, 1);
    EXPECT_EQ(Statuses(open), (std::vector<QM_Long>{0, 0, 0}));  // no end marker
}

TEST(QM_Poly, ListsRoundTripWithArcsInEveryMode)
{
    // A closing arc is the awkward case of mode 2 (the end vertex is written twice).
    QM_Poly p;
    p.AddEdge(0, 0, false, 1e-7);
    p.AddEdge(4, 0, false, 1e-7);
    p.AddArcEdge(4, 4, kQM_Pi / 2, false, 1e-7);
    p.AddEdge(0, 4, false, 1e-7);
    // The closing arc ends on the existing start, so the polygon keeps four vertices.
    p.AddArcEdge(0, 0, 1.0, true, 1e-7);
    ASSERT_EQ(p.arcs.count, 2);
    // Mode 1 writes four vertices, one middle point for each arc and the end entry, seven in all.
    // Mode 0 also has seven, with no -1, because the closing arc's last entry already returns to
    // the start.
    struct Case {
        int mode;
        std::vector<QM_Long> statuses;
    } cases[] = {
        {0, {15, 79, 900, 3015, 79, 900, 3015}},
        {1, {0, 0, 2, 0, 0, 2, -1}},
        {2, {15, 15, 900, 3015, 3015, 15, 900, 3015, 3015, -1}},
    };
    for (const Case& c : cases) {
        QM_List<QM_CoordLong> l;
        p.GetCoordLongList(l, c.mode);
        EXPECT_EQ(Statuses(l), c.statuses) << c.mode;
        QM_Poly back;
        back.Set(l, c.mode);
        EXPECT_EQ(back.VertexCount(), 4) << c.mode;
        EXPECT_EQ(back.arcs.count, 2) << c.mode;
        if (c.mode != 0) {  // mode 0 rebuilds every arc counter-clockwise, which these are
            EXPECT_TRUE(p.IsEqual(back, 1e-9)) << c.mode;
        }
        EXPECT_NEAR(back.Area(), p.Area(), 1e-9) << c.mode;
    }
}

TEST(QM_Poly, ArcSegmentedList)
{
    const QM_Poly p = HalfDisc();
    QM_List<QM_CoordLong> l;
    // Four segments give the start, three points on the arc and the end, then the start again: six
    // entries. Status 5 marks polygon vertices and 6 the points between, so entry 2 is the top of
    // the arc.
    p.GetCoordLongListArcSeg(l, 5, 6, 8, 4, 2.0);  // radius 1: the small-arc count 4
    ASSERT_EQ(l.count, 6);
    EXPECT_EQ(Statuses(l), (std::vector<QM_Long>{5, 6, 6, 6, 5, 5}));
    EXPECT_NEAR((*l.handle)[2].coord.y, 1, 1e-12);
    QM_List<QM_CoordLong> big;
    p.GetCoordLongListArcSeg(big, 0, 1, 1000000000, 1000000000, 2.0);  // bounded
    // A half circle of N segments has N + 1 points, and the closing entry adds one more.
    EXPECT_LE(big.count, kQM_MaxArcSegments + 3);
}

}  // namespace
