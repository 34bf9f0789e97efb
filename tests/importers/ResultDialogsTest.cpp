// The results pair on a reader: the counts, the warning of a complex terrain, the offset from
// the typed minima, the limited area kept in order and inside the terrain, the previous offset,
// "Import again...", Cancel and the switch between the layouts.
#include "BaseFile.h"
#include "DialogsImport.h"
#include "Main.h"
#include "ObjectLP.h"

#include "../terrain/TerrainFixtures.h"
#include "DialogModel.h"
#include "ScriptedUser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using kvtest::ScriptedUser;

constexpr short kCompact = 32569;
constexpr short kExtended = 32501;
// Item numbers hold for the compact layout only. The extended layout numbers its items
// differently, so the switch test writes those as plain numbers.
constexpr short kRead = 6, kKept = 8, kSkipped = 10, kWarning = 11, kIcon1 = 12, kIcon2 = 13, kAgain = 14,
                kPrevious = 17, kArea = 18, kXmin = 20, kYmin = 22, kXmax = 24, kYmax = 26, kAreaXmin = 29,
                kAreaYmin = 30, kAreaXmax = 31, kAreaYmax = 32, kSwitch = 33;
// The variant string of the build decides which branch the switch test takes; other variants are
// expected to have no switch item at all.
const bool kHasSwitch = std::string(KV_TEST_VARIANT) == "mac";

// The reader is filled by hand, so no file is read. Its terrain spans 1000 to 1100 in x and 2000
// to 2300 in y, and the area starts equal to it. gOffset is global and is zeroed before and after
// each test, or a project offset set by one test would reach the next.
struct ResultDialogs : testing::Test {
    terraintest::TerrainSession session;
    ScriptedUser user;
    BaseFileCls reader;

    void SetUp() override
    {
        gOffset = {0, 0};
        reader.kind = 0;
        reader.read = 12;
        reader.imported = 10;
        reader.extent = {1000, 2000, 1100, 2300};
        reader.area = reader.extent;
    }
    void TearDown() override { gOffset = {0, 0}; }
    // True when the user cancelled.
    bool Run() { return gMain.DlgHandleExitResult(&reader); }
};

TEST_F(ResultDialogs, CountsShowWholeAndTheWarningComesAbove5000)
{
    // Skipped is read minus kept: 1234567 - 5000 = 1229567. The warning follows the kept count and
    // not the read one, and exactly 5000 is still without it. The last row exceeds 32 bits, so a
    // narrower count on the way to the text would show.
    struct Case {
        std::int64_t read, kept;
        const char *readText, *keptText, *skippedText;
        bool warning;
    } const cases[] = {
        {1234567, 5000, "1234567", "5000", "1229567", false},
        {5001, 5001, "5001", "5001", "0", true},
        {3000000000LL, 2999999999LL, "3000000000", "2999999999", "1", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.readText);
        reader.read = c.read;
        reader.imported = c.kept;
        // The script has to be queued before Run(), which opens the dialog and plays it.
        user->Dialog(kCompact)
            .ExpectTitle("Import results")
            .ExpectText(kRead, c.readText)
            .ExpectText(kKept, c.keptText)
            .ExpectText(kSkipped, c.skippedText)
            .ExpectVisible(kWarning, c.warning)
            .ExpectVisible(kIcon1, !c.warning)
            .ExpectVisible(kIcon2, !c.warning)
            .OK();
        EXPECT_FALSE(Run());
    }
}

