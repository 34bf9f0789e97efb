// RailwayCls: settings, creation from a fill or a polyline, the three objects and the edit of
// the selected railways. The band itself is the road's.
#include "Railway.h"

#include "FeatureFlows.h"
#include "LibParts.h"
#include "Main.h"
#include "ObjectLP.h"
#include "RailwayDlg.h"
#include "RailwayLP.h"
#include "Road.h"

#include "QM_General.h"

#include "API/Elements.h"

namespace {

constexpr short kWrite = 1;
constexpr short kRead = 0;
// What the dialog shows as band width when it is not the stored one (fill railways, edits).
constexpr double kNoWidth = 0.1;

}  // namespace

RailwayCls::RailwayCls() { data.Default(); }

RailwayCls::~RailwayCls() = default;

bool RailwayCls::LookUpPart()
{
    return QM_General::GetLPIdxFullLib(QM_String(LibPartName(LibParts::Railway)), libInd, true, QM_String(),
                                       APILib_ObjectID);
}

void RailwayCls::ShareObstacleData()
{
    gMain.UpdateObstacleData(data.obstacleShow2D, data.obstaclePen, data.obstacleLineType);
}

bool RailwayCls::DlgHandleExit(bool placementEditable, bool storedValues, bool editing)
{
    CRailwayDlg dialog;
    dialog.bandWidth = storedValues ? gMain.GetDbl(Entity_Global, 5) : kNoWidth;
    dialog.placement = gMain.GetShrt(Entity_Global, 15);
    dialog.placementEditable = placementEditable;
    if (!dialog.ShowDialog(&data, storedValues, editing))
        return true;
    for (short k = 0; k < kRailwayFields; ++k)
        chg.flags[k] = dialog.changed[k] ? 1 : 0;
    return false;
}

void RailwayCls::Default()
{
    data = gMain.railwayData;
    gDlgCmd = 1;
    if (DlgHandleExit(true, false, false))
        return;
    gMain.railwayData = data;
    ShareObstacleData();
}

// --- Creation ----------------------------------------------------------------------------------

CodeErrs RailwayCls::CreateFromHatch(API_Element& fill, API_Element& terrainMesh)
{
    if (!LookUpPart())
        return Err_None;
    sourceHead = fill.header;
    if (!FillTerrainData(terrainMesh, true) || !HatchToData(false, true, false, false, false))
        return Err_ObjectModifyCreate;
    gDlgCmd = 2;
    data = gMain.railwayData;
    if (DlgHandleExit(false, false, false))
        return Err_None;
    gMain.railwayData = data;
    ShareObstacleData();
    if (!AskExtremes() || !Causeway() || firstEdge.count < 2 || secondEdge.count < 2)
        return Err_None;
    return BandCreateStep(*this, terrainMesh, false,
                          [&] { return HeightsTerrain() && CreateObj(nullptr, nullptr, nullptr); });
}

CodeErrs RailwayCls::CreateFromPolyline(API_Element& polyline, API_Element& terrainMesh)
{
    if (!LookUpPart())
        return Err_None;
    sourceHead = polyline.header;
    if (!FillTerrainData(terrainMesh, true) || !PolyToData())
        return Err_ObjectModifyCreate;
    gDlgCmd = 2;
    data = gMain.railwayData;
    if (DlgHandleExit(true, true, false))
        return Err_None;
    gMain.railwayData = data;
    return PlaceAlongPolyline(terrainMesh);
}

CodeErrs RailwayCls::PlaceAlongPolyline(API_Element& terrainMesh)
{
    const double width = gMain.GetDbl(Entity_Global, 5);
    const short placement = gMain.GetShrt(Entity_Global, 15);
    ShareObstacleData();
    if (!BandPolylineEdges(*this, placement, width))
        return Err_ObjectModifyCreate;
    return BandCreateStep(*this, terrainMesh, true,
                          [&] { return HeightsTerrain() && CreateObj(nullptr, nullptr, nullptr); });
}

bool RailwayCls::HeightsTerrain() { return BandSampledHeights(*this, leftSamples, rightSamples); }

void RailwayCls::MoveCoordinates(API_Coord& offset)
{
    BaseRSWCls::MoveCoordinates(offset);
    for (QM_List<API_Coord3D>* side : {&leftSamples, &rightSamples})
        for (QM_Long i = 0; i < side->count; ++i) {
            (*side->handle)[i].x -= offset.x;
            (*side->handle)[i].y -= offset.y;
        }
}

// --- The three objects ------------------------------------------------------------------------

bool RailwayCls::CreateObjSingle(API_Element& element, API_ElementMemo& memo, short& layer, QM_String& operatorText,
                                 QM_List<long>*, QM_List<QM_CoordLong>*)
{
    element.header.layer = layer;
    RailwayLP lp;
    lp.Bind(memo.params);
    const bool ok = BandObjectHead(*this, lp, leftSamples, rightSamples, operatorText) && lp.Data(data, kWrite) &&
                    BandObjectTail(*this, lp, Entity_Railway);
    lp.Bind(nullptr);
    return ok && BaseCls::CreateObserved(element, memo);
}

bool RailwayCls::CreateObj(API_Element*, QM_List<long>*, QM_List<QM_CoordLong>*)
{
    return BandPlaceTrio(
        *this, libInd, Entity_Railway, data.pen3D, data.layer, data.name,
        [this](API_Coord& o) { MoveCoordinates(o); },
        [this](API_Element& e, API_ElementMemo& m, short& layer, QM_String& text) {
            return CreateObjSingle(e, m, layer, text, nullptr, nullptr);
        });
}

// --- Edit --------------------------------------------------------------------------------------

bool RailwayCls::EditGetSettings(QM_List<API_Element>& objects)
{
    data.Reset();
    return ReadFirstObjectSettings<RailwayLP>(objects, data);
}

bool RailwayCls::EditUpdSettings(QM_List<API_Element>& objects)
{
    if (!chg.Any())
        return true;
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    if (chg.flags[0])
        ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, layer);
    if (chg.flags[14])
        ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, pen);
    // The ID text is not written back: nullptr.
    return ChangeEachObject<RailwayLP>(
        objects, mask, nullptr,
        [&](API_Element& e) {
            e.header.layer = data.layer;
            e.object().pen = data.pen3D;
        },
        [&](RailwayLP& lp) {
            RailwayData own;
            if (!lp.Data(own, kRead))
                return false;
            chg.FillParams(own, data);
            return lp.Data(own, kWrite) && lp.WriteLanguage();
        },
        [&](API_Element& e) { return CopyData(e.header, Entity_Railway, false); });
}

CodeErrs RailwayCls::Edit(QM_List<API_Element>& objects)
{
    struct Flow {
        RailwayCls& railway;
        bool DlgHandleExit() { return railway.DlgHandleExit(false, true, true); }
        bool EditGetSettings(QM_List<API_Element>& o) { return railway.EditGetSettings(o); }
        // An element that fails takes the changes of those before it back with the step.
        bool EditUpdSettings(QM_List<API_Element>& o)
        {
            return FeatureCreateCommand([&] { return railway.EditUpdSettings(o); });
        }
    } flow{*this};
    FeatureEditOptions options;
    options.ownCommand = true;
    options.switchRefused = Err_Database;
    return FeatureEdit(flow, objects, options);
}
