// The palette base class: opening, the dialog manager's and the host's palette messages,
// and the reset on every close.
#include "DialogsTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::DialogSession;

const char* kLayouts = R"([
  {"type": "GDLG", "id": 32610, "size": [64, 200], "items": [
    {"n": 1, "kind": "iconbutton"}, {"n": 2, "kind": "iconbutton"}, {"n": 3, "kind": "popup", "entries": ["a", "b"]}
  ]}
])";

struct TestPlt : QM_ToolsPlt {
    std::vector<std::string> calls;
    short clickResult = 0;
    void Setup(bool disable = true)
    {
        DoReset();
        resourceId = 32610;
        width = 64;
        height = 180;
        paletteFlags = 0x47;
        handleDisable = disable;
    }
    void DoUpdate() override { calls.push_back("update"); }
    void DoWindowSetup() override { calls.push_back("setup"); }
    void DoEnd() override { calls.push_back("end"); }
    short MsgClick(short item, DGMessageData) override
    {
        calls.push_back("click " + std::to_string(item));
        return clickResult;
    }
    void MsgChange(short item, DGMessageData) override { calls.push_back("change " + std::to_string(item)); }
    int Count(const std::string& what) const
    {
        int n = 0;
        for (auto& c : calls)
            n += c == what;
        return n;
    }
};

TEST(QM_ToolsPlt, OpensRegisteredAndSizedAndClosesBackToInitialFields)
{
    DialogSession session(kLayouts);
    TestPlt plt;
    plt.Setup();
    plt.DoOpen(nullptr);
    ASSERT_EQ(plt.dialogId, 32610);
    EXPECT_FALSE(plt.closed);
    EXPECT_EQ(QM_ToolsPlt_Active(), &plt);
    auto& palettes = kvhost::dg::Dialogs().palettes;
    ASSERT_EQ(palettes.count(32610), 1u);
    EXPECT_EQ(palettes[32610].flags, 0x47u);
    short w = 0, h = 0;
    DGGetDialogClientSize(32610, 0, &w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 180);
    EXPECT_EQ(DGGetFocus(32610), DG_NO_ITEM);
    EXPECT_EQ(plt.calls, (std::vector<std::string>{"update", "setup"}));
    EXPECT_EQ(kvhost::dg::Dialogs().rebuilds, 1);

    EXPECT_TRUE(kvhost::user::Click(32610, 2));
    EXPECT_TRUE(kvhost::user::ChoosePopUp(32610, 3, 2));
    EXPECT_EQ(plt.Count("click 2"), 1);
    EXPECT_EQ(plt.Count("change 3"), 1);

    plt.DoClose();
    EXPECT_FALSE(DGIsDialogOpen(32610));
    EXPECT_TRUE(palettes.empty());
    EXPECT_EQ(QM_ToolsPlt_Active(), nullptr);
    EXPECT_EQ(plt.Count("end"), 1);
    EXPECT_EQ(plt.dialogId, 0);
    EXPECT_TRUE(plt.closed);
    EXPECT_EQ(plt.resourceId, 0);
    EXPECT_EQ(plt.width, 0);
    EXPECT_EQ(plt.paletteFlags, 0u);
    EXPECT_TRUE(plt.handleDisable);
}

TEST(QM_ToolsPlt, CloseBoxClickReturnsMinusOneWithoutMsgClick)
{
    DialogSession session(kLayouts);
    TestPlt plt;
    plt.Setup();
    plt.DoOpen(nullptr);
    EXPECT_EQ(QM_ToolsPlt::CallBack(DG_MSG_CLICK, 32610, DG_CLOSEBOX, DGUserData(reinterpret_cast<intptr_t>(&plt)), 0),
              -1);
    EXPECT_EQ(plt.calls.size(), 2u);
    plt.clickResult = 0;
    EXPECT_TRUE(kvhost::user::Click(32610, 1));
    EXPECT_TRUE(DGIsDialogOpen(32610));  // MsgClick answered 0: it stays open
    plt.DoClose();
}

TEST(QM_ToolsPlt, HostPaletteMessagesFollowTheSwitches)
{
    DialogSession session(kLayouts);
    TestPlt plt;
    plt.Setup(false);
    plt.DoOpen(nullptr);
    plt.calls.clear();
    using kvhost::user::PaletteMessage;
    EXPECT_TRUE(PaletteMessage(32610, APIPalMsg_HidePalette_Begin));
    EXPECT_FALSE(DGIsModelessDialogVisible(32610));
    EXPECT_EQ(plt.Count("update"), 1);
    EXPECT_TRUE(PaletteMessage(32610, APIPalMsg_HidePalette_Begin));  // already hidden
    EXPECT_EQ(plt.Count("update"), 1);
    EXPECT_TRUE(PaletteMessage(32610, APIPalMsg_HidePalette_End));
    EXPECT_TRUE(DGIsModelessDialogVisible(32610));
    EXPECT_EQ(plt.Count("update"), 2);
    EXPECT_TRUE(PaletteMessage(32610, APIPalMsg_DisableItems_Begin));  // handle disable off
    EXPECT_TRUE(DGIsItemEnabled(32610, 1));
    plt.handleDisable = true;
    EXPECT_TRUE(PaletteMessage(32610, APIPalMsg_DisableItems_Begin));
    EXPECT_FALSE(DGIsItemEnabled(32610, 1));
    EXPECT_TRUE(PaletteMessage(32610, APIPalMsg_DisableItems_End));
    EXPECT_TRUE(DGIsItemEnabled(32610, 1));
    // Another reference id or a message outside 1 to 5 is ignored.
    EXPECT_EQ(QM_ToolsPlt::ControlCallBack(99, APIPalMsg_ClosePalette, 0), 0);
    EXPECT_EQ(QM_ToolsPlt::ControlCallBack(32610, APIPalMsg_OpenPalette, 0), 0);
    EXPECT_TRUE(DGIsDialogOpen(32610));
    plt.DoShowHide();
    EXPECT_FALSE(DGIsModelessDialogVisible(32610));
    plt.DoShowHide();
    EXPECT_TRUE(DGIsModelessDialogVisible(32610));
    EXPECT_TRUE(PaletteMessage(32610, APIPalMsg_ClosePalette));
    EXPECT_FALSE(DGIsDialogOpen(32610));
    EXPECT_EQ(QM_ToolsPlt_Active(), nullptr);
    EXPECT_EQ(QM_ToolsPlt::ControlCallBack(32610, APIPalMsg_ClosePalette, 0), 0);  // no palette active
}

TEST(QM_ToolsPlt, ARefusedDialogLeavesThePaletteInert)
{
    DialogSession session(kLayouts);
    TestPlt plt;
    plt.Setup();
    session.FailNext("DGModelessInit", APIERR_GENERAL);
    plt.DoOpen(nullptr);
    EXPECT_EQ(plt.dialogId, 0);
    EXPECT_FALSE(plt.closed);
    EXPECT_TRUE(plt.calls.empty());
    plt.DoShowHide();
    plt.DoShowHideMsg(false);
    plt.DoEnableDisable(false);
    EXPECT_TRUE(plt.calls.empty());
    plt.DoClose();
    EXPECT_TRUE(plt.closed);
    EXPECT_EQ(plt.resourceId, 0);
}

}  // namespace
