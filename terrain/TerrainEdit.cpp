// What keeps an existing terrain right: its meshes' settings edited with the depth colouring,
// the skirt update with the objects on the terrain, and a host-drawn mesh adopted as a terrain.
#include "Terrain.h"

#include "ContourLine.h"
#include "DialogsSmall.h"
#include "FeatureFlows.h"
#include "Main.h"
#include "Mesh.h"
#include "ObjectLP.h"
#include "Utils.h"

#include "QM_Elements.h"
#include "QM_Selection.h"
#include "QM_StringUnits.h"

#include "API/Database.h"
#include "API/ElementEdit.h"
#include "API/Selection.h"
#include "GS/Array.h"

#include <algorithm>
#include <cstring>

namespace {

// The result refers to the element inside the list's own storage, so what is written through it,
// as EditUpdSettings does with the dialog's values, stays in the list. The index isn't checked
// here: i must lie from 0 to count - 1.
API_Element& At(QM_List<API_Element>& list, QM_Long i) { return (*list.handle)[i]; }

// The level to write is taken from the record itself, so it must already stand in
// mesh.mesh().skirtLevel. Update and AttachMesh call this after CheckSkirtLevel has reported a
// change for the same record.
bool SkirtWrite(API_Element& mesh)
{
    Mesh writer;
    return writer.UpdSkirtLevel(mesh, mesh.mesh().skirtLevel);
}

// The changed flags as the host settings each governs.
API_Element SettingsMask(bool const (&changed)[kTerrainFlags])
{
    // The mask starts empty, and a field whose bit stays clear is left alone by the host. Flag 12,
    // the ID text, gets no bit here because EditUpdSettings writes it through the memo.
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    if (changed[0])
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, ltypeInd);
    if (changed[1])
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, contPen);
    if (changed[2])
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, levelPen);
    if (changed[3])
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, showLines);
    if (changed[5])
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, cutFillPen);
    if (changed[6])
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, cutFillBackgroundPen);
    if (changed[7])
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, sectContPen);
    // A surface and its override switch go together whichever of the two flags is set. With
    // changed[16] alone, both topMat and overrideTopMat are written, so the pair in the mesh comes
    // from one state of the dialog.
    if (changed[8] || changed[16]) {
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, topMat);
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, overrideTopMat);
    }
    if (changed[9] || changed[17]) {
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, sideMat);
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, overrideSideMat);
    }
    if (changed[10] || changed[18]) {
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, botMat);
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, overrideBotMat);
    }
    if (changed[11])
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, smoothness);
    // The layer is a field of the element header, not of the mesh type, so it needs the header's
    // mask macro.
    if (changed[13])
        ACAPI_ELEMENT_HEAD_MASK_SET(mask, layer);
    if (changed[14])
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, buildingMaterial);
    // One flag stands for both pen overrides because the dialog data holds them packed together in
    // penOverrides.
    if (changed[15]) {
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, overrideCutFillPen);
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, overrideCutFillBackgroundPen);
    }
    return mask;
}

}  // namespace

// The first mesh alone supplies the values shown for the whole list. With an empty list data keeps
// what it held.
void TerrainCls::EditGetSettings(QM_List<API_Element>& meshes)
{
    if (meshes.count == 0)
        return;
    API_Element const& mesh = At(meshes, 0);
    const API_MeshType& m = mesh.mesh();
    data.layer = mesh.header.layer;
    data.lineType = short(m.ltypeInd);
    data.contourPen = m.contPen;
    data.ridgePen = m.levelPen;
    data.triangles2D = m.showLines;
    data.cutMaterial = short(m.buildingMaterial);
    // The two switches are packed as bits: 1 for the cut fill pen, 2 for its background pen. A
    // mesh overriding just the background pen gives 2, one overriding both gives 3.
    data.penOverrides = short((m.overrideCutFillPen ? 1 : 0) + (m.overrideCutFillBackgroundPen ? 2 : 0));
    data.cutFillPen = m.cutFillPen;
    data.cutFillBackgroundPen = m.cutFillBackgroundPen;
    data.topMaterialOverride = m.overrideTopMat ? 1 : 0;
    data.sideMaterialOverride = m.overrideSideMat ? 1 : 0;
    data.bottomMaterialOverride = m.overrideBotMat ? 1 : 0;
    data.topMaterial = short(m.topMat);
    data.sideMaterial = short(m.sideMat);
    data.bottomMaterial = short(m.botMat);
    data.cutFillContourPen = m.sectContPen;
    // The smoothness is reduced to a yes or no here: 0 gives 0, and a different value gives 1.
    data.triangles3D = m.smoothness != 0 ? 1 : 0;
    data.name = QM_Element::GetInfoString(mesh);
}

