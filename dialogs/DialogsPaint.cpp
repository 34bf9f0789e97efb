// The coloured-area settings pair.
#include "DialogsPaint.h"

#include "DialogCells.h"

#include "EntryPoints.h"
#include "Main.h"

#include "QM_AC_Attributes.h"
#include "QM_Dialogs.h"

#include "API/Attributes.h"
#include "API/UserInterface.h"


namespace {

// Runs the area settings as a modal dialog in two layouts that share the same handlers; a table of
// item numbers tells the layouts apart. Area values are copied from areas into the rows of attrs,
// edited there through controls laid over the selected list row, and copied back by UpdFromAttrs.
// While the dialog is open, the deletion marks live in the list rows' user data; ReadMarks moves
// them into deleteFlags. SetData clears those flags, so SetPaintDel has to follow it, and both
// belong before ShowDialog, because filling the list reads what they set.
constexpr QM_Long kPaintTitle = 12;
constexpr short kStoredMaterial = 7;  // global settings: the next areas' material
constexpr short kStoredLevel = 8;     // and level difference
constexpr short kPictureItem = 3;
constexpr short kBannerItem = 5;
constexpr short kRowHeight = 22;
constexpr short kEditorFont = 8;
constexpr Int32 kControlStyle = 19;
constexpr short kNumberFormat = 9;
constexpr short kRealFormat = 6;
constexpr short kCentred = 256;
constexpr short kLeft = 0;
constexpr short kSwatch = 16;
constexpr short kFillWidth = 40;

// The row editors by their offset from the first, with the column each is placed on.
enum Editor : short {
    // Each value is added to firstEditor to get an item number, so this order must match the order
    // of the dialog's items. In the compact layout the fill pen number is 26 + 4 = item 30, and
    // the last editor, 26 + 8 = 34, ends just before the list, item 35.
    kMaterial = 0,
    kFill,
    kContourNumber,
    kContourControl,
    kFillPenNumber,
    kFillPenControl,
    kBackgroundNumber,
    kBackgroundControl,
    kHeightOffset,
    kEditors
};
// Indexed by the editor's offset, so a new editor needs an entry here too. The number editors lie
// over the columns that hold the number as text (8, 11, 14), their pen controls over the next
// column.
constexpr short kEditorColumn[kEditors] = {4, 6, 8, 9, 11, 12, 14, 15, 16};
// The drawn columns, which get update messages.
constexpr short kDrawnColumns[] = {2, 4, 5, 6, 7, 9, 10, 12, 13, 15};

using K = DlgKind;

// Item number, entry in DlgFields<PaintData>, kind of value. {11, 4, K::Integer} ties item 11 to
// entry 4, the resolution. The extended table reaches the same six fields through its own item
// numbers.
constexpr DlgItem kCompactItems[] = {{7, 0, K::Check},   {9, 5, K::Check},  {11, 4, K::Integer},
                                     {13, 3, K::Length}, {16, 1, K::Layer}, {18, 2, K::Text}};
constexpr DlgItem kExtendedItems[] = {{8, 0, K::Check},   {10, 5, K::Check}, {15, 4, K::Integer},
                                      {12, 3, K::Length}, {19, 1, K::Layer}, {17, 2, K::Text}};
// The dialog object keeps a reference to its table, so the tables have to outlive it; as namespace
// constants they do.
constexpr PaintDlgItems kCompact{32562, 16, 17, 35, 26, 36, true, kCompactItems};
constexpr PaintDlgItems kExtended{32511, 19, 16, 36, 27, 37, false, kExtendedItems};

// Columns count from 1 and both bounds belong to the column. For column 17 (574 to 594) a position
// of 594 is inside and 595 is not; a position in a gap between two columns belongs to neither.
bool Within(short h, short column)
{
    return h >= kPaintColumnBounds[column - 1][0] && h <= kPaintColumnBounds[column - 1][1];
}

template <class Dlg>
short PaintCallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    // A click in the list carries its row in data, which MsgClick needs, so clicks are taken out
    // here and other messages go the common way. Without a dialog object the click answers 0.
    if (message == DG_MSG_CLICK) {
        Dlg* dlg = reinterpret_cast<Dlg*>(static_cast<std::intptr_t>(userData));
        return dlg ? dlg->MsgClick(item, data) : 0;
    }
    return DlgCallBack<Dlg>(message, dialID, item, userData, data);
}

