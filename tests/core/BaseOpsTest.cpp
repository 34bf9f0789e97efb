// BaseCls on placed objects: the terrain read in, the terrain and identifier parameters of
// each kind, a feature's objects found from each other, their result objects selected, and
// their detachment from the terrain.
#include "Object.h"
#include "ObjectDivide.h"
#include "FaultLoop.h"
#include "MeshFixtures.h"
#include "TrioFixtures.h"

#include "QM_Poly.h"

#include "API/Model3D.h"
#include "API/Selection.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <vector>

using coretest::NumberParam;
using coretest::OnParams;
using coretest::PlaceTrio;
using coretest::Read;
using coretest::Text;
using coretest::Trio;
using coretest::Within;

namespace {

// Railway cases are added only in this variant; the other kinds are tested in both.
constexpr bool kWin = kv::kWindowsVariant;

// The list's order is kept, so the comparisons below check the order of the members as well as
// which ones there are.
std::vector<API_Guid> Guids(QM_List<API_Element>& list)
{
    std::vector<API_Guid> out;
    for (QM_Long i = 0; i < list.count; ++i)
        out.push_back((*list.handle)[i].header.guid);
    return out;
}

// Every element is read afresh from the current database, so a list is best built before a refusal
// is queued or the window is switched.
QM_List<API_Element> ListOf(const std::vector<API_Guid>& guids)
{
    QM_List<API_Element> list;
    for (const API_Guid& g : guids)
        list.AddData(Read(g), -1);
    return list;
}

// Status codes are left out; only the plan positions are compared.
std::vector<std::pair<double, double>> Points(const QM_List<QM_CoordLong>& list)
{
    std::vector<std::pair<double, double>> out;
    for (QM_Long i = 0; i < list.count; ++i)
        out.emplace_back((*list.handle)[i].coord.x, (*list.handle)[i].coord.y);
    return out;
}

// A deleted element's guid can no longer be fetched, and that error is the answer.
bool Exists(const API_Guid& g)
{
    API_Element e = coretest::Head(g);
    return ACAPI_Element_Get(&e) == NoError;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The terrain

TEST(BaseClsTerrain, FillTerrainDataReadsBoxRecordCutOutlineAndSkirt)
{
    kvtest::AddonSession session;
    const API_Guid mesh = coretest::LinkedMesh(2, 3.5);
    API_Element m = Read(mesh);
    BaseCls b;
    ASSERT_TRUE(b.FillTerrainData(m, false));
    // The host's own bounds serve as the reference for the box and for both levels.
    API_Box3D box{};
    ASSERT_EQ(NoError, ACAPI_Database_CalcBounds(&m.header, &box));
    EXPECT_EQ(b.terrainBox.xMin, 0);
    EXPECT_EQ(b.terrainBox.xMax, 10);
    EXPECT_EQ(b.terrainBox.zMin, box.zMin);
    EXPECT_EQ(b.terrainBox.zMax, box.zMax);
    // Nothing has been sampled yet, so the level range starts as the height range of the whole
    // terrain.
    EXPECT_EQ(b.minLevel, box.zMin);
    EXPECT_EQ(b.maxLevel, box.zMax);
    EXPECT_EQ(b.terrain.header.guid, mesh);
    // The guid text has 36 characters, so 37 take in the underscore as well; what follows it is
    // not checked.
    EXPECT_EQ(Text(b.userData.terrainID).substr(0, 37), Text(GuidText(mesh)) + "_");
    EXPECT_EQ(b.skirtLevel, 3.5);
    EXPECT_EQ(b.skirtMaterial, short(m.mesh().sideMat));

    // The cut lists are Divide's on the box with the outline run clockwise, margin 100.
    QM_Poly outline;
    ASSERT_TRUE(outline.Set(m.header, QM_Poly_KeepOrientation));
    // In QM_Poly a negative area means counter-clockwise, the opposite of the usual sign.
    EXPECT_LT(outline.Area(), 0);  // drawn counter-clockwise
    // The turn has to come before ApplyIt, since the cut lists are compared point by point in
    // order.
    outline.SetOrientation(QM_Poly_Clockwise);
    Divide d;
    QM_Box3D qbox = {box.xMin, box.yMin, box.zMin, box.xMax, box.yMax, box.zMax};
    ASSERT_TRUE(d.ApplyIt(qbox, outline, 100.0));
    EXPECT_EQ(Points(b.cutsEnne), Points(d.firstPiece));
    EXPECT_EQ(Points(b.cutsNode), Points(d.secondPiece));
    ASSERT_GT(b.cutsEnne.count, 0);
    // The first cut point lies one margin left of the box: 0 - 100.
    EXPECT_EQ((*b.cutsEnne.handle)[0].coord.x, -100);
}

TEST(BaseClsTerrain, FillTerrainDataRefused)
{
    kvtest::AddonSession session;
    const API_Guid mesh = coretest::LinkedMesh();
    API_Element m = Read(mesh);
    BaseCls b;
    session.FailNext("ACAPI_Database_CalcBounds", APIERR_GENERAL);
    EXPECT_FALSE(b.FillTerrainData(m, false));
    // A false return does not mean nothing changed: the terrain record is already the new one,
    // while the box is left inverted, with its minimum at DBL_MAX and its maximum at -DBL_MAX.
    EXPECT_EQ(b.terrain.header.guid, mesh);
    EXPECT_EQ(b.terrainBox.xMin, DBL_MAX);
    EXPECT_EQ(b.terrainBox.zMax, -DBL_MAX);
    // A mesh without a link record has no terrain data.
    API_Element bare = Read(coretest::MakeMesh());
    EXPECT_FALSE(b.FillTerrainData(bare, false));
}

// A mesh on z = 0.04x - 0.03y + 2.5 over [0, 20]^2, with level points inside.
API_Element TiltedMesh()
{
    // The corners and the inner points lie on one plane, so the surface has the same height at any
    // position however the mesh is divided into triangles.
    meshtest::MeshSpec shape;
    const auto z = [](double x, double y) { return 0.04 * x - 0.03 * y + 2.5; };
    for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {20, 0}, {20, 20}, {0, 20}})
        shape.outline.push_back({x, y, z(x, y)});
    for (auto [x, y] : std::vector<std::pair<double, double>>{{4, 7}, {13, 5}, {9, 15}})
        shape.levelLines.push_back({{x, y, z(x, y)}});
    return Read(meshtest::MakeMesh(shape));
}

