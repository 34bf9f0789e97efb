// Objects and lamps dropped onto the terrain below them and new objects placed on it: the
// level measured from each object's story, the first terrain winning, refusals.
#include "Gravity.h"

#include "PlanarTerrain.h"
#include "TestParts.h"

#include "API/HostErrors.h"
#include "ScriptInput.h"
#include "SettingsDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using kvtest::ScriptedUser;
using terraintest::GetElement;
using terraintest::MakePlanarTerrain;
using terraintest::Plane;

// The surface height is 0.1x + 0.05y + 2, so (5, 5) lies at 2.75 and (12, 3) at 3.35. Both slopes
// differ from zero, so a height read at the wrong x or y shows up.
const Plane kPlane{0.1, 0.05, 2};

class GravityCommand : public testing::Test {
protected:
    terraintest::TerrainSession session;
    ScriptedUser user;
    Int32 part = 0;

    // gMain outlives a test, so its terrain settings are replaced with fresh ones here. The part
    // is registered before any object can refer to it.
    void SetUp() override
    {
        kvhost::SetStories({{0, 0.0, "Ground"}, {1, 3.5, "First"}}, 0);
        TerrainCls fresh;
        gMain.terrainData = fresh.data;
        part = kvtest::MakeEmbeddedPart("Garden bench");
    }

    // The level is relative to the story given by floor, not to the project zero.
    API_Guid Object(double x, double y, short floor, double level, API_ElemTypeID type = API_ObjectID)
    {
        API_Element e = kvtest::DefaultOf(type);
        e.header.floorInd = floor;
        e.object().libInd = part;
        e.object().pos = {x, y};
        e.object().level = level;
        return kvtest::Make(e);
    }

    // The 3.5 repeats the height SetUp gives story 1, so both must change together. Any other
    // index counts as height zero.
    static double Absolute(API_Guid g)
    {
        const API_Element e = GetElement(g);
        return e.object().level + (e.header.floorInd == 1 ? 3.5 : 0.0);
    }
};

TEST_F(GravityCommand, ObjectsOnTwoStoriesAndALampLandOnTheSurface)
{
    MakePlanarTerrain(user, kPlane, 0, 0, 20, 20);
    const API_Guid ground = Object(5, 5, 0, 40);
    // Level -7 on a story at 3.5 is -3.5 absolute, below the surface, while the ground object
    // starts far above it. The command therefore has to lift as well as lower. Here it must store
    // 2.75 - 3.5 = -0.75.
    const API_Guid upper = Object(5, 5, 1, -7);
    const API_Guid lamp = Object(12, 3, 1, 0, API_LampID);
    // x = 30 is past the terrain's edge at 20, so this object has to keep its level without
    // causing an error.
    const API_Guid away = Object(30, 5, 0, 1.25);
    kvhost::UserSelect({ground, upper, lamp, away}, true);
    const std::size_t depth = kvhost::UndoDepth();
    ASSERT_EQ(Gravity(), Err_None);
    // All the moved objects share one undo step.
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    EXPECT_NEAR(Absolute(ground), kPlane.At(5, 5), 1e-9);
    EXPECT_NEAR(Absolute(upper), kPlane.At(5, 5), 1e-9);
    EXPECT_NEAR(GetElement(upper).object().level, kPlane.At(5, 5) - 3.5, 1e-9);
    EXPECT_NEAR(Absolute(lamp), kPlane.At(12, 3), 1e-9);
    EXPECT_DOUBLE_EQ(GetElement(away).object().level, 1.25);
}

TEST_F(GravityCommand, TheFirstTerrainHoldingThePositionWins)
{
    MakePlanarTerrain(user, kPlane, 0, 0, 20, 20, 1);
    MakePlanarTerrain(user, {0, 0, 50}, 10, 0, 30, 20, 11);
    // The terrains overlap for x from 10 to 20, so both hold this point. The first one gives 3.75
    // there, far below the 50 of the second.
    const API_Guid both = Object(15, 5, 0, 0);
    const API_Guid second = Object(25, 5, 0, 0);
    kvhost::UserSelect({both, second}, true);
    ASSERT_EQ(Gravity(), Err_None);
    EXPECT_NEAR(Absolute(both), kPlane.At(15, 5), 1e-9);
    // Held by the second terrain alone, which is not planar: it holds corners of the first.
    EXPECT_GT(Absolute(second), kPlane.At(25, 5) + 1);
}

