// The text and grid import commands through the host: the file question until a file of the
// kind is chosen, the settings step, the results step with its offset and area, "Import
// again...", a cancel in the process window, Cancel anywhere, and the one undo step made.
#include "Main.h"
#include "ObjectLP.h"

#include "../terrain/TerrainFixtures.h"
#include "DialogModel.h"
#include "ScriptedUser.h"

#include "API/HostErrors.h"
#include "IO/File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

using kvtest::ScriptedUser;
using terraintest::ReadPoints;

constexpr short kTextCompact = 32568;
constexpr short kGridCompact = 32577;
constexpr short kResults = 32569;
constexpr short kTextSwap = 10, kTextUnit = 12, kTextSeparator = 18, kTextOther = 20;
constexpr short kRead = 6, kKept = 8, kAgain = 14, kArea = 18, kXmin = 20, kYmin = 22, kAreaXmax = 31;
const char* const kNoTxt = "does not include the extension .TXT";

// A host path of the variant for a file at the root.
std::string HostPath(std::string const& name)
{
    // The win variant roots a path with a backslash, others with a slash. WriteHost and the
    // scripted file choices both build paths here, so they name the same file.
    return (std::string(KV_TEST_VARIANT) == "win" ? "\\" : "/") + name;
}

// Writes through the host's own file layer, where the import looks for the file. WriteEmptyMode
// discards earlier content. A failed assertion leaves just this helper, and the calling test goes
// on.
void WriteHost(std::string const& name, std::string const& bytes)
{
    IO::File f(IO::Location(GS::UniString::FromUTF8(HostPath(name))), IO::OnNotFound::Create);
    ASSERT_EQ(f.Open(IO::File::WriteEmptyMode), NoError) << name;
    ASSERT_EQ(f.WriteBin(bytes.data(), bytes.size()), NoError);
    ASSERT_EQ(f.Close(), NoError);
}

using Placed = std::tuple<double, double, double>;

// Sorted by x, then y, then z, so comparisons do not depend on the order in which points were
// created.
std::vector<Placed> Positions()
{
    std::vector<Placed> out;
    for (auto const& p : ReadPoints())
        out.emplace_back(p.pos.x, p.pos.y, p.z);
    std::sort(out.begin(), out.end());
    return out;
}

struct ImportCommands : testing::Test {
    terraintest::TerrainSession session;
    ScriptedUser user;

    // gOffset is global and an accepted results dialog stores the typed offset in it, so without
    // the reset one test's offset would move the points of the next.
    void SetUp() override { gOffset = {0, 0}; }
    void TearDown() override { gOffset = {0, 0}; }
};

const char* const kPoints = "1000;2000;1\n1010;2010;2\n1050;2050;3\n";

TEST_F(ImportCommands, TypedOffsetAndAreaGiveTheCreatedPositionsInOneUndoStep)
{
    WriteHost("points.txt", kPoints);
    user->ChooseFiles({HostPath("points.txt")});
    user->Dialog(kTextCompact).OK();
    // Typing 0 over the smallest x of 1000 asks for a shift, so gOffset.x becomes 1000 and the
    // points land at x 0, 10 and 50. The area is measured after the shift: its upper x of 20 keeps
    // the first two and drops the third.
    user->Dialog(kResults)
        .ExpectText(kRead, "3")
        .ExpectText(kKept, "3")
        .ExpectReal(kXmin, 1000)
        .TypeReal(kXmin, 0)
        .TypeReal(kYmin, 0)
        .Tick(kArea)
        .TypeReal(kAreaXmax, 20)
        .OK();
    gMain.ImportTXT();
    EXPECT_EQ(gOffset.x, 1000);
    EXPECT_EQ(gOffset.y, 2000);
    EXPECT_EQ(Positions(), (std::vector<Placed>{{0, 0, 1}, {10, 10, 2}}));
    EXPECT_EQ(kvhost::UndoStepName(), "External command");
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_TRUE(ReadPoints().empty());
}

TEST_F(ImportCommands, AFileOfAnotherExtensionIsAskedForAgain)
{
    WriteHost("POINTS.TXT", kPoints);
    // The last extension decides, so points.txt.bak is refused. The second choice has its dot in
    // the folder name and no extension on the file. Neither was written to the host, so the
    // refusal rests on the name alone. Upper case passes.
    user->ChooseFiles({HostPath("points.txt.bak")});
    user->Alert(1, kNoTxt);
    user->ChooseFiles({HostPath("survey.data") + HostPath("x")});
    user->Alert(1, kNoTxt);
    user->ChooseFiles({HostPath("POINTS.TXT")});
    user->Dialog(kTextCompact).OK();
    user->Dialog(kResults).ExpectText(kRead, "3").OK();
    gMain.ImportTXT();
    EXPECT_EQ(ReadPoints().size(), 3u);
}

