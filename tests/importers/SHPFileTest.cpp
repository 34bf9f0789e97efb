// The .shp reader and the .dbf table on small byte fixtures made here: the header check, every
// record kept or skipped, records that do not hold what they count, and tables that do not
// hold what their header says.
#include "SHPFile.h"

#include "Errors.h"
#include "SHPFixtures.h"
#include "StringHelp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace shptest;

// The bytes come from a function so that they are built when the case runs and not when the tests
// are registered. Code 0 stands for a file that was read.
struct ShpCase {
    const char* name;
    std::function<std::string()> bytes;
    short code;
    std::size_t kept;  // records kept over all lists
};

std::size_t Kept(GISCls const& g)
{
    // A shape type with a list of its own has to be added to this sum, or its records would count
    // as not kept.
    return g.points.size() + g.polylines.size() + g.polygons.size() + g.multipoints.size() + g.pointsZ.size() +
           g.polylinesZ.size() + g.polygonsZ.size() + g.multipointsZ.size() + g.pointsM.size() +
           g.polylinesM.size() + g.polygonsM.size() + g.multipointsM.size() + g.multipatches.size();
}

// Each vertex is x, y, z, m. The last repeats the first, so the four vertices form a closed ring
// that serves as a polygon and as a line alike.
const std::vector<std::vector<double>> kSquare = {{0, 0, 1, 9}, {4, 0, 2, 9}, {4, 4, 3, 9}, {0, 0, 1, 9}};

class ShpCases : public ::testing::TestWithParam<ShpCase> {};

TEST_P(ShpCases, ReadOrRefusedWithItsCodeAndNothingKeptOnARefusal)
{
    ShpCase const& c = GetParam();
    GISCls g;
    kvinput::Failure why;
    // The returned code and the Failure have to agree. A refusal leaves all lists empty, even when
    // records before the bad one were in order.
    EXPECT_EQ(g.ReadBytes(c.bytes(), why), c.code) << c.name;
    EXPECT_EQ(why.Failed(), c.code != 0) << c.name << ": " << why.Describe();
    EXPECT_EQ(Kept(g), c.kept) << c.name;
}

