// The slope-range settings pair.
#include "DialogsSlope.h"

#include "EntryPoints.h"
#include "QM_Dialogs.h"
#include "QM_Fonts.h"
#include "QM_StringUnits.h"

#include "API/UserInterface.h"

namespace {

// Edits a slope-range record, made up of six limits, seven pens and the legend's settings, in two
// layouts. The range table has the same item numbers in both, while a SlopeItems carries those
// that differ, so SlopeDlgValues does the work and the two dialog classes mainly add their texts.
// Open takes the record, SetFields shows it, ReadFields collects the items in `work`, and
// FillFields moves the differences into the record and marks them in `changed`. During editing,
// Change and Track keep paired items equal, and CorrectRanges refuses limits that do not ascend.
constexpr short kCompactDialog = 32548;
constexpr short kExtendedDialog = 32537;
constexpr QM_Long kSlopeTitle = 31;  // list 32550
constexpr short kSwitch = 67;
constexpr short kLayer = 66;

// The range table, the same in both layouts.
constexpr short kLowerBounds = 7;   // 7 to 11: limits 1 to 5
// Item 19 + k edits limits[k], and item 7 + k repeats it as a text for the first five. Limit 2,
// for example, is typed in item 20 and shown again in item 8.
constexpr short kLimits = 19;       // 19 to 24: limits 1 to 6
constexpr short kTopLimit = 25;     // shows limit 6, never read
constexpr short kPenNumbers = 26;   // 26 to 32
constexpr short kPens = 33;         // 33 to 39
// Six limits divide the scale into seven parts, so there is one pen more than there are limits.
constexpr short kClasses = 7;
constexpr short kRanges = 6;

// Texts of list 32540 and list 32580.
constexpr QM_Long kIntervalsGroup = 196;
constexpr QM_Long kViewGroup = 197;
constexpr QM_Long kLegendGroup = 198;
constexpr QM_Long kFirstHeader = 199;
constexpr QM_Long kSecondHeader = 200;
constexpr QM_Long kThirdHeader = 201;
constexpr QM_Long kOutlinePen = 202;
constexpr QM_Long kZeroValues = 203;
constexpr QM_Long kView = 56;
constexpr QM_Long kIntervalsTitle = 9;
constexpr QM_Long kLegendTitle = 10;
constexpr QM_Long kErrorTitle = 54;     // list 32520
constexpr QM_Long kNotCongruent = 71;

using K = DlgKind;

// The legend's texts and font keep the record's own empty text, by the layouts' own rules.
constexpr DlgItem kCompactItems[] = {{43, 24, K::Check}, {45, 13, K::Check},     {47, 14, K::Length},
                                     {59, 19, K::Real},  {62, 20, K::Pen, 63},   {kLayer, 23, K::Layer}};
// Fields 21 and 22 have rows only here, field 24 only in the compact table. A field without a row
// is not covered by the table-driven loading and storing of that layout.
constexpr DlgItem kExtendedItems[] = {{42, 13, K::Check},    {44, 14, K::Length},   {55, 19, K::Real},
                                      {58, 20, K::Pen, 59},  {61, 21, K::Pen, 62},  {63, 22, K::Check},
                                      {kLayer, 23, K::Layer}};
// The 0 means that this layout has no frame pen control; SetFields then skips its binding.
constexpr SlopeItems kCompact{45, 47, 51, 53, 55, 57, 63, 0, kCompactItems};
constexpr SlopeItems kExtended{42, 44, 47, 49, 51, 53, 59, 62, kExtendedItems};

GS::UniString Number(short value) { return QM_ToUniString(QM_Dialog::LongToString(value, 0)); }

// An empty text read from an item is the record's own empty text, so that leaving it empty
// is no change.
QM_String TextOf(QM_String read, QM_String const& own)
{
    // Only when both are empty is the record's text returned. An emptied item over a record text
    // "A" gives the empty text, so clearing a text still counts as a change.
    return read.length == 0 && own.length == 0 ? own : read;
}

}  // namespace

