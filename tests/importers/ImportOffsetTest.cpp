// The project offset across the import commands: each pass of the result dialogs moves it, an
// import that makes nothing (a cancel in any dialog, a rolled-back step) leaves it and the
// project as they were, and "Use previous offset" shows the last pass's offset. Also the
// SOSI import whose preparation fails before its step.
#include "Main.h"
#include "ObjectLP.h"
#include "SHPFile.h"
#include "SOSIFile.h"

#include "../terrain/TerrainFixtures.h"
#include "ImportFixtures.h"
#include "ProjectData.h"
#include "SHPFixtures.h"
#include "Project.h"
#include "ScriptedUser.h"

#include "API/HostErrors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using kvtest::HostRootPath;
using kvtest::ScriptedUser;
using kvtest::WriteHostRootFile;
using terraintest::ReadPoints;

// The text and grid settings, and the results pair that the text, grid and DXF imports share.
constexpr short kTextCompact = 32568, kGridCompact = 32577, kResults = 32569;
// Items of the shared results pair. SOSI has its own dialogs with other numbers, for example 15 to
// import again and 21 for the smallest y.
constexpr short kAgain = 14, kPrevious = 17, kXmin = 20, kYmin = 22;
// DXF layers.
constexpr short kDXFLayers = 32570, kDXFImportHeader = 4;
// Shapefiles: the choice, the settings with their data page.
constexpr short kSHPChoose = 32530, kSHPTerrain = 4, kSHPCompact = 32572, kSHPTab = 3, kSHPDistance = 7,
                kSHPXmin = 16, kSHPYmin = 19;
// SOSI: object types, terrain results, general results.
constexpr short kSOSITypes = 32543, kSOSIAllTypes = 11, kSOSIMeshResults = 32544, kSOSIResults = 32540,
                kSOSIAgain = 15, kSOSIXmin = 20, kSOSIYmin = 21;

// Expected both when the host refuses an element and when the SOSI preparation fails before any
// element is made.
const char* const kCreateFailed = "Error while modifying/creating the object.";

// Neither zero nor an offset that the test files lead to, so both a reset and a leaked pass would
// show up in the comparison.
const API_Coord kBefore = {7, 8};

using Placed = std::tuple<double, double, double>;

// Sorted, so that the comparison does not depend on the order in which the project returns its
// points.
std::vector<Placed> Positions()
{
    std::vector<Placed> out;
    for (auto const& p : ReadPoints())
        out.emplace_back(p.pos.x, p.pos.y, p.z);
    std::sort(out.begin(), out.end());
    return out;
}

// Points 1000..1050, 2000..2050; as a text file, a DXF drawing, a shapefile and a SOSI file.
const char* const kPoints = "1000;2000;1\n1010;2010;2\n1050;2050;3\n";
// Group code 8 carries the layer and 10, 20 and 30 carry x, y and z. Only the two corner points
// are in the drawing.
const char* const kDrawing = "0\nSECTION\n2\nENTITIES\n"
                             "0\nPOINT\n8\nPts\n10\n1000\n20\n2000\n30\n1\n"
                             "0\nPOINT\n8\nPts\n10\n1050\n20\n2050\n30\n3\n"
                             "0\nENDSEC\n0\nEOF\n";
// One row of two cells, 10 wide, with heights 5 and 6 and the lower left corner at 1000, 2000.
const char* const kGrid = "ncols 2\nnrows 1\nxllcorner 1000\nyllcorner 2000\ncellsize 10\n5 6\n";

// A contour line at height 10 that ends where it began. The NØH heading puts north before east in
// each row.
const std::string kSOSI = ".HODE\n..TEGNSETT UTF-8\n...ENHET 1\n.KURVE 1:\n..OBJTYPE H\xC3\xB8ydekurve\n..N\xC3\x98H\n"
                          "1000 2000 10\n1000 2010 10\n1010 2010 10\n1010 2000 10\n1000 2000 10\n";

// The tests share one pattern: take the project and an offset of kBefore, run an import command
// against queued answers, then compare. The offset and the SOSI settings are globals, so they are
// set up before and put back after each test.
struct ImportOffset : testing::Test {
    terraintest::TerrainSession session;
    ScriptedUser user;

