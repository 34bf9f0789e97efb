// Bezier splines: length, division, evaluation.
#include "Geometry/Spline.h"

#include "API/HostErrors.h"
#include "Session.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds the fixture shared by the length and division tests: an open spline over x = 0, 3 and 6
// whose parameter runs from 0 to 2, one unit per piece, so x = 3t. The check is an EXPECT because
// gtest's ASSERT macros return void and do not compile in a function that returns a value.
Geometry::BezierDetails Straight()
{
    // Handles along the line at a third of each piece: a straight line at uniform speed.
    const API_Coord pts[] = {{0, 0}, {3, 0}, {6, 0}};
    // Handle length 1 on pieces of length 3 puts the control points of the first piece at 0, 1, 2
    // and 3.
    const API_SplineDir dirs[] = {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}};
    Geometry::BezierDetails s;
    EXPECT_EQ(Geometry::BezierDetails_Build(pts, 3, dirs, false, &s), NoError);
    return s;
}

TEST(Spline, StraightSplineLengthAndValues)
{
    kvhost::Session session;
    Geometry::BezierDetails s = Straight();
    EXPECT_NEAR(Geometry::SplineLen(s, 0, 2), 6, 1e-12);
    // Parameters 0.5 and 1.5 lie at x = 1.5 and 4.5, so the range crosses the inner node.
    EXPECT_NEAR(Geometry::SplineLen(s, 0.5, 1.5), 3, 1e-12);
    EXPECT_NEAR(Geometry::SplineLen(s, -5, 50), 6, 1e-12);  // clamped
    EXPECT_NEAR(Geometry::GetSplineVal(s, 1.5).x, 4.5, 1e-12);
    EXPECT_EQ(Geometry::GetSplineVal(s, 2).x, 6);
}

TEST(Spline, QuarterCircleLength)
{
    kvhost::Session session;
    const double k = 4.0 / 3.0 * (std::sqrt(2.0) - 1);  // handle length of a circular quarter
    const API_Coord pts[] = {{1, 0}, {0, 1}};
    // The third value is the tangent angle: up at (1, 0), left at (0, 1).
    const API_SplineDir dirs[] = {{k, k, M_PI / 2}, {k, k, M_PI}};
    Geometry::BezierDetails s;
    ASSERT_EQ(Geometry::BezierDetails_Build(pts, 2, dirs, false, &s), NoError);
    // A cubic only approximates a circle, hence the wide tolerance.
    EXPECT_NEAR(Geometry::SplineLen(s, 0, 1), M_PI / 2, 1e-3);
}

TEST(Spline, DivisionTable)
{
    kvhost::Session session;
    Geometry::BezierDetails s = Straight();
    // withEnds adds both end points to the inner ones: pieces of 2 on length 6 give 2 inner
    // points, or 4 with ends. A zero or negative piece gives an empty list.
    struct Case {
        bool withEnds, evenly;
        double piece;
        size_t count;
    } cases[] = {
        {false, true, 2, 2}, {false, true, 6.0 / 4, 3}, {true, true, 2, 4}, {false, false, 4, 1},
        {false, true, 0, 0}, {false, true, -1, 0},
    };
    for (const Case& c : cases) {
        std::vector<double> t = Geometry::DivSplinePart(s, c.withEnds, c.evenly, c.piece);
        EXPECT_EQ(t.size(), c.count) << c.piece;
    }
    std::vector<double> t = Geometry::DivSplinePart(s, false, true, 2);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NEAR(Geometry::GetSplineVal(s, t[0]).x, 2, 1e-9);
    EXPECT_NEAR(Geometry::GetSplineVal(s, t[1]).x, 4, 1e-9);
}

TEST(Spline, RefusesTooFewPoints)
{
    kvhost::Session session;
    const API_Coord pts[] = {{0, 0}};
    const API_SplineDir dirs[] = {{0, 0, 0}};
    Geometry::BezierDetails s;
    EXPECT_EQ(Geometry::BezierDetails_Build(pts, 1, dirs, false, &s), APIERR_BADPARS);
    // The injected error must win over the refusal that the same arguments got above.
    session.FailNext("Geometry::BezierDetails", APIERR_MEMFULL);
    EXPECT_EQ(Geometry::BezierDetails_Build(pts, 1, dirs, false, &s), APIERR_MEMFULL);
}

}  // namespace
