// The building settings pair: the level counted from the footprint's lowest terrain point in
// each situation, the roof rule, the pen pairs and the fill preview, and the change transfer.
#include "Building.h"
#include "DialogsBuilding.h"

#include "AddonSession.h"
#include "ScriptedUser.h"

#include "API/Attributes.h"
#include "DialogModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using kvtest::ScriptedUser;

// In this variant the dialog has no extended layout, so tests that switch to it are skipped or end
// at the compact one.
const bool kCompactOnly = std::string(KV_TEST_VARIANT) == "win";

constexpr short kCompact = 32561;
constexpr short kExtended = 32513;
// Item 8 is the level in both layouts, so one constant serves either dialog number.
constexpr short kLevel = 8;
// Compact items.
constexpr short kCSwitch = 36;
constexpr short kCRoof = 16;
constexpr short kCAngle = 18;
constexpr short kCRoofMaterial = 20;
constexpr short kCRoofPictures[3] = {15, 17, 19};
constexpr short kCPen2D = 24;
constexpr short kCPen2DPicker = 25;
constexpr short kCFill = 30;
// Extended items.
constexpr short kETopographical = 9;
constexpr short kERelative = 10;
constexpr short kESwitch = 42;
constexpr short kEBackground = 31;
constexpr short kEFill = 29;

// Members are built in declaration order, so the session exists before the scripted user and the
// record. The two figures describe a footprint from 100.00 to 102.50 and go to the dialog by
// address. DlgHandleExit returns true on cancel, hence the negation in the helpers: true from them
// means OK.
struct Building {
    kvtest::AddonSession session;
    ScriptedUser user;
    BuildingCls b;
    double lowest = 100.0, range = 2.5;

    Building() { b.data.Default(); }
    // Creation over the footprint from 100.00 to 102.50.
    bool Create()
    {
        // The command number is a global shared by the helpers, so it is set right before the
        // dialog runs and never relied on from an earlier call.
        gDlgCmd = 2;
        return !b.DlgHandleExit(&lowest, &range, false, false, false, false);
    }
    bool EditOne()
    {
        gDlgCmd = 3;
        return !b.DlgHandleExit(&lowest, &range, false, true, false, false);
    }
    bool EditSeveral()
    {
        gDlgCmd = 3;
        // Several buildings have no common range, so zero is passed for both figures.
        double none = 0;
        return !b.DlgHandleExit(&none, &none, false, true, true, true);
    }
    bool Defaults()
    {
        gDlgCmd = 1;
        // The defaults belong to no footprint, so there are no figures to point to.
        return !b.DlgHandleExit(nullptr, nullptr, true, false, false, false);
    }
    std::vector<short> Flagged() const
    {
        // The raised flags come out as ascending indexes, so a test can compare them with a
        // literal list such as {11, 13} and catch an extra flag as well as a missing one.
        std::vector<short> out;
        for (short i = 0; i < kBuildingFlags; ++i)
            if (b.chg.flags[i])
                out.push_back(i);
        return out;
    }
};

kvhost::dg::Rgb PenColor(short pen)
{
    API_Attribute a{};
    a.header.typeID = API_PenID;
    a.header.index = pen;
    EXPECT_EQ(NoError, ACAPI_Attribute_Get(&a));
    // The component is scaled to 16 bits and its high byte kept: 0.5 gives 32767, then 127, where
    // rounding straight to 8 bits would give 128. Colours are compared exactly, so the truncation
    // matters.
    auto byte = [](double c) { return UInt8(UInt32(c * 65535.0) >> 8); };
    return {byte(a.pen.rgb.f_red), byte(a.pen.rgb.f_green), byte(a.pen.rgb.f_blue)};
}

TEST(CBuildDlg, CreationOpensOneMillimetreAboveTheHighestPointAndStoresBothLevels)
{
    Building t;
    // The level is the range plus a millimetre, 2.5 + 0.001. On OK it becomes the height, and the
    // lowest point plus it, 100 + 2.501, becomes the top.
    t.user->Dialog(kCompact).ExpectReal(kLevel, 2.501).ExpectEnabled(kLevel, true).OK();
    ASSERT_TRUE(t.Create());
    EXPECT_NEAR(t.b.data.topLevel, 102.501, 1e-9);
    EXPECT_NEAR(t.b.data.height, 2.501, 1e-9);
    EXPECT_EQ(t.Flagged(), (std::vector<short>{11, 13}));
}

