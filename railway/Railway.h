// RailwayCls: a track bed laid on a terrain mesh as a cut, a fill and a result object of the
// railway part, made from a fill or along a polyline, edited, and given its defaults.
#pragma once
#include "Errors.h"
#include "ObjectRSW.h"
#include "RailwayData.h"

#include "QM_List.h"

#include "API/Elements.h"

class RailwayCls : public BaseRSWCls {
public:
    RailwayData data;
    RailwayDataChg chg;
    QM_List<API_Coord3D> leftSamples;   // the left edge sampled, with terrain heights
    QM_List<API_Coord3D> rightSamples;

    RailwayCls();
    ~RailwayCls();

    // The settings dialog on the working record; true when the user cancelled. The switches:
    // the placement may be chosen; the band width comes from the settings store; editing.
    [[nodiscard]] bool DlgHandleExit(bool placementEditable, bool storedValues, bool editing);
    void Default();
    CodeErrs CreateFromHatch(API_Element& fill, API_Element& terrainMesh);
    CodeErrs CreateFromPolyline(API_Element& polyline, API_Element& terrainMesh);
    // What follows the dialog of a creation from the polyline taken in: the band at the stored
    // width and placement, made in one undo step.
    CodeErrs PlaceAlongPolyline(API_Element& terrainMesh);
    CodeErrs Edit(QM_List<API_Element>& objects);

    [[nodiscard]] bool EditGetSettings(QM_List<API_Element>& objects);
    [[nodiscard]] bool EditUpdSettings(QM_List<API_Element>& objects);
    // Both perimeters sampled, the samples given the terrain's heights.
    [[nodiscard]] bool HeightsTerrain();
    // The cut, fill and result objects; the railway passes null for all three.
    [[nodiscard]] bool CreateObj(API_Element* existing, QM_List<long>* obstacleNodes, QM_List<QM_CoordLong>* obstacles);
    [[nodiscard]] bool CreateObjSingle(API_Element& element, API_ElementMemo& memo, short& layer, QM_String& operatorText,
                                       QM_List<long>* obstacleNodes, QM_List<QM_CoordLong>* obstacles);
    // The railway's coordinates moved by -offset.
    void MoveCoordinates(API_Coord& offset);

private:
    // The railway part's library index; false when it cannot be found.
    [[nodiscard]] bool LookUpPart();
    // The obstacle display fields handed to every record that keeps a copy.
    void ShareObstacleData();
};
