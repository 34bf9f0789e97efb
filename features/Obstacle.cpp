// ObstacleCls: settings, the side input with its arrow, the free and the attached creation,
// the removal of an obstacle, the object, the edit, the re-fit and the copy notification.
#include "Obstacle.h"

#include "AttachedObject.h"
#include "DialogsObstacle.h"
#include "FeatureFlows.h"
#include "LibParts.h"
#include "Main.h"
#include "Mesh.h"
#include "ObjectLP.h"
#include "Road.h"

#include "QM_Elements.h"
#include "QM_General.h"
#include "QM_Guard.h"
#include "QM_GraphicInput.h"
#include "QM_Language.h"
#include "QM_StringUnits.h"

#include "API/Database.h"
#include "API/HostErrors.h"
#include "API/LibPart.h"
#include "API/Selection.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// CreateObj takes the part from here, so LookUpPart has to succeed first in a create flow. Edit
// and re-fit work on existing objects and do not use it.
QM_Long sObLPIdx = -1;                         // the retaining-wall part, refreshed by the create flows
// The rubber callback receives nothing but the host's cursor data, so the vertices reach it
// through this pointer. InputDirection sets it just before the input and clears it right after;
// while it is null the callback draws nothing.
QM_List<QM_CoordLong>* sObstacle = nullptr;    // the polyline's vertices while the side input runs

constexpr short kWrite = 1;
constexpr short kRead = 0;
constexpr short kThicknessIndex = 6;  // global setting
constexpr short kPromptStrings = 32530;  // + language
constexpr QM_Long kDirectionPrompt = 10;
constexpr QM_Long kObstaclePrompt = 11;
// Adapter indexes.
constexpr long kTerrainIDIndex = 6;
constexpr long kRemovingIndex = 20;  // "cancella_obs"
constexpr long kMeshLevelIndex = 38;
constexpr long kLeftSideIndex = 44;
// The side arrow, in units of a fortieth of the zoom box's width.
constexpr double kArrowUnit = 0.025;
// Measured from the first vertex along the normal, the shaft ends at 1.1 units and the head runs
// from there to 1.5, reaching 0.2 to either side.
constexpr double kArrowBase = 1.1;
constexpr double kArrowTip = 1.5;
constexpr double kArrowHalfWidth = 0.2;
constexpr double kArrowTolerance = 0.0001;

bool LookUpPart()
{
    return QM_General::GetLPIdxFullLib(QM_String(LibPartName(LibParts::RetainingWall)), sObLPIdx, true, QM_String(),
                                       APILib_ObjectID);
}

// The adapter of a road's or plateau's object for its obstacle lists.
class HostLP : public BaseIDLP {
public:
    HostLP() : BaseIDLP(Entity_Road) {}
};

// The terrain level plus the level of the story with that index, the largest double standing
// in for a story the host does not give.
double MeshLevel(API_Element const& terrainMesh, short story)
{
    double storyLevel = DBL_MAX;
    if (!Mesh::StoryLevel(story, storyLevel))
        storyLevel = DBL_MAX;
    return terrainMesh.mesh().level + storyLevel;
}

// Which side of the first segment p0 to p1 the point lies on: left when the cross product is
// positive; on the line counts as right.
bool LeftOf(API_Coord const& p0, API_Coord const& p1, API_Coord const& c)
{
    // For a segment from (0, 0) to (10, 0), a point at (3, 2) gives 10 * 2 - 0 * 3 = 20, which is
    // left; (3, -2) gives -20, which is right. The later segments play no part, even where the
    // polyline bends back.
    return (p1.x - p0.x) * (c.y - p0.y) - (p1.y - p0.y) * (c.x - p0.x) > 0;
}

// Every vertex of the list moved by -by in plan.
template <class Vertex>
void MoveBy(QM_List<Vertex>& list, API_Coord const& by)
{
    for (QM_Long i = 0; i < list.count; ++i) {
        (*list.handle)[i].coord.x -= by.x;
        (*list.handle)[i].coord.y -= by.y;
    }
}

// The host's "cancella_obs": 1 while it shows its obstacle vertices for a pick.
bool SetRemoving(API_Element& hostObject, short removing)
{
    return WithObjectParams<HostLP>(hostObject, true,
                                    [&](HostLP& lp) { return lp.ShrtPar(removing, kRemovingIndex, kWrite); });
}

}  // namespace

// --- Settings --------------------------------------------------------------------------------