// A pen the host cannot read is not drawn.
void DrawPen(DGListUpdateData& cell, short pen) { DlgDrawAttributeCell(cell, API_PenID, pen, kSwatch, kSwatch); }

}  // namespace

// --- Data ----------------------------------------------------------------------------------------

void PaintDlgBase::SetData(void* areaList, long* existing, bool showAreas)
{
    showList = showAreas;
    // The list is emptied first, so a null areaList means no areas rather than those of an earlier
    // call.
    areas.Reset();
    if (areaList)
        areas = *static_cast<QM_List<PaintInfo>*>(areaList);
    existingCount = existing;
    // With no area to copy from, the values for new areas come from the global settings; otherwise
    // the last area supplies them.
    if (areas.count == 0) {
        material = gMain.GetShrt(Entity_Global, kStoredMaterial);
        levelDifference = gMain.GetDbl(Entity_Global, kStoredLevel);
    } else {
        const PaintInfo& last = (*areas.handle)[areas.count - 1];
        material = last.material;
        levelDifference = last.heightDifference;
    }
    deleteFlags.Reset();
    // One cleared flag per area keeps deleteFlags parallel to areas: flag i belongs to area i.
    for (QM_Long i = 0; i < areas.count; ++i)
        deleteFlags.AddData(false, -1);
}

void PaintDlgBase::SetPaintDel(QM_List<bool>& flags)
{
    // Replaces the cleared flags SetData made. FillList checks the count before it reads a flag,
    // so a shorter list leaves the remaining rows unmarked.
    deleteFlags = flags;
}

bool PaintDlgBase::Markable(short row) const
{
    // With *existingCount at 3, rows 1 to 3 can be marked and row 4 cannot. The count is read
    // through the pointer each time, so the caller's variable must live as long as the dialog uses
    // it.
    return row >= 1 && (!existingCount || row <= *existingCount);
}

// --- Running -------------------------------------------------------------------------------------

bool PaintDlgBase::ShowDialog(void* rec)
{
    if (!rec)
        return false;
    Begin(rec);
    // The constructor of the layout has fixed both the item table and the callback, so this one
    // call opens either dialog.
    return DlgRunModal(*this, at_.dialog, callback_);
}

void PaintDlgBase::SetItems()
{
    const short d = dialogId;
    if (at_.compact)
        DGSetItemText(d, kDlgItemHeader, DlgHeaderText());
    else
        DlgSetBanner(d, kBannerItem, gIsACAustrian);
    DlgSetStdTexts(d, kPaintTitle);
    DGSetItemText(d, at_.idLabel, GS::UniString("ID:"));
    DlgBindControl(d, at_.layer, APIUserControlType_Layer);
    Load(at_.items);
    // FillAttrs comes first because FillList builds its rows from attrs. Without a list the
    // editors are hidden, since no row could give them a place or a value.
    if (showList) {
        FillAttrs();
        FillList();
    } else {
        for (short k = 0; k < kEditors; ++k)
            DGHideItem(d, Editor(k));
        DGDisableItem(d, at_.list);
    }
}

void PaintDlgBase::ReadItems() { Store(at_.items); }

void PaintDlgBase::GetItems()
{
    ReadItems();
    // Without a list, attrs has not been filled from the areas, and ReadMarks would leave
    // deleteFlags without an entry per area. Both steps are therefore skipped and the flags stay
    // as they were set.
    if (showList) {
        UpdFromAttrs();
        ReadMarks();
    }
    FillShown(at_.items);
}

// --- The list ------------------------------------------------------------------------------------

void PaintDlgBase::FillAttrs()
{
    // Starting from empty lets the rows be built again, as for the other layout, without doubling
    // them.
    attrs.Reset();
    for (QM_Long i = 0; i < areas.count; ++i) {
        const PaintInfo& a = (*areas.handle)[i];
        PaintAttrs row;
        // The number is the area's position from 1 and equals its list row, which is why the Upd
        // methods read entry row - 1.
        row.number = i + 1;
        row.material = a.material;
        row.fill = a.pattern;
        row.contourPen = a.pen;
        row.fillPen = a.patternPen;
        row.backgroundPen = a.patternBackgroundPen;
        row.heightOffset = a.heightDifference;
        attrs.AddData(row, -1);
    }
}

