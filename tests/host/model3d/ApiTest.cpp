// The 3D model through the host's API, read the way the add-on reads it: the
// slab-with-hole cut, the bodies' components, bounds, quantities, solid links
// and their order, library-part operators and saving the model as a part.
#include "API/Database.h"
#include "API/LibPart.h"
#include "API/Model3D.h"
#include "API/Notify.h"
#include "API/Selection.h"
#include "FaultLoop.h"
#include "GS/GSMemory.h"
#include "Handles.h"
#include "IO/Location.h"
#include "Project.h"
#include "Session.h"
#include "SessionLibrary.h"
#include "StandIns.h"
#include "TestParts.h"
#include "model3d/ElementModels.h"

#include "ExactColumns.h"
#include "OverlayExamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iomanip>
#include <map>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using kvtest::HandleOf;

GSErrCode Command(const std::function<GSErrCode()>& body)
{
    return ACAPI_CallUndoableCommand(GS::UniString("Test"), body);
}

struct Plane {
    double a, b, c;
    double operator()(double x, double y) const { return a * x + b * y + c; }
};

// A mesh through the API: one outline (open list, closed here), level lines
// of one or more points, z relative to the mesh's reference plane.
struct MeshSpec {
    std::vector<API_Coord3D> outline;
    std::vector<std::vector<API_Coord3D>> levelLines;
    double level = 0.0;
    double skirtLevel = 1.0;
    Int16 story = 0;
};

GSErrCode CreateMesh(const MeshSpec& shape, API_Guid& guid)
{
    API_Element e{};
    e.header.typeID = API_MeshID;
    if (GSErrCode err = ACAPI_Element_GetDefaults(&e, nullptr))
        return err;
    e.header.floorInd = shape.story;
    std::vector<API_Coord> coords{{0, 0}};
    std::vector<double> z{0};
    for (const API_Coord3D& c : shape.outline)
        coords.push_back({c.x, c.y}), z.push_back(c.z);
    coords.push_back(coords[1]), z.push_back(z[1]);
    std::vector<API_MeshLevelCoord> level;
    std::vector<Int32> ends;
    for (const auto& line : shape.levelLines) {
        for (const API_Coord3D& c : line)
            level.push_back({c, Int32(level.size()), 0});
        ends.push_back(Int32(level.size()));
    }
    e.mesh().poly = {Int32(coords.size() - 1), 1, 0};
    e.mesh().levelLines = {Int32(level.size()), Int32(ends.size())};
    e.mesh().level = shape.level;
    e.mesh().skirtLevel = shape.skirtLevel;
    API_ElementMemo memo{};
    memo.coords = HandleOf(coords);
    memo.pends = HandleOf<Int32>({0, Int32(coords.size() - 1)});
    memo.meshPolyZ = HandleOf(z);
    if (!level.empty()) {
        memo.meshLevelCoords = HandleOf(level);
        memo.meshLevelEnds = HandleOf(ends);
    }
    GSErrCode err = Command([&] { return ACAPI_Element_Create(&e, &memo); });
    ACAPI_DisposeElemMemoHdls(&memo);
    guid = e.header.guid;
    return err;
}

API_Element Read(const API_Guid& guid)
{
    API_Element e{};
    e.header.guid = guid;
    EXPECT_EQ(NoError, ACAPI_Element_Get(&e));
    return e;
}

// A point of a sampled list: plan point, the height written, a status code.
struct Sample {
    double x, y, z;
    Int32 status;
};

// The slab that samples the mesh: the box's rectangle with the points as its
// hole (status 2 left out), from 1 below the box to 101 above it.
GSErrCode CreateSlab(const API_Element& mesh, const std::vector<Sample>& hole, const API_Box3D& box, API_Element& slab)
{
    std::memset(&slab, 0, sizeof slab);
    slab.header.typeID = API_SlabID;
    if (GSErrCode err = ACAPI_Element_GetDefaults(&slab, nullptr))
        return err;
    std::vector<API_Coord> coords{{0, 0},
                                  {box.xMin, box.yMin},
                                  {box.xMin, box.yMax},
                                  {box.xMax, box.yMax},
                                  {box.xMax, box.yMin},
                                  {box.xMin, box.yMin}};
    for (const Sample& s : hole)
        if (s.status != 2)
            coords.push_back({s.x, s.y});
    API_StoryInfo stories{};
    if (GSErrCode err = ACAPI_Environment_GetStorySettings(&stories))
        return err;
    double storyLevel = std::numeric_limits<double>::quiet_NaN();
    for (Int16 i = 0; i <= stories.lastStory - stories.firstStory; ++i)
        if ((*stories.data)[i].index == mesh.header.floorInd)
            storyLevel = (*stories.data)[i].level;
    BMKillHandle(reinterpret_cast<GSHandle*>(&stories.data));
    if (std::isnan(storyLevel))
        return APIERR_GENERAL;
    slab.header.floorInd = mesh.header.floorInd;
    slab.header.layer = 1;
    slab.slab().poly = {Int32(coords.size() - 1), 2, 0};
    slab.slab().thickness = std::fabs(box.zMax - box.zMin) + 102;
    slab.slab().level = box.zMax + 101 - storyLevel;
    API_ElementMemo memo{};
    memo.coords = HandleOf(coords);
    memo.pends = HandleOf<Int32>({0, 5, Int32(coords.size() - 1)});
    GSErrCode err = ACAPI_Element_Create(&slab, &memo);
    ACAPI_DisposeElemMemoHdls(&memo);
    return err;
}

// Every vertex of the mesh's model but the last of each body.
GSErrCode TriVerts(const API_Element& mesh, std::vector<API_Coord3D>& verts)
{
    verts.clear();
    API_ElemInfo3D info{};
    if (GSErrCode err = ACAPI_Element_Get3DInfo(mesh.header, &info))
        return err;
    for (Int32 b = info.fbody; b <= info.lbody; ++b) {
        API_Component3D c{};
        c.header = {API_BodyID, b};
        if (GSErrCode err = ACAPI_3D_GetComponent(&c))
            return err;
        const Int32 n = c.body.nVert;
        for (Int32 v = 1; v <= n; ++v) {
            c.header = {API_VertID, v};
            if (GSErrCode err = ACAPI_3D_GetComponent(&c))
                return err;
            verts.push_back({c.vert.x, c.vert.y, c.vert.z});
        }
        if (n > 0)
            verts.pop_back();
    }
    return NoError;
}

// Surface vertices (the floor, at the lowest height, dropped) and their range.
void LessHighLevel(std::vector<API_Coord3D>& verts, double& lo, double& hi)
{
    double lowest = std::numeric_limits<double>::max();
    for (const auto& v : verts)
        lowest = std::min(lowest, v.z);
    std::vector<API_Coord3D> kept;
    for (const auto& v : verts)
        if (std::fabs(v.z - lowest) >= 1e-7)
            kept.push_back(v);
    verts = kept;
    lo = hi = 0.0;
    if (kept.empty())
        return;
    lo = std::numeric_limits<double>::max(), hi = -lo;
    for (const auto& v : kept)
        lo = std::min(lo, v.z), hi = std::max(hi, v.z);
}

double HeightAt(const std::vector<API_Coord3D>& verts, double x, double y, double fallback)
{
    double z = -std::numeric_limits<double>::max();
    bool found = false;
    for (const auto& v : verts)
        if (std::fabs(v.x - x) < 1e-7 && std::fabs(v.y - y) < 1e-7)
            z = std::max(z, v.z), found = true;
    return found ? z : fallback;
}

// Heights of separate points, one small square hole each, as the add-on
// samples them; every slab made is deleted at the end.
bool HeightsPoly2(const API_Guid& meshGuid, std::vector<Sample>& pts)
{
    API_Element mesh{};
    mesh.header.guid = meshGuid;
    if (ACAPI_Element_Get(&mesh) != NoError)
        return false;
    API_Box3D box{};
    if (ACAPI_Database_CalcBounds(&mesh.header, &box) != NoError)
        return false;
    box.xMin -= 200, box.yMin -= 200, box.xMax += 200, box.yMax += 200;
    std::vector<API_Guid> made;
    bool ok = true;
    for (Sample& p : pts) {
        const std::vector<Sample> square = {{p.x, p.y, 0, 15},
                                            {p.x + 0.5, p.y, 0, 15},
                                            {p.x + 0.5, p.y - 0.5, 0, 15},
                                            {p.x, p.y - 0.5, 0, 15},
                                            {p.x, p.y, 0, -1}};
        API_Element slab{};
        if (Command([&] { return CreateSlab(mesh, square, box, slab); }) != NoError) {
            ok = false;
            break;
        }
        made.push_back(slab.header.guid);
        const GSErrCode link = Command(
            [&] { return ACAPI_Element_SolidLink_Create(meshGuid, slab.header.guid, APISolid_SubstDown, 1); });
        if (link != NoError && link != APIERR_LINKEXIST) {
            ok = false;
            break;
        }
        std::vector<API_Coord3D> verts;
        if (TriVerts(mesh, verts) != NoError) {
            ok = false;
            break;
        }
        double lo, hi;
        LessHighLevel(verts, lo, hi);
        p.z = HeightAt(verts, p.x, p.y, lo);
        if (Command([&] { return ACAPI_Element_SolidLink_Remove(meshGuid, slab.header.guid); }) != NoError) {
            ok = false;
            break;
        }
    }
    if (!made.empty()) {
        GS::Array<API_Guid> list;
        for (const API_Guid& g : made)
            list.Push(g);
        // The clean-up must not be refused by a fault meant for the sampling.
        kvhost::CurrentSession().ClearFailures();
        EXPECT_EQ(NoError, Command([&] { return ACAPI_Element_Delete(list); }));
    }
    return ok;
}

