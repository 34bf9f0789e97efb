// The plan drawings of the wall, bridge and building parts from each object's parameters: the
// wall's band on its side, the bridge's deck with its sidewalks, the building's footprint with
// its holes; in the object's frame.
#include "Drawing.h"
#include "Journal.h"
#include "Project.h"
#include "Session.h"
#include "StandInHelp.h"
#include "TestParts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kvtest::standin;
using Ring = std::vector<API_Coord>;

struct Drawn {
    std::vector<kvhost::PrimItem> polys, lines;
    int borders = 0;
};

Drawn Draw(const API_Guid& g)
{
    std::vector<kvhost::PrimItem> items;
    EXPECT_TRUE(kvhost::DrawElement(g, items));
    Drawn d;
    for (const auto& it : items) {
        if (it.prim.header.typeID == API_PrimPolyID)
            d.polys.push_back(it);
        else if (it.prim.header.typeID == API_PrimLineID)
            d.lines.push_back(it);
        else if (it.prim.header.typeID == API_PrimCtrl_HatchBorderBeginID)
            ++d.borders;
    }
    return d;
}

// Contour k of a polygon primitive, its closing point included.
Ring ContourOf(const kvhost::PrimItem& poly, std::size_t k)
{
    return Ring(poly.coords.begin() + poly.ends[k] + 1, poly.coords.begin() + poly.ends[k + 1] + 1);
}

void ExpectRing(const Ring& got, const Ring& expected, const std::string& what)
{
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-12) << what << " " << i;
        EXPECT_NEAR(got[i].y, expected[i].y, 1e-12) << what << " " << i;
    }
}

ParamValues WallSpec(const std::string& side)
{
    ParamValues s;
    // An L: (0,0) to (4,0) to (4,3); x, y, status, z.
    s.rows["perimetro_base"] = {{0, 0, 0, 5}, {4, 0, 0, 6}, {4, 3, 0, 7}};
    s.numbers = {{"spessore", 0.5}, {"retino", 4}, {"penna_fill", 2}, {"penna_bkg_fill", 19}, {"penna_2D", 7}};
    s.texts["posizione"] = side;
    return s;
}

struct WallCase {
    std::string side;
    Ring band;  // from the object's origin (10, 20)
};

TEST(WallStandIn, TheBandLiesOnTheChosenSideFilledWithItsFillAndPens)
{
    const WallCase cases[] = {
        {"left", {{10, 20.5}, {13.5, 20.5}, {13.5, 23}, {14, 23}, {14, 20}, {10, 20}, {10, 20.5}}},
        {"right", {{10, 20}, {14, 20}, {14, 23}, {14.5, 23}, {14.5, 19.5}, {10, 19.5}, {10, 20}}},
        {"middle", {{10, 20.25}, {13.75, 20.25}, {13.75, 23}, {14.25, 23}, {14.25, 19.75}, {10, 19.75}, {10, 20.25}}},
        {"Left", {{10, 20.25}, {13.75, 20.25}, {13.75, 23}, {14.25, 23}, {14.25, 19.75}, {10, 19.75}, {10, 20.25}}},
    };
    for (const WallCase& c : cases) {
        kvhost::Session s;
        const Int32 part = kvtest::MakeEmbeddedPart("KV3_WALL");
        API_Guid g;
        ASSERT_EQ(NoError, PlaceObject(part, WallSpec(c.side), {10, 20}, false, g));
        const Drawn d = Draw(g);
        ASSERT_EQ(d.polys.size(), 1u) << c.side;
        EXPECT_EQ(d.borders, 1) << c.side;
        const API_PrimPoly& p = d.polys[0].prim.poly;
        EXPECT_EQ(p.fillInd, 4);
        EXPECT_EQ(p.fillPen, 2);
        EXPECT_EQ(p.fillBGPen, 19);
        EXPECT_EQ(p.head.pen, 7);
        ExpectRing(ContourOf(d.polys[0], 0), c.band, c.side);
    }
}

TEST(WallStandIn, TheWindowsPartDrawsTheSameAndAMirroredWallFlipsItsSide)
{
    kvhost::Session s;
    const Int32 part = kvtest::MakeEmbeddedPart("KV_WALL");
    API_Guid g;
    ASSERT_EQ(NoError, PlaceObject(part, WallSpec("left"), {10, 20}, true, g));
    const Drawn d = Draw(g);
    ASSERT_EQ(d.polys.size(), 1u);
    ExpectRing(ContourOf(d.polys[0], 0), {{10, 20.5}, {6.5, 20.5}, {6.5, 23}, {6, 23}, {6, 20}, {10, 20}, {10, 20.5}},
               "mirrored");
}

