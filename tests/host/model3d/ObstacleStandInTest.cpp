// The stand-ins the retaining walls rely on: a road's obstacle vertices as hotspots while one
// is picked for removal, the pick that names the hotspot nearest to the click, and the
// retaining wall's plan drawing.
#include "API/Elements.h"
#include "API/Input.h"
#include "API/Notify.h"
#include "Drawing.h"
#include "ScriptInput.h"
#include "ScriptedUser.h"
#include "Session.h"
#include "StandInHelp.h"
#include "TestParts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace kvtest::standin;

// Obstacle A of two nodes and B of three, in the adapter's layout: a row per node, a column
// triple per obstacle, zero nodes padding A.
ParamValues RoadWithObstacles(double cancel)
{
    ParamValues v;
    v.texts["operatore"] = "result";
    v.numbers["show_2d"] = 0;
    v.numbers["cancella_obs"] = cancel;
    v.rows["nodi_ostacoli"] = {{2}, {3}};
    v.rows["ostacolo"] = {{1, 1, 0, 5, 1, 0}, {2, 1, 0, 6, 1, 0}, {0, 0, 0, 7, 2, 0}};
    return v;
}

std::vector<API_Coord> Hotspots(const API_Guid& g)
{
    std::vector<kvhost::PrimItem> items;
    EXPECT_TRUE(kvhost::DrawElement(g, items));
    std::vector<API_Coord> out;
    for (const auto& it : items)
        if (it.prim.header.typeID == API_PrimPointID)
            out.push_back(it.prim.point.loc);
    return out;
}

TEST(ObstacleStandIn, ObstacleVerticesAreHotspotsInListOrderOnlyWhilePicked)
{
    kvhost::Session s;
    const Int32 road = kvtest::MakeEmbeddedPart("KV3_ROAD");
    API_Guid picking, idle;
    ASSERT_EQ(NoError, PlaceObject(road, RoadWithObstacles(1), {100, 50}, false, picking));
    ASSERT_EQ(NoError, PlaceObject(road, RoadWithObstacles(0), {100, 50}, false, idle));

    const std::vector<API_Coord> expected{{101, 51}, {102, 51}, {105, 51}, {106, 51}, {107, 52}};
    const std::vector<API_Coord> got = Hotspots(picking);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-12) << i;
        EXPECT_NEAR(got[i].y, expected[i].y, 1e-12) << i;
    }
    EXPECT_TRUE(Hotspots(idle).empty());
}

TEST(ObstacleStandIn, RoadsAndPlateausDrawTheirObstaclesWhenAsked)
{
    kvhost::Session s;
    for (const char* name : {"KV3_ROAD", "KV3_PLATEAU"}) {
        const Int32 part = kvtest::MakeEmbeddedPart(name);
        for (double shown : {0.0, 1.0}) {
            ParamValues v = RoadWithObstacles(0);
            v.numbers["show_2d"] = 1;  // no perimeter: no outline of its own
            v.numbers["show_2D_obs"] = shown;
            v.numbers["penna_obs"] = 12;
            API_Guid g;
            ASSERT_EQ(NoError, PlaceObject(part, v, {100, 50}, false, g));
            std::vector<kvhost::PrimItem> items;
            ASSERT_TRUE(kvhost::DrawElement(g, items));
            std::vector<std::vector<API_Coord>> lines;
            for (const auto& it : items)
                if (it.prim.header.typeID == API_PrimPLineID) {
                    lines.emplace_back(it.coords.begin() + 1, it.coords.end());
                    EXPECT_EQ(it.prim.header.pen, 12);
                }
            if (shown == 0) {
                EXPECT_TRUE(lines.empty()) << name;
                continue;
            }
            const std::vector<std::vector<API_Coord>> expected{{{101, 51}, {102, 51}},
                                                               {{105, 51}, {106, 51}, {107, 52}}};
            ASSERT_EQ(lines.size(), expected.size()) << name;
            for (std::size_t i = 0; i < expected.size(); ++i) {
                ASSERT_EQ(lines[i].size(), expected[i].size());
                for (std::size_t k = 0; k < expected[i].size(); ++k) {
                    EXPECT_NEAR(lines[i][k].x, expected[i][k].x, 1e-12);
                    EXPECT_NEAR(lines[i][k].y, expected[i][k].y, 1e-12);
                }
            }
        }
    }
}

