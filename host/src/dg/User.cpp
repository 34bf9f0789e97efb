// The user's actions on dialog items: each edit changes the item and sends one message.
#include <algorithm>
#include "Engine.h"

#include "Session.h"
#include "base/AddonCall.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace kvhost::user {

using namespace kvhost::dg;

namespace {

// The item when the user can act on it: the dialog is open and shown, the item exists, is
// visible and enabled, and is of one of the kinds; fails the script otherwise.
Item* Usable(short dialID, short item, std::initializer_list<ItemKind> kinds, const char* action)
{
    // After the first failure later actions do nothing, so they add no records or messages that
    // would hide its cause.
    if (script::Failed())
        return nullptr;
    Dialog* d = FindDialog(dialID);
    if (!d) {
        ScriptFail(std::string(action) + ": no dialog " + std::to_string(dialID) + " is open");
        return nullptr;
    }
    // A page inside a tab has no window of its own, so the owner's visibility decides. If the
    // owner is not found, this test is skipped.
    Dialog* window = d->page ? FindDialog(d->owner) : d;
    if (window && !window->visible) {
        ScriptFail(std::string(action) + ": " + Describe(dialID) + " is hidden");
        return nullptr;
    }
    Item* it = d->Find(item);
    if (!it) {
        ScriptFail(std::string(action) + ": " + Describe(dialID) + " has no item " + std::to_string(item));
        return nullptr;
    }
    if (!it->visible || !it->enabled) {
        ScriptFail(std::string(action) + ": " + Describe(dialID, item) + " is " + (it->visible ? "disabled" : "hidden"));
        return nullptr;
    }
    // An empty list of kinds accepts an item of any kind.
    bool ok = kinds.size() == 0;
    for (ItemKind k : kinds)
        ok = ok || it->kind == k;
    if (!ok) {
        ScriptFail(std::string(action) + ": " + Describe(dialID, item) + " does not take this action");
        return nullptr;
    }
    // Recorded once the item itself is found usable. Callers check entries, rows and numbers
    // afterwards, so the log can hold an action that then fails the script.
    Record("user", std::string(action) + " " + Describe(dialID, item));
    return it;
}

// Sends a click and ends the dialog when the callback answers with an item.
void SendClick(short dialID, short item, DGMessageData data)
{
    // Set before the message goes out, so that it already names this dialog while the callback
    // runs.
    Dialogs().lastClickDialog = dialID;
    const short result = Send(dialID, DG_MSG_CLICK, item, data);
    // The callback's answer is the number of the item that ends the dialog; 0 leaves it open.
    if (result != 0)
        RequestEnd(dialID, result);
}

const auto kNumberKinds = {ItemKind::IntEdit, ItemKind::RealEdit, ItemKind::LengthEdit, ItemKind::AngleEdit};

}  // namespace

bool Type(short dialID, short item, const std::string& text)
{
    Item* it = Usable(dialID, item,
                      {ItemKind::TextEdit, ItemKind::MultiText, ItemKind::IntEdit, ItemKind::RealEdit,
                       ItemKind::LengthEdit, ItemKind::AngleEdit},
                      "type into");
    if (!it)
        return false;
    if (it->kind == ItemKind::TextEdit || it->kind == ItemKind::MultiText) {
        it->text = GS::UniString::FromUTF8(text);
        // Cut before the message is sent, so the callback reads the text at the length the item
        // allows.
        Cut(it->text, it->maxLength);
    } else {
        // strtod sets errno on a range error but never clears it, so an old value would look like
        // a failure.
        errno = 0;
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        // The whole text must be one finite number. "12 mm" stops at the space, "1e999" sets
        // errno, and "inf" parses but is not finite; each fails the script and leaves the item
        // unchanged.
        if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(v)) {
            ScriptFail("type into " + Describe(dialID, item) + ": \"" + text + "\" is not a number");
            return false;
        }
        SetItemNumber(*it, v);
    }
    // The item is changed first, so the callback reads the new value. `it` is not used after this,
    // since a callback can change the dialog that holds the item; the other actions keep to the
    // same order.
    Send(dialID, DG_MSG_CHANGE, item, 0);
    return true;
}

// A double holds every Int32 exactly, so nothing is lost on the way.
bool TypeLong(short dialID, short item, Int32 value) { return TypeReal(dialID, item, double(value)); }

