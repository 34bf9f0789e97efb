// Basins: settings, creation at a picked point through the builder object, the basin object,
// the edit of selected basins, the re-fit to a changed terrain and the copy notification.
#include "Basin.h"

#include "AttachedObject.h"
#include "DialogsBasin.h"
#include "FeatureFlows.h"
#include "LibParts.h"
#include "Main.h"
#include "Mesh.h"
#include "ObjectGeometry.h"
#include "ObjectLP.h"
#include "Utils.h"

#include "QM_Elements.h"
#include "QM_General.h"
#include "QM_GraphicInput.h"
#include "QM_Language.h"
#include "QM_LibPart.h"
#include "QM_Poly.h"

#include "API/Database.h"
#include "API/HostErrors.h"
#include "API/LibPart.h"
#include "API/Selection.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// These go last in the adapter calls: 1 copies the variable into the object's parameter, 0 reads
// the parameter into the variable, so the variable must hold its value before a write.
constexpr short kWrite = 1;
constexpr short kRead = 0;
constexpr short kPromptStrings = 32530;  // + language
constexpr QM_Long kPointPrompt = 5;
constexpr char const* kShortName = "Korvane";

// Parameter indexes of the adapters.
constexpr long kA = 0;
constexpr long kB = 1;
constexpr long kZZYZX = 2;
constexpr long kTerrainID = 6;
constexpr long kMeshSkirt = 10;
constexpr long kLowest = 28;
constexpr long kHighest = 29;
constexpr long kMacroName = 30;
constexpr long kOriginalMeshLevel = 38;
constexpr long kLevel = 39;      // builder
constexpr long kMeshLevel = 40;  // builder
constexpr long kNegativeLevel = 42;
constexpr long kLanguage = 43;

// What the host answers when the link to remove is already gone.
constexpr GSErrCode kNoLink = GSErrCode(0x810600DF);

// Record fields that FillParams copies as shorts. Fields 3 and 8 are left out because they live in
// the element and go through FillMask; field 10 is a double and is copied on its own.
constexpr short kParamFields[] = {0, 1, 2, 4, 5, 6, 7};

// The index comes back through `index`. CreateFrom19 and UpdateFrom19 both take false as a quiet
// end and return Err_None.
bool LookUp(LibParts part, QM_Long& index)
{
    return QM_General::GetLPIdxFullLib(QM_String(LibPartName(part)), index, true, QM_String(), APILib_ObjectID);
}

void DeselectAll() { (void)ACAPI_Element_Select(nullptr, 0, false); }  // a selection left does no harm

// Null GUIDs are skipped and an empty list counts as success, so a caller may pass an element that
// was never placed. The rest go in one host call.
bool Delete(std::initializer_list<API_Guid> guids)
{
    GS::Array<API_Guid> doomed;
    for (API_Guid const& g : guids)
        if (g != APINULLGuid)
            doomed.Push(g);
    return doomed.IsEmpty() || ACAPI_Element_Delete(doomed) == NoError;
}

// The object's frame and the plan: mirrored first, then turned, then moved.
void ToPlan(API_ObjectType const& o, QM_List<QM_CoordLong>& points)
{
    // Example: at 90 degrees with position (10, 5), the object point (2, 0) turns to (0, 2) and
    // lands at (10, 7). Mirrored, it starts as (-2, 0) and lands at (10, 3).
    const double ca = std::cos(o.angle), sa = std::sin(o.angle);
    for (QM_Long i = 0; i < points.count; ++i) {
        API_Coord& c = (*points.handle)[i].coord;
        double x = o.reflected ? -c.x : c.x, y = c.y;
        if (o.angle != 0.0) {
            // The new x waits in `tx` because the line for y still needs the old one.
            const double tx = x * ca - y * sa;
            y = y * ca + x * sa;
            x = tx;
        }
        c = {x + o.pos.x, y + o.pos.y};
    }
}

