// SOSI element creation through the host: survey data with constraints and groups, "SOSI
// OBJECT" objects with their outline, worksheets made, reused, renamed and emptied, texts,
// areas and the import area, layers, and the one undo step that takes everything back.
#include "Main.h"
#include "ObjectLP.h"
#include "SOSIFile.h"

#include "../terrain/TerrainFixtures.h"
#include "CollectorProbe.h"
#include "Drawing.h"
#include "FaultLoop.h"
#include "QmText.h"

#include "QM_AC_Attributes.h"
#include "QM_General.h"
#include "QM_Guard.h"
#include "QM_LibPart.h"

#include "API/Attributes.h"
#include "API/Database.h"
#include "API/HostErrors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using terraintest::ReadLines;
using terraintest::ReadPoints;

// The letters outside ASCII are spelled as their UTF-8 bytes, which matches the ..TEGNSETT UTF-8
// that Read puts in the file head. A hex escape runs on over any hex digit after it, so the H here
// and the y below matter: neither is one, and the escape ends where it should.
const std::string kNEH = "..N\xC3\x98H\n";
const std::string kHoyde = "H\xC3\xB8ydekurve";

// The body goes in as it is, so it must end in a newline for the next object to start on its own
// row, and rows such as ..RADIUS or ..STRENG have to come before kNEH and its coordinates.
// Object("PUNKT", "1", "P", kNEH + "5 5 1\n") gives ".PUNKT 1:", "..OBJTYPE P", the coordinate
// heading and one row.
std::string Object(std::string const& keyword, std::string const& id, std::string const& type, std::string const& body)
{
    return "." + keyword + " " + id + ":\n..OBJTYPE " + type + "\n" + body;
}

// A closed curve of five points at height 10 (the last repeats the first).
const std::string kClosedKurve = Object("KURVE", "1", kHoyde, kNEH + "0 0 10\n0 10 10\n10 10 10\n10 0 10\n0 0 10\n");

// Each test gets a host session of its own and one reader, r. The importer also works from
// globals, so SetUp puts those back to a known state before the test runs. A test calls Read,
// adjusts the options on r and then calls CreateData.
struct SOSICreate : testing::Test {
    terraintest::TerrainSession session;
    SOSIFileCls r;

    void SetUp() override
    {
        // The offset is a global outside gMain, so assigning a new Main does not clear it.
        // TearDown clears it too, which keeps it from reaching tests outside this fixture.
        gOffset = {0, 0};
        gMain = Main();
        gMain.pointData.Default();
        gMain.SetShrt(Entity_Global, 12, 5);
        gMain.SetShrt(Entity_Global, 13, 2);
        // String 10 is the worksheet's reference id and string 11 its name. The worksheet test
        // expects both back from the host and later changes string 11 alone to force a rename.
        gMain.SetStr(Entity_Global, 10, QM_String("KV-01"));
        gMain.SetStr(Entity_Global, 11, QM_String("Kart"));
        SOSIResetGlobals();
    }
    void TearDown() override { gOffset = {0, 0}; }

    // The file read with every type imported, its objects made ready as the command does.
    void Read(int kind, std::string const& body, bool constraints = false)
    {
        // r is reused for several imports within one test, so what the previous one read has to go
        // first.
        r.Reset();
        r.kind = 3;
        r.importKind = kind;
        r.files.emplace_back();
        kvinput::Failure why;
        // The head is the same for all tests. With a unit of 1 the coordinates come out as the
        // numbers in the rows, so a height written as 10 is expected back as 10. ASSERT_EQ is
        // allowed here because Read returns void.
        ASSERT_EQ(r.ReadBytes(".HODE\n..TEGNSETT UTF-8\n...ENHET 1\n" + body, r.files[0], why), 0) << why.Describe();
        // The object types are known only once the bytes are read, and their flags are set before
        // ImportData runs, so the loop belongs between the two.
        for (auto& t : r.objTypes) {
            t.import = true;
            t.constraints = constraints;
        }
        r.ImportData();
        r.ComputeBox();
        // The import area starts as the full extent, which ComputeBox has to work out first. A
        // test that wants a smaller area must set it after Read, or this line overwrites it.
        r.area = r.extent;
    }
};

// Goes through every element of the project and not just the current database. An element that
// cannot be read is left out of the count.
std::size_t CountOf(API_ElemTypeID type)
{
    std::size_t n = 0;
    for (const API_Guid& g : kvhost::AllElements()) {
        API_Element e{};
        e.header.guid = g;
        if (ACAPI_Element_Get(&e) == NoError && e.header.typeID == type)
            ++n;
    }
    return n;
}

