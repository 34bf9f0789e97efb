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

// The events of a transaction as runs of consecutive entries in consecutive slots: an import's
// 10^5 events are one run, so the list takes no memory per event.
class EventList {
public:
    void Add(UInt32 entry, UInt32 slot)
    {
        if (!runs_.empty()) {
            Run& last = runs_.back();
            if (last.slot != kNoSlot && slot != kNoSlot && entry == last.entry + last.count &&
                slot == last.slot + last.count) {
                ++last.count;
                ++size_;
                return;
            }
        }
        runs_.push_back({entry, slot, UInt32(size_), 1});
        ++size_;
    }
    std::size_t size() const { return size_; }
    // Event e; `run` is the caller's place in the runs, moved to e's run (near the last e asked for).
    Event At(std::size_t e, std::size_t& run) const
    {
        while (e >= std::size_t(runs_[run].first) + runs_[run].count)
            ++run;
        while (e < runs_[run].first)
            --run;
        const Run& r = runs_[run];
        const UInt32 k = UInt32(e - r.first);
        return {r.entry + k, r.slot == kNoSlot ? kNoSlot : r.slot + k};
    }

private:
    struct Run {
        UInt32 entry;  // with kToObserver: adding 1 keeps the bit
        UInt32 slot;
        UInt32 first;  // the run's first event
        UInt32 count;
    };
    std::vector<Run> runs_;
    std::size_t size_ = 0;
};

// A watch on the store from its making until Stop or its end.
class StoreWatch : public Elements::Watch {
public:
    explicit StoreWatch(Elements& store) : store_(store) { store_.watch = this; }
    ~StoreWatch() { Stop(); }
    StoreWatch(const StoreWatch&) = delete;
    StoreWatch& operator=(const StoreWatch&) = delete;

    void Stop()
    {
        if (store_.watch == this)
            store_.watch = nullptr;
    }

protected:
    Elements& store_;
};

// What the events tell of is the store as the transaction left it. It is read from the slots as
// each event is sent; only when a handler is about to change the store while events still wait
// are the elements of those events held, so that the change neither frees nor alters them.
class Holds final : public StoreWatch {
public:
    // The ranks: the places of the catcher and of the observer among the handlers told.
    Holds(Elements& store, const EventList& events, int catcherRank, int observerRank)
        : StoreWatch(store), events_(events), catcherRank_(catcherRank), observerRank_(observerRank)
    {
    }
    // Events of handlers ranked before `rank`, and this handler's before `next`, are sent.
    void SendingFrom(int rank, std::size_t next)
    {
        rank_ = rank;
        next_ = next;
    }
    // `run` as for EventList::At.
    const ElemData* After(std::size_t e, std::size_t& run) const
    {
        if (taken_)
            return held_[e].get();
        const UInt32 slot = events_.At(e, run).slot;
        return slot == kNoSlot ? nullptr : store_.slots[slot].ptr.get();
    }
    // Its event is told now: the element is no longer held here; the caller keeps what is
    // returned until the event is told.
    ElemPtr Sent(std::size_t e) { return taken_ ? std::move(held_[e]) : ElemPtr(); }
    void BeforeChange() override
    {
        held_.resize(events_.size());
        std::size_t run = 0;
        for (std::size_t e = 0; e < events_.size(); ++e) {
            const Event event = events_.At(e, run);
            const int rank = event.ToObserver() ? observerRank_ : catcherRank_;
            const bool waits = rank > rank_ || (rank == rank_ && e >= next_);
            if (waits && event.slot != kNoSlot)
                held_[e] = store_.slots[event.slot].ptr;
        }
        taken_ = true;
    }

private:
    const EventList& events_;
    const int catcherRank_, observerRank_;
    int rank_ = 0;
    std::size_t next_ = 0;
    bool taken_ = false;
    std::vector<ElemPtr> held_;  // by event, once taken
};