// Flags 0 to 5 belong to the limits and 6 to 12 to the pens, the same places FillFields uses: a
// different third pen sets flag 8. Each of these flags is assigned, not just set, so a value equal
// to the original clears its flag.
void SlopeArrayChanges(SlopeRangeData const& original, SlopeRangeData const& record, bool (&flags)[kSlopeDlgFlags])
{
    for (short k = 0; k < kRanges; ++k)
        flags[k] = original.limits[k] != record.limits[k];
    for (short k = 0; k < kClasses; ++k)
        flags[kRanges + k] = original.colours[k] != record.colours[k];
}

// Needs a record: both ShowDialog methods turn null away before calling it. Begin comes first
// because the loop reads through `record`, and the copied limits are what CorrectRanges falls back
// on until a valid edit replaces them.
void SlopeDlgValues::Open(void* rec)
{
    Begin(rec);
    for (short k = 0; k < kRanges; ++k)
        accepted[k] = record->limits[k];
}

void SlopeDlgValues::SetFields(SlopeItems const& at)
{
    for (short k = 0; k < kClasses; ++k)
        DlgBindControl(dialogId, short(kPens + k), APIUserControlType_Pen);
    DlgBindControl(dialogId, at.textPen, APIUserControlType_Pen);
    if (at.framePen)
        DlgBindControl(dialogId, at.framePen, APIUserControlType_Pen);
    DlgBindControl(dialogId, kLayer, APIUserControlType_Layer);
    for (short k = 0; k < kRanges - 1; ++k)
        DGSetItemText(dialogId, short(kLowerBounds + k), Number(record->limits[k]));
    for (short k = 0; k < kRanges; ++k)
        DGSetItemValLong(dialogId, short(kLimits + k), record->limits[k]);
    // The sixth limit is shown twice, in its own editable item 24 and in the disabled item 25.
    DGSetItemValLong(dialogId, kTopLimit, record->limits[kRanges - 1]);
    for (short k = 0; k < kClasses; ++k) {
        DGSetItemValLong(dialogId, short(kPenNumbers + k), record->colours[k]);
        DGSetItemValLong(dialogId, short(kPens + k), record->colours[k]);
    }
    Load(at.items);
    DGSetItemText(dialogId, at.textA, QM_ToUniString(record->textA));
    DGSetItemText(dialogId, at.textB, QM_ToUniString(record->textB));
    DGSetItemText(dialogId, at.textC, QM_ToUniString(record->textC));
    QM_Fonts::SetDlgPopUp(dialogId, at.font, record->font);
    DGSetItemEnable(dialogId, kTopLimit, false);
    // The lift can be entered only while the 3D display is on; Change repeats this whenever the
    // check box changes.
    DGSetItemEnable(dialogId, at.lift, record->show3D != 0);
}

void SlopeDlgValues::ReadFields(SlopeItems const& at)
{
    for (short k = 0; k < kRanges; ++k)
        work.limits[k] = DlgValShort(dialogId, short(kLimits + k));
    // Reading the number items is enough, because Change and Track keep each number equal to its
    // pen control.
    for (short k = 0; k < kClasses; ++k)
        work.colours[k] = DlgValShort(dialogId, short(kPenNumbers + k));
    Store(at.items);
    work.textA = TextOf(QM_Dialog::GetText(dialogId, at.textA), record->textA);
    work.textB = TextOf(QM_Dialog::GetText(dialogId, at.textB), record->textB);
    work.textC = TextOf(QM_Dialog::GetText(dialogId, at.textC), record->textC);
    // Without fonts to offer the pop-up is empty and the font stays.
    if (DGPopUpGetItemCount(dialogId, at.font) > 0)
        work.font = TextOf(QM_Dialog::GetPopupText(dialogId, at.font, 0), record->font);
    else
        work.font = record->font;
}

