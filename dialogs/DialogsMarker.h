// The spot-height marker pair: symbol kind, sizes, pens, text angle and font, which of level,
// code and comment the markers show, the net of level markers and its steps, the layer.
#pragma once
#include "DefsRecords.h"
#include "DialogBase.h"

template <>
struct DlgFields<MarkerData> {
    static constexpr DlgField<MarkerData> list[] = {
        {0, &MarkerData::net},         {1, &MarkerData::layer},      {2, &MarkerData::type},
        {3, &MarkerData::markerSize},  {4, &MarkerData::markerPen},  {5, &MarkerData::textAngle},
        {6, &MarkerData::textPen},     {7, &MarkerData::font},       {8, &MarkerData::textSize},
        {9, &MarkerData::italic},      {10, &MarkerData::showLevel}, {11, &MarkerData::showCode},
        {12, &MarkerData::showComment}, {13, &MarkerData::stepX},    {14, &MarkerData::stepY},
        {15, &MarkerData::active}};
};

constexpr short kMarkerDlgFlags = 16;

// The show option (1 to 7) of the three show switches, and back.
short MarkerShowOption(MarkerData const& rec);
void MarkerSetShowOption(MarkerData& rec, short option);

// The items of one layout that the shared code reads and writes; `items` those it moves to
// and from the record.
struct MarkerItems {
    short firstKind, lastKind;  // radio items of kinds 1 and up
    short textPen, markerPen, font, layer;
    short active;  // 0: not shown
    DlgTable items;
};

class MarkerDlgValues : public CDlgRecord<MarkerData, kMarkerDlgFlags> {
public:
    bool onTerrain = false;
    bool editing = false;
    bool pointsOnly = false;
    bool kindPicked = false;  // the user chose a kind in this layout

protected:
    void Open(void* rec, bool terrain, bool edit, bool points);
    // Editing with at least one level marker: the show and net fields are left alone.
    bool LevelEdit() const { return editing && !pointsOnly; }
    void SetCommon(MarkerItems const& at);
    void ReadCommon(MarkerItems const& at);
    // The common fields that differ into the caller's record, with their flags.
    void FillCommon(MarkerItems const& at);
    void Change(MarkerItems const& at, short item);
    void Track(MarkerItems const& at, short item);
};

// Compact layout, dialog 32551.
class CMarkDlg : public MarkerDlgValues {
public:
    static constexpr short kWidth = 350;
    static constexpr short kHeight = 403;

    bool ShowDialog(void* rec, bool terrain, bool edit, bool points);
    // The items the layout moves to and from the record.
    static DlgTable Items();
    void SetItems();
    void ReadItems();
    void GetItems();
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgTrack(short item);
};
short CMarkDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Extended layout, dialog 32518.
class MarkerDlg : public MarkerDlgValues {
public:
    static constexpr short kWidth = 460;
    static constexpr short kHeight = 522;

    bool ShowDialog(void* rec, bool terrain, bool edit, bool points);
    // The items the layout moves to and from the record.
    static DlgTable Items();
    void SetItems();
    void ReadItems();
    void GetItems();
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgTrack(short item);
    void MsgUpdate(short item, DGMessageData data);

private:
    void EnableSteps(bool on);
};
short MarkerDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);
