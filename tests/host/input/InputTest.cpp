// Graphic input answered by the script: picks, rubber-band calls along the path and
// what they drew, snapping through the neig filter, polygon methods, cancels, the
// modifier keys, the refusals and a script that has no answer.
#include "API/Input.h"
#include "GS/CHTruncate.h"
#include "GS/GSMemory.h"
#include "Platform/Keyboard.h"
#include "ScriptInput.h"
#include "ScriptedUser.h"
#include "Session.h"

#include "../db/Fixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using kvhost::InputLog;
using kvhost::Inputs;
using kvhost::PickOptions;

namespace {

// Globals carry data to and from the callbacks, because these are plain function pointers and
// their signatures have no user argument. A test that draws sets the anchor first.
API_Coord3D gAnchor{};

// Draws from the anchor to the cursor, as a plain rubber band does.
void LineFromAnchor(const API_RubberLineInfo* info)
{
    API_RubberLineType l{};
    l.c1 = gAnchor;
    l.c2 = info->actCoord;
    l.lineThick = 2;
    ACAPI_Interface_DrawRubberLine(&l);
}

// Cancels from inside the running input, which must override the click the script has ready.
void CancelFromCallback(const API_RubberLineInfo*) { ACAPI_Interface_CancelInput(); }

// Collects the nodes reported during polygon input; the caller has to clear it before each run.
std::vector<API_Coord3D> gAdded;
void AddNode(const API_Coord3D* c) { gAdded.push_back(*c); }

// A zeroed record, so filter, plane, grid and cursor changes are all off. The prompt is copied
// unchecked and has to fit the record's field.
API_GetPointType PointRec(const char* prompt = "Pick")
{
    API_GetPointType rec{};
    std::strcpy(rec.prompt, prompt);
    return rec;
}

}  // namespace

TEST(Input, PointPickCallsTheRubberBandAlongThePathAndLogsItsLines)
{
    kvhost::Session s;
    kvtest::ScriptedUser user;
    PickOptions o;
    // The path lists cursor positions passed on the way to the click, and each one calls the
    // rubber band once.
    o.path = {{1, 1, 0}, {2, 2, 0.5}};
    o.check = [](const kvhost::InputRequest& r) {
        EXPECT_EQ(r.kind, kvhost::InputKind::Point);
        EXPECT_EQ(r.prompt, "Pick the centre");
    };
    Inputs().Point({3, 4, 0}, o);
    gAnchor = {0, 0, 0};
    API_GetPointType rec = PointRec("Pick the centre");
    ASSERT_EQ(NoError, ACAPI_Interface_GetPoint(&rec, LineFromAnchor));
    EXPECT_EQ(rec.pos.x, 3);
    EXPECT_EQ(rec.pos.y, 4);
    EXPECT_EQ(rec.neig.neigID, APINeig_None);
    ASSERT_EQ(InputLog().size(), 1u);
    const kvhost::InputRecord& r = InputLog()[0];
    // Two path points give two calls; the click itself adds none.
    ASSERT_EQ(r.calls.size(), 2u);
    EXPECT_EQ(r.calls[1].cursor.z, 0.5);
    ASSERT_EQ(r.calls[1].lines.size(), 1u);
    EXPECT_EQ(r.calls[1].lines[0].c2.y, 2);
    EXPECT_EQ(r.calls[1].lines[0].lineThick, 2);
    EXPECT_EQ(r.result, NoError);
}