// Works from the members data and changed. With no flag set it reports success without opening a
// command, so Edit goes on to the depth colouring.
bool TerrainCls::EditUpdSettings(QM_List<API_Element>& meshes)
{
    if (std::none_of(std::begin(changed), std::end(changed), [](bool c) { return c; }))
        return true;
    (void)ACAPI_Element_Select(nullptr, 0, false);  // a selection left does no harm
    // One mask serves all the meshes. ApplyTerrainSettings fills the record from the whole of
    // data, and the mask keeps settings not changed in the dialog from spreading from the first
    // mesh to the others.
    API_Element mask = SettingsMask(changed);
    // Set at the end of the loop, so a mesh that fails leaves it false. It carries the result,
    // since the return value of FeatureCommand is dropped.
    bool all = false;
    (void)FeatureCommand([&] {
        for (QM_Long i = 0; i < meshes.count; ++i) {
            API_Element& mesh = At(meshes, i);
            ApplyTerrainSettings(data, mesh);
            GS::Array<API_Guid> one;
            one.Push(mesh.header.guid);
            // The ID text only when it was changed in the dialog: meshes edited together keep
            // their own IDs otherwise.
            MemoGuard memo;
            // The order of the tests matters: the memo is read when flag 12 is set, and the string
            // is looked at after the read succeeded. If one test fails, the mesh still gets its
            // other settings, with a null memo.
            const bool withId = changed[12] &&
                                ACAPI_Element_GetMemo(mesh.header.guid, &memo.memo, APIMemoMask_ElemInfoString) == NoError &&
                                memo.memo.elemInfoString;
            if (withId)
                *memo.memo.elemInfoString = QM_ToUniString(data.name);
            if (ACAPI_Element_ChangeParameters(one, &mesh, withId ? &memo.memo : nullptr, &mask) != NoError)
                return false;
        }
        all = true;
        return true;
    });
    (void)ACAPI_Automate_Rebuild(false);
    return all;
}

// The depth is checked before the dialog because its findings are shown there. After the dialog
// the mesh settings are written first, then CreateDepth and EditDepth run, and the first error
// ends the chain. Leaving the dialog without accepting counts as Err_None.
CodeErrs TerrainCls::Edit(QM_List<API_Element>& meshes)
{
    if (meshes.count == 0)
        return Err_None;
    bool threeD = false;
    (void)FrontIs3D(threeD);  // a window the host cannot name is no 3D window
    if (threeD && ChangeDatabaseTo(APIWind_FloorPlanID) != NoError)
        return Err_None;
    // The work sits in a lambda so that each early return, including a cancelled dialog, still
    // passes through the way back to the 3D window below.
    const CodeErrs result = [&]() -> CodeErrs {
        ContourLineCls contour;
        (void)ACAPI_Element_Select(nullptr, 0, false);
        if (const CodeErrs checked = contour.CheckDepth(At(meshes, 0)))
            return checked;
        gDlgCmd = 3;
        EditGetSettings(meshes);
        TerrainContour exchange;
        exchange.data = contour.data;
        exchange.depth = contour.depthRead;
        exchange.lowest = contour.minLevel;
        exchange.highest = contour.maxLevel;
        // CheckDepth has filled contour by now: with one or more objects in it the dialog opens in
        // mode 3, with none in mode 2.
        const short mode = contour.objects.count > 0 ? 3 : 2;
        if (DlgHandleExit(mode, -1, nullptr, &exchange))
            return Err_None;
        // The dialog worked on the exchange copy, so its values must be carried back before
        // CreateDepth and EditDepth use contour. These change flags are the depth colouring's own,
        // apart from those that EditUpdSettings reads.
        contour.data = exchange.data;
        std::copy(std::begin(exchange.changed), std::end(exchange.changed), std::begin(contour.chg.flags));
        contour.depthApply = exchange.depth;
        if (!EditUpdSettings(meshes))
            return Err_ObjectModifyCreate;
        if (const CodeErrs made = contour.CreateDepth())
            return made;
        return contour.EditDepth();
    }();
    if (threeD) {
        (void)ChangeDatabaseTo(APIWind_3DModelID);  // the edit is done; a refused way back leaves the plan in front
        if (result == Err_None)
            (void)ACAPI_Automate_Rebuild(false);
    }
    return result;
}

