// The geometric core of the 3D model: triangulation, cuts, bodies, volumes.
#include "model3d/MeshCore.h"

#include "ExactColumns.h"
#include "OverlayExamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <limits>
#include <cmath>
#include <array>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>

namespace {

using namespace kvhost::model3d;
using namespace overlaytest;

struct Plane {
    double a, b, c;
    double operator()(double x, double y) const { return a * x + b * y + c; }
};

std::vector<Pt3> Ring(const std::vector<Pt2>& pts, const Plane& z)
{
    std::vector<Pt3> r;
    for (const Pt2& p : pts)
        r.push_back({p.x, p.y, z(p.x, p.y)});
    r.push_back(r.front());  // closed, as the memo holds it
    return r;
}

// Every index of the body points where it should, polygons are closed
// chains of their edges, and only the last vertex is used by no edge.
void CheckBody(const Body& b)
{
    ASSERT_FALSE(b.vertices.empty());
    std::vector<char> used(b.vertices.size(), 0);
    for (auto [v1, v2] : b.edges) {
        ASSERT_GE(v1, 1);
        ASSERT_LE(v1, int(b.vertices.size()));
        ASSERT_GE(v2, 1);
        ASSERT_LE(v2, int(b.vertices.size()));
        ASSERT_NE(v1, v2);
        used[std::size_t(v1 - 1)] = used[std::size_t(v2 - 1)] = 1;
    }
    for (std::size_t i = 0; i + 1 < used.size(); ++i)
        EXPECT_TRUE(used[i]) << "vertex " << i + 1 << " is used by no edge";
    EXPECT_FALSE(used.back()) << "the extra last vertex must be a stray one";
    for (auto [first, last] : b.polygons) {
        ASSERT_GE(first, 1);
        ASSERT_LE(last, int(b.pedges.size()));
        ASSERT_GE(last - first, 2);
        auto ends = [&](int pe) {
            const int e = b.pedges[std::size_t(pe - 1)];
            EXPECT_NE(e, 0);
            const auto& ed = b.edges[std::size_t(std::abs(e) - 1)];
            return e > 0 ? ed : std::make_pair(ed.second, ed.first);
        };
        for (int pe = first; pe <= last; ++pe) {
            const int next = pe == last ? first : pe + 1;
            EXPECT_EQ(ends(pe).second, ends(next).first) << "polygon ring broken";
        }
    }
}

// Closed solids: every edge is used by exactly two polygons, once each way.
#define CheckClosed(b) do { SCOPED_TRACE("closed body check"); CheckClosedBody(b); } while (0)
void CheckClosedBody(const Body& b)
{
    std::map<int, std::pair<int, int>> uses;  // edge -> (forward, backward)
    for (int e : b.pedges)
        (e > 0 ? uses[e].first : uses[-e].second)++;
    for (std::size_t e = 1; e <= b.edges.size(); ++e) {
        auto u = uses[int(e)];
        EXPECT_EQ(u.first, 1) << "edge " << e;
        EXPECT_EQ(u.second, 1) << "edge " << e;
    }
}

// What the add-on does with a cut model: drop the last vertex, drop the
// floor (lowest z), and take the highest vertex standing on each point.
std::vector<double> SampleHeights(const Body& b, const std::vector<Pt2>& pts, double fallback)
{
    std::vector<Pt3> v(b.vertices.begin(), b.vertices.end() - 1);
    double lowest = 1.79769313486231e308;
    for (const Pt3& p : v)
        lowest = std::min(lowest, p.z);
    std::vector<Pt3> surface;
    for (const Pt3& p : v)
        if (std::fabs(p.z - lowest) >= 1e-7)
            surface.push_back(p);
    std::vector<double> out;
    for (const Pt2& q : pts) {
        double z = -1.79769313486231e308;
        for (const Pt3& p : surface)
            if (std::fabs(p.x - q.x) < 1e-7 && std::fabs(p.y - q.y) < 1e-7)
                z = std::max(z, p.z);
        out.push_back(z == -1.79769313486231e308 ? fallback : z);
    }
    return out;
}

ModelPtr SlabCut(const ModelPtr& m, const std::vector<Pt2>& hole)
{
    const Box3& b = m->Bounds();
    std::vector<std::vector<Pt2>> contours = {
        {{b.xMin - 200, b.yMin - 200}, {b.xMin - 200, b.yMax + 200}, {b.xMax + 200, b.yMax + 200}, {b.xMax + 200, b.yMin - 200}},
        hole};
    OperatorBody slab;
    EXPECT_TRUE(MakeSlabBody(contours, b.zMax + 101, slab));
    return Apply(m, SolidOp::SubtractDown, slab);
}

MeshInput PlanarMesh(const Plane& z, int levelPoints, unsigned seed)
{
    MeshInput in;
    in.contours = {Ring({{0, 0}, {100, 0}, {100, 60}, {55, 60}, {40, 100}, {0, 100}}, z)};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    for (int i = 0; i < levelPoints; ++i) {
        const double x = u(rng), y = u(rng) * 0.6;
        in.levelLines.push_back({{x, y, z(x, y)}});
    }
    in.levelLines.push_back({{5, 5, z(5, 5)}, {90, 50, z(90, 50)}, {30, 90, z(30, 90)}});
    in.baseZ = 0;
    in.skirtLevel = 1.0 - std::min({z(0, 0), z(100, 0), z(0, 100), z(100, 100), z(55, 60)}) + 5;
    return in;
}

TEST(Model3dCore, PlanarMeshHeightsThroughHoleAreExact)
{
    const Plane planes[] = {{0.3, -0.7, 12.5}, {-2.0, 1.25, -40.0}, {0, 0, 7}};
    for (const Plane& z : planes) {
        Terrain t;
        ASSERT_TRUE(BuildTerrain(PlanarMesh(z, 300, 7), t));
        // A contour with many points crossing many triangles, one vertex off the mesh.
        std::vector<Pt2> hole;
        for (int i = 0; i < 37; ++i) {
            const double a = 2 * M_PI * i / 37.0;
            hole.push_back({50 + 33 * std::cos(a), 40 + 30 * std::sin(a) * (i % 2 ? 1.0 : 0.8)});
        }
        ModelPtr cut = SlabCut(t.model, hole);
        Body b = MakeBody(*cut);
        CheckBody(b);
        auto h = SampleHeights(b, hole, -999);
        int off = 0;
        for (std::size_t i = 0; i < hole.size(); ++i) {
            // Above y = 60 the mesh ends left of the edge (55,60)-(40,100).
            const Pt2& p = hole[i];
            const bool onMesh = p.y <= 60 || p.x < 55 - 15 * (p.y - 60) / 40;
            off += !onMesh;
            EXPECT_NEAR(h[i], onMesh ? z(p.x, p.y) : -999, 1e-9) << "point " << i;
        }
        EXPECT_GT(off, 0);

        // Small squares as the single-point sampling makes them.
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> u(1.0, 99.0);
        for (int i = 0; i < 40; ++i) {
            const double x = u(rng), y = u(rng) * 0.55;
            std::vector<Pt2> sq = {{x, y}, {x + 0.5, y}, {x + 0.5, y - 0.5}, {x, y - 0.5}};
            Body sb = MakeBody(*SlabCut(t.model, sq));
            CheckBody(sb);
            CheckClosed(sb);
            EXPECT_NEAR(SampleHeights(sb, {{x, y}}, -999)[0], z(x, y), 1e-9);
        }
    }
}

TEST(Model3dCore, CutColumnHasSurfaceAndFloorVertexAtEveryContourPoint)
{
    const Plane z{0.1, 0.2, 30};
    Terrain t;
    MeshInput in = PlanarMesh(z, 50, 1);
    ASSERT_TRUE(BuildTerrain(in, t));
    std::vector<Pt2> hole = {{20, 10}, {60, 12}, {50, 40}, {25, 30}};
    ModelPtr cut = SlabCut(t.model, hole);
    Body b = MakeBody(*cut);
    CheckBody(b);
    CheckClosed(b);
    const double floorZ = in.baseZ - in.skirtLevel;
    for (const Pt2& p : hole) {
        int top = 0, bottom = 0;
        for (std::size_t i = 0; i + 1 < b.vertices.size(); ++i)
            if (const Pt3& v = b.vertices[i]; v.x == p.x && v.y == p.y)
                (std::fabs(v.z - floorZ) < 1e-12 ? bottom : top)++;
        EXPECT_EQ(top, 1);
        EXPECT_EQ(bottom, 1);
    }
    // Nothing of the terrain outside the hole survives.
    for (const Pt3& v : b.vertices) {
        EXPECT_GE(v.x, 20 - 1e-9);
        EXPECT_LE(v.x, 60 + 1e-9);
    }
    // The column's volume: area of the hole times the mean height above the floor.
    double area = 0, cx = 0, cy = 0;
    for (std::size_t i = 0; i < hole.size(); ++i) {
        const Pt2& a = hole[i];
        const Pt2& c = hole[(i + 1) % hole.size()];
        const double cr = a.x * c.y - c.x * a.y;
        area += cr / 2, cx += (a.x + c.x) * cr, cy += (a.y + c.y) * cr;
    }
    cx /= 6 * area, cy /= 6 * area;
    EXPECT_NEAR(cut->Volume(), area * (z(cx, cy) - floorZ), 1e-7);
}

TEST(Model3dCore, VolumeOverFlatFloorIsThePrism)
{
    // An L-shaped outline with a hole, sloped plane, floor 3 below the base.
    const Plane z{0.05, -0.02, 4};
    const std::vector<Pt2> outline = {{0, 0}, {80, 0}, {80, 30}, {30, 30}, {30, 70}, {0, 70}};
    const std::vector<Pt2> hole = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
    auto poly = [](const std::vector<Pt2>& r, double& a, double& mx, double& my) {
        a = mx = my = 0;
        for (std::size_t i = 0; i < r.size(); ++i) {
            const Pt2& p = r[i];
            const Pt2& q = r[(i + 1) % r.size()];
            const double c = p.x * q.y - q.x * p.y;
            a += c / 2, mx += (p.x + q.x) * c / 6, my += (p.y + q.y) * c / 6;
        }
    };
    double a1, mx1, my1, a2, mx2, my2;
    poly(outline, a1, mx1, my1);
    poly(hole, a2, mx2, my2);
    const double base = 2.5, skirt = 3.0;
    // integral of (base + z - (base - skirt)) over outline minus hole
    const double expected = z.a * (mx1 - mx2) + z.b * (my1 - my2) + (z.c + skirt) * (a1 - a2);

    MeshInput in;
    in.contours = {Ring(outline, z), Ring(hole, z)};
    in.levelLines = {{{50, 10, z(50, 10)}}, {{10, 50, z(10, 50)}, {20, 40, z(20, 40)}}};
    in.baseZ = base;
    in.skirtLevel = skirt;
    Terrain t;
    ASSERT_TRUE(BuildTerrain(in, t));
    EXPECT_NEAR(t.model->Volume(), expected, 1e-8 * expected);
    const Box3& bx = t.model->Bounds();
    EXPECT_DOUBLE_EQ(bx.xMin, 0);
    EXPECT_DOUBLE_EQ(bx.yMin, 0);
    EXPECT_DOUBLE_EQ(bx.xMax, 80);
    EXPECT_DOUBLE_EQ(bx.yMax, 70);
    EXPECT_DOUBLE_EQ(bx.zMin, base - skirt);
    EXPECT_NEAR(bx.zMax, base + z(80, 0), 1e-12);
    Body b = MakeBody(*t.model);
    CheckBody(b);
    CheckClosed(b);
    // No vertex inside the hole.
    for (const Pt3& v : b.vertices)
        EXPECT_FALSE(v.x > 5 && v.x < 15 && v.y > 5 && v.y < 15);
}

TEST(Model3dCore, LevelLineIsAnEdgeEvenAgainstDelaunay)
{
    // A dense row of points on both sides of a long thin level line: the
    // unconstrained triangulation would cut across it.
    MeshInput in;
    in.contours = {{{0, 0, 0}, {100, 0, 0}, {100, 10, 0}, {0, 10, 0}}};
    for (int i = 1; i < 100; ++i) {
        in.levelLines.push_back({{double(i), 4.9, 1.0}});
        in.levelLines.push_back({{double(i) + 0.5, 5.1, 1.0}});
    }
    in.levelLines.push_back({{0.5, 5.0, 3.0}, {99.5, 5.0, 3.0}});
    in.skirtLevel = 1;
    Terrain t;
    ASSERT_TRUE(BuildTerrain(in, t));
    // The level line is a chain of cell sides from one end to the other.
    std::set<std::pair<int, int>> sides;
    for (const Cell& c : t.model->cells)
        for (int k = 0; k < 3; ++k)
            sides.insert({std::min(c.v[k], c.v[(k + 1) % 3]), std::max(c.v[k], c.v[(k + 1) % 3])});
    double covered = 0;
    for (auto [a, b] : t.levelEdges) {
        EXPECT_TRUE(sides.count({a, b}));
        const Pt2& p = t.model->pts[std::size_t(a)];
        const Pt2& q = t.model->pts[std::size_t(b)];
        EXPECT_DOUBLE_EQ(p.y, 5.0);
        EXPECT_DOUBLE_EQ(q.y, 5.0);
        covered += std::fabs(q.x - p.x);
    }
    EXPECT_NEAR(covered, 99.0, 1e-12);
    // And the surface follows it: height 3 along the whole line.
    for (const Cell& c : t.model->cells)
        for (int k = 0; k < 3; ++k)
            if (t.model->pts[std::size_t(c.v[k])].y == 5.0) {
                EXPECT_DOUBLE_EQ(c.hi[k], 3.0);
            }
}

TEST(Model3dCore, CrossingLevelLinesAreSplitNotRefused)
{
    MeshInput in;
    in.contours = {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}};
    in.levelLines = {{{1, 1, 2}, {9, 9, 4}}, {{1, 9, 6}, {9, 1, 6}}};
    in.skirtLevel = 1;
    Terrain t;
    ASSERT_TRUE(BuildTerrain(in, t));
    // The crossing at (5,5) is a vertex; it takes the first line's height there.
    bool found = false;
    for (const Cell& c : t.model->cells)
        for (int k = 0; k < 3; ++k) {
            const Pt2& p = t.model->pts[std::size_t(c.v[k])];
            if (std::fabs(p.x - 5) < 1e-12 && std::fabs(p.y - 5) < 1e-12) {
                found = true;
                EXPECT_NEAR(c.hi[k], 3.0, 1e-12);
            }
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(t.levelEdges.size(), 4u);
}

TEST(Model3dCore, PointsOffTheMeshAndOnItsBorder)
{
    MeshInput in;
    in.contours = {{{0, 0, 1}, {10, 0, 2}, {10, 10, 3}, {0, 10, 4}, {0, 0, 1}}};
    in.levelLines = {
        {{20, 5, 9}},           // off the mesh
        {{5, 0, 7}},            // on the border
        {{10, 10, 50}},         // a second point on a polygon vertex: the polygon's height stays
        {{5, 5, 5}}, {{5, 5, 8}},  // the same spot twice: the first stays
        {{12, 5, 1}, {8, 5, 1}},   // a level line leaving the mesh is clipped
    };
    in.skirtLevel = 2;
    Terrain t;
    ASSERT_TRUE(BuildTerrain(in, t));
    Body b = MakeBody(*t.model);
    CheckBody(b);
    CheckClosed(b);
    for (std::size_t i = 0; i + 1 < b.vertices.size(); ++i) {
        const Pt3& v = b.vertices[i];
        EXPECT_LE(v.x, 10.0) << "a vertex off the mesh";
        if (v.z <= -2)
            continue;  // floor
        if (v.x == 5 && v.y == 0) {
            EXPECT_EQ(v.z, 7);
        }
        if (v.x == 10 && v.y == 10) {
            EXPECT_EQ(v.z, 3);
        }
        if (v.x == 5 && v.y == 5) {
            EXPECT_EQ(v.z, 5);
        }
    }
    auto h = SampleHeights(b, {{10, 5}, {8, 5}}, -999);
    EXPECT_NEAR(h[0], 2.5, 1e-12);  // where the level line meets the border, the border's height
    EXPECT_NEAR(h[1], 1.0, 1e-12);
}

TEST(Model3dCore, DegenerateInputs)
{
    struct Case {
        const char* name;
        MeshInput in;
        bool ok;
    };
    MeshInput grid;
    grid.contours = {{{0, 0, 0}, {4, 0, 4}, {4, 4, 8}, {0, 4, 4}}};
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j)
            grid.levelLines.push_back({{double(i), double(j), double(i + j)}});  // cocircular, on the border
    grid.levelLines.push_back({{1, 1, 2}, {1, 1, 2}});  // zero length
    grid.levelLines.push_back({{1, 2, 3}, {3, 2, 5}, {1, 2, 3}});  // runs back over itself
    MeshInput collinear;
    collinear.contours = {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}};
    MeshInput twoPoints;
    twoPoints.contours = {{{0, 0, 0}, {1, 1, 0}, {0, 0, 0}}};
    MeshInput none;
    const Case cases[] = {{"grid", grid, true}, {"collinear", collinear, false}, {"twoPoints", twoPoints, false},
                          {"none", none, false}};
    for (const Case& c : cases) {
        Terrain t;
        EXPECT_EQ(BuildTerrain(c.in, t), c.ok) << c.name;
        if (c.ok) {
            Body b = MakeBody(*t.model);
            CheckBody(b);
            CheckClosed(b);
            EXPECT_NEAR(t.model->Volume(), 16 * 4.0, 1e-9) << c.name;  // mean height 4 over 4x4
        }
    }
}

