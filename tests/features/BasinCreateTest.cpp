// Basins made at a picked point on bowl terrains: the level and the exact outline, the object's
// parameters, link and record, one undo step, the refused points, and the failures that leave
// neither basin nor builder behind.
#include "BasinFixtures.h"

#include "Journal.h"
#include "ParamFixture.h"
#include "LibParts.h"
#include "QM_Elements.h"
#include "QM_General.h"
#include "QM_Params.h"
#include "QmText.h"

#include "API/HostErrors.h"

#include <string>

namespace {

using namespace basintest;

TEST_F(BasinScenario, APointOnABowlGivesItsLevelAndTheDiamondOfThatLevel)
{
    MakeBowls(1);
    // Read after the terrain is made, so that the difference counts just the steps of the
    // creation.
    const std::size_t depth = kvhost::UndoDepth();
    ASSERT_EQ(CreateAt(2.5, 0), Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1) << "the builder and the basin are one step";

    const std::vector<API_Guid> basins = Basins();
    ASSERT_EQ(basins.size(), 1u);
    EXPECT_EQ(ObjectCount(), 1u) << "the builder is gone";
    const API_Guid g = basins[0];
    // The level is stored in two parameters, one for levels from zero up and one for those below,
    // so their sum is the level whatever its sign. Here it is 2.5 + 0.
    const double level = RealParam(g, "ZZYZX") + RealParam(g, "negative_level");
    EXPECT_NEAR(level, 2.5, 1e-9);
    EXPECT_EQ(RealParam(g, "negative_level"), 0);
    ExpectDiamond(g, 0, level);

    // The object: at the terrain box's lowest corner on the mesh's level, linked and tagged.
    const API_Element e = GetElement(g);
    // The object is anchored at the corner of the terrain's box, not at the picked point (2.5, 0).
    EXPECT_NEAR(e.object().pos.x, -kHalf, 1e-9);
    EXPECT_NEAR(e.object().pos.y, -kHalf, 1e-9);
    EXPECT_DOUBLE_EQ(e.object().level, mesh.mesh().level);
    EXPECT_EQ(e.header.floorInd, mesh.header.floorInd);
    QM_Long basinPart = -1;
    ASSERT_TRUE(QM_General::GetLPIdxFullLib(QM_String(LibPartName(LibParts::Basin)), basinPart, false, QM_String(),
                                            APILib_ObjectID));
    EXPECT_EQ(e.object().libInd, Int32(basinPart));
    EXPECT_EQ(kvtest::Utf8(QM_Element::GetInfoString(e)), "BASIN");
    EXPECT_EQ(RealParam(g, "IDterrain"), 0);
    EXPECT_DOUBLE_EQ(RealParam(g, "original_mesh_level"), mesh.mesh().level);
    EXPECT_EQ(RealParam(g, "penna_2D"), gMain.basinData.pen2D);
    EXPECT_EQ(RealParam(g, "retino"), gMain.basinData.fill);
    EXPECT_EQ(RealParam(g, "show_fill"), 1);
    UserData link;
    API_Element head = e;
    ASSERT_TRUE(link.IsEntity(Entity_Basin, head.header, false));
    EXPECT_EQ(kvtest::Utf8(link.terrainLink), kvtest::Utf8(GuidText(mesh.header.guid)));
    GS::Array<API_Guid> operators;
    ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperators(g, &operators));
    ASSERT_EQ(operators.GetSize(), 1u);
    EXPECT_EQ(operators[0], mesh.header.guid) << "the terrain trims the basin";

    // One undo takes back the basin, and no builder comes back.
    ASSERT_TRUE(kvhost::Undo());
    // Both counts matter: a builder recorded in a step of its own could reappear while the basin
    // is gone.
    EXPECT_TRUE(Basins().empty());
    EXPECT_EQ(ObjectCount(), 0u);
}

TEST_F(BasinScenario, OfTwoBowlsOnlyThePickedOnesRegionIsTaken)
{
    MakeBowls(2);
    // The second bowl is centred at x = 8, so picking x = 10 lies 2 away from its centre and gives
    // level 2. A region taken from the first bowl would be centred at 0.
    ASSERT_EQ(CreateAt(10, 0), Err_None);
    const std::vector<API_Guid> basins = Basins();
    ASSERT_EQ(basins.size(), 1u);
    ExpectDiamond(basins[0], 8, 2);
}

