// The retaining-wall settings pair.
#include "DialogsObstacle.h"

#include "EntryPoints.h"
#include "Main.h"
#include "QM_Dialogs.h"

#include "API/UserInterface.h"

namespace {

// Edits an ObstacleData through a compact and an extended dialog, together with a wall thickness
// that is kept outside the record. ShowDialog turns away a null record, opens the shared state and
// runs the layout modally. SetItems binds the controls and then loads the values; GetItems reads
// them back before the thickness is stored and the record filled. The base class does the loading,
// reading and transfer for both layouts, each of which passes in its own item table. Pen changes
// go through a table of pen pairs, so that the fill preview can follow.
constexpr short kCompactDialog = 32560;
constexpr short kExtendedDialog = 32517;
constexpr QM_Long kObstacleTitle = 18;
constexpr short kThicknessIndex = 6;  // global setting

// Texts of list 32540.
constexpr QM_Long kWallText = 69;
constexpr QM_Long k3DViewText = 72;
constexpr QM_Long k2DViewText = 73;
constexpr QM_Long kListingText = 39;

// Items both layouts number alike.
constexpr short kHeight = 8;
// The same number serves both layouts, so Load and Read use this item directly instead of taking
// it as a parameter.
constexpr short kThickness = 10;
constexpr short kLeftAngle = 12;
constexpr short kRightAngle = 14;

// Compact layout, a line to each group of items.
enum CompactItem : short {
    kCWallText = 5, kCResolution = 16,
    kC3DText = 18, kCPen3DNumber = 21, kCPen3D = 22, kCMaterial = 23,
    kC2DText = 24, kCPen2DNumber = 27, kCPen2D = 28, kCFill = 30,
    kCLayer = 33, kCIdText = 34, kCName = 35, kCSwitch = 36,
};

// Extended layout, likewise.
enum ExtendedItem : short {
    kEPicture = 3, kEBanner = 5, kEWallGroup = 6,
    kE3DGroup = 16, kEPen3DNumber = 18, kEPen3D = 19, kEResolution = 21, kEMaterial = 22,
    kE2DGroup = 23, kEPen2DNumber = 25, kEPen2D = 26, kEFill = 28,
    kEBackPenNumber = 30, kEBackPen = 31, kEFillPenNumber = 33, kEFillPen = 34,
    kEListingGroup = 35, kEIdText = 36, kEName = 37, kELayer = 40, kESwitch = 41,
};

// Each entry holds the number item, the pen control and the slot of the fill control that the pen
// colours. The 3D pen has no slot, as it plays no part in the 2D fill.
constexpr DlgPenPair kCPens[] = {{kCPen3DNumber, kCPen3D, kDlgNoSlot}, {kCPen2DNumber, kCPen2D, kDlgSlotContour}};
// This layout also shows the fill pen and the background pen, so all three colour slots of the
// fill control have a pen here.
constexpr DlgPenPair kEPens[] = {{kEPen3DNumber, kEPen3D, kDlgNoSlot},
                                 {kEPen2DNumber, kEPen2D, kDlgSlotContour},
                                 {kEBackPenNumber, kEBackPen, kDlgSlotBackground},
                                 {kEFillPenNumber, kEFillPen, kDlgSlotFill}};

// The fill preview keeps the host's colours until a pen of the dialog changes.
using K = DlgKind;

// The compact layout has no fill pens: fields 8 and 9 stay as they are.
constexpr DlgItem kCompactItems[] = {
    {kHeight, 0, K::Length},           {kLeftAngle, 1, K::Angle},           {kRightAngle, 2, K::Angle},
    {kCResolution, 4, K::Integer},     {kCMaterial, 5, K::Material},        {kCFill, 7, K::Fill},
    {kCLayer, 11, K::Layer},           {kCPen3DNumber, 3, K::Pen, kCPen3D}, {kCPen2DNumber, 6, K::Pen, kCPen2D},
    {kCName, 10, K::Text}};
// `kHeight` here is item 8. Inside the methods of the two layout classes the same name means the
// class's own constant, 528 or 540, so the item number cannot be used there by its bare name.
constexpr DlgItem kExtendedItems[] = {
    {kHeight, 0, K::Length},           {kLeftAngle, 1, K::Angle},           {kRightAngle, 2, K::Angle},
    {kEResolution, 4, K::Integer},     {kEMaterial, 5, K::Material},        {kEFill, 7, K::Fill},
    {kELayer, 11, K::Layer},           {kEPen3DNumber, 3, K::Pen, kEPen3D}, {kEPen2DNumber, 6, K::Pen, kEPen2D},
    {kEBackPenNumber, 9, K::Pen, kEBackPen}, {kEFillPenNumber, 8, K::Pen, kEFillPen}, {kEName, 10, K::Text}};

}  // namespace

