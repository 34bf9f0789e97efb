// The terrain settings pair on its own: the depth-colouring levels as each mode opens them,
// their check, the morphology switches, and what the exchange hands back to its caller.
#include "DialogsTerrain.h"
#include "Terrain.h"

#include "TerrainFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kvtest::ScriptedUser;

constexpr short kCompact = 32547;
constexpr short kExtended = 32503;
// Items of the depth colouring, from the highest level down to the lowest, with the switches of
// the two middle levels between them. Both layouts share the dialog numbers used by the creation
// tests.
constexpr short kMax = 27;
constexpr short kMid2 = 30;
constexpr short kUseMid2 = 32;
constexpr short kMid = 34;
constexpr short kUseMid = 36;
constexpr short kMin = 38;
constexpr short kMinSwatch = 39;
constexpr short kDepth = 41;
constexpr short kCompactSwitch = 47;
constexpr short kExtendedForeOverride = 20;
constexpr short kExtendedBackOverride = 21;
constexpr short kExtendedOffset = 42;

const bool kWindows = std::string(KV_TEST_VARIANT) == "win";

// The levels in use must rise strictly from lowest to highest; equal neighbours are refused, as in
// 0, 5, 10, 10. A middle level that is switched off is ignored whatever its value, so 99 under a
// maximum of 10 passes while its switch is off.
TEST(TerrainLevels, TheCheckAcceptsOnlyLevelsInOrder)
{
    struct Case {
        double min, mid, mid2, max;
        bool use1, use2, accepted;
    };
    const Case cases[] = {
        {0, 5, 7, 10, true, true, true},   {0, 7, 5, 10, true, true, false}, {0, 5, 7, 10, false, false, true},
        {3, 3, 3, 3, false, false, false}, {0, 12, 0, 10, true, false, false}, {0, 5, 99, 10, true, false, true},
        {10, 5, 7, 0, false, true, false}, {0, 5, 10, 10, true, true, false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(TerrainLevelsInOrder(c.min, c.mid, c.mid2, c.max, c.use1, c.use2), c.accepted)
            << c.min << " " << c.mid << " " << c.mid2 << " " << c.max << " " << c.use1 << c.use2;
}

class TerrainDialogs : public testing::Test {
protected:
    terraintest::TerrainSession session;
    ScriptedUser user;
    TerrainCls tool;
    TerrainContour contour;
    // Starts at a value no test expects back, so an offset of 0 afterwards proves that the
    // exchange wrote it.
    double offset = -1;

    void SetUp() override
    {
        gMain.terrainData = tool.data;
        // A confirmed dialog writes the colouring to this global record too, so both middle levels
        // are switched on again before each test.
        gMain.contourLineData.useMeanLevel1 = 1;
        gMain.contourLineData.useMeanLevel2 = 1;
        // The height range of the terrain, from which creation derives its opening levels.
        contour.lowest = 12;
        contour.highest = 15;
    }
};

// The range of 12 to 15 is cut into three equal steps of 1, which puts the middle levels at 13 and
// 14.
TEST_F(TerrainDialogs, CreationOpensTheLevelsInThirds)
{
    // Command 2 opens the dialog for creation and 3 for editing. It must be set before the
    // exchange starts, because it decides where the levels come from and which items are enabled.
    gDlgCmd = 2;
    user->Dialog(kCompact)
        .ExpectReal(kMax, 15)
        .ExpectReal(kMid2, 14)
        .ExpectReal(kMid, 13)
        .ExpectReal(kMin, 12)
        .ExpectChecked(kDepth, false)
        .ExpectEnabled(kDepth, true)
        .Tick(kDepth)
        .TypeReal(kMid, 13.5)
        .OK();
    // The result is false when the settings were confirmed and true when the user cancelled.
    ASSERT_FALSE(tool.DlgHandleExit(1, -1, &offset, &contour));
    EXPECT_EQ(offset, 0.0);
    EXPECT_EQ(contour.depth, 1);
    EXPECT_DOUBLE_EQ(contour.data.meanLevel1, 13.5);
    EXPECT_DOUBLE_EQ(contour.data.depthMax, 15);
    EXPECT_TRUE(contour.changed[15]);
    EXPECT_DOUBLE_EQ(gMain.contourLineData.meanLevel1, 13.5);
}

// Four equal levels fail the strict order. A single alert is queued for two OKs, since the second
// comes with the colouring unticked and skips the check.
TEST_F(TerrainDialogs, LevelsOutOfOrderAreRefusedOnlyWhileTheColouringIsWanted)
{
    // A flat terrain: every level opens at 5.
    contour.lowest = contour.highest = 5;
    gDlgCmd = 2;
    // The dialog stays open after the refusal; the second OK, with the box off, is taken.
    user->Dialog(kCompact).Tick(kDepth).OK().Tick(kDepth).OK();
    user->Alert(1, "The levels inserted do not correspond.");
    ASSERT_FALSE(tool.DlgHandleExit(1, -1, &offset, &contour));
    EXPECT_EQ(contour.depth, 0);
}

TEST_F(TerrainDialogs, EditWithAColouringOpensFromTheObject)
{
    contour.data = gMain.contourLineData;
    // The outer levels differ from the terrain's range of 12 to 15, which is how the test tells
    // the object's own levels from freshly computed thirds; the middle ones would be the same
    // either way.
    contour.data.depthMin = 12.5;
    contour.data.meanLevel1 = 13;
    contour.data.meanLevel2 = 14;
    contour.data.depthMax = 14.5;
    contour.depth = 1;
    gDlgCmd = 3;
    user->Dialog(kCompact)
        .ExpectReal(kMax, 14.5)
        .ExpectReal(kMid2, 14)
        .ExpectReal(kMid, 13)
        .ExpectReal(kMin, 12.5)
        .ExpectChecked(kDepth, true)
        .Cancel();
    EXPECT_TRUE(tool.DlgHandleExit(3, -1, &offset, &contour));
    EXPECT_DOUBLE_EQ(contour.data.depthMin, 12.5);
}

// Switching the first middle level off also unticks and locks the second. Switching it on again
// unlocks the second switch but doesn't tick it, so its level field stays disabled and the result
// has it off.
TEST_F(TerrainDialogs, TheMiddleLevelSwitchDisablesTheSecond)
{
    gDlgCmd = 2;
    user->Dialog(kCompact)
        .ExpectChecked(kUseMid2, true)
        .Tick(kUseMid)
        .ExpectChecked(kUseMid2, false)
        .ExpectEnabled(kUseMid2, false)
        .ExpectEnabled(kMid, false)
        .ExpectEnabled(kMid2, false)
        .Tick(kUseMid)
        .ExpectEnabled(kUseMid2, true)
        .ExpectEnabled(kMid, true)
        .ExpectEnabled(kMid2, false)
        .OK();
    ASSERT_FALSE(tool.DlgHandleExit(1, -1, &offset, &contour));
    EXPECT_EQ(contour.data.useMeanLevel2, 0);
    EXPECT_TRUE(contour.changed[13]);
}

TEST_F(TerrainDialogs, ASwatchTakesThePickedColour)
{
    gDlgCmd = 2;
    user->Dialog(kCompact).Click(kMinSwatch).OK();
    user->ChooseColor(65535, 0, 0);
    ASSERT_FALSE(tool.DlgHandleExit(1, -1, &offset, &contour));
    // The picker works with channels from 0 to 65535 and the record with 0 to 1, so full red
    // becomes 1.0. The lowest level has the last of the colours, at index 3.
    EXPECT_DOUBLE_EQ(contour.data.depthColours[3].f_red, 1.0);
    EXPECT_DOUBLE_EQ(contour.data.depthColours[3].f_green, 0.0);
    EXPECT_TRUE(contour.changed[21]);
}

// The tick and the 14.8 are entered in the compact layout, while OK is given in the extended one.
// Both must survive the change of layout and reach the caller together with the offset typed
// there.
TEST_F(TerrainDialogs, AnExtendedOKCarriesTheCompactLevelsOver)
{
    if (kWindows)
        GTEST_SKIP() << "the Windows layouts have no switch";
    gDlgCmd = 2;
    user->Dialog(kCompact).Tick(kDepth).TypeReal(kMax, 14.8).Switch(kCompactSwitch);
    user->Dialog(kExtended).Type(kExtendedOffset, "2.5").OK();
    ASSERT_FALSE(tool.DlgHandleExit(1, -1, &offset, &contour));
    EXPECT_DOUBLE_EQ(offset, 2.5);
    EXPECT_EQ(contour.depth, 1);
    EXPECT_DOUBLE_EQ(contour.data.depthMax, 14.8);
    EXPECT_TRUE(contour.changed[17]);
}

TEST_F(TerrainDialogs, EditingDisablesTheVerticalOffset)
{
    if (kWindows)
        GTEST_SKIP() << "the Windows layouts have no switch";
    // The value 3 sets both override bits. Unticking the background override clears the bit worth
    // 2 and leaves 1 for the foreground.
    tool.data.penOverrides = 3;
    contour.data = gMain.contourLineData;
    contour.data.depthMin = 12;
    contour.data.meanLevel1 = 13;
    contour.data.meanLevel2 = 14;
    contour.data.depthMax = 15;
    gDlgCmd = 3;
    user->Dialog(kCompact).Switch(kCompactSwitch);
    user->Dialog(kExtended)
        .ExpectEnabled(kExtendedOffset, false)
        .ExpectReal(kExtendedOffset, 0)
        .ExpectChecked(kExtendedForeOverride, true)
        .ExpectChecked(kExtendedBackOverride, true)
        .Tick(kExtendedBackOverride)
        .OK();
    ASSERT_FALSE(tool.DlgHandleExit(2, -1, &offset, &contour));
    EXPECT_EQ(tool.data.penOverrides, 1);
    EXPECT_TRUE(tool.changed[15]);
    // An entry the user left alone must not be marked as changed, even though the dialog was
    // confirmed.
    EXPECT_FALSE(tool.changed[1]);
}

}  // namespace

namespace {

TEST_F(TerrainDialogs, TheExtendedLayoutChecksTheObjectsLevelsWhenEditing)
{
    if (kWindows)
        GTEST_SKIP() << "the Windows layouts have no switch";
    contour.data = gMain.contourLineData;
    contour.data.useMeanLevel1 = 0;
    // Lowest and highest are exchanged and the colouring is on, so the check has to refuse them.
    // The single alert belongs to the extended OK; the dialog stays open after it, and the Cancel
    // that follows gives the true result.
    contour.data.depthMin = 15;
    contour.data.depthMax = 12;
    contour.depth = 1;
    gDlgCmd = 3;
    // The compact layout opens the object's levels and carries them over as they are.
    user->Dialog(kCompact).Switch(kCompactSwitch);
    user->Dialog(kExtended).OK().Cancel();
    user->Alert(1, "The levels inserted do not correspond.");
    EXPECT_TRUE(tool.DlgHandleExit(3, -1, &offset, &contour));
}

}  // namespace
