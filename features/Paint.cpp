// Coloured areas: the painter placed on the terrain's macro, extended with the areas of later
// fills in its own frame, edited, renewed with the terrain's preview, and detached when copied.
#include "Paint.h"

#include "DialogsPaint.h"
#include "FeatureFlows.h"
#include "Main.h"
#include "Mesh.h"
#include "Utils.h"

#include "QM_Elements.h"
#include "QM_General.h"
#include "QM_LibPart.h"

#include "API/Database.h"
#include "API/Selection.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

constexpr short kRead = 0;
constexpr short kWrite = 1;
// Painter parameters (PaintLP indexes).
constexpr long kA = 0;
constexpr long kB = 1;
constexpr long kTerrainID = 6;
constexpr long kMinLevel = 28;
constexpr long kMaxLevel = 29;
constexpr long kMacroName = 30;
constexpr short kStoredMaterial = 7;  // global settings: the next areas' material
constexpr short kStoredLevel = 8;     // and level difference
// Changed flags by field: show in 2D, layer, name, offset, resolution, show the ID.
constexpr short kFlagShow2D = 0;
constexpr short kFlagLayer = 1;
constexpr short kFlagOffset = 3;
constexpr short kFlagResolution = 4;
constexpr short kFlagShowID = 5;

void Rebuild() { (void)ACAPI_Automate_Rebuild(false); }  // only the views lag behind

// The scratch record's fields that the user changed, from the record.
void CopyChanged(PaintData& scratch, PaintData const& from, bool const (&chg)[kPaintChangeFlags])
{
    // Unflagged fields keep what the scratch record read from the painter itself, so several
    // painters edited together do not take over each other's settings. The layer goes through the
    // element mask and the name through the memo, so neither has a branch here.
    if (chg[kFlagShow2D])
        scratch.show2D = from.show2D;
    if (chg[kFlagOffset])
        scratch.offset = from.offset;
    if (chg[kFlagResolution])
        scratch.resolution = from.resolution;
    if (chg[kFlagShowID])
        scratch.showID = from.showID;
}

}  // namespace

PaintCls::PaintCls()
{
    // The array has no initialiser of its own, and the masks and CopyChanged read it. All false
    // means that no field counts as changed until a dialog has been confirmed.
    std::fill(std::begin(chg), std::end(chg), false);
}

// --- Settings ------------------------------------------------------------------------------------

bool PaintCls::DlgHandleExit(void* areaList, long* existingCount, bool showAreas, short* material,
                             double* levelDifference, QM_List<bool>* marks)
{
    CPaintDlg compact;
    PaintDlg extended;
    compact.SetData(areaList, existingCount, showAreas);
    extended.SetData(areaList, existingCount, showAreas);
    // Kept for two uses: it is put back when the user cancels, and it is what the change flags are
    // compared with after a confirmation.
    const PaintData original = data;
    // Follows whichever dialog was shown last, since after the loop the results must come from the
    // one the user confirmed.
    PaintDlgBase* last = &compact;
    const bool confirmed = DlgSwitchLoop(
        compact, extended,
        [&](bool onCompact) {
            last = onCompact ? static_cast<PaintDlgBase*>(&compact) : &extended;
            return last->ShowDialog(&data);
        },
        [&](bool fromCompact) {
            PaintDlgBase& from = fromCompact ? static_cast<PaintDlgBase&>(compact) : extended;
            PaintDlgBase& to = fromCompact ? static_cast<PaintDlgBase&>(extended) : compact;
            // ShowDialog works from `data`, so the unfinished edits go there first. The areas,
            // material, level and marks are not part of that record and have to be carried across
            // one by one, or a switch would lose them.
            data = from.work;
            to.areas = from.areas;
            to.material = from.material;
            to.levelDifference = from.levelDifference;
            to.SetPaintDel(from.deleteFlags);
        });
    // True means cancelled. A switch between the dialogs may already have overwritten `data`, so
    // the record from before is restored.
    if (!confirmed) {
        data = original;
        return true;
    }
    DlgFlagChanges(original, data, chg);
    // Each result is optional: Default passes null for all of them, Edit takes the marks and, for
    // a single painter, the areas.
    if (material)
        *material = last->material;
    if (levelDifference)
        *levelDifference = last->levelDifference;
    if (marks)
        *marks = last->deleteFlags;
    // The untyped pointer must be a QM_List<PaintInfo>, as the cast cannot check it. The caller's
    // list is replaced whole, and only after a confirmation.
    if (areaList)
        *static_cast<QM_List<PaintInfo>*>(areaList) = last->areas;
    return false;
}

