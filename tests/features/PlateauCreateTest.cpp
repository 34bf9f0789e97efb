// Plateaus from one or several fills: the three objects and what they carry, the terrain
// reshaped to the top, the sloped plateau's direction input, one undo step per command.
#include "CollectorProbe.h"
#include "PlateauFixtures.h"

#include "LibParts.h"
#include "QM_General.h"
#include "SessionLibrary.h"

#include <filesystem>
#include <string>

namespace {

using namespace plateautest;

// The level typed into the dialogs here. Tests compare it with the stored settings, the objects'
// parameter and the sampled terrain.
constexpr double kLevel = 12;

// Resolves a part to its library index through the full library, for comparison with an object's
// libInd. A failed lookup is reported as a non-fatal failure, so the calling test runs on with
// whatever index holds, which starts at -1.
Int32 PartIndex(LibParts part)
{
    QM_Long index = -1;
    EXPECT_TRUE(QM_General::GetLPIdxFullLib(QM_String(LibPartName(part)), index, false, QM_String(), APILib_ObjectID));
    return Int32(index);
}

// The dialog answers are queued before the command, which consumes them when it opens the dialog.
// The checks then go from the undo depth and stored settings to the three objects, to the terrain
// surface, and finally to a single undo.
TEST_F(PlateauScenario, AFillBecomesAPlainPlateauCuttingAndFillingTheTerrainToItsLevel)
{
    MakeTerrain(true);
    const API_Guid fill = Rectangle(2, -3, 12, 3);
    user->Dialog(kPlateauCompact).ExpectEnabled(kSlopedBox, true).TypeReal(kLevelItem, kLevel).OK();
    // Read after the terrain and the fill exist, so that the difference below counts the command's
    // own undo steps and not those of the setup.
    const std::size_t depth = kvhost::UndoDepth();
    DiggingCls plateau;
    API_Element f = Get(fill);
    kvtest::CollectorProbe probe;
    ASSERT_EQ(plateau.CreateFromHatch(f, mesh), Err_None);
    // Fatal, because First() on the next line needs at least one recorded batch.
    ASSERT_GT(probe.Batches(), 0);
    EXPECT_TRUE(probe.First().creating) << "raised for the event batch of the new objects";
    // The flag is global and was raised during the command, so the test lowers it itself before
    // going on.
    gIsCreating = false;
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1) << "the plateau and the contour refresh are one step";
    EXPECT_DOUBLE_EQ(gMain.diggingData.level, kLevel);

    const RoadObjects p = Plateaus();
    // These three size checks are fatal because the loop below takes element 0 of each list.
    ASSERT_EQ(p.cut.size(), 1u);
    ASSERT_EQ(p.fill.size(), 1u);
    ASSERT_EQ(p.result.size(), 1u);
    for (const API_Guid& g : {p.cut[0], p.fill[0], p.result[0]}) {
        const API_Element e = Get(g);
        // Cut, fill and result are all instances of the same library part; it is their role, not
        // libInd, that tells them apart.
        EXPECT_EQ(e.object().libInd, PartIndex(LibParts::Plateau));
        EXPECT_DOUBLE_EQ(Real(g, "livello"), kLevel);
        EXPECT_DOUBLE_EQ(Real(g, "original_mesh_level"), mesh.mesh().level);
        // Each vertex once, with the terrain's height under it, relative to the first.
        const std::vector<QM_Coord3DLong> outline = Outline(g);
        // The fill is drawn with five points, the last repeating the first to close it. The stored
        // outline drops that repeat, which leaves four.
        ASSERT_EQ(outline.size(), 4u);
        // The first vertex is the object's own origin, so adding pos to a stored vertex gives its
        // place on the plan. With pos at (2, -3), a stored (10, 6) is the corner (12, 3).
        EXPECT_EQ(outline[0].coord.x, 0);
        EXPECT_EQ(outline[0].coord.y, 0);
        for (const QM_Coord3DLong& v : outline) {
            const double x = v.coord.x + e.object().pos.x, y = v.coord.y + e.object().pos.y;
            // Only x and y are relative to the object. The stored z is compared directly with the
            // height of the plane at the plan position.
            EXPECT_NEAR(v.coord.z, kPlane(x, y), 1e-9);
            EXPECT_EQ(v.status, 0);
            EXPECT_TRUE((x == 2 || x == 12) && (y == -3 || y == 3)) << x << "," << y;
        }
    }
    // The terrain inside lies at the level, where it was above it and where below.
    const std::vector<double> inside = TerrainHeights(mesh.header.guid, {{3, 0}, {7, 2}, {11.5, -2.5}, {2.5, 2.5}});
    // The sample points lie at least 0.5 inside the fill's edges, so the heights are those of the
    // plateau's top and not of its border.
    for (double z : inside)
        EXPECT_NEAR(z, kLevel, 1e-9);

