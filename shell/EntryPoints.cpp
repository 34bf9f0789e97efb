// The add-on's entry points called by the host.
#include "API/AddonEntry.h"

#include "API/HostErrors.h"
#include "QM_BuildVariant.h"

extern "C" API_AddonType CheckEnvironment(API_EnvirParams* envir)
{
    if (!envir || envir->serverInfo.serverApplication != APIAppl_CADHostID)
        return APIAddon_DontRegister;
    envir->addOnInfo.name = GS::UniString(kv::kAddonName);
    envir->addOnInfo.description = GS::UniString(kv::kAddonDescription);
    return APIAddon_Preload;
}

extern "C" GSErrCode RegisterInterface(void) { return NoError; }

extern "C" GSErrCode Initialize(void) { return NoError; }

extern "C" GSErrCode FreeData(void) { return NoError; }