void PaintCls::Default()
{
    gDlgCmd = 1;
    data = gMain.paintData;
    // The stored defaults change only on a confirmation. CreateGetSettings starts from them when
    // the terrain has no painter yet.
    if (!DlgHandleExit(nullptr, nullptr, false, nullptr, nullptr, nullptr))
        gMain.paintData = data;
}

// --- Creation ------------------------------------------------------------------------------------

bool PaintCls::HatchesToData()
{
    for (QM_Long i = 0; i < fills.count; ++i) {
        API_Element& fill = (*fills.handle)[i];
        PaintInfo area;
        const API_ElemTypeID type = fill.header.typeID;
        short drawnPen = 0;  // of the drawing elements: their pen fills too
        if (type == API_LineID)
            drawnPen = fill.line().linePen;
        else if (type == API_PolyLineID)
            drawnPen = fill.polyLine().linePen;
        else if (type == API_ArcID || type == API_CircleID)
            drawnPen = fill.arc().linePen;
        else if (type == API_SplineID)
            drawnPen = fill.spline().linePen;
        // A fill brings its own pattern and three pens. The other elements have one pen, used for
        // the contour and the pattern alike, and their pattern stays as PaintInfo sets it.
        if (type == API_HatchID) {
            area.pattern = short(fill.hatch().fillInd);
            area.pen = fill.hatch().contPen;
            area.patternPen = fill.hatch().fillPen;
            area.patternBackgroundPen = fill.hatch().fillBGPen;
        } else {
            area.pen = drawnPen;
            area.patternPen = drawnPen;
        }
        // These are the values confirmed at the last creation, so every new area starts with the
        // same material and level difference.
        area.material = gMain.GetShrt(Entity_Global, kStoredMaterial);
        area.heightDifference = gMain.GetDbl(Entity_Global, kStoredLevel);
        sourceHead = fill.header;
        if (!HatchToData(false, false, true, true, true))
            return false;
        // The outline is copied out within the same turn, because `coords` is one member shared by
        // all the selected fills and the next one refills it.
        area.nodes = coords;
        areas.AddData(area, -1);
    }
    return true;
}

void PaintCls::GetTerrainObjs()
{
    // Leaves at most one entry. CreateFromHatches reads an empty list as "make a new painter" and
    // a filled one as "extend this painter".
    painters.Reset();
    GS::Array<API_Guid> objects;
    QM_Elements::GetElemsOfType(objects, API_ObjectID, nullptr);
    BaseIDLP lp(Entity_Paint);
    for (const API_Guid& guid : objects) {
        API_Element e{};
        e.header.guid = guid;
        if (ACAPI_Element_Get(&e) != NoError)
            continue;
        UserData link;
        if (!link.IsEntity(Entity_Paint, e.header, false))
            continue;
        API_Guid on = APINULLGuid;
        // A painter attached to no terrain is passed over even when its paintID would match, so a
        // detached copy is not extended in place of the real one.
        if (!lp.GetAttachTerrain(Entity_Paint, e.header, on, false) || on == APINULLGuid)
            continue;
        // CreateWithMacro stores the terrain's ID as the painter's paintID; this comparison finds
        // the painter again by it. The search ends at the first match.
        if (!DlgDiffers(link.paintID, userData.terrainID)) {
            painters.AddData(e, -1);
            return;
        }
    }
}

