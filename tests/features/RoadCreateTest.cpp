// Roads made along a polyline on a planar terrain: the edges by placement, the sampled edges,
// the three objects with their links, one undo step; and the faults of the creation.
#include "RoadFixtures.h"

#include <algorithm>
#include <cfloat>

namespace {

using namespace roadtest;

void ExpectOnPlane(const RoadGeometry& g)
{
    for (const auto* side : {&g.left, &g.right})
        for (const QM_Coord3DLong& p : *side)
            EXPECT_NEAR(p.coord.z, kPlane(p.coord.x, p.coord.y), 1e-9) << p.coord.x << "," << p.coord.y;
    for (const auto* side : {&g.leftSamples, &g.rightSamples})
        for (const API_Coord3D& p : *side)
            EXPECT_NEAR(p.z, kPlane(p.x, p.y), 1e-9) << p.x << "," << p.y;
}

TEST_F(RoadScenario, EdgesByPlacementLieOnTheTerrainInOneUndoStep)
{
    MakeTerrain(true);
    const std::size_t contours = ContourObjects().size();
    ASSERT_EQ(contours, 1u);
    struct Case {
        short placement;
        double left, right;  // y of the two edges
    };
    const Case cases[] = {{2, 2, -2}, {1, 0, -4}, {3, 4, 0}};
    for (const Case& c : cases) {
        const API_Guid line = MakePolyline({{0, 0}, {10, 0}});
        const API_Guid contourBefore = ContourObjects().front();
        const std::size_t depth = kvhost::UndoDepth();
        ASSERT_EQ(RoadAlong(line, 4, c.placement), Err_None) << c.placement;
        EXPECT_EQ(kvhost::UndoDepth(), depth + 1) << "one user action, one step";
        EXPECT_EQ(gMain.GetShrt(Entity_Global, 14), c.placement);
        EXPECT_DOUBLE_EQ(gMain.GetDbl(Entity_Global, 5), 4);
        const RoadObjects r = Roads();
        ASSERT_EQ(r.cut.size(), 1u);
        ASSERT_EQ(r.fill.size(), 1u);
        ASSERT_EQ(r.result.size(), 1u);
        for (const API_Guid& g : {r.cut[0], r.fill[0], r.result[0]}) {
            const RoadGeometry geo = GeometryOf(g);
            ASSERT_EQ(geo.left.size(), 2u);
            ASSERT_EQ(geo.right.size(), 2u);
            // Both perimeters run with the polyline, from x = 0 to 10.
            EXPECT_NEAR(geo.left[0].coord.x, 0, 1e-9);
            EXPECT_NEAR(geo.left[1].coord.x, 10, 1e-9);
            EXPECT_NEAR(geo.right[0].coord.x, 0, 1e-9);
            EXPECT_NEAR(geo.right[1].coord.x, 10, 1e-9);
            for (const QM_Coord3DLong& p : geo.left)
                EXPECT_NEAR(p.coord.y, c.left, 1e-9) << c.placement;
            for (const QM_Coord3DLong& p : geo.right)
                EXPECT_NEAR(p.coord.y, c.right, 1e-9) << c.placement;
            // 8 samples a segment and the last vertex, every one on the plane.
            EXPECT_EQ(geo.leftSamples.size(), 9u);
            EXPECT_EQ(geo.rightSamples.size(), 9u);
            ExpectOnPlane(geo);
            // The object stands at the left perimeter's first vertex.
            const API_Element e = Get(g);
            EXPECT_NEAR(e.object().pos.x, 0, 1e-9);
            EXPECT_NEAR(e.object().pos.y, c.left, 1e-9);
            EXPECT_EQ(Real(g, "IDresult"), 0);
            EXPECT_EQ(Real(g, "IDcut"), 0);
            EXPECT_EQ(Real(g, "IDfill"), 0);
            // The sampled range covers the half-unit squares of every sample.
            double lo = DBL_MAX, hi = -DBL_MAX;
            for (const auto* side : {&geo.leftSamples, &geo.rightSamples})
                for (const API_Coord3D& p : *side)
                    for (auto [dx, dy] : std::vector<std::pair<double, double>>{{0, 0}, {0.5, 0}, {0.5, -0.5}, {0, -0.5}}) {
                        lo = std::min(lo, kPlane(p.x + dx, p.y + dy));
                        hi = std::max(hi, kPlane(p.x + dx, p.y + dy));
                    }
            EXPECT_NEAR(Real(g, "mesh_min_level"), lo, 1e-9);
            EXPECT_NEAR(Real(g, "mesh_max_level"), hi, 1e-9);
        }
        // Cut and fill live on the operator layer, the result on the record's.
        EXPECT_EQ(Get(r.cut[0]).header.layer, gLayer.GetIdx(0));
        EXPECT_EQ(Get(r.result[0]).header.layer, 1);
        // Cut subtracts upward and fill adds, in that order, one command's links.
        API_SolidOperationID op{};
        ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperation(mesh.header.guid, r.cut[0], &op));
        EXPECT_EQ(op, APISolid_SubstUp);
        ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperation(mesh.header.guid, r.fill[0], &op));
        EXPECT_EQ(op, APISolid_Add);
        UInt32 t1 = 0, s1 = 0, t2 = 0, s2 = 0;
        ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetTime(mesh.header.guid, r.cut[0], &t1, &s1));
        ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetTime(mesh.header.guid, r.fill[0], &t2, &s2));
        EXPECT_EQ(t1, t2);
        EXPECT_LT(s1, s2);
        // Every link record names the result, whose GUID the text field carries.
        for (const API_Guid& g : {r.cut[0], r.fill[0], r.result[0]}) {
            UserData link;
            API_Elem_Head head = Get(g).header;
            ASSERT_TRUE(link.FromEntity(Entity_Road, head, false));
            EXPECT_EQ(kvtest::Utf8(link.roadID), kvtest::Utf8(GuidText(r.result[0])));
            EXPECT_EQ(kvtest::Utf8(link.resultID), kvtest::Utf8(GuidText(r.result[0])));
        }
        // The contour lines were made again inside the same step; Undo gives them back.
        ASSERT_EQ(ContourObjects().size(), 1u);
        EXPECT_FALSE(ContourObjects().front() == contourBefore);
        ASSERT_TRUE(kvhost::Undo());
        const RoadObjects gone = Roads();
        EXPECT_TRUE(gone.cut.empty() && gone.fill.empty() && gone.result.empty());
        ASSERT_EQ(ContourObjects().size(), 1u);
        EXPECT_TRUE(ContourObjects().front() == contourBefore);
    }
}

