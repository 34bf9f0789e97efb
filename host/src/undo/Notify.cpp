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

// The element's record is read only for a handler of one type.
bool CatcherWants(const Handlers& h, const ElemData& e)
{
    return h.newElement && (h.newElementAllTypes || h.newElementType.typeID == e.elem.header.typeID);
}

// Events go through 10^5 elements in the order of the store, spread over the heap: the
// lines an event reads (the count of the element's pointer, which sits just before an
// element made by make_shared, and its header) are loaded some elements ahead: more while
// the events are collected (little work each) than while they are told.
constexpr std::size_t kCollectAhead = 32, kTellAhead = 8;
void Preload(const ElemData* e)
{
    if (!e)
        return;
    kvhost::PrefetchLine(reinterpret_cast<const char*>(e) - 16);
    kvhost::PrefetchLine(&e->elem.header);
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
        // elements were when the transaction ended. An import makes 10^5 events: each holds
        // the element it tells of (so that a handler's changes neither free it nor change it
        // in place before its event), which entry it is and which handler it goes to, and
        // its record is made as it is sent.
        APIElementEventHandlerProc* const catcher = p.handlers.newElement;
        APIElementEventHandlerProc* const observer = p.handlers.observer;
        constexpr UInt32 kToObserver = UInt32(1) << 31;
        const std::size_t n = tx.entries.size();
        // Where each element is stored now, found in the order of the store some entries
        // ahead of its turn so that its record is loaded by then (the store does not change
        // until the first event is sent).
        constexpr std::size_t kRing = 64;
        static_assert(kCollectAhead < kRing, "an entry's place is kept until its turn");
        const ElemPtr* stored[kRing];
        auto find = [&](std::size_t i) {
            stored[i % kRing] = &p.elements.Read(tx.entries[i].guid);
            Preload(stored[i % kRing]->get());
        };
        for (std::size_t i = 0; i < std::min(n, kCollectAhead); ++i)
            find(i);
        std::vector<ElemPtr> afters;
        std::vector<UInt32> events;  // the entry's index, with kToObserver for the observer's
        afters.reserve(n);
        events.reserve(n);
        APIElementEventHandlerProc* procs[2] = {};
        std::size_t nProcs = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (i + kCollectAhead < n)
                find(i + kCollectAhead);
            const TxEntry& entry = tx.entries[i];
            const ElemPtr& after = *stored[i % kRing];
            if (entry.before == after)
                continue;  // rolled back, or never there
            UInt32 event = UInt32(i);
            if (!entry.before) {
                if (!CatcherWants(p.handlers, *after))
                    continue;
            } else {
                if (!observer || !p.elements.Observed(entry.guid))
                    continue;
                event |= kToObserver;
            }
            APIElementEventHandlerProc* proc = (event & kToObserver) ? observer : catcher;
            if (std::find(procs, procs + nProcs, proc) == procs + nProcs)
                procs[nProcs++] = proc;
            afters.push_back(after);
            events.push_back(event);
        }
        for (std::size_t k = 0; k < nProcs; ++k) {
            APIElementEventHandlerProc* const proc = procs[k];
            API_NotifyElementType frame{};
            frame.notifID = APINotifyElement_BeginEvents;
            Tell(proc, &frame);
            for (std::size_t e = 0; e < events.size(); ++e) {
                const bool toObserver = (events[e] & kToObserver) != 0;
                if ((toObserver ? observer : catcher) != proc)
                    continue;
                // The records of the next elements are on their way while this one is told.
                if (e + kTellAhead < afters.size())
                    Preload(afters[e + kTellAhead].get());
                const TxEntry& entry = tx.entries[events[e] & ~kToObserver];
                // Its event sent, the element is no longer held: it is not told of again.
                const ElemPtr after = std::move(afters[e]);
                API_NotifyElementType notify;
                notify.filler = 0;
                if (!toObserver) {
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
