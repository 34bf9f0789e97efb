// The shared steps of the single objects on a terrain: placement, frame, terrain link, update
// of every object in one step and the copy notification.
#include "AttachedObject.h"

#include "Mesh.h"
#include "Road.h"

#include "QM_Elements.h"
#include "QM_LibPart.h"
#include "QM_StringUnits.h"

#include "API/HostErrors.h"
#include "API/Notify.h"

#include <cstring>
#include <new>

namespace {

// Places, refits and updates library objects that stand on a terrain mesh, and unlinks copies of
// them. PlaceAttached stores the outline relative to its first point and lets CreateAttached
// create the object, observe it and link it to the terrain. RefitAttached finds that terrain
// again, detaches the object, renews its heights and attaches it once more. In both, the parameter
// handle is lent to a BaseIDLP adapter and must return to the memo before the adapter is unbound.
// The global gIsCreating keeps DoIt from taking a newly placed object for a copy.
constexpr short kWrite = 1;
// Common adapter indexes.
constexpr long kTerrainIDIndex = 6;
constexpr long kMeshLevelIndex = 38;

// Elements are fetched by guid alone, so the rest of the structure is cleared first.
bool ReadElement(API_Guid const& guid, API_Element& element)
{
    std::memset(&element, 0, sizeof element);
    element.header.guid = guid;
    return ACAPI_Element_Get(&element) == NoError;
}

}  // namespace

// Adds the story's level to the mesh's own: a mesh at 0.5 on a story at 3.0 gives 3.5. `level`
// stays untouched when the story cannot be found.
bool AttachedMeshLevel(API_Element const& terrainMesh, short floor, double& level)
{
    double storyLevel = 0;
    if (!Mesh::StoryLevel(floor, storyLevel))
        return false;
    level = terrainMesh.mesh().level + storyLevel;
    return true;
}

// Rewrites feature.coords3D in place, so afterwards the caller's points are relative to the
// object. `own` writes the feature's particular parameters; it runs last, while `lp` is still
// bound, and only if the common ones were written.
bool PlaceAttached(BaseCls& feature, AttachedPlacement const& placement, BaseIDLP& lp, std::function<bool()> const& own)
{
    QM_List<QM_Coord3DLong>& points = feature.coords3D;
    API_Element const& terrainMesh = feature.terrain;
    double meshLevel = 0;
    if (points.count < 1 || !AttachedMeshLevel(terrainMesh, terrainMesh.header.floorInd, meshLevel))
        return false;
    API_Element element;
    std::memset(&element, 0, sizeof element);
    element.header.typeID = API_ObjectID;
    if (ACAPI_Element_GetDefaults(&element, nullptr) != NoError)
        return false;
    MemoGuard memo;
    if (!QM_LibPart::Params(placement.libInd, &memo.memo.params, nullptr, nullptr, nullptr) || !memo.memo.params)
        return false;
    memo.memo.elemInfoString = new (std::nothrow) GS::UniString(QM_ToUniString(placement.name));
    if (!memo.memo.elemInfoString)
        return false;
    // A copy, not a reference: the loop below sets the first point to zero, and later points would
    // then be shifted by nothing. Points (10, 5) and (14, 8) become (0, 0) and (4, 3), with the
    // object placed at (10, 5).
    const API_Coord3D first = (*points.handle)[0].coord;
    element.header.layer = placement.layer;
    element.header.floorInd = terrainMesh.header.floorInd;
    API_ObjectType& o = element.object();
    o.libInd = Int32(placement.libInd);
    // Unit ratios, no mirroring and angle 0 keep the object's axes parallel to the plan, which is
    // why subtracting the first point is enough to get its own coordinates.
    o.xRatio = 1.0;
    o.yRatio = 1.0;
    o.useObjPens = true;
    o.useObjLtypes = true;
    o.useObjMaterials = true;
    o.pos = {first.x, first.y};
    o.angle = 0;
    o.reflected = false;
    // The mesh's level without the story's, as floorInd already places the object on that story.
    // The sum goes into the parameter at kMeshLevelIndex instead.
    o.level = terrainMesh.mesh().level;
    for (QM_Long i = 0; i < points.count; ++i) {
        API_Coord3D& c = (*points.handle)[i].coord;
        c.x -= first.x;
        c.y -= first.y;
        if (placement.zeroHeights)
            c.z = 0;
    }
    lp.Bind(memo.memo.params);
    // -1 marks a terrain without a guid, 0 one that has it.
    QM_Long terrainID = terrainMesh.header.guid == APINULLGuid ? -1 : 0;
    const bool written = lp.perimetrobase(points, kWrite) && lp.LngPar(terrainID, kTerrainIDIndex, kWrite) &&
                         lp.DblPar(meshLevel, kMeshLevelIndex, kWrite) && own();
    // Done before the result is tested, so the memo holds the current handle on failure too.
    memo.memo.params = lp.params.params;  // the list may have grown while written
    lp.Bind(nullptr);
    if (!written)
        return false;
    return CreateAttached(element, memo.memo, placement.kind, terrainMesh);
}