ObstacleCls::ObstacleCls()
{
    data.height = 0.5;
    // Angles are held in radians; this is a right angle.
    data.leftAngle = 1.5707963267948966;
    data.rightAngle = 1.5707963267948966;
    data.pen3D = 1;
    data.resolution = 6;
    data.material = 53;
    data.pen2D = 1;
    data.fill = 4;
    data.fillPen = 2;
    data.fillBackgroundPen = 19;
    data.name = QM_String("RETAINING WALL");
    data.layer = 1;
    std::fill(std::begin(chg), std::end(chg), false);
    // Cleared until an attach or detach flow copies its road or plateau here; the free creation
    // leaves it so.
    std::memset(&host, 0, sizeof host);
    hostKind = Entity_Global;
    pickedIndex = 0;
    leftSide = true;
}

bool ObstacleCls::DlgHandleExit(bool edit)
{
    CObstacleDlg compact;
    ObstacleDlg extended;
    // The thickness is a global setting outside ObstacleData, so it has to be given to both
    // layouts here and carried between them by hand at a switch.
    compact.thickness = extended.thickness = gMain.GetDbl(Entity_Global, kThicknessIndex);
    const ObstacleData original = data;
    const bool confirmed = DlgSwitchLoop(
        compact, extended,
        [&](bool onCompact) {
            return onCompact ? compact.ShowDialog(&data, edit) : extended.ShowDialog(&data, edit);
        },
        [&](bool fromCompact) {
            data = fromCompact ? compact.work : extended.work;
            if (fromCompact)
                extended.thickness = compact.thickness;
            else
                compact.thickness = extended.thickness;
        });
    // Cancel undoes whatever earlier layout switches stored in data. chg is left alone, since only
    // an OK compares old and new values.
    if (!confirmed) {
        data = original;
        return true;
    }
    DlgFlagChanges(original, data, chg);
    return false;
}

void ObstacleCls::Default()
{
    gDlgCmd = 1;
    data = gMain.obstacleData;
    if (!DlgHandleExit(false))
        gMain.obstacleData = data;
}

// --- Side input --------------------------------------------------------------------------------

void Obstable_DirectionRubber(API_RubberLineInfo const* info)
{
    // The side is judged by the first segment, so without two vertices there is nothing to draw.
    if (!info || !sObstacle || sObstacle->count < 2)
        return;
    const API_Coord p0 = (*sObstacle->handle)[0].coord, p1 = (*sObstacle->handle)[1].coord;
    const API_Coord cursor{info->actCoord.x, info->actCoord.y};
    API_Box zoom{};
    // Tying the unit to the zoom box keeps the arrow the same size on screen: a box 40 wide gives
    // a unit of 1. If the zoom cannot be read the unit is 0 and the arrow shrinks to the first
    // vertex.
    const double u = ACAPI_Database_GetZoom(&zoom) == NoError ? kArrowUnit * std::fabs(zoom.xMax - zoom.xMin) : 0;
    const bool left = LeftOf(p0, p1, cursor);

    // The first segment as a * x + b * y + c = 0. With these signs the left side of the line is
    // positive, in agreement with LeftOf.
    QM_Line2D s;
    s.a = p0.y - p1.y;
    s.b = p1.x - p0.x;
    s.c = p1.y * p0.x - p0.y * p1.x;
    QM_Line2D n;
    // The normal through p0. Its slope divides by the segment's height difference, so a segment
    // that is level within the tolerance gets the vertical line x = p0.x instead.
    if (std::fabs(p0.y - p1.y) < kArrowTolerance) {
        n.a = 1;
        n.b = 0;
        n.c = -p0.x;
    } else {
        const double m = (p1.x - p0.x) / (p0.y - p1.y);
        n.a = m;
        n.b = -1;
        n.c = p0.y - m * p0.x;
    }
    // The lines are not normalised, so a shift by a distance has to be multiplied by the length of
    // (a, b) before it goes into c.
    const double sNorm = std::hypot(s.a, s.b), nNorm = std::hypot(n.a, n.b);
    // Left is the positive side, and lowering c moves a line towards it; hence the minus sign for
    // left.
    const double toward = left ? -1.0 : 1.0;
    QM_Line2D l1 = s, l2 = s, m1 = n, m2 = n;
    // For p0 (0, 0), p1 (10, 0), a unit of 1 and the cursor on the left, s is (0, 10, 0) with
    // length 10. l1.c becomes -11, the line y = 1.1, and l2.c becomes -15, the line y = 1.5. m1
    // and m2 are x = -0.2 and x = 0.2, so the head has its base corners at (-0.2, 1.1) and (0.2,
    // 1.1) and its tip at (0, 1.5).
    l1.c += toward * kArrowBase * u * sNorm;
    l2.c += toward * kArrowTip * u * sNorm;
    m1.c += kArrowHalfWidth * u * nNorm;
    m2.c -= kArrowHalfWidth * u * nNorm;
    const API_Coord3D a = n.Intersect3D(l1, kArrowTolerance);
    const API_Coord3D b = n.Intersect3D(l2, kArrowTolerance);
    const API_Coord3D c1 = m1.Intersect3D(l1, kArrowTolerance);
    const API_Coord3D c2 = m2.Intersect3D(l1, kArrowTolerance);
    QM_GraphicInput_DrawLine({p0.x, p0.y, 0}, a, APIRubberLine_Thick);
    QM_GraphicInput_DrawLine(c1, c2, APIRubberLine_Normal);
    QM_GraphicInput_DrawLine(c1, b, APIRubberLine_Normal);
    QM_GraphicInput_DrawLine(c2, b, APIRubberLine_Normal);
}