// Heights of a closed contour through one slab whose hole is the contour.
bool HeightsPoly(const API_Guid& meshGuid, std::vector<Sample>& pts, std::vector<API_Coord3D>* all = nullptr)
{
    API_Element mesh = Read(meshGuid);
    API_Box3D box{};
    if (ACAPI_Database_CalcBounds(&mesh.header, &box) != NoError)
        return false;
    box.xMin -= 200, box.yMin -= 200, box.xMax += 200, box.yMax += 200;
    API_Element slab{};
    if (Command([&] { return CreateSlab(mesh, pts, box, slab); }) != NoError)
        return false;
    bool ok = Command([&] {
                  return ACAPI_Element_SolidLink_Create(meshGuid, slab.header.guid, APISolid_SubstDown, 1);
              }) == NoError;
    std::vector<API_Coord3D> verts;
    ok = ok && TriVerts(mesh, verts) == NoError;
    if (ok && all)
        *all = verts;
    if (ok) {
        double lo, hi;
        LessHighLevel(verts, lo, hi);
        for (std::size_t i = 0; i + 1 < pts.size(); ++i)
            pts[i].z = HeightAt(verts, pts[i].x, pts[i].y, lo);
        pts.back().z = pts.front().z;
    }
    GS::Array<API_Guid> list;
    list.Push(slab.header.guid);
    EXPECT_EQ(NoError, Command([&] { return ACAPI_Element_Delete(list); }));
    return ok;
}

double Volume(const API_Guid& guid, GSErrCode* errOut = nullptr)
{
    API_QuantityPar par{1e-5};
    API_ElementQuantity q{}, mask{};
    ACAPI_ELEMENT_QUANTITY_MASK_CLEAR(mask);
    ACAPI_ELEMENT_QUANTITY_MASK_SET(mask, mesh, volume);
    q.mesh.volume = -12345;
    const GSErrCode err = ACAPI_Element_GetQuantities(guid, &par, &q, &mask);
    if (errOut)
        *errOut = err;
    else
        EXPECT_EQ(NoError, err);
    return q.mesh.volume;
}

// A whole body read through the components.
struct ReadBody {
    std::vector<API_VertType> verts;
    std::vector<API_EdgeType> edges;
    std::vector<API_PgonType> pgons;
    std::vector<Int32> pedges;
};

std::vector<ReadBody> ReadBodies(const API_Guid& guid)
{
    std::vector<ReadBody> out;
    API_ElemInfo3D info{};
    API_Elem_Head head{};
    head.guid = guid;
    EXPECT_EQ(NoError, ACAPI_Element_Get3DInfo(head, &info));
    for (Int32 b = info.fbody; b <= info.lbody; ++b) {
        ReadBody rb;
        API_Component3D c{};
        c.header = {API_BodyID, b};
        EXPECT_EQ(NoError, ACAPI_3D_GetComponent(&c));
        const API_BodyType body = c.body;
        EXPECT_EQ(body.elemGuid, guid);
        for (Int32 i = 1; i <= body.nVert; ++i) {
            c.header = {API_VertID, i};
            EXPECT_EQ(NoError, ACAPI_3D_GetComponent(&c));
            rb.verts.push_back(c.vert);
        }
        for (Int32 i = 1; i <= body.nEdge; ++i) {
            c.header = {API_EdgeID, i};
            EXPECT_EQ(NoError, ACAPI_3D_GetComponent(&c));
            rb.edges.push_back(c.edge);
        }
        for (Int32 i = 1; i <= body.nPgon; ++i) {
            c.header = {API_PgonID, i};
            EXPECT_EQ(NoError, ACAPI_3D_GetComponent(&c));
            rb.pgons.push_back(c.pgon);
        }
        for (Int32 i = 1; i <= body.nPedg; ++i) {
            c.header = {API_PedgID, i};
            EXPECT_EQ(NoError, ACAPI_3D_GetComponent(&c));
            rb.pedges.push_back(c.pedg.pedg);
        }
        c.header = {API_VertID, body.nVert + 1};
        EXPECT_EQ(APIERR_BADINDEX, ACAPI_3D_GetComponent(&c));
        out.push_back(std::move(rb));
    }
    return out;
}

// The polygons of a body as rings of points, each ending on its first point.
std::vector<std::vector<API_VertType>> Rings(const ReadBody& b)
{
    std::vector<std::vector<API_VertType>> out;
    for (const API_PgonType& pg : b.pgons) {
        std::vector<API_VertType> ring;
        for (Int32 pe = pg.fpedg; pe <= pg.lpedg; ++pe) {
            const Int32 e = b.pedges[std::size_t(pe - 1)];
            const API_EdgeType& ed = b.edges[std::size_t(std::abs(e) - 1)];
            const Int32 from = e > 0 ? ed.vert1 : ed.vert2, to = e > 0 ? ed.vert2 : ed.vert1;
            if (pe == pg.fpedg)
                ring.push_back(b.verts[std::size_t(from - 1)]);
            ring.push_back(b.verts[std::size_t(to - 1)]);
        }
        out.push_back(ring);
    }
    return out;
}

double PlanArea(const std::vector<API_VertType>& ring)
{
    double a = 0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        a += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
    return 0.5 * a;
}

// A flat mesh over the square [0, 10]^2 at height z, floor at z - skirt... as
// the reference plane places it.
MeshSpec FlatSquare(double z, double size = 10.0)
{
    MeshSpec s;
    s.outline = {{0, 0, z}, {size, 0, z}, {size, size, z}, {0, size, z}};
    return s;
}

GSErrCode CreateObject(Int32 libInd, double x, double y, double level, double angle, API_Guid& guid)
{
    API_Element e{};
    e.header.typeID = API_ObjectID;
    if (GSErrCode err = ACAPI_Element_GetDefaults(&e, nullptr))
        return err;
    e.object().libInd = libInd;
    e.object().pos = {x, y};
    e.object().level = level;
    e.object().angle = angle;
    GSErrCode err = Command([&] { return ACAPI_Element_Create(&e, nullptr); });
    guid = e.header.guid;
    return err;
}

GSErrCode Link(const API_Guid& target, const API_Guid& op, API_SolidOperationID operation, UInt32 flags = 1)
{
    return Command([&] { return ACAPI_Element_SolidLink_Create(target, op, operation, flags); });
}

GSErrCode Unlink(const API_Guid& target, const API_Guid& op)
{
    return Command([&] { return ACAPI_Element_SolidLink_Remove(target, op); });
}

// A square of side s at (x, y) as flat stand-in triangles at height z.
std::vector<API_Coord3D> FlatSquareBody(double x, double y, double s, double z)
{
    return {{x, y, z}, {x + s, y, z}, {x + s, y + s, z}, {x, y, z}, {x + s, y + s, z}, {x, y + s, z}};
}

// ---------------------------------------------------------------------------

// The cut of the slab with a hole leaves the terrain inside the hole; on a
// planar mesh every sampled height is the plane's, whatever the triangulation.
TEST(Model3dApi, PlanarMeshGivesExactHeightsThroughTheSlabCut)
{
    kvhost::Session s;
    kvhost::SetStories({{0, 0.0, "Ground"}, {1, 3.5, "First"}}, 0);
    const Plane plane{0.013, -0.021, 47.25};
    MeshSpec shape;
    // A non-convex outline with level points and a level line, all on the plane.
    for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {60, 0}, {60, 25}, {30, 20}, {35, 50}, {0, 45}})
        shape.outline.push_back({x, y, plane(x, y)});
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(1, 19);
    for (int i = 0; i < 40; ++i) {
        const double x = u(rng), y = u(rng);
        shape.levelLines.push_back({{x, y, plane(x, y)}});
    }
    shape.levelLines.push_back({{2, 30, plane(2, 30)}, {20, 40, plane(20, 40)}, {25, 30, plane(25, 30)}});
    shape.level = -1.25;
    shape.skirtLevel = 60;
    shape.story = 1;
    API_Guid mesh;
    ASSERT_EQ(NoError, CreateMesh(shape, mesh));
    const double base = 3.5 - 1.25;

    std::vector<Sample> pts;
    std::uniform_real_distribution<double> ux(0.5, 59.5), uy(0.5, 44.5);
    while (pts.size() < 60) {
        const double x = ux(rng), y = uy(rng);
        // Inside the outline with the whole sampling square (its corners are cut).
        if ((x > 30 && y > 19) || (x < 34 && y > 44))
            continue;
        pts.push_back({x, y, 0, 15});
    }
    pts.push_back({0, 45, 0, 15});  // a polygon vertex
    pts.push_back({0, 20, 0, 15});  // on the boundary
    ASSERT_TRUE(HeightsPoly2(mesh, pts));
    for (const Sample& p : pts)
        EXPECT_NEAR(p.z, plane(p.x, p.y) + base, 1e-9) << p.x << ", " << p.y;

    // One slab whose hole is a contour: a height at each contour point.
    std::vector<Sample> contour = {{5, 5, 0, 15}, {25, 7, 0, 15}, {12.5, 17.25, 0, 15}, {5, 5, 0, -1}};
    std::vector<API_Coord3D> all;
    ASSERT_TRUE(HeightsPoly(mesh, contour, &all));
    for (const Sample& p : contour)
        EXPECT_NEAR(p.z, plane(p.x, p.y) + base, 1e-9);
    // The column under the hole: surface and floor at every contour point.
    for (std::size_t i = 0; i + 1 < contour.size(); ++i) {
        int atPoint = 0;
        for (const auto& v : all)
            if (std::fabs(v.x - contour[i].x) < 1e-7 && std::fabs(v.y - contour[i].y) < 1e-7) {
                ++atPoint;
                EXPECT_TRUE(std::fabs(v.z - (plane(v.x, v.y) + base)) < 1e-9 || std::fabs(v.z - (base - 60)) < 1e-9);
            }
        EXPECT_EQ(atPoint, 2);
    }
    GS::Array<API_Guid> ops;
    ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperators(mesh, &ops));
    EXPECT_TRUE(ops.IsEmpty());
    EXPECT_EQ(kvhost::AllElements().size(), 1u);  // no slab stays
}

