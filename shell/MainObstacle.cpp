// The retaining-wall command.
#include "Main.h"

#include "Errors.h"
#include "Obstacle.h"

#include "QM_Selection.h"

void Main::Obstacle()
{
    ObstacleCls wall;
    QM_List<API_Element> walls, roads, plateaus, polylines, terrains;
    if (!SelectedEntities(Entity_Obstacle, API_ObjectID, false, true, walls, false)) {
        Errors(Err_FindData, -1);
        return;
    }
    if (walls.count > 0) {
        editCount = walls.count;
        Errors(wall.Edit(walls), -1);
        return;
    }
    if (!GetEntities(Entity_Terrain, API_MeshID, true, terrains)) {
        Errors(Err_FindData, -1);
        return;
    }
    if (terrains.count == 0) {
        wall.Default();
        return;
    }
    if (!QM_Selection::GetSelected(polylines, false, API_PolyLineID, false, true, -1) ||
        !SelectedEntities(Entity_Road, API_ObjectID, false, true, roads, false) ||
        !SelectedEntities(Entity_Plateau, API_ObjectID, false, true, plateaus, false)) {
        Errors(Err_FindData, -1);
        return;
    }
    API_Element& terrain = (*terrains.handle)[0];
    const QM_Long nLines = polylines.count, nRoads = roads.count, nPlateaus = plateaus.count;
    CodeErrs result = Err_None;
    if (nLines == 1 && nRoads == 0 && nPlateaus == 0)
        result = wall.CreateFromPolyline((*polylines.handle)[0], terrain);
    else if (nLines == 1 && nRoads == 1 && nPlateaus == 0)
        result = wall.CreateAttachObstacle((*polylines.handle)[0], terrain, (*roads.handle)[0], Entity_Road);
    else if (nLines == 1 && nPlateaus == 1 && nRoads == 0)
        result = wall.CreateAttachObstacle((*polylines.handle)[0], terrain, (*plateaus.handle)[0], Entity_Plateau);
    else if (nLines == 0 && nPlateaus == 1 && nRoads == 0)
        result = wall.DetachObstacle((*plateaus.handle)[0], Entity_Plateau);
    else if (nLines == 0 && nRoads == 1 && nPlateaus == 0)
        result = wall.DetachObstacle((*roads.handle)[0], Entity_Road);
    else
        wall.Default();
    Errors(result, -1);
}
