// The scripted user's queue of expectations and the checks of modal dialog steps.
#include "Script.h"

#include "Engine.h"
#include "Session.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace kvhost {

namespace {

enum class ExpKind { Dialog, Alert, Files, Folder, Color, Settings, Panel, Other };

struct Expectation {
    ExpKind kind = ExpKind::Dialog;
    std::unique_ptr<DialogSteps> steps;
    short button = 1;
    std::string text;
    bool confirm = true;
    FileDialogAnswer answer;
    std::function<void(const FileDialogRequest&)> fileCheck;
    std::function<void()> alertCheck;
    UInt16 rgb[3] = {};
    std::function<void(UInt16, UInt16, UInt16)> colorCheck;
    std::string settingsKind;
    std::function<void(void*)> edit;
    std::string module;  // Other: the module and its data
    std::shared_ptr<void> data;
};

std::string Describe(const Expectation& e)
{
    switch (e.kind) {
    case ExpKind::Dialog: return "dialog " + std::to_string(e.steps->ResID());
    case ExpKind::Alert: return "an alert";
    case ExpKind::Files: return "a file dialog";
    case ExpKind::Folder: return "a folder dialog";
    case ExpKind::Color: return "the colour picker";
    case ExpKind::Settings: return "the host's settings dialog " + e.settingsKind;
    case ExpKind::Panel: return "file dialog panel " + std::to_string(e.steps->ResID());
    case ExpKind::Other: return e.text;
    }
    return "?";
}

void DefaultHandler(const std::string& message)
{
    std::fprintf(stderr, "scripted user: %s\n", message.c_str());
    std::abort();
}

}  // namespace

struct Script::Impl {
    std::deque<Expectation> queue;
    bool failed = false;
    std::string failure;
    std::function<void(const std::string&)> handler = DefaultHandler;
    struct ProcessCancel {
        short phase;
        Int32 value;
    };
    std::vector<ProcessCancel> processCancels;
};

Script::Script() : impl_(std::make_unique<Impl>()) {}
Script::~Script() = default;

Script& GetScript() { return CurrentSession().State<Script>(); }

void ScriptFail(const std::string& message)
{
    auto& impl = GetScript().impl();
    if (impl.failed)
        return;
    impl.failed = true;
    Record("script", "failed: " + message);
    impl.failure = message + "\njournal:\n" + CurrentSession().GetJournal().Text();
    impl.handler(impl.failure);
}

DialogSteps& Script::Dialog(short resID)
{
    Expectation e;
    e.kind = ExpKind::Dialog;
    e.steps = std::make_unique<DialogSteps>(resID);
    impl_->queue.push_back(std::move(e));
    return *impl_->queue.back().steps;
}

Script& Script::Alert(short button, const std::string& text, std::function<void()> check)
{
    Expectation e;
    e.kind = ExpKind::Alert;
    e.button = button;
    e.text = text;
    e.alertCheck = std::move(check);
    impl_->queue.push_back(std::move(e));
    return *this;
}

Script& Script::ChooseFiles(const std::vector<std::string>& paths, Int32 filter,
                            std::function<void(const FileDialogRequest&)> check)
{
    Expectation e;
    e.kind = ExpKind::Files;
    e.answer = {true, paths, filter};
    e.fileCheck = std::move(check);
    impl_->queue.push_back(std::move(e));
    return *this;
}

Script& Script::CancelFileDialog(std::function<void(const FileDialogRequest&)> check)
{
    Expectation e;
    e.kind = ExpKind::Files;
    e.fileCheck = std::move(check);
    impl_->queue.push_back(std::move(e));
    return *this;
}

DialogSteps& Script::FilePanel(short resID)
{
    Expectation e;
    e.kind = ExpKind::Panel;
    e.steps = std::make_unique<DialogSteps>(resID);
    impl_->queue.push_back(std::move(e));
    return *impl_->queue.back().steps;
}

Script& Script::ChooseFolder(const std::string& path, std::function<void(const FileDialogRequest&)> check)
{
    Expectation e;
    e.kind = ExpKind::Folder;
    e.answer = {true, {path}, 0};
    e.fileCheck = std::move(check);
    impl_->queue.push_back(std::move(e));
    return *this;
}

