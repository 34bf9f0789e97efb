// The palette commands: one frame (code and counters cleared, the floor plan first where the
// command needs it, the sets read lazily in the order of the rules, the entry's code shown)
// and, per command, the rules that choose the entry.
#include "Main.h"

#include "Basin.h"
#include "Bridge.h"
#include "Building.h"
#include "Camera.h"
#include "Constraint.h"
#include "ContourLine.h"
#include "Digging.h"
#include "Errors.h"
#include "Gravity.h"
#include "LibParts.h"
#include "Marker.h"
#include "ObjectGeometry.h"
#include "Outline.h"
#include "Point.h"
#include "Road.h"
#include "Section.h"
#include "SideWalk.h"
#include "SlopeRange.h"
#include "Terrain.h"
#include "Wall.h"

#include "DialogsSettings.h"
#include "DialogsSmall.h"

#include "QM_Dialogs.h"
#include "QM_General.h"
#include "QM_Language.h"
#include "QM_Selection.h"

#include "API/ElementEdit.h"
#include "API/Selection.h"

namespace {

// False means the read itself failed. An empty selection is a success with a count of zero, so
// callers test the result first and the count after it.
bool SelectedObjects(Entities entity, QM_List<API_Element>& list)
{
    return gMain.SelectedEntities(entity, API_ObjectID, true, true, list, true);
}

// Reads the project's terrains rather than the selection, so a command can find its terrain while
// something else is selected.
bool Terrains(QM_List<API_Element>& list) { return gMain.GetEntities(Entity_Terrain, API_MeshID, true, list); }

// Selected fills or polylines the user may edit.
bool SelectedShapes(API_ElemTypeID type, QM_List<API_Element>& list)
{
    return QM_Selection::GetSelected(list, true, type, true, false, -1);
}

void DeselectAll() { (void)ACAPI_Element_Select(nullptr, 0, false); }  // a selection left does no harm

// The list must hold at least one element: the handle is dereferenced without a check, so callers
// test the count first. The result refers into the list's own storage and lasts no longer than
// that does.
API_Element& First(QM_List<API_Element>& list) { return (*list.handle)[0]; }

// The settings dialog of a feature: nothing is reported after it.
template <class Feature>
CodeErrs Defaults(Feature& feature)
{
    // Err_None goes back through the rules to RunCommand, so closing or cancelling the dialog is
    // not treated as an error.
    feature.Default();
    return Err_None;
}

}  // namespace

// Clears what the previous command left behind. It has to run before any rule, because the rules
// set editCount only on the branches that edit and otherwise rely on the zero written here.
void Main::StartCommand()
{
    gCodeErr = Err_None;
    selectionCount = 0;
    editCount = 0;
}

// Runs the rules once, before returning, so the callers' lambdas can capture their local lists and
// feature objects by reference. The rules report by their return value: it replaces whatever
// gCodeErr held while they ran.
void Main::RunCommand(bool plan, std::function<CodeErrs()> const& rules)
{
    StartCommand();
    // The switch is attempted only when the command asks for the plan. If it fails, the rules are
    // not run at all, and the database error is reported here instead.
    if (plan && !SwitchToPlan(true)) {
        gCodeErr = Err_Database;
        Errors(Err_Database, -1);
        return;
    }
    gCodeErr = rules();
    Errors(gCodeErr, -1);
}

// Selected points are edited together; with none selected, new ones are created. A failed read
// must not fall through to creation, hence the separate Err_FindData return.
void Main::Points()
{
    PointCls point;
    QM_List<API_Element> points;
    RunCommand(false, [&]() -> CodeErrs {
        if (!gMain.SelectedEntities(Entity_Point, API_HotspotID, true, true, points, true))
            return Err_FindData;
        if (points.count > 0) {
            // Set before the call, so the count is already in place while Edit runs.
            editCount = points.count;
            return point.Edit(points);
        }
        // No points are selected here, but other elements may be, so the selection is emptied
        // before input starts.
        DeselectAll();
        return point.Create();
    });
}

