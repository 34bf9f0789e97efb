// The terrain settings pair.
#include "DialogsTerrain.h"

#include "DialogsOutline.h"
#include "EntryPoints.h"
#include "Errors.h"
#include "QM_AC_Attributes.h"
#include "QM_Dialogs.h"
#include "QM_Image.h"
#include "QM_LibPart.h"
#include "QM_StringUnits.h"

#include "API/Attributes.h"
#include "API/UserInterface.h"

namespace {

// Lets the user edit one terrain record through two layouts, a compact and an extended one, which
// share field numbers but not item numbers. In both, ShowDialog keeps the caller's pointers,
// SetItems brings the record to the screen, ReadItems collects the items in a working record, and
// GetItems then passes on the fields that layout shows. Item tables cover the plain fields, and
// radios, override boxes and fill pens are moved by hand. The compact layout also edits a copy of
// the contour-line record with its depth levels and colours, which the extended one merely checks.
// The mode given to ShowDialog decides which levels or offset can be edited, and an OK click is
// refused while levels that matter are out of order.
constexpr short kCompactDialog = 32547;
constexpr short kExtendedDialog = 32503;
constexpr QM_Long kTerrainTitle = 7;
constexpr short kOffsetStrings = 32570;
constexpr QM_Long kOffsetText = 18;

// Compact layout.
enum CompactItem : short {
    kCPlanText = 5, kCLineType = 7, kCShowPlan = 8, kCHidePlan = 9, kCPenNumber = 11, kCPen = 12,
    kCRidgeNumber = 14, kCRidge = 15, kCModelText = 16, kCTopMark = 18, kCSideMark = 19,
    kCTopMat = 20, kCSideMat = 21, kCShow3D = 22, kCHide3D = 23, kCMorphology = 24, kCMax = 27,
    kCMaxColour = 28, kCMid2 = 30, kCMid2Colour = 31, kCUseMid2 = 32, kCMid = 34, kCMidColour = 35,
    kCUseMid = 36, kCMin = 38, kCMinColour = 39, kCDepthText = 40, kCDepth = 41, kCLayer = 44,
    kCIdText = 45, kCName = 46, kCSwitch = 47,
};

// Extended layout.
enum ExtendedItem : short {
    kEPicture = 3, kEBanner = 5, kEPlanText = 6, kELineType = 8, kEShowPlan = 9, kEHidePlan = 10,
    kEPenNumber = 12, kEPen = 13, kERidgeNumber = 15, kERidge = 16, kESectionText = 17,
    kEBuildingMaterial = 19, kEOverrideFore = 20, kEOverrideBack = 21, kEContourNumber = 23,
    kEContour = 24, kEForeNumber = 26, kEFore = 27, kEBackNumber = 29, kEBack = 30,
    kEModelText = 31, kETopOverride = 32, kESideOverride = 33, kEBottomOverride = 34, kETopMat = 35,
    kESideMat = 36, kEBottomMat = 37, kELink = 38, kEShow3D = 39, kEHide3D = 40, kEOffsetText = 41,
    kEOffset = 42, kEListingText = 43, kELayer = 45, kEIdText = 46, kEName = 47, kESwitch = 48,
};

constexpr QM_Long kPlanAttributes = 34;  // list 32540
constexpr QM_Long kShowTriangles = 35;
constexpr QM_Long kHideTriangles = 36;
constexpr QM_Long kSectionAttributes = 37;
constexpr QM_Long kModelAttributes = 38;
constexpr QM_Long kListingAttributes = 39;
constexpr QM_Long kOverrideFore = 229;
constexpr QM_Long kOverrideBack = 230;
constexpr QM_Long kModelText = 4;        // list 32580
constexpr QM_Long kMorphologyText = 5;

constexpr Int32 kBuildingMaterialControl = 28;
// Contour-line field indexes of the depth colouring.
constexpr short kUseMid = 12;
constexpr short kUseMid2 = 13;
constexpr short kMinField = 14;
constexpr short kMidField = 15;
constexpr short kMid2Field = 16;
constexpr short kMaxField = 17;
constexpr short kFirstColourField = 18;  // 18 the maximum's colour, then 19, 20, 21 the minimum's

// The swatches by colour slot (field 18 + slot).
constexpr short kSwatches[4] = {kCMaxColour, kCMid2Colour, kCMidColour, kCMinColour};

bool Checked(short dialID, short item) { return DGGetCheckBoxState(dialID, item); }

// Compares the channels exactly. The colours are copied and not computed, so an untouched one is
// equal to its source and raises no change flag.
bool ColourDiffers(API_RGBColor const& a, API_RGBColor const& b)
{
    return a.f_red != b.f_red || a.f_green != b.f_green || a.f_blue != b.f_blue;
}

using K = DlgKind;

// The triangle radios (fields 3 and 11), the override boxes and the pen overrides (fields 15
// to 18) and the fill pens they govern (fields 5 and 6) move by the layouts' own rules.
constexpr DlgItem kCompactItems[] = {
    {kCLineType, 0, K::LineType},         {kCPenNumber, 1, K::Pen, kCPen}, {kCRidgeNumber, 2, K::Pen, kCRidge},
    {kCTopMat, 8, K::Material},           {kCSideMat, 9, K::Material},     {kCLayer, 13, K::Layer},
    {kCName, 12, K::Text}};
// Fields 7, 10 and 14 have a row here but none in the compact table. A pen row names two items,
// the number box and the pen control beside it.
constexpr DlgItem kExtendedItems[] = {
    {kELineType, 0, K::LineType},         {kEPenNumber, 1, K::Pen, kEPen}, {kERidgeNumber, 2, K::Pen, kERidge},
    {kEBuildingMaterial, 14, K::Material}, {kEContourNumber, 7, K::Pen, kEContour},
    {kETopMat, 8, K::Material},           {kESideMat, 9, K::Material},     {kEBottomMat, 10, K::Material},
    {kELayer, 13, K::Layer},              {kEName, 12, K::Text}};

}  // namespace

