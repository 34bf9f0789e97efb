// SideWalkCls: settings, creation from a fill between two of its sides, the three objects and
// the edit of selected sidewalks.
#include "SideWalk.h"

#include "DialogsSidewalk.h"
#include "FeatureFlows.h"
#include "LibParts.h"
#include "Main.h"
#include "Mesh.h"
#include "ObjectLP.h"
#include "Road.h"
#include "Utils.h"

#include "QM_Elements.h"
#include "QM_General.h"

#include "API/Database.h"
#include "API/LibPart.h"
#include "API/Selection.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <vector>

namespace {

// Filled by LookUpPart, which CreateFromHatch calls first. CreateObj hands it to PlaceTrio
// unchecked, so a flow without the lookup would place with -1 or with the index of an earlier run.
QM_Long sSWLPIdx = -1;  // the sidewalk part, refreshed by every create flow

constexpr short kWrite = 1;
constexpr short kRead = 0;
constexpr double kNoWidth = 0.1;  // shown when the width cannot be typed
constexpr long kTerrainIDIndex = 6;
constexpr long kOperatorIndex = 7;
constexpr long kMeshLevelIndex = 38;
// What the host answers for operators of an element that has none.
constexpr GSErrCode kNoOperators = GSErrCode(0x81060001);

bool LookUpPart()
{
    return QM_General::GetLPIdxFullLib(QM_String(LibPartName(LibParts::SideWalk)), sSWLPIdx, true, QM_String(),
                                       APILib_ObjectID);
}

}  // namespace

// --- Settings --------------------------------------------------------------------------------

SideWalkCls::SideWalkCls()
{
    data.layer = 1;
    data.name = QM_String("SIDEWALK");
    data.material = 4;
    data.fillMaterial = 7;
    data.cutMaterial = 7;
    data.resolution = 6;
    data.thickness = 0.15;
    data.show2D = 1;
    data.pen2D = 4;
    data.pen3D = 4;
    // With no flag raised EditUpdSettings returns at once and touches no object.
    std::fill(std::begin(chg), std::end(chg), false);
}

// False means the settings were accepted, the reverse of what DlgExchange returns. Default,
// CreateFromHatch and Edit pass widthFromStore as false, so they show 0.1 and not the stored
// width.
bool SideWalkCls::DlgHandleExit(bool widthFromStore, bool editing)
{
    CSWDlg compact;
    SideWalkDlg extended;
    compact.width = extended.width = widthFromStore ? gMain.GetDbl(Entity_Global, 4) : kNoWidth;
    return !DlgExchange(compact, extended, data, chg, widthFromStore, editing);
}

void SideWalkCls::Default()
{
    gDlgCmd = 1;
    data = gMain.sideWalkData;
    // Only accepted settings reach the store; after a cancel gMain.sideWalkData is left as it was.
    if (!DlgHandleExit(false, false))
        gMain.sideWalkData = data;
}

bool SideWalkCls::InputMainPolygon()
{
    leftSide = true;
    return true;
}

// --- Creation ----------------------------------------------------------------------------------

CodeErrs SideWalkCls::CreateFromHatch(API_Element& fill, API_Element& terrainMesh)
{
    if (!LookUpPart())
        return Err_None;
    libInd = sSWLPIdx;
    sourceHead = fill.header;
    if (!FillTerrainData(terrainMesh, true) || !HatchToData(false, true, false, false, false))
        return Err_ObjectModifyCreate;
    gDlgCmd = 2;
    data = gMain.sideWalkData;
    if (DlgHandleExit(false, false))
        return Err_None;
    gMain.sideWalkData = data;
    // CreateObj reads the left edge's first vertex without a check, so empty edges must be stopped
    // here. Giving up at this point comes before the command opens, so no object has to be taken
    // back.
    if (!AskExtremes() || !Causeway() || firstEdge.count < 2 || secondEdge.count < 2)
        return Err_None;
    (void)InputMainPolygon();
    const bool made = FeatureCreateCommand([&] {
        // HeightsNew has to come first: it takes the edges in plan coordinates and running
        // opposite ways, and CreateObj then turns, moves and levels them using the heights it
        // found.
        if (!HeightsNew() || !CreateObj())
            return false;
        gMain.MakeUpdPreview(terrainMesh, nullptr);
        return true;
    });
    return made ? Err_None : Err_ObjectModifyCreate;
}

