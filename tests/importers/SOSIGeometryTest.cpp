// The SOSI reader's geometry: the thinning filters, arcs and circles against circle
// geometry, splines, the extent and the altitude filter.
#include "SOSIFile.h"

#include "AddonSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Plan = std::vector<std::pair<double, double>>;

// Gives all points one height. The default is 1, so that a height of 0 plays no part in the filter
// tests.
std::vector<API_Coord3D> Coords(Plan const& plan, double z = 1)
{
    std::vector<API_Coord3D> out;
    for (auto const& [x, y] : plan)
        out.push_back({x, y, z});
    return out;
}

// Drops the heights for comparison. Exact equality is enough, since the filters remove points but
// do not move them.
Plan PlanOf(std::vector<API_Coord3D> const& coords)
{
    Plan out;
    for (auto const& p : coords)
        out.emplace_back(p.x, p.y);
    return out;
}

TEST(SOSIFilters, APointCloudKeepsThePointsFarFromThoseKeptAndFromSinglePoints)
{
    SOSIFileCls r;
    // With distance 0.5, (0.3, 0) is too near (0, 0) and (1.2, 0) too near (1, 0). The last two
    // points are 0.1 from the single point object at (5.1, 5) and both go, although nothing in the
    // cloud itself is near the first of them.
    r.coords = Coords({{0, 0}, {0.3, 0}, {1, 0}, {1.2, 0}, {5, 5}, {5.2, 5}});
    double d = 0.5;
    SOSIData punkt;
    punkt.kind = SOSI_Punkt;
    punkt.coords = Coords({{5.1, 5}});
    r.objects.push_back(punkt);
    r.FilterPoints(&d);
    EXPECT_EQ(PlanOf(r.coords), (Plan{{0, 0}, {1, 0}}));
    // Without a distance of its own the point distance applies: 0 filters nothing.
    r.coords = Coords({{0, 0}, {0.3, 0}});
    r.distance = 0;
    // A null pointer stands for "no distance of its own" and makes the filter use the reader's
    // `distance`.
    r.FilterPoints(nullptr);
    EXPECT_EQ(r.coords.size(), 2u);
}

// A line before and after filtering at `d`. `kept` is the filter's answer: whether enough is left
// to be a line.
struct LineCase {
    char const* name;
    Plan in;
    double d;
    Plan out;
    bool kept;
};

class SOSIPolylineFilter : public testing::TestWithParam<LineCase> {};

// The filter works in place on the reader's coordinates, so both the answer and what remains are
// checked.
TEST_P(SOSIPolylineFilter, EachCoordinateFarFromTheLastKeptStays)
{
    SOSIFileCls r;
    r.coords = Coords(GetParam().in);
    double d = GetParam().d;
    EXPECT_EQ(r.FilterPolyline(&d), GetParam().kept);
    EXPECT_EQ(PlanOf(r.coords), GetParam().out);
}

