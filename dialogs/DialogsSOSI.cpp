// The SOSI import's dialogs.
#include "DialogsSOSI.h"

#include "DialogCells.h"

#include "EntryPoints.h"
#include "Main.h"
#include "ObjectLP.h"

#include "QM_Fonts.h"
#include "QM_Language.h"
#include "QM_StringUnits.h"

#include "API/UserInterface.h"

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>

namespace {

// Runs the SOSI import's modal dialogs: the choice of import, the object types to read, the
// results with offset and import area, and the locator's settings. RunModal hands the dialog
// object's address to the host, and the callbacks turn it back into the object and pass each
// message to its methods. The object type dialogs edit copies of the reader's types and write them
// back on OK, while the results dialog changes offset and area in the reader as the user edits.
// List rows count from 1 and the vectors from 0, so row i + 1 shows entry i. The results dialog
// asks for another round by ending as a cancel with importAgain set.
constexpr short kPictureItem = 3;
constexpr short kBannerItem = 5;
constexpr short kRowHeight = 22;
constexpr short kSmallFont = 8;

GS::UniString Text(QM_Long index) { return DlgText(kSOSIStrings, index); }

void SetTitle(short d)
{
    DGSetDialogTitle(d, Text(1));
    DGSetItemText(d, kDlgItemOK, QM_ToUniString(QM_FrameworkString(kQM_Text_OK)));
    DGSetItemText(d, kDlgItemCancel, QM_ToUniString(QM_FrameworkString(kQM_Text_Cancel)));
}

GS::UniString Length(double v) { return DGDoubleToString(v, DG_ET_LENGTH); }

// Takes characters up to the terminating zero, but at most API_UniLongNameLen of them, so a name
// that fills its whole array without a terminator is not read past its end.
GS::UniString Units(GS::UniChar const* units)
{
    GS::USize n = 0;
    while (n < API_UniLongNameLen && units[n] != 0)
        ++n;
    return GS::UniString(units, n);
}

// Both ends count as inside: with 6 to 26, a click at 6 or at 26 hits the column.
bool Within(short h, short begin, short end) { return h >= begin && h <= end; }

// A type that is not imported shows the grey box whatever its flag says. The flag itself is
// untouched, so ticking the import again brings the earlier ticks back.
short CheckIcon(bool imported, bool flag)
{
    return !imported ? kSOSIIconEmptyGrey : flag ? kSOSIIconTicked : kSOSIIconEmpty;
}

// The length is tested besides the comparison, so that a name of any other length is never marked.
// Both branches set a colour, so a row's colour does not depend on what it had before.
void RowColour(short d, short list, short row, QM_String const& name)
{
    // The one type whose rows are always marked.
    const bool marked = name.length == 7 && SOSICompare(name, QM_String("DekTeig")) == 0;
    if (marked)
        DGListSetItemColor(d, list, row, 65535, 0, 0);
    else
        DGListSetItemColor(d, list, row, 65535, 65535, 65535);
}

// The count written whole: a shorter text would misstate it.
GS::UniString Count(std::int64_t n) { return GS::UniString(std::to_string(n).c_str()); }

// For dialogs whose click handler needs the message data, which holds the clicked row when the
// item is a list. The common callback passes the item alone, so clicks are taken out here and the
// other messages go on to it.
template <class Dlg>
short ClickWithData(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    Dlg* dlg = reinterpret_cast<Dlg*>(static_cast<std::intptr_t>(userData));
    if (!dlg)
        return 0;
    if (message == DG_MSG_CLICK)
        return dlg->MsgClick(item, data);
    return DlgCallBack<Dlg>(message, dialID, item, userData, data);
}

// The list cells' drawings: a pen's swatch and a line type's sample.
constexpr short kSwatchSize = 16;
constexpr short kSampleWidth = 24;

// How an item follows the growth of the dialog: moved and grown by the growth or not, each way.
struct Follow {
    short item;
    bool moveH, moveV, growH, growV;
};

// The move-and-grow of every item of `follow`; the caller holds the host's bracket.
void FollowGrowth(short d, Follow const* follow, std::size_t n, short dh, short dv)
{
    // With a growth of 40 across and 10 down, an item marked moveV and growH goes down by 10 and
    // becomes 40 wider. The size is taken from the rectangle's differences, right - left and
    // bottom - top, so it makes no difference that the item may just have been moved. The growth
    // is negative when the dialog shrinks.
    for (std::size_t k = 0; k < n; ++k) {
        Follow const& f = follow[k];
        if (f.moveH || f.moveV)
            DGMoveItem(d, f.item, f.moveH ? dh : 0, f.moveV ? dv : 0);
        if (f.growH || f.growV) {
            short left = 0, top = 0, right = 0, bottom = 0;
            DGGetItemRect(d, f.item, &left, &top, &right, &bottom);
            DGSetItemSize(d, f.item, short(right - left + (f.growH ? dh : 0)), short(bottom - top + (f.growV ? dv : 0)));
        }
    }
}

// The growth of a resize message, false for a message without one.
bool Growth(DGMessageData data, short& dh, short& dv)
{
    // Without growth data the two outputs keep their values, so a caller must look at the result
    // before it uses them.
    auto const* grow = reinterpret_cast<DGResizeMsgData const*>(static_cast<std::intptr_t>(data));
    if (!grow)
        return false;
    dh = grow->hGrow;
    dv = grow->vGrow;
    return true;
}

// The object's address travels as the user data, so the object must live until the dialog closes;
// as the call is modal, a local variable will do. The callback has to cast the address back to the
// matching class. Anything but OK as the closing item gives false.
template <class Dlg>
bool RunModal(Dlg& dlg, short resID, DGDialCallBack callback)
{
    const GSResModule own = ACAPI_GetOwnResModule();
    return DGModalDialog(own, resID, own, callback, DGUserData(reinterpret_cast<std::intptr_t>(&dlg))) == kDlgItemOK;
}

}  // namespace

// --- The choice -----------------------------------------------------------------------------

bool SOSIChooseDlg::ShowDialog() { return RunModal(*this, 32538, QM_GuardDialog<SOSIChooseDlg_CallBack>); }

void SOSIChooseDlg::SetItems()
{
    const short d = dialogId;
    SetTitle(d);
    DGSetItemText(d, 4, Text(26));
    DGSetItemText(d, 5, Text(27));
    DGSetItemText(d, 6, Text(28));
    DGSetItemText(d, 7, Text(4));
    DGSetItemText(d, 8, Text(2));
    DGSetItemText(d, 9, Text(3));
    // The three buttons end the dialog as OK themselves, so the plain OK button, which would close
    // it without setting a step, is hidden.
    DGHideItem(d, kDlgItemOK);
}

// The buttons do not stand in the order of the steps: item 7 gives step 3, item 8 step 1 and item
// 9 step 2. The step is set before the OK is returned, so a caller that gets true from ShowDialog
// finds the choice in it. Cancel leaves the step as it was.
short SOSIChooseDlg::MsgClick(short item)
{
    switch (item) {
    case kDlgItemOK:
    case kDlgItemCancel:
        return item;
    case 7: step = 3; return kDlgItemOK;
    case 8: step = 1; return kDlgItemOK;
    case 9: step = 2; return kDlgItemOK;
    default: return 0;
    }
}

short SOSIChooseDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<SOSIChooseDlg>(message, dialID, item, userData, data);
}

// --- The object types of the objects and worksheet imports ----------------------------------

