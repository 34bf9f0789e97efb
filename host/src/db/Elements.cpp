// Element services: create, read, change, delete, defaults, lists and
// filters, user data, neigs, observers and the element ID text.
#include "db/Store.h"

#include "GS/GSMemory.h"
#include "Session.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <utility>

// Works as the service layer over one session's element store, from slot bookkeeping and record
// memory up to the ACAPI entry points. The entry points test for an injected failure and then
// their arguments; those that alter elements also need an open undo command. A lookup goes through
// the slot index to an ElemData and counts only when the element lies in the current database.
// Changes are mostly made on a copy, and StoreElementIn then logs the slot for undo, notes the
// event and swaps the pointer, in that order. Project state is shared by all of this and is set up
// on first use by GetProject.
API_Guid GSGuid2APIGuid(const GS::Guid& guid)
{
    API_Guid g{0, 0};
    const auto& b = guid.Bytes();
    for (int i = 0; i < 8; ++i) {
        // Bytes enter from the right, so byte 0 ends in the top eight bits of hi and byte 8 in the
        // top of lo. Bytes 01 02 03 04 05 06 07 08 give hi = 0x0102030405060708 whatever the byte
        // order of the machine.
        g.hi = (g.hi << 8) | b[std::size_t(i)];
        g.lo = (g.lo << 8) | b[std::size_t(8 + i)];
    }
    return g;
}

GS::Guid APIGuid2GSGuid(const API_Guid& guid)
{
    std::array<UInt8, 16> b{};
    for (int i = 0; i < 8; ++i) {
        // Exact inverse of GSGuid2APIGuid: i = 0 shifts by 56 and takes the top byte, i = 7 shifts
        // by 0 and takes the lowest. Both loops must keep the same order, or a GUID would not
        // survive the round trip.
        b[std::size_t(i)] = UInt8(guid.hi >> (56 - 8 * i));
        b[std::size_t(8 + i)] = UInt8(guid.lo >> (56 - 8 * i));
    }
    return GS::Guid(b);
}

