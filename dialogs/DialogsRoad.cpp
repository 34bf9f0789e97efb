// The road settings pair.
#include "DialogsRoad.h"
#include "DialogGround.h"

#include "EntryPoints.h"
#include "QM_BuildVariant.h"
#include "QM_Dialogs.h"
#include "QM_Fonts.h"

#include "API/UserInterface.h"

namespace {

// Runs the settings dialogs for roads and for cross sections, each in a compact and an extended
// layout. Both pairs begin with the caller's record, show it in SetItems and read the items into
// `work` in GetItems before FillShown runs. The road layouts are driven by item tables plus a
// ground placement for materials, pens and obstacles, while width and side are kept beside the
// record. The section layouts share their item numbers except for layer and switch, so common
// methods over small pen and check box tables do the work and take the layer item as a parameter.
constexpr short kCompactDialog = 32554;
constexpr short kExtendedDialog = 32504;
constexpr QM_Long kRoadTitle = 11;

// Both layouts use the same numbers for the width and its picture, which lets SetWidth and both
// ReadItems share them.
constexpr short kWidthPicture = 7;
constexpr short kWidthItem = 8;
constexpr short kNoWidthImage = 32641;  // shown when the width cannot be typed

// Texts (list 32540 unless said otherwise).
constexpr QM_Long kRoadText = 71;
constexpr QM_Long kHighwayText = 16;  // list 32580
constexpr QM_Long kSlopeAnglesText = 63;
constexpr QM_Long kLeftText = 74;
constexpr QM_Long kRightText = 75;
constexpr QM_Long kSxText = 17;  // list 32580
constexpr QM_Long kExtensionText = 64;
constexpr QM_Long k3DModelText = 65;
constexpr QM_Long kViewText = 66;
constexpr QM_Long kObstaclesText = 67;
constexpr QM_Long kListingText = 39;

// Compact layout.
enum CompactItem : short {
    kCResolution = 11, kCSlopeText = 12, kCSxText = 14, kCLeftCut = 15, kCRightCut = 17,
    kCLeftFill = 18, kCRightFill = 20, kCExtensionText = 21, kCCutExtension = 24,
    kCFillExtension = 26, kCViewText = 27, kCSurface = 30, kCCut = 31, kCFill = 32,
    kCMaterialLink = 33, kCLayer = 41, kCIdText = 42, kCName = 43, kCSwitch = 44, kCHighwayText = 5,
};

// Items both layouts number alike.
constexpr short kShow2D = 35;
// The number field and the picker show the same pen; the tables name the number as the item and
// the picker as its companion.
constexpr short kPen2DNumber = 37;
constexpr short kPen2D = 38;

// Extended layout.
enum ExtendedItem : short {
    kEPicture = 3, kEBanner = 5, kERoadGroup = 6, kESlopeGroup = 9, kELeftText = 10, kELeftCut = 12,
    kELeftFill = 14, kERightText = 15, kERightCut = 17, kERightFill = 19, kEExtensionGroup = 20,
    kECutExtension = 22, kEFillExtension = 24, kEModelGroup = 25, kEResolution = 27, kESurface = 29,
    kECut = 30, kEFill = 31, kEMaterialLink = 32, kEViewGroup = 33, kEPen3DNumber = 40,
    kEPen3D = 41, kEObstacleGroup = 42, kEObstacleShow = 44, kEObstaclePenNumber = 46,
    kEObstaclePen = 47, kEObstacleLineType = 48, kEListingGroup = 49, kEIdText = 50, kEName = 51,
    kELayer = 54, kESwitch = 55,
};

using K = DlgKind;

// A row is item, record field, kind and, for pens, the picker. The items run surface, cut, fill,
// but their fields are 6, 8 and 7, so the order must not be straightened. Fields 12 to 15, the 3D
// pen and the obstacle settings, have no item in this layout.
constexpr DlgItem kCompactItems[] = {
    {kCLeftCut, 1, K::Angle},          {kCRightCut, 2, K::Angle},           {kCLeftFill, 3, K::Angle},
    {kCRightFill, 4, K::Angle},        {kCCutExtension, 16, K::Length},     {kCFillExtension, 17, K::Length},
    {kCSurface, 6, K::Material},       {kCCut, 8, K::Material},             {kCFill, 7, K::Material},
    {kCResolution, 9, K::Integer},     {kShow2D, 10, K::Check},             {kPen2DNumber, 11, K::Pen, kPen2D},
    {kCLayer, 0, K::Layer},            {kCName, 5, K::Text}};
// Positional, and shorter than the extended placement: the 3D pen and obstacle members are left at
// their defaults, as this layout has no such items.
constexpr DlgGroundItems kCompactGround{kCSurface, kCCut, kCFill, kCMaterialLink, kShow2D, kPen2DNumber, kPen2D};

// Covers all fields from 0 to 17, so unlike the compact table it also moves the 3D pen and the
// obstacle settings.
constexpr DlgItem kExtendedItems[] = {
    {kELeftCut, 1, K::Angle},          {kERightCut, 2, K::Angle},           {kELeftFill, 3, K::Angle},
    {kERightFill, 4, K::Angle},        {kECutExtension, 16, K::Length},     {kEFillExtension, 17, K::Length},
    {kEResolution, 9, K::Integer},     {kESurface, 6, K::Material},         {kECut, 8, K::Material},
    {kEFill, 7, K::Material},          {kShow2D, 10, K::Check},             {kPen2DNumber, 11, K::Pen, kPen2D},
    {kEPen3DNumber, 12, K::Pen, kEPen3D}, {kEObstacleShow, 13, K::Check},
    {kEObstaclePenNumber, 14, K::Pen, kEObstaclePen}, {kEObstacleLineType, 15, K::LineType},
    {kEName, 5, K::Text},              {kELayer, 0, K::Layer}};
constexpr DlgGroundItems kExtendedGround{kESurface,      kECut,          kEFill,
                                         kEMaterialLink, kShow2D,        kPen2DNumber,
                                         kPen2D,         kEPen3D,        kEObstacleShow,
                                         kEObstaclePenNumber, kEObstaclePen, kEObstacleLineType};

// The three side radios of the compact layout for sides 1, 2 and 3.
constexpr short kSideRadios[3] = {46, 47, kv::kWindowsVariant ? short(45) : short(48)};

}  // namespace

