// The terrain's event handler: copied meshes re-linked as terrains of their own, setting changes
// passed on to the objects on the terrain, the objects moved with the terrain, and the objects of
// deleted terrains deleted.
#include "TerrainNotify.h"

#include "Errors.h"
#include "Main.h"
#include "Mesh.h"
#include "Object.h"
#include "ObjectLP.h"
#include "Terrain.h"
#include "Utils.h"

#include "QM_Elements.h"
#include "QM_Poly.h"

#include "API/ElementEdit.h"
#include "API/Model3D.h"
#include "GS/Array.h"

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

// Carries a notice out of the event handler: ChangeCmd sets it when it has switched a terrain's
// skirt to shown, and ShowSkirtMessage reports and clears it later.
bool gSkirtMadeVisible = false;

void ShowSkirtMessage()
{
    if (!gSkirtMadeVisible)
        return;
    // Cleared before the message goes out, so a call made meanwhile finds nothing to report.
    // Several terrains switched since the last call give one message.
    gSkirtMadeVisible = false;
    Errors(Err_SkirtMadeVisible, -1);
}

namespace {

constexpr short kSkirtShown = 1;
// The outline test of a slope range's placement point: on the outline counts as inside.
constexpr double kOutlineTolerance = 1e-7;

// The four event commands below run their work through here, so elements are read and edited with
// the floor plan current even when the event came while a 3D window was in front.
template <class Body>
bool InPlan(Body&& body)
{
    bool threeD = false;
    (void)FrontIs3D(threeD);  // a window the host cannot name is no 3D window
    return OnFloorPlan(threeD, std::forward<Body>(body));
}

bool ReadElement(API_Guid const& guid, API_Element& element)
{
    std::memset(&element, 0, sizeof element);
    element.header.guid = guid;
    return ACAPI_Element_Get(&element) == NoError;
}

// The type is tested first, so the user data is read for meshes alone. A caller that passes record
// gets that data back and can use it, as EditCmd does for the terrain's id text.
bool IsTerrain(API_Element& element, UserData* record = nullptr)
{
    UserData own;
    UserData& r = record ? *record : own;
    return element.header.typeID == API_MeshID && r.IsEntity(Entity_Terrain, element.header, false);
}

// Library-part objects of the kinds, in the order given, each kind in the host's order; where
// there are railways they come last and follow their terrain as roads do.
bool CollectDependants(std::initializer_list<Entities> kinds, QM_List<ElemData>& out)
{
    // Each call adds to out, so the kinds gather in one list. The first kind that can't be read
    // ends the search with false.
    for (Entities k : kinds)
        if (!gMain.GetEntities(k, API_ObjectID, false, out))
            return false;
    return !kv::kHasRailway || gMain.GetEntities(Entity_Railway, API_ObjectID, false, out);
}

// A kind of three objects (result, cut, fill) that moves by its result object.
bool RoadLike(Entities k) { return HasTrio(k); }

// The dependant's layers opened for the time of the body and restored on every path.
template <class Body>
bool WithOpenLayers(QM_List<ElemData>& objects, Body&& body)
{
    QM_List<LayerState> states;
    gLayer.SetVisibleUnlock(objects, states, true);
    // The result is held back until the layers are restored, so a body may return false at any
    // point without leaving them open.
    const bool ok = body();
    gLayer.SetState(states);
    return ok;
}

// guid goes in and out: after a successful edit it holds the GUID the host returned in the neig,
// so the caller's record goes on naming the edited element. On failure it is unchanged.
bool EditOne(API_Guid& guid, API_EditPars const& pars)
{
    GS::Array<API_Neig> neigs;
    API_Neig n{};
    n.guid = guid;
    neigs.Push(n);
    if (ACAPI_Element_Edit(&neigs, pars) != NoError)
        return false;
    guid = neigs[0].guid;
    return true;
}

// The mask names the skirt field alone, so nothing else in the mesh is rewritten. The caller's
// record is changed as well.
bool ChangeSkirtShown(API_Element& mesh)
{
    mesh.mesh().skirt = kSkirtShown;
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, skirt);
    GS::Array<API_Guid> one;
    one.Push(mesh.header.guid);
    return ACAPI_Element_ChangeParameters(one, &mesh, nullptr, &mask) == NoError;
}

