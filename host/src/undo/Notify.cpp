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

// The slot tells the element's type: no element is read to pick the events of a handler of one type.
bool CatcherWants(const Handlers& h, API_ElemTypeID type)
{
    return h.newElement && (h.newElementAllTypes || h.newElementType.typeID == type);
}

// Events are told some elements ahead of their records' turn: the header is loaded by then.
constexpr std::size_t kTellAhead = 16;

void Tell(APIElementEventHandlerProc* proc, const API_NotifyElementType* notify)
{
    (void)kvhost::CallAddon("element event handler", APIERR_GENERAL, [&] { return proc(notify); });
}

constexpr UInt32 kToObserver = UInt32(1) << 31;
constexpr UInt32 kNoSlot = ~UInt32(0);

// One event: its entry (with kToObserver for the observer's) and the slot of its element.
struct Event {
    UInt32 entry;
    UInt32 slot;
    bool ToObserver() const { return (entry & kToObserver) != 0; }
    std::size_t Entry() const { return entry & ~kToObserver; }
};

// What the events tell of is the store as the transaction left it. It is read from the slots as
// each event is sent; only when a handler is about to change the store while events still wait
// are the elements of those events held, so that the change neither frees nor alters them.
class Holds final : public Elements::Watch {
public:
    // The ranks: the places of the catcher and of the observer among the handlers told.
    Holds(Elements& store, const std::vector<Event>& events, int catcherRank, int observerRank)
        : store_(store), events_(events), catcherRank_(catcherRank), observerRank_(observerRank)
    {
        store_.watch = this;
    }
    ~Holds() { Stop(); }
    Holds(const Holds&) = delete;
    Holds& operator=(const Holds&) = delete;

    // Nothing waits any more.
    void Stop()
    {
        if (store_.watch == this)
            store_.watch = nullptr;
    }
    // Events of handlers ranked before `rank`, and this handler's before `next`, are sent.
    void SendingFrom(int rank, std::size_t next)
    {
        rank_ = rank;
        next_ = next;
    }
    const ElemData* After(std::size_t e) const
    {
        if (taken_)
            return held_[e].get();
        const UInt32 slot = events_[e].slot;
        return slot == kNoSlot ? nullptr : store_.slots[slot].ptr.get();
    }
    // Its event sent, the element is no longer held.
    void Sent(std::size_t e)
    {
        if (taken_)
            held_[e].reset();
    }
    void BeforeChange() override
    {
        held_.resize(events_.size());
        for (std::size_t e = 0; e < events_.size(); ++e) {
            const int rank = events_[e].ToObserver() ? observerRank_ : catcherRank_;
            const bool waits = rank > rank_ || (rank == rank_ && e >= next_);
            if (waits && events_[e].slot != kNoSlot)
                held_[e] = store_.slots[events_[e].slot].ptr;
        }
        taken_ = true;
    }

private:
    Elements& store_;
    const std::vector<Event>& events_;
    const int catcherRank_, observerRank_;
    int rank_ = 0;
    std::size_t next_ = 0;
    bool taken_ = false;
    std::vector<ElemPtr> held_;  // by event, once taken
};

}  // namespace

namespace kvhost::db {

void DeliverTransaction()
{
    Project& p = GetProject();
    Elements& store = p.elements;
    for (int round = 0; round < kMaxNotifyRounds; ++round) {
        if (p.tracker.Empty())
            return;
        // No handler to tell: the events have no one to go to.
        if (!p.handlers.newElement && (!p.handlers.observer || store.observed == 0)) {
            ClearTracker();
            return;
        }
        Tracker tx;
        std::swap(tx, p.tracker);
        // One frame of begin ... end per handler, events in the order of the changes, as the
        // elements were when the transaction ended. An import makes 10^5 events: they are
        // picked from the slots alone (pointer, type, observer), reading no element, and each
        // element's record is read as its event is sent.
        APIElementEventHandlerProc* const catcher = p.handlers.newElement;
        APIElementEventHandlerProc* const observer = p.handlers.observer;
        const std::size_t n = tx.entries.size();
        std::vector<Event> events;
        events.reserve(n);
        APIElementEventHandlerProc* procs[2] = {};
        std::size_t nProcs = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const TxEntry& entry = tx.entries[i];
            // The slots made by the transaction are the tracker's; the others are found as reads
            // find them (entries mostly follow the store's order).
            std::size_t at = tx.FreshSlotOf(i);
            if (at == Tracker::kNoSlot)
                at = store.Find(entry.guid);
            const Elements::Slot* slot = at != Tracker::kNoSlot ? &store.slots[at] : nullptr;
            const ElemData* after = slot ? slot->ptr.get() : nullptr;
            if (entry.before.get() == after)
                continue;  // rolled back, or never there
            UInt32 event = UInt32(i);
            if (!entry.before) {
                if (!CatcherWants(p.handlers, slot->type))
                    continue;
            } else {
                if (!observer || !slot || !slot->observed)
                    continue;
                event |= kToObserver;
            }
            APIElementEventHandlerProc* proc = (event & kToObserver) ? observer : catcher;
            if (std::find(procs, procs + nProcs, proc) == procs + nProcs)
                procs[nProcs++] = proc;
            events.push_back({event, slot ? UInt32(at) : kNoSlot});
        }
        auto rankOf = [&](APIElementEventHandlerProc* proc) { return int(std::find(procs, procs + nProcs, proc) - procs); };
        Holds holds(store, events, rankOf(catcher), rankOf(observer));
        for (std::size_t k = 0; k < nProcs; ++k) {
            APIElementEventHandlerProc* const proc = procs[k];
            holds.SendingFrom(int(k), 0);
            API_NotifyElementType frame{};
            frame.notifID = APINotifyElement_BeginEvents;
            Tell(proc, &frame);
            for (std::size_t e = 0; e < events.size(); ++e) {
                const bool toObserver = events[e].ToObserver();
                if ((toObserver ? observer : catcher) != proc)
                    continue;
                // The records of the next elements are on their way while this one is told.
                if (e + kTellAhead < events.size())
                    if (const ElemData* ahead = holds.After(e + kTellAhead)) {
                        const char* head = reinterpret_cast<const char*>(&ahead->elem.header);
                        kvhost::PrefetchLine(head);  // the header spans two lines
                        kvhost::PrefetchLine(head + sizeof(API_Elem_Head) - 1);
                    }
                const TxEntry& entry = tx.entries[events[e].Entry()];
                const ElemData* after = holds.After(e);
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
                holds.SendingFrom(int(k), e + 1);
                holds.Sent(e);
                p.currentEvent = &entry;
                p.currentTran = tx.TranOf(entry);
                Tell(proc, &notify);
                p.currentEvent = nullptr;
                p.currentTran = nullptr;
            }
            if (k + 1 == nProcs)
                holds.Stop();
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