    // The sampling's temporary slabs leave no step of their own: one undo takes the plateau.
    ASSERT_TRUE(kvhost::Undo());
    // Plateaus() scans the elements anew on each call, so these lists show the state after the
    // undo, not the one held in p.
    EXPECT_TRUE(Plateaus().result.empty());
    EXPECT_TRUE(Plateaus().cut.empty());
    EXPECT_TRUE(Plateaus().fill.empty());
}

TEST_F(PlateauScenario, ASlopedPlateauAsksForItsDirectionAndFollowsIt)
{
    MakeTerrain(false);
    const API_Guid fill = Rectangle(2, -3, 12, 3);
    user->Dialog(kPlateauCompact)
        .ExpectEnabled(kSlopeItem, false)
        .Tick(kSlopedBox)
        .ExpectEnabled(kSlopeItem, true)
        .TypeReal(kLevelItem, kLevel)
        .TypeReal(kSlopeItem, 3)
        .OK();
    // The line runs from (4, -1) to (5, 0), one unit along x and one along y, which gives a
    // direction of 45 degrees. Its start becomes the origin at which the slope has the typed
    // level.
    kvhost::Inputs().Point({4, -1, 0}).Line({5, 0, 0});
    DiggingCls plateau;
    API_Element f = Get(fill);
    ASSERT_EQ(plateau.CreateFromHatch(f, mesh), Err_None);
    gIsCreating = false;
    const RoadObjects p = Plateaus();
    ASSERT_EQ(p.result.size(), 1u);
    const API_Element e = Get(p.result[0]);
    EXPECT_EQ(e.object().libInd, PartIndex(LibParts::SlopedPlateau));
    // The dialog takes degrees while the objects hold radians.
    const double slope = 3 * kQM_Pi / 180, direction = kQM_Pi / 4;
    EXPECT_NEAR(Real(p.result[0], "slope"), slope, 1e-12);
    EXPECT_NEAR(Real(p.result[0], "slope_direction"), direction, 1e-12);
    // The origin is stored relative to the object's position, so pos is added back before
    // comparing with the picked point.
    EXPECT_NEAR(Real(p.result[0], "X_origo") + e.object().pos.x, 4, 1e-12);
    EXPECT_NEAR(Real(p.result[0], "Y_origo") + e.object().pos.y, -1, 1e-12);
    const std::vector<API_Coord> at{{3, 0}, {7, 2}, {11.5, -2.5}, {2.5, 2.5}};
    const std::vector<double> z = TerrainHeights(mesh.header.guid, at);
    for (std::size_t i = 0; i < at.size(); ++i) {
        // The expected top is the level plus tan(slope) times the distance from the origin along
        // the direction. At (7, 2) that distance is 3 * 0.7071 + 3 * 0.7071 = 4.243, so the top is
        // about 12.222. At (3, 0) the two terms cancel and the top is exactly the level.
        const double top =
            kLevel + std::tan(slope) * ((at[i].x - 4) * std::cos(direction) + (at[i].y + 1) * std::sin(direction));
        EXPECT_NEAR(z[i], top, 1e-9) << i;
    }
}

