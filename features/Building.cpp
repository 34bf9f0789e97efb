// BuildingCls: settings, the terrain figures of a footprint, creation from one or several
// fills, the edit of selected buildings and the re-fit of a building to its terrain.
#include "Building.h"

#include "DialogsBuilding.h"
#include "FeatureFlows.h"
#include "LibParts.h"
#include "Main.h"
#include "Mesh.h"

#include "QM_Elements.h"
#include "QM_General.h"
#include "QM_Guard.h"
#include "QM_StringUnits.h"

#include "API/Database.h"
#include "API/HostErrors.h"
#include "API/LibPart.h"
#include "API/Selection.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace {

// Places building blocks over fill outlines on a terrain, and edits or re-fits those already
// placed. Where terrain figures are needed, coords3D first receives the footprint, HeightsPolyNew
// then puts terrain heights on its first contour, and HeightsMinMaxMed derives lowest, highest and
// difference from them. That order is binding, because each step reads members the one before has
// written. Creation shows one dialog for all fills and works in one undo step; an edit merges
// flagged fields only; a re-fit recomputes the top from the building's stored height.
QM_Long sBuLPIdx = -1;  // the building part, refreshed by every create flow

constexpr short kWrite = 1;
constexpr short kRead = 0;
constexpr QM_Long kContourEnd = -1;
// The top stands this far above the terrain point it must clear.
constexpr double kClearance = 0.001;
constexpr long kMeshLevelIndex = 38;

// The vertices of the first contour: up to and including the first contour end, all without one.
QM_Long FirstContourCount(QM_List<QM_Coord3DLong> const& points)
{
    // With statuses 0, 0, 0, -1, 0, 0, -1 the loop stops at i = 3 and returns 4, so the second
    // contour is left out.
    for (QM_Long i = 0; i < points.count; ++i)
        if ((*points.handle)[i].status == kContourEnd)
            return i + 1;
    return points.count;
}

}  // namespace

// --- The change mask -----------------------------------------------------------------------------

bool BuildingDataChg::Any() const
{
    return std::any_of(std::begin(flags), std::end(flags), [](bool b) { return b; });
}

void BuildingDataChg::FillMask(API_Element& mask) const
{
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    if (flags[9])
        ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, layer);
}

void BuildingDataChg::FillParams(BuildingData& current, BuildingData const& edited) const
{
    // The fields are split by accessor: these indexes go through the short accessors, those of the
    // second loop through the double ones. A new field has to join the loop that matches its type.
    for (short i : {0, 1, 2, 4, 5, 6, 7, 8, 12})
        if (flags[i])
            current.SetShrt(i, edited.GetShrt(i));
    for (short i : {3, 11, 13})
        if (flags[i])
            current.SetDbl(i, edited.GetDbl(i));
}

// --- Settings --------------------------------------------------------------------------------

BuildingCls::BuildingCls()
{
    data.Default();
}

bool BuildingCls::DlgHandleExit(double* lowestHeight, double* range, bool defaults, bool edit, bool several,
                                bool withoutFigures)
{
    return FeatureExchange<CBuildDlg, BuildingDlg>(data, chg.flags, lowestHeight, range, defaults, edit, several,
                                                   withoutFigures);
}

void BuildingCls::Default()
{
    gDlgCmd = 1;
    data = gMain.buildingData;
    // A cancelled dialog may leave edits in `data`, but the stored defaults change only on OK.
    if (!DlgHandleExit(nullptr, nullptr, true, false, false, false))
        gMain.buildingData = data;
}

// --- Terrain figures -------------------------------------------------------------------------

