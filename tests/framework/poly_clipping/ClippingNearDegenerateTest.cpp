// Clipping where vertices lie within rounding of the other polygon's edges, holes
// touch their outer contour, and input that cannot be clipped.
#include "QM_Poly.h"

#include "ClipFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <random>

namespace {

using kvtest::Ring;
using kvtest::Shape;

using Example = kvtest::ClipExample;

// Pairs on which a scan-beam sweep deciding from rounded x values went wrong,
// then pairs whose crossings, rounded to doubles, made rings that were no
// polygons (crossing edges, a clockwise outer ring, a spike, no area).
const Example kExamples[] = {
    {"xor, hole touching its outer contour", 2,
     {{64, -59}, {64.99613160650192, -58.689492885862}, {64, -58}},
     {{65.18342183139384, -59.2679125683688}, {64.85566393783297, -58.2556781239819}, {64, -60}},
     1.10657762072295, true},
    {"xor at survey coordinates, hole touching its outer contour", 2,
     {{6500035.94609896, 590808.204766193}, {6500035.94, 590808.0}, {6500035.953366767, 590808.186133453}},
     {{6500035.9, 590808.0}, {6500035.9, 590808.2}, {6500035.949732863, 590808.1954498229}},
     0.005704715230, true},
    {"union, vertex within rounding of an edge", 3,
     {{-1.2, -4}, {-0.7309517888010155, 1.6353763277529632}, {2, 0.56}},
     {{-1.779285306932494, 1.6987731684334038}, {1.744262259396975, 1.4856904234586048}, {-3, -1}},
     11.60075005510, true},
    {"intersection, shared vertex and vertices near edges", 1,
     {{2.838881919271055, 3.1609924544332526}, {1, -4}, {-1, -4}, {-0.375239002678074, 3.9576475221233887}},
     {{0.1214263578041188, 3.834543573646447}, {-5, -6}, {0, -3.9}, {1, -4}, {2, -1.52}},
     13.91408889172, false},  // it gives 19.815
    {"xor, crossings within rounding of each other", 2,
     {{1, 0}, {-1.4712896428942732, 1.68781448135037}, {3.17, -0.5}},
     {{-3.9300607295889134, 0.8777069478354642}, {1.07939081790351, 2.52820400279189}, {3, -1}},
     9.28117322036, true},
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

TEST(ClippingNearDegenerate, ExamplesAgreeWithTheReferenceInAreaAndMembership)
{
    std::mt19937_64 rng(47);
    for (const Example& e : kExamples) {
        const kvtest::Check c = kvtest::Compare(e.op, {e.subject}, {e.clip}, rng, 2000, true);
        ASSERT_FALSE(c.refused) << e.name;
        EXPECT_NEAR(c.reference, e.area, 1e-9 * e.area) << e.name << ": the even-odd area";
        EXPECT_NEAR(c.ours, c.reference, c.tolerance) << e.name;
        if (e.boostIsRight) {
            ASSERT_TRUE(c.boostValid) << e.name;
            EXPECT_NEAR(c.ours, c.boost, c.tolerance) << e.name << ": against Boost.Geometry";
        }
        EXPECT_GT(c.samples, 1000) << e.name;
        EXPECT_EQ(c.wrongSamples, 0) << e.name << ", e.g. at " << c.wrongAt.x << ", " << c.wrongAt.y;
        EXPECT_EQ(c.holesOutside, 0) << e.name;
        EXPECT_EQ(c.invalid, "") << e.name;
    }
}

// All four operations on the same pairs, against the even-odd area (Boost.Geometry
// gets some of them wrong: the exclusive or of the intersection example).
TEST(ClippingNearDegenerate, EveryOperationOnTheExamples)
{
    std::mt19937_64 rng(4747);
    for (const Example& e : kExamples)
        for (int op = 0; op < 4; ++op) {
            const kvtest::Check c = kvtest::Compare(op, {e.subject}, {e.clip}, rng, 2000);
            ASSERT_FALSE(c.refused) << e.name << ", operation " << op;
            EXPECT_NEAR(c.ours, c.reference, c.tolerance) << e.name << ", operation " << op;
            EXPECT_EQ(c.wrongSamples, 0) << e.name << ", operation " << op;
            EXPECT_EQ(c.invalid, "") << e.name << ", operation " << op;
        }
}

TEST(ClippingNearDegenerate, HoleTouchingItsOuterContourIsKept)
{
    // A square with a triangular hole whose apex lies on the square's bottom edge,
    // intersected with a larger square: the hole stays, in the square's polygon.
    const Shape holed{kvtest::Rect(0, 0, 10, 10), {{5, 0}, {7, 4}, {3, 4}}};
    std::vector<Shape> r;
    ASSERT_TRUE(kvtest::OurResult(1, holed, {kvtest::Rect(-1, -1, 11, 11)}, &r));
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(r[0].size(), 2u);
    EXPECT_DOUBLE_EQ(kvtest::RingArea(r[0][0]), 100);
    EXPECT_DOUBLE_EQ(kvtest::RingArea(r[0][1]), -8);
}

// A strip whose left side rises as one zigzag of 400 edges, (0, 0) to (0, 200),
// shifted by (dx, dy).
Ring ZigzagStrip(double dx, double dy)
{
    Ring r;
    for (int i = 0; i <= 400; ++i)
        r.push_back({dx + 0.25 * (i % 2), dy + 0.5 * i});
    r.push_back({dx + 10, dy + 200});
    r.push_back({dx + 10, dy});
    return r;
}

// A strip left of the zigzag, its right side x = -0.5 but for one bump out to
// `apex`: beside the zigzag all the way up, it meets it only there.
Ring Bumped(API_Coord apex)
{
    return {{-5, 0}, {-0.5, 0}, {-0.5, apex.y - 0.75}, apex, {-0.5, apex.y + 0.75}, {-0.5, 200}, {-5, 200}};
}

// The other polygon meets the zigzag far up the run, where nothing but the run
// and its neighbours comes near: each meeting must still be found, all four
// operations keeping the even-odd area and membership.
TEST(ClippingNearDegenerate, ALongRunMetFarFromItsEnds)
{
    struct Case {
        const char* name;
        Ring clip;
    };
    const Case cases[] = {
        {"a vertex on an edge of the run", Bumped({0.125, 150.25})},
        {"a vertex on a vertex of the run", Bumped({0, 150})},
        {"edges across the run", Bumped({0.3, 150.25})},
        {"a band across the run, an edge through its vertices", kvtest::Rect(-5, 150, 5, 151)},
        {"a zigzag crossing it at every edge", ZigzagStrip(0.1, 0.25)},
        {"the same zigzag moved along its own line", ZigzagStrip(0, 1)},
    };
    const Ring strip = ZigzagStrip(0, 0);
    std::mt19937_64 rng(400);
    for (const Case& c : cases) {
        const std::array<double, 4> areas = kvtest::EvenOddAreas({strip}, {c.clip}, {0, 0});
        for (int op = 0; op < 4; ++op) {
            const kvtest::Check k = kvtest::Compare(op, {strip}, {c.clip}, rng, 2000, false, &areas);
            ASSERT_FALSE(k.refused) << c.name << ", operation " << op;
            EXPECT_NEAR(k.ours, k.reference, k.tolerance) << c.name << ", operation " << op;
            EXPECT_EQ(k.wrongSamples, 0) << c.name << ", operation " << op << ", e.g. at " << k.wrongAt.x << ", "
                                         << k.wrongAt.y;
            EXPECT_EQ(k.invalid, "") << c.name << ", operation " << op;
        }
    }
}

TEST(ClippingNearDegenerate, InputThatCannotBeClippedIsRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const Shape square{kvtest::Rect(0, 0, 2, 2)};
    struct Case {
        const char* name;
        Shape subject, clip;
    };
    const Case cases[] = {
        {"NaN in the subject", {{{0, 0}, {nan, 0}, {1, 1}}}, square},
        {"NaN in the clip polygon", square, {{{0, 0}, {1, nan}, {1, 1}}}},
        {"infinite x", square, {{{0, 0}, {inf, 0}, {1, 1}}}},
        {"infinite y in a hole", {kvtest::Rect(0, 0, 9, 9), {{1, 1}, {2, -inf}, {2, 2}}}, square},
        {"beyond the exact range", square, {{{0, 0}, {1e41, 0}, {1, 1}}}},
        {"NaN in a contour far from the other operand", {kvtest::Rect(50, 50, 60, 60), {{0, 0}, {nan, 1}, {1, 1}}}, square},
    };
    for (const Case& c : cases)
        for (int op = 0; op < 4; ++op) {
            QM_List<QM_HPoly> out;
            out.AddData(kvtest::ToHPoly(square), -1);
            EXPECT_FALSE(kvtest::ToHPoly(c.subject).Clipping(QM_Poly_Clipping(op), kvtest::ToHPoly(c.clip), out))
                << c.name << ", operation " << op;
            EXPECT_EQ(out.count, 0) << c.name;
        }
}

TEST(ClippingNearDegenerate, ContoursTheClosingRuleLeavesWithoutAreaAreLeftOut)
{
    // A triangle smaller than the closing tolerance loses its last vertex to the
    // closing rule; what is left is no polygon. A sliver whose points lie on one
    // line after rounding has no area.
    const Shape tiny{{{0, 0}, {5e-8, 0}, {0, 5e-8}}};
    const Shape square{kvtest::Rect(10, 10, 12, 12)};
    for (int op : {2, 3}) {
        std::vector<Shape> r;
        ASSERT_TRUE(kvtest::OurResult(op, tiny, square, &r));
        ASSERT_EQ(r.size(), 1u) << op;
        ASSERT_EQ(r[0].size(), 1u);
        EXPECT_EQ(r[0][0].size(), 4u);
    }
    std::vector<Shape> r;
    ASSERT_TRUE(kvtest::OurResult(1, tiny, {kvtest::Rect(-1, -1, 1, 1)}, &r));
    EXPECT_TRUE(r.empty());
    // A square with a hole of that size keeps the square and drops the hole.
    ASSERT_TRUE(kvtest::OurResult(0, {kvtest::Rect(-1, -1, 1, 1)}, tiny, &r));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].size(), 1u);
}

}  // namespace
