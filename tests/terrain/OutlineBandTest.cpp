// The outline's band without a host: the parallels' points, their loops cut away, the band
// test, the chaining of band points and the preview's cut corners.
#include "Outline.h"

#include "QM_Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Pts = std::vector<API_Coord>;

QM_List<API_Coord> ListOf(Pts const& pts)
{
    QM_List<API_Coord> l;
    for (API_Coord const& p : pts)
        l.AddData(p, -1);
    return l;
}

Pts Vec(QM_List<API_Coord> const& l)
{
    Pts v;
    for (QM_Long i = 0; i < l.count; ++i)
        v.push_back((*l.handle)[i]);
    return v;
}

std::string Text(Pts const& pts)
{
    std::string s;
    for (API_Coord const& p : pts)
        s += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") ";
    return s;
}

void ExpectNear(Pts const& got, Pts const& want, double tol = 1e-6)
{
    ASSERT_EQ(got.size(), want.size()) << Text(got);
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, tol) << i << ": " << Text(got);
        EXPECT_NEAR(got[i].y, want[i].y, tol) << i << ": " << Text(got);
    }
}

// A clockwise 10 by 10 square, closed.
const Pts kSquare{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};

// A tool with the closed vertex list and the half-width, both parallels built.
void Band(OutlineCls& tool, Pts const& vertices, double w)
{
    tool.vertices = ListOf(vertices);
    tool.width = w;
    tool.ComputeParal(true);
    tool.ComputeParal(false);
}

// --- The point of a parallel at a vertex ----------------------------------------------------------

struct EdgeCase {
    const char* name;
    API_Coord a, b, c;
    bool right;
    API_Coord expected;
};

class ParalEdge : public testing::TestWithParam<EdgeCase> {};

