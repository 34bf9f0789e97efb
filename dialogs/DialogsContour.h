// The contour-line settings pair: altitude range and equidistance of the lines, the optional
// primary lines, the display switches, pens, line type and layer of the contour-line object.
#pragma once
#include "DefsRecords.h"
#include "DialogBase.h"

template <>
struct DlgFields<ContourLineData> {
    static constexpr DlgField<ContourLineData> list[] = {
        {0, &ContourLineData::minLevel},  {1, &ContourLineData::maxLevel},    {2, &ContourLineData::interval},
        {3, &ContourLineData::layer},     {4, &ContourLineData::lineType},    {5, &ContourLineData::pen},
        {6, &ContourLineData::show2D},    {7, &ContourLineData::show3D},      {8, &ContourLineData::showSection},
        {9, &ContourLineData::mainLines}, {10, &ContourLineData::mainPen},    {11, &ContourLineData::mainPeriod}};
};

constexpr short kContourLineFlags = 27;

// The items of one contour-line layout that both run alike: the range, the equidistance, the
// primary lines' box, the controls, the primary lines' items from `mainFirst` to `mainLast`,
// `lastLocked` disabled with the range when several lines are edited; `items` those the layout
// moves to and from the record.
struct ContourLayoutItems {
    short first, final, equidistance, main, lineType, pen, mainPen, periodText, period, mainFirst, mainLast,
        lastLocked;
    DlgTable items;
};

// What both layouts share: the terrain's height range and the proposal of it as the range.
class ContourDlgValues : public CDlgRecord<ContourLineData, kContourLineFlags> {
public:
    double lowest = 0;
    double highest = 0;
    bool propose = false;

protected:
    void Open(void* rec, double* low, double* high, bool proposal);
    // The range (proposed or from the record, bounded by the terrain's), swapped when reversed.
    void SetRange(short first, short final);
    void SwapIfReversed(short first, short final);
    // OK: the layer check, and an equidistance above 0.
    short OKClick(short layerItem, short equidistance);
    // The controls bound, the record into the items, the range set.
    void Fill(ContourLayoutItems const& at);
    // The primary lines' items as the record has them, the range locked when several lines
    // are edited.
    void EnableAtOpening(ContourLayoutItems const& at);
    void EnableMain(ContourLayoutItems const& at, bool on);
    void Change(ContourLayoutItems const& at, short item);
};

// Compact layout, dialog 32549.
class CCLDlg : public ContourDlgValues {
public:
    static constexpr short kWidth = 360;
    static constexpr short kHeight = 458;

    bool ShowDialog(void* rec, double* low, double* high, bool proposal);
    // The items the layout moves to and from the record.
    static DlgTable Items();
    void SetItems();
    void ReadItems();
    void GetItems();
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgTrack(short item);
    void Enable();
    void Disable();
};
short CCLDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Extended layout, dialog 32506.
class ContourLineDlg : public ContourDlgValues {
public:
    static constexpr short kWidth = 460;
    static constexpr short kHeight = 460;

    bool ShowDialog(void* rec, double* low, double* high, bool proposal);
    // The items the layout moves to and from the record.
    static DlgTable Items();
    void SetItems();
    void ReadItems();
    void GetItems();
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgTrack(short item);
    void MsgUpdate(short item, DGMessageData data);
    void Enable();
    void Disable();
};
short ContourLineDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// The pair for survey points and constraints made from drawn contour lines: their altitude,
// the pens of points and constraints, the constraints' line type and the layer of both.
template <>
struct DlgFields<ContourLineElemsData> {
    static constexpr DlgField<ContourLineElemsData> list[] = {{0, &ContourLineElemsData::elevation},
                                                             {1, &ContourLineElemsData::pointPen},
                                                             {2, &ContourLineElemsData::constraintPen},
                                                             {3, &ContourLineElemsData::constraintLineType},
                                                             {4, &ContourLineElemsData::layer}};
};

constexpr short kContourElemsFlags = 5;

// The controls of one layout of the pair and the items it moves.
struct ContourElemsItems {
    short pointPen, constraintPen, lineType, layer, switchItem;
    DlgTable items;
};

class ContourElemsDlgValues : public CDlgRecord<ContourLineElemsData, kContourElemsFlags> {
protected:
    void SetFields(ContourElemsItems const& at);
    void ReadFields(ContourElemsItems const& at);
    void Change(ContourElemsItems const& at, short item);
    void Track(ContourElemsItems const& at, short item);
};

// Compact layout, dialog 32566.
class CCLElemsDlg : public ContourElemsDlgValues {
public:
    static constexpr short kWidth = 350;
    static constexpr short kHeight = 334;

    bool ShowDialog(void* rec);
    // The items the layout moves to and from the record.
    static DlgTable Items();
    void SetItems();
    void ReadItems();
    void GetItems();
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgTrack(short item);
};
short CCLElemsDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Extended layout, dialog 32507.
class ContourLineElemsDlg : public ContourElemsDlgValues {
public:
    static constexpr short kWidth = 460;
    static constexpr short kHeight = 353;

    bool ShowDialog(void* rec);
    // The items the layout moves to and from the record.
    static DlgTable Items();
    void SetItems();
    void ReadItems();
    void GetItems();
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgTrack(short item);
    void MsgUpdate(short item, DGMessageData data);
};
short ContourLineElemsDlg_CallBack(short message, short dialID, short item, DGUserData userData,
                                   DGMessageData data);