TEST(WallStandIn, AWallWithoutThicknessOrLineDrawsNothing)
{
    kvhost::Session s;
    const Int32 part = kvtest::MakeEmbeddedPart("KV3_WALL");
    ParamValues none = WallSpec("left");
    none.numbers["spessore"] = 0;
    ParamValues point = WallSpec("left");
    point.rows["perimetro_base"] = {{1, 1, 0, 0}};
    for (const ParamValues& v : {none, point}) {
        API_Guid g;
        ASSERT_EQ(NoError, PlaceObject(part, v, {0, 0}, false, g));
        const Drawn d = Draw(g);
        EXPECT_TRUE(d.polys.empty());
    }
}

ParamValues BridgeSpec(double left, double right)
{
    ParamValues s;
    s.rows["perimetro_base"] = {{0, 0, 0, 1}, {10, 0, 0, 2}};
    s.numbers = {{"roadWidth", 6},          {"bSidewalkOnLeft", left > 0 ? 1.0 : 0.0},
                 {"sidewalkWidthOnLeft", 1}, {"bSidewalkOnRight", right > 0 ? 1.0 : 0.0},
                 {"sidewalkWidthOnRight", 0.5}, {"penna_2D", 3}};
    return s;
}

TEST(BridgeStandIn, TheDeckIsTheRoadwayWidenedByEachSidewalkSwitchedOn)
{
    struct Case {
        const char* name;
        double left, right;
        Ring deck;
        std::size_t edges;
    } cases[] = {
        {"both", 1, 1, {{0, 4}, {10, 4}, {10, -3.5}, {0, -3.5}, {0, 4}}, 2},
        {"left only", 1, 0, {{0, 4}, {10, 4}, {10, -3}, {0, -3}, {0, 4}}, 1},
        {"none", 0, 0, {{0, 3}, {10, 3}, {10, -3}, {0, -3}, {0, 3}}, 0},
    };
    for (const Case& c : cases) {
        kvhost::Session s;
        const Int32 part = kvtest::MakeEmbeddedPart(c.name[0] == 'n' ? "KV_BRIDGE" : "KV3_BRIDGE");
        API_Guid g;
        ASSERT_EQ(NoError, PlaceObject(part, BridgeSpec(c.left, c.right), {0, 0}, false, g));
        const Drawn d = Draw(g);
        ASSERT_EQ(d.polys.size(), 1u) << c.name;
        EXPECT_EQ(d.polys[0].prim.header.pen, 3);
        ExpectRing(ContourOf(d.polys[0], 0), c.deck, c.name);
        ASSERT_EQ(d.lines.size(), c.edges) << c.name;
        if (c.edges > 0) {
            EXPECT_NEAR(d.lines[0].prim.line.c1.y, 3, 1e-12) << c.name;
            EXPECT_NEAR(d.lines[0].prim.line.c2.x, 10, 1e-12) << c.name;
        }
    }
}

TEST(BuildingStandIn, TheFootprintWithItsHoleIsOneFill)
{
    kvhost::Session s;
    const Int32 part = kvtest::MakeEmbeddedPart("KV3_BUILDING");
    ParamValues v;
    // Outer 0..6 x 0..4, hole 2..3 x 1..2; each contour closed, its last vertex status -1.
    v.rows["perimetro_base"] = {{0, 0, 0, 0}, {6, 0, 0, 0}, {6, 4, 0, 0}, {0, 4, 0, 0}, {0, 0, -1, 0},
                                {2, 1, 0, 0}, {2, 2, 0, 0}, {3, 2, 0, 0}, {3, 1, 0, 0}, {2, 1, -1, 0}};
    v.numbers = {{"retino", 65}, {"penna_fill", 2}, {"penna_bkg_fill", 19}, {"penna_2D", 1}};
    API_Guid g;
    ASSERT_EQ(NoError, PlaceObject(part, v, {100, 200}, false, g));
    const Drawn d = Draw(g);
    ASSERT_EQ(d.polys.size(), 1u);
    EXPECT_EQ(d.borders, 1);
    EXPECT_EQ(d.polys[0].prim.poly.nSubPolys, 2);
    EXPECT_EQ(d.polys[0].prim.poly.fillInd, 65);
    ExpectRing(ContourOf(d.polys[0], 0), {{100, 200}, {106, 200}, {106, 204}, {100, 204}, {100, 200}}, "outer");
    ExpectRing(ContourOf(d.polys[0], 1), {{102, 201}, {102, 202}, {103, 202}, {103, 201}, {102, 201}}, "hole");
}

}  // namespace