// flags runs parallel to meshes: flags[t] tells whether the skirt of meshes[t] changed. Objects
// attached to a flagged terrain take its skirt from the record passed in, so that record must
// already hold the new level.
bool TerrainCls::UpdateObjects(QM_List<API_Element>& meshes, QM_List<bool>& flags)
{
    bool any = false;
    for (QM_Long i = 0; i < flags.count; ++i)
        any = any || (*flags.handle)[i];
    // Without a changed skirt there is nothing to pass on, and the search through the project's
    // objects is spared.
    if (!any)
        return true;
    QM_List<ElemData> objects;
    for (Entities k : {Entity_Plateau, Entity_Road, Entity_Paint, Entity_Obstacle, Entity_SideWalk, Entity_CutFill})
        if (!gMain.GetEntities(k, API_ObjectID, false, objects))
            return false;
    // A railway takes its terrain's skirt as a road does.
    if (kv::kHasRailway && !gMain.GetEntities(Entity_Railway, API_ObjectID, false, objects))
        return false;
    if (objects.count == 0)
        return true;
    QM_List<LayerState> states;
    gLayer.SetVisibleUnlock(objects, states, true);
    // The lambda lets a failure leave both loops at once and still reach SetState, which gives the
    // layers back their former state.
    const bool ok = [&] {
        for (QM_Long t = 0; t < meshes.count && t < flags.count; ++t) {
            if (!(*flags.handle)[t])
                continue;
            API_Element& mesh = At(meshes, t);
            for (QM_Long i = 0; i < objects.count; ++i) {
                ElemData& d = (*objects.handle)[i];
                BaseIDLP lp(d.kind);
                API_Guid on = APINULLGuid;
                if (!lp.GetAttachTerrain(d.kind, d.element.header, on, false))
                    return false;
                // The two last arguments choose what is passed on, side material and skirt level.
                // Here it is the skirt level alone.
                if (on == mesh.header.guid && !lp.SetMeshSkirtMaterLevel(d.element, mesh, false, true))
                    return false;
            }
        }
        return true;
    }();
    gLayer.SetState(states);
    return ok;
}

CodeErrs TerrainCls::Update(QM_List<API_Element>& meshes)
{
    if (!gMain.SwitchToPlan(true))
        return Err_Database;
    QM_List<bool> flags;
    // Each mesh adds one flag, changed or not, so the indexes of flags and meshes stay in step for
    // UpdateObjects. The meshes are written before their objects within the same command.
    const bool ok = FeatureCommand([&] {
        for (QM_Long i = 0; i < meshes.count; ++i) {
            API_Element& mesh = At(meshes, i);
            Mesh rule;
            bool changed = false;
            if (!rule.CheckSkirtLevel(mesh, nullptr, changed))
                return false;
            flags.AddData(changed, -1);
            if (changed && !SkirtWrite(mesh))
                return false;
        }
        return UpdateObjects(meshes, flags);
    });
    if (ok)
        for (QM_Long i = 0; i < meshes.count; ++i)
            gMain.MakeUpdPreview(At(meshes, i), nullptr);
    (void)ACAPI_Automate_Rebuild(true);
    return ok ? Err_None : Err_ObjectModifyCreate;
}

