// The parameter list box: its columns and editors, the row texts of each kind, editing
// through the editor placed on the selected row, and the colour swatches it draws.
#include "DialogsTestUtil.h"

#include "API/Attributes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using kvhost::dg::Drawn;
using kvhost::dg::FindItem;
using kvhost::dg::ItemKind;
using kvtest::DialogSession;
using kvtest::Qm;
using kvtest::ScriptedUser;
using kvtest::Utf8;
using Row = QM_Dialog_ParsListBox::ParsListItem;

constexpr short kDialog = 32610;
constexpr short kList = 3, kLength = 4, kMaterial = 5, kPen = 6, kInteger = 7, kAngle = 8, kFill = 9, kLine = 10;

// A list 301 pixels wide: value columns from C = 140, line-type text from C + D = 182.
const char* kLayouts = R"([
  {"type": "GDLG", "id": 32610, "size": [340, 260], "items": [
    {"n": 1, "kind": "button", "rect": [250, 225, 80, 24], "text": "OK"},
    {"n": 2, "kind": "button", "rect": [160, 225, 80, 24], "text": "Cancel"},
    {"n": 3, "kind": "listbox", "rect": [10, 10, 301, 200]},
    {"n": 4, "kind": "length", "rect": [0, 0, 60, 20]},
    {"n": 5, "kind": "usercontrol", "rect": [0, 0, 30, 20]},
    {"n": 6, "kind": "usercontrol", "rect": [0, 0, 30, 20]},
    {"n": 7, "kind": "integer", "rect": [0, 0, 60, 20]},
    {"n": 8, "kind": "angle", "rect": [0, 0, 60, 20]},
    {"n": 9, "kind": "usercontrol", "rect": [0, 0, 30, 20]},
    {"n": 10, "kind": "usercontrol", "rect": [0, 0, 30, 20]}
  ]},
  {"type": "GDLG", "id": 32611, "size": [100, 100], "items": [
    {"n": 1, "kind": "button", "rect": [10, 70, 80, 24], "text": "OK"},
    {"n": 2, "kind": "listbox", "rect": [10, 10, 40, 50]},
    {"n": 3, "kind": "length", "rect": [0, 0, 33, 20]}
  ]}
])";

struct Fixture {
    QM_Dialog_ParsListBox box;
    bool initResult = false;
    // Runs inside the initialisation, after InitEvent; adds the rows.
    std::function<void(QM_Dialog_ParsListBox&, short)> fill;
};
Fixture* gFixture = nullptr;

short CallBack(short message, short dialID, short item, DGUserData, DGMessageData data)
{
    Fixture& f = *gFixture;
    switch (message) {
    case DG_MSG_INIT:
        f.initResult = f.box.InitEvent(dialID, kList, kLength, kMaterial, kPen, kInteger, kAngle, kFill, kLine);
        if (f.fill)
            f.fill(f.box, dialID);
        return 0;
    case DG_MSG_CHANGE:
        f.box.ChangeEvent(item);
        return 0;
    case DG_MSG_UPDATE:
        f.box.UpdateEvent(item, reinterpret_cast<DGListUpdateData*>(data));
        return 0;
    case DG_MSG_CLICK:
        return item == 1 || item == 2 ? item : 0;
    default:
        return 0;
    }
}

void AddRow(QM_Dialog_ParsListBox& box, short dialID, short kind, const char* name, double value = 0)
{
    Row row;
    row.kind = kind;
    row.value = value;
    box.rows.AddData(row, -1);
    DGListInsertItem(dialID, kList, DG_LIST_BOTTOM);
    DGListSetItemText(dialID, kList, short(box.rows.count), 1, GS::UniString(name));
}

