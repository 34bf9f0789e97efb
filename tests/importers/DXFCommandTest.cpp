// The DXF import command through the host and the scripted user: the layer dialogs with their
// header toggles and cell clicks, the results step, "Import again...", grouping, Cancel, the
// messages of a failed reading, and the one undo step that takes everything back.
#include "CollectorProbe.h"
#include "DXFFile.h"
#include "DialogsDXF.h"
#include "Main.h"
#include "ObjectLP.h"

#include "../terrain/TerrainFixtures.h"
#include "FaultLoop.h"
#include "DialogModel.h"
#include "ScriptedUser.h"

#include "QM_AC_Attributes.h"

#include "API/Attributes.h"
#include "API/ElementEdit.h"
#include "API/HostErrors.h"
#include "IO/File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using kvtest::ScriptedUser;
using terraintest::ReadLines;
using terraintest::ReadPoints;

// Items are numbered within each dialog, so the same control differs between layouts: the import
// header is item 4 in the compact dialog and item 7 in the extended one.
constexpr short kCompact = 32570, kExtended = 32510, kResults = 32569;
// Compact items.
constexpr short kImportHeader = 4, kConstraintHeader = 6, kGroup = 8, kList = 10, kUnit = 13, kInches = 15,
                kNumber = 26, kConstraintPen = 33, kConstraintPenPicker = 34, kSwitch = 36;
// Extended items.
constexpr short kExtImportHeader = 7, kExtList = 13;
// Results items.
constexpr short kRead = 6, kKept = 8, kAgain = 14;

// The root separator follows the variant under test, so one file name serves both platforms.
std::string HostPath(std::string const& name)
{
    return (std::string(KV_TEST_VARIANT) == "win" ? "\\" : "/") + name;
}

// Opening in WriteEmptyMode drops what the file held, so a test can write one name again and again
// with shorter bytes. A failed ASSERT here leaves only this helper; the calling test runs on.
void WriteHost(std::string const& name, std::string const& bytes)
{
    IO::File f(IO::Location(GS::UniString::FromUTF8(HostPath(name))), IO::OnNotFound::Create);
    ASSERT_EQ(f.Open(IO::File::WriteEmptyMode), NoError) << name;
    ASSERT_EQ(f.WriteBin(bytes.data(), bytes.size()), NoError);
    ASSERT_EQ(f.Close(), NoError);
}

// Layer "Pts" with two POINTs, layer "Lines" with an open polyline of three vertices and a LINE
// apart from it.
const char* const kDrawing =
    "0\nSECTION\n2\nENTITIES\n"
    "0\nPOINT\n8\nPts\n10\n1\n20\n1\n30\n5\n"
    "0\nPOINT\n8\nPTS\n10\n3\n20\n1\n30\n6\n"
    "0\nLWPOLYLINE\n8\nLines\n90\n3\n70\n0\n38\n2\n10\n10\n20\n0\n10\n12\n20\n2\n10\n14\n20\n0\n"
    "0\nLINE\n8\nLines\n10\n20\n20\n0\n30\n1\n11\n20\n21\n5\n31\n2\n"
    "0\nENDSEC\n0\nEOF\n";

// Attribute indexes start at 1. An index whose name cannot be read is skipped, and a refused count
// gives an empty list, so a caller would then see no layers rather than an error.
std::vector<std::string> LayerNames()
{
    std::vector<std::string> out;
    API_AttributeIndex n = 0;
    if (ACAPI_Attribute_GetNum(API_LayerID, &n) != NoError)
        return out;
    for (short k = 1; k <= short(n); ++k) {
        QM_String name;
        if (QM_Attribute::GetName(k, API_LayerID, name) == NoError)
            out.push_back(kvtest::Utf8(name));
    }
    return out;
}

