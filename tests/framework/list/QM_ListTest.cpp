// The list template: exact-size block, element lifetime, refused host memory, sorting.
#include "QM_List.h"

#include "API/HostErrors.h"
#include "Session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

template <class T>
std::vector<T> Items(const QM_List<T>& l)
{
    std::vector<T> v;
    for (QM_Long i = 0; i < l.count; ++i)
        v.push_back((*l.handle)[i]);
    return v;
}

QM_List<long> Longs(std::initializer_list<long> values)
{
    QM_List<long> l;
    for (long v : values)
        l.AddData(v, -1);
    return l;
}

GSSize BlockSize(const void* handle) { return BMGetHandleSize(reinterpret_cast<GSConstHandle>(handle)); }

// Counts live objects; owns heap memory so that a missed destructor shows as a leak too.
struct Tracked {
    static int live;
    std::string* text;
    Tracked() : text(new std::string("default")) { ++live; }
    explicit Tracked(const char* s) : text(new std::string(s)) { ++live; }
    Tracked(const Tracked& o) : text(new std::string(*o.text)) { ++live; }
    Tracked& operator=(const Tracked& o)
    {
        *text = *o.text;
        return *this;
    }
    ~Tracked()
    {
        delete text;
        --live;
    }
};
int Tracked::live = 0;

std::vector<std::string> Texts(const QM_List<Tracked>& l)
{
    std::vector<std::string> v;
    for (QM_Long i = 0; i < l.count; ++i)
        v.push_back(*(*l.handle)[i].text);
    return v;
}

TEST(QM_List, CountAndIndexFollowTheVariantLong)
{
    EXPECT_EQ(sizeof(QM_List<int>::count), kv::kWindowsVariant ? 4u : 8u);
}

TEST(QM_List, AppendingToANewListGivesOneElementInAnExactBlock)
{
    kvhost::Session s;
    QM_List<double> l;
    ASSERT_NE(l.handle, nullptr);
    EXPECT_EQ(BlockSize(l.handle), 0);
    l.AddData(2.5, -1);
    EXPECT_EQ(l.count, 1);
    EXPECT_EQ(BlockSize(l.handle), GSSize(sizeof(double)));
    EXPECT_EQ((*l.handle)[0], 2.5);
}

TEST(QM_List, AddDataPositions)
{
    struct Case {
        const char* name;
        QM_Long index;
        std::vector<long> expected;
    };
    const Case cases[] = {
        {"append -1", -1, {1, 2, 3, 9}},
        {"front", 0, {9, 1, 2, 3}},
        {"middle", 1, {1, 9, 2, 3}},
        {"at count", 3, {1, 2, 3, 9}},
        {"past the end appends", 7, {1, 2, 3, 9}},
        {"below -1 appends", -5, {1, 2, 3, 9}},
    };
    kvhost::Session s;
    for (const Case& c : cases) {
        QM_List<long> l = Longs({1, 2, 3});
        l.AddData(9, c.index);
        EXPECT_EQ(Items(l), c.expected) << c.name;
        EXPECT_EQ(BlockSize(l.handle), GSSize(4 * sizeof(long))) << c.name;
    }
}

TEST(QM_List, InsertDataPositions)
{
    struct Case {
        const char* name;
        QM_Long index;
        std::vector<long> expected;
    };
    const Case cases[] = {
        {"-1 appends", -1, {1, 2, 3, 7, 8}},
        {"99 appends", 99, {1, 2, 3, 7, 8}},
        {"count appends", 3, {1, 2, 3, 7, 8}},
        {"front keeps order", 0, {7, 8, 1, 2, 3}},
        {"middle", 2, {1, 2, 7, 8, 3}},
    };
    kvhost::Session s;
    const QM_List<long> other = Longs({7, 8});
    for (const Case& c : cases) {
        QM_List<long> l = Longs({1, 2, 3});
        EXPECT_TRUE(l.InsertData(other, c.index)) << c.name;
        EXPECT_EQ(Items(l), c.expected) << c.name;
        EXPECT_EQ(BlockSize(l.handle), GSSize(5 * sizeof(long))) << c.name;
    }
    QM_List<long> l = Longs({1, 2, 3});
    EXPECT_TRUE(l.InsertData(QM_List<long>(), 0));
    EXPECT_EQ(Items(l), (std::vector<long>{1, 2, 3}));
}