// Quarter-turn arcs about (0, 0) of radius 5, turning left and right, the road 2 wide on its
// axis: each edge is sampled at equal angles, both kept on their own side of the axis (the
// temporary fill keeps the turn of each arc).
TEST_F(RoadScenario, AnArcIsSampledAtEqualAnglesOnThePlane)
{
    MakeTerrain(false);
    struct Case {
        API_Coord from, to;
        double sweep, leftRadius, rightRadius, fromAngle;
    };
    const Case cases[] = {{{0, -5}, {5, 0}, kQM_Pi / 2, 4, 6, -kQM_Pi / 2},
                          {{5, 0}, {0, -5}, -kQM_Pi / 2, 6, 4, 0}};
    for (const Case& c : cases) {
        const API_Guid line = MakePolyline({c.from, c.to}, {{1, 2, c.sweep}});
        ASSERT_EQ(RoadAlong(line, 2, 2), Err_None);
        const RoadObjects r = Roads();
        ASSERT_EQ(r.result.size(), 1u);
        const RoadGeometry geo = GeometryOf(r.result[0]);
        ASSERT_EQ(geo.left.size(), 3u);
        EXPECT_EQ(geo.left[1].status, 2);
        ASSERT_EQ(geo.leftSamples.size(), 9u);
        ASSERT_EQ(geo.rightSamples.size(), 9u);
        ExpectOnPlane(geo);
        for (std::size_t k = 0; k < 9; ++k) {
            EXPECT_NEAR(std::hypot(geo.leftSamples[k].x, geo.leftSamples[k].y), c.leftRadius, 1e-9) << k;
            EXPECT_NEAR(std::hypot(geo.rightSamples[k].x, geo.rightSamples[k].y), c.rightRadius, 1e-9) << k;
            // The right edge is sampled as the outline runs, back towards the start.
            EXPECT_NEAR(std::atan2(geo.leftSamples[k].y, geo.leftSamples[k].x), c.fromAngle + c.sweep * double(k) / 8,
                        1e-9)
                << k;
            EXPECT_NEAR(std::atan2(geo.rightSamples[k].y, geo.rightSamples[k].x),
                        c.fromAngle + c.sweep * double(8 - k) / 8, 1e-9)
                << k;
        }
        ASSERT_TRUE(kvhost::Undo());
    }
}

