// The DXF import's layer pair.
#include "DialogsDXF.h"

#include "DXFFile.h"
#include "DialogsPoints.h"
#include "EntryPoints.h"

#include "QM_StringUnits.h"

#include "API/UserInterface.h"

namespace {

constexpr short kBannerItem = 5;
constexpr short kListRowHeight = 15;
constexpr QM_Long kDXFTitle = 2;

// The numbers are read by position into DXFDlgItems, so their order must follow its members: here
// 8 is the group box, 9 its icon and 10 the list. The last value tells the shared methods which
// layout they serve.
constexpr DXFDlgItems kCompact{32570, 3,  4,  5,  6,  7,  8,  9,  10, 12, 13, 14, 15, 16,
                               19,    21, 22, 24, 25, 26, 28, 29, 30, 33, 34, 35, 36, true};
constexpr DXFDlgItems kExtended{32510, 6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                                20,    22, 23, 24, 25, 26, 28, 29, 30, 32, 33, 34, 35, false};

using K = DlgKind;
// The drawing unit's choice between millimetres and inches is a radio pair, by its own rule.
constexpr DlgItem kCompactValues[] = {{kCompact.pointDistance, 0, K::Length},
                                      {kCompact.vertexDistance, 1, K::Length},
                                      {kCompact.unit, 2, K::Real},
                                      {kCompact.group, 3, K::Check},
                                      {kCompact.constraintPen, 4, K::Pen, kCompact.constraintPenPicker},
                                      {kCompact.lineType, 5, K::LineType}};
// The second value of an entry is the key into DlgFields<DXFFileCls>: 0 is distance, 1
// nodeDistance, 2 unitCount and so on. Both layouts use the same key for the same setting, so that
// a value stored from one is loaded by the other.
constexpr DlgItem kExtendedValues[] = {{kExtended.pointDistance, 0, K::Length},
                                       {kExtended.vertexDistance, 1, K::Length},
                                       {kExtended.unit, 2, K::Real},
                                       {kExtended.group, 3, K::Check},
                                       {kExtended.constraintPen, 4, K::Pen, kExtended.constraintPenPicker},
                                       {kExtended.lineType, 5, K::LineType}};
constexpr DlgItem kCompactPoints[] = {{kCompact.pointPen, 0, K::Pen, kCompact.pointPenPicker}};
constexpr DlgItem kExtendedPoints[] = {{kExtended.pointPen, 0, K::Pen, kExtended.pointPenPicker}};

// Both bounds count as inside. The columns meet without overlapping, so 31 falls in the import
// column and 32 in the constraint column.
bool Within(short h, short const (&column)[2]) { return h >= column[0] && h <= column[1]; }

}  // namespace

// The pointer arrives untyped and must be a DXFFileCls. With null nothing is opened and the result
// is false, the same as for a dialog that did not end with OK.
bool DXFImportDlg::Show(void* importer, DGDialCallBack callback)
{
    reader = static_cast<DXFFileCls*>(importer);
    if (!reader)
        return false;
    // Both toggles start again at each opening, which includes a change of layout: the first click
    // on a header then ticks the whole column.
    importToggle = true;
    constraintToggle = true;
    return DlgRunModal(*this, at_.dialog, callback);
}

void DXFImportDlg::SetItems()
{
    DXFFileCls& r = *reader;
    const short d = dialogId;
    if (!at_.compact)
        DlgSetBanner(d, kBannerItem, gIsACNorvegian || gIsACAustrian);
    DlgSetStdTexts(d, kDXFTitle);
    DGSetItemText(d, at_.heading, DlgText(kDlgTextStrings, 48));
    DGSetItemText(d, at_.unitLabel, DlgText(kDlgTextStrings, 49));
    DGSetItemText(d, at_.millimetres, GS::UniString("mm"));
    DGSetItemText(d, at_.inches, DlgText(kDlgTextStrings, 50));
    DGSetItemText(d, at_.distanceHeading, DlgText(kDlgTextStrings, 21));
    DGSetItemText(d, at_.pointHeading, DlgText(kDlgTextStrings, 22));
    DGSetItemText(d, at_.codeLabel, DlgText(kDlgTextStrings, 24));
    DGSetItemText(d, at_.constraintHeading, DlgText(kDlgTextStrings, 53));
    // The pickers and the line control are bound before DlgLoad below puts values into them.
    DlgBindControl(d, at_.pointPenPicker, APIUserControlType_Pen);
    DlgBindControl(d, at_.constraintPenPicker, APIUserControlType_Pen);
    DlgBindControl(d, at_.lineType, APIUserControlType_Line);
    InitLayers();
    // One button of the pair is set; GetItems reads only the millimetres button, and its being off
    // means inches.
    DGSetCheckBoxState(d, r.unitIsMillimetres ? at_.millimetres : at_.inches, true);
    DlgLoad(d, values_, r);
    DGSetItemText(d, at_.code, QM_ToUniString(r.pointDefaults.code));
    UpdatePointCodeNum(d, at_.number, at_.code, 0, r.pointDefaults);
    DlgLoad(d, points_, r.pointDefaults);
}

