// The spot-height marker pair: the show options both ways, the purposes' restrictions, the
// kind that only the compact layout shows, the angle in degrees, the net switch and steps.
#include "DialogsMarker.h"

#include "TerrainFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kvtest::ScriptedUser;

// An item number has meaning within one layout: 39 is the switch button in the compact dialog but
// the net check box in the extended one.
constexpr short kCompact = 32551;
constexpr short kExtended = 32518;
constexpr short kCSwitch = 39;
constexpr short kCShow = 35;
constexpr short kCAngle = 21;
constexpr short kCActive = 25;
constexpr short kCEye = 26;
constexpr short kEMap = 39;
constexpr short kEStepX = 41;
constexpr short kEStepY = 43;

const bool kWindows = std::string(KV_TEST_VARIANT) == "win";

class MarkerDialogs : public testing::Test {
protected:
    terraintest::TerrainSession session;
    ScriptedUser user;
    // The record and the flags carry over between exchanges within a test, so a second exchange
    // opens on what the first one stored.
    MarkerData rec;
    bool flags[kMarkerDlgFlags] = {};

    // Tests change single fields and rely on the rest being valid. gDlgCmd is a global, so it is
    // set again before each test.
    void SetUp() override
    {
        rec.layer = 1;
        rec.type = 3;
        rec.markerSize = 3;
        rec.markerPen = 1;
        rec.textPen = 1;
        rec.textSize = 2.5;
        rec.showLevel = 1;
        rec.stepX = 10;
        rec.stepY = 10;
        rec.active = 1;
        gDlgCmd = 2;
    }

    // Both dialogs are built anew for each call, so nothing but rec and flags links two exchanges.
    // The result is true on OK and false on Cancel.
    bool Exchange(bool terrain, bool edit, bool points)
    {
        CMarkDlg compact;
        MarkerDlg extended;
        return DlgExchange(compact, extended, rec, flags, terrain, edit, points);
    }
};

// The option is the 1-based position in the pop-up; the extended layout's radio buttons are
// numbered 30 plus it.
struct Shown {
    short level, code, comment, option;
};

// Every combination of the three switches opens on its option; the options 1 to 7 store theirs.
TEST_F(MarkerDialogs, TheShowOptionsMapBothWays)
{
    // Eight combinations meet seven options: a record with all three switches off opens on 2, as
    // one with code alone does.
    const Shown opens[] = {{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}, {1, 1, 0, 4}, {1, 0, 1, 5},
                           {0, 1, 1, 6}, {1, 1, 1, 7}, {0, 0, 0, 2}};
    for (const Shown& s : opens) {
        MarkerData r;
        r.showLevel = s.level;
        r.showCode = s.code;
        r.showComment = s.comment;
        EXPECT_EQ(MarkerShowOption(r), s.option) << s.level << s.code << s.comment;
    }
    for (short option = 1; option <= 7; ++option) {
        // Resetting to altitude alone makes each round open on option 1, whatever the round before
        // stored.
        rec.showLevel = 1;
        rec.showCode = rec.showComment = 0;
        user->Dialog(kCompact).ExpectPopUp(kCShow, {"altitude", "code", "comment", "altitude, code", "altitude, comment",
                                                    "code, comment", "altitude, code, comment"}, 1)
            .ChoosePopUp(kCShow, option)
            .OK();
        ASSERT_TRUE(Exchange(false, false, false));
        // The stored switches go into a fresh record, so the option is worked out from them and
        // nothing else.
        MarkerData back;
        back.showLevel = rec.showLevel;
        back.showCode = rec.showCode;
        back.showComment = rec.showComment;
        EXPECT_EQ(MarkerShowOption(back), option);
    }
}

TEST_F(MarkerDialogs, CreatingLevelMarkersOffersAltitudeOnly)
{
    // Code and comment without altitude would open on option 6. Creating level markers has to
    // override that and open on 1.
    rec.showLevel = 0;
    rec.showCode = 1;
    rec.showComment = 1;
    user->Dialog(kCompact)
        .ExpectPopUp(kCShow, {"altitude", "code", "comment", "altitude, code", "altitude, comment", "code, comment",
                              "altitude, code, comment"},
                     1)
        .Check([](short d) {
            // Item states can be read only while the dialog is open, hence the check inside the
            // script.
            EXPECT_TRUE(DGPopUpIsItemEnabled(d, kCShow, 1));
            for (short k = 2; k <= 7; ++k)
                EXPECT_FALSE(DGPopUpIsItemEnabled(d, kCShow, k)) << k;
        })
        .OK();
    ASSERT_TRUE(Exchange(true, false, false));
    EXPECT_EQ(rec.showLevel, 1);
    EXPECT_EQ(rec.showCode, 0);
    EXPECT_EQ(rec.showComment, 0);
    // The user picked nothing, yet the switches went from 0, 1, 1 to 1, 0, 0, and that counts as a
    // change.
    EXPECT_TRUE(flags[10]);
}

TEST_F(MarkerDialogs, EditingLevelMarkersLeavesTheShowAndNetFieldsAlone)
{
    rec.showCode = 1;
    // Item 16 is the marker size. Typing there gives one real change to set against the fields
    // that must stay unflagged.
    user->Dialog(kCompact).ExpectEnabled(kCShow, false).TypeReal(16, 5).OK();
    ASSERT_TRUE(Exchange(false, true, false));
    EXPECT_EQ(rec.showCode, 1);
    for (short k : {0, 10, 11, 12, 13, 14})
        EXPECT_FALSE(flags[k]) << k;
    EXPECT_TRUE(flags[3]);
}