bool CreateAttached(API_Element& element, API_ElementMemo& memo, Entities kind, API_Element const& terrainMesh)
{
    // Set ahead of Create, because the host's notice of the new element reaches DoIt, which would
    // otherwise run the copy handling on it.
    gIsCreating = true;
    if (QM_Element::Create(element, &memo, false) != NoError) {
        gIsCreating = false;
        return false;
    }
    // An object the add-on does not watch would miss every later change.
    if (ACAPI_Element_AttachObserver(element.header.guid) != NoError)
        return false;
    UserData link;
    link.terrainLink = GuidText(terrainMesh.header.guid);
    if (!link.LinkEntity(kind, element.header))
        return false;
    // AttachToMesh gets a local copy, since the caller's terrain is const.
    API_Element terrain = terrainMesh;
    Mesh mesh;
    return mesh.AttachToMesh(terrain, element);
}

// Goes from the object to its linked terrain and loads that terrain into the feature. A null guid,
// an element that cannot be read or one that is not a mesh counts as no terrain.
bool AttachedTerrain(BaseCls& feature, Entities kind, API_Element& object, API_Element& terrainMesh)
{
    BaseIDLP links(kind);
    API_Guid guid = APINULLGuid;
    if (!links.GetAttachTerrain(kind, object.header, guid, true) || guid == APINULLGuid)
        return false;
    if (!ReadElement(guid, terrainMesh) || terrainMesh.header.typeID != API_MeshID)
        return false;
    return feature.FillTerrainData(terrainMesh, false);
}

bool DetachFromTerrain(API_Element& object, API_Element const& terrainMesh)
{
    // The pair as Mesh::AttachToMesh links it.
    const GSErrCode err = ACAPI_Element_SolidLink_Remove(object.header.guid, terrainMesh.header.guid);
    // A link that does not exist leaves the pair in the wanted state, so it counts as success.
    return err == NoError || err == APIERR_LINKEXIST || err == APIERR_LINKNOTEXIST;
}

