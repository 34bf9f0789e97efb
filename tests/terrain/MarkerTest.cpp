// Level markers single and as a net on a planar terrain, point markers of the current story,
// the edit and the update of markers, and the host refusing the story, heights or creations.
#include "Marker.h"

#include "PlanarTerrain.h"

#include "ElementFixtures.h"

#include "API/HostErrors.h"
#include "API/Selection.h"
#include "Drawing.h"
#include "ScriptInput.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using kvtest::ScriptedUser;
using terraintest::GetElement;
using terraintest::MakePlanarTerrain;
using terraintest::ObjectsOf;
using terraintest::Plane;
using terraintest::RealParam;

constexpr short kCompact = 32551;
constexpr short kCShow = 35;
constexpr short kCMarkerPen = 23;
// The surface height is 0.5x + 0.2y + 3, so (5, 5) lies at 6.5 and (20, 10) at exactly 15.
const Plane kPlane{0.5, 0.2, 3};

// The cells come back in one vector, row after row, so cell (r, c) is at r * cols + c.
std::vector<double> Matrix(API_Guid g, const char* name, QM_Long& rows, QM_Long& cols)
{
    return kvtest::ObjectCells(g, name, &rows, &cols);
}

// Reading the drawn primitives checks what a marker shows, not merely what its parameters hold.
// Empty texts are skipped so that counts match the visible labels.
std::vector<std::string> DrawnTexts(API_Guid g)
{
    std::vector<kvhost::PrimItem> prims;
    EXPECT_TRUE(kvhost::DrawElement(g, prims));
    std::vector<std::string> out;
    for (const kvhost::PrimItem& p : prims)
        if (p.prim.header.typeID == API_PrimTextID && !p.text.empty())
            out.push_back(GS::UniString(p.text.data()).ToUTF8());
    return out;
}

// A survey point as the point input makes it, with its code parts and comment.
void NamedPoint(double x, double y, const char* name, QM_Long number, double z, const char* comment, short floor = 0)
{
    API_Element e = kvtest::DefaultOf(API_HotspotID);
    e.header.floorInd = floor;
    e.hotspot().pos = {x, y};
    const API_Guid g = kvtest::Make(e);
    // The element is read back so that the record is linked through the header of the stored
    // hotspot rather than of the defaults.
    e = GetElement(g);
    UserData rec;
    rec.name = kvtest::Qm(name);
    rec.number = number;
    rec.z = z;
    rec.withNumber = true;
    rec.comment = kvtest::Qm(comment);
    // InCommand works with error codes, so the yes or no of LinkEntity is turned into one. A point
    // without its record would make later checks misleading.
    EXPECT_EQ(NoError, kvtest::InCommand([&] { return rec.LinkEntity(Entity_Point, e.header) ? NoError : APIERR_GENERAL; }));
}

void Select(API_Guid g)
{
    // An empty list with false clears the selection. Without it, elements left selected earlier
    // could change which branch Markers takes.
    kvhost::UserSelect({}, false);
    kvhost::UserSelect({g}, true);
}

class MarkerCommand : public testing::Test {
protected:
    terraintest::TerrainSession session;
    ScriptedUser user;
    // Stays zeroed until Terrain() is called, so tests that use its guid must call that first.
    API_Element mesh{};

    // The marker settings in gMain are kept from one command to the next, as a user would expect
    // of a dialog. Fresh defaults keep one test's net or steps from reaching another.
    void SetUp() override
    {
        kvhost::SetStories({{0, 0.0, "Ground"}, {1, 3.0, "First"}}, 0);
        TerrainCls fresh;
        gMain.terrainData = fresh.data;
        MarkerCls defaults;
        gMain.markerData = defaults.data;
    }

    void Terrain() { mesh = MakePlanarTerrain(user, kPlane, 0, 0, 25, 12); }
};

