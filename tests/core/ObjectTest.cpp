// BaseCls: an empty feature object, the solid links of the cut and fill objects, the skirt,
// the terrain's cut outline, arcs and reversed chains, and the position and level changes.
#include "CoreFixtures.h"
#include "Object.h"

#include "GS/Array.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using coretest::Read;
using coretest::Text;
using kvtest::InCommand;
using kvtest::MakeObject;

namespace {

// Compares raw bytes, so padding between fields counts too: the objects checked must have been
// cleared as whole blocks, not field by field. A size of 0 answers true.
bool AllZero(const void* p, std::size_t n)
{
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i)
        if (b[i] != 0)
            return false;
    return true;
}

// The list comes back in the host's order, which the link tests compare against cut first, then
// fill. A failed query marks the test as failed but still returns, so a forced failure of this
// query must be used up or cleared before calling it.
std::vector<API_Guid> Operators(const API_Guid& target)
{
    GS::Array<API_Guid> ops;
    EXPECT_EQ(NoError, ACAPI_Element_SolidLink_GetOperators(target, &ops));
    return std::vector<API_Guid>(ops.begin(), ops.end());
}

API_SolidOperationID Operation(const API_Guid& target, const API_Guid& op)
{
    API_SolidOperationID id{};
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and so
    // do not compile in a function that returns one.
    EXPECT_EQ(NoError, ACAPI_Element_SolidLink_GetOperation(target, op, &id));
    return id;
}

// When the link was made: links of one command share the time and follow by sub-time.
std::pair<UInt32, UInt32> LinkTime(const API_Guid& target, const API_Guid& op)
{
    UInt32 time = 0, sub = 0;
    EXPECT_EQ(NoError, ACAPI_Element_SolidLink_GetTime(target, op, &time, &sub));
    return {time, sub};
}

bool Within(const std::function<bool()>& body) { return coretest::Within(body); }

// A terrain and its cut and fill objects.
struct Feature {
    // The constructor creates elements in the host, so the tests open their AddonSession before
    // declaring a Feature.
    BaseCls base;
    API_Guid mesh, cut, fill;
    Feature()
    {
        mesh = coretest::MakeMesh();
        cut = MakeObject(1);
        fill = MakeObject(1);
        // CreateLink gets only the cut and the fill; the terrain they are linked to comes from
        // this field. It is a copy read once, so later changes to the mesh in the host do not show
        // up in it.
        base.terrain = Read(mesh);
    }
};

}  // namespace

TEST(BaseCls, ANewObjectIsEmpty)
{
    BaseCls b;
    EXPECT_TRUE(AllZero(&b.terrain, sizeof b.terrain));
    EXPECT_TRUE(AllZero(&b.sourceHead, sizeof b.sourceHead));
    EXPECT_TRUE(AllZero(&b.macroElement, sizeof b.macroElement));
    // The box starts inside out, with the largest double as minimum and the most negative one as
    // maximum. The first point merged in by min and max then sets both corners, while a box of
    // zeros would wrongly keep the origin inside.
    for (double v : {b.terrainBox.xMin, b.terrainBox.yMin, b.terrainBox.zMin})
        EXPECT_EQ(v, 1.7976931348623157e+308);
    for (double v : {b.terrainBox.xMax, b.terrainBox.yMax, b.terrainBox.zMax})
        EXPECT_EQ(v, -1.7976931348623157e+308);
    // The empty library index is -1, not 0, so clearing the whole object to zero would not give
    // this state.
    EXPECT_EQ(b.libInd, -1);
    EXPECT_FALSE(b.closed);
    EXPECT_EQ(b.skirtMaterial, 0);
    EXPECT_EQ(b.skirtLevel, 0.0);
    EXPECT_EQ(b.minLevel, 0.0);
    EXPECT_EQ(b.maxLevel, 0.0);
    for (QM_Long n : {b.cutsEnne.count, b.cutsNode.count, b.coords3D.count, b.coords.count, b.primPolys.count,
                      b.primSegs.count, b.prims.count})
        EXPECT_EQ(n, 0);
    EXPECT_EQ(Text(b.userData.terrainID), "");
    EXPECT_EQ(b.userData.terrainGuid, APINULLGuid);
    // The base versions of the overridable operations do nothing.
    QM_String name;
    // The base version answers true even with null pointers and an empty name, so a caller sees
    // success although nothing was created.
    EXPECT_TRUE(b.CreateWithMacro(name, 0, 0, nullptr, nullptr));
    b.DeleteOld(true, true);
    EXPECT_EQ(b.libInd, -1);
}

