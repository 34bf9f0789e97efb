// The plateau parts' stand-ins computed from each object's parameters: the top over the
// closed outline, plain or sloped, the bands all round, their effect on a terrain mesh and
// the plan drawing of the result.
#include "Drawing.h"
#include "Journal.h"
#include "Project.h"
#include "Session.h"
#include "StandInHelp.h"
#include "TestParts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace kvtest::standin;

constexpr double kPi = 3.14159265358979323846;

// A plateau a by b with its first vertex at the origin, top at `level`, no arcs.
kvhost::StandInParams Box(const std::string& role, double a, double b, double level)
{
    kvhost::StandInParams p;
    p.texts["operatore"] = role;
    p.matrices["perimetro_base"] = MatrixOf({{0, 0, 0, 7}, {a, 0, 0, 7}, {a, b, 0, 7}, {0, b, 0, 7}});
    p.numbers["livello"] = level;
    p.numbers["slope_angle_cut"] = kPi / 4;
    p.numbers["slope_angle_fill"] = kPi / 3;
    p.numbers["slope_inc_cut"] = 2;
    p.numbers["slope_inc_fill"] = 1;
    p.numbers["resol_arco"] = 6;
    return p;
}

ParamValues BoxSpec(const std::string& role, double a, double b, double level, double extension, double fillAngle)
{
    ParamValues s;
    s.texts["operatore"] = role;
    s.rows["perimetro_base"] = {{0, 0, 0, 0}, {a, 0, 0, 0}, {a, b, 0, 0}, {0, b, 0, 0}};
    s.numbers = {{"livello", level},          {"slope_angle_cut", kPi / 4},   {"slope_angle_fill", fillAngle},
                 {"slope_inc_cut", extension}, {"slope_inc_fill", extension}, {"resol_arco", 6}};
    return s;
}

struct Probe {
    double x, y;
    std::optional<double> top;
};

void ExpectTops(const std::vector<API_Coord3D>& t, const std::vector<Probe>& probes, const char* what)
{
    for (const Probe& p : probes) {
        const auto top = TopAt(t, p.x, p.y);
        ASSERT_EQ(top.has_value(), p.top.has_value()) << what << " " << p.x << "," << p.y;
        if (top) {
            EXPECT_NEAR(*top, *p.top, 1e-12) << what << " " << p.x << "," << p.y;
        }
    }
}

TEST(PlateauStandIn, TopAtItsLevelWithBandsAllRoundSplitOnTheBisectors)
{
    std::vector<API_Coord3D> t;
    // Both windings of the outline put the bands outside it.
    for (bool clockwise : {false, true}) {
        kvhost::StandInParams p = Box("cut", 10, 6, 3);
        if (clockwise) {
            p.matrices["perimetro_base"] = MatrixOf({{0, 0, 0, 7}, {0, 6, 0, 7}, {10, 6, 0, 7}, {10, 0, 0, 7}});
        }
        ASSERT_TRUE(kvhost::PlateauStandInBody(p, false, t));
        ExpectTops(t,
                   {{5, 3, 3.0},
                    {0.5, 5.5, 3.0},
                    {5, -1.5, 4.5},            // below the first side: rising at 45 degrees
                    {11, 3, 4.0},              // right of the second
                    {-0.5, -1.5, 4.5},         // a corner: the farther of the two sides counts
                    {-1.5, -0.5, 4.5},
                    {11.9, 7.9, 4.9},
                    {5, -2.5, std::nullopt},  // beyond the extension
                    {12.5, 8.5, std::nullopt}},
                   clockwise ? "clockwise cut" : "cut");
    }
    ASSERT_TRUE(kvhost::PlateauStandInBody(Box("fill", 10, 6, 3), false, t));
    ExpectTops(t, {{5, 3, 3.0}, {5, 6.5, 3 - std::tan(kPi / 3) * 0.5}, {5, 7.5, std::nullopt}}, "fill");

    // No band for an extension that is not positive or a right angle; the top stays.
    kvhost::StandInParams p = Box("cut", 10, 6, 3);
    p.numbers["slope_angle_cut"] = kPi / 2;
    ASSERT_TRUE(kvhost::PlateauStandInBody(p, false, t));
    ExpectTops(t, {{5, 3, 3.0}, {5, -1, std::nullopt}}, "right angle");
    p = Box("fill", 10, 6, 3);
    p.numbers["slope_inc_fill"] = 0;
    ASSERT_TRUE(kvhost::PlateauStandInBody(p, false, t));
    ExpectTops(t, {{9.9, 5.9, 3.0}, {10.1, 3, std::nullopt}}, "no extension");

    // A result and a damaged outline have no body.
    EXPECT_FALSE(kvhost::PlateauStandInBody(Box("result", 10, 6, 3), false, t));
    EXPECT_TRUE(t.empty());
    p = Box("cut", 10, 6, 3);
    p.matrices["perimetro_base"].rows = 2;
    EXPECT_FALSE(kvhost::PlateauStandInBody(p, false, t));
    p = Box("cut", 10, 6, 3);
    p.matrices["perimetro_base"].cells[4] = std::nan("");
    EXPECT_FALSE(kvhost::PlateauStandInBody(p, false, t));
}

