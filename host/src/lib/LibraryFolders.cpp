// The loaded-libraries calls: listing the loaded folders and adding one.
#include "API/HostErrors.h"
#include "API/LibPart.h"
#include "API/LibraryList.h"
#include "IO/Location.h"
#include "LibraryManager.h"
#include "Session.h"
#include "SessionLibrary.h"

#include <algorithm>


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

// 'SLIB'. The index keeps its slots, so that placed objects keep naming their parts: the
// parts of a folder taken off the list stay as missing ones, found by no name.
GSErrCode ACAPI_Environment_SetLibraries(const GS::Array<IO::Location>& folders)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Environment_SetLibraries"))
        return *f;
    std::vector<fs::path> wanted;
    for (UInt32 i = 0; i < folders.GetSize(); ++i) {
        fs::path path, resolved;
        std::error_code ec;
        if (!PathOf(&folders[i], path) || !InsideRoot(path, resolved) || !fs::is_directory(resolved, ec))
            return APIERR_BADPARS;
        if (std::find(wanted.begin(), wanted.end(), resolved) == wanted.end())
            wanted.push_back(resolved);
    }
    LibraryState& s = State();
    // The libraries that are not on the list (the host's, the built-in, the embedded one) stay
    // as they are, also when named.
    wanted.erase(std::remove_if(wanted.begin(), wanted.end(),
                                [&](const fs::path& p) {
                                    if (p == s.embedded)
                                        return true;
                                    for (const LoadedFolder& f : s.folders)
                                        if (!f.listed && f.path == p)
                                            return true;
                                    return false;
                                }),
                 wanted.end());
    auto isWanted = [&](const fs::path& p) { return std::find(wanted.begin(), wanted.end(), p) != wanted.end(); };
    std::vector<LoadedFolder> kept;
    for (const LoadedFolder& f : s.folders) {
        if (!f.listed || isWanted(f.path)) {
            if (!f.listed)
                kept.push_back(f);
            continue;
        }
        const std::string prefix = f.path.generic_string() + "/";
        for (LibItem& item : s.items)
            if (item.file.generic_string().rfind(prefix, 0) == 0) {
                item.missingDef = true;
                item.name.clear();
                item.ownUnID.clear();
            }
    }
    std::vector<fs::path> fresh;
    for (const fs::path& p : wanted) {
        bool loaded = false;
        for (const LoadedFolder& f : s.folders)
            loaded = loaded || (f.listed && f.path == p);
        if (loaded)
            kept.push_back({p, true});
        else
            fresh.push_back(p);
    }
    s.folders = kept;
    std::string names;
    for (const fs::path& p : fresh) {
        const GSErrCode err = LoadFolder(p, true);
        if (err != NoError)
            return err;
    }
    // The list's order is the one given.
    std::vector<LoadedFolder> ordered;
    for (const LoadedFolder& f : s.folders)
        if (!f.listed)
            ordered.push_back(f);
    for (const fs::path& p : wanted) {
        ordered.push_back({p, true});
        names += (names.empty() ? "" : ", ") + p.filename().u8string();
    }
    s.folders = ordered;
    kvhost::Record("ACAPI_Environment_SetLibraries", names);
    return NoError;
}
