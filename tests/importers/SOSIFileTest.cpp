// The SOSI reader on small written files: rows, character sets, header, objects, their
// coordinates, references and areas, and the values it refuses.
#include "SOSIFile.h"

#include "QM_BuildVariant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Encodes each code unit on its own as one to three bytes, so expected names can be written as
// plain byte literals. That holds for characters that fit in one unit, as the names in these tests
// do.
std::string Utf8(QM_String const& s)
{
    std::string out;
    for (unsigned i = 0; i < s.length; ++i) {
        const unsigned c = s.units[i];
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // Two bytes carry 5 and 6 bits: U+00F8 gives 0xC0 | 3 = C3 and 0x80 | 0x38 = B8.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            // Three bytes carry 4, 6 and 6 bits: U+20AC gives E2 82 AC.
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A reader over one file of these bytes; 0 or the reading's code in `code`.
struct Reading {
    SOSIFileCls reader;
    short code = 0;
    kvinput::Failure why;

    // The bytes are read during construction, so a test checks `code` before it relies on the
    // reader's contents. With `skipHeights` left at true, points of height 0 are not kept; tests
    // whose points have no height pass false.
    explicit Reading(std::string const& bytes, bool skipHeights = true)
    {
        reader.kind = 3;
        reader.skipHeights = skipHeights;
        // The file entry has to be there before ReadBytes, which fills it through a reference.
        reader.files.emplace_back();
        code = reader.ReadBytes(bytes, reader.files[0], why);
    }
    // The reference points into the reader's vector, so it holds only as long as no further file
    // is added.
    SOSIFileData& File() { return reader.files[0]; }
    // Every object type selected, the objects read.
    std::vector<SOSIData>& Import()
    {
        // ReadBytes has already collected the types, so selecting them here is enough for
        // ImportData to take every object. The returned vector is the reader's own and lives no
        // longer than this Reading.
        for (auto& t : reader.objTypes)
            t.import = true;
        reader.ImportData();
        return reader.objects;
    }
};

// Unit 1 and origin 0 0 make the coordinates come out with the numbers written in the rows. Rows
// in `extra` follow the unit row and need their own line ends.
std::string Header(std::string const& extra = "")
{
    return ".HODE\n..TEGNSETT UTF-8\n..TRANSPAR\n...KOORDSYS 22\n...ORIGO-N\xC3\x98 0 0\n...ENHET 1\n" + extra;
}

// The order row says what the numbers after it mean: north, which becomes y, comes first and east,
// which becomes x, second. "10 20" is thus the point (20, 10).
const std::string kNE = "..N\xC3\x98\n";
// The same order with the height as a third number in each coordinate row.
const std::string kNEH = "..N\xC3\x98H\n";

// One object row of a type, its other rows after it.
std::string Object(std::string const& keyword, std::string const& id, std::string const& type,
                   std::string const& body)
{
    // The type row comes straight after the object row. `body` is appended as it stands, so each
    // of its rows has to end in a line feed, or the next object would run into it.
    return "." + keyword + " " + id + ":\n..OBJTYPE " + type + "\n" + body;
}

// The tolerance absorbs the rounding of the unit factor, such as 12345 times 0.01.
void ExpectPoint(API_Coord3D const& p, double x, double y, double z)
{
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
    EXPECT_NEAR(p.z, z, 1e-9);
}

TEST(SOSIRows, EveryLineEndEndsARowAndShortRowsAreNotKept)
{
    // Mixes CR LF, a lone CR and a lone LF. The rows "." and "7" have a single character and one
    // row is empty; these three are left out. Blanks around a row go, while the two inside
    // "..OBJTYPE  Vei" stay.
    Reading r(".HODE\r\n...ENHET 1\r\n..TEGNSETT UTF-8\r.\n7\n   ..OBJTYPE  Vei   \r\n\r\n.SLUTT\r");
    ASSERT_EQ(r.code, 0) << r.why.Describe();
    const std::vector<std::string> want = {".HODE", "...ENHET 1", "..TEGNSETT UTF-8", "..OBJTYPE  Vei", ".SLUTT"};
    EXPECT_EQ(r.File().rows, want);
    EXPECT_EQ(r.File().lines, (std::vector<std::uint64_t>{1, 2, 3, 6, 8}));
}

TEST(SOSIRows, ARowOverTheLimitIsRefusedWithItsLine)
{
    Reading r(".HODE\n" + std::string(kSOSIMaxRowBytes + 1, '1') + "\n");
    EXPECT_EQ(r.code, 8);
    EXPECT_EQ(r.why.line, 2u);
}

// One type name in the bytes of a character set, with the text that each build is to make of it.
// The two expectations differ only in cases without a character set row.
struct CharsetCase {
    char const* name;
    std::string charset;  // the ..TEGNSETT value, empty for none
    std::string typeBytes;
    std::string mac;  // the type name in UTF-8 in each build
    std::string win;
};

class SOSICharsets : public testing::TestWithParam<CharsetCase> {};

// Writes a file whose type name is in the bytes of the case, reads it and compares the one type
// collected. The expected text is chosen at run time by the build variant, so both builds share
// the table.
TEST_P(SOSICharsets, TheTypeNameIsDecodedByTheCharacterSet)
{
    auto const& c = GetParam();
    std::string bytes = ".HODE\n...ENHET 1\n";
    // An empty name leaves the row out altogether, which is a different case from a row without a
    // value.
    if (!c.charset.empty())
        bytes += "..TEGNSETT " + c.charset + "\n";
    // The order row keeps its UTF-8 bytes in every case; only the type name changes with the
    // character set.
    bytes += ".KURVE 1:\n..OBJTYPE " + c.typeBytes + "\n..N\xC3\x98\n10 20\n11 21\n";
    Reading r(bytes);
    ASSERT_EQ(r.code, 0) << r.why.Describe();
    ASSERT_EQ(r.reader.objTypes.size(), 1u);
    EXPECT_EQ(Utf8(r.reader.objTypes[0].name), kv::kWindowsVariant ? c.win : c.mac);
}

const std::string kHoydekurve = "H\xC3\xB8ydekurve";
const std::string kAEUtf8 = "\xC3\x86rfugl";  // "Ærfugl"

// Some bytes are there to tell similar sets apart: BB is a letter in ISO 8859-10 but a quotation
// mark in ISO 8859-1, and 80 is the euro sign under ANSI. Without a set, the UTF-8 bytes C3 86
// become two characters in both builds: the macOS build reads 86 as å, the Windows build as a
// dagger. The bytes C3 B8 still come out as one ø on macOS, but as two characters on Windows.
INSTANTIATE_TEST_SUITE_P(
    Sets, SOSICharsets,
    testing::Values(CharsetCase{"Utf8", "UTF-8", kHoydekurve, kHoydekurve, kHoydekurve},
                    CharsetCase{"Utf8CapitalAE", "UTF-8", kAEUtf8, kAEUtf8, kAEUtf8},
                    CharsetCase{"Iso8859_10", "ISO8859-10", "H\xF8ydekurve", kHoydekurve, kHoydekurve},
                    CharsetCase{"Iso8859_10Letters", "ISO8859-10", "\xC6\xE6\xBB", "\xC3\x86\xC3\xA6\xC5\xA7",
                                "\xC3\x86\xC3\xA6\xC5\xA7"},
                    CharsetCase{"Iso8859_1", "ISO8859-1", "\xC6\xE6", "\xC3\x86\xC3\xA6", "\xC3\x86\xC3\xA6"},
                    CharsetCase{"Dosn8", "DOSN8", "H\x9B" "ydekurve", kHoydekurve, kHoydekurve},
                    CharsetCase{"Dosn8Letters", "DOSN8", "\x92\x91\x86\x8F\x9D", "\xC3\x86\xC3\xA6\xC3\xA5\xC3\x85\xC3\x98",
                                "\xC3\x86\xC3\xA6\xC3\xA5\xC3\x85\xC3\x98"},
                    CharsetCase{"Ansi", "ANSI", "\x80\xF8", "\xE2\x82\xAC\xC3\xB8", "\xE2\x82\xAC\xC3\xB8"},
                    // Without a character set each build reads as it always has: the macOS build
                    // maps ten bytes of code page 865 and ISO 8859-1, the Windows build takes its code page.
                    CharsetCase{"NoneDos", "", "H\x9B" "ydekurve", kHoydekurve, "H\xE2\x80\xBA" "ydekurve"},
                    CharsetCase{"NoneLatin1", "", "H\xF8ydekurve", kHoydekurve, kHoydekurve},
                    CharsetCase{"NoneUtf8", "", kHoydekurve, kHoydekurve, "H\xC3\x83\xC2\xB8ydekurve"},
                    CharsetCase{"NoneUtf8CapitalAE", "", kAEUtf8, "\xC3\x83\xC3\xA5rfugl", "\xC3\x83\xE2\x80\xA0rfugl"}),
    [](testing::TestParamInfo<CharsetCase> const& i) { return std::string(i.param.name); });

TEST(SOSICharsets, BytesThatAreNoUtf8UnderUtf8AreRefusedWithTheirLine)
{
    Reading r(".HODE\n..TEGNSETT UTF-8\n.KURVE 1:\n..OBJTYPE H\xF8ydekurve\n");
    EXPECT_EQ(r.code, 8);
    EXPECT_EQ(r.why.line, 4u);
}

TEST(SOSIHeader, OriginInBothOrdersUnitsAndBoxAreRead)
{
    // The letters at the end of the key give the order of its two numbers. Both spellings name the
    // same origin, so the expectations below are the same for both rounds.
    for (char const* origin : {"...ORIGO-N\xC3\x98 6500000 200000", "...ORIGO-\xC3\x98N 200000 6500000"}) {
        Reading r(".HODE\n..TRANSPAR\n" + std::string(origin) +
                  "\n...ENHET 0.01\n...MIN-N\xC3\x98 1 2\n...MAX-\xC3\x98N 3 4\n.PUNKT 1:\n..OBJTYPE P\n");
        ASSERT_EQ(r.code, 0) << r.why.Describe();
        EXPECT_EQ(r.File().originX, 200000);
        EXPECT_EQ(r.File().originY, 6500000);
        EXPECT_EQ(r.File().headerUnit, 0.01);
        // The box keys follow the same rule, each by its own letters: MIN-NØ 1 2 puts 1 in y and 2
        // in x, while MAX-ØN 3 4 puts 3 in x and 4 in y. The numbers stay as written, although the
        // unit is 0.01.
        EXPECT_EQ(r.File().minX, 2);
        EXPECT_EQ(r.File().minY, 1);
        EXPECT_EQ(r.File().maxX, 3);
        EXPECT_EQ(r.File().maxY, 4);
    }
}

TEST(SOSIHeader, CoordinatesTakeTheUnitAndThenTheOrigin)
{
    // Heights are not skipped here, because the point has none and would be left out as a point of
    // height 0.
    Reading r(".HODE\n...ORIGO-N\xC3\x98 1000 500\n...ENHET 0.01\n" +
              Object("PUNKT", "1", "P", kNE + "12345 67890\n") + ".SLUTT\n", false);
    ASSERT_EQ(r.code, 0);
    auto& objects = r.Import();
    // The end row is no object.
    ASSERT_EQ(objects.size(), 1u);
    // The count of objects read leaves the end row out as well.
    EXPECT_EQ(r.reader.read, 1);
    // Only the row's numbers are scaled, not the origin: x is 67890 * 0.01 + 500 = 1178.90 and y
    // is 12345 * 0.01 + 1000 = 1123.45. Adding the origin before scaling would give 683.90 for x.
    ExpectPoint(objects[0].coords[0], 678.90 + 500, 123.45 + 1000, 0);
}

// A single header row whose value the reader must refuse.
struct BadHeader {
    char const* name;
    char const* row;
};
class SOSIBadHeader : public testing::TestWithParam<BadHeader> {};

// The bad row is always the third, and a valid object follows it, so an empty object list shows
// that reading stopped in the header.
TEST_P(SOSIBadHeader, IsRefusedWithCode34AndItsLine)
{
    Reading r(".HODE\n..TRANSPAR\n" + std::string(GetParam().row) + "\n" + Object("PUNKT", "1", "P", kNE + "1 2\n"));
    EXPECT_EQ(r.code, 34);
    EXPECT_EQ(r.why.line, 3u);
    EXPECT_TRUE(r.File().prims.empty());
}

// A unit has to be a number above 0, since 0 would put every point of a file on its origin. The
// value 1e+400 is written correctly but lies outside the range of a double, and is refused like
// text.
INSTANTIATE_TEST_SUITE_P(Rows, SOSIBadHeader,
                         testing::Values(BadHeader{"UnitNoNumber", "...ENHET meter"}, BadHeader{"UnitZero", "...ENHET 0"},
                                         BadHeader{"UnitNegative", "...ENHET -0.01"},
                                         BadHeader{"OriginNoNumber", "...ORIGO-N\xC3\x98 abc 0"},
                                         BadHeader{"OriginTooLarge", "...ORIGO-N\xC3\x98 1e+400 0"}),
                         [](testing::TestParamInfo<BadHeader> const& i) { return std::string(i.param.name); });

TEST(SOSIHeader, AHeaderOfOnlyHeaderRowsEndsAtTheLastRow)
{
    // There is no object row to end the header and no line end after the last row, yet the unit on
    // that row has to count.
    Reading r(".HODE\n..TEGNSETT UTF-8\n...ENHET 0.1");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.File().headerUnit, 0.1);
    EXPECT_TRUE(r.File().prims.empty());
}

TEST(SOSIObjects, KindsFollowTheKeywordsEnding)
{
    // The pairs KURVE and XKURVE, BUE and BUEP, SIRKEL and SIRKELP show that the end of the word
    // decides: a letter in front changes nothing, a P behind gives another kind. A word with no
    // known ending becomes SOSI_Other and is still kept as an object.
    const std::vector<std::pair<std::string, short>> rows = {
        {".PUNKT", SOSI_Punkt}, {".SVERM", SOSI_Sverm},   {".LINJE", SOSI_Linje},   {".KURVE", SOSI_Kurve},
        {".BUE", SOSI_Bue},     {".BUEP", SOSI_Buep},     {".SIRKEL", SOSI_Sirkel}, {".SIRKELP", SOSI_Sirkelp},
        {".BEZIER", SOSI_Bezier}, {".TEKST", SOSI_Tekst}, {".FLATE", SOSI_Flate},   {".TRASE", SOSI_Other},
        {".XKURVE", SOSI_Kurve},
    };
    std::string bytes = ".HODE\n...ENHET 1\n";
    for (auto const& [kw, kind] : rows)
        bytes += kw + " 7:\n";
    // Neither row starts an object: one has no dot, the other two. The size check below would fail
    // if either were taken for one.
    bytes += "KURVE 5:\n..KURVE 6:\n";
    Reading r(bytes);
    ASSERT_EQ(r.File().prims.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The keyword keeps its dot, while the id has lost the colon.
        EXPECT_EQ(r.File().prims[i].keyword, rows[i].first);
        EXPECT_EQ(r.File().prims[i].kind, rows[i].second) << rows[i].first;
        EXPECT_EQ(r.File().prims[i].id, "7");
    }
}

TEST(SOSIObjects, TheLastObjectIsReadWithoutAnEndRow)
{
    // The second object has neither an end row nor another object after it, so the end of the file
    // has to close it with both its points.
    Reading r(Header() + Object("KURVE", "1", "Vei", kNE + "0 0\n10 10\n") + Object("KURVE", "2", "Vei", kNE + "20 20\n30 30\n"),
              false);
    auto& objects = r.Import();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[1].id, "2");
    EXPECT_EQ(objects[1].coords.size(), 2u);
}

