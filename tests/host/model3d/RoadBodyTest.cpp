// The road part's stand-ins computed from each object's parameters: cut and fill bodies,
// their effect on a mesh in the object's (mirrored) frame, the plan drawing; and the host
// services the road relies on: link times of one command, the armed Object tool.
#include "API/Database.h"
#include "API/Elements.h"
#include "API/Model3D.h"
#include "Drawing.h"
#include "GS/GSMemory.h"
#include "Project.h"
#include "Session.h"
#include "StandIns.h"
#include "TestParts.h"
#include "StandInHelp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace kvtest::standin;

constexpr double kPi = 3.14159265358979323846;

// A road object's parameters: a straight road along x from 0 to `length`, edges at y = ±2,
// heights from `height`.
kvhost::StandInParams Straight(const std::string& role, double length, const std::function<double(double, double)>& height)
{
    kvhost::StandInParams p;
    p.texts["operatore"] = role;
    p.matrices["perimetro_base_SX"] = MatrixOf({{0, 2, 0, height(0, 2)}, {length, 2, 0, height(length, 2)}});
    p.matrices["perimetro_base_DX"] = MatrixOf({{0, -2, 0, height(0, -2)}, {length, -2, 0, height(length, -2)}});
    p.numbers["slope_SX_cut"] = kPi / 3;
    p.numbers["slope_DX_cut"] = kPi / 4;
    p.numbers["slope_SX_fill"] = kPi / 4;
    p.numbers["slope_DX_fill"] = kPi / 6;
    p.numbers["slope_depth_cut"] = 3;
    p.numbers["slope_depth_fill"] = 2;
    p.numbers["resol_arco"] = 6;
    return p;
}

TEST(RoadStandIn, CutAndFillBodiesRiseAndFallOutwardOfTheEdges)
{
    auto plane = [](double x, double) { return 0.1 * x; };
    std::vector<API_Coord3D> t;
    ASSERT_TRUE(kvhost::RoadStandInBody(Straight("cut", 10, plane), t));
    struct Case {
        double x, y;
        std::optional<double> top;
    };
    const Case cut[] = {
        {5, 0, 0.5},                           // the pavement
        {5, 3, 0.5 + std::tan(kPi / 3) * 1},   // left cut band
        {2, -3.5, 0.2 + std::tan(kPi / 4) * 1.5},  // right cut band
        {5, 5.5, std::nullopt},                // beyond the extension
        {-0.5, 3, std::nullopt},               // square at the chain's start
    };
    for (const Case& c : cut) {
        const auto top = TopAt(t, c.x, c.y);
        ASSERT_EQ(top.has_value(), c.top.has_value()) << c.x << "," << c.y;
        if (top) {
            EXPECT_NEAR(*top, *c.top, 1e-12) << c.x << "," << c.y;
        }
    }
    ASSERT_TRUE(kvhost::RoadStandInBody(Straight("fill", 10, plane), t));
    EXPECT_NEAR(*TopAt(t, 5, 3), 0.5 - 1, 1e-12);
    EXPECT_NEAR(*TopAt(t, 5, -4), 0.5 - std::tan(kPi / 6) * 2, 1e-12);
    EXPECT_FALSE(TopAt(t, 5, 4.5));  // the fill's extension is 2

    // No band where the extension is not positive or the angle is a right one.
    kvhost::StandInParams p = Straight("cut", 10, plane);
    p.numbers["slope_SX_cut"] = kPi / 2;
    ASSERT_TRUE(kvhost::RoadStandInBody(p, t));
    EXPECT_FALSE(TopAt(t, 5, 3));
    EXPECT_TRUE(TopAt(t, 5, -3));
    p.numbers["slope_depth_cut"] = 0;
    ASSERT_TRUE(kvhost::RoadStandInBody(p, t));
    EXPECT_FALSE(TopAt(t, 5, -3));
    EXPECT_NEAR(*TopAt(t, 5, 1), 0.5, 1e-12);

    // A result, a cross section and a damaged perimeter have no body.
    EXPECT_FALSE(kvhost::RoadStandInBody(Straight("result", 10, plane), t));
    p = Straight("cut", 10, plane);
    p.numbers["sezione"] = 1;
    EXPECT_FALSE(kvhost::RoadStandInBody(p, t));
    p = Straight("cut", 10, plane);
    p.matrices["perimetro_base_SX"].rows = 1;
    EXPECT_FALSE(kvhost::RoadStandInBody(p, t));
}

