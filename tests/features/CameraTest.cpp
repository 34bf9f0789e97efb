// The camera path: even steps along the polyline, none at a bend, cameras on the terrain
// looking ahead and linked in order, the 64-bit step count, refusals leaving nothing behind.
#include "Camera.h"

#include "Handles.h"
#include "Terrain.h"
#include "../terrain/TerrainFixtures.h"
#include "Utils.h"

#include "API/HostErrors.h"
#include "Project.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using kvtest::ScriptedUser;

constexpr short kCompact = 32558;
constexpr short kExtended = 32522;
constexpr short kCDistance = 8;
constexpr short kCSwitch = 9;
constexpr short kEDistance = 6;
constexpr short kTerrainCompact = 32547;
// These go into the camera defaults and are added to the terrain's height: at (0, 1) the ground is
// 2.05, so the eye stands at 3.75.
constexpr double kEye = 1.7;
constexpr double kTarget = 1.5;

// This variant stays in the compact layout, so the switch to the extended one is not scripted for
// it.
const bool kWindows = std::string(KV_TEST_VARIANT) == "win";

// The terrain's corner points get their heights from this plane, so the surface between them
// matches it however it is divided into triangles.
double PlaneAt(double x, double y) { return 0.1 * x + 0.05 * y + 2; }

API_Element Get(API_Guid g)
{
    API_Element e{};
    e.header.guid = g;
    EXPECT_EQ(NoError, ACAPI_Element_Get(&e));
    return e;
}

// A polyline through the points; `arcAt` > 0 bends the edge that starts at that vertex.
API_Element MakePolyline(const std::vector<API_Coord>& points, Int32 arcAt = 0)
{
    API_Element e = kvtest::DefaultOf(API_PolyLineID);
    // Index 0 is a placeholder, as the host counts vertices from 1; arcAt and the contour end use
    // that numbering too.
    std::vector<API_Coord> coords{{0, 0}};
    coords.insert(coords.end(), points.begin(), points.end());
    std::vector<API_PolyArc> arcs;
    if (arcAt > 0)
        arcs.push_back({arcAt, arcAt + 1, 0.5});
    e.polyLine().poly = {Int32(points.size()), 1, Int32(arcs.size())};
    API_ElementMemo memo{};
    memo.coords = kvtest::HandleOf(coords);
    memo.pends = kvtest::HandleOf<Int32>({0, Int32(points.size())});
    // Without arcs the handle stays null, in step with the arc count of 0 in the element.
    if (!arcs.empty())
        memo.parcs = kvtest::HandleOf(arcs);
    const API_Guid g = kvtest::Make(e, &memo);
    EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
    return Get(g);
}

std::vector<API_Element> OfType(API_ElemTypeID type)
{
    // The elements keep the host's listing order, and the tests below match the i-th camera with
    // the i-th step of the path.
    std::vector<API_Element> out;
    for (const API_Guid& g : kvhost::AllElements()) {
        API_Element e = Get(g);
        if (e.header.typeID == type)
            out.push_back(e);
    }
    return out;
}

class CameraPath : public testing::Test {
protected:
    terraintest::TerrainSession session;
    ScriptedUser user;
    API_Element mesh{};

    void SetUp() override
    {
        kvhost::SetStories({{0, 0.0, "Ground"}}, 0);
        TerrainCls fresh;
        gMain.terrainData = fresh.data;
        // This is the distance the dialog opens with. It is global and a run stores the confirmed
        // value there, so each test starts it again at 10.
        gMain.globalData.cameraValue = 10;
        API_Element camera = kvtest::DefaultOf(API_CameraID);
        camera.camera().z = kEye;
        camera.camera().targetZ = kTarget;
        ASSERT_EQ(NoError, ACAPI_Element_ChangeDefaults(&camera, nullptr, nullptr));
        // The terrain covers x from -1 to 12 and y from -1 to 8; a path outside it finds no
        // ground.
        const std::vector<API_Coord> corners{{-1, -1}, {12, -1}, {12, 8}, {-1, 8}};
        QM_Long n = 1;
        for (API_Coord p : corners)
            terraintest::MakePoint(p.x, p.y, n++, PlaneAt(p.x, p.y));
        API_Element fill = terraintest::FillAround(corners, true);
        // The dialog and alert answers are queued before the terrain is created, as the creation
        // asks for them while it runs.
        user->Dialog(kTerrainCompact).OK();
        user->Alert(1);
        TerrainCls tool;
        ASSERT_EQ(tool.CreateFromOutline(fill), Err_None);
        mesh = Get(tool.created);
        gIsCreating = false;
    }

    CodeErrs Run(const API_Element& polyline)
    {
        // The command works on the selection, so the old one is cleared first and the polyline
        // ends up selected alone.
        kvhost::UserSelect({}, false);
        kvhost::UserSelect({polyline.header.guid}, true);
        return Cameras();
    }
};

