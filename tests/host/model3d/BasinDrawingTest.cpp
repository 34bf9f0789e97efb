// The basin parts' stand-in drawings: the builder's regions below its level sliced from a
// macro part's saved triangles, placed and scaled as the object says, and the basin's outline.
#include "BasinDrawing.h"

#include "API/Database.h"
#include "API/LibPart.h"
#include "API/Notify.h"
#include "Journal.h"
#include "Session.h"
#include "Drawing.h"
#include "IO/Location.h"
#include "StandInHelp.h"
#include "TestParts.h"
#include "lib/LibraryManager.h"
#include "model3d/ElementModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using kvhost::BasinRegion;
using kvhost::ContourTriangle;
using namespace kvtest::standin;

// Unit squares over [x0 - n, x0 + n] x [-n, n], split along the level lines of |x| + |y|
// in each quadrant, so that a surface of |x| + |y| (and of its level lines) is planar on
// every triangle. Counter-clockwise (upward) unless `down`.
std::vector<ContourTriangle> Grid(const std::function<double(double, double)>& z, int n, double x0 = 0,
                                  bool down = false)
{
    // With n = 3 the loops give 36 unit squares and so 72 triangles.
    std::vector<ContourTriangle> out;
    // The height is taken at the local x, before x0 is added, so the surface moves with the grid:
    // Grid(Diamond, 3, 10) is the same bowl with its bottom at (10, 0).
    auto at = [&](double x, double y) { return API_Coord3D{x0 + x, y, z(x, y)}; };
    auto tri = [&](API_Coord3D a, API_Coord3D b, API_Coord3D c) {
        // Swapping two corners turns the triangle over in plan without moving it.
        out.push_back(down ? ContourTriangle{a, c, b} : ContourTriangle{a, b, c});
    };
    for (int i = -n; i < n; ++i)
        for (int j = -n; j < n; ++j) {
            const API_Coord3D p00 = at(i, j), p10 = at(i + 1, j), p11 = at(i + 1, j + 1), p01 = at(i, j + 1);
            // i and j are a square's lower corner, so i = -1 is the square that ends on the axis
            // and the signs tell its quadrant. Where they agree, the level lines of |x| + |y| run
            // from p10 to p01; elsewhere they run from p00 to p11. With the other diagonal a
            // triangle would no longer have a level line as its side, and a surface creased along
            // one, such as the moat's, would not be planar on it.
            if ((i >= 0) == (j >= 0)) {  // level lines run along (1, -1)
                tri(p00, p10, p01);
                tri(p10, p11, p01);
            } else {
                tri(p00, p10, p11);
                tri(p00, p11, p01);
            }
        }
    return out;
}

// As a height this is a bowl with its bottom 0 at the origin. Its slice at level L is a diamond of
// area 2 * L * L as long as L is at most the grid's n; beyond that the grid's border cuts it off.
double Diamond(double x, double y) { return std::fabs(x) + std::fabs(y); }

// Signed shoelace area, positive for a counter-clockwise ring. The sum has no term from the last
// point back to the first, so the ring must repeat its first point at the end.
double Area(const std::vector<API_Coord>& ring)
{
    double a = 0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        a += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
    return a / 2;
}

bool Has(const std::vector<API_Coord>& ring, API_Coord p)
{
    for (const API_Coord& q : ring)
        if (std::fabs(q.x - p.x) < 1e-12 && std::fabs(q.y - p.y) < 1e-12)
            return true;
    return false;
}

// Every vertex on the diamond of half-diagonal `half` about (cx, cy), its four corners among
// them, the ring closed.
void ExpectDiamond(const std::vector<API_Coord>& ring, double cx, double cy, double half, double sx = 1)
{
    // Five points are the four corners and the repeated first one. A failed ASSERT here leaves
    // only this helper; the calling test goes on.
    ASSERT_GE(ring.size(), 5u);
    // Compared exactly: the closing point has to equal the first one, not just lie close to it.
    EXPECT_EQ(ring.front().x, ring.back().x);
    EXPECT_EQ(ring.front().y, ring.back().y);
    // Dividing by sx undoes a stretch in x about cx, so one formula serves plain and stretched
    // diamonds.
    for (const API_Coord& p : ring)
        EXPECT_NEAR(std::fabs((p.x - cx) / sx) + std::fabs(p.y - cy), half, 1e-9) << p.x << "," << p.y;
    for (API_Coord c : {API_Coord{cx + half * sx, cy}, API_Coord{cx, cy + half}, API_Coord{cx - half * sx, cy},
                        API_Coord{cx, cy - half}})
        EXPECT_TRUE(Has(ring, c)) << c.x << "," << c.y;
}

