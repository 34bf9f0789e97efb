// Sidewalks from a fill between two of its sides: the settings pair, the side picks, the
// band levelled across from its left edge, and the edit of selected sidewalks.
#include "SideWalk.h"
#include "DialogsSidewalk.h"
#include "RoadFixtures.h"

#include "../core/CoreFixtures.h"

#include "DialogModel.h"
#include "LayoutPictures.h"
#include "QM_BuildVariant.h"
#include "ScriptInput.h"

#include "API/Database.h"
#include "API/Model3D.h"

namespace {

using namespace roadtest;

constexpr short kSidewalkCompact = 32552;
constexpr short kSidewalkExtended = 32515;
constexpr short kCSwitch = 28;
constexpr short kCTerrainMaterial = 14;
constexpr short kEWidth = 8;
constexpr short kEShow2D = 21;
constexpr short kEPen2DNumber = 23;
constexpr short kECut = 16, kESurface = 15, kEFill = 17, kEMaterialLink = 18;
constexpr double kSlope = 0.2;

double MeshVolume(const API_Guid& mesh)
{
    API_QuantityPar par{1e-5};
    API_ElementQuantity q{}, mask{};
    ACAPI_ELEMENT_QUANTITY_MASK_CLEAR(mask);
    ACAPI_ELEMENT_QUANTITY_MASK_SET(mask, mesh, volume);
    EXPECT_EQ(NoError, ACAPI_Element_GetQuantities(mesh, &par, &q, &mask));
    return q.mesh.volume;
}

RoadObjects Sidewalks()
{
    RoadObjects out;
    for (const API_Guid& g : kvhost::AllElements()) {
        API_Element e{};
        e.header.guid = g;
        if (ACAPI_Element_Get(&e) != NoError || e.header.typeID != API_ObjectID)
            continue;
        UserData link;
        if (!link.IsEntity(Entity_SideWalk, e.header, false))
            continue;
        const std::string role = Role(g);
        (role == "cut" ? out.cut : role == "fill" ? out.fill : out.result).push_back(g);
    }
    return out;
}

// Both edges an object carries, in plan coordinates.
RoadGeometry EdgesOf(const API_Guid& g)
{
    RoadGeometry out;
    const API_Element e = Get(g);
    API_ElementMemo memo{};
    EXPECT_EQ(NoError, ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars));
    SideWalkLP lp;
    lp.Bind(memo.params);
    QM_List<QM_Coord3DLong> l, r;
    EXPECT_TRUE(lp.perimetrobaseSX(l, 0));
    EXPECT_TRUE(lp.perimetrobaseDX(r, 0));
    lp.Bind(nullptr);
    ACAPI_DisposeElemMemoHdls(&memo);
    for (QM_Long i = 0; i < l.count; ++i)
        out.left.push_back({RoadToPlan(e.object(), (*l.handle)[i].coord), (*l.handle)[i].status});
    for (QM_Long i = 0; i < r.count; ++i)
        out.right.push_back({RoadToPlan(e.object(), (*r.handle)[i].coord), (*r.handle)[i].status});
    return out;
}

class SidewalkScenario : public RoadScenario {
protected:
    void SetUp() override
    {
        RoadScenario::SetUp();
        SideWalkCls walk;
        gMain.sideWalkData = walk.data;
    }

    // A sidewalk on the 10 by 3 fill below the x axis, its side picked from `from` to `to`.
    API_Guid MakeWalk(API_Coord3D from, API_Coord3D to)
    {
        const API_Guid fill = coretest::MakeFill({{0, 0}, {10, 0}, {10, -3}, {0, -3}, {0, 0}});
        user->Dialog(kSidewalkCompact).OK();
        kvhost::Inputs().Point(from).Point(to);
        SideWalkCls walk;
        API_Element f = Get(fill);
        EXPECT_EQ(walk.CreateFromHatch(f, mesh), Err_None);
        gIsCreating = false;
        const RoadObjects made = Sidewalks();
        return made.result.empty() ? APINULLGuid : made.result[0];
    }
};