TEST_P(ParalEdge, PointAndNumber)
{
    EdgeCase const& c = GetParam();
    OutlineCls tool;
    tool.width = 1;
    tool.ComputeParalEdge(c.a, c.b, c.c, 7, c.right);
    QM_List<API_Coord> const& paral = c.right ? tool.paralRight : tool.paralLeft;
    QM_List<short> const& numbers = c.right ? tool.numbersRight : tool.numbersLeft;
    ExpectNear(Vec(paral), {c.expected});
    ASSERT_EQ(numbers.count, 1);
    EXPECT_EQ((*numbers.handle)[0], 7);
    EXPECT_EQ((c.right ? tool.paralLeft : tool.paralRight).count, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParalEdge,
    testing::Values(EdgeCase{"MitreAtACorner", {10, 0}, {0, 0}, {0, 10}, true, {1, 1}},
                    EdgeCase{"MitreOutsideOnTheLeft", {10, 0}, {0, 0}, {0, 10}, false, {-1, -1}},
                    EdgeCase{"CollinearUpwardsMovesSquare", {0, 0}, {0, 5}, {0, 10}, true, {1, 5}},
                    EdgeCase{"CollinearUpwardsLeft", {0, 0}, {0, 5}, {0, 10}, false, {-1, 5}},
                    EdgeCase{"CollinearEastwards", {0, 10}, {5, 10}, {10, 10}, true, {5, 9}},
                    EdgeCase{"CollinearSlanted", {0, 0}, {1, 1}, {3, 3}, true,
                             {1 + std::sqrt(0.5), 1 - std::sqrt(0.5)}},
                    EdgeCase{"RepeatedPreviousSquareToTheNext", {0, 5}, {0, 5}, {0, 10}, true, {1, 5}},
                    EdgeCase{"RepeatedNextSquareToThePrevious", {0, 0}, {5, 5}, {5, 5}, true,
                             {5 + std::sqrt(0.5), 5 - std::sqrt(0.5)}}),
    [](testing::TestParamInfo<EdgeCase> const& i) { return std::string(i.param.name); });

// --- Whole parallels and the band ------------------------------------------------------------------

TEST(ComputeParal, OnePointPerVertexNumberedAndClosed)
{
    OutlineCls tool;
    Band(tool, kSquare, 1);
    ExpectNear(Vec(tool.paralRight), {{1, 1}, {1, 9}, {9, 9}, {9, 1}, {1, 1}});
    ExpectNear(Vec(tool.paralLeft), {{-1, -1}, {-1, 11}, {11, 11}, {11, -1}, {-1, -1}});
    ASSERT_EQ(tool.numbersRight.count, 4);
    for (short k = 0; k < 4; ++k) {
        EXPECT_EQ((*tool.numbersRight.handle)[k], k + 1);
        EXPECT_EQ((*tool.numbersLeft.handle)[k], k + 1);
    }
    ExpectNear(Vec(tool.vertices), kSquare);  // closed again
}

TEST(ComputeParal, ThreeCollinearVerticesMoveSquareAtTheMiddleOne)
{
    OutlineCls tool;
    Band(tool, {{0, 0}, {0, 5}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, 1);
    ExpectNear(Vec(tool.paralRight), {{1, 1}, {1, 5}, {1, 9}, {9, 9}, {9, 1}, {1, 1}});
    ExpectNear(Vec(tool.paralLeft), {{-1, -1}, {-1, 5}, {-1, 11}, {11, 11}, {11, -1}, {-1, -1}});
}

TEST(ComputeParal, TooFewVerticesMakeNoParallel)
{
    for (Pts const& v : {Pts{}, Pts{{1, 1}}, Pts{{1, 1}, {1, 1}}, Pts{{0, 0}, {5, 0}, {0, 0}}}) {
        OutlineCls tool;
        Band(tool, v, 1);
        EXPECT_EQ(tool.paralRight.count, 0) << Text(v);
        EXPECT_EQ(tool.paralLeft.count, 0) << Text(v);
    }
}

struct BandCase {
    const char* name;
    API_Coord p;
    bool inBand;
};

class BandTest : public testing::TestWithParam<BandCase> {};

// The square drawn with a confirmed width of 2: each side 1 into and out of the square.
TEST_P(BandTest, SquareOfWidthTwo)
{
    OutlineCls tool;
    Band(tool, kSquare, 1);
    tool.ComputeParalCheck(true);
    tool.ComputeParalCheck(false);
    EXPECT_EQ(tool.InBand(GetParam().p), GetParam().inBand);
}

INSTANTIATE_TEST_SUITE_P(Table, BandTest,
                         testing::Values(BandCase{"HalfOutside", {-0.5, 5}, true},
                                         BandCase{"HalfInside", {0.5, 5}, true},
                                         BandCase{"OneAndAHalfInside", {1.5, 5}, false},
                                         BandCase{"OneAndAHalfOutside", {-1.5, 5}, false},
                                         BandCase{"OnTheOuterBorder", {-1, 5}, true},
                                         BandCase{"OnTheInnerBorder", {1, 5}, true},
                                         BandCase{"TheCentre", {5, 5}, false},
                                         BandCase{"NearACorner", {10.5, 10.5}, true}),
                         [](testing::TestParamInfo<BandCase> const& i) { return std::string(i.param.name); });

// --- Loops ------------------------------------------------------------------------------------------

// Whether two segments of the closed chain that share no end cross.
bool SelfCrossing(Pts const& p)
{
    auto same = [](API_Coord a, API_Coord b) { return std::fabs(a.x - b.x) < 1e-7 && std::fabs(a.y - b.y) < 1e-7; };
    for (std::size_t i = 0; i + 1 < p.size(); ++i)
        for (std::size_t j = i + 2; j + 1 < p.size(); ++j) {
            if (same(p[i], p[i + 1]) || same(p[j], p[j + 1]))
                continue;
            if (same(p[i], p[j]) || same(p[i], p[j + 1]) || same(p[i + 1], p[j]) || same(p[i + 1], p[j + 1]))
                continue;
            QM_Segment2D s;
            s.beg = p[i];
            s.end = p[i + 1];
            API_Coord x;
            if (s.Intersect(p[j], p[j + 1], x))
                return true;
        }
    return false;
}

// A narrow notch into the top side: outside it the two mitred parallels of its sides cross
// the top side's parallel, inside it the tip's mitre runs through the bottom side's.
const Pts kNotch{{0, 0}, {0, 10}, {4.5, 10}, {5, 2}, {5.5, 10}, {10, 10}, {10, 0}, {0, 0}};

TEST(ComputeParalCheck, DeepCornersCollapseOntoTheCrossingPoint)
{
    for (bool right : {true, false}) {
        OutlineCls tool;
        Band(tool, kNotch, 1);
        QM_List<API_Coord> const& paral = right ? tool.paralRight : tool.paralLeft;
        const Pts before = Vec(paral);
        ASSERT_TRUE(SelfCrossing(before)) << right;
        tool.ComputeParalCheck(right);
        const Pts after = Vec(paral);
        EXPECT_EQ(after.size(), before.size()) << right;
        EXPECT_FALSE(SelfCrossing(after)) << right << ": " << Text(after);
    }
    // Outside: the points of the notch's three vertices become the crossing on the top's
    // parallel, where the far side of the notch meets it.
    OutlineCls tool;
    Band(tool, kNotch, 1);
    tool.ComputeParalCheck(false);
    const Pts left = Vec(tool.paralLeft);
    const double x = 5.5 - (1 / std::sqrt(257.0)) * 16 + 0.5 / 8 * (1 - 1 / std::sqrt(257.0));
    EXPECT_NEAR(left[2].y, 11, 1e-9);
    EXPECT_NEAR(left[2].x, x, 1e-6) << Text(left);
    EXPECT_EQ(left[3].x, left[2].x);
    EXPECT_EQ(left[3].y, left[2].y);
    ExpectNear({left[0], left[1], left[5], left[6]}, {{-1, -1}, {-1, 11}, {11, 11}, {11, -1}});
}

TEST(ComputeParalCheck, ASpikeThatCrossesNothingStays)
{
    // A sharp convex corner: its outer mitre is long but crosses nothing.
    OutlineCls tool;
    Band(tool, {{0, 0}, {5, 20}, {10, 0}, {0, 0}}, 1);
    const Pts before = Vec(tool.paralLeft);
    tool.ComputeParalCheck(false);
    ExpectNear(Vec(tool.paralLeft), before, 0);
}

// --- Chaining ----------------------------------------------------------------------------------

struct SashCase {
    const char* name;
    double alphaDegrees;
    Pts bandPoints;
    Pts outline;
};

class Sashes : public testing::TestWithParam<SashCase> {};

TEST_P(Sashes, ChainOnTheSquare)
{
    SashCase const& c = GetParam();
    OutlineCls tool;
    Band(tool, kSquare, 1);
    tool.sashAngle = c.alphaDegrees * 0.017453292519943295;
    tool.bandPoints = ListOf(c.bandPoints);
    int steps = 0;
    tool.ComputeSashes([&] { ++steps; });
    ExpectNear(Vec(tool.outline), c.outline);
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(tool.paralRight.count, 4);  // the closing points removed
}

INSTANTIATE_TEST_SUITE_P(
    Table, Sashes,
    testing::Values(
        // The first side runs north; a point 39° off that direction is dropped, the next one kept.
        SashCase{"ZigZagBeyondHalfAlphaDropped", 30, {{0, 2}, {0.8, 3}, {0, 4}}, {{0, 2}, {0, 4}}},
        SashCase{"ZigZagWithinHalfAlphaKept", 90, {{0, 2}, {0.8, 3}, {0, 4}}, {{0, 2}, {0.8, 3}, {0, 4}}},
        SashCase{"WideAngleOrdersAlongTheSegment", 180, {{0, 6}, {0.5, 2}, {-0.5, 4}}, {{0.5, 2}, {-0.5, 4}, {0, 6}}},
        // The top side runs due east: just above and just below its direction alike.
        SashCase{"DueEastBothSidesOfTheDirection", 30, {{6, 9.95}, {2, 10}, {4, 10.05}},
                 {{2, 10}, {4, 10.05}, {6, 9.95}}},
        // (-0.5, 10.5) lies on the edge the first two quadrilaterals share: it belongs to the
        // first side, where it is off the cone; on the second side it would have been kept.
        SashCase{"SharedEdgeGoesToTheEarlierSegment", 30, {{5, 10}, {-0.5, 10.5}, {0, 9.8}}, {{0, 9.8}, {5, 10}}},
        SashCase{"PointsOutsideEveryQuadrilateralUnused", 30, {{5, 5}, {20, 20}}, {}},
        SashCase{"SegmentAfterSegment", 30, {{10, 5}, {5, 10}, {0, 5}, {5, 0}}, {{0, 5}, {5, 10}, {10, 5}, {5, 0}}}),
    [](testing::TestParamInfo<SashCase> const& i) { return std::string(i.param.name); });

// --- Preview ----------------------------------------------------------------------------------

double Dist(API_Coord a, API_Coord b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(PreviewParal, ASharpRightTurnIsCutNotMitred)
{
    // North, then sharply back south-east: a right turn of about 11°.
    const QM_List<API_Coord> path = ListOf({{0, 0}, {0, 10}, {2, 0}});
    for (bool right : {true, false}) {
        QM_List<API_Coord> out;
        OutlinePreviewParal(path, 1, right, out);
        const Pts p = Vec(out);
        ASSERT_EQ(p.size(), 4u) << right << ": " << Text(p);
        const double s = right ? 1 : -1;
        ExpectNear({p[0]}, {{s, 0}});  // square to the first segment at its start
        // Both cut points lie on one line beyond the corner, near it, not a long mitre away.
        EXPECT_LT(Dist(p[1], {0, 10}), 3) << Text(p);
        EXPECT_LT(Dist(p[2], {0, 10}), 3) << Text(p);
        EXPECT_GT(p[1].y, 10 - 1e-9);
    }
    // The outline's own rule mitres the same corner.
    OutlineCls tool;
    tool.width = 1;
    tool.ComputeParalEdge({0, 0}, {0, 10}, {2, 0}, 2, false);
    EXPECT_GT(Dist((*tool.paralLeft.handle)[0], {0, 10}), 9);
}

TEST(PreviewParal, AnOpenCornerIsMitred)
{
    QM_List<API_Coord> out;
    OutlinePreviewParal(ListOf({{0, 0}, {0, 10}, {10, 10}}), 1, true, out);
    ExpectNear(Vec(out), {{1, 0}, {1, 9}, {10, 9}});
    OutlinePreviewParal(ListOf({{0, 0}, {0, 10}, {10, 10}}), 1, false, out);
    ExpectNear(Vec(out), {{-1, 0}, {-1, 11}, {10, 11}});
}

TEST(PreviewParal, RepeatedNodesAddNoCorner)
{
    QM_List<API_Coord> out;
    OutlinePreviewParal(ListOf({{0, 0}, {0, 10}, {0, 10}}), 1, true, out);
    EXPECT_EQ(out.count, 1);  // the start; the last segment has no length
    OutlinePreviewParal(ListOf({{0, 0}}), 1, true, out);
    EXPECT_EQ(out.count, 0);
}

}  // namespace
