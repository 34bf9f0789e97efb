// The survey imports' settings pairs with their previews, and the results pair.
#include "DialogsImport.h"

#include "ASCFile.h"
#include "DialogsPoints.h"
#include "EntryPoints.h"
#include "ObjectLP.h"
#include "TextFile.h"
#include "TextPreview.h"

#include "QM_Dialogs.h"
#include "QM_StringUnits.h"

#include "API/UserInterface.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr short kBannerItem = 5;
constexpr short kListRowHeight = 15;
// The dialogs' code of a fixed-width face at 12 points, so that the raw rows line up.
constexpr short kRawTextFont = 12;
// The one-column list keeps this much of its width free for the scroll bar.
constexpr short kListScrollRoom = 30;

constexpr QM_Long kTextTitle = 1;
constexpr QM_Long kResultTitle = 5;
constexpr short kGridTitleStrings = 32590;
constexpr QM_Long kGridTitle = 1;

// Strings of the dialogs' texts.
constexpr QM_Long kMeterText = 219;
// The position in this table is the separator mode less one: 1 is TAB, 2 the semicolon, 3 a run of
// blanks and 4 the character in a field of its own. The pop-ups and the radio buttons both keep
// this order, so an entry's number is also its mode.
constexpr QM_Long kSeparatorCount = 4;
constexpr QM_Long kSeparatorTexts[kSeparatorCount] = {16, 17, 18, 19};
constexpr QM_Long kDecimalTexts[2] = {13, 14};
// The format pop-up's entries in the order of the extended layout's radio buttons, with their layouts.
constexpr int kFormatCount = 7;
// This table and the next two go together by index: entry 1 of the pop-up shows string 10 and
// means layout 3, and radio button 10 means the same layout. A new format needs its place in all
// three, and kFormatCount raised.
constexpr QM_Long kFormatTexts[kFormatCount] = {10, 8, 9, 204, 205, 206, 209};
constexpr int kFormatLayouts[kFormatCount] = {3, 1, 2, 4, 5, 6, 7};
constexpr short kFormatRadios[kFormatCount] = {10, 11, 12, 44, 45, 46, 47};
// The extended layouts' radio groups.
constexpr short kDotRadio = 15, kCommaRadio = 16;
constexpr short kSeparatorRadios[kSeparatorCount] = {19, 20, 21, 23};
// The compact text layout's pop-ups.
constexpr short kTextFormatPopUp = 14, kTextDecimalPopUp = 16, kTextSeparatorPopUp = 18;
// The compact grid layout's pop-ups.
constexpr short kGridDecimalPopUp = 13, kGridSeparatorPopUp = 15;

constexpr char kTab = '\t';

struct ItemText {
    short item;
    QM_Long index;
};

void SetTexts(short dialID, std::initializer_list<ItemText> texts)
{
    for (ItemText const& t : texts)
        DGSetItemText(dialID, t.item, DlgText(kDlgTextStrings, t.index));
}

// --- Shared pieces of the settings layouts ---

// The unit pop-up: meter, centimeter, millimeter, a separator line, decimal feet, decimal inches.
constexpr short kUnitEntries = 6;
// The line takes an entry number but no unit, so the units after it sit one entry further down;
// FillUnitPopUp and UnitOfEntry must agree about this.
constexpr short kUnitSeparatorEntry = 4;

void FillUnitPopUp(short dialID, short item, short unit)
{
    // The string number moves on only for real units. Entries 1 to 3 get 219 to 221, entry 4 is
    // the line, and entries 5 and 6 get 222 and 223.
    QM_Long text = kMeterText;
    for (short e = 1; e <= kUnitEntries; ++e) {
        DGPopUpInsertItem(dialID, item, DG_POPUP_BOTTOM);
        const GS::UniString shown = e == kUnitSeparatorEntry ? GS::UniString("-") : DlgText(kDlgTextStrings, text++);
        DGPopUpSetItemText(dialID, item, e, shown);
    }
    // Units 0, 1 and 2 are entries 1, 2 and 3; unit 3 is entry 5, past the line. Anything else is
    // shown as entry 6, decimal inches.
    const short entry = unit == 0 ? 1 : unit == 1 ? 2 : unit == 2 ? 3 : unit == 3 ? 5 : 6;
    DGPopUpSelectItem(dialID, item, entry);
}

// The way back from FillUnitPopUp's entries. Entry 5 gives unit 3; the line, no selection and
// entry 6 fall to the default, unit 4.
short UnitOfEntry(short entry)
{
    switch (entry) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    case 5: return 3;
    default: return 4;
    }
}

void FillPopUp(short dialID, short item, QM_Long const* texts, int count, short selected)
{
    for (int e = 0; e < count; ++e) {
        DGPopUpInsertItem(dialID, item, DG_POPUP_BOTTOM);
        DGPopUpSetItemText(dialID, item, short(e + 1), DlgText(kDlgTextStrings, texts[e]));
    }
    // The selection counts from 1. A value outside the entries, such as 0 for a format not found
    // in the tables, leaves the pop-up's selection alone.
    if (selected >= 1 && selected <= count)
        DGPopUpSelectItem(dialID, item, selected);
}

// The first character of a one-character field as the separator; 0 when it is empty or
// not a single byte of the application's encoding, which leaves the rows unsplit.
char OtherSeparator(short dialID, short item)
{
    const std::string text = DGGetItemText(dialID, item).ToUTF8();
    // The cast matters where char is signed: the first byte of a two-byte character, such as 0xC3,
    // would be negative there and pass for a plain one.
    if (text.empty() || static_cast<unsigned char>(text[0]) >= 0x80)
        return 0;
    return text[0];
}

// The counterpart of OtherSeparator: 0 is shown as an empty field, which that function reads back
// as 0.
void SetOneCharText(short dialID, short item, char c)
{
    DGSetItemText(dialID, item, c == 0 ? GS::UniString() : GS::UniString(std::string(1, c).c_str()));
}

// The point group's items beside its table (pen and layer): the overwrite box and what it governs.
struct PointItems {
    short overwrite, codeLabel, code, number;
};

// The point defaults into the lower group; the overwrite box is the reader's and already shown.
void SetPointItems(short dialID, PointItems const& at, DlgTable points, bool overwrite, PointData& data)
{
    DGSetItemText(dialID, at.code, QM_ToUniString(data.code));
    DlgLoad(dialID, points, data);
    UpdatePointCodeNum(dialID, at.number, 0, 0, data);
    for (short item : {at.codeLabel, at.code, at.number})
        DGSetItemEnable(dialID, item, overwrite);
}