// Undoes ToPlan in the opposite order: moved back, turned by the negative angle, then mirrored.
// With 90 degrees and position (10, 5), the plan point (10, 7) becomes (0, 2) and then (2, 0)
// again. Only the coordinates change; the status codes stay.
void ToObject(API_ObjectType const& o, QM_List<QM_CoordLong>& points)
{
    const double ca = std::cos(o.angle), sa = std::sin(o.angle);
    for (QM_Long i = 0; i < points.count; ++i) {
        API_Coord& c = (*points.handle)[i].coord;
        double x = c.x - o.pos.x, y = c.y - o.pos.y;
        if (o.angle != 0.0) {
            const double tx = x * ca + y * sa;
            y = y * ca - x * sa;
            x = tx;
        }
        c = {o.reflected ? -x : x, y};
    }
}

}  // namespace

namespace Basin {

// Stays -1 until CreateFrom19 has looked the part up, so CreateObj must not run before that. The
// update keeps the existing object and does without it.
QM_Long BasinCls::sBaLPIdx = -1;

// --- Changed flags -------------------------------------------------------------------------------

bool BasinDataChg::Any() const
{
    return std::any_of(std::begin(flags), std::end(flags), [](bool b) { return b; });
}

// The host takes over only the fields marked here, so EditUpdSettings can assign layer and line
// type to each element regardless of what was changed.
void BasinDataChg::FillMask(API_Element& mask) const
{
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    if (flags[3])
        ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, ltypeInd);
    if (flags[8])
        ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, layer);
}

// Fields without a flag keep what `target` holds. The edit relies on this: `target` is a basin's
// own record, freshly read, and `source` the dialog's data.
void BasinDataChg::FillParams(BasinData& target, BasinData const& source) const
{
    for (short k : kParamFields)
        if (flags[k])
            target.SetShrt(k, source.GetShrt(k));
    if (flags[10])
        target.SetDbl(10, source.GetDbl(10));
}

// Unlike FillParams this also takes the line type (3), the layer (8) and the string field 9. The
// accessor follows the field's type: shorts for 0 to 8, a string for 9, a double for 10.
void UpdateChg(BasinData& target, BasinDataChg const& chg, BasinData const& source)
{
    for (short k = 0; k <= 8; ++k)
        if (chg.flags[k])
            target.SetShrt(k, source.GetShrt(k));
    if (chg.flags[9])
        target.SetStr(9, source.GetStr(9));
    if (chg.flags[10])
        target.SetDbl(10, source.GetDbl(10));
}

// --- Settings --------------------------------------------------------------------------------------

BasinCls::BasinCls() { data.Default(); }

// The flags go along with the data, and EditUpdSettings later decides by them what is written to
// the selected basins.
bool BasinCls::DlgHandleExit() { return FeatureExchange<CBasinDlg, BasinDlg>(data, chg.flags); }

void BasinCls::Default() { FeatureDefault(*this, data, gMain.basinData); }

bool BasinCls::TerrainStoryLevel(double& level) const
{
    // A missing story would put the objects at the end of the doubles.
    return Mesh::StoryLevel(terrain.header.floorInd, level);
}

// --- Creation ----------------------------------------------------------------------------------------