// A level line is a fixed edge: a ridge along it keeps its own heights, and
// the body has an edge between its ends.
TEST(Model3dApi, LevelLineIsAnEdgeOfTheSurface)
{
    kvhost::Session s;
    MeshSpec shape = FlatSquare(0.0, 20.0);
    // A ridge across the square whose ends lie far from each other's
    // Delaunay neighbourhood: without the fixed edge the points beside it would win.
    shape.levelLines = {{{2, 10, 6}, {18, 10.5, 8}}, {{10, 9, 0}}, {{10, 11.5, 0}}};
    API_Guid mesh;
    ASSERT_EQ(NoError, CreateMesh(shape, mesh));
    const auto bodies = ReadBodies(mesh);
    ASSERT_EQ(bodies.size(), 1u);
    const ReadBody& b = bodies[0];
    bool found = false;
    for (const API_EdgeType& e : b.edges) {
        const API_VertType& p = b.verts[std::size_t(e.vert1 - 1)];
        const API_VertType& q = b.verts[std::size_t(e.vert2 - 1)];
        auto is = [](const API_VertType& v, double x, double y, double z) {
            return v.x == x && v.y == y && std::fabs(v.z - z) < 1e-12;
        };
        if ((is(p, 2, 10, 6) && is(q, 18, 10.5, 8)) || (is(q, 2, 10, 6) && is(p, 18, 10.5, 8)))
            found = true;
    }
    EXPECT_TRUE(found);
    // A point on the line gets the line's height.
    std::vector<Sample> pts = {{10, 10.25, 0, 15}, {6, 10.125, 0, 15}};
    ASSERT_TRUE(HeightsPoly2(mesh, pts));
    EXPECT_NEAR(pts[0].z, 7.0, 1e-9);
    EXPECT_NEAR(pts[1].z, 6.5, 1e-9);
}

// Points off the mesh: nothing of the mesh under the square gives no body
// at all; a square reaching onto the mesh gives surface vertices, none on the point.
TEST(Model3dApi, PointOffTheMeshGetsNoSurfaceVertex)
{
    kvhost::Session s;
    MeshSpec shape = FlatSquare(0.0);
    shape.outline[2].z = 4.0;  // (10, 10) higher: a tilted surface
    API_Guid mesh;
    ASSERT_EQ(NoError, CreateMesh(shape, mesh));
    std::vector<Sample> pts = {{30, 30, -1, 15}, {-0.25, 5, -1, 15}, {7, 7, -1, 15}};
    ASSERT_TRUE(HeightsPoly2(mesh, pts));
    EXPECT_EQ(pts[0].z, 0.0);  // no surface vertex at all
    // Only the part of the square on the mesh is left; its lowest surface point.
    EXPECT_NEAR(pts[1].z, 0.0, 1e-9);
    EXPECT_GT(pts[2].z, 0.0);

    // The cut by a slab whose hole lies off the mesh leaves no body.
    API_Element m = Read(mesh);
    API_Box3D box{};
    ASSERT_EQ(NoError, ACAPI_Database_CalcBounds(&m.header, &box));
    API_Element slab{};
    const std::vector<Sample> hole = {{30, 30, 0, 15}, {31, 30, 0, 15}, {31, 31, 0, 15}, {30, 30, 0, -1}};
    ASSERT_EQ(NoError, Command([&] { return CreateSlab(m, hole, {-200, -200, -2, 210, 210, 5}, slab); }));
    ASSERT_EQ(NoError, Link(mesh, slab.header.guid, APISolid_SubstDown));
    API_ElemInfo3D info{};
    ASSERT_EQ(NoError, ACAPI_Element_Get3DInfo(m.header, &info));
    EXPECT_GT(info.fbody, info.lbody);
    EXPECT_EQ(APIERR_GENERAL, ACAPI_Database_CalcBounds(&m.header, &box));  // no model, no box
    EXPECT_NEAR(Volume(mesh), 0.0, 1e-12);  // computed: nothing is left
    // A body read before the cut still reads as it was read.
    ASSERT_EQ(NoError, Unlink(mesh, slab.header.guid));
    ASSERT_EQ(NoError, ACAPI_Element_Get3DInfo(m.header, &info));
    ASSERT_EQ(info.fbody, info.lbody);
    API_Component3D c{};
    c.header = {API_BodyID, info.fbody};
    ASSERT_EQ(NoError, ACAPI_3D_GetComponent(&c));
    const Int32 nVert = c.body.nVert;
    ASSERT_EQ(NoError, Link(mesh, slab.header.guid, APISolid_SubstDown));
    c.header = {API_VertID, nVert};
    EXPECT_EQ(NoError, ACAPI_3D_GetComponent(&c));
    c.header = {API_BodyID, info.fbody};
    EXPECT_EQ(APIERR_BADINDEX, ACAPI_3D_GetComponent(&c));  // cut away now
}