// A wrong header gives Err_FileNotReadable, a record that does not fit its own counts
// Err_FileRead. A header without records is a valid, empty file. Part starts must begin at 0, may
// not go back and must stay below the number of points: with the four points of kSquare the starts
// {0, 9}, {0, 3, 2}, {1} and an empty list are all refused.
INSTANTIATE_TEST_SUITE_P(
    Files, ShpCases,
    ::testing::Values(
        ShpCase{"header only", [] { return Header(); }, 0, 0},
        ShpCase{"short of a header", [] { return Header().substr(0, 60); }, Err_FileNotReadable, 0},
        ShpCase{"wrong file code", [] { return Header(9995) + Record(1, PointContent(1, 2)); }, Err_FileNotReadable,
                0},
        ShpCase{"wrong version", [] { return Header(9994, 999) + Record(1, PointContent(1, 2)); },
                Err_FileNotReadable, 0},
        ShpCase{"text named .shp", [] { return std::string(200, 'a'); }, Err_FileNotReadable, 0},
        ShpCase{"null between points",
                [] { return Header() + Record(1, PointContent(1, 2)) + Record(2, NullContent()) +
                            Record(3, PointContent(3, 4)); },
                0, 2},
        ShpCase{"unknown type passed over",
                [] {
                    // Type 7 is not a known shape type. The record's header gives its length, so
                    // the reader can step over it and still find the point behind it.
                    std::string odd;
                    PutInt(odd, 7);
                    PutDouble(odd, 1);
                    return Header() + Record(1, odd) + Record(2, PointContent(3, 4));
                },
                0, 1},
        ShpCase{"last record cut short",
                [] {
                    std::string s = Header() + Record(1, PointContent(1, 2)) + Record(2, PointContent(3, 4));
                    // Only the second point is damaged, yet 0 records are expected, not 1.
                    return s.substr(0, s.size() - 3);
                },
                Err_FileRead, 0},
        ShpCase{"record header cut short",
                [] { return Header() + Record(1, PointContent(1, 2)) + std::string(5, '\0'); }, Err_FileRead, 0},
        ShpCase{"content length too short for the type",
                [] {
                    std::string s = Header();
                    // Record number 1 and content length 1, counted in 16-bit words. The two bytes
                    // that follow are fewer than the four of the shape type.
                    PutBig(s, 1);
                    PutBig(s, 1);
                    return s + "ab";
                },
                Err_FileRead, 0},
        ShpCase{"point record shorter than a point",
                [] { return Header() + Record(1, PointContent(1, 2).substr(0, 12)); }, Err_FileRead, 0},
        ShpCase{"point count beyond the content",
                [] { return Header() + Record(1, PolyContent(SHP_PolyLine, {0}, kSquare, false, false, 40)); },
                Err_FileRead, 0},
        ShpCase{"part start past the points",
                [] { return Header() + Record(1, PolyContent(SHP_PolyLine, {0, 9}, kSquare, false, false)); },
                Err_FileRead, 0},
        ShpCase{"part starts going back",
                [] { return Header() + Record(1, PolyContent(SHP_PolyLine, {0, 3, 2}, kSquare, false, false)); },
                Err_FileRead, 0},
        ShpCase{"first part not at the first point",
                [] { return Header() + Record(1, PolyContent(SHP_Polygon, {1}, kSquare, false, false)); },
                Err_FileRead, 0},
        ShpCase{"points without parts",
                [] { return Header() + Record(1, PolyContent(SHP_Polygon, {}, kSquare, false, false)); },
                Err_FileRead, 0},
        ShpCase{"z values missing",
                [] { return Header() + Record(1, PolyContent(SHP_PolyLineZ, {0}, kSquare, false, false)); },
                Err_FileRead, 0},
        ShpCase{"m values missing from a measured type",
                [] { return Header() + Record(1, PolyContent(SHP_PolyLineM, {0}, kSquare, false, false)); },
                Err_FileRead, 0},
        ShpCase{"two polygon parts",
                [] {
                    // Two rings of four points, starting at 0 and 4, belong to one record, so 1 is
                    // kept and not 2.
                    auto pts = kSquare;
                    pts.insert(pts.end(), kSquare.begin(), kSquare.end());
                    return Header() + Record(1, PolyContent(SHP_Polygon, {0, 4}, pts, false, false));
                },
                0, 1}));

TEST(SHPReader, APolyLineZWithoutItsMPartKeepsItsHeightsAndTheNextRecordReadsFromItsStart)
{
    // The measures are optional in this type, and only the content length tells whether they are
    // there. The first record lacks them with another record behind it, where reading on would run
    // into the next record's header; the third lacks them at the end of the file.
    const std::string bytes = Header() + Record(1, PolyContent(SHP_PolyLineZ, {0}, kSquare, true, false)) +
                              Record(2, PolyContent(SHP_PolyLineZ, {0, 2}, kSquare, true, true)) +
                              Record(3, PolyContent(SHP_PolyLineZ, {0}, kSquare, true, false));
    GISCls g;
    kvinput::Failure why;
    ASSERT_EQ(g.ReadBytes(bytes, why), 0) << why.Describe();
    ASSERT_EQ(g.polylinesZ.size(), 3u);
    EXPECT_EQ(g.polylinesZ[0].z, (std::vector<double>{1, 2, 3, 1}));
    EXPECT_TRUE(g.polylinesZ[0].m.empty());
    EXPECT_EQ(g.polylinesZ[1].m, (std::vector<double>{9, 9, 9, 9}));
    EXPECT_EQ(g.polylinesZ[1].parts, (std::vector<std::int32_t>{0, 2}));
    // The stored record index counts from 0, so the third record has 2.
    EXPECT_EQ(g.polylinesZ[2].record, 2);
    EXPECT_TRUE(g.polylinesZ[2].m.empty()) << "the last record without M is kept too";
}