TEST(BasinRegions, ABowlCutAtItsLevelIsTheDiamondOfThatLevel)
{
    std::vector<BasinRegion> r;
    // 1.5 lies between the grid's whole-number level lines, so the outline cuts through triangles
    // instead of following their sides.
    kvhost::BasinRegions(Grid(Diamond, 3), 1.5, r);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].holes.empty());
    ExpectDiamond(r[0].outer, 0, 0, 1.5);
    EXPECT_NEAR(Area(r[0].outer), 2 * 1.5 * 1.5, 1e-12);  // counter-clockwise
}

TEST(BasinRegions, AMoatIsOneRegionWithItsIslandAsAHole)
{
    std::vector<BasinRegion> r;
    // The height is at most 0.5 where |x| + |y| lies between 1.5 and 2.5. The crease at 2 falls on
    // triangle sides, and n = 4 keeps the outer diamond clear of the border.
    kvhost::BasinRegions(Grid([](double x, double y) { return std::fabs(Diamond(x, y) - 2); }, 4), 0.5, r);
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(r[0].holes.size(), 1u);
    ExpectDiamond(r[0].outer, 0, 0, 2.5);
    ExpectDiamond(r[0].holes[0], 0, 0, 1.5);
    // 2 * 2.5 * 2.5 for the full outer diamond; the island's 2 * 1.5 * 1.5 is not taken off, since
    // it is a ring of its own.
    EXPECT_NEAR(Area(r[0].outer), 12.5, 1e-12);
    EXPECT_NEAR(Area(r[0].holes[0]), -4.5, 1e-12);  // clockwise
}

TEST(BasinRegions, TwoBowlsGiveTwoRegionsFromTheLeft)
{
    // The right-hand bowl goes in first, so the order from the left cannot come from the order of
    // the triangles.
    std::vector<ContourTriangle> tris = Grid(Diamond, 3, 10);
    const std::vector<ContourTriangle> left = Grid(Diamond, 3, 0);
    tris.insert(tris.end(), left.begin(), left.end());
    std::vector<BasinRegion> r;
    // Level 2 runs exactly along triangle sides, where the corners have the level's own height.
    kvhost::BasinRegions(tris, 2, r);
    ASSERT_EQ(r.size(), 2u);
    ExpectDiamond(r[0].outer, 0, 0, 2);
    ExpectDiamond(r[1].outer, 10, 0, 2);
}

TEST(BasinRegions, NothingLiesBelowTheBottomOrOnDownwardFaces)
{
    struct Case {
        const char* name;
        std::vector<ContourTriangle> tris;
        double level;
        std::size_t regions;
        double area;
    };
    // The grid is 6 by 6 and its heights go from 0 at the centre to 6 at the four corners. Level 0
    // only touches a point, which makes no region; levels 6 and 7 both take the whole square of
    // 36. Turned upward, the downward faces would give a diamond of area 8 at level 2.
    const Case cases[] = {
        {"at the bottom", Grid(Diamond, 3), 0, 0, 0},
        {"below the bottom", Grid(Diamond, 3), -1, 0, 0},
        {"downward faces", Grid(Diamond, 3, 0, true), 2, 0, 0},
        {"above everything", Grid(Diamond, 3), 7, 1, 36},
        {"on the highest corners", Grid(Diamond, 3), 6, 1, 36},
    };
    for (const Case& c : cases) {
        std::vector<BasinRegion> r;
        kvhost::BasinRegions(c.tris, c.level, r);
        ASSERT_EQ(r.size(), c.regions) << c.name;
        // Without a region there is no r[0] to measure, so the area of those cases is not used.
        if (c.regions == 1) {
            EXPECT_NEAR(Area(r[0].outer), c.area, 1e-12) << c.name;
        }
    }
}

