// The shapefile import's choice dialog and settings pairs with their analysis page.
#include "DialogsSHP.h"

#include "EntryPoints.h"
#include "ObjectLP.h"
#include "QM_Dialogs.h"
#include "QM_LibPart.h"
#include "QM_StringUnits.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace {

// Lets the user steer a shapefile import through modal dialogs that share one SHPLoadData record.
// The record belongs to the caller; the dialogs that edit it keep a pointer to it only. On
// opening, items are filled from the record, and the callbacks turn later messages into changes of
// items or record. Most item values reach the record only when a dialog closes with OK or when the
// user switches layout, so code that needs them earlier has to read the items first. The
// association dialog also works on the global parameter list gParams, whose order its list rows
// follow.
constexpr short kChooseDialog = 32530;
// These two buttons are the only way to a choice, because SetItems hides OK.
constexpr short kChooseTerrain = 4, kChooseObjects = 5;
constexpr QM_Long kChooseTitle = 217, kTerrainText = 215, kObjectsText = 216;
constexpr QM_Long kResultsTitle = 5;  // "Import results", of the titles
constexpr QM_Long kImportAreaHeader = 32;
constexpr short kPictureItem = 3, kBannerItem = 5;
// Pictures for the two corner icons of the compact analysis page; ShowArea swaps the first pair
// for the second when the import is limited to an area.
constexpr short kTerrainLowerLeft = 32535, kTerrainUpperRight = 32536;
constexpr short kAreaLowerLeft = 32537, kAreaUpperRight = 32538;
// The height pop-up's entry when no field has decimals.
constexpr char const* kNoField = "----";

// One row per layout, so that SHPPairDlg can serve four dialogs with the same code. A 0 stands for
// an item that the layout lacks, and the last two flags tell the compact layout and the mesh pair.
// The numbers have to agree with the dialog resources, and a static label must stay directly
// before its distance or object item, since SetItems addresses it as item - 1.
constexpr SHPPairItems kCompactLoad{32571, 3, 4, 7, 9, 0, 0, 10, 11, 12, true, false};
constexpr SHPPairItems kExtendedLoad{32532, 6, 7, 9, 11, 0, 0, 12, 13, 14, false, false};
constexpr SHPPairItems kCompactMesh{32572, 3, 4, 0, 7, 8, 9, 10, 11, 12, true, true};
constexpr SHPPairItems kExtendedMesh{32535, 6, 7, 0, 9, 10, 11, 12, 13, 14, false, true};

using K = DlgKind;
// The GIS-object pairs have no contour or thinning box.
constexpr DlgItem kCompactLoadValues[] = {{kCompactLoad.distance, 0, K::Length}, {kCompactLoad.dbfCheck, 1, K::Check}};
constexpr DlgItem kExtendedLoadValues[] = {{kExtendedLoad.distance, 0, K::Length},
                                           {kExtendedLoad.dbfCheck, 1, K::Check}};
// The second number of each entry is the field index within the record, so it must stay the same
// in both layouts of a pair; only the item number may differ.
constexpr DlgItem kCompactMeshValues[] = {{kCompactMesh.distance, 0, K::Length},
                                          {kCompactMesh.dbfCheck, 1, K::Check},
                                          {kCompactMesh.contours, 2, K::Check},
                                          {kCompactMesh.thinning, 3, K::Check}};
constexpr DlgItem kExtendedMeshValues[] = {{kExtendedMesh.distance, 0, K::Length},
                                           {kExtendedMesh.dbfCheck, 1, K::Check},
                                           {kExtendedMesh.contours, 2, K::Check},
                                           {kExtendedMesh.thinning, 3, K::Check}};

struct ItemText {
    short item;
    QM_Long index;
};

// Indexes count within kDlgTextStrings only; titles, headers and error texts come from other lists
// and need their own DlgText call.
void SetTexts(short dialID, std::initializer_list<ItemText> texts)
{
    for (ItemText const& t : texts)
        DGSetItemText(dialID, t.item, DlgText(kDlgTextStrings, t.index));
}

void SetImage(short dialID, short item, short image) { DGSetItemImage(dialID, item, ACAPI_GetOwnResModule(), image); }

// Replaces the whole content, so it can be called again for a pop-up that is already filled. The
// first entry ends up selected; with no entries the pop-up stays empty and nothing is selected.
void FillPopUp(short dialID, short item, std::vector<QM_String> const& entries)
{
    // Entries count from 1, and deleting the first moves the rest up, so entry 1 is deleted until
    // none is left.
    while (DGPopUpGetItemCount(dialID, item) > 0)
        DGPopUpDeleteItem(dialID, item, 1);
    for (QM_String const& e : entries) {
        // The new entry is appended and then addressed as the bottom one again, which keeps the
        // order of the vector.
        DGPopUpInsertItem(dialID, item, DG_POPUP_BOTTOM);
        DGPopUpSetItemText(dialID, item, DG_POPUP_BOTTOM, QM_ToUniString(e));
    }
    if (!entries.empty())
        DGPopUpSelectItem(dialID, item, 1);
}

void ShowIf(short dialID, short item, bool show)
{
    if (show)
        DGShowItem(dialID, item);
    else
        DGHideItem(dialID, item);
}

}  // namespace

// --- The choice ---

bool SHAPEChooseDlg::ShowDialog()
{
    return DlgRunModal(*this, kChooseDialog, QM_GuardDialog<SHAPEChooseDlg_CallBack>);
}

// The dialog closes through either choice button, which MsgClick reports as OK, so a separate OK
// button would close it without a choice.
void SHAPEChooseDlg::SetItems()
{
    DlgSetButtonTexts(dialogId);
    DGSetDialogTitle(dialogId, DlgText(kDlgTextStrings, kChooseTitle));
    SetTexts(dialogId, {{kChooseTerrain, kTerrainText}, {kChooseObjects, kObjectsText}});
    DGHideItem(dialogId, kDlgItemOK);
}