// Tests strictly rising levels, leaving out those not in use. Without use1 just max > min counts,
// even if use2 is set; without use2 the test is min < mid < max. Levels 0, 5, 5, 10 fail with both
// in use, since mid < mid2 is false, but pass without use2. Equal neighbours in use are refused.
bool TerrainLevelsInOrder(double min, double mid, double mid2, double max, bool use1, bool use2)
{
    return (!use1 && max > min) || (!use2 && min < mid && mid < max) || (min < mid && mid < mid2 && mid2 < max);
}

// --- Compact layout ------------------------------------------------------------------------------

bool CTerrainDlg::ShowDialog(void* rec, void* contourRec, short m, long lib, double* low, double* high, short* dep)
{
    // Both records are required, because the contour record is copied a few lines below.
    if (!rec || !contourRec)
        return false;
    Begin(rec);
    mode = m;
    libInd = lib;
    contourRecord = static_cast<ContourLineData*>(contourRec);
    // Editing happens on this copy. The caller's record keeps its values until FillChgItems
    // compares the two, so both are needed while the dialog runs.
    contour = *contourRecord;
    std::fill(std::begin(contourChanged), std::end(contourChanged), false);
    // The swatches have colours of their own, so that a colour picked for a level that ends up
    // unused can be dropped in ReadItems.
    for (int k = 0; k < 4; ++k)
        colours[k] = contour.depthColours[k];
    // The heights count from mode 1 on and the depth choice in mode 3 alone. A missing pointer
    // gives 0 and is no error.
    lowest = mode >= 1 && low ? *low : 0;
    highest = mode >= 1 && high ? *high : 0;
    depth = mode == 3 && dep ? *dep : 0;
    const bool ok = DlgRunModal(*this, kCompactDialog, QM_GuardDialog<CTerrainDlg_CallBack>);
    // A switch to the other layout hands the depth choice back just as OK does, so it is not lost
    // on the way. Otherwise *dep keeps the value it came with.
    if (dep && (ok || switchFlag))
        *dep = depth;
    return ok;
}

