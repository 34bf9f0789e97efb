// Survey points placed by clicks beside the point palette, edited, copied, moved and deleted,
// read back from the host's project.
#include "TerrainFixtures.h"

#include "API/HostErrors.h"
#include "QM_AC_Attributes.h"

using namespace terraintest;

namespace {

// Runs the point input from start to end with queued clicks, palette actions and alert answers,
// then checks the points, the default record in gMain.pointData and the palette's state. Clicks
// and alerts must be queued before RunPointInput, in the order the input will meet them. Palette
// actions and some refused host calls are tied to one click through During. The default record
// carries the next number, height and layer from click to click, so several tests set it first or
// check it last.
constexpr short kPalette = 32410;
constexpr const char* kExists = "The point is already present in the position indicated.";
constexpr const char* kCreateFailed = "Error while modifying/creating the object.";

// Ties an action to one queued click. It runs while that click is awaited, when the palette is
// already open, and before the point is made, so what it types or picks already applies to that
// point.
kvhost::PickOptions During(std::function<void()> f)
{
    kvhost::PickOptions o;
    o.during = std::move(f);
    return o;
}

// Each run uses a new PointCls, so what lasts from one run to the next is in the globals, such as
// gMain.pointData.
CodeErrs RunPointInput()
{
    PointCls points;
    return points.Create();
}

TEST(SurveyPoints, ThreeClicksNumberThePointsAndEachIsOneUndoStep)
{
    TerrainSession session;
    kvtest::ScriptedUser user;
    kvhost::Inputs().Point(At(0, 0)).Point(At(5, 0)).Point(At(5, 5)).Cancel();
    // Taken before the run, so that three points must add exactly three steps. The single Undo
    // further down then removes point 3 alone and leaves 1 and 2.
    const std::size_t depth = kvhost::UndoDepth();
    EXPECT_EQ(RunPointInput(), Err_None);
    const auto points = ReadPoints();
    ASSERT_EQ(points.size(), 3u);
    for (QM_Long k = 0; k < 3; ++k) {
        EXPECT_EQ(points[k].number, k + 1);
        EXPECT_EQ(points[k].code, "Point");
        EXPECT_EQ(points[k].z, 0.0);
        EXPECT_EQ(points[k].pen, 4);
    }
    EXPECT_EQ(points[2].pos.x, 5.0);
    EXPECT_EQ(points[2].pos.y, 5.0);
    EXPECT_EQ(gMain.pointData.number, 4);
    EXPECT_EQ(gPointsPlt.dialogId, 0) << "the palette is closed at the end";
    EXPECT_FALSE(gIsCreating);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 3);
    ASSERT_TRUE(kvhost::Undo());
    const auto left = ReadPoints();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[1].number, 2);
}

TEST(SurveyPoints, TheNumberAfter99999IsZero)
{
    TerrainSession session;
    kvtest::ScriptedUser user;
    gMain.pointData.number = 99999;
    kvhost::Inputs().Point(At(1, 1)).Point(At(2, 2)).Cancel();
    EXPECT_EQ(RunPointInput(), Err_None);
    const auto points = ReadPoints();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].number, 99999);
    EXPECT_EQ(points[1].number, 0);
    // The default wraps together with the points: 99999 is used, then 0, which leaves 1 for the
    // next point.
    EXPECT_EQ(gMain.pointData.number, 1);
}

TEST(SurveyPoints, APaletteHeightTypedBetweenClicksReachesTheNextPoint)
{
    TerrainSession session;
    kvtest::ScriptedUser user;
    kvhost::Inputs()
        .Point(At(0, 0))
        .Point(At(3, 0), During([] {
                   EXPECT_TRUE(kvhost::user::TypeReal(gPointsPlt.dialogId, 6, 12.5));
                   EXPECT_TRUE(kvhost::user::Type(gPointsPlt.dialogId, 14, "rim"));
               }))
        .Cancel();
    EXPECT_EQ(RunPointInput(), Err_None);
    const auto points = ReadPoints();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].z, 0.0);
    EXPECT_EQ(points[1].z, 12.5);
    EXPECT_EQ(points[1].comment, "rim");
    EXPECT_EQ(gMain.pointData.z, 12.5) << "closing the palette keeps its values";
}

TEST(SurveyPoints, AClickOnAPointIsRefusedWith31AndAskedAgain)
{
    TerrainSession session;
    const API_Guid existing = MakePoint(2, 2, 7);
    kvtest::ScriptedUser user;
    kvhost::Inputs().PointOn(existing, At(2, 2));
    // Queued between the clicks because the alert comes up before the input asks again.
    user->Alert(1, kExists);
    kvhost::Inputs().Point(At(4, 4)).Cancel();
    EXPECT_EQ(RunPointInput(), Err_None);
    const auto points = ReadPoints();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].pos.x, 4.0);
    // The new point takes the default number 1; the existing point's 7 has no influence on it.
    EXPECT_EQ(points[1].number, 1);
}

TEST(SurveyPoints, EscapeAtTheFirstClickMakesAndShowsNothing)
{
    TerrainSession session;
    kvtest::ScriptedUser user;
    kvhost::Inputs().Cancel();
    EXPECT_EQ(RunPointInput(), Err_None);
    EXPECT_TRUE(ReadPoints().empty());
    EXPECT_EQ(gPointsPlt.dialogId, 0);
    EXPECT_FALSE(gIsCreating);
    EXPECT_EQ(gMain.pointData.number, 1);
}

