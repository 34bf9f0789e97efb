// DiggingCls: settings, the slope direction input, creation from one or several fills, the
// three objects, the edit of selected plateaus and the re-fit to the terrain.
#include "Digging.h"

#include "DialogsPlateau.h"
#include "FeatureFlows.h"
#include "LibParts.h"
#include "Main.h"
#include "Mesh.h"
#include "ObjectLP.h"
#include "Road.h"
#include "Utils.h"

#include "QM_Elements.h"
#include "QM_General.h"
#include "QM_GraphicInput.h"
#include "QM_Language.h"

#include "API/Database.h"
#include "API/HostErrors.h"
#include "API/LibPart.h"
#include "API/Selection.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Both indexes start at -1 and are filled by the lookups below. The create flows run LookUpParts
// before CreateObj picks one of them by data.type, and the edit code runs LookUpSloped before it
// compares an object's libInd with the sloped index, so neither relies on a value left by an
// earlier command.
QM_Long sDiLPIdx = -1;       // the plain plateau part, refreshed by every create flow
QM_Long sDiSlopeLPIdx = -1;  // the sloped one

constexpr short kWrite = 1;
constexpr short kRead = 0;
// Degrees to radians, pi / 180: the default cut angle of 60 becomes about 1.047 and the default
// slope of 5 about 0.087.
constexpr double kDegree = 0.017453292519943295;
constexpr short kPromptStrings = 32530;  // + language
constexpr QM_Long kOriginPrompt = 5;
constexpr QM_Long kSlopePrompt = 6;
// Adapter indexes of the common and the sloped plateau's own parameters.
constexpr long kTerrainIDIndex = 6;
constexpr long kOperatorIndex = 7;
constexpr long kSkirtIndex = 10;
constexpr long kMeshLevelIndex = 38;
constexpr long kDirectionIndex = 42;
constexpr long kOriginXIndex = 44;
constexpr long kOriginYIndex = 45;

bool LookUpSloped()
{
    return QM_General::GetLPIdxFullLib(QM_String(LibPartName(LibParts::SlopedPlateau)), sDiSlopeLPIdx, true,
                                       QM_String(), APILib_ObjectID);
}

// A plateau of either kind needs both parts.
bool LookUpParts()
{
    return QM_General::GetLPIdxFullLib(QM_String(LibPartName(LibParts::Plateau)), sDiLPIdx, true, QM_String(),
                                       APILib_ObjectID) &&
           LookUpSloped();
}

// The terrain level plus the level of the story, as "original_mesh_level".
bool WriteMeshLevel(BaseLP& lp, API_Element const& terrainMesh, short story)
{
    // A terrain level of 2.0 on a story at 3.0 gives 5.0. When the story's level cannot be had
    // nothing is written, and the false result fails the creation or re-fit that asked for it.
    double storyLevel = 0;
    if (!Mesh::StoryLevel(story, storyLevel))
        return false;
    double level = terrainMesh.mesh().level + storyLevel;
    return lp.DblPar(level, kMeshLevelIndex, kWrite);
}

}  // namespace

// --- Settings --------------------------------------------------------------------------------

DiggingCls::DiggingCls()
{
    data.type = 0;
    data.level = 10.0;
    data.layer = 1;
    data.cutAngle = 60 * kDegree;
    data.fillAngle = 45 * kDegree;
    data.name = QM_String("PLATEAU");
    data.topMaterial = 69;
    data.fillMaterial = 78;
    data.cutMaterial = 77;
    data.slope = 5 * kDegree;
    data.resolution = 6;
    data.show2D = 1;
    data.pen2D = 4;
    data.pen3D = 4;
    data.obstacleShow2D = 0;
    data.obstaclePen = 3;
    data.obstacleLineType = 5;
    data.cutExtension = 2.0;
    data.fillExtension = 2.0;
    // The array has no initialiser in the class, so it has to be cleared here before anything
    // reads it.
    std::fill(std::begin(chg), std::end(chg), false);
    slopeOrigin = {0, 0, 0};
    slopeDirection = 0;
    directionChanged = false;
}

