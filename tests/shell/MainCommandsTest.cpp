// The palette commands of Main: which entry each selection reaches (what the user meets first,
// then cancels, leaving project, settings and undo history as they were), the refused host
// calls of the frame, the XY edit switch, the contour-line command's group suspension and the
// update command.
#include "../core/CoreFixtures.h"
#include "../core/TrioFixtures.h"
#include "../features/RoadFixtures.h"
#include "../terrain/PlanarTerrain.h"

#include "AddonSession.h"
#include "ElementFixtures.h"
#include "Handles.h"
#include "ContourLine.h"
#include "EntryPoints.h"
#include "Errors.h"
#include "Main.h"
#include "ObjectLP.h"
#include "Paint.h"
#include "LibParts.h"
#include "QM_AC_Attributes.h"
#include "QM_General.h"
#include "Project.h"
#include "Section.h"
#include "Tree.h"
#include "ScriptInput.h"
#include "ScriptedUser.h"
#include "SettingsDialog.h"
#include "TestParts.h"

#include "API/Attributes.h"
#include "API/Database.h"
#include "API/Model3D.h"
#include "API/ElementEdit.h"
#include "API/LibPart.h"
#include "API/Selection.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using terraintest::MakePlanarTerrain;
using terraintest::Plane;

// The same plane builds the terrains, gives the survey points their heights and supplies the
// heights the tests expect, so changing it moves both sides of those comparisons together.
constexpr Plane kPlane{0.1, 0.05, 2};

// What the user meets first. A missing part: the folder the lookup asks for is refused, its
// warning acknowledged, then the alert of `header` when there is one.
enum class Meets { Dialog, Alert, Input, HostSettings, MissingPart, Nothing };

// Picks what Shapes() draws before a command runs. The values differ in kind, number and vertex
// count because the commands choose between "Creation" and "Default" on just these points: a
// bridge takes a two-vertex polyline but shows its defaults for three vertices.
enum class Shape { None, Fill, TwoFills, Polyline, TwoPolylines, ThreeVertexPolyline, FillAndPolyline, Line };

// Declared ahead because Prepare takes a Commands reference and Row stores a Prepare, while the
// class body comes after both. A reference in a function type needs no complete class.
class Commands;
// What a row's project holds besides its terrains and shapes; the elements it adds to the
// selection.
using Prepare = std::vector<API_Guid> (*)(Commands&);

// One case of the command table. Rows fill it by position, so a new field belongs at the end and
// with a default value; a row that sets `front` has to write nullptr for `prepare` first, as the
// outline row in the 3D window does.
struct Row {
    const char* name;
    // Called on the global gMain through the member pointer, as (gMain.*row.command)(), so one
    // test body serves the whole table.
    void (Main::*command)();
    int terrains;
    Shape selection;
    Meets meets;
    short dialog;        // Meets::Dialog: its id
    // For Meets::MissingPart the text must not be null, since the test reads its first character:
    // "" means that no alert follows the library warning. For Meets::Dialog a text that begins
    // with "Editing " also carries the edit count the test expects afterwards.
    const char* header;  // Meets::Dialog: item 3; Meets::Alert, Meets::MissingPart: the text
    Prepare prepare = nullptr;
    // Brought to the front after the project and the selection are complete, so the objects are
    // still made in the plan and just the command itself meets the other window.
    API_WindowTypeID front = APIWind_FloorPlanID;
};

// Common ground of the tests: it builds terrains and shapes, sets the selection and runs commands
// on gMain with the user's answers scripted in advance. The session is declared before the
// scripted user, so it is constructed first and destroyed last.
class Commands : public ::testing::Test {
public:  // the rows' projects are made through it
    terraintest::TerrainSession session;
    kvtest::ScriptedUser user;
    // In order of creation, which the tests take as the host's order: terrains[0] is the one the
    // creating rules should use. The entries are copies from the time of making, so code that
    // needs current values reads the element again by its guid.
    std::vector<API_Element> terrains;

    // gMain is a global that outlives a test, so its settings and its terrain data are put back
    // before the next test begins. Otherwise values confirmed in one test's dialog could decide
    // the outcome of another.
    void SetUp() override
    {
        kvhost::SetStories({{0, 0.0, "Ground"}, {1, 3.0, "First"}}, 0);
        gMain.InitDefaults();
        // The terrain data comes from a newly built TerrainCls, so values from a terrain handled
        // in an earlier test are overwritten here.
        TerrainCls fresh;
        gMain.terrainData = fresh.data;
    }

    // Lays terrains of 20 by 20 in a row with gaps of 10: the first covers x 0 to 20, the second x
    // 30 to 50. The last argument steps 1, 5, 9. The loop counts from 0 at each call and appends,
    // so a second call in the same test would build over the first terrains; ask for the full
    // number at once.
    void Terrains(int n)
    {
        for (int i = 0; i < n; ++i)
            terrains.push_back(MakePlanarTerrain(user, kPlane, 30.0 * i, 0, 30.0 * i + 20, 20, 1 + 4 * i));
    }
    // A rectangle 4 wide and 3 high with (x, y) as its lower left corner: Fill(5, 5) reaches to
    // (9, 8), well inside the first terrain. Its last argument is false where OutlineFill passes
    // true, and the outline command edits the one but creates from the other.
    static API_Guid Fill(double x, double y)
    {
        return terraintest::FillAround({{x, y}, {x + 4, y}, {x + 4, y + 3}, {x, y + 3}}, false).header.guid;
    }
    // Builds an open polyline through the given nodes. For {{2, 2}, {12, 4}} the polygon counts
    // are 2 coordinates, 1 contour and 0 arcs, the coordinate handle has 3 entries and the contour
    // ends are {0, 2}.
    static API_Guid Polyline(std::vector<API_Coord> const& nodes)
    {
        API_Element e = kvtest::DefaultOf(API_PolyLineID);
        // The host's polygon arrays are counted from 1, so entry 0 is a filler. Without it the
        // first node would be lost and the last index would point past the handle.
        std::vector<API_Coord> coords{{0, 0}};
        coords.insert(coords.end(), nodes.begin(), nodes.end());
        e.polyLine().poly = {Int32(nodes.size()), 1, 0};
        API_ElementMemo memo{};
        memo.coords = kvtest::HandleOf(coords);
        memo.pends = kvtest::HandleOf<Int32>({0, Int32(nodes.size())});
        const API_Guid g = kvtest::Make(e, &memo);
        // The handles were made here and are released here, once the element exists.
        EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
        return g;
    }
    // Draws the shapes but does not select them; callers add their own prepared objects first and
    // then call Select with the whole set. The elements of a braced list are evaluated from left
    // to right, so the first guid returned belongs to the element made first.
    std::vector<API_Guid> Shapes(Shape shape)
    {
        switch (shape) {
        case Shape::None:
            return {};
        case Shape::Fill:
            return {Fill(5, 5)};
        case Shape::TwoFills:
            return {Fill(2, 2), Fill(10, 10)};
        case Shape::Polyline:
            // Two vertices make a straight run from (2, 2) to (12, 4) inside the first terrain,
            // which suits the road, the wall, the retaining wall, the bridge and the cameras
            // alike.
            return {Polyline({{2, 2}, {12, 4}})};
        case Shape::TwoPolylines:
            return {Polyline({{2, 2}, {12, 4}}), Polyline({{2, 8}, {12, 9}})};
        case Shape::ThreeVertexPolyline:
            // The bend at (8, 4) is what makes the bridge command fall back to its default
            // settings.
            return {Polyline({{2, 2}, {8, 4}, {12, 9}})};
        case Shape::FillAndPolyline:
            return {Fill(5, 5), Polyline({{2, 2}, {12, 4}})};
        case Shape::Line:
            return {kvtest::MakeLine(3, 3, 6, 6)};
        }
        return {};
    }
    // Replaces the selection: the first call empties it, the second adds the guids. An empty list
    // therefore means that nothing is selected, and the second call is skipped.
    static void Select(std::vector<API_Guid> const& guids)
    {
        kvhost::UserSelect({}, false);
        if (!guids.empty())
            kvhost::UserSelect(guids, true);
    }

    // The objects of `kind` the command makes from the selection, its dialog confirmed and
    // `more` scripting what follows (clicks); the new ones, nothing left selected.
    std::vector<API_Guid> Made(void (Main::*command)(), short dialog, std::vector<API_Guid> const& selection,
                               Entities kind, std::function<void()> const& more = {})
    {
        // The project may already hold objects of this kind, as when a test makes a second wall,
        // so the new ones are found by comparing the lists before and after the command.
        const std::vector<API_Guid> before = terraintest::ObjectsOf(kind);
        Select(selection);
        // Answers have to be queued before the command starts, because it runs through its dialogs
        // and inputs without returning to the test. They are queued in the order the user meets
        // them, the dialog and then the clicks of `more`.
        user->Dialog(dialog).OK();
        if (more)
            more();
        (gMain.*command)();
        // Reset by hand after a command that went through to creation, so the next command in the
        // same test starts without the mark of this one.
        gIsCreating = false;
        EXPECT_EQ(gCodeErr, Err_None);
        std::vector<API_Guid> made;
        for (API_Guid g : terraintest::ObjectsOf(kind))
            if (std::find(before.begin(), before.end(), g) == before.end())
                made.push_back(g);
        EXPECT_FALSE(made.empty()) << "no object of entity " << kind;
        // The command's own selection must not leak into the row that asked for the object; that
        // row selects just what its Prepare function returns.
        Select({});
        return made;
    }
    // The member of a band trio with that role ("result", "cut", "fill").
    static API_Guid WithRole(std::vector<API_Guid> const& trio, const char* role)
    {
        // Plateau, road and sidewalk commands give several objects, told apart by their role. When
        // none matches, the failure is recorded but the test goes on with a zero guid, so later
        // messages may be consequences of this one.
        for (API_Guid g : trio)
            if (roadtest::Role(g) == role)
                return g;
        ADD_FAILURE() << "no " << role << " object";
        return {};
    }
    // Needs a terrain made beforehand, since without one the command opens its default settings
    // and creates nothing. A plateau asks for no clicks after its dialog.
    std::vector<API_Guid> Plateau() { return Made(&Main::Plateaus, 32553, {Fill(5, 5)}, Entity_Plateau); }
    // Made from a polyline and not from a fill because a fill would also ask for two clicks on its
    // sides, as FillSides gives them.
    std::vector<API_Guid> Road() { return Made(&Main::Roads, 32554, {Polyline({{2, 2}, {12, 4}})}, Entity_Road); }
    // The part left out of the add-on's library, as when the user never installed it.
    static void WithoutPart(LibParts part)
    {
        // The file is deleted from the add-on folder of the running test, so this has to happen
        // before the command looks for the part. remove() returns false when there is no such
        // file, which catches a part name that no longer matches.
        const std::filesystem::path file =
            kvhost::lib::AddonFolder() / "QVW_Library" / (std::string(LibPartName(part)) + ".gsm");
        EXPECT_TRUE(std::filesystem::remove(file)) << file;
    }
};

// Settings that a cancelled command must leave as they were.
struct Snapshot {
    // The project is compared by its number of elements and its undo depth, so an element
    // exchanged for another shows in the undo depth and not in the count. The three settings stand
    // as samples for the road, plateau and wall defaults.
    std::size_t elements, undo;
    double roadWidth, plateauSlope;
    short wallPen;

    static Snapshot Take()
    {
        return {kvhost::AllElements().size(), kvhost::UndoDepth(), gMain.GetDbl(Entity_Road, 1),
                gMain.GetDbl(Entity_Plateau, 1), gMain.GetShrt(Entity_Wall, 1)};
    }
    // Called on the earlier snapshot with the later one as argument. The doubles are compared
    // exactly on purpose: a setting nobody wrote must come back bit for bit.
    void Expect(Snapshot const& after, const char* row) const
    {
        EXPECT_EQ(after.elements, elements) << row;
        EXPECT_EQ(after.undo, undo) << row;
        EXPECT_EQ(after.roadWidth, roadWidth) << row;
        EXPECT_EQ(after.plateauSlope, plateauSlope) << row;
        EXPECT_EQ(after.wallPen, wallPen) << row;
    }
};