void PaintDlgBase::FillList()
{
    const short d = dialogId;
    for (short k : {kContourNumber, kFillPenNumber, kBackgroundNumber, kHeightOffset})
        DGSetItemFont(d, Editor(k), kEditorFont);
    // The editors stay hidden until a row is selected; MsgChange then fills them, moves them onto
    // that row and shows them.
    for (short k = 0; k < kEditors; ++k)
        DGHideItem(d, Editor(k));
    // Only these five editors are picture controls and need binding to an attribute kind. The
    // three pen numbers and the level difference are plain edit items. The background pen has its
    // own kind, because 0 is a valid choice there.
    const std::pair<short, Int32> controls[] = {{kMaterial, APIUserControlType_Material},
                                                {kFill, APIUserControlType_PolyFill},
                                                {kContourControl, APIUserControlType_Pen},
                                                {kFillPenControl, APIUserControlType_Pen},
                                                {kBackgroundControl, APIUserControlType_PenWithBackground}};
    for (const auto& [k, kind] : controls) {
        DlgBindControl(d, Editor(k), kind);
        UC257SetStyle(d, Editor(k), kControlStyle);
    }
    DGListSetTabFieldCount(d, at_.list, kPaintColumns);
    DGListSetItemHeight(d, at_.list, kRowHeight);
    static constexpr short kJustification[kPaintColumns] = {kCentred, kCentred, kLeft,     kCentred, kCentred, kCentred,
                                                            kCentred, kLeft,    kCentred,  kCentred, kLeft,    kCentred,
                                                            kCentred, kLeft,    kCentred,  kLeft,    kLeft};
    // The list counts its columns from 1, the tables from 0, hence t - 1.
    for (short t = 1; t <= kPaintColumns; ++t)
        DGListSetTabFieldData(d, at_.list, t, kPaintColumnBounds[t - 1][0], kPaintColumnBounds[t - 1][1],
                              kJustification[t - 1], 0, false, false);
    // These columns hold no text; the flag makes the list ask MsgUpdate to draw them.
    for (short t : kDrawnColumns)
        DGListSetTabFieldUpdateFlag(d, at_.list, t, true);
    // Rows left from an earlier filling would put the list out of step with attrs.
    DGListDeleteItem(d, at_.list, DG_ALL_ROWS);
    for (QM_Long i = 0; i < attrs.count; ++i) {
        const short row = short(i + 1);
        DGListInsertItem(d, at_.list, DG_LIST_BOTTOM);
        // The click toggle starts from the mark the row shows, also one carried over a switch.
        const bool marked = Markable(row) && i < deleteFlags.count && (*deleteFlags.handle)[i];
        // The mark has to be stored before UpdDelCB runs, because that method picks the icon from
        // the row's user data.
        DGListSetItemUserData(d, at_.list, row, marked ? 1 : 0);
        UpdIndex(row);
        UpdMaterial(row);
        UpdPenCnt(row);
        UpdPenFill(row);
        UpdPenBkg(row);
        UpdElevation(row);
        UpdDelCB(row);
    }
    // With 3 existing areas this addresses row 4, where the new areas begin. The row is selected
    // and at once deselected, so it does not stay selected for editing.
    if (existingCount) {
        DGListSelectItem(d, at_.list, short(*existingCount + 1));
        DGListSelectItem(d, at_.list, short(*existingCount + 1), false);
    }
}

void PaintDlgBase::UpdIndex(short const& row)
{
    if (row < 1 || row > attrs.count)
        return;
    // New areas get a star after the number: with 3 existing areas the fourth row reads "4*".
    // Without an existing count no row gets one.
    QM_String text = QM_Dialog::LongToString(int((*attrs.handle)[row - 1].number), kNumberFormat);
    if (existingCount && row > *existingCount)
        text += "*";
    DGListSetItemText(dialogId, at_.list, row, 1, QM_ToUniString(text));
}

void PaintDlgBase::UpdMaterial(short const& row)
{
    if (row < 1 || row > attrs.count)
        return;
    QM_String name;
    if (QM_Attribute::GetName((*attrs.handle)[row - 1].material, API_MaterialID, name) != NoError)
        name = QM_String();  // a material the host does not have shows no name
    DGListSetItemText(dialogId, at_.list, row, 3, QM_ToUniString(name));
}

