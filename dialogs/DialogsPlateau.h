// The plateau settings pair: type, level, top slope, slope angles and extensions, materials,
// resolution, display, obstacles, name and layer; the extended layout also shows the slope
// direction, which the plateau keeps beside the record and which is typed only while sloped
// plateaus alone are edited.
#pragma once
#include "DefsRecords.h"
#include "DialogBase.h"

template <>
struct DlgFields<DiggingData> {
    static constexpr DlgField<DiggingData> list[] = {
        {0, &DiggingData::type},           {1, &DiggingData::level},          {2, &DiggingData::layer},
        {3, &DiggingData::cutAngle},       {4, &DiggingData::fillAngle},      {5, &DiggingData::name},
        {6, &DiggingData::topMaterial},    {7, &DiggingData::fillMaterial},   {8, &DiggingData::cutMaterial},
        {9, &DiggingData::slope},          {10, &DiggingData::resolution},    {11, &DiggingData::show2D},
        {12, &DiggingData::pen2D},         {13, &DiggingData::pen3D},         {14, &DiggingData::obstacleShow2D},
        {15, &DiggingData::obstaclePen},   {16, &DiggingData::obstacleLineType}, {17, &DiggingData::cutExtension},
        {18, &DiggingData::fillExtension}};
};

constexpr short kPlateauFlags = 19;

// What both plateau layouts carry beside the record: whether selected plateaus are edited and
// whether all of them are sloped, given at each opening.
class PlateauDlgValues : public CDlgRecord<DiggingData, kPlateauFlags> {
public:
    bool editing = false;
    bool allSloped = false;

protected:
    void Open(void* rec, bool edit, bool sloped);
    // Check box 9 and the top slope (item 11 with its picture 10) as the flags and the record
    // say.
    void SetSlope();
    // Check box 9 toggled: the top slope follows it.
    void SlopeFollowsBox();
};

// Compact layout, dialog 32553.
class CPlateauDlg : public PlateauDlgValues {
public:
    static constexpr short kWidth = 560;
    static constexpr short kHeight = 513;

    // The caller's DiggingData, whether selected plateaus are edited, whether all are sloped.
    bool ShowDialog(void* rec, bool editing, bool allSloped);
    // The items the layout moves to and from the record.
    static DlgTable Items();
    void SetItems();
    void ReadItems();
    void GetItems();
    void SetStrIfChg(short index, QM_String const& text) { CDlgRecord::SetStrIfChg(index, text); }
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgTrack(short item);
};
short CPlateauDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Extended layout, dialog 32505.
class DiggingDlg : public PlateauDlgValues {
public:
    static constexpr short kWidth = 670;
    static constexpr short kHeight = 495;
    double slopeDirection = 0;           // radians; the caller sets it before each opening
    bool slopeDirectionChanged = false;  // set by OK when a new direction was typed

    bool ShowDialog(void* rec, bool editing, bool allSloped);
    // The items the layout moves to and from the record.
    static DlgTable Items();
    void SetItems();
    void ReadItems();
    void GetItems();
    void SetStrIfChg(short index, QM_String const& text) { CDlgRecord::SetStrIfChg(index, text); }
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgTrack(short item);
    // Item 3: the add-on's picture "DlgImg.jpg".
    void MsgUpdate(short item, DGMessageData data);

private:
    // Item 13 read into the direction; flagged when it differs from the one given.
    void ReadDirection();
};
short DiggingDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);