void CTerrainDlg::SetItems()
{
    DGSetItemText(dialogId, kDlgItemHeader, DlgHeaderText());
    DlgSetStdTexts(dialogId, kTerrainTitle);
    DlgSetTexts(dialogId, {
                          {kCPlanText, kDlgTextStrings, kPlanAttributes},
                          {kCShowPlan, kDlgTextStrings, kShowTriangles},
                          {kCShow3D, kDlgTextStrings, kShowTriangles},
                          {kCHidePlan, kDlgTextStrings, kHideTriangles},
                          {kCHide3D, kDlgTextStrings, kHideTriangles},
                          {kCModelText, kDlgHeaderStrings, kModelText},
                          {kCMorphology, kDlgHeaderStrings, kMorphologyText}});
    DGSetItemText(dialogId, kCIdText, GS::UniString("ID:"));
    DlgBindControl(dialogId, kCLineType, APIUserControlType_Line);
    DlgBindControl(dialogId, kCPen, APIUserControlType_Pen);
    DlgBindControl(dialogId, kCRidge, APIUserControlType_Pen);
    DlgBindControl(dialogId, kCTopMat, APIUserControlType_Material);
    DlgBindControl(dialogId, kCSideMat, APIUserControlType_Material);
    DlgBindControl(dialogId, kCLayer, APIUserControlType_Layer);

    Load(kCompactItems);
    // Only the value 1 means hidden. Whatever else the record holds opens as shown, here and for
    // the 3D pair below.
    DGSetCheckBoxState(dialogId, record->triangles2D == 1 ? kCHidePlan : kCShowPlan, true);
    DGSetCheckBoxState(dialogId, kCTopMark, true);
    DGSetCheckBoxState(dialogId, kCSideMark, true);
    DGSetCheckBoxState(dialogId, record->triangles3D == 1 ? kCHide3D : kCShow3D, true);

    DGSetCheckBoxState(dialogId, kCUseMid2, contour.useMeanLevel2 != 0);
    DGSetCheckBoxState(dialogId, kCUseMid, contour.useMeanLevel1 != 0);
    // These modes propose levels from the height range and ignore those in the record, cutting the
    // range into thirds. Heights 100 to 130 give 100, 110, 120 and 130; a flat terrain gives four
    // equal levels. Mode 3 shows the record's own levels instead.
    if (mode == 1 || mode == 2) {
        DGSetItemValDouble(dialogId, kCMax, highest);
        DGSetItemValDouble(dialogId, kCMid2, lowest + 2 * (highest - lowest) / 3);
        DGSetItemValDouble(dialogId, kCMid, lowest + (highest - lowest) / 3);
        DGSetItemValDouble(dialogId, kCMin, lowest);
        DGSetCheckBoxState(dialogId, kCDepth, false);
    } else if (mode == 3) {
        DGSetItemValDouble(dialogId, kCMax, contour.depthMax);
        DGSetItemValDouble(dialogId, kCMid2, contour.meanLevel2);
        DGSetItemValDouble(dialogId, kCMid, contour.meanLevel1);
        DGSetItemValDouble(dialogId, kCMin, contour.depthMin);
        DGSetCheckBoxState(dialogId, kCDepth, depth != 0);
    }
    if (mode >= 1) {
        for (short item : {kCMax, kCMid2, kCMid, kCMin}) {
            DGSetItemMinDouble(dialogId, item, lowest);
            DGSetItemMaxDouble(dialogId, item, highest);
        }
        if (contour.useMeanLevel2 == 0)
            DlgEnableAll(dialogId, {kCMid2, kCMid2Colour}, false);
        // The second middle level depends on the first. With the first off, the tick of the second
        // is removed too and its box is disabled, even if the record has it in use.
        if (contour.useMeanLevel1 == 0) {
            DGSetCheckBoxState(dialogId, kCUseMid2, false);
            DlgEnableAll(dialogId, {kCUseMid2, kCMid2, kCMid2Colour, kCMid, kCMidColour}, false);
        }
    } else {
        // Mode 0 has no heights to work with, so the four level fields are neither filled nor
        // enabled. The colours stay editable, except those of middle levels not in use.
        DlgEnableAll(dialogId, {kCMax, kCMid2, kCMid, kCMin}, false);
        if (contour.useMeanLevel2 == 0)
            DGSetItemEnable(dialogId, kCMid2Colour, false);
        if (contour.useMeanLevel1 == 0) {
            DGSetCheckBoxState(dialogId, kCUseMid2, false);
            DlgEnableAll(dialogId, {kCUseMid2, kCMid2Colour, kCMidColour}, false);
        }
        DGSetCheckBoxState(dialogId, kCDepth, false);
        DlgEnableAll(dialogId, {kCDepthText, kCDepth}, false);
    }
}

