// The text point reader: line ends, detection, layouts, units, blocks and the refused inputs.
#include "TextFile.h"

#include "AddonSession.h"
#include "ImportFixtures.h"
#include "QmText.h"

#include <gtest/gtest.h>

#include "QM_String.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using kvtest::Xyz;

void Configure(TextFileCls& r, int layout, int mode, char separator, double distance = 0)
{
    r.autoDetect = false;
    r.layout = layout;
    r.split.separatorMode = mode;
    r.split.separator = separator;
    r.distance = distance;
}

SurveyFilePoints Read(TextFileCls& r, std::string const& bytes)
{
    kvinput::Failure why;
    EXPECT_TRUE(r.ReadBytes(bytes, why)) << why.Describe();
    return r.points;
}

TEST(TextFile, LineEndsOfEveryKindGiveTheSameRows)
{
    const std::vector<Xyz> expected = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    for (std::string text : {"1;2;3\r\n4;5;6\r\n7;8;9\r\n", "1;2;3\n4;5;6\n7;8;9", "1;2;3\r4;5;6\r7;8;9\r",
                             "1;2;3\r\n4;5;6\r7;8;9\n"}) {
        TextFileCls r;
        Configure(r, 3, 2, ';');
        EXPECT_EQ(kvtest::Coordinates(Read(r, text)), expected) << text;
    }
}

TEST(TextFile, SkippedFirstRowIsDroppedWholeAcrossChunks)
{
    // Three rows of 30 bytes: chunks of 5 bytes cut every row.
    std::string text;
    for (int k = 1; k <= 3; ++k) {
        std::string row = std::to_string(k) + ";" + std::to_string(10 * k) + ";" + std::to_string(100 * k) + ";";
        row += std::string(29 - row.size(), 'C') + "\n";
        text += row;
    }
    ASSERT_EQ(text.size(), 90u);
    TextFileCls r;
        Configure(r, 1, 2, ';');
    r.skipFirstRow = true;
    EXPECT_EQ(kvtest::Coordinates(Read(r, text)), (std::vector<Xyz>{{2, 20, 200}, {3, 30, 300}}));
    EXPECT_EQ(r.points[0].code, std::string(20, 'C'));
}

struct DetectCase {
    const char* name;
    std::string text;
    int mode, decimal, layout;
    char separator;
    std::int64_t minRun;
    std::size_t fields;  // of the sample once split
};

TEST(TextFile, DetectionFromTheSecondRow)
{
    const DetectCase cases[] = {
        {"header then semicolons", "X;Y;Z;CODE\n100.5;200.25;10.0;P1\n", 2, 1, 1, ';', 3, 4},
        {"code first, single blanks", "P0 1 2 3\nP1 100.0 200.0 10.0\n", 3, 1, 2, '\t', 1, 4},
        {"tabs, comma marks", "h\n100,5\t200,25\t10\n", 1, 2, 3, '\t', 3, 3},
        {"runs of four blanks", "h\n100    200    300\n", 3, 0 + 1, 3, '\t', 3, 3},
        {"tie of runs two and one", "h\n100  200 300\n", 3, 1, 3, '\t', 1, 3},
        {"five fields, number first", "h\n1;2;3;A;B\n", 2, 1, 7, ';', 3, 5},
        {"five fields, code first", "h\nA;1;2;3;B\n", 2, 1, 6, ';', 3, 5},
        {"nothing to go by", "h\n12\n", 1, 1, 3, '\t', 3, 1},
    };
    for (auto const& c : cases) {
        TextFileCls r;
        r.InitConfig(c.text);
        EXPECT_EQ(r.split.separatorMode, c.mode) << c.name;
        EXPECT_EQ(r.decimalMark, c.decimal) << c.name;
        EXPECT_EQ(r.layout, c.layout) << c.name;
        EXPECT_EQ(r.split.separator, c.separator) << c.name;
        EXPECT_EQ(r.split.minimumBlankRun, c.minRun) << c.name;
        EXPECT_FALSE(r.autoDetect) << c.name;
        std::string sample = c.text.substr(c.text.find('\n') + 1);
        sample.pop_back();
        std::vector<std::string> fields;
        ImportLineFields(sample, r.split, fields);
        EXPECT_EQ(fields.size(), c.fields) << c.name;
    }
}

