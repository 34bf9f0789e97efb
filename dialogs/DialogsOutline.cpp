// The outline settings pair.
#include "DialogsOutline.h"

#include "EntryPoints.h"
#include "QM_Dialogs.h"
#include "QM_Image.h"
#include "QM_LibPart.h"
#include "QM_StringUnits.h"

#include "API/Attributes.h"
#include "API/UserInterface.h"

#include <algorithm>

namespace {

// Edits the outline settings in a compact and an extended dialog, along with a corridor width, an
// angle and the choice of polygon or rectangle, which live in the dialog object and not in the
// record. Open takes these values over, and SetCorridor and ReadCorridor move them to and from the
// items. The pens are in neither item table, so each layout sets and reads them itself and keeps
// number item and picker in step through MsgChange and MsgTrack. GetItems reads everything first
// and then passes the record's fields to FillShown.
constexpr short kCompactDialog = 32546;
constexpr short kExtendedDialog = 32502;
constexpr QM_Long kOutlineTitle = 6;

constexpr short kRadioPolygon = 7;
constexpr short kRadioRectangle = 8;
constexpr short kCorridorGroup = 9;

// Compact layout.
constexpr short kCTypeText = 5;
constexpr short kCWidth = 12;
constexpr short kCAngle = 14;
constexpr short kCShowingText = 15;
constexpr short kCPenNumber = 18;
constexpr short kCPen = 19;
constexpr short kCLayer = 22;
constexpr short kCIdText = 23;
constexpr short kCName = 24;
constexpr short kCSwitch = 25;

// Extended layout.
constexpr short kEPicture = 3;
constexpr short kEBanner = 5;
constexpr short kETypeGroup = 6;
constexpr short kEWidth = 11;
constexpr short kEAngle = 13;
constexpr short kEViewGroup = 14;
constexpr short kELineType = 16;
constexpr short kEFill = 18;
constexpr short kEPenNumber = 20;
constexpr short kEPen = 21;
constexpr short kEFillPenNumber = 23;
constexpr short kEFillPen = 24;
constexpr short kEBackPenNumber = 26;
constexpr short kEBackPen = 27;
constexpr short kEListingGroup = 28;
constexpr short kEIdText = 29;
constexpr short kEName = 30;
constexpr short kELayer = 33;
constexpr short kESwitch = 34;

constexpr QM_Long kSearchTypeText = 2;       // list 32580
constexpr QM_Long kOutlineShowingText = 3;   // list 32580
constexpr QM_Long kListingText = 39;         // list 32540
constexpr QM_Long kViewText = 56;
constexpr QM_Long kCorridorText = 57;
constexpr QM_Long kTypeText = 58;

using K = DlgKind;

// The pens (fields 0 to 2) are read from their pickers, by the layouts' own rules.
constexpr DlgItem kCompactItems[] = {{kCLayer, 5, K::Layer}, {kCName, 6, K::Text}};
// Beside the layer and the name, this layout moves fields 3 and 4, the fill and the line type, for
// which the compact one has no items.
constexpr DlgItem kExtendedItems[] = {
    {kELineType, 4, K::LineType}, {kEFill, 3, K::Fill}, {kELayer, 5, K::Layer}, {kEName, 6, K::Text}};

}  // namespace

// --- Shared by both layouts ----------------------------------------------------------------------

void OutlineDlgValues::Open(bool selectable, bool locked, void* rec, double const& w, double const& angle, bool poly)
{
    Begin(rec);
    typeSelectable = selectable;
    corridorLocked = locked;
    width = w;
    // The angle comes in as radians and is shown in degrees, so a quarter turn of pi/2 appears as
    // 90. The member is still in degrees after ReadCorridor.
    angleDegrees = angle * kDlgRadToDeg;
    polyMode = poly;
}

void OutlineDlgValues::SetCorridor(short widthItem, short angleItem)
{
    if (!typeSelectable) {
        DGSetItemEnable(dialogId, kRadioPolygon, false);
        DGSetItemEnable(dialogId, kRadioRectangle, false);
        // The lock counts only when the type cannot be chosen. With a selectable type the width
        // and the angle stay open to input, whatever `corridorLocked` says.
        if (corridorLocked) {
            DGSetItemEnable(dialogId, widthItem, false);
            DGSetItemEnable(dialogId, angleItem, false);
        }
    } else {
        // `polyMode` picks one of the two radio items; ReadCorridor asks only the polygon item, so
        // unchecked there means rectangle.
        DGSetCheckBoxState(dialogId, polyMode ? kRadioPolygon : kRadioRectangle, true);
    }
    // The values are filled in for disabled items too, because ReadCorridor reads both items in
    // every case.
    DGSetItemValDouble(dialogId, widthItem, width);
    DGSetItemValDouble(dialogId, angleItem, angleDegrees);
}

