// The sidewalk settings pair.
#include "DialogsSidewalk.h"

#include "EntryPoints.h"
#include "Main.h"
#include "QM_Dialogs.h"

#include "API/UserInterface.h"

namespace {

constexpr short kCompactDialog = 32552;
constexpr short kExtendedDialog = 32515;
constexpr QM_Long kSidewalkTitle = 16;
constexpr short kStoredWidth = 4;  // global setting of the band's width

// Texts.
constexpr QM_Long kSidewalkText = 76;      // list 32540
constexpr QM_Long kSidewalkHeader = 15;    // list 32580
constexpr QM_Long k3DModelText = 65;
constexpr QM_Long kViewText = 66;
constexpr QM_Long kListingText = 39;

// Compact layout.
constexpr short kCSidewalkText = 5;
constexpr short kCThickness = 8;
constexpr short kCResolution = 10;
constexpr short kCSurface = 12;
constexpr short kCTerrain = 14;
constexpr short kCViewText = 15;
constexpr short kCPen2DNumber = 18;
constexpr short kCPen2D = 19;
constexpr short kCPen3DNumber = 21;
constexpr short kCPen3D = 22;
constexpr short kCLayer = 25;
constexpr short kCIdText = 26;
constexpr short kCName = 27;
constexpr short kCSwitch = 28;

// Extended layout.
constexpr short kEPicture = 3;
constexpr short kEBanner = 5;
constexpr short kEGroup = 6;
constexpr short kEWidthPicture = 7;
constexpr short kEWidth = 8;
constexpr short kENoWidthImage = 32637;
constexpr short kEThickness = 10;
constexpr short kEModelGroup = 11;
constexpr short kEResolution = 13;
constexpr short kESurface = 15;
constexpr short kECut = 16;
constexpr short kEFill = 17;
constexpr short kEMaterialLink = 18;
constexpr short kEViewGroup = 19;
constexpr short kEShow2D = 21;
constexpr short kEPen2DNumber = 23;
constexpr short kEPen2D = 24;
constexpr short kEPen3DNumber = 26;
constexpr short kEPen3D = 27;
constexpr short kEListingGroup = 28;
constexpr short kEIdText = 29;
constexpr short kEName = 30;
constexpr short kELayer = 33;
constexpr short kESwitch = 34;

}  // namespace

void SidewalkDlgValues::Open(void* rec, bool fromStore, bool edit)
{
    Begin(rec);
    widthFromStore = fromStore;
    editing = edit;
}

// --- Compact layout ------------------------------------------------------------------------------

bool CSWDlg::ShowDialog(void* rec, bool fromStore, bool edit)
{
    if (!rec)
        return false;
    Open(rec, fromStore, edit);
    return DlgRunModal(*this, kCompactDialog, QM_GuardDialog<CSWDlg_CallBack>);
}

void CSWDlg::SetItems()
{
    DGSetItemText(dialogId, kDlgItemHeader, DlgHeaderText());
    DlgSetStdTexts(dialogId, kSidewalkTitle);
    DGSetItemText(dialogId, kCSidewalkText, DlgText(kDlgHeaderStrings, kSidewalkHeader));
    DGSetItemText(dialogId, kCViewText, DlgText(kDlgTextStrings, kViewText));
    DGSetItemText(dialogId, kCIdText, GS::UniString("ID:"));
    DlgBindControl(dialogId, kCSurface, APIUserControlType_Material);
    DlgBindControl(dialogId, kCTerrain, APIUserControlType_Material);
    DlgBindControl(dialogId, kCLayer, APIUserControlType_Layer);
    DlgBindControl(dialogId, kCPen2D, APIUserControlType_Pen);
    DlgBindControl(dialogId, kCPen3D, APIUserControlType_Pen);
    const SideWalkData& r = *record;
    DGSetItemValDouble(dialogId, kCThickness, r.thickness);
    DGSetItemValLong(dialogId, kCResolution, r.resolution);
    DGSetItemValLong(dialogId, kCSurface, r.material);
    DGSetItemValLong(dialogId, kCTerrain, r.fillMaterial);
    DlgSetPen(dialogId, kCPen2DNumber, kCPen2D, r.pen2D);
    DlgSetPen(dialogId, kCPen3DNumber, kCPen3D, r.pen3D);
    DGSetItemValLong(dialogId, kCLayer, r.layer);
    DGSetItemText(dialogId, kCName, QM_ToUniString(r.name));
}