short SHAPEChooseDlg::MsgClick(short item)
{
    // The clicked button becomes choice 1 (terrain) or 2 (objects) before OK is returned. On
    // Cancel, choice keeps the value it had, so the result of ShowDialog has to be checked first.
    if (item == kChooseTerrain || item == kChooseObjects) {
        choice = item == kChooseTerrain ? 1 : 2;
        return kDlgItemOK;
    }
    return item == kDlgItemOK || item == kDlgItemCancel ? item : 0;
}

short SHAPEChooseDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<SHAPEChooseDlg>(message, dialID, item, userData, data);
}

// --- The analysis page ---

SHPPageItems const kShapePage{3, 5, 7, 9, 10, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, false};
// The compact page puts two number items after each label, 16 beside 17, 19 beside 20 and so on,
// because ShowArea shows only one of each two at a time. The extended page has separate places for
// both boxes.
SHPPageItems const kCSHPPage{4, 6, 8, 11, 13, 14, 16, 19, 22, 25, 12, 17, 20, 23, 26, true};

// Both boxes are kept in file coordinates and shown less the offset. With dataBox[0] = 500100 and
// offset[0] = 500000 the item shows 100. Entries 0 and 1 are the lower x and y, 2 and 3 the upper
// ones.
void SHPPage::SetBoxes(short page)
{
    SHPLoadData const& r = *data;
    DGSetItemValDouble(page, at_.xmin, r.dataBox[0] - r.offset[0]);
    DGSetItemValDouble(page, at_.ymin, r.dataBox[1] - r.offset[1]);
    DGSetItemValDouble(page, at_.xmax, r.dataBox[2] - r.offset[0]);
    DGSetItemValDouble(page, at_.ymax, r.dataBox[3] - r.offset[1]);
    DGSetItemValDouble(page, at_.areaXmin, r.limitBox[0] - r.offset[0]);
    DGSetItemValDouble(page, at_.areaYmin, r.limitBox[1] - r.offset[1]);
    DGSetItemValDouble(page, at_.areaXmax, r.limitBox[2] - r.offset[0]);
    DGSetItemValDouble(page, at_.areaYmax, r.limitBox[3] - r.offset[1]);
}

// Changes the display only and leaves the record alone, so it can follow the check box at once.
// The compact page swaps the data extent for the import area in the same place; the extended page
// shows both and only enables or disables the area.
void SHPPage::ShowArea(short page, bool limited)
{
    const short area[] = {at_.areaXmin, at_.areaYmin, at_.areaXmax, at_.areaYmax};
    if (at_.compact) {
        for (short item : {at_.xmin, at_.ymin, at_.xmax, at_.ymax})
            ShowIf(page, item, !limited);
        for (short item : area)
            ShowIf(page, item, limited);
        SetImage(page, at_.icon1, limited ? kAreaLowerLeft : kTerrainLowerLeft);
        SetImage(page, at_.icon2, limited ? kAreaUpperRight : kTerrainUpperRight);
    } else {
        for (short item : area)
            DGSetItemEnable(page, item, limited);
    }
    // The upper corner follows from the lower one and the fixed size of the data, and MsgChange
    // has no case for typing there, so both items stay disabled in every state.
    DGDisableItem(page, at_.xmax);
    DGDisableItem(page, at_.ymax);
}

void SHPPage::SetItems(short page)
{
    SHPLoadData const& r = *data;
    if (at_.compact) {
        DGSetItemText(page, 1, DlgText(kDlgTitleStrings, kResultsTitle));
        SetTexts(page, {{3, 174}, {5, 175}, {7, 176}, {9, 177}, {11, 178}});
        DGSetItemText(page, at_.limit, DlgText(kDlgHeaderStrings, kImportAreaHeader));
        DGSetItemText(page, 15, GS::UniString("x min:"));
        DGSetItemText(page, 18, GS::UniString("y min:"));
        DGSetItemText(page, 21, GS::UniString("x max:"));
        DGSetItemText(page, 24, GS::UniString("y max:"));
    } else {
        DGSetItemText(page, 1, DlgText(kDlgTitleStrings, kResultsTitle));
        SetTexts(page, {{2, 174}, {4, 175}, {6, 176}, {8, 177}, {9, 178}, {20, 179}, {21, 180}});
        DGSetItemText(page, 12, GS::UniString("x min:"));
        DGSetItemText(page, 14, GS::UniString("y min:"));
        DGSetItemText(page, 16, GS::UniString("x max:"));
        DGSetItemText(page, 18, GS::UniString("y max:"));
        DGSetItemText(page, 22, GS::UniString("xmin"));
        DGSetItemText(page, 24, GS::UniString("ymin"));
        DGSetItemText(page, 26, GS::UniString("xmax"));
        DGSetItemText(page, 28, GS::UniString("ymax"));
    }
    // The three counts are results of the analysis; they are written as text and not read back by
    // GetItems.
    DGSetItemText(page, at_.identified, GS::UniString(std::to_string(r.entityCount).c_str()));
    DGSetItemText(page, at_.importable, GS::UniString(std::to_string(r.importableCount).c_str()));
    DGSetItemText(page, at_.toCorrect, GS::UniString(std::to_string(r.toCorrectCount).c_str()));
    // The record's values go in first, then the boxes, then the visibility that depends on
    // limitImport.
    DlgLoad(page, Items(), r);
    SetBoxes(page);
    ShowArea(page, r.limitImport);
}