Script& Script::CancelFolderDialog()
{
    Expectation e;
    e.kind = ExpKind::Folder;
    impl_->queue.push_back(std::move(e));
    return *this;
}

Script& Script::ChooseColor(UInt16 red, UInt16 green, UInt16 blue, std::function<void(UInt16, UInt16, UInt16)> check)
{
    Expectation e;
    e.kind = ExpKind::Color;
    e.rgb[0] = red, e.rgb[1] = green, e.rgb[2] = blue;
    e.colorCheck = std::move(check);
    impl_->queue.push_back(std::move(e));
    return *this;
}

Script& Script::CancelColor()
{
    Expectation e;
    e.kind = ExpKind::Color;
    e.confirm = false;
    impl_->queue.push_back(std::move(e));
    return *this;
}

Script& Script::HostSettings(const std::string& kind, std::function<void(void*)> edit, bool confirm)
{
    Expectation e;
    e.kind = ExpKind::Settings;
    e.settingsKind = kind;
    e.edit = std::move(edit);
    e.confirm = confirm;
    impl_->queue.push_back(std::move(e));
    return *this;
}

Script& Script::CancelProcessAt(short phase, Int32 value)
{
    impl_->processCancels.push_back({phase, value});
    return *this;
}

Script& Script::ExpectOther(const std::string& module, const std::string& what, std::shared_ptr<void> data)
{
    Expectation e;
    e.kind = ExpKind::Other;
    e.module = module;
    e.text = what;
    e.data = std::move(data);
    impl_->queue.push_back(std::move(e));
    return *this;
}

bool Script::Finish()
{
    if (impl_->failed)
        return false;
    if (!impl_->queue.empty()) {
        ScriptFail("the script ended waiting for " + Describe(impl_->queue.front()) + " (" +
                   std::to_string(impl_->queue.size()) + " expectation(s) not met)");
        return false;
    }
    for (auto& [id, d] : dg::Dialogs().dialogs)
        if (!d->page) {
            ScriptFail("the script ended with " + dg::Describe(id) + " still open");
            return false;
        }
    return true;
}

bool Script::Failed() const { return impl_->failed; }
const std::string& Script::FailureMessage() const { return impl_->failure; }
void Script::SetFailureHandler(std::function<void(const std::string&)> handler)
{
    impl_->handler = handler ? std::move(handler) : DefaultHandler;
}
std::size_t Script::Pending() const { return impl_->queue.size(); }

// --- Steps ---------------------------------------------------------------------------

DialogSteps& DialogSteps::Add(std::string what, std::function<void(short)> run)
{
    if (pageTab_ > 0) {
        const short tab = pageTab_, page = page_;
        what += " on page " + std::to_string(page) + " of item " + std::to_string(tab);
        run = [tab, page, inner = std::move(run)](short dialID) {
            const short pageID = DGTabControlGetTabPageId(dialID, tab, page);
            if (pageID == 0) {
                ScriptFail(dg::Describe(dialID) + " has no page " + std::to_string(page) + " in item " +
                           std::to_string(tab));
                return;
            }
            inner(pageID);
        };
    }
    steps_.push_back({std::move(what), std::move(run)});
    return *this;
}

DialogSteps& DialogSteps::OnPage(short tabItem, short page)
{
    pageTab_ = tabItem;
    page_ = page;
    return *this;
}

DialogSteps& DialogSteps::OnDialog()
{
    pageTab_ = page_ = 0;
    return *this;
}

