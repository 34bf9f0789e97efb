// The shapefile terrain import through the host and the scripted user: the choice, the file
// question, the settings pair with its analysis page, the survey points and constraints made
// in one undo step, Cancel, the messages of a failed reading, and refusals of the host.
#include "ProjectData.h"
#include "SHPFile.h"
#include "DialogsSHP.h"
#include "Main.h"
#include "ObjectLP.h"

#include "../terrain/TerrainFixtures.h"
#include "CollectorProbe.h"
#include "FaultLoop.h"
#include "SHPFixtures.h"
#include "ScriptedUser.h"

#include "API/HostErrors.h"
#include "IO/File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace shptest;
using kvtest::ScriptedUser;
using terraintest::ReadLines;
using terraintest::ReadPoints;

// The first dialog is answered by a button of its own, not by OK.
constexpr short kChoose = 32530, kChooseTerrain = 4;
constexpr short kCompact = 32572, kExtended = 32535;
// Compact items, and the page's.
constexpr short kTab = 3, kDistance = 7, kContours = 8, kThinning = 9, kFromTable = 10, kHeightPopUp = 11,
                kSwitch = 12;
// These numbers count within the page and overlap those of the dialog around it: 8 is kToCorrect
// here and kContours there, 12 is kLimit here and kSwitch there. A script must therefore call
// OnPage before using them and OnDialog before going back.
constexpr short kIdentified = 4, kImportable = 6, kToCorrect = 8, kPrevious = 11, kLimit = 12, kXmin = 16,
                kAreaXmin = 17, kYmin = 19, kXmax = 22, kAreaXmax = 23, kYmax = 25;
// Extended items.
constexpr short kExtTab = 6, kExtDistance = 9, kExtContours = 10;

std::string HostPath(std::string const& name)
{
    // The separator at the root depends on the variant: "site.shp" becomes "\site.shp" on Windows
    // and "/site.shp" elsewhere.
    return (std::string(KV_TEST_VARIANT) == "win" ? "\\" : "/") + name;
}

void WriteHost(std::string const& name, std::string const& bytes)
{
    // A missing file is created and an existing one is emptied first, so a test can replace a
    // fixture under the same name without old bytes remaining at its end.
    IO::File f(IO::Location(GS::UniString::FromUTF8(HostPath(name))), IO::OnNotFound::Create);
    ASSERT_EQ(f.Open(IO::File::WriteEmptyMode), NoError) << name;
    ASSERT_EQ(f.WriteBin(bytes.data(), bytes.size()), NoError);
    ASSERT_EQ(f.Close(), NoError);
}

std::string PolyLineZ(std::vector<std::int32_t> const& starts, std::vector<std::vector<double>> const& pts)
{
    // Each vertex is given as x, y, z, m, and both the heights and the measures are written.
    return PolyContent(SHP_PolyLineZ, starts, pts, true, true);
}

// A line of three vertices at heights 1 to 3, a null shape, a two-part line and a point; the
// table's H field (2 decimals) holds one height a row, NAME a text.
std::string SiteShapes()
{
    // The single point has the lowest height, 0.5, and the largest x and y, 100. It therefore sets
    // both the expected gShapeH and the far corner of the extent.
    std::string pointZ;
    PutInt(pointZ, SHP_PointZ);
    for (double v : {100.0, 100.0, 0.5, 0.0})
        PutDouble(pointZ, v);
    // Three shapes hold 3 + 4 + 1 = 8 vertices, and the lines have 2 + 1 + 1 = 4 segments; the
    // tests below count on these numbers. The null record stands between the shapes on purpose: it
    // carries no vertices but still has its row in the table.
    return Header() + Record(1, PolyLineZ({0}, {{0, 0, 1, 0}, {30, 0, 2, 0}, {60, 0, 3, 0}})) +
           Record(2, NullContent()) +
           Record(3, PolyLineZ({0, 2}, {{0, 50, 4, 0}, {40, 50, 5, 0}, {0, 80, 6, 0}, {40, 80, 7, 0}})) +
           Record(4, pointZ);
}