// Length L along x, left edge at y = 0, width W towards -y, on z = s y: levelled at the left
// edge's height 0, the band fills L s W² / 2.
TEST_F(SidewalkScenario, ABandLevelledFromItsLeftEdgeFillsTheFallingTerrain)
{
    MakeTerrain(false, Plane{0, kSlope, 0});
    const double length = 10, width = 3;
    const API_Guid fill = coretest::MakeFill({{0, 0}, {length, 0}, {length, -width}, {0, -width}, {0, 0}});
    user->Dialog(kSidewalkCompact).OK();
    kvhost::Inputs().Point({0, -1, 0}).Point({length, -1, 0});
    const double v0 = MeshVolume(mesh.header.guid);
    const std::size_t depth = kvhost::UndoDepth();
    SideWalkCls walk;
    API_Element f = Get(fill);
    ASSERT_EQ(walk.CreateFromHatch(f, mesh), Err_None);
    gIsCreating = false;
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    const RoadObjects s = Sidewalks();
    ASSERT_EQ(s.result.size(), 1u);
    ASSERT_EQ(s.cut.size(), 1u);
    const RoadGeometry geo = EdgesOf(s.result[0]);
    ASSERT_GE(geo.left.size(), 2u);
    ASSERT_GE(geo.right.size(), 2u);
    const double leftY = geo.left[0].coord.y, leftZ = kSlope * leftY;
    EXPECT_NEAR(leftY, 0, 1e-9) << "the first side picked starts the left edge";
    for (std::size_t i = 0; i < geo.left.size(); ++i) {
        EXPECT_NEAR(geo.left[i].coord.z, leftZ, 1e-9);
        EXPECT_NEAR(geo.right[i].coord.z, leftZ, 1e-9) << "the right edge takes the left's heights";
        EXPECT_NEAR(geo.left[i].coord.x, geo.right[i].coord.x, 1e-9) << "both run the same way";
    }
    EXPECT_DOUBLE_EQ(Real(s.result[0], "latosinistro"), 1);
    EXPECT_DOUBLE_EQ(Real(s.result[0], "language"), 0) << "a sidewalk carries no language";
    // The terrain falls away from the left edge at y = 0 towards y = -W: the band fills it.
    const double expected = length * kSlope * width * width / 2;
    EXPECT_NEAR(MeshVolume(mesh.header.guid) - v0, expected, 1e-6 * expected);
}

TEST_F(SidewalkScenario, TheCompactLayoutShowsTheOutlineAndOneTerrainMaterial)
{
    SideWalkCls walk;
    walk.data.show2D = 0;
    walk.data.cutMaterial = 3;
    walk.data.fillMaterial = 9;
    kvhost::DialogSteps& compact = user->Dialog(kSidewalkCompact).ExpectLong(kCTerrainMaterial, 9);
    if (kv::kCompactDialogsOnly) {
        compact.Check([](short d) { EXPECT_EQ(kvhost::dg::FindItem(d, kCSwitch), nullptr); }).OK();
    } else {
        compact.Switch(kCSwitch);
        user->Dialog(kSidewalkExtended)
            .ExpectReal(kEWidth, 0.1)
            .ExpectEnabled(kEWidth, false)
            .ExpectChecked(kEShow2D, true)  // what the compact layout read
            .Switch(34);
        user->Dialog(kSidewalkCompact).OK();
    }
    ASSERT_FALSE(walk.DlgHandleExit(false, false));
    EXPECT_EQ(walk.data.show2D, 1);
    EXPECT_EQ(walk.data.cutMaterial, 9);
    EXPECT_EQ(walk.data.fillMaterial, 9);
    EXPECT_TRUE(walk.chg[7]);
    EXPECT_TRUE(walk.chg[4]);
    EXPECT_FALSE(walk.chg[3]);
}

TEST_F(SidewalkScenario, TheExtendedLayoutLinksMaterialsAndSkipsAHiddenPen)
{
    if (kv::kCompactDialogsOnly)
        GTEST_SKIP() << "the Windows layouts have no extended sidewalk layout";
    SideWalkCls walk;
    walk.data.pen2D = 6;
    user->Dialog(kSidewalkCompact).Switch(kCSwitch);
    user->Dialog(kSidewalkExtended)
        .TypeLong(kEPen2DNumber, 11)
        .Tick(kEShow2D)
        .Tick(kEMaterialLink)
        .Pick(kECut, 21)
        .ExpectLong(kESurface, 21)
        .ExpectLong(kEFill, 21)
        .OK();
    ASSERT_FALSE(walk.DlgHandleExit(false, false));
    EXPECT_EQ(walk.data.show2D, 0);
    EXPECT_EQ(walk.data.pen2D, 6) << "not read while its display is off";
    EXPECT_FALSE(walk.chg[8]);
    EXPECT_EQ(walk.data.material, 21);
    EXPECT_EQ(walk.data.cutMaterial, 21);
    EXPECT_EQ(walk.data.fillMaterial, 21);
}

