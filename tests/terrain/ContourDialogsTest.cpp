// The contour-line settings pair: the proposed range, the swap of a reversed range, the
// primary-line switch, the compact layout leaving the section switch alone.
#include "DialogsContour.h"

#include "TerrainFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using kvtest::ScriptedUser;

constexpr short kCompact = 32549;
constexpr short kExtended = 32506;
constexpr short kFirst = 10;
constexpr short kFinal = 12;
constexpr short kMain = 32;
constexpr short kPeriod = 26;
constexpr short kRange = 6;

// Wrapped in std::string because comparing the macro's literal directly would compare addresses,
// not text.
const bool kWindows = std::string(KV_TEST_VARIANT) == "win";

class ContourDialogs : public testing::Test {
protected:
    terraintest::TerrainSession session;
    ScriptedUser user;
    ContourLineData rec;
    bool flags[kContourLineFlags] = {};
    // Deliberately wider than the record's own 110 to 130, so a test can tell which of the two
    // filled the dialog.
    double lowest = 100, highest = 140;

    void SetUp() override
    {
        rec.minLevel = 110;
        rec.maxLevel = 130;
        rec.interval = 2;
        rec.layer = 1;
        rec.lineType = 1;
        rec.pen = 3;
        rec.mainPeriod = 5;
        rec.showSection = 1;
        gDlgCmd = 3;
    }

    // Both layouts are built anew for each call, so nothing is left in them from an earlier
    // exchange. The result is DlgExchange's own, and the edits land in rec and flags.
    bool Exchange(bool propose)
    {
        CCLDlg compact;
        ContourLineDlg extended;
        return DlgExchange(compact, extended, rec, flags, &lowest, &highest, propose);
    }
};

TEST_F(ContourDialogs, TheProposalOpensTheTerrainsRange)
{
    user->Dialog(kCompact)
        .ExpectReal(kFirst, 100)
        .ExpectReal(kFinal, 140)
        .Check([](short dialID) {
            // After the word for the terrain: the two numbers as %g writes them.
            const std::string text = DGGetItemText(dialID, kRange).ToUTF8();
            const std::string tail = " min: 100     max: 140";
            EXPECT_GE(text.size(), tail.size());
            // The min keeps the start position from wrapping below zero. A 5-character text would
            // give 5 - 22, and substr would throw; this way it starts at 0 and fails as a plain
            // mismatch.
            EXPECT_EQ(text.substr(text.size() - std::min(text.size(), tail.size())), tail);
        })
        .OK();
    ASSERT_TRUE(Exchange(true));
    EXPECT_DOUBLE_EQ(rec.minLevel, 100);
    EXPECT_DOUBLE_EQ(rec.maxLevel, 140);
    // Both levels moved, 110 to 100 and 130 to 140, so both are flagged. Flag 8 goes with
    // showSection, which the compact layout must leave as it was.
    EXPECT_TRUE(flags[0]);
    EXPECT_TRUE(flags[1]);
    EXPECT_FALSE(flags[8]);
    EXPECT_EQ(rec.showSection, 1);
}

TEST_F(ContourDialogs, AReversedRangeIsSwapped)
{
    // Typing 135 above the upper level of 130 swaps the fields while the dialog is still open,
    // before OK is pressed.
    user->Dialog(kCompact).ExpectReal(kFirst, 110).TypeReal(kFirst, 135).ExpectReal(kFirst, 130).ExpectReal(kFinal, 135).OK();
    ASSERT_TRUE(Exchange(false));
    EXPECT_DOUBLE_EQ(rec.minLevel, 130);
    EXPECT_DOUBLE_EQ(rec.maxLevel, 135);
}

TEST_F(ContourDialogs, ThePrimaryLineSwitchEnablesItsFields)
{
    user->Dialog(kCompact).ExpectEnabled(kPeriod, false).Tick(kMain).ExpectEnabled(kPeriod, true).OK();
    ASSERT_TRUE(Exchange(false));
    EXPECT_EQ(rec.mainLines, 1);
    EXPECT_TRUE(flags[9]);
}

TEST_F(ContourDialogs, TheExtendedLayoutShowsTheSectionSwitch)
{
    if (kWindows)
        GTEST_SKIP() << "the Windows layouts have no switch";
    user->Dialog(kCompact).Switch(36);
    // Item numbers belong to their layout: 26 is the section switch here but the period field in
    // the compact one.
    user->Dialog(kExtended).ExpectChecked(26, true).Tick(26).OK();
    ASSERT_TRUE(Exchange(false));
    EXPECT_EQ(rec.showSection, 0);
    EXPECT_TRUE(flags[8]);
}

}  // namespace