bool TypeReal(short dialID, short item, double value)
{
    Item* it = Usable(dialID, item, kNumberKinds, "type into");
    if (!it)
        return false;
    SetItemNumber(*it, value);
    Send(dialID, DG_MSG_CHANGE, item, 0);
    return true;
}

bool Tick(short dialID, short item)
{
    Item* it = Usable(dialID, item, {ItemKind::CheckBox}, "tick");
    if (!it)
        return false;
    // Any value other than 0 becomes 0, so a box in a third state is unticked by the first tick.
    it->value = it->value != 0 ? 0 : 1;
    Send(dialID, DG_MSG_CHANGE, item, 0);
    return true;
}

bool ChooseRadio(short dialID, short item)
{
    Item* it = Usable(dialID, item, {ItemKind::Radio}, "choose");
    if (!it)
        return false;
    SetItemCheck(*FindDialog(dialID), *it, true);
    // A radio button sends a click, not a change as a check box does, so the callback's answer can
    // end the dialog.
    SendClick(dialID, item, 0);
    return true;
}

bool ChoosePopUp(short dialID, short item, short entry)
{
    Item* it = Usable(dialID, item, {ItemKind::PopUp}, "choose in");
    if (!it)
        return false;
    // Entries count from 1. The test against 1 comes first, because a negative number cast to
    // size_t would become huge.
    if (entry < 1 || std::size_t(entry) > it->entries.size()) {
        ScriptFail("choose in " + Describe(dialID, item) + ": no entry " + std::to_string(entry) + " of " +
                   std::to_string(it->entries.size()));
        return false;
    }
    if (std::find(it->disabledEntries.begin(), it->disabledEntries.end(), entry) != it->disabledEntries.end()) {
        ScriptFail("choose in " + Describe(dialID, item) + ": entry " + std::to_string(entry) + " is disabled");
        return false;
    }
    it->selected = entry;
    Send(dialID, DG_MSG_CHANGE, item, 0);
    return true;
}

bool Pick(short dialID, short item, Int32 attributeIndex)
{
    Item* it = Usable(dialID, item, {ItemKind::UserControl}, "pick in");
    if (!it)
        return false;
    it->value = attributeIndex;
    // Two messages go out for one pick: the first carries the attribute index, the second carries
    // 0. The value is stored before both, so a callback can read it from the item in either.
    Send(dialID, DG_MSG_TRACK, item, attributeIndex);
    Send(dialID, DG_MSG_CHANGE, item, 0);
    return true;
}

bool MoveSlider(short dialID, short item, Int32 value)
{
    Item* it = Usable(dialID, item, {ItemKind::Slider}, "move");
    if (!it)
        return false;
    SetItemNumber(*it, value);
    // Carries the value the item holds after SetItemNumber, not the argument itself.
    Send(dialID, DG_MSG_TRACK, item, DGMessageData(FindItem(dialID, item) ? FindItem(dialID, item)->value : 0));
    Send(dialID, DG_MSG_CHANGE, item, 0);
    return true;
}

bool Click(short dialID, short item, UInt32 modifiers)
{
    // The close box is not an item, so Usable cannot check it. The callback receives DG_CLOSEBOX
    // as the clicked item and can end the dialog by answering with an item number.
    if (item == DG_CLOSEBOX) {
        // The window's close box: no item to check, only the dialog.
        if (script::Failed())
            return false;
        if (!FindDialog(dialID)) {
            ScriptFail("close box: no dialog " + std::to_string(dialID) + " is open");
            return false;
        }
        Record("user", "close box of " + Describe(dialID));
        SendClick(dialID, item, 0);
        return true;
    }
    Item* it = Usable(dialID, item,
                      {ItemKind::Button, ItemKind::IconButton, ItemKind::Picture, ItemKind::Icon, ItemKind::UserItem,
                       ItemKind::StaticText},
                      "click");
    if (!it)
        return false;
    Dialog* d = FindDialog(dialID);
    // The mouse is put at the middle of the item, relative to the item: one of 80 by 20 gives 40,
    // 10. This must come before SendClick, because the callback can ask for the position.
    d->lastMouse = DGMousePosData{dialID, item, short(it->width / 2), short(it->height / 2), modifiers};
    // The owner gets the same position, still with the page's dialog ID, so it can be read from
    // either dialog.
    if (d->page)
        if (Dialog* owner = FindDialog(d->owner))
            owner->lastMouse = d->lastMouse;
    SendClick(dialID, item, 0);
    return true;
}