TEST_F(SidewalkScenario, EditWritesTheChangedThicknessToEverySibling)
{
    MakeTerrain(false, Plane{0, kSlope, 0});
    const API_Guid fill = coretest::MakeFill({{0, 0}, {10, 0}, {10, -3}, {0, -3}, {0, 0}});
    user->Dialog(kSidewalkCompact).OK();
    kvhost::Inputs().Point({0, -1, 0}).Point({10, -1, 0});
    SideWalkCls walk;
    API_Element f = Get(fill);
    ASSERT_EQ(walk.CreateFromHatch(f, mesh), Err_None);
    gIsCreating = false;
    QM_List<API_Element> selected;
    selected.AddData(Get(Sidewalks().result[0]), -1);
    user->Dialog(kSidewalkCompact).ExpectReal(8, 0.15).TypeReal(8, 0.3).OK();
    SideWalkCls edit;
    ASSERT_EQ(edit.Edit(selected), Err_None);
    const RoadObjects s = Sidewalks();
    for (const auto* role : {&s.cut, &s.fill, &s.result})
        for (const API_Guid& g : *role)
            EXPECT_DOUBLE_EQ(Real(g, "thck"), 0.3);
}

// New settings on a sidewalk whose terrain the host then cannot model: 43, and the whole edit
// is taken back.
TEST_F(SidewalkScenario, ASettingsEditThatLeavesTheTerrainWithoutAModelIsTakenBack)
{
    MakeTerrain(false, Plane{0, kSlope, 0});
    const API_Guid result = MakeWalk({10, -1, 0}, {0, -1, 0});
    ASSERT_FALSE(result == APINULLGuid);
    QM_List<API_Element> selected;
    selected.AddData(Get(result), -1);
    const std::size_t depth = kvhost::UndoDepth(), elements = kvhost::AllElements().size();
    kvhost::FailOperationsOn(mesh.header.guid);
    user->Dialog(kSidewalkCompact).TypeReal(8, 0.3).OK();
    SideWalkCls edit;
    EXPECT_EQ(edit.Edit(selected), Err_ObjectModifyCreate);
    EXPECT_EQ(kvhost::UndoDepth(), depth);
    EXPECT_EQ(kvhost::AllElements().size(), elements);
    const RoadObjects s = Sidewalks();
    for (const auto* role : {&s.cut, &s.fill, &s.result})
        for (const API_Guid& g : *role)
            EXPECT_DOUBLE_EQ(Real(g, "thck"), 0.15) << "the old thickness stays";
}