TEST_F(ImportCommands, ACancelAfterRow10ReadsTenAndTheResultsFollow)
{
    std::string bytes;
    for (int k = 0; k < 30; ++k)
        bytes += std::to_string(k) + ";" + std::to_string(2 * k) + ";1\n";
    WriteHost("many.txt", bytes);
    user->ChooseFiles({HostPath("many.txt")});
    user->Dialog(kTextCompact).OK();
    // The cancel ends the reading but not the import: rows 0 to 9 are kept, and the last of them
    // gives 9, 18, 1.
    user->CancelProcessAt(4, 10);
    user->Dialog(kResults).ExpectText(kRead, "10").ExpectText(kKept, "10").OK();
    gMain.ImportTXT();
    const auto made = Positions();
    ASSERT_EQ(made.size(), 10u);
    EXPECT_EQ(made.back(), Placed(9, 18, 1));
}

// In a phase of more rows than the bar has marks the bar moves a mark at a time: a cancel is
// seen at the first mark at or after it (5000 rows: every fifth), and every phase ends full.
TEST_F(ImportCommands, ACancelInALongPhaseIsSeenAtTheBarsNextMark)
{
    std::string bytes;
    for (int k = 0; k < 5000; ++k)
        bytes += std::to_string(k) + ";" + std::to_string(2 * k) + ";1\n";
    WriteHost("long.txt", bytes);
    // The script keeps its cancels: each one earlier than those before it.
    const std::pair<int, std::size_t> cases[] = {{2502, 2505}, {2500, 2500}, {1, 5}};
    // With a mark at every fifth row, a cancel at 2502 is noticed at 2505, one at 2500 at once,
    // and one at 1 at row 5.
    for (auto const& c : cases) {
        user->ChooseFiles({HostPath("long.txt")});
        user->Dialog(kTextCompact).OK();
        user->CancelProcessAt(4, c.first);
        user->Dialog(kResults).ExpectText(kRead, std::to_string(c.second)).OK();
        // Points of the earlier passes stay in the session, so the new ones are counted as a
        // difference.
        const std::size_t before = ReadPoints().size();
        gMain.ImportTXT();
        EXPECT_EQ(ReadPoints().size() - before, c.second) << c.first;
        // The record can still be read after the window closes. Its final maximum is the number of
        // rows kept, 2505 in the first pass, and not 5000.
        auto const& window = kvhost::dg::Dialogs().process;
        EXPECT_FALSE(window.open);
        EXPECT_EQ(window.value, window.maxValue) << c.first;
        EXPECT_EQ(window.maxValue, Int32(c.second)) << c.first;
    }
}

TEST_F(ImportCommands, ImportAgainReadsAgainWithTheSettingsKeptAndDetectsAgain)
{
    WriteHost("points.txt", kPoints);
    user->ChooseFiles({HostPath("points.txt")});
    user->Dialog(kTextCompact)
        .Tick(kTextSwap)
        .ChoosePopUp(kTextUnit, 2)
        .ChoosePopUp(kTextSeparator, 4)
        .Type(kTextOther, ";")
        .OK();
    // The swap takes x from 2000, and centimetres make it 20. Typing 0 therefore stores an offset
    // of 20, which the second pass still applies, so its smallest x shows as 0.
    user->Dialog(kResults).ExpectText(kRead, "3").ExpectReal(kXmin, 20).TypeReal(kXmin, 0).Click(kAgain);
    // The delimiter was chosen as other with a typed semicolon, but the second pass finds it
    // afresh and shows the semicolon entry; swap and unit are kept.
    user->Dialog(kTextCompact)
        .ExpectChecked(kTextSwap, true)
        .ExpectPopUp(kTextUnit, {"meter", "centimeter", "millimeter", "-", "decimal feet", "decimal inches"}, 2)
        .ExpectPopUp(kTextSeparator, {"tab", "semicolon", "N or more spaces", "other:"}, 2)
        .OK();
    user->Dialog(kResults).ExpectText(kRead, "3").ExpectReal(kXmin, 0).OK();
    gMain.ImportTXT();
    EXPECT_EQ(gOffset.x, 20);
    // Swapped, in centimetres, moved by the offset typed in the first pass.
    const std::vector<Placed> want = {{0, 10, 0.01}, {0.1, 10.1, 0.02}, {0.5, 10.5, 0.03}};
    const auto made = Positions();
    ASSERT_EQ(made.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        // Scaling and shifting leave rounding errors, as 20.1 - 20 is not exactly 0.1 in a double,
        // hence the tolerance.
        EXPECT_NEAR(std::get<0>(made[k]), std::get<0>(want[k]), 1e-9) << k;
        EXPECT_NEAR(std::get<1>(made[k]), std::get<1>(want[k]), 1e-9) << k;
        EXPECT_NEAR(std::get<2>(made[k]), std::get<2>(want[k]), 1e-9) << k;
    }
}