// Expects the edges already moved to the object's origin and running the same way, as CreateObj
// leaves them. Objects made through it share edges and settings; the caller varies layer and role.
bool SideWalkCls::CreateObjSingle(API_Element& element, API_ElementMemo& memo, short layer,
                                  QM_String const& operatorText)
{
    element.header.layer = layer;
    SideWalkLP lp;
    lp.Bind(memo.params);
    // Written as -1 for a sidewalk without a terrain and as 0 for one that has it.
    QM_Long terrainID = terrain.header.guid == APINULLGuid ? -1 : 0;
    QM_String role = operatorText;
    double storyLevel = DBL_MAX;
    bool ok = lp.perimetrobaseSX(firstEdge, kWrite) && lp.perimetrobaseDX(secondEdge, kWrite) &&
              lp.StrPar(role, kOperatorIndex, kWrite) && lp.LngPar(terrainID, kTerrainIDIndex, kWrite) &&
              lp.Data(data, kWrite) && Mesh::StoryLevel(element.header.floorInd, storyLevel);
    double meshLevel = terrain.mesh().level + storyLevel;
    ok = ok && lp.DblPar(meshLevel, kMeshLevelIndex, kWrite) && LibPartData(&lp, Entity_SideWalk);
    memo.params = lp.params.params;  // the list may have grown while written
    lp.Bind(nullptr);
    return ok && CreateObserved(element, memo);
}

bool SideWalkCls::CreateObj()
{
    secondEdge.Reverse();  // both edges run the same way
    // Copied before MoveCoordinates shifts the edges; read afterwards, the vertex would no longer
    // give the plan position that PlaceTrio is to use.
    const API_Coord3D first = (*firstEdge.handle)[0].coord;
    API_Coord origin{first.x, first.y};
    MoveCoordinates(origin);
    data.leftSide = leftSide ? 1 : 0;
    // Level across the band: the right edge takes the left one's heights.
    const QM_Long n = std::min(firstEdge.count, secondEdge.count);
    // Vertices are paired by index, which works only because the right edge was turned round
    // above. With 4 on the left and 5 on the right, n is 4 and the fifth right vertex keeps its
    // own height.
    for (QM_Long i = 0; i < n; ++i)
        (*secondEdge.handle)[i].coord.z = (*firstEdge.handle)[i].coord.z;

    return PlaceTrio(sSWLPIdx, Entity_SideWalk, data.pen3D, data.layer, data.name, [&] { return origin; },
                     [&](API_Element& element, API_ElementMemo& memo, short layer, QM_String const& role) {
                         return CreateObjSingle(element, memo, layer, role);
                     });
}

// --- Edit --------------------------------------------------------------------------------------

bool SideWalkCls::EditGetSettings(QM_List<API_Element>& objects)
{
    // Cleared first, so a setting that the first object does not supply shows its default and not
    // a value left from an earlier flow.
    data = SideWalkData();
    return ReadFirstObjectSettings<SideWalkLP>(objects, data);
}

