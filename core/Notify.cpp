// The element-event collector: one transaction's heads, before-states and transformation,
// filtered to the add-on's elements and dispatched through the chain of feature handlers.
#include "Notify.h"

#include "Basin.h"
#include "Bridge.h"
#include "Building.h"
#include "Constraint.h"
#include "ContourLine.h"
#include "Errors.h"
#include "LibParts.h"
#include "Main.h"
#include "Obstacle.h"
#include "ObjectLP.h"
#include "ObjectRSW.h"
#include "Paint.h"
#include "Point.h"
#include "Section.h"
#include "TerrainNotify.h"
#include "Wall.h"

#include "QM_General.h"

#include "API/Database.h"
#include "API/Elements.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

bool gIsCreating = false;
Notify gNotify;

namespace {

using namespace notifyrun;

// Index of "sezione" in the road's parameter adapter.
constexpr long kSezione = 46;

API_ElementDBEventID EventOf(Notify const& n) { return API_ElementDBEventID(n.eventID); }

bool BandStep(Notify& n, Entities kind)
{
    DRSWNotifyCls handler(kind);
    switch (EventOf(n)) {
    case APINotifyElement_New:
    case APINotifyElement_Copy:
        return handler.CopyCmd(n.heads);
    case APINotifyElement_Change:
    case APINotifyElement_Edit:
        return handler.EditChangeCmd(n.heads);
    case APINotifyElement_Delete:
        return handler.DeleteCmd();
    case APINotifyElement_BeginEvents:
    case APINotifyElement_EndEvents:
        return true;
    }
    return true;
}

bool ConstraintStep(Notify& n)
{
    ConstraintNotifyCls handler;
    if (n.eventID == APINotifyElement_Edit)
        return handler.EditCmd(n.heads, &n.parents);
    return handler.CopyCmd(n.heads);
}

// The chain in order; a step whose feature arrives later is one more row at its place.
const NotifyStep kChain[] = {
    {"road", kBand, false, [](Notify& n) { return BandStep(n, Entity_Road); }},
    {"railway", kBand, true, [](Notify& n) { return BandStep(n, Entity_Railway); }},
    {"section", kEvery, false, [](Notify& n) { return SectionNotifyCls().DoIt(EventOf(n), n.heads); }},
    {"plateau", kBand, false, [](Notify& n) { return BandStep(n, Entity_Plateau); }},
    {"cutfill", kBand, false, [](Notify& n) { return BandStep(n, Entity_CutFill); }},
    {"sidewalk", kBand, false, [](Notify& n) { return BandStep(n, Entity_SideWalk); }},
    {"contourlines", kNewFree | kCopy, false, [](Notify& n) { return ContourLineNotifyCls().CopyCmd(n.heads); }},
    {"building", kEvery, false, [](Notify& n) { return BuildingNotifyCls().DoIt(EventOf(n), n.heads); }},
    {"basin", kEvery, false, [](Notify& n) { return Basin::BasinNotifyCls().DoIt(EventOf(n), n.heads); }},
    {"paint", kEvery, false, [](Notify& n) { return PaintNotifyCls().DoIt(EventOf(n), n.heads); }},
    {"wall", kEvery, false, [](Notify& n) { return WallNotifyCls().DoIt(EventOf(n), n.heads); }},
    {"obstacle", kEvery, false, [](Notify& n) { return ObstacleNotifyCls().DoIt(EventOf(n), n.heads); }},
    {"bridge", kEvery, false, [](Notify& n) { return BridgeNotifyCls().DoIt(EventOf(n), n.heads); }},
    {"terrain", kEvery, false,
     [](Notify& n) {
         return TerrainNotifyCls().DoIt(EventOf(n), n.heads, &n.parents, n.hasTranPars ? &n.tranPars : nullptr);
     }},
    {"points", kEvery, false, [](Notify& n) { return PointNotifyCls().DoIt(EventOf(n), n.heads, &n.parents); }},
    {"constraints", kNewFree | kCopy | kEdit, false, &ConstraintStep},
    {"intersects", kEvery, false,
     [](Notify&) {
         ConstraintNotifyCls().Intersects();
         return true;
     }},
};

bool Runs(NotifyStep const& step, Int32 event, bool creating)
{
    return event >= APINotifyElement_New && event <= APINotifyElement_Delete &&
           (step.runsFor & Bit(event, creating)) != 0;
}

// Whether a pass must switch to the floor plan: the 3D window is in front and its database is
// current. A transaction of the add-on's may end on the floor plan with the 3D window in front;
// the collector leaves it there.
bool SwitchNeeded()
{
    bool threeD = false;
    if (!FrontIs3D(threeD) || !threeD)
        return false;
    API_DatabaseInfo db;
    std::memset(&db, 0, sizeof db);
    return ACAPI_Database_GetCurrentDatabase(&db) != NoError || db.typeID != APIWind_FloorPlanID;
}

// The floor-plan rule around a whole pass; false when the floor plan could not be made current.
template <class Body>
bool OnPlan(Body&& body)
{
    return OnFloorPlan(SwitchNeeded(), [&] {
        body();
        return true;
    });
}

}  // namespace