// With steps of 10 through (3, 4), the columns are at x = -7, 3, 13, 23, 33 and the rows at y =
// -6, 4, 14. The grid reaches one node past each edge of the 25 by 12 terrain, which gives 5 * 3 =
// 15 nodes, three of them on it.
TEST_F(MarkerCommand, TheNetIsLaidThroughTheClickWithExactLevelsAndNoneOffTheTerrain)
{
    Terrain();
    // The net is switched on in the stored settings, because the compact dialog is merely
    // confirmed.
    gMain.markerData.net = 1;
    Select(mesh.header.guid);
    user->Dialog(kCompact).OK();
    kvhost::Inputs().Point({3, 4, 0});
    user->Alert(1, "15");  // five columns, three rows
    ASSERT_EQ(Markers(), Err_None);
    const std::vector<API_Guid> made = ObjectsOf(Entity_LevelMarker);
    ASSERT_EQ(made.size(), 1u);
    const API_Element e = GetElement(made[0]);
    // The object sits at the first node of the grid, (3 - 10, 4 - 10), not at the click.
    EXPECT_DOUBLE_EQ(e.object().pos.x, -7);
    EXPECT_DOUBLE_EQ(e.object().pos.y, -6);
    EXPECT_EQ(RealParam(made[0], "matrice"), 1);
    EXPECT_EQ(RealParam(made[0], "passo_X"), 10);
    QM_Long rows = 0, cols = 0;
    const std::vector<double> levels = Matrix(made[0], "livello", rows, cols);
    ASSERT_EQ(rows, 3);
    ASSERT_EQ(cols, 5);
    for (QM_Long r = 0; r < rows; ++r)
        for (QM_Long c = 0; c < cols; ++c) {
            const double x = -7 + 10.0 * double(c), y = -6 + 10.0 * double(r);
            // No node falls on an edge, so the result does not depend on how the border is
            // treated. The nodes inside are (3, 4), (13, 4) and (23, 4), at 5.3, 10.3 and 15.3.
            const bool inside = x >= 0 && x <= 25 && y >= 0 && y <= 12;
            const double z = levels[std::size_t(r * cols + c)];
            if (inside)
                EXPECT_NEAR(z, kPlane.At(x, y), 1e-9) << x << " " << y;
            else
                EXPECT_EQ(z, kNoHeight) << x << " " << y;
        }
    // The clicked point is stored apart from the object's position, which is the corner of the
    // grid.
    QM_Long refRows = 0, refCols = 0;
    EXPECT_EQ(Matrix(made[0], "point_ref", refRows, refCols), (std::vector<double>{3, 4}));
    // The stand-in writes a level at each of the three nodes on the terrain.
    EXPECT_EQ(DrawnTexts(made[0]).size(), 3u);
}

TEST_F(MarkerCommand, NoToTheQuestionMakesNothing)
{
    Terrain();
    gMain.markerData.net = 1;
    Select(mesh.header.guid);
    user->Dialog(kCompact).OK();
    kvhost::Inputs().Point({3, 4, 0});
    // Button 2 declines the number of markers. That is the user's choice, so the command still
    // ends without an error.
    user->Alert(2);
    EXPECT_EQ(Markers(), Err_None);
    EXPECT_TRUE(ObjectsOf(Entity_LevelMarker).empty());
}

TEST_F(MarkerCommand, StepsThatAreNotPositiveAreRefusedBeforeAnyHeight)
{
    Terrain();
    // Zero and a negative step cannot advance across the terrain, and an infinite one gives no
    // usable grid. The infinite case shows that testing for a positive value is not enough.
    for (double step : {0.0, -10.0, std::numeric_limits<double>::infinity()}) {
        gMain.markerData.net = 1;
        gMain.markerData.stepX = step;
        gMain.markerData.stepY = 10;
        Select(mesh.header.guid);
        user->Dialog(kCompact).OK();
        // No answer to the question about the count is scripted, since the refusal has to come
        // before it.
        kvhost::Inputs().Point({3, 4, 0});
        EXPECT_EQ(Markers(), Err_ObjectModifyCreate) << step;
        EXPECT_TRUE(ObjectsOf(Entity_LevelMarker).empty());
    }
}