void PaintDlgBase::UpdPenCnt(short const& row)
{
    // Writes only the number. The colour in column 7 is drawn by MsgUpdate from the same attrs
    // entry, so callers change attrs first and then call this.
    if (row >= 1 && row <= attrs.count)
        DGListSetItemText(dialogId, at_.list, row, 8,
                          QM_ToUniString(QM_Dialog::LongToString((*attrs.handle)[row - 1].contourPen, kNumberFormat)));
}

void PaintDlgBase::UpdPenFill(short const& row)
{
    if (row >= 1 && row <= attrs.count)
        DGListSetItemText(dialogId, at_.list, row, 11,
                          QM_ToUniString(QM_Dialog::LongToString((*attrs.handle)[row - 1].fillPen, kNumberFormat)));
}

void PaintDlgBase::UpdPenBkg(short const& row)
{
    if (row >= 1 && row <= attrs.count)
        DGListSetItemText(
            dialogId, at_.list, row, 14,
            QM_ToUniString(QM_Dialog::LongToString((*attrs.handle)[row - 1].backgroundPen, kNumberFormat)));
}

void PaintDlgBase::UpdElevation(short const& row)
{
    if (row >= 1 && row <= attrs.count)
        DGListSetItemText(
            dialogId, at_.list, row, 16,
            QM_ToUniString(QM_Dialog::DoubleToString((*attrs.handle)[row - 1].heightOffset, kRealFormat)));
}

void PaintDlgBase::UpdDelCB(short const& row)
{
    if (!Markable(row))
        return;  // new areas have no mark
    // The row's user data decides the icon, so a caller sets that value first and then calls this
    // method.
    const bool marked = DGListGetItemUserData(dialogId, at_.list, row) != 0;
    DGListSetItemIcon(dialogId, at_.list, row, kPaintDeleteColumn, ACAPI_GetOwnResModule(),
                      marked ? kPaintMarkSet : kPaintMarkClear);
}

void PaintDlgBase::UpdFromAttrs()
{
    // Reverses FillAttrs entry by entry. Both counts limit the loop, so neither list is read past
    // its end.
    for (QM_Long i = 0; i < attrs.count && i < areas.count; ++i) {
        const PaintAttrs& row = (*attrs.handle)[i];
        PaintInfo& a = (*areas.handle)[i];
        a.material = row.material;
        a.pattern = row.fill;
        a.pen = row.contourPen;
        a.patternPen = row.fillPen;
        a.patternBackgroundPen = row.backgroundPen;
        a.heightDifference = row.heightOffset;
    }
    // The last row's edited values become those for the next new areas. If the last of two rows
    // was changed to a level difference of 0.15, levelDifference becomes 0.15. With no areas the
    // values chosen in SetData stay.
    if (areas.count > 0) {
        const PaintInfo& last = (*areas.handle)[areas.count - 1];
        material = last.material;
        levelDifference = last.heightDifference;
    }
}

void PaintDlgBase::ReadMarks()
{
    // Rebuilt with one entry per row, unmarked rows included, so that positions still match the
    // areas. It reads the list itself and therefore needs the dialog open.
    deleteFlags.Reset();
    for (QM_Long i = 0; i < attrs.count; ++i) {
        const short row = short(i + 1);
        // Rows of new areas are never marked.
        deleteFlags.AddData(Markable(row) && DGListGetItemUserData(dialogId, at_.list, row) != 0, -1);
    }
}

PaintAttrs* PaintDlgBase::Selected(short& row)
{
    // The row number is handed back even when the result is null. The pointer leads into the
    // storage of attrs, so it is to be used before rows are added or the list is reset.
    row = DGListGetSelected(dialogId, at_.list, 0);
    return row >= 1 && row <= attrs.count ? &(*attrs.handle)[row - 1] : nullptr;
}

// --- Messages ------------------------------------------------------------------------------------

