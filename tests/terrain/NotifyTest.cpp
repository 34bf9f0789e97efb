// What the point and constraint handlers do with the user's own actions: copies renumbered,
// points put back or followed by their lines, lines deleted with their points, crossings.
#include "TerrainFixtures.h"

using namespace terraintest;

namespace {

TEST(PointNotify, CopiesTakeTheNextNumbersAndKeepTheirHeights)
{
    TerrainSession session;
    const API_Guid a = MakePoint(0, 0, 1, 1.5), b = MakePoint(4, 0, 2, 2.5), c = MakePoint(4, 4, 3, 3.5);
    // The points above carry the numbers 1 to 3, so the counter for the next number is put at 4 by
    // hand. The three copies take 4, 5 and 6 and leave it at 7.
    gMain.pointData.number = 4;
    std::vector<API_Guid> copies;
    ASSERT_EQ(NoError, kvhost::UserCopy({a, b, c}, 10, 0, &copies));
    const auto points = ReadPoints();
    ASSERT_EQ(points.size(), 6u);
    // The copies are expected behind the originals and in the order they were copied, so point 3 +
    // k is copies[k]. The shift is in x only, so the heights stay 1.5, 2.5 and 3.5.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(points[3 + k].guid, copies[k]);
        EXPECT_EQ(points[3 + k].number, 4 + k);
        EXPECT_EQ(points[3 + k].z, 1.5 + k);
    }
    EXPECT_EQ(gMain.pointData.number, 7);
}

TEST(PointNotify, ACopyInPlaceDisappears)
{
    TerrainSession session;
    const API_Guid a = MakePoint(1, 1, 1);
    // A zero offset lays the copy exactly on its source. The copy has to go and the source has to
    // stay, and the counter checked below must not move on for a copy that was removed.
    ASSERT_EQ(NoError, kvhost::UserCopy({a}, 0, 0));
    const auto points = ReadPoints();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].guid, a);
    EXPECT_EQ(gMain.pointData.number, 1);
}

TEST(PointNotify, DraggedOntoAPointItGoesBackElseItsLinesFollow)
{
    TerrainSession session;
    const API_Guid a = MakePoint(0, 0, 1), b = MakePoint(5, 0, 2), c = MakePoint(5, 5, 3);
    const API_Guid ab = MakeConstraint({0, 0}, {5, 0});
    const API_Guid bc = MakeConstraint({5, 0}, {5, 5});
    ASSERT_EQ(NoError, kvhost::UserDrag({a}, 5, 5));  // onto c
    auto points = ReadPoints();
    EXPECT_EQ(points[0].pos.x, 0.0);
    EXPECT_EQ(points[0].pos.y, 0.0);
    // From (5, 0) to (6, -2), where no point stands, so the move is kept. Both lines that end at b
    // take the new position, ab with its end and bc with its beginning, while their other ends and
    // their guids stay.
    ASSERT_EQ(NoError, kvhost::UserDrag({b}, 1, -2));
    points = ReadPoints();
    EXPECT_EQ(points[1].pos.x, 6.0);
    auto lines = ReadLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].guid, ab);
    EXPECT_EQ(lines[0].begin.x, 0.0);
    EXPECT_EQ(lines[0].end.x, 6.0);
    EXPECT_EQ(lines[0].end.y, -2.0);
    EXPECT_EQ(lines[1].guid, bc);
    EXPECT_EQ(lines[1].begin.x, 6.0);
    EXPECT_EQ(lines[1].begin.y, -2.0);
    EXPECT_EQ(lines[1].end.y, 5.0);
    (void)c;
}

TEST(PointNotify, DeletingAPointDeletesItsLines)
{
    TerrainSession session;
    const API_Guid a = MakePoint(0, 0, 1), b = MakePoint(5, 0, 2), c = MakePoint(5, 5, 3);
    MakeConstraint({0, 0}, {5, 0});
    const API_Guid bc = MakeConstraint({5, 0}, {5, 5});
    // Only the first line ends at a; bc runs from b to c and must survive.
    ASSERT_EQ(NoError, kvhost::UserDelete({a}));
    const auto lines = ReadLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].guid, bc);
    EXPECT_EQ(ReadPoints().size(), 2u) << "the others keep their numbers";
    (void)b;
    (void)c;
}

