// Retaining walls as obstacles of roads and plateaus: the lists of every object of the host, the
// preview refreshed, the removal by a picked hotspot, the refused clicks and stored lists, and
// the host refusing the change.
#include "ObstacleFixtures.h"

#include "PlateauFixtures.h"

#include "Main.h"
#include "Project.h"

#include "Drawing.h"
#include "LibParts.h"

#include <functional>

namespace {

using namespace obstacletest;

// Attaches retaining walls to a road or plateau, removes them again by a pick, and compares the
// obstacle lists stored on the host's cut, fill and result objects. A list holds one vertex count
// per obstacle and the vertices of all obstacles in one row, relative to the host's position.
// Attaching makes a wall and then changes the host's parameters; removing switches the vertex
// display on, asks for a pick, switches it off and writes the shortened lists back. The tests
// script user input and host failures beforehand, then check lists, walls, display and undo depth.
const char* const kBeside = "You must click on an obstacle associated with the selected excavation/road.";

// The fixture supplies the road most tests use as host. MakeRoad has to run first, since
// ExpectLists reads the objects it stores.
class ObstacleHosts : public ObstacleScenario {
protected:
    RoadObjects road;

    // The terrain with its preview and a road of width 4 along y = 0 from x = 0 to 10; its
    // objects stand at (0, 2).
    void MakeRoad()
    {
        // A failed assertion in this helper leaves the helper but not the test that called it, so
        // the later errors of such a test are consequences.
        MakeTerrain(true);
        ASSERT_EQ(RoadAlong(MakePolyline({{0, 0}, {10, 0}}), 4, 2), Err_None);
        road = Roads();
        ASSERT_EQ(road.result.size(), 1u);
    }

    // Expected nodes are relative to the road at (0, 2): a wall vertex drawn at (2, 1) is stored
    // as (2, -1).
    void ExpectLists(const std::vector<QM_Long>& counts, const std::vector<API_Coord>& nodes)
    {
        for (const std::vector<API_Guid>* role : {&road.cut, &road.fill, &road.result}) {
            const ObstacleLists l = ObstaclesOf(role->front());
            EXPECT_EQ(l.counts, counts);
            // Protects the indexing below; on a mismatch the remaining objects are not compared.
            ASSERT_EQ(l.nodes.size(), nodes.size());
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                EXPECT_NEAR(l.nodes[i].coord.x, nodes[i].x, 1e-9) << i;
                EXPECT_NEAR(l.nodes[i].coord.y, nodes[i].y, 1e-9) << i;
            }
        }
    }
};

TEST_F(ObstacleHosts, AttachingTwiceGivesTwoEntriesOnEveryObjectOfTheRoad)
{
    MakeRoad();
    const API_Guid line = MakePolyline({{2, 1}, {8, 1}});
    for (int k = 0; k < 2; ++k) {
        // Taken anew in each pass, because the refresh replaces the preview element and the old
        // identifier no longer names the current one.
        const API_Guid preview = ContourObjects().front();
        const std::size_t depth = kvhost::UndoDepth();
        ASSERT_EQ(WallOn(line, road.result[0], Entity_Road, {5, 1.5, 0}), Err_None);
        // Wall, host parameters and preview together must cost the user a single undo.
        EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
        EXPECT_FALSE(ContourObjects().front() == preview) << "attaching refreshes the preview";
    }
    EXPECT_EQ(Walls().size(), 2u);
    // Relative to the road's position, no rotation.
    ExpectLists({2, 2}, {{2, -1}, {8, -1}, {2, -1}, {8, -1}});
}

TEST_F(ObstacleHosts, TheHostReceivesTheArcWhileTheWallHoldsItsChords)
{
    MakeRoad();
    // Six chords need seven vertices, which is the size expected of the wall's line at the end,
    // while the road stores three vertices for the same arc.
    gMain.obstacleData.resolution = 6;
    const API_Guid line = MakePolyline({{2, 1}, {6, 1}}, {{1, 2, kQM_Pi / 2}});
    ASSERT_EQ(WallOn(line, road.result[0], Entity_Road, {4, 3, 0}), Err_None);
    const ObstacleLists l = ObstaclesOf(road.result[0]);
    ASSERT_EQ(l.counts, std::vector<QM_Long>{3});
    ASSERT_EQ(l.nodes.size(), 3u);
    EXPECT_EQ(l.nodes[0].status, 0);
    EXPECT_EQ(l.nodes[1].status, 2) << "the arc's middle point";
    EXPECT_EQ(l.nodes[2].status, 0);
    EXPECT_NEAR(l.nodes[2].coord.x, 6, 1e-9);
    EXPECT_NEAR(l.nodes[2].coord.y, -1, 1e-9);
    EXPECT_EQ(LinesOf(Walls().back()).original.size(), 7u);
}

