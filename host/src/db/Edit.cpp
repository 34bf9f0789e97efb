// The host's edit commands on placed elements (move, rotate, mirror, elevate, a recorded
// transformation; moving or copying) and the group tool.
#include "API/ElementEdit.h"

#include "db/Store.h"
#include "Session.h"

#include <cmath>
#include <unordered_set>

namespace kvhost::db {

namespace {

// A rotation by exactly this little is no rotation: the recorded cosine and sine of a drag.
constexpr double kNoTurn = 1e-12;

// Both values are needed: a half turn has a sine of 0 and shows only in its cosine of -1.
bool Turns(const API_ActTranPars& t)
{
    return std::fabs(t.theCosA - 1.0) > kNoTurn || std::fabs(t.theSinA) > kNoTurn;
}

// The direction angle of the mirror axis.
double AxisAngle(const API_ActTranPars& t) { return std::atan2(t.theAxeVect.y, t.theAxeVect.x); }

// Maps the plan position alone; height is handled by Lift and directions by MapAngle. The three
// have to agree on what each edit type does, or an element's parts come apart.
API_Coord MapPoint(const API_ActTranPars& t, API_Coord p)
{
    switch (t.typeID) {
    case APIEdit_Drag:
        return {p.x + t.theDisp.x, p.y + t.theDisp.y};
    case APIEdit_Rotate:
    case APIEdit_General: {
        // The point is turned about theOrigo, and a general edit is then shifted: with the origin
        // at (0,0), cosine 0 and sine 1, (1,0) goes to (0,1), and a displacement of (5,0) takes it
        // on to (5,1).
        const double dx = p.x - t.theOrigo.x, dy = p.y - t.theOrigo.y;
        API_Coord q{t.theOrigo.x + dx * t.theCosA - dy * t.theSinA, t.theOrigo.y + dx * t.theSinA + dy * t.theCosA};
        if (t.typeID == APIEdit_General) {
            q.x += t.theDisp.x;
            q.y += t.theDisp.y;
        }
        return q;
    }
    case APIEdit_Mirror: {
        // Reflects by doubling the part along the axis and subtracting the offset: with the x
        // axis, (3,2) has along = 3 and becomes (3,-2). The axis must have a length, since it is
        // divided by; TranOf refuses one without.
        const double len = std::hypot(t.theAxeVect.x, t.theAxeVect.y);
        const double ux = t.theAxeVect.x / len, uy = t.theAxeVect.y / len;
        const double dx = p.x - t.theOrigo.x, dy = p.y - t.theOrigo.y;
        const double along = dx * ux + dy * uy;
        return {t.theOrigo.x + 2 * along * ux - dx, t.theOrigo.y + 2 * along * uy - dy};
    }
    // These types leave the plan position alone.
    case APIEdit_Elevate:
    case APIEdit_Stretch:
    case APIEdit_Resize:
    case APIEdit_VertStretch:
        return p;
    }
    return p;
}

// A direction angle after the transformation.
double MapAngle(const API_ActTranPars& t, double a)
{
    switch (t.typeID) {
    case APIEdit_Rotate:
    case APIEdit_General:
        // Without a turn the angle comes back exactly as it was, free of rounding. With one, the
        // sum is not brought back into a fixed range and may pass a full circle.
        return Turns(t) ? a + std::atan2(t.theSinA, t.theCosA) : a;
    case APIEdit_Mirror:
        // With the axis at 90 degrees, a direction of 30 becomes 150.
        return 2 * AxisAngle(t) - a;
    case APIEdit_Drag:
    case APIEdit_Elevate:
    case APIEdit_Stretch:
    case APIEdit_Resize:
    case APIEdit_VertStretch:
        return a;
    }
    return a;
}

// The height the transformation adds.
double Lift(const API_ActTranPars& t)
{
    // A rotation or mirror adds no height, whatever its displacement holds.
    return t.typeID == APIEdit_Drag || t.typeID == APIEdit_Elevate || t.typeID == APIEdit_General ? t.theDisp.z : 0.0;
}

void Map(const API_ActTranPars& t, API_Coord& c) { c = MapPoint(t, c); }

// Applies the edit to the geometry kept outside the element record. Parts the memo does not have
// are skipped. Edge arcs need a change only when mirrored, because their angle is relative to
// their end points and a move or turn keeps it.
void TransformMemo(const API_ActTranPars& t, StoredMemo& m)
{
    const bool mirror = t.typeID == APIEdit_Mirror;
    if (m.coords)
        for (API_Coord& c : *m.coords)
            Map(t, c);
    if (m.meshLevelCoords)
        for (API_MeshLevelCoord& c : *m.meshLevelCoords) {
            const API_Coord q = MapPoint(t, {c.c.x, c.c.y});
            c.c.x = q.x;
            c.c.y = q.y;
        }
    // A mirrored arc turns the other way round.
    if (mirror && m.parcs)
        for (API_PolyArc& a : *m.parcs)
            a.arcAngle = -a.arcAngle;
    if (m.bezierDirs)
        for (API_SplineDir& d : *m.bezierDirs)
            d.dirAng = MapAngle(t, d.dirAng);
}

}  // namespace

// Changes position, direction and height in the element record, then the geometry in the memo.
// Types without a case keep their record, but their memo is still transformed. The GUID, the stamp
// and the writing to the project are left to EditElements.
void TransformElement(ElemData& e, const API_ActTranPars& t)
{
    API_Element el = e.elem;
    const double lift = Lift(t);
    const bool mirror = t.typeID == APIEdit_Mirror;
    switch (el.header.typeID) {
    case API_HotspotID:
        Map(t, el.hotspot().pos);
        el.hotspot().height += lift;
        break;
    case API_LineID:
        Map(t, el.line().begC);
        Map(t, el.line().endC);
        break;
    case API_ArcID:
    case API_CircleID: {
        API_ArcType& a = el.arc();
        Map(t, a.origC);
        a.mainAxisDir = MapAngle(t, a.mainAxisDir);
        // Both angles are worked out before either is stored, since mirroring swaps them. An arc
        // from 0 to 90 degrees mirrored in the y axis has the images 180 and 90, and is stored as
        // 90 to 180.
        const double beg = MapAngle(t, a.begAng), end = MapAngle(t, a.endAng);
        // Mirrored, the arc runs from the image of its end to the image of its start.
        a.begAng = mirror ? end : beg;
        a.endAng = mirror ? beg : end;
        // Toggled and not set, so that mirroring twice gives the first state back.
        if (mirror)
            a.reflected = !a.reflected;
        break;
    }
    case API_ObjectID:
    case API_LampID: {
        API_ObjectType& o = el.object();
        Map(t, o.pos);
        o.angle = MapAngle(t, o.angle);
        o.level += lift;
        if (mirror)
            o.reflected = !o.reflected;
        break;
    }
    case API_WindowID:
    case API_DoorID:
        Map(t, el.window().pos);
        el.window().angle = MapAngle(t, el.window().angle);
        el.window().level += lift;
        if (mirror)
            el.window().reflected = !el.window().reflected;
        break;
    // The record holds just the height here; the outline lies in the memo's coordinates, which
    // TransformMemo moves below. The same goes for meshes.
    case API_SlabID:
        el.slab().level += lift;
        break;
    case API_MeshID:
        el.mesh().level += lift;
        break;
    case API_ZoneID:
        Map(t, el.zone().pos);
        break;
    case API_TextID:
        Map(t, el.text().loc);
        el.text().angle = MapAngle(t, el.text().angle);
        break;
    case API_CutPlaneID:
        Map(t, el.cutPlane().begC);
        Map(t, el.cutPlane().endC);
        break;
    case API_CameraID:
        Map(t, el.camera().pos);
        el.camera().azimuth = MapAngle(t, el.camera().azimuth);
        // Camera and target rise by the same amount, which keeps the tilt of the view.
        el.camera().z += lift;
        el.camera().targetZ += lift;
        break;
    case API_ElevationID:
    case API_InteriorElevationID:
        Map(t, el.elevation().pos);
        el.elevation().angle = MapAngle(t, el.elevation().angle);
        break;
    default:
        break;
    }
    e.elem = el;
    if (e.memo) {
        // Worked on as a copy and handed back through SetMemo, not changed in place.
        StoredMemo m = *e.memo;
        TransformMemo(t, m);
        e.SetMemo(std::move(m));
    }
}

namespace {

// The recorded form of an edit: what the edit event reports.
bool TranOf(const API_EditPars& pars, API_ActTranPars& t)
{
    // Starts from an edit that changes nothing: a cosine of 1 with a sine of 0 is no turn, so
    // drags and elevations need to set only their displacement.
    t = API_ActTranPars{};
    t.typeID = pars.typeID;
    t.theCosA = 1.0;
    t.theRatio = 1.0;
    switch (pars.typeID) {
    case APIEdit_Drag:
        t.theDisp = {pars.endC.x - pars.begC.x, pars.endC.y - pars.begC.y, pars.endC.z - pars.begC.z};
        return true;
    case APIEdit_Rotate: {
        // Only the directions from the origin count, not the distances: with the origin at (0,0),
        // a start at (2,0) and an end at (0,5) give a quarter turn, cosine 0 and sine 1.
        const double a0 = std::atan2(pars.begC.y - pars.origC.y, pars.begC.x - pars.origC.x);
        const double a1 = std::atan2(pars.endC.y - pars.origC.y, pars.endC.x - pars.origC.x);
        t.theOrigo = pars.origC;
        t.theCosA = std::cos(a1 - a0);
        t.theSinA = std::sin(a1 - a0);
        return true;
    }
    case APIEdit_Mirror:
        t.theOrigo = pars.begC;
        t.theAxeVect = {pars.endC.x - pars.begC.x, pars.endC.y - pars.begC.y};
        // Two equal points give no axis, and MapPoint would divide by its zero length.
        return std::hypot(t.theAxeVect.x, t.theAxeVect.y) > 0;
    case APIEdit_Elevate:
        // A plan distance between the two points is dropped: elevating moves up or down and
        // nothing else.
        t.theDisp = {0, 0, pars.endC.z - pars.begC.z};
        return true;
    case APIEdit_General:
        // Replaces the whole record, type included, so a general edit carrying a recorded drag is
        // applied as that drag.
        t = pars.tran;
        // A recorded mirror needs its axis; the other types apply as recorded.
        return t.typeID != APIEdit_Mirror || std::hypot(t.theAxeVect.x, t.theAxeVect.y) > 0;
    // Refused here, which ACAPI_Element_Edit answers as APIERR_BADPARS before any element is
    // looked up.
    case APIEdit_Stretch:
    case APIEdit_Resize:
    case APIEdit_VertStretch:
        return false;
    }
    return false;
}

}  // namespace

// Takes the elements' GUIDs and gives back those of the results in the same order: the same ones
// when moving, new ones when copying. The list is replaced at the very end, so an error leaves it
// as it came.
GSErrCode EditElements(std::vector<API_Guid>& guids, const API_ActTranPars& tran, bool withDelete)
{
    // Every element is checked before any is touched; an element named twice is edited once.
    std::vector<const ElemData*> olds;
    std::unordered_set<API_Guid, GuidHash> seen;
    for (const API_Guid& g : guids) {
        const ElemData* old = FindCurrent(g);
        // Tells an element that exists outside the current database from one that does not exist
        // at all.
        if (!old)
            return GetProject().elements.Read(g) ? APIERR_BADDATABASE : APIERR_BADID;
        if (!IsEditable(*old))
            return APIERR_NOTEDITABLE;
        // A null marks a repeat and keeps this list in step with guids. Copying A, B, A thus makes
        // two copies and answers A', B', A'.
        olds.push_back(seen.insert(g).second ? old : nullptr);
    }
    std::vector<API_Guid> results(olds.size());
    for (std::size_t i = 0; i < olds.size(); ++i) {
        if (!olds[i])
            continue;
        // The edit is made on a copy, so the stored element stays unchanged until the write
        // replaces it.
        auto e = std::make_shared<ElemData>(*olds[i]);
        TransformElement(*e, tran);
        e->elem.header.modiStamp = NextStamp();
        // With withDelete the element is moved: it keeps its GUID and is written over itself, and
        // the edit is passed along with the event. Without it the original stays and a copy is
        // written.
        if (withDelete) {
            results[i] = e->elem.header.guid;
            WriteElement(results[i], std::move(e), APINotifyElement_Edit, &tran);
        } else {
            e->elem.header.guid = GSGuid2APIGuid(GS::Guid::Generate());
            // Noted now, because the pointer is given away in the next step.
            results[i] = e->elem.header.guid;
            if (GSErrCode err = WriteNewElement(std::move(e), APINotifyElement_Copy))
                return err;
        }
    }
    // A GUID named twice answers what its first mention left.
    for (std::size_t i = 0; i < olds.size(); ++i)
        if (!olds[i])
            for (std::size_t k = 0; k < i; ++k)
                if (olds[k] && guids[k] == guids[i]) {
                    results[i] = results[k];
                    break;
                }
    guids = results;
    return NoError;
}

}  // namespace kvhost::db