// ---------------------------------------------------------------------------------------
// Solid links

TEST(BaseClsLinks, CutSubtractsUpwardThenFillAdds)
{
    kvtest::AddonSession session;
    Feature f;
    ASSERT_TRUE(Within([&] { return f.base.CreateLink(f.cut, f.fill); }));
    EXPECT_EQ(Operators(f.mesh), (std::vector<API_Guid>{f.cut, f.fill}));
    EXPECT_EQ(Operation(f.mesh, f.cut), APISolid_SubstUp);
    EXPECT_EQ(Operation(f.mesh, f.fill), APISolid_Add);
    // Pairs compare by time first and by sub-time when the times are equal, so two links made in
    // one command are still put in order.
    EXPECT_LT(LinkTime(f.mesh, f.cut), LinkTime(f.mesh, f.fill));
    for (const API_Guid& op : {f.cut, f.fill}) {
        // Starts at 0 so that the 1 expected below can only have come from the host.
        UInt32 flags = 0;
        ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetFlags(f.mesh, op, &flags));
        EXPECT_EQ(flags, 1u);
    }
    // Links that exist count as made.
    EXPECT_TRUE(Within([&] { return f.base.CreateLink(f.cut, f.fill); }));
    // Still two operators: the repeated call reports success without adding a second link for the
    // same pair.
    EXPECT_EQ(Operators(f.mesh).size(), 2u);
}

TEST(BaseClsLinks, NoFillLinkAfterARefusedCutLink)
{
    // The three steps share one feature and build on each other: no links at first, then the cut
    // link alone, then both.
    kvtest::AddonSession session;
    Feature f;
    session.FailNext("ACAPI_Element_SolidLink_Create", APIERR_GENERAL);
    EXPECT_FALSE(Within([&] { return f.base.CreateLink(f.cut, f.fill); }));
    // Just one call is made to fail, so a fill link tried after the refused cut would have
    // succeeded and would show up here. The empty list proves CreateLink stopped at the cut.
    EXPECT_TRUE(Operators(f.mesh).empty());
    // A refused fill link leaves the cut link made.
    session.FailNext("ACAPI_Element_SolidLink_Create", APIERR_GENERAL, 1);
    // The extra argument 1 lets one creation through before the failure: the cut link is made and
    // the fill link is refused. The answer is false, yet the cut link is not rolled back.
    EXPECT_FALSE(Within([&] { return f.base.CreateLink(f.cut, f.fill); }));
    EXPECT_EQ(Operators(f.mesh), (std::vector<API_Guid>{f.cut}));
    // An existing cut link reported as such goes on to the fill.
    session.FailNext("ACAPI_Element_SolidLink_Create", APIERR_LINKEXIST);
    EXPECT_TRUE(Within([&] { return f.base.CreateLink(f.cut, f.fill); }));
    EXPECT_EQ(Operators(f.mesh), (std::vector<API_Guid>{f.cut, f.fill}));
}

TEST(BaseClsLinks, RemoveLinksTakesEveryOperatorOff)
{
    kvtest::AddonSession session;
    Feature f;
    ASSERT_TRUE(Within([&] { return f.base.CreateLink(f.cut, f.fill); }));
    API_Element other = Read(MakeObject(1));
    EXPECT_TRUE(Within([&] { return f.base.RemoveLinks(other); }));  // no links at all
    API_Element mesh = Read(f.mesh);
    EXPECT_TRUE(Within([&] { return f.base.RemoveLinks(mesh); }));
    EXPECT_TRUE(Operators(f.mesh).empty());
}

