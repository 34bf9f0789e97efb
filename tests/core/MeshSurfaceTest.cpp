// The surface of a mesh's 3D model: its vertices without floor and strays, its polygons
// without skirt and floor, their slopes, and the process window closed on every path.
#include "Mesh.h"

#include "DialogModel.h"
#include "FaultLoop.h"
#include "MeshFixtures.h"

#include "API/Model3D.h"
#include "API/UserInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

using coretest::Read;
using meshtest::MeshSpec;

namespace {

using Height = std::function<double(double, double)>;

// A 10 x 10 square with level points, all on the surface.
MeshSpec Square(const Height& z, double skirtLevel)
{
    MeshSpec shape;
    // The corners run counter-clockwise and the four level points lie strictly inside them, so the
    // surface has eight known vertices. Their heights come from the same function that the tests
    // later compare against.
    for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {10, 0}, {10, 10}, {0, 10}})
        shape.outline.push_back({x, y, z(x, y)});
    for (auto [x, y] : std::vector<std::pair<double, double>>{{3, 4}, {7, 2}, {5, 8}, {2, 7.5}})
        shape.levelLines.push_back({{x, y, z(x, y)}});
    shape.skirtLevel = skirtLevel;
    return shape;
}

// Ordering by x, then y, then z lets two vertex lists be compared whatever order the model returns
// them in. Nothing is merged, so a vertex returned twice still shows up as a difference.
std::vector<std::tuple<double, double, double>> Sorted(const std::vector<API_Coord3D>& pts)
{
    std::vector<std::tuple<double, double, double>> out;
    for (const API_Coord3D& p : pts)
        out.emplace_back(p.x, p.y, p.z);
    std::sort(out.begin(), out.end());
    return out;
}

// The handle is dereferenced even when count is 0, which is what happens in the vertex case where
// nothing stays.
std::vector<API_Coord3D> ToVector(const QM_List<API_Coord3D>& list)
{
    return std::vector<API_Coord3D>(*list.handle, *list.handle + list.count);
}

bool WindowOpen() { return kvhost::dg::Dialogs().process.open; }

struct VertexCase {
    const char* name;
    Height z;
    double skirtLevel;
    bool surfaceStays;  // the surface vertices come back; otherwise none
};

}  // namespace

TEST(MeshSurface, GetVertexesGivesExactlyTheSurfaceVertices)
{
    kvtest::AddonSession s;
    // With level 0 on story 0 the heights are absolute, and the floor lies skirtLevel below 0. The
    // first surface runs from 3 at (0, 0) to 10.5 at (10, 10) over a floor at -10; the second lies
    // at 2 over a floor at -5. In the third both lie at 0, so a cut by lowest height takes the
    // surface along with the floor.
    const VertexCase cases[] = {
        {"tilted, with a skirt", [](double x, double y) { return 0.5 * x + 0.25 * y + 3; }, 10, true},
        {"level, with a skirt", [](double, double) { return 2.0; }, 5, true},
        // The floor at the reference plane, and the surface on it: the whole mesh lies at its
        // lowest height.
        {"level, on its floor", [](double, double) { return 0.0; }, 0, false},
    };
    for (const VertexCase& c : cases) {
        const MeshSpec shape = Square(c.z, c.skirtLevel);
        API_Element meshElem = Read(meshtest::MakeMesh(shape));
        // Stays empty for the mesh on its floor: GetVertexes must still return true there, with no
        // vertices, rather than report a failure.
        std::vector<API_Coord3D> expected;
        if (c.surfaceStays) {
            expected = shape.outline;
            for (const auto& line : shape.levelLines)
                expected.insert(expected.end(), line.begin(), line.end());
        }
        QM_List<API_Coord3D> result;
        Mesh m;
        ASSERT_TRUE(m.GetVertexes(meshElem, result)) << c.name;
        // The coordinates are compared without a tolerance, so the vertices must come through the
        // reading unchanged.
        EXPECT_EQ(Sorted(ToVector(result)), Sorted(expected)) << c.name;
        EXPECT_FALSE(WindowOpen()) << c.name;
        // Edges name their vertices by index. Once vertices are removed, the later ones move down
        // and the old indexes would point at the wrong ones, so the edge lists have to be emptied.
        for (QM_Long b = 0; b < m.bodies.count; ++b)
            EXPECT_EQ((*m.bodies.handle)[b].edges.count, 0) << c.name << ": the edges no longer fit the vertices";
    }
}

