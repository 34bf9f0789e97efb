// The building settings pair.
#include "DialogsBuilding.h"
#include "DialogGround.h"

#include "EntryPoints.h"
#include "QM_Dialogs.h"

#include "API/UserInterface.h"

namespace {

// Edits a building record in a compact or an extended modal layout on top of shared base methods
// that take the layout's item table as an argument. Open stores the record, the mode flags and the
// terrain heights before the modal run, because SetCommonItems and the later steps depend on them.
// The user sees the level relative to the lowest terrain point, while the record keeps the
// absolute top level and the height. Closing values go from the items into the working copy first
// and are transferred from there.
constexpr short kCompactDialog = 32561;
constexpr short kExtendedDialog = 32513;
constexpr QM_Long kBuildingTitle = 14;
// The level never comes closer than this to the highest terrain point under the footprint.
constexpr double kClearance = 0.001;

// Texts.
constexpr QM_Long kBuildingText = 70;       // list 32540
constexpr QM_Long kViewText = 66;
constexpr QM_Long kListingText = 39;
constexpr QM_Long kTopographicalText = 54;
constexpr QM_Long kRelativeText = 55;
constexpr QM_Long kBuildingsHeader = 22;    // list 32580
constexpr QM_Long kRoofHeader = 23;

// The roof pictures in the order of the layouts' three roof picture items, on and off.
constexpr short kRoofOn[3] = {32591, 32592, 32594};
// Matched to kRoofOn by index, not by ascending number: the second picture switches between 32592
// and 32640, the third between 32594 and 32639.
constexpr short kRoofOff[3] = {32638, 32640, 32639};

// Compact layout.
constexpr short kCBuildingsText = 5;
constexpr short kCRoofText = 13;
constexpr short kCViewText = 21;
// This layout has no pens for the fill and its background, so its item table has no rows for
// fields 6 and 7, which the extended layout shows at items 34 and 31.
constexpr DlgPenPair kCPens[] = {{24, 25, kDlgSlotContour}, {27, 28}};

// Extended layout.
constexpr short kEPicture = 3;
constexpr short kEBanner = 5;
constexpr short kEGroup = 6;
constexpr short kETopographical = 9;
constexpr short kERelative = 10;
constexpr short kEViewGroup = 21;
constexpr short kEListingGroup = 36;
constexpr DlgPenPair kEPens[] = {
    {23, 24, kDlgSlotContour}, {26, 27}, {31, 32, kDlgSlotBackground}, {34, 35, kDlgSlotFill}};

using K = DlgKind;

// The level (fields 11 and 13) moves by the layouts' own rule.
constexpr DlgItem kCompactItems[] = {
    {33, 9, K::Layer},   {12, 1, K::Material}, {20, 4, K::Material}, {30, 5, K::Fill},    {10, 12, K::Integer},
    {18, 3, K::Angle},   {24, 8, K::Pen, 25},  {27, 0, K::Pen, 28},  {35, 10, K::Text},   {16, 2, K::Check}};
constexpr DlgItem kExtendedItems[] = {
    {41, 9, K::Layer},   {18, 1, K::Material}, {20, 4, K::Material}, {29, 5, K::Fill},    {16, 12, K::Integer},
    {14, 3, K::Angle},   {23, 8, K::Pen, 24},  {26, 0, K::Pen, 27},  {31, 7, K::Pen, 32}, {34, 6, K::Pen, 35},
    {38, 10, K::Text},   {12, 2, K::Check}};

// Positional, and the numbers repeat the item table: 16 is its check box row, 18 the angle, 30 the
// fill and 33 the layer. A moved control has to be changed in both. The three numbers in braces
// are the roof pictures.
constexpr BuildingDlgValues::Items kCompact{8,  16, 18, 20, 12, 30, 33, 34, 36, {15, 17, 19}, kCPens, std::size(kCPens),
                                            kCompactItems};
constexpr BuildingDlgValues::Items kExtended{8,  12, 14, 20, 18, 29, 41, 37, 42, {11, 13, 19}, kEPens, std::size(kEPens),
                                             kExtendedItems};

}  // namespace

void BuildingDlgValues::Open(void* rec, double* lowest, double* range, bool defaults, bool edit, bool several,
                             bool noHeights)
{
    Begin(rec);
    defaultsOnly = defaults;
    editing = edit;
    severalSelected = several;
    noTerrainHeights = noHeights;
    // Either pointer may be null, which counts as 0. The lowest point plus the range is the
    // highest terrain point.
    terrainMin = lowest ? *lowest : 0;
    terrainRange = range ? *range : 0;
    // Reset on each opening, so a dialog object used twice carries no level over.
    relativeLevel = 0;
    topographical = false;
}