struct RemoveCase {
    const char* name;
    const char* service;
    GSErrCode code;
    // How many calls of the service go through before the failing one.
    int skip;
    bool result;
    // How many of the two links made in the test are still there after the call.
    std::size_t linksLeft;
};

// GoogleTest finds this by argument type, so it has to stand in the namespace of the struct.
// Without it a failing case would be printed as a dump of its bytes.
void PrintTo(const RemoveCase& c, std::ostream* os) { *os << c.name; }

class BaseClsRemoveRefused : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(BaseClsRemoveRefused, Answers)
{
    const RemoveCase& c = GetParam();
    kvtest::AddonSession session;
    Feature f;
    ASSERT_TRUE(Within([&] { return f.base.CreateLink(f.cut, f.fill); }));
    API_Element mesh = Read(f.mesh);
    session.FailNext(c.service, c.code, c.skip);
    EXPECT_EQ(Within([&] { return f.base.RemoveLinks(mesh); }), c.result);
    // Operators calls one of the services that the table makes fail, so a failure still waiting
    // would hit the check itself instead of RemoveLinks.
    session.ClearFailures();
    EXPECT_EQ(Operators(f.mesh).size(), c.linksLeft);
}

// With two links, a refused first removal leaves 2: RemoveLinks stops there, since going on would
// have removed the other and left 1. Skipping one call lets the first removal pass and refuses the
// second, so 2 - 1 = 1 is left. The last argument builds test names, which must be unique and free
// of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, BaseClsRemoveRefused,
    ::testing::Values(
        // The general error reads as "no operators".
        RemoveCase{"GeneralErrorOfTheQuery", "ACAPI_Element_SolidLink_GetOperators", APIERR_GENERAL, 0, true, 2},
        RemoveCase{"OtherErrorOfTheQuery", "ACAPI_Element_SolidLink_GetOperators", APIERR_BADID, 0, false, 2},
        RemoveCase{"FirstRemoval", "ACAPI_Element_SolidLink_Remove", APIERR_GENERAL, 0, false, 2},
        RemoveCase{"SecondRemoval", "ACAPI_Element_SolidLink_Remove", APIERR_GENERAL, 1, false, 1}),
    [](const ::testing::TestParamInfo<RemoveCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------
// The skirt

struct SkirtCase {
    const char* name;
    double recorded;  // skirtLevel as read from the terrain
    double level;
    // Whether the mesh in the host is expected to take the new level.
    bool changes;
};

void PrintTo(const SkirtCase& c, std::ostream* os) { *os << c.name; }

class BaseClsSkirt : public ::testing::TestWithParam<SkirtCase> {};

TEST_P(BaseClsSkirt, OnlyItsOwnField)
{
    const SkirtCase& c = GetParam();
    kvtest::AddonSession session;
    Feature f;
    f.base.skirtLevel = c.recorded;
    const API_Element before = Read(f.mesh);
    double level = c.level;
    // Where no change is due, a request to the host would now fail and turn the answer false, so
    // the EXPECT_TRUE below also proves that the host was not asked.
    if (!c.changes)
        session.FailNext("ACAPI_Element_ChangeParameters", APIERR_GENERAL);  // not to be asked
    EXPECT_TRUE(Within([&] { return f.base.UpdSkirtLevel(level); }));
    // In the unchanged cases the failure was never used up and would otherwise stay armed.
    session.ClearFailures();
    API_Element after = Read(f.mesh);
    API_Element expected = before;
    if (c.changes)
        expected.mesh().skirtLevel = c.level;
    // Comparing the whole mesh part byte by byte catches a change to any other field, not just a
    // wrong skirt level.
    EXPECT_EQ(std::memcmp(after.PartBytes(), expected.PartBytes(), sizeof(API_MeshType)), 0);
    // The recorded level stays as it was even when the mesh is changed; a caller that needs the
    // new value has to set it itself.
    EXPECT_EQ(f.base.skirtLevel, c.recorded);
}

// Across these rows the mesh changes only when the level is below zero and strictly above the
// recorded one: -3 against -5 does, while -3 against -2, -2 against -2, 0 and 1.5 do not. The rows
// without a change still answer true.
INSTANTIATE_TEST_SUITE_P(Table, BaseClsSkirt,
                         ::testing::Values(SkirtCase{"Zero", -2, 0, false}, SkirtCase{"Positive", -2, 1.5, false},
                                           SkirtCase{"NotAboveTheRecorded", -2, -3, false},
                                           SkirtCase{"EqualToTheRecorded", -2, -2, false},
                                           SkirtCase{"AboveTheRecorded", -5, -3, true}),
                         [](const ::testing::TestParamInfo<SkirtCase>& i) { return std::string(i.param.name); });

// The table's cases run under the name Table/BaseClsSkirt, so this plain test of the same suite
// name does not clash with them.
TEST(BaseClsSkirt, ARefusedChangeIsFalse)
{
    kvtest::AddonSession session;
    Feature f;
    f.base.skirtLevel = -5;
    double level = -3;
    session.FailNext("ACAPI_Element_ChangeParameters", APIERR_GENERAL);
    EXPECT_FALSE(Within([&] { return f.base.UpdSkirtLevel(level); }));
    // The mesh keeps the 1.0 it was created with. The -5 was set in the BaseCls field alone, and
    // it is what makes -3 count as a raise and sends the request that is refused.
    EXPECT_EQ(Read(f.mesh).mesh().skirtLevel, 1.0);
}

// ---------------------------------------------------------------------------------------
// The cut outline, arcs and chains

TEST(BaseCls, MoveTerrainPolysMovesBothCutListsNotTheBox)
{
    BaseCls b;
    // Index -1 appends, so entries are read back below in the order they were added.
    b.cutsEnne.AddData({{10, 20}, 15}, -1);
    b.cutsEnne.AddData({{11, 21}, -1}, -1);
    b.cutsNode.AddData({{-1, 2.5}, 0}, -1);
    b.terrainBox = {0, 0, 0, 5, 5, 5};
    API_Coord offset{1.5, -2};
    // The offset is subtracted, not added: (10, 20) becomes (10 - 1.5, 20 + 2) = (8.5, 22). The
    // status values, including -1, stay with their points.
    b.MoveTerrainPolys(offset);
    EXPECT_EQ((*b.cutsEnne.handle)[0].coord.x, 8.5);
    EXPECT_EQ((*b.cutsEnne.handle)[0].coord.y, 22.0);
    EXPECT_EQ((*b.cutsEnne.handle)[0].status, 15);
    EXPECT_EQ((*b.cutsEnne.handle)[1].coord.x, 9.5);
    EXPECT_EQ((*b.cutsEnne.handle)[1].status, -1);
    EXPECT_EQ((*b.cutsNode.handle)[0].coord.x, -2.5);
    EXPECT_EQ((*b.cutsNode.handle)[0].coord.y, 4.5);
    EXPECT_EQ(b.terrainBox.xMax, 5.0);
    EXPECT_EQ(b.terrainBox.xMin, 0.0);
}

PrimPoly Line(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y1}, true, {0, 0}, {0, 0}, 0}; }