TEST(SOSIObjects, AnObjectsTypeIsNotSoughtInTheObjectsAfterIt)
{
    // The first object has no type row. Its search has to stop at the next object row, or it would
    // take "Vei" from curve 2.
    Reading r(Header() + ".KURVE 1:\n..N\xC3\x98\n0 0\n1 1\n" + Object("KURVE", "2", "Vei", kNE + "2 2\n3 3\n"));
    ASSERT_EQ(r.File().prims.size(), 2u);
    EXPECT_EQ(Utf8(r.File().prims[0].objType), "");
    EXPECT_EQ(Utf8(r.File().prims[1].objType), "Vei");
}

TEST(SOSIObjects, NewTypesTakeTheGeneralPenAndLineTypeAndAreSortedWithTheirTerrainFlag)
{
    SOSIFileCls reader;
    // The defaults are set before ReadBytes, because the types are made while the file is read.
    reader.newTypePen = 7;
    reader.newTypeLineType = 3;
    reader.files.emplace_back();
    kvinput::Failure why;
    // Three objects share two type names; a curve and a point, both "Vei", give one entry. "Vei"
    // comes first in the file, so finding it second shows the sorting.
    ASSERT_EQ(reader.ReadBytes(Header() + Object("KURVE", "1", "Vei", kNE + "0 0\n") + Object("KURVE", "2", kHoydekurve, kNE + "0 0\n") +
                                   Object("PUNKT", "3", "Vei", kNE + "0 0\n"),
                               reader.files[0], why),
              0);
    ASSERT_EQ(reader.objTypes.size(), 2u);
    EXPECT_EQ(Utf8(reader.objTypes[0].name), kHoydekurve);
    EXPECT_TRUE(reader.objTypes[0].terrainType);
    EXPECT_EQ(Utf8(reader.objTypes[1].name), "Vei");
    EXPECT_FALSE(reader.objTypes[1].terrainType);
    for (auto const& t : reader.objTypes) {
        EXPECT_EQ(t.pen, 7);
        EXPECT_EQ(t.lineType, 3);
    }
}

