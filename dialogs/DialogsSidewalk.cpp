// The sidewalk settings pair.
#include "DialogsSidewalk.h"
#include "DialogGround.h"

#include "EntryPoints.h"
#include "Main.h"
#include "QM_Dialogs.h"

#include "API/UserInterface.h"

namespace {

// Edits a sidewalk record in a compact or an extended layout, each described by a table that ties
// dialog items to record fields. Open takes the record before the dialog runs, SetItems fills the
// items from it, ReadItems collects them in `work`, and GetItems reads once more and passes the
// fields on through FillShown. The band's width is kept beside the record; only the extended
// layout shows and reads it.
constexpr short kCompactDialog = 32552;
constexpr short kExtendedDialog = 32515;
constexpr QM_Long kSidewalkTitle = 16;
constexpr short kStoredWidth = 4;  // global setting of the band's width

// Texts.
constexpr QM_Long kSidewalkText = 76;      // list 32540
constexpr QM_Long kSidewalkHeader = 15;    // list 32580
constexpr QM_Long k3DModelText = 65;
constexpr QM_Long kViewText = 66;
constexpr QM_Long kListingText = 39;

// Compact layout.
enum CompactItem : short {
    kCSidewalkText = 5, kCThickness = 8, kCResolution = 10, kCSurface = 12, kCTerrain = 14,
    kCViewText = 15, kCPen2DNumber = 18, kCPen2D = 19, kCPen3DNumber = 21, kCPen3D = 22,
    kCLayer = 25, kCIdText = 26, kCName = 27, kCSwitch = 28,
};

// Extended layout.
enum ExtendedItem : short {
    kEPicture = 3, kEBanner = 5, kEGroup = 6, kEWidthPicture = 7, kEWidth = 8, kEThickness = 10,
    kEModelGroup = 11, kEResolution = 13, kESurface = 15, kECut = 16, kEFill = 17,
    kEMaterialLink = 18, kEViewGroup = 19, kEShow2D = 21, kEPen2DNumber = 23, kEPen2D = 24,
    kEPen3DNumber = 26, kEPen3D = 27, kEListingGroup = 28, kEIdText = 29, kEName = 30, kELayer = 33,
    kESwitch = 34,
};
constexpr short kENoWidthImage = 32637;  // shown when the width cannot be typed

using K = DlgKind;

// The compact layout has one terrain material for both sides, read into the fill field.
constexpr DlgItem kCompactItems[] = {
    {kCThickness, 6, K::Length},       {kCResolution, 5, K::Integer},       {kCSurface, 2, K::Material},
    {kCTerrain, 3, K::Material},       {kCPen2DNumber, 8, K::Pen, kCPen2D}, {kCPen3DNumber, 9, K::Pen, kCPen3D},
    {kCName, 1, K::Text},              {kCLayer, 0, K::Layer}};
// The zeros stand for items this layout lacks: the cut material, the material link and the outline
// check box. The single terrain material takes the place of the fill.
constexpr DlgGroundItems kCompactGround{kCSurface, 0, kCTerrain, 0, 0, kCPen2DNumber, kCPen2D, kCPen3D};

// Each row holds an item, the index of its field in DlgFields<SideWalkData> and its kind; a pen
// row also names the pen control beside the number. So item 23 edits field 8, pen2D, with item 24
// as its control.
constexpr DlgItem kExtendedItems[] = {
    {kEThickness, 6, K::Length},       {kEResolution, 5, K::Integer},       {kESurface, 2, K::Material},
    {kEFill, 3, K::Material},          {kECut, 4, K::Material},             {kEShow2D, 7, K::Check},
    {kEPen2DNumber, 8, K::Pen, kEPen2D}, {kEPen3DNumber, 9, K::Pen, kEPen3D}, {kEName, 1, K::Text},
    {kELayer, 0, K::Layer}};
constexpr DlgGroundItems kExtendedGround{kESurface, kECut,         kEFill,  kEMaterialLink,
                                         kEShow2D,  kEPen2DNumber, kEPen2D, kEPen3D};

}  // namespace

bool SidewalkDlgValues::Open(void* rec, bool fromStore, bool edit)
{
    if (!rec)
        return false;
    Begin(rec);
    widthFromStore = fromStore;
    editing = edit;
    return true;
}

// --- Compact layout ------------------------------------------------------------------------------

bool CSWDlg::ShowDialog(void* rec, bool fromStore, bool edit)
{
    // Open must succeed first: with a null record the dialog is not started and the caller gets
    // false.
    return Open(rec, fromStore, edit) && DlgRunModal(*this, kCompactDialog, QM_GuardDialog<CSWDlg_CallBack>);
}