// The values are markers, not a true arc: from (1, 0) to (3, 0) the mid point is (2, 9), the
// centre (2, 0) and the radius 2.5. That is enough for counting and reversing, which are checked
// on the stored fields alone; do not use it where the geometry matters.
PrimPoly Arc(double x0, double y0, double x1, double y1)
{
    return {{x0, y0}, {x1, y1}, false, {(x0 + x1) / 2, 9}, {(x0 + x1) / 2, 0}, 2.5};
}

TEST(BaseCls, GetNArcsCountsTheArcSides)
{
    const std::vector<std::pair<std::vector<PrimPoly>, QM_Long>> table = {
        {{}, 0},
        {{Line(0, 0, 1, 0), Line(1, 0, 2, 0)}, 0},
        {{Line(0, 0, 1, 0), Arc(1, 0, 3, 0), Line(3, 0, 4, 0), Arc(4, 0, 6, 0)}, 2},
        {{Arc(0, 0, 1, 0)}, 1}};
    for (const auto& row : table) {
        // A fresh object for each row, because AddData would otherwise append to the sides of the
        // row before.
        BaseCls b;
        for (const PrimPoly& p : row.first)
            b.primPolys.AddData(p, -1);
        EXPECT_EQ(b.GetNArcs(), row.second);
    }
}

