// The scripted user: a queue of what the user will meet (dialogs, alerts, file and folder
// dialogs, colour pickers, the host's settings dialogs) and what the user does there, plus
// direct user actions on modeless dialogs and palettes. Anything unexpected fails at once,
// with the journal: a dialog nobody expected, a dialog still open after its last step, an
// action on a missing, hidden or disabled item.
#pragma once
#include "DialogModel.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kvhost {

// What the user does and checks while one modal dialog is open, in order.
class DialogSteps {
public:
    explicit DialogSteps(short resID) : resID_(resID) {}
    short ResID() const { return resID_; }

    // Checks of what the dialog shows now.
    DialogSteps& ExpectTitle(const std::string& title);
    DialogSteps& ExpectText(short item, const std::string& text);
    DialogSteps& ExpectLong(short item, Int32 value);
    DialogSteps& ExpectReal(short item, double value, double tolerance = 1e-9);
    DialogSteps& ExpectChecked(short item, bool checked);
    DialogSteps& ExpectEnabled(short item, bool enabled);
    DialogSteps& ExpectVisible(short item, bool visible);
    // Entries of a pop-up and the selected one (0: none).
    DialogSteps& ExpectPopUp(short item, const std::vector<std::string>& entries, short selected);
    // Texts of a list box's rows, tab field by tab field (a row may list fewer tabs than it has).
    DialogSteps& ExpectListRows(short item, const std::vector<std::vector<std::string>>& rows);
    DialogSteps& ExpectSelectedRow(short item, short row);
    // Anything else: runs with the dialog's id while it is open.
    DialogSteps& Check(std::function<void(short dialID)> check);

    // The user's actions. Each edit sends one change message.
    DialogSteps& Type(short item, const std::string& text);  // text fields; number fields parse it
    DialogSteps& TypeLong(short item, Int32 value);
    DialogSteps& TypeReal(short item, double value);
    DialogSteps& Tick(short item);                           // toggles a check box
    DialogSteps& ChooseRadio(short item);                    // click message
    DialogSteps& ChoosePopUp(short item, short entry);
    DialogSteps& Pick(short item, Int32 attributeIndex);     // host attribute picker: track, then change
    DialogSteps& MoveSlider(short item, Int32 value);        // track, then change
    DialogSteps& Click(short item, UInt32 modifiers = 0);
    DialogSteps& ClickRow(short item, short row);
    DialogSteps& DoubleClickRow(short item, short row);
    DialogSteps& ClickColumn(short item, short tab);         // the list's header
    // A click on row `row` inside tab field `tab`: the row selected, a click message with the
    // row, and the mouse in the middle of the field (DGGetMousePosition).
    DialogSteps& ClickRowAt(short item, short row, short tab);
    DialogSteps& ChooseListViewItem(short item, short pos);
    DialogSteps& DoubleClickListViewItem(short item, short pos);
    // A pop-up user control: the user opens it (the host asks its callback for the entries)
    // and chooses entry `entry` (from 1); the control takes that entry's number.
    DialogSteps& ChooseControlEntry(short item, short entry);
    DialogSteps& ExpectControlEntries(short item, const std::vector<std::string>& texts);
    DialogSteps& ChooseTreeNode(short item, Int32 node);
    DialogSteps& ChooseTab(short item, short page);
    DialogSteps& Resize(short hGrow, short vGrow);
    DialogSteps& Idle(int count = 1);                        // idle messages, when asked for
    // Idle messages until the dialog ends; fails after `limit` of them.
    DialogSteps& IdleUntilClosed(int limit = 100000);
    DialogSteps& OK() { return Click(1); }
    DialogSteps& Cancel() { return Click(2); }
    DialogSteps& Switch(short item) { return Click(item); }  // the layout switch
    // Following steps act on page `page` of tab control `tabItem` until OnDialog().
    DialogSteps& OnPage(short tabItem, short page);
    DialogSteps& OnDialog();

    struct Step {
        std::string what;
        std::function<void(short dialID)> run;
    };
    std::vector<Step>& Steps() { return steps_; }

private:
    DialogSteps& Add(std::string what, std::function<void(short)> run);
    short resID_;
    short pageTab_ = 0, page_ = 0;
    std::vector<Step> steps_;
};

// What a file or folder dialog was asked to show.
struct FileDialogRequest {
    enum Kind { OpenFile, OpenFiles, Save, Folder } kind = OpenFile;
    std::string title;
    std::string folder;        // start folder, empty: none
    std::string proposedName;  // save: the proposed file name
    std::vector<std::string> filters;  // descriptions of the offered file types, in order
    std::vector<short> panels;         // layouts of the panels the add-on added
};

struct FileDialogAnswer {
    bool confirmed = false;
    std::vector<std::string> paths;  // in the dialog's order
    Int32 filter = 0;                // the chosen filter, as the dialog numbers it
};

