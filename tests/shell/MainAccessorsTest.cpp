// The settings store's by-index accessors, driven by the table of every (entity, index) pair.
#include "Main.h"
#include "ObjectLP.h"
#include "QmText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

enum class T { S, L, D, X };  // short, long, double, text

struct Row {
    Entities e;
    short i;
    T t;
};

// Every field the store addresses, with its type.
std::vector<Row> Table()
{
    std::vector<Row> rows;
    auto add = [&](Entities e, std::initializer_list<short> idx, T t) {
        for (short i : idx)
            rows.push_back({e, i, t});
    };
    add(Entity_Global, {0, 1, 2, 3, 7, 12, 13, 14}, T::S);
    if (kv::kHasRailway)
        add(Entity_Global, {15}, T::S);  // the railway's placement
    add(Entity_Global, {4, 5, 6, 8, 9}, T::D);
    add(Entity_Global, {10, 11}, T::X);
    add(Entity_Point, {0, 1}, T::S);
    add(Entity_Point, {2, 4}, T::X);
    add(Entity_Point, {3}, T::L);
    add(Entity_Point, {5}, T::D);
    add(Entity_Constraint, {0, 1, 2}, T::S);
    add(Entity_Outline, {0, 1, 2, 3, 4, 5}, T::S);
    add(Entity_Outline, {6}, T::X);
    add(Entity_Terrain, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18}, T::S);
    add(Entity_Terrain, {12}, T::X);
    add(Entity_ContourLine, {0, 1, 2, 14, 15, 16, 17}, T::D);
    add(Entity_ContourLine, {3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 22, 23, 24, 25, 26}, T::S);
    add(Entity_ContourLine, {11}, T::L);
    add(Entity_Road, {0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, T::S);
    add(Entity_Road, {1, 2, 3, 4, 16, 17}, T::D);
    add(Entity_Road, {5}, T::X);
    add(Entity_Plateau, {0, 2, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16}, T::S);
    add(Entity_Plateau, {1, 3, 4, 9, 17, 18}, T::D);
    add(Entity_Plateau, {5}, T::X);
    add(Entity_Paint, {0, 1, 4, 5}, T::S);
    add(Entity_Paint, {2}, T::X);
    add(Entity_Paint, {3}, T::D);
    add(Entity_Building, {0, 1, 2, 4, 5, 6, 7, 8, 9, 12}, T::S);
    add(Entity_Building, {3, 11, 13}, T::D);
    add(Entity_Building, {10}, T::X);
    add(Entity_Wall, {0, 1, 4, 5, 6, 7, 8, 11}, T::S);
    add(Entity_Wall, {2, 10}, T::D);
    add(Entity_Wall, {3, 9}, T::X);
    add(Entity_SideWalk, {0, 2, 3, 4, 5, 7, 8, 9, 10}, T::S);
    add(Entity_SideWalk, {1}, T::X);
    add(Entity_Basin, {0, 1, 2, 3, 4, 5, 6, 7, 8}, T::S);
    add(Entity_Basin, {9}, T::X);
    add(Entity_Basin, {10}, T::D);
    for (Entities m : {Entity_LevelMarker, Entity_PointMarker}) {
        add(m, {0, 1, 2, 4, 6, 9, 10, 11, 12, 15}, T::S);
        add(m, {3, 5, 8, 13, 14}, T::D);
        add(m, {7}, T::X);
    }
    add(Entity_Obstacle, {0, 1, 2}, T::D);
    add(Entity_Obstacle, {3, 4, 5, 6, 7, 8, 9, 11}, T::S);
    add(Entity_Obstacle, {10}, T::X);
    add(Entity_Section, {0, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16}, T::S);
    add(Entity_Section, {1, 10}, T::D);
    add(Entity_Section, {9}, T::X);
    add(Entity_SlopeRange, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 20, 21, 22, 23, 24}, T::S);
    add(Entity_SlopeRange, {14, 19}, T::D);
    add(Entity_SlopeRange, {15, 16, 17, 18}, T::X);
    add(Entity_Bridge, {0, 1, 2, 3, 6, 7, 8, 9, 10, 13, 14, 19, 20}, T::S);
    add(Entity_Bridge, {4, 12, 15, 16, 17, 18}, T::D);
    add(Entity_Bridge, {5, 11}, T::X);
    return rows;
}

// A value of the row's own type that differs per row.
std::string Read(Main const& m, Entities e, short i, T t)
{
    switch (t) {
    case T::S: return std::to_string(m.GetShrt(e, i));
    case T::L: return std::to_string(m.GetLng(e, i));
    case T::D: return std::to_string(m.GetDbl(e, i));
    case T::X: return kvtest::Utf8(m.GetStr(e, i));
    }
    return {};
}

void Write(Main& m, Entities e, short i, T t, int k)
{
    switch (t) {
    case T::S: m.SetShrt(e, i, short(100 + k)); break;
    case T::L: m.SetLng(e, i, QM_Long(1000 + k)); break;
    case T::D: m.SetDbl(e, i, 0.5 + k); break;
    case T::X: m.SetStr(e, i, QM_String(("s" + std::to_string(k)).c_str())); break;
    }
}

std::string Expected(T t, int k)
{
    switch (t) {
    case T::S: return std::to_string(100 + k);
    case T::L: return std::to_string(1000 + k);
    case T::D: return std::to_string(0.5 + k);
    case T::X: return "s" + std::to_string(k);
    }
    return {};
}

std::string Zero(T t)
{
    return t == T::X ? std::string() : t == T::D ? std::to_string(0.0) : "0";
}

std::vector<std::string> Snapshot(Main const& m, std::vector<Row> const& rows)
{
    std::vector<std::string> v;
    for (Row const& r : rows)
        v.push_back(Read(m, r.e, r.i, r.t));
    return v;
}

