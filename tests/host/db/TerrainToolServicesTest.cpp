// The services the terrain tools use: going to a story, the preferences' decimals, the
// walk-through settings, camera sets and path cameras kept and saved.
#include "Fixtures.h"

#include "API/HostErrors.h"
#include "API/Preferences.h"
#include "API/WalkThrough.h"

using namespace dbtest;

namespace {

TEST(TerrainToolServices, GoingToAStoryTakesOnlyAStoryThatExists)
{
    kvhost::Session s;
    // The indices leave a gap at 1, so a plain range check from 0 to 2 would wrongly accept the
    // later call for story 1.
    kvhost::SetStories({{0, 0.0, "Ground"}, {2, 6.0, "Second"}}, 0);
    ASSERT_EQ(NoError, ACAPI_Environment_GoToStory(2));
    API_StoryInfo info{};
    ASSERT_EQ(NoError, ACAPI_Environment_GetStorySettings(&info));
    EXPECT_EQ(info.actStory, 2);
    // The settings come with a handle in info.data that the caller has to free, through a GSHandle
    // copy because BMKillHandle takes the address of one.
    GSHandle h = reinterpret_cast<GSHandle>(info.data);
    BMKillHandle(&h);
    EXPECT_EQ(APIERR_BADINDEX, ACAPI_Environment_GoToStory(1));
    // Story 0 exists, so the error below can come only from the injected failure, and story 2 must
    // still be the active one afterwards.
    s.FailNext("ACAPI_Environment_GoToStory", APIERR_GENERAL);
    EXPECT_EQ(APIERR_GENERAL, ACAPI_Environment_GoToStory(0));
    ASSERT_EQ(NoError, ACAPI_Environment_GetStorySettings(&info));
    EXPECT_EQ(info.actStory, 2);
    // The second read filled info.data anew, so it needs its own release.
    h = reinterpret_cast<GSHandle>(info.data);
    BMKillHandle(&h);
}

TEST(TerrainToolServices, ThePreferencesGiveTheDecimalsTheTestSet)
{
    kvhost::Session s;
    API_WorkingUnitPrefs units{};
    ASSERT_EQ(NoError, ACAPI_Environment_GetPreferences(&units, APIPrefs_WorkingUnitsID));
    EXPECT_EQ(units.lengthDecimals, 2);
    // A negative count has to come through unchanged, neither clamped to 0 nor refused.
    kvhost::SetLengthDecimals(-1);
    ASSERT_EQ(NoError, ACAPI_Environment_GetPreferences(&units, APIPrefs_WorkingUnitsID));
    EXPECT_EQ(units.lengthDecimals, -1);
    EXPECT_EQ(APIERR_BADPARS, ACAPI_Environment_GetPreferences(nullptr, APIPrefs_WorkingUnitsID));
}

TEST(TerrainToolServices, TheWalkThroughSettingsTakeZeroToTwo)
{
    kvhost::Session s;
    API_WalkThroughSets sets{};
    ASSERT_EQ(NoError, ACAPI_Environment_GetWalkThroughSets(&sets));
    EXPECT_EQ(sets.camerasShown, 0);
    sets.camerasShown = 2;
    ASSERT_EQ(NoError, ACAPI_Environment_ChangeWalkThroughSets(&sets));
    EXPECT_EQ(kvhost::PathCamerasShown(), 2);
    sets.camerasShown = 3;
    EXPECT_EQ(APIERR_BADPARS, ACAPI_Environment_ChangeWalkThroughSets(&sets));
    // The host's value is read directly, because sets already holds the refused 3; the stored 2
    // must survive.
    EXPECT_EQ(kvhost::PathCamerasShown(), 2);
}

TEST(TerrainToolServices, ACameraSetAndItsCamerasAreKeptAndSaved)
{
    kvhost::Session s;
    API_Element set = Blank(API_CamSetID);
    const GS::UniString name("Path");
    // The loop copies the characters without a terminator, so reading the name back as "Path"
    // relies on zeros already following them.
    for (GS::USize i = 0; i < name.GetLength(); ++i)
        set.camSet().name[i] = name[i];
    set.camSet().inFrames = 10;
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&set, nullptr); }));
    API_Element camera = Blank(API_CameraID);
    // The create call writes the new GUID into set.header, so the set has to be made before a
    // camera can refer to it.
    camera.camera().camSetGuid = set.header.guid;
    camera.camera().perspViewCone = 1.5;
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&camera, nullptr); }));
    GSErrCode err = NoError;
    const API_Element back = Get(camera.header.guid, &err);
    ASSERT_EQ(err, NoError);
    EXPECT_EQ(back.camera().camSetGuid, set.header.guid);
    EXPECT_DOUBLE_EQ(back.camera().perspViewCone, 1.5);
    EXPECT_EQ(GS::UniString(Get(set.header.guid, &err).camSet().name).ToUTF8(), "Path");
    const std::string file = kvhost::ProjectJson();
    // Only the two key names are looked for in the saved text; the values were checked through the
    // element reads above.
    EXPECT_NE(file.find("cameraSet"), std::string::npos);
    EXPECT_NE(file.find("camSetGuid"), std::string::npos);
}

}  // namespace
