// The dam button's dialog of the macOS variant: a picture and a notice, with OK alone.
#pragma once
#include "DialogBase.h"

// Dialog 32563.
class CDamDlg : public CDlgBase {
public:
    static constexpr short kWidth = 260;
    static constexpr short kHeight = 284;

    // True only when it ended with OK.
    bool ShowDialog();
    void SetItems();
    // OK and Cancel end the dialog with their number; any other item aborts it.
    short MsgClick(short item);
};
short CDamDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);
