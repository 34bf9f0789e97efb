// Editing, updating and adopting terrain meshes as the terrain, update and mesh-conversion
// commands call them, the user answering the dialogs; results read back from the host.
#include "ContourLine.h"
#include "Terrain.h"
#include "TerrainFixtures.h"
#include "TerrainNotifyFixtures.h"

#include "QM_Params.h"
#include "QM_Selection.h"

#include "API/HostErrors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::ScriptedUser;
using notifytest::Attached;
using notifytest::MakeTerrain;
using notifytest::Read;

// Dialog numbers and control numbers handed to the scripted user. kTerrainCompact and
// kConvertDialog select the dialog a script answers; the other numbers select controls inside the
// compact dialog.
constexpr short kTerrainCompact = 32547;
constexpr short kDepth = 41;
constexpr short kPenNumber = 11;
constexpr short kRidgeNumber = 14;
constexpr short kName = 46;
constexpr short kConvertDialog = 32527;
// Tolerance for heights and positions that are calculated or pass through object parameters. Pens,
// materials and layers are compared exactly.
constexpr double kEps = 1e-9;

std::string IdText(const API_Guid& g)
{
    // A failed read is recorded against the running test, but the function still returns, so the
    // caller's own comparison is evaluated as well.
    GS::UniString text;
    EXPECT_EQ(NoError, ACAPI_Database_GetElementInfoString(&g, &text));
    return text.ToUTF8();
}

// A terrain mesh as the edit shows it: top and side materials overridden as the compact layout keeps them.
API_Guid EditableTerrain(double x0, const std::string& id, short ridgePen)
{
    // MakeTerrain puts a square of side 10 here with the skirt level 2. Tests that need two
    // terrains use x0 = 0 and 30, giving the spans 0..10 and 30..40, which do not meet.
    const API_Guid g = MakeTerrain(x0);
    API_Element values = Read(g);
    values.mesh().overrideTopMat = true;
    values.mesh().overrideSideMat = true;
    values.mesh().levelPen = ridgePen;
    // Fixed starting value. The tests type 9 over it, and the refused edit checks that 5 is still
    // there.
    values.mesh().contPen = 5;
    // The values were read as a whole element, so the mask decides what is changed: the two
    // overrides and the two pens. A setting assigned above but not marked here would not be part
    // of the change.
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, overrideTopMat);
    ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, overrideSideMat);
    ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, levelPen);
    ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, contPen);
    EXPECT_EQ(NoError, kvhost::UserChangeSettings(g, values, mask, &id));
    return g;
}

QM_List<API_Element> ListOf(std::initializer_list<API_Guid> guids)
{
    // Each element is read when the list is built, so the list is a snapshot. After an edit has
    // changed the meshes, build a new list before calling the tool again.
    QM_List<API_Element> list;
    for (const API_Guid& g : guids)
        list.AddData(Read(g), -1);
    return list;
}

double Param(const API_Guid& g, const char* name)
{
    // The value is copied out before the memo is disposed, because the parameter object is bound
    // to the memo's handle. Keep that order when adding further reads.
    API_ElementMemo memo{};
    EXPECT_EQ(NoError, ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars));
    QM_Params p;
    p.Bind(memo.params);
    const double v = p.GetRealParam(name);
    ACAPI_DisposeElemMemoHdls(&memo);
    return v;
}

