// The loaded-libraries calls: listing the loaded folders and adding one.
#include "API/HostErrors.h"
#include "API/LibPart.h"
#include "IO/Location.h"
#include "LibraryManager.h"
#include "Session.h"
#include "SessionLibrary.h"


namespace fs = std::filesystem;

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