TEST_F(CameraPath, TenAtThreeGivesThreeCamerasLookingAheadOnTheTerrain)
{
    const API_Element line = MakePolyline({{0, 1}, {10, 1}});
    // A length of 10 with a wish of 3 gives three steps, each stretched to 10/3 so that they fill
    // the path evenly.
    user->Dialog(kCompact).ExpectReal(kCDistance, 10).TypeReal(kCDistance, 3).OK();
    const std::size_t depth = kvhost::UndoDepth();
    ASSERT_EQ(Run(line), Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    EXPECT_DOUBLE_EQ(gMain.GetDbl(Entity_Global, 9), 3);
    EXPECT_EQ(kvhost::PathCamerasShown(), 2);
    const std::vector<API_Element> sets = OfType(API_CamSetID);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(GS::UniString(sets[0].camSet().name).ToUTF8(), "KorvanePlus Path");
    EXPECT_EQ(sets[0].camSet().showCameras, 1);
    EXPECT_FALSE(sets[0].camSet().closedPath);
    EXPECT_EQ(sets[0].camSet().inFrames, 10);
    EXPECT_TRUE(sets[0].camSet().smoothPath);
    const std::vector<API_Element> cameras = OfType(API_CameraID);
    // Three steps have four positions, 0, 3.33, 6.67 and 10, but the last serves only as the
    // target of the third camera.
    ASSERT_EQ(cameras.size(), 3u);
    // Cameras are chained backwards: each names the one before it, the first names none, and the
    // forward link stays null throughout.
    API_Guid previous = APINULLGuid;
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        const API_CameraType& c = cameras[i].camera();
        // Each camera aims at the following position, so its target height is taken from the
        // ground there and not under the camera itself.
        const double x = 10.0 * double(i) / 3, next = 10.0 * double(i + 1) / 3;
        EXPECT_NEAR(c.pos.x, x, 1e-9) << i;
        EXPECT_NEAR(c.pos.y, 1, 1e-9) << i;
        EXPECT_NEAR(c.z, PlaneAt(x, 1) + kEye, 1e-9) << i;
        EXPECT_NEAR(c.targetZ, PlaneAt(next, 1) + kTarget, 1e-9) << i;
        EXPECT_NEAR(c.azimuth, 0, 1e-12) << i;
        EXPECT_NEAR(c.targetDist, 10.0 / 3, 1e-12) << i;
        EXPECT_EQ(c.camSetGuid, sets[0].header.guid);
        EXPECT_EQ(c.prevCamGuid, previous) << i;
        EXPECT_EQ(c.nextCamGuid, APINULLGuid);
        EXPECT_DOUBLE_EQ(c.perspFrameFactor, 2.0);
        EXPECT_DOUBLE_EQ(c.perspSpeed, 1.0);
        EXPECT_DOUBLE_EQ(c.perspViewCone, 1.5707963267948966);
        previous = cameras[i].header.guid;
    }
}

TEST_F(CameraPath, TheStepsGoAcrossABendWithNoCameraAtIt)
{
    const API_Element line = MakePolyline({{0, 0}, {4, 0}, {4, 6}});
    user->Dialog(kCompact).TypeReal(kCDistance, 3).OK();
    ASSERT_EQ(Run(line), Err_None);
    const std::vector<API_Element> cameras = OfType(API_CameraID);
    ASSERT_EQ(cameras.size(), 3u);
    // The path is 4 + 6 = 10 long. The third position, 6.67 along it, lies 2.67 past the bend at
    // (4, 0), and no camera stands on the bend.
    const API_Coord want[] = {{0, 0}, {10.0 / 3, 0}, {4, 20.0 / 3 - 4}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(cameras[i].camera().pos.x, want[i].x, 1e-9) << i;
        EXPECT_NEAR(cameras[i].camera().pos.y, want[i].y, 1e-9) << i;
    }
    // The second camera looks across the bend at the third.
    EXPECT_NEAR(cameras[1].camera().azimuth, std::atan2(20.0 / 3 - 4, 4 - 10.0 / 3), 1e-12);
}

TEST_F(CameraPath, ACameraOffTheTerrainStandsAtZero)
{
    const API_Element line = MakePolyline({{20, 1}, {30, 1}});
    user->Dialog(kCompact).TypeReal(kCDistance, 5).OK();
    ASSERT_EQ(Run(line), Err_None);
    const std::vector<API_Element> cameras = OfType(API_CameraID);
    ASSERT_EQ(cameras.size(), 2u);
    // Past x = 12 there is no ground, so the height counts as 0 and just the eye height of 1.7
    // remains.
    EXPECT_NEAR(cameras[0].camera().z, kEye, 1e-12);
}