std::string SiteTable()
{
    std::vector<std::string> rows;
    // A row is one blank as deletion mark, the name filled up to 6 on the right and the height
    // filled up to 8 on the left, 15 bytes in all. The fill is an unsigned difference, so a name
    // may not be longer than 6 characters nor a height longer than 8.
    for (auto const& [name, h] : std::vector<std::pair<std::string, std::string>>{
             {"line1", "10.00"}, {"null", "20.00"}, {"line2", "30.00"}, {"point", "40.00"}})
        rows.push_back(" " + name + std::string(6 - name.size(), ' ') + std::string(8 - h.size(), ' ') + h);
    return Table({{"NAME", 'C', 6, 0}, {"H", 'N', 8, 2}}, rows);
}

using Xyz = std::tuple<double, double, double>;

std::vector<Xyz> PointsAt()
{
    std::vector<Xyz> at;
    for (auto const& p : ReadPoints())
        at.emplace_back(p.pos.x, p.pos.y, p.z);
    // Sorted, so that the comparison does not depend on the order of creation. A point made twice
    // still shows, as the list keeps duplicates.
    std::sort(at.begin(), at.end());
    return at;
}

std::set<std::vector<double>> LinesAt()
{
    // The direction counts: a segment from end to begin would be a different entry. Equal segments
    // fall together in the set.
    std::set<std::vector<double>> out;
    for (auto const& l : ReadLines())
        out.insert({l.begin.x, l.begin.y, l.end.x, l.end.y});
    return out;
}

// Each test starts with both files written anew and with the two globals that an import changes,
// the offset and the lowest height, at their empty values. They are put back afterwards too, as
// they outlive the session.
struct SHPCommand : testing::Test {
    terraintest::TerrainSession session;
    ScriptedUser user;

    void SetUp() override
    {
        gOffset = {0, 0};
        gShapeH = kSHPEmptyMin;
        WriteHost("site.shp", SiteShapes());
        WriteHost("site.dbf", SiteTable());
    }
    void TearDown() override
    {
        gOffset = {0, 0};
        gShapeH = kSHPEmptyMin;
    }
};

TEST_F(SHPCommand, SurveyPointsAndConstraintsOfEachPartInOneUndoStep)
{
    // OK is hidden in the choice, so clicking the terrain button is what leads on to the file
    // question.
    user->Dialog(kChoose).Check([](short d) { EXPECT_FALSE(DGIsItemVisible(d, kDlgItemOK)); }).Click(kChooseTerrain);
    user->ChooseFiles({HostPath("site.shp")});
    // The null record is not counted, which leaves two lines and a point, 3 in all. The height
    // pop-up is already filled with the table's only field with decimals, but stays hidden until
    // heights are taken from the table. With the distance typed as 0 all 8 vertices are expected.
    user->Dialog(kCompact)
        .OnPage(kTab, 1)
        .ExpectText(kIdentified, "3")
        .ExpectText(kImportable, "3")
        .ExpectText(kToCorrect, "0")
        .ExpectReal(kXmin, 0)
        .ExpectReal(kXmax, 100)
        .ExpectReal(kYmax, 100)
        .OnDialog()
        .ExpectReal(kDistance, 25)
        .ExpectPopUp(kHeightPopUp, {"H"}, 1)
        .ExpectVisible(kHeightPopUp, false)
        .TypeReal(kDistance, 0)
        .Tick(kContours)
        .Check([](short d) {
            // The Windows layouts carry no switch: the compact one is all the user sees.
            EXPECT_EQ(kvhost::dg::FindItem(d, kSwitch) == nullptr, std::string(KV_TEST_VARIANT) == "win");
        })
        .OK();
    // The whole script is queued by now; the command plays it, and the result is read back from
    // the project.
    gMain.ImportSHAPE();
    EXPECT_EQ(PointsAt(), (std::vector<Xyz>{{0, 0, 1}, {0, 50, 4}, {0, 80, 6}, {30, 0, 2}, {40, 50, 5},
                                            {40, 80, 7}, {60, 0, 3}, {100, 100, 0.5}}));
    for (auto const& p : ReadPoints()) {
        EXPECT_EQ(p.code, "") << "survey points without number";
        EXPECT_EQ(p.number, 0);
    }
    // The line of three vertices gives two segments and each part of the other line one. A segment
    // from (40, 50) to (0, 80) would mean that the parts had been joined.
    EXPECT_EQ(LinesAt(), (std::set<std::vector<double>>{
                             {0, 0, 30, 0}, {30, 0, 60, 0}, {0, 50, 40, 50}, {0, 80, 40, 80}}))
        << "each part chained, no constraint from part to part";
    EXPECT_EQ(gShapeH, 0.5);
    EXPECT_FALSE(gIsCreating && ReadPoints().empty());
    // One undo has to take away points and constraints together; with two steps one of the lists
    // below would still be filled.
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_TRUE(ReadPoints().empty());
    EXPECT_TRUE(ReadLines().empty());
}