// Volumes over a flat floor: the prism under a planar top, on any outline
// and with level points in between.
TEST(Model3dApi, VolumeOverAFlatFloorIsThePrism)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> outline;
        Plane plane;
        double skirt;
    };
    const std::vector<Case> cases = {
        {"flat square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {0, 0, 10}, 2},
        {"tilted L", {{0, 0}, {20, 0}, {20, 5}, {5, 5}, {5, 15}, {0, 15}}, {0.1, -0.2, 30}, 12},
        {"clockwise triangle", {{0, 0}, {0, 9}, {12, 0}}, {-0.05, 0.3, 4}, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvhost::Session s;
        MeshSpec shape;
        double area2 = 0, cx = 0, cy = 0;
        for (std::size_t i = 0; i < c.outline.size(); ++i) {
            auto [x0, y0] = c.outline[i];
            auto [x1, y1] = c.outline[(i + 1) % c.outline.size()];
            const double cr = x0 * y1 - x1 * y0;
            area2 += cr, cx += (x0 + x1) * cr, cy += (y0 + y1) * cr;
            shape.outline.push_back({x0, y0, c.plane(x0, y0)});
        }
        const double area = std::fabs(area2) / 2;
        cx /= 3 * area2, cy /= 3 * area2;
        shape.levelLines = {{{1, 1, c.plane(1, 1)}}, {{2, 3, c.plane(2, 3)}, {3, 1.5, c.plane(3, 1.5)}}};
        shape.skirtLevel = c.skirt;
        shape.level = 0.75;
        API_Guid mesh;
        ASSERT_EQ(NoError, CreateMesh(shape, mesh));
        EXPECT_NEAR(Volume(mesh), area * (c.plane(cx, cy) + c.skirt), 1e-9 * area * 100);
        // Bounds: the outline's extent, from the floor to the highest corner.
        API_Box3D box{};
        API_Element m = Read(mesh);
        ASSERT_EQ(NoError, ACAPI_Database_CalcBounds(&m.header, &box));
        double zMax = -1e300, xMin = 1e300, xMax = -1e300;
        for (const auto& p : shape.outline)
            zMax = std::max(zMax, p.z), xMin = std::min(xMin, p.x), xMax = std::max(xMax, p.x);
        EXPECT_DOUBLE_EQ(box.xMin, xMin);
        EXPECT_DOUBLE_EQ(box.xMax, xMax);
        EXPECT_NEAR(box.zMax, zMax + 0.75, 1e-12);
        EXPECT_NEAR(box.zMin, 0.75 - c.skirt, 1e-12);
        API_ElemInfo3D info{};
        ASSERT_EQ(NoError, ACAPI_Element_Get3DInfo(m.header, &info));
        EXPECT_EQ(std::memcmp(&info.bounds, &box, sizeof box), 0);

        // The body: the last vertex is used by no edge; the surface polygons
        // (none touching the lowest height) cover the outline once.
        const auto bodies = ReadBodies(mesh);
        ASSERT_EQ(bodies.size(), 1u);
        const ReadBody& b = bodies[0];
        std::vector<char> used(b.verts.size(), 0);
        for (const auto& e : b.edges)
            used[std::size_t(e.vert1 - 1)] = used[std::size_t(e.vert2 - 1)] = 1;
        EXPECT_FALSE(used.back());
        EXPECT_EQ(std::count(used.begin(), used.end(), 0), 1);
        double surface = 0;
        for (const auto& ring : Rings(b)) {
            ASSERT_GE(ring.size(), 4u);
            EXPECT_EQ(ring.front().x, ring.back().x);
            EXPECT_EQ(ring.front().y, ring.back().y);
            bool low = false;
            for (const auto& v : ring)
                low |= std::fabs(v.z - box.zMin) < 1e-7;
            if (!low)
                surface += PlanArea(ring);
        }
        EXPECT_NEAR(surface, area, 1e-9);
    }
}

// A library part operator acts through its part's stand-in body.
TEST(Model3dApi, LibraryPartOperatorsActThroughTheirStandIn)
{
    kvhost::Session s;
    kvhost::SetStories({{0, 2.0, "Ground"}}, 0);
    MeshSpec shape = FlatSquare(10.0);  // on a story at 2: surface at 12, floor at 11
    shape.skirtLevel = -9;
    API_Guid mesh;
    ASSERT_EQ(NoError, CreateMesh(shape, mesh));
    const double v0 = 100 * 1.0;
    EXPECT_NEAR(Volume(mesh), v0, 1e-9);

    const Int32 cut = kvtest::MakeEmbeddedPart("KV3_CUT");
    const Int32 fill = kvtest::MakeEmbeddedPart("KV3_FILL");
    const Int32 tree = kvtest::MakeEmbeddedPart("KV3_TREE");
    kvhost::SetStandInBody("KV3_CUT", FlatSquareBody(0, 0, 4, 0));
    kvhost::SetStandInBody("KV3_FILL", FlatSquareBody(0, 0, 2, 0));
    // The cut: a 4 x 4 square turned a quarter round about its placing point.
    API_Guid cutObj, fillObj, treeObj;
    ASSERT_EQ(NoError, CreateObject(cut, 6, 1, 9.25, M_PI / 2, cutObj));  // top at 11.25, footprint [2,6]x[1,5]
    ASSERT_EQ(NoError, Link(mesh, cutObj, APISolid_SubstUp));
    EXPECT_NEAR(Volume(mesh), v0 - 16 * 0.75, 1e-9);
    std::vector<Sample> pts = {{3, 3, 0, 15}, {7, 3, 0, 15}};
    ASSERT_TRUE(HeightsPoly2(mesh, pts));
    EXPECT_NEAR(pts[0].z, 11.25, 1e-9);
    EXPECT_NEAR(pts[1].z, 12.0, 1e-9);

    // The fill raises the surface to its top inside its footprint.
    ASSERT_EQ(NoError, CreateObject(fill, 7, 7, 13, 0, fillObj));  // top at 15 over [7,9]^2
    ASSERT_EQ(NoError, Link(mesh, fillObj, APISolid_Add));
    EXPECT_NEAR(Volume(mesh), v0 - 12 + 4 * 3, 1e-9);
    API_Box3D box{};
    API_Element m = Read(mesh);
    ASSERT_EQ(NoError, ACAPI_Database_CalcBounds(&m.header, &box));
    EXPECT_NEAR(box.zMax, 15.0, 1e-12);
    EXPECT_NEAR(box.zMin, 11.0, 1e-12);

    // A part with no stand-in has no effect, and the journal says so.
    ASSERT_EQ(NoError, CreateObject(tree, 5, 5, 0, 0, treeObj));
    ASSERT_EQ(NoError, Link(mesh, treeObj, APISolid_SubstUp));
    kvhost::CurrentSession().GetJournal().Clear();
    EXPECT_NEAR(Volume(mesh), v0, 1e-9);
    EXPECT_NE(kvhost::CurrentSession().GetJournal().Text().find("\"KV3_TREE\""), std::string::npos)
        << kvhost::CurrentSession().GetJournal().Text();
    // Registering a stand-in later takes effect at once.
    kvhost::SetStandInBody("KV3_TREE", FlatSquareBody(0, 0, 1, 0));
    EXPECT_NEAR(Volume(mesh), v0 - 1, 1e-9);  // its top at 2 lies below the floor: [5,6]^2 is emptied

    // Moving an operator changes the model.
    API_Element obj = Read(fillObj), mask{};
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, level);
    obj.object().level = 12;  // top at 14
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Change(&obj, &mask, nullptr, 0, true); }));
    EXPECT_NEAR(Volume(mesh), v0 - 12 + 4 * 2 - 1, 1e-9);
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_NEAR(Volume(mesh), v0 - 12 + 4 * 3 - 1, 1e-9);
}

// Links act in the order they were made; their records can be read back and
// made again on a copy, which starts with none.
TEST(Model3dApi, LinksActInCreationOrderAndAreRemadeOnACopy)
{
    kvhost::Session s;
    MeshSpec shape = FlatSquare(10.0);
    shape.skirtLevel = 0;  // floor at 0
    API_Guid mesh;
    ASSERT_EQ(NoError, CreateMesh(shape, mesh));
    const Int32 part = kvtest::MakeEmbeddedPart("KV3_BOX");
    kvhost::SetStandInBody("KV3_BOX", FlatSquareBody(0, 0, 4, 0));
    API_Guid cutObj, fillObj;
    ASSERT_EQ(NoError, CreateObject(part, 0, 0, 7, 0, cutObj));   // [0,4]^2 at 7
    ASSERT_EQ(NoError, CreateObject(part, 2, 2, 12, 0, fillObj));  // [2,6]^2 at 12
    ASSERT_EQ(NoError, Link(mesh, cutObj, APISolid_SubstUp, 1));
    ASSERT_EQ(NoError, Link(mesh, fillObj, APISolid_Add, 3));
    // Cut, then fill: the overlap [2,4]^2 ends at 12.
    const double cutThenFill = 1000 - 16 * 3 + 16 * 2 + 4 * 3;
    EXPECT_NEAR(Volume(mesh), cutThenFill, 1e-9);

    // The other order: the overlap ends at 7.
    ASSERT_EQ(NoError, Unlink(mesh, cutObj));
    ASSERT_EQ(NoError, Link(mesh, cutObj, APISolid_SubstUp, 1));
    const double fillThenCut = 1000 - 16 * 3 + 16 * 2 - 4 * 2;
    EXPECT_NEAR(Volume(mesh), fillThenCut, 1e-9);
    ASSERT_TRUE(kvhost::Undo());
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_NEAR(Volume(mesh), cutThenFill, 1e-9);

    // A copy from the element and its memo has no links.
    API_Element copy = Read(mesh);
    API_ElementMemo memo{};
    ASSERT_EQ(NoError, ACAPI_Element_GetMemo(mesh, &memo));
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&copy, &memo); }));
    ACAPI_DisposeElemMemoHdls(&memo);
    GS::Array<API_Guid> ops;
    ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperators(copy.header.guid, &ops));
    EXPECT_TRUE(ops.IsEmpty());
    EXPECT_NEAR(Volume(copy.header.guid), 1000, 1e-9);

    // Read back time, sub-time, operation and flags, order by time, make again.
    ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperators(mesh, &ops));
    struct Rec {
        API_Guid op;
        UInt32 time, sub;
        API_SolidOperationID operation;
        UInt32 flags;
    };
    std::vector<Rec> recs;
    for (UInt32 i = ops.GetSize(); i-- > 0;) {  // reversed on purpose: the times decide
        Rec r{ops[i], 0, 0, APISolid_Substract, 0};
        ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetTime(mesh, r.op, &r.time, &r.sub));
        ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperation(mesh, r.op, &r.operation));
        ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetFlags(mesh, r.op, &r.flags));
        recs.push_back(r);
    }
    std::sort(recs.begin(), recs.end(),
              [](const Rec& a, const Rec& b) { return a.time != b.time ? a.time < b.time : a.sub < b.sub; });
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].op, cutObj);
    EXPECT_EQ(recs[0].operation, APISolid_SubstUp);
    EXPECT_EQ(recs[1].flags, 3u);
    for (const Rec& r : recs)
        ASSERT_EQ(NoError, Link(copy.header.guid, r.op, r.operation, r.flags));
    EXPECT_NEAR(Volume(copy.header.guid), cutThenFill, 1e-9);
    // Removing the latest first, as the volume calculation does.
    ASSERT_EQ(NoError, Unlink(copy.header.guid, fillObj));
    EXPECT_NEAR(Volume(copy.header.guid), 1000 - 48, 1e-9);
    ASSERT_EQ(NoError, Unlink(copy.header.guid, cutObj));
    EXPECT_NEAR(Volume(copy.header.guid), 1000, 1e-9);
    EXPECT_NEAR(Volume(mesh), cutThenFill, 1e-9);
}

// A model read inside a command that is then rolled back must not be taken
// for the model of a later version that gets the same modification stamp.
TEST(Model3dApi, RolledBackChangeLeavesNoStaleModel)
{
    kvhost::Session s;
    API_Guid mesh;
    ASSERT_EQ(NoError, CreateMesh(FlatSquare(10.0), mesh));
    auto changeLevel = [&](double level, bool fail) {
        return Command([&] {
            API_Element e = Read(mesh), mask{};
            ACAPI_ELEMENT_MASK_CLEAR(mask);
            ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, level);
            e.mesh().level = level;
            if (GSErrCode err = ACAPI_Element_Change(&e, &mask, nullptr, 0, true))
                return err;
            API_Box3D box{};
            EXPECT_EQ(NoError, ACAPI_Database_CalcBounds(&e.header, &box));
            EXPECT_NEAR(box.zMax, 10 + level, 1e-12);
            return fail ? APIERR_GENERAL : NoError;
        });
    };
    EXPECT_EQ(APIERR_GENERAL, changeLevel(5, true));
    ASSERT_EQ(NoError, changeLevel(-3, false));
    API_Element m = Read(mesh);
    API_Box3D box{};
    ASSERT_EQ(NoError, ACAPI_Database_CalcBounds(&m.header, &box));
    EXPECT_NEAR(box.zMax, 7, 1e-12);
}

