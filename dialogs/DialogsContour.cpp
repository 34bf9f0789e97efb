// The contour-line settings pair.
#include "DialogsContour.h"

#include "EntryPoints.h"
#include "Errors.h"
#include "Main.h"
#include "QM_Dialogs.h"
#include "QM_Image.h"
#include "QM_LibPart.h"
#include "QM_StringUnits.h"

#include "API/UserInterface.h"

#include <cstdio>
#include <utility>

namespace {

// Runs two modal dialog pairs, each with a compact and an extended layout: one for contour-line
// settings, one for points and constraints made from contour lines. ShowDialog takes the record
// and starts the layout's callback; SetItems then writes the texts, binds the controls and loads
// the record through a table of items. Changes and clicks go to shared base methods that get the
// layout's item numbers in a constant structure, so a layout consists mainly of its tables and
// texts. The first pair also bounds the altitude range by the terrain and switches the primary
// lines' items on and off.
constexpr short kCompactDialog = 32549;
constexpr short kExtendedDialog = 32506;
constexpr QM_Long kContourTitle = 8;
// Both layouts of the settings pair carry the switch and the layer under these numbers; the
// elements pair has its own in its structures.
constexpr short kSwitch = 36;
constexpr short kLayer = 35;

// Compact layout; a field stands on the line of its label.
enum CompactItem : short {
    kCRange = 6, kCPrimaryTitle = 7,
    kCFirstText = 9, kCFirst = 10,
    kCFinalText = 11, kCFinal = 12,
    kCStepText = 13, kCEquidistance = 14,
    kCLineType = 15, kCPenNumber = 17, kCPen = 18,
    kC2D = 20, kC3D = 22,
    kCSecondaryTitle = 23, kCPeriodText = 25, kCPeriod = 26,
    kCMainPenNumber = 29, kCMainPen = 30, kCMain = 32,
};

// Extended layout, likewise.
enum ExtendedItem : short {
    // The picture and banner numbers also serve the extended layout of the elements pair further
    // down, so a change here reaches both dialogs.
    kEPicture = 3, kEBanner = 5, kEAltitudes = 6,
    kEFirstText = 7, kEFirst = 8,
    kEFinalText = 9, kEFinal = 10,
    kEStepText = 11, kEEquidistance = 12,
    kEPrimaryGroup = 13, kEMain = 15, kEMainPenNumber = 17, kEMainPen = 18,
    kEPeriodText = 19, kEPeriod = 20,
    kEView = 22, kE2D = 24, kESection = 26, kE3D = 28,
    kEPenNumber = 30, kEPen = 31, kELineType = 32,
};

constexpr QM_Long kAltitudesText = 40;  // list 32540
constexpr QM_Long kFirstAltitude = 41;
constexpr QM_Long kFinalAltitude = 42;
constexpr QM_Long kEquidistance = 44;
constexpr QM_Long kPrimaryContours = 45;
constexpr QM_Long kStep = 46;
constexpr QM_Long kView = 56;
constexpr QM_Long kPrimaryLines = 11;    // list 32580
constexpr QM_Long kSecondaryLines = 12;
constexpr QM_Long kTerrainText = 13;

using K = DlgKind;

// Each row names the dialog item, the index of its field in DlgFields<ContourLineData> and the
// kind of value. Pen rows add the pen control that belongs to the number field, such as 17 with
// 18. Field 8, showSection, has no row because this layout has no item for it.
constexpr DlgItem kCompactItems[] = {
    {kCFirst, 0, K::Length},       {kCFinal, 1, K::Length},      {kCEquidistance, 2, K::Length},
    {kLayer, 3, K::Layer},         {kCLineType, 4, K::LineType}, {kCPenNumber, 5, K::Pen, kCPen},
    {kC2D, 6, K::Check},           {kC3D, 7, K::Check},          {kCMain, 9, K::Check},
    {kCMainPenNumber, 10, K::Pen, kCMainPen}, {kCPeriod, 11, K::Integer}};
constexpr DlgItem kExtendedItems[] = {
    {kEFirst, 0, K::Length},       {kEFinal, 1, K::Length},      {kEEquidistance, 2, K::Length},
    {kLayer, 3, K::Layer},         {kELineType, 4, K::LineType}, {kEPenNumber, 5, K::Pen, kEPen},
    {kE2D, 6, K::Check},           {kE3D, 7, K::Check},          {kESection, 8, K::Check},
    {kEMain, 9, K::Check},         {kEMainPenNumber, 10, K::Pen, kEMainPen}, {kEPeriod, 11, K::Integer}};

// The order follows ContourLayoutItems. The primary lines' items run from 25 to 30, and their
// check box, 32, lies outside that run, so switching the run off leaves the box usable.
constexpr ContourLayoutItems kCompact{kCFirst,       kCFinal,  kCEquidistance, kCMain,      kCLineType,
                                      kCPen,         kCMainPen, kCPeriodText,  kCPeriod,    kCPeriodText,
                                      kCMainPen,     27,        kCompactItems};
// Here the run is 16 to 21, just after the check box 15. The last number, 21, is both the end of
// the run and the extra item locked when several lines are edited.
constexpr ContourLayoutItems kExtended{kEFirst,      kEFinal,   kEEquidistance, kEMain,     kELineType,
                                       kEPen,        kEMainPen, kEPeriodText,   kEPeriod,   16,
                                       21,           21,        kExtendedItems};

// Both ends are included: 25 to 30 sets six items. Any item numbered within the run is affected,
// so the numbering in the dialog resource has to keep foreign items out of it.
void EnableAll(short dialID, short from, short to, bool on)
{
    for (short i = from; i <= to; ++i)
        DGSetItemEnable(dialID, i, on);
}

// With %g the text has at most six significant digits and no trailing zeros: 12.50 gives 12.5,
// 1234.567 gives 1234.57, and 1234567 turns into exponent form.
GS::UniString Number(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return GS::UniString(buf);
}

}  // namespace

