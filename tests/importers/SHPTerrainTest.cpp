// The steps both shapefile imports share and those of the terrain import, on shapes read from
// bytes made here: entities and their rows, the polygon check, heights from the table, the
// thinnings, the offset and area, and the constraints.
#include "SHPFile.h"

#include "AddonSession.h"
#include "SHPFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace shptest;
using Pts = std::vector<std::vector<double>>;

// The two Z types pass true for both trailing flags of PolyContent and every other type passes
// false, so a caller chooses the record layout by the type code alone.
std::string Poly(std::int32_t type, std::vector<std::int32_t> const& starts, Pts const& pts)
{
    const bool z = type == SHP_PolyLineZ || type == SHP_PolygonZ;
    return PolyContent(type, starts, pts, z, z);
}

std::string PointZContent(double x, double y, double z)
{
    std::string s;
    PutInt(s, SHP_PointZ);
    PutDouble(s, x);
    PutDouble(s, y);
    PutDouble(s, z);
    // A PointZ record ends with a measure after x, y and z. It is written as 0 so that the record
    // has its full length.
    PutDouble(s, 0);
    return s;
}

// A shapefile of the given record contents, numbered from 1.
std::string Shapes(std::vector<std::string> const& contents)
{
    std::string s = Header();
    // Record numbers count from 1, while the row of an entity counts from 0: contents[0] becomes
    // record 1 and is later found as row 0.
    for (std::size_t k = 0; k < contents.size(); ++k)
        s += Record(std::int32_t(k + 1), contents[k]);
    return s;
}

struct ShapeImport : testing::Test {
    kvtest::AddonSession session;
    ShapeCls shape;

    // Builds the file in memory and turns it into entities in one call. An ASSERT that fails in
    // here ends only this helper, not the test that called it.
    void Read(std::vector<std::string> const& contents, bool withPoints = true)
    {
        kvinput::Failure why;
        ASSERT_EQ(shape.geometry.ReadBytes(Shapes(contents), why), 0) << why.Describe();
        shape.DataToGISStructure(withPoints);
    }
    // Builds a table with one numeric column, H. Each row starts with a blank, the dBASE mark of a
    // row that is not deleted, and then the height set to the right in 8 characters: "1.50"
    // becomes the blank, four spaces and the text. A height longer than 8 characters would make
    // the subtraction wrap round, so the callers must keep within the width.
    void Table(std::vector<std::string> const& heights)
    {
        std::vector<std::string> rows;
        for (auto const& h : heights)
            rows.push_back(" " + std::string(8 - h.size(), ' ') + h);
        kvinput::Failure why;
        ASSERT_TRUE(shape.ReadDBFBytes(shptest::Table({{"H", 'N', 8, 2}}, rows), why)) << why.Describe();
    }
    // Tuples compare and print by themselves in EXPECT_EQ. The order of meshCoords is kept,
    // because the constraints refer to points by their position in it.
    std::vector<std::tuple<double, double, double>> Coords() const
    {
        std::vector<std::tuple<double, double, double>> out;
        for (auto const& c : shape.meshCoords)
            out.emplace_back(c.x, c.y, c.z);
        return out;
    }
    // The pairs are positions in meshCoords counted from 0, in the order the constraints were
    // made.
    std::vector<std::pair<long, long>> Joins() const
    {
        std::vector<std::pair<long, long>> out;
        for (auto const& c : shape.constraints)
            out.emplace_back(c.first, c.second);
        return out;
    }
};