// Sampling after other operations costs one operation per sample: the mesh
// and the operations before the sampling slab are not evaluated again.
TEST(Model3dApi, SamplesReuseTheCachedModel)
{
    kvhost::Session s;
    MeshSpec shape = FlatSquare(10.0, 50);
    for (int i = 1; i < 40; ++i)
        shape.levelLines.push_back({{1.2 * i, 0.9 * i + 3, 10 + std::sin(i)}});
    API_Guid mesh, cutObj;
    ASSERT_EQ(NoError, CreateMesh(shape, mesh));
    kvhost::SetStandInBody("KV3_CUT", FlatSquareBody(0, 0, 10, 0));
    ASSERT_EQ(NoError, CreateObject(kvtest::MakeEmbeddedPart("KV3_CUT"), 20, 20, 8, 0, cutObj));
    ASSERT_EQ(NoError, Link(mesh, cutObj, APISolid_SubstUp));
    std::vector<Sample> pts = {{1, 1, 0, 15}};
    ASSERT_TRUE(HeightsPoly2(mesh, pts));
    const std::size_t before = kvhost::model3d::Models().evaluator.Evaluations();
    for (int i = 0; i < 10; ++i)
        pts.push_back({21.0 + 0.8 * i, 25, 0, 15});
    ASSERT_TRUE(HeightsPoly2(mesh, pts));
    EXPECT_EQ(kvhost::model3d::Models().evaluator.Evaluations() - before, 11u);
    for (std::size_t i = 1; i < pts.size(); ++i)
        EXPECT_NEAR(pts[i].z, 8, 1e-9);
}

// Models that cannot be computed are errors, never 0.
TEST(Model3dApi, WhatCannotBeComputedIsAnError)
{
    kvhost::Session s;
    kvhost::SetStories({{0, 0.0, "Ground"}, {1, 3.0, "First"}}, 0);
    MeshSpec flat;
    flat.outline = {{0, 0, 1}, {5, 0, 1}, {10, 0, 1}};  // no area
    API_Guid degenerate, onFirst, slab;
    ASSERT_EQ(NoError, CreateMesh(flat, degenerate));
    GSErrCode err = NoError;
    const double v = Volume(degenerate, &err);
    EXPECT_EQ(err, APIERR_GENERAL);
    EXPECT_EQ(v, -12345);  // untouched
    API_Element d = Read(degenerate);
    API_ElemInfo3D info{};
    API_Box3D box{};
    EXPECT_EQ(APIERR_GENERAL, ACAPI_Element_Get3DInfo(d.header, &info));
    EXPECT_EQ(APIERR_GENERAL, ACAPI_Database_CalcBounds(&d.header, &box));

    MeshSpec good = FlatSquare(1.0);
    good.story = 1;
    ASSERT_EQ(NoError, CreateMesh(good, onFirst));
    EXPECT_NEAR(Volume(onFirst), 200, 1e-9);
    kvhost::SetStories({{0, 0.0, "Ground"}}, 0);  // its story is gone
    Volume(onFirst, &err);
    EXPECT_EQ(err, APIERR_GENERAL);

    // Not a mesh, or no element at all.
    API_Element e{};
    e.header.typeID = API_SlabID;
    ASSERT_EQ(NoError, ACAPI_Element_GetDefaults(&e, nullptr));
    API_Element m = Read(degenerate);
    ASSERT_EQ(NoError, Command([&] {
        std::vector<Sample> sq = {{0, 0, 0, 15}, {1, 0, 0, 15}, {1, 1, 0, 15}, {0, 0, 0, -1}};
        return CreateSlab(m, sq, {-5, -5, 0, 5, 5, 1}, e);
    }));
    slab = e.header.guid;
    Volume(slab, &err);
    EXPECT_EQ(err, APIERR_BADELEMENTTYPE);
    EXPECT_EQ(APIERR_BADELEMENTTYPE, ACAPI_Element_Get3DInfo(e.header, &info));
    Volume(API_Guid{1, 2}, &err);
    EXPECT_EQ(err, APIERR_BADID);
    API_Component3D c{};
    c.header = {API_VertID, 1};
    EXPECT_EQ(APIERR_BADINDEX, ACAPI_3D_GetComponent(&c));  // no body read yet
    c.header = {API_BodyID, 99};
    EXPECT_EQ(APIERR_BADINDEX, ACAPI_3D_GetComponent(&c));
}

// Every host call of the sampling refused in turn: the sampling reports
// failure, and no slab or link is left behind.
TEST(Model3dApi, RefusedCallsFailTheSamplingCleanly)
{
    for (const char* service : {"ACAPI_Element_Get3DInfo", "ACAPI_3D_GetComponent", "ACAPI_Database_CalcBounds",
                                "ACAPI_Element_GetQuantities"}) {
        kvhost::Session s;
        API_Guid mesh;
        ASSERT_EQ(NoError, CreateMesh(FlatSquare(3.0), mesh));
        s.FailNext(service, APIERR_GENERAL);
        if (std::string(service) == "ACAPI_Element_GetQuantities") {
            GSErrCode err = NoError;
            Volume(mesh, &err);
            EXPECT_EQ(err, APIERR_GENERAL);
            EXPECT_NEAR(Volume(mesh), 400, 1e-9);
            continue;
        }
        std::vector<Sample> pts = {{5, 5, 0, 15}};
        EXPECT_FALSE(HeightsPoly2(mesh, pts)) << service;
        EXPECT_EQ(kvhost::AllElements().size(), 1u) << service;
    }
    kvhost::Session s;
    API_Guid mesh;
    ASSERT_EQ(NoError, CreateMesh(FlatSquare(3.0), mesh));
    std::vector<Sample> pts;
    kvtest::FaultLoop loop;
    loop.prepare = [&] { pts = {{5, 5, 0, 15}, {2, 7, 0, 15}}; };
    loop.countersMove = true;  // each slab and link is a command of its own, removed by another
    loop.operation = [&] { return HeightsPoly2(mesh, pts); };
    loop.check = [&](const kvtest::FaultRun& run) {
        EXPECT_EQ(kvhost::AllElements().size(), 1u) << run.call;
        GS::Array<API_Guid> ops;
        ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperators(mesh, &ops));
        EXPECT_TRUE(ops.IsEmpty()) << run.call;
        if (run.ok) {
            EXPECT_NEAR(pts[0].z, 3, 1e-9);
        }
    };
    const kvtest::FaultLoopResult r = kvtest::RunFaultLoop(s, loop);
    EXPECT_TRUE(r.completed);
    EXPECT_GT(r.calls, 5);
}