TEST(BaseClsTerrain, HeightPointSamplesThePointInBothForms)
{
    kvtest::AddonSession session;
    BaseCls b;
    b.terrain = TiltedMesh();
    const auto z = [](double x, double y) { return 0.04 * x - 0.03 * y + 2.5; };
    // The first two points lie away from the given mesh points; (4, 7) is one of the level points
    // itself.
    for (API_Coord p : {API_Coord{3.25, 6.5}, API_Coord{11, 17.75}, API_Coord{4, 7}}) {
        double h = -1;
        ASSERT_TRUE(Within([&] { return b.HeightPoint(p, h); })) << p.x << " " << p.y;
        EXPECT_NEAR(h, z(p.x, p.y), 1e-9);
        // The range is that of the sampled square: lowest at the point, highest at the
        // opposite corner (x + 0.5, y - 0.5).
        EXPECT_NEAR(b.minLevel, z(p.x, p.y), 1e-9);
        // At (3.25, 6.5) the height is 2.435 and the far corner gives 2.47. The second point goes
        // down to 2.4075, yet the third expects 2.45 as its minimum, so each call starts the range
        // anew.
        EXPECT_NEAR(b.maxLevel, z(p.x + 0.5, p.y - 0.5), 1e-9);
        // The height of 99 handed in must not matter; the three-dimensional form gives exactly the
        // result of the plan form.
        API_Coord3D p3{p.x, p.y, 99};
        double h3 = -1;
        ASSERT_TRUE(Within([&] { return b.HeightPoint(p3, h3); }));
        EXPECT_EQ(h3, h);
    }
    // The sampling works with temporary slabs, and six successful calls must leave none behind.
    EXPECT_EQ(meshtest::SlabCount(), 0u);
}

