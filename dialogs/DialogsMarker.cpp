// The spot-height marker pair.
#include "DialogsMarker.h"

#include "EntryPoints.h"
#include "QM_Dialogs.h"
#include "QM_Fonts.h"
#include "QM_StringUnits.h"

#include "API/UserInterface.h"

namespace {

// Edits one MarkerData through two dialog layouts, compact and extended, that share a base class.
// ShowDialog turns away a null record, opens the shared state and runs the layout modally.
// SetItems shows `record`, ReadItems collects the items into `work`, and GetItems does that
// reading first and then hands field numbers to FillShown. A MarkerItems value tells the shared
// methods which item numbers a layout uses. While level markers are edited, neither layout reads
// or passes on the show switches or the net.
constexpr short kCompactDialog = 32551;
constexpr short kExtendedDialog = 32518;
constexpr QM_Long kMarkerTitle = 19;  // list 32550
constexpr QM_Long kView = 56;         // list 32540
constexpr QM_Long kText = 78;
constexpr QM_Long kMapGroup = 79;
constexpr QM_Long kMapSwitch = 80;
// The texts of show options 1 to 7 in list 32540.
constexpr QM_Long kOptionTexts[7] = {81, 82, 211, 83, 212, 213, 214};
// Show options 1 to 7 as level, code and comment.
constexpr short kOptions[7][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};

constexpr short kCSwitch = 39;
constexpr short kCEye = 26;
constexpr short kCShow = 35;
constexpr short kESwitch = 47;
constexpr short kEPicture = 3;
constexpr short kEBanner = 5;
constexpr short kEFirstOption = 31;
constexpr short kEMap = 39;
constexpr short kEStepXIcon = 40;
constexpr short kEStepX = 41;
constexpr short kEStepYIcon = 42;
constexpr short kEStepY = 43;
constexpr short kStepXImage = 32606, kStepYImage = 32605, kStepXGrey = 32645, kStepYGrey = 32644;
constexpr short kBanner = 32501, kRegionalBanner = 32524;

using K = DlgKind;

// The kind, the font, the show switches and the net move by the layouts' own rules.
constexpr DlgItem kCompactItems[] = {
    {16, 3, K::Length}, {18, 6, K::Pen, 19}, {21, 5, K::Angle}, {23, 4, K::Pen, 24},
    {32, 8, K::Real},   {34, 9, K::Check},   {38, 1, K::Layer}, {25, 15, K::Check}};
// Field 15, `active`, has no entry here, so this layout does not move that flag; kExtended gives 0
// as its item for the same reason.
constexpr DlgItem kExtendedItems[] = {
    {15, 3, K::Length}, {17, 6, K::Pen, 18}, {20, 5, K::Angle}, {22, 4, K::Pen, 23},
    {28, 8, K::Real},   {30, 9, K::Check},   {46, 1, K::Layer}};
// The radio items run from 7 to 14 here and from 7 to 13 in the extended layout. The last one also
// stands for kinds without an item of their own.
constexpr MarkerItems kCompact{7, 14, 19, 24, 30, 38, 25, kCompactItems};
constexpr MarkerItems kExtended{7, 13, 18, 23, 26, 46, 0, kExtendedItems};

// An empty reading over an empty font gives back the record's own string. In every other case the
// reading wins, so a font that was set can still become empty.
QM_String TextOf(QM_String read, QM_String const& own) { return read.length == 0 && own.length == 0 ? own : read; }

}  // namespace

// Only the value 1 counts as on. Level and comment on with code off gives 5, whose row in kOptions
// is {1, 0, 1}. With all three off the answer is 2, as for code alone.
short MarkerShowOption(MarkerData const& rec)
{
    const bool a = rec.showLevel == 1, c = rec.showCode == 1;
    if (rec.showComment == 1)
        return a && c ? 7 : a ? 5 : c ? 6 : 3;
    return a && c ? 4 : a ? 1 : 2;
}

