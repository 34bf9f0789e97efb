// Regularisation: regular polygons come back unchanged, crossing contours are split.
#include "Geometry/Polygon2DData.h"

#include "API/HostErrors.h"
#include "PolyFixture.h"
#include "Session.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using kvtest::MakePoly;

void FreeAll(GS::VAArray<Geometry::Polygon2DData>& list)
{
    for (UInt32 i = 1; i <= list.GetSize(); ++i)
        Geometry::FreePolygon2DData(&list[i]);
    list.Clear();
}

double NetArea(const Geometry::Polygon2DData& p)
{
    double a = 0;
    for (Int32 c = 1; c <= p.nContours; ++c)
        a += kvtest::SignedArea(p, c);
    return a;
}

struct Case {
    const char* name;
    std::vector<std::vector<API_Coord>> contours;
    Int32 holeHandling;
    UInt32 polygons;       // results expected
    double totalArea;      // sum of their net areas (outer clockwise positive)
};

TEST(Regularize, TableOfShapes)
{
    kvhost::Session s;
    const Case cases[] = {
        {"square kept", {{{0, 0}, {0, 2}, {2, 2}, {2, 0}}}, 2, 1, 4},
        {"counter-clockwise square oriented", {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}, 2, 1, 4},
        {"bow-tie split in two", {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}}, 2, 2, 2},
        {"square with hole", {{{0, 0}, {0, 4}, {4, 4}, {4, 0}}, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}}, 2, 1, 12},
        {"hole dropped", {{{0, 0}, {0, 4}, {4, 4}, {4, 0}}, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}}, 1, 1, 16},
        {"figure eight with loop", {{{0, 0}, {4, 0}, {4, 4}, {1, 4}, {1, -1}, {0, -1}}}, 2, 2, 13},
        // The ring runs back along (2,0)-(3,0): the loop below meets the square only there.
        {"loop on a doubled-back stretch", {{{0, 0}, {0, 4}, {4, 4}, {4, 0}, {2, 0}, {2, -1}, {3, -1}, {3, 0}}}, 2, 1, 17},
        {"the same outline without the stretch", {{{0, 0}, {0, 4}, {4, 4}, {4, 0}, {3, 0}, {3, -1}, {2, -1}, {2, 0}}}, 2, 1, 17},
        {"spike running back along an edge", {{{0, 0}, {0, 4}, {4, 4}, {4, 0}, {1, 0}, {3, 0}}}, 2, 1, 16},
        {"two overlapping contours, even-odd", {{{0, 0}, {0, 2}, {2, 2}, {2, 0}}, {{1, 1}, {1, 3}, {3, 3}, {3, 1}}}, 2, 2, 6},
    };
    for (const Case& c : cases) {
        Geometry::Polygon2DData p = MakePoly(c.contours);
        GS::VAArray<Geometry::Polygon2DData> out;
        ASSERT_EQ(Geometry::RegularizePolygon2DData(nullptr, p, &out, true, c.holeHandling), NoError) << c.name;
        EXPECT_EQ(out.GetSize(), c.polygons) << c.name;
        double total = 0;
        for (UInt32 i = 1; i <= out.GetSize(); ++i) {
            EXPECT_EQ(Geometry::CheckPolygon2DDataIntegrity(out[i]), NoError) << c.name;
            EXPECT_GT(kvtest::SignedArea(out[i], 1), 0) << c.name << ": outer clockwise";
            for (Int32 h = 2; h <= out[i].nContours; ++h)
                EXPECT_LT(kvtest::SignedArea(out[i], h), 0) << c.name << ": hole counter-clockwise";
            total += NetArea(out[i]);
        }
        EXPECT_NEAR(total, c.totalArea, 1e-9) << c.name;
        FreeAll(out);
        Geometry::FreePolygon2DData(&p);
    }
}

TEST(Regularize, RegularPolygonKeepsItsArcs)
{
    kvhost::Session s;
    Geometry::Polygon2DData p = MakePoly({{{0, 0}, {0, 2}, {2, 2}, {2, 0}}}, {{2, -0.5}});
    GS::VAArray<Geometry::Polygon2DData> out;
    ASSERT_EQ(Geometry::RegularizePolygon2DData(nullptr, p, &out, true, 2), NoError);
    ASSERT_EQ(out.GetSize(), 1u);
    EXPECT_EQ(out[1].nArcs, 1);
    EXPECT_EQ(out[1].nVertices, 5);
    FreeAll(out);
    Geometry::FreePolygon2DData(&p);
}

TEST(Regularize, RefusesBrokenInputAndInjectedFailure)
{
    kvhost::Session s;
    Geometry::Polygon2DData p = MakePoly({{{0, 0}, {0, 2}, {2, 2}, {2, 0}}});
    GS::VAArray<Geometry::Polygon2DData> out;
    EXPECT_NE(Geometry::RegularizePolygon2DData(nullptr, p, &out, true, 7), NoError);
    s.FailNext("Geometry::RegularizePolygon2DData", APIERR_GENERAL);
    EXPECT_EQ(Geometry::RegularizePolygon2DData(nullptr, p, &out, true, 2), APIERR_GENERAL);
    p.vertices[5].x = 3;  // contour no longer closed
    EXPECT_NE(Geometry::RegularizePolygon2DData(nullptr, p, &out, true, 2), NoError);
    EXPECT_EQ(out.GetSize(), 0u);
    Geometry::FreePolygon2DData(&p);
}

}  // namespace
