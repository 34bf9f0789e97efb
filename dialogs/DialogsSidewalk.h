// The sidewalk settings pair: thickness, resolution, materials, display, pens, name and layer;
// the extended layout also shows the band's width, typed only when it comes from the store.
#pragma once
#include "DefsRecords.h"
#include "DialogBase.h"

template <>
struct DlgFields<SideWalkData> {
    static constexpr DlgField<SideWalkData> list[] = {
        {0, &SideWalkData::layer},      {1, &SideWalkData::name},          {2, &SideWalkData::material},
        {3, &SideWalkData::fillMaterial}, {4, &SideWalkData::cutMaterial}, {5, &SideWalkData::resolution},
        {6, &SideWalkData::thickness},  {7, &SideWalkData::show2D},        {8, &SideWalkData::pen2D},
        {9, &SideWalkData::pen3D}};
};

constexpr short kSidewalkFlags = 11;

// What both layouts carry beside the record: the width shown, whether it comes from the store
// (and may be typed), whether selected sidewalks are edited.
class SidewalkDlgValues : public CDlgRecord<SideWalkData, kSidewalkFlags> {
public:
    double width = 0.1;
    bool widthFromStore = false;
    bool editing = false;

protected:
    // The record `rec` taken; false, and nothing taken, without one.
    bool Open(void* rec, bool fromStore, bool edit);
};

// Compact layout, dialog 32552.
class CSWDlg : public SidewalkDlgValues {
public:
    static constexpr short kWidth = 370;
    static constexpr short kHeight = 460;

    // The caller's SideWalkData, whether the width comes from the store, whether editing.
    bool ShowDialog(void* rec, bool widthFromStore, bool editing);
    // The items the layout moves to and from the record.
    static DlgTable Items();
    void SetItems();
    void ReadItems();
    void GetItems();
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgTrack(short item);
};
short CSWDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Extended layout, dialog 32515.
class SideWalkDlg : public SidewalkDlgValues {
public:
    static constexpr short kWidth = 460;
    static constexpr short kHeight = 475;

    bool ShowDialog(void* rec, bool widthFromStore, bool editing);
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
short SideWalkDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);
