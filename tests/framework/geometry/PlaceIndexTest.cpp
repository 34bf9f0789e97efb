// Looking places up by position.
#include "QM_Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

std::vector<std::size_t> NearByPass(std::vector<API_Coord> const& places, API_Coord const& at)
{
    std::vector<std::size_t> out;
    for (std::size_t k = 0; k < places.size(); ++k)
        if (QM_Coincide(at, places[k]))
            out.push_back(k);
    return out;
}

// Survey coordinates on a grid with repeats and neighbours just inside and just outside the
// tolerance, some sharing an x or a y, and a few places off the number line: every lookup
// finds what a pass over all of them finds, in index order.
TEST(QM_PlaceIndex, FindsWhatAPassOverEveryPlaceFinds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const double offsets[] = {0, 5e-8, -9e-8, 9.9e-8, 1e-7, -1e-7, 1.5e-7, 1e-3};
    for (const double base : {0.0, 6.6e5, -4.2e6, 1e9}) {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> cell(0, 5), offset(0, 7);
        std::vector<API_Coord> places;
        for (int n = 0; n < 400; ++n)
            places.push_back({base + cell(random) + offsets[offset(random)], cell(random) - 3 + offsets[offset(random)]});
        places.push_back({nan, 1});
        places.push_back({base + 1, inf});
        places.push_back({-inf, -inf});
        const QM_PlaceIndex index(places);
        ASSERT_EQ(index.size(), places.size());
        std::vector<std::size_t> near;
        for (int q = 0; q < 300; ++q) {
            const API_Coord at{base + cell(random) + offsets[offset(random)], cell(random) - 3 + offsets[offset(random)]};
            const std::vector<std::size_t> expected = NearByPass(places, at);
            index.Near(at, near);
            EXPECT_EQ(near, expected) << base << " " << at.x << " " << at.y;
            EXPECT_EQ(index.First(at), expected.empty() ? QM_PlaceIndex::npos : expected.front());
        }
        for (const API_Coord at : {API_Coord{nan, 1}, API_Coord{base + 1, inf}, API_Coord{-inf, -inf}}) {
            EXPECT_EQ(index.First(at), QM_PlaceIndex::npos);
            index.Near(at, near);
            EXPECT_TRUE(near.empty());
        }
    }
}

TEST(QM_PlaceIndex, NoPlacesFindsNothing)
{
    const QM_PlaceIndex index({});
    EXPECT_EQ(index.First({0, 0}), QM_PlaceIndex::npos);
}

}  // namespace