namespace kvhost::db {

namespace {

// A view of the literal: its length is known where it is written, not measured on every call.
std::optional<GSErrCode> Refused(std::string_view service) { return InjectedFailure(service); }

bool IsViewDb(const DbRef& db)
{
    return db.type == APIWind_SectionID || db.type == APIWind_ElevationID || db.type == APIWind_InteriorElevationID ||
           db.type == APIWind_DetailID || db.type == APIWind_WorksheetID;
}

// A type is admitted by database kind, with one flag for the floor plan and one shared by all five
// view kinds.
bool TypeAllowedIn(const TypeInfo& t, const DbRef& db)
{
    if (db.type == APIWind_FloorPlanID)
        return t.inFloorPlan;
    if (IsViewDb(db))
        return t.inViews;
    return false;  // the 3D window's database holds no elements of its own
}

bool StoryExists(const Project& p, Int16 index)
{
    for (const Story& s : p.stories)
        if (s.index == index)
            return true;
    return false;
}

// Checks the header references of an element about to be stored.
// With `old`, only references that change are checked, so that an element on
// a layer deleted since can still be changed otherwise.
GSErrCode CheckHeader(const Project& p, const StoredElement& e, const DbRef& db, const API_Elem_Head* old = nullptr)
{
    // A null `old` means a new element, for which every reference is checked.
    if ((!old || old->layer != e.header.layer) && !LayerExists(e.header.layer))
        return APIERR_BADINDEX;
    // The story index is tested in the floor plan only; in a view database it is stored as given.
    if ((!old || old->floorInd != e.header.floorInd) && db.type == APIWind_FloorPlanID &&
        !StoryExists(p, e.header.floorInd))
        return APIERR_BADINDEX;
    // The group must already be stored, be of group type and lie in the same database as the
    // element, so groups have to be created before their members.
    if (e.header.groupGuid != APINULLGuid && (!old || old->groupGuid != e.header.groupGuid)) {
        ElemPtr g = p.elements.Read(e.header.groupGuid);
        if (!g || g->elem.header.typeID != API_GroupID || g->db != db)
            return APIERR_BADID;
        // Existence alone is not enough: if A is already in B, putting B into A passes the test
        // above, but the walk up from A reaches B and the change is refused.
        if (GroupWouldLoop(e.header.guid, e.header.groupGuid))
            return APIERR_CIRCULARREF;
    }
    if (e.header.hotlinkGuid != APINULLGuid && (!old || old->hotlinkGuid != e.header.hotlinkGuid)) {
        ElemPtr h = p.elements.Read(e.header.hotlinkGuid);
        if (!h || h->elem.header.typeID != API_HotlinkID || h->db != db)
            return APIERR_BADID;
        // Only a direct self-reference is refused here. A longer ring of hotlinks is found by
        // InHotlink when editability is asked for.
        if (e.header.hotlinkGuid == e.header.guid)
            return APIERR_CIRCULARREF;
    }
    // The parent of a section element is checked at creation only, so deleting the parent later
    // does not block changes to the section element. The parent has to lie in the floor plan even
    // though the section element itself may be stored elsewhere.
    if (e.header.typeID == API_SectElemID && !old) {
        ElemPtr parent = p.elements.Read(e.sectElem().parentGuid);
        if (!parent || parent->db.type != APIWind_FloorPlanID)
            return APIERR_BADID;
    }
    return NoError;
}

// Why an element cannot be read from the current database.
GSErrCode Missing(const API_Guid& guid)
{
    // Meant to be called after a lookup in the current database has failed: if the element is
    // stored at all, it must then be in another database, which gets its own error code.
    ElemPtr e = GetProject().elements.Read(guid);
    return e ? APIERR_BADDATABASE : APIERR_BADID;
}

}  // namespace

void Project::Init()
{
    initialised = true;
    windows.push_back({APIWind_FloorPlanID, 0, APINULLGuid, GS::UniString::FromUTF8("Floor Plan"), {-10, -10, 10, 10}});
    windows.push_back({APIWind_3DModelID, 0, APINULLGuid, GS::UniString::FromUTF8("3D Window"), {-10, -10, 10, 10}});
    // The indexes rely on the two pushes above: 0 is the floor plan, 1 the 3D window.
    windows[0].unId = GSGuid2APIGuid(GS::Guid::Generate());
    windows[1].unId = GSGuid2APIGuid(GS::Guid::Generate());
    stories.push_back({0, 0.0, GS::UniString::FromUTF8("Ground Floor")});
}

// Each session has its own Project, filled the first time it is asked for. The hook is registered
// in that same step, so it is added once per project; it drops selected GUIDs whose elements are
// gone after a restore. The reference belongs to the session state.
Project& GetProject()
{
    Project& p = CurrentSession().State<Project>();
    if (!p.initialised) {
        p.Init();
        undo::GetHistory().afterRestore.push_back([] { PruneSelection(); });
    }
    return p;
}

// Adds an empty slot when the key is unknown. Callers that must not grow the store use SlotOf or
// Find instead.
Elements::Pos Elements::Locate(const Key& key) { return Make(key).first; }

std::pair<Elements::Pos, bool> Elements::Make(const Key& key)
{
    // Answers a repeated key without touching the index. Make reads this remembered pair but does
    // not update it.
    if (lastValid && key == lastKey)
        return {Pos(lastSlot), false};  // a slot never changes its GUID
    // One probe of the index: a new key is added where the search for it ends.
    const auto [at, added] =
        index.insert(key, UInt32(slots.size()), [this](UInt32 i) -> const API_Guid& { return slots[i].guid; });
    // The index has just recorded slots.size() as the new key's slot number, so the slot must be
    // appended before anything else touches the store. With 5 slots present, the key is indexed as
    // 5 and this push creates slots[5].
    if (added) {
        // The zombie type marks a slot that has never held an element; ExchangeAt replaces it when
        // the first value arrives.
        slots.push_back({key, nullptr, API_ZombieElemID, {}});
        // An import makes slot after slot: the next slots' memory is loaded while the caller works.
        slots.PrefetchRoom(4);
    }
    return {Pos(at), added};
}

void Elements::Put(const Key& key, Value value)
{
    // Without this test, removing an unknown key would leave an empty slot behind, because Locate
    // makes one.
    if (!value && SlotOf(key) == PosIndex<API_Guid, GuidHash>::npos)
        return;  // nothing stored, nothing to remove
    ExchangeAt(Locate(key), value);
}

// Swaps the slot's pointer with `value`, so the caller gets the previous element back in the same
// variable. Null means no element, on either side.
void Elements::ExchangeAt(Pos at, Value& value)
{
    // The watcher is cleared before it is called, so it hears of the first change only and must be
    // set again to hear of another. It runs while the slot still holds its old contents.
    if (watch)
        std::exchange(watch, nullptr)->BeforeChange();
    Slot& s = slots[at];
    // The first element stored fixes the slot's type and database. They stay after a removal, so
    // an element put back later finds them unchanged, and lists can filter by them without loading
    // the element.
    if (value && s.type == API_ZombieElemID) {
        s.type = value->elem.header.typeID;
        s.db = value->db;
    }
    assert((!value || (value->elem.header.typeID == s.type && value->db == s.db)) &&
           "an element keeps its type and database");
    // The difference of two truth values: 1 - 0 adds one for a creation, 0 - 1 takes one away for
    // a removal, 1 - 1 leaves the count for a replacement. It must be worked out before the swap,
    // while s.ptr is still the old pointer.
    live += (value != nullptr) - (s.ptr != nullptr);
    s.ptr.swap(value);
}

// Hands out memory for one record: first from the list of returned slots, then from the unused end
// of the newest block, and only then from a new block. Requests that are not pooled go to operator
// new, and Give has to make the same choice for them.
void* RecordPool::Take(std::size_t bytes)
{
    static_assert(alignof(FreeSlot) <= kAlign && alignof(std::max_align_t) % kAlign == 0, "slots stay aligned");
    // The first request fixes the slot size for the life of the pool. It is rounded up to a
    // multiple of kAlign, so if that were 16, a request of 200 bytes would give slots of 208. A
    // slot must also be able to hold the FreeSlot link that Give writes into it.
    if (slotBytes_ == 0)
        slotBytes_ = std::max((bytes + kAlign - 1) / kAlign * kAlign, sizeof(FreeSlot));
    if (!Pooled(bytes))
        return ::operator new(bytes);
    // The slot returned last is reused first.
    if (FreeSlot* slot = free_) {
        free_ = slot->next;
        return slot;
    }
    if (next_ == end_) {
        // Blocks grow with the store, so that a small project stays small; a large block's
        // pages are made present in one call.
        const std::size_t slots = std::min(blockSlots_, (kSpan - kHead) / slotBytes_);
        // The slot count was rounded down to what fits after the head, so the block never exceeds
        // one span. Its size is the head plus a whole number of slots, which is why next_ meets
        // end_ exactly when the block is used up.
        const std::size_t blockBytes = kHead + slots * slotBytes_;
        // Room for the pointer is reserved before the block is allocated, so the push_back below
        // cannot throw and lose the block.
        blocks_.reserve(blocks_.size() + 1);
        void* block = nullptr;
        // Aligned to the span, so that a slot's pool is found from its address.
        if (posix_memalign(&block, kSpan, blockBytes) != 0)
            throw std::bad_alloc();
        kvhost::PrefaultBlock(block, blockBytes);
        static_cast<BlockHead*>(block)->pool = this;
        blocks_.push_back(block);
        next_ = static_cast<char*>(block) + kHead;
        end_ = static_cast<char*>(block) + blockBytes;
        // Doubling stops at kLargestBlock, and the span limit above may cut a block shorter still.
        blockSlots_ = std::min(blockSlots_ * 2, kLargestBlock);
    }
    void* slot = next_;
    next_ += slotBytes_;
    // The block's pages were made present when it was taken, long before: the next record's lines
    // are loaded while this one is built.
    if (next_ != end_) {
        constexpr std::uintptr_t kLine = 64;
        // Rounds down to the start of a cache line so that a slot beginning in mid-line has its
        // first line loaded too. A slot of 208 bytes at 0x1030 ends at 0x1100, so the loop touches
        // 0x1000, 0x1040, 0x1080 and 0x10C0.
        const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(next_) & ~(kLine - 1);
        for (std::uintptr_t at = from; at < reinterpret_cast<std::uintptr_t>(next_) + slotBytes_; at += kLine)
            PrefetchForWrite(reinterpret_cast<void*>(at));
    }
    return slot;
}

// `bytes` must be the size that was passed to Take, as it alone decides whether the memory goes
// back to operator delete or to the free list. A pooled slot is kept for reuse; its block is
// released only with the pool.
void RecordPool::Give(void* at, std::size_t bytes) noexcept
{
    if (!Pooled(bytes)) {
        ::operator delete(at);
        return;
    }
    auto* slot = static_cast<FreeSlot*>(at);
    // The link is written over the start of the dead record, so the record must have been
    // destroyed before.
    slot->next = free_;
    free_ = slot;
}

// Blocks came from posix_memalign and so go back through free. No record may still be in use in
// them, since their memory goes without any destructor being run.
RecordPool::~RecordPool()
{
    for (void* block : blocks_)
        std::free(block);
}

// Returns a borrowed pointer owned by the store, or null when the element is absent or lies in
// another database. It should not be kept across a write to the same element, which may release
// the record.
const ElemData* FindCurrent(const API_Guid& guid)
{
    Project& p = GetProject();
    const ElemData* e = p.elements.Read(guid).get();
    return e && e->db == p.current ? e : nullptr;
}

namespace {
// The counters of `p` about to change under the open step `step` (null outside any).
Counters& Bump(Project& p, undo::Step* step)
{
    // Logged once per step: the log keeps the first value anyway, and a command that makes
    // 10^5 elements asks here for each.
    if (step && step->Serial() != p.counters.loggedIn) {
        // The counters are logged as a single record under key 0. This has to happen before the
        // reference is returned, because callers raise the counters through it.
        step->LogFor<CounterStore, std::hash<int>>(p.counters).Remember(0);
        p.counters.loggedIn = step->Serial();
    }
    return p.counters.c;
}
Counters& Bump() { return Bump(GetProject(), undo::CurrentStep()); }
}  // namespace

UInt32 NextStamp() { return ++Bump().stamp; }
// Gives links a time made of a number per command and a running number within it. Starting from
// zero, the first call gives (1, 0), a second in the same command (1, 1), and the first call of
// the next command (2, 0).
std::pair<UInt32, UInt32> NextLinkTime()
{
    Counters& c = Bump();
    const UInt64 command = undo::GetHistory().commands;
    // The test for zero covers the very first link, when linkCommand has no meaning yet and could
    // equal the current command by chance.
    if (c.link == 0 || c.linkCommand != command) {
        ++c.link;
        c.linkSub = 0;
        c.linkCommand = command;
    } else {
        ++c.linkSub;
    }
    return {c.link, c.linkSub};
}

bool StoreElement(const API_Guid& guid, ElemPtr value, API_ElementDBEventID kind, const API_ActTranPars* tran,
                  bool notify, bool onlyNew)
{
    return StoreElementIn(GetProject(), undo::CurrentStep(), guid, std::move(value), kind, tran, notify, onlyNew);
}

// Stores, replaces or, with a null value, removes one element. A caller that has already fetched
// the project and step passes them in, which spares looking them up for each element. False comes
// back only when onlyNew is set and the GUID already has a slot.
bool StoreElementIn(Project& p, undo::Step* step, const API_Guid& guid, ElemPtr value, API_ElementDBEventID kind,
                    const API_ActTranPars* tran, bool notify, bool onlyNew)
{
    Elements& elements = p.elements;
    // The log first, so that a slot made now is one it knows held nothing before.
    auto* log = step ? &step->LogFor<Elements, GuidHash>(elements) : nullptr;
    std::size_t at = Tracker::kNoSlot;
    bool made = false;
    if (value || log) {
        // Logging makes a slot even for a removal, as undo swaps by slot.
        const auto [slot, added] = elements.Make(guid);
        // A slot counts as taken even when it is empty, so the GUID of a removed element is
        // refused too. Nothing has been logged, noted or stored at this point.
        if (onlyNew && !added)
            return false;
        at = slot;
        made = added;
    } else {
        at = elements.SlotOf(guid);
    }
    // The log must see the slot before ExchangeAt, or it would remember the new element as the old
    // one.
    if (log)
        log->RememberAt(Elements::Pos(at));
    // The tracker is told while the slot still holds the previous element, and `made` lets it tell
    // a new slot from a known one.
    if (notify && at != Tracker::kNoSlot)
        p.tracker.Note(elements, guid, at, made, kind, tran);
    // A removed element must not stay selected.
    if (!value) {
        (void)p.selection.Erase(guid);
    }
    // With no slot nothing is stored, so nothing is removed.
    if (at != Tracker::kNoSlot)
        elements.ExchangeAt(Elements::Pos(at), value);
    return true;
}

// The result can be dropped because StoreElement returns true whenever onlyNew is false.
void WriteElement(const API_Guid& guid, ElemPtr value, API_ElementDBEventID kind, const API_ActTranPars* tran,
                  bool notify)
{
    (void)StoreElement(guid, std::move(value), kind, tran, notify, false);
}

void ClearTracker()
{
    GetProject().tracker.Clear();
}

// Climbs the group references to the outermost group. For A in G1 and G1 in G2 the result is G2;
// an element in no group, or one not stored, gives its own GUID. False means that the chain came
// back to the start or was too deep, and then `top` is not to be used.
bool TopGroup(const API_Guid& guid, API_Guid& top)
{
    const Project& p = GetProject();
    top = guid;
    API_Guid cur = guid;
    for (int depth = 0; depth <= kMaxReferenceDepth; ++depth) {
        ElemPtr e = p.elements.Read(cur);
        if (!e || e->elem.header.groupGuid == APINULLGuid)
            return true;
        cur = e->elem.header.groupGuid;
        // Catches a ring through the starting element. A ring further up that misses it is ended
        // by the depth limit.
        if (cur == guid)
            return false;
        top = cur;
    }
    return false;
}

// Tells whether placing `guid` in `groupGuid` would close a ring, by climbing from the proposed
// group. It reads the groups as stored now, so it must be asked before the new reference is
// written.
bool GroupWouldLoop(const API_Guid& guid, const API_Guid& groupGuid)
{
    const Project& p = GetProject();
    API_Guid cur = groupGuid;
    for (int depth = 0; depth <= kMaxReferenceDepth; ++depth) {
        if (cur == APINULLGuid)
            return false;
        if (cur == guid)
            return true;
        ElemPtr e = p.elements.Read(cur);
        // A reference to an element that is gone ends the chain and cannot close a ring.
        if (!e)
            return false;
        cur = e->elem.header.groupGuid;
    }
    return true;  // deeper than any real nesting: treated as a loop
}

// Returns true for an element that has a hotlink reference, even if the hotlink is no longer
// stored; `loop` tells separately whether the chain fails to end. For e in H1 and H1 in H2, the
// walk stops at H2 with `loop` false.
bool InHotlink(const ElemData& e, bool& loop)
{
    loop = false;
    if (e.elem.header.hotlinkGuid == APINULLGuid)
        return false;
    // Nested hotlinks: the chain must end; a loop makes the element read-only.
    const Project& p = GetProject();
    API_Guid cur = e.elem.header.hotlinkGuid;
    for (int depth = 0; depth <= kMaxReferenceDepth; ++depth) {
        ElemPtr h = p.elements.Read(cur);
        if (!h || h->elem.header.hotlinkGuid == APINULLGuid)
            return true;
        cur = h->elem.header.hotlinkGuid;
        // Returning to the element or to its first hotlink proves a ring. Rings that form higher
        // up run into the depth limit below, which gives the same answer.
        if (cur == e.elem.header.guid || cur == e.elem.header.hotlinkGuid) {
            loop = true;
            return true;
        }
    }
    loop = true;
    return true;
}

// An element can be edited when it is not locked, its layer is not locked and it is in no hotlink.
// InHotlink returns true with or without a loop, so the loop flag is not needed here.
bool IsEditable(const ElemData& e)
{
    bool loop = false;
    if (e.elem.header.locked || LayerLocked(e.elem.header.layer) || InHotlink(e, loop))
        return false;
    return true;
}

void PruneSelection()
{
    Project& p = GetProject();
    // Elements of any database are kept as long as they are stored, so a change of current
    // database costs no selection.
    p.selection.KeepIf([&](const API_Guid& g) { return p.elements.Read(g) != nullptr; });
}

// Builds the starting values of a type that has no stored default. All fields begin at zero, the
// GUID included, and the cases set only what must differ; types without a case get just the
// header.
API_Element BuiltInDefault(API_ElemTypeID type, API_ElemVariationID variation)
{
    API_Element e{};
    e.header.typeID = type;
    e.header.variationID = variation;
    e.header.layer = 1;
    e.header.floorInd = GetProject().actStory;
    switch (type) {
    case API_HotspotID: e.hotspot().pen = 1; break;
    case API_LineID: e.line().linePen = 1; e.line().ltypeInd = 1; break;
    case API_ArcID:
    case API_CircleID:
        e.arc().ratio = 1.0;
        e.arc().r = 1.0;
        e.arc().linePen = 1;
        e.arc().ltypeInd = 1;
        // Circles share the arc record, and `whole` is what sets a full circle apart.
        e.arc().whole = type == API_CircleID;
        break;
    case API_PolyLineID: e.polyLine().linePen = 1; e.polyLine().ltypeInd = 1; break;
    case API_SplineID: e.spline().linePen = 1; e.spline().ltypeInd = 1; break;
    case API_HatchID:
        e.hatch().contPen = 1;
        e.hatch().fillPen = 1;
        e.hatch().fillInd = 1;
        e.hatch().ltypeInd = 1;
        break;
    case API_SlabID:
        e.slab().thickness = 0.3;
        e.slab().pen = 1;
        e.slab().buildingMaterial = 1;
        e.slab().topMat = e.slab().sideMat = e.slab().botMat = 1;
        break;
    case API_MeshID:
        e.mesh().skirt = 1;
        e.mesh().skirtLevel = 1.0;
        e.mesh().contPen = 1;
        e.mesh().levelPen = 1;
        e.mesh().ltypeInd = 1;
        e.mesh().buildingMaterial = 1;
        e.mesh().topMat = e.mesh().sideMat = e.mesh().botMat = 1;
        e.mesh().showLines = 1;
        break;
    case API_ObjectID:
    case API_LampID:
        e.object().pen = 1;
        e.object().ltypeInd = 1;
        e.object().mat = 1;
        e.object().xRatio = 1.0;
        e.object().yRatio = 1.0;
        e.object().zRatio = 1.0;
        break;
    case API_WindowID:
    case API_DoorID:
        e.window().width = 1.0;
        // Doors and windows share one record and differ here only in height, 2.1 against 1.5.
        e.window().height = type == API_DoorID ? 2.1 : 1.5;
        e.window().pen = 1;
        break;
    case API_ZoneID: e.zone().pen = 1; break;
    case API_TextID: e.text().size = 2.5; e.text().pen = 1; e.text().nLine = 1; break;
    case API_CutPlaneID: e.cutPlane().pen = 1; break;
    case API_ElevationID:
    case API_InteriorElevationID: e.elevation().pen = 1; break;
    case API_CameraID: e.camera().viewAngle = 1.0; e.camera().pen = 1; break;
    default: break;
    }
    return e;
}

}  // namespace kvhost::db