// Flattens a side to ten numbers, so that two sides compare in one step and a failure prints their
// values.
std::vector<double> Side(const PrimPoly& p)
{
    return {p.beg.x, p.beg.y, p.end.x, p.end.y, p.isLine ? 1.0 : 0.0, p.mid.x, p.mid.y, p.centre.x, p.centre.y,
            p.radius};
}

TEST(BaseCls, PrimPolyReverseRunsTheChainTheOtherWay)
{
    QM_List<PrimPoly> chain;
    // Reversing an empty chain must leave it empty.
    PrimPolyReverse(chain);
    EXPECT_EQ(chain.count, 0);
    const std::vector<PrimPoly> sides = {Line(0, 0, 1, 0), Arc(1, 0, 3, 0), Line(3, 0, 4, 1)};
    for (const PrimPoly& p : sides)
        chain.AddData(p, -1);
    PrimPolyReverse(chain);
    ASSERT_EQ(chain.count, 3);
    for (QM_Long i = 0; i < 3; ++i) {
        const PrimPoly& r = (*chain.handle)[i];
        // Side i of the result comes from side 2 - i of the source with its ends swapped: result 0
        // runs from (4, 1) to (3, 0). The mid point, centre and radius are the same in both
        // directions and stay.
        const PrimPoly& o = sides[std::size_t(2 - i)];
        EXPECT_EQ(r.beg.x, o.end.x);
        EXPECT_EQ(r.beg.y, o.end.y);
        EXPECT_EQ(r.end.x, o.beg.x);
        EXPECT_EQ(r.isLine, o.isLine);
        EXPECT_EQ(r.mid.y, o.mid.y);
        EXPECT_EQ(r.centre.x, o.centre.x);
        EXPECT_EQ(r.radius, o.radius);
    }
    // A second reversal must restore each side exactly, so the comparison has no tolerance.
    PrimPolyReverse(chain);
    for (QM_Long i = 0; i < 3; ++i)
        EXPECT_EQ(Side((*chain.handle)[i]), Side(sides[std::size_t(i)])) << i;
}

// ---------------------------------------------------------------------------------------
// Position and level changes

struct UpdCase {
    const char* name;
    // Makes the call under test on the given element and hands back its answer.
    std::function<bool(BaseCls&, API_Element&)> call;
    std::function<void(API_Element&)> expect;  // the changes, applied to the element before
};

void PrintTo(const UpdCase& c, std::ostream* os) { *os << c.name; }

class BaseClsUpd : public ::testing::TestWithParam<UpdCase> {};

API_Element PlacedObject()
{
    // The stories must exist before the object is placed; the table moves it to floors 1 and 2.
    kvhost::SetStories({{0, 0, "Ground"}, {1, 3, "First"}, {2, 6, "Second"}}, 0);
    API_Element e = kvtest::DefaultOf(API_ObjectID);
    // The fields get distinct values that are not zero, so an update that resets one of its
    // neighbours shows up in the comparison.
    e.object().libInd = 4;
    e.object().pos = {1, 2};
    e.object().level = 0.5;
    e.object().angle = 0.25;
    e.object().xRatio = 2;
    // Read back from the host rather than returned as built, so the comparisons start from what
    // the host really stored.
    return Read(kvtest::Make(e));
}

