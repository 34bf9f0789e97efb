// Panels that an add-on adds to a system file dialog, their items and the observers that
// hear about the panel and its user controls.
#pragma once
#include "API/Environment.h"

#include <vector>

namespace DG {

class FileDialog;
class SystemDialogPanel;
class UserControl;

struct PanelOpenEvent {
    SystemDialogPanel* source;
};
struct PanelCloseEvent {
    SystemDialogPanel* source;
};
struct PanelResizeEvent {
    SystemDialogPanel* source;
    short hGrow, vGrow;
};
struct UserControlChangeEvent {
    UserControl* source;
};
struct UserControlTrackEvent {
    UserControl* source;
};

// Every operation does nothing unless a derived observer overrides it.
class PanelObserver {
public:
    virtual ~PanelObserver() = default;
    virtual void PanelOpened(const PanelOpenEvent& ev);
    virtual void PanelClosed(const PanelCloseEvent& ev);
    virtual void PanelResized(const PanelResizeEvent& ev);
};

class UserControlObserver {
public:
    virtual ~UserControlObserver() = default;
    virtual void UserControlChanged(const UserControlChangeEvent& ev);
    virtual void UserControlTrackEntered(const UserControlTrackEvent& ev);
    virtual void UserControlTrackExited(const UserControlTrackEvent& ev);
};

// The observer side every compound item (a user control among them) shares; nothing to hear yet.
class CompoundItemObserver {
public:
    virtual ~CompoundItemObserver() = default;
};

// A panel built from a dialog layout (a "GDLG" resource) and added to a file dialog. It has
// a dialog id of its own while it lives; its items answer to that id. It opens when the file
// dialog is shown and closes when the user has answered.
class SystemDialogPanel {
public:
    SystemDialogPanel(FileDialog& dialog, GSResModule module, short resID);
    virtual ~SystemDialogPanel();
    SystemDialogPanel(const SystemDialogPanel&) = delete;
    SystemDialogPanel& operator=(const SystemDialogPanel&) = delete;

    // 0 when the layout could not be loaded (the panel is then not shown).
    short GetId() const { return id_; }
    short GetResourceId() const { return resID_; }
    FileDialog& GetFileDialog() const { return dialog_; }

    void Attach(PanelObserver& observer);
    void Detach(PanelObserver& observer);
    const std::vector<PanelObserver*>& Observers() const { return observers_; }

private:
    FileDialog& dialog_;
    short resID_;
    short id_ = 0;
    std::vector<PanelObserver*> observers_;
};

// An item of a panel by its number.
class PanelItem {
public:
    PanelItem(const SystemDialogPanel& panel, short item) : panelId_(panel.GetId()), item_(item) {}
    virtual ~PanelItem() = default;
    short GetPanelId() const { return panelId_; }
    short GetId() const { return item_; }

private:
    short panelId_;
    short item_;
};

class IconItem : public PanelItem {
public:
    IconItem(const SystemDialogPanel& panel, short item) : PanelItem(panel, item) {}
};

// A host user control (kind 257 and others); its value is a whole number.
class UserControl : public PanelItem {
public:
    UserControl(const SystemDialogPanel& panel, short item);
    ~UserControl() override;
    UserControl(const UserControl&) = delete;
    UserControl& operator=(const UserControl&) = delete;

    Int32 GetValue() const;
    void SetValue(Int32 value);
    void Attach(UserControlObserver& observer);
    void Detach(UserControlObserver& observer);
    const std::vector<UserControlObserver*>& Observers() const { return observers_; }

private:
    std::vector<UserControlObserver*> observers_;
};

}  // namespace DG
