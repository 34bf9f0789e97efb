// The distance filter against a plain pairwise reference, and its edge cases.
#include "BaseFile.h"

#include "AddonSession.h"
#include "ImportFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

SurveyFilePoint P(double x, double y, std::string code = "")
{
    SurveyFilePoint p;
    p.x = x;
    p.y = y;
    p.code = std::move(code);
    return p;
}

// The filter as a pairwise walk: sort, and let each kept point drop the later
// kept ones within d, stopping at the first farther than d in x.
void ReferenceThin(std::vector<SurveyFilePoint>& pts, double d)
{
    std::stable_sort(pts.begin(), pts.end(), [](SurveyFilePoint const& a, SurveyFilePoint const& b) {
        return SurveyFilePoint::SortByX(const_cast<SurveyFilePoint*>(&a), const_cast<SurveyFilePoint*>(&b), nullptr);
    });
    std::vector<bool> kept(pts.size(), true);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        if (!kept[i])
            continue;
        for (std::size_t j = i + 1; j < pts.size() && !(pts[j].x - pts[i].x > d); ++j)
            if (kept[j] && std::fabs(pts[i].x - pts[j].x) <= d && std::fabs(pts[i].y - pts[j].y) <= d)
                kept[j] = false;
    }
    std::vector<SurveyFilePoint> out;
    for (std::size_t i = 0; i < pts.size(); ++i)
        if (kept[i])
            out.push_back(pts[i]);
    pts = out;
}

std::vector<SurveyFilePtsCls> Blocks(std::vector<std::vector<SurveyFilePoint>> const& parts)
{
    std::vector<SurveyFilePtsCls> blocks(parts.size());
    for (std::size_t b = 0; b < parts.size(); ++b)
        for (auto const& p : parts[b])
            blocks[b].AddPoint(p);
    return blocks;
}

template <class Points>
std::vector<std::tuple<double, double, std::string>> Keys(Points const& pts)
{
    std::vector<std::tuple<double, double, std::string>> out;
    for (auto const& p : pts)
        out.emplace_back(p.x, p.y, p.code);
    return out;
}

TEST(ImportFilter, MatchesThePairwiseReferenceAcrossBlockBorders)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(0, 40);
    std::uniform_int_distribution<int> letter(0, 3);
    for (int round = 0; round < 20; ++round) {
        const double d = 0.25 * (1 + round % 6);
        std::vector<std::vector<SurveyFilePoint>> parts(1 + round % 4);
        for (auto& part : parts)
            for (int k = 0; k < 150; ++k)
                part.push_back(P(coord(rng) * 0.25, coord(rng) * 0.25, std::string(1, char('A' + letter(rng)))));
        // The reference: each block thinned, then the merged list once more.
        std::vector<SurveyFilePoint> expected;
        for (auto part : parts) {
            ReferenceThin(part, d);
            expected.insert(expected.end(), part.begin(), part.end());
        }
        if (parts.size() >= 2)
            ReferenceThin(expected, d);

        auto blocks = Blocks(parts);
        SurveyFilePoints got;
        ImportExtent extent;
        ImportFilter(blocks, d, got, extent, nullptr);
        EXPECT_EQ(Keys(got), Keys(expected)) << "round " << round;
        EXPECT_TRUE(blocks.empty());
        ImportExtent want;
        for (auto const& p : expected)
            want.Take(p.x, p.y);
        EXPECT_EQ(extent.xmin, want.xmin);
        EXPECT_EQ(extent.ymax, want.ymax);
    }
}

