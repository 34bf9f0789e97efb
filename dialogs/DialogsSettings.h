// The general settings pair: capturing the current defaults of every tool as the user's, or
// restoring the shipped ones.
#pragma once
#include "DialogBase.h"

// Compact layout, dialog 32557.
class CSettsDlg : public CDlgBase {
public:
    static constexpr short kWidth = 340;
    static constexpr short kHeight = 263;

    // True when it ended with OK, which the layout hides.
    bool ShowDialog();
    void SetItems();
    short MsgClick(short item);
};
short CSettsDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Extended layout, dialog 32521.
class SettingsDlg : public DlgPictured<CDlgBase> {
public:
    static constexpr short kWidth = 450;
    static constexpr short kHeight = 260;

    bool ShowDialog();
    void SetItems();
    short MsgClick(short item);
};
short SettingsDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// The pair as the settings command runs it: the compact layout first, the other one at each
// switch, until a layout ends without its switch flag.
void RunSettingsDialogs();
