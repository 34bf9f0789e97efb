// The camera path pair.
#include "DialogsCamera.h"

#include "EntryPoints.h"

#include <algorithm>
#include <cstdint>

namespace {

// Runs a modal dialog, in two layouts, that asks for one length: the distance between cameras.
// ShowDialog caps the kept distance at the caller's maximum and starts the modal run with its
// layout's callback, which passes the messages on to CameraCallBack. There, opening fills the
// items, clicks go to the shared Click, and closing with OK copies the field back into `distance`.
// The layouts differ in item numbers, texts and pictures, while the value handling sits in their
// common base. The items are addressed through `dialogId`, which is set from opening to closing.
constexpr short kCompactDialog = 32558;
constexpr short kExtendedDialog = 32522;
constexpr QM_Long kCameraTitle = 21;  // list 32580
constexpr QM_Long kDistance = 111;    // list 32540
constexpr short kCDistance = 8;
constexpr short kCSwitch = 9;
constexpr short kEDistance = 6;
constexpr short kESwitch = 7;
constexpr short kBanner = 32501, kRegionalBanner = 32524;
constexpr DlgItem kCompactValues[] = {{kCDistance, 0, DlgKind::Length}};
constexpr DlgItem kExtendedValues[] = {{kEDistance, 0, DlgKind::Length}};

// The messages the pair answers: opening, closing (OK reads the distance) and clicks.
template <class Dlg>
short CameraCallBack(short message, short dialID, short item, DGUserData userData)
{
    Dlg* dlg = reinterpret_cast<Dlg*>(static_cast<std::intptr_t>(userData));
    if (!dlg)
        return 0;
    switch (message) {
    case DG_MSG_INIT:
        // SetItems addresses its items through `dialogId`, so the id has to be stored first.
        dlg->dialogId = dialID;
        dlg->SetItems();
        DGSetDialogClientSize(dialID, Dlg::kWidth, Dlg::kHeight, 0, true);
        dlg->SetPos();
        return 0;
    case DG_MSG_CLOSE:
        if (item == kDlgItemOK)
            dlg->ReadField();
        // Cleared after ReadField, which still needs the id. Closing with another item than OK
        // leaves `distance` untouched.
        dlg->dialogId = 0;
        return item;
    case DG_MSG_CLICK:
        return dlg->MsgClick(item);
    default:
        return 0;
    }
}

}  // namespace

void CameraDlgValue::Open(double* length)
{
    // A null length gives a maximum of 0. The distance is lowered but not raised: 50 with a path
    // of 30 becomes 30, and stays 30 for a later path of 80.
    maximum = length ? *length : 0;
    distance = std::min(distance, maximum);
}

void CameraDlgValue::SetField(short item)
{
    DGSetItemMaxDouble(dialogId, item, maximum);
    // The dialog object itself takes the place of a record here: field 0 of the table's row is
    // `distance`.
    DlgLoad(dialogId, values_, *this);
    DGSetFocus(dialogId, item);
}

void CameraDlgValue::ReadField() { DlgStore(dialogId, values_, *this); }

short CameraDlgValue::Click(short item, short switchItem)
{
    if (item == kDlgItemOK)
        return kDlgItemOK;
    if (item == kDlgItemCancel)
        return DlgCancelClick(*this);
    if (item == switchItem) {
        // Closing reads the field for OK alone, so a switch of layout must read it here or lose
        // the typed distance.
        ReadField();
        return DlgSwitchClick(*this);
    }
    return 0;
}

CCameraDlg::CCameraDlg() : CameraDlgValue(kCompactValues) {}

bool CCameraDlg::ShowDialog(double* length)
{
    Open(length);
    return DlgRunModal(*this, kCompactDialog, QM_GuardDialog<CCameraDlg_CallBack>);
}

void CCameraDlg::SetItems()
{
    DGSetDialogTitle(dialogId, DlgText(kDlgHeaderStrings, kCameraTitle));
    DGSetItemText(dialogId, kDlgItemOK, DlgText(32710, 64));
    DGSetItemText(dialogId, kDlgItemCancel, DlgText(32710, 5));
    DGSetItemText(dialogId, kDlgItemHeader, DlgHeaderText());
    DGSetItemText(dialogId, 6, DlgText(kDlgTextStrings, kDistance));
    SetField(kCDistance);
}

short CCameraDlg::MsgClick(short item) { return Click(item, kCSwitch); }

short CCameraDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData)
{
    return CameraCallBack<CCameraDlg>(message, dialID, item, userData);
}

CameraDlg::CameraDlg() : CameraDlgValue(kExtendedValues) {}

bool CameraDlg::ShowDialog(double* length)
{
    Open(length);
    return DlgRunModal(*this, kExtendedDialog, QM_GuardDialog<CameraDlg_CallBack>);
}

void CameraDlg::SetItems()
{
    DGSetItemImage(dialogId, 3, ACAPI_GetOwnResModule(), gIsACNorvegian || gIsACAustrian ? kRegionalBanner : kBanner);
    DGSetItemText(dialogId, kDlgItemOK, DlgText(32710, 64));
    DGSetItemText(dialogId, kDlgItemCancel, DlgText(32710, 5));
    DGSetItemText(dialogId, 5, DlgText(kDlgTextStrings, kDistance));
    SetField(kEDistance);
}

short CameraDlg::MsgClick(short item) { return Click(item, kESwitch); }

short CameraDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData)
{
    return CameraCallBack<CameraDlg>(message, dialID, item, userData);
}