// --- Shared --------------------------------------------------------------------------------------

void ContourDlgValues::Open(void* rec, double* low, double* high, bool proposal)
{
    Begin(rec);
    // A null pointer counts as altitude 0. With both null, SetRange bounds the two altitude fields
    // to 0.
    lowest = low ? *low : 0;
    highest = high ? *high : 0;
    propose = proposal;
}

// Must run after the record is loaded, since a proposal overwrites the two altitudes just put into
// the fields. The record itself keeps its old values until the items are stored. The terrain
// bounds apply to both fields, whether the range is proposed or comes from the record.
void ContourDlgValues::SetRange(short first, short final)
{
    if (propose) {
        DGSetItemValDouble(dialogId, first, lowest);
        DGSetItemValDouble(dialogId, final, highest);
    }
    for (short item : {first, final}) {
        DGSetItemMinDouble(dialogId, item, lowest);
        DGSetItemMaxDouble(dialogId, item, highest);
    }
}

// Keeps the first altitude at or below the final one by exchanging the fields: 120 and 80 become
// 80 and 120. Equal values stay as they are.
void ContourDlgValues::SwapIfReversed(short first, short final)
{
    const double a = DGGetItemValDouble(dialogId, first), b = DGGetItemValDouble(dialogId, final);
    if (a > b) {
        DGSetItemValDouble(dialogId, first, b);
        DGSetItemValDouble(dialogId, final, a);
    }
}

short ContourDlgValues::OKClick(short layerItem, short equidistance)
{
    // Lines 0 apart would never advance from one level to the next.
    if (!(DGGetItemValDouble(dialogId, equidistance) > 0)) {
        Errors(Err_LevelsDiffer, -1);
        return 0;
    }
    return DlgOKClick(*this, layerItem);
}

void ContourDlgValues::Fill(ContourLayoutItems const& at)
{
    // The controls are bound to their kinds before Load puts pens, line type and layer into them.
    DlgBindControl(dialogId, at.lineType, APIUserControlType_Line);
    DlgBindControl(dialogId, at.pen, APIUserControlType_Pen);
    DlgBindControl(dialogId, at.mainPen, APIUserControlType_Pen);
    DlgBindControl(dialogId, kLayer, APIUserControlType_Layer);
    Load(at.items);
    SetRange(at.first, at.final);
}

// The order matters: EnableMain sets the whole primary run, and the lock for several edited lines
// then takes single items out again. In the compact layout with primary lines on, 25 to 30 are
// enabled first, then 25, 26 and 27 are disabled, which leaves the primary pen at 29 and 30 open.
// The check box is locked too, so the user cannot reopen the run through it.
void ContourDlgValues::EnableAtOpening(ContourLayoutItems const& at)
{
    // Uses the record rather than the check box; `record` therefore has to be set by Open before
    // the dialog fills its items.
    EnableMain(at, record->mainLines != 0);
    if (gMain.editCount >= 2)
        for (short item : {at.first, at.final, at.equidistance, at.main, at.periodText, at.period, at.lastLocked})
            DGSetItemEnable(dialogId, item, false);
}