// The terrain's plan outline (first contour) as it lay before the recorded transformation.
bool OutlineBefore(API_Element const& mesh, API_ActTranPars const& t, QM_List<API_Coord>& ring)
{
    // The mesh has already been transformed when this runs, so the old outline is found by undoing
    // the transformation on each present point.
    API_ElementMemo memo{};
    if (ACAPI_Element_GetMemo(mesh.header.guid, &memo, APIMemoMask_Polygon) != NoError || !memo.coords ||
        !memo.pends) {
        QM_ReleaseMemo(memo);
        return false;
    }
    // The host's coordinate array starts at index 1, and pends[1] is the last index of the first
    // contour. A square with its closing point has 5 points in 6 entries, so end is the smaller of
    // 5 and 6 - 1. The limit keeps the loop inside the handle.
    const QM_Long stored = QM_Long(BMGetHandleSize(reinterpret_cast<GSHandle>(memo.coords)) / GSSize(sizeof(API_Coord)));
    const QM_Long end = std::min<QM_Long>((*memo.pends)[1], stored - 1);
    const double len = std::hypot(t.theAxeVect.x, t.theAxeVect.y);
    for (QM_Long i = 1; i <= end; ++i) {
        API_Coord p = (*memo.coords)[i];
        const double dx = p.x - t.theOrigo.x, dy = p.y - t.theOrigo.y;
        switch (t.typeID) {
        case APIEdit_Drag:
            p = {p.x - t.theDisp.x, p.y - t.theDisp.y};
            break;
        case APIEdit_Rotate:
            // This is the turn by the opposite angle about the origin point. For a quarter turn,
            // cosine 0 and sine 1, an offset of (0, 1) goes back to (1, 0).
            p = {t.theOrigo.x + dx * t.theCosA + dy * t.theSinA, t.theOrigo.y - dx * t.theSinA + dy * t.theCosA};
            break;
        case APIEdit_General: {
            // The displacement comes off first and the turn is undone after it, the reverse of
            // turning and then moving. With a quarter turn and a displacement of (5, 0), the
            // offset (5, 1) becomes (0, 1) and then (1, 0).
            const double gx = dx - t.theDisp.x, gy = dy - t.theDisp.y;
            p = {t.theOrigo.x + gx * t.theCosA + gy * t.theSinA, t.theOrigo.y - gx * t.theSinA + gy * t.theCosA};
            break;
        }
        case APIEdit_Mirror:
            // Mirroring twice gives the point back, so the same reflection undoes it. With the
            // axis along x, the offset (3, 2) has along = 3 and becomes (3, -2). An axis without
            // length has no direction, and the point stays as read.
            if (len > 0) {
                const double ux = t.theAxeVect.x / len, uy = t.theAxeVect.y / len, along = dx * ux + dy * uy;
                p = {t.theOrigo.x + 2 * along * ux - dx, t.theOrigo.y + 2 * along * uy - dy};
            }
            break;
        case APIEdit_Elevate:
        case APIEdit_Stretch:
        case APIEdit_Resize:
        case APIEdit_VertStretch:
            break;
        }
        ring.AddData(p, -1);
    }
    QM_ReleaseMemo(memo);
    // Fewer than three points enclose no area, so they can't serve for an inside test.
    return ring.count >= 3;
}

// Equal and not empty: an empty id text names no terrain.
bool SameText(QM_String const& a, QM_String const& b)
{
    return a.length > 0 && a.length == b.length && QM_String::Compare(a, 0, b, 0, a.length) == 0;
}

bool Listed(QM_List<API_Element> const& list, API_Guid const& guid)
{
    for (QM_Long i = 0; i < list.count; ++i)
        if ((*list.handle)[i].header.guid == guid)
            return true;
    return false;
}

}  // namespace