void SHPPage::GetItems(short page)
{
    SHPLoadData& r = *data;
    DlgStore(page, Items(), r);
    // Undoes the shift of SetBoxes, so the record again holds file coordinates: a shown 200 with
    // offset 500000 is stored as 500200. The offset must be the one the items were last drawn
    // with, which is why MsgChange redraws them whenever it changes the offset.
    r.limitBox[0] = DGGetItemValDouble(page, at_.areaXmin) + r.offset[0];
    r.limitBox[1] = DGGetItemValDouble(page, at_.areaYmin) + r.offset[1];
    r.limitBox[2] = DGGetItemValDouble(page, at_.areaXmax) + r.offset[0];
    r.limitBox[3] = DGGetItemValDouble(page, at_.areaYmax) + r.offset[1];
}

short SHPPage::MsgClick(short page, short item)
{
    // Takes over the offset held in gOffset and redraws all eight numbers, since each of them is
    // shown relative to it. The boxes themselves do not move in file coordinates.
    if (item == at_.previous) {
        data->offset[0] = gOffset.x;
        data->offset[1] = gOffset.y;
        SetBoxes(page);
    }
    return 0;
}

void SHPPage::MsgChange(short page, short item)
{
    SHPLoadData& r = *data;
    if (item == at_.limit) {
        ShowArea(page, DGGetCheckBoxState(page, at_.limit));
        return;
    }
    // Typing a lower x moves the origin, not the data. With dataBox[0] = 500100 and dataBox[2] =
    // 500900, typing 0 makes the offset 500100 and the upper x 800; a limit at 500200 then shows
    // as 100. The other x items are redrawn at once, because GetItems adds the new offset to
    // whatever they show.
    if (item == at_.xmin) {
        r.offset[0] = r.dataBox[0] - DGGetItemValDouble(page, at_.xmin);
        DGSetItemValDouble(page, at_.xmax, r.dataBox[2] - r.offset[0]);
        DGSetItemValDouble(page, at_.areaXmin, r.limitBox[0] - r.offset[0]);
        DGSetItemValDouble(page, at_.areaXmax, r.limitBox[2] - r.offset[0]);
        return;
    }
    // The same step for y, with entries 1 and 3 of the boxes; the x items do not depend on
    // offset[1] and stay as they are.
    if (item == at_.ymin) {
        r.offset[1] = r.dataBox[1] - DGGetItemValDouble(page, at_.ymin);
        DGSetItemValDouble(page, at_.ymax, r.dataBox[3] - r.offset[1]);
        DGSetItemValDouble(page, at_.areaYmin, r.limitBox[1] - r.offset[1]);
        DGSetItemValDouble(page, at_.areaYmax, r.limitBox[3] - r.offset[1]);
        return;
    }
    // Either end of the area leads to the same call, which gets both ends, the items with the data
    // extent on that axis, the axis offset and the two limits: entries 0 and 2 for x, 1 and 3 for
    // y.
    if (item == at_.areaXmin || item == at_.areaXmax) {
        DlgMendRange(page, at_.areaXmin, at_.areaXmax, at_.xmin, at_.xmax, r.offset[0], r.limitBox[0], r.limitBox[2]);
        return;
    }
    if (item == at_.areaYmin || item == at_.areaYmax)
        DlgMendRange(page, at_.areaYmin, at_.areaYmax, at_.ymin, at_.ymax, r.offset[1], r.limitBox[1], r.limitBox[3]);
}

// The tab page has its own message stream, but only changes and clicks matter here. Filling and
// reading the page is done by SHPPairDlg, because only the dialog knows when it opens and closes.
short SHPPage::CallBack(short page, short message, short item)
{
    if (message == DG_MSG_CHANGE)
        MsgChange(page, item);
    else if (message == DG_MSG_CLICK)
        return MsgClick(page, item);
    return 0;
}

// --- The settings pairs ---

bool SHPPairDlg::Show(void* loadData, DGDialCallBack callback)
{
    // Without a record nothing is opened and false is returned, so the other methods may use data
    // unchecked.
    data = static_cast<SHPLoadData*>(loadData);
    if (!data)
        return false;
    // Both ids are cleared before each run, since an id left from an earlier run would make
    // Dispatch take messages for the wrong page. The page gets the same record as the dialog.
    dialogId = 0;
    tabPageId = 0;
    page_.data = data;
    // The list is rebuilt at each opening and takes only fields with a negative kind, those with
    // decimals. The placeholder keeps the pop-up from being empty when there are none.
    heightFieldNames.clear();
    if (data->fields)
        for (DBFFieldData const& f : *data->fields)
            if (f.kind < 0)
                heightFieldNames.push_back(f.name);
    if (heightFieldNames.empty())
        heightFieldNames.emplace_back(kNoField);
    return DlgRunModal(*this, at_.dialog, callback);
}

void SHPPairDlg::SetItems()
{
    SHPLoadData const& r = *data;
    const short d = dialogId;
    // Only the extended layouts have a banner item and a picture item; MsgUpdate makes the same
    // distinction.
    if (!at_.compact)
        DlgSetBanner(d, kBannerItem, gIsACNorvegian || gIsACAustrian);
    DlgSetStdTexts(d, kResultsTitle);
    DGSetItemText(d, at_.group, DlgText(kDlgTextStrings, at_.mesh ? 191 : 170));
    // The mesh pair has no object pop-up, and the object pair no contour or thinning box, so each
    // branch touches only items that exist. In the compact object layout the pop-up is item 7 and
    // its label therefore item 6.
    if (at_.mesh) {
        SetTexts(d, {{short(at_.distance - 1), 172}, {at_.contours, 192}, {at_.thinning, 193}, {at_.dbfCheck, 173}});
    } else {
        SetTexts(d, {{short(at_.objectPopup - 1), 171}, {short(at_.distance - 1), 172}, {at_.dbfCheck, 173}});
        FillPopUp(d, at_.objectPopup, r.matchingObjects);
    }
    DlgLoad(d, values_, r);
    FillPopUp(d, at_.heightPopup, heightFieldNames);
    // The height pop-up is only of use while heights come from the table; MsgChange keeps it in
    // step with the check box afterwards.
    ShowIf(d, at_.heightPopup, r.heightsFromDBF);
    // The page id is 0 until Dispatch has fetched it, so the id has to be set before this method
    // is called.
    if (tabPageId != 0)
        page_.SetItems(tabPageId);
}

