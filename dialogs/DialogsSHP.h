// The shapefile import's dialogs: the choice between terrain surveys and GIS objects, the two
// settings pairs with their analysis page (offset and import area), the association of table
// fields with a GIS object's parameters and the new object's name. They edit the import's
// SHPLoadData through a pointer: no working copy.
#pragma once
#include "DialogBase.h"
#include "SHPFile.h"

#include <vector>

// The import settings that the pairs and their page show as plain items.
template <>
struct DlgFields<SHPLoadData> {
    static constexpr DlgField<SHPLoadData> list[] = {{0, &SHPLoadData::nodeMinDistance},
                                                     {1, &SHPLoadData::heightsFromDBF},
                                                     {2, &SHPLoadData::withContours},
                                                     {3, &SHPLoadData::verticalThinning},
                                                     {4, &SHPLoadData::limitImport}};
};

// Dialog 32530: 1 terrain surveys, 2 GIS objects.
class SHAPEChooseDlg {
public:
    static constexpr short kWidth = 415;
    static constexpr short kHeight = 142;
    short dialogId = 0;
    short choice = 1;

    // True when a choice was made.
    bool ShowDialog();
    void SetItems();
    short MsgClick(short item);
};
short SHAPEChooseDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Where a page layout puts its items.
struct SHPPageItems {
    short identified, importable, toCorrect, previous, icon1, icon2, xmin, ymin, xmax, ymax, limit, areaXmin,
        areaYmin, areaXmax, areaYmax;
    bool compact;
};

// The analysis page: the counts, the data's place and the import area, relative to the offset.
class SHPPage {
public:
    explicit SHPPage(SHPPageItems const& items) : at_(items), values_{{items.limit, 4, DlgKind::Check}} {}
    SHPLoadData* data = nullptr;
    DlgTable Items() const { return values_; }

    void SetBoxes(short page);
    void SetItems(short page);
    void GetItems(short page);
    short MsgClick(short page, short item);
    void MsgChange(short page, short item);
    short CallBack(short page, short message, short item);

private:
    void ShowArea(short page, bool limited);
    SHPPageItems const& at_;
    DlgItem values_[1];  // the area's box; its bounds move with the offset by their own rule
};

// The page layouts: 32531 of the extended pairs, 32573 of the compact ones.
extern SHPPageItems const kShapePage;
extern SHPPageItems const kCSHPPage;

// Where a pair layout puts its items (0: the layout has none).
struct SHPPairItems {
    short dialog, tab, group, objectPopup, distance, contours, thinning, dbfCheck, heightPopup, layoutSwitch;
    bool compact, mesh;
};

class SHPPairDlg : public CDlgBase {
public:
    short tabPageId = 0;
    SHPLoadData* data = nullptr;
    std::vector<QM_String> heightFieldNames;

    void SetItems();
    void GetItems();
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgUpdate(short item, DGMessageData data);
    // Every message of the dialog and of its page.
    short Dispatch(short message, short dialID, short item, DGMessageData msgData);
    // The layout's plain items, and those of its page (page 1 of the tab control `PageTab()`).
    DlgTable Items() const { return values_; }
    DlgTable PageItems() const { return page_.Items(); }
    short PageTab() const { return at_.tab; }

protected:
    SHPPairDlg(SHPPairItems const& items, DlgTable values, SHPPageItems const& page)
        : at_(items), values_(values), page_(page)
    {
    }
    bool Show(void* loadData, DGDialCallBack callback);

private:
    void ReadItems();
    SHPPairItems const& at_;
    DlgTable values_;
    SHPPage page_;
};

// The GIS-object pair: compact 32571, extended 32532.
class CSHPLoadDlg : public SHPPairDlg {
public:
    static constexpr short kWidth = 400;
    static constexpr short kHeight = 532;
    CSHPLoadDlg();
    bool ShowDialog(void* loadData);
};
class ShapeLoadDlg : public SHPPairDlg {
public:
    static constexpr short kWidth = 510;
    static constexpr short kHeight = 653;
    ShapeLoadDlg();
    bool ShowDialog(void* loadData);
};
// The terrain pair: compact 32572, extended 32535.
class CSHPMeshDlg : public SHPPairDlg {
public:
    static constexpr short kWidth = 400;
    static constexpr short kHeight = 525;
    CSHPMeshDlg();
    bool ShowDialog(void* loadData);
};
class ShapeMeshDlg : public SHPPairDlg {
public:
    static constexpr short kWidth = 510;
    static constexpr short kHeight = 646;
    ShapeMeshDlg();
    bool ShowDialog(void* loadData);
};
short CSHPLoadDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);
short ShapeLoadDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);
short CSHPMeshDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);
short ShapeMeshDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// The pair loops on the import's settings: true when the user cancelled.
bool SHPLoadDlgHandleExit(SHPLoadData& data);
bool SHPMeshDlgHandleExit(SHPLoadData& data);

// Dialog 32533: a new GIS object from chosen fields, an existing one, or an existing one whose
// parameters the user associates with fields by hand. It edits the import's settings, its
// field list (selection and order) and gParams in place.
class ShapeAssociateDlg {
public:
    static constexpr short kWidth = 1020;
    static constexpr short kHeight = 477;
    short dialogId = 0;
    SHPLoadData* data = nullptr;

    // True when the dialog ended with OK.
    bool ShowDialog(void* loadData);
    void SetItems();
    void GetItems();
    short MsgClick(short item, DGMessageData msgData);
    // Clicks without a row (the common callback's form).
    short MsgClick(short item) { return MsgClick(item, 0); }
    void MsgChange(short item);
    void FillNewList();
    void FillExistList();
    void FillAssociateList();
    // 1 the selected fields first, 2 by name, 3 text, whole numbers, numbers with decimals.
    void OrderData(short mode);

private:
    void ChooseWay(short radio);
    // The pop-up of the row's kind over its column 3, showing the associated field.
    void PlacePopUp(short row);
    short placedPopUp_ = 0;  // the pop-up placed over column 3 of list 17, 0 none
};
short ShapeAssociateDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Dialog 32534: the new GIS object's name, refused while it is empty, already used or no
// plain file name.
class ShapeNameDlg {
public:
    static constexpr short kWidth = 320;
    static constexpr short kHeight = 93;
    short dialogId = 0;
    QM_String name;

    bool ShowDialog();
    void SetItems();
    void GetItems();
    short MsgClick(short item);
};
short ShapeNameDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Whether a typed name may become a new GIS object's file in the add-on's library folder: not
// empty, no path separator, no full stop (so no extension and no ".."), no character that a
// file name cannot hold, and no loaded object of that name.
bool SHPNewObjectNameFree(QM_String const& name);