bool PaintCls::CreateGetSettings()
{
    existing.Reset();
    if (painters.count == 0) {
        // With no painter there is no frame to convert to: the areas stay in plan coordinates
        // until CreateWithMacro moves them.
        data = gMain.paintData;
        return true;
    }
    API_Element& painter = (*painters.handle)[0];
    data = PaintData();
    if (!WithObjectParams<PaintLP>(painter, false,
                                   [&](PaintLP& lp) { return lp.HatchesData(existing, kRead) && lp.Data(data, kRead); }))
        return false;
    // The layer and the name belong to the element, not to its parameters, so Data does not
    // deliver them and they are added here.
    data.layer = painter.header.layer;
    data.name = QM_Element::GetInfoString(painter);
    // The new areas into the painter's frame: moved, turned back and mirrored back.
    const API_ObjectType& o = painter.object();
    // Undoes the object's placement in reverse order. With the painter at (10, 5), turned by 90
    // degrees, the plan point (10, 8) is first moved to (0, 3), then turned back to (3, 0), and
    // becomes (-3, 0) if the object is mirrored.
    const double c = std::cos(o.angle), s = std::sin(o.angle);
    for (QM_Long i = 0; i < areas.count; ++i) {
        QM_List<QM_CoordLong>& nodes = (*areas.handle)[i].nodes;
        for (QM_Long k = 0; k < nodes.count; ++k) {
            API_Coord& p = (*nodes.handle)[k].coord;
            double x = p.x - o.pos.x, y = p.y - o.pos.y;
            if (o.angle != 0.0) {
                // Both results are computed before x and y are assigned, since the second formula
                // still needs the old x.
                const double rx = x * c + y * s, ry = y * c - x * s;
                x = rx;
                y = ry;
            }
            if (o.reflected)
                x = -x;
            p = {x, y};
        }
    }
    // The existing areas come first, so their count alone separates old from new in the dialog:
    // with 3 existing and 2 new areas, the new ones have the indexes 3 and 4.
    QM_List<PaintInfo> all = existing;
    for (QM_Long i = 0; i < areas.count; ++i)
        all.AddData((*areas.handle)[i], -1);
    areas = all;
    return true;
}

void PaintCls::DropMarked()
{
    // Runs from the end so that a deletion does not shift the indexes still to be visited: with
    // marks on 1 and 3, area 3 goes first and 1 keeps its place. The smaller count guards against
    // lists of unequal length.
    for (QM_Long i = std::min(areas.count, deleteFlags.count); i-- > 0;)
        if ((*deleteFlags.handle)[i])
            areas.DeleteData(i);
    // The marks fit the list as it was before the deletions, so they are used once and cleared.
    deleteFlags.Reset();
}

bool PaintCls::WritePainter(API_Element& painter, API_Element const& mask, QM_List<PaintInfo>* list)
{
    // Set in every case, but the mask decides whether the layer is really changed; the callers
    // include it only when its flag is set.
    painter.header.layer = data.layer;
    MemoGuard g;
    if (ACAPI_Element_GetMemo(painter.header.guid, &g.memo, APIMemoMask_AddPars | APIMemoMask_ElemInfoString) !=
            NoError ||
        !g.memo.params)
        return false;
    // The memo owns its text, so the old one is deleted before the pointer is replaced. If the
    // allocation fails, the function leaves before anything is written to the painter.
    delete g.memo.elemInfoString;
    g.memo.elemInfoString = new (std::nothrow) GS::UniString(QM_ToUniString(data.name));
    if (!g.memo.elemInfoString)
        return false;
    PaintLP lp;
    lp.Bind(g.memo.params);
    PaintData scratch;
    // Read, overlay, write: the painter's own record is loaded, the flagged fields are laid over
    // it, and the result goes back. If the read fails, `ok` stops the writes below.
    bool ok = lp.Data(scratch, kRead);
    CopyChanged(scratch, data, chg);
    // A null list leaves the painter's areas as they are. A given list replaces them all, so it
    // must hold the existing areas too.
    ok = ok && (!list || lp.HatchesData(*list, kWrite)) && lp.Data(scratch, kWrite);
    // Writing the areas can replace the parameter list, so the memo gets the current one back
    // before the binding is released; the change below works from the memo.
    g.memo.params = lp.params.params;
    lp.Bind(nullptr);
    GS::Array<API_Guid> one;
    one.Push(painter.header.guid);
    API_Element m = mask;
    return ok && ACAPI_Element_ChangeParameters(one, &painter, &g.memo, &m) == NoError;
}

bool PaintCls::CreateUpdSettings()
{
    (void)ACAPI_Element_Select(nullptr, 0, false);
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    if (chg[kFlagLayer])
        ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, layer);
    // Must come before the write, because the marks index the combined list that the dialog
    // showed.
    DropMarked();
    // The first painter is taken without a check; CreateFromHatches calls this only when the list
    // is not empty.
    const bool ok = WritePainter((*painters.handle)[0], mask, &areas);
    Rebuild();
    return ok;
}

