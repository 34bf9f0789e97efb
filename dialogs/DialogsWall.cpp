// The wall settings pair.
#include "DialogsWall.h"

#include "EntryPoints.h"
#include "QM_Dialogs.h"

#include "API/UserInterface.h"

namespace {

constexpr short kCompactDialog = 32550;
constexpr short kExtendedDialog = 32512;
constexpr QM_Long kWallTitle = 13;

// Texts.
constexpr QM_Long kWallText = 69;     // list 32540
constexpr QM_Long k3DViewText = 72;
constexpr QM_Long k2DViewText = 73;
constexpr QM_Long kListingText = 39;
constexpr QM_Long kWallHeader = 14;   // list 32580

// Compact layout.
constexpr short kCWallText = 5;
constexpr short kC3DText = 16;
constexpr short kC2DText = 22;
constexpr DlgPenPair kCPens[] = {{19, 20}, {25, 26, kDlgSlotContour}};
constexpr WallDlgValues::Items kCompact{8, 10, 11, 12, 13, 21, 15, 28, 31, 32, 33, 34, kCPens, std::size(kCPens)};

// Extended layout.
constexpr short kEPicture = 3;
constexpr short kEBanner = 5;
constexpr short kEGroup = 6;
constexpr short kE3DGroup = 14;
constexpr short kE2DGroup = 21;
constexpr short kEListingGroup = 33;
constexpr DlgPenPair kEPens[] = {
    {16, 17}, {23, 24, kDlgSlotContour}, {28, 29, kDlgSlotBackground}, {31, 32, kDlgSlotFill}};
constexpr WallDlgValues::Items kExtended{8, 10, 11, 12, 13, 20, 19, 26, 38, 34, 35, 39, kEPens, std::size(kEPens)};

}  // namespace

short WallSideRadio(QM_String const& side, short left, short middle, short right)
{
    if (!DlgDiffers(side, QM_String("left")))
        return left;
    if (!DlgDiffers(side, QM_String("right")))
        return right;
    return middle;
}

QM_String WallSideOfRadios(short dialID, short left, short right)
{
    if (DGGetCheckBoxState(dialID, right))
        return QM_String("right");
    if (DGGetCheckBoxState(dialID, left))
        return QM_String("left");
    return QM_String("middle");
}

void WallDlgValues::SetCommonItems(Items const& it)
{
    DlgSetStdTexts(dialogId, kWallTitle);
    DGSetItemText(dialogId, it.idText, GS::UniString("ID:"));
    DlgBindControl(dialogId, it.fill, APIUserControlType_PolyFill);
    for (size_t k = 0; k < it.penCount; ++k)
        DlgBindControl(dialogId, it.pens[k].picker,
                       it.pens[k].slot == kDlgSlotBackground ? APIUserControlType_PenWithBackground
                                                             : APIUserControlType_Pen);
    DlgBindControl(dialogId, it.material, APIUserControlType_Material);
    DlgBindControl(dialogId, it.layer, APIUserControlType_Layer);
    const WallData& r = *record;
    DGSetItemValDouble(dialogId, it.height, r.height);
    DGSetItemValDouble(dialogId, it.thickness, r.thickness);
    DGSetCheckBoxState(dialogId, WallSideRadio(r.position, it.left, it.middle, it.right), true);
    DGSetItemValLong(dialogId, it.material, r.material);
    DGSetItemValLong(dialogId, it.resolution, r.resolution);
    DGSetItemValLong(dialogId, it.fill, r.fill);
    const short pens[] = {r.pen3D, r.pen2D, r.fillBackgroundPen, r.fillPen};
    for (size_t k = 0; k < it.penCount; ++k)
        DlgSetPen(dialogId, it.pens[k].number, it.pens[k].picker, pens[k]);
    // Every slot at opening, also those whose pens the layout does not show.
    DlgSetFillColor(dialogId, it.fill, kDlgSlotContour, r.pen2D);
    DlgSetFillColor(dialogId, it.fill, kDlgSlotFill, r.fillPen);
    DlgSetFillColor(dialogId, it.fill, kDlgSlotBackground, r.fillBackgroundPen);
    DGSetItemValLong(dialogId, it.layer, r.layer);
    DGSetItemText(dialogId, it.name, QM_ToUniString(r.name));
}