using namespace kvhost::db;

// Makes a new element from the caller's record under a fresh GUID. Only the header is written
// back, and only on success, so a refused call leaves the caller's record as it was.
GSErrCode ACAPI_Element_Create(API_Element* element, API_ElementMemo* memo)
{
    if (auto f = Refused("ACAPI_Element_Create"))
        return *f;
    if (!element)
        return APIERR_BADPARS;
    const TypeInfo* t = FindType(element->header.typeID);
    if (!t)
        return APIERR_BADELEMENTTYPE;
    Project& p = GetProject();
    // No type is allowed in the 3D window, so there the database is at fault; elsewhere it is the
    // type that does not fit.
    if (!TypeAllowedIn(*t, p.current))
        return p.current.type == APIWind_3DModelID ? APIERR_BADDATABASE : APIERR_BADELEMENTTYPE;
    kvhost::undo::Step* step = kvhost::undo::CurrentStep();
    if (!step)
        return APIERR_NEEDSUNDOSCOPE;

    // The stored record is built from the caller's, then checked and made canonical in place;
    // the caller's record serves the memo checks, which read only its type's part.
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer must see every record freed.
    auto data = std::make_shared<ElemData>(p.current, *element);
#else
    std::shared_ptr<ElemData> data;
    {
        const RecordPool::Filling filling(p.elements.records.Get());
        // allocate_shared places the reference counts and the record in one allocation, so the
        // size asked of the pool is larger than ElemData. This is why the pool learns its slot
        // size from the first request.
        data = std::allocate_shared<ElemData>(RecordAlloc<ElemData>(), p.current, *element);
    }
#endif
    StoredElement& record = data->elem;
    kvhost::Session& session = kvhost::CurrentSession();
    // Any GUID the caller passed in is overwritten. This must come before CheckHeader, which
    // compares the element's own GUID with its group and hotlink references.
    session.NextGuid(record.header.guid.hi, record.header.guid.lo);
    // The index entry of the next GUID to be drawn, which arrives while this element is made
    // (this one's was asked for when the last element was made).
    API_Guid next = APINULLGuid;
    session.UpcomingGuid(next.hi, next.lo);
    p.elements.index.Prefetch(next);
    if (memo) {
        StoredMemo stored;
        if (GSErrCode err = MemoFromHandles(*memo, APIMemoMask_All, stored))
            return err;
        // The info string is copied on its own here because it is kept in ElemData beside the
        // stored memo, not within it.
        if (memo->elemInfoString)
            data->infoString = *memo->elemInfoString;
        if (GSErrCode err = CheckMemo(*element, stored))
            return err;
        data->SetMemo(std::move(stored));
    } else if (GSErrCode err = CheckMemo(*element, data->Memo())) {  // no memo: the empty one, never built here
        return err;
    }
    if (GSErrCode err = CheckHeader(p, record, data->db))
        return err;
    // The stamp is drawn after the checks, so an element refused by them uses none.
    record.header.modiStamp = ++Bump(p, step).stamp;
    // Derived from what is really stored, whatever the caller's header said.
    record.header.hasMemo = data->memo != nullptr;
    Normalise(record);
    // Copied now because the record is moved away on the next line.
    const API_Elem_Head head = data->elem.header;
    if (GSErrCode err = WriteNewElementIn(p, step, std::move(data)))
        return err;
    element->header = head;
    return NoError;
}