// A macro part holding the triangles, as the host saves a terrain.
std::string MacroPart(const std::vector<ContourTriangle>& tris)
{
    const std::string name = "CLbasinmacro";
    API_LibPart rec{};
    rec.typeID = APILib_ObjectID;
    const GS::UniString uname(name.c_str());
    // No terminator is copied; rec was zeroed, so the rest of the name is already zero.
    for (GS::USize i = 0; i < uname.GetLength(); ++i)
        rec.docu_UName[i] = uname[i];
    IO::Location folder = kvhost::lib::ToLocation(kvhost::lib::EmbeddedFolder());
    rec.location = &folder;
    // EXPECT rather than ASSERT, because a fatal assertion cannot stand in a function that returns
    // a value.
    EXPECT_EQ(NoError, ACAPI_LibPart_Create(&rec));
    // A flat list in which each three points in a row are one triangle.
    std::vector<kvhost::model3d::Pt3> pts;
    for (const ContourTriangle& t : tris)
        for (const API_Coord3D& p : {t.a, t.b, t.c})
            pts.push_back({p.x, p.y, p.z});
    const std::string bytes = kvhost::model3d::EncodeTriangles(pts);
    GSHandle h = BMAllocateHandle(GSSize(bytes.size()), 0, 0);
    std::memcpy(*h, bytes.data(), bytes.size());
    API_LibPartSection sect{kvhost::model3d::kTrianglesSection, 0, 0, 0};
    EXPECT_EQ(NoError, ACAPI_LibPart_AddSection(&sect, h, nullptr));
    BMKillHandle(&h);
    // The pointer must let go of the local folder before the delete below, which would otherwise
    // free an object on the stack. If it is still null after the save, the delete does nothing.
    rec.location = nullptr;
    EXPECT_EQ(NoError, ACAPI_LibPart_Save(&rec));
    delete rec.location;
    return name;
}

TEST(BasinBuilderStandIn, EachRegionIsOneFillAndItsBoundaryPlainLinesOutsideIt)
{
    kvhost::Session s;
    const std::string macro = MacroPart(Grid(Diamond, 3));
    const Int32 part = kvtest::MakeEmbeddedPart("KV3_BasinBuilder");
    ParamValues v;
    v.texts["macro_name"] = macro;
    // The 6 by 6 extent stretched to 12 by 6 from (100, 50): the bowl's bottom at (106, 53).
    v.numbers = {{"A", 12}, {"B", 6}, {"livello", 1.5}};
    API_Guid g;
    ASSERT_EQ(NoError, PlaceObject(part, v, {100, 50}, false, g));
    std::vector<kvhost::PrimItem> items;
    ASSERT_TRUE(kvhost::DrawElement(g, items));

    // Follows the begin and end marks in item order, so that the polygon is found between them and
    // the lines outside.
    bool inBorder = false;
    std::vector<std::vector<API_Coord>> fills;
    std::size_t lines = 0;
    for (const kvhost::PrimItem& it : items) {
        switch (it.prim.header.typeID) {
        case API_PrimCtrl_HatchBorderBeginID: inBorder = true; break;
        case API_PrimCtrl_HatchBorderEndID: inBorder = false; break;
        case API_PrimPolyID:
            EXPECT_TRUE(inBorder);
            ASSERT_EQ(it.prim.poly.nSubPolys, 1);
            // The ring starts at index 1; the slot at index 0 is skipped.
            fills.emplace_back(it.coords.begin() + 1, it.coords.end());
            break;
        case API_PrimLineID: {
            EXPECT_FALSE(inBorder);
            ++lines;
            const API_Coord p = it.prim.line.c1;
            // Halving x undoes the stretch from 6 to 12: the right corner (109, 53) gives 3 / 2 +
            // 0 = 1.5.
            EXPECT_NEAR(std::fabs((p.x - 106) / 2) + std::fabs(p.y - 53), 1.5, 1e-9);
            break;
        }
        default: break;
        }
    }
    ASSERT_EQ(fills.size(), 1u);
    ExpectDiamond(fills[0], 106, 53, 1.5, 2);
    // A closed ring of n points has n - 1 sides, and each side is one line.
    EXPECT_EQ(lines, fills[0].size() - 1);

    // Above the whole surface: the level slice is the extent itself.
    ParamValues high = v;
    // The bowl's highest corners are at 6, so the slice is the full 12 by 6 rectangle, 72 in area.
    high.numbers["livello"] = 100;
    ASSERT_EQ(NoError, PlaceObject(part, high, {0, 0}, false, g));
    items.clear();
    ASSERT_TRUE(kvhost::DrawElement(g, items));
    for (const kvhost::PrimItem& it : items)
        if (it.prim.header.typeID == API_PrimPolyID) {
            EXPECT_NEAR(Area({it.coords.begin() + 1, it.coords.end()}), 72, 1e-9);
        }

    // A macro without triangles draws nothing and says so.
    ParamValues none = v;
    none.texts["macro_name"] = "NoSuchMacro";
    ASSERT_EQ(NoError, PlaceObject(part, none, {0, 0}, false, g));
    items.clear();
    // The drawing still succeeds without triangles; the lack shows only in the missing polygon and
    // in the journal.
    ASSERT_TRUE(kvhost::DrawElement(g, items));
    for (const kvhost::PrimItem& it : items)
        EXPECT_NE(it.prim.header.typeID, API_PrimPolyID);
    EXPECT_NE(s.GetJournal().Text().find("no saved triangles"), std::string::npos);
}

