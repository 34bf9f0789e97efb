// The single-layout dialogs: mesh conversion, information and the update prompt.
#include "DialogsSmall.h"

#include "EntryPoints.h"
#include "QM_BuildVariant.h"
#include "QM_Language.h"
#include "QM_StringUnits.h"

namespace {

// Runs three small modal dialogs and turns the closing click into a yes or no for the caller. In
// each, ShowDialog passes the object and a callback to DlgRunModal, the callback hands messages on
// to DlgCallBack for that class, SetItems writes the texts, and MsgClick answers with the item
// number that ends the dialog or with 0. The update prompt adds a flag that outlives the dialog:
// ForceUpdatePrompt tests gShowForceDlg first and sets it again from the box afterwards.
constexpr short kConvertMeshDialog = 32527;
constexpr QM_Long kConvertMeshTitle = 26;
constexpr QM_Long kConvertText = 162;
constexpr short kFirstMeshText = 4;  // items 4 to 10: strings 129 to 135
constexpr short kLastMeshText = 10;
constexpr QM_Long kFirstMeshString = 129;
// The other wording of items 5 and 6: strings 160 and 161.
constexpr short kFirstOtherItem = 5;
constexpr short kLastOtherItem = 6;
constexpr QM_Long kFirstOtherString = 160;

constexpr short kInfosDialog = 32529;
constexpr QM_Long kNameText = 185;
constexpr QM_Long kVersionText = 225;
constexpr QM_Long kDateText = 226;

constexpr short kForceUpdDialog = 32574;
constexpr QM_Long kYesText = 98;
constexpr QM_Long kNoText = 99;
constexpr QM_Long kUpdateQuestion = 35;
constexpr QM_Long kDoNotAskText = 36;
constexpr short kItemQuestion = 3;
constexpr short kItemDoNotAsk = 5;

}  // namespace

// --- Mesh conversion ---------------------------------------------------------------------------

bool ConvertMeshDlg::ShowDialog()
{
    return DlgRunModal(*this, kConvertMeshDialog, QM_GuardDialog<ConvertMeshDlg_CallBack>);
}

void ConvertMeshDlg::SetItems()
{
    DlgSetStdTexts(dialogId, kConvertMeshTitle);
    DGSetItemText(dialogId, kDlgItemOK, DlgText(kDlgTextStrings, kConvertText));
    for (short item = kFirstMeshText; item <= kLastMeshText; ++item)
        DGSetItemText(dialogId, item, DlgText(kDlgTextStrings, kFirstMeshString + (item - kFirstMeshText)));
    // Has to follow the loop above, because it overwrites two of the texts that loop has just set.
    // Item 6, for instance, first gets string 131 and then 160 + (6 - 5) = 161.
    if (otherWording)
        for (short item = kFirstOtherItem; item <= kLastOtherItem; ++item)
            DGSetItemText(dialogId, item, DlgText(kDlgTextStrings, kFirstOtherString + (item - kFirstOtherItem)));
}

short ConvertMeshDlg::MsgClick(short item) const
{
    return item == kDlgItemOK || item == kDlgItemCancel ? item : 0;
}

short ConvertMeshDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<ConvertMeshDlg>(message, dialID, item, userData, data);
}

// --- Information -------------------------------------------------------------------------------

bool CDlgInfos::ShowDialog() { return DlgRunModal(*this, kInfosDialog, QM_GuardDialog<CDlgInfos_CallBack>); }

void CDlgInfos::SetItems()
{
    DGSetItemText(dialogId, kDlgItemOK, QM_ToUniString(QM_FrameworkString(kQM_Text_OK)));
    DGSetItemText(dialogId, kDlgItemCancel, QM_ToUniString(QM_FrameworkString(kQM_Text_Cancel)));
    DGSetItemText(dialogId, 3, DlgText(kDlgTextStrings, kNameText));
    DGSetItemText(dialogId, 4, DlgText(kDlgTextStrings, kVersionText));
    DGSetItemText(dialogId, 5, DlgText(kDlgTextStrings, kDateText));
    // Items 6 to 8 hold the values for the captions in items 3 to 5, in the same order: 3 goes
    // with 6, 4 with 7 and 5 with 8. Moving one means moving its partner.
    DGSetItemText(dialogId, 6, GS::UniString(kv::kAddonName));
    DGSetItemText(dialogId, 7, GS::UniString(kv::kBuildNumber));
    DGSetItemText(dialogId, 8, GS::UniString(kv::kBuildDate));
}

short CDlgInfos::MsgClick(short item) const { return item == kDlgItemOK || item == kDlgItemCancel ? item : 0; }

short CDlgInfos_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<CDlgInfos>(message, dialID, item, userData, data);
}

// --- Update prompt -----------------------------------------------------------------------------

bool CForceUpdDlg::ShowDialog()
{
    // Clears the answer of an earlier run, so that a reused object starts in step with the
    // unticked box set by SetItems.
    doNotAsk = false;
    return DlgRunModal(*this, kForceUpdDialog, QM_GuardDialog<CForceUpdDlg_CallBack>);
}

void CForceUpdDlg::SetItems()
{
    DGSetItemText(dialogId, kDlgItemOK, DlgText(kDlgTextStrings, kYesText));
    DGSetItemText(dialogId, kDlgItemCancel, DlgText(kDlgTextStrings, kNoText));
    DGSetItemText(dialogId, kItemQuestion, DlgText(kDlgHeaderStrings, kUpdateQuestion));
    DGSetItemText(dialogId, kItemDoNotAsk, DlgText(kDlgHeaderStrings, kDoNotAskText));
    DGSetCheckBoxState(dialogId, kItemDoNotAsk, false);
}

void CForceUpdDlg::GetItems() { doNotAsk = DGGetCheckBoxState(dialogId, kItemDoNotAsk); }

short CForceUpdDlg::MsgClick(short item)
{
    if (item == kDlgItemOK)
        return item;
    // No is a real answer here, not an abandoned dialog, so the box is read before the dialog ends
    // and a tick counts with No as well.
    if (item == kDlgItemCancel) {
        GetItems();
        return item;
    }
    return 0;
}

short CForceUpdDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<CForceUpdDlg>(message, dialID, item, userData, data);
}

bool ForceUpdatePrompt()
{
    // With asking switched off the result is the same as for Yes, and no dialog is created.
    if (!gShowForceDlg)
        return true;
    CForceUpdDlg dlg;
    const bool yes = dlg.ShowDialog();
    // The flag is set whatever the answer. A tick together with No makes this call return false,
    // while the next one returns true without asking, as long as nothing else sets the flag again.
    gShowForceDlg = !dlg.doNotAsk;
    return yes;
}
