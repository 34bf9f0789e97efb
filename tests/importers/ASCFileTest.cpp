// The grid reader: header keywords, placement of the cells, NODATA, units and refused headers.
#include "ASCFile.h"

#include "ImportFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::Xyz;

// Six cells, one of which equals the NODATA value, so five points are expected. The first data row
// is the northernmost.
const char* const kGrid =
    "ncols 3\nnrows 2\nxllcorner 1000\nyllcorner 2000\ncellsize 10\nNODATA_value -9999\n1 2 3\n4 -9999 6\n";

// Reads a grid with thinning switched off by a distance of 0, so that each usable cell gives a
// point. InitConfig works out the separator and decimal mark from the text and must run before
// ReadBytes splits the rows.
std::vector<Xyz> ReadGrid(std::string const& text, short unit = 0, bool swap = false)
{
    ASCFile::ASCFileCls r;
    r.distance = 0;
    r.unit = unit;
    r.swapXY = swap;
    r.InitConfig(text);
    kvinput::Failure why;
    EXPECT_TRUE(r.ReadBytes(text, why)) << why.Describe();
    return kvtest::Coordinates(r.points);
}

TEST(ASCFile, EveryCellWithDataAtItsLowerLeftCorner)
{
    // The first of two rows lies one cell above the corner: y = 2000 + (2 - 1) * 10 = 2010. The
    // gap at x 1010 in the lower row is the NODATA cell, which still takes up its column.
    const std::vector<Xyz> expected = {{1000, 2010, 1}, {1010, 2010, 2}, {1020, 2010, 3}, {1000, 2000, 4},
                                       {1020, 2000, 6}};
    EXPECT_EQ(ReadGrid(kGrid), expected);
    // Unit 1 divides all three coordinates by 100, heights included, so x 1000 becomes 10. The
    // size is asserted first because the loop indexes both vectors.
    const auto cm = ReadGrid(kGrid, 1);
    ASSERT_EQ(cm.size(), expected.size());
    for (std::size_t k = 0; k < cm.size(); ++k) {
        EXPECT_DOUBLE_EQ(std::get<0>(cm[k]), std::get<0>(expected[k]) / 100);
        EXPECT_DOUBLE_EQ(std::get<1>(cm[k]), std::get<1>(expected[k]) / 100);
        EXPECT_DOUBLE_EQ(std::get<2>(cm[k]), std::get<2>(expected[k]) / 100);
    }
    // Swapping exchanges x and y and leaves the height: (1000, 2010, 1) becomes (2010, 1000, 1).
    EXPECT_EQ(ReadGrid(kGrid, 0, true)[0], (Xyz{2010, 1000, 1}));
}

// The points are compared as ordered vectors, so expected must list them in reading order: rows
// from the top, cells from the left.
struct HeaderCase {
    const char* name;
    std::string text;
    std::vector<Xyz> expected;
};

TEST(ASCFile, HeaderForms)
{
    // Some expectations need working out. With a centre at 1 and cells of 2, the corner is 1 - 2 /
    // 2 = 0. With nrows 1 the first row sits at y 0, so a surplus second row falls to y -1. With a
    // corner at 0,5 the NODATA cell takes x 0.5 and the next point is at 1.5.
    const HeaderCase cases[] = {
        {"no NODATA row keeps the first data row",
         "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n5 6\n7 8\n",
         {{0, 1, 5}, {1, 1, 6}, {0, 0, 7}, {1, 0, 8}}},
        {"keywords in any order and case, tabs and runs of blanks",
         "CELLSIZE\t2\nyllcorner   10\nNCols 2\nXLLCORNER 0\nnrows 1\nnodata_value 0\n5\t0\n",
         {{0, 10, 5}}},
        {"centre given: the corner is half a cell lower",
         "ncols 2\nnrows 1\nxllcenter 1\nyllcenter 1\ncellsize 2\n5 6\n",
         {{0, 0, 5}, {2, 0, 6}}},
        {"float NODATA compared as a real",
         "ncols 3\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -3.4028234663852886e+38\n"
         "-3.4028234663852886e+38 -3 1.5e2\n",
         {{1, 0, -3}, {2, 0, 150}}},
        {"comma decimal marks and a fractional NODATA",
         "ncols 3\nnrows 1\nxllcorner 0,5\nyllcorner 0\ncellsize 1\nNODATA_value -9999,5\n-9999,5 2,25 1\n",
         {{1.5, 0, 2.25}, {2.5, 0, 1}}},
        {"rows longer than ncols and more rows than nrows",
         "ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2 4\n30\n",
         {{0, 0, 1}, {1, 0, 2}, {2, 0, 4}, {0, -1, 30}}},
        {"a cell without a number is no point",
         "ncols 3\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 x 3\n",
         {{0, 0, 1}, {2, 0, 3}}},
    };
    for (auto const& c : cases)
        EXPECT_EQ(ReadGrid(c.text), c.expected) << c.name;
}

