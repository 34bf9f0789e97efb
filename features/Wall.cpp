// WallCls: settings, creation along an open polyline, the edit of selected walls and the re-fit
// of walls to their terrain.
#include "Wall.h"

#include "DialogsWall.h"
#include "FeatureFlows.h"
#include "LibParts.h"
#include "Main.h"
#include "Mesh.h"

#include "QM_Elements.h"
#include "QM_General.h"

#include "API/LibPart.h"

#include <algorithm>

namespace {

QM_Long sWaLPIdx = -1;  // the wall part, refreshed by every create flow

constexpr short kWrite = 1;
constexpr short kLayerField = 8;

}  // namespace

WallCls::WallCls()
{
    data.pen3D = 99;
    data.material = 18;
    data.thickness = 0.45;
    data.position = QM_String("left");
    data.fill = 4;
    data.fillPen = 2;
    data.fillBackgroundPen = 19;
    data.pen2D = 1;
    data.layer = 1;
    data.name = QM_String("WALL");
    data.height = 3.0;
    data.resolution = 24;
    std::fill(std::begin(chg), std::end(chg), false);
}

bool WallCls::DlgHandleExit() { return FeatureExchange<CWallDlg, WallDlg>(data, chg); }

void WallCls::Default() { FeatureDefault(*this, data, gMain.wallData); }

bool WallCls::HeightsNew()
{
    Mesh mesh;
    return mesh.HeightsPoly2(terrain, coords3D, minLevel, maxLevel);
}

CodeErrs WallCls::CreateFromPolyline(API_Element& polyline, API_Element& terrainMesh)
{
    if (!QM_General::GetLPIdxFullLib(QM_String(LibPartName(LibParts::Wall)), sWaLPIdx, true, QM_String(),
                                     APILib_ObjectID))
        return Err_None;
    sourceHead = polyline.header;
    if (!FillTerrainData(terrainMesh, true) || !PolyToData())
        return Err_ObjectModifyCreate;
    if (closed)
        return Err_PolygonMustBeOpen;
    gDlgCmd = 2;
    data = gMain.wallData;
    if (DlgHandleExit())
        return Err_None;
    gMain.SetWallData(data);
    // A wall whose attachment fails stays: the step keeps what its body did.
    const bool made = FeatureCommand([&] { return HeightsNew() && CreateObj(nullptr); });
    return made ? Err_None : Err_ObjectModifyCreate;
}

bool WallCls::CreateObj(API_Element*)
{
    WallLP lp;
    const AttachedPlacement placement{Entity_Wall, sWaLPIdx, data.layer, data.name, false};
    return PlaceAttached(*this, placement, lp, [&] { return lp.Data(data, kWrite); });
}

bool WallCls::EditGetSettings(QM_List<API_Element>& objects)
{
    data.Reset();
    return ReadFirstObjectSettings<WallLP>(objects, data);
}

bool WallCls::EditUpdSettings(QM_List<API_Element>& objects)
{
    if (std::none_of(std::begin(chg), std::end(chg), [](bool b) { return b; }))
        return true;
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    if (chg[kLayerField])
        ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, layer);
    return ChangeAttachedObjects<WallLP, WallData>(objects, mask, data.layer, data.name, [&](WallData& fresh) {
        DlgCopyFlagged(fresh, data, chg, {0, 1, 2, 3, 4, 5, 6, 7, 10, 11});
    });
}

CodeErrs WallCls::Edit(QM_List<API_Element>& objects) { return FeatureEdit(*this, objects, FeatureEditOptions{}); }

bool WallCls::Update(API_Element& object) { return RefitAttached(*this, Entity_Wall, object); }

CodeErrs WallCls::UpdateAll(QM_List<API_Element>& objects)
{
    return UpdateEachAttached(objects, [](API_Element& object) {
        WallCls wall;
        return wall.Update(object);
    });
}
