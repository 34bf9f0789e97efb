// The edit of selected plateaus (only changed fields written, the slope and its direction only
// where every plateau has them) and the re-fit of a plateau after a terrain change.
#include "PlateauFixtures.h"

#include "QM_BuildVariant.h"

#include <map>

namespace {

using namespace plateautest;

class PlateauEdit : public PlateauScenario {
protected:
    // One plateau from a 4 by 4 fill at (x, -9), sloped along `direction` degrees when asked.
    void Make(double x, bool sloped, double direction)
    {
        gMain.diggingData.type = sloped ? 1 : 0;
        user->Dialog(kPlateauCompact).OK();
        if (sloped)
            kvhost::Inputs().Point({x, -9, 0}).Line(
                {x + std::cos(direction * kQM_Pi / 180), -9 + std::sin(direction * kQM_Pi / 180), 0});
        DiggingCls plateau;
        API_Element f = Get(Rectangle(x, -9, x + 4, -5));
        ASSERT_EQ(plateau.CreateFromHatch(f, mesh), Err_None);
        gIsCreating = false;
    }

    // The result objects, ordered by their position.
    QM_List<API_Element> Selection()
    {
        std::map<double, API_Guid> byX;
        for (const API_Guid& g : Plateaus().result)
            byX[Get(g).object().pos.x] = g;
        QM_List<API_Element> out;
        for (const auto& [x, g] : byX)
            out.AddData(Get(g), -1);
        return out;
    }

