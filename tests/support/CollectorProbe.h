// A window on the add-on's event collector in a test: the host's element events go on to the
// add-on's handler as the session installed it; the probe keeps what each transaction brought
// (as the collector held it before its end) and what the end did, and lets a test act just
// before the end is handled (the user bringing the 3D window to the front, say).
#pragma once
#include "Notifications.h"
#include "Notify.h"

#include "API/Notify.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace kvtest {

struct CollectedBatch {
    Int32 event = Notify::kIdle;
    QM_List<API_Elem_Head> heads;     // as reported, unfiltered
    QM_List<API_Element> parents;     // as stored, before pairing
    API_ActTranPars tran{};
    API_EditPars edit{};
    bool hasTran = false;
    bool creating = false;            // gIsCreating when the end arrived
    NotifyTrace trace;

    // The result of the named step; -1 when it did not run.
    int Step(const std::string& name) const
    {
        for (const NotifyTrace::Ran& r : trace.steps)
            if (name == r.name)
                return r.result ? 1 : 0;
        return -1;
    }
    // The name of the last step that ran ("" when none did).
    std::string LastStep() const { return trace.steps.empty() ? std::string() : trace.steps.back().name; }
};

class CollectorProbe {
public:
    using Before = std::function<void()>;
    using After = std::function<void(const CollectedBatch&)>;

    explicit CollectorProbe(Before before = {}, After after = {}) : before_(std::move(before)), after_(std::move(after))
    {
        EXPECT_EQ(Active(), nullptr) << "one collector probe at a time";
        Active() = this;
        EXPECT_EQ(NoError, ACAPI_Notify_CatchNewElement(nullptr, &Proc));
        EXPECT_EQ(NoError, ACAPI_Notify_InstallElementObserver(&Proc));
    }
    ~CollectorProbe()
    {
        Active() = nullptr;
        EXPECT_EQ(NoError, InstallNotifications());
    }
    CollectorProbe(CollectorProbe const&) = delete;
    CollectorProbe& operator=(CollectorProbe const&) = delete;

    // Transactions whose end the collector handled, the first and the last of them.
    int Batches() const { return batches_; }
    const CollectedBatch& First() const { return first_; }
    const CollectedBatch& Last() const { return last_; }

private:
    static CollectorProbe*& Active()
    {
        static CollectorProbe* active = nullptr;
        return active;
    }

    static GSErrCode Proc(const API_NotifyElementType* ev)
    {
        CollectorProbe* self = Active();
        if (self && ev && ev->notifID == APINotifyElement_EndEvents)
            self->Take();
        const GSErrCode err = Notify_Element_Proc(ev);
        if (self && ev && ev->notifID == APINotifyElement_EndEvents)
            self->Done();
        return err;
    }

    void Take()
    {
        current_ = CollectedBatch{};
        current_.event = gNotify.eventID;
        current_.heads = gNotify.heads;
        current_.parents = gNotify.parents;
        current_.tran = gNotify.tranPars;
        current_.edit = gNotify.editPars;
        current_.hasTran = gNotify.hasTranPars;
        current_.creating = gIsCreating;
        if (before_)
            before_();
    }

    void Done()
    {
        current_.trace = gNotify.trace;
        last_ = current_;
        if (batches_ == 0)
            first_ = current_;
        ++batches_;
        if (after_)
            after_(last_);
    }

    Before before_;
    After after_;
    CollectedBatch current_;
    CollectedBatch first_;
    CollectedBatch last_;
    int batches_ = 0;
};

// While it lives the host's element events reach no handler, as before the add-on's
// initialisation; the collector is installed again afterwards.
class CollectorOff {
public:
    CollectorOff()
    {
        EXPECT_EQ(NoError, ACAPI_Notify_CatchNewElement(nullptr, nullptr));
        EXPECT_EQ(NoError, ACAPI_Notify_InstallElementObserver(nullptr));
    }
    ~CollectorOff() { EXPECT_EQ(NoError, InstallNotifications()); }
    CollectorOff(CollectorOff const&) = delete;
    CollectorOff& operator=(CollectorOff const&) = delete;
};

}  // namespace kvtest