void ContourDlgValues::EnableMain(ContourLayoutItems const& at, bool on)
{
    EnableAll(dialogId, at.mainFirst, at.mainLast, on);
}

// Either altitude triggers the order check on both. The check box switches the primary run at
// once, without touching the values in it. Other items go to DlgPenChange with the table, whose
// pen rows pair a number field with its control.
void ContourDlgValues::Change(ContourLayoutItems const& at, short item)
{
    if (item == at.first || item == at.final)
        SwapIfReversed(at.first, at.final);
    else if (item == at.main)
        EnableMain(at, DGGetCheckBoxState(dialogId, at.main));
    else
        (void)DlgPenChange(dialogId, at.items, item);
}

// --- Compact layout ------------------------------------------------------------------------------

bool CCLDlg::ShowDialog(void* rec, double* low, double* high, bool proposal)
{
    // Without a record there is nothing to load or store, so the dialog is not opened and the
    // caller gets false.
    if (!rec)
        return false;
    Open(rec, low, high, proposal);
    return DlgRunModal(*this, kCompactDialog, QM_GuardDialog<CCLDlg_CallBack>);
}

// These two switch just the primary lines' run, not the dialog as a whole; neither changes the
// check box or the record.
void CCLDlg::Enable() { EnableMain(kCompact, true); }
void CCLDlg::Disable() { EnableMain(kCompact, false); }

void CCLDlg::SetItems()
{
    DGSetItemText(dialogId, kDlgItemHeader, DlgHeaderText());
    DlgSetStdTexts(dialogId, kContourTitle);
    DGSetItemText(dialogId, kCFirstText, DlgText(kDlgTextStrings, kFirstAltitude));
    DGSetItemText(dialogId, kCFinalText, DlgText(kDlgTextStrings, kFinalAltitude));
    DGSetItemText(dialogId, kCStepText, DlgText(kDlgTextStrings, kEquidistance));
    DGSetItemText(dialogId, kCPeriodText, DlgText(kDlgTextStrings, kStep));
    DGSetItemText(dialogId, kCPrimaryTitle, DlgText(kDlgHeaderStrings, kPrimaryLines));
    DGSetItemText(dialogId, kCSecondaryTitle, DlgText(kDlgHeaderStrings, kSecondaryLines));
    Fill(kCompact);
    // Built from the two altitude fields, so it has to follow Fill. With a proposal they hold the
    // terrain's lowest and highest points, otherwise the range from the record.
    DGSetItemText(dialogId, kCRange,
                  DlgText(kDlgHeaderStrings, kTerrainText) + " min: " + Number(DGGetItemValDouble(dialogId, kCFirst)) +
                      "     max: " + Number(DGGetItemValDouble(dialogId, kCFinal)));
    // Comes last because it relies on the record and overrides the state of items that are already
    // filled.
    EnableAtOpening(kCompact);
}

DlgTable CCLDlg::Items() { return kCompactItems; }

void CCLDlg::ReadItems() { Store(kCompactItems); }

void CCLDlg::GetItems()
{
    // Store comes first, so the record already holds the fields' values when FillShown runs over
    // the same table.
    ReadItems();
    FillShown(kCompactItems);
}

short CCLDlg::MsgClick(short item)
{
    // OK takes its own path because the equidistance must be checked before the common handling;
    // the other clicks go to DlgStdClick with the switch and layer items.
    return item == kDlgItemOK ? OKClick(kLayer, kCEquidistance) : DlgStdClick(*this, item, kSwitch, kLayer);
}

void CCLDlg::MsgChange(short item) { Change(kCompact, item); }

void CCLDlg::MsgTrack(short item) { (void)DlgPenTrack(dialogId, kCompactItems, item); }

short CCLDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCompactCallBack<CCLDlg>(message, dialID, item, userData, data);
}

// --- Extended layout -----------------------------------------------------------------------------

bool ContourLineDlg::ShowDialog(void* rec, double* low, double* high, bool proposal)
{
    // As in the compact layout, a null record ends the call before anything is opened.
    if (!rec)
        return false;
    Open(rec, low, high, proposal);
    return DlgRunModal(*this, kExtendedDialog, QM_GuardDialog<ContourLineDlg_CallBack>);
}