TEST(SHPReader, APointZWithoutMeasureIsKeptWithoutOne)
{
    // Without the measure the content is 4 + 3 * 8 = 28 bytes, with it 36. The second string is
    // copied before the measure is added, so the two records differ in nothing else.
    std::string plain, measured;
    PutInt(plain, SHP_PointZ);
    for (double v : {1.0, 2.0, 3.0})
        PutDouble(plain, v);
    measured = plain;
    PutDouble(measured, 4.0);
    GISCls g;
    kvinput::Failure why;
    ASSERT_EQ(g.ReadBytes(Header() + Record(1, plain) + Record(2, measured), why), 0) << why.Describe();
    ASSERT_EQ(g.pointsZ.size(), 2u);
    EXPECT_FALSE(g.pointsZ[0].hasM);
    EXPECT_EQ(g.pointsZ[0].z, 3.0);
    EXPECT_TRUE(g.pointsZ[1].hasM);
    EXPECT_EQ(g.pointsZ[1].m, 4.0);
}

TEST(SHPReader, ACutRecordSaysWhereAndKeepsTheCountOfTheFile)
{
    std::string s = Header() + Record(1, PointContent(1, 2)) +
                    Record(2, PolyContent(SHP_PolyLine, {0, 7}, kSquare, false, false));
    GISCls g;
    kvinput::Failure why;
    ASSERT_EQ(g.ReadBytes(s, why), Err_FileRead);
    // The message counts records from 1, unlike the index stored with a shape.
    EXPECT_NE(why.message.find("record 2"), std::string::npos) << why.Describe();
    // The header's 100 bytes and the first record's 8 + 20 end at byte 128, so a larger offset
    // lies within the second record.
    EXPECT_GT(why.offset, 128u);
    EXPECT_TRUE(g.points.empty()) << "the record before is not kept either";
}

TEST(DBFTable, KindsCellsBlanksZeroBytesAndDeletedRows)
{
    // The widest text field used here: the fields behind it are found only if their offsets are
    // summed up correctly from the widths.
    const std::string wide(254, 'w');
    // The second row starts with an asterisk, the mark of a deleted row. The text with the zero
    // byte is given with its length, as the string would otherwise end at that byte.
    const std::string bytes =
        Table({{"NAME", 'C', 254, 0}, {"N0", 'N', 4, 0}, {"N2", 'N', 6, 2}, {"F", 'F', 5, 1}, {"D", 'D', 8, 0}},
              {" " + wide + "  12  1.25  0.5" + "20240101", "*" + std::string(254, ' ') + "    " + "  ab  " +
                                                           std::string("x\0yz ", 5) + "        "});
    ShapeCls t;
    kvinput::Failure why;
    ASSERT_TRUE(t.ReadDBFBytes(bytes, why)) << why.Describe();
    ASSERT_EQ(t.fields.size(), 5u);
    // Kind 0 is a numeric field without decimals and a negative kind one with that many decimals,
    // here -2 for two. The rest is 1, even the F field, although it has a decimal.
    const std::vector<short> kinds = {1, 0, -2, 1, 1};
    for (std::size_t f = 0; f < kinds.size(); ++f)
        EXPECT_EQ(t.fields[f].kind, kinds[f]) << f;
    EXPECT_EQ(kvtest::Utf8(t.fields[2].name), "N2");
    ASSERT_EQ(t.Rows(), 2) << "a deleted row is a row";
    EXPECT_EQ(t.Cell(0, 0), wide);
    EXPECT_EQ(t.Cell(0, 1), "12");
    EXPECT_EQ(t.Cell(0, 2), "1.25");
    EXPECT_EQ(t.Cell(0, 4), "20240101");
    EXPECT_EQ(t.Cell(1, 0), "") << "blanks only";
    // A numeric field may hold any text. The cell comes back without its blanks, and whether it is
    // a number is decided only by CellNumber.
    EXPECT_EQ(t.Cell(1, 2), "ab");
    EXPECT_EQ(t.Cell(1, 3), "x") << "a zero byte ends the text";
    // A row or a column past the table gives an empty text instead of a failure, so callers need
    // no check of their own for it.
    EXPECT_EQ(t.Cell(2, 0), "") << "no such row";
}

