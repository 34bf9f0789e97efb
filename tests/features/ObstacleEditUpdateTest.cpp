// Retaining walls after their creation: the edit writes only what the user changed, the re-fit
// follows the terrain in the wall's own frame, copies leave their terrain, and the settings
// command's selection table.
#include "ObstacleFixtures.h"

#include "../core/MeshFixtures.h"

#include "Main.h"
#include "Project.h"
#include "QM_General.h"

#include <algorithm>

namespace {

using namespace obstacletest;

// The distance from the point to the nearest side of the chain, in plan.
double ToChain(const API_Coord3D& p, const std::vector<QM_Coord3DLong>& chain)
{
    // A chain of fewer than two points has no side and returns this huge value, so the distance
    // checks fail instead of passing on nothing.
    double best = 1e300;
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        const API_Coord3D a = chain[i].coord, b = chain[i + 1].coord;
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        // Position of the foot of the perpendicular as a fraction of the side, with 0 for a side
        // of no length to avoid dividing by zero.
        double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
        // Keeps the foot on the side. For (12, 1) and the side from (0, 0) to (10, 0), t is 1.2
        // and becomes 1, so the distance is measured to the end (10, 0).
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
    }
    return best;
}

// The terrain's cut polygons an object holds, cell by cell.
std::vector<double> CutCells(const API_Guid& g)
{
    // Copies the cells out while the object's parameters are open. If they can't be read the
    // result stays empty, which is why the caller asserts that it is not.
    API_Element e = Get(g);
    std::vector<double> out;
    EXPECT_TRUE(WithObjectParams<ObstacleLP>(e, false, [&](ObstacleLP& lp) {
        QM_List<double> cells;
        QM_Long rows = 0, columns = 0;
        if (!lp.DblMatrixPar(cells, rows, columns, 16, 0))
            return false;
        for (QM_Long i = 0; i < cells.count; ++i)
            out.push_back((*cells.handle)[i]);
        return true;
    }));
    return out;
}

// Updates go through a new ObstacleCls each time, so what the re-fit knows has to come from the
// element and the global settings and not from the object that made the wall.
class ObstacleAfter : public ObstacleScenario {
protected:
    CodeErrs Update(const API_Guid& g)
    {
        ObstacleCls wall;
        API_Element e = Get(g);
        const CodeErrs err = wall.Update(e);
        // Cleared after the result is taken, so that one update does not leave the next step in
        // the creating state.
        gIsCreating = false;
        return err;
    }
};

