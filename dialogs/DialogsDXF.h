// The DXF import's layer dialogs: which layers are read and which of them give constraints,
// the drawing unit, the two thinning distances, grouping and the settings of the elements
// made. They edit the reader itself through a pointer: a layer's flags change at the click.
#pragma once
#include "DXFFile.h"
#include "DialogBase.h"

// The reader's settings that the layouts show as plain items; the points' pen is the reader's
// point defaults', through PointData's fields.
template <>
struct DlgFields<DXFFileCls> {
    static constexpr DlgField<DXFFileCls> list[] = {
        {0, &DXFFileCls::distance}, {1, &DXFFileCls::nodeDistance},  {2, &DXFFileCls::unitCount},
        {3, &DXFFileCls::grouping}, {4, &DXFFileCls::constraintPen}, {5, &DXFFileCls::constraintLineType}};
};

// Where a layout puts its items.
struct DXFDlgItems {
    short dialog, heading, importHeader1, importHeader2, constraintHeader1, constraintHeader2, group, groupIcon,
        list, unitLabel, unit, millimetres, inches, distanceHeading, pointDistance, vertexDistance, pointHeading,
        codeLabel, code, number, pointPen, pointPenPicker, constraintHeading, constraintPen, constraintPenPicker,
        lineType, layoutSwitch;
    bool compact;
};

// The list's columns: the import flag, the constraint flag, the name.
constexpr short kDXFColumnImport[2] = {1, 31};
constexpr short kDXFColumnConstraint[2] = {32, 62};
constexpr short kDXFColumnName[2] = {63, 230};
// The icons of the two flag columns.
constexpr short kDXFIconTicked = 32713;
constexpr short kDXFIconEmpty = 32714;
constexpr short kDXFIconGreyed = 32715;

class DXFImportDlg : public CDlgBase {
public:
    DXFFileCls* reader = nullptr;
    // What the next click on a column's header gives every layer.
    bool importToggle = true;
    bool constraintToggle = true;

    void SetItems();
    void GetItems();
    void InitLayers();
    void UpdateState(long layer, short row);
    // `data`: the row (from 1) of a click in the list.
    short MsgClick(short item, DGMessageData data = 0);
    void MsgChange(short item);
    void MsgTrack(short item);
    // The layout's plain items over the reader, and over its point defaults.
    DlgTable Items() const { return values_; }
    DlgTable PointItems() const { return points_; }

protected:
    DXFImportDlg(DXFDlgItems const& items, DlgTable values, DlgTable points)
        : at_(items), values_(values), points_(points)
    {
    }
    bool Show(void* reader, DGDialCallBack callback);
    DXFDlgItems const& at_;

private:
    DlgTable values_;
    DlgTable points_;
};

// Compact layout, dialog 32570.
class CDXFDlg : public DXFImportDlg {
public:
    static constexpr short kWidth = 350;
    static constexpr short kHeight = 563;
    CDXFDlg();
    // True when the dialog ended with OK.
    bool ShowDialog(void* reader);
};
short CDXFDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Extended layout, dialog 32510.
class DxfFileDlg : public DlgPictured<DXFImportDlg> {
public:
    static constexpr short kWidth = 460;
    static constexpr short kHeight = 533;
    DxfFileDlg();
    bool ShowDialog(void* reader);
};
short DxfFileDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// The layer step of the DXF import: the compact layout first, the user may switch. True when
// the user cancelled.
bool DXFFileDlgHandleExit(DXFFileCls& reader);