void ContourLineDlg::Enable() { EnableMain(kExtended, true); }
void ContourLineDlg::Disable() { EnableMain(kExtended, false); }

void ContourLineDlg::SetItems()
{
    DlgSetBanner(dialogId, kEBanner, gIsACNorvegian || gIsACAustrian);
    DlgSetStdTexts(dialogId, kContourTitle);
    DGSetItemText(dialogId, kEAltitudes, DlgText(kDlgTextStrings, kAltitudesText));
    DGSetItemText(dialogId, kEFirstText, DlgText(kDlgTextStrings, kFirstAltitude));
    DGSetItemText(dialogId, kEFinalText, DlgText(kDlgTextStrings, kFinalAltitude));
    DGSetItemText(dialogId, kEStepText, DlgText(kDlgTextStrings, kEquidistance));
    DGSetItemText(dialogId, kEPrimaryGroup, DlgText(kDlgTextStrings, kPrimaryContours));
    DGSetItemText(dialogId, kEPeriodText, DlgText(kDlgTextStrings, kStep));
    DGSetItemText(dialogId, kEView, DlgText(kDlgTextStrings, kView));
    // Unlike the compact layout, no range text is derived from the fields, so Fill can be followed
    // directly by the enabling.
    Fill(kExtended);
    EnableAtOpening(kExtended);
}

DlgTable ContourLineDlg::Items() { return kExtendedItems; }

void ContourLineDlg::ReadItems() { Store(kExtendedItems); }

void ContourLineDlg::GetItems()
{
    ReadItems();
    FillShown(kExtendedItems);
}

short ContourLineDlg::MsgClick(short item)
{
    // Same path as the compact layout; only the item number of the equidistance differs, 12
    // instead of 14.
    return item == kDlgItemOK ? OKClick(kLayer, kEEquidistance) : DlgStdClick(*this, item, kSwitch, kLayer);
}

void ContourLineDlg::MsgChange(short item) { Change(kExtended, item); }

void ContourLineDlg::MsgTrack(short item) { (void)DlgPenTrack(dialogId, kExtendedItems, item); }

void ContourLineDlg::MsgUpdate(short item, DGMessageData data)
{
    // Update messages for items other than the picture are left alone.
    if (item != kEPicture)
        return;
    DlgDrawPicture(data);
}

short ContourLineDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<ContourLineDlg>(message, dialID, item, userData, data);
}

// --- Contour-line elements -----------------------------------------------------------------------

namespace {

constexpr short kElemsCompactDialog = 32566;
constexpr short kElemsExtendedDialog = 32507;
constexpr QM_Long kAltitudeText = 43;     // list 32540
constexpr QM_Long kPointsText = 51;
constexpr QM_Long kConstraintsText = 52;

// Field indices refer to DlgFields<ContourLineElemsData>, from elevation as 0 to layer as 4. Both
// layouts of this pair move all five fields, so they differ in item numbers alone.
constexpr DlgItem kElemsCompactItems[] = {{8, 0, K::Length},
                                          {12, 1, K::Pen, 13},
                                          {17, 2, K::Pen, 18},
                                          {19, 3, K::LineType},
                                          {22, 4, K::Layer}};
constexpr DlgItem kElemsExtendedItems[] = {{8, 0, K::Length},
                                           {11, 1, K::Pen, 12},
                                           {15, 2, K::Pen, 16},
                                           {17, 3, K::LineType},
                                           {20, 4, K::Layer}};
// The pen controls 13 and 18 repeat the last column of the table's pen rows, and line type and
// layer repeat its items. A renumbered item has to be changed in both places, or a control is
// bound under one number and loaded under another.
constexpr ContourElemsItems kElemsCompact{13, 18, 19, 22, 23, kElemsCompactItems};
constexpr ContourElemsItems kElemsExtended{12, 16, 17, 20, 21, kElemsExtendedItems};

// Texts: altitude group or title, altitude label, points and constraints titles.
void ElemsTexts(short dialID, short altitudes, short altitude, short points, short constraints)
{
    DlgSetStdTexts(dialID, kContourTitle);
    DGSetItemText(dialID, altitudes, DlgText(kDlgTextStrings, kAltitudesText));
    DGSetItemText(dialID, altitude, DlgText(kDlgTextStrings, kAltitudeText));
    DGSetItemText(dialID, points, DlgText(kDlgTextStrings, kPointsText));
    DGSetItemText(dialID, constraints, DlgText(kDlgTextStrings, kConstraintsText));
}

}  // namespace