TEST_F(SHPCommand, HeightsFromTheTableGoToTheirOwnShapesPastANullShape)
{
    user->Dialog(kChoose).Click(kChooseTerrain);
    user->ChooseFiles({HostPath("site.shp")});
    // Ticking the table as source makes the pop-up visible, and its only field, H, is already
    // chosen.
    user->Dialog(kCompact).TypeReal(kDistance, 0).Tick(kFromTable).ExpectVisible(kHeightPopUp, true).OK();
    gMain.ImportSHAPE();
    std::set<double> byX0;
    for (auto const& p : ReadPoints()) {
        // The height goes by the record's place in the file. The two-part line at y 50 and 80 is
        // the third record and gets 30; counting only the shapes kept would give it 20, the row of
        // the null shape.
        if (p.pos.y == 0)
            EXPECT_EQ(p.z, 10) << p.pos.x;
        else if (p.pos.y >= 50 && p.pos.y <= 80)
            EXPECT_EQ(p.z, 30) << "the row of the third record";
        else
            EXPECT_EQ(p.z, 40);
    }
    EXPECT_EQ(ReadPoints().size(), 8u);
}

TEST_F(SHPCommand, OffsetAndAreaOnThePageMoveAndLimitThePoints)
{
    user->Dialog(kChoose).Click(kChooseTerrain);
    user->ChooseFiles({HostPath("site.shp")});
    // Typing -10 for the minimum 0 makes the offset 0 - (-10) = 10, and the maximum follows to 100
    // - 10 = 90. The area is typed in these shifted values too, so 20 to 90 on the page means 30
    // to 100 in the file.
    user->Dialog(kCompact)
        .TypeReal(kDistance, 0)
        .OnPage(kTab, 1)
        .TypeReal(kXmin, -10)
        .ExpectReal(kXmax, 90)
        .Tick(kLimit)
        .Check([](short d) {
            EXPECT_FALSE(DGIsItemVisible(d, kXmin)) << "the area's fields take the data's places";
            EXPECT_TRUE(DGIsItemVisible(d, kAreaXmin));
        })
        // Typed reversed and beyond the data: swapped, then cut to it.
        .TypeReal(kAreaXmin, 200)
        .TypeReal(kAreaXmax, 20)
        .ExpectReal(kAreaXmin, 20)
        .ExpectReal(kAreaXmax, 90)
        .OnDialog()
        .OK();
    gMain.ImportSHAPE();
    EXPECT_EQ(gOffset.x, 10);
    EXPECT_EQ(gOffset.y, 0);
    // File x from 30 to 100 kept, moved by the offset.
    EXPECT_EQ(PointsAt(), (std::vector<Xyz>{{20, 0, 2}, {30, 50, 5}, {30, 80, 7}, {50, 0, 3}, {90, 100, 0.5}}));
}

