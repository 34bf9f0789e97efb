// The settings store's services around a terrain's contour-line object.
#include "Main.h"

#include "ContourLine.h"
#include "Errors.h"
#include "Object.h"
#include "QM_Elements.h"

#include "GS/Array.h"

bool Main::TerrainHasPreview(API_Element& terrain)
{
    bool threeD = false;
    if (!FrontIs3D(threeD))
        return false;
    return OnFloorPlan(threeD, [&] {
        UserData own;
        if (!own.FromEntity(Entity_Terrain, terrain.header, false) || !own.IsEntity(Entity_Terrain, terrain.header, false))
            return false;
        GS::Array<API_Guid> objects;
        QM_Elements::GetElemsOfType(objects, API_ObjectID, nullptr);
        for (const API_Guid& guid : objects) {
            API_Element e{};
            e.header.guid = guid;
            if (ACAPI_Element_Get(&e) != NoError)
                continue;
            UserData link;
            if (link.IsEntity(Entity_ContourLine, e.header, false) && QM_String::Compare(link.contourLineID, 0, own.terrainID, 0, 0) == 0)
                return true;
        }
        return false;
    });
}

void Main::MakeUpdPreview(API_Element& terrain, QM_List<CalculationVolume>* volumes)
{
    ContourLineCls preview;
    // Nothing is reported but a terrain the host cannot model, which would show nothing in 3D,
    // in its contour lines or in its quantities: the user is told.
    if (preview.Refresh(terrain, volumes) != Err_None && !BaseCls::TerrainModelHolds(terrain.header))
        Errors(Err_ObjectModifyCreate, -1);
}