// Runs on OK and also before a layout switch, so it must leave the record complete enough for the
// other layout to start from it.
void SHPPairDlg::ReadItems()
{
    SHPLoadData& r = *data;
    const short d = dialogId;
    // The plain values are stored before heightsFromDBF is looked at below.
    DlgStore(d, values_, r);
    // Pop-up entries count from 1 and the record from 0: entry 1 gives index 0, and no selection
    // gives -1.
    if (!at_.mesh)
        r.objectIndex = long(DGPopUpGetSelected(d, at_.objectPopup)) - 1;
    // The pop-up lists only the fields with decimals, so its position is not the index in fields,
    // and the entry is looked up by its text. With NAME as text and H1 and H2 with decimals,
    // picking H2, the second entry, gives heightField 2. The placeholder or no selection gives -1;
    // with the box off, heightField keeps its old value.
    if (r.heightsFromDBF) {
        const short sel = DGPopUpGetSelected(d, at_.heightPopup);
        const GS::UniString entry = sel > 0 ? DGPopUpGetItemText(d, at_.heightPopup, sel) : GS::UniString();
        r.heightField = -1;
        if (entry != GS::UniString(kNoField) && r.fields)
            for (std::size_t k = 0; k < r.fields->size(); ++k)
                if (QM_ToUniString((*r.fields)[k].name) == entry) {
                    r.heightField = long(k);
                    break;
                }
    }
    if (tabPageId != 0)
        page_.GetItems(tabPageId);
}

void SHPPairDlg::GetItems() { ReadItems(); }

short SHPPairDlg::MsgClick(short item)
{
    if (item == kDlgItemOK)
        return kDlgItemOK;
    // Cancel leaves without ReadItems, so the items read only there do not reach the record.
    if (item == kDlgItemCancel)
        return DlgCancelClick(*this);
    // The items are read here because closing stores them only after OK; otherwise the other
    // layout would open with the old values. The test against 0 keeps a layout without a switch
    // from reacting to item 0.
    if (item == at_.layoutSwitch && at_.layoutSwitch != 0) {
        ReadItems();
        return DlgSwitchClick(*this);
    }
    return 0;
}

void SHPPairDlg::MsgChange(short item)
{
    const short d = dialogId;
    // Checking contours while thinning is on clears contours again, and checking thinning clears
    // contours, so both are never left on after a change.
    if (at_.mesh && (item == at_.contours || item == at_.thinning)) {
        // The two are exclusive: the vertical thinning wins.
        if (DGGetCheckBoxState(d, at_.thinning))
            DGSetCheckBoxState(d, at_.contours, false);
        return;
    }
    if (item == at_.dbfCheck)
        ShowIf(d, at_.heightPopup, DGGetCheckBoxState(d, at_.dbfCheck));
}

void SHPPairDlg::MsgUpdate(short item, DGMessageData msgData)
{
    if (!at_.compact && item == kPictureItem)
        DlgDrawPicture(msgData);
}

// Handles both the dialog and its tab page, told apart by dialID. Messages of the page must be
// caught before the switch, as its item numbers overlap those of the dialog: item 7, for example,
// exists in both.
short SHPPairDlg::Dispatch(short message, short dialID, short item, DGMessageData msgData)
{
    if (tabPageId != 0 && dialID == tabPageId)
        return page_.CallBack(dialID, message, item);
    switch (message) {
    case DG_MSG_INIT:
        // The ids come first because SetItems works through them, and the size and position follow
        // once the items are filled.
        dialogId = dialID;
        tabPageId = DGTabControlGetTabPageId(dialID, at_.tab, 1);
        SetItems();
        if (at_.compact)
            DGSetDialogClientSize(dialID, CSHPLoadDlg::kWidth, at_.mesh ? CSHPMeshDlg::kHeight : CSHPLoadDlg::kHeight,
                                  0, true);
        else
            DGSetDialogClientSize(dialID, ShapeLoadDlg::kWidth,
                                  at_.mesh ? ShapeMeshDlg::kHeight : ShapeLoadDlg::kHeight, 0, true);
        SetPos();
        DGSetFocus(dialID, DG_NO_ITEM);
        return 0;
    case DG_MSG_CLOSE:
        // Only OK stores the items. The ids are cleared after that, as GetItems still needs both
        // of them.
        if (item == kDlgItemOK)
            GetItems();
        dialogId = 0;
        tabPageId = 0;
        return item;
    case DG_MSG_CLICK: return MsgClick(item);
    case DG_MSG_CHANGE: MsgChange(item); return 0;
    case DG_MSG_UPDATE: MsgUpdate(item, msgData); return 0;
    default: return 0;
    }
}

// The four classes differ only in the item table, the list of stored values and the page layout
// given here; the compact ones share kCSHPPage and the extended ones kShapePage.
CSHPLoadDlg::CSHPLoadDlg() : SHPPairDlg(kCompactLoad, kCompactLoadValues, kCSHPPage) {}
ShapeLoadDlg::ShapeLoadDlg() : SHPPairDlg(kExtendedLoad, kExtendedLoadValues, kShapePage) {}
CSHPMeshDlg::CSHPMeshDlg() : SHPPairDlg(kCompactMesh, kCompactMeshValues, kCSHPPage) {}
ShapeMeshDlg::ShapeMeshDlg() : SHPPairDlg(kExtendedMesh, kExtendedMeshValues, kShapePage) {}