    void SetUp() override
    {
        kvtest::ResetImportSettings(kBefore);
        // ResetImportSettings does not set gShapeH, so it gets its empty value here and again in
        // TearDown.
        gShapeH = kSHPEmptyMin;
        WriteHostRootFile("points.txt", kPoints);
        WriteHostRootFile("grid.asc", kGrid);
        WriteHostRootFile("site.dxf", kDrawing);
        WriteHostRootFile("kart.sos", kSOSI);
    }
    void TearDown() override
    {
        gOffset = {0, 0};
        gShapeH = kSHPEmptyMin;
        SOSIResetGlobals();
    }

    // Runs the command on the script given and checks that neither the project nor gOffset moved.
    void ExpectNothingMoved(std::string const& what, std::function<void()> const& script,
                            std::function<void()> const& command)
    {
        // The whole project is compared as text, so an element left behind by a half-finished
        // import is noticed. It is captured before the command runs; the script only queues the
        // user's answers, which the command then uses up.
        const std::string before = kvhost::ProjectJson();
        script();
        command();
        EXPECT_EQ(kvhost::ProjectJson(), before) << what;
        EXPECT_EQ(gOffset.x, kBefore.x) << what;
        EXPECT_EQ(gOffset.y, kBefore.y) << what;
        // The flag must be down again on every way out of the command, cancel and failure
        // included.
        EXPECT_FALSE(gIsCreating) << what;
    }
};

TEST_F(ImportOffset, CancelInEachDialogOfEachLoopLeavesTheProjectAndTheOffset)
{
    auto& u = user;
    const auto text = [] { gMain.ImportTXT(); };
    const auto grid = [] { gMain.ImportASC(); };
    const auto dxf = [] { gMain.ImportDXF(); };
    const auto sosi = [] { gMain.SOSILoad(0); };
    // A pass that types an offset and asks to import again, in the results pair.
    const auto againAt = [&](short xmin, short ymin, short again, short dialog) {
        // Typing 0 as the smallest x and y gives the pass an offset equal to the file's own
        // minimum, 1000 and 2000 for the text file. It differs from kBefore, so a later cancel has
        // something to put back.
        u->Dialog(dialog).TypeReal(xmin, 0).TypeReal(ymin, 0).Click(again);
    };
    struct Case {
        std::string what;
        std::function<void()> script;
        std::function<void()> command;
    };
    // Each command is left at several depths: before anything is read, in the settings, in the
    // results, and in either of them after a completed pass. The cases after "import again" matter
    // most, because there the offset has already moved once.
    const std::vector<Case> cases = {
        {"text: file dialog", [&] { u->CancelFileDialog(); }, text},
        {"text: settings", [&] {
             u->ChooseFiles({HostRootPath("points.txt")});
             u->Dialog(kTextCompact).Cancel();
         }, text},
        {"text: results", [&] {
             u->ChooseFiles({HostRootPath("points.txt")});
             u->Dialog(kTextCompact).OK();
             u->Dialog(kResults).TypeReal(kXmin, 0).TypeReal(kYmin, 0).Cancel();
         }, text},
        {"text: settings after import again", [&] {
             u->ChooseFiles({HostRootPath("points.txt")});
             u->Dialog(kTextCompact).OK();
             againAt(kXmin, kYmin, kAgain, kResults);
             u->Dialog(kTextCompact).Cancel();
         }, text},
        {"text: results after import again", [&] {
             u->ChooseFiles({HostRootPath("points.txt")});
             u->Dialog(kTextCompact).OK();
             againAt(kXmin, kYmin, kAgain, kResults);
             u->Dialog(kTextCompact).OK();
             u->Dialog(kResults).Cancel();
         }, text},
        {"grid: settings", [&] {
             u->ChooseFiles({HostRootPath("grid.asc")});
             u->Dialog(kGridCompact).Cancel();
         }, grid},
        {"grid: results after import again", [&] {
             u->ChooseFiles({HostRootPath("grid.asc")});
             u->Dialog(kGridCompact).OK();
             againAt(kXmin, kYmin, kAgain, kResults);
             u->Dialog(kGridCompact).OK();
             u->Dialog(kResults).Cancel();
         }, grid},
        {"DXF: layers", [&] {
             u->ChooseFiles({HostRootPath("site.dxf")});
             u->Dialog(kDXFLayers).Click(kDXFImportHeader).Cancel();
         }, dxf},
        {"DXF: results", [&] {
             u->ChooseFiles({HostRootPath("site.dxf")});
             u->Dialog(kDXFLayers).Click(kDXFImportHeader).OK();
             // Only x is typed here, so a change in a single direction has to be undone as well.
             u->Dialog(kResults).TypeReal(kXmin, 0).Cancel();
         }, dxf},
        {"DXF: layers after import again", [&] {
             u->ChooseFiles({HostRootPath("site.dxf")});
             u->Dialog(kDXFLayers).Click(kDXFImportHeader).OK();
             againAt(kXmin, kYmin, kAgain, kResults);
             u->Dialog(kDXFLayers).Cancel();
         }, dxf},
        {"SOSI: object types", [&] {
             u->ChooseFiles({HostRootPath("kart.sos")});
             u->Dialog(kSOSITypes).Cancel();
         }, sosi},
        {"SOSI: terrain results", [&] {
             u->ChooseFiles({HostRootPath("kart.sos")});
             u->Dialog(kSOSITypes).Click(kSOSIAllTypes).OK();
             u->Dialog(kSOSIMeshResults).TypeReal(kSOSIXmin, 0).Cancel();
         }, sosi},
        {"SOSI: general results after import again", [&] {
             u->ChooseFiles({HostRootPath("kart.sos")});
             u->Dialog(kSOSITypes).Click(kSOSIAllTypes).OK();
             u->Dialog(kSOSIMeshResults).TypeReal(kSOSIXmin, 0).TypeReal(kSOSIYmin, 0).Click(kSOSIAgain);
             u->Dialog(kSOSITypes).OK();
             u->Dialog(kSOSIMeshResults).OK();
             // The SOSI import has two results dialogs in a row; this is the last point at which
             // the user can still leave.
             u->Dialog(kSOSIResults).Cancel();
         }, sosi},
    };
    // The cases run in one session with no reset between them, so each one relies on the previous
    // one having put the offset back to kBefore.
    for (Case const& c : cases)
        ExpectNothingMoved(c.what, c.script, c.command);
}

