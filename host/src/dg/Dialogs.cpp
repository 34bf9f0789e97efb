// Dialogs from layouts: opening, the modal loop with the scripted user, modeless dialogs,
// message dispatch, ends and redraws.
#include "Engine.h"

#include "API/HostErrors.h"
#include "Session.h"
#include "base/AddonCall.h"
#include "res/ResourceStore.h"

#include <algorithm>
#include <limits>

namespace kvhost::dg {

// The dialogs, drawings, modal stack and page counter belong to the current session, so nothing in
// this engine carries over from one session to another.
State& Dialogs() { return CurrentSession().State<State>(); }

// The release number picks the platform flavour of layouts and tooltips: 23 and later give "win",
// 22 and earlier "mac".
const char* Variant() { return CurrentSession().Options().releaseNumber >= 23 ? "win" : "mac"; }

// The pointer is good until the dialog is destroyed. A callback can close its own dialog, so code
// that has called Send must look the dialog up again rather than go on with an old pointer.
Dialog* FindDialog(short dialID)
{
    auto& all = Dialogs().dialogs;
    auto it = all.find(dialID);
    return it == all.end() ? nullptr : it->second.get();
}

Item* FindItem(short dialID, short item)
{
    Dialog* d = FindDialog(dialID);
    return d ? d->Find(item) : nullptr;
}

// A cell that has not been drawn gives a shared empty list, and asking for it adds no entry to the
// map. Row and tab count from 1; 0 stands for a target without rows or tabs.
const std::vector<DrawOp>& Drawn(short dialID, short item, short row, short tab)
{
    static const std::vector<DrawOp> kNone;
    auto& all = Dialogs().drawings;
    auto it = all.find(DrawKey{dialID, item, row, tab});
    return it == all.end() ? kNone : it->second;
}

GS::UniString ItemHelpText(short dialID, short item)
{
    Dialog* d = FindDialog(dialID);
    Item* it = d ? d->Find(item) : nullptr;
    if (!it || !d->help.is_object())
        return {};
    // On a JSON object that is not const, the index operator adds a null entry for a missing key.
    // That null then fails the is_object test below, so a help resource without "items" gives an
    // empty tip.
    const auto& items = d->help["items"];
    const std::string key = std::to_string(item);
    if (!items.is_object() || !items.contains(key) || !items[key].is_array())
        return {};
    const auto& texts = items[key];
    // helpIndex counts from 1: index 1 reads the first text, while 0 or a number past the end
    // means no tooltip.
    if (it->helpIndex < 1 || std::size_t(it->helpIndex) > texts.size() || !texts[it->helpIndex - 1].is_string())
        return {};
    return GS::UniString::FromUTF8(texts[it->helpIndex - 1].get<std::string>());
}

namespace {

// One journal line of what the user saw of a dialog that is closing: its title and the
// tooltip of each item that has one, in layout order.
void JournalShown(short dialID)
{
    if (!CurrentSession().Options().journalShownTexts)
        return;
    const Dialog* d = FindDialog(dialID);
    if (!d)
        return;
    // Writing the texts as JSON puts quotes around them and escapes line breaks, so the entry
    // stays on one line and can be split without doubt.
    std::string line = std::to_string(d->resID) + " title " + nlohmann::json(d->title.ToUTF8()).dump();
    for (short number : d->order) {
        const GS::UniString tip = ItemHelpText(dialID, number);
        if (!tip.IsEmpty())
            line += " | " + std::to_string(number) + " " + nlohmann::json(tip.ToUTF8()).dump();
    }
    Record("DGShown", line);
}

}  // namespace

// These are the same names that KindFromName accepts in layouts; a new kind has to be added to
// both. There is no default case, so that the compiler can warn about a missing one.
const char* KindName(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Button: return "button";
    case ItemKind::IconButton: return "iconbutton";
    case ItemKind::CheckBox: return "checkbox";
    case ItemKind::Radio: return "radio";
    case ItemKind::IntEdit: return "integer";
    case ItemKind::RealEdit: return "real";
    case ItemKind::LengthEdit: return "length";
    case ItemKind::AngleEdit: return "angle";
    case ItemKind::TextEdit: return "text";
    case ItemKind::MultiText: return "multitext";
    case ItemKind::StaticText: return "static";
    case ItemKind::GroupBox: return "groupbox";
    case ItemKind::Separator: return "separator";
    case ItemKind::Icon: return "icon";
    case ItemKind::Picture: return "picture";
    case ItemKind::UserItem: return "useritem";
    case ItemKind::PopUp: return "popup";
    case ItemKind::Slider: return "slider";
    case ItemKind::ProgressBar: return "bar";
    case ItemKind::ListBox: return "listbox";
    case ItemKind::ListView: return "listview";
    case ItemKind::TreeView: return "treeview";
    case ItemKind::TabControl: return "tabcontrol";
    case ItemKind::UserControl: return "usercontrol";
    }
    return "?";
}

