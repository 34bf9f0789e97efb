// The settings store: construction and the by-index accessors.
#include "Main.h"

#include <type_traits>

Main gMain;

namespace {

// A field of the Windows variant's records, or nothing where the variant lacks it.
template <class T>
short* RailwayShort(T& field)
{
    if constexpr (std::is_same_v<T, short>)
        return &field;
    else
        return ((void)field, nullptr);
}

}  // namespace

Main::Main()
{
    pointData.Reset();
    wallData.Reset();
    buildingData.Reset();
    basinData.Reset();
}

short* Main::ShortField(Entities entity, short i)
{
    switch (entity) {
    case Entity_Global: {
        GlobalData& r = globalData;
        switch (i) {
        case 0: return &r.deleteOption;
        case 1: return &r.obstacleShow2D;
        case 2: return &r.obstaclePen;
        case 3: return &r.obstacleLineType;
        case 7: return &r.paintMaterial;
        case 12: return &r.sosiPen;
        case 13: return &r.sosiLineType;
        case 14: return &r.roadPlacement;
        case 15: return RailwayShort(r.railwayPlacement);
        }
        break;
    }
    case Entity_Point:
        if (i == 0) return &pointData.pen;
        if (i == 1) return &pointData.layer;
        break;
    case Entity_Constraint:
        if (i == 0) return &constraintData.pen;
        if (i == 1) return &constraintData.lineType;
        if (i == 2) return &constraintData.layer;
        break;
    case Entity_Outline: {
        OutlineData& r = outlineData;
        short* f[] = {&r.contourPen, &r.fillPen, &r.backgroundPen, &r.fill, &r.lineType, &r.layer};
        if (i >= 0 && i < 6) return f[i];
        break;
    }
    case Entity_Terrain: {
        TerrainData& r = terrainData;
        short* f[] = {&r.lineType, &r.contourPen, &r.ridgePen, &r.triangles2D, &r.fill, &r.cutFillPen,
                      &r.cutFillBackgroundPen, &r.cutFillContourPen, &r.topMaterial, &r.sideMaterial,
                      &r.bottomMaterial, &r.triangles3D, nullptr, &r.layer, &r.cutMaterial, &r.penOverrides,
                      &r.topMaterialOverride, &r.sideMaterialOverride, &r.bottomMaterialOverride};
        if (i >= 0 && i < 19) return f[i];
        break;
    }
    case Entity_ContourLine: {
        ContourLineData& r = contourLineData;
        short* low[] = {&r.layer, &r.lineType, &r.pen, &r.show2D, &r.show3D, &r.showSection, &r.mainLines, &r.mainPen};
        if (i >= 3 && i <= 10) return low[i - 3];
        if (i == 12) return &r.useMeanLevel1;
        if (i == 13) return &r.useMeanLevel2;
        if (i == 22) return &r.depthPen;
        if (i >= 23 && i <= 26) return &r.depthColourIndexes[i - 23];
        break;
    }
    case Entity_Road: {
        RoadData& r = roadData;
        if (i == 0) return &r.layer;
        short* f[] = {&r.roadMaterial, &r.fillMaterial, &r.cutMaterial, &r.resolution, &r.show2D, &r.pen2D,
                      &r.pen3D, &r.obstacleShow2D, &r.obstaclePen, &r.obstacleLineType};
        if (i >= 6 && i <= 15) return f[i - 6];
        break;
    }
    case Entity_Plateau: {
        DiggingData& r = diggingData;
        if (i == 0) return &r.type;
        if (i == 2) return &r.layer;
        short* f[] = {&r.topMaterial, &r.fillMaterial, &r.cutMaterial};
        if (i >= 6 && i <= 8) return f[i - 6];
        short* g[] = {&r.resolution, &r.show2D, &r.pen2D, &r.pen3D, &r.obstacleShow2D, &r.obstaclePen,
                      &r.obstacleLineType};
        if (i >= 10 && i <= 16) return g[i - 10];
        break;
    }
    case Entity_Paint:
        if (i == 0) return &paintData.show2D;
        if (i == 1) return &paintData.layer;
        if (i == 4) return &paintData.resolution;
        if (i == 5) return &paintData.showID;
        break;
    case Entity_Wall: {
        WallData& r = wallData;
        if (i == 0) return &r.pen3D;
        if (i == 1) return &r.material;
        short* f[] = {&r.fill, &r.fillPen, &r.fillBackgroundPen, &r.pen2D, &r.layer};
        if (i >= 4 && i <= 8) return f[i - 4];
        if (i == 11) return &r.resolution;
        break;
    }
    case Entity_SideWalk: {
        SideWalkData& r = sideWalkData;
        if (i == 0) return &r.layer;
        short* f[] = {&r.material, &r.fillMaterial, &r.cutMaterial, &r.resolution, nullptr,
                      &r.show2D, &r.pen2D, &r.pen3D, &r.leftSide};
        if (i >= 2 && i <= 10) return f[i - 2];
        break;
    }
    case Entity_LevelMarker:
    case Entity_PointMarker: {
        MarkerData& r = markerData;
        switch (i) {
        case 0: return &r.net;
        case 1: return &r.layer;
        case 2: return &r.type;
        case 4: return &r.markerPen;
        case 6: return &r.textPen;
        case 9: return &r.italic;
        case 10: return &r.showLevel;
        case 11: return &r.showCode;
        case 12: return &r.showComment;
        case 15: return &r.active;
        }
        break;
    }
    case Entity_Obstacle: {
        ObstacleData& r = obstacleData;
        short* f[] = {&r.pen3D, &r.resolution, &r.material, &r.pen2D, &r.fill, &r.fillPen, &r.fillBackgroundPen};
        if (i >= 3 && i <= 9) return f[i - 3];
        if (i == 11) return &r.layer;
        break;
    }
    case Entity_Section: {
        SectionData& r = sectionData;
        if (i == 0) return &r.layer;
        short* f[] = {&r.straightPen, &r.curvePen, &r.terrainPen, &r.leadingLineType, &r.leadingPen,
                      &r.gridLineType, &r.gridPen};
        if (i >= 2 && i <= 8) return f[i - 2];
        short* g[] = {&r.textPen, &r.showPlan, &r.showLeft, &r.showRight, &r.flipLeft, &r.flipRight};
        if (i >= 11 && i <= 16) return g[i - 11];
        break;
    }
    case Entity_SlopeRange: {
        SlopeRangeData& r = slopeRangeData;
        if (i >= 0 && i <= 5) return &r.limits[i];
        if (i >= 6 && i <= 12) return &r.colours[i - 6];
        switch (i) {
        case 13: return &r.show3D;
        case 20: return &r.textPen;
        case 21: return &r.framePen;
        case 22: return &r.showZeros;
        case 23: return &r.layer;
        case 24: return &r.show2D;
        }
        break;
    }
    case Entity_Bridge: {
        BridgeData& r = bridgeData;
        short* f[] = {&r.pen3D, &r.material, &r.roadMaterial, &r.sidewalkMaterial};
        if (i >= 0 && i <= 3) return f[i];
        short* g[] = {&r.fill, &r.fillPen, &r.fillBackgroundPen, &r.pen2D, &r.layer};
        if (i >= 6 && i <= 10) return g[i - 6];
        switch (i) {
        case 13: return &r.leftSidewalk;
        case 14: return &r.rightSidewalk;
        case 19: return &r.leftRailing;
        case 20: return &r.rightRailing;
        }
        break;
    }
    default:
        break;
    }
    return nullptr;
}