// The comparison is exact, letter case included: a layer made as "PTS" would not be found as
// "Pts".
bool HasLayer(std::string const& name)
{
    auto names = LayerNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Counts group elements by reading the type of each element in the plan; an element that cannot be
// read is left out of the count.
std::size_t Groups()
{
    std::size_t n = 0;
    for (const API_Guid& g : kvhost::AllElements()) {
        API_Element e{};
        e.header.guid = g;
        if (ACAPI_Element_Get(&e) == NoError && e.header.typeID == API_GroupID)
            ++n;
    }
    return n;
}

// The icons of a row's two flag columns.
std::pair<short, short> Icons(short dialID, short list, short row)
{
    // Rows count from 1, as the user's clicks do, hence the step down to the vector's index. The
    // list item and the row must exist, since neither is checked here. The first icon is the
    // import flag, the second the constraint flag.
    auto const& r = kvhost::dg::FindItem(dialID, list)->rows[std::size_t(row) - 1];
    return {r.icons[0], r.icons[1]};
}

// The session is declared before the user, so it is built first and destroyed last. Tests queue
// the user's answers first and then call ImportDXF, which plays them as its dialogs open; the
// order of the script is therefore the order of the command.
struct DXFCommand : testing::Test {
    terraintest::TerrainSession session;
    ScriptedUser user;

    void SetUp() override
    {
        // With no offset, the positions of the points equal the file's coordinates. The globals
        // outlive each test, so they are set anew here and the offset is cleared again in
        // TearDown.
        gOffset = {0, 0};
        gMain = Main();
        gMain.pointData.Default();
        // A pen other than those picked and typed later, so a pen of 7 on the lines can only come
        // from the dialog.
        gMain.constraintData.pen = 3;
        gMain.constraintData.lineType = 1;
    }
    void TearDown() override { gOffset = {0, 0}; }
};

// The full path of the command. The drawing names its first layer both "Pts" and "PTS", yet the
// list shows one row for it, because layer names are matched without regard to case.
TEST_F(DXFCommand, ChosenLayersBecomePointsAndConstraintsInOneUndoStep)
{
    WriteHost("site.dxf", kDrawing);
    user->ChooseFiles({HostPath("site.dxf")});
    // A greyed constraint icon marks a layer that is not imported, and clicking it does nothing.
    // The import header ticks both layers and frees their constraint flags; the same click on row
    // 2 then takes effect. Picker and pen field follow each other both ways. The number field
    // turns "12a4567" into "12045": the letter becomes 0 and nothing after the fifth character
    // stays.
    user->Dialog(kCompact)
        .ExpectListRows(kList, {{"", "", "Pts"}, {"", "", "Lines"}})
        .Check([](short d) {
            EXPECT_EQ(Icons(d, kList, 1), std::make_pair(kDXFIconEmpty, kDXFIconGreyed));
        })
        .ClickRowAt(kList, 2, 2)  // not imported: nothing changes
        .Check([](short d) { EXPECT_EQ(Icons(d, kList, 2), std::make_pair(kDXFIconEmpty, kDXFIconGreyed)); })
        .Click(kImportHeader)
        .ClickRowAt(kList, 2, 2)
        .Check([](short d) {
            EXPECT_EQ(Icons(d, kList, 1), std::make_pair(kDXFIconTicked, kDXFIconEmpty));
            EXPECT_EQ(Icons(d, kList, 2), std::make_pair(kDXFIconTicked, kDXFIconTicked));
        })
        .Check([](short d) {
            // The Windows layouts carry no switch: the compact one is all the user sees.
            EXPECT_EQ(kvhost::dg::FindItem(d, kSwitch) == nullptr, std::string(KV_TEST_VARIANT) == "win");
        })
        .Pick(kConstraintPenPicker, 9)
        .ExpectLong(kConstraintPen, 9)
        .TypeLong(kConstraintPen, 7)
        .Check([](short d) { EXPECT_EQ(DGGetItemValLong(d, kConstraintPenPicker), 7); })
        .Type(kNumber, "12a4567")
        .ExpectText(kNumber, "12045")
        .OK();
    // Seven points come from two POINTs, three polyline vertices and the two ends of the LINE.
    user->Dialog(kResults).ExpectText(kRead, "7").ExpectText(kKept, "7").OK();
    gMain.ImportDXF();
    EXPECT_EQ(gCodeErr, Err_None);
    auto points = ReadPoints();
    ASSERT_EQ(points.size(), 7u);
    std::vector<std::tuple<double, double, double>> at;
    for (auto const& p : points)
        at.emplace_back(p.pos.x, p.pos.y, p.z);
    // Sorted by position, so the check does not depend on the order in which the points are read
    // back. The polyline's vertices share its one elevation of 2, while the LINE's ends keep their
    // own, 1 and 2.
    std::sort(at.begin(), at.end());
    EXPECT_EQ(at, (std::vector<std::tuple<double, double, double>>{
                      {1, 1, 5}, {3, 1, 6}, {10, 0, 2}, {12, 2, 2}, {14, 0, 2}, {20, 0, 1}, {20, 5, 2}}));
    std::set<QM_Long> numbers;
    for (auto const& p : points) {
        EXPECT_EQ(p.code, "");
        numbers.insert(p.number);
    }
    // Seven points numbered from 12045 end at 12051, and the next free number, 12052, is kept for
    // the following import.
    EXPECT_EQ(*numbers.begin(), 12045);
    EXPECT_EQ(*numbers.rbegin(), 12051);
    EXPECT_EQ(gMain.pointData.number, 12052);
    auto lines = ReadLines();
    // The open polyline of three vertices gives two segments and the LINE gives one. No line joins
    // the two POINTs, whose layer was not ticked for constraints.
    ASSERT_EQ(lines.size(), 3u);
    for (auto const& l : lines) {
        EXPECT_EQ(l.pen, 7);
        EXPECT_EQ(l.lineType, 1);
    }
    EXPECT_EQ(gMain.constraintData.pen, 7);
    EXPECT_TRUE(HasLayer("Pts"));
    EXPECT_TRUE(HasLayer("Lines"));
    EXPECT_EQ(Groups(), 0u);
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_TRUE(ReadPoints().empty());
    EXPECT_TRUE(ReadLines().empty());
    EXPECT_FALSE(HasLayer("Pts")) << "one undo takes the layers too";
}

// Cancel is tried at both steps. By the results step the chosen layers have been read and counted,
// yet neither points nor host layers may remain in the project.
TEST_F(DXFCommand, CancelLeavesNoElementAndNoLayer)
{
    WriteHost("site.dxf", kDrawing);
    for (bool atResults : {false, true}) {
        user->ChooseFiles({HostPath("site.dxf")});
        if (atResults) {
            user->Dialog(kCompact).Click(kImportHeader).OK();
            user->Dialog(kResults).ExpectText(kRead, "7").Cancel();
        } else {
            user->Dialog(kCompact).Click(kImportHeader).Cancel();
        }
        gMain.ImportDXF();
        EXPECT_TRUE(ReadPoints().empty()) << atResults;
        EXPECT_FALSE(HasLayer("Pts")) << atResults;
        EXPECT_FALSE(HasLayer("Lines")) << atResults;
    }
}

// OK with nothing ticked is no error: the results step still opens, with zeros, and confirming it
// makes neither points nor layers.
TEST_F(DXFCommand, NoLayerTickedReadsNothing)
{
    WriteHost("site.dxf", kDrawing);
    user->ChooseFiles({HostPath("site.dxf")});
    user->Dialog(kCompact).OK();
    user->Dialog(kResults).ExpectText(kRead, "0").ExpectText(kKept, "0").OK();
    gMain.ImportDXF();
    EXPECT_TRUE(ReadPoints().empty());
    EXPECT_FALSE(HasLayer("Pts"));
}

// Going back keeps the flags of the layers but not the direction of the header toggle. As both
// layers are still ticked, a toggle that carried on from its last click would clear them, whereas
// one that starts anew leaves them ticked.
TEST_F(DXFCommand, ImportAgainReturnsToTheLayersWithTheirFlagsAndTheToggleAnew)
{
    WriteHost("site.dxf", kDrawing);
    user->ChooseFiles({HostPath("site.dxf")});
    user->Dialog(kCompact).Click(kImportHeader).Click(kConstraintHeader).OK();
    user->Dialog(kResults).ExpectText(kRead, "7").Click(kAgain);
    user->Dialog(kCompact)
        .Check([](short d) {
            EXPECT_EQ(Icons(d, kList, 1), std::make_pair(kDXFIconTicked, kDXFIconTicked));
            EXPECT_EQ(Icons(d, kList, 2), std::make_pair(kDXFIconTicked, kDXFIconTicked));
        })
        .Click(kImportHeader)  // the toggle starts again at ticking
        .ClickRowAt(kList, 1, 1)
        .Check([](short d) { EXPECT_EQ(Icons(d, kList, 1), std::make_pair(kDXFIconEmpty, kDXFIconGreyed)); })
        .OK();
    // Without the two POINTs of "Pts", five of the seven points are left. All three lines belong
    // to the other layer and stay.
    user->Dialog(kResults).ExpectText(kRead, "5").OK();
    gMain.ImportDXF();
    EXPECT_EQ(ReadPoints().size(), 5u);
    EXPECT_EQ(ReadLines().size(), 3u);
    EXPECT_FALSE(HasLayer("Pts"));
}

TEST_F(DXFCommand, GroupingMakesOneGroupPerEntityAndOneUndoTakesThem)
{
    WriteHost("site.dxf", kDrawing);
    user->ChooseFiles({HostPath("site.dxf")});
    user->Dialog(kCompact).Click(kImportHeader).Click(kConstraintHeader).Tick(kGroup).OK();
    user->Dialog(kResults).OK();
    gMain.ImportDXF();
    // One group holds the polyline's segments and vertices, the other the LINE with its two ends.
    EXPECT_EQ(Groups(), 2u);
    std::set<std::string> groupsOfLines;
    for (auto const& l : ReadLines()) {
        API_Element e{};
        e.header.guid = l.guid;
        ASSERT_EQ(ACAPI_Element_Get(&e), NoError);
        EXPECT_NE(e.header.groupGuid, APINULLGuid);
    }
    for (auto const& p : ReadPoints()) {
        API_Element e{};
        e.header.guid = p.guid;
        ASSERT_EQ(ACAPI_Element_Get(&e), NoError);
        // Elevation tells the points apart: the two POINTs lie at 5 and 6, the vertices and line
        // ends at 1 or 2. A point must be ungrouped exactly when it came from a POINT.
        EXPECT_EQ(e.header.groupGuid == APINULLGuid, p.z >= 5) << "the POINTs stay out of groups";
    }
    // Group suspension is a setting of the user's project, so the import has to leave it as it
    // found it, here off.
    bool suspended = false;
    ASSERT_EQ(ACAPI_Element_IsSuspendGroupOn(&suspended), NoError);
    EXPECT_FALSE(suspended) << "the user's setting came back";
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_EQ(Groups(), 0u);
    EXPECT_TRUE(ReadPoints().empty());
}

TEST_F(DXFCommand, UnitsAndTheSwitchKeepTheLayersStates)
{
    if (std::string(KV_TEST_VARIANT) == "win")
        GTEST_SKIP() << "the Windows layouts have no switch";
    WriteHost("site.dxf", kDrawing);
    user->ChooseFiles({HostPath("site.dxf")});
    // Row 1 is ticked and the unit set before the switch, so the extended dialog must take over
    // both the flags and the scale.
    user->Dialog(kCompact).ClickRowAt(kList, 1, 1).ChooseRadio(kInches).TypeReal(kUnit, 1000).Switch(kSwitch);
    // The first header click ticks both layers, the second clears them, and the click on row 1
    // leaves only "Pts" chosen. That is why two points are read.
    user->Dialog(kExtended)
        .Check([](short d) {
            EXPECT_EQ(Icons(d, kExtList, 1), std::make_pair(kDXFIconTicked, kDXFIconEmpty));
            EXPECT_EQ(Icons(d, kExtList, 2), std::make_pair(kDXFIconEmpty, kDXFIconGreyed));
        })
        .ExpectChecked(17, true)
        .Click(kExtImportHeader)  // a new dialog: the toggle ticks every layer
        .Check([](short d) { EXPECT_EQ(Icons(d, kExtList, 2), std::make_pair(kDXFIconTicked, kDXFIconEmpty)); })
        .Click(kExtImportHeader)
        .ClickRowAt(kExtList, 1, 1)
        .OK();
    user->Dialog(kResults).ExpectText(kRead, "2").OK();
    gMain.ImportDXF();
    auto points = ReadPoints();
    ASSERT_EQ(points.size(), 2u);
    // The scale is 1000 times 0.0254, or 25.4, so the larger x goes from 3 to 76.2. Elevations are
    // scaled too: 6 becomes 152.4. Taking the larger value avoids relying on the order of the
    // points.
    EXPECT_NEAR(std::max(points[0].pos.x, points[1].pos.x), 3 * 25.4, 1e-9);
    EXPECT_NEAR(std::max(points[0].z, points[1].z), 6 * 25.4, 1e-9);
}

// The field falls back to a positive value at once, before OK is pressed. A scale of zero would
// bring all points of the drawing together in one place.
TEST_F(DXFCommand, AUnitOfZeroIsRefused)
{
    WriteHost("site.dxf", kDrawing);
    user->ChooseFiles({HostPath("site.dxf")});
    user->Dialog(kCompact)
        .TypeReal(kUnit, 0)
        .Check([](short d) { EXPECT_GT(DGGetItemValDouble(d, kUnit), 0); })
        .Cancel();
    gMain.ImportDXF();
}

TEST_F(DXFCommand, AFailedReadingShowsTheReadersMessage)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
        CodeErrs code;
    };
    // Two codes are told apart. Err_FileRead means that the rows do not form pairs: a code that is
    // no number, or a code with no value row after it. Err_FileNotReadable means that the pairs
    // are sound but hold nothing to import, as with a lone TEXT entity.
    const std::vector<Case> cases = {
        {"a code row that is no number", "0\nSECTION\nx\nENTITIES\n", "Error while reading the file.", Err_FileRead},
        {"a file ending in a pair", "0\nSECTION\n2\n", "Error while reading the file.", Err_FileRead},
        {"no entity section", "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nEOF\n", "does not contain information readable",
         Err_FileNotReadable},
        {"no entity of the six kinds", "0\nSECTION\n2\nENTITIES\n0\nTEXT\n8\nA\n0\nENDSEC\n0\nEOF\n",
         "does not contain information readable", Err_FileNotReadable},
    };
    for (auto const& c : cases) {
        WriteHost("bad.dxf", c.bytes);
        user->ChooseFiles({HostPath("bad.dxf")});
        user->Alert(1, c.message);
        gMain.ImportDXF();
        EXPECT_EQ(gCodeErr, c.code) << c.name;
    }
    // No file of this name is written, so opening it fails and gives the same message as broken
    // contents.
    user->ChooseFiles({HostPath("missing.dxf")});
    user->Alert(1, "Error while reading the file.");
    gMain.ImportDXF();
}