TEST(ASCFile, UnreadableCellsAreCountedAsRead)
{
    ASCFile::ASCFileCls r;
    r.autoDetect = false;
    kvinput::Failure why;
    // The three cells read split into two imported and one unreadable. Detection is off and
    // InitConfig is not called, so this also relies on the default settings splitting at blanks.
    ASSERT_TRUE(r.ReadBytes("ncols 3\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 x 3\n", why));
    EXPECT_EQ(r.read, 3);
    EXPECT_EQ(r.unreadable, 1);
    EXPECT_EQ(r.imported, 2);
}

TEST(ASCFile, MalformedHeadersAreRefusedBeforeAnyCell)
{
    // These rows are a valid 2 by 2 body for the good header, so a refusal can only be due to the
    // header row that was broken.
    const std::string tail = "1 2\n3 4\n";
    const std::string good[] = {"ncols 2", "nrows 2", "xllcorner 0", "yllcorner 0", "cellsize 1"};
    struct Break {
        const char* name;
        int row;          // row of `good` replaced, -1 to add one
        std::string with;  // the replacement, empty to remove the row
    };
    // Each entry breaks one thing. 4294967298 is 2^32 + 2 and would pass as 2 if cut to 32 bits;
    // 100000000 rows of 2 cells cannot fit in a text this short; 1e999 exceeds the largest double,
    // about 1.8e308.
    const Break breaks[] = {
        {"ncols 0", 0, "ncols 0"},
        {"ncols negative", 0, "ncols -2"},
        {"ncols fractional", 0, "ncols 2.5"},
        {"ncols without digits", 0, "ncols abc"},
        {"ncols with no value", 0, "ncols"},
        {"nrows past 32 bits", 1, "nrows 4294967298"},
        {"cells more than the bytes hold", 1, "nrows 100000000"},
        {"cellsize 0", 4, "cellsize 0"},
        {"cellsize negative", 4, "cellsize -1"},
        {"cellsize spelled nan", 4, "cellsize nan"},
        {"cellsize past a double", 4, "cellsize 1e999"},
        {"missing cellsize", 4, ""},
        {"missing nrows", 1, ""},
        {"unknown keyword", -1, "dx 1"},
        {"repeated keyword", -1, "ncols 2"},
        {"corner and centre both", -1, "xllcenter 0"},
        {"corner spelled inf", 2, "xllcorner inf"},
    };
    for (auto const& b : breaks) {
        std::string text;
        // A removed row also loses its line break, so no blank line is left in the header. Row -1
        // matches no k, which keeps all five good rows and lets the extra one follow them.
        for (int k = 0; k < 5; ++k)
            text += (k == b.row ? b.with : good[k]) + (k == b.row && b.with.empty() ? "" : "\n");
        if (b.row < 0)
            text += b.with + "\n";
        text += tail;
        ASCFile::ASCFileCls r;
        r.autoDetect = false;
        kvinput::Failure why;
        EXPECT_FALSE(r.ReadBytes(text, why)) << b.name;
        EXPECT_TRUE(r.badHeader) << b.name;
        EXPECT_TRUE(why.Failed()) << b.name;
        // A count of zero and an empty point list show that the refusal came before the body was
        // touched.
        EXPECT_EQ(r.read, 0) << b.name;
        EXPECT_TRUE(r.points.empty()) << b.name;
    }
}

