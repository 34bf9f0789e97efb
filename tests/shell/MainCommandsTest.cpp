// The palette commands of Main: which entry each selection reaches (what the user meets first,
// then cancels, leaving project, settings and undo history as they were), the refused host
// calls of the frame, the XY edit switch, the contour-line command's group suspension and the
// update command.
#include "../terrain/PlanarTerrain.h"

#include "AddonSession.h"
#include "ElementFixtures.h"
#include "Handles.h"
#include "EntryPoints.h"
#include "Errors.h"
#include "Main.h"
#include "ObjectLP.h"
#include "Project.h"
#include "ScriptInput.h"
#include "ScriptedUser.h"

#include "API/Database.h"
#include "API/ElementEdit.h"
#include "API/Selection.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using terraintest::MakePlanarTerrain;
using terraintest::Plane;

constexpr Plane kPlane{0.1, 0.05, 2};

// What the user meets first.
enum class Meets { Dialog, Alert, Input, Nothing };

enum class Shape { None, Fill, TwoFills, Polyline, TwoPolylines, ThreeVertexPolyline, FillAndPolyline, Line };

struct Row {
    const char* name;
    void (Main::*command)();
    int terrains;
    Shape selection;
    Meets meets;
    short dialog;        // Meets::Dialog: its id
    const char* header;  // Meets::Dialog: item 3; Meets::Alert: the text
};

class Commands : public ::testing::Test {
protected:
    terraintest::TerrainSession session;
    kvtest::ScriptedUser user;
    std::vector<API_Element> terrains;

    void SetUp() override
    {
        kvhost::SetStories({{0, 0.0, "Ground"}, {1, 3.0, "First"}}, 0);
        gMain.InitDefaults();
        TerrainCls fresh;
        gMain.terrainData = fresh.data;
    }

    void Terrains(int n)
    {
        for (int i = 0; i < n; ++i)
            terrains.push_back(MakePlanarTerrain(user, kPlane, 30.0 * i, 0, 30.0 * i + 20, 20, 1 + 4 * i));
    }
    static API_Guid Fill(double x, double y)
    {
        const std::vector<API_Coord> corners{{x, y}, {x + 4, y}, {x + 4, y + 3}, {x, y + 3}};
        QM_List<API_Coord> cos;
        for (API_Coord p : corners)
            cos.AddData(p, -1);
        cos.AddData(corners[0], -1);
        HatchData hatch;
        hatch.layer = 1;
        API_Element fill{};
        EXPECT_EQ(NoError, kvtest::InCommand([&] { return CreateHatchSimple(cos, hatch, fill) ? NoError : APIERR_GENERAL; }));
        return fill.header.guid;
    }
    static API_Guid Polyline(std::vector<API_Coord> const& nodes)
    {
        API_Element e = kvtest::DefaultOf(API_PolyLineID);
        std::vector<API_Coord> coords{{0, 0}};
        coords.insert(coords.end(), nodes.begin(), nodes.end());
        e.polyLine().poly = {Int32(nodes.size()), 1, 0};
        API_ElementMemo memo{};
        memo.coords = kvtest::HandleOf(coords);
        memo.pends = kvtest::HandleOf<Int32>({0, Int32(nodes.size())});
        const API_Guid g = kvtest::Make(e, &memo);
        EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
        return g;
    }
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
            return {Polyline({{2, 2}, {12, 4}})};
        case Shape::TwoPolylines:
            return {Polyline({{2, 2}, {12, 4}}), Polyline({{2, 8}, {12, 9}})};
        case Shape::ThreeVertexPolyline:
            return {Polyline({{2, 2}, {8, 4}, {12, 9}})};
        case Shape::FillAndPolyline:
            return {Fill(5, 5), Polyline({{2, 2}, {12, 4}})};
        case Shape::Line:
            return {kvtest::MakeLine(3, 3, 6, 6)};
        }
        return {};
    }
    static void Select(std::vector<API_Guid> const& guids)
    {
        kvhost::UserSelect({}, false);
        if (!guids.empty())
            kvhost::UserSelect(guids, true);
    }
};

// Settings that a cancelled command must leave as they were.
struct Snapshot {
    std::size_t elements, undo;
    double roadWidth, plateauSlope;
    short wallPen;

    static Snapshot Take()
    {
        return {kvhost::AllElements().size(), kvhost::UndoDepth(), gMain.GetDbl(Entity_Road, 1),
                gMain.GetDbl(Entity_Plateau, 1), gMain.GetShrt(Entity_Wall, 1)};
    }
    void Expect(Snapshot const& after, const char* row) const
    {
        EXPECT_EQ(after.elements, elements) << row;
        EXPECT_EQ(after.undo, undo) << row;
        EXPECT_EQ(after.roadWidth, roadWidth) << row;
        EXPECT_EQ(after.plateauSlope, plateauSlope) << row;
        EXPECT_EQ(after.wallPen, wallPen) << row;
    }
};

class CommandTable : public Commands, public ::testing::WithParamInterface<Row> {};