MeshInput FlatMesh(double z, double size)
{
    MeshInput in;
    in.contours = {{{0, 0, z}, {size, 0, z}, {size, size, z}, {0, size, z}}};
    in.skirtLevel = 0;
    return in;
}

OperatorBody Box(double x0, double y0, double x1, double y1, double top)
{
    return MakeTriangleBody({{x0, y0, top}, {x1, y0, top}, {x1, y1, top}, {x0, y0, top}, {x1, y1, top}, {x0, y1, top}});
}

TEST(Model3dCore, StandInOperatorsGiveAnalyticVolumes)
{
    Terrain flat;
    ASSERT_TRUE(BuildTerrain(FlatMesh(10, 100), flat));
    ASSERT_NEAR(flat.model->Volume(), 100000, 1e-6);

    // Upward subtraction lowers the top to 7 over 20 x 30.
    ModelPtr cut = Apply(flat.model, SolidOp::SubtractUp, Box(10, 10, 30, 40, 7));
    EXPECT_NEAR(flat.model->Volume() - cut->Volume(), 20 * 30 * 3, 1e-6);
    Body cb = MakeBody(*cut);
    CheckBody(cb);
    CheckClosed(cb);
    EXPECT_NEAR(cut->Bounds().zMax, 10, 1e-12);

    // A stand-in above the surface takes nothing away; addition raises.
    EXPECT_NEAR(Apply(flat.model, SolidOp::SubtractUp, Box(10, 10, 30, 40, 12))->Volume(), 100000, 1e-6);
    ModelPtr added = Apply(flat.model, SolidOp::Add, Box(50, 50, 60, 60, 12));
    EXPECT_NEAR(added->Volume() - 100000, 200, 1e-6);
    EXPECT_NEAR(added->Bounds().zMax, 12, 1e-12);
    CheckClosed(MakeBody(*added));
    // Addition off the mesh adds nothing.
    EXPECT_NEAR(Apply(flat.model, SolidOp::Add, Box(150, 50, 160, 60, 12))->Volume(), 100000, 1e-6);

    // A slab top below the surface raises the floor under it.
    OperatorBody slab;
    ASSERT_TRUE(MakeSlabBody({{{0, 0}, {50, 0}, {50, 100}, {0, 100}}}, 4, slab));
    ModelPtr raised = Apply(flat.model, SolidOp::SubtractDown, slab);
    EXPECT_NEAR(raised->Volume(), 100000 - 50 * 100 * 4, 1e-6);
    CheckClosed(MakeBody(*raised));
}

