// Terrain heights through the sampling slab: the slab itself, planar meshes, a hand-made TIN,
// points off the mesh, existing links, operators already on the mesh, the skirt, the object
// links, and no slab left behind whatever the host refuses.
#include "Mesh.h"

#include "FaultLoop.h"
#include "MeshFixtures.h"

#include "API/Database.h"
#include "API/Model3D.h"
#include "GS/Array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

using coretest::Read;
using coretest::Within;
using meshtest::MeshSpec;
using meshtest::Points;
using meshtest::SlabCount;
using meshtest::Z;

namespace {

struct Plane {
    double a, b, c;
    double operator()(double x, double y) const { return a * x + b * y + c; }
};

// Runs the body in one undoable command that is rolled back when the body fails, as the
// add-on's commands are.
bool Undoable(const std::function<bool()>& body)
{
    bool result = false;
    const GSErrCode err = kvtest::InCommand([&] {
        result = body();
        return result ? NoError : APIERR_GENERAL;
    });
    return err == NoError && result;
}

// A non-convex outline with level points, all on the plane; [1, 19]^2 lies inside it.
API_Guid PlanarMesh(const Plane& plane, unsigned seed, double skirtLevel = 10, Int16 story = 0, double level = 0)
{
    MeshSpec shape;
    for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {60, 0}, {60, 25}, {30, 20}, {35, 50}, {0, 45}})
        shape.outline.push_back({x, y, plane(x, y)});
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(1, 19);
    for (int i = 0; i < 30; ++i) {
        const double x = u(rng), y = u(rng);
        shape.levelLines.push_back({{x, y, plane(x, y)}});
    }
    shape.skirtLevel = skirtLevel;
    shape.story = story;
    shape.level = level;
    return meshtest::MakeMesh(shape);
}

// The lowest and highest of the plane over the squares that HeightsPoly2 cuts at the points.
void SquareRange(const Plane& plane, const std::vector<API_Coord>& pts, double& lo, double& hi)
{
    lo = DBL_MAX, hi = -DBL_MAX;
    for (const API_Coord& p : pts)
        for (auto [dx, dy] : std::vector<std::pair<double, double>>{{0, 0}, {0.5, 0}, {0.5, -0.5}, {0, -0.5}}) {
            lo = std::min(lo, plane(p.x + dx, p.y + dy));
            hi = std::max(hi, plane(p.x + dx, p.y + dy));
        }
}

// Points of a convex polygon around (cx, cy), in order.
std::vector<API_Coord> ConvexRing(std::mt19937& rng, double cx, double cy, double r, int n)
{
    std::uniform_real_distribution<double> u(0, 2 * M_PI);
    std::vector<double> angles;
    for (int i = 0; i < n; ++i)
        angles.push_back(u(rng));
    std::sort(angles.begin(), angles.end());
    std::vector<API_Coord> ring;
    for (double a : angles)
        ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    return ring;
}

std::vector<API_Guid> OperatorsOf(const API_Guid& mesh)
{
    GS::Array<API_Guid> ops;
    const GSErrCode err = ACAPI_Element_SolidLink_GetOperators(mesh, &ops);
    EXPECT_TRUE(err == NoError || err == APIERR_GENERAL);
    return std::vector<API_Guid>(ops.begin(), ops.end());
}

}  // namespace

// ---------------------------------------------------------------------------
// The sampling slab

