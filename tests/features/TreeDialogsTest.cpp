// The tree settings dialog and the 2D symbol dialog on their own records: branch and depth
// pairs, the angle's ranges, styles and custom parts, change flags, the 2D pens and fonts.
#include "TreeFixtures.h"

#include "DialogsTree.h"
#include "HostFonts.h"
#include "QM_General.h"
#include "QM_Fonts.h"
#include "QmText.h"
#include "DialogModel.h"
#include "SettingsDialog.h"

#include "API/HostErrors.h"
#include "API/UserInterface.h"

namespace {

using namespace treetest;

// Compact items.
constexpr short kHeight = 8;
constexpr short kAngle = 10;
constexpr short kBranchSlider = 19;
constexpr short kBranchField = 20;
constexpr short kDepthSlider = 25;
constexpr short kDepthField = 26;
constexpr short kTrunkPopup = 31;
constexpr short kLeavesPopup = 32;
constexpr short kTrunkName = 33;
constexpr short kLeavesName = 34;
constexpr short kTrunkChoose = 35;
constexpr short kLeavesChoose = 36;
constexpr short kSymbolButton = 49;
// 2D compact items.
constexpr short kCrownNumber = 11;
constexpr short kCrownPen = 12;
constexpr short kFont = 30;

// Baseline record of the tests. Each slider or pen control holds the same value as its number
// field, so the dialog opens with the pairs in agreement. The five pens have distinct numbers 1 to
// 5, so a mix-up between two of them would show. Tests that expect crown number 1 on opening rely
// on these values.
TreeData Record()
{
    TreeData r;
    r.branches = r.branchesSlider = 4;
    r.depth = r.depthSlider = 3;
    r.height = 5;
    r.angle = 30;
    r.trunk = 1.5;
    r.resolution = 12;
    r.style = 1;
    r.leafType = 1;
    r.layer = 1;
    r.symbolType = 2;
    r.crownPen = r.crownPenNumber = 1;
    r.outlinePen = r.outlinePenNumber = 2;
    r.shadowPen = r.shadowPenNumber = 3;
    r.shadowPen2 = r.shadowPen2Number = 4;
    r.textPen = r.textPenNumber = 5;
    r.textSize = 2;
    return r;
}

// Taking the array by reference fixes its size at kTreeFlags, so the loop covers the whole set and
// a plain pointer does not compile.
bool AnyFlag(bool const (&flags)[kTreeFlags])
{
    for (bool f : flags)
        if (f)
            return true;
    return false;
}

class TreeDialogs : public TreeScenario {
protected:
    TreeData rec = Record();

