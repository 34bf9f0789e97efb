// The survey-point and constraint-line settings pairs, the point-input palette and the
// five-digit point number that every dialog showing a point code keeps.
#pragma once
#include "DefsRecords.h"
#include "DialogBase.h"

#include "API/UserInterface.h"

template <>
struct DlgFields<PointData> {
    static constexpr DlgField<PointData> list[] = {{0, &PointData::pen},    {1, &PointData::layer},
                                                   {2, &PointData::code},   {3, &PointData::number},
                                                   {4, &PointData::comment}, {5, &PointData::z}};
};

template <>
struct DlgFields<ConstraintData> {
    static constexpr DlgField<ConstraintData> list[] = {
        {0, &ConstraintData::pen}, {1, &ConstraintData::lineType}, {2, &ConstraintData::layer}};
};

constexpr short kPointFlags = 6;
constexpr short kConstraintFlags = 3;

// A point number shows at least this many digits, and no more are read back.
constexpr int kPointNumberDigits = 5;
// A code read from a dialog keeps this many characters.
constexpr int kPointCodeMax = 20;

// The number item and the code item (0: none) of dialog `dialID` in step with `data`:
// mode 0 shows the number, 1 keeps the number item to digits as the user types, 2 reads
// number and code into `data`; other modes do nothing.
void UpdatePointCodeNum(short dialID, short numberItem, short codeItem, short mode, PointData& data);

// Where a point layout puts its items; `items` those it moves to and from the record.
struct PointDlgItems {
    short dialog, zero, codeText, code, number, commentText, penControl, layer, layoutSwitch;
    DlgTable items;
};

// Where a constraint layout puts its controls and the items it moves.
struct ConstraintDlgItems {
    short dialog, lineType, penControl, layer, layoutSwitch;
    DlgTable items;
};

// What both layouts of the point pair, or of the constraint pair, run alike on the open
// layout's items `at_` (its dialog id, controls, switch and layer, and its table).
template <class Record, short kFlagCount, class Items>
class PointDlgPair : public CDlgRecord<Record, kFlagCount> {
public:
    bool ShowDialog(void* rec);
    void ReadItems();
    void GetItems();
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgTrack(short item);

protected:
    PointDlgPair(Items const& at, DGDialCallBack callback) : at_(at), callback_(callback) {}
    // Texts, controls and the record's values.
    void ShowRecord();

private:
    Items const& at_;
    DGDialCallBack callback_;
};
using PointDlgValues = PointDlgPair<PointData, kPointFlags, PointDlgItems>;
using ConstraintDlgValues = PointDlgPair<ConstraintData, kConstraintFlags, ConstraintDlgItems>;
// The point pair's own: the code and the number through the point-number rule.
template <>
void PointDlgValues::ShowRecord();
template <>
void PointDlgValues::ReadItems();
template <>
void PointDlgValues::GetItems();
template <>
void PointDlgValues::MsgChange(short item);
template <>
void ConstraintDlgValues::ShowRecord();

// A layout of the point or constraint pair, with the client size its callback sets.
template <class Values, short kClientWidth, short kClientHeight>
class PointDlgLayout : public Values {
public:
    static constexpr short kWidth = kClientWidth;
    static constexpr short kHeight = kClientHeight;

protected:
    using Values::Values;
};

// Compact point layout, dialog 32555.
class CPtDlg : public PointDlgLayout<PointDlgValues, 315, 303> {
public:
    CPtDlg();
    // The items the layout moves to and from the record.
    static DlgTable Items();
    void SetItems();
};
short CPtDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Extended point layout, dialog 32508.
class PointDlg : public PointDlgLayout<PointDlgValues, 380, 285> {
public:
    PointDlg();
    static DlgTable Items();
    void SetItems();
    // Item 3: the add-on's picture "DlgImg.jpg".
    void MsgUpdate(short item, DGMessageData data);
};
short PointDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Compact constraint layout, dialog 32545.
class CConstrDlg : public PointDlgLayout<ConstraintDlgValues, 375, 278> {
public:
    CConstrDlg();
    static DlgTable Items();
    void SetItems();
};
short CConstrDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Extended constraint layout, dialog 32509.
class ConstraintDlg : public PointDlgLayout<ConstraintDlgValues, 360, 260> {
public:
    ConstraintDlg();
    static DlgTable Items();
    void SetItems();
};
short ConstraintDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// The modeless point-input palette, dialog 32410, working directly on gMain's point record.
class PointsPlt {
public:
    short dialogId = 0;      // 0 while closed
    Int32 enableFlags = 0;   // the windows the palette is active in, as registered
    short layer = 1;         // the layer last accepted in the layer control

    // Opens the palette, or only refreshes its help when it is open.
    void Open(unsigned int flags);
    void SetStrs();
    // gMain's point record into the items; the focus goes to the height.
    void SetItems();
    // Every item into gMain's point record, changed or not; nothing while the palette is closed.
    void GetItems();
    void Update();
    void Close();
    void MsgChange(short item);
    void MsgTrack(short item);
};
extern PointsPlt gPointsPlt;

// The closed state of gPointsPlt, as at start-up.
void PointsPlt_Init();
short PointsPlt_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);
int PointsPlt_Control_CallBack(Int32 referenceID, API_PaletteMessageID messageID, Int64 param);