// Leaves `thickness` alone: the value placed in the member before ShowDialog is the one that Load
// will show.
void ObstacleDlgValues::Open(void* rec, bool edit)
{
    Begin(rec);
    editing = edit;
}

void ObstacleDlgValues::Load(DlgTable items, short resolution)
{
    DGSetItemValDouble(dialogId, kThickness, thickness);
    // The base name must be written out, because the Load of this class hides the one it inherits.
    CDlgRecord::Load(items);
    // An edit re-fits no wall: the thickness and resolution of existing walls stay.
    DGSetItemEnable(dialogId, kThickness, !editing);
    // The resolution item differs between the layouts, 16 in the compact and 21 in the extended
    // one, so the caller passes it in.
    DGSetItemEnable(dialogId, resolution, !editing);
}

void ObstacleDlgValues::Read(DlgTable items)
{
    // Read even while the item is disabled for an edit; it then still holds the value that Load
    // put there.
    thickness = DGGetItemValDouble(dialogId, kThickness);
    Store(items);
}

void ObstacleDlgValues::Transfer(DlgTable shown)
{
    // The thickness has no field number in DlgFields, so FillShown cannot carry it. It is written
    // to the global setting each time, without a test for change or for `editing`.
    gMain.SetDbl(Entity_Global, kThicknessIndex, thickness);
    FillShown(shown);
}

// --- Compact layout ------------------------------------------------------------------------------

bool CObstacleDlg::ShowDialog(void* rec, bool edit)
{
    // The test comes before Open, which passes the pointer straight on to Begin. A null record
    // gives false and no dialog appears.
    if (!rec)
        return false;
    Open(rec, edit);
    return DlgRunModal(*this, kCompactDialog, QM_GuardDialog<CObstacleDlg_CallBack>);
}

void CObstacleDlg::SetItems()
{
    DGSetItemText(dialogId, kDlgItemHeader, DlgHeaderText());
    DlgSetStdTexts(dialogId, kObstacleTitle);
    // Each entry names the item, the string list and the number of the text in that list.
    DlgSetTexts(dialogId, {
                          {kCWallText, kDlgTextStrings, kWallText},
                          {kC3DText, kDlgTextStrings, k3DViewText},
                          {kC2DText, kDlgTextStrings, k2DViewText}});
    DGSetItemText(dialogId, kCIdText, GS::UniString("ID:"));
    DlgBindControl(dialogId, kCPen3D, APIUserControlType_Pen);
    DlgBindControl(dialogId, kCMaterial, APIUserControlType_Material);
    DlgBindControl(dialogId, kCPen2D, APIUserControlType_Pen);
    DlgBindControl(dialogId, kCFill, APIUserControlType_PolyFill);
    DlgBindControl(dialogId, kCLayer, APIUserControlType_Layer);
    // Loading comes last, when the pen, material, fill and layer items have been bound as user
    // controls and can take their values.
    Load(kCompactItems, kCResolution);
}

DlgTable CObstacleDlg::Items() { return kCompactItems; }

