// BridgeCls: settings, creation over a one-segment polyline, the edit of selected bridges and
// the re-fit of bridges to their terrain.
#include "Bridge.h"

#include "DialogsBridge.h"
#include "FeatureFlows.h"
#include "LibParts.h"
#include "Main.h"
#include "Mesh.h"

#include "QM_Elements.h"
#include "QM_General.h"

#include "API/LibPart.h"

#include <algorithm>
#include <variant>

namespace {

// Turns a two-point polyline into a bridge object on a terrain mesh, and edits or re-fits bridges
// already placed. Creation finds the library part, takes in terrain and line, loads the stored
// settings into `data`, runs the dialog, then samples heights and places the object as one
// command. An edit records the changed fields in `chg`, and those alone are merged into the
// selected objects' parameters. The part index has file scope, so CreateObj depends on
// CreateFromPolyline having refreshed it first.
QM_Long sBrLPIdx = -1;  // the bridge part, refreshed by every create flow

constexpr short kWrite = 1;
constexpr long kSkirtIndex = 10;
constexpr short kLayerField = 10;
constexpr short kNameField = 11;
constexpr Int32 kSegmentPoints = 2;

template <class Track>
void FillTrack(bool const* flags, Track& target, Track const& source)
{
    // The discarded branch of this template is not instantiated, so a track type without railway
    // members still compiles and flags 21 to 24 are not touched where the array has 21 entries.
    if constexpr (kv::kHasRailway) {
        if (flags[21])
            target.railway = source.railway;
        if (flags[22])
            target.doubleTrack = source.doubleTrack;
        if (flags[23])
            target.tieDistance = source.tieDistance;
        if (flags[24])
            target.trackGauge = source.trackGauge;
    }
}

}  // namespace

bool BridgeDataChg::Any() const
{
    return std::any_of(std::begin(flags), std::end(flags), [](bool b) { return b; });
}

void BridgeDataChg::FillParams(BridgeData& target, BridgeData const& source) const
{
    // A field's table index is also its flag index, so indexes in the table must stay below
    // kBridgeFlags.
    for (auto const& f : DlgFields<BridgeData>::list)
        if (f.index != kLayerField && f.index != kNameField && flags[f.index]) {
            BridgeData& t = target;
            // The variant holds member pointers of differing types; std::visit runs the assignment
            // with the one stored for this field.
            std::visit([&](auto member) { t.*member = source.*member; }, f.member);
        }
    FillTrack(flags, target.track, source.track);
}

BridgeCls::BridgeCls()
{
    data.pen3D = 6;
    data.material = 4;
    data.roadMaterial = 102;
    data.sidewalkMaterial = 53;
    data.roadWidth = 6.0;
    data.position = QM_String("left");
    data.fill = 24;
    data.fillPen = 102;
    data.fillBackgroundPen = 24;
    data.pen2D = 1;
    data.layer = 1;
    data.name = QM_String("BRIDGE");
    data.thickness = 0.2;
    data.leftSidewalk = 1;
    data.rightSidewalk = 1;
    data.leftSidewalkWidth = 0.5;
    data.leftSidewalkThickness = 0.1;
    data.rightSidewalkWidth = 0.5;
    data.rightSidewalkThickness = 0.1;
    data.leftRailing = 1;
    data.rightRailing = 1;
    data.track = RailwayValue(BridgeRailwayFields{0, 0, 0.9, 1.435});
}

bool BridgeCls::DlgHandleExit()
{
    // The compact layout has no switch: it is the whole exchange.
    CBridgeDlg dialog;
    if (!dialog.ShowDialog(&data, railwayLocked))
        return true;
    // `chg` is written on OK alone; after a cancel it keeps its former flags. The copy runs over
    // the dialog's array, which must not be longer than `chg.flags`.
    std::copy(std::begin(dialog.changed), std::end(dialog.changed), std::begin(chg.flags));
    return false;
}

void BridgeCls::Default() { FeatureDefault(*this, data, gMain.bridgeData); }

bool BridgeCls::HeightsNew()
{
    Mesh mesh;
    return mesh.HeightsPoly2(terrain, coords3D, minLevel, maxLevel);
}

CodeErrs BridgeCls::CreateFromPolyline(API_Element& polyline, API_Element& terrainMesh)
{
    if (polyline.header.typeID != API_PolyLineID || polyline.polyLine().poly.nCoords != kSegmentPoints) {
        Default();
        return Err_None;
    }
    // A failed lookup ends the command with Err_None, before the terrain is read or the dialog
    // opens.
    if (!QM_General::GetLPIdxFullLib(QM_String(LibPartName(LibParts::Bridge)), sBrLPIdx, true, QM_String(),
                                     APILib_ObjectID))
        return Err_None;
    sourceHead = polyline.header;
    if (!FillTerrainData(terrainMesh, true) || !PolyToData())
        return Err_ObjectModifyCreate;
    if (closed)
        return Err_PolygonMustBeOpen;
    gDlgCmd = 2;
    railwayLocked = false;
    data = gMain.bridgeData;
    if (DlgHandleExit())
        return Err_None;
    // Stored before placement, so the confirmed settings remain for the next bridge even if this
    // one cannot be made.
    gMain.SetBridgeData(data);
    const bool made = FeatureCommand([&] { return HeightsNew() && CreateObj(nullptr); });
    return made ? Err_None : Err_ObjectModifyCreate;
}

bool BridgeCls::CreateObj(API_Element*)
{
    BridgeLP lp;
    const AttachedPlacement placement{Entity_Bridge, sBrLPIdx, data.layer, data.name, false};
    return PlaceAttached(*this, placement, lp, [&] {
        // The local copy keeps skirtLevel unchanged whatever DblPar does with its argument.
        double skirt = skirtLevel;
        return lp.DblPar(skirt, kSkirtIndex, kWrite) && lp.Data(data, kWrite);
    });
}

bool BridgeCls::EditGetSettings(QM_List<API_Element>& objects)
{
    data.Reset();
    return ReadFirstObjectSettings<BridgeLP>(objects, data);
}

bool BridgeCls::EditUpdSettings(QM_List<API_Element>& objects)
{
    if (!chg.Any())
        return true;
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    // The layer belongs to the element header, so it travels through the mask, while FillParams
    // leaves it out of the parameters.
    if (chg.flags[kLayerField])
        ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, layer);
    // Unflagged fields stay as they are in `fresh`: if only the thickness was changed, the
    // object's own roadWidth survives.
    return ChangeAttachedObjects<BridgeLP, BridgeData>(objects, mask, data.layer, data.name,
                                                       [&](BridgeData& fresh) { chg.FillParams(fresh, data); });
}

CodeErrs BridgeCls::Edit(QM_List<API_Element>& objects)
{
    railwayLocked = true;
    return FeatureEdit(*this, objects, FeatureEditOptions{});
}

bool BridgeCls::Update(API_Element& object) { return RefitAttached(*this, Entity_Bridge, object); }

CodeErrs BridgeCls::UpdateAll(QM_List<API_Element>& objects)
{
    return UpdateEachAttached(objects, [](API_Element& object) {
        // A new instance per object keeps terrain and coordinates of one bridge from reaching the
        // next.
        BridgeCls bridge;
        return bridge.Update(object);
    });
}