DlgTable CTerrainDlg::Items() { return kCompactItems; }

void CTerrainDlg::ReadItems()
{
    Store(kCompactItems);
    // Hidden is 1 in both fields, but shown is stored as 2 here and as 0 in triangles3D below. The
    // two cannot share one conversion.
    work.triangles2D = Checked(dialogId, kCHidePlan) ? 1 : 2;
    // The layout shows the top and side materials always taken.
    work.topMaterialOverride = 1;
    work.sideMaterialOverride = 1;
    work.triangles3D = Checked(dialogId, kCHide3D) ? 1 : 0;

    const bool use2 = Checked(dialogId, kCUseMid2), use1 = Checked(dialogId, kCUseMid);
    contour.useMeanLevel2 = use2 ? 1 : 0;
    contour.useMeanLevel1 = use1 ? 1 : 0;
    // In mode 0 SetItems has put no values into the level fields, so reading them would replace
    // the record's levels with meaningless ones. A middle level that is switched off also keeps
    // its earlier value and has it again when it is next used.
    if (mode != 0) {
        contour.depthMax = DGGetItemValDouble(dialogId, kCMax);
        if (use2)
            contour.meanLevel2 = DGGetItemValDouble(dialogId, kCMid2);
        if (use1)
            contour.meanLevel1 = DGGetItemValDouble(dialogId, kCMid);
        contour.depthMin = DGGetItemValDouble(dialogId, kCMin);
        depth = Checked(dialogId, kCDepth) ? 1 : 0;
    }
    // The slots run from the top down: 0 maximum, 1 second middle, 2 first middle, 3 minimum. This
    // order matches kSwatches and the colour fields from 18 on, so all three must change together.
    contour.depthColours[0] = colours[0];
    if (use2)
        contour.depthColours[1] = colours[1];
    if (use1)
        contour.depthColours[2] = colours[2];
    contour.depthColours[3] = colours[3];
}

void CTerrainDlg::GetItems()
{
    // Must come first: the calls below pass on what it has just put into the working record and
    // the contour copy.
    ReadItems();
    FillShown(kCompactItems);
    // These are the fields ReadItems sets by hand and the table therefore lacks: the two triangle
    // choices and the top and side overrides. Fields 5, 6, 15 and 18 are left out, as this layout
    // has no items for them.
    FillShown({3, 16, 17, 11});
    FillChgItems();
}

void CTerrainDlg::FillChgItems()
{
    if (!contourRecord)
        return;
    ContourLineData& to = *contourRecord;
    // Each of the three helpers writes to the caller's record and raises the flag only on a
    // difference. No flag is lowered here; ShowDialog clears them all at the start, so a change
    // once found stays marked for the whole run.
    auto shortField = [&](short index, short ContourLineData::*member) {
        if (to.*member != contour.*member) {
            to.*member = contour.*member;
            contourChanged[index] = true;
        }
    };
    // Levels are compared through DlgDiffers and not with !=, so that function decides when two
    // doubles count as changed.
    auto level = [&](short index, double ContourLineData::*member) {
        if (DlgDiffers(to.*member, contour.*member)) {
            to.*member = contour.*member;
            contourChanged[index] = true;
        }
    };
    // The flag index follows from the slot: slot 2, the first middle level, marks field 18 + 2 =
    // 20.
    auto colour = [&](int slot) {
        if (ColourDiffers(to.depthColours[slot], contour.depthColours[slot])) {
            to.depthColours[slot] = contour.depthColours[slot];
            contourChanged[kFirstColourField + slot] = true;
        }
    };
    shortField(kUseMid2, &ContourLineData::useMeanLevel2);
    shortField(kUseMid, &ContourLineData::useMeanLevel1);
    // Taken from the copy, which ReadItems has already updated. The caller's level and colour for
    // an unused middle level are left alone, and in mode 0 no level is written at all.
    const bool use2 = contour.useMeanLevel2 != 0, use1 = contour.useMeanLevel1 != 0;
    const bool levels = mode != 0;
    if (levels)
        level(kMaxField, &ContourLineData::depthMax);
    colour(0);
    if (use2) {
        if (levels)
            level(kMid2Field, &ContourLineData::meanLevel2);
        colour(1);
    }
    if (use1) {
        if (levels)
            level(kMidField, &ContourLineData::meanLevel1);
        colour(2);
    }
    if (levels)
        level(kMinField, &ContourLineData::depthMin);
    colour(3);
}