// The point settings back; code and number only while overwriting, so that they stay otherwise.
void GetPointItems(short dialID, PointItems const& at, DlgTable points, bool overwrite, PointData& data)
{
    // Pen and layer are stored whatever the box says. The overwrite argument must be the new
    // value, so callers store the reader's plain items before they come here.
    DlgStore(dialID, points, data);
    if (overwrite)
        UpdatePointCodeNum(dialID, at.number, at.code, 2, data);
}

// The changes every settings layout answers alike in its point group; true when it was one.
bool PointChange(short dialID, PointItems const& at, DlgTable points, short item, PointData& data)
{
    if (item == at.overwrite) {
        // The box only changes what can be edited at this moment; the reader's own flag follows
        // when GetItems stores the plain items.
        const bool on = DGGetCheckBoxState(dialID, at.overwrite);
        for (short i : {at.codeLabel, at.code, at.number})
            DGSetItemEnable(dialID, i, on);
        return true;
    }
    if (item == at.number) {
        UpdatePointCodeNum(dialID, at.number, 0, 1, data);
        return true;
    }
    return DlgPenChange(dialID, points, item);
}

void SetRawText(short dialID, short item, std::vector<std::string> const& rows)
{
    DGSetItemFont(dialID, item, kRawTextFont);
    DGSetItemText(dialID, item, GS::UniString::FromUTF8(TextPreviewRaw(rows)));
}

// Fills the preview list: `columns` tab fields of `width` from 1 (the last one ending at
// `lastEnd`), each row split at TAB into them; with no columns one field over the list's
// width, the rows as they are.
void FillList(short dialID, short item, std::vector<std::string> const& rows, int columns, short width, short lastEnd)
{
    DGListDeleteItem(dialID, item, DG_ALL_ROWS);
    if (columns == 0) {
        short left = 0, top = 0, right = 0, bottom = 0;
        DGGetItemRect(dialID, item, &left, &top, &right, &bottom);
        DGListSetTabFieldCount(dialID, item, 1);
        // The distance is taken without its sign, then the scroll bar's room comes off: a list 400
        // wide gets a field from 0 to 370.
        DGListSetTabFieldData(dialID, item, 1, 0, short(std::abs(right - left) - kListScrollRoom), DG_IS_LEFT,
                              DG_IS_TRUNCEND, false, true);
    } else {
        DGListSetTabFieldCount(dialID, item, short(columns));
        for (int t = 0; t < columns; ++t) {
            // Five fields of 80 with lastEnd 400 run 1 to 80, 81 to 160 and so on to 321 to 400.
            // Three of 130 end with 261 to 400, so lastEnd lets the last field take up what the
            // division leaves.
            const short begin = short(1 + t * width);
            const short end = t + 1 == columns ? lastEnd : short(begin + width - 1);
            DGListSetTabFieldData(dialID, item, short(t + 1), begin, end, DG_IS_LEFT, DG_IS_TRUNCEND, false, true);
        }
    }
    short row = 0;
    for (std::string const& text : rows) {
        if (!DGListInsertItem(dialID, item, DG_LIST_BOTTOM))
            break;
        ++row;
        if (columns == 0) {
            DGListSetItemText(dialID, item, row, 1, GS::UniString::FromUTF8(text));
            continue;
        }
        std::size_t from = 0;
        // Fields are filled until the row or the columns run out. A row of two values in five
        // columns fills two and leaves three empty, and parts beyond the last column are not
        // shown.
        for (short tab = 1; tab <= columns; ++tab) {
            // Without a further TAB, the position is npos and the length asked for is larger than
            // what is left; substr then stops at the end of the row.
            const std::size_t to = text.find(kTab, from);
            DGListSetItemText(dialID, item, row, tab, GS::UniString::FromUTF8(text.substr(from, to - from)));
            if (to == std::string::npos)
                break;
            from = to + 1;
        }
    }
    DGListRedraw(dialID, item);
}

// A click on the preview list leaves no row selected.
void DeselectList(short dialID, short item)
{
    DGListSelectItem(dialID, item, 0, false);
    DGListRedraw(dialID, item);
    DGSetFocus(dialID, DG_NO_ITEM);
}

std::string PreviewNumber(double value)
{
    char out[32];
    // %g keeps six significant digits and drops trailing zeros, so 12.50 shows as 12.5 and 1234567
    // as 1.23457e+06. The text goes into the preview rows, where this is enough.
    std::snprintf(out, sizeof out, "%g", value);
    return out;
}

bool RegionalHost() { return gIsACNorvegian || gIsACAustrian; }

// --- Item tables ---

constexpr TextDlgItems kCompactText{32568, 4, 6, 9, 10, 12, 19, 20, 22, 26, 27, 28, 29, 31, 32, 34, 35, true};
// Filled by position, so the order has to follow TextDlgItems; the closing true or false is the
// compact flag that the shared methods branch on.
constexpr TextDlgItems kExtendedText{32500, 40, 7, 25, 13, 43, 22, 24, 27, 30, 31, 32, 33, 35, 36, 38, 48, false};

constexpr AscDlgItems kCompactGrid{32577, 4, 6, 9, 11, 16, 17, 19, 23, 24, 25, 26, 28, 29, 31, 0, true};
constexpr AscDlgItems kExtendedGrid{32576, 40, 7, 13, 43, 22, 24, 27, 30, 31, 32, 33, 35, 36, 38, 0, false};
constexpr short kExtendedGridSkip = 25;

// Works for the text and the grid tables alike, since both name these four members the same, and
// lets one set of point functions serve the four layouts.
template <class Items>
PointItems PointsOf(Items const& at)
{
    return {at.overwrite, at.codeLabel, at.code, at.number};
}

using K = DlgKind;

// The reader's settings that a layout shows as plain items, and its point defaults' pen and layer.
constexpr DlgItem kCompactTextValues[] = {{kCompactText.distance, 0, K::Length},
                                          {kCompactText.swap, 1, K::Check},
                                          {kCompactText.skip, 2, K::Check},
                                          {kCompactText.overwrite, 3, K::Check}};
// The keys 0 to 3 name the same settings as in the compact table. A key that differed would store
// one layout's box into another setting.
constexpr DlgItem kExtendedTextValues[] = {{kExtendedText.distance, 0, K::Length},
                                           {kExtendedText.swap, 1, K::Check},
                                           {kExtendedText.skip, 2, K::Check},
                                           {kExtendedText.overwrite, 3, K::Check}};
