// Basins after creation: the edit of selected basins, the re-fit to a raised terrain (shrunk,
// removed, kept in place when mirrored and turned, refused when no region continues it), and
// the copies that lose their terrain.
#include "BasinFixtures.h"

#include "Project.h"
#include "QM_Elements.h"
#include "QmText.h"

#include "API/HostErrors.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

using namespace basintest;

// Places basins on bowls whose level lines are known exactly, then alters the terrain, the objects
// or the selection and checks what edit, update and notification write back. Raise lifts the
// terrain and UpdateOf re-fits one basin to it; the outline expected afterwards is the diamond
// whose half-diagonal is the basin's level less the lift. Dialog answers are queued before the
// call that opens the dialog. The tests share gMain's defaults, which SetUp resets, and
// gIsCreating, which must be false again before a notification is to count as the user's.
class BasinAfter : public BasinScenario {
protected:
    // The terrain raised by `by` everywhere.
    void Raise(double by)
    {
        // Starts from the stored element, so repeated raises add up. Only `level` is in the mask,
        // which keeps the other mesh settings out of the change.
        API_Element raised = GetElement(mesh.header.guid);
        raised.mesh().level += by;
        API_Element mask;
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, level);
        ASSERT_EQ(NoError, kvtest::InCommand([&] { return ACAPI_Element_Change(&raised, &mask, nullptr, 0, true); }));
        mesh = GetElement(mesh.header.guid);
    }

    CodeErrs UpdateOf(const API_Guid& g)
    {
        Basin::BasinCls update;
        API_Element e = GetElement(g);
        const CodeErrs code = update.Update(e);
        // Stands for the end of the host's event batch, as in CreateAt.
        gIsCreating = false;
        return code;
    }
};

TEST_F(BasinAfter, EditingSeveralWritesOnlyTheChangedPen)
{
    MakeBowls(2);
    // The bowl centres are x = 0 and x = 8, so (2, 0) lies at height 2 and (9, 0) at |9 - 8| = 1.
    // These are the two levels read back as ZZYZX below.
    ASSERT_EQ(CreateAt(2, 0), Err_None);
    ASSERT_EQ(CreateAt(9, 0), Err_None);
    const std::vector<API_Guid> basins = Basins();
    ASSERT_EQ(basins.size(), 2u);
    // The second carries a fill of its own, which the edit must keep.
    API_Element second = GetElement(basins[1]);
    // The last argument 1 writes the field, where 0 would read it. Field 41 is read back as
    // "retino": 77 has to survive in the second basin while the first keeps 65.
    ASSERT_EQ(NoError, kvtest::InCommand([&] {
        return WithObjectParams<BasinLP>(second, true, [](BasinLP& lp) {
                   short fill = 77;
                   return lp.ShrtPar(fill, 41, 1);
               })
                   ? NoError
                   : APIERR_GENERAL;
    }));
    QM_List<API_Element> list;
    for (const API_Guid& g : basins)
        list.AddData(GetElement(g), -1);
    // Taken after the fill was written, so the difference counts the edit alone: two changed
    // basins, one undo step.
    const std::size_t depth = kvhost::UndoDepth();
    user->Dialog(kBasinCompact).ExpectText(3, "Editing 2 entities").ExpectLong(15, 6).TypeLong(15, 3).OK();
    Basin::BasinCls edit;
    ASSERT_EQ(edit.Edit(list), Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    EXPECT_EQ(RealParam(basins[0], "penna_2D"), 3);
    EXPECT_EQ(RealParam(basins[1], "penna_2D"), 3);
    EXPECT_EQ(RealParam(basins[1], "retino"), 77);
    EXPECT_EQ(RealParam(basins[0], "retino"), 65);
    EXPECT_NEAR(RealParam(basins[0], "ZZYZX"), 2, 1e-9);
    EXPECT_NEAR(RealParam(basins[1], "ZZYZX"), 1, 1e-9);
    EXPECT_EQ(gMain.basinData.pen2D, 6) << "an edit does not change the defaults";
}

TEST_F(BasinAfter, NoChangeWritesNothing)
{
    MakeBowls(1);
    ASSERT_EQ(CreateAt(2, 0), Err_None);
    QM_List<API_Element> list;
    list.AddData(GetElement(Basins()[0]), -1);
    // The host renews modiStamp when an element is modified. Comparing it also catches a write
    // that puts back the same values, which comparing parameters would miss.
    const Int32 stamp = list.handle[0][0].header.modiStamp;
    user->Dialog(kBasinCompact).OK();
    Basin::BasinCls edit;
    ASSERT_EQ(edit.Edit(list), Err_None);
    EXPECT_EQ(GetElement(Basins()[0]).header.modiStamp, stamp);
}

TEST_F(BasinAfter, WithThe3DWindowInFrontOnlyAFailureSkipsTheRebuild)
{
    MakeBowls(1);
    ASSERT_EQ(CreateAt(2, 0), Err_None);
    const API_Guid g = Basins()[0];
    struct Case {
        const char* name;
        std::function<void()> script;
        CodeErrs code;
        bool rebuilt;
    };
    // The cases run in this order on one basin: the first leaves pen 3, the third tries 4 and is
    // refused. A cancelled dialog counts as success and still rebuilds. The last case scripts no
    // dialog, because reading the settings fails before one is opened.
    const Case cases[] = {
        {"changed", [&] { user->Dialog(kBasinCompact).TypeLong(15, 3).OK(); }, Err_None, true},
        {"cancelled", [&] { user->Dialog(kBasinCompact).Cancel(); }, Err_None, true},
        {"change refused",
         [&] {
             user->Dialog(kBasinCompact).TypeLong(15, 4).OK();
             session.FailNext("ACAPI_Element_ChangeParameters", APIERR_GENERAL);
         },
         Err_ObjectModifyCreate, false},
        {"settings unreadable", [&] { session.FailNext("ACAPI_Element_GetMemo", APIERR_GENERAL); },
         Err_ObjectModifyCreate, false},
    };
    for (const Case& c : cases) {
        // The selection is read with the floor plan in front; the 3D window comes up only
        // afterwards, so the edit is what meets it.
        ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));
        QM_List<API_Element> list;
        list.AddData(GetElement(g), -1);
        ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_3DModelID));
        c.script();
        // Cleared last, so that a rebuild found in the journal can only come from the edit.
        session.GetJournal().Clear();
        Basin::BasinCls edit;
        EXPECT_EQ(edit.Edit(list), c.code) << c.name;
        // A failure that the edit did not use up would otherwise strike the next case.
        session.ClearFailures();
        EXPECT_EQ(session.GetJournal().Contains("ACAPI_Automate_Rebuild"), c.rebuilt) << c.name;
        bool threeD = false;
        ASSERT_TRUE(FrontIs3D(threeD));
        EXPECT_TRUE(threeD) << c.name;
    }
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));
    // Pen 3 dates from the first case; the refused 4 has left no trace.
    EXPECT_EQ(RealParam(g, "penna_2D"), 3);
}

