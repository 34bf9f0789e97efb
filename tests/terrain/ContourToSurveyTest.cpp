// Drawn contour lines turned into constraint lines and survey points, and the points and
// lines edited together, the user answering the pair; results read back from the host.
#include "ContourLine.h"

#include "../core/TrioFixtures.h"
#include "TerrainFixtures.h"

#include "API/HostErrors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using kvtest::ScriptedUser;
using terraintest::ConstraintLine;
using terraintest::ReadLines;
using terraintest::ReadPoints;
using terraintest::SurveyPoint;

constexpr short kCompact = 32566;
constexpr short kAltitude = 8;
constexpr short kPointPen = 12;
constexpr short kConstraintPen = 17;
constexpr short kLayer = 22;

// The segments of a polyline through the vertices.
void AddPolyline(QM_List<QM_Segment2D>& segments, const std::vector<API_Coord>& vertices)
{
    // Starts at the second vertex, so n vertices give n - 1 segments, and a list of none or one
    // gives nothing.
    for (std::size_t i = 1; i < vertices.size(); ++i) {
        QM_Segment2D s;
        s.beg = vertices[i - 1];
        s.end = vertices[i];
        segments.AddData(s, -1);
    }
}

// Compares exactly, without a tolerance, so a point has to lie on the very coordinates that were
// drawn.
bool HasPointAt(const std::vector<SurveyPoint>& points, API_Coord at)
{
    return std::any_of(points.begin(), points.end(),
                       [&](const SurveyPoint& p) { return p.pos.x == at.x && p.pos.y == at.y; });
}

// Any error from the host counts as the element being gone.
bool Exists(const API_Guid& g)
{
    API_Element e = coretest::Head(g);
    return ACAPI_Element_Get(&e) == NoError;
}

API_Guid GroupOf(const API_Guid& g) { return coretest::Read(g).header.groupGuid; }

class ContourToSurvey : public testing::Test {
protected:
    terraintest::TerrainSession session;
    ScriptedUser user;
    QM_List<QM_Segment2D> segments;
    QM_List<API_Elem_Head> heads;

    // The layer comes from the contour-line defaults.
    void SetUp() override { gMain.contourLineData.layer = 1; }

    // The answer is queued before the tool runs. The segments and heads stay in the fixture, so a
    // test can call this again with the same drawing.
    CodeErrs Create(double elevation)
    {
        user->Dialog(kCompact).TypeReal(kAltitude, elevation).OK();
        ContourLineCls tool;
        return tool.CreateElems(segments, heads);
    }
};

}  // namespace