// Finds the layer by name. 0 means there is no such layer, which is how the tests see that an undo
// has removed it.
short LayerIndex(std::string const& name)
{
    API_Attribute a{};
    a.header.typeID = API_LayerID;
    std::snprintf(a.header.name, sizeof a.header.name, "%s", name.c_str());
    return ACAPI_Attribute_Get(&a) == NoError ? short(a.header.index) : 0;
}

// Copies the host's list into a vector. A failed call gives an empty vector, the same as a project
// without worksheets.
std::vector<API_DatabaseInfo> Worksheets()
{
    GS::Array<API_DatabaseInfo> list;
    std::vector<API_DatabaseInfo> out;
    if (ACAPI_Database_GetWorksheetDatabases(&list) == NoError)
        for (UInt32 i = 0; i < list.GetSize(); ++i)
            out.push_back(list[i]);
    return out;
}

// Measures the text up to its terminating zero, which must be there, and converts it to UTF-8 so
// that it can be compared with a plain literal.
std::string Name(GS::UniChar const* units)
{
    GS::USize n = 0;
    while (units[n] != 0)
        ++n;
    return GS::UniString(units, n).ToUTF8();
}

// The ring has five rows, but the last repeats the first, so four points are made. With
// constraints on, each of the four sides gives a line, and the group then holds 4 + 4 = 8
// elements.
TEST_F(SOSICreate, AClosedCurveGivesFourPointsFourConstraintsAndOneGroupOfEight)
{
    struct Case {
        bool constraints, group;
        std::size_t lines, groups;
    };
    for (Case c : {Case{true, false, 4, 0}, Case{true, true, 4, 1}, Case{false, false, 0, 0}}) {
        Read(0, kClosedKurve, c.constraints);
        r.group = c.group;
        bool created = false;
        ASSERT_TRUE(r.CreateData(created));
        EXPECT_TRUE(created);
        auto points = ReadPoints();
        EXPECT_EQ(points.size(), 4u);
        for (auto const& p : points) {
            EXPECT_EQ(p.z, 10);
            EXPECT_EQ(p.layer, LayerIndex(kHoyde));
        }
        EXPECT_EQ(ReadLines().size(), c.lines);
        EXPECT_EQ(CountOf(API_GroupID), c.groups);
        if (c.group) {
            std::size_t grouped = 0;
            for (const API_Guid& g : kvhost::AllElements()) {
                API_Element e{};
                e.header.guid = g;
                // The group is itself an element, yet it carries no group guid of its own, so only
                // the points and lines are counted.
                if (ACAPI_Element_Get(&e) == NoError && e.header.groupGuid != APINULLGuid)
                    ++grouped;
            }
            EXPECT_EQ(grouped, 8u);
        }
        // The undo is checked, and it also empties the project for the next case, whose counts
        // would otherwise include these points.
        ASSERT_TRUE(kvhost::Undo());
        EXPECT_TRUE(ReadPoints().empty());
        EXPECT_EQ(LayerIndex(kHoyde), 0) << "one undo takes the layer too";
    }
}

struct ObjectRead {
    std::vector<QM_Coord3DLong> xyz;
    // Starts at -1 so that a value that was never read cannot pass for the 0 or 1 the cases
    // expect.
    short wrong = -1;
    std::string type;
};

// Reads the placed objects back through the same parameter class the importer's header offers,
// SOSIObjLP, and copies the values out so that they outlive the memo.
std::vector<ObjectRead> ReadObjects()
{
    std::vector<ObjectRead> out;
    for (const API_Guid& g : kvhost::AllElements()) {
        API_Element e{};
        e.header.guid = g;
        if (ACAPI_Element_Get(&e) != NoError || e.header.typeID != API_ObjectID)
            continue;
        API_ElementMemo memo{};
        // EXPECT is used here because ASSERT can only stand in a function that returns void.
        EXPECT_EQ(ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars), NoError);
        SOSIObjLP lp;
        // lp works on the memo's own parameters, so the memo must not be disposed of until the
        // last value has been read through lp.
        lp.Bind(memo.params);
        ObjectRead o;
        QM_List<QM_Coord3DLong> list;
        EXPECT_TRUE(lp.XYZ(list, 0));
        for (QM_Long i = 0; i < list.count; ++i)
            o.xyz.push_back((*list.handle)[i]);
        EXPECT_TRUE(lp.ShrtPar(o.wrong, 4, 0));
        QM_String t;
        EXPECT_TRUE(lp.StrPar(t, 0, 0));
        o.type = kvtest::Utf8(t);
        (void)ACAPI_DisposeElemMemoHdls(&memo);
        out.push_back(o);
    }
    return out;
}

