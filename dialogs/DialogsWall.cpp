// The wall settings pair.
#include "DialogsWall.h"
#include "DialogGround.h"

#include "EntryPoints.h"
#include "QM_Dialogs.h"

#include "API/UserInterface.h"

namespace {

// Runs the wall settings dialog in two layouts, compact and extended, which share their steps and
// differ in item numbers, titles and the extended layout's banner and picture. ShowDialog hands
// the record to Begin and runs the dialog modally, with messages arriving through the layout's
// callback. SetItems puts the titles and then the record's values into the controls. GetItems goes
// the other way: it reads the controls into `work` first and only then passes the fields on. The
// side of the line travels beside the item tables, so each step handles it separately.
constexpr short kCompactDialog = 32550;
constexpr short kExtendedDialog = 32512;
constexpr QM_Long kWallTitle = 13;

// Texts.
constexpr QM_Long kWallText = 69;     // list 32540
constexpr QM_Long k3DViewText = 72;
constexpr QM_Long k2DViewText = 73;
constexpr QM_Long kListingText = 39;
constexpr QM_Long kWallHeader = 14;   // list 32580

// Compact layout.
constexpr short kCWallText = 5;
constexpr short kC3DText = 16;
constexpr short kC2DText = 22;
// The first pair is the 3D pen and names no preview slot; the second is the plan pen and belongs
// to the fill preview's contour. The same item numbers stand in the item table below, so a
// renumbered control must change in both.
constexpr DlgPenPair kCPens[] = {{19, 20}, {25, 26, kDlgSlotContour}};

using K = DlgKind;

// The side of the line (field 3) is a text behind three radios, its own rule.
constexpr DlgItem kCompactItems[] = {
    {8, 10, K::Length}, {10, 2, K::Length},  {21, 1, K::Material}, {15, 11, K::Integer}, {28, 4, K::Fill},
    {19, 0, K::Pen, 20}, {25, 7, K::Pen, 26}, {31, 8, K::Layer},    {33, 9, K::Text}};
// Positional, in the order of WallDlgValues::Items: radios 11, 12 and 13, material 21, fill 28,
// layer 31, ID text 32, switch button 34. The material, fill and layer numbers repeat entries of
// the item table and must agree with them.
constexpr WallDlgValues::Items kCompact{11, 12, 13, 21, 28, 31, 32, 34, kCPens, std::size(kCPens), kCompactItems};

// Extended layout.
constexpr short kEPicture = 3;
constexpr short kEBanner = 5;
constexpr short kEGroup = 6;
constexpr short kE3DGroup = 14;
constexpr short kE2DGroup = 21;
constexpr short kEListingGroup = 33;
constexpr DlgPenPair kEPens[] = {
    {16, 17}, {23, 24, kDlgSlotContour}, {28, 29, kDlgSlotBackground}, {31, 32, kDlgSlotFill}};
// Two entries more than the compact table: fields 6 and 5, the fill's background and foreground
// pens, which only this layout offers.
constexpr DlgItem kExtendedItems[] = {
    {8, 10, K::Length},  {10, 2, K::Length},  {20, 1, K::Material}, {19, 11, K::Integer}, {26, 4, K::Fill},
    {16, 0, K::Pen, 17}, {23, 7, K::Pen, 24}, {28, 6, K::Pen, 29},  {31, 5, K::Pen, 32},  {38, 8, K::Layer},
    {35, 9, K::Text}};
constexpr WallDlgValues::Items kExtended{11, 12, 13, 20, 26, 38, 34, 39, kEPens, std::size(kEPens), kExtendedItems};

}  // namespace

// Equality is tested as "does not differ". A text that is neither side selects the middle radio,
// so reading the dialog back turns such a text into "middle". With radios 11, 12 and 13, "right"
// gives 13.
short WallSideRadio(QM_String const& side, short left, short middle, short right)
{
    if (!DlgDiffers(side, QM_String("left")))
        return left;
    if (!DlgDiffers(side, QM_String("right")))
        return right;
    return middle;
}

// The middle radio needs no parameter: it is the answer when neither of the others is set.
QM_String WallSideOfRadios(short dialID, short left, short right)
{
    if (DGGetCheckBoxState(dialID, right))
        return QM_String("right");
    if (DGGetCheckBoxState(dialID, left))
        return QM_String("left");
    return QM_String("middle");
}