TEST(SOSIObjects, TerrainTypes)
{
    // The whole name has to match, with its case: "elvBekk" and "VegkantFiktivX" are no terrain
    // types although "ElvBekk" and "VegkantFiktiv" are. One literal is split after \xB8 because
    // the f that follows would be read as another hex digit.
    const std::vector<std::pair<std::string, bool>> names = {
        {kHoydekurve, true},          {"Hjelpekurve", false},      {"Veggr\xC3\xB8" "ft\xC3\x85pen", true},
        {"VegkantFiktiv", true},      {"VegkantAvkj\xC3\xB8rsel", true}, {"Vegdekkekant", true},
        {"Vegrekkverk", true},        {"TerrenglinjeVeg", true},   {"Forsenkningskurve", true},
        {"Kystkontur", true},         {"KystkonturTekniskeAnlegg", true}, {"Innsj\xC3\xB8kant", true},
        {"Forsenkningspunkt", true},  {"Toppunkt", true},          {"Gangveikant", true},
        {"GangSykkelvegkant", true},  {"Terrenglinje", true},      {"ElvBekk", true},
        {"elvBekk", false},           {"Bygning", false},          {"VegkantFiktivX", false},
    };
    SOSIFileCls reader;
    for (auto const& [name, terrain] : names) {
        // IsMeshObjType takes the name from the reader's `objType` and not from an argument, so it
        // is set before each call. No file is needed.
        reader.objType = QM_String(name.c_str(), QM_String::UTF8);
        EXPECT_EQ(reader.IsMeshObjType(), terrain) << name;
    }
}

