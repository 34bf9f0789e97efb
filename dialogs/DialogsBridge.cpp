// The bridge settings dialog.
#include "DialogsBridge.h"
#include "DialogGround.h"

#include "QM_Dialogs.h"

#include "API/UserInterface.h"

#include <cmath>

namespace {

// Edits a bridge record in one modal layout, with railway options where the build variant has
// them. Most values move through the item table, while the railway options have their own
// functions to show, read and transfer them. On the way back the items go into the working copy,
// sizes of switched-off borders are restored from the record, and the differences are then passed
// on with their change flags. The check box of each border controls whether its width and
// thickness can be edited.
constexpr short kDialog = 32579;
constexpr QM_Long kBridgeTitle = 32;

// Texts.
constexpr QM_Long kBridgeHeader = 38;  // list 32580
constexpr QM_Long k3DViewText = 72;    // list 32540
constexpr QM_Long k2DViewText = 73;
constexpr QM_Long kRailwayText = 234;

// The layout's labels, each with its text in list 32540: the layout holds the English ones.
struct Label {
    short item;
    QM_Long text;
};
// Each pair is an item and its text number: item 8 gets text 235, item 10 text 236.
constexpr Label kLabels[] = {{8, 235},  {10, 236}, {13, 237}, {15, 238}, {17, 239}, {19, 240}, {21, 241},
                             {24, 242}, {26, 243}, {28, 244}, {30, 245}, {38, 246}, {40, 247}, {42, 248}};
constexpr Label kRailwayLabels[] = {{51, kRailwayText}, {53, 249}, {55, 250}, {57, 251}, {59, 252}};

constexpr short kBridgeText = 5;
constexpr short kThickness = 9;
constexpr short kWidthItem = 11;
constexpr short kLeftRailing = 16;
constexpr short kLeftBorder = 18;
constexpr short kLeftThickness = 20;
constexpr short kLeftWidth = 22;
constexpr short kRightRailing = 25;
constexpr short kRightBorder = 27;
constexpr short kRightThickness = 29;
constexpr short kRightWidth = 31;
constexpr short k3DText = 32;
constexpr short kMaterial = 39;
constexpr short kRoadMaterial = 41;
constexpr short kSidewalkMaterial = 43;
constexpr short k2DText = 44;
constexpr short kFill = 50;
// The 3D pen, items 35 and 36, names no preview slot; the 2D pen, items 47 and 48, colours the
// contour.
constexpr DlgPenPair kPens[] = {{35, 36}, {47, 48, kDlgSlotContour}};
// The railway group of the Windows layout moves the listing group behind it.
constexpr short kLayer = kv::kHasRailway ? 63 : 53;
// The railway group takes items 51 to 60, so the three items behind it shift by ten: the ID label
// is 64 with the group and 54 without.
constexpr short kIdText = kv::kHasRailway ? 64 : 54;
constexpr short kName = kv::kHasRailway ? 65 : 55;
// Without the railway group 54 is the ID label, so this number may be used only under kHasRailway,
// as the functions below do.
constexpr short kRailway = 54;
constexpr short kDoubleTrack = 56;
constexpr short kTieDistance = 58;
constexpr short kGauge = 60;

using K = DlgKind;

// The railway options move by their own rule; the layout shows neither the side (field 5) nor
// the fill pens (7 and 8).
constexpr DlgItem kItems[] = {
    {kThickness, 12, K::Length},      {kWidthItem, 4, K::Length},       {kLeftBorder, 13, K::Check},
    {kRightBorder, 14, K::Check},     {kLeftRailing, 19, K::Check},     {kRightRailing, 20, K::Check},
    {kLeftWidth, 15, K::Length},      {kLeftThickness, 16, K::Length},  {kRightWidth, 17, K::Length},
    {kRightThickness, 18, K::Length}, {35, 0, K::Pen, 36},              {47, 9, K::Pen, 48},
    {kMaterial, 1, K::Material},      {kRoadMaterial, 2, K::Material},  {kSidewalkMaterial, 3, K::Material},
    {kFill, 6, K::Fill},              {kLayer, 10, K::Layer},           {kName, 11, K::Text}};

void BorderRule(short dialID, short box, short width, short thickness)
{
    // Reads the check box and not the record, so on opening it has to run after Load has set the
    // box. For the left side, box 18 governs width 22 and thickness 20.
    DlgEnableAll(dialID, {width, thickness}, DGGetCheckBoxState(dialID, box));
}

template <class Track>
void SetTrack(short dialID, Track const& t, bool locked)
{
    // The condition sits in a template so that the branch is not instantiated in a variant without
    // the railway; the track type then needs none of these members.
    if constexpr (kv::kHasRailway) {
        DGSetCheckBoxState(dialID, kRailway, t.railway != 0);
        DGSetCheckBoxState(dialID, kDoubleTrack, t.doubleTrack != 0);
        DGSetItemValDouble(dialID, kTieDistance, t.tieDistance);
        DGSetItemValDouble(dialID, kGauge, t.trackGauge);
        // The values are set before this point, so locked options stay visible. ReadTrack still
        // reads the disabled items back.
        if (locked)
            DlgEnableAll(dialID, {kRailway, kDoubleTrack, kTieDistance, kGauge}, false);
    }
}

template <class Track>
void ReadTrack(short dialID, Track& t)
{
    if constexpr (kv::kHasRailway) {
        t.railway = DGGetCheckBoxState(dialID, kRailway) ? 1 : 0;
        t.doubleTrack = DGGetCheckBoxState(dialID, kDoubleTrack) ? 1 : 0;
        t.tieDistance = DGGetItemValDouble(dialID, kTieDistance);
        t.trackGauge = DGGetItemValDouble(dialID, kGauge);
    }
}

// The railway fields of `from` that differ into `to`, each flagged.
template <class Track>
void TransferTrack(Track& to, Track const& from, bool* changed)
{
    if constexpr (kv::kHasRailway) {
        // Generic because the fields may differ in type. A value that has not changed is neither
        // written nor flagged.
        auto take = [&](auto& target, auto const& value, short index) {
            if (DlgDiffers(target, value)) {
                target = value;
                changed[index] = true;
            }
        };
        // Flags 21 to 24 follow the 21 table fields, numbered 0 to 20. kBridgeDlgFlags is 25 in
        // this variant to make room for them.
        take(to.railway, from.railway, 21);
        take(to.doubleTrack, from.doubleTrack, 22);
        take(to.tieDistance, from.tieDistance, 23);
        take(to.trackGauge, from.trackGauge, 24);
    }
}

}  // namespace