std::string Utf8(const GS::UniString& s) { return s.ToUTF8(); }

std::string Describe(short dialID)
{
    Dialog* d = FindDialog(dialID);
    if (!d)
        return "dialog " + std::to_string(dialID) + " (not open)";
    // Tested before the page flag, because CreatePanel sets both flags and a panel has no owner to
    // describe.
    if (d->panel)
        return "file dialog panel " + std::to_string(d->resID);
    // A page is described together with its owner, for example "tab page 310 of modal dialog 300".
    // The owner is no page itself, so the recursion ends after one step.
    if (d->page)
        return "tab page " + std::to_string(d->resID) + " of " + Describe(d->owner);
    return std::string(d->modal ? "modal dialog " : "modeless dialog ") + std::to_string(d->resID);
}

// Also works when the dialog or item is gone: the kind in brackets is then left out, so it can be
// used in messages about failed steps.
std::string Describe(short dialID, short item)
{
    Item* it = FindItem(dialID, item);
    return Describe(dialID) + " item " + std::to_string(item) + (it ? std::string(" (") + KindName(it->kind) + ")" : "");
}

// The exported calls below ask this before they do anything else. Just the fact of a scripted
// failure matters; its error code is dropped, as these calls have no way to return one.
bool Refused(const char* service) { return InjectedFailure(service).has_value(); }

// --- Layouts ----------------------------------------------------------------------------

