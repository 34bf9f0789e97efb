// Free retaining walls: the side clicked and its arrow, the two edge lines and their heights on
// planar and creased terrains, arcs as chords, corners, the object and its links, and the
// refusals of the creation.
#include "ObstacleFixtures.h"

#include "AddonSession.h"

#include "Project.h"
#include "QM_General.h"

#include "API/Database.h"

#include <algorithm>
#include <functional>
#include <set>

namespace {

using namespace obstacletest;

// Compares plan position alone and ignores z, so a test that finds a vertex through it has to
// check the height separately. A difference equal to the tolerance already counts as apart.
bool Near(const API_Coord3D& a, const API_Coord3D& b, double tol = 1e-9)
{
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol;
}

// Makes one wall per case on a single terrain and takes the last entry of Walls() as the one just
// made. Both results of a click are checked: the side flag stored in the object, and the rubber
// lines drawn while the side was asked for.
TEST_F(ObstacleScenario, TheClickedSideSetsTheFlagAndTheArrowPointsToIt)
{
    MakeTerrain(false);
    kvhost::SetZoom({-20, -20, 20, 20});  // unit u = 0.025 * 40 = 1
    const double u = 1;
    struct Case {
        std::vector<API_Coord> line;
        API_Coord3D click;
        bool left;
    };
    // The side follows the sign of the cross product of the first segment and the vector to the
    // click. For the slanted line the direction is (3, 4): the click (0, 4) gives 3*3 - 4*(-1) =
    // 13, so left, and (4, 0) gives 3*(-1) - 4*3 = -15, so right. A product of zero, as at (12,
    // 0), has to count as right.
    const Case cases[] = {
        {{{0, 0}, {10, 0}}, {5, 1, 0}, true},
        {{{0, 0}, {10, 0}}, {5, -1, 0}, false},
        {{{0, 0}, {10, 0}}, {12, 0, 0}, false},  // on the first segment's line: right
        {{{1, 1}, {4, 5}}, {0, 4, 0}, true},
        {{{1, 1}, {4, 5}}, {4, 0, 0}, false},
    };
    for (const Case& c : cases) {
        // The log is emptied for each case, so that the single record expected below belongs to
        // this creation and index 0 is its side input.
        kvhost::ClearInputLog();
        const API_Guid line = MakePolyline(c.line);
        kvhost::PickOptions pick;
        // The cursor's path holds just the click point, hence exactly one rubber call to examine.
        pick.path = {c.click};
        ASSERT_EQ(WallAlong(line, c.click, pick), Err_None);
        const std::vector<API_Guid> walls = Walls();
        ASSERT_FALSE(walls.empty());
        EXPECT_EQ(LinesOf(walls.back()).leftSide, c.left ? 1 : 0) << c.click.x << "," << c.click.y;

        // The arrow drawn at the cursor: a thick shaft from the first vertex, then a head.
        ASSERT_EQ(kvhost::InputLog().size(), 1u);
        const kvhost::InputRecord& rec = kvhost::InputLog()[0];
        EXPECT_EQ(rec.request.prompt, "Define the direction");
        ASSERT_EQ(rec.calls.size(), 1u);
        const std::vector<API_RubberLineType>& l = rec.calls[0].lines;
        // Four lines make the arrow: the shaft, the base of the head and the two sides that close
        // it.
        ASSERT_EQ(l.size(), 4u);
        const API_Coord p0 = c.line[0], p1 = c.line[1];
        const double len = std::hypot(p1.x - p0.x, p1.y - p0.y);
        const API_Coord d{(p1.x - p0.x) / len, (p1.y - p0.y) / len};
        const double s = c.left ? 1 : -1;  // along the left normal
        // The direction turned a quarter counter-clockwise, negated for a right-hand wall. On the
        // slanted line d is (0.6, 0.8), so the left normal is (-0.8, 0.6) and the tip at 1.5 lies
        // at (1 - 1.2, 1 + 0.9) = (-0.2, 1.9).
        const API_Coord nrm{-d.y * s, d.x * s};
        // Takes the distance away from the polyline first and the distance along it second. For
        // the horizontal line with a left wall, at(1.1, 0.2) is the point (0.2, 1.1).
        auto at = [&](double across, double along) {
            return API_Coord3D{p0.x + across * nrm.x + along * d.x, p0.y + across * nrm.y + along * d.y, 0};
        };
        EXPECT_TRUE(Near(l[0].c1, {p0.x, p0.y, 0}));
        EXPECT_TRUE(Near(l[0].c2, at(1.1 * u, 0)));
        EXPECT_EQ(l[0].lineThick, 2);
        // The head's base is 0.4 u wide across the shaft; its tip 1.5 u from the polyline.
        const bool firstPlus = Near(l[1].c1, at(1.1 * u, 0.2 * u));
        // The head's base may be drawn from either end. Whichever end comes first fixes what the
        // other checks expect, so the order of the two stays free but they can't coincide.
        EXPECT_TRUE(firstPlus || Near(l[1].c1, at(1.1 * u, -0.2 * u)));
        EXPECT_TRUE(Near(l[1].c2, at(1.1 * u, firstPlus ? -0.2 * u : 0.2 * u)));
        // Each side of the head has to start at its own end of the base; both then meet at the
        // tip, which closes the triangle.
        EXPECT_TRUE(Near(l[2].c1, l[1].c1));
        EXPECT_TRUE(Near(l[3].c1, l[1].c2));
        for (int k : {2, 3})
            EXPECT_TRUE(Near(l[std::size_t(k)].c2, at(1.5 * u, 0)));
        for (int k : {1, 2, 3})
            EXPECT_EQ(l[std::size_t(k)].lineThick, 1);
    }
}

// Checks one straight wall completely: both edge lines, the heights, the object's placement, its
// parameters and its links. The terrain is a plane, so the expected height at a point is simply
// kPlane there.
TEST_F(ObstacleScenario, AStraightWallLiesBesideThePolylineOnThePlaneInOneStep)
{
    MakeTerrain(true);
    // Both passes share one terrain and the first wall stays, so wall count and undo depth are
    // compared with values taken at the start of the pass.
    for (bool left : {true, false}) {
        const API_Guid line = MakePolyline({{0, 0}, {10, 0}});
        // Kept to show that the same preview object is still there afterwards; a rebuilt preview
        // would carry another guid.
        const API_Guid contourBefore = ContourObjects().front();
        const std::size_t depth = kvhost::UndoDepth();
        const std::size_t before = Walls().size();
        ASSERT_EQ(WallAlong(line, {5, left ? 1.0 : -1.0, 0}), Err_None);
        EXPECT_EQ(kvhost::UndoDepth(), depth + 1) << "one user action, one step";
        const std::vector<API_Guid> walls = Walls();
        ASSERT_EQ(walls.size(), before + 1);
        const API_Guid g = walls.back();
        const WallLines w = LinesOf(g);
        // Base line 0.001 away from the wall, back line t toward it.
        const std::vector<QM_Coord3DLong>& base = left ? w.right : w.left;
        // The base line lies on the side away from the wall, so a left wall has its base in the
        // right-hand list and its back in the left-hand one. The roles swap for a right wall, and
        // so do the signs of the expected y values.
        const std::vector<QM_Coord3DLong>& back = left ? w.left : w.right;
        const double baseY = left ? -kBaseOffset : kBaseOffset, backY = left ? kThickness : -kThickness;
        // At least two and not exactly two, because the base line may gain vertices where it
        // crosses edges of the terrain.
        ASSERT_GE(base.size(), 2u);
        ASSERT_EQ(back.size(), base.size()) << "a back vertex opposite every base vertex";
        EXPECT_NEAR(base.front().coord.x, 0, 1e-9);
        EXPECT_NEAR(base.back().coord.x, 10, 1e-9);
        for (std::size_t i = 0; i < base.size(); ++i) {
            EXPECT_NEAR(base[i].coord.y, baseY, 1e-9) << i;
            // The base takes the terrain's height at its own offset position, not at the
            // polyline's. The back line copies that height instead of sampling the plane at its
            // own y, hence the comparison with base[i] below and not with kPlane.
            EXPECT_NEAR(base[i].coord.z, kPlane(base[i].coord.x, base[i].coord.y), 1e-9) << i;
            EXPECT_NEAR(back[i].coord.y, backY, 1e-9) << i;
            EXPECT_NEAR(back[i].coord.x, base[i].coord.x, 1e-9) << i;
            EXPECT_NEAR(back[i].coord.z, base[i].coord.z, 1e-12) << "opposite vertices share the height";
            if (i > 0) {
                EXPECT_GT(base[i].coord.x, base[i - 1].coord.x) << "in the polyline's direction";
            }
        }
        // The object stands at the right-hand line's first vertex at the terrain's level.
        API_Element e = Get(g);
        // The right-hand line gives the insertion point for both kinds of wall, although it is the
        // base line of a left wall and the back line of a right one.
        const std::vector<QM_Coord3DLong>& rightLine = w.right;
        EXPECT_NEAR(e.object().pos.x, rightLine.front().coord.x, 1e-9);
        EXPECT_NEAR(e.object().pos.y, rightLine.front().coord.y, 1e-9);
        EXPECT_NEAR(e.object().level, mesh.mesh().level, 1e-12);
        EXPECT_EQ(e.header.floorInd, mesh.header.floorInd);
        // The polyline is stored as drawn, without either offset. A later update can start from it
        // and lay both edge lines out again.
        ASSERT_EQ(w.original.size(), 2u);
        EXPECT_NEAR(w.original[0].coord.x, 0, 1e-9);
        EXPECT_NEAR(w.original[0].coord.y, 0, 1e-9);
        EXPECT_NEAR(w.original[1].coord.x, 10, 1e-9);
        // An attached wall holds 0 here, while a copy that has left its terrain holds -1. ZZYZX
        // carries the height setting, 0.5 by default.
        EXPECT_EQ(Real(g, "IDterrain"), 0);
        EXPECT_DOUBLE_EQ(Real(g, "ZZYZX"), 0.5);
        // Linked to its terrain, which trims it.
        UserData link;
        // The object's user data is read into link by this call, so it has to succeed before
        // terrainLink is looked at.
        ASSERT_TRUE(link.IsEntity(Entity_Obstacle, e.header, false));
        EXPECT_TRUE(QM_General::StringToGuid(link.terrainLink) == mesh.header.guid);
        GS::Array<API_Guid> operators;
        ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperators(g, &operators));
        ASSERT_EQ(operators.GetSize(), 1u);
        EXPECT_TRUE(operators[0] == mesh.header.guid);
        // A free wall leaves the terrain's preview as it was.
        EXPECT_TRUE(ContourObjects().front() == contourBefore);
    }
}