// The session is declared before the user, so it is set up first and torn down last; scripted
// answers exist only while the session does.
class TerrainEdit : public testing::Test {
protected:
    terraintest::TerrainSession session;
    ScriptedUser user;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Edit

TEST_F(TerrainEdit, TwoTerrainsKeepTheirOwnIdTextsAndOnlyMarkedSettingsChange)
{
    const API_Guid a = EditableTerrain(0, "T-A", 7);
    const API_Guid b = EditableTerrain(30, "T-B", 8);
    // The expected values are those of the first mesh in the list: ID text T-A and pen 7, not T-B
    // and 8. Only the contour pen is typed, so it is the one setting that may reach both meshes.
    user->Dialog(kTerrainCompact).ExpectText(kName, "T-A").ExpectLong(kRidgeNumber, 7).TypeLong(kPenNumber, 9).OK();
    TerrainCls tool;
    QM_List<API_Element> meshes = ListOf({a, b});
    ASSERT_EQ(tool.Edit(meshes), Err_None);
    // Both meshes started with pen 5. The typed 9 goes to each of them, while the ridge pen stays
    // 7 on one and 8 on the other.
    EXPECT_EQ(Read(a).mesh().contPen, 9);
    EXPECT_EQ(Read(b).mesh().contPen, 9);
    EXPECT_EQ(Read(b).mesh().levelPen, 8) << "an unmarked setting keeps each mesh's own value";
    EXPECT_EQ(IdText(a), "T-A");
    EXPECT_EQ(IdText(b), "T-B");

    // An ID text changed in the dialog goes onto every mesh.
    user->Dialog(kTerrainCompact).Type(kName, "HILL").OK();
    // Read again because the first edit has changed the contour pens since the earlier list was
    // made.
    QM_List<API_Element> again = ListOf({a, b});
    TerrainCls second;
    ASSERT_EQ(second.Edit(again), Err_None);
    EXPECT_EQ(IdText(a), "HILL");
    EXPECT_EQ(IdText(b), "HILL");
}

TEST_F(TerrainEdit, NothingChangedOpensNoStepAndCancelChangesNothing)
{
    const API_Guid a = EditableTerrain(0, "T-A", 7);
    const std::size_t depth = kvhost::UndoDepth();
    // The whole project is kept as text, so a change to an element the test does not name would
    // also show.
    const std::string before = kvhost::ProjectJson();
    // The answers are used in order: the first run confirms without touching a control, the second
    // types a pen and then cancels.
    user->Dialog(kTerrainCompact).OK();
    user->Dialog(kTerrainCompact).TypeLong(kPenNumber, 9).Cancel();
    for (int run = 0; run < 2; ++run) {
        // Each run gets a new tool, so nothing kept from the confirmed dialog can affect the
        // cancelled one.
        TerrainCls tool;
        QM_List<API_Element> meshes = ListOf({a});
        ASSERT_EQ(tool.Edit(meshes), Err_None);
    }
    EXPECT_EQ(kvhost::UndoDepth(), depth);
    // Comparing inside EXPECT_TRUE keeps two complete project texts out of the failure message.
    EXPECT_TRUE(kvhost::ProjectJson() == before) << "the project changed";
}

TEST_F(TerrainEdit, ARefusedMeshChangeGives43)
{
    const API_Guid a = EditableTerrain(0, "T-A", 7);
    user->Dialog(kTerrainCompact).TypeLong(kPenNumber, 9).OK();
    // Armed after the terrain is made and just before the edit, so the refusal falls on the edit's
    // own change and not on the setup.
    session.FailNext("ACAPI_Element_ChangeParameters", APIERR_GENERAL);
    TerrainCls tool;
    QM_List<API_Element> meshes = ListOf({a});
    EXPECT_EQ(tool.Edit(meshes), Err_ObjectModifyCreate);
    // Pen 5 comes from EditableTerrain; the typed 9 must not have been written.
    EXPECT_EQ(Read(a).mesh().contPen, 5);
}

TEST_F(TerrainEdit, FromThe3DWindowTheEditRunsOnThePlanAndRebuilds)
{
    const API_Guid a = EditableTerrain(0, "T-A", 7);
    // The list is read while the plan is still in front, before the switch to the 3D window.
    QM_List<API_Element> meshes = ListOf({a});
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_3DModelID));
    // Counted after the window switch, so a rebuild caused by the switch itself is not credited to
    // the edit.
    const Int32 rebuilds = kvhost::RebuildCount();
    user->Dialog(kTerrainCompact).TypeLong(kPenNumber, 9).OK();
    TerrainCls tool;
    ASSERT_EQ(tool.Edit(meshes), Err_None);
    // The edit works on the plan but has to end where the user started, with the 3D model current
    // again.
    EXPECT_EQ(kvtest::CurrentDb(), APIWind_3DModelID);
    EXPECT_GE(kvhost::RebuildCount(), rebuilds + 2) << "after the change and after the way back";
    // The plan is brought to the front before the mesh is read back.
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));
    EXPECT_EQ(Read(a).mesh().contPen, 9);

    // A refused switch to the plan ends the edit at once: no dialog, nothing changed.
    QM_List<API_Element> again = ListOf({a});
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_3DModelID));
    session.FailNext("ACAPI_Database_ChangeCurrentDatabase", APIERR_GENERAL);
    TerrainCls refused;
    // This early end also returns Err_None, so the result code cannot tell a refused switch from a
    // finished edit. The unchanged pen below is the real evidence.
    EXPECT_EQ(refused.Edit(again), Err_None);
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));
    EXPECT_EQ(Read(a).mesh().contPen, 9);
}

// ---------------------------------------------------------------------------------------
// Update