TEST_F(RoadScenario, ASelfCrossingOutlineMakesNothing)
{
    MakeTerrain(false);
    // A polyline that crosses itself: the road's outline crosses itself too.
    const API_Guid line = MakePolyline({{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, -5}});
    const std::size_t before = kvhost::AllElements().size();
    EXPECT_EQ(RoadAlong(line, 1, 2), Err_ObjectModifyCreate);
    EXPECT_EQ(kvhost::AllElements().size(), before);
}

// Polylines whose road outline touches itself where the line runs back on itself: the road is
// made.
TEST_F(RoadScenario, APolylineRunningBackOnItselfMakesARoad)
{
    MakeTerrain(false);
    struct Case {
        const char* name;
        std::vector<API_Coord> line;
    };
    const Case cases[] = {
        {"spike on a straight line", {{-3, 0}, {0, 0}, {1, 3}, {2, 0}, {12, 0}}},
        {"spike, far side higher", {{-3, 0}, {0, 0}, {1, 3}, {2, 0}, {12, 0.5}}},
        {"steep spike", {{-3, 0}, {0, 0}, {0.5, 4}, {1, 0}, {12, 0}}},
    };
    for (const Case& c : cases) {
        const std::size_t before = Roads().result.size();
        ASSERT_EQ(RoadAlong(MakePolyline(c.line), 4, 2), Err_None) << c.name;
        const RoadObjects r = Roads();
        ASSERT_EQ(r.result.size(), before + 1) << c.name;
        ASSERT_TRUE(kvhost::Undo()) << c.name;
    }
}

