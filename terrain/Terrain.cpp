// The terrain tool: the create command on an outline fill, the points and constraint lines
// collected inside the outline, the mesh and its memo for the host to triangulate, and the
// default flow.
#include "Terrain.h"

#include "ContourLine.h"
#include "DialogsTerrain.h"
#include "FeatureFlows.h"
#include "Mesh.h"
#include "Main.h"
#include "ObjectLP.h"
#include "OutlineGrid.h"
#include "Utils.h"

#include "QM_Dialogs.h"
#include "QM_Elements.h"
#include "QM_Geometry.h"
#include "QM_Language.h"
#include "QM_Poly.h"
#include "QM_Selection.h"
#include "QM_StringUnits.h"

#include "API/Database.h"
#include "API/Selection.h"
#include "API/UserInterface.h"
#include "GS/Array.h"
#include "GS/GSMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr short kTextStrings = 32540;
constexpr short kHeaderStrings = 32580;
constexpr QM_Long kNoTitle = 4;
constexpr QM_Long kCreatedText = 33;
constexpr short kCreatedAlert = -3;
constexpr short kNoStory = -32768;
// A closed triangle: three vertices and the closing one.
constexpr QM_Long kFewestClosedVertices = 4;
constexpr short kSkirtShown = 1;
constexpr short kSmoothRidges = 2;

// Each language has its own string list, numbered from the base list: language 2 reads list 32542
// for base 32540. The sum has to fit a short.
QM_String Str(short list, QM_Long index) { return QM_Resource_GetString(short(list + gQM_Language), index, true); }

API_Coord Plan(API_Coord3D const& c) { return {c.x, c.y}; }

// Compares the axes separately, not the distance. With a tolerance of 5e-5, points 4e-5 apart in
// both x and y are the same, though about 5.7e-5 lies between them.
bool Same(API_Coord const& p, API_Coord const& q, double tol)
{
    return std::fabs(p.x - q.x) < tol && std::fabs(p.y - q.y) < tol;
}

// There is no range check: callers keep i between 0 and count - 1.
template <class T>
T& At(QM_List<T>& list, QM_Long i)
{
    return (*list.handle)[i];
}
template <class T>
T const& At(QM_List<T> const& list, QM_Long i)
{
    return (*list.handle)[i];
}

// The host's process window of one collection, closed on every path.
class Progress {
public:
    explicit Progress(QM_Long length)
    {
        short phases = 1;
        InitPrg(phases);
        QM_String title = Str(kTextStrings, kNoTitle);
        // A longer list is capped at the largest 32-bit value instead of wrapping to a negative
        // length.
        int max = int(std::min<QM_Long>(length, 0x7FFFFFFF));
        SetPrgPhase(title, max);
    }
    ~Progress() { (void)ACAPI_Interface_CloseProcessWindow(); }
    // A copy would close the process window a second time from its destructor.
    Progress(Progress const&) = delete;
    Progress& operator=(Progress const&) = delete;
    void Step()
    {
        ++value_;
        (void)ACAPI_Interface_SetProcessValue(&value_);  // the bar only shows how far the work is
    }

private:
    Int32 value_ = 0;
};

// The story settings read once: the current story and its elevation; `found` false when the
// settings cannot be read or no story has the current index.
struct StoryLevel {
    short story = kNoStory;
    double elevation = kTerrainHuge;
    bool found = false;
};

// The caller of GetStorySettings owns the story handle, so the values are copied out and the
// handle is freed before returning.
StoryLevel CurrentStoryLevel()
{
    StoryLevel result;
    API_StoryInfo info{};
    if (ACAPI_Environment_GetStorySettings(&info) != NoError)
        return result;
    result.story = info.actStory;
    if (info.data) {
        const QM_Long n = QM_Long(info.lastStory) - info.firstStory + 1;
        // The loop trusts neither count alone: stories -1 to 2 make 4 by index, but no more
        // entries are read than the handle really holds.
        const QM_Long have = QM_Long(BMGetHandleSize(reinterpret_cast<GSHandle>(info.data)) / GSSize(sizeof(API_StoryType)));
        for (QM_Long i = 0; i < std::min(n, have); ++i)
            if ((*info.data)[i].index == info.actStory) {
                result.elevation = (*info.data)[i].level;
                result.found = true;
                // Leaves the loop, not the function, so that the handle below is still freed.
                break;
            }
        GSHandle h = reinterpret_cast<GSHandle>(info.data);
        (void)BMKillHandle(&h);
    }
    return result;
}