TEST_F(ImportOffset, ARolledBackCreationLeavesTheOffset)
{
    struct Case {
        std::string what;
        std::function<void()> script;
        std::function<void()> command;
    };
    auto& u = user;
    // These scripts confirm every dialog, so the new offset has been accepted by the time the
    // creation fails.
    const std::vector<Case> cases = {
        {"text", [&] {
             u->ChooseFiles({HostRootPath("points.txt")});
             u->Dialog(kTextCompact).OK();
             u->Dialog(kResults).TypeReal(kXmin, 0).TypeReal(kYmin, 0).OK();
         }, [] { gMain.ImportTXT(); }},
        {"DXF", [&] {
             u->ChooseFiles({HostRootPath("site.dxf")});
             u->Dialog(kDXFLayers).Click(kDXFImportHeader).OK();
             u->Dialog(kResults).TypeReal(kXmin, 0).TypeReal(kYmin, 0).OK();
         }, [] { gMain.ImportDXF(); }},
        {"SOSI", [&] {
             u->ChooseFiles({HostRootPath("kart.sos")});
             u->Dialog(kSOSITypes).Click(kSOSIAllTypes).OK();
             u->Dialog(kSOSIMeshResults).TypeReal(kSOSIXmin, 0).TypeReal(kSOSIYmin, 0).OK();
             u->Dialog(kSOSIResults).OK();
         }, [] { gMain.SOSILoad(0); }},
    };
    for (Case const& c : cases) {
        // Armed anew for each case, right before the command whose creation it is meant to hit.
        session.FailNext("ACAPI_Element_Create", APIERR_GENERAL, 1);
        ExpectNothingMoved(
            c.what,
            [&] {
                c.script();
                // The alert is queued behind the case's own answers, because it appears only after
                // the last dialog has been confirmed.
                user->Alert(1, kCreateFailed);
            },
            c.command);
    }
}

TEST_F(ImportOffset, ARolledBackShapefileImportLeavesTheOffset)
{
    // Two survey points, the second refused by the host.
    std::string shp = shptest::Header();
    shp += shptest::Record(1, shptest::PointContent(1000, 2000));
    shp += shptest::Record(2, shptest::PointContent(1050, 2050));
    WriteHostRootFile("site.shp", shp);
    // The table needs one row for each shape record. A row starts with the deletion mark, blank
    // for a row in use, followed by the four characters of NAME.
    WriteHostRootFile("site.dbf", shptest::Table({{"NAME", 'C', 4, 0}}, {" a   ", " b   "}));
    // Here the choice dialog comes before the file dialog, the reverse of the other imports.
    user->Dialog(kSHPChoose).Click(kSHPTerrain);
    user->ChooseFiles({HostRootPath("site.shp")});
    // The smallest x and y are on a tab page, so the script steps into page 1 for them and back to
    // the dialog before OK.
    user->Dialog(kSHPCompact).TypeReal(kSHPDistance, 0).OnPage(kSHPTab, 1).TypeReal(kSHPXmin, 0).TypeReal(kSHPYmin, 0).OnDialog().OK();
    user->Alert(1, kCreateFailed);
    session.FailNext("ACAPI_Element_Create", APIERR_GENERAL, 1);
    // The answers are already queued, so the script argument is empty.
    ExpectNothingMoved("shapefile", [] {}, [] { gMain.ImportSHAPE(); });
}

