// Terrain and general dialogs: the curve-segmentation dialog.
#include "Dialogs.h"

#include "QM_Guard.h"
#include "QM_Language.h"
#include "QM_StringUnits.h"

#include "API/Environment.h"

namespace {

// Runs the modal dialog that edits how a curve is segmented, by count or by length. ShowDialog
// keeps the dialog object on the stack and passes its address as user data, through which the
// callback finds it again. Opening loads the record into the items, the radio pair switches the
// two value fields, and closing with OK stores the items back into the same record.
constexpr short kSegmentationDialog = 32536;
// String lists (base ids; the language index is added).
constexpr short kTitleStrings = 32550;
constexpr short kDialogStrings = 32540;
constexpr QM_Long kSegmentationTitle = 30;
constexpr QM_Long kSegmentsAlongArc = 194;
constexpr QM_Long kSegmentLength = 195;
// Items.
constexpr short kItemOK = 1;
constexpr short kItemCancel = 2;
constexpr short kRadioAlongArc = 5;
constexpr short kItemCount = 6;
constexpr short kRadioLength = 8;
constexpr short kItemLength = 9;
// Each row ties an item to a field number of DlgFields: item 6 to segmentCount, item 9 to
// segmentLength. Field 0, alongArc, has no row because two radio buttons stand for it, so SetItems
// and GetItems move it themselves.
constexpr DlgItem kValues[] = {{kItemCount, 1, DlgKind::Integer}, {kItemLength, 2, DlgKind::Length}};

GS::UniString Text(short list, QM_Long index)
{
    // With language index 2, for example, list 32540 becomes 32542.
    return QM_ToUniString(QM_Resource_GetString(short(list + gQM_Language), index, false));
}

void Enable(short dialID, short item, bool enabled)
{
    if (enabled)
        DGEnableItem(dialID, item);
    else
        DGDisableItem(dialID, item);
}

}  // namespace

bool SegmentationDlg::ShowDialog(void* record)
{
    if (!record)
        return false;
    SegmentationDlg dlg;
    dlg.data = static_cast<SegmentationData*>(record);
    const GSResModule own = ACAPI_GetOwnResModule();
    // The modal call returns after the dialog has closed, so the address of the local object stays
    // valid for the callbacks.
    return DGModalDialog(own, kSegmentationDialog, own, QM_GuardDialog<SegmentationDlg_CallBack>,
                         DGUserData(reinterpret_cast<intptr_t>(&dlg))) == kItemOK;
}

void SegmentationDlg::SetItems()
{
    DGSetDialogTitle(dialID, Text(kTitleStrings, kSegmentationTitle));
    DGSetItemText(dialID, kItemOK, QM_ToUniString(QM_FrameworkString(kQM_Text_OK)));
    DGSetItemText(dialID, kItemCancel, QM_ToUniString(QM_FrameworkString(kQM_Text_Cancel)));
    DGSetItemText(dialID, kRadioAlongArc, Text(kDialogStrings, kSegmentsAlongArc));
    DGSetItemText(dialID, kRadioLength, Text(kDialogStrings, kSegmentLength));
    DGSetCheckBoxState(dialID, data->alongArc ? kRadioAlongArc : kRadioLength, true);
    DlgLoad(dialID, Items(), *data);
    Enable(dialID, kItemLength, !data->alongArc);
    Enable(dialID, kItemCount, data->alongArc);
}

void SegmentationDlg::GetItems()
{
    data->alongArc = DGGetCheckBoxState(dialID, kRadioAlongArc);
    DlgStore(dialID, Items(), *data);
}

DlgTable SegmentationDlg::Items() { return kValues; }

short SegmentationDlg::MsgClick(short item) const
{
    return item == kItemOK || item == kItemCancel ? item : 0;
}

void SegmentationDlg::MsgChange(short item)
{
    // Clicks on OK and Cancel come through here as well and must leave the fields alone.
    if (item != kRadioAlongArc && item != kRadioLength)
        return;
    // Radio 5 alone decides: once radio 8 is chosen it reads false, which enables the length and
    // disables the count.
    const bool along = DGGetCheckBoxState(dialID, kRadioAlongArc);
    Enable(dialID, kItemCount, along);
    Enable(dialID, kItemLength, !along);
}

short SegmentationDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData)
{
    auto* dlg = reinterpret_cast<SegmentationDlg*>(static_cast<intptr_t>(userData));
    if (!dlg || dialID != kSegmentationDialog)
        return 0;
    switch (message) {
    case DG_MSG_INIT:
        dlg->dialID = dialID;
        dlg->SetItems();
        DGSetDialogClientSize(dialID, 235, 185, 0, true);
        DGSetFocus(dialID, DG_NO_ITEM);
        return 0;
    case DG_MSG_CLOSE:
        if (item == kItemOK)
            dlg->GetItems();
        // Cleared after GetItems, which still needs the id to read the items.
        dlg->dialID = 0;
        return item;
    case DG_MSG_CLICK:
        // The host reports a chosen radio button as a click: it switches the fields as a
        // change would.
        dlg->MsgChange(item);
        return dlg->MsgClick(item);
    case DG_MSG_CHANGE:
        dlg->MsgChange(item);
        return 0;
    default:
        return 0;
    }
}
