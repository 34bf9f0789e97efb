// The slope-range settings pair: the range correction and its alert, the pens and their
// controls, the lift following the 3D switch, what each layout leaves alone.
#include "DialogsSlope.h"

#include "TerrainFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kvtest::ScriptedUser;

constexpr short kCompact = 32548;
constexpr short kExtended = 32537;
constexpr short kSwitch = 67;
// The controls come in runs: kLimit1 + i edits limits[i], kLower1 + i shows that value as the
// lower bound of the next class, and kPenNumber1 + i and kPen1 + i both stand for colours[i].
// kTopLimit repeats limits[5].
constexpr short kLower1 = 7;
constexpr short kLimit1 = 19;
constexpr short kTopLimit = 25;
constexpr short kPenNumber1 = 26;
constexpr short kPen1 = 33;

const bool kWindows = std::string(KV_TEST_VARIANT) == "win";

class SlopeDialogs : public testing::Test {
protected:
    terraintest::TerrainSession session;
    ScriptedUser user;
    SlopeRangeData rec;
    // flags[0] to flags[5] go with the limits and flags[6 + i] with colours[i]; later ones belong
    // to single fields.
    bool flags[kSlopeDlgFlags] = {};

    void SetUp() override
    {
        rec.Default();
        rec.font = QM_String();
        // Known values, so that a layout without a control for one of these can be seen to hand it
        // back unchanged.
        rec.framePen = 4;
        rec.showZeros = 1;
        rec.show2D = 1;
        gDlgCmd = 1;
    }

    // Runs the dialog on rec with the script queued beforehand. The copy taken first is what
    // SlopeArrayChanges compares with, and only after an OK.
    bool Exchange()
    {
        CSlopeDlg compact;
        SlopeRangeDlg extended;
        const SlopeRangeData before = rec;
        const bool ok = DlgExchange(compact, extended, rec, flags);
        if (ok)
            SlopeArrayChanges(before, rec, flags);
        return ok;
    }
};

TEST_F(SlopeDialogs, ALimitOutOfOrderReturnsToTheAcceptedOnesWithAnAlert)
{
    // The limits open as 5, 10, 15, 20, 25 and 30 and have to rise strictly, so 10 in the third
    // field is already an error. It falls back to 15, and the flag stays false because the value
    // ends where it began.
    user->Dialog(kCompact)
        .ExpectTitle("Slope analysis")
        .ExpectText(kLower1 + 2, "15")
        .ExpectEnabled(kTopLimit, false)
        .TypeLong(kLimit1 + 2, 10)  // limit 3 equal to limit 2
        .ExpectLong(kLimit1 + 2, 15)
        .ExpectLong(kTopLimit, 30)
        .ExpectText(kLower1 + 2, "15")
        .OK();
    user->Alert(1, "The intervals defined are not congruent");
    ASSERT_TRUE(Exchange());
    EXPECT_EQ(rec.limits[2], 15);
    EXPECT_FALSE(flags[2]);
}

TEST_F(SlopeDialogs, ACorrectLimitBecomesTheOneLaterErrorsReturnTo)
{
    // 50 and 12 keep the order and are accepted one by one. 60 then exceeds the sixth limit, now
    // 50, and the fallback brings back 12 and 50, not the 10 and 30 the dialog opened with.
    user->Dialog(kCompact)
        .TypeLong(kLimit1 + 5, 50)
        .ExpectLong(kTopLimit, 50)
        .TypeLong(kLimit1 + 1, 12)
        .ExpectText(kLower1 + 1, "12")
        .TypeLong(kLimit1 + 4, 60)  // above limit 6
        .ExpectLong(kLimit1 + 4, 25)
        .ExpectLong(kLimit1 + 5, 50)
        .ExpectLong(kLimit1 + 1, 12)
        .OK();
    user->Alert(1);
    ASSERT_TRUE(Exchange());
    EXPECT_EQ(rec.limits[5], 50);
    EXPECT_EQ(rec.limits[1], 12);
    EXPECT_TRUE(flags[5]);
    EXPECT_TRUE(flags[1]);
    EXPECT_FALSE(flags[4]);
}