TEST(ImportFilter, EdgeCases)
{
    struct Case {
        const char* name;
        double d;
        std::vector<std::vector<SurveyFilePoint>> blocks;
        std::vector<std::tuple<double, double, std::string>> kept;
    } const cases[] = {
        {"same place: the code that sorts first stays", 0.1, {{P(1, 1, "B"), P(1, 1, "A")}}, {{1, 1, "A"}}},
        {"exactly d apart: the later goes", 0.5, {{P(0, 0), P(0.5, 0.5)}}, {{0, 0, ""}}},
        {"d + 0.001 apart in x: both stay", 0.5, {{P(0, 0), P(0.501, 0.5)}}, {{0, 0, ""}, {0.501, 0.5, ""}}},
        {"close in x, far in y: both stay", 0.5, {{P(0, 0), P(0.1, 3)}}, {{0, 0, ""}, {0.1, 3, ""}}},
        {"a dropped point drops nothing", 1, {{P(0, 0), P(1, 0), P(2, 0)}}, {{0, 0, ""}, {2, 0, ""}}},
        {"close points in two blocks meet in the merged pass", 0.1, {{P(5, 5)}, {P(5.05, 5)}}, {{5, 5, ""}}},
        {"distance 0 keeps everything in block order", 0, {{P(2, 0), P(2, 0)}, {P(1, 0)}},
         {{2, 0, ""}, {2, 0, ""}, {1, 0, ""}}},
    };
    for (auto const& c : cases) {
        auto blocks = Blocks(c.blocks);
        SurveyFilePoints got;
        ImportExtent extent;
        ImportFilter(blocks, c.d, got, extent, nullptr);
        EXPECT_EQ(Keys(got), c.kept) << c.name;
    }
}

TEST(ImportFilter, ExtentIsComputedAnewOnlyAfterADrop)
{
    const ImportExtent given{-100, -100, 100, 100};
    auto keep = Blocks({{P(0, 0), P(5, 5)}});
    SurveyFilePoints got;
    ImportExtent extent = given;
    ImportFilter(keep, 0.1, got, extent, nullptr);
    EXPECT_EQ(extent.xmin, -100);
    EXPECT_EQ(extent.ymax, 100);

    auto drop = Blocks({{P(0, 0), P(5, 5), P(5.05, 5)}});
    extent = given;
    ImportFilter(drop, 0.1, got, extent, nullptr);
    EXPECT_EQ(extent.xmin, 0);
    EXPECT_EQ(extent.ymin, 0);
    EXPECT_EQ(extent.xmax, 5);
    EXPECT_EQ(extent.ymax, 5);
}

// Readings of more points than the filter writes in one part, with points dropped: the
// extent is that of the points kept taken one by one, zeros of both signs included.
TEST(ImportFilter, ExtentAfterADropIsThatOfEveryPointKept)
{
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> coord(1, 800);
    for (std::size_t nBlocks : {std::size_t(1), std::size_t(2)}) {
        std::vector<std::vector<SurveyFilePoint>> parts(nBlocks);
        for (auto& part : parts)
            for (int k = 0; k < 130000 / int(nBlocks); ++k)
                part.push_back(P(coord(rng) * 0.5, coord(rng) * 0.5));
        // Zeros of both signs where the extent starts: the first one taken stays.
        parts[0][0] = P(-0.0, 0.0);
        parts.back().push_back(P(0.0, 300.25));
        parts.back().push_back(P(300.25, -0.0));
        auto blocks = Blocks(parts);
        SurveyFilePoints got;
        ImportExtent extent;
        ImportFilter(blocks, 0.75, got, extent, nullptr, 4);
        ASSERT_LT(got.size(), std::size_t(130003));
        ImportExtent want;
        for (auto const& p : got)
            want.Take(p.x, p.y);
        for (auto [a, b] : {std::pair{extent.xmin, want.xmin}, std::pair{extent.ymin, want.ymin},
                            std::pair{extent.xmax, want.xmax}, std::pair{extent.ymax, want.ymax}}) {
            EXPECT_EQ(a, b) << nBlocks;
            EXPECT_EQ(std::signbit(a), std::signbit(b)) << nBlocks;
        }
    }
}

TEST(ImportFilter, SortByXTiesOnTheCode)
{
    auto a = P(1, 0, "A"), b = P(1 + 5e-8, 0, "B"), c = P(2, 0, "A");
    EXPECT_TRUE(SurveyFilePoint::SortByX(&a, &b, nullptr));
    EXPECT_FALSE(SurveyFilePoint::SortByX(&b, &a, nullptr));
    EXPECT_TRUE(SurveyFilePoint::SortByX(&b, &c, nullptr));
    EXPECT_FALSE(SurveyFilePoint::SortByX(&c, &a, nullptr));
    auto late = P(1 + 5e-8, 0, "A"), early = P(1, 0, "B");
    EXPECT_TRUE(SurveyFilePoint::SortByX(&late, &early, nullptr));  // the code decides within 1e-7
}

}  // namespace