// The rows of one object and what reading them must give. Coordinates are expected after scaling
// by the file's unit of 0.1.
struct PrimCase {
    char const* name;
    std::string body;  // rows after the object row
    bool skipHeights;
    std::vector<API_Coord3D> coords;
    std::vector<std::string> texts;
    double radius;
};

class SOSIPrimData : public testing::TestWithParam<PrimCase> {};

// Reads one object directly with GetPrimData, without the import, and so sees its raw result.
TEST_P(SOSIPrimData, RowsGiveCoordinatesTextsAndValues)
{
    auto const& c = GetParam();
    Reading r(".HODE\n...ENHET 0.1\n.KURVE 1:\n..OBJTYPE T\n" + c.body + ".SLUTT\n", c.skipHeights);
    ASSERT_EQ(r.code, 0) << r.why.Describe();
    std::vector<API_Coord3D> got;
    // True means that the values could be read, not that there are points: several cases expect
    // true with no coordinates. Objects without points are dropped later, by the import.
    ASSERT_TRUE(r.reader.GetPrimData(r.File().prims[0], 0, got));
    ASSERT_EQ(got.size(), c.coords.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        ExpectPoint(got[i], c.coords[i].x, c.coords[i].y, c.coords[i].z);
    // Texts and radius come back in members of the reader, unlike the coordinates, which go to the
    // vector passed in.
    EXPECT_EQ(r.reader.texts, c.texts);
    EXPECT_EQ(r.reader.radius, c.radius);
}

// With unit 0.1, "100 200 300" is the point (20, 10, 30), but a height row of 125 stays 125. An
// object's own unit of 1 gives (200, 100, 300). The row directly after an order row is taken as
// coordinates whatever it holds, so "..STRENG x" there gives neither a point nor a text. In texts
// the outer quotes go, blanks at the ends go and runs of blanks become one; quotes inside stay.
INSTANTIATE_TEST_SUITE_P(
    Rows, SOSIPrimData,
    testing::Values(
        PrimCase{"NorthEast", "..N\xC3\x98\n100 200\n300 400\n", true, {}, {}, 0},
        PrimCase{"NorthEastWithHeights", "..N\xC3\x98\n100 200\n300 400\n", false, {{20, 10, 0}, {40, 30, 0}}, {}, 0},
        PrimCase{"HeightRowIsUnscaled", "..H\xC3\x98YDE 125\n..N\xC3\x98\n100 200\n", true, {{20, 10, 125}}, {}, 0},
        PrimCase{"NorthEastHeight", "..N\xC3\x98H\n100 200 300\n100 200 0\n", true, {{20, 10, 30}}, {}, 0},
        PrimCase{"NorthEastHeightKeepsZero", "..N\xC3\x98H\n100 200 0\n", false, {{20, 10, 0}}, {}, 0},
        PrimCase{"TwoNumbersUnderHeightOrderAreNoPoint", "..N\xC3\x98H\n100 200\n100 200 300\n", true, {{20, 10, 30}}, {}, 0},
        PrimCase{"NoNumberIsNoPoint", "..N\xC3\x98H\n1x0 200 300\n100 200 300\n", true, {{20, 10, 30}}, {}, 0},
        PrimCase{"RowsBeforeTheOrderAreNoCoordinates", "100 200\n..N\xC3\x98H\n100 200 300\n", true, {{20, 10, 30}}, {}, 0},
        PrimCase{"OwnUnit", "...ENHET 1\n..N\xC3\x98H\n100 200 300\n", true, {{200, 100, 300}}, {}, 0},
        PrimCase{"RowAfterTheOrderIsACoordinateRow", "..N\xC3\x98H\n..STRENG x\n..N\xC3\x98H\n1 2 3\n", true,
                 {{0.2, 0.1, 0.3}}, {}, 0},
        PrimCase{"Radius", "..RADIUS 12.5\n", true, {}, {}, 12.5},
        PrimCase{"StrengQuotes", "..STRENG \"  Gamle  veien \"\n..STRENG Kirke\n..STRENG\n", true, {},
                 {"Gamle veien", "Kirke", ""}, 0},
        PrimCase{"StrengInnerQuotes", "..STRENG \"a\"b\"\n", true, {}, {"a\"b"}, 0}),
    [](testing::TestParamInfo<PrimCase> const& i) { return std::string(i.param.name); });

TEST(SOSIPrimData, AnObjectsOwnUnitHoldsForItsRowsOnly)
{
    // The same numbers under two units: 0.001 gives (2, 1) and the header's 0.01 gives (20, 10).
    Reading r(".HODE\n...ENHET 0.01\n" + Object("PUNKT", "1", "P", "...ENHET 0.001\n" + kNE + "1000 2000\n") +
                  Object("PUNKT", "2", "P", kNE + "1000 2000\n"), false);
    auto& objects = r.Import();
    ASSERT_EQ(objects.size(), 2u);
    ExpectPoint(objects[0].coords[0], 2, 1, 0);
    ExpectPoint(objects[1].coords[0], 20, 10, 0);
    // The member still holds the first object's unit after the import, although the second object
    // was scaled by the header's. A value left in it is therefore no sign that the unit applies.
    EXPECT_EQ(r.File().objectUnit, 0.001);
}

TEST(SOSIPrimData, AnObjectWhoseValueIsNoNumberIsDropped)
{
    // The same kinds of value that a header refuses, here inside an object: text, a zero unit and
    // a number beyond the range of a double. They cost only that object, not the file.
    for (char const* row : {"...ENHET x", "...ENHET 0", "..H\xC3\x98YDE abc", "..RADIUS 1e+999"}) {
        Reading r(Header() + Object("KURVE", "1", "T", std::string(row) + "\n" + kNE + "1 2\n3 4\n") +
                      Object("KURVE", "2", "T", kNE + "5 6\n7 8\n"), false);
        auto& objects = r.Import();
        ASSERT_EQ(objects.size(), 1u) << row;
        EXPECT_EQ(objects[0].id, "2");
        // A dropped object still counts as read, so the difference from `imported` is the number
        // dropped.
        EXPECT_EQ(r.reader.read, 2);
        EXPECT_EQ(r.reader.imported, 1);
    }
}

TEST(SOSIPrimData, ObjectsWithoutCoordinatesAreDroppedAreasAreNot)
{
    // Heights are not skipped, so the point and the curve go for having no coordinates at all. The
    // area stays even though the one curve it refers to has none to give.
    Reading r(Header() + ".PUNKT 1:\n..OBJTYPE T\n.KURVE 2:\n..OBJTYPE T\n.FLATE 3:\n..OBJTYPE T\n..REF :2\n", false);
    auto& objects = r.Import();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].kind, SOSI_Flate);
}

