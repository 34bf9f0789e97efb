// The save and open dialogs with the panel that offers the loaded library folders
// (macOS variant only).
#pragma once
#include "QM_File.h"
#include "QM_List.h"

#include "API/UserInterface.h"
#include "DG/DGFileDialog.h"
#include "DG/DGPanel.h"

// Layout of the panel and the icon it shows.
inline constexpr short kQM_SaveFileLibsPanelID = 32736;
inline constexpr short kQM_SaveFileLibsIconID = 32732;

class QM_Dialog_SaveFileLibsPage : public DG::SystemDialogPanel {
public:
    DG::IconItem icon;
    DG::UserControl libraries;

    QM_Dialog_SaveFileLibsPage(DG::FileDialog& dialog, short resID);
};

class QM_Dialog_SaveFileLibsObserver : public DG::PanelObserver,
                                       public DG::UserControlObserver,
                                       public DG::CompoundItemObserver {
public:
    QM_Dialog_SaveFileLibsPage* panel;
    DG::FileDialog* dialog;
    QM_List<QM_Location> libraries;  // the offered folders; pop-up value n is element n - 1

    QM_Dialog_SaveFileLibsObserver(QM_Dialog_SaveFileLibsPage* panel, DG::FileDialog* dialog);
    ~QM_Dialog_SaveFileLibsObserver() override;
    QM_Dialog_SaveFileLibsObserver(QM_Dialog_SaveFileLibsObserver const&) = delete;
    QM_Dialog_SaveFileLibsObserver& operator=(QM_Dialog_SaveFileLibsObserver const&) = delete;

    void PanelOpened(DG::PanelOpenEvent const& ev) override;
    void PanelResized(DG::PanelResizeEvent const& ev) override;
    void UserControlChanged(DG::UserControlChangeEvent const& ev) override;
    void UserControlTrackExited(DG::UserControlTrackEvent const& ev) override;
    void UpdateFolder();

private:
    void DetachAll();
    bool attached_ = false;
};

// The numbers 1 to the count of offered libraries in a new handle (the caller kills it);
// `count` stays as it was when the handle cannot be had.
void QM_Dialog_SaveFileLibs_NeededLib(short* count, short*** handle);
// The pop-up control's callback: the entries of the offered libraries.
void QM_Dialog_SaveFileLibs_CallBack(UC257CallBackRec* rec);
// The observer of the dialog that is open, null when none.
QM_Dialog_SaveFileLibsObserver* QM_Dialog_SaveFileLibs_Open();
