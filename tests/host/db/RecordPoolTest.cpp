// The room of new elements' records: taken again once freed, never while a record, an undo step
// or a reader still holds it, and kept while any record from it lives.
#include "Fixtures.h"
#include "db/Store.h"

#include <cstring>
#include <set>
#include <vector>

using namespace dbtest;
using namespace kvhost::db;

namespace {

// A point whose every field comes from `n`, so that two points never share a byte pattern.
API_Element Point(int n)
{
    API_Element e{};
    e.header.typeID = API_HotspotID;
    e.header.layer = 1;
    e.header.drwIndex = Int16(n % 97);
    e.hotspot().pos = {n * 0.25, -n * 1.5};
    e.hotspot().height = n * 3.0 + 0.125;
    e.hotspot().pen = Int16(1 + n % 200);
    return e;
}

// Makes `count` points numbered from `first` in one command; their GUIDs in order.
std::vector<API_Guid> MakePoints(int first, int count)
{
    std::vector<API_Guid> guids;
    EXPECT_EQ(NoError, RunCommand("Points", [&]() -> GSErrCode {
                  for (int n = first; n < first + count; ++n) {
                      API_Element e = Point(n);
                      if (GSErrCode err = ACAPI_Element_Create(&e, nullptr))
                          return err;
                      guids.push_back(e.header.guid);
                  }
                  return NoError;
              }));
    return guids;
}

// The points read back are the ones made, field for field.
void ExpectPoints(const std::vector<API_Guid>& guids, int first)
{
    ASSERT_FALSE(guids.empty());
    for (std::size_t k = 0; k < guids.size(); ++k) {
        API_Element e{};
        e.header.guid = guids[k];
        ASSERT_EQ(NoError, ACAPI_Element_Get(&e)) << k;
        const API_Element want = Point(first + int(k));
        EXPECT_EQ(e.hotspot().pos.x, want.hotspot().pos.x) << k;
        EXPECT_EQ(e.hotspot().pos.y, want.hotspot().pos.y) << k;
        EXPECT_EQ(e.hotspot().height, want.hotspot().height) << k;
        EXPECT_EQ(e.hotspot().pen, want.hotspot().pen) << k;
        EXPECT_EQ(e.header.drwIndex, want.header.drwIndex) << k;
    }
}

std::set<const void*> RecordsOf(const std::vector<API_Guid>& guids)
{
    std::set<const void*> at;
    for (const API_Guid& g : guids)
        at.insert(GetProject().elements.Read(g).get());
    return at;
}

}  // namespace

TEST(RecordPool, FreedRoomIsTakenAgainAndOtherSizesGoToTheAllocator)
{
    auto* pool = new RecordPool;
    pool->Hold();
    void* a = pool->Take(200);
    void* b = pool->Take(200);
    EXPECT_NE(a, b);
    void* other = pool->Take(40);  // not the pool's size
    void* large = pool->Take(1000);
    std::memset(other, 1, 40);
    std::memset(large, 2, 1000);
    pool->Give(a, 200);
    EXPECT_EQ(pool->Take(200), a);
    // More than a block holds: every slot apart from the others.
    std::set<void*> taken{a, b};
    for (int k = 0; k < 5000; ++k) {
        void* at = pool->Take(200);
        std::memset(at, k & 0xFF, 200);
        EXPECT_TRUE(taken.insert(at).second);
    }
    pool->Give(other, 40);
    pool->Give(large, 1000);
    pool->Drop();
}

// Room of records that an undone step held is taken again by the next command's records once
// redo is dropped, and what every step holds comes back exactly.
TEST(RecordPool, RecordsOfADroppedRedoMakeRoomForTheNext)
{
    kvhost::Session s;
    const std::vector<API_Guid> kept = MakePoints(0, 300);
    const std::vector<API_Guid> undone = MakePoints(1000, 300);
    const std::set<const void*> undoneRoom = RecordsOf(undone);
    ASSERT_TRUE(kvhost::undo::UndoLast());
    // A new command drops the redo step: its records are freed, and the next points take them.
    const std::vector<API_Guid> one = MakePoints(5000, 1);
    const std::vector<API_Guid> fresh = MakePoints(2000, 300);
#if !defined(__SANITIZE_ADDRESS__)  // there every record is the allocator's, to be seen freed
    std::size_t reused = 0;
    for (const void* at : RecordsOf(fresh))
        reused += undoneRoom.count(at);
    EXPECT_EQ(reused, fresh.size());
#endif
    ExpectPoints(kept, 0);
    ExpectPoints(one, 5000);
    ExpectPoints(fresh, 2000);
    for (const API_Guid& g : undone)
        EXPECT_FALSE(GetProject().elements.Contains(g));

    // Deleted, then made again after: what the undo steps hold stays untouched.
    ASSERT_EQ(NoError, RunCommand("Delete", [&] {
                  GS::Array<API_Guid> all;
                  for (const API_Guid& g : kept)
                      all.Push(g);
                  return ACAPI_Element_Delete(all);
              }));
    const std::vector<API_Guid> after = MakePoints(3000, 300);
    ExpectPoints(after, 3000);
    ASSERT_TRUE(kvhost::undo::UndoLast());
    ASSERT_TRUE(kvhost::undo::UndoLast());
    ExpectPoints(kept, 0);
    ExpectPoints(fresh, 2000);
    ASSERT_TRUE(kvhost::undo::RedoLast());
    ASSERT_TRUE(kvhost::undo::RedoLast());
    ExpectPoints(after, 3000);
    for (const API_Guid& g : kept)
        EXPECT_FALSE(GetProject().elements.Contains(g));
}

// A record still held when its project closes stays whole; the pool goes with the last one.
TEST(RecordPool, ARecordOutlivesItsSession)
{
    ElemPtr held;
    {
        kvhost::Session s;
        const std::vector<API_Guid> guids = MakePoints(7, 50);
        held = GetProject().elements.Read(guids[3]);
        ASSERT_NE(held, nullptr);
    }
    EXPECT_EQ(held->elem.header.typeID, API_HotspotID);
    EXPECT_EQ(held->elem.hotspot().height, Point(10).hotspot().height);
    EXPECT_EQ(held->elem.hotspot().pos.x, Point(10).hotspot().pos.x);
    held.reset();
}

// Records of a closed project let go while the next project makes its own: their room goes back
// to the pool they came from, and every record of the new project stays whole.
TEST(RecordPool, ARecordLetGoLaterGoesBackToItsOwnPool)
{
    std::vector<ElemPtr> held;
    {
        kvhost::Session s;
        for (const API_Guid& g : MakePoints(0, 40))
            held.push_back(GetProject().elements.Read(g));
    }
    kvhost::Session s;
    const std::vector<API_Guid> before = MakePoints(100, 40);
    for (std::size_t k = 0; k < held.size(); ++k)
        EXPECT_EQ(held[k]->elem.hotspot().height, Point(int(k)).hotspot().height) << k;
    held.clear();
    const std::vector<API_Guid> after = MakePoints(200, 40);
    ExpectPoints(before, 100);
    ExpectPoints(after, 200);
}