void CSWDlg::ReadItems()
{
    work.thickness = DGGetItemValDouble(dialogId, kCThickness);
    work.resolution = DlgValShort(dialogId, kCResolution);
    work.material = DlgValShort(dialogId, kCSurface);
    // One terrain material for both sides; the compact layout always shows the outline.
    work.fillMaterial = work.cutMaterial = DlgValShort(dialogId, kCTerrain);
    work.show2D = 1;
    work.pen2D = DlgValShort(dialogId, kCPen2DNumber);
    work.pen3D = DlgValShort(dialogId, kCPen3DNumber);
    work.name = QM_Dialog::GetText(dialogId, kCName);
    work.layer = DlgValShort(dialogId, kCLayer);
}

void CSWDlg::GetItems()
{
    ReadItems();
    SetStrIfChg(1, work.name);
    FillShown({2, 3, 4, 5, 6, 7, 8, 9, 0});
}

short CSWDlg::MsgClick(short item) { return DlgStdClick(*this, item, kCSwitch, kCLayer); }

void CSWDlg::MsgChange(short item)
{
    if (item == kCPen2DNumber)
        DGSetItemValLong(dialogId, kCPen2D, DGGetItemValLong(dialogId, kCPen2DNumber));
    else if (item == kCPen3DNumber)
        DGSetItemValLong(dialogId, kCPen3D, DGGetItemValLong(dialogId, kCPen3DNumber));
}

void CSWDlg::MsgTrack(short item)
{
    if (item == kCPen2D)
        DGSetItemValLong(dialogId, kCPen2DNumber, DGGetItemValLong(dialogId, kCPen2D));
    else if (item == kCPen3D)
        DGSetItemValLong(dialogId, kCPen3DNumber, DGGetItemValLong(dialogId, kCPen3D));
}

short CSWDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCompactCallBack<CSWDlg>(message, dialID, item, userData, data);
}

// --- Extended layout -----------------------------------------------------------------------------

bool SideWalkDlg::ShowDialog(void* rec, bool fromStore, bool edit)
{
    if (!rec)
        return false;
    Open(rec, fromStore, edit);
    return DlgRunModal(*this, kExtendedDialog, QM_GuardDialog<SideWalkDlg_CallBack>);
}