// After an update the left edge takes the right one's heights, sampled on the terrain
// without the band: at -s W the band now cuts L s W² / 2 where it filled as much before.
TEST_F(SidewalkScenario, AnUpdateLevelsFromTheRightEdgeOfTheTerrainWithoutTheBand)
{
    MakeTerrain(false, Plane{0, kSlope, 0});
    const double length = 10, width = 3;
    const API_Guid fill = coretest::MakeFill({{0, 0}, {length, 0}, {length, -width}, {0, -width}, {0, 0}});
    const double v0 = MeshVolume(mesh.header.guid);
    user->Dialog(kSidewalkCompact).OK();
    kvhost::Inputs().Point({0, -1, 0}).Point({length, -1, 0});
    SideWalkCls walk;
    API_Element f = Get(fill);
    ASSERT_EQ(walk.CreateFromHatch(f, mesh), Err_None);
    gIsCreating = false;
    const API_Guid result = Sidewalks().result[0];
    const std::size_t elements = kvhost::AllElements().size(), depth = kvhost::UndoDepth();
    SideWalkCls update;
    API_Element r = Get(result);
    ASSERT_EQ(update.Update(r), Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    EXPECT_EQ(kvhost::AllElements().size(), elements) << "the terrain copy does not stay";
    const double expected = length * kSlope * width * width / 2;
    EXPECT_NEAR(v0 - MeshVolume(mesh.header.guid), expected, 1e-6 * expected);
    const RoadObjects s = Sidewalks();
    for (const auto* role : {&s.cut, &s.fill, &s.result})
        for (const API_Guid& g : *role) {
            const RoadGeometry geo = EdgesOf(g);
            for (std::size_t i = 0; i < geo.left.size(); ++i) {
                EXPECT_NEAR(geo.left[i].coord.z, -kSlope * width, 1e-9);
                EXPECT_NEAR(geo.right[i].coord.z, -kSlope * width, 1e-9);
            }
        }

    // Heights that cannot be sampled: 26, nothing kept.
    session.FailNext("ACAPI_Element_Create", APIERR_GENERAL, 1);
    SideWalkCls failing;
    r = Get(result);
    EXPECT_EQ(failing.Update(r), Err_Altitudes);
    session.ClearFailures();
    EXPECT_EQ(kvhost::AllElements().size(), elements);
}

// A terrain left without a model while the sidewalk operates on it: the update gives 43 and is
// taken back whole, the edges keeping their heights.
TEST_F(SidewalkScenario, ATerrainLeftWithoutAModelTakesTheUpdateBack)
{
    MakeTerrain(false, Plane{0, kSlope, 0});
    const API_Guid result = MakeWalk({10, -1, 0}, {0, -1, 0});
    ASSERT_FALSE(result == APINULLGuid);
    const RoadGeometry made = EdgesOf(result);
    const std::size_t elements = kvhost::AllElements().size(), depth = kvhost::UndoDepth();
    kvhost::FailOperationsOn(mesh.header.guid);
    SideWalkCls update;
    API_Element r = Get(result);
    EXPECT_EQ(update.Update(r), Err_ObjectModifyCreate);
    EXPECT_EQ(kvhost::UndoDepth(), depth);
    EXPECT_EQ(kvhost::AllElements().size(), elements) << "the terrain copy does not stay";
    const RoadGeometry now = EdgesOf(result);
    ASSERT_EQ(now.right.size(), made.right.size());
    for (std::size_t i = 0; i < now.right.size(); ++i)
        EXPECT_EQ(now.right[i].coord.z, made.right[i].coord.z) << "the heights of the creation stay";
}

// Picked the other way round, the left edge is y = -W and the right one y = 0. The sampling
// square of a right-edge point reaches into the band, where the sidewalk's own cut has lowered
// the real terrain to -s W: only the terrain without it gives the right edge its height 0.
TEST_F(SidewalkScenario, AnUpdateSamplesTheRightEdgeWithoutTheSidewalksOwnCut)
{
    MakeTerrain(false, Plane{0, kSlope, 0});
    const double length = 10, width = 3;
    const API_Guid fill = coretest::MakeFill({{0, 0}, {length, 0}, {length, -width}, {0, -width}, {0, 0}});
    const double v0 = MeshVolume(mesh.header.guid);
    user->Dialog(kSidewalkCompact).OK();
    kvhost::Inputs().Point({length, -1, 0}).Point({0, -1, 0});
    SideWalkCls walk;
    API_Element f = Get(fill);
    ASSERT_EQ(walk.CreateFromHatch(f, mesh), Err_None);
    gIsCreating = false;
    const API_Guid result = Sidewalks().result[0];
    const RoadGeometry made = EdgesOf(result);
    ASSERT_FALSE(made.left.empty());
    ASSERT_NEAR(made.left[0].coord.y, -width, 1e-9) << "the first side picked starts the left edge";
    const double expected = length * kSlope * width * width / 2;
    ASSERT_NEAR(v0 - MeshVolume(mesh.header.guid), expected, 1e-6 * expected) << "levelled at -s W, it cuts";

    SideWalkCls update;
    API_Element r = Get(result);
    ASSERT_EQ(update.Update(r), Err_None);
    const RoadGeometry geo = EdgesOf(result);
    for (std::size_t i = 0; i < geo.left.size(); ++i) {
        EXPECT_NEAR(geo.right[i].coord.z, 0, 1e-9) << i;
        EXPECT_NEAR(geo.left[i].coord.z, 0, 1e-9) << i;
    }
    EXPECT_NEAR(MeshVolume(mesh.header.guid) - v0, expected, 1e-6 * expected) << "levelled at 0, it fills";
}

// A 10 by 4 fill, its side from (10, 0) to (10, 4) an arc, with a square hole.
API_Guid FillWithArcAndHole()
{
    API_Element e = kvtest::DefaultOf(API_HatchID);
    e.hatch().poly = {10, 2, 1};
    API_ElementMemo memo{};
    memo.coords = kvtest::HandleOf<API_Coord>(
        {{0, 0}, {0, 0}, {10, 0}, {10, 4}, {0, 4}, {0, 0}, {2, 1}, {2, 2}, {3, 2}, {3, 1}, {2, 1}});
    memo.pends = kvtest::HandleOf<Int32>({0, 5, 10});
    memo.parcs = kvtest::HandleOf<API_PolyArc>({{2, 3, 0.5}});
    const API_Guid g = kvtest::Make(e, &memo);
    EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
    return g;
}

// Every refused side pick of the creation shows its message and asks for the same side again;
// the sidewalk then runs between the sides finally taken.
TEST_F(SidewalkScenario, EachRefusedSidePickIsShownAndAskedAgain)
{
    MakeTerrain(false, Plane{0, kSlope, 0});
    const API_Guid fill = FillWithArcAndHole();
    user->Dialog(kSidewalkCompact).OK();
    auto prompt = [](const std::string& text) {
        kvhost::PickOptions o;
        o.check = [text](const kvhost::InputRequest& r) { EXPECT_EQ(r.prompt, text); };
        return o;
    };
    const kvhost::PickOptions first = prompt("Define the first side"), last = prompt("Define the last side");
    struct Refused {
        bool onFill;
        API_Coord3D at;
        bool lastSide;
        int message;
    };
    const Refused refusals[] = {
        {true, {2.5, 1.5, 0}, false, 20},   // the hole's side
        {true, {10.3, 2, 0}, false, 21},    // the arc
        {false, {20, 20, 0}, false, 23},    // off the fill
        {true, {5, -0.05, 0}, true, 22},    // the first side again
        {false, {0, 2, 0}, true, 24},       // next to the first side
    };
    bool firstTaken = false;
    for (const Refused& r : refusals) {
        if (r.lastSide && !firstTaken) {
            kvhost::Inputs().PointOn(fill, {5, -0.1, 0}, first);  // side 1 taken
            firstTaken = true;
        }
        if (r.onFill)
            kvhost::Inputs().PointOn(fill, r.at, r.lastSide ? last : first);
        else
            kvhost::Inputs().Point(r.at, r.lastSide ? last : first);
        user->Alert(1, coretest::SidePickRefusal(r.message));
    }
    kvhost::Inputs().PointOn(fill, {5, 4.1, 0}, last);  // side 3 taken
    SideWalkCls walk;
    API_Element f = Get(fill);
    ASSERT_EQ(walk.CreateFromHatch(f, mesh), Err_None);
    gIsCreating = false;
    const RoadObjects s = Sidewalks();
    ASSERT_EQ(s.result.size(), 1u);
    // Going from side 1 to side 3, the side at x = 0 is on the left and the arc's on the right.
    const RoadGeometry geo = EdgesOf(s.result[0]);
    ASSERT_FALSE(geo.left.empty());
    ASSERT_FALSE(geo.right.empty());
    for (const QM_Coord3DLong& c : geo.left)
        EXPECT_NEAR(c.coord.x, 0, 1e-9);
    for (const QM_Coord3DLong& c : geo.right)
        EXPECT_GE(c.coord.x, 10 - 1e-9);
}

// Each layout's pictures as the user meets them: the layout's own, the banner, and the width's
// picture of a width that cannot be typed.
TEST_F(SidewalkScenario, EveryPictureShowsItsImage)
{
    constexpr short kWidthPicture = 7, kNoWidthImage = 32637;
    constexpr short kCompactLayout = 32552, kExtendedLayout = 32515;
    SideWalkData record = gMain.sideWalkData;
    user->Dialog(kCompactLayout).Check([](short d) { kvtest::ExpectPictures(d, kCompactLayout); }).Cancel();
    CSWDlg compact;
    EXPECT_FALSE(compact.ShowDialog(&record, true, false));
    struct Case {
        bool fromStore, editing;
        short widthImage;
    };
    for (const Case& c : {Case{true, false, 32603}, Case{true, true, kNoWidthImage}, Case{false, false, kNoWidthImage}}) {
        user->Dialog(kExtendedLayout)
            .Check([&](short d) { kvtest::ExpectPictures(d, kExtendedLayout, {{kWidthPicture, c.widthImage}}); })
            .Cancel();
        SideWalkDlg extended;
        EXPECT_FALSE(extended.ShowDialog(&record, c.fromStore, c.editing));
    }
}

}  // namespace
