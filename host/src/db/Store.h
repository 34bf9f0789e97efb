// The project's state inside the host: elements with their memos and user
// data, solid links, module data, windows and databases, stories, defaults,
// selection, observers and the handlers the add-on installed.
#pragma once
#include "API/Database.h"
#include "API/Notify.h"
#include "API/RGBColor.h"
#include "API/Selection.h"
#include "undo/PosIndex.h"
#include "undo/Undo.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cassert>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kvhost::db {

struct GuidHash {
    std::size_t operator()(const API_Guid& g) const
    {
        return std::size_t(g.hi * 0x9E3779B97F4A7C15ull ^ (g.lo + 0x632BE59BD9B4E019ull + (g.hi << 6)));
    }
};

template <class T>
using MemoPart = std::optional<std::vector<T>>;

struct StoredParam {
    API_AddParType rec;  // its handles are null here; their bytes follow
    std::optional<std::vector<char>> array;
    std::optional<std::vector<char>> paramHandle;
};

// A memo held by the host: each part either absent or its entries.
struct StoredMemo {
    MemoPart<API_Coord> coords;
    MemoPart<Int32> pends;
    MemoPart<API_PolyArc> parcs;
    MemoPart<UInt32> vertexIDs;
    MemoPart<UInt32> edgeIDs;
    MemoPart<UInt32> contourIDs;
    MemoPart<API_EdgeTrim> edgeTrims;
    MemoPart<API_EdgePen> edgePens;
    MemoPart<double> meshPolyZ;
    MemoPart<API_MeshLevelCoord> meshLevelCoords;
    MemoPart<Int32> meshLevelEnds;
    std::optional<std::vector<StoredParam>> params;
    MemoPart<API_SplineDir> bezierDirs;
    MemoPart<char> textContent;
    MemoPart<API_ParagraphType> paragraphs;
    MemoPart<Int16> textLineStarts;

    bool Empty() const;
};

// An element's user data. The add-on's records have a fixed size and are mostly padding:
// the block keeps the bytes up to the last one that is not zero and the size, and gives the
// whole block back byte for byte.
// A survey point's record (its code character and height) fits inside.
struct UserBlock {
    Int32 version = 0;
    UInt16 sign = 0;

private:
    friend class HeldUserBlock;
    bool held_ = false;  // see HeldUserBlock; in what is padding otherwise, never copied

public:
    UInt32 flags = 0;

    UserBlock() = default;
    UserBlock(const UserBlock& o) : version(o.version), sign(o.sign), flags(o.flags) { Assign(o.Data(), o.used, o.size); }
    UserBlock& operator=(const UserBlock& o)
    {
        if (this != &o) {
            version = o.version;
            sign = o.sign;
            flags = o.flags;
            Assign(o.Data(), o.used, o.size);
        }
        return *this;
    }
    UserBlock(UserBlock&& o) noexcept : version(o.version), sign(o.sign), flags(o.flags) { Take(o); }
    UserBlock& operator=(UserBlock&& o) noexcept
    {
        if (this != &o) {
            version = o.version;
            sign = o.sign;
            flags = o.flags;
            Release();
            Take(o);
        }
        return *this;
    }
    ~UserBlock() { Release(); }

    void Assign(const char* data, std::size_t size);
    // False, the block unchanged, for a null or broken handle.
    [[nodiscard]] bool Assign(GSConstHandle h);
    std::size_t Size() const { return size; }
    // The bytes before the trailing zeros.
    std::string_view Written() const { return {Data(), used}; }
    std::vector<char> Bytes() const;
    // A new handle of the whole block; null when the host's memory is full.
    GSHandle NewHandle() const;

private:
    static constexpr std::size_t kInside = 16;
    const char* Data() const { return used <= kInside ? inside : outside; }
    // Keeps `used` bytes of a block of `total`.
    void Assign(const char* data, std::size_t usedBytes, std::size_t total);
    // The bytes of `o`, which is left empty; this block holds none.
    void Take(UserBlock& o) noexcept
    {
        used = o.used;
        size = o.size;
        if (used > kInside)
            outside = o.outside;
        else
            std::memcpy(inside, o.inside, used);
        o.used = 0;
        o.size = 0;
    }
    void Release()
    {
        if (used > kInside)
            delete[] outside;
        used = 0;
    }

    UInt32 used = 0;  // bytes before the trailing zeros
    UInt32 size = 0;  // the whole block
    union {
        char inside[kInside] = {};
        char* outside;
    };
};

// An element's user data or none. Whether it holds a block is kept in the block's own padding
// rather than beside it as an optional would: every element record is 8 bytes smaller.
class HeldUserBlock {
public:
    HeldUserBlock() = default;
    HeldUserBlock(const HeldUserBlock& o) : block_(o.block_) { block_.held_ = o.block_.held_; }
    HeldUserBlock(HeldUserBlock&& o) noexcept : block_(std::move(o.block_))
    {
        block_.held_ = std::exchange(o.block_.held_, false);
    }
    HeldUserBlock& operator=(const HeldUserBlock& o)
    {
        block_ = o.block_;
        block_.held_ = o.block_.held_;
        return *this;
    }
    HeldUserBlock& operator=(HeldUserBlock&& o) noexcept
    {
        block_ = std::move(o.block_);
        block_.held_ = std::exchange(o.block_.held_, false);
        return *this;
    }
    HeldUserBlock& operator=(UserBlock b) noexcept
    {
        block_ = std::move(b);
        block_.held_ = true;
        return *this;
    }

    // Fills the block where it lies, held or not (one not held is empty), and holds it: no
    // block is built beside it and moved in. Should `fill` throw, nothing is held that was not.
    template <class Fill>
    void Write(Fill&& fill)
    {
        fill(block_);
        block_.held_ = true;
    }

    explicit operator bool() const { return block_.held_; }
    UserBlock& operator*()
    {
        assert(block_.held_);
        return block_;
    }
    const UserBlock& operator*() const
    {
        assert(block_.held_);
        return block_;
    }
    UserBlock* operator->() { return &**this; }
    const UserBlock* operator->() const { return &**this; }
    void reset() noexcept
    {
        block_ = UserBlock();
        block_.held_ = false;
    }

private:
    UserBlock block_;
};