namespace {

// Tab fields 1 to 8.
constexpr SOSIColumn kColumns[] = {
    {SOSIColumn::Import, 6, 26},      {SOSIColumn::Name, 37, 177},    {SOSIColumn::OwnPen, 188, 208},
    {SOSIColumn::Swatch, 214, 236},   {SOSIColumn::Pen, 237, 269},    {SOSIColumn::PenControl, 270, 290},
    {SOSIColumn::OwnFilter, 296, 316}, {SOSIColumn::Filter, 322, 382},
};
// These item numbers are shared by both kinds of object type dialog. Items 6 to 9 are the single
// set of row editors: the list places them over the cells of the row being edited, so there is one
// pen field for all rows and not one per row.
constexpr short kList = 17;
constexpr short kRowPen = 7, kRowPenControl = 6, kRowLineType = 8, kRowFilter = 9;
constexpr short kFilterDistance = 20, kLineDistance = 22, kPen = 24, kPenControl = 25;
// The pen beside the distances is the add-on's setting, not the reader's.
constexpr DlgItem kTypesValues[] = {{kFilterDistance, 0, DlgKind::Length}, {kLineDistance, 1, DlgKind::Length}};
constexpr short kRefId = 27, kName = 29;

// Tab field `tab` showing `column`, from `begin` to `end`.
void SetColumn(short d, short list, short tab, SOSIColumn const& column, short begin, short end)
{
    const SOSIColumn::Shows s = column.shows;
    const bool left = s == SOSIColumn::Name || s == SOSIColumn::Pen || s == SOSIColumn::Filter;
    DGListSetTabFieldData(d, list, tab, begin, end, left ? DG_IS_LEFT : DG_IS_CENTER,
                          s == SOSIColumn::Name ? DG_IS_TRUNCEND : DG_IS_NOTRUNC, false, false);
}

// Sets the columns at their places in the table, that is, for a dialog that has not been widened.
// Whoever calls it must set the kept shift to zero as well, or InTab would look for the columns
// elsewhere.
void SetColumns(short d, short list, SOSIColumn const* columns, short n)
{
    DGListSetItemHeight(d, list, kRowHeight);
    DGListSetTabFieldCount(d, list, n);
    for (short i = 0; i < n; ++i) {
        const SOSIColumn::Shows s = columns[i].shows;
        SetColumn(d, list, short(i + 1), columns[i], columns[i].begin, columns[i].end);
        // The update flag makes the host send an update message for these columns' cells. The
        // swatch and the line sample depend on it, as they are drawn in MsgUpdate and have no text
        // or icon of their own.
        DGListSetTabFieldUpdateFlag(d, list, short(i + 1),
                                    s == SOSIColumn::Swatch || s == SOSIColumn::PenControl ||
                                        s == SOSIColumn::LineSample || s == SOSIColumn::LineControl);
    }
}

// Where column `i` (from 0) of the table begins and ends once the dialog has widened by
// `shift`: the name column ends that much further right and every column after it moves along.
void ColumnSpan(SOSIColumn const* columns, short i, short shift, short& begin, short& end)
{
    // The table must contain a name column, since the search has no other end. Example for the
    // eight columns with a shift of 30: the import column stays at 6 to 26, the name goes from 37
    // to 207 instead of 177, and the own pen column moves from 188 to 208 to 218 to 238.
    short name = 0;
    while (columns[name].shows != SOSIColumn::Name)
        ++name;
    begin = short(columns[i].begin + (i > name ? shift : 0));
    end = short(columns[i].end + (i >= name ? shift : 0));
}

// The list's columns after the dialog has widened by `shift` in all.
void FollowColumns(short d, short list, SOSIColumn const* columns, short n, short shift)
{
    // The places are worked out anew from the fixed table and the whole shift, not from where the
    // columns are now, so repeated resizing cannot add up errors.
    for (short i = 0; i < n; ++i) {
        short begin = 0, end = 0;
        ColumnSpan(columns, i, shift, begin, end);
        SetColumn(d, list, short(i + 1), columns[i], begin, end);
    }
}

// Whether the click at `h` is inside tab field `tab` as the list has it now.
bool InTab(SOSIColumn const* columns, short tab, short shift, short h)
{
    // Tab fields count from 1 and the table from 0, hence the step down. The shift must be the one
    // last given to FollowColumns: after a widening by 30, the own pen column answers at 218 to
    // 238 and no longer at 188.
    short begin = 0, end = 0;
    ColumnSpan(columns, short(tab - 1), shift, begin, end);
    return Within(h, begin, end);
}

// The items of both object-type dialogs that follow a resize.
constexpr Follow kTypeFollow[] = {
    {1, true, true, false, false},   {2, true, true, false, false},   {3, false, false, false, true},
    {5, false, true, false, false},  {10, false, false, true, false}, {13, true, false, false, false},
    {14, true, false, false, false}, {15, true, false, false, false}, {16, true, false, false, false},
    {17, false, false, true, true},  {18, false, true, true, false},  {19, false, true, false, false},
    {20, false, true, false, false}, {21, false, true, false, false}, {22, false, true, false, false},
    {23, true, true, false, false},  {24, true, true, false, false},  {25, true, true, false, false},
};
// The worksheet's reference id and name, in a bracket of their own.
constexpr Follow kSheetFollow[] = {
    {26, false, true, true, false},
    {27, false, true, true, false},
    {28, false, true, true, false},
    {29, false, true, true, false},
};
// The terrain import's own, beside those of the object types.
constexpr Follow kMeshFollow[] = {
    {28, true, false, false, false}, {29, true, false, false, false}, {30, true, false, false, false},
    {31, true, false, false, false}, {32, true, true, false, false},  {33, false, true, true, false},
    {34, false, true, false, false}, {35, false, true, false, false},
};

// A group of items that follow a resize.
struct FollowGroup {
    Follow const* items;
    std::size_t count;
};
template <std::size_t N>
constexpr FollowGroup Group(Follow const (&items)[N])
{
    return {items, N};
}

// A resize: the items of `groups` follow in one bracket of the host, then the list's columns
// follow the widening (`shift`, in all). False when the message holds no growth.
bool FollowResize(short d, DGMessageData data, std::initializer_list<FollowGroup> groups, SOSIColumn const* columns,
                  short nColumns, short& shift)
{
    short dh = 0, dv = 0;
    if (!Growth(data, dh, dv))
        return false;
    // All moves lie between the begin and end calls, so that the host applies them as one change.
    // The columns come after it, when the list has its new width.
    DGBeginMoveGrowItems(d);
    for (FollowGroup const& g : groups)
        FollowGrowth(d, g.items, g.count, dh, dv);
    DGEndMoveGrowItems(d);
    // The message holds only the latest growth, while the columns need the sum: a widening by 30
    // followed by a narrowing by 10 leaves a shift of 20.
    shift = short(shift + dh);
    FollowColumns(d, kList, columns, nColumns, shift);
    return true;
}

}  // namespace

// Clears what an earlier run of the same object left behind. It also zeroes the resource id and
// the column count, so InitIDs has to follow it and not come before.
void SOSIDlg::Reset()
{
    importer = nullptr;
    types.clear();
    allTypes = allPens = allFilters = false;
    dialogResId = 0;
    tabFieldCount = 0;
    columnShift = 0;
}

void SOSIGDLDlg::SetSizes() { DGSetDialogClientSize(dialogId, 555, 535, 0, true); }
void SOSIGDLDlg::InitIDs()
{
    dialogResId = 32539;
    tabFieldCount = 8;
}
void SOSI2DDlg::SetSizes() { DGSetDialogClientSize(dialogId, 555, 540, 0, true); }
void SOSI2DDlg::InitIDs()
{
    dialogResId = 32542;
    tabFieldCount = 8;
}

bool SOSIDlg::ShowDialog(void* reader)
{
    Reset();
    importer = static_cast<SOSIFileCls*>(reader);
    if (!importer)
        return false;
    // The dialog works on its own copy of the types, completed from the stored settings by
    // GlobalsToLocal. A cancel drops this copy and leaves the reader's types as they were;
    // GetItems writes it back.
    types = importer->objTypes;
    SOSIFileCls::GlobalsToLocal(types);
    // The derived class supplies its resource id and column count here, and RunModal needs the id
    // at once. The callback is shared, with the derived overrides reached through the base class.
    InitIDs();
    return RunModal(*this, dialogResId, QM_GuardDialog<SOSIDlg_CallBack>);
}

// The pen control is bound to its kind before the pen is put into it. The common pen comes from
// the add-on's settings and not from the reader, so it is set apart from the table's items.
void SOSIDlg::SetItems()
{
    const short d = dialogId;
    DlgSetBanner(d, kBannerItem, gIsACNorvegian || gIsACAustrian);
    SetTitle(d);
    DGSetItemText(d, 10, Text(6));
    DGSetItemText(d, 18, Text(11));
    InitList();
    DlgBindControl(d, kPenControl, APIUserControlType_Pen);
    DlgLoad(d, Items(), *importer);
    DlgSetPen(d, kPen, kPenControl, gMain.GetShrt(Entity_Global, 12));
    DGListRedraw(d, kList);
}