TEST(Model3dCore, FlatStandInThroughSlopedTerrainSplitsWhereTheyMeet)
{
    // Terrain z = x / 10 over 100 x 100, floor at -1; a flat stand-in at 5 covers all.
    MeshInput in;
    in.contours = {{{0, 0, 0}, {100, 0, 10}, {100, 100, 10}, {0, 100, 0}}};
    in.skirtLevel = 1;
    Terrain t;
    ASSERT_TRUE(BuildTerrain(in, t));
    ModelPtr cut = Apply(t.model, SolidOp::SubtractUp, Box(-10, -10, 110, 110, 5));
    EXPECT_NEAR(cut->Volume(), 100 * (175 + 300), 1e-6);
    EXPECT_NEAR(cut->Bounds().zMax, 5, 1e-12);
    CheckClosed(MakeBody(*cut));

    // Downward subtraction from a slab at 5: what lies above 5 stays.
    OperatorBody slab;
    ASSERT_TRUE(MakeSlabBody({{{-10, -10}, {110, -10}, {110, 110}, {-10, 110}}}, 5, slab));
    ModelPtr top = Apply(t.model, SolidOp::SubtractDown, slab);
    EXPECT_NEAR(top->Volume(), 100 * 125, 1e-6);  // integral over x in 50..100 of x/10 - 5
    EXPECT_NEAR(top->Bounds().xMin, 50, 1e-9);
    Body tb = MakeBody(*top);
    CheckBody(tb);
    CheckClosed(tb);

    // Operations chain: the second acts on the first's result.
    ModelPtr both = Apply(cut, SolidOp::Add, Box(0, 0, 20, 100, 8));
    EXPECT_NEAR(both->Volume() - cut->Volume(), 100 * (160 - 20), 1e-6);  // x in 0..20: 8 - x/10
}