GSErrCode ACAPI_Element_Get(API_Element* element)
{
    if (auto f = Refused("ACAPI_Element_Get"))
        return *f;
    if (!element)
        return APIERR_BADPARS;
    // Only the GUID is read from the caller's record; everything else in it is overwritten by the
    // stored element.
    const ElemData* e = FindCurrent(element->header.guid);
    if (!e)
        return Missing(element->header.guid);
    *element = e->elem.Full();
    return NoError;
}

GSErrCode ACAPI_Element_GetMemo(const API_Guid& guid, API_ElementMemo* memo, UInt64 mask)
{
    if (auto f = Refused("ACAPI_Element_GetMemo"))
        return *f;
    if (!memo)
        return APIERR_BADPARS;
    const ElemData* e = FindCurrent(guid);
    if (!e)
        return Missing(guid);
    if (GSErrCode err = MemoToHandles(e->Memo(), mask, *memo))
        return err;
    // Handled apart from the handles because the string lives outside the stored memo. The new
    // object passes to the caller. If it cannot be allocated, the handles already made are
    // disposed of, so that the caller is not left with half a memo.
    if (mask & APIMemoMask_ElemInfoString) {
        memo->elemInfoString = new (std::nothrow) GS::UniString(e->infoString);
        if (!memo->elemInfoString) {
            ACAPI_DisposeElemMemoHdls(memo);
            return APIERR_MEMFULL;
        }
    }
    return NoError;
}

