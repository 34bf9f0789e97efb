// The cut-and-fill volumes: the terrain's operators stored and ordered, a copy of the terrain
// carrying them again, and the copy's volume read as they are taken away latest first.
#include "Calculation.h"

#include "FeatureFlows.h"
#include "Main.h"
#include "Utils.h"

#include "QM_Elements.h"
#include "QM_General.h"
#include "QM_Guard.h"
#include "QM_Language.h"

#include "API/HostErrors.h"
#include "API/Model3D.h"
#include "API/UserInterface.h"

#include <cstring>

namespace {

// Measures how the terrain's volume changes with its features by undoing their solid operations on
// a temporary copy. ComputeFrom19 gathers the feature objects and reads the operator GUIDs into
// `operators`; then, inside one undoable command, it drops dead links, turns the remaining ones
// into sorted `opers` entries, builds the copy and measures it. The steps hand their results on
// through members, so their order is fixed: StoreOpers needs the cleaned `operators`, CopyTerrain
// the sorted `opers`, and VolumesFrom19 both `opers` and `terrainCopy`. VolumesFrom19 empties
// `opers` as it goes and leaves its rows in `volumes`.
constexpr short kTextStrings = 32550;  // + language
constexpr QM_Long kPleaseWait = 4;
// One phase for each method that calls Phases::Next: RemoveOpers, StoreOpers, CopyTerrain and
// VolumesFrom19. The first two start none when the terrain has no operators.
constexpr short kPhases = 4;
// What the host answers for the operators of an element that has none.
constexpr GSErrCode kNoOperators = APIERR_GENERAL;
// Openings smaller than this are not subtracted from the volume.
constexpr double kMinOpening = 1e-5;
constexpr unsigned kTerrainNameBytes = 15;

// The process window of the command, closed on every path; each phase counts its own steps.
class Phases {
public:
    Phases()
    {
        short phases = kPhases;
        InitPrg(phases);
    }
    ~Phases() { (void)ACAPI_Interface_CloseProcessWindow(); }
    Phases(Phases const&) = delete;
    Phases& operator=(Phases const&) = delete;

    static void Next(QM_Long steps)
    {
        QM_String title = QM_Resource_GetString(short(kTextStrings + gQM_Language), kPleaseWait, false);
        int max = int(steps < 0x7FFFFFFF ? steps : 0x7FFFFFFF);
        // The step count is capped at the largest 32-bit int, so a larger QM_Long does not turn
        // negative in the conversion.
        SetPrgPhase(title, max);
        value = 0;
    }
    static void Step()
    {
        ++value;
        (void)ACAPI_Interface_SetProcessValue(&value);  // the bar only shows how far the work is
    }

private:
    // Shared by the static Next and Step, so the methods can report progress without holding the
    // window object; Next sets it back to 0 for the new phase.
    static inline Int32 value = 0;
};

// Linear search by GUID. `out` is written only on a match, which lets StoreOpers pass the entry's
// zeroed element and keep it zeroed when nothing is found.
bool Find(QM_List<API_Element>& list, API_Guid const& guid, API_Element& out)
{
    for (QM_Long i = 0; i < list.count; ++i) {
        if ((*list.handle)[i].header.guid == guid) {
            out = (*list.handle)[i];
            return true;
        }
    }
    return false;
}

}  // namespace

CalculationData::CalculationData() : oper(APINULLGuid)
{
    std::memset(&element, 0, sizeof element);
}

bool CalculationData::SortByTime(char* a, char* b, void*)
{
    return reinterpret_cast<CalculationData*>(a)->time < reinterpret_cast<CalculationData*>(b)->time;
}

bool CalculationData::SortBySubTime(char* a, char* b, void*)
{
    return reinterpret_cast<CalculationData*>(a)->subTime < reinterpret_cast<CalculationData*>(b)->subTime;
}

CalculationCls::CalculationCls()
{
    std::memset(&terrainCopy, 0, sizeof terrainCopy);
}

CodeErrs CalculationCls::Compute(API_Element& terrainMesh)
{
    return ComputeFrom19(terrainMesh);
}

// Expects `opers` in ascending order and `terrainCopy` already linked to the same operators, as
// StoreOpers and CopyTerrain leave them.
bool CalculationCls::Volumes()
{
    return VolumesFrom19();
}

bool CalculationCls::ReadOperators()
{
    operators.Clear();
    operatorCount = 0;
    const GSErrCode err = ACAPI_Element_SolidLink_GetOperators(terrain.header.guid, &operators);
    // A terrain without operators is a valid result with a count of 0; any other error fails, also
    // with the count at 0.
    if (err != NoError && err != kNoOperators)
        return false;
    operatorCount = QM_Long(operators.GetSize());
    return true;
}