TEST(TextFile, DetectionRunsOnlyWhileAutoDetectIsSet)
{
    TextFileCls r;
    r.autoDetect = false;
    r.layout = 5;
    r.InitConfig("h\n1;2;3;A\n");
    EXPECT_EQ(r.layout, 5);
    EXPECT_EQ(r.split.separatorMode, 1);
}

TEST(TextFile, HeaderWithoutDigitsIsReadButMakesNoPoint)
{
    const std::string text = "X;Y;Z;CODE\n100.5;200.25;10.0;P1\n";
    TextFileCls kept;
        Configure(kept, 1, 2, ';');
    Read(kept, text);
    EXPECT_EQ(kept.read, 2);
    EXPECT_EQ(kept.imported, 1);
    EXPECT_EQ(kept.unreadable, 1);
    EXPECT_EQ(kvtest::Coordinates(kept.points), (std::vector<Xyz>{{100.5, 200.25, 10}}));
    EXPECT_EQ(kept.extent.xmin, 100.5);
    EXPECT_EQ(kept.extent.ymax, 200.25);

    TextFileCls skipped;
        Configure(skipped, 1, 2, ';');
    skipped.skipFirstRow = true;
    Read(skipped, text);
    EXPECT_EQ(skipped.read, 1);
    EXPECT_EQ(skipped.imported, 1);
}

struct LayoutCase {
    int layout;
    bool swap;
    std::string row;
    Xyz xyz;
    std::string code, comment;
};

TEST(TextFile, LayoutsAndSwap)
{
    const LayoutCase cases[] = {
        {1, false, "1;2;3;A", {1, 2, 3}, "A", ""},
        {1, false, "1;2;3;A;extra", {1, 2, 3}, "A", ""},
        {2, false, "A;1;2;3", {1, 2, 3}, "A", ""},
        {3, false, "1;2;3", {1, 2, 3}, "", ""},
        {4, false, "1;2;A;note", {1, 2, 0}, "A", "note"},
        {5, false, "1;2;note;A", {1, 2, 0}, "A", "note"},
        {6, false, "A;1;2;3;note", {1, 2, 3}, "A", "note"},
        {7, false, "1;2;3;A;note", {1, 2, 3}, "A", "note"},
        {1, true, "1;2;3;A", {2, 1, 3}, "A", ""},
        {2, true, "A;1;2;3", {2, 1, 3}, "A", ""},
        {1, false, "1;;3;A", {1, 0, 3}, "A", ""},
        {1, false, "P12.5;x7;3; A ", {12.5, 7, 3}, " A ", ""},
        {3, false, "-1,5;2.25;-0.5", {-1.5, 2.25, -0.5}, "", ""},
    };
    for (auto const& c : cases) {
        TextFileCls r;
        Configure(r, c.layout, 2, ';');
        r.swapXY = c.swap;
        auto pts = Read(r, c.row + "\n");
        ASSERT_EQ(pts.size(), 1u) << c.row;
        EXPECT_EQ(kvtest::Coordinates(pts)[0], c.xyz) << c.row;
        EXPECT_EQ(pts[0].code, c.code) << c.row;
        EXPECT_EQ(pts[0].comment, c.comment) << c.row;
    }
}

TEST(TextFile, RowsWithTooFewFieldsOrCharactersCountNowhere)
{
    TextFileCls r;
        Configure(r, 1, 2, ';');
    Read(r, "1;2\n7\n\n1;2;3;A\n");
    EXPECT_EQ(r.read, 1);
    EXPECT_EQ(r.imported, 1);
    TextFileCls six;
        Configure(six, 6, 2, ';');
    Read(six, "A;1;2;3\n");  // layout 6 needs five fields
    EXPECT_EQ(six.read, 0);
    TextFileCls none;
        Configure(none, 0, 2, ';');
    Read(none, "1;2;3;4;5\n");
    EXPECT_EQ(none.read, 0);
}

TEST(TextFile, SeparatorZeroSplitsNothing)
{
    TextFileCls r;
        Configure(r, 3, 4, 0);
    Read(r, "1;2;3\n");
    EXPECT_EQ(r.read, 0);
}