short RoadSideRadio(short side)
{
    // Any side other than 1 or 2 gets the third radio, whose item number depends on the build
    // variant; callers should go through this function and not use the number directly.
    return side == 1 ? kSideRadios[0] : side == 2 ? kSideRadios[1] : kSideRadios[2];
}

// The inverse of RoadSideRadio for the three radios. Any other item also gives 3, so the caller
// must know that the item is a side radio.
short RoadSideOfRadio(short item) { return item == kSideRadios[0] ? 1 : item == kSideRadios[1] ? 2 : 3; }

// --- Shared ---------------------------------------------------------------------------------

bool RoadDlgValues::Open(void* rec, bool width, bool edit)
{
    // Returning false here also stops ShowDialog, whose && then skips running the dialog.
    if (!rec)
        return false;
    Begin(rec);
    widthEditable = width;
    editing = edit;
    return true;
}

void RoadDlgValues::SetWidth()
{
    // The width is shown even when it cannot be typed.
    DGSetItemValDouble(dialogId, kWidthItem, roadWidth);
    // Editing existing roads locks the width even if widthEditable is true. Only this branch
    // replaces the picture; otherwise the one from the dialog resource stays.
    if (editing || !widthEditable) {
        DGSetItemImage(dialogId, kWidthPicture, ACAPI_GetOwnResModule(), kNoWidthImage);
        DGSetItemEnable(dialogId, kWidthItem, false);
    } else {
        DGSetItemEnable(dialogId, kWidthItem, true);
    }
}