API_EditPars EditParsOf(API_ActTranPars const& t)
{
    API_EditPars e{};
    e.typeID = APIEdit_General;
    e.withDelete = true;
    e.tran = t;
    const API_Coord3D& o = t.theOrigo;
    switch (t.typeID) {
    case APIEdit_Drag:
        e.typeID = APIEdit_Drag;
        e.endC = t.theDisp;
        break;
    case APIEdit_Elevate:
    case APIEdit_VertStretch:
        e.typeID = t.typeID;
        e.endC.z = t.theDisp.z;
        break;
    case APIEdit_Rotate:
        e.typeID = APIEdit_Rotate;
        e.origC = {o.x, o.y, 0};
        e.begC = {o.x + 1, o.y, 0};
        e.endC = {o.x + t.theCosA, o.y + t.theSinA, 0};
        break;
    case APIEdit_Mirror:
        e.typeID = APIEdit_Mirror;
        e.begC = {o.x, o.y, 0};
        e.endC = {o.x + t.theAxeVect.x, o.y + t.theAxeVect.y, 0};
        break;
    case APIEdit_Stretch:
        e.typeID = APIEdit_Stretch;
        e.begC = {o.x, o.y, 0};
        e.endC = {o.x + t.theDisp.x, o.y + t.theDisp.y, 0};
        break;
    case APIEdit_Resize:
        // The host's edit record has no third point: the ratio's point is not kept.
        e.typeID = APIEdit_Resize;
        e.begC = {o.x, o.y, 0};
        e.endC = {o.x + 1, o.y, 0};
        break;
    case APIEdit_General:
        break;
    }
    return e;
}

Notify::Notify() { Reset(); }

Notify::~Notify() { Reset(); }

void Notify::Reset()
{
    eventID = kIdle;
    skirtWarning = false;
    gSkirtMadeVisible = false;
    heads.ResetWithBlock();
    parents.ResetWithBlock();
    tranPars = API_ActTranPars{};
    editPars = API_EditPars{};
    hasTranPars = false;
}

void Notify::TranParsStore()
{
    API_ActTranPars t{};
    hasTranPars = ACAPI_Notify_GetTranParams(&t) == NoError;
    tranPars = hasTranPars ? t : API_ActTranPars{};
    editPars = EditParsOf(tranPars);
}

void Notify::ParentStore()
{
    API_Element parent;
    std::memset(&parent, 0, sizeof parent);
    if (ACAPI_Notify_GetParentElement(&parent, nullptr, 0, nullptr) != NoError)
        std::memset(&parent, 0, sizeof parent);  // unread: a null GUID, which no head has
    parents.AddData(parent, -1);
}

bool Notify::IsSection()
{
    QM_Long road = 0;
    if (!QM_General::GetLPIdxFullLib(QM_String(LibPartName(LibParts::Road)), road, true, QM_String(),
                                     APILib_ObjectID))
        return false;
    API_Element defaults;
    std::memset(&defaults, 0, sizeof defaults);
    defaults.header.typeID = API_ObjectID;
    MemoGuard g;
    if (ACAPI_Element_GetDefaults(&defaults, &g.memo) != NoError || defaults.object().libInd != road)
        return false;
    RoadLP lp;
    lp.Bind(g.memo.params);
    short section = 0;
    const bool ok = lp.ShrtPar(section, kSezione, 0);
    lp.Bind(nullptr);
    return ok && section != 0;
}