TEST(CBuildDlg, ALevelNotAboveTheRangeShowsTheRangeAgain)
{
    Building t;
    // 1.0 is under the range of 2.5 and is put back to 2.501; 2.501 itself and 3.25 clear the
    // range and stay.
    t.user->Dialog(kCompact)
        .TypeReal(kLevel, 1.0)
        .ExpectReal(kLevel, 2.501)
        .TypeReal(kLevel, 2.501)
        .ExpectReal(kLevel, 2.501)
        .TypeReal(kLevel, 3.25)
        .ExpectReal(kLevel, 3.25)
        .OK();
    ASSERT_TRUE(t.Create());
    EXPECT_NEAR(t.b.data.topLevel, 103.25, 1e-9);
    EXPECT_NEAR(t.b.data.height, 3.25, 1e-9);
}

TEST(BuildingDlg, TheExtendedLayoutCountsFromTheLowestPointOnly)
{
    if (kCompactOnly)
        GTEST_SKIP() << "the Windows variant shows the compact layout only";
    Building t;
    // The switch ends the compact dialog, so the script continues with a second one under the
    // extended number. Both must be queued before Create runs.
    t.user->Dialog(kCompact).Switch(kCSwitch);
    t.user->Dialog(kExtended)
        .ExpectReal(kLevel, 2.501)
        .ExpectChecked(kERelative, true)
        .ExpectEnabled(kETopographical, false)
        .ExpectEnabled(kERelative, true)
        .TypeReal(kLevel, 1.0)
        .ExpectReal(kLevel, 2.501)
        .OK();
    ASSERT_TRUE(t.Create());
    EXPECT_NEAR(t.b.data.topLevel, 102.501, 1e-9);
}

TEST(CBuildDlg, EditingOneBuildingBelowItsHighestPointOpensAboveIt)
{
    Building t;
    // The stored top lies inside the range of 100.00 to 102.50, so the dialog opens at 2.501
    // instead of the stored 1.0, and a plain OK already counts as a change of both levels.
    t.b.data.topLevel = 101.0;
    t.b.data.height = 1.0;
    t.user->Dialog(kCompact).ExpectReal(kLevel, 2.501).OK();
    ASSERT_TRUE(t.EditOne());
    EXPECT_NEAR(t.b.data.topLevel, 102.501, 1e-9);
    EXPECT_EQ(t.Flagged(), (std::vector<short>{11, 13}));
    // Above it, the stored level shows as it is.
    t.b.data.topLevel = 104.0;
    // 104.0 - 100.0 = 4.0 clears the range of 2.5, so nothing is raised.
    t.b.data.height = 4.0;
    t.user->Dialog(kCompact).ExpectReal(kLevel, 4.0).OK();
    ASSERT_TRUE(t.EditOne());
    // The same object ran twice, so the empty list also shows that flags 11 and 13 of the first
    // edit were cleared.
    EXPECT_TRUE(t.Flagged().empty());
}

TEST(CBuildDlg, EditingSeveralBuildingsLeavesTheLevelsAlone)
{
    Building t;
    // With zero figures a recomputed level could not come out as 50 and 7, so exact equality
    // afterwards proves that neither was touched.
    t.b.data.topLevel = 50.0;
    t.b.data.height = 7.0;
    auto& steps = t.user->Dialog(kCompact).ExpectEnabled(kLevel, false);
    if (kCompactOnly) {
        steps.OK();
    } else {
        steps.Switch(kCSwitch);
        t.user->Dialog(kExtended)
            .ExpectEnabled(kLevel, false)
            .ExpectEnabled(kERelative, false)
            .ExpectEnabled(kETopographical, false)
            .OK();
    }
    ASSERT_TRUE(t.EditSeveral());
    EXPECT_EQ(t.b.data.topLevel, 50.0);
    EXPECT_EQ(t.b.data.height, 7.0);
    EXPECT_TRUE(t.Flagged().empty());
}

TEST(CBuildDlg, TheDefaultsShowNoLevelAndStoreZero)
{
    Building t;
    t.user->Dialog(kCompact).ExpectReal(kLevel, 0).ExpectEnabled(kLevel, false).OK();
    ASSERT_TRUE(t.Defaults());
    EXPECT_EQ(t.b.data.topLevel, 0);
    EXPECT_EQ(t.b.data.height, 0);
}