TEST(ObstacleStandIn, APickOnAnObjectNamesItsNearestHotspot)
{
    kvhost::Session s;
    kvtest::ScriptedUser user;
    const Int32 road = kvtest::MakeEmbeddedPart("KV3_ROAD");
    API_Guid g;
    ASSERT_EQ(NoError, PlaceObject(road, RoadWithObstacles(1), {100, 50}, false, g));
    struct Case {
        API_Coord3D at;
        Int32 index;
    };
    const Case cases[] = {{{101.1, 51, 0}, 1}, {{102, 50.8, 0}, 2}, {{104.6, 51.2, 0}, 3},
                          {{106.2, 51.4, 0}, 4}, {{107, 53, 0}, 5}};
    for (const Case& c : cases)
        kvhost::Inputs().PointOn(g, c.at);
    for (const Case& c : cases) {
        API_GetPointType rec{};
        std::strcpy(rec.prompt, "pick");
        ASSERT_EQ(NoError, ACAPI_Interface_GetPoint(&rec, nullptr));
        EXPECT_TRUE(rec.neig.guid == g);
        EXPECT_EQ(rec.neig.inIndex, c.index) << c.at.x << ", " << c.at.y;
    }
}

TEST(ObstacleStandIn, TheRetainingWallDrawsItsBandFilledAndOutlined)
{
    kvhost::Session s;
    for (const char* name : {"KV3_RETAINING_WALL", "KV_RETAINING_WALL"}) {
        const Int32 part = kvtest::MakeEmbeddedPart(name);
        ParamValues v;
        v.rows["perimetro_base_SX"] = {{0, 0.3, 0, 10}, {10, 0.3, 0, 11}};
        v.rows["perimetro_base_DX"] = {{0, 0, 0, 10}, {10, 0, 0, 11}};
        v.numbers["retino"] = 4;
        v.numbers["penna_fill"] = 2;
        v.numbers["penna_bkg_fill"] = 19;
        v.numbers["penna_2D"] = 7;
        API_Guid g;
        ASSERT_EQ(NoError, PlaceObject(part, v, {20, 30}, false, g));
        std::vector<kvhost::PrimItem> items;
        ASSERT_TRUE(kvhost::DrawElement(g, items));
        const std::vector<API_Coord> band{{20, 30.3}, {30, 30.3}, {30, 30}, {20, 30}, {20, 30.3}};
        int fills = 0, outlines = 0;
        for (const auto& it : items) {
            const bool poly = it.prim.header.typeID == API_PrimPolyID;
            const bool line = it.prim.header.typeID == API_PrimPLineID;
            if (!poly && !line)
                continue;
            ASSERT_EQ(it.coords.size(), band.size() + 1) << name;
            for (std::size_t i = 0; i < band.size(); ++i) {
                EXPECT_NEAR(it.coords[i + 1].x, band[i].x, 1e-12) << name << " " << i;
                EXPECT_NEAR(it.coords[i + 1].y, band[i].y, 1e-12) << name << " " << i;
            }
            if (poly) {
                ++fills;
                EXPECT_EQ(it.prim.poly.fillInd, 4);
                EXPECT_EQ(it.prim.poly.fillPen, 2);
                EXPECT_EQ(it.prim.poly.fillBGPen, 19);
            } else {
                ++outlines;
                EXPECT_EQ(it.prim.header.pen, 7);
            }
        }
        EXPECT_EQ(fills, 1) << name;
        EXPECT_EQ(outlines, 1) << name;
    }
}

}  // namespace
