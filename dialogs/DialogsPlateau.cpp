// The plateau settings pair.
#include "DialogsPlateau.h"
#include "DialogGround.h"

#include "EntryPoints.h"
#include "QM_Dialogs.h"

#include "API/UserInterface.h"

namespace {

// Runs the plateau settings as a modal dialog in a compact and an extended layout, which share the
// slope rules and differ in their item tables. Open takes the caller's record and mode, SetItems
// shows them, and GetItems reads the screen into work and then puts back the record's values for
// what is switched off. The slope angle is usable only while the sloped box or the edited plateaus
// allow it. The extended layout also handles a slope direction, which is kept beside the record
// and reported with a change flag.
constexpr short kCompactDialog = 32553;
constexpr short kExtendedDialog = 32505;
constexpr QM_Long kPlateauTitle = 10;

// Texts (list 32540).
constexpr QM_Long kPlateauText = 61;
// These are positions in the text list; SetItems pairs each with the item that shows it.
constexpr QM_Long kSlopedText = 62;
constexpr QM_Long kSlopeAnglesText = 63;
constexpr QM_Long kExtensionText = 64;
constexpr QM_Long k3DModelText = 65;
constexpr QM_Long kViewText = 66;
constexpr QM_Long kObstaclesText = 67;
constexpr QM_Long kListingText = 39;

// Both layouts.
constexpr short kLevel = 8;
// These items have the same numbers in both dialogs, and must keep them: SetSlope and
// SlopeFollowsBox use them without knowing which layout is open.
constexpr short kSloped = 9;
constexpr short kSlopePicture = 10;
constexpr short kSlope = 11;
constexpr short kSlopeImage = 32575;
// Shown in place of the slope picture while no slope angle can be entered.
constexpr short kNoSlopeImage = 32642;

// Compact layout.
constexpr short kCPlateauText = 5;
constexpr short kCResolution = 14;
constexpr short kCSlopeText = 15;
constexpr short kCCutAngle = 18;
constexpr short kCFillAngle = 20;
constexpr short kCExtensionText = 21;
constexpr short kCCutExtension = 24;
constexpr short kCFillExtension = 26;
constexpr short kCViewText = 27;
constexpr short kCTop = 30;
constexpr short kCCut = 31;
constexpr short kCFill = 32;
constexpr short kCMaterialLink = 33;
constexpr short kCShow2D = 35;
// A pen takes two items, the typed number and the control beside it. The item table names both, so
// a change in one can be carried to the other.
constexpr short kCPen2DNumber = 37;
constexpr short kCPen2D = 38;
constexpr short kCLayer = 41;
constexpr short kCIdText = 42;
constexpr short kCName = 43;
constexpr short kCSwitch = 44;

// Extended layout.
constexpr short kEPicture = 3;
constexpr short kEBanner = 5;
constexpr short kEPlateauGroup = 6;
constexpr short kEDirectionPicture = 12;
constexpr short kEDirection = 13;
constexpr short kENoDirectionImage = 32643;
constexpr short kESlopeGroup = 14;
constexpr short kECutAngle = 16;
constexpr short kEFillAngle = 18;
constexpr short kEExtensionGroup = 19;
constexpr short kECutExtension = 21;
constexpr short kEFillExtension = 23;
constexpr short kEModelGroup = 24;
constexpr short kEResolution = 26;
constexpr short kETop = 28;
constexpr short kECut = 29;
constexpr short kEFill = 30;
constexpr short kEMaterialLink = 31;
constexpr short kEViewGroup = 32;
constexpr short kEShow2D = 34;
constexpr short kEPen2DNumber = 36;
constexpr short kEPen2D = 37;
constexpr short kEPen3DNumber = 39;
constexpr short kEPen3D = 40;
constexpr short kEObstacleGroup = 41;
constexpr short kEObstacleShow = 43;
constexpr short kEObstaclePenNumber = 45;
constexpr short kEObstaclePen = 46;
constexpr short kEObstacleLineType = 47;
constexpr short kEListingGroup = 48;
constexpr short kEIdText = 49;
constexpr short kEName = 50;
constexpr short kELayer = 53;
constexpr short kESwitch = 54;

void SetImage(short dialID, short item, short image) { DGSetItemImage(dialID, item, ACAPI_GetOwnResModule(), image); }

using K = DlgKind;

// Item number, field entry, kind of value and, for a pen, its paired control. The entries follow
// the record and not the screen: cut takes entry 8 and fill entry 7, so they are easily swapped by
// mistake.
constexpr DlgItem kCompactItems[] = {
    {kSloped, 0, K::Check},            {kLevel, 1, K::Length},              {kSlope, 9, K::Angle},
    {kCCutAngle, 3, K::Angle},         {kCFillAngle, 4, K::Angle},          {kCCutExtension, 17, K::Length},
    {kCFillExtension, 18, K::Length},  {kCTop, 6, K::Material},             {kCCut, 8, K::Material},
    {kCFill, 7, K::Material},          {kCResolution, 10, K::Integer},      {kCShow2D, 11, K::Check},
    {kCPen2DNumber, 12, K::Pen, kCPen2D}, {kCLayer, 2, K::Layer},           {kCName, 5, K::Text}};
// The list ends with the 2D pen because this layout has no items for the 3D pen or the obstacles;
// the members after it keep their defaults.
constexpr DlgGroundItems kCompactGround{kCTop, kCCut, kCFill, kCMaterialLink, kCShow2D, kCPen2DNumber, kCPen2D};

// Holds the 15 fields of the compact table and four more: the 3D pen and the obstacles' check box,
// pen and line type. A field added to only one table can be edited only in that layout.
constexpr DlgItem kExtendedItems[] = {
    {kSloped, 0, K::Check},            {kLevel, 1, K::Length},              {kSlope, 9, K::Angle},
    {kECutAngle, 3, K::Angle},         {kEFillAngle, 4, K::Angle},          {kECutExtension, 17, K::Length},
    {kEFillExtension, 18, K::Length},  {kEResolution, 10, K::Integer},      {kETop, 6, K::Material},
    {kECut, 8, K::Material},           {kEFill, 7, K::Material},            {kEShow2D, 11, K::Check},
    {kEPen2DNumber, 12, K::Pen, kEPen2D}, {kEPen3DNumber, 13, K::Pen, kEPen3D}, {kEObstacleShow, 14, K::Check},
    {kEObstaclePenNumber, 15, K::Pen, kEObstaclePen}, {kEObstacleLineType, 16, K::LineType},
    {kEName, 5, K::Text},              {kELayer, 2, K::Layer}};
constexpr DlgGroundItems kExtendedGround{kETop,          kECut,          kEFill,
                                         kEMaterialLink, kEShow2D,       kEPen2DNumber,
                                         kEPen2D,        kEPen3D,        kEObstacleShow,
                                         kEObstaclePenNumber, kEObstaclePen, kEObstacleLineType};

}  // namespace

