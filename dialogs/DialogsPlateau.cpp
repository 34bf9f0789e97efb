// The plateau settings pair.
#include "DialogsPlateau.h"

#include "EntryPoints.h"
#include "QM_Dialogs.h"

#include "API/UserInterface.h"

namespace {

constexpr short kCompactDialog = 32553;
constexpr short kExtendedDialog = 32505;
constexpr QM_Long kPlateauTitle = 10;

// Texts (list 32540).
constexpr QM_Long kPlateauText = 61;
constexpr QM_Long kSlopedText = 62;
constexpr QM_Long kSlopeAnglesText = 63;
constexpr QM_Long kExtensionText = 64;
constexpr QM_Long k3DModelText = 65;
constexpr QM_Long kViewText = 66;
constexpr QM_Long kObstaclesText = 67;
constexpr QM_Long kListingText = 39;

// Both layouts.
constexpr short kLevel = 8;
constexpr short kSloped = 9;
constexpr short kSlopePicture = 10;
constexpr short kSlope = 11;
constexpr short kSlopeImage = 32575;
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

}  // namespace

// --- Shared ---------------------------------------------------------------------------------

void PlateauDlgValues::Open(void* rec, bool edit, bool sloped)
{
    Begin(rec);
    editing = edit;
    allSloped = sloped;
}

void PlateauDlgValues::SetSlope()
{
    DGSetCheckBoxState(dialogId, kSloped, record->type != 0);
    DGSetItemValDouble(dialogId, kSlope, record->slope * kDlgRadToDeg);
    // Editing never changes the type; the top slope is offered only when every plateau has one.
    const bool offered = editing ? allSloped : record->type != 0;
    if (editing)
        DGSetItemEnable(dialogId, kSloped, false);
    if (!offered)
        SetImage(dialogId, kSlopePicture, kNoSlopeImage);
    DGSetItemEnable(dialogId, kSlope, offered);
}

void PlateauDlgValues::SlopeFollowsBox()
{
    const bool on = DGGetCheckBoxState(dialogId, kSloped);
    SetImage(dialogId, kSlopePicture, on ? kSlopeImage : kNoSlopeImage);
    DGSetItemEnable(dialogId, kSlope, on);
}

// --- Compact layout ------------------------------------------------------------------------------

bool CPlateauDlg::ShowDialog(void* rec, bool edit, bool sloped)
{
    if (!rec)
        return false;
    Open(rec, edit, sloped);
    return DlgRunModal(*this, kCompactDialog, QM_GuardDialog<CPlateauDlg_CallBack>);
}

void CPlateauDlg::SetItems()
{
    DGSetItemText(dialogId, kDlgItemHeader, DlgHeaderText());
    DlgSetStdTexts(dialogId, kPlateauTitle);
    DGSetItemText(dialogId, kCPlateauText, DlgText(kDlgTextStrings, kPlateauText));
    DGSetItemText(dialogId, kSloped, DlgText(kDlgTextStrings, kSlopedText));
    DGSetItemText(dialogId, kCSlopeText, DlgText(kDlgTextStrings, kSlopeAnglesText));
    DGSetItemText(dialogId, kCExtensionText, DlgText(kDlgTextStrings, kExtensionText));
    DGSetItemText(dialogId, kCViewText, DlgText(kDlgTextStrings, kViewText));
    DGSetItemText(dialogId, kCIdText, GS::UniString("ID:"));
    DlgBindControl(dialogId, kCTop, APIUserControlType_Material);
    DlgBindControl(dialogId, kCFill, APIUserControlType_Material);
    DlgBindControl(dialogId, kCCut, APIUserControlType_Material);
    DlgBindControl(dialogId, kCLayer, APIUserControlType_Layer);
    DlgBindControl(dialogId, kCPen2D, APIUserControlType_Pen);

    const DiggingData& r = *record;
    DGSetItemValDouble(dialogId, kLevel, r.level);
    DlgSetAngle(dialogId, kCCutAngle, r.cutAngle);
    DlgSetAngle(dialogId, kCFillAngle, r.fillAngle);
    DGSetItemValDouble(dialogId, kCCutExtension, r.cutExtension);
    DGSetItemValDouble(dialogId, kCFillExtension, r.fillExtension);
    DGSetItemValLong(dialogId, kCTop, r.topMaterial);
    DGSetItemValLong(dialogId, kCCut, r.cutMaterial);
    DGSetItemValLong(dialogId, kCFill, r.fillMaterial);
    DGSetItemValLong(dialogId, kCResolution, r.resolution);
    DGSetCheckBoxState(dialogId, kCShow2D, r.show2D != 0);
    DlgSetPen(dialogId, kCPen2DNumber, kCPen2D, r.pen2D);
    DGSetItemValLong(dialogId, kCLayer, r.layer);
    DGSetItemText(dialogId, kCName, QM_ToUniString(r.name));
    if (r.show2D == 0)
        DlgEnableAll(dialogId, {kCPen2DNumber, kCPen2D}, false);
    SetSlope();
}