// Only site.dxf is written, so site.txt is turned down for its name alone, before its contents
// matter. After the message the file dialog opens again instead of the command ending.
TEST_F(DXFCommand, AFileOfAnotherExtensionIsAskedForAgain)
{
    WriteHost("site.dxf", kDrawing);
    user->ChooseFiles({HostPath("site.txt")});
    user->Alert(1, "does not include the extension .DXF");
    user->ChooseFiles({HostPath("site.dxf")});
    user->Dialog(kCompact).Cancel();
    gMain.ImportDXF();
}

TEST_F(DXFCommand, ARefusedCreationShowsItsMessageAndLeavesNothing)
{
    WriteHost("site.dxf", kDrawing);
    // The three services stand for the elements, the layers and the groups. Grouping is ticked so
    // that the last of them is called at all.
    for (const char* service : {"ACAPI_Element_Create", "ACAPI_Attribute_Create", "ACAPI_Element_Tool"}) {
        user->ChooseFiles({HostPath("site.dxf")});
        user->Dialog(kCompact).Click(kImportHeader).Click(kConstraintHeader).Tick(kGroup).OK();
        user->Dialog(kResults).OK();
        user->Alert(1, "Error while modifying/creating the object.");
        session.FailNext(service, APIERR_GENERAL, 1);
        gMain.ImportDXF();
        EXPECT_TRUE(ReadPoints().empty()) << service;
        EXPECT_TRUE(ReadLines().empty()) << service;
        EXPECT_EQ(Groups(), 0u) << service;
        EXPECT_FALSE(HasLayer("Pts")) << service;
        // The stored number stays at its default of 1, so a failed import uses up no numbers.
        EXPECT_EQ(gMain.pointData.number, 1) << service;
    }
}