// --- Shared ---------------------------------------------------------------------------------

void PlateauDlgValues::Open(void* rec, bool edit, bool sloped)
{
    // Has to run before the dialog opens, since SetItems and SetSlope read the record and both
    // flags.
    Begin(rec);
    editing = edit;
    allSloped = sloped;
}

void PlateauDlgValues::SetSlope()
{
    // Editing never changes the type; the top slope is offered only when every plateau has one.
    const bool offered = editing ? allSloped : record->type != 0;
    // For a new plateau the box stays usable. With type 0 the angle starts disabled, and checking
    // the box enables it through SlopeFollowsBox. When editing plateaus that are not all sloped,
    // box and angle are both disabled.
    if (editing)
        DGSetItemEnable(dialogId, kSloped, false);
    // Only the replacement picture is set here; when the slope is offered, the dialog keeps the
    // picture it already has.
    if (!offered)
        SetImage(dialogId, kSlopePicture, kNoSlopeImage);
    DGSetItemEnable(dialogId, kSlope, offered);
}

void PlateauDlgValues::SlopeFollowsBox()
{
    const bool on = DGGetCheckBoxState(dialogId, kSloped);
    // The box can be switched back and forth, so both pictures are set here, unlike in SetSlope.
    SetImage(dialogId, kSlopePicture, on ? kSlopeImage : kNoSlopeImage);
    DGSetItemEnable(dialogId, kSlope, on);
}