TEST_F(SOSICreate, ObjectsCarryTheirOutlineWithItsStatusAndWhetherItWasRegularised)
{
    struct Case {
        char const* name;
        std::string rows;
        std::size_t points;
        QM_Long lastStatus;
        short wrong;
    };
    // In CrossingRing the first side, from 0 0 to 10 10, meets the third, from 10 0 to 0 10, at 5
    // 5, so the flag is 1. EndsAboveItsStart comes back to 0 0 at height 13 instead of 10 and does
    // not count as closed: its four rows give five points, and the last has status 0 where the
    // closed rings have -1.
    const Case cases[] = {
        {"SimpleRing", "0 0 10\n0 10 10\n10 10 10\n10 0 10\n0 0 10\n", 5, -1, 0},
        {"CrossingRing", "0 0 10\n10 10 10\n10 0 10\n0 10 10\n0 0 10\n", 5, -1, 1},
        {"EndsAboveItsStart", "0 0 10\n0 10 11\n10 10 12\n0 0 13\n", 5, 0, 0},
    };
    r.objectPart = -1;
    QM_Long part = -1;
    ASSERT_TRUE(QM_General::GetLPIdxFullLib(QM_String("SOSI OBJECT"), part, false, QM_String(""), APILib_ObjectID));
    // The object tool's defaults as the object settings dialog leaves them: the part and its parameters.
    API_Element defaults{};
    defaults.header.typeID = API_ObjectID;
    ASSERT_EQ(ACAPI_Element_GetDefaults(&defaults, nullptr), NoError);
    defaults.object().libInd = Int32(part);
    // GetDefaults was asked for no memo, so the parameters come from the library part itself. They
    // must be in the memo before ChangeDefaults stores both, and the handle is released after
    // that.
    API_ElementMemo memo{};
    double a = 0, b = 0;
    QM_Long count = 0;
    ASSERT_TRUE(QM_LibPart::Params(part, &memo.params, &a, &b, &count));
    ASSERT_EQ(ACAPI_Element_ChangeDefaults(&defaults, &memo, nullptr), NoError);
    (void)ACAPI_DisposeElemMemoHdls(&memo);
    for (auto const& c : cases) {
        Read(1, Object("KURVE", "1", "Vei", kNEH + c.rows));
        // Set again after each Read, which resets the reader.
        r.objectPart = long(part);
        bool created = false;
        ASSERT_TRUE(r.CreateData(created)) << c.name;
        auto objects = ReadObjects();
        ASSERT_EQ(objects.size(), 1u) << c.name;
        ASSERT_EQ(objects[0].xyz.size(), c.points) << c.name;
        EXPECT_EQ(objects[0].xyz.back().status, c.lastStatus) << c.name;
        EXPECT_EQ(objects[0].xyz.back().coord.x, 0) << c.name;
        EXPECT_EQ(objects[0].wrong, c.wrong) << c.name;
        EXPECT_EQ(objects[0].type, "Vei");
        // The host draws the outline: a line between each two rows.
        for (const API_Guid& g : kvhost::AllElements()) {
            API_Element e{};
            e.header.guid = g;
            if (ACAPI_Element_Get(&e) != NoError || e.header.typeID != API_ObjectID)
                continue;
            kvhost::PrimBuilder drawing;
            ASSERT_TRUE(kvhost::DrawStandIn(e, drawing));
            // Five points in a row are joined by four lines.
            EXPECT_EQ(drawing.items.size(), c.points - 1) << c.name;
        }
        ASSERT_TRUE(kvhost::Undo());
    }
}