// One row of each kind, in kind order; the material row shows its index.
void AllKinds(QM_Dialog_ParsListBox& box, short d)
{
    AddRow(box, d, 1, "Width");
    AddRow(box, d, 2, "Pen");
    AddRow(box, d, 3, "Surface", 1);
    AddRow(box, d, 4, "Count");
    AddRow(box, d, 5, "Slope");
    AddRow(box, d, 6, "Fill");
    AddRow(box, d, 7, "Line");
    EXPECT_TRUE(box.SetItemLength(1, 2.5));
    EXPECT_TRUE(box.SetItemPen(2, 2));
    EXPECT_TRUE(box.SetItemMaterial(3, 2));
    EXPECT_TRUE(box.SetItemInt(4, 7));
    EXPECT_TRUE(box.SetItemAngle(5, M_PI / 4));
    EXPECT_TRUE(box.SetItemPolyFill(6, 3));
    EXPECT_TRUE(box.SetItemLine(7, 2));
}

std::string Len(double v) { return Utf8(QM_Dialog::DoubleToString(v, 6)); }
std::string Ang(double v) { return Utf8(QM_Dialog::DoubleToString(v, 4)); }

class ParsListTest : public ::testing::Test {
protected:
    DialogSession session{kLayouts};
    ScriptedUser user;
    Fixture fixture;

    void SetUp() override { gFixture = &fixture; }
    void TearDown() override { gFixture = nullptr; }
    short Run(short resID = kDialog) { return DGModalDialog(0, resID, 0, &CallBack, 0); }
};

TEST_F(ParsListTest, InitEventWithoutDialogOrListChangesNothing)
{
    QM_Dialog_ParsListBox box;
    box.rows.AddData(Row{}, -1);
    EXPECT_FALSE(box.InitEvent(5, 0, 4, 5, 6, 7, 8, 9, 10));
    EXPECT_FALSE(box.InitEvent(0, 3, 4, 5, 6, 7, 8, 9, 10));
    EXPECT_EQ(box.dialogId, 0);
    EXPECT_EQ(box.listItem, 0);
    EXPECT_EQ(box.lengthItem, 0);
    EXPECT_EQ(box.rows.count, 1);
    EXPECT_EQ(box.ChangeEvent(3), 0);
}

TEST_F(ParsListTest, InitSetsTheColumnsAndPreparesEveryEditor)
{
    user->Dialog(kDialog)
        .Check([](short d) {
            const auto* list = FindItem(d, kList);
            ASSERT_EQ(list->tabs.size(), 7u);
            const short begin[7] = {5, 140, 164, 260, 140, 140, 182};
            const short end[7] = {139, 163, 259, 279, 279, 181, 259};
            for (int t = 0; t < 7; ++t) {
                SCOPED_TRACE(t + 1);
                EXPECT_EQ(list->tabs[t].begin, begin[t]);
                EXPECT_EQ(list->tabs[t].end, end[t]);
                EXPECT_EQ(list->tabs[t].update, t == 1 || t == 3 || t == 5);
                EXPECT_EQ(list->tabs[t].truncation, t == 2 || t == 6 ? DG_IS_TRUNCEND : DG_IS_NOTRUNC);
            }
            EXPECT_EQ(list->rowHeight, 20);
            EXPECT_TRUE(list->rows.empty());
            for (short field : {kLength, kInteger, kAngle}) {
                const auto* it = FindItem(d, field);
                EXPECT_FALSE(it->visible);
                EXPECT_EQ(it->font, 4);
                EXPECT_EQ(it->width, 301 - 140 - 22);
                EXPECT_EQ(it->height, 15);
            }
            const struct {
                short item;
                Int32 kind, style;
            } controls[] = {{kMaterial, APIUserControlType_Material, 0x13},
                            {kPen, APIUserControlType_PenWithBackground, 0x13},
                            {kFill, APIUserControlType_PolyFill, 0x13},
                            {kLine, APIUserControlType_LineWithSymbol, 3}};
            for (auto const& c : controls) {
                const auto* it = FindItem(d, c.item);
                EXPECT_FALSE(it->visible);
                EXPECT_EQ(it->attributeKind, c.kind);
                EXPECT_EQ(it->ucStyle, c.style);
                EXPECT_EQ(it->width, 17);
                EXPECT_EQ(it->height, 17);
            }
        })
        .OK();
    EXPECT_EQ(Run(), 1);
    EXPECT_TRUE(fixture.initResult);
}