TEST_F(BasinAfter, ARaisedTerrainShrinksTheBasinToTheDiamondOfItsLevel)
{
    MakeBowls(1);
    ASSERT_EQ(CreateAt(2.5, 0), Err_None);
    const API_Guid g = Basins()[0];
    const double level = RealParam(g, "ZZYZX");
    const double pen = RealParam(g, "penna_2D");
    Raise(0.5);
    // Read after the raise, which is a command of its own and must not be counted.
    const std::size_t depth = kvhost::UndoDepth();
    ASSERT_EQ(UpdateOf(g), Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1) << "the builder and the re-fit are one step";
    // Counts objects of every kind, so a builder left behind would make it 2.
    EXPECT_EQ(ObjectCount(), 1u);
    // The pick at (2.5, 0) gave level 2.5. With the ground 0.5 higher the level line is |x| + |y|
    // = 2, although the stored level stays 2.5.
    ExpectDiamond(g, 0, level - 0.5);
    EXPECT_EQ(RealParam(g, "ZZYZX"), level);
    EXPECT_EQ(RealParam(g, "penna_2D"), pen);
    EXPECT_EQ(kvtest::Utf8(QM_Element::GetInfoString(GetElement(g))), "BASIN");
    GS::Array<API_Guid> operators;
    ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperators(g, &operators));
    ASSERT_EQ(operators.GetSize(), 1u) << "linked again, once";
    EXPECT_EQ(operators[0], mesh.header.guid);
}

TEST_F(BasinAfter, ATerrainRaisedAboveTheLevelRemovesTheBasinSilently)
{
    MakeBowls(1);
    ASSERT_EQ(CreateAt(2, 0), Err_None);
    const API_Guid g = Basins()[0];
    // The bowl's lowest point is now at 10, far above the level 2, so no region is left to fit.
    // The removal counts as success.
    Raise(10);
    ASSERT_EQ(UpdateOf(g), Err_None);
    EXPECT_TRUE(Basins().empty());
    EXPECT_EQ(ObjectCount(), 0u);
}

