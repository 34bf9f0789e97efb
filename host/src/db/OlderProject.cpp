// Projects of the older host: the numeric identifiers of their elements and their conversion.
#include "OlderProject.h"

#include "API/HostErrors.h"
#include "API/UnId.h"
#include "Project.h"
#include "Session.h"
#include "db/Store.h"

using namespace kvhost::db;

// Keeps a project's table of older numeric identifiers: SetOlderId fills it,
// ACAPI_Element_UnIdToGuid turns a number into a GUID if that element still lies in the named
// database, and SaveOlderProject saves the project marked as older.
GSErrCode ACAPI_Element_UnIdToGuid(const API_DatabaseInfo* db, UInt32 unId, API_Guid* guid)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Element_UnIdToGuid"))
        return *f;
    if (!db || !guid)
        return APIERR_BADPARS;
    Project& p = GetProject();
    const Window* window = nullptr;
    // A database GUID, when given, decides alone; with the null GUID, type and index must both
    // match.
    for (const Window& w : p.windows)
        if (db->databaseUnId != APINULLGuid ? w.unId == db->databaseUnId
                                            : (w.type == db->typeID && w.index == db->index))
            window = &w;
    if (!window)
        return APIERR_BADDATABASE;
    const auto it = p.olderIds.find(unId);
    if (it == p.olderIds.end())
        return APIERR_BADID;
    const ElemPtr e = p.elements.Read(it->second);
    if (!e || e->db != DbRef{window->type, window->index})
        return APIERR_BADID;
    *guid = it->second;
    return NoError;
}

namespace kvhost {

void SetOlderId(const API_Guid& guid, UInt32 number) { GetProject().olderIds[number] = guid; }

GSErrCode SaveOlderProject(const std::string& path)
{
    Project& p = GetProject();
    // ProjectRoot writes this flag into the file, so it is up just for the save and cleared after
    // a failed one too.
    p.older = true;
    const GSErrCode err = SaveProject(path);
    p.older = false;
    return err;
}

}  // namespace kvhost