// Sharp Vs whose inner side the half width overruns whole. Where no stretch of the inner side
// keeps the half width from the line, no band with two square ends fits: the outline crosses
// itself and nothing is made. Where the longer arm reaches past the shorter one, the road is
// made, its inner edge that arm's stretch: every edge vertex keeps the half width from the
// line. The same V at a width its bend holds is made as usual.
TEST_F(RoadScenario, SharpVsOverrunByTheWidth)
{
    MakeTerrain(false);
    struct Case {
        const char* name;
        std::vector<API_Coord> line;
        double width;
        CodeErrs code;
    };
    const Case cases[] = {
        {"V of 24 degrees, arms 3.4", {{0, 0}, {-3.2815, 0.7762}, {0.0665, 1.4061}}, 2, Err_ObjectModifyCreate},
        {"V of 12 degrees, arms 6 and 4", {{5.97, 0.63}, {0, 0}, {3.98, -0.42}}, 2, Err_None},
        {"V of 24 degrees, arms 10, narrow", {{0, 0}, {-9.78, 2.08}, {0, 4.16}}, 0.5, Err_None},
    };
    for (const Case& c : cases) {
        const API_Guid line = MakePolyline(c.line);
        const std::size_t before = kvhost::AllElements().size(), depth = kvhost::UndoDepth();
        EXPECT_EQ(RoadAlong(line, c.width, 2), c.code) << c.name;
        if (c.code != Err_None) {
            EXPECT_EQ(kvhost::UndoDepth(), depth) << c.name;
            EXPECT_EQ(kvhost::AllElements().size(), before) << c.name;
            continue;
        }
        ASSERT_EQ(kvhost::UndoDepth(), depth + 1) << c.name;
        const RoadGeometry geo = GeometryOf(Roads().result.back());
        for (const auto* side : {&geo.left, &geo.right})
            for (const QM_Coord3DLong& v : *side) {
                double nearest = 1e300;
                for (std::size_t i = 0; i + 1 < c.line.size(); ++i) {
                    const API_Coord a = c.line[i], b = c.line[i + 1];
                    const double dx = b.x - a.x, dy = b.y - a.y;
                    const double t = std::clamp(((v.coord.x - a.x) * dx + (v.coord.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                    nearest = std::min(nearest, std::hypot(v.coord.x - a.x - t * dx, v.coord.y - a.y - t * dy));
                }
                EXPECT_GE(nearest, c.width / 2 - 1e-6) << c.name << " at " << v.coord.x << ", " << v.coord.y;
            }
        ASSERT_TRUE(kvhost::Undo()) << c.name;
        EXPECT_EQ(kvhost::AllElements().size(), before) << c.name;
    }
}

TEST_F(RoadScenario, CancelChangesNothing)
{
    MakeTerrain(false);
    const API_Guid line = MakePolyline({{0, 0}, {10, 0}});
    const std::size_t before = kvhost::AllElements().size(), depth = kvhost::UndoDepth();
    user->Dialog(kRoadCompact).Type(kWidthItem, "9").Cancel();
    RoadCls road;
    API_Element l = Get(line);
    EXPECT_EQ(road.CreateFromPolyline(l, mesh), Err_None);
    EXPECT_EQ(kvhost::AllElements().size(), before);
    EXPECT_EQ(kvhost::UndoDepth(), depth);
    EXPECT_DOUBLE_EQ(gMain.GetDbl(Entity_Global, 5), 6);
}

// Every host refusal on the way ends with 43 and leaves no object of the road: the
// temporary fill, the link records, the identities, the solid links.
TEST_F(RoadScenario, AFailingStepLeavesNoRoad)
{
    MakeTerrain(false);
    const char* services[] = {"ACAPI_Element_Create", "ACAPI_Element_Delete", "ACAPI_Element_SetUserData",
                              "ACAPI_Element_ChangeParameters", "ACAPI_Element_SolidLink_Create",
                              "ACAPI_Environment_GetStorySettings"};
    for (const char* service : services) {
        const API_Guid line = MakePolyline({{0, 0}, {10, 0}});
        const std::size_t before = kvhost::AllElements().size();
        user->Dialog(kRoadCompact).Type(kWidthItem, "4").OK();
        RoadCls road;
        API_Element l = Get(line);
        session.FailNext(service, APIERR_GENERAL);
        EXPECT_EQ(road.CreateFromPolyline(l, mesh), Err_ObjectModifyCreate) << service;
        session.ClearFailures();
        EXPECT_FALSE(gIsCreating) << service;
        EXPECT_EQ(kvhost::AllElements().size(), before) << service;
        const RoadObjects r = Roads();
        EXPECT_TRUE(r.cut.empty() && r.fill.empty() && r.result.empty()) << service;
    }
}

// A terrain the host cannot model with the road's operators: 43, and the road is taken back
// whole in its undo step.
// The contour lines of a terrain the host cannot model are not rebuilt: the user sees error
// 43 and the old object stays.
TEST_F(RoadScenario, ThePreviewOfATerrainWithoutAModelShowsTheError)
{
    MakeTerrain(true);
    ASSERT_EQ(RoadAlong(MakePolyline({{0, 0}, {10, 0}}), 4, 2), Err_None);
    ASSERT_EQ(ContourObjects().size(), 1u);
    const API_Guid contour = ContourObjects().front();
    kvhost::FailOperationsOn(mesh.header.guid);
    bool shown = false;
    user->Alert(1, "Error while modifying/creating the object.", [&] { shown = true; });
    API_Element m = Get(mesh.header.guid);
    EXPECT_EQ(NoError, kvtest::InCommand([&] {
                  gMain.MakeUpdPreview(m, nullptr);
                  return NoError;
              }));
    EXPECT_TRUE(shown);
    ASSERT_EQ(ContourObjects().size(), 1u);
    EXPECT_TRUE(ContourObjects().front() == contour);
}

TEST_F(RoadScenario, ATerrainLeftWithoutAModelRefusesTheRoad)
{
    MakeTerrain(true);
    const API_Guid line = MakePolyline({{0, 0}, {10, 0}});
    const std::size_t before = kvhost::AllElements().size(), depth = kvhost::UndoDepth();
    kvhost::FailOperationsOn(mesh.header.guid);
    EXPECT_EQ(RoadAlong(line, 4, 2), Err_ObjectModifyCreate);
    EXPECT_FALSE(gIsCreating);
    EXPECT_EQ(kvhost::AllElements().size(), before);
    EXPECT_EQ(kvhost::UndoDepth(), depth);
    const RoadObjects r = Roads();
    EXPECT_TRUE(r.cut.empty() && r.fill.empty() && r.result.empty());
    ExpectTerrainModelKept(mesh.header.guid, session);
}

}  // namespace