// Which event, if any, entry i of the transaction makes, judged on the store as it is now.
class Picker {
public:
    Picker(const Tracker& tx, const Elements& store, const Handlers& handlers)
        : tx_(tx), store_(store), handlers_(handlers)
    {
    }
    bool Pick(std::size_t i, Event& out) const
    {
        // The slots of the tracker's run are known; the others are found as reads find them
        // (entries mostly follow the store's order).
        std::size_t at = tx_.FreshSlotOf(i);
        const TxEntry* listed = at == Tracker::kNoSlot ? tx_.Listed(i) : nullptr;
        if (listed)
            at = store_.Find(listed->guid);
        const ElemData* before = listed ? listed->before.get() : nullptr;
        const Elements::Slot* slot = at != Tracker::kNoSlot ? &store_.slots[at] : nullptr;
        const ElemData* after = slot ? slot->ptr.get() : nullptr;
        if (before == after)
            return false;  // rolled back, or never there
        UInt32 event = UInt32(i);
        if (!before) {
            if (!CatcherWants(handlers_, slot->type))
                return false;
        } else {
            if (!handlers_.observer || !slot || !slot->observed)
                return false;
            event |= kToObserver;
        }
        out = {event, slot ? UInt32(at) : kNoSlot};
        return true;
    }
    // The record of the element in the fresh slot of entry i, when there is one.
    const ElemData* FreshAt(std::size_t i) const
    {
        const std::size_t at = i < tx_.Size() ? tx_.FreshSlotOf(i) : Tracker::kNoSlot;
        return at == Tracker::kNoSlot ? nullptr : store_.slots[at].ptr.get();
    }

private:
    const Tracker& tx_;
    const Elements& store_;
    const Handlers& handlers_;
};

// The events of a transaction that go to one handler, picked one by one as they are sent: the
// store is read once per event. When a handler is about to change the store (or an element's
// observation) the events still to come are picked there and then, and their elements held,
// so that they tell of the store as the transaction left it.
class EventStream final : public StoreWatch {
public:
    EventStream(Elements& store, const Picker& picker, std::size_t entries)
        : StoreWatch(store), picker_(picker), entries_(entries)
    {
    }
    // The next event, which waits until Sent; false when there is none.
    bool Next(Event& event)
    {
        if (!taken_) {
            while (next_ < entries_)
                if (picker_.Pick(next_++, event)) {
                    current_ = event;
                    pending_ = true;
                    return true;
                }
            return false;
        }
        if (restAt_ >= rest_.size())
            return false;
        Held& next = rest_[restAt_++];
        event = current_ = next.event;
        currentHeld_ = std::move(next.held);
        pending_ = true;
        return true;
    }
    // The element of the event Next gave, as the transaction left it (null: deleted).
    const ElemData* After() const
    {
        if (taken_)
            return currentHeld_ ? currentHeld_.get() : nullptr;
        return current_.slot == kNoSlot ? nullptr : store_.slots[current_.slot].ptr.get();
    }
    // The record of an event some places on, to be loaded ahead.
    const ElemData* Ahead(std::size_t places) const
    {
        if (!taken_)
            return picker_.FreshAt(next_ - 1 + places);
        const std::size_t at = restAt_ - 1 + places;
        return at < rest_.size() ? rest_[at].held.get() : nullptr;
    }
    // The event Next gave is told now: its element is no longer held here; the caller keeps
    // what is returned until the event is told.
    ElemPtr Sent()
    {
        pending_ = false;
        return std::move(currentHeld_);
    }
    void BeforeChange() override
    {
        // The event given and not yet told keeps its element too.
        if (!taken_ && pending_ && current_.slot != kNoSlot)
            currentHeld_ = store_.slots[current_.slot].ptr;
        for (Event event; next_ < entries_;)
            if (picker_.Pick(next_++, event))
                rest_.push_back({event, event.slot == kNoSlot ? ElemPtr() : store_.slots[event.slot].ptr});
        taken_ = true;
    }
private:
    struct Held {
        Event event;
        ElemPtr held;
    };
    const Picker& picker_;
    const std::size_t entries_;
    std::size_t next_ = 0;  // the next entry to pick from, until taken
    Event current_{0, kNoSlot};
    bool pending_ = false;  // the event given is not told yet
    bool taken_ = false;
    ElemPtr currentHeld_;     // once taken: the element of the event given
    std::vector<Held> rest_;  // once taken: the events after it
    std::size_t restAt_ = 0;
};