    // The base set-up comes first, because it registers the built-in library that the look-up of
    // kTreePart searches.
    void SetUp() override
    {
        TreeScenario::SetUp();
        // the library is loaded, as by the trees command before its dialog opens
        QM_Long tree = -1;
        ASSERT_TRUE(QM_General::GetLPIdxFullLib(QM_String(kTreePart), tree, true, QM_String(), APILib_ObjectID));
    }
};

// Answers are scripted before ShowDialog, which runs the dialog to its end and returns true for OK
// and false for Cancel. The other tests follow the same order.
TEST_F(TreeDialogs, LeavesStyleOnePlusTwoShowsLeavesOne)
{
    user->Dialog(kTreeCompact).ChoosePopUp(kLeavesPopup, 4).ExpectText(kLeavesName, "YT_Leaves_01")
        .ExpectEnabled(kLeavesChoose, false).OK();
    CTreeDlg dlg;
    ASSERT_TRUE(dlg.ShowDialog(&rec));
    EXPECT_EQ(dlg.leavesPreviewIndex, QM_LibPart::Index(QM_String("YT_Leaves_01"), APILib_ObjectID));
    EXPECT_GE(dlg.leavesPreviewIndex, 1);
    // leafType is the popup entry less one: entry 4 is stored as 3, although it shows the same
    // part name as entry 2.
    EXPECT_EQ(rec.leafType, 3);
    EXPECT_TRUE(dlg.changed[23]);
}

TEST_F(TreeDialogs, StyleEntriesNameTheirParts)
{
    rec.customTrunk = kvtest::Qm("My trunk");
    rec.customLeaves = kvtest::Qm("My leaves");
    // Keeping the reference lets both loops append their steps to one script, so a single dialog
    // goes through all the entries.
    kvhost::DialogSteps& d = user->Dialog(kTreeCompact);
    char const* const trunks[] = {"YT_Trunk_01", "YT_Trunk_02", "YT_Trunk_03", "My trunk"};
    for (short entry = 1; entry <= 4; ++entry)
        d.ChoosePopUp(kTrunkPopup, entry)
            .ExpectText(kTrunkName, trunks[entry - 1])
            .ExpectEnabled(kTrunkChoose, entry == 4);
    // Entries 2 and 4 both show YT_Leaves_01. Only entry 5 takes its name from the record and
    // enables the choose button.
    char const* const leaves[] = {"YT_Leaves_00", "YT_Leaves_01", "YT_Leaves_02", "YT_Leaves_01", "My leaves"};
    for (short entry = 1; entry <= 5; ++entry)
        d.ChoosePopUp(kLeavesPopup, entry)
            .ExpectText(kLeavesName, leaves[entry - 1])
            .ExpectEnabled(kLeavesChoose, entry == 5);
    // The leaves go back to entry 1, stored as leafType 0, while the trunk stays on entry 4 from
    // its loop. Style is stored as the entry itself, without the offset that leafType has.
    d.ChoosePopUp(kLeavesPopup, 1).OK();
    CTreeDlg dlg;
    ASSERT_TRUE(dlg.ShowDialog(&rec));
    EXPECT_EQ(rec.style, 4);
    EXPECT_EQ(rec.leafType, 0);
    // "My trunk" is no library part, so the custom entry leaves the trunk preview at -1.
    EXPECT_EQ(dlg.trunkPreviewIndex, -1);
    EXPECT_EQ(dlg.leavesPreviewIndex, QM_LibPart::Index(QM_String("YT_Leaves_00"), APILib_ObjectID));
}

// The value edited last wins and the other gives way. From 4/4, typing 9 branches lowers the depth
// to 2; typing depth 5 then lowers the branches to 3. Moving the depth slider to 4 leaves the
// branches at 3, because that pair is allowed already and nothing is raised back.
TEST_F(TreeDialogs, BranchesAndDepthStayAllowedPairs)
{
    rec.branches = rec.branchesSlider = 4;
    rec.depth = rec.depthSlider = 4;
    user->Dialog(kTreeCompact)
        .TypeLong(kBranchField, 9)
        .ExpectLong(kBranchSlider, 9)
        .ExpectLong(kDepthField, 2)
        .ExpectLong(kDepthSlider, 2)
        .TypeLong(kDepthField, 5)
        .ExpectLong(kDepthSlider, 5)
        .ExpectLong(kBranchField, 3)
        .ExpectLong(kBranchSlider, 3)
        .MoveSlider(kDepthSlider, 4)
        .ExpectLong(kDepthField, 4)
        .ExpectLong(kBranchField, 3)
        .OK();
    CTreeDlg dlg;
    ASSERT_TRUE(dlg.ShowDialog(&rec));
    EXPECT_EQ(rec.branches, 3);
    EXPECT_EQ(rec.branchesSlider, 3);
    EXPECT_EQ(rec.depth, 4);
    EXPECT_EQ(rec.depthSlider, 4);
}

TEST_F(TreeDialogs, TheBranchSliderAndFieldAgree)
{
    // Depth 2 goes with as many as 9 branches in the test above, so 6 needs no correction and only
    // the slider and field link is tested.
    rec.depth = rec.depthSlider = 2;
    user->Dialog(kTreeCompact).MoveSlider(kBranchSlider, 6).ExpectLong(kBranchField, 6).OK();
    CTreeDlg dlg;
    ASSERT_TRUE(dlg.ShowDialog(&rec));
    EXPECT_EQ(rec.branches, 6);
    EXPECT_EQ(rec.branchesSlider, 6);
}

// Angles near zero are moved out to the limit on their side: -5 becomes -15 and 10 becomes 20,
// while -18 is kept. Going negative also sets 7 branches, depth 2 and the third leaves entry.
TEST_F(TreeDialogs, ANegativeAngleSelectsTheHangingForm)
{
    user->Dialog(kTreeCompact)
        .TypeReal(kAngle, -5)
        .ExpectReal(kAngle, -15)
        .ExpectLong(kBranchField, 7)
        .ExpectLong(kBranchSlider, 7)
        .ExpectLong(kDepthField, 2)
        .ExpectLong(kDepthSlider, 2)
        .ExpectText(kLeavesName, "YT_Leaves_02")
        .Check([](short d) { EXPECT_EQ(DGPopUpGetSelected(d, kLeavesPopup), 3); })
        // the depth cannot leave 2 while the angle is negative
        .TypeLong(kDepthField, 1)
        .ExpectLong(kDepthField, 2)
        .TypeReal(kAngle, -18)
        .ExpectReal(kAngle, -18)
        .TypeReal(kAngle, 10)
        .ExpectReal(kAngle, 20)
        .OK();
    CTreeDlg dlg;
    ASSERT_TRUE(dlg.ShowDialog(&rec));
    // The leaves chosen by the negative angle stay after it turns positive again: entry 3 is
    // stored as 2, where the record began with 1.
    EXPECT_EQ(rec.angle, 20);
    EXPECT_EQ(rec.leafType, 2);
}

// The correction to depth 2 happens in the dialog's working copy as it opens, so after Cancel the
// record still holds 4.
TEST_F(TreeDialogs, ANegativeRecordOpensAtDepthTwo)
{
    rec.angle = -17;
    rec.depth = rec.depthSlider = 4;
    user->Dialog(kTreeCompact).ExpectLong(kDepthField, 2).ExpectLong(kDepthSlider, 2).Cancel();
    CTreeDlg dlg;
    EXPECT_FALSE(dlg.ShowDialog(&rec));
    EXPECT_EQ(rec.depth, 4);
}

TEST_F(TreeDialogs, OKWithoutChangeSetsNoFlag)
{
    // Two scripts for two runs, used in order: the first presses OK at once, the second retypes
    // the height with a difference of 5e-8, too small to count as a change.
    user->Dialog(kTreeCompact).OK();
    user->Dialog(kTreeCompact).TypeReal(kHeight, 5 + 5e-8).OK();
    for (int run = 0; run < 2; ++run) {
        CTreeDlg dlg;
        ASSERT_TRUE(dlg.ShowDialog(&rec));
        EXPECT_FALSE(AnyFlag(dlg.changed)) << run;
        // The comparison is exact, so a height of 5.00000005 copied into the record would fail
        // here even with no flag raised.
        EXPECT_EQ(rec.height, 5);
    }
}

TEST_F(TreeDialogs, CancelKeepsTheRecordAlsoAfterThe2DDialog)
{
    const TreeData before = rec;
    kvhost::DialogSteps& tree = user->Dialog(kTreeCompact);
    // The click opens the 2D dialog inside the tree dialog, so its own script must be queued
    // before ShowDialog as well. Its OK hands the pen to the tree dialog's working copy only, and
    // the tree's Cancel then drops it.
    tree.Click(kSymbolButton);
    user->Dialog(kTypeCompact).ExpectLong(kCrownNumber, 1).TypeLong(kCrownNumber, 9).OK();
    tree.Cancel();
    CTreeDlg dlg;
    EXPECT_FALSE(dlg.ShowDialog(&rec));
    EXPECT_EQ(rec.crownPen, before.crownPen);
    EXPECT_EQ(rec.crownPenNumber, before.crownPenNumber);
}

TEST_F(TreeDialogs, AnUnknownCustomTrunkIsShownWithoutPreview)
{
    rec.style = 4;
    rec.customTrunk = kvtest::Qm("No such trunk");
    user->Dialog(kTreeCompact)
        .ExpectText(kTrunkName, "No such trunk")
        .ExpectEnabled(kTrunkChoose, true)
        .ExpectEnabled(kLeavesChoose, false)
        .OK();
    CTreeDlg dlg;
    ASSERT_TRUE(dlg.ShowDialog(&rec));
    // Any value below 1 passes, since valid part indices start at 1.
    EXPECT_LT(dlg.trunkPreviewIndex, 1);
    EXPECT_EQ(kvtest::Utf8(rec.customTrunk), "No such trunk");
}

TEST_F(TreeDialogs, ALongCustomNameIsKept)
{
    // longer than the 30 characters of the name field
    const std::string name = "A trunk part with a rather long name";
    rec.style = 4;
    rec.customTrunk = kvtest::Qm(name);
    user->Dialog(kTreeCompact).OK();
    CTreeDlg dlg;
    ASSERT_TRUE(dlg.ShowDialog(&rec));
    EXPECT_EQ(kvtest::Utf8(rec.customTrunk), name);
    // The name has 36 characters. Had OK read it back from the 30 character field, it would come
    // out cut and flag 31 would be raised.
    EXPECT_FALSE(dlg.changed[31]);
}

TEST_F(TreeDialogs, ChoosingACustomTrunkOffersTrunks)
{
    rec.style = 4;
    const Int32 trunk = Int32(QM_LibPart::Index(QM_String("YT_Trunk_02"), APILib_ObjectID));
    const Int32 leaves = Int32(QM_LibPart::Index(QM_String("YT_Leaves_01"), APILib_ObjectID));
    // Without a real index for the trunk part, the choice below would prove nothing.
    ASSERT_GE(trunk, 1);
    kvhost::DialogSteps& tree = user->Dialog(kTreeCompact);
    tree.Click(kTrunkChoose);
    // The callback plays the user inside the host's settings dialog and gets its record as an
    // untyped pointer. The closing true accepts that dialog; false, as in the next test, cancels
    // it.
    user->HostSettings(
        "SETD",
        [&](void* r) {
            auto* shown = static_cast<kvhost::SettingsDialogRecord*>(r);
            EXPECT_FALSE(shown->ChoosePart(leaves)) << "leaves are no trunk";
            EXPECT_TRUE(shown->ChoosePart(trunk));
        },
        true);
    tree.ExpectText(kTrunkName, "YT_Trunk_02").OK();
    CTreeDlg dlg;
    ASSERT_TRUE(dlg.ShowDialog(&rec));
    EXPECT_EQ(kvtest::Utf8(rec.customTrunk), "YT_Trunk_02");
    EXPECT_EQ(dlg.trunkPreviewIndex, trunk);
    EXPECT_TRUE(dlg.changed[31]);
}

TEST_F(TreeDialogs, ChoosingFailsWithAMessageOrEndsSilently)
{
    // -1 stands for the custom leaves entry, which is the one that enables the choose button
    // clicked below.
    rec.leafType = -1;
    rec.customLeaves = kvtest::Qm("Mine");
    kvhost::DialogSteps& tree = user->Dialog(kTreeCompact);
    // the host refuses its defaults: a message; then the user cancels: none
    tree.Check([&](short) { session.FailNext("ACAPI_Element_GetDefaults", APIERR_GENERAL); }).Click(kLeavesChoose);
    // The alert answers the first click. The failure is armed in a Check step just before that
    // click, so calls made while the dialog opens do not use it up. The second click gets as far
    // as the settings dialog, and cancelling it must leave the name alone.
    user->Alert(1, "Object settings error");
    tree.Click(kLeavesChoose);
    user->HostSettings("SETD", [](void*) {}, false);
    tree.ExpectText(kLeavesName, "Mine").OK();
    CTreeDlg dlg;
    ASSERT_TRUE(dlg.ShowDialog(&rec));
    EXPECT_EQ(kvtest::Utf8(rec.customLeaves), "Mine");
}

TEST_F(TreeDialogs, OnlyTheMacOSLayoutsCarryTheSwitch)
{
    const bool mac = !kv::kWindowsVariant;
    kvhost::DialogSteps& tree = user->Dialog(kTreeCompact);
    // The lambda runs later, inside ShowDialog, and captures mac by reference, so mac has to live
    // until that call returns.
    tree.Check([&](short d) {
        EXPECT_EQ(kvhost::dg::FindItem(d, 59) != nullptr, mac);
        EXPECT_EQ(kvhost::dg::FindItem(d, 43)->attributeKind, APIUserControlType_Material);
        EXPECT_EQ(kvhost::dg::FindItem(d, 45)->attributeKind, APIUserControlType_Material);
        EXPECT_EQ(kvhost::dg::FindItem(d, 58)->attributeKind, APIUserControlType_Layer);
        EXPECT_EQ(DGPopUpGetItemCount(d, kTrunkPopup), 4);
        EXPECT_EQ(DGPopUpGetItemCount(d, kLeavesPopup), 5);
    });
    tree.ExpectTitle("Tree settings").Click(kSymbolButton);
    user->Dialog(kTypeCompact)
        .ExpectTitle("2D settings")
        .Check([&](short d) {
            EXPECT_EQ(kvhost::dg::FindItem(d, 37) != nullptr, mac);
            // the outline pen alone is of the plain kind
            EXPECT_EQ(kvhost::dg::FindItem(d, 15)->attributeKind, APIUserControlType_Pen);
            for (short pen : {12, 17, 19, 36})
                EXPECT_EQ(kvhost::dg::FindItem(d, pen)->attributeKind, APIUserControlType_PenWithBackground) << pen;
        })
        .Cancel();
    tree.Cancel();
    CTreeDlg dlg;
    EXPECT_FALSE(dlg.ShowDialog(&rec));
}

// --- 2D symbol pair

TEST_F(TreeDialogs, SymbolTypesAreRadioItemsFromThree)
{
    // A radio item is the symbol type plus two: type 4 checks item 6, and choosing item 3 stores
    // type 1.
    rec.symbolType = 4;
    TreeDataChg flags;
    flags.flags[24] = true;  // set by the tree dialog before
    user->Dialog(kTypeCompact).ExpectChecked(6, true).ExpectChecked(3, false).ChooseRadio(3).OK();
    DlgHandleExitTreeType(rec, flags);
    EXPECT_EQ(rec.symbolType, 1);
    EXPECT_TRUE(flags.flags[8]);
    // The 2D dialog adds its flags to those already raised, so the tree dialog's earlier changes
    // are not lost.
    EXPECT_TRUE(flags.flags[24]);
}

TEST_F(TreeDialogs, ACrownPenTypedSetsItsControl)
{
    TreeDataChg flags;
    // The link is tested both ways: a number typed in 11 reaches pen control 12, and a pen picked
    // in control 15 reaches number field 14.
    user->Dialog(kTypeCompact).TypeLong(kCrownNumber, 7).ExpectLong(kCrownPen, 7).Pick(15, 11).ExpectLong(14, 11).OK();
    DlgHandleExitTreeType(rec, flags);
    EXPECT_EQ(rec.crownPen, 7);
    EXPECT_EQ(rec.crownPenNumber, 7);
    EXPECT_EQ(rec.outlinePen, 11);
    EXPECT_EQ(rec.outlinePenNumber, 11);
    // A crown pen change alone raises both 9 and 13, as the last test of the fixture shows. Flag
    // 11 follows neither the crown nor the outline pen.
    EXPECT_TRUE(flags.flags[9]);
    EXPECT_TRUE(flags.flags[13]);
    EXPECT_FALSE(flags.flags[11]);
}

TEST_F(TreeDialogs, AFontNameMatchesWhateverItsCase)
{
    // The host's fonts are replaced before Load, so that the list read back comes from them.
    kvhost::SetHostFonts({{"Times", 1, 0}, {"Garamond Pro", 1, 0}});
    ASSERT_TRUE(QM_Fonts::Load());
    QM_List<QM_String> fonts;
    QM_Fonts::GetUserFonts(fonts);
    ASSERT_GT(fonts.count, 0);
    const std::string own = kvtest::Utf8((*fonts.handle)[fonts.count - 1]);
    std::string lower = own;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // Had the name no capitals, both spellings would be equal and the test would pass without
    // testing anything.
    ASSERT_NE(lower, own) << "a font whose name has capitals";
    rec.font = kvtest::Qm(lower);
    TreeDataChg flags;
    user->Dialog(kTypeCompact).Check([&](short d) {
        EXPECT_EQ(DGPopUpGetItemText(d, kFont, DGPopUpGetSelected(d, kFont)).ToUTF8(), own);
    }).OK();
    DlgHandleExitTreeType(rec, flags);
    EXPECT_EQ(kvtest::Utf8(rec.font), own);
    // The record takes over the list's spelling, and that difference in case alone counts as a
    // change of font.
    EXPECT_TRUE(flags.flags[30]);
}

TEST_F(TreeDialogs, TheSymbolDialogShowsTheWorkingCopy)
{
    // the 2D values edited in the tree dialog are its working copy's, and go with its OK
    kvhost::DialogSteps& tree = user->Dialog(kTreeCompact);
    tree.Click(kSymbolButton);
    user->Dialog(kTypeCompact).ExpectLong(kCrownNumber, 1).TypeLong(kCrownNumber, 8).OK();
    // The second opening must show 8 from the working copy and not the record's 1. Its Cancel
    // drops only what was done in that opening, so the 8 still reaches the record with the tree's
    // OK.
    tree.Click(kSymbolButton);
    user->Dialog(kTypeCompact).ExpectLong(kCrownNumber, 8).Cancel();
    tree.OK();
    CTreeDlg dlg;
    ASSERT_TRUE(dlg.ShowDialog(&rec));
    EXPECT_EQ(rec.crownPen, 8);
    EXPECT_TRUE(dlg.changed[9]);
    EXPECT_TRUE(dlg.changed[13]);
}

}  // namespace
