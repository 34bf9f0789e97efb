// Contour lines of surfaces whose contours are known exactly, from the survey points through
// the terrain and contour commands to the host's drawing of the contour-line object.
#include "ContourLine.h"
#include "Terrain.h"

#include "ContourDrawing.h"
#include "Drawing.h"
#include "TerrainFixtures.h"
#include "Utils.h"

#include "QM_Params.h"

#include "API/HostErrors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using kvtest::ScriptedUser;
using terraintest::MakeConstraint;
using terraintest::MakePoint;
using Lines = std::vector<std::vector<API_Coord>>;

constexpr short kTerrainCompact = 32547;
constexpr short kCompact = 32549;
constexpr short kFirst = 10;
constexpr short kFinal = 12;
constexpr short kEquidistance = 14;

// lines[i] belongs with pens[i], and fills[i] with fillPens[i]. Draw() appends to both vectors of
// a pair together, which keeps the indexes matched.
struct Drawn {
    Lines lines;
    std::vector<Int16> pens;
    Lines fills;
    std::vector<Int16> fillPens;
};

// Walks the project's elements and returns the first object whose link marks it as
// Entity_ContourLine, or APINULLGuid when there is none. The type is tested before the link is
// looked at, so other kinds of element are passed over.
API_Guid TheObject()
{
    for (const API_Guid& g : kvhost::AllElements()) {
        API_Element e{};
        e.header.guid = g;
        if (ACAPI_Element_Get(&e) == NoError && e.header.typeID == API_ObjectID) {
            UserData link;
            if (link.IsEntity(Entity_ContourLine, e.header, false))
                return g;
        }
    }
    return APINULLGuid;
}

// Has the host draw the element and sorts the primitives into outlines and fills; other primitive
// types are ignored.
Drawn Draw(API_Guid g)
{
    std::vector<kvhost::PrimItem> items;
    EXPECT_TRUE(kvhost::DrawElement(g, items));
    Drawn d;
    for (const kvhost::PrimItem& it : items) {
        if (it.prim.header.typeID == API_PrimPLineID) {
            // Coordinates count from 1, as in the Archicad API's own polygon arrays, so the entry
            // at index 0 is dropped.
            d.lines.emplace_back(it.coords.begin() + 1, it.coords.end());
            d.pens.push_back(it.prim.header.pen);
        } else if (it.prim.header.typeID == API_PrimPolyID) {
            d.fills.emplace_back(it.coords.begin() + 1, it.coords.end());
            d.fillPens.push_back(it.prim.poly.fillPen);
        }
    }
    return d;
}

// Shoelace formula. The ring has to repeat its first point at the end, since the loop does not
// wrap round. The strip (0, 0), (4, 0), (4, 5), (0, 5), (0, 0) sums to 0 + 20 + 20 + 0 = 40 and
// gives 20. Taking the absolute value makes the direction of the ring irrelevant.
double Area(std::vector<API_Coord> const& ring)
{
    double a = 0;
    // Written as i + 1 < size, because size - 1 would wrap round to a huge number for an empty
    // ring.
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        a += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
    return std::fabs(a) / 2;
}

class ContourAnalytic : public testing::Test {
protected:
    // Declared first, so the session exists before the scripted user and is destroyed after it.
    terraintest::TerrainSession session;
    ScriptedUser user;
    // Filled by Build() and kept for later commands on the same terrain, such as Refresh().
    API_Element mesh{};

    // gMain is global, so the settings the tests rely on are written before each one. With
    // mainPeriod 2 the lines alternate between pen 7 for main lines and pen 5 for the rest,
    // starting with a main line.
    void SetUp() override
    {
        kvhost::SetStories({{0, 0.0, "Ground"}}, 0);
        TerrainCls fresh;
        gMain.terrainData = fresh.data;
        gMain.contourLineData.show2D = 1;
        gMain.contourLineData.pen = 5;
        gMain.contourLineData.mainPen = 7;
        gMain.contourLineData.mainPeriod = 2;
        gMain.contourLineData.mainLines = 1;
        gMain.contourLineData.layer = 1;
        gMain.contourLineData.lineType = 1;
    }