// Every refusal while the chosen file is read gives the reading's message code and no layer.
TEST(DXFRead, EveryRefusalOfTheFileIsMessage8)
{
    terraintest::TerrainSession s;
    WriteHost("site.dxf", kDrawing);
    // The reading may succeed although one of these is refused: they show progress and its titles,
    // or close the file, and none of them supplies the drawing's bytes.
    const std::set<std::string> optional = {
        "ACAPI_Interface_InitProcessWindow", "ACAPI_Interface_SetNextProcessPhase",
        "ACAPI_Interface_SetProcessValue",   "ACAPI_Interface_CloseProcessWindow",
        "ACAPI_Resource_GetLocUStr",         "IO::File::Close",
    };
    DXFFileCls r;
    short code = 0;
    kvtest::FaultLoop loop;
    loop.prepare = [&] {
        // The reader is shared by the runs, so the layers of an earlier run have to go first.
        // Otherwise the check for an empty list after a refusal would see old ones.
        r.layers.clear();
        QM_Location l;
        l.Set(QM_String(HostPath("site.dxf").c_str()));
        r.file = l;
    };
    // The code is kept outside the lambda because the loop sees only success or failure, while the
    // check needs to know which error it was.
    loop.operation = [&] { return (code = r.ReadDrawing()) == 0; };
    loop.mayAbsorb = [&](kvtest::FaultRun const& run, int) { return optional.count(run.service) > 0; };
    loop.check = [&](kvtest::FaultRun const& run) {
        if (run.ok) {
            EXPECT_EQ(r.layers.size(), 2u) << run.service;
            return;
        }
        EXPECT_EQ(code, Err_FileRead) << run.service;
        EXPECT_TRUE(r.layers.empty()) << run.service;
    };
    const kvtest::FaultLoopResult result = kvtest::RunFaultLoop(s, loop);
    EXPECT_TRUE(result.completed);
    // Without at least one run that failed, the checks after a refusal would never have been
    // reached and the test would prove nothing.
    EXPECT_GT(result.failures, 0);
}

