// QM_General's services of the macOS variant alone: the project title, the rendering engine,
// and opening folders and documents by path.
#include "QM_General.h"

#include "QM_Dialogs.h"

#include "API/Database.h"
#include "API/View3D.h"
#include "IO/File.h"

namespace {

// The longest title kept; a longer file name is cut to it.
constexpr unsigned int kTitleMaxChars = 255;

bool FileExistsAt(QM_Location const& location)
{
    if (location.path.length == 0)
        return false;
    IO::File file(static_cast<IO::Location>(location), IO::OnNotFound::Fail);
    return file.GetStatus() == NoError;
}

bool SameEngine(API_ModulID const& a, API_ModulID const& b)
{
    return a.developerID == b.developerID && a.localID == b.localID;
}

bool MenuTextContains(Int32 engine, QM_String const& text)
{
    GS::UniString menu;
    if (EXPGetRendMenuStr(engine, &menu) != NoError)
        return false;
    return QM_FromUniString(menu).IndexOfIgnoreCase(text) >= 0;
}

}  // namespace

bool QM_General::HostProjectTitle(QM_String& title, bool* untitled)
{
    title.SetToNullString();
    if (untitled)
        *untitled = true;
    API_ProjectInfo info{};
    if (ACAPI_Environment_GetProjectInfo(&info) != NoError)
        return false;
    if (!info.untitled && info.projectPath) {
        QM_String path = QM_FromUniString(*info.projectPath);
        const Int32 slash = path.LastIndexOf('/');
        QM_String name = slash >= 0 ? path.Substring(unsigned(slash) + 1) : path;
        if (name.length > kTitleMaxChars)
            name = name.Substring(0, kTitleMaxChars);
        title = name;
        if (untitled)
            *untitled = false;
    }
    delete info.projectPath;
    delete info.projectName;
    return true;
}

short QM_General::CheckCurrentRenderingEngine(QM_String const& text)
{
    API_ModulID current{};
    if (ACAPI_Environment_GetRenderingEngine(&current) != NoError)
        return -1;
    const Int32 n = EXPGetRendCount();
    for (Int32 i = 1; i <= n; ++i) {
        API_ModulID id{};
        if (EXPGetRendMDID(i, &id) == NoError && SameEngine(id, current))
            return MenuTextContains(i, text) ? 1 : 0;
    }
    return 0;
}

bool QM_General::SetRenderingEngine(QM_String const& text)
{
    const Int32 n = EXPGetRendCount();
    Int32 found = 0;
    for (Int32 i = 1; i <= n && found == 0; ++i)
        if (MenuTextContains(i, text))
            found = i;
    if (found == 0)
        return false;
    API_ModulID wanted{};
    if (EXPGetRendMDID(found, &wanted) != NoError)
        return false;
    API_ModulID current{};
    if (ACAPI_Environment_GetRenderingEngine(&current) != NoError)
        return false;
    if (SameEngine(current, wanted))
        return true;
    return ACAPI_Environment_ChangeRenderingEngine(&wanted) == NoError;
}

bool QM_General::OpenFolderByLoc(QM_Location& location)
{
    if (!location.IsFolder())
        return false;
    QM_Location posix;
    posix.Set(location.GetPOSIXPath());
    QM_General_LaunchDoc(posix);
    return true;
}

bool QM_General::LaunchDocByPath(QM_String const& path)
{
    QM_Location location;
    location.Set(path);
    if (!FileExistsAt(location))
        return false;
    QM_General_LaunchDoc(location);
    return true;
}
