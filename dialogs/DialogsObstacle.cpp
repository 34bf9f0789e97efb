// The retaining-wall settings pair.
#include "DialogsObstacle.h"

#include "EntryPoints.h"
#include "Main.h"
#include "QM_Dialogs.h"

#include "API/UserInterface.h"

namespace {

constexpr short kCompactDialog = 32560;
constexpr short kExtendedDialog = 32517;
constexpr QM_Long kObstacleTitle = 18;
constexpr short kThicknessIndex = 6;  // global setting

// Texts of list 32540.
constexpr QM_Long kWallText = 69;
constexpr QM_Long k3DViewText = 72;
constexpr QM_Long k2DViewText = 73;
constexpr QM_Long kListingText = 39;

// Items both layouts number alike.
constexpr short kHeight = 8;
constexpr short kThickness = 10;
constexpr short kLeftAngle = 12;
constexpr short kRightAngle = 14;

// Compact layout.
constexpr short kCWallText = 5;
constexpr short kCResolution = 16;
constexpr short kC3DText = 18;
constexpr short kCPen3DNumber = 21;
constexpr short kCPen3D = 22;
constexpr short kCMaterial = 23;
constexpr short kC2DText = 24;
constexpr short kCPen2DNumber = 27;
constexpr short kCPen2D = 28;
constexpr short kCFill = 30;
constexpr short kCLayer = 33;
constexpr short kCIdText = 34;
constexpr short kCName = 35;
constexpr short kCSwitch = 36;

// Extended layout.
constexpr short kEPicture = 3;
constexpr short kEBanner = 5;
constexpr short kEWallGroup = 6;
constexpr short kE3DGroup = 16;
constexpr short kEPen3DNumber = 18;
constexpr short kEPen3D = 19;
constexpr short kEResolution = 21;
constexpr short kEMaterial = 22;
constexpr short kE2DGroup = 23;
constexpr short kEPen2DNumber = 25;
constexpr short kEPen2D = 26;
constexpr short kEFill = 28;
constexpr short kEBackPenNumber = 30;
constexpr short kEBackPen = 31;
constexpr short kEFillPenNumber = 33;
constexpr short kEFillPen = 34;
constexpr short kEListingGroup = 35;
constexpr short kEIdText = 36;
constexpr short kEName = 37;
constexpr short kELayer = 40;
constexpr short kESwitch = 41;

constexpr DlgPenPair kCPens[] = {{kCPen3DNumber, kCPen3D, kDlgNoSlot}, {kCPen2DNumber, kCPen2D, kDlgSlotContour}};
constexpr DlgPenPair kEPens[] = {{kEPen3DNumber, kEPen3D, kDlgNoSlot},
                                 {kEPen2DNumber, kEPen2D, kDlgSlotContour},
                                 {kEBackPenNumber, kEBackPen, kDlgSlotBackground},
                                 {kEFillPenNumber, kEFillPen, kDlgSlotFill}};

// The wall's values shared by both layouts. The fill preview keeps the host's colours until a
// pen of the dialog changes.
void SetWallItems(short dialID, ObstacleData const& r, double thickness, bool editing)
{
    DGSetItemValDouble(dialID, kThickness, thickness);
    DGSetItemValDouble(dialID, kHeight, r.height);
    DlgSetAngle(dialID, kLeftAngle, r.leftAngle);
    DlgSetAngle(dialID, kRightAngle, r.rightAngle);
    // An edit re-fits no wall: the thickness and resolution of existing walls stay.
    DGSetItemEnable(dialID, kThickness, !editing);
}

void ReadWallItems(short dialID, ObstacleData& w, double& thickness)
{
    thickness = DGGetItemValDouble(dialID, kThickness);
    w.height = DGGetItemValDouble(dialID, kHeight);
    w.leftAngle = DlgAngle(dialID, kLeftAngle);
    w.rightAngle = DlgAngle(dialID, kRightAngle);
}

}  // namespace