// A memo shared between versions of an element: one word in each record (a shared_ptr takes two).
class MemoRef {
public:
    MemoRef() = default;
    MemoRef(std::nullptr_t) noexcept {}
    MemoRef(const MemoRef& o) noexcept : node_(o.node_)
    {
        if (node_)
            node_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    MemoRef(MemoRef&& o) noexcept : node_(std::exchange(o.node_, nullptr)) {}
    MemoRef& operator=(MemoRef o) noexcept
    {
        std::swap(node_, o.node_);
        return *this;
    }
    ~MemoRef() { reset(); }
    static MemoRef Make(StoredMemo memo)
    {
        MemoRef r;
        r.node_ = new Node{std::move(memo), {1}};
        return r;
    }
    void reset() noexcept
    {
        if (node_ && node_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete node_;
        node_ = nullptr;
    }
    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(std::nullptr_t) const { return node_ == nullptr; }
    bool operator!=(std::nullptr_t) const { return node_ != nullptr; }
    const StoredMemo& operator*() const { return node_->memo; }
    const StoredMemo* operator->() const { return &node_->memo; }
    const StoredMemo* get() const { return node_ ? &node_->memo : nullptr; }

private:
    struct Node {
        StoredMemo memo;
        std::atomic<std::size_t> refs;
    };
    Node* node_ = nullptr;
};

struct DbRef {
    API_DatabaseTypeID type = APIWind_FloorPlanID;
    Int32 index = 0;
    bool operator==(const DbRef& o) const { return type == o.type && index == o.index; }
    bool operator!=(const DbRef& o) const { return !(*this == o); }
};

// The bytes of an element type's part that a stored record keeps (the whole part for a type
// the host does not know).
std::size_t StoredPartSize(API_ElemTypeID type);

// An element's record as stored: its header and only its type's part, since the rest of a
// record is zero; small parts sit inside, larger ones in a block of their own size. It reads
// and writes like an API_Element; writing a part first makes room for the part of the
// header's type, so that a record may be built field by field.
class StoredElement {
public:
    API_Elem_Head header{};

    StoredElement() = default;
    StoredElement(const API_Element& e) { *this = e; }
    StoredElement(const StoredElement& o) { *this = o; }
    ~StoredElement() { Release(); }
    StoredElement& operator=(const StoredElement& o)
    {
        if (this != &o) {
            std::memcpy(&header, &o.header, sizeof header);
            CopyPart(o.Bytes(), o.size_);
        }
        return *this;
    }
    StoredElement& operator=(const API_Element& e);
    // The whole record, as the host gives it out.
    API_Element Full() const;
    operator API_Element() const { return Full(); }
    // Bytes of the part held (the rest of the record is zero).
    std::size_t PartSize() const { return size_; }

    const unsigned char* PartBytes() const { return Bytes(); }
    unsigned char* PartBytes()
    {
        Fit();
        return Bytes();
    }

#define KV_STORED_PART(Type, name, t1, t2)                 \
    Type& name()                                          \
    {                                                     \
        Fit();                                            \
        return Part<Type>(t1, t2);                        \
    }                                                     \
    const Type& name() const { return const_cast<StoredElement*>(this)->Part<Type>(t1, t2); }
    KV_STORED_PART(API_HotspotType, hotspot, API_HotspotID, API_ZombieElemID)
    KV_STORED_PART(API_LineType, line, API_LineID, API_ZombieElemID)
    KV_STORED_PART(API_ArcType, arc, API_ArcID, API_CircleID)
    KV_STORED_PART(API_PolyLineType, polyLine, API_PolyLineID, API_ZombieElemID)
    KV_STORED_PART(API_SplineType, spline, API_SplineID, API_ZombieElemID)
    KV_STORED_PART(API_HatchType, hatch, API_HatchID, API_ZombieElemID)
    KV_STORED_PART(API_SlabType, slab, API_SlabID, API_ZombieElemID)
    KV_STORED_PART(API_MeshType, mesh, API_MeshID, API_ZombieElemID)
    KV_STORED_PART(API_ObjectType, object, API_ObjectID, API_LampID)
    KV_STORED_PART(API_ObjectType, lamp, API_ObjectID, API_LampID)
    KV_STORED_PART(API_OpeningType, window, API_WindowID, API_DoorID)
    KV_STORED_PART(API_OpeningType, door, API_WindowID, API_DoorID)
    KV_STORED_PART(API_ZoneType, zone, API_ZoneID, API_ZombieElemID)
    KV_STORED_PART(API_TextType, text, API_TextID, API_ZombieElemID)
    KV_STORED_PART(API_CutPlaneType, cutPlane, API_CutPlaneID, API_ZombieElemID)
    KV_STORED_PART(API_CameraType, camera, API_CameraID, API_ZombieElemID)
    KV_STORED_PART(API_CamSetType, camSet, API_CamSetID, API_ZombieElemID)
    KV_STORED_PART(API_ElevationType, elevation, API_ElevationID, API_InteriorElevationID)
    KV_STORED_PART(API_ElevationType, interiorElevation, API_ElevationID, API_InteriorElevationID)
    KV_STORED_PART(API_SectElemType, sectElem, API_SectElemID, API_ZombieElemID)
#undef KV_STORED_PART

private:
    // A hotspot's or a line's part fits inside.
    static constexpr std::size_t kInside = 40;

    template <class T>
    T& Part(API_ElemTypeID t1, API_ElemTypeID t2)
    {
        assert((header.typeID == API_ZombieElemID || header.typeID == t1 ||
                (t2 != API_ZombieElemID && header.typeID == t2)) &&
               "element part read as the record of another type");
        assert(sizeof(T) <= size_ && "stored part smaller than its record");
        (void)t1;
        (void)t2;
        return *reinterpret_cast<T*>(Bytes());
    }
    unsigned char* Bytes() { return size_ <= kInside ? inside_ : outside_; }
    const unsigned char* Bytes() const { return size_ <= kInside ? inside_ : outside_; }
    // Room for the part of the header's type, the bytes held kept and the rest zero.
    void Fit();
    void CopyPart(const unsigned char* bytes, std::size_t size);

    void Release()
    {
        if (size_ > kInside)
            delete[] outside_;
        size_ = 0;
    }

    UInt32 size_ = 0;
    // One or the other: a record of 10^5 points is smaller by the pointer.
    union {
        alignas(8) unsigned char inside_[kInside] = {};
        unsigned char* outside_;
    };
};

// An element's ID text, held only when it has one (most elements have none).
class InfoText {
public:
    InfoText() = default;
    InfoText(const InfoText& o) : text_(o.text_ ? std::make_unique<GS::UniString>(*o.text_) : nullptr) {}
    InfoText(InfoText&&) noexcept = default;
    InfoText& operator=(const InfoText& o)
    {
        if (this != &o)
            text_ = o.text_ ? std::make_unique<GS::UniString>(*o.text_) : nullptr;
        return *this;
    }
    InfoText& operator=(InfoText&&) noexcept = default;
    InfoText& operator=(const GS::UniString& text)
    {
        text_ = text.IsEmpty() ? nullptr : std::make_unique<GS::UniString>(text);
        return *this;
    }
    operator const GS::UniString&() const { return text_ ? *text_ : Empty(); }
    bool IsEmpty() const { return !text_; }
    std::string ToUTF8() const { return text_ ? text_->ToUTF8() : std::string(); }

private:
    static const GS::UniString& Empty()
    {
        static const GS::UniString empty;
        return empty;
    }
    std::unique_ptr<GS::UniString> text_;
};

// One element as stored; never changed in place once shared (copy, then replace).
// What a read of the element touches first comes first: the header, then the
// user data's place.
struct ElemData {
    ElemData() = default;
    // A new element in `where` holding the caller's record: built as the copy, not emptied first.
    ElemData(const DbRef& where, const API_Element& e) : db(where), elem(e) {}

    DbRef db;
    HeldUserBlock userData;
    StoredElement elem;
    // Shared between versions of the element until a change replaces it; null when empty.
    MemoRef memo;
    const StoredMemo& Memo() const;
    void SetMemo(StoredMemo m);
    InfoText infoString;
};
using ElemPtr = std::shared_ptr<const ElemData>;

// Room for the records of new elements, taken from blocks of many: an import makes 10^5 in a
// row, and the allocator's way (a call, and a fresh page faulted in for every few records) costs
// more than building the record. Freed room is taken again first. The pool lives while its store
// or any room taken from it does.
class RecordPool {
public:
    RecordPool() = default;
    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;
    // Like the store, used by one thread at a time.
    void Hold() noexcept { ++refs_; }
    void Drop() noexcept
    {
        if (--refs_ == 0)
            delete this;
    }
    // Room of `bytes` at an 8-byte boundary; the pool's slots are of the size first asked for,
    // other sizes come from the allocator.
    void* Take(std::size_t bytes);
    void Give(void* at, std::size_t bytes) noexcept;
    // The pool whose slot `at` is: each block starts a span of kSpan bytes aligned to kSpan and
    // lies inside it, its pool at the start, so that a record need not hold its pool.
    static RecordPool& OwnerOf(const void* at) noexcept
    {
        return *reinterpret_cast<const BlockHead*>(reinterpret_cast<std::uintptr_t>(at) & ~(kSpan - 1))->pool;
    }
    // Whether room of `bytes` comes from the slots, once the pool's slot size is set.
    bool Pooled(std::size_t bytes) const
    {
        return slotBytes_ <= kSpan - kHead && bytes <= slotBytes_ && bytes + kAlign > slotBytes_;
    }
    static constexpr std::size_t kAlign = 8;
    // While it lives, records made on this thread take their room from `pool` (see RecordAlloc).
    class Filling {
    public:
        explicit Filling(RecordPool& pool) noexcept : outer_(std::exchange(filling_, &pool)) {}
        Filling(const Filling&) = delete;
        Filling& operator=(const Filling&) = delete;
        ~Filling() { filling_ = outer_; }

    private:
        RecordPool* outer_;
    };
    static RecordPool* FillingNow() noexcept { return filling_; }

private:
    ~RecordPool();
    static inline thread_local RecordPool* filling_ = nullptr;
    struct BlockHead {
        RecordPool* pool;
    };
    struct FreeSlot {
        FreeSlot* next;
    };
    static constexpr std::size_t kSpan = std::size_t(256) << 10;
    static constexpr std::size_t kHead = (sizeof(BlockHead) + kAlign - 1) / kAlign * kAlign;
    static constexpr std::size_t kFirstBlock = 16, kLargestBlock = 1024;  // slots
    std::size_t refs_ = 0;
    std::size_t slotBytes_ = 0;
    FreeSlot* free_ = nullptr;
    char* next_ = nullptr;  // the rest of the newest block
    char* end_ = nullptr;
    std::vector<void*> blocks_;
    std::size_t blockSlots_ = kFirstBlock;
};

// The allocator of records from a pool. It holds nothing, so that the record's control block
// keeps no copy of it: room is taken from the pool a RecordPool::Filling scope names and given
// back to the pool found from its address.
template <class T>
class RecordAlloc {
public:
    using value_type = T;
    RecordAlloc() noexcept = default;
    template <class U>
    RecordAlloc(const RecordAlloc<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        RecordPool* pool = RecordPool::FillingNow();
        assert(pool && "records are made inside a Filling scope");
        assert(n == 1 && "one record at a time");
        (void)n;
        void* at = pool->Take(sizeof(T));
        // One type of record per pool: room of another size would not be found again by address.
        assert(pool->Pooled(sizeof(T)) && "the pool's slots are of another size");
        pool->Hold();  // each record holds its pool
        return static_cast<T*>(at);
    }
    void deallocate(T* at, std::size_t) noexcept
    {
        RecordPool& pool = RecordPool::OwnerOf(at);
        pool.Give(at, sizeof(T));
        pool.Drop();
    }
    template <class U>
    bool operator==(const RecordAlloc<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const RecordAlloc<U>&) const noexcept
    {
        return false;
    }

private:
    static_assert(alignof(T) <= RecordPool::kAlign, "slots are 8-byte aligned");
};

// A store's hold on its pool, made when first used; copies share it.
class RecordPoolRef {
public:
    RecordPoolRef() = default;
    RecordPoolRef(const RecordPoolRef& o) noexcept : pool_(o.pool_)
    {
        if (pool_)
            pool_->Hold();
    }
    RecordPoolRef(RecordPoolRef&& o) noexcept : pool_(std::exchange(o.pool_, nullptr)) {}
    RecordPoolRef& operator=(RecordPoolRef o) noexcept
    {
        std::swap(pool_, o.pool_);
        return *this;
    }
    ~RecordPoolRef()
    {
        if (pool_)
            pool_->Drop();
    }
    RecordPool& Get()
    {
        if (!pool_) {
            pool_ = new RecordPool;
            pool_->Hold();
        }
        return *pool_;
    }

private:
    RecordPool* pool_ = nullptr;
};

// An array that grows by chunks: growing copies nothing and touches only the memory it fills,
// where a vector of 10^5 elements copies and first-touches twice what it holds.
template <class T, std::size_t kShift = 12>
class ChunkedArray {
    static constexpr std::size_t kChunk = std::size_t(1) << kShift;
    static constexpr std::size_t kMask = kChunk - 1;
    // Room for one element, constructed when pushed.
    struct alignas(T) Cell {
        unsigned char bytes[sizeof(T)];
    };

public:
    template <class A, class V>
    class Iter {
    public:
        Iter(A* array, std::size_t at) : array_(array), at_(at) {}
        V& operator*() const { return (*array_)[at_]; }
        V* operator->() const { return &(*array_)[at_]; }
        Iter& operator++()
        {
            ++at_;
            return *this;
        }
        bool operator==(const Iter& o) const { return at_ == o.at_; }
        bool operator!=(const Iter& o) const { return at_ != o.at_; }

    private:
        A* array_;
        std::size_t at_;
    };
    using iterator = Iter<ChunkedArray, T>;
    using const_iterator = Iter<const ChunkedArray, const T>;

    ChunkedArray() = default;
    ChunkedArray(const ChunkedArray&) = delete;
    ChunkedArray& operator=(const ChunkedArray&) = delete;
    ChunkedArray(ChunkedArray&& o) noexcept : chunks_(std::move(o.chunks_)), size_(o.size_)
    {
        o.chunks_.clear();
        o.size_ = 0;
    }
    ChunkedArray& operator=(ChunkedArray&& o) noexcept
    {
        if (this != &o) {
            clear();
            chunks_ = std::move(o.chunks_);
            size_ = o.size_;
            o.chunks_.clear();
            o.size_ = 0;
        }
        return *this;
    }
    ~ChunkedArray() { clear(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t at) { return *At(at); }
    const T& operator[](std::size_t at) const { return *At(at); }
    T& back() { return *At(size_ - 1); }
    const T& back() const { return *At(size_ - 1); }
    void push_back(T value)
    {
        if ((size_ >> kShift) == chunks_.size()) {
            chunks_.push_back(std::unique_ptr<Cell[]>(new Cell[kChunk]));
            PrefaultBlock(chunks_.back().get(), sizeof(Cell) * kChunk);
        }
        new (At(size_)) T(std::move(value));
        ++size_;
    }
    // Starts loading the room `ahead` places past the end, where a push soon writes, when
    // its chunk is there already.
    void PrefetchRoom(std::size_t ahead) const
    {
        const std::size_t at = size_ + ahead;
        if ((at >> kShift) < chunks_.size())
            PrefetchLine(chunks_[at >> kShift][at & kMask].bytes);
    }
    void pop_back()
    {
        --size_;
        At(size_)->~T();
    }
    void clear()
    {
        for (std::size_t at = 0; at < size_; ++at)
            At(at)->~T();
        chunks_.clear();
        size_ = 0;
    }
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size_}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

private:
    T* At(std::size_t at) const
    {
        return std::launder(reinterpret_cast<T*>(chunks_[at >> kShift][at & kMask].bytes));
    }

    std::vector<std::unique_ptr<Cell[]>> chunks_;
    std::size_t size_ = 0;
};

// Undoable element map (see undo::KeyLog); an empty pointer is "no element".
// Elements sit in creation order in one array (a deleted element leaves an
// empty slot that undo can fill again); the index finds them by GUID.
struct Elements {
    using Key = API_Guid;
    using Value = ElemPtr;
    // A GUID keeps its slot after deletion, so that undo and redo find it
    // again; the slot also holds what lists filter on (type and database never
    // change once an element was stored in it), so that a list reads no
    // element it does not return.
    struct Slot {
        API_Guid guid = APINULLGuid;
        ElemPtr ptr;
        API_ElemTypeID type = API_ZombieElemID;
        DbRef db;
        // An observer is attached (ACAPI_Element_AttachObserver); kept in what is padding
        // otherwise, since an import observes each of its 10^5 points.
        bool observed = false;
    };
    PosIndex<API_Guid, GuidHash> index;  // GUID -> slot
    ChunkedArray<Slot> slots;
    RecordPoolRef records;  // room for the records of new elements
    std::size_t live = 0;
    std::size_t observed = 0;  // slots with an observer
    // Told once, just before the next change of a slot, then forgotten: element events that
    // read the store when they are sent keep what they tell of first (see DeliverTransaction).
    struct Watch {
        virtual void BeforeChange() = 0;

    protected:
        ~Watch() = default;
    };
    Watch* watch = nullptr;
    mutable bool lastValid = false;
    mutable API_Guid lastKey = APINULLGuid;
    mutable std::size_t lastSlot = 0;
    static constexpr std::size_t npos = PosIndex<API_Guid, GuidHash>::npos;  // no slot

    std::size_t SlotOf(const Key& key) const
    {
        return index.find(key, [this](UInt32 at) -> const API_Guid& { return slots[at].guid; });
    }
    // The key's slot, live or not, as reads find it; npos when it has none.
    std::size_t Find(const Key& key) const
    {
        // The add-on reads one element by several calls in a row (record, memo,
        // user data), and elements in list order; a GUID's slot never changes,
        // so the last one is kept and the next ones are tried before the index.
        if (lastValid && key == lastKey)
            return lastSlot;
        std::size_t at = lastValid ? NextSlotWith(key) : npos;
        if (at == npos)
            at = SlotOf(key);
        if (at == npos)
            return npos;
        lastKey = key;
        lastSlot = at;
        lastValid = true;
        ReadAhead(at);
        return at;
    }
    // The stored pointer, valid until the next change of the store.
    const Value& Read(const Key& key) const
    {
        const std::size_t at = Find(key);
        return at == npos ? kAbsent : slots[at].ptr;
    }
    bool Contains(const Key& key) const { return Read(key) != nullptr; }
    // The slot of a live element; npos when none.
    std::size_t LiveSlot(const Key& key) const
    {
        const std::size_t at = Find(key);
        return at != npos && slots[at].ptr ? at : npos;
    }
    // True when the GUID has a slot: a live element, or a deleted one that undo may restore.
    bool Knows(const Key& key) const { return SlotOf(key) != npos; }
    void Put(const Key& key, Value value);
    // Places for the undo log (see undo::Places): a key's slot, made empty
    // for a key not yet stored.
    using Pos = UInt32;
    Pos Locate(const Key& key);
    // The key's slot and true when the slot is made now (the key had none); one probe of the index.
    std::pair<Pos, bool> Make(const Key& key);
    Pos PlaceCount() const { return Pos(slots.size()); }
    Value ReadAt(Pos at) const { return slots[at].ptr; }
    const Key& KeyAt(Pos at) const { return slots[at].guid; }
    // Undo and redo: swaps the stored pointer with `value`, touching neither element.
    void ExchangeAt(Pos at, Value& value);
    std::size_t Count() const { return live; }
    // Attaches an observer to a stored element; false when there is none.
    bool Observe(const Key& key)
    {
        // An import observes each point it has just made: the last read's slot, no search.
        const std::size_t at = LiveSlot(key);
        if (at == npos)
            return false;
        // Events being sent are picked by observation: those waiting are picked first.
        if (!slots[at].observed && watch)
            std::exchange(watch, nullptr)->BeforeChange();
        observed += !slots[at].observed;
        slots[at].observed = true;
        return true;
    }
    bool Observed(const Key& key) const
    {
        const std::size_t at = SlotOf(key);
        return at != npos && slots[at].observed;
    }
    // Every element in the host's order.
    template <class F>
    void ForEach(F f) const
    {
        for (const Slot& s : slots)
            if (s.ptr)
                f(s.ptr);
    }
    // Every live slot in the host's order.
    template <class F>
    void ForEachSlot(F f) const
    {
        for (const Slot& s : slots)
            if (s.ptr)
                f(s);
    }

private:
    static inline const Value kAbsent{};

    // The slot of `key` among the few after the last one read (a list of one
    // type skips the slots of others), or npos.
    std::size_t NextSlotWith(const Key& key) const
    {
        constexpr std::size_t kLook = 4;
        const std::size_t end = std::min(slots.size(), lastSlot + 1 + kLook);
        for (std::size_t at = lastSlot + 1; at < end; ++at)
            if (slots[at].guid == key)
                return at;
        return npos;
    }

    // Add-ons walk elements in list order, reading each one's record and user
    // data: start loading the record of an element some places on, and the
    // user data of a nearer one, whose record has arrived. The lines go to the
    // second-level cache, which keeps more of them in flight than the first.
    void ReadAhead(std::size_t at) const
    {
        constexpr std::size_t kFar = 16, kNear = 8;
        constexpr std::size_t kHeadBytes = 192;     // up to the end of the element's header
        constexpr std::size_t kUserBytes = 4096;    // a larger block is read at memory speed anyway
        if (at + kFar < slots.size())
            if (const ElemData* e = slots[at + kFar].ptr.get())
                for (std::size_t b = 0; b < kHeadBytes; b += 64)
                    PrefetchLine(reinterpret_cast<const char*>(e) + b, true);
        if (at + kNear < slots.size())
            if (const ElemData* e = slots[at + kNear].ptr.get(); e && e->userData) {
                const std::string_view bytes = e->userData->Written();
                for (std::size_t b = 0; b < std::min(bytes.size(), kUserBytes); b += 64)
                    PrefetchLine(bytes.data() + b, true);
            }
    }
};

struct LinkKey {
    API_Guid target;
    API_Guid op;
    bool operator==(const LinkKey& o) const { return target == o.target && op == o.op; }
};
struct LinkKeyHash {
    std::size_t operator()(const LinkKey& k) const { return GuidHash()(k.target) * 31 + GuidHash()(k.op); }
};
struct LinkRec {
    API_SolidOperationID operation = APISolid_Substract;
    UInt32 flags = 0;
    UInt32 time = 0;
    UInt32 subTime = 0;
};
struct Links : undo::MapStore<LinkKey, LinkRec, std::unordered_map<LinkKey, LinkRec, LinkKeyHash>> {};

struct ModuleBlock {
    Int32 version = 0;
    UInt16 sign = 0;
    std::vector<char> bytes;
};
// Keyed by the module's name in UTF-8.
struct ModuleData : undo::MapStore<std::string, ModuleBlock> {};

// GUIDs of elements in the order they were added, each once. An element is found in the set
// by its slot in the store rather than by a hash of its GUID: a run of points just made is
// selected in the order of its slots, so the set reads its memory in order and never rehashes.
// The set holds slots only; a slot keeps its GUID for good, so the GUID is the store's.
class GuidSet {
public:
    static constexpr std::size_t kNoSlot = PosIndex<API_Guid, GuidHash>::npos;

    explicit GuidSet(const Elements& elements) : elements_(elements) {}
    GuidSet(const GuidSet&) = delete;
    GuidSet& operator=(const GuidSet&) = delete;
    // A project given the contents of another: the slots are those of the store that comes
    // with them, and the set keeps to its own project's store.
    GuidSet& operator=(GuidSet&& o) noexcept
    {
        itemSlots_ = std::move(o.itemSlots_);
        posOfSlot_ = std::move(o.posOfSlot_);
        o.itemSlots_.clear();
        o.posOfSlot_.clear();
        return *this;
    }

    // False when the GUID is in the set already or names no slot of the store.
    bool Insert(const API_Guid& guid);
    // Insert of the element whose slot in the store is `slot`; inline, as an import selects
    // 10^5 points one by one.
    bool InsertAt(std::size_t slot)
    {
        assert(slot < elements_.slots.size());
        if (posOfSlot_.Get(slot) != 0)
            return false;
        itemSlots_.push_back(UInt32(slot));
        posOfSlot_.Set(slot, UInt32(itemSlots_.size()));
        return true;
    }
    bool Contains(const API_Guid& guid) const;
    // Keeps the GUIDs for which `keep` is true, in their order.
    template <class F>
    void KeepIf(F keep)
    {
        std::size_t n = 0;
        for (std::size_t k = 0; k < itemSlots_.size(); ++k) {
            const UInt32 slot = itemSlots_[k];
            if (keep(GuidOf(slot))) {
                itemSlots_[n] = slot;
                posOfSlot_.Set(slot, UInt32(n + 1));
                ++n;
            } else {
                posOfSlot_.Set(slot, 0);
            }
        }
        TruncateTo(n);
    }
    bool Erase(const API_Guid& guid);
    void Clear()
    {
        itemSlots_.clear();
        posOfSlot_.clear();
    }
    bool empty() const { return itemSlots_.empty(); }
    std::size_t size() const { return itemSlots_.size(); }
    std::vector<API_Guid> Items() const
    {
        std::vector<API_Guid> out;
        out.reserve(itemSlots_.size());
        for (const API_Guid& g : *this)
            out.push_back(g);
        return out;
    }
    class const_iterator {
    public:
        const_iterator(const GuidSet* set, std::size_t at) : set_(set), at_(at) {}
        const API_Guid& operator*() const { return set_->GuidOf(set_->itemSlots_[at_]); }
        const API_Guid* operator->() const { return &**this; }
        const_iterator& operator++()
        {
            ++at_;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return at_ == o.at_; }
        bool operator!=(const const_iterator& o) const { return at_ != o.at_; }

    private:
        const GuidSet* set_;
        std::size_t at_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, itemSlots_.size()}; }

private:
    // 1 + a position for each slot of the store, 0 for most: pages of zeros made when first
    // written, so that selecting the 10^5th element does not fill in the slots before it one by one.
    class SlotPositions {
    public:
        UInt32 Get(std::size_t slot) const
        {
            const std::size_t page = slot >> kShift;
            return page < pages_.size() && pages_[page] ? pages_[page][slot & kMask] : 0;
        }
        void Set(std::size_t slot, UInt32 pos)
        {
            const std::size_t page = slot >> kShift;
            if (page >= pages_.size())
                pages_.resize(page + 1);
            if (!pages_[page])
                pages_[page].reset(new UInt32[kPage]());
            pages_[page][slot & kMask] = pos;
        }
        void clear() { pages_.clear(); }

    private:
        static constexpr std::size_t kShift = 12, kPage = std::size_t(1) << kShift, kMask = kPage - 1;
        std::vector<std::unique_ptr<UInt32[]>> pages_;
    };

    const API_Guid& GuidOf(UInt32 slot) const;
    std::size_t SlotOf(const API_Guid& guid) const;
    // 1 + the position of the slot's element in the set; 0 when it is not in it.
    UInt32 PosOf(std::size_t slot) const { return slot == kNoSlot ? 0 : posOfSlot_.Get(slot); }
    void TruncateTo(std::size_t n)
    {
        while (itemSlots_.size() > n)
            itemSlots_.pop_back();
    }

    // Chunks: a selection of 10^5 grows without copying what it holds.
    ChunkedArray<UInt32> itemSlots_;  // the slot of each item, in the order added
    SlotPositions posOfSlot_;          // see PosOf
    const Elements& elements_;
};

struct Window {
    API_WindowTypeID type = APIWind_FloorPlanID;
    Int32 index = 0;
    API_Guid unId = APINULLGuid;
    GS::UniString name;
    API_Box zoom{-10.0, -10.0, 10.0, 10.0};
    GS::UniString ref = GS::UniString();  // reference id (independent worksheets)
};

struct Story {
    Int16 index = 0;
    double level = 0.0;
    GS::UniString name;
};

struct DefaultRec {
    API_Element elem{};
    StoredMemo memo;
};

// What one transaction did to one element, for the notifications at its end.
struct TxEntry {
    API_Guid guid = APINULLGuid;
    ElemPtr before;  // null: the element did not exist when the transaction began
    API_ElementDBEventID kind = APINotifyElement_Change;
    UInt32 tran = 0;  // edits: 1 + the index of the transformation in the tracker's list
};
// The changes of one transaction, in the order of the first change of each element. The
// elements it makes one after the other in new slots (an import's 10^5) form a run at the front:
// their GUIDs are in the slots and they had no state before, so they keep only a kind and a
// transformation, and those one by one only once they differ.
class Tracker {
public:
    static constexpr std::size_t kNoSlot = PosIndex<API_Guid, GuidHash>::npos;
    std::vector<API_ActTranPars> trans;