bool ClickRow(short dialID, short item, short row)
{
    Item* it = Usable(dialID, item, {ItemKind::ListBox}, "click a row of");
    if (!it)
        return false;
    // Rows count from 1. The range is tested before the separator, which keeps the index valid,
    // and a separator cannot be clicked.
    if (row < 1 || std::size_t(row) > it->rows.size() || it->rows[std::size_t(row) - 1].separator) {
        ScriptFail("click " + Describe(dialID, item) + ": no row " + std::to_string(row) + " to click (" +
                   std::to_string(it->rows.size()) + " rows)");
        return false;
    }
    // A click leaves one row selected, whatever was selected before.
    for (auto& r : it->rows)
        r.selected = false;
    it->rows[std::size_t(row) - 1].selected = true;
    Send(dialID, DG_MSG_CHANGE, item, row);
    return true;
}

// Runs a full single click first, with its selection and change message, and only then sends the
// double click.
bool DoubleClickRow(short dialID, short item, short row)
{
    if (!ClickRow(dialID, item, row))
        return false;
    Send(dialID, DG_MSG_DOUBLECLICK, item, row);
    return true;
}

bool ClickColumn(short dialID, short item, short tab)
{
    Item* it = Usable(dialID, item, {ItemKind::ListBox}, "click the header of");
    if (!it)
        return false;
    if (tab < 1 || std::size_t(tab) > it->tabs.size()) {
        ScriptFail("click the header of " + Describe(dialID, item) + ": no column " + std::to_string(tab));
        return false;
    }
    // The message data is the column number here, while ClickRowAt sends the row number in the
    // same kind of message; the mouse position is not updated.
    SendClick(dialID, item, tab);
    return true;
}

bool ClickRowAt(short dialID, short item, short row, short tab)
{
    Item* it = Usable(dialID, item, {ItemKind::ListBox}, "click a row of");
    if (!it)
        return false;
    if (row < 1 || std::size_t(row) > it->rows.size() || it->rows[std::size_t(row) - 1].separator) {
        ScriptFail("click " + Describe(dialID, item) + ": no row " + std::to_string(row) + " to click (" +
                   std::to_string(it->rows.size()) + " rows)");
        return false;
    }
    if (tab < 1 || std::size_t(tab) > it->tabs.size()) {
        ScriptFail("click " + Describe(dialID, item) + ": no column " + std::to_string(tab));
        return false;
    }
    for (auto& r : it->rows)
        r.selected = false;
    it->rows[std::size_t(row) - 1].selected = true;
    TabField const& field = it->tabs[std::size_t(tab) - 1];
    // Rows are measured from the top of the first row, with no scrolling taken into account. Row 3
    // at height 18 starts at 36, so the mouse is at 36 + 9 = 45; a column from 100 to 160 puts it
    // at 130 across.
    const short top = short((row - 1) * std::max<short>(it->rowHeight, 1));
    Dialog* d = FindDialog(dialID);
    d->lastMouse = DGMousePosData{dialID, item, short((field.begin + field.end) / 2),
                                  short(top + it->rowHeight / 2), 0};
    if (d->page)
        if (Dialog* owner = FindDialog(d->owner))
            owner->lastMouse = d->lastMouse;
    SendClick(dialID, item, row);
    return true;
}

bool ChooseListViewItem(short dialID, short item, short pos)
{
    Item* it = Usable(dialID, item, {ItemKind::ListView}, "choose in");
    if (!it)
        return false;
    if (pos < 1 || std::size_t(pos) > it->entries.size()) {
        ScriptFail("choose in " + Describe(dialID, item) + ": no entry " + std::to_string(pos));
        return false;
    }
    it->selected = pos;
    Send(dialID, DG_MSG_CHANGE, item, pos);
    return true;
}

bool DoubleClickListViewItem(short dialID, short item, short pos)
{
    if (!ChooseListViewItem(dialID, item, pos))
        return false;
    Send(dialID, DG_MSG_DOUBLECLICK, item, pos);
    return true;
}

