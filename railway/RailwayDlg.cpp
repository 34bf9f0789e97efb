// The railway settings dialog.
#include "RailwayDlg.h"

#include "Main.h"
#include "QM_Dialogs.h"

#include "API/UserInterface.h"

namespace {

constexpr short kDialog = 32580;
constexpr QM_Long kTitle = 33;

// Texts (list 32540 unless said otherwise).
constexpr QM_Long kRailwayText = 39;  // list 32580
constexpr QM_Long kSxText = 17;       // list 32580
constexpr QM_Long kSlopeAnglesText = 63;
constexpr QM_Long kExtensionText = 64;
constexpr QM_Long kViewText = 66;

constexpr short kTrackTitle = 5;
constexpr short kBandWidth = 8;
constexpr short kGauge = 10;
constexpr short kTieDistance = 12;
constexpr short kResolution = 15;
constexpr short kSlopeText = 16;
constexpr short kSxItem = 18;
constexpr short kLeftCut = 19;
constexpr short kRightCut = 21;
constexpr short kLeftFill = 22;
constexpr short kRightFill = 24;
constexpr short kExtensionTitle = 25;
constexpr short kCutExtension = 28;
constexpr short kFillExtension = 30;
constexpr short kViewTitle = 31;
constexpr short kRailMaterial = 34;
constexpr short kTieMaterial = 35;
constexpr short kBedMaterial = 36;
constexpr short kCutMaterial = 37;
constexpr short kFillMaterial = 38;
constexpr short kMaterialLink = 39;
constexpr short kShow2D = 41;
constexpr short kPen2DNumber = 43;
constexpr short kPen2D = 44;
constexpr short kLayer = 47;
constexpr short kIdText = 48;
constexpr short kName = 49;
constexpr short kRightEdgeRadio = 51;  // placement 3
constexpr short kLeftEdgeRadio = 52;   // placement 1
constexpr short kCentreRadio = 53;     // placement 2
constexpr short kFirstTrack = 56;
constexpr short kSecondTrack = 58;
constexpr short kLevelCrossing = 60;

constexpr DlgPenPair kPens[] = {{kPen2DNumber, kPen2D}};

}  // namespace

short RailwayPlacementRadio(short p) { return p == 1 ? kLeftEdgeRadio : p == 2 ? kCentreRadio : kRightEdgeRadio; }

short RailwayPlacementOfRadio(short item) { return item == kLeftEdgeRadio ? 1 : item == kCentreRadio ? 2 : 3; }

bool CRailwayDlg::ShowDialog(void* rec, bool stored, bool edit)
{
    if (!rec)
        return false;
    Begin(rec);
    storedValues = stored;
    editing = edit;
    return DlgRunModal(*this, kDialog, QM_GuardDialog<CRailwayDlg_CallBack>);
}

void CRailwayDlg::SetItems()
{
    DGSetItemText(dialogId, kDlgItemHeader, DlgHeaderText());
    DlgSetStdTexts(dialogId, kTitle);
    DGSetItemText(dialogId, kTrackTitle, DlgText(kDlgHeaderStrings, kRailwayText));
    DGSetItemText(dialogId, kSlopeText, DlgText(kDlgTextStrings, kSlopeAnglesText));
    DGSetItemText(dialogId, kSxItem, DlgText(kDlgHeaderStrings, kSxText));
    DGSetItemText(dialogId, kExtensionTitle, DlgText(kDlgTextStrings, kExtensionText));
    DGSetItemText(dialogId, kViewTitle, DlgText(kDlgTextStrings, kViewText));
    DGSetItemText(dialogId, kIdText, GS::UniString("ID:"));
    for (short item : {kRailMaterial, kTieMaterial, kBedMaterial, kFillMaterial, kCutMaterial})
        DlgBindControl(dialogId, item, APIUserControlType_Material);
    DlgBindControl(dialogId, kLayer, APIUserControlType_Layer);
    DlgBindControl(dialogId, kPen2D, APIUserControlType_Pen);

    const RailwayData& r = *record;
    DGSetItemValDouble(dialogId, kBandWidth, bandWidth);
    // The record's own track values in every mode: they are read back into it on OK.
    DGSetItemValDouble(dialogId, kGauge, r.trackGauge);
    DGSetItemValDouble(dialogId, kTieDistance, r.tieDistance);
    DGSetItemValLong(dialogId, kResolution, r.resolution);
    DlgSetAngle(dialogId, kLeftCut, r.leftCutAngle);
    DlgSetAngle(dialogId, kRightCut, r.rightCutAngle);
    DlgSetAngle(dialogId, kLeftFill, r.leftFillAngle);
    DlgSetAngle(dialogId, kRightFill, r.rightFillAngle);
    DGSetItemValDouble(dialogId, kCutExtension, r.cutExtension);
    DGSetItemValDouble(dialogId, kFillExtension, r.fillExtension);
    DGSetItemValLong(dialogId, kRailMaterial, r.railMaterial);
    DGSetItemValLong(dialogId, kTieMaterial, r.tieMaterial);
    DGSetItemValLong(dialogId, kBedMaterial, r.bedMaterial);
    DGSetItemValLong(dialogId, kCutMaterial, r.cutMaterial);
    DGSetItemValLong(dialogId, kFillMaterial, r.fillMaterial);
    DGSetCheckBoxState(dialogId, kShow2D, r.show2D != 0);
    DGSetCheckBoxState(dialogId, kFirstTrack, r.firstTrack != 0);
    DGSetCheckBoxState(dialogId, kSecondTrack, r.secondTrack != 0);
    DGSetCheckBoxState(dialogId, kLevelCrossing, r.levelCrossing != 0);
    DlgSetPen(dialogId, kPen2DNumber, kPen2D, r.pen2D);
    DGSetItemValLong(dialogId, kLayer, r.layer);
    DGSetItemText(dialogId, kName, QM_ToUniString(r.name));
    DGSetCheckBoxState(dialogId, RailwayPlacementRadio(placement), true);

    DGSetItemEnable(dialogId, kFirstTrack, false);
    if (!placementEditable)
        DlgEnableAll(dialogId, {kRightEdgeRadio, kLeftEdgeRadio, kCentreRadio}, false);
    if (r.show2D == 0)
        DlgEnableAll(dialogId, {kPen2DNumber, kPen2D}, false);
    if (editing) {
        // What existing railways cannot change; the ID is not written back to them either.
        DlgEnableAll(dialogId, {kBandWidth, kGauge, kTieDistance, kRailMaterial, kTieMaterial, kSecondTrack,
                                kLevelCrossing, kName},
                     false);
    } else {
        DlgEnableAll(dialogId, {kBandWidth, kGauge}, storedValues);
    }
}

