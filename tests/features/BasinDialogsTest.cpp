// The basin settings pair: the pen pairs and the fill preview, the changed flags left by OK,
// Cancel, and the values carried across a layout switch (macOS; the Windows variant shows the
// compact layout alone).
#include "Basin.h"
#include "DialogsBasin.h"
#include "Main.h"

#include "AddonSession.h"
#include "DialogModel.h"
#include "QmText.h"
#include "ScriptedUser.h"

#include "API/Attributes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using kvtest::ScriptedUser;

const bool kWindows = std::string(KV_TEST_VARIANT) == "win";
constexpr short kCompact = 32559;
constexpr short kExtended = 32516;
// The switch has the same number in both layouts, unlike the fields, whose numbers differ: the 2D
// pen is item 15 in the compact layout and 14 in the extended one.
constexpr short kSwitch = 33;

// Compact items.
constexpr short kCPen3D = 8, kCPen2D = 15, kCPen2DPicker = 16, kCFill = 20, kCShowFill = 21, kCBackPen = 23,
                kCBackPenPicker = 24, kCFillPen = 26, kCFillPenPicker = 27, kCName = 32;
// Extended items.
constexpr short kEPen2D = 14, kEPen2DPicker = 15, kEFill = 19, kEBackPen = 22, kEFillPen = 25, kEFillPenPicker = 26;

// The colour a preview should show for a pen, as the host holds it. Components from 0 to 1 are
// scaled to 16 bits and cut to the high byte: 1.0 gives 255, and 0.5 gives 32767 and then 127. The
// cut matters, since the tests compare colours for exact equality.
kvhost::dg::Rgb PenColor(short pen)
{
    API_Attribute a{};
    a.header.typeID = API_PenID;
    a.header.index = pen;
    EXPECT_EQ(NoError, ACAPI_Attribute_Get(&a));
    auto byte = [](double c) { return UInt8(UInt32(c * 65535.0) >> 8); };
    return {byte(a.pen.rgb.f_red), byte(a.pen.rgb.f_green), byte(a.pen.rgb.f_blue)};
}

// The indexes come out in ascending order, so expected lists must be written that way too.
std::vector<short> Flagged(Basin::BasinDataChg const& chg)
{
    std::vector<short> out;
    for (short k = 0; k < kBasinChangeFlags; ++k)
        if (chg.flags[k])
            out.push_back(k);
    return out;
}

class BasinDialogs : public testing::Test {
protected:
    // Declared first, so the session is there before the script and the basin are built and
    // outlives both of them.
    kvtest::AddonSession session;
    ScriptedUser user;
    Basin::BasinCls basin;

    void SetUp() override
    {
        // Chooses the text of item 3: "Default" for 1, "Creation" for 2. It is global, so it is
        // set again before each test.
        gDlgCmd = 1;
        basin.data.Default();
        // No field of the dialog shows the level. A value of its own makes it visible if the
        // dialog's way in and out of the record loses it.
        basin.data.SetDbl(10, 3.5);
    }
};

TEST_F(BasinDialogs, ThePenPairsColourTheFillPreview)
{
    // The preview has three colour slots: 0 follows the fill pen, 1 the background pen and 2 the
    // 2D pen. Each pen is a number field and a picker, and a change in one must show in the other.
    const kvhost::dg::Rgb three = PenColor(3), five = PenColor(5);
    user->Dialog(kCompact)
        .ExpectTitle("Basin settings")
        .ExpectText(3, "Default")
        .ExpectLong(kCPen3D, 6)
        .TypeLong(kCFillPen, 3)
        .ExpectLong(kCFillPenPicker, 3)
        .Check([&](short d) { EXPECT_EQ(kvhost::dg::FindItem(d, kCFill)->ucColors[0], three); })
        .Pick(kCFillPenPicker, 5)
        .ExpectLong(kCFillPen, 5)
        .Check([&](short d) { EXPECT_EQ(kvhost::dg::FindItem(d, kCFill)->ucColors[0], five); })
        .TypeLong(kCBackPen, 0)
        .ExpectLong(kCBackPenPicker, 0)
        .TypeLong(kCPen2D, 0)
        .ExpectLong(kCPen2DPicker, 0)
        .Check([&](short d) {
            auto* fill = kvhost::dg::FindItem(d, kCFill);
            EXPECT_EQ(fill->ucColors[1], (kvhost::dg::Rgb{255, 255, 255}));  // background pen 0: white
            EXPECT_EQ(fill->ucColors[2], (kvhost::dg::Rgb{0, 0, 0}));        // 2D pen 0: black
        })
        .OK();
    // False means the dialog was confirmed; Cancel gives true.
    EXPECT_FALSE(basin.DlgHandleExit());
    EXPECT_EQ(basin.data.fillPen, 5);
    EXPECT_EQ(basin.data.fillBackgroundPen, 0);
    EXPECT_EQ(basin.data.pen2D, 0);
    // The indexes name fields of the record: 2 is the 2D pen, 5 the fill pen and 6 the fill's
    // background pen. The fill pen was changed twice and is flagged once.
    EXPECT_EQ(Flagged(basin.chg), (std::vector<short>{2, 5, 6}));
    EXPECT_DOUBLE_EQ(basin.data.GetDbl(10), 3.5);
}

