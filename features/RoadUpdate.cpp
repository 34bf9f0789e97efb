// RoadCls::Update: the road re-fitted to its terrain as the terrain is without the road and
// without what was applied after it (a temporary copy carrying only the earlier operations),
// and its geometry passed on to its cross sections.
#include "Road.h"

#include "FeatureFlows.h"
#include "Main.h"
#include "Mesh.h"
#include "ObjectLP.h"
#include "Section.h"
#include "Utils.h"

#include "QM_Elements.h"
#include "QM_General.h"

#include "API/Database.h"
#include "API/HostErrors.h"
#include "API/Selection.h"

#include <cfloat>
#include <type_traits>
#include <cstring>

namespace {

// The part's accessors read and write through the same call and the last argument alone sets the
// direction, so the wrong one overwrites a parameter or the list meant to receive it.
constexpr short kWrite = 1;
constexpr short kRead = 0;
// What the host answers for operators of an element that has none.
constexpr GSErrCode kNoOperators = GSErrCode(0x81060001);
constexpr long kFlagChanged = 63;  // "flag_modificato"

// Works in place on bare points and on coded vertices alike. Of a coded vertex only the coord is
// replaced, so the code that tells a line from an arc survives the change of frame.
template <class T>
void ToPlan(API_ObjectType const& o, QM_List<T>& list)
{
    for (QM_Long i = 0; i < list.count; ++i) {
        if constexpr (std::is_same_v<T, API_Coord3D>)
            (*list.handle)[i] = RoadToPlan(o, (*list.handle)[i]);
        else
            (*list.handle)[i].coord = RoadToPlan(o, (*list.handle)[i].coord);
    }
}

void ToObject(API_ObjectType const& o, QM_List<API_Coord3D>& list)
{
    for (QM_Long i = 0; i < list.count; ++i)
        (*list.handle)[i] = RoadToObject(o, (*list.handle)[i]);
}

}  // namespace

// Expects operators to hold the terrain's list, as Update reads it. Links whose operator element
// no longer exists are dropped here, before UpdateCopyTerrain would try to repeat them on the
// copy.
bool RoadCls::UpdateRemoveOpers(API_Guid& terrainGuid)
{
    bool removed = false;
    for (UInt32 k = 0; k < operators.GetSize(); ++k) {
        API_Guid op = operators[k];
        if (op == APINULLGuid || ElementExist(op))
            continue;
        (void)ACAPI_Element_SolidLink_Remove(terrainGuid, op);
        removed = true;
    }
    // The list is read again only after a removal, because the one in memory still names the
    // removed links. A terrain left without operators answers kNoOperators, which counts as an
    // empty list.
    if (!removed)
        return true;
    operators.Clear();
    const GSErrCode err = ACAPI_Element_SolidLink_GetOperators(terrainGuid, &operators);
    return err == NoError || err == kNoOperators;
}

// Turns the guid list into records that UpdateCopyTerrain can replay. The three ids may come in
// any order, since a match with one of them sets own. After a false return opers may be partly
// filled and is not fit for use.
bool RoadCls::UpdateStoreOpers(API_Guid& terrainGuid, API_Guid& a, API_Guid& b, API_Guid& c)
{
    opers.Reset();
    for (UInt32 k = 0; k < operators.GetSize(); ++k) {
        const API_Guid& op = operators[k];
        // Skipping null operators also keeps an id still at APINULLGuid from matching one and
        // marking it as the road's own.
        if (op == APINULLGuid)
            continue;
        RoadOperData rec{};
        rec.oper = op;
        UInt32 time = 0, subTime = 0, flags = 0;
        API_SolidOperationID operation{};
        // A record made of unread answers would link the copy with garbage.
        if (ACAPI_Element_SolidLink_GetTime(terrainGuid, op, &time, &subTime) != NoError ||
            ACAPI_Element_SolidLink_GetOperation(terrainGuid, op, &operation) != NoError ||
            ACAPI_Element_SolidLink_GetFlags(terrainGuid, op, &flags) != NoError)
            return false;
        rec.time = Int32(time);
        rec.subTime = subTime;
        rec.operation = operation;
        rec.flags = Int32(flags);
        rec.own = op == a || op == b || op == c;
        opers.AddData(rec, -1);
    }
    UpdateOrderOpers();
    return true;
}

