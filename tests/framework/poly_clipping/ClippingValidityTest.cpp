// Result rings valid by exact tests where rounding the crossings folds them, and
// no area lost to the closing tolerance on rings the sweep made.
#include "QM_Poly.h"

#include "ClipFixture.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using kvtest::Ring;
using kvtest::Shape;

// Pairs whose crossings, rounded to doubles, made rings that are no polygons.
const kvtest::ClipExample kExamples[] = {
    {"xor, a ring with two edges crossing", 2,
     {{1.9138168434059537, -3.0225281773812873}, {2.0607809971086932, -2.9625858111679264},
      {3.0875176401072997, -1.8416910966005826}},
     {{1.2011610995357551, -3.3131995452410146}, {2.4248893649423775, -2.8140766912489177},
      {-2.1323591905225356, 1.3145957720516208}},
     3.66735386898, true},
    {"xor, an outer ring turned clockwise", 2,
     {{3.2490133391715879, 1.2120338658092842}, {3.5773742499958212, -1.6185373799949523},
      {-2.7285060484832733, -1.8362609128284191}},
     {{2.9132972769089651, 1.6620792382972867}, {3.363338257051983, 0.22651818911414456},
      {3.449774605859051, -0.51858951238250905}, {3.4674931025300677, -0.67132836022516418}},
     8.85564814886, true},
    {"union, a spike", 3,
     {{-3.8464930892529492, 1.3714803305443304}, {-4.3460509679002577, -0.50251941439241388},
      {1.8227095399178406, -0.86703968296402112}},
     {{-4.0155214060501683, 0.73740160592729853}, {-2.4248125177062212, -2.0219276498796872},
      {2.3245590843848754, -0.11824274514205302}},
     9.77137172764, true},
    {"difference, a ring of zero area", 0,
     {{-2.7109203178003067, 1.5546200698873469}, {0.35218078094848337, 3.4402337911429708},
      {0.685114688987152, 3.4850577529573346}, {4.0570093548018278, -1.3032387198515094}},
     {{-1.2554391029403307, 3.2237947606099961}, {2.2344254625325033, 3.6936464406073566},
      {3.7241931754092894, -0.13090450791922451}},
     8.84989905741, true},
};

TEST(ClippingValidity, ExamplesGiveValidRingsOfTheExactArea)
{
    std::mt19937_64 rng(61);
    for (const kvtest::ClipExample& e : kExamples) {
        const kvtest::Check c = kvtest::Compare(e.op, {e.subject}, {e.clip}, rng, 2000, true);
        ASSERT_FALSE(c.refused) << e.name;
        EXPECT_NEAR(c.reference, e.area, 1e-9 * e.area) << e.name << ": the even-odd area";
        EXPECT_NEAR(c.ours, c.reference, c.tolerance) << e.name;
        if (e.boostIsRight) {
            ASSERT_TRUE(c.boostValid) << e.name;
            EXPECT_NEAR(c.ours, c.boost, c.tolerance) << e.name << ": against Boost.Geometry";
        }
        EXPECT_EQ(c.invalid, "") << e.name;
        EXPECT_EQ(c.wrongSamples, 0) << e.name << ", e.g. at " << c.wrongAt.x << ", " << c.wrongAt.y;
        EXPECT_GT(c.samples, 1000) << e.name;
    }
}

TEST(ClippingValidity, EveryOperationOnTheExamplesGivesValidRings)
{
    std::mt19937_64 rng(6161);
    for (const kvtest::ClipExample& e : kExamples)
        for (int op = 0; op < 4; ++op) {
            const kvtest::Check c = kvtest::Compare(op, {e.subject}, {e.clip}, rng, 500);
            ASSERT_FALSE(c.refused) << e.name << ", operation " << op;
            EXPECT_NEAR(c.ours, c.reference, c.tolerance) << e.name << ", operation " << op;
            EXPECT_EQ(c.invalid, "") << e.name << ", operation " << op;
            EXPECT_EQ(c.wrongSamples, 0) << e.name << ", operation " << op;
        }
}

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
