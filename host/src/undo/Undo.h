// Undo steps: every undoable store logs the value a key had before the open
// command first touched it. Undo and redo swap those values with the current
// ones, so the same swap serves both directions and costs one move per key.
#pragma once
#include "GS/GSTypes.h"
#include "undo/PosIndex.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <type_traits>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kvhost::undo {

// The plain undoable store: a map in which an absent value is a missing entry.
template <class K, class V, class Map = std::map<K, V>>
struct MapStore {
    using Key = K;
    using Value = std::optional<V>;
    Map map;
    Value Read(const Key& key) const
    {
        auto it = map.find(key);
        return it == map.end() ? Value() : Value(it->second);
    }
    void Put(const Key& key, Value value)
    {
        if (value)
            map[key] = std::move(*value);
        else
            map.erase(key);
    }
};

// Whether two values of a store are the same: pointers by identity, optionals when both are
// absent or hold equal values, other values by ==. A value without == is taken as changed.
template <class T, class = void>
struct Comparable : std::false_type {};
template <class T>
struct Comparable<T, std::void_t<decltype(std::declval<const T&>() == std::declval<const T&>())>> : std::true_type {};

template <class V>
bool SameValue(const V& a, const V& b)
{
    if constexpr (Comparable<V>::value) {
        return bool(a == b);
    } else {
        return false;
    }
}
template <class V>
bool SameValue(const std::optional<V>& a, const std::optional<V>& b)
{
    if (!a || !b)
        return !a && !b;
    return SameValue(*a, *b);
}

// A store whose changes are the host's own bookkeeping (counters of stamps and order), not
// project content, declares `static constexpr bool kBookkeeping = true`.
template <class S, class = void>
struct Bookkeeping : std::false_type {};
template <class S>
struct Bookkeeping<S, std::void_t<decltype(S::kBookkeeping)>> : std::bool_constant<S::kBookkeeping> {};

class Part {
public:
    virtual ~Part() = default;
    virtual void Swap() = 0;
    // True when every key logged holds again the value it had before: the changes cancel out.
    virtual bool Unchanged() const = 0;
    // Hands the before-values of keys the outer step has not seen to it.
    virtual void MergeInto(Part& outer) = 0;
    virtual bool Empty() const = 0;
};

// A store with places (a type `Pos`, `Pos Locate(const Key&)` that makes a
// place for an absent key, `Pos PlaceCount() const`, `const Key& KeyAt(Pos) const`,
// `Value ReadAt(Pos) const` and `void ExchangeAt(Pos, Value&)`) keeps each key at one
// place for good and makes new places at the end: the log keeps the place alone, so
// that undo swaps values without looking keys up, and a place made since the log
// began held nothing before, so that the log keeps one bit for it.
template <class S, class = void>
struct Places : std::false_type {
    using Pos = char;  // unused
};
template <class S>
struct Places<S, std::void_t<typename S::Pos>> : std::true_type {
    using Pos = typename S::Pos;
};

// A store is a class with Key, Value (an empty Value stands for "absent"),
// Value Read(const Key&) const and void Put(const Key&, Value).
template <class Store, class Hash = std::hash<typename Store::Key>>
class KeyLog final : public Part {
    static constexpr bool kPlaces = Places<Store>::value;
    using Pos = typename Places<Store>::Pos;
    // What the log finds a logged key by: its place in a store with places.
    using SeenKey = std::conditional_t<kPlaces, Pos, typename Store::Key>;
    using SeenHash = std::conditional_t<kPlaces, std::hash<Pos>, Hash>;

public:
    using Key = typename Store::Key;
    using Value = typename Store::Value;

    explicit KeyLog(Store& store) : store_(store)
    {
        if constexpr (kPlaces)
            made_ = store.PlaceCount();
    }

private:
    auto seenAt() const
    {
        return [this](UInt32 at) -> const SeenKey& {
            if constexpr (kPlaces)
                return places_[at];
            else
                return order_[at];
        };
    }

public:
    void Remember(const Key& key)
    {
        if constexpr (kPlaces) {
            RememberAt(store_.Locate(key));
        } else {
            // A store of one key (the counters) is asked again and again.
            if (!order_.empty() && order_.back() == key)
                return;
            if (!seen_.insert(key, UInt32(saved_.size()), seenAt()).second)
                return;
            order_.push_back(key);
            saved_.push_back(store_.Read(key));
        }
    }