void OutlineDlgValues::ReadCorridor(short widthItem, short angleItem)
{
    polyMode = DGGetCheckBoxState(dialogId, kRadioPolygon);
    width = DGGetItemValDouble(dialogId, widthItem);
    angleDegrees = DGGetItemValDouble(dialogId, angleItem);
}

// --- Compact layout ------------------------------------------------------------------------------

bool COutDlg::ShowDialog(bool selectable, bool locked, void* rec, double const& w, double const& angle, bool poly)
{
    // Without a record there is nothing to show or fill, so the answer is false before any state
    // is changed.
    if (!rec)
        return false;
    Open(selectable, locked, rec, w, angle, poly);
    return DlgRunModal(*this, kCompactDialog, QM_GuardDialog<COutDlg_CallBack>);
}

void COutDlg::SetItems()
{
    DGSetItemText(dialogId, kDlgItemHeader, DlgHeaderText());
    DlgSetStdTexts(dialogId, kOutlineTitle);
    DGSetItemText(dialogId, kCTypeText, DlgText(kDlgHeaderStrings, kSearchTypeText));
    DGSetItemText(dialogId, kCorridorGroup, DlgText(kDlgTextStrings, kCorridorText));
    DGSetItemText(dialogId, kCShowingText, DlgText(kDlgHeaderStrings, kOutlineShowingText));
    DGSetItemText(dialogId, kCIdText, GS::UniString("ID:"));
    DlgBindControl(dialogId, kCPen, APIUserControlType_Pen);
    DlgBindControl(dialogId, kCLayer, APIUserControlType_Layer);
    SetCorridor(kCWidth, kCAngle);
    // The contour pen is not in kCompactItems, so Load would not show it. This has to follow the
    // binding of the pen control above.
    DlgSetPen(dialogId, kCPenNumber, kCPen, record->contourPen);
    Load(kCompactItems);
}

DlgTable COutDlg::Items() { return kCompactItems; }

void COutDlg::ReadItems()
{
    ReadCorridor(kCWidth, kCAngle);
    // The picker counts, not the number item. MsgChange copies a typed number into the picker, so
    // a typed pen arrives here as well.
    work.contourPen = DlgValShort(dialogId, kCPen);
    Store(kCompactItems);
}

void COutDlg::GetItems()
{
    ReadItems();
    // The fill, line type and fill pens that only the other layout shows are compared too.
    FillShown({0, 1, 2, 3, 4});
    // The table adds fields 5 and 6, the layer and the name, which completes the run from 0 to 6.
    FillShown(kCompactItems);
}

short COutDlg::MsgClick(short item) { return DlgStdClick(*this, item, kCSwitch, kCLayer); }

void COutDlg::MsgChange(short item)
{
    // A typed pen number moves to the picker. The other direction is left to MsgTrack, so each
    // message copies one way only.
    if (item == kCPenNumber)
        DGSetItemValLong(dialogId, kCPen, DGGetItemValLong(dialogId, kCPenNumber));
}

void COutDlg::MsgTrack(short item)
{
    // While the user moves through the picker, the number item follows it.
    if (item == kCPen)
        DGSetItemValLong(dialogId, kCPenNumber, DGGetItemValLong(dialogId, kCPen));
}

short COutDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCompactCallBack<COutDlg>(message, dialID, item, userData, data);
}

// --- Extended layout -----------------------------------------------------------------------------

namespace {

// The pen fields of the extended layout: number item, pen control, fill-control colour.
struct PenItems {
    // The item in which the user types a pen number.
    short number;
    // The pen picker, from which ReadItems takes the value that reaches the record.
    short control;
    // The slot of the fill control that shows this pen's colour.
    short colour;
};
// The order, contour, fill, background, must match the `pens` array in SetItems, which is paired
// with this table by index.
constexpr PenItems kPens[] = {
    {kEPenNumber, kEPen, kDlgSlotContour},
    {kEFillPenNumber, kEFillPen, kDlgSlotFill},
    {kEBackPenNumber, kEBackPen, kDlgSlotBackground},
};

}  // namespace