TEST_F(MarkerDialogs, TheAngleOpensInDegreesAndIsStoredInRadians)
{
    user->Dialog(kCompact).ExpectReal(kCAngle, 0).TypeReal(kCAngle, 90).OK();
    ASSERT_TRUE(Exchange(false, false, false));
    EXPECT_DOUBLE_EQ(rec.textAngle, 1.5707963267948966);
    // Opening on 90 converts the stored radians back. Confirming without typing must not count as
    // a change, so flag 5, compared on this second pass, has to be clear.
    user->Dialog(kCompact).ExpectReal(kCAngle, 90).OK();
    ASSERT_TRUE(Exchange(false, false, false));
    EXPECT_FALSE(flags[5]);
}

TEST_F(MarkerDialogs, TheEyeTogglesTheActiveSwitch)
{
    // A click on the eye has to flip the check box as well, since the stored value follows it.
    user->Dialog(kCompact).ExpectChecked(kCActive, true).Click(kCEye).ExpectChecked(kCActive, false).OK();
    ASSERT_TRUE(Exchange(false, false, false));
    EXPECT_EQ(rec.active, 0);
    EXPECT_TRUE(flags[15]);
}

TEST_F(MarkerDialogs, TheDotKindIsKeptUnlessTheUserPicksAKind)
{
    // Kind 8 has its own radio button, 14, in the compact layout. The extended one has none and
    // shows 13 instead, which stands for kind 7.
    rec.type = 8;
    user->Dialog(kCompact).ExpectChecked(14, true).OK();
    ASSERT_TRUE(Exchange(false, false, false));
    EXPECT_EQ(rec.type, 8);
    if (kWindows)
        return;  // the Windows layouts have no switch
    // One exchange runs through both scripts: the switch closes the compact dialog and the
    // extended one opens on the same record.
    user->Dialog(kCompact).Switch(kCSwitch);
    user->Dialog(kExtended).ExpectChecked(13, true).OK();
    ASSERT_TRUE(Exchange(false, false, false));
    EXPECT_EQ(rec.type, 8);
    EXPECT_FALSE(flags[2]);
    user->Dialog(kCompact).Switch(kCSwitch);
    // Button 13 is already checked when the dialog opens, so a deliberate pick has to be told
    // apart from the opening state. Picking it turns 8 into 7; leaving it keeps 8.
    user->Dialog(kExtended).ChooseRadio(13).OK();
    ASSERT_TRUE(Exchange(false, false, false));
    EXPECT_EQ(rec.type, 7);
    EXPECT_TRUE(flags[2]);
}

TEST_F(MarkerDialogs, TheNetSwitchEnablesTheStepsWhichAreTakenOnlyWhenOn)
{
    if (kWindows)
        GTEST_SKIP() << "the Windows layouts have no switch";
    user->Dialog(kCompact).Switch(kCSwitch);
    user->Dialog(kExtended)
        .ExpectEnabled(kEStepX, false)
        .ExpectEnabled(31, false)
        .Tick(kEMap)
        .ExpectEnabled(kEStepX, true)
        .TypeReal(kEStepX, 4)
        .TypeReal(kEStepY, 6)
        .OK();
    ASSERT_TRUE(Exchange(true, false, false));
    EXPECT_EQ(rec.net, 1);
    EXPECT_DOUBLE_EQ(rec.stepX, 4);
    EXPECT_DOUBLE_EQ(rec.stepY, 6);
    EXPECT_TRUE(flags[13]);

    user->Dialog(kCompact).Switch(kCSwitch);
    // The net is on from the first exchange. The 8 is typed before the net is switched off, so it
    // has to be dropped and the stored 4 kept.
    user->Dialog(kExtended).ExpectChecked(kEMap, true).TypeReal(kEStepX, 8).Tick(kEMap).OK();
    ASSERT_TRUE(Exchange(true, false, false));
    EXPECT_EQ(rec.net, 0);
    EXPECT_DOUBLE_EQ(rec.stepX, 4);
}

TEST_F(MarkerDialogs, TheExtendedLayoutStoresTheOptionChosenAlsoWithComments)
{
    if (kWindows)
        GTEST_SKIP() << "the Windows layouts have no switch";
    // Neighbouring rows differ, so each round has to change the record left by the previous one.
    // Option 5, for example, is button 35.
    const Shown chosen[] = {{1, 0, 1, 5}, {0, 1, 1, 6}, {0, 0, 1, 3}, {1, 1, 1, 7}, {1, 1, 0, 4}};
    for (const Shown& s : chosen) {
        user->Dialog(kCompact).Switch(kCSwitch);
        user->Dialog(kExtended)
            .ExpectEnabled(kEMap, false)
            .ChooseRadio(short(30 + s.option))
            .OK();
        ASSERT_TRUE(Exchange(false, false, false));
        EXPECT_EQ(rec.showLevel, s.level) << s.option;
        EXPECT_EQ(rec.showCode, s.code) << s.option;
        EXPECT_EQ(rec.showComment, s.comment) << s.option;
        EXPECT_DOUBLE_EQ(rec.stepX, 10);  // editing or point markers never touch the steps
    }
}

TEST_F(MarkerDialogs, CancelKeepsTheRecord)
{
    // The value typed into the size field must not reach the record, which still holds the 3 from
    // SetUp.
    user->Dialog(kCompact).TypeReal(16, 9).Cancel();
    EXPECT_FALSE(Exchange(false, false, false));
    EXPECT_DOUBLE_EQ(rec.markerSize, 3);
}

}  // namespace
