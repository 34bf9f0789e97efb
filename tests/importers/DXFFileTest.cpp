// The DXF reader on small written drawings: pairs, layers, entities, thinning, matching.
#include "DXFFile.h"

#include "StringHelp.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<int, std::string>>;

// Writes a pair as two rows, the code and then the value, which is the text form the reader takes.
// Values go out as they are, so one holding a line end would shift the pairs after it.
std::string Rows(Pairs const& pairs)
{
    std::string s;
    for (auto const& [code, value] : pairs)
        s += std::to_string(code) + "\n" + value + "\n";
    return s;
}

// A drawing of one entity section holding the entities' pairs.
std::string Drawing(Pairs const& entities)
{
    // The header and the start of the entity section take seven pairs, so the first entity pair
    // stands on rows 15 and 16 of the drawing. The rows expected in failure cases are counted from
    // there: changing this prologue moves them.
    Pairs all = {{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1009"}, {0, "ENDSEC"},
                 {0, "SECTION"}, {2, "ENTITIES"}};
    all.insert(all.end(), entities.begin(), entities.end());
    all.push_back({0, "ENDSEC"});
    all.push_back({0, "EOF"});
    return Rows(all);
}

// std::to_string writes six decimals, so an offset such as 0.00001 survives as 0.000010, while
// anything below half a millionth would be written as zero.
Pairs Point(char const* layer, double x, double y, double z)
{
    return {{0, "POINT"}, {8, layer}, {10, std::to_string(x)}, {20, std::to_string(y)}, {30, std::to_string(z)}};
}

// Both ends have z 0, so this serves tests of plan positions and segments, not of heights.
Pairs Line(char const* layer, double x1, double y1, double x2, double y2)
{
    return {{0, "LINE"},  {8, layer}, {10, std::to_string(x1)}, {20, std::to_string(y1)}, {30, "0"},
            {11, std::to_string(x2)}, {21, std::to_string(y2)}, {31, "0"}};
}

Pairs LwPolyline(char const* layer, std::initializer_list<std::pair<double, double>> v, bool closed,
                 Pairs extra = {})
{
    // Code 90 is the vertex count, bit 1 of code 70 closes the polyline and code 38 is the
    // elevation shared by its vertices. The extra pairs go in before the first vertex, so they
    // belong to the entity as a whole, as an extrusion does.
    Pairs p = {{0, "LWPOLYLINE"}, {8, layer}, {90, std::to_string(v.size())}, {70, closed ? "1" : "0"}, {38, "2.5"}};
    p.insert(p.end(), extra.begin(), extra.end());
    for (auto const& [x, y] : v) {
        p.push_back({10, std::to_string(x)});
        p.push_back({20, std::to_string(y)});
    }
    return p;
}

Pairs Join(std::initializer_list<Pairs> parts)
{
    Pairs all;
    for (auto const& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Reads the drawing with every layer imported (as constraints when asked).
short ReadAll(DXFFileCls& r, std::string const& bytes, bool asConstraints = true)
{
    kvinput::Failure why;
    // The first of two steps: it fills the layer list, which the caller must mark before
    // ReadChosen makes points and constraints of it. On failure the code goes back at once and
    // ReadChosen is not run.
    const short code = r.ReadPairsAndLayers(bytes, why);
    if (code != 0)
        return code;
    // New layers come with both flags false, so without this loop ReadChosen would import nothing.
    for (auto& l : r.layers) {
        l.import = true;
        l.asConstraints = asConstraints;
    }
    r.ReadChosen();
    return 0;
}

}  // namespace

TEST(DXFReader, FailuresTellTheCodeAndWhere)
{
    struct Case {
        const char* name;
        std::string bytes;
        short code;
        // Compared for code 8 alone. The rows with code 34 concern the drawing as a whole, and
        // their 0 here is not checked.
        std::uint64_t line;
    };
    // Rows count from 1, with the code and its value on separate rows. In the coordinate case the
    // POINT pair is on rows 15 and 16, the layer on 17 and 18, code 10 on 19 and its bad value on
    // 20, so the value's row is reported and not the code's. The binary case gives its length, 25,
    // because the literal holds NUL bytes at which a plain C string would end.
    const std::vector<Case> cases = {
        {"a code row that is no number", "0\nSECTION\nx2\nENTITIES\n", 8, 3},
        {"a code beyond the codes' range", "99999999999\nA\n", 8, 1},
        {"a file ending in a pair", "0\nSECTION\n2\n", 8, 3},
        {"a coordinate that is no number", Drawing({{0, "POINT"}, {8, "0"}, {10, "1,5"}}), 8, 20},
        {"no entity section", Rows({{0, "SECTION"}, {2, "HEADER"}, {0, "ENDSEC"}, {0, "EOF"}}), 34, 0},
        {"no entity of the six kinds", Drawing({{0, "TEXT"}, {8, "A"}, {1, "x"}}), 34, 0},
        {"a binary drawing", std::string("AutoCAD Binary DXF\r\n\x1a\0\0\x02\0", 25), 8, 1},
        {"an empty file", "", 34, 0},
    };
    for (auto const& c : cases) {
        DXFFileCls r;
        kvinput::Failure why;
        EXPECT_EQ(c.code, r.ReadPairsAndLayers(c.bytes, why)) << c.name;
        EXPECT_TRUE(why.Failed()) << c.name;
        if (c.code == 8) {
            EXPECT_EQ(c.line, why.line) << c.name;
        }
        // A failed reading must leave no layers behind, even when the fault comes after a layer
        // name was already met, as in the coordinate case.
        EXPECT_TRUE(r.layers.empty()) << c.name;
    }
}

TEST(DXFReader, RowsAreTrimmedOfBlanksAndEndAtAnyLineEnd)
{
    DXFFileCls r;
    // Rows end here in CR LF, in a lone CR and in LF, mixed in one drawing. The value +2 must read
    // as 2, the POINT has no z pair, and the blank rows after ENDSEC with no EOF pair must not
    // count as a broken pair.
    const std::string bytes = "  0\r\nSECTION  \r  2\nENTITIES\r\n0\nPOINT\n8\n\tA\n 10\n 1.5\n20\n+2\n0\nENDSEC\n\n\n";
    kvinput::Failure why;
    ASSERT_EQ(0, r.ReadPairsAndLayers(bytes, why)) << why.Describe();
    ASSERT_EQ(1u, r.layers.size());
    EXPECT_EQ("A", kvtest::Utf8(r.layers[0].name)) << "tabs go too";
    r.layers[0].import = true;
    r.ReadChosen();
    ASSERT_EQ(1u, r.points.size());
    EXPECT_DOUBLE_EQ(1.5, r.points[0].x);
    EXPECT_DOUBLE_EQ(2.0, r.points[0].y);
}

TEST(DXFReader, LayersComeFromTheSixEntitiesInOrderIgnoringCase)
{
    DXFFileCls r;
    // The TEXT layer must not show up, as TEXT is not among the six kinds, nor must VertexOnly,
    // which stands on a VERTEX inside the POLYLINE. SURVEY folds into Survey, and the two
    // spellings of \xc3\x84rger fold as well, so ignoring case has to reach beyond ASCII.
    const std::string bytes = Drawing(Join({{{0, "TEXT"}, {8, "Text"}, {1, "x"}},
                                            Point("Survey", 0, 0, 0),
                                            {{0, "POLYLINE"}, {8, "Poly"}, {70, "8"}, {0, "VERTEX"}, {8, "VertexOnly"},
                                             {10, "0"}, {20, "0"}, {30, "0"}, {0, "SEQEND"}},
                                            Line("SURVEY", 0, 0, 1, 1),
                                            Line("\xc3\x84rger", 0, 0, 1, 1),
                                            Line("\xc3\xa4rger", 0, 0, 2, 1),
                                            Line("R12\\U+00e9t\xe9", 0, 0, 1, 2)}));
    kvinput::Failure why;
    ASSERT_EQ(0, r.ReadPairsAndLayers(bytes, why)) << why.Describe();
    std::vector<std::string> names;
    for (auto const& l : r.layers) {
        names.push_back(kvtest::Utf8(l.name));
        EXPECT_FALSE(l.import);
        EXPECT_FALSE(l.asConstraints);
    }
    // The first spelling met is the one kept. The last name mixes a \U+00e9 escape with the single
    // byte e9, which is not valid UTF-8 there, and both must become the same letter. As another
    // layer in this drawing is proper UTF-8, the encoding can't be settled once for the whole
    // file.
    const std::vector<std::string> want = {"Survey", "Poly", "\xc3\x84rger", "R12\xc3\xa9t\xc3\xa9"};
    EXPECT_EQ(want, names);
}

TEST(DXFReader, NamesCountOnlyInCodeZeroPairs)
{
    // A text reading ENDSEC and a value LINE under another code start or end nothing.
    DXFFileCls r;
    // If the text ENDSEC closed the section, the POINT after it would be lost and the reading
    // would fail for want of layers. If the value LINE opened an entity, the layer Wrong would
    // appear in the list.
    const std::string bytes = Drawing(Join({{{0, "TEXT"}, {8, "T"}, {1, "ENDSEC"}},
                                            {{0, "MTEXT"}, {8, "T"}, {1, "LINE"}, {8, "Wrong"}, {10, "5"}, {20, "5"}},
                                            Point("P", 1, 2, 3)}));
    ASSERT_EQ(0, ReadAll(r, bytes));
    ASSERT_EQ(1u, r.layers.size());
    EXPECT_EQ("P", kvtest::Utf8(r.layers[0].name));
    ASSERT_EQ(1u, r.points.size());
    EXPECT_EQ(1, r.read);
}

TEST(DXFReader, EdgeCases)
{
    struct Case {
        const char* name;
        Pairs entities;
        double unitCount;
        bool millimetres;
        double pointDistance;
        bool grouping;
        std::size_t points;       // kept POINTs not on a constraint point
        std::size_t vertices;     // constraint points
        std::size_t constraints;
        // Vertices read, before thinning and matching. The closing vertex of a closed LWPOLYLINE
        // counts too: a triangle gives 3 + 1 = 4.
        std::int64_t read;
        // Equals the points plus the constraint points in each row below; constraints are not
        // counted. A POINT on a polyline's vertex gives 4 read but 3 imported.
        std::int64_t imported;
    };
    // Thinning drops a point nearer than the distance, and one exactly at it stays: 0.05 apart
    // leaves one POINT at 0.1 and two at 0.05. In the crossing case the segment from (5,-5) to
    // (5,5) cuts the earlier line and is left out, while its vertices stay, giving 5 constraint
    // points and 1 + 1 = 2 constraints. A 3DFACE counts 4 read whether its fourth corner repeats
    // the third or not.
    const std::vector<Case> cases = {
        {"millimetres of 1000: unchanged", Point("0", 2, 3, 4), 1000, true, 0.1, false, 1, 0, 0, 1, 1},
        {"two POINTs 0.05 apart at 0.1: one kept", Join({Point("0", 0, 0, 0), Point("0", 0.05, 0, 0)}), 1000, true,
         0.1, false, 1, 0, 0, 2, 1},
        {"two POINTs 0.05 apart at 0.05: both kept", Join({Point("0", 0, 0, 0), Point("0", 0.05, 0, 0)}), 1000, true,
         0.05, false, 2, 0, 0, 2, 2},
        {"a POINT on a polyline vertex is not made",
         Join({Point("0", 1.00001, 1, 0), LwPolyline("0", {{0, 0}, {1, 1}, {2, 0}}, false)}), 1000, true, 0.1, false,
         0, 3, 2, 4, 3},
        {"a closed triangle of short sides: one point",
         LwPolyline("0", {{0, 0}, {0.01, 0}, {0, 0.01}}, true), 1000, true, 0.1, false, 0, 1, 0, 4, 1},
        {"a short LINE: its start alone", Line("0", 0, 0, 0.05, 0), 1000, true, 0.1, false, 0, 1, 0, 1, 1},
        {"a LINE: two points, one constraint", Line("0", 0, 0, 5, 0), 1000, true, 0.1, false, 0, 2, 1, 2, 2},
        {"a polyline crossing an earlier one loses that segment",
         Join({LwPolyline("0", {{0, 0}, {10, 0}}, false), LwPolyline("0", {{5, -5}, {5, 5}, {8, 5}}, false)}), 1000,
         true, 0.1, false, 0, 5, 2, 5, 5},
        {"a 3DFACE triangle",
         {{0, "3DFACE"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "0"}, {31, "0"},
          {12, "0"}, {22, "1"}, {32, "0"}, {13, "0"}, {23, "1"}, {33, "0"}},
         1000, true, 0.1, false, 0, 3, 3, 4, 3},
        {"a 3DFACE quadrilateral",
         {{0, "3DFACE"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "0"}, {31, "0"},
          {12, "1"}, {22, "1"}, {32, "0"}, {13, "0"}, {23, "1"}, {33, "0"}},
         1000, true, 0.1, false, 0, 4, 4, 4, 4},
        {"a 3DFACE lacking a coordinate is skipped",
         {{0, "3DFACE"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "0"}, {31, "0"},
          {12, "1"}, {22, "1"}, {32, "0"}, {13, "0"}, {23, "1"}},
         1000, true, 0.1, false, 0, 0, 0, 0, 0},
        {"an LWPOLYLINE in another plane is read, not placed",
         LwPolyline("0", {{0, 0}, {1, 0}, {1, 1}}, true, {{210, "0"}, {220, "1"}, {230, "0"}}), 1000, true, 0.1,
         false, 0, 0, 0, 4, 0},
        {"an LWPOLYLINE with the plan's own extrusion is placed",
         LwPolyline("0", {{0, 0}, {1, 0}, {1, 1}}, true, {{210, "0.0"}, {220, "0.0"}, {230, "1.0"}}), 1000, true, 0.1,
         false, 0, 3, 3, 4, 3},
        {"an invisible entity is skipped", Join({Point("0", 0, 0, 0), {{60, "1"}}}), 1000, true, 0.1, false, 0, 0,
         0, 0, 0},
        {"visibility 0 is read", Join({Point("0", 0, 0, 0), {{60, "0"}}}), 1000, true, 0.1, false, 1, 0, 0, 1, 1},
        {"a POINT without y is skipped", {{0, "POINT"}, {8, "0"}, {10, "1"}}, 1000, true, 0.1, false, 0, 0, 0, 0, 0},
        {"an entity without a layer is skipped", {{0, "POINT"}, {10, "1"}, {20, "1"}}, 1000, true, 0.1, false, 0, 0,
         0, 0, 0},
    };
    for (auto const& c : cases) {
        DXFFileCls r;
        r.unitCount = c.unitCount;
        r.unitIsMillimetres = c.millimetres;
        r.distance = c.pointDistance;
        r.grouping = c.grouping;
        // A drawing of only a layerless entity has no layer: that is its own failure.
        const short code = ReadAll(r, Drawing(c.entities));
        // The expected count is part of the condition, so a row that should read something can't
        // pass by failing with 34: it goes on to the assertion and fails there.
        if (c.read == 0 && code == 34)
            continue;
        ASSERT_EQ(0, code) << c.name;
        // Counts the points whose group is 0. A POINT lying on a constraint vertex must not be
        // among them, whether or not it remains in the list.
        std::size_t kept = 0;
        for (auto const& p : r.points)
            kept += p.group == 0 ? 1 : 0;
        EXPECT_EQ(c.points, kept) << c.name;
        EXPECT_EQ(c.vertices, r.constraintPoints.size()) << c.name;
        EXPECT_EQ(c.constraints, r.constraints.size()) << c.name;
        EXPECT_EQ(c.read, r.read) << c.name;
        EXPECT_EQ(c.imported, r.imported) << c.name;
    }
}

TEST(DXFReader, UnitsScaleEveryCoordinate)
{
    // A drawing unit is count millimetres or count inches, and the result is in metres: 10 mm
    // gives 10 / 1000 = 0.01, and 39.37 inches give 39.37 * 0.0254, just under 1. The LINE is
    // still 10 long at the smallest factor, far too long to be thinned to its start.
    for (auto [count, mm, factor] : {std::tuple{1000.0, true, 1.0}, std::tuple{1.0, false, 0.0254},
                                     std::tuple{39.37, false, 39.37 * 0.0254}, std::tuple{10.0, true, 0.01}}) {
        DXFFileCls r;
        r.unitCount = count;
        r.unitIsMillimetres = mm;
        ASSERT_EQ(0, ReadAll(r, Drawing(Join({Point("0", 100, 200, 300), Line("0", 1000, 0, 2000, 0)}))));
        ASSERT_EQ(1u, r.points.size());
        EXPECT_DOUBLE_EQ(100 * factor, r.points[0].x);
        EXPECT_DOUBLE_EQ(200 * factor, r.points[0].y);
        EXPECT_DOUBLE_EQ(300 * factor, r.points[0].z);
        ASSERT_EQ(1u, r.constraints.size());
        EXPECT_DOUBLE_EQ(2000 * factor, r.constraints[0].x2);
    }
}

TEST(DXFReader, OnlyChosenLayersAndConstraintsOnlyWhereAsked)
{
    DXFFileCls r;
    kvinput::Failure why;
    // The fourth LINE is on A, which folds into a, so there are three layers and the first one
    // holds the lines at y 0 and y 7.
    const std::string bytes =
        Drawing(Join({Line("a", 0, 0, 1, 0), Line("B", 0, 5, 1, 5), Line("c", 0, 9, 1, 9), Line("A", 0, 7, 1, 7)}));
    ASSERT_EQ(0, r.ReadPairsAndLayers(bytes, why));
    ASSERT_EQ(3u, r.layers.size());
    r.layers[0].import = true;
    r.layers[0].asConstraints = true;
    r.layers[1].import = true;
    r.layers[2].asConstraints = true;  // not imported: no effect
    r.ReadChosen();
    // Three imported lines with two ends each: two on a and one on B. B is imported without
    // constraints, so its line adds vertices but no segment, which leaves the two constraints of
    // a.
    EXPECT_EQ(6u, r.constraintPoints.size());
    ASSERT_EQ(2u, r.constraints.size());
    EXPECT_EQ(0, r.constraints[0].layer);
    EXPECT_DOUBLE_EQ(7, r.constraints[1].y1);
    for (auto const& p : r.constraintPoints)
        EXPECT_NE(9.0, p.y);
}

TEST(DXFReader, PolylineVerticesByFlags)
{
    struct Case {
        const char* name;
        int flags;
        std::vector<std::pair<int, double>> vertices;  // flag, z
        std::vector<double> zs;
        std::size_t constraints;
    };
    // Closing adds a third segment to three vertices, through bit 1 or, for the mesh, bit 32 (48
    // is 16 + 32). Without a 3D, mesh or polyface bit the heights come from the POLYLINE's own z
    // of 4 and those of the vertices are ignored. In the spline case two of five vertices carry
    // flag 16 and drop out, leaving three vertices and two segments.
    const std::vector<Case> cases = {
        {"2D takes the elevation", 0, {{0, 7}, {0, 8}, {0, 9}}, {4, 4, 4}, 2},
        {"closed by 1", 1, {{0, 7}, {0, 8}, {0, 9}}, {4, 4, 4}, 3},
        {"3D by 8", 8, {{32, 7}, {32, 8}, {32, 9}}, {7, 8, 9}, 2},
        {"closed 3D mesh by 16 and 32", 48, {{64, 7}, {64, 8}, {64, 9}}, {7, 8, 9}, 3},
        {"spline frame's control points are skipped", 4, {{16, 1}, {8, 2}, {16, 3}, {8, 4}, {8, 5}}, {4, 4, 4}, 2},
        {"polyface face records are skipped", 64, {{192, 7}, {192, 8}, {192, 9}, {128, 0}}, {7, 8, 9}, 2},
    };
    for (auto const& c : cases) {
        Pairs p = {{0, "POLYLINE"}, {8, "0"},  {66, "1"},
                   {10, "0"},        {20, "0"}, {30, "4"}, {70, std::to_string(c.flags)}};
        double x = 0;
        for (auto const& [flag, z] : c.vertices) {
            // A polyface lists positions with 128 and 64 set (192) and faces with 128 alone. A
            // face record has no position of its own, so it is written with x and y 0 and must not
            // become a vertex.
            const bool face = (flag & 128) && !(flag & 64);
            // With y as the square of x the vertices lie on a parabola, (0,0), (1,1), (2,4), so
            // the closing segment neither crosses nor covers the others and no constraint is lost
            // that way.
            Pairs v = {{0, "VERTEX"}, {8, "0"}, {10, face ? "0" : std::to_string(x)},
                       {20, face ? "0" : std::to_string(x * x)}, {30, std::to_string(z)}, {70, std::to_string(flag)}};
            p.insert(p.end(), v.begin(), v.end());
            x += 1;
        }
        p.push_back({0, "SEQEND"});
        p.push_back({8, "0"});
        DXFFileCls r;
        // The POINT behind SEQEND shows that reading the vertex sequence stops in the right place
        // and does not swallow the next entity.
        ASSERT_EQ(0, ReadAll(r, Drawing(Join({p, Point("0", 50, 50, 1)})))) << c.name;
        std::vector<double> zs;
        for (auto const& v : r.constraintPoints)
            zs.push_back(v.z);
        EXPECT_EQ(c.zs, zs) << c.name;
        EXPECT_EQ(c.constraints, r.constraints.size()) << c.name;
        EXPECT_EQ(1u, r.points.size()) << c.name << ": the entity after the sequence is read";
    }
}

TEST(DXFReader, SplineAndLwPolylineCountXAndYApart)
{
    DXFFileCls r;
    // Four x values but three y values: the x of 9 has no partner and is cut. The heights 1 and 2
    // go to the first two vertices. Codes 11 and 21 are fit points, which must not be taken for
    // control points.
    const Pairs spline = {{0, "SPLINE"}, {8, "0"}, {70, "8"}, {10, "0"}, {20, "0"}, {30, "1"}, {10, "3"},
                          {20, "0"}, {30, "2"}, {10, "6"}, {20, "3"}, {10, "9"}, {11, "50"}, {21, "50"}};
    ASSERT_EQ(0, ReadAll(r, Drawing(spline)));
    ASSERT_EQ(3u, r.constraintPoints.size()) << "cut to the three y values";
    EXPECT_DOUBLE_EQ(6, r.constraintPoints[2].x);
    EXPECT_DOUBLE_EQ(3, r.constraintPoints[2].y);
    EXPECT_DOUBLE_EQ(0, r.constraintPoints[2].z) << "a missing z stays 0";
    EXPECT_DOUBLE_EQ(2, r.constraintPoints[1].z);
    EXPECT_EQ(3, r.read);
}

TEST(DXFReader, FilterPolyline)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> in;
        bool closed;
        std::vector<std::pair<double, double>> out;
        bool degenerate;
    };
    // Distances are measured from the last vertex kept, not from the one before. At a spacing of
    // 0.06 the second vertex goes, the third is 0.12 from the first and stays, and so on. Measured
    // between neighbours, the whole middle would vanish. Closed lists are passed with the first
    // vertex repeated at the end, so when all are short that repeat goes as well and one vertex is
    // left.
    const std::vector<Case> cases = {
        {"a vertex within the distance of the last kept goes", {{0, 0}, {1, 0}, {1.05, 0}, {3, 0}}, false,
         {{0, 0}, {1, 0}, {3, 0}}, false},
        {"the last always stays", {{0, 0}, {2, 0}, {2.05, 0}}, false, {{0, 0}, {2, 0}, {2.05, 0}}, false},
        {"a closed list keeps its first", {{0, 0}, {0.05, 0}, {2, 2}, {0, 0}}, true, {{0, 0}, {2, 2}, {0, 0}}, false},
        {"all short, open: the first and the last are left", {{0, 0}, {0.01, 0}, {0.02, 0}}, false,
         {{0, 0}, {0.02, 0}}, false},
        {"evenly spaced: the line keeps its extent", {{0, 0}, {0.06, 0}, {0.12, 0}, {0.18, 0}, {0.24, 0}}, false,
         {{0, 0}, {0.12, 0}, {0.24, 0}}, false},
        {"all short, closed: one is left", {{0, 0}, {0.01, 0}, {0, 0.01}, {0, 0}}, true, {{0, 0}}, true},
        {"a single vertex", {{4, 4}}, false, {{4, 4}}, true},
    };
    for (auto const& c : cases) {
        // The distance is left at the reader's default here, and the expected lists rest on it:
        // 0.06 must be too near and 0.12 far enough.
        DXFFileCls r;
        std::vector<API_Coord3D> v;
        for (auto [x, y] : c.in)
            v.push_back({x, y, 0});
        bool degenerate = false;
        // The list is thinned in place and its new length returned. It is degenerate when fewer
        // than two vertices remain, as no segment can be made of it.
        EXPECT_EQ(c.out.size(), r.FilterPolyline(v, c.closed, degenerate)) << c.name;
        std::vector<std::pair<double, double>> got;
        for (auto const& p : v)
            got.emplace_back(p.x, p.y);
        EXPECT_EQ(c.out, got) << c.name;
        EXPECT_EQ(c.degenerate, degenerate) << c.name;
    }
}