// The compact grid layout has no skip box.
constexpr DlgItem kCompactGridValues[] = {{kCompactGrid.distance, 0, K::Length},
                                          {kCompactGrid.swap, 1, K::Check},
                                          {kCompactGrid.overwrite, 3, K::Check}};
// The compact grid table leaves key 2 out and keeps 3 for overwriting, so the keys stay the same
// in both; skipping is then not touched by the compact layout's load and store.
constexpr DlgItem kExtendedGridValues[] = {{kExtendedGrid.distance, 0, K::Length},
                                           {kExtendedGrid.swap, 1, K::Check},
                                           {kExtendedGridSkip, 2, K::Check},
                                           {kExtendedGrid.overwrite, 3, K::Check}};

constexpr DlgItem kCompactTextPoints[] = {{kCompactText.penValue, 0, K::Pen, kCompactText.penControl},
                                          {kCompactText.layer, 1, K::Layer}};
constexpr DlgItem kExtendedTextPoints[] = {{kExtendedText.penValue, 0, K::Pen, kExtendedText.penControl},
                                           {kExtendedText.layer, 1, K::Layer}};
constexpr DlgItem kCompactGridPoints[] = {{kCompactGrid.penValue, 0, K::Pen, kCompactGrid.penControl},
                                          {kCompactGrid.layer, 1, K::Layer}};
constexpr DlgItem kExtendedGridPoints[] = {{kExtendedGrid.penValue, 0, K::Pen, kExtendedGrid.penControl},
                                           {kExtendedGrid.layer, 1, K::Layer}};

}  // namespace

// --- Text layouts ---

bool TextImportDlg::Show(void* importer, std::string const& bytes, DGDialCallBack callback)
{
    // The callbacks reach the reader and the bytes through these members, so both are set before
    // the dialog runs. Only the address of the bytes is kept; they must outlive the modal run, as
    // the caller's reference does.
    reader = static_cast<TextFileCls*>(importer);
    head = &bytes;
    if (!reader)
        return false;
    return DlgRunModal(*this, at_.dialog, callback);
}

// Gives the layout's number, not the entry's: the first entry gives 3. With nothing chosen the
// result is 0.
int TextImportDlg::GetFormat() const
{
    if (at_.compact) {
        const short e = DGPopUpGetSelected(dialogId, kTextFormatPopUp);
        return e >= 1 && e <= kFormatCount ? kFormatLayouts[e - 1] : 0;
    }
    for (int k = 0; k < kFormatCount; ++k)
        if (DGGetCheckBoxState(dialogId, kFormatRadios[k]))
            return kFormatLayouts[k];
    return 0;
}

// Reads the mode from what is on the screen, not from the reader, so a preview can follow a choice
// not yet stored. Without a choice it is mode 4, the separate character.
int TextImportDlg::ShownSeparatorMode() const
{
    if (at_.compact) {
        const short e = DGPopUpGetSelected(dialogId, kTextSeparatorPopUp);
        return e >= 1 && e <= kSeparatorCount ? e : 4;
    }
    for (int k = 0; k < kSeparatorCount; ++k)
        if (DGGetCheckBoxState(dialogId, kSeparatorRadios[k]))
            return k + 1;
    return 4;
}

void TextImportDlg::ShowSeparatorFields(int mode)
{
    // The compact layout hides both fields and then shows the one the mode needs; modes 1 and 2
    // leave neither. The extended layout keeps them in sight and greys what does not apply.
    if (at_.compact) {
        DGHideItem(dialogId, at_.minRun);
        DGHideItem(dialogId, at_.otherChar);
        if (mode == 3)
            DGShowItem(dialogId, at_.minRun);
        else if (mode == 4)
            DGShowItem(dialogId, at_.otherChar);
        return;
    }
    DGSetItemEnable(dialogId, at_.minRun, mode == 3);
    DGSetItemEnable(dialogId, at_.otherChar, mode == 4);
}

void TextImportDlg::SetFocusAsOpened() { DGSetFocus(dialogId, DG_NO_ITEM); }

void TextImportDlg::SetItems()
{
    TextFileCls& r = *reader;
    if (!at_.compact)
        DlgSetBanner(dialogId, kBannerItem, RegionalHost());
    // InitConfig comes before the loading below, because the items are to show the settings as it
    // leaves them.
    r.InitConfig(*head);
    DlgSetStdTexts(dialogId, kTextTitle);
    if (at_.compact)
        SetTexts(dialogId, {{3, 5}, {5, 208}, {7, 6}, {9, 20}, {10, 11}, {11, 218}, {13, 7}, {15, 12}, {17, 15},
                            {21, 21}, {23, 25}, {26, 23}, {27, 24}});
    else
        SetTexts(dialogId, {{6, 208}, {8, 6}, {9, 7}, {10, 10}, {11, 8}, {12, 9}, {44, 204}, {45, 205}, {46, 206},
                            {47, 209}, {13, 11}, {14, 12}, {15, 13}, {16, 14}, {18, 15}, {19, 16}, {20, 17},
                            {21, 18}, {23, 19}, {25, 20}, {26, 21}, {28, 25}, {30, 23}, {31, 24}, {39, 5},
                            {42, 218}});
    DlgBindControl(dialogId, at_.penControl, APIUserControlType_Pen);
    DlgBindControl(dialogId, at_.layer, APIUserControlType_Layer);
    DGListSetItemHeight(dialogId, at_.list, kListRowHeight);

    DlgLoad(dialogId, values_, r);
    const int mode = r.split.separatorMode;
    if (at_.compact) {
        // The pop-up is selected by entry, so the stored layout is looked up first: layout 1
        // becomes entry 2. An unknown layout stays 0 and selects nothing.
        short formatEntry = 0;
        for (int k = 0; k < kFormatCount; ++k)
            if (kFormatLayouts[k] == r.layout)
                formatEntry = short(k + 1);
        FillPopUp(dialogId, kTextFormatPopUp, kFormatTexts, kFormatCount, formatEntry);
        // The stored mark is the entry number as it stands, 1 for the point and 2 for the comma;
        // so is the separator mode on the next line.
        FillPopUp(dialogId, kTextDecimalPopUp, kDecimalTexts, 2, short(r.decimalMark));
        FillPopUp(dialogId, kTextSeparatorPopUp, kSeparatorTexts, kSeparatorCount, short(mode));
    } else {
        for (int k = 0; k < kFormatCount; ++k)
            if (kFormatLayouts[k] == r.layout)
                DGSetCheckBoxState(dialogId, kFormatRadios[k], true);
        DGSetCheckBoxState(dialogId, r.decimalMark == 2 ? kCommaRadio : kDotRadio, true);
        if (mode >= 1 && mode <= kSeparatorCount)
            DGSetCheckBoxState(dialogId, kSeparatorRadios[mode - 1], true);
    }
    ShowSeparatorFields(mode);
    if (mode == 3)
        DGSetItemValLong(dialogId, at_.minRun, Int32(r.split.minimumBlankRun));
    if (mode == 4)
        SetOneCharText(dialogId, at_.otherChar, r.split.separator);

    FillUnitPopUp(dialogId, at_.unit, r.unit);
    SetPointItems(dialogId, PointsOf(at_), points_, r.overwriteCode, r.pointDefaults);
    // The preview comes last: it reads the skip, swap and format items, which must hold their
    // values by then. The first true makes it use the reader's stored separator in place of the
    // shown one.
    UpdPreview(true, true);
}