TEST_F(PlateauScenario, ACancelledOrFailedDirectionInputMakesNothing)
{
    MakeTerrain(false);
    const API_Guid fill = Rectangle(2, -3, 12, 3);
    struct Case {
        bool fail;
        CodeErrs expected;
    };
    // A cancel by the user ends with Err_None, as a success does, while a failing host call gives
    // Err_InsertSegment.
    for (const Case c : {Case{false, Err_None}, Case{true, Err_InsertSegment}}) {
        // The first round leaves type at 1, and the dialog starts from these settings. Tick
        // toggles the box, so without this reset the second round would switch the slope off.
        gMain.diggingData.type = 0;
        user->Dialog(kPlateauCompact).Tick(kSlopedBox).OK();
        if (c.fail) {
            // The point is accepted and the line call after it fails, so the error comes halfway
            // through the input.
            kvhost::Inputs().Point({4, -1, 0});
            session.FailNext("ACAPI_Interface_GetLine", APIERR_GENERAL);
        } else {
            kvhost::Inputs().Cancel();
        }
        const std::size_t before = kvhost::AllElements().size(), depth = kvhost::UndoDepth();
        DiggingCls plateau;
        API_Element f = Get(fill);
        EXPECT_EQ(plateau.CreateFromHatch(f, mesh), c.expected);
        // Cleared in each round, so that an injected failure cannot reach later host calls.
        session.ClearFailures();
        EXPECT_EQ(kvhost::AllElements().size(), before);
        EXPECT_EQ(kvhost::UndoDepth(), depth);
        // The dialog is confirmed before the direction is asked for, so the sloped type stays
        // stored although no plateau was made.
        EXPECT_EQ(gMain.diggingData.type, 1) << "the confirmed settings are kept";
    }
}

TEST_F(PlateauScenario, SeveralFillsShareOneDialogAndOneDirection)
{
    MakeTerrain(false);
    QM_List<API_Element> fills;
    // Lower left corners of three 4 by 4 squares. They span x from -4 to 0, 2 to 6 and 8 to 12, so
    // they do not touch.
    const std::vector<API_Coord> firsts{{-4, -9}, {2, -9}, {8, -9}};
    for (const API_Coord& c : firsts)
        fills.AddData(Get(Rectangle(c.x, c.y, c.x + 4, c.y + 4)), -1);
    user->Dialog(kPlateauCompact).Tick(kSlopedBox).TypeReal(kLevelItem, kLevel).OK();
    // One dialog and one direction are scripted for all three fills. The line points along y,
    // hence 90 degrees.
    kvhost::Inputs().Point({0, 0, 0}).Line({0, 1, 0});
    const std::size_t depth = kvhost::UndoDepth();
    DiggingCls plateau;
    ASSERT_EQ(plateau.CreateFromHatches(fills, mesh), Err_None);
    gIsCreating = false;
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    const RoadObjects p = Plateaus();
    ASSERT_EQ(p.result.size(), 3u);
    std::vector<double> seen;
    for (const API_Guid& g : p.result) {
        const API_Element e = Get(g);
        // Each holds the one origin relative to its own first vertex.
        EXPECT_NEAR(Real(g, "X_origo") + e.object().pos.x, 0, 1e-12);
        // For these squares the stored Y_origo is 9 with the object at y = -9, which adds up to
        // the picked 0.
        EXPECT_NEAR(Real(g, "Y_origo") + e.object().pos.y, 0, 1e-12);
        EXPECT_NEAR(Real(g, "slope_direction"), kQM_Pi / 2, 1e-12);
        seen.push_back(e.object().pos.x);
    }
    // Sorted so that the check does not depend on the order in which the elements are listed. The
    // strict comparisons below then prove three different positions.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_LT(seen[0], seen[1]);
    EXPECT_LT(seen[1], seen[2]);
}