// Elements of the type on a visible layer of the current story whose record is of the kind.
template <class Use>
void LinkedOnStory(API_ElemTypeID type, Entities kind, Use&& use, QM_Long* count = nullptr)
{
    QM_List<unsigned int> filters;
    filters.AddData(APIFilt_OnVisLayer, -1);
    filters.AddData(APIFilt_OnActFloor, -1);
    GS::Array<API_Guid> guids;
    QM_Elements::GetElemsOfType(guids, type, &filters);
    Progress progress(QM_Long(guids.GetSize()));
    // One record for all the elements: each reading starts by resetting it.
    UserData record;
    for (const API_Guid& guid : guids) {
        // Counted before the tests, so skipped elements move the bar too and it can reach its end.
        progress.Step();
        API_Element element{};
        element.header.guid = guid;
        if (ACAPI_Element_Get(&element) != NoError)
            continue;
        if (!record.IsEntity(kind, element.header, false))
            continue;
        use(element, record);
    }
    // This is the number of elements found by type and filter, which can be higher than the number
    // handed to `use`.
    if (count)
        *count = QM_Long(guids.GetSize());
}

// The outline's vertices that survey points settle on: all but the closing one.
std::vector<API_Coord> OpenVertices(QM_List<API_Coord3D>& outline)
{
    std::vector<API_Coord> out;
    // Positions stay equal to those in the outline, so an index found among these vertices can be
    // used on the outline directly. A closed triangle of 4 entries gives 3, an empty outline none.
    for (QM_Long i = 0; i + 1 < outline.count; ++i)
        out.push_back(Plan(At(outline, i)));
    return out;
}

// The memory is cleared, which leaves the unused entry 0 of the polygon arrays at zero. A failed
// allocation gives null, and CreateObj tests for that after its last request.
template <class T>
T** NewArray(QM_Long n)
{
    return reinterpret_cast<T**>(BMAllocateHandle(GSSize(n * QM_Long(sizeof(T))), ALLOCATE_CLEAR, 0));
}

}  // namespace

TerrainCls::TerrainCls()
{
    // Starting values for a fresh record. CreateFromOutline and Default replace them with the
    // project's settings before showing the dialog.
    data.lineType = 1;
    data.contourPen = 53;
    data.ridgePen = 73;
    data.triangles2D = 1;
    data.fill = 38;
    data.cutFillPen = 113;
    data.cutFillBackgroundPen = 133;
    data.cutFillContourPen = 93;
    data.topMaterial = 26;
    data.sideMaterial = 33;
    data.bottomMaterial = 33;
    data.triangles3D = 1;
    data.name = QM_String("TERRAIN");
    data.layer = 1;
    data.cutMaterial = 1;
    data.penOverrides = 1;
}

TerrainCls::~TerrainCls() = default;

// --- Collecting ----------------------------------------------------------------------------------

bool TerrainCls::CosInsideOutline(bool& out)
{
    // Gives heights to the outline from the survey points and gathers the rest into `points`.
    // `out` ends as the opposite of the return value: true when some corner got no height.
    out = false;
    points.Reset();
    QM_Poly poly(outline, false);
    const QM_Long n = outline.count;
    const std::vector<API_Coord> vertices = OpenVertices(outline);
    const OutlineGrid grid(poly, vertices, kTerrainCoincidence);
    // One flag per outline entry, the closing vertex included, so the final check can run over the
    // whole outline.
    std::vector<bool> covered(std::size_t(std::max<QM_Long>(n, 0)), false);
    UserData height;
    LinkedOnStory(API_HotspotID, Entity_Point, [&](API_Element& hotspot, UserData&) {
        if (!height.FromEntity(Entity_Point, hotspot.header, true))
            return;
        const API_Coord p = hotspot.hotspot().pos;
        const long i = grid.FirstVertexAt(p, covered);
        if (i >= 0) {
            // A point on a corner gives its height to that corner and is not added to `points`, so
            // the same place does not enter the mesh twice.
            At(outline, i).z = height.z;
            covered[std::size_t(i)] = true;
            // The closing vertex is missing from `vertices` and cannot be hit by itself. In a
            // square of 5 entries, a hit on 0 also fills 4; without this the check below would
            // report entry 4 as uncovered.
            if (i == 0) {
                At(outline, n - 1).z = height.z;
                covered[std::size_t(n - 1)] = true;
            }
            return;
        }
        if (grid.OnOrInside(p))
            points.AddData({p.x, p.y, height.z}, -1);
    });
    // Stays false unless the loop below finds every vertex covered. CreateFromOutline reads it
    // later instead of collecting again.
    collectedAll = false;
    for (QM_Long i = 0; i < n; ++i)
        if (!covered[std::size_t(i)]) {
            out = true;
            return false;
        }
    collectedAll = true;
    return true;
}