void TextImportDlg::GetItems()
{
    TextFileCls& r = *reader;
    // This goes first, because GetPointItems below decides by the overwriteCode that it stores.
    DlgStore(dialogId, values_, r);
    if (at_.compact)
        r.unit = UnitOfEntry(DGPopUpGetSelected(dialogId, at_.unit));
    GetPointItems(dialogId, PointsOf(at_), points_, r.overwriteCode, r.pointDefaults);
    r.layout = GetFormat();
    // Only the point is asked for; anything else, an empty selection included, counts as the
    // comma, 2.
    r.decimalMark = (at_.compact ? DGPopUpGetSelected(dialogId, kTextDecimalPopUp) == 1
                                 : DGGetCheckBoxState(dialogId, kDotRadio))
                        ? 1
                        : 2;
    // TAB is the starting value, so modes 1 and 3 need no separator line of their own: mode 3
    // keeps TAB and adds the shortest run of blanks. Mode 2 puts in the semicolon, and mode 4 the
    // typed character or 0.
    r.split.separator = kTab;
    r.split.separatorMode = ShownSeparatorMode();
    if (r.split.separatorMode == 3)
        r.split.minimumBlankRun = DGGetItemValLong(dialogId, at_.minRun);
    else if (r.split.separatorMode == 2)
        r.split.separator = ';';
    else if (r.split.separatorMode == 4)
        r.split.separator = OtherSeparator(dialogId, at_.otherChar);
}

void TextImportDlg::UpdPreview(bool firstRefresh, bool withRawText)
{
    std::vector<std::string> rows;
    // The rows are cut from the head again at each refresh, as DoPreview changes them, and the
    // skip box is read from the dialog because the reader may not have it yet.
    TextFileCls::ReadFile5Rows(*head, DGGetCheckBoxState(dialogId, at_.skip), rows);
    // The raw text must be taken before DoPreview, which works in the same rows.
    if (withRawText)
        SetRawText(dialogId, at_.raw, rows);
    DoPreview(rows, firstRefresh);
}

void TextImportDlg::DoPreview(std::vector<std::string>& rows, bool firstRefresh)
{
    // The shown mode and separator are tried on a copy and reach the reader through GetItems. The
    // shortest blank run is the exception and is written to the reader at once.
    ImportSplit split = reader->split;
    if (!firstRefresh) {
        split.separatorMode = ShownSeparatorMode();
        split.separator = kTab;
        if (split.separatorMode == 3) {
            split.minimumBlankRun = DGGetItemValLong(dialogId, at_.minRun);
            reader->split.minimumBlankRun = split.minimumBlankRun;
        } else if (split.separatorMode == 2) {
            split.separator = ';';
        } else if (split.separatorMode == 4) {
            split.separator = OtherSeparator(dialogId, at_.otherChar);
        }
    }
    // The unit comes from the reader and the format and swap from the items, so a change of unit
    // has to be stored before the preview runs.
    const bool columns = TextPreviewColumns(rows, split, GetFormat(), DGGetCheckBoxState(dialogId, at_.swap),
                                            ImportUnitFactor(reader->unit));
    // Five fields fill the list's 400 when the rows could be split; otherwise 0 asks for the
    // one-field form with the rows as they are.
    FillList(dialogId, at_.list, rows, columns ? 5 : 0, 80, 400);
}

namespace {

// OK, Cancel and the layout switch (0: none) of an import layout; any other click is a
// change: radio buttons report their choice as a click, and a list may report a row's.
template <class Dlg>
short ImportClick(Dlg& dlg, short item, short layer, short layoutSwitch)
{
    if (item == kDlgItemOK)
        return DlgOKClick(dlg, layer);
    if (item == kDlgItemCancel)
        return DlgCancelClick(dlg);
    if (layoutSwitch != 0 && item == layoutSwitch) {
        // The settings are stored before the switch so that the other layout loads them from the
        // shared reader.
        dlg.GetItems();
        return DlgSwitchClick(dlg);
    }
    dlg.MsgChange(item);
    return 0;
}

}  // namespace

short TextImportDlg::MsgClick(short item) { return ImportClick(*this, item, at_.layer, at_.layoutSwitch); }

void TextImportDlg::MsgChange(short item)
{
    const short d = dialogId;
    // The list, the point group, the unit and the swap box each return once they have answered, so
    // that an item is handled in one place and the preview is built at most once for a change.
    if (item == at_.list) {
        DeselectList(d, at_.list);
        return;
    }
    if (PointChange(d, PointsOf(at_), points_, item, reader->pointDefaults))
        return;
    if (item == at_.unit) {
        reader->unit = UnitOfEntry(DGPopUpGetSelected(d, at_.unit));
        UpdPreview(false, false);
        return;
    }
    if (item == at_.swap) {
        UpdPreview(false, false);
        SetFocusAsOpened();
        return;
    }
    // In the compact layout the format is one pop-up; in the extended one it may be one of seven
    // buttons, so the item is looked up in the table.
    const bool format = at_.compact ? item == kTextFormatPopUp
                                    : std::find(std::begin(kFormatRadios), std::end(kFormatRadios), item) !=
                                          std::end(kFormatRadios);
    const bool separator = at_.compact ? item == kTextSeparatorPopUp
                                       : std::find(std::begin(kSeparatorRadios), std::end(kSeparatorRadios), item) !=
                                             std::end(kSeparatorRadios);
    if (separator)
        ShowSeparatorFields(ShownSeparatorMode());
    // The decimal mark is not in this list because DoPreview does not use it; GetItems reads it.
    if (format || separator || item == at_.minRun || item == at_.otherChar || item == at_.skip)
        UpdPreview(false, false);
}

