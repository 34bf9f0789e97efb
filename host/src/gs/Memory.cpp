// Handles and pointers of the host's memory manager.
#include "GS/GSMemory.h"
#include "gs/Handles.h"

#include "API/HostErrors.h"
#include "Session.h"
#include "undo/PosIndex.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// Every block starts with this header; the data follows it.
struct BlockHeader {
    UInt64 size;
    UInt64 capacity;
    UInt64 magic;
    // Bytes from the data's start whose pages are known present (big handles); also keeps
    // the data 32-byte aligned after a 32-byte header.
    UInt64 present;
};
constexpr UInt64 kHandleMagic = 0x4B56'4841'4E44'4C45ull;
constexpr UInt64 kPtrMagic = 0x4B56'5054'5242'4C4Bull;
// Largest block the host hands out; guards against sizes computed from bad input.
constexpr UInt64 kMaxBlock = UInt64(1) << 31;

BlockHeader* HeaderOf(const char* data)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(data) - sizeof(BlockHeader));
}

char* NewBlock(UInt64 size, UInt64 capacity, UInt64 magic, bool clear)
{
    void* raw = std::malloc(sizeof(BlockHeader) + (capacity ? capacity : 1));
    if (!raw)
        return nullptr;
    auto* h = static_cast<BlockHeader*>(raw);
    h->size = size;
    h->capacity = capacity;
    h->magic = magic;
    h->present = 0;
    char* data = static_cast<char*>(raw) + sizeof(BlockHeader);
    if (clear)
        std::memset(data, 0, size);
    return data;
}

// The block (and master pointer) of the small handle killed last, kept for the next handle
// of about its size: a reader that takes a copy of an element's record, looks at it and kills
// it, 10^5 times in a row, then asks the allocator nothing. Not under the address sanitizer,
// which must see every block freed.
#if defined(__SANITIZE_ADDRESS__)
constexpr UInt64 kSpareMax = 0;
#else
constexpr UInt64 kSpareMax = 4096;
#endif
// Plain data, usable until the thread ends, also from the destructors of objects that outlive
// its closer below (a list held in a static kills its handle at exit).
struct Spare {
    char** master;  // its data is the block's
    bool armed;     // the closer is set up
    bool closed;    // the thread is ending: blocks are freed at once
};
#if defined(__GNUC__)
// The host is loaded with the program: its thread's slot is found without a call.
__attribute__((tls_model("initial-exec")))
#endif
thread_local Spare tSpare{};

void DropSpare()
{
    if (char** master = tSpare.master) {
        tSpare.master = nullptr;
        std::free(HeaderOf(*master));
        delete master;
    }
}

// Frees the spare as the thread ends.
struct SpareCloser {
    void Arm() {}
    ~SpareCloser()
    {
        DropSpare();
        tSpare.closed = true;
    }
};
thread_local SpareCloser tCloser;

// Keeps a killed handle's block for the next handle; false when it is not kept.
bool KeepSpare(char** master, UInt64 capacity)
{
    if (capacity > kSpareMax || tSpare.closed)
        return false;
    if (!tSpare.armed) {
        tCloser.Arm();
        tSpare.armed = true;
    }
    DropSpare();
    tSpare.master = master;
    return true;
}

// The spare handle when it fits `nBytes` without wasting much; null otherwise.
char** TakeSpare(UInt64 nBytes)
{
    char** master = tSpare.master;
    if (!master)
        return nullptr;
    const UInt64 capacity = HeaderOf(*master)->capacity;
    if (capacity < nBytes || capacity > 2 * nBytes + 256)
        return nullptr;
    tSpare.master = nullptr;
    return master;
}

bool Refused(const char* service) { return kvhost::InjectedFailure(service).has_value(); }

// A handle of `nBytes`, the spare's block when it fits; its bytes cleared only with `clear`.
GSHandle NewHandleBlock(UInt64 nBytes, bool clear)
{
    if (char** master = TakeSpare(nBytes)) {
        BlockHeader* h = HeaderOf(*master);
        h->size = nBytes;
        h->magic = kHandleMagic;
        if (clear)
            std::memset(*master, 0, std::size_t(nBytes));
        return master;
    }
    char* data = NewBlock(nBytes, nBytes, kHandleMagic, clear);
    if (!data)
        return nullptr;
    auto* master = new (std::nothrow) char*(data);
    if (!master) {
        std::free(HeaderOf(data));
        return nullptr;
    }
    return master;
}

}  // namespace

GSHandle BMAllocateHandle(GSSize nBytes, UInt32 flags, Int16)
{
    if (nBytes < 0 || UInt64(nBytes) > kMaxBlock || Refused("BMAllocateHandle"))
        return nullptr;
    return NewHandleBlock(UInt64(nBytes), flags & ALLOCATE_CLEAR);
}

namespace kvhost {

GSHandle NewFilledHandle(const char* data, std::size_t used, std::size_t size)
{
    assert(used <= size);
    // One call per element read back: the spare is taken here rather than through the
    // exported allocator, and each byte is written once.
    if (UInt64(size) > kMaxBlock || Refused("BMAllocateHandle"))
        return nullptr;
    char** master = NewHandleBlock(UInt64(size), false);
    if (!master)
        return nullptr;
    char* to = *master;
    if (used > 0)
        std::memcpy(to, data, used);
    std::memset(to + used, 0, size - used);
    return master;
}

}  // namespace kvhost