TEST_F(PlateauScenario, ATerrainLeftWithoutAModelRefusesThePlateau)
{
    MakeTerrain(true);
    const API_Guid fill = Rectangle(2, -3, 12, 3);
    user->Dialog(kPlateauCompact).TypeReal(kLevelItem, kLevel).OK();
    const std::size_t before = kvhost::AllElements().size(), depth = kvhost::UndoDepth();
    // Set after the terrain is built, so that the failure strikes the plateau's operations and not
    // the setup.
    kvhost::FailOperationsOn(mesh.header.guid);
    DiggingCls plateau;
    API_Element f = Get(fill);
    EXPECT_EQ(plateau.CreateFromHatch(f, mesh), Err_ObjectModifyCreate);
    // On failure the command lowers the flag itself, unlike the successful runs above, where the
    // test does it.
    EXPECT_FALSE(gIsCreating);
    EXPECT_EQ(kvhost::AllElements().size(), before);
    EXPECT_EQ(kvhost::UndoDepth(), depth);
    const RoadObjects p = Plateaus();
    EXPECT_TRUE(p.cut.empty() && p.fill.empty() && p.result.empty());
    ExpectTerrainModelKept(mesh.header.guid, session);
}

TEST_F(PlateauScenario, AFailingSecondPlateauKeepsTheFirst)
{
    MakeTerrain(false);
    QM_List<API_Element> fills;
    fills.AddData(Get(Rectangle(-4, -9, 0, -5)), -1);
    fills.AddData(Get(Rectangle(2, -9, 6, -5)), -1);
    user->Dialog(kPlateauCompact).OK();
    DiggingCls plateau;
    // The fourth object watched is the second plateau's first.
    session.FailNext("ACAPI_Element_AttachObserver", APIERR_GENERAL, 3);
    EXPECT_EQ(plateau.CreateFromHatches(fills, mesh), Err_ObjectModifyCreate);
    session.ClearFailures();
    EXPECT_FALSE(gIsCreating);
    const RoadObjects p = Plateaus();
    ASSERT_EQ(p.result.size(), 1u);
    EXPECT_EQ(p.cut.size(), 1u);
    EXPECT_EQ(p.fill.size(), 1u);
    // The position identifies the survivor: the first fill starts at x = -4, the second at x = 2.
    EXPECT_NEAR(Get(p.result[0]).object().pos.x, -4, 1e-9);
}

// Both kinds come from one command, so the library must hold both parts: without the sloped
// one neither a plain nor a sloped plateau is made, from one fill or several, once the user has
// no folder to offer for it.
TEST_F(PlateauScenario, WithoutTheSlopedPartNoPlateauOfEitherKindIsMade)
{
    const std::filesystem::path sloped =
        kvhost::lib::AddonFolder() / "QVW_Library" / (std::string(LibPartName(LibParts::SlopedPlateau)) + ".gsm");
    // remove returns false when there was no such file, so a wrong path stops the test here
    // instead of leaving the part in place.
    ASSERT_TRUE(std::filesystem::remove(sloped)) << sloped;
    MakeTerrain(false);
    const API_Guid fill = Rectangle(2, -3, 12, 3);
    const API_Guid other = Rectangle(-4, -9, 0, -5);
    for (short type : {0, 1})
        for (bool several : {false, true}) {
            // The kind is set directly in the stored settings. No plateau dialog is scripted,
            // because the command ends at the missing part before it would open one.
            gMain.diggingData.type = type;
            const std::size_t elements = kvhost::AllElements().size(), depth = kvhost::UndoDepth();
            user->CancelFolderDialog();  // asked where the missing part is
            user->Alert(1, "Attention: Library not loaded.");
            DiggingCls plateau;
            CodeErrs code = Err_None;
            if (several) {
                QM_List<API_Element> fills;
                fills.AddData(Get(fill), -1);
                fills.AddData(Get(other), -1);
                code = plateau.CreateFromHatches(fills, mesh);
            } else {
                API_Element f = Get(fill);
                code = plateau.CreateFromHatch(f, mesh);
            }
            // Declining the folder is not reported as an error, so Err_None alone does not tell a
            // caller that a plateau exists.
            EXPECT_EQ(code, Err_None) << type << several;
            EXPECT_FALSE(gIsCreating) << type << several;
            EXPECT_TRUE(Plateaus().result.empty()) << type << several;
            EXPECT_EQ(kvhost::AllElements().size(), elements) << type << several;
            EXPECT_EQ(kvhost::UndoDepth(), depth) << type << several;
        }
}

}  // namespace