// Follows the same two-way rule as Points, applied to line elements: edit the selected
// constraints, or clear the selection and create new ones.
void Main::Constraints()
{
    ConstraintCls constraint;
    QM_List<API_Element> lines;
    RunCommand(false, [&]() -> CodeErrs {
        if (!gMain.SelectedEntities(Entity_Constraint, API_LineID, true, true, lines, true))
            return Err_FindData;
        if (lines.count > 0) {
            editCount = lines.count;
            return constraint.Edit(lines);
        }
        DeselectAll();
        return constraint.Create();
    });
}

// An outline can be made or edited only while the project has no terrain. After that check the
// number of selected fills decides: none starts input, one is edited or converted, and two or more
// are refused.
void Main::Outline()
{
    OutlineCls outline;
    QM_List<API_Elem_Head> terrains, fills;
    RunCommand(true, [&]() -> CodeErrs {
        if (!GetEntities(Entity_Terrain, API_MeshID, true, terrains))
            return Err_FindData;
        if (terrains.count > 0) {
            constexpr short kErrorStrings = 32520, kHeaderStrings = 32580;
            constexpr QM_Long kErrorTitle = 54, kTerrainExists = 34;
            QM_Dialog::ShowAlert(-1, QM_Resource_GetString(short(kErrorStrings + gQM_Language), kErrorTitle),
                                 QM_Resource_GetString(short(kHeaderStrings + gQM_Language), kTerrainExists),
                                 QM_String());
            // The alert has already told the user why, so Err_None keeps RunCommand from reporting
            // the same thing as an error.
            return Err_None;
        }
        if (!QM_Selection::GetSelected(fills, true, API_HatchID, true, false, -1))
            return Err_FindData;
        if (fills.count >= 2)
            return Err_SeveralOutlines;
        if (fills.count == 0)
            return outline.InputCreate();
        // Exactly one fill is left at this point, as the counts of zero and of two or more have
        // returned above.
        API_Elem_Head& fill = (*fills.handle)[0];
        UserData link;
        // The same element type serves outlines and ordinary fills, so the fill's user data tells
        // them apart: a fill marked as an outline is edited, any other is turned into one.
        if (link.IsEntity(Entity_Outline, fill, true)) {
            editCount = 1;
            return outline.Edit(fill);
        }
        return outline.TransformCreate(fill);
    });
}

// An existing terrain takes precedence over an outline, and neither has to be selected. With
// several outlines the first in the list is used; with no terrain and no outline the settings
// dialog opens.
void Main::Terrain()
{
    TerrainCls terrain;
    QM_List<API_Element> terrains, outlines;
    RunCommand(false, [&]() -> CodeErrs {
        if (!Terrains(terrains) || !GetEntities(Entity_Outline, API_HatchID, true, outlines))
            return Err_FindData;
        if (terrains.count > 0) {
            editCount = terrains.count;
            return terrain.Edit(terrains);
        }
        if (outlines.count > 0)
            return terrain.CreateFromOutline(First(outlines));
        return Defaults(terrain);
    });
}