TEST(MeshSlab, CoversTheMeshWithThePointsAsItsHoleOnTheMeshsStory)
{
    kvtest::AddonSession s;
    kvhost::SetStories({{0, 0.0, "Ground"}, {1, 3.5, "First"}}, 0);
    const Plane plane{0.05, -0.02, 12};
    const API_Guid meshGuid = PlanarMesh(plane, 3, 10, 1, 1.25);
    API_Element meshElem = Read(meshGuid);
    API_Box3D bounds{};
    ASSERT_EQ(NoError, ACAPI_Database_CalcBounds(&meshElem.header, &bounds));

    // The middle point of an arc (code 2) is no vertex of the hole.
    QM_List<QM_Coord3DLong> points = Points({{5, 5}, {9, 5}, {9, 9}, {5, 9}}, true);
    ASSERT_TRUE(points.Append({{7, 10, 0}, 2}));
    Mesh m;
    m.mesh = meshElem;
    bool created = false;
    ASSERT_TRUE(Within([&] { return m.HeightsCreateSlab(points, created); }));
    EXPECT_TRUE(created);
    const API_Element slab = Read(m.slab.header.guid);
    EXPECT_EQ(slab.header.typeID, API_SlabID);
    EXPECT_EQ(slab.header.floorInd, 1);
    EXPECT_EQ(slab.header.layer, 1);
    EXPECT_DOUBLE_EQ(slab.slab().thickness, std::fabs(bounds.zMax - bounds.zMin) + 102);
    EXPECT_DOUBLE_EQ(slab.slab().level, bounds.zMax + 101 - 3.5);
    EXPECT_EQ(slab.slab().poly.nCoords, 10);
    EXPECT_EQ(slab.slab().poly.nSubPolys, 2);
    EXPECT_EQ(slab.slab().poly.nArcs, 0);

    API_ElementMemo memo{};
    ASSERT_EQ(NoError, ACAPI_Element_GetMemo(slab.header.guid, &memo, APIMemoMask_Polygon));
    const std::vector<API_Coord> expected = {{bounds.xMin - 200, bounds.yMin - 200}, {bounds.xMin - 200, bounds.yMax + 200},
                                             {bounds.xMax + 200, bounds.yMax + 200}, {bounds.xMax + 200, bounds.yMin - 200},
                                             {bounds.xMin - 200, bounds.yMin - 200}, {5, 5}, {9, 5}, {9, 9}, {5, 9}, {5, 5}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((*memo.coords)[i + 1].x, expected[i].x) << i;
        EXPECT_EQ((*memo.coords)[i + 1].y, expected[i].y) << i;
    }
    EXPECT_EQ((*memo.pends)[0], 0);
    EXPECT_EQ((*memo.pends)[1], 5);
    EXPECT_EQ((*memo.pends)[2], 10);
    EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));

    // The second form takes the box as it is given.
    API_Element other;
    QM_Box3D box{-3, -4, 2, 30, 40, 7.5};
    QM_List<QM_Coord3DLong> square = Points({{1, 1}, {2, 1}, {2, 0}}, true);
    ASSERT_TRUE(Within([&] { return m.HeightsCreateSlab2(other, square, box); }));
    const API_Element slab2 = Read(other.header.guid);
    EXPECT_DOUBLE_EQ(slab2.slab().thickness, 5.5 + 102);
    EXPECT_DOUBLE_EQ(slab2.slab().level, 7.5 + 101 - 3.5);
    ASSERT_EQ(NoError, ACAPI_Element_GetMemo(other.header.guid, &memo, APIMemoMask_Polygon));
    EXPECT_EQ((*memo.coords)[1].x, -3);
    EXPECT_EQ((*memo.coords)[1].y, -4);
    EXPECT_EQ((*memo.coords)[3].x, 30);
    EXPECT_EQ((*memo.coords)[3].y, 40);
    EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
}

TEST(MeshSlab, AMeshOnAMissingStoryGivesNoSlab)
{
    kvtest::AddonSession s;
    Mesh m;
    m.mesh = Read(coretest::MakeMesh(3));
    m.mesh.header.floorInd = 7;  // the host has only story 0
    API_Element slab;
    QM_Box3D box{0, 0, 0, 10, 10, 3};
    QM_List<QM_Coord3DLong> square = Points({{1, 1}, {2, 1}, {2, 0}}, true);
    const std::size_t before = SlabCount();
    EXPECT_FALSE(Within([&] { return m.HeightsCreateSlab2(slab, square, box); }));
    EXPECT_EQ(SlabCount(), before);
}

// ---------------------------------------------------------------------------
// Heights

TEST(MeshHeights, PlanarMeshesGiveExactHeights)
{
    kvtest::AddonSession s;
    kvhost::SetStories({{0, 0.0, "Ground"}, {1, 3.5, "First"}}, 0);
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> slope(-0.3, 0.3), offset(-20, 60), inner(2, 18);
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const Plane plane{slope(rng), slope(rng), offset(rng)};
        // Odd seeds: on the upper story with a level of its own; heights are absolute.
        const Int16 story = Int16(seed % 2);
        const double level = story ? 1.25 : 0.0, base = story ? 3.5 + level : 0.0;
        const Plane absolute{plane.a, plane.b, plane.c + base};
        API_Element meshElem = Read(PlanarMesh(plane, seed, 100, story, level));
        const std::size_t slabs = SlabCount();

        std::vector<API_Coord> pts;
        for (int i = 0; i < 12; ++i)
            pts.push_back({inner(rng), inner(rng)});
        QM_List<QM_Coord3DLong> list = Points(pts, false);
        double lo = -1, hi = -1;
        Mesh m2;
        ASSERT_TRUE(Within([&] { return m2.HeightsPoly2(meshElem, list, lo, hi); })) << seed;
        for (QM_Long i = 0; i < list.count; ++i)
            EXPECT_NEAR(Z(list, i), absolute(pts[i].x, pts[i].y), 1e-9) << seed << " point " << i;
        // The range over all the points, not the last point's square.
        double wantLo, wantHi;
        SquareRange(absolute, pts, wantLo, wantHi);
        EXPECT_NEAR(lo, wantLo, 1e-9) << seed;
        EXPECT_NEAR(hi, wantHi, 1e-9) << seed;

        const std::vector<API_Coord> ring = ConvexRing(rng, 10, 10, 6, 5);
        QM_List<QM_Coord3DLong> contour = Points(ring, true);
        Mesh m1;
        ASSERT_TRUE(Within([&] { return m1.HeightsPoly(meshElem, contour, lo, hi); })) << seed;
        double ringLo = DBL_MAX, ringHi = -DBL_MAX;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            EXPECT_NEAR(Z(contour, QM_Long(i)), absolute(ring[i].x, ring[i].y), 1e-9) << seed << " vertex " << i;
            ringLo = std::min(ringLo, absolute(ring[i].x, ring[i].y));
            ringHi = std::max(ringHi, absolute(ring[i].x, ring[i].y));
        }
        EXPECT_EQ(Z(contour, contour.count - 1), Z(contour, 0)) << "the closing point takes the first's height";
        EXPECT_NEAR(lo, ringLo, 1e-9);
        EXPECT_NEAR(hi, ringHi, 1e-9);

        // The raw cut: at every contour point the surface and the floor of the column.
        QM_List<QM_Coord3DLong> contour2 = Points(ring, true);
        Mesh m3;
        ASSERT_TRUE(Within([&] { return m3.FillTriVerts(meshElem, contour2); })) << seed;
        for (const API_Coord& p : ring) {
            double top = -DBL_MAX, bottom = DBL_MAX;
            for (QM_Long v = 0; v < m3.vertices.count; ++v) {
                const API_Coord3D& c = (*m3.vertices.handle)[v];
                if (std::fabs(c.x - p.x) < 1e-7 && std::fabs(c.y - p.y) < 1e-7)
                    top = std::max(top, c.z), bottom = std::min(bottom, c.z);
            }
            EXPECT_NEAR(top, absolute(p.x, p.y), 1e-9);
            EXPECT_NEAR(bottom, base - 100, 1e-9) << "the floor lies the skirt level below the reference plane";
        }
        EXPECT_EQ(SlabCount(), slabs) << "a sampling slab stayed in the project";
        EXPECT_TRUE(OperatorsOf(meshElem.header.guid).empty()) << "a sampling link stayed on the mesh";
    }
}

