// The camera path pair: the distance between two cameras along the path, at most the path's
// length. The layouts keep the value themselves.
#pragma once
#include "DialogBase.h"

class CameraDlgValue : public CDlgBase {
public:
    double distance = 0;
    double maximum = 0;

    // The distance's item in the open layout.
    DlgTable Items() const { return values_; }
    // The distance from the open layout.
    void ReadField();

protected:
    explicit CameraDlgValue(DlgTable values) : values_(values) {}
    // The maximum from `length`, the distance lowered to it.
    void Open(double* length);
    void SetField(short item);
    short Click(short item, short switchItem);

private:
    DlgTable values_;
};

template <>
struct DlgFields<CameraDlgValue> {
    static constexpr DlgField<CameraDlgValue> list[] = {{0, &CameraDlgValue::distance}};
};

// Compact layout, dialog 32558.
class CCameraDlg : public CameraDlgValue {
public:
    static constexpr short kWidth = 275;
    static constexpr short kHeight = 148;

    CCameraDlg();
    bool ShowDialog(double* length);
    void SetItems();
    short MsgClick(short item);
};
short CCameraDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Extended layout, dialog 32522.
class CameraDlg : public CameraDlgValue {
public:
    static constexpr short kWidth = 350;
    static constexpr short kHeight = 150;

    CameraDlg();
    bool ShowDialog(double* length);
    void SetItems();
    short MsgClick(short item);
};
short CameraDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);