TEST_F(ObstacleAfter, EditingWritesOnlyTheChangedFieldsToEveryWall)
{
    MakeTerrain(false);
    gMain.obstacleData.rightAngle = 1.2;
    ASSERT_EQ(WallAlong(MakePolyline({{0, 0}, {10, 0}}), {5, 1, 0}), Err_None);
    gMain.obstacleData.rightAngle = 1.4;
    gMain.obstacleData.fill = 9;
    ASSERT_EQ(WallAlong(MakePolyline({{0, 3}, {10, 3}}), {5, 4, 0}), Err_None);
    const std::vector<API_Guid> walls = Walls();
    ASSERT_EQ(walls.size(), 2u);
    std::vector<WallLines> before;
    for (const API_Guid& g : walls)
        before.push_back(LinesOf(g, false));

    QM_List<API_Element> selected;
    for (const API_Guid& g : walls)
        selected.AddData(Get(g), -1);
    // Items 8 and 12 are the height and the left angle. They are the only two fields typed, so
    // flags 0 and 1 are raised and flag 2 stays down.
    user->Dialog(kObstacleCompact)
        .ExpectEnabled(10, false)  // the thickness: an edit re-fits no wall
        .ExpectEnabled(16, false)  // the resolution
        .TypeReal(8, 2.5)
        .TypeReal(12, 45)
        .OK();
    // Two walls are edited, but the user has to be able to undo both in one step.
    const std::size_t depth = kvhost::UndoDepth();
    ObstacleCls wall;
    EXPECT_EQ(wall.Edit(selected), Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    EXPECT_TRUE(wall.chg[0]);
    EXPECT_TRUE(wall.chg[1]);
    EXPECT_FALSE(wall.chg[2]);
    const double rights[] = {1.2, 1.4};
    const double fills[] = {4, 9};
    for (std::size_t i = 0; i < walls.size(); ++i) {
        EXPECT_DOUBLE_EQ(Real(walls[i], "ZZYZX"), 2.5);
        EXPECT_NEAR(Real(walls[i], "slope_SX_fill"), 45 * kQM_Pi / 180, 1e-12);
        EXPECT_DOUBLE_EQ(Real(walls[i], "slope_DX_fill"), rights[i]) << "unchanged fields stay each wall's own";
        EXPECT_DOUBLE_EQ(Real(walls[i], "retino"), fills[i]);
        const WallLines after = LinesOf(walls[i], false);
        ASSERT_EQ(after.right.size(), before[i].right.size());
        // Compared exactly and not within a tolerance, because an edit must leave the geometry
        // untouched rather than compute it again.
        for (std::size_t k = 0; k < after.right.size(); ++k)
            EXPECT_EQ(after.right[k].coord.y, before[i].right[k].coord.y);
    }
    // A disabled field keeps what it showed: the thickness is stored as it was.
    EXPECT_DOUBLE_EQ(gMain.GetDbl(Entity_Global, 6), kThickness);
}

// Updating with unchanged terrain and thickness has to reproduce the wall, otherwise repeated
// updates would let it drift. The polyline has a corner, so the additional back vertex there has
// to come out the same too.
TEST_F(ObstacleAfter, AnUnchangedWallIsRewrittenAsMade)
{
    MakeTerrain(false);
    ASSERT_EQ(WallAlong(MakePolyline({{0, 0}, {6, 0}, {9, 4}}), {3, -1, 0}), Err_None);
    const API_Guid g = Walls().front();
    const WallLines made = LinesOf(g, false);
    const std::vector<double> cuts = CutCells(g);
    // Without this, two empty reads would compare as equal and the check on the cuts would prove
    // nothing.
    ASSERT_FALSE(cuts.empty());
    const API_Element before = Get(g);
    ASSERT_EQ(Update(g), Err_None);
    const WallLines now = LinesOf(g, false);
    // Counts come first, since the loops index both lists. They also show that vertices inserted
    // earlier are not inserted a second time.
    ASSERT_EQ(now.left.size(), made.left.size());
    ASSERT_EQ(now.right.size(), made.right.size());
    for (std::size_t i = 0; i < made.left.size(); ++i) {
        EXPECT_NEAR(now.left[i].coord.x, made.left[i].coord.x, 1e-9);
        EXPECT_NEAR(now.left[i].coord.y, made.left[i].coord.y, 1e-9);
        EXPECT_NEAR(now.left[i].coord.z, made.left[i].coord.z, 1e-9);
    }
    for (std::size_t i = 0; i < made.right.size(); ++i) {
        EXPECT_NEAR(now.right[i].coord.x, made.right[i].coord.x, 1e-9);
        EXPECT_NEAR(now.right[i].coord.y, made.right[i].coord.y, 1e-9);
    }
    ASSERT_EQ(now.original.size(), made.original.size());
    for (std::size_t i = 0; i < made.original.size(); ++i) {
        EXPECT_NEAR(now.original[i].coord.x, made.original[i].coord.x, 1e-9);
        EXPECT_NEAR(now.original[i].coord.y, made.original[i].coord.y, 1e-9);
    }
    const std::vector<double> cutsNow = CutCells(g);
    ASSERT_EQ(cutsNow.size(), cuts.size());
    for (std::size_t i = 0; i < cuts.size(); ++i)
        EXPECT_NEAR(cutsNow[i], cuts[i], 1e-9) << i;
    const API_Element after = Get(g);
    // Exact equality: the insertion point has to be kept as it is, not worked out again with
    // rounding.
    EXPECT_EQ(after.object().pos.x, before.object().pos.x);
    EXPECT_EQ(after.object().pos.y, before.object().pos.y);
    // Still trimmed by its terrain.
    GS::Array<API_Guid> operators;
    ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperators(g, &operators));
    // Still one operator, so the update does not add a second link to the same terrain.
    EXPECT_EQ(operators.GetSize(), 1u);
}

