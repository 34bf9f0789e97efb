// The tree settings pair (geometry, branches and depth, trunk and leaf styles and materials,
// the 2D symbol, the layer, saving and loading settings as library parts) and the tree's 2D
// symbol pair (symbol type, pens, shadow, text).
#pragma once
#include "DialogBase.h"
#include "TreeData.h"

#include "QM_File.h"
#include "QM_LibPartSection.h"
#include "QM_List.h"

template <>
struct DlgFields<TreeData> {
    static constexpr DlgField<TreeData> list[] = {
        {0, &TreeData::branches},          {1, &TreeData::branchesSlider},   {2, &TreeData::depth},
        {3, &TreeData::depthSlider},       {4, &TreeData::trunkMaterial},    {5, &TreeData::leafMaterial},
        {6, &TreeData::doubled},           {7, &TreeData::layer},            {8, &TreeData::symbolType},
        {9, &TreeData::crownPen},          {10, &TreeData::outlinePen},      {11, &TreeData::shadowPen},
        {12, &TreeData::shadowPen2},       {13, &TreeData::crownPenNumber},  {14, &TreeData::outlinePenNumber},
        {15, &TreeData::shadowPenNumber},  {16, &TreeData::shadowPen2Number}, {17, &TreeData::sun},
        {18, &TreeData::showText},         {19, &TreeData::textPen},         {20, &TreeData::textPenNumber},
        {21, &TreeData::resolution},       {22, &TreeData::style},           {23, &TreeData::leafType},
        {24, &TreeData::height},           {25, &TreeData::angle},           {26, &TreeData::trunk},
        {27, &TreeData::shadowDirection},  {28, &TreeData::textSize},        {29, &TreeData::text},
        {30, &TreeData::font},             {31, &TreeData::customTrunk},     {32, &TreeData::customLeaves}};
};

// The element variations the host's object settings dialog is opened with.
constexpr API_ElemVariationID kTreeLeavesVariation = API_ElemVariationID(FourCC("TRE1"));
constexpr API_ElemVariationID kTreeSettingsVariation = API_ElemVariationID(FourCC("TRE2"));
constexpr API_ElemVariationID kTreeTrunkVariation = API_ElemVariationID(FourCC("TRE3"));

// The items of one tree settings layout; in the extended layout a group's box carries its title.
struct TreeDlgItems {
    short geometryTitle, geometryBox, height, angle, diameterText, diameter, resolution;
    short branchesTitle, branchesBox, branchSlider, branchField;
    short depthTitle, depthBox, depthSlider, depthField;
    short stylesTitle, stylesBox, trunkText, leavesText, trunkPopup, leavesPopup, trunkName, leavesName;
    short trunkChoose, leavesChoose, doubled, trunkPreview, leavesPreview;
    short materialsTitle, materialsBox, trunkMaterialText, leavesMaterialText, trunkMaterial, leafMaterial;
    short symbolTitle, symbolBox, symbolPicture, symbolButton;
    short settingsTitle, settingsBox, load, save, layer, switchItem;
};

// What both tree layouts do, on their own item numbers.
class TreeDlgValues : public CDlgRecord<TreeData, kTreeFlags> {
public:
    QM_Long trunkPreviewIndex = -1;   // library part shown in the trunk preview; below 1: none
    QM_Long leavesPreviewIndex = -1;

    void SetCustomTrunk();
    void SetCustomLeave();
    // Part files: the working copy saved as a settings part, or filled from a chosen one.
    void SaveTree();
    bool SaveTreeName(QM_Location& location);
    bool SaveTreeParams(QM_List<QM_LibPartSection>& sections);
    bool LoadTree();

protected:
    bool Show(void* rec, short resID, DGDialCallBack callback);
    void Fill(TreeDlgItems const& at, DlgTable shown);
    void Read(TreeDlgItems const& at);
    void Detect();
    short Click(TreeDlgItems const& at, short item);
    void Change(TreeDlgItems const& at, short item);
    void Update(TreeDlgItems const& at, short item, DGMessageData data);

private:
    TreeDlgItems const* items = nullptr;
    DlgTable values;  // the open layout's plain items
    void SetCustomPart(bool trunk);
    void SetValues(TreeDlgItems const& at);
    void SetBranches(TreeDlgItems const& at, QM_Long n);
    void SetDepth(TreeDlgItems const& at, QM_Long c);
    void Choose(TreeDlgItems const& at, bool trunk);
};

// Extended layout, dialog 32525.
class TreeDlg : public TreeDlgValues {
public:
    static constexpr short kWidth = 705;
    static constexpr short kHeight = 518;

    bool ShowDialog(void* rec);
    // The layout's plain items.
    static DlgTable Items();
    void SetItems();
    void ReadItems();
    void GetItems();
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgUpdate(short item, DGMessageData data);
};
short TreeDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Compact layout, dialog 32564.
class CTreeDlg : public TreeDlgValues {
public:
    static constexpr short kWidth = 595;
    static constexpr short kHeight = 583;

    bool ShowDialog(void* rec);
    // The layout's plain items.
    static DlgTable Items();
    void SetItems();
    void ReadItems();
    void GetItems();
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgUpdate(short item, DGMessageData data);
};
short CTreeDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// --- The 2D symbol pair ---------------------------------------------------------------------------

struct TreeTypeDlgItems {
    short firstRadio;  // the six symbol pictures follow it
    short pensTitle, pensBox, crownNumber, crownPen, outlineNumber, outlinePen, shadowNumber, shadowPen,
        shadow2Number, shadow2Pen;
    short shadowsTitle, shadowsBox, shadow, direction;
    short textTitle, textBox, showText, text, font, size, textPenNumber, textPen, switchItem;
};

class TreeTypeDlgValues : public CDlgRecord<TreeData, kTreeFlags> {
protected:
    bool Show(short resID, DGDialCallBack callback);
    // The record into the layout's items, `shown` those of its table.
    void Fill(TreeTypeDlgItems const& at, DlgTable shown);
    void Read(TreeTypeDlgItems const& at);
    void Detect();
    short Click(TreeTypeDlgItems const& at, short item);
    void Change(TreeTypeDlgItems const& at, short item);
    void Track(TreeTypeDlgItems const& at, short item);

private:
    TreeTypeDlgItems const* items = nullptr;
    DlgTable values;  // the open layout's table
};

// Extended layout, dialog 32526.
class TreeTypeDlg : public TreeTypeDlgValues {
public:
    static constexpr short kWidth = 350;
    static constexpr short kHeight = 428;

    bool ShowDialog();
    // The items the layout moves to and from the record.
    static DlgTable Items();
    void SetItems();
    void ReadItems();
    void GetItems();
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgTrack(short item);
};
short TreeTypeDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Compact layout, dialog 32565.
class CTreeTypeDlg : public TreeTypeDlgValues {
public:
    static constexpr short kWidth = 350;
    static constexpr short kHeight = 430;

    bool ShowDialog();
    // The items the layout moves to and from the record.
    static DlgTable Items();
    void SetItems();
    void ReadItems();
    void GetItems();
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgTrack(short item);
};
short CTreeTypeDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Runs the 2D pair on the record and flags: on OK the record holds the edited values and the
// flags are those of the layout confirmed, with the ones set before kept; on Cancel both stay.
void DlgHandleExitTreeType(TreeData& record, TreeDataChg& flags);