TEST_F(CameraPath, ClosedCurvedOrTooShortPathsAreRefusedBeforeTheDialog)
{
    // No dialog is scripted here, so a path that got past the checks would meet a dialog without
    // an answer. The third path is 0.05 long, less than the smallest distance of 0.1.
    EXPECT_EQ(Run(MakePolyline({{0, 0}, {5, 0}, {5, 5}, {0, 0}})), Err_PolygonMustBeOpen);
    EXPECT_EQ(Run(MakePolyline({{0, 0}, {5, 0}, {5, 5}}, 1)), Err_PolygonWithCurves);
    EXPECT_EQ(Run(MakePolyline({{0, 0}, {0.05, 0}})), Err_NoConditions);
    EXPECT_TRUE(OfType(API_CamSetID).empty());
}

TEST_F(CameraPath, ARefusedCreationLeavesNoSetAndNoCamera)
{
    const API_Element line = MakePolyline({{0, 1}, {10, 1}});
    // Each creation refused in turn: a refused height only lowers a camera to 0, a refused set
    // or camera (the last four creations) leaves nothing.
    int refused = 0;
    // The skip count moves the refusal one creation later on each pass. The four that matter are
    // the set and its three cameras. The bound of 200 ends the loop if those refusals never come.
    for (int skip = 0; refused < 4 && skip < 200; ++skip) {
        user->Dialog(kCompact).TypeReal(kCDistance, 3).OK();
        session.FailNext("ACAPI_Element_Create", APIERR_GENERAL, skip);
        const CodeErrs result = Run(line);
        if (result == Err_None) {
            // Successes must come before the first refusal. Each one is undone so that the next
            // pass starts from the same project.
            ASSERT_EQ(refused, 0) << skip;
            ASSERT_TRUE(kvhost::Undo());
            continue;
        }
        ++refused;
        EXPECT_EQ(result, Err_ObjectModifyCreate) << skip;
        EXPECT_TRUE(OfType(API_CamSetID).empty()) << skip;
        EXPECT_TRUE(OfType(API_CameraID).empty()) << skip;
    }
    EXPECT_EQ(refused, 4);
    for (const char* service : {"ACAPI_Environment_ChangeWalkThroughSets", "ACAPI_Environment_GetWalkThroughSets"}) {
        user->Dialog(kCompact).OK();
        // The set is also made known through these two calls; when either is refused, the set must
        // go as well.
        session.FailNext(service, APIERR_GENERAL);
        EXPECT_EQ(Run(line), Err_ObjectModifyCreate) << service;
        EXPECT_TRUE(OfType(API_CamSetID).empty()) << service;
    }
}

TEST_F(CameraPath, WithoutOnePolylineTheCommandSaysWhatItNeeds)
{
    kvhost::UserSelect({}, false);
    user->Alert(1, "Command is applied when you have a terrain and a selected polyline!");
    // A missing selection is answered with the alert and is not reported as an error.
    EXPECT_EQ(Cameras(), Err_None);
}

TEST_F(CameraPath, TheDistanceIsClampedToThePathAndCarriedThroughTheSwitch)
{
    const API_Element line = MakePolyline({{0, 1}, {6, 1}});
    // 50 is longer than the path of 6, so the dialog opens at 6.
    gMain.globalData.cameraValue = 50;
    if (kWindows) {
        user->Dialog(kCompact).ExpectReal(kCDistance, 6).OK();
    } else {
        user->Dialog(kCompact)
            .ExpectReal(kCDistance, 6)
            .TypeReal(kCDistance, 0.01)
            .ExpectReal(kCDistance, 0.1)
            .TypeReal(kCDistance, 2)
            .Switch(kCSwitch);
        user->Dialog(kExtended).ExpectReal(kEDistance, 2).TypeReal(kEDistance, 9).ExpectReal(kEDistance, 6).TypeReal(kEDistance, 3).OK();
    }
    ASSERT_EQ(Run(line), Err_None);
    // A distance of 6 on a path of 6 gives one step and one camera; the 3 typed after the switch
    // gives two.
    EXPECT_EQ(OfType(API_CameraID).size(), kWindows ? 1u : 2u);
}

TEST(CameraSteps, FortyThousandStepsAreCounted)
{
    CameraCls camera;
    camera.coords.AddData({{0, 0}, 0}, -1);
    camera.coords.AddData({{4000, 0}, 0}, -1);
    // The length must be measured before the steps are counted, and Coords follows once the
    // distance is set.
    camera.Length();
    camera.distance = 0.1;
    // 4000 / 0.1 = 40000 is beyond 32767, the largest 16-bit signed value, so a short counter
    // would overflow here.
    EXPECT_EQ(camera.Distance(), 40000);
    ASSERT_TRUE(camera.Coords());
    // One position more than steps, because both ends of the path are included.
    EXPECT_EQ(camera.positions.count, 40001);
    EXPECT_NEAR((*camera.positions.handle)[40000].x, 4000, 1e-12);  // the end itself, not a step short of it
    EXPECT_NEAR((*camera.positions.handle)[1].x, 0.1, 1e-12);
}

}  // namespace