// Repeats RunCommand's frame by hand, because the group setting has to be put back between the
// rules and the report. For that reason the branches below store their code in gCodeErr and do not
// return early.
void Main::ContourLines()
{
    ContourLineCls contour;
    QM_List<API_Element> terrains, points, constraints;
    QM_List<QM_Segment2D> segments;
    QM_List<API_Elem_Head> heads;
    StartCommand();
    if (!SwitchToPlan(true)) {
        gCodeErr = Err_Database;
        Errors(Err_Database, -1);
        return;
    }
    // Only stored here and tested after the group switch, so a failed read also passes through the
    // restoring step at the end.
    const bool terrainsRead = Terrains(terrains);
    // The entry runs with groups suspended; the user's setting comes back on every path.
    bool suspended = true;
    // True only when groups were active and this call suspended them. If the user already had them
    // suspended, or the state could not be read, switched is false and the setting is left alone
    // at the end.
    const bool switched = ACAPI_Element_IsSuspendGroupOn(&suspended) == NoError && !suspended &&
                          ACAPI_Element_SetSuspendGroup(true) == NoError;
    if (!terrainsRead) {
        gCodeErr = Err_FindData;
    } else if (terrains.count > 0) {
        // A terrain settles the choice whatever is selected, so the selection is dropped and the
        // first terrain is used.
        DeselectAll();
        gCodeErr = contour.EditCreate(First(terrains));
    } else if (!SelectedEntities(Entity_Point, API_HotspotID, true, true, points, true) ||
               !SelectedEntities(Entity_Constraint, API_LineID, true, true, constraints, true) ||
               !SelectedEntitiesToSegms(true, true, segments, heads)) {
        gCodeErr = Err_FindData;
    } else if (segments.count == 0) {
        // gCodeErr still holds the Err_None from StartCommand, so the dialog leaves nothing to
        // report.
        contour.Default();
    } else if (points.count > 0 && constraints.count > 0) {
        // Both kinds are edited together, so 12 points and 3 constraints give an editCount of 15.
        editCount = points.count + constraints.count;
        gCodeErr = contour.EditElems(points, constraints);
    } else if (points.count == 0 && constraints.count == 0) {
        // Segments are selected but no points or constraints, so the contour lines are made from
        // the plain drawn elements.
        gCodeErr = contour.CreateElems(segments, heads);
    } else {
        // Only one of the two kinds is selected, for example 3 constraints and no points: neither
        // editing nor creation applies, so the settings open.
        contour.Default();
    }
    if (switched)
        (void)ACAPI_Element_SetSuspendGroup(false);  // nothing more can be done when the host refuses
    Errors(gCodeErr, -1);
}

void Main::SlopeRanges()
{
    // The leading colons are needed: inside this member the bare name would find Main::SlopeRanges
    // itself instead of the free function. Gravity, Markers and Cameras depend on the same
    // qualification.
    RunCommand(false, [] { return ::SlopeRanges(); });
}

// Selected plateaus are edited first of all. Otherwise a terrain is required before the selected
// fills are even read: one fill makes one call, several go together to CreateFromHatches, and the
// remaining cases open the settings.
void Main::Plateaus()
{
    DiggingCls plateau;
    QM_List<API_Element> plateaus, terrains, fills;
    RunCommand(false, [&]() -> CodeErrs {
        if (!SelectedObjects(Entity_Plateau, plateaus))
            return Err_FindData;
        if (plateaus.count > 0) {
            // Runs on the selected plateaus before they are edited; if it fails, Edit is not
            // reached and editCount stays zero.
            if (!plateau.Results(plateaus, Entity_Plateau))
                return Err_FindData;
            editCount = plateaus.count;
            return plateau.Edit(plateaus);
        }
        if (!Terrains(terrains))
            return Err_FindData;
        if (terrains.count == 0)
            return Defaults(plateau);
        if (!SelectedShapes(API_HatchID, fills))
            return Err_FindData;
        if (fills.count == 1)
            return plateau.CreateFromHatch(First(fills), First(terrains));
        if (fills.count >= 2)
            return plateau.CreateFromHatches(fills, First(terrains));
        return Defaults(plateau);
    });
}