void CPlateauDlg::ReadItems()
{
    work.type = DGGetCheckBoxState(dialogId, kSloped) ? 1 : 0;
    work.level = DGGetItemValDouble(dialogId, kLevel);
    work.slope = DlgAngle(dialogId, kSlope);
    work.cutAngle = DlgAngle(dialogId, kCCutAngle);
    work.fillAngle = DlgAngle(dialogId, kCFillAngle);
    work.cutExtension = DGGetItemValDouble(dialogId, kCCutExtension);
    work.fillExtension = DGGetItemValDouble(dialogId, kCFillExtension);
    work.topMaterial = DlgValShort(dialogId, kCTop);
    work.cutMaterial = DlgValShort(dialogId, kCCut);
    work.fillMaterial = DlgValShort(dialogId, kCFill);
    work.resolution = DlgValShort(dialogId, kCResolution);
    work.show2D = DGGetCheckBoxState(dialogId, kCShow2D) ? 1 : 0;
    work.pen2D = DlgValShort(dialogId, kCPen2DNumber);
    work.layer = DlgValShort(dialogId, kCLayer);
    work.name = QM_Dialog::GetText(dialogId, kCName);
}

void CPlateauDlg::GetItems()
{
    ReadItems();
    // What an unchecked box governs is not taken.
    if (!DGGetCheckBoxState(dialogId, kSloped))
        work.slope = record->slope;
    if (!work.show2D)
        work.pen2D = record->pen2D;
    SetStrIfChg(5, work.name);
    FillShown({0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 17, 18});
}

short CPlateauDlg::MsgClick(short item) { return DlgStdClick(*this, item, kCSwitch, kCLayer); }

void CPlateauDlg::MsgChange(short item)
{
    DlgLinkMaterials(dialogId, item, kCTop, kCCut, kCFill, kCMaterialLink);
    if (item == kSloped)
        SlopeFollowsBox();
    else if (item == kCShow2D)
        DlgEnableAll(dialogId, {kCPen2DNumber, kCPen2D}, DGGetCheckBoxState(dialogId, kCShow2D));
    else if (item == kCPen2DNumber)
        DGSetItemValLong(dialogId, kCPen2D, DGGetItemValLong(dialogId, kCPen2DNumber));
}