CodeErrs BasinCls::CreateFrom19(API_Element& terrainMesh)
{
    DeselectAll();
    if (!gMain.SwitchToPlan(false))
        return Err_Database;
    // Both parts are looked up before the user is asked for anything, since the builder is needed
    // for the outline and the basin part for the final object.
    if (!LookUp(LibParts::Basin, sBaLPIdx) || !LookUp(LibParts::BasinBuilder, libInd))
        return Err_None;
    if (ACAPI_Environment_GoToStory(terrainMesh.header.floorInd) != NoError)
        return Err_Database;
    QM_Poly terrainOutline;
    // The order matters: the outline is set from `terrain`, which is valid only once
    // FillTerrainData has succeeded.
    if (!FillTerrainData(terrainMesh, true) || !terrainOutline.Set(terrain.header, QM_Poly_Clockwise))
        return Err_ObjectModifyCreate;
    gDlgCmd = 2;
    data = gMain.basinData;
    // True means the dialog was left without OK. Nothing has been placed yet, so there is nothing
    // to undo.
    if (DlgHandleExit())
        return Err_None;
    gMain.basinData = data;  // the defaults even when the point input is cancelled

    const QM_String prompt = QM_Resource_GetString(short(kPromptStrings + gQM_Language), kPointPrompt, true);
    // A click outside the terrain reports the error and asks again. Only a point inside, a cancel
    // (no error) or a failed input ends the loop.
    for (;;) {
        API_Coord3D click{0, 0, 0};
        API_Neig neig{};
        const GSErrCode input = QM_User_Input_Point(click, neig, prompt, nullptr, nullptr, nullptr, nullptr, 0,
                                                    nullptr, nullptr, true);
        if (input != NoError)
            return input == APIERR_CANCEL ? Err_None : Err_SpecifyPoint;
        if (IsPointInsidePoly(terrainOutline, click)) {
            point = click;
            break;
        }
        Errors(Err_ClickInsideTerrain, -1);
    }
    // Checked before the undo step opens, so that a missing story ends the command with nothing
    // placed.
    double storyLevel = 0;
    if (!TerrainStoryLevel(storyLevel))
        return Err_ObjectModifyCreate;

    // One undo step: a failure anywhere takes the builder back with the rest.
    const bool made = FeatureCreateCommand([&] {
        // The terrain's height at the picked point becomes the basin's level. It has to be in
        // field 10 before CreateLP, because CreateWithMacro passes that field to the builder.
        double height = 0;
        if (!HeightPoint(point, height))
            return false;
        point.z = height;
        data.SetDbl(10, height);
        if (!CreateLP(12, false, -1, 0, nullptr, nullptr))
            return false;
        QM_Explode explosion;
        if (!BuilderFills(explosion) || !CreateGetPolygon(explosion, outline))
            return false;
        // The builder may go only now: its fills have already been copied into `outline`, which is
        // all CreateObj needs from it.
        return DeleteBuilder() && CreateObj(outline);
    });
    return made ? Err_None : Err_ObjectModifyCreate;
}

// True does not promise that a fill was found: the list may be empty after the filter.
// CreateGetPolygon then fails, while the update takes it as a basin that has vanished.
bool BasinCls::BuilderFills(QM_Explode& explosion)
{
    if (builder.header.guid == APINULLGuid || CreateTmpExplode(explosion) != NoError)
        return false;
    CreateTmpCutTrames(explosion);
    return true;
}

bool BasinCls::DeleteBuilder()
{
    // The member is cleared before the deletion, so a second call finds a null GUID, deletes
    // nothing and still succeeds.
    const API_Guid g = builder.header.guid;
    builder.header.guid = APINULLGuid;
    return Delete({g});
}

