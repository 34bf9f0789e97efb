// The selection of the current database: reading it and selecting by neigs.
#include "db/Store.h"

#include "GS/GSMemory.h"
#include "Session.h"

#include <algorithm>
#include <charconv>
#include <cstring>

using namespace kvhost::db;

namespace kvhost::db {

std::size_t GuidSet::SlotOf(const API_Guid& guid) const { return elements_.SlotOf(guid); }

const API_Guid& GuidSet::GuidOf(UInt32 slot) const { return elements_.slots[slot].guid; }

bool GuidSet::Insert(const API_Guid& guid)
{
    const std::size_t slot = SlotOf(guid);
    return slot != kNoSlot && InsertAt(slot);
}

bool GuidSet::Contains(const API_Guid& guid) const
{
    // Every element deleted goes through here: an empty selection asks the store nothing.
    return !itemSlots_.empty() && PosOf(SlotOf(guid)) != 0;
}

bool GuidSet::Erase(const API_Guid& guid)
{
    if (itemSlots_.empty())
        return false;
    const std::size_t slot = SlotOf(guid);
    const UInt32 pos1 = PosOf(slot);
    if (pos1 == 0)
        return false;
    posOfSlot_.Set(slot, 0);
    for (std::size_t k = pos1; k < itemSlots_.size(); ++k) {
        itemSlots_[k - 1] = itemSlots_[k];
        posOfSlot_.Set(itemSlots_[k - 1], UInt32(k));
    }
    TruncateTo(itemSlots_.size() - 1);
    return true;
}

}  // namespace kvhost::db

namespace {

// The 3D window shows the floor plan's model, so its selection is that of the
// floor plan's elements.
DbRef SelectionDb()
{
    const Project& p = GetProject();
    return p.current.type == APIWind_3DModelID ? DbRef{APIWind_FloorPlanID, 0} : p.current;
}

// The element itself, not a share of it: an import asks once per point.
const ElemData* FindSelectable(const Project& p, const DbRef& db, const API_Guid& g)
{
    const ElemData* e = p.elements.Read(g).get();
    return e && e->db == db ? e : nullptr;
}

const ElemData* FindSelectable(const API_Guid& g) { return FindSelectable(GetProject(), SelectionDb(), g); }

}  // namespace

GSErrCode ACAPI_Selection_Get(API_SelectionInfo* selectionInfo, GS::Array<API_Neig>* selNeigs, bool onlyEditable,
                              bool /*ignorePartialSelection*/, Int32 /*relativePosToMarquee*/)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Selection_Get"))
        return *f;
    if (!selectionInfo)
        return APIERR_BADPARS;
    std::memset(selectionInfo, 0, sizeof *selectionInfo);
    if (selNeigs)
        selNeigs->Clear();
    Project& p = GetProject();
    Int32 n = 0, nEdit = 0;
    for (const API_Guid& g : p.selection) {
        const ElemData* e = FindSelectable(g);
        if (!e)
            continue;
        ++n;
        const bool editable = IsEditable(*e);
        nEdit += editable;
        if (selNeigs && (editable || !onlyEditable)) {
            API_Neig neig{};
            neig.guid = g;
            NeigOfElemType(e->elem.header.typeID, &neig.neigID, &neig.inIndex);
            selNeigs->Push(neig);
        }
    }
    if (n == 0 && p.marquee.empty())
        return APIERR_NOSEL;
    selectionInfo->typeID = n > 0 ? API_SelElems : API_MarqueePoly;
    selectionInfo->sel_nElem = n;
    selectionInfo->sel_nElemEdit = nEdit;
    if (!p.marquee.empty()) {
        GSHandle h = BMAllocateHandle(GSSize((p.marquee.size() + 1) * sizeof(API_Coord)), ALLOCATE_CLEAR, 0);
        if (!h) {
            if (selNeigs)
                selNeigs->Clear();
            return APIERR_MEMFULL;
        }
        std::memcpy(*h + sizeof(API_Coord), p.marquee.data(), p.marquee.size() * sizeof(API_Coord));
        selectionInfo->marquee.coords = reinterpret_cast<API_Coord**>(h);
        selectionInfo->marquee.nCoords = Int32(p.marquee.size());
    }
    return NoError;
}