void BuildingDlgValues::RoofRule(Items const& it, bool on)
{
    // The picture item and both image lists share the index k, so their orders must agree.
    for (int k = 0; k < 3; ++k)
        DGSetItemImage(dialogId, it.roofPictures[k], ACAPI_GetOwnResModule(), on ? kRoofOn[k] : kRoofOff[k]);
    DlgEnableAll(dialogId, {it.roofAngle, it.roofMaterial}, on);
}

void BuildingDlgValues::SetCommonItems(Items const& it)
{
    DlgSetStdTexts(dialogId, kBuildingTitle);
    DGSetItemText(dialogId, it.idText, GS::UniString("ID:"));
    DlgBindPenPairs(dialogId, it.pens, it.penCount);
    DlgBindControl(dialogId, it.material, APIUserControlType_Material);
    DlgBindControl(dialogId, it.roofMaterial, APIUserControlType_Material);
    DlgBindControl(dialogId, it.fill, APIUserControlType_PolyFill);
    DlgBindControl(dialogId, it.layer, APIUserControlType_Layer);
    const BuildingData& r = *record;
    Load(it.items);
    DlgFillColoursOf(dialogId, it.fill, r);
    // Called for the off state alone: with a roof the layout keeps its initial pictures and
    // enabled fields.
    if (r.showRoof == 0)
        RoofRule(it, false);

    // Tested first, so this mode shows a disabled 0 even if the level is locked as well. A locked
    // level is disabled without a value being set here.
    if (defaultsOnly) {
        relativeLevel = 0;
        DGSetItemValDouble(dialogId, it.level, relativeLevel);
        DGSetItemEnable(dialogId, it.level, false);
    } else if (LevelLocked()) {
        DGSetItemEnable(dialogId, it.level, false);
    } else {
        if (editing) {
            double absolute = r.topLevel;
            const double lowestTop = terrainMin + terrainRange + kClearance;
            // With a lowest point of 100 and a range of 5, lowestTop is 105.001. A stored top of
            // 104 is raised to it and shows as 5.001, while 110 shows as 10. The negated test also
            // catches a NaN. The record itself is not changed here.
            if (!(absolute > lowestTop))
                absolute = lowestTop;
            relativeLevel = absolute - terrainMin;
        } else {
            // A new building starts at the lowest level allowed: for a range of 5, about 5.001.
            relativeLevel = (terrainRange + terrainMin + kClearance) - terrainMin;
        }
        DGSetItemValDouble(dialogId, it.level, relativeLevel);
    }
}

void BuildingDlgValues::ReadCommonItems(Items const& it)
{
    Store(it.items);
    // A roof switched off keeps its angle and material.
    if (work.showRoof == 0) {
        // Restored in the working copy before the transfer, so edits made before the roof was
        // switched off are dropped.
        work.roofAngle = record->roofAngle;
        work.roofMaterial = record->roofMaterial;
    }
    if (!LevelLocked()) {
        relativeLevel = DGGetItemValDouble(dialogId, it.level);
        // A level of 8 over a lowest point of 100 gives a top of 108 and a height of 8. Both
        // fields derive from the one item and must be updated together.
        work.topLevel = relativeLevel + terrainMin;
        work.height = work.topLevel - terrainMin;
    }
}

void BuildingDlgValues::TransferCommon(Items const& it)
{
    FillShown(it.items);
    // Fields 11 and 13 have no row in the item tables and are named by number. The condition is
    // the same as in ReadCommonItems, so a locked level is neither read nor passed on.
    if (!LevelLocked())
        FillShown({11, 13});
}

void BuildingDlgValues::ChangeCommon(Items const& it, short item)
{
    if (DlgPenPairChange(dialogId, it.pens, it.penCount, it.fill, item))
        return;
    if (item == it.roofCheck) {
        RoofRule(it, DGGetCheckBoxState(dialogId, it.roofCheck));
    } else if (item == it.level) {
        relativeLevel = DGGetItemValDouble(dialogId, it.level);
        // For a range of 5, a typed 3 is replaced by 5.001 in the item as well, so the user sees
        // the value that applies. The negated comparison sends a NaN the same way.
        if (!(relativeLevel > terrainRange + kClearance)) {
            relativeLevel = terrainRange + kClearance;
            DGSetItemValDouble(dialogId, it.level, relativeLevel);
        }
        // Focus is dropped after every level change, corrected or not.
        DGSetFocus(dialogId, DG_NO_ITEM);
    }
}