    // The same for the key at a place the caller has located already.
    void RememberAt(Pos at)
    {
        static_assert(kPlaces, "a store without places");
        if (at >= made_) {
            MarkMade(at - made_);
            return;
        }
        if (!seen_.insert(at, UInt32(saved_.size()), seenAt()).second)
            return;
        places_.push_back(at);
        saved_.push_back(store_.ReadAt(at));
    }

    // A key is logged once, so the order of the swaps does not matter: forward
    // runs with the memory prefetchers.
    void Swap() override
    {
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            if constexpr (kPlaces) {
                store_.ExchangeAt(places_[i], saved_[i]);
            } else {
                Value current = store_.Read(order_[i]);
                store_.Put(order_[i], std::move(saved_[i]));
                saved_[i] = std::move(current);
            }
        }
        if constexpr (kPlaces) {
            if (madeCount_ == 0)
                return;
            // Room for the values of the places made: the first undo takes them out.
            if (madeSaved_.size() < madeLogged_.size())
                madeSaved_.resize(madeLogged_.size());
            for (std::size_t k = 0; k < madeLogged_.size(); ++k)
                if (madeLogged_[k])
                    store_.ExchangeAt(Pos(made_ + k), madeSaved_[k]);
        }
    }

    void MergeInto(Part& outerPart) override
    {
        auto& outer = static_cast<KeyLog&>(outerPart);
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            if constexpr (kPlaces) {
                outer.Adopt(places_[i], std::move(saved_[i]));
            } else if (outer.seen_.insert(order_[i], UInt32(outer.saved_.size()), outer.seenAt()).second) {
                outer.order_.push_back(order_[i]);
                outer.saved_.push_back(std::move(saved_[i]));
            }
        }
        if constexpr (kPlaces) {
            for (std::size_t k = 0; k < madeLogged_.size(); ++k)
                if (madeLogged_[k])
                    outer.Adopt(Pos(made_ + k), k < madeSaved_.size() ? std::move(madeSaved_[k]) : Value());
        }
        seen_.clear();
        order_.clear();
        saved_.clear();
        places_.clear();
        madeLogged_.clear();
        madeSaved_.clear();
        madeCount_ = 0;
    }

    bool Empty() const override { return saved_.empty() && madeCount_ == 0; }

    bool Unchanged() const override
    {
        if constexpr (Bookkeeping<Store>::value) {
            return true;
        } else {
            for (std::size_t i = 0; i < saved_.size(); ++i) {
                if constexpr (kPlaces) {
                    if (!SameValue(store_.ReadAt(places_[i]), saved_[i]))
                        return false;
                } else {
                    if (!SameValue(store_.Read(order_[i]), saved_[i]))
                        return false;
                }
            }
            if constexpr (kPlaces) {
                for (std::size_t k = 0; k < madeLogged_.size(); ++k)
                    if (madeLogged_[k] &&
                        !SameValue(store_.ReadAt(Pos(made_ + k)), k < madeSaved_.size() ? madeSaved_[k] : Value()))
                        return false;
            }
            return true;
        }
    }

private:
    // Logs the place made `k` places after the log began.
    void MarkMade(std::size_t k)
    {
        if (k == madeLogged_.size()) {  // the place made last: the usual case
            madeLogged_.push_back(true);
            ++madeCount_;
            return;
        }
        if (k > madeLogged_.size())
            madeLogged_.resize(k + 1, false);
        if (!madeLogged_[k]) {
            madeLogged_[k] = true;
            ++madeCount_;
        }
    }
    // A before-value an inner step logged for `at`, unless this log has one already.
    void Adopt(Pos at, Value before)
    {
        if (at >= made_) {
            MarkMade(at - made_);  // made since this log began: absent before it, whatever the inner one saw
            return;
        }
        if (!seen_.insert(at, UInt32(saved_.size()), seenAt()).second)
            return;
        places_.push_back(at);
        saved_.push_back(std::move(before));
    }

    Store& store_;
    PosIndex<SeenKey, SeenHash> seen_;  // key (place) -> position in saved_
    std::vector<Key> order_;    // the keys, in a store without places
    std::vector<Value> saved_;  // before-values, in the order logged
    std::vector<Pos> places_;   // the keys' places, aligned with saved_
    // Places made since the log began (from made_ on): whether each is logged, and what
    // undo took out of it (room made by the first swap).
    Pos made_{};
    std::vector<bool> madeLogged_;
    std::vector<Value> madeSaved_;
    std::size_t madeCount_ = 0;
};

