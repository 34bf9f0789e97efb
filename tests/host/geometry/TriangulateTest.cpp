// 'TRIP': single-contour triangulation.
#include "API/Goodies.h"

#include "API/HostErrors.h"
#include "GS/GSMemory.h"
#include "Session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Owns the two handles of a one-contour polygon in the 1-based layout the call expects. Slot 0
// stays unused, and the first vertex is repeated at n + 1 to close the ring: a square takes 6
// coordinate slots and ends {0, 5}.
struct Memo {
    API_Coord** coords = nullptr;
    Int32** ends = nullptr;
    explicit Memo(const std::vector<API_Coord>& ring)
    {
        const size_t n = ring.size();
        coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(GSSize((n + 2) * sizeof(API_Coord)), ALLOCATE_CLEAR, 0));
        for (size_t i = 0; i < n; ++i)
            (*coords)[i + 1] = ring[i];
        (*coords)[n + 1] = ring[0];
        // Entry 0 must be 0, which ALLOCATE_CLEAR provides.
        ends = reinterpret_cast<Int32**>(BMAllocateHandle(2 * sizeof(Int32), ALLOCATE_CLEAR, 0));
        (*ends)[1] = Int32(n + 1);
    }
    ~Memo()
    {
        BMKillHandle(reinterpret_cast<GSHandle*>(&coords));
        BMKillHandle(reinterpret_cast<GSHandle*>(&ends));
    }
};

// A simple ring of n vertices splits into n - 2 triangles, so the comb with 8 vertices gives 6.
// Its area is 5 x 3 less two notches of 2 each, 11.
struct Case {
    const char* name;
    std::vector<API_Coord> ring;
    size_t triangles;
    double area;
};

TEST(Triangulate, TrianglesCoverTheContour)
{
    kvhost::Session s;
    const Case cases[] = {
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 2, 1},
        {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 2, 1},
        {"L shape", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 4, 3},
        {"concave comb", {{0, 0}, {5, 0}, {5, 3}, {4, 1}, {3, 3}, {2, 1}, {1, 3}, {0, 3}}, 6, 11},
    };
    for (const Case& c : cases) {
        Memo m(c.ring);
        GSHandle tri = nullptr;
        ASSERT_EQ(ACAPI_Goodies_TriangulateContour(m.coords, m.ends, &tri), NoError) << c.name;
        // One triangle is three API_Coord of two doubles each, 48 bytes, with no index list.
        ASSERT_EQ(BMGetHandleSize(tri) % 48, 0) << c.name;
        const size_t n = size_t(BMGetHandleSize(tri)) / 48;
        EXPECT_EQ(n, c.triangles) << c.name;
        const API_Coord* t = reinterpret_cast<const API_Coord*>(*tri);
        double area = 0;
        for (size_t i = 0; i < n; ++i) {
            const API_Coord &a = t[3 * i], &b = t[3 * i + 1], &d = t[3 * i + 2];
            // Twice the signed area. It has to be positive for the clockwise square too, so the
            // output winding does not follow the input.
            const double cross = (b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x);
            EXPECT_GT(cross, 0) << c.name << ": counter-clockwise";
            area += cross / 2;
        }
        EXPECT_NEAR(area, c.area, 1e-12) << c.name;
        BMKillHandle(&tri);
    }
}

TEST(Triangulate, RefusesCrossingContourShortListsAndInjectedFailure)
{
    kvhost::Session s;
    GSHandle tri = nullptr;
    // The edge (0, 0)-(1, 1) crosses (1, 0)-(0, 1) at (0.5, 0.5).
    Memo bowtie({{0, 0}, {1, 1}, {1, 0}, {0, 1}});
    EXPECT_NE(ACAPI_Goodies_TriangulateContour(bowtie.coords, bowtie.ends, &tri), NoError);
    Memo square({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    (*square.ends)[1] = 40;  // contour end past the coordinates
    EXPECT_NE(ACAPI_Goodies_TriangulateContour(square.coords, square.ends, &tri), NoError);
    (*square.ends)[1] = 5;
    // The end is valid again here, so the error can come only from the injection.
    s.FailNext("ACAPI_Goodies_TriangulateContour", APIERR_GENERAL);
    EXPECT_EQ(ACAPI_Goodies_TriangulateContour(square.coords, square.ends, &tri), APIERR_GENERAL);
    // None of the three failed calls may leave a handle behind.
    EXPECT_EQ(tri, nullptr);
}

}  // namespace