// A roof: two planes meeting along the level line y = 5. Level points close to the ridge on
// both sides would be joined across it by the plain triangulation; the level line keeps it.
TEST(MeshHeights, AHandMadeTinIsExactAtItsVerticesOnItsEdgesAndInside)
{
    kvtest::AddonSession s;
    const auto roof = [](double x, double y) { return (void)x, 5 - 0.4 * std::fabs(y - 5); };
    MeshSpec shape;
    for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}, {0, 5}})
        shape.outline.push_back({x, y, roof(x, y)});
    shape.levelLines = {{{2.5, 5, 5}, {5, 5, 5}, {7.5, 5, 5}},
                       {{3.75, 5.4, roof(3.75, 5.4)}},
                       {{3.75, 4.6, roof(3.75, 4.6)}},
                       {{6.25, 5.3, roof(6.25, 5.3)}},
                       {{6.25, 4.7, roof(6.25, 4.7)}}};
    API_Element meshElem = Read(meshtest::MakeMesh(shape));

    std::vector<API_Coord> pts = {
        // vertices: of the outline, the level line and the level points
        {0, 10}, {0, 5}, {2.5, 5}, {5, 5}, {7.5, 5}, {3.75, 5.4}, {3.75, 4.6}, {6.25, 5.3},
        // on edges: the level line between its points and beyond them, the outline
        {3, 5}, {4.4, 5}, {6.9, 5}, {1, 5}, {0, 7}, {5, 10}, {0, 2},
    };
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(0.5, 9.5);
    for (int i = 0; i < 15; ++i)
        pts.push_back({u(rng), u(rng)});
    QM_List<QM_Coord3DLong> list = Points(pts, false);
    double lo = 0, hi = 0;
    Mesh m;
    ASSERT_TRUE(Within([&] { return m.HeightsPoly2(meshElem, list, lo, hi); }));
    for (QM_Long i = 0; i < list.count; ++i)
        EXPECT_NEAR(Z(list, i), roof(pts[i].x, pts[i].y), 1e-9) << pts[i].x << ", " << pts[i].y;
    EXPECT_NEAR(hi, 5, 1e-9);

    // A contour across the ridge.
    const std::vector<API_Coord> ring = {{2, 2}, {8, 3}, {5, 5}, {5, 8}};
    QM_List<QM_Coord3DLong> contour = Points(ring, true);
    Mesh m2;
    ASSERT_TRUE(Within([&] { return m2.HeightsPoly(meshElem, contour, lo, hi); }));
    for (std::size_t i = 0; i < ring.size(); ++i)
        EXPECT_NEAR(Z(contour, QM_Long(i)), roof(ring[i].x, ring[i].y), 1e-9) << i;
    EXPECT_NEAR(hi, 5, 1e-9);
    EXPECT_NEAR(lo, roof(2, 2), 1e-9);
}