class Step {
public:
    Step(std::string name, std::uint64_t serial) : name_(std::move(name)), serial_(serial) {}
    // Unique to this step in the session, never given to another (pointers may be reused).
    std::uint64_t Serial() const { return serial_; }

    template <class Store, class Hash = std::hash<typename Store::Key>>
    KeyLog<Store, Hash>& LogFor(Store& store)
    {
        // A command that makes many elements asks for the same few logs in turn, the element
        // store's most: the last one found is kept, and a step of a few stores is searched in
        // order, without hashing.
        if (lastStore_ == &store)
            return static_cast<KeyLog<Store, Hash>&>(*lastPart_);
        Part* found = nullptr;
        if (parts_.size() <= kFewParts) {
            for (auto& [key, part] : parts_)
                if (key == &store) {
                    found = part.get();
                    break;
                }
        } else if (auto it = index_.find(&store); it != index_.end()) {
            found = parts_[it->second].second.get();
        }
        if (!found) {
            parts_.emplace_back(&store, std::make_unique<KeyLog<Store, Hash>>(store));
            index_.emplace(&store, parts_.size() - 1);
            found = parts_.back().second.get();
        }
        lastStore_ = &store;
        lastPart_ = found;
        return static_cast<KeyLog<Store, Hash>&>(*found);
    }

    // Undo and redo alike: newest part first.
    void Swap()
    {
        for (auto it = parts_.rbegin(); it != parts_.rend(); ++it)
            it->second->Swap();
    }
    void MergeInto(Step& outer);
    bool Empty() const;
    // No part changed anything that stays: what the step made it also removed again.
    bool Unchanged() const;
    const std::string& Name() const { return name_; }

private:
    std::string name_;
    std::uint64_t serial_;
    std::vector<std::pair<void*, std::unique_ptr<Part>>> parts_;
    std::unordered_map<void*, std::size_t> index_;
    static constexpr std::size_t kFewParts = 8;
    // The log LogFor found last (see there); its parts leave the step only as it merges.
    void* lastStore_ = nullptr;
    Part* lastPart_ = nullptr;
};

// The undo history and the commands being run (nested commands stack up).
struct History {
    std::vector<std::unique_ptr<Step>> open;
    std::vector<std::unique_ptr<Step>> undo;
    std::vector<std::unique_ptr<Step>> redo;
    // Called after undo or redo swapped the project back, so that derived state
    // (selection) follows.
    std::vector<std::function<void()>> afterRestore;
    // Grows with every outermost command opened: what one user action did shares it.
    std::uint64_t commands = 0;
    std::uint64_t steps = 0;  // steps opened so far, outermost or nested
};

History& GetHistory();

inline Step* CurrentStep()
{
    History& h = GetHistory();
    return h.open.empty() ? nullptr : h.open.back().get();
}
inline bool InCommand() { return CurrentStep() != nullptr; }

// Logs the key's current value in the open step, if any; call before changing it.
template <class Store, class Hash = std::hash<typename Store::Key>>
void Remember(Store& store, const typename Store::Key& key)
{
    if (Step* step = CurrentStep())
        step->LogFor<Store, Hash>(store).Remember(key);
}

// The log of the store in the open step, or null outside any step.
template <class Store, class Hash = std::hash<typename Store::Key>>
KeyLog<Store, Hash>* OpenLog(Store& store)
{
    Step* step = CurrentStep();
    return step ? &step->LogFor<Store, Hash>(store) : nullptr;
}

// Opens a (possibly nested) step.
void Begin(const std::string& name);
// Closes the innermost step: merged into the outer one, or pushed on the
// history when outermost and its changes do not cancel out.
void Commit();
// Undoes the innermost step's changes and drops it.
void Rollback();

bool UndoLast();
bool RedoLast();
std::size_t UndoDepth();
std::size_t RedoDepth();
std::string UndoName(std::size_t fromTop);

}  // namespace kvhost::undo
