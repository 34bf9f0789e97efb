// Placing trees by clicks: on the terrain at its height, off it at the defaults' level, each
// with its own skeleton; cancels, refusals and the one undo step of the trees command.
#include "TreeFixtures.h"

#include "Errors.h"
#include "QM_Elements.h"

#include "Drawing.h"

#include "API/Database.h"
#include "API/HostErrors.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace treetest;

// Runs the trees command on scripted input and reads the placed objects back to check their level,
// story and parameters. A test queues the settings dialog, then the clicks and any expected
// alerts, and only then starts the command; Trees() afterwards tells what was really placed. Most
// runs go through InCommandTree, while the undo test calls the command's own entry point. Refusals
// come from FailNext, whose optional last number lets that many calls succeed first.
constexpr char const* kCreateStart = "Initial error while creating object";
constexpr char const* kLayerFailed = "Layer settings error";

// The inner function returns NoError whatever Tree did, so true does not mean that a tree was
// placed. Tests have to look at Trees() and the alerts for that. A null terrain places trees
// without one.
bool InCommandTree(API_Element* terrain)
{
    return kvtest::InCommand([&] {
               Tree(terrain);
               return NoError;
           }) == NoError;
}

TEST_F(TreeScenario, ClicksOnAPlanarTerrainStandOnThePlane)
{
    const Plane plane{0.1, -0.2, 3.0};
    API_Element mesh = Read(PlanarMesh(plane, 20));
    // Read before the command runs, so nothing the command does to the defaults can affect the
    // comparison.
    const double defaultLevel = kvtest::DefaultOf(API_ObjectID).object().level;
    Confirm();
    // inside twice, on the edge, outside
    Clicks({{5, 5}, {12.5, 7.25}, {0, 10}, {30, 30}});
    // The point (0, 10) lies on the mesh's edge and counts as off the terrain: it gets the default
    // level below, just like (30, 30).
    ASSERT_TRUE(InCommandTree(&mesh));
    std::vector<API_Element> trees = Trees();
    ASSERT_EQ(trees.size(), 4u);
    // Finds a tree by its position, so the order of Trees() does not matter. Exact comparison
    // works because coordinates such as 12.5 and 7.25 have exact binary forms.
    auto at = [&](double x, double y) {
        for (API_Element const& t : trees)
            if (t.object().pos.x == x && t.object().pos.y == y)
                return t;
        ADD_FAILURE() << "no tree at " << x << ", " << y;
        return API_Element{};
    };
    EXPECT_NEAR(at(5, 5).object().level, plane(5, 5), 1e-9);
    EXPECT_NEAR(at(12.5, 7.25).object().level, plane(12.5, 7.25), 1e-9);
    EXPECT_EQ(at(0, 10).object().level, defaultLevel);
    EXPECT_EQ(at(30, 30).object().level, defaultLevel);
    for (API_Element const& t : trees) {
        EXPECT_EQ(t.header.floorInd, 0);
        EXPECT_TRUE(t.object().useObjPens);
        EXPECT_TRUE(t.object().useObjLtypes);
        TreeParams p(t.header.guid);
        // the part's defaults: 5 branches over 3 generations
        EXPECT_EQ(p.Real("enne_rami"), 5.0);
        EXPECT_EQ(p.Real("enne_cicli"), 3.0);
        EXPECT_EQ(p.Rows("alfa"), 1 + 5 + 25 + 125);
        EXPECT_EQ(p.Rows("lunghezza"), 156);
        const std::vector<double> box = p.Cells("XY_box");
        ASSERT_EQ(box.size(), 4u);
        // Two minimums come first, then two maximums, so these four checks say that the tree's own
        // origin lies within its box.
        EXPECT_LE(box[0], 0.0);
        EXPECT_LE(box[1], 0.0);
        EXPECT_GE(box[2], 0.0);
        EXPECT_GE(box[3], 0.0);
        EXPECT_GE(p.Real("max_height"), 0.0);
    }
    // every tree grows its own skeleton
    TreeParams first(trees[0].header.guid), second(trees[1].header.guid);
    // Equal angles would mean that the random source was reset between two trees, as the same seed
    // gives the same skeleton.
    EXPECT_NE(first.Cells("alfa"), second.Cells("alfa"));
}

