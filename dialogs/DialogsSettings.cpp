// The general settings pair.
#include "DialogsSettings.h"

#include "EntryPoints.h"
#include "Main.h"
#include "QM_Image.h"
#include "QM_LibPart.h"

namespace {

// Runs the general settings dialog in two layouts with the same behaviour: each layout hands its
// item numbers in a SettingsItems to SetTexts and Click, which do the work for both. The capture
// and restore buttons call gMain.StoreSettings or gMain.LoadSettings as soon as they are clicked,
// so there is nothing for OK to confirm. RunSettingsDialogs owns one object per layout and lets
// DlgSwitchLoop choose which one to show.
constexpr short kCompactDialog = 32557;
constexpr short kExtendedDialog = 32521;
constexpr QM_Long kSettingsTitle = 15;
constexpr QM_Long kHeadingText = 100;
constexpr QM_Long kCaptureText = 101;
constexpr QM_Long kRestoreText = 102;
constexpr QM_Long kFirstExplanation = 103;  // to 110, one line each
constexpr short kExplanationLines = 8;

// Where the two layouts put their items.
struct SettingsItems {
    short heading;       // static text or group box
    short explanation;   // the first of eight lines
    short capture;
    short restore;
    short layoutSwitch;
};
constexpr SettingsItems kCompactItems{3, 5, 13, 14, 15};
constexpr SettingsItems kExtendedItems{6, 7, 15, 16, 17};

// Item 5 is the banner in the extended layout only; in the compact one the same number is the
// first explanation line.
constexpr short kBannerItem = 5;

// The explanation lines must be consecutive items, in the order of texts 103 to 110: items 5 to 12
// in the compact layout, 7 to 14 in the extended one.
void SetTexts(short dialID, SettingsItems const& items)
{
    DlgSetStdTexts(dialID, kSettingsTitle);
    DGHideItem(dialID, kDlgItemOK);
    DGSetItemText(dialID, items.heading, DlgText(kDlgTextStrings, kHeadingText));
    for (short k = 0; k < kExplanationLines; ++k)
        DGSetItemText(dialID, short(items.explanation + k), DlgText(kDlgTextStrings, kFirstExplanation + k));
    DGSetItemText(dialID, items.capture, DlgText(kDlgTextStrings, kCaptureText));
    DGSetItemText(dialID, items.restore, DlgText(kDlgTextStrings, kRestoreText));
}

// Both buttons act at once and end the dialog, not to be reopened by the loop.
short Click(CDlgBase& dlg, SettingsItems const& items, short item)
{
    if (item == kDlgItemCancel)
        return DlgCancelClick(dlg);
    // One test takes both buttons, because they share the closing steps below.
    if (item == items.capture || item == items.restore) {
        if (item == items.capture)
            gMain.StoreSettings();
        else
            gMain.LoadSettings();
        dlg.switchFlag = false;
        DGAbortModalDialog();
        return 0;
    }
    if (item == items.layoutSwitch)
        return DlgSwitchClick(dlg);
    return 0;
}

}  // namespace

bool CSettsDlg::ShowDialog() { return DlgRunModal(*this, kCompactDialog, QM_GuardDialog<CSettsDlg_CallBack>); }

void CSettsDlg::SetItems() { SetTexts(dialogId, kCompactItems); }

short CSettsDlg::MsgClick(short item) { return Click(*this, kCompactItems, item); }

short CSettsDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<CSettsDlg>(message, dialID, item, userData, data);
}

bool SettingsDlg::ShowDialog() { return DlgRunModal(*this, kExtendedDialog, QM_GuardDialog<SettingsDlg_CallBack>); }

void SettingsDlg::SetItems()
{
    SetTexts(dialogId, kExtendedItems);
    DlgSetBanner(dialogId, kBannerItem, gIsACNorvegian || gIsACAustrian);
}

short SettingsDlg::MsgClick(short item) { return Click(*this, kExtendedItems, item); }

short SettingsDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<SettingsDlg>(message, dialID, item, userData, data);
}

// Both objects outlive the loop, so each switch shows the same two again. The loop's result is
// dropped, since the buttons have already acted when it returns.
void RunSettingsDialogs()
{
    CSettsDlg compact;
    SettingsDlg extended;
    (void)DlgSwitchLoop(
        compact, extended, [&](bool onCompact) { return onCompact ? compact.ShowDialog() : extended.ShowDialog(); },
        [](bool) {});
}