// The layers are not read here: MsgClick writes their flags straight into the reader. What remains
// are the plain items, the unit and the point settings.
void DXFImportDlg::GetItems()
{
    DXFFileCls& r = *reader;
    const short d = dialogId;
    DlgStore(d, values_, r);
    r.unitIsMillimetres = DGGetCheckBoxState(d, at_.millimetres);
    UpdatePointCodeNum(d, at_.number, at_.code, 2, r.pointDefaults);
    DlgStore(d, points_, r.pointDefaults);
}

void DXFImportDlg::InitLayers()
{
    const short d = dialogId;
    const short list = at_.list;
    DGListSetItemHeight(d, list, kListRowHeight);
    DGListSetTabFieldCount(d, list, 3);
    // The tab fields take their bounds from the same constants that MsgClick tests the mouse
    // against, so a column's drawn place and its clickable place stay together.
    DGListSetTabFieldData(d, list, 1, kDXFColumnImport[0], kDXFColumnImport[1], DG_IS_CENTER, DG_IS_NOTRUNC, false,
                          false);
    DGListSetTabFieldData(d, list, 2, kDXFColumnConstraint[0], kDXFColumnConstraint[1], DG_IS_CENTER, DG_IS_NOTRUNC,
                          false, false);
    DGListSetTabFieldData(d, list, 3, kDXFColumnName[0], kDXFColumnName[1], DG_IS_LEFT, DG_IS_TRUNCEND, false,
                          false);
    DGListDeleteItem(d, list, DG_ALL_ROWS);
    short row = 0;
    for (std::size_t k = 0; k < reader->layers.size(); ++k) {
        // If a row cannot be added, filling stops; the rows already in the list keep matching
        // their layers.
        if (!DGListInsertItem(d, list, DG_LIST_BOTTOM))
            break;
        ++row;
        UpdateState(long(k), row);
        DGListSetItemText(d, list, row, 3, QM_ToUniString(reader->layers[k].name));
    }
    DGListRedraw(d, list);
}

void DXFImportDlg::UpdateState(long layer, short row)
{
    DXFFileLayer const& l = reader->layers[std::size_t(layer)];
    const GSResModule own = ACAPI_GetOwnResModule();
    // A layer that is not imported shows the constraint icon greyed, whatever its flag. The flag
    // itself is kept: with asConstraints true the tick comes back once the layer is imported
    // again.
    const short constraintIcon = !l.import ? kDXFIconGreyed : l.asConstraints ? kDXFIconTicked : kDXFIconEmpty;
    DGListSetItemIcon(dialogId, at_.list, row, 1, own, l.import ? kDXFIconTicked : kDXFIconEmpty);
    DGListSetItemIcon(dialogId, at_.list, row, 2, own, constraintIcon);
}