TEST(PlateauStandIn, AnInnerCornerJoinsTheBandsOnItsBisector)
{
    // An L: the inner corner at (4, 4) has the bands of its two sides meet on the bisector.
    kvhost::StandInParams p = Box("cut", 10, 10, 0);
    p.matrices["perimetro_base"] =
        MatrixOf({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 4, 0, 0}, {4, 4, 0, 0}, {4, 10, 0, 0}, {0, 10, 0, 0}});
    p.numbers["slope_inc_cut"] = 1;
    std::vector<API_Coord3D> t;
    ASSERT_TRUE(kvhost::PlateauStandInBody(p, false, t));
    ExpectTops(t, {{2, 2, 0.0}, {7, 4.5, 0.5}, {4.5, 7, 0.5}, {4.8, 4.6, 0.6}, {4.6, 4.8, 0.6}}, "inner corner");
}

TEST(PlateauStandIn, ASlopedTopRisesAlongItsDirectionFromItsOrigin)
{
    kvhost::StandInParams p = Box("fill", 10, 6, 3);
    const double slope = 5 * kPi / 180, dir = kPi / 6;
    p.numbers["slope"] = slope;
    p.numbers["slope_direction"] = dir;
    p.numbers["X_origo"] = 2;
    p.numbers["Y_origo"] = -1;
    std::vector<API_Coord3D> t;
    ASSERT_TRUE(kvhost::PlateauStandInBody(p, true, t));
    auto top = [&](double x, double y) {
        return 3 + std::tan(slope) * ((x - 2) * std::cos(dir) + (y + 1) * std::sin(dir));
    };
    for (const auto& q : std::vector<std::pair<double, double>>{{5, 3}, {0.1, 0.1}, {9.9, 5.9}, {7.3, 1.2}}) {
        ASSERT_TRUE(TopAt(t, q.first, q.second));
        EXPECT_NEAR(*TopAt(t, q.first, q.second), top(q.first, q.second), 1e-12) << q.first << "," << q.second;
    }
    // Outside, the band falls from the top at the foot.
    EXPECT_NEAR(*TopAt(t, 5, 6.5), top(5, 6) - std::tan(kPi / 3) * 0.5, 1e-12);
    // The same parameters as a plain plateau: the slope is not its own.
    ASSERT_TRUE(kvhost::PlateauStandInBody(p, false, t));
    EXPECT_NEAR(*TopAt(t, 9, 5), 3.0, 1e-12);

    // A top slope of a right angle or more gives no body and the journal says why.
    kvhost::Session s;
    for (double bad : {kPi / 2, -kPi / 2, 2.0}) {
        p.numbers["slope"] = bad;
        s.GetJournal().Clear();
        EXPECT_FALSE(kvhost::PlateauStandInBody(p, true, t)) << bad;
        EXPECT_NE(s.GetJournal().Text().find("no body"), std::string::npos) << bad;
    }
}

TEST(PlateauStandIn, AnArcOnTheLastVertexClosesTheOutline)
{
    kvhost::StandInParams p = Box("cut", 1, 1, 0);
    // A half disc: the diameter, then the arc through (0, 5) back to the first vertex.
    p.matrices["perimetro_base"] = MatrixOf({{-5, 0, 0, 0}, {5, 0, 0, 0}, {0, 5, 2, 0}});
    const std::vector<API_Coord> outline = kvhost::PlateauFootprint(p);
    ASSERT_EQ(outline.size(), 2u + 5u + 1u);
    EXPECT_EQ(outline.front().x, outline.back().x);
    EXPECT_EQ(outline.front().y, outline.back().y);
    for (std::size_t i = 1; i < 7; ++i) {
        EXPECT_NEAR(std::hypot(outline[i].x, outline[i].y), 5, 1e-12) << i;
        EXPECT_NEAR(std::atan2(outline[i].y, outline[i].x), kPi * double(i - 1) / 6, 1e-12) << i;
    }
    std::vector<API_Coord3D> t;
    ASSERT_TRUE(kvhost::PlateauStandInBody(p, false, t));
    EXPECT_NEAR(*TopAt(t, 0, 4.5), 0.0, 1e-12);
}

