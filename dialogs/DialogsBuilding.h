// The building settings pair: the level above the footprint's lowest terrain point, the sloped
// roof, materials, resolution, pens with the fill preview, ID and layer.
#pragma once
#include "DefsRecords.h"
#include "DialogBase.h"

template <>
struct DlgFields<BuildingData> {
    static constexpr DlgField<BuildingData> list[] = {
        {0, &BuildingData::pen3D},        {1, &BuildingData::material},
        {2, &BuildingData::showRoof},     {3, &BuildingData::roofAngle},
        {4, &BuildingData::roofMaterial}, {5, &BuildingData::fill},
        {6, &BuildingData::fillPen},      {7, &BuildingData::fillBackgroundPen},
        {8, &BuildingData::pen2D},        {9, &BuildingData::layer},
        {10, &BuildingData::name},        {11, &BuildingData::topLevel},
        {12, &BuildingData::resolution},  {13, &BuildingData::height}};
};

constexpr short kBuildingDlgFlags = 14;

// What both layouts carry beside the record: the situation and the footprint's terrain figures.
class BuildingDlgValues : public CDlgRecord<BuildingData, kBuildingDlgFlags> {
public:
    bool defaultsOnly = false;
    bool editing = false;
    bool severalSelected = false;
    bool noTerrainHeights = false;
    double terrainMin = 0;
    double terrainRange = 0;
    double relativeLevel = 0;  // the level shown, counted from terrainMin
    bool topographical = false;

    // The items of one layout; `items` those it moves to and from the record.
    struct Items {
        short level, roofCheck, roofAngle, roofMaterial, material, fill, layer, idText, switchItem;
        short roofPictures[3];
        DlgPenPair const* pens;
        size_t penCount;
        DlgTable items;
    };

protected:

    void Open(void* rec, double* lowest, double* range, bool defaults, bool edit, bool several, bool noHeights);
    // The level field is not used: editing without terrain figures.
    bool LevelLocked() const { return editing && (severalSelected || noTerrainHeights); }
    void SetCommonItems(Items const& it);
    void ReadCommonItems(Items const& it);
    void TransferCommon(Items const& it);
    void ChangeCommon(Items const& it, short item);
    void RoofRule(Items const& it, bool on);
};

// Compact layout, dialog 32561.
class CBuildDlg : public BuildingDlgValues {
public:
    static constexpr short kWidth = 350;
    static constexpr short kHeight = 574;

    bool ShowDialog(void* rec, double* lowest, double* range, bool defaults, bool edit, bool several,
                    bool noHeights);
    // The items the layout moves to and from the record.
    static DlgTable Items();
    void SetItems();
    void ReadItems();
    void GetItems();
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgTrack(short item);
};
short CBuildDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Extended layout, dialog 32513.
class BuildingDlg : public BuildingDlgValues {
public:
    static constexpr short kWidth = 460;
    static constexpr short kHeight = 485;

    bool ShowDialog(void* rec, double* lowest, double* range, bool defaults, bool edit, bool several,
                    bool noHeights);
    // The items the layout moves to and from the record.
    static DlgTable Items();
    void SetItems();
    void ReadItems();
    void GetItems();
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgTrack(short item);
    // Item 3: the add-on's picture "DlgImg.jpg".
    void MsgUpdate(short item, DGMessageData data);
};
short BuildingDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);
