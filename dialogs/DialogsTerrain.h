// The terrain settings pair: the mesh's attributes, and in the compact layout the levels and
// colours of the terrain's depth colouring; in the extended one the vertical offset of a new
// terrain.
#pragma once
#include "DefsRecords.h"
#include "DialogBase.h"

template <>
struct DlgFields<TerrainData> {
    static constexpr DlgField<TerrainData> list[] = {
        {0, &TerrainData::lineType},       {1, &TerrainData::contourPen},
        {2, &TerrainData::ridgePen},       {3, &TerrainData::triangles2D},
        {4, &TerrainData::fill},           {5, &TerrainData::cutFillPen},
        {6, &TerrainData::cutFillBackgroundPen}, {7, &TerrainData::cutFillContourPen},
        {8, &TerrainData::topMaterial},    {9, &TerrainData::sideMaterial},
        {10, &TerrainData::bottomMaterial}, {11, &TerrainData::triangles3D},
        {12, &TerrainData::name},          {13, &TerrainData::layer},
        {14, &TerrainData::cutMaterial},   {15, &TerrainData::penOverrides},
        {16, &TerrainData::topMaterialOverride}, {17, &TerrainData::sideMaterialOverride},
        {18, &TerrainData::bottomMaterialOverride}};
};

constexpr short kTerrainDlgFlags = 19;
constexpr short kContourDlgFlags = 27;

// The level check of the depth colouring: min < max with no middle level, min < mid < max
// with one, min < mid < mid2 < max with both.
bool TerrainLevelsInOrder(double min, double mid, double mid2, double max, bool use1, bool use2);

// Compact layout, dialog 32547.
class CTerrainDlg : public CDlgRecord<TerrainData, kTerrainDlgFlags> {
public:
    static constexpr short kWidth = 430;
    static constexpr short kHeight = 582;

    short mode = 0;
    long libInd = -1;
    ContourLineData* contourRecord = nullptr;
    ContourLineData contour{};            // the working copy
    bool contourChanged[kContourDlgFlags] = {};
    API_RGBColor colours[4] = {};         // fields 18 to 21
    double lowest = 0;
    double highest = 0;
    short depth = 0;                      // the depth colouring wanted

    bool ShowDialog(void* rec, void* contourRec, short mode, long libInd, double* lowest, double* highest,
                    short* depth);
    // The items the layout moves to and from the terrain record.
    static DlgTable Items();
    void SetItems();
    void ReadItems();
    void GetItems();
    // The compact layout's contour values that differ from the caller's record, written with
    // their flags.
    void FillChgItems();
    bool DepthCorrectLevels();
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgTrack(short item);
    void MsgUpdate(short item, DGMessageData data);

private:
    void EnableMorphology();
};
short CTerrainDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Extended layout, dialog 32503.
class TerrainDlg : public CDlgRecord<TerrainData, kTerrainDlgFlags> {
public:
    static constexpr short kWidth = 600;
    static constexpr short kHeight = 490;

    short mode = 0;
    long libInd = -1;
    ContourLineData* contourRecord = nullptr;  // checked, not edited
    double offset = 0;                         // the vertical offset, set by the caller

    bool ShowDialog(void* rec, void* contourRec, short mode, long libInd);
    // The items the layout moves to and from the record.
    static DlgTable Items();
    void SetItems();
    void ReadItems();
    void GetItems();
    bool DepthCorrectLevels();
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgTrack(short item);
    void MsgUpdate(short item, DGMessageData data);

private:
    bool foregroundTaken = true;
    bool backgroundTaken = true;
    void EnableMaterials();
};
short TerrainDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);