void SlopeDlgValues::FillFields(SlopeItems const& at)
{
    // `work` must be fresh before the comparisons below, or the last edits would be missed.
    ReadFields(at);

    // Only a value that differs is written and marked. Going from 30 to 35 in limits[4] sets
    // changed[4]; a new colours[6] sets changed[12]. Nothing here clears a flag, so earlier marks
    // stay.
    for (short k = 0; k < kRanges; ++k)
        if (record->limits[k] != work.limits[k]) {
            record->limits[k] = work.limits[k];
            changed[k] = true;
        }
    for (short k = 0; k < kClasses; ++k)
        if (record->colours[k] != work.colours[k]) {
            record->colours[k] = work.colours[k];
            changed[kRanges + k] = true;
        }
    // The three texts and the font have no rows in the item tables, so they are passed on here
    // under their own field indices.
    for (short index : {15, 16, 17, 18}) {
        QM_String const& text = index == 15 ? work.textA : index == 16 ? work.textB : index == 17 ? work.textC : work.font;
        SetStrIfChg(index, text);
    }
    FillShown(at.items);
}

// Accepts or refuses the six limits as a whole. Each must be strictly greater than the one before:
// 5, 10, 10 fails at the third, since 10 < 10 is false. One bad value therefore puts all six items
// back to the last accepted set.
void SlopeDlgValues::CorrectRanges()
{
    short l[kRanges];
    bool ordered = true;
    for (short k = 0; k < kRanges; ++k) {
        l[k] = DlgValShort(dialogId, short(kLimits + k));
        // The test for k == 0 keeps l[-1] from being read, and once `ordered` is false it stays
        // false.
        ordered = ordered && (k == 0 || l[k - 1] < l[k]);
    }
    if (ordered) {
        for (short k = 0; k < kRanges; ++k)
            accepted[k] = l[k];
        for (short k = 0; k < kRanges - 1; ++k)
            DGSetItemText(dialogId, short(kLowerBounds + k), Number(l[k]));
        DGSetItemValLong(dialogId, kTopLimit, l[kRanges - 1]);
        return;
    }
    // The lower-bound texts need no reset, since an edit changes them only when the limits are
    // accepted. The items are restored before the alert, so valid limits are already in place when
    // it appears.
    for (short k = 0; k < kRanges; ++k)
        DGSetItemValLong(dialogId, short(kLimits + k), accepted[k]);
    DGSetItemValLong(dialogId, kTopLimit, accepted[kRanges - 1]);
    QM_Dialog::ShowAlert(-1, QM_FromUniString(DlgText(kDlgErrorStrings, kErrorTitle)),
                         QM_FromUniString(DlgText(kDlgErrorStrings, kNotCongruent)), QM_String());
}

// The range table is found by item number: 19 to 24 are limits, 26 to 32 pen numbers. A number
// typed in item 28 goes to pen control 33 + 28 - 26 = 35. Pens outside the table are left to
// DlgPenChange.
void SlopeDlgValues::Change(SlopeItems const& at, short item)
{
    if (item >= kLimits && item < kLimits + kRanges)
        CorrectRanges();
    else if (item >= kPenNumbers && item < kPenNumbers + kClasses)
        DGSetItemValLong(dialogId, short(kPens + item - kPenNumbers), DGGetItemValLong(dialogId, item));
    else if (item == at.show3D)
        DGSetItemEnable(dialogId, at.lift, DGGetCheckBoxState(dialogId, at.show3D));
    else
        (void)DlgPenChange(dialogId, at.items, item);
}

// The reverse of Change for pens: a choice in control 36 goes to number item 26 + 36 - 33 = 29.
void SlopeDlgValues::Track(SlopeItems const& at, short item)
{
    if (item >= kPens && item < kPens + kClasses)
        DGSetItemValLong(dialogId, short(kPenNumbers + item - kPens), DGGetItemValLong(dialogId, item));
    else
        (void)DlgPenTrack(dialogId, at.items, item);
}

// --- Compact -----------------------------------------------------------------------------------

bool CSlopeDlg::ShowDialog(void* rec)
{
    // Null has to be caught before Open, which reads the record's limits at once.
    if (!rec)
        return false;
    Open(rec);
    return DlgRunModal(*this, kCompactDialog, QM_GuardDialog<CSlopeDlg_CallBack>);
}