// The polyline has vertices at x = 0 and x = 10 only, while the terrain bends at x = 5. Without an
// inserted vertex the foot would run straight between the end heights and miss the height of 10 at
// the crease.
TEST_F(ObstacleScenario, OnACreaseTheBaseLineGainsAVertexWithItsHeight)
{
    MakeCreaseTerrain();
    const API_Guid line = MakePolyline({{0, 0}, {10, 0}});
    ASSERT_EQ(WallAlong(line, {5, 1, 0}), Err_None);
    const WallLines w = LinesOf(Walls().back());
    // Set when a base vertex within 1e-7 of the crease turns up. Without it the loop could pass on
    // the two end vertices alone.
    bool onCrease = false;
    for (const QM_Coord3DLong& p : w.right) {
        EXPECT_NEAR(p.coord.z, Crease(p.coord.x), 1e-9) << p.coord.x;
        if (std::fabs(p.coord.x - 5) < 1e-7) {
            onCrease = true;
            EXPECT_NEAR(p.coord.z, 10, 1e-9);
        }
    }
    EXPECT_TRUE(onCrease) << "the wall's foot follows the crease";
    // Each base vertex has its opposite on the back line with its height.
    ASSERT_EQ(w.left.size(), w.right.size());
    for (std::size_t i = 0; i < w.right.size(); ++i) {
        EXPECT_NEAR(w.left[i].coord.x, w.right[i].coord.x, 1e-9);
        EXPECT_NEAR(w.left[i].coord.z, w.right[i].coord.z, 1e-12);
    }
}

