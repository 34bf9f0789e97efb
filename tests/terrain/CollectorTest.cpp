// The event collector on the host's real notifications: which steps run for each event, what
// is dispatched and what is not, the retaining-wall and skirt messages, the closing steps, the
// edit parameters of a transformation, and before-states paired with their own elements.
#include "TerrainFixtures.h"
#include "TerrainNotifyFixtures.h"

#include "CollectorProbe.h"
#include "Notifications.h"
#include "Notify.h"
#include "Utils.h"

#include "API/ElementEdit.h"
#include "API/LibPart.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using coretest::Read;
using notifytest::Attached;
using notifytest::MakeTerrain;

namespace {

constexpr double kExact = 1e-12;
constexpr const char* kSkirtMessage =
    "To correctly manage the skirt of the terrain it must be visible. The setting has therefore been modified.";
constexpr const char* kWallsMessage = "Editing of the retaining walls does not give the required result!";

std::vector<std::string> Names(const std::vector<char const*>& names)
{
    return std::vector<std::string>(names.begin(), names.end());
}

std::vector<std::string> Ran(const kvtest::CollectedBatch& b)
{
    std::vector<std::string> out;
    for (const NotifyTrace::Ran& r : b.trace.steps)
        out.push_back(r.name);
    return out;
}

// The chain's steps for (event, creating) in this variant.
struct StepsCase {
    const char* name;
    Int32 event;
    bool creating;
    std::vector<std::string> steps;
};

std::vector<StepsCase> StepsCases()
{
    const bool win = kv::kHasRailway;
    auto bands = [&](std::vector<std::string> tail) {
        std::vector<std::string> s{"road"};
        if (win)
            s.push_back("railway");
        for (const char* n : {"section", "plateau", "cutfill", "sidewalk"})
            s.push_back(n);
        s.insert(s.end(), tail.begin(), tail.end());
        return s;
    };
    // The single objects on a terrain and the coloured areas, between the bands and the terrain.
    const std::vector<std::string> single{"building", "basin", "paint", "wall", "obstacle", "bridge"};
    auto with = [&](std::vector<std::string> head, std::vector<std::string> tail) {
        head.insert(head.end(), single.begin(), single.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const std::vector<std::string> newFree =
        bands(with({"contourlines"}, {"terrain", "points", "constraints", "intersects"}));
    const std::vector<std::string> changeOrDelete = bands(with({}, {"terrain", "points", "intersects"}));
    return {
        {"new", APINotifyElement_New, false, newFree},
        {"new while creating", APINotifyElement_New, true, with({"section"}, {"terrain", "points", "intersects"})},
        {"copy", APINotifyElement_Copy, false, newFree},
        {"copy while creating", APINotifyElement_Copy, true, newFree},
        {"change", APINotifyElement_Change, false, changeOrDelete},
        {"change while creating", APINotifyElement_Change, true, changeOrDelete},
        {"edit", APINotifyElement_Edit, false, bands(with({}, {"terrain", "points", "constraints", "intersects"}))},
        {"edit while creating", APINotifyElement_Edit, true,
         bands(with({}, {"terrain", "points", "constraints", "intersects"}))},
        {"delete", APINotifyElement_Delete, false, changeOrDelete},
        {"delete while creating", APINotifyElement_Delete, true, changeOrDelete},
        {"begin", APINotifyElement_BeginEvents, false, {}},
        {"no event", 0, false, {}},
        {"past delete", 6, true, {}},
    };
}

TEST(Collector, TheStepsOfEachEventAndFlagInThisVariant)
{
    for (const StepsCase& c : StepsCases())
        EXPECT_EQ(Names(Notify::StepsFor(c.event, c.creating)), c.steps) << c.name;
}

struct EditCase {
    const char* name;
    API_ActTranPars tran;
    API_EditCmdID type;
    API_Coord3D orig, beg, end;
};

API_ActTranPars Tran(API_EditCmdID type, API_Coord3D o, API_Coord3D d, API_Coord axis = {}, double c = 1, double s = 0,
                     double r = 1)
{
    API_ActTranPars t{};
    t.typeID = type;
    t.theOrigo = o;
    t.theDisp = d;
    t.theAxeVect = axis;
    t.theCosA = c;
    t.theSinA = s;
    t.theRatio = r;
    return t;
}

TEST(Collector, EachTransformationBecomesTheEditOfItsKind)
{
    const API_Coord3D o{10, 5, 2}, d{3, -4, 1.5};
    const EditCase cases[] = {
        {"drag", Tran(APIEdit_Drag, o, d), APIEdit_Drag, {0, 0, 0}, {0, 0, 0}, {3, -4, 1.5}},
        {"elevate", Tran(APIEdit_Elevate, o, d), APIEdit_Elevate, {0, 0, 0}, {0, 0, 0}, {0, 0, 1.5}},
        {"vertical stretch", Tran(APIEdit_VertStretch, o, d), APIEdit_VertStretch, {0, 0, 0}, {0, 0, 0}, {0, 0, 1.5}},
        {"rotate", Tran(APIEdit_Rotate, o, d, {}, 0.6, 0.8), APIEdit_Rotate, {10, 5, 0}, {11, 5, 0}, {10.6, 5.8, 0}},
        {"mirror", Tran(APIEdit_Mirror, o, d, {2, 7}), APIEdit_Mirror, {0, 0, 0}, {10, 5, 0}, {12, 12, 0}},
        {"stretch", Tran(APIEdit_Stretch, o, d), APIEdit_Stretch, {0, 0, 0}, {10, 5, 0}, {13, 1, 0}},
        {"resize", Tran(APIEdit_Resize, o, d, {}, 1, 0, 2.5), APIEdit_Resize, {0, 0, 0}, {10, 5, 0}, {11, 5, 0}},
        {"general", Tran(APIEdit_General, o, d), APIEdit_General, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    auto same = [](const API_Coord3D& a, const API_Coord3D& b) {
        return std::abs(a.x - b.x) < kExact && std::abs(a.y - b.y) < kExact && std::abs(a.z - b.z) < kExact;
    };
    for (const EditCase& c : cases) {
        const API_EditPars e = EditParsOf(c.tran);
        EXPECT_EQ(e.typeID, c.type) << c.name;
        EXPECT_TRUE(e.withDelete) << c.name << ": the elements are moved, not copied";
        EXPECT_TRUE(same(e.origC, c.orig)) << c.name;
        EXPECT_TRUE(same(e.begC, c.beg)) << c.name;
        EXPECT_TRUE(same(e.endC, c.end)) << c.name;
    }
}

// Which heads the filter keeps, by host type and record kind.
struct FilterCase {
    const char* name;
    API_Guid guid;
    bool kept;
};

API_Guid WithRecord(const API_Guid& g, Entities kind)
{
    if (kind != Entity_Global) {
        API_Element e = Read(g);
        UserData rec;
        EXPECT_TRUE(coretest::Within([&] { return rec.LinkEntity(kind, e.header); }));
    }
    return g;
}

std::vector<FilterCase> FilterCases()
{
    std::vector<FilterCase> cases = {
        {"survey point", WithRecord(kvtest::MakeHotspot(1, 1), Entity_Point), true},
        {"hotspot of a constraint's kind", WithRecord(kvtest::MakeHotspot(2, 1), Entity_Constraint), false},
        {"hotspot without record", kvtest::MakeHotspot(3, 1), false},
        {"constraint", WithRecord(kvtest::MakeLine(0, 0, 1, 0), Entity_Constraint), true},
        {"line of a point's kind", WithRecord(kvtest::MakeLine(0, 1, 1, 1), Entity_Point), false},
        {"terrain", WithRecord(coretest::MakeMesh(), Entity_Terrain), true},
        {"mesh of an outline's kind", WithRecord(coretest::MakeMesh(), Entity_Outline), false},
        {"outline", WithRecord(coretest::MakeFill({{20, 0}, {21, 0}, {21, 1}, {20, 0}}), Entity_Outline), false},
    };
    const struct {
        const char* name;
        LibParts part;
        Entities kind;
        bool kept;
    } objects[] = {{"contour lines", LibParts::ContourLines, Entity_ContourLine, true},
                   {"road", LibParts::Road, Entity_Road, true},
                   {"plateau", LibParts::Plateau, Entity_Plateau, true},
                   {"coloured area", LibParts::Painter, Entity_Paint, true},
                   {"building", LibParts::Building, Entity_Building, true},
                   {"wall", LibParts::Wall, Entity_Wall, true},
                   {"sidewalk", LibParts::SideWalk, Entity_SideWalk, true},
                   {"basin", LibParts::Basin, Entity_Basin, true},
                   {"retaining wall", LibParts::RetainingWall, Entity_Obstacle, true},
                   {"kind 19", LibParts::Plateau, Entity_CutFill, true},
                   {"bridge", LibParts::Bridge, Entity_Bridge, true},
                   {"level marker", LibParts::LevelMarker, Entity_LevelMarker, false},
                   {"point marker", LibParts::PointMarker, Entity_PointMarker, false},
                   {"cross section", LibParts::Road, Entity_Section, false},
                   {"slope range", LibParts::SlopeRange, Entity_SlopeRange, false},
                   {"object without record", LibParts::Wall, Entity_Global, false}};
    double x = 30;
    for (const auto& o : objects)
        cases.push_back({o.name, WithRecord(coretest::Place(o.part, x += 2, 0), o.kind), o.kept});
    if (kv::kHasRailway)
        cases.push_back({"railway", WithRecord(coretest::Place(LibParts::Railway, 70, 0), Entity_Railway), true});
    return cases;
}

std::vector<API_Guid> Filtered(const std::vector<API_Elem_Head>& heads, Int32 event)
{
    gNotify.Reset();
    gNotify.eventID = event;
    for (const API_Elem_Head& h : heads)
        gNotify.heads.AddData(h, -1);
    gNotify.ElemsFromHeads();
    std::vector<API_Guid> kept;
    for (QM_Long k = 0; k < gNotify.heads.count; ++k)
        kept.push_back((*gNotify.heads.handle)[k].guid);
    gNotify.Reset();
    return kept;
}

TEST(Collector, TheFilterKeepsTheAddOnsElementsByTypeAndKind)
{
    kvtest::AddonSession session;
    const std::vector<FilterCase> cases = FilterCases();
    std::vector<API_Guid> expected;
    std::vector<API_Elem_Head> heads;
    for (const FilterCase& c : cases) {
        heads.push_back(Read(c.guid).header);
        if (c.kept)
            expected.push_back(c.guid);
    }
    EXPECT_EQ(Filtered(heads, APINotifyElement_Copy), expected);
    EXPECT_EQ(Filtered(heads, APINotifyElement_Delete).size(), cases.size()) << "a deletion is not filtered";

    // With the 3D window in front the records are read on the floor plan; a refused switch
    // leaves every head.
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_3DModelID));
    EXPECT_EQ(Filtered(heads, APINotifyElement_Change), expected);
    session.FailNext("ACAPI_Database_ChangeCurrentDatabase", APIERR_GENERAL);
    EXPECT_EQ(Filtered(heads, APINotifyElement_Change).size(), cases.size());
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));

    // A cross section about to be placed: every object is kept.
    API_Element defaults = kvtest::DefaultOf(API_ObjectID);
    defaults.object().libInd = Int32(coretest::PartIndex(LibParts::Road));
    double a = 0, b = 0;
    Int32 count = 0;
    API_ElementMemo memo{};
    ASSERT_EQ(NoError, ACAPI_LibPart_GetParams(defaults.object().libInd, &a, &b, &count, &memo.params));
    {
        RoadLP lp;
        lp.Bind(memo.params);
        short section = 1;
        ASSERT_TRUE(lp.ShrtPar(section, 46, 1));
        memo.params = lp.params.params;
        lp.Bind(nullptr);
    }
    API_Element mask;
    ACAPI_ELEMENT_MASK_SETFULL(mask);
    ASSERT_EQ(NoError, ACAPI_Element_ChangeDefaults(&defaults, &memo, &mask));
    EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
    std::vector<API_Guid> withSection;
    for (std::size_t k = 0; k < cases.size(); ++k)
        if (cases[k].kept || heads[k].typeID == API_ObjectID)
            withSection.push_back(cases[k].guid);
    EXPECT_EQ(Filtered(heads, APINotifyElement_New), withSection);
}

TEST(Collector, AQuarterTurnAboutAPointIsStoredAsItsThreeReferencePoints)
{
    kvtest::AddonSession session;
    const API_Guid mesh = MakeTerrain(0);
    kvtest::CollectorProbe catcher;
    ASSERT_EQ(NoError, kvhost::UserRotate({mesh}, {10, 5}, std::acos(-1.0) / 2));
    ASSERT_GE(catcher.Batches(), 1);
    // The terrain's own edit is the first transaction; what its handler moves follows.
    const kvtest::CollectedBatch& b = catcher.Last();
    ASSERT_TRUE(b.hasTran);
    const API_EditPars& e = b.edit;
    EXPECT_EQ(e.typeID, APIEdit_Rotate);
    EXPECT_NEAR(e.origC.x, 10, kExact);
    EXPECT_NEAR(e.origC.y, 5, kExact);
    EXPECT_NEAR(e.begC.x, 11, kExact);
    EXPECT_NEAR(e.begC.y, 5, kExact);
    EXPECT_NEAR(e.begC.z, 0, kExact);
    EXPECT_NEAR(e.endC.x, 10, kExact);
    EXPECT_NEAR(e.endC.y, 6, kExact);
    EXPECT_NEAR(e.endC.z, 0, kExact);
}

TEST(Collector, ElementsThatAreNotTheAddOnsDispatchNothing)
{
    kvtest::AddonSession session;
    const API_Guid spot = kvtest::MakeHotspot(1, 1);
    const API_Guid line = kvtest::MakeLine(0, 0, 3, 0);
    for (const API_Guid& g : {spot, line})
        ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(g));
    kvtest::CollectorProbe catcher;
    const std::size_t before = kvhost::AllElements().size();
    std::vector<API_Guid> copies;
    ASSERT_EQ(NoError, kvhost::UserCopy({spot, line}, 5, 0, &copies));
    EXPECT_EQ(catcher.Last().event, APINotifyElement_Copy);
    EXPECT_FALSE(catcher.Last().trace.dispatched);
    ASSERT_EQ(NoError, kvhost::UserDrag({spot, line}, 1, 1));
    EXPECT_EQ(catcher.Last().event, APINotifyElement_Edit);
    EXPECT_TRUE(catcher.Last().trace.dispatched) << "edits go to the chain unfiltered";
    EXPECT_EQ(catcher.Last().trace.message, 0);
    EXPECT_EQ(kvhost::AllElements().size(), before + 2) << "nothing deleted or made";
}