void CObstacleDlg::ReadItems() { Read(kCompactItems); }

void CObstacleDlg::GetItems()
{
    // Reading must come first: Transfer passes on the `thickness` member and the fields in `work`,
    // which would otherwise still hold the values from before the user's input.
    ReadItems();
    Transfer(kCompactItems);
}

short CObstacleDlg::MsgClick(short item) { return DlgStdClick(*this, item, kCSwitch, kCLayer); }

// The pair table decides what a change means: an item outside kCPens is no pen of this layout. The
// fill item goes along because the 2D pen also colours the preview.
void CObstacleDlg::MsgChange(short item) { (void)DlgPenPairChange(dialogId, kCPens, kCFill, item); }

void CObstacleDlg::MsgTrack(short item) { (void)DlgPenPairTrack(dialogId, kCPens, kCFill, item); }

// A plain function, since QM_GuardDialog takes it as a template argument; the layout object itself
// is handed to DlgRunModal.
short CObstacleDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCompactCallBack<CObstacleDlg>(message, dialID, item, userData, data);
}

// --- Extended layout -----------------------------------------------------------------------------

bool ObstacleDlg::ShowDialog(void* rec, bool edit)
{
    if (!rec)
        return false;
    Open(rec, edit);
    return DlgRunModal(*this, kExtendedDialog, QM_GuardDialog<ObstacleDlg_CallBack>);
}

void ObstacleDlg::SetItems()
{
    // Either of the two country flags selects the regional banner.
    DlgSetBanner(dialogId, kEBanner, gIsACNorvegian || gIsACAustrian);
    DlgSetStdTexts(dialogId, kObstacleTitle);
    DlgSetTexts(dialogId, {
                          {kEWallGroup, kDlgTextStrings, kWallText},
                          {kE3DGroup, kDlgTextStrings, k3DViewText},
                          {kE2DGroup, kDlgTextStrings, k2DViewText},
                          {kEListingGroup, kDlgTextStrings, kListingText}});
    DGSetItemText(dialogId, kEIdText, GS::UniString("ID:"));
    DlgBindControl(dialogId, kEPen3D, APIUserControlType_Pen);
    DlgBindControl(dialogId, kEMaterial, APIUserControlType_Material);
    DlgBindControl(dialogId, kEPen2D, APIUserControlType_Pen);
    DlgBindControl(dialogId, kEFill, APIUserControlType_PolyFill);
    // The background pen gets the control type that offers a background choice as well as the
    // pens; the other three use the plain pen control.
    DlgBindControl(dialogId, kEBackPen, APIUserControlType_PenWithBackground);
    DlgBindControl(dialogId, kEFillPen, APIUserControlType_Pen);
    DlgBindControl(dialogId, kELayer, APIUserControlType_Layer);
    // The longer table brings in fields 8 and 9, the fill pen and its background, which the
    // compact layout leaves untouched.
    Load(kExtendedItems, kEResolution);
}

DlgTable ObstacleDlg::Items() { return kExtendedItems; }

void ObstacleDlg::ReadItems() { Read(kExtendedItems); }

void ObstacleDlg::GetItems()
{
    ReadItems();
    Transfer(kExtendedItems);
}

short ObstacleDlg::MsgClick(short item) { return DlgStdClick(*this, item, kESwitch, kELayer); }

// Works over all four pairs, so a change of the fill or background pen can reach the preview too.
void ObstacleDlg::MsgChange(short item) { (void)DlgPenPairChange(dialogId, kEPens, kEFill, item); }

void ObstacleDlg::MsgTrack(short item) { (void)DlgPenPairTrack(dialogId, kEPens, kEFill, item); }

void ObstacleDlg::MsgUpdate(short item, DGMessageData data)
{
    // Only the picture item is drawn here; updates for other items are ignored.
    if (item == kEPicture)
        DlgDrawPicture(data);
}

short ObstacleDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<ObstacleDlg>(message, dialID, item, userData, data);
}