// Joins the shared fixture to the row parameter; each row gets a fixture of its own, so what one
// row leaves in the project does not reach the next.
class CommandTable : public Commands, public ::testing::WithParamInterface<Row> {};

TEST_P(CommandTable, TheFirstThingMetIsCancelledAndNothingChanges)
{
    // The order matters: terrains first, because most prepared objects need one to stand on, then
    // the shapes, then the row's own objects. Selection, front window and snapshot follow once the
    // project is complete.
    const Row& row = GetParam();
    Terrains(row.terrains);
    std::vector<API_Guid> selection = Shapes(row.selection);
    if (row.prepare)
        for (API_Guid g : row.prepare(*this))
            selection.push_back(g);
    // Set after the preparation, since Made ends by clearing the selection.
    Select(selection);
    ASSERT_TRUE(kvhost::SetFrontWindow(row.front));
    // 7 is none of the counts that the rows expect, which are 0, 1 and 2, so a stale value cannot
    // pass for a right one.
    gMain.editCount = 7;  // a count left by an earlier command is never shown
    // Taken after the preparation, so the objects and undo steps it produced belong to the
    // starting state and only the cancelled command is measured.
    const Snapshot before = Snapshot::Take();
    // The user's reaction is scripted before the call. What the script does not foresee counts as
    // an error, so a row also states that nothing else opens ahead of the expected dialog, alert
    // or input.
    switch (row.meets) {
    case Meets::Dialog:
        user->Dialog(row.dialog).ExpectText(3, row.header).Cancel();
        break;
    case Meets::Alert:
        user->Alert(1, row.header);
        break;
    case Meets::Input:
        kvhost::Inputs().Cancel();
        break;
    case Meets::HostSettings:
        user->HostSettings("SETD", {}, false);
        break;
    case Meets::MissingPart:
        // The three answers follow the order in which the user meets them: the folder request, the
        // library warning and, where the row names one, the command's own alert.
        user->CancelFolderDialog();
        user->Alert(1, "Attention: Library not loaded.");
        if (*row.header)
            user->Alert(1, row.header);
        break;
    case Meets::Nothing:
        break;
    }
    (gMain.*row.command)();
    gIsCreating = false;
    before.Expect(Snapshot::Take(), row.name);
    // Only an edit leaves its count behind, set just before the entry.
    const bool edits = row.meets == Meets::Dialog && std::strncmp(row.header, "Editing ", 8) == 0;
    // The count is read from the expected header itself: "Editing 2 entities" matches in its first
    // 8 characters and atoi reads "2 entities" from there as 2. "Creation", "Default" and the rows
    // that open no dialog give 0, which shows that the 7 was cleared.
    EXPECT_EQ(gMain.editCount, edits ? std::atoi(row.header + 8) : 0) << row.name;
}

// The rows' projects. Objects are made by their own commands, their dialogs confirmed.
std::vector<API_Guid> APoint(Commands&) { return {terraintest::MakePoint(3, 3, 90, 2)}; }
std::vector<API_Guid> AConstraint(Commands&) { return {terraintest::MakeConstraint({1, 1}, {6, 4})}; }
// One survey point and one constraint line together make the two entities of "Editing 2 entities"
// in the contour-line dialog.
std::vector<API_Guid> APointAndAConstraint(Commands& c)
{
    std::vector<API_Guid> both = APoint(c);
    both.push_back(AConstraint(c)[0]);
    return both;
}
// A survey point beside a line that is no constraint. The contour-line command answers this mix
// with its default settings, where the same line selected alone gives "Creation".
std::vector<API_Guid> APointAndALine(Commands& c)
{
    std::vector<API_Guid> both = APoint(c);
    both.push_back(kvtest::MakeLine(3, 3, 6, 6));
    return both;
}
// An outline 10 wide and 8 high from (x, 0). The true at the end marks it as an outline, unlike
// the plain rectangles of Fill.
API_Guid OutlineFill(double x)
{
    return terraintest::FillAround({{x, 0}, {x + 10, 0}, {x + 10, 8}, {x, 8}}, true).header.guid;
}
std::vector<API_Guid> AnOutline(Commands&) { return {OutlineFill(0)}; }
// Puts a survey point numbered 1 to 4 on each corner of the outline, at the height of kPlane
// there, and returns an empty list. The terrain command therefore has to find the outline in the
// project and not in the selection.
std::vector<API_Guid> AnOutlineUnselected(Commands&)
{
    QM_Long number = 1;
    for (API_Coord p : std::vector<API_Coord>{{0, 0}, {10, 0}, {10, 8}, {0, 8}})
        (void)terraintest::MakePoint(p.x, p.y, number++, kPlane.At(p.x, p.y));
    (void)OutlineFill(0);
    return {};
}
// Returns nothing to select because the slope range command edits the ranges of the project
// whatever is selected.
std::vector<API_Guid> ASlopeRange(Commands& c)
{
    (void)c.Made(&Main::SlopeRanges, 32548, {}, Entity_SlopeRange);
    return {};
}
std::vector<API_Guid> APlateauResult(Commands& c) { return {Commands::WithRole(c.Plateau(), "result")}; }
// The cut is one of the plateau's siblings. Selecting it must lead to the same edit as selecting
// the result, still with a count of 1.
std::vector<API_Guid> APlateauCut(Commands& c) { return {Commands::WithRole(c.Plateau(), "cut")}; }
std::vector<API_Guid> ARoadResult(Commands& c) { return {Commands::WithRole(c.Road(), "result")}; }
std::vector<API_Guid> ARoadFill(Commands& c) { return {Commands::WithRole(c.Road(), "fill")}; }
// The braced list makes the road before the fill. The fill at (14, 14) to (18, 17) lies clear of
// the road, so the command has to ignore it because of the selected road and not because of its
// place.
std::vector<API_Guid> ARoadAndAFill(Commands& c) { return {Commands::WithRole(c.Road(), "result"), c.Fill(14, 14)}; }
// The new polyline runs from (2, 12) to (12, 14), apart from the road along (2, 2) to (12, 4).
// Road and line selected together ask for a retaining wall attached to the road.
std::vector<API_Guid> APolylineAndARoad(Commands& c)
{
    return {Commands::WithRole(c.Road(), "result"), c.Polyline({{2, 12}, {12, 14}})};
}
std::vector<API_Guid> APolylineAndAPlateau(Commands& c)
{
    return {Commands::WithRole(c.Plateau(), "result"), c.Polyline({{2, 12}, {12, 14}})};
}
// With both a plateau and a road selected the wall would have two objects to attach to, and the
// command then shows its defaults instead of choosing one.
std::vector<API_Guid> APolylineAPlateauAndARoad(Commands& c)
{
    const API_Guid plateau = Commands::WithRole(c.Plateau(), "result");
    return {plateau, Commands::WithRole(c.Road(), "result"), c.Polyline({{2, 12}, {12, 14}})};
}
std::vector<API_Guid> ASideWalk(Commands& c)
{
    // The fill spans (5, 5) to (9, 8), so the two clicks at y 6.5 hit the middle of its left and
    // right sides. They are scripted through `more`, since the command asks for them after its
    // dialog.
    const std::vector<API_Guid> made = c.Made(&Main::SideWalks, 32552, {c.Fill(5, 5)}, Entity_SideWalk,
                                              [] { kvhost::Inputs().Point({5, 6.5, 0}).Point({9, 6.5, 0}); });
    return {Commands::WithRole(made, "result")};
}
std::vector<API_Guid> ABridge(Commands& c)
{
    // All the objects made are handed on, not one picked by role; the row expects them to count as
    // a single entity.
    return c.Made(&Main::Bridges, 32579, {c.Polyline({{4, 15}, {14, 15}})}, Entity_Bridge);
}
std::vector<API_Guid> ABuilding(Commands& c)
{
    return {c.Made(&Main::Buildings, 32561, {c.Fill(5, 5)}, Entity_Building)[0]};
}
std::vector<API_Guid> AWall(Commands& c)
{
    return c.Made(&Main::Walls, 32550, {c.Polyline({{2, 2}, {12, 4}})}, Entity_Wall);
}
std::vector<API_Guid> ABasin(Commands& c)
{
    // A basin needs no selected shape, just its centre, and (10, 10) is the middle of the 20 by 20
    // terrain.
    return {c.Made(&Main::Basins, 32559, {}, Entity_Basin, [] { kvhost::Inputs().Point({10, 10, 0}); })[0]};
}
std::vector<API_Guid> ARetainingWall(Commands& c)
{
    // The click chooses the side of the wall. At x 6 the line from (2, 2) to (12, 4) is at y 2.8,
    // so a click at y 8 is clearly on its upper side.
    return {c.Made(&Main::Obstacle, 32560, {c.Polyline({{2, 2}, {12, 4}})}, Entity_Obstacle,
                   [] { kvhost::Inputs().Point({6, 8, 0}); })[0]};
}
std::vector<API_Guid> APainter(Commands& c)
{
    return {c.Made(&Main::Paints, 32562, {c.Fill(5, 5)}, Entity_Paint)[0]};
}
std::vector<API_Guid> ALevelMarker(Commands& c)
{
    // Marker placing keeps asking for points, so the click is followed by Cancel to end the loop;
    // the marker placed before the Cancel stays.
    return c.Made(&Main::Markers, 32551, {c.terrains[0].header.guid}, Entity_LevelMarker,
                  [] { kvhost::Inputs().Point({5, 5, 0}).Cancel(); });
}
// A section placed on the road by the user once the command has armed the Object tool.
std::vector<API_Guid> ASection(Commands& c)
{
    // Made cannot be used for the section itself: the command merely prepares the Object tool, and
    // the section appears when the user places it after the command has returned.
    const API_Guid road = Commands::WithRole(c.Road(), "result");
    c.Select({road});
    c.user->Dialog(32556).OK();
    gMain.Sections();
    gIsCreating = false;
    API_Guid placed{};
    EXPECT_EQ(NoError, kvhost::UserPlaceObject({6, 8}, &placed));
    // The new object reaches the section handler as the event chain hands it over.
    QM_List<API_Elem_Head> heads;
    // The handler works on a list of element headers, so the one placed object is wrapped in a
    // list. Without this call it would stay a plain object and not become a section of the road.
    heads.AddData(terraintest::GetElement(placed).header, -1);
    SectionNotifyCls handler;
    EXPECT_TRUE(coretest::Within([&] { return handler.DoIt(APINotifyElement_New, heads); }));
    c.Select({});
    return {placed};
}
// A tree placed on the terrain by a click.
std::vector<API_Guid> ATree(Commands& c)
{
    TreeResetState();
    EXPECT_EQ(NoError, ACAPI_Register_BuiltInLibrary());
    // The whole project is listed here, not the objects of one entity, because the tree rows
    // identify a new tree simply as an element that was not there before.
    const std::vector<API_Guid> before = kvhost::AllElements();
    c.user->Dialog(32564).OK();
    // One click plants one tree at (8, 8) and the Cancel ends the planting.
    kvhost::Inputs().Point({8, 8, 0}).Cancel();
    gMain.Trees();
    std::vector<API_Guid> made;
    for (API_Guid g : kvhost::AllElements())
        if (std::find(before.begin(), before.end(), g) == before.end())
            made.push_back(g);
    EXPECT_EQ(made.size(), 1u);
    return made;
}
// A road with a retaining wall along it, the road selected.
std::vector<API_Guid> ARoadWithAWall(Commands& c)
{
    // The road and a polyline above it are selected together, so the wall is made attached to the
    // road; the click at (6, 10) lies above the line's y of 6.8 there. Returning the road alone
    // puts the command into its detaching branch, which then asks the user to point at the wall.
    const API_Guid road = Commands::WithRole(c.Road(), "result");
    (void)c.Made(&Main::Obstacle, 32560, {road, c.Polyline({{2, 6}, {12, 8}})}, Entity_Obstacle,
                 [] { kvhost::Inputs().Point({6, 10, 0}); });
    return {road};
}
// The flag is a global that SetUp leaves alone, so tests that depend on the question set it
// themselves, to true or to false.
std::vector<API_Guid> ForceQuestion(Commands&)
{
    gShowForceDlg = true;
    return {};
}
// The terrain is selected here where ForceQuestion leaves the selection empty; both ways into the
// terrain update must pass the same question.
std::vector<API_Guid> TheTerrainAndTheQuestion(Commands& c)
{
    gShowForceDlg = true;
    return {c.terrains[0].header.guid};
}
std::vector<API_Guid> TheTerrain(Commands& c) { return {c.terrains[0].header.guid}; }
// Returns nothing, so the following run has to find the existing preview through the first terrain
// and offer to edit it.
std::vector<API_Guid> TerrainContours(Commands& c)
{
    c.user->Dialog(32549).OK();
    gMain.ContourLines();
    gIsCreating = false;
    EXPECT_FALSE(roadtest::ContourObjects().empty());
    return {};
}
// A selected terrain alone lets markers be placed on it. The added survey point spoils that rule,
// and the command refuses instead of ignoring the point.
std::vector<API_Guid> TheTerrainAndAPoint(Commands& c)
{
    return {c.terrains[0].header.guid, terraintest::MakePoint(3, 3, 90, 2)};
}
// Prepare runs after the terrains and shapes and just before the command, so the part is gone by
// the time the command looks for it.
std::vector<API_Guid> WithoutTheRoadPart(Commands&)
{
    Commands::WithoutPart(LibParts::Road);
    return {};
}
std::vector<API_Guid> WithoutTheTreePart(Commands&)
{
    Commands::WithoutPart(LibParts::Tree);
    return {};
}
std::vector<API_Guid> WithoutThePainterPart(Commands&)
{
    Commands::WithoutPart(LibParts::Painter);
    return {};
}
// Trees are taken from the built-in library, which has to be registered before the command can
// offer them. The tree state is reset first so that nothing remembered from an earlier test takes
// part.
std::vector<API_Guid> TreeLibrary(Commands&)
{
    TreeResetState();
    EXPECT_EQ(NoError, ACAPI_Register_BuiltInLibrary());
    return {};
}

