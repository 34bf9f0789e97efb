// The bridge settings dialog, compact layout: thickness and width, the borders and railings of
// both sides, materials, pens with the fill preview, ID and layer, and in the Windows variant
// the railway options.
#pragma once
#include "DefsRecords.h"
#include "DialogBase.h"

#include "QM_BuildVariant.h"

template <>
struct DlgFields<BridgeData> {
    static constexpr DlgField<BridgeData> list[] = {
        {0, &BridgeData::pen3D},
        {1, &BridgeData::material},
        {2, &BridgeData::roadMaterial},
        {3, &BridgeData::sidewalkMaterial},
        {4, &BridgeData::roadWidth},
        {5, &BridgeData::position},
        {6, &BridgeData::fill},
        {7, &BridgeData::fillPen},
        {8, &BridgeData::fillBackgroundPen},
        {9, &BridgeData::pen2D},
        {10, &BridgeData::layer},
        {11, &BridgeData::name},
        {12, &BridgeData::thickness},
        {13, &BridgeData::leftSidewalk},
        {14, &BridgeData::rightSidewalk},
        {15, &BridgeData::leftSidewalkWidth},
        {16, &BridgeData::leftSidewalkThickness},
        {17, &BridgeData::rightSidewalkWidth},
        {18, &BridgeData::rightSidewalkThickness},
        {19, &BridgeData::leftRailing},
        {20, &BridgeData::rightRailing}};
};

constexpr short kBridgeDlgFlags = kv::kHasRailway ? 25 : 21;

// Dialog 32579. The bridge dialog the user sees: it has no layout switch.
class CBridgeDlg : public CDlgRecord<BridgeData, kBridgeDlgFlags> {
public:
    static constexpr short kWidth = 760;
    static constexpr short kHeight = 530;

    bool railwayLocked = false;

    // The caller's BridgeData; with `railwayLock` the railway items are shown but not changed.
    bool ShowDialog(void* rec, bool railwayLock);
    // The items the layout moves to and from the record.
    static DlgTable Items();
    void SetItems();
    void ReadItems();
    void GetItems();
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgTrack(short item);
};
short CBridgeDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);
