// The volumes command on planar terrains, where each feature's cut and fill are known in closed
// form: the rows of the contour-line object's table, the operators that give no row, the
// refusals, and the copy of the terrain that is never left behind.
#include "Calculation.h"

#include "../features/PlateauFixtures.h"
#include "../features/RoadFixtures.h"

#include "Main.h"
#include "ObjectLP.h"
#include "SideWalk.h"

#include "../core/MeshFixtures.h"
#include "Project.h"
#include "ScriptInput.h"

#include "API/Database.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace plateautest;

constexpr double kDegree = 3.14159265358979323846 / 180;
constexpr short kSidewalkCompact = 32552;

struct Row {
    double cut, fill;
    std::string feature, terrain;
};

std::size_t Meshes()
{
    GS::Array<API_Guid> meshes;
    EXPECT_EQ(NoError, ACAPI_Element_GetElemList(API_MeshID, &meshes));
    return meshes.GetSize();
}

// The volume table of the terrain's contour-line object.
std::vector<Row> Table()
{
    std::vector<Row> out;
    const std::vector<API_Guid> objects = ContourObjects();
    EXPECT_EQ(objects.size(), 1u);
    if (objects.empty())
        return out;
    API_ElementMemo memo{};
    EXPECT_EQ(NoError, ACAPI_Element_GetMemo(objects[0], &memo, APIMemoMask_AddPars));
    ContourLineLP lp;
    lp.Bind(memo.params);
    QM_List<CalculationVolume> table;
    EXPECT_TRUE(lp.Volumes(table, 0));
    lp.Bind(nullptr);
    ACAPI_DisposeElemMemoHdls(&memo);
    for (QM_Long i = 0; i < table.count; ++i) {
        const CalculationVolume& v = (*table.handle)[i];
        out.push_back({v.values[0], v.values[1], kvtest::Utf8(v.text), v.name});
    }
    return out;
}

void ExpectRelative(double actual, double expected, const std::string& what)
{
    EXPECT_NEAR(actual, expected, 1e-6 * std::max(1.0, std::fabs(expected))) << what;
}

class Volumes : public PlateauScenario {
protected:
    void SetUp() override
    {
        PlateauScenario::SetUp();
        gMain.diggingData.cutExtension = 0;
        gMain.diggingData.fillExtension = 0;
    }

    // A plain plateau at `level` over the rectangle, made through its dialog.
    void Plateau(double x0, double y0, double x1, double y1, double level)
    {
        const API_Guid fill = Rectangle(x0, y0, x1, y1);
        user->Dialog(kPlateauCompact).TypeReal(kLevelItem, level).OK();
        DiggingCls plateau;
        API_Element f = Get(fill);
        ASSERT_EQ(plateau.CreateFromHatch(f, mesh), Err_None);
        gIsCreating = false;
        mesh = Get(mesh.header.guid);
    }

    // The command as the palette runs it: one undo step, no copy of the terrain left.
    void Calculate()
    {
        const std::size_t meshes = Meshes(), depth = kvhost::UndoDepth();
        gMain.Calculation();
        gIsCreating = false;
        EXPECT_EQ(kvhost::UndoDepth(), depth + 1) << "the measuring and the new table are one step";
        EXPECT_EQ(Meshes(), meshes) << "the copy of the terrain is gone";
    }

    // The project's one terrain, read again.
    API_Element& Terrain()
    {
        mesh = Get(mesh.header.guid);
        return mesh;
    }
};

// Terrain z = g x + c, a plateau over [0, a] x [0, b] at level h with no slopes: the terrain is
// cut where it lies above h (x > x0) and filled below, x0 = (h - c) / g.
TEST_F(Volumes, APlateauOnAnInclinedPlaneCutsAndFillsEitherSideOfItsLevelLine)
{
    const double g = 0.2, c = 10, a = 10, b = 6, h = 11, x0 = (h - c) / g;
    MakeTerrain(true, {g, 0, c});
    Plateau(0, 0, a, b, h);
    Calculate();
    const std::vector<Row> rows = Table();
    ASSERT_EQ(rows.size(), 1u);
    ExpectRelative(rows[0].cut, -b * g * (a - x0) * (a - x0) / 2, "cut");
    ExpectRelative(rows[0].fill, b * g * x0 * x0 / 2, "fill");
    EXPECT_EQ(rows[0].terrain, kvtest::Utf8(QM_Element::GetInfoString(Terrain())).substr(0, 15));
}