namespace {

// The changed copy of an element: masked fields, then the memo parts of memoMask.
GSErrCode Changed(const ElemData& old, const API_Element* values, const API_Element* mask,
                  const API_ElementMemo* memo, UInt64 memoMask, std::shared_ptr<ElemData>& out)
{
    // Work is done on a copy, so a failed check leaves the stored element alone and the undo log
    // can go on holding the old one.
    out = std::make_shared<ElemData>(old);
    // Both are needed for a field change. With either missing only the memo can change.
    if (values && mask)
        ApplyMask(*values, *mask, out->elem);
    if (memo) {
        StoredMemo parts;
        if (GSErrCode err = MemoFromHandles(*memo, memoMask, parts))
            return err;
        // Starts from the present memo, so parts outside memoMask survive. With only
        // APIMemoMask_AddPars set, the parameters are replaced while the coordinates stay.
        StoredMemo m = out->Memo();
        // The polygon arrays describe one outline together, so they are replaced as a set; mixing
        // old and new ones would leave their counts at odds.
        if (memoMask & APIMemoMask_Polygon) {
            m.coords = std::move(parts.coords);
            m.pends = std::move(parts.pends);
            m.parcs = std::move(parts.parcs);
            m.vertexIDs = std::move(parts.vertexIDs);
            m.edgeIDs = std::move(parts.edgeIDs);
            m.contourIDs = std::move(parts.contourIDs);
        }
        if (memoMask & APIMemoMask_EdgeTrims) {
            m.edgeTrims = std::move(parts.edgeTrims);
            m.edgePens = std::move(parts.edgePens);
        }
        if (memoMask & APIMemoMask_MeshPolyZ)
            m.meshPolyZ = std::move(parts.meshPolyZ);
        if (memoMask & APIMemoMask_MeshLevel) {
            m.meshLevelCoords = std::move(parts.meshLevelCoords);
            m.meshLevelEnds = std::move(parts.meshLevelEnds);
        }
        if (memoMask & APIMemoMask_AddPars)
            m.params = std::move(parts.params);
        if (memoMask & APIMemoMask_BezierDirs)
            m.bezierDirs = std::move(parts.bezierDirs);
        if (memoMask & APIMemoMask_TextContent) {
            m.textContent = std::move(parts.textContent);
            m.textLineStarts = std::move(parts.textLineStarts);
        }
        if (memoMask & APIMemoMask_Paragraph)
            m.paragraphs = std::move(parts.paragraphs);
        // Unlike the parts above, a missing string keeps the old one even when its bit is set.
        if ((memoMask & APIMemoMask_ElemInfoString) && memo->elemInfoString)
            out->infoString = *memo->elemInfoString;
        out->SetMemo(std::move(m));
    }
    // Checked after fields and memo are merged, since a change to either can break their
    // agreement. This runs even when no memo was given.
    if (GSErrCode err = CheckMemo(out->elem, out->Memo()))
        return err;
    if (GSErrCode err = CheckHeader(GetProject(), out->elem, out->db, &old.elem.header))
        return err;
    out->elem.header.hasMemo = out->memo != nullptr;
    // Raised last, once every check has passed. The canonical form is made after it, on the
    // finished record.
    out->elem.header.modiStamp = NextStamp();
    Normalise(out->elem);
    return NoError;
}

}  // namespace

GSErrCode ACAPI_Element_Change(API_Element* element, const API_Element* mask, const API_ElementMemo* memo,
                               UInt64 memoMask, bool /*withDel*/)
{
    if (auto f = Refused("ACAPI_Element_Change"))
        return *f;
    if (!element)
        return APIERR_BADPARS;
    if (!kvhost::undo::InCommand())
        return APIERR_NEEDSUNDOSCOPE;
    const ElemData* old = FindCurrent(element->header.guid);
    if (!old)
        return Missing(element->header.guid);
    // Judged on the stored element, before the mask is applied, so values in the caller's record
    // have no say in it.
    if (!IsEditable(*old))
        return APIERR_NOTEDITABLE;
    std::shared_ptr<ElemData> changed;
    if (GSErrCode err = Changed(*old, element, mask, memo, memoMask, changed))
        return err;
    *element = changed->elem;
    // The caller's record was refreshed with the merged result just before, while `changed` still
    // owned it.
    WriteElement(element->header.guid, std::move(changed), APINotifyElement_Change);
    return NoError;
}

