// The single-layout dialogs: mesh conversion, information and the update prompt.
#pragma once
#include "DialogBase.h"

// Dialog 32527, "Mesh conversion": whether a mesh the add-on did not make becomes one of its
// terrains.
class ConvertMeshDlg {
public:
    static constexpr short kWidth = 450;
    static constexpr short kHeight = 230;

    short dialogId = 0;
    // Items 5 and 6 say that the result may be a generic mesh or a terrain mesh.
    bool otherWording = false;

    // True when the user chose "Convert".
    bool ShowDialog();
    void SetItems();
    // "Convert" and Cancel end the dialog with their number; other clicks are ignored.
    short MsgClick(short item) const;
};
short ConvertMeshDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Dialog 32529: the add-on's name, version and build date.
class CDlgInfos : public CDlgBase {
public:
    static constexpr short kWidth = 390;
    static constexpr short kHeight = 137;

    // True when it ended with OK.
    bool ShowDialog();
    void SetItems();
    short MsgClick(short item) const;
};
short CDlgInfos_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Dialog 32574: confirms a terrain update, and offers to stop asking.
class CForceUpdDlg : public CDlgBase {
public:
    static constexpr short kWidth = 380;
    static constexpr short kHeight = 118;

    bool doNotAsk = false;  // "Don't show this dialog again", read when the dialog ends

    // True on "Yes".
    bool ShowDialog();
    void SetItems();
    void GetItems();
    short MsgClick(short item);
};
short CForceUpdDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// The update command's prompt before a terrain update: asked while gShowForceDlg is true,
// which afterwards is the opposite of the do-not-ask box whatever the answer. True when the
// update is to run.
bool ForceUpdatePrompt();