// The text layouts have their pen only in the points table, so that table is enough.
void TextImportDlg::MsgTrack(short item) { (void)DlgPenTrack(dialogId, points_, item); }

CTXTDlg::CTXTDlg() : TextImportDlg(kCompactText, kCompactTextValues, kCompactTextPoints) {}

bool CTXTDlg::ShowDialog(void* importer, std::string const& bytes)
{
    return Show(importer, bytes, QM_GuardDialog<CTXTDlg_CallBack>);
}

short CTXTDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<CTXTDlg>(message, dialID, item, userData, data);
}

TextFileDlg::TextFileDlg() : DlgPictured(kExtendedText, kExtendedTextValues, kExtendedTextPoints) {}

bool TextFileDlg::ShowDialog(void* importer, std::string const& bytes)
{
    return Show(importer, bytes, QM_GuardDialog<TextFileDlg_CallBack>);
}

short TextFileDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<TextFileDlg>(message, dialID, item, userData, data);
}

bool TextFileDlgHandleExit(TextFileCls& reader, std::string const& head)
{
    // Set once, outside the loop: a change of layout opens the second dialog without setting
    // either of them anew.
    reader.autoDetect = true;
    reader.position = 0;
    CTXTDlg compact;
    TextFileDlg extended;
    return !DlgSwitchLoop(
        compact, extended,
        [&](bool onCompact) {
            return onCompact ? compact.ShowDialog(&reader, head) : extended.ShowDialog(&reader, head);
        },
        [](bool) {});
}

// --- Grid layouts ---

bool AscImportDlg::Show(void* importer, std::string const& bytes, DGDialCallBack callback)
{
    reader = static_cast<ASCFile::ASCFileCls*>(importer);
    head = &bytes;
    if (!reader)
        return false;
    return DlgRunModal(*this, at_.dialog, callback);
}

int AscImportDlg::ShownSeparatorMode() const
{
    if (at_.compact) {
        const short e = DGPopUpGetSelected(dialogId, kGridSeparatorPopUp);
        return e >= 1 && e <= kSeparatorCount ? e : 4;
    }
    for (int k = 0; k < kSeparatorCount; ++k)
        if (DGGetCheckBoxState(dialogId, kSeparatorRadios[k]))
            return k + 1;
    return 4;
}

void AscImportDlg::SetItems()
{
    ASCFile::ASCFileCls& r = *reader;
    const short d = dialogId;
    if (!at_.compact)
        DlgSetBanner(d, kBannerItem, RegionalHost());
    r.InitConfig(*head);
    DlgSetStdTexts(d, kTextTitle);
    // Set after DlgSetStdTexts, which is called with the text import's title number, so that the
    // grid title is the one that stays.
    DGSetDialogTitle(d, DlgText(kGridTitleStrings, kGridTitle));
    if (at_.compact)
        SetTexts(d, {{3, 5}, {5, 208}, {7, 6}, {9, 11}, {10, 218}, {12, 12}, {14, 15}, {18, 21}, {20, 25}, {23, 23},
                     {24, 24}});
    else
        SetTexts(d, {{6, 208}, {8, 6}, {9, 7}, {10, 10}, {11, 8}, {12, 9}, {44, 204}, {45, 205}, {46, 206}, {47, 209},
                     {13, 11}, {14, 12}, {15, 13}, {16, 14}, {18, 15}, {19, 16}, {20, 17}, {21, 18}, {23, 19},
                     {25, 20}, {26, 21}, {28, 25}, {30, 23}, {31, 24}, {39, 5}, {42, 218}});
    DlgBindControl(d, at_.penControl, APIUserControlType_Pen);
    DlgBindControl(d, at_.layer, APIUserControlType_Layer);
    DGListSetItemHeight(d, at_.list, kListRowHeight);

    DlgLoad(d, values_, r);
    const int mode = r.split.separatorMode;
    if (at_.compact) {
        FillPopUp(d, kGridDecimalPopUp, kDecimalTexts, 2, short(r.decimalMark));
        FillPopUp(d, kGridSeparatorPopUp, kSeparatorTexts, kSeparatorCount, short(mode));
        DGHideItem(d, at_.minRun);
        DGHideItem(d, at_.otherChar);
        if (mode == 3)
            DGShowItem(d, at_.minRun);
        else if (mode == 4)
            DGShowItem(d, at_.otherChar);
    } else {
        DGDisableItem(d, at_.otherChar);
        DGDisableItem(d, at_.minRun);
        // A mark that is neither 1 nor 2 leaves both buttons off here, while the text layout would
        // check the point.
        if (r.decimalMark == 1 || r.decimalMark == 2)
            DGSetCheckBoxState(d, r.decimalMark == 2 ? kCommaRadio : kDotRadio, true);
        if (mode >= 1 && mode <= kSeparatorCount)
            DGSetCheckBoxState(d, kSeparatorRadios[mode - 1], true);
        DGSetItemEnable(d, at_.minRun, mode == 3);
        DGSetItemEnable(d, at_.otherChar, mode == 4);
    }
    if (mode == 3)
        DGSetItemValLong(d, at_.minRun, Int32(r.split.minimumBlankRun));
    if (mode == 4)
        SetOneCharText(d, at_.otherChar, r.split.separator);
    FillUnitPopUp(d, at_.unit, r.unit);
    SetPointItems(d, PointsOf(at_), points_, r.overwriteCode, r.pointDefaults);
    UpdPreview(true, true);
}

void AscImportDlg::GetItems()
{
    ASCFile::ASCFileCls& r = *reader;
    const short d = dialogId;
    DlgStore(d, values_, r);
    if (at_.compact)
        r.unit = UnitOfEntry(DGPopUpGetSelected(d, at_.unit));
    r.decimalMark =
        (at_.compact ? DGPopUpGetSelected(d, kGridDecimalPopUp) == 1 : DGGetCheckBoxState(d, kDotRadio)) ? 1 : 2;
    r.split.separator = kTab;
    r.split.separatorMode = ShownSeparatorMode();
    if (r.split.separatorMode == 3)
        r.split.minimumBlankRun = DGGetItemValLong(d, at_.minRun);
    else if (r.split.separatorMode == 2)
        r.split.separator = ';';
    else if (r.split.separatorMode == 4)
        r.split.separator = OtherSeparator(d, at_.otherChar);
    GetPointItems(d, PointsOf(at_), points_, r.overwriteCode, r.pointDefaults);
}

