// Inside the dialog manager: message dispatch, the ends of dialogs, redraws, and
// the questions the dialog manager asks the scripted user.
#pragma once
#include "DialogModel.h"
#include "Script.h"

#include <array>
#include <optional>
#include <string>

namespace kvhost::dg {

// True (and journalled) when the call of `service` is to fail.
bool Refused(const char* service);
// Sends a message to the dialog's callback (a tab page's go to its owner's); 0 when the
// dialog is not open.
short Send(short dialID, short message, short item, DGMessageData data = 0);
// The dialog is to end with `item`: a modal one after the message being handled, a
// modeless one at once.
void RequestEnd(short dialID, short item);
// Closes a modeless dialog: close message, then it is gone.
void CloseModeless(short dialID, short item);
// Update messages for a user item, a list box's cells or a list view's entries.
void RedrawItem(short dialID, short item);
void RedrawAll(short dialID);
// The drawings of the target whose update message is being handled, or nullptr.
std::vector<DrawOp>* SinkOps(void* drawContext);
std::string Describe(short dialID);
std::string Describe(short dialID, short item);
std::string Utf8(const GS::UniString& s);
// A number item's value within its range; a check box or radio (with its group).
void SetItemNumber(Item& item, double value);
void SetItemCheck(Dialog& dialog, Item& item, bool on);
// A file dialog panel from layout `resID`: its dialog id, 0 when the layout cannot be built.
short CreatePanel(short resID);
void DestroyPanel(short id);
// Tells a user control's observers (on a panel) or its dialog's callback (a change message)
// that the user moved it: track entered, changed, track exited.
void NotifyUserControl(short dialID, short item);
// The entries a pop-up user control's callback gives (messages 3 and 4): text and number;
// false, with the reason, when the callback answers badly.
struct ControlEntry {
    std::string text;
    Int32 number = 0;
};
bool ReadControlEntries(short dialID, short item, std::vector<ControlEntry>& out, std::string& why);
// Cuts a text to at most `n` units.
inline void Cut(GS::UniString& s, Int32 n)
{
    if (n > 0 && s.GetLength() > UInt32(n))
        s = GS::UniString(s.ToUStr(), UInt32(n));
}

}  // namespace kvhost::dg

namespace kvhost::script {

bool Failed();
// The steps for modal dialog `resID`, or nullptr (after failing when it was not expected).
DialogSteps* TakeDialog(short resID);
// The button pressed in an alert with `buttons` buttons, after failing: 1.
short TakeAlert(short kind, const GS::UniString& title, const GS::UniString& large, const GS::UniString& small,
                int buttons);
FileDialogAnswer TakeFileDialog(const FileDialogRequest& request);
// The steps on a file dialog panel when the script names it next, else nullptr (no failure).
DialogSteps* TakeFilePanel(short resID);
std::optional<std::array<UInt16, 3>> TakeColor(const GS::UniString& title, UInt16 r, UInt16 g, UInt16 b);
// Runs the user's editing of a host settings dialog; whether the user confirmed.
bool TakeHostSettings(const std::string& kind, void* record);
bool ProcessCancelDue(short phase, Int32 value);

}  // namespace kvhost::script