TEST_F(TerrainEdit, UpdateCorrectsAHighSkirtAndTellsTheObjectsOfThatTerrain)
{
    // Flat at 3: a skirt level of -3.5 puts the bottom above the surface; it becomes 1 - 3.
    const API_Guid low = MakeTerrain(0, 0, 3, -3.5);
    // The counterexample: the same surface height with a skirt level of 4, which needs no
    // correction and must come through unchanged.
    const API_Guid fine = MakeTerrain(30, 0, 3, 4);
    const coretest::Trio road = coretest::PlaceTrio(Entity_Road, LibParts::Road, low, 2);
    const API_Guid paint = Attached(LibParts::Painter, Entity_Paint, low, 5, 5);
    const API_Guid obstacle = Attached(LibParts::RetainingWall, Entity_Obstacle, low, 6, 5);
    const API_Guid wall = Attached(LibParts::Wall, Entity_Wall, low, 7, 5);
    // Stands on the second terrain. It shows that objects are picked by their terrain link and not
    // just by their kind.
    const API_Guid other = Attached(LibParts::Painter, Entity_Paint, fine, 35, 5);
    // Taken after all objects are placed, so the comparison at the end counts only what the update
    // adds.
    const std::size_t depth = kvhost::UndoDepth();
    TerrainCls tool;
    QM_List<API_Element> meshes = ListOf({low, fine});
    ASSERT_EQ(tool.Update(meshes), Err_None);
    EXPECT_NEAR(Read(low).mesh().skirtLevel, -2.0, kEps);
    EXPECT_NEAR(Read(fine).mesh().skirtLevel, 4.0, kEps);
    // Three kinds of linked object receive the corrected level: the road's result object, the
    // painter and the retaining wall.
    for (const API_Guid& g : {road.result, paint, obstacle})
        EXPECT_NEAR(Param(g, "mesh_skirt"), -2.0, kEps);
    // Only inequality is checked here and on the next line, so the test does not depend on the
    // parameter's default in those parts.
    EXPECT_NE(Param(wall, "mesh_skirt"), -2.0) << "walls are not told";
    EXPECT_NE(Param(other, "mesh_skirt"), -2.0);
    // Correcting the mesh and telling its objects share one undo step, even with two meshes in the
    // list. Splitting them would let a single undo leave objects and mesh disagreeing.
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
}

TEST_F(TerrainEdit, AFailedUpdateGives43AndRestoresTheLayers)
{
    const API_Guid low = MakeTerrain(0, 0, 3, -3.5);
    const API_Guid paint = Attached(LibParts::Painter, Entity_Paint, low, 5, 5);
    const short closed = coretest::NewLayer("closed");
    // The object is moved first and the layer hidden and locked afterwards, so the setup itself
    // does not have to work on a closed layer.
    coretest::MoveToLayer(paint, closed);
    const UInt32 flags = APILay_Hidden | APILay_Locked;
    coretest::SetLayerFlags(closed, flags);
    // The mesh's skirt is written first; the object's parameters are refused.
    session.FailNext("ACAPI_Element_ChangeParameters", APIERR_GENERAL, 1);
    TerrainCls tool;
    QM_List<API_Element> meshes = ListOf({low});
    EXPECT_EQ(tool.Update(meshes), Err_ObjectModifyCreate);
    // Masking with the two flags ignores other layer bits and requires both hidden and locked to
    // be back, although the update stopped halfway.
    EXPECT_EQ(coretest::LayerFlags(closed) & flags, flags);
}

// ---------------------------------------------------------------------------------------
// Adoption

TEST_F(TerrainEdit, AnAdoptedMeshKeepsItsGeometryAndSettingsAndGetsItsOwnLinkRecord)
{
    // A plain mesh without a terrain link, flat at 3 with the skirt level that needs correcting.
    const API_Guid mesh = coretest::MakeMesh(3, -3.5);
    const API_Element before = Read(mesh);
    user->Dialog(kConvertDialog).OK();
    API_Element m = Read(mesh);
    TerrainCls tool;
    ASSERT_EQ(tool.AttachMesh(m, false, true), Err_None);
    // The mesh is read again from the host, since the copy passed to AttachMesh does not prove
    // what was stored.
    API_Element after = Read(mesh);
    UserData rec;
    ASSERT_TRUE(rec.IsEntity(Entity_Terrain, after.header, false));
    // A search with start position 0 can match only at the beginning, so 0 means that the record's
    // ID starts with this mesh's own GUID text. Whatever follows the GUID is left open.
    EXPECT_EQ(coretest::Text(rec.terrainID).rfind(coretest::Text(GuidText(mesh)), 0), 0u);
    // Adoption applies the same correction as an update: -3.5 becomes 1 - 3 = -2. This is the one
    // mesh setting the test expects to change.
    EXPECT_NEAR(after.mesh().skirtLevel, -2.0, kEps);
    EXPECT_EQ(after.mesh().contPen, before.mesh().contPen);
    EXPECT_EQ(after.mesh().topMat, before.mesh().topMat);
    EXPECT_EQ(after.header.layer, before.header.layer);
    EXPECT_EQ(kvhost::SelectedGuids(), std::vector<API_Guid>{mesh});
}