void CPlateauDlg::MsgTrack(short item)
{
    if (item == kCPen2D)
        DGSetItemValLong(dialogId, kCPen2DNumber, DGGetItemValLong(dialogId, kCPen2D));
}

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
    DlgSetBanner(dialogId, kEBanner, gIsACNorvegian || gIsACAustrian);
    DlgSetStdTexts(dialogId, kPlateauTitle);
    DGSetItemText(dialogId, kEPlateauGroup, DlgText(kDlgTextStrings, kPlateauText));
    DGSetItemText(dialogId, kSloped, DlgText(kDlgTextStrings, kSlopedText));
    DGSetItemText(dialogId, kESlopeGroup, DlgText(kDlgTextStrings, kSlopeAnglesText));
    DGSetItemText(dialogId, kEExtensionGroup, DlgText(kDlgTextStrings, kExtensionText));
    DGSetItemText(dialogId, kEModelGroup, DlgText(kDlgTextStrings, k3DModelText));
    DGSetItemText(dialogId, kEViewGroup, DlgText(kDlgTextStrings, kViewText));
    DGSetItemText(dialogId, kEObstacleGroup, DlgText(kDlgTextStrings, kObstaclesText));
    DGSetItemText(dialogId, kEListingGroup, DlgText(kDlgTextStrings, kListingText));
    DGSetItemText(dialogId, kEIdText, GS::UniString("ID:"));
    DlgBindControl(dialogId, kETop, APIUserControlType_Material);
    DlgBindControl(dialogId, kEFill, APIUserControlType_Material);
    DlgBindControl(dialogId, kECut, APIUserControlType_Material);
    DlgBindControl(dialogId, kELayer, APIUserControlType_Layer);
    DlgBindControl(dialogId, kEObstacleLineType, APIUserControlType_Line);
    DlgBindControl(dialogId, kEPen2D, APIUserControlType_Pen);
    DlgBindControl(dialogId, kEPen3D, APIUserControlType_Pen);
    DlgBindControl(dialogId, kEObstaclePen, APIUserControlType_Pen);

    const DiggingData& r = *record;
    DGSetItemValDouble(dialogId, kLevel, r.level);
    DlgSetAngle(dialogId, kECutAngle, r.cutAngle);
    DlgSetAngle(dialogId, kEFillAngle, r.fillAngle);
    DGSetItemValDouble(dialogId, kECutExtension, r.cutExtension);
    DGSetItemValDouble(dialogId, kEFillExtension, r.fillExtension);
    DGSetItemValLong(dialogId, kEResolution, r.resolution);
    DGSetItemValLong(dialogId, kETop, r.topMaterial);
    DGSetItemValLong(dialogId, kECut, r.cutMaterial);
    DGSetItemValLong(dialogId, kEFill, r.fillMaterial);
    DGSetCheckBoxState(dialogId, kEShow2D, r.show2D != 0);
    DlgSetPen(dialogId, kEPen2DNumber, kEPen2D, r.pen2D);
    DlgSetPen(dialogId, kEPen3DNumber, kEPen3D, r.pen3D);
    DGSetCheckBoxState(dialogId, kEObstacleShow, r.obstacleShow2D != 0);
    DlgSetPen(dialogId, kEObstaclePenNumber, kEObstaclePen, r.obstaclePen);
    DGSetItemValLong(dialogId, kEObstacleLineType, r.obstacleLineType);
    DGSetItemText(dialogId, kEName, QM_ToUniString(r.name));
    DGSetItemValLong(dialogId, kELayer, r.layer);
    DlgSetAngle(dialogId, kEDirection, slopeDirection);
    if (r.show2D == 0)
        DlgEnableAll(dialogId, {kEPen2DNumber, kEPen2D}, false);
    if (r.obstacleShow2D == 0)
        DlgEnableAll(dialogId, {kEObstaclePenNumber, kEObstaclePen, kEObstacleLineType}, false);
    SetSlope();
    // The direction is typed only while sloped plateaus alone are edited; a new one is picked.
    const bool direction = editing && allSloped;
    if (!direction)
        SetImage(dialogId, kEDirectionPicture, kENoDirectionImage);
    DGSetItemEnable(dialogId, kEDirection, direction);
}

