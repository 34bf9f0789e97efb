// Buildings over fills on a tilted terrain: the terrain figures of the footprint, the top
// level from the dialog, several fills under one dialog, the re-fit when the terrain changes,
// the edit of one or several buildings and the copies detached from their terrain.
#include "AttachedFixtures.h"

#include "Building.h"
#include "DialogsBuilding.h"
#include "LibParts.h"

#include "API/Selection.h"

#include <cfloat>
#include <cmath>

namespace {

using namespace attachedtest;

constexpr short kCompact = 32561;
constexpr short kLevel = 8;
constexpr short kCompactRoof = 16;
constexpr short kCompactName = 35;
// The footprint [2, 12] x [-3, 3] on the plane: its corners' heights.
constexpr double kLowest = 10.1;   // (2, -3)
// The difference from the lowest corner is 2.6, so the dialog's smallest level on this footprint
// is 2.601.
constexpr double kHighest = 12.7;  // (12, 3)

// The helpers fetch elements by guid just before use, so each call works on what the host holds
// now and not on a copy from before an earlier edit.
class BuildingScenario : public RoadScenario {
protected:
    void SetUp() override
    {
        RoadScenario::SetUp();
        BuildingCls fresh;
        // gMain outlives a test and a confirmed dialog stores its record there, so without this
        // reset one test's level or roof would open in the next test's dialog.
        gMain.buildingData = fresh.data;
    }