// Level ground, the plateau d above it with fill slopes at 45 degrees: the slopes reach the
// ground at r = d, the square corners add four pyramids.
TEST_F(Volumes, FillSlopesOnLevelGroundAddTheirBandsAndCorners)
{
    const double c = 10, a = 8, b = 5, d = 1.5, r = d / std::tan(45 * kDegree);
    gMain.diggingData.fillAngle = 45 * kDegree;
    gMain.diggingData.fillExtension = 2 * r;
    MakeTerrain(true, {0, 0, c});
    Plateau(0, 0, a, b, c + d);
    CalculationCls calculation;
    ASSERT_EQ(calculation.Compute(Terrain()), Err_None);
    gIsCreating = false;
    ASSERT_EQ(calculation.volumes.count, 1);
    const CalculationVolume& v = (*calculation.volumes.handle)[0];
    ExpectRelative(v.values[0], 0, "cut");
    const double fill = a * b * d + (a + b) * d * r + 4.0 / 3.0 * d * r * r;
    ExpectRelative(v.values[1], fill, "fill");
    ExpectRelative(v.values[2], fill, "net");
    const std::vector<Row> rows = Table();
    ASSERT_EQ(rows.size(), 1u);
    ExpectRelative(rows[0].fill, fill, "the table's fill");
}

// Level ground, a road of length L and width w lowered by d: the pavement's cut and the two
// cut slopes rising at their own angles to the ground.
TEST_F(Volumes, ALoweredRoadCutsItsPavementAndBothSlopes)
{
    const double c = 10, length = 10, w = 4, d = 0.5, left = 45 * kDegree, right = 60 * kDegree;
    gMain.roadData.leftCutAngle = left;
    gMain.roadData.rightCutAngle = right;
    gMain.roadData.cutExtension = 3;
    gMain.roadData.fillExtension = 3;
    MakeTerrain(true, {0, 0, c});
    ASSERT_EQ(RoadAlong(MakePolyline({{0, 0}, {length, 0}}), w, 2), Err_None);
    const RoadObjects road = Roads();
    ASSERT_EQ(road.cut.size(), 1u);
    // The user lowers the cut; the road's handler takes its fill along.
    const double fillLevel = Get(road.fill[0]).object().level;
    API_Element e = Get(road.cut[0]), mask{};
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, level);
    e.object().level -= d;
    ASSERT_EQ(NoError, kvtest::InCommand([&] { return ACAPI_Element_Change(&e, &mask, nullptr, 0, true); }));
    ASSERT_NEAR(Get(road.fill[0]).object().level, fillLevel - d, 1e-12);
    Calculate();
    const std::vector<Row> rows = Table();
    ASSERT_EQ(rows.size(), 1u);
    ExpectRelative(rows[0].cut, -length * (w * d + d * d / (2 * std::tan(left)) + d * d / (2 * std::tan(right))),
                   "cut");
    ExpectRelative(rows[0].fill, 0, "fill");
}

// A sidewalk of length L and width W levelled at its lower edge on z = s y: its band cuts the
// rising terrain down to that edge.
TEST_F(Volumes, ASidewalkAcrossARisingPlaneCutsToItsLowerEdge)
{
    const double s = 0.2, length = 10, width = 3;
    MakeTerrain(true, {0, -s, 0});
    SideWalkCls fresh;
    gMain.sideWalkData = fresh.data;
    const API_Guid fill = coretest::MakeFill({{0, 0}, {length, 0}, {length, -width}, {0, -width}, {0, 0}});
    user->Dialog(kSidewalkCompact).OK();
    kvhost::Inputs().Point({0, -1, 0}).Point({length, -1, 0});
    SideWalkCls walk;
    API_Element f = Get(fill);
    ASSERT_EQ(walk.CreateFromHatch(f, mesh), Err_None);
    gIsCreating = false;
    Calculate();
    const std::vector<Row> rows = Table();
    ASSERT_EQ(rows.size(), 1u);
    ExpectRelative(rows[0].cut, -length * s * width * width / 2, "cut");
    ExpectRelative(rows[0].fill, 0, "fill");
}