void AscImportDlg::UpdPreview(bool storedSeparator, bool showRawText)
{
    std::vector<std::string> rows;
    kvinput::Failure why;
    (void)reader->ReadFile5Rows(*head, rows, why);  // a malformed header previews no row
    if (showRawText)
        SetRawText(dialogId, at_.raw, rows);
    DoPreview(rows, storedSeparator);
}

void AscImportDlg::DoPreview(std::vector<std::string>& rows, bool storedSeparator)
{
    ASCFile::ASCFileCls& r = *reader;
    const short d = dialogId;
    // The first preview takes the separator from the reader; later ones work it out from the
    // items, without storing it.
    char separator = r.split.separator;
    if (!storedSeparator) {
        const int mode = ShownSeparatorMode();
        if (mode == 1) {
            separator = kTab;
        } else if (mode == 2) {
            separator = ';';
        } else if (mode == 3) {
            // Runs of blanks are handled in two ways: the compact layout splits at the blank
            // itself, the extended one at the TABs that BlanksToTAB puts in below.
            separator = at_.compact ? ' ' : kTab;
            // Stored before BlanksToTAB runs, as that is called on the reader's own split.
            r.split.minimumBlankRun = DGGetItemValLong(d, at_.minRun);
        } else {
            separator = OtherSeparator(d, at_.otherChar);
        }
    }
    if (!at_.compact)
        for (std::string& row : rows)
            r.split.BlanksToTAB(row);
    // A single row with the separator is enough for columns. Separator 0 means none could be read
    // from the field, and the rows then go into the list unsplit.
    const bool columns = separator != 0 && std::any_of(rows.begin(), rows.end(), [separator](std::string const& row) {
                             return row.find(separator) != std::string::npos;
                         });
    if (!columns) {
        FillList(d, at_.list, rows, 0, 0, 0);
        return;
    }
    const double f = ImportUnitFactor(r.unit);
    const bool reversed = DGGetCheckBoxState(d, at_.swap);
    std::vector<std::string> fields;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (at_.compact) {
            ImportRowToData(rows[i].c_str(), separator, fields);
            // The coordinates come from the header and the row's place: with xllcorner 1000,
            // cellsize 25 and factor 1 the rows get 1000, 1025, 1050 and so on, beside a fixed
            // yllcorner. Swapping exchanges the two columns; the height stays third.
            const double a = (r.header.xllcorner + double(i) * r.header.cellsize) * f;
            const double b = r.header.yllcorner * f;
            const double z = QM_String::ToDouble(fields.empty() ? "" : fields[0].c_str()) * f;
            rows[i] = PreviewNumber(reversed ? b : a) + kTab + PreviewNumber(reversed ? a : b) + kTab +
                      PreviewNumber(z);
        } else {
            // The extended layout reads the row's own fields as coordinates and rewrites the row
            // in place, joined by TAB, as FillList expects.
            ASCFileDlg::DoPreview(separator, reversed, f, rows[i]);
        }
    }
    // The compact rows' three values get three wide fields. The extended layout's three values get
    // five fields, of which the last two stay empty.
    if (at_.compact)
        FillList(d, at_.list, rows, 3, 130, 400);
    else
        FillList(d, at_.list, rows, 5, 80, 400);
}

short AscImportDlg::MsgClick(short item) { return ImportClick(*this, item, at_.layer, at_.layoutSwitch); }

void AscImportDlg::MsgChange(short item)
{
    const short d = dialogId;
    if (item == at_.list) {
        DeselectList(d, at_.list);
        return;
    }
    if (PointChange(d, PointsOf(at_), points_, item, reader->pointDefaults))
        return;
    if (item == at_.unit) {
        reader->unit = UnitOfEntry(DGPopUpGetSelected(d, at_.unit));
        UpdPreview(false, false);
        return;
    }
    if (item == at_.swap) {
        UpdPreview(false, false);
        DGSetFocus(d, DG_NO_ITEM);
        return;
    }
    if (at_.compact && item == kGridSeparatorPopUp) {
        const int mode = ShownSeparatorMode();
        DGHideItem(d, at_.minRun);
        DGHideItem(d, at_.otherChar);
        if (mode == 3)
            DGShowItem(d, at_.minRun);
        else if (mode == 4)
            DGShowItem(d, at_.otherChar);
        UpdPreview(false, false);
        return;
    }
    if (!at_.compact &&
        std::find(std::begin(kSeparatorRadios), std::end(kSeparatorRadios), item) != std::end(kSeparatorRadios)) {
        const int mode = ShownSeparatorMode();
        DGSetItemEnable(d, at_.minRun, mode == 3);
        DGSetItemEnable(d, at_.otherChar, mode == 4);
        UpdPreview(false, false);
        return;
    }
    if (item == at_.minRun || item == at_.otherChar || (!at_.compact && item == kExtendedGridSkip))
        UpdPreview(false, false);
}

void AscImportDlg::MsgTrack(short item) { (void)DlgPenTrack(dialogId, points_, item); }

CASCDlg::CASCDlg() : AscImportDlg(kCompactGrid, kCompactGridValues, kCompactGridPoints) {}

bool CASCDlg::ShowDialog(void* importer, std::string const& bytes)
{
    return Show(importer, bytes, QM_GuardDialog<CASCDlg_CallBack>);
}

short CASCDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<CASCDlg>(message, dialID, item, userData, data);
}

ASCFileDlg::ASCFileDlg() : DlgPictured(kExtendedGrid, kExtendedGridValues, kExtendedGridPoints) {}

bool ASCFileDlg::ShowDialog(void* importer, std::string const& bytes)
{
    return Show(importer, bytes, QM_GuardDialog<ASCFileDlg_CallBack>);
}