TEST(Input, PickOnAnElementSnapsOnlyWhenTheFilterLetsIt)
{
    kvhost::Session s;
    kvtest::ScriptedUser user;
    API_Guid hot;
    ASSERT_EQ(NoError, dbtest::CreateHotspot(5, 5, &hot));
    // Three equal picks, answered in order, so that only the filter can make the results differ.
    Inputs().PointOn(hot, {5, 5, 0}).PointOn(hot, {5, 5, 0}).PointOn(hot, {5, 5, 0});

    API_GetPointType rec = PointRec();
    ASSERT_EQ(NoError, ACAPI_Interface_GetPoint(&rec, nullptr));
    EXPECT_EQ(rec.neig.neigID, APINeig_Hot);
    EXPECT_TRUE(rec.neig.guid == hot);

    rec = PointRec();
    // The filter in the record counts only when this flag is set.
    rec.changeFilter = true;
    ASSERT_EQ(NoError, ACAPI_Interface_InitNeigFilter(&rec.filter, APIInitNeigFilter_Empty));
    ASSERT_EQ(NoError, ACAPI_Interface_SetNeigFilter(&rec.filter, 40));
    ASSERT_EQ(NoError, ACAPI_Interface_GetPoint(&rec, nullptr));
    EXPECT_EQ(rec.neig.neigID, APINeig_None);  // hotspots do not snap
    // Without a snap the click still succeeds at its own position.
    EXPECT_EQ(rec.pos.x, 5);
    EXPECT_EQ(InputLog()[1].request.filter, std::vector<API_NeigID>{40});

    // Adds the hotspot to the filter kept in the record from the call before.
    ASSERT_EQ(NoError, ACAPI_Interface_SetNeigFilter(&rec.filter, APINeig_Hot));
    ASSERT_EQ(NoError, ACAPI_Interface_GetPoint(&rec, nullptr));
    EXPECT_EQ(rec.neig.neigID, APINeig_Hot);
}

// A click on a fill names the nearest side by the memo index of its first vertex; the sides
// of the hole lie past the first contour's end.
TEST(Input, PickOnAFillNamesTheNearestSide)
{
    kvhost::Session s;
    kvtest::ScriptedUser user;
    API_Element fill = dbtest::Blank(API_HatchID);
    // Ten coordinates, two contours and one arc, matching the handles below, whose slot 0 is
    // unused.
    fill.hatch().poly = {10, 2, 1};
    API_ElementMemo memo{};
    memo.coords = kvtest::HandleOf<API_Coord>(
        {{0, 0}, {0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {3, 3}, {3, 6}, {6, 6}, {6, 3}, {3, 3}});
    memo.pends = kvtest::HandleOf<Int32>({0, 5, 10});
    // An arc of 1 radian from vertex 2 to 3. Its chord is 10 long, so it bulges by 5 tan(0.25) =
    // 1.28.
    memo.parcs = kvtest::HandleOf<API_PolyArc>({{2, 3, 1.0}});  // bulges out to x = 11.28
    ASSERT_EQ(NoError, dbtest::Command([&] { return ACAPI_Element_Create(&fill, &memo); }));
    ASSERT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));

    // Sides are numbered by their first vertex. Vertices 5 and 10 repeat the starts of their
    // contours and begin no side, so the hole runs from 6 to 9.
    struct Case {
        API_Coord3D at;
        Int32 side;
    };
    // The two points near side 2 lie beyond x = 10, close to the arc and not to its chord.
    const Case cases[] = {
        {{5, -0.2, 0}, 1},   {{11.2, 5, 0}, 2},   {{10.9, 2, 0}, 2},  {{5, 10.3, 0}, 3},
        {{-0.1, 7, 0}, 4},   {{3.1, 4.5, 0}, 6},  {{4.5, 5.8, 0}, 7}, {{6.1, 4, 0}, 8},
        {{4, 3.05, 0}, 9},   {{0, 0, 0}, 1},  // a shared vertex: the first side that has it
    };
    // Queues all the answers first; the loop below has to ask in the same order.
    for (const Case& c : cases)
        Inputs().PointOn(fill.header.guid, c.at);
    for (const Case& c : cases) {
        API_GetPointType rec = PointRec();
        ASSERT_EQ(NoError, ACAPI_Interface_GetPoint(&rec, nullptr));
        EXPECT_EQ(rec.neig.neigID, 38) << c.at.x << ", " << c.at.y;
        EXPECT_EQ(rec.neig.inIndex, c.side) << c.at.x << ", " << c.at.y;
        EXPECT_TRUE(rec.neig.guid == fill.header.guid);
    }
}

TEST(Input, NeigFilterRefusesUnknownStatesAndKinds)
{
    kvhost::Session s;
    API_NeigFilter f{};
    EXPECT_EQ(APIERR_BADPARS, ACAPI_Interface_InitNeigFilter(&f, 7));
    // Kinds outside the range the filter can hold are refused at both ends.
    EXPECT_EQ(APIERR_BADPARS, ACAPI_Interface_SetNeigFilter(&f, 126));
    EXPECT_EQ(APIERR_BADPARS, ACAPI_Interface_SetNeigFilter(&f, 0));
    ASSERT_EQ(NoError, ACAPI_Interface_InitNeigFilter(&f, APIInitNeigFilter_Full));
    // The filter is a bit set: kind n is bit n % 8 of byte n / 8.
    EXPECT_EQ(f.bits[APINeig_Hot / 8] & (1 << (APINeig_Hot % 8)), 1 << (APINeig_Hot % 8));
}