TEST_F(ObstacleAfter, TheUpdateFollowsTheTerrain)
{
    MakeTerrain(false);
    ASSERT_EQ(WallAlong(MakePolyline({{0, 0}, {10, 0}}), {5, 1, 0}), Err_None);
    const API_Guid g = Walls().front();
    // The user lowers a square of the terrain to 9.
    const API_Guid square = meshtest::MakeSquareOperator("KV3_TEST_BOX", 2, -3, 4, 9);
    // Cuts the terrain with the square, which changes its surface while the wall still holds the
    // old heights. Only the update that follows brings them together.
    ASSERT_EQ(NoError, kvtest::InCommand([&] {
        return ACAPI_Element_SolidLink_Create(mesh.header.guid, square, APISolid_SubstUp, 1);
    }));
    const std::size_t depth = kvhost::UndoDepth();
    ASSERT_EQ(Update(g), Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    // Leaves out a margin of 1e-6 at x = 2 and x = 6. The terrain steps there, so a vertex on the
    // edge may have either height and is not judged at all.
    auto lowered = [](const API_Coord3D& p) { return p.x > 2 + 1e-6 && p.x < 6 - 1e-6; };
    const WallLines w = LinesOf(g);
    std::size_t inSquare = 0;
    for (const QM_Coord3DLong& p : w.right) {
        if (lowered(p.coord)) {
            ++inSquare;
            // Inside the square the base lies at 9 whatever the plane says; outside it the old
            // plane still holds.
            EXPECT_NEAR(p.coord.z, 9, 1e-9) << p.coord.x;
        } else if (p.coord.x < 2 - 1e-6 || p.coord.x > 6 + 1e-6) {
            EXPECT_NEAR(p.coord.z, kPlane(p.coord.x, p.coord.y), 1e-9) << p.coord.x;
        }
    }
    // Makes sure that the wall gained vertices in the lowered part. Its polyline ends at x = 0 and
    // x = 10, so without them no height of 9 would ever be checked.
    EXPECT_GT(inSquare, 0u);
}

TEST_F(ObstacleAfter, ATurnedMirroredOrThickerWallStaysWhereItStood)
{
    MakeTerrain(false);
    ASSERT_EQ(WallAlong(MakePolyline({{0, 0}, {4, 0}}), {2, 1, 0}), Err_None);
    const API_Guid g = Walls().front();
    // The user mirrors and turns the wall about its position.
    API_Element e = Get(g), mask{};
    // The mask names the two changed fields, so the change leaves the rest of the object alone.
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, reflected);
    ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, angle);
    e.object().reflected = true;
    e.object().angle = 0.3;
    // Queued ahead of the change, because the warning appears while the change is being carried
    // out.
    user->Alert(1, kWallAloneMessage);  // changed without its terrain
    ASSERT_EQ(NoError, kvtest::InCommand([&] { return ACAPI_Element_Change(&e, &mask, nullptr, 0, true); }));
    // Read after the change: the reference is where the mirrored and turned wall stands now, not
    // where it was created.
    const WallLines stood = LinesOf(g);

    // The first pass re-fits with the thickness unchanged, the second with 0.5. The polyline and
    // the base line have to stay in both, and only the back line may move.
    for (double thickness : {kThickness, 0.5}) {
        // The update takes the thickness from the global setting, so changing it there is enough
        // to make an existing wall thicker.
        gMain.SetDbl(Entity_Global, 6, thickness);
        ASSERT_EQ(Update(g), Err_None) << thickness;
        const WallLines now = LinesOf(g);
        ASSERT_EQ(now.original.size(), stood.original.size());
        for (std::size_t i = 0; i < stood.original.size(); ++i) {
            EXPECT_NEAR(now.original[i].coord.x, stood.original[i].coord.x, 1e-9) << thickness;
            EXPECT_NEAR(now.original[i].coord.y, stood.original[i].coord.y, 1e-9) << thickness;
        }
        // In plan the mirrored wall's base line lies where it lay, on the terrain there, and
        // the back line the thickness beyond the polyline.
        const std::vector<QM_Coord3DLong>& base = now.leftSide == 1 ? now.right : now.left;
        const std::vector<QM_Coord3DLong>& back = now.leftSide == 1 ? now.left : now.right;
        const std::vector<QM_Coord3DLong>& baseStood = stood.leftSide == 1 ? stood.right : stood.left;
        std::vector<QM_Coord3DLong> line;
        // The stored polyline is planar; z is filled with 0 just to suit ToChain, which does not
        // look at it.
        for (const QM_CoordLong& p : now.original)
            line.push_back({{p.coord.x, p.coord.y, 0}, 0});
        for (const QM_Coord3DLong& p : base) {
            // Measured against the old line as a whole and not vertex by vertex, since the re-fit
            // may insert its vertices at other places along the terrain.
            EXPECT_LT(ToChain(p.coord, baseStood), 1e-7) << thickness;
            EXPECT_NEAR(ToChain(p.coord, line), kBaseOffset, 1e-7) << thickness;
            EXPECT_NEAR(p.coord.z, kPlane(p.coord.x, p.coord.y), 1e-9);
        }
        // Holds because the polyline is one straight side. At an outer right-angled corner the
        // back vertex would be farther away, by the thickness times the square root of 2.
        for (const QM_Coord3DLong& p : back)
            EXPECT_NEAR(ToChain(p.coord, line), thickness, 1e-7) << thickness;
        const API_Element after = Get(g);
        EXPECT_EQ(after.object().pos.x, e.object().pos.x);
        EXPECT_TRUE(after.object().reflected);
        EXPECT_DOUBLE_EQ(after.object().angle, 0.3);
    }
}

