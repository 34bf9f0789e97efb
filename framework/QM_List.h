// QM_List: the framework's one collection, elements side by side in one host memory handle.
#pragma once
#include "GS/GSMemory.h"
#include "QM_BuildVariant.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

// Largest block the host hands out: it takes byte sizes as 32-bit signed integers.
inline constexpr std::int64_t kQM_MaxBlockBytes = std::numeric_limits<GSSize>::max();

// Whether n elements of `size` bytes fit in one host block; the product is never formed,
// so no count overflows it.
constexpr bool QM_FitsBlock(std::uint64_t n, std::uint64_t size)
{
    return size == 0 || n <= std::uint64_t(kQM_MaxBlockBytes) / size;
}

template <class T>
class QM_List {
public:
    // The sort's working record, built once per sort.
    struct QuickSortData {
        char* exchange;                          // one element of host memory
        bool (*compare)(char*, char*, void*);
        char* first;                             // address of the first element
        QM_Long elemSize;
    };

    QM_Long count = 0;
    T** handle = nullptr;

    QM_List() { handle = reinterpret_cast<T**>(BMAllocateHandle(0, kAllocFlags, 0)); }

    QM_List(QM_List<T> const& other) { CopyFrom(other); }

    virtual ~QM_List()
    {
        DestroyRange(0, count);
        KillBlock();
        count = 0;
    }

    QM_List<T>& operator=(QM_List<T> const& other)
    {
        if (&other == this)
            return *this;
        DestroyRange(0, count);
        KillBlock();
        count = 0;
        CopyFrom(other);
        return *this;
    }

    // Callers that read the count afterwards; those that must know use Append.
    void AddData(T element, QM_Long index) { (void)Insert(std::move(element), index); }

    // Appends a copy of the element. False when the list did not grow: it has no block, or the
    // host refused the memory and the list is left empty without one, as after AddData.
    [[nodiscard]] bool Append(T element) { return Insert(std::move(element), count); }

    [[nodiscard]] bool InsertData(QM_List<T> const& other, QM_Long index)
    {
        if (!handle || other.count <= 0 || !other.handle)
            return true;
        const QM_Long pos = (index >= 0 && index < count) ? index : count;
        const QM_Long n = other.count;
        if (!ResizeBlock(std::int64_t(BMGetHandleSize(Raw())) + std::int64_t(n) * std::int64_t(sizeof(T))))
            return false;
        T* data = *handle;
        if (count - pos > 0)
            BNMoveMemory(Bytes(data + pos + n), Bytes(data + pos), GSSize((count - pos) * QM_Long(sizeof(T))));
        const T* src = *other.handle;
        for (QM_Long k = 0; k < n; ++k)
            Construct(data + pos + k, src[k]);
        count += n;
        return true;
    }

    void DeleteData(QM_Long const& index)
    {
        if (index < 0 || index >= count)
            return;
        const QM_Long at = index;  // the reference may point into this list
        T* data = *handle;
        data[at].~T();
        if (count - at - 1 > 0)
            BNMoveMemory(Bytes(data + at), Bytes(data + at + 1), GSSize((count - at - 1) * QM_Long(sizeof(T))));
        --count;
        ShrinkByOne();
    }

    void DeleteFirst()
    {
        if (count == 0)
            return;
        DeleteData(0);
    }

    void DeleteLast()
    {
        if (count == 0)
            return;
        DeleteData(count - 1);
    }

    void SetSize(QM_Long n, bool keep)
    {
        if (n < 0)
            n = 0;
        const QM_Long oldCount = count;
        const std::int64_t bytes = std::int64_t(n) * std::int64_t(sizeof(T));
        if (handle) {
            if (keep)
                DestroyRange(n < count ? n : count, count);
            else
                DestroyRange(0, count);
            count = keep && n < count ? n : (keep ? count : 0);
            if (!ResizeBlock(bytes))
                return;
        } else {
            handle = bytes <= kQM_MaxBlockBytes
                         ? reinterpret_cast<T**>(BMAllocateHandle(GSSize(bytes), kAllocFlags, 0))
                         : nullptr;
            if (!handle) {
                count = 0;
                return;
            }
        }
        count = n;
        const QM_Long from = keep ? (oldCount < n ? oldCount : n) : 0;
        T* data = *handle;
        for (QM_Long k = from; k < n; ++k)
            new (Bytes(data + k)) T();
    }

    void Reset()
    {
        DestroyRange(0, count);
        count = 0;
        if (handle)
            ResizeBlock(0);
    }

    // Reset; a list that lost its block to a refusal gets a new one (when the host grants it).
    void ResetWithBlock()
    {
        Reset();
        if (!handle)
            handle = reinterpret_cast<T**>(BMAllocateHandle(0, kAllocFlags, 0));
    }

    void Reverse()
    {
        if (count < 2)
            return;
        alignas(T) unsigned char tmp[sizeof(T)];
        T* data = *handle;
        const QM_Long h = count / 2;
        for (QM_Long k = 1; k <= h; ++k) {
            void* a = Bytes(data + (h - k));
            void* b = Bytes(data + (count - h + k - 1));
            std::memcpy(tmp, a, sizeof(T));
            std::memcpy(a, b, sizeof(T));
            std::memcpy(b, tmp, sizeof(T));
        }
    }

