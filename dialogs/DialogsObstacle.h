// The retaining-wall settings pair: height, thickness, the two face angles, resolution,
// material, pens, fill, name and layer. The thickness is a global setting, not part of the
// record: both layouts show it and OK stores it.
#pragma once
#include "DefsRecords.h"
#include "DialogBase.h"

template <>
struct DlgFields<ObstacleData> {
    static constexpr DlgField<ObstacleData> list[] = {
        {0, &ObstacleData::height},    {1, &ObstacleData::leftAngle},         {2, &ObstacleData::rightAngle},
        {3, &ObstacleData::pen3D},     {4, &ObstacleData::resolution},        {5, &ObstacleData::material},
        {6, &ObstacleData::pen2D},     {7, &ObstacleData::fill},              {8, &ObstacleData::fillPen},
        {9, &ObstacleData::fillBackgroundPen}, {10, &ObstacleData::name},     {11, &ObstacleData::layer}};
};

constexpr short kObstacleFlags = 12;

// What both layouts carry beside the record: the thickness shown (set by the caller before the
// first opening, carried across a switch) and whether selected walls are edited.
class ObstacleDlgValues : public CDlgRecord<ObstacleData, kObstacleFlags> {
public:
    double thickness = 0;
    bool editing = false;

protected:
    void Open(void* rec, bool edit);
    // The thickness and the record into a layout's items; the thickness and the resolution
    // item disabled while editing.
    void Load(DlgTable items, short resolution);
    // The thickness and the items read back.
    void Read(DlgTable items);
    // OK: the thickness stored, then the shown fields into the caller's record.
    void Transfer(DlgTable shown);
};

// Compact layout, dialog 32560.
class CObstacleDlg : public ObstacleDlgValues {
public:
    static constexpr short kWidth = 390;
    static constexpr short kHeight = 528;

    // The caller's ObstacleData and whether selected walls are edited.
    bool ShowDialog(void* rec, bool editing);
    // The items the layout moves to and from the record.
    static DlgTable Items();
    void SetItems();
    void ReadItems();
    void GetItems();
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgTrack(short item);
};
short CObstacleDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Extended layout, dialog 32517.
class ObstacleDlg : public ObstacleDlgValues {
public:
    static constexpr short kWidth = 460;
    static constexpr short kHeight = 540;

    bool ShowDialog(void* rec, bool editing);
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
short ObstacleDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);