    // The outline over `corners`, the terrain made from it, then the contour command.
    void Build(std::vector<API_Coord> const& corners, double first, double last, double step, bool depth = false)
    {
        API_Element fill = terraintest::FillAround(corners, true);
        // The steps are queued before the command runs. Keeping the reference lets the depth tick
        // be slipped in ahead of OK.
        kvhost::DialogSteps& t = user->Dialog(kTerrainCompact);
        if (depth)
            t.Tick(41);
        t.OK();
        user->Alert(1);
        TerrainCls tool;
        ASSERT_EQ(tool.CreateFromOutline(fill), Err_None);
        // The contour command takes the whole element, so it is read back by the guid the terrain
        // command left behind.
        mesh.header.guid = tool.created;
        ASSERT_EQ(NoError, ACAPI_Element_Get(&mesh));
        gIsCreating = false;
        // With depth ticked the terrain command has already produced the contour object, so the
        // contour dialog is skipped and first, last and step go unused.
        if (depth)
            return;
        user->Dialog(kCompact)
            .TypeReal(kFirst, first)
            .TypeReal(kFinal, last)
            .TypeReal(kEquidistance, step)
            .OK();
        ContourLineCls cl;
        ASSERT_EQ(cl.EditCreate(mesh), Err_None);
        gIsCreating = false;
    }
};

