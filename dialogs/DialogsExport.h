// The point export settings pair: the destination's name, the order of the plan coordinates
// and whether the modelled surface is written. The layouts edit the exporter itself.
#pragma once
#include "DialogBase.h"

class ExportCls;

// The items of one layout.
struct ExportItems {
    short name, xFirst, yFirst, meshOnly, modified, switchItem;
};

class ExportDlgValues : public CDlgBase {
public:
    ExportCls* exporter = nullptr;

protected:
    void SetFields(ExportItems const& at);
    void ReadFields(ExportItems const& at);
    short Click(ExportItems const& at, short item);
};

// Compact layout, dialog 32567.
class CExpDlg : public ExportDlgValues {
public:
    static constexpr short kWidth = 315;
    static constexpr short kHeight = 293;

    bool ShowDialog(void* exporter);
    void SetItems();
    void GetItems();
    short MsgClick(short item);
};
short CExpDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Extended layout, dialog 32514.
class ExportDlg : public DlgPictured<ExportDlgValues> {
public:
    static constexpr short kWidth = 425;
    static constexpr short kHeight = 263;

    bool ShowDialog(void* exporter);
    void SetItems();
    void GetItems();
    short MsgClick(short item);
};
short ExportDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);