GSErrCode ACAPI_Element_ChangeParameters(const GS::Array<API_Guid>& elemGuids, const API_Element* defPars,
                                         const API_ElementMemo* defMemo, const API_Element* mask)
{
    if (auto f = Refused("ACAPI_Element_ChangeParameters"))
        return *f;
    if (!kvhost::undo::InCommand())
        return APIERR_NEEDSUNDOSCOPE;
    // Every element is checked before any is changed.
    std::vector<std::shared_ptr<ElemData>> changed;
    // The mask follows from what defMemo carries: only parameters and the info string can be
    // spread over several elements. With neither present it is 0, and no memo is passed on.
    const UInt64 memoMask = (defMemo && defMemo->params ? APIMemoMask_AddPars : 0) |
                            (defMemo && defMemo->elemInfoString ? APIMemoMask_ElemInfoString : 0);
    for (const API_Guid& guid : elemGuids) {
        const ElemData* old = FindCurrent(guid);
        if (!old)
            return Missing(guid);
        if (!IsEditable(*old))
            return APIERR_NOTEDITABLE;
        // One element whose type has no parameters refuses the whole list.
        if ((memoMask & APIMemoMask_AddPars) && !FindType(old->elem.header.typeID)->params)
            return APIERR_BADELEMENTTYPE;
        std::shared_ptr<ElemData> c;
        // Each pass draws a stamp, so a list that fails part of the way has used some stamps but
        // stored nothing. A GUID listed twice gives two copies, both built from the original
        // element, and the second write replaces the first.
        if (GSErrCode err = Changed(*old, defPars, mask, memoMask ? defMemo : nullptr, memoMask, c))
            return err;
        changed.push_back(std::move(c));
    }
    for (auto& c : changed) {
        // Copied first because `c` is moved in the same call that needs the GUID.
        const API_Guid guid = c->elem.header.guid;
        WriteElement(guid, std::move(c), APINotifyElement_Change);
    }
    return NoError;
}

// Checks the whole list before removing anything, so one missing or locked element leaves all of
// them in place. Links are removed before the elements.
GSErrCode ACAPI_Element_Delete(const GS::Array<API_Guid>& elemGuids)
{
    if (auto f = Refused("ACAPI_Element_Delete"))
        return *f;
    if (!kvhost::undo::InCommand())
        return APIERR_NEEDSUNDOSCOPE;
    Project& p = GetProject();
    std::unordered_set<API_Guid, GuidHash> doomed;
    for (const API_Guid& guid : elemGuids) {
        const ElemData* e = FindCurrent(guid);
        if (!e)
            return Missing(guid);
        if (!IsEditable(*e))
            return APIERR_NOTEDITABLE;
        doomed.insert(guid);
    }
    // Links die with either of their elements.
    std::vector<LinkKey> deadLinks;
    // Keys are collected first because Put would alter the map while it is being walked.
    for (const auto& [key, rec] : p.links.map)
        if (doomed.count(key.target) || doomed.count(key.op))
            deadLinks.push_back(key);
    for (const LinkKey& key : deadLinks) {
        // The link's old value must be logged before Put clears it.
        kvhost::undo::Remember<Links, LinkKeyHash>(p.links, key);
        p.links.Put(key, std::nullopt);
    }
    // A GUID listed twice is already gone the second time, and this test keeps it from being
    // deleted and reported again.
    for (const API_Guid& guid : elemGuids)
        if (p.elements.Read(guid))
            WriteElement(guid, nullptr, APINotifyElement_Delete);
    return NoError;
}

GSErrCode ACAPI_Element_GetDefaults(API_Element* element, API_ElementMemo* memo)
{
    if (auto f = Refused("ACAPI_Element_GetDefaults"))
        return *f;
    if (!element || !FindType(element->header.typeID))
        return element ? APIERR_BADELEMENTTYPE : APIERR_BADPARS;
    Project& p = GetProject();
    auto it = p.defaults.find({element->header.typeID, element->header.variationID});
    // No default was stored for this type and variation, so the built-in one is given, with a
    // zeroed memo whose handles are all null.
    if (it == p.defaults.end()) {
        *element = BuiltInDefault(element->header.typeID, element->header.variationID);
        if (memo)
            std::memset(memo, 0, sizeof *memo);
        return NoError;
    }
    // The memo is converted first, so that a failure leaves the caller's element untouched.
    if (memo)
        if (GSErrCode err = MemoToHandles(it->second.memo, APIMemoMask_All, *memo))
            return err;
    *element = it->second.elem;
    // The stored story is replaced by the active one, which matches what BuiltInDefault gives.
    element->header.floorInd = p.actStory;
    return NoError;
}

GSErrCode ACAPI_Element_ChangeDefaults(API_Element* element, API_ElementMemo* memo, const API_Element* mask)
{
    if (auto f = Refused("ACAPI_Element_ChangeDefaults"))
        return *f;
    if (!element || !FindType(element->header.typeID))
        return element ? APIERR_BADELEMENTTYPE : APIERR_BADPARS;
    Project& p = GetProject();
    const std::pair<Int32, UInt32> key{element->header.typeID, element->header.variationID};
    // Changes gather in this local record and reach the project only at the end, so an early
    // return leaves the old default in force. No undo command is needed here, and nothing is
    // logged.
    DefaultRec rec;
    auto it = p.defaults.find(key);
    if (it != p.defaults.end())
        rec = it->second;
    else
        rec.elem = BuiltInDefault(element->header.typeID, element->header.variationID);
    API_Element full;
    ACAPI_ELEMENT_MASK_SETFULL(full);
    // Without a mask every field is taken from the caller.
    ApplyMask(*element, mask ? *mask : full, rec.elem);
    if (!LayerExists(rec.elem.header.layer))
        return APIERR_BADINDEX;
    // Parameters are the only memo part kept in a default; other parts the caller passes are
    // ignored.
    if (memo && memo->params) {
        StoredMemo parts;
        if (GSErrCode err = MemoFromHandles(*memo, APIMemoMask_AddPars, parts))
            return err;
        rec.memo.params = std::move(parts.params);
    }
    Normalise(rec.elem);
    p.defaults[key] = std::move(rec);
    return NoError;
}