void TerrainCls::ConstrsInsideOutline()
{
    constraints.Reset();
    QM_Poly poly(outline, false);
    // Left empty because this grid is asked only whether a point is on or inside the outline.
    const std::vector<API_Coord> vertices;
    const OutlineGrid grid(poly, vertices, kTerrainCoincidence);
    LinkedOnStory(API_LineID, Entity_Constraint, [&](API_Element& line, UserData&) {
        const API_Coord b = line.line().begC, e = line.line().endC;
        // Both ends must qualify. The heights are still unknown and get -kTerrainHuge as a
        // placeholder, which PointsOfConstraints replaces in the segments it keeps.
        if (grid.OnOrInside(b) && grid.OnOrInside(e))
            constraints.AddData({{b.x, b.y, -kTerrainHuge}, {e.x, e.y, -kTerrainHuge}}, -1);
    });
}

void TerrainCls::PointsOfConstraints()
{
    // The outline heights and `points` must be complete before this runs. The flags are laid out
    // parallel to `points`, and before the early return, because CreateObj reads one for each
    // point even when there are no constraints.
    pointUsed.Reset();
    for (QM_Long i = 0; i < points.count; ++i)
        pointUsed.AddData(false, -1);
    // The found segments move to a working copy, and `constraints` is refilled with those whose
    // two ends both snap.
    QM_List<TerrainSegment> work(constraints);
    constraints.Reset();
    if (work.count == 0)
        return;
    Progress progress(work.count);
    // The first match in list order wins, not the nearest. The whole coordinate is replaced, so
    // ends at x 9.99998 and 10.00003 both become the point at 10; unsnapped, their gap of 5e-5
    // would fail the 1e-7 chain test in CreateObj.
    auto snap = [&](API_Coord3D& end) {
        for (QM_Long k = 0; k < points.count; ++k)
            if (Same(Plan(end), Plan(At(points, k)), kTerrainSnap)) {
                end = At(points, k);
                At(pointUsed, k) = true;
                return true;
            }
        return false;
    };
    // Needed as a second try because survey points lying on a corner are not in `points`. No flag
    // is set here, since the corners reach the mesh through its polygon.
    auto snapOutline = [&](API_Coord3D& end) {
        for (QM_Long k = 0; k < outline.count; ++k)
            if (Same(Plan(end), Plan(At(outline, k)), kTerrainSnap)) {
                end = At(outline, k);
                return true;
            }
        return false;
    };
    for (QM_Long i = 0; i < work.count; ++i) {
        progress.Step();
        TerrainSegment s = At(work, i);
        bool begin = snap(s.begin);
        bool end = snap(s.end);
        if (!begin)
            begin = snapOutline(s.begin);
        if (!end)
            end = snapOutline(s.end);
        // A segment with a loose end has no height there and is dropped.
        if (begin && end)
            constraints.AddData(s, -1);
    }
}

