// The layout switches of the tree dialogs, which only the macOS variant's layouts carry.
#include "TreeFixtures.h"

#include "DialogsTree.h"

namespace {

using namespace treetest;

// Each layout has its own number for the switch button: 59 is pressed in the compact dialog, 52 in
// the extended one.
constexpr short kCompactSwitch = 59;
constexpr short kExtendedSwitch = 52;
constexpr short kHeight = 8;  // both layouts

TEST_F(TreeScenario, ACancelAfterASwitchKeepsTheLayoutLeft)
{
    // The dialogs are scripted before the command runs, in the order in which they will open.
    user->Dialog(kTreeCompact).TypeReal(kHeight, 9).Switch(kCompactSwitch);
    user->Dialog(kTreeExtended).ExpectReal(kHeight, 9).TypeReal(kHeight, 11).Cancel();
    ASSERT_EQ(NoError, kvtest::InCommand([] {
                  Tree(nullptr);
                  return NoError;
              }));
    EXPECT_TRUE(Trees().empty());
    // the values of the layout left stay the settings; the extended one's edit is gone
    EXPECT_EQ(TreeSettings().height, 9);
}

TEST_F(TreeScenario, AChangeInTheLayoutLeftIsFlagged)
{
    Confirm();
    Clicks({{1, 1}});
    gMain.Trees();
    ASSERT_EQ(Trees().size(), 1u);
    kvhost::UserSelect({Trees()[0].header.guid}, true);
    user->Dialog(kTreeCompact).TypeReal(kHeight, 9).Switch(kCompactSwitch);
    // Nothing is typed after the first switch, so the change flag checked below has to survive two
    // changes of layout.
    user->Dialog(kTreeExtended).ExpectReal(kHeight, 9).Switch(kExtendedSwitch);
    user->Dialog(kTreeCompact).ExpectReal(kHeight, 9).OK();
    gMain.Trees();
    EXPECT_TRUE(TreeSettingsChanged().flags[24]);
    EXPECT_EQ(TreeParams(Trees()[0].header.guid).Real("ZZYZX"), 9.0);
}

TEST_F(TreeScenario, TheExtendedLayoutKeepsTheAllowedPairsOnItsOwnItems)
{
    user->Dialog(kTreeCompact).TypeLong(26, 4).TypeLong(20, 4).Switch(kCompactSwitch);
    // The 4s typed into compact items 26 and 20 must turn up in two pairs of extended items.
    // Typing 9 into item 19 then pulls items 24 and 23 down to 2, and the record ends with 7
    // branches at depth 2. The angle typed as -3 is raised in size to -15.
    user->Dialog(kTreeExtended)
        .ExpectLong(19, 4)
        .ExpectLong(18, 4)
        .ExpectLong(24, 4)
        .ExpectLong(23, 4)
        .TypeLong(19, 9)
        .ExpectLong(24, 2)
        .ExpectLong(23, 2)
        .TypeReal(10, -3)
        .ExpectReal(10, -15)
        .ExpectText(31, "YT_Leaves_02")
        .OK();
    Clicks({});
    ASSERT_EQ(NoError, kvtest::InCommand([] {
                  Tree(nullptr);
                  return NoError;
              }));
    EXPECT_EQ(TreeSettings().branches, 7);
    EXPECT_EQ(TreeSettings().depth, 2);
    EXPECT_EQ(TreeSettings().angle, -15);
}

TEST_F(TreeScenario, The2DPairSwitchesOnTheWorkingCopy)
{
    TreeData rec;
    // Both pens start at 1, so the single 5 typed in the compact layout has to change and flag
    // both fields.
    rec.crownPen = rec.crownPenNumber = 1;
    TreeDataChg flags;
    user->Dialog(kTypeCompact).TypeLong(11, 5).Switch(37);
    user->Dialog(kTypeExtended).ExpectLong(10, 5).ExpectLong(11, 5).OK();
    DlgHandleExitTreeType(rec, flags);
    EXPECT_EQ(rec.crownPen, 5);
    EXPECT_EQ(rec.crownPenNumber, 5);
    EXPECT_TRUE(flags.flags[9]);
    EXPECT_TRUE(flags.flags[13]);
}

}  // namespace