// In an open line both ends stay: (10.01, 0) is only 0.01 from (10, 0) but is not removed. In a
// closed line whose first two points are close, the second goes, so the ring still starts and ends
// at the same place. A ring that is tiny throughout shrinks to one point and gives false, as does
// a line that had only one point to begin with.
INSTANTIATE_TEST_SUITE_P(
    Lines, SOSIPolylineFilter,
    testing::Values(LineCase{"OpenLineKeepsItsStart", {{0, 0}, {0.05, 0}, {5, 0}, {5.02, 0}, {10, 0}}, 0.1,
                             {{0, 0}, {5, 0}, {10, 0}}, true},
                    LineCase{"OpenLineNeverLosesItsLast", {{0, 0}, {5, 0}, {5.01, 0}, {10, 0}, {10.01, 0}}, 0.1,
                             {{0, 0}, {5, 0}, {10, 0}, {10.01, 0}}, true},
                    LineCase{"ClosedFirstPairLosesItsSecond",
                             {{0, 0}, {0.01, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 0.1,
                             {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, true},
                    LineCase{"ClosedTinyRingLosesItsLast", {{0, 0}, {0.01, 0}, {0.01, 0.01}, {0, 0}}, 0.1, {{0, 0}}, false},
                    LineCase{"FarApartStays", {{0, 0}, {1, 0}, {2, 0}}, 0.1, {{0, 0}, {1, 0}, {2, 0}}, true},
                    LineCase{"OnePointIsNoLine", {{0, 0}}, 0.1, {{0, 0}}, false}),
    [](testing::TestParamInfo<LineCase> const& i) { return std::string(i.param.name); });

TEST(SOSIFilters, ARingWithoutMatchingEndsIsLeftAsItIs)
{
    SOSIFileCls r;
    // The first two points are 0.01 apart and would be thinned at 0.1, but the ends differ, so the
    // ring is refused before anything is removed.
    auto ring = Coords({{0, 0}, {0.01, 0}, {10, 0}, {10, 10}});
    double d = 0.1;
    EXPECT_FALSE(r.FilterFlate(ring, &d));
    EXPECT_EQ(ring.size(), 4u);
    // With equal ends the close second point goes, and the ring stays closed.
    ring = Coords({{0, 0}, {0.01, 0}, {10, 0}, {10, 10}, {0, 0}});
    EXPECT_TRUE(r.FilterFlate(ring, &d));
    EXPECT_EQ(PlanOf(ring), (Plan{{0, 0}, {10, 0}, {10, 10}, {0, 0}}));
}

TEST(SOSIFilters, ASplineLosesThePointOfItsShortestSegmentWithBothControls)
{
    SOSIFileCls r;
    // Points 0, 3, 3.05, 9 with their controls: the segment 3 to 3.05 is the shortest, its
    // earlier point goes with the control before and the control after it.
    r.coords = Coords({{0, 0}, {1, 1}, {2, 1}, {3, 0}, {3.01, 0}, {3.04, 0}, {3.05, 0}, {4, 1}, {8, 1}, {9, 0}});
    double d = 0.1;
    // The segment of 0.05 is under the distance 0.1. Coordinates run point, control, control,
    // point, so a spline has 3n + 1 of them. Removing (2, 1), (3, 0) and (3.01, 0) together takes
    // 10 to 7 and keeps that pattern; removing the point alone would turn controls into points.
    EXPECT_TRUE(r.FilterSpline(&d));
    EXPECT_EQ(PlanOf(r.coords), (Plan{{0, 0}, {1, 1}, {3.04, 0}, {3.05, 0}, {4, 1}, {8, 1}, {9, 0}}));
    // At the first point the curve then begins at its second point.
    r.coords = Coords({{0, 0}, {0.01, 0}, {0.02, 0}, {0.03, 0}, {1, 1}, {8, 1}, {9, 0}, {10, 1}, {11, 1}, {12, 0}});
    // Here the shortest segment, 0.03 long, is the first. There is no control before its point, so
    // the point goes with the two controls after it, again three coordinates.
    EXPECT_TRUE(r.FilterSpline(&d));
    EXPECT_EQ(PlanOf(r.coords), (Plan{{0.03, 0}, {1, 1}, {8, 1}, {9, 0}, {10, 1}, {11, 1}, {12, 0}}));
}

// The height 5 differs from the default of the other helpers, so a test can see that it reaches
// the arc's points.
SOSIData ArcObject(short kind, Plan const& plan, double radius = 0)
{
    SOSIData o;
    o.kind = kind;
    o.coords = Coords(plan, 5);
    o.radius = radius;
    return o;
}

// An arc given by its ends and radius, or by three points, with the centre it must have. Ends and
// centre alone leave two ways round the circle; the point in `through` says which one is right.
struct ArcCase {
    char const* name;
    short kind;
    Plan points;
    double radius;
    double cx, cy;
    std::pair<double, double> through;  // a point the arc passes between its ends
};

class SOSIArcs : public testing::TestWithParam<ArcCase> {};

// Goes from object to arc with ArcFromBUE, then from arc to points with ArcCos, and checks the
// points against the circle worked out from the case.
TEST_P(SOSIArcs, PointsLieOnTheCircleRunFromEndToEndAndTakeTheObjectsWay)
{
    auto const& c = GetParam();
    SOSIFileCls r;
    const SOSIData o = ArcObject(c.kind, c.points, c.radius);
    QM_Arc arc;
    r.ArcFromBUE(o, arc);
    // ArcFromBUE has no return value; a radius of 0 is its sign for "no arc", so this comes before
    // any use of the centre.
    ASSERT_GT(arc.radiusX, 0);
    EXPECT_NEAR(arc.origin.x, c.cx, 1e-9);
    EXPECT_NEAR(arc.origin.y, c.cy, 1e-9);
    std::vector<API_Coord3D> pts;
    ASSERT_TRUE(r.ArcCos(o, arc, 36, pts));
    // 36 steps have 37 points, since both ends are included.
    ASSERT_EQ(pts.size(), 37u);
    // The radius is measured from the expected centre to the first point, so the check does not
    // depend on the radius the arc reports. It also serves the three-point cases, whose radius
    // field is 0.
    const double rad = std::hypot(c.points[0].first - c.cx, c.points[0].second - c.cy);
    double nearest = 1e9;
    for (auto const& p : pts) {
        EXPECT_NEAR(std::hypot(p.x - c.cx, p.y - c.cy), rad, 1e-9);
        EXPECT_EQ(p.z, 5);
        nearest = std::min(nearest, std::hypot(p.x - c.through.first, p.y - c.through.second));
    }
    // 36 steps of an arc of at most a full turn: a point of the arc lies within one step.
    EXPECT_LT(nearest, rad * 2 * M_PI / 36);
    // The ends are the object's first and last points, in either order.
    auto isEnd = [&](API_Coord3D const& p) {
        for (auto const& e : {c.points.front(), c.points.back()})
            if (std::hypot(p.x - e.first, p.y - e.second) < 1e-9)
                return true;
        return false;
    };
    EXPECT_TRUE(isEnd(pts.front()));
    EXPECT_TRUE(isEnd(pts.back()));
    // Each end was compared with both points of the object, so two ends on the same point would
    // pass; this rules that out.
    EXPECT_GT(std::hypot(pts.front().x - pts.back().x, pts.front().y - pts.back().y), 1e-6);
}

// For a chord of 2 and a radius of √2 the centre lies √(2 - 1) = 1 from the middle of the chord.
// Seen from first to last point it is on the left for a positive radius, (1, 1), and on the right
// for a negative one, (1, -1). In a half circle the centre is the middle itself and the sign only
// decides the side the arc bulges to. The middle point of a BUEP can also force the long way, as
// from (3, 4) through (-5, 0) to (3, -4).
INSTANTIATE_TEST_SUITE_P(
    Arcs, SOSIArcs,
    testing::Values(ArcCase{"BuePositive", SOSI_Bue, {{0, 0}, {2, 0}}, std::sqrt(2.0), 1, 1, {1, 1 - std::sqrt(2.0)}},
                    ArcCase{"BueNegative", SOSI_Bue, {{0, 0}, {2, 0}}, -std::sqrt(2.0), 1, -1, {1, std::sqrt(2.0) - 1}},
                    ArcCase{"BueHalfCircle", SOSI_Bue, {{0, 0}, {2, 0}}, 1, 1, 0, {1, -1}},
                    ArcCase{"BueHalfCircleNegative", SOSI_Bue, {{0, 0}, {2, 0}}, -1, 1, 0, {1, 1}},
                    // Across angle 0 about its centre: the arc still takes the short way.
                    ArcCase{"BueAcrossZero", SOSI_Bue, {{1, -1}, {1, 1}}, std::sqrt(2.0), 0, 0, {std::sqrt(2.0), 0}},
                    ArcCase{"BuepCounterClockwise", SOSI_Buep, {{2, 0}, {0, 2}, {-2, 0}}, 0, 0, 0, {0, 2}},
                    ArcCase{"BuepClockwise", SOSI_Buep, {{-2, 0}, {0, 2}, {2, 0}}, 0, 0, 0, {0, 2}},
                    ArcCase{"BuepAcrossZero", SOSI_Buep, {{0, -2}, {2, 0}, {0, 2}}, 0, 0, 0, {2, 0}},
                    ArcCase{"BuepMajorArc", SOSI_Buep, {{3, 4}, {-5, 0}, {3, -4}}, 0, 0, 0, {-5, 0}}),
    [](testing::TestParamInfo<ArcCase> const& i) { return std::string(i.param.name); });

TEST(SOSIArcs, ArcsOfNoCentreAreEmpty)
{
    SOSIFileCls r;
    QM_Arc arc;
    // A radius under half the chord, a radius of 0, three points on a line, no chord.
    for (auto const& o : {ArcObject(SOSI_Bue, {{0, 0}, {2, 0}}, 0.5), ArcObject(SOSI_Bue, {{0, 0}, {2, 0}}, 0),
                          ArcObject(SOSI_Buep, {{0, 0}, {1, 0}, {2, 0}}), ArcObject(SOSI_Bue, {{1, 1}, {1, 1}}, 3)}) {
        r.ArcFromBUE(o, arc);
        // The radius 0 is what callers test. The centre must still be a number: for radius 0.5 and
        // half chord 1, the root of 0.25 - 1 would otherwise give NaN and spread into the extent.
        EXPECT_EQ(arc.radiusX, 0);
        EXPECT_FALSE(std::isnan(arc.origin.x));
    }
}

TEST(SOSIArcs, CirclesByCentreAndByThreePoints)
{
    SOSIFileCls r;
    QM_Arc arc;
    // The sign of the radius has no meaning for a full circle, so -2 gives 2. The angles run from
    // 0 to a full turn.
    r.CircleFromSIRKEL(ArcObject(SOSI_Sirkel, {{3, 4}}, -2), arc);
    EXPECT_EQ(arc.origin.x, 3);
    EXPECT_EQ(arc.origin.y, 4);
    EXPECT_EQ(arc.radiusX, 2);
    EXPECT_EQ(arc.begAng, 0);
    EXPECT_EQ(arc.endAng, 6.283185307179586);
    r.CircleFromSIRKEL(ArcObject(SOSI_Sirkelp, {{0, 0}, {1, 1}, {2, 0}}), arc);
    EXPECT_NEAR(arc.origin.x, 1, 1e-12);
    EXPECT_NEAR(arc.origin.y, 0, 1e-12);
    EXPECT_NEAR(arc.radiusX, 1, 1e-12);
    // The arc still holds radius 1 from the circle before, so this also shows that a circle
    // without a radius overwrites it with 0.
    r.CircleFromSIRKEL(ArcObject(SOSI_Sirkel, {{3, 4}}, 0), arc);
    EXPECT_EQ(arc.radiusX, 0);
}

TEST(SOSIArcs, ArcObjectsWithoutAnArcAreDroppedAndTheExtentHoldsOnlyRealPoints)
{
    SOSIFileCls r;
    r.files.emplace_back();
    kvinput::Failure why;
    // All three chords are written north first. Arc 1 has radius 0.5 for a chord of 2, arc 3 has
    // three equal points; only arc 2, a half circle between (100, 100) and (102, 100), can be
    // built.
    ASSERT_EQ(r.ReadBytes(".HODE\n...ENHET 1\n.BUE 1:\n..OBJTYPE B\n..RADIUS 0.5\n..N\xC3\x98H\n100 100 1\n100 102 1\n"
                          ".BUE 2:\n..OBJTYPE B\n..RADIUS 1\n..N\xC3\x98H\n100 100 1\n100 102 1\n"
                          ".BUEP 3:\n..OBJTYPE B\n..N\xC3\x98H\n100 100 1\n100 100 1\n100 100 1\n",
                          r.files[0], why),
              0);
    r.objTypes[0].import = true;
    r.ImportData();
    ASSERT_EQ(r.objects.size(), 1u);
    EXPECT_EQ(r.objects[0].id, "2");
    EXPECT_EQ(r.read, 3);
    EXPECT_EQ(r.imported, 1);
    // The box is computed from the imported objects, so this has to come after ImportData.
    r.ComputeBox();
    EXPECT_NEAR(r.extent.xmin, 100, 1e-9);
    EXPECT_NEAR(r.extent.xmax, 102, 1e-9);
    // The lowest y is 99, from the bulge of the half circle around (101, 100); both ends have y
    // 100. The extent thus follows the arc and not just the coordinates in the file.
    EXPECT_NEAR(r.extent.ymin, 99, 1e-9);
    EXPECT_NEAR(r.extent.ymax, 100, 1e-9);
}

TEST(SOSISplines, PointsAlongASplineRunFromItsFirstToItsLastPoint)
{
    kvtest::AddonSession session;
    SOSIFileCls r;
    SOSIData o;
    o.kind = SOSI_Bezier;
    // Seven coordinates are three points, at x 0, 3 and 6, with two controls between each pair.
    o.coords = Coords({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}});
    std::vector<API_Coord> points;
    std::vector<API_SplineDir> dirs;
    ASSERT_TRUE(r.SplineFromBEZIER(o, points, dirs));
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].x, 3);
    // The lengths are the distances from a point to its own controls. The first point has no
    // control before it and the last none after it, so those lengths are 0.
    EXPECT_EQ(dirs[0].lenPrev, 0);
    EXPECT_EQ(dirs[0].lenNext, 1);
    EXPECT_EQ(dirs[1].lenPrev, 1);
    EXPECT_EQ(dirs[2].lenNext, 0);
    for (auto const& d : dirs)
        EXPECT_EQ(d.dirAng, 0);
    std::vector<API_Coord3D> along;
    ASSERT_TRUE(r.SplineCosByNSubs(o, 6, along));
    // Six is the number of parts asked for, so at least seven points are expected; more are
    // accepted.
    ASSERT_GE(along.size(), 7u);
    EXPECT_EQ(along.front().x, 0);
    EXPECT_EQ(along.back().x, 6);
    for (std::size_t i = 1; i < along.size(); ++i) {
        // Strictly rising x also rules out a doubled point where two segments meet.
        EXPECT_GT(along[i].x, along[i - 1].x);
        EXPECT_NEAR(along[i].y, 0, 1e-9);
        // The input has height 1, but the points along the spline have height 0: heights are not
        // carried through this path.
        EXPECT_EQ(along[i].z, 0);
    }
}