TEST_F(TerrainEdit, AdoptionCancelledOrRefusedChangesNothing)
{
    const API_Guid mesh = coretest::MakeMesh(3, -3.5);
    const std::string before = kvhost::ProjectJson();
    // One answer for each run: the first cancels, the second confirms and then meets the refused
    // link record.
    user->Dialog(kConvertDialog).Cancel();
    user->Dialog(kConvertDialog).OK();
    for (int run = 0; run < 2; ++run) {
        // Armed only for the confirmed run. Armed earlier, the refusal could still be waiting
        // after a run that never tries to write a record.
        if (run == 1)
            session.FailNext("ACAPI_Element_SetUserData", APIERR_GENERAL);
        API_Element m = Read(mesh);
        TerrainCls tool;
        EXPECT_EQ(tool.AttachMesh(m, false, true), run == 0 ? Err_None : Err_ObjectModifyCreate);
    }
    UserData rec;
    API_Element after = Read(mesh);
    EXPECT_FALSE(rec.IsEntity(Entity_Terrain, after.header, false));
    // The old level also shows that the refused run leaves no skirt correction behind on a mesh
    // that did not become a terrain.
    EXPECT_NEAR(after.mesh().skirtLevel, -3.5, kEps);
}

TEST_F(TerrainEdit, WithAContourObjectTheEditShowsItsDepthAndChangesOnlyThatObject)
{
    const API_Guid a = EditableTerrain(0, "T-A", 7);
    const API_Guid contour = Attached(LibParts::ContourLines, Entity_ContourLine, a, 1, 1);
    // The parameter starts at 1, so the dialog must show the depth box checked, and a later 0 can
    // only come from the edit.
    ASSERT_EQ(NoError, kvhost::UserChangeParameters(contour, {{"gradiente", 1}}));
    const std::size_t elements = kvhost::AllElements().size();
    // Ticking a checked box clears it: the parameter goes from 1 to 0 when the dialog is
    // confirmed.
    user->Dialog(kTerrainCompact).ExpectChecked(kDepth, true).Tick(kDepth).OK();
    TerrainCls tool;
    QM_List<API_Element> meshes = ListOf({a});
    ASSERT_EQ(tool.Edit(meshes), Err_None);
    EXPECT_EQ(Param(contour, "gradiente"), 0) << "the depth value written into the existing object";
    EXPECT_EQ(kvhost::AllElements().size(), elements) << "no second contour object made";

    // Without a contour object the edit opens in plain edit mode: no depth shown.
    const API_Guid b = EditableTerrain(30, "T-B", 7);
    user->Dialog(kTerrainCompact).ExpectChecked(kDepth, false).Cancel();
    TerrainCls plain;
    QM_List<API_Element> other = ListOf({b});
    EXPECT_EQ(plain.Edit(other), Err_None);
}

TEST_F(TerrainEdit, AnUpdateFromASectionBringsThePlanFrontOrGives42)
{
    const API_Guid low = MakeTerrain(0, 0, 3, -3.5);
    // Read once on the plan and used for both updates. That holds because the first update is
    // refused and leaves the mesh as it was.
    QM_List<API_Element> meshes = ListOf({low});
    const Int32 section = kvhost::AddViewWindow(APIWind_SectionID, "Section A");
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_SectionID, section));
    session.FailNext("ACAPI_Automate_ChangeWindow", APIERR_GENERAL);
    TerrainCls refused;
    // Err_Database is kept for the window that could not be changed; a refused write gives
    // Err_ObjectModifyCreate instead.
    EXPECT_EQ(refused.Update(meshes), Err_Database);
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));
    EXPECT_NEAR(Read(low).mesh().skirtLevel, -3.5, kEps);

    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_SectionID, section));
    TerrainCls tool;
    EXPECT_EQ(tool.Update(meshes), Err_None);
    // Unlike the edit from the 3D window, the update does not return to the section; the plan
    // stays in front.
    EXPECT_EQ(kvtest::CurrentDb(), APIWind_FloorPlanID);
    EXPECT_NEAR(Read(low).mesh().skirtLevel, -2.0, kEps);
}

