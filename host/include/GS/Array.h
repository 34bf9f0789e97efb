// GS::Array<T>: the host's growable array, as the add-on receives lists from it.
#pragma once
#include "GS/GSTypes.h"

#include <cassert>
#include <utility>
#include <vector>

namespace GS {

template <class T>
class Array {
public:
    using Iterator = typename std::vector<T>::iterator;
    using ConstIterator = typename std::vector<T>::const_iterator;

    Array() = default;

    UInt32 GetSize() const { return UInt32(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }

    void Push(const T& item) { items_.push_back(item); }
    void Push(T&& item) { items_.push_back(std::move(item)); }
    // Inserts before index `i`; `i` == GetSize() appends.
    void Insert(UInt32 i, const T& item)
    {
        assert(i <= items_.size() && "GS::Array::Insert index out of range");
        items_.insert(items_.begin() + std::ptrdiff_t(i), item);
    }
    void Delete(UInt32 i)
    {
        assert(i < items_.size() && "GS::Array::Delete index out of range");
        items_.erase(items_.begin() + std::ptrdiff_t(i));
    }
    void Clear() { items_.clear(); }

    T& operator[](UInt32 i)
    {
        assert(i < items_.size() && "GS::Array index out of range");
        return items_[i];
    }
    const T& operator[](UInt32 i) const
    {
        assert(i < items_.size() && "GS::Array index out of range");
        return items_[i];
    }
    T& GetLast()
    {
        assert(!items_.empty() && "GS::Array::GetLast of an empty array");
        return items_.back();
    }

    Iterator begin() { return items_.begin(); }
    Iterator end() { return items_.end(); }
    ConstIterator begin() const { return items_.begin(); }
    ConstIterator end() const { return items_.end(); }

    bool operator==(const Array& o) const { return items_ == o.items_; }
    bool operator!=(const Array& o) const { return items_ != o.items_; }

private:
    std::vector<T> items_;
};

}  // namespace GS