// One point per height, a step of 1 apart in x. `x` moves the curve in both directions, since it
// is also the y of all its points.
SOSIData Kurve(std::vector<double> heights, double x = 0)
{
    SOSIData o;
    o.kind = SOSI_Kurve;
    for (std::size_t i = 0; i < heights.size(); ++i)
        o.coords.push_back({x + double(i), x, heights[i]});
    return o;
}

TEST(SOSIExtent, LevelCurvesAreCountedAndGiveTheAltitudeRange)
{
    SOSIFileCls r;
    // The third curve rises from 100 to 103 and is no level curve. It is not counted and does not
    // affect the altitudes, but its x of -3 still widens the extent.
    r.objects = {Kurve({100, 100}), Kurve({110, 110, 110}, 5), Kurve({100, 103}, -3)};
    r.ComputeBox();
    EXPECT_EQ(r.levelCurves, 2);
    EXPECT_EQ(r.firstAltitude, 100);
    EXPECT_EQ(r.finalAltitude, 110);
    EXPECT_EQ(r.extent.xmin, -3);
    EXPECT_EQ(r.extent.xmax, 7);
    // This box is kept for level curves only, so it starts at 0 where the general extent starts at
    // -3.
    EXPECT_EQ(r.levelMin.x, 0);
    r.objects.clear();
    r.ComputeBox();
    // Without level curves the two altitudes keep opposite start values, so code using them as a
    // range has to handle the empty case.
    EXPECT_EQ(r.firstAltitude, kImportEmptyMin);
    EXPECT_EQ(r.finalAltitude, -kImportEmptyMin);
}