    static API_Guid Rectangle(double x0, double y0, double x1, double y1)
    {
        // The first vertex is repeated to close the ring, giving five points. The corner (x0, y0)
        // comes first and so becomes the placement point of the building.
        return coretest::MakeFill({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
    }

    // The caller passes the building in so that it can read the lowest and highest figures after
    // the creation.
    CodeErrs Create(const std::vector<API_Guid>& fills, BuildingCls& building)
    {
        QM_List<API_Element> list;
        for (const API_Guid& g : fills)
            list.AddData(Get(g), -1);
        // One fill takes the single path and any other number takes the list path. The pointer
        // into the list's handle is used while the list is still alive.
        const CodeErrs err = fills.size() == 1 ? building.CreateFromHatch((*list.handle)[0], mesh)
                                               : building.CreateFromHatches(list, mesh);
        // The flag is global, so it is put back here to keep a following update or edit from
        // starting in the creating state.
        gIsCreating = false;
        return err;
    }

    CodeErrs Update(const API_Guid& g)
    {
        // A fresh object knows nothing of the creation, so whatever the update needs must come
        // from the element's own parameters and its link to the terrain.
        BuildingCls building;
        API_Element e = Get(g);
        return building.Update(e);
    }

    CodeErrs Edit(const std::vector<API_Guid>& objects)
    {
        QM_List<API_Element> list;
        for (const API_Guid& g : objects)
            list.AddData(Get(g), -1);
        // The count comes from the same vector as the list, so the two agree when the dialog
        // decides between editing one building and several.
        gMain.editCount = QM_Long(objects.size());
        BuildingCls building;
        return building.Edit(list);
    }
};

TEST_F(BuildingScenario, AFillOnATiltedTerrainStandsOneMillimetreAboveItsHighestPoint)
{
    MakeTerrain(false);
    const API_Guid fill = Rectangle(2, -3, 12, 3);
    user->Dialog(kCompact).ExpectReal(kLevel, kHighest - kLowest + 0.001, 1e-9).ExpectEnabled(kLevel, true).OK();
    // Both counts are taken after the fill exists, so the differences below belong to the creation
    // alone.
    const std::size_t depth = kvhost::UndoDepth();
    const std::size_t before = kvhost::AllElements().size();
    BuildingCls building;
    ASSERT_EQ(Create({fill}, building), Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1) << "one undo step";
    EXPECT_NEAR(building.lowest, kLowest, 1e-9);
    EXPECT_NEAR(building.highest, kHighest, 1e-9);
    EXPECT_EQ(kvhost::AllElements().size(), before + 1) << "the building only: no preview object";

    const std::vector<API_Guid> made = ObjectsOf(Entity_Building);
    ASSERT_EQ(made.size(), 1u);
    const API_Guid g = made[0];
    const API_Element e = Get(g);
    // The building is placed at the fill's first vertex, (2, -3), which is why its footprint
    // starts at (0, 0).
    EXPECT_EQ(e.object().pos.x, 2);
    EXPECT_EQ(e.object().pos.y, -3);
    EXPECT_EQ(e.object().level, mesh.mesh().level);
    EXPECT_EQ(e.header.floorInd, mesh.header.floorInd);
    // The top is an absolute height, 12.7 + 0.001 = 12.701, while the height below counts from the
    // lowest corner: 12.701 - 10.1 = 2.601.
    EXPECT_NEAR(Real(g, "ZZYZX"), kHighest + 0.001, 1e-9);
    EXPECT_EQ(Real(g, "negative_level"), 0);
    EXPECT_NEAR(Real(g, "acca_palazzo"), kHighest - kLowest + 0.001, 1e-9);
    // 0 belongs to a building attached to its terrain; a detached copy carries -1.
    EXPECT_EQ(Real(g, "IDterrain"), 0);
    EXPECT_EQ(Real(g, "original_mesh_level"), mesh.mesh().level);
    // The confirmed record is kept globally as well as on the object.
    EXPECT_NEAR(gMain.buildingData.topLevel, kHighest + 0.001, 1e-9);
    // The footprint relative to its first vertex, every height 0.
    const std::vector<QM_Coord3DLong> foot = Perimeter(g);
    ASSERT_EQ(foot.size(), 5u);
    EXPECT_EQ(foot[0].coord.x, 0);
    EXPECT_EQ(foot[0].coord.y, 0);
    // Status -1 marks the last vertex of a contour, here the repeated first corner.
    EXPECT_EQ(foot[4].status, -1);
    for (const QM_Coord3DLong& v : foot)
        EXPECT_EQ(v.coord.z, 0);
    // The link is held as the terrain's guid in text form, so the comparison is between strings.
    EXPECT_EQ(LinkedTerrain(g, Entity_Building), kvtest::Utf8(GuidText(mesh.header.guid)));
    EXPECT_TRUE(Attached(mesh.header.guid, g));
    EXPECT_EQ(kvtest::Utf8(QM_Element::GetInfoString(e)), "BUILDING");
}

TEST_F(BuildingScenario, AHeightBelowTheRangeIsRaisedAgainAndAGreaterOneIsKept)
{
    MakeTerrain(false);
    const API_Guid fill = Rectangle(2, -3, 12, 3);
    // The level goes back to this value, 2.601, when 1.0 is typed. 4.0 clears it and gives a top
    // of 10.1 + 4.0 = 14.1.
    const double floor = kHighest - kLowest + 0.001;
    user->Dialog(kCompact)
        .TypeReal(kLevel, 1.0)
        .ExpectReal(kLevel, floor, 1e-9)
        .TypeReal(kLevel, 4.0)
        .ExpectReal(kLevel, 4.0)
        .OK();
    BuildingCls building;
    ASSERT_EQ(Create({fill}, building), Err_None);
    const API_Guid g = ObjectsOf(Entity_Building).at(0);
    EXPECT_NEAR(Real(g, "ZZYZX"), kLowest + 4.0, 1e-9);
    EXPECT_NEAR(Real(g, "acca_palazzo"), 4.0, 1e-9);
}

TEST_F(BuildingScenario, ThreeFillsShareOneDialogEachStandingTheHeightAboveItsOwnLowestPoint)
{
    MakeTerrain(false);
    // In each rectangle the first corner is the lowest, which is where the expected figures below
    // are sampled.
    const std::vector<API_Guid> fills{Rectangle(2, -3, 12, 3), Rectangle(-4, 5, 0, 8), Rectangle(13, -9, 14, -8)};
    user->Dialog(kCompact).TypeReal(kLevel, 5.0).OK();  // one dialog: a second would find no script
    const std::size_t depth = kvhost::UndoDepth();
    BuildingCls building;
    ASSERT_EQ(Create(fills, building), Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    const std::vector<API_Guid> made = ObjectsOf(Entity_Building);
    ASSERT_EQ(made.size(), 3u);
    const double lowest[] = {kLowest, kPlane(-4, 5), kPlane(13, -9)};
    // The first building takes its top straight from the dialog, 10.1 + 5.0 = 15.1, without an
    // extra millimetre.
    EXPECT_NEAR(Real(made[0], "ZZYZX"), lowest[0] + 5.0, 1e-9);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(Real(made[k], "acca_palazzo"), 5.0, 1e-9) << k;
    // The buildings after the first get their tops from their own lowest points and carry one
    // millimetre more, the same sum an update gives in the re-fit test. The stored height stays
    // 5.0 for all three.
    for (std::size_t k = 1; k < 3; ++k)
        EXPECT_NEAR(Real(made[k], "ZZYZX"), 5.0 + lowest[k] + 0.001, 1e-9) << k;
}

TEST_F(BuildingScenario, CancellingCreatesNothingAndSaysNothing)
{
    MakeTerrain(false);
    const API_Guid fill = Rectangle(2, -3, 12, 3);
    // Snapshots are taken after the fill is made and before the dialog, so a typed 7.0 that
    // reached the global record would be noticed.
    const BuildingData stored = gMain.buildingData;
    const std::vector<API_Guid> before = kvhost::AllElements();
    const std::size_t depth = kvhost::UndoDepth();
    user->Dialog(kCompact).TypeReal(kLevel, 7.0).Cancel();
    BuildingCls building;
    // Cancelling is a normal outcome, so it returns no error.
    EXPECT_EQ(Create({fill}, building), Err_None);
    EXPECT_TRUE(ObjectsOf(Entity_Building).empty());
    EXPECT_EQ(kvhost::AllElements(), before) << "nothing made, nothing left";
    EXPECT_EQ(kvhost::UndoDepth(), depth);
    EXPECT_TRUE(gMain.buildingData == stored);
}

TEST_F(BuildingScenario, OnlyTheOuterContourOfAFillWithAHoleCountsAndAnUpdateGivesItTheHeights)
{
    MakeTerrain(false);
    // Outer [0, 10] x [-6, 6]; the hole [2, 8] x [-2, 2] would lie lower than nothing, but its
    // corner (2, -2) is no vertex of the outer contour.
    API_Element e = kvtest::DefaultOf(API_HatchID);
    // Index 0 is an unused placeholder, as the host counts polygon vertices from 1. Entries 1 to 5
    // are the closed outer ring and 6 to 10 the closed hole.
    const std::vector<API_Coord> coords{{0, 0},  {0, -6}, {10, -6}, {10, 6}, {0, 6}, {0, -6},
                                        {2, -2}, {2, 2},  {8, 2},   {8, -2}, {2, -2}};
    // Ten vertices without the placeholder, two contours, no arcs.
    e.hatch().poly = {10, 2, 0};
    API_ElementMemo memo{};
    memo.coords = kvtest::HandleOf(coords);
    // Each entry is the index of a contour's last vertex, with a leading 0: the outer ring ends at
    // 5 and the hole at 10.
    memo.pends = kvtest::HandleOf<Int32>({0, 5, 10});
    const API_Guid fill = kvtest::Make(e, &memo);
    // The memo's handles belong to the test, which frees them once the element is made.
    ASSERT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
    user->Dialog(kCompact).OK();
    BuildingCls building;
    ASSERT_EQ(Create({fill}, building), Err_None);
    EXPECT_NEAR(building.lowest, kPlane(0, -6), 1e-9);
    EXPECT_NEAR(building.highest, kPlane(10, 6), 1e-9);
    const API_Guid g = ObjectsOf(Entity_Building).at(0);
    // The hole is kept in the footprint, five vertices for each ring, although it has no say in
    // the figures.
    ASSERT_EQ(Perimeter(g).size(), 10u);

    ASSERT_EQ(Update(g), Err_None);
    const API_Element placed = Get(g);
    const std::vector<QM_Coord3DLong> foot = Perimeter(g);
    ASSERT_EQ(foot.size(), 10u);
    for (std::size_t k = 0; k < foot.size(); ++k) {
        // Footprint coordinates are relative to the placement point, so it is added back before
        // the plane is sampled. The first five vertices take the terrain's heights and the hole's
        // five stay at 0.
        const double x = foot[k].coord.x + placed.object().pos.x, y = foot[k].coord.y + placed.object().pos.y;
        EXPECT_NEAR(foot[k].coord.z, k < 5 ? kPlane(x, y) : 0.0, 1e-9) << k;
    }
}

TEST_F(BuildingScenario, TheUpdateKeepsTheTopAboveTheHighestPointAndFollowsTheLowestOtherwise)
{
    MakeTerrain(false);
    const API_Guid fill = Rectangle(2, -3, 12, 3);
    // 10.1 + 3.0 = 13.1 clears the highest corner at 12.7, so the chosen level is accepted as
    // typed.
    user->Dialog(kCompact).TypeReal(kLevel, 3.0).OK();
    BuildingCls building;
    ASSERT_EQ(Create({fill}, building), Err_None);
    const API_Guid g = ObjectsOf(Entity_Building).at(0);
    EXPECT_NEAR(Real(g, "ZZYZX"), kLowest + 3.0, 1e-9);

    // Steeper: the highest point (12, 3) comes above the top.
    const Plane steep{0.5, 0.2, 10};
    Retilt(mesh.header.guid, steep);
    const std::size_t depth = kvhost::UndoDepth();
    ASSERT_EQ(Update(g), Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    // When the terrain rises above the top, the top is lifted to a millimetre over the highest
    // point. The height parameter is left at 3.0, so the top is then no longer the lowest point
    // plus the height.
    EXPECT_NEAR(Real(g, "ZZYZX"), steep(12, 3) + 0.001, 1e-9);
    EXPECT_NEAR(Real(g, "acca_palazzo"), 3.0, 1e-9) << "the height stays as chosen";
    EXPECT_TRUE(Attached(mesh.header.guid, g));

    // Gentle again and low: the top is the lowest point plus the height.
    const Plane low{0.02, 0.01, 10};
    Retilt(mesh.header.guid, low);
    ASSERT_EQ(Update(g), Err_None);
    // The lifted top is not kept: the new one is built again from the lowest point and the stored
    // height of 3.0, plus a millimetre. This works because the previous update left the height
    // alone.
    EXPECT_NEAR(Real(g, "ZZYZX"), low(2, -3) + 3.0 + 0.001, 1e-9);
    EXPECT_EQ(Real(g, "negative_level"), 0);
}

TEST_F(BuildingScenario, ATopBelowZeroIsWrittenAsTheNegativeLevel)
{
    // The terrain is flat at -20, so a height of 2.5 puts the top at -17.5.
    MakeTerrain(false, Plane{0, 0, -20});
    const API_Guid fill = Rectangle(2, -3, 12, 3);
    user->Dialog(kCompact).TypeReal(kLevel, 2.5).OK();
    BuildingCls building;
    ASSERT_EQ(Create({fill}, building), Err_None);
    const API_Guid g = ObjectsOf(Entity_Building).at(0);
    // The two parameters share the top by sign: a top below zero leaves this one at 0 and goes
    // whole into the negative level.
    EXPECT_EQ(Real(g, "ZZYZX"), 0);
    EXPECT_NEAR(Real(g, "negative_level"), -17.5, 1e-9);
    // Read back as their sum.
    API_Element e = Get(g);
    // A separate record is filled, so the value checked can come only from the object's
    // parameters: 0 + (-17.5).
    BuildingData read;
    ASSERT_TRUE(WithObjectParams<BuildingLP>(e, false, [&](BuildingLP& lp) { return lp.Data(read, 0); }));
    EXPECT_NEAR(read.topLevel, -17.5, 1e-9);
}

TEST_F(BuildingScenario, EditingTwoBuildingsWritesOnlyWhatChangedAndLeavesTheLevelsAndFootprints)
{
    MakeTerrain(false);
    // Two separate creations with different heights give the buildings different tops, so an edit
    // that copied one building's level to both would be caught.
    user->Dialog(kCompact).TypeReal(kLevel, 3.0).OK();
    BuildingCls first;
    ASSERT_EQ(Create({Rectangle(2, -3, 12, 3)}, first), Err_None);
    user->Dialog(kCompact).TypeReal(kLevel, 6.0).OK();
    BuildingCls second;
    ASSERT_EQ(Create({Rectangle(-4, 5, 0, 8)}, second), Err_None);
    const std::vector<API_Guid> both = ObjectsOf(Entity_Building);
    ASSERT_EQ(both.size(), 2u);
    // Tops and footprints are noted before the edit, since the elements are rewritten in place
    // under the same guids.
    const double tops[] = {Real(both[0], "ZZYZX"), Real(both[1], "ZZYZX")};
    const std::vector<QM_Coord3DLong> feet[] = {Perimeter(both[0]), Perimeter(both[1])};

    // Several buildings are edited, so the level is greyed. Tick toggles the box, and the roof
    // ends as 1 because it opened unticked.
    user->Dialog(kCompact)
        .ExpectEnabled(kLevel, false)
        .Tick(kCompactRoof)
        .Type(kCompactName, "HOUSE")
        .OK();
    const std::size_t depth = kvhost::UndoDepth();
    ASSERT_EQ(Edit(both), Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(Real(both[k], "mostra_falda"), 1) << k;
        EXPECT_NEAR(Real(both[k], "ZZYZX"), tops[k], 1e-12) << k;
        // The typed name is read back through the info string, replacing the default BUILDING on
        // both.
        EXPECT_EQ(kvtest::Utf8(QM_Element::GetInfoString(Get(both[k]))), "HOUSE");
        const std::vector<QM_Coord3DLong> foot = Perimeter(both[k]);
        ASSERT_EQ(foot.size(), feet[k].size());
        for (std::size_t i = 0; i < foot.size(); ++i)
            EXPECT_EQ(foot[i].coord.x, feet[k][i].coord.x);
    }
}

TEST_F(BuildingScenario, EditingOneBuildingOpensTheLevelAboveTheHighestPointAndWritesTheNewLevel)
{
    MakeTerrain(false);
    // 4.0 gives a top of 14.1, above the highest corner at 12.7, so the later edit opens with 4.0
    // and not with a raised level.
    user->Dialog(kCompact).TypeReal(kLevel, 4.0).OK();
    BuildingCls made;
    ASSERT_EQ(Create({Rectangle(2, -3, 12, 3)}, made), Err_None);
    const API_Guid g = ObjectsOf(Entity_Building).at(0);
    user->Dialog(kCompact).ExpectReal(kLevel, 4.0, 1e-9).TypeReal(kLevel, 5.0).OK();
    ASSERT_EQ(Edit({g}), Err_None);
    EXPECT_NEAR(Real(g, "ZZYZX"), kLowest + 5.0, 1e-9);
    EXPECT_NEAR(Real(g, "acca_palazzo"), 5.0, 1e-9);
    // Cancel changes nothing and leaves no step behind.
    const std::size_t depth = kvhost::UndoDepth();
    user->Dialog(kCompact).TypeReal(kLevel, 9.0).Cancel();
    // A cancelled edit also returns no error, so the unchanged top and undo depth are what show
    // that nothing was written.
    ASSERT_EQ(Edit({g}), Err_None);
    EXPECT_NEAR(Real(g, "ZZYZX"), kLowest + 5.0, 1e-9);
    EXPECT_EQ(kvhost::UndoDepth(), depth);
}

TEST_F(BuildingScenario, ACopyIsDetachedAndEditedWithoutFiguresWhileTheOriginalStillCuts)
{
    MakeTerrain(false);
    user->Dialog(kCompact).OK();
    BuildingCls made;
    ASSERT_EQ(Create({Rectangle(2, -3, 12, 3)}, made), Err_None);
    const API_Guid original = ObjectsOf(Entity_Building).at(0);
    const std::vector<API_Guid> copies = CopyAsUser({original});
    ASSERT_EQ(copies.size(), 1u);
    const API_Guid copy = copies[0];
    EXPECT_EQ(Real(copy, "IDterrain"), -1);
    // The copy keeps a link field, but it now holds the null guid.
    EXPECT_EQ(LinkedTerrain(copy, Entity_Building), kvtest::Utf8(GuidText(APINULLGuid)));
    GS::Array<API_Guid> ops;
    // The solid operators are asked for separately, since clearing the stored guid alone would not
    // remove a solid link.
    ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperators(copy, &ops));
    EXPECT_TRUE(ops.IsEmpty());
    EXPECT_FALSE(Attached(mesh.header.guid, copy));
    EXPECT_TRUE(Attached(mesh.header.guid, original));
    EXPECT_EQ(Real(original, "IDterrain"), 0);

    // Without a terrain the level cannot be set and is not written.
    const double top = Real(copy, "ZZYZX");
    user->Dialog(kCompact).ExpectEnabled(kLevel, false).OK();
    ASSERT_EQ(Edit({copy}), Err_None);
    EXPECT_EQ(Real(copy, "ZZYZX"), top);
    // And it cannot be re-fitted.
    EXPECT_EQ(Update(copy), Err_ObjectModifyCreate);
}

// A footprint without vertices has no figures: the start values never reach a dialog.
TEST(BuildingFigures, NoVertexGivesNoFigures)
{
    kvtest::AddonSession session;
    BuildingCls b;
    EXPECT_FALSE(b.HeightsMinMaxMed());
    // The figures are left at zero and not at the extreme values a search for minimum and maximum
    // starts from.
    EXPECT_EQ(b.lowest, 0);
    EXPECT_EQ(b.highest, 0);
    EXPECT_EQ(b.difference, 0);
    b.coords3D.AddData(QM_Coord3DLong{{1, 2, 5}, 0}, -1);
    // The vertex with status -1 ends the outer contour and still counts, here as the lowest. The
    // -9 after it is ignored, so the range is 5 - 2 = 3.
    b.coords3D.AddData(QM_Coord3DLong{{3, 2, 2}, -1}, -1);
    b.coords3D.AddData(QM_Coord3DLong{{2, 2, -9}, 0}, -1);  // a hole's vertex
    ASSERT_TRUE(b.HeightsMinMaxMed());
    EXPECT_EQ(b.lowest, 2);
    EXPECT_EQ(b.highest, 5);
    EXPECT_EQ(b.difference, 3);
}

// A building whose story is gone is not re-fitted: its level would have no story under it.
TEST_F(BuildingScenario, AnUpdateWithoutTheObjectsStoryFailsAndWritesNoLevel)
{
    MakeTerrain(false);
    user->Dialog(kCompact).OK();
    BuildingCls made;
    ASSERT_EQ(Create({Rectangle(2, -3, 12, 3)}, made), Err_None);
    const API_Guid g = ObjectsOf(Entity_Building).at(0);
    // Kept from before the move, as the value the failed update must leave in place.
    const double level = Real(g, "original_mesh_level");
    // The building moves to an upper story that is then removed; the terrain's story stays, so
    // the terrain can still be sampled.
    kvhost::SetStories({{0, 0.0, "Ground"}, {1, 3.0, "Upper"}}, 0);
    API_Element e = Get(g);
    ASSERT_EQ(NoError, kvtest::InCommand([&] {
        BaseCls base;
        // This inner level is the object's own and hides the outer one. The building is moved to
        // story 1 with its level over the story unchanged.
        double level = e.object().level;
        return base.UpdLevelFloor(e, level, 1) ? NoError : APIERR_GENERAL;
    }));
    kvhost::SetStories({{0, 0.0, "Ground"}}, 0);
    // Removing the story does not move the object, so it still names story 1, which no longer
    // exists.
    ASSERT_EQ(Get(g).header.floorInd, 1);
    EXPECT_EQ(Update(g), Err_ObjectModifyCreate);
    EXPECT_EQ(Real(g, "original_mesh_level"), level);
    // A story lookup that finds nothing must not let such an extreme value through as a level.
    EXPECT_NE(Real(g, "original_mesh_level"), DBL_MAX);
    // With its story back the same update succeeds: the story was the only obstacle.
    kvhost::SetStories({{0, 0.0, "Ground"}, {1, 3.0, "Upper"}}, 0);
    ASSERT_EQ(Update(g), Err_None);
    // The object's level counts from its story, so the upper story's elevation of 3.0 is added to
    // the terrain's level.
    EXPECT_EQ(Real(g, "original_mesh_level"), mesh.mesh().level + 3.0);
}

}  // namespace