void MarkerSetShowOption(MarkerData& rec, short option)
{
    // An option outside 1 to 7, such as 0, takes the last row, which turns all three switches on.
    const short* o = option >= 1 && option <= 7 ? kOptions[option - 1] : kOptions[6];
    rec.showLevel = o[0];
    rec.showCode = o[1];
    rec.showComment = o[2];
}

void MarkerDlgValues::Open(void* rec, bool terrain, bool edit, bool points)
{
    Begin(rec);
    onTerrain = terrain;
    editing = edit;
    pointsOnly = points;
    // A pick from an earlier opening must not count, or ReadCommon would take the kind from a
    // radio item that the user never touched.
    kindPicked = false;
}

void MarkerDlgValues::SetCommon(MarkerItems const& at)
{
    DlgSetStdTexts(dialogId, kMarkerTitle);
    DlgBindControl(dialogId, at.textPen, APIUserControlType_Pen);
    DlgBindControl(dialogId, at.markerPen, APIUserControlType_Pen);
    DlgBindControl(dialogId, at.layer, APIUserControlType_Layer);
    QM_Fonts::SetDlgPopUp(dialogId, at.font, record->font);
    // The last radio item is left out of this count: 14 - 7 = 7 in the compact layout and 13 - 7 =
    // 6 in the extended one.
    const short kinds = short(at.lastKind - at.firstKind);  // kinds with their own item
    const short k = record->type;
    // Kind 3 checks item 7 - 1 + 3 = 9. A kind below 1 or above `kinds` checks the last item,
    // which is why ReadCommon trusts the radio items only after a click.
    DGSetCheckBoxState(dialogId, k >= 1 && k <= kinds ? short(at.firstKind - 1 + k) : at.lastKind, true);
    Load(at.items);
}

void MarkerDlgValues::ReadCommon(MarkerItems const& at)
{
    // Until the user picks a kind, the record's kind stays, also one this layout cannot show.
    if (kindPicked) {
        // The reverse of the mapping in SetCommon: item 9 gives 9 - 7 + 1 = 3. The last item gives
        // 8 in the compact layout but 7 in the extended one.
        for (short item = at.firstKind; item <= at.lastKind; ++item)
            if (DGGetCheckBoxState(dialogId, item))
                work.type = short(item - at.firstKind + 1);
    }
    Store(at.items);
    // With no entries in the font popup there is nothing to read, and `work.font` stays as it was.
    if (DGPopUpGetItemCount(dialogId, at.font) > 0)
        work.font = TextOf(QM_Dialog::GetPopupText(dialogId, at.font, 0), record->font);
}

void MarkerDlgValues::FillCommon(MarkerItems const& at)
{
    // The font (field 7) and the kind (field 2) are in neither item table, so both are passed on
    // here by number.
    SetStrIfChg(7, work.font);
    FillShown({2});
    FillShown(at.items);
}

void MarkerDlgValues::Change(MarkerItems const& at, short item) { (void)DlgPenChange(dialogId, at.items, item); }

void MarkerDlgValues::Track(MarkerItems const& at, short item) { (void)DlgPenTrack(dialogId, at.items, item); }

// --- Compact -----------------------------------------------------------------------------------

bool CMarkDlg::ShowDialog(void* rec, bool terrain, bool edit, bool points)
{
    if (!rec)
        return false;
    Open(rec, terrain, edit, points);
    return DlgRunModal(*this, kCompactDialog, QM_GuardDialog<CMarkDlg_CallBack>);
}