TEST_F(BasinScenario, APointOutsideIsRefusedAndEscapeEndsSilentlyWithTheSettingsKept)
{
    MakeBowls(1);
    // The answers are used in this order: the dialog is confirmed with pen 17, the outside point
    // raises the alert, and the point is asked for again and cancelled.
    user->Dialog(kBasinCompact).TypeLong(15, 17).OK();
    kvhost::Inputs().Point({20, 20, 0});
    user->Alert(1, "Click on a point inside the terrain selected.");
    kvhost::Inputs().Cancel();
    Basin::BasinCls basin;
    API_Element m = GetElement(mesh.header.guid);
    EXPECT_EQ(basin.Create(m), Err_None);
    EXPECT_TRUE(Basins().empty());
    EXPECT_EQ(ObjectCount(), 0u);
    EXPECT_EQ(gMain.basinData.pen2D, 17) << "confirmed settings are the defaults at once";
}

TEST_F(BasinScenario, AFailedPointInputEndsWithItsOwnCode)
{
    MakeBowls(1);
    user->Dialog(kBasinCompact).OK();
    // A failed input is not the same as a cancelled one: Escape ends with Err_None, while a host
    // error is reported as Err_SpecifyPoint.
    session.FailNext("ACAPI_Interface_GetPoint", APIERR_GENERAL);
    Basin::BasinCls basin;
    API_Element m = GetElement(mesh.header.guid);
    EXPECT_EQ(basin.Create(m), Err_SpecifyPoint);
    EXPECT_EQ(ObjectCount(), 0u);
}

TEST_F(BasinScenario, CancelInTheDialogMakesNothingAndKeepsTheDefaults)
{
    MakeBowls(1);
    const Basin::BasinData before = gMain.basinData;
    user->Dialog(kBasinCompact).TypeLong(15, 17).Cancel();
    Basin::BasinCls basin;
    API_Element m = GetElement(mesh.header.guid);
    EXPECT_EQ(basin.Create(m), Err_None);
    EXPECT_TRUE(gMain.basinData == before);
    EXPECT_EQ(ObjectCount(), 0u);
}

TEST_F(BasinScenario, APointAtTheBottomHasNoRegionAndLeavesNoBuilder)
{
    // The picked point is the lowest of the bowl, so nothing lies below its level and there is no
    // outline to build from. The builder had its chance to appear by then, hence the count.
    MakeBowls(1);
    EXPECT_EQ(CreateAt(0, 0), Err_ObjectModifyCreate);
    EXPECT_EQ(ObjectCount(), 0u);
}

TEST_F(BasinScenario, ARefusedElementLeavesNeitherBasinNorBuilder)
{
    MakeBowls(1);
    // Each new element of the creation refused in turn, the basin last of them.
    int refused = 0;
    // The last argument of FailNext is how many creations are let through first: 0 refuses the
    // first, 1 the second. Once it reaches the number of creations nothing is refused, CreateAt
    // succeeds and the loop ends. With two creations `refused` stops at 2. The bound of 50 keeps a
    // creation that never succeeds from looping for ever.
    for (; refused < 50; ++refused) {
        session.FailNext("ACAPI_Element_Create", APIERR_GENERAL, refused);
        const CodeErrs code = CreateAt(2, 0);
        // On the pass that succeeds the failure was never used up; left pending, it would hit some
        // later creation.
        session.ClearFailures();
        if (code == Err_None)
            break;
        EXPECT_EQ(code, Err_ObjectModifyCreate) << refused;
        EXPECT_EQ(ObjectCount(), 0u) << refused;
    }
    EXPECT_GE(refused, 2) << "the builder and the basin at least";
    // Exactly one basin, from the last pass: the refused ones before it added nothing to the same
    // project.
    EXPECT_EQ(Basins().size(), 1u);
    EXPECT_EQ(ObjectCount(), 1u);
}

TEST_F(BasinScenario, WithoutTheTerrainsStoryNothingIsMade)
{
    MakeBowls(1);
    // The story settings refused: no level for the objects, so none is placed.
    session.FailNext("ACAPI_Environment_GetStorySettings", APIERR_GENERAL);
    EXPECT_EQ(CreateAt(2, 0), Err_ObjectModifyCreate);
    EXPECT_EQ(ObjectCount(), 0u);
}