// A record with padding lands in the list byte for byte, padding too, wherever it goes in
// (records are compared and written as bytes); the block is never cleared under it.
TEST(QM_List, RecordsKeepEveryByteAtEveryPosition)
{
    struct Padded {
        char code;    // followed by padding
        double value;
        short tail;   // and padding again
    };
    static_assert(sizeof(Padded) > sizeof(char) + sizeof(double) + sizeof(short));
    auto record = [](unsigned char fill, double value) {
        Padded p;
        std::memset(&p, fill, sizeof p);
        p.code = 'P';
        p.value = value;
        p.tail = 7;
        return p;
    };
    kvhost::Session s;
    QM_List<Padded> l;
    for (QM_Long index : {QM_Long(-1), QM_Long(0), QM_Long(1), QM_Long(3), QM_Long(99)})
        l.AddData(record((unsigned char)(0xA0 + l.count), double(l.count)), index);
    QM_List<Padded> more;
    more.AddData(record(0xEE, 100), -1);
    more.AddData(record(0xEF, 101), -1);
    ASSERT_TRUE(l.InsertData(more, 2));
    ASSERT_EQ(l.count, 7);
    // Where each one went: appended, front, second, fourth, appended; then the two at 2.
    const std::vector<std::pair<unsigned char, double>> expected = {
        {0xA1, 1}, {0xA2, 2}, {0xEE, 100}, {0xEF, 101}, {0xA0, 0}, {0xA3, 3}, {0xA4, 4}};
    for (QM_Long k = 0; k < l.count; ++k) {
        const Padded want = record(expected[std::size_t(k)].first, expected[std::size_t(k)].second);
        EXPECT_EQ(0, std::memcmp(&want, &(*l.handle)[k], sizeof want)) << "at " << k;
    }
}

TEST(QM_List, DeletionsAndTheirBounds)
{
    kvhost::Session s;
    QM_List<long> l = Longs({1, 2, 3, 4, 5});
    for (QM_Long bad : {QM_Long(-1), QM_Long(5), QM_Long(100)}) {
        l.DeleteData(bad);
        EXPECT_EQ(l.count, 5);
    }
    l.DeleteData(2);
    EXPECT_EQ(Items(l), (std::vector<long>{1, 2, 4, 5}));
    l.DeleteFirst();
    EXPECT_EQ(Items(l), (std::vector<long>{2, 4, 5}));
    l.DeleteLast();
    EXPECT_EQ(Items(l), (std::vector<long>{2, 4}));
    EXPECT_EQ(BlockSize(l.handle), GSSize(2 * sizeof(long)));
    // An index passed by reference into the list itself.
    QM_List<QM_Long> idx;
    idx.AddData(1, -1);
    idx.AddData(0, -1);
    idx.DeleteData((*idx.handle)[0]);
    EXPECT_EQ(idx.count, 1);
    EXPECT_EQ((*idx.handle)[0], 1);

    QM_List<long> empty;
    empty.DeleteFirst();
    empty.DeleteLast();
    EXPECT_EQ(empty.count, 0);
    EXPECT_NE(empty.handle, nullptr);
}