// --- Compact layout ------------------------------------------------------------------------------

bool CRoadDlg::ShowDialog(void* rec, bool width, bool edit)
{
    return Open(rec, width, edit) && DlgRunModal(*this, kCompactDialog, QM_GuardDialog<CRoadDlg_CallBack>);
}

void CRoadDlg::SetItems()
{
    DGSetItemText(dialogId, kDlgItemHeader, DlgHeaderText());
    DlgSetStdTexts(dialogId, kRoadTitle);
    DlgSetTexts(dialogId, {
                          {kCHighwayText, kDlgHeaderStrings, kHighwayText},
                          {kCSlopeText, kDlgTextStrings, kSlopeAnglesText},
                          {kCSxText, kDlgHeaderStrings, kSxText},
                          {kCExtensionText, kDlgTextStrings, kExtensionText},
                          {kCViewText, kDlgTextStrings, kViewText}});
    DGSetItemText(dialogId, kCIdText, GS::UniString("ID:"));
    DlgBindControl(dialogId, kCLayer, APIUserControlType_Layer);
    // Follows the binding of the layer control, since the table also loads the layer into it.
    DlgGroundLoad(dialogId, kCompactGround, kCompactItems, *record);
    // The radio is set before the three may be disabled, so a fixed side remains visible as the
    // chosen one.
    DGSetCheckBoxState(dialogId, RoadSideRadio(roadSide), true);
    if (!roadSideEnabled)
        DlgEnableAll(dialogId, {kSideRadios[0], kSideRadios[1], kSideRadios[2]}, false);
    SetWidth();
}

DlgTable CRoadDlg::Items() { return kCompactItems; }

void CRoadDlg::ReadItems()
{
    Store(kCompactItems);
    // Width and side have no row in the table, so Store does not reach them. They go straight into
    // the dialog object and not into `work`.
    roadWidth = DGGetItemValDouble(dialogId, kWidthItem);
    // Side 3 is the default and its radio is never asked: with item 47 checked the loop ends with
    // side 2, and with neither 46 nor 47 checked the side stays 3.
    roadSide = 3;
    for (short side = 1; side <= 2; ++side)
        if (DGGetCheckBoxState(dialogId, RoadSideRadio(side)))
            roadSide = side;
}

void CRoadDlg::GetItems()
{
    ReadItems();
    // Works on the values just read and on the record, so it must stand after ReadItems and before
    // FillShown.
    DlgGroundKeepHidden(work, *record, kCompactGround);
    FillShown(kCompactItems);
}

short CRoadDlg::MsgClick(short item) { return DlgStdClick(*this, item, kCSwitch, kCLayer); }

void CRoadDlg::MsgChange(short item)
{
    // Takes the ground placement besides the table, because a change here can concern the linked
    // materials or the display items as well as a pen.
    DlgGroundChange(dialogId, kCompactGround, kCompactItems, item);
}

void CRoadDlg::MsgTrack(short item) { (void)DlgPenTrack(dialogId, kCompactItems, item); }

short CRoadDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCompactCallBack<CRoadDlg>(message, dialID, item, userData, data);
}

// --- Extended layout -----------------------------------------------------------------------------

bool RoadDlg::ShowDialog(void* rec, bool width, bool edit)
{
    return Open(rec, width, edit) && DlgRunModal(*this, kExtendedDialog, QM_GuardDialog<RoadDlg_CallBack>);
}