bool CSHPLoadDlg::ShowDialog(void* loadData) { return Show(loadData, QM_GuardDialog<CSHPLoadDlg_CallBack>); }
bool ShapeLoadDlg::ShowDialog(void* loadData) { return Show(loadData, QM_GuardDialog<ShapeLoadDlg_CallBack>); }
bool CSHPMeshDlg::ShowDialog(void* loadData) { return Show(loadData, QM_GuardDialog<CSHPMeshDlg_CallBack>); }
bool ShapeMeshDlg::ShowDialog(void* loadData) { return Show(loadData, QM_GuardDialog<ShapeMeshDlg_CallBack>); }

namespace {

template <class Dlg>
short PairCallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    // userData carries the address of the running dialog object, which DlgRunModal was given.
    // Without it the message is answered with 0.
    Dlg* dlg = reinterpret_cast<Dlg*>(static_cast<std::intptr_t>(userData));
    return dlg ? dlg->Dispatch(message, dialID, item, data) : 0;
}

template <class Compact, class Extended>
bool PairLoop(SHPLoadData& data)
{
    // Both layouts live for the whole loop and get the same record at every opening, so what one
    // has stored is what the other shows after a switch.
    Compact compact;
    Extended extended;
    return !DlgSwitchLoop(
        compact, extended,
        [&](bool onCompact) { return onCompact ? compact.ShowDialog(&data) : extended.ShowDialog(&data); },
        [](bool) {});
}

}  // namespace

short CSHPLoadDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return PairCallBack<CSHPLoadDlg>(message, dialID, item, userData, data);
}
short ShapeLoadDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return PairCallBack<ShapeLoadDlg>(message, dialID, item, userData, data);
}
short CSHPMeshDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return PairCallBack<CSHPMeshDlg>(message, dialID, item, userData, data);
}
short ShapeMeshDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return PairCallBack<ShapeMeshDlg>(message, dialID, item, userData, data);
}

bool SHPLoadDlgHandleExit(SHPLoadData& data) { return PairLoop<CSHPLoadDlg, ShapeLoadDlg>(data); }
bool SHPMeshDlgHandleExit(SHPLoadData& data) { return PairLoop<CSHPMeshDlg, ShapeMeshDlg>(data); }

// --- Association ---

namespace {

constexpr short kAssociateDialog = 32533, kNameDialog = 32534;
// The three heads must keep consecutive numbers in this order, since MsgClick turns them into the
// modes 1, 2 and 3 of OrderData.
constexpr short kRadioNew = 3, kHeadSelected = 4, kHeadName = 5, kHeadType = 6, kNewList = 7, kSelectAll = 8,
                kRadioExisting = 9, kExistingPopUp = 10, kExistingList = 11, kRadioAssociate = 12,
                kDecimalsPopUp = 13, kWholePopUp = 14, kTextPopUp = 15, kAssociatePopUp = 16, kAssociateList = 17;
constexpr short kRowHeight = 21;
// Left and right edge of each column. The first pair also decides in MsgClick whether a click hits
// the check mark.
constexpr short kNewColumns[3][2] = {{1, 20}, {71, 190}, {201, 230}};
constexpr short kExistColumns[2][2] = {{5, 240}, {241, 280}};
constexpr short kAssocColumns[3][2] = {{5, 220}, {221, 260}, {261, 410}};
constexpr short kIconChecked = 32713, kIconUnchecked = 32714;
constexpr short kIconText = 32698, kIconWhole = 32699, kIconDecimals = 32700, kIconLength = 32701,
                kIconAngle = 32702, kIconOther = 32697;
// Numbers from different lists: kNameTitle is looked up in kDlgTextStrings, kNameUsed and
// kErrorTitle in kDlgErrorStrings.
constexpr QM_Long kAssociateTitle = 28, kNameTitle = 183;
constexpr QM_Long kNameUsed = 70, kErrorTitle = 54;

// A field's kind is 1 for text and 0 for whole numbers; any other value counts as decimals.
short FieldIcon(DBFFieldData const& f) { return f.kind == 1 ? kIconText : f.kind == 0 ? kIconWhole : kIconDecimals; }

// The icon doubles as the class of a parameter type: Handled and PlacePopUp decide by it. A type
// added here is therefore treated as usable throughout the dialog.
short ParamIcon(long type)
{
    switch (type) {
    case APIParT_CString: return kIconText;
    case APIParT_Integer: return kIconWhole;
    case APIParT_RealNum: return kIconDecimals;
    case APIParT_Length: return kIconLength;
    case APIParT_Angle: return kIconAngle;
    default: return kIconOther;
    }
}

bool Handled(long type) { return ParamIcon(type) != kIconOther; }

// Text fits only text and a whole number only an integer parameter, while a field with decimals
// fits a length, an angle or a real number. A whole-number field does not match a length, even
// with the same name.
bool Compatible(DBFFieldData const& f, long type)
{
    if (f.kind == 1)
        return type == APIParT_CString;
    if (f.kind == 0)
        return type == APIParT_Integer;
    return type == APIParT_Length || type == APIParT_Angle || type == APIParT_RealNum;
}

// Also removes all rows, so each Fill method starts from an empty list and can be called again.
// Tab fields count from 1, the array from 0.
void Columns(short d, short list, short const (*cols)[2], short n)
{
    DGListSetItemHeight(d, list, kRowHeight);
    DGListSetTabFieldCount(d, list, n);
    for (short k = 0; k < n; ++k)
        DGListSetTabFieldData(d, list, short(k + 1), cols[k][0], cols[k][1], DG_IS_LEFT, DG_IS_TRUNCEND, false,
                              false);
    DGListDeleteItem(d, list, DG_ALL_ROWS);
}

void Icon(short d, short list, short row, short tab, short icon)
{
    DGListSetItemIcon(d, list, row, tab, ACAPI_GetOwnResModule(), icon);
}

// Red marks a type that cannot be used, whatever matched says; blue marks a parameter with a
// fitting field, black one without.
void RowColour(short d, short list, short row, long type, bool matched)
{
    if (!Handled(type))
        DGListSetItemColor(d, list, row, 0xFFFF, 0, 0);
    else if (matched)
        DGListSetItemColor(d, list, row, 0, 0, 0xFFFF);
    else
        DGListSetItemColor(d, list, row, 0, 0, 0);
}

}  // namespace