bool CBridgeDlg::ShowDialog(void* rec, bool railwayLock)
{
    if (!rec)
        return false;
    Begin(rec);
    // Must be set before the modal run, since SetItems passes it to SetTrack.
    railwayLocked = railwayLock;
    return DlgRunModal(*this, kDialog, QM_GuardDialog<CBridgeDlg_CallBack>);
}

void CBridgeDlg::SetItems()
{
    DGSetItemText(dialogId, kDlgItemHeader, DlgHeaderText());
    DlgSetStdTexts(dialogId, kBridgeTitle);
    DGSetItemText(dialogId, kBridgeText, DlgText(kDlgHeaderStrings, kBridgeHeader));
    DGSetItemText(dialogId, k3DText, DlgText(kDlgTextStrings, k3DViewText));
    DGSetItemText(dialogId, k2DText, DlgText(kDlgTextStrings, k2DViewText));
    DGSetItemText(dialogId, kIdText, GS::UniString("ID:"));
    for (Label const& l : kLabels)
        DGSetItemText(dialogId, l.item, DlgText(kDlgTextStrings, l.text));
    if constexpr (kv::kHasRailway)
        for (Label const& l : kRailwayLabels)
            DGSetItemText(dialogId, l.item, DlgText(kDlgTextStrings, l.text));
    for (DlgPenPair const& p : kPens)
        DlgBindControl(dialogId, p.picker, APIUserControlType_Pen);
    for (short m : {kMaterial, kRoadMaterial, kSidewalkMaterial})
        DlgBindControl(dialogId, m, APIUserControlType_Material);
    DlgBindControl(dialogId, kFill, APIUserControlType_PolyFill);
    DlgBindControl(dialogId, kLayer, APIUserControlType_Layer);
    const BridgeData& r = *record;
    Load(kItems);
    DlgFillColoursOf(dialogId, kFill, r);
    // The boxes now hold the record's values, so both sides can take their state from them.
    BorderRule(dialogId, kLeftBorder, kLeftWidth, kLeftThickness);
    BorderRule(dialogId, kRightBorder, kRightWidth, kRightThickness);
    SetTrack(dialogId, r.track, railwayLocked);
}

DlgTable CBridgeDlg::Items() { return kItems; }

void CBridgeDlg::ReadItems()
{
    Store(kItems);
    // The railway items have no rows in kItems, so Store does not cover them.
    ReadTrack(dialogId, work.track);
}

void CBridgeDlg::GetItems()
{
    ReadItems();
    // A border switched off keeps its sizes as the record has them.
    if (work.leftSidewalk == 0) {
        // Copying the record's value back makes the two equal. If the record has 1.5 and the user
        // types 2.0 and then clears the box, 1.5 remains.
        work.leftSidewalkWidth = record->leftSidewalkWidth;
        work.leftSidewalkThickness = record->leftSidewalkThickness;
    }
    if (work.rightSidewalk == 0) {
        work.rightSidewalkWidth = record->rightSidewalkWidth;
        work.rightSidewalkThickness = record->rightSidewalkThickness;
    }
    // Field 5 has no item in kItems, so the FillShown call below does not reach it and it is
    // passed on separately.
    SetStrIfChg(5, work.position);
    FillShown(kItems);
    TransferTrack(record->track, work.track, changed);
}

short CBridgeDlg::MsgClick(short item)
{
    if (item == kDlgItemCancel)
        return DlgCancelClick(*this);
    if (item == kDlgItemOK)
        return DlgOKClick(*this, kLayer);
    // With no layout switch in this dialog, every click other than OK and Cancel returns 0 and
    // leaves it open.
    return 0;
}

void CBridgeDlg::MsgChange(short item)
{
    // A true result means the pen pairs have dealt with the item, and the border rules are
    // skipped.
    if (DlgPenPairChange(dialogId, kPens, kFill, item))
        return;
    if (item == kLeftBorder) {
        // Each rule reads its own box, so the second call merely sets the right side again to
        // match its box.
        BorderRule(dialogId, kLeftBorder, kLeftWidth, kLeftThickness);
        BorderRule(dialogId, kRightBorder, kRightWidth, kRightThickness);
    } else if (item == kRightBorder) {
        BorderRule(dialogId, kRightBorder, kRightWidth, kRightThickness);
    }
}

void CBridgeDlg::MsgTrack(short item) { (void)DlgPenPairTrack(dialogId, kPens, kFill, item); }

short CBridgeDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCompactCallBack<CBridgeDlg>(message, dialID, item, userData, data);
}