void PaintCls::MoveCoordinates(API_Coord& origin, bool alsoTerrain)
{
    for (QM_Long i = 0; i < areas.count; ++i) {
        QM_List<QM_CoordLong>& nodes = (*areas.handle)[i].nodes;
        for (QM_Long k = 0; k < nodes.count; ++k) {
            API_Coord& p = (*nodes.handle)[k].coord;
            // With the origin at (100, 50), the point (103, 54) becomes (3, 4).
            p = {p.x - origin.x, p.y - origin.y};
        }
    }
    if (alsoTerrain)
        MoveTerrainPolys(origin);
}

CodeErrs PaintCls::CreateFromHatches(QM_List<API_Element>& selectedFills, API_Element& terrainMesh)
{
    // The lists are members and may hold the results of an earlier run, so the painters and areas
    // are emptied before this selection is read.
    fills = selectedFills;
    painters.Reset();
    areas.Reset();
    if (!gMain.SwitchToPlan(false) || ACAPI_Environment_GoToStory(terrainMesh.header.floorInd) != NoError)
        return Err_Database;
    if (!FillTerrainData(terrainMesh, true) || !HatchesToData())
        return Err_ObjectModifyCreate;
    // The painter must be looked up before CreateGetSettings, which branches on whether one was
    // found and merges the new areas into its list.
    GetTerrainObjs();
    if (!CreateGetSettings())
        return Err_ObjectModifyCreate;
    gDlgCmd = 2;
    long existingCount = long(existing.count);
    short material = 0;
    double level = 0;
    QM_List<bool> marks;
    // Cancelling is not an error, and up to here no element or stored setting has been changed.
    if (DlgHandleExit(&areas, &existingCount, true, &material, &level, &marks))
        return Err_None;
    gMain.paintData = data;
    gMain.SetShrt(Entity_Global, kStoredMaterial, material);
    gMain.SetDbl(Entity_Global, kStoredLevel, level);
    deleteFlags = marks;
    CodeErrs result = Err_None;
    // The painter and the terrain's preview made for it are one step.
    (void)FeatureCommand([&] {
        // The lambda can only answer true or false, so the error code travels out through
        // `result`. A false answer reports the command as failed.
        if (painters.count > 0) {
            result = CreateUpdSettings() ? Err_None : Err_ObjectModifyCreate;
            return result == Err_None;
        }
        if (!CreateLP(Entity_Paint, false, -1, 0, nullptr, nullptr)) {
            result = Err_ObjectModifyCreate;
            return false;
        }
        // A terrain that already has a preview keeps it; one is made only where the painter would
        // have none to work with.
        if (!gMain.TerrainHasPreview(terrain))
            gMain.MakeUpdPreview(terrain, nullptr);
        return true;
    });
    if (result == Err_None)
        Rebuild();
    return result;
}

