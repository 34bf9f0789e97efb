// The branch skeleton: row counts and block layout, the leader and side-branch rules of both
// forms, branch frames, the random source and the parameters written.
#include "TreeSkeleton.h"

#include "AddonSession.h"
#include "ParamFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

struct RowsCase {
    QM_Long n, c, rows;
};

class TreeRowsTest : public ::testing::TestWithParam<RowsCase> {};

TEST_P(TreeRowsTest, RowCountAndRefusal)
{
    const RowsCase k = GetParam();
    EXPECT_EQ(TreeRows(k.n, k.c), k.rows);
    EXPECT_EQ(TreeCountsAllowed(k.n, k.c), k.rows > 0 && k.n >= 1 && k.c >= 1);
    TreeSkeleton s;
    std::srand(7);
    const bool grown = TreeGrow(k.n, k.c, 30.0, s);
    EXPECT_EQ(grown, TreeCountsAllowed(k.n, k.c));
    if (grown) {
        EXPECT_EQ(s.rows, k.rows);
        EXPECT_EQ(s.columns, k.c + 1);
    } else {
        EXPECT_EQ(s.rows, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, TreeRowsTest,
                         ::testing::Values(RowsCase{1, 3, 4}, RowsCase{3, 2, 13}, RowsCase{7, 3, 400},
                                           RowsCase{9, 2, 91}, RowsCase{3, 5, 364}, RowsCase{4, 4, 341},
                                           RowsCase{399, 1, 400},
                                           // beyond the largest skeleton the dialogs allow
                                           RowsCase{4, 5, -1}, RowsCase{8, 3, -1}, RowsCase{401, 1, -1},
                                           RowsCase{1000000000, 4, -1},
                                           // no generation: the trunk alone, and refused
                                           RowsCase{3, 0, 1}, RowsCase{0, 3, 1}, RowsCase{-2, 2, -1}));

// The generation of every row as a depth-first walk gives them out: a branch, its leader's
// subtree, then each side branch's subtree.
std::vector<double> DepthFirstGenerations(QM_Long n, QM_Long c)
{
    std::vector<double> out{0.0};
    // Each generation-g branch is followed by n subtrees of generation g + 1 when g < c.
    std::function<void(QM_Long)> walk = [&](QM_Long g) {
        out.push_back(double(g));
        if (g < c)
            for (QM_Long i = 0; i < n; ++i)
                walk(g + 1);
    };
    for (QM_Long i = 0; i < n; ++i)
        walk(1);
    return out;
}

class TreeLayoutTest : public ::testing::TestWithParam<RowsCase> {};

TEST_P(TreeLayoutTest, BlocksAreDepthFirstAndShareTheirColumn)
{
    const RowsCase k = GetParam();
    TreeSkeleton s;
    std::srand(11);
    ASSERT_TRUE(TreeGrow(k.n, k.c, 35.0, s));
    ASSERT_EQ(s.rows, k.rows);
    EXPECT_EQ(s.ciclo, DepthFirstGenerations(k.n, k.c));
    EXPECT_DOUBLE_EQ(s.lunghezza[0], 1.0);
    for (QM_Long r = 0; r < s.rows; ++r) {
        EXPECT_EQ(s.Get(s.spostamento, r, 0), 0.0);
        EXPECT_EQ(s.Get(s.alfa, r, 0), 0.0);
        EXPECT_EQ(s.Get(s.beta, r, 0), 0.0);
    }
    for (QM_Long r = 1; r < s.rows; ++r) {
        const QM_Long g = QM_Long(s.ciclo[std::size_t(r)]);
        const QM_Long block = TreeBlockRows(k.n, g, k.c);
        ASSERT_LE(r + block, s.rows);
        for (QM_Long q = r; q < r + block; ++q) {
            EXPECT_EQ(s.Get(s.spostamento, q, g), s.Get(s.spostamento, r, g)) << "row " << q << " of block " << r;
            EXPECT_EQ(s.Get(s.alfa, q, g), s.Get(s.alfa, r, g));
            EXPECT_EQ(s.Get(s.beta, q, g), s.Get(s.beta, r, g));
            if (q > r) {
                EXPECT_GT(s.ciclo[std::size_t(q)], double(g));
            }
        }
        // the row after the block starts a branch of the same or an older generation
        if (r + block < s.rows) {
            EXPECT_LE(s.ciclo[std::size_t(r + block)], double(g));
        }
        // columns beyond the branch's own generation belong to no ancestor
        for (QM_Long col = g + 1; col <= k.c; ++col)
            EXPECT_EQ(s.Get(s.spostamento, r, col), 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TreeLayoutTest,
                         ::testing::Values(RowsCase{1, 3, 4}, RowsCase{3, 2, 13}, RowsCase{7, 3, 400},
                                           RowsCase{9, 2, 91}));

TEST(TreeSkeleton, ThreeByTwoRowsAsTheBlocksSay)
{
    TreeSkeleton s;
    std::srand(3);
    ASSERT_TRUE(TreeGrow(3, 2, 40.0, s));
    // rows 1 to 4: the first-generation leader and its three; 5 to 8 and 9 to 12 the sides
    const std::vector<double> generations{0, 1, 2, 2, 2, 1, 2, 2, 2, 1, 2, 2, 2};
    EXPECT_EQ(s.ciclo, generations);
    for (QM_Long first : {1, 5, 9})
        for (QM_Long r = first; r < first + 4; ++r)
            EXPECT_EQ(s.Get(s.alfa, r, 1), s.Get(s.alfa, first, 1));
    EXPECT_NE(s.Get(s.alfa, 1, 1), s.Get(s.alfa, 5, 1));
}

TEST(TreeSkeleton, PositiveAngleLeaderAndSides)
{
    const QM_Long n = 5, c = 3;
    const double angle = 40.0;
    for (unsigned seed : {1u, 2u, 3u, 99u}) {
        std::srand(seed);
        TreeSkeleton s;
        ASSERT_TRUE(TreeGrow(n, c, angle, s));
        // the first-generation leader: 2/3 of the trunk from its top
        EXPECT_DOUBLE_EQ(s.lunghezza[1], 2.0 / 3.0);
        EXPECT_DOUBLE_EQ(s.Get(s.spostamento, 1, 1), 1.0);
        const double a = s.Get(s.alfa, 1, 1);
        EXPECT_GE(a, 350.0 * kDeg);
        EXPECT_LT(a, 370.0 * kDeg);
        // every branch: 2/3 of its parent, sides start on the parent's upper two thirds and
        // keep to their azimuth sector; elevations within 10 degrees of the angle
        std::vector<QM_Long> parents(std::size_t(c + 1), 0);
        std::vector<QM_Long> childIndex(std::size_t(c + 1), 0);
        for (QM_Long r = 1; r < s.rows; ++r) {
            const QM_Long g = QM_Long(s.ciclo[std::size_t(r)]);
            const QM_Long parent = parents[std::size_t(g - 1)];
            const QM_Long j = childIndex[std::size_t(g)]++;
            if (g < c)
                childIndex[std::size_t(g + 1)] = 0;
            parents[std::size_t(g)] = r;
            const double s0 = s.lunghezza[std::size_t(parent)];
            EXPECT_NEAR(s.lunghezza[std::size_t(r)], 2.0 * s0 / 3.0, 1e-15);
            const double p = s.Get(s.spostamento, r, g), b = s.Get(s.beta, r, g), az = s.Get(s.alfa, r, g);
            EXPECT_GE(b, (angle - 10.0) * kDeg - 1e-12);
            EXPECT_LT(b, (angle + 10.0) * kDeg);
            if (j == 0) {
                EXPECT_DOUBLE_EQ(p, s0);
            } else {
                EXPECT_GE(p, s0 / 3.0);
                EXPECT_LT(p, s0);
                const double centre = double(j) * 360.0 / double(n);
                EXPECT_GE(az, (centre - 10.0) * kDeg - 1e-12);
                EXPECT_LT(az, (centre + 10.0) * kDeg);
            }
        }
    }
}

TEST(TreeSkeleton, HangingForm)
{
    const QM_Long n = 7, c = 2;
    const double angle = -17.0;
    std::srand(5);
    TreeSkeleton s;
    ASSERT_TRUE(TreeGrow(n, c, angle, s));
    const QM_Long block = TreeBlockRows(n, 1, c);
    ASSERT_EQ(block, 8);
    EXPECT_DOUBLE_EQ(s.lunghezza[1], 1.0 / 16.0);
    EXPECT_DOUBLE_EQ(s.Get(s.spostamento, 1, 1), 1.0);
    for (QM_Long j = 0; j + 1 < n; ++j) {
        const QM_Long r = 1 + (j + 1) * block;
        EXPECT_NEAR(s.Get(s.spostamento, r, 1), 1.0 / 3.0 + double(j) * (2.0 / 3.0) / double(n - 1), 1e-15) << j;
        EXPECT_NEAR(s.lunghezza[std::size_t(r)], 0.25 - double(j) * (0.25 - 1.0 / 16.0) / double(n - 1), 1e-15);
        // first-generation elevations about the angle itself
        EXPECT_GE(s.Get(s.beta, r, 1), (angle - 10.0) * kDeg - 1e-12);
        EXPECT_LT(s.Get(s.beta, r, 1), (angle + 10.0) * kDeg);
    }
    // falling toward 1/16 without reaching it
    EXPECT_GT(s.lunghezza[std::size_t(1 + (n - 1) * block)], 1.0 / 16.0);
    EXPECT_LT(s.lunghezza[std::size_t(1 + (n - 1) * block)], s.lunghezza[std::size_t(1 + (n - 2) * block)]);
    // second generation: halves of the parent; leaders straight on, the sides at the turned
    // angle and anywhere on the parent's lower two thirds
    for (QM_Long first = 1; first < s.rows; first += block) {
        const double parent = s.lunghezza[std::size_t(first)];
        for (QM_Long k = 1; k < block; ++k) {
            const QM_Long r = first + k;
            EXPECT_EQ(s.ciclo[std::size_t(r)], 2.0);
            EXPECT_DOUBLE_EQ(s.lunghezza[std::size_t(r)], parent / 2.0);
            const double b = s.Get(s.beta, r, 2), p = s.Get(s.spostamento, r, 2);
            if (k == 1) {
                EXPECT_DOUBLE_EQ(b, kPi / 2.0);
                EXPECT_DOUBLE_EQ(p, parent);
            } else {
                EXPECT_GE(b, (-angle - 10.0) * kDeg - 1e-12);
                EXPECT_LT(b, (-angle + 10.0) * kDeg);
                EXPECT_GE(p, 0.0);
                EXPECT_LT(p, 2.0 * parent / 3.0);
            }
        }
    }
}

TEST(TreeSkeleton, BranchFrames)
{
    const double id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    double f[4][4];
    TreeBox box;
    // straight on: the tip above the trunk's top
    AltezzaAlbero(1.0, 0.0, kPi / 2.0, 0.5, id, f, box);
    EXPECT_NEAR(f[2][3], 1.0, 1e-15);
    EXPECT_NEAR(box.maxZ, 1.5, 1e-15);
    EXPECT_NEAR(box.maxX, 0.0, 1e-15);
    // level and turned by 90 degrees: the tip along +y at the height of the start
    TreeBox flat;
    AltezzaAlbero(1.0, kPi / 2.0, 0.0, 2.0, id, f, flat);
    EXPECT_NEAR(flat.maxY, 2.0, 1e-12);
    EXPECT_NEAR(flat.maxZ, 1.0, 1e-12);
    EXPECT_NEAR(flat.minX, 0.0, 1e-12);
    // a branch on that branch: frames compose, so its start lies along the parent's axis
    double g[4][4];
    AltezzaAlbero(2.0, 0.0, kPi / 2.0, 1.0, f, g, flat);
    EXPECT_NEAR(g[1][3], 2.0, 1e-12);
    EXPECT_NEAR(g[2][3], 1.0, 1e-12);
    EXPECT_NEAR(flat.maxY, 3.0, 1e-12);
    // hanging down: the box has no lowest z, the highest stays at 0
    TreeBox down;
    AltezzaAlbero(0.0, 0.0, -kPi / 2.0, 1.0, id, f, down);
    EXPECT_NEAR(down.maxZ, 0.0, 1e-15);
}

TEST(TreeSkeleton, BoxHoldsTheFootAndHeightIsNeverNegative)
{
    for (double angle : {-20.0, -15.0, 20.0, 45.0, 70.0})
        for (unsigned seed = 1; seed <= 20; ++seed) {
            std::srand(seed);
            TreeSkeleton s;
            ASSERT_TRUE(TreeGrow(3, 3, angle, s));
            EXPECT_LE(s.box.minX, 0.0);
            EXPECT_GE(s.box.maxX, 0.0);
            EXPECT_LE(s.box.minY, 0.0);
            EXPECT_GE(s.box.maxY, 0.0);
            EXPECT_GE(s.box.maxZ, 0.0);
            EXPECT_GT(s.box.maxZ, 1.0) << "the first leader's tip is above the trunk";
        }
}

TEST(TreeSkeleton, UniformStaysBelowOne)
{
    std::srand(2024);
    double low = 1.0, high = 0.0, sum = 0.0;
    constexpr int kDraws = 1000000;
    for (int i = 0; i < kDraws; ++i) {
        const double u = TreeUniform();
        low = std::min(low, u);
        high = std::max(high, u);
        sum += u;
    }
    EXPECT_GE(low, 0.0);
    EXPECT_LT(high, 1.0);
    EXPECT_GT(high, 0.999);
    EXPECT_NEAR(sum / kDraws, 0.5, 0.005);
    // the largest value the generator can give still maps below 1
    const double top = kv::kWindowsVariant ? double(RAND_MAX >> 16) * 3.0517578125e-05
                                           : double(RAND_MAX) * 4.656612873077393e-10;
    EXPECT_LT(top, 1.0);
}

TEST(TreeSkeleton, SameSeedSameTree)
{
    TreeSkeleton a, b;
    std::srand(42);
    ASSERT_TRUE(TreeGrow(4, 3, 30.0, a));
    std::srand(42);
    ASSERT_TRUE(TreeGrow(4, 3, 30.0, b));
    EXPECT_EQ(a.alfa, b.alfa);
    EXPECT_EQ(a.spostamento, b.spostamento);
    TreeSkeleton other;
    ASSERT_TRUE(TreeGrow(4, 3, 30.0, other));
    EXPECT_NE(a.alfa, other.alfa);
}

TEST(TreeSkeleton, WrittenIntoTheParameters)
{
    kvtest::AddonSession session;
    using namespace kvtest;
    ParamsGuard params(MakeParams({Real("enne_rami", 0), Real("enne_cicli", 0), Real("angolo", 0),
                                   Real("max_height", 0), RealArray("spostamento", 1, 1, {0}),
                                   RealArray("alfa", 1, 1, {0}), RealArray("beta", 1, 1, {0}),
                                   RealArray("lunghezza", 1, 1, {0}), RealArray("ciclo", 1, 1, {0}),
                                   RealArray("XY_box", 2, 2, {0, 0, 0, 0})}));
    QM_Params p;
    p.Bind(params.h);
    std::srand(9);
    TreeSkeleton s;
    ASSERT_TRUE(TreeGrow(3, 2, 30.0, s));
    ASSERT_TRUE(TreeWriteSkeleton(p, s, 3, 2, 30.0));
    EXPECT_EQ(p.GetRealParam("enne_rami"), 3.0);
    EXPECT_EQ(p.GetRealParam("enne_cicli"), 2.0);
    EXPECT_DOUBLE_EQ(p.GetRealParam("angolo"), 0.5235987755982988);
    EXPECT_EQ(p.GetRealParam("max_height"), s.box.maxZ);
    QM_Long rows = 0, cols = 0;
    p.GetArrayParamDims(QM_String("alfa"), &rows, &cols);
    EXPECT_EQ(rows, 13);
    EXPECT_EQ(cols, 3);
    p.GetArrayParamDims(QM_String("ciclo"), &rows, &cols);
    EXPECT_EQ(rows, 13);
    EXPECT_EQ(cols, 1);
    EXPECT_EQ(p.GetRealArrayParam(QM_String("beta"), 7, 2), s.Get(s.beta, 7, 2));
    EXPECT_EQ(p.GetRealArrayParam(QM_String("lunghezza"), 12, 0), s.lunghezza[12]);
    EXPECT_EQ(p.GetRealArrayParam(QM_String("XY_box"), 0, 0), s.box.minX);
    EXPECT_EQ(p.GetRealArrayParam(QM_String("XY_box"), 1, 1), s.box.maxY);
    p.Bind(nullptr);
}

}  // namespace