TEST(Collector, ADeletionGoesToTheChainWithEveryHead)
{
    kvtest::AddonSession session;
    const API_Guid spot = kvtest::MakeHotspot(1, 1);
    const API_Guid mesh = MakeTerrain(0);
    ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(spot));
    kvtest::CollectorProbe catcher;
    ASSERT_EQ(NoError, kvhost::UserDelete({spot, mesh}));
    EXPECT_EQ(catcher.Last().event, APINotifyElement_Delete);
    EXPECT_TRUE(catcher.Last().trace.dispatched);
    EXPECT_EQ(catcher.Last().trace.heads, 2);
}

TEST(Collector, ANewElementWhileTheAddOnCreatesRunsOnlyTheStepsForIt)
{
    kvtest::AddonSession session;
    const API_Guid mesh = coretest::LinkedMesh();
    kvtest::CollectorProbe catcher;
    ASSERT_EQ(NoError, kvtest::InCommand([&] {
        gIsCreating = true;
        (void)Attached(LibParts::Wall, Entity_Wall, mesh, 5, 5);
        return NoError;
    }));
    EXPECT_FALSE(gIsCreating);
    ASSERT_TRUE(catcher.Last().trace.dispatched);
    EXPECT_EQ(Ran(catcher.Last()), Names(Notify::StepsFor(APINotifyElement_New, true)));
}