QM_Long* Main::LongField(Entities entity, short i)
{
    if (entity == Entity_Point && i == 3)
        return &pointData.number;
    if (entity == Entity_ContourLine && i == 11)
        return &contourLineData.mainPeriod;
    return nullptr;
}

double* Main::DoubleField(Entities entity, short i)
{
    switch (entity) {
    case Entity_Global: {
        GlobalData& r = globalData;
        switch (i) {
        case 4: return &r.sidewalkWidth;
        case 5: return &r.roadWidth;
        case 6: return &r.retainingThickness;
        case 8: return &r.paintLength;
        case 9: return &r.cameraValue;
        }
        break;
    }
    case Entity_Point:
        if (i == 5) return &pointData.z;
        break;
    case Entity_ContourLine: {
        ContourLineData& r = contourLineData;
        double* f[] = {&r.minLevel, &r.maxLevel, &r.interval};
        if (i >= 0 && i <= 2) return f[i];
        double* g[] = {&r.depthMin, &r.meanLevel1, &r.meanLevel2, &r.depthMax};
        if (i >= 14 && i <= 17) return g[i - 14];
        break;
    }
    case Entity_Road: {
        RoadData& r = roadData;
        double* f[] = {&r.leftCutAngle, &r.rightCutAngle, &r.leftFillAngle, &r.rightFillAngle};
        if (i >= 1 && i <= 4) return f[i - 1];
        if (i == 16) return &r.cutExtension;
        if (i == 17) return &r.fillExtension;
        break;
    }
    case Entity_Plateau: {
        DiggingData& r = diggingData;
        switch (i) {
        case 1: return &r.level;
        case 3: return &r.cutAngle;
        case 4: return &r.fillAngle;
        case 9: return &r.slope;
        case 17: return &r.cutExtension;
        case 18: return &r.fillExtension;
        }
        break;
    }
    case Entity_Paint:
        if (i == 3) return &paintData.offset;
        break;
    case Entity_Wall:
        if (i == 2) return &wallData.thickness;
        if (i == 10) return &wallData.height;
        break;
    case Entity_LevelMarker:
    case Entity_PointMarker: {
        MarkerData& r = markerData;
        switch (i) {
        case 3: return &r.markerSize;
        case 5: return &r.textAngle;
        case 8: return &r.textSize;
        case 13: return &r.stepX;
        case 14: return &r.stepY;
        }
        break;
    }
    case Entity_Obstacle: {
        double* f[] = {&obstacleData.height, &obstacleData.leftAngle, &obstacleData.rightAngle};
        if (i >= 0 && i <= 2) return f[i];
        break;
    }
    case Entity_Section:
        if (i == 1) return &sectionData.bottomLevel;
        if (i == 10) return &sectionData.textSize;
        break;
    case Entity_SlopeRange:
        if (i == 14) return &slopeRangeData.lift;
        if (i == 19) return &slopeRangeData.textSize;
        break;
    case Entity_Bridge: {
        BridgeData& r = bridgeData;
        if (i == 4) return &r.roadWidth;
        if (i == 12) return &r.thickness;
        double* f[] = {&r.leftSidewalkWidth, &r.leftSidewalkThickness, &r.rightSidewalkWidth,
                       &r.rightSidewalkThickness};
        if (i >= 15 && i <= 18) return f[i - 15];
        break;
    }
    default:
        break;
    }
    return nullptr;
}

