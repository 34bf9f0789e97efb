// The project notification handler: the upgrades of a new or opened project, its offset and
// shape height before saving and after opening, the conversion of an older project, and the
// main palette following the project's closing and the front window; the tool change handler.
#include "Notifications.h"

#include "Main.h"
#include "OldProject.h"
#include "ProjectData.h"
#include "ToolsPlt.h"

#include "QM_Guard.h"

GSErrCode Notify_Project_Proc(API_NotifyEventID event, Int32 /*param*/)
{
    return QM_Guarded("project notification", GSErrCode(NoError), [&] {
        switch (event) {
        case APINotify_New:
        case APINotify_NewAndReset:
            Main::UpdateProjectData();
            break;
        case APINotify_Open:
            Main::UpdateProjectData();
            ProjectDataRead();
            break;
        case APINotify_PreSave:
            ProjectDataWrite();
            break;
        case APINotify_ConvertUnId:
            ConvertOldProject();
            break;
        case APINotify_Close:
            gCToolsPlt.DoClose();
            gCToolsPltClose = true;
            break;
        case APINotify_ChangeWindow:
            if (!gCToolsPltClose)
                gCToolsPlt.DoWindowSetup();
            break;
        case APINotify_UnitChanged:
            gCToolsPlt.CoordReset();
            break;
        default:
            break;
        }
        return NoError;
    });
}

GSErrCode Notify_ToolChange_Proc(const API_ToolBoxItem* /*newTool*/)
{
    return QM_Guarded("tool change notification", GSErrCode(NoError), [] {
        gCToolsPlt.CoordReset();
        return GSErrCode(NoError);
    });
}