void RoadDlg::SetItems()
{
    // The Norwegian and the Austrian edition share one banner choice here, whereas the point
    // dialogs ask for the Austrian one alone.
    DlgSetBanner(dialogId, kEBanner, gIsACNorvegian || gIsACAustrian);
    DlgSetStdTexts(dialogId, kRoadTitle);
    DlgSetTexts(dialogId, {
                          {kERoadGroup, kDlgTextStrings, kRoadText},
                          {kESlopeGroup, kDlgTextStrings, kSlopeAnglesText},
                          {kELeftText, kDlgTextStrings, kLeftText},
                          {kERightText, kDlgTextStrings, kRightText},
                          {kEExtensionGroup, kDlgTextStrings, kExtensionText},
                          {kEModelGroup, kDlgTextStrings, k3DModelText},
                          {kEViewGroup, kDlgTextStrings, kViewText},
                          {kEObstacleGroup, kDlgTextStrings, kObstaclesText},
                          {kEListingGroup, kDlgTextStrings, kListingText}});
    DGSetItemText(dialogId, kEIdText, GS::UniString("ID:"));
    DlgBindControl(dialogId, kELayer, APIUserControlType_Layer);
    DlgGroundLoad(dialogId, kExtendedGround, kExtendedItems, *record);
    SetWidth();
}

DlgTable RoadDlg::Items() { return kExtendedItems; }

void RoadDlg::ReadItems()
{
    // This layout has no side radios, so roadSide keeps the value it had before opening.
    Store(kExtendedItems);
    roadWidth = DGGetItemValDouble(dialogId, kWidthItem);
}

void RoadDlg::GetItems()
{
    ReadItems();
    // The same order as in the compact layout, but with the placement that also names the 3D pen
    // and the obstacle items.
    DlgGroundKeepHidden(work, *record, kExtendedGround);
    FillShown(kExtendedItems);
}

short RoadDlg::MsgClick(short item) { return DlgStdClick(*this, item, kESwitch, kELayer); }

void RoadDlg::MsgChange(short item)
{
    DlgGroundChange(dialogId, kExtendedGround, kExtendedItems, item);
}

void RoadDlg::MsgTrack(short item) { (void)DlgPenTrack(dialogId, kExtendedItems, item); }

void RoadDlg::MsgUpdate(short item, DGMessageData data)
{
    if (item == kEPicture)
        DlgDrawPicture(data);
}

short RoadDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<RoadDlg>(message, dialID, item, userData, data);
}

// --- Cross sections ------------------------------------------------------------------------------

namespace {

constexpr short kSectCompactDialog = 32556;
constexpr short kSectExtendedDialog = 32520;
constexpr QM_Long kSectionTitle = 21;
constexpr QM_Long kGraphicText = 90;  // list 32540
constexpr QM_Long kShowPlanText = 91;
constexpr QM_Long kShowLeftText = 92;
constexpr QM_Long kFlipLeftText = 93;
constexpr QM_Long kShowRightText = 94;
constexpr QM_Long kFlipRightText = 95;

constexpr short kSGraphic = 6;  // extended group box
constexpr short kSCGraphicText = 5;
constexpr short kSBottom = 7;
constexpr short kSFont = 27;
constexpr short kSTextSize = 29;
constexpr short kSUnit = 30;
constexpr short kSExtPicture = 3;
constexpr short kSExtBanner = 5;
// Item 47 is the switch in this layout but the layer in the compact one, so the two sets must not
// be mixed.
constexpr short kSExtLayer = 46, kSExtSwitch = 47;
constexpr short kSCompLayer = 47, kSCompSwitch = 48;

// The pen fields: number item, picker, record member.
struct SectionPen {
    // Each row ties a pen's two items to a member pointer, so that one loop can bind, show, read
    // or synchronise all the pens. A new pen needs only a row here, apart from its field index in
    // GetCommon.
    short number, picker;
    short SectionData::*member;
};
constexpr SectionPen kSectionPens[] = {{9, 10, &SectionData::straightPen}, {12, 13, &SectionData::curvePen},
                                       {18, 19, &SectionData::terrainPen}, {21, 22, &SectionData::leadingPen},
                                       {24, 25, &SectionData::gridPen},   {32, 33, &SectionData::textPen}};
struct SectionCheck {
    short item;
    QM_Long text;
    short SectionData::*member;
};
// The rows also carry the caption's text number, because SetCommon writes each caption when it
// sets the box.
constexpr SectionCheck kSectionChecks[] = {{36, kShowPlanText, &SectionData::showPlan},
                                           {38, kShowLeftText, &SectionData::showLeft},
                                           {40, kShowRightText, &SectionData::showRight},
                                           {42, kFlipLeftText, &SectionData::flipLeft},
                                           {44, kFlipRightText, &SectionData::flipRight}};
constexpr short kSLeaderLine = 20, kSGridLine = 23;

}  // namespace