void ObstacleDlgValues::Open(void* rec, bool edit)
{
    Begin(rec);
    editing = edit;
}

void ObstacleDlgValues::Transfer(std::initializer_list<short> shown)
{
    gMain.SetDbl(Entity_Global, kThicknessIndex, thickness);
    FillShown(shown);
    SetStrIfChg(10, work.name);
}

// --- Compact layout ------------------------------------------------------------------------------

bool CObstacleDlg::ShowDialog(void* rec, bool edit)
{
    if (!rec)
        return false;
    Open(rec, edit);
    return DlgRunModal(*this, kCompactDialog, QM_GuardDialog<CObstacleDlg_CallBack>);
}

void CObstacleDlg::SetItems()
{
    DGSetItemText(dialogId, kDlgItemHeader, DlgHeaderText());
    DlgSetStdTexts(dialogId, kObstacleTitle);
    DGSetItemText(dialogId, kCWallText, DlgText(kDlgTextStrings, kWallText));
    DGSetItemText(dialogId, kC3DText, DlgText(kDlgTextStrings, k3DViewText));
    DGSetItemText(dialogId, kC2DText, DlgText(kDlgTextStrings, k2DViewText));
    DGSetItemText(dialogId, kCIdText, GS::UniString("ID:"));
    DlgBindControl(dialogId, kCPen3D, APIUserControlType_Pen);
    DlgBindControl(dialogId, kCMaterial, APIUserControlType_Material);
    DlgBindControl(dialogId, kCPen2D, APIUserControlType_Pen);
    DlgBindControl(dialogId, kCFill, APIUserControlType_PolyFill);
    DlgBindControl(dialogId, kCLayer, APIUserControlType_Layer);
    const ObstacleData& r = *record;
    SetWallItems(dialogId, r, thickness, editing);
    DGSetItemValLong(dialogId, kCResolution, r.resolution);
    DGSetItemValLong(dialogId, kCMaterial, r.material);
    DGSetItemValLong(dialogId, kCFill, r.fill);
    DGSetItemValLong(dialogId, kCLayer, r.layer);
    DlgSetPen(dialogId, kCPen3DNumber, kCPen3D, r.pen3D);
    DlgSetPen(dialogId, kCPen2DNumber, kCPen2D, r.pen2D);
    DGSetItemText(dialogId, kCName, QM_ToUniString(r.name));
    DGSetItemEnable(dialogId, kCResolution, !editing);
}

void CObstacleDlg::ReadItems()
{
    ReadWallItems(dialogId, work, thickness);
    work.pen3D = DlgValShort(dialogId, kCPen3DNumber);
    work.resolution = DlgValShort(dialogId, kCResolution);
    work.material = DlgValShort(dialogId, kCMaterial);
    work.pen2D = DlgValShort(dialogId, kCPen2DNumber);
    work.fill = DlgValShort(dialogId, kCFill);
    work.layer = DlgValShort(dialogId, kCLayer);
    work.name = QM_Dialog::GetText(dialogId, kCName);
}

void CObstacleDlg::GetItems()
{
    ReadItems();
    // The compact layout has no fill pens: fields 8 and 9 stay as they are.
    Transfer({0, 1, 2, 3, 4, 5, 6, 7, 11});
}

short CObstacleDlg::MsgClick(short item) { return DlgStdClick(*this, item, kCSwitch, kCLayer); }

void CObstacleDlg::MsgChange(short item) { (void)DlgPenPairChange(dialogId, kCPens, kCFill, item); }

void CObstacleDlg::MsgTrack(short item) { (void)DlgPenPairTrack(dialogId, kCPens, kCFill, item); }

short CObstacleDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCompactCallBack<CObstacleDlg>(message, dialID, item, userData, data);
}

// --- Extended layout -----------------------------------------------------------------------------

bool ObstacleDlg::ShowDialog(void* rec, bool edit)
{
    if (!rec)
        return false;
    Open(rec, edit);
    return DlgRunModal(*this, kExtendedDialog, QM_GuardDialog<ObstacleDlg_CallBack>);
}