// A row's name becomes part of the test's name, so it has to be unique and made of letters, digits
// or underscores. The contour-line command is the one with two dialogs: 32549 for the contours of
// a terrain and 32566 for plain lines, points and constraints.
INSTANTIATE_TEST_SUITE_P(
    Rules, CommandTable,
    ::testing::Values(
        Row{"PlateauDefaultWithoutTerrain", &Main::Plateaus, 0, Shape::Fill, Meets::Dialog, 32553, "Default"},
        Row{"PlateauFromFill", &Main::Plateaus, 1, Shape::Fill, Meets::Dialog, 32553, "Creation"},
        Row{"PlateauFromTwoFills", &Main::Plateaus, 1, Shape::TwoFills, Meets::Dialog, 32553, "Creation"},
        Row{"RoadFromFill", &Main::Roads, 1, Shape::Fill, Meets::Dialog, 32554, "Creation"},
        Row{"SideWalkFromFill", &Main::SideWalks, 1, Shape::Fill, Meets::Dialog, 32552, "Creation"},
        Row{"WallFromPolyline", &Main::Walls, 1, Shape::Polyline, Meets::Dialog, 32550, "Creation"},
        Row{"BuildingFromFill", &Main::Buildings, 1, Shape::Fill, Meets::Dialog, 32561, "Creation"},
        Row{"BuildingFromTwoFills", &Main::Buildings, 1, Shape::TwoFills, Meets::Dialog, 32561, "Creation"},
        Row{"BridgeFromStraightPolyline", &Main::Bridges, 1, Shape::Polyline, Meets::Dialog, 32579, "Creation"},
        Row{"ObstacleFromPolyline", &Main::Obstacle, 1, Shape::Polyline, Meets::Dialog, 32560, "Creation"},
        Row{"BasinOnTheTerrain", &Main::Basins, 1, Shape::None, Meets::Dialog, 32559, "Creation"},
        Row{"PaintFromFill", &Main::Paints, 1, Shape::Fill, Meets::Dialog, 32562, "Creation"},
        Row{"SlopeRangesOnEveryTerrain", &Main::SlopeRanges, 2, Shape::None, Meets::Dialog, 32548, "Creation"},
        Row{"ConstraintsCreationWhenNothingSelected", &Main::Constraints, 0, Shape::None, Meets::Dialog, 32545,
            "Creation"},
        Row{"PlateauDefaultWithoutFill", &Main::Plateaus, 1, Shape::None, Meets::Dialog, 32553, "Default"},
        Row{"RoadDefaultWithoutTerrain", &Main::Roads, 0, Shape::Polyline, Meets::Dialog, 32554, "Default"},
        Row{"RoadFromPolyline", &Main::Roads, 1, Shape::Polyline, Meets::Dialog, 32554, "Creation"},
        Row{"RoadFillAndPolylineIsDefault", &Main::Roads, 1, Shape::FillAndPolyline, Meets::Dialog, 32554, "Default"},
        Row{"SideWalkDefaultWithoutTerrain", &Main::SideWalks, 0, Shape::Fill, Meets::Dialog, 32552, "Default"},
        Row{"SideWalkTwoFillsIsDefault", &Main::SideWalks, 1, Shape::TwoFills, Meets::Dialog, 32552, "Default"},
        Row{"BuildingDefaultWithoutTerrain", &Main::Buildings, 0, Shape::Fill, Meets::Dialog, 32561, "Default"},
        Row{"BuildingDefaultWithoutFill", &Main::Buildings, 1, Shape::None, Meets::Dialog, 32561, "Default"},
        Row{"WallDefaultWithoutTerrain", &Main::Walls, 0, Shape::Polyline, Meets::Dialog, 32550, "Default"},
        Row{"WallTwoPolylinesIsDefault", &Main::Walls, 1, Shape::TwoPolylines, Meets::Dialog, 32550, "Default"},
        Row{"BridgeDefaultWithoutTerrain", &Main::Bridges, 0, Shape::Polyline, Meets::Dialog, 32579, "Default"},
        Row{"BridgeThreeVerticesIsDefault", &Main::Bridges, 1, Shape::ThreeVertexPolyline, Meets::Dialog, 32579,
            "Default"},
        Row{"ObstacleDefaultWithoutTerrain", &Main::Obstacle, 0, Shape::Polyline, Meets::Dialog, 32560, "Default"},
        Row{"ObstacleTwoPolylinesIsDefault", &Main::Obstacle, 1, Shape::TwoPolylines, Meets::Dialog, 32560,
            "Default"},
        Row{"BasinDefaultWithoutTerrain", &Main::Basins, 0, Shape::None, Meets::Dialog, 32559, "Default"},
        Row{"PaintDefaultWithoutTerrain", &Main::Paints, 0, Shape::Fill, Meets::Dialog, 32562, "Default"},
        Row{"PaintDefaultWithoutFill", &Main::Paints, 1, Shape::None, Meets::Dialog, 32562, "Default"},
        Row{"SectionDefaultWithoutRoad", &Main::Sections, 1, Shape::None, Meets::Dialog, 32556, "Default"},
        Row{"SlopeRangeDefaultWithoutTerrain", &Main::SlopeRanges, 0, Shape::None, Meets::Dialog, 32548, "Default"},
        Row{"TerrainDefaultWithoutOutline", &Main::Terrain, 0, Shape::None, Meets::Dialog, 32547, "Default"},
        Row{"TerrainEditsEveryTerrain", &Main::Terrain, 2, Shape::Fill, Meets::Dialog, 32547, "Editing 2 entities"},
        Row{"OutlineWithATerrain", &Main::Outline, 1, Shape::Fill, Meets::Alert, 0, "A terrain still exist!"},
        Row{"OutlineTwoFills", &Main::Outline, 0, Shape::TwoFills, Meets::Alert, 0,
            "More than one outline has been selected."},
        Row{"CalculationWithoutTerrain", &Main::Calculation, 0, Shape::None, Meets::Alert, 0,
            "Command is applied when you have a terrain!"},
        Row{"CalculationWithTwoTerrains", &Main::Calculation, 2, Shape::None, Meets::Alert, 0,
            "Command is applied when you have a terrain!"},
        Row{"CamerasWithoutPolyline", &Main::Cameras, 1, Shape::None, Meets::Alert, 0,
            "Command is applied when you have a terrain and a selected polyline!"},
        Row{"CamerasWithTwoTerrains", &Main::Cameras, 2, Shape::Polyline, Meets::Alert, 0,
            "Command is applied when you have a terrain and a selected polyline!"},
        Row{"MarkersOnALine", &Main::Markers, 1, Shape::Line, Meets::Alert, 0,
            "The conditions do not exist to apply the command!!!"},
        Row{"SlopePercentOnALine", &Main::SlopePercent, 1, Shape::Line, Meets::Alert, 0,
            "The conditions do not exist to apply the command!!!"},
        Row{"PointsInputWhenNothingSelected", &Main::Points, 0, Shape::None, Meets::Input, 0, ""},
        Row{"UpdateWithoutTerrain", &Main::Update, 0, Shape::None, Meets::Alert, 0,
            "The conditions do not exist to apply the command!!!"},
        Row{"UpdateOnAPlainLine", &Main::Update, 1, Shape::Line, Meets::Alert, 0,
            "The conditions do not exist to apply the command!!!"},
        // The edit rules: the selection's own objects, their count in the header.
        Row{"PointsEditTheSelectedPoint", &Main::Points, 0, Shape::None, Meets::Dialog, 32555, "Editing 1 entities",
            APoint},
        Row{"ConstraintsEditTheSelectedLine", &Main::Constraints, 0, Shape::None, Meets::Dialog, 32545,
            "Editing 1 entities", AConstraint},
        Row{"OutlineEditsTheSelectedOutline", &Main::Outline, 0, Shape::None, Meets::Dialog, 32546,
            "Editing 1 entities", AnOutline},
        Row{"OutlineFromAPlainFill", &Main::Outline, 0, Shape::Fill, Meets::Dialog, 32546, "Creation"},
        Row{"OutlineDrawnWhenNothingSelected", &Main::Outline, 0, Shape::None, Meets::Dialog, 32546, "Creation"},
        Row{"OutlineIn3DSwitchesToThePlan", &Main::Outline, 0, Shape::None, Meets::Dialog, 32546, "Creation",
            nullptr, APIWind_3DModelID},
        Row{"TerrainFromTheFirstOutline", &Main::Terrain, 0, Shape::None, Meets::Dialog, 32547, "Creation",
            AnOutlineUnselected},
        Row{"SlopeRangesEditEveryRange", &Main::SlopeRanges, 1, Shape::None, Meets::Dialog, 32548,
            "Editing 1 entities", ASlopeRange},
        Row{"PlateauEditsTheSelectedResult", &Main::Plateaus, 1, Shape::None, Meets::Dialog, 32553,
            "Editing 1 entities", APlateauResult},
        Row{"PlateauEditsThroughItsCut", &Main::Plateaus, 1, Shape::None, Meets::Dialog, 32553, "Editing 1 entities",
            APlateauCut},
        Row{"RoadEditedAndTheFillIgnored", &Main::Roads, 1, Shape::None, Meets::Dialog, 32554, "Editing 1 entities",
            ARoadAndAFill},
        Row{"RoadEditsThroughItsFill", &Main::Roads, 1, Shape::None, Meets::Dialog, 32554, "Editing 1 entities",
            ARoadFill},
        Row{"SideWalkEditsTheSelected", &Main::SideWalks, 1, Shape::None, Meets::Dialog, 32552, "Editing 1 entities",
            ASideWalk},
        Row{"BridgeEditsTheSelected", &Main::Bridges, 1, Shape::None, Meets::Dialog, 32579, "Editing 1 entities",
            ABridge},
        Row{"BasinEditsTheSelected", &Main::Basins, 1, Shape::None, Meets::Dialog, 32559, "Editing 1 entities",
            ABasin},
        Row{"BuildingEditsTheSelected", &Main::Buildings, 1, Shape::None, Meets::Dialog, 32561, "Editing 1 entities",
            ABuilding},
        Row{"WallEditsTheSelected", &Main::Walls, 1, Shape::Polyline, Meets::Dialog, 32550, "Editing 1 entities",
            AWall},
        Row{"ObstacleEditsTheSelected", &Main::Obstacle, 1, Shape::Polyline, Meets::Dialog, 32560,
            "Editing 1 entities", ARetainingWall},
        Row{"PaintEditsTheSelected", &Main::Paints, 1, Shape::Fill, Meets::Dialog, 32562, "Editing 1 entities",
            APainter},
        // The retaining wall's attach and detach rules.
        Row{"ObstacleAttachedToARoad", &Main::Obstacle, 1, Shape::None, Meets::Dialog, 32560, "Creation",
            APolylineAndARoad},
        Row{"ObstacleAttachedToAPlateau", &Main::Obstacle, 1, Shape::None, Meets::Dialog, 32560, "Creation",
            APolylineAndAPlateau},
        Row{"ObstacleDetachedFromARoad", &Main::Obstacle, 1, Shape::None, Meets::Alert, 0,
            "The excavation/road does not have obstacles to be removed.", ARoadResult},
        Row{"ObstacleDetachedFromAPlateau", &Main::Obstacle, 1, Shape::None, Meets::Alert, 0,
            "The excavation/road does not have obstacles to be removed.", APlateauResult},
        Row{"ObstacleOnAPlateauAndARoadIsDefault", &Main::Obstacle, 1, Shape::None, Meets::Dialog, 32560, "Default",
            APolylineAPlateauAndARoad},
        // Sections, markers, gravity, contour lines, trees, cameras, volumes.
        Row{"SectionCreatedOnTheSelectedRoad", &Main::Sections, 1, Shape::None, Meets::Dialog, 32556, "Creation",
            ARoadResult},
        Row{"MarkersPlacedByClicking", &Main::Markers, 1, Shape::None, Meets::Dialog, 32551, "Creation"},
        Row{"MarkersEditOnlyMarkers", &Main::Markers, 1, Shape::None, Meets::Dialog, 32551, "Editing 1 entities",
            ALevelMarker},
        Row{"MarkersOnTheSelectedTerrain", &Main::Markers, 1, Shape::None, Meets::Dialog, 32551, "Creation",
            TheTerrain},
        Row{"MarkersOnATerrainAndASurveyPoint", &Main::Markers, 1, Shape::None, Meets::Alert, 0,
            "The conditions do not exist to apply the command!!!", TheTerrainAndAPoint},
        Row{"GravityPlacesOnTheFirstTerrain", &Main::Gravity, 1, Shape::None, Meets::HostSettings, 0, ""},
        Row{"GravityWithoutTerrain", &Main::Gravity, 0, Shape::None, Meets::HostSettings, 0, ""},
        Row{"ContourLinesOfTheFirstTerrain", &Main::ContourLines, 2, Shape::None, Meets::Dialog, 32549, "Creation"},
        Row{"ContourLinesDefaultWithoutSegments", &Main::ContourLines, 0, Shape::None, Meets::Dialog, 32549,
            "Default"},
        Row{"ContourLinesFromPlainLines", &Main::ContourLines, 0, Shape::Line, Meets::Dialog, 32566, "Creation"},
        Row{"ContourLinesEditPointsAndConstraints", &Main::ContourLines, 0, Shape::None, Meets::Dialog, 32566,
            "Editing 2 entities", APointAndAConstraint},
        Row{"ContourLinesOnlyPointsIsDefault", &Main::ContourLines, 0, Shape::None, Meets::Dialog, 32549, "Default",
            APointAndALine},
        Row{"TreesPlacedOnTheTerrain", &Main::Trees, 1, Shape::None, Meets::Dialog, 32564, "Creation", TreeLibrary},
        Row{"CamerasAlongThePolyline", &Main::Cameras, 1, Shape::Polyline, Meets::Dialog, 32558, "Creation"},
        Row{"SectionEditsThePlacedSection", &Main::Sections, 1, Shape::None, Meets::Dialog, 32556,
            "Editing 1 entities", ASection},
        Row{"TreesEditTheSelected", &Main::Trees, 1, Shape::None, Meets::Dialog, 32564, "Editing 1 entities",
            ATree},
        Row{"ObstacleDetachAsksForTheWall", &Main::Obstacle, 1, Shape::None, Meets::Input, 0, "", ARoadWithAWall},
        Row{"ContourLinesEditTheExisting", &Main::ContourLines, 1, Shape::None, Meets::Dialog, 32549,
            "Editing 1 entities", TerrainContours},
        Row{"UpdateAsksBeforeEveryTerrain", &Main::Update, 2, Shape::None, Meets::Dialog, 32574,
            "We are going to apply an update to project. Continue?", ForceQuestion},
        Row{"UpdateAsksBeforeTheSelectedTerrain", &Main::Update, 2, Shape::None, Meets::Dialog, 32574,
            "We are going to apply an update to project. Continue?", TheTerrainAndTheQuestion},
        // Missing library parts: the road and tree parts end silently, the painter part gives 10.
        Row{"SectionsWithoutTheRoadPart", &Main::Sections, 0, Shape::None, Meets::MissingPart, 0, "",
            WithoutTheRoadPart},
        Row{"UpdateWithoutTheRoadPart", &Main::Update, 0, Shape::Line, Meets::MissingPart, 0, "", WithoutTheRoadPart},
        Row{"TreesWithoutTheTreePart", &Main::Trees, 0, Shape::None, Meets::MissingPart, 0, "", WithoutTheTreePart},
        Row{"PaintsWithoutThePainterPart", &Main::Paints, 0, Shape::Fill, Meets::MissingPart, 0,
            "Error while finding data.", WithoutThePainterPart}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// A refused read of the frame shows "Error while finding data." once and calls no entry.
TEST_F(Commands, ARefusedSetReadShowsError10AndCallsNoEntry)
{
    Terrains(1);
    Select(Shapes(Shape::Fill));
    const Snapshot before = Snapshot::Take();
    // Armed after the selection and the snapshot, so the refusal falls on the command's own read
    // and not on the preparation.
    session.FailNext("ACAPI_Selection_Get", APIERR_GENERAL);
    user->Alert(1, "Error while finding data.");
    gMain.Plateaus();
    EXPECT_EQ(gCodeErr, Err_FindData);
    before.Expect(Snapshot::Take(), "plateaus");
}

// Each selection read of the road command refused in turn: the selected roads, the fills and
// the polylines. (A project list the host cannot give reads as empty.)
TEST_F(Commands, EachRefusedReadOfARuleShowsError10)
{
    Terrains(1);
    Select(Shapes(Shape::FillAndPolyline));
    const Snapshot before = Snapshot::Take();
    // The third argument of FailNext is the number of calls let through first: with 1 the first
    // read succeeds and the second is refused. The mix of fill and polyline is selected because it
    // makes the command go through the three reads.
    for (int skip : {0, 1, 2}) {
        session.FailNext("ACAPI_Selection_Get", APIERR_GENERAL, skip);
        user->Alert(1, "Error while finding data.");
        gMain.Roads();
        // A refusal that was not used up would otherwise strike in the next round, at a different
        // read from the one named by `skip`.
        session.ClearFailures();
        EXPECT_EQ(gCodeErr, Err_FindData) << skip;
        before.Expect(Snapshot::Take(), "roads");
    }
    // and with nothing refused the mix reaches the settings only
    user->Dialog(32554).ExpectText(3, "Default").Cancel();
    // The same selection without a refusal ends cleanly, which ties the three errors above to the
    // refused reads and not to the mixed selection.
    gMain.Roads();
    EXPECT_EQ(gCodeErr, Err_None);
}

// A refused replacement of a selected cut or fill by its result is 10; no dialog opens.
struct ResultsRow {
    const char* name;
    void (Main::*command)();
    // Builds the object and returns the sibling to select; for the sidewalk it returns the result
    // itself, which goes through the same replacement.
    Prepare make;
};

class RefusedResults : public Commands, public ::testing::WithParamInterface<ResultsRow> {};

TEST_P(RefusedResults, ShowError10AndEditNothing)
{
    Terrains(1);
    // The object is made and the selection set before the refusal is armed, since both use the
    // selection calls that are about to fail.
    const std::vector<API_Guid> selection = GetParam().make(*this);
    Select(selection);
    const Snapshot before = Snapshot::Take();
    // the first selection change of the replacement clears, the second selects the results
    session.FailNext("ACAPI_Element_Select", APIERR_GENERAL, 1);
    user->Alert(1, "Error while finding data.");
    (gMain.*GetParam().command)();
    session.ClearFailures();
    EXPECT_EQ(gCodeErr, Err_FindData);
    // The count must be back at 0 as well, or the next dialog could announce an edit that did not
    // take place.
    EXPECT_EQ(gMain.editCount, 0);
    before.Expect(Snapshot::Take(), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Rules, RefusedResults,
                         ::testing::Values(ResultsRow{"PlateauCut", &Main::Plateaus, APlateauCut},
                                           ResultsRow{"RoadFill", &Main::Roads, ARoadFill},
                                           ResultsRow{"SideWalk", &Main::SideWalks, ASideWalk}),
                         [](const ::testing::TestParamInfo<ResultsRow>& info) { return std::string(info.param.name); });

// A host call refused inside the contour-line entry: its error is shown and the user's group
// suspension is given back.
TEST_F(Commands, ContourLinesRestoresGroupSuspensionAfterAFailedEntry)
{
    Terrains(1);
    // Switched off explicitly so that the state to be given back is known. The command has to
    // restore this value and not simply leave the suspension on.
    ASSERT_EQ(NoError, ACAPI_Element_SetSuspendGroup(false));
    user->Dialog(32549).OK();
    // The dialog is confirmed and the first element creation then fails, so the error arises deep
    // inside the entry, after the suspension has been changed. The alert is scripted without a
    // text because the test is about the clean-up and not the wording.
    session.FailNext("ACAPI_Element_Create", APIERR_GENERAL);
    user->Alert(1);
    gMain.ContourLines();
    session.ClearFailures();
    EXPECT_NE(gCodeErr, Err_None);
    // Starts as the opposite of what is expected, so a call that wrote nothing could not make the
    // check pass.
    bool on = true;
    ASSERT_EQ(NoError, ACAPI_Element_IsSuspendGroupOn(&on));
    EXPECT_FALSE(on);
    EXPECT_TRUE(roadtest::ContourObjects().empty());
}

TEST_F(Commands, ARefusedFloorPlanSwitchShowsError42)
{
    // The 3D window is in front so that the settings command has to change to the floor plan
    // first, and that change is the call refused next.
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_3DModelID));
    session.FailNext("ACAPI_Automate_ChangeWindow", APIERR_GENERAL);
    user->Alert(1, "Error while modifying database.");
    gMain.Settings();
    EXPECT_EQ(gCodeErr, Err_Database);
}

// The settings pair alternates its layouts until one ends with Cancel.
TEST_F(Commands, SettingsAlternatesItsLayouts)
{
    const bool switches = std::string(KV_TEST_VARIANT) == "mac";  // the Windows layouts carry no switch
    // The sequence is 32557, then 32521, then 32557 again, where Cancel ends it. Variants without
    // the switch go straight to the Cancel of the first layout.
    if (switches) {
        user->Dialog(32557).Switch(15);
        user->Dialog(32521).Switch(17);
    }
    user->Dialog(32557).Cancel();
    gMain.Settings();
    EXPECT_EQ(gCodeErr, Err_None);
}

TEST_F(Commands, PolygonAndHatchMakeTheirToolCurrent)
{
    gMain.Polygon();
    API_ToolBoxItem tool{};
    ASSERT_EQ(NoError, ACAPI_Environment_GetToolBoxItem(&tool));
    EXPECT_EQ(tool.typeID, API_PolyLineID);
    gMain.Hatch();
    ASSERT_EQ(NoError, ACAPI_Environment_GetToolBoxItem(&tool));
    EXPECT_EQ(tool.typeID, API_HatchID);
}

// The contour-line command: a refused read runs no entry, shows 10 and gives the user's group
// suspension back.
TEST_F(Commands, ContourLinesRestoresGroupSuspensionAfterARefusedRead)
{
    ASSERT_EQ(NoError, ACAPI_Element_SetSuspendGroup(false));
    // A selected line would lead to the creation dialog if the read succeeded. No dialog is
    // scripted, so the test also shows that the entry is not reached.
    Select(Shapes(Shape::Line));
    const Snapshot before = Snapshot::Take();
    session.FailNext("ACAPI_Selection_Get", APIERR_GENERAL);
    user->Alert(1, "Error while finding data.");
    gMain.ContourLines();
    EXPECT_EQ(gCodeErr, Err_FindData);
    bool on = true;
    ASSERT_EQ(NoError, ACAPI_Element_IsSuspendGroupOn(&on));
    EXPECT_FALSE(on);
    before.Expect(Snapshot::Take(), "contour lines");
}

// Without buildings, sidewalks, plateaus and roads the switch changes nothing, not even the mode.
TEST_F(Commands, XYZWithoutObjectsKeepsTheMode)
{
    Terrains(1);
    // Set to true by the test because the mode is global and its value after earlier tests is not
    // fixed. A terrain alone gives the switch no object to work on; the error code reports this
    // while no alert is scripted.
    gIsXYEdit = true;
    const Snapshot before = Snapshot::Take();
    gMain.XYZ();
    EXPECT_TRUE(gIsXYEdit);
    EXPECT_EQ(gCodeErr, Err_ObjectModifyCreate);
    before.Expect(Snapshot::Take(), "xyz");
}

// The update command: the force question answered No updates nothing; the box ticked means no
// further question.
TEST_F(Commands, UpdateAsksBeforeATerrainUpdate)
{
    Terrains(1);
    Select({});
    gShowForceDlg = true;
    const Snapshot before = Snapshot::Take();
    user->Dialog(32574).Cancel();
    gMain.Update();
    before.Expect(Snapshot::Take(), "answered No");
    EXPECT_TRUE(gShowForceDlg);

    // The tick counts even though the answer is No: the flag goes off and the project still stays
    // as it was.
    user->Dialog(32574).Tick(5).Cancel();
    gMain.Update();
    EXPECT_FALSE(gShowForceDlg);
    before.Expect(Snapshot::Take(), "answered No, box ticked");
    gMain.Update();  // no dialog scripted: none may open
    EXPECT_EQ(gCodeErr, Err_None);
    // Measured against the depth at the start, so the one new step belongs to the third run, and
    // the two runs answered No are shown to have added none.
    EXPECT_EQ(kvhost::UndoDepth(), before.undo + 1);
}

// Rule 1 needs the project to hold exactly one terrain.
TEST_F(Commands, UpdateOfAMarkerWithASecondTerrainIs52)
{
    Terrains(2);
    // The wanted terrain is in the selection, but the second terrain in the project keeps the rule
    // from applying. The 52 in the test's name is checked as Err_NoConditions.
    Select({terrains[0].header.guid, kvtest::MakeLine(1, 1, 2, 2)});
    user->Alert(1, "The conditions do not exist to apply the command!!!");
    gMain.Update();
    EXPECT_EQ(gCodeErr, Err_NoConditions);
}

// A creating rule uses the first terrain of the host's order, in one undo step.
class Creations : public Commands {
protected:
    // The fill at (5, 5) to (9, 8) lies on the first terrain; the second begins at x 30. The
    // plateau consists of several objects, yet the undo depth grows by 1. The project held no
    // plateau before, so the objects found are the ones just made.
    std::vector<API_Guid> PlateauOnTwo()
    {
        Terrains(2);
        Select({Fill(5, 5)});
        const std::size_t undo = kvhost::UndoDepth();
        user->Dialog(32553).ExpectText(3, "Creation").OK();
        gMain.Plateaus();
        gIsCreating = false;
        EXPECT_EQ(gCodeErr, Err_None);
        EXPECT_EQ(kvhost::UndoDepth(), undo + 1);
        return terraintest::ObjectsOf(Entity_Plateau);
    }
};

TEST_F(Creations, APlateauIsMadeOnTheFirstOfTwoTerrains)
{
    const std::vector<API_Guid> made = PlateauOnTwo();
    // Stops the test when nothing was made, since the loop below would otherwise pass without
    // checking a single object.
    ASSERT_FALSE(made.empty());
    for (API_Guid g : made) {
        API_Element object = terraintest::GetElement(g);
        BaseIDLP lp(Entity_Plateau);
        API_Guid terrain{};
        ASSERT_TRUE(lp.GetAttachTerrain(Entity_Plateau, object.header, terrain, true));
        EXPECT_EQ(terrain, terrains[0].header.guid);
    }
}

// Each creating rule confirmed: its objects are made in one undo step, on the first of two
// terrains, and read back with that terrain's link; objects without one show where they stand.
struct CreationRow {
    const char* name;
    void (Main::*command)();
    short dialog;  // its "Creation" confirmed first; 0: `more` scripts what the user meets
    Shape selection;
    // Also decides how the new elements are recognised: by their link to this entity, or by type
    // alone where the entity is Entity_Global, as for trees, gravity objects and cameras.
    Entities kind;  // Entity_Global: every new element of `type`
    void (*more)(Commands&);    // what the user does after the dialog, or nothing
    Prepare prepare = nullptr;  // objects made first, and selected with the shapes
    // Two by default, because choosing the first terrain means little with just one. The terrain
    // row sets 0, since it makes its own, and the camera row sets 1.
    int terrains = 2;
    API_ElemTypeID type = API_ObjectID;
    void (*after)(Commands&) = nullptr;  // what the user does once the command has ended
    // How the made elements show the first terrain; nothing: their terrain link names it.
    void (*stands)(Commands&, std::vector<API_Guid> const&) = nullptr;
};

// The project's elements of `type` linked as `kind`, in the host's order.
std::vector<API_Guid> ElementsOf(Entities kind, API_ElemTypeID type)
{
    // A guid that can no longer be read is passed over. For Entity_Global the || skips the link
    // check, so elements that carry no link are listed too.
    std::vector<API_Guid> out;
    for (API_Guid g : kvhost::AllElements()) {
        API_Element e{};
        e.header.guid = g;
        if (ACAPI_Element_Get(&e) != NoError || e.header.typeID != type)
            continue;
        UserData link;
        if (kind == Entity_Global || link.IsEntity(kind, e.header, false))
            out.push_back(g);
    }
    return out;
}

class ConfirmedCreation : public Commands, public ::testing::WithParamInterface<CreationRow> {};

TEST_P(ConfirmedCreation, MakesItsObjectsOnTheFirstTerrainInOneStep)
{
    const CreationRow& row = GetParam();
    Terrains(row.terrains);
    std::vector<API_Guid> shapes = Shapes(row.selection);
    if (row.prepare)
        for (API_Guid g : row.prepare(*this))
            shapes.push_back(g);
    // Listed after the preparation, so a road made for the row is not taken for something the
    // command created.
    const std::vector<API_Guid> before = ElementsOf(row.kind, row.type);
    Select(shapes);
    if (row.dialog != 0)
        user->Dialog(row.dialog).ExpectText(3, "Creation").OK();
    // Runs after the dialog has been scripted because its clicks or alerts come later in the
    // command. With dialog 0 it supplies the whole script, as GravityClick does with the host's
    // settings dialog followed by the click.
    if (row.more)
        row.more(*this);
    const std::size_t undo = kvhost::UndoDepth();
    (gMain.*row.command)();
    gIsCreating = false;
    EXPECT_EQ(gCodeErr, Err_None);
    // Comes before the new elements are listed, because a section does not exist until the user
    // has placed it with the armed tool.
    if (row.after)
        row.after(*this);
    std::vector<API_Guid> made;
    for (API_Guid g : ElementsOf(row.kind, row.type))
        if (std::find(before.begin(), before.end(), g) == before.end())
            made.push_back(g);
    ASSERT_FALSE(made.empty()) << "nothing of entity " << row.kind;
    // Checked after row.after, so for the section the single step covers both the command and the
    // placing.
    EXPECT_EQ(kvhost::UndoDepth(), undo + 1);
    // Elements without a terrain link are judged by their position or numbers instead, and the
    // link check below is left out for them.
    if (row.stands) {
        row.stands(*this, made);
        return;
    }
    for (API_Guid g : made) {
        API_Element object = terraintest::GetElement(g);
        BaseIDLP lp(row.kind);
        API_Guid terrain{};
        ASSERT_TRUE(lp.GetAttachTerrain(row.kind, object.header, terrain, true));
        EXPECT_EQ(terrain, terrains[0].header.guid);
    }
}

// The middles of the left and right sides of Fill(5, 5), which spans y 5 to 8. The road and the
// sidewalk made from a fill both ask for these two points.
void FillSides(Commands&) { kvhost::Inputs().Point({5, 6.5, 0}).Point({9, 6.5, 0}); }
void BasinCentre(Commands&) { kvhost::Inputs().Point({10, 10, 0}); }
// The point serves two lines. At x 6 the line from (2, 2) to (12, 4) is at y 2.8 and passes below
// it, while the line used with the road, from (2, 12) to (12, 14), is at y 12.8 and passes above
// it.
void WallSide(Commands&) { kvhost::Inputs().Point({6, 8, 0}); }

// A click that only the first terrain holds, then Cancel.
constexpr API_Coord kClick{5, 5};
// The Cancel is needed because the placing commands go on asking for points until the user ends
// them.
void Click(Commands&) { kvhost::Inputs().Point({kClick.x, kClick.y, 0}).Cancel(); }
void TreeClick(Commands& c)
{
    // The library has to be registered before the command runs, so this is done while the row is
    // still being scripted.
    TreeResetState();
    EXPECT_EQ(NoError, ACAPI_Register_BuiltInLibrary());
    Click(c);
}
// The object tool's settings confirmed with a part of the embedded library, then the click.
void GravityClick(Commands& c)
{
    const Int32 part = kvtest::MakeEmbeddedPart("Garden bench");
    // The lambda runs later, when the command opens the settings, and GravityClick has returned by
    // then. The part index is therefore captured by value; a reference would point to a local that
    // no longer exists.
    c.user->HostSettings(
        "SETD", [part](void* r) { static_cast<kvhost::SettingsDialogRecord*>(r)->element.object().libInd = part; },
        true);
    Click(c);
}
// The terrain command's closing message.
void TerrainMade(Commands& c) { c.user->Alert(1); }
// Two outlines over their survey points, the first at x 0 to 10, none selected.
std::vector<API_Guid> TwoOutlines(Commands&)
{
    // The number runs on across both outlines, 1 to 4 for the first and 5 to 8 for the second, so
    // no two survey points share one. A list with nothing in it is returned, which makes the
    // command choose by project order.
    QM_Long number = 1;
    for (double x0 : {0.0, 30.0}) {
        for (API_Coord p : std::vector<API_Coord>{{x0, 0}, {x0 + 10, 0}, {x0 + 10, 8}, {x0, 8}})
            (void)terraintest::MakePoint(p.x, p.y, number++, kPlane.At(p.x, p.y));
        (void)OutlineFill(x0);
    }
    return {};
}
// The section placed on the road with the armed Object tool.
void PlaceSection(Commands&)
{
    // Repeats the placing step of ASection, but as the action after the command, so the section
    // itself is what the row measures. The placed object becomes a section when the handler
    // receives it as a new element.
    API_Guid placed{};
    ASSERT_EQ(NoError, kvhost::UserPlaceObject({6, 8}, &placed));
    QM_List<API_Elem_Head> heads;
    heads.AddData(terraintest::GetElement(placed).header, -1);
    SectionNotifyCls handler;
    EXPECT_TRUE(coretest::Within([&] { return handler.DoIt(APINotifyElement_New, heads); }));
}

// An array parameter of an object, its cells in order.
std::vector<double> Cells(API_Guid g, const char* name) { return kvtest::ObjectCells(g, name); }

// Objects standing on the first terrain at the click, on its story.
void AtTheClick(Commands& c, std::vector<API_Guid> const& made)
{
    // The click at (5, 5) lies outside the second terrain, which begins at x 30, so the height of
    // the plane there and the story of terrains[0] show which terrain was used.
    EXPECT_EQ(made.size(), 1u);
    for (API_Guid g : made) {
        const API_Element e = terraintest::GetElement(g);
        EXPECT_EQ(e.header.floorInd, c.terrains[0].header.floorInd);
        EXPECT_NEAR(e.object().level, kPlane.At(kClick.x, kClick.y), 1e-9);
    }
}
// A marker keeps the terrain height in its parameter livello_singolo, so that is compared here
// instead of the object's own level.
void MarkerAtTheClick(Commands&, std::vector<API_Guid> const& made)
{
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NEAR(terraintest::RealParam(made[0], "livello_singolo"), kPlane.At(kClick.x, kClick.y), 1e-9);
}
// The mesh over the first outline, from its survey points.
void OverTheFirstOutline(Commands&, std::vector<API_Guid> const& made)
{
    ASSERT_EQ(made.size(), 1u);
    API_Elem_Head head = terraintest::GetElement(made[0]).header;
    API_Box3D box{};
    // The bounds tell the two outlines apart: the first spans x 0 to 10, the second would give 30
    // to 40. The highest point is the corner (10, 8), whose height comes from its survey point.
    ASSERT_EQ(NoError, ACAPI_Database_CalcBounds(&head, &box));
    EXPECT_NEAR(box.xMin, 0, 1e-9);
    EXPECT_NEAR(box.xMax, 10, 1e-9);
    EXPECT_NEAR(box.zMax, kPlane.At(10, 8), 1e-9);
}
// One range for each terrain, in the host's order, its polygons on that terrain.
void OnEachTerrain(Commands& c, std::vector<API_Guid> const& made)
{
    // The sizes must agree first, because the loop uses one index for both lists.
    ASSERT_EQ(made.size(), c.terrains.size());
    for (std::size_t t = 0; t < made.size(); ++t) {
        const std::vector<double> mask = Cells(made[t], "XYZ_mask");
        ASSERT_FALSE(mask.empty());
        // The mask holds triples with x first, so steps of 3 visit the x values. Checking x is
        // enough, since the terrains differ in x alone: range 0 must stay within 0 to 20 and range
        // 1 within 30 to 50.
        for (std::size_t i = 0; i < mask.size(); i += 3) {
            EXPECT_GE(mask[i], 30.0 * double(t) - 1e-9) << t;
            EXPECT_LE(mask[i], 30.0 * double(t) + 20 + 1e-9) << t;
        }
    }
}
// Cameras at the eye height of the host's camera defaults above the terrain.
void CamerasOnTheTerrain(Commands&, std::vector<API_Guid> const& made)
{
    // The z of the camera defaults is taken as a height above the ground. Each camera is compared
    // at its own position, so the path may run up and down the slope.
    API_Element defaults = kvtest::DefaultOf(API_CameraID);
    for (API_Guid g : made) {
        const API_CameraType c = terraintest::GetElement(g).camera();
        EXPECT_NEAR(c.z, kPlane.At(c.pos.x, c.pos.y) + defaults.camera().z, 1e-9);
    }
}
// The section belongs to the selected road.
void OnTheRoad(Commands&, std::vector<API_Guid> const& made)
{
    ASSERT_EQ(made.size(), 1u);
    // The road was made inside the row's preparation and its guid was not kept, so it is found
    // again by its role. The section stores the road as text, which is converted back to a guid
    // for the comparison.
    const API_Guid road = Commands::WithRole(terraintest::ObjectsOf(Entity_Road), "result");
    UserData link;
    API_Elem_Head head = terraintest::GetElement(made[0]).header;
    ASSERT_TRUE(link.FromEntity(Entity_Section, head, false));
    EXPECT_EQ(QM_General::StringToGuid(link.roadID), road);
}

// Rows that stop after the `more` field rely on the defaults: two terrains, objects as the type
// and the terrain link as proof. A row that needs a later field has to fill those before it, with
// nullptr where nothing applies.
INSTANTIATE_TEST_SUITE_P(
    Rules, ConfirmedCreation,
    ::testing::Values(
        CreationRow{"PlateauFromFill", &Main::Plateaus, 32553, Shape::Fill, Entity_Plateau, nullptr},
        CreationRow{"PlateausFromFills", &Main::Plateaus, 32553, Shape::TwoFills, Entity_Plateau, nullptr},
        CreationRow{"RoadFromFill", &Main::Roads, 32554, Shape::Fill, Entity_Road, FillSides},
        CreationRow{"RoadFromPolyline", &Main::Roads, 32554, Shape::Polyline, Entity_Road, nullptr},
        CreationRow{"SideWalkFromFill", &Main::SideWalks, 32552, Shape::Fill, Entity_SideWalk, FillSides},
        CreationRow{"BridgeFromPolyline", &Main::Bridges, 32579, Shape::Polyline, Entity_Bridge, nullptr},
        CreationRow{"BasinOnTheTerrain", &Main::Basins, 32559, Shape::None, Entity_Basin, BasinCentre},
        CreationRow{"BuildingFromFill", &Main::Buildings, 32561, Shape::Fill, Entity_Building, nullptr},
        CreationRow{"BuildingsFromFills", &Main::Buildings, 32561, Shape::TwoFills, Entity_Building, nullptr},
        CreationRow{"WallFromPolyline", &Main::Walls, 32550, Shape::Polyline, Entity_Wall, nullptr},
        CreationRow{"ObstacleFromPolyline", &Main::Obstacle, 32560, Shape::Polyline, Entity_Obstacle, WallSide},
        CreationRow{"ObstacleAttachedToARoad", &Main::Obstacle, 32560, Shape::None, Entity_Obstacle, WallSide,
                    APolylineAndARoad},
        CreationRow{"PaintFromFills", &Main::Paints, 32562, Shape::TwoFills, Entity_Paint, nullptr},
        CreationRow{"ContourLinesOfTheFirstTerrain", &Main::ContourLines, 32549, Shape::None, Entity_ContourLine,
                    nullptr},
        CreationRow{"TreesOnTheFirstTerrain", &Main::Trees, 32564, Shape::None, Entity_Global, TreeClick, nullptr, 2,
                    API_ObjectID, nullptr, AtTheClick},
        CreationRow{"GravityOnTheFirstTerrain", &Main::Gravity, 0, Shape::None, Entity_Global, GravityClick, nullptr,
                    2, API_ObjectID, nullptr, AtTheClick},
        CreationRow{"MarkersOnTheSelectedTerrain", &Main::Markers, 32551, Shape::None, Entity_LevelMarker, Click,
                    TheTerrain, 2, API_ObjectID, nullptr, MarkerAtTheClick},
        CreationRow{"TerrainFromTheFirstOutline", &Main::Terrain, 32547, Shape::None, Entity_Terrain, TerrainMade,
                    TwoOutlines, 0, API_MeshID, nullptr, OverTheFirstOutline},
        CreationRow{"SlopeRangesOnEveryTerrain", &Main::SlopeRanges, 32548, Shape::None, Entity_SlopeRange, nullptr,
                    nullptr, 2, API_ObjectID, nullptr, OnEachTerrain},
        // The camera path asks for exactly one terrain.
        CreationRow{"CamerasAlongThePolyline", &Main::Cameras, 32558, Shape::Polyline, Entity_Global, nullptr,
                    nullptr, 1, API_CameraID, nullptr, CamerasOnTheTerrain},
        CreationRow{"SectionOnTheSelectedRoad", &Main::Sections, 32556, Shape::None, Entity_Section, nullptr,
                    ARoadResult, 2, API_ObjectID, PlaceSection, OnTheRoad}),
    [](const ::testing::TestParamInfo<CreationRow>& info) { return std::string(info.param.name); });

// Update by rule: the terrain raised by 1 m under an object (by its elevation, or by its survey
// points and its surface refitted to them), then `Main::Update` on the selection. Only the
// objects of the rule's feature change, and a preview of the terrain is replaced; the heights
// that follow the terrain rise by 1.
struct UpdateRow {
    const char* name;
    Prepare make;  // the objects, and the selection the update runs on
    // The section row lists the road as well, because updating a section also changes the road it
    // lies on.
    std::vector<Entities> kinds;  // the objects the rule's entry works on
    // Stricter than `others`: each name listed here has to rise at least once in the test, while a
    // name in `others` may change but need not. A parameter in neither list must keep its values.
    std::vector<std::string> rises;   // parameters whose every changed value rises by 1
    std::vector<std::string> others;  // parameters the update may change otherwise
};

// The numbers an element carries: its level and every numeric parameter, by name.
using Numbers = std::map<std::string, std::vector<double>>;

// Meshes give just their level, objects their level and parameters, and other elements an empty
// map. Such other elements still take part in the comparison, since their appearing or vanishing
// is noticed by key.
Numbers NumbersOf(API_Guid g)
{
    Numbers out;
    const API_Element e = terraintest::GetElement(g);
    if (e.header.typeID == API_MeshID)
        out["level"] = {e.mesh().level};
    if (e.header.typeID != API_ObjectID)
        return out;
    out["level"] = {e.object().level};
    API_ElementMemo memo{};
    EXPECT_EQ(NoError, ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars));
    // The memo carries no count of its parameters, so it is worked out from the handle's size in
    // bytes divided by the size of one record. A null handle counts as none.
    const std::size_t n =
        memo.params ? std::size_t(BMGetHandleSize(reinterpret_cast<GSHandle>(memo.params))) / sizeof(API_AddParType) : 0;
    for (std::size_t k = 0; k < n; ++k) {
        const API_AddParType& par = (*memo.params)[k];
        // Text parameters keep no number in the value, so reading them as reals would compare
        // meaningless bits.
        if (par.typeID == APIParT_CString)
            continue;
        std::vector<double>& values = out[par.name];
        if (par.typeMod != API_ParArray) {
            values.push_back(par.value.real);
            continue;
        }
        // The cells lie one after another as doubles, dim1 times dim2 of them, so a 2 by 3 array
        // gives 6 values. They are copied because the memo is released at the end.
        const double* cells = reinterpret_cast<const double*>(*par.value.array);
        values.assign(cells, cells + std::size_t(par.dim1) * std::size_t(par.dim2));
    }
    EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
    return out;
}