// Every host call of the sampling refused in turn: false, and the height is 0.
TEST(BaseClsTerrain, HeightPointStaysZeroWhenTheSamplingFails)
{
    kvtest::AddonSession session;
    BaseCls b;
    b.terrain = TiltedMesh();
    double h = -1;
    // Tells a refusal inside HeightPoint from one that stopped the command before its body ran.
    bool ran = false;
    kvtest::FaultLoop loop;
    // Both values are set back before every pass. Starting at -1 proves that a later 0 was written
    // by HeightPoint.
    loop.prepare = [&] { h = -1, ran = false; };
    loop.operation = [&] {
        API_Coord p{5, 5};
        bool ok = false;
        const GSErrCode err = kvtest::InCommand([&] {
            ran = true;
            ok = b.HeightPoint(p, h);
            return ok ? NoError : APIERR_GENERAL;
        });
        // Both are needed: the command can still fail after the body has succeeded.
        return err == NoError && ok;
    };
    // A refusal of one of these may be made up for, so a pass can succeed in spite of it; the
    // height then has to be right, here 0.2 - 0.15 + 2.5 = 2.55.
    loop.mayAbsorb = kvtest::OneOfTheServices({"BMAllocateHandle", "BMReallocHandle", "ACAPI_Database_GetFrontWindow"});
    loop.check = [&](const kvtest::FaultRun& run) {
        if (run.ok) {
            EXPECT_NEAR(h, 0.04 * 5 - 0.03 * 5 + 2.5, 1e-9) << run.call << " " << run.service;
        } else if (ran) {  // the command itself may be refused before the body runs
            // If the body never ran, the height is still -1 and says nothing about HeightPoint.
            EXPECT_EQ(h, 0.0) << run.call << " " << run.service;
        }
    };
    const kvtest::FaultLoopResult r = kvtest::RunFaultLoop(session, loop);
    EXPECT_TRUE(r.completed);
    // Without this a loop that never refused anything would pass as well.
    EXPECT_GT(r.failures, 0);
}

// ---------------------------------------------------------------------------------------
// Terrain parameters, by kind

struct LibPartCase {
    // One kind with the library part it is placed as. The flags name the parameter groups that
    // LibPartData has to write for it; a group without its flag is expected to keep its old
    // values.
    const char* name;
    Entities kind;
    LibParts part;
    // A factory and not an object, because the cases are built once and every test needs an
    // adapter of its own.
    std::function<std::shared_ptr<BaseLP>()> adapter;
    bool skirtMaterial, levels, cuts, box;
};

// Found by the test framework through its name, so a failing case is reported by its kind.
void PrintTo(const LibPartCase& c, std::ostream* os) { *os << c.name; }

// Shared pointers delete the adapter as its own class: the adapters have no virtual destructor.
template <class LP>
std::function<std::shared_ptr<BaseLP>()> Make()
{
    // make_shared stores the deleter of the concrete class, and it survives the conversion to
    // BaseLP.
    return [] { return std::shared_ptr<BaseLP>(std::make_shared<LP>()); };
}

std::function<std::shared_ptr<BaseLP>()> MakeID(Entities kind)
{
    // The kind is captured by value because the factory is called long after this function has
    // returned.
    return [kind] { return std::shared_ptr<BaseLP>(std::make_shared<BaseIDLP>(kind)); };
}

class BaseClsLibPartData : public ::testing::TestWithParam<LibPartCase> {};

