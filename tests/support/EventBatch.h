// The element events of one host transaction, caught as the add-on's event collector catches
// them, and a chain of handlers run on them when the transaction ends.
// Usage: EventBatchCatcher catcher({handlerA, handlerB}); then act as the user. At the end of
// each transaction the handlers run in the order given, each receiving the batch, until one
// returns false; then gIsCreating is lowered, whatever the handlers did.
#pragma once
#include "Defs.h"
#include "QM_List.h"

#include "API/Elements.h"
#include "API/Notify.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace kvtest {

// What one transaction reported.
struct EventBatch {
    // Event of the transaction: 1 new, 2 copy, 3 change, 4 edit, 5 delete (the last one
    // reported wins); kIdle before the first event.
    static constexpr Int32 kIdle = -5;
    Int32 event = kIdle;
    // The headers in the order the host reported them.
    QM_List<API_Elem_Head> heads;
    // For change and edit events, each element as it was before (zeroed when the host could not
    // give it), so that index k matches the k-th change or edit head.
    QM_List<API_Element> parents;
    // The transformation of the last edit event, when the host gave one.
    API_ActTranPars tran{};
    bool hasTran = false;
};

// One step of the chain; false ends the chain for this batch.
using BatchHandler = std::function<bool(EventBatch&)>;

// Catches new and copy events of every element type and the events of observed elements with
// one procedure, so that each transaction arrives as one frame. One catcher at a time.
class EventBatchCatcher {
public:
    explicit EventBatchCatcher(std::vector<BatchHandler> chain) : chain_(std::move(chain))
    {
        EXPECT_EQ(Active(), nullptr) << "one event batch catcher at a time";
        Active() = this;
        gIsCreating = false;
        EXPECT_EQ(NoError, ACAPI_Notify_CatchNewElement(nullptr, &Proc));
        EXPECT_EQ(NoError, ACAPI_Notify_InstallElementObserver(&Proc));
    }
    ~EventBatchCatcher()
    {
        (void)ACAPI_Notify_CatchNewElement(nullptr, nullptr);
        (void)ACAPI_Notify_InstallElementObserver(nullptr);
        Active() = nullptr;
    }
    EventBatchCatcher(EventBatchCatcher const&) = delete;
    EventBatchCatcher& operator=(EventBatchCatcher const&) = delete;

    // Transactions whose handlers have run, and the last of them as the handlers saw it.
    int Batches() const { return batches_; }
    EventBatch const& Last() const { return last_; }
    // How many handlers of the chain ran for the last batch.
    int HandlersRun() const { return handlersRun_; }

private:
    static EventBatchCatcher*& Active()
    {
        static EventBatchCatcher* active = nullptr;
        return active;
    }

    static GSErrCode Proc(const API_NotifyElementType* ev)
    {
        EventBatchCatcher* self = Active();
        if (self && ev)
            self->Take(*ev);
        return NoError;
    }

    void Take(const API_NotifyElementType& ev)
    {
        switch (ev.notifID) {
            case APINotifyElement_BeginEvents:
                current_ = EventBatch{};
                return;
            case APINotifyElement_EndEvents:
                RunChain();
                return;
            case APINotifyElement_New:
            case APINotifyElement_Copy:
            case APINotifyElement_Change:
            case APINotifyElement_Edit:
            case APINotifyElement_Delete:
                break;
        }
        current_.event = ev.notifID;
        if (ev.notifID == APINotifyElement_Edit) {
            API_ActTranPars tran{};
            current_.hasTran = ACAPI_Notify_GetTranParams(&tran) == NoError;
            current_.tran = current_.hasTran ? tran : API_ActTranPars{};
        }
        if (ev.notifID == APINotifyElement_Change || ev.notifID == APINotifyElement_Edit) {
            API_Element parent{};
            if (ACAPI_Notify_GetParentElement(&parent, nullptr, 0, nullptr) != NoError)
                parent = API_Element{};
            current_.parents.AddData(parent, -1);
        }
        current_.heads.AddData(ev.elemHead, -1);
    }

    void RunChain()
    {
        // A batch may start further transactions from its handlers: each gets its own frame.
        EventBatch batch = std::move(current_);
        current_ = EventBatch{};
        handlersRun_ = 0;
        if (batch.event != EventBatch::kIdle) {
            for (BatchHandler& handler : chain_) {
                ++handlersRun_;
                if (!handler(batch))
                    break;
            }
        }
        gIsCreating = false;
        last_ = batch;
        ++batches_;
    }

    std::vector<BatchHandler> chain_;
    EventBatch current_;
    EventBatch last_;
    int batches_ = 0;
    int handlersRun_ = 0;
};

}  // namespace kvtest