TEST(DXFReader, GroupsPerEntityMergeWhereTheyShareAVertex)
{
    DXFFileCls r;
    r.grouping = true;
    ASSERT_EQ(0, ReadAll(r, Drawing(Join({LwPolyline("0", {{0, 0}, {1, 0}}, false),
                                          LwPolyline("0", {{5, 5}, {6, 5}}, false),
                                          LwPolyline("0", {{1, 0.00001}, {2, 1}}, false),
                                          Line("0", 0, 0, 0.01, 0), Point("0", 9, 9, 0)}))));
    // The short line's start matched the first vertex: no new point.
    ASSERT_EQ(5u, r.constraintPoints.size());
    // Each polyline takes a number, and merging gives none back: three were handed out though two
    // groups remain. The short LINE made no segment and took none.
    EXPECT_EQ(3, r.groupCounter);
    // Compared with each other and not with fixed numbers, so it doesn't matter which of the two
    // merged groups gives its number.
    EXPECT_EQ(r.constraintPoints[0].group, r.constraintPoints[4].group) << "the shared vertex joins the groups";
    EXPECT_EQ(r.constraintPoints[0].group, r.constraintPoints[1].group);
    EXPECT_NE(r.constraintPoints[0].group, r.constraintPoints[2].group);
    EXPECT_DOUBLE_EQ(0, r.constraintPoints[1].y) << "the matched vertex took the stored one's place";
    ASSERT_EQ(3u, r.constraints.size());
    EXPECT_EQ(r.constraints[0].group, r.constraints[2].group);
    // The third polyline was written from y 0.00001. Its segment must start at the stored vertex,
    // or constraint and point would lie slightly apart.
    EXPECT_DOUBLE_EQ(0, r.constraints[2].y1);
    EXPECT_EQ(0, r.points[0].group) << "POINTs are never grouped";
}

