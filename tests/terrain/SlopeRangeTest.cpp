// The slope-range command: one dialog and one object per terrain in one step, the polygons'
// slopes and their classes as the stand-in draws them, the edit of every object, refusals.
#include "SlopeRange.h"

#include "PlanarTerrain.h"
#include "TerrainToolDrawings.h"

#include "ElementFixtures.h"

#include "API/HostErrors.h"
#include "Drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

using kvtest::ScriptedUser;
using terraintest::GetElement;
using terraintest::MakePlanarTerrain;
using terraintest::ObjectsOf;
using terraintest::Plane;
using terraintest::RealParam;

constexpr short kCompact = 32548;
constexpr short kLimit1 = 19;
constexpr short kPenNumber1 = 26;
constexpr short kLayer = 66;

// The cells of one of the object's array parameters as a flat list; columns, when given, receives
// the array's width.
std::vector<double> Column(API_Guid g, const char* name, QM_Long* columns = nullptr)
{
    return kvtest::ObjectCells(g, name, nullptr, columns);
}

// The fill pens of the polygons the stand-in draws for the object.
std::vector<Int16> DrawnPens(API_Guid g)
{
    std::vector<kvhost::PrimItem> prims;
    // EXPECT, because a fatal assertion cannot be used in a function that returns a value; after a
    // failed drawing the caller still gets a list.
    EXPECT_TRUE(kvhost::DrawElement(g, prims));
    std::vector<Int16> pens;
    for (const kvhost::PrimItem& p : prims)
        if (p.prim.header.typeID == API_PrimPolyID)
            pens.push_back(p.prim.poly.fillPen);
    return pens;
}

class SlopeRange : public testing::Test {
protected:
    terraintest::TerrainSession session;
    ScriptedUser user;

    void SetUp() override
    {
        kvhost::SetStories({{0, 0.0, "Ground"}}, 0);
        TerrainCls fresh;
        // gMain outlives a single test and the command writes accepted dialog values into it, so
        // each test has to start from fresh defaults.
        gMain.terrainData = fresh.data;
        gMain.slopeRangeData.Default();
        gMain.slopeRangeData.layer = 1;
    }
};

TEST(SlopeClass, ASlopeFallsInTheFirstClassItDoesNotExceed)
{
    const double limits[6] = {5, 10, 15, 20, 25, 30};
    struct Case {
        double percent;
        int cls;
    } cases[] = {{0, 0}, {5, 0}, {5.01, 1}, {12, 2}, {30, 5}, {30.5, 6}, {400, 6}};
    // The percentages are passed as angles, 5 % as atan(0.05). A limit belongs to the class below
    // it: 5 gives class 0 and 5.01 class 1, while values above the sixth limit, such as 30.5 or
    // 400, give class 6.
    for (const Case& c : cases)
        EXPECT_EQ(kvhost::SlopeClass(std::atan(c.percent / 100), limits), c.cls) << c.percent;
}

TEST_F(SlopeRange, ThreeTerrainsGetOneDialogAndThreeObjectsInOneStep)
{
    MakePlanarTerrain(user, {0.1, 0, 5}, 0, 0, 10, 10, 1);
    MakePlanarTerrain(user, {0, 0.2, 5}, 20, 0, 30, 10, 11);
    MakePlanarTerrain(user, {0.3, 0.1, 5}, 40, 0, 50, 10, 21);
    // Taken after the terrains are made, so that the difference counts only the command's own undo
    // steps.
    const std::size_t depth = kvhost::UndoDepth();
    user->Dialog(kCompact).TypeLong(kPenNumber1, 7).OK();
    ASSERT_EQ(SlopeRanges(), Err_None);
    const std::vector<API_Guid> made = ObjectsOf(Entity_SlopeRange);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    for (const API_Guid& g : made) {
        EXPECT_EQ(RealParam(g, "color_1"), 7);
        EXPECT_FALSE(Column(g, "slopes").empty());
        API_Element e = GetElement(g);
        // The object for a terrain starting at x 20 or 40 sits at x 0 too, so its position does
        // not tell which terrain it came from.
        EXPECT_DOUBLE_EQ(e.object().pos.x, 0);
        EXPECT_DOUBLE_EQ(e.object().level, 0);
        UserData link;
        ASSERT_TRUE(link.FromEntity(Entity_SlopeRange, e.header, false));
        EXPECT_EQ(kvtest::Utf8(link.terrainLink), "");
        EXPECT_EQ(kvtest::Utf8(link.terrainID), "");
    }
    EXPECT_EQ(gMain.slopeRangeData.colours[0], 7);
}

