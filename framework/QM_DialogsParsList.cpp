// QM_Dialog_ParsListBox: a list box as a small property editor, one parameter per row with
// the editor of its kind placed over the selected row's value.
#include "QM_Dialogs.h"

#include "QM_AC_Attributes.h"

#include "API/Attributes.h"
#include "API/UserInterface.h"

#include <limits>

namespace {

constexpr short kLength = 1, kPen = 2, kMaterial = 3, kInteger = 4, kAngle = 5, kFill = 6, kLineType = 7;
constexpr short kRowHeight = 20;
constexpr short kHostFont = 4;
constexpr short kFieldHeight = 15;
constexpr short kControlSize = 17;
constexpr Int32 kAttributeControlStyle = 0x13;
constexpr Int32 kLineControlStyle = 3;

// The columns of a list box `width` pixels wide, tab by tab.
struct Columns {
    short begin[7];
    short end[7];
};

Columns ColumnsOf(short width)
{
    const int w = width;
    const int c = (w + 1 - 22) / 2;
    const int d = int(0.35 * (w + 1 - c - 42));
    const int begin[7] = {5, c, c + 24, w - 41, c, c, c + d};
    const int end[7] = {c - 1, c + 23, w - 42, w - 22, w - 22, c + d - 1, w - 42};
    Columns cols{};
    for (int k = 0; k < 7; ++k) {
        cols.begin[k] = short(begin[k]);
        cols.end[k] = short(end[k]);
    }
    return cols;
}

// A component from 0 to 1 as 0 to 255; the host's colours stay in range, anything else is cut.
std::uint16_t Component(double c)
{
    const double v = c * 255.0;
    if (!(v > 0))
        return 0;
    return v >= 255.0 ? 255 : std::uint16_t(v);
}

// The host's attribute of that kind and index; false when it has none. Indexes outside the
// host's attribute numbering would be read as some other attribute.
bool ReadAttribute(API_AttrTypeID type, QM_Long index, API_Attribute& attr)
{
    if (index < 1 || index > std::numeric_limits<API_AttributeIndex>::max())
        return false;
    attr = API_Attribute{};
    attr.header.typeID = type;
    attr.header.index = API_AttributeIndex(index);
    return ACAPI_Attribute_Get(&attr) == NoError;
}

QM_String NameOf(API_Attribute const& attr)
{
    return QM_String(attr.header.name, QM_String::UTF8);
}

}  // namespace

QM_Dialog_ParsListBox::ParsListItem* QM_Dialog_ParsListBox::Row(short row, short kind)
{
    if (row < 1 || row > rows.count)
        return nullptr;
    ParsListItem& item = (*rows.handle)[row - 1];
    return item.kind == kind ? &item : nullptr;
}

short QM_Dialog_ParsListBox::Width() const
{
    short left = 0, right = 0;
    DGGetItemRect(dialogId, listItem, &left, nullptr, &right, nullptr);
    return short(right - left);
}

short QM_Dialog_ParsListBox::EditorOf(short kind) const
{
    switch (kind) {
    case kLength: return lengthItem;
    case kPen: return penItem;
    case kMaterial: return materialItem;
    case kInteger: return integerItem;
    case kAngle: return angleItem;
    case kFill: return fillItem;
    case kLineType: return lineTypeItem;
    default: return 0;
    }
}