CodeErrs CalculationCls::ComputeFrom19(API_Element& terrainMesh)
{
    operators.Clear();
    operatorCount = 0;
    if (!gMain.SwitchToPlan(false))
        return Err_Database;
    terrain = terrainMesh;
    QM_List<API_Element> plateaus, roads, sidewalks, railways;
    if (!gMain.GetEntities(Entity_Plateau, API_ObjectID, true, plateaus) ||
        !gMain.GetEntities(Entity_Road, API_ObjectID, true, roads) ||
        !gMain.GetEntities(Entity_SideWalk, API_ObjectID, true, sidewalks))
        return Err_Calculation;
    if (kv::kHasRailway && !gMain.GetEntities(Entity_Railway, API_ObjectID, true, railways))
        return Err_Calculation;
    if (!ReadOperators())
        return Err_Calculation;

    bool ok = false;
    {
        // The inner block closes the process window before the error return or the preview update
        // below.
        Phases window;
        // Dead links removed stay removed when a later step fails; only a copy that cannot be
        // deleted takes the whole step back, so that no copy is ever left in the project.
        (void)QM_UndoableCommand(FeatureUndoName(), [&] {
            bool made = false;
            // The chain stops at the first step that fails. `made` stays false unless CopyTerrain
            // got as far as creating the mesh, so the code below knows whether there is a copy to
            // delete.
            ok = RemoveOpers() && StoreOpers(plateaus, roads, sidewalks, railways) && CopyTerrain(made) &&
                 VolumesFrom19();
            if (!made)
                return NoError;
            // Reached after success and after a failed linking or measuring alike, since the copy
            // must go in either case.
            GS::Array<API_Guid> copy;
            copy.Push(terrainCopy.header.guid);
            if (ACAPI_Element_Delete(copy) == NoError)
                return NoError;
            ok = false;
            return APIERR_GENERAL;
        });
    }
    if (!ok)
        return Err_Calculation;
    gMain.MakeUpdPreview(terrain, &volumes);
    return Err_None;
}

bool CalculationCls::RemoveOpers()
{
    if (operatorCount == 0)
        return true;
    Phases::Next(operatorCount);
    bool removed = false;
    for (UInt32 k = 0; k < operators.GetSize(); ++k) {
        API_Guid op = operators[k];
        Phases::Step();
        // Null GUIDs are passed over here and again in StoreOpers; only a link whose element is
        // gone is removed.
        if (op == APINULLGuid || ElementExist(op))
            continue;
        if (ACAPI_Element_SolidLink_Remove(terrain.header.guid, op) != NoError)
            return false;
        removed = true;
    }
    // The loop leaves `operators` as it was, so after a removal the list is read again; otherwise
    // StoreOpers would ask the host about links that no longer exist.
    return !removed || ReadOperators();
}

bool CalculationCls::StoreOpers(QM_List<API_Element>& plateaus, QM_List<API_Element>& roads,
                                QM_List<API_Element>& sidewalks, QM_List<API_Element>& railways)
{
    opers.Reset();
    if (operatorCount == 0)
        return true;
    Phases::Next(operatorCount);
    struct Kind {
        QM_List<API_Element>* list;
        Entities entity;
        short kind;
    };
    const Kind kinds[] = {{&plateaus, Entity_Plateau, 1}, {&roads, Entity_Road, 2}, {&sidewalks, Entity_SideWalk, 3},
                          {&railways, Entity_Railway, 4}};
    for (UInt32 k = 0; k < operators.GetSize(); ++k) {
        const API_Guid op = operators[k];
        Phases::Step();
        if (op == APINULLGuid)
            continue;
        CalculationData entry;
        entry.oper = op;
        UInt32 time = 0;
        // An entry made of unread answers would link the copy with garbage.
        if (ACAPI_Element_SolidLink_GetTime(terrain.header.guid, op, &time, &entry.subTime) != NoError ||
            ACAPI_Element_SolidLink_GetOperation(terrain.header.guid, op, &entry.operation) != NoError ||
            ACAPI_Element_SolidLink_GetFlags(terrain.header.guid, op, &entry.flags) != NoError)
            return false;
        entry.time = Int32(time);
        // The first list that holds the operator decides its kind. An operator found in none keeps
        // kind 0 but is still stored, because the copy must carry it too to have the terrain's
        // shape.
        for (const Kind& kind : kinds) {
            if (!Find(*kind.list, op, entry.element))
                continue;
            entry.kind = kind.kind;
            BaseIDLP lp(kind.entity);
            if (!lp.GetOperator(entry.element, entry.role))
                entry.role = QM_String();
            UserData link;
            // Without a readable link the feature stays empty, and VolumesFrom19 then treats the
            // operator as one without a partner.
            if (link.FromEntity(kind.entity, entry.element.header, false))
                entry.feature = link.resultID;
            break;
        }
        opers.AddData(entry, -1);
    }
    OrderOpers();
    return true;
}