// percent is the rise per 100 along x. With limits 5, 10, 15, 20, 25 and 30, a slope of 12 lies
// above 10 but not above 15 and so has class 2.
struct SlopeCase {
    double percent;
    int cls;  // with the built-in limits
};

class SlopeOfAPlane : public SlopeRange, public testing::WithParamInterface<SlopeCase> {};

TEST_P(SlopeOfAPlane, EveryPolygonHasThePlanesSlopeAndItsClass)
{
    const SlopeCase c = GetParam();
    MakePlanarTerrain(user, {c.percent / 100, 0, 2}, 0, 0, 10, 8);
    user->Dialog(kCompact).OK();
    ASSERT_EQ(SlopeRanges(), Err_None);
    const std::vector<API_Guid> made = ObjectsOf(Entity_SlopeRange);
    ASSERT_EQ(made.size(), 1u);
    const std::vector<double> slopes = Column(made[0], "slopes");
    ASSERT_FALSE(slopes.empty());
    // A plane has a single slope, so every polygon must carry it, as an angle in radians: 12 % is
    // stored as atan(0.12), about 0.119.
    for (double s : slopes)
        EXPECT_NEAR(s, std::atan(c.percent / 100), 1e-9);
    QM_Long columns = 0;
    Column(made[0], "XYZ_mask", &columns);
    // XYZ_mask holds three columns for each entry of slopes, so the two arrays have to stay in
    // step.
    EXPECT_EQ(columns, QM_Long(3 * slopes.size()));
    const std::vector<Int16> pens = DrawnPens(made[0]);
    ASSERT_EQ(pens.size(), slopes.size());
    for (Int16 pen : pens)
        EXPECT_EQ(pen, gMain.slopeRangeData.colours[c.cls]);
}

INSTANTIATE_TEST_SUITE_P(Slopes, SlopeOfAPlane, testing::Values(SlopeCase{3, 0}, SlopeCase{12, 2}, SlopeCase{40, 6}));

TEST_F(SlopeRange, ASecondRunEditsEveryObjectAndCreatesNone)
{
    MakePlanarTerrain(user, {0.1, 0, 5}, 0, 0, 10, 10, 1);
    MakePlanarTerrain(user, {0.2, 0, 5}, 20, 0, 30, 10, 11);
    user->Dialog(kCompact).OK();
    ASSERT_EQ(SlopeRanges(), Err_None);
    const std::vector<API_Guid> made = ObjectsOf(Entity_SlopeRange);
    ASSERT_EQ(made.size(), 2u);
    const std::vector<double> before = Column(made[1], "XYZ_mask");
    // The second one changed by the user: the dialog starts from the first one.
    ASSERT_EQ(NoError, kvhost::UserChangeParameters(made[1], {{"P_range_1", 3.0}}));
    const std::size_t depth = kvhost::UndoDepth();
    // Writing the whole dialog record back would put the 5 shown here over the 3 in made[1]; only
    // the sixth limit may reach both objects.
    user->Dialog(kCompact).ExpectLong(kLimit1, 5).TypeLong(kLimit1 + 5, 40).OK();
    ASSERT_EQ(SlopeRanges(), Err_None);
    EXPECT_EQ(ObjectsOf(Entity_SlopeRange), made);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    for (const API_Guid& g : made)
        EXPECT_EQ(RealParam(g, "P_range_6"), 40);
    EXPECT_EQ(RealParam(made[1], "P_range_1"), 3);  // only the changed field is written
    EXPECT_EQ(Column(made[1], "XYZ_mask"), before);
}

TEST_F(SlopeRange, AnEditWithoutChangesTouchesNothingAndALayerChangeOnlyTheLayer)
{
    MakePlanarTerrain(user, {0.1, 0, 5}, 0, 0, 10, 10);
    user->Dialog(kCompact).OK();
    ASSERT_EQ(SlopeRanges(), Err_None);
    const API_Guid g = ObjectsOf(Entity_SlopeRange).at(0);
    // Equal parameters alone would not reveal a needless rewrite with the same values; an
    // unchanged modification stamp does.
    const UInt32 stamp = GetElement(g).header.modiStamp;
    user->Dialog(kCompact).OK();
    ASSERT_EQ(SlopeRanges(), Err_None);
    EXPECT_EQ(GetElement(g).header.modiStamp, stamp);

    API_Attribute layer{};
    layer.header.typeID = API_LayerID;
    std::strcpy(layer.header.name, "Slopes");
    // The attribute is created inside a command scope, and the call fills in layer.header.index,
    // which the dialog script picks below.
    ASSERT_EQ(NoError, kvtest::InCommand([&] { return ACAPI_Attribute_Create(&layer, nullptr); }));
    user->Dialog(kCompact).Pick(kLayer, Int32(layer.header.index)).OK();
    ASSERT_EQ(SlopeRanges(), Err_None);
    EXPECT_EQ(GetElement(g).header.layer, layer.header.index);
    EXPECT_EQ(RealParam(g, "P_range_1"), 5);
    EXPECT_EQ(RealParam(g, "color_7"), 20);
}

