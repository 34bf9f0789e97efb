// A small dialog pair that exists only for the tests: a record of a short, an angle, a text
// and a layer, edited by a compact layout (without the angle) and an extended one, both with
// a layout switch in either variant. Its layouts are PairLayouts.json beside this file.
#pragma once
#include "AddonSession.h"
#include "DialogBase.h"
#include "QM_Dialogs.h"

#include "API/UserInterface.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

struct PairData {
    short count = 0;   // 0
    double angle = 0;  // 1, radians
    QM_String name;    // 2
    short layer = 0;   // 3
};

template <>
struct DlgFields<PairData> {
    static constexpr DlgField<PairData> list[] = {
        {0, &PairData::count}, {1, &PairData::angle}, {2, &PairData::name}, {3, &PairData::layer}};
};

namespace pair {

constexpr short kCompactId = 32590;
constexpr short kExtendedId = 32591;
constexpr short kFlagCount = 4;
constexpr short kSwitch = 7;
constexpr short kLayerItem = 6;
constexpr QM_Long kTitle = 15;
// Items of the compact layout; the extended one has the count in 3 and the angle in 4.
constexpr short kCompactCount = 4;
constexpr short kExtendedCount = 3;
constexpr short kExtendedAngle = 4;
constexpr short kName = 5;

inline void BindLayer(short dialID)
{
    API_UCCallBackType ucb{APIUserControlType_Layer, dialID, kLayerItem};
    (void)ACAPI_Interface_SetUserControlCallBack(&ucb);
}

}  // namespace pair

short CPairDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);
short PairDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

class CPairDlg : public CDlgRecord<PairData, pair::kFlagCount> {
public:
    static constexpr short kWidth = 240;
    static constexpr short kHeight = 140;

    bool ShowDialog(void* rec)
    {
        if (!rec)
            return false;
        Begin(rec);
        return DlgRunModal(*this, pair::kCompactId, QM_GuardDialog<CPairDlg_CallBack>);
    }
    void SetItems()
    {
        DlgSetStdTexts(dialogId, pair::kTitle);
        DGSetItemText(dialogId, kDlgItemHeader, DlgHeaderText());
        pair::BindLayer(dialogId);
        DGSetItemValLong(dialogId, pair::kCompactCount, record->count);
        DGSetItemText(dialogId, pair::kName, QM_ToUniString(record->name));
        DGSetItemValLong(dialogId, pair::kLayerItem, record->layer);
    }
    void ReadItems()
    {
        work.count = short(DGGetItemValLong(dialogId, pair::kCompactCount));
        work.name = QM_Dialog::GetText(dialogId, pair::kName);
        work.layer = short(DGGetItemValLong(dialogId, pair::kLayerItem));
    }
    // Compares the whole working copy in one step.
    void GetItems()
    {
        ReadItems();
        FillShown({0, 2, 3});
    }
    short MsgClick(short item) { return DlgStdClick(*this, item, pair::kSwitch, pair::kLayerItem); }
};

class PairDlg : public CDlgRecord<PairData, pair::kFlagCount> {
public:
    static constexpr short kWidth = 300;
    static constexpr short kHeight = 180;

    bool ShowDialog(void* rec)
    {
        if (!rec)
            return false;
        Begin(rec);
        return DlgRunModal(*this, pair::kExtendedId, QM_GuardDialog<PairDlg_CallBack>);
    }
    void SetItems()
    {
        DlgSetStdTexts(dialogId, pair::kTitle);
        pair::BindLayer(dialogId);
        DGSetItemValLong(dialogId, pair::kExtendedCount, record->count);
        DGSetItemValDouble(dialogId, pair::kExtendedAngle, record->angle * kDlgRadToDeg);
        DGSetItemText(dialogId, pair::kName, QM_ToUniString(record->name));
        DGSetItemValLong(dialogId, pair::kLayerItem, record->layer);
    }
    void ReadItems()
    {
        work.count = short(DGGetItemValLong(dialogId, pair::kExtendedCount));
        work.angle = DGGetItemValDouble(dialogId, pair::kExtendedAngle) * kDlgDegToRad;
        work.name = QM_Dialog::GetText(dialogId, pair::kName);
        work.layer = short(DGGetItemValLong(dialogId, pair::kLayerItem));
    }
    // Field by field.
    void GetItems()
    {
        ReadItems();
        SetShrtIfChg(0, work.count);
        SetDblIfChg(1, DGGetItemValDouble(dialogId, pair::kExtendedAngle), true);
        SetStrIfChg(2, work.name);
        SetShrtIfChg(3, work.layer);
    }
    short MsgClick(short item) { return DlgStdClick(*this, item, pair::kSwitch, pair::kLayerItem); }
};

inline short CPairDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<CPairDlg>(message, dialID, item, userData, data);
}

inline short PairDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<PairDlg>(message, dialID, item, userData, data);
}

namespace kvtest {

// The add-on's resources with the test pair's layouts.
class PairSession : public AddonSession {
public:
    PairSession()
    {
        std::ifstream in(std::string(KV_SOURCE_DIR) + "/tests/dialogs/PairLayouts.json");
        nlohmann::json all = nlohmann::json::parse(KV_AddonResources());
        all.push_back({{"file", "PairLayouts.json"}, {"content", nlohmann::json::parse(in)}});
        std::string error;
        EXPECT_TRUE(LoadAddonResources(all.dump().c_str(), &error)) << error;
    }
};

}  // namespace kvtest
