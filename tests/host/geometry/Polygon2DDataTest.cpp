// The host polygon record: allocation, copy, box, orientation, integrity, FindArc.
#include "Geometry/Polygon2DData.h"

#include "API/HostErrors.h"
#include "PolyFixture.h"
#include "Session.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using kvtest::MakePoly;
const std::vector<API_Coord> kCcwSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const std::vector<API_Coord> kCwHole{{0.25, 0.25}, {0.25, 0.75}, {0.75, 0.75}, {0.75, 0.25}};

TEST(Polygon2DData, CopyIsDeepAndFreeEmpties)
{
    kvhost::Session s;
    Geometry::Polygon2DData a = MakePoly({kCcwSquare}, {{2, 1.0}});
    Geometry::Polygon2DData b;
    Geometry::InitPolygon2DData(&b, 8);
    ASSERT_EQ(Geometry::CopyPolygon2DData(&b, a), NoError);
    a.vertices[1].x = 99;
    EXPECT_EQ(b.vertices[1].x, 0);
    EXPECT_EQ(b.nArcs, 1);
    EXPECT_EQ(b.arcs[1].begIndex, 2u);
    Geometry::FreePolygon2DData(&a);
    Geometry::FreePolygon2DData(&b);
    EXPECT_EQ(b.vertices, nullptr);
    EXPECT_EQ(b.nVertices, 0);
}

TEST(Polygon2DData, RefusedCopyLeavesTargetUntouched)
{
    kvhost::Session s;
    Geometry::Polygon2DData a = MakePoly({kCcwSquare});
    Geometry::Polygon2DData b = MakePoly({kCwHole});
    s.FailNext("BMAllocatePtr", ErrMemoryFull, 2);
    EXPECT_NE(Geometry::CopyPolygon2DData(&b, a), NoError);
    EXPECT_EQ(b.vertices[1].x, 0.25);
    Geometry::FreePolygon2DData(&a);
    Geometry::FreePolygon2DData(&b);
}

TEST(Polygon2DData, BoundBoxIncludesArcBulge)
{
    kvhost::Session s;
    // Half circle from (1,0) to (-1,0) counter-clockwise through (0,1), then back.
    Geometry::Polygon2DData p = MakePoly({{{1, 0}, {-1, 0}}}, {{1, M_PI}});
    Geometry::Box2DData box;
    ASSERT_EQ(Geometry::GetPolygon2DDataBoundBox(p, &box), NoError);
    EXPECT_NEAR(box.yMax, 1, 1e-12);
    EXPECT_NEAR(box.yMin, 0, 1e-12);
    EXPECT_NEAR(box.xMin, -1, 1e-12);
    Geometry::FreePolygon2DData(&p);
}

TEST(Polygon2DData, OrientMakesOuterClockwiseAndHolesCounterClockwise)
{
    kvhost::Session s;
    Geometry::Polygon2DData p = MakePoly({kCcwSquare, kCwHole}, {{2, 0.5}});
    bool changed = false;
    Int32 reversed = 0;
    ASSERT_EQ(Geometry::OrientPolygon2DData(&p, &changed, &reversed, nullptr), NoError);
    EXPECT_TRUE(changed);
    EXPECT_EQ(reversed, 2);
    EXPECT_GT(kvtest::SignedArea(p, 1), 0);
    EXPECT_LT(kvtest::SignedArea(p, 2), 0);
    EXPECT_EQ(p.vertices[1].x, 0);  // the start vertex stays
    EXPECT_EQ(p.vertices[1].y, 0);
    // The arc (1,0)->(1,1) now runs (1,1)->(1,0) with the opposite sweep.
    ASSERT_EQ(p.nArcs, 1);
    const auto& arc = p.arcs[1];
    EXPECT_EQ(p.vertices[arc.begIndex].x, 1);
    EXPECT_EQ(p.vertices[arc.begIndex].y, 1);
    EXPECT_EQ(p.vertices[arc.endIndex].y, 0);
    EXPECT_DOUBLE_EQ(arc.arcAngle, -0.5);
    EXPECT_EQ(Geometry::CheckPolygon2DDataIntegrity(p), NoError);
    // Oriented already: nothing changes.
    ASSERT_EQ(Geometry::OrientPolygon2DData(&p, &changed, nullptr, nullptr), NoError);
    EXPECT_FALSE(changed);
    Geometry::FreePolygon2DData(&p);
}

struct IntegrityCase {
    const char* name;
    void (*breakIt)(Geometry::Polygon2DData&);
};

TEST(Polygon2DData, IntegrityCheckRefusesBrokenRecords)
{
    kvhost::Session s;
    const IntegrityCase cases[] = {
        {"open contour", [](Geometry::Polygon2DData& p) { p.vertices[5].x = 7; }},
        {"end past the vertices", [](Geometry::Polygon2DData& p) { p.contourEnds[1] = 9; }},
        {"arc not on one edge", [](Geometry::Polygon2DData& p) { p.arcs[1].endIndex = 4; }},
        {"arc leaving the closing copy", [](Geometry::Polygon2DData& p) { p.arcs[1] = {5, 6, 1.0}; }},
        {"negative count", [](Geometry::Polygon2DData& p) { p.nArcs = -1; }},
        {"not a number", [](Geometry::Polygon2DData& p) { p.vertices[2].y = std::nan(""); }},
    };
    for (const IntegrityCase& c : cases) {
        Geometry::Polygon2DData p = MakePoly({kCcwSquare}, {{1, 0.3}});
        ASSERT_EQ(Geometry::CheckPolygon2DDataIntegrity(p), NoError) << c.name;
        c.breakIt(p);
        EXPECT_NE(Geometry::CheckPolygon2DDataIntegrity(p), NoError) << c.name;
        p.nArcs = 1;
        Geometry::FreePolygon2DData(&p);
    }
}

TEST(Polygon2DData, FindArcByBeginVertex)
{
    const Geometry::PolyArcRec arcs[] = {{0, 0, 0}, {3, 4, 1.0}, {1, 2, -1.0}};
    EXPECT_EQ(Geometry::FindArc(arcs, 3, 1), 2);
    EXPECT_EQ(Geometry::FindArc(arcs, 3, 3), 1);
    EXPECT_LT(Geometry::FindArc(arcs, 3, 2), 0);
    EXPECT_LT(Geometry::FindArc(arcs, 2, 1), 0);  // only the first record is searched
    EXPECT_LT(Geometry::FindArc(nullptr, 3, 1), 0);
}

TEST(Polygon2DData, ServicesCanBeRefused)
{
    kvhost::Session s;
    Geometry::Polygon2DData p = MakePoly({kCcwSquare});
    Geometry::Box2DData box;
    s.FailNext("Geometry::GetPolygon2DDataBoundBox", APIERR_GENERAL);
    EXPECT_EQ(Geometry::GetPolygon2DDataBoundBox(p, &box), APIERR_GENERAL);
    s.FailNext("Geometry::OrientPolygon2DData", APIERR_GENERAL);
    EXPECT_EQ(Geometry::OrientPolygon2DData(&p, nullptr, nullptr, nullptr), APIERR_GENERAL);
    EXPECT_EQ(p.vertices[2].x, 1);  // unchanged
    Geometry::FreePolygon2DData(&p);
}

}  // namespace