TEST_F(MarkerCommand, SingleMarkersUntilCancelEachOneStepAndAClickOutsideAsksAgain)
{
    Terrain();
    Select(mesh.header.guid);
    user->Dialog(kCompact).OK();
    const std::size_t depth = kvhost::UndoDepth();
    // The second click is beyond x = 25. It has to bring up the alert and another request for a
    // point, without making a marker or ending the command.
    kvhost::Inputs().Point({5, 5, 0}).Point({40, 5, 0});
    user->Alert(1, "Click on a point inside the terrain selected.");
    kvhost::Inputs().Point({20, 10, 0}).Cancel();
    ASSERT_EQ(Markers(), Err_None);
    const std::vector<API_Guid> made = ObjectsOf(Entity_LevelMarker);
    ASSERT_EQ(made.size(), 2u);
    // Three clicks give two steps, as the one outside leaves nothing to undo.
    EXPECT_EQ(kvhost::UndoDepth(), depth + 2);
    EXPECT_NEAR(RealParam(made[0], "livello_singolo"), kPlane.At(5, 5), 1e-9);
    EXPECT_NEAR(RealParam(made[1], "livello_singolo"), kPlane.At(20, 10), 1e-9);
    EXPECT_EQ(RealParam(made[1], "matrice"), 0);
    // 0.5 * 20 + 0.2 * 10 + 3 = 15, drawn with two decimals.
    EXPECT_EQ(DrawnTexts(made[1]), std::vector<std::string>{"15.00"});
    UserData link;
    API_Element e = GetElement(made[0]);
    ASSERT_TRUE(link.FromEntity(Entity_LevelMarker, e.header, false));
    EXPECT_EQ(kvtest::Utf8(link.terrainLink), "");
}

TEST_F(MarkerCommand, ARefusedStoryIsADatabaseError)
{
    Terrain();
    Select(mesh.header.guid);
    session.FailNext("ACAPI_Environment_GoToStory", APIERR_GENERAL);
    EXPECT_EQ(Markers(), Err_Database);
}

TEST_F(MarkerCommand, TheTerrainsStoryBecomesCurrent)
{
    Terrain();
    // The first story is made current after the terrain was built on the ground story, so the
    // command has to switch back.
    kvhost::SetStories({{0, 0.0, "Ground"}, {1, 3.0, "First"}}, 1);
    Select(mesh.header.guid);
    // Cancelling shows that the story changes before the dialog opens and stays changed
    // afterwards.
    user->Dialog(kCompact).Cancel();
    EXPECT_EQ(Markers(), Err_None);
    API_StoryInfo info{};
    ASSERT_EQ(NoError, ACAPI_Environment_GetStorySettings(&info));
    EXPECT_EQ(info.actStory, 0);
    // The host allocates the story list and the caller has to release it.
    GSHandle h = reinterpret_cast<GSHandle>(info.data);
    (void)BMKillHandle(&h);
}

// The parameter is the name of the host service to refuse, so both failures run through the same
// steps.
class MarkerRefusals : public MarkerCommand, public testing::WithParamInterface<const char*> {};

TEST_P(MarkerRefusals, ARefusedHeightOrCreationEndsWith43)
{
    Terrain();
    Select(mesh.header.guid);
    user->Dialog(kCompact).OK();
    kvhost::Inputs().Point({5, 5, 0});
    // The refusal is set up last, once the terrain exists, so that building it cannot use the
    // refusal up.
    session.FailNext(GetParam(), APIERR_GENERAL);
    EXPECT_EQ(Markers(), Err_ObjectModifyCreate);
    EXPECT_TRUE(ObjectsOf(Entity_LevelMarker).empty());
}

INSTANTIATE_TEST_SUITE_P(Services, MarkerRefusals, testing::Values("ACAPI_Element_Get3DInfo", "ACAPI_Element_Create"));