// Builds the list from scratch: editors bound and hidden, columns at their table places, then one
// row per type. The line type editor is bound and hidden too, although this list has no column for
// it.
void SOSIDlg::InitList()
{
    const short d = dialogId;
    DlgBindControl(d, kRowPenControl, APIUserControlType_Pen);
    DlgBindControl(d, kRowLineType, APIUserControlType_Line);
    DGSetItemFont(d, kRowPen, kSmallFont);
    DGSetItemFont(d, kRowFilter, kSmallFont);
    for (short i : {kRowPenControl, kRowPen, kRowLineType, kRowFilter})
        DGHideItem(d, i);
    SetColumns(d, kList, kColumns, tabFieldCount ? tabFieldCount : 8);
    // The columns now stand where the table puts them, so the sum of earlier widenings no longer
    // applies.
    columnShift = 0;
    DGListDeleteItem(d, kList, DG_ALL_ROWS);
    for (std::size_t i = 0; i < types.size(); ++i) {
        // If the host refuses a row the filling ends, so that the rows that exist still match the
        // entries: row i + 1 is entry i, and a failure leaves a shorter list but not a shifted
        // one.
        if (!DGListInsertItem(d, kList, DG_LIST_BOTTOM))
            break;
        const short row = short(i + 1);
        DGListSetItemText(d, kList, row, 2, QM_ToUniString(types[i].name));
        DGListSetItemText(d, kList, row, 5, Count(types[i].pen));
        DGListSetItemText(d, kList, row, 8, Length(types[i].filterDist));
        UpdateCB(long(i), row);
        RowColour(d, kList, row, types[i].name);
    }
}

// Brings one row's icons in line with its flags and then places or removes the row editors. It
// must run after each change of a flag, because the editors' presence depends on the same flags.
// Both arguments name the same entry: the index counts from 0, the row from 1.
void SOSIDlg::UpdateCB(long index, short row)
{
    SOSIOType const& t = types[std::size_t(index)];
    const GSResModule own = ACAPI_GetOwnResModule();
    DGListSetItemIcon(dialogId, kList, row, 1, own, t.import ? kSOSIIconTicked : kSOSIIconEmptyGrey);
    DGListSetItemIcon(dialogId, kList, row, 3, own, CheckIcon(t.import, t.ownPen));
    DGListSetItemIcon(dialogId, kList, row, 7, own, CheckIcon(t.import, t.filter));
    InstallPen(index);
    InstallFilter(index);
}

// Puts the entry's pen into the shared pen editors and lays them over columns 5 and 6. Without
// import and own pen, item 0 takes the editors off these columns, so the user cannot edit a pen
// that follows the common one; the number in the cell stays visible.
void SOSIDlg::InstallPen(long const& index)
{
    const short d = dialogId;
    SOSIOType const& t = types[std::size_t(index)];
    if (t.import && t.ownPen) {
        DlgSetPen(d, kRowPen, kRowPenControl, t.pen);
        DGListSetDialItemOnTabField(d, kList, 5, kRowPen);
        DGListSetDialItemOnTabField(d, kList, 6, kRowPenControl);
    } else {
        DGListSetDialItemOnTabField(d, kList, 5, 0);
        DGListSetDialItemOnTabField(d, kList, 6, 0);
    }
}

// Works as InstallPen does, for the filter distance in column 8. The value is set before the
// editor is placed, so it does not appear with the distance of the row edited before.
void SOSIDlg::InstallFilter(long const& index)
{
    const short d = dialogId;
    SOSIOType const& t = types[std::size_t(index)];
    if (t.import && t.filter) {
        DGSetItemValDouble(d, kRowFilter, t.filterDist);
        DGListSetDialItemOnTabField(d, kList, 8, kRowFilter);
    } else {
        DGListSetDialItemOnTabField(d, kList, 8, 0);
    }
}

// Carries the common pen to the types without a pen of their own. When it goes from 5 to 12, a
// type with ownPen off gets 12 in its entry and its cell, and one with ownPen on keeps its number.
// The redraw is for the swatches, whose colour comes from the entry.
void SOSIDlg::UpdatePen()
{
    const short pen = DlgValShort(dialogId, kPen);
    for (std::size_t i = 0; i < types.size(); ++i)
        if (!types[i].ownPen) {
            types[i].pen = pen;
            DGListSetItemText(dialogId, kList, short(i + 1), 5, Count(pen));
        }
    DGListRedraw(dialogId, kList);
}

// Flips the column's common state and gives it to the rows. The state is kept apart from the rows
// and starts as false, so the first click ticks everything, whatever single ticks exist, and the
// second clears it. With importedOnly, types that are not imported keep their flag.
void SOSIDlg::ToggleAll(bool& all, bool SOSIOType::*column, bool importedOnly)
{
    all = !all;
    // UpdateCB fills the shared editors with each row's values in turn, so they end up with those
    // of the last row handled. The selection is dropped first so that these values do not stand
    // over another selected row.
    DGListSelectItem(dialogId, kList, 0, false);
    for (std::size_t i = 0; i < types.size(); ++i)
        if (!importedOnly || types[i].import) {
            types[i].*column = all;
            UpdateCB(long(i), short(i + 1));
        }
}

void SOSIDlg::AllTypes() { ToggleAll(allTypes, &SOSIOType::import, false); }
void SOSIDlg::AllPens() { ToggleAll(allPens, &SOSIOType::ownPen, true); }
void SOSIDlg::AllFilters() { ToggleAll(allFilters, &SOSIOType::filter, true); }

short SOSIDlg::MsgClick(short item, DGMessageData data)
{
    switch (item) {
    case kDlgItemOK:
    case kDlgItemCancel:
        return item;
    case 11:
    case 12:
        AllTypes();
        return 0;
    case 13:
    case 14:
        AllPens();
        return 0;
    case 15:
    case 16:
        AllFilters();
        return 0;
    // The message tells the row but not the column, which comes from the mouse position. Columns
    // 1, 3 and 7 are the tick boxes, and the last two react only while the type is imported. A
    // click elsewhere in the row changes no flag.
    case kList: {
        const long row = long(data);
        if (row < 1 || std::size_t(row) > types.size())
            return 0;
        DGMousePosData mouse{};
        DGGetMousePosition(dialogId, &mouse);
        SOSIOType& t = types[std::size_t(row - 1)];
        if (InTab(kColumns, 1, columnShift, mouse.h))
            t.import = !t.import;
        else if (InTab(kColumns, 3, columnShift, mouse.h) && t.import)
            t.ownPen = !t.ownPen;
        else if (InTab(kColumns, 7, columnShift, mouse.h) && t.import)
            t.filter = !t.filter;
        // The index counts from 0 here, while the list's row counts from 1.
        UpdateCB(row - 1, short(row));
        return 0;
    }
    default:
        return 0;
    }
}

void SOSIDlg::MsgChange(short item)
{
    const short d = dialogId;
    const short row = DGListGetSelected(d, kList);
    // Gives null when no row is selected, where the row is 0, and for a row beyond the types, so
    // each branch can test the pointer before it writes.
    auto selected = [&]() -> SOSIOType* {
        return row >= 1 && std::size_t(row) <= types.size() ? &types[std::size_t(row - 1)] : nullptr;
    };
    if (item == kRowPen) {
        // The number field and the pen control show the same pen. This direction follows typing;
        // MsgTrack copies the other way when the user picks a pen in the control, and then calls
        // here to store it.
        DGSetItemValLong(d, kRowPenControl, DGGetItemValLong(d, kRowPen));
        if (SOSIOType* t = selected()) {
            t->pen = DlgValShort(d, kRowPen);
            DGListSetItemText(d, kList, row, 5, Count(t->pen));
            DGListRedraw(d, kList);  // the swatch
        }
    } else if (item == kRowFilter) {
        if (SOSIOType* t = selected()) {
            t->filterDist = DGGetItemValDouble(d, kRowFilter);
            DGListSetItemText(d, kList, row, 8, Length(t->filterDist));
        }
    } else if (item == kList) {
        // Another row was selected: the one set of editors is filled with its values and placed,
        // or removed if its flags do not allow editing.
        if (selected()) {
            InstallPen(row - 1);
            InstallFilter(row - 1);
        }
    } else if (item == kPen) {
        DGSetItemValLong(d, kPenControl, DGGetItemValLong(d, kPen));
        UpdatePen();
    }
}

void SOSIDlg::MsgTrack(short item)
{
    const short d = dialogId;
    if (item == kRowPenControl) {
        DGSetItemValLong(d, kRowPen, DGGetItemValLong(d, kRowPenControl));
        MsgChange(kRowPen);
    } else if (item == kPenControl) {
        DGSetItemValLong(d, kPen, DGGetItemValLong(d, kPenControl));
        // A value picked in the control is copied to the number field first, because UpdatePen
        // reads the pen from that field.
        UpdatePen();
    }
}