TEST_P(CommandTable, TheFirstThingMetIsCancelledAndNothingChanges)
{
    const Row& row = GetParam();
    Terrains(row.terrains);
    Select(Shapes(row.selection));
    gMain.editCount = 7;  // a count left by an earlier command is never shown
    const Snapshot before = Snapshot::Take();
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
    case Meets::Nothing:
        break;
    }
    (gMain.*row.command)();
    gIsCreating = false;
    before.Expect(Snapshot::Take(), row.name);
    // Only an edit leaves its count behind, set just before the entry.
    const bool edits = row.meets == Meets::Dialog && std::strncmp(row.header, "Editing ", 8) == 0;
    EXPECT_EQ(gMain.editCount, edits ? std::atoi(row.header + 8) : 0) << row.name;
}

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
            "The conditions do not exist to apply the command!!!"}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// A refused read of the frame shows "Error while finding data." once and calls no entry.
TEST_F(Commands, ARefusedSetReadShowsError10AndCallsNoEntry)
{
    Terrains(1);
    Select(Shapes(Shape::Fill));
    const Snapshot before = Snapshot::Take();
    session.FailNext("ACAPI_Selection_Get", APIERR_GENERAL);
    user->Alert(1, "Error while finding data.");
    gMain.Plateaus();
    EXPECT_EQ(gCodeErr, Err_FindData);
    before.Expect(Snapshot::Take(), "plateaus");
}

TEST_F(Commands, ARefusedFloorPlanSwitchShowsError42)
{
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

    user->Dialog(32574).Tick(5).Cancel();
    gMain.Update();
    EXPECT_FALSE(gShowForceDlg);
    before.Expect(Snapshot::Take(), "answered No, box ticked");
    gMain.Update();  // no dialog scripted: none may open
    EXPECT_EQ(gCodeErr, Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), before.undo + 1);
}

// Rule 1 needs the project to hold exactly one terrain.
TEST_F(Commands, UpdateOfAMarkerWithASecondTerrainIs52)
{
    Terrains(2);
    Select({terrains[0].header.guid, kvtest::MakeLine(1, 1, 2, 2)});
    user->Alert(1, "The conditions do not exist to apply the command!!!");
    gMain.Update();
    EXPECT_EQ(gCodeErr, Err_NoConditions);
}

// A creating rule uses the first terrain of the host's order, in one undo step.
class Creations : public Commands {
protected:
    std::vector<API_Guid> Plateau()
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
    const std::vector<API_Guid> made = Plateau();
    ASSERT_FALSE(made.empty());
    for (API_Guid g : made) {
        API_Element object = terraintest::GetElement(g);
        BaseIDLP lp(Entity_Plateau);
        API_Guid terrain{};
        ASSERT_TRUE(lp.GetAttachTerrain(Entity_Plateau, object.header, terrain, true));
        EXPECT_EQ(terrain, terrains[0].header.guid);
    }
}

// The XY edit switch writes the new mode into the plateau and its siblings in one step; a
// refused change takes the step back whole and keeps the mode.
TEST_F(Creations, XYZTogglesTheLevelModeOfEveryObjectOrNone)
{
    const std::vector<API_Guid> made = Plateau();
    ASSERT_GE(made.size(), 2u);
    gIsXYEdit = true;
    const std::size_t undo = kvhost::UndoDepth();
    gMain.XYZ();
    EXPECT_EQ(gCodeErr, Err_None);
    EXPECT_FALSE(gIsXYEdit);
    EXPECT_EQ(kvhost::UndoDepth(), undo + 1);
    for (API_Guid g : made)
        EXPECT_EQ(terraintest::RealParam(g, "change_level"), 1);

    session.FailNext("ACAPI_Element_ChangeParameters", APIERR_GENERAL, 1);
    user->Alert(1, "Error while modifying/creating the object.");
    gMain.XYZ();
    EXPECT_EQ(gCodeErr, Err_ObjectModifyCreate);
    EXPECT_FALSE(gIsXYEdit) << "the mode of before the refused step";
    for (API_Guid g : made)
        EXPECT_EQ(terraintest::RealParam(g, "change_level"), 1);
}

// Rules 2 and 3: walls (or bridges) alone are updated in one step; a mix matches no rule.
class AttachedUpdates : public Commands {
protected:
    API_Guid Made(void (Main::*command)(), short dialog, std::vector<API_Coord> const& nodes, Entities kind)
    {
        const std::vector<API_Guid> before = terraintest::ObjectsOf(kind);
        Select({Polyline(nodes)});
        user->Dialog(dialog).OK();
        (gMain.*command)();
        gIsCreating = false;
        const std::vector<API_Guid> after = terraintest::ObjectsOf(kind);
        EXPECT_EQ(after.size(), before.size() + 1);
        return after.empty() ? API_Guid{} : after.back();
    }
};

TEST_F(AttachedUpdates, TwoWallsInOneStepAndAWallWithABridgeIs52)
{
    Terrains(1);
    const API_Guid first = Made(&Main::Walls, 32550, {{2, 2}, {12, 4}}, Entity_Wall);
    const API_Guid second = Made(&Main::Walls, 32550, {{2, 10}, {12, 12}}, Entity_Wall);
    Select({first, second});
    std::size_t undo = kvhost::UndoDepth();
    gMain.Update();
    EXPECT_EQ(gCodeErr, Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), undo + 1);

    const API_Guid bridge = Made(&Main::Bridges, 32579, {{4, 15}, {14, 15}}, Entity_Bridge);
    Select({first, bridge});
    undo = kvhost::UndoDepth();
    user->Alert(1, "The conditions do not exist to apply the command!!!");
    gMain.Update();
    EXPECT_EQ(gCodeErr, Err_NoConditions);
    EXPECT_EQ(kvhost::UndoDepth(), undo);
}

}  // namespace
