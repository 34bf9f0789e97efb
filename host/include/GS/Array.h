// GS::Array: the host's growable array, 0-based, in which element lists travel.
#pragma once
#include "GS/GSTypes.h"

#include <cassert>
#include <vector>

namespace GS {

template <class T>
class Array {
public:
    Array() = default;
    UInt32 GetSize() const { return UInt32(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }
    T& operator[](UInt32 index)
    {
        assert(index < items_.size() && "GS::Array index out of range");
        return items_[index];
    }
    const T& operator[](UInt32 index) const
    {
        assert(index < items_.size() && "GS::Array index out of range");
        return items_[index];
    }
    void Push(const T& item) { items_.push_back(item); }
    void Clear() { items_.clear(); }
    void Delete(UInt32 index)
    {
        assert(index < items_.size());
        items_.erase(items_.begin() + index);
    }
    bool Contains(const T& item) const
    {
        for (const T& x : items_)
            if (x == item)
                return true;
        return false;
    }
    typename std::vector<T>::const_iterator begin() const { return items_.begin(); }
    typename std::vector<T>::const_iterator end() const { return items_.end(); }
    typename std::vector<T>::iterator begin() { return items_.begin(); }
    typename std::vector<T>::iterator end() { return items_.end(); }

private:
    std::vector<T> items_;
};

}  // namespace GS