    // Every object of the plateau at x (its cut, fill and result).
    std::vector<API_Guid> Trio(double x)
    {
        std::vector<API_Guid> out;
        const RoadObjects p = Plateaus();
        for (const auto* role : {&p.cut, &p.fill, &p.result})
            for (const API_Guid& g : *role)
                if (std::fabs(Get(g).object().pos.x - x) < 1e-9)
                    out.push_back(g);
        EXPECT_EQ(out.size(), 3u);
        return out;
    }
};

TEST_F(PlateauEdit, MixedKindsGetTheChangedFieldsButNeitherSlopeNorDirection)
{
    MakeTerrain(false);
    Make(-4, false, 0);
    Make(2, true, 30);
    QM_List<API_Element> selected = Selection();
    user->Dialog(kPlateauCompact)
        .ExpectEnabled(kSlopedBox, false)
        .ExpectEnabled(kSlopeItem, false)
        .TypeReal(kLevelItem, 11)
        .OK();
    DiggingCls plateau;
    ASSERT_EQ(plateau.Edit(selected), Err_None);
    for (double x : {-4.0, 2.0})
        for (const API_Guid& g : Trio(x)) {
            EXPECT_DOUBLE_EQ(Real(g, "livello"), 11);
            EXPECT_EQ(Get(g).object().libInd, Get(Trio(x)[0]).object().libInd) << "the kind stays";
        }
    for (const API_Guid& g : Trio(2)) {
        EXPECT_NEAR(Real(g, "slope"), 5 * kQM_Pi / 180, 1e-12);
        EXPECT_NEAR(Real(g, "slope_direction"), kQM_Pi / 6, 1e-12);
    }
}

TEST_F(PlateauEdit, SlopedOnesKeepTheirOwnDirectionUnlessANewOneIsTyped)
{
    MakeTerrain(false);
    Make(-4, true, 30);
    Make(2, true, 60);
    QM_List<API_Element> selected = Selection();
    // The level changed, the direction untouched: each keeps its own.
    kvhost::DialogSteps& compact = user->Dialog(kPlateauCompact).TypeReal(kLevelItem, 11);
    if (kv::kCompactDialogsOnly) {
        compact.OK();
    } else {
        compact.Switch(kPlateauCompactSwitch);
        user->Dialog(kPlateauExtended).ExpectReal(kDirectionItem, 30, 1e-9).OK();
    }
    DiggingCls plateau;
    ASSERT_EQ(plateau.Edit(selected), Err_None);
    for (const API_Guid& g : Trio(-4))
        EXPECT_NEAR(Real(g, "slope_direction"), kQM_Pi / 6, 1e-12);
    for (const API_Guid& g : Trio(2)) {
        EXPECT_NEAR(Real(g, "slope_direction"), kQM_Pi / 3, 1e-12);
        EXPECT_DOUBLE_EQ(Real(g, "livello"), 11);
    }
    if (kv::kCompactDialogsOnly)
        return;  // no layout shows the direction
    // From 30 to 45 degrees: written to every object.
    selected = Selection();
    user->Dialog(kPlateauCompact).Switch(kPlateauCompactSwitch);
    user->Dialog(kPlateauExtended).TypeReal(kDirectionItem, 45).OK();
    DiggingCls again;
    ASSERT_EQ(again.Edit(selected), Err_None);
    for (double x : {-4.0, 2.0})
        for (const API_Guid& g : Trio(x)) {
            EXPECT_NEAR(Real(g, "slope_direction"), kQM_Pi / 4, 1e-12);
            EXPECT_DOUBLE_EQ(Real(g, "livello"), 11);
        }
}

TEST_F(PlateauEdit, NoChangeWritesNothing)
{
    MakeTerrain(false);
    Make(-4, true, 30);
    QM_List<API_Element> selected = Selection();
    user->Dialog(kPlateauCompact).OK();
    session.GetJournal().Clear();
    DiggingCls plateau;
    ASSERT_EQ(plateau.Edit(selected), Err_None);
    EXPECT_EQ(session.GetJournal().Count("ACAPI_Element_ChangeParameters"), 0u);
}

TEST_F(PlateauEdit, TheUpdateRewritesOnlyTheTerrainData)
{
    MakeTerrain(false);
    Make(-4, true, 30);
    const API_Guid result = Selection().count == 1 ? Plateaus().result[0] : APINULLGuid;
    const std::vector<QM_Coord3DLong> outline = Outline(result);
    const double level = Real(result, "livello"), direction = Real(result, "slope_direction");
    RaiseTerrain(2);
    const std::size_t depth = kvhost::UndoDepth();
    DiggingCls plateau;
    API_Element r = Get(result);
    ASSERT_EQ(plateau.Update(r), Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    for (const API_Guid& g : Trio(-4)) {
        EXPECT_DOUBLE_EQ(Real(g, "original_mesh_level"), mesh.mesh().level + 2);
        EXPECT_DOUBLE_EQ(Real(g, "livello"), level);
        EXPECT_DOUBLE_EQ(Real(g, "slope_direction"), direction);
        const std::vector<QM_Coord3DLong> now = Outline(g);
        ASSERT_EQ(now.size(), outline.size());
        for (std::size_t i = 0; i < now.size(); ++i)
            EXPECT_EQ(now[i].coord.z, outline[i].coord.z) << "the heights of the creation stay";
    }
}

}  // namespace

namespace {

// The terrain raised by 2, then left without a model while the plateau operates on it: the
// update gives 43 and is taken back whole.
TEST_F(PlateauEdit, ATerrainLeftWithoutAModelTakesTheUpdateBack)
{
    MakeTerrain(false);
    Make(-4, true, 30);
    const API_Guid result = Selection().count == 1 ? Plateaus().result[0] : APINULLGuid;
    RaiseTerrain(2);
    const std::size_t depth = kvhost::UndoDepth(), elements = kvhost::AllElements().size();
    kvhost::FailOperationsOn(mesh.header.guid);
    DiggingCls plateau;
    API_Element r = Get(result);
    EXPECT_EQ(plateau.Update(r), Err_ObjectModifyCreate);
    EXPECT_EQ(kvhost::UndoDepth(), depth);
    EXPECT_EQ(kvhost::AllElements().size(), elements);
    for (const API_Guid& g : Trio(-4))
        EXPECT_DOUBLE_EQ(Real(g, "original_mesh_level"), mesh.mesh().level) << "the old terrain data stay";
}

}  // namespace

namespace {

// New settings on plateaus whose terrain the host then cannot model: 43, and the whole edit is
// taken back, the plateau edited before the check keeping its level too.
TEST_F(PlateauEdit, ASettingsEditThatLeavesTheTerrainWithoutAModelIsTakenBack)
{
    MakeTerrain(false);
    Make(-4, false, 0);
    Make(2, true, 30);
    QM_List<API_Element> selected = Selection();
    const double level = Real(Trio(-4)[0], "livello");
    const std::size_t depth = kvhost::UndoDepth(), elements = kvhost::AllElements().size();
    kvhost::FailOperationsOn(mesh.header.guid);
    user->Dialog(kPlateauCompact).TypeReal(kLevelItem, level + 1).OK();
    DiggingCls plateau;
    EXPECT_EQ(plateau.Edit(selected), Err_ObjectModifyCreate);
    EXPECT_EQ(kvhost::UndoDepth(), depth);
    EXPECT_EQ(kvhost::AllElements().size(), elements);
    for (double x : {-4.0, 2.0})
        for (const API_Guid& g : Trio(x))
            EXPECT_DOUBLE_EQ(Real(g, "livello"), level) << "the old level stays";
}

}  // namespace