    bool Empty() const { return runLen_ == 0 && listed_.empty(); }
    std::size_t Size() const { return runLen_ + listed_.size(); }
    // Notes a change of the element in slot `slot` of `store`; `made`: the slot is made now.
    void Note(const Elements& store, const API_Guid& guid, std::size_t slot, bool made, API_ElementDBEventID kind,
              const API_ActTranPars* tran)
    {
        // A slot made now cannot have an entry yet.
        std::size_t at = made ? kNone : Find(guid, slot);
        if (at == kNone)
            at = Add(store, guid, slot, made, kind);
        else if (kind == APINotifyElement_Edit)
            SetKind(at, APINotifyElement_Edit);
        if (tran)
            SetTran(at, *tran);
    }
    // The store's slot of entry `at` when it is one of the run's, else kNoSlot.
    std::size_t FreshSlotOf(std::size_t at) const { return at < runLen_ ? fresh_ + at : kNoSlot; }
    // Entry `at` when it is not one of the run's (those made no entry of their own).
    const TxEntry* Listed(std::size_t at) const { return at < runLen_ ? nullptr : &listed_[at - runLen_]; }
    API_ElementDBEventID KindOf(std::size_t at) const
    {
        if (at >= runLen_)
            return listed_[at - runLen_].kind;
        return runKinds_.empty() ? runKind_ : API_ElementDBEventID(runKinds_[at]);
    }
    UInt32 TranIndexOf(std::size_t at) const
    {
        if (at >= runLen_)
            return listed_[at - runLen_].tran;
        return at < runTrans_.size() ? runTrans_[at] : 0;
    }
    const API_ActTranPars* TranOf(const TxEntry& entry) const
    {
        return entry.tran == 0 ? nullptr : &trans[entry.tran - 1];
    }
    void Clear()
    {
        listed_.clear();
        trans.clear();
        index_.clear();
        freshEntry_.clear();
        runKinds_ = {};
        runKind_ = APINotifyElement_New;
        runTrans_ = {};
        fresh_ = 0;
        runLen_ = 0;
    }

private:
    static constexpr UInt32 kNone = PosIndex<API_Guid, GuidHash>::npos;