bool SideWalkCls::EditUpdSettings(QM_List<API_Element>& objects)
{
    if (std::none_of(std::begin(chg), std::end(chg), [](bool b) { return b; }))
        return true;
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    // The mask decides which element fields change. The first lambda below fills in layer and pen
    // for each object in either case; a field whose bit is clear is ignored.
    if (chg[0])
        ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, layer);
    if (chg[9])
        ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, pen);
    return ChangeEachObject<SideWalkLP>(
        objects, mask, &data.name,
        [&](API_Element& e) {
            e.header.layer = data.layer;
            e.object().pen = data.pen3D;
        },
        [&](SideWalkLP& lp) {
            // Each object's own settings are read, the flagged ones among 2 to 8 replaced, and the
            // whole set written back. With only chg[2] raised, objects that differ in the other
            // settings keep their differences.
            SideWalkData scratch;
            if (!lp.Data(scratch, kRead))
                return false;
            DlgCopyFlagged(scratch, data, chg, {2, 3, 4, 5, 6, 7, 8});
            return lp.Data(scratch, kWrite);
        },
        [&](API_Element& e) { return CopyData(e.header, Entity_SideWalk, false); }) &&
           EditedTerrainsHold(objects, Entity_SideWalk);
}

CodeErrs SideWalkCls::Edit(QM_List<API_Element>& objects)
{
    // FeatureEdit calls DlgHandleExit without arguments; this adapter supplies them, with the
    // width not taken from the store and editing on.
    struct Flow {
        SideWalkCls& walk;
        bool DlgHandleExit() { return walk.DlgHandleExit(false, true); }
        bool EditGetSettings(QM_List<API_Element>& o) { return walk.EditGetSettings(o); }
        bool EditUpdSettings(QM_List<API_Element>& o) { return walk.EditUpdSettings(o); }
    } flow{*this};
    // Taken back whole when it fails, as a re-fit is: no object keeps settings its terrain
    // cannot be modelled with.
    FeatureEditOptions options;
    options.wholeOrNothing = true;
    return FeatureEdit(flow, objects, options);
}

// --- Update --------------------------------------------------------------------------------------

bool SideWalkCls::Refit(API_Element& object, API_Element& realTerrain, API_Element& sampled, CodeErrs& code)
{
    // Set before the first return, and changed only when HeightsNew fails, to Err_Altitudes. It is
    // not cleared on success, so Update still has an error to give if deleting the copy or testing
    // the terrain fails afterwards.
    code = Err_ObjectModifyCreate;
    // Sampled where the sidewalk's own cut and fill are not in force.
    if (!FillTerrainData(sampled, false))
        return false;
    MemoGuard g;
    if (ACAPI_Element_GetMemo(object.header.guid, &g.memo, APIMemoMask_AddPars) != NoError)
        return false;
    SideWalkLP lp;
    lp.Bind(g.memo.params);
    firstEdge.Reset();
    secondEdge.Reset();
    bool ok = lp.perimetrobaseSX(firstEdge, kRead) && lp.perimetrobaseDX(secondEdge, kRead) &&
              lp.Data(data, kRead) && firstEdge.count > 0 && secondEdge.count > 0;
    const API_ObjectType& o = object.object();
    // o refers to the placement of the object itself, which stays unchanged here, so frame(false)
    // undoes frame(true) and keeps the new heights.
    auto frame = [&](bool toPlan) {
        for (QM_List<QM_Coord3DLong>* edge : {&firstEdge, &secondEdge})
            for (QM_Long i = 0; i < edge->count; ++i) {
                API_Coord3D& c = (*edge->handle)[i].coord;
                c = toPlan ? RoadToPlan(o, c) : RoadToObject(o, c);
            }
    };
    if (ok) {
        // HeightsNew gets the edges as it does at creation, in plan coordinates and running
        // opposite ways. Both steps are undone below before the edges are written back.
        secondEdge.Reverse();
        frame(true);
        if (!HeightsNew()) {
            code = Err_Altitudes;
            ok = false;
        }
    }
    double storyLevel = DBL_MAX;
    if (ok) {
        secondEdge.Reverse();
        API_Coord origin{(*firstEdge.handle)[0].coord.x, (*firstEdge.handle)[0].coord.y};
        MoveTerrainPolys(origin);
        // The side is read from the object, not assumed from creation. At 1 the left edge takes
        // the right edge's heights, otherwise the right takes the left's. Vertices beyond the
        // shorter edge's count keep the heights they were sampled with.
        leftSide = data.leftSide == 1;
        // Level across the band from the right edge now (the left one at creation).
        QM_List<QM_Coord3DLong>& to = leftSide ? firstEdge : secondEdge;
        QM_List<QM_Coord3DLong>& from = leftSide ? secondEdge : firstEdge;
        const QM_Long n = std::min(to.count, from.count);
        for (QM_Long i = 0; i < n; ++i)
            (*to.handle)[i].coord.z = (*from.handle)[i].coord.z;
        frame(false);
        double skirt = realTerrain.mesh().skirtLevel;
        ok = Mesh::StoryLevel(object.header.floorInd, storyLevel);
        double meshLevel = realTerrain.mesh().level + storyLevel;
        // The road's re-fit writes only its sampled edges; here the perimeters themselves are
        // written, because their vertices carry the new heights.
        ok = ok && lp.perimetrobaseSX(firstEdge, kWrite) && lp.perimetrobaseDX(secondEdge, kWrite) &&
             lp.cutsennenode(cutsEnne, cutsNode) && lp.DblPar(skirt, 10, kWrite) &&
             lp.DblPar(meshLevel, kMeshLevelIndex, kWrite);
    }
    g.memo.params = lp.params.params;
    lp.Bind(nullptr);
    if (!ok)
        return false;
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    GS::Array<API_Guid> one;
    one.Push(object.header.guid);
    return ACAPI_Element_ChangeParameters(one, &object, &g.memo, &mask) == NoError &&
           CopyData(object.header, Entity_SideWalk, false);
}

