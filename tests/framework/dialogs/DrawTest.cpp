// Drawing into a user item, a list-box cell and a list-view entry through QM_Dialog_Draw.
#include "DialogsTestUtil.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using kvhost::dg::Drawn;
using kvhost::dg::DrawOp;
using kvtest::DialogSession;
using kvtest::ScriptedUser;

const char* kLayouts = R"([
  {"type": "GDLG", "id": 32600, "size": [200, 120], "items": [
    {"n": 1, "kind": "button", "rect": [100, 90, 80, 24], "text": "OK"},
    {"n": 2, "kind": "useritem", "rect": [10, 10, 40, 30]},
    {"n": 3, "kind": "listbox", "rect": [60, 10, 120, 60], "tabs": [[0, 40], [40, 120]], "rowHeight": 20},
    {"n": 4, "kind": "listview", "rect": [10, 50, 40, 40]}
  ]}
])";

// What the dialog draws when the host asks; set by each test.
std::function<void(QM_Dialog_Draw&)> gDraw;

short CallBack(short message, short dialID, short item, DGUserData, DGMessageData data)
{
    switch (message) {
    case DG_MSG_INIT:
        DGListSetTabFieldUpdateFlag(dialID, 3, 2, true);
        DGListInsertItem(dialID, 3, DG_LIST_BOTTOM);
        DGListViewInsertItem(dialID, 4, DG_LIST_BOTTOM);
        return 0;
    case DG_MSG_UPDATE:
        if (!gDraw)
            return 0;
        if (item == 2) {
            QM_Dialog_Draw d(reinterpret_cast<DGUserUpdateData*>(data));
            gDraw(d);
        } else if (item == 3) {
            QM_Dialog_Draw d(reinterpret_cast<DGListUpdateData*>(data));
            gDraw(d);
        } else if (item == 4) {
            QM_Dialog_Draw d(reinterpret_cast<DGListViewUpdateData*>(data));
            gDraw(d);
        }
        return 0;
    case DG_MSG_CLICK:
        return item;
    default:
        return 0;
    }
}

// Runs the dialog and hands what was drawn into user item 2, cell (1, 2) and entry 1 to `check`.
void RunDrawing(std::function<void(QM_Dialog_Draw&)> draw,
         std::function<void(const std::vector<DrawOp>&, const std::vector<DrawOp>&, const std::vector<DrawOp>&)> check)
{
    DialogSession session(kLayouts);
    ScriptedUser user;
    gDraw = std::move(draw);
    user->Dialog(32600).Check([&](short d) { check(Drawn(d, 2), Drawn(d, 3, 1, 2), Drawn(d, 4, 1)); }).OK();
    EXPECT_EQ(DGModalDialog(0, 32600, 0, &CallBack, 0), 1);
    gDraw = nullptr;
}

const QM_Color kRed{255, 0, 0};
const QM_Color kBlue{0, 0, 255};

TEST(QM_Dialog_Draw, FramesFollowTheTargetsSize)
{
    RunDrawing(
        [](QM_Dialog_Draw& d) {
            EXPECT_EQ(d.frame.top, 0);
            EXPECT_EQ(d.frame.left, 0);
            EXPECT_EQ(kvtest::Utf8(d.fontName), "Times new roman");
            EXPECT_EQ(d.fontSize, 12);
            if (d.kind == 0) {
                EXPECT_EQ(d.frame.bottom, 29);
                EXPECT_EQ(d.frame.right, 39);
            } else if (d.kind == 1) {
                EXPECT_EQ(d.frame.bottom, 19);  // row height 20
                EXPECT_EQ(d.frame.right, 79);   // tab 2 is 80 wide
            }
            d.Rect(d.frame.left, d.frame.top, d.frame.right, d.frame.bottom, kRed, 2);
        },
        [](auto& user, auto& cell, auto& entry) {
            ASSERT_EQ(user.size(), 1u);
            EXPECT_EQ(user[0].op, "frameRect");
            EXPECT_EQ(user[0].coords, (std::vector<float>{0, 0, 39, 29}));
            EXPECT_EQ(user[0].lineWidth, 2);
            EXPECT_EQ(user[0].fore.red, 255);
            EXPECT_EQ(user[0].fore.alpha, 255);
            ASSERT_EQ(cell.size(), 1u);
            EXPECT_EQ(cell[0].coords, (std::vector<float>{0, 0, 79, 19}));
            ASSERT_EQ(entry.size(), 1u);
            EXPECT_EQ(entry[0].op, "frameRect");
        });
}

