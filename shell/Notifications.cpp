// The element notification handler that feeds the collector, and the installation of the
// host's notifications.
#include "Notifications.h"

#include "Notify.h"

#include "QM_Guard.h"

// Collects the elements of one batch of events between its begin and end. A change or an edit
// stores its parents before its head is added, an edit also its transformation parameters; new,
// copied and deleted elements add only their head.
GSErrCode Notify_Element_Proc(const API_NotifyElementType* event)
{
    return QM_Guarded("element notification", GSErrCode(NoError), [&] {
        if (!event)
            return NoError;
        switch (event->notifID) {
        case APINotifyElement_BeginEvents:
            gNotify.Reset();
            gNotify.eventID = event->notifID;
            break;
        case APINotifyElement_EndEvents:
            // The batch must be worked off before the reset, which clears the collector for the
            // next one.
            gNotify.EndEvent();
            gNotify.Reset();
            break;
        case APINotifyElement_New:
        case APINotifyElement_Copy:
        case APINotifyElement_Change:
        case APINotifyElement_Edit:
        case APINotifyElement_Delete:
            gNotify.eventID = event->notifID;
            if (event->notifID == APINotifyElement_Edit)
                gNotify.TranParsStore();
            if (event->notifID == APINotifyElement_Change || event->notifID == APINotifyElement_Edit)
                gNotify.ParentStore();
            gNotify.heads.AddData(event->elemHead, -1);
            break;
        default:
            gNotify.eventID = event->notifID;
            break;
        }
        return NoError;
    });
}

GSErrCode InstallNotifications()
{
    // The null filter asks for new elements of every type. The same handler also serves the
    // observer, which reports on the elements that AttachObserverEntities has attached.
    GSErrCode err = ACAPI_Notify_CatchNewElement(nullptr, &Notify_Element_Proc);
    if (err == NoError)
        err = ACAPI_Notify_InstallElementObserver(&Notify_Element_Proc);
    if (err == NoError)
        err = ACAPI_Notify_CatchProjectEvent(APINotify_All, &Notify_Project_Proc);
    if (err == NoError)
        err = ACAPI_Notify_CatchToolChange(&Notify_ToolChange_Proc);
    return err;
}