// Runs the compact and the extended layout as one exchange: the work copy of the layout being left
// goes into data, so that the other one opens with it. On OK, chg records what differs from the
// values at entry. On Cancel, data is put back, and direction and changed stay as the caller
// passed them.
bool DiggingCls::DlgHandleExit(double& direction, bool& changed, bool editing, bool allSloped)
{
    CPlateauDlg compact;
    DiggingDlg extended;
    double held = direction;  // what the extended layout left at its last switch
    const DiggingData original = data;
    bool compactConfirmed = false;
    const bool confirmed = DlgSwitchLoop(
        compact, extended,
        [&](bool onCompact) {
            // The result is kept as well as returned, because after the loop the direction is
            // taken from a different place depending on which layout was confirmed.
            if (onCompact)
                return compactConfirmed = compact.ShowDialog(&data, editing, allSloped);
            extended.slopeDirection = held;
            extended.slopeDirectionChanged = false;
            return extended.ShowDialog(&data, editing, allSloped);
        },
        [&](bool fromCompact) {
            data = fromCompact ? compact.work : extended.work;
            if (!fromCompact)
                held = extended.slopeDirection;
        });
    if (!confirmed) {
        data = original;
        return true;
    }
    DlgFlagChanges(original, data, chg);
    // The compact layout passes no direction, so its OK gives back the held one: the caller's, or
    // the one the extended layout had when it was last left. A changed direction can be reported
    // only by an OK on the extended layout.
    if (compactConfirmed) {
        direction = held;
        changed = false;
    } else {
        direction = extended.slopeDirection;
        changed = extended.slopeDirectionChanged;
    }
    return false;
}

void DiggingCls::Default()
{
    slopeDirection = 0;
    directionChanged = false;
    gDlgCmd = 1;
    data = gMain.diggingData;
    // True means Cancel here, so the settings in gMain are replaced only after an OK.
    if (DlgHandleExit(slopeDirection, directionChanged, false, false))
        return;
    gMain.diggingData = data;
    gMain.UpdateObstacleData(data.obstacleShow2D, data.obstaclePen, data.obstacleLineType);
}

bool DiggingCls::InputCoAngle(bool& failed)
{
    failed = false;
    const short prompts = short(kPromptStrings + gQM_Language);
    API_Coord3D second{0, 0, 0};
    API_Neig firstNeig{}, secondNeig{};
    const GSErrCode err = QM_User_Input_Line(
        slopeOrigin, second, firstNeig, secondNeig, QM_Resource_GetString(prompts, kOriginPrompt, true), nullptr,
        nullptr, nullptr, nullptr, -1, nullptr, nullptr, QM_Resource_GetString(prompts, kSlopePrompt, true), nullptr,
        false, nullptr, nullptr, -1, QM_Rubber_Line, nullptr, true);
    // Cancel and a host error both return false; `failed` separates them, so that CreateSettings
    // ends quietly on the first and reports Err_InsertSegment on the second.
    if (err != NoError) {
        failed = err != APIERR_CANCEL;
        return false;
    }
    // The angle depends on the difference of the two points: from (2, 3) to (2, 8) it is taken
    // from 0 and 5. slopeOrigin keeps the first point in plan coordinates until CreateObj makes it
    // relative to the object.
    slopeDirection = QM_Segment2D::AngleRad(second.x - slopeOrigin.x, second.y - slopeOrigin.y, 1e-7);
    return true;
}

// --- Creation ----------------------------------------------------------------------------------

bool DiggingCls::HeightsNew()
{
    Mesh mesh;
    // The outline must still be in plan coordinates here, so this has to run before CreateObj
    // moves it to its own origin.
    return mesh.HeightsPoly2(terrain, coords3D, minLevel, maxLevel);
}

bool DiggingCls::CreateSettings(CodeErrs& result)
{
    result = Err_None;
    slopeDirection = 0;
    directionChanged = false;
    gDlgCmd = 2;
    data = gMain.diggingData;
    if (DlgHandleExit(slopeDirection, directionChanged, false, false))
        return false;
    // Stored before the direction is picked: a cancelled pick ends the creation, but the confirmed
    // settings remain the defaults of the next one.
    gMain.diggingData = data;
    gMain.UpdateObstacleData(data.obstacleShow2D, data.obstaclePen, data.obstacleLineType);
    if (data.type == 1) {
        bool failed = false;
        if (!InputCoAngle(failed)) {
            result = failed ? Err_InsertSegment : Err_None;
            return false;
        }
    }
    return true;
}