bool CTerrainDlg::DepthCorrectLevels()
{
    // Only a wanted depth colouring needs its levels in order: a flat terrain opens with all
    // four levels equal.
    if (mode < 1 || !Checked(dialogId, kCDepth))
        return true;
    // Tests the numbers on the screen and not the contour copy, so the result does not depend on
    // whether ReadItems has run.
    if (TerrainLevelsInOrder(DGGetItemValDouble(dialogId, kCMin), DGGetItemValDouble(dialogId, kCMid),
                             DGGetItemValDouble(dialogId, kCMid2), DGGetItemValDouble(dialogId, kCMax),
                             Checked(dialogId, kCUseMid), Checked(dialogId, kCUseMid2)))
        return true;
    Errors(Err_LevelsDiffer, -1);
    return false;
}

// Brings the middle-level items in line with their two boxes after a click. The second box is read
// after it may have been cleared: if both are ticked and the first is taken away, use2 is already
// false and the second level is disabled in the same pass. Ticking the first again does not bring
// the second back. In mode 0 the number fields are not touched and stay disabled.
void CTerrainDlg::EnableMorphology()
{
    const bool use1 = Checked(dialogId, kCUseMid);
    if (!use1)
        DGSetCheckBoxState(dialogId, kCUseMid2, false);
    const bool use2 = Checked(dialogId, kCUseMid2);
    const bool levels = mode >= 1;
    DGSetItemEnable(dialogId, kCUseMid2, use1);
    DGSetItemEnable(dialogId, kCMidColour, use1);
    DGSetItemEnable(dialogId, kCMid2Colour, use2);
    if (levels) {
        DGSetItemEnable(dialogId, kCMid, use1);
        DGSetItemEnable(dialogId, kCMid2, use2);
    }
}

short CTerrainDlg::MsgClick(short item)
{
    for (int slot = 0; slot < 4; ++slot)
        if (item == kSwatches[slot]) {
            // The picker works on a local colour, so the slot changes only if SystemColor reports
            // success. The redraw is needed because the swatch is painted by MsgUpdate from
            // colours.
            API_RGBColor chosen = colours[slot];
            if (QM_Dialog::SystemColor(chosen, nullptr)) {
                colours[slot] = chosen;
                DGRedrawItem(dialogId, item);
            }
            return 0;
        }
    if (item == kDlgItemOK) {
        // The levels are checked only after DlgOKClick has agreed, so there is no level alert on
        // top of a refusal. If either says no, the result is 0 and the dialog stays open.
        const short ok = DlgOKClick(*this, kCLayer);
        return ok == kDlgItemOK && DepthCorrectLevels() ? ok : 0;
    }
    return DlgStdClick(*this, item, kCSwitch, kCLayer);
}

void CTerrainDlg::MsgChange(short item)
{
    if (item == kCUseMid || item == kCUseMid2)
        EnableMorphology();
    else
        (void)DlgPenChange(dialogId, kCompactItems, item);
}

void CTerrainDlg::MsgTrack(short item) { (void)DlgPenTrack(dialogId, kCompactItems, item); }

void CTerrainDlg::MsgUpdate(short item, DGMessageData data)
{
    // Paints from colours and not from the contour copy, which does not have a new pick until
    // ReadItems runs.
    for (int slot = 0; slot < 4; ++slot)
        if (item == kSwatches[slot] && data)
            QM_Attribute::DlgPenPreview(*reinterpret_cast<DGUserUpdateData*>(data), colours[slot], nullptr);
}

short CTerrainDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<CTerrainDlg>(message, dialID, item, userData, data);
}

// --- Extended layout -----------------------------------------------------------------------------

