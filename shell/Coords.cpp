// The main palette's coordinate read-out: while the user points in the floor plan it shows
// the cursor's X and Y and the first terrain's height under it.
#include "ToolsPlt.h"

#include "Defs.h"
#include "FeatureFlows.h"
#include "Main.h"
#include "Mesh.h"
#include "ObjectGeometry.h"
#include "QM_GraphicInput.h"
#include "QM_Guard.h"
#include "QM_Language.h"
#include "QM_StringUnits.h"

#include "API/Database.h"
#include "API/Model3D.h"
#include "API/Selection.h"
#include "DG/DG.h"

#include <cstring>

namespace {

// The side of the square whose first corner samples the terrain.
constexpr double kSampleSide = 0.5;
constexpr QM_Long kCornerStatus = 15;

void GuardedCoordsRubber(API_RubberLineInfo const* info)
{
    QM_Guarded("coordinate read-out", [&] { CoordsRubber(info); });
}

}  // namespace

void CToolsPlt::CoordHdl()
{
    tracking = false;
    terrainOutline.Clear();
    API_WindowInfo front;
    std::memset(&front, 0, sizeof front);
    if (ACAPI_Database_GetFrontWindow(&front) != NoError || front.typeID != APIWind_FloorPlanID)
        return;
    QM_List<API_Element> terrains;
    API_Element first;
    std::memset(&first, 0, sizeof first);
    if (gMain.GetEntities(Entity_Terrain, API_MeshID, false, terrains) && terrains.count > 0) {
        tracking = true;
        first = (*terrains.handle)[0];
        if (ACAPI_Environment_GoToStory(first.header.floorInd) != NoError)
            tracking = false;
    }
    // The terrain's data and outline are read even after a failure above; tracking stays off then.
    if (!TeData(first))
        tracking = false;
    if (!terrainOutline.Set(first.header, QM_Poly_Clockwise))
        tracking = false;
}

bool CToolsPlt::TeData(API_Element& terrainMesh)
{
    terrain = terrainMesh;
    ResetBox();
    API_Box3D bounds;
    std::memset(&bounds, 0, sizeof bounds);
    if (ACAPI_Database_CalcBounds(&terrain.header, &bounds) != NoError)
        return false;
    box[0] = bounds.xMin;
    box[1] = bounds.yMin;
    box[2] = bounds.zMin;
    box[3] = bounds.xMax;
    box[4] = bounds.yMax;
    box[5] = bounds.zMax;
    UserData link;
    if (!link.FromEntity(Entity_Terrain, terrain.header, true))
        return false;
    lowestHeight = box[2];
    highestHeight = box[5];
    return true;
}

bool CToolsPlt::TeZCoord(API_Coord3D& point, double& z)
{
    z = 0;
    QM_List<QM_Coord3DLong> square;
    const API_Coord corners[] = {{point.x, point.y},
                                 {point.x + kSampleSide, point.y},
                                 {point.x + kSampleSide, point.y - kSampleSide},
                                 {point.x, point.y - kSampleSide},
                                 {point.x, point.y}};
    for (int i = 0; i < 5; ++i) {
        const QM_Coord3DLong c{{corners[i].x, corners[i].y, 0}, i < 4 ? kCornerStatus : -1};
        if (!square.Append(c))
            return false;
    }
    Mesh mesh;
    const bool ok = mesh.HeightsPoly(terrain, square, lowestHeight, highestHeight);
    if (ok)
        z = (*square.handle)[0].coord.z;
    return ok;
}

void CToolsPlt::CoordSet(API_Coord3D const& point)
{
    if (dialogId == 0)
        return;
    const DGUnitData* unit = DGGetUnit();
    DGSetItemText(dialogId, kItemX, DGDoubleToStringUnit(unit, point.x, DG_ET_LENGTH));
    DGSetItemText(dialogId, kItemY, DGDoubleToStringUnit(unit, point.y, DG_ET_LENGTH));
    DGSetItemText(dialogId, kItemZ, DGDoubleToStringUnit(unit, point.z, DG_ET_LENGTH));
}

void CToolsPlt::CoordReset()
{
    ClearReadOut();
    if (dialogId == 0 || !DGIsModelessDialogVisible(dialogId))
        return;
    (void)ACAPI_Interface_CancelInput();
    DGSetItemValLong(dialogId, kItemShowCoords, 0);
    const GS::UniString zero = DGDoubleToStringUnit(DGGetUnit(), 0, DG_ET_LENGTH);
    DGSetItemText(dialogId, kItemX, zero);
    DGSetItemText(dialogId, kItemY, zero);
    DGSetItemText(dialogId, kItemZ, zero);
}

void CoordsRubber(API_RubberLineInfo const* info)
{
    if (!info)
        return;
    API_Coord3D point = info->actCoord;
    CToolsPlt& plt = gCToolsPlt;
    if (plt.tracking && IsPointInsidePoly(plt.terrainOutline, point)) {
        double z = 0;
        (void)plt.TeZCoord(point, z);
        point.z = z;
    }
    plt.CoordSet(point);
}

RubberLineInfoProc* CoordsRubberProc() { return GuardedCoordsRubber; }

void Main::ShowCoords()
{
    (void)ACAPI_Element_Select(nullptr, 0, false);
    gCToolsPlt.CoordHdl();
    (void)QM_UndoableCommand(FeatureUndoName(), [] {
        API_Coord3D point{0, 0, 0};
        API_Neig neig{};
        (void)QM_User_Input_Point(point, neig, QM_String(), nullptr, nullptr, nullptr, nullptr, -1, CoordsRubber,
                                  nullptr, true);
        return NoError;
    });
    gCToolsPlt.CoordReset();
}