namespace {

// Each set flag can only narrow the result: an element must meet all of them, and no flags with
// the generic variation lets everything through. The caller has already settled the type and the
// database.
bool PassesFilter(const ElemData& e, API_ElemFilterFlags flags, API_ElemVariationID variation)
{
    const Project& p = GetProject();
    if (variation != APIVarId_Generic && e.elem.header.variationID != variation)
        return false;
    if ((flags & APIFilt_IsEditable) && !IsEditable(e))
        return false;
    if ((flags & APIFilt_OnVisLayer) && !LayerVisible(e.elem.header.layer))
        return false;
    // The active story restricts the floor plan only; elements of view databases pass whatever
    // their story index.
    if ((flags & APIFilt_OnActFloor) && e.db.type == APIWind_FloorPlanID && e.elem.header.floorInd != p.actStory)
        return false;
    // Decided by element type alone, without looking at geometry.
    if (flags & APIFilt_In3D) {
        switch (e.elem.header.typeID) {
        case API_WallID: case API_ColumnID: case API_BeamID: case API_WindowID: case API_DoorID:
        case API_ObjectID: case API_LampID: case API_SlabID: case API_RoofID: case API_MeshID: case API_ZoneID:
            break;
        default: return false;
        }
    }
    if ((flags & APIFilt_IsIndependent) &&
        (e.elem.header.groupGuid != APINULLGuid || e.elem.header.hotlinkGuid != APINULLGuid))
        return false;
    return true;
}

}  // namespace

GSErrCode ACAPI_Element_GetElemList(API_ElemTypeID typeID, GS::Array<API_Guid>* elemList,
                                    API_ElemFilterFlags filterBits, API_ElemVariationID variationID,
                                    const API_Guid& /*renovationFilterGuid*/)
{
    if (auto f = Refused("ACAPI_Element_GetElemList"))
        return *f;
    if (!elemList)
        return APIERR_BADPARS;
    // The caller's old entries are dropped rather than added to.
    elemList->Clear();
    Project& p = GetProject();
    // Most lists filter by type and database alone: those read no element.
    const bool plain = filterBits == APIFilt_None && variationID == APIVarId_Generic;
    p.elements.ForEachSlot([&](const Elements::Slot& s) {
        // The slot carries its own copy of database and type, set by ExchangeAt, so unsuitable
        // elements are skipped without loading them.
        if (s.db != p.current)
            return;
        // The zombie type as an argument asks for elements of every type.
        if (typeID != API_ZombieElemID && s.type != typeID)
            return;
        if (plain || PassesFilter(*s.ptr, filterBits, variationID))
            elemList->Push(s.guid);
    });
    return NoError;
}

bool ACAPI_Element_Filter(const API_Guid& guid, API_ElemFilterFlags filterBits, API_ElemVariationID variationID,
                          const API_Guid& /*renovationFilterGuid*/)
{
    if (Refused("ACAPI_Element_Filter"))
        return false;
    // An element that is missing or in another database simply fails the filter; no error code can
    // be returned here.
    const ElemData* e = FindCurrent(guid);
    return e && PassesFilter(*e, filterBits, variationID);
}

// Writes the user data block of an element, replacing the bytes, version, sign and flags together.
// A block of size zero is accepted.
GSErrCode ACAPI_Element_SetUserData(const API_Elem_Head* head, const API_UserData* userData)
{
    if (auto f = Refused("ACAPI_Element_SetUserData"))
        return *f;
    if (!head || !userData || !userData->dataHdl)
        return APIERR_BADPARS;
    kvhost::undo::Step* step = kvhost::undo::CurrentStep();
    if (!step)
        return APIERR_NEEDSUNDOSCOPE;
    Project& p = GetProject();
    // One search: an import writes the record of the element it has just made, and every
    // step below goes by its slot.
    const std::size_t at = p.elements.Find(head->guid);
    // Find adds no slot for an unknown GUID, so a refused call leaves the store as it was.
    if (at == Elements::npos)
        return Missing(head->guid);
    Elements::Slot& slot = p.elements.slots[at];
    if (!slot.ptr || slot.ptr->db != p.current)
        return Missing(head->guid);
    const GSSize n = BMGetHandleSize(userData->dataHdl);
    if (n < 0)
        return APIERR_BADPARS;
    // User data rides along with the element: no event and no new stamp, so
    // a stamp recorded in the block still matches the element.
    step->LogFor<Elements, GuidHash>(p.elements).RememberAt(Elements::Pos(at));
    // An element made in this command and held by no undo step is changed in
    // place rather than copied; its block takes the new bytes where it is.
    std::shared_ptr<ElemData> changed;
    ElemData* target = nullptr;
    // The log entry must come before this count is read. If the log holds the current record, the
    // count is at least 2 and the copy branch keeps the old bytes for undo. The const_cast is
    // allowed because records are created as non-const objects.
    if (slot.ptr.use_count() == 1) {
        target = const_cast<ElemData*>(slot.ptr.get());
    } else {
        changed = std::make_shared<ElemData>(*slot.ptr);
        target = changed.get();
    }
    // The bytes first: a block that cannot take them is left as it was.
    auto fill = [&](UserBlock& block) {
        block.Assign(*userData->dataHdl, std::size_t(n));
        block.version = userData->dataVersion;
        block.sign = userData->platformSign;
        block.flags = userData->flags;
    };
    target->userData.Write(fill);
    // Only a copy has to be put into the store; a record filled in place is there already. The
    // false argument keeps the tracker from noting an event.
    if (changed)
        WriteElement(head->guid, std::move(changed), APINotifyElement_Change, nullptr, false);
    return NoError;
}