namespace {

// Every field of the points, the comment naming each point.
template <class Points>
std::vector<std::tuple<double, double, double, std::string, std::string>> Whole(Points const& pts)
{
    std::vector<std::tuple<double, double, double, std::string, std::string>> out;
    for (auto const& p : pts)
        out.emplace_back(p.x, p.y, p.z, p.code, p.comment);
    return out;
}

struct Spread {
    const char* name;
    std::vector<double> xs;  // the x values to draw from
    double yStep;
    std::vector<std::string> codes;
    int blocks;
    int perBlock;
};

TEST(ImportFilter, MatchesThePairwiseReferenceForAnyValuesAndCodes)
{
    const Spread spreads[] = {
        {"x within the code tolerance of each other", {0, 4e-8, 9e-8, 1.3e-7, 0.5, 0.5 + 6e-8}, 0.125, {"A", "B", "C"}, 3, 120},
        {"codes past eight bytes with one prefix",
         {0, 0.5, 1},
         0.125,
         {"ABCDEFGH", "ABCDEFGHx", "ABCDEFGHa", "ABCDEFGHxx", "ABCDEFG", "B"},
         3,
         400},
        {"codes with NUL bytes", {0, 0.25}, 0.125, {"A", std::string("A\0", 2), std::string("A\0\0", 3), "", "A\x01"}, 2, 300},
        {"zero of both signs", {-0.0, 0.0, 1}, 0.125, {"P", "Q"}, 2, 200},
        {"negative x", {-3, -2.5, -2, 0, 2}, 0.25, {"K"}, 4, 300},
        {"y spread far beyond d", {0, 0.05, 0.1}, 1e9, {"A", "B"}, 2, 300},
        {"many points in one block", {0, 0.5, 1, 1.5, 2, 2.5}, 0.125, {"P1", "P2", "P10", "Q"}, 1, 70000},
        {"x differing in most of their bits, codes in several bytes",
         {500123.456, 500123.891, 500124.337, 6600000.001, -12.003, 0.0015},
         0.125,
         {"P1", "P22", "K9", "P1x", "P22\x7f"},
         2,
         400},
        // The order then rests on the codes' bits as much as on the x's.
        {"x differing in one bit, many codes", {1.0, 1.5}, 0.125, {"A", "B", "C", "D", "AB", "BA", "Z9"}, 2, 700},
        {"one x, codes alone", {2.0}, 0.125, {"Q", "R", "S", "QQ", "RS"}, 1, 900},
    };
    std::mt19937 rng(13);
    int id = 0;
    for (auto const& spread : spreads) {
        // Steps and distances that are binary fractions: no difference rounds to d.
        for (double d : {0.125, 0.375, 2e-7}) {
            std::uniform_int_distribution<std::size_t> xPick(0, spread.xs.size() - 1), codePick(0, spread.codes.size() - 1);
            std::uniform_int_distribution<int> yPick(0, 60);
            std::vector<std::vector<SurveyFilePoint>> parts(std::size_t(spread.blocks));
            for (auto& part : parts)
                for (int k = 0; k < spread.perBlock; ++k) {
                    SurveyFilePoint p = P(spread.xs[xPick(rng)], yPick(rng) * spread.yStep, spread.codes[codePick(rng)]);
                    p.z = k;
                    p.comment = std::to_string(id++);
                    part.push_back(p);
                }
            std::vector<SurveyFilePoint> expected;
            for (auto part : parts) {
                ReferenceThin(part, d);
                expected.insert(expected.end(), part.begin(), part.end());
            }
            if (parts.size() >= 2)
                ReferenceThin(expected, d);
            auto blocks = Blocks(parts);
            SurveyFilePoints got;
            ImportExtent extent;
            ImportFilter(blocks, d, got, extent, nullptr);
            EXPECT_EQ(Whole(got), Whole(expected)) << spread.name << ", d " << d;
        }
    }
}

TEST(ImportFilter, BlocksNearOrApartAtTheirBorders)
{
    // Two blocks of one square each, the second beyond the first in x or in y by a
    // gap just within, at and just beyond d, and a third far away: the merged
    // pass finds exactly the pairs the reference finds.
    for (int axis = 0; axis < 2; ++axis)
        for (double d : {0.125, 0.375})
            for (double gap : {d - 1.0 / 64, d, d + 1.0 / 64, 3 * d, 0.0}) {
                std::vector<std::vector<SurveyFilePoint>> parts(3);
                for (int i = 0; i <= 4; ++i)
                    for (int j = 0; j <= 4; ++j) {
                        const double u = 0.25 * i, v = 0.25 * j;
                        parts[0].push_back(P(u, v, "A"));
                        parts[1].push_back(axis == 0 ? P(1 + gap + u, v * 0.5, "B") : P(u * 0.5, 1 + gap + v, "B"));
                        parts[2].push_back(P(100 + u, -50 + v, "C"));
                    }
                std::vector<SurveyFilePoint> expected;
                for (auto part : parts) {
                    ReferenceThin(part, d);
                    expected.insert(expected.end(), part.begin(), part.end());
                }
                ReferenceThin(expected, d);
                auto blocks = Blocks(parts);
                SurveyFilePoints got;
                ImportExtent extent;
                ImportFilter(blocks, d, got, extent, nullptr);
                EXPECT_EQ(Keys(got), Keys(expected)) << "axis " << axis << ", d " << d << ", gap " << gap;
            }
}

TEST(ImportFilter, DistancesThatFilterNothingKeepTheSortedOrder)
{
    // A negative or not-a-number distance drops nothing but still sorts, as the pairwise walk does.
    for (double d : {-1.0, std::nan("")}) {
        std::vector<std::vector<SurveyFilePoint>> parts = {{P(2, 0, "B"), P(1, 0, "A"), P(1, 0, "A")}, {P(0, 5, "C")}};
        std::vector<SurveyFilePoint> expected;
        for (auto part : parts) {
            ReferenceThin(part, d);
            expected.insert(expected.end(), part.begin(), part.end());
        }
        ReferenceThin(expected, d);
        auto blocks = Blocks(parts);
        SurveyFilePoints got;
        ImportExtent extent;
        ImportFilter(blocks, d, got, extent, nullptr);
        EXPECT_EQ(Keys(got), Keys(expected)) << d;
        EXPECT_EQ(got.size(), 4u) << d;
    }
}

// One block, the common reading: every point's code (short, long or holding a NUL) and
// comment reach the result with it, in the pairwise walk's order, and the phase takes its one
// step; with more blocks the merged pass takes one more.
TEST(ImportFilter, OneBlockKeepsCodesCommentsAndSteps)
{
    kvtest::AddonSession session;  // the phase's title is a text of the add-on's resources
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coord(0, 60);
    const std::vector<std::string> codes = {"", "A", "BCDE", "LONGER", std::string("N\0L", 3), "BCD"};
    for (int blocksWanted : {1, 2}) {
        auto parts = std::vector<std::vector<SurveyFilePoint>>(std::size_t(blocksWanted));
        int serial = 0;
        for (auto& part : parts)
            for (int k = 0; k < 400; ++k) {
                SurveyFilePoint p = P(coord(rng) * 0.07, coord(rng) * 0.07, codes[std::size_t(rng() % codes.size())]);
                p.z = serial;
                p.comment = serial % 3 ? "c" + std::to_string(serial) : "";
                ++serial;
                part.push_back(p);
            }
        std::vector<SurveyFilePoint> expected;
        for (auto part : parts) {
            ReferenceThin(part, 0.1);
            expected.insert(expected.end(), part.begin(), part.end());
        }
        if (parts.size() >= 2)
            ReferenceThin(expected, 0.1);
        ASSERT_LT(expected.size(), std::size_t(400 * blocksWanted)) << "the points must come near enough to drop";

        auto blocks = Blocks(parts);
        SurveyFilePoints got;
        ImportExtent extent;
        kvtest::CountingProgress progress;
        ImportFilter(blocks, 0.1, got, extent, &progress);
        ASSERT_EQ(got.size(), expected.size()) << blocksWanted;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, expected[i].x) << i;
            EXPECT_EQ(got[i].y, expected[i].y) << i;
            EXPECT_EQ(got[i].z, expected[i].z) << i;
            EXPECT_EQ(got[i].code, expected[i].code) << i;
            EXPECT_EQ(got[i].comment, expected[i].comment) << i;
        }
        ASSERT_EQ(progress.maxima.size(), 1u);
        const int steps = blocksWanted >= 2 ? blocksWanted + 1 : blocksWanted;
        EXPECT_EQ(progress.maxima[0], steps);
        // The phase's own steps, and the one ImportFilter takes when it is done.
        EXPECT_EQ(progress.steps, std::int64_t(blocksWanted) + 1);
    }
}

