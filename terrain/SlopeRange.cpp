// The slope-range objects of the terrains.
#include "SlopeRange.h"

#include "DialogsSlope.h"
#include "FeatureFlows.h"
#include "LibParts.h"
#include "Main.h"
#include "Mesh.h"
#include "ObjectLP.h"

#include "QM_Elements.h"
#include "QM_General.h"
#include "QM_LibPart.h"

#include "API/Database.h"
#include "API/Selection.h"
#include "GS/Array.h"

namespace {

// The library-part index of the slope-range part, found by Create.
QM_Long gSlopePartIndex = -1;

void ClearRecord(SlopeRangeData& rec) { rec = SlopeRangeData(); }

}  // namespace

// The layer flag counts here although FillParams passes over it, so a change of layer alone still
// gets EditUpdSettings past its early return.
bool SlopeRangeDataChg::Any() const
{
    for (bool f : flags)
        if (f)
            return true;
    return false;
}

// The flag positions are fixed: 0 to 5 for the limits, 6 to 12 for the colours, 13 to 22 and 24
// for the single fields. Position 23 is the layer, which sits in the element header and is handled
// by EditUpdSettings. A field whose flag is down keeps the target's value.
void SlopeRangeDataChg::FillParams(SlopeRangeData& target, SlopeRangeData const& source) const
{
    const bool* f = flags;
    for (int k = 0; k < 6; ++k)
        if (f[k])
            target.limits[k] = source.limits[k];
    for (int k = 0; k < 7; ++k)
        if (f[6 + k])
            target.colours[k] = source.colours[k];
    if (f[13]) target.show3D = source.show3D;
    if (f[14]) target.lift = source.lift;
    if (f[15]) target.textA = source.textA;
    if (f[16]) target.textB = source.textB;
    if (f[17]) target.textC = source.textC;
    if (f[18]) target.font = source.font;
    if (f[19]) target.textSize = source.textSize;
    if (f[20]) target.textPen = source.textPen;
    if (f[21]) target.framePen = source.framePen;
    if (f[22]) target.showZeros = source.showZeros;
    if (f[24]) target.show2D = source.show2D;
}

SlopeRangeCls::SlopeRangeCls() { data.Default(); }

void SlopeRangeCls::Default() { FeatureDefault(*this, data, gMain.slopeRangeData); }

bool SlopeRangeCls::DlgHandleExit()
{
    bool flags[kSlopeRangeFlags] = {};
    const SlopeRangeData before = data;
    if (FeatureExchange<CSlopeDlg, SlopeRangeDlg>(data, flags))
        return true;
    // Must come before the copy into chg, so that flags set here are carried over too. On Cancel
    // the function has already returned and chg is untouched.
    SlopeArrayChanges(before, data, flags);
    for (short k = 0; k < kSlopeRangeFlags; ++k)
        chg.flags[k] = flags[k];
    return false;
}

CodeErrs SlopeRangeCls::Create(QM_List<API_Element>& terrains)
{
    (void)ACAPI_Element_Select(nullptr, 0, false);  // a selection left does no harm
    if (!gMain.SwitchToPlan(true))
        return Err_Database;
    // CreateObj takes both the parameter list and libInd from the index found here, so this search
    // has to succeed before the first object is made.
    if (!QM_General::GetLPIdxFullLib(QM_String(LibPartName(LibParts::SlopeRange)), gSlopePartIndex, true, QM_String(),
                                     APILib_ObjectID))
        return Err_None;
    gDlgCmd = 2;
    // The dialog opens on the project's settings, which are replaced further down only after OK.
    data = gMain.slopeRangeData;
    if (DlgHandleExit())
        return Err_None;
    gMain.SetSlopeRangeData(data);
    const bool ok = FeatureCommand([&] {
        // The first terrain that fails ends the loop; those after it are not tried.
        for (QM_Long i = 0; i < terrains.count; ++i)
            if (!CreateObj((*terrains.handle)[i]))
                return false;
        return true;
    });
    return ok ? Err_None : Err_ObjectModifyCreate;
}

