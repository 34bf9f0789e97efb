// Status-coded points to and from the flat double arrays, in both layouts and variants.
#include "QM_Coords.h"

#include "API/HostErrors.h"
#include "Session.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

QM_List<double> Doubles(const std::vector<double>& v)
{
    QM_List<double> l;
    for (double d : v)
        l.AddData(d, -1);
    return l;
}

std::vector<double> Values(const QM_List<double>& l)
{
    return std::vector<double>(*l.handle, *l.handle + l.count);
}

TEST(QM_Coords, StatusIsTheVariantLong)
{
    EXPECT_EQ(sizeof(QM_CoordLong::status), kv::kWindowsVariant ? 4u : 8u);
    EXPECT_EQ(sizeof(QM_Coord3DLong::status), kv::kWindowsVariant ? 4u : 8u);
}

TEST(QM_Coords, DoublesTo2DPoints)
{
    struct Case {
        const char* name;
        std::vector<double> in;
        bool interleaved;
        std::vector<QM_CoordLong> expected;
    };
    const Case cases[] = {
        {"seven doubles give two points", {1, 2, 3, 4, 5, 6, 7}, true, {{{1, 2}, 3}, {{4, 5}, 6}}},
        {"two doubles give none", {1, 2}, true, {}},
        {"three give one", {1, 2, 15}, true, {{{1, 2}, 15}}},
        {"blocked", {10, 11, 20, 21, 30, 31}, false, {{{10, 20}, 30}, {{11, 21}, 31}}},
        {"blocked ignores the tail", {10, 20, 30, 99}, false, {{{10, 20}, 30}}},
        {"truncation toward zero", {0, 0, 2.9, 0, 0, -1.5, 0, 0, -1.0}, true, {{{0, 0}, 2}, {{0, 0}, -1}, {{0, 0}, -1}}},
    };
    kvhost::Session s;
    for (const Case& c : cases) {
        QM_List<double> d = Doubles(c.in);
        QM_List<QM_CoordLong> pts;
        pts.AddData({{-7, -7}, 123}, -1);  // not cleared first
        QM_List_DoubleToCoordLong(d, pts, c.interleaved);
        ASSERT_EQ(pts.count, QM_Long(c.expected.size()) + 1) << c.name;
        EXPECT_EQ((*pts.handle)[0].status, 123) << c.name;
        for (std::size_t k = 0; k < c.expected.size(); ++k) {
            const QM_CoordLong& p = (*pts.handle)[k + 1];
            EXPECT_EQ(p.coord.x, c.expected[k].coord.x) << c.name << " " << k;
            EXPECT_EQ(p.coord.y, c.expected[k].coord.y) << c.name << " " << k;
            EXPECT_EQ(p.status, c.expected[k].status) << c.name << " " << k;
        }
        EXPECT_EQ(Values(d), c.in) << c.name;  // the source is unchanged
    }
}

TEST(QM_Coords, DoublesTo3DPoints)
{
    struct Case {
        const char* name;
        std::vector<double> in;
        bool interleaved, statusBeforeZ;
        std::vector<QM_Coord3DLong> expected;
    };
    const Case cases[] = {
        {"interleaved status before z", {1, 2, 900, 5}, true, true, {{{1, 2, 5}, 900}}},
        {"interleaved z first", {1, 2, 5, 900}, true, false, {{{1, 2, 5}, 900}}},
        {"blocked status before z", {1, 2, 3, 4, 15, 16, 7, 8}, false, true, {{{1, 3, 7}, 15}, {{2, 4, 8}, 16}}},
        {"blocked z first", {1, 2, 3, 4, 7, 8, 15, 16}, false, false, {{{1, 3, 7}, 15}, {{2, 4, 8}, 16}}},
        {"too few", {1, 2, 3}, true, true, {}},
    };
    kvhost::Session s;
    for (const Case& c : cases) {
        QM_List<double> d = Doubles(c.in);
        QM_List<QM_Coord3DLong> pts;
        QM_List_DoubleToCoord3DLong(d, pts, c.interleaved, c.statusBeforeZ);
        ASSERT_EQ(pts.count, QM_Long(c.expected.size())) << c.name;
        for (std::size_t k = 0; k < c.expected.size(); ++k) {
            const QM_Coord3DLong& p = (*pts.handle)[k];
            EXPECT_EQ(p.coord.x, c.expected[k].coord.x) << c.name;
            EXPECT_EQ(p.coord.y, c.expected[k].coord.y) << c.name;
            EXPECT_EQ(p.coord.z, c.expected[k].coord.z) << c.name;
            EXPECT_EQ(p.status, c.expected[k].status) << c.name;
        }
    }
}