TEST(ConstraintNotify, ALineDraggedOffItsPointsSnapsBack)
{
    TerrainSession session;
    MakePoint(0, 0, 1);
    MakePoint(5, 0, 2);
    const API_Guid ab = MakeConstraint({0, 0}, {5, 0});
    // The shifted line would run from (1, 1) to (6, 1), where no points stand, so it is put back
    // rather than deleted.
    ASSERT_EQ(NoError, kvhost::UserDrag({ab}, 1, 1));
    const auto lines = ReadLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].begin.x, 0.0);
    EXPECT_EQ(lines[0].begin.y, 0.0);
    EXPECT_EQ(lines[0].end.x, 5.0);
}

TEST(ConstraintNotify, ACopyStaysOnlyWithItsPoints)
{
    TerrainSession session;
    const API_Guid a = MakePoint(0, 0, 1), b = MakePoint(5, 0, 2);
    const API_Guid ab = MakeConstraint({0, 0}, {5, 0});
    // The copy would run from (0, 3) to (5, 3). Alone it finds no points there; copied together
    // with a and b, further down, it finds their copies at both ends.
    ASSERT_EQ(NoError, kvhost::UserCopy({ab}, 0, 3));
    EXPECT_EQ(ReadLines().size(), 1u) << "without its points the copy goes";
    ASSERT_EQ(NoError, kvhost::UserCopy({a, b, ab}, 0, 3));
    EXPECT_EQ(ReadLines().size(), 2u);
    EXPECT_EQ(ReadPoints().size(), 4u);
}

TEST(ConstraintNotify, LinesThatComeToCrossLoseTheLaterOne)
{
    TerrainSession session;
    MakePoint(0, 0, 1);
    MakePoint(4, 0, 2);
    const API_Guid c = MakePoint(2, 2, 3);
    MakePoint(2, 4, 4);
    const API_Guid first = MakeConstraint({0, 0}, {4, 0});
    MakeConstraint({2, 2}, {2, 4});
    // The point goes from (2, 2) to (2, -2), so the second line now runs from there to (2, 4) and
    // crosses the first at (2, 0).
    ASSERT_EQ(NoError, kvhost::UserDrag({c}, 0, -4));  // its line now reaches below the first
    const auto lines = ReadLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].guid, first);
}

TEST(ConstraintNotify, NothingChangesOutsideTheFloorPlan)
{
    TerrainSession session;
    MakePoint(0, 0, 1);
    MakePoint(5, 0, 2);
    const API_Guid ab = MakeConstraint({0, 0}, {5, 0});
    QM_List<API_Elem_Head> heads;
    API_Element line{};
    line.header.guid = ab;
    ASSERT_EQ(NoError, ACAPI_Element_Get(&line));
    line.line().endC = {9, 9};  // as if dragged off its point
    const Int32 section = kvhost::AddViewWindow(APIWind_SectionID, "S-1");
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_SectionID, section));
    heads.AddData(line.header, -1);
    // Taken after the section window is opened, so that opening it cannot show up as a difference.
    // The changed end lives only in the local element, not in the project.
    const std::string before = kvhost::ProjectJson();
    ConstraintNotifyCls handler;
    // Leaving the work undone still has to give true, since false would end the chain.
    EXPECT_TRUE(handler.CopyCmd(heads));
    QM_List<API_Element> parents;
    parents.AddData(line, -1);
    EXPECT_TRUE(handler.EditCmd(heads, &parents));
    handler.Intersects();
    EXPECT_EQ(before, kvhost::ProjectJson());
}

TEST(PointNotify, AFailedListingReportsFalseSoTheChainEnds)
{
    TerrainSession session;
    const API_Guid a = MakePoint(0, 0, 1);
    QM_List<API_Elem_Head> heads;
    API_Element e{};
    e.header.guid = a;
    ASSERT_EQ(NoError, ACAPI_Element_Get(&e));
    heads.AddData(e.header, -1);
    // With the 3D window in front the points are listed on the floor plan, which is refused.
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_3DModelID));
    PointNotifyCls handler;
    session.FailNext("ACAPI_Database_ChangeCurrentDatabase", APIERR_GENERAL);
    EXPECT_FALSE(handler.CopyCmd(heads));
    // Drops whatever is left of the scripted failure, so each call below meets only the one set up
    // for it.
    session.ClearFailures();
    session.FailNext("ACAPI_Database_ChangeCurrentDatabase", APIERR_GENERAL);
    EXPECT_FALSE(handler.EditCmd(heads, nullptr));
    session.ClearFailures();
    EXPECT_TRUE(handler.DeleteCmd()) << "deleting in the 3D window leaves the lines alone";
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));
    EXPECT_EQ(ReadPoints().size(), 1u);
}

}  // namespace