TEST(Input, PlaneAndLineHeights)
{
    kvhost::Session s;
    kvtest::ScriptedUser user;
    // Both picks carry height 9, which must give way to the height of the input plane.
    Inputs().Point({2, 0, 9}).Line({1, 1, 9});
    API_GetPointType rec = PointRec();
    rec.changePlane = true;
    rec.planeCoord = {0, 0, 1};
    // The plane holds (0, 0, 1), so -x + (z - 1) = 0, and the click at x = 2 lands at height 3.
    rec.planeNormal = {-1, 0, 1};  // z = 1 + x
    ASSERT_EQ(NoError, ACAPI_Interface_GetPoint(&rec, nullptr));
    EXPECT_DOUBLE_EQ(rec.pos.z, 3);

    API_GetLineType line{};
    line.startCoord = {0, 0, 0};
    line.changePlane = true;
    // The click takes the height of this point, 4.
    line.planeCoord = {0, 0, 4};
    ASSERT_EQ(NoError, ACAPI_Interface_GetLine(&line, nullptr));
    EXPECT_EQ(line.pos.z, 4);
}

TEST(Input, LineInputDrawsTheHostLineUnlessSwitchedOff)
{
    kvhost::Session s;
    kvtest::ScriptedUser user;
    // One path point, so each input logs one call to look at. It is logged although no callback is
    // passed.
    PickOptions o;
    o.path = {{1, 0, 0}};
    Inputs().Line({2, 0, 0}, o).Line({2, 0, 0}, o);
    API_GetLineType line{};
    ASSERT_EQ(NoError, ACAPI_Interface_GetLine(&line, nullptr));
    line = {};
    line.disableDefaultFeedback = true;
    ASSERT_EQ(NoError, ACAPI_Interface_GetLine(&line, nullptr));
    EXPECT_TRUE(InputLog()[0].calls[0].hostLine);
    EXPECT_FALSE(InputLog()[1].calls[0].hostLine);
}

TEST(Input, CancelsByTheUserAndByTheAddOn)
{
    kvhost::Session s;
    kvtest::ScriptedUser user;
    PickOptions o;
    o.path = {{1, 1, 0}};
    // Three ways to end in a cancel: the user gives up, the callback cancels, and code that runs
    // during the input cancels. The last two have a click ready that must not come through.
    Inputs().Cancel(o).Point({3, 3, 0}, o).Point({3, 3, 0}, [] {
        PickOptions d;
        d.during = [] { ACAPI_Interface_CancelInput(); };  // a palette's stop button
        return d;
    }());
    API_GetPointType rec = PointRec();
    EXPECT_EQ(APIERR_CANCEL, ACAPI_Interface_GetPoint(&rec, LineFromAnchor));
    // A cancelled input leaves the position in the record alone.
    EXPECT_EQ(rec.pos.x, 0);
    EXPECT_EQ(InputLog()[0].calls.size(), 1u);  // the path was walked before the cancel
    EXPECT_EQ(APIERR_CANCEL, ACAPI_Interface_GetPoint(&rec, CancelFromCallback));
    EXPECT_EQ(APIERR_CANCEL, ACAPI_Interface_GetPoint(&rec, nullptr));
    EXPECT_EQ(InputLog()[2].result, APIERR_CANCEL);
    // With no input running the request does nothing.
    EXPECT_EQ(NoError, ACAPI_Interface_CancelInput());
}

