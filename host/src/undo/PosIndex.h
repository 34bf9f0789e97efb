// A hash index from keys to positions in an array its owner keeps. An entry
// is 8 bytes (hash tag and position), so the index of a project with 10^5
// elements stays in the caches; the owner's array holds the keys, and a key is
// compared only when its tag matches. Entries are never erased.
#pragma once
#include "GS/GSTypes.h"

#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace kvhost {

// Starts loading the cache line at `p`, into the first-level cache or, with `nearL2`, the
// second (which keeps more lines in flight). The instruction itself: GCC 12 drops
// __builtin_prefetch of addresses it cannot see used.
inline void PrefetchLine(const void* p, bool nearL2 = false)
{
#if defined(__x86_64__) || defined(__i386__)
    if (nearL2)
        asm volatile("prefetcht2 %0" ::"m"(*static_cast<const char*>(p)));
    else
        asm volatile("prefetcht0 %0" ::"m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p, 0, nearL2 ? 1 : 3);
#endif
}

// Starts loading the cache line at `p` to be written, so that the write does not wait for it.
inline void PrefetchForWrite(void* p)
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetchw %0" ::"m"(*static_cast<char*>(p)));
#else
    __builtin_prefetch(p, 1, 3);
#endif
}

// Makes the pages of a new block of `bytes` at `at` present in one call where the system can,
// instead of one fault for each page as it is first written; a no-op elsewhere.
void PrefaultBlock(void* at, std::size_t bytes);

template <class K, class Hash>
class PosIndex {
public:
    static constexpr UInt32 npos = ~UInt32(0);

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    // `keyAt(pos)` gives the key stored at a position of the owner's array.
    template <class KeyAt>
    UInt32 find(const K& key, KeyAt keyAt) const
    {
        if (capacity_ == 0)
            return npos;
        const UInt32 tag = Tag(key);
        for (std::size_t i = tag & mask_;; i = (i + 1) & mask_) {
            const Entry& e = entries_[i];
            if (e.pos1 == 0)
                return npos;
            if (e.tag == tag && keyAt(e.pos1 - 1) == key)
                return e.pos1 - 1;
        }
    }

    // Starts loading the entry where a search for the key begins, for a search soon after.
    void Prefetch(const K& key) const
    {
        if (capacity_ == 0)
            return;
        PrefetchLine(&entries_[Tag(key) & mask_]);
    }

    // Adds key -> pos when the key is absent; returns the key's position and
    // whether it was added.
    template <class KeyAt>
    std::pair<UInt32, bool> insert(const K& key, UInt32 pos, KeyAt keyAt)
    {
        assert(pos < npos - 1);
        // At most half full: a search that misses (every insert, every new GUID drawn) walks
        // 2.5 entries on average, where at three quarters it walks 8.5.
        if ((count_ + 1) * 2 > capacity_)
            Rehash(capacity_ == 0 ? 16 : capacity_ * 2);
        const UInt32 tag = Tag(key);
        for (std::size_t i = tag & mask_;; i = (i + 1) & mask_) {
            Entry& e = entries_[i];
            if (e.pos1 == 0) {
                e.tag = tag;
                e.pos1 = pos + 1;
                ++count_;
                return {pos, true};
            }
            if (e.tag == tag && keyAt(e.pos1 - 1) == key)
                return {e.pos1 - 1, false};
        }
    }

    void clear()
    {
        entries_.reset();
        capacity_ = 0;
        mask_ = 0;
        count_ = 0;
    }

private:
    // All zero bytes is a free entry: new tables come zeroed from calloc.
    struct Entry {
        UInt32 tag;
        UInt32 pos1;  // position + 1; 0 marks a free entry
    };
    static_assert(std::is_trivial_v<Entry>, "entries are made by calloc");

    static UInt32 Tag(const K& key)
    {
        UInt64 h = UInt64(Hash()(key));
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
        return UInt32(h ^ (h >> 32));
    }

    struct Free {
        void operator()(Entry* at) const noexcept { std::free(at); }
    };

    // The home of an entry depends on its tag alone: growing reads no keys.
    void Rehash(std::size_t capacity)
    {
        // A large index is new memory each time it doubles: the system's fresh pages are zero
        // already (calloc writes no zeros over them), and they are made present in one call, not
        // faulted in one by one as the entries scatter over them.
        std::unique_ptr<Entry[], Free> fresh(static_cast<Entry*>(std::calloc(capacity, sizeof(Entry))));
        if (!fresh)
            throw std::bad_alloc();
        PrefaultBlock(fresh.get(), capacity * sizeof(Entry));
        std::unique_ptr<Entry[], Free> old = std::exchange(entries_, std::move(fresh));
        const std::size_t oldCapacity = std::exchange(capacity_, capacity);
        mask_ = capacity - 1;
        for (std::size_t k = 0; k < oldCapacity; ++k) {
            const Entry& e = old[k];
            if (e.pos1 == 0)
                continue;
            std::size_t i = e.tag & mask_;
            while (entries_[i].pos1 != 0)
                i = (i + 1) & mask_;
            entries_[i] = e;
        }
    }

    std::unique_ptr<Entry[], Free> entries_;
    std::size_t capacity_ = 0;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

}  // namespace kvhost