// The 3D window's model saved as a library part; the part's stand-in gives
// the triangles back.
TEST(Model3dApi, SavedModelComesBackAsThePartsStandIn)
{
    kvhost::Session s;
    MeshSpec high = FlatSquare(0.0);
    high.outline[1].z = high.outline[2].z = 4.0;  // z = 2 + 0.2 x
    high.outline[0].z = high.outline[3].z = 2.0;
    API_Guid source, target, other;
    ASSERT_EQ(NoError, CreateMesh(high, source));
    MeshSpec low = FlatSquare(0.0);
    low.skirtLevel = 1;
    ASSERT_EQ(NoError, CreateMesh(low, target));
    ASSERT_EQ(NoError, CreateMesh(FlatSquare(50.0, 1.0), other));  // not shown: must not be saved

    IO::Location loc = kvhost::lib::ToLocation(kvhost::lib::EmbeddedFolder() / "tmpCL.gsm");
    API_FileSavePars pars{APIFType_GDLObject, &loc};
    API_SavePars_Object opts{3, false, true, true};
    EXPECT_EQ(APIERR_BADDATABASE, ACAPI_Automate_Save(&pars, &opts));  // the floor plan is in front
    kvhost::UserSelect({source}, true);
    ASSERT_EQ(NoError, ACAPI_Automate_ShowSelectionIn3D());
    API_WindowInfo front{};
    ASSERT_EQ(NoError, ACAPI_Database_GetFrontWindow(&front));
    EXPECT_EQ(front.typeID, APIWind_3DModelID);
    s.FailNext("PartFileWrite", ErrIOGeneral);
    EXPECT_EQ(ErrIOGeneral, ACAPI_Automate_Save(&pars, &opts));
    ASSERT_EQ(NoError, ACAPI_Automate_Save(&pars, &opts));
    ASSERT_EQ(NoError, ACAPI_Automate_Save(&pars, nullptr));  // replaced as it is
    ASSERT_EQ(NoError, ACAPI_Automate_ShowAllIn3D());
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));

    API_LibPart rec{};
    rec.typeID = APILib_ObjectID;
    const GS::UniString name("tmpCL");
    for (GS::USize i = 0; i < name.GetLength(); ++i)
        rec.docu_UName[i] = name[i];
    ASSERT_EQ(NoError, ACAPI_LibPart_Search(&rec, false, false));
    delete rec.location;
    API_LibPartSection sect{FourCC("3DSC"), 0, 0, 0};
    GSHandle data = nullptr;
    GS::UniString script;
    ASSERT_EQ(NoError, ACAPI_LibPart_GetSection(rec.index, &sect, &data, &script, nullptr));
    BMKillHandle(&data);
    const std::string text = script.ToUTF8();
    for (const char* line : {"tmpCL.gsm", "MULX", "MULY", "ADDX", "ADDY", "ADDZ", "BINARY"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    double a = 0, b = 0;
    Int32 count = 0;
    API_AddParType** params = nullptr;
    ASSERT_EQ(NoError, ACAPI_LibPart_GetParams(rec.index, &a, &b, &count, &params));
    ACAPI_DisposeAddParHdl(&params);
    EXPECT_DOUBLE_EQ(a, 10);
    EXPECT_DOUBLE_EQ(b, 10);
    const Int32 parts = kvhost::lib::LoadedPartCount();

    // Placed at the origin and added to the low mesh: its surface becomes the
    // saved one (from 2 to 4 across x), the low mesh's floor stays at -1.
    API_Guid obj;
    ASSERT_EQ(NoError, CreateObject(rec.index, 0, 0, 0, 0, obj));
    ASSERT_EQ(NoError, Link(target, obj, APISolid_Add));
    EXPECT_NEAR(Volume(target), 100 * (3 + 1), 1e-9);
    std::vector<Sample> pts = {{2.5, 5, 0, 15}, {9, 1, 0, 15}};
    ASSERT_TRUE(HeightsPoly2(target, pts));
    EXPECT_NEAR(pts[0].z, 2.5, 1e-9);
    EXPECT_NEAR(pts[1].z, 3.8, 1e-9);

    // Saving a view that shows no mesh (only the object selected): a part with no triangles.
    kvhost::UserSelect({obj}, false);
    ASSERT_EQ(NoError, ACAPI_Automate_ShowSelectionIn3D());
    IO::Location empty = kvhost::lib::ToLocation(kvhost::lib::EmbeddedFolder() / "empty.gsm");
    pars.file = &empty;
    ASSERT_EQ(NoError, ACAPI_Automate_Save(&pars, nullptr));
    EXPECT_EQ(kvhost::lib::LoadedPartCount(), parts + 1);
    IO::Location outside = kvhost::lib::ToLocation(kvhost::lib::EmbeddedFolder() / "missing" / "x.gsm");
    pars.file = &outside;
    EXPECT_EQ(APIERR_BADPARS, ACAPI_Automate_Save(&pars, nullptr));
    IO::Location notPart = kvhost::lib::ToLocation(kvhost::lib::EmbeddedFolder() / "x.txt");
    pars.file = &notPart;
    EXPECT_EQ(APIERR_BADNAME, ACAPI_Automate_Save(&pars, nullptr));
    pars.fileTypeID = API_FTypeID(1);
    EXPECT_EQ(APIERR_NOTSUPPORTED, ACAPI_Automate_Save(&pars, nullptr));
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));

    // A part whose triangles cannot be read has no stand-in: no effect, said so.
    API_LibPart bad{};
    bad.typeID = APILib_ObjectID;
    const GS::UniString badName("Damaged");
    for (GS::USize i = 0; i < badName.GetLength(); ++i)
        bad.docu_UName[i] = badName[i];
    IO::Location folder = kvhost::lib::ToLocation(kvhost::lib::EmbeddedFolder());
    bad.location = &folder;
    ASSERT_EQ(NoError, ACAPI_LibPart_Create(&bad));
    std::string bytes = kvhost::model3d::EncodeTriangles({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
    bytes[0] = 2;  // the count no longer fits the bytes
    GSHandle h = BMAllocateHandle(GSSize(bytes.size()), 0, 0);
    std::memcpy(*h, bytes.data(), bytes.size());
    API_LibPartSection tri{kvhost::model3d::kTrianglesSection, 0, 0, 0};
    ASSERT_EQ(NoError, ACAPI_LibPart_AddSection(&tri, h, nullptr));
    BMKillHandle(&h);
    bad.location = nullptr;
    ASSERT_EQ(NoError, ACAPI_LibPart_Save(&bad));
    delete bad.location;
    API_Guid badObj;
    ASSERT_EQ(NoError, CreateObject(bad.index, 0, 0, 60, 0, badObj));
    ASSERT_EQ(NoError, Link(other, badObj, APISolid_Add));
    kvhost::CurrentSession().GetJournal().Clear();
    EXPECT_NEAR(Volume(other), 51, 1e-9);
    EXPECT_NE(kvhost::CurrentSession().GetJournal().Text().find("cannot be read"), std::string::npos);
}

TEST(Model3dApi, TriangleSectionsAreCheckedBeforeUse)
{
    using namespace kvhost::model3d;
    const std::vector<Pt3> tris = {{0, 0, 1}, {1, 0, 2}, {0, 1, -3.5}};
    const std::string good = EncodeTriangles(tris);
    std::vector<Pt3> back;
    ASSERT_TRUE(DecodeTriangles(good, back));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[2].z, -3.5);
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string inflated = good, nan = good, huge = good;
    inflated[0] = 2;
    std::memset(&nan[4 + 8 * 5], 0xFF, 8);
    huge[3] = char(0x7F);
    const std::vector<Case> bad = {
        {"empty", ""},           {"short count", good.substr(0, 3)}, {"truncated", good.substr(0, good.size() - 1)},
        {"inflated count", inflated}, {"not a number", nan},        {"count past the limit", huge},
        {"trailing bytes", good + "x"},
    };
    for (const Case& c : bad) {
        EXPECT_FALSE(DecodeTriangles(c.bytes, back)) << c.name;
        EXPECT_TRUE(back.empty()) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Solid operations and cuts against an exact computation of their own.

// The mesh as the host's core sees it, for the exact computation.
kvhost::model3d::MeshInput InputOf(const MeshSpec& shape, double storyLevel)
{
    kvhost::model3d::MeshInput in;
    in.contours.emplace_back();
    for (const API_Coord3D& c : shape.outline)
        in.contours.back().push_back({c.x, c.y, c.z});
    for (const auto& line : shape.levelLines) {
        in.levelLines.emplace_back();
        for (const API_Coord3D& c : line)
            in.levelLines.back().push_back({c.x, c.y, c.z});
    }
    in.baseZ = storyLevel + shape.level;
    in.skirtLevel = shape.skirtLevel;
    return in;
}

// The terrain of the mesh as triangulated, as exact columns.
std::unique_ptr<kvtest::ExactColumns> ExactTerrain(const MeshSpec& shape, double storyLevel = 0.0)
{
    kvhost::model3d::Terrain t;
    EXPECT_TRUE(kvhost::model3d::BuildTerrain(InputOf(shape, storyLevel), t));
    return t.model ? std::make_unique<kvtest::ExactColumns>(*t.model) : nullptr;
}

// A flat 6.25 x 6.25 square stand-in placed at (11.5, 9.75) with level 5.25
// and added to a 20 x 20 mesh with one level point: the footprint reads
// 5.25 wherever the terrain is lower, and the volume is the exact one.
TEST(Model3dApi, AddedFootprintIsExact)
{
    kvhost::Session s;
    MeshSpec shape;
    shape.outline = {{0, 0, 4.75}, {20, 0, 1}, {20, 20, 4}, {0, 20, 2.25}};
    shape.levelLines = {{{10.75, 16.25, 6.25}}};
    shape.skirtLevel = 1;
    API_Guid mesh, obj;
    ASSERT_EQ(NoError, CreateMesh(shape, mesh));
    kvhost::SetStandInBody("KV3_FILL", FlatSquareBody(0, 0, 6.25, 0));
    ASSERT_EQ(NoError, CreateObject(kvtest::MakeEmbeddedPart("KV3_FILL"), 11.5, 9.75, 5.25, 0, obj));
    ASSERT_EQ(NoError, Link(mesh, obj, APISolid_Add));

    auto exact = ExactTerrain(shape);
    ASSERT_TRUE(exact);
    std::vector<kvhost::model3d::Pt3> body;
    for (const API_Coord3D& c : FlatSquareBody(11.5, 9.75, 6.25, 5.25))
        body.push_back({c.x, c.y, c.z});
    exact->Apply(kvhost::model3d::SolidOp::Add, body);
    EXPECT_NEAR(exact->Volume(), 2056.8635, 5e-5);
    EXPECT_NEAR(Volume(mesh), exact->Volume(), 1e-9 * exact->Volume());

    // A grid of points inside the footprint, and one that read the old surface.
    std::vector<Sample> pts;
    for (int i = 0; i < 11; ++i)
        for (int j = 0; j < 11; ++j)
            pts.push_back({11.5 + 6.25 * (i + 0.5) / 11, 9.75 + 6.25 * (j + 0.5) / 11, 0, 15});
    pts.push_back({16.1885, 10.2718, 0, 15});
    ASSERT_TRUE(HeightsPoly2(mesh, pts));
    for (const Sample& p : pts) {
        double z = 0;
        ASSERT_TRUE(exact->TopAt(p.x, p.y, z));
        EXPECT_GE(z, 5.25);
        EXPECT_NEAR(p.z, z, 1e-9 * z) << p.x << ", " << p.y;
    }
    EXPECT_NEAR(pts.back().z, 5.25, 1e-9);
}

// A sampling square that reaches a few hundredths of a square metre into
// the mesh across an edge of the outline, its corner on the edge: the
// corner's height is the surface's there, never the default.
TEST(Model3dApi, SampleSquaresAcrossTheOutlineFindTheSurface)
{
    kvhost::Session s;
    MeshSpec shape;
    shape.outline = {{29.77, 10.74, 4.8280}, {25.21, 30.98, 6.4148}, {24.37, -17.54, 2.0120}};
    shape.skirtLevel = 1;
    API_Guid mesh;
    ASSERT_EQ(NoError, CreateMesh(shape, mesh));
    auto exact = ExactTerrain(shape);
    ASSERT_TRUE(exact);
    // The plane through the three corners.
    auto plane = [&](double x, double y) {
        const API_Coord3D &a = shape.outline[0], &b = shape.outline[1], &c = shape.outline[2];
        const double d = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        const double wb = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / d;
        const double wc = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / d;
        return a.z + wb * (b.z - a.z) + wc * (c.z - a.z);
    };
    struct Case {
        double x, y;
    };
    std::vector<Case> cases = {{28.643248826284751, 15.741193806139616}};
    // More corners on the same edge and on the next, where the square reaches
    // into the mesh too (the third edge faces away from the square).
    for (double t : {0.05, 0.31, 0.5, 0.77, 0.93}) {
        const API_Coord3D &a = shape.outline[0], &b = shape.outline[1], &c = shape.outline[2];
        cases.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        cases.push_back({b.x + t * (c.x - b.x), b.y + t * (c.y - b.y)});
    }
    std::vector<Sample> pts;
    for (const Case& c : cases)
        pts.push_back({c.x, c.y, 0, 15});
    ASSERT_TRUE(HeightsPoly2(mesh, pts));
    EXPECT_NEAR(pts[0].z, 5.220077, 2e-5);  // from corner heights given to four decimals
    for (const Sample& p : pts) {
        double z = 0;
        ASSERT_TRUE(exact->TopAt(p.x, p.y, z));
        EXPECT_NEAR(z, plane(p.x, p.y), 1e-9);
        EXPECT_NEAR(p.z, z, 1e-9 * z) << std::setprecision(17) << p.x << ", " << p.y;
    }
}

// A level point that rounding leaves a hair beside an edge of the outline
// (as points computed on the edge are) lies on it: the outline passes
// through it, and heights along the edge follow it there.
TEST(Model3dApi, LevelPointOnTheOutlineWithinRounding)
{
    kvhost::Session s;
    MeshSpec shape;
    shape.outline = {{0, 0, 1}, {17, 3, 2}, {14, 15, 4}, {-2, 11, 3}};
    const API_Coord3D c = shape.outline[2], d = shape.outline[3];
    // On the edge from c to d, where the sampling square reaches into the mesh.
    const double t = 0.37;
    const API_Coord3D p{c.x + t * (d.x - c.x), c.y + t * (d.y - c.y), 6.5};
    ASSERT_NE(kvhost::model3d::Orientation({c.x, c.y}, {d.x, d.y}, {p.x, p.y}), 0) << "not a hair beside the edge";
    shape.levelLines = {{p}, {{6, 6, 2.5}}};
    shape.skirtLevel = 1;
    API_Guid mesh;
    ASSERT_EQ(NoError, CreateMesh(shape, mesh));
    auto exact = ExactTerrain(shape);
    ASSERT_TRUE(exact);
    std::vector<Sample> pts;
    std::vector<double> expected;
    for (double u : {0.05, 0.2, 0.3, 0.36, t, 0.38, 0.45, 0.7, 0.95}) {
        pts.push_back({c.x + u * (d.x - c.x), c.y + u * (d.y - c.y), 0, 15});
        expected.push_back(u <= t ? c.z + u / t * (p.z - c.z) : p.z + (u - t) / (1 - t) * (d.z - p.z));
    }
    pts[4].x = p.x, pts[4].y = p.y;
    ASSERT_TRUE(HeightsPoly2(mesh, pts));
    for (std::size_t i = 0; i < pts.size(); ++i) {
        double z = 0;
        ASSERT_TRUE(exact->TopAt(pts[i].x, pts[i].y, z));
        EXPECT_NEAR(z, expected[i], 1e-9) << i;
        EXPECT_NEAR(pts[i].z, expected[i], 1e-9) << i;
    }
    // The rim runs c, p, d; no cell of the surface has zero area.
    kvhost::model3d::Terrain terrain;
    ASSERT_TRUE(kvhost::model3d::BuildTerrain(InputOf(shape, 0.0), terrain));
    const kvhost::model3d::Model& m = *terrain.model;
    std::map<std::pair<std::pair<double, double>, std::pair<double, double>>, int> sides;
    for (const kvhost::model3d::Cell& cell : m.cells) {
        const auto& a = m.pts[std::size_t(cell.v[0])];
        const auto& b = m.pts[std::size_t(cell.v[1])];
        const auto& e = m.pts[std::size_t(cell.v[2])];
        EXPECT_GT(kvhost::model3d::Orientation(a, b, e), 0);
        for (int k = 0; k < 3; ++k) {
            const auto& u = m.pts[std::size_t(cell.v[k])];
            const auto& v = m.pts[std::size_t(cell.v[(k + 1) % 3])];
            ++sides[{{u.x, u.y}, {v.x, v.y}}];
        }
    }
    EXPECT_EQ(sides.count({{c.x, c.y}, {p.x, p.y}}), 1u);
    EXPECT_EQ(sides.count({{p.x, p.y}, {d.x, d.y}}), 1u);
}

// Operators whose placing is not a number, or infinite, change nothing and
// the journal says so.
TEST(Model3dApi, OperatorsAtPlacesThatAreNotFiniteAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double x, angle, level;
        bool slab;
    };
    const Case cases[] = {
        {"position not a number", nan, 0, 5, false},
        {"angle not a number", 3, nan, 5, false},
        {"level infinite", 3, 0, inf, false},
        {"slab level not a number", 3, 0, nan, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvhost::Session s;
        MeshSpec shape = FlatSquare(2.0);
        API_Guid mesh, op;
        ASSERT_EQ(NoError, CreateMesh(shape, mesh));
        const double before = Volume(mesh);
        if (c.slab) {
            API_Element slab{};
            slab.header.typeID = API_SlabID;
            ASSERT_EQ(NoError, ACAPI_Element_GetDefaults(&slab, nullptr));
            const std::vector<API_Coord> coords = {{0, 0}, {1, 1}, {6, 1}, {6, 6}, {1, 6}, {1, 1}};
            slab.slab().poly = {5, 1, 0};
            slab.slab().level = c.level;
            slab.slab().thickness = 1;
            API_ElementMemo memo{};
            memo.coords = HandleOf(coords);
            memo.pends = HandleOf<Int32>({0, 5});
            ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&slab, &memo); }));
            ACAPI_DisposeElemMemoHdls(&memo);
            op = slab.header.guid;
            ASSERT_EQ(NoError, Link(mesh, op, APISolid_SubstDown));
        } else {
            kvhost::SetStandInBody("KV3_FILL", FlatSquareBody(0, 0, 2, 0));
            ASSERT_EQ(NoError, CreateObject(kvtest::MakeEmbeddedPart("KV3_FILL"), c.x, 3, c.level, c.angle, op));
            ASSERT_EQ(NoError, Link(mesh, op, APISolid_Add));
        }
        kvhost::CurrentSession().GetJournal().Clear();
        EXPECT_NEAR(Volume(mesh), before, 1e-12);
        EXPECT_NE(kvhost::CurrentSession().GetJournal().Text().find("not finite"), std::string::npos)
            << kvhost::CurrentSession().GetJournal().Text();
    }
}