short PaintDlgBase::MsgClick(short item, long long data)
{
    const short d = dialogId;
    if (item == at_.list) {
        const short row = short(data);
        DGMousePosData mouse{};
        DGGetMousePosition(d, &mouse);
        // A click toggles a mark only inside the delete column of an existing area's row. The
        // message names the row but not the column, which is why the mouse position is fetched.
        if (!showList || row < 1 || row > attrs.count || !Markable(row) || !Within(mouse.h, kPaintDeleteColumn))
            return 0;
        // A stored 0 becomes a set mark and any other value a cleared one. The new state is stored
        // before UpdDelCB reads it back for the icon.
        const bool marked = DGListGetItemUserData(d, at_.list, row) == 0;
        DGListSetItemUserData(d, at_.list, row, marked ? 1 : 0);
        UpdDelCB(row);
        DGListRedraw(d, at_.list);
        return 0;
    }
    if (item == at_.switchItem) {
        // Everything on screen is saved before the switch: the items, the edited rows and the
        // marks. The next layout fills its list from areas and deleteFlags, so a step left out
        // here would lose those edits.
        ReadItems();
        if (showList) {
            UpdFromAttrs();
            ReadMarks();
        }
        return DlgSwitchClick(*this);
    }
    if (item == kDlgItemCancel)
        return DlgCancelClick(*this);
    if (item == kDlgItemOK)
        return DlgOKClick(*this, at_.layer);
    return 0;
}

void PaintDlgBase::MsgChange(short item)
{
    const short d = dialogId;
    short row = 0;
    if (item == at_.list) {
        PaintAttrs* a = Selected(row);
        if (!a || !showList)
            return;
        // Each pen appears twice, once for its number editor and once for its control, in the
        // order of the Editor values. The final 0 only fills the array: the loop stops before
        // kHeightOffset, which is set as a double.
        const Int32 values[kEditors] = {a->material,   a->fill,          a->contourPen,    a->contourPen, a->fillPen,
                                        a->fillPen,    a->backgroundPen, a->backgroundPen, 0};
        for (short k = 0; k < kHeightOffset; ++k)
            DGSetItemValLong(d, Editor(k), values[k]);
        DGSetItemValDouble(d, Editor(kHeightOffset), a->heightOffset);
        for (short k = 0; k < kEditors; ++k) {
            // Each editor is moved onto the selected row before it is shown, so it does not appear
            // at its former place.
            DGListSetDialItemOnTabField(d, at_.list, kEditorColumn[k], Editor(k));
            DGShowItem(d, Editor(k));
        }
        return;
    }
    PaintAttrs* a = Selected(row);
    if (!a)
        return;
    // Items outside the row editors match no case. In the compact layout the check box with item 7
    // gives 7 - 26 = -19 and falls through to the default.
    const short k = short(item - at_.firstEditor);
    switch (k) {
    case kMaterial:
        // The value goes into attrs before the redraw, because MsgUpdate draws the swatch from
        // attrs. The later cases keep the same order.
        a->material = DlgValShort(d, item);
        DGListRedraw(d, at_.list);
        UpdMaterial(row);
        break;
    case kFill:
        // A fill has only its drawn preview and no text column, so the redraw is enough.
        a->fill = DlgValShort(d, item);
        DGListRedraw(d, at_.list);
        break;
    case kContourNumber:
        // A typed number is passed on to the pen control beside it, so the two editors of one pen
        // agree. MsgTrack does the same in the other direction.
        DGSetItemValLong(d, Editor(kContourControl), DGGetItemValLong(d, item));
        a->contourPen = DlgValShort(d, item);
        DGListRedraw(d, at_.list);
        UpdPenCnt(row);
        break;
    case kFillPenNumber:
        DGSetItemValLong(d, Editor(kFillPenControl), DGGetItemValLong(d, item));
        a->fillPen = DlgValShort(d, item);
        DGListRedraw(d, at_.list);
        UpdPenFill(row);
        break;
    case kBackgroundNumber:
        DGSetItemValLong(d, Editor(kBackgroundControl), DGGetItemValLong(d, item));
        a->backgroundPen = DlgValShort(d, item);
        DGListRedraw(d, at_.list);
        UpdPenBkg(row);
        break;
    case kHeightOffset:
        // The level difference has no drawn cell, so only its text is renewed and the list is not
        // redrawn.
        a->heightOffset = DGGetItemValDouble(d, item);
        UpdElevation(row);
        break;
    default:
        break;
    }
}

