// The GUID index: every key found at its position through the growths of its table, the
// large ones included, whatever the spread of the keys' hashes.
#include "db/Store.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using kvhost::PosIndex;
using kvhost::db::GuidHash;

// Keys that share few homes, so that runs of entries cross the table's end and its halves.
struct CrowdedHash {
    std::size_t operator()(const API_Guid& g) const { return std::size_t(g.lo % 7); }
};

template <class Hash>
void CheckGrowth(std::size_t count)
{
    std::mt19937_64 rng(count);
    std::vector<API_Guid> keys;
    PosIndex<API_Guid, Hash> index;
    auto keyAt = [&keys](UInt32 at) -> const API_Guid& { return keys[at]; };
    for (std::size_t k = 0; k < count; ++k) {
        const API_Guid g{rng(), rng()};
        const auto [at, added] = index.insert(g, UInt32(keys.size()), keyAt);
        ASSERT_TRUE(added);
        ASSERT_EQ(at, keys.size());
        keys.push_back(g);
    }
    ASSERT_EQ(index.size(), count);
    for (std::size_t k = 0; k < count; ++k) {
        ASSERT_EQ(index.find(keys[k], keyAt), k) << "key " << k << " of " << count;
        // A key present keeps its position and adds nothing.
        const auto [at, added] = index.insert(keys[k], UInt32(count + 5), keyAt);
        ASSERT_FALSE(added);
        ASSERT_EQ(at, k);
    }
    ASSERT_EQ(index.size(), count);
    for (int k = 0; k < 1000; ++k)
        ASSERT_EQ(index.find(API_Guid{rng(), rng()}, keyAt), (PosIndex<API_Guid, Hash>::npos));
}

TEST(PosIndex, FindsEveryKeyAfterItsTableGrew)
{
    // Up to tables of several pages each (grown tables of 64 KiB and more are made present
    // in one call), and sizes just past a doubling.
    for (std::size_t count : {1u, 8u, 9u, 4097u, 40000u, 150001u})
        CheckGrowth<GuidHash>(count);
}

TEST(PosIndex, CrowdedHomesSurviveGrowth)
{
    for (std::size_t count : {3u, 17u, 300u, 2000u})
        CheckGrowth<CrowdedHash>(count);
}

TEST(PosIndex, ClearedIndexStartsAgain)
{
    std::vector<API_Guid> keys;
    PosIndex<API_Guid, GuidHash> index;
    auto keyAt = [&keys](UInt32 at) -> const API_Guid& { return keys[at]; };
    for (UInt64 k = 1; k <= 20000; ++k) {
        keys.push_back(API_Guid{k, ~k});
        index.insert(keys.back(), UInt32(keys.size() - 1), keyAt);
    }
    index.clear();
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(index.find(keys[10], keyAt), (PosIndex<API_Guid, GuidHash>::npos));
    keys.clear();
    keys.push_back(API_Guid{7, 7});
    EXPECT_TRUE(index.insert(keys[0], 0, keyAt).second);
    EXPECT_EQ(index.find(keys[0], keyAt), 0u);
}

}  // namespace