TEST_F(BasinDialogs, OKFlagsExactlyTheFieldsChanged)
{
    struct Case {
        const char* name;
        std::function<void(kvhost::DialogSteps&)> edit;
        std::vector<short> flags;
    };
    const Case cases[] = {
        {"show fill cleared", [](kvhost::DialogSteps& s) { s.Tick(kCShowFill); }, {7}},
        {"the ID alone", [](kvhost::DialogSteps& s) { s.Type(kCName, "POND"); }, {9}},
        {"nothing", [](kvhost::DialogSteps&) {}, {}},
    };
    for (const Case& c : cases) {
        // The record is reset for every case but the flags are not. The last case, which changes
        // nothing, therefore also shows that OK clears the flags left by the case before it.
        basin.data.Default();
        basin.data.SetDbl(10, 3.5);
        kvhost::DialogSteps& steps = user->Dialog(kCompact);
        // The edit is added to the script between opening the dialog and OK, so it has to be
        // queued before DlgHandleExit runs.
        c.edit(steps);
        steps.OK();
        ASSERT_FALSE(basin.DlgHandleExit()) << c.name;
        EXPECT_EQ(Flagged(basin.chg), c.flags) << c.name;
        EXPECT_DOUBLE_EQ(basin.data.GetDbl(10), 3.5) << c.name << ": the level is never touched";
    }
    // The last case started from the defaults and edited nothing, so this is the default. Tick
    // then turns it over, from 1 to 0.
    EXPECT_EQ(basin.data.showFill, 1);
    basin.data.Default();
    user->Dialog(kCompact).Tick(kCShowFill).OK();
    ASSERT_FALSE(basin.DlgHandleExit());
    EXPECT_EQ(basin.data.showFill, 0);
}

TEST_F(BasinDialogs, CancelLeavesRecordAndFlags)
{
    const Basin::BasinData before = basin.data;
    // A mark set before the dialog: Cancel must leave the flags as they were, neither clearing
    // this one nor adding those of the two typed fields.
    basin.chg.flags[4] = true;
    user->Dialog(kCompact).TypeLong(kCPen2D, 44).Type(kCName, "X").Cancel();
    EXPECT_TRUE(basin.DlgHandleExit());
    EXPECT_TRUE(basin.data == before);
    EXPECT_EQ(Flagged(basin.chg), (std::vector<short>{4}));
}

