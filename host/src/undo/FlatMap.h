// An open-addressing hash map (linear probing, backward-shift erase) for the
// host's large per-element tables: one probe sequence in one array, so that
// lookups stay cheap when the project no longer fits in the caches.
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

namespace kvhost {

template <class K, class V, class Hash>
class FlatMap {
public:
    struct Slot {
        K key{};
        V value{};
        bool used = false;
    };

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    V* find(const K& key)
    {
        if (slots_.empty())
            return nullptr;
        for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (!s.used)
                return nullptr;
            if (s.key == key)
                return &s.value;
        }
    }
    const V* find(const K& key) const { return const_cast<FlatMap*>(this)->find(key); }

    // Starts loading the key's home slot, for loops that know their next keys.
    void prefetch(const K& key) const
    {
        if (!slots_.empty())
            __builtin_prefetch(&slots_[Home(key)]);
    }

    // Inserts when absent; returns the value and whether it was inserted.
    std::pair<V*, bool> emplace(const K& key, V value)
    {
        if ((count_ + 1) * 4 > slots_.size() * 3)
            Grow();
        for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (!s.used) {
                s.key = key;
                s.value = std::move(value);
                s.used = true;
                ++count_;
                return {&s.value, true};
            }
            if (s.key == key)
                return {&s.value, false};
        }
    }

    V& operator[](const K& key) { return *emplace(key, V()).first; }

    bool erase(const K& key)
    {
        if (slots_.empty())
            return false;
        std::size_t i = Home(key);
        for (;; i = (i + 1) & mask_) {
            if (!slots_[i].used)
                return false;
            if (slots_[i].key == key)
                break;
        }
        // Shift later members of the run back so that no probe sequence breaks.
        std::size_t hole = i;
        for (std::size_t j = (i + 1) & mask_; slots_[j].used; j = (j + 1) & mask_) {
            const std::size_t home = Home(slots_[j].key);
            const bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
            if (movable) {
                slots_[hole] = std::move(slots_[j]);
                hole = j;
            }
        }
        slots_[hole] = Slot();
        --count_;
        return true;
    }

    void clear()
    {
        slots_.clear();
        mask_ = 0;
        count_ = 0;
    }

    template <class F>
    void for_each(F f) const
    {
        for (const Slot& s : slots_)
            if (s.used)
                f(s.key, s.value);
    }

private:
    std::size_t Home(const K& key) const { return Hash()(key) & mask_; }

    void Grow()
    {
        std::vector<Slot> old;
        old.swap(slots_);
        const std::size_t capacity = old.empty() ? 16 : old.size() * 2;
        slots_.resize(capacity);
        mask_ = capacity - 1;
        count_ = 0;
        for (Slot& s : old)
            if (s.used)
                emplace(s.key, std::move(s.value));
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

}  // namespace kvhost