TEST(RoadStandIn, AnInnerVertexSplitsTheBandsOnItsBisector)
{
    // The left edge turns right by a quarter at (10, 2): its outward bands meet on the
    // bisector, each keeping the slope of its own segment.
    kvhost::StandInParams p = Straight("cut", 10, [](double, double) { return 0.0; });
    p.matrices["perimetro_base_SX"] = MatrixOf({{0, 2, 0, 0}, {10, 2, 0, 0}, {10, -8, 0, 0}});
    p.matrices["perimetro_base_DX"] = MatrixOf({{0, -2, 0, 0}, {6, -2, 0, 0}, {6, -8, 0, 0}});
    p.numbers["slope_SX_cut"] = kPi / 4;
    std::vector<API_Coord3D> t;
    ASSERT_TRUE(kvhost::RoadStandInBody(p, t));
    EXPECT_NEAR(*TopAt(t, 11, 3.5), 1.5, 1e-12);  // above the bisector: the first segment's band
    EXPECT_NEAR(*TopAt(t, 12, 2.5), 2.0, 1e-12);  // below it: the second one's
    EXPECT_NEAR(*TopAt(t, 12.9, 4.9), 2.9, 1e-12);
    EXPECT_FALSE(TopAt(t, 13.5, 5.5));  // beyond the corner at distance 3 from both lines
}

TEST(RoadStandIn, ArcsBecomeChordsWithHeightsLinearAlongThem)
{
    kvhost::StandInParams p;
    p.texts["operatore"] = "fill";
    p.numbers["resol_arco"] = 6;
    p.matrices["perimetro_base_SX"] = MatrixOf({{-5, 0, 0, 0}, {0, 5, 2, 99}, {5, 0, 0, 6}});
    p.matrices["perimetro_base_DX"] = MatrixOf({{-3, 0, 0, 0}, {0, 3, 2, 99}, {3, 0, 0, 6}});
    const std::vector<API_Coord> outline = kvhost::RoadFootprint(p);
    ASSERT_EQ(outline.size(), 7u + 7u + 1u);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_NEAR(std::hypot(outline[i].x, outline[i].y), 5, 1e-12);
        EXPECT_NEAR(std::atan2(outline[i].y, outline[i].x), kPi - kPi * double(i) / 6, 1e-12);
        EXPECT_NEAR(std::hypot(outline[7 + i].x, outline[7 + i].y), 3, 1e-12);
    }
    std::vector<API_Coord3D> t;
    ASSERT_TRUE(kvhost::RoadStandInBody(p, t));
    for (int k = 0; k <= 6; ++k) {
        const double a = kPi - kPi * k / 6;
        // Just inside the chord's corner, the strip's height is the corner's: k.
        EXPECT_NEAR(*TopAt(t, 4.999 * std::cos(a), 4.999 * std::sin(a)), k, 0.01) << k;
    }
}

// ---- through the 3D model

ParamValues TrenchCut(double depth)
{
    ParamValues s;
    s.texts["operatore"] = "cut";
    s.rows["perimetro_base_SX"] = {{0, 2, 0, -depth}, {10, 2, 0, -depth}};
    s.rows["perimetro_base_DX"] = {{0, -2, 0, -depth}, {10, -2, 0, -depth}};
    s.numbers = {{"slope_SX_cut", kPi / 4}, {"slope_DX_cut", kPi / 4}, {"slope_depth_cut", 5}, {"resol_arco", 6}};
    return s;
}