TEST_P(BaseClsLibPartData, WritesWhatTheKindsPartTakes)
{
    const LibPartCase& c = GetParam();
    kvtest::AddonSession session;
    const API_Guid obj = coretest::Place(c.part);
    BaseCls b;
    // Every value is different and none is a likely default, so a parameter written from the wrong
    // member shows up.
    b.skirtMaterial = 7;
    b.skirtLevel = 2.5;
    b.minLevel = -1.25;
    b.maxLevel = 4.75;
    b.terrainBox = {1, 2, 3, 4, 5, 6};
    for (double x : {0.0, 1.0, 2.0})
        b.cutsEnne.AddData(QM_CoordLong{{x, 9}, 0}, -1);
    // One point against three in the other list: the two cut lists need not be equally long, and
    // the shared matrix has to cope with that.
    b.cutsNode.AddData(QM_CoordLong{{5, 5}, -1}, -1);

    API_ElementMemo memo{};
    ASSERT_EQ(NoError, ACAPI_Element_GetMemo(obj, &memo, APIMemoMask_AddPars));
    std::shared_ptr<BaseLP> lp = c.adapter();
    lp->Bind(memo.params);
    BaseIDLP before(Entity_Road);
    // LibPartData changes the bound parameters in place, so the state before it must be copied
    // first.
    API_AddParType** copy = lp->params.CopyParams();
    before.Bind(copy);
    EXPECT_TRUE(b.LibPartData(lp.get(), c.kind));

    // Bound to the very handle that was written to, so it reads the new values without placing the
    // object again.
    BaseIDLP read(Entity_Road);
    read.Bind(memo.params);
    short material = 0, wasMaterial = 0;
    // Not every part has parameter 9. What the copy says about its presence must still hold after
    // the write.
    const bool hasMaterial = before.ShrtPar(wasMaterial, 9, 0);
    ASSERT_EQ(read.ShrtPar(material, 9, 0), hasMaterial);
    if (hasMaterial) {
        EXPECT_EQ(material, c.skirtMaterial ? 7 : wasMaterial);
    } else {
        // A part without the parameter must not be listed as taking the material.
        EXPECT_FALSE(c.skirtMaterial);
    }
    for (long index : {10L, 11L, 12L}) {
        double now = 0, was = 0;
        if (!read.DblPar(now, index, 0)) {
            EXPECT_FALSE(c.levels) << index;
            continue;
        }
        ASSERT_TRUE(before.DblPar(was, index, 0));
        // Parameter 10 takes the skirt level, 11 the minimum and 12 the maximum.
        const double want = index == 10 ? 2.5 : index == 11 ? -1.25 : 4.75;
        EXPECT_EQ(now, c.levels ? want : was) << index;
    }
    QM_List<QM_Long> counts;
    QM_Long rows = 0, columns = 0;
    if (c.cuts) {
        // Parameter 15 holds the length of each cut list, 3 and 1, which tells a reader how many
        // rows of parameter 16 count for each.
        ASSERT_TRUE(read.LngMatrixPar(counts, rows, columns, 15, 0));
        ASSERT_EQ(counts.count, 2);
        EXPECT_EQ((*counts.handle)[0], 3);
        EXPECT_EQ((*counts.handle)[1], 1);
        QM_List<double> cells;
        ASSERT_TRUE(read.DblMatrixPar(cells, rows, columns, 16, 0));
        // There are as many rows as the longer list has points. The six columns are x, y and
        // status of cutsEnne followed by the same of cutsNode, so the first row reads 0, 9, 0 and
        // then 5, 5, -1.
        ASSERT_EQ(rows, 3);
        ASSERT_EQ(columns, 6);
        const std::vector<double> row0((*cells.handle), (*cells.handle) + 6);
        EXPECT_EQ(row0, (std::vector<double>{0, 9, 0, 5, 5, -1}));
    } else if (read.LngMatrixPar(counts, rows, columns, 15, 0)) {
        // For a kind that takes no cuts only the size is compared with the copy, not the cell
        // values.
        QM_List<QM_Long> was;
        ASSERT_TRUE(before.LngMatrixPar(was, rows, columns, 15, 0));
        EXPECT_EQ(counts.count, was.count);
    }
    if (c.box) {
        ContourLineLP box;  // the box is a contour-line parameter
        box.Bind(memo.params);
        QM_List<double> cells;
        const bool boxRead = box.DblMatrixPar(cells, rows, columns, 60, 0);
        // The adapter lets go of the parameters before the assertions, since one that fails leaves
        // the test at once.
        box.Bind(nullptr);
        ASSERT_TRUE(boxRead);
        ASSERT_EQ(cells.count, 4);
        // The plan extent only: of the box 1 to 6 the heights 3 and 6 are left out.
        EXPECT_EQ(std::vector<double>((*cells.handle), (*cells.handle) + 4), (std::vector<double>{1, 2, 4, 5}));
    }
    if (c.skirtMaterial) {
        // The call also stamps its kind on the adapter. CutFill shows it, as its adapter is made
        // for a road. The cast to a reference throws if the adapter is no BaseIDLP.
        EXPECT_EQ(dynamic_cast<BaseIDLP&>(*lp).kind, c.kind);
    }
    // All adapters are unbound before the handles they point to are disposed.
    lp->Bind(nullptr);
    read.Bind(nullptr);
    before.Bind(nullptr);
    EXPECT_EQ(NoError, ACAPI_DisposeAddParHdl(&copy));
    EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
}