TEST(SOSIExtent, ObjectsModeLeavesPointsAndTextsOut)
{
    SOSIFileCls r;
    SOSIData p;
    p.kind = SOSI_Punkt;
    p.coords = {{50, 50, 1}};
    r.objects = {p, Kurve({1, 1})};
    // Import kind 1 leaves the point at 50 out, so the curve's last x of 1 is the limit. Going
    // back to 0 and computing again takes the point in, which shows that each call starts afresh.
    r.importKind = 1;
    r.ComputeBox();
    EXPECT_EQ(r.extent.xmax, 1);
    r.importKind = 0;
    r.ComputeBox();
    EXPECT_EQ(r.extent.xmax, 50);
}

// The altitude range, the step `e` between levels, where 0 means no step, and the level curves
// before and after filtering.
struct AltitudeCase {
    char const* name;
    double first, final, e;
    std::vector<double> levels;  // one level curve per height
    std::vector<double> kept;
};

class SOSIAltitudeFilter : public testing::TestWithParam<AltitudeCase> {};

// Puts one level curve per height in the reader, filters, and reads back the heights that remain.
TEST_P(SOSIAltitudeFilter, KeepsTheLevelCurvesOnTheStepsAndEveryOtherObject)
{
    auto const& c = GetParam();
    SOSIFileCls r;
    for (double h : c.levels)
        r.objects.push_back(Kurve({h, h}));
    r.objects.push_back(Kurve({c.first, c.first + 3}));  // rising: always stays
    // ComputeBox writes the altitude range from the objects, so the case's own range has to be set
    // after it, or it would be overwritten.
    r.ComputeBox();
    r.altitudeFilter = true;
    r.firstAltitude = c.first;
    r.finalAltitude = c.final;
    r.equidistance = c.e;
    r.FilterKurve();
    ASSERT_FALSE(r.objects.empty());
    // The rising curve was added last and must still be there. The loop below stops before it, so
    // only level curves are compared.
    EXPECT_NE(r.objects.back().coords[0].z, r.objects.back().coords[1].z);
    std::vector<double> kept;
    for (std::size_t i = 0; i + 1 < r.objects.size(); ++i)
        kept.push_back(r.objects[i].coords[0].z);
    EXPECT_EQ(kept, c.kept);
}