namespace {

// The item, or nullptr after failing: checks may look at hidden and disabled items.
dg::Item* CheckedItem(short dialID, short item, const char* what)
{
    dg::Item* it = dg::FindItem(dialID, item);
    if (!it)
        ScriptFail(std::string(what) + ": " + dg::Describe(dialID) + " has no item " + std::to_string(item));
    return it;
}

void Mismatch(short dialID, short item, const std::string& what, const std::string& expected, const std::string& got)
{
    ScriptFail(dg::Describe(dialID, item) + ": expected " + what + " " + expected + ", found " + got);
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

DialogSteps& DialogSteps::ExpectTitle(const std::string& title)
{
    return Add("expect title " + Quote(title), [title](short d) {
        const std::string got = dg::Utf8(DGGetDialogTitle(d));
        if (got != title)
            ScriptFail(dg::Describe(d) + ": expected the title " + Quote(title) + ", found " + Quote(got));
    });
}

DialogSteps& DialogSteps::ExpectText(short item, const std::string& text)
{
    return Add("expect text of " + std::to_string(item), [item, text](short d) {
        if (!CheckedItem(d, item, "expect text"))
            return;
        const std::string got = dg::Utf8(DGGetItemText(d, item));
        if (got != text)
            Mismatch(d, item, "the text", Quote(text), Quote(got));
    });
}

DialogSteps& DialogSteps::ExpectLong(short item, Int32 value)
{
    return Add("expect value of " + std::to_string(item), [item, value](short d) {
        if (!CheckedItem(d, item, "expect value"))
            return;
        const Int32 got = DGGetItemValLong(d, item);
        if (got != value)
            Mismatch(d, item, "the value", std::to_string(value), std::to_string(got));
    });
}

DialogSteps& DialogSteps::ExpectReal(short item, double value, double tolerance)
{
    return Add("expect value of " + std::to_string(item), [item, value, tolerance](short d) {
        if (!CheckedItem(d, item, "expect value"))
            return;
        const double got = DGGetItemValDouble(d, item);
        if (!(std::fabs(got - value) <= tolerance)) {
            std::ostringstream a, b;
            a.precision(17), b.precision(17);
            a << value, b << got;
            Mismatch(d, item, "the value", a.str(), b.str());
        }
    });
}

DialogSteps& DialogSteps::ExpectChecked(short item, bool checked)
{
    return Add("expect check of " + std::to_string(item), [item, checked](short d) {
        if (!CheckedItem(d, item, "expect check"))
            return;
        if (DGGetCheckBoxState(d, item) != checked)
            Mismatch(d, item, "the state", checked ? "checked" : "unchecked", checked ? "unchecked" : "checked");
    });
}

DialogSteps& DialogSteps::ExpectEnabled(short item, bool enabled)
{
    return Add("expect enabling of " + std::to_string(item), [item, enabled](short d) {
        if (!CheckedItem(d, item, "expect enabling"))
            return;
        if (DGIsItemEnabled(d, item) != enabled)
            Mismatch(d, item, "it", enabled ? "enabled" : "disabled", enabled ? "disabled" : "enabled");
    });
}

DialogSteps& DialogSteps::ExpectVisible(short item, bool visible)
{
    return Add("expect visibility of " + std::to_string(item), [item, visible](short d) {
        if (!CheckedItem(d, item, "expect visibility"))
            return;
        if (DGIsItemVisible(d, item) != visible)
            Mismatch(d, item, "it", visible ? "visible" : "hidden", visible ? "hidden" : "visible");
    });
}

DialogSteps& DialogSteps::ExpectPopUp(short item, const std::vector<std::string>& entries, short selected)
{
    return Add("expect pop-up " + std::to_string(item), [item, entries, selected](short d) {
        dg::Item* it = CheckedItem(d, item, "expect pop-up");
        if (!it)
            return;
        std::string want, got;
        for (auto& e : entries)
            want += Quote(e) + " ";
        for (auto& e : it->entries)
            got += Quote(dg::Utf8(e)) + " ";
        want += "selected " + std::to_string(selected);
        got += "selected " + std::to_string(it->selected);
        if (want != got)
            Mismatch(d, item, "the entries", want, got);
    });
}

DialogSteps& DialogSteps::ExpectListRows(short item, const std::vector<std::vector<std::string>>& rows)
{
    return Add("expect rows of " + std::to_string(item), [item, rows](short d) {
        dg::Item* it = CheckedItem(d, item, "expect rows");
        if (!it)
            return;
        std::string want, got;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            want += "[";
            for (auto& t : rows[r])
                want += Quote(t) + " ";
            want += "] ";
        }
        for (std::size_t r = 0; r < it->rows.size(); ++r) {
            got += "[";
            const std::size_t n = r < rows.size() ? rows[r].size() : it->rows[r].texts.size();
            for (std::size_t t = 0; t < n; ++t)
                got += Quote(t < it->rows[r].texts.size() ? dg::Utf8(it->rows[r].texts[t]) : std::string()) + " ";
            got += "] ";
        }
        if (want != got)
            Mismatch(d, item, "the rows", want, got);
    });
}

DialogSteps& DialogSteps::ExpectSelectedRow(short item, short row)
{
    return Add("expect selected row of " + std::to_string(item), [item, row](short d) {
        if (!CheckedItem(d, item, "expect selected row"))
            return;
        const short got = DGListGetSelected(d, item, 0);
        if (got != row)
            Mismatch(d, item, "the selected row", std::to_string(row), std::to_string(got));
    });
}

DialogSteps& DialogSteps::Check(std::function<void(short)> check) { return Add("check", std::move(check)); }

DialogSteps& DialogSteps::Type(short item, const std::string& text)
{
    return Add("type " + Quote(text) + " into " + std::to_string(item),
               [item, text](short d) { user::Type(d, item, text); });
}
DialogSteps& DialogSteps::TypeLong(short item, Int32 value)
{
    return Add("type " + std::to_string(value) + " into " + std::to_string(item),
               [item, value](short d) { user::TypeLong(d, item, value); });
}
DialogSteps& DialogSteps::TypeReal(short item, double value)
{
    return Add("type a number into " + std::to_string(item), [item, value](short d) { user::TypeReal(d, item, value); });
}
DialogSteps& DialogSteps::Tick(short item)
{
    return Add("tick " + std::to_string(item), [item](short d) { user::Tick(d, item); });
}
DialogSteps& DialogSteps::ChooseRadio(short item)
{
    return Add("choose radio " + std::to_string(item), [item](short d) { user::ChooseRadio(d, item); });
}
DialogSteps& DialogSteps::ChoosePopUp(short item, short entry)
{
    return Add("choose entry " + std::to_string(entry) + " of " + std::to_string(item),
               [item, entry](short d) { user::ChoosePopUp(d, item, entry); });
}
DialogSteps& DialogSteps::Pick(short item, Int32 index)
{
    return Add("pick " + std::to_string(index) + " in " + std::to_string(item),
               [item, index](short d) { user::Pick(d, item, index); });
}
DialogSteps& DialogSteps::MoveSlider(short item, Int32 value)
{
    return Add("move slider " + std::to_string(item), [item, value](short d) { user::MoveSlider(d, item, value); });
}
DialogSteps& DialogSteps::Click(short item, UInt32 modifiers)
{
    return Add("click " + std::to_string(item), [item, modifiers](short d) { user::Click(d, item, modifiers); });
}
DialogSteps& DialogSteps::ClickRow(short item, short row)
{
    return Add("click row " + std::to_string(row) + " of " + std::to_string(item),
               [item, row](short d) { user::ClickRow(d, item, row); });
}
DialogSteps& DialogSteps::DoubleClickRow(short item, short row)
{
    return Add("double-click row " + std::to_string(row) + " of " + std::to_string(item),
               [item, row](short d) { user::DoubleClickRow(d, item, row); });
}
DialogSteps& DialogSteps::ClickColumn(short item, short tab)
{
    return Add("click column " + std::to_string(tab) + " of " + std::to_string(item),
               [item, tab](short d) { user::ClickColumn(d, item, tab); });
}
DialogSteps& DialogSteps::ClickRowAt(short item, short row, short tab)
{
    return Add("click row " + std::to_string(row) + " of " + std::to_string(item) + " at column " +
                   std::to_string(tab),
               [item, row, tab](short d) { user::ClickRowAt(d, item, row, tab); });
}
DialogSteps& DialogSteps::ChooseListViewItem(short item, short pos)
{
    return Add("choose entry " + std::to_string(pos) + " of " + std::to_string(item),
               [item, pos](short d) { user::ChooseListViewItem(d, item, pos); });
}
DialogSteps& DialogSteps::DoubleClickListViewItem(short item, short pos)
{
    return Add("double-click entry " + std::to_string(pos) + " of " + std::to_string(item),
               [item, pos](short d) { user::DoubleClickListViewItem(d, item, pos); });
}
DialogSteps& DialogSteps::ChooseControlEntry(short item, short entry)
{
    return Add("choose entry " + std::to_string(entry) + " of control " + std::to_string(item),
               [item, entry](short d) { user::ChooseControlEntry(d, item, entry); });
}
DialogSteps& DialogSteps::ExpectControlEntries(short item, const std::vector<std::string>& texts)
{
    return Add("expect entries of control " + std::to_string(item), [item, texts](short d) {
        if (!CheckedItem(d, item, "expect entries"))
            return;
        std::vector<dg::ControlEntry> entries;
        std::string why;
        if (!dg::ReadControlEntries(d, item, entries, why)) {
            ScriptFail(dg::Describe(d, item) + ": " + why);
            return;
        }
        std::string want, got;
        for (auto& t : texts)
            want += Quote(t) + " ";
        for (auto& e : entries)
            got += Quote(e.text) + " ";
        if (want != got)
            Mismatch(d, item, "the entries", want, got);
    });
}
DialogSteps& DialogSteps::ChooseTreeNode(short item, Int32 node)
{
    return Add("choose node " + std::to_string(node) + " of " + std::to_string(item),
               [item, node](short d) { user::ChooseTreeNode(d, item, node); });
}
DialogSteps& DialogSteps::ChooseTab(short item, short page)
{
    return Add("choose page " + std::to_string(page) + " of " + std::to_string(item),
               [item, page](short d) { user::ChooseTab(d, item, page); });
}
DialogSteps& DialogSteps::Resize(short hGrow, short vGrow)
{
    return Add("resize", [hGrow, vGrow](short d) { user::Resize(d, hGrow, vGrow); });
}
DialogSteps& DialogSteps::Idle(int count)
{
    return Add("idle " + std::to_string(count), [count](short d) { user::Idle(d, count); });
}
DialogSteps& DialogSteps::IdleUntilClosed(int limit)
{
    return Add("idle until closed", [limit](short d) {
        for (int i = 0; i < limit; ++i) {
            dg::Dialog* dlg = dg::FindDialog(d);
            if (!dlg || dlg->endItem || script::Failed())
                return;
            if (!user::Idle(d, 1))
                return;
        }
        dg::Dialog* dlg = dg::FindDialog(d);
        if (dlg && !dlg->endItem)
            ScriptFail(dg::Describe(d) + " still open after " + std::to_string(limit) + " idle messages");
    });
}

}  // namespace kvhost