// Cancels at the file question, the settings and the results in turn. The offset typed in the last
// pass must be discarded, and the journal must hold no undoable command, so not even an empty undo
// step is left.
TEST_F(ImportCommands, CancelAnywhereCreatesNothing)
{
    WriteHost("points.txt", kPoints);
    user->CancelFileDialog();
    gMain.ImportTXT();
    user->ChooseFiles({HostPath("points.txt")});
    user->Dialog(kTextCompact).Cancel();
    gMain.ImportTXT();
    user->ChooseFiles({HostPath("points.txt")});
    user->Dialog(kTextCompact).OK();
    user->Dialog(kResults).TypeReal(kXmin, 0).Cancel();
    gMain.ImportTXT();
    EXPECT_TRUE(ReadPoints().empty());
    EXPECT_EQ(gOffset.x, 0);
    EXPECT_EQ(kvhost::Session::Current()->GetJournal().Count("ACAPI_CallUndoableCommand"), 0u);
}

TEST_F(ImportCommands, ACancelledGridCreatesNothing)
{
    WriteHost("grid.asc", "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n5 6\n");
    user->ChooseFiles({HostPath("grid.asc")});
    user->Dialog(kGridCompact).Cancel();
    gMain.ImportASC();
    user->ChooseFiles({HostPath("grid.asc")});
    user->Dialog(kGridCompact).OK();
    user->Dialog(kResults).ExpectText(kRead, "2").Cancel();
    gMain.ImportASC();
    EXPECT_TRUE(ReadPoints().empty());
}

TEST_F(ImportCommands, AFileThatCannotBeReadShowsMessage8AndTheResults)
{
    // No file of that name is written. The alert comes in place of the settings dialog, and OK
    // with nothing read creates nothing.
    user->ChooseFiles({HostPath("missing.txt")});
    user->Alert(1, "Error while reading the file.");
    user->Dialog(kResults).ExpectText(kRead, "0").OK();
    gMain.ImportTXT();
    EXPECT_TRUE(ReadPoints().empty());
}

TEST_F(ImportCommands, AGridMakesOnePointPerCellWithData)
{
    WriteHost("grid.asc", "ncols 2\nnrows 2\nxllcorner 100\nyllcorner 200\ncellsize 5\nNODATA_value -9999\n"
                          "1 -9999\n3 4\n");
    user->ChooseFiles({HostPath("grid.txt")});
    user->Alert(1, kNoTxt);
    user->ChooseFiles({HostPath("grid.asc")});
    user->Dialog(kGridCompact).OK();
    user->Dialog(kResults).ExpectText(kRead, "3").OK();
    gMain.ImportASC();
    // The lower row sits at y 200 and the upper one a cellsize higher at 205; the NODATA cell at
    // 105, 205 makes no point. Sorting puts 3 ahead of 1, although the file has 1 first.
    EXPECT_EQ(Positions(), (std::vector<Placed>{{100, 200, 3}, {100, 205, 1}, {105, 200, 4}}));
}

TEST_F(ImportCommands, NoFloorPlanEndsWithMessage42BeforeAnyFile)
{
    // Both the query for the front window and the change to another one are made to fail, so the
    // command cannot fall back from one to the other.
    kvhost::Session::Current()->FailNext("ACAPI_Database_GetFrontWindow", APIERR_GENERAL);
    kvhost::Session::Current()->FailNext("ACAPI_Automate_ChangeWindow", APIERR_GENERAL);
    user->Alert(1, "Error while modifying database.");
    gMain.ImportTXT();
    EXPECT_TRUE(ReadPoints().empty());  // the script fails on any file dialog
}

TEST_F(ImportCommands, ARefusedCreationShowsMessage43AndLeavesNothing)
{
    WriteHost("points.txt", kPoints);
    user->ChooseFiles({HostPath("points.txt")});
    user->Dialog(kTextCompact).OK();
    user->Dialog(kResults).OK();
    user->Alert(1, "Error while modifying/creating the object.");
    // The failure is set before the command starts but is met after OK in the results, when the
    // points are to be created. The alert is therefore queued last.
    kvhost::Session::Current()->FailNext("ACAPI_Element_GetDefaults", APIERR_GENERAL);
    gMain.ImportTXT();
    EXPECT_TRUE(ReadPoints().empty());
}

}  // namespace