// --- Compact layout ------------------------------------------------------------------------------

bool CPlateauDlg::ShowDialog(void* rec, bool edit, bool sloped)
{
    if (!rec)
        return false;
    // Open comes after the null check because SetItems later reads through the record.
    Open(rec, edit, sloped);
    return DlgRunModal(*this, kCompactDialog, QM_GuardDialog<CPlateauDlg_CallBack>);
}

void CPlateauDlg::SetItems()
{
    DGSetItemText(dialogId, kDlgItemHeader, DlgHeaderText());
    DlgSetStdTexts(dialogId, kPlateauTitle);
    DlgSetTexts(dialogId, {
                          {kCPlateauText, kDlgTextStrings, kPlateauText},
                          {kSloped, kDlgTextStrings, kSlopedText},
                          {kCSlopeText, kDlgTextStrings, kSlopeAnglesText},
                          {kCExtensionText, kDlgTextStrings, kExtensionText},
                          {kCViewText, kDlgTextStrings, kViewText}});
    DGSetItemText(dialogId, kCIdText, GS::UniString("ID:"));
    DlgBindControl(dialogId, kCLayer, APIUserControlType_Layer);
    // The record's values are loaded first and the slope items are enabled or disabled afterwards,
    // so SetSlope has the last word on them.
    DlgGroundLoad(dialogId, kCompactGround, kCompactItems, *record);
    SetSlope();
}

DlgTable CPlateauDlg::Items() { return kCompactItems; }

void CPlateauDlg::ReadItems() { Store(kCompactItems); }

void CPlateauDlg::GetItems()
{
    // The screen is read completely and then corrected. If a slope of 12 degrees is typed and the
    // box is then unchecked, work.slope first takes the 12 degrees and then gets back the record's
    // former slope.
    ReadItems();
    // What an unchecked box governs is not taken.
    if (!DGGetCheckBoxState(dialogId, kSloped))
        work.slope = record->slope;
    // Takes the same ground table as DlgGroundLoad and DlgGroundChange, so all three work on the
    // same items.
    DlgGroundKeepHidden(work, *record, kCompactGround);
    FillShown(kCompactItems);
}

short CPlateauDlg::MsgClick(short item) { return DlgStdClick(*this, item, kCSwitch, kCLayer); }

void CPlateauDlg::MsgChange(short item)
{
    // The item is offered to each helper in turn, as one box can matter to the ground items and
    // another to the slope. The result of DlgPenChange is dropped because nothing depends on it.
    DlgGroundChange(dialogId, kCompactGround, item);
    if (item == kSloped)
        SlopeFollowsBox();
    (void)DlgPenChange(dialogId, kCompactItems, item);
}

// Follows a pen picked in the control, while MsgChange handles a number that was typed.
void CPlateauDlg::MsgTrack(short item) { (void)DlgPenTrack(dialogId, kCompactItems, item); }

short CPlateauDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCompactCallBack<CPlateauDlg>(message, dialID, item, userData, data);
}

// --- Extended layout -----------------------------------------------------------------------------

bool DiggingDlg::ShowDialog(void* rec, bool edit, bool sloped)
{
    if (!rec)
        return false;
    Open(rec, edit, sloped);
    return DlgRunModal(*this, kExtendedDialog, QM_GuardDialog<DiggingDlg_CallBack>);
}