void Main::Roads()
{
    RoadCls road;
    QM_List<API_Element> roads, terrains, fills, polylines;
    RunCommand(false, [&]() -> CodeErrs {
        if (!SelectedObjects(Entity_Road, roads))
            return Err_FindData;
        if (roads.count > 0) {
            if (!road.Results(roads, Entity_Road))
                return Err_FindData;
            editCount = roads.count;
            return road.Edit(roads);
        }
        if (!Terrains(terrains))
            return Err_FindData;
        if (terrains.count == 0)
            return Defaults(road);
        if (!SelectedShapes(API_HatchID, fills) || !SelectedShapes(API_PolyLineID, polylines))
            return Err_FindData;
        // The shape must be unambiguous: one fill and no polyline, or one polyline and no fill.
        // One of each, or two fills, matches neither test and opens the settings.
        if (fills.count == 1 && polylines.count == 0)
            return road.CreateFromHatch(First(fills), First(terrains));
        if (fills.count == 0 && polylines.count == 1)
            return road.CreateFromPolyline(First(polylines), First(terrains));
        return Defaults(road);
    });
}

// The road library part is looked up before the selection is read, because its index is what
// GetSections works with. Unlike the terrain features, a new section needs exactly one selected
// road and no terrain check.
void Main::Sections()
{
    SectionCls section;
    QM_List<API_Element> sections, roads;
    RunCommand(false, [&]() -> CodeErrs {
        QM_Long roadPart = -1;
        if (!QM_General::GetLPIdxFullLib(QM_String(LibPartName(LibParts::Road)), roadPart, true, QM_String(),
                                         APILib_ObjectID))
            return Err_None;  // the lookup has warned already
        section.libInd = roadPart;  // the part the new sections are placed as
        // Starts from the selected objects in general and hands them to GetSections with the part
        // index; the count tested next is the one it leaves in the list.
        if (!QM_Selection::GetSelected(sections, true, API_ObjectID, true, true, -1) ||
            !SectionCls::GetSections(sections, long(roadPart)))
            return Err_FindData;
        if (sections.count > 0) {
            editCount = sections.count;
            return section.Edit(sections);
        }
        if (!SelectedObjects(Entity_Road, roads))
            return Err_FindData;
        if (roads.count == 1)
            return section.Create(First(roads));
        return Defaults(section);
    });
}

void Main::Bridges()
{
    BridgeCls bridge;
    QM_List<API_Element> bridges, terrains, polylines;
    RunCommand(false, [&]() -> CodeErrs {
        if (!SelectedObjects(Entity_Bridge, bridges))
            return Err_FindData;
        if (bridges.count > 0) {
            editCount = bridges.count;
            return bridge.Edit(bridges);
        }
        if (!Terrains(terrains))
            return Err_FindData;
        if (terrains.count == 0)
            return Defaults(bridge);
        if (!SelectedShapes(API_PolyLineID, polylines))
            return Err_FindData;
        constexpr Int32 kStraightSegment = 2;  // vertices of one straight segment
        // The count is tested first, so First is not evaluated on an empty list. A polyline with 3
        // vertices fails the second test and opens the settings instead.
        if (polylines.count == 1 && First(polylines).polyLine().poly.nCoords == kStraightSegment)
            return bridge.CreateFromPolyline(First(polylines), First(terrains));
        return Defaults(bridge);
    });
}

// Several selected fills are not combined as they are for plateaus: two or more open the settings,
// just as none does.
void Main::SideWalks()
{
    SideWalkCls sideWalk;
    QM_List<API_Element> sideWalks, terrains, fills;
    RunCommand(false, [&]() -> CodeErrs {
        if (!SelectedObjects(Entity_SideWalk, sideWalks))
            return Err_FindData;
        if (sideWalks.count > 0) {
            if (!sideWalk.Results(sideWalks, Entity_SideWalk))
                return Err_FindData;
            editCount = sideWalks.count;
            return sideWalk.Edit(sideWalks);
        }
        if (!Terrains(terrains))
            return Err_FindData;
        if (terrains.count == 0)
            return Defaults(sideWalk);
        if (!SelectedShapes(API_HatchID, fills))
            return Err_FindData;
        if (fills.count == 1)
            return sideWalk.CreateFromHatch(First(fills), First(terrains));
        return Defaults(sideWalk);
    });
}