// The arc from (0, 0) to (8, 0) turns through 90 degrees about (4, 4), so its radius is the square
// root of 32, about 5.66. Six chords cover 15 degrees each and three cover 30, and n chords need n
// + 1 stored vertices.
TEST_F(ObstacleScenario, ArcsBecomeAsManyChordsAsTheResolutionSays)
{
    MakeTerrain(false);
    struct Case {
        short resolution;
        std::size_t chords;
    };
    for (const Case c : {Case{6, 6}, Case{3, 3}}) {
        // The creation starts from the global settings, so the resolution is set there and not on
        // a wall object.
        gMain.obstacleData.resolution = c.resolution;
        const API_Guid line = MakePolyline({{0, 0}, {8, 0}}, {{1, 2, kQM_Pi / 2}});
        ASSERT_EQ(WallAlong(line, {4, 6, 0}), Err_None);
        const WallLines w = LinesOf(Walls().back());
        ASSERT_EQ(w.original.size(), c.chords + 1) << c.resolution;
        // The chords' vertices lie on the arc at equal angles.
        const API_Coord centre{4, 4};
        const double r = std::hypot(4, 4);
        for (const QM_CoordLong& p : w.original) {
            EXPECT_NEAR(std::hypot(p.coord.x - centre.x, p.coord.y - centre.y), r, 1e-9);
            EXPECT_EQ(p.status, 0);
        }
        // All vertices lie on one circle, so equal chord lengths mean equal angles. Comparing each
        // chord with the next is enough to make them all equal.
        for (std::size_t i = 1; i + 1 < w.original.size(); ++i) {
            const API_Coord a = w.original[i - 1].coord, b = w.original[i].coord, n = w.original[i + 1].coord;
            EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), std::hypot(n.x - b.x, n.y - b.y), 1e-9);
        }
        EXPECT_NEAR(w.original.back().coord.x, 8, 1e-9);
        EXPECT_NEAR(w.original.back().coord.y, 0, 1e-9);
    }
}