bool PaintCls::CreateWithMacro(QM_String& macroName, short, short, QM_List<CalculationVolume>*, API_Element* element)
{
    // A member rather than a local, because DeleteOld later recognises the new painter by its guid
    // and passes older settings on to it.
    macroElement = API_Element{};
    macroElement.header.typeID = API_ObjectID;
    if (ACAPI_Element_GetDefaults(&macroElement, nullptr) != NoError)
        return false;
    MemoGuard memo;
    if (!QM_LibPart::Params(libInd, &memo.memo.params, nullptr, nullptr, nullptr) || !memo.memo.params)
        return false;
    // The object stands at the lower left corner of the terrain's box and spans it: for x from 10
    // to 30 and y from 5 to 20 the origin is (10, 5), with a = 20 and b = 15.
    API_Coord origin{terrainBox.xMin, terrainBox.yMin};
    double a = terrainBox.xMax - terrainBox.xMin, b = terrainBox.yMax - terrainBox.yMin;
    double low = terrainBox.zMin, high = terrainBox.zMax;
    // Has to happen before the areas are written, since the parameters hold points relative to the
    // object's position.
    MoveCoordinates(origin, true);
    // A given element keeps its layer, pens and name; the story, position, size and level set
    // further down apply to it as well.
    if (element) {
        macroElement = *element;
    } else {
        macroElement.header.layer = data.layer;
        macroElement.object().pen = terrain.mesh().contPen;
        macroElement.object().libInd = Int32(libInd);
        macroElement.object().angle = 0;
        macroElement.object().useXYFixSize = false;
        macroElement.object().reflected = false;
        macroElement.object().useObjPens = true;
        macroElement.object().useObjMaterials = true;
        memo.memo.elemInfoString = new (std::nothrow) GS::UniString(QM_ToUniString(data.name));
        if (!memo.memo.elemInfoString)
            return false;
    }
    double storyLevel = 0;
    if (!Mesh::StoryLevel(terrain.header.floorInd, storyLevel))
        storyLevel = -DBL_MAX;  // the level below is then the largest double
    macroElement.header.floorInd = terrain.header.floorInd;
    macroElement.object().pos = origin;
    // The same two sizes go into the element and into its parameters A and B, so that both
    // describe one extent.
    macroElement.object().xRatio = a;
    macroElement.object().yRatio = b;
    macroElement.object().level = -storyLevel;

    PaintLP lp;
    lp.Bind(memo.memo.params);
    QM_Long terrainId = terrain.header.guid == APINULLGuid ? -1 : 0;
    // The chain stops at the first parameter that cannot be written, and the function then returns
    // before any element is placed.
    bool ok = lp.DblPar(a, kA, kWrite) && lp.DblPar(b, kB, kWrite) && lp.DblPar(low, kMinLevel, kWrite) &&
              lp.DblPar(high, kMaxLevel, kWrite) && lp.StrPar(macroName, kMacroName, kWrite) &&
              lp.HatchesData(areas, kWrite) && lp.LngPar(terrainId, kTerrainID, kWrite) &&
              lp.origine(origin, kWrite) && lp.Data(data, kWrite) && LibPartData(&lp, Entity_Paint);
    memo.memo.params = lp.params.params;  // the list may have grown while written
    lp.Bind(nullptr);
    if (!ok)
        return false;
    // Raised before the element exists, because PaintNotifyCls::DoIt would otherwise take its New
    // event for a copy and detach it from the terrain.
    gIsCreating = true;
    if (QM_Element::Create(macroElement, &memo.memo, false) != NoError) {
        gIsCreating = false;
        return false;
    }
    (void)ACAPI_Element_AttachObserver(macroElement.header.guid);
    UserData link;
    link.paintID = userData.terrainID;
    link.terrainLink = GuidText(terrain.header.guid);
    return link.LinkEntity(Entity_Paint, macroElement.header);
}

void PaintCls::DeleteOld(bool replace, bool withVolumes)
{
    if (!replace)
        return;
    GS::Array<API_Guid> doomed;
    for (QM_Long i = 0; i < painters.count; ++i) {
        API_Element& old = (*painters.handle)[i];
        // The new painter may itself be in the list and must not be deleted with the older ones.
        if (old.header.guid == macroElement.header.guid)
            continue;
        MemoGuard oldMemo;
        if (ACAPI_Element_GetMemo(old.header.guid, &oldMemo.memo, APIMemoMask_AddPars) == NoError &&
            oldMemo.memo.params) {
            PaintLP from;
            // Runs while both painters exist. A failure here is ignored, and the old painter is
            // deleted all the same.
            from.Bind(oldMemo.memo.params);
            (void)WithObjectParams<PaintLP>(macroElement, true,
                                            [&](PaintLP& fresh) { return from.DataNotSet(fresh, withVolumes); });
            from.Bind(nullptr);
        }
        doomed.Push(old.header.guid);
    }
    if (doomed.GetSize() > 0)
        (void)ACAPI_Element_Delete(doomed);  // a refused delete leaves the older painter beside the new one
}

// --- Edit and update -----------------------------------------------------------------------------

bool PaintCls::EditGetSettings(QM_List<API_Element>& list)
{
    areas.Reset();
    data = PaintData();
    if (list.count == 0)
        return false;
    // The first painter's settings stand for the whole selection. Its areas are used only when it
    // is the sole one selected.
    API_Element& first = (*list.handle)[0];
    if (!WithObjectParams<PaintLP>(first, false,
                                   [&](PaintLP& lp) { return lp.HatchesData(areas, kRead) && lp.Data(data, kRead); }))
        return false;
    data.layer = first.header.layer;
    data.name = QM_Element::GetInfoString(first);
    return true;
}

bool PaintCls::EditUpdSettings(QM_List<API_Element>& list)
{
    (void)ACAPI_Element_Select(nullptr, 0, false);
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    if (chg[kFlagLayer])
        ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, layer);
    // The areas were read from the first painter, so with several selected they are neither edited
    // nor written: each painter keeps its own.
    const bool one = list.count == 1;
    if (one)
        DropMarked();
    for (QM_Long i = 0; i < list.count; ++i) {
        API_Element& painter = (*list.handle)[i];
        if (!WritePainter(painter, mask, one ? &areas : nullptr))
            return false;
        // Read again after the change, so that the caller's list describes the painters as they
        // are now.
        API_Element changed{};
        changed.header.guid = painter.header.guid;
        if (ACAPI_Element_Get(&changed) != NoError)
            return false;
        painter = changed;
    }
    return true;
}

