// The retaining-wall command.
#include "Main.h"

#include "Errors.h"
#include "Obstacle.h"

#include "QM_Selection.h"

void Main::Obstacle()
{
    ObstacleCls wall;
    QM_List<API_Element> walls, terrains, plateaus, roads, polylines;
    RunCommand(false, [&]() -> CodeErrs {
        if (!SelectedEntities(Entity_Obstacle, API_ObjectID, true, true, walls, true))
            return Err_FindData;
        if (walls.count > 0) {
            editCount = walls.count;
            return wall.Edit(walls);
        }
        if (!GetEntities(Entity_Terrain, API_MeshID, true, terrains))
            return Err_FindData;
        if (terrains.count == 0) {
            wall.Default();
            return Err_None;
        }
        if (!SelectedEntities(Entity_Plateau, API_ObjectID, true, true, plateaus, true) ||
            !SelectedEntities(Entity_Road, API_ObjectID, true, true, roads, true) ||
            !QM_Selection::GetSelected(polylines, true, API_PolyLineID, true, false, -1))
            return Err_FindData;
        API_Element& terrain = (*terrains.handle)[0];
        const QM_Long nLines = polylines.count, nRoads = roads.count, nPlateaus = plateaus.count;
        if (nLines == 1 && nRoads == 0 && nPlateaus == 0)
            return wall.CreateFromPolyline((*polylines.handle)[0], terrain);
        if (nLines == 1 && nRoads == 1 && nPlateaus == 0)
            return wall.CreateAttachObstacle((*polylines.handle)[0], terrain, (*roads.handle)[0], Entity_Road);
        if (nLines == 1 && nPlateaus == 1 && nRoads == 0)
            return wall.CreateAttachObstacle((*polylines.handle)[0], terrain, (*plateaus.handle)[0], Entity_Plateau);
        if (nLines == 0 && nPlateaus == 1 && nRoads == 0)
            return wall.DetachObstacle((*plateaus.handle)[0], Entity_Plateau);
        if (nLines == 0 && nRoads == 1 && nPlateaus == 0)
            return wall.DetachObstacle((*roads.handle)[0], Entity_Road);
        wall.Default();
        return Err_None;
    });
}