TEST(Model3dCore, SurfaceTrianglesGiveBackTheStandIn)
{
    Terrain flat;
    ASSERT_TRUE(BuildTerrain(FlatMesh(3, 10), flat));
    OperatorBody saved = MakeTriangleBody(SurfaceTriangles(*flat.model));
    Terrain other;
    ASSERT_TRUE(BuildTerrain(FlatMesh(5, 20), other));
    ModelPtr cut = Apply(other.model, SolidOp::SubtractUp, saved);
    EXPECT_NEAR(other.model->Volume() - cut->Volume(), 100 * 2, 1e-9);
}

// Volume of a closed body whose polygons face outwards (divergence theorem).
double BodyVolume(const Body& b)
{
    double v = 0;
    const Pt3 o = b.vertices.front();  // relative to a corner: survey coordinates keep their digits
    for (auto [first, last] : b.polygons) {
        std::vector<Pt3> ring;
        for (int pe = first; pe <= last; ++pe) {
            const int e = b.pedges[std::size_t(pe - 1)];
            const auto& ed = b.edges[std::size_t(std::abs(e) - 1)];
            const Pt3& p = b.vertices[std::size_t((e > 0 ? ed.first : ed.second) - 1)];
            ring.push_back({p.x - o.x, p.y - o.y, p.z - o.z});
        }
        for (std::size_t i = 1; i + 1 < ring.size(); ++i) {
            const Pt3 &p = ring[0], &q = ring[i], &r = ring[i + 1];
            v += (p.x * (q.y * r.z - q.z * r.y) - p.y * (q.x * r.z - q.z * r.x) + p.z * (q.x * r.y - q.y * r.x)) / 6;
        }
    }
    return v;
}

// A rectangle w x h about (cx, cy) turned by `angle`, as two triangles whose
// corners carry the heights z[0..3]; with `closed`, its bottom 3 below too.
std::vector<Pt3> Rectangle(double cx, double cy, double w, double h, double angle, const double (&z)[4], bool closed)
{
    const double c = std::cos(angle), s = std::sin(angle);
    Pt3 q[4];
    const double dx[4] = {-w / 2, w / 2, w / 2, -w / 2}, dy[4] = {-h / 2, -h / 2, h / 2, h / 2};
    for (int k = 0; k < 4; ++k)
        q[k] = {cx + c * dx[k] - s * dy[k], cy + s * dx[k] + c * dy[k], z[k]};
    std::vector<Pt3> t = {q[0], q[1], q[2], q[0], q[2], q[3]};
    if (closed)
        for (int k : {0, 2, 1, 0, 3, 2})
            t.push_back({q[k].x, q[k].y, q[k].z - 3});
    return t;
}