TEST(Input, PolygonMethodsAndNodeCallbacks)
{
    kvhost::Session s;
    kvtest::ScriptedUser user;
    // One answer for each run below, in order. The start point comes from the record and is not
    // listed; the last answer clicks two nodes and then cancels.
    Inputs()
        .Polygon({{4, 0, 0}, {4, 3, 0}})
        .Polygon({{4, 3, 0}})
        .Polygon({{4, 0, 0}, {4, 3, 0}, {0, 0, 0}})
        .Polygon({{3, 0, 0}, {0, 5, 0}})
        .Cancel({}, {{1, 0, 0}, {1, 1, 0}});
    // Runs one polygon input and copies the result out of its handle, which the caller has to
    // free. Coordinates are 1-based, so the copy starts at slot 1 and takes nCoords of them.
    auto run = [](API_PolyGetMethod m, std::vector<API_Coord3D>& out) {
        API_GetPolyType rec{};
        rec.method = m;
        rec.startCoord = {0, 0, 0};
        gAdded.clear();
        const GSErrCode err = ACAPI_Interface_GetPoly(&rec, nullptr, AddNode, nullptr);
        out.clear();
        // Stays null after a cancel, and the output is then left empty.
        if (rec.coords) {
            out.assign(*rec.coords + 1, *rec.coords + 1 + rec.nCoords);
            BMKillHandle(reinterpret_cast<GSHandle*>(&rec.coords));
        }
        return err;
    };
    std::vector<API_Coord3D> p;
    ASSERT_EQ(NoError, run(APIPolyGetMethod_Polygon, p));
    // The start, two clicks and the start again as the closing vertex.
    ASSERT_EQ(p.size(), 4u);  // closed for the caller
    EXPECT_EQ(p[3].x, 0);
    // The node callback reports clicks, not the start or the closing vertex.
    EXPECT_EQ(gAdded.size(), 2u);
    ASSERT_EQ(NoError, run(APIPolyGetMethod_Rect, p));
    ASSERT_EQ(p.size(), 5u);
    // The single click is the opposite corner, and the ring leaves the start along x.
    EXPECT_EQ(p[1].x, 4);
    EXPECT_EQ(p[1].y, 0);
    ASSERT_EQ(NoError, run(APIPolyGetMethod_Polygon, p));
    EXPECT_EQ(p.size(), 4u);  // a click on the start closes without a repeat
    ASSERT_EQ(NoError, run(APIPolyGetMethod_RotRect, p));
    ASSERT_EQ(p.size(), 5u);
    // The first click gives one side, (0, 0) to (3, 0), and the second the extent across it, so
    // the corner opposite the start is (3, 5).
    EXPECT_NEAR(p[2].x, 3, 1e-12);
    EXPECT_NEAR(p[2].y, 5, 1e-12);
    EXPECT_EQ(APIERR_CANCEL, run(APIPolyGetMethod_Polygon, p));
    EXPECT_TRUE(p.empty());
    EXPECT_EQ(gAdded.size(), 2u);  // both nodes were clicked before the cancel
}

TEST(Input, ModifierKeysAtTheClickStayUntilTheNext)
{
    kvhost::Session s;
    kvtest::ScriptedUser user;
    // Static, because a lambda has to be free of captures to become a function pointer; reset
    // below as it outlives the test body.
    static UInt64 seen;
    seen = 0;
    PickOptions o;
    o.path = {{1, 1, 0}};
    o.modifiers = Platform::kModifierShift | Platform::kModifierOption;
    Inputs().Point({0, 0, 0}, o).Point({0, 0, 0});
    API_GetPointType rec = PointRec();
    ASSERT_EQ(NoError, ACAPI_Interface_GetPoint(&rec, [](const API_RubberLineInfo*) { seen = Platform::GetModifierFlags(); }));
    // The keys are already down while the cursor moves, before the click.
    EXPECT_EQ(seen, Platform::kModifierShift | Platform::kModifierOption);
    EXPECT_EQ(Platform::GetModifierFlags(), Platform::kModifierShift | Platform::kModifierOption);
    // The second pick names no modifiers, which releases the keys held since the first.
    ASSERT_EQ(NoError, ACAPI_Interface_GetPoint(&rec, nullptr));
    EXPECT_EQ(Platform::GetModifierFlags(), 0u);
    // Sets the keys without any input, for code that reads them outside a pick.
    kvhost::SetModifierKeys(Platform::kModifierCommand);
    EXPECT_EQ(Platform::GetModifierFlags(), Platform::kModifierCommand);
}