void TellEvent(APIElementEventHandlerProc* proc, const Tracker& tx, std::size_t at, bool toObserver,
               const ElemData* after, Project& p)
{
    // An entry of the tracker's run is a new element, whose record is there.
    const TxEntry* listed = tx.Listed(at);
    TxEntry made;
    if (!listed) {
        made.guid = after->elem.header.guid;
        made.kind = tx.KindOf(at);
        made.tran = tx.TranIndexOf(at);
    }
    const TxEntry& entry = listed ? *listed : made;
    API_NotifyElementType notify;
    notify.filler = 0;
    if (!toObserver) {
        notify.notifID = entry.kind == APINotifyElement_Copy ? APINotifyElement_Copy : APINotifyElement_New;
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

void PrefetchHeader(const ElemData* e)
{
    if (!e)
        return;
    const char* head = reinterpret_cast<const char*>(&e->elem.header);
    kvhost::PrefetchLine(head);  // the header spans two lines
    kvhost::PrefetchLine(head + sizeof(API_Elem_Head) - 1);
}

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
        const Handlers handlers = p.handlers;
        APIElementEventHandlerProc* const catcher = handlers.newElement;
        APIElementEventHandlerProc* const observer = handlers.observer;
        const std::size_t n = tx.Size();
        const Picker picker(tx, store, handlers);
        if (!catcher || !observer || catcher == observer) {
            // One handler: its events are picked as they are sent.
            EventStream stream(store, picker, n);
            Event event{0, kNoSlot};
            if (!stream.Next(event))
                continue;
            APIElementEventHandlerProc* const proc = event.ToObserver() ? observer : catcher;
            API_NotifyElementType frame{};
            frame.notifID = APINotifyElement_BeginEvents;
            Tell(proc, &frame);
            do {
                // The records of the next elements are on their way while this one is told.
                PrefetchHeader(stream.Ahead(kTellAhead));
                const ElemData* after = stream.After();
                const ElemPtr keep = stream.Sent();
                TellEvent(proc, tx, event.Entry(), event.ToObserver(), after, p);
            } while (stream.Next(event));
            stream.Stop();
            // Nothing reads the entries once their events are told: they are let go while the
            // last of them are still in the cache, not after the handler's end of frame.
            tx.Clear();
            frame.notifID = APINotifyElement_EndEvents;
            Tell(proc, &frame);
            continue;
        }
        EventList events;
        APIElementEventHandlerProc* procs[2] = {};
        std::size_t nProcs = 0;
        for (std::size_t i = 0; i < n; ++i) {
            Event event;
            if (!picker.Pick(i, event))
                continue;
            APIElementEventHandlerProc* proc = event.ToObserver() ? observer : catcher;
            if (std::find(procs, procs + nProcs, proc) == procs + nProcs)
                procs[nProcs++] = proc;
            events.Add(event.entry, event.slot);
        }
        auto rankOf = [&](APIElementEventHandlerProc* proc) { return int(std::find(procs, procs + nProcs, proc) - procs); };
        Holds holds(store, events, rankOf(catcher), rankOf(observer));
        for (std::size_t k = 0; k < nProcs; ++k) {
            APIElementEventHandlerProc* const proc = procs[k];
            holds.SendingFrom(int(k), 0);
            API_NotifyElementType frame{};
            frame.notifID = APINotifyElement_BeginEvents;
            Tell(proc, &frame);
            std::size_t run = 0, runAhead = 0;
            for (std::size_t e = 0; e < events.size(); ++e) {
                const Event event = events.At(e, run);
                const bool toObserver = event.ToObserver();
                if ((toObserver ? observer : catcher) != proc)
                    continue;
                if (e + kTellAhead < events.size())
                    PrefetchHeader(holds.After(e + kTellAhead, runAhead));
                const ElemData* after = holds.After(e, run);
                holds.SendingFrom(int(k), e + 1);
                const ElemPtr keep = holds.Sent(e);
                TellEvent(proc, tx, event.Entry(), toObserver, after, p);
            }
            if (k + 1 == nProcs) {
                holds.Stop();
                tx.Clear();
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