// Events that need no work count as handled and return true. A missing before list is replaced by
// an empty one, which ChangeCmd treats as previous states not known.
bool TerrainNotifyCls::DoIt(API_ElementDBEventID event, QM_List<API_Elem_Head>& heads, QM_List<API_Element>* before,
                            API_ActTranPars const* tran)
{
    switch (event) {
    case APINotifyElement_New:
        // While gIsCreating is set, new elements are passed over here; otherwise a new element is
        // treated like a copy.
        return gIsCreating ? true : CopyCmd(heads);
    case APINotifyElement_Copy:
        return CopyCmd(heads);
    case APINotifyElement_Change: {
        QM_List<API_Element> none;
        return ChangeCmd(heads, before ? *before : none);
    }
    case APINotifyElement_Edit:
        return EditCmd(heads, tran);
    case APINotifyElement_Delete:
        // The heads aren't passed on: DeleteCmd finds the work by looking for objects whose
        // terrain no longer exists.
        return DeleteCmd();
    case APINotifyElement_EndEvents:
    case APINotifyElement_BeginEvents:
        return true;
    }
    return true;
}

// A copied mesh brings the terrain's user data with it, which is how IsTerrain recognises it here.
// The meshes are gathered first and linked in a second pass, and the first link that fails ends
// the command.
bool TerrainNotifyCls::CopyCmd(QM_List<API_Elem_Head>& heads)
{
    if (heads.count == 0)
        return true;
    return InPlan([&] {
        QM_List<API_Element> meshes;
        for (QM_Long i = 0; i < heads.count; ++i) {
            const API_Guid guid = (*heads.handle)[i].guid;
            API_Element e;
            // An element that isn't editable, can't be read or is no terrain is passed over
            // without failing the event.
            if (!ACAPI_Element_Filter(guid, APIFilt_IsEditable) || !ReadElement(guid, e) || !IsTerrain(e))
                continue;
            meshes.AddData(e, -1);
        }
        for (QM_Long i = 0; i < meshes.count; ++i) {
            API_Element& mesh = (*meshes.handle)[i];
            (void)ACAPI_Element_AttachObserver(mesh.header.guid);  // events of an unobserved copy are only missed
            if (!LinkTerrainMesh(mesh))
                return false;
        }
        return true;
    });
}