// Random meshes (at small and at survey coordinates, on a coarse grid or
// not), with level points on their edges within rounding, random operators
// of every kind and random sampling squares, among them squares across the
// outline: volumes and sampled heights agree with the exact columns.
TEST(Model3dCore, OperatorsAndSamplesAgreeWithAnExactComputation)
{
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto u = [&](double a, double b) { return a + (b - a) * unit(rng); };
    int compared = 0, samples = 0;
    for (int round = 0; round < 36; ++round) {
        SCOPED_TRACE("case " + std::to_string(round));
        const bool grid = round % 3 == 0;      // coordinates on a 0.25 grid: exact coincidences
        const double ox = round % 4 == 1 ? 512345.0 : 0.0, oy = round % 4 == 1 ? 6712345.0 : 0.0;
        auto snap = [&](double v) { return grid ? std::round(v * 4) / 4 : v; };
        auto h = [&] { return snap(u(1, 6)); };

        // A counter-clockwise outline about a 20 x 20 square.
        std::vector<Pt3> outline;
        const int corners = 3 + round % 3;
        for (int k = 0; k < corners; ++k) {
            const double a = 2 * M_PI * (k + u(-0.2, 0.2)) / corners + 0.3, r = u(11, 14);
            outline.push_back({ox + snap(10 + r * std::cos(a)), oy + snap(10 + r * std::sin(a)), h()});
        }
        MeshInput in;
        in.contours = {outline};
        for (int i = 0; i < 6; ++i)
            in.levelLines.push_back({{ox + snap(u(6, 14)), oy + snap(u(6, 14)), h()}});
        in.levelLines.push_back({{ox + snap(u(5, 9)), oy + snap(u(5, 9)), h()}, {ox + snap(u(11, 15)), oy + snap(u(11, 15)), h()}});
        // Level points on edges as rounding leaves a point computed on them,
        // sampled where the sampling square reaches into the mesh.
        std::vector<Pt2> onEdges;
        auto onEdge = [&](const Pt3& a, const Pt3& b, double t, bool sample) {
            const Pt3 p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), h()};
            in.levelLines.push_back({p});
            if (sample)
                onEdges.push_back({p.x, p.y});
        };
        // The square towards +x and -y reaches into the mesh across an edge
        // whose inward normal points that way.
        auto reaches = [](const Pt3& a, const Pt3& b) { return -(b.y - a.y) > 0.05 || (b.x - a.x) < -0.05; };
        for (int k = 0; k < corners; ++k) {
            const Pt3& a = outline[std::size_t(k)];
            const Pt3& b = outline[std::size_t((k + 1) % corners)];
            onEdge(a, b, u(0.2, 0.8), reaches(a, b));
        }
        const auto& line = in.levelLines[6];
        onEdge(line[0], line[1], u(0.3, 0.7), true);
        in.baseZ = u(-1, 1);
        in.skirtLevel = 2 + in.baseZ;

        Terrain t;
        ASSERT_TRUE(BuildTerrain(in, t));
        ModelPtr model = t.model;
        kvtest::ExactColumns exact(*model);

        const int ops = 1 + round % 4;
        for (int i = 0; i < ops; ++i) {
            const double cx = ox + snap(u(4, 16)), cy = oy + snap(u(4, 16));
            const double w = snap(u(2, 9)), hh = snap(u(2, 9)), angle = grid ? 0.0 : u(0, M_PI);
            const double level = snap(u(0.5, 7));
            double z[4] = {level, level, level, level};
            if (i % 2 == 1 && !grid)
                for (double& c : z)
                    c += u(-1.5, 1.5);
            const int kind = int(rng() % 3);
            OperatorBody body;
            SolidOp op;
            if (kind == 0) {
                op = SolidOp::SubtractDown;
                const std::vector<Pt3> r = Rectangle(cx, cy, w, hh, angle, z, false);
                ASSERT_TRUE(MakeSlabBody({{{r[0].x, r[0].y}, {r[1].x, r[1].y}, {r[2].x, r[2].y}, {r[5].x, r[5].y}}},
                                         level - 3, body));
            } else {
                op = kind == 1 ? SolidOp::SubtractUp : SolidOp::Add;
                body = MakeTriangleBody(Rectangle(cx, cy, w, hh, angle, z, round % 5 == 2));
            }
            ModelPtr next = Apply(model, op, body);
            ASSERT_TRUE(next);
            model = next;
            exact.Apply(op, body.triangles);
            const double v = exact.Volume();
            EXPECT_NEAR(model->Volume(), v, 1e-9 * std::max(1.0, std::fabs(v))) << "operation " << i;
        }
        double area = 0;
        for (const Cell& c : model->cells)
            if (c.Alive()) {
                const Pt2 &p = model->pts[std::size_t(c.v[0])], &q = model->pts[std::size_t(c.v[1])],
                          &r = model->pts[std::size_t(c.v[2])];
                EXPECT_GT(Orientation(p, q, r), 0) << "a cell of no area or turned over";
                area += ((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)) / 2;
            }
        EXPECT_NEAR(area, exact.PlanArea(), 1e-9 * exact.PlanArea());
        const Body body = MakeBody(*model);
        CheckBody(body);
        CheckClosed(body);
        EXPECT_NEAR(BodyVolume(body), model->Volume(), 1e-9 * std::max(1.0, model->Volume()));

        std::vector<Pt2> pts = onEdges;
        for (int i = 0; i < 6; ++i)
            pts.push_back({ox + u(-3, 23), oy + u(-3, 23)});
        for (int k = 0; k < corners; ++k) {
            const Pt3& a = outline[std::size_t(k)];
            const Pt3& b = outline[std::size_t((k + 1) % corners)];
            const double s = u(0.05, 0.95);
            if (reaches(a, b))
                pts.push_back({a.x + s * (b.x - a.x), a.y + s * (b.y - a.y)});
        }
        for (const Pt2& q : pts) {
            ++samples;
            double expected = 0;
            if (!exact.TopAt(q.x, q.y, expected))
                continue;
            const std::vector<Pt2> square = {{q.x, q.y}, {q.x + 0.5, q.y}, {q.x + 0.5, q.y - 0.5}, {q.x, q.y - 0.5}};
            ModelPtr cut = SlabCut(model, square);
            ASSERT_TRUE(cut);
            const double got = SampleHeights(MakeBody(*cut), {q}, std::nan(""))[0];
            EXPECT_NEAR(got, expected, 1e-9 * std::max(1.0, std::fabs(expected)))
                << "sample at (" << std::setprecision(17) << q.x << ", " << q.y << ")";
            ++compared;
        }
    }
    EXPECT_GT(compared, samples / 2);
}

