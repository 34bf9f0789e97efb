// The basin settings pair: pens, material, line type, fill, name and layer.
#pragma once
#include "DefsRecords.h"
#include "DialogBase.h"

template <>
struct DlgFields<Basin::BasinData> {
    static constexpr DlgField<Basin::BasinData> list[] = {
        {0, &Basin::BasinData::pen3D},    {1, &Basin::BasinData::material},          {2, &Basin::BasinData::pen2D},
        {3, &Basin::BasinData::lineType}, {4, &Basin::BasinData::fill},              {5, &Basin::BasinData::fillPen},
        {6, &Basin::BasinData::fillBackgroundPen}, {7, &Basin::BasinData::showFill}, {8, &Basin::BasinData::layer},
        {9, &Basin::BasinData::name}};
};

constexpr short kBasinFlags = 11;

// Where one layout keeps each control; both layouts share everything else. `items`: those it
// moves to and from the record.
struct BasinDlgItems {
    short pen3D, pen3DPicker, material, pen2D, pen2DPicker, lineType, fill, backPen, backPenPicker, fillPen,
        fillPenPicker, idText, layer, switchItem;
    DlgTable items;
};

class BasinDlgValues : public CDlgRecord<Basin::BasinData, kBasinFlags> {
public:
    void ReadItems();
    void GetItems();
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgTrack(short item);

protected:
    explicit BasinDlgValues(BasinDlgItems const& it) : items(it) {}
    // Texts, controls and the record's values: what both layouts show alike.
    void ShowRecord();
    BasinDlgItems const& items;
};

// Compact layout, dialog 32559.
class CBasinDlg : public BasinDlgValues {
public:
    static constexpr short kWidth = 350;
    static constexpr short kHeight = 449;

    CBasinDlg();
    // The items the layout moves to and from the record.
    static DlgTable Items();
    // The caller's Basin::BasinData; true on OK.
    bool ShowDialog(void* rec);
    void SetItems();
};
short CBasinDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Extended layout, dialog 32516.
class BasinDlg : public BasinDlgValues {
public:
    static constexpr short kWidth = 460;
    static constexpr short kHeight = 425;

    BasinDlg();
    // The items the layout moves to and from the record.
    static DlgTable Items();
    bool ShowDialog(void* rec);
    void SetItems();
    // Item 3: the add-on's picture "DlgImg.jpg".
    void MsgUpdate(short item, DGMessageData data);
};
short BasinDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);
