// Tree settings kept as library parts: saved from the dialog's working copy as a settings
// subtype of YT_TREE, and loaded back into it.
#include "TreeFixtures.h"

#include "DialogsTree.h"
#include "ParamFixture.h"
#include "QM_General.h"
#include "QmText.h"
#include "SettingsDialog.h"

#include "API/HostErrors.h"
#include "lib/LibraryManager.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using namespace treetest;

// Plays scripted sessions of the tree dialog and compares the record that comes out, and the
// library part behind it, with known values. Steps are queued on user first; ShowDialog then plays
// them, so a nested file or settings dialog has to be scripted before that call. Saving goes
// through SaveAs and is checked by looking the part up by name, while loading picks a part by its
// index in the "SETD" callback. The closing OK or Cancel decides whether the caller's record takes
// the working copy. Failures are injected by naming a host service that is to fail.
constexpr short kSaveDialog = 32752;
constexpr short kLoad = 54;
constexpr short kSave = 55;
constexpr short kHeight = 8;
constexpr short kBranchField = 20;
constexpr short kBranchSlider = 19;
constexpr short kDepthField = 26;
constexpr short kDepthSlider = 25;

// The five pens 1, 2, 3, 4 and 6 all differ, so two of them swapped on the way through a part
// would show. Field and slider values are set in pairs, and 4 branches over 4 generations make 1 +
// 4 + 16 + 64 + 256 = 341 rows, a pair the skeleton code allows.
TreeData Saved()
{
    TreeData r;
    r.branches = r.branchesSlider = 4;
    r.depth = r.depthSlider = 4;
    r.trunkMaterial = 3;
    r.leafMaterial = 4;
    r.doubled = 1;
    r.layer = 1;
    r.symbolType = 5;
    r.crownPen = r.crownPenNumber = 1;
    r.outlinePen = r.outlinePenNumber = 2;
    r.shadowPen = r.shadowPenNumber = 3;
    r.shadowPen2 = r.shadowPen2Number = 4;
    r.sun = 1;
    r.showText = 1;
    r.textPen = r.textPenNumber = 6;
    r.resolution = 24;
    r.style = 4;
    r.leafType = -1;
    r.height = 8.5;
    // Degrees here, radians in the part: 30 is stored under "angolo" as 30 * pi / 180 =
    // 0.5235987755982988.
    r.angle = 30;
    r.trunk = 0.4;
    r.shadowDirection = 225;
    r.textSize = 2.5;
    r.text = kvtest::Qm("Oak by the gate");
    r.font = kvtest::Qm("Times");
    r.customTrunk = kvtest::Qm("YT_Trunk_02");
    r.customLeaves = kvtest::Qm("YT_Leaves_01");
    return r;
}

class TreeParts : public TreeScenario {
protected:
    // A fresh copy for each test, since gtest builds a new fixture object every time; a test may
    // change it freely.
    TreeData rec = Saved();

    void SetUp() override
    {
        TreeScenario::SetUp();
        QM_Long tree = -1;
        // Only success matters, the index is not kept. A fatal failure during set-up keeps gtest
        // from running the test body.
        ASSERT_TRUE(QM_General::GetLPIdxFullLib(QM_String(kTreePart), tree, true, QM_String(), APILib_ObjectID));
    }

    // The save steps of the file dialog: the name typed into the first library offered.
    void SaveAs(kvhost::DialogSteps& tree, std::string const& name)
    {
        // This only queues steps. The caller still has to end the tree dialog's steps with OK or
        // Cancel and call ShowDialog before any part exists.
        tree.Click(kSave);
        user->Dialog(kSaveDialog).Type(4, name).ChoosePopUp(6, 1).OK();
    }

    // The tests take a result of 1 or more as a part that exists and anything below 1 as no part.
    Int32 PartIndex(std::string const& name)
    {
        return Int32(QM_LibPart::Index(kvtest::Qm(name), APILib_ObjectID));
    }