// Asks for one point while Obstable_DirectionRubber shows the side under the cursor, then sets
// leftSide with the same LeftOf test, so the result agrees with the arrow last seen. coords has to
// be filled before the call.
bool ObstacleCls::InputDirection(bool keepOrder, bool& failed)
{
    failed = false;
    sObstacle = &coords;
    API_Coord3D click{0, 0, 0};
    API_Neig neig{};
    const QM_String prompt = QM_Resource_GetString(short(kPromptStrings + gQM_Language), kDirectionPrompt, true);
    const GSErrCode err = QM_User_Input_Point(click, neig, prompt, nullptr, nullptr, nullptr, nullptr, -1,
                                              Obstable_DirectionRubber, nullptr, true);
    // Cleared before the result is looked at, so that no way out leaves the pointer behind for a
    // later input.
    sObstacle = nullptr;
    if (err != NoError) {
        failed = err != APIERR_CANCEL;
        return false;
    }
    // Indexing the first two vertices below needs them to exist; a shorter polyline counts as a
    // failure, not as a cancel.
    if (coords.count < 2) {
        failed = true;
        return false;
    }
    leftSide = LeftOf((*coords.handle)[0].coord, (*coords.handle)[1].coord, {click.x, click.y});
    if (leftSide && !keepOrder)
        coords.Reverse();
    return true;
}

// Prompts until the user hits a vertex of the host or gives up. A cancel returns false with
// Err_None and an input error returns false with Err_SelectObstacle, so the caller has to look at
// both results.
bool ObstacleCls::InputObstacle(CodeErrs& code)
{
    code = Err_None;
    pickedIndex = 0;
    const QM_String prompt = QM_Resource_GetString(short(kPromptStrings + gQM_Language), kObstaclePrompt, true);
    for (;;) {
        API_Coord3D click{0, 0, 0};
        API_Neig neig{};
        const GSErrCode err =
            QM_User_Input_Point(click, neig, prompt, nullptr, nullptr, nullptr, nullptr, -1, nullptr, nullptr, true);
        if (err == APIERR_CANCEL)
            return false;
        if (err != NoError) {
            code = Err_SelectObstacle;
            return false;
        }
        // Only the host's own points count. A click on anything else shows the message and the
        // loop asks again; a hit hands on the host's index of the vertex, which DetachObstacle
        // matches against the counts.
        if (neig.guid == host.header.guid) {
            pickedIndex = neig.inIndex;
            return true;
        }
        Errors(Err_ClickAssociatedObstacle, -1);
    }
}

// --- Creation ----------------------------------------------------------------------------------

bool ObstacleCls::CreateSettings(CodeErrs& result)
{
    result = Err_None;
    // Tested before the dialog, so that the user does not fill in settings for a closed outline
    // that would be refused.
    if (closed) {
        result = Err_PolygonMustBeOpen;
        return false;
    }
    gDlgCmd = 2;
    data = gMain.obstacleData;
    if (DlgHandleExit(false))
        return false;
    // Stored before the side input: cancelling the pick ends the creation but keeps the confirmed
    // settings as the next defaults.
    gMain.obstacleData = data;
    bool failed = false;
    if (!InputDirection(true, failed)) {
        result = failed ? Err_InsertDirection : Err_None;
        return false;
    }
    return true;
}