// Needs no drawn shape: with no basin selected, an existing terrain is enough to start creation.
void Main::Basins()
{
    Basin::BasinCls basin;
    QM_List<API_Element> basins, terrains;
    RunCommand(false, [&]() -> CodeErrs {
        if (!SelectedObjects(Entity_Basin, basins))
            return Err_FindData;
        if (basins.count > 0) {
            editCount = basins.count;
            return basin.Edit(basins);
        }
        if (!Terrains(terrains))
            return Err_FindData;
        if (terrains.count > 0)
            return basin.Create(First(terrains));
        return Defaults(basin);
    });
}

// Chooses as Plateaus does, with one fill or several fills on the first terrain, but goes straight
// to Edit without a Results step.
void Main::Buildings()
{
    BuildingCls building;
    QM_List<API_Element> buildings, terrains, fills;
    RunCommand(false, [&]() -> CodeErrs {
        if (!SelectedObjects(Entity_Building, buildings))
            return Err_FindData;
        if (buildings.count > 0) {
            editCount = buildings.count;
            return building.Edit(buildings);
        }
        if (!Terrains(terrains))
            return Err_FindData;
        if (terrains.count == 0)
            return Defaults(building);
        if (!SelectedShapes(API_HatchID, fills))
            return Err_FindData;
        if (fills.count == 1)
            return building.CreateFromHatch(First(fills), First(terrains));
        if (fills.count >= 2)
            return building.CreateFromHatches(fills, First(terrains));
        return Defaults(building);
    });
}

// Takes a single selected polyline of any number of vertices, where Bridges accepts just one
// straight segment.
void Main::Walls()
{
    WallCls wall;
    QM_List<API_Element> walls, terrains, polylines;
    RunCommand(false, [&]() -> CodeErrs {
        if (!SelectedObjects(Entity_Wall, walls))
            return Err_FindData;
        if (walls.count > 0) {
            editCount = walls.count;
            return wall.Edit(walls);
        }
        if (!Terrains(terrains))
            return Err_FindData;
        if (terrains.count == 0)
            return Defaults(wall);
        if (!SelectedShapes(API_PolyLineID, polylines))
            return Err_FindData;
        if (polylines.count == 1)
            return wall.CreateFromPolyline(First(polylines), First(terrains));
        return Defaults(wall);
    });
}

void Main::Gravity()
{
    RunCommand(false, [] { return ::Gravity(); });
}

void Main::Markers()
{
    RunCommand(false, [] { return ::Markers(); });
}

// Shares the marker command entirely, including its clearing of the code and counters.
void Main::SlopePercent() { Markers(); }

void Main::Cameras()
{
    RunCommand(false, [] { return ::Cameras(); });
}

void Main::Settings()
{
    RunCommand(true, [] {
        RunSettingsDialogs();
        return Err_None;
    });
}

// Works outside the RunCommand frame: the last command's code and counters stay as they are, and a
// host failure is not reported.
void Main::Polygon()
{
    API_Element defaults{};
    defaults.header.typeID = API_PolyLineID;
    if (ACAPI_Element_GetDefaults(&defaults, nullptr) == NoError) {
        // The first member after the header, marked alone so the user's other defaults stay.
        defaults.polyLine().poly.nCoords = 1;
        API_Element mask;
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        ACAPI_ELEMENT_MASK_SET(mask, API_PolyLineType, poly.nCoords);
        (void)ACAPI_Element_ChangeDefaults(&defaults, nullptr, &mask);  // the tool still opens
    }
    API_ToolBoxItem tool{};
    tool.typeID = API_PolyLineID;
    (void)ACAPI_Environment_SetToolBoxItem(&tool);  // the user sees whichever tool is current
}

void Main::Hatch()
{
    API_ToolBoxItem tool{};
    tool.typeID = API_HatchID;
    (void)ACAPI_Environment_SetToolBoxItem(&tool);  // the user sees whichever tool is current
}

bool Main::ShowInfos()
{
    CDlgInfos infos;
    return infos.ShowDialog();
}
