// The floor plan as SVG: its extent and the mesh level lines it draws.
#include "Fixtures.h"

#include <cmath>
#include <regex>

using namespace dbtest;

namespace {

struct Frame {
    double box[4] = {0, 0, 0, 0};  // viewBox: x, y, width, height
    double height = 0;             // in pixels, for a width of 800
};

Frame FrameOf(const std::string& svg)
{
    static const std::regex head("viewBox=\"(\\S+) (\\S+) (\\S+) (\\S+)\" width=\"800\" height=\"(-?\\d+)\"");
    std::smatch m;
    Frame f;
    EXPECT_TRUE(std::regex_search(svg, m, head)) << svg.substr(0, 200);
    if (m.empty())
        return f;
    for (int i = 0; i < 4; ++i)
        f.box[i] = std::strtod(m[i + 1].str().c_str(), nullptr);
    f.height = std::strtod(m[5].str().c_str(), nullptr);
    return f;
}

std::size_t Occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

struct ExtentCase {
    const char* name;
    std::vector<API_Coord> hotspots;
    Frame expected;
};

void PrintTo(const ExtentCase& c, std::ostream* os) { *os << c.name; }

class PlanExtent : public ::testing::TestWithParam<ExtentCase> {};

TEST_P(PlanExtent, FramesThePointsWithAMargin)
{
    kvhost::Session s;
    for (const API_Coord& c : GetParam().hotspots)
        ASSERT_EQ(NoError, CreateHotspot(c.x, c.y));
    const Frame f = FrameOf(kvhost::PlanSvg());
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(f.box[i], GetParam().expected.box[i]) << i;
    EXPECT_EQ(f.height, GetParam().expected.height);
}

// A 5 % margin on each side of the larger extent; an empty plan shows 20 m around
// the origin; points beyond any drawing stay out of the extent.
INSTANTIATE_TEST_SUITE_P(Db, PlanExtent,
                         ::testing::Values(ExtentCase{"wide", {{0, 0}, {10, 5}}, {{-0.5, -5.5, 11, 6}, 436}},
                                           ExtentCase{"tall", {{0, 0}, {0, 1000}}, {{-50, -1050, 101, 1100}, 8712}},
                                           ExtentCase{"empty", {}, {{-11, -11, 22, 22}, 800}},
                                           ExtentCase{"beyondAnyDrawing",
                                                      {{0, 1.7e308}, {0, -1.7e308}},
                                                      {{-11, -11, 22, 22}, 800}},
                                           ExtentCase{"oneBeyond", {{0, 0}, {10, 5}, {3, -1.7e308}},
                                                      {{-0.5, -5.5, 11, 6}, 436}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlanSvg, PointsBeyondAnyDrawingAreWrittenAsNumbers)
{
    kvhost::Session s;
    ASSERT_EQ(NoError, CreateHotspot(0, 1.7e308));
    const std::string svg = kvhost::PlanSvg();
    EXPECT_NE(svg.find("cy=\"-1.700000e+308\""), std::string::npos) << svg;
}

// A level-line handle may hold more ends than the mesh counts; only the counted
// ones are drawn, and only the counted points widen the plan.
TEST(PlanSvg, MeshDrawsTheLevelLinesItCounts)
{
    kvhost::Session s;
    API_ElementMemo memo{};
    API_Element mesh = MeshWithMemo(memo);
    BMKillHandle(reinterpret_cast<GSHandle*>(&memo.meshLevelEnds));
    BMKillHandle(reinterpret_cast<GSHandle*>(&memo.meshLevelCoords));
    API_MeshLevelCoord a{{2, 2, 5}, 0, 0}, b{{3, 4, 6}, 1, 0}, c{{7, 7, 2.5}, 2, 0}, far{{900, 900, 0}, 3, 0};
    memo.meshLevelCoords = HandleOf<API_MeshLevelCoord>({a, b, c, far});
    memo.meshLevelEnds = HandleOf<Int32>({2, 3, 40});
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&mesh, &memo); }));
    ACAPI_DisposeElemMemoHdls(&memo);
    const std::string svg = kvhost::PlanSvg();
    EXPECT_EQ(Occurrences(svg, "class=\"levelLine\""), 1u) << svg;
    EXPECT_EQ(Occurrences(svg, "class=\"levelPoint\""), 1u) << svg;
    EXPECT_NE(svg.find("points=\"2.0000,-2.0000 3.0000,-4.0000 \""), std::string::npos) << svg;
    const Frame f = FrameOf(svg);
    EXPECT_DOUBLE_EQ(f.box[2], 11);  // the 10 m square and its margin
}

}  // namespace

namespace {

struct SymbolCase {
    const char* name;
    double side;    // of the square the hotspots span, in metres
    double radius;  // of a hotspot's circle: 1 mm of paper at the plan's scale
};

void PrintTo(const SymbolCase& c, std::ostream* os) { *os << c.name; }

class HotspotSymbol : public ::testing::TestWithParam<SymbolCase> {};

// The plan is printed at the scale that fits its larger side onto a metre of paper; the
// symbols keep their paper size, so that a valley's contour lines show between them.
TEST_P(HotspotSymbol, KeepsItsSizeOnPaper)
{
    kvhost::Session s;
    const double side = GetParam().side;
    ASSERT_EQ(NoError, CreateHotspot(0, 0));
    ASSERT_EQ(NoError, CreateHotspot(side, side));
    const std::string svg = kvhost::PlanSvg();
    static const std::regex circle("class=\"hotspot\" stroke-width=\"(\\S+)\"><circle cx=\"\\S+\" cy=\"\\S+\" r=\"(\\S+)\"");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, circle)) << svg.substr(0, 400);
    EXPECT_NEAR(std::strtod(m[2].str().c_str(), nullptr), GetParam().radius, 1e-4);
    EXPECT_NEAR(std::strtod(m[1].str().c_str(), nullptr), GetParam().radius / 4, 1e-4);
}

// The extent with its margin: 1.1 times the side.
INSTANTIATE_TEST_SUITE_P(Db, HotspotSymbol,
                         ::testing::Values(SymbolCase{"room", 8, 0.01}, SymbolCase{"plot", 40, 0.05},
                                           SymbolCase{"valley", 400, 0.5}, SymbolCase{"town", 1500, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