    // The entry of the element in slot `slot` (kNone when it has none).
    std::size_t Find(const API_Guid& guid, std::size_t slot) const
    {
        UInt32 listed = kNone;
        if (slot >= fresh_ && slot != kNoSlot) {
            if (slot - fresh_ < runLen_)
                return slot - fresh_;
            const std::size_t k = slot - fresh_ - runLen_;
            if (k < freshEntry_.size())
                listed = freshEntry_[k];
        } else {
            listed = index_.find(guid, [this](UInt32 i) -> const API_Guid& { return listed_[i].guid; });
        }
        return listed == kNone ? kNone : runLen_ + listed;
    }
    std::size_t Add(const Elements& store, const API_Guid& guid, std::size_t slot, bool made,
                    API_ElementDBEventID kind)
    {
        const std::size_t slots = store.slots.size();
        // Elements in slots made since the first entry are found by slot, without hashing
        // their GUIDs; the others by GUID.
        if (Empty())
            fresh_ = made && slot + 1 == slots ? slot : slots;
        if (made && listed_.empty() && slot == fresh_ + runLen_) {
            if (runLen_ == 0)
                runKind_ = kind;
            else if (kind != runKind_ || !runKinds_.empty())
                KindsApart().push_back(Int8(kind));
            if (!runTrans_.empty())
                runTrans_.push_back(0);
            return runLen_++;
        }
        const UInt32 listed = UInt32(listed_.size());
        TxEntry entry;
        entry.guid = guid;
        if (!made)
            entry.before = store.ReadAt(Elements::Pos(slot));
        entry.kind = kind;
        if (slot >= fresh_ && slot != kNoSlot) {
            const std::size_t k = slot - fresh_ - runLen_;  // the run ended before any other entry
            if (k >= freshEntry_.size())
                freshEntry_.resize(k + 1, kNone);
            freshEntry_[k] = listed;
        } else {
            index_.insert(guid, listed, [this](UInt32 i) -> const API_Guid& { return listed_[i].guid; });
        }
        listed_.push_back(std::move(entry));
        return runLen_ + listed;
    }
    void SetKind(std::size_t at, API_ElementDBEventID kind)
    {
        if (at >= runLen_)
            listed_[at - runLen_].kind = kind;
        else if (kind != runKind_ || !runKinds_.empty())
            KindsApart()[at] = Int8(kind);
    }
    // The kinds of the run's entries one by one, once they differ.
    std::vector<Int8>& KindsApart()
    {
        if (runKinds_.empty())
            runKinds_.assign(runLen_, Int8(runKind_));
        return runKinds_;
    }
    void SetTran(std::size_t at, const API_ActTranPars& tran)
    {
        UInt32* index = nullptr;
        if (at < runLen_) {
            if (runTrans_.empty())
                runTrans_.assign(runLen_, 0);
            index = &runTrans_[at];
        } else {
            index = &listed_[at - runLen_].tran;
        }
        if (*index == 0) {
            trans.push_back(tran);
            *index = UInt32(trans.size());
        } else {
            trans[*index - 1] = tran;
        }
    }