CodeErrs DiggingCls::CreateFromHatch(API_Element& fill, API_Element& terrainMesh)
{
    if (!LookUpParts())
        return Err_None;
    sourceHead = fill.header;
    // Terrain and outline are read before the dialog opens, so unusable input ends the command
    // without asking for settings. The heights wait for the command's body, after the user has
    // confirmed.
    if (!FillTerrainData(terrainMesh, true) || !HatchToData(true, false, false, true, false))
        return Err_ObjectModifyCreate;
    CodeErrs result = Err_None;
    if (!CreateSettings(result))
        return result;
    const bool made = FeatureCreateCommand([&] {
        if (!HeightsNew() || !CreateObj())
            return false;
        gMain.MakeUpdPreview(terrainMesh, nullptr);
        return true;
    });
    return made ? Err_None : Err_ObjectModifyCreate;
}

bool DiggingCls::CreateOne(API_Elem_Head const& fill, API_Element& terrainMesh)
{
    sourceHead = fill;
    // CreateObj moves the terrain polygons to the plateau's origin, so terrain and outline are
    // filled afresh for each fill. The && chain keeps the needed order, outline, heights, objects,
    // and stops at the first failure.
    return FillTerrainData(terrainMesh, true) && HatchToData(true, false, false, true, false) && HeightsNew() &&
           CreateObj();
}

CodeErrs DiggingCls::CreateFromHatches(QM_List<API_Element>& fills, API_Element& terrainMesh)
{
    if (!LookUpParts())
        return Err_None;
    // A first read that lets an unusable terrain end the command before the dialog; CreateOne
    // reads it again for each fill.
    if (!FillTerrainData(terrainMesh, true))
        return Err_ObjectModifyCreate;
    CodeErrs result = Err_None;
    if (!CreateSettings(result))
        return result;
    // The plateaus made before a failing one stay: the step keeps what its body did.
    const API_Coord3D origin = slopeOrigin;
    const bool made = FeatureCommand([&] {
        for (QM_Long i = 0; i < fills.count; ++i) {
            // CreateObj leaves slopeOrigin relative to the plateau it made. With an input at (10,
            // 10), a first plateau at (4, 4) leaves (6, 6); a second at (20, 4) would then get
            // (-14, 2) instead of (-10, 6) without this reset.
            slopeOrigin = origin;
            if (!CreateOne((*fills.handle)[i].header, terrainMesh)) {
                // The failed creation lowered the flag; the plateaus made before it reach the
                // event collector with this step and are the add-on's own, not copies.
                gIsCreating = i > 0;
                return false;
            }
        }
        // One preview for the whole batch, after the last fill; a failing fill returns above and
        // skips it.
        gMain.MakeUpdPreview(terrainMesh, nullptr);
        return true;
    });
    return made ? Err_None : Err_ObjectModifyCreate;
}

// Fills the parameter list of one object of the trio and passes the element on to CreateObserved
// only if every write succeeded. The outline and the slope origin are already relative to the
// object, because CreateObj has moved them.
bool DiggingCls::CreateObjSingle(API_Element& element, API_ElementMemo& memo, bool sloped, short layer,
                                 QM_String const& operatorText)
{
    element.header.layer = layer;
    DiggingLP lp;
    lp.sloped = sloped;
    lp.Bind(memo.params);
    // Tells the part only whether there is a terrain: 0 with one, -1 without.
    QM_Long terrainID = terrain.header.guid == APINULLGuid ? -1 : 0;
    QM_String role = operatorText;
    bool ok = lp.perimetrobase(coords3D, kWrite) && lp.StrPar(role, kOperatorIndex, kWrite) &&
              lp.LngPar(terrainID, kTerrainIDIndex, kWrite) && lp.Data(data, sloped, kWrite) &&
              WriteMeshLevel(lp, terrain, element.header.floorInd) && lp.WriteLanguage() &&
              LibPartData(&lp, Entity_Plateau);
    if (ok && sloped) {
        lp.sloped = true;
        double x = slopeOrigin.x, y = slopeOrigin.y, direction = slopeDirection;
        ok = lp.DblPar(x, kOriginXIndex, kWrite) && lp.DblPar(y, kOriginYIndex, kWrite) &&
             lp.DblPar(direction, kDirectionIndex, kWrite);
    }
    // Done after a failed write too, so that the memo does not keep a handle which growth may have
    // replaced.
    memo.params = lp.params.params;  // the list may have grown while written
    lp.Bind(nullptr);
    return ok && CreateObserved(element, memo);
}