// A part's saved triangles reaching beyond the model's coordinate range
// (here to y = 1e30) are refused when the part operates on a mesh, with a
// journal line; nothing converts them to an index on the way.
TEST(Model3dApi, BodyBeyondTheCoordinateRangeIsRefused)
{
    kvhost::Session s;
    API_Guid mesh, obj;
    ASSERT_EQ(NoError, CreateMesh(FlatSquare(2.0), mesh));
    const double before = Volume(mesh);
    API_LibPart part{};
    part.typeID = APILib_ObjectID;
    const GS::UniString name("Far");
    for (GS::USize i = 0; i < name.GetLength(); ++i)
        part.docu_UName[i] = name[i];
    IO::Location folder = kvhost::lib::ToLocation(kvhost::lib::EmbeddedFolder());
    part.location = &folder;
    ASSERT_EQ(NoError, ACAPI_LibPart_Create(&part));
    const std::string bytes = kvhost::model3d::EncodeTriangles({{1, 1, 0}, {4, 1, 0}, {1, 1e30, 5}});
    GSHandle h = BMAllocateHandle(GSSize(bytes.size()), 0, 0);
    std::memcpy(*h, bytes.data(), bytes.size());
    API_LibPartSection tri{kvhost::model3d::kTrianglesSection, 0, 0, 0};
    ASSERT_EQ(NoError, ACAPI_LibPart_AddSection(&tri, h, nullptr));
    BMKillHandle(&h);
    part.location = nullptr;
    ASSERT_EQ(NoError, ACAPI_LibPart_Save(&part));
    delete part.location;
    ASSERT_EQ(NoError, CreateObject(part.index, 0, 0, 0, 0, obj));
    for (API_SolidOperationID operation : {APISolid_SubstUp, APISolid_Add, APISolid_SubstDown}) {
        ASSERT_EQ(NoError, Link(mesh, obj, operation));
        kvhost::CurrentSession().GetJournal().Clear();
        EXPECT_NEAR(Volume(mesh), before, 1e-12);
        EXPECT_NE(kvhost::CurrentSession().GetJournal().Text().find("coordinate range"), std::string::npos);
        ASSERT_EQ(NoError, Unlink(mesh, obj));
    }
}

// A thousand operators of every kind on one mesh, many across its outline:
// the surface still covers the outline exactly once, the body read through
// the components is closed and holds the quantity's volume, and the number
// of cells grows with the operators, not with their square.
// The operator sequences that once failed, through the API at local and at survey
// coordinates: library-part operators with triangular planar tops, linked one by one. After
// each link the mesh has a model, its volume is the exact one, and the terrain under each
// operator's centroid, and at the point that once lay in two cells, has the exact height.
class OverlayExamplesThroughTheApi : public ::testing::TestWithParam<std::tuple<overlaytest::Example, double>> {};