namespace {

// Ties a pen's number box to its pen control and, for the three cut pens, to the slot of the
// building-material control that displays its colour. MsgChange and MsgTrack both walk this table,
// so a new pen pair needs just a new row.
struct PenItems {
    short number;
    short control;
    short colour;  // of the building-material control, -1 none
};
constexpr PenItems kPens[] = {
    {kEPenNumber, kEPen, -1},
    {kERidgeNumber, kERidge, -1},
    {kEContourNumber, kEContour, kDlgSlotContour},
    {kEForeNumber, kEFore, kDlgSlotFill},
    {kEBackNumber, kEBack, kDlgSlotBackground},
};

}  // namespace

bool TerrainDlg::ShowDialog(void* rec, void* contourRec, short m, long lib)
{
    if (!rec)
        return false;
    Begin(rec);
    mode = m;
    libInd = lib;
    // May be null, unlike in the compact layout: the record is not edited here, and
    // DepthCorrectLevels tests the pointer before using it.
    contourRecord = static_cast<ContourLineData*>(contourRec);
    return DlgRunModal(*this, kExtendedDialog, QM_GuardDialog<TerrainDlg_CallBack>);
}

// Enables each material for its own box and counts the ticked ones. The link needs at least two,
// since a single material has no partner: top and bottom ticked give 2 and enable it, top alone
// gives 1 and does not.
void TerrainDlg::EnableMaterials()
{
    int on = 0;
    const short boxes[] = {kETopOverride, kESideOverride, kEBottomOverride};
    const short mats[] = {kETopMat, kESideMat, kEBottomMat};
    for (int k = 0; k < 3; ++k) {
        const bool checked = Checked(dialogId, boxes[k]);
        DGSetItemEnable(dialogId, mats[k], checked);
        on += checked ? 1 : 0;
    }
    DGSetItemEnable(dialogId, kELink, on >= 2);
}

void TerrainDlg::SetItems()
{
    DlgSetBanner(dialogId, kEBanner, gIsACNorvegian || gIsACAustrian);
    DlgSetStdTexts(dialogId, kTerrainTitle);
    DlgSetTexts(dialogId, {
                          {kEPlanText, kDlgTextStrings, kPlanAttributes},
                          {kEShowPlan, kDlgTextStrings, kShowTriangles},
                          {kEShow3D, kDlgTextStrings, kShowTriangles},
                          {kEHidePlan, kDlgTextStrings, kHideTriangles},
                          {kEHide3D, kDlgTextStrings, kHideTriangles},
                          {kESectionText, kDlgTextStrings, kSectionAttributes},
                          {kEModelText, kDlgTextStrings, kModelAttributes},
                          {kEListingText, kDlgTextStrings, kListingAttributes},
                          {kEOverrideFore, kDlgTextStrings, kOverrideFore},
                          {kEOverrideBack, kDlgTextStrings, kOverrideBack},
                          {kEOffsetText, kOffsetStrings, kOffsetText}});
    DGSetItemText(dialogId, kEIdText, GS::UniString("ID:"));
    DlgBindControl(dialogId, kELineType, APIUserControlType_Line);
    for (short item : {kEPen, kERidge, kEContour, kEFore})
        DlgBindControl(dialogId, item, APIUserControlType_Pen);
    DlgBindControl(dialogId, kEBack, APIUserControlType_PenWithBackground);
    for (short item : {kETopMat, kESideMat, kEBottomMat})
        DlgBindControl(dialogId, item, APIUserControlType_Material);
    DlgBindControl(dialogId, kELayer, APIUserControlType_Layer);
    DlgBindControl(dialogId, kEBuildingMaterial, kBuildingMaterialControl);

    Load(kExtendedItems);
    const short o = record->penOverrides;
    // The stored value is 1 for foreground, 2 for background and 3 for both. Written as
    // exclusions, the tests also take other non-zero values as both; 2, for example, gives fore
    // false and back true.
    const bool fore = o != 0 && o != 2, back = o != 0 && o != 1;
    DGSetCheckBoxState(dialogId, kEOverrideFore, fore);
    DGSetCheckBoxState(dialogId, kEOverrideBack, back);
    DGSetCheckBoxState(dialogId, kETopOverride, record->topMaterialOverride == 1);
    DGSetCheckBoxState(dialogId, kESideOverride, record->sideMaterialOverride == 1);
    DGSetCheckBoxState(dialogId, kEBottomOverride, record->bottomMaterialOverride == 1);
    // The link is a help for editing with no field in the record, so it is off at each opening.
    DGSetCheckBoxState(dialogId, kELink, false);
    // Reads the three override boxes, so it has to stay below the lines that set them.
    EnableMaterials();
    DGSetCheckBoxState(dialogId, record->triangles2D == 1 ? kEHidePlan : kEShowPlan, true);
    DGSetCheckBoxState(dialogId, record->triangles3D == 1 ? kEHide3D : kEShow3D, true);
    DlgSetPen(dialogId, kEForeNumber, kEFore, record->cutFillPen);
    DlgSetPen(dialogId, kEBackNumber, kEBack, record->cutFillBackgroundPen);
    DlgEnableAll(dialogId, {kEForeNumber, kEFore}, fore);
    DlgEnableAll(dialogId, {kEBackNumber, kEBack}, back);
    // A fill pen colours the building-material control only while its override is on. The contour
    // pen has no override box and is set in any case.
    if (fore)
        DlgSetFillColor(dialogId, kEBuildingMaterial, kDlgSlotFill, record->cutFillPen);
    if (back)
        DlgSetFillColor(dialogId, kEBuildingMaterial, kDlgSlotBackground, record->cutFillBackgroundPen);
    DlgSetFillColor(dialogId, kEBuildingMaterial, kDlgSlotContour, record->cutFillContourPen);
    // The offset can be edited in mode 1 alone. In other modes the field shows 0 and is disabled,
    // and ReadItems then reads that 0 into offset.
    if (mode == 1) {
        DGSetItemValDouble(dialogId, kEOffset, offset);
    } else {
        DlgEnableAll(dialogId, {kEOffsetText, kEOffset}, false);
        DGSetItemValDouble(dialogId, kEOffset, 0);
    }
}