TEST(Collector, ARetainingWallWithoutItsTerrainIsReportedButNeverWhenEdited)
{
    kvtest::AddonSession session;
    kvtest::ScriptedUser user;
    const API_Guid mesh = MakeTerrain(0);
    const API_Guid wall = Attached(LibParts::RetainingWall, Entity_Obstacle, mesh, 5, 5);
    ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(wall));
    kvtest::CollectorProbe catcher;

    user->Alert(1, kWallsMessage);
    ASSERT_EQ(NoError, kvhost::UserCopy({wall}, 20, 0));
    EXPECT_EQ(catcher.First().trace.message, 53) << "copied alone";
    EXPECT_EQ(catcher.Last().trace.message, 0) << "the copy detached by its handler";

    // Changed together with its terrain in one transaction: nothing to report.
    ASSERT_EQ(NoError, kvtest::InCommand([&] {
        for (const API_Guid& g : {wall, mesh}) {
            API_Element e = Read(g);
            API_Element mask;
            ACAPI_ELEMENT_MASK_CLEAR(mask);
            e.header.layer = 1;
            ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, layer);
            if (GSErrCode err = ACAPI_Element_Change(&e, &mask, nullptr, 0, true))
                return err;
        }
        return NoError;
    }));
    EXPECT_EQ(catcher.Last().event, APINotifyElement_Change);
    EXPECT_EQ(catcher.Last().trace.message, 0) << "changed with its terrain";

    ASSERT_EQ(NoError, kvhost::UserDrag({wall}, 1, 0));
    EXPECT_EQ(catcher.Last().event, APINotifyElement_Edit);
    EXPECT_EQ(catcher.Last().trace.message, 0) << "edited";
}