// Sorts by time and, within equal times, by subTime. UpdateCopyTerrain stops at the first own
// record, so a wrong order would put a later operation on the copy or leave out an earlier one.
void RoadCls::UpdateOrderOpers()
{
    if (opers.count < 2)
        return;
    QM_List<RoadOperData>::QuickSort(RoadOperData::SortTime, reinterpret_cast<char*>(*opers.handle), opers.count,
                                     QM_Long(sizeof(RoadOperData)), nullptr);
    QM_Long run = 0;
    // k runs one past the end so that the last run is closed as well. With times 5, 5, 7, the
    // first two are sorted at k = 2 and run becomes 2; at k = 3 the last run holds one record and
    // needs no sort.
    for (QM_Long k = 1; k <= opers.count; ++k) {
        if (k < opers.count && (*opers.handle)[k].time == (*opers.handle)[run].time)
            continue;
        if (k - run >= 2)
            QM_List<RoadOperData>::QuickSort(RoadOperData::SortSubTime, reinterpret_cast<char*>(*opers.handle + run),
                                             k - run, QM_Long(sizeof(RoadOperData)), nullptr);
        run = k;
    }
}

bool RoadCls::UpdateCopyTerrain(API_Element& terrainMesh, bool& made)
{
    // Tells the caller whether there is a copy to delete. It turns true right after the creation,
    // so a failure while linking still gets the copy removed.
    made = false;
    terrainCopy = terrainMesh;
    MemoGuard g;
    if (ACAPI_Element_GetMemo(terrainMesh.header.guid, &g.memo, APIMemoMask_All) != NoError)
        return false;
    if (QM_Element::Create(terrainCopy, &g.memo, false) != NoError)
        return false;
    made = true;
    for (QM_Long k = 0; k < opers.count; ++k) {
        const RoadOperData& r = (*opers.handle)[k];
        // With an earlier operation, the road's own cut and then a later operation in the list,
        // the copy gets only the first. If no record is the road's own, every record is linked.
        if (r.own)
            break;
        if (r.oper == APINULLGuid)
            continue;
        if (ACAPI_Element_SolidLink_Create(terrainCopy.header.guid, r.oper, r.operation, UInt32(r.flags)) != NoError)
            return false;
    }
    UserData link;
    return link.LinkEntity(Entity_Terrain, terrainCopy.header);
}

