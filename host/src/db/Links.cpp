// Solid-element links as records; the bodies they make belong to the 3D model.
#include "db/Store.h"

#include "Session.h"

#include <algorithm>
#include <tuple>

using namespace kvhost::db;

namespace {

// Keeps links between a target and an operator element as records keyed by that pair, and answers
// queries about them. Create and Remove need an open undo command and call Remember on the key
// before they Put the change. The queries read the same table through FindLink or Partners and do
// not ask for a command. Each service first asks Refused for a failure set for its name, and
// returns that code before it looks at its arguments.
std::optional<GSErrCode> Refused(const char* service) { return kvhost::InjectedFailure(service); }

bool TakesPart(API_ElemTypeID type)
{
    switch (type) {
    case API_WallID: case API_ColumnID: case API_BeamID: case API_ObjectID: case API_LampID:
    case API_SlabID: case API_RoofID: case API_MeshID:
        return true;
    default:
        return false;
    }
}

bool ValidOperation(API_SolidOperationID op)
{
    // There is no default case: a value that matches none, such as a cast integer, reaches the
    // final return and is refused.
    switch (op) {
    case APISolid_Substract: case APISolid_SubstUp: case APISolid_SubstDown: case APISolid_Intersect:
    case APISolid_Add:
        return true;
    }
    return false;
}

// Operators or targets of one element, in the order the links were made.
std::vector<API_Guid> Partners(const API_Guid& guid, bool operators)
{
    // The time pair stands first so that it can serve as the sort key: (5, 1) comes before (5, 2),
    // and both before (6, 0).
    std::vector<std::pair<std::pair<UInt32, UInt32>, API_Guid>> found;
    for (const auto& [key, rec] : GetProject().links.map) {
        if (operators && key.target == guid)
            found.push_back({{rec.time, rec.subTime}, key.op});
        if (!operators && key.op == guid)
            found.push_back({{rec.time, rec.subTime}, key.target});
    }
    // Only the times are compared, so no ordering of the GUIDs is needed.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<API_Guid> out;
    for (auto& f : found)
        out.push_back(f.second);
    return out;
}

// The result points into the table itself, so read what is needed from it before the table
// changes.
const LinkRec* FindLink(const API_Guid& target, const API_Guid& op)
{
    auto& map = GetProject().links.map;
    auto it = map.find({target, op});
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace

// The order of the checks fixes which error a caller sees: an unknown element linked to itself
// gives APIERR_BADID, a known one APIERR_BADPARS.
GSErrCode ACAPI_Element_SolidLink_Create(const API_Guid& guid_Target, const API_Guid& guid_Operator,
                                         API_SolidOperationID operation, UInt32 linkFlags)
{
    if (auto f = Refused("ACAPI_Element_SolidLink_Create"))
        return *f;
    if (!kvhost::undo::InCommand())
        return APIERR_NEEDSUNDOSCOPE;
    Project& p = GetProject();
    ElemPtr target = p.elements.Read(guid_Target);
    ElemPtr op = p.elements.Read(guid_Operator);
    if (!target || !op)
        return APIERR_BADID;
    if (guid_Target == guid_Operator || !ValidOperation(operation))
        return APIERR_BADPARS;
    if (!TakesPart(target->elem.header.typeID) || !TakesPart(op->elem.header.typeID))
        return APIERR_BADELEMENTTYPE;
    // A pair holds one link at most, whatever its operation. The same two elements with their
    // roles swapped form another key and are accepted.
    if (FindLink(guid_Target, guid_Operator))
        return APIERR_LINKEXIST;
    LinkRec rec;
    rec.operation = operation;
    rec.flags = linkFlags;
    // The link time is drawn after the last check, so a refused call uses none up.
    std::tie(rec.time, rec.subTime) = NextLinkTime();
    const LinkKey key{guid_Target, guid_Operator};
    // Remember comes before Put because undo has to know the state without the new link.
    kvhost::undo::Remember<Links, LinkKeyHash>(p.links, key);
    p.links.Put(key, rec);
    kvhost::Record("ACAPI_Element_SolidLink_Create");
    return NoError;
}

GSErrCode ACAPI_Element_SolidLink_Remove(const API_Guid& guid_Target, const API_Guid& guid_Operator)
{
    if (auto f = Refused("ACAPI_Element_SolidLink_Remove"))
        return *f;
    if (!kvhost::undo::InCommand())
        return APIERR_NEEDSUNDOSCOPE;
    Project& p = GetProject();
    // Only the link is looked up, not the elements, so a link can be removed even if one of its
    // elements can no longer be read.
    if (!FindLink(guid_Target, guid_Operator))
        return APIERR_LINKNOTEXIST;
    const LinkKey key{guid_Target, guid_Operator};
    kvhost::undo::Remember<Links, LinkKeyHash>(p.links, key);
    // An empty optional in place of a record is how a link is taken out.
    p.links.Put(key, std::nullopt);
    kvhost::Record("ACAPI_Element_SolidLink_Remove");
    return NoError;
}

GSErrCode ACAPI_Element_SolidLink_GetOperators(const API_Guid& guid_Target, GS::Array<API_Guid>* guid_Operators)
{
    if (auto f = Refused("ACAPI_Element_SolidLink_GetOperators"))
        return *f;
    if (!guid_Operators)
        return APIERR_BADPARS;
    // The list is cleared before the target is checked, so APIERR_BADID leaves it empty. A known
    // target without operators also gives an empty list, but with NoError.
    guid_Operators->Clear();
    if (!GetProject().elements.Read(guid_Target))
        return APIERR_BADID;
    for (const API_Guid& g : Partners(guid_Target, true))
        guid_Operators->Push(g);
    return NoError;
}

GSErrCode ACAPI_Element_SolidLink_GetOperation(const API_Guid& guid_Target, const API_Guid& guid_Operator,
                                               API_SolidOperationID* operation)
{
    if (auto f = Refused("ACAPI_Element_SolidLink_GetOperation"))
        return *f;
    const LinkRec* rec = FindLink(guid_Target, guid_Operator);
    if (!rec)
        return APIERR_LINKNOTEXIST;
    // The output pointer may be null; the call then only tells whether the link exists.
    if (operation)
        *operation = rec->operation;
    return NoError;
}

GSErrCode ACAPI_Element_SolidLink_GetFlags(const API_Guid& guid_Target, const API_Guid& guid_Operator,
                                           UInt32* linkFlags)
{
    if (auto f = Refused("ACAPI_Element_SolidLink_GetFlags"))
        return *f;
    const LinkRec* rec = FindLink(guid_Target, guid_Operator);
    if (!rec)
        return APIERR_LINKNOTEXIST;
    if (linkFlags)
        *linkFlags = rec->flags;
    return NoError;
}

GSErrCode ACAPI_Element_SolidLink_GetTime(const API_Guid& guid_Target, const API_Guid& guid_Operator,
                                          UInt32* linkTime, UInt32* linkSubTime)
{
    if (auto f = Refused("ACAPI_Element_SolidLink_GetTime"))
        return *f;
    const LinkRec* rec = FindLink(guid_Target, guid_Operator);
    if (!rec)
        return APIERR_LINKNOTEXIST;
    // Either output may be left out on its own. Two links with equal times are told apart by the
    // second value, as in the sort in Partners.
    if (linkTime)
        *linkTime = rec->time;
    if (linkSubTime)
        *linkSubTime = rec->subTime;
    return NoError;
}
