// Constraint lines drawn on survey points and edited, read back from the host's project.
#include "TerrainFixtures.h"

#include "API/HostErrors.h"

using namespace terraintest;

namespace {

constexpr short kCompact = 32545;
constexpr const char* kCross = "The constraint inserted intersects other constraints!";
constexpr const char* kCreateFailed = "Error while modifying/creating the object.";

// Runs the create command on a fresh ConstraintCls and hands back its result. The command takes
// its answers from the scripted dialog and the input queue, so a test fills both before calling
// this.
CodeErrs Draw()
{
    ConstraintCls constraints;
    return constraints.Create();
}

// The second LineOn on p3 is what ends the run: a click on the point where the chain already
// stands adds no line, and no Cancel is queued. The clicks so give two lines, p1 to p2 and p2 to
// p3.
TEST(Constraints, P1P2P3P3GiveTwoLinesAndEndTheRun)
{
    TerrainSession session;
    const API_Guid p1 = MakePoint(0, 0, 1), p2 = MakePoint(5, 0, 2), p3 = MakePoint(5, 5, 3);
    kvtest::ScriptedUser user;
    user->Dialog(kCompact).ExpectText(3, "Creation").OK();
    kvhost::Inputs().PointOn(p1, At(0, 0)).LineOn(p2, At(5, 0)).LineOn(p3, At(5, 5)).LineOn(p3, At(5, 5));
    EXPECT_EQ(Draw(), Err_None);
    const auto lines = ReadLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].end.x, 5.0);
    EXPECT_EQ(lines[1].begin.x, 5.0);
    EXPECT_EQ(lines[1].end.y, 5.0);
    EXPECT_EQ(lines[0].pen, 64);
    EXPECT_EQ(lines[0].lineType, 1);
    EXPECT_FALSE(gIsCreating);
}

// The click at (2, 2) meets neither point, so the alert comes and the first point is asked for
// again. That is why the queue holds two Point inputs before its Line.
TEST(Constraints, AClickAwayFromPointsGives32AndIsAskedAgain)
{
    TerrainSession session;
    MakePoint(0, 0, 1);
    MakePoint(5, 0, 2);
    kvtest::ScriptedUser user;
    user->Dialog(kCompact).OK();
    kvhost::Inputs().Point(At(2, 2));
    user->Alert(1, "You must select a point.");
    // A click on the position of a point, with nothing snapped, takes that point.
    kvhost::Inputs().Point(At(0, 0)).Line(At(5, 0)).Cancel();
    EXPECT_EQ(Draw(), Err_None);
    EXPECT_EQ(ReadLines().size(), 1u);
}

// The line from (2, -2) to (2, 2) would cut the existing one at (2, 0), inside both, and is
// refused. The point (4, 0) is an end of the existing line, so the next try is accepted.
TEST(Constraints, ASharedPointTouchIsAcceptedACrossingRefusedWith33)
{
    TerrainSession session;
    MakePoint(0, 0, 1);
    MakePoint(4, 0, 2);
    MakePoint(2, -2, 3);
    MakePoint(2, 2, 4);
    MakeConstraint({0, 0}, {4, 0});
    kvtest::ScriptedUser user;
    user->Dialog(kCompact).OK();
    kvhost::Inputs().Point(At(2, -2)).Line(At(2, 2));
    user->Alert(1, kCross);
    kvhost::Inputs().Line(At(4, 0)).Cancel();  // shares the end of the first line
    EXPECT_EQ(Draw(), Err_None);
    const auto lines = ReadLines();
    ASSERT_EQ(lines.size(), 2u);
    // A refused crossing leaves the chain's start at (2, -2), whereas a failed creation moves it
    // on, as the next test shows.
    EXPECT_EQ(lines[1].begin.y, -2.0);
    EXPECT_EQ(lines[1].end.x, 4.0);
}