bool ShapeAssociateDlg::ShowDialog(void* loadData)
{
    data = static_cast<SHPLoadData*>(loadData);
    // The fields are required here, so the other methods may use data->fields without a test. An
    // empty list of GIS objects is allowed and handled in SetItems.
    if (!data || !data->fields)
        return false;
    return DlgRunModal(*this, kAssociateDialog, QM_GuardDialog<ShapeAssociateDlg_CallBack>);
}

void ShapeAssociateDlg::SetItems()
{
    const short d = dialogId;
    DlgSetStdTexts(d, kAssociateTitle);
    SetTexts(d, {{kRadioNew, 188}, {kHeadSelected, 184}, {kHeadName, 185}, {kHeadType, 186}, {kSelectAll, 187},
                 {kRadioExisting, 189}, {kRadioAssociate, 190}});
    for (short item : {kDecimalsPopUp, kWholePopUp, kTextPopUp})
        DGHideItem(d, item);
    // gParams is global and may hold parameters from earlier use, so it is either cleared or
    // loaded from the first object. FillPopUp selects that same object in both pop-ups, and the
    // lists filled below show its parameters.
    if (data->gisObjects.empty())
        gParams.clear();
    else
        ParametersFromLibrary(data->gisObjects.front());
    FillPopUp(d, kExistingPopUp, data->gisObjects);
    FillPopUp(d, kAssociatePopUp, data->gisObjects);
    // Each field goes into the pop-up of its kind, after the placeholder. Entry 1 is thus the
    // choice of no field, which PlacePopUp counts on.
    std::vector<QM_String> decimals{QM_String(kNoField)}, whole{QM_String(kNoField)}, texts{QM_String(kNoField)};
    for (DBFFieldData const& f : *data->fields)
        (f.kind < 0 ? decimals : f.kind == 0 ? whole : texts).push_back(f.name);
    FillPopUp(d, kDecimalsPopUp, decimals);
    FillPopUp(d, kWholePopUp, whole);
    FillPopUp(d, kTextPopUp, texts);
    FillNewList();
    FillExistList();
    FillAssociateList();
    // Without a GIS object there is nothing to use or to associate.
    const short radio = data->gisObjects.empty() || data->objectChoice == 1
                            ? kRadioNew
                            : (data->objectChoice == 2 ? kRadioExisting : kRadioAssociate);
    // The radio is set and ChooseWay called directly, so the right group is enabled without
    // waiting for a message.
    DGSetItemValLong(d, radio, 1);
    ChooseWay(radio);
    DGSetItemEnable(d, kRadioExisting, !data->gisObjects.empty());
    DGSetItemEnable(d, kRadioAssociate, !data->gisObjects.empty());
}

// Enables the items of one way and disables those of the other two, after taking the selection off
// all three lists.
void ShapeAssociateDlg::ChooseWay(short radio)
{
    const short d = dialogId;
    for (short list : {kNewList, kExistingList, kAssociateList})
        DGListSelectItem(d, list, 0, false);
    DlgEnableAll(d, {kHeadSelected, kHeadName, kHeadType, kNewList, kSelectAll}, radio == kRadioNew);
    DlgEnableAll(d, {kExistingPopUp, kExistingList}, radio == kRadioExisting);
    DlgEnableAll(d, {kAssociatePopUp, kAssociateList}, radio == kRadioAssociate);
}

void ShapeAssociateDlg::FillNewList()
{
    const short d = dialogId;
    Columns(d, kNewList, kNewColumns, 3);
    short row = 0;
    // Row n shows field n - 1, and MsgClick relies on that. When a row cannot be added the loop
    // ends, so the rows already there keep matching.
    for (DBFFieldData const& f : *data->fields) {
        if (!DGListInsertItem(d, kNewList, DG_LIST_BOTTOM))
            break;
        ++row;
        Icon(d, kNewList, row, 1, f.selected ? kIconChecked : kIconUnchecked);
        DGListSetItemText(d, kNewList, row, 2, QM_ToUniString(f.name));
        Icon(d, kNewList, row, 3, FieldIcon(f));
    }
    DGListRedraw(d, kNewList);
}

void ShapeAssociateDlg::FillExistList()
{
    const short d = dialogId;
    Columns(d, kExistingList, kExistColumns, 2);
    short row = 0;
    for (SHPParamData const& p : gParams) {
        if (!DGListInsertItem(d, kExistingList, DG_LIST_BOTTOM))
            break;
        ++row;
        DGListSetItemText(d, kExistingList, row, 1, QM_ToUniString(p.description));
        Icon(d, kExistingList, row, 2, ParamIcon(p.type));
        bool matched = false;
        // Blue needs one field that has both the name and a fitting kind; a same-named field of
        // another kind leaves the row black.
        for (DBFFieldData const& f : *data->fields)
            matched = matched || (SHPSameText(f.name, p.description) && Compatible(f, p.type));
        RowColour(d, kExistingList, row, p.type, matched);
    }
    DGListRedraw(d, kExistingList);
}

