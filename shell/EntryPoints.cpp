// The add-on's entry points called by the host, each behind the guard (QM_Guard.h).
#include "EntryPoints.h"

#include "API/AddonEntry.h"

#include "API/HostErrors.h"
#include "QM_BuildVariant.h"
#include "QM_Guard.h"
#include "SOSIFile.h"

bool gShowForceDlg = true;
bool gIsXYEdit = true;
bool gIsACAustrian = false;
bool gIsACNorvegian = false;

extern "C" API_AddonType CheckEnvironment(API_EnvirParams* envir)
{
    return QM_Guarded("CheckEnvironment", APIAddon_DontRegister, [&] {
        if (!envir || envir->serverInfo.serverApplication != APIAppl_CADHostID)
            return APIAddon_DontRegister;
        envir->addOnInfo.name = GS::UniString(kv::kAddonName);
        envir->addOnInfo.description = GS::UniString(kv::kAddonDescription);
        return APIAddon_Preload;
    });
}

extern "C" GSErrCode RegisterInterface(void)
{
    return QM_Guarded("RegisterInterface", APIERR_GENERAL, [] { return NoError; });
}

extern "C" GSErrCode Initialize(void)
{
    return QM_Guarded("Initialize", APIERR_GENERAL, [] {
        gShowForceDlg = true;
        gIsXYEdit = true;
        gIsACNorvegian = false;
        SOSIResetGlobals();
        return NoError;
    });
}

extern "C" GSErrCode FreeData(void)
{
    return QM_Guarded("FreeData", APIERR_GENERAL, [] {
        SOSIResetGlobals();
        return NoError;
    });
}
