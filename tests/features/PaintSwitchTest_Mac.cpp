// The coloured-area pair's layout switch: the rows, their edits and their delete marks carried
// to the other layout.
#include "PaintFixtures.h"

namespace {

using namespace painttest;

// A mark made in one layout shows in the other, and one click there clears it.
TEST_F(PaintScenario, MarksCrossTheLayoutSwitchAndTheirToggleStartsFromThem)
{
    MakeTerrain(true);
    user->Dialog(kCompact).OK();
    ASSERT_EQ(Paint({FillOf(kTriangle, 4, 5), FillOf(kPentagon, 6, 7)}), Err_None);
    user->Dialog(kCompact).ClickRowAt(kCList, 1, kDeleteColumn).ClickRowAt(kCList, 2, kDeleteColumn).Switch(kCSwitch);
    user->Dialog(kExtended)
        .Check([](short d) {
            EXPECT_EQ(kvhost::dg::FindItem(d, kEList)->rows[0].icons[16], kMarkSet);
            EXPECT_EQ(kvhost::dg::FindItem(d, kEList)->rows[1].icons[16], kMarkSet);
        })
        .ClickRowAt(kEList, 2, kDeleteColumn)
        .Check([](short d) { EXPECT_EQ(kvhost::dg::FindItem(d, kEList)->rows[1].icons[16], kMarkClear); })
        .OK();
    ASSERT_EQ(Edit(Painters()), Err_None);
    const Painter p = Read(Painters()[0]);
    ASSERT_EQ(p.areas.size(), 1u);
    EXPECT_EQ(p.areas[0].pattern, 6);
}

// A row's edit made in one layout shows in the other and back, and is what the painter gets;
// the last area's level difference comes back from the layout that ended with OK.
TEST_F(PaintScenario, RowEditsCrossTheLayoutSwitchBothWays)
{
    MakeTerrain(true);
    user->Dialog(kCompact).OK();
    ASSERT_EQ(Paint({FillOf(kTriangle, 4, 5)}), Err_None);
    const short contourNumber = kCFirstEditor + 2, extendedLevel = kCFirstEditor + 1 + 8;
    user->Dialog(kCompact).ClickRow(kCList, 1).TypeLong(contourNumber, 4).ClickRow(kCList, 2).Switch(kCSwitch);
    user->Dialog(kExtended)
        .Check([](short d) { ExpectRows(d, kEList, {{"1", "4", "6"}, {"2*", "7", "8"}}); })
        .ClickRow(kEList, 2)
        .TypeReal(extendedLevel, 0.75)
        .Switch(kESwitch);
    user->Dialog(kCompact).Check([](short d) { ExpectRows(d, kCList, {{"1", "4", "6"}, {"2*", "7", "8"}}); }).OK();
    ASSERT_EQ(Paint({FillOf(kPentagon, 6, 7)}), Err_None);
    const Painter p = Read(Painters()[0]);
    ASSERT_EQ(p.areas.size(), 2u);
    EXPECT_EQ(p.areas[0].pen, 4);
    EXPECT_DOUBLE_EQ(p.areas[1].heightDifference, 0.75);
    EXPECT_DOUBLE_EQ(gMain.GetDbl(Entity_Global, 8), 0.75);
}

}  // namespace