TEST_F(SOSICreate, TheWorksheetIsMadeReusedRenamedAndEmptiedUnlessAdding)
{
    // One point and one line, so each import adds two elements to the worksheet. The counts below
    // build on that.
    const std::string file = Object("PUNKT", "1", "P", kNEH + "5 5 1\n") + Object("LINJE", "2", "L", kNEH + "0 0 1\n0 9 1\n");
    // A new one of the settings' reference id and name.
    Read(2, file);
    bool created = false;
    ASSERT_TRUE(r.CreateData(created));
    auto sheets = Worksheets();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(Name(sheets[0].ref), "KV-01");
    EXPECT_EQ(Name(sheets[0].name), "Kart");
    API_DatabaseInfo current{};
    // The import leaves its worksheet as the current database. The element lists below depend on
    // this, since they are asked for without naming a database.
    ASSERT_EQ(ACAPI_Database_GetCurrentDatabase(&current), NoError);
    EXPECT_EQ(current.typeID, APIWind_WorksheetID);
    GS::Array<API_Guid> inSheet;
    ASSERT_EQ(ACAPI_Element_GetElemList(API_ZombieElemID, &inSheet), NoError);
    EXPECT_EQ(inSheet.GetSize(), 2u);
    // The same reference id under another name: the worksheet is renamed and emptied first.
    gMain.SetStr(Entity_Global, 11, QM_String("Kart 2"));
    Read(2, file);
    r.addToWorksheet = false;
    ASSERT_TRUE(r.CreateData(created));
    sheets = Worksheets();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(Name(sheets[0].name), "Kart 2");
    ASSERT_EQ(ACAPI_Element_GetElemList(API_ZombieElemID, &inSheet), NoError);
    // Still two: had the worksheet not been emptied, the first import's two elements would make it
    // four.
    EXPECT_EQ(inSheet.GetSize(), 2u);
    // Adding keeps what is there.
    Read(2, file);
    r.addToWorksheet = true;
    ASSERT_TRUE(r.CreateData(created));
    ASSERT_EQ(ACAPI_Element_GetElemList(API_ZombieElemID, &inSheet), NoError);
    // The two elements already there plus two new ones.
    EXPECT_EQ(inSheet.GetSize(), 4u);
    // Each import is one step: the last undo takes its elements, the first one the worksheet too.
    ASSERT_TRUE(kvhost::Undo());
    ASSERT_TRUE(kvhost::Undo());
    // Two undos have taken back the adding import and then the one that renamed the worksheet, so
    // the first name is there again.
    EXPECT_EQ(Name(Worksheets().at(0).name), "Kart");
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_TRUE(Worksheets().empty());
    EXPECT_TRUE(kvhost::AllElements().empty());
}

// The rows are joined by newlines, and a line start is an offset into the joined text. In
// "a\nbb\nccc" the rows begin at 0, 2 and 5, and the quotes around bb are gone. A text of one row
// has no line starts at all.
TEST_F(SOSICreate, TextsOfSeveralRowsAreJoinedWithTheirLineStarts)
{
    struct Case {
        std::string rows;
        std::string content;
        std::vector<Int16> starts;
    };
    for (auto const& c : {Case{"..STRENG a\n..STRENG \"bb\"\n..STRENG ccc\n", "a\nbb\nccc", {0, 2, 5}},
                          Case{"..STRENG Kirke\n", "Kirke", {}}}) {
        // Rows give north before east. The third point is therefore x 10, y 0 and the second x 10,
        // y 10, which makes the direction a quarter turn.
        Read(2, Object("TEKST", "1", "Navn", c.rows + kNEH + "0 0 1\n10 10 1\n0 10 1\n"));
        bool created = false;
        ASSERT_TRUE(r.CreateData(created));
        std::vector<API_Guid> texts;
        for (const API_Guid& g : kvhost::AllElements()) {
            API_Element e{};
            e.header.guid = g;
            if (ACAPI_Element_Get(&e) == NoError && e.header.typeID == API_TextID) {
                texts.push_back(g);
                EXPECT_EQ(e.text().nLine, Int32(c.starts.empty() ? 1 : c.starts.size()));
                // From the third point to the second: straight up.
                EXPECT_NEAR(e.text().angle, 3.141592653589793 / 2, 1e-12);
            }
        }
        ASSERT_EQ(texts.size(), 1u);
        API_ElementMemo memo{};
        ASSERT_EQ(ACAPI_Element_GetMemo(texts[0], &memo, APIMemoMask_TextContent), NoError);
        EXPECT_EQ(std::string(*memo.textContent), c.content);
        std::vector<Int16> starts;
        // The handle is missing for a text of one row, and the vector then stays empty. Otherwise
        // its size in bytes is halved, as an Int16 takes two: six bytes are three starts.
        if (memo.textLineStarts)
            starts.assign(*memo.textLineStarts,
                          *memo.textLineStarts + BMGetHandleSize(reinterpret_cast<GSHandle>(memo.textLineStarts)) / 2);
        EXPECT_EQ(starts, c.starts);
        (void)ACAPI_DisposeElemMemoHdls(&memo);
        ASSERT_TRUE(kvhost::Undo());
    }
}