TEST(MeshSurface, GetVertexesShowsOnePhaseTitledNoTitleThreeTimesPerBody)
{
    kvtest::AddonSession s;
    API_Element meshElem = Read(meshtest::MakeMesh(Square([](double x, double) { return x; }, 10)));
    // Making the mesh is journaled too; clearing here leaves just the entries of the GetVertexes
    // call to be counted.
    s.GetJournal().Clear();
    QM_List<API_Coord3D> result;
    Mesh m;
    ASSERT_TRUE(m.GetVertexes(meshElem, result));
    // The totals of 3 checked below are three windows for one body, so they hold only while the
    // model has exactly one.
    ASSERT_EQ(m.bodies.count, 1);
    int opened = 0, phases = 0, closed = 0;
    for (const kvhost::JournalEntry& e : s.GetJournal().Entries()) {
        if (e.service != "process window")
            continue;
        opened += e.detail == "open \"KorvanePlus\" with 1 phase(s)";
        // rfind with start position 0 is a prefix test. The phase's total after "of " depends on
        // the model and is left out of the comparison.
        phases += e.detail.rfind("phase 1 \"No Title\" of ", 0) == 0;
        closed += e.detail == "close";
    }
    EXPECT_EQ(opened, 3) << s.GetJournal().Text();
    EXPECT_EQ(phases, 3);
    EXPECT_EQ(closed, 3);
}

// The test's five vertices have x equal to their 1-based index, so kept can be read both as
// coordinates and as the indexes that edges use.
struct StrayCase {
    const char* name;
    std::vector<API_EdgeType> edges;
    std::vector<double> kept;  // x of the vertices kept
};

TEST(MeshSurface, OnlyVerticesThatAnEdgeUsesStay)
{
    kvtest::AddonSession s;
    // In the first case no edge names vertex 4, so it goes. In the last, 0, 9, -1 and 6 name
    // nothing among five vertices and must be skipped without failing, while their partners 2 and
    // 3 still count as used.
    const StrayCase cases[] = {
        {"one stray vertex", {{1, 2}, {2, 3}, {3, 1}, {5, 1}}, {1, 2, 3, 5}},
        {"the last vertex stray", {{1, 2}, {2, 3}, {3, 4}}, {1, 2, 3, 4}},
        {"no edges", {}, {}},
        {"indexes the body has not", {{0, 2}, {9, 3}, {-1, 6}}, {2, 3}},
    };
    for (const StrayCase& c : cases) {
        MeshBody body;
        for (int v = 1; v <= 5; ++v)
            ASSERT_TRUE(body.vertices.Append({double(v), 0, 1}));
        for (const API_EdgeType& e : c.edges)
            ASSERT_TRUE(body.edges.Append(e));
        Mesh m;
        ASSERT_TRUE(m.CutBodyVertsNotOfEdges(body)) << c.name;
        std::vector<double> kept;
        for (QM_Long v = 0; v < body.vertices.count; ++v)
            kept.push_back((*body.vertices.handle)[v].x);
        // The comparison depends on order: the vertices that stay must keep their original
        // sequence when the gaps close.
        EXPECT_EQ(kept, c.kept) << c.name;
        EXPECT_EQ(body.edges.count, 0) << c.name;
        EXPECT_FALSE(WindowOpen());
    }
    // The floor: every vertex at the body's lowest height goes, within 1e-7.
    MeshBody body;
    // The lowest height is -1. The vertex at x = 2 is 0.5e-7 above it and goes with the one at x =
    // 0; the vertex at x = 3 is 2e-7 above it and stays.
    for (const API_VertType& v : std::vector<API_VertType>{{0, 0, -1}, {1, 0, 3}, {2, 0, -1 + 0.5e-7}, {3, 0, -1 + 2e-7}})
        ASSERT_TRUE(body.vertices.Append(v));
    Mesh m;
    ASSERT_TRUE(m.CutBodySkirt(body));
    ASSERT_EQ(body.vertices.count, 2);
    EXPECT_EQ((*body.vertices.handle)[0].x, 1);
    EXPECT_EQ((*body.vertices.handle)[1].x, 3);
}