TEST_F(ContourToSurvey, AClosedPolylineOfNSegmentsGivesNLinesAndNPointsInOneGroup)
{
    // Five vertices make four segments. The last end falls on the first start, so they share a
    // point and four points are enough, not five.
    AddPolyline(segments, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    const std::size_t depth = kvhost::UndoDepth();
    ASSERT_EQ(Create(250), Err_None);
    const std::vector<ConstraintLine> lines = ReadLines();
    const std::vector<SurveyPoint> points = ReadPoints();
    ASSERT_EQ(lines.size(), 4u);
    ASSERT_EQ(points.size(), 4u);
    // A set ignores the order in which the host returns the points, and a number given twice would
    // make it too small.
    std::set<QM_Long> numbers;
    for (const SurveyPoint& p : points) {
        EXPECT_DOUBLE_EQ(p.z, 250);
        EXPECT_EQ(p.code, "Point");
        numbers.insert(p.number);
    }
    EXPECT_EQ(numbers, (std::set<QM_Long>{1, 2, 3, 4}));
    // The counter is left at the next free number.
    EXPECT_EQ(gMain.pointData.number, 5);
    const API_Guid group = GroupOf(lines[0].guid);
    // Checked first because ungrouped elements share the null guid and would pass the comparisons
    // below.
    ASSERT_NE(group, APINULLGuid);
    for (const ConstraintLine& l : lines)
        EXPECT_EQ(GroupOf(l.guid), group);
    for (const SurveyPoint& p : points)
        EXPECT_EQ(GroupOf(p.guid), group);
    EXPECT_FALSE(gIsCreating) << "the event batch lowered it";
    EXPECT_DOUBLE_EQ(gMain.contourLineElems.elevation, 250);

    // One step: undo removes the whole creation.
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_TRUE(ReadLines().empty());
    EXPECT_TRUE(ReadPoints().empty());
}

TEST_F(ContourToSurvey, EveryChainEndGetsItsPoint)
{
    const std::vector<API_Coord> first{{0, 0}, {1, 0}, {2, 0}}, second{{0, 5}, {1, 5}, {2, 6}};
    AddPolyline(segments, first);
    AddPolyline(segments, second);
    // Two open chains of two segments: four lines, but three points each. Taking just the start of
    // each segment would give 4 points and lose both chain ends.
    ASSERT_EQ(Create(10), Err_None);
    const std::vector<SurveyPoint> points = ReadPoints();
    EXPECT_EQ(ReadLines().size(), 4u);
    ASSERT_EQ(points.size(), 6u);
    for (const std::vector<API_Coord>* chain : {&first, &second})
        for (API_Coord v : *chain)
            EXPECT_TRUE(HasPointAt(points, v)) << v.x << ", " << v.y;
}

TEST_F(ContourToSurvey, SegmentsMeetingWithinTheToleranceShareAPoint)
{
    AddPolyline(segments, {{0, 0}, {1, 0}});
    // The second line starts 5e-8 beyond the end of the first. That counts as the same place, so
    // there are 3 points where an exact comparison would give 4, and still both lines.
    AddPolyline(segments, {{1 + 5e-8, 0}, {2, 0}});
    ASSERT_EQ(Create(10), Err_None);
    EXPECT_EQ(ReadPoints().size(), 3u);
    EXPECT_EQ(ReadLines().size(), 2u);
}

TEST_F(ContourToSurvey, ThePointCounterWrapsAt99999)
{
    // Three vertices need three numbers. The first takes 99999, then the count goes on from 0, not
    // 1, and leaves 2 for the next point.
    gMain.pointData.number = 99999;
    AddPolyline(segments, {{0, 0}, {1, 0}, {2, 0}});
    ASSERT_EQ(Create(10), Err_None);
    std::set<QM_Long> numbers;
    for (const SurveyPoint& p : ReadPoints())
        numbers.insert(p.number);
    EXPECT_EQ(numbers, (std::set<QM_Long>{99999, 0, 1}));
    EXPECT_EQ(gMain.pointData.number, 2);
}

TEST_F(ContourToSurvey, TheDrawingGoesOnlyAfterFullSuccess)
{
    const API_Guid drawn = kvtest::MakeLine(0, 0, 1, 0);
    // The heads name the drawn elements that the tool is to delete once their replacement is
    // complete.
    heads.AddData(coretest::Read(drawn).header, -1);
    AddPolyline(segments, {{0, 0}, {1, 0}});
    // Fails the grouping, which comes after the lines and points are made, so this is a late
    // failure.
    session.FailNext("ACAPI_Element_Tool", APIERR_GENERAL);
    EXPECT_EQ(Create(10), Err_ObjectModifyCreate);
    EXPECT_TRUE(Exists(drawn)) << "a failed grouping keeps the drawing";

    // The same input again, now without a failure: the drawing disappears.
    ASSERT_EQ(Create(10), Err_None);
    EXPECT_FALSE(Exists(drawn));
}

TEST_F(ContourToSurvey, CancelChangesNothingNotEvenTheDefaults)
{
    AddPolyline(segments, {{0, 0}, {1, 0}});
    // A snapshot of the whole project, so any change would show, whatever kind of element it
    // touched.
    const std::string before = kvhost::ProjectJson();
    user->Dialog(kCompact).TypeLong(kPointPen, 9).Cancel();
    ContourLineCls tool;
    // Cancelling isn't an error for the caller; that nothing happened shows only in the project
    // and the defaults.
    EXPECT_EQ(tool.CreateElems(segments, heads), Err_None);
    EXPECT_TRUE(kvhost::ProjectJson() == before);
    EXPECT_EQ(gMain.pointData.pen, 4);
}

// ---------------------------------------------------------------------------------------
// Editing what was made

class ContourToSurveyEdit : public ContourToSurvey {
protected:
    QM_List<API_Element> points, constraints;
    short other = 0;

    void SetUp() override
    {
        ContourToSurvey::SetUp();
        other = coretest::NewLayer("survey");
        // Set before the creation, so the lines are made with pen 30 and the change to 40 below
        // makes the second one differ.
        gMain.constraintData.pen = 30;
        AddPolyline(segments, {{0, 0}, {1, 0}, {2, 0}});
        ASSERT_EQ(Create(10), Err_None);
        // The second line drawn over with its own pen.
        const std::vector<ConstraintLine> made = ReadLines();
        ASSERT_EQ(made.size(), 2u);
        API_Element values = coretest::Read(made[1].guid);
        values.line().linePen = 40;
        API_Element mask;
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        // Just the pen is marked, so the other settings in values are not applied.
        ACAPI_ELEMENT_MASK_SET(mask, API_LineType, linePen);
        ASSERT_EQ(NoError, kvhost::UserChangeSettings(made[1].guid, values, mask));
        // Has to come after the pen change, because the lists hold copies of the elements and
        // would otherwise still say 30.
        Reload();
    }

    // Appends to the lists without emptying them, so a second call would enter each element twice.
    void Reload()
    {
        for (const SurveyPoint& p : ReadPoints())
            points.AddData(coretest::Read(p.guid), -1);
        for (const ConstraintLine& l : ReadLines())
            constraints.AddData(coretest::Read(l.guid), -1);
    }

    CodeErrs Edit()
    {
        ContourLineCls tool;
        return tool.EditElems(points, constraints);
    }
};

TEST_F(ContourToSurveyEdit, APointPenAndLayerEditLeavesTheConstraintsPens)
{
    // The constraint pen field shows 30 although one line has 40. Since the user leaves it alone,
    // 30 must not be written to both lines, while the layer, which was picked, goes to points and
    // lines alike.
    user->Dialog(kCompact)
        .ExpectReal(kAltitude, 10)
        .ExpectLong(kConstraintPen, 30)
        .TypeLong(kPointPen, 9)
        .Pick(kLayer, other)
        .OK();
    ASSERT_EQ(Edit(), Err_None);
    for (const SurveyPoint& p : ReadPoints()) {
        EXPECT_EQ(p.pen, 9);
        EXPECT_EQ(p.layer, other);
    }
    const std::vector<ConstraintLine> lines = ReadLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].pen, 30);
    EXPECT_EQ(lines[1].pen, 40) << "each constraint keeps its own pen";
    for (const ConstraintLine& l : lines)
        EXPECT_EQ(l.layer, other);
}

TEST_F(ContourToSurveyEdit, TheElevationGoesIntoEveryPointsRecord)
{
    user->Dialog(kCompact).TypeReal(kAltitude, 12.5).OK();
    ASSERT_EQ(Edit(), Err_None);
    for (const SurveyPoint& p : ReadPoints())
        EXPECT_DOUBLE_EQ(p.z, 12.5);
    // An altitude edit must not touch the line drawn with its own pen either.
    EXPECT_EQ(ReadLines().at(1).pen, 40);
}

TEST_F(ContourToSurveyEdit, NothingChangedOpensNoStep)
{
    // Taken after the setup, whose creation and pen change have steps of their own.
    const std::size_t depth = kvhost::UndoDepth();
    user->Dialog(kCompact).OK();
    ASSERT_EQ(Edit(), Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), depth);
}

TEST_F(ContourToSurveyEdit, AnUnreadablePointRecordGives43BeforeTheDialog)
{
    // No dialog is scripted, because the edit has to stop at the unreadable record before it asks
    // the user.
    session.FailNext("ACAPI_Element_GetUserData", APIERR_GENERAL);
    EXPECT_EQ(Edit(), Err_ObjectModifyCreate);
}