TEST(ASCFile, DetectionFromTheFirstGridRow)
{
    // Modes 1, 2 and 3 go with tab, semicolon and blank; decimal 2 is the comma. A single value
    // such as 7 shows no separator and falls back to tab.
    struct Case {
        std::string row;
        int mode, decimal;
        char separator;
    } const cases[] = {
        {"1.5\t2\t3", 1, 1, '\t'}, {"1,5;2;3", 2, 2, ';'}, {"1 2 3", 3, 1, ' '}, {"7", 1, 1, '\t'},
        {"5 6", 3, 1, ' '},      {"5;6", 2, 1, ';'},
    };
    for (auto const& c : cases) {
        ASCFile::ASCFileCls r;
        // The header rows contain blanks themselves, so the semicolon and tab cases pass only if
        // detection looks past them to the first data row.
        r.InitConfig("ncols 3\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n" + c.row + "\n");
        EXPECT_EQ(r.split.separatorMode, c.mode) << c.row;
        EXPECT_EQ(r.decimalMark, c.decimal) << c.row;
        EXPECT_EQ(r.split.separator, c.separator) << c.row;
        EXPECT_EQ(r.split.minimumBlankRun, 1) << c.row;
        // InitConfig clears the flag once it has settled the format.
        EXPECT_FALSE(r.autoDetect);
    }
}

TEST(ASCFile, SemicolonGridIsSplitAtItsSeparator)
{
    const std::string text = "ncols 3\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n1;2;3\n";
    EXPECT_EQ(ReadGrid(text), (std::vector<Xyz>{{0, 0, 1}, {1, 0, 2}, {2, 0, 3}}));
}

TEST(ASCFile, PreviewReadsTheHeaderAndFiveRows)
{
    ASCFile::ASCFileCls r;
    std::vector<std::string> rows;
    kvinput::Failure why;
    // The blank line uses up one of the five rows but is not returned, so four come back and 2 2 2
    // is already too late. The preview does not stop at nrows 2, and NODATA stays as raw text.
    ASSERT_TRUE(r.ReadFile5Rows(std::string(kGrid) + "7 8 9\n\n1 1 1\n2 2 2\n3 3 3\n", rows, why)) << why.Describe();
    EXPECT_EQ(r.header.ncols, 3);
    EXPECT_EQ(r.header.nrows, 2);
    EXPECT_EQ(r.header.xllcorner, 1000);
    EXPECT_EQ(r.header.nodata, -9999);
    EXPECT_EQ(rows, (std::vector<std::string>{"1 2 3", "4 -9999 6", "7 8 9", "1 1 1"}));
}

TEST(ASCFile, RowsPastABlockAreNotLostAndTheDefaultDistanceThins)
{
    // One cell a row, 200,010 rows: the last ten go to the second block. (A line
    // of one character is no row, so each cell has two digits.)
    const std::size_t n = kImportRowsPerBlock + 10;
    std::string text = "ncols 1\nnrows " + std::to_string(n) + "\nxllcorner 0\nyllcorner 0\ncellsize 2\n";
    for (std::size_t k = 0; k < n; ++k)
        text += "10\n";
    ASCFile::ASCFileCls r;
    r.autoDetect = false;
    // The default distance of 1 is below the cell size of 2, so thinning drops nothing here and
    // the import count must equal n.
    EXPECT_EQ(r.distance, 1.0);
    kvinput::Failure why;
    ASSERT_TRUE(r.ReadBytes(text, why)) << why.Describe();
    EXPECT_EQ(r.imported, std::int64_t(n));
    // The first row is the highest, n - 1 cells above the corner: 2 * 200009 = 400018. Rows lost
    // at the block boundary would show in the count above.
    EXPECT_EQ(r.extent.ymax, 2.0 * double(n - 1));

    // Cells of size 0.5 at distance 1: of each 3 x 3 patch one cell stays.
    ASCFile::ASCFileCls fine;
    fine.autoDetect = false;
    ASSERT_TRUE(fine.ReadBytes("ncols 6\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 0.5\n"
                               "1 1 1 1 1 1\n1 1 1 1 1 1\n",
                               why));
    // Cells are counted as read before thinning, so all 12 appear although two points remain.
    EXPECT_EQ(fine.read, 12);
    // After the point at x 0, the cells at 0.5 and 1.0 are dropped, so a spacing of exactly the
    // distance is still too close; 1.5 is the next one kept. The lower row lies only 0.5 below and
    // is dropped entirely.
    EXPECT_EQ(kvtest::Coordinates(fine.points), (std::vector<Xyz>{{0, 0.5, 1}, {1.5, 0.5, 1}}));
}

}  // namespace