TEST_F(TerrainEdit, TheEditsSideMaterialReachesTheObjectsThroughTheChangeEvent)
{
    constexpr short kSideMaterial = 21;
    const API_Guid a = EditableTerrain(0, "T-A", 7);
    const coretest::Trio plateau = coretest::PlaceTrio(Entity_Plateau, LibParts::Plateau, a, 3);
    notifytest::TerrainChain chain;
    // The probe holds callbacks that point into the chain, so the chain must be declared first and
    // thereby outlive it.
    kvtest::CollectorProbe catcher(chain.Before(), chain.After());
    user->Dialog(kTerrainCompact).Pick(kSideMaterial, 2).OK();
    TerrainCls tool;
    QM_List<API_Element> meshes = ListOf({a});
    ASSERT_EQ(tool.Edit(meshes), Err_None);
    EXPECT_EQ(Read(a).mesh().sideMat, 2);
    // lastOk starts as true, so it means something only once the terrain step is known to have
    // run.
    EXPECT_GT(chain.runs, 0);
    EXPECT_TRUE(chain.lastOk);
    // The edit wrote material 2 to the mesh, and the plateau's result object has to carry the same
    // number afterwards.
    EXPECT_EQ(Param(plateau.result, "mesh_skirt_material"), 2);
}

TEST_F(TerrainEdit, ThePreviewIsRebuiltOnlyAfterAFullUpdate)
{
    double x0 = 0;
    // The failing round comes first. Each round builds its own terrain and x0 then moves on by 30,
    // so the leftovers of one round lie clear of the next.
    for (bool fail : {true, false}) {
        SCOPED_TRACE(fail ? "failed update" : "update");
        const API_Guid low = MakeTerrain(x0, 0, 3, -3.5);
        const API_Guid preview = Attached(LibParts::ContourLines, Entity_ContourLine, low, x0 + 1, 1);
        (void)Attached(LibParts::Painter, Entity_Paint, low, x0 + 5, 5);
        QM_List<API_Element> meshes = ListOf({low});
        // The mesh's skirt is written first; the coloured area's parameters are refused.
        if (fail)
            session.FailNext("ACAPI_Element_ChangeParameters", APIERR_GENERAL, 1);
        TerrainCls tool;
        EXPECT_EQ(tool.Update(meshes), fail ? Err_ObjectModifyCreate : Err_None);
        // After the failed update the old GUID must still be found; after the full update it must
        // be gone, because a replacement is a new element.
        EXPECT_EQ(notifytest::Exists(preview), fail) << "the old preview object is replaced only after success";
        x0 += 30;
    }
}

// ---------------------------------------------------------------------------------------
// Operations offered without a command

TEST_F(TerrainEdit, MoveBackObjectPlacesTheObjectInOneNamedStep)
{
    const API_Guid mesh = MakeTerrain(0);
    API_Guid object = Attached(LibParts::Painter, Entity_Paint, mesh, 5, 5);
    const double level = Read(object).object().level;
    const std::size_t depth = kvhost::UndoDepth();
    // The two numbers are the target position itself: the object goes from (5, 5) to (2, 3).
    // MoveElement, in contrast, takes an offset.
    ASSERT_EQ(TerrainCls::MoveBackObject(&object, 2, 3), NoError);
    const API_Element moved = Read(object);
    EXPECT_NEAR(moved.object().pos.x, 2, kEps);
    EXPECT_NEAR(moved.object().pos.y, 3, kEps);
    EXPECT_NEAR(moved.object().level, level, kEps) << "only the position is marked";
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    EXPECT_EQ(kvhost::UndoStepName(), "Move Terrain Object");

    session.FailNext("ACAPI_Element_ChangeParameters", APIERR_GENERAL);
    EXPECT_EQ(TerrainCls::MoveBackObject(&object, 8, 8), APIERR_GENERAL);
    EXPECT_NEAR(Read(object).object().pos.x, 2, kEps);
    API_Guid missing = APINULLGuid;
    EXPECT_NE(TerrainCls::MoveBackObject(&missing, 1, 1), NoError);
    API_Guid meshGuid = mesh;
    EXPECT_EQ(TerrainCls::MoveBackObject(&meshGuid, 1, 1), APIERR_BADELEMENTTYPE)
        << "a mesh has no object position";
    // Still one step more than at the start: the refused change, the null GUID and the mesh have
    // added none.
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
}