TEST(DXFReader, ImportAgainKeepsLayersAndSettings)
{
    DXFFileCls r;
    ASSERT_EQ(0, ReadAll(r, Drawing(Join({Point("A", 1, 1, 1), Line("B", 0, 0, 3, 0)}))));
    // ReadChosen runs a second time without the bytes, so the reader has to keep what the first
    // step read. The results must be replaced, not added to: one POINT and one vertex read, with
    // nothing left of the line on B.
    r.layers[1].import = false;
    r.nodeDistance = 0.5;
    r.ReadChosen();
    EXPECT_EQ(2u, r.layers.size());
    EXPECT_TRUE(r.layers[0].import);
    EXPECT_TRUE(r.constraintPoints.empty());
    EXPECT_EQ(1u, r.points.size());
    EXPECT_EQ(1, r.read);
    EXPECT_DOUBLE_EQ(0.5, r.nodeDistance);
}

TEST(DXFReader, ALoneVertexJoinsTheEntityThatTouchesItAndNoOther)
{
    DXFFileCls r;
    r.grouping = true;
    // Two short LINEs leave lone vertices of group 0; a polyline then passes through the first.
    ASSERT_EQ(0, ReadAll(r, Drawing(Join({Line("0", 0, 0, 0.01, 0), Line("0", 9, 9, 9.01, 9),
                                          LwPolyline("0", {{0, 0}, {3, 0}}, false)}))));
    ASSERT_EQ(3u, r.constraintPoints.size());
    EXPECT_EQ(1, r.groupCounter);
    EXPECT_EQ(1, r.constraintPoints[0].group) << "the touched vertex joins the polyline";
    // Group 0 means no group. Were it merged like a real one, joining the first vertex to the
    // polyline would pull this one in too, though it lies far away.
    EXPECT_EQ(0, r.constraintPoints[1].group) << "the other lone vertex stays alone";
    EXPECT_EQ(1, r.constraintPoints[2].group);
}