// heads[i] and before[i] describe the same element. Changes of side material, level and skirt
// level are found by comparing the two and are passed on to the objects attached to that terrain.
bool TerrainNotifyCls::ChangeCmd(QM_List<API_Elem_Head>& heads, QM_List<API_Element>& before)
{
    if (heads.count == 0)
        return true;
    return InPlan([&] {
        QM_List<API_Element> terrains, previous;
        for (QM_Long i = 0; i < heads.count; ++i) {
            API_Element e;
            if (!ReadElement((*heads.handle)[i].guid, e) || !IsTerrain(e))
                continue;
            // Beyond the end of before the previous state stays zeroed, and the loop below then
            // takes it as unknown. Both lists grow together, so previous[t] belongs to
            // terrains[t].
            API_Element was{};
            if (i < before.count)
                was = (*before.handle)[i];
            terrains.AddData(e, -1);
            previous.AddData(was, -1);
        }
        if (terrains.count == 0)
            return true;
        QM_List<ElemData> objects;
        if (!CollectDependants({Entity_Plateau, Entity_CutFill, Entity_Road, Entity_ContourLine, Entity_Paint,
                                Entity_Building, Entity_Wall, Entity_Obstacle, Entity_Basin, Entity_SideWalk},
                               objects))
            return false;
        return WithOpenLayers(objects, [&] {
            BaseIDLP lp(Entity_Global);
            for (QM_Long t = 0; t < terrains.count; ++t) {
                API_Element& mesh = (*terrains.handle)[t];
                API_Element const& was = (*previous.handle)[t];
                if (mesh.mesh().skirt != kSkirtShown) {
                    if (!ChangeSkirtShown(mesh))
                        return false;
                    gSkirtMadeVisible = true;
                }
                // A parent the host could not give reads as a zeroed record of no type.
                const bool hadParent = was.header.typeID == API_MeshID;
                const API_MeshType& now = mesh.mesh();
                // These values are copied out before CheckSkirtLevel gets the record, so the
                // comparison below is between the mesh as it was read and its previous state.
                const short sideNow = short(now.sideMat);
                const double levelNow = now.level, skirtNow = now.skirtLevel;
                // Without a previous state the present value stands in for it. The comparisons
                // then find no difference, and the objects are left alone, while the skirt check
                // on the mesh itself still runs.
                const short sideWas = hadParent ? short(was.mesh().sideMat) : sideNow;
                const double levelWas = hadParent ? was.mesh().level : levelNow;
                const double skirtWas = hadParent ? was.mesh().skirtLevel : skirtNow;
                Mesh rule;
                bool changed = false;
                if (!rule.CheckSkirtLevel(mesh, nullptr, changed))
                    return false;
                if (changed && !rule.UpdSkirtLevel(mesh, mesh.mesh().skirtLevel))
                    return false;
                // Exact comparisons: any change of these values is passed on.
                const bool material = sideNow != sideWas, level = levelNow != levelWas, skirt = skirtNow != skirtWas;
                if (!material && !level && !skirt)
                    continue;
                for (QM_Long i = 0; i < objects.count; ++i) {
                    ElemData& d = (*objects.handle)[i];
                    API_Guid on = APINULLGuid;
                    if (!lp.GetAttachTerrain(d.kind, d.element.header, on, false))
                        return false;
                    if (on != mesh.header.guid)
                        continue;
                    // These kinds take the skirt, and all of them but the obstacle also take the
                    // side material. The other attached kinds just follow a change of level.
                    const bool takesSkirt = RoadLike(d.kind) || d.kind == Entity_Paint || d.kind == Entity_Obstacle;
                    if (takesSkirt) {
                        BaseIDLP writer(d.kind);
                        if (!writer.SetMeshSkirtMaterLevel(d.element, mesh, material && d.kind != Entity_Obstacle, skirt))
                            return false;
                    }
                    if (level) {
                        API_EditPars lift{};
                        lift.typeID = APIEdit_Elevate;
                        lift.withDelete = true;
                        // The lift is the difference of the levels: from 2.0 to 3.5 raises the
                        // object by 1.5, and the way back gives -1.5 and lowers it.
                        lift.endC.z = levelNow - levelWas;
                        if (!EditOne(d.element.header.guid, lift))
                            return false;
                    }
                }
            }
            return true;
        });
    });
}

