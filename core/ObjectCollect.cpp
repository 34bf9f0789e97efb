// BaseCls: a feature's objects found from one another, turned into the selection of their
// result objects, and detached from their terrain.
#include "Object.h"
#include "ObjectLP.h"
#include "Utils.h"

#include "QM_General.h"
#include "QM_Selection.h"

#include "API/Selection.h"
#include "GS/Array.h"

#include <cstring>

namespace {

// Either form of list: its element and the kind its link record is read as.
API_Element& ElementOf(API_Element& e) { return e; }
API_Element& ElementOf(ElemData& e) { return e.element; }
Entities KindOf(API_Element const&, Entities kind) { return kind; }
Entities KindOf(ElemData const& e, Entities) { return e.kind; }
void MakeItem(API_Element& item, API_Element const& e, Entities) { item = e; }
void MakeItem(ElemData& item, API_Element const& e, Entities kind) { item = {e, kind}; }

template <class Item>
bool Holds(QM_List<Item>& list, API_Guid const& guid)
{
    for (QM_Long i = 0; i < list.count; ++i)
        if (ElementOf((*list.handle)[i]).header.guid == guid)
            return true;
    return false;
}

bool ReadElement(API_Guid const& guid, API_Element& element)
{
    std::memset(&element, 0, sizeof element);
    element.header.guid = guid;
    return ACAPI_Element_Get(&element) == NoError;
}

template <class Item>
bool CollectSiblings(QM_List<Item>& objects, Entities kind)
{
    const QM_Long members = objects.count;
    for (QM_Long i = 0; i < members; ++i) {
        // A copy: the list may move while it grows.
        Item member = (*objects.handle)[i];
        const Entities memberKind = KindOf(member, kind);
        UserData record;
        if (!record.IsEntity(memberKind, ElementOf(member).header, false))
            return false;
        for (QM_String const* id : {&record.resultID, &record.cutID, &record.fillID}) {
            const API_Guid guid = QM_General::StringToGuid(*id);
            if (guid == APINULLGuid || Holds(objects, guid))
                continue;
            API_Element found;
            if (!ReadElement(guid, found))
                return false;
            Item item;
            MakeItem(item, found, memberKind);
            if (!objects.Append(item))
                return false;
        }
    }
    return true;
}

template <class Item>
bool UnlinkAll(QM_List<Item>& objects, Entities kind, QM_List<API_Element>& terrains)
{
    const QM_Long members = objects.count;
    for (QM_Long i = 0; i < members; ++i) {
        Item member = (*objects.handle)[i];
        API_Element& object = ElementOf(member);
        BaseIDLP lp(KindOf(member, kind));
        QM_String role;
        API_Guid terrain = APINULLGuid;
        if (!lp.GetOperator(object, role) || !lp.GetAttachTerrain(lp.kind, object.header, terrain, false))
            return false;
        if (IsRole(role, "result")) {
            if (!lp.UnlinkAttachEntities(object, lp.kind) || !lp.SetShow2D(object, 1))
                return false;
        } else {
            GS::Array<API_Guid> one;
            one.Push(object.header.guid);
            if (ACAPI_Element_Delete(one) != NoError)
                return false;
        }
        if (terrain == APINULLGuid || Holds(terrains, terrain))
            continue;
        API_Element mesh;
        if (!ReadElement(terrain, mesh) || !terrains.Append(mesh))
            return false;
    }
    return true;
}

}  // namespace

bool BaseCls::GetAllObjs(QM_List<API_Element>& objects, Entities kind)
{
    return CollectSiblings(objects, kind);
}

bool BaseCls::GetAllObjs(QM_List<ElemData>& objects)
{
    return CollectSiblings(objects, Entity_Global);
}

bool BaseCls::Results(QM_List<API_Element>& objects, Entities kind)
{
    bool threeD = false;
    (void)FrontIs3D(threeD);  // a window the host cannot name is no 3D window
    (void)ACAPI_Element_Select(nullptr, 0, false);  // deselecting cannot fail in a way that matters here
    return OnFloorPlan(threeD, [&] {
        if (!GetAllObjs(objects, kind))
            return false;
        QM_List<LayerState> states;
        gLayer.SetVisibleUnlock(objects, states, true);
        bool ok = true;
        BaseIDLP lp(kind);
        for (QM_Long i = 0; ok && i < objects.count;) {
            QM_String role;
            ok = lp.GetOperator((*objects.handle)[i], role);
            if (ok && !IsRole(role, "result"))
                objects.DeleteData(i);
            else
                ++i;
        }
        if (ok) {
            API_Neig** neigs = nullptr;
            ok = QM_Selection::ToNeigsPriv(objects, &neigs) &&
                 ACAPI_Element_Select(neigs, Int32(objects.count), true) == NoError;
            HandleGuard freed(reinterpret_cast<GSHandle>(neigs));
        }
        gLayer.SetState(states);
        return ok;
    });
}

bool BaseCls::Unlink(QM_List<API_Element>& objects, Entities kind, QM_List<API_Element>& terrains)
{
    return UnlinkAll(objects, kind, terrains);
}

bool BaseCls::Unlink(QM_List<ElemData>& objects, QM_List<API_Element>& terrains)
{
    return UnlinkAll(objects, Entity_Global, terrains);
}