void SOSIDlg::MsgUpdate(short item, DGMessageData data)
{
    if (item == kPictureItem) {
        DlgDrawPicture(data);
        return;
    }
    // For the list, the data points to the cell to draw. Only column 4, the swatch, is drawn here;
    // the columns of the pen controls are flagged for updates too but need nothing from this
    // method.
    auto* cell = reinterpret_cast<DGListUpdateData*>(static_cast<std::intptr_t>(data));
    if (item != kList || !cell || cell->tabFieldIndex != 4)
        return;
    const short row = cell->listRow;
    if (row < 1 || std::size_t(row) > types.size() || DGListIsSeparator(dialogId, kList, row))
        return;
    DlgDrawAttributeCell(*cell, API_PenID, types[std::size_t(row - 1)].pen, kSwatchSize, kSwatchSize);
}

void SOSIDlg::MsgResize(DGMessageData data)
{
    if (!FollowResize(dialogId, data, {Group(kTypeFollow)}, kColumns, 8, columnShift))
        return;
    // The worksheet dialog still has items of its own to move after this call and redraws when
    // that is done, so the redraw here is for the objects import alone.
    if (importer && importer->importKind == 1)
        DGRedrawDialog(dialogId);
}

// Runs on OK while the dialog's items can still be read. The reader receives the distances and the
// edited types before LocalToGlobals is called, so that this last step works with the new values
// and not with those from before the dialog.
void SOSIDlg::GetItems()
{
    const short d = dialogId;
    DlgStore(d, Items(), *importer);
    importer->objTypes = types;
    gMain.SetShrt(Entity_Global, 12, DlgValShort(d, kPen));
    importer->LocalToGlobals();
}

DlgTable SOSIDlg::Items() const { return kTypesValues; }

void SOSI2DDlg::SetItems()
{
    SOSIDlg::SetItems();
    const short d = dialogId;
    DGSetItemText(d, 26, Text(7));
    DGSetItemText(d, 28, Text(8));
    QM_String ref = gMain.GetStr(Entity_Global, 10);
    QM_String name = gMain.GetStr(Entity_Global, 11);
    // On a return from the results dialog the stored id and name are shown as they are, so that
    // the user finds the entries of the round before. Otherwise empty ones get default texts, and
    // an id already in use is replaced.
    if (!importer->importAgain) {
        if (ref.length == 0)
            ref = QM_FromUniString(Text(9));
        if (name.length == 0)
            name = QM_FromUniString(Text(29));
        // A worksheet of this reference id and name exists: the next free id is proposed.
        for (int guard = 0; guard < 100000 && SOSIFileCls::WorksheetExist(ref, name) == 1; ++guard)
            SOSIFileCls::WorksheetNewRefID(ref);
    }
    DGSetItemText(d, kRefId, QM_ToUniString(ref));
    DGSetItemText(d, kName, QM_ToUniString(name));
}

void SOSI2DDlg::GetItems()
{
    SOSIDlg::GetItems();
    gMain.SetStr(Entity_Global, 10, QM_FromUniString(DGGetItemText(dialogId, kRefId)));
    gMain.SetStr(Entity_Global, 11, QM_FromUniString(DGGetItemText(dialogId, kName)));
}

// The base class handles the clicks other than OK. On OK, the question appears only if a worksheet
// of this id and name exists, as the alert stands behind the && and is skipped otherwise. Its
// second button turns addToWorksheet off; the dialog closes with OK in each case, and GetItems
// then stores the two texts.
short SOSI2DDlg::MsgClick(short item, DGMessageData data)
{
    if (item != kDlgItemOK)
        return SOSIDlg::MsgClick(item, data);
    importer->addToWorksheet = true;
    const QM_String ref = QM_FromUniString(DGGetItemText(dialogId, kRefId));
    const QM_String name = QM_FromUniString(DGGetItemText(dialogId, kName));
    if (SOSIFileCls::WorksheetExist(ref, name) == 1 &&
        DGAlert(-2, GS::UniString(), Text(12), GS::UniString(), Text(24), Text(25), GS::UniString()) == 2)
        importer->addToWorksheet = false;
    return kDlgItemOK;
}

void SOSI2DDlg::MsgResize(DGMessageData data)
{
    // The base call has already added the widening to columnShift and moved the shared items. Only
    // the worksheet's four items follow here, and the shift must not be added a second time.
    SOSIDlg::MsgResize(data);
    short dh = 0, dv = 0;
    if (!Growth(data, dh, dv))
        return;
    DGBeginMoveGrowItems(dialogId);
    FollowGrowth(dialogId, kSheetFollow, std::size(kSheetFollow), dh, dv);
    DGEndMoveGrowItems(dialogId);
    DGRedrawDialog(dialogId);
}

// The dialog's id is stored before SetItems, since the methods reach their items through it. At
// closing, the values are read on OK only, and before the id is cleared. Unlike the common
// callback's click, a click here passes the data on, as the list's handler needs the row.
short SOSIDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    SOSIDlg* dlg = reinterpret_cast<SOSIDlg*>(static_cast<std::intptr_t>(userData));
    if (!dlg)
        return 0;
    switch (message) {
    case DG_MSG_INIT:
        dlg->dialogId = dialID;
        dlg->SetItems();
        dlg->SetSizes();
        DGSetFocus(dialID, DG_NO_ITEM);
        return 0;
    case DG_MSG_CLOSE:
        if (item == kDlgItemOK)
            dlg->GetItems();
        dlg->dialogId = 0;
        return item;
    case DG_MSG_CLICK:
        return dlg->MsgClick(item, data);
    case DG_MSG_CHANGE:
        dlg->MsgChange(item);
        return 0;
    case DG_MSG_TRACK:
        dlg->MsgTrack(item);
        return 0;
    case DG_MSG_UPDATE:
        dlg->MsgUpdate(item, data);
        return 0;
    case DG_MSG_GROW:
        dlg->MsgResize(data);
        return 0;
    default:
        return 0;
    }
}

// --- The terrain import's object types --------------------------------------------------------

namespace {

constexpr SOSIColumn kMeshColumns[] = {
    {SOSIColumn::Import, 6, 26},        {SOSIColumn::Constraint, 37, 57},    {SOSIColumn::Name, 68, 208},
    {SOSIColumn::OwnPen, 219, 239},     {SOSIColumn::Swatch, 245, 267},      {SOSIColumn::Pen, 268, 300},
    {SOSIColumn::PenControl, 301, 321}, {SOSIColumn::OwnLineType, 332, 352}, {SOSIColumn::LineSample, 358, 390},
    {SOSIColumn::LineControl, 391, 411}, {SOSIColumn::OwnFilter, 417, 437},  {SOSIColumn::Filter, 443, 503},
};
// Must equal the number of entries in kMeshColumns, because the column loops use it as their
// bound. The tab field numbers used below, such as 6 for the pen and 12 for the filter distance,
// are places in that table counted from 1.
constexpr short kMeshFields = 12;
constexpr short kGroup = 30, kGroupIcon = 31, kLineTypeControl = 32, kShowAll = 34, kSkipHeights = 35;
// The pen and the line type are the add-on's settings, not the reader's.
constexpr DlgItem kMeshValues[] = {{kFilterDistance, 0, DlgKind::Length},
                                   {kLineDistance, 1, DlgKind::Length},
                                   {kGroup, 2, DlgKind::Check},
                                   {kShowAll, 3, DlgKind::Check},
                                   {kSkipHeights, 4, DlgKind::Check}};

}  // namespace

void SOSIMeshDlg::Reset()
{
    importer = nullptr;
    types.clear();
    terrainTypes.clear();
    allTypes = allPens = allFilters = allConstrs = allLTypes = false;
    columnShift = 0;
}

// Two lists are kept side by side: every type, and the terrain types alone. The reader's flag
// decides which of them the rows stand for, so a row number has a meaning only together with this
// flag.
std::vector<SOSIOType>& SOSIMeshDlg::Shown() { return importer->showAllTypes ? types : terrainTypes; }

// Changes an entry of the shown list and copies it to its counterpart in the other list, so both
// stay equal whichever is shown. Types outside the terrain list have a link of -1 and exist once.
// The index must be valid for the shown list.
template <class Change>
void SOSIMeshDlg::ChangeEntry(long index, Change&& change)
{
    std::vector<SOSIOType>& shown = Shown();
    SOSIOType& t = shown[std::size_t(index)];
    change(t);
    if (!t.terrainType || t.link < 0)
        return;
    std::vector<SOSIOType>& other = &shown == &types ? terrainTypes : types;
    if (std::size_t(t.link) < other.size()) {
        // The two links point in opposite directions, so the counterpart's own must survive the
        // copy. If types[2] is terrain entry 1, types[2].link is 1 and terrainTypes[1].link is 2;
        // a plain copy from the terrain list would leave types[2] linked to 2.
        const long back = other[std::size_t(t.link)].link;
        other[std::size_t(t.link)] = t;
        other[std::size_t(t.link)].link = back;
    }
}

