// The basin settings pair.
#include "DialogsBasin.h"
#include "DialogGround.h"

#include "EntryPoints.h"
#include "Main.h"
#include "QM_Dialogs.h"

#include "API/UserInterface.h"

namespace {

// Shows a basin record in a compact or an extended modal layout and takes the edited values back.
// Both dialog classes share a base that binds the controls, loads and reads the values and handles
// the pens; the constructor gives it the table of item numbers for its layout. ShowDialog hands
// the record to Begin before the modal run, because SetItems ends in ShowRecord, which reads that
// record.
constexpr short kCompactDialog = 32559;
constexpr short kExtendedDialog = 32516;
constexpr QM_Long kBasinTitle = 17;

// Texts.
constexpr QM_Long kBasinText = 77;    // list 32540
constexpr QM_Long kViewText = 73;
constexpr QM_Long kListingText = 39;

using K = DlgKind;

// A row holds the item, the field number from DlgFields, the kind and, for pens, the picker beside
// the item. {23, 6, K::Pen, 24} thus ties item 23 and picker 24 to field 6, fillBackgroundPen.
constexpr DlgItem kCompactItems[] = {
    {8, 0, K::Pen, 9},  {11, 1, K::Material}, {15, 2, K::Pen, 16}, {18, 3, K::LineType}, {20, 4, K::Fill},
    {21, 7, K::Check},  {23, 6, K::Pen, 24},  {26, 5, K::Pen, 27}, {30, 8, K::Layer},    {32, 9, K::Text}};
constexpr DlgItem kExtendedItems[] = {
    {8, 0, K::Pen, 9},  {11, 1, K::Material}, {14, 2, K::Pen, 15}, {17, 3, K::LineType}, {19, 4, K::Fill},
    {20, 7, K::Check},  {22, 6, K::Pen, 23},  {25, 5, K::Pen, 26}, {32, 8, K::Layer},    {29, 9, K::Text}};

// The values are positional and nearly all shorts, so a swapped pair would still compile. They
// repeat item numbers of the table above: a control that moves in the layout has to be changed in
// both places. The dialogs keep a reference to this object, which its static lifetime allows.
constexpr BasinDlgItems kCompact{8, 9, 11, 15, 16, 18, 20, 23, 24, 26, 27, 31, 30, 33, kCompactItems};
// Against the compact layout the ID label comes before the layer here, 28 and 32 instead of 31 and
// 30; the switch item is 33 in both.
constexpr BasinDlgItems kExtended{8, 9, 11, 14, 15, 17, 19, 22, 23, 25, 26, 28, 32, 33, kExtendedItems};

// Compact group titles.
constexpr short kCBasinTitle = 5;
constexpr short kCViewTitle = 12;
// Extended groups and pictures.
constexpr short kEPicture = 3;
constexpr short kEBanner = 5;
constexpr short kEBasinGroup = 6;
constexpr short kEViewGroup = 12;
constexpr short kEListingGroup = 27;

}  // namespace

// --- Both layouts ----------------------------------------------------------------------------------

void BasinDlgValues::ShowRecord()
{
    DlgSetStdTexts(dialogId, kBasinTitle);
    DGSetItemText(dialogId, items.idText, GS::UniString("ID:"));
    DlgBindControl(dialogId, items.pen3DPicker, APIUserControlType_Pen);
    DlgBindControl(dialogId, items.material, APIUserControlType_Material);
    DlgBindControl(dialogId, items.pen2DPicker, APIUserControlType_Pen);
    DlgBindControl(dialogId, items.lineType, APIUserControlType_LineWithSymbol);
    DlgBindControl(dialogId, items.fill, APIUserControlType_PolyFill);
    DlgBindControl(dialogId, items.backPenPicker, APIUserControlType_PenWithBackground);
    DlgBindControl(dialogId, items.fillPenPicker, APIUserControlType_Pen);
    DlgBindControl(dialogId, items.layer, APIUserControlType_Layer);
    Load(items.items);
    // The preview takes its colours from the record, not from the pen items.
    DlgFillColoursOf(dialogId, items.fill, *record);
}

