// The plateau settings pair as the plateau runs it: the slope items by editing and
// all-sloped, the slope direction handed back, the fields each layout reads.
#include "PlateauFixtures.h"

#include "DialogModel.h"
#include "DialogsPlateau.h"
#include "LayoutPictures.h"
#include "QM_BuildVariant.h"

namespace {

using namespace plateautest;

constexpr short kSlopePicture = 10;
constexpr short kDirectionPicture = 12;
// These are image numbers, whereas the two constants above are item numbers in the dialog. A
// picture item switches its image with the state of the field it belongs to.
constexpr short kSlopeImage = 32575;
constexpr short kNoSlopeImage = 32642;
constexpr short kNoDirectionImage = 32643;
constexpr short kCTop = 30, kCCut = 31, kCFill = 32, kCMaterialLink = 33;
constexpr double kThirty = 30 * kQM_Pi / 180;

// Builds a check that runs later, while the scripted dialog is open. It captures by value because
// the arguments are gone by then.
std::function<void(short)> ImageIs(short item, short image)
{
    return [=](short d) {
        const kvhost::dg::Item* it = kvhost::dg::FindItem(d, item);
        // Fatal, since the next line reads through the pointer.
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(it->image, image) << "item " << item;
    };
}

// Runs the settings pair without creating any plateau. The tests prepare the member's data, call
// Run, and read back data, the per-field flags in chg, and the direction with its own flag.
class PlateauDialogs : public PlateauScenario {
protected:
    DiggingCls plateau;
    double direction = kThirty;
    // Starts raised, so a test that expects false proves that the run wrote the flag.
    bool changed = true;