TEST_F(BasinAfter, AMirroredTurnedBasinKeepsItsPlace)
{
    MakeBowls(2);
    ASSERT_EQ(CreateAt(10.5, 0), Err_None);
    const API_Guid g = Basins()[0];
    // The same outline in plan, held by a mirrored object turned by 0.7 at (3, -2).
    const auto plan = PlanOutline(g);
    API_Element e = GetElement(g);
    e.object().pos = {3, -2};
    e.object().angle = 0.7;
    e.object().reflected = true;
    QM_List<QM_CoordLong> local;
    const double ca = std::cos(0.7), sa = std::sin(0.7);
    // Inverse of the mapping in PlanOutline: shift by the position, turn back by 0.7, then mirror
    // x. The corner (10.5, 0) becomes (7.5, 2) after the shift and about (-7.02, -3.30) in the
    // object's own system. The status -1 on the last point closes the contour.
    for (std::size_t i = 0; i < plan[0].size(); ++i) {
        const double x = plan[0][i].x - 3, y = plan[0][i].y + 2;
        local.AddData({{-(x * ca + y * sa), y * ca - x * sa}, i + 1 == plan[0].size() ? -1 : 0}, -1);
    }
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, pos);
    ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, angle);
    ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, reflected);
    ASSERT_EQ(NoError, kvtest::InCommand([&] {
        if (GSErrCode err = ACAPI_Element_Change(&e, &mask, nullptr, 0, true))
            return err;
        // Read again after the change, so the parameters are written to the element as now placed.
        API_Element moved = GetElement(g);
        return WithObjectParams<BasinLP>(moved, true, [&](BasinLP& lp) { return lp.perimetrobase(local, 1); })
                   ? NoError
                   : APIERR_GENERAL;
    }));
    // Checks the setup itself: unless the turned object covers the old plan points, the re-fit
    // below would be tested against a wrong outline.
    const auto before = PlanOutline(g);
    ASSERT_EQ(before.size(), 1u);
    for (std::size_t i = 0; i < plan[0].size(); ++i)
        EXPECT_NEAR(before[0][i].x, plan[0][i].x, 1e-9);

    // Two regions below the level now; the one the old outline meets is the second bowl's.
    Raise(0.5);
    ASSERT_EQ(UpdateOf(g), Err_None);
    const API_Element after = GetElement(g);
    EXPECT_TRUE(after.object().reflected);
    EXPECT_DOUBLE_EQ(after.object().angle, 0.7);
    // The outline is mapped through the kept angle and mirroring, so points written in plan
    // coordinates would miss this diamond. Its size is 2.5 - 0.5 = 2.
    ExpectDiamond(g, 8, 2);
}

TEST_F(BasinAfter, NoRegionMeetingTheOldOutlineIsRefusedWithoutABuilderLeft)
{
    // Two bowls leave two regions to choose between, so the choice depends on meeting the old
    // outline.
    MakeBowls(2);
    ASSERT_EQ(CreateAt(10, 0), Err_None);
    const API_Guid g = Basins()[0];
    // The object moved far off: neither bowl's region meets its outline.
    API_Element e = GetElement(g);
    e.object().pos.y += 100;
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, pos);
    ASSERT_EQ(NoError, kvtest::InCommand([&] { return ACAPI_Element_Change(&e, &mask, nullptr, 0, true); }));
    Raise(0.5);
    // Taken after the move and the raise, so a difference could only come from the refused update.
    const auto before = PlanOutline(g);
    EXPECT_EQ(UpdateOf(g), Err_ObjectModifyCreate);
    EXPECT_EQ(ObjectCount(), 1u);
    const auto after = PlanOutline(g);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[0].size(), before[0].size());
}

TEST_F(BasinAfter, ACopyLosesItsTerrainAndTheAddOnsOwnNewObjectsDoNot)
{
    MakeBowls(1);
    ASSERT_EQ(CreateAt(2, 0), Err_None);
    const API_Guid g = Basins()[0];
    QM_List<API_Elem_Head> heads;
    heads.AddData(GetElement(g).header, -1);
    // The original's own header stands in for that of a copy, so all three events act on one basin
    // and their effects are read from the same guid.
    Basin::BasinNotifyCls notify;

    // Made by the add-on itself: left alone; other events pass.
    gIsCreating = true;
    ASSERT_EQ(NoError, kvtest::InCommand([&] { return notify.DoIt(APINotifyElement_New, heads) ? NoError : APIERR_GENERAL; }));
    gIsCreating = false;
    ASSERT_EQ(NoError, kvtest::InCommand([&] { return notify.DoIt(APINotifyElement_Change, heads) ? NoError : APIERR_GENERAL; }));
    EXPECT_EQ(RealParam(g, "IDterrain"), 0);

    ASSERT_EQ(NoError, kvtest::InCommand([&] { return notify.DoIt(APINotifyElement_Copy, heads) ? NoError : APIERR_GENERAL; }));
    // 0 is the value of a basin with its terrain, -1 that of a detached one.
    EXPECT_EQ(RealParam(g, "IDterrain"), -1);
    UserData link;
    API_Element copy = GetElement(g);
    ASSERT_TRUE(link.IsEntity(Entity_Basin, copy.header, false));
    EXPECT_EQ(kvtest::Utf8(link.terrainLink), kvtest::Utf8(GuidText(APINULLGuid)));
}

}  // namespace