namespace {

// An unknown name leaves kind unchanged and gives false.
bool KindFromName(const std::string& name, ItemKind& kind)
{
    static const std::pair<const char*, ItemKind> kKinds[] = {
        {"button", ItemKind::Button},        {"iconbutton", ItemKind::IconButton},
        {"checkbox", ItemKind::CheckBox},    {"radio", ItemKind::Radio},
        {"integer", ItemKind::IntEdit},      {"real", ItemKind::RealEdit},
        {"length", ItemKind::LengthEdit},    {"angle", ItemKind::AngleEdit},
        {"text", ItemKind::TextEdit},        {"multitext", ItemKind::MultiText},
        {"static", ItemKind::StaticText},    {"groupbox", ItemKind::GroupBox},
        {"separator", ItemKind::Separator},  {"icon", ItemKind::Icon},
        {"picture", ItemKind::Picture},      {"useritem", ItemKind::UserItem},
        {"popup", ItemKind::PopUp},          {"slider", ItemKind::Slider},
        {"bar", ItemKind::ProgressBar},      {"listbox", ItemKind::ListBox},
        {"listview", ItemKind::ListView},    {"treeview", ItemKind::TreeView},
        {"tabcontrol", ItemKind::TabControl}, {"usercontrol", ItemKind::UserControl},
    };
    for (auto& [n, k] : kKinds)
        if (name == n) {
            kind = k;
            return true;
        }
    return false;
}

// Decides which kinds get a range and may have "min" and "max" in a layout. Sliders and bars are
// included, though the user types no number into them.
bool IsNumberField(ItemKind k)
{
    return k == ItemKind::IntEdit || k == ItemKind::RealEdit || k == ItemKind::LengthEdit ||
           k == ItemKind::AngleEdit || k == ItemKind::Slider || k == ItemKind::ProgressBar;
}

// A layout value of a short, checked.
bool ShortOf(const nlohmann::json& v, short& out)
{
    // A whole number is required, so 3.0 is refused as well. It is read as 64 bits before the
    // range test, since a direct conversion would turn 70000 into 4464 without notice. On failure
    // the target keeps its value.
    if (!v.is_number_integer())
        return false;
    const auto n = v.get<Int64>();
    if (n < std::numeric_limits<short>::min() || n > std::numeric_limits<short>::max())
        return false;
    out = short(n);
    return true;
}

// An item without "variant" belongs to both flavours; one with another name, or with something
// that is not a text, is left out.
bool ForThisVariant(const nlohmann::json& j)
{
    if (!j.contains("variant"))
        return true;
    return j["variant"].is_string() && j["variant"].get<std::string>() == Variant();
}

bool ReadItem(const nlohmann::json& j, Item& item, std::string& error)
{
    // Every refusal goes through here and names the item, or "?" when it has no number to show.
    auto fail = [&](const std::string& why) {
        error = "item " + (j.contains("n") ? j["n"].dump() : std::string("?")) + ": " + why;
        return false;
    };
    // The object test must come first, because value() throws on JSON that is not an object. A
    // missing number becomes null, which ShortOf refuses.
    if (!j.is_object() || !ShortOf(j.value("n", nlohmann::json()), item.number) || item.number < 1)
        return fail("needs a positive item number \"n\"");
    if (!j.contains("kind") || !j["kind"].is_string() || !KindFromName(j["kind"], item.kind))
        return fail("unknown or missing \"kind\"");
    if (j.contains("rect")) {
        const auto& r = j["rect"];
        if (!r.is_array() || r.size() != 4 || !ShortOf(r[0], item.x) || !ShortOf(r[1], item.y) ||
            !ShortOf(r[2], item.width) || !ShortOf(r[3], item.height) || item.width < 0 || item.height < 0)
            return fail("\"rect\" must be [x, y, width, height]");
    }
    if (j.contains("text")) {
        if (!j["text"].is_string())
            return fail("\"text\" must be a text");
        item.text = GS::UniString::FromUTF8(j["text"].get<std::string>());
    }
    // The default range is set before "min" and "max" are read, so a layout may give just one of
    // them: a slider with "max" 50 runs from 0 to 50.
    switch (item.kind) {
    case ItemKind::IntEdit:
        item.minValue = std::numeric_limits<Int32>::min();
        item.maxValue = std::numeric_limits<Int32>::max();
        break;
    case ItemKind::RealEdit:
    case ItemKind::LengthEdit:
    case ItemKind::AngleEdit:
        // Wide enough to act as no limit, while staying finite for the clamping below.
        item.minValue = -1e300;
        item.maxValue = 1e300;
        break;
    case ItemKind::Slider:
    case ItemKind::ProgressBar:
        item.minValue = 0;
        item.maxValue = 100;
        break;
    default:
        break;
    }
    if (j.contains("min") || j.contains("max")) {
        if (!IsNumberField(item.kind))
            return fail("only number fields, sliders and bars have a range");
        if ((j.contains("min") && !j["min"].is_number()) || (j.contains("max") && !j["max"].is_number()))
            return fail("\"min\" and \"max\" must be numbers");
        item.minValue = j.value("min", item.minValue);
        item.maxValue = j.value("max", item.maxValue);
        if (item.minValue > item.maxValue)
            return fail("\"min\" exceeds \"max\"");
    }
    item.hasRange = IsNumberField(item.kind);
    if (j.contains("value")) {
        if (!j["value"].is_number())
            return fail("\"value\" must be a number");
        item.value = j["value"].get<double>();
        // A start value outside the range is moved to the nearest bound, not refused: 150 on a
        // default slider becomes 100.
        if (item.hasRange)
            item.value = std::clamp(item.value, item.minValue, item.maxValue);
        // Integer fields drop the fraction, towards zero: 7.9 becomes 7.
        if (item.kind == ItemKind::IntEdit)
            item.value = double(Int64(item.value));
    } else if (item.hasRange) {
        // Without a value the field starts at 0, or at the bound nearest to it: a range of 5 to 10
        // starts at 5.
        item.value = std::clamp(0.0, item.minValue, item.maxValue);
    }
    if (j.contains("maxLength") && (!j["maxLength"].is_number_integer() || j["maxLength"].get<Int64>() < 0 ||
                                    j["maxLength"].get<Int64>() > 1'000'000))
        return fail("\"maxLength\" must be a count");
    item.maxLength = Int32(j.value("maxLength", Int64(0)));
    // The text was read before its limit was known, so it is cut to length here.
    Cut(item.text, item.maxLength);
    if (j.contains("group") && !ShortOf(j["group"], item.radioGroup))
        return fail("\"group\" must be a number");
    if (j.contains("image") && !ShortOf(j["image"], item.image))
        return fail("\"image\" must be a resource id");
    // Unlike most keys, a value that is not a boolean is not refused here but taken as true; the
    // same holds for "visible".
    if (j.contains("enabled"))
        item.enabled = j["enabled"].is_boolean() ? j["enabled"].get<bool>() : true;
    if (j.contains("visible"))
        item.visible = j["visible"].is_boolean() ? j["visible"].get<bool>() : true;
    if (j.contains("entries")) {
        if (item.kind != ItemKind::PopUp && item.kind != ItemKind::ListView)
            return fail("only pop-ups and list views have \"entries\"");
        if (!j["entries"].is_array())
            return fail("\"entries\" must be an array of texts");
        for (const auto& e : j["entries"]) {
            if (!e.is_string())
                return fail("\"entries\" must be an array of texts");
            item.entries.push_back(GS::UniString::FromUTF8(e.get<std::string>()));
        }
        // Selections count from 1, and 0 means none. The first entry is selected unless the layout
        // says otherwise; with three entries, "selected" may be 0 to 3.
        item.selected = item.entries.empty() ? 0 : 1;
        if (j.contains("selected") && (!ShortOf(j["selected"], item.selected) || item.selected < 0 ||
                                       std::size_t(item.selected) > item.entries.size()))
            return fail("\"selected\" must name an entry");
    }
    if (j.contains("tabs")) {
        if (item.kind != ItemKind::ListBox || !j["tabs"].is_array())
            return fail("only list boxes have \"tabs\" ([[begin, end], ...])");
        for (const auto& t : j["tabs"]) {
            TabField f;
            if (!t.is_array() || t.size() != 2 || !ShortOf(t[0], f.begin) || !ShortOf(t[1], f.end))
                return fail("a tab field is [begin, end]");
            item.tabs.push_back(f);
        }
    }
    // A list box needs at least one tab field to have cells, so one is made across its whole
    // width. This relies on "rect" having been read above.
    if (item.kind == ItemKind::ListBox && item.tabs.empty())
        item.tabs.push_back(TabField{0, item.width, 0, 0, false, false, false});
    if (j.contains("rowHeight") && !ShortOf(j["rowHeight"], item.rowHeight))
        return fail("\"rowHeight\" must be a number");
    // A missing, zero or negative row height falls back to 16.
    if (item.kind == ItemKind::ListBox && item.rowHeight <= 0)
        item.rowHeight = 16;
    if (j.contains("pages")) {
        if (item.kind != ItemKind::TabControl || !j["pages"].is_array())
            return fail("only tab controls have \"pages\" (resource ids)");
        for (const auto& p : j["pages"]) {
            short id = 0;
            if (!ShortOf(p, id) || id <= 0)
                return fail("a page is a positive resource id");
            item.pageResources.push_back(id);
        }
        // The first page is in front when the dialog opens; 0 means that there are no pages.
        item.selected = item.pageResources.empty() ? 0 : 1;
    }
    return true;
}

// The layout of `resID` for this variant: "GDLG:win" / "GDLG:mac" first, then "GDLG".
const nlohmann::json* FindLayout(short resID)
{
    // A layout for the variant replaces the shared one as a whole; the two are not merged.
    if (const auto* j = res::Find(std::string("GDLG:") + Variant(), resID))
        return j;
    return res::Find("GDLG", resID);
}

// Fills the dialog from its layout and its tooltips. On false the dialog may be half filled, and
// the callers throw it away; the error text then names the layout and, for a bad item, the item
// too.
bool BuildDialog(short resID, Dialog& d, std::string& error)
{
    const nlohmann::json* layout = FindLayout(resID);
    if (!layout) {
        error = "no dialog layout " + std::to_string(resID);
        return false;
    }
    const auto& j = *layout;
    d.resID = resID;
    if (j.contains("size")) {
        const auto& s = j["size"];
        if (!s.is_array() || s.size() != 2 || !ShortOf(s[0], d.width) || !ShortOf(s[1], d.height) || d.width < 0 ||
            d.height < 0) {
            error = "layout " + std::to_string(resID) + ": \"size\" must be [width, height]";
            return false;
        }
    }
    // A title that is not a text is passed over and the dialog opens without it, whereas a bad
    // "size" or "items" stops the build.
    if (j.contains("title") && j["title"].is_string())
        d.title = GS::UniString::FromUTF8(j["title"].get<std::string>());
    if (j.contains("items") && !j["items"].is_array()) {
        error = "layout " + std::to_string(resID) + ": \"items\" must be an array";
        return false;
    }
    for (const auto& ij : j.value("items", nlohmann::json::array())) {
        // Items of the other variant are dropped before they are read, so a layout may use one
        // item number twice, once for each variant.
        if (!ForThisVariant(ij))
            continue;
        Item item;
        if (!ReadItem(ij, item, error)) {
            error = "layout " + std::to_string(resID) + ": " + error;
            return false;
        }
        if (d.items.count(item.number)) {
            error = "layout " + std::to_string(resID) + ": item " + std::to_string(item.number) + " defined twice";
            return false;
        }
        // The order list keeps the sequence of the layout, which the journal and RedrawAll follow;
        // the map serves the lookup by number.
        d.order.push_back(item.number);
        d.items.emplace(item.number, std::move(item));
    }
    // Tooltips follow the layout: the variant's own first.
    if (const auto* help = res::Find(std::string("DHLP:") + Variant(), resID))
        d.help = *help;
    else if (const auto* shared = res::Find("DHLP", resID))
        d.help = *shared;
    // Placed by the host: a fixed place per layout, so that moves are visible in tests.
    d.x = short(100 + resID % 97);
    // Layout 200 is placed at x 106 and y 101. As 97 and 53 have no common factor, two layouts
    // meet at the same place only when their ids differ by a multiple of 5141.
    d.y = short(60 + resID % 53);
    return true;
}

// Pages and panels share one number space with the dialogs, so numbers in use are skipped. After
// 32767 the counter turns negative and is set back to 1; a number freed by a closed dialog can
// thus be given out again.
short FreePageID()
{
    auto& s = Dialogs();
    while (s.dialogs.count(s.nextPageID) || s.nextPageID <= 0)
        s.nextPageID = short(s.nextPageID <= 0 ? 1 : s.nextPageID + 1);
    return s.nextPageID++;
}

// Creates the dialog with its tab pages; false (nothing created) when a layout is bad.
bool Create(short resID, bool modal, DGDialCallBack cb, DGUserData userData, short& id)
{
    // Works in two passes. The first builds the dialog and its pages in local storage; the second
    // hands out page ids and registers them. A bad page layout is therefore found before the
    // session's state has changed.
    auto d = std::make_unique<Dialog>();
    std::string error;
    if (!BuildDialog(resID, *d, error)) {
        Record(modal ? "DGModalDialog" : "DGModelessInit", error);
        return false;
    }
    // A dialog is known by its resource id, which is why one layout cannot be open twice and the
    // callers test IsOpenDialogID first.
    d->id = resID;
    d->modal = modal;
    d->callback = cb;
    d->userData = userData;
    std::vector<std::unique_ptr<Dialog>> pages;
    for (short n : d->order) {
        Item& it = d->items[n];
        for (short pageRes : it.pageResources) {
            auto p = std::make_unique<Dialog>();
            if (!BuildDialog(pageRes, *p, error)) {
                Record(modal ? "DGModalDialog" : "DGModelessInit", "tab page: " + error);
                return false;
            }
            p->page = true;
            p->owner = resID;
            pages.push_back(std::move(p));
        }
    }
    auto& all = Dialogs().dialogs;
    // The pages are taken in the sequence in which the first pass built them, so next must advance
    // over the same items and resources: with two pages on item 4 and one on item 7, item 7 gets
    // the third.
    std::size_t next = 0;
    for (short n : d->order) {
        Item& it = d->items[n];
        for (std::size_t k = 0; k < it.pageResources.size(); ++k) {
            const short pid = FreePageID();
            pages[next]->id = pid;
            it.pageIds.push_back(pid);
            all[pid] = std::move(pages[next++]);
        }
    }
    id = resID;
    all[resID] = std::move(d);
    return true;
}

void Destroy(short dialID)
{
    auto& all = Dialogs().dialogs;
    auto it = all.find(dialID);
    if (it == all.end())
        return;
    // The page ids are stored in the items, which vanish with the dialog, so they are gathered
    // before the erase.
    std::vector<short> pages;
    for (auto& [n, item] : it->second->items)
        pages.insert(pages.end(), item.pageIds.begin(), item.pageIds.end());
    all.erase(it);
    for (short p : pages)
        all.erase(p);
}

// Ends a modal dialog that is to end: the close message, then it is gone.
short CloseModal(short dialID)
{
    Dialog* d = FindDialog(dialID);
    if (!d)
        return 0;
    // Without an end item the result is 0, the same as after an abort.
    const short item = d->endItem.value_or(0);
    // Set before the close message, so that an end request made by the callback while it handles
    // that message is ignored.
    d->closing = true;
    // The texts are written while the dialog still exists and before the close handler can change
    // them.
    JournalShown(dialID);
    Send(dialID, DG_MSG_CLOSE, item, 0);
    Record("DGModalDialog", std::to_string(dialID) + " closed with item " + std::to_string(item));
    Destroy(dialID);
    auto& stack = Dialogs().modalStack;
    // Removed by its id rather than popped, so the stack stays right even if this dialog is not on
    // top.
    stack.erase(std::remove(stack.begin(), stack.end(), dialID), stack.end());
    return item;
}

bool IsOpenDialogID(short id) { return FindDialog(id) != nullptr; }

}  // namespace

