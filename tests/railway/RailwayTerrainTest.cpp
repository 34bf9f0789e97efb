// A railway follows its terrain as a road does: raised with it, moved with it and deleted
// with it, its cut and fill objects with its result object.
#include "RailwayFixtures.h"

#include "Project.h"

#include <cmath>

namespace {

using namespace railtest;

// Each test starts from a terrain carrying one railway, whose result, cut and fill objects SetUp
// records. It then changes only the terrain's mesh, through the host's user operations, and checks
// what became of those three objects. The raise and the drag look the railway up again afterwards,
// while the deletion asks the host for the recorded GUIDs.
constexpr double kEps = 1e-9;

class RailwayOnTerrain : public RailwayScenario {
protected:
    roadtest::RoadObjects objects;

    void SetUp() override
    {
        RailwayScenario::SetUp();
        MakeTerrain(false);
        ASSERT_EQ(RailwayAlong(MakePolyline({{1, 0}, {9, 0}}), 2, 2), Err_None);
        objects = Railways();
        // A failed size check here is fatal and keeps the test body from running, so Trio() can
        // take element 0 of each role.
        ASSERT_EQ(objects.result.size(), 1u);
        ASSERT_EQ(objects.cut.size(), 1u);
        ASSERT_EQ(objects.fill.size(), 1u);
    }

    std::vector<API_Guid> Trio() const { return {objects.result[0], objects.cut[0], objects.fill[0]}; }
};

TEST_F(RailwayOnTerrain, RaisingTheTerrainRaisesTheRailway)
{
    std::vector<double> before;
    for (const API_Guid& g : Trio())
        before.push_back(Get(g).object().level);
    // The whole element is passed as values, but the mask names only the level, so that is the one
    // setting changed.
    API_Element values = Get(mesh.header.guid);
    values.mesh().level += 1;
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, level);
    ASSERT_EQ(NoError, kvhost::UserChangeSettings(mesh.header.guid, values, mask));
    const roadtest::RoadObjects now = Railways();
    ASSERT_EQ(now.result.size(), 1u);
    // Same order as Trio(), because before[k] is matched by position.
    const std::vector<API_Guid> trio{now.result[0], now.cut[0], now.fill[0]};
    for (std::size_t k = 0; k < trio.size(); ++k)
        EXPECT_NEAR(Get(trio[k]).object().level, before[k] + 1, kEps) << "object " << k;
}

TEST_F(RailwayOnTerrain, DraggingTheTerrainMovesTheRailwayOnce)
{
    const API_Element result = Get(objects.result[0]);
    ASSERT_EQ(NoError, kvhost::UserDrag({mesh.header.guid}, 3, 4));
    const roadtest::RoadObjects now = Railways();
    ASSERT_EQ(now.result.size(), 1u);
    for (const API_Guid& g : {now.result[0], now.cut[0], now.fill[0]}) {
        const API_Element e = Get(g);
        // All three objects are held against the result object's old position, so they must share
        // one origin. A move applied twice would show as 6 and 8 instead of 3 and 4.
        EXPECT_NEAR(e.object().pos.x, result.object().pos.x + 3, kEps);
        EXPECT_NEAR(e.object().pos.y, result.object().pos.y + 4, kEps);
    }
}

TEST_F(RailwayOnTerrain, DeletingTheTerrainDeletesTheRailwaysObjects)
{
    ASSERT_EQ(NoError, kvhost::UserDelete({mesh.header.guid}));
    for (const API_Guid& g : Trio()) {
        API_Element e{};
        e.header.guid = g;
        EXPECT_NE(NoError, ACAPI_Element_Get(&e));
    }
}

}  // namespace