TEST_F(ShapeImport, ANullShapeInTheMiddleLeavesEveryHeightOnItsOwnShape)
{
    // The null shape is record 2 of 4. It gives no entity but still owns a table row, so entity 1
    // belongs to row 2 and must get 3.50. Counting entities instead of records would give it 2.50.
    Read({Poly(SHP_PolyLine, {0}, {{0, 0}, {5, 0}}), NullContent(), Poly(SHP_PolyLine, {0}, {{0, 9}, {5, 9}}),
          PointContent(7, 7)});
    Table({"1.50", "2.50", "3.50", "4.50"});
    ASSERT_EQ(shape.entities.size(), 3u);
    shape.loadData.heightField = 0;
    shape.HeightsFromDBF();
    EXPECT_EQ(shape.entities[0].parts[0].vertices[1].z, 1.5);
    EXPECT_EQ(shape.entities[1].parts[0].vertices[0].z, 3.5) << "the row of its own record, past the null shape";
    EXPECT_EQ(shape.entities[2].z, 4.5);
}

TEST_F(ShapeImport, CellsWithoutANumberAndMissingRowsGiveHeightZero)
{
    Read({PointContent(1, 1), PointContent(2, 2), PointContent(3, 3)});
    kvinput::Failure why;
    // The first cell holds text, the second is blank, and the third point has no row in the table
    // at all.
    ASSERT_TRUE(shape.ReadDBFBytes(shptest::Table({{"H", 'N', 4, 1}}, {"  abc", "     "}), why));
    shape.loadData.heightField = 0;
    // The 9 is put in first so that a zero found afterwards must have been written by
    // HeightsFromDBF and can't be left over from the reading.
    for (auto& e : shape.entities)
        e.z = 9;
    shape.HeightsFromDBF();
    for (auto const& e : shape.entities)
        EXPECT_EQ(e.z, 0) << e.row;
}

TEST_F(ShapeImport, PolygonPartsTooSmallMarkTheirEntityAndCrossingOnesAreCounted)
{
    // The second part of the first polygon is a sliver of 0.05 by 0.01. In the second polygon the
    // edge from (10, 10) to (4, -3) cuts the bottom edge at about x = 5.4, which makes it the
    // crossing one.
    Read({Poly(SHP_Polygon, {0, 5}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {20, 0}, {20.05, 0}, {20.05, 0.01},
                                     {20, 0}}),
          Poly(SHP_Polygon, {0}, {{0, 0}, {10, 0}, {10, 10}, {4, -3}, {0, 0}}),
          Poly(SHP_PolyLine, {0}, {{0, 0}, {0, 0.0001}})});
    shape.CheckPolys();
    // Looks an entity up by its row, so the checks below don't depend on the order of the
    // entities. An unknown row gives the first entity, which keeps the reference valid.
    auto byRow = [&](std::int64_t row) -> SHPEntityData const& {
        for (auto const& e : shape.entities)
            if (e.row == row)
                return e;
        return shape.entities.front();
    };
    EXPECT_EQ(shape.badParts, 1);
    EXPECT_EQ(byRow(0).polygonState, 1) << "its small second part";
    EXPECT_EQ(byRow(1).polygonState, 0);
    EXPECT_EQ(byRow(2).polygonState, 0) << "polylines are not checked";
    EXPECT_EQ(shape.crossingParts, 1);
    // Only the entity with the small part is taken off the three. A crossing part is counted but
    // leaves its polygon importable.
    EXPECT_EQ(shape.importable, 2);
}

TEST_F(ShapeImport, PolylineThinningKeepsTheFirstTheFarOnesAndTheLast)
{
    Pts line;
    for (int k = 0; k <= 10; ++k)
        line.push_back({10.0 * k, 0});
    Read({Poly(SHP_PolyLine, {0}, line), Poly(SHP_Polygon, {0}, line)});
    // With nodes 10 apart and a limit of 25, the nodes at 10 and 20 are too near to 0 and the one
    // at 30 stays. Distances then count from 30, which gives 60 and 90. The node at 100 is only 10
    // from 90 but stays as the end of the line.
    shape.loadData.nodeMinDistance = 25;
    shape.FilterPolys();
    std::vector<double> xs;
    for (auto const& v : shape.entities[0].parts[0].vertices)
        xs.push_back(v.x);
    EXPECT_EQ(xs, (std::vector<double>{0, 30, 60, 90, 100}));
    EXPECT_EQ(shape.entities[1].parts[0].vertices.size(), 11u) << "polygons are never thinned";
    shape.loadData.nodeMinDistance = 0.0005;
    // The line is read again because the thinning above changed the vertices in place. Nodes 10
    // apart are far beyond 0.0005, so all eleven stay.
    Read({Poly(SHP_PolyLine, {0}, line)});
    shape.FilterPolys();
    EXPECT_EQ(shape.entities[0].parts[0].vertices.size(), 11u);
}