// Builds a dialog without a window for a file dialog. It gets a free page number instead of its
// resource id, so the same layout can serve several panels at once; 0 means that the layout could
// not be built.
short CreatePanel(short resID)
{
    auto d = std::make_unique<Dialog>();
    std::string error;
    if (!BuildDialog(resID, *d, error)) {
        Record("DG::SystemDialogPanel", error);
        return 0;
    }
    const short id = FreePageID();
    d->id = id;
    d->page = true;  // no window and no callback of its own
    d->panel = true;
    // Set at once, since no init message is sent for a panel and RedrawItem passes over dialogs
    // that are not initialised.
    d->initialised = true;
    Dialogs().dialogs[id] = std::move(d);
    return id;
}

void DestroyPanel(short id)
{
    Dialog* d = FindDialog(id);
    // The flag is tested so that the id of an ordinary dialog or tab page is left alone.
    if (d && d->panel)
        Destroy(id);
}

short Send(short dialID, short message, short item, DGMessageData data)
{
    Dialog* d = FindDialog(dialID);
    if (!d)
        return 0;
    // A tab page has no callback, so its messages go to the owner's. The callback still gets the
    // page's own id, which tells it where the item is.
    Dialog* target = d->page ? FindDialog(d->owner) : d;
    if (!target || !target->callback)
        return 0;
    // The callback and its data are copied out first, because the add-on may close the dialog
    // during the call and the Dialog object would then be gone.
    DGDialCallBack cb = target->callback;
    const DGUserData ud = target->userData;
    return CallAddon("dialog callback", short(0), [&] { return cb(message, dialID, item, ud, data); });
}