bool DiggingCls::CreateObj()
{
    const bool sloped = data.type == 1;
    const QM_Long part = sloped ? sDiSlopeLPIdx : sDiLPIdx;
    if (coords3D.count < 4)  // three vertices and the closing one
        return false;
    // Placed at the first vertex; each vertex listed once.
    const API_Coord3D first = (*coords3D.handle)[0].coord;
    // The outline (10, 20), (14, 20), (14, 23), (10, 20) becomes (0, 0), (4, 0), (4, 3) with the
    // origin at (10, 20). `first` is a copy, taken before the list is shortened and moved.
    API_Coord origin{first.x, first.y};
    coords3D.DeleteData(coords3D.count - 1);
    for (QM_Long i = 0; i < coords3D.count; ++i) {
        (*coords3D.handle)[i].coord.x -= origin.x;
        (*coords3D.handle)[i].coord.y -= origin.y;
    }
    // Terrain polygons and slope origin have to move by the same amount as the outline, or cuts
    // and slope would lie away from it. The members stay moved afterwards, so another plateau
    // needs them filled again.
    MoveTerrainPolys(origin);
    slopeOrigin.x -= origin.x;
    slopeOrigin.y -= origin.y;
    double level = data.level;
    if (!UpdSkirtLevel(level))
        return false;

    return PlaceTrio(part, Entity_Plateau, data.pen3D, data.layer, data.name, [&] { return origin; },
                     [&](API_Element& element, API_ElementMemo& memo, short layer, QM_String const& role) {
                         return CreateObjSingle(element, memo, sloped, layer, role);
                     });
}

// --- Edit --------------------------------------------------------------------------------------

bool DiggingCls::EditAllSlopes(bool& allSloped, QM_List<API_Element>& objects)
{
    allSloped = false;
    if (!LookUpSloped())
        return false;
    // Starts true and is cleared by the first object of another part: two sloped plateaus and a
    // plain one give false. An empty list would stay true, but EditGetSettings turns it away
    // before the edit flow gets here.
    allSloped = true;
    for (QM_Long i = 0; i < objects.count; ++i)
        allSloped = allSloped && (*objects.handle)[i].object().libInd == Int32(sDiSlopeLPIdx);
    return true;
}

bool DiggingCls::EditGetSettings(QM_List<API_Element>& objects)
{
    data = DiggingData();
    if (!LookUpSloped() || objects.count == 0)
        return false;
    // The first object supplies the dialog's values for the whole selection. Its direction is read
    // only if it is sloped; layer, name and pen come from the element, not from the parameter
    // list.
    API_Element& first = (*objects.handle)[0];
    const bool sloped = first.object().libInd == Int32(sDiSlopeLPIdx);
    if (!WithObjectParams<DiggingLP>(first, false, [&](DiggingLP& lp) {
            return lp.Data(data, sloped, kRead) && (!sloped || lp.DblPar(slopeDirection, kDirectionIndex, kRead));
        }))
        return false;
    data.layer = first.header.layer;
    data.name = QM_Element::GetInfoString(first);
    data.pen3D = first.object().pen;
    return true;
}

bool DiggingCls::EditUpdSettings(QM_List<API_Element>& objects, bool allSloped)
{
    // The direction has its own flag outside chg, so both must be clear before the objects can be
    // left untouched.
    if (std::none_of(std::begin(chg), std::end(chg), [](bool b) { return b; }) && !directionChanged)
        return true;
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    if (chg[2])
        ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, layer);
    if (chg[13])
        ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, pen);
    return ChangeEachObject<DiggingLP>(
        objects, mask, &data.name,
        [&](API_Element& e) {
            // Set without a test, because the mask decides which of the two takes effect.
            e.header.layer = data.layer;
            e.object().pen = data.pen3D;
        },
        [&](DiggingLP& lp) {
            // Each object's own values are read, the flagged ones replaced and the whole written
            // back. A mixed selection so keeps its differences: with only the level changed,
            // plateaus with cut angles of 45 and 60 degrees keep them.
            DiggingData scratch;
            if (!lp.Data(scratch, allSloped, kRead))
                return false;
            DlgCopyFlagged(scratch, data, chg, {1, 3, 4, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18});
            if (!lp.Data(scratch, allSloped, kWrite))
                return false;
            if (directionChanged) {
                lp.sloped = true;
                if (!lp.DblPar(slopeDirection, kDirectionIndex, kWrite))
                    return false;
            }
            return lp.WriteLanguage();
        },
        [&](API_Element& e) { return CopyData(e.header, Entity_Plateau, false); }) &&
           EditedTerrainsHold(objects, Entity_Plateau);
}