// Two plateaus of one command share one link time: each is measured with its own two
// operators, the later one first.
TEST_F(Volumes, TwoPlateausOfOneCommandEachGetTheirOwnRow)
{
    const double g = 0.2, c = 10, h = 11, b = 6;
    MakeTerrain(true, {g, 0, c});
    const API_Guid first = Rectangle(0, 0, 4, b), second = Rectangle(6, 0, 9, b);
    user->Dialog(kPlateauCompact).TypeReal(kLevelItem, h).OK();
    QM_List<API_Element> fills;
    fills.AddData(Get(first), -1);
    fills.AddData(Get(second), -1);
    DiggingCls plateau;
    ASSERT_EQ(plateau.CreateFromHatches(fills, mesh), Err_None);
    gIsCreating = false;
    GS::Array<API_Guid> ops;
    ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperators(Terrain().header.guid, &ops));
    ASSERT_EQ(ops.GetSize(), 4u);
    UInt32 time0 = 0, last = 0;
    ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetTime(mesh.header.guid, ops[0], &time0, &last));
    for (UInt32 k = 1; k < ops.GetSize(); ++k) {
        UInt32 time = 0, sub = 0;
        ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetTime(mesh.header.guid, ops[k], &time, &sub));
        EXPECT_EQ(time, time0) << "one command, one time";
        EXPECT_GT(sub, last);
        last = sub;
    }
    Calculate();
    const std::vector<Row> rows = Table();
    ASSERT_EQ(rows.size(), 2u);
    // Over [6, 9] the plane lies above 11 and is cut; over [0, 4] below and is filled.
    ExpectRelative(rows[0].cut, -b * (0.1 * (81 - 36) - 3), "second plateau's cut");
    ExpectRelative(rows[0].fill, 0, "second plateau's fill");
    ExpectRelative(rows[1].cut, 0, "first plateau's cut");
    ExpectRelative(rows[1].fill, b * (4 - 0.1 * 16), "first plateau's fill");
}

// The user's own operator after the plateau gives no row and is taken away before the
// plateau is measured; an operator deleted behind the terrain's back loses its link first.
TEST_F(Volumes, OtherOperatorsGiveNoRowAndDeadLinksGoFirst)
{
    const double g = 0.2, c = 10, a = 10, b = 6, h = 11, x0 = (h - c) / g;
    MakeTerrain(true, {g, 0, c});
    Plateau(0, 0, a, b, h);
    const API_Guid square = meshtest::MakeSquareOperator("KV3_TEST_BOX", 2, 1, 4, 9);
    const API_Guid gone = meshtest::MakeSquareOperator("KV3_TEST_BOX_2", 12, 1, 2, 9);
    ASSERT_EQ(NoError, kvtest::InCommand([&] {
        GSErrCode err = ACAPI_Element_SolidLink_Create(mesh.header.guid, square, APISolid_SubstUp, 1);
        return err != NoError ? err : ACAPI_Element_SolidLink_Create(mesh.header.guid, gone, APISolid_SubstUp, 1);
    }));
    ASSERT_EQ(NoError, kvhost::UserDeleteKeepingLinks({gone}));
    GS::Array<API_Guid> ops;
    ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperators(Terrain().header.guid, &ops));
    ASSERT_EQ(ops.GetSize(), 4u) << "the deleted operator's link is still there";

    Calculate();
    ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperators(mesh.header.guid, &ops));
    ASSERT_EQ(ops.GetSize(), 3u);
    for (const API_Guid& g2 : ops)
        EXPECT_NE(g2, gone);
    const std::vector<Row> rows = Table();
    ASSERT_EQ(rows.size(), 1u);
    ExpectRelative(rows[0].cut, -b * g * (a - x0) * (a - x0) / 2, "cut without the square");
    ExpectRelative(rows[0].fill, b * g * x0 * x0 / 2, "fill without the square");
}