void SectionDlgValues::SetStrIfChg(short index, QM_String const& text)
{
    // Index 9 is the font and the only text stored here: a different name goes into the record at
    // once and sets its flag. For the other valid indices a text that is not empty only sets the
    // flag, and an index out of range is ignored.
    if (index == 9) {
        if (DlgDiffers(record->font, text)) {
            record->font = text;
            changed[9] = true;
        }
    } else if (index >= 0 && index < kSectionFlags && QM_UnitCount(text) > 0) {
        changed[index] = true;
    }
}

void SectionDlgValues::SetCommon(short layerItem)
{
    DlgSetStdTexts(dialogId, kSectionTitle);
    // All pickers, line controls and the layer control are bound first and filled afterwards.
    for (SectionPen const& p : kSectionPens)
        DlgBindControl(dialogId, p.picker, APIUserControlType_Pen);
    DlgBindControl(dialogId, kSLeaderLine, APIUserControlType_Line);
    DlgBindControl(dialogId, kSGridLine, APIUserControlType_Line);
    DlgBindControl(dialogId, layerItem, APIUserControlType_Layer);
    const SectionData& r = *record;
    DGSetItemValDouble(dialogId, kSBottom, r.bottomLevel);
    for (SectionPen const& p : kSectionPens)
        DlgSetPen(dialogId, p.number, p.picker, r.*p.member);
    DGSetItemValLong(dialogId, kSLeaderLine, r.leadingLineType);
    DGSetItemValLong(dialogId, kSGridLine, r.gridLineType);
    QM_Fonts::SetDlgPopUp(dialogId, kSFont, r.font);
    DGSetItemValDouble(dialogId, kSTextSize, r.textSize);
    DGSetItemText(dialogId, kSUnit, GS::UniString("mm"));
    for (SectionCheck const& c : kSectionChecks) {
        DGSetItemText(dialogId, c.item, DlgText(kDlgTextStrings, c.text));
        // The record keeps the boxes as shorts; any value other than 0 shows as checked, and
        // ReadCommon writes back just 1 or 0.
        DGSetCheckBoxState(dialogId, c.item, r.*c.member != 0);
    }
    DGSetItemValLong(dialogId, layerItem, r.layer);
}

void SectionDlgValues::ReadCommon(short layerItem)
{
    const short selected = DGPopUpGetSelected(dialogId, kSFont);
    // Popup items count from 1, so 0 means that nothing is selected; work.font then keeps what it
    // held.
    if (selected > 0)
        work.font = QM_FromUniString(DGPopUpGetItemText(dialogId, kSFont, selected));
    work.bottomLevel = DGGetItemValDouble(dialogId, kSBottom);
    work.textSize = DGGetItemValDouble(dialogId, kSTextSize);
    work.leadingLineType = DlgValShort(dialogId, kSLeaderLine);
    work.gridLineType = DlgValShort(dialogId, kSGridLine);
    work.layer = DlgValShort(dialogId, layerItem);
    // This loop also fills the terrain pen from picker 19, and the assignment after it replaces
    // that value with item 18, so it has to stay behind the loop.
    for (SectionPen const& p : kSectionPens)
        work.*p.member = DlgValShort(dialogId, p.picker);
    // The terrain pen comes from its number field, the other pens from their pickers.
    work.terrainPen = DlgValShort(dialogId, 18);
    for (SectionCheck const& c : kSectionChecks)
        work.*c.member = DGGetCheckBoxState(dialogId, c.item) ? 1 : 0;
}

