// Cut and fill of a railway where they are known in closed form: a bed W wide and L long laid
// on its axis along the fold y = 0 of z = c + s k |y| (a valley for s = 1, a ridge for s = -1)
// meets the terrain at both edges, so it fills (valley) or cuts (ridge) L k W^2 / 4 and its
// slopes, steeper than the terrain, add nothing. The host's mesh volume and the volume row of
// the railway agree with it, for a railway along a polyline and one from a four-sided fill.
#include "RailwayFixtures.h"

#include "Calculation.h"

#include <cmath>

namespace {

using namespace railtest;

constexpr double kLength = 10, kWidth = 4, kSlope = 0.5, kBase = 10;

void ExpectRelative(double actual, double expected, const std::string& what)
{
    EXPECT_NEAR(actual, expected, 1e-6 * std::max(1.0, std::fabs(expected))) << what;
}

class RailwayVolumes : public RailwayScenario, public testing::WithParamInterface<std::tuple<double, bool>> {};

TEST_P(RailwayVolumes, TheBedAcrossAFoldCutsOrFillsItsTriangle)
{
    const double s = std::get<0>(GetParam());
    const bool fromFill = std::get<1>(GetParam());
    MakeFoldedTerrain([s](double, double y) { return kBase + s * kSlope * std::fabs(y); }, -5, kLength + 5, 8,
                      false);
    const double before = MeshVolume(mesh.header.guid);
    if (fromFill) {
        const double h = kWidth / 2;
        const API_Guid fill = coretest::MakeFill({{0, -h}, {kLength, -h}, {kLength, h}, {0, h}, {0, -h}});
        ASSERT_EQ(RailwayFromFill(fill, {0, 0, 0}, {kLength, 0, 0}), Err_None);
    } else {
        ASSERT_EQ(RailwayAlong(MakePolyline({{0, 0}, {kLength, 0}}), kWidth, 2), Err_None);
    }
    const roadtest::RoadObjects r = Railways();
    ASSERT_EQ(r.result.size(), 1u);
    const double triangle = kLength * kSlope * kWidth * kWidth / 4;
    mesh = Get(mesh.header.guid);
    ExpectRelative(MeshVolume(mesh.header.guid) - before, s > 0 ? triangle : -triangle, "the mesh's change");

    CalculationCls calculation;
    ASSERT_EQ(calculation.Compute(mesh), Err_None);
    gIsCreating = false;
    ASSERT_EQ(calculation.volumes.count, 1);
    const CalculationVolume& v = (*calculation.volumes.handle)[0];
    ExpectRelative(std::fabs(v.values[0]), s > 0 ? 0 : triangle, "cut");
    ExpectRelative(std::fabs(v.values[1]), s > 0 ? triangle : 0, "fill");
}

INSTANTIATE_TEST_SUITE_P(ValleyAndRidge, RailwayVolumes,
                         testing::Combine(testing::Values(1.0, -1.0), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<double, bool>>& info) {
                             return std::string(std::get<0>(info.param) > 0 ? "Valley" : "Ridge") +
                                    (std::get<1>(info.param) ? "FromFill" : "AlongPolyline");
                         });

}  // namespace