// A modal dialog just notes its end item here, and the loop in DGModalDialog closes it once the
// running step has returned. A modeless dialog is closed before this call returns. A request on a
// tab page ends its owner.
void RequestEnd(short dialID, short item)
{
    Dialog* d = FindDialog(dialID);
    if (d && d->page)
        d = FindDialog(d->owner);
    if (!d || d->closing)
        return;
    if (d->modal) {
        // The first request wins: after an end with item 1, a later one with item 2 changes
        // nothing.
        if (!d->endItem)
            d->endItem = item;
    } else {
        CloseModeless(d->id, item);
    }
}

void CloseModeless(short dialID, short item)
{
    Dialog* d = FindDialog(dialID);
    if (!d || d->modal || d->page || d->closing)
        return;
    // Stops a second close that the callback may ask for while it handles the close message;
    // without it the two calls would nest without end.
    d->closing = true;
    JournalShown(dialID);
    Send(dialID, DG_MSG_CLOSE, item, 0);
    Record("DGModelessClose", std::to_string(dialID) + " closed with item " + std::to_string(item));
    Destroy(dialID);
}

// --- Redraws ----------------------------------------------------------------------------

namespace {

// The drawing context handed out with an update message: the key of its target. It is
// live only while the message is handled.
struct DrawSink {
    // The sink enters itself in the live list on creation and leaves it on destruction, so its
    // scope in RedrawItem is the time in which the add-on can draw. Creating it also empties the
    // old drawing, so a redraw replaces what was there instead of adding to it.
    DrawKey key;
    std::vector<DrawSink*>& live;
    DrawSink(const DrawKey& k, std::vector<DrawSink*>& l) : key(k), live(l)
    {
        Dialogs().drawings[key].clear();
        live.push_back(this);
    }
    // Removes its own address alone, so sinks of an outer redraw stay live when a handler has
    // caused an inner one.
    ~DrawSink() { live.erase(std::remove(live.begin(), live.end(), this), live.end()); }
    // The list holds addresses, and a copy would not be entered in it.
    DrawSink(const DrawSink&) = delete;
    DrawSink& operator=(const DrawSink&) = delete;
};

std::vector<DrawSink*>& LiveSinks() { return CurrentSession().State<std::vector<DrawSink*>>(); }

}  // namespace