TEST_F(ParsListTest, AListTooNarrowForTheValueColumnLeavesTheFieldsWidth)
{
    struct Case {
        short listWidth;
        short fieldWidth;  // after InitEvent, from 33
    };
    // W = 40: C = 9, W - C - 22 = 9. W = 22: 0. W = 21: C = 0, W - C - 22 = -1 is no width.
    const Case cases[] = {{40, 9}, {22, 0}, {21, 33}, {10, 33}};
    QM_Dialog_ParsListBox box;
    user->Dialog(32611)
        .Check([&](short d) {
            for (const Case& c : cases) {
                SCOPED_TRACE(c.listWidth);
                DGSetItemSize(d, 2, c.listWidth, 50);
                DGSetItemSize(d, 3, 33, 20);
                ASSERT_TRUE(box.InitEvent(d, 2, 3, 0, 0, 0, 0, 0, 0));
                EXPECT_EQ(FindItem(d, 3)->width, c.fieldWidth);
                EXPECT_EQ(FindItem(d, 3)->height, 15);
            }
        })
        .OK();
    EXPECT_EQ(DGModalDialog(0, 32611, 0, [](short m, short, short i, DGUserData, DGMessageData) -> short {
                  return m == DG_MSG_CLICK ? i : 0;
              }, 0),
              1);
}

TEST_F(ParsListTest, EachKindWritesItsTextIntoItsColumn)
{
    fixture.fill = AllKinds;
    user->Dialog(kDialog)
        .ExpectListRows(kList, {{"Width", "", "", "", Len(2.5)},
                                {"Pen", "", "2 (" + Len(0.25) + " mm)"},
                                {"Surface", "", "2 (Grass)"},
                                {"Count", "", "", "", "7"},
                                {"Slope", "", "", "", Ang(M_PI / 4)},
                                {"Fill", "", "Diagonal Hatch"},
                                {"Line", "", "", "", "", "", "Dashed"}})
        .OK();
    EXPECT_EQ(Run(), 1);
    Row const* rows = *fixture.box.rows.handle;
    EXPECT_DOUBLE_EQ(rows[0].value, 2.5);
    EXPECT_EQ(rows[1].index, 2);
    EXPECT_DOUBLE_EQ(rows[1].red, 1.0);
    EXPECT_EQ(Utf8(rows[2].name), "Grass");
    EXPECT_DOUBLE_EQ(rows[2].green, 0.6);
    EXPECT_DOUBLE_EQ(rows[3].value, 7);
    EXPECT_EQ(rows[5].attributeIndex, 3);
    EXPECT_EQ(Utf8(rows[6].name), "Dashed");
    EXPECT_EQ(rows[6].attributeIndex, 2);
}

TEST_F(ParsListTest, SetsOfAnotherKindAMissingRowOrAnUnknownAttributeFailAndKeepTheText)
{
    fixture.fill = [](QM_Dialog_ParsListBox& box, short d) {
        AllKinds(box, d);
        EXPECT_FALSE(box.SetItemPen(1, 3));
        EXPECT_FALSE(box.SetItemLength(2, 1.0));
        EXPECT_FALSE(box.SetItemPen(2, 99));
        EXPECT_FALSE(box.SetItemPen(2, 0));
        EXPECT_FALSE(box.SetItemPen(2, 65537));  // would read pen 1 if cut to 16 bits
        EXPECT_FALSE(box.SetItemMaterial(3, 9));
        EXPECT_FALSE(box.SetItemPolyFill(6, -1));
        EXPECT_FALSE(box.SetItemLine(7, 40));
        EXPECT_FALSE(box.SetItemInt(0, 1));
        EXPECT_FALSE(box.SetItemAngle(8, 1.0));
        EXPECT_FALSE(box.SetItemMaterial(6, 1));
    };
    user->Dialog(kDialog)
        .ExpectListRows(kList, {{"Width", "", "", "", Len(2.5)},
                                {"Pen", "", "2 (" + Len(0.25) + " mm)"},
                                {"Surface", "", "2 (Grass)"},
                                {"Count", "", "", "", "7"},
                                {"Slope", "", "", "", Ang(M_PI / 4)},
                                {"Fill", "", "Diagonal Hatch"},
                                {"Line", "", "", "", "", "", "Dashed"}})
        .OK();
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ((*fixture.box.rows.handle)[1].index, 2);
}