// ---- through the 3D model

void Link(const API_Guid& mesh, const API_Guid& op, API_SolidOperationID how)
{
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_SolidLink_Create(mesh, op, how, 1); }));
}

void Unlink(const API_Guid& mesh, const API_Guid& op)
{
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_SolidLink_Remove(mesh, op); }));
}

// Terrain z = g (x - x1) + c under a plateau a by b at level h, extensions 0: with
// x0 = (h - c) / g from the plateau's side at x1, the cut is b g (a - x0)² / 2 and the fill
// b g x0² / 2.
TEST(PlateauStandIn, OnAPlanarTerrainThePlateauCutsAndFillsToItsLevel)
{
    kvhost::Session s;
    kvhost::SetStories({{0, 0.0, "Ground"}}, 0);
    const double g = 0.5, c = 1, h = 3, a = 10, b = 6, x1 = 5;
    const API_Guid mesh = PlanarMesh(20, g, c - g * x1);
    const double v0 = Volume(mesh);
    const Int32 part = kvtest::MakeEmbeddedPart("KV3_PLATEAU");
    API_Guid cut, fill;
    ASSERT_EQ(NoError, PlaceObject(part, BoxSpec("cut", a, b, h, 0, kPi / 4), {x1, 5}, false, cut));
    ASSERT_EQ(NoError, PlaceObject(part, BoxSpec("fill", a, b, h, 0, kPi / 4), {x1, 5}, false, fill));
    const double x0 = (h - c) / g;
    const double cutVolume = b * g * (a - x0) * (a - x0) / 2, fillVolume = b * g * x0 * x0 / 2;
    Link(mesh, cut, APISolid_SubstUp);
    Link(mesh, fill, APISolid_Add);
    EXPECT_NEAR(Volume(mesh), v0 - cutVolume + fillVolume, 1e-6 * v0);
    Unlink(mesh, fill);
    EXPECT_NEAR(Volume(mesh), v0 - cutVolume, 1e-6 * v0);
    Link(mesh, fill, APISolid_Add);
    Unlink(mesh, cut);
    EXPECT_NEAR(Volume(mesh), v0 + fillVolume, 1e-6 * v0);
}

// Level terrain, a plateau a by b raised by d with fill angle α over r = d / tan α: the fill
// is a b d + (a + b) d r + (4/3) d r², the mitred corners being quarter pyramids.
TEST(PlateauStandIn, OnALevelTerrainTheFillSlopesReachTheGround)
{
    kvhost::Session s;
    kvhost::SetStories({{0, 0.0, "Ground"}}, 0);
    const double a = 8, b = 5, d = 1.5, alpha = kPi / 5, r = d / std::tan(alpha);
    const API_Guid mesh = PlanarMesh(30);
    const double v0 = Volume(mesh);
    const Int32 part = kvtest::MakeEmbeddedPart("KV3_PLATEAU");
    API_Guid fill;
    ASSERT_EQ(NoError, PlaceObject(part, BoxSpec("fill", a, b, d, r, alpha), {10, 10}, false, fill));
    Link(mesh, fill, APISolid_Add);
    const double expected = a * b * d + (a + b) * d * r + 4.0 / 3.0 * d * r * r;
    EXPECT_NEAR(Volume(mesh) - v0, expected, 1e-6 * expected);

    // The sloped part: its top follows the slope over the whole outline (the fill adds a
    // wedge of mean height d + tan(s) a / 2 when it rises along x from the first vertex).
    const Int32 slopedPart = kvtest::MakeEmbeddedPart("KV3_SLOPED_PLATEAU");
    ParamValues sloped = BoxSpec("fill", a, b, d, 0, alpha);
    sloped.numbers["slope"] = 0.1;
    sloped.numbers["slope_direction"] = 0;
    API_Guid wedge;
    ASSERT_EQ(NoError, PlaceObject(slopedPart, sloped, {10, 20}, false, wedge));
    Link(mesh, wedge, APISolid_Add);
    const double wedgeVolume = a * b * (d + std::tan(0.1) * a / 2);
    EXPECT_NEAR(Volume(mesh) - v0, expected + wedgeVolume, 1e-6 * (expected + wedgeVolume));
}