bool QM_Dialog_ParsListBox::InitEvent(short dialID, short list, short length, short material, short pen,
                                      short integer, short angle, short fill, short lineType)
{
    if (dialID <= 0 || list <= 0)
        return false;
    dialogId = dialID;
    listItem = list;
    lengthItem = length;
    materialItem = material;
    penItem = pen;
    integerItem = integer;
    angleItem = angle;
    fillItem = fill;
    lineTypeItem = lineType;
    rows.Reset();

    const short w = Width();
    const Columns cols = ColumnsOf(w);
    const short c = cols.begin[1];
    for (short field : {length, integer, angle}) {
        if (field <= 0)
            continue;
        DGSetItemFont(dialID, field, kHostFont);
        short left = 0, right = 0;
        DGGetItemRect(dialID, field, &left, nullptr, &right, nullptr);
        // A list too narrow for the value column leaves the field as wide as it is.
        const int width = w - c - 22;
        DGSetItemSize(dialID, field, width < 0 ? short(right - left) : short(width), kFieldHeight);
        DGHideItem(dialID, field);
    }

    const struct {
        short item;
        Int32 type;
        bool lineControl;
    } controls[] = {{material, APIUserControlType_Material, false},
                    {pen, APIUserControlType_PenWithBackground, false},
                    {fill, APIUserControlType_PolyFill, false},
                    {lineType, APIUserControlType_LineWithSymbol, true}};
    for (auto const& control : controls) {
        if (control.item <= 0)
            continue;
        DGHideItem(dialID, control.item);
        API_UCCallBackType ucb{};
        ucb.type = control.type;
        ucb.dialogID = dialID;
        ucb.itemID = control.item;
        (void)ACAPI_Interface_SetUserControlCallBack(&ucb);
        if (control.lineControl)
            UC261SetStyle(dialID, control.item, kLineControlStyle);
        else
            UC257SetStyle(dialID, control.item, kAttributeControlStyle);
        DGSetItemSize(dialID, control.item, kControlSize, kControlSize);
    }

    DGListDeleteItem(dialID, list, DG_ALL_ROWS);
    DGListSetTabFieldCount(dialID, list, 7);
    for (short tab = 1; tab <= 7; ++tab) {
        const bool cut = tab == 3 || tab == 7;
        DGListSetTabFieldData(dialID, list, tab, cols.begin[tab - 1], cols.end[tab - 1], DG_IS_LEFT,
                              cut ? DG_IS_TRUNCEND : DG_IS_NOTRUNC, false, false);
    }
    DGListSetItemHeight(dialID, list, kRowHeight);
    for (short tab : {2, 4, 6})
        DGListSetTabFieldUpdateFlag(dialID, list, tab, true);
    return true;
}

bool QM_Dialog_ParsListBox::SetItemLength(short row, double value)
{
    ParsListItem* item = Row(row, kLength);
    if (!item)
        return false;
    item->value = value;
    DGListSetItemText(dialogId, listItem, row, 5, QM_ToUniString(QM_Dialog::DoubleToString(value, DG_ET_LENGTH)));
    DGListRedraw(dialogId, listItem);
    return true;
}

bool QM_Dialog_ParsListBox::SetItemAngle(short row, double value)
{
    ParsListItem* item = Row(row, kAngle);
    if (!item)
        return false;
    item->value = value;
    DGListSetItemText(dialogId, listItem, row, 5, QM_ToUniString(QM_Dialog::DoubleToString(value, DG_ET_ANGLE)));
    DGListRedraw(dialogId, listItem);
    return true;
}

bool QM_Dialog_ParsListBox::SetItemInt(short row, QM_Long value)
{
    ParsListItem* item = Row(row, kInteger);
    if (!item)
        return false;
    item->value = double(value);
    DGListSetItemText(dialogId, listItem, row, 5, QM_ToUniString(QM_String::LongToString(value, 0)));
    DGListRedraw(dialogId, listItem);
    return true;
}

bool QM_Dialog_ParsListBox::SetItemPen(short row, QM_Long index)
{
    ParsListItem* item = Row(row, kPen);
    API_Attribute attr;
    if (!item || !ReadAttribute(API_PenID, index, attr))
        return false;
    item->index = index;
    item->red = attr.pen.rgb.f_red;
    item->green = attr.pen.rgb.f_green;
    item->blue = attr.pen.rgb.f_blue;
    const QM_String text = QM_String::LongToString(index, 0) + " (" +
                           QM_Dialog::DoubleToString(attr.pen.width, DG_ET_LENGTH) + " mm)";
    DGListSetItemText(dialogId, listItem, row, 3, QM_ToUniString(text));
    DGListRedraw(dialogId, listItem);
    return true;
}

bool QM_Dialog_ParsListBox::SetAttribute(short row, short kind, QM_Long index)
{
    ParsListItem* item = Row(row, kind);
    if (!item)
        return false;
    const API_AttrTypeID type = kind == kMaterial ? API_MaterialID : kind == kFill ? API_FilltypeID : API_LinetypeID;
    API_Attribute attr;
    if (!ReadAttribute(type, index, attr))
        return false;
    item->index = index;
    item->name = NameOf(attr);
    if (kind == kMaterial) {
        item->red = attr.material.surfaceRGB.f_red;
        item->green = attr.material.surfaceRGB.f_green;
        item->blue = attr.material.surfaceRGB.f_blue;
    } else {
        item->attributeIndex = short(index);
    }
    const QM_String text =
        item->value != 0 ? QM_String::LongToString(index, 0) + " (" + item->name + ")" : item->name;
    DGListSetItemText(dialogId, listItem, row, kind == kLineType ? 7 : 3, QM_ToUniString(text));
    DGListRedraw(dialogId, listItem);
    return true;
}