void CRailwayDlg::GetItems()
{
    if (storedValues)
        gMain.SetDbl(Entity_Global, 5, DGGetItemValDouble(dialogId, kBandWidth));
    work.resolution = DlgValShort(dialogId, kResolution);
    work.leftCutAngle = DlgAngle(dialogId, kLeftCut);
    work.rightCutAngle = DlgAngle(dialogId, kRightCut);
    work.leftFillAngle = DlgAngle(dialogId, kLeftFill);
    work.rightFillAngle = DlgAngle(dialogId, kRightFill);
    work.cutExtension = DGGetItemValDouble(dialogId, kCutExtension);
    work.fillExtension = DGGetItemValDouble(dialogId, kFillExtension);
    work.railMaterial = DlgValShort(dialogId, kRailMaterial);
    work.tieMaterial = DlgValShort(dialogId, kTieMaterial);
    work.bedMaterial = DlgValShort(dialogId, kBedMaterial);
    work.fillMaterial = DlgValShort(dialogId, kFillMaterial);
    work.cutMaterial = DlgValShort(dialogId, kCutMaterial);
    work.show2D = DGGetCheckBoxState(dialogId, kShow2D) ? 1 : 0;
    work.layer = DlgValShort(dialogId, kLayer);
    work.name = QM_Dialog::GetText(dialogId, kName);
    work.firstTrack = DGGetCheckBoxState(dialogId, kFirstTrack) ? 1 : 0;
    work.secondTrack = DGGetCheckBoxState(dialogId, kSecondTrack) ? 1 : 0;
    work.trackGauge = DGGetItemValDouble(dialogId, kGauge);
    work.tieDistance = DGGetItemValDouble(dialogId, kTieDistance);
    work.levelCrossing = DGGetCheckBoxState(dialogId, kLevelCrossing) ? 1 : 0;
    // A pen whose display is off is neither read nor compared.
    if (work.show2D)
        work.pen2D = DlgValShort(dialogId, kPen2DNumber);
    placement = 3;
    for (short item : {kLeftEdgeRadio, kCentreRadio})
        if (DGGetCheckBoxState(dialogId, item))
            placement = RailwayPlacementOfRadio(item);
    gMain.SetShrt(Entity_Global, 15, placement);
    FillShown({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 18, 19, 20, 21, 22, 23, 24});
    if (work.show2D)
        FillShown({13});
}

short CRailwayDlg::MsgClick(short item)
{
    if (item == kDlgItemCancel)
        return DlgCancelClick(*this);
    if (item == kDlgItemOK)
        return DlgOKClick(*this, kLayer);
    return 0;
}

void CRailwayDlg::MsgChange(short item)
{
    DlgLinkMaterials(dialogId, item, kBedMaterial, kCutMaterial, kFillMaterial, kMaterialLink);
    if (item == kShow2D)
        DlgEnableAll(dialogId, {kPen2DNumber, kPen2D}, DGGetCheckBoxState(dialogId, kShow2D));
    else
        (void)DlgPenPairChange(dialogId, kPens, 0, item);
}

void CRailwayDlg::MsgTrack(short item) { (void)DlgPenPairTrack(dialogId, kPens, 0, item); }

short CRailwayDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCompactCallBack<CRailwayDlg>(message, dialID, item, userData, data);
}
