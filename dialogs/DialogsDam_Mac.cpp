// The dam placeholder dialog.
#include "DialogsDam_Mac.h"

#include "QM_Dialogs.h"

namespace {

constexpr short kDamDialog = 32563;
constexpr short kNotice = 4;
constexpr QM_Long kNoticeText = 37;  // list 32580

}  // namespace

bool CDamDlg::ShowDialog() { return DlgRunModal(*this, kDamDialog, QM_GuardDialog<CDamDlg_CallBack>); }

// The button texts and the notice come from the string lists, then Cancel is hidden, so that OK
// alone can be seen. MsgClick still answers Cancel's number, so that path must stay able to end
// the dialog.
void CDamDlg::SetItems()
{
    DlgSetButtonTexts(dialogId);
    DGSetItemText(dialogId, kNotice, DlgText(kDlgHeaderStrings, kNoticeText));
    DGHideItem(dialogId, kDlgItemCancel);
}

short CDamDlg::MsgClick(short item)
{
    if (item == kDlgItemOK || item == kDlgItemCancel)
        return item;
    DGAbortModalDialog();
    return 1;
}

short CDamDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    // Never switched, so never given a position of its own.
    return DlgCallBack<CDamDlg>(message, dialID, item, userData, data);
}