// The old points are dropped first and the terrain link is removed before the object changes; it
// is made again only after the new parameters are accepted.
bool RefitAttached(BaseCls& feature, Entities kind, API_Element& object)
{
    feature.coords3D.Reset();
    API_Element terrainMesh;
    if (!AttachedTerrain(feature, kind, object, terrainMesh) || !DetachFromTerrain(object, terrainMesh))
        return false;
    MemoGuard memo;
    if (ACAPI_Element_GetMemo(object.header.guid, &memo.memo, APIMemoMask_AddPars) != NoError || !memo.memo.params)
        return false;
    BaseIDLP lp(kind);
    lp.Bind(memo.memo.params);
    API_ObjectType const frame = object.object();
    double meshLevel = 0;
    // 0 reads the outline from the parameters; the same call with kWrite stores it further down.
    bool ok = lp.perimetrobase(feature.coords3D, 0);
    if (ok) {
        // The parameters hold the outline in the object's own coordinates, while the mesh is asked
        // in plan coordinates. The points therefore go out and come back through the same frame,
        // and they come back even when the heights fail.
        OutlineToPlan(frame, feature.coords3D);
        Mesh mesh;
        ok = mesh.HeightsPoly2(terrainMesh, feature.coords3D, feature.minLevel, feature.maxLevel);
        OutlineToObject(frame, feature.coords3D);
    }
    // Without the object's story the level would be the end of the doubles.
    ok = ok && AttachedMeshLevel(terrainMesh, object.header.floorInd, meshLevel) &&
         lp.perimetrobase(feature.coords3D, kWrite) && lp.DblPar(meshLevel, kMeshLevelIndex, kWrite);
    memo.memo.params = lp.params.params;
    lp.Bind(nullptr);
    // An empty mask means that no field of the element itself is changed, only the parameters in
    // the memo.
    API_Element none;
    ACAPI_ELEMENT_MASK_CLEAR(none);
    GS::Array<API_Guid> one;
    one.Push(object.header.guid);
    if (!ok || ACAPI_Element_ChangeParameters(one, &object, &memo.memo, &none) != NoError)
        return false;
    Mesh mesh;
    return mesh.AttachToMesh(terrainMesh, object);
}

// Together with OutlineToObject a round trip, provided both get the same position, angle and
// ratios.
void OutlineToPlan(API_ObjectType const& o, QM_List<QM_Coord3DLong>& points)
{
    for (QM_Long i = 0; i < points.count; ++i)
        (*points.handle)[i].coord = RoadToPlan(o, (*points.handle)[i].coord);
}

void OutlineToObject(API_ObjectType const& o, QM_List<QM_Coord3DLong>& points)
{
    for (QM_Long i = 0; i < points.count; ++i)
        (*points.handle)[i].coord = RoadToObject(o, (*points.handle)[i].coord);
}

// One failure does not stop the others: if the second of three objects fails, the third is still
// updated and the result is Err_ModifyObjects. The command itself returns true, so the failure is
// reported through `result` alone.
CodeErrs UpdateEachAttached(QM_List<API_Element>& objects, std::function<bool(API_Element&)> const& update)
{
    CodeErrs result = Err_None;
    const bool ran = FeatureCommand([&] {
        for (QM_Long i = 0; i < objects.count; ++i)
            if (!update((*objects.handle)[i]))
                result = Err_ModifyObjects;
        return true;
    });
    return ran ? result : Err_ModifyObjects;
}

// New elements are treated like copies unless the add-on is creating them itself. Other events
// succeed without any work.
bool AttachedNotifyCls::DoIt(API_ElementDBEventID event, QM_List<API_Elem_Head>& heads)
{
    if (event == APINotifyElement_Copy || (event == APINotifyElement_New && !gIsCreating))
        return CopyCmd(heads);
    return true;
}

bool AttachedNotifyCls::CopyCmd(QM_List<API_Elem_Head>& heads)
{
    if (heads.count == 0)
        return true;
    bool threeD = false;
    (void)FrontIs3D(threeD);  // a window the host cannot name is no 3D window
    // The links are handled inside OnFloorPlan, which is told whether a 3D window is in front.
    return OnFloorPlan(threeD, [&] {
        BaseIDLP lp(kind);
        BaseCls base;
        for (QM_Long i = 0; i < heads.count; ++i) {
            const API_Guid guid = (*heads.handle)[i].guid;
            API_Element copy;
            UserData record;
            // Elements that are not editable, cannot be read or are not of this kind are skipped
            // and do not count as errors.
            if (!ACAPI_Element_Filter(guid, APIFilt_IsEditable) || !ReadElement(guid, copy) ||
                !record.IsEntity(kind, copy.header, false))
                continue;
            (void)ACAPI_Element_AttachObserver(guid);
            // A copy must not stay tied to the original's terrain, so both its terrain link and
            // its other links go. The first failure ends the loop and leaves the remaining heads
            // unhandled.
            if (!lp.UnlinkAttachTerrain(kind, copy) || !base.RemoveLinks(copy))
                return false;
        }
        return true;
    });
}