void ShapeAssociateDlg::FillAssociateList()
{
    const short d = dialogId;
    Columns(d, kAssociateList, kAssocColumns, 3);
    // The rows are rebuilt, so no pop-up counts as placed on one of them any longer.
    placedPopUp_ = 0;
    short row = 0;
    for (SHPParamData const& p : gParams) {
        if (!DGListInsertItem(d, kAssociateList, DG_LIST_BOTTOM))
            break;
        ++row;
        DGListSetItemText(d, kAssociateList, row, 1, QM_ToUniString(p.description));
        Icon(d, kAssociateList, row, 2, ParamIcon(p.type));
        RowColour(d, kAssociateList, row, p.type, false);
        // A parameter of an unusable type keeps its row, so that rows and gParams stay in step,
        // but its third column remains empty.
        if (!Handled(p.type))
            continue;
        // The first proposal compares names only.
        GS::UniString proposal(kNoField);
        for (DBFFieldData const& f : *data->fields)
            if (SHPSameText(f.name, p.description)) {
                proposal = QM_ToUniString(f.name);
                break;
            }
        DGListSetItemText(d, kAssociateList, row, 3, proposal);
    }
    DGListRedraw(d, kAssociateList);
}

// Sorts the record's own vector, not a copy, so that after FillNewList row n is again field n - 1.
// Mode 1 puts selected fields first, mode 2 uses SortFields, and any other mode sorts by kind.
void ShapeAssociateDlg::OrderData(short mode)
{
    std::vector<DBFFieldData>& f = *data->fields;
    if (mode == 1)
        std::stable_sort(f.begin(), f.end(),
                         [](DBFFieldData const& a, DBFFieldData const& b) { return a.selected && !b.selected; });
    else if (mode == 2)
        std::sort(f.begin(), f.end(),
                  [](DBFFieldData const& a, DBFFieldData const& b) { return DBFFieldData::SortFields(
                                                                         const_cast<DBFFieldData*>(&a),
                                                                         const_cast<DBFFieldData*>(&b), nullptr); });
    else {
        // Text comes first, then whole numbers, then decimals: H (-1), NAME (1), ID (0) become
        // NAME, ID, H. The stable sort keeps the former order within a kind.
        auto rank = [](DBFFieldData const& x) { return x.kind == 1 ? 0 : x.kind == 0 ? 1 : 2; };
        std::stable_sort(f.begin(), f.end(),
                         [&](DBFFieldData const& a, DBFFieldData const& b) { return rank(a) < rank(b); });
    }
    FillNewList();
}

// Lays the pop-up that suits the row's parameter over its third column and selects the entry the
// row already shows. The row must exist both in the list and in gParams, otherwise nothing
// changes.
void ShapeAssociateDlg::PlacePopUp(short row)
{
    const short d = dialogId;
    if (row < 1 || row > DGListGetItemCount(d, kAssociateList) || std::size_t(row) > gParams.size())
        return;
    const GS::UniString shown = DGListGetItemText(d, kAssociateList, row, 3);
    const short icon = ParamIcon(gParams[std::size_t(row) - 1].type);
    const short popUp = icon == kIconText      ? kTextPopUp
                        : icon == kIconWhole    ? kWholePopUp
                        : icon == kIconDecimals ? kDecimalsPopUp
                                                : 0;
    // The former pop-up is hidden before the new one is recorded, since placedPopUp_ remembers
    // only one.
    if (placedPopUp_ != 0)
        DGHideItem(d, placedPopUp_);
    placedPopUp_ = popUp;
    if (popUp == 0)
        return;
    DGListSetDialItemOnTabField(d, kAssociateList, 3, popUp);
    DGShowItem(d, popUp);
    bool anyField = false;
    for (DBFFieldData const& f : *data->fields)
        anyField = anyField || QM_ToUniString(f.name) == shown;
    // A text that names no field, such as the placeholder, selects entry 1, the placeholder of
    // each field pop-up.
    if (!anyField) {
        DGPopUpSelectItem(d, popUp, 1);
        return;
    }
    // A field of another kind is not in this pop-up: it keeps what it showed.
    for (short k = 1; k <= DGPopUpGetItemCount(d, popUp); ++k)
        if (DGPopUpGetItemText(d, popUp, k) == shown) {
            DGPopUpSelectItem(d, popUp, k);
            break;
        }
}

short ShapeAssociateDlg::MsgClick(short item, DGMessageData msgData)
{
    const short d = dialogId;
    if (item == kDlgItemOK || item == kDlgItemCancel)
        return item;
    if (item == kRadioNew || item == kRadioExisting || item == kRadioAssociate) {
        ChooseWay(item);
        return 0;
    }
    if (item == kHeadSelected || item == kHeadName || item == kHeadType) {
        OrderData(short(item - kHeadSelected + 1));
        return 0;
    }
    if (item == kSelectAll) {
        // The check box works like a button: it is cleared again at once, and all fields are
        // marked.
        DGSetCheckBoxState(d, kSelectAll, false);
        for (DBFFieldData& f : *data->fields)
            f.selected = true;
        FillNewList();
        return 0;
    }
    if (item == kNewList) {
        // For this list the message data is used as the row number, counted from 1; a click
        // outside the rows is ignored.
        const long row = long(msgData);
        if (row < 1 || std::size_t(row) > data->fields->size())
            return 0;
        DGMousePosData mouse{};
        DGGetMousePosition(d, &mouse);
        // Only a click within the first column, 1 to 20, toggles the field: a mouse position of 15
        // does, 80 does not. Just that icon is replaced, so the list need not be refilled.
        if (mouse.h >= kNewColumns[0][0] && mouse.h <= kNewColumns[0][1]) {
            DBFFieldData& f = (*data->fields)[std::size_t(row) - 1];
            f.selected = !f.selected;
            Icon(d, kNewList, short(row), 1, f.selected ? kIconChecked : kIconUnchecked);
        }
        DGListSelectItem(d, kNewList, 0, false);
        DGListRedraw(d, kNewList);
        DGSetFocus(d, kNewList);
        return 0;
    }
    if (item == kAssociateList) {
        PlacePopUp(short(msgData));
        return 0;
    }
    return 0;
}