bool InTable(std::vector<Row> const& rows, Entities e, short i, T t)
{
    for (Row const& r : rows)
        if (r.e == e && r.i == i && r.t == t)
            return true;
    return false;
}

bool Shared(Entities a, Entities b)
{
    auto marker = [](Entities x) { return x == Entity_LevelMarker || x == Entity_PointMarker; };
    return a == b || (marker(a) && marker(b));
}

TEST(MainAccessors, EveryPairReadsBackWhatItsOwnTypeSet)
{
    auto m = std::make_unique<Main>();
    const auto rows = Table();
    for (size_t k = 0; k < rows.size(); ++k)
        Write(*m, rows[k].e, rows[k].i, rows[k].t, int(k));
    for (size_t k = 0; k < rows.size(); ++k) {
        const Row& r = rows[k];
        // the markers' second entity overwrote the first one's values
        size_t last = k;
        for (size_t j = 0; j < rows.size(); ++j)
            if (Shared(rows[j].e, r.e) && rows[j].i == r.i && rows[j].t == r.t)
                last = j;
        EXPECT_EQ(Read(*m, r.e, r.i, r.t), Expected(r.t, int(last))) << "entity " << r.e << " index " << r.i;
    }
}

TEST(MainAccessors, OtherTypesAndIndexesReadZeroAndSetNothing)
{
    auto m = std::make_unique<Main>();
    const auto rows = Table();
    for (size_t k = 0; k < rows.size(); ++k)
        Write(*m, rows[k].e, rows[k].i, rows[k].t, int(k));
    const auto before = Snapshot(*m, rows);
    std::vector<Entities> entities;
    for (int e = 0; e <= 23; ++e)
        if (e != Entity_Railway || !kv::kHasRailway)
            entities.push_back(Entities(e));
    for (Entities e : entities)
        for (short i = -1; i <= 30; ++i)
            for (T t : {T::S, T::L, T::D, T::X}) {
                if (InTable(rows, e, i, t))
                    continue;
                EXPECT_EQ(Read(*m, e, i, t), Zero(t)) << "entity " << e << " index " << i;
                Write(*m, e, i, t, 7777);
            }
    EXPECT_EQ(Snapshot(*m, rows), before);
}

TEST(MainAccessors, ConstructionValues)
{
    auto m = std::make_unique<Main>();
    for (Row const& r : Table()) {
        std::string want = Zero(r.t);
        if (r.e == Entity_Global && (r.i == 12 || r.i == 13))
            want = "1";
        if (r.e == Entity_Global && (r.i == 14 || r.i == 15))
            want = "2";
        if (r.e == Entity_SlopeRange && r.i == 24)
            want = "1";
        EXPECT_EQ(Read(*m, r.e, r.i, r.t), want) << "entity " << r.e << " index " << r.i;
    }
    EXPECT_EQ(m->selectionCount, 0);
    EXPECT_EQ(m->editCount, 0);
    EXPECT_EQ(gOffset.x, 0);
    EXPECT_EQ(gOffset.y, 0);
}

TEST(MainAccessors, MarkersShareOneRecordAndDepthColoursKeepTheirSlots)
{
    auto m = std::make_unique<Main>();
    m->SetDbl(Entity_LevelMarker, 8, 4.25);
    EXPECT_EQ(m->GetDbl(Entity_PointMarker, 8), 4.25);
    m->SetShrt(Entity_ContourLine, 26, 104);  // show_depth_colour_1
    m->SetShrt(Entity_ContourLine, 23, 19);   // show_depth_colour_2
    EXPECT_EQ(m->contourLineData.depthColourIndexes[3], 104);
    EXPECT_EQ(m->contourLineData.depthColourIndexes[0], 19);
    m->SetShrt(Entity_Constraint, 1, 5);
    EXPECT_EQ(m->constraintData.lineType, 5);
    EXPECT_EQ(m->constraintData.pen, 0);
}

TEST(MainAccessors, RailwayFollowsTheVariant)
{
    auto m = std::make_unique<Main>();
    m->SetShrt(Entity_Railway, 6, 42);
    m->SetDbl(Entity_Railway, 22, 1.435);
    m->SetStr(Entity_Railway, 5, QM_String("RAIL"));
    if (kv::kHasRailway) {
        EXPECT_EQ(m->GetShrt(Entity_Railway, 6), 42);
        EXPECT_EQ(m->GetDbl(Entity_Railway, 22), 1.435);
        EXPECT_EQ(kvtest::Utf8(m->GetStr(Entity_Railway, 5)), "RAIL");
    } else {
        EXPECT_EQ(m->GetShrt(Entity_Railway, 6), 0);
        EXPECT_EQ(m->GetDbl(Entity_Railway, 22), 0);
        EXPECT_EQ(kvtest::Utf8(m->GetStr(Entity_Railway, 5)), "");
    }
}

TEST(MainAccessors, ObstacleCopiesMoveTogether)
{
    auto m = std::make_unique<Main>();
    short show = 1, pen = 7, type = 9;
    m->UpdateObstacleData(show, pen, type);
    for (auto [e, first] : {std::pair{Entity_Global, 1}, {Entity_Road, 13}, {Entity_Plateau, 14}}) {
        EXPECT_EQ(m->GetShrt(e, short(first)), 1);
        EXPECT_EQ(m->GetShrt(e, short(first + 1)), 7);
        EXPECT_EQ(m->GetShrt(e, short(first + 2)), 9);
    }
    for (short i : {15, 16, 17})
        EXPECT_EQ(m->GetShrt(Entity_Railway, i), kv::kHasRailway ? short(i == 15 ? 1 : i == 16 ? 7 : 9) : 0);
}

}  // namespace