// The context is compared as an address and not read until it is known to be live. One kept after
// its update message has ended therefore gives null, unless a new live sink has the same address.
std::vector<DrawOp>* SinkOps(void* context)
{
    for (DrawSink* s : LiveSinks())
        if (s == context)
            return &Dialogs().drawings[s->key];
    return nullptr;
}

// Sends update messages for the parts the dialog draws itself: one for a user item, one per marked
// cell of a list box, one per entry of a list view. Other kinds get none. Nothing is sent before
// the init message has been handled, or while the item is hidden or its drawing suspended.
void RedrawItem(short dialID, short item)
{
    Dialog* d = FindDialog(dialID);
    Item* it = d ? d->Find(item) : nullptr;
    if (!it || !d->initialised || !it->visible || it->drawSuspended)
        return;
    if (it->kind == ItemKind::UserItem) {
        DrawSink sink(DrawKey{dialID, item, 0, 0}, LiveSinks());
        // The add-on gets edges, not a size: x 10 with width 50 gives a right edge of 60. The data
        // lives on this stack frame, so its address is good for the one call.
        DGUserUpdateData data{dialID, item, &sink, it->x, it->y, short(it->x + it->width), short(it->y + it->height)};
        Send(dialID, DG_MSG_UPDATE, item, DGMessageData(reinterpret_cast<intptr_t>(&data)));
    } else if (it->kind == ItemKind::ListBox) {
        // Cells of the tab fields the dialog draws itself.
        const std::size_t nRows = it->rows.size();
        // The row count is taken once, so rows that a handler adds during the redraw are not
        // visited in this pass.
        for (std::size_t r = 0; r < nRows; ++r) {
            it = FindItem(dialID, item);
            if (!it || r >= it->rows.size())
                return;
            if (it->rows[r].separator)
                continue;
            for (std::size_t t = 0; t < it->tabs.size(); ++t) {
                // The previous message may have closed the dialog or removed rows and tabs, so the
                // item is found again and both indexes are tested before each cell.
                it = FindItem(dialID, item);
                if (!it || r >= it->rows.size() || t >= it->tabs.size())
                    return;
                if (!it->tabs[t].update)
                    continue;
                DrawSink sink(DrawKey{dialID, item, short(r + 1), short(t + 1)}, LiveSinks());
                // Rows and tabs count from 1 for the add-on. The cell is as wide as its tab field:
                // begin 20 and end 80 give 60.
                DGListUpdateData data{dialID, item, short(r + 1), short(t + 1), &sink,
                                      short(it->tabs[t].end - it->tabs[t].begin), it->rowHeight};
                Send(dialID, DG_MSG_UPDATE, item, DGMessageData(reinterpret_cast<intptr_t>(&data)));
            }
        }
    } else if (it->kind == ItemKind::ListView) {
        const std::size_t n = it->entries.size();
        for (std::size_t k = 0; k < n; ++k) {
            // Found again for the same reason as in the list box: a handler may have removed
            // entries or closed the dialog.
            it = FindItem(dialID, item);
            if (!it || k >= it->entries.size())
                return;
            DrawSink sink(DrawKey{dialID, item, short(k + 1), 0}, LiveSinks());
            // Without a cell size of its own, the entry takes the item's full width and a height
            // of 16.
            DGListViewUpdateData data{dialID, item, short(k + 1), &sink, it->cellWidth > 0 ? it->cellWidth : it->width,
                                      it->cellHeight > 0 ? it->cellHeight : short(16)};
            Send(dialID, DG_MSG_UPDATE, item, DGMessageData(reinterpret_cast<intptr_t>(&data)));
        }
    }
}