bool RoadCls::Refit(API_Element& object, API_Guid ids[3], API_Element& realTerrain, bool& made)
{
    API_Guid terrainGuid = realTerrain.header.guid;
    // The order counts: dead links go before the records are made, the records exist before the
    // copy replays them, and the terrain data is then taken from the copy, so the heights leave
    // out the road itself.
    if (!UpdateRemoveOpers(terrainGuid) || !UpdateStoreOpers(terrainGuid, ids[0], ids[1], ids[2]) ||
        !UpdateCopyTerrain(realTerrain, made) || !FillTerrainData(terrainCopy, false))
        return false;
    MemoGuard g;
    if (ACAPI_Element_GetMemo(object.header.guid, &g.memo, APIMemoMask_AddPars) != NoError)
        return false;
    RoadLP lp;
    lp.Bind(g.memo.params);
    firstEdge.Reset();
    secondEdge.Reset();
    leftSamples.Reset();
    rightSamples.Reset();
    bool ok = lp.perimetrobaseSX(firstEdge, kRead) && lp.perimetrobaseDX(secondEdge, kRead) &&
              lp.roadSX(leftSamples, kRead) && lp.roadDX(rightSamples, kRead) && firstEdge.count > 0;
    sectionLeft.Reset();
    sectionRight.Reset();
    if (ok) {
        // The sections receive the perimeters as the object holds them, in its own frame.
        ok = sectionLeft.InsertData(firstEdge, -1) && sectionRight.InsertData(secondEdge, -1);
        // The right perimeter is turned round for HeightsTerrain and turned back after it. The
        // section copies are taken before this, so they keep the stored direction.
        secondEdge.Reverse();
        const API_ObjectType& o = object.object();
        ToPlan(o, firstEdge);
        ToPlan(o, secondEdge);
        ToPlan(o, leftSamples);
        ToPlan(o, rightSamples);
        ok = ok && HeightsTerrain();
    }
    double storyLevel = DBL_MAX;
    if (ok) {
        // Taken while the left edge is in plan coordinates, which is why it follows ToPlan.
        API_Coord origin{(*firstEdge.handle)[0].coord.x, (*firstEdge.handle)[0].coord.y};
        MoveTerrainPolys(origin);
        secondEdge.Reverse();
        ToObject(object.object(), leftSamples);
        ToObject(object.object(), rightSamples);
        double skirt = realTerrain.mesh().skirtLevel;
        // A road on no known story has no level to write.
        ok = Mesh::StoryLevel(object.header.floorInd, storyLevel);
        // The mesh level counts from its story: 0.5 on a story at 3.0 is written as 3.5. After a
        // failed story lookup the sum means nothing, and ok keeps it from being written.
        double meshLevel = realTerrain.mesh().level + storyLevel;
        ok = ok && lp.roadSX(leftSamples, kWrite) && lp.roadDX(rightSamples, kWrite) &&
             lp.cutsennenode(cutsEnne, cutsNode) && lp.DblPar(skirt, 10, kWrite) && lp.DblPar(meshLevel, 38, kWrite) &&
             lp.WriteLanguage();
    }
    lp.Bind(nullptr);
    if (!ok)
        return false;
    API_Element mask;
    // The cleared mask selects no element field, so layer, pen and position stay as they are and
    // only the parameters in the memo change.
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    GS::Array<API_Guid> one;
    one.Push(object.header.guid);
    if (ACAPI_Element_ChangeParameters(one, &object, &g.memo, &mask) != NoError ||
        !CopyData(object.header, Entity_Road, false))
        return false;
    // The floor plan goes first, while it is still the current database; UpdateSectSections finds
    // the section markers there and then switches from drawing to drawing.
    return UpdatePlanSections(object) && UpdateSectSections(object);
}

CodeErrs RoadCls::Update(API_Element& object)
{
    operators.Clear();
    if (!gMain.SwitchToPlan(false))
        return Err_Database;
    (void)ACAPI_Element_Select(nullptr, 0, false);
    BaseIDLP lp(Entity_Road);
    API_Guid ids[3] = {APINULLGuid, APINULLGuid, APINULLGuid};  // result, cut, fill
    API_Guid terrainGuid = APINULLGuid;
    if (!lp.GetAttachEntities(object, &ids[0], &ids[1], &ids[2], nullptr, Entity_Road, false) ||
        !lp.GetAttachTerrain(Entity_Road, object.header, terrainGuid, false))
        return Err_ObjectModifyCreate;
    API_Element realTerrain;
    std::memset(&realTerrain, 0, sizeof realTerrain);
    realTerrain.header.guid = terrainGuid;
    if (terrainGuid == APINULLGuid || ACAPI_Element_Get(&realTerrain) != NoError)
        return Err_ObjectModifyCreate;
    const GSErrCode err = ACAPI_Element_SolidLink_GetOperators(terrainGuid, &operators);
    if (err != NoError && err != kNoOperators)
        return Err_ObjectModifyCreate;
    // A failing re-fit is taken back whole: no object is left half re-fitted, and a terrain
    // the host cannot model with the re-fitted road keeps the road as it was.
    const bool ok = FeatureCreateCommand([&] {
        bool made = false;
        bool done = Refit(object, ids, realTerrain, made);
        // The copy never stays, whatever happened.
        if (made) {
            GS::Array<API_Guid> one;
            one.Push(terrainCopy.header.guid);
            // The deletion stands before done in the test, so it runs even when Refit has failed;
            // the other way round the && would skip it and leave the copy.
            done = ACAPI_Element_Delete(one) == NoError && done;
        }
        return done && RefitTerrainHolds(realTerrain);
    });
    operators.Clear();
    return ok ? Err_None : Err_ObjectModifyCreate;
}

// --- Sections --------------------------------------------------------------------------------