void PaintDlgBase::MsgTrack(short item)
{
    const short d = dialogId;
    short row = 0;
    PaintAttrs* a = Selected(row);
    if (!a)
        return;
    const short k = short(item - at_.firstEditor);
    const short pen = DlgValShort(d, item);
    // Only the three pen controls are followed here. A picked pen is copied to the number editor,
    // stored in the row, and then shown as swatch and text.
    if (k == kContourControl) {
        DGSetItemValLong(d, Editor(kContourNumber), pen);
        a->contourPen = pen;
        DGListRedraw(d, at_.list);
        UpdPenCnt(row);
    } else if (k == kFillPenControl) {
        DGSetItemValLong(d, Editor(kFillPenNumber), pen);
        a->fillPen = pen;
        DGListRedraw(d, at_.list);
        UpdPenFill(row);
    } else if (k == kBackgroundControl) {
        DGSetItemValLong(d, Editor(kBackgroundNumber), pen);
        a->backgroundPen = pen;
        DGListRedraw(d, at_.list);
        UpdPenBkg(row);
    }
}

void PaintDlgBase::MsgUpdate(short item, DGMessageData data)
{
    // Only the extended layout draws this picture. The item number alone would not tell, so the
    // layout is checked too.
    if (item == kPictureItem && !at_.compact) {
        DlgDrawPicture(data);
        return;
    }
    if (item != at_.list || !data)
        return;
    DGListUpdateData& cell = *reinterpret_cast<DGListUpdateData*>(data);
    const short row = cell.listRow;
    // Separators and rows without an entry in attrs are left undrawn, which also keeps the index
    // below in range.
    if (row < 1 || row > attrs.count || DGListIsSeparator(cell.dialogID, item, row))
        return;
    const PaintAttrs& a = (*attrs.handle)[row - 1];
    API_Attribute attribute;
    switch (cell.tabFieldIndex) {
    case 2: {
        API_RGBColor colour{0, 0, 0};  // black when the host has no such material
        // The attribute is read from the host at each drawing, so the cell shows the material's
        // present surface colour.
        if (DlgReadAttribute(API_MaterialID, a.material, attribute))
            colour = attribute.material.surfaceRGB;
        QM_Rect r = DlgCentred(cell, kSwatch, kSwatch);
        QM_Attribute::DlgPenPreview(cell, colour, &r);
        break;
    }
    case 5:
        // A fill the host cannot read leaves its cell empty, whereas a missing material is drawn
        // black.
        if (DlgReadAttribute(API_FilltypeID, a.fill, attribute)) {
            QM_Rect r = DlgCentred(cell, kFillWidth, kSwatch);
            QM_Attribute::DlgPreview(cell, attribute, &r);
        }
        break;
    case 7:
        DrawPen(cell, a.contourPen);
        break;
    case 10:
        DrawPen(cell, a.fillPen);
        break;
    case 13:
        // Pen 0 stands for no background, so there is no pen to look up and a black rectangle is
        // drawn instead.
        if (a.backgroundPen == 0) {
            QM_Dialog_Draw target(&cell);
            const QM_Rect r = DlgCentred(cell, kSwatch, kSwatch);
            target.Rect(r.left, r.top, r.right, r.bottom, gQM_Black_Color, 1);
        } else {
            DrawPen(cell, a.backgroundPen);
        }
        break;
    default:
        break;  // the editors' places are drawn empty
    }
}

// --- The two layouts -----------------------------------------------------------------------------

CPaintDlg::CPaintDlg() : PaintDlgBase(kCompact, QM_GuardDialog<CPaintDlg_CallBack>) {}

// Static, so the table can be read without creating a dialog object.
DlgTable CPaintDlg::Items() { return kCompact.items; }

short CPaintDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return PaintCallBack<CPaintDlg>(message, dialID, item, userData, data);
}

PaintDlg::PaintDlg() : PaintDlgBase(kExtended, QM_GuardDialog<PaintDlg_CallBack>) {}

DlgTable PaintDlg::Items() { return kExtended.items; }

short PaintDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    // The template argument must name the class whose object was opened with this callback,
    // because the user data is cast to that type.
    return PaintCallBack<PaintDlg>(message, dialID, item, userData, data);
}