std::map<std::string, Numbers> ProjectNumbers()
{
    // The key is the raw bytes of the guid as a string, which can be ordered in a map. The length
    // is passed explicitly, since a zero byte inside the guid would otherwise cut it short. Keys()
    // builds its strings the same way, so the two can be compared.
    std::map<std::string, Numbers> out;
    for (API_Guid g : kvhost::AllElements())
        out[std::string(reinterpret_cast<const char*>(&g), sizeof g)] = NumbersOf(g);
    return out;
}

std::set<std::string> Keys(std::vector<API_Guid> const& guids)
{
    std::set<std::string> out;
    for (API_Guid g : guids)
        out.insert(std::string(reinterpret_cast<const char*>(&g), sizeof g));
    return out;
}

// The objects of the kinds, and the terrain previews, before and after the update.
std::set<std::string> Expected(std::vector<Entities> const& kinds)
{
    // Has to be called both before and after the update: a rebuilt preview gets a new guid, so the
    // old one appears only in the first call and the new one only in the second.
    std::set<std::string> out = Keys(roadtest::ContourObjects());
    for (Entities kind : kinds)
        for (std::string const& key : Keys(terraintest::ObjectsOf(kind)))
            out.insert(key);
    return out;
}

// How the terrain rises by 1 m: its mesh's elevation raised in its settings, or its survey
// points moved up and its surface refitted to them.
enum class Raise { Level, SurveyPoints };