// With ownCommand the work runs in a command opened here and the terrain is selected afterwards;
// without it, adopt runs directly, within whatever the caller has open. A declined dialog returns
// Err_None with the mesh untouched.
CodeErrs TerrainCls::AttachMesh(API_Element& mesh, bool otherWording, bool ownCommand)
{
    ConvertMeshDlg dialog;
    dialog.otherWording = otherWording;
    if (!dialog.ShowDialog())
        return Err_None;
    (void)ACAPI_Element_AttachObserver(mesh.header.guid);  // events of an unobserved terrain are only missed
    auto adopt = [&] {
        if (!LinkTerrainMesh(mesh))
            return false;
        Mesh rule;
        bool changed = false;
        if (!rule.CheckSkirtLevel(mesh, nullptr, changed))
            return false;
        if (changed && !SkirtWrite(mesh))
            return false;
        // Lists of one mesh and one flag let UpdateObjects serve a single terrain as well.
        QM_List<API_Element> one;
        one.AddData(mesh, -1);
        QM_List<bool> flag;
        flag.AddData(changed, -1);
        return UpdateObjects(one, flag);
    };
    const bool ok = ownCommand ? FeatureCommand(adopt) : adopt();
    if (!ok)
        return Err_ObjectModifyCreate;
    if (ownCommand)
        (void)QM_Selection::SelectPriv(mesh.header, true);  // the terrain is made whether selected or not
    return Err_None;
}

namespace {

// The element a caller names by its GUID; the host's code.
GSErrCode ReadNamed(API_Guid const* guid, API_Element& element)
{
    if (!guid)
        return APIERR_BADPARS;
    // The record is zeroed before the GUID goes in, so the element is looked up by the GUID and by
    // nothing left over.
    element = API_Element{};
    element.header.guid = *guid;
    return ACAPI_Element_Get(&element);
}

}  // namespace

// x and y are the new position itself, not an offset as in MoveElement. The mask holds pos alone,
// so the object's other settings aren't rewritten.
GSErrCode TerrainCls::MoveBackObject(API_Guid* guid, double x, double y)
{
    API_Element object;
    if (const GSErrCode read = ReadNamed(guid, object))
        return read;
    if (object.header.typeID != API_ObjectID)
        return APIERR_BADELEMENTTYPE;  // only an object has the position written here
    return QM_UndoableCommand(GS::UniString::FromUTF8("Move Terrain Object"), [&] {
        object.object().pos = {x, y};
        API_Element mask;
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, pos);
        GS::Array<API_Guid> one;
        one.Push(object.header.guid);
        return ACAPI_Element_ChangeParameters(one, &object, nullptr, &mask);
    });
}

// The element is selected before the undoable command opens, and a failed selection returns before
// anything has moved.
GSErrCode TerrainCls::MoveElement(API_Guid* guid, double dx, double dy)
{
    API_Element element;
    if (const GSErrCode read = ReadNamed(guid, element))
        return read;
    API_Neig neig{};
    if (!QM_Element::HeaderToNeig(neig, element.header))
        return APIERR_BADELEMENTTYPE;
    (void)ACAPI_Element_Select(nullptr, 0, false);
    if (!QM_Selection::SelectPriv(element.header, true))
        return APIERR_GENERAL;
    return QM_UndoableCommand(GS::UniString::FromUTF8("Move Object"), [&] {
        API_EditPars pars{};
        pars.typeID = APIEdit_Drag;
        pars.withDelete = true;  // moved, not copied
        // A drag moves by the difference of its two points, so starting at the origin makes the
        // end point the offset: dx = 2 and dy = -1 give a move of (2, -1), with the height kept.
        pars.begC = {0, 0, 0};
        pars.endC = {dx, dy, 0};
        GS::Array<API_Neig> neigs;
        neigs.Push(neig);
        return ACAPI_Element_Edit(&neigs, pars);
    });
}

// Stops at the first element that can't be unlinked; those before it stay unlinked, and the
// rebuild runs either way. An empty list gives true.
bool TerrainCls::Unlink(QM_List<API_Element>& elements)
{
    (void)ACAPI_Element_Select(nullptr, 0, false);  // a selection left does no harm
    bool all = true;
    for (QM_Long i = 0; i < elements.count && all; ++i) {
        UserData link;
        all = link.UnlinkEntity(At(elements, i).header);
    }
    (void)ACAPI_Automate_Rebuild(false);
    return all;
}