TEST_F(SlopeDialogs, TheLimitsOfTheRecordAreTheFirstAcceptedOnesEvenOutOfOrder)
{
    rec.limits[0] = 40;  // above limit 2
    // The 5 typed for the fourth limit causes the alert, and the fallback restores the 40 as well
    // instead of putting the limits in order.
    user->Dialog(kCompact).TypeLong(kLimit1 + 3, 5).ExpectLong(kLimit1, 40).ExpectLong(kLimit1 + 3, 20).OK();
    user->Alert(1);
    ASSERT_TRUE(Exchange());
    EXPECT_EQ(rec.limits[0], 40);
    EXPECT_EQ(rec.limits[3], 20);
}

TEST_F(SlopeDialogs, PenFieldsAndControlsFollowEachOther)
{
    user->Dialog(kCompact)
        .ExpectLong(kPen1 + 6, 20)
        .TypeLong(kPenNumber1 + 6, 9)
        .ExpectLong(kPen1 + 6, 9)
        .Pick(kPen1, 12)
        .ExpectLong(kPenNumber1, 12)
        .OK();
    ASSERT_TRUE(Exchange());
    EXPECT_EQ(rec.colours[6], 9);
    EXPECT_EQ(rec.colours[0], 12);
    EXPECT_TRUE(flags[12]);
    EXPECT_TRUE(flags[6]);
}

TEST_F(SlopeDialogs, TheLiftFollowsThe3DSwitchAndIsReadWhenDisabled)
{
    // Two ticks leave show3D at 0, so flag 13 stays false, yet the 0.5 typed in between is read
    // from the disabled field and sets flag 14.
    user->Dialog(kCompact)
        .ExpectEnabled(47, false)
        .Tick(45)
        .ExpectEnabled(47, true)
        .TypeReal(47, 0.5)
        .Tick(45)
        .ExpectEnabled(47, false)
        .Type(51, "North slope")
        .OK();
    ASSERT_TRUE(Exchange());
    EXPECT_DOUBLE_EQ(rec.lift, 0.5);
    EXPECT_EQ(rec.show3D, 0);
    EXPECT_TRUE(flags[14]);
    EXPECT_FALSE(flags[13]);
    EXPECT_EQ(kvtest::Utf8(rec.textA), "North slope");
    EXPECT_TRUE(flags[15]);
    EXPECT_FALSE(flags[16]);
}

TEST_F(SlopeDialogs, TheCompactLayoutLeavesFramePenAndZerosAlone)
{
    user->Dialog(kCompact).Tick(43).OK();
    ASSERT_TRUE(Exchange());
    EXPECT_EQ(rec.show2D, 0);
    EXPECT_TRUE(flags[24]);
    EXPECT_EQ(rec.framePen, 4);
    EXPECT_EQ(rec.showZeros, 1);
    EXPECT_FALSE(flags[21]);
    EXPECT_FALSE(flags[22]);
}

TEST_F(SlopeDialogs, TheExtendedLayoutShowsFramePenAndZerosButNotThe2DSwitch)
{
    if (kWindows)
        GTEST_SKIP() << "the Windows layouts have no switch";
    // The 7 is typed before the switch and not yet confirmed, so the extended layout can show it
    // only if the switch carries pending input over.
    user->Dialog(kCompact).TypeLong(kLimit1, 3 + 4).Switch(kSwitch);
    user->Dialog(kExtended)
        .ExpectLong(kLimit1, 7)
        .ExpectText(kLower1, "7")
        .ExpectLong(61, 4)
        .ExpectChecked(63, true)
        .Tick(63)
        .TypeLong(61, 8)
        .ExpectLong(62, 8)
        .OK();
    ASSERT_TRUE(Exchange());
    EXPECT_EQ(rec.limits[0], 7);
    EXPECT_TRUE(flags[0]);
    EXPECT_EQ(rec.showZeros, 0);
    EXPECT_EQ(rec.framePen, 8);
    EXPECT_TRUE(flags[21]);
    EXPECT_TRUE(flags[22]);
    EXPECT_EQ(rec.show2D, 1);
    EXPECT_FALSE(flags[24]);
}

TEST_F(SlopeDialogs, CancelKeepsTheRecord)
{
    user->Dialog(kCompact).TypeLong(kLimit1, 7).Cancel();
    EXPECT_FALSE(Exchange());
    EXPECT_EQ(rec.limits[0], 5);
}

}  // namespace
