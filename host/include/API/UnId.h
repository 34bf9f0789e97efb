// The older host's numeric element identifiers, as a project made with it still carries them.
#pragma once
#include "API/Database.h"

// The GUID of the element that had the numeric identifier `unId` in the database `db` (its
// databaseUnId, or its kind and index when that is null); APIERR_BADID for a number the
// database never had.
[[nodiscard]] GSErrCode ACAPI_Element_UnIdToGuid(const API_DatabaseInfo* db, UInt32 unId, API_Guid* guid);