TEST(Constraints, AFailedLineShows43AndTheChainGoesOnFromItsEnd)
{
    TerrainSession session;
    MakePoint(0, 0, 1);
    MakePoint(5, 0, 2);
    MakePoint(5, 5, 3);
    MakePoint(0, 5, 4);
    kvtest::ScriptedUser user;
    user->Dialog(kCompact).OK();
    kvhost::PickOptions refuse;
    // The failure is armed during the third pick, when the first line has already been created.
    // Armed before Draw() it would strike that first line instead.
    refuse.during = [&] { session.FailNext("ACAPI_Element_Create", APIERR_GENERAL); };
    kvhost::Inputs().Point(At(0, 0)).Line(At(5, 0)).Line(At(5, 5), refuse);
    user->Alert(1, kCreateFailed);
    kvhost::Inputs().Line(At(0, 5)).Cancel();
    EXPECT_EQ(Draw(), Err_None);
    const auto lines = ReadLines();
    // The middle segment, (5, 0) to (5, 5), is missing. What remains is (0, 0) to (5, 0) and (5,
    // 5) to (0, 5).
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].begin.x, 5.0) << "the chain goes on from the failed segment's end";
    EXPECT_EQ(lines[1].begin.y, 5.0);
    EXPECT_EQ(lines[1].end.x, 0.0);
}

// Each of the two runs opens the settings, so each needs its own dialog step. The second run gets
// a valid first point, which lets it reach the line input that fails.
TEST(Constraints, FailingInputsEndTheRunWith12Or13)
{
    TerrainSession session;
    MakePoint(0, 0, 1);
    kvtest::ScriptedUser user;
    user->Dialog(kCompact).OK();
    session.FailNext("ACAPI_Interface_GetPoint", APIERR_GENERAL);
    EXPECT_EQ(Draw(), Err_SpecifyPoint);
    EXPECT_FALSE(gIsCreating);
    user->Dialog(kCompact).OK();
    kvhost::Inputs().Point(At(0, 0));
    session.FailNext("ACAPI_Interface_GetLine", APIERR_GENERAL);
    EXPECT_EQ(Draw(), Err_SpecifyLine);
}

// No input is queued, because a cancelled dialog ends the command before a point is asked for.
// Cancelling counts as Err_None, not as an error.
TEST(Constraints, CancellingTheSettingsDrawsNothing)
{
    TerrainSession session;
    kvtest::ScriptedUser user;
    user->Dialog(kCompact).Cancel();
    EXPECT_EQ(Draw(), Err_None);
    EXPECT_TRUE(ReadLines().empty());
}

TEST(Constraints, APenEditOfThreeLinesChangesOnlyTheirPens)
{
    TerrainSession session;
    MakePoint(0, 0, 1);
    MakePoint(5, 0, 2);
    MakePoint(5, 5, 3);
    std::vector<API_Guid> made = {MakeConstraint({0, 0}, {5, 0}), MakeConstraint({5, 0}, {5, 5}),
                                  MakeConstraint({0, 0}, {5, 5})};
    QM_List<API_Element> lines;
    for (const API_Guid& g : made) {
        API_Element e{};
        e.header.guid = g;
        ASSERT_EQ(NoError, ACAPI_Element_Get(&e));
        lines.AddData(e, -1);
    }
    // Taken before the edit and compared by index afterwards, which relies on ReadLines giving the
    // lines in the same order both times.
    const auto before = ReadLines();
    kvtest::ScriptedUser user;
    gMain.editCount = 3;
    user->Dialog(kCompact).ExpectText(3, "Editing 3 entities").TypeLong(9, 12).OK();
    ConstraintCls constraints;
    EXPECT_EQ(constraints.Edit(lines), Err_None);
    // The pen entry raises just the first flag, so line type and layer must come out as they were.
    EXPECT_TRUE(constraints.changed[0]);
    EXPECT_FALSE(constraints.changed[1]);
    EXPECT_FALSE(constraints.changed[2]);
    const auto after = ReadLines();
    ASSERT_EQ(after.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(after[k].pen, 12);
        EXPECT_EQ(after[k].lineType, before[k].lineType);
        EXPECT_EQ(after[k].layer, before[k].layer);
        EXPECT_EQ(after[k].end.x, before[k].end.x);
    }
}

}  // namespace