// The area refers to curve 1 as its outline and to curve 2, in brackets, as a hole. Leaving the
// import area at the hole must not cost the whole area: one hatch is still expected.
TEST_F(SOSICreate, AnAreaStopsAtItsFirstRingOutsideTheImportArea)
{
    Read(2, ".FLATE 9:\n..OBJTYPE Areal\n..REF :1 (:2)\n" +
                Object("KURVE", "1", "Grense", kNEH + "0 0 1\n0 10 1\n10 10 1\n10 0 1\n0 0 1\n") +
                Object("KURVE", "2", "Grense", kNEH + "8 8 1\n8 12 1\n12 12 1\n8 8 1\n"));
    for (auto& o : r.objects)
        if (o.kind == SOSI_Kurve)
            o.kind = SOSI_Other;  // only the area is made here
    r.limited = true;
    // Curve 1 reaches 10 and lies inside, while curve 2 reaches 12 and crosses the limit of 11.
    r.area = {0, 0, 11, 11};
    bool created = false;
    ASSERT_TRUE(r.CreateData(created));
    EXPECT_EQ(CountOf(API_HatchID), 1u);
}

TEST_F(SOSICreate, ALayerOfTheTypesNameIsUsedAndOneThatCannotBeMadeIsLayerOne)
{
    // This layer has to exist before the import, and making it is a change to the project, so it
    // needs an undoable command of its own.
    short existing = 0;
    ASSERT_EQ(QM_UndoableCommand(GS::UniString("layer"),
                                 [&] { return QM_Attribute::CreateLayer(QM_String("Vei"), 0, 0, &existing, nullptr); }),
              NoError);
    Read(2, Object("LINJE", "1", "Vei", kNEH + "0 0 1\n0 9 1\n") + Object("LINJE", "2", "Sti", kNEH + "1 0 1\n1 9 1\n"));
    // Armed only now, so that the refusal does not hit the layer made above. "Vei" is found and
    // needs no new layer, so the refused call is the one for "Sti", whose line ends up on layer 1.
    session.FailNext("ACAPI_Attribute_Create", APIERR_GENERAL);
    bool created = false;
    ASSERT_TRUE(r.CreateData(created));
    std::vector<short> layers;
    for (const API_Guid& g : kvhost::AllElements()) {
        API_Element e{};
        e.header.guid = g;
        if (ACAPI_Element_Get(&e) == NoError && e.header.typeID == API_LineID)
            layers.push_back(e.header.layer);
    }
    // Sorted so that the comparison does not depend on the order in which the host lists the
    // lines.
    std::sort(layers.begin(), layers.end());
    EXPECT_EQ(layers, (std::vector<short>{1, existing}));
}

TEST_F(SOSICreate, ARefusalRollsTheWholeStepBackAndLeavesTheProjectAsItWas)
{
    // One object of each of five kinds, so that the refusals reach the calls behind curves, texts,
    // circles, arcs and Bezier curves within a single step.
    const std::string file = Object("KURVE", "1", "Vei", kNEH + "0 0 1\n0 9 1\n5 9 1\n") +
                             Object("TEKST", "2", "Navn", "..STRENG a\n..STRENG b\n" + kNEH + "0 0 1\n") +
                             Object("SIRKEL", "3", "Sirkel", "..RADIUS 2\n" + kNEH + "3 3 1\n") +
                             Object("BUE", "4", "Bue", "..RADIUS 1\n" + kNEH + "0 0 1\n0 2 1\n") +
                             Object("BEZIER", "5", "Kurve", kNEH + "0 0 1\n0 1 1\n1 2 1\n1 3 1\n");
    // The import's own calls are refused; what the event collector does after the step is
    // not the import's.
    kvtest::CollectorOff off;
    kvtest::FaultLoop loop;
    // Shared by all runs and not cleared in prepare. After a run that succeeded, a refused one
    // passes the check only if CreateData sets it back to false itself.
    bool created = false;
    loop.prepare = [&] { Read(2, file); };
    loop.operation = [&] { return r.CreateData(created); };
    // What has a fallback: a layer that cannot be made or read is layer 1, a story that cannot be
    // read the default one, a phase title without its text an empty one.
    const auto fallbacks = kvtest::OneOfTheServices(
        {"ACAPI_Attribute_Create", "ACAPI_Attribute_Get", "ACAPI_Attribute_GetNum", "ACAPI_Database_GetFrontWindow",
         "ACAPI_Environment_GetStorySettings", "ACAPI_Resource_GetLocUStr", "ACAPI_Interface_CloseProcessWindow",
         "ACAPI_Interface_InitProcessWindow", "ACAPI_Interface_SetProcessValue", "ACAPI_Interface_IsProcessCanceled",
         "ACAPI_Interface_SetNextProcessPhase"});
    // The second call is the story settings' own record, read first of all.
    loop.mayAbsorb = [&](kvtest::FaultRun const& run, int calls) {
        return fallbacks(run, calls) || (run.service == "BMAllocateHandle" && run.call == 2);
    };
    loop.check = [&](kvtest::FaultRun const& run) {
        if (!run.ok) {
            EXPECT_FALSE(created) << run.service;
        }
    };
    const kvtest::FaultLoopResult result = kvtest::RunFaultLoop(session, loop);
    EXPECT_TRUE(result.completed);
    // Without this the test could pass without a single refusal having made the import fail.
    EXPECT_GT(result.failures, 0);
}