TEST(QM_Dialog_Draw, SolidFillUsesTheForegroundOnly)
{
    RunDrawing(
        [](QM_Dialog_Draw& d) {
            if (d.kind == 0)
                d.FillRect(QM_Rect{1, 2, 20, 30}, kRed, kBlue, nullptr);
        },
        [](auto& user, auto&, auto&) {
            ASSERT_EQ(user.size(), 1u);
            EXPECT_EQ(user[0].op, "fillRect");
            EXPECT_EQ(user[0].coords, (std::vector<float>{2, 1, 30, 20}));  // left, top, right, bottom
            EXPECT_FALSE(user[0].patterned);
            EXPECT_EQ(user[0].fore.red, 255);
            EXPECT_EQ(user[0].fore.blue, 0);
        });
}

TEST(QM_Dialog_Draw, PatternFillIsAClosedPolygonInBothColours)
{
    unsigned char pattern[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    RunDrawing(
        [&](QM_Dialog_Draw& d) {
            if (d.kind == 1)
                d.FillRect(QM_Rect{0, 0, 10, 20}, QM_Color{0x1FF, 0, 0}, kBlue, pattern);
        },
        [&](auto&, auto& cell, auto&) {
            ASSERT_EQ(cell.size(), 1u);
            EXPECT_EQ(cell[0].op, "fillPolygon");
            EXPECT_EQ(cell[0].coords, (std::vector<float>{0, 0, 20, 0, 20, 10, 0, 10, 0, 0}));
            EXPECT_TRUE(cell[0].patterned);
            EXPECT_EQ(cell[0].pattern, std::vector<UInt8>(pattern, pattern + 8));
            EXPECT_EQ(cell[0].fore.red, 0xFF);  // the low byte
            EXPECT_EQ(cell[0].back.blue, 255);
        });
}

TEST(QM_Dialog_Draw, LineAndArcWithNegativeSweep)
{
    RunDrawing(
        [](QM_Dialog_Draw& d) {
            if (d.kind != 0)
                return;
            d.Line(1, 2, 11, 12, kBlue, 3);
            d.Arc(20, 15, 10.0, 1.5, 0.5, kRed, 1);
        },
        [](auto& user, auto&, auto&) {
            ASSERT_EQ(user.size(), 2u);
            EXPECT_EQ(user[0].op, "line");
            EXPECT_EQ(user[0].coords, (std::vector<float>{1, 2, 11, 12}));
            EXPECT_EQ(user[0].lineWidth, 3);
            EXPECT_EQ(user[1].op, "arc");
            ASSERT_EQ(user[1].coords.size(), 5u);
            EXPECT_FLOAT_EQ(user[1].coords[3], 1.5f);
            EXPECT_FLOAT_EQ(user[1].coords[4], -1.0f);
        });
}

TEST(QM_Dialog_Draw, WithoutDrawingDataNothingIsDrawn)
{
    kvhost::Session session;
    QM_Dialog_Draw none;
    none.FillRect(QM_Rect{0, 0, 5, 5}, kRed, kBlue, nullptr);
    none.Line(0, 0, 5, 5, kRed, 1);
    none.Rect(0, 0, 5, 5, kRed, 1);
    none.Arc(0, 0, 1, 0, 1, kRed, 1);
    DGUserUpdateData stale{1, 2, nullptr, 0, 0, 10, 10};
    QM_Dialog_Draw d(&stale);
    EXPECT_EQ(d.drawingData, nullptr);
    d.Line(0, 0, 5, 5, kRed, 1);
    EXPECT_TRUE(kvhost::dg::Dialogs().drawings.empty());
}

}  // namespace