TEST(SOSIPrimData, MinimumCoordinatesWithSkipHeights)
{
    // A closed LINJE of two equal ends, a BUEP of two points and a BEZIER of three are dropped.
    Reading r(".HODE\n...ENHET 1\n" + Object("LINJE", "1", "T", kNEH + "1 1 5\n1 1 5\n") + Object("BUEP", "2", "T", kNEH + "0 0 1\n1 1 1\n") +
              Object("BEZIER", "3", "T", kNEH + "0 0 1\n1 1 1\n2 2 1\n") + Object("LINJE", "4", "T", kNEH + "1 1 5\n2 2 5\n"));
    auto& objects = r.Import();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].id, "4");
}

TEST(SOSIRefs, GroupsWithSignsAndIslandsAcrossRows)
{
    // The first list runs on over the row end until a parenthesis opens; each parenthesis then
    // gives a list of its own. The order row ends the references.
    Reading r(Header() + ".FLATE 9:\n..OBJTYPE T\n..REF :1 :-2\n:4 (:3 :5)\n(:-6)\n..N\xC3\x98\n0 0\n");
    std::vector<API_Coord3D> got;
    (void)r.reader.GetPrimData(r.File().prims[0], 0, got);
    // A minus stays part of the reference's text. It marks a curve to be taken reversed, so
    // dropping it here would lose the direction.
    const std::vector<SOSIRefs> want = {{"1", "-2", "4"}, {"3", "5"}, {"-6"}};
    EXPECT_EQ(r.reader.refs, want);
}

