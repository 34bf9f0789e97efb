// The wall settings pair: height, thickness, the side of the line, 3D pen, material and
// resolution, the plan fill previewed in its pens' colours, ID and layer.
#pragma once
#include "DefsRecords.h"
#include "DialogBase.h"

template <>
struct DlgFields<WallData> {
    static constexpr DlgField<WallData> list[] = {
        {0, &WallData::pen3D},  {1, &WallData::material},          {2, &WallData::thickness},
        {3, &WallData::position}, {4, &WallData::fill},            {5, &WallData::fillPen},
        {6, &WallData::fillBackgroundPen}, {7, &WallData::pen2D}, {8, &WallData::layer},
        {9, &WallData::name},   {10, &WallData::height},           {11, &WallData::resolution}};
};

constexpr short kWallDlgFlags = 12;

// The side radios: "left", "right", and "middle" for any other text.
short WallSideRadio(QM_String const& side, short left, short middle, short right);
QM_String WallSideOfRadios(short dialID, short left, short right);

class WallDlgValues : public CDlgRecord<WallData, kWallDlgFlags> {
public:
    // The items of one layout; `items` those it moves to and from the record.
    struct Items {
        short left, middle, right, material, fill, layer, idText, switchItem;
        DlgPenPair const* pens;  // the pens with their fill preview slots
        size_t penCount;
        DlgTable items;
    };

protected:
    void SetCommonItems(Items const& it);
    void ReadCommonItems(Items const& it);
};

// Compact layout, dialog 32550.
class CWallDlg : public WallDlgValues {
public:
    static constexpr short kWidth = 390;
    static constexpr short kHeight = 475;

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
short CWallDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Extended layout, dialog 32512.
class WallDlg : public WallDlgValues {
public:
    static constexpr short kWidth = 460;
    static constexpr short kHeight = 490;

    bool ShowDialog(void* rec);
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
short WallDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);