TEST(QM_List, SetSizeKeepsOrRecreates)
{
    kvhost::Session s;
    QM_List<long> l = Longs({4, 5, 6});
    l.SetSize(5, true);
    EXPECT_EQ(Items(l), (std::vector<long>{4, 5, 6, 0, 0}));
    EXPECT_EQ(BlockSize(l.handle), GSSize(5 * sizeof(long)));
    l.SetSize(2, true);
    EXPECT_EQ(Items(l), (std::vector<long>{4, 5}));
    l.SetSize(4, false);
    EXPECT_EQ(Items(l), (std::vector<long>{0, 0, 0, 0}));
    l.SetSize(-3, true);
    EXPECT_EQ(l.count, 0);
    ASSERT_NE(l.handle, nullptr);
    EXPECT_EQ(BlockSize(l.handle), 0);
}

TEST(QM_List, OwnedElementsAreCopiedInAndDestroyedOnce)
{
    kvhost::Session s;
    Tracked::live = 0;
    {
        QM_List<Tracked> l;
        l.AddData(Tracked("a"), -1);
        l.AddData(Tracked("c"), -1);
        l.AddData(Tracked("b"), 1);
        EXPECT_EQ(Texts(l), (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(Tracked::live, 3);
        QM_List<Tracked> copy(l);
        QM_List<Tracked> assigned;
        assigned.AddData(Tracked("old"), -1);
        assigned = l;
        EXPECT_EQ(Tracked::live, 9);
        EXPECT_TRUE(copy.InsertData(l, 0));
        EXPECT_EQ(Texts(copy), (std::vector<std::string>{"a", "b", "c", "a", "b", "c"}));
        copy.DeleteData(1);
        copy.DeleteFirst();
        copy.DeleteLast();
        EXPECT_EQ(Texts(copy), (std::vector<std::string>{"c", "a", "b"}));
        l.SetSize(5, true);
        EXPECT_EQ(Texts(l), (std::vector<std::string>{"a", "b", "c", "default", "default"}));
        l.SetSize(1, true);
        EXPECT_EQ(Texts(l), (std::vector<std::string>{"a"}));
        l.Reverse();
        assigned.Reverse();
        EXPECT_EQ(Texts(assigned), (std::vector<std::string>{"c", "b", "a"}));
        assigned.Reset();
        EXPECT_EQ(assigned.count, 0);
        ASSERT_NE(assigned.handle, nullptr);
        assigned.AddData(Tracked("z"), -1);
        EXPECT_EQ(Texts(assigned), (std::vector<std::string>{"z"}));
        assigned = assigned;
        EXPECT_EQ(Texts(assigned), (std::vector<std::string>{"z"}));
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(QM_List, CopiesOfAListWithoutBlockHaveNoBlock)
{
    kvhost::Session s;
    s.FailNext("BMAllocateHandle", ErrMemoryFull);
    QM_List<long> blockless;
    ASSERT_EQ(blockless.handle, nullptr);
    blockless.AddData(1, -1);
    EXPECT_EQ(blockless.count, 0);
    EXPECT_TRUE(blockless.InsertData(Longs({1}), -1));
    EXPECT_EQ(blockless.count, 0);

    QM_List<long> copy(blockless);
    EXPECT_EQ(copy.handle, nullptr);
    QM_List<long> assigned = Longs({1, 2});
    assigned = blockless;
    EXPECT_EQ(assigned.handle, nullptr);
    EXPECT_EQ(assigned.count, 0);
    // SetSize gives it a block again.
    blockless.SetSize(2, true);
    ASSERT_NE(blockless.handle, nullptr);
    EXPECT_EQ(Items(blockless), (std::vector<long>{0, 0}));
}

// Every resizing operation, refused by the host: the list ends empty without a block, and
// the elements it held are destroyed rather than lost (the sanitizer watches for leaks).
TEST(QM_List, RefusedResizeEmptiesTheListWithoutLeaking)
{
    struct Case {
        const char* name;
        void (*op)(QM_List<Tracked>&);
        bool insertResult;
    };
    const Case cases[] = {
        {"AddData", [](QM_List<Tracked>& l) { l.AddData(Tracked("n"), 0); }, true},
        {"DeleteData", [](QM_List<Tracked>& l) { l.DeleteData(1); }, true},
        {"DeleteFirst", [](QM_List<Tracked>& l) { l.DeleteFirst(); }, true},
        {"DeleteLast", [](QM_List<Tracked>& l) { l.DeleteLast(); }, true},
        {"SetSize keep", [](QM_List<Tracked>& l) { l.SetSize(7, true); }, true},
        {"SetSize new", [](QM_List<Tracked>& l) { l.SetSize(2, false); }, true},
    };
    kvhost::Session s;
    Tracked::live = 0;
    for (const Case& c : cases) {
        QM_List<Tracked> l;
        for (const char* t : {"a", "b", "c"})
            l.AddData(Tracked(t), -1);
        s.FailNext("BMReallocHandle", ErrMemoryFull);
        c.op(l);
        EXPECT_EQ(l.count, 0) << c.name;
        EXPECT_EQ(l.handle, nullptr) << c.name;
        EXPECT_EQ(Tracked::live, 0) << c.name;
        // Still usable.
        l.SetSize(1, false);
        EXPECT_EQ(Texts(l), (std::vector<std::string>{"default"})) << c.name;
    }
    QM_List<Tracked> l;
    l.AddData(Tracked("a"), -1);
    QM_List<Tracked> other;
    other.AddData(Tracked("b"), -1);
    s.FailNext("BMReallocHandle", ErrMemoryFull);
    EXPECT_FALSE(l.InsertData(other, -1));
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(l.handle, nullptr);
    EXPECT_EQ(Tracked::live, 1);

    s.FailNext("BMAllocateHandle", ErrMemoryFull);
    QM_List<Tracked> copy(other);
    EXPECT_EQ(copy.handle, nullptr);
    EXPECT_EQ(copy.count, 0);
    s.FailNext("BMAllocateHandle", ErrMemoryFull);
    copy = other;
    EXPECT_EQ(copy.count, 0);
    EXPECT_EQ(Tracked::live, 1);
}

// The host's sizes are 32-bit signed: a count fits when its bytes stay at or under 2^31 - 1,
// and a count whose product would overflow 64 bits is refused, not wrapped.
TEST(QM_List, FitsBlockAtTheHostsLargestBlock)
{
    constexpr std::uint64_t kLargest = 0x7FFFFFFF;
    EXPECT_EQ(kQM_MaxBlockBytes, std::int64_t(kLargest));
    const struct {
        std::uint64_t n, size;
        bool fits;
    } cases[] = {
        {0, sizeof(double), true},
        {kLargest, 1, true},
        {kLargest + 1, 1, false},
        {kLargest / sizeof(double), sizeof(double), true},
        {kLargest / sizeof(double) + 1, sizeof(double), false},
        {(std::uint64_t(1) << 63) + 1, 2, false},  // n * 2 wraps to 2
        {~std::uint64_t(0), 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QM_FitsBlock(c.n, c.size), c.fits) << c.n << " x " << c.size;
}

// Append says whether the list grew: granted, refused (the list left empty without a
// block), and on a list without a block (nothing added) until ResetWithBlock gives it one.
TEST(QM_List, AppendSaysWhetherTheListGrew)
{
    kvhost::Session s;
    Tracked::live = 0;
    QM_List<Tracked> l;
    ASSERT_TRUE(l.Append(Tracked("a")));
    ASSERT_TRUE(l.Append(Tracked("b")));
    EXPECT_EQ(Texts(l), (std::vector<std::string>{"a", "b"}));
    s.FailNext("BMReallocHandle", ErrMemoryFull);
    EXPECT_FALSE(l.Append(Tracked("c")));
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(l.handle, nullptr);
    EXPECT_EQ(Tracked::live, 0);
    EXPECT_FALSE(l.Append(Tracked("d")));
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(Tracked::live, 0);
    // ResetWithBlock gives the list a block again; a list with a block keeps it.
    l.ResetWithBlock();
    ASSERT_NE(l.handle, nullptr);
    EXPECT_TRUE(l.Append(Tracked("e")));
    EXPECT_EQ(Texts(l), (std::vector<std::string>{"e"}));
    l.ResetWithBlock();
    EXPECT_EQ(l.count, 0);
    EXPECT_NE(l.handle, nullptr);
    EXPECT_EQ(Tracked::live, 0);
}

TEST(QM_List, ReverseSwapsFromTheMiddleOut)
{
    kvhost::Session s;
    const std::vector<std::vector<long>> inputs = {{}, {1}, {1, 2}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 6}};
    for (const auto& in : inputs) {
        QM_List<long> l;
        for (long v : in)
            l.AddData(v, -1);
        l.Reverse();
        std::vector<long> expected(in.rbegin(), in.rend());
        EXPECT_EQ(Items(l), expected);
    }
}

bool LessLong(char* a, char* b, void*) { return *reinterpret_cast<long*>(a) < *reinterpret_cast<long*>(b); }

struct Keyed {
    double key;
    int id;
};
bool LessKey(char* a, char* b, void*) { return reinterpret_cast<Keyed*>(a)->key < reinterpret_cast<Keyed*>(b)->key; }
// Not a strict order: answers true for equal keys as well.
bool LessOrEqualKey(char* a, char* b, void*)
{
    return reinterpret_cast<Keyed*>(a)->key <= reinterpret_cast<Keyed*>(b)->key;
}

void SortLongs(QM_List<long>& l)
{
    QM_List<long>::QuickSort(LessLong, l.count ? reinterpret_cast<char*>(*l.handle) : nullptr, l.count, sizeof(long),
                             nullptr);
}

TEST(QM_List, QuickSortOrdersAscending)
{
    kvhost::Session s;
    std::mt19937 rng(7);
    std::vector<std::vector<long>> inputs = {{}, {5}, {2, 1}, {3, 3, 3, 3, 3}, {1, 2, 3, 4, 5, 6, 7},
                                             {7, 6, 5, 4, 3, 2, 1}};
    std::vector<long> big(2000);
    for (long& v : big)
        v = long(rng() % 50);
    inputs.push_back(big);
    std::vector<long> sorted(100000);
    for (std::size_t i = 0; i < sorted.size(); ++i)
        sorted[i] = long(i / 3);
    inputs.push_back(sorted);
    for (const auto& in : inputs) {
        QM_List<long> l;
        l.SetSize(QM_Long(in.size()), false);
        std::copy(in.begin(), in.end(), *l.handle);
        SortLongs(l);
        std::vector<long> expected = in;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Items(l), expected) << "size " << in.size();
    }
}

TEST(QM_List, QuickSortStaysInsideTheRange)
{
    kvhost::Session s;
    // Elements outside the sorted range must not move, even with a comparison that is not
    // a strict order.
    for (auto cmp : {LessKey, LessOrEqualKey}) {
        std::vector<Keyed> v = {{-100, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {-100, 5}};
        QM_List<Keyed>::QuickSort(cmp, reinterpret_cast<char*>(&v[1]), 4, sizeof(Keyed), nullptr);
        EXPECT_EQ(v.front().id, 0);
        EXPECT_EQ(v.back().id, 5);
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(v[i].key, 1);
    }
}

TEST(QM_List, QuickSortWithoutHostBuffersLeavesTheData)
{
    kvhost::Session s;
    QM_List<long> l = Longs({3, 1, 2});
    s.FailNext("BMAllocatePtr", ErrMemoryFull);
    SortLongs(l);
    EXPECT_EQ(Items(l), (std::vector<long>{3, 1, 2}));
    // The pivot of the whole range refused: that range stays as it was.
    s.FailNext("BMAllocatePtr", ErrMemoryFull, 1);
    SortLongs(l);
    EXPECT_EQ(Items(l), (std::vector<long>{3, 1, 2}));
    SortLongs(l);
    EXPECT_EQ(Items(l), (std::vector<long>{1, 2, 3}));
}

}  // namespace