TEST_F(ObstacleHosts, APlateauTakesTheObstacleToo)
{
    MakeTerrain(false);
    DiggingCls fresh;
    // Puts a new object's default data into the global settings, so the plateau does not depend on
    // what was stored there before.
    gMain.diggingData = fresh.data;
    // The answer is queued before CreateFromHatch, which opens the dialog.
    user->Dialog(plateautest::kPlateauCompact).OK();
    DiggingCls plateau;
    API_Element fill = Get(coretest::MakeFill({{2, -3}, {12, -3}, {12, 3}, {2, 3}, {2, -3}}));
    ASSERT_EQ(plateau.CreateFromHatch(fill, mesh), Err_None);
    // The flag is global and is cleared by hand before the wall is created in the same test.
    gIsCreating = false;
    const RoadObjects p = plateautest::Plateaus();
    ASSERT_EQ(p.result.size(), 1u);
    // The position is read from the plateau instead of being assumed, and the expected vertices
    // are computed from it.
    const API_Coord pos = Get(p.result[0]).object().pos;
    ASSERT_EQ(WallOn(MakePolyline({{4, 0}, {9, 0}}), p.result[0], Entity_Plateau, {6, 1, 0}), Err_None);
    for (const API_Guid& g : {p.cut[0], p.fill[0], p.result[0]}) {
        const ObstacleLists l = ObstaclesOf(g);
        ASSERT_EQ(l.counts, std::vector<QM_Long>{2});
        EXPECT_NEAR(l.nodes[0].coord.x, 4 - pos.x, 1e-9);
        EXPECT_NEAR(l.nodes[1].coord.y, 0 - pos.y, 1e-9);
    }
}