bool QM_Dialog_ParsListBox::SetItemMaterial(short row, QM_Long index) { return SetAttribute(row, kMaterial, index); }

bool QM_Dialog_ParsListBox::SetItemPolyFill(short row, QM_Long index) { return SetAttribute(row, kFill, index); }

bool QM_Dialog_ParsListBox::SetItemLine(short row, QM_Long index) { return SetAttribute(row, kLineType, index); }

short QM_Dialog_ParsListBox::ChangeEvent(short item)
{
    if (item < 1 || listItem <= 0)
        return 0;
    const short selected = DGListGetSelected(dialogId, listItem);
    const bool onRow = selected >= 1 && selected <= rows.count;
    if (item == listItem) {
        // Only the selected row's editor shows: the one placed on the previous row would
        // otherwise stay over this row's cells.
        const short editor = onRow ? EditorOf((*rows.handle)[selected - 1].kind) : 0;
        for (short other : {lengthItem, materialItem, penItem, integerItem, angleItem, fillItem, lineTypeItem})
            if (other > 0 && other != editor)
                DGHideItem(dialogId, other);
        if (onRow) {
            ParsListItem const& row = (*rows.handle)[selected - 1];
            if (editor > 0) {
                switch (row.kind) {
                case kLength:
                case kAngle:
                    DGSetItemValDouble(dialogId, editor, row.value);
                    DGListSetDialItemOnTabField(dialogId, listItem, 5, editor);
                    break;
                case kInteger:
                    // The set operation keeps an integer row's value in the value field.
                    DGSetItemValLong(dialogId, editor, Int32(row.value));
                    DGListSetDialItemOnTabField(dialogId, listItem, 5, editor);
                    break;
                default:
                    DGSetItemValLong(dialogId, editor, Int32(row.index));
                    DGListSetDialItemOnTabField(dialogId, listItem, 4, editor);
                    break;
                }
            }
        }
    } else if (onRow) {
        if (item == lengthItem)
            SetItemLength(selected, DGGetItemValDouble(dialogId, item));
        else if (item == angleItem)
            SetItemAngle(selected, DGGetItemValDouble(dialogId, item));
        else if (item == integerItem)
            SetItemInt(selected, DGGetItemValLong(dialogId, item));
        else if (item == penItem)
            SetItemPen(selected, DGGetItemValLong(dialogId, item));
        else if (item == materialItem)
            SetItemMaterial(selected, DGGetItemValLong(dialogId, item));
        else if (item == fillItem)
            SetItemPolyFill(selected, DGGetItemValLong(dialogId, item));
        else if (item == lineTypeItem)
            SetItemLine(selected, DGGetItemValLong(dialogId, item));
    }
    DGListRedraw(dialogId, listItem);
    return onRow ? selected : 0;
}

void QM_Dialog_ParsListBox::UpdateEvent(short item, DGListUpdateData* data)
{
    if (!data || item != listItem || listItem <= 0)
        return;
    const short r = data->listRow;
    if (r < 1 || r > rows.count || DGListIsSeparator(dialogId, listItem, r))
        return;
    ParsListItem const& row = (*rows.handle)[r - 1];
    if (data->tabFieldIndex == 2 && (row.kind == kPen || row.kind == kMaterial)) {
        QM_Dialog_Draw draw(data);
        QM_Rect swatch;
        swatch.left = 2;
        swatch.right = 18;
        swatch.top = short((data->height - 16) / 2);
        swatch.bottom = short(swatch.top + 16);
        QM_Color colour;
        colour.red = Component(row.red);
        colour.green = Component(row.green);
        colour.blue = Component(row.blue);
        draw.FillRect(swatch, colour, colour, nullptr);
        draw.Rect(swatch.left, swatch.top, swatch.right, swatch.bottom, gQM_Black_Color, 1);
    } else if (data->tabFieldIndex == 2 && row.kind == kFill) {
        API_Attribute attr;
        if (ReadAttribute(API_FilltypeID, row.attributeIndex, attr))
            QM_Attribute::DlgPreview(*data, attr, nullptr);
    } else if (data->tabFieldIndex == 6 && row.kind == kLineType) {
        API_Attribute attr;
        if (ReadAttribute(API_LinetypeID, row.attributeIndex, attr)) {
            // The cell less 5 pixels at the right; a cell narrower than that gets none.
            QM_Rect cell;
            cell.bottom = short(data->height > 0 ? data->height - 1 : 0);
            cell.right = short(data->width > 6 ? data->width - 6 : 0);
            QM_Attribute::DlgPreview(*data, attr, &cell);
        }
    }
}