CodeErrs ObstacleCls::CreateFromPolyline(API_Element& polyline, API_Element& terrainMesh)
{
    if (!LookUpPart())
        return Err_None;
    sourceHead = polyline.header;
    // coords has to hold the polyline before CreateSettings runs, because the open-outline test
    // and the side input depend on it.
    if (!FillTerrainData(terrainMesh, false) || !PolyToData())
        return Err_ObjectModifyCreate;
    CodeErrs result = Err_None;
    if (!CreateSettings(result))
        return result;
    // Comes after the side input, which works on the vertices as they were read from the polyline.
    ToSegments();
    // The free wall leaves the terrain's preview as it is.
    const bool made = FeatureCommand([&] { return FillAll() && CreateObj(nullptr); });
    return made ? Err_None : Err_ObjectModifyCreate;
}

bool ObstacleCls::AppendToHost()
{
    // The polyline's own vertices, arcs as their middle points, not the chords of the wall.
    if (!PolyToData())
        return false;
    // The host keeps its obstacle vertices relative to its own position: with a host at (100, 50),
    // a vertex at (103, 54) is stored as (3, 4). The polyline was read again above because
    // CreateObj had already moved coords to the wall's origin.
    MoveBy(coords, host.object().pos);
    return WithObjectParams<HostLP>(host, true, [&](HostLP& lp) {
               QM_List<QM_Long> counts;
               QM_List<QM_CoordLong> nodes;
               if (!lp.ostacolo(counts, nodes, kRead))
                   return false;
               // The lists go together: one count per obstacle, and all vertices in one row in the
               // same order. Adding 5 vertices to counts 4, 3 gives 4, 3, 5 and takes the row from
               // 7 to 12. DetachObstacle finds an obstacle by summing these counts, so both lists
               // have to be appended to at the end.
               counts.AddData(coords.count, -1);
               for (QM_Long i = 0; i < coords.count; ++i)
                   nodes.AddData((*coords.handle)[i], -1);
               return lp.ostacolo(counts, nodes, kWrite);
           }) &&
           CopyData(host.header, hostKind, true);
}

// Makes the wall as the free creation does and also enters its polyline in the obstacle lists of
// the road or plateau. host and hostKind must be set before the command's body, as AppendToHost
// works on them.
CodeErrs ObstacleCls::CreateAttachObstacle(API_Element& polyline, API_Element& terrainMesh, API_Element& hostObject,
                                           Entities kind)
{
    if (!LookUpPart())
        return Err_None;
    host = hostObject;
    hostKind = kind;
    sourceHead = polyline.header;
    if (!FillTerrainData(terrainMesh, false))
        return Err_ObjectModifyCreate;
    if (!PolyToData())
        return Err_FindData;
    CodeErrs result = Err_None;
    if (!CreateSettings(result))
        return result;
    (void)ACAPI_Element_Select(nullptr, 0, false);
    ToSegments();
    // A wall made before a failing obstacle step stays: the step keeps what its body did. The
    // preview is made again in the same step, so that the action is one undo step.
    const bool made = FeatureCommand([&] {
        // The wall comes first, because AppendToHost fills coords anew from the polyline and would
        // overwrite the data CreateObj works on.
        if (!FillAll() || !CreateObj(nullptr) || !AppendToHost())
            return false;
        gMain.MakeUpdPreview(terrainMesh, nullptr);
        return true;
    });
    return made ? Err_None : Err_ObjectModifyCreate;
}