std::vector<LibPartCase> LibPartCases()
{
    // The flags follow the order skirt material, levels, cuts, box. Wall and Bridge have none set:
    // for them the call succeeds and changes nothing that is checked here.
    std::vector<LibPartCase> cases = {
        {"Road", Entity_Road, LibParts::Road, Make<RoadLP>(), true, true, true, false},
        {"Plateau", Entity_Plateau, LibParts::Plateau, Make<DiggingLP>(), true, true, true, false},
        {"Paint", Entity_Paint, LibParts::Painter, Make<PaintLP>(), true, false, true, false},
        {"SideWalk", Entity_SideWalk, LibParts::SideWalk, Make<SideWalkLP>(), true, true, true, false},
        {"RetainingWall", Entity_Obstacle, LibParts::RetainingWall, Make<ObstacleLP>(), true, true, true, false},
        {"CutFill", Entity_CutFill, LibParts::Plateau, MakeID(Entity_Road), true, true, true, false},
        {"ContourLines", Entity_ContourLine, LibParts::ContourLines, Make<ContourLineLP>(), false, false, true, true},
        {"Basin", Entity_Basin, LibParts::Basin, Make<BasinLP>(), false, false, true, false},
        {"Wall", Entity_Wall, LibParts::Wall, Make<WallLP>(), false, false, false, false},
        {"Bridge", Entity_Bridge, LibParts::Bridge, Make<BridgeLP>(), false, false, false, false},
    };
    // A railway has an adapter, but none of the four groups is written for it.
    if (kWin)
        cases.push_back({"Railway", Entity_Railway, LibParts::Railway, MakeID(Entity_Railway), false, false, false,
                         false});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Kinds, BaseClsLibPartData, ::testing::ValuesIn(LibPartCases()),
                         [](const ::testing::TestParamInfo<LibPartCase>& i) { return std::string(i.param.name); });

TEST(BaseClsLibPartData, AFailedWriteGivesFalse)
{
    kvtest::AddonSession session;
    BaseCls b;
    RoadLP unbound;  // no parameters to write into
    EXPECT_FALSE(b.LibPartData(&unbound, Entity_Road));
    // The same unbound adapter succeeds here because a wall has no group to write, so its missing
    // parameters are never noticed.
    EXPECT_TRUE(b.LibPartData(&unbound, Entity_Wall));  // nothing to write
    WallLP notAContourLine;
    EXPECT_FALSE(b.LibPartData(&notAContourLine, Entity_ContourLine));
}

// ---------------------------------------------------------------------------------------
// Identifier parameters

TEST(BaseClsAssignUnID, MarksTheObjectsThatExist)
{
    kvtest::AddonSession session;
    std::vector<std::pair<Entities, LibParts>> trios = {{Entity_Road, LibParts::Road},
                                                        {Entity_Plateau, LibParts::Plateau},
                                                        {Entity_SideWalk, LibParts::SideWalk},
                                                        {Entity_CutFill, LibParts::Plateau}};
    if (kWin)
        trios.push_back({Entity_Railway, LibParts::Railway});
    // Names no element placed here: any guid other than null counts as an object that exists.
    const API_Guid some{1, 2};
    for (const auto& [kind, part] : trios) {
        const API_Guid obj = coretest::Place(part);
        API_Element e = Read(obj);
        // One null and two set guids in a single call, so both outcomes are seen side by side: -1
        // for the null one and 0 for the others.
        API_Guid none = APINULLGuid, cut = some, fill = some;
        BaseCls b;
        ASSERT_TRUE(Within([&] { return b.AssignUnID(e, none, cut, fill, short(kind)); })) << kind;
        // Starts at 9, which is neither of the expected answers, so a value that was not read
        // cannot pass.
        QM_Long ids[3] = {9, 9, 9};
        ASSERT_TRUE(OnParams(obj, kind, false, [&](BaseIDLP& lp) {
            return lp.LngPar(ids[0], 3, 0) && lp.LngPar(ids[1], 4, 0) && lp.LngPar(ids[2], 5, 0);
        }));
        EXPECT_EQ(ids[0], -1) << kind;
        EXPECT_EQ(ids[1], 0) << kind;
        EXPECT_EQ(ids[2], 0) << kind;
    }
    // Other kinds write their parameters back unchanged.
    const API_Guid wall = coretest::Place(LibParts::Wall);
    API_Element w = Read(wall);
    API_Guid none = APINULLGuid;
    BaseCls b;
    ASSERT_TRUE(Within([&] { return b.AssignUnID(w, none, none, none, short(Entity_Wall)); }));
    // The values do not change, so the modification stamp is the evidence that a write took place.
    EXPECT_GT(Read(wall).header.modiStamp, w.header.modiStamp);
}