short DXFImportDlg::MsgClick(short item, DGMessageData data)
{
    const short d = dialogId;
    if (item == kDlgItemOK)
        return kDlgItemOK;
    if (item == kDlgItemCancel)
        return DlgCancelClick(*this);
    if (item == at_.layoutSwitch) {
        // The items are stored before the switch, since the other layout fills itself from the
        // same reader.
        GetItems();
        return DlgSwitchClick(*this);
    }
    if (item == at_.importHeader1 || item == at_.importHeader2) {
        // All layers get one value, whatever each had before; the toggle then turns, so clicks on
        // the header tick and clear the column by turns.
        for (auto& l : reader->layers)
            l.import = importToggle;
        importToggle = !importToggle;
        InitLayers();
        return 0;
    }
    if (item == at_.constraintHeader1 || item == at_.constraintHeader2) {
        for (auto& l : reader->layers)
            l.asConstraints = constraintToggle;
        constraintToggle = !constraintToggle;
        InitLayers();
        return 0;
    }
    if (item == at_.groupIcon) {
        DGSetCheckBoxState(d, at_.group, !DGGetCheckBoxState(d, at_.group));
        return 0;
    }
    if (item == at_.list) {
        const long row = long(data);
        // A row outside the layers, such as 0 when the click brought no row, changes nothing.
        if (row < 1 || std::size_t(row) > reader->layers.size())
            return 0;
        // The click's data gives the row alone, so the column is found from the mouse's horizontal
        // position.
        DGMousePosData mouse{};
        DGGetMousePosition(d, &mouse);
        DXFFileLayer& l = reader->layers[std::size_t(row) - 1];
        // A click at 20 turns the import flag and one at 40 the constraint flag, the latter only
        // for an imported layer. A click on the name changes nothing.
        if (Within(mouse.h, kDXFColumnImport))
            l.import = !l.import;
        else if (Within(mouse.h, kDXFColumnConstraint) && l.import)
            l.asConstraints = !l.asConstraints;
        UpdateState(row - 1, short(row));
        DGListSelectItem(d, at_.list, 0, false);
        DGListRedraw(d, at_.list);
        DGSetFocus(d, DG_NO_ITEM);
        return 0;
    }
    return 0;
}

// The number field is served first, then the points' pen; the constraint pen's table is tried only
// if the first table did not answer the item.
void DXFImportDlg::MsgChange(short item)
{
    const short d = dialogId;
    if (item == at_.number)
        UpdatePointCodeNum(d, at_.number, at_.code, 1, reader->pointDefaults);
    else if (!DlgPenChange(d, points_, item))
        (void)DlgPenChange(d, values_, item);
}

void DXFImportDlg::MsgTrack(short item)
{
    const short d = dialogId;
    if (item == at_.number)
        UpdatePointCodeNum(d, at_.number, at_.code, 1, reader->pointDefaults);
    else if (!DlgPenTrack(d, points_, item))
        (void)DlgPenTrack(d, values_, item);
}

namespace {

// The shared answers, with the click's data (the row of a list click) passed on.
template <class Dlg>
short DXFCallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    // Clicks are taken out here because the list needs the data for its row; MsgClick's default of
    // 0 would make a list click do nothing.
    if (message == DG_MSG_CLICK) {
        Dlg* dlg = reinterpret_cast<Dlg*>(static_cast<std::intptr_t>(userData));
        return dlg ? dlg->MsgClick(item, data) : 0;
    }
    return DlgCallBack<Dlg>(message, dialID, item, userData, data);
}

}  // namespace

CDXFDlg::CDXFDlg() : DXFImportDlg(kCompact, kCompactValues, kCompactPoints) {}

bool CDXFDlg::ShowDialog(void* importer) { return Show(importer, QM_GuardDialog<CDXFDlg_CallBack>); }

short CDXFDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DXFCallBack<CDXFDlg>(message, dialID, item, userData, data);
}

DxfFileDlg::DxfFileDlg() : DlgPictured(kExtended, kExtendedValues, kExtendedPoints) {}

bool DxfFileDlg::ShowDialog(void* importer) { return Show(importer, QM_GuardDialog<DxfFileDlg_CallBack>); }

short DxfFileDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DXFCallBack<DxfFileDlg>(message, dialID, item, userData, data);
}

// Both layouts work on the one reader, so switching keeps what was stored. The loop's result is
// turned round because the caller is told of a cancel, not of an OK.
bool DXFFileDlgHandleExit(DXFFileCls& reader)
{
    CDXFDlg compact;
    DxfFileDlg extended;
    return !DlgSwitchLoop(
        compact, extended,
        [&](bool onCompact) { return onCompact ? compact.ShowDialog(&reader) : extended.ShowDialog(&reader); },
        [](bool) {});
}