bool RoadCls::WriteSection(API_Guid const& section)
{
    API_Element e;
    std::memset(&e, 0, sizeof e);
    e.header.guid = section;
    MemoGuard g;
    if (ACAPI_Element_Get(&e) != NoError ||
        ACAPI_Element_GetMemo(section, &g.memo, APIMemoMask_AddPars) != NoError)
        return false;
    RoadLP lp;
    lp.Bind(g.memo.params);
    short unchanged = 0;
    // Needs both perimeter copies and both sample lists as Refit leaves them, in the road object's
    // frame. Called before the samples return to that frame, it would write plan coordinates into
    // the section.
    const bool ok = lp.perimetrobaseSX(sectionLeft, kWrite) && lp.perimetrobaseDX(sectionRight, kWrite) &&
                    lp.roadSX(leftSamples, kWrite) && lp.roadDX(rightSamples, kWrite) &&
                    lp.ShrtPar(unchanged, kFlagChanged, kWrite) && lp.WriteLanguage();
    lp.Bind(nullptr);
    if (!ok)
        return false;
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    GS::Array<API_Guid> one;
    one.Push(section);
    return ACAPI_Element_ChangeParameters(one, &e, &g.memo, &mask) == NoError;
}

// Works on whichever database is current, so the same code serves the floor plan and the section
// drawings. wrote can be true on a false return, when a later section failed after an earlier one
// was written.
bool RoadCls::WriteSectionsHere(API_Element& object, bool& wrote)
{
    wrote = false;
    GS::Array<API_Guid> guids;
    QM_Elements::GetElemsOfType(guids, API_ObjectID, nullptr);
    if (!SectionCls::GetSections(guids, libInd))
        return true;
    // The road's sections are gathered before any is changed, so one unreadable section fails the
    // call before anything in this database is written.
    GS::Array<API_Guid> ours;
    for (UInt32 k = 0; k < guids.GetSize(); ++k) {
        API_Element s;
        std::memset(&s, 0, sizeof s);
        s.header.guid = guids[k];
        MemoGuard g;
        UserData link;
        if (ACAPI_Element_Get(&s) != NoError ||
            ACAPI_Element_GetMemo(guids[k], &g.memo, APIMemoMask_AddPars) != NoError ||
            !link.FromEntity(Entity_Section, s.header, false))
            return false;
        if (QM_General::StringToGuid(link.roadID) == object.header.guid)
            ours.Push(guids[k]);
    }
    for (UInt32 k = 0; k < ours.GetSize(); ++k) {
        if (!WriteSection(ours[k]))
            return false;
        wrote = true;
    }
    return true;
}

bool RoadCls::UpdatePlanSections(API_Element& object)
{
    bool wrote = false;
    return WriteSectionsHere(object, wrote);
}

bool RoadCls::UpdateSectSections(API_Element& object)
{
    GS::Array<API_Guid> markers;
    QM_Elements::GetElemsOfType(markers, API_CutPlaneID, nullptr);
    if (markers.GetSize() == 0)
        return true;
    bool ok = true;
    bool rebuild = false;
    for (UInt32 k = 0; k < markers.GetSize() && ok; ++k) {
        API_Element marker;
        std::memset(&marker, 0, sizeof marker);
        marker.header.guid = markers[k];
        // A marker that cannot be read or has no database is passed over without failing the
        // update. A section that cannot be written, by contrast, ends the loop and fails it.
        if (ACAPI_Element_Get(&marker) != NoError || marker.cutPlane().databaseUnId == APINULLGuid)
            continue;
        API_DatabaseInfo db;
        std::memset(&db, 0, sizeof db);
        db.typeID = APIWind_SectionID;
        db.index = marker.cutPlane().databaseIndex;
        db.databaseUnId = marker.cutPlane().databaseUnId;
        if (ACAPI_Database_ChangeCurrentDatabase(&db) != NoError)
            continue;
        (void)ACAPI_Element_Select(nullptr, 0, false);
        bool wrote = false;
        ok = WriteSectionsHere(object, wrote);
        rebuild = rebuild || wrote;
        if (ok && rebuild)
            (void)ACAPI_Automate_Rebuild(false);
        // Runs after a failed write too, so that Update deletes the terrain copy and tests the
        // real terrain with the switch back to the floor plan already requested.
        API_DatabaseInfo plan;
        std::memset(&plan, 0, sizeof plan);
        plan.typeID = APIWind_FloorPlanID;
        (void)ACAPI_Database_ChangeCurrentDatabase(&plan);
    }
    return ok;
}