void CMarkDlg::SetItems()
{
    DGSetItemText(dialogId, kDlgItemHeader, DlgHeaderText());
    DGSetItemText(dialogId, 5, DlgText(kDlgTextStrings, kView));
    DGSetItemText(dialogId, 27, DlgText(kDlgTextStrings, kText));
    DGSetItemText(dialogId, 33, GS::UniString("mm"));
    // The entries go in by option number, so the popup position is the option itself. They must
    // exist before one can be selected below.
    for (short k = 1; k <= 7; ++k) {
        DGPopUpInsertItem(dialogId, kCShow, DG_POPUP_BOTTOM);
        DGPopUpSetItemText(dialogId, kCShow, DG_POPUP_BOTTOM, DlgText(kDlgTextStrings, kOptionTexts[k - 1]));
    }
    SetCommon(kCompact);
    DGPopUpSelectItem(dialogId, kCShow, MarkerShowOption(*record));
    // This case comes first: when level markers are edited the popup keeps showing the record's
    // option, even on terrain, but cannot be changed.
    if (LevelEdit()) {
        DGSetItemEnable(dialogId, kCShow, false);
    } else if (onTerrain) {
        // Terrain markers show the level alone. Option 1 is selected whatever the record holds,
        // and ReadItems will then set the switches to {1, 0, 0}.
        DGPopUpSelectItem(dialogId, kCShow, 1);
        for (short k = 2; k <= 7; ++k)
            DGPopUpDisableItem(dialogId, kCShow, k);
    }
}

DlgTable CMarkDlg::Items() { return kCompactItems; }

void CMarkDlg::ReadItems()
{
    ReadCommon(kCompact);
    // A popup without a selection gives 0, which MarkerSetShowOption turns into all three switches
    // on.
    if (!LevelEdit())
        MarkerSetShowOption(work, DGPopUpGetSelected(dialogId, kCShow));
}

void CMarkDlg::GetItems()
{
    ReadItems();
    FillCommon(kCompact);
    // Fields 10 to 12 are the three show switches. The net and its steps (0, 13 and 14) are not
    // passed on, as this layout has no items for them.
    if (!LevelEdit())
        FillShown({10, 11, 12});
}

short CMarkDlg::MsgClick(short item)
{
    if (item >= kCompact.firstKind && item <= kCompact.lastKind) {
        // The click only notes that a kind was picked; the kind itself is worked out from the
        // radio items in ReadCommon.
        kindPicked = true;
        return 0;
    }
    // Clicking the eye flips the `active` check box, so the flag reaches the record through the
    // item table like any other check box.
    if (item == kCEye) {
        DGSetCheckBoxState(dialogId, kCompact.active, !DGGetCheckBoxState(dialogId, kCompact.active));
        return 0;
    }
    return DlgStdClick(*this, item, kCSwitch, kCompact.layer);
}

void CMarkDlg::MsgChange(short item) { Change(kCompact, item); }
void CMarkDlg::MsgTrack(short item) { Track(kCompact, item); }

short CMarkDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCompactCallBack<CMarkDlg>(message, dialID, item, userData, data);
}

// --- Extended ----------------------------------------------------------------------------------

bool MarkerDlg::ShowDialog(void* rec, bool terrain, bool edit, bool points)
{
    if (!rec)
        return false;
    Open(rec, terrain, edit, points);
    return DlgRunModal(*this, kExtendedDialog, QM_GuardDialog<MarkerDlg_CallBack>);
}

// Swaps the icons together with the enabling, so that the greyed pictures match the disabled
// fields. The step values stay in the fields.
void MarkerDlg::EnableSteps(bool on)
{
    DGSetItemImage(dialogId, kEStepXIcon, ACAPI_GetOwnResModule(), on ? kStepXImage : kStepXGrey);
    DGSetItemImage(dialogId, kEStepYIcon, ACAPI_GetOwnResModule(), on ? kStepYImage : kStepYGrey);
    DGSetItemEnable(dialogId, kEStepX, on);
    DGSetItemEnable(dialogId, kEStepY, on);
}