TEST_P(OverlayExamplesThroughTheApi, EveryLinkLeavesAModelOfTheExactVolume)
{
    const auto& [ex, o] = GetParam();
    kvhost::Session s;
    MeshSpec shape;
    for (const auto& p : ex.outline)
        shape.outline.push_back({p.x + o, p.y + o, p.z});
    for (const auto& p : ex.levelPoints)
        shape.levelLines.push_back({{p.x + o, p.y + o, p.z}});
    shape.skirtLevel = 20;
    API_Guid mesh;
    ASSERT_EQ(NoError, CreateMesh(shape, mesh));
    auto exact = ExactTerrain(shape);
    ASSERT_TRUE(exact);
    std::vector<Sample> pts = {{28.297272073419776 + o, 32.185418233825047 + o, 0, 15}};
    for (std::size_t i = 0; i < ex.ops.size(); ++i) {
        SCOPED_TRACE("operator " + std::to_string(i + 1));
        const overlaytest::Op& op = ex.ops[i];
        std::vector<API_Coord3D> body;
        std::vector<kvhost::model3d::Pt3> placed;
        for (const auto& p : op.p) {
            const double z = op.top.c + op.top.a * p.x + op.top.b * p.y;
            body.push_back({p.x, p.y, z});
            placed.push_back({p.x + o, p.y + o, z});
        }
        const std::string part = "KV3_OVERLAY_" + std::to_string(i + 1);
        kvhost::SetStandInBody(part, body);
        API_Guid obj;
        ASSERT_EQ(NoError, CreateObject(kvtest::MakeEmbeddedPart(part), o, o, 0, 0, obj));
        const API_SolidOperationID how = op.op == kvhost::model3d::SolidOp::Add            ? APISolid_Add
                                         : op.op == kvhost::model3d::SolidOp::SubtractUp ? APISolid_SubstUp
                                                                                          : APISolid_SubstDown;
        ASSERT_EQ(NoError, Link(mesh, obj, how));
        exact->Apply(op.op, placed);
        API_Elem_Head head{};
        head.guid = mesh;
        API_ElemInfo3D info{};
        ASSERT_EQ(NoError, ACAPI_Element_Get3DInfo(head, &info));
        GSErrCode err = NoError;
        const double v = Volume(mesh, &err);
        ASSERT_EQ(err, NoError);
        EXPECT_NEAR(v, exact->Volume(), 1e-9 * exact->Volume());
        pts.push_back({(op.p[0].x + op.p[1].x + op.p[2].x) / 3 + o, (op.p[0].y + op.p[1].y + op.p[2].y) / 3 + o, 0, 15});
    }
    ASSERT_TRUE(HeightsPoly2(mesh, pts));
    int checked = 0;
    for (const Sample& p : pts) {
        double z = 0;
        if (!exact->TopAt(p.x, p.y, z))
            continue;  // a column a downward cut emptied
        ++checked;
        EXPECT_NEAR(p.z, z, 1e-9 * std::fabs(z)) << p.x - o << ", " << p.y - o;
    }
    EXPECT_GE(checked, 3);
}

INSTANTIATE_TEST_SUITE_P(Examples, OverlayExamplesThroughTheApi,
                         ::testing::Combine(::testing::ValuesIn(overlaytest::kExamples), ::testing::Values(0.0, 1e6)),
                         [](const auto& info) { return overlaytest::ExampleName(std::get<0>(info.param), std::get<1>(info.param)); });

TEST(Model3dApi, ThousandOperatorsKeepThePartition)
{
    kvhost::Session s;
    MeshSpec shape;
    shape.outline = {{0, 0, 3}, {100, 0, 1}, {100, 100, 5}, {0, 100, 2}};
    std::mt19937 rng(46);
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < 30; ++i)
        shape.levelLines.push_back({{2 + 96 * u(rng), 2 + 96 * u(rng), 1 + 5 * u(rng)}});
    shape.skirtLevel = 1;
    API_Guid mesh;
    ASSERT_EQ(NoError, CreateMesh(shape, mesh));
    kvhost::SetStandInBody("KV3_FLAT", FlatSquareBody(-2, -2, 4, 0));
    std::vector<API_Coord3D> slope = {{-3, -1.5, -0.5}, {3, -1.5, 0.5}, {3, 1.5, 0.25},
                                      {-3, -1.5, -0.5}, {3, 1.5, 0.25}, {-3, 1.5, -0.25}};
    kvhost::SetStandInBody("KV3_SLOPE", slope);
    const Int32 parts[2] = {kvtest::MakeEmbeddedPart("KV3_FLAT"), kvtest::MakeEmbeddedPart("KV3_SLOPE")};

    // Tops of additions and upward cuts stay above every raised floor, so no
    // column is emptied and the surface must keep covering the outline.
    auto addOperators = [&](int count) {
        std::vector<std::pair<API_Guid, API_SolidOperationID>> ops;
        for (int i = 0; i < count; ++i) {
            const int kind = int(rng() % 3);
            const API_SolidOperationID op[3] = {APISolid_Add, APISolid_SubstUp, APISolid_SubstDown};
            const double level = kind == 0 ? 2 + 6 * u(rng) : kind == 1 ? 2 + 5 * u(rng) : -1 + 1.4 * u(rng);
            API_Guid obj;
            EXPECT_EQ(NoError, CreateObject(parts[rng() % 2], -5 + 110 * u(rng), -5 + 110 * u(rng), level,
                                            2 * M_PI * u(rng), obj));
            ops.emplace_back(obj, op[kind]);
        }
        ASSERT_EQ(NoError, Command([&] {
            for (const auto& [obj, op] : ops)
                if (GSErrCode err = ACAPI_Element_SolidLink_Create(mesh, obj, op, 1))
                    return err;
            return GSErrCode(NoError);
        }));
    };
    auto check = [&](std::size_t& cells) {
        const double quantity = Volume(mesh);
        const auto bodies = ReadBodies(mesh);
        ASSERT_EQ(bodies.size(), 1u);
        const ReadBody& b = bodies[0];
        double up = 0, down = 0, volume = 0;
        cells = 0;
        // Plan sides of the surface, each to be met once the other way round
        // unless it lies on the outline.
        std::map<std::pair<std::pair<double, double>, std::pair<double, double>>, int> sides;
        const API_VertType o = b.verts.front();
        for (const auto& ring : Rings(b)) {
            const double a = PlanArea(ring);
            for (std::size_t i = 1; i + 2 < ring.size(); ++i) {
                const API_VertType &p = ring[0], &q = ring[i], &r = ring[i + 1];
                const double px = p.x - o.x, py = p.y - o.y, pz = p.z - o.z, qx = q.x - o.x, qy = q.y - o.y,
                             qz = q.z - o.z, rx = r.x - o.x, ry = r.y - o.y, rz = r.z - o.z;
                volume += (px * (qy * rz - qz * ry) - py * (qx * rz - qz * rx) + pz * (qx * ry - qy * rx)) / 6;
            }
            // Walls stand over two plan points; the surface and the floor over three.
            std::set<std::pair<double, double>> plan;
            for (const auto& v : ring)
                plan.insert({v.x, v.y});
            if (plan.size() < 3)
                continue;
            if (kvhost::model3d::Orientation({ring[0].x, ring[0].y}, {ring[1].x, ring[1].y}, {ring[2].x, ring[2].y}) > 0) {
                up += a;
                ++cells;
                for (std::size_t i = 0; i + 1 < ring.size(); ++i)
                    ++sides[{{ring[i].x, ring[i].y}, {ring[i + 1].x, ring[i + 1].y}}];
            } else {
                down += a;
            }
        }
        EXPECT_NEAR(up, 10000, 1e-9 * 10000);
        EXPECT_NEAR(down, -10000, 1e-9 * 10000);
        EXPECT_NEAR(volume, quantity, 1e-9 * quantity);
        std::map<int, std::pair<int, int>> uses;
        for (Int32 e : b.pedges)
            (e > 0 ? uses[e].first : uses[-e].second)++;
        int open = 0;
        for (const auto& [e, use] : uses)
            open += use.first != 1 || use.second != 1;
        EXPECT_EQ(open, 0) << "edges not met once each way";
        int unmatched = 0;
        for (const auto& [side, n] : sides) {
            const bool rim = (side.first.first == side.second.first && (side.first.first == 0 || side.first.first == 100)) ||
                             (side.first.second == side.second.second && (side.first.second == 0 || side.first.second == 100));
            if (!rim && (n != 1 || !sides.count({side.second, side.first})))
                ++unmatched;
        }
        EXPECT_EQ(unmatched, 0) << "sides of the surface not shared by two cells";
    };
    addOperators(250);
    std::size_t cells250 = 0, cells1000 = 0;
    check(cells250);
    addOperators(750);
    check(cells1000);
    GS::Array<API_Guid> linked;
    ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperators(mesh, &linked));
    EXPECT_EQ(linked.GetSize(), 1000u);
    // Four times the operators: somewhat more than four times the cells (more
    // footprints cross one another), far from the sixteen of cells kept
    // wherever any operator ever passed.
    EXPECT_LT(double(cells1000), 6.0 * double(cells250)) << cells250 << " -> " << cells1000;
}

}  // namespace