void BasinDlgValues::ReadItems() { Store(items.items); }

void BasinDlgValues::GetItems()
{
    ReadItems();
    FillShown(items.items);
}

short BasinDlgValues::MsgClick(short item) { return DlgStdClick(*this, item, items.switchItem, items.layer); }

namespace {
// The pens of a layout with the fill preview slot each colours.
struct BasinPens {
    // A full array rather than a pointer, so the pair functions receive it with its length of
    // four.
    DlgPenPair pairs[4];
};
BasinPens PensOf(BasinDlgItems const& it)
{
    // The 3D pen has no part in the fill preview and so gets no slot. In the compact layout a
    // change of item 23 or its picker 24 matches the third pair and concerns the background slot.
    return {{{it.pen3D, it.pen3DPicker, kDlgNoSlot},
             {it.pen2D, it.pen2DPicker, kDlgSlotContour},
             {it.backPen, it.backPenPicker, kDlgSlotBackground},
             {it.fillPen, it.fillPenPicker, kDlgSlotFill}}};
}
}  // namespace

void BasinDlgValues::MsgChange(short item)
{
    const BasinPens pens = PensOf(items);
    (void)DlgPenPairChange(dialogId, pens.pairs, items.fill, item);
}

void BasinDlgValues::MsgTrack(short item)
{
    const BasinPens pens = PensOf(items);
    (void)DlgPenPairTrack(dialogId, pens.pairs, items.fill, item);
}

// --- Compact layout ------------------------------------------------------------------------------

CBasinDlg::CBasinDlg() : BasinDlgValues(kCompact) {}

DlgTable CBasinDlg::Items() { return kCompactItems; }

bool CBasinDlg::ShowDialog(void* rec)
{
    // A null record gives the same false as a dialog left without OK, and no window opens.
    if (!rec)
        return false;
    Begin(rec);
    return DlgRunModal(*this, kCompactDialog, QM_GuardDialog<CBasinDlg_CallBack>);
}

void CBasinDlg::SetItems()
{
    DGSetItemText(dialogId, kDlgItemHeader, DlgHeaderText());
    DGSetItemText(dialogId, kCBasinTitle, DlgText(kDlgTextStrings, kBasinText));
    DGSetItemText(dialogId, kCViewTitle, DlgText(kDlgTextStrings, kViewText));
    // The base class fills in everything that does not depend on the layout, using the item
    // numbers from kCompact.
    ShowRecord();
}

short CBasinDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    // The compact layout answers the first seven messages only.
    if (message < DG_MSG_INIT || message > DG_MSG_TRACK)
        return 0;
    return DlgCallBack<CBasinDlg>(message, dialID, item, userData, data);
}

// --- Extended layout -----------------------------------------------------------------------------

BasinDlg::BasinDlg() : BasinDlgValues(kExtended) {}

DlgTable BasinDlg::Items() { return kExtendedItems; }

bool BasinDlg::ShowDialog(void* rec)
{
    if (!rec)
        return false;
    Begin(rec);
    return DlgRunModal(*this, kExtendedDialog, QM_GuardDialog<BasinDlg_CallBack>);
}

void BasinDlg::SetItems()
{
    // One banner choice serves both the Norwergian and the Austrian flag.
    DlgSetBanner(dialogId, kEBanner, gIsACNorvegian || gIsACAustrian);
    DGSetItemText(dialogId, kEBasinGroup, DlgText(kDlgTextStrings, kBasinText));
    DGSetItemText(dialogId, kEViewGroup, DlgText(kDlgTextStrings, kViewText));
    DGSetItemText(dialogId, kEListingGroup, DlgText(kDlgTextStrings, kListingText));
    ShowRecord();
}

void BasinDlg::MsgUpdate(short item, DGMessageData data)
{
    // Item 3 is the one item drawn here; updates for other items do nothing.
    if (item == kEPicture)
        DlgDrawPicture(data);
}

short BasinDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<BasinDlg>(message, dialID, item, userData, data);
}