class Script {
public:
    Script();
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // Modal dialog `resID` opens next.
    DialogSteps& Dialog(short resID);
    // An alert opens; the user presses `button` (1 to 3). When `text` is given, the large or
    // small text must contain it; `check` runs while the alert shows.
    Script& Alert(short button, const std::string& text = {}, std::function<void()> check = {});
    // A file dialog opens (open one, open several or save); the user chooses these paths.
    Script& ChooseFiles(const std::vector<std::string>& paths, Int32 filter = 0,
                        std::function<void(const FileDialogRequest&)> check = {});
    Script& CancelFileDialog(std::function<void(const FileDialogRequest&)> check = {});
    // The next file dialog carries the add-on's panel `resID`: these steps run on the panel
    // (its dialog id) before the user answers the dialog as the next file expectation says.
    // A file dialog with a panel that no FilePanel names is answered without touching it.
    DialogSteps& FilePanel(short resID);
    Script& ChooseFolder(const std::string& path, std::function<void(const FileDialogRequest&)> check = {});
    Script& CancelFolderDialog();
    // The colour picker opens; the user picks this colour, or cancels.
    Script& ChooseColor(UInt16 red, UInt16 green, UInt16 blue,
                        std::function<void(UInt16, UInt16, UInt16)> checkStart = {});
    Script& CancelColor();
    // One of the host's default-settings dialogs opens ("SETD" element settings, "OBJS"
    // object settings); `edit` runs with the dialog's record (a SettingsDialogRecord*, see
    // SettingsDialog.h) as the user's editing, then the user confirms or cancels.
    Script& HostSettings(const std::string& kind, std::function<void(void* record)> edit, bool confirm);
    // The user presses Cancel in the process window once phase `phase` reaches `value`.
    Script& CancelProcessAt(short phase, Int32 value);
    // An expectation of another host module (graphic input, see ScriptInput.h), kept in the
    // same queue so that its order against dialogs and alerts is checked: `what` names it
    // in failure messages, `data` is the module's own.
    Script& ExpectOther(const std::string& module, const std::string& what, std::shared_ptr<void> data);

    // Everything expected has happened and no dialog is open; fails otherwise.
    bool Finish();
    bool Failed() const;
    const std::string& FailureMessage() const;
    // Where failures go; the default prints the message with the journal and aborts.
    void SetFailureHandler(std::function<void(const std::string&)> handler);
    // Number of expectations not met yet.
    std::size_t Pending() const;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// The current session's script.
Script& GetScript();

// Fails the running test through the script's failure handler, with the journal.
void ScriptFail(const std::string& message);

namespace script {
// The next expectation when it is one of `module`'s; null, after failing the script with
// "unexpected `what`", when the queue holds something else or nothing.
std::shared_ptr<void> TakeOther(const std::string& module, const std::string& what);
// True once the script has failed.
bool HasFailed();
}  // namespace script

// Direct actions of the user, for modeless dialogs and palettes (the modal steps use them
// too). False, after failing the script, when the action cannot be done.
namespace user {
bool Type(short dialID, short item, const std::string& text);
bool TypeLong(short dialID, short item, Int32 value);
bool TypeReal(short dialID, short item, double value);
bool Tick(short dialID, short item);
bool ChooseRadio(short dialID, short item);
bool ChoosePopUp(short dialID, short item, short entry);
bool Pick(short dialID, short item, Int32 attributeIndex);
bool MoveSlider(short dialID, short item, Int32 value);
bool Click(short dialID, short item, UInt32 modifiers = 0);
bool ClickRow(short dialID, short item, short row);
bool DoubleClickRow(short dialID, short item, short row);
bool ClickColumn(short dialID, short item, short tab);
bool ClickRowAt(short dialID, short item, short row, short tab);
bool ChooseListViewItem(short dialID, short item, short pos);
bool DoubleClickListViewItem(short dialID, short item, short pos);
bool ChooseControlEntry(short dialID, short item, short entry);
bool ChooseTreeNode(short dialID, short item, Int32 node);
bool ChooseTab(short dialID, short item, short page);
bool Resize(short dialID, short hGrow, short vGrow);
bool Idle(short dialID, int count = 1);
// The host's palette message to a registered palette; false when none has that reference.
bool PaletteMessage(Int32 referenceID, API_PaletteMessageID message);
// The host's message to every registered palette (hiding or disabling all palettes).
void PaletteMessageToAll(API_PaletteMessageID message);
// The user chooses item `item` (from 1) of the registered menu `menuStrResID`: its handler
// gets the choice. False, failing the script, for a menu not registered, an item it does
// not have or a disabled item.
bool ChooseMenuItem(short menuStrResID, Int32 item);
// The one menu the add-on registered; 0 when it registered none or several.
short OnlyRegisteredMenu();
}  // namespace user

}  // namespace kvhost