TEST_F(TreeScenario, TreesOnATerrainOfAnUpperStoryTakeItsStory)
{
    kvhost::SetStories({{0, 0.0, "Ground"}, {1, 3.5, "First"}}, 0);
    const Plane plane{0.05, 0.1, 2.0};
    API_Element mesh = Read(PlanarMesh(plane, 10, 1));
    Confirm();
    Clicks({{4, 4}, {20, 20}});
    ASSERT_TRUE(InCommandTree(&mesh));
    API_StoryInfo info{};
    ASSERT_EQ(NoError, ACAPI_Environment_GetStorySettings(&info));
    GSHandle stories = reinterpret_cast<GSHandle>(info.data);
    // The caller owns the story list and frees it here; actStory sits in info itself and stays
    // readable.
    BMKillHandle(&stories);
    EXPECT_EQ(info.actStory, 1) << "the terrain's story is made current";
    std::vector<API_Element> trees = Trees();
    ASSERT_EQ(trees.size(), 2u);
    for (API_Element const& t : trees) {
        EXPECT_EQ(t.header.floorInd, 1);
        // the mesh's heights are above its story; the level is above the tree's story
        if (t.object().pos.x == 4) {
            // The story's own 3.5 is not added. The tree at (20, 20) is off the mesh, so only its
            // story is checked.
            EXPECT_NEAR(t.object().level, plane(4, 4), 1e-9);
        }
    }
}

TEST_F(TreeScenario, WithoutTerrainTheTreesGoToTheCurrentStory)
{
    const double defaultLevel = kvtest::DefaultOf(API_ObjectID).object().level;
    Confirm();
    Clicks({{1, 2}, {3, 4}});
    ASSERT_TRUE(InCommandTree(nullptr));
    std::vector<API_Element> trees = Trees();
    ASSERT_EQ(trees.size(), 2u);
    for (API_Element const& t : trees)
        EXPECT_EQ(t.object().level, defaultLevel);
}

TEST_F(TreeScenario, CancelledSettingsPlaceNothing)
{
    user->Dialog(kTreeCompact).Cancel();
    ASSERT_TRUE(InCommandTree(nullptr));
    EXPECT_TRUE(Trees().empty());
}

TEST_F(TreeScenario, TheCommandIsOneUndoStep)
{
    // Taken before the command, so the difference counts only its own undo steps.
    const std::size_t depth = kvhost::UndoDepth();
    Confirm();
    Clicks({{1, 1}, {2, 2}, {3, 3}});
    // Called without InCommandTree, because the undo step opened by the command itself is what is
    // measured. Three trees must add one step, and a single Undo must remove them all.
    gMain.Trees();
    EXPECT_EQ(Trees().size(), 3u);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_TRUE(Trees().empty());
}

TEST_F(TreeScenario, FirstCreationFillsTheSettingsFromThePartOnce)
{
    Confirm([](kvhost::DialogSteps& d) {
        // Item 8 is the height, 20 and 19 are the field and slider of the branches, 26 and 25
        // those of the depth.
        d.ExpectReal(8, 5.0).ExpectLong(20, 5).ExpectLong(19, 5).ExpectLong(26, 3).ExpectLong(25, 3);
        d.TypeReal(8, 7.5);
    });
    Clicks({{1, 1}});
    ASSERT_TRUE(InCommandTree(nullptr));
    // the next creation starts from what the last exchange left
    Confirm([](kvhost::DialogSteps& d) { d.ExpectReal(8, 7.5); });
    // No points, so the second run places nothing and Trees()[0] below is still the tree of the
    // first run, with the typed 7.5.
    Clicks({});
    ASSERT_TRUE(InCommandTree(nullptr));
    TreeParams p(Trees()[0].header.guid);
    EXPECT_EQ(p.Real("ZZYZX"), 7.5);
}

TEST_F(TreeScenario, AFailingDefaultEndsAfterTheMessage)
{
    for (char const* service : {"ACAPI_Element_GetDefaults", "ACAPI_LibPart_GetActParameters"}) {
        // No settings dialog is queued, since the command has to end before showing one.
        session.FailNext(service, APIERR_GENERAL);
        user->Alert(1, kCreateStart);
        ASSERT_TRUE(InCommandTree(nullptr));
        EXPECT_TRUE(Trees().empty()) << service;
    }
}