TEST_F(ContourAnalytic, APlaneGivesOneStraightLinePerLevel)
{
    // z = 0.3x + 0.4y + 10: the gradient's length is 0.5.
    const double a = 0.3, b = 0.4, c = 10;
    const auto z = [&](double x, double y) { return a * x + b * y + c; };
    QM_Long n = 1;
    for (API_Coord p : std::vector<API_Coord>{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {3, 7}, {6, 2}, {8, 8}})
        MakePoint(p.x, p.y, n++, z(p.x, p.y));
    // The plane runs from 10 at (0, 0) to 17 at (10, 10), so the six levels 11 to 16 all cross it.
    // Levels 13 and 14 pass exactly through the corners (10, 0) and (0, 10) and must still give
    // one line each.
    Build({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 11, 16, 1);

    const Drawn d = Draw(TheObject());
    ASSERT_EQ(d.lines.size(), 6u);
    const double grad = std::hypot(a, b);
    std::map<long, int> perLevel;
    for (std::size_t i = 0; i < d.lines.size(); ++i) {
        auto const& line = d.lines[i];
        ASSERT_GE(line.size(), 2u);
        const double level = z(line[0].x, line[0].y);
        const long k = std::lround(level);
        EXPECT_NEAR(level, double(k), 1e-9);
        ++perLevel[k];
        for (API_Coord p : line)
            EXPECT_NEAR(z(p.x, p.y), double(k), 1e-9) << "line " << i;  // on the level, so straight
        // Every second line is a main line.
        EXPECT_EQ(d.pens[i], (k - 11) % 2 == 0 ? 7 : 5);
    }
    // Indexing the map yields 0 for a level that was not drawn, so a missing line fails here as a
    // doubled one does.
    for (long k = 11; k <= 16; ++k)
        EXPECT_EQ(perLevel[k], 1) << k;
    // Neighbouring lines lie passo / |gradient| apart.
    const API_Coord p = d.lines[0][0];
    for (auto const& line : d.lines) {
        // Projecting the step between two start points on the gradient gives the perpendicular
        // distance, wherever along its line each start lies. Levels one apart are 1 / 0.5 = 2
        // units apart.
        const double gap = std::fabs(a * (line[0].x - p.x) + b * (line[0].y - p.y)) / grad;
        const double levels = std::fabs(z(line[0].x, line[0].y) - z(p.x, p.y));
        EXPECT_NEAR(gap, levels / grad, 1e-9);
    }
    EXPECT_NE(kvhost::PlanSvg().find("standInLine"), std::string::npos);
}

TEST_F(ContourAnalytic, AConeGivesClosedRings)
{
    // A cone: apex 20 at the origin, falling 1 per unit of radius, rings at radii 4 and 8 on
    // eight rays, constraint lines along the rays.
    const double h = 20, s = 1;
    const int rays = 8;
    QM_Long n = 1;
    std::vector<API_Coord> outer;
    for (int r = 0; r < rays; ++r) {
        const double t = 2 * M_PI * r / rays;
        outer.push_back({8 * std::cos(t), 8 * std::sin(t)});
    }
    for (API_Coord p : outer)
        MakePoint(p.x, p.y, n++, h - 8 * s);
    MakePoint(0, 0, n++, h);
    for (int r = 0; r < rays; ++r) {
        const double t = 2 * M_PI * r / rays;
        MakePoint(4 * std::cos(t), 4 * std::sin(t), n++, h - 4 * s);
    }
    // Two constraints per ray, centre to middle ring to rim, make the rays edges of the terrain,
    // so a contour crosses each ray at its exact radius. The ends use the same expressions as the
    // points, so their coordinates match.
    for (int r = 0; r < rays; ++r) {
        const double t = 2 * M_PI * r / rays;
        MakeConstraint({0, 0}, {4 * std::cos(t), 4 * std::sin(t)});
        MakeConstraint({4 * std::cos(t), 4 * std::sin(t)}, outer[std::size_t(r)]);
    }
    // The levels 13, 15, 17 and 19 lie at radii 7, 5, 3 and 1, clear of the survey points at 0, 4
    // and 8.
    Build(outer, 13, 19, 2);

    const Drawn d = Draw(TheObject());
    ASSERT_EQ(d.lines.size(), 4u);  // levels 13, 15, 17, 19
    for (auto const& ring : d.lines) {
        ASSERT_GE(ring.size(), 4u);
        EXPECT_NEAR(ring.front().x, ring.back().x, 1e-9);
        EXPECT_NEAR(ring.front().y, ring.back().y, 1e-9);
        // The ring's points on the rays lie at radius (h - L) / s.
        int onRays = 0;
        double radius = -1;
        for (API_Coord p : ring) {
            const double r = std::hypot(p.x, p.y);
            EXPECT_LE(r, 8 + 1e-9);
            // The angle in units of the ray spacing, so a whole number means the point is on a
            // ray: 90 degrees gives 2. Points between rays are left out of the radius check,
            // because the faces there are flat and the contour is a chord inside the circle.
            const double ang = std::atan2(p.y, p.x) / (2 * M_PI / rays);
            if (std::fabs(ang - std::round(ang)) < 1e-9) {
                if (radius < 0)
                    radius = r;
                EXPECT_NEAR(r, radius, 1e-9);
                ++onRays;
            }
        }
        // Needed besides the level check below: with no point on a ray, radius would stay -1 and L
        // would be 21, which that check accepts.
        EXPECT_GE(onRays, rays);
        const double L = h - radius * s;
        // L must be a whole number of steps of 2 from 13; a ring of radius 5 gives L = 15.
        EXPECT_NEAR(L - 13, 2 * std::round((L - 13) / 2), 1e-9);
    }
}

TEST_F(ContourAnalytic, APlanesDepthBandsHaveTheStripAreas)
{
    // z = x on the 12 by 5 rectangle; the colouring opens at the range 0..12 in thirds.
    gMain.contourLineData.useMeanLevel1 = 1;
    gMain.contourLineData.useMeanLevel2 = 1;
    for (short k = 0; k < 4; ++k)
        gMain.contourLineData.depthColourIndexes[k] = short(11 + k);
    QM_Long n = 1;
    for (API_Coord p : std::vector<API_Coord>{{0, 0}, {12, 0}, {12, 5}, {0, 5}, {6, 2}})
        MakePoint(p.x, p.y, n++, p.x);
    Build({{0, 0}, {12, 0}, {12, 5}, {0, 5}}, 0, 0, 0, true);
    const API_Guid g = TheObject();
    const Drawn d = Draw(g);
    ASSERT_FALSE(d.fills.empty());
    API_ElementMemo memo{};
    ASSERT_EQ(NoError, ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars));
    QM_Params params;
    params.Bind(memo.params);
    // The colours are read from the object's own parameters and copied out before the memo that
    // holds them is disposed of.
    const Int16 colours[] = {Int16(params.GetRealParam("colore_1")), Int16(params.GetRealParam("colore_2")),
                             Int16(params.GetRealParam("colore_3"))};
    ACAPI_DisposeElemMemoHdls(&memo);
    std::map<Int16, double> byColour;
    // Areas are summed by colour, since a band may arrive as several polygons.
    for (std::size_t i = 0; i < d.fills.size(); ++i)
        byColour[d.fillPens[i]] += Area(d.fills[i]);
    // Bands 0..4, 4..8 and 8..12, each a 4 by 5 strip, in the first three colours.
    ASSERT_EQ(byColour.size(), 3u);
    for (Int16 c : colours)
        EXPECT_NEAR(byColour[c], 20, 1e-9) << c;
}