TEST(BaseClsAssignUnID, RefusedReadOrWrite)
{
    kvtest::AddonSession session;
    const API_Guid obj = coretest::Place(LibParts::Road);
    // The first service fails the reading of the parameters, the second their writing back.
    for (const char* service : {"ACAPI_Element_GetMemo", "ACAPI_Element_ChangeParameters"}) {
        API_Element e = Read(obj);
        API_Guid none = APINULLGuid;
        BaseCls b;
        session.FailNext(service, APIERR_GENERAL);
        EXPECT_FALSE(Within([&] { return b.AssignUnID(e, none, none, none, short(Entity_Road)); })) << service;
        session.ClearFailures();
        QM_Long id = 7;
        ASSERT_TRUE(OnParams(obj, Entity_Road, false, [&](BaseIDLP& lp) { return lp.LngPar(id, 3, 0); }));
        // A null guid would have been marked with -1, so any other value shows that the refused
        // call left the object alone.
        EXPECT_NE(id, -1) << service;
    }
}

// ---------------------------------------------------------------------------------------
// A feature's objects

TEST(BaseClsGetAllObjs, OneLevelAndNoDuplicates)
{
    kvtest::AddonSession session;
    const API_Guid mesh = coretest::LinkedMesh();
    const Trio one = PlaceTrio(Entity_Road, LibParts::Road, mesh);
    const Trio two = PlaceTrio(Entity_Road, LibParts::Road, mesh, 5);
    BaseCls b;
    // Two features, each entered through a different member: the result of one and the cut of the
    // other.
    QM_List<API_Element> list = ListOf({one.result, two.cut});
    ASSERT_TRUE(b.GetAllObjs(list, Entity_Road));
    // The given members keep their places. The missing ones follow in the order of the members
    // that led to them, first those of one.result and then those of two.cut.
    EXPECT_EQ(Guids(list), (std::vector<API_Guid>{one.result, two.cut, one.cut, one.fill, two.result, two.fill}));
    QM_List<API_Element> all = ListOf({one.fill, one.cut, one.result});
    ASSERT_TRUE(b.GetAllObjs(all, Entity_Road));
    // Each of the three names the other two, but what is already in the list is not added again.
    EXPECT_EQ(all.count, 3);
    QM_List<API_Element> empty;
    // An empty list is no failure.
    EXPECT_TRUE(b.GetAllObjs(empty, Entity_Road));
    EXPECT_EQ(empty.count, 0);
}