// The chords walk the arc the way its middle point says; a resolution below 1 (which the dialog
// does not let through) still joins the arc's ends.
TEST_F(ObstacleScenario, ChordsFollowTheArcsTurn)
{
    struct Case {
        short resolution;
        API_Coord mid;
        std::vector<API_Coord> expected;
    };
    // Sine and cosine of 45 degrees: a half circle in four chords has its vertices 45 degrees
    // apart.
    const double h = std::sqrt(0.5);
    // The first two arcs share ends, centre, radius and resolution and differ in the middle point
    // alone, so only that point can decide the turn.
    const Case cases[] = {
        {4, {0, 1}, {{1, 0}, {h, h}, {0, 1}, {-h, h}, {-1, 0}}},     // counter-clockwise over the top
        {4, {0, -1}, {{1, 0}, {h, -h}, {0, -1}, {-h, -h}, {-1, 0}}}, // middle left of the chord: clockwise
        {0, {0, 1}, {{1, 0}, {-1, 0}}},
    };
    for (const Case& c : cases) {
        gMain.obstacleData.resolution = c.resolution;
        ObstacleCls wall;
        // The false marks the side as an arc, in contrast to the straight sides built by Chain.
        // Its middle point, centre and radius follow.
        wall.primPolys.AddData(PrimPoly{{1, 0}, {-1, 0}, false, c.mid, {0, 0}, 1}, -1);
        // Works in place: the arc in primPolys is replaced by its chords, and coords receives
        // their vertices, one more than there are chords. Resolution 4 gives 4 sides and 5 points,
        // resolution 0 gives 1 side and 2 points.
        wall.ToSegments();
        ASSERT_EQ(wall.primPolys.count, QM_Long(c.expected.size() - 1)) << c.resolution;
        ASSERT_EQ(wall.coords.count, QM_Long(c.expected.size()));
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_NEAR((*wall.coords.handle)[i].coord.x, c.expected[i].x, 1e-12) << i;
            EXPECT_NEAR((*wall.coords.handle)[i].coord.y, c.expected[i].y, 1e-12) << i;
        }
    }
}

