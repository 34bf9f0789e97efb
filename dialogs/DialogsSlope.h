// The slope-range settings pair: six strictly increasing limits in percent cutting the
// slopes into seven classes, a pen for each class, the legend and the display switches.
#pragma once
#include "DefsRecords.h"
#include "DialogBase.h"

// The fields of the record that are single members; limits (0 to 5) and class pens (6 to
// 12) are arrays and are handled by the dialogs themselves.
template <>
struct DlgFields<SlopeRangeData> {
    static constexpr DlgField<SlopeRangeData> list[] = {
        {13, &SlopeRangeData::show3D},   {14, &SlopeRangeData::lift},      {15, &SlopeRangeData::textA},
        {16, &SlopeRangeData::textB},    {17, &SlopeRangeData::textC},     {18, &SlopeRangeData::font},
        {19, &SlopeRangeData::textSize}, {20, &SlopeRangeData::textPen},   {21, &SlopeRangeData::framePen},
        {22, &SlopeRangeData::showZeros}, {23, &SlopeRangeData::layer},    {24, &SlopeRangeData::show2D}};
};

constexpr short kSlopeDlgFlags = 25;

// Flags of the limits and class pens that differ between the two records.
void SlopeArrayChanges(SlopeRangeData const& original, SlopeRangeData const& record, bool (&flags)[kSlopeDlgFlags]);

// The items of one layout that differ between the two; `items` those it moves to and from
// the record.
struct SlopeItems {
    short show3D, lift, textA, textB, textC, font, textPen;
    short framePen;  // 0: not shown
    DlgTable items;
};

// What both layouts share: the range table, its correction and the fields by item.
class SlopeDlgValues : public CDlgRecord<SlopeRangeData, kSlopeDlgFlags> {
public:
    short accepted[6] = {};  // the last limits in strictly increasing order

    // Items 19 to 24 read; in order they become the accepted limits, else the items return
    // to the accepted ones with an alert.
    void CorrectRanges();

protected:
    void Open(void* rec);
    void SetFields(SlopeItems const& at);
    void ReadFields(SlopeItems const& at);
    // The fields of the layout into the caller's record, with their flags.
    void FillFields(SlopeItems const& at);
    void Change(SlopeItems const& at, short item);
    void Track(SlopeItems const& at, short item);
};

// Compact layout, dialog 32548.
class CSlopeDlg : public SlopeDlgValues {
public:
    static constexpr short kWidth = 700;
    static constexpr short kHeight = 403;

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
short CSlopeDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Extended layout, dialog 32537.
class SlopeRangeDlg : public SlopeDlgValues {
public:
    static constexpr short kWidth = 480;
    static constexpr short kHeight = 741;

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
short SlopeRangeDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);