void SectionDlgValues::GetCommon(short layerItem)
{
    ReadCommon(layerItem);
    // The font is a text and is compared on its own; the list in the next call therefore leaves
    // out index 9 and names the other fields from 0 to 16.
    SetStrIfChg(9, work.font);
    // The indices are spelled out because these layouts have no DlgItem table to take them from. A
    // field added to the record has to be added here too.
    FillShown({0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16});
}

void SectionDlgValues::ChangeCommon(short item)
{
    // A typed number is copied to its picker: a 5 typed in item 9 sets picker 10. ReadCommon takes
    // all pens but the terrain pen from the pickers, so without this a typed pen would be lost.
    for (SectionPen const& p : kSectionPens)
        if (item == p.number)
            DGSetItemValLong(dialogId, p.picker, DGGetItemValLong(dialogId, p.number));
}

void SectionDlgValues::TrackCommon(short item)
{
    // The opposite direction, from picker to number. The terrain pen depends on it, because its
    // value is read from number item 18 and a choice in picker 19 would otherwise not arrive.
    for (SectionPen const& p : kSectionPens)
        if (item == p.picker)
            DGSetItemValLong(dialogId, p.number, DGGetItemValLong(dialogId, p.picker));
}

bool CSectDlg::ShowDialog(void* rec)
{
    // Without a record nothing is opened and the result is false.
    if (!rec)
        return false;
    Begin(rec);
    return DlgRunModal(*this, kSectCompactDialog, QM_GuardDialog<CSectDlg_CallBack>);
}

void CSectDlg::SetItems()
{
    // The compact layout writes its header as text, where the extended one sets a banner;
    // everything else but the graphic caption is shared through SetCommon.
    DGSetItemText(dialogId, kDlgItemHeader, DlgHeaderText());
    DGSetItemText(dialogId, kSCGraphicText, DlgText(kDlgTextStrings, kGraphicText));
    SetCommon(kSCompLayer);
}

void CSectDlg::ReadItems() { ReadCommon(kSCompLayer); }
void CSectDlg::GetItems() { GetCommon(kSCompLayer); }
// The switch and the layer are the two items whose numbers differ between the section layouts, so
// each layout passes its own pair.
short CSectDlg::MsgClick(short item) { return DlgStdClick(*this, item, kSCompSwitch, kSCompLayer); }

short CSectDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    // Compact road and section layouts go through DlgCompactCallBack, the extended ones through
    // DlgCallBack.
    return DlgCompactCallBack<CSectDlg>(message, dialID, item, userData, data);
}

bool SectionDlg::ShowDialog(void* rec)
{
    if (!rec)
        return false;
    Begin(rec);
    return DlgRunModal(*this, kSectExtendedDialog, QM_GuardDialog<SectionDlg_CallBack>);
}

void SectionDlg::SetItems()
{
    DlgSetBanner(dialogId, kSExtBanner, gIsACNorvegian || gIsACAustrian);
    DGSetItemText(dialogId, kSGraphic, DlgText(kDlgTextStrings, kGraphicText));
    // Passes 46 as the layer item; kSCompLayer would address the layout switch here.
    SetCommon(kSExtLayer);
}

void SectionDlg::ReadItems() { ReadCommon(kSExtLayer); }
void SectionDlg::GetItems() { GetCommon(kSExtLayer); }
short SectionDlg::MsgClick(short item) { return DlgStdClick(*this, item, kSExtSwitch, kSExtLayer); }

void SectionDlg::MsgUpdate(short item, DGMessageData data)
{
    // Update messages for other items are ignored, so only the picture item is drawn by the
    // add-on.
    if (item == kSExtPicture)
        DlgDrawPicture(data);
}

short SectionDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<SectionDlg>(message, dialID, item, userData, data);
}