TEST(DBFTable, AHeaderShorterThanOneDescriptorHasNoFields)
{
    std::string s(32, '\0');
    // The header says 2 rows at byte 4, a header of 32 bytes at byte 8 and rows of 1 byte at byte
    // 10. Each row is then its deletion mark alone, and the two blanks added below are the whole
    // data.
    kvinput::StoreU32(reinterpret_cast<std::uint8_t*>(&s[4]), 2);
    kvinput::StoreU16(reinterpret_cast<std::uint8_t*>(&s[8]), 32);
    kvinput::StoreU16(reinterpret_cast<std::uint8_t*>(&s[10]), 1);
    s += "  ";
    ShapeCls t;
    kvinput::Failure why;
    ASSERT_TRUE(t.ReadDBFBytes(s, why)) << why.Describe();
    EXPECT_TRUE(t.fields.empty());
    EXPECT_EQ(t.Rows(), 2);
    EXPECT_EQ(t.Cell(0, 0), "");
}

struct DbfCase {
    const char* name;
    std::function<std::string()> bytes;
};

// Each table contradicts itself or the size of its file.
class DbfRefused : public ::testing::TestWithParam<DbfCase> {};

TEST_P(DbfRefused, NothingIsReadAndTheFailureSaysWhy)
{
    ShapeCls t;
    kvinput::Failure why;
    EXPECT_FALSE(t.ReadDBFBytes(GetParam().bytes(), why)) << GetParam().name;
    EXPECT_TRUE(why.Failed());
    // A refused table leaves neither fields nor rows, so nothing half read can be taken for data.
    EXPECT_TRUE(t.fields.empty());
    EXPECT_EQ(t.Rows(), 0);
}

// A row is its deletion mark and the sum of the field widths, so a field of 4 bytes needs rows of
// 5 and a stated 6 is refused. With rows of 201 bytes the count 0xFFFFFFFE asks for about 863
// billion bytes, more than 32 bits hold, so the size must be compared without overflow.
INSTANTIATE_TEST_SUITE_P(
    Tables, DbfRefused,
    ::testing::Values(DbfCase{"cut header", [] { return std::string(20, '\0'); }},
                      DbfCase{"field lengths and record length disagree",
                              [] { return Table({{"A", 'C', 4, 0}}, {" abcd "}, 6); }},
                      DbfCase{"rows beyond the end of the file",
                              [] { return Table({{"A", 'C', 4, 0}}, {" abcd"}, -1, 1000000); }},
                      DbfCase{"a row count that would overflow",
                              [] { return Table({{"A", 'C', 200, 0}}, {}, -1, 0xFFFFFFFEu); }},
                      DbfCase{"a field of no bytes", [] { return Table({{"A", 'C', 0, 0}}, {" "}); }},
                      DbfCase{"header length past the file",
                              [] {
                                  std::string s = Table({{"A", 'C', 4, 0}}, {" abcd"});
                                  // Byte 8 holds the header's length. 4000 points far behind the
                                  // end of this small file.
                                  kvinput::StoreU16(reinterpret_cast<std::uint8_t*>(&s[8]), 4000);
                                  return s;
                              }}));

TEST(DBFTable, CellsWithoutANumberCountAsEmpty)
{
    // The whole text has to be one finite number, apart from blanks around it. "12abc" gives 0 and
    // not 12, and "1e999" gives 0 because it overflows a double. An empty cell and a written zero
    // cannot be told apart by the result.
    const std::vector<std::pair<const char*, double>> cases = {
        {"", 0},      {"   ", 0},     {"abc", 0},  {"1.5", 1.5}, {"+2", 2},   {"-3e2", -300},
        {"1.2.3", 0}, {"12abc", 0},   {"nan", 0},  {"inf", 0},   {"1e999", 0}, {" 7 ", 7}};
    for (auto const& [text, want] : cases)
        EXPECT_EQ(ShapeCls::CellNumber(text), want) << "'" << text << "'";
}

TEST(DBFTable, CutBlanksTrimsBlanksButKeepsTabs)
{
    // The text is cut in place, so it needs a writable array and not a literal. Blanks inside
    // stay, and a text of blanks only becomes empty.
    char a[] = "  a b  ";
    ShapeCls::CutBlanks(a);
    EXPECT_STREQ(a, "a b");
    char b[] = "\tx ";
    ShapeCls::CutBlanks(b);
    EXPECT_STREQ(b, "\tx");
    char c[] = "   ";
    ShapeCls::CutBlanks(c);
    EXPECT_STREQ(c, "");
}

}  // namespace