// Binds the four controls first and loads the record after that, like Fill, but has no range to
// set and nothing to enable or lock.
void ContourElemsDlgValues::SetFields(ContourElemsItems const& at)
{
    DlgBindControl(dialogId, at.pointPen, APIUserControlType_Pen);
    DlgBindControl(dialogId, at.constraintPen, APIUserControlType_Pen);
    DlgBindControl(dialogId, at.lineType, APIUserControlType_Line);
    DlgBindControl(dialogId, at.layer, APIUserControlType_Layer);
    Load(at.items);
}

void ContourElemsDlgValues::ReadFields(ContourElemsItems const& at) { Store(at.items); }

void ContourElemsDlgValues::Change(ContourElemsItems const& at, short item)
{
    (void)DlgPenChange(dialogId, at.items, item);
}

void ContourElemsDlgValues::Track(ContourElemsItems const& at, short item)
{
    (void)DlgPenTrack(dialogId, at.items, item);
}

bool CCLElemsDlg::ShowDialog(void* rec)
{
    // Checked before Begin, so the dialog does not start on a null record.
    if (!rec)
        return false;
    Begin(rec);
    return DlgRunModal(*this, kElemsCompactDialog, QM_GuardDialog<CCLElemsDlg_CallBack>);
}

void CCLElemsDlg::SetItems()
{
    DGSetItemText(dialogId, kDlgItemHeader, DlgHeaderText());
    ElemsTexts(dialogId, 5, 7, 9, 14);
    SetFields(kElemsCompact);
}

DlgTable CCLElemsDlg::Items() { return kElemsCompactItems; }

void CCLElemsDlg::ReadItems() { ReadFields(kElemsCompact); }

void CCLElemsDlg::GetItems()
{
    ReadItems();
    FillShown(kElemsCompactItems);
}

short CCLElemsDlg::MsgClick(short item)
{
    // OK goes this way too, since this pair has no equidistance that would need a check of its
    // own.
    return DlgStdClick(*this, item, kElemsCompact.switchItem, kElemsCompact.layer);
}
void CCLElemsDlg::MsgChange(short item) { Change(kElemsCompact, item); }
void CCLElemsDlg::MsgTrack(short item) { Track(kElemsCompact, item); }

short CCLElemsDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCompactCallBack<CCLElemsDlg>(message, dialID, item, userData, data);
}

bool ContourLineElemsDlg::ShowDialog(void* rec)
{
    if (!rec)
        return false;
    Begin(rec);
    return DlgRunModal(*this, kElemsExtendedDialog, QM_GuardDialog<ContourLineElemsDlg_CallBack>);
}

void ContourLineElemsDlg::SetItems()
{
    // Either of the two flags is enough to select the regional banner.
    DlgSetBanner(dialogId, kEBanner, gIsACNorvegian || gIsACAustrian);
    ElemsTexts(dialogId, 6, 7, 9, 13);
    SetFields(kElemsExtended);
}

DlgTable ContourLineElemsDlg::Items() { return kElemsExtendedItems; }

void ContourLineElemsDlg::ReadItems() { ReadFields(kElemsExtended); }

void ContourLineElemsDlg::GetItems()
{
    // The same order as in the other layouts: store the fields, then run FillShown over the table.
    ReadItems();
    FillShown(kElemsExtendedItems);
}

short ContourLineElemsDlg::MsgClick(short item)
{
    return DlgStdClick(*this, item, kElemsExtended.switchItem, kElemsExtended.layer);
}
void ContourLineElemsDlg::MsgChange(short item) { Change(kElemsExtended, item); }
void ContourLineElemsDlg::MsgTrack(short item) { Track(kElemsExtended, item); }

void ContourLineElemsDlg::MsgUpdate(short item, DGMessageData data)
{
    // Item 3 is the picture here as well, which is why the constant of the settings pair fits.
    if (item != kEPicture)
        return;
    DlgDrawPicture(data);
}

short ContourLineElemsDlg_CallBack(short message, short dialID, short item, DGUserData userData,
                                   DGMessageData data)
{
    return DlgCallBack<ContourLineElemsDlg>(message, dialID, item, userData, data);
}