// The trench of a road lowered by d on a flat terrain: L (w d + d² / (2 tan a) twice).
TEST(RoadStandIn, TheCutBodyCarvesTheTrenchInTheObjectsMirroredFrame)
{
    kvhost::Session s;
    kvhost::SetStories({{0, 0.0, "Ground"}}, 0);
    const API_Guid mesh = PlanarMesh(20);
    const double v0 = Volume(mesh);
    EXPECT_NEAR(v0, 400 * 10, 1e-9);
    const Int32 road = kvtest::MakeEmbeddedPart("KV3_ROAD");
    const double trench = 10 * (4 * 1 + 0.5 + 0.5);

    struct Case {
        API_Coord pos;
        bool mirrored;
        double removed;
    };
    // Unmirrored at x = 20 the body lies beyond the mesh; mirrored it runs back over it.
    const Case cases[] = {{{5, 10}, false, trench}, {{20, 10}, true, trench}, {{20, 10}, false, 0.0}};
    for (const Case& c : cases) {
        API_Guid cut;
        ASSERT_EQ(NoError, PlaceObject(road, TrenchCut(1), c.pos, c.mirrored, cut));
        ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_SolidLink_Create(mesh, cut, APISolid_SubstUp, 1); }));
        EXPECT_NEAR(Volume(mesh), v0 - c.removed, 1e-9) << c.pos.x << (c.mirrored ? " mirrored" : "");
        GS::Array<API_Guid> one;
        one.Push(cut);
        ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Delete(one); }));
    }

    // The body follows the object's parameters: twice as deep, a bigger trench.
    API_Guid cut;
    ASSERT_EQ(NoError, PlaceObject(road, TrenchCut(1), {5, 10}, false, cut));
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_SolidLink_Create(mesh, cut, APISolid_SubstUp, 1); }));
    EXPECT_NEAR(Volume(mesh), v0 - trench, 1e-9);
    API_Element e{};
    e.header.guid = cut;
    ASSERT_EQ(NoError, ACAPI_Element_Get(&e));
    API_ElementMemo memo{};
    memo.params = ParamsHandle(TrenchCut(2));
    API_Element mask{};
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    GS::Array<API_Guid> one;
    one.Push(cut);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_ChangeParameters(one, &e, &memo, &mask); }));
    (void)ACAPI_DisposeElemMemoHdls(&memo);
    EXPECT_NEAR(Volume(mesh), v0 - 10 * (4 * 2 + 2 + 2), 1e-9);
    // The road's fill object adds nothing where the cut has carved: its pavement is the
    // trench's floor and its bands fall away below the cut's.
    ParamValues fill = TrenchCut(2);
    fill.texts["operatore"] = "fill";
    fill.numbers["slope_depth_fill"] = 2;
    fill.numbers["slope_SX_fill"] = kPi / 4;
    fill.numbers["slope_DX_fill"] = kPi / 3;
    API_Guid fillObj;
    ASSERT_EQ(NoError, PlaceObject(road, fill, {5, 10}, false, fillObj));
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_SolidLink_Create(mesh, fillObj, APISolid_Add, 1); }));
    EXPECT_NEAR(Volume(mesh), v0 - 10 * (4 * 2 + 2 + 2), 1e-9);
    // Raised above the terrain, the same fill adds its pavement and its falling bands.
    fill = TrenchCut(-1);
    fill.texts["operatore"] = "fill";
    fill.numbers["slope_depth_fill"] = 2;
    fill.numbers["slope_SX_fill"] = kPi / 4;
    fill.numbers["slope_DX_fill"] = kPi / 4;
    memo.params = ParamsHandle(fill);
    e.header.guid = fillObj;
    ASSERT_EQ(NoError, ACAPI_Element_Get(&e));
    one.Clear();
    one.Push(fillObj);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_ChangeParameters(one, &e, &memo, &mask); }));
    (void)ACAPI_DisposeElemMemoHdls(&memo);
    // Over the trench (floor -2, cut bands rising at 1 in 1) the fill brings the pavement up
    // to 1 and its bands fall at 1 in 1: they stand above the cut band for 1.5 of their 2.
    const double trench2 = 10 * (4 * 2 + 2 + 2);
    const double band = 3 * 1.5 - 1.5 * 1.5;  // the integral of (1 - x) - (x - 2) over [0, 1.5]
    EXPECT_NEAR(Volume(mesh), v0 - trench2 + 10 * (4 * 3 + 2 * band), 1e-9);
}

TEST(RoadStandIn, ResultsDrawTheirOutlineAndSectionsAMark)
{
    kvhost::Session s;
    const Int32 road = kvtest::MakeEmbeddedPart("KV3_ROAD");
    ParamValues result = TrenchCut(0);
    result.texts["operatore"] = "result";
    result.numbers["show_2d"] = 1;
    result.numbers["penna_2D"] = 17;
    API_Guid shown, hidden, section;
    ASSERT_EQ(NoError, PlaceObject(road, result, {100, 50}, false, shown));
    result.numbers["show_2d"] = 0;
    ASSERT_EQ(NoError, PlaceObject(road, result, {100, 50}, false, hidden));
    result.numbers["sezione"] = 1;
    ASSERT_EQ(NoError, PlaceObject(road, result, {7, 8}, false, section));

    std::vector<kvhost::PrimItem> items;
    ASSERT_TRUE(kvhost::DrawElement(shown, items));
    std::vector<std::vector<API_Coord>> lines;
    for (const auto& it : items)
        if (it.prim.header.typeID == API_PrimPLineID) {
            lines.emplace_back(it.coords.begin() + 1, it.coords.end());
            EXPECT_EQ(it.prim.header.pen, 17);
        }
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<API_Coord> expected{{100, 52}, {110, 52}, {110, 48}, {100, 48}, {100, 52}};
    ASSERT_EQ(lines[0].size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(lines[0][i].x, expected[i].x, 1e-12);
        EXPECT_NEAR(lines[0][i].y, expected[i].y, 1e-12);
    }
    items.clear();
    ASSERT_TRUE(kvhost::DrawElement(hidden, items));
    for (const auto& it : items)
        EXPECT_NE(it.prim.header.typeID, API_PrimPLineID);
    items.clear();
    ASSERT_TRUE(kvhost::DrawElement(section, items));
    int marks = 0;
    for (const auto& it : items)
        marks += it.prim.header.typeID == API_PrimPLineID ? 1 : 0;
    EXPECT_EQ(marks, 2);
    EXPECT_NE(kvhost::PlanSvg().find("standInLine"), std::string::npos);
}