TEST(SurveyPoints, DoneInThePaletteEndsTheInput)
{
    TerrainSession session;
    kvtest::ScriptedUser user;
    // Item 12 is clicked while the second point is awaited, so the click at (9, 9) makes nothing
    // and no Cancel is needed to end the input.
    kvhost::Inputs().Point(At(0, 0)).Point(At(9, 9), During([] {
        EXPECT_TRUE(kvhost::user::Click(gPointsPlt.dialogId, 12));
    }));
    EXPECT_EQ(RunPointInput(), Err_None);
    EXPECT_EQ(ReadPoints().size(), 1u);
    EXPECT_EQ(gPointsPlt.dialogId, 0);
}

TEST(SurveyPoints, AFailedCreationShows43AtOnceAndTheInputGoesOn)
{
    TerrainSession session;
    kvtest::ScriptedUser user;
    // Armed during the click rather than before the run, so that the refusal meets this point's
    // creation. The lambda holds the session by reference, which is fine as the run ends before
    // the session does.
    kvhost::Inputs().Point(At(0, 0), During([&] { session.FailNext("ACAPI_Element_Create", APIERR_GENERAL); }));
    user->Alert(1, kCreateFailed);
    kvhost::Inputs().Point(At(1, 0)).Cancel();
    EXPECT_EQ(RunPointInput(), Err_None);
    const auto points = ReadPoints();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].pos.x, 1.0);
    EXPECT_EQ(points[0].number, 1) << "a failed point takes no number";
}

TEST(SurveyPoints, ARefusedLinkRecordShows43AndKeepsTheNumber)
{
    TerrainSession session;
    kvtest::ScriptedUser user;
    // Here the refused call is the one that stores the point's record. The outcome must match a
    // refused creation: the same alert, no point left behind and the number still 1.
    kvhost::Inputs().Point(At(0, 0), During([&] { session.FailNext("ACAPI_Element_SetUserData", APIERR_GENERAL); }));
    user->Alert(1, kCreateFailed);
    kvhost::Inputs().Cancel();
    EXPECT_EQ(RunPointInput(), Err_None);
    EXPECT_TRUE(ReadPoints().empty());
    EXPECT_EQ(gMain.pointData.number, 1);
}

TEST(SurveyPoints, AFailingClickEndsTheInputWith12)
{
    TerrainSession session;
    kvtest::ScriptedUser user;
    // Armed before the run, so the very first request for a point fails. No alert is queued, as
    // the error is told by the returned code alone.
    session.FailNext("ACAPI_Interface_GetPoint", APIERR_GENERAL);
    EXPECT_EQ(RunPointInput(), Err_SpecifyPoint);
    EXPECT_EQ(gPointsPlt.dialogId, 0);
    EXPECT_FALSE(gIsCreating);
}

TEST(SurveyPoints, NoFloorPlanInFrontGives42)
{
    TerrainSession session;
    kvtest::ScriptedUser user;
    // With the 3D window in front the input has to change windows first, and that change is what
    // gets refused.
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_3DModelID));
    session.FailNext("ACAPI_Automate_ChangeWindow", APIERR_GENERAL);
    EXPECT_EQ(RunPointInput(), Err_Database);
    EXPECT_EQ(gPointsPlt.dialogId, 0);
}

constexpr const char* kLayerLocked = "The chosen layer is hidden and/or blocked.";

// Makes a locked layer in the open session and gives its index, so a TerrainSession must exist
// before the call.
short LockedLayer()
{
    short index = 0;
    EXPECT_EQ(NoError, QM_Attribute::CreateLayer(kvtest::Qm("Locked"), short(APILay_Locked), 3, &index, nullptr));
    return index;
}

TEST(SurveyPoints, ARefusedLayerMakesNoPointForThatClick)
{
    TerrainSession session;
    gMain.pointData.layer = LockedLayer();
    kvtest::ScriptedUser user;
    kvhost::Inputs().Point(At(0, 0));
    // Answer 2 declines the layer, so the click at (0, 0) is lost without using a number. The
    // layer stays locked, which is why the next click brings the same alert; answer 1 then lets
    // the point through as number 1.
    user->Alert(2, kLayerLocked);
    kvhost::Inputs().Point(At(1, 0));
    user->Alert(1, kLayerLocked);  // shown and unlocked this time
    kvhost::Inputs().Cancel();
    EXPECT_EQ(RunPointInput(), Err_None);
    const auto points = ReadPoints();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].pos.x, 1.0);
    EXPECT_EQ(points[0].number, 1);
}

TEST(SurveyPoints, ALayerRefusedInThePaletteGoesBackToTheLastAccepted)
{
    TerrainSession session;
    // Read before the palette can change it, as this is the layer both points and the default must
    // end up with.
    const short accepted = gMain.pointData.layer;
    const short locked = LockedLayer();
    kvtest::ScriptedUser user;
    // The index is captured by value because the pick runs later, inside RunPointInput.
    kvhost::Inputs().Point(At(0, 0), During([locked] {
        EXPECT_TRUE(kvhost::user::Pick(gPointsPlt.dialogId, 8, locked));
    }));
    user->Alert(2, kLayerLocked);  // the pick in the palette: refused
    kvhost::Inputs().Point(At(1, 0)).Cancel();
    EXPECT_EQ(RunPointInput(), Err_None);
    const auto points = ReadPoints();
    ASSERT_EQ(points.size(), 2u);
    // Unlike a layer refused at the click, one refused in the palette costs no point: this click
    // still makes one, on the earlier layer.
    EXPECT_EQ(points[0].layer, accepted);
    EXPECT_EQ(points[1].layer, accepted);
    EXPECT_EQ(gMain.pointData.layer, accepted);
}

}  // namespace