bool BuildingCls::HeightsPolyNew(bool fromFill)
{
    Mesh mesh;
    // This branch samples the whole list, later contours included; the rest of the method works on
    // a copy of the first contour.
    if (!fromFill)
        return mesh.HeightsPoly2(terrain, coords3D, minLevel, maxLevel);
    const QM_Long n = FirstContourCount(coords3D);
    QM_List<QM_Coord3DLong> first;
    for (QM_Long i = 0; i < n; ++i)
        first.AddData((*coords3D.handle)[i], -1);
    // The results of AddData are not looked at one by one; a vertex that could not be added shows
    // up here as a count that differs from n.
    if (first.count != n || !mesh.HeightsPoly2(terrain, first, minLevel, maxLevel))
        return false;
    // Only z is copied back, so plan position and contour status stay as they were, and vertices
    // from n on are untouched.
    for (QM_Long i = 0; i < n; ++i)
        (*coords3D.handle)[i].coord.z = (*first.handle)[i].coord.z;
    return true;
}

bool BuildingCls::HeightsMinMaxMed()
{
    const QM_Long n = FirstContourCount(coords3D);
    // Without a vertex there are no figures: the start values would reach the heights.
    if (n == 0)
        return false;
    // The extremes start reversed so that the first vertex replaces both. Heights 3.0, 4.5 and 3.2
    // give lowest 3.0, highest 4.5 and difference 1.5.
    lowest = DBL_MAX;
    highest = -DBL_MAX;
    for (QM_Long i = 0; i < n; ++i) {
        const double z = (*coords3D.handle)[i].coord.z;
        highest = std::max(highest, z);
        lowest = std::min(lowest, z);
    }
    difference = highest - lowest;
    return true;
}

// --- Creation ----------------------------------------------------------------------------------

bool BuildingCls::TakeFill(API_Elem_Head const& fill, API_Element& terrainMesh)
{
    // HatchToData is not told which fill to read, so the header is put into the shared member
    // before it runs.
    sourceHead = fill;
    return FillTerrainData(terrainMesh, true) && HatchToData(false, false, true, true, true);
}

// The first fill must already be taken in by the caller, which is why the loop below starts at 1.
// A cancel returns true with `cancelled` set; false means a building could not be made.
bool BuildingCls::CreateBody(QM_List<API_Elem_Head> const& fills, API_Element& terrainMesh, bool& cancelled)
{
    cancelled = false;
    // The figures come before the dialog because it is given the lowest height and the range.
    if (!HeightsPolyNew(true) || !HeightsMinMaxMed())
        return false;
    data = gMain.buildingData;
    gDlgCmd = 2;
    if (DlgHandleExit(&lowest, &difference, false, false, false, false)) {
        cancelled = true;
        return true;
    }
    gMain.buildingData = data;
    if (!CreateObj(nullptr))
        return false;
    // Every further building stands the same height above its own lowest terrain point.
    const double height = data.height;
    for (QM_Long i = 1; i < fills.count; ++i) {
        // Taking in the next fill replaces the footprint, so heights and figures have to be worked
        // out again before its top level is set.
        if (!TakeFill((*fills.handle)[i], terrainMesh) || !HeightsPolyNew(true) || !HeightsMinMaxMed())
            return false;
        data.height = height;
        data.topLevel = height + lowest + kClearance;
        if (!CreateObj(nullptr))
            return false;
    }
    return true;
}

CodeErrs BuildingCls::CreateFromHatch(API_Element& fill, API_Element& terrainMesh)
{
    // A single fill goes through the list version, so both commands share the same dialog, undo
    // and error handling.
    QM_List<API_Element> one;
    one.AddData(fill, -1);
    return CreateFromHatches(one, terrainMesh);
}