void ExpectSame(const API_Element& a, const API_Element& b)
{
    API_Elem_Head ha = a.header, hb = b.header;
    // The modification stamp is left out, since a change to the element may renew it. The rest of
    // the header is compared, including the floor index.
    ha.modiStamp = hb.modiStamp = 0;
    EXPECT_EQ(std::memcmp(&ha, &hb, sizeof ha), 0);
    EXPECT_EQ(std::memcmp(a.PartBytes(), b.PartBytes(), sizeof(API_ObjectType)), 0);
}

TEST_P(BaseClsUpd, ExactlyItsOwnFieldsChange)
{
    const UpdCase& c = GetParam();
    kvtest::AddonSession session;
    const API_Element before = PlacedObject();
    API_Element object = before;
    BaseCls b;
    ASSERT_TRUE(Within([&] { return c.call(b, object); }));
    API_Element expected = before;
    c.expect(expected);
    // The update must reach both the caller's copy and the element in the host, so each is
    // compared with the same expected element.
    ExpectSame(object, expected);
    ExpectSame(Read(before.header.guid), expected);

    // A refused change leaves the element in the host as it was.
    API_Element again = before;
    session.FailNext("ACAPI_Element_ChangeParameters", APIERR_GENERAL);
    // Taken after the successful change: the refused call must leave that state, not the original
    // one. The waiting failure is tied to ChangeParameters, so this read does not use it up.
    const API_Element now = Read(before.header.guid);
    EXPECT_FALSE(Within([&] { return c.call(b, again); }));
    ExpectSame(Read(before.header.guid), now);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BaseClsUpd,
    ::testing::Values(
        UpdCase{"Pos",
                [](BaseCls& b, API_Element& e) {
                    API_Coord p{7, 8};
                    return b.UpdPos(e, p);
                },
                [](API_Element& e) { e.object().pos = {7, 8}; }},
        UpdCase{"Level",
                [](BaseCls& b, API_Element& e) {
                    double l = 4.5;
                    return b.UpdLevel(e, l);
                },
                [](API_Element& e) { e.object().level = 4.5; }},
        UpdCase{"LevelFloor",
                [](BaseCls& b, API_Element& e) {
                    double l = -1.25;
                    // Level and floor are stored as given, with no conversion between them: moving
                    // to floor 2 leaves the level at -1.25 and does not correct it for the story
                    // heights.
                    return b.UpdLevelFloor(e, l, 2);
                },
                [](API_Element& e) {
                    e.object().level = -1.25;
                    // The floor is kept in the header, not in the object part, so ExpectSame has
                    // to compare both blocks to see this change.
                    e.header.floorInd = 2;
                }},
        UpdCase{"PosLevel",
                [](BaseCls& b, API_Element& e) {
                    API_Coord p{-3, 0.5};
                    double l = 9;
                    return b.UpdPosLevel(e, p, l);
                },
                [](API_Element& e) {
                    e.object().pos = {-3, 0.5};
                    e.object().level = 9;
                }},
        UpdCase{"PosLevelFloor",
                [](BaseCls& b, API_Element& e) {
                    API_Coord p{5, 6};
                    double l = 2;
                    // One call sets all three values, and a single refused ChangeParameters must
                    // leave the host with none of them altered.
                    return b.UpdPosLevelFloor(e, p, l, 1);
                },
                [](API_Element& e) {
                    e.object().pos = {5, 6};
                    e.object().level = 2;
                    e.header.floorInd = 1;
                }}),
    [](const ::testing::TestParamInfo<UpdCase>& i) { return std::string(i.param.name); });