TEST_F(ParsListTest, SelectingARowPlacesItsEditorAndEditingWritesTheRowBack)
{
    fixture.fill = AllKinds;
    user->Dialog(kDialog)
        .ClickRow(kList, 1)
        .ExpectVisible(kLength, true)
        .ExpectReal(kLength, 2.5)
        .Check([](short d) {
            EXPECT_EQ(FindItem(d, kLength)->x, 10 + 140);
            EXPECT_EQ(FindItem(d, kLength)->y, 10);
        })
        .TypeReal(kLength, 3.25)
        .ClickRow(kList, 2)
        .ExpectVisible(kPen, true)
        .ExpectLong(kPen, 2)
        .Check([](short d) {
            EXPECT_EQ(FindItem(d, kPen)->x, 10 + 260);
            EXPECT_EQ(FindItem(d, kPen)->y, 10 + 20);
        })
        .Pick(kPen, 4)
        .ClickRow(kList, 4)
        .ExpectLong(kInteger, 7)
        .TypeLong(kInteger, 12)
        .ClickRow(kList, 5)
        .TypeReal(kAngle, M_PI / 2)
        .ClickRow(kList, 3)
        .Pick(kMaterial, 1)
        .ClickRow(kList, 6)
        .ExpectLong(kFill, 3)
        .Pick(kFill, 1)
        .ClickRow(kList, 7)
        .Pick(kLine, 3)
        .ExpectListRows(kList, {{"Width", "", "", "", Len(3.25)},
                                {"Pen", "", "4 (" + Len(0.39) + " mm)"},
                                {"Surface", "", "1 (Generic Surface)"},
                                {"Count", "", "", "", "12"},
                                {"Slope", "", "", "", Ang(M_PI / 2)},
                                {"Fill", "", "Solid Fill"},
                                {"Line", "", "", "", "", "", "Fence"}})
        .OK();
    EXPECT_EQ(Run(), 1);
    Row const* rows = *fixture.box.rows.handle;
    EXPECT_DOUBLE_EQ(rows[0].value, 3.25);
    EXPECT_EQ(rows[1].index, 4);
    EXPECT_DOUBLE_EQ(rows[1].blue, 1.0);
    EXPECT_DOUBLE_EQ(rows[3].value, 12);
    EXPECT_DOUBLE_EQ(rows[4].value, M_PI / 2);
}

// Going from a row of one kind to a row of any other kind: the new row's editor is the only
// one left showing.
TEST_F(ParsListTest, OnlyTheSelectedRowsEditorShows)
{
    fixture.fill = AllKinds;
    // Row k (from 1) holds kind k; its editor, in row order.
    const std::vector<short> editors = {kLength, kPen, kMaterial, kInteger, kAngle, kFill, kLine};
    kvhost::DialogSteps& d = user->Dialog(kDialog);
    for (short from = 1; from <= 7; ++from)
        for (short to = 1; to <= 7; ++to) {
            if (to == from)
                continue;
            d.ClickRow(kList, from).ClickRow(kList, to);
            for (short row = 1; row <= 7; ++row)
                d.ExpectVisible(editors[std::size_t(row - 1)], row == to);
        }
    d.Cancel();
    EXPECT_EQ(Run(), 2);
}

