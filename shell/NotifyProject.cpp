// The project notification handler: the upgrades of a new or opened project, its offset and
// shape height before saving and after opening, and the conversion of an older project.
#include "Notifications.h"

#include "Main.h"
#include "OldProject.h"
#include "ProjectData.h"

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
        default:
            break;  // the palette's events are the main palette's
        }
        return NoError;
    });
}