bool SlopeRangeCls::CreateObj(API_Element& terrainMesh)
{
    API_Element object{};
    object.header.typeID = API_ObjectID;
    MemoGuard defaults;
    if (ACAPI_Element_GetDefaults(&object, &defaults.memo) != NoError)
        return false;
    MemoGuard memo;
    // The parameters come from the library part itself. The memo of the tool's defaults serves the
    // call above and nothing else.
    if (!QM_LibPart::Params(gSlopePartIndex, &memo.memo.params, nullptr, nullptr, nullptr) || !memo.memo.params)
        return false;
    object.header.layer = data.layer;
    API_ObjectType& o = object.object();
    o.libInd = Int32(gSlopePartIndex);
    o.pos = {0, 0};
    o.angle = 0;
    o.level = 0;
    o.xRatio = 1.0;
    o.yRatio = 1.0;
    o.useObjPens = true;
    o.useObjLtypes = true;
    o.useObjMaterials = true;
    o.useObjSectAttrs = true;
    Mesh mesh;
    // The order matters: the angles are computed from the polygons that GetPgons has just read.
    if (!mesh.GetPgons(terrainMesh) || !mesh.ComputePgonsAngle())
        return false;
    SlopeRangeLP lp;
    lp.Bind(memo.memo.params);
    const bool ok = lp.Data(data, true) && lp.XYZmask(mesh.polygons) && lp.indici(mesh.pgonsPoints) &&
                    lp.slopes(mesh.slopes);
    // Taken back before ok is tested, so the memo holds the current handle on the failure path as
    // well.
    memo.memo.params = lp.params.params;  // the list may have grown while written
    lp.Bind(nullptr);
    if (!ok)
        return false;
    gIsCreating = true;
    if (QM_Element::Create(object, &memo.memo, false) != NoError) {
        gIsCreating = false;
        return false;
    }
    (void)ACAPI_Element_AttachObserver(object.header.guid);
    UserData link;  // no terrain link: every field empty
    return link.LinkEntity(Entity_SlopeRange, object.header);
}

CodeErrs SlopeRangeCls::Edit(QM_List<API_Element>& objects)
{
    bool threeD = false;
    if (!FrontIs3D(threeD))
        return Err_None;
    if (threeD && ChangeDatabaseTo(APIWind_FloorPlanID) != NoError)
        return Err_None;
    gDlgCmd = 3;
    // Kept outside the lambda because its bool cannot tell Cancel from success: Cancel returns
    // true and leaves Err_None here.
    CodeErrs result = Err_None;
    (void)FeatureCommand([&] {
        if (!EditGetSettings(objects)) {
            result = Err_ObjectModifyCreate;
            return false;
        }
        if (DlgHandleExit())
            return true;
        if (!EditUpdSettings(objects))
            result = Err_ObjectModifyCreate;
        return result == Err_None;
    });
    // The way back to the 3D window is taken after a failure too. The rebuild needs Err_None,
    // which Cancel also gives.
    if (threeD) {
        (void)ChangeDatabaseTo(APIWind_3DModelID);
        if (result == Err_None)
            (void)ACAPI_Automate_Rebuild(false);
    }
    return result;
}

bool SlopeRangeCls::EditGetSettings(QM_List<API_Element>& objects)
{
    // Values and flags of an earlier run must not show through when the reading below stops early.
    ClearRecord(data);
    chg = SlopeRangeDataChg();
    if (objects.count == 0)
        return false;
    API_Element& first = (*objects.handle)[0];
    MemoGuard memo;
    if (ACAPI_Element_GetMemo(first.header.guid, &memo.memo, APIMemoMask_AddPars) != NoError || !memo.memo.params)
        return false;
    SlopeRangeLP lp;
    lp.Bind(memo.memo.params);
    const bool ok = lp.Data(data, false);
    lp.Bind(nullptr);
    if (!ok)
        return false;
    // The layer is no library-part parameter, so it is read from the element header.
    data.layer = short(first.header.layer);
    return true;
}

bool SlopeRangeCls::EditUpdSettings(QM_List<API_Element>& objects)
{
    if (!chg.Any())
        return true;
    (void)ACAPI_Element_Select(nullptr, 0, false);
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    // Every object's header gets data.layer below, but the mask names the layer only when it was
    // changed.
    if (chg.flags[kSlopeLayerFlag])
        ACAPI_ELEMENT_HEAD_MASK_SET(mask, layer);
    for (QM_Long i = 0; i < objects.count; ++i) {
        API_Element object = (*objects.handle)[i];
        object.header.layer = data.layer;
        const bool ok = WithObjectParams<SlopeRangeLP>(
            object, true,
            [&](SlopeRangeLP& lp) {
                // Each object's own values are read first and only the flagged fields laid over
                // them. Two objects with first limits 5 and 8 keep them when just the text pen was
                // changed.
                SlopeRangeData own;
                if (!lp.Data(own, false))
                    return false;
                chg.FillParams(own, data);
                return lp.Data(own, true);
            },
            &mask);
        if (!ok)
            return false;
        (*objects.handle)[i] = object;
    }
    return true;
}

CodeErrs SlopeRanges()
{
    QM_List<API_Element> objects;
    if (!gMain.GetEntities(Entity_SlopeRange, API_ObjectID, true, objects))
        return Err_Database;
    SlopeRangeCls slope;
    // Existing objects take precedence: with one slope-range object and three terrains, that one
    // object is edited and nothing is created.
    if (objects.count > 0) {
        gMain.editCount = objects.count;
        return slope.Edit(objects);
    }
    QM_List<API_Element> terrains;
    if (!gMain.GetEntities(Entity_Terrain, API_MeshID, true, terrains))
        return Err_Database;
    if (terrains.count > 0)
        return slope.Create(terrains);
    slope.Default();
    return Err_None;
}
