// List edits of the mesh readers that tell when the host refused the memory: a QM_List that
// loses its block empties itself, which must not pass for a short result.
#pragma once
#include "QM_List.h"

#include <utility>

namespace meshlists {

// n entries, those already there kept; false (and the list empty) when the memory was refused.
template <class T>
[[nodiscard]] bool Resize(QM_List<T>& list, QM_Long n)
{
    if (list.count == n && list.handle)
        return true;
    list.SetSize(n, true);
    return list.handle && list.count == n;
}

// Keeps, in their order, the entries of a list of plain records for which keep(entry) holds.
template <class T, class Keep>
[[nodiscard]] bool KeepIf(QM_List<T>& list, Keep keep)
{
    QM_Long kept = 0;
    for (QM_Long i = 0; i < list.count; ++i)
        if (keep((*list.handle)[i]))
            (*list.handle)[kept++] = (*list.handle)[i];
    return Resize(list, kept);
}

// Exchanges the contents of two lists without copying them.
template <class T>
void Swap(QM_List<T>& a, QM_List<T>& b)
{
    std::swap(a.count, b.count);
    std::swap(a.handle, b.handle);
}

}  // namespace meshlists