TEST_F(ResultDialogs, TypedMinimaSetTheOffsetAndTheAreaStaysWhereItWas)
{
    // The offset is the terrain's minimum less the typed one: 1000 - 0 = 1000 and 2000 - 50 =
    // 1950. The maxima cannot be typed and follow by the same offset, 1100 - 1000 = 100 and 2300 -
    // 1950 = 350. The area's fields are shown shifted the same way.
    user->Dialog(kCompact)
        .ExpectReal(kXmin, 1000)
        .ExpectReal(kYmax, 2300)
        .ExpectEnabled(kXmax, false)
        .ExpectEnabled(kYmax, false)
        .ExpectVisible(kAreaXmin, false)
        .TypeReal(kXmin, 0)
        .ExpectReal(kXmax, 100)
        .TypeReal(kYmin, 50)
        .ExpectReal(kYmax, 350)
        .Tick(kArea)
        .ExpectVisible(kXmin, false)
        .ExpectVisible(kAreaXmin, true)
        .ExpectReal(kAreaXmin, 0)
        .ExpectReal(kAreaXmax, 100)
        .ExpectReal(kAreaYmin, 50)
        .ExpectReal(kAreaYmax, 350)
        .OK();
    EXPECT_FALSE(Run());
    EXPECT_EQ(reader.offsetX, 1000);
    EXPECT_EQ(reader.offsetY, 1950);
    EXPECT_TRUE(reader.limited);
    // The reader holds the area in file coordinates, so a new offset changes what the fields show
    // but not these values.
    EXPECT_EQ(reader.area.xmin, 1000);
    EXPECT_EQ(reader.area.ymax, 2300);
}

TEST_F(ResultDialogs, TheAreaIsSwappedIntoOrderAndClampedToTheTerrain)
{
    // Typing 1050 as the maximum under a minimum of 1090 swaps the two. Later 950 under a minimum
    // of 1000 gives 950 to 1000, and raising the minimum leaves 1000 to 1000: an area without
    // width is accepted.
    user->Dialog(kCompact)
        .Tick(kArea)
        .TypeReal(kAreaXmin, 1090)
        .TypeReal(kAreaXmax, 1050)
        .ExpectReal(kAreaXmin, 1050)
        .ExpectReal(kAreaXmax, 1090)
        .TypeReal(kAreaXmax, 1200)
        .ExpectReal(kAreaXmax, 1100)
        .TypeReal(kAreaYmin, 1500)
        .ExpectReal(kAreaYmin, 2000)
        .TypeReal(kAreaYmax, 2100)
        // A minimum below the terrain is raised to it; a maximum below the minimum is swapped
        // with it first, and the minimum then raised.
        .TypeReal(kAreaXmin, 900)
        .ExpectReal(kAreaXmin, 1000)
        .TypeReal(kAreaXmax, 950)
        .ExpectReal(kAreaXmin, 1000)
        .ExpectReal(kAreaXmax, 1000)
        .OK();
    EXPECT_FALSE(Run());
    EXPECT_TRUE(reader.limited);
    EXPECT_EQ(reader.area.xmin, 1000);
    EXPECT_EQ(reader.area.xmax, 1000);
    EXPECT_EQ(reader.area.ymin, 2000);
    EXPECT_EQ(reader.area.ymax, 2100);
}

// Checks the image of `item` in the open dialog.
std::function<void(short)> Image(short item, short image)
{
    // Both numbers are captured by value because the check runs later, when the dialog is open and
    // the parameters of Image are gone. It returns void, as ASSERT_NE requires.
    return [item, image](short d) {
        kvhost::dg::Item const* it = kvhost::dg::FindItem(d, item);
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(it->image, image) << "item " << item;
    };
}

TEST_F(ResultDialogs, ThePicturesShowTheTerrainOrTheArea)
{
    // Items 27 and 28 change together with the tick, and a second tick brings the terrain's
    // picture back.
    user->Dialog(kCompact)
        .Check(Image(27, 32535))
        .Check(Image(28, 32536))
        .Tick(kArea)
        .Check(Image(27, 32537))
        .Check(Image(28, 32538))
        .Tick(kArea)
        .Check(Image(27, 32535))
        .OK();
    EXPECT_FALSE(Run());
}

