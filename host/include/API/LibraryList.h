// 'SLIB': the project's list of library folders replaced as a whole.
#pragma once
#include "API/HostErrors.h"
#include "GS/Array.h"
#include "IO/Location.h"

// The listed library folders become `folders`, in this order, and the libraries are loaded
// again: the parts of a folder no longer listed are gone, a new folder's parts are added. The
// host's own, the built-in and the embedded libraries stay. APIERR_BADPARS when a folder is
// not one.
[[nodiscard]] GSErrCode ACAPI_Environment_SetLibraries(const GS::Array<IO::Location>& folders);