TEST(MeshHeights, EachPointsLinkGoesBeforeTheNextAndTheSlabsGoInOneCall)
{
    kvtest::AddonSession s;
    API_Element meshElem = Read(PlanarMesh({0.01, 0.02, 4}, 8));
    QM_List<QM_Coord3DLong> list = Points({{3, 3}, {8, 12}, {15, 4}}, false);
    const std::size_t slabs = SlabCount();
    s.GetJournal().Clear();
    // A second deletion would be refused: there is none.
    s.FailNext("ACAPI_Element_Delete", APIERR_GENERAL, 1);
    double lo, hi;
    Mesh m;
    ASSERT_TRUE(Within([&] { return m.HeightsPoly2(meshElem, list, lo, hi); }));
    s.ClearFailures();
    EXPECT_EQ(SlabCount(), slabs);
    std::string links;
    for (const kvhost::JournalEntry& e : s.GetJournal().Entries())
        if (e.service == "ACAPI_Element_SolidLink_Create" || e.service == "ACAPI_Element_SolidLink_Remove")
            links += e.service == "ACAPI_Element_SolidLink_Create" ? "+" : "-";
    EXPECT_EQ(links, "+-+-+-");
}

struct OffMeshCase {
    const char* name;
    API_Coord point;
    double z, lowest, highest;  // of the point sampled alone
};

// A point off the mesh takes the lowest surface height of its square, or 0.0 when the square
// holds no surface at all.
TEST(MeshHeights, PointsOffTheMesh)
{
    kvtest::AddonSession s;
    const Plane plane{0.1, 0.2, 5};
    MeshSpec shape;
    for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {10, 0}, {10, 10}, {0, 10}})
        shape.outline.push_back({x, y, plane(x, y)});
    API_Element meshElem = Read(meshtest::MakeMesh(shape));
    const OffMeshCase cases[] = {
        {"on the mesh", {4, 4}, plane(4, 4), plane(4, 3.5), plane(4.5, 4)},
        {"square partly on the mesh, west", {-0.2, 5}, plane(0, 4.5), plane(0, 4.5), plane(0.3, 5)},
        {"square partly on the mesh, north", {5, 10.2}, plane(5, 9.7), plane(5, 9.7), plane(5.5, 10)},
        {"fully off", {20, 20}, 0.0, 0.0, 0.0},
    };
    for (const OffMeshCase& c : cases) {
        QM_List<QM_Coord3DLong> one = Points({c.point}, false);
        double lo = -99, hi = -99;
        Mesh m;
        ASSERT_TRUE(Within([&] { return m.HeightsPoly2(meshElem, one, lo, hi); })) << c.name;
        EXPECT_NEAR(Z(one, 0), c.z, 1e-9) << c.name;
        EXPECT_NEAR(lo, c.lowest, 1e-9) << c.name;
        EXPECT_NEAR(hi, c.highest, 1e-9) << c.name;
    }
    // All together: the range is that of the squares that hold surface; the point fully off
    // the mesh adds nothing to it.
    std::vector<API_Coord> all;
    for (const OffMeshCase& c : cases)
        all.push_back(c.point);
    QM_List<QM_Coord3DLong> list = Points(all, false);
    double lo = -99, hi = -99;
    Mesh m;
    ASSERT_TRUE(Within([&] { return m.HeightsPoly2(meshElem, list, lo, hi); }));
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_NEAR(Z(list, QM_Long(i)), cases[i].z, 1e-9) << cases[i].name;
    EXPECT_NEAR(lo, plane(0, 4.5), 1e-9);
    EXPECT_NEAR(hi, plane(5.5, 10), 1e-9);
}

TEST(MeshHeights, AnEmptyListLeavesTheOutputsAsTheyWere)
{
    kvtest::AddonSession s;
    API_Element meshElem = Read(coretest::MakeMesh(2));
    QM_List<QM_Coord3DLong> none;
    double lo = 123, hi = 456;
    Mesh m;
    EXPECT_TRUE(Within([&] { return m.HeightsPoly2(meshElem, none, lo, hi); }));
    EXPECT_EQ(lo, 123);
    EXPECT_EQ(hi, 456);
}

struct MatchCase {
    const char* name;
    std::vector<API_Coord3D> vertices;
    double z;
};