TEST_F(ObstacleHosts, RemovingTheSecondOfThreeShiftsTheThird)
{
    MakeRoad();
    ASSERT_EQ(WallOn(MakePolyline({{1, 1}, {3, 1}}), road.result[0], Entity_Road, {2, 1.5, 0}), Err_None);
    // With three vertices between two obstacles of two, the counts are 2, 3, 2. A removal that
    // assumed equal lengths would cut the row in the wrong place.
    ASSERT_EQ(WallOn(MakePolyline({{4, 1}, {5, 0}, {6, 1}}), road.result[0], Entity_Road, {5, 1.5, 0}), Err_None);
    ASSERT_EQ(WallOn(MakePolyline({{7, -1}, {9, -1}}), road.result[0], Entity_Road, {8, -0.5, 0}), Err_None);
    const API_Guid preview = ContourObjects().front();
    kvhost::PickOptions pick;
    // The road shows its obstacle vertices while the user picks.
    pick.during = [&] { EXPECT_EQ(Real(road.result[0], "cancella_obs"), 1); };
    // The point lies next to (5, 0), the fourth vertex in the row. The first obstacle covers two
    // vertices and the second the next three, so this names the second.
    kvhost::Inputs().PointOn(road.result[0], {5.1, 0.1, 0}, pick);
    const std::size_t depth = kvhost::UndoDepth();
    EXPECT_EQ(Remove(road.result[0], Entity_Road), Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    // The third wall, drawn from (7, -1) to (9, -1), moves up unchanged as (7, -3) and (9, -3).
    ExpectLists({2, 2}, {{1, -1}, {3, -1}, {7, -3}, {9, -3}});
    EXPECT_EQ(Real(road.result[0], "cancella_obs"), 0);
    EXPECT_EQ(Walls().size(), 3u) << "the walls stay";
    EXPECT_FALSE(ContourObjects().front() == preview);
}

TEST_F(ObstacleHosts, ACancelledPickResetsTheDisplayAndChangesNothingElse)
{
    MakeRoad();
    ASSERT_EQ(WallOn(MakePolyline({{2, 1}, {8, 1}}), road.result[0], Entity_Road, {5, 1.5, 0}), Err_None);
    kvhost::Inputs().Cancel();
    // The depth is taken after the wall is attached, so it measures the removal alone.
    const std::size_t depth = kvhost::UndoDepth();
    // Cancelling counts as success, unlike a pick that fails.
    EXPECT_EQ(Remove(road.result[0], Entity_Road), Err_None);
    EXPECT_EQ(Real(road.result[0], "cancella_obs"), 0);
    ExpectLists({2}, {{2, -1}, {8, -1}});
    EXPECT_EQ(kvhost::UndoDepth(), depth) << "no step is left of the pick";
}

TEST_F(ObstacleHosts, AClickBesideTheRoadIsRefusedAndAskedAgain)
{
    MakeRoad();
    ASSERT_EQ(WallOn(MakePolyline({{2, 1}, {8, 1}}), road.result[0], Entity_Road, {5, 1.5, 0}), Err_None);
    ASSERT_EQ(WallOn(MakePolyline({{2, -1}, {8, -1}}), road.result[0], Entity_Road, {5, -1.5, 0}), Err_None);
    // Inputs and alerts are consumed in the order they are queued: two refused clicks with their
    // alerts, then a valid one, all within one call of Remove.
    kvhost::Inputs().Point({-3, 8, 0});
    user->Alert(1, kBeside);
    kvhost::Inputs().PointOn(Walls().front(), {5, 1.1, 0});  // another element: refused as well
    user->Alert(1, kBeside);
    // Close to (8, -1), the end of the second wall. What remains is the first wall, whose stored
    // (2, -1) and (8, -1) happen to look like the drawn coordinates of the removed one.
    kvhost::Inputs().PointOn(road.result[0], {7.9, -1.1, 0});
    EXPECT_EQ(Remove(road.result[0], Entity_Road), Err_None);
    ExpectLists({2}, {{2, -1}, {8, -1}});
}

TEST_F(ObstacleHosts, RefusedRemovalsChangeNothing)
{
    MakeRoad();
    // No obstacle yet.
    EXPECT_EQ(Remove(road.result[0], Entity_Road), Err_NoObstacles);
    ASSERT_EQ(WallOn(MakePolyline({{2, 1}, {8, 1}}), road.result[0], Entity_Road, {5, 1.5, 0}), Err_None);

    // A pick past the last obstacle vertex names no obstacle: a drawing with more hotspots.
    kvhost::SetDrawingStandIn(LibPartName(LibParts::Road), [](const API_Element&, kvhost::PrimBuilder& out) {
        // Three hotspots are drawn while the road stores two obstacle vertices, so the last one,
        // at (50, 50), has no obstacle to belong to.
        for (double x : {40.0, 45.0, 50.0})
            out.Point({x, x});
    });
    kvhost::Inputs().PointOn(road.result[0], {50, 50, 0});
    EXPECT_EQ(Remove(road.result[0], Entity_Road), Err_DeleteObstacle);
    EXPECT_EQ(Real(road.result[0], "cancella_obs"), 0);
    ExpectLists({2}, {{2, -1}, {8, -1}});

    // Stored counts that run past the stored vertices.
    API_Element result = Get(road.result[0]);
    // The counts are written straight into the road's parameters, since attaching would keep
    // counts and vertices in step. They claim 2 + 5 = 7 vertices where two are stored.
    ASSERT_EQ(NoError, kvtest::InCommand([&] {
        return WithObjectParams<RoadLP>(result, true, [](RoadLP& lp) {
                   QM_List<QM_Long> counts;
                   counts.AddData(2, -1);
                   counts.AddData(5, -1);
                   QM_Long rows = 2, columns = 1;
                   return lp.LngMatrixPar(counts, rows, columns, 13, 1);
               })
                   ? NoError
                   : APIERR_GENERAL;
    }));
    // Measured after that direct change, so its own undo step is not counted against the removal.
    const std::size_t depth = kvhost::UndoDepth();
    EXPECT_EQ(Remove(road.result[0], Entity_Road), Err_DeleteObstacle);
    EXPECT_EQ(kvhost::UndoDepth(), depth);
    EXPECT_EQ(Real(road.result[0], "cancella_obs"), 0);
}

TEST_F(ObstacleHosts, AHostRefusingTheParameterChangeKeepsTheWall)
{
    MakeRoad();
    Confirm({5, 1.5, 0});
    // Armed after the road is complete, so the refusal hits the attaching and not the setup.
    session.FailNext("ACAPI_Element_ChangeParameters", APIERR_GENERAL);
    ObstacleCls wall;
    API_Element line = Get(MakePolyline({{2, 1}, {8, 1}}));
    API_Element hostElement = Get(road.result[0]);
    EXPECT_EQ(wall.CreateAttachObstacle(line, mesh, hostElement, Entity_Road), Err_ObjectModifyCreate);
    session.ClearFailures();
    gIsCreating = false;
    EXPECT_EQ(Walls().size(), 1u) << "the wall made before the failing step stays";
    // The wall exists but the road does not know of it: the two steps are not undone together.
    EXPECT_TRUE(ObstaclesOf(road.result[0]).counts.empty());
}

TEST_F(ObstacleHosts, AClosedPolylineIsRefusedBeforeAnyDialog)
{
    MakeRoad();
    ObstacleCls wall;
    // The last vertex repeats the first, which closes the line. No dialog or click is scripted, as
    // the refusal has to come before either.
    API_Element line = Get(MakePolyline({{2, 1}, {8, 1}, {8, 3}, {2, 1}}));
    API_Element hostElement = Get(road.result[0]);
    EXPECT_EQ(wall.CreateAttachObstacle(line, mesh, hostElement, Entity_Road), Err_PolygonMustBeOpen);
    EXPECT_TRUE(Walls().empty());
}

}  // namespace