TEST_F(ContourAnalytic, MovingTheObjectMovesTheLinesAndARefreshPutsThemBack)
{
    const auto z = [](double x, double y) { return 0.5 * x + 0.0 * y + 1; };
    QM_Long n = 1;
    for (API_Coord p : std::vector<API_Coord>{{0, 0}, {10, 0}, {10, 10}, {0, 10}})
        MakePoint(p.x, p.y, n++, z(p.x, p.y));
    // The levels 2, 3, 4 and 5 lie at x = 2, 4, 6 and 8.
    Build({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 2, 5, 1);
    const API_Guid g = TheObject();
    const Drawn before = Draw(g);
    ASSERT_FALSE(before.lines.empty());
    ASSERT_EQ(NoError, kvhost::UserDrag({g}, 3, 4));
    const Drawn moved = Draw(g);
    ASSERT_EQ(moved.lines.size(), before.lines.size());
    EXPECT_NEAR(moved.lines[0][0].x, before.lines[0][0].x + 3, 1e-9);
    EXPECT_NEAR(moved.lines[0][0].y, before.lines[0][0].y + 4, 1e-9);
    gIsCreating = false;
    ContourLineCls refresh;
    ASSERT_EQ(refresh.Refresh(mesh, nullptr), Err_None);
    // The object is looked up again, so the test does not depend on the refresh keeping its guid.
    const Drawn back = Draw(TheObject());
    ASSERT_EQ(back.lines.size(), before.lines.size());
    // The drag of 3 in x changes z by 1.5. A line left at x = 5 instead of 2 would read 3.5, which
    // is no whole level, and fail.
    for (auto const& line : back.lines)
        for (API_Coord p : line)
            EXPECT_NEAR(z(p.x, p.y), std::round(z(p.x, p.y)), 1e-9);
}

// Both triangles have the same corners and slope, z = x. The first runs counter-clockwise in plan
// and is cut at x = 0.5; the second lists the corners the other way round and gives nothing.
TEST(ContourStandIn, OnlyUpwardFacesAreCut)
{
    std::vector<kvhost::ContourTriangle> tris{{{0, 0, 0}, {1, 0, 1}, {0, 1, 0}}};
    Lines lines;
    kvhost::ContourPolylines(tris, 0.5, lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0][0].x, 0.5, 1e-12);
    Lines none;
    kvhost::ContourPolylines({{{0, 0, 0}, {0, 1, 0}, {1, 0, 1}}}, 0.5, none);  // a downward face
    EXPECT_TRUE(none.empty());
}

}  // namespace

namespace {

TEST_F(ContourAnalytic, ALevelAtTheSummitDrawsNoPointLine)
{
    // The cone of the test above: 16 crosses it in a ring, 20 only touches its apex.
    const double h = 20;
    const int rays = 8;
    QM_Long n = 1;
    std::vector<API_Coord> outer;
    for (int r = 0; r < rays; ++r) {
        const double t = 2 * M_PI * r / rays;
        outer.push_back({8 * std::cos(t), 8 * std::sin(t)});
        MakePoint(outer.back().x, outer.back().y, n++, h - 8);
    }
    MakePoint(0, 0, n++, h);
    for (int r = 0; r < rays; ++r)
        MakeConstraint({0, 0}, outer[std::size_t(r)]);
    // The levels are 12, 16 and 20. Level 12 runs along the rim, where the outer points lie, and
    // draws no line either.
    Build(outer, 12, 20, 4);

    const Drawn d = Draw(TheObject());
    ASSERT_EQ(d.lines.size(), 1u) << "only the ring at 16";
    for (auto const& line : d.lines) {
        double length = 0;
        for (std::size_t i = 0; i + 1 < line.size(); ++i)
            length += std::hypot(line[i + 1].x - line[i].x, line[i + 1].y - line[i].y);
        // The ring at 16 is an octagon of radius 4, about 24.5 long, so the limit of 1 is far
        // below a real ring.
        EXPECT_GT(length, 1) << "no polyline of zero length";
    }
}

}  // namespace