TEST(TextFile, UnitsScaleEveryCoordinate)
{
    const double factors[] = {1.0, 0.01, 0.001, 0.3048, 0.0254, 1.0};
    for (short unit = 0; unit <= 5; ++unit) {
        TextFileCls r;
        Configure(r, 3, 3, '\t');
        r.split.minimumBlankRun = 1;
        r.unit = unit;
        auto pts = Read(r, "150 250 1000\n");
        ASSERT_EQ(pts.size(), 1u);
        EXPECT_DOUBLE_EQ(pts[0].x, 150 * factors[unit]) << unit;
        EXPECT_DOUBLE_EQ(pts[0].y, 250 * factors[unit]) << unit;
        EXPECT_DOUBLE_EQ(pts[0].z, 1000 * factors[unit]) << unit;
    }
}

TEST(TextFile, BlankRunsShorterThanTheMinimumStay)
{
    ImportSplit s{3, '\t', 3};
    std::string row = "a b   c    d  ";
    s.BlanksToTAB(row);
    EXPECT_EQ(row, "a b\tc\td  ");
    ImportSplit tab{1, '\t', 1};
    std::string same = "a   b";
    tab.BlanksToTAB(same);
    EXPECT_EQ(same, "a   b");
}

TEST(TextFile, RowToDataKeepsEmptyFields)
{
    std::vector<std::string> f = {"old"};
    ImportRowToData(";a;;b;", ';', f);
    EXPECT_EQ(f, (std::vector<std::string>{"", "a", "", "b", ""}));
    ImportRowToData("", ';', f);
    EXPECT_EQ(f, (std::vector<std::string>{""}));
    ImportRowToData(nullptr, ';', f);
    EXPECT_TRUE(f.empty());
}

TEST(TextFile, NextRowEndsAtEveryLineEndAndTrims)
{
    const std::string bytes = "  a b \r\nc\rd\n\re";
    std::uint64_t at = 0;
    std::vector<std::string> rows;
    for (int k = 0; k < 6; ++k)
        rows.push_back(ImportNextRow(bytes, at));
    EXPECT_EQ(rows, (std::vector<std::string>{"a b", "c", "d", "", "e", ""}));
}

TEST(TextFile, PreviewRowsSkipTheFirstAndEmptyOnes)
{
    std::vector<std::string> rows = {"kept"};
    TextFileCls::ReadFile5Rows("h\n1\n\n2\n3\n4\n5\n", true, rows);
    EXPECT_EQ(rows, (std::vector<std::string>{"kept", "1", "2", "3", "4"}));
}

TEST(TextFile, CharacterAcrossAChunkBorderSurvives)
{
    // Twenty chunks of the file: the two bytes of the code's letter straddle each border in turn.
    for (std::size_t pad = 0; pad < 8; ++pad) {
        const std::string text = std::string(pad, ' ') + "1;2;3;\xC3\x98st\n4;5;6;\xC3\x98\n";
        TextFileCls r;
        Configure(r, 1, 2, ';');
        auto pts = Read(r, text);
        ASSERT_EQ(pts.size(), 2u) << pad;
        EXPECT_EQ(pts[0].code, "\xC3\x98st");
        EXPECT_EQ(pts[1].code, "\xC3\x98");
    }
}

TEST(TextFile, BytesThatAreNotTextOrTooLongAreRefusedWhole)
{
    const std::string bad[] = {
        "1;2;3;A\n4;5;6;\xFF\n",
        "1;2;3;A\n" + std::string(kImportMaxLineBytes + 1, '7') + "\n",
    };
    for (auto const& text : bad) {
        TextFileCls r;
        Configure(r, 1, 2, ';');
        kvinput::Failure why;
        EXPECT_FALSE(r.ReadBytes(text, why));
        EXPECT_TRUE(why.Failed());
        EXPECT_EQ(why.line, 2u);
        EXPECT_EQ(r.read, 0);
        EXPECT_TRUE(r.points.empty());
    }
}

TEST(TextFile, EmptyFileReadsNothing)
{
    TextFileCls r;
        Configure(r, 1, 2, ';');
    EXPECT_TRUE(Read(r, "").empty());
    EXPECT_EQ(r.read, 0);
    EXPECT_EQ(r.extent.xmin, kImportEmptyMin);
}