// Objects that the user didn't edit along with their terrain are moved after it, then the paint
// origins are set anew, and last the changed skirts are passed on. An edit of the General type,
// the type this method itself uses to move the objects, ends here at once.
bool TerrainNotifyCls::EditCmd(QM_List<API_Elem_Head>& heads, API_ActTranPars const* tran)
{
    if (heads.count == 0 || (tran && tran->typeID == APIEdit_General))
        return true;
    return InPlan([&] {
        QM_List<API_Element> edited;
        QM_List<bool> flags;
        for (QM_Long i = 0; i < heads.count; ++i) {
            API_Element e;
            if (!ReadElement((*heads.handle)[i].guid, e))
                return false;
            if (IsTerrain(e)) {
                Mesh rule;
                bool changed = false;
                if (!rule.CheckSkirtLevel(e, nullptr, changed))
                    return false;
                if (changed) {
                    if (!rule.UpdSkirtLevel(e, e.mesh().skirtLevel) || !ReadElement(e.header.guid, e))
                        return false;
                    (*heads.handle)[i] = e.header;
                }
                // A flag is added for terrains alone, in the order in which they enter edited. The
                // list terrains is drawn from edited in that order, so flags[t] belongs to
                // terrains[t] in UpdateObjects.
                flags.AddData(changed, -1);
            }
            // Elements that are no terrains are kept too, because Listed needs them to tell which
            // objects the edit has already moved.
            edited.AddData(e, -1);
        }
        QM_List<API_Element> terrains;
        for (QM_Long i = 0; i < edited.count; ++i)
            if (IsTerrain((*edited.handle)[i]))
                terrains.AddData((*edited.handle)[i], -1);

        QM_List<ElemData> objects;
        if (!CollectDependants({Entity_Plateau, Entity_CutFill, Entity_Road, Entity_ContourLine, Entity_Paint,
                                Entity_Building, Entity_Wall, Entity_Obstacle, Entity_Basin, Entity_SideWalk,
                                Entity_SlopeRange},
                               objects))
            return false;
        if (objects.count > 0) {
            const bool moved = WithOpenLayers(objects, [&] {
                BaseIDLP lp(Entity_Global);
                std::vector<QM_Long> moving;  // indexes into objects, each once
                std::set<QM_Long> taken;
                for (QM_Long t = 0; t < terrains.count; ++t) {
                    API_Element& mesh = (*terrains.handle)[t];
                    UserData terrainRecord;
                    if (!IsTerrain(mesh, &terrainRecord))
                        continue;
                    QM_List<API_Coord> ring;
                    // The old outline is worked out at the first slope range met and then kept for
                    // this terrain. ringRead also remembers a failed attempt, so it isn't repeated
                    // for the next slope range.
                    bool ringRead = false, hasRing = false;
                    for (QM_Long i = 0; i < objects.count; ++i) {
                        ElemData& d = (*objects.handle)[i];
                        // An object moved twice would end up displaced by double the amount. A
                        // drag of 5 that took in both the terrain and its plateau must not drag
                        // the plateau by another 5.
                        if (taken.count(i) || Listed(edited, d.element.header.guid))
                            continue;  // moved already, with this edit or for another terrain
                        bool belongs = false;
                        if (d.kind == Entity_ContourLine) {
                            // A contour-line object names its terrain by the terrain's id text.
                            UserData record;
                            belongs = record.IsEntity(Entity_ContourLine, d.element.header, false) &&
                                      SameText(record.contourLineID, terrainRecord.terrainID);
                        } else if (d.kind == Entity_SlopeRange) {
                            // A slope range has no terrain link: it goes with the terrain whose
                            // outline held its placement point before the edit.
                            if (!ringRead) {
                                ringRead = true;
                                hasRing = tran && OutlineBefore(mesh, *tran, ring);
                            }
                            // The slope range hasn't been moved yet, so its position is compared
                            // with the outline from before the edit, not with the present one.
                            // Without a transformation there is no such outline, and no slope
                            // range belongs.
                            belongs = hasRing &&
                                      QM_Poly::CoordInside(ring, d.element.object().pos, kOutlineTolerance) >= 0;
                        } else {
                            API_Guid on = APINULLGuid;
                            if (!lp.GetAttachTerrain(d.kind, d.element.header, on, false) || on != mesh.header.guid)
                                continue;
                            if (RoadLike(d.kind)) {
                                QM_String role;
                                BaseIDLP reader(d.kind);
                                // Of the three objects of such a kind the result object alone goes
                                // into the move. CopyData is called for it once it has moved.
                                belongs = reader.GetOperator(d.element, role) && IsRole(role, "result");
                            } else {
                                belongs = true;
                            }
                        }
                        if (belongs) {
                            taken.insert(i);
                            moving.push_back(i);
                        }
                    }
                }
                if (moving.empty())
                    return true;
                if (!tran)
                    return false;  // objects to move and no transformation to move them by
                // The neigs are pushed in the order of moving, so entry k of one belongs to entry
                // k of the other. The loop after the edit relies on this to hand each object its
                // GUID back.
                GS::Array<API_Neig> neigs;
                for (QM_Long i : moving) {
                    API_Neig n{};
                    if (!QM_Element::HeaderToNeig(n, (*objects.handle)[i].element.header))
                        return false;
                    neigs.Push(n);
                }
                API_EditPars pars{};
                pars.typeID = APIEdit_General;
                pars.withDelete = true;
                // All the objects go through one edit with the terrain's own recorded
                // transformation, so they keep their place on the terrain and to each other.
                pars.tran = *tran;
                if (ACAPI_Element_Edit(&neigs, pars) != NoError)
                    return false;
                BaseCls base;
                for (std::size_t k = 0; k < moving.size(); ++k) {
                    ElemData& d = (*objects.handle)[moving[k]];
                    // The GUID the host returned is put in first, because CopyData finds the moved
                    // object by this header.
                    d.element.header.guid = neigs[GS::USize(k)].guid;
                    if (RoadLike(d.kind) && !base.CopyData(d.element.header, d.kind, false))
                        return false;
                }
                return true;
            });
            if (!moved)
                return false;
        }

        // The paints are read again because the move above may have changed their positions and
        // GUIDs since objects was collected.
        QM_List<API_Element> paints;
        if (!gMain.GetEntities(Entity_Paint, API_ObjectID, false, paints))
            return false;
        if (paints.count > 0) {
            BaseIDLP lp(Entity_Paint);
            PaintLP painter;
            for (QM_Long t = 0; t < terrains.count; ++t) {
                API_Element& mesh = (*terrains.handle)[t];
                API_Box3D box{};
                if (ACAPI_Database_CalcBounds(&mesh.header, &box) != NoError)
                    return false;
                for (QM_Long i = 0; i < paints.count; ++i) {
                    API_Element& paint = (*paints.handle)[i];
                    API_Guid on = APINULLGuid;
                    if (!lp.GetAttachTerrain(Entity_Paint, paint.header, on, false))
                        return false;
                    if (on != mesh.header.guid)
                        continue;
                    // The paint's origin is the lower left corner of the terrain's bounds after
                    // the edit: bounds from 10 to 30 in x and from 5 to 25 in y give (10, 5).
                    API_Coord origin{box.xMin, box.yMin};
                    if (!painter.SetOrigine(paint, origin, true))
                        return false;
                }
            }
        }
        // This comes after the move and the paints. UpdateObjects passes over terrains whose flag
        // is false, so a plain drag without a skirt change adds no work here.
        return TerrainCls::UpdateObjects(terrains, flags);
    });
}