TEST_F(ImportOffset, ASecondPassCreatesWithItsOffsetWhileUsePreviousShowsTheFirst)
{
    user->ChooseFiles({HostRootPath("points.txt")});
    user->Dialog(kTextCompact).OK();
    // The field opens on 1000, the file's own minimum; with the old offset of 7 taken off it would
    // be 993. Typing 0 moves the offset to 1000, 2000 for this pass.
    user->Dialog(kResults).ExpectReal(kXmin, 1000).TypeReal(kXmin, 0).TypeReal(kYmin, 0).Click(kAgain);
    user->Dialog(kTextCompact).OK();
    // The first 100 and 200 are typed only so that the button has something to replace. It brings
    // back 0, 0, since 1000 - 1000 = 0; the offset from before the command would give 993 and
    // 1992.
    user->Dialog(kResults)
        .TypeReal(kXmin, 100)
        .TypeReal(kYmin, 200)
        .Click(kPrevious)
        .ExpectReal(kXmin, 0)  // the first pass's offset: 1000, 2000
        .ExpectReal(kYmin, 0)
        .TypeReal(kXmin, 100)
        .TypeReal(kYmin, 200)
        .OK();
    gMain.ImportTXT();
    // The offset is the file's minimum less the typed value: 1000 - 100 = 900 and 2000 - 200 =
    // 1800. The last point thus lands at 1050 - 900 = 150 and 2050 - 1800 = 250.
    EXPECT_EQ(gOffset.x, 900);
    EXPECT_EQ(gOffset.y, 1800);
    EXPECT_EQ(Positions(), (std::vector<Placed>{{100, 200, 1}, {110, 210, 2}, {150, 250, 3}}));
    EXPECT_EQ(kvhost::UndoStepName(), "External command");
    // Both passes together leave a single undo step, so one undo empties the project.
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_TRUE(ReadPoints().empty()) << "one undo step";
}

TEST_F(ImportOffset, AFailedSOSIPreparationShows43AndAFileWithoutObjectsJustZooms)
{
    auto& journal = kvhost::Session::Current()->GetJournal();
    // The element defaults that the creation starts from cannot be read.
    user->ChooseFiles({HostRootPath("kart.sos")});
    user->Dialog(kSOSITypes).Click(kSOSIAllTypes).OK();
    user->Dialog(kSOSIMeshResults).TypeReal(kSOSIXmin, 0).OK();
    // The failure is armed while the last dialog is open, so that earlier reads of the defaults
    // are not the ones that fail.
    user->Dialog(kSOSIResults)
        .Check([&](short) { session.FailNext("ACAPI_Element_GetDefaults", APIERR_GENERAL); })
        .OK();
    user->Alert(1, kCreateFailed);
    const std::size_t zooms = journal.Count("ACAPI_Automate_Zoom");
    ExpectNothingMoved("failed preparation", [] {}, [] { gMain.SOSILoad(0); });
    EXPECT_EQ(journal.Count("ACAPI_Automate_Zoom"), zooms) << "no zoom after a failure";
    // The failure comes before the undoable step is opened, so there is nothing to roll back.
    EXPECT_EQ(journal.Count("ACAPI_CallUndoableCommand"), 0u);
    // No type ticked: nothing to make, no message, the window zoomed.
    SOSIResetGlobals();
    // The reset just before drops the object types ticked in the first run; this time they are
    // confirmed without ticking any.
    user->ChooseFiles({HostRootPath("kart.sos")});
    user->Dialog(kSOSITypes).OK();
    user->Dialog(kSOSIMeshResults).OK();
    user->Dialog(kSOSIResults).OK();
    gMain.SOSILoad(0);
    EXPECT_TRUE(kvhost::AllElements().empty());
    // Exactly one zoom more than before the failed run, which also confirms that the failure added
    // none.
    EXPECT_EQ(journal.Count("ACAPI_Automate_Zoom"), zooms + 1);
}

}  // namespace