bool BasinCls::CreateWithMacro(QM_String& macroName, short, short, QM_List<CalculationVolume>*, API_Element* element)
{
    // Until the creation below succeeds the builder's GUID stays null, and BuilderFills refuses to
    // explode a null one.
    std::memset(&builder, 0, sizeof builder);
    API_Element object;
    std::memset(&object, 0, sizeof object);
    object.header.typeID = API_ObjectID;
    if (ACAPI_Element_GetDefaults(&object, nullptr) != NoError)
        return false;
    MemoGuard memo;
    if (!QM_LibPart::Params(libInd, &memo.memo.params, nullptr, nullptr, nullptr) || !memo.memo.params)
        return false;
    // A given element replaces the defaults and keeps its own layer, part and angle. Story,
    // position, size and level are overwritten below in either case.
    if (element) {
        object = *element;
    } else {
        object.header.layer = data.layer;
        object.object().libInd = Int32(libInd);
        object.object().angle = 0;
        object.object().reflected = false;
        object.object().useXYFixSize = false;
        object.object().useObjPens = true;
        object.object().useObjMaterials = true;
        memo.memo.elemInfoString = new (std::nothrow) GS::UniString(kShortName);
        if (!memo.memo.elemInfoString)
            return false;
    }
    double storyLevel = 0;
    if (!TerrainStoryLevel(storyLevel))
        return false;
    // The builder covers the terrain's bounding box from its lower corner. A box from (10, 5) to
    // (40, 25) gives position (10, 5), a = 30 and b = 20, written both as the element's size and
    // as parameters.
    double a = std::fabs(terrainBox.xMax - terrainBox.xMin);
    double b = std::fabs(terrainBox.yMax - terrainBox.yMin);
    object.header.floorInd = terrain.header.floorInd;
    object.object().pos = {terrainBox.xMin, terrainBox.yMin};
    object.object().xRatio = a;
    object.object().yRatio = b;
    // An object's level counts from its story, so the negative story level puts the builder's base
    // at height 0: on a story at 3.0 the level is -3.0. The mesh level passed below has the story
    // level added for the same reason.
    object.object().level = -storyLevel;

    BasinBuilderLP lp;
    lp.Bind(memo.memo.params);
    QM_Long terrainId = terrain.header.guid == APINULLGuid ? -1 : 0;
    double lowest = terrainBox.zMin, highest = terrainBox.zMax;
    double level = data.GetDbl(10);
    double meshLevel = terrain.mesh().level + storyLevel;
    double skirt = skirtLevel;
    const bool ok = lp.LngPar(terrainId, kTerrainID, kWrite) && lp.StrPar(macroName, kMacroName, kWrite) &&
                    lp.DblPar(a, kA, kWrite) && lp.DblPar(b, kB, kWrite) && lp.DblPar(lowest, kLowest, kWrite) &&
                    lp.DblPar(highest, kHighest, kWrite) && lp.DblPar(level, kLevel, kWrite) &&
                    lp.DblPar(meshLevel, kMeshLevel, kWrite) && lp.DblPar(skirt, kMeshSkirt, kWrite) &&
                    LibPartData(&lp, Entity_Basin);
    memo.memo.params = lp.params.params;  // the list may have grown while written
    // Unbound only after the list has been handed back to the memo, and before the check, so that
    // the memo holds the current list on failure too.
    lp.Bind(nullptr);
    if (!ok)
        return false;
    // Raised before the creation because BasinNotifyCls::DoIt treats a new element as a copy while
    // the flag is down, and would strip its links. A failed creation lowers it again.
    gIsCreating = true;
    if (QM_Element::Create(object, &memo.memo, false) != NoError) {
        gIsCreating = false;
        return false;
    }
    // From here on `builder` carries the GUID of the placed object, which the explosion and
    // DeleteBuilder work with.
    builder = object;
    return true;
}