void TerrainCls::GetMinMaxZ(QM_List<API_Coord3D>& list, double& min, double& max)
{
    min = kTerrainHuge;
    max = -kTerrainHuge;
    // Filling outline, points and collectedAll is a lasting effect that the create command builds
    // on, so this is more than a query.
    outline = list;
    bool out = false;
    // When a corner has no height, the range stays inverted, min at kTerrainHuge and max at its
    // negative, which marks it as unknown.
    if (!CosInsideOutline(out))
        return;
    for (QM_List<API_Coord3D> const* l : {&outline, &points})
        for (QM_Long i = 0; i < l->count; ++i) {
            min = std::min(min, At(*l, i).z);
            max = std::max(max, At(*l, i).z);
        }
}

// --- The mesh ------------------------------------------------------------------------------------

void ApplyTerrainSettings(TerrainData const& data, API_Element& mesh)
{
    API_MeshType& m = mesh.mesh();
    mesh.header.layer = data.layer;
    m.contPen = data.contourPen;
    m.levelPen = data.ridgePen;
    m.ltypeInd = data.lineType;
    m.buildingMaterial = data.cutMaterial;
    m.cutFillPen = data.cutFillPen;
    m.cutFillBackgroundPen = data.cutFillBackgroundPen;
    // Together with the next line: 0 overrides neither pen, 1 the fill pen, 2 the background pen,
    // 3 and above both.
    m.overrideCutFillPen = data.penOverrides == 1 || data.penOverrides >= 3;
    m.overrideCutFillBackgroundPen = data.penOverrides >= 2;
    m.sectContPen = data.cutFillContourPen;
    m.topMat = data.topMaterial;
    m.sideMat = data.sideMaterial;
    m.botMat = data.bottomMaterial;
    m.overrideTopMat = data.topMaterialOverride == 1;
    m.overrideSideMat = data.sideMaterialOverride == 1;
    m.overrideBotMat = data.bottomMaterialOverride == 1;
    m.showLines = data.triangles2D;
    m.smoothness = data.triangles3D == 1 ? kSmoothRidges : 0;
}

bool LinkTerrainMesh(API_Element& mesh)
{
    // The GUID and stamp are copied from the header as passed in, so the caller must hand over a
    // header read after the last change to the mesh.
    UserData link;
    link.terrainGuid = mesh.header.guid;
    link.terrainStamp = QM_Long(mesh.header.modiStamp);
    link.offsetX = gOffset.x;
    link.offsetY = gOffset.y;
    link.meshLevel = mesh.mesh().level;
    return link.LinkEntity(Entity_Terrain, mesh.header);
}