void DiggingDlg::ReadItems()
{
    work.type = DGGetCheckBoxState(dialogId, kSloped) ? 1 : 0;
    work.level = DGGetItemValDouble(dialogId, kLevel);
    work.slope = DlgAngle(dialogId, kSlope);
    work.cutAngle = DlgAngle(dialogId, kECutAngle);
    work.fillAngle = DlgAngle(dialogId, kEFillAngle);
    work.cutExtension = DGGetItemValDouble(dialogId, kECutExtension);
    work.fillExtension = DGGetItemValDouble(dialogId, kEFillExtension);
    work.resolution = DlgValShort(dialogId, kEResolution);
    work.topMaterial = DlgValShort(dialogId, kETop);
    work.cutMaterial = DlgValShort(dialogId, kECut);
    work.fillMaterial = DlgValShort(dialogId, kEFill);
    work.show2D = DGGetCheckBoxState(dialogId, kEShow2D) ? 1 : 0;
    work.pen2D = DlgValShort(dialogId, kEPen2DNumber);
    work.pen3D = DlgValShort(dialogId, kEPen3DNumber);
    work.obstacleShow2D = DGGetCheckBoxState(dialogId, kEObstacleShow) ? 1 : 0;
    work.obstaclePen = DlgValShort(dialogId, kEObstaclePenNumber);
    work.obstacleLineType = DlgValShort(dialogId, kEObstacleLineType);
    work.name = QM_Dialog::GetText(dialogId, kEName);
    work.layer = DlgValShort(dialogId, kELayer);
    ReadDirection();
}

void DiggingDlg::ReadDirection()
{
    slopeDirectionChanged = false;
    if (!editing)
        return;
    // Compared within the records' tolerance: the round trip through degrees is no change.
    const double typed = DlgAngle(dialogId, kEDirection);
    if (DlgDiffers(typed, slopeDirection)) {
        slopeDirection = typed;
        slopeDirectionChanged = true;
    }
}

void DiggingDlg::GetItems()
{
    ReadItems();
    // What an unchecked box governs is not taken.
    if (!DGGetCheckBoxState(dialogId, kSloped))
        work.slope = record->slope;
    if (!work.show2D)
        work.pen2D = record->pen2D;
    if (!work.obstacleShow2D) {
        work.obstaclePen = record->obstaclePen;
        work.obstacleLineType = record->obstacleLineType;
    }
    SetStrIfChg(5, work.name);
    FillShown({0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
}

short DiggingDlg::MsgClick(short item) { return DlgStdClick(*this, item, kESwitch, kELayer); }

void DiggingDlg::MsgChange(short item)
{
    DlgLinkMaterials(dialogId, item, kETop, kECut, kEFill, kEMaterialLink);
    if (item == kSloped)
        SlopeFollowsBox();
    else if (item == kEShow2D)
        DlgEnableAll(dialogId, {kEPen2DNumber, kEPen2D}, DGGetCheckBoxState(dialogId, kEShow2D));
    else if (item == kEObstacleShow)
        DlgEnableAll(dialogId, {kEObstaclePenNumber, kEObstaclePen, kEObstacleLineType},
                     DGGetCheckBoxState(dialogId, kEObstacleShow));
    else if (item == kEPen2DNumber)
        DGSetItemValLong(dialogId, kEPen2D, DGGetItemValLong(dialogId, kEPen2DNumber));
    else if (item == kEPen3DNumber)
        DGSetItemValLong(dialogId, kEPen3D, DGGetItemValLong(dialogId, kEPen3DNumber));
    else if (item == kEObstaclePenNumber)
        DGSetItemValLong(dialogId, kEObstaclePen, DGGetItemValLong(dialogId, kEObstaclePenNumber));
}

void DiggingDlg::MsgTrack(short item)
{
    if (item == kEPen2D)
        DGSetItemValLong(dialogId, kEPen2DNumber, DGGetItemValLong(dialogId, kEPen2D));
    else if (item == kEPen3D)
        DGSetItemValLong(dialogId, kEPen3DNumber, DGGetItemValLong(dialogId, kEPen3D));
    else if (item == kEObstaclePen)
        DGSetItemValLong(dialogId, kEObstaclePenNumber, DGGetItemValLong(dialogId, kEObstaclePen));
}

void DiggingDlg::MsgUpdate(short item, DGMessageData data)
{
    if (item == kEPicture)
        DlgDrawPicture(data);
}

short DiggingDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<DiggingDlg>(message, dialID, item, userData, data);
}