TEST(DXFCreate, TheAreaLimitsWhatIsMadeAndTheNumberWrapsAfter99999)
{
    terraintest::TerrainSession s;
    gOffset = {0, 0};
    gMain = Main();
    gMain.pointData.Default();
    DXFFileCls r;
    kvinput::Failure why;
    // The drawing is parsed straight from memory, so this test needs neither a host file nor a
    // dialog. The flags set below must be in place before ReadChosen, which reads the chosen
    // layers.
    ASSERT_EQ(0, r.ReadPairsAndLayers(kDrawing, why));
    for (auto& l : r.layers)
        l.import = l.asConstraints = true;
    r.pointDefaults = gMain.pointData;
    r.pointDefaults.number = 99998;
    r.ReadChosen();
    // The two POINTs and the polyline's first two vertices; its last one and the LINE lie outside.
    r.limited = true;
    // Set after ReadChosen and still in force, since the area is applied when the elements are
    // made. Its bounds count as inside: the vertex at (10, 0) lies on the lower edge and is kept,
    // while x of 14 and 20 lie beyond 13.
    r.area = ImportExtent{0, 0, 13, 3};
    ASSERT_TRUE(r.CreatePointsConstraints());
    std::vector<QM_Long> numbers;
    for (auto const& p : ReadPoints())
        numbers.push_back(p.number);
    std::sort(numbers.begin(), numbers.end());
    // Four points starting at 99998 take 99998, 99999, 0 and 1, which leaves 2 as the next number.
    // Sorting puts the wrapped numbers first.
    EXPECT_EQ(numbers, (std::vector<QM_Long>{0, 1, 99998, 99999}));
    EXPECT_EQ(gMain.pointData.number, 2);
    auto lines = ReadLines();
    ASSERT_EQ(lines.size(), 1u) << "a segment with an end outside is not made";
    // Only the segment from 10 to 12 has both ends inside. The one from 12 to 14 is dropped whole,
    // not cut at the edge.
    EXPECT_EQ(lines[0].end.x, 12);
}

