// The add-on's entry points called by the host, each behind the guard (QM_Guard.h).
#include "EntryPoints.h"

#include "API/AddonEntry.h"

#include "API/HostErrors.h"
#include "API/LibPart.h"
#include "API/Notify.h"
#include "DialogsPoints.h"
#include "FeatureFlows.h"
#include "Menu.h"
#include "Notifications.h"
#include "ObjectGeometry.h"
#include "Point.h"
#include "QM_BuildVariant.h"
#include "QM_Comm.h"
#include "QM_Fonts.h"
#include "QM_Guard.h"
#include "QM_Language.h"
#include "SOSIFile.h"
#include "SubPlts.h"
#include "ToolsPlt.h"

bool gShowForceDlg = true;
bool gIsXYEdit = true;
bool gIsACAustrian = false;
bool gIsACNorvegian = false;

bool IsArchiCADAustrian()
{
    API_ApplicationInfo info;
    if (ACAPI_Environment_ApplicationInfo(&info) != NoError)
        return false;
    return info.languageCode.IsEqual(GS::UniString("AUT"));
}

extern "C" API_AddonType CheckEnvironment(API_EnvirParams* envir)
{
    return QM_Guarded("CheckEnvironment", APIAddon_DontRegister, [&] {
        // A presence file left by a run that ended without unloading would tell the suite
        // that the add-on is there before it is.
        (void)QM_Comm::AddOnFileDelete();
        if (!envir || envir->serverInfo.serverApplication != APIAppl_CADHostID)
            return APIAddon_DontRegister;
        envir->addOnInfo.name = GS::UniString(kv::kAddonName);
        envir->addOnInfo.description = GS::UniString(kv::kAddonDescription);
        return APIAddon_Preload;
    });
}

extern "C" GSErrCode RegisterInterface(void)
{
    return QM_Guarded("RegisterInterface", APIERR_GENERAL, [] {
        gIsACNorvegian = false;
        gIsACAustrian = IsArchiCADAustrian();
        (void)QM_Language_Read(true);
        const GSErrCode err = ACAPI_Register_Menu(short(kMenuStrings + gQM_Language), 0, MenuCode_UserDef, 0);
        if (err != NoError)
            return err;
        return ACAPI_Register_BuiltInLibrary();
    });
}

namespace {

// The menu handlers in the order of the language indexes.
APIMenuCommandProc* const kMenuHandlers[kQM_LanguageCount] = {
    MenuCommandHandler_ITA, MenuCommandHandler_INT, MenuCommandHandler_FRA, MenuCommandHandler_GER,
    MenuCommandHandler_ESP, MenuCommandHandler_JAP, MenuCommandHandler_RUS,
};

// Constraint lines whose ends lost their survey point while the add-on was not loaded go.
void RemoveLooseConstraints()
{
    (void)QM_UndoableCommand(FeatureUndoName(), [] {
        QM_List<API_Elem_Head> none;
        PointNotifyCls points;
        (void)points.DoIt(APINotifyElement_Delete, none, nullptr);
        return GSErrCode(NoError);
    });
}

}  // namespace

extern "C" GSErrCode Initialize(void)
{
    return QM_Guarded("Initialize", APIERR_GENERAL, [] {
        MenuResetFirstTime();
        gShowForceDlg = true;
        gIsACNorvegian = false;
        gIsACAustrian = IsArchiCADAustrian();
        (void)QM_Fonts::Load();
        gCToolsPlt.DoReset();
        PointsPlt_Init();
        ResetSubPalettes();
        gIsXYEdit = true;
        gSegmentation.alongArc = true;
        gSegmentation.segmentLength = 1.0;
        gSegmentation.segmentCount = 36;
        SOSIResetGlobals();
        bool answered = false;
        if (QM_Comm::SuiteIsLoaded(answered))
            (void)QM_Comm::AddOnFileWrite(true);
        // Every language's handler is installed; their refusals are combined.
        GSErrCode handlers = NoError;
        for (short i = 0; i < kQM_LanguageCount; ++i)
            handlers |= ACAPI_Install_MenuHandler(short(kMenuStrings + i), kMenuHandlers[i]);
        if (handlers != NoError)
            return handlers;
        if (const GSErrCode err = InstallNotifications(); err != NoError)
            return err;
        RemoveLooseConstraints();
        gCToolsPlt.DoUpdate();
        return GSErrCode(NoError);
    });
}

extern "C" GSErrCode FreeData(void)
{
    return QM_Guarded("FreeData", APIERR_GENERAL, [] {
        gCToolsPlt.DoClose();
        gCToolsPltClose = true;
        SOSIResetGlobals();
        (void)QM_Comm::AddOnFileDelete();
        return GSErrCode(NoError);
    });
}