CodeErrs BuildingCls::CreateFromHatches(QM_List<API_Element>& fills, API_Element& terrainMesh)
{
    if (!QM_General::GetLPIdxFullLib(QM_String(LibPartName(LibParts::Building)), sBuLPIdx, true, QM_String(),
                                     APILib_ObjectID))
        return Err_None;
    // Only the headers are carried on; TakeFill reads each outline when its turn comes.
    QM_List<API_Elem_Head> heads;
    for (QM_Long i = 0; i < fills.count; ++i)
        heads.AddData((*fills.handle)[i].header, -1);
    // The empty list is ruled out before element 0 is used. Taking in the first fill here, ahead
    // of the undoable command, means a failure at this point opens no undo step.
    if (heads.count == 0 || !TakeFill((*heads.handle)[0], terrainMesh))
        return Err_ObjectModifyCreate;
    bool cancelled = false;
    bool made = false;
    // The buildings made before a failing one stay: the step keeps what its body did. A cancel
    // takes the step back, so that not even an empty step is left of it.
    const GSErrCode err = QM_UndoableCommand(FeatureUndoName(), [&] {
        // A failing body still returns NoError, which keeps the buildings already made; the
        // failure itself travels in `made`, and the final result therefore needs both `err` and
        // `made`.
        made = CreateBody(heads, terrainMesh, cancelled);
        return cancelled ? APIERR_CANCEL : NoError;
    });
    if (cancelled)
        return Err_None;
    return err == NoError && made ? Err_None : Err_ObjectModifyCreate;
}

bool BuildingCls::CreateObj(API_Element*)
{
    BuildingLP lp;
    const AttachedPlacement placement{Entity_Building, sBuLPIdx, data.layer, data.name, true};
    return PlaceAttached(*this, placement, lp, [&] { return lp.Data(data, kWrite); });
}

// --- Edit --------------------------------------------------------------------------------------

bool BuildingCls::EditGetSettings(QM_List<API_Element>& objects)
{
    data.Reset();
    coords3D.Reset();
    noFigures = false;
    // Zeroed so that an edit without figures does not show those of an earlier building.
    lowest = highest = difference = 0;
    if (objects.count == 0)
        return false;
    API_Element& first = (*objects.handle)[0];
    BaseIDLP links(Entity_Building);
    API_Guid terrainGuid = APINULLGuid;
    if (!links.GetAttachTerrain(Entity_Building, first.header, terrainGuid, false))
        return false;
    // Figures describe one footprint on one terrain, so several buildings, or one whose terrain
    // guid comes back null, take the other branch and have their settings read without them.
    if (terrainGuid != APINULLGuid && objects.count == 1) {
        API_Element terrainMesh;
        std::memset(&terrainMesh, 0, sizeof terrainMesh);
        // ACAPI_Element_Get finds the element by the guid in its header, so the rest of the record
        // can start as zeros.
        terrainMesh.header.guid = terrainGuid;
        if (ACAPI_Element_Get(&terrainMesh) != NoError || !FillTerrainData(terrainMesh, false))
            return false;
        if (!WithObjectParams<BuildingLP>(first, false, [&](BuildingLP& lp) {
                return lp.perimetrobase(coords3D, kRead) && lp.Data(data, kRead);
            }))
            return false;
        // The outline is stored relative to the object, while the terrain is sampled in plan
        // coordinates, so the conversion has to come before HeightsPolyNew.
        OutlineToPlan(first.object(), coords3D);
        if (!HeightsPolyNew(true) || !HeightsMinMaxMed())
            return false;
    } else {
        noFigures = true;
        if (!WithObjectParams<BuildingLP>(first, false, [&](BuildingLP& lp) { return lp.Data(data, kRead); }))
            return false;
    }
    // Layer and name are taken from the element itself, after lp.Data, so that these values are
    // the ones that stand.
    data.layer = first.header.layer;
    data.name = QM_Element::GetInfoString(first);
    return true;
}

bool BuildingCls::EditUpdSettings(QM_List<API_Element>& objects)
{
    if (!chg.Any())
        return true;
    API_Element mask;
    chg.FillMask(mask);
    return ChangeAttachedObjects<BuildingLP, BuildingData>(
        objects, mask, data.layer, data.name, [&](BuildingData& fresh) { chg.FillParams(fresh, data); });
}