// A fixed edge from (-31.35, -4.35) to (-40.93, -3.61), a short one just
// beside its end, and a vertical one from (-37.58, -6.43) to (-37.58, 6.50)
// crossing the first: with the crossing made inexactly, the vertical edge
// came out through the first edge's end, metres away. As level lines in
// that order every edge of the triangulation lies on its line; as the side
// of an operator no cell straddles it, and the volume is the exact one.
TEST(Model3dCore, EdgeIsNotRoutedThroughAFarPoint)
{
    const Pt2 a{-31.349596789339401, -4.3538604270023447}, b{-40.929491297635792, -3.6054881654324622};
    const Pt2 c{-39.374824829312686, -2.9232738244845824}, d{-39.405167003994713, -3.7245669316975984};
    const Pt2 lo{-37.584212334235218, -6.4302806337184002}, hi{-37.584212334235218, 6.5001630928313556};
    MeshInput in;
    in.contours = {{{-45, -10, 1}, {-25, -10, 2}, {-25, 10, 3}, {-45, 10, 1.5}}};
    in.levelLines = {{{a.x, a.y, 2.5}, {b.x, b.y, 1.25}}, {{lo.x, lo.y, 1}, {hi.x, hi.y, 3}}, {{c.x, c.y, 0.75}, {d.x, d.y, 2}}};
    in.skirtLevel = 1;
    Terrain lines;
    ASSERT_TRUE(BuildTerrain(in, lines));
    auto onSegment = [](const Pt2& p, const Pt2& s, const Pt2& e) {
        const double len = std::hypot(e.x - s.x, e.y - s.y);
        const double across = std::fabs((e.x - s.x) * (p.y - s.y) - (e.y - s.y) * (p.x - s.x)) / len;
        const double along = ((p.x - s.x) * (e.x - s.x) + (p.y - s.y) * (e.y - s.y)) / len;
        return across < 1e-9 && along > -1e-9 && along < len + 1e-9;
    };
    ASSERT_FALSE(lines.levelEdges.empty());
    for (auto [i, j] : lines.levelEdges) {
        const Pt2& p = lines.model->pts[std::size_t(i)];
        const Pt2& q = lines.model->pts[std::size_t(j)];
        bool on = false;
        for (const auto& [s, e] : {std::make_pair(a, b), std::make_pair(lo, hi), std::make_pair(c, d)})
            on |= onSegment(p, s, e) && onSegment(q, s, e);
        EXPECT_TRUE(on) << std::setprecision(17) << "(" << p.x << ", " << p.y << ") - (" << q.x << ", " << q.y << ")";
    }

    in.levelLines = {{{a.x, a.y, 2.5}, {b.x, b.y, 1.25}}, {{c.x, c.y, 0.75}, {d.x, d.y, 2}}};
    Terrain t;
    ASSERT_TRUE(BuildTerrain(in, t));
    kvtest::ExactColumns exact(*t.model);
    const std::vector<Pt3> box = {{lo.x, lo.y, 4}, {-28, lo.y, 4}, {-28, hi.y, 4}, {lo.x, lo.y, 4}, {-28, hi.y, 4}, {hi.x, hi.y, 4}};
    ModelPtr m = Apply(t.model, SolidOp::Add, MakeTriangleBody(box));
    ASSERT_TRUE(m);
    exact.Apply(SolidOp::Add, box);
    EXPECT_NEAR(m->Volume(), exact.Volume(), 1e-9 * exact.Volume());
    int straddling = 0;
    for (const Cell& cell : m->cells) {
        if (!cell.Alive())
            continue;
        // Vertices on both sides of the line, and the stretch of the line
        // inside the cell overlapping the side.
        int left = 0, right = 0;
        double y0 = 1e300, y1 = -1e300;
        for (int k = 0; k < 3; ++k) {
            const Pt2& p = m->pts[std::size_t(cell.v[k])];
            const Pt2& q = m->pts[std::size_t(cell.v[(k + 1) % 3])];
            const int side = Orientation(lo, hi, p);
            left += side > 0, right += side < 0;
            if ((p.x - lo.x) * (q.x - lo.x) <= 0 && p.x != q.x) {
                const double y = p.y + (lo.x - p.x) / (q.x - p.x) * (q.y - p.y);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        }
        straddling += left > 0 && right > 0 && std::min(y1, hi.y) - std::max(y0, lo.y) > 1e-9;
    }
    EXPECT_EQ(straddling, 0);
    CheckClosed(MakeBody(*m));
}

// The live cells' triangles in plan.
std::vector<std::array<Pt2, 3>> LiveTriangles(const Model& m)
{
    std::vector<std::array<Pt2, 3>> out;
    for (const Cell& c : m.cells)
        if (c.Alive())
            out.push_back({m.pts[std::size_t(c.v[0])], m.pts[std::size_t(c.v[1])], m.pts[std::size_t(c.v[2])]});
    return out;
}

// Pairs of live cells whose insides meet, by exact predicates: two
// counter-clockwise triangles are apart when a side of one has the whole
// other on its closed outer side.
int OverlappingPairs(const Model& m)
{
    const auto tris = LiveTriangles(m);
    auto apart = [](const std::array<Pt2, 3>& s, const std::array<Pt2, 3>& t) {
        for (int k = 0; k < 3; ++k) {
            bool out = true;
            for (int j = 0; j < 3 && out; ++j)
                out = Orientation(s[std::size_t(k)], s[std::size_t((k + 1) % 3)], t[std::size_t(j)]) <= 0;
            if (out)
                return true;
        }
        return false;
    };
    std::vector<std::size_t> order(tris.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto x0 = [&](std::size_t i) { return std::min({tris[i][0].x, tris[i][1].x, tris[i][2].x}); };
    auto x1 = [&](std::size_t i) { return std::max({tris[i][0].x, tris[i][1].x, tris[i][2].x}); };
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return x0(a) < x0(b); });
    int pairs = 0;
    for (std::size_t a = 0; a < order.size(); ++a)
        for (std::size_t b = a + 1; b < order.size() && x0(order[b]) < x1(order[a]); ++b) {
            const auto& s = tris[order[a]];
            const auto& t = tris[order[b]];
            if (!apart(s, t) && !apart(t, s))
                ++pairs;
        }
    return pairs;
}