// --- Compact layout ------------------------------------------------------------------------------

bool CBuildDlg::ShowDialog(void* rec, double* lowest, double* range, bool defaults, bool edit, bool several,
                           bool noHeights)
{
    if (!rec)
        return false;
    // Has to precede the modal run: SetItems reads the flags and heights stored here.
    Open(rec, lowest, range, defaults, edit, several, noHeights);
    return DlgRunModal(*this, kCompactDialog, QM_GuardDialog<CBuildDlg_CallBack>);
}

void CBuildDlg::SetItems()
{
    DGSetItemText(dialogId, kDlgItemHeader, DlgHeaderText());
    DGSetItemText(dialogId, kCBuildingsText, DlgText(kDlgHeaderStrings, kBuildingsHeader));
    DGSetItemText(dialogId, kCRoofText, DlgText(kDlgHeaderStrings, kRoofHeader));
    DGSetItemText(dialogId, kCViewText, DlgText(kDlgTextStrings, kViewText));
    SetCommonItems(kCompact);
}

DlgTable CBuildDlg::Items() { return kCompactItems; }

void CBuildDlg::ReadItems() { ReadCommonItems(kCompact); }

void CBuildDlg::GetItems()
{
    ReadItems();
    // Passes on what ReadItems has just put into the working copy, so the order matters.
    TransferCommon(kCompact);
}

short CBuildDlg::MsgClick(short item) { return DlgStdClick(*this, item, kCompact.switchItem, kCompact.layer); }

void CBuildDlg::MsgChange(short item) { ChangeCommon(kCompact, item); }

void CBuildDlg::MsgTrack(short item) { (void)DlgPenPairTrack(dialogId, kCPens, kCompact.fill, item); }

short CBuildDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCompactCallBack<CBuildDlg>(message, dialID, item, userData, data);
}

// --- Extended layout -----------------------------------------------------------------------------

bool BuildingDlg::ShowDialog(void* rec, double* lowest, double* range, bool defaults, bool edit, bool several,
                             bool noHeights)
{
    if (!rec)
        return false;
    Open(rec, lowest, range, defaults, edit, several, noHeights);
    return DlgRunModal(*this, kExtendedDialog, QM_GuardDialog<BuildingDlg_CallBack>);
}

void BuildingDlg::SetItems()
{
    DlgSetBanner(dialogId, kEBanner, gIsACNorvegian || gIsACAustrian);
    DGSetItemText(dialogId, kEGroup, DlgText(kDlgTextStrings, kBuildingText));
    DGSetItemText(dialogId, kEViewGroup, DlgText(kDlgTextStrings, kViewText));
    DGSetItemText(dialogId, kEListingGroup, DlgText(kDlgTextStrings, kListingText));
    DGSetItemText(dialogId, kETopographical, DlgText(kDlgTextStrings, kTopographicalText));
    DGSetItemText(dialogId, kERelative, DlgText(kDlgTextStrings, kRelativeText));
    SetCommonItems(kExtended);
    // The level is always counted from the lowest terrain point.
    DGSetCheckBoxState(dialogId, kERelative, true);
    // The topographical choice is shown but cannot be picked.
    DGSetItemEnable(dialogId, kETopographical, false);
    // With the level itself closed to editing, the remaining choice is disabled too.
    if (defaultsOnly || LevelLocked())
        DGSetItemEnable(dialogId, kERelative, false);
}

DlgTable BuildingDlg::Items() { return kExtendedItems; }

void BuildingDlg::ReadItems()
{
    ReadCommonItems(kExtended);
    // Read in this layout alone; the compact one has no such item and keeps the false set by Open.
    topographical = DGGetCheckBoxState(dialogId, kETopographical);
}

void BuildingDlg::GetItems()
{
    ReadItems();
    TransferCommon(kExtended);
}

short BuildingDlg::MsgClick(short item) { return DlgStdClick(*this, item, kExtended.switchItem, kExtended.layer); }

void BuildingDlg::MsgChange(short item) { ChangeCommon(kExtended, item); }

void BuildingDlg::MsgTrack(short item) { (void)DlgPenPairTrack(dialogId, kEPens, kExtended.fill, item); }

void BuildingDlg::MsgUpdate(short item, DGMessageData data)
{
    // The picture is the only item drawn here.
    if (item == kEPicture)
        DlgDrawPicture(data);
}

short BuildingDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<BuildingDlg>(message, dialID, item, userData, data);
}