void CSlopeDlg::SetItems()
{
    DlgSetStdTexts(dialogId, kSlopeTitle);
    DGSetItemText(dialogId, kDlgItemHeader, DlgHeaderText());
    DGSetItemText(dialogId, 5, DlgText(kDlgHeaderStrings, kIntervalsTitle));
    DGSetItemText(dialogId, 40, DlgText(kDlgTextStrings, kView));
    DGSetItemText(dialogId, 48, DlgText(kDlgHeaderStrings, kLegendTitle));
    DGSetItemText(dialogId, 50, DlgText(kDlgTextStrings, kFirstHeader));
    DGSetItemText(dialogId, 52, DlgText(kDlgTextStrings, kSecondHeader));
    DGSetItemText(dialogId, 54, DlgText(kDlgTextStrings, kThirdHeader));
    DGSetItemText(dialogId, 60, GS::UniString("mm"));
    SetFields(kCompact);
}

DlgTable CSlopeDlg::Items() { return kCompactItems; }
void CSlopeDlg::ReadItems() { ReadFields(kCompact); }
void CSlopeDlg::GetItems() { FillFields(kCompact); }
short CSlopeDlg::MsgClick(short item) { return DlgStdClick(*this, item, kSwitch, kLayer); }
void CSlopeDlg::MsgChange(short item) { Change(kCompact, item); }
void CSlopeDlg::MsgTrack(short item) { Track(kCompact, item); }

short CSlopeDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCompactCallBack<CSlopeDlg>(message, dialID, item, userData, data);
}

// --- Extended ----------------------------------------------------------------------------------

bool SlopeRangeDlg::ShowDialog(void* rec)
{
    if (!rec)
        return false;
    Open(rec);
    return DlgRunModal(*this, kExtendedDialog, QM_GuardDialog<SlopeRangeDlg_CallBack>);
}

void SlopeRangeDlg::SetItems()
{
    DlgSetStdTexts(dialogId, kSlopeTitle);
    DlgSetBanner(dialogId, 5, gIsACNorvegian || gIsACAustrian);
    DGSetItemText(dialogId, 6, DlgText(kDlgTextStrings, kIntervalsGroup));
    DGSetItemText(dialogId, 40, DlgText(kDlgTextStrings, kViewGroup));
    DGSetItemText(dialogId, 45, DlgText(kDlgTextStrings, kLegendGroup));
    DGSetItemText(dialogId, 46, DlgText(kDlgTextStrings, kFirstHeader));
    DGSetItemText(dialogId, 48, DlgText(kDlgTextStrings, kSecondHeader));
    DGSetItemText(dialogId, 50, DlgText(kDlgTextStrings, kThirdHeader));
    DGSetItemText(dialogId, 56, GS::UniString("mm"));
    DGSetItemText(dialogId, 60, DlgText(kDlgTextStrings, kOutlinePen));
    DGSetItemText(dialogId, 63, DlgText(kDlgTextStrings, kZeroValues));
    SetFields(kExtended);
}

DlgTable SlopeRangeDlg::Items() { return kExtendedItems; }
void SlopeRangeDlg::ReadItems() { ReadFields(kExtended); }
void SlopeRangeDlg::GetItems() { FillFields(kExtended); }
short SlopeRangeDlg::MsgClick(short item) { return DlgStdClick(*this, item, kSwitch, kLayer); }
void SlopeRangeDlg::MsgChange(short item) { Change(kExtended, item); }
void SlopeRangeDlg::MsgTrack(short item) { Track(kExtended, item); }

void SlopeRangeDlg::MsgUpdate(short item, DGMessageData data)
{
    // The header item is a picture in this layout, so it is drawn here, whereas the compact layout
    // gives it a text in SetItems.
    if (item == kDlgItemHeader)
        DlgDrawPicture(data);
}

short SlopeRangeDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<SlopeRangeDlg>(message, dialID, item, userData, data);
}