// A reading of one block walked by several workers, each on a strip of the x order, keeps
// exactly the points one worker keeps, in the same order: close points straddle the strips'
// borders, chains of points each within d of the one before carry a change at a border on
// through the strip, strips come narrower than d, and columns share one x.
TEST(ImportFilter, StripsOfOneBlockKeepWhatOneWalkKeeps)
{
    struct Case {
        const char* name;
        bool reference;  // small windows: checked against the pairwise walk too
        std::function<SurveyFilePoint(std::size_t, std::mt19937&)> point;
        std::size_t count;
    };
    const double d = 0.1;
    const Case cases[] = {
        {"survey with close pairs", true,
         [](std::size_t k, std::mt19937& rng) {
             std::uniform_real_distribution<double> u(0, 1);
             // A grid of 0.3 m, jittered, every third point a twin up to 0.14 m away.
             const std::size_t at = k / 3 * 3;
             double x = 0.3 * double(at / 1000) + 0.05 * u(rng), y = 0.3 * double(at % 1000) + 0.05 * u(rng);
             if (k % 3 != 0) {
                 x += 0.14 * u(rng);
                 y += 0.14 * u(rng) - 0.07;
             }
             return P(x, y, "S");
         },
         60000},
        {"chains along x", true,
         [](std::size_t k, std::mt19937&) {
             // Rows of points 0.09 apart: each row keeps every second point, so a strip
             // that starts mid-row keeps the others until the walk again.
             return P(0.09 * double(k / 200), 0.5 * double(k % 200) + 0.01 * double(k / 200 % 7), "C");
         },
         50000},
        {"strips narrower than d", false,
         [](std::size_t, std::mt19937& rng) {
             std::uniform_real_distribution<double> x(0, 0.25), y(0, 300);
             return P(x(rng), y(rng), "N");
         },
         30000},
        {"columns of one x", false,
         [](std::size_t k, std::mt19937& rng) {
             std::uniform_real_distribution<double> y(0, 400);
             return P(0.05 * double(k / 5000), y(rng), k % 2 ? "B" : "A");
         },
         40000},
    };
    for (auto const& c : cases) {
        std::mt19937 rng(5);
        std::vector<SurveyFilePoint> pts;
        for (std::size_t k = 0; k < c.count; ++k) {
            pts.push_back(c.point(k, rng));
            pts.back().z = double(k);
        }
        std::shuffle(pts.begin(), pts.end(), rng);
        const auto thin = [&](unsigned workers) {
            auto blocks = Blocks({pts});
            SurveyFilePoints got;
            ImportExtent extent;
            ImportFilter(blocks, d, got, extent, nullptr, workers);
            std::vector<std::tuple<double, double, double, std::string>> out;
            for (auto const& p : got)
                out.emplace_back(p.x, p.y, p.z, std::string(p.code));
            return out;
        };
        const auto one = thin(1);
        ASSERT_LT(one.size(), pts.size()) << c.name << ": the filter must drop points";
        if (c.reference) {
            auto expected = pts;
            ReferenceThin(expected, d);
            std::vector<std::tuple<double, double, double, std::string>> want;
            for (auto const& p : expected)
                want.emplace_back(p.x, p.y, p.z, std::string(p.code));
            ASSERT_EQ(one, want) << c.name;
        }
        for (unsigned workers : {2u, 3u, 8u})
            EXPECT_EQ(thin(workers), one) << c.name << ", " << workers << " workers";
    }
}

}  // namespace