// With range 100 to 110 and step 5, 102.5 lies between steps and 115 above the range. With step 0
// the range alone decides, so 102.5 stays within 101 to 109. For step 0.001, 9999.999 is step
// 9,999,999 and stays, while 5000.0005 is halfway between two steps and goes. The height 95 is a
// whole step away from 100 but below the range.
INSTANTIATE_TEST_SUITE_P(
    Steps, SOSIAltitudeFilter,
    testing::Values(AltitudeCase{"Steps", 100, 110, 5, {100, 102.5, 105, 110, 115}, {100, 105, 110}},
                    AltitudeCase{"RangeWithoutStep", 101, 109, 0, {100, 102.5, 105, 110}, {102.5, 105}},
                    // Ten million additions of 0.001 would drift past the tolerance.
                    AltitudeCase{"NoDriftOverManySteps", 0, 10000, 0.001, {9999.999, 5000.0005}, {9999.999}},
                    // 1e17 steps if they were counted one by one.
                    AltitudeCase{"FineStepOverAWideRange", 0, 1e10, 1e-7, {0.5, 12345.6789}, {0.5, 12345.6789}},
                    AltitudeCase{"BelowTheFirst", 100, 110, 5, {95}, {}}),
    [](testing::TestParamInfo<AltitudeCase> const& i) { return std::string(i.param.name); });

TEST(SOSIAltitudeFilter, WithoutAStepAndTheRangeAsReadNothingGoes)
{
    SOSIFileCls r;
    r.objects = {Kurve({100, 100}), Kurve({105, 105}), Kurve({110, 110})};
    // Sets the range to 100 to 110, as read. With no step either, the filter has nothing to select
    // by.
    r.ComputeBox();
    r.altitudeFilter = true;
    r.equidistance = 0;
    r.FilterKurve();
    EXPECT_EQ(r.objects.size(), 3u);
    r.altitudeFilter = false;
    // Steps of 50 from 100 would remove 105 and 110, so three curves left show that the switch
    // turns the whole filter off.
    r.equidistance = 50;
    r.FilterKurve();
    EXPECT_EQ(r.objects.size(), 3u);
}

}  // namespace