// --- What the dialog manager asks -------------------------------------------------------

namespace kvhost::script {

namespace {

Script::Impl& S() { return GetScript().impl(); }

// The next expectation when it is of `kind`; fails otherwise.
Expectation* Next(ExpKind kind, const std::string& what)
{
    auto& q = S().queue;
    if (S().failed)
        return nullptr;
    if (q.empty()) {
        ScriptFail("unexpected " + what + ": the script expects nothing more");
        return nullptr;
    }
    if (q.front().kind != kind || (kind == ExpKind::Dialog && what != Describe(q.front()))) {
        ScriptFail("unexpected " + what + ": the script expects " + Describe(q.front()));
        return nullptr;
    }
    return &q.front();
}

}  // namespace

bool Failed() { return S().failed; }
bool HasFailed() { return S().failed; }

std::shared_ptr<void> TakeOther(const std::string& module, const std::string& what)
{
    auto& q = S().queue;
    if (S().failed)
        return nullptr;
    if (q.empty()) {
        ScriptFail("unexpected " + what + ": the script expects nothing more");
        return nullptr;
    }
    if (q.front().kind != ExpKind::Other || q.front().module != module) {
        ScriptFail("unexpected " + what + ": the script expects " + Describe(q.front()));
        return nullptr;
    }
    std::shared_ptr<void> data = std::move(q.front().data);
    q.pop_front();
    return data;
}

DialogSteps* TakeDialog(short resID)
{
    Expectation* e = Next(ExpKind::Dialog, "dialog " + std::to_string(resID));
    if (!e)
        return nullptr;
    // Kept for the session: the open dialog runs them while the queue moves on.
    auto steps = std::move(e->steps);
    S().queue.pop_front();
    auto& running = CurrentSession().State<std::vector<std::unique_ptr<DialogSteps>>>();
    running.push_back(std::move(steps));
    return running.back().get();
}

short TakeAlert(short kind, const GS::UniString& title, const GS::UniString& large, const GS::UniString& small,
                int buttons)
{
    const std::string text = dg::Utf8(large);
    Expectation* e = Next(ExpKind::Alert, "alert (kind " + std::to_string(kind) + ", \"" + dg::Utf8(title) + "\", \"" +
                                             text + "\", \"" + dg::Utf8(small) + "\")");
    if (!e)
        return 1;
    const short button = e->button;
    const std::string want = e->text;
    const std::function<void()> check = std::move(e->alertCheck);
    S().queue.pop_front();
    if (check)
        check();
    if (!want.empty() && text.find(want) == std::string::npos && dg::Utf8(small).find(want) == std::string::npos) {
        ScriptFail("alert \"" + text + "\" / \"" + dg::Utf8(small) + "\" does not say \"" + want + "\"");
        return 1;
    }
    if (button < 1 || button > buttons) {
        ScriptFail("alert \"" + text + "\" has " + std::to_string(buttons) + " button(s); the script presses " +
                   std::to_string(button));
        return 1;
    }
    return button;
}

FileDialogAnswer TakeFileDialog(const FileDialogRequest& request)
{
    const bool folder = request.kind == FileDialogRequest::Folder;
    Expectation* e = Next(folder ? ExpKind::Folder : ExpKind::Files,
                          std::string(folder ? "folder dialog" : "file dialog") + " \"" + request.title + "\"");
    if (!e)
        return {};
    FileDialogAnswer answer = e->answer;
    auto check = std::move(e->fileCheck);
    S().queue.pop_front();
    if (check)
        check(request);
    if (answer.confirmed && answer.paths.size() > 1 && request.kind != FileDialogRequest::OpenFiles) {
        ScriptFail("the script chooses " + std::to_string(answer.paths.size()) +
                   " files in a dialog that takes one");
        return {};
    }
    if (answer.confirmed && answer.paths.empty()) {
        ScriptFail("the script confirms a file dialog without choosing anything");
        return {};
    }
    return answer;
}

DialogSteps* TakeFilePanel(short resID)
{
    auto& q = S().queue;
    if (S().failed || q.empty() || q.front().kind != ExpKind::Panel)
        return nullptr;
    if (q.front().steps->ResID() != resID) {
        ScriptFail("unexpected file dialog panel " + std::to_string(resID) + ": the script expects " +
                   Describe(q.front()));
        return nullptr;
    }
    auto steps = std::move(q.front().steps);
    q.pop_front();
    auto& running = CurrentSession().State<std::vector<std::unique_ptr<DialogSteps>>>();
    running.push_back(std::move(steps));
    return running.back().get();
}

std::optional<std::array<UInt16, 3>> TakeColor(const GS::UniString& title, UInt16 r, UInt16 g, UInt16 b)
{
    Expectation* e = Next(ExpKind::Color, "colour picker \"" + dg::Utf8(title) + "\"");
    if (!e)
        return std::nullopt;
    Expectation taken = std::move(*e);
    S().queue.pop_front();
    if (taken.colorCheck)
        taken.colorCheck(r, g, b);
    if (!taken.confirm)
        return std::nullopt;
    return std::array<UInt16, 3>{taken.rgb[0], taken.rgb[1], taken.rgb[2]};
}

bool TakeHostSettings(const std::string& kind, void* record)
{
    Expectation* e = Next(ExpKind::Settings, "host settings dialog " + kind);
    if (!e)
        return false;
    Expectation taken = std::move(*e);
    S().queue.pop_front();
    if (taken.settingsKind != kind) {
        ScriptFail("unexpected host settings dialog " + kind + ": the script expects " + taken.settingsKind);
        return false;
    }
    if (taken.edit)
        taken.edit(record);
    return taken.confirm;
}

bool ProcessCancelDue(short phase, Int32 value)
{
    for (auto& c : S().processCancels)
        if (c.phase == phase && value >= c.value)
            return true;
    return false;
}

}  // namespace kvhost::script
