// A basin's outline from hand-made explosions of its builder: the fill filter, one fill as a
// point list, the region around the picked point on creation and the fill taken on update.
#include "Basin.h"

#include "AddonSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Ring = std::vector<API_Coord>;  // closed: the last point repeats the first

Ring Rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}; }

// One polygon record as the explosion stores it: entry 0 of its vertex and contour-end blocks
// carries nothing, each contour repeats its first vertex.
void AddPoly(QM_Explode& ex, std::vector<Ring> const& contours, QM_Prim_Type type = QM_PrimType_Border)
{
    QM_Explode_Poly rec{};
    rec.typeID = API_ObjectID;
    rec.belong = QM_PrimBelong_Polygon;
    rec.primType = type;
    rec.firstCoord = ex.polyCoords.count;
    rec.firstEnd = ex.polyEnds.count;
    rec.firstArc = ex.polyArcs.count;
    ASSERT_TRUE(ex.polyCoords.Append({0, 0}));
    ASSERT_TRUE(ex.polyEnds.Append(0));
    Int32 n = 0;
    for (Ring const& c : contours) {
        for (API_Coord const& p : c)
            ASSERT_TRUE(ex.polyCoords.Append(p));
        n += Int32(c.size());
        ASSERT_TRUE(ex.polyEnds.Append(n));
    }
    rec.prim.nCoords = n;
    rec.prim.nSubPolys = Int32(contours.size());
    ASSERT_TRUE(ex.polyList.Append(rec));
}

// The status-coded list cut into its contours; every status is 0 or -1.
std::vector<Ring> Contours(QM_List<QM_CoordLong> const& list)
{
    std::vector<Ring> out(1);
    for (QM_Long i = 0; i < list.count; ++i) {
        QM_CoordLong const& p = (*list.handle)[i];
        EXPECT_TRUE(p.status == 0 || p.status == -1) << p.status;
        out.back().push_back(p.coord);
        if (p.status == -1)
            out.emplace_back();
    }
    EXPECT_TRUE(out.back().empty()) << "the last point ends a contour";
    out.pop_back();
    return out;
}

double Area(Ring const& r)
{
    double a = 0;
    for (std::size_t i = 0; i + 1 < r.size(); ++i)
        a += r[i].x * r[i + 1].y - r[i + 1].x * r[i].y;
    if (!r.empty() && (r.front().x != r.back().x || r.front().y != r.back().y))
        a += r.back().x * r.front().y - r.front().x * r.back().y;
    return std::fabs(a) / 2;
}

bool Has(Ring const& r, API_Coord p, double tol = 1e-9)
{
    for (API_Coord const& q : r)
        if (std::fabs(q.x - p.x) <= tol && std::fabs(q.y - p.y) <= tol)
            return true;
    return false;
}

class BasinOutline : public testing::Test {
protected:
    kvtest::AddonSession session;
    QM_Explode ex;
    QM_List<QM_CoordLong> out;

    bool Create(double px, double py)
    {
        Basin::BasinCls basin;
        basin.point = {px, py, 0};
        return basin.CreateGetPolygon(ex, out);
    }
};

TEST_F(BasinOutline, OnlyPolygonsInsideAFillBorderPassTheFilter)
{
    AddPoly(ex, {Rect(0, 0, 1, 1)}, QM_PrimType_Plain);
    AddPoly(ex, {Rect(2, 0, 3, 1)});
    AddPoly(ex, {Rect(4, 0, 5, 1)}, QM_PrimType_Lines);
    AddPoly(ex, {Rect(6, 0, 7, 1)}, QM_PrimType_Plain);
    AddPoly(ex, {Rect(8, 0, 9, 1)});
    Basin::BasinCls::CreateTmpCutTrames(ex);
    ASSERT_EQ(ex.polyList.count, 2);
    ASSERT_TRUE(BasinCls_GetPolygon(0, ex, out));
    EXPECT_EQ((*out.handle)[0].coord.x, 2);
    ASSERT_TRUE(BasinCls_GetPolygon(1, ex, out));
    EXPECT_EQ((*out.handle)[0].coord.x, 8);
}