TEST_F(BasinDialogs, TheLayoutSwitchCarriesTheTypedValuesBothWays)
{
    if (kWindows) {
        // The Windows layout has no such item, so finding none is the whole test there.
        user->Dialog(kCompact).Check([](short d) { EXPECT_EQ(kvhost::dg::FindItem(d, kSwitch), nullptr); }).OK();
        EXPECT_FALSE(basin.DlgHandleExit());
        return;
    }
    const kvhost::dg::Rgb three = PenColor(3);
    // A value other than the one from SetUp, so the title text shows that the command is read when
    // the dialog opens.
    gDlgCmd = 2;
    user->Dialog(kCompact).ExpectText(3, "Creation").TypeLong(kCPen2D, 3).Switch(kSwitch);
    user->Dialog(kExtended)
        .ExpectLong(kEPen2D, 3)
        .ExpectLong(kEPen2DPicker, 3)
        .Check([&](short d) { EXPECT_EQ(kvhost::dg::FindItem(d, kEFill)->ucColors[2], three); })
        .Pick(kEFillPenPicker, 4)
        .ExpectLong(kEFillPen, 4)
        .TypeLong(kEBackPen, 0)
        .Check([&](short d) {
            EXPECT_EQ(kvhost::dg::FindItem(d, kEFill)->ucColors[1], (kvhost::dg::Rgb{255, 255, 255}));
        })
        .Switch(kSwitch);
    // Back in the first layout, the pens changed in the extended one have to appear under their
    // compact numbers: 4 typed through picker 26 is read from field 26 here.
    user->Dialog(kCompact).ExpectLong(kCPen2D, 3).ExpectLong(kCFillPen, 4).ExpectLong(kCBackPen, 0).OK();
    EXPECT_FALSE(basin.DlgHandleExit());
    EXPECT_EQ(basin.data.pen2D, 3);
    EXPECT_EQ(basin.data.fillPen, 4);
    // The flags compare with the record as it was before the first dialog. The 2D pen was typed
    // before the first switch and is still flagged after two of them.
    EXPECT_EQ(Flagged(basin.chg), (std::vector<short>{2, 5, 6}));
}

TEST_F(BasinDialogs, TheExtendedLayoutHasAllFourPairsAndItsOwnGroups)
{
    if (kWindows)
        GTEST_SKIP() << "the Windows variant shows the compact layout only";
    // Different from the default 6, so picker 9 showing 3 proves that the value came from the
    // record.
    basin.data.pen3D = 3;
    // Filled by the first check and compared by the second, after the 3D pen was changed in
    // between. Both lambdas hold it by reference, so it has to live until DlgHandleExit has played
    // the script.
    kvhost::dg::Rgb slots[3] = {};
    user->Dialog(kCompact).Switch(kSwitch);
    user->Dialog(kExtended)
        .ExpectTitle("Basin settings")
        .ExpectText(6, "Basin")
        .ExpectText(12, "2D view")
        .ExpectText(27, "Listing attributes")
        .ExpectLong(9, 3)
        .Check([&](short d) {
            auto* fill = kvhost::dg::FindItem(d, kEFill);
            for (int k = 0; k < 3; ++k)
                slots[k] = fill->ucColors[k];
        })
        .TypeLong(8, 5)
        .Check([&](short d) {
            // The 3D pen colours no slot of the preview.
            auto* fill = kvhost::dg::FindItem(d, kEFill);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(fill->ucColors[k], slots[k]) << k;
        })
        .TypeLong(8, 4)
        .ExpectLong(9, 4)
        .TypeLong(kEFillPen, 5)
        .ExpectLong(kEFillPenPicker, 5)
        .Check([&](short d) { EXPECT_EQ(kvhost::dg::FindItem(d, kEFill)->ucColors[0], PenColor(5)); })
        .OK();
    EXPECT_FALSE(basin.DlgHandleExit());
    EXPECT_EQ(basin.data.pen3D, 4);
    EXPECT_EQ(basin.data.fillPen, 5);
    // Index 0 is the 3D pen. It was typed twice, 5 and then 4, and the flag tells only that the
    // confirmed value differs from the first.
    EXPECT_EQ(Flagged(basin.chg), (std::vector<short>{0, 5}));
}

TEST_F(BasinDialogs, TheDefaultsFlowStoresOnlyOnOK)
{
    // Default edits the settings kept in gMain, so they are reset here for a known start of 6.
    gMain.basinData.Default();
    user->Dialog(kCompact).TypeLong(kCPen3D, 12).Cancel();
    // After Cancel the typed 12 must not reach gMain; the same entry confirmed with OK must.
    basin.Default();
    EXPECT_EQ(gMain.basinData.pen3D, 6);
    user->Dialog(kCompact).ExpectText(3, "Default").TypeLong(kCPen3D, 12).OK();
    basin.Default();
    EXPECT_EQ(gMain.basinData.pen3D, 12);
}

}  // namespace