void RedrawAll(short dialID)
{
    Dialog* d = FindDialog(dialID);
    if (!d)
        return;
    // The order is copied because a handler may destroy the dialog halfway; the remaining calls
    // then find no item and do nothing.
    const std::vector<short> order = d->order;
    for (short n : order)
        RedrawItem(dialID, n);
}

}  // namespace kvhost::dg

using namespace kvhost;
using namespace kvhost::dg;

// Runs a whole modal dialog within one call: build, init message, first drawing, the scripted
// user's steps, close. It returns the item that ended the dialog; 0 also stands for a refusal, an
// abort or a failed script.
short DGModalDialog(GSResModule, short resID, GSResModule, DGDialCallBack callback, DGUserData userData)
{
    if (Refused("DGModalDialog"))
        return 0;
    if (!callback || IsOpenDialogID(resID)) {
        Record("DGModalDialog", std::to_string(resID) + " refused: " + (callback ? "already open" : "no callback"));
        return 0;
    }
    // A layout that cannot be built is the host's refusal, not the user's business.
    short id = 0;
    if (!Create(resID, true, callback, userData, id))
        return 0;
    // The steps are taken after the layout has been built, so a refused dialog uses up none.
    // Without steps the dialog is removed again before the add-on has received any message.
    DialogSteps* steps = script::TakeDialog(resID);
    if (!steps) {
        Destroy(id);
        return 0;
    }
    Record("DGModalDialog", std::to_string(resID) + " opened");
    // On the stack before the init message, so that DGAbortModalDialog works from within the init
    // handler.
    Dialogs().modalStack.push_back(id);
    Send(id, DG_MSG_INIT, 0, 0);
    if (Dialog* d = FindDialog(id)) {
        d->initialised = true;
        // If the init handler has already ended the dialog, nothing is drawn and the loop below
        // stops at once.
        if (!d->endItem)
            RedrawAll(id);
    }
    std::size_t next = 0;
    auto& list = steps->Steps();
    // A step can lead to any call of the add-on, so the dialog is looked up afresh on each turn.
    while (Dialog* d = FindDialog(id)) {
        if (d->endItem)
            break;
        if (script::Failed()) {
            d->endItem = 0;
            break;
        }
        // With no step left nothing could end the dialog, so the script fails and the dialog ends
        // with item 0 rather than waiting for ever.
        if (next >= list.size()) {
            ScriptFail(Describe(id) + " is still open after its last step");
            d->endItem = 0;
            break;
        }
        Record("user", "dialog " + std::to_string(resID) + ": " + list[next].what);
        // next moves on before the step runs, so after the loop it names the first step that was
        // not carried out.
        list[next++].run(id);
    }
    const short result = CloseModal(id);
    // Steps left over mean that the dialog closed sooner than the script expected. This is not
    // reported on top of an earlier failure, which would have left steps over anyway.
    if (next < list.size() && !script::Failed())
        ScriptFail("dialog " + std::to_string(resID) + " closed with item " + std::to_string(result) +
                   " before its step \"" + list[next].what + "\"");
    return result;
}