bool TerrainCls::CreateObj(double const& offset, API_Element& mesh, API_ElementMemo& memo)
{
    // Both outputs start from zero, so handles not allocated below are null when the memo is
    // disposed.
    std::memset(&mesh, 0, sizeof mesh);
    std::memset(&memo, 0, sizeof memo);
    mesh.header.typeID = API_MeshID;
    if (ACAPI_Element_GetDefaults(&mesh, nullptr) != NoError)
        return false;

    const StoryLevel story = CurrentStoryLevel();
    // A level near the end of the doubles would make a mesh nobody can reach.
    if (!story.found)
        return false;
    API_MeshType& m = mesh.mesh();
    mesh.header.floorInd = story.story;
    ApplyTerrainSettings(data, mesh);
    m.skirt = kSkirtShown;
    // The mesh level counts from its story, so subtracting the elevation makes the point heights
    // count from project zero. With the story at 3 and offset 0.5 the level is -3.5, and a point
    // of height 10 ends up at 3 - 3.5 + 10 = 9.5.
    m.level = -story.elevation - offset;

    // Level lines: chains of consecutive touching segments, then the free points.
    std::vector<API_Coord3D> levelCoords;
    // Holds the running coordinate count at the end of each line. Segments A-B, B-C and D-E give
    // the coordinates A, B, C, D, E and the ends 3 and 5; a free point F after them adds the end
    // 6.
    std::vector<Int32> levelEnds;
    for (QM_Long i = 0; i < constraints.count; ++i) {
        const TerrainSegment& s = At(constraints, i);
        // Only neighbours in list order are compared, end to begin, so touching segments that are
        // listed apart or run the other way start a new chain.
        const bool continues = i > 0 && Same(Plan(At(constraints, i - 1).end), Plan(s.begin), kTerrainCoincidence);
        if (!continues) {
            if (i > 0) {
                levelCoords.push_back(At(constraints, i - 1).end);
                levelEnds.push_back(Int32(levelCoords.size()));
            }
        }
        // Only the begin is stored, so a shared vertex appears once. The end follows when the
        // chain breaks or after the loop.
        levelCoords.push_back(s.begin);
    }
    // The last chain has no following segment to close it.
    if (constraints.count > 0) {
        levelCoords.push_back(At(constraints, constraints.count - 1).end);
        levelEnds.push_back(Int32(levelCoords.size()));
    }
    // Points not flagged as used become level lines of a single coordinate.
    for (QM_Long k = 0; k < points.count; ++k)
        if (!At(pointUsed, k)) {
            levelCoords.push_back(At(points, k));
            levelEnds.push_back(Int32(levelCoords.size()));
        }

    const QM_Long n = outline.count;
    const QM_Long levels = QM_Long(levelCoords.size());
    // The host counts polygon coordinates from 1, hence one entry more than there are vertices.
    // The vertex IDs and heights run parallel to them.
    memo.coords = NewArray<API_Coord>(n + 1);
    memo.pends = NewArray<Int32>(2);
    memo.vertexIDs = NewArray<UInt32>(n + 1);
    memo.meshPolyZ = NewArray<double>(n + 1);
    if (levels > 0) {
        memo.meshLevelCoords = NewArray<API_MeshLevelCoord>(levels);
        memo.meshLevelEnds = NewArray<Int32>(QM_Long(levelEnds.size()));
    }
    // One test covers the whole set, and disposing the memo releases whichever handles were
    // obtained. Without level points those two handles stay null by intent.
    if (!memo.coords || !memo.pends || !memo.vertexIDs || !memo.meshPolyZ ||
        (levels > 0 && (!memo.meshLevelCoords || !memo.meshLevelEnds))) {
        ACAPI_DisposeElemMemoHdls(&memo);
        return false;
    }
    double lowest = kTerrainHuge;
    (*memo.pends)[0] = 0;
    (*memo.pends)[1] = Int32(n);
    (*memo.vertexIDs)[0] = UInt32(n - 1);
    // The closing vertex repeats the ID of the first, and entry 0 holds the highest ID in use. A
    // square with n = 5 gets 4 in entry 0, then 1, 2, 3, 4, 1.
    for (QM_Long i = 1; i <= n; ++i) {
        const API_Coord3D& v = At(outline, i - 1);
        (*memo.coords)[i] = Plan(v);
        (*memo.meshPolyZ)[i] = v.z;
        (*memo.vertexIDs)[i] = i == n ? 1 : UInt32(i);
        lowest = std::min(lowest, v.z);
    }
    for (QM_Long i = 0; i < levels; ++i) {
        (*memo.meshLevelCoords)[i].c = levelCoords[std::size_t(i)];
        (*memo.meshLevelCoords)[i].vertexID = Int32(i);
        lowest = std::min(lowest, levelCoords[std::size_t(i)].z);
    }
    for (std::size_t i = 0; i < levelEnds.size(); ++i)
        (*memo.meshLevelEnds)[i] = levelEnds[i];
    m.poly.nCoords = Int32(n);
    m.poly.nSubPolys = 1;
    m.poly.nArcs = 0;
    m.levelLines.nCoords = Int32(levels);
    m.levelLines.nSubLines = Int32(levelEnds.size());

    // Puts the skirt's lower edge one unit below the lowest height of outline and level points:
    // lowest -2 gives 3, lowest 4 gives -3.
    m.skirtLevel = 1.0 - lowest;
    Mesh skirt;
    bool skirtChanged = false;
    if (!skirt.CheckSkirtLevel(mesh, &lowest, skirtChanged)) {
        ACAPI_DisposeElemMemoHdls(&memo);
        return false;
    }
    m.useLocalMat = false;

    // The non-throwing form returns null on failure, so the handles already in the memo can be
    // disposed. From here the string belongs to the memo.
    memo.elemInfoString = new (std::nothrow) GS::UniString(QM_ToUniString(data.name));
    if (!memo.elemInfoString) {
        ACAPI_DisposeElemMemoHdls(&memo);
        return false;
    }
    gIsCreating = true;
    // The memo is not disposed on this path; CreateFromOutline holds it in a MemoGuard.
    if (QM_Element::Create(mesh, &memo, false) != NoError) {
        gIsCreating = false;
        return false;
    }
    (void)QM_Selection::SelectPriv(mesh.header, true);  // an unselected terrain is still a terrain
    (void)ACAPI_Element_AttachObserver(mesh.header.guid);
    // Read again because the steps since creation may have changed the header, and LinkTerrainMesh
    // stores its stamp. If the reading fails, the header from the creation is used.
    API_Element now{};
    now.header.guid = mesh.header.guid;
    if (ACAPI_Element_Get(&now) == NoError)
        mesh.header = now.header;
    if (!LinkTerrainMesh(mesh))
        return false;
    // Set only once the link record is written, so a mesh without one is not taken for the
    // command's result.
    created = mesh.header.guid;
    QM_Dialog::ShowAlert(kCreatedAlert, QM_String(), Str(kHeaderStrings, kCreatedText), QM_String());
    return true;
}