// A feature whose second operator is not there (the user unlinked it): the row holds what the
// first one did, and the operator before it is not taken for its partner.
TEST_F(Volumes, AFeatureWithOneOperatorLeftMeasuresThatOne)
{
    const double g = 0.2, c = 10, a = 10, b = 6, h = 11, x0 = (h - c) / g;
    MakeTerrain(true, {g, 0, c});
    const API_Guid square = meshtest::MakeSquareOperator("KV3_TEST_BOX", 12, 1, 2, 9);
    ASSERT_EQ(NoError, kvtest::InCommand([&] {
        return ACAPI_Element_SolidLink_Create(mesh.header.guid, square, APISolid_SubstUp, 1);
    }));
    Plateau(0, 0, a, b, h);
    const RoadObjects p = Plateaus();
    ASSERT_EQ(p.fill.size(), 1u);
    ASSERT_EQ(NoError, kvtest::InCommand([&] { return ACAPI_Element_SolidLink_Remove(mesh.header.guid, p.fill[0]); }));
    CalculationCls calculation;
    ASSERT_EQ(calculation.Compute(Terrain()), Err_None);
    gIsCreating = false;
    ASSERT_EQ(calculation.volumes.count, 1);
    const CalculationVolume& v = (*calculation.volumes.handle)[0];
    // The cut alone, counted as removed first: V0 - V1; nothing more is taken away.
    ExpectRelative(v.values[1], -b * g * (a - x0) * (a - x0) / 2, "the cut's part");
    ExpectRelative(v.values[0], 0, "no second operator");
}

TEST_F(Volumes, WithoutOperatorsTheTableHoldsOneRowOfZeros)
{
    MakeTerrain(true, {0.2, 0, 10});
    Calculate();
    const std::vector<Row> rows = Table();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cut, 0);
    EXPECT_EQ(rows[0].fill, 0);
    EXPECT_EQ(rows[0].feature, "");
}

TEST_F(Volumes, WithoutATerrainTheCommandSaysSo)
{
    user->Alert(1, "Command is applied when you have a terrain!");
    const std::size_t depth = kvhost::UndoDepth();
    gMain.Calculation();
    EXPECT_EQ(kvhost::UndoDepth(), depth);
}

// Each refusal inside the measuring: the calculation error, no table written, no copy left.
TEST_F(Volumes, EachRefusalGivesTheCalculationErrorAndLeavesNoCopy)
{
    MakeTerrain(true, {0.2, 0, 10});
    Plateau(0, 0, 10, 6, 11);
    const std::vector<API_Guid> contours = ContourObjects();
    const std::size_t meshes = Meshes();
    GS::Array<API_Guid> before;
    ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperators(mesh.header.guid, &before));
    struct Case {
        const char* service;
        int skip;  // calls of the service let through first
        GSErrCode code;
    };
    // The general error of the operator list only means that there are none.
    const Case cases[] = {{"ACAPI_Element_SolidLink_GetOperators", 0, APIERR_BADID},
                          {"ACAPI_Element_SolidLink_GetTime", 1, APIERR_GENERAL},
                          {"ACAPI_Element_SolidLink_GetOperation", 0, APIERR_GENERAL},
                          {"ACAPI_Element_SolidLink_GetFlags", 1, APIERR_GENERAL},
                          {"ACAPI_Element_GetMemo", 2, APIERR_GENERAL},
                          {"ACAPI_Element_Create", 0, APIERR_GENERAL},
                          {"ACAPI_Element_SolidLink_Create", 1, APIERR_GENERAL},
                          {"ACAPI_Element_GetQuantities", 0, APIERR_GENERAL},
                          {"ACAPI_Element_GetQuantities", 2, APIERR_GENERAL},
                          {"ACAPI_Element_SolidLink_Remove", 1, APIERR_GENERAL},
                          {"ACAPI_Element_Delete", 0, APIERR_GENERAL},
                          {"ACAPI_CallUndoableCommand", 0, APIERR_GENERAL}};
    for (const Case& k : cases) {
        const std::string what = std::string(k.service) + " after " + std::to_string(k.skip);
        session.FailNext(k.service, k.code, k.skip);
        CalculationCls calculation;
        EXPECT_EQ(calculation.Compute(Terrain()), Err_Calculation) << what;
        session.ClearFailures();
        gIsCreating = false;
        EXPECT_EQ(Meshes(), meshes) << what;
        EXPECT_EQ(ContourObjects(), contours) << what << ": no new table";
        GS::Array<API_Guid> after;
        ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperators(mesh.header.guid, &after));
        EXPECT_TRUE(after == before) << what;
    }
}

}  // namespace