TEST(BaseClsGetAllObjs, AMemberOfAnotherKindStopsTheWalk)
{
    kvtest::AddonSession session;
    const API_Guid mesh = coretest::LinkedMesh();
    const Trio road = PlaceTrio(Entity_Road, LibParts::Road, mesh);
    const Trio plateau = PlaceTrio(Entity_Plateau, LibParts::Plateau, mesh, 5);
    BaseCls b;
    QM_List<API_Element> list = ListOf({road.result, plateau.result});
    EXPECT_FALSE(b.GetAllObjs(list, Entity_Road));
    // The walk stops at the plateau, but what the road had already added stays, so after false the
    // list may be longer than before.
    EXPECT_EQ(Guids(list), (std::vector<API_Guid>{road.result, plateau.result, road.cut, road.fill}));

    // Each member read as its own kind; what it adds carries that kind.
    QM_List<ElemData> mixed;
    mixed.AddData(ElemData{Read(road.cut), Entity_Road}, -1);
    mixed.AddData(ElemData{Read(plateau.fill), Entity_Plateau}, -1);
    ASSERT_TRUE(b.GetAllObjs(mixed));
    ASSERT_EQ(mixed.count, 6);
    // The road's cut adds its result and fill, then the plateau's fill adds its result and cut.
    // The new members take their kind from the one that led to them.
    const std::vector<std::pair<API_Guid, Entities>> want = {
        {road.cut, Entity_Road},        {plateau.fill, Entity_Plateau},  {road.result, Entity_Road},
        {road.fill, Entity_Road},       {plateau.result, Entity_Plateau}, {plateau.cut, Entity_Plateau}};
    for (QM_Long i = 0; i < mixed.count; ++i) {
        EXPECT_EQ((*mixed.handle)[i].element.header.guid, want[std::size_t(i)].first) << i;
        EXPECT_EQ((*mixed.handle)[i].kind, want[std::size_t(i)].second) << i;
    }
    // A sibling that cannot be read.
    QM_List<API_Element> again = ListOf({road.result});
    // Queued only after the list has been read, because ListOf fetches elements itself and would
    // use up the refusal.
    session.FailNext("ACAPI_Element_Get", APIERR_GENERAL);
    EXPECT_FALSE(b.GetAllObjs(again, Entity_Road));
}

TEST(BaseClsResults, TheResultsAreSelectedFromThe3DWindowAndBack)
{
    kvtest::AddonSession session;
    const API_Guid mesh = coretest::LinkedMesh();
    const Trio t = PlaceTrio(Entity_Road, LibParts::Road, mesh);
    const short hidden = coretest::NewLayer("Hidden");
    // The fill is moved while the layer is still open; hiding and locking come afterwards.
    coretest::MoveToLayer(t.fill, hidden);
    coretest::SetLayerFlags(hidden, APILay_Hidden | APILay_Locked);
    kvhost::UserSelect({t.cut}, true);
    // The lists are read on the floor plan, as the selection gives them.
    QM_List<API_Element> list = ListOf({t.cut});
    const QM_List<API_Element> cutOnly = ListOf({t.cut});
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_3DModelID));
    BaseCls b;
    ASSERT_TRUE(b.Results(list, Entity_Road));
    // The list given in is replaced by the results and not extended: the cut that led there is
    // gone from it.
    EXPECT_EQ(Guids(list), (std::vector<API_Guid>{t.result}));
    EXPECT_EQ(kvhost::SelectedGuids(), (std::vector<API_Guid>{t.result}));
    EXPECT_EQ(kvtest::CurrentDb(), APIWind_3DModelID);
    // The layer must end up hidden and locked as before, whatever the call had to do to reach the
    // fill.
    EXPECT_EQ(coretest::LayerFlags(hidden), UInt32(APILay_Hidden | APILay_Locked));

    // Refused after the switch: false, and the 3D window's database current again.
    // The first selection call is the deselection, whose answer does not matter.
    const std::pair<const char*, int> refusals[] = {
        {"ACAPI_Element_GetUserData", 0}, {"ACAPI_Element_GetMemo", 0}, {"ACAPI_Element_Select", 1}};
    for (const auto& [service, skip] : refusals) {
        // Results changes its list, so every round starts from a copy of the one read on the floor
        // plan.
        QM_List<API_Element> again = cutOnly;
        session.FailNext(service, APIERR_GENERAL, skip);
        EXPECT_FALSE(b.Results(again, Entity_Road)) << service;
        // Cleared before the state is checked, so that a refusal left over cannot disturb those
        // calls or the next round.
        session.ClearFailures();
        EXPECT_EQ(kvtest::CurrentDb(), APIWind_3DModelID) << service;
        EXPECT_EQ(coretest::LayerFlags(hidden), UInt32(APILay_Hidden | APILay_Locked)) << service;
    }
    // From the floor plan nothing switches.
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));
    QM_List<API_Element> plan = ListOf({t.fill, t.cut});
    ASSERT_TRUE(b.Results(plan, Entity_Road));
    // Two members of one feature lead to the same result, which is listed once.
    EXPECT_EQ(Guids(plan), (std::vector<API_Guid>{t.result}));
    EXPECT_EQ(kvtest::CurrentDb(), APIWind_FloorPlanID);
}