CodeErrs BuildingCls::Edit(QM_List<API_Element>& objects)
{
    bool threeD = false;
    if (!FrontIs3D(threeD))
        return Err_None;
    (void)ACAPI_Element_Select(nullptr, 0, false);
    const bool switched = threeD;
    if (switched) {
        if (ChangeDatabaseTo(APIWind_FloorPlanID) != NoError)
            return Err_None;
        (void)ACAPI_Element_Select(nullptr, 0, false);
    }
    // Starts as a failure: the early exits in the body return NoError without touching it, so a
    // step that could not finish is still reported.
    CodeErrs result = Err_ObjectModifyCreate;
    // The terrain figures are sampled on the terrain: the whole edit is one undo step. A cancel
    // takes the step back, so that not even an empty step is left of it.
    (void)QM_UndoableCommand(FeatureUndoName(), [&] {
        if (!EditGetSettings(objects))
            return NoError;
        // Reading needed the floor plan; an edit begun in 3D shows its dialog over the rebuilt 3D
        // window and returns to the plan before anything is written.
        if (switched) {
            (void)ChangeDatabaseTo(APIWind_3DModelID);
            (void)ACAPI_Automate_Rebuild(false);
        }
        gDlgCmd = 3;
        if (DlgHandleExit(&lowest, &difference, false, true, objects.count > 1, noFigures)) {
            result = Err_None;
            return APIERR_CANCEL;
        }
        if (switched && ChangeDatabaseTo(APIWind_FloorPlanID) != NoError)
            return NoError;
        if (EditUpdSettings(objects))
            result = Err_None;
        return NoError;
    });
    // Reached after success, failure and cancel alike, so an edit begun in 3D ends there.
    if (switched) {
        (void)ChangeDatabaseTo(APIWind_3DModelID);
        (void)ACAPI_Automate_Rebuild(false);
    }
    return result;
}

// --- Update --------------------------------------------------------------------------------------

bool BuildingCls::Refit(API_Element& object)
{
    API_Element terrainMesh;
    // The building is detached before its parameters change and attached again at the end, once
    // they have been written.
    if (!AttachedTerrain(*this, Entity_Building, object, terrainMesh) || !DetachFromTerrain(object, terrainMesh))
        return false;
    // Copied before the parameters are opened, so the outline is converted to plan and back with
    // the same placement.
    API_ObjectType const frame = object.object();
    const bool written = WithObjectParams<BuildingLP>(object, true, [&](BuildingLP& lp) {
        if (!lp.perimetrobase(coords3D, kRead) || !lp.Data(data, kRead))
            return false;
        OutlineToPlan(frame, coords3D);
        if (!HeightsPolyNew(true) || !HeightsMinMaxMed())
            return false;
        // The larger of two tops wins. With lowest 100, difference 4 and height 3, the height
        // gives 103.001 but the highest terrain point needs 104.001, so 104.001 is used; with
        // height 6 it is 106.001.
        data.topLevel = std::max(data.height + lowest + kClearance, lowest + difference + kClearance);
        // The outline goes back to object coordinates before perimetrobase writes it, now carrying
        // the new heights.
        OutlineToObject(frame, coords3D);
        // Without the object's story the level would be the end of the doubles.
        double meshLevel = 0;
        return AttachedMeshLevel(terrainMesh, object.header.floorInd, meshLevel) &&
               lp.perimetrobase(coords3D, kWrite) && lp.DblPar(meshLevel, kMeshLevelIndex, kWrite) &&
               lp.Data(data, kWrite);
    });
    Mesh mesh;
    return written && mesh.AttachToMesh(terrainMesh, object);
}

CodeErrs BuildingCls::Update(API_Element& object)
{
    coords3D.Reset();
    // Noted before the switch to the plan, as it decides whether to go back. If the query fails
    // the value stays false and the plan remains in front.
    bool threeD = false;
    (void)FrontIs3D(threeD);
    if (!gMain.SwitchToPlan(false))
        return Err_Database;
    const bool ok = FeatureCommand([&] { return Refit(object); });
    if (threeD)
        (void)gMain.SwitchTo3D(false);
    return ok ? Err_None : Err_ObjectModifyCreate;
}
