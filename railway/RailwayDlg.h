// The railway settings dialog: slopes, extensions, materials, display, track, ID and layer of
// the record, and beside it the band width and the placement on a polyline. One layout.
#pragma once
#include "DialogBase.h"
#include "RailwayData.h"

template <>
struct DlgFields<RailwayData> {
    using R = RailwayData;
    static constexpr DlgField<R> list[] = {
        {0, &R::layer},           {1, &R::leftCutAngle},     {2, &R::rightCutAngle},   {3, &R::leftFillAngle},
        {4, &R::rightFillAngle},  {5, &R::name},             {6, &R::railMaterial},    {7, &R::tieMaterial},
        {8, &R::bedMaterial},     {9, &R::fillMaterial},     {10, &R::cutMaterial},    {11, &R::resolution},
        {12, &R::show2D},         {13, &R::pen2D},           {14, &R::pen3D},          {15, &R::obstacleShow2D},
        {16, &R::obstaclePen},    {17, &R::obstacleLineType}, {18, &R::cutExtension},  {19, &R::fillExtension},
        {20, &R::firstTrack},     {21, &R::secondTrack},     {22, &R::trackGauge},     {23, &R::tieDistance},
        {24, &R::levelCrossing}};
};

// Dialog 32580. The caller sets the band width, the placement and whether it may be chosen
// before the call; OK writes the width (when stored values were given) and the placement
// into the settings store.
class CRailwayDlg : public CDlgRecord<RailwayData, kRailwayFields> {
public:
    static constexpr short kWidth = 630;
    static constexpr short kHeight = 450;

    double bandWidth = 0;
    bool storedValues = false;
    bool editing = false;
    short placement = 2;
    bool placementEditable = false;

    // The caller's RailwayData, whether the stored band width is given, whether railways are
    // edited; true on OK.
    bool ShowDialog(void* rec, bool stored, bool edit);
    void SetItems();
    void GetItems();
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgTrack(short item);
};
short CRailwayDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// The placement radio that stands for placement `p` (1, 2, any other for 3), and back.
short RailwayPlacementRadio(short p);
short RailwayPlacementOfRadio(short item);