bool OutlineDlg::ShowDialog(bool selectable, bool locked, void* rec, double const& w, double const& angle, bool poly)
{
    if (!rec)
        return false;
    Open(selectable, locked, rec, w, angle, poly);
    return DlgRunModal(*this, kExtendedDialog, QM_GuardDialog<OutlineDlg_CallBack>);
}

void OutlineDlg::SetItems()
{
    DlgSetBanner(dialogId, kEBanner, gIsACNorvegian || gIsACAustrian);
    DlgSetStdTexts(dialogId, kOutlineTitle);
    DGSetItemText(dialogId, kEIdText, GS::UniString("ID:"));
    DGSetItemText(dialogId, kETypeGroup, DlgText(kDlgTextStrings, kTypeText));
    DGSetItemText(dialogId, kCorridorGroup, DlgText(kDlgTextStrings, kCorridorText));
    DGSetItemText(dialogId, kEViewGroup, DlgText(kDlgTextStrings, kViewText));
    DGSetItemText(dialogId, kEListingGroup, DlgText(kDlgTextStrings, kListingText));
    DlgBindControl(dialogId, kELineType, APIUserControlType_LineWithSymbol);
    DlgBindControl(dialogId, kEFill, APIUserControlType_PolyFill);
    DlgBindControl(dialogId, kEPen, APIUserControlType_Pen);
    DlgBindControl(dialogId, kEFillPen, APIUserControlType_Pen);
    DlgBindControl(dialogId, kEBackPen, APIUserControlType_PenWithBackground);
    DlgBindControl(dialogId, kELayer, APIUserControlType_Layer);
    // Width and angle have other item numbers here, 11 and 13 instead of 12 and 14; the radio
    // items are the same in both layouts.
    SetCorridor(kEWidth, kEAngle);
    Load(kExtendedItems);
    // Entry k belongs to kPens[k]; a different order would put a pen into the wrong picker and
    // colour the wrong part of the fill.
    const short pens[] = {record->contourPen, record->fillPen, record->backgroundPen};
    for (int k = 0; k < 3; ++k)
        DlgSetPen(dialogId, kPens[k].number, kPens[k].control, pens[k]);
    // The colours are set only after Load has put the fill into its control and all three pens
    // have been shown.
    for (int k = 0; k < 3; ++k)
        DlgSetFillColor(dialogId, kEFill, kPens[k].colour, pens[k]);
}

DlgTable OutlineDlg::Items() { return kExtendedItems; }

void OutlineDlg::ReadItems()
{
    ReadCorridor(kEWidth, kEAngle);
    Store(kExtendedItems);
    // The three pens come from their pickers, as kExtendedItems does not list them and Store
    // therefore leaves them out.
    work.contourPen = DlgValShort(dialogId, kEPen);
    work.fillPen = DlgValShort(dialogId, kEFillPen);
    work.backgroundPen = DlgValShort(dialogId, kEBackPen);
}

void OutlineDlg::GetItems()
{
    ReadItems();
    // Fields 0 to 2 are the pens read by hand above; the table then covers 3 to 6.
    FillShown({0, 1, 2});
    FillShown(kExtendedItems);
}

short OutlineDlg::MsgClick(short item) { return DlgStdClick(*this, item, kESwitch, kELayer); }

void OutlineDlg::MsgChange(short item)
{
    for (PenItems const& p : kPens) {
        if (item == p.number) {
            // The picker must be set first, since the next line takes the colour from it. Typing 5
            // into item 23 puts 5 into item 24, and the fill slot then gets pen 5.
            DGSetItemValLong(dialogId, p.control, DGGetItemValLong(dialogId, p.number));
            DlgSetFillColor(dialogId, kEFill, p.colour, DlgValShort(dialogId, p.control));
        } else if (item == p.control) {
            // Here the picker itself changed, so only the preview has to follow; the number item
            // is brought up to date by MsgTrack.
            DlgSetFillColor(dialogId, kEFill, p.colour, DlgValShort(dialogId, p.control));
        }
    }
}

void OutlineDlg::MsgTrack(short item)
{
    // Tracking updates just the number beside the picker. The fill preview waits for the change
    // message.
    for (PenItems const& p : kPens)
        if (item == p.control)
            DGSetItemValLong(dialogId, p.number, DGGetItemValLong(dialogId, p.control));
}

void OutlineDlg::MsgUpdate(short item, DGMessageData data)
{
    if (item != kEPicture)
        return;
    DlgDrawPicture(data);
}

short OutlineDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<OutlineDlg>(message, dialID, item, userData, data);
}