// The slope is the angle to the horizontal in radians: the arctangent of the length of the plane's
// gradient.
struct PolygonCase {
    const char* name;
    Height z;
    double slope;
};

// Only the surface polygons come back, each a closed ring of the body's edges run the way the
// polygon runs: counter-clockwise in plan, together covering the mesh.
TEST(MeshSurface, GetPgonsGivesTheSurfacePolygonsAndTheirSlopes)
{
    kvtest::AddonSession s;
    // The diagonal case has the gradient (1/sqrt 2, 1/sqrt 2), whose length is 1, so it must give
    // the same angle as the rise along x. This catches a slope taken from one axis alone.
    const PolygonCase cases[] = {
        {"rising 1 in 1", [](double x, double) { return x + 2; }, M_PI / 4},
        {"rising 1 in 1 along a diagonal", [](double x, double y) { return (x + y) / std::sqrt(2.0) + 1; }, M_PI / 4},
        {"level", [](double, double) { return 2.0; }, 0},
        {"rising 1 in 2", [](double, double y) { return 0.5 * y; }, std::atan(0.5)},
    };
    for (const PolygonCase& c : cases) {
        // A skirt level of 10 puts the floor at -10, below the lowest surface height of these
        // cases, which is 0, so floor and surface can be told apart by height.
        API_Element meshElem = Read(meshtest::MakeMesh(Square(c.z, 10)));
        Mesh m;
        ASSERT_TRUE(m.GetPgons(meshElem)) << c.name;
        EXPECT_FALSE(WindowOpen());
        // Without this an empty result would pass the per-polygon checks below, since their loops
        // would not run.
        ASSERT_GT(m.polygons.count, 0) << c.name;
        ASSERT_EQ(m.pgonsPoints.count, m.polygons.count) << c.name;
        double area = 0;
        for (QM_Long i = 0; i < m.polygons.count; ++i) {
            const QM_List<API_Coord3D>& ring = (*m.polygons.handle)[i].points;
            ASSERT_EQ((*m.pgonsPoints.handle)[i], ring.count) << c.name;
            // The smallest ring is a triangle with its first point repeated at the end, which
            // makes four entries.
            ASSERT_GE(ring.count, 4) << c.name;
            const API_Coord3D first = (*ring.handle)[0], last = (*ring.handle)[ring.count - 1];
            EXPECT_TRUE(first.x == last.x && first.y == last.y && first.z == last.z) << c.name << ": ring " << i << " not closed";
            // Twice the signed plan area, summed edge by edge; positive means counter-clockwise.
            // The ring (0, 0), (10, 0), (10, 10), (0, 0) gives 0 + 100 + 0, an area of 50.
            double twice = 0;
            for (QM_Long k = 0; k < ring.count; ++k) {
                const API_Coord3D& p = (*ring.handle)[k];
                EXPECT_NEAR(p.z, c.z(p.x, p.y), 1e-9) << c.name << ": a point off the surface";
                // The last entry repeats the first, so the closing edge is already counted and the
                // last point has no successor to pair with.
                if (k + 1 < ring.count) {
                    const API_Coord3D& q = (*ring.handle)[k + 1];
                    twice += p.x * q.y - q.x * p.y;
                }
            }
            // A vertical skirt polygon would fail here too, since its area in plan is 0.
            EXPECT_GT(twice, 0) << c.name << ": ring " << i << " runs clockwise";
            area += twice / 2;
        }
        // A missing polygon would bring the sum below the 10 x 10 plan area, and an overlap would
        // bring it above.
        EXPECT_NEAR(area, 100, 1e-9) << c.name;

        // The slopes are computed from the polygons and point counts that GetPgons left in m, so
        // this call has to come after it on the same object.
        ASSERT_TRUE(m.ComputePgonsAngle()) << c.name;
        ASSERT_EQ(m.slopes.count, m.polygons.count);
        for (QM_Long i = 0; i < m.slopes.count; ++i)
            EXPECT_NEAR((*m.slopes.handle)[i], c.slope, 1e-12) << c.name << " " << i;
    }
}

