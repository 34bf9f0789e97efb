// The point export settings pair.
#include "DialogsExport.h"

#include "EntryPoints.h"
#include "ExportPoints.h"

#include "QM_StringUnits.h"

namespace {

constexpr short kCompactDialog = 32567;
constexpr short kExtendedDialog = 32514;
constexpr QM_Long kSettingsTitle = 15;  // list 32550
constexpr QM_Long kDestination = 85;    // list 32540
constexpr QM_Long kOrder = 86;
constexpr QM_Long kInformation = 87;
constexpr QM_Long kModified = 88;
constexpr QM_Long kMeshOnly = 89;
constexpr short kBanner = 32501, kRegionalBanner = 32524;

// By position: the name, the X and Y first buttons, the two surface buttons, the layout switch.
// SetFields, ReadFields and Click work through these tables, so one set of code serves both
// layouts.
constexpr ExportItems kCompact{5, 8, 9, 12, 13, 14};
constexpr ExportItems kExtended{8, 10, 11, 13, 14, 15};

}  // namespace

void ExportDlgValues::SetFields(ExportItems const& at)
{
    QM_String name;
    exporter->GetFileName(name);
    DlgSetStdTexts(dialogId, kSettingsTitle);
    DGSetItemText(dialogId, at.xFirst, GS::UniString("X - Y - Z"));
    DGSetItemText(dialogId, at.yFirst, GS::UniString("Y - X - Z"));
    DGSetItemText(dialogId, at.meshOnly, DlgText(kDlgTextStrings, kMeshOnly));
    DGSetItemText(dialogId, at.modified, DlgText(kDlgTextStrings, kModified));
    DGSetCheckBoxState(dialogId, exporter->xFirst ? at.xFirst : at.yFirst, true);
    DGSetCheckBoxState(dialogId, exporter->withModifications ? at.modified : at.meshOnly, true);
    DGSetItemText(dialogId, at.name, QM_ToUniString(name));
}

void ExportDlgValues::ReadFields(ExportItems const& at)
{
    // Each choice is a radio pair, so one button tells it. withModifications is the opposite of
    // the mesh button: with that one off it becomes true.
    exporter->xFirst = DGGetCheckBoxState(dialogId, at.xFirst);
    exporter->withModifications = !DGGetCheckBoxState(dialogId, at.meshOnly);
}

short ExportDlgValues::Click(ExportItems const& at, short item)
{
    if (item == kDlgItemOK)
        return kDlgItemOK;
    if (item == kDlgItemCancel)
        return DlgCancelClick(*this);
    if (item == at.switchItem) {
        // Stored first, because the other layout's SetFields shows what the exporter holds.
        ReadFields(at);
        return DlgSwitchClick(*this);
    }
    return 0;
}

bool CExpDlg::ShowDialog(void* rec)
{
    // The exporter must be set before the dialog runs, as SetFields and ReadFields use it without
    // a check of their own. Null ends here with false and no dialog.
    exporter = static_cast<ExportCls*>(rec);
    if (!exporter)
        return false;
    return DlgRunModal(*this, kCompactDialog, QM_GuardDialog<CExpDlg_CallBack>);
}

void CExpDlg::SetItems()
{
    // Texts that belong to this layout's own item numbers; SetFields then fills the shared ones.
    DGSetItemText(dialogId, 3, DlgText(kDlgTextStrings, kDestination));
    DGSetItemText(dialogId, 6, DlgText(kDlgTextStrings, kOrder));
    DGSetItemText(dialogId, 10, DlgText(kDlgTextStrings, kInformation));
    SetFields(kCompact);
}

void CExpDlg::GetItems() { ReadFields(kCompact); }
short CExpDlg::MsgClick(short item) { return Click(kCompact, item); }

short CExpDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    // Updates and changes need no answer in this layout: the choices are read from the buttons by
    // ReadFields when they are wanted.
    if (message == DG_MSG_UPDATE || message == DG_MSG_CHANGE)
        return 0;
    return DlgCallBack<CExpDlg>(message, dialID, item, userData, data);
}

bool ExportDlg::ShowDialog(void* rec)
{
    exporter = static_cast<ExportCls*>(rec);
    if (!exporter)
        return false;
    return DlgRunModal(*this, kExtendedDialog, QM_GuardDialog<ExportDlg_CallBack>);
}

void ExportDlg::SetItems()
{
    // The test is taken before the choice, as || binds tighter than ?:, so either regional flag
    // gives the regional banner.
    DGSetItemImage(dialogId, 5, ACAPI_GetOwnResModule(), gIsACNorvegian || gIsACAustrian ? kRegionalBanner : kBanner);
    DGSetItemText(dialogId, 7, DlgText(kDlgTextStrings, kDestination));
    DGSetItemText(dialogId, 9, DlgText(kDlgTextStrings, kOrder));
    DGSetItemText(dialogId, 12, DlgText(kDlgTextStrings, kInformation));
    SetFields(kExtended);
}

void ExportDlg::GetItems() { ReadFields(kExtended); }
short ExportDlg::MsgClick(short item) { return Click(kExtended, item); }

short ExportDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    // Only changes are dropped here; updates go on to DlgCallBack, unlike in the compact layout.
    if (message == DG_MSG_CHANGE)
        return 0;
    return DlgCallBack<ExportDlg>(message, dialID, item, userData, data);
}
