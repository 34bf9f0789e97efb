// Host memory handles from vectors and back, for tests that fill or read memos.
#pragma once
#include "GS/GSMemory.h"

#include <cstring>
#include <vector>

namespace kvtest {

// A new handle holding the vector's values; null when the host refuses the memory
// (a fault-injection run).
template <class T>
T** HandleOf(const std::vector<T>& v)
{
    GSHandle h = BMAllocateHandle(GSSize(v.size() * sizeof(T)), 0, 0);
    if (!h)
        return nullptr;
    if (!v.empty())
        std::memcpy(*h, v.data(), v.size() * sizeof(T));
    return reinterpret_cast<T**>(h);
}

// The whole records a handle holds; empty for no handle.
template <class T>
std::vector<T> VectorOf(T** h)
{
    if (!h)
        return {};
    const GSSize n = BMGetHandleSize(reinterpret_cast<GSConstHandle>(h));
    return std::vector<T>(*h, *h + n / GSSize(sizeof(T)));
}

}  // namespace kvtest