// The mesh's elevation as the objects keep it: it follows the elevation, not the surface.
constexpr const char* kMeshLevel = "original_mesh_level";

// Pairs a rule with a way of raising the terrain. The two ways differ in what the dependent
// objects may notice: one moves the mesh's elevation, the other leaves it and moves the surface.
class UpdateByRule : public Commands, public ::testing::WithParamInterface<std::tuple<UpdateRow, Raise>> {
public:
    void RaiseLevel()
    {
        // Read anew because the copy in `terrains` dates from the making of the terrain. The mask
        // marks the level alone, so no other field of the mesh is written.
        API_Element raised = terraintest::GetElement(terrains[0].header.guid);
        raised.mesh().level += 1;
        API_Element mask;
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, level);
        ASSERT_EQ(NoError, kvtest::InCommand([&] { return ACAPI_Element_Change(&raised, &mask, nullptr, 0, true); }));
    }
    // Each survey point's height raised, then every vertex and level point of the mesh up with
    // its point.
    void RaiseSurveyPoints()
    {
        const std::vector<terraintest::SurveyPoint> points = terraintest::ReadPoints();
        ASSERT_FALSE(points.empty());
        for (terraintest::SurveyPoint const& p : points) {
            API_Element e = terraintest::GetElement(p.guid);
            // The height is kept in the point's record and not just in its position, so the record
            // is read from the element, raised and written back. The bool it returns is turned
            // into an error code because the surrounding command wants one.
            UserData rec;
            ASSERT_TRUE(rec.FromEntity(Entity_Point, e.header, false));
            rec.z += 1;
            ASSERT_EQ(NoError, kvtest::InCommand([&] {
                          return rec.LinkEntity(Entity_Point, e.header) ? NoError : APIERR_GENERAL;
                      }));
        }
        API_Element mesh = terraintest::GetElement(terrains[0].header.guid);
        API_ElementMemo memo{};
        // The same mask serves for reading and for writing, so the two height arrays that were
        // changed are exactly those given back to the host.
        const UInt64 parts = APIMemoMask_MeshPolyZ | APIMemoMask_MeshLevel;
        ASSERT_EQ(NoError, ACAPI_Element_GetMemo(mesh.header.guid, &memo, parts));
        ASSERT_NE(memo.meshPolyZ, nullptr);
        // Polygon vertices are counted from 1 up to and including nCoords, which takes in the
        // closing vertex that repeats the first; leaving it out would tear the contour's heights
        // apart. The level points below are counted from 0 and may be absent.
        for (Int32 i = 1; i <= mesh.mesh().poly.nCoords; ++i)
            (*memo.meshPolyZ)[i] += 1;
        for (Int32 i = 0; memo.meshLevelCoords && i < mesh.mesh().levelLines.nCoords; ++i)
            (*memo.meshLevelCoords)[i].c.z += 1;
        // Left empty, since no field of the element itself changes; the new heights travel in the
        // memo alone.
        API_Element mask;
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        ASSERT_EQ(NoError, kvtest::InCommand([&] { return ACAPI_Element_Change(&mesh, &mask, &memo, parts, true); }));
        EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
    }
};

