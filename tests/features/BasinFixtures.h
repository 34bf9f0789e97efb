// Basins on bowl terrains whose level lines are known exactly: z = |x - c| + |y| around each
// bowl's centre c, the creases as constraint lines, made the way a user makes them.
#pragma once
#include "Basin.h"
#include "Terrain.h"

#include "../terrain/PlanarTerrain.h"
#include "../terrain/TerrainFixtures.h"

#include "ObjectLP.h"
#include "QM_Params.h"
#include "ScriptInput.h"

#include "API/Database.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace basintest {

constexpr short kTerrainCompact = 32547;
constexpr short kBasinCompact = 32559;
constexpr short kBasinExtended = 32516;
constexpr double kHalf = 4;  // each bowl spans 8 by 8

using terraintest::GetElement;
using terraintest::RealParam;

// The bowls' surface: the lowest of the bowls at the point.
inline double BowlHeight(const std::vector<double>& centres, double x, double y)
{
    double z = 1e300;
    for (double c : centres)
        z = std::min(z, std::fabs(x - c) + std::fabs(y));
    return z;
}

// The outline as plan points, contour by contour.
inline std::vector<std::vector<API_Coord>> PlanOutline(const API_Guid& basin)
{
    API_Element e = GetElement(basin);
    QM_List<QM_CoordLong> list;
    EXPECT_TRUE(WithObjectParams<BasinLP>(e, false, [&](BasinLP& lp) { return lp.perimetrobase(list, 0); }));
    std::vector<std::vector<API_Coord>> out(1);
    const API_ObjectType& o = e.object();
    const double ca = std::cos(o.angle), sa = std::sin(o.angle);
    for (QM_Long i = 0; i < list.count; ++i) {
        const QM_CoordLong& p = (*list.handle)[i];
        const double x = o.reflected ? -p.coord.x : p.coord.x, y = p.coord.y;
        out.back().push_back({o.pos.x + x * ca - y * sa, o.pos.y + x * sa + y * ca});
        if (p.status == -1)
            out.emplace_back();
    }
    out.pop_back();
    return out;
}

// Objects of every kind in the project.
inline std::size_t ObjectCount()
{
    std::size_t n = 0;
    for (const API_Guid& g : kvhost::AllElements()) {
        API_Element e{};
        e.header.guid = g;
        n += ACAPI_Element_Get(&e) == NoError && e.header.typeID == API_ObjectID ? 1 : 0;
    }
    return n;
}

class BasinScenario : public testing::Test {
protected:
    terraintest::TerrainSession session;
    kvtest::ScriptedUser user;
    API_Element mesh{};
    std::vector<double> centres;

    void SetUp() override
    {
        kvhost::SetStories({{0, 0.0, "Ground"}}, 0);
        TerrainCls fresh;
        gMain.terrainData = fresh.data;
        Basin::BasinCls basin;
        gMain.basinData = basin.data;
    }

    // Bowls side by side along x, one every 8 from 0: survey points on the 4 by 4 grid, the
    // outline through every boundary point, constraint lines on each crease.
    void MakeBowls(int count)
    {
        centres.clear();
        for (int k = 0; k < count; ++k)
            centres.push_back(8.0 * k);
        const double x0 = -kHalf, x1 = centres.back() + kHalf;
        std::vector<double> xs;
        for (double x = x0; x <= x1 + 1e-9; x += kHalf)
            xs.push_back(x);
        const std::vector<double> ys{-kHalf, 0, kHalf};
        QM_Long n = 1;
        for (double x : xs)
            for (double y : ys)
                terraintest::MakePoint(x, y, n++, BowlHeight(centres, x, y));
        for (std::size_t i = 0; i + 1 < xs.size(); ++i)
            terraintest::MakeConstraint({xs[i], 0}, {xs[i + 1], 0});
        for (std::size_t i = 1; i + 1 < xs.size(); ++i) {
            terraintest::MakeConstraint({xs[i], -kHalf}, {xs[i], 0});
            terraintest::MakeConstraint({xs[i], 0}, {xs[i], kHalf});
        }
        QM_List<API_Coord> cos;
        for (double x : xs)
            cos.AddData({x, -kHalf}, -1);
        cos.AddData({x1, 0}, -1);
        for (auto it = xs.rbegin(); it != xs.rend(); ++it)
            cos.AddData({*it, kHalf}, -1);
        cos.AddData({x0, 0}, -1);
        cos.AddData({x0, -kHalf}, -1);
        API_Element fill = terraintest::FillOfRing(cos);
        user->Dialog(kTerrainCompact).OK();
        user->Alert(1);
        TerrainCls tool;
        ASSERT_EQ(tool.CreateFromOutline(fill), Err_None);
        gIsCreating = false;
        mesh = GetElement(tool.created);
    }

    // The settings confirmed, then the point picked; the code of the creation.
    CodeErrs CreateAt(double x, double y)
    {
        user->Dialog(kBasinCompact).OK();
        kvhost::Inputs().Point({x, y, 0});
        Basin::BasinCls basin;
        API_Element m = GetElement(mesh.header.guid);
        const CodeErrs code = basin.Create(m);
        gIsCreating = false;  // the host's event batch has ended
        return code;
    }

    std::vector<API_Guid> Basins() const { return terraintest::ObjectsOf(Entity_Basin); }

    // Every vertex of the basin's outline on the level line of `level` of the bowl at `centre`.
    void ExpectDiamond(const API_Guid& basin, double centre, double level) const
    {
        const auto contours = PlanOutline(basin);
        ASSERT_EQ(contours.size(), 1u);
        const std::vector<API_Coord>& ring = contours[0];
        ASSERT_GE(ring.size(), 5u);
        for (const API_Coord& p : ring)
            EXPECT_NEAR(std::fabs(p.x - centre) + std::fabs(p.y), level, 1e-9) << p.x << "," << p.y;
        for (API_Coord c : {API_Coord{centre + level, 0}, API_Coord{centre, level}, API_Coord{centre - level, 0},
                            API_Coord{centre, -level}}) {
            const bool found = std::any_of(ring.begin(), ring.end(), [&](const API_Coord& p) {
                return std::fabs(p.x - c.x) < 1e-9 && std::fabs(p.y - c.y) < 1e-9;
            });
            EXPECT_TRUE(found) << c.x << "," << c.y;
        }
    }
};

}  // namespace basintest
