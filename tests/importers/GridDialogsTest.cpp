// The grid reader's settings: the compact layout alone, its preview of the first data rows at
// their cells' corners, the delimiter's fields, what OK writes back; the extended layout's row rule.
#include "ASCFile.h"
#include "DialogsImport.h"
#include "QM_Language.h"

#include "../terrain/TerrainFixtures.h"
#include "DialogModel.h"
#include "QmText.h"
#include "ScriptedUser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::ScriptedUser;

constexpr short kCompact = 32577;
// Item numbers inside the dialog. kLastItem is the highest one the compact layout has, so the
// first test looks one past it and expects nothing.
constexpr short kRaw = 4, kList = 6, kSwap = 9, kUnit = 11, kDecimal = 13, kSeparator = 15, kRun = 16, kOther = 17,
                kDistance = 19, kOverwrite = 23, kCode = 25, kNumber = 26, kPen = 28, kLastItem = 31;

const char* const kGrid =
    "ncols 3\nnrows 2\nxllcorner 1000\nyllcorner 2000\ncellsize 10\nNODATA_value -9999\n5 6 7\n-9999 8 9\n";

// The steps on user are queued before Run and played when the dialog opens, so each script ends
// with OK or Cancel.
struct GridDialogs : testing::Test {
    terraintest::TerrainSession session;
    ScriptedUser user;
    ASCFile::ASCFileCls reader;

    void SetUp() override { reader.SetPointData(gMain.pointData); }
    // Returns false after OK and true after Cancel.
    bool Run(std::string const& bytes) { return ASCFileDlgHandleExit(reader, bytes); }
};

TEST_F(GridDialogs, TheCompactPreviewPlacesEachRowAtItsCorner)
{
    // Each data row gives one list line: its first field is z, and x moves on by cellsize from
    // line to line, 1000 then 1010. NODATA is shown like any number. In the raw text a bullet
    // stands for a blank, and the literals are split so that the digit after it is not read as
    // part of the hex escape.
    user->Dialog(kCompact)
        .ExpectTitle("ASC File Import")
        .ExpectPopUp(kSeparator, {"tab", "semicolon", "N or more spaces", "other:"}, 3)
        .ExpectPopUp(kDecimal, {"dot", "comma"}, 1)
        .ExpectVisible(kRun, true)
        .ExpectVisible(kOther, false)
        .ExpectText(kRaw, "5\xE2\x80\xA2" "6\xE2\x80\xA2" "7\n-9999\xE2\x80\xA2" "8\xE2\x80\xA2" "9\n")
        .ExpectListRows(kList, {{"1000", "2000", "5"}, {"1010", "2000", "-9999"}})
        .Tick(kSwap)
        .ExpectListRows(kList, {{"2000", "1000", "5"}, {"2000", "1010", "-9999"}})
        .Tick(kSwap)
        .ChoosePopUp(kUnit, 2)
        .ExpectListRows(kList, {{"10", "20", "0.05"}, {"10.1", "20", "-99.99"}})
        // No row holds a TAB: one column, the rows as read.
        .ChoosePopUp(kSeparator, 1)
        .ExpectListRows(kList, {{"5 6 7"}, {"-9999 8 9"}})
        .Check([](short d) { EXPECT_EQ(kvhost::dg::FindItem(d, kLastItem + 1), nullptr); })  // no switch
        .OK();
    EXPECT_FALSE(Run(kGrid));
    // The unit is stored one below its pop-up position, so centimeter, the second entry, is 1;
    // separatorMode is the position itself.
    EXPECT_EQ(reader.unit, 1);
    EXPECT_EQ(reader.split.separatorMode, 1);
    EXPECT_EQ(reader.split.separator, '\t');
}

TEST_F(GridDialogs, TheTitleIsInTheChosenLanguage)
{
    const char* const titles[] = {"Importazione file ASC", "ASC File Import",
                                  "Importation de fichier ASC", "Import einer ASC-Datei",
                                  "Importación de archivo ASC", "ASC ファイルのインポート",
                                  "Импорт файла ASC"};
    for (int language = 0; language < 7; ++language) {
        gQM_Language = decltype(gQM_Language)(language);
        user->Dialog(kCompact).ExpectTitle(titles[language]).Cancel();
        EXPECT_TRUE(Run(kGrid)) << language;
    }
    // The language is global and outlives the fixture, so it goes back to 1, whose title the first
    // test expects.
    gQM_Language = 1;
}

TEST_F(GridDialogs, NumbersShowInTheShortestForm)
{
    // Numbers show with six significant digits and no trailing zeros: 1234567 is rounded to
    // 1.23457e+06, and 100 has no decimal point.
    user->Dialog(kCompact)
        .ExpectListRows(kList, {{"0", "0", "1.23457e+06"}, {"1", "0", "1e-05"}, {"2", "0", "100"}})
        .Cancel();
    EXPECT_TRUE(Run("ncols 2\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1\n1234567 1\n0.00001 1\n100 1\n"));
}