TEST(SOSIRefs, AReferenceOnTheLastRowEndsThere)
{
    // The file ends inside the parenthesis, with neither its closing sign nor a line end; the
    // reference 2 has to be kept nonetheless.
    Reading r(Header() + ".FLATE 9:\n..OBJTYPE T\n..REF :1 (:2");
    std::vector<API_Coord3D> got;
    (void)r.reader.GetPrimData(r.File().prims[0], 0, got);
    const std::vector<SOSIRefs> want = {{"1"}, {"2"}};
    EXPECT_EQ(r.reader.refs, want);
}

// Rows have north first, so "0 10" is the corner (10, 0). `curve2Height` is a whole height row
// with its line end, or empty for a curve 2 without one.
std::string AreaFile(std::string const& curve2Height = "")
{
    // The square (0,0) (10,0) (10,10) (0,10): curve 1 along the bottom, curve 2 from the top
    // left round to the bottom right (taken reversed), curve 4 down the left side; curve 3 an island.
    return Header() + ".FLATE 9:\n..OBJTYPE Areal\n..REF :1 :-2 :4 (:3)\n" +
           Object("KURVE", "1", "Grense", "..H\xC3\x98YDE 7\n" + kNE + "0 0\n0 10\n") +
           Object("KURVE", "2", "Grense", curve2Height + kNE + "10 0\n10 10\n0 10\n") +
           Object("KURVE", "4", "Grense", "..H\xC3\x98YDE 7\n" + kNE + "10 0\n0 0\n") +
           Object("KURVE", "3", "Grense", "..H\xC3\x98YDE 8\n" + kNE + "2 2\n2 4\n4 4\n2 2\n");
}