bool SOSIMeshDlg::ShowDialog(void* reader)
{
    Reset();
    importer = static_cast<SOSIFileCls*>(reader);
    if (!importer)
        return false;
    types = importer->objTypes;
    SOSIFileCls::GlobalsToLocal(types);
    // Builds the terrain list and both directions of the links in one pass. If the first of three
    // types is no terrain type, the links in types become -1, 0 and 1, and those in terrainTypes 1
    // and 2. The copied entry brings along its own position in the terrain list, which is then
    // replaced by the position in types.
    for (std::size_t i = 0; i < types.size(); ++i) {
        types[i].link = -1;
        if (types[i].terrainType) {
            types[i].link = long(terrainTypes.size());
            terrainTypes.push_back(types[i]);
            terrainTypes.back().link = long(i);
        }
    }
    return RunModal(*this, 32543, QM_GuardDialog<SOSIMeshDlg_CallBack>);
}

void SOSIMeshDlg::SetItems()
{
    const short d = dialogId;
    DlgSetBanner(d, kBannerItem, gIsACNorvegian || gIsACAustrian);
    SetTitle(d);
    DGSetItemText(d, 10, Text(5));
    DGSetItemText(d, 18, Text(11));
    DGSetItemText(d, 33, Text(30));
    DGSetItemText(d, kShowAll, Text(31));
    DGSetItemText(d, kSkipHeights, Text(32));
    DlgBindControl(d, kPenControl, APIUserControlType_Pen);
    DlgBindControl(d, kLineTypeControl, APIUserControlType_Line);
    DlgLoad(d, Items(), *importer);
    DlgSetPen(d, kPen, kPenControl, gMain.GetShrt(Entity_Global, 12));
    DGSetItemValLong(d, kLineTypeControl, gMain.GetShrt(Entity_Global, 13));
    // Comes last so that the rows are built after the common items are set; it also redraws the
    // list itself.
    InitList();
}

// Rebuilds the rows from the list that Shown gives at this moment. It runs not only at the start
// but also after a change of the common pen, a click on a column's heading items and a switch of
// the list shown, so it must clear the old rows first.
void SOSIMeshDlg::InitList()
{
    const short d = dialogId;
    DlgBindControl(d, kRowPenControl, APIUserControlType_Pen);
    DlgBindControl(d, kRowLineType, APIUserControlType_Line);
    DGSetItemFont(d, kRowPen, kSmallFont);
    DGSetItemFont(d, kRowFilter, kSmallFont);
    for (short i : {kRowPenControl, kRowPen, kRowLineType, kRowFilter})
        DGHideItem(d, i);
    SetColumns(d, kList, kMeshColumns, kMeshFields);
    columnShift = 0;
    DGListDeleteItem(d, kList, DG_ALL_ROWS);
    std::vector<SOSIOType> const& shown = Shown();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (!DGListInsertItem(d, kList, DG_LIST_BOTTOM))
            break;
        const short row = short(i + 1);
        DGListSetItemText(d, kList, row, 3, QM_ToUniString(shown[i].name));
        DGListSetItemText(d, kList, row, 6, Count(shown[i].pen));
        DGListSetItemText(d, kList, row, 12, Length(shown[i].filterDist));
        UpdateCB(long(i), row);
        RowColour(d, kList, row, shown[i].name);
    }
    DGListRedraw(d, kList);
}

void SOSIMeshDlg::UpdateCB(long index, short row)
{
    SOSIOType const& t = Shown()[std::size_t(index)];
    const GSResModule own = ACAPI_GetOwnResModule();
    const short d = dialogId;
    DGListSetItemIcon(d, kList, row, 1, own, t.import ? kSOSIIconTicked : kSOSIIconEmptyGrey);
    DGListSetItemIcon(d, kList, row, 2, own, CheckIcon(t.import, t.constraints));
    DGListSetItemIcon(d, kList, row, 4, own, CheckIcon(t.import, t.ownPen));
    // The line type belongs to the constraints: greyed without them.
    DGListSetItemIcon(d, kList, row, 8, own,
                      !(t.import && t.constraints) ? (t.ownLineType ? kSOSIIconTickedGrey : kSOSIIconEmptyGrey)
                      : t.ownLineType              ? kSOSIIconTicked
                                                   : kSOSIIconEmpty);
    DGListSetItemIcon(d, kList, row, 11, own, CheckIcon(t.import, t.filter));
    InstallRow(index);
}

// Fills and places the row editors according to the flags. The line type needs three of them:
// import, constraints and its own line type. An editor whose condition fails is taken off its
// column by item 0, so a value from another row cannot remain over the cell.
void SOSIMeshDlg::InstallRow(long index)
{
    const short d = dialogId;
    SOSIOType const& t = Shown()[std::size_t(index)];
    if (t.import && t.ownPen) {
        DlgSetPen(d, kRowPen, kRowPenControl, t.pen);
        DGListSetDialItemOnTabField(d, kList, 6, kRowPen);
        DGListSetDialItemOnTabField(d, kList, 7, kRowPenControl);
    } else {
        DGListSetDialItemOnTabField(d, kList, 6, 0);
        DGListSetDialItemOnTabField(d, kList, 7, 0);
    }
    if (t.import && t.constraints && t.ownLineType) {
        DGSetItemValLong(d, kRowLineType, t.lineType);
        DGListSetDialItemOnTabField(d, kList, 10, kRowLineType);
    } else {
        DGListSetDialItemOnTabField(d, kList, 10, 0);
    }
    if (t.import && t.filter) {
        DGSetItemValDouble(d, kRowFilter, t.filterDist);
        DGListSetDialItemOnTabField(d, kList, 12, kRowFilter);
    } else {
        DGListSetDialItemOnTabField(d, kList, 12, 0);
    }
}

void SOSIMeshDlg::UpdatePen()
{
    const short pen = DlgValShort(dialogId, kPen);
    // Writes to both lists directly instead of through ChangeEntry. Only the pen is set, and the
    // links stay as they are. Entry and counterpart hold the same ownPen flag, so they receive the
    // same pen.
    for (auto* list : {&types, &terrainTypes})
        for (auto& t : *list)
            if (!t.ownPen)
                t.pen = pen;
    InitList();
}

void SOSIMeshDlg::UpdateLType()
{
    const short lineType = DlgValShort(dialogId, kLineTypeControl);
    for (auto* list : {&types, &terrainTypes})
        for (auto& t : *list)
            if (!t.ownLineType)
                t.lineType = lineType;
    // A redraw is enough: the list shows the line type as a drawn sample and not as text, so there
    // is no cell to rewrite, whereas a new pen needs its number changed and so a rebuilt list.
    DGListRedraw(dialogId, kList);
}

short SOSIMeshDlg::MsgClick(short item, DGMessageData data)
{
    const short d = dialogId;
    // The shared step of the five column switches: flip the state, drop the selection, set the
    // flag in each row shown and rebuild the list once at the end. Types that are not shown keep
    // their flags, except that ChangeEntry keeps an entry's counterpart in step.
    auto all = [&](bool& state, auto&& set, bool onlyImported) {
        state = !state;
        DGListSelectItem(d, kList, 0, false);
        for (std::size_t i = 0; i < Shown().size(); ++i)
            if (!onlyImported || Shown()[i].import)
                ChangeEntry(long(i), [&](SOSIOType& t) { set(t, state); });
        InitList();
    };
    switch (item) {
    case kDlgItemOK:
    case kDlgItemCancel:
        return item;
    case 11:
    case 12:
        all(allTypes, [](SOSIOType& t, bool v) { t.import = v; }, false);
        return 0;
    case 13:
    case 14:
        all(allPens, [](SOSIOType& t, bool v) { t.ownPen = v; }, true);
        return 0;
    case 15:
    case 16:
        all(allFilters, [](SOSIOType& t, bool v) { t.filter = v; }, true);
        return 0;
    case 26:
    case 27:
        all(allConstrs, [](SOSIOType& t, bool v) { t.constraints = v; }, true);
        return 0;
    case 28:
    case 29:
        // Imported types without constraints get this flag as well; their box then shows the grey
        // tick, and the line type becomes editable once constraints are ticked.
        all(allLTypes, [](SOSIOType& t, bool v) { t.ownLineType = v; }, true);
        return 0;
    case kGroupIcon:
        // The picture beside the check box works like the box itself. The new state reaches the
        // reader in GetItems, not here.
        DGSetCheckBoxState(d, kGroup, !DGGetCheckBoxState(d, kGroup));
        return 0;
    case kList: {
        const long row = long(data);
        if (row < 1 || std::size_t(row) > Shown().size())
            return 0;
        DGMousePosData mouse{};
        DGGetMousePosition(d, &mouse);
        auto in = [&](short column) { return InTab(kMeshColumns, column, columnShift, mouse.h); };
        // Read before the entry is changed, so the conditions below see the state that the user
        // clicked on.
        const bool imported = Shown()[std::size_t(row - 1)].import;
        // With no widening, a click at 340 falls into column 8, at 332 to 352, and flips the own
        // line type if the type is imported and has constraints. After a widening by 20 the same
        // column answers at 352 to 372. Going through ChangeEntry lets the other list take the
        // flag over at once.
        ChangeEntry(row - 1, [&](SOSIOType& t) {
            if (in(1))
                t.import = !t.import;
            else if (in(2) && imported)
                t.constraints = !t.constraints;
            else if (in(4) && imported)
                t.ownPen = !t.ownPen;
            else if (in(8) && imported && t.constraints)
                t.ownLineType = !t.ownLineType;
            else if (in(11) && imported)
                t.filter = !t.filter;
        });
        UpdateCB(row - 1, short(row));
        return 0;
    }
    default:
        return 0;
    }
}