void WallDlgValues::ReadCommonItems(Items const& it)
{
    work.height = DGGetItemValDouble(dialogId, it.height);
    work.thickness = DGGetItemValDouble(dialogId, it.thickness);
    work.position = WallSideOfRadios(dialogId, it.left, it.right);
    work.material = DlgValShort(dialogId, it.material);
    work.resolution = DlgValShort(dialogId, it.resolution);
    work.fill = DlgValShort(dialogId, it.fill);
    work.pen3D = DlgValShort(dialogId, it.pens[0].number);
    work.pen2D = DlgValShort(dialogId, it.pens[1].number);
    if (it.penCount == 4) {
        work.fillBackgroundPen = DlgValShort(dialogId, it.pens[2].number);
        work.fillPen = DlgValShort(dialogId, it.pens[3].number);
    }
    work.layer = DlgValShort(dialogId, it.layer);
    work.name = QM_Dialog::GetText(dialogId, it.name);
}

// --- Compact layout ------------------------------------------------------------------------------

bool CWallDlg::ShowDialog(void* rec)
{
    if (!rec)
        return false;
    Begin(rec);
    return DlgRunModal(*this, kCompactDialog, QM_GuardDialog<CWallDlg_CallBack>);
}

void CWallDlg::SetItems()
{
    DGSetItemText(dialogId, kDlgItemHeader, DlgHeaderText());
    DGSetItemText(dialogId, kCWallText, DlgText(kDlgHeaderStrings, kWallHeader));
    DGSetItemText(dialogId, kC3DText, DlgText(kDlgTextStrings, k3DViewText));
    DGSetItemText(dialogId, kC2DText, DlgText(kDlgTextStrings, k2DViewText));
    SetCommonItems(kCompact);
}

void CWallDlg::ReadItems() { ReadCommonItems(kCompact); }

void CWallDlg::GetItems()
{
    ReadItems();
    SetStrIfChg(3, work.position);
    SetStrIfChg(9, work.name);
    // The fill and background pens are not shown here.
    FillShown({0, 1, 2, 4, 7, 8, 10, 11});
}

short CWallDlg::MsgClick(short item) { return DlgStdClick(*this, item, kCompact.switchItem, kCompact.layer); }

void CWallDlg::MsgChange(short item) { (void)DlgPenPairChange(dialogId, kCPens, kCompact.fill, item); }

void CWallDlg::MsgTrack(short item) { (void)DlgPenPairTrack(dialogId, kCPens, kCompact.fill, item); }

short CWallDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCompactCallBack<CWallDlg>(message, dialID, item, userData, data);
}

// --- Extended layout -----------------------------------------------------------------------------

bool WallDlg::ShowDialog(void* rec)
{
    if (!rec)
        return false;
    Begin(rec);
    return DlgRunModal(*this, kExtendedDialog, QM_GuardDialog<WallDlg_CallBack>);
}

void WallDlg::SetItems()
{
    DlgSetBanner(dialogId, kEBanner, gIsACNorvegian || gIsACAustrian);
    DGSetItemText(dialogId, kEGroup, DlgText(kDlgTextStrings, kWallText));
    DGSetItemText(dialogId, kE3DGroup, DlgText(kDlgTextStrings, k3DViewText));
    DGSetItemText(dialogId, kE2DGroup, DlgText(kDlgTextStrings, k2DViewText));
    DGSetItemText(dialogId, kEListingGroup, DlgText(kDlgTextStrings, kListingText));
    SetCommonItems(kExtended);
}

void WallDlg::ReadItems() { ReadCommonItems(kExtended); }

void WallDlg::GetItems()
{
    ReadItems();
    SetStrIfChg(3, work.position);
    SetStrIfChg(9, work.name);
    FillShown({0, 1, 2, 4, 5, 6, 7, 8, 10, 11});
}

short WallDlg::MsgClick(short item) { return DlgStdClick(*this, item, kExtended.switchItem, kExtended.layer); }

void WallDlg::MsgChange(short item) { (void)DlgPenPairChange(dialogId, kEPens, kExtended.fill, item); }

void WallDlg::MsgTrack(short item) { (void)DlgPenPairTrack(dialogId, kEPens, kExtended.fill, item); }

void WallDlg::MsgUpdate(short item, DGMessageData data)
{
    if (item == kEPicture)
        DlgDrawPicture(data);
}

short WallDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<WallDlg>(message, dialID, item, userData, data);
}
