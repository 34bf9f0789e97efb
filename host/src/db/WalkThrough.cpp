// The walk-through settings.
#include "API/WalkThrough.h"

#include "API/HostErrors.h"
#include "Project.h"
#include "Session.h"
#include "db/Store.h"

#include <cstring>
#include <string>

using namespace kvhost::db;

GSErrCode ACAPI_Environment_GetWalkThroughSets(API_WalkThroughSets* sets)
{
    // A scripted failure comes before the argument check, so it is returned even for a null
    // pointer.
    if (auto f = kvhost::InjectedFailure("ACAPI_Environment_GetWalkThroughSets"))
        return *f;
    if (!sets)
        return APIERR_BADPARS;
    // Clears the whole struct first, so fields not set here read as zero.
    std::memset(sets, 0, sizeof *sets);
    sets->camerasShown = GetProject().pathCameras;
    return NoError;
}

GSErrCode ACAPI_Environment_ChangeWalkThroughSets(const API_WalkThroughSets* sets)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Environment_ChangeWalkThroughSets"))
        return *f;
    // The accepted values are 0, 1 and 2; a refused call leaves the project's setting as it was
    // and records nothing.
    if (!sets || sets->camerasShown < 0 || sets->camerasShown > 2)
        return APIERR_BADPARS;
    GetProject().pathCameras = sets->camerasShown;
    kvhost::Record("ACAPI_Environment_ChangeWalkThroughSets", std::to_string(sets->camerasShown));
    return NoError;
}

namespace kvhost {

// Reads the same project value that the two calls above exchange with the add-on.
Int16 PathCamerasShown() { return GetProject().pathCameras; }

}  // namespace kvhost