TEST(Collector, TheSkirtMessageComesFirstAndAlone)
{
    kvtest::AddonSession session;
    kvtest::ScriptedUser user;
    const API_Guid mesh = MakeTerrain(0);
    const API_Guid other = MakeTerrain(30);
    const API_Guid wall = Attached(LibParts::RetainingWall, Entity_Obstacle, other, 35, 5);
    ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(wall));
    std::vector<short> messages;
    kvtest::CollectorProbe catcher({}, [&](const kvtest::CollectedBatch& b) { messages.push_back(b.trace.message); });
    user->Alert(1, kSkirtMessage);
    ASSERT_EQ(NoError, kvtest::InCommand([&] {
        API_Element w = Read(wall);
        API_Element m = Read(mesh);
        API_Element mask;
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, layer);
        w.header.layer = 1;
        if (GSErrCode err = ACAPI_Element_Change(&w, &mask, nullptr, 0, true))
            return err;
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, skirt);
        m.mesh().skirt = 0;
        return ACAPI_Element_Change(&m, &mask, nullptr, 0, true);
    }));
    EXPECT_EQ(Read(mesh).mesh().skirt, 1);
    // The skirt written back is a change of the terrain alone, a batch of its own.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], 30) << "the walls' message is not shown beside it";
    EXPECT_EQ(std::count(messages.begin(), messages.end(), short(30)), 1);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), short(53)), 0);
    EXPECT_FALSE(gSkirtMadeVisible);
}

