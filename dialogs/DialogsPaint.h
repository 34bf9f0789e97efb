// The coloured-area settings pair: display, layer, ID, offset and resolution of the painter
// and, when the caller passes them, its areas as a list whose selected row is edited in place
// (material, fill, pens, level difference) and whose existing rows can be marked for deletion.
#pragma once
#include "DefsRecords.h"
#include "DialogBase.h"
#include "ObjectLP.h"

#include "QM_List.h"

#include <cstdint>

template <>
struct DlgFields<PaintData> {
    static constexpr DlgField<PaintData> list[] = {{0, &PaintData::show2D}, {1, &PaintData::layer},
                                                   {2, &PaintData::name},   {3, &PaintData::offset},
                                                   {4, &PaintData::resolution}, {5, &PaintData::showID}};
};

constexpr short kPaintFlags = 6;

// One row of the area list.
struct PaintAttrs {
    std::int64_t number = 0;  // from 1
    short material = 0;
    short fill = 0;
    short contourPen = 0;
    short fillPen = 0;
    short backgroundPen = 0;  // 0: no background
    double heightOffset = 0;
};

// The list's columns.
constexpr short kPaintColumns = 17;
constexpr short kPaintDeleteColumn = 17;
constexpr short kPaintColumnBounds[kPaintColumns][2] = {
    {5, 30},    {36, 58},   {59, 149},  {165, 185}, {186, 232}, {233, 253}, {259, 281}, {282, 314}, {315, 335},
    {341, 363}, {364, 396}, {397, 417}, {423, 445}, {446, 478}, {479, 499}, {504, 569}, {574, 594}};
// The delete mark's icons.
constexpr short kPaintMarkSet = 32713;
constexpr short kPaintMarkClear = 32714;

// Where a layout puts its items; the row editors follow `firstEditor` in the order material,
// fill, contour pen number and control, fill pen number and control, background pen number and
// control, level difference. `items`: those it moves to and from the record.
struct PaintDlgItems {
    short dialog, layer, idLabel, list, firstEditor, switchItem;
    bool compact;
    DlgTable items;
};

class PaintDlgBase : public CDlgRecord<PaintData, kPaintFlags> {
public:
    QM_List<PaintAttrs> attrs;
    long* existingCount = nullptr;  // null: every row is an existing area
    bool showList = false;
    QM_List<PaintInfo> areas;
    short material = 0;             // the last area's, for the next new ones
    double levelDifference = 0;
    QM_List<bool> deleteFlags;      // one per area

    // The caller's areas (a QM_List<PaintInfo>, may be null), the number of them that exist
    // already (may be null) and whether the list is shown.
    void SetData(void* areaList, long* existing, bool showAreas);
    void SetPaintDel(QM_List<bool>& flags);

    bool ShowDialog(void* rec);
    void SetItems();
    void ReadItems();
    void GetItems();
    // `data`: the row (from 1) of a click in the list.
    short MsgClick(short item, long long data = 0);
    void MsgChange(short item);
    void MsgTrack(short item);
    void MsgUpdate(short item, DGMessageData data);

    void FillAttrs();
    void FillList();
    void UpdIndex(short const& row);
    void UpdMaterial(short const& row);
    void UpdPenCnt(short const& row);
    void UpdPenFill(short const& row);
    void UpdPenBkg(short const& row);
    void UpdElevation(short const& row);
    void UpdDelCB(short const& row);
    // The rows' values back into the areas, the last area's material and level difference taken.
    void UpdFromAttrs();

protected:
    PaintDlgBase(PaintDlgItems const& items, DGDialCallBack callback) : at_(items), callback_(callback) {}

private:
    // Whether the row may be marked for deletion: only areas that existed before.
    bool Markable(short row) const;
    // The marks as the rows hold them, into the delete flags.
    void ReadMarks();
    short Editor(short k) const { return short(at_.firstEditor + k); }
    PaintAttrs* Selected(short& row);

    PaintDlgItems const& at_;
    DGDialCallBack callback_;
};

// Compact layout, dialog 32562.
class CPaintDlg : public PaintDlgBase {
public:
    static constexpr short kWidth = 640;
    static constexpr short kHeight = 439;
    CPaintDlg();
    // The items the layout moves to and from the record.
    static DlgTable Items();
};
short CPaintDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Extended layout, dialog 32511.
class PaintDlg : public PaintDlgBase {
public:
    static constexpr short kWidth = 750;
    static constexpr short kHeight = 425;
    PaintDlg();
    // The items the layout moves to and from the record.
    static DlgTable Items();
};
short PaintDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);