TEST_F(BasinOutline, OneFillIsItsVerticesWithTheEndOfEachContourMarked)
{
    AddPoly(ex, {Rect(0, 0, 4, 4)});
    AddPoly(ex, {Rect(10, 0, 14, 4), Rect(11, 1, 12, 2), Rect(12.5, 1, 13, 2)});
    AddPoly(ex, {});
    ASSERT_TRUE(BasinCls_GetPolygon(0, ex, out));
    ASSERT_EQ(out.count, 5);
    for (QM_Long i = 0; i < 5; ++i)
        EXPECT_EQ((*out.handle)[i].status, i == 4 ? -1 : 0);
    EXPECT_EQ((*out.handle)[4].coord.x, 0);  // the closing vertex stays

    ASSERT_TRUE(BasinCls_GetPolygon(1, ex, out));
    ASSERT_EQ(out.count, 15);
    for (QM_Long i = 0; i < 15; ++i)
        EXPECT_EQ((*out.handle)[i].status, (i == 4 || i == 9 || i == 14) ? -1 : 0) << i;

    EXPECT_TRUE(BasinCls_GetPolygon(2, ex, out));
    EXPECT_EQ(out.count, 0);  // no vertices, no points
    EXPECT_FALSE(BasinCls_GetPolygon(3, ex, out));
    EXPECT_FALSE(BasinCls_GetPolygon(-1, ex, out));
    EXPECT_EQ(out.count, 0);

    // Blocks that do not hold what the record says are refused.
    (*ex.polyList.handle)[0].prim.nCoords = 1000;
    EXPECT_FALSE(BasinCls_GetPolygon(0, ex, out));
    EXPECT_EQ(out.count, 0);
}

TEST_F(BasinOutline, ASingleFillIsTheOutlineWithItsHolesWhereverThePointIs)
{
    AddPoly(ex, {Rect(0, 0, 4, 4), Rect(1, 1, 2, 2)});
    ASSERT_TRUE(Create(100, 100));
    const std::vector<Ring> c = Contours(out);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_NEAR(Area(c[0]), 16, 1e-12);
    EXPECT_NEAR(Area(c[1]), 1, 1e-12);
}

TEST_F(BasinOutline, NoFillNoOutline)
{
    EXPECT_FALSE(Create(0, 0));
    EXPECT_EQ(out.count, 0);
}

TEST_F(BasinOutline, FillsSharingAnEdgeJoinIntoOneContour)
{
    AddPoly(ex, {Rect(0, 0, 2, 2)});
    AddPoly(ex, {Rect(2, 0, 5, 2)});
    AddPoly(ex, {Rect(20, 0, 21, 1)});  // apart: left out
    ASSERT_TRUE(Create(1, 1.5));
    const std::vector<Ring> c = Contours(out);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NEAR(Area(c[0]), 10, 1e-12);
    for (API_Coord p : {API_Coord{0, 0}, API_Coord{5, 0}, API_Coord{5, 2}, API_Coord{0, 2}})
        EXPECT_TRUE(Has(c[0], p)) << p.x << "," << p.y;
}

TEST_F(BasinOutline, OnlyTheNearFillFormsTheOutline)
{
    AddPoly(ex, {Rect(0, 0, 2, 2)});
    AddPoly(ex, {Rect(10, 0, 13, 3)});
    ASSERT_TRUE(Create(11, 1));
    const std::vector<Ring> c = Contours(out);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NEAR(Area(c[0]), 9, 1e-12);
    EXPECT_TRUE(Has(c[0], {13, 3}));
}

TEST_F(BasinOutline, AFillInsideAnotherWithoutTouchingIsNotJoined)
{
    AddPoly(ex, {Rect(0, 0, 10, 10)});
    AddPoly(ex, {Rect(4, 4, 6, 6)});
    ASSERT_TRUE(Create(0, 5));  // on the large fill's edge
    const std::vector<Ring> c = Contours(out);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NEAR(Area(c[0]), 100, 1e-12);
    EXPECT_FALSE(Has(c[0], {4, 4}));
}

TEST_F(BasinOutline, APointAtAVertexIsAtDistanceZeroFromItsFill)
{
    AddPoly(ex, {Rect(0, 0, 1, 1)});  // its right edge's foot from the point lies on it, 4 away
    AddPoly(ex, {Rect(5, 0, 6, 1)});
    ASSERT_TRUE(Create(5, 1));
    const std::vector<Ring> c = Contours(out);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_TRUE(Has(c[0], {6, 0}));
}