TEST(PlateauStandIn, AResultShownInPlanDrawsItsOutline)
{
    kvhost::Session s;
    const Int32 part = kvtest::MakeEmbeddedPart("KV3_SLOPED_PLATEAU");
    ParamValues result = BoxSpec("result", 4, 3, 0, 0, kPi / 4);
    result.numbers["show_2d"] = 1;
    result.numbers["penna_2D"] = 21;
    API_Guid shown, hidden;
    ASSERT_EQ(NoError, PlaceObject(part, result, {100, 50}, false, shown));
    result.numbers["show_2d"] = 0;
    ASSERT_EQ(NoError, PlaceObject(part, result, {100, 50}, false, hidden));

    std::vector<kvhost::PrimItem> items;
    ASSERT_TRUE(kvhost::DrawElement(shown, items));
    std::vector<std::vector<API_Coord>> lines;
    for (const auto& it : items)
        if (it.prim.header.typeID == API_PrimPLineID) {
            lines.emplace_back(it.coords.begin() + 1, it.coords.end());
            EXPECT_EQ(it.prim.header.pen, 21);
        }
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<API_Coord> expected{{100, 50}, {104, 50}, {104, 53}, {100, 53}, {100, 50}};
    ASSERT_EQ(lines[0].size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(lines[0][i].x, expected[i].x, 1e-12);
        EXPECT_NEAR(lines[0][i].y, expected[i].y, 1e-12);
    }
    items.clear();
    ASSERT_TRUE(kvhost::DrawElement(hidden, items));
    for (const auto& it : items)
        EXPECT_NE(it.prim.header.typeID, API_PrimPLineID);
}

}  // namespace

namespace {

// ---- the sidewalk part

ParamValues Walk(const std::string& role, double length, double width, double z)
{
    ParamValues s;
    s.texts["operatore"] = role;
    s.rows["perimetro_base_SX"] = {{0, 0, 0, z}, {length, 0, 0, z}};
    s.rows["perimetro_base_DX"] = {{0, width, 0, z}, {length, width, 0, z}};
    // Slope settings a sidewalk does not use, and its thickness: none changes the body.
    s.numbers = {{"resol_arco", 6}, {"thck", 0.15}, {"slope_depth_cut", 3}, {"slope_SX_cut", kPi / 4}};
    return s;
}

TEST(SidewalkStandIn, TheStripAloneReshapesTheTerrainToItsTop)
{
    std::vector<API_Coord3D> t;
    kvhost::StandInParams p;
    for (const auto& [name, value] : Walk("cut", 10, 2, 1).numbers)
        p.numbers[name] = value;
    p.texts["operatore"] = "cut";
    p.matrices["perimetro_base_SX"] = MatrixOf({{0, 0, 0, 1}, {10, 0, 0, 1}});
    p.matrices["perimetro_base_DX"] = MatrixOf({{0, 2, 0, 1}, {10, 2, 0, 1}});
    ASSERT_TRUE(kvhost::SidewalkStandInBody(p, t));
    EXPECT_NEAR(*TopAt(t, 5, 1), 1.0, 1e-12);
    EXPECT_FALSE(TopAt(t, 5, -0.5)) << "no band";
    EXPECT_FALSE(TopAt(t, 5, 2.5)) << "no band";
    p.texts["operatore"] = "result";
    EXPECT_FALSE(kvhost::SidewalkStandInBody(p, t));

    // Across z = s y with the strip at 0 from y = 0 to W: the cut is L s W² / 2.
    kvhost::Session s;
    kvhost::SetStories({{0, 0.0, "Ground"}}, 0);
    const double slope = 0.2, length = 10, width = 3;
    // The level mesh given heights rising along y, zero under the left edge.
    const API_Guid mesh = PlanarMesh(20);
    API_Element m{};
    m.header.guid = mesh;
    ASSERT_EQ(NoError, ACAPI_Element_Get(&m));
    API_ElementMemo memo{};
    ASSERT_EQ(NoError, ACAPI_Element_GetMemo(mesh, &memo, APIMemoMask_Polygon | APIMemoMask_MeshPolyZ));
    for (Int32 i = 1; i <= 5; ++i)
        (*memo.meshPolyZ)[i] = slope * ((*memo.coords)[i].y - 5);
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Change(&m, &mask, &memo, APIMemoMask_MeshPolyZ, true); }));
    (void)ACAPI_DisposeElemMemoHdls(&memo);
    const double v0 = Volume(mesh);
    const Int32 part = kvtest::MakeEmbeddedPart("KV3_SIDEWALK");
    API_Guid cut;
    ASSERT_EQ(NoError, PlaceObject(part, Walk("cut", length, width, 0), {5, 5}, false, cut));
    Link(mesh, cut, APISolid_SubstUp);
    const double expected = length * slope * width * width / 2;
    EXPECT_NEAR(v0 - Volume(mesh), expected, 1e-6 * expected);
}

}  // namespace