CodeErrs SideWalkCls::Update(API_Element& object)
{
    // Noted before the switch to the plan, which would hide it. Once that switch has worked,
    // success and failure alike pass through the return to 3D at the end.
    bool threeD = false;
    (void)FrontIs3D(threeD);
    if (!gMain.SwitchToPlan(false))
        return Err_Database;
    BaseIDLP links(Entity_SideWalk);
    API_Guid ids[3] = {APINULLGuid, APINULLGuid, APINULLGuid};  // result, cut, fill
    API_Guid terrainGuid = APINULLGuid;
    API_Element realTerrain;
    std::memset(&realTerrain, 0, sizeof realTerrain);
    // The road's way to the terrain without this band: a copy carrying only the operations
    // linked before the band's own.
    RoadCls copier;
    CodeErrs code = Err_ObjectModifyCreate;
    bool ok = links.GetAttachEntities(object, &ids[0], &ids[1], &ids[2], nullptr, Entity_SideWalk, false) &&
              links.GetAttachTerrain(Entity_SideWalk, object.header, terrainGuid, false) &&
              terrainGuid != APINULLGuid;
    if (ok) {
        realTerrain.header.guid = terrainGuid;
        ok = ACAPI_Element_Get(&realTerrain) == NoError;
    }
    if (ok) {
        // The copier's methods work on its own operators and opers, so the list has to be read
        // into it and not into this sidewalk.
        const GSErrCode err = ACAPI_Element_SolidLink_GetOperators(terrainGuid, &copier.operators);
        ok = err == NoError || err == kNoOperators;
    }
    if (ok) {
        // Taken back whole when it fails, as the road's update is.
        ok = FeatureCreateCommand([&] {
            bool made = false;
            bool done = copier.UpdateRemoveOpers(terrainGuid) &&
                        copier.UpdateStoreOpers(terrainGuid, ids[0], ids[1], ids[2]) &&
                        copier.UpdateCopyTerrain(realTerrain, made) &&
                        Refit(object, realTerrain, copier.terrainCopy, code);
            // The copy never stays, whatever happened.
            if (made) {
                GS::Array<API_Guid> one;
                one.Push(copier.terrainCopy.header.guid);
                done = ACAPI_Element_Delete(one) == NoError && done;
            }
            return done && RefitTerrainHolds(realTerrain);
        });
    }
    if (threeD)
        (void)gMain.SwitchTo3D(false);
    return ok ? Err_None : code;
}