double PlanArea(const Model& m)
{
    double area = 0;
    for (const auto& t : LiveTriangles(m))
        area += ((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[1].y - t[0].y) * (t[2].x - t[0].x)) / 2;
    return area;
}

// The operator's triangle moved by (o, o); its top's plane stays in the local frame.
OperatorBody TriangleOperator(const Op& o, double offset)
{
    std::vector<Pt3> t;
    for (const Pt2& p : o.p)
        t.push_back({p.x + offset, p.y + offset, o.top.c + o.top.a * p.x + o.top.b * p.y});
    return MakeTriangleBody(t);
}

// Each example at local and at survey coordinates.
class OverlayExamples : public ::testing::TestWithParam<std::tuple<Example, double>> {};

TEST_P(OverlayExamples, EveryOperatorAppliesAndCellsDoNotOverlap)
{
    const auto& [ex, o] = GetParam();
    MeshInput in;
    std::vector<Pt3> outline;
    for (const Pt3& p : ex.outline)
        outline.push_back({p.x + o, p.y + o, p.z});
    in.contours = {outline};
    for (const Pt3& p : ex.levelPoints)
        in.levelLines.push_back({{p.x + o, p.y + o, p.z}});
    in.skirtLevel = 20;
    Terrain t;
    ASSERT_TRUE(BuildTerrain(in, t));
    ModelPtr model = t.model;
    kvtest::ExactColumns exact(*model);
    for (std::size_t i = 0; i < ex.ops.size(); ++i) {
        SCOPED_TRACE("operator " + std::to_string(i + 1));
        const OperatorBody body = TriangleOperator(ex.ops[i], o);
        ModelPtr next = Apply(model, ex.ops[i].op, body);
        ASSERT_TRUE(next);
        model = next;
        exact.Apply(ex.ops[i].op, body.triangles);
        EXPECT_EQ(OverlappingPairs(*model), 0);
        EXPECT_NEAR(PlanArea(*model), exact.PlanArea(), 1e-9 * 10000);
        EXPECT_NEAR(model->Volume(), exact.Volume(), 1e-9 * exact.Volume());
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, OverlayExamples, ::testing::Combine(::testing::ValuesIn(kExamples), ::testing::Values(0.0, 1e6)),
                         [](const auto& info) { return ExampleName(std::get<0>(info.param), std::get<1>(info.param)); });


// A 100 m square at (o, o), its corners 10 to 12 high, with level points of
// 9 to 13 inside; the floor 20 below the reference plane.
MeshInput SquareTerrain(double o, int points, std::mt19937& rng)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto u = [&](double a, double b) { return a + (b - a) * unit(rng); };
    MeshInput in;
    in.contours = {{{o, o, u(10, 12)}, {o + 100, o, u(10, 12)}, {o + 100, o + 100, u(10, 12)}, {o, o + 100, u(10, 12)}}};
    for (int i = 0; i < points; ++i)
        in.levelLines.push_back({{o + u(2, 98), o + u(2, 98), u(9, 13)}});
    in.skirtLevel = 20;
    return in;
}

// The shortest side of any live cell.
double ShortestSide(const Model& m)
{
    double shortest = std::numeric_limits<double>::infinity();
    for (const auto& t : LiveTriangles(m))
        for (int k = 0; k < 3; ++k)
            shortest = std::min(shortest, std::hypot(t[std::size_t((k + 1) % 3)].x - t[std::size_t(k)].x,
                                                     t[std::size_t((k + 1) % 3)].y - t[std::size_t(k)].y));
    return shortest;
}

// A triangle from a cell's corner to the midpoint of its side and on to the
// cell's third corner covers half the cell: the midpoint, rounded, lies a unit
// or so off the side, and the operator must not leave needles of cells along
// it (which every later operator would cut again). Each of a terrain's cells
// in turn, by additions and cuts, at local and at survey coordinates; the
// volume against the exact computation.
class HalfCellOperators : public ::testing::TestWithParam<double> {};

TEST_P(HalfCellOperators, LeaveNoNeedles)
{
    const double o = GetParam();
    std::mt19937 rng(5601);
    Terrain t;
    ASSERT_TRUE(BuildTerrain(SquareTerrain(o, 12, rng), t));
    const double terrainShortest = ShortestSide(*t.model);
    ModelPtr model = t.model;
    kvtest::ExactColumns exact(*model);
    std::vector<Cell> cells;
    for (const Cell& c : t.model->cells)
        if (c.Alive())
            cells.push_back(c);
    const SolidOp ops[3] = {SolidOp::Add, SolidOp::SubtractUp, SolidOp::SubtractDown};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE("cell " + std::to_string(i));
        const Cell& c = cells[i];
        const int k = int(i % 3);
        const Pt2 a = t.model->pts[std::size_t(c.v[k])], b = t.model->pts[std::size_t(c.v[(k + 1) % 3])],
                  w = t.model->pts[std::size_t(c.v[(k + 2) % 3])];
        const Pt2 m{(a.x + b.x) / 2, (a.y + b.y) / 2};
        const double top = i % 3 == 0 ? 16 : i % 3 == 1 ? 10.5 : 0;
        const std::vector<Pt3> tri = {{a.x, a.y, top}, {m.x, m.y, top + 0.3}, {w.x, w.y, top - 0.2}};
        ModelPtr next = Apply(model, ops[i % 3], MakeTriangleBody(tri));
        ASSERT_TRUE(next);
        model = next;
        exact.Apply(ops[i % 3], tri);
        EXPECT_GE(ShortestSide(*model), std::min(1e-3, terrainShortest));
        EXPECT_EQ(OverlappingPairs(*model), 0);
        EXPECT_NEAR(PlanArea(*model), 10000, 1e-9 * 10000);
        EXPECT_NEAR(model->Volume(), exact.Volume(), 1e-9 * exact.Volume());
    }
}