TEST_F(ParsListTest, PickingAnAttributeTheHostDoesNotHaveKeepsTheRow)
{
    fixture.fill = AllKinds;
    user->Dialog(kDialog)
        .ClickRow(kList, 2)
        .Pick(kPen, 77)
        .Check([](short d) { EXPECT_EQ(DGListGetItemText(d, kList, 2, 3).ToUTF8(), "2 (" + Len(0.25) + " mm)"); })
        .Cancel();
    EXPECT_EQ(Run(), 2);
    EXPECT_EQ((*fixture.box.rows.handle)[1].index, 2);
}

TEST_F(ParsListTest, AnEditorChangeWithoutSelectedRowChangesNothing)
{
    fixture.fill = AllKinds;
    user->Dialog(kDialog)
        .ClickRow(kList, 1)
        .Check([](short d) { DGListSelectItem(d, kList, 0, false); })
        .TypeReal(kLength, 9.0)
        .Check([](short d) { EXPECT_EQ(DGListGetItemText(d, kList, 1, 5).ToUTF8(), Len(2.5)); })
        .Cancel();
    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(fixture.box.ChangeEvent(0), 0);
}

TEST_F(ParsListTest, PenAndMaterialRowsDrawAFramedSwatchOfTheirColour)
{
    fixture.fill = AllKinds;
    user->Dialog(kDialog)
        .Check([](short d) {
            DGListRedraw(d, kList);
            const auto& pen = Drawn(d, kList, 2, 2);
            ASSERT_EQ(pen.size(), 2u);
            EXPECT_EQ(pen[0].op, "fillRect");
            EXPECT_EQ(pen[0].coords, (std::vector<float>{2, 2, 18, 18}));  // (20 - 16) / 2 from the top
            EXPECT_EQ(pen[0].fore.red, 255);
            EXPECT_EQ(pen[0].fore.green, 0);
            EXPECT_EQ(pen[1].op, "frameRect");
            EXPECT_EQ(pen[1].coords, (std::vector<float>{2, 2, 18, 18}));
            EXPECT_EQ(pen[1].fore.red, 0);
            EXPECT_EQ(pen[1].lineWidth, 1);
            const auto& material = Drawn(d, kList, 3, 2);
            ASSERT_EQ(material.size(), 2u);
            EXPECT_EQ(material[0].fore.red, 76);  // 0.3 x 255, truncated
            EXPECT_EQ(material[0].fore.green, 153);
            EXPECT_TRUE(Drawn(d, kList, 1, 2).empty());
            EXPECT_TRUE(Drawn(d, kList, 2, 4).empty());
        })
        .OK();
    EXPECT_EQ(Run(), 1);
}

TEST_F(ParsListTest, FillAndLineTypeRowsDrawTheirAttributesPreview)
{
    fixture.fill = AllKinds;
    user->Dialog(kDialog)
        .Check([](short d) {
            DGListRedraw(d, kList);
            // Fill row: tab 2 is 24 pixels wide, the preview covers the whole cell.
            const auto& fill = Drawn(d, kList, 6, 2);
            ASSERT_FALSE(fill.empty());
            bool patterned = false;
            for (const auto& op : fill)
                patterned = patterned || op.patterned;
            EXPECT_TRUE(patterned);  // "Diagonal Hatch"
            // Line-type row: tab 6 is 41 pixels wide, the preview stops 5 pixels short.
            const auto& line = Drawn(d, kList, 7, 6);
            ASSERT_FALSE(line.empty());
            for (const auto& op : line)
                if (op.op == "line") {
                    for (std::size_t k = 0; k < op.coords.size(); k += 2)
                        EXPECT_LE(op.coords[k], 41 - 6);
                }
            EXPECT_TRUE(Drawn(d, kList, 6, 6).empty());
            EXPECT_TRUE(Drawn(d, kList, 7, 2).empty());
        })
        .OK();
    EXPECT_EQ(Run(), 1);
}

}  // namespace