// Several vertices on one point: the highest within 1e-7 in x and in y counts.
TEST(MeshHeights, APointTakesTheHighestVertexStandingOnIt)
{
    kvtest::AddonSession s;
    const MatchCase cases[] = {
        {"surface and floor", {{1, 1, -4}, {1, 1, 7.5}}, 7.5},
        {"within the tolerance", {{1, 1, 5}, {1 + 0.9e-7, 1 - 0.9e-7, 9}}, 9},
        {"just outside it", {{1, 1, 5}, {1 + 1.1e-7, 1, 20}, {1, 1 - 1.1e-7, 21}}, 5},
        {"all below zero", {{1, 1, -8}, {1, 1, -3}, {1, 1, -6}}, -3},
        {"nothing on the point", {{2, 1, 5}, {1, 2, 5}}, -1.5},
    };
    for (const MatchCase& c : cases) {
        Mesh m;
        for (const API_Coord3D& v : c.vertices)
            ASSERT_TRUE(m.vertices.Append(v));
        QM_Coord3DLong p{{1, 1, 0}, 15};
        EXPECT_TRUE(m.HeightsCompute1(p, -1.5));
        EXPECT_EQ(p.coord.z, c.z) << c.name;
        EXPECT_EQ(p.status, 15);
    }
    // The list form: every point but the last, which takes the first's height.
    Mesh m;
    for (const API_Coord3D& v : std::vector<API_Coord3D>{{0, 0, 1}, {4, 0, 2}, {4, 4, 3}, {0, 0, 9}})
        ASSERT_TRUE(m.vertices.Append(v));
    QM_List<QM_Coord3DLong> ring = Points({{0, 0}, {4, 0}, {4, 4}}, true);
    EXPECT_TRUE(m.HeightsCompute(ring, 0));
    EXPECT_EQ(Z(ring, 0), 9);
    EXPECT_EQ(Z(ring, 1), 2);
    EXPECT_EQ(Z(ring, 2), 3);
    EXPECT_EQ(Z(ring, 3), 9);
}

TEST(MeshHeights, SurfaceVerticesAreThoseAboveTheLowest)
{
    kvtest::AddonSession s;
    Mesh m;
    for (const API_Coord3D& v : std::vector<API_Coord3D>{{0, 0, -2}, {1, 0, 4}, {2, 0, -2 + 0.5e-7}, {3, 0, -2 + 2e-7}})
        ASSERT_TRUE(m.vertices.Append(v));
    double lo = 0, hi = 0;
    ASSERT_TRUE(m.HeightsLessHighLevel(lo, hi));
    ASSERT_EQ(m.vertices.count, 2);
    EXPECT_EQ((*m.vertices.handle)[0].x, 1);
    EXPECT_EQ((*m.vertices.handle)[1].x, 3);
    EXPECT_EQ(lo, -2 + 2e-7);
    EXPECT_EQ(hi, 4);
    // Nothing above the floor: both outputs 0.
    Mesh flat;
    ASSERT_TRUE(flat.vertices.Append({5, 5, 3}));
    lo = hi = -1;
    ASSERT_TRUE(flat.HeightsLessHighLevel(lo, hi));
    EXPECT_EQ(flat.vertices.count, 0);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 0.0);
}

// ---------------------------------------------------------------------------
// Links

struct LinkExistsCase {
    const char* name;
    std::function<bool(Mesh&, API_Element&)> run;
};

// The host's answer that the link exists counts as made; any other refusal does not.
TEST(MeshLinks, AnExistingLinkCountsAsMade)
{
    kvtest::AddonSession s;
    API_Element meshElem = Read(coretest::MakeMesh(2));
    API_Element object = Read(kvtest::MakeObject(1, 3, 3));
    const LinkExistsCase cases[] = {
        {"HeightsPoly", [](Mesh& m, API_Element& e) {
             QM_List<QM_Coord3DLong> ring = Points({{2, 2}, {4, 2}, {4, 4}}, true);
             double lo, hi;
             return m.HeightsPoly(e, ring, lo, hi);
         }},
        {"HeightsPoly2", [&s](Mesh& m, API_Element& e) {
             // Removing a link that exists succeeds; here the host only said it exists.
             s.FailNext("ACAPI_Element_SolidLink_Remove", NoError);
             QM_List<QM_Coord3DLong> pts = Points({{2, 2}}, false);
             double lo, hi;
             return m.HeightsPoly2(e, pts, lo, hi);
         }},
        {"FillTriVerts", [](Mesh& m, API_Element& e) {
             QM_List<QM_Coord3DLong> ring = Points({{2, 2}, {4, 2}, {4, 4}}, true);
             return m.FillTriVerts(e, ring);
         }},
        {"AttachToMesh", [&object](Mesh& m, API_Element& e) { return m.AttachToMesh(e, object); }},
    };
    for (const LinkExistsCase& c : cases) {
        const std::size_t slabs = SlabCount();
        for (GSErrCode code : {APIERR_LINKEXIST, APIERR_GENERAL}) {
            Mesh m;
            s.FailNext("ACAPI_Element_SolidLink_Create", code);
            EXPECT_EQ(Within([&] { return c.run(m, meshElem); }), code == APIERR_LINKEXIST) << c.name << " " << code;
            s.ClearFailures();
            EXPECT_EQ(SlabCount(), slabs) << c.name;
        }
    }
}