// Sorts by time first, then sorts each run of equal times by sub-time. With (time, sub-time) pairs
// (5,2), (3,0), (5,1), the first pass puts (3,0) in front, and the second sorts the run at indexes
// 1 and 2 into (5,1), (5,2).
void CalculationCls::OrderOpers()
{
    if (opers.count < 2)
        return;
    QM_List<CalculationData>::QuickSort(CalculationData::SortByTime, reinterpret_cast<char*>(*opers.handle),
                                        opers.count, QM_Long(sizeof(CalculationData)), nullptr);
    QM_Long run = 0;
    // `k` goes one past the last entry so that the final run is closed as well; the `k <
    // opers.count` test keeps that last pass from reading beyond the list.
    for (QM_Long k = 1; k <= opers.count; ++k) {
        if (k < opers.count && (*opers.handle)[k].time == (*opers.handle)[run].time)
            continue;
        if (k - run >= 2)
            QM_List<CalculationData>::QuickSort(CalculationData::SortBySubTime,
                                                reinterpret_cast<char*>(*opers.handle + run), k - run,
                                                QM_Long(sizeof(CalculationData)), nullptr);
        run = k;
    }
}

bool CalculationCls::CopyTerrain(bool& made)
{
    made = false;
    terrainCopy = terrain;
    MemoGuard g;
    if (ACAPI_Element_GetMemo(terrain.header.guid, &g.memo, APIMemoMask_All) != NoError)
        return false;
    if (QM_Element::Create(terrainCopy, &g.memo, false) != NoError)
        return false;
    // Set before linking starts, so that a failed link still leaves the caller knowing that a mesh
    // has to be deleted.
    made = true;
    Phases::Next(opers.count);
    // `opers` is ascending here, so the links are created earliest first, in the order they have
    // on the terrain.
    for (QM_Long k = 0; k < opers.count; ++k) {
        const CalculationData& entry = (*opers.handle)[k];
        Phases::Step();
        if (entry.oper == APINULLGuid)
            continue;
        if (ACAPI_Element_SolidLink_Create(terrainCopy.header.guid, entry.oper, entry.operation, entry.flags) !=
            NoError)
            return false;
    }
    return true;
}

bool CalculationCls::MeshVolume(double& volume)
{
    volume = 0.0;
    API_QuantityPar par{kMinOpening};
    API_ElementQuantity quantity{}, mask{};
    ACAPI_ELEMENT_QUANTITY_MASK_CLEAR(mask);
    // Only the mesh volume is requested. The figure belongs to the copy's links at the moment of
    // the call, so VolumesFrom19 calls this again after each removal it measures.
    ACAPI_ELEMENT_QUANTITY_MASK_SET(mask, mesh, volume);
    if (ACAPI_Element_GetQuantities(terrainCopy.header.guid, &par, &quantity, &mask) != NoError)
        return false;
    volume = quantity.mesh.volume;
    return true;
}

bool CalculationCls::VolumesFrom19()
{
    // The latest operator comes to index 0, and the loop below works on the front until the list
    // is empty. A further run therefore needs `opers` filled again.
    opers.Reverse();
    // The buffer is zeroed and one byte longer than the copied limit, so a name of 15 bytes or
    // more is cut but still terminated. `row.name` is filled from it whole and must not be larger
    // than these 16 bytes.
    char terrainName[kTerrainNameBytes + 1] = {};
    const QM_CString bytes = QM_Element::GetInfoString(terrain).ToCStr();
    if (bytes.bytes)
        std::strncpy(terrainName, bytes.bytes, kTerrainNameBytes);
    Phases::Next(opers.count);
    // The GUID is read before the entry is deleted. A null GUID counts as removed, because
    // CopyTerrain made no link for it.
    auto remove = [&](QM_Long index) {
        const API_Guid op = (*opers.handle)[index].oper;
        opers.DeleteData(index);
        return op == APINULLGuid || ACAPI_Element_SolidLink_Remove(terrainCopy.header.guid, op) == NoError;
    };
    while (opers.count > 0) {
        const CalculationData& front = (*opers.handle)[0];
        // An operator that is no known feature is taken away without a row; `v0` is measured after
        // that, so its effect does not enter a feature's figures.
        if (front.kind == 0) {
            Phases::Step();
            if (!remove(0))
                return false;
            continue;
        }
        CalculationVolume row;
        row.text = QM_Element::GetInfoString(front.element);
        std::memcpy(row.name, terrainName, sizeof row.name);
        // Copied, because `front` refers to an entry that `remove(0)` deletes before the feature
        // is compared with the next one.
        const QM_String feature = front.feature;
        double v0 = 0, v1 = 0, v2 = 0;
        Phases::Step();
        if (!MeshVolume(v0) || !remove(0))
            return false;
        Phases::Step();
        if (!MeshVolume(v1))
            return false;
        // The feature's other operator follows it; without one nothing more is taken away.
        const bool second = opers.count > 0 && (*opers.handle)[0].kind != 0 && feature.length > 0 &&
                            QM_String::Compare((*opers.handle)[0].feature, 0, feature, 0, 0) == 0;
        if (second && !remove(0))
            return false;
        Phases::Step();
        if (!second)
            v2 = v1;
        else if (!MeshVolume(v2))
            return false;
        // `v0` is the volume with both operators, `v1` without the later one, `v2` without either.
        // With 1040, 1000 and 1060 the row gets -60, 40 and their sum, -20. For a single operator
        // `v2` equals `v1`, so the first value is 0 and the other two are equal.
        row.values[0] = v1 - v2;
        row.values[1] = v0 - v1;
        row.values[2] = v0 - v2;
        volumes.AddData(row, -1);
    }
    return true;
}
