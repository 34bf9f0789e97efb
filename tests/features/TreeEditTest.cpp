// Editing selected trees: raised flags write their parameters, a changed count or angle grows
// every tree anew, anything else keeps the skeletons; counts beyond the dialogs are refused.
#include "TreeFixtures.h"

#include "API/Attributes.h"
#include "API/HostErrors.h"

#include <cstring>

namespace {

using namespace treetest;

constexpr char const* kModifyFailed = "Error while modifying/creating the object.";

// Starts each test with two trees placed by the command itself and then selected, so that the next
// gMain.Trees() edits them instead of placing new ones.
class TreeEdit : public TreeScenario {
protected:
    std::vector<API_Guid> placed;

    void SetUp() override
    {
        TreeScenario::SetUp();
        Confirm();
        Clicks({{1, 1}, {5, 5}});
        gMain.Trees();
        for (API_Element const& t : Trees())
            placed.push_back(t.header.guid);
        ASSERT_EQ(placed.size(), 2u);
        kvhost::UserSelect(placed, true);
    }

    // The alfa array serves as the mark of a skeleton: equal cells mean the tree was kept,
    // different cells that it was grown anew.
    std::vector<double> Alfa(std::size_t i) { return TreeParams(placed[i]).Cells("alfa"); }
};

TEST_F(TreeEdit, PensFromThe2DDialogKeepEachSkeleton)
{
    const std::vector<double> before0 = Alfa(0), before1 = Alfa(1);
    // The click on 49 opens the 2D dialog, whose script is queued next. Confirm has already queued
    // the tree dialog's OK, which is played after the 2D dialog closes.
    Confirm([](kvhost::DialogSteps& d) {
        d.ExpectText(3, "Editing 2 entities");
        d.Click(49);
    });
    // the 2D pair opens before the tree dialog's OK
    user->Dialog(kTypeCompact).TypeLong(11, 7).ExpectLong(12, 7).OK();
    gMain.Trees();
    for (std::size_t i = 0; i < placed.size(); ++i) {
        TreeParams p(placed[i]);
        EXPECT_EQ(p.Real("penna_chioma"), 7.0);
    }
    EXPECT_EQ(Alfa(0), before0);
    EXPECT_EQ(Alfa(1), before1);
    EXPECT_TRUE(TreeSettingsChanged().flags[9]);
    EXPECT_TRUE(TreeSettingsChanged().flags[13]);
    EXPECT_FALSE(TreeSettingsChanged().flags[25]);
}

TEST_F(TreeEdit, TheAngleGrowsEveryTreeAnew)
{
    const std::vector<double> before0 = Alfa(0), before1 = Alfa(1);
    Confirm([](kvhost::DialogSteps& d) { d.TypeReal(10, 30); });
    gMain.Trees();
    const std::vector<double> after0 = Alfa(0), after1 = Alfa(1);
    EXPECT_NE(after0, before0);
    EXPECT_NE(after1, before1);
    // The trees get the same settings, yet each is grown on its own, so their skeletons differ
    // from each other too.
    EXPECT_NE(after0, after1);
    for (API_Guid const& g : placed)
        EXPECT_DOUBLE_EQ(TreeParams(g).Real("angolo"), 0.5235987755982988);
}

TEST_F(TreeEdit, DoubleOnlyKeepsTheSkeletons)
{
    const std::vector<double> before0 = Alfa(0);
    Confirm([](kvhost::DialogSteps& d) { d.Tick(37); });
    gMain.Trees();
    EXPECT_EQ(TreeParams(placed[0]).Real("doppio"), 1.0);
    EXPECT_EQ(TreeParams(placed[1]).Real("doppio"), 1.0);
    EXPECT_EQ(Alfa(0), before0);
}

// The trees were placed with angle 0, so an angolo still at 0 shows that the typed 40 never
// reached them.
TEST_F(TreeEdit, CancelChangesNothing)
{
    const std::vector<double> before0 = Alfa(0);
    user->Dialog(kTreeCompact).TypeReal(10, 40).Cancel();
    gMain.Trees();
    EXPECT_EQ(Alfa(0), before0);
    EXPECT_EQ(TreeParams(placed[0]).Real("angolo"), 0.0);
}

struct StoredCase {
    double branches, depth;
};

class TreeStoredCounts : public TreeEdit, public testing::WithParamInterface<StoredCase> {};

// Only an alert is scripted and no dialog, since the command has to stop on the stored counts
// before opening one. Both trees, and the refused values themselves, stay as they were.
TEST_P(TreeStoredCounts, AreRefusedBeforeTheDialog)
{
    // the last selected tree gives the settings
    SetParams(placed[1], {{"enne_rami", GetParam().branches}, {"enne_cicli", GetParam().depth}});
    const std::vector<double> before0 = Alfa(0), before1 = Alfa(1);
    user->Alert(1, kModifyFailed);
    gMain.Trees();
    EXPECT_EQ(Alfa(0), before0);
    EXPECT_EQ(Alfa(1), before1);
    EXPECT_EQ(TreeParams(placed[1]).Real("enne_cicli"), GetParam().depth);
}

// Zero and negative counts are covered on both sides. 9 with 5 is no allowed pair, as the dialog
// would lower the depth to 2, and 1e12 is beyond a 32-bit integer.
INSTANTIATE_TEST_SUITE_P(Counts, TreeStoredCounts,
                         testing::Values(StoredCase{5, 0}, StoredCase{0, 3}, StoredCase{-1, 2},
                                         // both in the fields' ranges, the skeleton too large
                                         StoredCase{9, 5}, StoredCase{1e12, 3}));

TEST_F(TreeEdit, ARefusedChangeIsReported)
{
    Confirm([](kvhost::DialogSteps& d) { d.Tick(37); });
    // One failure is armed and each tree is changed by its own call, so one tree fails and the
    // other succeeds. The sum of 1 checks this without depending on which tree comes first.
    session.FailNext("ACAPI_Element_ChangeParameters", APIERR_GENERAL);
    user->Alert(1, kModifyFailed);
    gMain.Trees();
    // the other tree was changed all the same
    EXPECT_EQ(TreeParams(placed[0]).Real("doppio") + TreeParams(placed[1]).Real("doppio"), 1.0);
}

TEST_F(TreeEdit, TheLayerGoesWithTheObject)
{
    API_Attribute layer;
    std::memset(&layer, 0, sizeof layer);
    layer.header.typeID = API_LayerID;
    std::strcpy(layer.header.name, "Trees");
    ASSERT_EQ(NoError, ACAPI_Attribute_Create(&layer, nullptr));
    const Int32 index = layer.header.index;
    // An index above 1 sets the new layer apart from layer 1, so the trees cannot pass by simply
    // staying there.
    ASSERT_GT(index, 1);
    Confirm([&](kvhost::DialogSteps& d) { d.Pick(58, index); });
    gMain.Trees();
    EXPECT_EQ(Read(placed[0]).header.layer, index);
    EXPECT_EQ(Read(placed[1]).header.layer, index);
    EXPECT_TRUE(TreeSettingsChanged().flags[7]);
}

}  // namespace