CodeErrs DiggingCls::Edit(QM_List<API_Element>& objects)
{
    // Gives FeatureEdit the argument-free calls it works with. EditGetSettings settles allSloped,
    // which the dialog and the update then read, so it has to run before them.
    struct Flow {
        DiggingCls& plateau;
        bool allSloped = false;
        bool DlgHandleExit()
        {
            return plateau.DlgHandleExit(plateau.slopeDirection, plateau.directionChanged, true, allSloped);
        }
        bool EditGetSettings(QM_List<API_Element>& o)
        {
            return plateau.EditGetSettings(o) && plateau.EditAllSlopes(allSloped, o);
        }
        bool EditUpdSettings(QM_List<API_Element>& o) { return plateau.EditUpdSettings(o, allSloped); }
    } flow{*this};
    directionChanged = false;
    // Taken back whole when it fails, as a re-fit is: no object keeps settings its terrain
    // cannot be modelled with.
    FeatureEditOptions options;
    options.wholeOrNothing = true;
    return FeatureEdit(flow, objects, options);
}

// --- Update --------------------------------------------------------------------------------------

bool DiggingCls::Refit(API_Element& object)
{
    BaseIDLP links(Entity_Plateau);
    API_Guid terrainGuid = APINULLGuid;
    // A plateau without a linked terrain has nothing to be fitted to, so a null guid fails the
    // re-fit just as an unreadable link does.
    if (!links.GetAttachTerrain(Entity_Plateau, object.header, terrainGuid, false) || terrainGuid == APINULLGuid)
        return false;
    API_Element terrainMesh;
    std::memset(&terrainMesh, 0, sizeof terrainMesh);
    terrainMesh.header.guid = terrainGuid;
    if (ACAPI_Element_Get(&terrainMesh) != NoError || !FillTerrainData(terrainMesh, false))
        return false;
    const bool written = WithObjectParams<DiggingLP>(object, true, [&](DiggingLP& lp) {
        QM_List<QM_Coord3DLong> outline;
        if (!lp.perimetrobase(outline, kRead) || outline.count == 0)
            return false;
        // The stored outline is in the object's own coordinates. Its first vertex, brought to
        // plan, is the point the terrain polygons are moved to, the same reference CreateObj used,
        // so the new cuts match the outline, which is only read here.
        const API_Coord3D first = RoadToPlan(object.object(), (*outline.handle)[0].coord);
        API_Coord origin{first.x, first.y};
        MoveTerrainPolys(origin);
        double skirt = skirtLevel;
        return lp.cutsennenode(cutsEnne, cutsNode) && lp.DblPar(skirt, kSkirtIndex, kWrite) &&
               WriteMeshLevel(lp, terrainMesh, object.header.floorInd) && lp.WriteLanguage();
    });
    // The siblings get the data only once this object's parameters are written, and the terrain is
    // tested last, with the new shape in place.
    return written && CopyData(object.header, Entity_Plateau, false) && RefitTerrainHolds(terrainMesh);
}

CodeErrs DiggingCls::Update(API_Element& object)
{
    // Remembers whether a 3D window was in front, so that the user is taken back to it after the
    // work in plan, whether the re-fit succeeded or not.
    bool threeD = false;
    (void)FrontIs3D(threeD);
    if (!gMain.SwitchToPlan(false))
        return Err_Database;
    // Taken back whole when it fails, as the road's update is.
    const bool ok = FeatureCreateCommand([&] { return Refit(object); });
    if (threeD)
        (void)gMain.SwitchTo3D(false);
    return ok ? Err_None : Err_ObjectModifyCreate;
}