void Notify::ElemsFromHeads()
{
    if (eventID == APINotifyElement_Delete || heads.count == 0)
        return;
    static constexpr Entities kObjectKinds[] = {Entity_ContourLine, Entity_Road,     Entity_Plateau, Entity_Paint,
                                                Entity_Building,    Entity_Wall,     Entity_SideWalk, Entity_Basin,
                                                Entity_Obstacle,    Entity_CutFill,  Entity_Bridge,  Entity_Railway};
    // The heads kept are moved up within the list once the pass is done: an import's
    // transaction has 10^5 of them.
    std::vector<bool> kept(std::size_t(heads.count), false);
    const bool done = OnPlan([&] {
        int section = -1;  // asked once, at the first object
        for (QM_Long k = 0; k < heads.count; ++k) {
            API_Elem_Head& head = (*heads.handle)[k];
            bool keep = false;
            switch (head.typeID) {
            case API_ObjectID:
                if (section < 0)
                    section = IsSection() ? 1 : 0;
                keep = section == 1;
                for (Entities kind : kObjectKinds)
                    keep = keep || (EntityInRange(kind) && UserData::HoldsEntity(kind, head));
                break;
            case API_MeshID:
                keep = UserData::HoldsEntity(Entity_Terrain, head);
                break;
            case API_LineID:
                keep = UserData::HoldsEntity(Entity_Constraint, head);
                break;
            case API_HotspotID:
                keep = UserData::HoldsEntity(Entity_Point, head);
                break;
            default:
                break;
            }
            kept[std::size_t(k)] = keep;
        }
    });
    if (!done)
        return;
    // The heads before the first one dropped stay where they are: an import keeps all of them.
    QM_Long n = 0;
    while (n < heads.count && kept[std::size_t(n)])
        ++n;
    for (QM_Long k = n; k < heads.count; ++k)
        if (kept[std::size_t(k)])
            (*heads.handle)[n++] = (*heads.handle)[k];
    if (n < heads.count)
        heads.SetSize(n, true);
}

// Each head gets the before-state the host gave for its element, at its own position; a head
// without one gets a zeroed element (null GUID), and none follow the last head that has one:
// the handlers read a head past the end of the list as one without.
void Notify::PairParents()
{
    Notify& n = *this;
    if (n.parents.count == 0)
        return;  // new elements and copies: nothing to pair, and no element copied per head
    const API_Element* given = *n.parents.handle;
    // The parents by GUID, each GUID's in the host's order: a head takes the first one of its
    // GUID not taken yet.
    std::vector<QM_Long> byGuid(std::size_t(n.parents.count));
    std::iota(byGuid.begin(), byGuid.end(), QM_Long(0));
    std::stable_sort(byGuid.begin(), byGuid.end(),
                     [given](QM_Long a, QM_Long b) { return given[a].header.guid < given[b].header.guid; });
    std::vector<std::size_t> taken(byGuid.size(), 0);  // per first index of a GUID's run
    std::vector<QM_Long> pairedWith(std::size_t(n.heads.count), -1);
    QM_Long last = -1;
    for (QM_Long k = 0; k < n.heads.count; ++k) {
        const API_Guid& g = (*n.heads.handle)[k].guid;
        const auto run = std::lower_bound(byGuid.begin(), byGuid.end(), g, [given](QM_Long j, API_Guid const& guid) {
            return given[j].header.guid < guid;
        });
        const std::size_t first = std::size_t(run - byGuid.begin());
        if (first >= byGuid.size())
            continue;
        const std::size_t at = first + taken[first];
        if (at >= byGuid.size() || !(given[byGuid[at]].header.guid == g))
            continue;
        ++taken[first];
        pairedWith[std::size_t(k)] = byGuid[at];
        last = k;
    }
    QM_List<API_Element> paired;
    API_Element none;
    std::memset(&none, 0, sizeof none);
    for (QM_Long k = 0; k <= last; ++k)
        paired.AddData(pairedWith[std::size_t(k)] >= 0 ? given[pairedWith[std::size_t(k)]] : none, -1);
    n.parents = paired;
}