void ObstacleDlg::SetItems()
{
    DlgSetBanner(dialogId, kEBanner, gIsACNorvegian || gIsACAustrian);
    DlgSetStdTexts(dialogId, kObstacleTitle);
    DGSetItemText(dialogId, kEWallGroup, DlgText(kDlgTextStrings, kWallText));
    DGSetItemText(dialogId, kE3DGroup, DlgText(kDlgTextStrings, k3DViewText));
    DGSetItemText(dialogId, kE2DGroup, DlgText(kDlgTextStrings, k2DViewText));
    DGSetItemText(dialogId, kEListingGroup, DlgText(kDlgTextStrings, kListingText));
    DGSetItemText(dialogId, kEIdText, GS::UniString("ID:"));
    DlgBindControl(dialogId, kEPen3D, APIUserControlType_Pen);
    DlgBindControl(dialogId, kEMaterial, APIUserControlType_Material);
    DlgBindControl(dialogId, kEPen2D, APIUserControlType_Pen);
    DlgBindControl(dialogId, kEFill, APIUserControlType_PolyFill);
    DlgBindControl(dialogId, kEBackPen, APIUserControlType_PenWithBackground);
    DlgBindControl(dialogId, kEFillPen, APIUserControlType_Pen);
    DlgBindControl(dialogId, kELayer, APIUserControlType_Layer);
    const ObstacleData& r = *record;
    SetWallItems(dialogId, r, thickness, editing);
    DGSetItemValLong(dialogId, kEResolution, r.resolution);
    DGSetItemValLong(dialogId, kEMaterial, r.material);
    DGSetItemValLong(dialogId, kEFill, r.fill);
    DGSetItemValLong(dialogId, kELayer, r.layer);
    DlgSetPen(dialogId, kEPen3DNumber, kEPen3D, r.pen3D);
    DlgSetPen(dialogId, kEPen2DNumber, kEPen2D, r.pen2D);
    DlgSetPen(dialogId, kEBackPenNumber, kEBackPen, r.fillBackgroundPen);
    DlgSetPen(dialogId, kEFillPenNumber, kEFillPen, r.fillPen);
    DGSetItemText(dialogId, kEName, QM_ToUniString(r.name));
    DGSetItemEnable(dialogId, kEResolution, !editing);
}

void ObstacleDlg::ReadItems()
{
    ReadWallItems(dialogId, work, thickness);
    work.pen3D = DlgValShort(dialogId, kEPen3DNumber);
    work.resolution = DlgValShort(dialogId, kEResolution);
    work.material = DlgValShort(dialogId, kEMaterial);
    work.pen2D = DlgValShort(dialogId, kEPen2DNumber);
    work.fill = DlgValShort(dialogId, kEFill);
    work.fillBackgroundPen = DlgValShort(dialogId, kEBackPenNumber);
    work.fillPen = DlgValShort(dialogId, kEFillPenNumber);
    work.layer = DlgValShort(dialogId, kELayer);
    work.name = QM_Dialog::GetText(dialogId, kEName);
}

void ObstacleDlg::GetItems()
{
    ReadItems();
    Transfer({0, 1, 2, 3, 4, 5, 6, 7, 9, 8, 11});
}

short ObstacleDlg::MsgClick(short item) { return DlgStdClick(*this, item, kESwitch, kELayer); }

void ObstacleDlg::MsgChange(short item) { (void)DlgPenPairChange(dialogId, kEPens, kEFill, item); }

void ObstacleDlg::MsgTrack(short item) { (void)DlgPenPairTrack(dialogId, kEPens, kEFill, item); }

void ObstacleDlg::MsgUpdate(short item, DGMessageData data)
{
    if (item == kEPicture)
        DlgDrawPicture(data);
}

short ObstacleDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<ObstacleDlg>(message, dialID, item, userData, data);
}