namespace {

using namespace obstacletest;

TEST_F(ObstacleHosts, AFailingPickGives38AndResetsTheDisplay)
{
    MakeRoad();
    ASSERT_EQ(WallOn(MakePolyline({{2, 1}, {8, 1}}), road.result[0], Entity_Road, {5, 1.5, 0}), Err_None);
    kvhost::ClearInputLog();
    // The pick call itself reports an error here, which must be told apart from a user who
    // cancels.
    session.FailNext("ACAPI_Interface_GetPoint", APIERR_GENERAL);
    EXPECT_EQ(Remove(road.result[0], Entity_Road), Err_SelectObstacle);
    session.ClearFailures();
    EXPECT_EQ(Real(road.result[0], "cancella_obs"), 0);
    ExpectLists({2}, {{2, -1}, {8, -1}});
}

// The command's table for the obstacles: a polyline with a road attaches, the road alone
// removes; the pick asks for the obstacle.
TEST_F(ObstacleHosts, TheCommandAttachesWithAPolylineAndRemovesWithout)
{
    MakeRoad();
    const API_Guid line = MakePolyline({{2, 1}, {8, 1}});
    // The selection is emptied before the new one is made; further down, a polyline still selected
    // would make the command attach again instead of remove.
    kvhost::UserSelect({}, false);
    kvhost::UserSelect({line, road.result[0]}, true);
    Confirm({5, 1.5, 0});
    gMain.Obstacle();
    gIsCreating = false;
    ExpectLists({2}, {{2, -1}, {8, -1}});
    EXPECT_EQ(Walls().size(), 1u);

    kvhost::UserSelect({}, false);
    kvhost::UserSelect({road.result[0]}, true);
    // Drops the entries of the attaching, so the single entry expected below is the removal's
    // prompt.
    kvhost::ClearInputLog();
    kvhost::Inputs().PointOn(road.result[0], {2.1, 1, 0});
    gMain.Obstacle();
    ASSERT_EQ(kvhost::InputLog().size(), 1u);
    EXPECT_EQ(kvhost::InputLog()[0].request.prompt, "Choose the obstacle to be removed");
    // Removing the last obstacle leaves empty lists, not a count of zero.
    EXPECT_TRUE(ObstaclesOf(road.result[0]).counts.empty());
    EXPECT_EQ(Walls().size(), 1u);
}

}  // namespace

namespace {

using namespace obstacletest;

// The host refusing a parameter change during the removal: before the pick, the display's
// reset, or the lists written back.
TEST_F(ObstacleHosts, AHostRefusingTheRemovalsChangesGives40)
{
    MakeRoad();
    ASSERT_EQ(WallOn(MakePolyline({{2, 1}, {8, 1}}), road.result[0], Entity_Road, {5, 1.5, 0}), Err_None);
    // A removal changes parameters three times: display on, display off, lists written. Skipping
    // 0, 1 or 2 changes makes the first, second or third fail.
    struct Case {
        int skip;  // parameter changes let through first
        bool picks;
    };
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}}) {
        // When the first change is refused the user is not asked, and a queued point would be left
        // for the next case.
        if (c.picks)
            kvhost::Inputs().PointOn(road.result[0], {2.1, 1, 0});
        session.FailNext("ACAPI_Element_ChangeParameters", APIERR_GENERAL, c.skip);
        EXPECT_EQ(Remove(road.result[0], Entity_Road), Err_DeleteObstacle) << c.skip;
        session.ClearFailures();
        // The stored lists stay whole in each case, so the next case can start from the same
        // obstacle.
        ExpectLists({2}, {{2, -1}, {8, -1}});
        // A refused reset leaves the display on, inside the removal's undo step.
        EXPECT_EQ(Real(road.result[0], "cancella_obs"), c.skip == 1 ? 1 : 0) << c.skip;
    }
}

}  // namespace