void Notify::ObstaclesFromHeads(QM_List<API_Elem_Head>& obstacles)
{
    obstacles.ResetWithBlock();
    // The add-on's own walls, new or re-fitted, are no change made without their terrain.
    if (eventID == APINotifyElement_Delete || gIsCreating)
        return;
    QM_List<API_Elem_Head> found;
    BaseIDLP lp(Entity_Obstacle);
    const bool done = OnPlan([&] {
        for (QM_Long k = 0; k < heads.count; ++k) {
            API_Elem_Head& head = (*heads.handle)[k];
            if (head.typeID != API_ObjectID || !UserData::HoldsEntity(Entity_Obstacle, head))
                continue;
            // A detached wall (a copy once its handler has run) has no terrain to go with.
            API_Guid terrain = APINULLGuid;
            if (lp.GetAttachTerrain(Entity_Obstacle, head, terrain, false) && terrain == APINULLGuid)
                continue;
            found.AddData(head, -1);
        }
    });
    if (done)
        obstacles = found;
}

void Notify::ObstaclesRemove(QM_List<API_Elem_Head>& obstacles)
{
    if (heads.count == 0 || obstacles.count == 0)
        return;
    std::vector<API_Guid> meshes;
    for (QM_Long k = 0; k < heads.count; ++k)
        if ((*heads.handle)[k].typeID == API_MeshID)
            meshes.push_back((*heads.handle)[k].guid);
    if (meshes.empty())
        return;
    QM_List<API_Elem_Head> left;
    BaseIDLP lp(Entity_Obstacle);
    for (QM_Long k = 0; k < obstacles.count; ++k) {
        API_Elem_Head& wall = (*obstacles.handle)[k];
        API_Guid terrain = APINULLGuid;
        const bool read =
            OnFloorPlan(SwitchNeeded(), [&] { return lp.GetAttachTerrain(Entity_Obstacle, wall, terrain, false); });
        bool withTerrain = false;
        for (const API_Guid& m : meshes)
            withTerrain = withTerrain || (read && m == terrain);
        if (!withTerrain)
            left.AddData(wall, -1);
    }
    obstacles = left;
}

void Notify::EndEvent()
{
    trace = NotifyTrace{};
    trace.event = eventID;
    if (eventID < APINotifyElement_New || eventID > APINotifyElement_Delete) {
        gIsCreating = false;
        Reset();
        Main::HideOperators();
        return;
    }
    QM_List<API_Elem_Head> obstacles;
    if (eventID != APINotifyElement_Edit) {
        ObstaclesFromHeads(obstacles);
        ElemsFromHeads();
        if (heads.count == 0) {
            gIsCreating = false;
            if (obstacles.count > 0) {
                trace.message = Err_RetainingWallsEdit;
                Errors(Err_RetainingWallsEdit, -1);
            }
            Reset();
            Main::HideOperators();
            return;
        }
        ObstaclesRemove(obstacles);
    }
    PairParents();
    trace.dispatched = true;
    trace.heads = heads.count;
    const bool creating = gIsCreating;
    for (NotifyStep const* step : Chain()) {
        if (!Runs(*step, eventID, creating))
            continue;
        const bool ok = step->run(*this);
        trace.steps.push_back({step->name, ok});
        if (!ok)
            break;
    }
    Main::HideOperators();
    gIsCreating = false;
    skirtWarning = skirtWarning || gSkirtMadeVisible;
    if (skirtWarning) {
        trace.message = Err_SkirtMadeVisible;
        gSkirtMadeVisible = true;
        ShowSkirtMessage();
        skirtWarning = false;
    } else if (obstacles.count > 0) {
        trace.message = Err_RetainingWallsEdit;
        Errors(Err_RetainingWallsEdit, -1);
    }
}

std::vector<NotifyStep const*> Notify::Chain()
{
    std::vector<NotifyStep const*> chain;
    for (NotifyStep const& step : kChain)
        if (!step.windowsOnly || kv::kHasRailway)
            chain.push_back(&step);
    return chain;
}

std::vector<char const*> Notify::StepsFor(Int32 event, bool creating)
{
    std::vector<char const*> names;
    for (NotifyStep const* step : Chain())
        if (Runs(*step, event, creating))
            names.push_back(step->name);
    return names;
}