void SideWalkDlg::SetItems()
{
    DlgSetBanner(dialogId, kEBanner, gIsACNorvegian || gIsACAustrian);
    DlgSetStdTexts(dialogId, kSidewalkTitle);
    DGSetItemText(dialogId, kEGroup, DlgText(kDlgTextStrings, kSidewalkText));
    DGSetItemText(dialogId, kEModelGroup, DlgText(kDlgTextStrings, k3DModelText));
    DGSetItemText(dialogId, kEViewGroup, DlgText(kDlgTextStrings, kViewText));
    DGSetItemText(dialogId, kEListingGroup, DlgText(kDlgTextStrings, kListingText));
    DGSetItemText(dialogId, kEIdText, GS::UniString("ID:"));
    DlgBindControl(dialogId, kESurface, APIUserControlType_Material);
    DlgBindControl(dialogId, kEFill, APIUserControlType_Material);
    DlgBindControl(dialogId, kECut, APIUserControlType_Material);
    DlgBindControl(dialogId, kELayer, APIUserControlType_Layer);
    DlgBindControl(dialogId, kEPen2D, APIUserControlType_Pen);
    DlgBindControl(dialogId, kEPen3D, APIUserControlType_Pen);
    const SideWalkData& r = *record;
    DGSetItemValDouble(dialogId, kEWidth, width);
    DGSetItemValDouble(dialogId, kEThickness, r.thickness);
    DGSetItemValLong(dialogId, kEResolution, r.resolution);
    DGSetItemValLong(dialogId, kESurface, r.material);
    DGSetItemValLong(dialogId, kECut, r.cutMaterial);
    DGSetItemValLong(dialogId, kEFill, r.fillMaterial);
    DGSetCheckBoxState(dialogId, kEShow2D, r.show2D != 0);
    DlgSetPen(dialogId, kEPen2DNumber, kEPen2D, r.pen2D);
    DlgSetPen(dialogId, kEPen3DNumber, kEPen3D, r.pen3D);
    DGSetItemText(dialogId, kEName, QM_ToUniString(r.name));
    DGSetItemValLong(dialogId, kELayer, r.layer);
    if (r.show2D == 0)
        DlgEnableAll(dialogId, {kEPen2DNumber, kEPen2D}, false);
    const bool typed = widthFromStore && !editing;
    if (!typed)
        DGSetItemImage(dialogId, kEWidthPicture, ACAPI_GetOwnResModule(), kENoWidthImage);
    DGSetItemEnable(dialogId, kEWidth, typed);
}

void SideWalkDlg::ReadItems()
{
    width = DGGetItemValDouble(dialogId, kEWidth);
    work.thickness = DGGetItemValDouble(dialogId, kEThickness);
    work.resolution = DlgValShort(dialogId, kEResolution);
    work.material = DlgValShort(dialogId, kESurface);
    work.fillMaterial = DlgValShort(dialogId, kEFill);
    work.cutMaterial = DlgValShort(dialogId, kECut);
    work.show2D = DGGetCheckBoxState(dialogId, kEShow2D) ? 1 : 0;
    work.pen2D = DlgValShort(dialogId, kEPen2DNumber);
    work.pen3D = DlgValShort(dialogId, kEPen3DNumber);
    work.name = QM_Dialog::GetText(dialogId, kEName);
    work.layer = DlgValShort(dialogId, kELayer);
}

void SideWalkDlg::GetItems()
{
    ReadItems();
    if (widthFromStore)
        gMain.SetDbl(Entity_Global, kStoredWidth, width);
    // A pen whose display is off is not taken.
    if (!work.show2D)
        work.pen2D = record->pen2D;
    SetStrIfChg(1, work.name);
    FillShown({2, 3, 4, 5, 6, 7, 8, 9, 0});
}

short SideWalkDlg::MsgClick(short item) { return DlgStdClick(*this, item, kESwitch, kELayer); }

void SideWalkDlg::MsgChange(short item)
{
    DlgLinkMaterials(dialogId, item, kESurface, kECut, kEFill, kEMaterialLink);
    if (item == kEShow2D)
        DlgEnableAll(dialogId, {kEPen2DNumber, kEPen2D}, DGGetCheckBoxState(dialogId, kEShow2D));
    else if (item == kEPen2DNumber)
        DGSetItemValLong(dialogId, kEPen2D, DGGetItemValLong(dialogId, kEPen2DNumber));
    else if (item == kEPen3DNumber)
        DGSetItemValLong(dialogId, kEPen3D, DGGetItemValLong(dialogId, kEPen3DNumber));
}

void SideWalkDlg::MsgTrack(short item)
{
    if (item == kEPen2D)
        DGSetItemValLong(dialogId, kEPen2DNumber, DGGetItemValLong(dialogId, kEPen2D));
    else if (item == kEPen3D)
        DGSetItemValLong(dialogId, kEPen3DNumber, DGGetItemValLong(dialogId, kEPen3D));
}

void SideWalkDlg::MsgUpdate(short item, DGMessageData data)
{
    if (item == kEPicture)
        DlgDrawPicture(data);
}

short SideWalkDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<SideWalkDlg>(message, dialID, item, userData, data);
}