TEST(DXFCreate, LayerZeroIsHostLayerOneAndAnExistingLayerIsReused)
{
    terraintest::TerrainSession s;
    gOffset = {0, 0};
    gMain = Main();
    gMain.pointData.Default();
    short existing = 0;
    // The layer is made before the count below, so any further layer made by the import would show
    // up as a difference.
    ASSERT_EQ(NoError, QM_Attribute::CreateLayer(QM_String("Pts"), 0, 0, &existing, nullptr));
    const std::size_t layersBefore = LayerNames().size();
    DXFFileCls r;
    kvinput::Failure why;
    // Two POINTs, told apart by x: the one at 1 is on layer "0", the one at 5 on "Pts". The pairs
    // checked at the end tie each x to the host layer its point landed on.
    ASSERT_EQ(0, r.ReadPairsAndLayers("0\nSECTION\n2\nENTITIES\n0\nPOINT\n8\n0\n10\n1\n20\n1\n"
                                      "0\nPOINT\n8\nPts\n10\n5\n20\n1\n0\nENDSEC\n0\nEOF\n",
                                      why));
    for (auto& l : r.layers)
        l.import = true;
    r.pointDefaults = gMain.pointData;
    r.ReadChosen();
    ASSERT_TRUE(r.CreatePointsConstraints());
    EXPECT_EQ(LayerNames().size(), layersBefore) << "no layer was made";
    std::vector<std::pair<double, short>> layers;
    for (auto const& p : ReadPoints())
        layers.emplace_back(p.pos.x, p.layer);
    std::sort(layers.begin(), layers.end());
    EXPECT_EQ(layers, (std::vector<std::pair<double, short>>{{1, 1}, {5, existing}}));
}