TEST_F(ShapeImport, PointThinningKeepsTheFirstOfTwoCloseOnesAndPutsPointsLast)
{
    // The heights 1, 2 and 3 serve as names for the points. The second lies 10 from the first and
    // goes under the limit of 25; the third lies 40 away and stays.
    Read({PointZContent(0, 0, 1), Poly(SHP_PolyLine, {0}, {{50, 50}, {90, 90}}), PointZContent(10, 0, 2),
          PointZContent(40, 0, 3)});
    shape.loadData.nodeMinDistance = 25;
    shape.FilterPoints();
    ASSERT_EQ(shape.entities.size(), 3u);
    EXPECT_EQ(shape.entities[0].shapeType, SHP_PolyLine);
    EXPECT_EQ(shape.entities[1].z, 1);
    EXPECT_EQ(shape.entities[2].z, 3);
}

TEST_F(ShapeImport, VerticalThinningComparesInThreeDimensions)
{
    struct Case {
        double dz;
        std::size_t kept;
    };
    // The close pair is 1 apart in plan. With dz 30 the distance in space is about 30.02, over the
    // limit of 25, so both stay; with dz 5 it is about 5.1 and one goes. The third point is far
    // from both, hence the + 1 below.
    for (Case c : {Case{30, 2}, Case{5, 1}}) {
        Read({PointZContent(0, 0, 10), PointZContent(1, 0, 10 + c.dz), PointZContent(100, 100, 0)});
        shape.loadData.nodeMinDistance = 25;
        shape.loadData.verticalThinning = true;
        shape.ExtractPoints();
        // The filter works on meshCoords, so ExtractPoints has to fill them first.
        shape.ApplyZFilter();
        EXPECT_EQ(shape.meshCoords.size(), c.kept + 1) << c.dz;
    }
}

TEST_F(ShapeImport, VerticalThinningOnAGridWiderThan32767Cells)
{
    // Columns are trunc(x) here: the two close points sit in columns 32767 and 32768.
    Read({PointZContent(0, 0, 0), PointZContent(32767.5, 0, 5), PointZContent(32768.2, 0, 5),
          PointZContent(40000, 1, 0)});
    shape.loadData.nodeMinDistance = 1;
    shape.loadData.verticalThinning = true;
    shape.ExtractPoints();
    shape.ApplyZFilter();
    // The close pair is 0.7 apart at equal height, under the limit of 1, but split over
    // neighbouring columns. Column 32768 no longer fits a signed 16-bit number, so the two are
    // found to be neighbours only if the column numbers are held wider than that.
    EXPECT_EQ(shape.meshCoords.size(), 3u) << "the later of the two close points goes";
}

TEST_F(ShapeImport, ConstraintsChainEachPartAndNoneJoinsTwoParts)
{
    // The parts start at vertices 0 and 3. Points 2 and 3 follow each other in meshCoords but
    // belong to different parts, so the pair {2, 3} must not appear.
    Read({Poly(SHP_PolyLineZ, {0, 3}, {{0, 0, 1, 0}, {5, 0, 1, 0}, {10, 0, 1, 0}, {0, 50, 2, 0}, {5, 50, 2, 0}})});
    shape.loadData.withContours = true;
    shape.ExtractPoints();
    shape.ExtractConstraints();
    EXPECT_EQ(Joins(), (std::vector<std::pair<long, long>>{{0, 1}, {1, 2}, {3, 4}}));
    EXPECT_EQ(shape.constraintCounter, 3);
}