TEST(TextFile, CancelAfterTenRowsKeepsTheTenAndFiltersThem)
{
    kvtest::AddonSession session;  // the phase titles are the add-on's strings
    std::string text;
    for (int k = 0; k < 50; ++k)
        text += std::to_string(10 * k) + ";0;0\n";
    TextFileCls r;
        Configure(r, 3, 2, ';', 0.1);
    kvtest::CountingProgress progress(10);
    r.progress = &progress;
    Read(r, text);
    EXPECT_EQ(r.read, 10);
    EXPECT_EQ(r.imported, 10);
    EXPECT_EQ(r.points.back().x, 90);
    // Five phases: chunks, lines, rows, points, one block and the end.
    ASSERT_EQ(progress.maxima.size(), 4u);  // phase 1 belongs to the file's reading
    EXPECT_EQ(progress.maxima[0], 20);
    EXPECT_EQ(progress.maxima[1], 50);
    EXPECT_EQ(progress.maxima[2], 50);
    EXPECT_EQ(progress.maxima[3], 1);
    std::vector<std::string> titles;
    for (auto const& t : progress.titles)
        titles.push_back(kvtest::Utf8(t));
    EXPECT_EQ(titles, (std::vector<std::string>{"Converting...", "Extracting... 50 Points",
                                                "Interpretation... 50 Points", "Filter..."}));
}

// The extent of the rows with numbers, whole or cut short by a cancel, as row by row in the
// file's order over rows read in several parts: unreadable rows count for nothing, and of 0
// and -0 the first one read stays.
TEST(TextFile, ExtentOverSeveralPartsIsTheRowByRowOne)
{
    kvtest::AddonSession session;  // the phase titles are the add-on's strings
    const std::size_t n = 2 * kTextLinesPerPart + 1000;
    std::string text;
    std::vector<std::pair<double, double>> values;  // of every row, NaN for an unreadable one
    const double nan = std::nan("");
    for (std::size_t k = 0; k < n; ++k) {
        double x = double(k % 997) + 1, y = double(k % 1013) + 1;
        std::string xs = std::to_string(int(x)), ys = std::to_string(int(y));
        if (k == 10) x = 0.0, xs = "0";
        if (k == kTextLinesPerPart + 10) x = -0.0, xs = "-0";
        if (k == kTextLinesPerPart - 1) x = 2000, xs = "2000";
        if (k == kTextLinesPerPart + 500) y = -7, ys = "-7";
        if (k == 2 * kTextLinesPerPart + 500) y = 5000, ys = "5000";
        const bool unreadable = k % 101 == 7 || k == 2 * kTextLinesPerPart + 600;
        if (k == 2 * kTextLinesPerPart + 600)
            xs = "-99999";  // an extreme that a row without numbers must not bring in
        text += (unreadable ? xs + ";none;1\n" : xs + ";" + ys + ";1\n");
        values.emplace_back(unreadable ? nan : x, unreadable ? nan : y);
    }
    for (int cancelAt : {0, int(kTextLinesPerPart) + 20}) {
        TextFileCls r;
        Configure(r, 3, 2, ';', 0);
        kvtest::CountingProgress progress(cancelAt);
        r.progress = &progress;
        Read(r, text);
        ASSERT_EQ(r.read, cancelAt ? std::int64_t(cancelAt) : std::int64_t(n)) << cancelAt;
        ImportExtent want;
        for (std::int64_t k = 0; k < r.read; ++k)
            if (!std::isnan(values[std::size_t(k)].first))
                want.Take(values[std::size_t(k)].first, values[std::size_t(k)].second);
        for (auto [got, expected] : {std::pair{r.extent.xmin, want.xmin}, std::pair{r.extent.xmax, want.xmax},
                                     std::pair{r.extent.ymin, want.ymin}, std::pair{r.extent.ymax, want.ymax}})
            EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << got << " " << expected << ", " << cancelAt;
        EXPECT_FALSE(std::signbit(r.extent.xmin)) << cancelAt;
        EXPECT_EQ(r.extent.ymin, cancelAt ? 1 : -7) << cancelAt;
        EXPECT_EQ(r.extent.xmax, 2000) << cancelAt;
    }
}