void SOSIMeshDlg::MsgChange(short item)
{
    const short d = dialogId;
    const short row = DGListGetSelected(d, kList);
    const bool selected = row >= 1 && std::size_t(row) <= Shown().size();
    switch (item) {
    case kRowPen:
        DGSetItemValLong(d, kRowPenControl, DGGetItemValLong(d, kRowPen));
        if (selected) {
            ChangeEntry(row - 1, [&](SOSIOType& t) { t.pen = DlgValShort(d, kRowPen); });
            DGListSetItemText(d, kList, row, 6, Count(Shown()[std::size_t(row - 1)].pen));
            DGListRedraw(d, kList);  // the swatch
        }
        break;
    case kRowFilter:
        if (selected) {
            ChangeEntry(row - 1, [&](SOSIOType& t) { t.filterDist = DGGetItemValDouble(d, kRowFilter); });
            DGListSetItemText(d, kList, row, 12, Length(Shown()[std::size_t(row - 1)].filterDist));
        }
        break;
    case kList:
        if (selected)
            InstallRow(row - 1);
        break;
    case kPen:
        DGSetItemValLong(d, kPenControl, DGGetItemValLong(d, kPen));
        UpdatePen();
        break;
    case kShowAll:
        // Both options take effect at once: the list shown follows the first.
        importer->showAllTypes = DGGetCheckBoxState(d, kShowAll);
        // Shown reads the flag from the reader, so it has to be set before the rows are rebuilt.
        // No edit is lost in the switch, since both lists have been kept equal.
        InitList();
        break;
    case kSkipHeights:
        importer->skipHeights = DGGetCheckBoxState(d, kSkipHeights);
        break;
    default:
        break;
    }
}

void SOSIMeshDlg::MsgTrack(short item)
{
    const short d = dialogId;
    const short row = DGListGetSelected(d, kList);
    if (item == kRowPenControl) {
        DGSetItemValLong(d, kRowPen, DGGetItemValLong(d, kRowPenControl));
        MsgChange(kRowPen);
    } else if (item == kRowLineType && row >= 1 && std::size_t(row) <= Shown().size()) {
        // The line type has a control but no number field, so the control's value is stored
        // directly and no cell text has to follow.
        ChangeEntry(row - 1, [&](SOSIOType& t) { t.lineType = DlgValShort(d, kRowLineType); });
        DGListRedraw(d, kList);  // the sample
    } else if (item == kPenControl) {
        DGSetItemValLong(d, kPen, DGGetItemValLong(d, kPenControl));
        UpdatePen();
    } else if (item == kLineTypeControl) {
        UpdateLType();
    }
}

void SOSIMeshDlg::GetItems()
{
    const short d = dialogId;
    // Must come before the test below, which reads showAllTypes from the reader that this call
    // fills.
    DlgStore(d, Items(), *importer);
    // Only the terrain types are imported unless every type is shown.
    if (!importer->showAllTypes)
        for (auto& t : types)
            if (!t.terrainType)
                t.import = false;
    // The full list is enough: edits made while the terrain list was shown have already been
    // copied into it by ChangeEntry.
    importer->objTypes = types;
    gMain.SetShrt(Entity_Global, 12, DlgValShort(d, kPen));
    gMain.SetShrt(Entity_Global, 13, DlgValShort(d, kLineTypeControl));
    importer->LocalToGlobals();
}

DlgTable SOSIMeshDlg::Items() const { return kMeshValues; }

void SOSIMeshDlg::MsgUpdate(short item, DGMessageData data)
{
    if (item == kPictureItem) {
        DlgDrawPicture(data);
        return;
    }
    auto* cell = reinterpret_cast<DGListUpdateData*>(static_cast<std::intptr_t>(data));
    if (item != kList || !cell || !importer)
        return;
    const short row = cell->listRow;
    if (row < 1 || std::size_t(row) > Shown().size() || DGListIsSeparator(dialogId, kList, row))
        return;
    SOSIOType const& t = Shown()[std::size_t(row - 1)];
    // Here the swatch is column 5 and the line sample column 9, because the constraint column
    // stands before them. The sample is 24 wide, against 16 for the swatch, so that a line's
    // pattern can be seen.
    if (cell->tabFieldIndex == 5)
        DlgDrawAttributeCell(*cell, API_PenID, t.pen, kSwatchSize, kSwatchSize);
    else if (cell->tabFieldIndex == 9)
        DlgDrawAttributeCell(*cell, API_LinetypeID, t.lineType, kSampleWidth, kSwatchSize);
}

void SOSIMeshDlg::MsgResize(DGMessageData data)
{
    if (FollowResize(dialogId, data, {Group(kTypeFollow), Group(kMeshFollow)}, kMeshColumns, kMeshFields, columnShift))
        DGRedrawDialog(dialogId);
}

short SOSIMeshDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    // The resize message is taken here and not passed on, with the same test for a missing object
    // as for clicks.
    if (message == DG_MSG_GROW) {
        if (auto* dlg = reinterpret_cast<SOSIMeshDlg*>(static_cast<std::intptr_t>(userData)))
            dlg->MsgResize(data);
        return 0;
    }
    return ClickWithData<SOSIMeshDlg>(message, dialID, item, userData, data);
}

// --- Results -----------------------------------------------------------------------------------

namespace {

constexpr short kRead = 8, kImported = 10, kSkipped = 12, kImportAgain = 15, kPrevious = 17;
constexpr short kShownMinX = 20, kShownMinY = 21, kShownMaxX = 24, kShownMaxY = 25;
constexpr short kAreaPicture1 = 26, kAreaPicture2 = 27;
constexpr short kLimit = 29, kAreaMinX = 31, kAreaMinY = 33, kAreaMaxX = 35, kAreaMaxY = 37;
constexpr short kUseLocator = 38, kLocators = 39;
constexpr short kFilterGroup = 40, kFilter = 41, kFirst = 43, kFinal = 45, kEquidistance = 47;
constexpr DlgItem kResultValues[] = {{kLimit, 5, DlgKind::Check}};
constexpr DlgItem kMeshResultValues[] = {{kLimit, 5, DlgKind::Check}, {kFilter, 6, DlgKind::Check}};

}  // namespace

// Each result dialog names the callback that casts the user data to its own class, and ShowDialog
// asks for it, so both share one way of opening.
DGDialCallBack SOSIResultDlg::CallBack() const { return QM_GuardDialog<SOSIResultDlg_CallBack>; }
DGDialCallBack SOSIMeshResultDlg::CallBack() const { return QM_GuardDialog<SOSIMeshResultDlg_CallBack>; }

bool SOSIResultDlg::ShowDialog(void* reader)
{
    importer = static_cast<SOSIFileCls*>(reader);
    if (!importer)
        return false;
    // The offset at opening, to return to when the user stops using a locator.
    savedOffset = {importer->offsetX, importer->offsetY};
    return RunModal(*this, ResourceId(), CallBack());
}