    static void QuickSort(bool (*compare)(char*, char*, void*), char* first, QM_Long n, QM_Long elemSize, void* user)
    {
        if (n <= 0 || !first || elemSize <= 0 || !compare)
            return;
        char* exchange = BMAllocatePtr(GSSize(elemSize), kAllocFlags, 0);
        if (!exchange)
            return;
        QuickSortData data{exchange, compare, first, elemSize};
        QuickSortOrder(1, n, &data, user);
        BMKillPtr(&exchange);
    }

    // Sorts the 1-based inclusive range. The smaller part is sorted by recursion and the
    // larger one by the loop, so the stack depth stays logarithmic whatever the input.
    static void QuickSortOrder(QM_Long first, QM_Long last, QuickSortData* qs, void* user)
    {
        while (first < last) {
            char* pivot = BMAllocatePtr(GSSize(qs->elemSize), kAllocFlags, 0);
            if (!pivot)
                return;
            auto at = [qs](QM_Long pos) { return qs->first + (pos - 1) * qs->elemSize; };
            BNMoveMemory(pivot, at((first + last) / 2), GSSize(qs->elemSize));
            QM_Long i = first;
            QM_Long j = last;
            do {
                // The bounds only matter for a comparison that is not a strict order.
                while (i < last && qs->compare(at(i), pivot, user))
                    ++i;
                while (j > first && qs->compare(pivot, at(j), user))
                    --j;
                if (i <= j) {
                    if (i != j) {
                        BNMoveMemory(qs->exchange, at(i), GSSize(qs->elemSize));
                        BNMoveMemory(at(i), at(j), GSSize(qs->elemSize));
                        BNMoveMemory(at(j), qs->exchange, GSSize(qs->elemSize));
                    }
                    ++i;
                    --j;
                }
            } while (i <= j);
            BMKillPtr(&pivot);
            if (j - first < last - i) {
                if (j > first)
                    QuickSortOrder(first, j, qs, user);
                first = i;
            } else {
                if (i < last)
                    QuickSortOrder(i, last, qs, user);
                last = j;
            }
        }
    }

private:
    static constexpr UInt32 kAllocFlags = 2;

    static void* Bytes(T* p) { return static_cast<void*>(p); }

    // A record's bytes are copied as they are, padding too, so its place needs no clearing
    // first; another type is built on zeros, which whatever its constructors leave keeps.
    template <class U>
    static void Construct(T* at, U&& element)
    {
        if constexpr (std::is_trivially_copyable_v<T>) {
            std::memcpy(Bytes(at), static_cast<const void*>(&element), sizeof(T));
        } else {
            BNZeroMemory(Bytes(at), GSSize(sizeof(T)));
            new (Bytes(at)) T(std::forward<U>(element));
        }
    }

    bool Insert(T&& element, QM_Long index)
    {
        if (!handle)
            return false;
        // Callers pass -1 or 0..count; anything else appends, so nothing is written outside the block.
        if (index < 0 || index > count)
            index = count;
        if (!ResizeBlock(std::int64_t(BMGetHandleSize(Raw())) + std::int64_t(sizeof(T))))
            return false;
        T* data = *handle;
        if (count - index > 0)
            BNMoveMemory(Bytes(data + index + 1), Bytes(data + index), GSSize((count - index) * QM_Long(sizeof(T))));
        Construct(data + index, std::move(element));
        ++count;
        return true;
    }
    GSHandle Raw() const { return reinterpret_cast<GSHandle>(handle); }

    void DestroyRange(QM_Long from, QM_Long to)
    {
        if (!handle)
            return;
        T* data = *handle;
        for (QM_Long k = from; k < to; ++k)
            data[k].~T();
    }

    void KillBlock()
    {
        if (!handle)
            return;
        GSHandle raw = Raw();
        BMKillHandle(&raw);
        handle = nullptr;
    }

    // Resizes the block to `bytes`. When the host refuses (or the size is beyond what it
    // takes) the list empties itself: the elements still in the block are destroyed and the
    // block is released rather than lost, and the list is left without a block.
    bool ResizeBlock(std::int64_t bytes)
    {
        GSHandle resized = bytes >= 0 && bytes <= kQM_MaxBlockBytes
                               ? BMReallocHandle(Raw(), GSSize(bytes), kAllocFlags, 0)
                               : nullptr;
        if (!resized) {
            DestroyRange(0, count);
            KillBlock();
            count = 0;
            return false;
        }
        handle = reinterpret_cast<T**>(resized);
        return true;
    }

    void ShrinkByOne()
    {
        ResizeBlock(std::int64_t(BMGetHandleSize(Raw())) - std::int64_t(sizeof(T)));
    }

    void CopyFrom(QM_List<T> const& other)
    {
        count = 0;
        handle = nullptr;
        if (!other.handle)
            return;
        handle = reinterpret_cast<T**>(BMAllocateHandle(BMGetHandleSize(other.Raw()), kAllocFlags, 0));
        if (!handle)
            return;
        T* data = *handle;
        const T* src = *other.handle;
        for (QM_Long k = 0; k < other.count; ++k)
            new (Bytes(data + k)) T(src[k]);
        count = other.count;
    }
};