GSErrCode ACAPI_Element_Select(API_Neig** selNeig, Int32 nItem, bool add)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Element_Select"))
        return *f;
    Project& p = GetProject();
    if (nItem < 0 || (nItem > 0 && !selNeig))
        return APIERR_BADPARS;
    if (nItem == 0) {
        if (!add) {
            p.selection.Clear();
            kvhost::Record("ACAPI_Element_Select", "clear");
        }
        return NoError;
    }
    if (BMGetHandleSize(reinterpret_cast<GSConstHandle>(selNeig)) < GSSize(nItem * sizeof(API_Neig)))
        return APIERR_BADPARS;
    // Every neig must name an element of the current database; nothing is selected unless
    // all do. A run of points just made lies in the order of the store, so each is found
    // next to the one before without the index.
    const DbRef db = SelectionDb();
    const API_Neig* neigs = *selNeig;
    bool grouped = false;
    // The slots found, for the insert; kept from call to call (the host runs on one thread).
    static std::vector<UInt32> slots;
    slots.clear();
    const auto& stored = p.elements.slots;
    std::size_t last = Elements::npos;
    for (Int32 i = 0; i < nItem; ++i) {
        // The slot tells whether the element lives and in which database; only its group is
        // read from the element. Points just made are in the slots after the one before,
        // whose records are still at hand: nothing is loaded ahead for them.
        const API_Guid& guid = neigs[i].guid;
        std::size_t at = last + 1;
        if (last == Elements::npos || at >= stored.size() || stored[at].guid != guid || !stored[at].ptr)
            at = p.elements.LiveSlot(guid);
        last = at;
        if (at == Elements::npos || stored[at].db != db)
            return APIERR_BADID;
        slots.push_back(UInt32(at));
        if (stored[at].ptr->elem.header.groupGuid != APINULLGuid) {
            API_Guid top;
            if (!TopGroup(neigs[i].guid, top))
                return APIERR_CIRCULARREF;
            grouped = true;
        }
    }
    if (!grouped) {
        if (add)
            for (Int32 i = 0; i < nItem; ++i)
                (void)p.selection.InsertAt(slots[std::size_t(i)]);
        else
            for (Int32 i = 0; i < nItem; ++i)
                (void)p.selection.Erase(neigs[i].guid);
    } else {
        // A grouped element is selected with its whole outermost group. The list is kept
        // from call to call (the host runs on one thread).
        static std::vector<API_Guid> guids;
        guids.clear();
        for (Int32 i = 0; i < nItem; ++i) {
            const API_Guid g = neigs[i].guid;
            API_Guid top = g;
            if (FindSelectable(p, db, g)->elem.header.groupGuid != APINULLGuid)
                (void)TopGroup(g, top);  // no cycle: the first pass found none
            guids.push_back(g);
            if (top != g)
                p.elements.ForEach([&](const ElemPtr& e) {
                    const API_Guid member = e->elem.header.guid;
                    API_Guid memberTop;
                    if (member != g && e->db == db && TopGroup(member, memberTop) && memberTop == top)
                        guids.push_back(member);
                });
        }
        for (const API_Guid& g : guids) {
            if (add)
                (void)p.selection.Insert(g);
            else
                (void)p.selection.Erase(g);
        }
    }
    char detail[32];
    const std::size_t verb = add ? 4 : 7;
    std::memcpy(detail, add ? "add " : "remove ", verb);
    const auto end = std::to_chars(detail + verb, detail + sizeof detail, nItem).ptr;
    kvhost::Record("ACAPI_Element_Select", std::string_view(detail, std::size_t(end - detail)));
    return NoError;
}