TEST_F(ShapeImport, ALaterConstraintThatCrossesAnEarlierOneIsDropped)
{
    struct Case {
        const char* name;
        Pts second;
        std::vector<std::pair<long, long>> joins;
    };
    // The first line always gives points 0 and 1, running from (0, 0) to (10, 10). The piece from
    // (0, 10) to (10, 0) cuts it at (5, 5). In the second case that piece is {4, 5}, so {2, 3} and
    // {3, 4} before it remain.
    const std::vector<Case> cases = {
        {"the next one, of another line", {{0, 10}, {10, 0}}, {{0, 1}}},
        {"a later one", {{20, 20}, {30, 20}, {0, 10}, {10, 0}}, {{0, 1}, {2, 3}, {3, 4}}},
        {"apart", {{20, 20}, {30, 20}}, {{0, 1}, {2, 3}}},
    };
    for (auto const& c : cases) {
        Read({Poly(SHP_PolyLine, {0}, {{0, 0}, {10, 10}}), Poly(SHP_PolyLine, {0}, c.second)});
        shape.loadData.withContours = true;
        shape.ExtractPoints();
        shape.ExtractConstraints();
        EXPECT_EQ(Joins(), c.joins) << c.name;
        EXPECT_EQ(shape.meshCoords.size(), 2 + c.second.size()) << "the points stay";
    }
}

TEST_F(ShapeImport, TheOffsetMovesAndTheAreaCutsAndBreaksTheChain)
{
    // The third vertex, at x = 1050, is past the right bound of 1020. The first and last lie right
    // on a bound and count as inside.
    Read({Poly(SHP_PolyLine, {0}, {{1000, 2000}, {1005, 2007}, {1050, 2007}, {1010, 2007}, {1012, 2008}})});
    shape.loadData.withContours = true;
    shape.loadData.limitImport = true;
    shape.loadData.limitBox[0] = 1000;
    shape.loadData.limitBox[1] = 2000 - 5e-8;  // the widening takes a bound just outside
    shape.loadData.limitBox[2] = 1020;
    shape.loadData.limitBox[3] = 2008;
    shape.ExtractPoints();
    // The cut comes between the two extractions: it removes points, and the constraints must use
    // the positions of those that remain. After it (1010, 2007) is point 2 at (10, 7), and point 1
    // was not its neighbour in the line.
    shape.MoveCutCoords(1000, 2000);
    shape.ExtractConstraints();
    EXPECT_EQ(Coords(), (std::vector<std::tuple<double, double, double>>{{0, 0, 0}, {5, 7, 0}, {10, 7, 0}, {12, 8, 0}}));
    EXPECT_EQ(Joins(), (std::vector<std::pair<long, long>>{{0, 1}, {2, 3}})) << "no constraint across the cut";
}

TEST_F(ShapeImport, TooSmallPolygonsGiveNoSurveyPoints)
{
    Read({Poly(SHP_Polygon, {0}, {{0, 0}, {0.01, 0}, {0.01, 0.01}, {0, 0}}), PointContent(3, 3)});
    // CheckPolys sets the state by which ExtractPoints leaves a polygon out, so it has to run
    // first. Only the single point at (3, 3) is left to give coordinates.
    shape.CheckPolys();
    shape.ExtractPoints();
    EXPECT_EQ(Coords(), (std::vector<std::tuple<double, double, double>>{{3, 3, 0}}));
}

TEST_F(ShapeImport, TheGISObjectImportOfPointsFindsNoEntities)
{
    // With withPoints false the point records are read without error but make no entities.
    Read({PointContent(1, 1), PointContent(2, 2)}, false);
    EXPECT_TRUE(shape.entities.empty());
}

}  // namespace
