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
// place for an absent key, `const Key& KeyAt(Pos) const`, `Value ReadAt(Pos) const`
// and `void ExchangeAt(Pos, Value&)`) keeps each key at one place for good: the
// log keeps the place alone, so that undo swaps values without looking keys up.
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
public:
    using Key = typename Store::Key;
    using Value = typename Store::Value;

    explicit KeyLog(Store& store) : store_(store) {}

private:
    // The key logged at `pos`.
    const Key& KeyOf(UInt32 pos) const
    {
        if constexpr (kPlaces)
            return store_.KeyAt(places_[pos]);
        else
            return order_[pos];
    }
    auto keyAt() const
    {
        return [this](UInt32 pos) -> const Key& { return KeyOf(pos); };
    }

public:
    void Remember(const Key& key)
    {
        if (!seen_.insert(key, UInt32(saved_.size()), keyAt()).second)
            return;
        if constexpr (kPlaces) {
            places_.push_back(store_.Locate(key));
            saved_.push_back(store_.ReadAt(places_.back()));
        } else {
            order_.push_back(key);
            saved_.push_back(store_.Read(key));
        }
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
    }

    void MergeInto(Part& outerPart) override
    {
        auto& outer = static_cast<KeyLog&>(outerPart);
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            if (outer.seen_.insert(KeyOf(UInt32(i)), UInt32(outer.saved_.size()), outer.keyAt()).second) {
                if constexpr (kPlaces)
                    outer.places_.push_back(places_[i]);
                else
                    outer.order_.push_back(order_[i]);
                outer.saved_.push_back(std::move(saved_[i]));
            }
        }
        seen_.clear();
        order_.clear();
        saved_.clear();
        places_.clear();
    }

    bool Empty() const override { return saved_.empty(); }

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
            return true;
        }
    }

private:
    static constexpr bool kPlaces = Places<Store>::value;
    Store& store_;
    PosIndex<Key, Hash> seen_;  // key -> position in saved_
    std::vector<Key> order_;    // the keys, in a store without places
    std::vector<Value> saved_;  // before-values, in the order logged
    std::vector<typename Places<Store>::Pos> places_;  // the keys' places, aligned with saved_
};

class Step {
public:
    explicit Step(std::string name) : name_(std::move(name)) {}

    template <class Store, class Hash = std::hash<typename Store::Key>>
    KeyLog<Store, Hash>& LogFor(Store& store)
    {
        // A command that makes many elements asks for the same few logs in turn: a step of
        // a few stores is searched in order, without hashing.
        if (parts_.size() <= kFewParts) {
            for (auto& [key, part] : parts_)
                if (key == &store)
                    return static_cast<KeyLog<Store, Hash>&>(*part);
        } else if (auto it = index_.find(&store); it != index_.end()) {
            return static_cast<KeyLog<Store, Hash>&>(*parts_[it->second].second);
        }
        parts_.emplace_back(&store, std::make_unique<KeyLog<Store, Hash>>(store));
        index_.emplace(&store, parts_.size() - 1);
        return static_cast<KeyLog<Store, Hash>&>(*parts_.back().second);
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
    std::vector<std::pair<void*, std::unique_ptr<Part>>> parts_;
    std::unordered_map<void*, std::size_t> index_;
    static constexpr std::size_t kFewParts = 8;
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