TEST(Input, AnInputTheScriptDoesNotAnswerFailsAtOnce)
{
    kvhost::Session s;
    // Takes the place of the scripted user of the other tests: the script's complaints are
    // collected here to be read, as they are what this test is about.
    kvtest::FailureCollector failures;
    API_GetPointType rec = PointRec("Where?");
    // The caller sees an ordinary cancel, so it can unwind as usual, while the message names the
    // kind of input and its prompt.
    EXPECT_EQ(APIERR_CANCEL, ACAPI_Interface_GetPoint(&rec, nullptr));
    ASSERT_EQ(failures.messages.size(), 1u);
    EXPECT_NE(failures.messages[0].find("unexpected point input \"Where?\""), std::string::npos);
    EXPECT_NE(failures.messages[0].find("journal:"), std::string::npos);
}

TEST(Input, AnAnswerOfTheWrongKindFails)
{
    kvhost::Session s;
    kvtest::FailureCollector failures;
    // A point is ready but a line is asked for; the pick must not be converted to fit.
    Inputs().Point({1, 1, 0});
    API_GetLineType line{};
    EXPECT_EQ(APIERR_CANCEL, ACAPI_Interface_GetLine(&line, nullptr));
    ASSERT_EQ(failures.messages.size(), 1u);
    EXPECT_NE(failures.messages[0].find("with a point pick"), std::string::npos);
}

TEST(Input, PickOrderAgainstAlertsIsChecked)
{
    kvhost::Session s;
    kvtest::FailureCollector failures;
    // Alerts and picks share one order, so an alert scripted first has to be shown before the pick
    // is answered.
    kvhost::GetScript().Alert(1);
    Inputs().Point({1, 1, 0});
    API_GetPointType rec = PointRec();
    EXPECT_EQ(APIERR_CANCEL, ACAPI_Interface_GetPoint(&rec, nullptr));
    ASSERT_EQ(failures.messages.size(), 1u);
    EXPECT_NE(failures.messages[0].find("expects an alert"), std::string::npos);
}

TEST(Input, Refusals)
{
    kvhost::Session s;
    kvtest::ScriptedUser user;
    API_RubberLineType l{};
    EXPECT_EQ(APIERR_REFUSEDCMD, ACAPI_Interface_DrawRubberLine(&l));  // no input runs
    API_RubberArcType a{};
    EXPECT_EQ(APIERR_REFUSEDCMD, ACAPI_Interface_DrawRubberArc(&a));
    EXPECT_EQ(APIERR_BADPARS, ACAPI_Interface_GetPoint(nullptr, nullptr));
    API_GetPointType rec = PointRec();
    rec.changeCursorSet = true;
    // A cursor number that is not accepted; it is looked at because changeCursorSet is on.
    rec.cursorSet.lineOnCursor = API_CursorFormID(64);
    EXPECT_EQ(APIERR_BADPARS, ACAPI_Interface_GetPoint(&rec, nullptr));
    API_GetPolyType poly{};
    poly.method = API_PolyGetMethod(9);
    EXPECT_EQ(APIERR_BADPARS, ACAPI_Interface_GetPoly(&poly, nullptr, nullptr, nullptr));
    s.FailNext("ACAPI_Interface_GetPoint", APIERR_GENERAL);
    // A fresh record without the bad cursor, so the injected error is the only reason to fail.
    rec = PointRec();
    EXPECT_EQ(APIERR_GENERAL, ACAPI_Interface_GetPoint(&rec, nullptr));
    // An input inside a rubber-band callback is refused: one input at a time.
    static GSErrCode nested;
    // The path point is needed: without one the callback below would not run and nothing would be
    // nested.
    Inputs().Point({1, 1, 0}, [] {
        PickOptions o;
        o.path = {{0, 0, 0}};
        return o;
    }());
    // The refusal of the inner input must not harm the outer one, which still returns its click.
    ASSERT_EQ(NoError, ACAPI_Interface_GetPoint(&rec, [](const API_RubberLineInfo*) {
        API_GetPointType inner{};
        nested = ACAPI_Interface_GetPoint(&inner, nullptr);
    }));
    EXPECT_EQ(nested, APIERR_REFUSEDCMD);
}