TEST(Collector, AFailedStepEndsTheChainAndTheClosingStepsStillRun)
{
    kvtest::AddonSession session;
    const API_Guid mesh = MakeTerrain(0);
    const API_Guid wall = Attached(LibParts::Wall, Entity_Wall, mesh, 5, 5);
    (void)wall;
    const short operators = gLayer.GetIdx(0);
    ASSERT_NE(operators, 1);
    coretest::SetLayerFlags(operators, 0);
    kvtest::CollectorProbe catcher;
    session.FailNext("ACAPI_Element_Edit", APIERR_GENERAL);
    gIsCreating = true;
    API_Element values = Read(mesh);
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    values.mesh().level += 1;
    ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, level);
    ASSERT_EQ(NoError, kvhost::UserChangeSettings(mesh, values, mask));
    const kvtest::CollectedBatch& b = catcher.Last();
    EXPECT_EQ(b.LastStep(), "terrain");
    EXPECT_EQ(b.Step("terrain"), 0);
    EXPECT_EQ(b.Step("points"), -1) << "the steps after the failed one do not run";
    EXPECT_FALSE(gIsCreating);
    EXPECT_NE(coretest::LayerFlags(operators) & APILay_Hidden, 0u) << "the operator layer is hidden again";
}

TEST(Collector, AnEndWithoutAnElementEventResetsAndDispatchesNothing)
{
    kvtest::AddonSession session;
    const API_Guid mesh = MakeTerrain(0);
    gNotify.eventID = 6;
    gNotify.heads.AddData(Read(mesh).header, -1);
    gIsCreating = true;
    API_NotifyElementType end{};
    end.notifID = APINotifyElement_EndEvents;
    EXPECT_EQ(NoError, Notify_Element_Proc(&end));
    EXPECT_FALSE(gNotify.trace.dispatched);
    EXPECT_EQ(gNotify.trace.event, 6);
    EXPECT_FALSE(gIsCreating);
    EXPECT_EQ(gNotify.eventID, Notify::kIdle);
    EXPECT_EQ(gNotify.heads.count, 0);
}