CodeErrs ObstacleCls::DetachObstacle(API_Element& hostObject, Entities kind)
{
    host = hostObject;
    hostKind = kind;
    QM_List<QM_Long> counts;
    QM_List<QM_CoordLong> nodes;
    // Read before the undo step begins, so that a host without obstacles is reported without
    // touching the document. The same two lists are shortened and written back below.
    if (!WithObjectParams<HostLP>(host, false, [&](HostLP& lp) { return lp.ostacolo(counts, nodes, kRead); }))
        return Err_DeleteObstacle;
    if (counts.count == 0)
        return Err_NoObstacles;
    CodeErrs result = Err_DeleteObstacle;
    API_Element terrainMesh;
    std::memset(&terrainMesh, 0, sizeof terrainMesh);
    bool picked = false;
    const auto body = [&] {
        // The host shows its obstacle vertices only while the pick runs.
        if (!SetRemoving(host, 1))
            return false;
        (void)ACAPI_Automate_Rebuild(false);
        CodeErrs pick = Err_None;
        picked = InputObstacle(pick);
        // Switched off before the pick is judged, so that a cancelled or failed pick also leaves
        // the vertices hidden.
        if (!SetRemoving(host, 0))
            return false;
        (void)ACAPI_Automate_Rebuild(false);
        if (!picked) {
            result = pick;
            return true;
        }
        // The obstacle whose running sum of counts first reaches the pick; a pick past the last
        // vertex, or counts that run past the vertices, name none.
        QM_Long before = 0, at = -1;
        // With counts 4, 3, 5 and a pick of 6, the first obstacle ends at 4, short of the pick, so
        // `before` becomes 4. The second ends at 7, which reaches it, so `at` is 1 and its
        // vertices start at index 4 of the row.
        for (QM_Long i = 0; i < counts.count && at < 0; ++i) {
            const QM_Long c = (*counts.handle)[i];
            if (c < 0 || before + c > nodes.count)
                return false;
            if (before + c >= pickedIndex)
                at = i;
            else
                before += c;
        }
        // Picks count from 1. A 0 would pass the loop's comparison on the first obstacle and
        // remove the wrong one, so it is refused here.
        if (pickedIndex < 1 || at < 0)
            return false;
        // Each deletion moves the following vertices down, so the index stays at `before` while
        // the count runs. The count is read from the list, so its own entry may go only after the
        // loop.
        for (QM_Long k = 0; k < (*counts.handle)[at]; ++k)
            nodes.DeleteData(before);
        counts.DeleteData(at);

        UserData link;
        if (!link.FromEntity(Entity_Obstacle, host.header, true))
            return false;
        // The terrain is needed for the preview. It is fetched before the shortened lists are
        // written, so a link that leads nowhere stops the step with the host's obstacles
        // unchanged.
        terrainMesh.header.guid = QM_General::StringToGuid(link.terrainLink);
        if (ACAPI_Element_Get(&terrainMesh) != NoError)
            return false;
        if (!WithObjectParams<HostLP>(host, true, [&](HostLP& lp) { return lp.ostacolo(counts, nodes, kWrite); }) ||
            !CopyData(host.header, hostKind, true))
            return false;
        gMain.MakeUpdPreview(terrainMesh, nullptr);
        result = Err_None;
        return true;
    };
    bool ok = false;
    // Without a pick the step is taken back: showing the vertices and hiding them again is no
    // change of the user's.
    (void)QM_UndoableCommand(FeatureUndoName(), [&] {
        ok = body();
        return ok && !picked ? APIERR_CANCEL : NoError;
    });
    // For a step that went through without a pick, `result` carries the pick's own code: Err_None
    // after a cancel, Err_SelectObstacle after an input error.
    return ok ? result : Err_DeleteObstacle;
}

