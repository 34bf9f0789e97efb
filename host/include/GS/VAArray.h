// The host's 1-based value array, in which geometry services hand back lists of records.
#pragma once
#include "GS/GSTypes.h"

#include <cassert>
#include <vector>

namespace GS {

template <class T>
class VAArray {
public:
    UInt32 GetSize() const { return UInt32(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }
    // Elements are numbered 1 ... GetSize().
    T& operator[](UInt32 index)
    {
        assert(index >= 1 && index <= items_.size() && "VAArray index out of range");
        return items_[index - 1];
    }
    const T& operator[](UInt32 index) const
    {
        assert(index >= 1 && index <= items_.size() && "VAArray index out of range");
        return items_[index - 1];
    }
    void Push(const T& item) { items_.push_back(item); }
    void Clear() { items_.clear(); }

private:
    std::vector<T> items_;
};

}  // namespace GS
