// The retaining-wall settings pair as the wall runs it: the thickness shown and stored beside the
// record, the fields and flags each layout transfers, the fill preview and the pens, the
// header and pictures, Cancel.
#include "ObstacleFixtures.h"

#include "DialogModel.h"
#include "EntryPoints.h"
#include "QM_BuildVariant.h"

#include "API/Attributes.h"

namespace {

using namespace obstacletest;

// Item numbers of the two layouts. Height and thickness keep their numbers in both, others do not:
// 28 is the 2D pen in the compact layout and the fill in the extended one, so a constant must be
// used with its own layout.
constexpr short kHeightItem = 8, kThicknessItem = 10, kLeftAngleItem = 12, kRightAngleItem = 14;
constexpr short kCResolution = 16, kCPen3DNumber = 21, kCPen3D = 22, kCPen2DNumber = 27, kCPen2D = 28, kCFill = 30;
constexpr short kEPen2DNumber = 25, kEFill = 28, kEBackPenNumber = 30, kEFillPenNumber = 33, kEFillPen = 34;

kvhost::dg::Rgb PenColor(short pen)
{
    API_Attribute a{};
    a.header.typeID = API_PenID;
    a.header.index = pen;
    EXPECT_EQ(NoError, ACAPI_Attribute_Get(&a));
    auto byte = [](double c) { return UInt8(UInt32(c * 65535.0) >> 8); };
    return {byte(a.pen.rgb.f_red), byte(a.pen.rgb.f_green), byte(a.pen.rgb.f_blue)};
}

// Builds a check that runs later, while the dialog is open. It captures by value because the
// arguments are gone by then.
std::function<void(short)> Slot(short item, int slot, kvhost::dg::Rgb colour)
{
    return [=](short d) {
        const kvhost::dg::Item* it = kvhost::dg::FindItem(d, item);
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(it->ucColors[slot], colour) << "slot " << slot;
    };
}

// Runs the dialog pair on a wall object without creating an element. The wall works on its own
// copy of the settings, so changes to data can be told from changes to the global record.
class ObstacleDialogs : public ObstacleScenario {
protected:
    ObstacleCls wall;
    void SetUp() override
    {
        ObstacleScenario::SetUp();
        wall.data = gMain.obstacleData;
        // With this command value the header reads "Creation"; the editing test sets 3 instead.
        gDlgCmd = 2;
    }
};

// DlgHandleExit returns true for Cancel and false for OK, so ASSERT_FALSE here means that the
// dialog was confirmed.
TEST_F(ObstacleDialogs, AnAngleIsTypedInDegreesAndStoredInRadiansWithItsFlag)
{
    user->Dialog(kObstacleCompact)
        .ExpectText(kDlgItemHeader, "Creation")
        .ExpectReal(kLeftAngleItem, 90)
        .TypeReal(kLeftAngleItem, 45)
        .OK();
    ASSERT_FALSE(wall.DlgHandleExit(false));
    EXPECT_DOUBLE_EQ(wall.data.leftAngle, 45 * kQM_Pi / 180);
    // Typing one field may raise one flag only. An edit writes just the flagged fields, so a stray
    // flag would overwrite values that the user never touched.
    for (short k = 0; k < kObstacleChangeFlags; ++k)
        EXPECT_EQ(wall.chg[k], k == 1) << k;
    // The flags are worked out anew on each run. Converting radians to degrees and back must not
    // look like a change, otherwise merely opening the dialog would flag the angle.
    user->Dialog(kObstacleCompact).ExpectReal(kLeftAngleItem, 45).OK();
    ASSERT_FALSE(wall.DlgHandleExit(false));
    EXPECT_FALSE(wall.chg[1]) << "shown and read back unchanged";
}

// The thickness is not part of the wall's record. It goes straight to the global value at index 6,
// so no change flag reports it.
TEST_F(ObstacleDialogs, TheThicknessIsAGlobalSettingWithoutAFlag)
{
    user->Dialog(kObstacleCompact).ExpectReal(kThicknessItem, kThickness).TypeReal(kThicknessItem, 0.45).OK();
    ASSERT_FALSE(wall.DlgHandleExit(false));
    EXPECT_DOUBLE_EQ(gMain.GetDbl(Entity_Global, 6), 0.45);
    for (bool f : wall.chg)
        EXPECT_FALSE(f);
}

TEST_F(ObstacleDialogs, EditingDisablesThicknessAndResolutionAndStoresTheThicknessAgain)
{
    // The command value and the edit count together make up the header "Editing 2 entities".
    gDlgCmd = 3;
    gMain.editCount = 2;
    gMain.SetDbl(Entity_Global, 6, 0.7);
    user->Dialog(kObstacleCompact)
        .ExpectText(kDlgItemHeader, "Editing 2 entities")
        .ExpectEnabled(kThicknessItem, false)
        .ExpectEnabled(kCResolution, false)
        .ExpectReal(kThicknessItem, 0.7)
        .OK();
    ASSERT_FALSE(wall.DlgHandleExit(true));
    // The disabled field is still read back on OK, so it has to show the stored value; otherwise
    // confirming an edit would alter the global thickness.
    EXPECT_DOUBLE_EQ(gMain.GetDbl(Entity_Global, 6), 0.7);
}

// Covers both stores, the wall's record and the global thickness, because they are written
// separately and Cancel has to leave each one alone.
TEST_F(ObstacleDialogs, CancelLeavesRecordFlagsAndThicknessAlone)
{
    const ObstacleData before = wall.data;
    user->Dialog(kObstacleCompact).TypeReal(kHeightItem, 4).TypeReal(kThicknessItem, 0.9).Cancel();
    EXPECT_TRUE(wall.DlgHandleExit(false));
    EXPECT_DOUBLE_EQ(wall.data.height, before.height);
    EXPECT_DOUBLE_EQ(gMain.GetDbl(Entity_Global, 6), kThickness);
    for (bool f : wall.chg)
        EXPECT_FALSE(f);
}

// A pen has a number field and a palette, and a change in either has to reach the other: typing 3
// moves the 2D palette, picking 9 fills in the 3D number. Only the 2D pen colours slot 2 of the
// fill.
TEST_F(ObstacleDialogs, TheFillPreviewFollowsThePensOnlyOnceOneChanges)
{
    wall.data.pen2D = 5;
    wall.data.fillPen = 6;
    user->Dialog(kObstacleCompact)
        .Check(Slot(kCFill, 2, kvhost::dg::Rgb{}))  // not coloured at opening
        .TypeLong(kCPen2DNumber, 3)
        .ExpectLong(kCPen2D, 3)
        .Check(Slot(kCFill, 2, PenColor(3)))
        .Pick(kCPen3D, 9)
        .ExpectLong(kCPen3DNumber, 9)
        .OK();
    ASSERT_FALSE(wall.DlgHandleExit(false));
    EXPECT_EQ(wall.data.pen2D, 3);
    EXPECT_EQ(wall.data.pen3D, 9);
    EXPECT_TRUE(wall.chg[6]);
    EXPECT_TRUE(wall.chg[3]);
    // Pens without a field in this layout have to keep their value and stay unflagged, so fillPen
    // is still the 6 set above.
    EXPECT_FALSE(wall.chg[8]) << "the compact layout has no fill pens";
    EXPECT_FALSE(wall.chg[9]);
    EXPECT_EQ(wall.data.fillPen, 6);
}

TEST_F(ObstacleDialogs, TheWindowsLayoutsAreCompactOnly)
{
    if (!kv::kCompactDialogsOnly)
        GTEST_SKIP() << "the macOS layouts carry the switch";
    user->Dialog(kObstacleCompact)
        .Check([](short d) { EXPECT_EQ(kvhost::dg::FindItem(d, kObstacleCompactSwitch), nullptr); })
        .OK();
    EXPECT_FALSE(wall.DlgHandleExit(false));
}

TEST_F(ObstacleDialogs, TheExtendedLayoutCarriesTheThicknessAndColoursItsFill)
{
    if (kv::kCompactDialogsOnly)
        GTEST_SKIP() << "the Windows variant shows the compact layout only";
    // With this global set, the extended layout shows picture 32524 in its banner. It is put back
    // after the dialogs so that later tests don't inherit it.
    gIsACNorvegian = true;
    // Values typed before the switch have to appear in the next layout, including the thickness,
    // which is carried beside the record.
    user->Dialog(kObstacleCompact)
        .TypeReal(kThicknessItem, 0.55)
        .TypeReal(kHeightItem, 1.25)
        .Switch(kObstacleCompactSwitch);
    // Slots 0, 1 and 2 take their colours from the fill pen, the background pen and the 2D pen.
    // Pen 0 has no colour of its own: it shows white as background and black as 2D pen.
    user->Dialog(kObstacleExtended)
        .ExpectReal(kThicknessItem, 0.55)
        .ExpectReal(kHeightItem, 1.25)
        .Check([](short d) {
            const kvhost::dg::Item* banner = kvhost::dg::FindItem(d, 5);
            ASSERT_NE(banner, nullptr);
            EXPECT_EQ(banner->image, 32524);
        })
        .Check(Slot(kEFill, 0, kvhost::dg::Rgb{}))
        .TypeLong(kEFillPenNumber, 3)
        .ExpectLong(kEFillPen, 3)
        .Check(Slot(kEFill, 0, PenColor(3)))
        .TypeLong(kEBackPenNumber, 0)
        .Check(Slot(kEFill, 1, kvhost::dg::Rgb{255, 255, 255}))
        .TypeLong(kEPen2DNumber, 0)
        .Check(Slot(kEFill, 2, kvhost::dg::Rgb{0, 0, 0}))
        .TypeReal(kThicknessItem, 0.65)
        .Switch(kObstacleExtendedSwitch);
    user->Dialog(kObstacleCompact).ExpectReal(kThicknessItem, 0.65).ExpectReal(kHeightItem, 1.25).OK();
    // A single call runs all three dialogs queued above, since a switch reopens the other layout
    // and only OK or Cancel ends the loop.
    ASSERT_FALSE(wall.DlgHandleExit(false));
    gIsACNorvegian = false;
    EXPECT_DOUBLE_EQ(gMain.GetDbl(Entity_Global, 6), 0.65);
    EXPECT_DOUBLE_EQ(wall.data.height, 1.25);
    EXPECT_TRUE(wall.chg[0]);
    EXPECT_EQ(wall.data.fillPen, 3);
    EXPECT_TRUE(wall.chg[8]) << "typed in the extended layout, kept through the switch";
    EXPECT_EQ(wall.data.fillBackgroundPen, 0);
    EXPECT_TRUE(wall.chg[9]);

    // OK in the extended layout transfers its fill pens.
    user->Dialog(kObstacleCompact).Switch(kObstacleCompactSwitch);
    // The extended fields have to be read on OK as well as on a switch. 30 degrees are stored as
    // about 0.5236.
    user->Dialog(kObstacleExtended).TypeLong(kEFillPenNumber, 11).TypeReal(kRightAngleItem, 30).OK();
    ASSERT_FALSE(wall.DlgHandleExit(false));
    EXPECT_EQ(wall.data.fillPen, 11);
    EXPECT_NEAR(wall.data.rightAngle, 30 * kQM_Pi / 180, 1e-12);
    EXPECT_TRUE(wall.chg[2]);
}

TEST_F(ObstacleDialogs, TheDefaultFlowStoresTheRecordOnOKOnly)
{
    user->Dialog(kObstacleCompact).ExpectText(kDlgItemHeader, "Default").TypeReal(kHeightItem, 2).Cancel();
    ObstacleCls a;
    a.Default();
    EXPECT_DOUBLE_EQ(gMain.obstacleData.height, 0.5);
    user->Dialog(kObstacleCompact).TypeReal(kHeightItem, 2).OK();
    ObstacleCls b;
    b.Default();
    EXPECT_DOUBLE_EQ(gMain.obstacleData.height, 2);
}

}  // namespace
