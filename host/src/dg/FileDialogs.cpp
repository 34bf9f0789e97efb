// File-type registry and the file and folder dialogs, answered by the scripted user.
#include "DG/DGFileDialog.h"

#include "DG/DGPanel.h"
#include "Services.h"
#include "Session.h"
#include "base/AddonCall.h"

#include <algorithm>
#include <map>

namespace FTM {

namespace {

struct Registry {
    std::map<GeneralID, FileType> types;
    GeneralID next = 1;
};

Registry& Types() { return kvhost::CurrentSession().State<Registry>(); }

}  // namespace

FileType::FileType(const char* description, const char* extension, GSType, GSType, short, ContentChecker,
                   const char*, bool)
    : description_(description ? description : ""), extension_(extension ? extension : "")
{
}

FileTypeManager::FileTypeManager(const char* name) : name_(name ? name : "") {}

GeneralID FileTypeManager::AddType(const FileType& type, GroupID)
{
    if (kvhost::InjectedFailure("FTM::FileTypeManager::AddType"))
        return UnknownType;
    auto& r = Types();
    const GeneralID id = r.next++;
    r.types.emplace(id, type);
    kvhost::Record("FTM::FileTypeManager::AddType", name_ + ": " + type.Description() + " (" + type.Extension() + ")");
    return id;
}

bool GetTypeText(GeneralID id, std::string* description, std::string* extension)
{
    auto& r = Types();
    auto it = r.types.find(id);
    if (it == r.types.end())
        return false;
    if (description)
        *description = it->second.Description();
    if (extension)
        *extension = it->second.Extension();
    return true;
}

}  // namespace FTM

namespace DG {

namespace {

std::string PathText(const IO::Location& loc)
{
    std::string path;
    if (!loc.IsValid() || loc.ToPath(&path, GS::CharCode::UTF8) != NoError)
        return {};
    return path;
}

std::string LastName(const IO::Location& loc)
{
    IO::Name name;
    if (!loc.IsValid() || loc.GetLastLocalName(&name) != NoError)
        return {};
    return name.ToString().ToUTF8();
}

}  // namespace

FileDialog::FileDialog(Type type) : type_(type) {}

bool FileDialog::AddFilter(FTM::GeneralID type, UInt32)
{
    // An unknown type is still offered; it shows no description.
    filters_.push_back(type);
    return true;
}

void FileDialog::SetTitle(const GS::UniString& title) { title_ = title; }

bool FileDialog::SetFolder(const IO::Location& folder)
{
    folder_ = folder;
    return folder.IsValid();
}

bool FileDialog::SelectFile(const IO::Location& file, bool)
{
    proposed_ = file;
    return file.IsValid();
}

namespace {

// Each panel opens (its observers hear it), the user's steps on it run, then it closes
// again once the dialog is answered.
template <class Event, class Call>
void TellPanels(const std::vector<SystemDialogPanel*>& panels, Call call)
{
    for (SystemDialogPanel* p : panels) {
        const std::vector<PanelObserver*> observers = p->Observers();
        for (PanelObserver* o : observers)
            if (std::find(p->Observers().begin(), p->Observers().end(), o) != p->Observers().end())
                kvhost::CallAddon("file dialog panel observer", [&] { call(*o, Event{p}); });
    }
}

}  // namespace

bool FileDialog::Invoke()
{
    const std::vector<SystemDialogPanel*> panels = panels_;
    TellPanels<PanelOpenEvent>(panels, [](PanelObserver& o, const PanelOpenEvent& e) { o.PanelOpened(e); });
    for (SystemDialogPanel* p : panels)
        if (kvhost::DialogSteps* steps = kvhost::script::TakeFilePanel(p->GetResourceId()))
            for (auto& step : steps->Steps()) {
                if (kvhost::script::Failed())
                    break;
                kvhost::Record("user", "file dialog panel " + std::to_string(p->GetResourceId()) + ": " + step.what);
                step.run(p->GetId());
            }
    const bool confirmed = Answer();
    TellPanels<PanelCloseEvent>(panels, [](PanelObserver& o, const PanelCloseEvent& e) { o.PanelClosed(e); });
    return confirmed;
}

bool FileDialog::Answer()
{
    kvhost::FileDialogRequest r;
    r.kind = type_ == OpenFile ? kvhost::FileDialogRequest::OpenFile
             : type_ == OpenMultiFile ? kvhost::FileDialogRequest::OpenFiles
                                      : kvhost::FileDialogRequest::Save;
    r.title = title_.ToUTF8();
    r.folder = PathText(folder_);
    r.proposedName = LastName(proposed_);
    for (SystemDialogPanel* p : panels_)
        r.panels.push_back(p->GetResourceId());
    for (FTM::GeneralID id : filters_) {
        std::string d, e;
        FTM::GetTypeText(id, &d, &e);
        r.filters.push_back(d);
    }
    const kvhost::FileDialogAnswer a = kvhost::dg::RunFileDialog(r);
    if (!a.confirmed)
        return false;
    chosen_.clear();
    for (const auto& p : a.paths)
        chosen_.emplace_back(GS::UniString::FromUTF8(p));
    filter_ = a.filter < 0 ? 0 : UInt32(a.filter);
    return true;
}

UInt32 FileDialog::GetSelectionCount() const { return UInt32(chosen_.size()); }

IO::Location FileDialog::GetSelectedFile(UInt32 index) const
{
    return index < chosen_.size() ? chosen_[index] : IO::Location();
}

UInt32 FileDialog::GetSelectedFilter() const { return filter_; }

void FolderDialog::SetTitle(const GS::UniString& title) { title_ = title; }

bool FolderDialog::SetFolder(const IO::Location& folder)
{
    folder_ = folder;
    return folder.IsValid();
}

bool FolderDialog::Invoke()
{
    kvhost::FileDialogRequest r;
    r.kind = kvhost::FileDialogRequest::Folder;
    r.title = title_.ToUTF8();
    r.folder = PathText(folder_);
    const kvhost::FileDialogAnswer a = kvhost::dg::RunFileDialog(r);
    if (!a.confirmed)
        return false;
    chosen_ = IO::Location(GS::UniString::FromUTF8(a.paths.front()));
    return true;
}

IO::Location FolderDialog::GetFolder() const { return chosen_; }

}  // namespace DG