TEST_F(GridDialogs, AMalformedHeaderPreviewsNothing)
{
    // The column count is not a number, so even the data row is not shown, but the dialog still
    // opens and can be cancelled.
    user->Dialog(kCompact).ExpectText(kRaw, "").ExpectListRows(kList, {}).Cancel();
    EXPECT_TRUE(Run("ncols x\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2\n"));
}

TEST_F(GridDialogs, TheDelimiterShowsOnlyItsFieldAndOKWritesTheChoices)
{
    // A value set beforehand shows that a field whose overwrite box ends unticked keeps its
    // content.
    reader.pointDefaults.code = "OLD";
    // With 5 as the delimiter the row 5 6 7 starts with an empty field, which counts as 0, while
    // -9999 8 9 has no 5 and still gives -9999 from its leading number.
    user->Dialog(kCompact)
        .ChoosePopUp(kSeparator, 4)
        .ExpectVisible(kRun, false)
        .ExpectVisible(kOther, true)
        .Type(kOther, "5")
        .ExpectListRows(kList, {{"1000", "2000", "0"}, {"1010", "2000", "-9999"}})
        .ChoosePopUp(kSeparator, 2)
        .ExpectVisible(kRun, false)
        .ExpectVisible(kOther, false)
        .ChoosePopUp(kSeparator, 3)
        .ExpectVisible(kRun, true)
        .TypeLong(kRun, 2)
        .ChoosePopUp(kSeparator, 2)
        .ChoosePopUp(kDecimal, 2)
        .Tick(kSwap)
        .TypeReal(kDistance, 4)
        .TypeLong(kPen, 20)
        .ExpectEnabled(kCode, false)
        .Tick(kOverwrite)
        .ExpectEnabled(kCode, true)
        .Tick(kOverwrite)
        .ExpectEnabled(kNumber, false)
        .OK();
    EXPECT_FALSE(Run(kGrid));
    EXPECT_EQ(reader.split.separatorMode, 2);
    EXPECT_EQ(reader.split.separator, ';');
    EXPECT_EQ(reader.split.minimumBlankRun, 2);  // stored by the refresh while blank runs were chosen
    EXPECT_EQ(reader.decimalMark, 2);
    EXPECT_TRUE(reader.swapXY);
    EXPECT_EQ(reader.distance, 4);
    EXPECT_EQ(reader.pointDefaults.pen, 20);
    EXPECT_FALSE(reader.overwriteCode);
    EXPECT_EQ(kvtest::Utf8(reader.pointDefaults.code), "OLD");
}

TEST_F(GridDialogs, EachPassDetectsAgainAndKeepsTheRest)
{
    // Both passes use the same reader. The semicolon accepted in the first gives way to blank
    // runs, entry 3, in the second, while unit and swap come back as they were stored.
    user->Dialog(kCompact).ChoosePopUp(kSeparator, 2).ChoosePopUp(kUnit, 3).Tick(kSwap).OK();
    EXPECT_FALSE(Run(kGrid));
    user->Dialog(kCompact)
        .ExpectPopUp(kSeparator, {"tab", "semicolon", "N or more spaces", "other:"}, 3)
        .ExpectPopUp(kUnit, {"meter", "centimeter", "millimeter", "-", "decimal feet", "decimal inches"}, 3)
        .ExpectChecked(kSwap, true)
        .OK();
    EXPECT_FALSE(Run(kGrid));
    EXPECT_EQ(reader.split.separatorMode, 3);
}

// Absent fields count as 0 and take part in the swap, so 5 reversed gives 0, 5, 0. The factor
// applies to z as well as to x and y, and fields after the third are dropped.
TEST(GridExtendedPreview, EachRowGivesXYAndZFromItsFirstFields)
{
    struct Case {
        const char* row;
        char separator;
        bool reversed;
        double factor;
        const char* shown;
    } const cases[] = {
        {"1\t2\t3\t4", '\t', false, 1, "1\t2\t3"},  {"1\t2\t3\t4", '\t', true, 1, "2\t1\t3"},
        {"1\t2\t3", '\t', false, 0.001, "0.001\t0.002\t0.003"}, {"5", '\t', false, 1, "5\t0\t0"},
        {"5", '\t', true, 1, "0\t5\t0"},          {"5;6", ';', true, 1, "6\t5\t0"},
        {"5;6", ';', false, 0.01, "0.05\t0.06\t0"},
    };
    for (Case const& c : cases) {
        std::string row = c.row;
        ASCFileDlg::DoPreview(c.separator, c.reversed, c.factor, row);
        EXPECT_EQ(row, c.shown) << c.row << " " << c.reversed;
    }
}

}  // namespace