bool ObstacleCls::CreateObj(API_Element*)
{
    // Both edge lines are needed for a wall, and each must have at least one segment; the second
    // is also what makes the first-vertex access below valid.
    if (coords3D.count < 2 || backCoords.count < 2)
        return false;
    // The object stands at the first vertex of its right-hand edge line.
    const API_Coord3D first = (*RightLine().handle)[0].coord;
    API_Coord origin{first.x, first.y};
    // Terrain polygons, both edge lines and the original polyline all move by the same origin,
    // since all are stored relative to the object. They stay moved, so a caller needing plan
    // coordinates afterwards has to read them again.
    MoveTerrainPolys(origin);
    MoveBy(coords3D, origin);
    MoveBy(backCoords, origin);
    MoveBy(coords, origin);

    API_Element element;
    std::memset(&element, 0, sizeof element);
    element.header.typeID = API_ObjectID;
    MemoGuard memo;
    if (ACAPI_Element_GetDefaults(&element, &memo.memo) != NoError)
        return false;
    double a = 0, b = 0;
    Int32 count = 0;
    // The defaults may bring a parameter list of their own. It is released first, because the next
    // call puts the part's list in the same field and the old handle would be lost.
    if (memo.memo.params)
        (void)ACAPI_DisposeAddParHdl(&memo.memo.params);
    if (ACAPI_LibPart_GetParams(Int32(sObLPIdx), &a, &b, &count, &memo.memo.params) != NoError)
        return false;
    delete memo.memo.elemInfoString;
    // Replaces the string just deleted. The non-throwing new leaves the field null when memory
    // runs out, so the guard does not find the deleted pointer on the early return.
    memo.memo.elemInfoString = new (std::nothrow) GS::UniString(QM_ToUniString(data.name));
    if (!memo.memo.elemInfoString)
        return false;

    element.header.layer = data.layer;
    element.header.floorInd = terrain.header.floorInd;
    API_ObjectType& o = element.object();
    o.libInd = Int32(sObLPIdx);
    o.pos = origin;
    // The object's level is the terrain's own, relative to the story, while meshLevel below
    // includes the story: 2.0 on a story at 3.0 gives a level of 2.0 and a parameter of 5.0.
    o.level = terrain.mesh().level;
    o.pen = data.pen3D;
    o.xRatio = 1.0;
    o.yRatio = 1.0;
    o.useObjPens = true;
    o.useObjLtypes = true;
    o.useObjMaterials = true;

    ObstacleLP lp;
    lp.Bind(memo.memo.params);
    // The part learns only whether a terrain is there: 0 with one, -1 without.
    QM_Long terrainID = terrain.header.guid == APINULLGuid ? -1 : 0;
    short left = leftSide ? 1 : 0;
    double meshLevel = MeshLevel(terrain, terrain.header.floorInd);
    const bool written = lp.perimetrobaseSX(LeftLine(), kWrite) && lp.perimetrobaseDX(RightLine(), kWrite) &&
                         lp.LngPar(terrainID, kTerrainIDIndex, kWrite) && lp.originale(coords, kWrite) &&
                         lp.ShrtPar(left, kLeftSideIndex, kWrite) && lp.Data(data, kWrite) &&
                         lp.DblPar(meshLevel, kMeshLevelIndex, kWrite) && LibPartData(&lp, Entity_Obstacle);
    // Taken back before `written` is tested, so that on failure too the guard holds the current
    // list and not one that growth has replaced.
    memo.memo.params = lp.params.params;  // the list may have grown while written
    lp.Bind(nullptr);
    if (!written)
        return false;
    return CreateAttached(element, memo.memo, Entity_Obstacle, terrain);
}

// --- Edit --------------------------------------------------------------------------------------

bool ObstacleCls::EditGetSettings(QM_List<API_Element>& objects)
{
    data = ObstacleData();
    return ReadFirstObjectSettings<ObstacleLP>(objects, data);
}

bool ObstacleCls::EditUpdSettings(QM_List<API_Element>& objects)
{
    // With no flag set there is nothing to change, and the walls are left untouched.
    if (std::none_of(std::begin(chg), std::end(chg), [](bool b) { return b; }))
        return true;
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    if (chg[11])
        ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, layer);
    if (chg[3])
        ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, pen);
    return ChangeEachObject<ObstacleLP>(
        objects, mask, &data.name,
        [&](API_Element& e) {
            // Both values are set regardless of their flags; the mask built above decides which of
            // them is applied.
            e.header.layer = data.layer;
            e.object().pen = data.pen3D;
        },
        [&](ObstacleLP& lp) {
            // Starting from the wall's own values keeps a mixed selection mixed: if only the
            // material was changed, walls 0.5 and 2.0 high keep their heights. Layer and pen,
            // flags 11 and 3, are missing from the list because they go through the element mask.
            ObstacleData scratch;
            if (!lp.Data(scratch, kRead))
                return false;
            DlgCopyFlagged(scratch, data, chg, {0, 1, 2, 4, 5, 6, 7, 8, 9});
            return lp.Data(scratch, kWrite);
        },
        [](API_Element&) { return true; });
}

namespace {

// The walls the add-on changes itself are re-fitted by it: the transaction is marked as the
// add-on's own, so that the collector does not take it for the user's change without the
// terrain. A failed change is rolled back and delivers nothing, so the mark is taken back.
template <class Body>
bool OwnChange(Body&& body)
{
    // Raised before the body runs, so that the mark is already there when the change is reported.
    gIsCreating = true;
    const bool ok = body();
    if (!ok)
        gIsCreating = false;
    return ok;
}

}  // namespace