// --- Commands ------------------------------------------------------------------------------------

CodeErrs TerrainCls::CreateFromOutline(API_Element& fill)
{
    UserData link;
    if (!link.IsEntity(Entity_Outline, fill.header, false))
        return Err_NoOutline;
    QM_List<API_Coord3D> list;
    if (!CosFromHatch(fill.header, list))
        return Err_ObjectModifyCreate;
    // Compared inside the command to learn whether vertices were removed, in which case the fill
    // has to be made anew.
    const QM_Long read = list.count;
    RemoveCosNoPointEntities(list);
    if (list.count < kFewestClosedVertices)
        return Err_OutlineTooFewNodes;
    data = gMain.terrainData;

    TerrainContour contour;
    // Called before the dialog, which shows the height range, and also the step that collects the
    // outline and its points.
    GetMinMaxZ(list, contour.lowest, contour.highest);
    gDlgCmd = 2;
    double offset = 0;
    if (DlgHandleExit(1, -1, &offset, &contour))
        return Err_None;
    // The contour settings are kept aside here and used at the very end, once the mesh exists.
    ContourLineCls depth;
    depth.data = contour.data;
    std::copy(std::begin(contour.changed), std::end(contour.changed), std::begin(depth.chg.flags));
    depth.depthApply = contour.depth;
    gMain.terrainData = data;
    (void)ACAPI_Element_Select(nullptr, 0, false);  // a selection left does no harm

    // The story must be known before anything changes: its elevation places the mesh.
    if (!CurrentStoryLevel().found)
        return Err_ObjectModifyCreate;

    // Starts as failure, so the early returns in the lambda need no code of their own unless they
    // report something more exact.
    CodeErrs result = Err_ObjectModifyCreate;
    (void)FeatureCommand([&] {
        if (list.count != read) {
            // The old fill's attributes and name are gathered before it is deleted. The new fill
            // is a different element and needs its own outline record.
            HatchData hatch;
            hatch.story = fill.header.floorInd;
            hatch.layer = fill.header.layer;
            hatch.contourPen = fill.hatch().contPen;
            hatch.fillPen = fill.hatch().fillPen;
            hatch.backgroundPen = fill.hatch().fillBGPen;
            hatch.fillPattern = short(fill.hatch().fillInd);
            hatch.lineType = short(fill.hatch().ltypeInd);
            hatch.name = QM_Element::GetInfoString(fill);
            GS::Array<API_Guid> old;
            old.Push(fill.header.guid);
            if (ACAPI_Element_Delete(old) != NoError)
                return false;
            API_Element made{};
            if (!CreateHatchSimple(list, hatch, made))
                return false;
            UserData empty;
            if (!empty.LinkEntity(Entity_Outline, made.header))
                return false;
        }
        // The height range collected the points on this outline, and nothing has moved them
        // since: the outline's heights and the mesh points are those.
        if (!collectedAll) {
            result = Err_OutlineCornersWithoutPoints;
            return false;
        }
        // The order is required: the segments found here are snapped next, and CreateObj reads the
        // snapped segments together with pointUsed.
        ConstrsInsideOutline();
        PointsOfConstraints();
        API_Element mesh{};
        MemoGuard memo;
        if (CreateObj(offset, mesh, memo.memo))
            result = Err_None;
        return result == Err_None;
    });
    if (result != Err_None)
        return result;
    // The mesh variable of the lambda is gone, so the element is fetched by the GUID that
    // CreateObj left in `created`.
    API_Element mesh{};
    mesh.header.guid = created;
    if (ACAPI_Element_Get(&mesh) != NoError)
        return Err_ObjectModifyCreate;
    // Its code becomes the result of the whole command, although the terrain already exists by
    // then.
    return depth.CreateDepthWithTe(mesh);
}

