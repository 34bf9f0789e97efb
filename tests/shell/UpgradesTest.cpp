// The upgrades of an open project: observers on the add-on's elements, roads of the old slope
// layout, the slabs and layer that older versions left, the add-on's library made the last
// one; each harmless when repeated.
#include "../core/TrioFixtures.h"
#include "AddonSession.h"
#include "CollectorProbe.h"
#include "Main.h"
#include "ObjectLP.h"
#include "Project.h"

#include "QM_Language.h"
#include "QM_Library.h"

#include "API/Attributes.h"
#include "API/LibPart.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using coretest::Read;
using coretest::Within;

namespace {

// The numbers by which ShrtPar and DblPar pick a parameter of the road object. The helpers below
// write and read through the same ones, so they have to fit the object's parameter list.
constexpr long kSlopeIncFill = 18;
constexpr long kSlopeIncCut = 19;
constexpr long kLanguage = 64;
constexpr long kUseNewSlope = 65;
constexpr long kSlopeDepthFill = 66;
constexpr long kSlopeDepthCut = 67;

// useNew tells the layout: at 0 the slopes are in incFill and incCut, at 1 they are in depthFill
// and depthCut.
struct Slopes {
    short useNew;
    double incFill, incCut, depthFill, depthCut;
};

// Writes the five values in one undo step, which tests that count steps must allow for. The
// accessors work in both directions, the last argument 1 meaning write, so they get a copy of the
// constant input. The chain stops at the first parameter that fails.
void SetSlopes(const API_Guid& road, const Slopes& s)
{
    API_Element e = Read(road);
    Slopes v = s;
    ASSERT_TRUE(Within([&] {
        return WithObjectParams<RoadLP>(e, true, [&](RoadLP& lp) {
            return lp.ShrtPar(v.useNew, kUseNewSlope, 1) && lp.DblPar(v.incFill, kSlopeIncFill, 1) &&
                   lp.DblPar(v.incCut, kSlopeIncCut, 1) && lp.DblPar(v.depthFill, kSlopeDepthFill, 1) &&
                   lp.DblPar(v.depthCut, kSlopeDepthCut, 1);
        });
    }));
}

// The same accessors with 0 as last argument fill the variables from the object. This needs no
// undo step, so reading between two depth checks does not disturb the count.
Slopes GetSlopes(const API_Guid& road, double* language = nullptr)
{
    API_Element e = Read(road);
    Slopes v{};
    double lang = 0;
    EXPECT_TRUE(WithObjectParams<RoadLP>(e, false, [&](RoadLP& lp) {
        return lp.ShrtPar(v.useNew, kUseNewSlope, 0) && lp.DblPar(v.incFill, kSlopeIncFill, 0) &&
               lp.DblPar(v.incCut, kSlopeIncCut, 0) && lp.DblPar(v.depthFill, kSlopeDepthFill, 0) &&
               lp.DblPar(v.depthCut, kSlopeDepthCut, 0) && lp.DblPar(lang, kLanguage, 0);
    }));
    if (language)
        *language = lang;
    return v;
}

// Places a library part and links it as an entity of the given kind, in a step of its own. Tests
// therefore take their undo depth after calling it.
API_Guid Linked(LibParts part, Entities kind, double x = 0)
{
    const API_Guid g = coretest::Place(part, x, 0);
    API_Element e = Read(g);
    UserData rec;
    EXPECT_TRUE(Within([&] { return rec.LinkEntity(kind, e.header); }));
    return g;
}

TEST(Upgrades, RoadsOfTheOldLayoutTakeTheirSlopesIntoTheNewOnesOnce)
{
    kvtest::AddonSession session;
    const API_Guid old = Linked(LibParts::Road, Entity_Road, 0);
    const API_Guid fresh = Linked(LibParts::Road, Entity_Road, 5);
    SetSlopes(old, {0, 1.5, 2.5, 0, 0});
    // The increments 3 and 4 differ from the depths 7 and 8, so a wrong copy into a road of the
    // new layout would show.
    SetSlopes(fresh, {1, 3, 4, 7, 8});
    const std::size_t depth = kvhost::UndoDepth();
    Main::UpdateToNewRoad();
    double language = 0;
    const Slopes o = GetSlopes(old, &language);
    EXPECT_EQ(o.useNew, 1);
    EXPECT_EQ(o.depthFill, 1.5);
    EXPECT_EQ(o.depthCut, 2.5);
    // The road keeps the language counted from one, so English, 1 in gQM_Language, is stored as 2.
    EXPECT_EQ(language, double(gQM_Language + 1));
    const Slopes f = GetSlopes(fresh);
    EXPECT_EQ(f.depthFill, 7.0) << "a road of the new layout keeps its depths";
    EXPECT_EQ(f.depthCut, 8.0);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    EXPECT_EQ(kvhost::UndoStepName(), "External command");

    // The road is now marked as new with increments of 9: a second conversion would overwrite the
    // depths 1.5 and 2.5 with them. This write adds an undo step itself, which is why the depth
    // may grow to two.
    SetSlopes(old, {1, 9, 9, 1.5, 2.5});
    const std::string before = kvhost::ProjectJson();
    Main::UpdateToNewRoad();
    EXPECT_EQ(kvhost::UndoDepth(), depth + 2) << "only the test's own step";
    EXPECT_EQ(kvhost::ProjectJson(), before) << "nothing the second time";
}

TEST(Upgrades, ARoadThatCannotBeReadIsTheOnlyOneLeft)
{
    kvtest::AddonSession session;
    const API_Guid first = Linked(LibParts::Road, Entity_Road, 0);
    const API_Guid second = Linked(LibParts::Road, Entity_Road, 5);
    for (const API_Guid& g : {first, second})
        SetSlopes(g, {0, 1.5, 2.5, 0, 0});
    // Only the first read fails, and it falls on the road placed first. That road must keep its
    // old layout whole, flag and depths, while the loop goes on to the second.
    session.FailNext("ACAPI_Element_GetMemo", APIERR_GENERAL);
    Main::UpdateToNewRoad();
    // Needed before GetSlopes, whose own reading should not meet a prepared failure.
    session.ClearFailures();
    EXPECT_EQ(GetSlopes(first).useNew, 0);
    EXPECT_EQ(GetSlopes(first).depthFill, 0.0);
    EXPECT_EQ(GetSlopes(second).useNew, 1);
    EXPECT_EQ(GetSlopes(second).depthFill, 1.5);
}

TEST(Upgrades, ARoadWrittenByTheRoadAdapterIsOfTheNewLayout)
{
    kvtest::AddonSession session;
    const API_Guid road = Linked(LibParts::Road, Entity_Road, 0);
    SetSlopes(road, {0, 1.5, 2.5, 0, 0});
    // Writing through Data must set the layout flag too. If it stayed at 0, the update would
    // replace 4.5 and 5.5 with the old increments 1.5 and 2.5.
    RoadData data;
    data.fillExtension = 4.5;
    data.cutExtension = 5.5;
    API_Element e = Read(road);
    ASSERT_TRUE(Within([&] { return WithObjectParams<RoadLP>(e, true, [&](RoadLP& lp) { return lp.Data(data, 1); }); }));
    EXPECT_EQ(GetSlopes(road).useNew, 1);
    const std::size_t depth = kvhost::UndoDepth();
    Main::UpdateToNewRoad();
    EXPECT_EQ(kvhost::UndoDepth(), depth);
    EXPECT_EQ(GetSlopes(road).depthFill, 4.5);
    EXPECT_EQ(GetSlopes(road).depthCut, 5.5);
}

// Slabs by their ID text, and the old hidden layer.
API_Guid Slab(const std::string& idText, double x)
{
    API_Element e = kvtest::DefaultOf(API_SlabID);
    // A unit square moved by x. The API counts polygon points from 1, so the first entry is a
    // filler, and the last point repeats the first: five points, one contour, no arcs, with the
    // contour ending at index 5.
    const std::vector<API_Coord> coords{{0, 0}, {x, 0}, {x + 1, 0}, {x + 1, 1}, {x, 1}, {x, 0}};
    e.slab().poly = {5, 1, 0};
    API_ElementMemo memo{};
    memo.coords = kvtest::HandleOf(coords);
    memo.pends = kvtest::HandleOf<Int32>({0, 5});
    const API_Guid g = kvtest::Make(e, &memo);
    EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
    API_Element mask;
    // With an empty mask no setting of the slab changes; the call serves only to give it its ID
    // text.
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    EXPECT_EQ(NoError, kvhost::UserChangeSettings(g, Read(g), mask, &idText));
    return g;
}

bool LayerExists(const char* name)
{
    API_Attribute a;
    // The zeroed header leaves the index at 0, so the layer is looked up by its name.
    std::memset(&a, 0, sizeof a);
    a.header.typeID = API_LayerID;
    std::strcpy(a.header.name, name);
    return ACAPI_Attribute_Get(&a) == NoError;
}

bool Exists(const API_Guid& g)
{
    API_Element e = coretest::Head(g);
    return ACAPI_Element_Get(&e) == NoError;
}

// Runs the removal in four projects, each with a new session, as slabs and layer may be left over
// separately and neither may depend on the other.
TEST(Upgrades, TheOldSlabsAndLayerGoInOneStepAndOnlyThey)
{
    struct Case {
        const char* name;
        bool slabs, layer;
    };
    for (const Case& c : {Case{"both", true, true}, Case{"the layer alone", false, true},
                          Case{"the slabs alone", true, false}, Case{"neither", false, false}}) {
        SCOPED_TRACE(c.name);
        kvtest::AddonSession session;
        std::vector<API_Guid> old;
        if (c.slabs)
            old = {Slab("KV30 Slab", 0), Slab("KV30 Slab", 3)};
        // Near misses that must survive: a trailing blank, lower case and no text. The ID has to
        // match exactly.
        const std::vector<API_Guid> kept = {Slab("KV30 Slab ", 6), Slab("kv30 slab", 9), Slab("", 12)};
        if (c.layer)
            (void)coretest::NewLayer("Korvane Hidden");
        const std::size_t depth = kvhost::UndoDepth();
        Main::RemoveKVSlabs();
        for (const API_Guid& g : old)
            EXPECT_FALSE(Exists(g));
        for (const API_Guid& g : kept)
            EXPECT_TRUE(Exists(g));
        EXPECT_FALSE(LayerExists("Korvane Hidden"));
        // Slabs and layer together go in a single undo step, and a project with neither gets no
        // step at all.
        const std::size_t steps = c.slabs || c.layer ? 1 : 0;
        EXPECT_EQ(kvhost::UndoDepth(), depth + steps);
        if (steps) {
            EXPECT_EQ(kvhost::UndoStepName(), "External command");
        }
        Main::RemoveKVSlabs();
        EXPECT_EQ(kvhost::UndoDepth(), depth + steps) << "nothing the second time";
    }
}

TEST(Upgrades, EveryElementOfTheAddOnIsObservedButOutlinesAndSections)
{
    kvtest::AddonSession session;
    struct Made {
        Entities kind;
        API_Guid guid;
    };
    std::vector<Made> made;
    // Links the element as the given kind and notes both, so that the check at the end can tell
    // for each one whether it should be observed.
    auto link = [&](const API_Guid& g, Entities kind) {
        API_Element e = Read(g);
        UserData rec;
        EXPECT_TRUE(Within([&] { return rec.LinkEntity(kind, e.header); }));
        made.push_back({kind, g});
    };
    link(kvtest::MakeHotspot(1, 1), Entity_Point);
    link(kvtest::MakeLine(0, 0, 1, 1), Entity_Constraint);
    link(coretest::MakeMesh(), Entity_Terrain);
    link(coretest::MakeFill({{20, 0}, {21, 0}, {21, 1}, {20, 0}}), Entity_Outline);
    // The last two rows reuse the plateau and road parts under other kinds. A road linked as a
    // section must stay unobserved while the same part linked as a road is observed: the linked
    // kind decides, not the library part.
    const struct {
        LibParts part;
        Entities kind;
    } objects[] = {{LibParts::Road, Entity_Road},           {LibParts::Plateau, Entity_Plateau},
                   {LibParts::ContourLines, Entity_ContourLine}, {LibParts::Painter, Entity_Paint},
                   {LibParts::Wall, Entity_Wall},           {LibParts::Building, Entity_Building},
                   {LibParts::SideWalk, Entity_SideWalk},   {LibParts::LevelMarker, Entity_LevelMarker},
                   {LibParts::PointMarker, Entity_PointMarker}, {LibParts::RetainingWall, Entity_Obstacle},
                   {LibParts::SlopeRange, Entity_SlopeRange}, {LibParts::Bridge, Entity_Bridge},
                   {LibParts::Basin, Entity_Basin},         {LibParts::Plateau, Entity_CutFill},
                   {LibParts::Road, Entity_Section}};
    double x = 30;
    for (const auto& o : objects)
        link(coretest::Place(o.part, x += 2, 0), o.kind);
    // Not linked to the add-on, but dragged along with the rest below, so its absence from the
    // report means something.
    const API_Guid foreign = kvtest::MakeHotspot(50, 50);

    Main::AttachObserverEntities();
    Main::AttachObserverEntities();  // again on the same elements: as once
    std::vector<API_Guid> all;
    for (const Made& m : made)
        all.push_back(m.guid);
    all.push_back(foreign);
    std::vector<API_Guid> reported;
    {
        // The probe has to exist before the drag to catch its batch, and the identifiers are
        // copied out while it is still alive.
        kvtest::CollectorProbe probe;
        ASSERT_EQ(NoError, kvhost::UserDrag(all, 0, 100));
        // the drag's own batch; what its handling changes comes after
        ASSERT_GE(probe.Batches(), 1);
        for (QM_Long k = 0; k < probe.First().heads.count; ++k)
            reported.push_back((*probe.First().heads.handle)[k].guid);
    }
    for (const Made& m : made) {
        const bool observed = m.kind != Entity_Outline && m.kind != Entity_Section;
        // Exactly one report is expected although the observers were attached twice; a second
        // observer on an element would give 2.
        EXPECT_EQ(std::count(reported.begin(), reported.end(), m.guid), observed ? 1 : 0) << "kind " << m.kind;
    }
    EXPECT_EQ(std::count(reported.begin(), reported.end(), foreign), 0);
}

TEST(Upgrades, TheAddOnsLibraryBecomesTheLastOneInPlaceOfItsNamesake)
{
    kvtest::AddonSession session;
    namespace fs = std::filesystem;
    const fs::path namesake = session.Root() / "Elsewhere" / kFullLibraryStr;
    const fs::path mine = session.Root() / "Mine";
    // Two libraries to begin with: one with the folder name of the add-on's own but in another
    // place, which must go, and one unrelated, which must stay.
    for (const fs::path& p : {namesake, mine}) {
        fs::create_directories(p);
        const IO::Location at = kvhost::lib::ToLocation(p);
        ASSERT_EQ(NoError, ACAPI_Environment_AddLibrary(&at));
    }
    // Lists the folders in the host's order and leaves out the embedded library, so that the last
    // entry can be compared with the add-on's folder.
    auto listed = [] {
        GS::Array<IO::Location> folders;
        Int32 embedded = -1;
        EXPECT_EQ(NoError, ACAPI_Environment_GetLibraries(&folders, &embedded));
        std::vector<fs::path> out;
        for (UInt32 i = 0; i < folders.GetSize(); ++i) {
            fs::path p;
            if (Int32(i) != embedded && kvhost::lib::PathOf(&folders[i], p))
                out.push_back(p);
        }
        return out;
    };
    Main::ReloadLibrary();
    std::vector<fs::path> now = listed();
    ASSERT_FALSE(now.empty());
    EXPECT_EQ(now.back(), kvhost::lib::AddonFolder() / kFullLibraryStr);
    EXPECT_EQ(std::count(now.begin(), now.end(), namesake), 0);
    EXPECT_EQ(std::count(now.begin(), now.end(), mine), 1);
    Main::ReloadLibrary();
    // Comparing the whole list shows that the second run neither adds the folder again nor changes
    // the order.
    EXPECT_EQ(listed(), now) << "once";
    EXPECT_GE(coretest::PartIndex(LibParts::Road), 1) << "the add-on's parts are there";
}

}  // namespace