TEST_F(SOSICreate, ARefusalInSurveyDataWithLinksAndGroupsRollsBackToo)
{
    // The import's own calls are refused; what the event collector does after the step is
    // not the import's.
    kvtest::CollectorOff off;
    kvtest::FaultLoop loop;
    bool created = false;
    loop.prepare = [&] {
        // The ring gives four points and the single point a fifth. Only the ring has anything to
        // group, so a successful run is expected to leave five points and one group.
        Read(0, kClosedKurve + Object("PUNKT", "2", "Toppunkt", kNEH + "50 50 7\n"), true);
        r.group = true;
    };
    loop.operation = [&] { return r.CreateData(created); };
    // Differs from the list in the test above by ACAPI_Element_AttachObserver: here the import may
    // also succeed when that call is refused.
    const auto fallbacks = kvtest::OneOfTheServices(
        {"ACAPI_Attribute_Create", "ACAPI_Attribute_Get", "ACAPI_Attribute_GetNum", "ACAPI_Database_GetFrontWindow",
         "ACAPI_Environment_GetStorySettings", "ACAPI_Resource_GetLocUStr", "ACAPI_Element_AttachObserver",
         "ACAPI_Interface_CloseProcessWindow", "ACAPI_Interface_InitProcessWindow", "ACAPI_Interface_SetProcessValue",
         "ACAPI_Interface_IsProcessCanceled", "ACAPI_Interface_SetNextProcessPhase"});
    // The second call is the story settings' own record, read first of all.
    loop.mayAbsorb = [&](kvtest::FaultRun const& run, int calls) {
        return fallbacks(run, calls) || (run.service == "BMAllocateHandle" && run.call == 2);
    };
    loop.check = [&](kvtest::FaultRun const& run) {
        if (run.ok) {
            EXPECT_EQ(ReadPoints().size(), 5u);
            EXPECT_EQ(CountOf(API_GroupID), 1u);
            EXPECT_TRUE(kvhost::Undo());  // the next run starts from the empty project again
        } else {
            EXPECT_FALSE(created) << run.service;
        }
    };
    const kvtest::FaultLoopResult result = kvtest::RunFaultLoop(session, loop);
    EXPECT_TRUE(result.completed);
    EXPECT_GT(result.failures, 0);
}

// Needs no host session, since the function only works on text.
TEST(SOSIWorksheetIds, TheNextReferenceIdCountsItsDigitsUpAsText)
{
    // The width of the number is kept, so 007 becomes 008, and it grows only when every digit is a
    // 9: KV-99 becomes KV-100. An id without digits at its end gets -01. In the last case the
    // carry stops after one place: the final 9 turns to 0 and the 1 before it to 2.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"KV-01", "KV-02"}, {"KV-09", "KV-10"}, {"KV-99", "KV-100"}, {"Plan", "Plan-01"},
        {"007", "008"},     {"", "-01"},
        // Trailing digits far past any integer: counted up in place.
        {"A" + std::string(599, '9'), "A1" + std::string(599, '0')},
        {std::string(300, '1') + "9", std::string(299, '1') + "20"},
    };
    for (auto const& [in, out] : cases) {
        QM_String id(in.c_str(), QM_String::UTF8);
        // The id is changed in place, so the result is read from the same string.
        SOSIFileCls::WorksheetNewRefID(id);
        EXPECT_EQ(kvtest::Utf8(id), out) << in.substr(0, 10);
    }
}

}  // namespace
