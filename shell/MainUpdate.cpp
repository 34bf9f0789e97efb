// The update command: the add-on's objects brought back in step with what they depend on,
// chosen by the selection.
#include "Main.h"

#include "Basin.h"
#include "Bridge.h"
#include "Building.h"
#include "Digging.h"
#include "Errors.h"
#include "LibParts.h"
#include "Marker.h"
#include "Obstacle.h"
#include "Paint.h"
#include "Road.h"
#include "Section.h"
#include "SideWalk.h"
#include "Terrain.h"
#include "Wall.h"

#include "DialogsSmall.h"

#include "QM_General.h"
#include "QM_Selection.h"

namespace {

// The terrains rebuilt after the force question; No ends without a message.
void UpdateTerrains(QM_List<API_Element>& terrains)
{
    // Declining the force question returns before terrain.Update, so gCodeErr keeps its earlier
    // value and Errors is not called.
    TerrainCls terrain;
    if (!ForceUpdatePrompt())
        return;
    gCodeErr = terrain.Update(terrains);
    Errors(gCodeErr, -1);
}

// Rule 1 to 3 work on the floor plan.
CodeErrs OnPlan(CodeErrs (*update)(QM_List<API_Element>&), QM_List<API_Element>& objects)
{
    // The switch has to come before the update, which works on whatever database is current. If it
    // is refused, the update is never called and Err_Database goes back to the caller.
    if (!gMain.SwitchToPlan(true))
        return Err_Database;
    return update(objects);
}

// The reference points into the list's own storage: the list must hold at least one element, and
// must not grow or be freed while the reference is in use. The callers test the count first.
API_Element& First(QM_List<API_Element>& list) { return (*list.handle)[0]; }

// The single selected object of the rules 4 to 11 updated by its feature.
template <class Feature>
CodeErrs UpdateOne(API_Element& object, QM_Long libInd = -1)
{
    Feature feature;
    // The default of -1 leaves the feature's own library index alone; only roads and sections pass
    // one, the road part found by Main::Update.
    if (libInd >= 0)
        feature.libInd = libInd;
    return feature.Update(object);
}

}  // namespace

// Decides by counting: the number of selected elements is compared with the number found of each
// kind, and the first rule that fits runs. Terrain-only and empty selections are settled early,
// before the road part is looked up, so they do not depend on it.
void Main::Update()
{
    StartCommand();
    QM_List<API_Element> terrains, selectedTerrains;
    if (!GetEntities(Entity_Terrain, API_MeshID, true, terrains) ||
        !SelectedEntities(Entity_Terrain, API_MeshID, true, true, selectedTerrains, true)) {
        gCodeErr = Err_FindData;
        Errors(Err_FindData, -1);
        return;
    }
    // The zombie type puts no filter on the element type, so this counts everything selected. That
    // is why a later test such as walls.count == selected proves that nothing but walls is
    // selected. A negative count is a failed read.
    const QM_Long selected = QM_Selection::GetNSelected(true, API_ZombieElemID, true, true, -1);
    if (selected < 0) {
        gCodeErr = Err_FindData;
        Errors(Err_FindData, -1);
        return;
    }
    selectionCount = selected;
    if (selected == 1 && selectedTerrains.count == 1) {
        UpdateTerrains(selectedTerrains);
        return;
    }
    // With nothing selected the command falls back to the terrains found without regard to the
    // selection; having none is reported as Err_NoConditions.
    if (selected == 0) {
        if (terrains.count == 0) {
            gCodeErr = Err_NoConditions;
            Errors(Err_NoConditions, -1);
        } else {
            UpdateTerrains(terrains);
        }
        return;
    }
    QM_Long roadPart = -1;
    if (!QM_General::GetLPIdxFullLib(QM_String(LibPartName(LibParts::Road)), roadPart, true, QM_String(),
                                     APILib_ObjectID))
        return;  // the lookup has warned already
    QM_List<API_Element> walls, bridges, levels, basins, roads, sections, plateaus, sideWalks, obstacles,
        buildings, paints;
    // The chain stops at the first list that cannot be read. The sections list is filled with all
    // selected objects first and then narrowed by GetSections through roadPart, so those two calls
    // must stay in this order.
    const bool read = SelectedEntities(Entity_Wall, API_ObjectID, true, true, walls, true) &&
                      SelectedEntities(Entity_Bridge, API_ObjectID, true, true, bridges, true) &&
                      SelectedEntities(Entity_LevelMarker, API_ObjectID, true, true, levels, true) &&
                      SelectedEntities(Entity_Basin, API_ObjectID, true, true, basins, true) &&
                      SelectedEntities(Entity_Road, API_ObjectID, true, true, roads, true) &&
                      QM_Selection::GetSelected(sections, true, API_ObjectID, true, true, -1) &&
                      SectionCls::GetSections(sections, long(roadPart)) &&
                      SelectedEntities(Entity_Plateau, API_ObjectID, true, true, plateaus, true) &&
                      SelectedEntities(Entity_SideWalk, API_ObjectID, true, true, sideWalks, true) &&
                      SelectedEntities(Entity_Obstacle, API_ObjectID, true, true, obstacles, true) &&
                      SelectedEntities(Entity_Building, API_ObjectID, true, true, buildings, true) &&
                      SelectedEntities(Entity_Paint, API_ObjectID, true, true, paints, true);
    if (!read) {
        gCodeErr = Err_FindData;
        Errors(Err_FindData, -1);
        return;
    }
    // This result stands when no rule fits. Two selected roads, for example, give selected = 2
    // with no walls and no bridges, and the single-object branch is skipped. An empty wall list
    // cannot match either, as selected is at least 1 here.
    CodeErrs result = Err_NoConditions;
    if (terrains.count == 1 && levels.count == 1 && selected == 2) {
        MarkerCls marker;
        result = SwitchToPlan(true) ? marker.Update(First(levels), First(terrains)) : Err_Database;
    } else if (walls.count == selected) {
        result = OnPlan(&WallCls::UpdateAll, walls);
    } else if (bridges.count == selected) {
        result = OnPlan(&BridgeCls::UpdateAll, bridges);
    } else if (selected == 1) {
        // The order decides for an object found in more than one list: the first kind tested takes
        // it, so a road is tried before a section.
        if (basins.count == 1)
            result = UpdateOne<Basin::BasinCls>(First(basins));
        else if (roads.count == 1)
            result = UpdateOne<RoadCls>(First(roads), roadPart);
        else if (sections.count == 1)
            result = UpdateOne<SectionCls>(First(sections), roadPart);
        else if (plateaus.count == 1)
            result = UpdateOne<DiggingCls>(First(plateaus));
        else if (sideWalks.count == 1)
            result = UpdateOne<SideWalkCls>(First(sideWalks));
        else if (obstacles.count == 1)
            result = UpdateOne<ObstacleCls>(First(obstacles));
        else if (buildings.count == 1)
            result = UpdateOne<BuildingCls>(First(buildings));
        else if (paints.count == 1)
            result = UpdateOne<PaintCls>(First(paints));
    }
    gCodeErr = result;
    Errors(result, -1);
}
