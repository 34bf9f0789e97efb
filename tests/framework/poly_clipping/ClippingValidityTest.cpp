// The exact validity test of result rings, and no area lost to the closing tolerance on the sweep's rings.
#include "QM_Poly.h"

#include "ClipFixture.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using kvtest::Ring;
using kvtest::Shape;

// The validity test itself: each fault it must name, on a hand-made result.
TEST(ClippingValidity, TheExactTestNamesEachFault)
{
    const Ring square = kvtest::Rect(0, 0, 4, 4);
    const Ring hole{{1, 1}, {1, 2}, {2, 2}, {2, 1}};
    struct Case {
        const char* name;
        std::vector<Shape> result;
        const char* fault;  // the start of the test's reason, or "" for a valid result
    };
    const Case cases[] = {
        {"a square with a hole", {{square, hole}}, ""},
        {"two squares touching at a corner", {{square}, {kvtest::Rect(4, 4, 5, 5)}}, ""},
        {"a triangle touching an edge with its apex", {{square}, {{{4, 2}, {6, 1}, {6, 3}}}}, ""},
        {"two vertices", {{{{0, 0}, {1, 1}}}}, "ring 0 has 2"},
        {"a repeated vertex", {{{{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}}}}, "ring 0 repeats"},
        {"a clockwise outer ring", {{{{0, 0}, {0, 1}, {1, 0}}}}, "outer ring 0 turns clockwise"},
        {"a counter-clockwise hole", {{square, {{1, 1}, {2, 1}, {2, 2}}}}, "hole 1 turns counter-clockwise"},
        {"collinear vertices", {{{{0, 0}, {1, 0}, {2, 0}}}}, "outer ring 0 turns nowhere"},
        {"a spike", {{{{0, 0}, {4, 0}, {4, 2}, {6, 2}, {4, 2}, {4, 4}}}}, "ring 0 repeats"},
        {"a spike back along an edge", {{{{0, 0}, {4, 0}, {4, 4}, {4, 2}, {0, 4}}}}, "ring 0: edges"},
        {"a bow tie", {{{{0, 0}, {2, 0}, {0, 2}, {2, 2}}}}, "ring 0: edges"},
        {"a hole outside its ring", {{square, {{5, 1}, {5, 2}, {6, 2}}}}, "hole 1 has vertex"},
        {"overlapping polygons", {{square}, {kvtest::Rect(3, 3, 5, 5)}}, "rings"},
        {"polygons sharing an edge", {{square}, {kvtest::Rect(4, 0, 5, 4)}}, "rings"},
    };
    for (const Case& c : cases) {
        const std::string why = kvtest::InvalidRings(c.result);
        if (*c.fault == '\0')
            EXPECT_EQ(why, "") << c.name;
        else
            EXPECT_EQ(why.rfind(c.fault, 0), 0u) << c.name << ": " << why;
    }
}

// A ring the sweep made keeps a last vertex that lies near its first: the
// closing tolerance is for the points a user gives.
TEST(ClippingValidity, NoAreaIsLostToTheClosingTolerance)
{
    const Shape square{kvtest::Rect(0, 0, 4, 4)};
    const Shape sliver{{{-1, 1}, {5, 1.00000003}, {5, 1.00000006}}};
    std::vector<Shape> r;
    ASSERT_TRUE(kvtest::OurResult(1, square, sliver, &r));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(kvtest::InvalidRings(r), "");
    EXPECT_NEAR(kvtest::RingArea(r[0][0]), 6.0e-8, 1e-15);
    // The sliver's part left of the square, and the square less the sliver.
    ASSERT_TRUE(kvtest::OurResult(0, sliver, square, &r));
    EXPECT_EQ(kvtest::InvalidRings(r), "");
    EXPECT_NEAR(kvtest::NetArea(kvtest::AllRings(r), {0, 0}), 0.09e-6 - 6.0e-8, 1e-15);
    ASSERT_TRUE(kvtest::OurResult(0, square, sliver, &r));
    EXPECT_EQ(kvtest::InvalidRings(r), "");
    EXPECT_NEAR(kvtest::NetArea(kvtest::AllRings(r), {0, 0}), 16 - 6.0e-8, 1e-13);
    // Shifted copies of the sliver, all four operations: the exact area each time.
    std::mt19937_64 rng(6100);
    for (int i = 0; i < 40; ++i) {
        const double dy = 0.05 * i, dx = 0.01 * i;
        const Shape moved{{{-1 + dx, 1 + dy}, {5 + dx, 1.00000003 + dy}, {5 + dx, 1.00000006 + dy}}};
        const std::array<double, 4> areas = kvtest::EvenOddAreas(square, moved, {0, 0});
        for (int op = 0; op < 4; ++op) {
            const kvtest::Check c = kvtest::Compare(op, square, moved, rng, 0, false, &areas);
            EXPECT_NEAR(c.ours, c.reference, 1e-12 * std::max(1.0, std::fabs(c.reference)) + 1e-18)
                << "shift " << i << ", operation " << op;
            EXPECT_EQ(c.invalid, "") << "shift " << i << ", operation " << op;
        }
    }
}

}  // namespace