TEST_F(SHPCommand, VerticalThinningSwitchesContoursOffAndTheSwitchKeepsTheSettings)
{
    user->Dialog(kChoose).Click(kChooseTerrain);
    user->ChooseFiles({HostPath("site.shp")});
    // Contours cannot be ticked while thinning is on. The script is held by reference so that each
    // variant below can add its own ending.
    auto& compact = user->Dialog(kCompact).Tick(kThinning).Tick(kContours).ExpectChecked(kContours, false);
    if (std::string(KV_TEST_VARIANT) == "win") {
        compact.Cancel();
        gMain.ImportSHAPE();
        EXPECT_TRUE(ReadPoints().empty());
        return;
    }
    // The distance and the unticked contours have to arrive in the extended layout, although its
    // items are numbered differently.
    compact.TypeReal(kDistance, 12).Tick(kFromTable).Switch(kSwitch);
    user->Dialog(kExtended)
        .ExpectReal(kExtDistance, 12)
        .ExpectChecked(kExtContours, false)
        .OnPage(kExtTab, 1)
        .Check([](short d) { EXPECT_TRUE(DGIsItemVisible(d, 13)); })
        .OnDialog()
        .Cancel();
    gMain.ImportSHAPE();
    EXPECT_TRUE(ReadPoints().empty()) << "Cancel in the other layout makes nothing";
}

TEST_F(SHPCommand, CancelAnywhereMakesNothing)
{
    // The command is left at each of its three questions in turn: the choice, the file and the
    // settings. One check at the end is enough, as points made by any of the runs would still be
    // there.
    user->Dialog(kChoose).Cancel();
    gMain.ImportSHAPE();
    user->Dialog(kChoose).Click(kChooseTerrain);
    user->CancelFileDialog();
    gMain.ImportSHAPE();
    user->Dialog(kChoose).Click(kChooseTerrain);
    user->ChooseFiles({HostPath("site.shp")});
    user->Dialog(kCompact).Cancel();
    gMain.ImportSHAPE();
    EXPECT_TRUE(ReadPoints().empty());
    EXPECT_EQ(gOffset.x, 0);
}

TEST_F(SHPCommand, AnIndexFileIsRefusedAndTheQuestionComesAgain)
{
    // The content is a readable shapefile, so only the name can be the cause of the refusal.
    WriteHost("data.shx", SiteShapes());
    user->Dialog(kChoose).Click(kChooseTerrain);
    user->ChooseFiles({HostPath("data.shx")});
    user->Alert(1, "must end with the .shp extension");
    // The file question returns without the choice being asked again. The extension in capitals is
    // accepted, and the second message comes from the reading because no file of this name was
    // written.
    user->ChooseFiles({HostPath("SITE2.SHP")});
    user->Alert(1, "Error while reading the file.");
    gMain.ImportSHAPE();
    EXPECT_TRUE(ReadPoints().empty());
}

TEST_F(SHPCommand, ABrokenFileShowsItsMessageAndMakesNothing)
{
    struct Case {
        const char* name;
        std::string shp, dbf;
        const char* message;
    };
    std::string cut = SiteShapes();
    // Nine bytes take away the last record's final double and one byte of the double before it.
    cut.resize(cut.size() - 9);
    // The second part starts at vertex 7 of a line that has only two.
    std::string badStart = Header() + Record(1, PolyLineZ({0, 7}, {{0, 0, 1, 0}, {3, 0, 1, 0}}));
    std::string bigTable = SiteTable();
    // The row count stands at byte 4 of the table's header. At 15 bytes a row, 400000 rows would
    // need 6000000 bytes. The shapes of this case are intact, so the table alone stops the import.
    kvinput::StoreU32(reinterpret_cast<std::uint8_t*>(&bigTable[4]), 400000);
    const std::vector<Case> cases = {
        {"cut record", cut, SiteTable(), "Error while reading the file."},
        {"bad part start", badStart, SiteTable(), "Error while reading the file."},
        {"no shapefile", std::string(300, 'x'), SiteTable(), "does not contain information readable"},
        {"table header beyond its rows", SiteShapes(), bigTable, "Error while reading the file."},
    };
    for (auto const& c : cases) {
        // Each case overwrites the same two files. No settings dialog is scripted, since the
        // message has to come before it and the command ends there.
        WriteHost("bad.shp", c.shp);
        WriteHost("bad.dbf", c.dbf);
        user->Dialog(kChoose).Click(kChooseTerrain);
        user->ChooseFiles({HostPath("bad.shp")});
        user->Alert(1, c.message);
        gMain.ImportSHAPE();
        EXPECT_TRUE(ReadPoints().empty()) << c.name;
    }
}