TEST(BasinStandIn, TheOutlineIsAFillWhenShownElseItsLines)
{
    kvhost::Session s;
    // Both part names must give the same drawing from the same parameters.
    for (const char* name : {"KV3_BASIN", "KV_BASIN"}) {
        const Int32 part = kvtest::MakeEmbeddedPart(name);
        ParamValues v;
        // Two contours, the second a hole; status -1 ends each.
        v.rows["perimetro_base"] = {{0, 0, 0, 0},  {4, 0, 0, 0},  {4, 3, 0, 0},  {0, 3, 0, 0}, {0, 0, -1, 0},
                                    {1, 1, 0, 0},  {1, 2, 0, 0},  {2, 2, 0, 0},  {1, 1, -1, 0}};
        v.numbers = {{"show_fill", 1}, {"retino", 65}, {"penna_fill", 7}, {"penna_bkg_fill", 105}, {"penna_2D", 21}};
        API_Guid filled, plain;
        ASSERT_EQ(NoError, PlaceObject(part, v, {10, 20}, true, filled));
        v.numbers["show_fill"] = 0;
        ASSERT_EQ(NoError, PlaceObject(part, v, {10, 20}, false, plain));

        std::vector<kvhost::PrimItem> items;
        ASSERT_TRUE(kvhost::DrawElement(filled, items));
        int polys = 0;
        for (const kvhost::PrimItem& it : items) {
            if (it.prim.header.typeID == API_PrimCtrl_HatchBorderBeginID) {
                EXPECT_EQ(it.border.fillInd, 65);
                EXPECT_EQ(it.border.fillPen, 7);
                EXPECT_EQ(it.border.fillBGPen, 105);
            }
            if (it.prim.header.typeID == API_PrimPolyID) {
                ++polys;
                // Outline and hole are two contours of one polygon, hence a single polygon in the
                // count below.
                ASSERT_EQ(it.prim.poly.nSubPolys, 2) << name;
                // Mirrored: x runs to the left of the position.
                EXPECT_NEAR(it.coords[2].x, 6, 1e-12);
                // Index 1 is the first vertex, so index 2 is (4, 0): mirrored and placed at (10,
                // 20) it comes to (10 - 4, 20).
                EXPECT_NEAR(it.coords[2].y, 20, 1e-12);
            }
            EXPECT_NE(it.prim.header.typeID, API_PrimPLineID);
        }
        EXPECT_EQ(polys, 1);

        items.clear();
        ASSERT_TRUE(kvhost::DrawElement(plain, items));
        std::vector<std::vector<API_Coord>> outlines;
        for (const kvhost::PrimItem& it : items) {
            EXPECT_NE(it.prim.header.typeID, API_PrimPolyID);
            if (it.prim.header.typeID == API_PrimPLineID) {
                EXPECT_EQ(it.prim.header.pen, 21);
                outlines.emplace_back(it.coords.begin() + 1, it.coords.end());
            }
        }
        // Without the fill each contour is a polyline of its own.
        ASSERT_EQ(outlines.size(), 2u) << name;
        // The 4 by 3 rectangle, positive because this object is not mirrored and keeps the
        // contour's direction.
        EXPECT_NEAR(Area(outlines[0]), 12, 1e-12);
        // The copy dropped the unused slot, so index 1 is here the second vertex: 10 + 4 = 14.
        EXPECT_NEAR(outlines[0][1].x, 14, 1e-12);
    }
}

}  // namespace