TEST_F(ResultDialogs, UncheckingTheAreaShowsTheTerrainAgainAndStoresTheFlagClear)
{
    reader.limited = true;
    // The area lies 10 inside the terrain on each side, so its numbers cannot be mistaken for the
    // terrain's.
    reader.area = {1010, 2010, 1090, 2290};
    user->Dialog(kCompact)
        .ExpectChecked(kArea, true)
        .ExpectVisible(kXmin, false)
        .ExpectReal(kAreaXmin, 1010)
        .Tick(kArea)
        .ExpectVisible(kXmin, true)
        .ExpectVisible(kXmax, true)
        .ExpectEnabled(kXmax, false)
        .ExpectVisible(kAreaXmin, false)
        .OK();
    EXPECT_FALSE(Run());
    EXPECT_FALSE(reader.limited);
    // Unticking clears only the flag; the typed area stays in the reader.
    EXPECT_EQ(reader.area.xmin, 1010);
}

TEST_F(ResultDialogs, ThePreviousOffsetIsTheProjects)
{
    gOffset = {10, 20};
    reader.offsetX = 1000;
    // The dialog opens with the reader's own offset, 1000 - 1000 = 0. The click replaces it by the
    // project's: 1000 - 10 = 990 and 2000 - 20 = 1980.
    user->Dialog(kCompact).ExpectReal(kXmin, 0).Click(kPrevious).ExpectReal(kXmin, 990).ExpectReal(kYmin, 1980).OK();
    EXPECT_FALSE(Run());
    EXPECT_EQ(reader.offsetX, 10);
    EXPECT_EQ(reader.offsetY, 20);
}

TEST_F(ResultDialogs, ImportAgainConfirmsAndCancelDoesNot)
{
    // The flag is set beforehand so that the second run can show it being cleared when the dialog
    // opens. As it is cleared there, the true value after the first run comes from the button.
    reader.importAgain = true;
    user->Dialog(kCompact).Click(kAgain);
    EXPECT_FALSE(Run());
    EXPECT_TRUE(reader.importAgain);
    user->Dialog(kCompact).Tick(kArea).Cancel();
    EXPECT_TRUE(Run());
    EXPECT_FALSE(reader.importAgain);  // cleared at the opening
    // The tick made before Cancel is not written to the reader.
    EXPECT_FALSE(reader.limited);
}

TEST_F(ResultDialogs, TheSwitchKeepsTheAreaAndTheFlag)
{
    if (!kHasSwitch) {
        user->Dialog(kCompact).Check([](short d) { EXPECT_EQ(kvhost::dg::FindItem(d, kSwitch), nullptr); }).OK();
        EXPECT_FALSE(Run());
        return;
    }
    reader.kind = 1;
    reader.imported = 6000;
    // The switch closes this layout and opens the other, so each layout needs its own script,
    // queued in the order of opening.
    user->Dialog(kCompact).Tick(kArea).TypeReal(kAreaXmin, 1020).Switch(kSwitch);
    user->Dialog(kExtended)
        .ExpectTitle("Import results")
        .Check(Image(4, 32503))  // not a text file
        .Check(Image(27, 32537))
        .ExpectText(10, "6000")
        .ExpectVisible(13, true)
        .ExpectVisible(14, false)
        .ExpectChecked(30, true)
        .ExpectEnabled(32, true)
        .ExpectReal(32, 1020)
        .ExpectEnabled(25, false)
        .ExpectEnabled(26, false)
        .TypeReal(21, 20)  // offset x 980
        .ExpectReal(32, 40)
        .TypeReal(36, 1000)
        .ExpectReal(36, 120)  // clamped to the terrain's shown maximum
        .Tick(30)
        .ExpectEnabled(32, false)
        .Switch(39);
    // The typed 20 gives 1000 - 20 = 980 as offset, and the area's minimum shows 1020 - 980 = 40
    // in both layouts, even with the flag off.
    user->Dialog(kCompact).ExpectChecked(kArea, false).ExpectReal(kAreaXmin, 40).ExpectReal(kXmin, 20).OK();
    EXPECT_FALSE(Run());
    EXPECT_FALSE(reader.limited);
    EXPECT_EQ(reader.offsetX, 980);
    EXPECT_EQ(reader.area.xmin, 1020);
    // The shown 120 goes back to file coordinates as 120 + 980 = 1100, the terrain's own maximum.
    EXPECT_EQ(reader.area.xmax, 1100);
}

}  // namespace