void SOSIResultDlg::SetItems()
{
    const short d = dialogId;
    SOSIFileCls& r = *importer;
    DlgSetBanner(d, kBannerItem, gIsACNorvegian || gIsACAustrian);
    SetTitle(d);
    DGSetItemText(d, 6, DlgText(kDlgTitleStrings, 5));
    DGSetItemText(d, 7, DlgText(kDlgTextStrings, 26));
    DGSetItemText(d, 9, DlgText(kDlgTextStrings, 27));
    DGSetItemText(d, 11, DlgText(kDlgTextStrings, 28));
    DGSetItemText(d, kImportAgain, DlgText(kDlgTextStrings, 29));
    DGSetItemText(d, 16, DlgText(kDlgTextStrings, 30));
    DGSetItemText(d, kPrevious, DlgText(kDlgTextStrings, 178));
    DGSetItemText(d, 18, GS::UniString("x min:"));
    DGSetItemText(d, 19, GS::UniString("y min:"));
    DGSetItemText(d, 22, GS::UniString("x max:"));
    DGSetItemText(d, 23, GS::UniString("y max:"));
    DGSetItemText(d, 28, DlgText(kDlgTextStrings, 32));
    DGSetItemText(d, kLimit, DlgText(kDlgTextStrings, 33));
    DGSetItemText(d, 30, GS::UniString("xmin"));
    DGSetItemText(d, 32, GS::UniString("ymin"));
    DGSetItemText(d, 34, GS::UniString("xmax"));
    DGSetItemText(d, 36, GS::UniString("ymax"));
    DGSetItemText(d, kUseLocator, Text(13));
    // Cleared on each opening, so that the flag is true afterwards only if the user asks for
    // another round in this dialog.
    r.importAgain = false;
    DGSetItemText(d, kRead, Count(r.read));
    DGSetItemText(d, kImported, Count(r.imported));
    DGSetItemText(d, kSkipped, Count(r.read - r.imported));
    DlgLoad(d, Items(), r);
    SetBoxes();
    // The upper bounds of the data cannot be typed, as they follow from the lower bounds and the
    // offset.
    for (short i : {kShownMaxX, kShownMaxY, kAreaMinX, kAreaMinY, kAreaMaxX, kAreaMaxY})
        DGDisableItem(d, i);
    // The worksheet import has no locator to choose, so its items are hidden and the rest of the
    // set-up, which is about locators, is skipped.
    if (r.importKind == 2) {
        DGHideItem(d, kUseLocator);
        DGHideItem(d, kLocators);
        return;
    }
    // Starting point when there is no locator: unticked, with the list off. If worksheets exist,
    // these settings are reversed below.
    DGSetCheckBoxState(d, kUseLocator, false);
    DGDisableItem(d, kLocators);
    if (r.worksheets.empty()) {
        DGDisableItem(d, kUseLocator);
        return;
    }
    for (auto const& w : r.worksheets) {
        DGPopUpInsertItem(d, kLocators, DG_POPUP_BOTTOM);
        GS::UniString entry = Units(w.ref);
        entry += GS::UniString(" - ");
        entry += Units(w.name);
        DGPopUpSetItemText(d, kLocators, DGPopUpGetItemCount(d, kLocators), entry);
    }
    // The first locator is taken at once, so its offset replaces the reader's. The pop-up counts
    // from 1 and TakeLocator from 0.
    DGPopUpSelectItem(d, kLocators, 1);
    DGEnableItem(d, kUseLocator);
    DGSetCheckBoxState(d, kUseLocator, true);
    DGEnableItem(d, kLocators);
    // The locator dictates the offset, so the items that would change it by hand are off while one
    // is used.
    for (short i : {kPrevious, kShownMinX, kShownMinY})
        DGDisableItem(d, i);
    TakeLocator(0);
}

// The offset goes to the reader but not to savedOffset, so that unticking the locator can bring
// the earlier one back. The boxes are rewritten because all their values depend on the offset.
void SOSIResultDlg::TakeLocator(long index)
{
    API_Coord offset{0, 0};
    importer->GetWSObjOffset(index, offset);
    importer->offsetX = offset.x;
    importer->offsetY = offset.y;
    SetBoxes();
}

// The reader keeps extent and area in the data's own coordinates and the boxes show them less the
// offset. With a lowest x of 569000, a highest of 569500 and an offset of 569000, they show 0 and
// 500. Each change of the offset must be followed by this call.
void SOSIResultDlg::SetBoxes()
{
    const short d = dialogId;
    SOSIFileCls const& r = *importer;
    DGSetItemValDouble(d, kShownMinX, r.extent.xmin - r.offsetX);
    DGSetItemValDouble(d, kShownMinY, r.extent.ymin - r.offsetY);
    DGSetItemValDouble(d, kShownMaxX, r.extent.xmax - r.offsetX);
    DGSetItemValDouble(d, kShownMaxY, r.extent.ymax - r.offsetY);
    DGSetItemValDouble(d, kAreaMinX, r.area.xmin - r.offsetX);
    DGSetItemValDouble(d, kAreaMinY, r.area.ymin - r.offsetY);
    DGSetItemValDouble(d, kAreaMaxX, r.area.xmax - r.offsetX);
    DGSetItemValDouble(d, kAreaMaxY, r.area.ymax - r.offsetY);
}

short SOSIResultDlg::MsgClick(short item)
{
    switch (item) {
    case kDlgItemOK:
    case kDlgItemCancel:
        return item;
    case kImportAgain:
        // Back to the object types: the dialog ends as a cancel with the flag set.
        importer->importAgain = true;
        return kDlgItemCancel;
    case kPrevious:
        // Takes the offset from gOffset and also makes it the one to return to, so ticking and
        // unticking the locator afterwards ends here and not at the offset from the opening.
        importer->offsetX = gOffset.x;
        importer->offsetY = gOffset.y;
        savedOffset = gOffset;
        SetBoxes();
        return 0;
    default:
        return 0;
    }
}

void SOSIResultDlg::MsgChange(short item)
{
    const short d = dialogId;
    SOSIFileCls& r = *importer;
    // The limits of one axis: swapped when crossed, pulled back into the data, then stored.
    auto limits = [&](short lowItem, short highItem, short dataLow, short dataHigh, double offset, double& low,
                      double& high) {
        // The bounds are compared as shown, less the offset, and stored with it. With data from 0
        // to 500 and an offset of 569000, a low of 600 and a high of 200 are swapped to 200 and
        // 600, the high is cut to 500, and 569200 and 569500 are stored.
        double a = DGGetItemValDouble(d, lowItem), b = DGGetItemValDouble(d, highItem);
        if (a > b)
            std::swap(a, b);
        a = std::max(a, DGGetItemValDouble(d, dataLow));
        b = std::min(b, DGGetItemValDouble(d, dataHigh));
        DGSetItemValDouble(d, lowItem, a);
        DGSetItemValDouble(d, highItem, b);
        low = a + offset;
        high = b + offset;
    };
    switch (item) {
    case kShownMinX:
        // Typing where the lowest x should appear sets the offset. If it is 569000 in the data and
        // the user types 50, the offset becomes 568950, and SetBoxes then shows a highest x of
        // 569500 as 550. The area keeps its place in the data and is merely shown anew.
        r.offsetX = r.extent.xmin - DGGetItemValDouble(d, kShownMinX);
        SetBoxes();
        break;
    case kShownMinY:
        r.offsetY = r.extent.ymin - DGGetItemValDouble(d, kShownMinY);
        SetBoxes();
        break;
    case kLimit: {
        const bool on = DGGetCheckBoxState(d, kLimit);
        DlgEnableAll(d, {kAreaMinX, kAreaMinY, kAreaMaxX, kAreaMaxY}, on);
        DGSetItemValLong(d, kAreaPicture1, on ? 32537 : 32535);
        DGSetItemValLong(d, kAreaPicture2, on ? 32538 : 32536);
        break;
    }
    case kAreaMinX:
    case kAreaMaxX:
        limits(kAreaMinX, kAreaMaxX, kShownMinX, kShownMaxX, r.offsetX, r.area.xmin, r.area.xmax);
        break;
    case kAreaMinY:
    case kAreaMaxY:
        limits(kAreaMinY, kAreaMaxY, kShownMinY, kShownMaxY, r.offsetY, r.area.ymin, r.area.ymax);
        break;
    case kUseLocator: {
        const bool on = DGGetCheckBoxState(d, kUseLocator);
        // Typing an offset and using a locator exclude each other, so one set of items goes on as
        // the other goes off.
        DlgEnableAll(d, {kPrevious, kShownMinX, kShownMinY}, !on);
        DlgEnableAll(d, {kLocators}, on);
        if (on) {
            DGPopUpSelectItem(d, kLocators, 1);
            TakeLocator(0);
        } else {
            // Without a locator the offset returns to the saved one: that of the opening, or of
            // the last click on the previous offset.
            r.offsetX = savedOffset.x;
            r.offsetY = savedOffset.y;
            SetBoxes();
        }
        break;
    }
    case kLocators:
        // The pop-up counts its entries from 1, the locators from 0.
        TakeLocator(long(DGPopUpGetSelected(d, kLocators)) - 1);
        break;
    default:
        break;
    }
}