TEST_F(BasinOutline, AVertexNearThePointDoesNotCountWithoutAFootOnItsEdges)
{
    AddPoly(ex, {Rect(0, 0, 1, 1)});       // corner 1.41 away, no foot on an edge
    AddPoly(ex, {Rect(-10, 20, 10, 21)});  // 18 away, foot on its lower edge
    ASSERT_TRUE(Create(2, 2));
    const std::vector<Ring> c = Contours(out);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_TRUE(Has(c[0], {-10, 20}));

    // Without a foot on any edge there is no seed.
    QM_Explode far;
    AddPoly(far, {Rect(0, 0, 1, 1)});
    AddPoly(far, {Rect(3, 0, 4, 1)});
    Basin::BasinCls basin;
    basin.point = {10, 10, 0};
    EXPECT_FALSE(basin.CreateGetPolygon(far, out));
    EXPECT_EQ(out.count, 0);
}

TEST_F(BasinOutline, FillsJoinThroughOthersInTheOrderTheyCome)
{
    // 0 and 1 lie apart; 2 bridges them, so the union stays one piece in the end.
    AddPoly(ex, {Rect(0, 0, 2, 2)});
    AddPoly(ex, {Rect(4, 0, 6, 2)});
    AddPoly(ex, {Rect(2, 0, 4, 1)});
    ASSERT_TRUE(Create(1, 2));
    const std::vector<Ring> c = Contours(out);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NEAR(Area(c[0]), 10, 1e-12);
}

TEST_F(BasinOutline, PiecesThatStayApartAreFurtherContours)
{
    // Two squares touching at one corner join (their outlines touch) but unite in two pieces.
    AddPoly(ex, {Rect(0, 0, 1, 1)});
    AddPoly(ex, {Rect(1, 1, 2, 2)});
    ASSERT_TRUE(Create(0.5, 0));
    const std::vector<Ring> c = Contours(out);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_NEAR(Area(c[0]) + Area(c[1]), 2, 1e-12);
}

TEST_F(BasinOutline, MergedCoordinatesMoveUpToTheNextNanometre)
{
    AddPoly(ex, {Rect(-0.0000000001, 0.0000000001, 1, 1)});
    AddPoly(ex, {Rect(1, 0, 2, 1)});
    ASSERT_TRUE(Create(0.5, 1));
    const std::vector<Ring> c = Contours(out);
    ASSERT_EQ(c.size(), 1u);
    bool lifted = false;
    for (API_Coord p : c[0]) {
        EXPECT_GE(p.x, 0.0);  // -1e-10 went up to 0, not down to -1e-9
        lifted = lifted || (p.x == 0 && std::fabs(p.y - 0.000000001) < 1e-18);
    }
    EXPECT_TRUE(lifted);
}

TEST_F(BasinOutline, AnUpdateTakesTheFirstFillThatMeetsThePreviousOutline)
{
    auto previous = [] {
        QM_List<QM_CoordLong> l;
        const Ring r = Rect(0, 0, 10, 10);
        for (std::size_t i = 0; i < r.size(); ++i)
            l.AddData({r[i], i + 1 == r.size() ? -1 : 0}, -1);
        return l;
    };
    struct Case {
        const char* name;
        std::vector<Ring> fills;
        bool found;
        double area;
    };
    const Case cases[] = {
        {"only the second crosses", {Rect(20, 20, 21, 21), Rect(8, 8, 12, 12)}, true, 16},
        {"the first lies inside", {Rect(2, 2, 4, 4), Rect(8, 8, 12, 12)}, true, 4},
        {"one holds the outline, one lies apart", {Rect(-5, -5, 15, 15), Rect(20, 20, 21, 21)}, false, 0},
    };
    for (Case const& c : cases) {
        QM_Explode e;
        for (Ring const& f : c.fills)
            AddPoly(e, {f});
        QM_List<QM_CoordLong> outline = previous();
        ASSERT_EQ(Basin::BasinCls::UpdateGetPolygon(e, outline), c.found) << c.name;
        const std::vector<Ring> got = Contours(outline);
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_NEAR(Area(got[0]), c.found ? c.area : 100, 1e-12) << c.name;  // not found: as it was
    }
    QM_Explode one;
    AddPoly(one, {Rect(3, 3, 4, 4), Rect(3.2, 3.2, 3.4, 3.4)});
    ASSERT_TRUE(Basin::BasinCls::UpdateGetPolygonSingle(one, out));
    EXPECT_EQ(Contours(out).size(), 2u);
}

}  // namespace