// Compares the terrain each object is attached to with the terrains still in the project. If A and
// B are left and a plateau names C, the plateau is deleted.
bool TerrainNotifyCls::DeleteCmd()
{
    return InPlan([&] {
        QM_List<API_Element> terrains;
        // A terrain list that can't be read must end the command here, since an object whose
        // terrain is missing from the list counts as left without one and would be deleted.
        if (!gMain.GetEntities(Entity_Terrain, API_MeshID, false, terrains))
            return false;
        QM_List<ElemData> objects;
        if (!CollectDependants({Entity_Road, Entity_Plateau, Entity_CutFill, Entity_SideWalk, Entity_Paint,
                                Entity_ContourLine, Entity_Building, Entity_Wall, Entity_Obstacle, Entity_Basin},
                               objects))
            return false;
        if (objects.count == 0)
            return true;
        // Holds the outcome of the command, as the result of WithOpenLayers is dropped.
        bool complete = true;
        (void)WithOpenLayers(objects, [&] {
            BaseIDLP lp(Entity_Global);
            GS::Array<API_Guid> doomed;
            for (QM_Long i = 0; i < objects.count; ++i) {
                ElemData& d = (*objects.handle)[i];
                API_Guid on = APINULLGuid;
                if (!lp.GetAttachTerrain(d.kind, d.element.header, on, false)) {
                    // Leaves the loop but not the body, so the objects already found without a
                    // terrain are still deleted, while the command as a whole reports false.
                    complete = false;
                    break;
                }
                // An object attached to no terrain (a user's copy of a wall, building, retaining
                // wall or basin) has no terrain to lose.
                if (on == APINULLGuid)
                    continue;
                bool exists = false;
                for (QM_Long t = 0; t < terrains.count && !exists; ++t)
                    exists = (*terrains.handle)[t].header.guid == on;
                if (!exists)
                    doomed.Push(d.element.header.guid);
            }
            // The objects are gathered first and deleted in one call after the loop, while their
            // layers are still open. With nothing gathered the host isn't called.
            if (!doomed.IsEmpty())
                (void)ACAPI_Element_Delete(doomed);  // what could not be deleted stays; the handler goes on
            return true;
        });
        return complete;
    });
}