TEST_F(BasinScenario, TheBuilderCarriesTheTerrainsBoxMacroAndLevel)
{
    MakeBowls(1);
    Basin::BasinCls basin;
    API_Element m = GetElement(mesh.header.guid);
    // Goes through the steps of a creation by hand, to look at the builder while it still exists.
    // This call comes first because it fills the box and the skirt level that the builder is made
    // from and that are compared below.
    ASSERT_TRUE(basin.FillTerrainData(m, true));
    ASSERT_TRUE(QM_General::GetLPIdxFullLib(QM_String(LibPartName(LibParts::BasinBuilder)), basin.libInd, false,
                                            QM_String(), APILib_ObjectID));
    // Slot 10 of the record holds the level; it comes back below as the builder's "livello".
    basin.data.SetDbl(10, 2.5);
    QM_String macro("CLmacro");
    // Elements are made inside a command here. The wrapper expects an error code, so the bool
    // result is turned into one.
    ASSERT_EQ(NoError, kvtest::InCommand([&] {
        return basin.CreateWithMacro(macro, 0, 0, nullptr, nullptr) ? NoError : APIERR_GENERAL;
    }));
    // The flag is global and is cleared by hand, so that it does not stay set for later tests.
    gIsCreating = false;
    const API_Guid g = basin.builder.header.guid;
    ASSERT_NE(g, APINULLGuid);
    const API_Element e = GetElement(g);
    EXPECT_EQ(e.object().libInd, Int32(basin.libInd));
    EXPECT_DOUBLE_EQ(e.object().pos.x, basin.terrainBox.xMin);
    EXPECT_DOUBLE_EQ(e.object().pos.y, basin.terrainBox.yMin);
    // The ratios carry the real size, the full width of the terrain from -kHalf to kHalf, and must
    // agree with A and B below.
    EXPECT_DOUBLE_EQ(e.object().xRatio, 2 * kHalf);
    EXPECT_DOUBLE_EQ(e.object().yRatio, 2 * kHalf);
    EXPECT_EQ(kvtest::Utf8(QM_Element::GetInfoString(e)), "Korvane");
    API_ElementMemo memo{};
    ASSERT_EQ(NoError, ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars));
    QM_Params p;
    p.Bind(memo.params);
    EXPECT_EQ(kvtest::Utf8(p.GetTextParam(QM_String("macro_name"))), "CLmacro");
    EXPECT_DOUBLE_EQ(p.GetRealParam("A"), 2 * kHalf);
    EXPECT_DOUBLE_EQ(p.GetRealParam("B"), 2 * kHalf);
    EXPECT_DOUBLE_EQ(p.GetRealParam("quota_minima"), basin.terrainBox.zMin);
    EXPECT_DOUBLE_EQ(p.GetRealParam("quota_massima"), basin.terrainBox.zMax);
    EXPECT_DOUBLE_EQ(p.GetRealParam("livello"), 2.5);
    EXPECT_DOUBLE_EQ(p.GetRealParam("mesh_level"), m.mesh().level);
    EXPECT_DOUBLE_EQ(p.GetRealParam("mesh_skirt"), basin.skirtLevel);
    EXPECT_EQ(p.GetRealParam("IDterrain"), 0);
    // Unbound before the memo is freed, so that `p` does not keep a handle to released memory.
    p.Bind(nullptr);
    ACAPI_DisposeElemMemoHdls(&memo);
}

TEST_F(BasinScenario, TheLevelSplitsBetweenItsTwoParameters)
{
    // A level goes whole into one parameter and the other becomes 0. For example, -2.5 gives ZZYZX
    // 0 and negative_level -2.5, while 3 gives 3 and 0. A tiny negative counts as zero or above:
    // -5e-8 stays in ZZYZX, -1e-7 already moves to negative_level.
    struct Case {
        double level, zzyzx, negative;
    };
    const Case cases[] = {{-2.5, 0, -2.5}, {-1e-7, 0, -1e-7}, {0, 0, 0}, {-0.00000005, -0.00000005, 0}, {3, 3, 0}};
    for (const Case& c : cases) {
        Basin::BasinData rec;
        rec.Default();
        rec.SetDbl(10, c.level);
        // ZZYZX starts at 1, a value that no case expects, so a parameter left unwritten is
        // noticed.
        API_AddParType** params = kvtest::MakeParams(
            {kvtest::Real("ZZYZX", 1), kvtest::Real("negative_level", 0), kvtest::Real("penna3D", 0),
             kvtest::Real("level_material", 0), kvtest::Real("retino", 0), kvtest::Real("penna_fill", 0),
             kvtest::Real("penna_bkg_fill", 0), kvtest::Real("penna_2D", 0), kvtest::Real("show_fill", 0)});
        BasinLP lp;
        lp.Bind(params);
        // With 1 the record is written into the parameters; with 0, below, the parameters are read
        // back into a record.
        ASSERT_TRUE(lp.Data(rec, 1));
        EXPECT_EQ(lp.params.GetRealParam("ZZYZX"), c.zzyzx) << c.level;
        EXPECT_EQ(lp.params.GetRealParam("negative_level"), c.negative) << c.level;
        // A separate record, so the level compared can come only from the parameters and not from
        // `rec`.
        Basin::BasinData back;
        ASSERT_TRUE(lp.Data(back, 0));
        EXPECT_DOUBLE_EQ(back.GetDbl(10), c.level);
        // The parameters belong to the test and not to `lp`, which has to let go of them before
        // they are disposed of.
        lp.Bind(nullptr);
        EXPECT_EQ(NoError, ACAPI_DisposeAddParHdl(&params));
    }
}

}  // namespace
