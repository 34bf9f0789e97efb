// The shell's railway command and the upgrade of old railway objects.
#include "Main.h"

#include "LibParts.h"
#include "Railway.h"

#include "QM_Selection.h"

void Main::Railways()
{
    RailwayCls railway;
    QM_List<API_Element> railways, terrains, fills, polylines;
    RunCommand(false, [&]() -> CodeErrs {
        if (!SelectedEntities(Entity_Railway, API_ObjectID, true, true, railways, true))
            return Err_FindData;
        if (railways.count > 0) {
            editCount = railways.count;
            return railway.Edit(railways);
        }
        if (!GetEntities(Entity_Terrain, API_MeshID, true, terrains))
            return Err_FindData;
        if (terrains.count > 0) {
            if (!QM_Selection::GetSelected(fills, true, API_HatchID, true, false, -1) ||
                !QM_Selection::GetSelected(polylines, true, API_PolyLineID, true, false, -1))
                return Err_FindData;
            API_Element& terrain = (*terrains.handle)[0];
            if (fills.count == 1 && polylines.count == 0)
                return railway.CreateFromHatch((*fills.handle)[0], terrain);
            if (fills.count == 0 && polylines.count == 1)
                return railway.CreateFromPolyline((*polylines.handle)[0], terrain);
        }
        railway.Default();
        return Err_None;
    });
}

void Main::UpdateToNewRailway() { UpdateOldSlopes(LibPartName(LibParts::Railway), Entity_Railway); }
