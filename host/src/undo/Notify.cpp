// Undoable commands and the notifications at the end of each transaction.
#include "db/Store.h"

#include "GS/GSMemory.h"
#include "Session.h"
#include "base/AddonCall.h"

#include <cstring>
#include <new>

using namespace kvhost::db;

namespace {

// Handlers may change the project from their notification; their changes form
// a further transaction, delivered in turn. Rounds beyond this are dropped, so
// that two handlers answering each other cannot loop for ever.
constexpr int kMaxNotifyRounds = 16;

bool CatcherWants(const Handlers& h, API_ElemTypeID type)
{
    return h.newElement && (h.newElementAllTypes || h.newElementType.typeID == type);
}

void Tell(APIElementEventHandlerProc* proc, const API_NotifyElementType* notify)
{
    (void)kvhost::CallAddon("element event handler", APIERR_GENERAL, [&] { return proc(notify); });
}

}  // namespace

namespace kvhost::db {

void DeliverTransaction()
{
    Project& p = GetProject();
    for (int round = 0; round < kMaxNotifyRounds; ++round) {
        if (p.tracker.Empty())
            return;
        // No handler to tell: the events have no one to go to.
        if (!p.handlers.newElement && (!p.handlers.observer || p.elements.observed == 0)) {
            ClearTracker();
            return;
        }
        Tracker tx;
        std::swap(tx, p.tracker);
        // One frame of begin ... end per handler, events in the order of the changes, as the
        // elements were when the transaction ended. An import makes 10^5 events: each keeps
        // the element it tells of and which handler it goes to, and its record is made as it
        // is sent.
        APIElementEventHandlerProc* const catcher = p.handlers.newElement;
        APIElementEventHandlerProc* const observer = p.handlers.observer;
        enum : UInt8 { kNone, kCatcher, kObserver };
        std::vector<UInt8> to(tx.entries.size(), kNone);
        std::vector<ElemPtr> afters(tx.entries.size());
        std::vector<APIElementEventHandlerProc*> procs;
        for (std::size_t i = 0; i < tx.entries.size(); ++i) {
            const TxEntry& entry = tx.entries[i];
            const ElemPtr& after = p.elements.Read(tx.entries[i].guid);
            if (entry.before == after)
                continue;  // rolled back, or never there
            if (!entry.before) {
                if (!CatcherWants(p.handlers, after->elem.header.typeID))
                    continue;
                to[i] = kCatcher;
            } else {
                if (!observer || !p.elements.Observed(tx.entries[i].guid))
                    continue;
                to[i] = kObserver;
            }
            afters[i] = after;
            APIElementEventHandlerProc* proc = to[i] == kCatcher ? catcher : observer;
            if (std::find(procs.begin(), procs.end(), proc) == procs.end())
                procs.push_back(proc);
        }
        for (APIElementEventHandlerProc* proc : procs) {
            API_NotifyElementType frame{};
            frame.notifID = APINotifyElement_BeginEvents;
            Tell(proc, &frame);
            for (std::size_t i = 0; i < tx.entries.size(); ++i) {
                if (to[i] == kNone || (to[i] == kCatcher ? catcher : observer) != proc)
                    continue;
                const TxEntry& entry = tx.entries[i];
                const ElemPtr& after = afters[i];
                API_NotifyElementType notify{};
                if (to[i] == kCatcher) {
                    notify.notifID =
                        entry.kind == APINotifyElement_Copy ? APINotifyElement_Copy : APINotifyElement_New;
                    notify.elemHead = after->elem.header;
                } else {
                    notify.notifID = after ? entry.kind : APINotifyElement_Delete;
                    notify.elemHead = after ? after->elem.header : entry.before->elem.header;
                }
                p.currentEvent = &entry;
                p.currentTran = tx.TranOf(entry);
                Tell(proc, &notify);
                p.currentEvent = nullptr;
                p.currentTran = nullptr;
            }
            frame.notifID = APINotifyElement_EndEvents;
            Tell(proc, &frame);
        }
    }
    if (!p.tracker.Empty()) {
        kvhost::Record("notifications", "dropped: handlers kept changing the project");
        ClearTracker();
    }
}

void SendProjectEvent(API_NotifyEventID event, Int32 param)
{
    Project& p = GetProject();
    if (p.handlers.project && (p.handlers.projectBits & UInt32(event)))
        (void)kvhost::CallAddon("project event handler", APIERR_GENERAL,
                                [&] { return p.handlers.project(event, param); });
}

GSErrCode RunCommand(const std::string& name, const std::function<GSErrCode()>& body)
{
    const bool outermost = !kvhost::undo::InCommand();
    if (outermost)
        ClearTracker();
    kvhost::undo::Begin(name);
    const GSErrCode err = kvhost::CallAddon("undoable command " + name, APIERR_GENERAL, body);
    if (err != NoError) {
        kvhost::undo::Rollback();
        if (outermost)
            ClearTracker();
        kvhost::Record("ACAPI_CallUndoableCommand", name + ": rolled back");
        return err;
    }
    if (outermost) {
        // The host's own memory running out while it collects the events; the handlers'
        // exceptions are stopped where they are called.
        try {
            DeliverTransaction();
        } catch (const std::bad_alloc&) {
            ClearTracker();
            kvhost::Record("notifications", "dropped: out of memory");
        }
    }
    kvhost::undo::Commit();
    return NoError;
}

}  // namespace kvhost::db