TEST(SOSIAreas, OuterRingFromCurvesWithAReversedOneAndAnIsland)
{
    Reading r(AreaFile("..H\xC3\x98YDE 7\n"), false);
    // Only the area type is left in the list. The curves are thus no objects of their own, and
    // they reach the result only through the area's references.
    r.reader.objTypes.clear();
    r.reader.objTypes.emplace_back(QM_String("Areal"), 1, 1, false);
    r.reader.objTypes[0].import = true;
    r.reader.ImportData();
    ASSERT_EQ(r.reader.objects.size(), 1u);
    auto const& parts = r.reader.objects[0].parts;
    ASSERT_EQ(parts.size(), 2u);
    // The three curves have 2, 3 and 2 points, seven in all. Each of the two joins gives its
    // shared point once, which leaves five, the last one closing the ring.
    const std::vector<std::pair<double, double>> outer = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    ASSERT_EQ(parts[0].size(), outer.size());
    for (std::size_t i = 0; i < outer.size(); ++i) {
        EXPECT_EQ(parts[0][i].x, outer[i].first);
        EXPECT_EQ(parts[0][i].y, outer[i].second);
        EXPECT_EQ(parts[0][i].z, 7);
    }
    // The island is a part of its own after the outer ring, with its closing point included.
    EXPECT_EQ(parts[1].size(), 4u);
}

TEST(SOSIAreas, AReferencedCurveWithoutAHeightRowHasNoneOfTheCurveBefore)
{
    // Curve 2 has no height row: its points have height 0, not the 7 of curve 1 read before it.
    Reading r(AreaFile(), false);
    r.reader.objTypes.clear();
    r.reader.objTypes.emplace_back(QM_String("Areal"), 1, 1, false);
    r.reader.objTypes[0].import = true;
    r.reader.ImportData();
    ASSERT_EQ(r.reader.objects.size(), 1u);
    auto const& outer = r.reader.objects[0].parts.at(0);
    ASSERT_EQ(outer.size(), 5u);
    // The heights also show which curve supplies a shared point. The corner (10, 0) has 7 from
    // curve 1, and (0, 10) has 0 from curve 2 although curve 4 has 7 there: the curve that comes
    // first in the ring keeps its end.
    EXPECT_EQ(outer[1].z, 7);
    EXPECT_EQ(outer[2].z, 0);
    EXPECT_EQ(outer[3].z, 0);
    EXPECT_EQ(outer[4].z, 7);
}

TEST(SOSIAreas, ACurvesOwnFilterDistanceHoldsForItsRingOnly)
{
    // The first area's curve type filters at 3: its ring loses a point. The second area's ring,
    // of another type, has the reader's distance again and keeps all its points.
    Reading r(Header() + ".FLATE 8:\n..OBJTYPE Areal\n..REF :1\n.FLATE 9:\n..OBJTYPE Areal\n..REF :2\n" +
                  Object("KURVE", "1", "Grov", "..N\xC3\x98\n0 0\n0 10\n10 10\n10 12\n0 12\n0 0\n") +
                  Object("KURVE", "2", "Fin", "..N\xC3\x98\n0 0\n0 10\n10 10\n10 12\n0 12\n0 0\n"),
              false);
    r.reader.objTypes.clear();
    r.reader.objTypes.emplace_back(QM_String("Areal"), 1, 1, false);
    r.reader.objTypes.emplace_back(QM_String("Grov"), 1, 1, false);
    r.reader.objTypes.emplace_back(QM_String("Fin"), 1, 1, false);
    r.reader.objTypes[0].import = true;
    r.reader.objTypes[1].import = true;
    r.reader.objTypes[1].filter = true;
    r.reader.objTypes[1].filterDist = 3;
    r.reader.objTypes[2].import = true;
    r.reader.objTypes[2].filter = false;
    r.reader.ImportData();
    std::vector<std::size_t> sizes;
    // The curve types are selected too and can come out as objects, so only the areas are
    // measured.
    for (auto const& o : r.reader.objects)
        if (o.kind == SOSI_Flate)
            sizes.push_back(o.parts.empty() ? 0 : o.parts[0].size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{5, 6}));
}