    std::size_t fresh_ = 0;   // the run's first slot; slots from here on were made by the transaction
    std::size_t runLen_ = 0;  // entries 0 .. runLen_-1 are the elements of slots fresh_ on
    API_ElementDBEventID runKind_ = APINotifyElement_New;  // of every run entry, while runKinds_ is empty
    std::vector<Int8> runKinds_;
    std::vector<UInt32> runTrans_;  // 1 + the transformation of each run entry; empty while none has one
    ChunkedArray<TxEntry> listed_;  // the entries after the run
    PosIndex<API_Guid, GuidHash> index_;  // GUID -> listed entry, for slots before fresh_
    std::vector<UInt32> freshEntry_;      // slot - the run's end -> listed entry, or kNone
};

struct Handlers {
    APIElementEventHandlerProc* newElement = nullptr;
    bool newElementAllTypes = true;
    API_ToolBoxItem newElementType{};
    APIElementEventHandlerProc* observer = nullptr;
    APIProjectEventHandlerProc* project = nullptr;
    UInt32 projectBits = 0;
    APIToolChangeHandlerProc* toolChange = nullptr;
};

// Counters that hand out stamps and link times; undoable so
// that a rolled-back command leaves them as they were.
struct Counters {
    UInt32 stamp = 0;
    UInt32 link = 0;
    UInt32 linkSub = 0;
    UInt64 linkCommand = 0;  // the command that took the last link time
};
struct CounterStore {
    static constexpr bool kBookkeeping = true;
    using Key = int;
    using Value = std::optional<Counters>;
    Counters c;
    UInt64 loggedIn = 0;  // the serial of the step whose log holds the counters' value before it
    Value Read(const Key&) const { return c; }
    void Put(const Key&, Value v)
    {
        if (v)
            c = *v;
    }
};

struct Project {
    // The new project's floor plan, 3D window and ground story.
    void Init();
    bool initialised = false;

