// The road settings pair as each caller opens it: the width and the side, the linked
// materials, the pens, the layout switch and the angles.
#include "RoadFixtures.h"

#include "DialogsRoad.h"
#include "LayoutPictures.h"

namespace {

using namespace roadtest;

// Item numbers of the road dialog. kLink is the toggle that ties the three materials together, and
// kPenNumber and kPen are two controls over one pen value.
constexpr short kSurface = 30, kCut = 31, kFill = 32, kLink = 33;
constexpr short kShow2D = 35, kPenNumber = 37, kPen = 38;
// Shown and typed in degrees, while the record keeps radians.
constexpr short kLeftCut = 15;

class RoadDialogs : public RoadScenario {
protected:
    RoadCls road;
    // The base must run first: it resets gMain.roadData, the width (6) and the side (2) that these
    // tests count on. The shared road then starts from that record.
    void SetUp() override
    {
        RoadScenario::SetUp();
        road.data = gMain.roadData;
    }
};

TEST_F(RoadDialogs, TheWidthIsTypedOnlyAlongAPolyline)
{
    struct Case {
        bool sideChoice, widthEditable, editing;
        double shown;
        bool enabled;
    };
    // A width that cannot be typed shows 0.1 instead of the global 6, and OK must not write that
    // 0.1 back.
    const Case cases[] = {{true, false, false, 0.1, false},   // defaults
                          {false, false, false, 0.1, false},  // from a fill
                          {false, false, true, 0.1, false},   // editing
                          {true, true, false, 6, true}};      // along a polyline
    for (const Case& c : cases) {
        // Set again on each pass, since a case that types leaves 7.5 behind.
        gMain.SetDbl(Entity_Global, 5, 6);
        kvhost::DialogSteps& d = user->Dialog(kRoadCompact)
                                     .ExpectReal(kWidthItem, c.shown)
                                     .ExpectEnabled(kWidthItem, c.enabled)
                                     .ExpectEnabled(RoadSideRadio(1), c.sideChoice)
                                     .ExpectEnabled(RoadSideRadio(3), c.sideChoice);
        if (c.enabled)
            d.Type(kWidthItem, "7.5");
        d.OK();
        // False means the dialog ended with OK; the cancelled run in the next test returns true.
        EXPECT_FALSE(road.DlgHandleExit(c.sideChoice, c.widthEditable, c.editing));
        EXPECT_DOUBLE_EQ(gMain.GetDbl(Entity_Global, 5), c.enabled ? 7.5 : 6);
    }
}

TEST_F(RoadDialogs, TheSideRadiosStandForTheGlobalSide)
{
    struct Case {
        short stored, chosen, expected;
        bool choice;
    };
    // A chosen value of 0 clicks no radio. Stored sides 0 and 4 are outside 1 to 3 and come out as
    // 3 after a plain OK, even with the choice disabled (4), while a valid 1 is kept.
    const Case cases[] = {{2, 1, 1, true}, {2, 3, 3, true}, {0, 0, 3, true}, {4, 0, 3, false}, {1, 0, 1, false}};
    for (const Case& c : cases) {
        gMain.SetShrt(Entity_Global, 14, c.stored);
        kvhost::DialogSteps& d = user->Dialog(kRoadCompact).ExpectChecked(RoadSideRadio(c.stored), true);
        if (c.chosen)
            d.ChooseRadio(RoadSideRadio(c.chosen));
        d.OK();
        EXPECT_FALSE(road.DlgHandleExit(c.choice, false, false));
        EXPECT_EQ(gMain.GetShrt(Entity_Global, 14), c.expected) << c.stored << " " << c.chosen;
    }
    // Cancel changes neither field.
    gMain.SetShrt(Entity_Global, 14, 2);
    // The 6 expected below is still the one from SetUp, because the loop above ran with the width
    // not editable.
    user->Dialog(kRoadCompact).ChooseRadio(RoadSideRadio(1)).Type(kWidthItem, "9").Cancel();
    EXPECT_TRUE(road.DlgHandleExit(true, true, false));
    EXPECT_EQ(gMain.GetShrt(Entity_Global, 14), 2);
    EXPECT_DOUBLE_EQ(gMain.GetDbl(Entity_Global, 5), 6);
}

TEST_F(RoadDialogs, LinkedMaterialsPensAndAngles)
{
    // Four different values, so each expectation below shows which field a value came from.
    road.data.roadMaterial = 5;
    road.data.cutMaterial = 6;
    road.data.fillMaterial = 7;
    road.data.pen2D = 9;
    // The order matters. With the link off, cut 11 leaves the surface at 5; ticking the link
    // copies the surface's 5 over that 11; from then on a pick in one material, here fill 12,
    // reaches the other two. The last tick turns the 2D display off and disables both pen
    // controls.
    user->Dialog(kRoadCompact)
        .Pick(kCut, 11)
        .ExpectLong(kSurface, 5)  // the toggle is off: independent
        .Tick(kLink)
        .ExpectLong(kCut, 5)
        .ExpectLong(kFill, 5)
        .Pick(kFill, 12)
        .ExpectLong(kSurface, 12)
        .ExpectLong(kCut, 12)
        .TypeLong(kPenNumber, 12)
        .ExpectLong(kPen, 12)
        .Pick(kPen, 40)
        .ExpectLong(kPenNumber, 40)
        .Tick(kShow2D)
        .ExpectEnabled(kPen, false)
        .ExpectEnabled(kPenNumber, false)
        .TypeReal(kLeftCut, 45)
        .OK();
    ASSERT_FALSE(road.DlgHandleExit(true, false, false));
    EXPECT_EQ(road.data.roadMaterial, 12);
    EXPECT_EQ(road.data.cutMaterial, 12);
    EXPECT_EQ(road.data.fillMaterial, 12);
    EXPECT_EQ(road.data.show2D, 0);
    // The 40 picked before the display went off is dropped, so the pen's change mark, chg[11],
    // stays clear while the display's, chg[10], is set.
    EXPECT_EQ(road.data.pen2D, 9) << "a pen whose display is off is kept";
    EXPECT_FALSE(road.chg[11]);
    EXPECT_TRUE(road.chg[10]);
    // 45 degrees is pi / 4; only the angle that was typed is marked as changed.
    EXPECT_DOUBLE_EQ(road.data.leftCutAngle, 0.7853981633974483);
    EXPECT_TRUE(road.chg[1]);
    EXPECT_FALSE(road.chg[2]);
}

TEST_F(RoadDialogs, WidthAndSideSurviveTheSwitch)
{
    if (kv::kCompactDialogsOnly)
        GTEST_SKIP() << "the Windows layouts have no switch";
    gMain.SetShrt(Entity_Global, 14, 2);
    // Four layouts opened in turn by one call. The width goes 3, 3 to 4, 4, and is stored as 4;
    // side 1 is still checked on the return to the compact layout.
    user->Dialog(kRoadCompact).Type(kWidthItem, "3").ChooseRadio(RoadSideRadio(1)).Switch(kCompactSwitch);
    user->Dialog(kRoadExtended).ExpectReal(kWidthItem, 3).Type(kWidthItem, "4").Switch(kExtendedSwitch);
    user->Dialog(kRoadCompact).ExpectReal(kWidthItem, 4).ExpectChecked(RoadSideRadio(1), true).Switch(kCompactSwitch);
    user->Dialog(kRoadExtended).OK();
    ASSERT_FALSE(road.DlgHandleExit(true, true, false));
    EXPECT_DOUBLE_EQ(gMain.GetDbl(Entity_Global, 5), 4);
    EXPECT_EQ(gMain.GetShrt(Entity_Global, 14), 2) << "OK in the extended layout keeps the side";
}

// Each layout's pictures as the user meets them: the layout's own, the banner, and the width's
// picture of a width that cannot be typed.
TEST_F(RoadDialogs, EveryPictureShowsItsImage)
{
    constexpr short kWidthPicture = 7, kNoWidthImage = 32641;
    for (bool widthEditable : {true, false}) {
        // Pictures expected to differ from the layout's own, by item; empty when the width can be
        // typed.
        std::map<short, short> shown;
        if (!widthEditable)
            shown[kWidthPicture] = kNoWidthImage;
        user->Dialog(kRoadCompact).Check([&](short d) { kvtest::ExpectPictures(d, kRoadCompact, shown); }).Cancel();
        // The dialog is cancelled, so only the picture check inside the script matters here.
        static_cast<void>(road.DlgHandleExit(true, widthEditable, false));
        // The Windows variant never reaches the extended layout; it still ships it.
        user->Dialog(kRoadExtended).Check([&](short d) { kvtest::ExpectPictures(d, kRoadExtended, shown); }).Cancel();
        // Opened directly, without the switch, on a copy of the record. ShowDialog returns false
        // on Cancel, the reverse of DlgHandleExit.
        RoadDlg extended;
        RoadData record = gMain.roadData;
        EXPECT_FALSE(extended.ShowDialog(&record, widthEditable, false));
    }
}

}  // namespace