TEST_F(TerrainEdit, MoveElementDragsTheElementSelectedAlone)
{
    const API_Guid mesh = MakeTerrain(0);
    const API_Guid other = Attached(LibParts::Painter, Entity_Paint, mesh, 1, 1);
    API_Guid object = Attached(LibParts::Painter, Entity_Paint, mesh, 5, 5);
    API_Element head = Read(other);
    // Another object is selected beforehand. If MoveElement did not replace this selection, the
    // drag would take that object along.
    ASSERT_TRUE(QM_Selection::SelectPriv(head.header, true));
    const std::size_t count = kvhost::AllElements().size();
    ASSERT_EQ(TerrainCls::MoveElement(&object, 4, -1), NoError);
    const API_Element moved = Read(object);
    // The arguments are an offset: 5 + 4 = 9 in x and 5 - 1 = 4 in y.
    EXPECT_NEAR(moved.object().pos.x, 9, kEps);
    EXPECT_NEAR(moved.object().pos.y, 4, kEps);
    EXPECT_NEAR(Read(other).object().pos.x, 1, kEps) << "the earlier selection is not dragged";
    EXPECT_EQ(kvhost::AllElements().size(), count) << "moved, not copied";
    EXPECT_EQ(kvhost::SelectedGuids(), std::vector<API_Guid>{object});
    EXPECT_EQ(kvhost::UndoStepName(), "Move Object");

    const std::size_t depth = kvhost::UndoDepth();
    session.FailNext("ACAPI_Element_Edit", APIERR_GENERAL);
    EXPECT_EQ(TerrainCls::MoveElement(&object, 4, 4), APIERR_GENERAL);
    EXPECT_NEAR(Read(object).object().pos.x, 9, kEps);
    EXPECT_EQ(kvhost::UndoDepth(), depth);
}

TEST_F(TerrainEdit, UnlinkStopsAtTheFirstRefusalAndRebuilds)
{
    const API_Guid mesh = MakeTerrain(0);
    const std::vector<API_Guid> objects{Attached(LibParts::Painter, Entity_Paint, mesh, 1, 1),
                                        Attached(LibParts::Painter, Entity_Paint, mesh, 3, 1),
                                        Attached(LibParts::Painter, Entity_Paint, mesh, 5, 1)};
    // Reads the element afresh at each call, so it reports the link as the host holds it now and
    // not as the list remembers it.
    auto linked = [](const API_Guid& g) {
        API_Element e = Read(g);
        UserData link;
        return link.IsEntity(Entity_Paint, e.header, false);
    };
    QM_List<API_Element> list = ListOf({objects[0], objects[1], objects[2]});
    API_Element head = Read(objects[2]);
    // Selects the last object, so the empty selection checked later is the work of Unlink.
    ASSERT_TRUE(QM_Selection::SelectPriv(head.header, true));
    const Int32 rebuilds = kvhost::RebuildCount();
    // The 1 lets one call pass: the first object loses its link, the second is refused, and the
    // third is never reached.
    session.FailNext("ACAPI_Element_SetUserData", APIERR_GENERAL, 1);
    bool all = true;
    // The command reports NoError whatever Unlink returns, so the step is kept and the first
    // object stays unlinked. The result is carried out through the captured variable.
    ASSERT_EQ(NoError, kvtest::InCommand([&] {
        all = TerrainCls::Unlink(list);
        return NoError;
    }));
    EXPECT_FALSE(all);
    EXPECT_FALSE(linked(objects[0]));
    EXPECT_TRUE(linked(objects[1]));
    EXPECT_TRUE(linked(objects[2])) << "nothing after the refusal is touched";
    EXPECT_TRUE(kvhost::SelectedGuids().empty());
    // Exactly one rebuild, although the run stopped early.
    EXPECT_EQ(kvhost::RebuildCount(), rebuilds + 1);

    // Only the two objects still linked are passed; with no refusal armed, Unlink now returns
    // true.
    QM_List<API_Element> again = ListOf({objects[1], objects[2]});
    ASSERT_EQ(NoError, kvtest::InCommand([&] {
        all = TerrainCls::Unlink(again);
        return NoError;
    }));
    EXPECT_TRUE(all);
    for (const API_Guid& g : objects)
        EXPECT_FALSE(linked(g));
}
