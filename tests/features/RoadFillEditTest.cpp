// Roads from a fill (no width, no side; the user picks the two end sides) and the edit of
// selected roads (the first road's values shown, only changed fields written, to every
// selected road and its siblings).
#include "RoadFixtures.h"

#include "../core/CoreFixtures.h"

#include "ScriptInput.h"

namespace {

using namespace roadtest;

constexpr short kResolution = 11;
constexpr short kLeftCut = 15;

TEST_F(RoadScenario, AFillRoadOffersNeitherWidthNorSide)
{
    MakeTerrain(false);
    const API_Guid fill = coretest::MakeFill({{0, -2}, {10, -2}, {10, 2}, {0, 2}, {0, -2}});
    user->Dialog(kRoadCompact)
        .ExpectReal(kWidthItem, 0.1)
        .ExpectEnabled(kWidthItem, false)
        .ExpectEnabled(RoadSideRadio(1), false)
        .ExpectEnabled(RoadSideRadio(2), false)
        .OK();
    kvhost::Inputs().Point({0, 0, 0}).Point({10, 0, 0});
    RoadCls road;
    API_Element f = Get(fill);
    ASSERT_EQ(road.CreateFromHatch(f, mesh), Err_None);
    gIsCreating = false;
    EXPECT_DOUBLE_EQ(gMain.GetDbl(Entity_Global, 5), 6) << "the global width stays";
    const RoadObjects r = Roads();
    ASSERT_EQ(r.result.size(), 1u);
    const RoadGeometry geo = GeometryOf(r.result[0]);
    ASSERT_EQ(geo.left.size(), 2u);
    ASSERT_EQ(geo.right.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(std::fabs(geo.left[i].coord.y - geo.right[i].coord.y), 4, 1e-9);
        EXPECT_NEAR(geo.left[i].coord.x, geo.right[i].coord.x, 1e-9) << "both run the same way";
    }
    for (const auto* side : {&geo.leftSamples, &geo.rightSamples}) {
        EXPECT_EQ(side->size(), 9u);
        for (const API_Coord3D& p : *side)
            EXPECT_NEAR(p.z, kPlane(p.x, p.y), 1e-9);
    }
}

TEST_F(RoadScenario, ACancelledSidePickMakesNothingButKeepsTheSettings)
{
    MakeTerrain(false);
    const API_Guid fill = coretest::MakeFill({{0, -2}, {10, -2}, {10, 2}, {0, 2}, {0, -2}});
    user->Dialog(kRoadCompact).TypeLong(kResolution, 9).OK();
    kvhost::Inputs().Point({0, 0, 0}).Cancel();
    const std::size_t before = kvhost::AllElements().size(), depth = kvhost::UndoDepth();
    RoadCls road;
    API_Element f = Get(fill);
    EXPECT_EQ(road.CreateFromHatch(f, mesh), Err_None);
    EXPECT_EQ(kvhost::AllElements().size(), before);
    EXPECT_EQ(kvhost::UndoDepth(), depth);
    EXPECT_EQ(gMain.roadData.resolution, 9);
}

TEST_F(RoadScenario, EditWritesOnlyTheChangedFieldsToEveryRoad)
{
    MakeTerrain(false);
    ASSERT_EQ(RoadAlong(MakePolyline({{0, 0}, {10, 0}}), 2, 2), Err_None);
    gMain.roadData.resolution = 12;
    gMain.roadData.leftCutAngle = kQM_Pi / 6;
    ASSERT_EQ(RoadAlong(MakePolyline({{0, 6}, {10, 6}}), 2, 2), Err_None);
    RoadObjects r = Roads();
    ASSERT_EQ(r.result.size(), 2u);
    // The selection: the first road made, then the second.
    QM_List<API_Element> selected;
    const API_Guid firstRoad = std::abs(GeometryOf(r.result[0]).left[0].coord.y - 1) < 1e-9 ? r.result[0] : r.result[1];
    const API_Guid secondRoad = firstRoad == r.result[0] ? r.result[1] : r.result[0];
    selected.AddData(Get(firstRoad), -1);
    selected.AddData(Get(secondRoad), -1);
    user->Dialog(kRoadCompact)
        .ExpectLong(kResolution, 6)  // the first road's
        .ExpectReal(kLeftCut, 60, 1e-9)
        .ExpectEnabled(kWidthItem, false)
        .TypeReal(kLeftCut, 50)
        .OK();
    RoadCls road;
    ASSERT_EQ(road.Edit(selected), Err_None);
    r = Roads();
    for (const auto* role : {&r.cut, &r.fill, &r.result})
        for (const API_Guid& g : *role) {
            EXPECT_NEAR(Real(g, "slope_SX_cut"), 50 * kQM_Pi / 180, 1e-12);
            // The resolution was not touched: each road keeps its own.
            const bool second = std::abs(GeometryOf(g).left[0].coord.y - 7) < 1e-9;
            EXPECT_EQ(Real(g, "resol_arco"), second ? 12 : 6);
        }
    // Nothing changed: nothing written.
    const std::size_t depth = kvhost::UndoDepth();
    user->Dialog(kRoadCompact).OK();
    RoadCls again;
    EXPECT_EQ(again.Edit(selected), Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), depth);
}

}  // namespace

namespace {

// New settings on a road whose terrain the host then cannot model: 43, and the whole edit is
// taken back (every object of the road keeps its old cut angle).
TEST_F(RoadScenario, ASettingsEditThatLeavesTheTerrainWithoutAModelIsTakenBack)
{
    MakeTerrain(false);
    ASSERT_EQ(RoadAlong(MakePolyline({{0, 0}, {10, 0}}), 2, 2), Err_None);
    QM_List<API_Element> selected;
    selected.AddData(Get(Roads().result[0]), -1);
    const std::size_t depth = kvhost::UndoDepth(), elements = kvhost::AllElements().size();
    kvhost::FailOperationsOn(mesh.header.guid);
    user->Dialog(kRoadCompact).TypeReal(kLeftCut, 50).OK();
    RoadCls road;
    EXPECT_EQ(road.Edit(selected), Err_ObjectModifyCreate);
    EXPECT_EQ(kvhost::UndoDepth(), depth);
    EXPECT_EQ(kvhost::AllElements().size(), elements);
    const RoadObjects r = Roads();
    for (const auto* role : {&r.cut, &r.fill, &r.result})
        for (const API_Guid& g : *role)
            EXPECT_NEAR(Real(g, "slope_SX_cut"), 60 * kQM_Pi / 180, 1e-12) << "the old angle stays";
}

}  // namespace
