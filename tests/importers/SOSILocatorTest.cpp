// The coordinate locator command through the host and the scripted user: only in a worksheet,
// the selected locator edited through its dialog, or one placed with the host's object
// settings and point input (the grid's snap, a wrong part, a refused point), one at most, and
// each in one undo step.
#include "Main.h"
#include "ObjectLP.h"

#include "../terrain/TerrainFixtures.h"
#include "Project.h"
#include "ScriptInput.h"
#include "ScriptedUser.h"
#include "SettingsDialog.h"

#include "QM_General.h"
#include "QM_Params.h"

#include "API/HostErrors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvhost::SettingsDialogRecord;
using kvtest::ScriptedUser;

constexpr short kLocatorDialog = 32541, kLocatorX = 5;
const char* const kPrompt = "Define the position of the Coordinate Locator object";

QM_Long Part(const char* name)
{
    QM_Long index = -1;
    EXPECT_TRUE(QM_General::GetLPIdxFullLib(QM_String(name), index, false, QM_String(""), APILib_ObjectID)) << name;
    return index;
}

std::vector<API_Element> Locators(QM_Long part)
{
    std::vector<API_Element> out;
    for (const API_Guid& g : kvhost::AllElements()) {
        API_Element e{};
        e.header.guid = g;
        if (ACAPI_Element_Get(&e) == NoError && e.header.typeID == API_ObjectID && e.object().libInd == part)
            out.push_back(e);
    }
    return out;
}

double Param(API_Guid g, const char* name)
{
    API_ElementMemo memo{};
    EXPECT_EQ(NoError, ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars));
    QM_Params p;
    p.Bind(memo.params);
    const double v = p.GetRealParam(name);
    (void)ACAPI_DisposeElemMemoHdls(&memo);
    return v;
}

// The user's selection becomes exactly these elements.
void Select(std::vector<API_Guid> const& guids)
{
    kvhost::UserSelect({}, false);
    kvhost::UserSelect(guids, true);
}

struct SOSILocator : testing::Test {
    terraintest::TerrainSession session;
    ScriptedUser user;
    QM_Long locator = -1;

    void SetUp() override
    {
        locator = Part("SOSI_COORDINATE_LOCATOR");
        const Int32 sheet = kvhost::AddViewWindow(APIWind_WorksheetID, "Kart");
        ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_WorksheetID, sheet));
    }

    // The object settings kept on the locator with its marker size set.
    void KeepSettings(double markerSize)
    {
        user->HostSettings("SETD", [markerSize](void* rec) {
            auto& settings = *static_cast<SettingsDialogRecord*>(rec);
            EXPECT_TRUE(settings.SetParam("dim_marker", markerSize));
        }, true);
    }
    // Placed at `at` after the settings; true when one locator stands there.
    void Place(API_Coord3D at, kvhost::PickOptions pick = {})
    {
        KeepSettings(2.5);
        kvhost::Inputs().Point(at, std::move(pick));
        gMain.SOSIObj();
    }
};

TEST_F(SOSILocator, InTheFloorPlanNothingHappens)
{
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));
    const std::string before = kvhost::ProjectJson();
    gMain.SOSIObj();  // the script fails on any dialog or input
    EXPECT_EQ(kvhost::ProjectJson(), before);
    EXPECT_FALSE(kvhost::Session::Current()->GetJournal().Contains("ACAPI_Element_GetDefaults"));
}

TEST_F(SOSILocator, APlacedLocatorStandsAtTheClickWithTheChosenSettingsInOneStep)
{
    kvhost::PickOptions pick;
    pick.check = [](kvhost::InputRequest const& r) {
        EXPECT_EQ(r.prompt, kPrompt);
        EXPECT_FALSE(r.gridChanged) << "the grid's snap is off";
        EXPECT_FALSE(r.filterChanged);
    };
    Place({12.25, -3.5, 0}, pick);
    EXPECT_EQ(gCodeErr, Err_None);
    const auto made = Locators(locator);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].object().pos.x, 12.25);
    EXPECT_EQ(made[0].object().pos.y, -3.5);
    EXPECT_EQ(made[0].object().xRatio, 1.0);
    EXPECT_EQ(made[0].object().yRatio, 1.0);
    EXPECT_EQ(Param(made[0].header.guid, "dim_marker"), 2.5);
    EXPECT_EQ(Param(made[0].header.guid, "used_by_Korvane"), 1);
    API_DatabaseInfo current{};
    ASSERT_EQ(ACAPI_Database_GetCurrentDatabase(&current), NoError);
    EXPECT_EQ(current.typeID, APIWind_WorksheetID);
    EXPECT_EQ(kvhost::UndoStepName(), "External command");
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_TRUE(Locators(locator).empty());
}

TEST_F(SOSILocator, WithTheGridsSnapOnTheClickLandsOnAGridNode)
{
    kvhost::SetGridSettings(0.5, 2, true);
    kvhost::PickOptions pick;
    pick.check = [](kvhost::InputRequest const& r) {
        EXPECT_TRUE(r.gridChanged);
        EXPECT_EQ(r.gridSpace.x, 0.5);
        EXPECT_EQ(r.gridSpace.y, 2);
        EXPECT_TRUE(r.filterChanged);
        EXPECT_TRUE(r.filter.empty()) << "nothing but the grid snaps";
    };
    Place({10.3, 20.9, 0}, pick);
    const auto made = Locators(locator);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].object().pos.x, 10.5);
    EXPECT_EQ(made[0].object().pos.y, 20);
}