void ASCFileDlg::DoPreview(char separator, bool reversed, double const& factor, std::string& row)
{
    std::vector<std::string> fields;
    ImportRowToData(row.c_str(), separator, fields);
    const std::size_t n = fields.size();
    // A missing field stands as 0.0, so a short row still gives numbers.
    auto field = [&](std::size_t k) { return k < n ? fields[k] : std::string("0.0"); };
    std::string x, y, z;
    // With three or more fields the first three are used and the rest ignored: 10;20;5 swapped
    // with factor 0.01 becomes 0.2, 0.1 and 0.05.
    if (n >= 3) {
        x = field(reversed ? 1 : 0);
        y = field(reversed ? 0 : 1);
        z = field(2);
    } else {
        // One or two fields have no height. A single 7 becomes x, or y when swapped, with 0.0 in
        // the other; two fields trade places when swapped; a row without fields gives zeros.
        x = reversed ? (n == 2 ? field(1) : std::string("0.0")) : field(0);
        y = reversed ? field(0) : (n == 2 ? field(1) : std::string("0.0"));
        z = "0.0";
    }
    row = PreviewNumber(QM_String::ToDouble(x.c_str()) * factor) + kTab +
          PreviewNumber(QM_String::ToDouble(y.c_str()) * factor) + kTab +
          PreviewNumber(QM_String::ToDouble(z.c_str()) * factor);
}

short ASCFileDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<ASCFileDlg>(message, dialID, item, userData, data);
}

bool ASCFileDlgHandleExit(ASCFile::ASCFileCls& reader, std::string const& head)
{
    reader.autoDetect = true;
    reader.position = 0;
    CASCDlg compact;
    ASCFileDlg extended;
    return !DlgSwitchLoop(
        compact, extended,
        [&](bool onCompact) {
            return onCompact ? compact.ShowDialog(&reader, head) : extended.ShowDialog(&reader, head);
        },
        [](bool) {});
}

// --- Results ---

namespace {

constexpr ResultDlgItems kCompactResult{32569, 6,  8,  10, 11, 12, 13, 14, 17, 20, 22, 24, 26, 27, 28, 18,
                                        29,    30, 31, 32, 33, true};
constexpr ResultDlgItems kExtendedResult{32501, 8,  10, 12, 13, 14, 15, 16, 18, 21, 22, 25, 26, 27, 28, 30,
                                         32,    34, 36, 38, 39, false};
constexpr short kKindIcon = 4;
constexpr short kTextFileIcon = 32502, kOtherFileIcon = 32503;
constexpr short kTerrainLowerLeft = 32535, kTerrainUpperRight = 32536;
constexpr short kAreaLowerLeft = 32537, kAreaUpperRight = 32538;
constexpr QM_Long kImportAreaHeader = 32;

// The import area's box; its bounds move with the offset by their own rule.
constexpr DlgItem kCompactResultValues[] = {{kCompactResult.areaCheck, 0, DlgKind::Check}};
constexpr DlgItem kExtendedResultValues[] = {{kExtendedResult.areaCheck, 0, DlgKind::Check}};

void SetImage(short dialID, short item, short image)
{
    DGSetItemImage(dialID, item, ACAPI_GetOwnResModule(), image);
}

}  // namespace

QM_String ImportCountText(std::int64_t value) { return QM_String(std::to_string(value).c_str()); }

bool ResultImportDlg::Show(void* importer, DGDialCallBack callback)
{
    // A void pointer is only rightly turned back into the type it was made from, so callers have
    // to pass a BaseFileCls*, not a pointer to a class derived from it.
    reader = static_cast<BaseFileCls*>(importer);
    if (!reader)
        return false;
    return DlgRunModal(*this, at_.dialog, callback);
}

void ResultImportDlg::ShowArea(bool limited)
{
    const short d = dialogId;
    const short area[] = {at_.areaXmin, at_.areaYmin, at_.areaXmax, at_.areaYmax};
    // The compact layout shows either the terrain's extent or the import area; the extended one
    // shows both and only greys the area.
    if (at_.compact) {
        for (short item : {at_.xmin, at_.ymin, at_.xmax, at_.ymax}) {
            if (limited)
                DGHideItem(d, item);
            else
                DGShowItem(d, item);
        }
        // Both maxima follow from the extent and the offset, so they are for reading; the user
        // types the minima.
        if (!limited) {
            DGDisableItem(d, at_.xmax);
            DGDisableItem(d, at_.ymax);
        }
        for (short item : area) {
            if (limited)
                DGShowItem(d, item);
            else
                DGHideItem(d, item);
        }
    } else {
        for (short item : area)
            DGSetItemEnable(d, item, limited);
    }
    SetImage(d, at_.lowerLeft, limited ? kAreaLowerLeft : kTerrainLowerLeft);
    SetImage(d, at_.upperRight, limited ? kAreaUpperRight : kTerrainUpperRight);
}

void ResultImportDlg::SetItems()
{
    BaseFileCls& r = *reader;
    const short d = dialogId;
    if (!at_.compact)
        DlgSetBanner(d, kBannerItem, RegionalHost());
    DlgSetStdTexts(d, kResultTitle);
    if (at_.compact) {
        SetTexts(d, {{3, 25}, {5, 26}, {7, 27}, {9, 28}, {11, 169}, {14, 29}, {15, 30}, {17, 178}});
        DGSetItemText(d, at_.areaCheck, DlgText(kDlgHeaderStrings, kImportAreaHeader));
        DGSetItemText(d, 19, GS::UniString("x min:"));
        DGSetItemText(d, 21, GS::UniString("y min:"));
        DGSetItemText(d, 23, GS::UniString("x max:"));
        DGSetItemText(d, 25, GS::UniString("y max:"));
    } else {
        SetTexts(d, {{6, 25}, {7, 26}, {9, 27}, {11, 28}, {13, 169}, {16, 29}, {17, 30}, {18, 178}, {29, 32},
                     {30, 33}});
        DGSetItemText(d, 19, GS::UniString("x min:"));
        DGSetItemText(d, 20, GS::UniString("y min:"));
        DGSetItemText(d, 23, GS::UniString("x max:"));
        DGSetItemText(d, 24, GS::UniString("y max:"));
        DGSetItemText(d, 31, GS::UniString("xmin"));
        DGSetItemText(d, 33, GS::UniString("ymin"));
        DGSetItemText(d, 35, GS::UniString("xmax"));
        DGSetItemText(d, 37, GS::UniString("ymax"));
    }
    // Cleared at each opening, so a click on the again item in an earlier run does not count for
    // this one.
    r.importAgain = false;
    DGSetItemText(d, at_.read, QM_ToUniString(ImportCountText(r.read)));
    DGSetItemText(d, at_.kept, QM_ToUniString(ImportCountText(r.imported)));
    DGSetItemText(d, at_.skipped, QM_ToUniString(ImportCountText(r.read - r.imported)));
    // Strictly more than the limit: a terrain exactly at it still shows the two icons. Beyond it
    // the warning takes their place.
    const bool complex = r.imported > kImportComplexTerrain;
    for (short icon : {at_.icon1, at_.icon2}) {
        if (complex)
            DGHideItem(d, icon);
        else
            DGShowItem(d, icon);
    }
    if (complex)
        DGShowItem(d, at_.warning);
    else
        DGHideItem(d, at_.warning);
    DlgLoad(d, values_, r);
    SetBoxes();
    ShowArea(r.limited);
    if (!at_.compact) {
        // ShowArea leaves these two alone in the extended layout, so they are disabled here.
        DGDisableItem(d, at_.xmax);
        DGDisableItem(d, at_.ymax);
        SetImage(d, kKindIcon, r.kind == 0 ? kTextFileIcon : kOtherFileIcon);
    }
}