void MarkerDlg::SetItems()
{
    DGSetItemImage(dialogId, kEBanner, ACAPI_GetOwnResModule(), gIsACNorvegian || gIsACAustrian ? kRegionalBanner : kBanner);
    DGSetItemText(dialogId, 6, DlgText(kDlgTextStrings, kView));
    DGSetItemText(dialogId, 24, DlgText(kDlgTextStrings, kText));
    for (short k = 0; k < 7; ++k)
        DGSetItemText(dialogId, short(kEFirstOption + k), DlgText(kDlgTextStrings, kOptionTexts[k]));
    DGSetItemText(dialogId, 38, DlgText(kDlgTextStrings, kMapGroup));
    DGSetItemText(dialogId, kEMap, DlgText(kDlgTextStrings, kMapSwitch));
    DGSetItemText(dialogId, 29, GS::UniString("mm"));
    SetCommon(kExtended);
    // Option 5 checks item 31 - 1 + 5 = 35.
    DGSetCheckBoxState(dialogId, short(kEFirstOption - 1 + MarkerShowOption(*record)), true);
    if (onTerrain) {
        DGSetCheckBoxState(dialogId, kEMap, record->net != 0);
        DGSetItemValDouble(dialogId, kEStepX, record->stepX);
        DGSetItemValDouble(dialogId, kEStepY, record->stepY);
        EnableSteps(record->net != 0);
        // Must follow the record's option above, because terrain forces option 1. When level
        // markers are edited this is display only, since ReadItems returns before looking at these
        // items.
        DGSetCheckBoxState(dialogId, kEFirstOption, true);
        for (short k = 0; k < 7; ++k)
            DGSetItemEnable(dialogId, short(kEFirstOption + k), false);
        return;
    }
    // Away from terrain the net is shown as off with steps of 0. ReadItems skips these items then,
    // so the zeros do not replace the steps in the record.
    DGSetCheckBoxState(dialogId, kEMap, false);
    DGSetItemValDouble(dialogId, kEStepX, 0);
    DGSetItemValDouble(dialogId, kEStepY, 0);
    DGSetItemEnable(dialogId, kEMap, false);
    EnableSteps(false);
    if (LevelEdit())
        for (short k = 0; k < 7; ++k)
            DGSetItemEnable(dialogId, short(kEFirstOption + k), false);
}

DlgTable MarkerDlg::Items() { return kExtendedItems; }

void MarkerDlg::ReadItems()
{
    ReadCommon(kExtended);
    if (LevelEdit())
        return;
    // The option chosen, 1 to 7; none chosen shows everything.
    short option = 7;
    for (short k = 0; k < 7; ++k)
        if (DGGetCheckBoxState(dialogId, short(kEFirstOption + k)))
            option = short(k + 1);
    MarkerSetShowOption(work, option);
    if (onTerrain) {
        work.net = DGGetCheckBoxState(dialogId, kEMap) ? 1 : 0;
        // The steps are read only with the net on; switching it off leaves the earlier steps in
        // `work`.
        if (work.net == 1) {
            work.stepX = DGGetItemValDouble(dialogId, kEStepX);
            work.stepY = DGGetItemValDouble(dialogId, kEStepY);
        }
    }
}

void MarkerDlg::GetItems()
{
    ReadItems();
    FillCommon(kExtended);
    if (LevelEdit())
        return;
    FillShown({10, 11, 12});
    // Fields 0, 13 and 14 are the net and its two steps, which only terrain markers can change
    // here.
    if (onTerrain)
        FillShown({0, 13, 14});
}

short MarkerDlg::MsgClick(short item)
{
    if (item >= kExtended.firstKind && item <= kExtended.lastKind) {
        kindPicked = true;
        return 0;
    }
    return DlgStdClick(*this, item, kESwitch, kExtended.layer);
}

void MarkerDlg::MsgChange(short item)
{
    // The net switch takes effect at once on the step fields; changes to other items go to the pen
    // handling.
    if (item == kEMap)
        EnableSteps(DGGetCheckBoxState(dialogId, kEMap));
    else
        Change(kExtended, item);
}

void MarkerDlg::MsgTrack(short item) { Track(kExtended, item); }

void MarkerDlg::MsgUpdate(short item, DGMessageData data)
{
    if (item == kEPicture)
        DlgDrawPicture(data);
}

short MarkerDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<MarkerDlg>(message, dialID, item, userData, data);
}