TEST(SOSIImport, TheWindowsBuildJoinsCurvesThatShareAPointForObjects)
{
    // Curves 1 and 2 meet at (10, 0, 5); curve 3 stands apart; the map border 6 touches the
    // ring of area 4, whose curve 5 is not imported itself.
    const std::string file = Header() + Object("KURVE", "1", "Vei", "..H\xC3\x98YDE 5\n" + kNE + "0 0\n0 10\n") +
                             Object("KURVE", "2", "Vei", kNEH + "0 10 5\n0 20 5\n") +
                             Object("KURVE", "3", "Vei", kNEH + "9 9 5\n9 19 5\n") +
                             ".FLATE 4:\n..OBJTYPE Areal\n..REF :5\n" +
                             Object("KURVE", "5", "Grense", kNEH + "0 0 6\n5 0 6\n5 5 6\n0 0 6\n") +
                             Object("KURVE", "6", "KantUtsnitt", kNEH + "5 5 6\n7 7 6\n");
    // Heights are skipped in this reading, so every curve is given one other than 0. The join
    // needs the points to meet.
    Reading r(file);
    r.reader.importKind = 1;
    // Curve 5 is left unselected and serves only as the ring of area 4.
    for (auto& t : r.reader.objTypes)
        t.import = Utf8(t.name) != "Grense";
    r.reader.ImportData();
    auto const& objects = r.reader.objects;
    std::vector<std::string> ids;
    for (auto const& o : objects)
        ids.push_back(o.id);
    // The macOS build joins nothing: all selected objects stay separate, and the checks of joined
    // points below do not apply.
    if (!kv::kWindowsVariant) {
        EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3", "4", "6"}));
        return;
    }
    // Curve 2 has gone into curve 1 and border 6 into area 4, so neither is left as an object of
    // its own.
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "3", "4"}));
    // Curve 1, the marker point, then curve 2.
    ASSERT_EQ(objects[0].coords.size(), 5u);
    // The marker separates the joined pieces, giving 2 + 1 + 2 points. Code that walks these
    // coordinates has to treat it as a break and not as a place.
    ExpectPoint(objects[0].coords[2], 999, 999, 999);
    ExpectPoint(objects[0].coords[4], 20, 0, 5);
    ASSERT_EQ(objects[2].parts.size(), 1u);
    // Four ring points, the marker and the two points of the border.
    EXPECT_EQ(objects[2].parts[0].size(), 4u + 1 + 2);
}

TEST(SOSIImport, OnlySelectedTypesAreReadAndNothingWithoutSelection)
{
    Reading r(Header() + Object("PUNKT", "1", "A", kNE + "1 1\n") + Object("PUNKT", "2", "B", kNE + "2 2\n"), false);
    // With no type selected, objects are not even counted as read.
    r.reader.ImportData();
    EXPECT_TRUE(r.reader.objects.empty());
    EXPECT_EQ(r.reader.read, 0);
    // Types are sorted by name, so index 1 is "B". The same reader can import again without
    // reading the file anew.
    r.reader.objTypes[1].import = true;
    r.reader.ImportData();
    ASSERT_EQ(r.reader.objects.size(), 1u);
    EXPECT_EQ(r.reader.objects[0].id, "2");
}

TEST(SOSITypesMemory, SettingsComeBackByNameAndTerrainImportsKeepOnlyTerrainTypes)
{
    // The remembered settings are global and outlive a reader, so the test clears them before and
    // after itself; otherwise its result would depend on the tests run earlier.
    SOSIResetGlobals();
    SOSIFileCls reader;
    reader.importKind = 0;
    reader.objTypes.emplace_back(QM_String("Bygning"), 1, 1, false);
    reader.objTypes.emplace_back(QM_String("Kystkontur"), 1, 1, true);
    for (auto& t : reader.objTypes) {
        t.import = true;
        t.pen = 9;
    }
    // Both types are selected with pen 9, but in this import kind only the terrain type is
    // remembered.
    reader.LocalToGlobals();
    ASSERT_EQ(gSOSIOTypes.size(), 1u);
    EXPECT_EQ(Utf8(gSOSIOTypes[0].name), "Kystkontur");
    std::vector<SOSIOType> list = {SOSIOType(QM_String("Kystkontur"), 1, 1, true), SOSIOType(QM_String("Vei"), 2, 2, false)};
    // Entries are matched by name: "Kystkontur" takes over the selection and pen 9, while "Vei"
    // has no remembered entry and keeps its pen 2.
    SOSIFileCls::GlobalsToLocal(list);
    EXPECT_TRUE(list[0].import);
    EXPECT_EQ(list[0].pen, 9);
    EXPECT_FALSE(list[1].import);
    EXPECT_EQ(list[1].pen, 2);
    SOSIResetGlobals();
    EXPECT_TRUE(gSOSIOTypes.empty());
}

}  // namespace