TEST_F(MarkerCommand, PointMarkersReplaceTheStorysAndCodeTheNumbers)
{
    // The number 42 is drawn as 00042, padded to five digits. This point has neither name nor
    // comment, and the expected text shows no gaps in their place.
    NamedPoint(1, 1, "", 42, 7.5, "");
    NamedPoint(2, 2, "P", 42, 8, "well");
    // A point of another story is left out.
    NamedPoint(3, 3, "Q", 1, 9, "", 1);
    // With nothing selected the command makes point markers, one object for all the points of the
    // current story. Option 7 shows altitude, code and comment.
    kvhost::UserSelect({}, false);
    user->Dialog(kCompact).ChoosePopUp(kCShow, 7).OK();
    ASSERT_EQ(Markers(), Err_None);
    std::vector<API_Guid> made = ObjectsOf(Entity_PointMarker);
    ASSERT_EQ(made.size(), 1u);
    const std::vector<std::string> texts = DrawnTexts(made[0]);
    EXPECT_EQ(texts, (std::vector<std::string>{"7.50 00042", "8.00 P 00042 well"}));
    const API_Guid first = made[0];

    user->Dialog(kCompact).OK();
    ASSERT_EQ(Markers(), Err_None);
    made = ObjectsOf(Entity_PointMarker);
    ASSERT_EQ(made.size(), 1u);
    // A different guid proves that the marker was made anew and the old one removed, not edited in
    // place.
    EXPECT_NE(made[0], first);

    // A refused creation leaves the story's marker in place.
    user->Dialog(kCompact).OK();
    session.FailNext("ACAPI_Element_Create", APIERR_GENERAL);
    EXPECT_EQ(Markers(), Err_ObjectModifyCreate);
    // The old marker may go only if the new one could be made; otherwise a failure would cost the
    // user both.
    EXPECT_EQ(ObjectsOf(Entity_PointMarker), made);
}

TEST_F(MarkerCommand, TheEditWritesOnlyTheChangedFieldsIntoEveryMarker)
{
    Terrain();
    Select(mesh.header.guid);
    user->Dialog(kCompact).OK();
    kvhost::Inputs().Point({5, 5, 0}).Point({10, 5, 0}).Cancel();
    ASSERT_EQ(Markers(), Err_None);
    const std::vector<API_Guid> made = ObjectsOf(Entity_LevelMarker);
    ASSERT_EQ(made.size(), 2u);
    // One marker gets its own size, so the two differ in a field the dialog will not touch.
    // Writing the whole record into both would level that difference.
    ASSERT_EQ(NoError, kvhost::UserChangeParameters(made[1], {{"size", 4.0}}));
    kvhost::UserSelect(made, false);
    kvhost::UserSelect(made, true);
    // Selected markers open the dialog for editing, where the show options are locked. The pen is
    // the single field typed.
    user->Dialog(kCompact).ExpectEnabled(kCShow, false).TypeLong(kCMarkerPen, 9).OK();
    ASSERT_EQ(Markers(), Err_None);
    for (const API_Guid& g : made)
        EXPECT_EQ(RealParam(g, "penna_marker"), 9);
    EXPECT_EQ(RealParam(made[1], "size"), 4);
    EXPECT_EQ(RealParam(made[0], "size"), 2.5);
    // Editing must change the two objects in place and add none.
    EXPECT_EQ(ObjectsOf(Entity_LevelMarker).size(), 2u);
}

TEST_F(MarkerCommand, ARefusedChangeOfAMarkerIs43)
{
    Terrain();
    Select(mesh.header.guid);
    user->Dialog(kCompact).OK();
    kvhost::Inputs().Point({5, 5, 0}).Cancel();
    ASSERT_EQ(Markers(), Err_None);
    const API_Guid g = ObjectsOf(Entity_LevelMarker).at(0);
    Select(g);
    user->Dialog(kCompact).TypeLong(kCMarkerPen, 9).OK();
    // The refusal hits the edit and not the creation, which has already succeeded above. The pen
    // must keep its old value of 1.
    session.FailNext("ACAPI_Element_ChangeParameters", APIERR_GENERAL);
    EXPECT_EQ(Markers(), Err_ObjectModifyCreate);
    EXPECT_EQ(RealParam(g, "penna_marker"), 1);
}

TEST_F(MarkerCommand, AnotherSelectionHasNoConditions)
{
    Terrain();
    const API_Guid line = kvtest::MakeLine(0, 0, 1, 1);
    // A terrain together with a line is neither a terrain to mark nor a set of markers to edit, so
    // the command ends before any dialog.
    kvhost::UserSelect({mesh.header.guid, line}, true);
    EXPECT_EQ(Markers(), Err_NoConditions);
}

