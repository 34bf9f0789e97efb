// The outline settings pair: the fill control's colours from the pens, and the caller's
// values carried through the exchange.
#include "DialogsOutline.h"
#include "Outline.h"

#include "AddonSession.h"
#include "QmText.h"
#include "ScriptedUser.h"

#include "API/Attributes.h"
#include "DialogModel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kvtest::ScriptedUser;

// Runs the outline tool's settings dialogs against queued answers and compares the tool's public
// values afterwards. Each test opens a session, queues on the ScriptedUser what the dialogs will
// meet, and only then calls DlgHandleExit, which uses up that queue. Check callbacks look at the
// fill control while its dialog is open; expectations after the call see what was carried back.
// The call gives false after OK and true after Cancel.
const bool kWindows = std::string(KV_TEST_VARIANT) == "win";

kvhost::dg::Rgb PenColor(short pen)
{
    API_Attribute a{};
    a.header.typeID = API_PenID;
    a.header.index = pen;
    EXPECT_EQ(NoError, ACAPI_Attribute_Get(&a));
    // Scales to 16 bits and keeps the high byte: 1.0 gives 65535 >> 8 = 255, and 0.5 gives 32767
    // >> 8 = 127.
    auto byte = [](double c) { return UInt8(UInt32(c * 65535.0) >> 8); };
    return {byte(a.pen.rgb.f_red), byte(a.pen.rgb.f_green), byte(a.pen.rgb.f_blue)};
}

TEST(OutlineDlg, TheFillControlIsColouredFromThePens)
{
    if (kWindows)
        GTEST_SKIP() << "the Windows variant shows the compact layout only";
    kvtest::AddonSession session;
    ScriptedUser user;
    OutlineCls tool;
    tool.data.contourPen = 0;
    tool.data.fillPen = 3;
    tool.data.backgroundPen = -1;
    const kvhost::dg::Rgb three = PenColor(3);
    const kvhost::dg::Rgb five = PenColor(5);
    // Item 25 leaves the compact layout for the extended one, so the two dialogs must be queued in
    // this order.
    user->Dialog(32546).Switch(25);
    user->Dialog(32502)
        .Check([&](short d) {
            auto* fill = kvhost::dg::FindItem(d, 18);
            ASSERT_NE(fill, nullptr);
            EXPECT_EQ(fill->ucColors[2], (kvhost::dg::Rgb{0, 0, 0}));  // pen 0: black
            EXPECT_EQ(fill->ucColors[0], three);
            EXPECT_EQ(fill->ucColors[1], kvhost::dg::Rgb{});  // pen -1: left as it was
        })
        .TypeLong(26, 0)
        .TypeLong(20, 5)
        .Check([&](short d) {
            // Typing pens 0 and 5 must recolour the control at once, before OK.
            auto* fill = kvhost::dg::FindItem(d, 18);
            EXPECT_EQ(fill->ucColors[1], (kvhost::dg::Rgb{255, 255, 255}));  // pen 0 as background: white
            EXPECT_EQ(fill->ucColors[2], five);
        })
        .ExpectLong(21, 5)
        .OK();
    EXPECT_FALSE(tool.DlgHandleExit(true, false));
    EXPECT_EQ(tool.data.contourPen, 5);
    EXPECT_EQ(tool.data.backgroundPen, 0);
    EXPECT_EQ(tool.data.fillPen, 3);
}

TEST(COutDlg, TheCompactLayoutChangesOnlyItsFields)
{
    kvtest::AddonSession session;
    ScriptedUser user;
    OutlineCls tool;
    tool.width = 3;
    const OutlineData before = tool.data;
    user->Dialog(32546)
        .ExpectReal(12, 3)
        .ExpectReal(14, 30, 1e-9)
        .ExpectChecked(7, true)
        .ExpectLong(18, 13)
        .TypeLong(18, 7)
        .ExpectLong(19, 7)
        .Type(24, "BORDER")
        .Type(12, "4")
        .Type(14, "90")
        .ChooseRadio(8)
        .OK();
    EXPECT_FALSE(tool.DlgHandleExit(true, false));
    EXPECT_EQ(tool.data.contourPen, 7);
    EXPECT_EQ(tool.data.fillPen, before.fillPen);
    EXPECT_EQ(tool.data.fill, before.fill);
    EXPECT_EQ(tool.data.lineType, before.lineType);
    EXPECT_EQ(kvtest::Utf8(tool.data.name), "BORDER");
    EXPECT_FALSE(tool.polyMode);
    // With radio 8 chosen the typed 4 is stored as 2, whereas the earlier 3 was shown unchanged
    // with item 7 checked.
    EXPECT_DOUBLE_EQ(tool.width, 2);
    // The dialog works in degrees and the tool in radians: 90 comes back as pi / 2.
    EXPECT_NEAR(tool.sashAngle, 1.5707963267948966, 1e-12);
}

TEST(COutDlg, CancelIsReported)
{
    kvtest::AddonSession session;
    ScriptedUser user;
    user->Dialog(32546).Cancel();
    OutlineCls tool;
    EXPECT_TRUE(tool.DlgHandleExit(false, true));
}

}  // namespace