bool ChooseControlEntry(short dialID, short item, short entry)
{
    if (!Usable(dialID, item, {ItemKind::UserControl}, "open the pop-up of"))
        return false;
    std::vector<ControlEntry> entries;
    std::string why;
    // The entries are read anew for each choice, so the number checked and stored below comes from
    // the pop-up's present contents.
    if (!ReadControlEntries(dialID, item, entries, why)) {
        ScriptFail("open the pop-up of " + Describe(dialID, item) + ": " + why);
        return false;
    }
    if (entry < 1 || std::size_t(entry) > entries.size()) {
        ScriptFail("open the pop-up of " + Describe(dialID, item) + ": no entry " + std::to_string(entry) + " of " +
                   std::to_string(entries.size()));
        return false;
    }
    // Looked up again instead of keeping the pointer from Usable, so the write does not rely on
    // the item surviving the reading of the entries.
    if (Item* it = FindItem(dialID, item))
        it->value = entries[std::size_t(entry) - 1].number;
    NotifyUserControl(dialID, item);
    return true;
}

bool ChooseTreeNode(short dialID, short item, Int32 node)
{
    Item* it = Usable(dialID, item, {ItemKind::TreeView}, "choose in");
    if (!it)
        return false;
    bool found = false;
    // `node` is a node's id, not its position in the list.
    for (auto& n : it->nodes)
        found = found || n.id == node;
    if (!found) {
        ScriptFail("choose in " + Describe(dialID, item) + ": no node " + std::to_string(node));
        return false;
    }
    it->selectedNode = node;
    Send(dialID, DG_MSG_CHANGE, item, node);
    return true;
}

bool ChooseTab(short dialID, short item, short page)
{
    Item* it = Usable(dialID, item, {ItemKind::TabControl}, "choose a page of");
    if (!it)
        return false;
    // `page` is a position in pageIds, counted from 1, not the ID of the page's dialog.
    if (page < 1 || std::size_t(page) > it->pageIds.size()) {
        ScriptFail("choose a page of " + Describe(dialID, item) + ": no page " + std::to_string(page));
        return false;
    }
    it->selected = page;
    Send(dialID, DG_MSG_CHANGE, item, page);
    return true;
}

bool Resize(short dialID, short hGrow, short vGrow)
{
    if (script::Failed())
        return false;
    Dialog* d = FindDialog(dialID);
    if (!d) {
        ScriptFail("resize: no dialog " + std::to_string(dialID) + " is open");
        return false;
    }
    // The size stops at 0, but the message below still carries the growth asked for: a width of
    // 100 with hGrow -150 becomes 0, and the callback is told -150.
    d->width = short(std::max(0, d->width + hGrow));
    d->height = short(std::max(0, d->height + vGrow));
    Record("user", "resize " + Describe(dialID));
    DGResizeMsgData data{hGrow, vGrow};
    // The message passes the address of a local, which is valid only until Send returns.
    Send(dialID, DG_MSG_GROW, 0, DGMessageData(reinterpret_cast<intptr_t>(&data)));
    return true;
}

bool Idle(short dialID, int count)
{
    if (script::Failed())
        return false;
    Dialog* d = FindDialog(dialID);
    if (!d || !d->idle) {
        ScriptFail("idle: " + Describe(dialID) + (d ? " did not ask for idle messages" : ""));
        return false;
    }
    for (int i = 0; i < count; ++i) {
        // Looked up each time round because the last message may have ended the dialog. Stopping
        // early still counts as success.
        d = FindDialog(dialID);
        if (!d || d->endItem || script::Failed())
            break;
        Send(dialID, DG_MSG_NULL, 0, 0);
    }
    return true;
}

bool PaletteMessage(Int32 referenceID, API_PaletteMessageID message)
{
    auto& palettes = Dialogs().palettes;
    auto it = palettes.find(referenceID);
    // An unregistered palette gives false without failing the script.
    if (it == palettes.end())
        return false;
    Record("palette message", std::to_string(message) + " to " + std::to_string(referenceID));
    // Copied out of the map first, since the callback may unregister its own palette and so
    // invalidate `it`.
    APIPaletteControlCallBackProc cb = it->second.callback;
    if (cb)
        (void)CallAddon("palette callback", 0, [&] { return cb(referenceID, message, 0); });
    return true;
}

void PaletteMessageToAll(API_PaletteMessageID message)
{
    // The IDs are collected first because a callback may register or unregister palettes, which
    // would disturb a loop over the map. One removed meanwhile is skipped by PaletteMessage.
    std::vector<Int32> refs;
    for (auto& [ref, p] : Dialogs().palettes)
        refs.push_back(ref);
    for (Int32 ref : refs)
        PaletteMessage(ref, message);
}

}  // namespace kvhost::user