bool BasinCls::CreateObj(QM_List<QM_CoordLong>& plan)
{
    API_Element object;
    std::memset(&object, 0, sizeof object);
    object.header.typeID = API_ObjectID;
    if (ACAPI_Element_GetDefaults(&object, nullptr) != NoError)
        return false;
    MemoGuard memo;
    if (!QM_LibPart::Params(sBaLPIdx, &memo.memo.params, nullptr, nullptr, nullptr) || !memo.memo.params)
        return false;
    QM_List<QM_CoordLong> local = plan;
    // A differing count means that the list was not copied completely.
    if (local.count != plan.count)
        return false;
    // The outline is made relative to the object's position, the lower corner of the terrain's
    // box: with the corner at (10, 5), the plan point (12, 9) becomes (2, 4). No turn or mirroring
    // is needed, as the object is placed with angle 0 and not reflected.
    for (QM_Long i = 0; i < local.count; ++i) {
        API_Coord& c = (*local.handle)[i].coord;
        c = {c.x - terrainBox.xMin, c.y - terrainBox.yMin};
    }
    object.header.layer = data.layer;
    object.header.floorInd = terrain.header.floorInd;
    object.object().ltypeInd = data.lineType;
    object.object().libInd = Int32(sBaLPIdx);
    object.object().xRatio = 1.0;
    object.object().yRatio = 1.0;
    object.object().angle = 0;
    object.object().pos = {terrainBox.xMin, terrainBox.yMin};
    // The element's level counts from the story, while the parameter written below is absolute: a
    // mesh at 0.5 on a story at 3.0 gives level 0.5 and `meshLevel` 3.5.
    object.object().level = terrain.mesh().level;
    object.object().useObjPens = true;
    object.object().useObjLtypes = true;
    object.object().useObjMaterials = true;
    object.object().reflected = false;
    memo.memo.elemInfoString = new (std::nothrow) GS::UniString(QM_ToUniString(data.name));
    double storyLevel = 0;
    if (!memo.memo.elemInfoString || !TerrainStoryLevel(storyLevel))
        return false;

    BasinLP lp;
    lp.Bind(memo.memo.params);
    QM_Long terrainId = terrain.header.guid == APINULLGuid ? -1 : 0;
    double meshLevel = terrain.mesh().level + storyLevel;
    double skirt = skirtLevel;
    const bool ok = lp.perimetrobase(local, kWrite) && lp.LngPar(terrainId, kTerrainID, kWrite) &&
                    lp.DblPar(meshLevel, kOriginalMeshLevel, kWrite) && lp.DblPar(skirt, kMeshSkirt, kWrite) &&
                    lp.Data(data, kWrite);
    // The parameter counts languages from 1, the program from 0, so language 0 is written as 1.
    double language = gQM_Language + 1;
    if (ok)
        (void)lp.DblPar(language, kLanguage, kWrite);  // a part without it still shows the basin
    memo.memo.params = lp.params.params;
    lp.Bind(nullptr);
    if (!ok)
        return false;
    return CreateAttached(object, memo.memo, Entity_Basin, terrain);
}

// --- Edit ------------------------------------------------------------------------------------------------

bool BasinCls::EditGetSettings(QM_List<API_Element>& basins)
{
    // Cleared first, so an empty list leaves no values of an earlier basin behind. With several
    // basins the first one supplies the values shown in the dialog.
    data.Reset();
    if (basins.count == 0)
        return false;
    API_Element& first = (*basins.handle)[0];
    if (!WithObjectParams<BasinLP>(first, false, [&](BasinLP& lp) { return lp.Data(data, kRead); }))
        return false;
    // Layer, line type and name belong to the element and not to its parameters, so they are taken
    // over separately after the read.
    data.layer = first.header.layer;
    data.lineType = first.object().ltypeInd;
    data.name = QM_Element::GetInfoString(first);
    return true;
}

bool BasinCls::EditUpdSettings(QM_List<API_Element>& basins)
{
    // No flag set means no basin is touched, and that counts as success.
    if (!chg.Any())
        return true;
    DeselectAll();
    API_Element mask;
    chg.FillMask(mask);
    for (QM_Long i = 0; i < basins.count; ++i) {
        API_Element& e = (*basins.handle)[i];
        e.header.layer = data.layer;
        e.object().ltypeInd = data.lineType;
        MemoGuard g;
        if (ACAPI_Element_GetMemo(e.header.guid, &g.memo, APIMemoMask_AddPars) != NoError || !g.memo.params)
            return false;
        g.memo.elemInfoString = new (std::nothrow) GS::UniString(QM_ToUniString(data.name));
        if (!g.memo.elemInfoString)
            return false;
        BasinLP lp;
        lp.Bind(g.memo.params);
        // Each basin's own record is read first and only the flagged fields are replaced. If two
        // basins have levels 2.0 and 5.0 and only field 0 was changed, both levels are written
        // back as they were.
        BasinData scratch;
        bool ok = lp.Data(scratch, kRead);
        if (ok) {
            chg.FillParams(scratch, data);
            ok = lp.Data(scratch, kWrite);
        }
        double language = gQM_Language + 1;
        if (ok)
            (void)lp.DblPar(language, kLanguage, kWrite);
        g.memo.params = lp.params.params;
        lp.Bind(nullptr);
        GS::Array<API_Guid> one;
        // One element per call, because each basin has its own parameter list in the memo.
        one.Push(e.header.guid);
        if (!ok || ACAPI_Element_ChangeParameters(one, &e, &g.memo, &mask) != NoError)
            return false;
    }
    return true;
}