class MarkerUpdates : public MarkerCommand {
protected:
    // Makes a net through (3, 4) with the given steps and returns its single object. The yes to
    // the count is needed, or nothing would be made.
    API_Guid Net(double stepX, double stepY)
    {
        Terrain();
        gMain.markerData.net = 1;
        gMain.markerData.stepX = stepX;
        gMain.markerData.stepY = stepY;
        Select(mesh.header.guid);
        user->Dialog(kCompact).OK();
        kvhost::Inputs().Point({3, 4, 0});
        user->Alert(1);
        EXPECT_EQ(Markers(), Err_None);
        return ObjectsOf(Entity_LevelMarker).at(0);
    }
    // An update needs the marker and its terrain selected together. The outcome is read from the
    // global gCodeErr.
    CodeErrs Update(API_Guid marker)
    {
        kvhost::UserSelect({}, false);
        kvhost::UserSelect({marker, mesh.header.guid}, true);
        gMain.Update();
        return gCodeErr;
    }
};

TEST_F(MarkerUpdates, ANetKeepsItsStepsAndMovesToItsNewOrigin)
{
    const API_Guid g = Net(10, 5);
    // The drag takes the object from (-7, -1) to (-6, 0). After the update it is at (-7, -1)
    // again, where a net through (3, 4) with steps 10 and 5 begins: 3 - 10 and 4 - 5.
    ASSERT_EQ(NoError, kvhost::UserDrag({g}, 1, 1));
    user->Alert(1);
    ASSERT_EQ(Update(g), Err_None);
    EXPECT_EQ(RealParam(g, "passo_X"), 10);
    EXPECT_EQ(RealParam(g, "passo_Y"), 5);
    const API_Element e = GetElement(g);
    EXPECT_DOUBLE_EQ(e.object().pos.x, -7);
    EXPECT_DOUBLE_EQ(e.object().pos.y, -1);
}

TEST_F(MarkerUpdates, StoredStepsThatAreNotPositiveLeaveTheMarkerAsItWas)
{
    const API_Guid g = Net(10, 5);
    // The bad step is put into the placed marker itself, past the dialog, so the update has to
    // check what it reads back.
    ASSERT_EQ(NoError, kvhost::UserChangeParameters(g, {{"passo_Y", 0.0}}));
    QM_Long rows = 0, cols = 0;
    const std::vector<double> before = Matrix(g, "livello", rows, cols);
    user->Alert(1, "Error while modifying/creating the object.");
    EXPECT_EQ(Update(g), Err_ObjectModifyCreate);
    // The levels must be the old ones cell for cell, which shows that the refusal came before
    // anything was written.
    EXPECT_EQ(Matrix(g, "livello", rows, cols), before);
}

TEST_F(MarkerUpdates, ASingleMarkerOffTheTerrainIsDeleted)
{
    Terrain();
    Select(mesh.header.guid);
    user->Dialog(kCompact).OK();
    kvhost::Inputs().Point({5, 5, 0}).Point({20, 5, 0}).Cancel();
    ASSERT_EQ(Markers(), Err_None);
    const std::vector<API_Guid> made = ObjectsOf(Entity_LevelMarker);
    ASSERT_EQ(made.size(), 2u);
    // This marker goes to (35, 5), past the edge at 25; the other moves to (22, 5) and stays on
    // the terrain at 11 + 1 + 3 = 15.
    ASSERT_EQ(NoError, kvhost::UserDrag({made[0]}, 30, 0));
    ASSERT_EQ(NoError, kvhost::UserDrag({made[1]}, 2, 0));
    // Removing a marker that has lost its terrain counts as a successful update. The other marker,
    // not selected here, must be left alone.
    ASSERT_EQ(Update(made[0]), Err_None);
    EXPECT_EQ(ObjectsOf(Entity_LevelMarker), std::vector<API_Guid>{made[1]});
    ASSERT_EQ(Update(made[1]), Err_None);
    EXPECT_NEAR(RealParam(made[1], "livello_singolo"), kPlane.At(22, 5), 1e-9);
}

}  // namespace