TEST(Input, WithTheGridAClickThatSnapsToNoNeigLandsOnTheNearestNode)
{
    kvhost::Session s;
    kvtest::ScriptedUser user;
    API_Guid hot;
    ASSERT_EQ(NoError, dbtest::CreateHotspot(5.2, 5.2, &hot));
    PickOptions o;
    o.check = [](const kvhost::InputRequest& r) {
        EXPECT_TRUE(r.gridChanged);
        EXPECT_EQ(r.gridSpace.x, 0.5);
        EXPECT_EQ(r.gridSpace.y, 3);
    };
    Inputs().Point({10.3, -4.4, 0}, o).PointOn(hot, {5.2, 5.2, 0}).PointOn(hot, {5.2, 5.2, 0});
    API_GetPointType rec = PointRec();
    rec.changeGrid = true;
    rec.gridSpace = {0.5, 3};
    ASSERT_EQ(NoError, ACAPI_Interface_GetPoint(&rec, nullptr));
    // Nearest multiples of the spacing: 10.3 / 0.5 = 20.6 goes to 21, so 10.5; -4.4 / 3 = -1.47
    // goes to -1, so -3.
    EXPECT_EQ(rec.pos.x, 10.5);
    EXPECT_EQ(rec.pos.y, -3);
    // On a hotspot the pick stays on it, unless the filter lets no hotspot snap.
    ASSERT_EQ(NoError, ACAPI_Interface_GetPoint(&rec, nullptr));
    EXPECT_EQ(rec.neig.neigID, APINeig_Hot);
    EXPECT_EQ(rec.pos.x, 5.2);
    rec.changeFilter = true;
    ASSERT_EQ(NoError, ACAPI_Interface_InitNeigFilter(&rec.filter, APIInitNeigFilter_Empty));
    ASSERT_EQ(NoError, ACAPI_Interface_GetPoint(&rec, nullptr));
    EXPECT_EQ(rec.neig.neigID, APINeig_None);
    // With the snap filtered out the grid takes over: 5.2 goes to 5 in steps of 0.5 and to 6 in
    // steps of 3.
    EXPECT_EQ(rec.pos.x, 5);
    EXPECT_EQ(rec.pos.y, 6);
    // A grid without spacing is no grid.
    for (API_Coord space : {API_Coord{0, 1}, API_Coord{1, -2}}) {
        // One spacing has a zero in x, the other a negative y, so both axes are checked. All
        // scripted picks are used up by now.
        rec.gridSpace = space;
        EXPECT_EQ(APIERR_BADPARS, ACAPI_Interface_GetPoint(&rec, nullptr));
    }
}

// The size is that of the whole field in bytes, with the terminator, so size 4 holds three ASCII
// letters.
struct TruncateCase {
    const char* name;
    std::string text;
    Int32 size;
    std::string expected;
};

class Truncate : public ::testing::TestWithParam<TruncateCase> {};

TEST_P(Truncate, CutsOnACharacterBoundary)
{
    kvhost::Session s;
    const TruncateCase& c = GetParam();
    // Four bytes longer than the field and filled with "x", so a write past the end hits a known
    // value inside the buffer.
    std::vector<char> dst(std::size_t(c.size) + 4, 'x');
    CHTruncate(c.text.c_str(), dst.data(), c.size);
    EXPECT_EQ(std::string(dst.data()), c.expected);
    EXPECT_EQ(dst[std::size_t(c.size)], 'x');  // nothing written past the field
}

// The whole text needs 7 bytes with its terminator, so at 6 the euro sign is dropped entirely. A
// four-byte character in a field of 4 leaves an empty string. At an invalid byte the copy stops,
// even with room left.
INSTANTIATE_TEST_SUITE_P(
    CHTruncate, Truncate,
    ::testing::Values(TruncateCase{"fits", "abc", 4, "abc"}, TruncateCase{"ascii", "abcdef", 4, "abc"},
                      // "aé€" is 1 + 2 + 3 bytes: a field of 5 holds "aé" and the terminator, not half the euro
                      TruncateCase{"twoByte", "a\xC3\xA9\xE2\x82\xAC", 5, "a\xC3\xA9"},
                      TruncateCase{"threeByte", "a\xC3\xA9\xE2\x82\xAC", 6, "a\xC3\xA9"},
                      TruncateCase{"whole", "a\xC3\xA9\xE2\x82\xAC", 7, "a\xC3\xA9\xE2\x82\xAC"},
                      TruncateCase{"fourByte", "\xF0\x9F\x98\x80z", 4, ""},
                      TruncateCase{"invalidStops", "ab\xFF\xFFzzzz", 6, "ab"}),
    [](const ::testing::TestParamInfo<TruncateCase>& i) { return std::string(i.param.name); });
