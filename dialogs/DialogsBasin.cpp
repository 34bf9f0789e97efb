// The basin settings pair.
#include "DialogsBasin.h"

#include "EntryPoints.h"
#include "Main.h"
#include "QM_Dialogs.h"

#include "API/UserInterface.h"

namespace {

constexpr short kCompactDialog = 32559;
constexpr short kExtendedDialog = 32516;
constexpr QM_Long kBasinTitle = 17;

// Texts.
constexpr QM_Long kBasinText = 77;    // list 32540
constexpr QM_Long kViewText = 73;
constexpr QM_Long kListingText = 39;

constexpr BasinDlgItems kCompact{8, 9, 11, 15, 16, 18, 20, 21, 23, 24, 26, 27, 31, 32, 30, 33};
constexpr BasinDlgItems kExtended{8, 9, 11, 14, 15, 17, 19, 20, 22, 23, 25, 26, 28, 29, 32, 33};

// Compact group titles.
constexpr short kCBasinTitle = 5;
constexpr short kCViewTitle = 12;
// Extended groups and pictures.
constexpr short kEPicture = 3;
constexpr short kEBanner = 5;
constexpr short kEBasinGroup = 6;
constexpr short kEViewGroup = 12;
constexpr short kEListingGroup = 27;

}  // namespace

// --- Both layouts ----------------------------------------------------------------------------------

void BasinDlgValues::ShowRecord()
{
    DlgSetStdTexts(dialogId, kBasinTitle);
    DGSetItemText(dialogId, items.idText, GS::UniString("ID:"));
    DlgBindControl(dialogId, items.pen3DPicker, APIUserControlType_Pen);
    DlgBindControl(dialogId, items.material, APIUserControlType_Material);
    DlgBindControl(dialogId, items.pen2DPicker, APIUserControlType_Pen);
    DlgBindControl(dialogId, items.lineType, APIUserControlType_LineWithSymbol);
    DlgBindControl(dialogId, items.fill, APIUserControlType_PolyFill);
    DlgBindControl(dialogId, items.backPenPicker, APIUserControlType_PenWithBackground);
    DlgBindControl(dialogId, items.fillPenPicker, APIUserControlType_Pen);
    DlgBindControl(dialogId, items.layer, APIUserControlType_Layer);
    const Basin::BasinData& r = *record;
    DGSetItemValLong(dialogId, items.material, r.material);
    DGSetItemValLong(dialogId, items.lineType, r.lineType);
    DGSetItemValLong(dialogId, items.fill, r.fill);
    DGSetItemValLong(dialogId, items.layer, r.layer);
    DGSetCheckBoxState(dialogId, items.showFill, r.showFill != 0);
    DlgSetPen(dialogId, items.pen3D, items.pen3DPicker, r.pen3D);
    DlgSetPen(dialogId, items.pen2D, items.pen2DPicker, r.pen2D);
    DlgSetPen(dialogId, items.backPen, items.backPenPicker, r.fillBackgroundPen);
    DlgSetPen(dialogId, items.fillPen, items.fillPenPicker, r.fillPen);
    DlgSetFillColor(dialogId, items.fill, kDlgSlotContour, r.pen2D);
    DlgSetFillColor(dialogId, items.fill, kDlgSlotFill, r.fillPen);
    DlgSetFillColor(dialogId, items.fill, kDlgSlotBackground, r.fillBackgroundPen);
    DGSetItemText(dialogId, items.name, QM_ToUniString(r.name));
}

void BasinDlgValues::ReadItems()
{
    work.pen3D = DlgValShort(dialogId, items.pen3D);
    work.material = DlgValShort(dialogId, items.material);
    work.pen2D = DlgValShort(dialogId, items.pen2D);
    work.fill = DlgValShort(dialogId, items.fill);
    work.fillPen = DlgValShort(dialogId, items.fillPen);
    work.fillBackgroundPen = DlgValShort(dialogId, items.backPen);
    work.layer = DlgValShort(dialogId, items.layer);
    work.lineType = DlgValShort(dialogId, items.lineType);
    work.showFill = DGGetCheckBoxState(dialogId, items.showFill) ? 1 : 0;
    work.name = QM_Dialog::GetText(dialogId, items.name);
}

void BasinDlgValues::GetItems()
{
    ReadItems();
    FillShown({0, 1, 2, 4, 5, 6, 8, 3, 7, 9});
}

short BasinDlgValues::MsgClick(short item) { return DlgStdClick(*this, item, items.switchItem, items.layer); }

namespace {
// The pens of a layout with the fill preview slot each colours.
struct BasinPens {
    DlgPenPair pairs[4];
};
BasinPens PensOf(BasinDlgItems const& it)
{
    return {{{it.pen3D, it.pen3DPicker, kDlgNoSlot},
             {it.pen2D, it.pen2DPicker, kDlgSlotContour},
             {it.backPen, it.backPenPicker, kDlgSlotBackground},
             {it.fillPen, it.fillPenPicker, kDlgSlotFill}}};
}
}  // namespace

void BasinDlgValues::MsgChange(short item)
{
    const BasinPens pens = PensOf(items);
    (void)DlgPenPairChange(dialogId, pens.pairs, items.fill, item);
}

void BasinDlgValues::MsgTrack(short item)
{
    const BasinPens pens = PensOf(items);
    (void)DlgPenPairTrack(dialogId, pens.pairs, items.fill, item);
}

// --- Compact layout ------------------------------------------------------------------------------

CBasinDlg::CBasinDlg() : BasinDlgValues(kCompact) {}

bool CBasinDlg::ShowDialog(void* rec)
{
    if (!rec)
        return false;
    Begin(rec);
    return DlgRunModal(*this, kCompactDialog, QM_GuardDialog<CBasinDlg_CallBack>);
}

void CBasinDlg::SetItems()
{
    DGSetItemText(dialogId, kDlgItemHeader, DlgHeaderText());
    DGSetItemText(dialogId, kCBasinTitle, DlgText(kDlgTextStrings, kBasinText));
    DGSetItemText(dialogId, kCViewTitle, DlgText(kDlgTextStrings, kViewText));
    ShowRecord();
}

short CBasinDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    // The compact layout answers the first seven messages only.
    if (message < DG_MSG_INIT || message > DG_MSG_TRACK)
        return 0;
    return DlgCallBack<CBasinDlg>(message, dialID, item, userData, data);
}

// --- Extended layout -----------------------------------------------------------------------------

BasinDlg::BasinDlg() : BasinDlgValues(kExtended) {}

bool BasinDlg::ShowDialog(void* rec)
{
    if (!rec)
        return false;
    Begin(rec);
    return DlgRunModal(*this, kExtendedDialog, QM_GuardDialog<BasinDlg_CallBack>);
}

void BasinDlg::SetItems()
{
    DlgSetBanner(dialogId, kEBanner, gIsACNorvegian || gIsACAustrian);
    DGSetItemText(dialogId, kEBasinGroup, DlgText(kDlgTextStrings, kBasinText));
    DGSetItemText(dialogId, kEViewGroup, DlgText(kDlgTextStrings, kViewText));
    DGSetItemText(dialogId, kEListingGroup, DlgText(kDlgTextStrings, kListingText));
    ShowRecord();
}

void BasinDlg::MsgUpdate(short item, DGMessageData data)
{
    if (item == kEPicture)
        DlgDrawPicture(data);
}

short BasinDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<BasinDlg>(message, dialID, item, userData, data);
}