TEST(MeshLinks, AttachToMeshLetsTheTerrainTrimTheObjectDownward)
{
    kvtest::AddonSession s;
    API_Element meshElem = Read(coretest::MakeMesh(2));
    API_Element object = Read(kvtest::MakeObject(1, 3, 3));
    Mesh m;
    ASSERT_TRUE(Within([&] { return m.AttachToMesh(meshElem, object); }));
    ASSERT_EQ(OperatorsOf(object.header.guid), std::vector<API_Guid>{meshElem.header.guid});
    EXPECT_TRUE(OperatorsOf(meshElem.header.guid).empty()) << "the terrain itself is not cut";
    API_SolidOperationID op{};
    UInt32 flags = 0;
    EXPECT_EQ(NoError, ACAPI_Element_SolidLink_GetOperation(object.header.guid, meshElem.header.guid, &op));
    EXPECT_EQ(NoError, ACAPI_Element_SolidLink_GetFlags(object.header.guid, meshElem.header.guid, &flags));
    EXPECT_EQ(op, APISolid_SubstDown);
    EXPECT_EQ(flags, 1u);
    // Linking again: the host says the link exists, which is success.
    EXPECT_TRUE(Within([&] { return m.AttachToMesh(meshElem, object); }));
    EXPECT_EQ(OperatorsOf(object.header.guid).size(), 1u);
}

// An operator already on the mesh stays in force while the heights are read: a cut lowers
// the surface to its top inside its footprint, and keeps its link afterwards.
TEST(MeshLinks, AnOperatorAlreadyLinkedLowersTheHeightsInsideItsFootprint)
{
    kvtest::AddonSession s;
    const Plane plane{0.1, 0.05, 20};
    MeshSpec shape;
    for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {20, 0}, {20, 20}, {0, 20}})
        shape.outline.push_back({x, y, plane(x, y)});
    const API_Guid mesh = meshtest::MakeMesh(shape);
    const API_Guid cut = meshtest::MakeSquareOperator("KV_TEST_CUT", 4, 4, 6, 15.5);  // [4,10]^2, top 15.5
    ASSERT_EQ(NoError, kvtest::InCommand([&] {
                  return ACAPI_Element_SolidLink_Create(mesh, cut, APISolid_SubstUp, 1);
              }));
    API_Element meshElem = Read(mesh);
    const std::vector<API_Coord> pts = {{5, 9}, {7, 6}, {12, 12}, {2, 15}};
    QM_List<QM_Coord3DLong> list = Points(pts, false);
    double lo = 0, hi = 0;
    Mesh m;
    ASSERT_TRUE(Within([&] { return m.HeightsPoly2(meshElem, list, lo, hi); }));
    EXPECT_NEAR(Z(list, 0), 15.5, 1e-9);
    EXPECT_NEAR(Z(list, 1), 15.5, 1e-9);
    EXPECT_NEAR(Z(list, 2), plane(12, 12), 1e-9);
    EXPECT_NEAR(Z(list, 3), plane(2, 15), 1e-9);
    EXPECT_NEAR(lo, 15.5, 1e-9);
    EXPECT_EQ(OperatorsOf(mesh), std::vector<API_Guid>{cut});
}

// ---------------------------------------------------------------------------
// The skirt

struct SkirtCase {
    const char* name;
    double lowest, skirt;
    double expected;
    bool changed;
};

TEST(MeshSkirt, TheSkirtBottomStaysOneBelowTheLowestPoint)
{
    kvtest::AddonSession s;
    const API_Guid mesh = coretest::MakeMesh(0, 2.0);
    const SkirtCase cases[] = {
        {"bottom above the lowest point", -3.2, 2.0, 4.2, true},
        {"at it within the tolerance", -3.2, 3.2, 3.2, false},
        {"just above it", -3.2, 3.19999985, 4.2, true},
        {"below it", -3.2, 6.0, 6.0, false},
        {"every point above the reference plane", 5.0, 0.5, 0.5, false},
    };
    for (const SkirtCase& c : cases) {
        API_Element e = Read(mesh);
        e.mesh().skirtLevel = c.skirt;
        double lowest = c.lowest;
        bool changed = !c.changed;
        Mesh m;
        EXPECT_TRUE(m.CheckSkirtLevel(e, &lowest, changed)) << c.name;
        EXPECT_EQ(changed, c.changed) << c.name;
        EXPECT_NEAR(e.mesh().skirtLevel, c.expected, 1e-12) << c.name;
    }
    EXPECT_EQ(Read(mesh).mesh().skirtLevel, 2.0) << "only the record passed in changes";
}

struct SkirtMemoCase {
    const char* name;
    std::vector<double> outlineZ;  // of the square's four corners
    std::vector<double> levelZ;    // of level points
    double skirt;
    double expected;
};