// With the wall on the outer side, the back line runs farther around the corner than the base
// line. It therefore needs two points there for the one base corner: its own corner, and the point
// straight across from the base corner.
TEST_F(ObstacleScenario, ACornerGivesTheBackLineThePointOppositeTheBaseCorner)
{
    MakeTerrain(false);
    // The wall on the outer side of a left turn.
    const API_Guid line = MakePolyline({{0, 0}, {6, 0}, {6, 6}});
    ASSERT_EQ(WallAlong(line, {3, -1, 0}), Err_None);
    const WallLines w = LinesOf(Walls().back());
    const std::vector<QM_Coord3DLong>& base = w.left;
    const std::vector<QM_Coord3DLong>& back = w.right;
    // The base line lies inside the turn: y is kBaseOffset along the first side and x is 6 -
    // kBaseOffset along the second, and this is where the two meet.
    const API_Coord3D corner{6 - kBaseOffset, kBaseOffset, 0};
    auto found = std::find_if(base.begin(), base.end(), [&](const QM_Coord3DLong& p) { return Near(p.coord, corner); });
    ASSERT_NE(found, base.end());
    // Across from the base corner on the second side, x is the back line's 6 + kThickness and y
    // stays that of the base corner.
    const API_Coord3D opposite{6 + kThickness, kBaseOffset, 0};
    auto extra =
        std::find_if(back.begin(), back.end(), [&](const QM_Coord3DLong& p) { return Near(p.coord, opposite); });
    ASSERT_NE(extra, back.end()) << "the point opposite the base corner on the following side";
    EXPECT_NEAR(extra->coord.z, found->coord.z, 1e-12);
    // The back line's own corner, where its two offset sides meet.
    const API_Coord3D ownCorner{6 + kThickness, -kThickness, 0};
    EXPECT_NE(std::find_if(back.begin(), back.end(), [&](const QM_Coord3DLong& p) { return Near(p.coord, ownCorner); }),
              back.end());
}

// Calls CreateFromPolyline directly, so that each way of stopping can be told by its return code.
// In every case the number of elements and the undo depth have to stay as they were.
TEST_F(ObstacleScenario, RefusalsEndTheCreationAndMakeNothing)
{
    MakeTerrain(false);
    const API_Guid open = MakePolyline({{0, 0}, {10, 0}});
    const API_Guid closedLine = MakePolyline({{0, 0}, {10, 0}, {10, 5}, {0, 0}});
    struct Case {
        const char* name;
        API_Guid line;
        // Run just before the creation to queue the user's answers or a failure. The closed
        // polyline queues nothing, because its refusal has to come before a dialog opens.
        std::function<void()> script;
        CodeErrs expected;
    };
    // Cancelling is a normal end and gives Err_None both in the dialog and at the side input. A
    // side input that fails instead of being cancelled gives Err_InsertDirection, so the two must
    // not be treated alike.
    const Case cases[] = {
        {"closed polyline, before any dialog", closedLine, [] {}, Err_PolygonMustBeOpen},
        {"dialog cancelled", open, [&] { user->Dialog(kObstacleCompact).Cancel(); }, Err_None},
        {"side input cancelled", open,
         [&] {
             user->Dialog(kObstacleCompact).OK();
             kvhost::Inputs().Cancel();
         },
         Err_None},
        {"side input failed", open,
         [&] {
             user->Dialog(kObstacleCompact).OK();
             session.FailNext("ACAPI_Interface_GetPoint", APIERR_GENERAL);
         },
         Err_InsertDirection},
    };
    for (const Case& c : cases) {
        c.script();
        const std::size_t elements = kvhost::AllElements().size(), depth = kvhost::UndoDepth();
        ObstacleCls wall;
        API_Element e = Get(c.line);
        EXPECT_EQ(wall.CreateFromPolyline(e, mesh), c.expected) << c.name;
        // Drops a planned failure that was not used up, so it can't reach the counts below or the
        // next case.
        session.ClearFailures();
        EXPECT_EQ(kvhost::AllElements().size(), elements) << c.name;
        EXPECT_EQ(kvhost::UndoDepth(), depth) << c.name;
    }
}

