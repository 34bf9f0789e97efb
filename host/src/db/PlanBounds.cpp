// The extent of elements in plan and the zoom that fits a window to them.
#include "db/PlanBounds.h"

#include "API/Database.h"
#include "API/HostErrors.h"
#include "Project.h"
#include "Session.h"

namespace kvhost::db {

std::size_t LevelPointCount(const API_MeshType& mesh, const StoredMemo& m)
{
    const std::size_t counted = std::size_t(std::max(mesh.levelLines.nCoords, Int32(0)));
    return std::min(counted, m.meshLevelCoords ? m.meshLevelCoords->size() : 0);
}

namespace {

// The bytes of a type's part the extent reads.
std::size_t PartReadFor(API_ElemTypeID type)
{
    switch (type) {
    case API_HotspotID: return sizeof(API_HotspotType);
    case API_LineID: return sizeof(API_LineType);
    case API_ArcID:
    case API_CircleID: return sizeof(API_ArcType);
    case API_ObjectID:
    case API_LampID: return sizeof(API_ObjectType);
    case API_TextID: return sizeof(API_TextType);
    case API_MeshID: return sizeof(API_MeshType);
    default: return 0;
    }
}

// `type`: the record's, as its slot tells it.
template <class Record>
void AddRecordBounds(API_ElemTypeID type, const Record& el, const StoredMemo& memo, Bounds& b)
{
    switch (type) {
    case API_HotspotID: b.Add(el.hotspot().pos.x, el.hotspot().pos.y); break;
    case API_LineID: b.Add(el.line().begC.x, el.line().begC.y); b.Add(el.line().endC.x, el.line().endC.y); break;
    case API_ArcID:
    case API_CircleID: {
        const double r = el.arc().r;
        b.Add(el.arc().origC.x - r, el.arc().origC.y - r);
        b.Add(el.arc().origC.x + r, el.arc().origC.y + r);
        break;
    }
    case API_ObjectID:
    case API_LampID: b.Add(el.object().pos.x, el.object().pos.y); break;
    case API_TextID: b.Add(el.text().loc.x, el.text().loc.y); break;
    default: break;
    }
    if (memo.coords)
        for (std::size_t i = 1; i < memo.coords->size(); ++i)
            b.Add((*memo.coords)[i].x, (*memo.coords)[i].y);
    if (type == API_MeshID && memo.meshLevelCoords)
        for (std::size_t i = 0; i < LevelPointCount(el.mesh(), memo); ++i)
            b.Add((*memo.meshLevelCoords)[i].c.x, (*memo.meshLevelCoords)[i].c.y);
}

void AddTypedBounds(API_ElemTypeID type, const ElemData& e, Bounds& b)
{
    // The stored part is read in place when it holds what is read; building the full record
    // would copy and clear a whole record for each element.
    const StoredElement& el = e.elem;
    if (el.PartSize() >= PartReadFor(type))
        AddRecordBounds(type, el, e.Memo(), b);
    else
        AddRecordBounds(type, el.Full(), e.Memo(), b);
}

}  // namespace

void AddPlanBounds(const ElemData& e, Bounds& b) { AddTypedBounds(e.elem.header.typeID, e, b); }

Bounds PlanBoundsOf(const Elements& elements, const DbRef& db)
{
    // The slot tells the database and the type without a read of the element; the elements
    // of 10^5 points lie spread over the heap, so the record of one some slots on is loaded
    // while this one is taken in: the lines after its header, to the memo's place.
    constexpr std::size_t kAhead = 16;
    Bounds b;
    const auto& slots = elements.slots;
    const std::size_t n = slots.size();
    for (std::size_t at = 0; at < n; ++at) {
        if (at + kAhead < n) {
            const Elements::Slot& next = slots[at + kAhead];
            if (next.db == db)
                if (const ElemData* e = next.ptr.get()) {
                    const char* from = reinterpret_cast<const char*>(&e->elem.header + 1);
                    const char* to = reinterpret_cast<const char*>(&e->memo) + sizeof(void*);
                    for (const char* at = from; at < to; at += 64)
                        PrefetchLine(at, true);
                    PrefetchLine(to - 1, true);
                }
        }
        const Elements::Slot& s = slots[at];
        if (s.ptr && s.db == db)
            AddTypedBounds(s.type, *s.ptr, b);
    }
    return b;
}

}  // namespace kvhost::db