TEST_F(TreeScenario, ARefusedLayerMakesNoTree)
{
    Confirm();
    kvhost::Inputs().Point({1, 1, 0});
    // the dialog's own check passes; the layer is gone when the tree is made
    session.FailNext("ACAPI_Attribute_Get", APIERR_BADINDEX, 1);
    // The text of this first alert is left open; only the second is tied to the layer message. No
    // cancel is queued after the point, as the command ends by itself here.
    user->Alert(1);
    user->Alert(1, kLayerFailed);
    ASSERT_TRUE(InCommandTree(nullptr));
    EXPECT_TRUE(Trees().empty());
}

TEST_F(TreeScenario, NineBranchesGrowToDepthTwo)
{
    // Typing 9 must lower the depth from 3 to 2: three generations would need 1 + 9 + 81 + 729 =
    // 820 rows, beyond what the skeleton allows, while two need 1 + 9 + 81 = 91.
    Confirm([](kvhost::DialogSteps& d) { d.TypeLong(20, 9).ExpectLong(26, 2).ExpectLong(25, 2).ExpectLong(19, 9); });
    Clicks({{1, 1}});
    ASSERT_TRUE(InCommandTree(nullptr));
    ASSERT_EQ(Trees().size(), 1u);
    TreeParams p(Trees()[0].header.guid);
    EXPECT_EQ(p.Real("enne_rami"), 9.0);
    EXPECT_EQ(p.Real("enne_cicli"), 2.0);
    EXPECT_EQ(p.Rows("alfa"), 91);
}

TEST_F(TreeScenario, ARefusedCreationIsReportedAndTheClicksGoOn)
{
    Confirm([](kvhost::DialogSteps& d) { d.ExpectText(3, "Creation"); });
    kvhost::Inputs().Point({1, 1, 0});
    user->Alert(1, "Error while creating object");
    kvhost::Inputs().Point({2, 2, 0});
    kvhost::Inputs().Cancel();
    // Only the first creation fails, so the click at (1, 1) raises the alert and the one at (2, 2)
    // still gives a tree. The queued cancel then ends the input.
    session.FailNext("ACAPI_Element_Create", APIERR_GENERAL);
    ASSERT_TRUE(InCommandTree(nullptr));
    std::vector<API_Element> trees = Trees();
    ASSERT_EQ(trees.size(), 1u);
    EXPECT_EQ(trees[0].object().pos.x, 2);
}

TEST_F(TreeScenario, APointInputErrorEnds)
{
    Confirm();
    kvhost::Inputs().Point({1, 1, 0});
    // The first point is delivered and its tree stays; asking for the second one fails and ends
    // the command.
    session.FailNext("ACAPI_Interface_GetPoint", APIERR_GENERAL, 1);
    user->Alert(1, "Error specifying point.");
    ASSERT_TRUE(InCommandTree(nullptr));
    EXPECT_EQ(Trees().size(), 1u);
}

TEST_F(TreeScenario, TheHostDrawsTheCrownAndTheFoot)
{
    Confirm();
    Clicks({{4, 6}});
    ASSERT_TRUE(InCommandTree(nullptr));
    ASSERT_EQ(Trees().size(), 1u);
    const API_Element tree = Trees()[0];
    TreeParams p(tree.header.guid);
    const std::vector<double> box = p.Cells("XY_box");
    ASSERT_EQ(box.size(), 4u);
    double reach = 0;
    for (double v : box)
        reach = std::max(reach, std::fabs(v));
    // The box is in skeleton units, so its farthest extent is scaled by real height over skeleton
    // height. With a reach of 1.5, a height of 5 and a max_height of 2.5, the crown's radius would
    // be 1.5 * 5 / 2.5 = 3.
    const double radius = reach * p.Real("ZZYZX") / p.Real("max_height");
    std::vector<kvhost::PrimItem> prims;
    ASSERT_TRUE(kvhost::DrawElement(tree.header.guid, prims));
    bool crown = false, foot = false;
    for (kvhost::PrimItem const& it : prims) {
        // Other arcs may be drawn too; one with this radius, centred on the click, is enough.
        if (it.prim.header.typeID == API_PrimArcID && std::fabs(it.prim.arc.r - radius) < 1e-12 &&
            it.prim.arc.orig.x == 4 && it.prim.arc.orig.y == 6)
            crown = true;
        if (it.prim.header.typeID == API_PrimPointID && it.prim.point.loc.x == 4 && it.prim.point.loc.y == 6)
            foot = true;
    }
    EXPECT_TRUE(crown);
    EXPECT_TRUE(foot);
    // Rules out a match with an arc of radius zero, which an empty box would give.
    EXPECT_GT(radius, 0);
}

}  // namespace