CodeErrs BasinCls::EditFrom19(QM_List<API_Element>& basins)
{
    bool threeD = false;
    if (!FrontIs3D(threeD))
        return Err_None;
    // The edit works on the floor plan's database, so a 3D window is left first and restored at
    // the end, after a failure too.
    if (threeD) {
        if (ChangeDatabaseTo(APIWind_FloorPlanID) != NoError)
            return Err_None;
        DeselectAll();
    }
    gMain.editCount = basins.count;
    // With the 3D window in front the model is rebuilt after a change or a cancel, but not
    // after a failure.
    CodeErrs result = Err_None;
    if (!EditGetSettings(basins)) {
        result = Err_ObjectModifyCreate;
    } else {
        gDlgCmd = 3;
        // A cancel makes DlgHandleExit true, which skips the write and leaves `result` at
        // Err_None.
        if (!DlgHandleExit() && !FeatureCommand([&] { return EditUpdSettings(basins); }))
            result = Err_ObjectModifyCreate;
    }
    if (threeD) {
        (void)ChangeDatabaseTo(APIWind_3DModelID);
        if (result == Err_None)
            (void)ACAPI_Automate_Rebuild(false);
    }
    return result;
}

// --- Update ------------------------------------------------------------------------------------------------

CodeErrs BasinCls::UpdateFrom19(API_Element& basin)
{
    if (!gMain.SwitchToPlan(false))
        return Err_Database;
    // Only the builder is needed here: the existing basin object is kept and gets a new outline.
    if (!LookUp(LibParts::BasinBuilder, libInd))
        return Err_None;
    BaseIDLP links(Entity_Basin);
    API_Guid terrainGuid = APINULLGuid;
    // The terrain is known only through the basin's link record; without one there is nothing to
    // fit to.
    if (!links.GetAttachTerrain(Entity_Basin, basin.header, terrainGuid, false) || terrainGuid == APINULLGuid)
        return Err_ObjectModifyCreate;
    API_Element mesh;
    std::memset(&mesh, 0, sizeof mesh);
    mesh.header.guid = terrainGuid;
    if (ACAPI_Element_Get(&mesh) != NoError)
        return Err_ObjectModifyCreate;
    if (ACAPI_Environment_GoToStory(mesh.header.floorInd) != NoError)
        return Err_Database;
    if (!FillTerrainData(mesh, false))
        return Err_ObjectModifyCreate;

    QM_List<QM_CoordLong> previous;
    double positive = 0, negative = 0;
    if (!WithObjectParams<BasinLP>(basin, false, [&](BasinLP& lp) {
            return lp.DblPar(positive, kZZYZX, kRead) && lp.DblPar(negative, kNegativeLevel, kRead) &&
                   lp.perimetrobase(previous, kRead);
        }))
        return Err_ObjectModifyCreate;
    // The level is stored in two parameters and is their sum: 2.0 and -0.5 give 1.5. It goes into
    // field 10 because the builder takes its level from there.
    point.z = positive + negative;
    data.SetDbl(10, point.z);
    // The stored outline is in the basin's own frame. It is brought into plan with the basin's
    // present placement, so that it can be compared with the builder's fills.
    ToPlan(basin.object(), previous);
    double storyLevel = 0;
    if (!TerrainStoryLevel(storyLevel))
        return Err_ObjectModifyCreate;

    bool removed = false;
    const bool done = FeatureCreateCommand([&] {
        if (!CreateLP(12, false, -1, 0, nullptr, nullptr))
            return false;
        QM_Explode explosion;
        if (!BuilderFills(explosion))
            return false;
        const QM_Long fills = explosion.polyList.count;
        if (fills == 0) {
            // Nothing lies below the level any more: the basin goes with its builder.
            removed = DeleteBuilder() && Delete({basin.header.guid});
            return removed;
        }
        // A single fill is taken without comparing it with the old outline. With several, the one
        // that meets the old outline continues the basin.
        if (fills == 1) {
            if (!UpdateGetPolygonSingle(explosion, outline))
                return false;
        } else {
            // UpdateGetPolygon reads the old outline from this list and replaces it with the fill
            // it finds. If no fill meets it the update fails.
            outline = previous;
            if (!UpdateGetPolygon(explosion, outline))
                return false;
        }
        if (!DeleteBuilder())
            return false;
        // The old link is removed so that AttachToMesh can make it anew at the end. A link that no
        // longer exists is no failure.
        const GSErrCode unlinked = ACAPI_Element_SolidLink_Remove(basin.header.guid, terrain.header.guid);
        if (unlinked != NoError && unlinked != APIERR_LINKEXIST && unlinked != kNoLink)
            return false;
        QM_List<QM_CoordLong> local = outline;
        if (local.count != outline.count)
            return false;
        // The user may have moved, turned or mirrored the basin since it was made, so its full
        // placement is undone here. Subtracting the box corner, as CreateObj does, would fit only
        // a basin that still stands as placed.
        ToObject(basin.object(), local);
        double skirt = terrain.mesh().skirtLevel;
        double language = gQM_Language + 1;
        if (!WithObjectParams<BasinLP>(basin, true, [&](BasinLP& lp) {
                return lp.perimetrobase(local, kWrite) && lp.DblPar(skirt, kMeshSkirt, kWrite) &&
                       lp.DblPar(language, kLanguage, kWrite);
            }))
            return false;
        // Read again because its parameters have just changed, and the attachment is to work on
        // the current element.
        if (ACAPI_Element_Get(&basin) != NoError)
            return false;
        Mesh link;
        return link.AttachToMesh(terrain, basin);
    });
    return done ? Err_None : Err_ObjectModifyCreate;
}