    // Returns true when the user cancels and false after OK, so a confirmed run is asserted with
    // ASSERT_FALSE.
    bool Run(bool editing, bool allSloped)
    {
        return plateau.DlgHandleExit(direction, changed, editing, allSloped);
    }
};

TEST_F(PlateauDialogs, OutsideEditingTheBoxDecidesTheSlopeAndNoDirectionIsTyped)
{
    // The reference is kept because the build variant decides how this script ends: with OK here,
    // or with a switch to the extended layout.
    kvhost::DialogSteps& compact = user->Dialog(kPlateauCompact)
                                       .ExpectEnabled(kSlopedBox, true)
                                       .ExpectEnabled(kSlopeItem, false)
                                       .Check(ImageIs(kSlopePicture, kNoSlopeImage))
                                       .Tick(kSlopedBox)
                                       .ExpectEnabled(kSlopeItem, true)
                                       .Check(ImageIs(kSlopePicture, kSlopeImage));
    if (kv::kCompactDialogsOnly) {
        compact.Check([](short d) { EXPECT_EQ(kvhost::dg::FindItem(d, kPlateauCompactSwitch), nullptr); }).OK();
    } else {
        compact.Switch(kPlateauCompactSwitch);
        // The box ticked in the compact layout must arrive here ticked, so the switch carries over
        // values that are not yet confirmed.
        user->Dialog(kPlateauExtended)
            .ExpectEnabled(kSlopedBox, true)
            .ExpectChecked(kSlopedBox, true)
            .ExpectEnabled(kSlopeItem, true)
            .ExpectEnabled(kDirectionItem, false)
            .Check(ImageIs(kDirectionPicture, kNoDirectionImage))
            .OK();
    }
    ASSERT_FALSE(Run(false, false));
    EXPECT_EQ(plateau.data.type, 1);
    // chg[0] is the flag of the type, which went from 0 to 1.
    EXPECT_TRUE(plateau.chg[0]);
    // Outside editing the direction field is disabled, so the value passed in comes back as it was
    // and its flag is lowered.
    EXPECT_DOUBLE_EQ(direction, kThirty);
    EXPECT_FALSE(changed);
}

TEST_F(PlateauDialogs, EditingOffersTheSlopeOnlyWhenAllAreSloped)
{
    struct Case {
        short type;
        bool allSloped;
    };
    // 3 degrees does not come back bit for bit from the degree field.
    const double three = 3 * kQM_Pi / 180;
    // The middle case has a sloped type but a selection that is not all sloped, which shows that
    // the type alone does not open the slope fields.
    for (const Case c : {Case{0, false}, Case{1, false}, Case{1, true}}) {
        // Set anew in each round, because Run writes the direction back and the value may have
        // drifted slightly in the conversion to degrees.
        direction = three;
        plateau.data.type = c.type;
        const bool offered = c.allSloped;
        kvhost::DialogSteps& compact = user->Dialog(kPlateauCompact)
                                           .ExpectEnabled(kSlopedBox, false)
                                           .ExpectEnabled(kSlopeItem, offered);
        if (!offered)
            compact.Check(ImageIs(kSlopePicture, kNoSlopeImage));
        if (kv::kCompactDialogsOnly) {
            compact.OK();
        } else {
            compact.Switch(kPlateauCompactSwitch);
            kvhost::DialogSteps& extended = user->Dialog(kPlateauExtended)
                                                .ExpectEnabled(kSlopedBox, false)
                                                .ExpectEnabled(kSlopeItem, offered)
                                                .ExpectEnabled(kDirectionItem, offered)
                                                .ExpectReal(kDirectionItem, 3, 1e-9);
            if (!offered)
                extended.Check(ImageIs(kDirectionPicture, kNoDirectionImage));
            extended.OK();
        }
        ASSERT_FALSE(Run(true, c.allSloped)) << c.type << c.allSloped;
        // Nothing touched: the degree round trip of the direction is no change.
        EXPECT_NEAR(direction, three, 1e-12);
        EXPECT_FALSE(changed);
        // An OK with nothing edited must leave each field flag down.
        for (bool f : plateau.chg)
            EXPECT_FALSE(f);
    }
}

TEST_F(PlateauDialogs, ANewDirectionComesBackFromEitherLayout)
{
    if (kv::kCompactDialogsOnly)
        GTEST_SKIP() << "the Windows layouts never show the direction";
    plateau.data.type = 1;
    // OK in the extended layout: the direction and its flag.
    user->Dialog(kPlateauCompact).Switch(kPlateauCompactSwitch);
    user->Dialog(kPlateauExtended).TypeReal(kDirectionItem, 45).OK();
    ASSERT_FALSE(Run(true, true));
    // 45 degrees in radians, a quarter of pi.
    EXPECT_DOUBLE_EQ(direction, 0.7853981633974483);
    EXPECT_TRUE(changed);

    // Typed, then back to the compact layout and OK there: the direction held, no flag.
    direction = kThirty;
    user->Dialog(kPlateauCompact).Switch(kPlateauCompactSwitch);
    user->Dialog(kPlateauExtended).TypeReal(kDirectionItem, 45).Switch(kPlateauExtendedSwitch);
    user->Dialog(kPlateauCompact).OK();
    ASSERT_FALSE(Run(true, true));
    EXPECT_NEAR(direction, kQM_Pi / 4, 1e-12);
    EXPECT_FALSE(changed);

    // Cancel changes nothing.
    direction = kThirty;
    changed = false;
    // Taken before the dialog, to show that the typed 99 does not reach the data when the user
    // cancels.
    const DiggingData before = plateau.data;
    user->Dialog(kPlateauCompact).TypeReal(kLevelItem, 99).Cancel();
    EXPECT_TRUE(Run(true, true));
    EXPECT_DOUBLE_EQ(plateau.data.level, before.level);
    EXPECT_DOUBLE_EQ(direction, kThirty);
}

TEST_F(PlateauDialogs, AnUncheckedBoxLeavesTheSlopeUnread)
{
    plateau.data.type = 0;
    plateau.data.slope = 0.1;
    // The first tick enables the slope field so that 7 can be typed, and the second clears the box
    // again. The 7 degrees, about 0.122 radians, must not replace the stored 0.1.
    user->Dialog(kPlateauCompact).Tick(kSlopedBox).TypeReal(kSlopeItem, 7).Tick(kSlopedBox).OK();
    ASSERT_FALSE(Run(false, false));
    EXPECT_DOUBLE_EQ(plateau.data.slope, 0.1);
    EXPECT_FALSE(plateau.chg[9]);
    // The box was ticked and cleared, so the type ends at 0 as it began and counts as unchanged.
    EXPECT_FALSE(plateau.chg[0]);
}

TEST_F(PlateauDialogs, TheCompactLayoutLinksMaterialsAndLeavesWhatItDoesNotShow)
{
    // Recognisable values for two pens the compact layout does not show; they must still be there
    // after OK.
    plateau.data.pen3D = 9;
    plateau.data.obstaclePen = 8;
    // Ticking the link copies the top material to cut and fill at once. After that a pick in one
    // of them, here the cut, spreads to the other two.
    user->Dialog(kPlateauCompact)
        .Tick(kCMaterialLink)
        .ExpectLong(kCCut, plateau.data.topMaterial)
        .ExpectLong(kCFill, plateau.data.topMaterial)
        .Pick(kCCut, 12)
        .ExpectLong(kCTop, 12)
        .ExpectLong(kCFill, 12)
        .OK();
    ASSERT_FALSE(Run(false, false));
    EXPECT_EQ(plateau.data.topMaterial, 12);
    EXPECT_EQ(plateau.data.cutMaterial, 12);
    EXPECT_EQ(plateau.data.fillMaterial, 12);
    // Materials that changed through the link are flagged just like the one the user picked.
    EXPECT_TRUE(plateau.chg[6] && plateau.chg[7] && plateau.chg[8]);
    EXPECT_EQ(plateau.data.pen3D, 9);
    EXPECT_EQ(plateau.data.obstaclePen, 8);
    for (short k = 13; k <= 16; ++k)
        EXPECT_FALSE(plateau.chg[k]) << k;
}

// Each layout's pictures as the user meets them: the layout's own, the banner, and the slope's
// and its direction's pictures while they cannot be typed.
TEST_F(PlateauDialogs, EveryPictureShowsItsImage)
{
    // Defaults of a plain plateau: no slope, and the extended layout never takes a direction.
    ASSERT_EQ(plateau.data.type, 0);
    user->Dialog(kPlateauCompact)
        .Check([](short d) { kvtest::ExpectPictures(d, kPlateauCompact, {{kSlopePicture, kNoSlopeImage}}); })
        .Cancel();
    // The result is of no interest here, since the pictures are checked inside the script while
    // the dialog is open.
    static_cast<void>(Run(false, false));
    // The Windows variant never reaches the extended layout; it still ships it.
    user->Dialog(kPlateauExtended)
        .Check([](short d) {
            kvtest::ExpectPictures(d, kPlateauExtended,
                                   {{kSlopePicture, kNoSlopeImage}, {kDirectionPicture, kNoDirectionImage}});
        })
        .Cancel();
    // Opens the extended layout directly, without the switch from the compact one, and on a copy
    // of the data.
    DiggingDlg extended;
    DiggingData record = plateau.data;
    // Here false stands for the cancel, the reverse of DlgHandleExit, which returns true for it.
    EXPECT_FALSE(extended.ShowDialog(&record, false, false));
}

}  // namespace