void DGAbortModalDialog()
{
    if (Refused("DGAbortModalDialog"))
        return;
    // Acts on the innermost modal dialog. It is marked to end with item 0 and closed later by its
    // own loop; an end item already set is kept.
    auto& stack = Dialogs().modalStack;
    if (stack.empty())
        return;
    Dialog* d = FindDialog(stack.back());
    if (d && !d->endItem) {
        d->endItem = 0;
        Record("DGAbortModalDialog", std::to_string(d->id));
    }
}

void DGEndDialog(short dialID, short item)
{
    if (Refused("DGEndDialog"))
        return;
    // Recorded before the request is judged, so the journal also shows calls that have no effect,
    // such as one for a dialog already closing.
    Record("DGEndDialog", std::to_string(dialID) + " with item " + std::to_string(item));
    RequestEnd(dialID, item);
}

short DGModelessInit(GSResModule, short resID, GSResModule, DGDialCallBack callback, DGUserData userData,
                     short visible)
{
    if (Refused("DGModelessInit"))
        return 0;
    if (!callback || IsOpenDialogID(resID)) {
        Record("DGModelessInit", std::to_string(resID) + " refused: " + (callback ? "already open" : "no callback"));
        return 0;
    }
    short id = 0;
    if (!Create(resID, false, callback, userData, id))
        return 0;
    // Set before the init message, so the handler already sees the right state. The dialog was
    // created just above, so the lookup cannot fail.
    FindDialog(id)->visible = visible != 0;
    Record("DGModelessInit", std::to_string(resID) + " opened");
    Send(id, DG_MSG_INIT, 0, 0);
    // The init handler may have closed the dialog, so it is looked up again; the add-on then gets
    // 0. The last line repeats the test, because the first drawing runs its code as well.
    Dialog* d = FindDialog(id);
    if (!d)
        return 0;
    d->initialised = true;
    RedrawAll(id);
    return FindDialog(id) ? id : 0;
}

void DGModelessClose(short dialID)
{
    if (Refused("DGModelessClose"))
        return;
    // Closing by this call reports item 0 to the callback, as no item caused it.
    CloseModeless(dialID, 0);
}

void DGShowModelessDialog(short dialID, short)
{
    if (Refused("DGShowModelessDialog"))
        return;
    Dialog* d = FindDialog(dialID);
    // A call for a dialog that is already visible changes nothing and leaves no journal line;
    // modal dialogs and tab pages are passed over.
    if (d && !d->modal && !d->page && !d->visible) {
        d->visible = true;
        Record("DGShowModelessDialog", std::to_string(dialID));
    }
}

void DGHideModelessDialog(short dialID)
{
    if (Refused("DGHideModelessDialog"))
        return;
    Dialog* d = FindDialog(dialID);
    if (d && !d->modal && !d->page && d->visible) {
        d->visible = false;
        Record("DGHideModelessDialog", std::to_string(dialID));
    }
}

bool DGIsModelessDialogVisible(short dialID)
{
    Dialog* d = FindDialog(dialID);
    return d && !d->modal && d->visible;
}

// Tab pages and panels count as open too, since they are kept in the same map under their own ids.
bool DGIsDialogOpen(short dialID) { return FindDialog(dialID) != nullptr; }