TEST_F(SOSILocator, ASecondPlacementShows69)
{
    Place({1, 1, 0});
    ASSERT_EQ(Locators(locator).size(), 1u);
    const std::string before = kvhost::ProjectJson();
    user->Alert(1, "Just insert the Coordinate Locator object!");
    gMain.SOSIObj();
    EXPECT_EQ(gCodeErr, Err_OnlyCoordinateLocator);
    EXPECT_EQ(kvhost::ProjectJson(), before);
}

TEST_F(SOSILocator, AnotherPartGives70AndTheSettingsAgain)
{
    const QM_Long other = Part("SOSI OBJECT");
    user->HostSettings("SETD", [&](void* rec) {
        EXPECT_TRUE(static_cast<SettingsDialogRecord*>(rec)->ChoosePart(Int32(other)));
    }, true);
    user->Alert(1, "The selected object isn't the needed one!");
    Place({4, 5, 0});
    const auto made = Locators(locator);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(Param(made[0].header.guid, "dim_marker"), 2.5);
    EXPECT_TRUE(Locators(other).empty());
}

TEST_F(SOSILocator, ARefusedPointGives12AndTheQuestionAgain)
{
    KeepSettings(2.5);
    session.FailNext("ACAPI_Interface_GetPoint", APIERR_GENERAL);
    user->Alert(1, "Error specifying point.");
    kvhost::Inputs().Point({6, 7, 0});
    gMain.SOSIObj();
    const auto made = Locators(locator);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].object().pos.x, 6);
    EXPECT_EQ(made[0].object().pos.y, 7);
}

TEST_F(SOSILocator, CancelInTheSettingsOrTheInputMakesNothingAndShowsNothing)
{
    const std::string before = kvhost::ProjectJson();
    user->HostSettings("SETD", {}, false);
    gMain.SOSIObj();
    KeepSettings(2.5);
    kvhost::Inputs().Cancel();
    gMain.SOSIObj();
    EXPECT_EQ(kvhost::ProjectJson(), before);
    EXPECT_EQ(gCodeErr, Err_None);
}

TEST_F(SOSILocator, RefusalsBeforeTheDialogGive10AndInTheCreation43WithNothingLeft)
{
    for (const char* service : {"ACAPI_Database_GetGridSettings", "ACAPI_Element_GetDefaults"}) {
        session.FailNext(service, APIERR_GENERAL);
        user->Alert(1, "Error while finding data.");
        gMain.SOSIObj();
        EXPECT_EQ(gCodeErr, Err_FindData) << service;
    }
    const std::string before = kvhost::ProjectJson();
    for (const char* service : {"ACAPI_CallUndoableCommand", "ACAPI_Element_Create"}) {
        KeepSettings(2.5);
        kvhost::Inputs().Point({1, 2, 0});
        user->Alert(1, "Error while modifying/creating the object.");
        session.FailNext(service, APIERR_GENERAL);
        gMain.SOSIObj();
        EXPECT_EQ(gCodeErr, Err_ObjectModifyCreate) << service;
        EXPECT_EQ(kvhost::ProjectJson(), before) << service;
    }
}

TEST_F(SOSILocator, TheSelectedLocatorIsEditedThroughItsDialogInOneStep)
{
    Place({3, 4, 0});
    const API_Guid placed = Locators(locator).at(0).header.guid;
    Select({placed});
    // Cancel changes nothing.
    const std::string before = kvhost::ProjectJson();
    user->Dialog(kLocatorDialog).TypeReal(kLocatorX, 99).Cancel();
    gMain.SOSIObj();
    EXPECT_EQ(kvhost::ProjectJson(), before);
    const std::size_t depth = kvhost::UndoDepth();
    user->Dialog(kLocatorDialog).ExpectReal(kLocatorX, 0).TypeReal(kLocatorX, 1234.5).OK();
    gMain.SOSIObj();
    EXPECT_EQ(gCodeErr, Err_None);
    const auto after = Locators(locator);
    ASSERT_EQ(after.size(), 1u) << "an edit places nothing";
    EXPECT_EQ(Param(placed, "X_origo_mondo"), 1234.5);
    EXPECT_EQ(Param(placed, "dim_marker"), 2.5);
    EXPECT_EQ(Param(placed, "used_by_Korvane"), 1);
    EXPECT_EQ(after[0].object().pos.x, 3) << "only its parameters change";
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_EQ(Param(placed, "X_origo_mondo"), 0);
    // A refused change: 43, the parameters as they were.
    user->Dialog(kLocatorDialog).TypeReal(kLocatorX, 7).OK();
    user->Alert(1, "Error while modifying/creating the object.");
    session.FailNext("ACAPI_Element_ChangeParameters", APIERR_GENERAL);
    gMain.SOSIObj();
    EXPECT_EQ(gCodeErr, Err_ObjectModifyCreate);
    EXPECT_EQ(Param(placed, "X_origo_mondo"), 0);
}

}  // namespace
