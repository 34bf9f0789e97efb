// The road settings pair (slopes, extensions, materials, resolution, display, obstacles, name,
// layer, and beside the record the road's width and the side of the drawn polyline) and the
// cross-section settings pair.
#pragma once
#include "DefsRecords.h"
#include "DialogBase.h"

template <>
struct DlgFields<RoadData> {
    static constexpr DlgField<RoadData> list[] = {
        {0, &RoadData::layer},          {1, &RoadData::leftCutAngle},      {2, &RoadData::rightCutAngle},
        {3, &RoadData::leftFillAngle},  {4, &RoadData::rightFillAngle},    {5, &RoadData::name},
        {6, &RoadData::roadMaterial},   {7, &RoadData::fillMaterial},      {8, &RoadData::cutMaterial},
        {9, &RoadData::resolution},     {10, &RoadData::show2D},           {11, &RoadData::pen2D},
        {12, &RoadData::pen3D},         {13, &RoadData::obstacleShow2D},   {14, &RoadData::obstaclePen},
        {15, &RoadData::obstacleLineType}, {16, &RoadData::cutExtension},  {17, &RoadData::fillExtension}};
};

constexpr short kRoadFlags = 18;

// What both road layouts carry beside the record; the caller sets the width, the side and
// whether the side may be chosen before each opening, and reads them back afterwards.
class RoadDlgValues : public CDlgRecord<RoadData, kRoadFlags> {
public:
    double roadWidth = 0;
    bool widthEditable = false;
    bool editing = false;
    short roadSide = 2;

protected:
    // The record `rec` taken; false, and nothing taken, without one.
    bool Open(void* rec, bool width, bool edit);
    // Item 8 enabled only for a width that may be typed; item 7 then keeps its picture.
    void SetWidth();
};

// Compact layout, dialog 32554.
class CRoadDlg : public RoadDlgValues {
public:
    static constexpr short kWidth = 630;
    static constexpr short kHeight = 450;
    bool roadSideEnabled = true;

    // The caller's RoadData, whether the width may be typed, whether selected roads are edited.
    bool ShowDialog(void* rec, bool widthEditable, bool editing);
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
short CRoadDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Extended layout, dialog 32504.
class RoadDlg : public RoadDlgValues {
public:
    static constexpr short kWidth = 670;
    static constexpr short kHeight = 495;

    bool ShowDialog(void* rec, bool widthEditable, bool editing);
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
};
short RoadDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// The side radio of the compact layout that stands for global side `side` (1, 2, any other
// for 3), and the side a radio stands for; the Windows layout numbers them its own way.
short RoadSideRadio(short side);
short RoadSideOfRadio(short item);

// --- Cross sections ------------------------------------------------------------------------------

template <>
struct DlgFields<SectionData> {
    static constexpr DlgField<SectionData> list[] = {
        {0, &SectionData::layer},        {1, &SectionData::bottomLevel},   {2, &SectionData::straightPen},
        {3, &SectionData::curvePen},     {4, &SectionData::terrainPen},    {5, &SectionData::leadingLineType},
        {6, &SectionData::leadingPen},   {7, &SectionData::gridLineType},  {8, &SectionData::gridPen},
        {9, &SectionData::font},         {10, &SectionData::textSize},     {11, &SectionData::textPen},
        {12, &SectionData::showPlan},    {13, &SectionData::showLeft},     {14, &SectionData::showRight},
        {15, &SectionData::flipLeft},    {16, &SectionData::flipRight}};
};

constexpr short kSectionFlags = 17;

// Both section layouts show the same items under the same numbers; only the frame, the layer
// picker and the switch differ.
class SectionDlgValues : public CDlgRecord<SectionData, kSectionFlags> {
public:
    // The font (index 9) stored when it differs, with its flag; any other index up to 16 only
    // flagged when the text is not empty.
    void SetStrIfChg(short index, QM_String const& text);

protected:
    void SetCommon(short layerItem);
    void ReadCommon(short layerItem);
    void GetCommon(short layerItem);
    void ChangeCommon(short item);
    void TrackCommon(short item);
};

// Compact layout, dialog 32556.
class CSectDlg : public SectionDlgValues {
public:
    static constexpr short kWidth = 565;
    static constexpr short kHeight = 513;

    bool ShowDialog(void* rec);
    void SetItems();
    void ReadItems();
    void GetItems();
    short MsgClick(short item);
    void MsgChange(short item) { ChangeCommon(item); }
    void MsgTrack(short item) { TrackCommon(item); }
};
short CSectDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Extended layout, dialog 32520.
class SectionDlg : public SectionDlgValues {
public:
    static constexpr short kWidth = 670;
    static constexpr short kHeight = 435;

    bool ShowDialog(void* rec);
    void SetItems();
    void ReadItems();
    void GetItems();
    short MsgClick(short item);
    void MsgChange(short item) { ChangeCommon(item); }
    void MsgTrack(short item) { TrackCommon(item); }
    void MsgUpdate(short item, DGMessageData data);
};
short SectionDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);