CodeErrs ObstacleCls::Edit(QM_List<API_Element>& objects)
{
    // Adapts the wall to the calls FeatureEdit makes. Only the update is wrapped in OwnChange, as
    // it is the step that changes walls; reading the settings and showing the dialog leave them as
    // they are.
    struct Flow {
        ObstacleCls& wall;
        bool DlgHandleExit() { return wall.DlgHandleExit(true); }
        bool EditGetSettings(QM_List<API_Element>& o) { return wall.EditGetSettings(o); }
        bool EditUpdSettings(QM_List<API_Element>& o) { return OwnChange([&] { return wall.EditUpdSettings(o); }); }
    } flow{*this};
    return FeatureEdit(flow, objects, FeatureEditOptions{});
}

// --- Update --------------------------------------------------------------------------------------

bool ObstacleCls::Refit(API_Element& object)
{
    // Takes the wall's solid link off the terrain before anything else; the wall is joined to it
    // again by AttachToMesh once its new shape is written.
    GSErrCode unlinked = ACAPI_Element_SolidLink_Remove(object.header.guid, terrain.header.guid);
    // A link the host does not know (any more) is no failure here.
    if (unlinked != NoError && unlinked != APIERR_LINKEXIST && unlinked != APIERR_LINKNOTEXIST)
        return false;
    MemoGuard g;
    if (ACAPI_Element_GetMemo(object.header.guid, &g.memo, APIMemoMask_AddPars) != NoError || !g.memo.params)
        return false;
    ObstacleLP lp;
    lp.Bind(g.memo.params);
    const API_ObjectType& o = object.object();
    short left = 1;
    QM_List<QM_CoordLong> plan;
    // The re-fit starts from the polyline stored in the wall, not from the source element, so it
    // works without that. Fewer than two vertices give no segment to build on.
    bool ok = lp.originale(plan, kRead) && lp.ShrtPar(left, kLeftSideIndex, kRead) && plan.count >= 2;
    // The side flag is the wall's own; a mirrored wall stands on the other side in plan.
    const bool ownLeft = left == 1;
    if (ok) {
        // Work in plan needs the side as seen there: a left-hand wall that is mirrored counts as
        // right, and a right-hand one as left.
        leftSide = ownLeft != o.reflected;
        QM_List<QM_Coord3DLong> line;
        // The vertices are brought to plan twice over, as a line for the primitives FillAll works
        // from and as coords for writing back. The status goes with each vertex in both.
        for (QM_Long i = 0; i < plan.count; ++i) {
            const QM_CoordLong& p = (*plan.handle)[i];
            const API_Coord3D at = RoadToPlan(o, {p.coord.x, p.coord.y, 0});
            line.AddData(QM_Coord3DLong{at, p.status}, -1);
            coords.AddData(QM_CoordLong{{at.x, at.y}, p.status}, -1);
        }
        Coords3DLongToPrimsPoly(line, primPolys);
        ok = FillAll();
    }
    double skirt = skirtLevel;
    double meshLevel = MeshLevel(terrain, object.header.floorInd);
    if (ok) {
        // Everything is written in the wall's own frame, which stays where it is: a turned,
        // mirrored or thicker wall keeps its place.
        auto toObject = [&](QM_List<QM_Coord3DLong>& list) {
            // The inverse of the RoadToPlan step above: the points were fitted to the terrain in
            // plan and go back through the wall's position, turn and mirroring.
            for (QM_Long i = 0; i < list.count; ++i)
                (*list.handle)[i].coord = RoadToObject(o, (*list.handle)[i].coord);
        };
        auto planToObject = [&](QM_List<QM_CoordLong>& list) {
            for (QM_Long i = 0; i < list.count; ++i) {
                API_Coord& c = (*list.handle)[i].coord;
                const API_Coord3D at = RoadToObject(o, {c.x, c.y, 0});
                c = {at.x, at.y};
            }
        };
        toObject(coords3D);
        toObject(backCoords);
        planToObject(coords);
        planToObject(cutsEnne);
        planToObject(cutsNode);
        // Back to the wall's own side before the edge lines are chosen, because the points are in
        // its own frame again and the mirroring no longer applies.
        leftSide = ownLeft;
        ok = lp.perimetrobaseSX(LeftLine(), kWrite) && lp.perimetrobaseDX(RightLine(), kWrite) &&
             lp.originale(coords, kWrite) && lp.cutsennenode(cutsEnne, cutsNode) &&
             lp.DblPar(skirt, 10, kWrite) && lp.DblPar(meshLevel, kMeshLevelIndex, kWrite);
    }
    // Handed back whether or not the writes succeeded, so that the guard holds the current list on
    // both ways out.
    g.memo.params = lp.params.params;
    lp.Bind(nullptr);
    if (!ok)
        return false;
    API_Element mask;
    // The empty mask names no field of the element, so the change is confined to the parameters in
    // the memo and the position stays as it is.
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    GS::Array<API_Guid> one;
    one.Push(object.header.guid);
    if (ACAPI_Element_ChangeParameters(one, &object, &g.memo, &mask) != NoError)
        return false;
    Mesh attach;
    // Comes last, because the attachment is meant for the wall in its new shape; its failure fails
    // the whole re-fit.
    return attach.AttachToMesh(terrain, object);
}