GSHandle BMReallocHandle(GSHandle handle, GSSize nBytes, UInt32 flags, Int16)
{
    if (!handle)
        return BMAllocateHandle(nBytes, flags, 0);
    if (nBytes < 0 || UInt64(nBytes) > kMaxBlock || Refused("BMReallocHandle"))
        return nullptr;
    BlockHeader* h = HeaderOf(*handle);
    assert(h->magic == kHandleMagic);
    const UInt64 newSize = UInt64(nBytes);
    const UInt64 oldSize = h->size;
    const bool grow = newSize > h->capacity;
    const bool shrinkMuch = newSize < h->capacity / 4 && h->capacity > 256;
    if (grow || shrinkMuch) {
        // Geometric growth keeps one-element appends amortised constant time.
        UInt64 capacity = newSize;
        if (grow) {
            capacity = h->capacity + h->capacity / 2;
            if (capacity < newSize)
                capacity = newSize;
            if (capacity > kMaxBlock)
                capacity = newSize;
        }
        const UInt64 oldCapacity = h->capacity;
        const auto oldPlace = reinterpret_cast<std::uintptr_t>(h);
        void* raw = std::realloc(h, sizeof(BlockHeader) + (capacity ? capacity : 1));
        if (!raw)
            return nullptr;
        if (reinterpret_cast<std::uintptr_t>(raw) != oldPlace)
            static_cast<BlockHeader*>(raw)->present = std::min(oldCapacity, capacity);  // the bytes copied
        h = static_cast<BlockHeader*>(raw);
        h->capacity = capacity;
        h->present = std::min(h->present, capacity);
        *handle = reinterpret_cast<char*>(h) + sizeof(BlockHeader);
    }
    h->size = newSize;
    // A list of 10^5 records grows one record at a time into fresh pages: those just ahead of
    // its end are made present in one call rather than one fault each as appends reach them.
    constexpr UInt64 kBig = UInt64(1) << 20, kAhead = UInt64(256) << 10;
    if (newSize > h->present && h->capacity >= kBig) {
        const UInt64 to = std::min(h->capacity, newSize + kAhead);
        kvhost::PrefaultBlock(*handle + h->present, to - h->present);
        h->present = to;
    }
    if ((flags & ALLOCATE_CLEAR) && newSize > oldSize)
        std::memset(*handle + oldSize, 0, newSize - oldSize);
    return handle;
}

GSSize BMGetHandleSize(GSConstHandle handle)
{
    if (!handle || !*handle)
        return 0;
    const BlockHeader* h = HeaderOf(*handle);
    assert(h->magic == kHandleMagic);
    return GSSize(h->size);
}

GSErrCode BMKillHandle(GSHandle* handle)
{
    if (!handle || !*handle)
        return NoError;
    BlockHeader* h = HeaderOf(**handle);
    assert(h->magic == kHandleMagic);
    h->magic = 0;
    if (!KeepSpare(*handle, h->capacity)) {
        std::free(h);
        delete *handle;
    }
    *handle = nullptr;
    return NoError;
}

GSErrCode BMPtrToHandle(GSConstPtr source, GSHandle* target, GSSize nBytes)
{
    if (!target || nBytes < 0 || (!source && nBytes > 0))
        return ErrParam;
    GSHandle h = BMAllocateHandle(nBytes, 0, 0);
    if (!h)
        return ErrMemoryFull;
    if (nBytes > 0)
        std::memcpy(*h, source, std::size_t(nBytes));
    *target = h;
    return NoError;
}

GSErrCode BMHandleToHandle(GSConstHandle source, GSHandle* target)
{
    if (!source || !target)
        return ErrNilHandle;
    return BMPtrToHandle(*source, target, BMGetHandleSize(source));
}

GSPtr BMAllocatePtr(GSSize nBytes, UInt32 flags, Int16)
{
    if (nBytes < 0 || UInt64(nBytes) > kMaxBlock || Refused("BMAllocatePtr"))
        return nullptr;
    return NewBlock(UInt64(nBytes), UInt64(nBytes), kPtrMagic, flags & ALLOCATE_CLEAR);
}

GSSize BMGetPtrSize(GSConstPtr ptr)
{
    if (!ptr)
        return 0;
    const BlockHeader* h = HeaderOf(ptr);
    assert(h->magic == kPtrMagic);
    return GSSize(h->size);
}

GSErrCode BMKillPtr(GSPtr* ptr)
{
    if (!ptr || !*ptr)
        return NoError;
    BlockHeader* h = HeaderOf(*ptr);
    assert(h->magic == kPtrMagic);
    h->magic = 0;
    std::free(h);
    *ptr = nullptr;
    return NoError;
}

void BNMoveMemory(void* to, const void* from, GSSize nBytes)
{
    if (nBytes > 0)
        std::memmove(to, from, std::size_t(nBytes));
}

void BNZeroMemory(void* ptr, GSSize nBytes)
{
    if (nBytes > 0)
        std::memset(ptr, 0, std::size_t(nBytes));
}

void kvhost::PrefaultBlock(void* at, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Small blocks come from pages the allocator has in use already.
    constexpr std::size_t kFrom = std::size_t(64) << 10;
    if (bytes < kFrom)
        return;
    static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(at) + page - 1) & ~(page - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(at) + bytes) & ~(page - 1);
    if (from < to)
        (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);  // a refusal costs only the faults
#else
    (void)at;
    (void)bytes;
#endif
}