void SOSIResultDlg::MsgUpdate(short item, DGMessageData data)
{
    if (item == kPictureItem)
        DlgDrawPicture(data);
}

void SOSIResultDlg::GetItems()
{
    const short d = dialogId;
    SOSIFileCls& r = *importer;
    DlgStore(d, Items(), r);
    // The area is stored in the data's coordinates again. This is right for whatever offset is
    // set, because the boxes were rewritten with each change of it: an area starting at 569100
    // shows 150 with an offset of 568950, and the sum gives 569100 back.
    r.area.xmin = DGGetItemValDouble(d, kAreaMinX) + r.offsetX;
    r.area.ymin = DGGetItemValDouble(d, kAreaMinY) + r.offsetY;
    r.area.xmax = DGGetItemValDouble(d, kAreaMaxX) + r.offsetX;
    r.area.ymax = DGGetItemValDouble(d, kAreaMaxY) + r.offsetY;
}

void SOSIMeshResultDlg::SetItems()
{
    // The base class loads the check boxes too, including the altitude filter, since it asks Items
    // for the table and gets this class's own.
    SOSIResultDlg::SetItems();
    const short d = dialogId;
    SOSIFileCls const& r = *importer;
    DGSetItemText(d, kFilter, Text(33));
    DGSetItemText(d, 42, Text(34));
    DGSetItemText(d, 44, Text(35));
    DGSetItemText(d, 46, Text(36));
    DGSetItemValDouble(d, kFirst, r.firstAltitude);
    DGSetItemValDouble(d, kFinal, r.finalAltitude);
    // Without level curves there is nothing to filter, so the group stays off whatever the stored
    // flag says. The fields inside need both the curves and the ticked filter.
    const bool levels = r.levelCurves > 0;
    DlgEnableAll(d, {kFilterGroup, kFilter}, levels);
    DlgEnableAll(d, {42, 43, 44, 45, 46, 47}, levels && r.altitudeFilter);
}

void SOSIMeshResultDlg::MsgChange(short item)
{
    if (item == kFilter) {
        // Stored at once, unlike the altitudes, which GetItems reads. The other items are left to
        // the base class.
        importer->altitudeFilter = DGGetCheckBoxState(dialogId, kFilter);
        DlgEnableAll(dialogId, {42, 43, 44, 45, 46, 47}, importer->altitudeFilter);
        return;
    }
    SOSIResultDlg::MsgChange(item);
}

void SOSIMeshResultDlg::GetItems()
{
    SOSIResultDlg::GetItems();
    const short d = dialogId;
    // The altitudes are taken over only with the filter ticked; otherwise the reader keeps those
    // it had.
    if (DGGetCheckBoxState(d, kFilter)) {
        importer->firstAltitude = DGGetItemValDouble(d, kFirst);
        importer->finalAltitude = DGGetItemValDouble(d, kFinal);
        importer->equidistance = DGGetItemValDouble(d, kEquidistance);
    }
}

DlgTable SOSIResultDlg::Items() const { return kResultValues; }
DlgTable SOSIMeshResultDlg::Items() const { return kMeshResultValues; }

short SOSIResultDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<SOSIResultDlg>(message, dialID, item, userData, data);
}

short SOSIMeshResultDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<SOSIMeshResultDlg>(message, dialID, item, userData, data);
}

// --- The locator ---------------------------------------------------------------------------------

QM_String SOSIStyleWord(bool bold, bool italic)
{
    // These words are values kept in the record's style field and read back by SOSIStyleChecks,
    // not texts for the user. They must stay as they are and must not be translated.
    return QM_String(bold && italic ? "grassetto e corsivo" : bold ? "grassetto" : italic ? "corsivo" : "normale");
}

void SOSIStyleChecks(QM_String const& word, bool& bold, bool& italic)
{
    // The length has to match as well, so that "grassetto e corsivo", 19 characters long, is not
    // taken for "grassetto" with its 9.
    auto is = [&](char const* w) { return word.length == std::strlen(w) && SOSICompare(word, QM_String(w)) == 0; };
    if (is("normale")) {
        bold = italic = false;
    } else if (is("grassetto")) {
        bold = true;
        italic = false;
    } else if (is("corsivo")) {
        bold = false;
        italic = true;
    } else {
        // Covers the combined word and also any unknown or empty one, so both outputs are set in
        // every case.
        bold = italic = true;
    }
}

bool SOSILocSettsDlg::ShowDialog(void* record)
{
    data = static_cast<SOSICoLPData*>(record);
    if (!data)
        return false;
    return RunModal(*this, 32541, QM_GuardDialog<SOSILocSettsDlg_CallBack>);
}

void SOSILocSettsDlg::SetItems()
{
    const short d = dialogId;
    DGSetDialogTitle(d, Text(22));
    DGSetItemText(d, kDlgItemOK, QM_ToUniString(QM_FrameworkString(kQM_Text_OK)));
    DGSetItemText(d, kDlgItemCancel, QM_ToUniString(QM_FrameworkString(kQM_Text_Cancel)));
    DGSetItemText(d, 3, Text(23));
    DGSetItemText(d, 4, GS::UniString("X:"));
    DGSetItemText(d, 6, GS::UniString("Y:"));
    DGSetItemText(d, 8, GS::UniString("Z:"));
    DGSetItemText(d, 10, Text(19));
    DGSetItemText(d, 13, GS::UniString("mm"));
    DGSetItemText(d, 21, GS::UniString("mm"));
    DGSetItemText(d, 25, Text(20));
    DGSetItemText(d, 26, Text(21));
    DlgBindControl(d, 16, APIUserControlType_Pen);
    DlgBindControl(d, 24, APIUserControlType_Pen);
    DlgLoad(d, Items(), *data);
    // Font and style do not fit the plain item table: the font is a text in a pop-up, and the
    // single style word is split over two check boxes. GetItems turns both back.
    QM_Fonts::SetDlgPopUp(d, 18, data->font);
    bool bold = false, italic = false;
    SOSIStyleChecks(data->style, bold, italic);
    DGSetCheckBoxState(d, 25, bold);
    DGSetCheckBoxState(d, 26, italic);
}

void SOSILocSettsDlg::GetItems()
{
    const short d = dialogId;
    DlgStore(d, Items(), *data);
    // With nothing selected in the pop-up the position is 0, and the record keeps its font.
    if (const short at = DGPopUpGetSelected(d, 18); at > 0)
        data->font = QM_FromUniString(DGPopUpGetItemText(d, 18, at));
    data->style = SOSIStyleWord(DGGetCheckBoxState(d, 25), DGGetCheckBoxState(d, 26));
}

short SOSILocSettsDlg::MsgClick(short item) { return item == kDlgItemOK || item == kDlgItemCancel ? item : 0; }

void SOSILocSettsDlg::MsgChange(short item) { (void)DlgPenChange(dialogId, Items(), item); }
void SOSILocSettsDlg::MsgTrack(short item) { (void)DlgPenTrack(dialogId, Items(), item); }

namespace {
// The marker's place and sizes and its two pens; font and style by their own rule.
constexpr DlgItem kLocatorValues[] = {{5, 0, DlgKind::Length}, {7, 1, DlgKind::Length}, {9, 2, DlgKind::Length},
                                      {12, 3, DlgKind::Real},  {20, 4, DlgKind::Real},  {15, 5, DlgKind::Pen, 16},
                                      {23, 6, DlgKind::Pen, 24}};
}  // namespace

// Each pen entry names its number field and its control, 15 with 16 and 23 with 24. The pen
// helpers in MsgChange and MsgTrack get no more than this table and the item.
DlgTable SOSILocSettsDlg::Items() const { return kLocatorValues; }

short SOSILocSettsDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<SOSILocSettsDlg>(message, dialID, item, userData, data);
}

// Picks the dialog by the kind of import: 0 terrain, 1 objects, 2 worksheet. Each call makes a new
// dialog object that lives until the modal dialog ends, and the edited types reach the reader on
// OK. A kind without a dialog gives true, the same as an OK, so the caller goes on.
bool SOSIObjectTypesDialog(SOSIFileCls& reader)
{
    switch (reader.importKind) {
    case 0: {
        SOSIMeshDlg dlg;
        return dlg.ShowDialog(&reader);
    }
    case 1: {
        SOSIGDLDlg dlg;
        return dlg.ShowDialog(&reader);
    }
    case 2: {
        SOSI2DDlg dlg;
        return dlg.ShowDialog(&reader);
    }
    default:
        return true;
    }
}