TEST_F(SlopeRange, AUsersCopyHasNoTerrainLinkAndIsEditedLikeTheOthers)
{
    MakePlanarTerrain(user, {0.1, 0, 5}, 0, 0, 10, 10);
    user->Dialog(kCompact).OK();
    ASSERT_EQ(SlopeRanges(), Err_None);
    const API_Guid original = ObjectsOf(Entity_SlopeRange).at(0);
    std::vector<API_Guid> copies;
    // The copy does not come from the command, yet it has to be recognised by its entity record,
    // or the next run would leave it out of the edit.
    ASSERT_EQ(NoError, kvhost::UserCopy({original}, 20, 0, &copies));
    ASSERT_EQ(copies.size(), 1u);
    API_Element copy = GetElement(copies[0]);
    UserData link;
    ASSERT_TRUE(link.IsEntity(Entity_SlopeRange, copy.header, false));
    EXPECT_EQ(kvtest::Utf8(link.terrainLink), "");
    EXPECT_EQ(Column(copies[0], "slopes"), Column(original, "slopes"));
    user->Dialog(kCompact).TypeLong(kPenNumber1, 11).OK();
    ASSERT_EQ(SlopeRanges(), Err_None);
    EXPECT_EQ(ObjectsOf(Entity_SlopeRange).size(), 2u);
    EXPECT_EQ(RealParam(copies[0], "color_1"), 11);
}

TEST_F(SlopeRange, WithoutTerrainsTheDefaultsAreSet)
{
    // With neither a terrain nor an existing object the dialog still opens, and its values go to
    // gMain only.
    user->Dialog(kCompact).ExpectLong(kLimit1, 5).TypeLong(kLimit1, 7).OK();
    ASSERT_EQ(SlopeRanges(), Err_None);
    EXPECT_EQ(gMain.slopeRangeData.limits[0], 7);
    EXPECT_TRUE(ObjectsOf(Entity_SlopeRange).empty());
}

TEST_F(SlopeRange, ARefusedCreationStopsWithTheObjectsMadeBefore)
{
    MakePlanarTerrain(user, {0.1, 0, 5}, 0, 0, 10, 10, 1);
    MakePlanarTerrain(user, {0.2, 0, 5}, 20, 0, 30, 10, 11);
    user->Dialog(kCompact).OK();
    // The first creation succeeds and the second is refused. The command reports the error but
    // does not take back the object already made.
    session.FailNext("ACAPI_Element_Create", APIERR_GENERAL, 1);
    EXPECT_EQ(SlopeRanges(), Err_ObjectModifyCreate);
    EXPECT_EQ(ObjectsOf(Entity_SlopeRange).size(), 1u);
}

TEST_F(SlopeRange, ARefusedChangeIsAnError)
{
    MakePlanarTerrain(user, {0.1, 0, 5}, 0, 0, 10, 10);
    user->Dialog(kCompact).OK();
    ASSERT_EQ(SlopeRanges(), Err_None);
    user->Dialog(kCompact).TypeLong(kPenNumber1, 9).OK();
    // Armed only after the first run, so the object exists and the refusal hits the edit.
    session.FailNext("ACAPI_Element_ChangeParameters", APIERR_GENERAL);
    EXPECT_EQ(SlopeRanges(), Err_ObjectModifyCreate);
}

TEST_F(SlopeRange, ASwitchToThePlanThatFailsIsADatabaseError)
{
    MakePlanarTerrain(user, {0.1, 0, 5}, 0, 0, 10, 10);
    // The command has to leave the 3D window for the floor plan first. No dialog is scripted,
    // since the failed switch has to end the command before one opens.
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_3DModelID));
    session.FailNext("ACAPI_Automate_ChangeWindow", APIERR_GENERAL);
    EXPECT_EQ(SlopeRanges(), Err_Database);
    EXPECT_TRUE(ObjectsOf(Entity_SlopeRange).empty());
}

}  // namespace