using namespace kvhost::db;

// Turns the two or three points of the request into one transformation and applies it to every
// named element. Afterwards the caller's list names the results, so after a copy it points at the
// copies and a second edit would act on those.
GSErrCode ACAPI_Element_Edit(GS::Array<API_Neig>* elemNeigs, const API_EditPars& pars)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Element_Edit"))
        return *f;
    if (!elemNeigs)
        return APIERR_BADPARS;
    if (!kvhost::undo::InCommand())
        return APIERR_NEEDSUNDOSCOPE;
    API_ActTranPars tran{};
    if (!TranOf(pars, tran))
        return APIERR_BADPARS;
    std::vector<API_Guid> guids;
    for (const API_Neig& n : *elemNeigs)
        guids.push_back(n.guid);
    if (GSErrCode err = EditElements(guids, tran, pars.withDelete))
        return err;
    for (std::size_t i = 0; i < guids.size(); ++i)
        (*elemNeigs)[GS::USize(i)].guid = guids[i];
    return NoError;
}

// Groups or dissolves groups. All elements are resolved and checked before the first write, so a
// bad GUID, a locked element or a circular group changes nothing.
GSErrCode ACAPI_Element_Tool(const GS::Array<API_Elem_Head>& elemHeads, API_ToolCmdID typeID, void* /*pars*/)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Element_Tool"))
        return *f;
    if (typeID != APITool_Group && typeID != APITool_Ungroup)
        return APIERR_BADPARS;
    if (!kvhost::undo::InCommand())
        return APIERR_NEEDSUNDOSCOPE;
    if (elemHeads.IsEmpty())
        return APIERR_BADPARS;
    // The outermost groups of the elements, in order, each once: grouping takes them whole.
    std::vector<API_Guid> tops;
    std::unordered_set<API_Guid, GuidHash> seen;
    for (const API_Elem_Head& h : elemHeads) {
        const ElemData* e = FindCurrent(h.guid);
        if (!e)
            return GetProject().elements.Read(h.guid) ? APIERR_BADDATABASE : APIERR_BADID;
        if (!IsEditable(*e))
            return APIERR_NOTEDITABLE;
        // Starts as the element itself, to be replaced by the outermost group around it. TopGroup
        // fails when the group links run in a circle.
        API_Guid top = h.guid;
        if (!TopGroup(h.guid, top))
            return APIERR_CIRCULARREF;
        if (typeID == APITool_Ungroup && top == h.guid && e->elem.header.typeID != API_GroupID)
            continue;  // in no group: nothing to dissolve
        // Two members of one group lead to the same top, which is taken once. Without this a group
        // could be dissolved twice, or counted as two things to group.
        if (seen.insert(top).second)
            tops.push_back(top);
    }
    Project& p = GetProject();
    if (typeID == APITool_Ungroup) {
        // The members of each group leave it, and the group goes.
        for (const API_Guid& group : tops) {
            std::vector<API_Guid> members;
            // Collected first and written afterwards, so that the store is not changed while it is
            // being walked. Only direct members are taken: a group inside the dissolved one loses
            // its outer link but keeps its own members.
            p.elements.ForEach([&](const ElemPtr& m) {
                if (m->db == p.current && m->elem.header.groupGuid == group)
                    members.push_back(m->elem.header.guid);
            });
            for (const API_Guid& g : members) {
                auto m = std::make_shared<ElemData>(*FindCurrent(g));
                m->elem.header.groupGuid = APINULLGuid;
                WriteElement(g, std::move(m), APINotifyElement_Change, nullptr, false);
            }
            // Writing a null element is the deletion; by now no collected member refers to the
            // group.
            WriteElement(group, nullptr, APINotifyElement_Delete, nullptr, false);
        }
        return NoError;
    }
    if (tops.size() < 2)
        return NoError;  // one element or one group is a group already
    // The new group takes its database, layer and floor from the first element or group named.
    const ElemData* first = FindCurrent(tops.front());
    auto group = std::make_shared<ElemData>();
    group->db = first->db;
    group->elem = BuiltInDefault(API_GroupID, 0);
    group->elem.header.typeID = API_GroupID;
    group->elem.header.guid = GSGuid2APIGuid(GS::Guid::Generate());
    group->elem.header.layer = first->elem.header.layer;
    group->elem.header.floorInd = first->elem.header.floorInd;
    group->elem.header.modiStamp = NextStamp();
    // Kept apart because the pointer is moved into the store before the members are linked.
    const API_Guid groupGuid = group->elem.header.guid;
    // Grouping changes no element's settings or geometry: it raises no element events.
    if (GSErrCode err = WriteNewElement(std::move(group), APINotifyElement_New, nullptr, false))
        return err;
    // The tops are linked, not the elements named. With A in group G and B alone, G and B get the
    // new group while A still points at G, so the old group lives on inside the new one. The group
    // is written before this, so a failed write leaves all links as they were.
    for (const API_Guid& g : tops) {
        auto m = std::make_shared<ElemData>(*FindCurrent(g));
        m->elem.header.groupGuid = groupGuid;
        m->elem.header.modiStamp = NextStamp();
        WriteElement(g, std::move(m), APINotifyElement_Change, nullptr, false);
    }
    return NoError;
}

GSErrCode ACAPI_Element_IsSuspendGroupOn(bool* on)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Element_IsSuspendGroupOn"))
        return *f;
    if (!on)
        return APIERR_BADPARS;
    *on = GetProject().suspendGroups;
    return NoError;
}

// Sets the project's flag and nothing else: it asks for no undo command and touches no element's
// group link.
GSErrCode ACAPI_Element_SetSuspendGroup(bool on)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Element_SetSuspendGroup"))
        return *f;
    GetProject().suspendGroups = on;
    return NoError;
}