TEST_F(SHPCommand, ARefusedCreationIsRolledBackWithItsMessage)
{
    user->Dialog(kChoose).Click(kChooseTerrain);
    user->ChooseFiles({HostPath("site.shp")});
    user->Dialog(kCompact).TypeReal(kDistance, 0).Tick(kContours).OK();
    user->Alert(1, "Error while modifying/creating the object.");
    // The refusal is set last, just before the command that is to meet it.
    session.FailNext("ACAPI_Element_Create", APIERR_GENERAL, 10);
    gMain.ImportSHAPE();
    // No undo is called here: the command itself must take back what it had made before the
    // refusal.
    EXPECT_TRUE(ReadPoints().empty());
    EXPECT_TRUE(ReadLines().empty());
    // The flag has to be cleared on the way out of a failure too, not only after a complete
    // import.
    EXPECT_FALSE(gIsCreating);
    EXPECT_EQ(gShapeH, kSHPEmptyMin) << "the lowest height of points that are gone is no height";
}

// Every refusal while the shapes and the table are read: nothing read, and the code says why.
TEST(SHPRead, EveryRefusalOfTheFilesIsARefusedReading)
{
    // This test has no fixture, so it opens its own session and writes the files itself.
    terraintest::TerrainSession s;
    WriteHost("site.shp", SiteShapes());
    WriteHost("site.dbf", SiteTable());
    // Only a refusal of these calls may leave the reading successful: the progress window, the
    // texts from the resources and the closing of the file. After any other one the operation has
    // to fail.
    const std::set<std::string> optional = {
        "ACAPI_Interface_InitProcessWindow", "ACAPI_Interface_SetNextProcessPhase",
        "ACAPI_Interface_SetProcessValue",   "ACAPI_Interface_CloseProcessWindow",
        "ACAPI_Resource_GetLocUStr",         "IO::File::Close",
    };
    ShapeCls shape;
    kvtest::FaultLoop loop;
    // The same shape serves all runs, so each one starts by emptying it and setting the path anew.
    loop.prepare = [&] {
        shape.Reset();
        shape.geometry.file.Set(QM_String(HostPath("site.shp").c_str()));
    };
    // The table is read only after the shapes have been read without error, the order the import's
    // data needs: rows belong to shapes.
    loop.operation = [&] { return shape.geometry.ReadFileCode() == Err_None && shape.ReadTable(); };
    loop.mayAbsorb = [&](kvtest::FaultRun const& run, int) { return optional.count(run.service) > 0; };
    loop.check = [&](kvtest::FaultRun const& run) {
        // A run that succeeds in spite of a refusal must have read everything: both lines and all
        // 4 rows, the null shape's included.
        if (run.ok) {
            EXPECT_EQ(shape.geometry.polylinesZ.size(), 2u) << run.service;
            EXPECT_EQ(shape.Rows(), 4) << run.service;
        }
    };
    const kvtest::FaultLoopResult result = kvtest::RunFaultLoop(s, loop);
    EXPECT_TRUE(result.completed);
    // Without this check a loop that refused nothing would pass as well.
    EXPECT_GT(result.failures, 0);
}