void ResultImportDlg::SetBoxes()
{
    BaseFileCls const& r = *reader;
    const short d = dialogId;
    // The reader keeps full coordinates and the boxes show them less the offset: 500120 with an
    // offset of 500000 reads 120. ReadArea adds it back.
    DGSetItemValDouble(d, at_.xmin, r.extent.xmin - r.offsetX);
    DGSetItemValDouble(d, at_.ymin, r.extent.ymin - r.offsetY);
    DGSetItemValDouble(d, at_.xmax, r.extent.xmax - r.offsetX);
    DGSetItemValDouble(d, at_.ymax, r.extent.ymax - r.offsetY);
    DGSetItemValDouble(d, at_.areaXmin, r.area.xmin - r.offsetX);
    DGSetItemValDouble(d, at_.areaYmin, r.area.ymin - r.offsetY);
    DGSetItemValDouble(d, at_.areaXmax, r.area.xmax - r.offsetX);
    DGSetItemValDouble(d, at_.areaYmax, r.area.ymax - r.offsetY);
}

void ResultImportDlg::ReadArea()
{
    BaseFileCls& r = *reader;
    const short d = dialogId;
    DlgStore(d, values_, r);
    // The offset must be the one the boxes were filled with, which holds because the methods here
    // refresh the boxes after each change of it.
    r.area.xmin = DGGetItemValDouble(d, at_.areaXmin) + r.offsetX;
    r.area.ymin = DGGetItemValDouble(d, at_.areaYmin) + r.offsetY;
    r.area.xmax = DGGetItemValDouble(d, at_.areaXmax) + r.offsetX;
    r.area.ymax = DGGetItemValDouble(d, at_.areaYmax) + r.offsetY;
}

void ResultImportDlg::GetItems() { ReadArea(); }

short ResultImportDlg::MsgClick(short item)
{
    BaseFileCls& r = *reader;
    if (item == kDlgItemOK)
        return kDlgItemOK;
    if (item == kDlgItemCancel)
        return DlgCancelClick(*this);
    if (item == at_.again) {
        // The dialog ends as with OK, so the flag is what tells the caller that another import is
        // wanted.
        r.importAgain = true;
        return kDlgItemOK;
    }
    if (item == at_.previous) {
        // gOffset replaces the offset alone; extent and area keep their full coordinates, so
        // filling the boxes again is all that is needed.
        r.offsetX = gOffset.x;
        r.offsetY = gOffset.y;
        SetBoxes();
        return 0;
    }
    if (item == at_.layoutSwitch) {
        ReadArea();
        return DlgSwitchClick(*this);
    }
    return 0;
}

void ResultImportDlg::MsgChange(short item)
{
    BaseFileCls& r = *reader;
    const short d = dialogId;
    if (item == at_.areaCheck) {
        // Only the display follows the box here; ReadArea stores it.
        ShowArea(DGGetCheckBoxState(d, at_.areaCheck));
        return;
    }
    if (item == at_.xmin) {
        // The typed minimum says what the terrain's edge should read, which fixes the offset: with
        // extent.xmin at 500000 and 100 typed, offsetX becomes 499900 and an xmax of 500120 reads
        // 220. The typed box itself is left as it is.
        r.offsetX = r.extent.xmin - DGGetItemValDouble(d, at_.xmin);
        DGSetItemValDouble(d, at_.xmax, r.extent.xmax - r.offsetX);
        DGSetItemValDouble(d, at_.areaXmin, r.area.xmin - r.offsetX);
        DGSetItemValDouble(d, at_.areaXmax, r.area.xmax - r.offsetX);
        return;
    }
    if (item == at_.ymin) {
        r.offsetY = r.extent.ymin - DGGetItemValDouble(d, at_.ymin);
        DGSetItemValDouble(d, at_.ymax, r.extent.ymax - r.offsetY);
        DGSetItemValDouble(d, at_.areaYmin, r.area.ymin - r.offsetY);
        DGSetItemValDouble(d, at_.areaYmax, r.area.ymax - r.offsetY);
        return;
    }
    if (item == at_.areaXmin || item == at_.areaXmax) {
        // Either end passes both, along with the extent's boxes, the offset and the stored area,
        // so the pair is treated as one range. The y pair below does the same with its own offset.
        DlgMendRange(dialogId, at_.areaXmin, at_.areaXmax, at_.xmin, at_.xmax, r.offsetX, r.area.xmin, r.area.xmax);
        return;
    }
    if (item == at_.areaYmin || item == at_.areaYmax)
        DlgMendRange(dialogId, at_.areaYmin, at_.areaYmax, at_.ymin, at_.ymax, r.offsetY, r.area.ymin, r.area.ymax);
}

CResultDlg::CResultDlg() : ResultImportDlg(kCompactResult, kCompactResultValues) {}

bool CResultDlg::ShowDialog(void* importer) { return Show(importer, QM_GuardDialog<CResultDlg_CallBack>); }

short CResultDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<CResultDlg>(message, dialID, item, userData, data);
}

FileResultDlg::FileResultDlg() : DlgPictured(kExtendedResult, kExtendedResultValues) {}

bool FileResultDlg::ShowDialog(void* importer) { return Show(importer, QM_GuardDialog<FileResultDlg_CallBack>); }

short FileResultDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<FileResultDlg>(message, dialID, item, userData, data);
}