// The lowest height read from the mesh: its polygon's heights from entry 1 on, and its level
// points.
TEST(MeshSkirt, TheLowestHeightIsReadFromThePolygonAndTheLevelPoints)
{
    kvtest::AddonSession s;
    const SkirtMemoCase cases[] = {
        {"a polygon point lowest", {1, 2, -3.2, 0.5}, {-1}, 2.0, 4.2},
        {"a level point lowest", {1, 2, 3, 1.5}, {2, -3.2}, 2.0, 4.2},
        // Entry 0 of the heights (here -100) is no vertex; taking it would lower the skirt.
        {"entry 0 is no vertex", {1, 2, 3, 1.5}, {}, -0.5, -0.5},
    };
    for (const SkirtMemoCase& c : cases) {
        MeshSpec shape;
        const std::vector<std::pair<double, double>> corners = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        for (std::size_t i = 0; i < corners.size(); ++i)
            shape.outline.push_back({corners[i].first, corners[i].second, c.outlineZ[i]});
        for (std::size_t i = 0; i < c.levelZ.size(); ++i)
            shape.levelLines.push_back({{2.0 + i, 3.0, c.levelZ[i]}});
        shape.skirtLevel = c.skirt;
        shape.polyZ0 = -100;
        API_Element e = Read(meshtest::MakeMesh(shape));
        bool changed = false;
        Mesh m;
        EXPECT_TRUE(m.CheckSkirtLevel(e, nullptr, changed)) << c.name;
        EXPECT_NEAR(e.mesh().skirtLevel, c.expected, 1e-12) << c.name;
        EXPECT_EQ(changed, c.expected != c.skirt) << c.name;

        s.FailNext("ACAPI_Element_GetMemo", APIERR_GENERAL);
        EXPECT_FALSE(m.CheckSkirtLevel(e, nullptr, changed)) << c.name;
        EXPECT_FALSE(changed);
        s.ClearFailures();
    }
}

TEST(MeshSkirt, UpdSkirtLevelChangesOnlyTheSkirtLevel)
{
    kvtest::AddonSession s;
    const API_Guid mesh = coretest::MakeMesh(0, 2.0);
    const API_Element before = Read(mesh);

    // The whole element: its other fields as the caller holds them are not written.
    API_Element e = before;
    e.mesh().level = 99;
    Mesh m;
    ASSERT_TRUE(Within([&] { return m.UpdSkirtLevel(e, 7.5); }));
    API_Element now = Read(mesh);
    EXPECT_EQ(now.mesh().skirtLevel, 7.5);
    EXPECT_EQ(now.mesh().level, before.mesh().level);

    // The head: read, changed, and the new head handed back.
    API_Elem_Head head = before.header;
    ASSERT_TRUE(Within([&] { return m.UpdSkirtLevel(head, 8.25); }));
    now = Read(mesh);
    EXPECT_EQ(now.mesh().skirtLevel, 8.25);
    EXPECT_EQ(head.modiStamp, now.header.modiStamp);
    EXPECT_NE(head.modiStamp, before.header.modiStamp);

    // Refusals, and an element that is no mesh.
    for (const char* service : {"ACAPI_Element_ChangeParameters", "ACAPI_Element_Get"}) {
        s.FailNext(service, APIERR_GENERAL);
        API_Elem_Head h = now.header;
        EXPECT_FALSE(Within([&] { return m.UpdSkirtLevel(h, 9.0); })) << service;
        s.ClearFailures();
        EXPECT_EQ(h.modiStamp, now.header.modiStamp) << service;
    }
    s.FailNext("ACAPI_Element_ChangeParameters", APIERR_GENERAL);
    EXPECT_FALSE(Within([&] { return m.UpdSkirtLevel(e, 9.0); }));
    s.ClearFailures();
    EXPECT_EQ(Read(mesh).mesh().skirtLevel, 8.25);
    API_Elem_Head objectHead = Read(kvtest::MakeObject(1)).header;
    EXPECT_FALSE(Within([&] { return m.UpdSkirtLevel(objectHead, 9.0); }));
}

// ---------------------------------------------------------------------------
// No slab stays

struct RefusalCase {
    const char* name;
    const char* service;
    int skip;  // successful calls of the service before the refused one
};

struct SamplingOp {
    const char* name;
    std::function<bool(API_Element&)> run;
    std::vector<RefusalCase> refusals;
};