TEST(QM_Coords, PointsToDoublesInEveryLayout)
{
    kvhost::Session s;
    QM_List<QM_CoordLong> p2;
    p2.AddData({{1, 2}, 15}, -1);
    p2.AddData({{3, 4}, -1}, -1);
    QM_List<double> d;
    QM_List_CoordLongToDouble(p2, d, true);
    EXPECT_EQ(Values(d), (std::vector<double>{1, 2, 15, 3, 4, -1}));
    QM_List_CoordLongToDouble(p2, d, false);  // appended after the first set
    EXPECT_EQ(Values(d), (std::vector<double>{1, 2, 15, 3, 4, -1, 1, 3, 2, 4, 15, -1}));

    QM_List<QM_Coord3DLong> p3;
    p3.AddData({{1, 2, 3}, 900}, -1);
    p3.AddData({{4, 5, 6}, 3015}, -1);
    struct Case {
        bool interleaved, statusBeforeZ;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {true, false, {1, 2, 3, 900, 4, 5, 6, 3015}},
        {true, true, {1, 2, 900, 3, 4, 5, 3015, 6}},
        {false, false, {1, 4, 2, 5, 3, 6, 900, 3015}},
        {false, true, {1, 4, 2, 5, 900, 3015, 3, 6}},
    };
    for (const Case& c : cases) {
        QM_List<double> out;
        QM_List_Coord3DLongToDouble(p3, out, c.interleaved, c.statusBeforeZ);
        EXPECT_EQ(Values(out), c.expected) << c.interleaved << c.statusBeforeZ;
        // And back.
        QM_List<QM_Coord3DLong> back;
        QM_List_DoubleToCoord3DLong(out, back, c.interleaved, c.statusBeforeZ);
        ASSERT_EQ(back.count, 2);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ((*back.handle)[k].coord.z, (*p3.handle)[k].coord.z);
            EXPECT_EQ((*back.handle)[k].status, (*p3.handle)[k].status);
        }
    }
    QM_List<QM_CoordLong> none;
    QM_List<double> untouched = Doubles({8});
    QM_List_CoordLongToDouble(none, untouched, true);
    EXPECT_EQ(Values(untouched), (std::vector<double>{8}));
}

TEST(QM_Coords, LargestStatusOfTheVariantSurvivesTheRoundTrip)
{
    kvhost::Session s;
    // Exactly representable as a double in both variants.
    const QM_Long big = kv::kWindowsVariant ? QM_Long(2147483647) : QM_Long(1) << 52;
    QM_List<QM_CoordLong> pts;
    pts.AddData({{0, 0}, big}, -1);
    pts.AddData({{0, 0}, -big}, -1);
    QM_List<double> d;
    QM_List_CoordLongToDouble(pts, d, true);
    QM_List<QM_CoordLong> back;
    QM_List_DoubleToCoordLong(d, back, true);
    ASSERT_EQ(back.count, 2);
    EXPECT_EQ((*back.handle)[0].status, big);
    EXPECT_EQ((*back.handle)[1].status, -big);
}

TEST(QM_Coords, StatusOutsideTheRangeIsClamped)
{
    kvhost::Session s;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QM_List<double> d = Doubles({0, 0, 1e300, 0, 0, -1e300, 0, 0, nan, 0, 0, 3e9});
    QM_List<QM_CoordLong> pts;
    QM_List_DoubleToCoordLong(d, pts, true);
    ASSERT_EQ(pts.count, 4);
    EXPECT_EQ((*pts.handle)[0].status, std::numeric_limits<QM_Long>::max());
    EXPECT_EQ((*pts.handle)[1].status, std::numeric_limits<QM_Long>::min());
    EXPECT_EQ((*pts.handle)[2].status, 0);
    EXPECT_EQ((*pts.handle)[3].status, kv::kWindowsVariant ? QM_Long(2147483647) : QM_Long(3000000000LL));
}

TEST(QM_Coords, ToHostCoordinates)
{
    kvhost::Session s;
    QM_List<QM_Coord3DLong> pts;
    for (int k = 0; k < 3; ++k)
        pts.AddData({{double(k), double(k + 10), double(k + 20)}, 15}, -1);
    QM_List<API_Coord3D> host;
    host.SetSize(5, false);
    QM_List_Coord3DLongToAPICoord3D(pts, host);
    ASSERT_EQ(host.count, 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ((*host.handle)[k].x, k);
        EXPECT_EQ((*host.handle)[k].y, k + 10);
        EXPECT_EQ((*host.handle)[k].z, k + 20);
    }
    QM_List<QM_Coord3DLong> none;
    QM_List_Coord3DLongToAPICoord3D(none, host);
    EXPECT_EQ(host.count, 3);

    // Out of host memory: the host list ends empty and nothing is written.
    s.FailNext("BMReallocHandle", ErrMemoryFull);
    QM_List_Coord3DLongToAPICoord3D(pts, host);
    EXPECT_EQ(host.count, 0);
    EXPECT_EQ(host.handle, nullptr);
}

TEST(QM_Coords, RefusedGrowthEmptiesTheDestination)
{
    kvhost::Session s;
    QM_List<double> d = Doubles({1, 2, 3, 4, 5, 6});
    QM_List<QM_CoordLong> pts;
    s.FailNext("BMReallocHandle", ErrMemoryFull);
    QM_List_DoubleToCoordLong(d, pts, true);
    EXPECT_EQ(pts.count, 0);
    EXPECT_EQ(pts.handle, nullptr);
}

}  // namespace