TEST(TextFile, RowsPastABlockGoToTheNextAndMeetInTheMergedPass)
{
    kvtest::AddonSession session;  // the phase titles are the add-on's strings
    // Row 200,000 and row 200,001 stand 0.05 apart: each block keeps its own,
    // the pass over the merged list drops the second.
    std::string text;
    text.reserve(kImportRowsPerBlock * 12);
    for (std::size_t k = 1; k <= kImportRowsPerBlock; ++k)
        text += std::to_string(k) + ";0;0\n";
    text += std::to_string(kImportRowsPerBlock) + ".05;0;0\n";
    TextFileCls all;
        Configure(all, 3, 2, ';', 0);
    Read(all, text);
    EXPECT_EQ(all.read, std::int64_t(kImportRowsPerBlock + 1));
    EXPECT_EQ(all.imported, std::int64_t(kImportRowsPerBlock + 1));
    TextFileCls thinned;
        Configure(thinned, 3, 2, ';', 0.1);
    kvtest::CountingProgress progress;
    thinned.progress = &progress;
    Read(thinned, text);
    EXPECT_EQ(thinned.read, std::int64_t(kImportRowsPerBlock + 1));
    EXPECT_EQ(thinned.imported, std::int64_t(kImportRowsPerBlock));
    EXPECT_EQ(progress.maxima.back(), 3);  // two blocks and the merged pass
    EXPECT_EQ(thinned.extent.xmax, double(kImportRowsPerBlock));
}

}  // namespace

namespace {

TEST(TextFile, RowsOfManyPartsKeepTheirOrderPastTheLinesThatMakeNoRow)
{
    kvtest::AddonSession session;
    // Short lines in some parts and not in others, one part without any row:
    // every row stands where the file has it, with its own code.
    const std::size_t lines = 3 * kTextLinesPerPart + 17;
    std::string text;
    std::vector<Xyz> expected;
    std::vector<std::string> codes;
    for (std::size_t k = 0; k < lines; ++k) {
        const std::size_t part = k / kTextLinesPerPart;
        if (part == 1 || (k % 7 == 3 && part != 2)) {
            text += k % 2 ? "x\n" : "1;2\n";
            continue;
        }
        text += std::to_string(k) + ";" + std::to_string(k % 1000) + ";" + std::to_string(k % 3) + ";C" +
                std::to_string(k) + "\n";
        expected.emplace_back(double(k), double(k % 1000), double(k % 3));
        codes.push_back("C" + std::to_string(k));
    }
    for (unsigned workers : {1u, 4u}) {
        TextFileCls r;
        Configure(r, 1, 2, ';', 0);
        r.workers = workers;
        const SurveyFilePoints pts = Read(r, text);
        ASSERT_EQ(kvtest::Coordinates(pts), expected) << workers << " workers";
        for (std::size_t i = 0; i < pts.size(); ++i)
            ASSERT_EQ(pts[i].code, codes[i]) << "point " << i << ", " << workers << " workers";
        EXPECT_EQ(r.read, std::int64_t(expected.size()));
    }
}

TEST(TextFile, CoordinateFieldsReadAsTheStringRuleReadsThem)
{
    // Plain decimals, and the forms only the full rule reads.
    for (std::string field : {"-0", "007.50", "6600000.125", "0.1", "12.5m", "P12.5", "1,5", "1.5e+2", "1.5e2", "-.5",
                              "", "1234567890123456789", "0.12345678901234567890", "abc", "5."}) {
        TextFileCls r;
        Configure(r, 1, 2, ';');
        Read(r, field + ";0;0;C\n");
        const double want = QM_String::ToDouble(field.c_str());
        if (want == DBL_MAX && !field.empty()) {
            EXPECT_EQ(r.unreadable, 1) << field;
            EXPECT_TRUE(r.points.empty()) << field;
            continue;
        }
        ASSERT_EQ(r.points.size(), 1u) << field;
        EXPECT_EQ(std::memcmp(&r.points[0].x, &want, sizeof want), 0) << field;
        EXPECT_EQ(r.points[0].code, "C") << field;
    }
}

TEST(TextFile, BlankRunsBetweenOtherSeparatorsStayInTheirFields)
{
    // Mode 3 with a separator other than TAB: each long blank run becomes a TAB inside its field.
    TextFileCls r;
    Configure(r, 7, 3, ';');
    r.split.minimumBlankRun = 2;
    const auto pts = Read(r, "1  2;3;4;P  Q;long  comment\n5;6;7;R S;c\n");
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(kvtest::Coordinates(pts), (std::vector<Xyz>{{1, 3, 4}, {5, 6, 7}}));
    EXPECT_EQ(pts[0].code, "P\tQ");
    EXPECT_EQ(pts[0].comment, "long\tcomment");
    EXPECT_EQ(pts[1].code, "R S");
    EXPECT_EQ(pts[1].comment, "c");
}

}  // namespace