// --- Copies ------------------------------------------------------------------------------------------------

bool BasinNotifyCls::DoIt(API_ElementDBEventID event, QM_List<API_Elem_Head>& heads)
{
    // A copy event counts even while the add-on is creating; a new element counts only when it is
    // not.
    if (event == APINotifyElement_Copy || (event == APINotifyElement_New && !gIsCreating))
        return CopyCmd(heads);
    return true;
}

bool BasinNotifyCls::CopyCmd(QM_List<API_Elem_Head>& heads)
{
    if (heads.count == 0)
        return true;
    bool threeD = false;
    if (!FrontIs3D(threeD))
        return false;
    return OnFloorPlan(threeD, [&] {
        BaseIDLP lp(Entity_Basin);
        BaseCls base;
        for (QM_Long i = 0; i < heads.count; ++i) {
            API_Elem_Head& head = (*heads.handle)[i];
            // Elements that cannot be edited are passed over, as are those below that cannot be
            // read or are no basins, and the rest of the list is still handled.
            if (!ACAPI_Element_Filter(head.guid, APIFilt_IsEditable))
                continue;
            API_Element copy;
            std::memset(&copy, 0, sizeof copy);
            copy.header.guid = head.guid;
            UserData link;
            if (ACAPI_Element_Get(&copy) != NoError || !link.IsEntity(Entity_Basin, copy.header, false))
                continue;
            // For a basin each of these steps has to succeed: it is observed, loses its solid
            // links and then its terrain record. The first failure ends the loop with false.
            if (ACAPI_Element_AttachObserver(copy.header.guid) != NoError || !base.RemoveLinks(copy) ||
                !lp.UnlinkAttachTerrain(Entity_Basin, copy))
                return false;
        }
        return true;
    });
}

}  // namespace Basin
