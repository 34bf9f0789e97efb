// The outline settings pair: the outline fill's pens, fill, line type, layer and name, and for
// the outline input its type (polygon or rectangle) and the search corridor (width, angle).
#pragma once
#include "DefsRecords.h"
#include "DialogBase.h"

template <>
struct DlgFields<OutlineData> {
    static constexpr DlgField<OutlineData> list[] = {
        {0, &OutlineData::contourPen}, {1, &OutlineData::fillPen}, {2, &OutlineData::backgroundPen},
        {3, &OutlineData::fill},       {4, &OutlineData::lineType}, {5, &OutlineData::layer},
        {6, &OutlineData::name}};
};

constexpr short kOutlineFlags = 7;

// What both layouts carry beside the record: read back by the caller after OK or a switch.
class OutlineDlgValues : public CDlgRecord<OutlineData, kOutlineFlags> {
public:
    bool polyMode = true;       // radio 7 chosen; false: radio 8
    double width = 0;           // the corridor's full width
    double angleDegrees = 0;    // the corridor's angle as shown
    bool typeSelectable = true;
    bool corridorLocked = false;

protected:
    void Open(bool selectable, bool locked, void* rec, double const& w, double const& angle, bool poly);
    // Radios, width and angle as the callers' table enables them, with their values.
    void SetCorridor(short widthItem, short angleItem);
    void ReadCorridor(short widthItem, short angleItem);
};

// Compact layout, dialog 32546.
class COutDlg : public OutlineDlgValues {
public:
    static constexpr short kWidth = 350;
    static constexpr short kHeight = 408;

    // Type selectable, corridor locked, the caller's OutlineData, width, angle in radians,
    // outline type; true on OK.
    bool ShowDialog(bool selectable, bool locked, void* rec, double const& w, double const& angle, bool poly);
    // The items the layout moves to and from the record.
    static DlgTable Items();
    void SetItems();
    void ReadItems();
    void GetItems();
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgTrack(short item);
};
short COutDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Extended layout, dialog 32502.
class OutlineDlg : public OutlineDlgValues {
public:
    static constexpr short kWidth = 460;
    static constexpr short kHeight = 515;

    bool ShowDialog(bool selectable, bool locked, void* rec, double const& w, double const& angle, bool poly);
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
short OutlineDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