void TerrainCls::Default()
{
    // Runs the dialog in mode 0, without offset or contour; the project's terrain settings are
    // replaced only after OK.
    gDlgCmd = 1;
    data = gMain.terrainData;
    if (!DlgHandleExit(0, -1, nullptr, nullptr))
        gMain.terrainData = data;
}

bool TerrainCls::DlgHandleExit(short mode, long const& libInd, double* offset, TerrainContour* contour)
{
    if (offset)
        *offset = 0;
    // Defaults and creation start from the project's contour settings, the edit modes from the
    // caller's if it passed them.
    ContourLineData copy = mode <= 1 || !contour ? gMain.contourLineData : contour->data;
    const ContourLineData startCopy = copy;
    double lowest = contour ? contour->lowest : 0;
    double highest = contour ? contour->highest : 0;
    short depth = mode == 3 && contour ? contour->depth : 0;
    // Switching layouts writes into `data`, so Cancel needs this copy to undo it.
    const TerrainData original = data;
    CTerrainDlg compact;
    TerrainDlg extended;
    bool extendedConfirmed = false;
    const bool confirmed = DlgSwitchLoop(
        compact, extended,
        [&](bool onCompact) {
            if (onCompact)
                return compact.ShowDialog(&data, &copy, mode, libInd, &lowest, &highest, &depth);
            extendedConfirmed = extended.ShowDialog(&data, &copy, mode, libInd);
            return extendedConfirmed;
        },
        [&](bool fromCompact) {
            // The layout being left hands its working values over, so the other one opens with the
            // edits made so far. The offset is held by the extended layout alone and waits in
            // *offset while the compact one is shown.
            if (fromCompact) {
                data = compact.work;
                copy = compact.contour;
                extended.offset = offset ? *offset : 0;
            } else {
                data = extended.work;
                if (offset)
                    *offset = extended.offset;
            }
        });
    if (!confirmed) {
        data = original;
        return true;
    }
    // The contour flags are read from the compact dialog below whichever layout was confirmed, so
    // here it is given the final record and told to fill them. The offset has not passed through a
    // switch and is fetched as well.
    if (extendedConfirmed) {
        compact.contourRecord = &copy;
        compact.FillChgItems();
        if (offset)
            *offset = extended.offset;
    }
    DlgFlagChanges(original, data, changed);
    gMain.contourLineData = copy;
    // The defaults mode hands no contour settings back, though they are stored for the project
    // above.
    if (mode >= 1 && contour) {
        contour->data = copy;
        for (short k = 0; k < kContourFlags; ++k)
            contour->changed[k] = compact.contourChanged[k];
        // A value changed before a switch and confirmed in the other layout stays marked.
        contour->changed[12] |= copy.useMeanLevel1 != startCopy.useMeanLevel1;
        contour->changed[13] |= copy.useMeanLevel2 != startCopy.useMeanLevel2;
        // The comparison is with the values from before the first layout. A depthMin of 2 set to
        // 5, then confirmed after a switch, still differs from 2 and raises flag 14; the |= can
        // add marks but not remove one.
        contour->changed[14] |= DlgDiffers(copy.depthMin, startCopy.depthMin);
        contour->changed[15] |= DlgDiffers(copy.meanLevel1, startCopy.meanLevel1);
        contour->changed[16] |= DlgDiffers(copy.meanLevel2, startCopy.meanLevel2);
        contour->changed[17] |= DlgDiffers(copy.depthMax, startCopy.depthMax);
        contour->depth = depth;
    }
    return false;
}
