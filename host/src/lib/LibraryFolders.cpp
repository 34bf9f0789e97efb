// The loaded-libraries calls, the folder dialog and the alert, answered by the
// session's scripted user.
#include "API/HostErrors.h"
#include "API/LibPart.h"
#include "DG/DGAlert.h"
#include "DG/DGFolderDialog.h"
#include "IO/Location.h"
#include "LibraryManager.h"
#include "Session.h"
#include "SessionLibrary.h"

#include <deque>

namespace fs = std::filesystem;

namespace kvhost::lib {
namespace {
// Minimal scripted answers; the full scripted user routes through here later.
struct LibraryScript {
    std::deque<std::optional<fs::path>> folderAnswers;
    std::vector<std::string> folderDialogs;
    std::vector<AlertShown> alerts;
};
LibraryScript& Script() { return CurrentSession().State<LibraryScript>(); }
}  // namespace

void ScriptFolderAnswer(std::optional<fs::path> folder) { Script().folderAnswers.push_back(std::move(folder)); }
std::vector<std::string> FolderDialogsShown() { return Script().folderDialogs; }
std::vector<AlertShown> AlertsShown() { return Script().alerts; }

}  // namespace kvhost::lib

using namespace kvhost::lib;

GSErrCode ACAPI_Environment_GetLibraries(GS::Array<IO::Location>* folders, Int32* embeddedIndex)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Environment_GetLibraries"))
        return *f;
    if (!folders || !embeddedIndex)
        return APIERR_BADPARS;
    std::vector<fs::path> paths;
    ListedFolders(paths, *embeddedIndex);
    folders->Clear();
    for (const fs::path& p : paths)
        folders->Push(ToLocation(p));
    return NoError;
}

GSErrCode ACAPI_Environment_AddLibrary(const IO::Location* folder)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Environment_AddLibrary"))
        return *f;
    fs::path path;
    if (!PathOf(folder, path))
        return APIERR_BADPARS;
    State();
    const GSErrCode err = LoadFolder(path, true);
    kvhost::Record("ACAPI_Environment_AddLibrary", path.u8string() + (err ? " refused" : ""));
    return err;
}

namespace DG {

FolderDialog::FolderDialog() = default;

void FolderDialog::SetTitle(const GS::UniString& title) { title_ = title; }

bool FolderDialog::Invoke()
{
    LibraryScript& script = Script();
    script.folderDialogs.push_back(title_.ToUTF8());
    confirmed_ = false;
    if (!script.folderAnswers.empty()) {
        std::optional<fs::path> answer = std::move(script.folderAnswers.front());
        script.folderAnswers.pop_front();
        if (answer) {
            confirmed_ = true;
            folder_ = answer->u8string();
        }
    }
    kvhost::Record("DG::FolderDialog", title_.ToUTF8() + (confirmed_ ? " -> " + folder_ : " cancelled"));
    return confirmed_;
}

IO::Location FolderDialog::GetFolder() const
{
    return confirmed_ ? ToLocation(fs::u8path(folder_)) : IO::Location();
}

}  // namespace DG

Int16 DGAlert(Int16 type, const GS::UniString& title, const GS::UniString& largeText, const GS::UniString& smallText,
              const GS::UniString& button1, const GS::UniString&, const GS::UniString&)
{
    Script().alerts.push_back({type, title.ToUTF8(), largeText.ToUTF8(), smallText.ToUTF8(), button1.ToUTF8()});
    kvhost::Record("DGAlert", largeText.ToUTF8());
    return 1;  // the scripted user closes it with the first button
}