    // The parameter section's text in the part's file.
    std::string FileOf(Int32 index)
    {
        kvhost::lib::LibItem const* item = kvhost::lib::Item(index);
        EXPECT_NE(item, nullptr);
        if (!item)
            return {};
        // The whole file is read, unchanged by newline translation. A file that does not open
        // yields an empty string without a failure here.
        std::ifstream in(item->file, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
};

TEST_F(TreeParts, SavedThenLoadedEveryFieldComesBack)
{
    kvhost::DialogSteps& tree = user->Dialog(kTreeCompact);
    SaveAs(tree, "Oak");
    tree.OK();
    CTreeDlg saving;
    // The dialog gets a copy, so rec keeps the values it started with.
    TreeData shown = rec;
    ASSERT_TRUE(saving.ShowDialog(&shown));
    const Int32 oak = PartIndex("Oak");
    ASSERT_GE(oak, 1) << "the file name names the part";

    // the saved part: a settings subtype of YT_TREE with the working copy as its defaults
    API_LibPart part{};
    ASSERT_TRUE(QM_LibPart::LibPart(QM_Long(oak), part));
    // Done before the next ASSERT, which leaves the test at once on failure and would skip it.
    QM_LibPart::DeleteLocation(part);
    QM_String settings;
    ASSERT_TRUE(QM_LibPart::OwnUnID(QM_String("YT_Settings_SubType"), APILib_ObjectID, settings));
    EXPECT_EQ(std::string(part.parentUnID), kvtest::Utf8(settings));
    EXPECT_TRUE(part.isPlaceable);
    API_AddParType** params = nullptr;
    ASSERT_TRUE(QM_LibPart::Params(oak, &params, nullptr, nullptr, nullptr));
    // Holds the handle from here on, so an ASSERT that returns early below does not leave it
    // behind.
    kvtest::ParamsGuard guard(params);
    QM_Params p;
    p.Bind(params);
    EXPECT_EQ(p.GetRealParam("angolo"), 0.5235987755982988);
    // Counts are kept as real parameters, so branches = 4 reads back as 4.0, and the leaf type
    // keeps its sign as -1.0.
    EXPECT_EQ(p.GetRealParam("enne_rami"), 4.0);
    EXPECT_EQ(p.GetRealParam("tipo_foglia"), -1.0);
    for (char const* spacer : {"YT_TREE_sp0", "YT_TREE_sp1", "YT_TREE_sp2", "YT_TREE_sp3"}) {
        const QM_Long at = p.GetParamIndex(spacer);
        // Has to stop the test on a missing spacer, because the index is used on the array in the
        // next line.
        ASSERT_GE(at, 0) << spacer;
        // Tests this one bit and ignores the other flags.
        EXPECT_NE((*params)[at].flags & 0x80, 0) << spacer;
    }
    // Unbinds p, so it no longer refers to memory held by guard.
    p.Bind(nullptr);
    // every section but the first ancestry one
    EXPECT_EQ(FileOf(oak).find("section ANCS"), std::string::npos);
    // Also shows that the file was really read: empty text would pass the ANCS check above but not
    // this one.
    EXPECT_NE(FileOf(oak).find("section 2DSC"), std::string::npos);

    // loading: into a working copy with other values, the layer and sliders left alone
    TreeData other = Saved();
    other.layer = 1;
    // Branches, depth, angle, crown pen and text now differ from the part and must change on
    // loading. The remaining fields already hold the saved values, so their checks below show that
    // loading keeps them intact.
    other.branches = other.branchesSlider = 9;
    other.depth = other.depthSlider = 2;
    other.angle = 45;
    other.crownPen = other.crownPenNumber = 20;
    other.text = kvtest::Qm("");
    kvhost::DialogSteps& load = user->Dialog(kTreeCompact);
    load.Click(kLoad);
    // The callback runs inside ShowDialog further down, while oak is still in scope. The final
    // true confirms the settings dialog.
    user->HostSettings(
        "SETD", [&](void* r) { EXPECT_TRUE(static_cast<kvhost::SettingsDialogRecord*>(r)->ChoosePart(oak)); }, true);
    // both sliders show the loaded counts
    load.ExpectLong(kBranchField, 4).ExpectLong(kBranchSlider, 4);
    // Steps play in order, so these look at the dialog after the load. The depth pair held 2
    // before it, and a slider that was not refreshed would still show that.
    load.ExpectLong(kDepthField, 4).ExpectLong(kDepthSlider, 4);
    load.ExpectReal(kHeight, 8.5).OK();
    CTreeDlg loading;
    ASSERT_TRUE(loading.ShowDialog(&other));
    EXPECT_EQ(other.branches, 4);
    EXPECT_EQ(other.depth, 4);
    // Goes from degrees to radians and back, which can cost the last bits, hence the tolerance.
    // Lengths such as the height are compared exactly.
    EXPECT_NEAR(other.angle, 30, 1e-12);
    EXPECT_NEAR(other.shadowDirection, 225, 1e-12);
    EXPECT_EQ(other.height, 8.5);
    EXPECT_EQ(other.trunk, 0.4);
    EXPECT_EQ(other.trunkMaterial, 3);
    EXPECT_EQ(other.leafMaterial, 4);
    EXPECT_EQ(other.doubled, 1);
    EXPECT_EQ(other.symbolType, 5);
    EXPECT_EQ(other.crownPen, 1);
    // Pen and pen number both stood at 20, so each has to be set by the load.
    EXPECT_EQ(other.crownPenNumber, 1);
    EXPECT_EQ(other.outlinePenNumber, 2);
    EXPECT_EQ(other.shadowPenNumber, 3);
    EXPECT_EQ(other.shadowPen2Number, 4);
    EXPECT_EQ(other.sun, 1);
    EXPECT_EQ(other.showText, 1);
    EXPECT_EQ(other.textPen, 6);
    EXPECT_EQ(other.textPenNumber, 6);
    EXPECT_EQ(other.resolution, 24);
    EXPECT_EQ(other.style, 4);
    EXPECT_EQ(other.leafType, -1);
    EXPECT_EQ(other.textSize, 2.5);
    EXPECT_EQ(kvtest::Utf8(other.text), "Oak by the gate");
    EXPECT_EQ(kvtest::Utf8(other.font), "Times");
    EXPECT_EQ(kvtest::Utf8(other.customTrunk), "YT_Trunk_02");
    EXPECT_EQ(kvtest::Utf8(other.customLeaves), "YT_Leaves_01");
    EXPECT_EQ(other.layer, 1);
}

TEST_F(TreeParts, SavingAgainReplacesThePart)
{
    for (double angle : {30.0, 50.0}) {
        rec.angle = angle;
        kvhost::DialogSteps& tree = user->Dialog(kTreeCompact);
        SaveAs(tree, "Oak");
        // The part is written when the save button is handled, so cancelling the tree dialog
        // afterwards does not take it back.
        tree.Cancel();
        CTreeDlg dlg;
        EXPECT_FALSE(dlg.ShowDialog(&rec));
    }
    const Int32 oak = PartIndex("Oak");
    ASSERT_GE(oak, 1);
    API_AddParType** params = nullptr;
    ASSERT_TRUE(QM_LibPart::Params(oak, &params, nullptr, nullptr, nullptr));
    kvtest::ParamsGuard guard(params);
    QM_Params p;
    p.Bind(params);
    // 50 degrees is about 0.8727 rad. Had the first save survived, the value would be about
    // 0.5236.
    EXPECT_NEAR(p.GetRealParam("angolo"), 50.0 * 0.017453292519943295, 1e-15);
    p.Bind(nullptr);
}

TEST_F(TreeParts, LoadingFillsTheWorkingCopyOnly)
{
    kvhost::DialogSteps& save = user->Dialog(kTreeCompact);
    SaveAs(save, "Birch");
    save.Cancel();
    CTreeDlg saving;
    EXPECT_FALSE(saving.ShowDialog(&rec));
    const Int32 birch = PartIndex("Birch");
    ASSERT_GE(birch, 1);
    TreeData other = rec;
    // Differs from the 8.5 in the part: the field must show 8.5 after the load, and Cancel must
    // leave this 3 in the caller's record.
    other.height = 3;
    kvhost::DialogSteps& tree = user->Dialog(kTreeCompact);
    tree.Click(kLoad);
    user->HostSettings(
        "SETD", [&](void* r) { EXPECT_TRUE(static_cast<kvhost::SettingsDialogRecord*>(r)->ChoosePart(birch)); }, true);
    tree.ExpectReal(kHeight, 8.5).Cancel();
    CTreeDlg dlg;
    EXPECT_FALSE(dlg.ShowDialog(&other));
    EXPECT_EQ(other.height, 3);
}

TEST_F(TreeParts, ACancelledChoiceLoadsNothing)
{
    kvhost::DialogSteps& tree = user->Dialog(kTreeCompact);
    tree.Click(kLoad);
    user->HostSettings("SETD", [](void*) {}, false);  // cancelled: nothing shown
    // With nothing loaded, the field still shows the 8.5 that rec brought in.
    tree.ExpectReal(kHeight, 8.5).Cancel();
    CTreeDlg dlg;
    EXPECT_FALSE(dlg.ShowDialog(&rec));
    EXPECT_EQ(rec.height, 8.5);
}

TEST_F(TreeParts, LoadingWithoutAPartIsAnError)
{
    kvhost::DialogSteps& tree = user->Dialog(kTreeCompact);
    tree.Click(kLoad);
    // confirmed without choosing a part
    user->HostSettings("SETD", [](void*) {}, true);
    user->Alert(1, "Object settings error");
    // The tree dialog stays usable after the message, and OK returns the record with its height
    // unchanged.
    tree.ExpectReal(kHeight, 8.5).OK();
    CTreeDlg dlg;
    ASSERT_TRUE(dlg.ShowDialog(&rec));
    EXPECT_EQ(rec.height, 8.5);
}

TEST_F(TreeParts, SaveFailures)
{
    struct Case {
        char const* service;
        char const* message;
    };
    // sections that cannot be read; a part the host will not make
    for (Case c : {Case{"ACAPI_LibPart_GetSectionList", "Error while creating object"},
                   Case{"ACAPI_LibPart_Create", "Error while creating object"}}) {
        kvhost::DialogSteps& tree = user->Dialog(kTreeCompact);
        tree.Click(kSave);
        // The failure is armed by the last step before OK. Armed earlier, it could be used up by a
        // call to the same service made while the dialogs open.
        user->Dialog(kSaveDialog)
            .Type(4, "Elm")
            .ChoosePopUp(6, 1)
            .Check([&](short) { session.FailNext(c.service, APIERR_GENERAL); })
            .OK();
        user->Alert(1, c.message);
        tree.Cancel();
        CTreeDlg dlg;
        EXPECT_FALSE(dlg.ShowDialog(&rec));
        // Looked up after each round, so a part left behind by one failure cannot hide in the
        // next.
        EXPECT_LT(PartIndex("Elm"), 1) << c.service;
    }
    // a cancelled file dialog saves nothing, silently
    kvhost::DialogSteps& tree = user->Dialog(kTreeCompact);
    tree.Click(kSave);
    user->Dialog(kSaveDialog).Type(4, "Elm").Cancel();
    tree.Cancel();
    CTreeDlg dlg;
    EXPECT_FALSE(dlg.ShowDialog(&rec));
    EXPECT_LT(PartIndex("Elm"), 1);
}

TEST_F(TreeParts, WithoutTheSettingsSubtypeNothingIsSaved)
{
    kvhost::DialogSteps& tree = user->Dialog(kTreeCompact);
    // the tree part is found first; the subtype is not
    tree.Check([&](short) { session.FailNext("ACAPI_LibPart_Search", APIERR_GENERAL, 1); }).Click(kSave);
    // The trailing 1 in FailNext lets one search succeed before the failure. Arming it right
    // before the save click makes the count start with the save's own searches.
    user->Alert(1, "Incorrect subtype");
    tree.Cancel();
    CTreeDlg dlg;
    EXPECT_FALSE(dlg.ShowDialog(&rec));
}

TEST_F(TreeParts, APartWithoutASpacerStillSaves)
{
    using namespace kvtest;
    kvtest::ParamsGuard params(MakeParams({Real("enne_rami", 0), Real("angolo", 0), Text("nome", u""),
                                           Real("YT_TREE_sp0", 0), Real("YT_TREE_sp1", 0), Real("YT_TREE_sp3", 0)}));
    API_LibPartSection header{};
    header.sectType = kQM_SectParams;
    QM_List<QM_LibPartSection> sections;
    // The list entry carries the same parameter handle that params holds, so SaveTreeParams has
    // real parameters to fill in.
    ASSERT_TRUE(sections.Append(QM_LibPartSection(header, reinterpret_cast<GSHandle>(params.h), nullptr, 1, 1)));
    CTreeDlg dlg;
    // Sets the working copy directly, so the save step runs without showing a dialog.
    dlg.work = rec;
    ASSERT_TRUE(dlg.SaveTreeParams(sections));
    auto** saved = reinterpret_cast<API_AddParType**>((*sections.handle)[0].data);
    EXPECT_EQ((*saved)[0].value.real, 4.0);
    EXPECT_EQ((*saved)[1].value.real, 0.5235987755982988);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t const*>((*saved)[2].value.uStr)), u"Oak by the gate");
    // Rows 3, 4 and 5 are sp0, sp1 and sp3. The gap at sp2 must not keep sp3 from being marked.
    for (int i : {3, 4, 5})
        EXPECT_NE((*saved)[i].flags & 0x80, 0) << i;
    // without a parameter section there is nothing to write
    QM_List<QM_LibPartSection> none;
    EXPECT_FALSE(dlg.SaveTreeParams(none));
}

}  // namespace