GSErrCode ACAPI_CallUndoableCommand(const GS::UniString& undoString, const std::function<GSErrCode()>& command)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_CallUndoableCommand"))
        return *f;
    if (!command)
        return APIERR_BADPARS;
    const std::string name = undoString.ToUTF8();
    kvhost::Record("ACAPI_CallUndoableCommand", name);
    return RunCommand(name, command);
}

GSErrCode ACAPI_Notify_CatchNewElement(const API_ToolBoxItem* elemType, APIElementEventHandlerProc* handlerProc)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Notify_CatchNewElement"))
        return *f;
    Handlers& h = GetProject().handlers;
    h.newElement = handlerProc;
    h.newElementAllTypes = !elemType || elemType->typeID == API_ZombieElemID;
    h.newElementType = elemType ? *elemType : API_ToolBoxItem{API_ZombieElemID, 0};
    return NoError;
}

GSErrCode ACAPI_Notify_InstallElementObserver(APIElementEventHandlerProc* handlerProc)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Notify_InstallElementObserver"))
        return *f;
    GetProject().handlers.observer = handlerProc;
    return NoError;
}

GSErrCode ACAPI_Notify_CatchProjectEvent(UInt32 eventBits, APIProjectEventHandlerProc* handlerProc)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Notify_CatchProjectEvent"))
        return *f;
    Handlers& h = GetProject().handlers;
    h.project = handlerProc;
    h.projectBits = handlerProc ? eventBits : 0;
    return NoError;
}

GSErrCode ACAPI_Notify_CatchToolChange(APIToolChangeHandlerProc* handlerProc)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Notify_CatchToolChange"))
        return *f;
    GetProject().handlers.toolChange = handlerProc;
    return NoError;
}

GSErrCode ACAPI_Notify_GetParentElement(API_Element* element, API_ElementMemo* memo, UInt64 mask,
                                        API_UserData* userData)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Notify_GetParentElement"))
        return *f;
    const TxEntry* entry = GetProject().currentEvent;
    if (!element)
        return APIERR_BADPARS;
    if (!entry || !entry->before)
        return APIERR_REFUSEDCMD;
    const ElemData& before = *entry->before;
    if (memo)
        if (GSErrCode err = MemoToHandles(before.Memo(), mask, *memo))
            return err;
    if (userData) {
        std::memset(userData, 0, sizeof *userData);
        if (before.userData) {
            userData->dataHdl = before.userData->NewHandle();
            if (!userData->dataHdl) {
                if (memo)
                    ACAPI_DisposeElemMemoHdls(memo);
                return APIERR_MEMFULL;
            }
            userData->dataVersion = before.userData->version;
            userData->platformSign = before.userData->sign;
            userData->flags = before.userData->flags;
        }
    }
    *element = before.elem;
    return NoError;
}

GSErrCode ACAPI_Notify_GetTranParams(API_ActTranPars* actTranPars)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Notify_GetTranParams"))
        return *f;
    const API_ActTranPars* tran = GetProject().currentTran;
    if (!actTranPars)
        return APIERR_BADPARS;
    if (!tran)
        return APIERR_REFUSEDCMD;
    *actTranPars = *tran;
    return NoError;
}