// Binds the material, layer, fill and pen controls before Load puts the table's values into them,
// and colours the fill from the record last.
void WallDlgValues::SetCommonItems(Items const& it)
{
    DlgSetStdTexts(dialogId, kWallTitle);
    DGSetItemText(dialogId, it.idText, GS::UniString("ID:"));
    DlgBindControl(dialogId, it.fill, APIUserControlType_PolyFill);
    DlgBindPenPairs(dialogId, it.pens, it.penCount);
    DlgBindControl(dialogId, it.material, APIUserControlType_Material);
    DlgBindControl(dialogId, it.layer, APIUserControlType_Layer);
    const WallData& r = *record;
    DGSetCheckBoxState(dialogId, WallSideRadio(r.position, it.left, it.middle, it.right), true);
    Load(it.items);
    DlgFillColoursOf(dialogId, it.fill, r);
}

// Touches `work` and leaves `record` as it is; the position is set by hand because no table entry
// covers field 3.
void WallDlgValues::ReadCommonItems(Items const& it)
{
    work.position = WallSideOfRadios(dialogId, it.left, it.right);
    Store(it.items);
}

// --- Compact layout ------------------------------------------------------------------------------

bool CWallDlg::ShowDialog(void* rec)
{
    if (!rec)
        return false;
    // Must precede the modal run, because SetItems reads the record while the dialog is being
    // filled.
    Begin(rec);
    return DlgRunModal(*this, kCompactDialog, QM_GuardDialog<CWallDlg_CallBack>);
}

void CWallDlg::SetItems()
{
    DGSetItemText(dialogId, kDlgItemHeader, DlgHeaderText());
    DGSetItemText(dialogId, kCWallText, DlgText(kDlgHeaderStrings, kWallHeader));
    DGSetItemText(dialogId, kC3DText, DlgText(kDlgTextStrings, k3DViewText));
    DGSetItemText(dialogId, kC2DText, DlgText(kDlgTextStrings, k2DViewText));
    SetCommonItems(kCompact);
}

void CWallDlg::ReadItems() { ReadCommonItems(kCompact); }

void CWallDlg::GetItems()
{
    ReadItems();
    // 3 is the position's number in DlgFields<WallData>. The table passed to FillShown lacks it,
    // so without this call a changed side would not be passed on.
    SetStrIfChg(3, work.position);
    FillShown(kCompactItems);
}

DlgTable CWallDlg::Items() { return kCompactItems; }

short CWallDlg::MsgClick(short item) { return DlgStdClick(*this, item, kCompact.switchItem, kCompact.layer); }

// A pen item is looked up in the layout's pairs, with the fill item given as the preview to
// recolour; the result is not needed here.
void CWallDlg::MsgChange(short item) { (void)DlgPenPairChange(dialogId, kCPens, kCompact.fill, item); }

void CWallDlg::MsgTrack(short item) { (void)DlgPenPairTrack(dialogId, kCPens, kCompact.fill, item); }

short CWallDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCompactCallBack<CWallDlg>(message, dialID, item, userData, data);
}

// --- Extended layout -----------------------------------------------------------------------------

bool WallDlg::ShowDialog(void* rec)
{
    if (!rec)
        return false;
    Begin(rec);
    return DlgRunModal(*this, kExtendedDialog, QM_GuardDialog<WallDlg_CallBack>);
}

void WallDlg::SetItems()
{
    // The banner's last argument is true for the Norwegian and the Austrian host versions.
    DlgSetBanner(dialogId, kEBanner, gIsACNorvegian || gIsACAustrian);
    DGSetItemText(dialogId, kEGroup, DlgText(kDlgTextStrings, kWallText));
    DGSetItemText(dialogId, kE3DGroup, DlgText(kDlgTextStrings, k3DViewText));
    DGSetItemText(dialogId, kE2DGroup, DlgText(kDlgTextStrings, k2DViewText));
    DGSetItemText(dialogId, kEListingGroup, DlgText(kDlgTextStrings, kListingText));
    SetCommonItems(kExtended);
}

void WallDlg::ReadItems() { ReadCommonItems(kExtended); }

void WallDlg::GetItems()
{
    // `work` has to be current before the two calls below use it.
    ReadItems();
    SetStrIfChg(3, work.position);
    FillShown(kExtendedItems);
}

DlgTable WallDlg::Items() { return kExtendedItems; }

short WallDlg::MsgClick(short item) { return DlgStdClick(*this, item, kExtended.switchItem, kExtended.layer); }

void WallDlg::MsgChange(short item) { (void)DlgPenPairChange(dialogId, kEPens, kExtended.fill, item); }

void WallDlg::MsgTrack(short item) { (void)DlgPenPairTrack(dialogId, kEPens, kExtended.fill, item); }

// Only the picture item is drawn here; updates for other items are ignored.
void WallDlg::MsgUpdate(short item, DGMessageData data)
{
    if (item == kEPicture)
        DlgDrawPicture(data);
}

short WallDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<WallDlg>(message, dialID, item, userData, data);
}