CodeErrs PaintCls::Edit(QM_List<API_Element>& selected)
{
    // Adapts this class to the three calls that FeatureEdit makes, and remembers whether the areas
    // may be shown.
    struct Flow {
        PaintCls& paint;
        bool one = false;
        bool DlgHandleExit()
        {
            // Cleared before each dialog, so a cancelled one leaves no marks from an earlier edit
            // for DropMarked to apply.
            paint.deleteFlags.Reset();
            return paint.DlgHandleExit(one ? &paint.areas : nullptr, nullptr, one, nullptr, nullptr,
                                       &paint.deleteFlags);
        }
        bool EditGetSettings(QM_List<API_Element>& o) { return paint.EditGetSettings(o); }
        bool EditUpdSettings(QM_List<API_Element>& o) { return paint.EditUpdSettings(o); }
    } flow{*this, selected.count == 1};
    FeatureEditOptions options;
    options.rebuildAfterUpdate = true;
    return FeatureEdit(flow, selected, options);
}

CodeErrs PaintCls::Update(API_Element& painter)
{
    bool threeD = false;
    (void)FrontIs3D(threeD);
    if (!gMain.SwitchToPlan(false))
        return Err_Database;
    BaseIDLP lp(Entity_Paint);
    API_Guid on = APINULLGuid;
    API_Element terrainMesh{};
    // Starts as a failure and becomes Err_None only when the terrain is found, read, brought to
    // its story and loaded.
    CodeErrs result = Err_ObjectModifyCreate;
    if (lp.GetAttachTerrain(Entity_Paint, painter.header, on, false) && on != APINULLGuid) {
        terrainMesh.header.guid = on;
        if (ACAPI_Element_Get(&terrainMesh) == NoError &&
            ACAPI_Environment_GoToStory(terrainMesh.header.floorInd) == NoError &&
            FillTerrainData(terrainMesh, false)) {
            // The painter's own parameters are not touched; renewing it means modelling the
            // terrain's preview again.
            gMain.MakeUpdPreview(terrainMesh, nullptr);
            result = Err_None;
        }
    }
    // Also reached after a failure, so the user gets the 3D window back either way.
    if (threeD)
        (void)gMain.SwitchTo3D(false);
    return result;
}

// --- Copies --------------------------------------------------------------------------------------

bool PaintNotifyCls::DoIt(API_ElementDBEventID event, QM_List<API_Elem_Head>& heads)
{
    // A New event is treated as a copy unless the add-on is placing the object itself, which
    // gIsCreating tells. Other events need no work and count as handled.
    if (event == APINotifyElement_Copy || (event == APINotifyElement_New && !gIsCreating))
        return CopyCmd(heads);
    return true;
}

bool PaintNotifyCls::CopyCmd(QM_List<API_Elem_Head>& heads)
{
    if (heads.count == 0)
        return true;
    bool threeD = false;
    if (!FrontIs3D(threeD))
        return false;
    return OnFloorPlan(threeD, [&] {
        // The copies are collected first and changed afterwards. Elements that cannot be edited or
        // read, and objects that are not painters, are left out without failing the rest.
        QM_List<API_Element> copies;
        for (QM_Long i = 0; i < heads.count; ++i) {
            API_Elem_Head& head = (*heads.handle)[i];
            if (!ACAPI_Element_Filter(head.guid, APIFilt_IsEditable))
                continue;
            API_Element e{};
            e.header.guid = head.guid;
            if (ACAPI_Element_Get(&e) != NoError)
                continue;
            UserData link;
            if (link.IsEntity(Entity_Paint, e.header, false))
                copies.AddData(e, -1);
        }
        BaseIDLP lp(Entity_Paint);
        for (QM_Long i = 0; i < copies.count; ++i) {
            API_Element& e = (*copies.handle)[i];
            (void)ACAPI_Element_AttachObserver(e.header.guid);
            // Both links go, to the terrain and to its macro, so the copy no longer draws through
            // the original's macro. The first refusal ends the work with false.
            if (!lp.UnlinkAttachTerrain(Entity_Paint, e) || !lp.ResetMacroName(e))
                return false;
        }
        return true;
    });
}