void CSWDlg::SetItems()
{
    DGSetItemText(dialogId, kDlgItemHeader, DlgHeaderText());
    DlgSetStdTexts(dialogId, kSidewalkTitle);
    DGSetItemText(dialogId, kCSidewalkText, DlgText(kDlgHeaderStrings, kSidewalkHeader));
    DGSetItemText(dialogId, kCViewText, DlgText(kDlgTextStrings, kViewText));
    DGSetItemText(dialogId, kCIdText, GS::UniString("ID:"));
    DlgBindControl(dialogId, kCLayer, APIUserControlType_Layer);
    DlgGroundLoad(dialogId, kCompactGround, kCompactItems, *record);
}

DlgTable CSWDlg::Items() { return kCompactItems; }

void CSWDlg::ReadItems()
{
    // Store has to run first, because the cut material below is copied from the fill material it
    // has just read; copied earlier, it would be the previous one.
    Store(kCompactItems);
    // One terrain material for both sides; the compact layout always shows the outline.
    work.cutMaterial = work.fillMaterial;
    work.show2D = 1;
}

void CSWDlg::GetItems()
{
    // ReadItems must come before FillShown, so that `work` holds what the dialog shows. Fields 4
    // and 7, the cut material and the outline flag, have no row in the table and are therefore
    // named separately.
    ReadItems();
    FillShown(kCompactItems);
    FillShown({4, 7});
}

short CSWDlg::MsgClick(short item) { return DlgStdClick(*this, item, kCSwitch, kCLayer); }

// A typed pen number is carried to the pen control beside it, item 18 to 19 and 21 to 22; MsgTrack
// covers the opposite direction.
void CSWDlg::MsgChange(short item) { (void)DlgPenChange(dialogId, kCompactItems, item); }

void CSWDlg::MsgTrack(short item) { (void)DlgPenTrack(dialogId, kCompactItems, item); }

short CSWDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCompactCallBack<CSWDlg>(message, dialID, item, userData, data);
}

// --- Extended layout -----------------------------------------------------------------------------

bool SideWalkDlg::ShowDialog(void* rec, bool fromStore, bool edit)
{
    return Open(rec, fromStore, edit) && DlgRunModal(*this, kExtendedDialog, QM_GuardDialog<SideWalkDlg_CallBack>);
}

void SideWalkDlg::SetItems()
{
    DlgSetBanner(dialogId, kEBanner, gIsACNorvegian || gIsACAustrian);
    DlgSetStdTexts(dialogId, kSidewalkTitle);
    DlgSetTexts(dialogId, {
                          {kEGroup, kDlgTextStrings, kSidewalkText},
                          {kEModelGroup, kDlgTextStrings, k3DModelText},
                          {kEViewGroup, kDlgTextStrings, kViewText},
                          {kEListingGroup, kDlgTextStrings, kListingText}});
    DGSetItemText(dialogId, kEIdText, GS::UniString("ID:"));
    DlgBindControl(dialogId, kELayer, APIUserControlType_Layer);
    // The width is no field of the record, so the table cannot load it and it is set by hand.
    DGSetItemValDouble(dialogId, kEWidth, width);
    DlgGroundLoad(dialogId, kExtendedGround, kExtendedItems, *record);
    // Both conditions must hold before the width can be typed. With a stored width but selected
    // sidewalks being edited, `typed` is false: the item still shows the width, but it is disabled
    // and the picture beside it is replaced.
    const bool typed = widthFromStore && !editing;
    if (!typed)
        DGSetItemImage(dialogId, kEWidthPicture, ACAPI_GetOwnResModule(), kENoWidthImage);
    DGSetItemEnable(dialogId, kEWidth, typed);
}

DlgTable SideWalkDlg::Items() { return kExtendedItems; }

void SideWalkDlg::ReadItems()
{
    width = DGGetItemValDouble(dialogId, kEWidth);
    Store(kExtendedItems);
}

void SideWalkDlg::GetItems()
{
    ReadItems();
    // A width that did not come from the store must not overwrite the stored one.
    if (widthFromStore)
        gMain.SetDbl(Entity_Global, kStoredWidth, width);
    // Works on both `work` and the record, so it has to stand after ReadItems has filled `work`
    // and before FillShown passes the fields on.
    DlgGroundKeepHidden(work, *record, kExtendedGround);
    FillShown(kExtendedItems);
}

short SideWalkDlg::MsgClick(short item) { return DlgStdClick(*this, item, kESwitch, kELayer); }

// Unlike the compact layout, this one has a material link and an outline check box, so changes go
// through DlgGroundChange, which gets their item numbers as well as the pen items.
void SideWalkDlg::MsgChange(short item)
{
    DlgGroundChange(dialogId, kExtendedGround, kExtendedItems, item);
}

void SideWalkDlg::MsgTrack(short item) { (void)DlgPenTrack(dialogId, kExtendedItems, item); }

void SideWalkDlg::MsgUpdate(short item, DGMessageData data)
{
    if (item == kEPicture)
        DlgDrawPicture(data);
}

short SideWalkDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<SideWalkDlg>(message, dialID, item, userData, data);
}