// The object step has two parts that can fail here, making the element and linking it to the
// terrain. Callers see the same code for both.
TEST_F(ObstacleScenario, AFailingObjectStepGives43)
{
    MakeTerrain(false);
    const API_Guid line = MakePolyline({{0, 0}, {10, 0}});
    for (const char* service : {"ACAPI_Element_Create", "ACAPI_Element_SolidLink_Create"}) {
        // Queued for each pass, since either failure comes after the settings and the side have
        // been confirmed.
        Confirm({5, 1, 0});
        session.FailNext(service, APIERR_GENERAL);
        ObstacleCls wall;
        API_Element e = Get(line);
        EXPECT_EQ(wall.CreateFromPolyline(e, mesh), Err_ObjectModifyCreate) << service;
        session.ClearFailures();
        // Cleared by hand after each attempt, so that the next pass does not start with the flag
        // of the one before.
        gIsCreating = false;
    }
}

}  // namespace

namespace {

using namespace obstacletest;

// Joins consecutive points with straight sides: n points give n - 1 sides, and none or one gives
// an empty list. The test is written i + 1 < size because size - 1 would wrap around for an empty
// vector.
QM_List<PrimPoly> Chain(const std::vector<API_Coord>& pts)
{
    QM_List<PrimPoly> out;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
        out.AddData(PrimPoly{pts[i], pts[i + 1], true, {0, 0}, {0, 0}, 0}, -1);
    return out;
}

// Gives each point status 0 and keeps the order, so index i here is the start of side i in a Chain
// over the same points.
QM_List<QM_Coord3DLong> Vertices(const std::vector<API_Coord3D>& pts)
{
    QM_List<QM_Coord3DLong> out;
    for (const API_Coord3D& p : pts)
        out.AddData(QM_Coord3DLong{p, 0}, -1);
    return out;
}

// Terrain vertices closer than 0.01 in both directions are one, with the higher height; those
// on the line (within 1e-7) are inserted by their distance from their side's start.
TEST(ObstacleRefinement, CoincidentVerticesMergeAndLocatedOnesGoInByDistance)
{
    // These steps are pure list work, so a session is enough and no terrain is made.
    kvtest::AddonSession session;
    ObstacleCls wall;
    QM_List<API_Coord3D> v;
    for (API_Coord3D p : std::vector<API_Coord3D>{
             {7, 0, 3}, {2, 0, 1}, {2.005, 0.005, 4}, {5, 5e-8, 2}, {5, 1, 9}, {12, 0, 6}, {0, 0, 8}})
        v.AddData(p, -1);
    // Merges in place. (2, 0, 1) and (2.005, 0.005, 4) differ by 0.005 in both directions, so they
    // become one vertex that keeps the first one's position and the second one's height: (2, 0,
    // 4). Seven vertices become six.
    wall.CosRemove(v);
    ASSERT_EQ(v.count, 6);
    EXPECT_DOUBLE_EQ((*v.handle)[1].z, 4) << "the higher of the two";

    QM_List<PrimPoly> prims = Chain({{0, 0}, {10, 0}, {10, 10}});
    QM_List<long> where;
    // Writes one entry per vertex, the index of the side it lies on or -1. (5, 5e-8) is within
    // 1e-7 of side 0, while (5, 1) is off the line and (12, 0) is on its extension but past its
    // end.
    ASSERT_TRUE(wall.CosLocate(v, prims, where));
    const std::vector<long> expected{0, 0, 0, -1, -1, 0};
    ASSERT_EQ(where.count, QM_Long(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ((*where.handle)[i], expected[i]) << i;

    QM_List<QM_Coord3DLong> cos = Vertices({{0, 0, 10}, {10, 0, 11}, {10, 10, 12}});
    // The three usable vertices arrive at distances 7, 2 and 5 and have to go in as 2, 5 and 7.
    // The one at (0, 0) is dropped and the start keeps its height 10 instead of 8. Sides are split
    // along with the vertices, so six vertices leave five sides.
    ASSERT_TRUE(wall.CosAdd(v, cos, prims, where));
    // (0, 0) is the side's start already.
    const std::vector<API_Coord3D> line{{0, 0, 10}, {2, 0, 4}, {5, 5e-8, 2}, {7, 0, 3}, {10, 0, 11}, {10, 10, 12}};
    ASSERT_EQ(cos.count, QM_Long(line.size()));
    ASSERT_EQ(prims.count, QM_Long(line.size() - 1));
    for (std::size_t i = 0; i < line.size(); ++i) {
        EXPECT_NEAR((*cos.handle)[i].coord.x, line[i].x, 1e-12) << i;
        EXPECT_DOUBLE_EQ((*cos.handle)[i].coord.z, line[i].z) << i;
    }
    // With no terrain vertices at all the call returns false.
    QM_List<API_Coord3D> none;
    EXPECT_FALSE(wall.CosLocate(none, prims, where));
}

// A back line with fewer vertices than the base line takes the base heights only as far as it
// reaches.
TEST_F(ObstacleScenario, ABackLineShorterThanTheBaseLineTakesHeightsAsFarAsItReaches)
{
    // The four base vertices at x = 0, 3, 6 and 9 face two back vertices at x = 0 and 9. Heights
    // pass by index and not by position, so the loop over the base has to stop at the end of the
    // back line.
    MakeTerrain(false);
    ObstacleCls wall;
    // Loads the terrain's geometry into the wall, which HeightsNew then samples.
    ASSERT_TRUE(wall.FillTerrainData(mesh, false));
    wall.primPolys = Chain({{0, 0}, {3, 0}, {6, 0}, {9, 0}});
    wall.coords3D = Vertices({{0, 0, 0}, {3, 0, 0}, {6, 0, 0}, {9, 0, 0}});
    wall.backPrims = Chain({{0, 1}, {9, 1}});
    wall.backCoords = Vertices({{0, 1, 0}, {9, 1, 0}});
    bool ok = false;
    // The heights are computed inside a command. The command itself reports NoError, so the step's
    // own result leaves through ok.
    ASSERT_EQ(NoError, kvtest::InCommand([&] {
        ok = wall.HeightsNew(true);
        return NoError;
    }));
    ASSERT_TRUE(ok);
    // Back vertex j has the height of base vertex j as it was before the refinement.
    ASSERT_EQ(wall.backCoords.count, 2);
    EXPECT_NEAR((*wall.backCoords.handle)[0].coord.z, kPlane(0, 0), 1e-9);
    // This vertex stands at x = 9 but takes the height of base vertex 1, which is at x = 3.
    EXPECT_NEAR((*wall.backCoords.handle)[1].coord.z, kPlane(3, 0), 1e-9);
    // Addressed from the end, because refinement may have inserted vertices before it.
    EXPECT_NEAR((*wall.coords3D.handle)[wall.coords3D.count - 1].coord.z, kPlane(9, 0), 1e-9);
}

}  // namespace