void DiggingDlg::SetItems()
{
    // The banner variant depends on whether the host is the Norwegian or the Austrian edition.
    DlgSetBanner(dialogId, kEBanner, gIsACNorvegian || gIsACAustrian);
    DlgSetStdTexts(dialogId, kPlateauTitle);
    DlgSetTexts(dialogId, {
                          {kEPlateauGroup, kDlgTextStrings, kPlateauText},
                          {kSloped, kDlgTextStrings, kSlopedText},
                          {kESlopeGroup, kDlgTextStrings, kSlopeAnglesText},
                          {kEExtensionGroup, kDlgTextStrings, kExtensionText},
                          {kEModelGroup, kDlgTextStrings, k3DModelText},
                          {kEViewGroup, kDlgTextStrings, kViewText},
                          {kEObstacleGroup, kDlgTextStrings, kObstaclesText},
                          {kEListingGroup, kDlgTextStrings, kListingText}});
    DGSetItemText(dialogId, kEIdText, GS::UniString("ID:"));
    DlgBindControl(dialogId, kELayer, APIUserControlType_Layer);
    DlgGroundLoad(dialogId, kExtendedGround, kExtendedItems, *record);
    // The direction is no field of the item table, so it is shown here and read back by
    // ReadDirection.
    DlgSetAngle(dialogId, kEDirection, slopeDirection);
    SetSlope();
    // The direction is typed only while sloped plateaus alone are edited; a new one is picked.
    const bool direction = editing && allSloped;
    // With editing set and allSloped false, or for a new plateau, the picture is replaced and the
    // field is disabled, though it still shows the angle.
    if (!direction)
        SetImage(dialogId, kEDirectionPicture, kENoDirectionImage);
    DGSetItemEnable(dialogId, kEDirection, direction);
}

DlgTable DiggingDlg::Items() { return kExtendedItems; }

void DiggingDlg::ReadItems()
{
    // Store covers only the fields in the table, so the direction needs its own step.
    Store(kExtendedItems);
    ReadDirection();
}

void DiggingDlg::ReadDirection()
{
    // Cleared before the early return, so a new plateau reports no change and keeps its
    // slopeDirection.
    slopeDirectionChanged = false;
    if (!editing)
        return;
    // Compared within the records' tolerance: the round trip through degrees is no change.
    const double typed = DlgAngle(dialogId, kEDirection);
    // Only a real difference replaces the value. An untouched field therefore leaves the caller's
    // exact angle as it was, without the rounding of the displayed one.
    if (DlgDiffers(typed, slopeDirection)) {
        slopeDirection = typed;
        slopeDirectionChanged = true;
    }
}

void DiggingDlg::GetItems()
{
    // ReadItems also reads the direction here. The two corrections that follow touch only work, so
    // the direction and its change flag stay as read.
    ReadItems();
    // What an unchecked box governs is not taken.
    if (!DGGetCheckBoxState(dialogId, kSloped))
        work.slope = record->slope;
    // The extended table also names the obstacle items and the 3D pen, so they take part in this
    // step, which they do not in the compact layout.
    DlgGroundKeepHidden(work, *record, kExtendedGround);
    FillShown(kExtendedItems);
}

short DiggingDlg::MsgClick(short item) { return DlgStdClick(*this, item, kESwitch, kELayer); }

void DiggingDlg::MsgChange(short item)
{
    // Receives the extended ground table, so changes to the obstacle items reach the helper as
    // well.
    DlgGroundChange(dialogId, kExtendedGround, item);
    if (item == kSloped)
        SlopeFollowsBox();
    (void)DlgPenChange(dialogId, kExtendedItems, item);
}

void DiggingDlg::MsgTrack(short item) { (void)DlgPenTrack(dialogId, kExtendedItems, item); }

void DiggingDlg::MsgUpdate(short item, DGMessageData data)
{
    // The picture is the only item this class draws itself; updates for other items are ignored.
    if (item == kEPicture)
        DlgDrawPicture(data);
}

short DiggingDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    // This layout draws in MsgUpdate and goes through DlgCallBack, while the compact one uses
    // DlgCompactCallBack.
    return DlgCallBack<DiggingDlg>(message, dialID, item, userData, data);
}
