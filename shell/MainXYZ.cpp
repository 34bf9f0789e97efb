// The XY edit switch: the "change_level" parameter of every building, sidewalk, plateau and
// road (with their cut, fill and result objects) set to the new mode in one undo step.
#include "Main.h"

#include "EntryPoints.h"
#include "Errors.h"
#include "FeatureFlows.h"
#include "Object.h"
#include "ObjectLP.h"
#include "Utils.h"

#include "API/Database.h"

void Main::XYZ()
{
    StartCommand();
    gCodeErr = Err_ObjectModifyCreate;
    QM_List<ElemData> buildings, sideWalks, plateaus, roads;
    if (!GetEntities(Entity_Building, API_ObjectID, true, buildings) ||
        !GetEntities(Entity_SideWalk, API_ObjectID, true, sideWalks) ||
        !GetEntities(Entity_Plateau, API_ObjectID, true, plateaus) ||
        !GetEntities(Entity_Road, API_ObjectID, true, roads)) {
        Errors(Err_FindData, -1);
        return;
    }
    QM_List<ElemData> work;
    for (QM_List<ElemData>* part : {&sideWalks, &plateaus, &roads})
        for (QM_Long i = 0; i < part->count; ++i)
            work.AddData((*part->handle)[i], -1);
    if (buildings.count == 0 && work.count == 0)
        return;
    bool threeD = false;
    if (!FrontIs3D(threeD))
        threeD = false;  // a front window the host cannot name is read as it is
    if (threeD && ChangeDatabaseTo(APIWind_FloorPlanID) != NoError) {
        Errors(Err_ObjectModifyCreate, -1);
        return;
    }
    BaseCls collector;
    const bool collected = collector.GetAllObjs(work);
    QM_List<LayerState> layers;
    if (collected) {
        const bool opened = work.count > 0;
        if (opened)
            gLayer.SetVisibleUnlock(work, layers, true);
        for (QM_Long i = 0; i < buildings.count; ++i)
            work.AddData((*buildings.handle)[i], -1);
        const bool before = gIsXYEdit;
        gIsXYEdit = !gIsXYEdit;
        // A parameter that cannot be written takes the whole step back, so no object is left
        // in the other mode.
        const bool changed = FeatureCreateCommand([&] {
            for (QM_Long i = 0; i < work.count; ++i) {
                ElemData& item = (*work.handle)[i];
                BaseIDLP lp(item.kind);
                if (!lp.SetChangeLevel(item.element, gIsXYEdit))
                    return false;
            }
            return true;
        });
        if (changed)
            gCodeErr = Err_None;
        else
            gIsXYEdit = before;
        if (opened)
            gLayer.SetState(layers);
    }
    if (threeD) {
        (void)ChangeDatabaseTo(APIWind_3DModelID);  // the way back cannot be mended here
        (void)ACAPI_Automate_Rebuild(false);
    }
    Errors(gCodeErr, -1);
}