TEST(MeshSurface, AVerticalPolygonHasARightAngleAsItsSlope)
{
    kvtest::AddonSession s;
    Mesh m;
    QM_Poly3D wall;
    // A closed triangle in the plane y = 0. The cross product of its first two sides' directions
    // is (0, -12, 0), so the normal has no z part and the slope must come out as a right angle
    // without dividing by it.
    for (const API_Coord3D& p : std::vector<API_Coord3D>{{0, 0, 0}, {4, 0, 0}, {4, 0, 3}, {0, 0, 0}})
        ASSERT_TRUE(wall.points.Append(p));
    ASSERT_TRUE(m.polygons.Append(wall));
    // polygons and pgonsPoints are parallel lists; filling them by hand needs one count, here 4
    // with the closing point, for the one polygon.
    ASSERT_TRUE(m.pgonsPoints.Append(wall.points.count));
    ASSERT_TRUE(m.ComputePgonsAngle());
    ASSERT_EQ(m.slopes.count, 1);
    EXPECT_EQ((*m.slopes.handle)[0], M_PI / 2);
}

TEST(MeshSurface, ANegativeEdgeIndexGivesTheEdgeReversed)
{
    kvtest::AddonSession s;
    API_Element meshElem = Read(meshtest::MakeMesh(Square([](double x, double y) { return x - y; }, 10)));
    API_ElemInfo3D info{};
    ASSERT_EQ(NoError, ACAPI_Element_Get3DInfo(meshElem.header, &info));
    API_Component3D c{};
    // Reading the body first makes it the current one, to which the edge and vertex indexes below
    // refer.
    c.header = {API_BodyID, info.fbody};
    ASSERT_EQ(NoError, ACAPI_3D_GetComponent(&c));
    const Int32 nEdge = c.body.nEdge;
    ASSERT_GT(nEdge, 3);
    Mesh m;
    for (Int32 e = 1; e <= nEdge; ++e) {
        c.header = {API_EdgeID, e};
        ASSERT_EQ(NoError, ACAPI_3D_GetComponent(&c));
        // The same record receives the vertices next, so both indexes are copied before those
        // reads overwrite the edge.
        const Int32 v1 = c.edge.vert1, v2 = c.edge.vert2;
        c.header = {API_VertID, v1};
        ASSERT_EQ(NoError, ACAPI_3D_GetComponent(&c));
        const API_VertType a = c.vert;
        c.header = {API_VertID, v2};
        ASSERT_EQ(NoError, ACAPI_3D_GetComponent(&c));
        const API_VertType b = c.vert;
        API_Coord3D p{}, q{};
        ASSERT_TRUE(m.GetBodyPgonsVerts(e, p, q));
        EXPECT_TRUE(p.x == a.x && p.y == a.y && p.z == a.z && q.x == b.x && q.y == b.y && q.z == b.z) << e;
        // The sign carries the direction: e runs from vert1 to vert2, -e from vert2 to vert1. That
        // lets two polygons share an edge and run it opposite ways.
        ASSERT_TRUE(m.GetBodyPgonsVerts(-e, p, q));
        EXPECT_TRUE(p.x == b.x && p.y == b.y && p.z == b.z && q.x == a.x && q.y == a.y && q.z == a.z) << -e;
    }
    API_Coord3D p{}, q{};
    // Valid indexes run from 1 to nEdge in size. One past the end fails, and so does 0, which has
    // no sign to give a direction.
    EXPECT_FALSE(m.GetBodyPgonsVerts(nEdge + 1, p, q));
    EXPECT_FALSE(m.GetBodyPgonsVerts(0, p, q));
}