TEST_P(UpdateByRule, OnlyTheRulesObjectsFollowTheRaisedTerrain)
{
    const UpdateRow& row = std::get<0>(GetParam());
    const Raise raise = std::get<1>(GetParam());
    // A refitted surface leaves the mesh's elevation, and so the objects' copy of it, as it was.
    std::vector<std::string> rises;
    // With the survey points raised, the mesh keeps its elevation, so its copy in the objects is
    // struck from the list. For the plateau this leaves an empty list: no parameter has to rise,
    // and a change in one would be an error.
    for (std::string const& name : row.rises)
        if (raise == Raise::Level || name != kMeshLevel)
            rises.push_back(name);
    Terrains(1);
    gShowForceDlg = false;
    const std::vector<API_Guid> selection = row.make(*this);
    // A first update on the terrain as it is: creation and update may level from other edges.
    Select(selection);
    gMain.Update();
    // Stops here if the first update fails, since the comparison below would then measure the
    // wrong starting state.
    ASSERT_EQ(gCodeErr, Err_None);
    if (raise == Raise::Level)
        RaiseLevel();
    else
        RaiseSurveyPoints();
    // Taken after the terrain has been raised, so the raise is not itself counted as a difference;
    // what follows is the work of the update alone.
    const std::map<std::string, Numbers> before = ProjectNumbers();
    std::set<std::string> own = Expected(row.kinds);
    const std::size_t undo = kvhost::UndoDepth();
    // Set again because the first run of the command may have left a different selection.
    Select(selection);
    gMain.Update();
    EXPECT_EQ(gCodeErr, Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), undo + 1);
    const std::map<std::string, Numbers> after = ProjectNumbers();
    // Adds the objects that exist after the update to those noted before it, so replaced ones are
    // accepted under their old and their new guid.
    for (std::string const& key : Expected(row.kinds))
        own.insert(key);
    // An element that has gone is accepted when it belongs to the rule's kinds or was a preview.
    // Anything else would mean that the update deleted something it had no business with.
    for (auto const& [key, numbers] : before) {
        if (!after.count(key)) {
            EXPECT_TRUE(own.count(key)) << "an element of another kind went";
        }
    }
    std::set<std::string> risen;
    for (auto const& [key, numbers] : after) {
        const auto was = before.find(key);
        // A new element has no earlier values to compare with, so it is checked by kind and then
        // left.
        if (was == before.end()) {
            EXPECT_TRUE(own.count(key)) << "an element of another kind came";
            continue;
        }
        for (auto const& [name, values] : numbers) {
            // at() throws for a parameter that was not there before, which fails the test instead
            // of comparing with an empty list.
            const std::vector<double>& old = was->second.at(name);
            if (values == old)
                continue;
            const bool rising = std::find(rises.begin(), rises.end(), name) != rises.end();
            const bool other = std::find(row.others.begin(), row.others.end(), name) != row.others.end();
            // Both conditions must hold: the element belongs to the rule, and the changed
            // parameter is one of those listed. The terrain mesh belongs to no listed kind, so a
            // change of its level by the update would fail here.
            EXPECT_TRUE(own.count(key) && (rising || other)) << name << " changed";
            if (!rising)
                continue;
            // Must come before the loop, which indexes both lists by the same number.
            ASSERT_EQ(values.size(), old.size()) << name;
            for (std::size_t i = 0; i < values.size(); ++i) {
                // Arrays mix plan coordinates with heights, so unchanged cells are passed over: a
                // point (2, 2, 2.3) that becomes (2, 2, 3.3) differs in its third cell, and that
                // difference must be 1.
                if (values[i] != old[i]) {
                    EXPECT_NEAR(values[i] - old[i], 1.0, 1e-9) << name << "[" << i << "]";
                }
            }
            risen.insert(name);
        }
    }
    // Without this an update that did nothing would pass, since the loop above judges just the
    // values that changed.
    for (std::string const& name : rises)
        EXPECT_TRUE(risen.count(name)) << name << " did not rise";
}