INSTANTIATE_TEST_SUITE_P(LocalAndSurvey, HalfCellOperators, ::testing::Values(0.0, 1e6));

// Operators whose corners are what roads and plateaus build from:
// vertices of the current terrain, midpoints of its cells' sides and corners
// of earlier operators. Tops keep every column, so the surface covers the
// outline all along; every operator applies, no two cells overlap, and the
// body holds the model's volume. Once at local and once at survey coordinates.
class AlignedOperators : public ::testing::TestWithParam<double> {};

TEST_P(AlignedOperators, ApplyAndKeepThePartition)
{
    const double o = GetParam();
    std::mt19937 rng(56);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto u = [&](double a, double b) { return a + (b - a) * unit(rng); };
    Terrain t;
    ASSERT_TRUE(BuildTerrain(SquareTerrain(o, 20, rng), t));
    ModelPtr model = t.model;
    std::vector<Pt2> corners;  // of earlier operators
    auto near = [](const Pt2& a, const Pt2& b) { return std::hypot(a.x - b.x, a.y - b.y) < 5; };
    auto randomCell = [&](const Model& m) {
        std::vector<int> live;
        for (std::size_t k = 0; k < m.cells.size(); ++k)
            if (m.cells[k].Alive())
                live.push_back(int(k));
        return m.cells[std::size_t(live[rng() % live.size()])];
    };
    // A thousand per offset; the sanitizer build, many times slower, runs the
    // first two hundred of the same sequence.
#if defined(__SANITIZE_ADDRESS__)
    constexpr int kOperators = 200;
#else
    constexpr int kOperators = 1000;
#endif
    for (int i = 0; i < kOperators; ++i) {
        SCOPED_TRACE("operator " + std::to_string(i + 1));
        // Candidates about two cells near each other.
        std::vector<Pt2> cand;
        const Cell a = randomCell(*model);
        const Pt2 at = model->pts[std::size_t(a.v[0])];
        Cell b = a;
        for (int tries = 0; tries < 20; ++tries) {
            b = randomCell(*model);
            if (near(model->pts[std::size_t(b.v[0])], at))
                break;
        }
        for (const Cell* c : {&a, static_cast<const Cell*>(&b)})
            for (int k = 0; k < 3; ++k) {
                const Pt2& p = model->pts[std::size_t(c->v[k])];
                const Pt2& q = model->pts[std::size_t(c->v[(k + 1) % 3])];
                cand.push_back(p);
                cand.push_back({(p.x + q.x) / 2, (p.y + q.y) / 2});
            }
        for (const Pt2& p : corners)
            if (near(p, at))
                cand.push_back(p);
        // Triangles, not slivers along a side (a slope's bands are no thinner).
        auto fat = [](const Pt2* q) {
            const double a = std::fabs((q[1].x - q[0].x) * (q[2].y - q[0].y) - (q[1].y - q[0].y) * (q[2].x - q[0].x));
            double longest = 0;
            for (int k = 0; k < 3; ++k)
                longest = std::max(longest, std::hypot(q[(k + 1) % 3].x - q[k].x, q[(k + 1) % 3].y - q[k].y));
            return a > 1e-3 * longest * longest;
        };
        Pt2 p[3];
        do {
            for (Pt2& c : p)
                c = cand[rng() % cand.size()];
        } while (Orientation(p[0], p[1], p[2]) == 0 || !fat(p));
        if (Orientation(p[0], p[1], p[2]) < 0)
            std::swap(p[1], p[2]);
        const int kind = int(rng() % 3);
        // Relative to the terrain (about 9 to 13, floor at about -10).
        const double top = kind == 0 ? u(-9, -4) : kind == 1 ? u(2, 20) : u(5, 20);
        const double ga = u(-0.05, 0.05), gb = u(-0.05, 0.05);
        std::vector<Pt3> tri;
        for (const Pt2& c : p)
            tri.push_back({c.x, c.y, top + ga * (c.x - o - 50) + gb * (c.y - o - 50)});
        const SolidOp op[3] = {SolidOp::SubtractDown, SolidOp::SubtractUp, SolidOp::Add};
        ModelPtr next = Apply(model, op[kind], MakeTriangleBody(tri));
        ASSERT_TRUE(next) << std::setprecision(17) << "(" << p[0].x << ", " << p[0].y << ") (" << p[1].x << ", "
                          << p[1].y << ") (" << p[2].x << ", " << p[2].y << ")";
        model = next;
        corners.insert(corners.end(), p, p + 3);
        if ((i + 1) % 100 == 0) {
            ASSERT_EQ(OverlappingPairs(*model), 0);
            EXPECT_NEAR(PlanArea(*model), 10000, 1e-9 * 10000);
            // Closed: each edge run as often one way as the other (operators
            // meeting at a corner meet there with four walls).
            const Body body = MakeBody(*model);
            std::map<int, int> uses;
            for (int e : body.pedges)
                uses[std::abs(e)] += e > 0 ? 1 : -1;
            for (const auto& [e, n] : uses)
                EXPECT_EQ(n, 0) << "edge " << e;
            EXPECT_NEAR(BodyVolume(body), model->Volume(), 1e-9 * model->Volume());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LocalAndSurvey, AlignedOperators, ::testing::Values(0.0, 1e6));

}  // namespace
