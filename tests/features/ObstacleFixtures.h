// Retaining walls on the terrains of the road scenarios, made the way a user makes them: a
// polyline, the wall dialog scripted and the wall's side clicked.
#pragma once
#include "Obstacle.h"
#include "RoadFixtures.h"

#include "../terrain/PlanarTerrain.h"

#include "ObjectLP.h"
#include "ScriptInput.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace obstacletest {

// What the user is told of a retaining wall copied or changed without its terrain.
constexpr const char* kWallAloneMessage = "Editing of the retaining walls does not give the required result!";

using namespace roadtest;

constexpr short kObstacleCompact = 32560;
constexpr short kObstacleExtended = 32517;
constexpr short kObstacleCompactSwitch = 36;
constexpr short kObstacleExtendedSwitch = 41;
constexpr double kThickness = 0.3;
constexpr double kBaseOffset = 0.001;

// What a wall object holds, in plan coordinates unless asked otherwise.
struct WallLines {
    std::vector<QM_Coord3DLong> left, right;
    std::vector<QM_CoordLong> original;
    short leftSide = -1;
};

inline WallLines LinesOf(const API_Guid& g, bool planFrame = true)
{
    WallLines out;
    const API_Element e = Get(g);
    API_ElementMemo memo{};
    EXPECT_EQ(NoError, ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars));
    ObstacleLP lp;
    lp.Bind(memo.params);
    QM_List<QM_Coord3DLong> l, r;
    QM_List<QM_CoordLong> o;
    EXPECT_TRUE(lp.perimetrobaseSX(l, 0));
    EXPECT_TRUE(lp.perimetrobaseDX(r, 0));
    EXPECT_TRUE(lp.originale(o, 0));
    EXPECT_TRUE(lp.ShrtPar(out.leftSide, 44, 0));
    lp.Bind(nullptr);
    ACAPI_DisposeElemMemoHdls(&memo);
    auto plan = [&](API_Coord3D p) { return planFrame ? RoadToPlan(e.object(), p) : p; };
    for (QM_Long i = 0; i < l.count; ++i)
        out.left.push_back({plan((*l.handle)[i].coord), (*l.handle)[i].status});
    for (QM_Long i = 0; i < r.count; ++i)
        out.right.push_back({plan((*r.handle)[i].coord), (*r.handle)[i].status});
    for (QM_Long i = 0; i < o.count; ++i) {
        const API_Coord3D p = plan({(*o.handle)[i].coord.x, (*o.handle)[i].coord.y, 0});
        out.original.push_back({{p.x, p.y}, (*o.handle)[i].status});
    }
    return out;
}

// The objects linked as retaining walls (entity 15).
inline std::vector<API_Guid> Walls() { return terraintest::ObjectsOf(Entity_Obstacle); }

// The obstacle lists of a road's or plateau's object.
struct ObstacleLists {
    std::vector<QM_Long> counts;
    std::vector<QM_CoordLong> nodes;
};

inline ObstacleLists ObstaclesOf(const API_Guid& g)
{
    ObstacleLists out;
    API_ElementMemo memo{};
    EXPECT_EQ(NoError, ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars));
    RoadLP lp;
    lp.Bind(memo.params);
    QM_List<QM_Long> counts;
    QM_List<QM_CoordLong> nodes;
    EXPECT_TRUE(lp.ostacolo(counts, nodes, 0));
    lp.Bind(nullptr);
    ACAPI_DisposeElemMemoHdls(&memo);
    for (QM_Long i = 0; i < counts.count; ++i)
        out.counts.push_back((*counts.handle)[i]);
    for (QM_Long i = 0; i < nodes.count; ++i)
        out.nodes.push_back((*nodes.handle)[i]);
    return out;
}

class ObstacleScenario : public RoadScenario {
protected:
    void SetUp() override
    {
        RoadScenario::SetUp();
        ObstacleCls fresh;
        gMain.obstacleData = fresh.data;
        gMain.SetDbl(Entity_Global, 6, kThickness);
    }

    // The wall dialog confirmed as it opens, and the side clicked at `side`.
    void Confirm(API_Coord3D side, kvhost::PickOptions pick = {})
    {
        user->Dialog(kObstacleCompact).OK();
        kvhost::Inputs().Point(side, std::move(pick));
    }

    // A free wall along the polyline, its side clicked at `side`.
    CodeErrs WallAlong(const API_Guid& polyline, API_Coord3D side, kvhost::PickOptions pick = {})
    {
        Confirm(side, std::move(pick));
        ObstacleCls wall;
        API_Element line = Get(polyline);
        const CodeErrs err = wall.CreateFromPolyline(line, mesh);
        gIsCreating = false;
        return err;
    }

    // A wall along the polyline, also an obstacle of the host object.
    CodeErrs WallOn(const API_Guid& polyline, const API_Guid& hostObject, Entities kind, API_Coord3D side)
    {
        Confirm(side);
        ObstacleCls wall;
        API_Element line = Get(polyline);
        API_Element hostElement = Get(hostObject);
        const CodeErrs err = wall.CreateAttachObstacle(line, mesh, hostElement, kind);
        gIsCreating = false;
        return err;
    }

    // The obstacle of the host object nearest to the pick removed.
    CodeErrs Remove(const API_Guid& hostObject, Entities kind)
    {
        ObstacleCls wall;
        API_Element hostElement = Get(hostObject);
        return wall.DetachObstacle(hostElement, kind);
    }

    // A terrain of two planes meeting along x = 5 (z = 10 + 0.2 |x - 5|) over [-5, 15] x [-10, 10].
    void MakeCreaseTerrain()
    {
        QM_List<API_Coord> cos;
        QM_Long n = 1;
        for (API_Coord p : std::vector<API_Coord>{{-5, -10}, {5, -10}, {15, -10}, {15, 10}, {5, 10}, {-5, 10}})
            terraintest::MakePoint(p.x, p.y, n++, Crease(p.x));
        for (API_Coord p : std::vector<API_Coord>{{-5, -10}, {15, -10}, {15, 10}, {-5, 10}, {-5, -10}})
            cos.AddData(p, -1);
        API_Element fill = terraintest::FillOfRing(cos);
        user->Dialog(kTerrainCompact).OK();
        user->Alert(1);
        TerrainCls tool;
        ASSERT_EQ(tool.CreateFromOutline(fill), Err_None);
        gIsCreating = false;
        mesh = Get(tool.created);
    }
    static double Crease(double x) { return 10 + 0.2 * std::fabs(x - 5); }
};

}  // namespace obstacletest
