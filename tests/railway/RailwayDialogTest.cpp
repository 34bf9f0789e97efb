// The railway settings dialog: what each mode enables, the changed flags of an OK, the tie of
// the terrain materials, the pen pair, the placement radios and the layer check.
#include "RailwayFixtures.h"

#include "QM_AC_Attributes.h"

#include "API/Attributes.h"

#include <cstring>

namespace {

using namespace railtest;

// Each test queues the user's steps with user->Dialog first and only then calls Run, which opens
// the dialog that plays them. Results are read from three places: the tool's copy of the record,
// its changed flags, and gMain for the band width and placement, which the record does not hold.
class RailwayDialog : public RailwayScenario {
protected:
    // The dialog as the tool runs it on the stored defaults, in mode `cmd`.
    bool Run(RailwayCls& tool, short cmd, bool placement, bool stored, bool editing)
    {
        // The dialog works on this copy, so a test that wants other starting values must set
        // gMain.railwayData before calling Run.
        tool.data = gMain.railwayData;
        gDlgCmd = cmd;
        // DlgHandleExit answers true when the dialog was left without OK, hence the negation: Run
        // is true after an OK and false after a cancel.
        return !tool.DlgHandleExit(placement, stored, editing);
    }
    // Field indices come out in ascending order, so a test can compare them with a literal list;
    // {3} means that only the left fill angle changed.
    static std::vector<short> Flagged(const RailwayCls& tool)
    {
        std::vector<short> out;
        for (short k = 0; k < kRailwayFields; ++k)
            if (tool.chg.flags[k])
                out.push_back(k);
        return out;
    }
};

TEST_F(RailwayDialog, EditingLocksWhatExistingRailwaysCannotChange)
{
    // No selection is made here, so the count shown in the dialog's "Editing 2 entities" text is
    // set by hand.
    gMain.editCount = 2;
    kvhost::DialogSteps& d = user->Dialog(kDialog).ExpectText(3, "Editing 2 entities");
    for (short item : {kBandWidth, kGauge, kTieDistance, kRailMaterial, kTieMaterial, kSecondTrack, kLevelCrossing,
                       kName, kFirstTrack, RailwayPlacementRadio(1), RailwayPlacementRadio(2), RailwayPlacementRadio(3)})
        d.ExpectEnabled(item, false);
    d.ExpectEnabled(kLeftCut, true).ExpectEnabled(kBedMaterial, true).ExpectEnabled(kLayer, true).OK();
    RailwayCls tool;
    ASSERT_TRUE(Run(tool, 3, false, true, true));
    EXPECT_TRUE(Flagged(tool).empty());
    // The width lives in gMain, outside the record, so no changed flag would reveal a wrong write.
    EXPECT_DOUBLE_EQ(gMain.GetDbl(Entity_Global, 5), 10) << "the shown width is written back unchanged";
}

TEST_F(RailwayDialog, ChangingOnlyTheLeftFillSlopeFlagsOnlyItsField)
{
    user->Dialog(kDialog)
        .ExpectTitle("Railway settings")
        .ExpectText(5, "Railway")
        .ExpectText(3, "Default")
        .ExpectReal(kLeftFill, 45, 1e-9)
        .TypeReal(kLeftFill, 30)
        .OK();
    RailwayCls tool;
    ASSERT_TRUE(Run(tool, 1, true, false, false));
    EXPECT_EQ(Flagged(tool), std::vector<short>{3});
    EXPECT_NEAR(tool.data.leftFillAngle, 30 * kDlgDegToRad, 1e-15);
    // Compared exactly on purpose: 60 degrees is shown and converted back to radians, and a
    // difference in the last bit could pass for a user's change.
    EXPECT_EQ(tool.data.leftCutAngle, 1.0471975511965976) << "an angle shown and read back is the same field";
}

TEST_F(RailwayDialog, ARightAngleIsStoredInRadians)
{
    user->Dialog(kDialog).TypeReal(kRightCut, 90).OK();
    RailwayCls tool;
    ASSERT_TRUE(Run(tool, 1, true, false, false));
    EXPECT_EQ(tool.data.rightCutAngle, 1.5707963267948966);
    EXPECT_EQ(Flagged(tool), std::vector<short>{2});
}

TEST_F(RailwayDialog, TurningTheOutlineOffLocksThePenAndKeepsIt)
{
    // The steps run in order: typing 7 moves the picker, picking 9 moves the number, and only then
    // does the tick turn the outline off and lock both.
    user->Dialog(kDialog)
        .ExpectEnabled(kPen2DNumber, true)
        .TypeLong(kPen2DNumber, 7)
        .ExpectLong(kPen2D, 7)
        .Pick(kPen2D, 9)
        .ExpectLong(kPen2DNumber, 9)
        .Tick(kShow2D)
        .ExpectEnabled(kPen2DNumber, false)
        .ExpectEnabled(kPen2D, false)
        .OK();
    RailwayCls tool;
    ASSERT_TRUE(Run(tool, 1, true, false, false));
    EXPECT_EQ(tool.data.show2D, 0);
    // The 9 left in the locked controls is dropped and the record's 4 stays, so field 12, the
    // outline switch, is the only one flagged.
    EXPECT_EQ(tool.data.pen2D, 4) << "a pen whose display is off is not read";
    EXPECT_EQ(Flagged(tool), std::vector<short>{12});
}

TEST_F(RailwayDialog, TiedMaterialsFollowTheOneChosen)
{
    // Every round expects the tie off and 76 again, so the 12 confirmed in one round must not
    // reach the stored defaults used by the next.
    for (short picked : {kCutMaterial, kBedMaterial, kFillMaterial}) {
        SCOPED_TRACE(picked);
        user->Dialog(kDialog)
            .ExpectChecked(kMaterialLink, false)
            .Tick(kMaterialLink)
            .ExpectLong(kCutMaterial, 76)
            .ExpectLong(kFillMaterial, 76)
            .Pick(picked, 12)
            .ExpectLong(kBedMaterial, 12)
            .ExpectLong(kCutMaterial, 12)
            .ExpectLong(kFillMaterial, 12)
            .OK();
        RailwayCls tool;
        ASSERT_TRUE(Run(tool, 1, true, false, false));
        EXPECT_EQ(tool.data.bedMaterial, 12);
        EXPECT_EQ(tool.data.cutMaterial, 12);
        EXPECT_EQ(tool.data.fillMaterial, 12);
        EXPECT_EQ(tool.data.railMaterial, 99) << "the rail material is not tied";
    }
    // Untied, one material changes alone.
    user->Dialog(kDialog).Pick(kCutMaterial, 5).ExpectLong(kBedMaterial, 76).OK();
    RailwayCls tool;
    ASSERT_TRUE(Run(tool, 1, true, false, false));
    EXPECT_EQ(Flagged(tool), std::vector<short>{10});
}

TEST_F(RailwayDialog, TheFirstTrackIsAlwaysShownAndLocked)
{
    for (short second : {0, 1}) {
        gMain.railwayData.secondTrack = second;
        user->Dialog(kDialog)
            .ExpectEnabled(kFirstTrack, false)
            .ExpectChecked(kFirstTrack, true)
            .ExpectChecked(kSecondTrack, second != 0)
            .OK();
        RailwayCls tool;
        ASSERT_TRUE(Run(tool, 1, true, false, false));
        EXPECT_EQ(tool.data.firstTrack, 1);
    }
}

TEST_F(RailwayDialog, EachPlacementRadioWritesItsPlacement)
{
    struct Case {
        short radio, placement;
    };
    // Radio numbers do not follow placement numbers. For a line running along x, placement 2
    // centres the band, 1 puts it on the right and 3 on the left.
    const Case cases[] = {{53, 2}, {51, 3}, {52, 1}};
    for (const Case& c : cases) {
        // Starting again from 2 keeps one case's result from satisfying the next.
        gMain.SetShrt(Entity_Global, 15, 2);
        user->Dialog(kDialog).ChooseRadio(c.radio).OK();
        RailwayCls tool;
        ASSERT_TRUE(Run(tool, 1, true, false, false));
        EXPECT_EQ(gMain.GetShrt(Entity_Global, 15), c.placement) << c.radio;
        // The two mappings must be inverses: radio 51 gives placement 3, and placement 3 gives
        // radio 51.
        EXPECT_EQ(RailwayPlacementOfRadio(c.radio), c.placement);
        EXPECT_EQ(RailwayPlacementRadio(c.placement), c.radio);
    }
}

// The defaults and a fill railway show the record's own gauge and tie distance, which OK
// reads back into it: the record keeps them.
TEST_F(RailwayDialog, TheTrackValuesShownAreTheRecordsInEveryMode)
{
    // Both values differ from the built-in 1.435 and 0.6, so a dialog showing the built-in ones
    // would fail here.
    gMain.railwayData.trackGauge = 1.0;
    gMain.railwayData.tieDistance = 0.65;
    struct Case {
        short cmd;
        bool placement, stored, editing;
    };
    const Case cases[] = {{1, true, false, false}, {2, false, false, false}, {2, true, true, false}, {3, false, true, true}};
    for (const Case& c : cases) {
        user->Dialog(kDialog).ExpectReal(kGauge, 1.0).ExpectReal(kTieDistance, 0.65).OK();
        RailwayCls tool;
        ASSERT_TRUE(Run(tool, c.cmd, c.placement, c.stored, c.editing));
        EXPECT_EQ(tool.data.trackGauge, 1.0);
        EXPECT_EQ(tool.data.tieDistance, 0.65);
        EXPECT_TRUE(Flagged(tool).empty()) << c.cmd;
    }
}

TEST_F(RailwayDialog, OKWaitsForAUsableLayerAndCancelLeavesTheRecord)
{
    short hidden = 0;
    // The new layer's index is returned in hidden, which then becomes the record's layer.
    ASSERT_EQ(NoError, QM_Attribute::CreateLayer(QM_String("Tracks"), short(APILay_Hidden | APILay_Locked), 1,
                                                 &hidden, nullptr));
    gMain.railwayData.layer = hidden;
    // The user keeps the layer hidden: OK is refused; another layer lets it through.
    user->Dialog(kDialog).OK().Pick(kLayer, 1).OK();
    // Answering the alert with 2 leaves the layer as it is, so the first OK is refused and the
    // dialog stays open for the pick of layer 1.
    user->Alert(2, "The chosen layer is hidden and/or blocked.");
    RailwayCls tool;
    ASSERT_TRUE(Run(tool, 1, true, false, false));
    EXPECT_EQ(tool.data.layer, 1);
    EXPECT_EQ(Flagged(tool), std::vector<short>{0});

    const RailwayData before = gMain.railwayData;
    user->Dialog(kDialog).TypeReal(kLeftCut, 10).Cancel();
    RailwayCls cancelled;
    EXPECT_FALSE(Run(cancelled, 1, true, false, false));
    // The typed 10 degrees must reach neither the tool's record nor its flags.
    EXPECT_EQ(cancelled.data.leftCutAngle, before.leftCutAngle);
    EXPECT_TRUE(Flagged(cancelled).empty());
}

}  // namespace