// Every refusal while the elements are made rolls the whole step back.
TEST(SHPCreate, EveryRefusalOfTheCreationLeavesTheProjectAsItWas)
{
    terraintest::TerrainSession s;
    gOffset = {0, 0};
    gShapeH = kSHPEmptyMin;
    const std::set<std::string> optional = {
        "ACAPI_Interface_InitProcessWindow", "ACAPI_Interface_SetNextProcessPhase",
        "ACAPI_Interface_SetProcessValue",   "ACAPI_Interface_CloseProcessWindow",
        "ACAPI_Resource_GetLocUStr",         "ACAPI_Element_AttachObserver",
        "ACAPI_Database_GetFrontWindow",  // the current story falls back to the first
    };
    ShapeCls shape;
    // The import's own calls are refused; what the event collector does after the step is
    // not the import's.
    kvtest::CollectorOff off;
    kvtest::FaultLoop loop;
    // The shapes are read from memory, so the files play no part in the runs. Contours are
    // switched on so that points and constraints are both made. The lowest height is reset because
    // a successful run leaves its own there.
    loop.prepare = [&] {
        shape.Reset();
        kvinput::Failure why;
        ASSERT_EQ(shape.geometry.ReadBytes(SiteShapes(), why), 0);
        shape.DataToGISStructure(true);
        shape.loadData.withContours = true;
        shape.SetPointData(gMain.pointData);
        shape.constraintSettings = gMain.constraintData;
        gShapeH = kSHPEmptyMin;
    };
    loop.operation = [&] { return shape.CreatePointsConstraints(); };
    loop.mayAbsorb = [&](kvtest::FaultRun const& run, int) { return optional.count(run.service) > 0; };
    loop.check = [&](kvtest::FaultRun const& run) {
        // A success must be complete, 8 points and 4 constraints, and the undo then empties the
        // project for the next run. After a failure the flag must be clear and the lowest height
        // back at its empty value.
        if (run.ok) {
            EXPECT_EQ(ReadPoints().size(), 8u) << run.service;
            EXPECT_EQ(ReadLines().size(), 4u) << run.service;
            EXPECT_TRUE(kvhost::Undo()) << run.service;
        } else {
            EXPECT_FALSE(gIsCreating) << run.service;
            EXPECT_EQ(gShapeH, kSHPEmptyMin) << run.service;
        }
    };
    const kvtest::FaultLoopResult result = kvtest::RunFaultLoop(s, loop);
    EXPECT_TRUE(result.completed);
    EXPECT_GT(result.failures, 0);
}

}  // namespace

namespace {

TEST_F(SHPCommand, WithoutAFieldOfDecimalsTheHeightPopUpOffersNoneAndNoHeightIsRead)
{
    // This replaces the table written by SetUp. Its numeric field N has no decimals, and only
    // numeric fields with decimals are offered for heights.
    WriteHost("site.dbf", Table({{"NAME", 'C', 6, 0}, {"N", 'N', 4, 0}},
                                {" line1    1", " null     2", " line2    3", " point    4"}));
    user->Dialog(kChoose).Click(kChooseTerrain);
    user->ChooseFiles({HostPath("site.shp")});
    user->Dialog(kCompact)
        .TypeReal(kDistance, 0)
        .Tick(kFromTable)
        .ExpectPopUp(kHeightPopUp, {"----"}, 1)
        .OK();
    gMain.ImportSHAPE();
    // With no field to choose, the tick for the table has no effect on the heights: the values 1
    // to 7 come from the lines and 0.5 from the point.
    std::set<double> heights;
    for (auto const& p : ReadPoints())
        heights.insert(p.z);
    EXPECT_EQ(heights, (std::set<double>{0.5, 1, 2, 3, 4, 5, 6, 7})) << "the shapes' own heights";
}

TEST_F(SHPCommand, UsePreviousOffsetShowsTheDataRelativeToTheProjectOffset)
{
    gOffset = {5, 50};
    user->Dialog(kChoose).Click(kChooseTerrain);
    user->ChooseFiles({HostPath("site.shp")});
    // The page opens with the data's own coordinates and not with the project's offset. The click
    // subtracts that offset: 0 - 5 = -5, 0 - 50 = -50 and 100 - 5 = 95.
    user->Dialog(kCompact)
        .OnPage(kTab, 1)
        .ExpectReal(kXmin, 0)
        .Click(kPrevious)
        .ExpectReal(kXmin, -5)
        .ExpectReal(kYmin, -50)
        .ExpectReal(kXmax, 95)
        .OnDialog()
        .Cancel();
    gMain.ImportSHAPE();
    EXPECT_EQ(gOffset.x, 5) << "a cancelled import leaves the project offset";
}

}  // namespace
