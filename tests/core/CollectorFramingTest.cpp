// The event collector's framing of the host's notifications: one transaction is one batch,
// with its event, its heads in order, the before-states of edits and their transformation;
// gIsCreating is lowered at every end.
#include "AddonSession.h"
#include "CollectorProbe.h"
#include "Defs.h"
#include "ElementFixtures.h"
#include "Project.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<API_Guid> Guids(const QM_List<API_Elem_Head>& heads)
{
    std::vector<API_Guid> out;
    for (QM_Long k = 0; k < heads.count; ++k)
        out.push_back((*heads.handle)[k].guid);
    return out;
}

TEST(CollectorFraming, OneTransactionIsOneBatch)
{
    kvtest::AddonSession session;
    kvtest::CollectorProbe catcher;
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
    EXPECT_EQ(catcher.Batches(), 1);
    EXPECT_EQ(catcher.Last().event, APINotifyElement_New);
    EXPECT_EQ(Guids(catcher.Last().heads), (std::vector<API_Guid>{a, b}));
    EXPECT_TRUE(catcher.Last().creating) << "the end arrives before the flag is lowered";
    EXPECT_FALSE(gIsCreating);
    EXPECT_EQ(catcher.Last().parents.count, 0) << "new elements have no before-state";
    EXPECT_EQ(gNotify.eventID, Notify::kIdle) << "the collector is empty after the end";
    EXPECT_EQ(gNotify.heads.count, 0);
}

TEST(CollectorFraming, EditsCarryTheBeforeStateAndTheTransformation)
{
    kvtest::AddonSession session;
    const API_Guid moved = kvtest::MakeHotspot(2, 3);
    const API_Guid unobserved = kvtest::MakeHotspot(5, 5);
    ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(moved));
    kvtest::CollectorProbe catcher;
    ASSERT_EQ(NoError, kvhost::UserDrag({moved, unobserved}, 1.5, -1));
    ASSERT_EQ(catcher.Batches(), 1);
    const kvtest::CollectedBatch& last = catcher.Last();
    EXPECT_EQ(last.event, APINotifyElement_Edit);
    EXPECT_EQ(Guids(last.heads), std::vector<API_Guid>{moved}) << "only observed elements report edits";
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

TEST(CollectorFraming, DeletesAndCopiesAreReportedByTheirOwnEvent)
{
    kvtest::AddonSession session;
    const API_Guid g = kvtest::MakeHotspot(0, 0);
    ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(g));
    std::vector<Int32> events;
    std::vector<std::vector<API_Guid>> heads;
    kvtest::CollectorProbe catcher({}, [&](const kvtest::CollectedBatch& b) {
        events.push_back(b.event);
        heads.push_back(Guids(b.heads));
    });
    std::vector<API_Guid> copies;
    ASSERT_EQ(NoError, kvhost::UserCopy({g}, 4, 0, &copies));
    ASSERT_EQ(NoError, kvhost::UserDelete({g}));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], APINotifyElement_Copy);
    EXPECT_EQ(heads[0], copies);
    EXPECT_EQ(events[1], APINotifyElement_Delete);
    EXPECT_EQ(heads[1], std::vector<API_Guid>{g});
}

TEST(CollectorFraming, ARolledBackCommandSendsNoBatch)
{
    kvtest::AddonSession session;
    kvtest::CollectorProbe catcher;
    gIsCreating = true;
    (void)kvtest::InCommand([] {
        API_Element e = kvtest::DefaultOf(API_HotspotID);
        EXPECT_EQ(NoError, ACAPI_Element_Create(&e, nullptr));
        return APIERR_CANCEL;
    });
    EXPECT_EQ(catcher.Batches(), 0);
    EXPECT_TRUE(gIsCreating) << "with no batch nothing lowers it; the creator must";
    gIsCreating = false;
}

}  // namespace

namespace {

// Before-states go to the positions of their heads whatever order the host gave them in, a
// GUID reported twice pairs its states in turn, a head the host gave none for gets a null
// GUID, and the list ends at the last head paired.
TEST(CollectorFraming, BeforeStatesPairWithTheirHeads)
{
    const API_Guid a{1, 1}, b{2, 2}, c{3, 3}, d{4, 4}, x{9, 9};
    Notify n;
    for (API_Guid const& g : {a, b, c, a, d}) {
        API_Elem_Head h{};
        h.guid = g;
        n.heads.AddData(h, -1);
    }
    Int32 stamp = 0;
    for (API_Guid const& g : {c, a, x, a}) {
        API_Element e;
        std::memset(&e, 0, sizeof e);
        e.header.guid = g;
        e.header.modiStamp = UInt32(++stamp);
        n.parents.AddData(e, -1);
    }
    n.PairParents();
    ASSERT_EQ(n.parents.count, 4);
    const API_Element* p = *n.parents.handle;
    EXPECT_EQ(p[0].header.guid, a);
    EXPECT_EQ(p[0].header.modiStamp, 2u) << "the first state of a";
    EXPECT_EQ(p[1].header.guid, APINULLGuid) << "b has none";
    EXPECT_EQ(p[2].header.guid, c);
    EXPECT_EQ(p[3].header.guid, a);
    EXPECT_EQ(p[3].header.modiStamp, 4u) << "the second state of a";

    Notify created;
    created.heads = n.heads;
    created.PairParents();
    EXPECT_EQ(created.parents.count, 0) << "new elements have no before-state to pair";
}

}  // namespace