QM_String* Main::TextField(Entities entity, short i)
{
    switch (entity) {
    case Entity_Global:
        if (i == 10) return &globalData.sosiWorksheetID;
        if (i == 11) return &globalData.sosiWorksheetName;
        break;
    case Entity_Point:
        if (i == 2) return &pointData.code;
        if (i == 4) return &pointData.comment;
        break;
    case Entity_Outline:
        if (i == 6) return &outlineData.name;
        break;
    case Entity_Terrain:
        if (i == 12) return &terrainData.name;
        break;
    case Entity_Road:
        if (i == 5) return &roadData.name;
        break;
    case Entity_Plateau:
        if (i == 5) return &diggingData.name;
        break;
    case Entity_Paint:
        if (i == 2) return &paintData.name;
        break;
    case Entity_Wall:
        if (i == 3) return &wallData.position;
        if (i == 9) return &wallData.name;
        break;
    case Entity_SideWalk:
        if (i == 1) return &sideWalkData.name;
        break;
    case Entity_LevelMarker:
    case Entity_PointMarker:
        if (i == 7) return &markerData.font;
        break;
    case Entity_Obstacle:
        if (i == 10) return &obstacleData.name;
        break;
    case Entity_Section:
        if (i == 9) return &sectionData.font;
        break;
    case Entity_SlopeRange: {
        QM_String* f[] = {&slopeRangeData.textA, &slopeRangeData.textB, &slopeRangeData.textC, &slopeRangeData.font};
        if (i >= 15 && i <= 18) return f[i - 15];
        break;
    }
    case Entity_Bridge:
        if (i == 5) return &bridgeData.position;
        if (i == 11) return &bridgeData.name;
        break;
    default:
        break;
    }
    return nullptr;
}

