// The test helper that catches one transaction's element events and runs a handler chain on
// them: what a batch holds, the order of the chain, its end at a false handler, gIsCreating.
#include "AddonSession.h"
#include "Defs.h"
#include "ElementFixtures.h"
#include "EventBatch.h"
#include "Project.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kvtest::EventBatch;
using kvtest::EventBatchCatcher;

namespace {

struct Seen {
    std::string who;
    Int32 event;
    std::vector<API_Guid> heads;
    bool creating;
};

kvtest::BatchHandler Recorder(std::vector<Seen>& seen, std::string who, bool result = true)
{
    return [&seen, who, result](EventBatch& b) {
        Seen s{who, b.event, {}, gIsCreating};
        for (QM_Long k = 0; k < b.heads.count; ++k)
            s.heads.push_back((*b.heads.handle)[k].guid);
        seen.push_back(s);
        return result;
    };
}

TEST(EventBatch, OneTransactionIsOneBatchForEveryHandlerInOrder)
{
    kvtest::AddonSession session;
    std::vector<Seen> seen;
    EventBatchCatcher catcher({Recorder(seen, "first"), Recorder(seen, "second")});
    API_Guid a{}, b{};
    ASSERT_EQ(NoError, kvtest::InCommand([&] {
        gIsCreating = true;
        API_Element e = kvtest::DefaultOf(API_HotspotID);
        GSErrCode err = ACAPI_Element_Create(&e, nullptr);
        a = e.header.guid;
        API_Element f = kvtest::DefaultOf(API_HotspotID);
        f.hotspot().pos = {1, 0};
        if (err == NoError)
            err = ACAPI_Element_Create(&f, nullptr);
        b = f.header.guid;
        return err;
    }));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(catcher.Batches(), 1);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(seen[k].who, k == 0 ? "first" : "second");
        EXPECT_EQ(seen[k].event, APINotifyElement_New);
        EXPECT_EQ(seen[k].heads, (std::vector<API_Guid>{a, b}));
        EXPECT_TRUE(seen[k].creating) << "the handlers run before the flag is lowered";
    }
    EXPECT_FALSE(gIsCreating);
    EXPECT_EQ(catcher.Last().parents.count, 0) << "new elements have no before-state";
}

TEST(EventBatch, FalseEndsTheChainAndStillLowersTheFlag)
{
    kvtest::AddonSession session;
    std::vector<Seen> seen;
    EventBatchCatcher catcher({Recorder(seen, "stops", false), Recorder(seen, "never")});
    gIsCreating = true;
    kvtest::MakeHotspot(0, 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].who, "stops");
    EXPECT_EQ(catcher.HandlersRun(), 1);
    EXPECT_FALSE(gIsCreating);
}

TEST(EventBatch, EditsCarryTheBeforeStateAndTheTransformation)
{
    kvtest::AddonSession session;
    std::vector<Seen> seen;
    const API_Guid moved = kvtest::MakeHotspot(2, 3);
    const API_Guid unobserved = kvtest::MakeHotspot(5, 5);
    ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(moved));
    EventBatchCatcher catcher({Recorder(seen, "only")});
    ASSERT_EQ(NoError, kvhost::UserDrag({moved, unobserved}, 1.5, -1));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].event, APINotifyElement_Edit);
    EXPECT_EQ(seen[0].heads, std::vector<API_Guid>{moved}) << "only observed elements report edits";
    const EventBatch& last = catcher.Last();
    ASSERT_EQ(last.parents.count, 1);
    const API_Element& before = (*last.parents.handle)[0];
    EXPECT_EQ(before.header.guid, moved);
    EXPECT_EQ(before.hotspot().pos.x, 2.0);
    EXPECT_EQ(before.hotspot().pos.y, 3.0);
    ASSERT_TRUE(last.hasTran);
    EXPECT_EQ(last.tran.typeID, APIEdit_Drag);
    EXPECT_EQ(last.tran.theDisp.x, 1.5);
    EXPECT_EQ(last.tran.theDisp.y, -1.0);
}

TEST(EventBatch, DeletesAndCopiesAreReportedByTheirOwnEvent)
{
    kvtest::AddonSession session;
    std::vector<Seen> seen;
    const API_Guid g = kvtest::MakeHotspot(0, 0);
    ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(g));
    EventBatchCatcher catcher({Recorder(seen, "only")});
    std::vector<API_Guid> copies;
    ASSERT_EQ(NoError, kvhost::UserCopy({g}, 4, 0, &copies));
    ASSERT_EQ(NoError, kvhost::UserDelete({g}));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].event, APINotifyElement_Copy);
    EXPECT_EQ(seen[0].heads, copies);
    EXPECT_EQ(seen[1].event, APINotifyElement_Delete);
    EXPECT_EQ(seen[1].heads, std::vector<API_Guid>{g});
}

TEST(EventBatch, ARolledBackCommandSendsNoBatch)
{
    kvtest::AddonSession session;
    std::vector<Seen> seen;
    EventBatchCatcher catcher({Recorder(seen, "only")});
    gIsCreating = true;
    (void)kvtest::InCommand([] {
        API_Element e = kvtest::DefaultOf(API_HotspotID);
        EXPECT_EQ(NoError, ACAPI_Element_Create(&e, nullptr));
        return APIERR_CANCEL;
    });
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(catcher.Batches(), 0);
    EXPECT_TRUE(gIsCreating) << "with no batch nothing lowers it; the creator must";
    gIsCreating = false;
}

}  // namespace