// Every refusal of the host while the elements are made leaves nothing: no element, no group,
// no layer, and the message of the command.
TEST(DXFCreate, EveryRefusalRollsTheWholeImportBack)
{
    terraintest::TerrainSession s;
    // A run may succeed although one of these is refused, and then it must still have made all
    // seven points and both groups. A refusal of anything else has to fail the import.
    const std::set<std::string> optional = {
        "ACAPI_Interface_InitProcessWindow", "ACAPI_Interface_SetNextProcessPhase",
        "ACAPI_Interface_SetProcessValue",   "ACAPI_Interface_CloseProcessWindow",
        "ACAPI_Environment_GetStorySettings", "ACAPI_Element_AttachObserver",
        "ACAPI_Automate_Zoom",               "ACAPI_Resource_GetLocUStr",
        "ACAPI_Database_GetFrontWindow",
        // switching group suspension back after the step: the elements are made
        "ACAPI_Element_SetSuspendGroup",
    };
    // The import's own calls are refused; what the event collector does after the step is
    // not the import's.
    kvtest::CollectorOff off;
    DXFFileCls r;
    kvtest::FaultLoop loop;
    // Each run starts from the same state, because a successful one moves the stored number on.
    // Group suspension is switched off here too: a run that absorbed a refusal of switching it
    // back could otherwise pass it on to the next.
    loop.prepare = [&] {
        gMain = Main();
        gMain.pointData.Default();
        gIsCreating = false;
        r.layers.clear();
        // Grouping is on so that the calls that make groups are among those refused.
        r.grouping = true;
        kvinput::Failure why;
        ASSERT_EQ(0, r.ReadPairsAndLayers(kDrawing, why));
        for (auto& l : r.layers)
            l.import = l.asConstraints = true;
        r.pointDefaults = gMain.pointData;
        r.ReadChosen();
        (void)ACAPI_Element_SetSuspendGroup(false);
    };
    loop.operation = [&] { return r.CreatePointsConstraints(); };
    loop.mayAbsorb = [&](kvtest::FaultRun const& run, int) { return optional.count(run.service) > 0; };
    loop.countersMove = true;
    loop.check = [&](kvtest::FaultRun const& run) {
        if (run.ok) {
            EXPECT_EQ(ReadPoints().size(), 7u) << run.service;
            EXPECT_EQ(Groups(), 2u) << run.service;
            // The session is shared by the runs, so a successful import is undone to give the next
            // run an empty plan. It also shows that one undo step is there to take.
            EXPECT_TRUE(kvhost::Undo()) << run.service;
            return;
        }
        EXPECT_TRUE(ReadPoints().empty()) << run.service;
        EXPECT_TRUE(ReadLines().empty()) << run.service;
        EXPECT_EQ(Groups(), 0u) << run.service;
        EXPECT_FALSE(HasLayer("Lines")) << run.service;
        // The creating flag has to be down after a failure as well; left up, it would outlast the
        // import that raised it.
        EXPECT_FALSE(gIsCreating) << run.service;
        EXPECT_EQ(gMain.pointData.number, 1) << run.service;
    };
    const kvtest::FaultLoopResult result = kvtest::RunFaultLoop(s, loop);
    EXPECT_TRUE(result.completed);
    EXPECT_GT(result.failures, 0);
}

}  // namespace