TEST(MeshSlabs, NoSlabStaysWhateverTheHostRefuses)
{
    kvtest::AddonSession s;
    const Plane plane{0.02, 0.01, 3};
    API_Element meshElem = Read(PlanarMesh(plane, 5));
    // Three points, each cut in its own slab.
    const auto poly2 = [](API_Element& e) {
        QM_List<QM_Coord3DLong> pts = Points({{3, 3}, {8, 12}, {15, 4}}, false);
        double lo, hi;
        Mesh m;
        return m.HeightsPoly2(e, pts, lo, hi);
    };
    const auto poly = [](API_Element& e) {
        QM_List<QM_Coord3DLong> ring = Points({{3, 3}, {12, 4}, {8, 12}}, true);
        double lo, hi;
        Mesh m;
        return m.HeightsPoly(e, ring, lo, hi);
    };
    const auto fill = [](API_Element& e) {
        QM_List<QM_Coord3DLong> ring = Points({{3, 3}, {12, 4}, {8, 12}}, true);
        Mesh m;
        return m.FillTriVerts(e, ring);
    };
    const std::vector<RefusalCase> one = {
        {"bounds", "ACAPI_Database_CalcBounds", 0},      {"slab defaults", "ACAPI_Element_GetDefaults", 0},
        {"stories", "ACAPI_Environment_GetStorySettings", 0}, {"create", "ACAPI_Element_Create", 0},
        {"link", "ACAPI_Element_SolidLink_Create", 0},   {"3D info", "ACAPI_Element_Get3DInfo", 0},
        {"body", "ACAPI_3D_GetComponent", 0},            {"vertex", "ACAPI_3D_GetComponent", 3},
        {"delete", "ACAPI_Element_Delete", 0},
    };
    const SamplingOp ops[] = {
        {"HeightsPoly2", poly2,
         {{"bounds", "ACAPI_Database_CalcBounds", 0},
          {"create, second point", "ACAPI_Element_Create", 1},
          {"link, third point", "ACAPI_Element_SolidLink_Create", 2},
          {"3D info, second point", "ACAPI_Element_Get3DInfo", 1},
          {"component, first point", "ACAPI_3D_GetComponent", 2},
          {"component, third point", "ACAPI_3D_GetComponent", 0},  // the last one, counted below
          {"link removal, first point", "ACAPI_Element_SolidLink_Remove", 0},
          {"link removal, second point", "ACAPI_Element_SolidLink_Remove", 1},
          {"link removal, third point", "ACAPI_Element_SolidLink_Remove", 2},
          {"delete", "ACAPI_Element_Delete", 0}}},
        {"HeightsPoly", poly, one},
        {"FillTriVerts", fill, one},
    };
    // The component reads of the whole sampling, so that the refusal can fall on the last one,
    // in the third point.
    int components = 0;
    while (components < 500) {
        s.FailNext("ACAPI_3D_GetComponent", APIERR_GENERAL, components);
        const bool done = Undoable([&] { return poly2(meshElem); });
        s.ClearFailures();
        if (done)
            break;
        ++components;
    }
    ASSERT_GT(components, 3);
    for (const SamplingOp& op : ops) {
        const std::size_t slabs = SlabCount();
        ASSERT_TRUE(Within([&] { return op.run(meshElem); })) << op.name;
        EXPECT_EQ(SlabCount(), slabs) << op.name << " left a slab after a success";
        for (RefusalCase r : op.refusals) {
            if (std::string(r.name) == "component, third point")
                r.skip = components - 1;
            const std::string what = std::string(op.name) + ", " + r.name;
            // In a command that is kept: only a refused deletion leaves the slabs.
            s.FailNext(r.service, APIERR_GENERAL, r.skip);
            EXPECT_FALSE(Within([&] { return op.run(meshElem); })) << what;
            s.ClearFailures();
            const bool deletion = std::string(r.service) == "ACAPI_Element_Delete";
            if (deletion) {
                EXPECT_GT(SlabCount(), slabs) << what << ": the test refused nothing";
                ASSERT_TRUE(kvhost::Undo()) << what;
            }
            EXPECT_EQ(SlabCount(), slabs) << what;
            EXPECT_TRUE(OperatorsOf(meshElem.header.guid).empty()) << what;
            // As the add-on's commands run it: the failure undoes what the host kept.
            const std::size_t now = SlabCount();
            s.FailNext(r.service, APIERR_GENERAL, r.skip);
            EXPECT_FALSE(Undoable([&] { return op.run(meshElem); })) << what;
            s.ClearFailures();
            EXPECT_EQ(SlabCount(), now) << what;
        }
    }
}

// Every host call of a sampling refused in turn: each refusal fails the command, which leaves
// the project as it was. The memory of the add-on's own lists and the front-window query may
// be refused without harm (the list is made again, the slab goes to the current database).
TEST(MeshSlabs, EveryRefusedHostCallFailsTheSampling)
{
    kvtest::AddonSession s;
    API_Element meshElem = Read(PlanarMesh({0.02, 0.01, 3}, 6));
    std::vector<double> heights;
    kvtest::FaultLoop loop;
    loop.maxCalls = 600;
    QM_List<QM_Coord3DLong> pts;
    loop.prepare = [&] { pts = Points({{3, 3}, {8, 12}}, false); };
    loop.operation = [&] {
        double lo, hi;
        Mesh m;
        const bool ok = Undoable([&] { return m.HeightsPoly2(meshElem, pts, lo, hi); });
        heights = {Z(pts, 0), Z(pts, 1)};
        return ok;
    };
    loop.mayAbsorb = kvtest::OneOfTheServices({"BMAllocateHandle", "BMReallocHandle", "ACAPI_Database_GetFrontWindow"});
    loop.check = [&](const kvtest::FaultRun& run) {
        if (run.ok) {
            EXPECT_NEAR(heights[0], 0.02 * 3 + 0.01 * 3 + 3, 1e-9) << "call " << run.call << " " << run.service;
            EXPECT_NEAR(heights[1], 0.02 * 8 + 0.01 * 12 + 3, 1e-9) << "call " << run.call << " " << run.service;
        }
    };
    const kvtest::FaultLoopResult r = kvtest::RunFaultLoop(s, loop);
    EXPECT_TRUE(r.completed);
    EXPECT_GT(r.failures, 0);
}