CodeErrs ObstacleCls::Update(API_Element& object)
{
    // Refit appends to coords, so vertices left from an earlier wall would end up in front of this
    // one's if the lists were not emptied.
    coords3D.Reset();
    primPolys.Reset();
    coords.Reset();
    bool threeD = false;
    (void)FrontIs3D(threeD);
    if (!gMain.SwitchToPlan(false))
        return Err_Database;
    // Failure is the starting assumption: a missing link, an unreadable terrain and a failed
    // re-fit all fall through to the return to 3D and this code, and only a finished step replaces
    // it.
    CodeErrs result = Err_ObjectModifyCreate;
    BaseIDLP links(Entity_Obstacle);
    API_Guid terrainGuid = APINULLGuid;
    API_Element terrainMesh;
    std::memset(&terrainMesh, 0, sizeof terrainMesh);
    if (links.GetAttachTerrain(Entity_Obstacle, object.header, terrainGuid, false) && terrainGuid != APINULLGuid) {
        terrainMesh.header.guid = terrainGuid;
        if (ACAPI_Element_Get(&terrainMesh) == NoError && FillTerrainData(terrainMesh, false)) {
            const bool refitted = FeatureCommand([&] {
                // The mark covers the wall's change alone; the preview is made after it, in the
                // same undo step.
                if (!OwnChange([&] { return Refit(object); }))
                    return false;
                gMain.MakeUpdPreview(terrainMesh, nullptr);
                return true;
            });
            if (refitted)
                result = Err_None;
        }
    }
    if (threeD)
        (void)gMain.SwitchTo3D(false);
    return result;
}

// --- Copies --------------------------------------------------------------------------------------

bool ObstacleNotifyCls::DoIt(API_ElementDBEventID event, QM_List<API_Elem_Head>& heads)
{
    switch (event) {
    case APINotifyElement_New:
        // New elements that come while the add-on is creating are its own and keep their links.
        // Any others are handled like copies, as is every copy event whatever the flag says.
        return gIsCreating ? true : CopyCmd(heads);
    case APINotifyElement_Copy:
        return CopyCmd(heads);
    case APINotifyElement_Change:
    case APINotifyElement_Edit:
    case APINotifyElement_Delete:
    case APINotifyElement_EndEvents:
    case APINotifyElement_BeginEvents:
        return true;
    }
    return true;
}

bool ObstacleNotifyCls::CopyCmd(QM_List<API_Elem_Head>& heads)
{
    if (heads.count == 0)
        return true;
    bool threeD = false;
    if (!FrontIs3D(threeD))
        return false;
    // The loop is run through OnFloorPlan, which is told whether 3D is in front; if that cannot be
    // found out, no copy is touched.
    return OnFloorPlan(threeD, [&] {
        for (QM_Long i = 0; i < heads.count; ++i) {
            API_Elem_Head& head = (*heads.handle)[i];
            // Copies that cannot be edited, cannot be read or are not walls of this kind are
            // passed over, so that one of them does not keep the rest from being handled.
            if (!ACAPI_Element_Filter(head.guid, APIFilt_IsEditable))
                continue;
            API_Element e{};
            e.header.guid = head.guid;
            if (ACAPI_Element_Get(&e) != NoError)
                continue;
            UserData link;
            if (!link.IsEntity(Entity_Obstacle, e.header, false))
                continue;
            (void)ACAPI_Element_AttachObserver(e.header.guid);
            BaseIDLP lp(Entity_Obstacle);
            BaseCls links;
            // A copied wall brings the links of its original along. Both kinds are removed, so
            // that it stands free of that terrain; a failure here ends the loop and leaves the
            // remaining copies as they are.
            if (!lp.UnlinkAttachTerrain(Entity_Obstacle, e) || !links.RemoveLinks(e))
                return false;
        }
        return true;
    });
}
