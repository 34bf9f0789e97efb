// A coded vertex list back into a chain of lines and arcs.
#include "Road.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Builds vertex lists from small tables, converts them with Coords3DLongToPrimsPoly and compares
// the resulting chain, piece by piece, with values worked out by hand. Coded hands over a case's
// points in table order, which matters because a vertex is read together with its neighbours. In
// these cases a code of 2 marks a point halfway along an arc that joins the vertices before and
// after it. Heights go in with the vertices but are not compared, so the check is in plan.
QM_List<QM_Coord3DLong> Coded(const std::vector<QM_Coord3DLong>& points)
{
    QM_List<QM_Coord3DLong> out;
    for (const QM_Coord3DLong& p : points)
        out.AddData(p, -1);
    return out;
}

// A line is expected to have mid and centre at (0, 0) and radius 0, not its own midpoint.
struct Expected {
    bool isLine;
    API_Coord beg, end, mid, centre;
    double radius;
};

TEST(CodedChain, LinesAndArcsFromTheCodes)
{
    struct Case {
        const char* what;
        std::vector<QM_Coord3DLong> points;
        std::vector<Expected> chain;
    };
    // The vertices (-2, 0), (0, 2) with code 2 and (2, 0) give one arc around (0, 0) with radius
    // 2. An arc's end also begins the next piece, so four vertices can give just two pieces.
    const Case cases[] = {
        {"empty", {}, {}},
        {"one vertex", {{{1, 2, 3}, 0}}, {}},
        {"two vertices", {{{0, 0, 5}, 0}, {{3, 4, 6}, 0}}, {{true, {0, 0}, {3, 4}, {0, 0}, {0, 0}, 0}}},
        {"an arc, whatever the last code",
         {{{-2, 0, 0}, 0}, {{0, 2, 0}, 2}, {{2, 0, 0}, 7}},
         {{false, {-2, 0}, {2, 0}, {0, 2}, {0, 0}, 2}}},
        {"an arc, then a line",
         {{{-2, 0, 0}, 0}, {{0, -2, 0}, 2}, {{2, 0, 0}, 0}, {{2, 5, 0}, 0}},
         {{false, {-2, 0}, {2, 0}, {0, -2}, {0, 0}, 2}, {true, {2, 0}, {2, 5}, {0, 0}, {0, 0}, 0}}},
        // A point on an arc that ends the list has no arc end: the chain ends with a line to it.
        {"a halfway point last",
         {{{0, 0, 0}, 0}, {{4, 0, 0}, 0}, {{4, 3, 0}, 2}},
         {{true, {0, 0}, {4, 0}, {0, 0}, {0, 0}, 0}, {true, {4, 0}, {4, 3}, {0, 0}, {0, 0}, 0}}},
        {"a halfway point first",
         {{{0, 0, 0}, 2}, {{1, 0, 0}, 0}},
         {{true, {0, 0}, {1, 0}, {0, 0}, {0, 0}, 0}}},
    };
    for (const Case& c : cases) {
        QM_List<QM_Coord3DLong> points = Coded(c.points);
        QM_List<PrimPoly> chain;
        chain.AddData(PrimPoly{}, -1);  // what was there goes
        Coords3DLongToPrimsPoly(points, chain);
        // A wrong count ends the test here, before the loop below could index past the chain.
        ASSERT_EQ(chain.count, QM_Long(c.chain.size())) << c.what;
        for (std::size_t i = 0; i < c.chain.size(); ++i) {
            const PrimPoly& got = (*chain.handle)[QM_Long(i)];
            const Expected& e = c.chain[i];
            EXPECT_EQ(got.isLine, e.isLine) << c.what << " " << i;
            EXPECT_NEAR(got.beg.x, e.beg.x, 1e-12) << c.what << " " << i;
            EXPECT_NEAR(got.beg.y, e.beg.y, 1e-12) << c.what << " " << i;
            EXPECT_NEAR(got.end.x, e.end.x, 1e-12) << c.what << " " << i;
            EXPECT_NEAR(got.end.y, e.end.y, 1e-12) << c.what << " " << i;
            EXPECT_NEAR(got.mid.x, e.mid.x, 1e-12) << c.what << " " << i;
            EXPECT_NEAR(got.mid.y, e.mid.y, 1e-12) << c.what << " " << i;
            EXPECT_NEAR(got.centre.x, e.centre.x, 1e-12) << c.what << " " << i;
            EXPECT_NEAR(got.centre.y, e.centre.y, 1e-12) << c.what << " " << i;
            EXPECT_NEAR(got.radius, e.radius, 1e-12) << c.what << " " << i;
        }
    }
}

}  // namespace