TEST(CBuildDlg, UncheckingTheRoofGreysItsItemsAndKeepsItsAngleAndMaterial)
{
    Building t;
    t.b.data.showRoof = 1;
    // Kept to show that the 40 typed before unticking is dropped: a roof switched off must not
    // alter its stored angle.
    const double angle = t.b.data.roofAngle;
    const short material = t.b.data.roofMaterial;
    t.user->Dialog(kCompact)
        .ExpectEnabled(kCAngle, true)
        .TypeReal(kCAngle, 40)
        .Tick(kCRoof)
        .ExpectEnabled(kCAngle, false)
        .ExpectEnabled(kCRoofMaterial, false)
        .Check([](short d) {
            // Listed in the order of kCRoofPictures, items 15, 17 and 19; the picture numbers do
            // not ascend with the items.
            const short off[3] = {32638, 32640, 32639};
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(kvhost::dg::FindItem(d, kCRoofPictures[k])->image, off[k]) << k;
        })
        .OK();
    ASSERT_TRUE(t.Create());
    EXPECT_EQ(t.b.data.showRoof, 0);
    EXPECT_EQ(t.b.data.roofAngle, angle);
    EXPECT_EQ(t.b.data.roofMaterial, material);
    // Flag 2 follows the roof box, while 3 must stay down although an angle was typed.
    std::vector<short> f = t.Flagged();
    EXPECT_TRUE(std::find(f.begin(), f.end(), 2) != f.end());
    EXPECT_TRUE(std::find(f.begin(), f.end(), 3) == f.end());
    // Opened with the roof off, the items are greyed from the start; ticking brings them back.
    t.b.data.showRoof = 0;
    t.user->Dialog(kCompact)
        .ExpectEnabled(kCAngle, false)
        .Check([](short d) { EXPECT_EQ(kvhost::dg::FindItem(d, kCRoofPictures[0])->image, 32638); })
        .Tick(kCRoof)
        .ExpectEnabled(kCAngle, true)
        .Check([](short d) { EXPECT_EQ(kvhost::dg::FindItem(d, kCRoofPictures[0])->image, 32591); })
        .Cancel();
    EXPECT_FALSE(t.Create());
}

TEST(CBuildDlg, ThePensColourTheFillPreviewAndThePickerSetsTheNumber)
{
    Building t;
    t.b.data.pen2D = 0;
    t.b.data.fillPen = 3;
    t.b.data.fillBackgroundPen = 0;
    const kvhost::dg::Rgb three = PenColor(3), five = PenColor(5);
    t.user->Dialog(kCompact)
        .Check([&](short d) {
            auto* fill = kvhost::dg::FindItem(d, kCFill);
            // Slot 2 follows the 2D pen, slot 0 the fill pen and slot 1 the background pen. Pen 0
            // differs by slot: black for the 2D pen, white for the background.
            EXPECT_EQ(fill->ucColors[2], (kvhost::dg::Rgb{0, 0, 0}));
            EXPECT_EQ(fill->ucColors[0], three) << "the fill pen the layout does not show";
            EXPECT_EQ(fill->ucColors[1], (kvhost::dg::Rgb{255, 255, 255}));
        })
        .Pick(kCPen2DPicker, 5)
        .ExpectLong(kCPen2D, 5)
        .Check([&](short d) { EXPECT_EQ(kvhost::dg::FindItem(d, kCFill)->ucColors[2], five); })
        .OK();
    ASSERT_TRUE(t.Create());
    EXPECT_EQ(t.b.data.pen2D, 5);
    std::vector<short> f = t.Flagged();
    EXPECT_TRUE(std::find(f.begin(), f.end(), 8) != f.end());
    EXPECT_EQ(t.b.data.fillPen, 3);
}

TEST(BuildingDlg, TheBackgroundPenZeroIsWhite)
{
    if (kCompactOnly)
        GTEST_SKIP() << "the Windows variant shows the compact layout only";
    Building t;
    // Starting from a real pen makes the typed 0 a change, so the white must come from the
    // dialog's update and not from its opening state.
    t.b.data.fillBackgroundPen = 5;
    t.user->Dialog(kCompact).Switch(kCSwitch);
    t.user->Dialog(kExtended)
        .TypeLong(kEBackground, 0)
        .Check([](short d) {
            EXPECT_EQ(kvhost::dg::FindItem(d, kEFill)->ucColors[1], (kvhost::dg::Rgb{255, 255, 255}));
        })
        .OK();
    ASSERT_TRUE(t.Create());
    EXPECT_EQ(t.b.data.fillBackgroundPen, 0);
}

TEST(CBuildDlg, NoChangeNoFlagAndCancelLeavesTheRecord)
{
    Building t;
    // The roof is on so that the angle item accepts typing, and the level of 4.0 clears the range
    // so that no automatic raise sets flags 11 and 13.
    t.b.data.showRoof = 1;
    t.b.data.topLevel = 104.0;
    t.b.data.height = 4.0;
    // A roof angle typed within 1e-7 radians of the stored one is no change.
    const double degrees = t.b.data.roofAngle * 57.29577951308232;
    t.user->Dialog(kCompact).TypeReal(kCAngle, degrees + 1e-6).OK();
    ASSERT_TRUE(t.EditOne());
    EXPECT_TRUE(t.Flagged().empty());

    // The whole record is compared, so a typed value leaking into any compared field before the
    // cancel would show.
    const BuildingData before = t.b.data;
    t.user->Dialog(kCompact).TypeReal(kLevel, 9).TypeLong(kCPen2D, 9).Cancel();
    EXPECT_FALSE(t.EditOne());
    EXPECT_TRUE(t.b.data == before);
}

}  // namespace