// The marker is updated through a selection that also holds the terrain it stands on, which is why
// this row needs more than ALevelMarker.
std::vector<API_Guid> ALevelMarkerAndTheTerrain(Commands& c)
{
    std::vector<API_Guid> both = ALevelMarker(c);
    both.push_back(c.terrains[0].header.guid);
    return both;
}

// Combine crosses the 11 rules with the 2 ways of raising the terrain and gives 22 tests.
INSTANTIATE_TEST_SUITE_P(
    Rules, UpdateByRule,
    ::testing::Combine(::testing::Values(
        UpdateRow{"LevelMarker", ALevelMarkerAndTheTerrain, {Entity_LevelMarker}, {"livello_singolo"}, {}},
        UpdateRow{"Wall", AWall, {Entity_Wall}, {"perimetro_base", "original_mesh_level"}, {}},
        UpdateRow{"Bridge", ABridge, {Entity_Bridge}, {"perimetro_base", "original_mesh_level"}, {}},
        UpdateRow{"Basin", ABasin, {Entity_Basin}, {}, {"perimetro_base"}},
        UpdateRow{"Road", ARoadResult, {Entity_Road}, {"road_DX", "road_SX", "original_mesh_level"}, {}},
        UpdateRow{"Section", ASection, {Entity_Road, Entity_Section}, {"road_DX", "road_SX", "original_mesh_level"}, {}},
        UpdateRow{"Plateau", APlateauResult, {Entity_Plateau}, {"original_mesh_level"}, {}},
        UpdateRow{"SideWalk", ASideWalk, {Entity_SideWalk},
                  {"perimetro_base_DX", "perimetro_base_SX", "original_mesh_level"}, {}},
        UpdateRow{"RetainingWall", ARetainingWall, {Entity_Obstacle},
                  {"perimetro_base_DX", "perimetro_base_SX", "original_mesh_level"}, {}},
        UpdateRow{"Building", ABuilding, {Entity_Building}, {"ZZYZX", "perimetro_base", "original_mesh_level"}, {}},
        UpdateRow{"Paint", APainter, {Entity_Paint}, {}, {}}),
        ::testing::Values(Raise::Level, Raise::SurveyPoints)),
    [](const ::testing::TestParamInfo<std::tuple<UpdateRow, Raise>>& info) {
        // The suffix keeps the two tests of one rule apart, for example WallByItsLevel and
        // WallByItsSurveyPoints; equal names would be refused by the test framework.
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Raise::Level ? "ByItsLevel" : "ByItsSurveyPoints");
    });

// The XY edit switch writes the new mode into the plateau and its siblings in one step; a
// refused change takes the step back whole and keeps the mode.
TEST_F(Creations, XYZTogglesTheLevelModeOfEveryObjectOrNone)
{
    const std::vector<API_Guid> made = PlateauOnTwo();
    // At least two objects are needed, because the refusal further down lets the first parameter
    // change through and stops the second.
    ASSERT_GE(made.size(), 2u);
    // Starting from true, the switch must end at false and write 1 into change_level.
    gIsXYEdit = true;
    const std::size_t undo = kvhost::UndoDepth();
    gMain.XYZ();
    EXPECT_EQ(gCodeErr, Err_None);
    EXPECT_FALSE(gIsXYEdit);
    EXPECT_EQ(kvhost::UndoDepth(), undo + 1);
    for (API_Guid g : made)
        EXPECT_EQ(terraintest::RealParam(g, "change_level"), 1);

    // One object has already been changed when the refusal comes, so the test shows that the step
    // is undone as a whole. The objects must still read 1, the value of the first, successful
    // switch.
    session.FailNext("ACAPI_Element_ChangeParameters", APIERR_GENERAL, 1);
    user->Alert(1, "Error while modifying/creating the object.");
    gMain.XYZ();
    EXPECT_EQ(gCodeErr, Err_ObjectModifyCreate);
    EXPECT_FALSE(gIsXYEdit) << "the mode of before the refused step";
    for (API_Guid g : made)
        EXPECT_EQ(terraintest::RealParam(g, "change_level"), 1);
}