void ShapeAssociateDlg::MsgChange(short item)
{
    const short d = dialogId;
    if (item == kExistingPopUp || item == kAssociatePopUp) {
        // Entry n is object n - 1. Its parameters must be loaded before the list is filled,
        // because the Fill methods read gParams.
        const short sel = DGPopUpGetSelected(d, item);
        if (sel >= 1 && std::size_t(sel) <= data->gisObjects.size())
            ParametersFromLibrary(data->gisObjects[std::size_t(sel) - 1]);
        if (item == kExistingPopUp)
            FillExistList();
        else
            FillAssociateList();
        return;
    }
    if (item == kDecimalsPopUp || item == kWholePopUp || item == kTextPopUp) {
        // The chosen field name is written into the selected row. The list itself holds the
        // choices until GetItems reads them, so no separate copy has to be kept.
        const short row = DGListGetSelected(d, kAssociateList);
        const short sel = DGPopUpGetSelected(d, item);
        if (row >= 1 && sel >= 1)
            DGListSetItemText(d, kAssociateList, row, 3, DGPopUpGetItemText(d, item, sel));
        return;
    }
    if (item == kAssociateList) {
        PlacePopUp(DGListGetSelected(d, kAssociateList));
        return;
    }
    // Only a box that is now on leads to the selection; MsgClick clears it, and a change to off
    // does nothing.
    if (item == kSelectAll && DGGetCheckBoxState(d, kSelectAll)) {
        (void)MsgClick(kSelectAll, 0);
        return;
    }
    // A radio that has just been turned off must not enable its own group, so its value is tested
    // first.
    if (item == kRadioNew || item == kRadioExisting || item == kRadioAssociate)
        if (DGGetItemValLong(d, item) != 0)
            ChooseWay(item);
}

void ShapeAssociateDlg::GetItems()
{
    const short d = dialogId;
    SHPLoadData& r = *data;
    // Stores the way as objectChoice 1 for new, 2 for existing and 3 for associated, the same
    // numbers SetItems reads. The object index counts from 0, one less than the pop-up entry.
    if (DGGetItemValLong(d, kRadioExisting) != 0) {
        r.objectChoice = 2;
        r.objectIndex = long(DGPopUpGetSelected(d, kExistingPopUp)) - 1;
    } else if (DGGetItemValLong(d, kRadioAssociate) != 0) {
        r.objectChoice = 3;
        r.objectIndex = long(DGPopUpGetSelected(d, kAssociatePopUp)) - 1;
        // Row k + 1 belongs to gParams[k]. A row with the placeholder and a row left empty for an
        // unusable type both give an empty field name.
        for (std::size_t k = 0; k < gParams.size(); ++k) {
            const QM_String shown = QM_FromUniString(DGListGetItemText(d, kAssociateList, short(k + 1), 3));
            gParams[k].field = SHPSameText(shown, QM_String(kNoField)) ? QM_String() : shown;
        }
    } else {
        r.objectChoice = 1;
        r.objectIndex = 0;
    }
}

short ShapeAssociateDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    auto* dlg = reinterpret_cast<ShapeAssociateDlg*>(static_cast<std::intptr_t>(userData));
    if (!dlg)
        return 0;
    // Clicks are taken out here because this dialog's MsgClick also needs the message data, which
    // carries the row; all other messages take the common path.
    if (message == DG_MSG_CLICK)
        return dlg->MsgClick(item, data);
    return DlgCallBack<ShapeAssociateDlg>(message, dialID, item, userData, data);
}

// --- Naming ---

bool SHPNewObjectNameFree(QM_String const& name)
{
    if (name.length == 0)
        return false;
    // Control characters and characters that file names or paths cannot use or treat specially are
    // refused, the dot included: "Tree/2" and "Tree.2" both fail. The library is only asked about
    // a name that passes this test.
    for (UInt32 k = 0; k < QM_UnitCount(name); ++k) {
        const unsigned short c = QM_Units(name)[k];
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '.' || c == '*' || c == '?' ||
            c == '"' || c == '<' || c == '>' || c == '|')
            return false;
    }
    // An index below 1 is taken to mean that no object of that name exists.
    return QM_LibPart::Index(name, APILib_ObjectID) < 1;
}

bool ShapeNameDlg::ShowDialog()
{
    // The name is emptied before each run, so the dialog never starts with the name typed last
    // time.
    name = QM_String();
    return DlgRunModal(*this, kNameDialog, QM_GuardDialog<ShapeNameDlg_CallBack>);
}

void ShapeNameDlg::SetItems()
{
    DlgSetButtonTexts(dialogId);
    DGSetDialogTitle(dialogId, DlgText(kDlgTextStrings, kNameTitle));
    DGSetItemText(dialogId, 3, QM_ToUniString(name));
    DGSetFocus(dialogId, 3);
}

void ShapeNameDlg::GetItems() { name = QM_FromUniString(DGGetItemText(dialogId, 3)); }

short ShapeNameDlg::MsgClick(short item)
{
    if (item == kDlgItemCancel)
        return item;
    if (item != kDlgItemOK)
        return 0;
    // The text is read straight from the item, because name is filled only by GetItems. OK is
    // passed on only for a usable name; otherwise the alert appears and 0 is returned, so the user
    // can correct the entry. An empty name, a forbidden character and a name already taken all
    // give the same message.
    const QM_String typed = QM_FromUniString(DGGetItemText(dialogId, 3));
    if (SHPNewObjectNameFree(typed))
        return kDlgItemOK;
    QM_Dialog::ShowAlert(-1, QM_FromUniString(DlgText(kDlgErrorStrings, kErrorTitle)),
                         QM_FromUniString(DlgText(kDlgErrorStrings, kNameUsed)), QM_String(""));
    return 0;
}

short ShapeNameDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<ShapeNameDlg>(message, dialID, item, userData, data);
}