DlgTable TerrainDlg::Items() { return kExtendedItems; }

void TerrainDlg::ReadItems()
{
    Store(kExtendedItems);
    work.triangles2D = Checked(dialogId, kEHidePlan) ? 1 : 2;
    // Kept as members and not as locals, because GetItems needs both again to decide whether the
    // fill pens are passed on.
    foregroundTaken = Checked(dialogId, kEOverrideFore);
    backgroundTaken = Checked(dialogId, kEOverrideBack);
    // Reverses the split in SetItems: foreground adds 1 and background adds 2, so both ticked give
    // 3 and none gives 0.
    work.penOverrides = short((foregroundTaken ? 1 : 0) + 2 * (backgroundTaken ? 1 : 0));
    if (foregroundTaken)
        work.cutFillPen = DlgValShort(dialogId, kEForeNumber);
    if (backgroundTaken)
        work.cutFillBackgroundPen = DlgValShort(dialogId, kEBackNumber);
    work.topMaterialOverride = Checked(dialogId, kETopOverride) ? 1 : 0;
    work.sideMaterialOverride = Checked(dialogId, kESideOverride) ? 1 : 0;
    work.bottomMaterialOverride = Checked(dialogId, kEBottomOverride) ? 1 : 0;
    work.triangles3D = Checked(dialogId, kEHide3D) ? 1 : 0;
    offset = DGGetItemValDouble(dialogId, kEOffset);
}

void TerrainDlg::GetItems()
{
    ReadItems();
    FillShown(kExtendedItems);
    FillShown({3, 15, 16, 17, 18, 11});
    // With the override off the pen box is disabled and its number was not read, so fields 5 and 6
    // are passed on only with their boxes ticked.
    if (foregroundTaken)
        FillShown({5});
    if (backgroundTaken)
        FillShown({6});
}

bool TerrainDlg::DepthCorrectLevels()
{
    // This layout has no items for the levels, so it checks the contour record as the caller
    // supplied it. Below mode 2, or without that record, there is nothing to check and OK may go
    // ahead.
    if (mode < 2 || !contourRecord)
        return true;
    const ContourLineData& c = *contourRecord;
    if (TerrainLevelsInOrder(c.depthMin, c.meanLevel1, c.meanLevel2, c.depthMax, c.useMeanLevel1 != 0,
                             c.useMeanLevel2 != 0))
        return true;
    Errors(Err_LevelsDiffer, -1);
    return false;
}