// Every component read refused in turn: the reading fails and leaves no process window open.
TEST(MeshSurface, AFailedComponentReadLeavesNoWindowOpen)
{
    kvtest::AddonSession s;
    API_Element meshElem = Read(meshtest::MakeMesh(Square([](double x, double y) { return 0.2 * x + y; }, 10)));
    const std::vector<std::pair<const char*, std::function<bool(Mesh&)>>> readers = {
        {"GetVertexes", [&](Mesh& m) {
             QM_List<API_Coord3D> result;
             return m.GetVertexes(meshElem, result);
         }},
        {"GetPgons", [&](Mesh& m) { return m.GetPgons(meshElem); }},
    };
    for (const auto& [name, read] : readers) {
        int refusals = 0;
        // skip is the number of reads let through before the refused one. Once it reaches the
        // total number of reads, the refusal is not met, the reading succeeds and the loop ends.
        for (int skip = 0;; ++skip) {
            ASSERT_LT(skip, 5000) << name << " never completes";
            s.FailNext("ACAPI_3D_GetComponent", APIERR_GENERAL, skip);
            Mesh m;
            const bool ok = read(m);
            // On the run that completes, the refusal is still pending and would otherwise hit the
            // next reader.
            s.ClearFailures();
            EXPECT_FALSE(WindowOpen()) << name << ", component read " << skip + 1 << " refused";
            if (ok)
                break;
            ++refusals;
        }
        // A reader that ignored a refusal would return true and end the loop early; this asks for
        // more than three refused reads that really made it fail.
        EXPECT_GT(refusals, 3) << name;
    }
}

// Every host call of the polygon reading refused in turn: the reading fails, or, where the
// refusal is the process window's (its title text included) or memory that is asked for
// again, gives the same polygons. Only a refused close leaves the window open.
TEST(MeshSurface, EveryRefusedHostCallFailsThePolygonReading)
{
    kvtest::AddonSession s;
    API_Element meshElem = Read(meshtest::MakeMesh(Square([](double x, double) { return x + 2; }, 10)));
    QM_Long polygons = -1;
    bool slopesRight = false;
    kvtest::FaultLoop loop;
    loop.maxCalls = 5000;
    loop.operation = [&] {
        Mesh m;
        const bool ok = m.GetPgons(meshElem) && m.ComputePgonsAngle();
        polygons = m.polygons.count;
        // With no polygons and no slopes this is true as well; the polygon counts compared after
        // the loop rule that case out.
        slopesRight = m.slopes.count == m.polygons.count;
        for (QM_Long i = 0; i < m.slopes.count; ++i)
            slopesRight = slopesRight && std::fabs((*m.slopes.handle)[i] - M_PI / 4) < 1e-12;
        return ok;
    };
    loop.mayAbsorb = kvtest::OneOfTheServices(
        {"ACAPI_Interface_InitProcessWindow", "ACAPI_Interface_SetNextProcessPhase", "ACAPI_Interface_SetProcessValue",
         "ACAPI_Interface_CloseProcessWindow", "ACAPI_Resource_GetLocUStr", "BMAllocateHandle", "BMReallocHandle"});
    // The counts are gathered and compared after the loop, because the reference count comes from
    // the run in which nothing is refused.
    std::vector<QM_Long> absorbed;
    QM_Long complete = -1;
    loop.check = [&](const kvtest::FaultRun& run) {
        // After a refused close the window may still be open. The close that follows this check
        // keeps it from carrying over into the next run.
        if (run.service != "ACAPI_Interface_CloseProcessWindow") {
            EXPECT_FALSE(WindowOpen()) << "call " << run.call << " " << run.service;
        }
        (void)ACAPI_Interface_CloseProcessWindow();
        // A failed run may have stopped partway, so its polygon count says nothing and is not
        // compared.
        if (!run.ok)
            return;
        EXPECT_TRUE(slopesRight) << "call " << run.call << " " << run.service;
        if (run.refused)
            absorbed.push_back(polygons);
        else
            complete = polygons;
    };
    const kvtest::FaultLoopResult r = kvtest::RunFaultLoop(s, loop);
    EXPECT_TRUE(r.completed);
    EXPECT_GT(r.failures, 0);
    // complete starts at -1, so this also proves that a run without a refusal took place and set
    // it.
    EXPECT_GT(complete, 0);
    for (QM_Long n : absorbed)
        EXPECT_EQ(n, complete) << "a refusal that was taken in stride changed the result";
}