    Elements elements;
    Links links;
    ModuleData moduleData;
    CounterStore counters;

    std::vector<Window> windows;  // [0] floor plan, [1] 3D window, then the views
    DbRef front{APIWind_FloorPlanID, 0};
    DbRef current{APIWind_FloorPlanID, 0};

    std::vector<Story> stories;
    Int16 actStory = 0;
    Int16 lengthDecimals = 2;  // the user's count of decimals for lengths (preferences)
    Int16 pathCameras = 0;     // which cameras of a path the plan shows (walk-through settings)
    API_GridType grid{1.0, 1.0, false, {}};  // the user's grid settings (one set for every window here)

    std::map<std::pair<Int32, UInt32>, DefaultRec> defaults;
    API_ToolBoxItem toolbox{API_ZombieElemID, 0};

    GuidSet selection{elements};
    std::vector<API_Coord> marquee;  // closed, 0-based here

    Handlers handlers;
    Tracker tracker;
    // While a handler is called for an element event.
    const TxEntry* currentEvent = nullptr;
    const API_ActTranPars* currentTran = nullptr;  // the edit's transformation, if any

    bool untitled = true;
    std::string projectPath;  // '/'-separated text of the project file
    Int32 rebuilds = 0;
    Int32 regenerations = 0;
    bool suspendGroups = false;  // the user's switch: grouped elements are picked one by one
    // A project of the older host: the numeric identifiers its elements had there, and whether
    // it opens as such (the add-ons are then asked to convert what they stored).
    std::map<UInt32, API_Guid> olderIds;
    bool older = false;
};

Project& GetProject();

// --- element helpers shared by the db sources

// Known element types and what their records and memos hold.
struct TypeInfo {
    API_ElemTypeID type;
    const char* name;
    std::size_t partSize;
    bool polygon;       // polygon counts in the part, coords/pends/parcs in the memo
    bool closedPolygon; // every contour closed
    bool mesh;          // mesh z and level lines
    bool params;        // library-part parameters
    bool spline;
    bool text;
    bool inFloorPlan;   // may live in the floor-plan database
    bool inViews;       // may live in section-like views and worksheets
};
// The known types by number (null where none has the number); see FindType.
extern const TypeInfo* const* const kTypeByNumber;
// Asked for every element made and every record copied: inline, one load by the number.
inline const TypeInfo* FindType(API_ElemTypeID type)
{
    return type > API_ZombieElemID && type <= API_LastElemType ? kTypeByNumber[type] : nullptr;
}
const TypeInfo* FindType(const std::string& name);

// Offset of the polygon counts in a part with a polygon, or nullptr.
API_Polygon* PolygonOf(API_Element& e);
const API_Polygon* PolygonOf(const API_Element& e);

// Fields of records, for masks and for the project file.
enum class FieldKind { Bool, I16, I32, U32, I64, F64, Coord, Guid, UniChars };
struct Field {
    const char* name;
    std::size_t offset;
    std::size_t size;
    FieldKind kind;
    std::size_t count;  // UniChars: capacity in units
};
const std::vector<Field>& PartFields(API_ElemTypeID type);
const std::vector<Field>& HeaderFields();  // every header field the project file keeps
// Header fields an element change may set.
const std::vector<Field>& ChangeableHeaderFields();

// Copies the marked fields of `from` into `to` (a field is marked when its
// first mask byte is not zero).
void ApplyMask(const API_Element& from, const API_Element& mask, API_Element& to);
// Clears the bytes no field covers, so that stored elements are canonical.
void Normalise(API_Element& e);
void Normalise(StoredElement& e);
void ApplyMask(const API_Element& from, const API_Element& mask, StoredElement& to);

// Memo conversions: from the caller's handles (parts of `mask` only) and back.
GSErrCode MemoFromHandles(const API_ElementMemo& memo, UInt64 mask, StoredMemo& out);
// Fills `memo` with new handles of the stored parts of `mask`; on failure
// nothing is left allocated and the memo is cleared.
GSErrCode MemoToHandles(const StoredMemo& stored, UInt64 mask, API_ElementMemo& memo);
// Checks counts against the memo: polygons, contour ends, arcs, mesh levels.
GSErrCode CheckMemo(const API_Element& elem, const StoredMemo& memo);

// Checks a user-data or module-data handle and copies its bytes.
bool HandleBytes(GSConstHandle h, std::vector<char>& out);
GSHandle NewHandleWith(const std::vector<char>& bytes);

// The element in the current database, or null; valid until the next change.
const ElemData* FindCurrent(const API_Guid& guid);
// Writes (or with null removes) an element, logging it for undo and for the
// transaction's notifications.
// `notify` false: the change is undoable but sends no event (user data).
void WriteElement(const API_Guid& guid, ElemPtr value, API_ElementDBEventID kind = APINotifyElement_Change,
                  const API_ActTranPars* tran = nullptr, bool notify = true);
// WriteElement and WriteNewElement: with `onlyNew`, false (nothing stored) when the GUID has a
// slot already.
bool StoreElement(const API_Guid& guid, ElemPtr value, API_ElementDBEventID kind, const API_ActTranPars* tran,
                  bool notify, bool onlyNew);
// StoreElement into the current project `p` under the open step `step` (null outside any), for a
// caller that has both already.
bool StoreElementIn(Project& p, undo::Step* step, const API_Guid& guid, ElemPtr value, API_ElementDBEventID kind,
                    const API_ActTranPars* tran, bool notify, bool onlyNew);
// Stores a new element (a creation or a copy) under its own GUID; refuses with
// APIERR_GUIDINUSE, storing nothing, when that GUID names an element already, live or
// kept for undo, so that a new element never replaces another.
[[nodiscard]] GSErrCode WriteNewElement(ElemPtr value, API_ElementDBEventID kind = APINotifyElement_New,
                                        const API_ActTranPars* tran = nullptr, bool notify = true);
// WriteNewElement into the current project `p` under the open step `step` (see StoreElementIn).
[[nodiscard]] GSErrCode WriteNewElementIn(Project& p, undo::Step* step, ElemPtr value,
                                          API_ElementDBEventID kind = APINotifyElement_New,
                                          const API_ActTranPars* tran = nullptr, bool notify = true);
// The generator never hands out a GUID the session holds (see Session::HoldGuid).
void HoldGuid(const API_Guid& guid);
// Holds every GUID of the open project: its elements and views, what their records name,
// and the GUID texts of their user data (the add-ons' links, which may name elements
// deleted before the project was saved).
void HoldProjectGuids();
// The host's default record of a type, before any ChangeDefaults.
API_Element BuiltInDefault(API_ElemTypeID type, API_ElemVariationID variation);
// Applies a recorded transformation to the element's placement, angles, height and memo points.
void TransformElement(ElemData& e, const API_ActTranPars& tran);
// Moves (or copies) the current database's editable elements by the transformation, inside
// a command; `guids` then names what each edit left (the copies when copying).
GSErrCode EditElements(std::vector<API_Guid>& guids, const API_ActTranPars& tran, bool withDelete);
UInt32 NextStamp();
// The time and sub-time of a new link: links made by one command share the time, their
// sub-times count up in order.
std::pair<UInt32, UInt32> NextLinkTime();

// Element references followed from element to element stop after this many
// steps, so that a loop (from a damaged file) cannot hang the host.
constexpr int kMaxReferenceDepth = 64;
// The outermost group of an element (itself when in no group); false on a loop.
bool TopGroup(const API_Guid& guid, API_Guid& top);
// True when a hotlink chain reaches no loop and the element lies in no hotlink.
bool InHotlink(const ElemData& e, bool& loop);
// True when setting `groupGuid` as the group of `guid` would close a loop.
bool GroupWouldLoop(const API_Guid& guid, const API_Guid& groupGuid);

bool IsEditable(const ElemData& e);
bool LayerVisible(API_AttributeIndex layer);
bool LayerLocked(API_AttributeIndex layer);
bool LayerExists(API_AttributeIndex layer);
// The material's surface colour; false when the project has no such material.
bool MaterialColour(API_AttributeIndex material, API_RGBColor& colour);

// The neig code and part index of elements of a type; false when the type has none.
bool NeigOfElemType(API_ElemTypeID typeID, API_NeigID* neigID, Int32* inIndex);

// Removes from the selection what no longer exists.
void PruneSelection();

// Sends project events to the installed handler.
void SendProjectEvent(API_NotifyEventID event, Int32 param = 0);
// Delivers the collected element events of the transaction (see Notify.cpp).
void DeliverTransaction();
void ClearTracker();

// Runs a body as one host-side undo step (user actions of the scenario).
GSErrCode RunCommand(const std::string& name, const std::function<GSErrCode()>& body);

}  // namespace kvhost::db