// ---------------------------------------------------------------------------------------
// Before-states paired with their own elements

TEST(Collector, AMarkerChangedWithATerrainLeavesTheTerrainItsOwnBeforeState)
{
    kvtest::AddonSession session;
    const API_Guid mesh = MakeTerrain(0);
    const API_Guid wall = Attached(LibParts::Wall, Entity_Wall, mesh, 5, 5);
    const API_Guid marker = Attached(LibParts::LevelMarker, Entity_LevelMarker, APINULLGuid, 2, 2);
    ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(marker));
    const double wallWas = Read(wall).object().level;
    kvtest::CollectorProbe catcher;
    ASSERT_EQ(NoError, kvtest::InCommand([&] {
        API_Element k = Read(marker);
        API_Element mask;
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, level);
        k.object().level += 1;
        if (GSErrCode err = ACAPI_Element_Change(&k, &mask, nullptr, 0, true))
            return err;
        API_Element m = Read(mesh);
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, level);
        m.mesh().level += 1;
        return ACAPI_Element_Change(&m, &mask, nullptr, 0, true);
    }));
    EXPECT_NEAR(Read(wall).object().level, wallWas + 1, kExact);
}

TEST(Collector, ABeforeStateTheHostCannotGiveMovesNoLineEnd)
{
    terraintest::TerrainSession session;
    const API_Guid a = terraintest::MakePoint(0, 0, 1), b = terraintest::MakePoint(5, 0, 2);
    const API_Guid c = terraintest::MakePoint(8, 8, 3);
    const API_Guid ab = terraintest::MakeConstraint({0, 0}, {5, 0});
    (void)a;
    (void)b;
    // A point dragged: its lines would follow from where the host says it was.
    session.FailNext("ACAPI_Notify_GetParentElement", APIERR_GENERAL);
    ASSERT_EQ(NoError, kvhost::UserDrag({c}, 1, 1));
    std::vector<terraintest::ConstraintLine> lines = terraintest::ReadLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].begin.x, 0.0);
    EXPECT_EQ(lines[0].begin.y, 0.0);
    EXPECT_EQ(lines[0].end.x, 5.0);
    // A line dragged off its points would be put back where the host says it was.
    session.FailNext("ACAPI_Notify_GetParentElement", APIERR_GENERAL);
    ASSERT_EQ(NoError, kvhost::UserDrag({ab}, 2, 3));
    lines = terraintest::ReadLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].begin.x, 2.0);
    EXPECT_EQ(lines[0].begin.y, 3.0);
    EXPECT_EQ(lines[0].end.x, 7.0);
    EXPECT_EQ(lines[0].end.y, 3.0);
}

}  // namespace