GSErrCode ACAPI_Element_GetUserData(const API_Elem_Head* head, API_UserData* userData, UInt32 /*flags*/)
{
    if (auto f = Refused("ACAPI_Element_GetUserData"))
        return *f;
    if (!head || !userData)
        return APIERR_BADPARS;
    // Add-ons ask for the user data of 10^5 elements in list order (the heads of an import's
    // events): the slot after the one read last is tried first, and of the element some places
    // on only the line that holds its user data is loaded, not its whole header.
    const Project& p = GetProject();
    const Elements& store = p.elements;
    const API_Guid& guid = head->guid;
    std::size_t at = Elements::npos;
    // A guess that is accepted only if the GUID matches, so a wrong one costs a comparison and
    // falls back to Find. If slot 7 was read last, slot 8 is tried, and on a match the user data
    // of slot 24 is loaded ahead.
    if (store.lastValid && store.lastSlot + 1 < store.slots.size() && store.slots[store.lastSlot + 1].guid == guid) {
        at = store.lastSlot + 1;
        // Key and slot must be updated together, as Make trusts the pair without checking it
        // against the slots.
        store.lastKey = guid;
        store.lastSlot = at;
        constexpr std::size_t kAhead = 16;
        if (at + kAhead < store.slots.size())
            if (const ElemData* next = store.slots[at + kAhead].ptr.get())
                kvhost::PrefetchLine(&next->userData, true);
    } else {
        at = store.Find(guid);
    }
    // A matching slot can still be empty after a removal, so the pointer is tested as well as the
    // position.
    const Elements::Slot* slot = at == Elements::npos ? nullptr : &store.slots[at];
    if (!slot || !slot->ptr || slot->db != p.current)
        return Missing(guid);
    const ElemData* e = slot->ptr.get();
    if (!e->userData)
        return APIERR_NOUSERDATA;
    // Each call gives the caller a new handle to own. It is made before the output is filled in,
    // so a lack of memory leaves userData unchanged.
    GSHandle h = e->userData->NewHandle();
    if (!h)
        return APIERR_MEMFULL;
    userData->dataVersion = e->userData->version;
    userData->platformSign = e->userData->sign;
    userData->filler = 0;
    userData->flags = e->userData->flags;
    userData->dataHdl = h;
    return NoError;
}

GSErrCode ACAPI_Element_DeleteUserData(const API_Elem_Head* head)
{
    if (auto f = Refused("ACAPI_Element_DeleteUserData"))
        return *f;
    if (!head)
        return APIERR_BADPARS;
    if (!kvhost::undo::InCommand())
        return APIERR_NEEDSUNDOSCOPE;
    const ElemData* old = FindCurrent(head->guid);
    if (!old)
        return Missing(head->guid);
    if (!old->userData)
        return APIERR_NOUSERDATA;
    // Works on a copy, so a record held for undo keeps its block. As in SetUserData, neither an
    // event nor a new stamp results.
    auto changed = std::make_shared<ElemData>(*old);
    changed->userData.reset();
    WriteElement(head->guid, std::move(changed), APINotifyElement_Change, nullptr, false);
    return NoError;
}

namespace {

struct NeigRow {
    API_ElemTypeID type;
    API_NeigID neig;
    Int32 index;
};

// Neig code and part index of each element type; the codes between one type's
// code and the next belong to that type's parts.
constexpr NeigRow kNeigs[] = {
    {API_WallID, 1, 1},          {API_ColumnID, 5, 0},         {API_BeamID, 6, 1},
    {API_WindowID, 10, 0},       {API_DoorID, 12, 0},          {API_ObjectID, 13, 1},
    {API_LampID, 14, 1},         {API_SlabID, 15, 1},          {API_RoofID, 17, 1},
    {API_MeshID, 21, 1},         {API_DimensionID, 27, 1},     {API_RadialDimensionID, 28, 1},
    {API_LevelDimensionID, 29, 1}, {API_AngleDimensionID, 31, 1}, {API_TextID, 32, 1},
    {API_LabelID, 33, 1},        {API_ZoneID, 34, 1},          {API_HatchID, 38, 1},
    {API_LineID, 40, 1},         {API_PolyLineID, 42, 1},      {API_ArcID, 44, 1},
    {API_CircleID, 46, 1},       {API_SplineID, 48, 1},        {API_HotspotID, 50, 1},
    {API_CutPlaneID, 51, 1},     {API_CameraID, 53, 1},        {API_SectElemID, 55, 1},
    {API_DrawingID, 77, 1},      {API_PictureID, 57, 1},       {API_DetailID, 58, 1},
    {API_ElevationID, 88, 1},    {API_InteriorElevationID, 91, 1}, {API_WorksheetID, 84, 1},
    {API_ElemTypeID(37), 97, 1}, {API_ElemTypeID(38), 101, 1}, {API_ElemTypeID(39), 105, 1},
    {API_ElemTypeID(40), 108, 1}, {API_ElemTypeID(41), 110, 1}, {API_ElemTypeID(42), 112, 1},
    {API_ElemTypeID(43), 114, 1}, {API_ElemTypeID(44), 117, 0}, {API_ElemTypeID(45), 122, 1},
};
// Upper bound for the last range in the table. Without it, every code above 122 would be taken for
// a part of type 45.
constexpr API_NeigID kLastNeig = 125;

}  // namespace

// Either output may be null when it is not wanted. For a type without a row the result is false
// and the outputs keep their values.
bool kvhost::db::NeigOfElemType(API_ElemTypeID typeID, API_NeigID* neigID, Int32* inIndex)
{
    for (const NeigRow& r : kNeigs)
        if (r.type == typeID) {
            if (neigID)
                *neigID = r.neig;
            if (inIndex)
                *inIndex = r.index;
            return true;
        }
    return false;
}

GSErrCode ACAPI_Goodies_NeigIDToElemType(API_NeigID neigID, API_ElemTypeID* typeID)
{
    if (auto f = Refused("ACAPI_Goodies_NeigIDToElemType"))
        return *f;
    if (!typeID || neigID < 1 || neigID > kLastNeig)
        return APIERR_BADPARS;
    // Finds the row with the largest code not above neigID. Code 8 lies past the beam's 6 and
    // short of the window's 10, so it gives a beam. The rows are not sorted by code, so all of
    // them have to be looked at.
    const NeigRow* best = nullptr;
    for (const NeigRow& r : kNeigs)
        if (r.neig <= neigID && (!best || r.neig > best->neig))
            best = &r;
    if (!best)
        return APIERR_BADPARS;
    *typeID = best->type;
    return NoError;
}

GSErrCode ACAPI_Element_AttachObserver(const API_Guid& guid, UInt32 /*notifyFlags*/)
{
    if (auto f = Refused("ACAPI_Element_AttachObserver"))
        return *f;
    // Attaching needs no undo command; a GUID the store will not observe is reported as a bad ID.
    if (!GetProject().elements.Observe(guid))
        return APIERR_BADID;
    return NoError;
}

GSErrCode ACAPI_Database_GetElementInfoString(const API_Guid* guid, GS::UniString* infoString)
{
    if (auto f = Refused("ACAPI_Database_GetElementInfoString"))
        return *f;
    if (!guid || !infoString)
        return APIERR_BADPARS;
    // The element must be in the current database, as with ACAPI_Element_Get; an element without a
    // text gives whatever its infoString holds, not an error.
    const ElemData* e = FindCurrent(*guid);
    if (!e)
        return Missing(*guid);
    *infoString = e->infoString;
    return NoError;
}