// The XY edit switch on buildings, sidewalks and roads with their siblings, the roads on a
// hidden and locked layer and the sidewalks on a locked one: every object gets the new mode in
// one step and the layers are as they were; a refused second change keeps all in the old mode.
class XYZLayers : public Commands {
public:
    // Reads the layer anew at each call, so a check made after the command sees the flags the host
    // holds then.
    static API_Attribute LayerAt(short index)
    {
        API_Attribute a{};
        a.header.typeID = API_LayerID;
        a.header.index = index;
        EXPECT_EQ(NoError, ACAPI_Attribute_Get(&a));
        return a;
    }
    // Makes a layer, moves the objects to it and sets its flags last. The order is needed: on a
    // layer already locked the host would refuse to change the objects. The flags are replaced as
    // a whole, so the later checks can compare them for equality.
    static short LayerWith(const char* name, std::vector<API_Guid> const& objects, UInt32 flags)
    {
        short index = 0;
        EXPECT_EQ(NoError, QM_Attribute::CreateLayer(kvtest::Qm(name), 0, 3, &index, nullptr));
        for (API_Guid g : objects) {
            API_Element e = terraintest::GetElement(g);
            e.header.layer = index;
            API_Element mask;
            ACAPI_ELEMENT_MASK_CLEAR(mask);
            ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, layer);
            EXPECT_EQ(NoError, kvtest::InCommand([&] { return ACAPI_Element_Change(&e, &mask, nullptr, 0, true); }));
        }
        API_Attribute a = LayerAt(index);
        a.header.flags = flags;
        EXPECT_EQ(NoError, ACAPI_Attribute_Modify(&a, nullptr));
        return index;
    }
};

TEST_F(XYZLayers, EveryObjectOnEveryLayerOrNone)
{
    Terrains(1);
    // The three features are kept apart on the one terrain: the building's fill at (14, 14), the
    // sidewalk's at (5, 12) and the road along (2, 2) to (12, 4). The sidewalk's clicks at y 13.5
    // are the middles of its sides, which run from y 12 to 15.
    const std::vector<API_Guid> buildings = Made(&Main::Buildings, 32561, {Fill(14, 14)}, Entity_Building);
    const std::vector<API_Guid> sideWalks = Made(&Main::SideWalks, 32552, {Fill(5, 12)}, Entity_SideWalk, [] {
        kvhost::Inputs().Point({5, 13.5, 0}).Point({9, 13.5, 0});
    });
    const std::vector<API_Guid> roads = Road();
    // Result, cut and fill: the siblings have to be present, since the test is about their being
    // switched together with the result.
    ASSERT_EQ(sideWalks.size(), 3u);
    ASSERT_EQ(roads.size(), 3u);
    const short hidden = LayerWith("Roads", roads, APILay_Hidden | APILay_Locked);
    const short locked = LayerWith("Sidewalks", sideWalks, APILay_Locked);
    std::vector<API_Guid> all = buildings;
    all.insert(all.end(), sideWalks.begin(), sideWalks.end());
    all.insert(all.end(), roads.begin(), roads.end());
    // The command has to work on the plan's objects and then return to the window the user was in,
    // so it is started from the 3D window.
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_3DModelID));

    gIsXYEdit = true;
    std::size_t undo = kvhost::UndoDepth();
    gMain.XYZ();
    EXPECT_EQ(gCodeErr, Err_None);
    EXPECT_FALSE(gIsXYEdit);
    EXPECT_EQ(kvhost::UndoDepth(), undo + 1);
    API_DatabaseInfo front{};
    ASSERT_EQ(NoError, ACAPI_Database_GetCurrentDatabase(&front));
    EXPECT_EQ(front.typeID, APIWind_3DModelID) << "the 3D window is current again";
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));  // where the objects are read
    for (API_Guid g : all)
        EXPECT_EQ(terraintest::RealParam(g, "change_level"), 1);
    EXPECT_EQ(LayerAt(hidden).header.flags, UInt32(APILay_Hidden | APILay_Locked));
    EXPECT_EQ(LayerAt(locked).header.flags, UInt32(APILay_Locked));

    // Read again, as the successful switch above has added its step; the refused one must leave
    // this depth unchanged.
    undo = kvhost::UndoDepth();
    // The second change fails after the layers have been opened for editing and one object has
    // been written. Objects, mode and layer flags must all be back as the first switch left them.
    session.FailNext("ACAPI_Element_ChangeParameters", APIERR_GENERAL, 1);
    user->Alert(1, "Error while modifying/creating the object.");
    gMain.XYZ();
    EXPECT_EQ(gCodeErr, Err_ObjectModifyCreate);
    EXPECT_FALSE(gIsXYEdit);
    EXPECT_EQ(kvhost::UndoDepth(), undo);
    for (API_Guid g : all)
        EXPECT_EQ(terraintest::RealParam(g, "change_level"), 1);
    EXPECT_EQ(LayerAt(hidden).header.flags, UInt32(APILay_Hidden | APILay_Locked));
    EXPECT_EQ(LayerAt(locked).header.flags, UInt32(APILay_Locked));
}

// Rules 2 and 3: walls (or bridges) alone are updated in one step; a mix matches no rule.
class AttachedUpdates : public Commands {
protected:
    // The one object the command makes along the polyline.
    API_Guid One(void (Main::*command)(), short dialog, std::vector<API_Coord> const& nodes, Entities kind)
    {
        // Passes through Made, so the selection is empty afterwards and the caller has to select
        // what it wants updated.
        const std::vector<API_Guid> made = Made(command, dialog, {Polyline(nodes)}, kind);
        EXPECT_EQ(made.size(), 1u);
        return made.empty() ? API_Guid{} : made.front();
    }
};

TEST_F(AttachedUpdates, TwoWallsInOneStepAndAWallWithABridgeIs52)
{
    Terrains(1);
    const API_Guid first = One(&Main::Walls, 32550, {{2, 2}, {12, 4}}, Entity_Wall);
    const API_Guid second = One(&Main::Walls, 32550, {{2, 10}, {12, 12}}, Entity_Wall);
    Select({first, second});
    std::size_t undo = kvhost::UndoDepth();
    gMain.Update();
    EXPECT_EQ(gCodeErr, Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), undo + 1);

    const API_Guid bridge = One(&Main::Bridges, 32579, {{4, 15}, {14, 15}}, Entity_Bridge);
    Select({first, bridge});
    // Making the bridge has added to the undo history, so the depth is read again before the
    // refused update is measured.
    undo = kvhost::UndoDepth();
    user->Alert(1, "The conditions do not exist to apply the command!!!");
    gMain.Update();
    EXPECT_EQ(gCodeErr, Err_NoConditions);
    EXPECT_EQ(kvhost::UndoDepth(), undo);
}

// The terrain update: a terrain selected alone is the only one updated, its contour-line
// preview rebuilt, while the other terrain, its preview and what stands on it stay as they
// were; with nothing selected every terrain is updated.
class TerrainUpdates : public Commands {
protected:
    std::vector<API_Guid> paints;  // one on each terrain

    void SetUp() override
    {
        // The override replaces the base version, so it has to be called first: the terrains and
        // dialogs below depend on the stories and defaults it sets.
        Commands::SetUp();
        Terrains(2);
        for (std::size_t t = 0; t < terrains.size(); ++t) {
            // The second painter goes to x 35, which lies on the terrain spanning x 30 to 50, so
            // each terrain carries one.
            paints.push_back(PaintOn(terrains[t], 30.0 * double(t) + 5));
            user->Dialog(32549).OK();
            // The class is used directly because the command takes the first terrain and would not
            // give the second one a preview. The dialog is scripted just before each call, as each
            // one asks for its own.
            ContourLineCls contours;
            API_Element mesh = terraintest::GetElement(terrains[t].header.guid);
            ASSERT_EQ(contours.EditCreate(mesh), Err_None);
            gIsCreating = false;
        }
        // With the question switched off, the updates in the tests run straight through and need
        // no dialog in the script.
        gShowForceDlg = false;
    }
    API_Guid PaintOn(API_Element const& terrain, double x)
    {
        const std::vector<API_Guid> before = terraintest::ObjectsOf(Entity_Paint);
        QM_List<API_Element> fills;
        fills.AddData(terraintest::GetElement(Fill(x, 5)), -1);
        user->Dialog(32562).OK();
        PaintCls paint;
        // Calling the class without the command means that nobody has looked up the painter part,
        // so its library index is set here before the creation.
        paint.libInd = coretest::PartIndex(LibParts::Painter);
        API_Element mesh = terraintest::GetElement(terrain.header.guid);
        EXPECT_EQ(paint.CreateFromHatches(fills, mesh), Err_None);
        gIsCreating = false;
        for (API_Guid g : terraintest::ObjectsOf(Entity_Paint))
            if (std::find(before.begin(), before.end(), g) == before.end())
                return g;
        ADD_FAILURE() << "no coloured area";
        return {};
    }
    // The contour-line preview whose link names the terrain.
    static API_Guid PreviewOf(API_Element const& terrain)
    {
        API_Guid found{};
        // Counts the matches instead of stopping at the first, so a rebuilt preview left beside
        // the old one is noticed as 2.
        int n = 0;
        for (API_Guid g : roadtest::ContourObjects()) {
            BaseIDLP lp(Entity_ContourLine);
            API_Elem_Head head = terraintest::GetElement(g).header;
            API_Guid linked{};
            if (lp.GetAttachTerrain(Entity_ContourLine, head, linked, false) && linked == terrain.header.guid) {
                found = g;
                ++n;
            }
        }
        EXPECT_EQ(n, 1);
        return found;
    }
};

TEST_F(TerrainUpdates, TheSelectedTerrainAloneOrEveryTerrain)
{
    // Guids and numbers are noted before the update: a rebuilt preview shows by its new guid, an
    // untouched one by the same guid and equal numbers.
    const API_Guid first = PreviewOf(terrains[0]), second = PreviewOf(terrains[1]);
    const Numbers otherMesh = NumbersOf(terrains[1].header.guid), otherPaint = NumbersOf(paints[1]),
                  otherPreview = NumbersOf(second), paint = NumbersOf(paints[0]);
    Select({terrains[0].header.guid});
    std::size_t undo = kvhost::UndoDepth();
    gMain.Update();
    EXPECT_EQ(gCodeErr, Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), undo + 1);
    const API_Guid rebuilt = PreviewOf(terrains[0]);
    EXPECT_NE(rebuilt, first);
    EXPECT_EQ(PreviewOf(terrains[1]), second);
    EXPECT_EQ(NumbersOf(terrains[1].header.guid), otherMesh);
    EXPECT_EQ(NumbersOf(paints[1]), otherPaint);
    EXPECT_EQ(NumbersOf(second), otherPreview);
    EXPECT_EQ(NumbersOf(paints[0]), paint) << "nothing it depends on changed";

    Select({});
    undo = kvhost::UndoDepth();
    gMain.Update();
    EXPECT_EQ(gCodeErr, Err_None);
    // Two terrains give two steps here, unlike the update of a selected terrain, which takes one.
    EXPECT_EQ(kvhost::UndoDepth(), undo + terrains.size()) << "each preview is rebuilt in a step of its own";
    // Compared with the preview of the first run and not with `first`, which was already replaced
    // then.
    EXPECT_NE(PreviewOf(terrains[0]), rebuilt);
    EXPECT_NE(PreviewOf(terrains[1]), second);
}

}  // namespace