TEST(HostLinks, LinksOfOneCommandShareATimeWithSubTimesInOrder)
{
    kvhost::Session s;
    kvhost::SetStories({{0, 0.0, "Ground"}}, 0);
    const API_Guid mesh = PlanarMesh(20);
    const Int32 part = kvtest::MakeEmbeddedPart("KV3_ROAD");
    API_Guid a, b, c;
    ASSERT_EQ(NoError, PlaceObject(part, TrenchCut(1), {1, 1}, false, a));
    ASSERT_EQ(NoError, PlaceObject(part, TrenchCut(1), {2, 2}, false, b));
    ASSERT_EQ(NoError, PlaceObject(part, TrenchCut(1), {3, 3}, false, c));
    ASSERT_EQ(NoError, Command([&] {
                  GSErrCode err = ACAPI_Element_SolidLink_Create(mesh, a, APISolid_SubstUp, 1);
                  return err ? err : ACAPI_Element_SolidLink_Create(mesh, b, APISolid_Add, 1);
              }));
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_SolidLink_Create(mesh, c, APISolid_Add, 1); }));
    UInt32 t[3], sub[3];
    const API_Guid ops[3] = {a, b, c};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetTime(mesh, ops[i], &t[i], &sub[i]));
    EXPECT_EQ(t[0], t[1]);
    EXPECT_EQ(sub[0], 0u);
    EXPECT_EQ(sub[1], 1u);
    EXPECT_GT(t[2], t[1]);
    EXPECT_EQ(sub[2], 0u);
}

TEST(HostUser, TheArmedObjectToolPlacesAnObjectOfItsDefaults)
{
    kvhost::Session s;
    const Int32 part = kvtest::MakeEmbeddedPart("KV3_ROAD");
    API_Guid made;
    API_ToolBoxItem wall{};
    wall.typeID = API_MeshID;
    ASSERT_EQ(NoError, ACAPI_Environment_SetToolBoxItem(&wall));
    EXPECT_EQ(APIERR_BADPARS, kvhost::UserPlaceObject({1, 1}, &made));

    API_ToolBoxItem tool{};
    tool.typeID = API_ObjectID;
    ASSERT_EQ(NoError, ACAPI_Environment_SetToolBoxItem(&tool));
    API_Element e{};
    e.header.typeID = API_ObjectID;
    ASSERT_EQ(NoError, ACAPI_Element_GetDefaults(&e, nullptr));
    e.object().libInd = part;
    API_ElementMemo memo{};
    memo.params = ParamsHandle(TrenchCut(3));
    API_Element mask{};
    ACAPI_ELEMENT_MASK_SETFULL(mask);
    ASSERT_EQ(NoError, ACAPI_Element_ChangeDefaults(&e, &memo, &mask));
    (void)ACAPI_DisposeElemMemoHdls(&memo);

    const std::size_t depth = kvhost::UndoDepth();
    ASSERT_EQ(NoError, kvhost::UserPlaceObject({4, 5}, &made));
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    API_Element placed{};
    placed.header.guid = made;
    ASSERT_EQ(NoError, ACAPI_Element_Get(&placed));
    EXPECT_EQ(placed.object().libInd, part);
    EXPECT_EQ(placed.object().pos.x, 4);
    EXPECT_EQ(placed.object().pos.y, 5);
    API_ElementMemo got{};
    ASSERT_EQ(NoError, ACAPI_Element_GetMemo(made, &got, APIMemoMask_AddPars));
    bool found = false;
    const std::size_t n = std::size_t(BMGetHandleSize(reinterpret_cast<GSHandle>(got.params))) / sizeof(API_AddParType);
    for (std::size_t i = 0; i < n; ++i)
        if (std::string((*got.params)[i].name) == "perimetro_base_SX") {
            found = true;
            EXPECT_EQ(reinterpret_cast<double*>(*(*got.params)[i].value.array)[3], -3.0);
        }
    EXPECT_TRUE(found);
    (void)ACAPI_DisposeElemMemoHdls(&got);
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_NE(NoError, ACAPI_Element_Get(&placed));
}

}  // namespace