TEST(BaseClsUnlink, ResultsStayDetachedOperatorsGoTerrainsOnce)
{
    kvtest::AddonSession session;
    const API_Guid mesh = coretest::LinkedMesh();
    const Trio one = PlaceTrio(Entity_Road, LibParts::Road, mesh);
    const Trio two = PlaceTrio(Entity_Road, LibParts::Road, mesh, 5);
    BaseCls b;
    // The second road is given by its result alone, to show whether its other members are touched.
    QM_List<API_Element> list = ListOf({one.result, one.cut, one.fill, two.result});
    QM_List<API_Element> terrains;
    ASSERT_TRUE(Within([&] { return b.Unlink(list, Entity_Road, terrains); }));
    // All four members stand on the same terrain, yet it is reported once.
    EXPECT_EQ(Guids(terrains), (std::vector<API_Guid>{mesh}));
    EXPECT_FALSE(Exists(one.cut));
    EXPECT_FALSE(Exists(one.fill));
    for (const API_Guid& r : {one.result, two.result}) {
        ASSERT_TRUE(Exists(r));
        QM_Long ids[4] = {};
        short show = 0;
        ASSERT_TRUE(OnParams(r, Entity_Road, false, [&](BaseIDLP& lp) {
            return lp.LngPar(ids[0], 3, 0) && lp.LngPar(ids[1], 4, 0) && lp.LngPar(ids[2], 5, 0) &&
                   lp.LngPar(ids[3], 6, 0) && lp.ShrtPar(show, 26, 0);
        }));
        // The parameters 3 to 6 all become -1, the value AssignUnID also uses for an object that
        // does not exist. The array starts with zeros, so unread entries would fail.
        EXPECT_EQ(std::vector<QM_Long>(ids, ids + 4), (std::vector<QM_Long>{-1, -1, -1, -1}));
        EXPECT_EQ(show, 1);
        UserData ud;
        API_Element e = Read(r);
        // A detached result is still recognised as a road; only its links to the cut and the
        // terrain are emptied.
        ASSERT_TRUE(ud.IsEntity(Entity_Road, e.header, false));
        EXPECT_EQ(QM_General::StringToGuid(ud.cutID), APINULLGuid);
        EXPECT_EQ(QM_General::StringToGuid(ud.terrainLink), APINULLGuid);
    }
    // Unlink handles just the members it is given and does not look up their siblings; a caller
    // that wants whole features runs GetAllObjs first.
    EXPECT_TRUE(Exists(two.cut));

    // The ElemData form reads each member as its own kind.
    const Trio plateau = PlaceTrio(Entity_Plateau, LibParts::Plateau, mesh, 9);
    QM_List<ElemData> mixed;
    mixed.AddData(ElemData{Read(plateau.cut), Entity_Plateau}, -1);
    mixed.AddData(ElemData{Read(two.fill), Entity_Road}, -1);
    // A new list, because terrains already holds this mesh and could not show that the call
    // reported it.
    QM_List<API_Element> more;
    ASSERT_TRUE(Within([&] { return b.Unlink(mixed, more); }));
    EXPECT_FALSE(Exists(plateau.cut));
    // This fill could still be unlinked after its result had been detached, as its own link to the
    // terrain was not touched then.
    EXPECT_FALSE(Exists(two.fill));
    EXPECT_EQ(Guids(more), (std::vector<API_Guid>{mesh}));
    // A refused deletion.
    QM_List<API_Element> last = ListOf({plateau.fill});
    // The plateau's fill is still there because only its cut was listed above. When its deletion
    // is refused, Unlink returns false and the fill remains.
    session.FailNext("ACAPI_Element_Delete", APIERR_GENERAL);
    EXPECT_FALSE(Within([&] { return b.Unlink(last, Entity_Plateau, terrains); }));
    EXPECT_TRUE(Exists(plateau.fill));
}