// A copy would otherwise be trimmed by and updated from a terrain it was moved away from. The
// parameter, the stored link and the solid link all have to be dropped, and the original has to
// keep all of its own.
TEST_F(ObstacleAfter, ACopiedWallLeavesItsTerrain)
{
    MakeTerrain(false);
    ASSERT_EQ(WallAlong(MakePolyline({{0, 0}, {10, 0}}), {5, 1, 0}), Err_None);
    const API_Guid original = Walls().front();
    std::vector<API_Guid> copies;
    user->Alert(1, kWallAloneMessage);  // copied without its terrain
    // The copy is moved by 5 in y, and its guid comes back in copies.
    ASSERT_EQ(NoError, kvhost::UserCopy({original}, 0, 5, &copies));
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(Real(copies[0], "IDterrain"), -1);
    UserData link;
    API_Element copy = Get(copies[0]);
    // The link record itself still exists on the copy; it is the terrain's guid in it that is
    // null.
    ASSERT_TRUE(link.FromEntity(Entity_Obstacle, copy.header, false));
    EXPECT_TRUE(QM_General::StringToGuid(link.terrainLink) == APINULLGuid);
    GS::Array<API_Guid> operators;
    ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperators(copies[0], &operators));
    EXPECT_EQ(operators.GetSize(), 0u);
    // The original stays attached.
    EXPECT_EQ(Real(original, "IDterrain"), 0);
    ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperators(original, &operators));
    EXPECT_EQ(operators.GetSize(), 1u);
}

// The command's selection table.
TEST_F(ObstacleAfter, TheCommandChoosesItsFlowByTheSelection)
{
    // No terrain: the settings.
    user->Dialog(kObstacleCompact).TypeReal(8, 1.5).OK();
    // Nothing is selected and no terrain exists yet, so the typed height goes into the global
    // settings.
    gMain.Obstacle();
    EXPECT_DOUBLE_EQ(gMain.obstacleData.height, 1.5);

    MakeTerrain(false);
    // One polyline: a free wall on the first terrain.
    const API_Guid line = MakePolyline({{0, 0}, {10, 0}});
    kvhost::UserSelect({line}, true);
    // The answers have to be queued before the command runs, as it asks for the settings and the
    // side at once.
    Confirm({5, 1, 0});
    gMain.Obstacle();
    gIsCreating = false;
    ASSERT_EQ(Walls().size(), 1u);

    // The wall selected: its edit.
    kvhost::UserSelect({}, false);
    kvhost::UserSelect({Walls().front()}, true);
    // The disabled thickness shows that this is the edit dialog; on creation the same field takes
    // input.
    user->Dialog(kObstacleCompact).ExpectEnabled(10, false).TypeReal(8, 3).OK();
    gMain.Obstacle();
    EXPECT_DOUBLE_EQ(Real(Walls().front(), "ZZYZX"), 3);

    // A failing selection query.
    kvhost::UserSelect({}, false);
    // The failing query has to end in the alert queued below, with no dialog opened.
    session.FailNext("ACAPI_Selection_Get", APIERR_GENERAL);
    user->Alert(1, "Error while finding data.");
    gMain.Obstacle();
    session.ClearFailures();

    // A closed polyline: refused before any dialog.
    kvhost::UserSelect({MakePolyline({{0, 0}, {4, 0}, {4, 4}, {0, 0}})}, true);
    user->Alert(1, "The selected polygon must be open to perform the command.");
    gMain.Obstacle();
    // Still the one wall from the start of the test, so neither the failed query nor the refused
    // polyline added another.
    EXPECT_EQ(Walls().size(), 1u);
}

}  // namespace