TEST_F(GravityCommand, AnObjectOnAStoryThatIsNotFoundIsAnError)
{
    MakePlanarTerrain(user, kPlane, 0, 0, 20, 20);
    const API_Guid lost = Object(5, 5, 1, 2);
    // The story is removed after the object was made on it, which leaves the object with an index
    // the host no longer lists.
    kvhost::SetStories({{0, 0.0, "Ground"}}, 0);
    kvhost::UserSelect({lost}, true);
    EXPECT_EQ(Gravity(), Err_ObjectModifyCreate);
    EXPECT_DOUBLE_EQ(GetElement(lost).object().level, 2);
}

TEST_F(GravityCommand, RefusedHostCallsEndWith43)
{
    MakePlanarTerrain(user, kPlane, 0, 0, 20, 20);
    const API_Guid g = Object(5, 5, 0, 2);
    // The object starts at 2 while the surface is at 2.75, so a change that slipped through would
    // be seen. As a refusal leaves it untouched, the same object serves all three rounds.
    for (const char* service : {"ACAPI_Element_Change", "ACAPI_Environment_GetStorySettings", "ACAPI_Element_Get3DInfo"}) {
        kvhost::UserSelect({g}, true);
        session.FailNext(service, APIERR_GENERAL);
        EXPECT_EQ(Gravity(), Err_ObjectModifyCreate) << service;
        EXPECT_DOUBLE_EQ(GetElement(g).object().level, 2) << service;
    }
}

TEST_F(GravityCommand, FivePlacementsAreFiveStepsAtTheTerrainsHeight)
{
    MakePlanarTerrain(user, kPlane, 0, 0, 20, 20);
    // Story 1 is current while the terrain lies on story 0. The new objects must land on story 0,
    // where level and absolute height are the same.
    kvhost::SetStories({{0, 0.0, "Ground"}, {1, 3.5, "First"}}, 1);
    kvhost::UserSelect({}, false);
    // With nothing selected the command places new objects. This callback plays the user choosing
    // the part in the settings dialog.
    user->HostSettings("SETD", [&](void* r) { static_cast<kvhost::SettingsDialogRecord*>(r)->element.object().libInd = part; }, true);
    const std::vector<API_Coord3D> clicks{{1, 1, 0}, {2, 5, 0}, {8, 3, 0}, {15, 15, 0}, {19, 2, 0}};
    for (const API_Coord3D& c : clicks)
        kvhost::Inputs().Point(c);
    // Placing repeats until a cancelled input, which is a normal end and not an error.
    kvhost::Inputs().Cancel();
    const std::size_t depth = kvhost::UndoDepth();
    // The terrain's own elements exist already, so the new objects are found by comparing with
    // this list.
    const std::vector<API_Guid> before = kvhost::AllElements();
    ASSERT_EQ(Gravity(), Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), depth + clicks.size());
    std::vector<API_Guid> placed;
    for (const API_Guid& g : kvhost::AllElements())
        if (std::find(before.begin(), before.end(), g) == before.end())
            placed.push_back(g);
    ASSERT_EQ(placed.size(), clicks.size());
    // Pairing by index relies on the host listing elements in the order they were made. The third
    // click, (8, 3), has to give 0.8 + 0.15 + 2 = 2.95.
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const API_Element e = GetElement(placed[i]);
        EXPECT_EQ(e.header.floorInd, 0);
        EXPECT_NEAR(e.object().level, kPlane.At(clicks[i].x, clicks[i].y), 1e-9);
        EXPECT_DOUBLE_EQ(e.object().pos.x, clicks[i].x);
    }
}

TEST_F(GravityCommand, ARefusedStoryChangeIsADatabaseError)
{
    MakePlanarTerrain(user, kPlane, 0, 0, 20, 20);
    kvhost::UserSelect({}, false);
    // A refused story change has its own error code, distinct from the one for failed placements.
    // Neither settings nor a click is scripted.
    session.FailNext("ACAPI_Environment_GoToStory", APIERR_GENERAL);
    EXPECT_EQ(Gravity(), Err_Database);
}

TEST_F(GravityCommand, WithoutTerrainThePlacementFails)
{
    kvhost::UserSelect({}, false);
    user->HostSettings("SETD", {}, true);
    // No cancel is queued after this click, because the error itself has to end the placing.
    kvhost::Inputs().Point({1, 1, 0});
    EXPECT_EQ(Gravity(), Err_ObjectModifyCreate);
}

}  // namespace