short TerrainDlg::MsgClick(short item)
{
    if (item == kDlgItemOK) {
        const short ok = DlgOKClick(*this, kELayer);
        return ok == kDlgItemOK && DepthCorrectLevels() ? ok : 0;
    }
    return DlgStdClick(*this, item, kESwitch, kELayer);
}

void TerrainDlg::MsgChange(short item)
{
    if (item == kEOverrideFore || item == kEOverrideBack) {
        const bool fore = item == kEOverrideFore;
        const bool on = Checked(dialogId, item);
        // Both branches name the list type because a bare braced list cannot be an operand of the
        // conditional operator.
        DlgEnableAll(dialogId, fore ? std::initializer_list<short>{kEForeNumber, kEFore}
                              : std::initializer_list<short>{kEBackNumber, kEBack},
               on);
        const short slot = fore ? kDlgSlotFill : kDlgSlotBackground;
        if (on) {
            DlgSetFillColor(dialogId, kEBuildingMaterial, slot, DlgValShort(dialogId, fore ? kEFore : kEBack));
        } else {
            // With the override taken away the slot returns to the building material's own pen,
            // which has to be fetched by type and index. If the fetch fails, the slot keeps its
            // present colour.
            API_Attribute attr{};
            attr.header.typeID = API_BuildingMaterialID;
            attr.header.index = DlgValShort(dialogId, kEBuildingMaterial);
            if (ACAPI_Attribute_Get(&attr) == NoError) {
                const API_BuildingMaterialType& material = attr.buildingMaterial;
                DlgSetFillColor(dialogId, kEBuildingMaterial, slot,
                                      fore ? material.cutFillPen : material.cutFillBackgroundPen);
            }
        }
        DGRedrawItem(dialogId, kEBuildingMaterial);
        return;
    }
    if (item == kETopOverride || item == kESideOverride || item == kEBottomOverride) {
        EnableMaterials();
        return;
    }
    if (item == kELink) {
        // Ticking the link acts as if the top material had just been changed, so the side and
        // bottom take its value at once. The nested call goes no deeper, since it ends in the
        // material loop below.
        if (Checked(dialogId, kELink))
            MsgChange(kETopMat);
        return;
    }
    for (PenItems const& p : kPens) {
        // The number goes to the pen control first, because the colour step below reads the
        // control. In the other order the preview would be one change behind. The way back, from
        // control to number box, is in MsgTrack.
        if (item == p.number)
            DGSetItemValLong(dialogId, p.control, DGGetItemValLong(dialogId, p.number));
        if ((item == p.number || item == p.control) && p.colour >= 0) {
            DlgSetFillColor(dialogId, kEBuildingMaterial, p.colour, DlgValShort(dialogId, p.control));
            DGRedrawItem(dialogId, kEBuildingMaterial);
        }
    }
    const short mats[] = {kETopMat, kESideMat, kEBottomMat};
    // While the link is on, a change to one of the three materials is copied to the other two:
    // side set to 12 makes top and bottom 12 as well. The override boxes play no part, so a
    // disabled material follows too.
    for (short m : mats)
        if (item == m && Checked(dialogId, kELink))
            for (short other : mats)
                if (other != m)
                    DGSetItemValLong(dialogId, other, DGGetItemValLong(dialogId, m));
}

// Mirrors MsgChange in the other direction: while a pen control is tracked, its value goes to the
// number box, and for the three cut pens the building-material preview is recoloured along with
// it. ReadItems takes the fill pens from the number boxes, so they must not fall behind.
void TerrainDlg::MsgTrack(short item)
{
    for (PenItems const& p : kPens)
        if (item == p.control) {
            DGSetItemValLong(dialogId, p.number, DGGetItemValLong(dialogId, p.control));
            if (p.colour >= 0) {
                DlgSetFillColor(dialogId, kEBuildingMaterial, p.colour, DlgValShort(dialogId, p.control));
                DGRedrawItem(dialogId, kEBuildingMaterial);
            }
        }
}

void TerrainDlg::MsgUpdate(short item, DGMessageData data)
{
    if (item != kEPicture)
        return;
    DlgDrawPicture(data);
}

short TerrainDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<TerrainDlg>(message, dialID, item, userData, data);
}