short Main::GetShrt(Entities entity, short index) const
{
    if (entity == Entity_Building)
        return buildingData.GetShrt(index);
    if (entity == Entity_Basin)
        return basinData.GetShrt(index);
    short value = 0;
    if (entity == Entity_Railway) {
        WithRailway(railwayData, [&](auto const& r) { value = r.GetShrt(index); });
        return value;
    }
    short const* f = const_cast<Main*>(this)->ShortField(entity, index);
    return f ? *f : 0;
}

QM_Long Main::GetLng(Entities entity, short index) const
{
    QM_Long const* f = const_cast<Main*>(this)->LongField(entity, index);
    return f ? *f : 0;
}

double Main::GetDbl(Entities entity, short index) const
{
    if (entity == Entity_Building)
        return buildingData.GetDbl(index);
    if (entity == Entity_Basin)
        return basinData.GetDbl(index);
    double value = 0;
    if (entity == Entity_Railway) {
        WithRailway(railwayData, [&](auto const& r) { value = r.GetDbl(index); });
        return value;
    }
    double const* f = const_cast<Main*>(this)->DoubleField(entity, index);
    return f ? *f : 0;
}

QM_String const& Main::GetStr(Entities entity, short index) const
{
    if (entity == Entity_Building)
        return buildingData.GetStr(index);
    if (entity == Entity_Basin)
        return basinData.GetStr(index);
    if (entity == Entity_Railway) {
        QM_String const* s = &EmptyText();
        WithRailway(railwayData, [&](auto const& r) { s = &r.GetStr(index); });
        return *s;
    }
    QM_String const* f = const_cast<Main*>(this)->TextField(entity, index);
    return f ? *f : EmptyText();
}

void Main::SetShrt(Entities entity, short index, short value)
{
    if (entity == Entity_Building)
        return buildingData.SetShrt(index, value);
    if (entity == Entity_Basin)
        return basinData.SetShrt(index, value);
    if (entity == Entity_Railway)
        return WithRailway(railwayData, [&](auto& r) { r.SetShrt(index, value); });
    if (short* f = ShortField(entity, index))
        *f = value;
}

void Main::SetLng(Entities entity, short index, QM_Long value)
{
    if (QM_Long* f = LongField(entity, index))
        *f = value;
}

void Main::SetDbl(Entities entity, short index, double value)
{
    if (entity == Entity_Building)
        return buildingData.SetDbl(index, value);
    if (entity == Entity_Basin)
        return basinData.SetDbl(index, value);
    if (entity == Entity_Railway)
        return WithRailway(railwayData, [&](auto& r) { r.SetDbl(index, value); });
    if (double* f = DoubleField(entity, index))
        *f = value;
}

void Main::SetStr(Entities entity, short index, QM_String const& value)
{
    if (entity == Entity_Building)
        return buildingData.SetStr(index, value);
    if (entity == Entity_Basin)
        return basinData.SetStr(index, value);
    if (entity == Entity_Railway)
        return WithRailway(railwayData, [&](auto& r) { r.SetStr(index, value); });
    if (QM_String* f = TextField(entity, index))
        *f = value;
}

void Main::UpdateObstacleData(short& show, short& pen, short& lineType)
{
    globalData.obstacleShow2D = roadData.obstacleShow2D = diggingData.obstacleShow2D = show;
    globalData.obstaclePen = roadData.obstaclePen = diggingData.obstaclePen = pen;
    globalData.obstacleLineType = roadData.obstacleLineType = diggingData.obstacleLineType = lineType;
    WithRailway(railwayData, [&](auto& r) {
        r.obstacleShow2D = show;
        r.obstaclePen = pen;
        r.obstacleLineType = lineType;
    });
}
