// Element helpers: fill contours, survey-point filtering, plain fills, element existence and
// the settings an object shares with its siblings.
#include "CoreFixtures.h"
#include "Utils.h"

#include "GS/Array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <ostream>
#include <string>
#include <vector>

using coretest::MakeFill;
using coretest::Within;
using kvtest::MakeHotspot;
using kvtest::Qm;

namespace {

// Corners of a 4 by 3 rectangle, in order round its outline. A closed contour repeats its first
// corner at the end, as in kA, kB, kC, kA.
constexpr API_Coord kA{0, 0}, kB{4, 0}, kC{4, 3}, kD{0, 3};

// Copies count items out of the list's handle, so a result can be compared as a whole, its length
// included.
template <class Coord>
std::vector<Coord> Vector(const QM_List<Coord>& list)
{
    return std::vector<Coord>(*list.handle, *list.handle + list.count);
}

// Turns vertices into text for comparison. std::to_string keeps six decimals, so {1e-8, 0} and {0,
// 0} both read "0.000000 0.000000": shifts as small as the tolerance do not show here, and tests
// that must tell such points apart do so by height or by the number of vertices.
std::vector<std::string> Plan(const std::vector<API_Coord>& v)
{
    std::vector<std::string> s;
    for (const API_Coord& c : v)
        s.push_back(std::to_string(c.x) + " " + std::to_string(c.y));
    return s;
}

std::vector<std::string> Space(const std::vector<API_Coord3D>& v)
{
    std::vector<std::string> s;
    for (const API_Coord3D& c : v)
        s.push_back(std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.z));
    return s;
}

// A hotspot that is a survey point of height z.
API_Guid SurveyPoint(API_Coord at, double z)
{
    const API_Guid h = MakeHotspot(at.x, at.y);
    UserData u;
    u.z = z;
    API_Element e = coretest::Head(h);
    // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot stand
    // in a function that returns one. The height is put into u before this call links the data to
    // the hotspot.
    EXPECT_TRUE(Within([&] { return u.LinkEntity(Entity_Point, e.header); }));
    return h;
}

// Builds a list in the order of the vector: position -1 adds each vertex behind the ones before
// it. The expected results rely on that order.
template <class Coord>
QM_List<Coord> ListOf(const std::vector<Coord>& v)
{
    QM_List<Coord> list;
    for (const Coord& c : v)
        list.AddData(c, -1);
    return list;
}

// Lifts a plan contour to one common height, so the same table row can serve the 3D overloads.
std::vector<API_Coord3D> At(const std::vector<API_Coord>& plan, double z)
{
    std::vector<API_Coord3D> v;
    for (const API_Coord& c : plan)
        v.push_back({c.x, c.y, z});
    return v;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The outer contour of a fill

struct ContourCase {
    // Becomes the last part of the test's name, so it must be unique in its table and hold only
    // letters, digits and underscores.
    const char* name;
    std::vector<API_Coord> fill;      // closed, as the host stores it
    std::vector<API_Coord> expected;  // what the helper gives
};

// gtest finds this by argument lookup and prints the case by its name; without it a failure would
// show the struct as raw bytes.
void PrintTo(const ContourCase& c, std::ostream* os) { *os << c.name; }

class CosFromHatchTable : public ::testing::TestWithParam<ContourCase> {};

TEST_P(CosFromHatchTable, OuterContourClosedOnce)
{
    const ContourCase& c = GetParam();
    kvtest::AddonSession session;
    API_Element fill = coretest::Read(MakeFill(c.fill));
    QM_List<API_Coord> plan;
    // A leftover vertex that belongs to no contour: the comparison below fails unless CosFromHatch
    // empties the list before filling it.
    plan.AddData({9, 9}, -1);
    ASSERT_TRUE(CosFromHatch(fill.header, plan));
    EXPECT_EQ(Plan(Vector(plan)), Plan(c.expected));
    QM_List<API_Coord3D> space;
    ASSERT_TRUE(CosFromHatch(fill.header, space));
    // The 3D overload gives the same vertices at height 0.
    EXPECT_EQ(Space(Vector(space)), Space(At(c.expected, 0)));
}

// ClosedTwice goes in with five vertices and comes out with four. Its fourth, {1e-8, 0}, coincides
// with the first and so already closes the contour, and the stored closing vertex is not added
// again. In the other rows the last vertex stands apart from the first, so kA is repeated once at
// the end.
INSTANTIATE_TEST_SUITE_P(
    Table, CosFromHatchTable,
    ::testing::Values(ContourCase{"Rectangle", {kA, kB, kC, kD, kA}, {kA, kB, kC, kD, kA}},
                      ContourCase{"Triangle", {kA, kB, kC, kA}, {kA, kB, kC, kA}},
                      // The vertex before the closing one already stands on the first.
                      ContourCase{"ClosedTwice", {kA, kB, kC, {1e-8, 0}, kA}, {kA, kB, kC, {1e-8, 0}}}),
    [](const ::testing::TestParamInfo<ContourCase>& i) { return std::string(i.param.name); });

TEST(CosFromHatch, RefusedReadsGiveFalseAndAnEmptyList)
{
    kvtest::AddonSession session;
    API_Element fill = coretest::Read(MakeFill({kA, kB, kC, kA}));
    for (const char* service : {"ACAPI_Element_Get", "ACAPI_Element_GetMemo"}) {
        QM_List<API_Coord> plan;
        // The list starts with a vertex in it, so a count of 0 afterwards shows that a failed call
        // empties the list as well as returning false.
        plan.AddData(kD, -1);
        session.FailNext(service, APIERR_GENERAL);
        EXPECT_FALSE(CosFromHatch(fill.header, plan)) << service;
        EXPECT_EQ(plan.count, 0) << service;
        QM_List<API_Coord3D> space;
        space.AddData({1, 1, 1}, -1);
        // The failure is armed again because the 2D call above has used up the first one.
        session.FailNext(service, APIERR_GENERAL);
        EXPECT_FALSE(CosFromHatch(fill.header, space)) << service;
        EXPECT_EQ(space.count, 0) << service;
    }
    API_Elem_Head gone{};
    // A guid that no element here has. No failure is armed at this point, so the false result
    // comes from the lookup itself.
    gone.guid = {77, 77};
    QM_List<API_Coord> plan;
    EXPECT_FALSE(CosFromHatch(gone, plan));
}

// ---------------------------------------------------------------------------------------
// Vertices on survey points

struct PointCase {
    const char* name;
    std::vector<std::pair<API_Coord, double>> points;  // survey points and their heights
    std::vector<API_Coord> contour;
    // Coordinates and height of the survey point that was found, not of the contour vertex. The 2D
    // overload is checked against the coordinates alone.
    std::vector<std::pair<API_Coord, double>> expected;
};

void PrintTo(const PointCase& c, std::ostream* os) { *os << c.name; }

class RemoveCosTable : public ::testing::TestWithParam<PointCase> {};

// Runs both overloads on the same points and contour. The plain hotspot on kB carries no survey
// data, so in the TwoOfThree row, where no survey point stands on kB, that vertex must still be
// dropped.
TEST_P(RemoveCosTable, KeepsTheVerticesOnSurveyPoints)
{
    const PointCase& c = GetParam();
    kvtest::AddonSession session;
    for (const auto& p : c.points)
        SurveyPoint(p.first, p.second);
    // Hotspots that are no survey points do not count.
    MakeHotspot(kB.x, kB.y);
    const API_Guid constraint = MakeHotspot(kD.x, kD.y);
    API_Element e = coretest::Head(constraint);
    UserData other;
    ASSERT_TRUE(Within([&] { return other.LinkEntity(Entity_Constraint, e.header); }));

    QM_List<API_Coord> plan = ListOf(c.contour);
    RemoveCosNoPointEntities(plan);
    std::vector<API_Coord> planExpected;
    std::vector<API_Coord3D> spaceExpected;
    for (const auto& p : c.expected) {
        planExpected.push_back(p.first);
        spaceExpected.push_back({p.first.x, p.first.y, p.second});
    }
    EXPECT_EQ(Plan(Vector(plan)), Plan(planExpected));
    // The contour starts at height 99, which no survey point in the table has, so each expected
    // height can only have come from a point.
    QM_List<API_Coord3D> space = ListOf(At(c.contour, 99));
    RemoveCosNoPointEntities(space);
    EXPECT_EQ(Space(Vector(space)), Space(spaceExpected));
}

// In TwoOfThree, kB is dropped and the result runs kA at 5, kC at 7 and kA at 5 again, so it is
// still closed. In NearAPointTakesThePoint the height 2 shows that kA matched the point 1e-8 away.
// When no vertex matches, the list ends up empty, with no closing vertex.
INSTANTIATE_TEST_SUITE_P(
    Table, RemoveCosTable,
    ::testing::Values(PointCase{"TwoOfThree", {{kA, 5}, {kC, 7}}, {kA, kB, kC, kA}, {{kA, 5}, {kC, 7}, {kA, 5}}},
                      PointCase{"NearAPointTakesThePoint",
                                {{{1e-8, 0}, 2}, {kB, 3}, {kC, 4}},
                                {kA, kB, kC, kA},
                                {{{1e-8, 0}, 2}, {kB, 3}, {kC, 4}, {{1e-8, 0}, 2}}},
                      PointCase{"NoVertexOnAPoint", {{{7, 7}, 1}}, {kA, kB, kC, kA}, {}},
                      PointCase{"NoSurveyPointAtAll", {}, {kA, kB, kC, kA}, {}}),
    [](const ::testing::TestParamInfo<PointCase>& i) { return std::string(i.param.name); });

TEST(RemoveCosNoPointEntities, APointWhoseHeightCannotBeReadIsLeftOut)
{
    kvtest::AddonSession session;
    // kA's point has to be made before kC's: the failure below is counted in readings, and the
    // second reading must belong to this point.
    SurveyPoint(kA, 5);
    SurveyPoint(kC, 7);
    QM_List<API_Coord3D> space = ListOf(At({kA, kB, kC, kA}, 0));
    // The first survey point's second reading (its height) is refused.
    session.FailNext("ACAPI_Element_GetUserData", APIERR_GENERAL, 1);
    RemoveCosNoPointEntities(space);
    // With kA's point left out, only kC matches. The result is closed by repeating its first kept
    // vertex, not by matching the contour's last one, so kC appears twice.
    EXPECT_EQ(Space(Vector(space)), Space({{kC.x, kC.y, 7}, {kC.x, kC.y, 7}}));
}

// Several survey points within and just beyond the tolerance of each vertex, some sharing an
// x or a y, in a shuffled order: each vertex takes the first coinciding one in the host's
// list, as a pass over every point finds it.
TEST(RemoveCosNoPointEntities, EachVertexTakesTheFirstCoincidingPointInListOrder)
{
    kvtest::AddonSession session;
    // A fixed seed makes runs repeatable with one standard library. Another library may draw and
    // shuffle differently, but the expected list is worked out from the same points, so the test
    // still holds.
    std::mt19937 random(3);
    // The tolerance is 1e-7 in x and in y, exclusive. 0, 5e-8 and -9e-8 fall inside it and 1.5e-7
    // outside; at 1e-7 either way, the rounding of the summed coordinate decides.
    const double offsets[] = {0, 5e-8, -9e-8, 1e-7, -1e-7, 1.5e-7};
    std::uniform_int_distribution<int> pick(0, 5);
    std::vector<API_Coord> contour;
    // A grid of 4 by 3 vertices, 3 apart: i = 5 gives x = 660003 and y = 1. The spacing is far
    // wider than the tolerance, so a point can match one vertex at most.
    for (int i = 0; i < 12; ++i)
        contour.push_back({double(i % 4) * 3 + 6.6e5, double(i / 4) * 3 - 2});
    contour.push_back(contour.front());
    std::vector<std::pair<API_Coord, double>> points;
    // Four points round each vertex, the last of them with exactly the vertex's y. The height 10 *
    // i + n differs for each point (vertex 2, n = 3 gives 23), so it tells which point was taken
    // even where the coordinates print alike.
    for (int i = 0; i < 12; ++i)
        for (int n = 0; n < 4; ++n) {
            const API_Coord& v = contour[std::size_t(i)];
            points.push_back({{v.x + offsets[pick(random)], n == 3 ? v.y : v.y + offsets[pick(random)]},
                              double(10 * i + n)});
        }
    std::shuffle(points.begin(), points.end(), random);
    std::vector<API_Coord3D> want;
    // The plain search that the helper must agree with. The closing vertex is left out here and
    // added again below as a copy of the first match.
    for (std::size_t i = 0; i + 1 < contour.size(); ++i)
        for (const auto& p : points)
            if (std::fabs(p.first.x - contour[i].x) < 1e-7 && std::fabs(p.first.y - contour[i].y) < 1e-7) {
                want.push_back({p.first.x, p.first.y, p.second});
                break;
            }
    // Requires at least 7 of the 12 vertices to find a point, so that the comparison means
    // something and want.front() below exists.
    ASSERT_GT(want.size(), 6u);
    want.push_back(want.front());
    // The hotspots are made in the shuffled order, which the test takes to be the order of the
    // host's list.
    for (const auto& p : points)
        SurveyPoint(p.first, p.second);
    QM_List<API_Coord3D> space = ListOf(At(contour, 99));
    RemoveCosNoPointEntities(space);
    EXPECT_EQ(Space(Vector(space)), Space(want));
}

// ---------------------------------------------------------------------------------------
// Plain fills

HatchData Settings(short layer)
{
    // The pens, pattern and line type all have different numbers, so a value that lands in the
    // wrong field shows up in the checks.
    HatchData s;
    s.story = 1;
    s.layer = layer;
    s.contourPen = 13;
    s.fillPen = 14;
    s.backgroundPen = 15;
    s.fillPattern = 6;
    s.lineType = 2;
    s.name = Qm("OUTLINE");
    return s;
}

std::vector<API_Coord> Polygon(const API_Guid& fill)
{
    API_ElementMemo memo{};
    EXPECT_EQ(NoError, ACAPI_Element_GetMemo(fill, &memo, APIMemoMask_Polygon));
    const std::vector<API_Coord> coords = kvtest::VectorOf(memo.coords);
    EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
    // Polygon coordinates in a memo count from 1, so the first entry is skipped. The vertices are
    // copied out before the memo's handles are disposed of.
    return std::vector<API_Coord>(coords.begin() + 1, coords.end());
}

template <class Coord>
void ExpectPlainFill(const std::vector<Coord>& vertices)
{
    kvtest::AddonSession session;
    // Settings puts the fill on story 1, so that story has to exist. The current story is 0, which
    // shows that the setting is used and not the current story.
    kvhost::SetStories({{0, 0, "Ground"}, {1, 3, "First"}}, 0);
    short layer = 0;
    ASSERT_EQ(NoError, QM_Attribute::CreateLayer(Qm("Outlines"), 0, 0, &layer, nullptr));
    QM_List<Coord> cos = ListOf(vertices);
    HatchData settings = Settings(layer);
    API_Element fill;
    ASSERT_TRUE(Within([&] { return CreateHatchSimple(cos, settings, fill); }));
    // The checks read the element back from the host, so they test what was stored and not just
    // what the helper left in fill.
    const API_Element back = coretest::Read(fill.header.guid);
    EXPECT_EQ(back.header.typeID, API_HatchID);
    EXPECT_EQ(back.header.floorInd, 1);
    EXPECT_EQ(back.header.layer, layer);
    EXPECT_EQ(back.hatch().contPen, 13);
    EXPECT_EQ(back.hatch().fillPen, 14);
    EXPECT_EQ(back.hatch().fillBGPen, 15);
    EXPECT_EQ(back.hatch().fillInd, 6);
    EXPECT_EQ(back.hatch().ltypeInd, 2);
    GS::UniString id;
    ASSERT_EQ(NoError, ACAPI_Database_GetElementInfoString(&fill.header.guid, &id));
    EXPECT_EQ(id.ToUTF8(), "OUTLINE");
    EXPECT_EQ(kvhost::SelectedGuids(), (std::vector<API_Guid>{fill.header.guid}));
    // The vertex 1e-8 after B is one with it.
    EXPECT_EQ(Plan(Polygon(fill.header.guid)), Plan({kA, kB, kC, kD, kA}));
}

// The 3D vertices have different heights, which a fill drops. The two at kB stand at 6 and 1 and
// still count as one, because only their plan position matters. Both calls end with the same
// polygon, in a session of their own.
TEST(CreateHatchSimple, AFillOfTheVerticesWithTheSettings)
{
    ExpectPlainFill<API_Coord>({kA, kB, {kB.x + 1e-8, kB.y}, kC, kD, kA});
    ExpectPlainFill<API_Coord3D>({{kA.x, kA.y, 5}, {kB.x, kB.y, 6}, {kB.x, kB.y + 1e-8, 1}, {kC.x, kC.y, 2},
                                  {kD.x, kD.y, 3}, {kA.x, kA.y, 5}});
}

TEST(CreateHatchSimple, RefusalsGiveFalse)
{
    kvtest::AddonSession session;
    // What is left when the command is not undone: a refused selection comes after the fill.
    const std::vector<std::pair<const char*, std::size_t>> table = {
        {"ACAPI_Element_GetDefaults", 0}, {"ACAPI_Element_Create", 0}, {"BMAllocateHandle", 0},
        {"ACAPI_Element_Select", 1}};
    // The rows share one session, so a fill left by one row is counted in the next. The refused
    // selection leaves one fill and therefore has to stay last.
    for (const auto& row : table) {
        QM_List<API_Coord> cos = ListOf(std::vector<API_Coord>{kA, kB, kC, kA});
        HatchData settings = Settings(1);
        // This test sets up no story 1, so the fill goes on story 0.
        settings.story = 0;
        API_Element fill;
        // Starts as true, so that a false below can only come from CreateHatchSimple.
        bool made = true;
        ASSERT_EQ(NoError, kvtest::InCommand([&] {
                      session.FailNext(row.first, APIERR_GENERAL);
                      made = CreateHatchSimple(cos, settings, fill);
                      // Drops a failure that was not used up, so it cannot hit the checks below or
                      // the next row.
                      session.ClearFailures();
                      return NoError;
                  }));
        EXPECT_FALSE(made) << row.first;
        GS::Array<API_Guid> fills;
        ASSERT_EQ(NoError, ACAPI_Element_GetElemList(API_HatchID, &fills));
        EXPECT_EQ(fills.GetSize(), row.second) << row.first;
        EXPECT_TRUE(kvhost::SelectedGuids().empty()) << row.first;
    }
}

// ---------------------------------------------------------------------------------------
// Existence and sibling settings

TEST(ElementExist, AnyElementOfTheProject)
{
    kvtest::AddonSession session;
    API_Guid hotspot = MakeHotspot(0, 0), mesh = coretest::MakeMesh(), fill = MakeFill({kA, kB, kC, kA});
    API_Guid gone = MakeHotspot(1, 1);
    ASSERT_EQ(NoError, kvtest::InCommand([&] {
                  GS::Array<API_Guid> list;
                  list.Push(gone);
                  return ACAPI_Element_Delete(list);
              }));
    API_Guid never{12345, 678};
    EXPECT_TRUE(ElementExist(hotspot));
    EXPECT_TRUE(ElementExist(mesh));
    EXPECT_TRUE(ElementExist(fill));
    EXPECT_FALSE(ElementExist(gone));
    EXPECT_FALSE(ElementExist(never));
    // An element that cannot be read does not match (the mesh is the first one read).
    session.FailNext("ACAPI_Element_Get", APIERR_GENERAL);
    EXPECT_FALSE(ElementExist(mesh));
}

namespace {

// Places an object whose fields are each worked out from base and returns it as the host stored
// it. Base 20 gives pen 21, sectFill 27, level 20.5 and angle 0.2. The flags are true only above
// 10, so the source (20) has them set and the targets (1 and 2) do not.
API_Element Object(Int32 libInd, short layer, double base)
{
    API_Element e = kvtest::DefaultOf(API_ObjectID);
    e.header.layer = layer;
    API_ObjectType& o = e.object();
    o.libInd = libInd;
    o.pen = Int16(base + 1);
    o.ltypeInd = API_AttributeIndex(base + 2);
    o.mat = API_AttributeIndex(base + 3);
    o.sectPen = Int16(base + 4);
    o.sectBGPen = Int16(base + 5);
    o.sectContPen = Int16(base + 6);
    o.sectFill = API_AttributeIndex(base + 7);
    o.useObjPens = base > 10;
    o.useObjLtypes = base > 10;
    o.useObjMaterials = base > 10;
    o.useObjSectAttrs = base > 10;
    o.reflected = base > 10;
    o.angle = base / 100;
    o.level = base + 0.5;
    o.pos = {base, -base};
    o.xRatio = base + 9;
    return coretest::Read(kvtest::Make(e));
}

}  // namespace

TEST(FillObject, CopiesTheSharedFieldsAndNothingElse)
{
    kvtest::AddonSession session;
    kvhost::SetStories({{0, 0, "Ground"}, {1, 3, "First"}}, 0);
    short a = 0, b = 0;
    ASSERT_EQ(NoError, QM_Attribute::CreateLayer(Qm("A"), 0, 0, &a, nullptr));
    ASSERT_EQ(NoError, QM_Attribute::CreateLayer(Qm("B"), 0, 0, &b, nullptr));
    API_Element source = Object(5, a, 20);
    // Set only on the copy in memory, after the object was read back; the stored source keeps its
    // own values.
    source.header.floorInd = 1;
    source.header.drwIndex = 3;
    const API_Element t1 = Object(6, b, 1), t2 = Object(7, b, 2);
    // FillObject writes into these copies. t1 and t2 keep the state before it, and the stored
    // elements stay unchanged for the mask test below.
    API_Element c1 = t1, c2 = t2;
    FillObject(source, c1, c2);
    for (const API_Element* c : {&c1, &c2}) {
        EXPECT_EQ(c->header.floorInd, 1);
        EXPECT_EQ(c->header.drwIndex, 3);
        EXPECT_EQ(c->header.groupGuid, source.header.groupGuid);
        EXPECT_EQ(c->object().pen, 21);
        EXPECT_EQ(c->object().sectFill, 27);
        EXPECT_TRUE(c->object().useObjSectAttrs);
        EXPECT_TRUE(c->object().reflected);
        EXPECT_EQ(c->object().level, 20.5);
        EXPECT_EQ(c->object().angle, 0.2);
        EXPECT_EQ(c->object().pos.x, 20.0);
        // The layer is not shared: the source lies on a, and both targets stay on b.
        EXPECT_EQ(c->header.layer, b);
    }
    EXPECT_EQ(c1.header.guid, t1.header.guid);
    EXPECT_EQ(c1.object().libInd, 6);
    EXPECT_EQ(c2.object().libInd, 7);
    // xRatio stays at t1's 10 instead of taking the source's 29.
    EXPECT_EQ(c1.object().xRatio, t1.object().xRatio);

    // The mask marks exactly what the copy copies: the host's change gives the same element.
    API_Element mask;
    FillObjectMask(mask);
    EXPECT_FALSE(ACAPI_ELEMENT_MASK_CHECK(mask, API_ObjectType, libInd));
    EXPECT_FALSE(ACAPI_ELEMENT_MASK_CHECK(mask, API_ObjectType, xRatio));
    EXPECT_TRUE(ACAPI_ELEMENT_MASK_CHECK(mask, API_ObjectType, pos));
    // Applies the source to the stored t1 through the mask. That element is still as it was before
    // FillObject, so both ways start from the same state.
    ASSERT_EQ(NoError, kvtest::InCommand([&] {
                  GS::Array<API_Guid> list;
                  list.Push(t1.header.guid);
                  return ACAPI_Element_ChangeParameters(list, &source, nullptr, &mask);
              }));
    const API_Element changed = coretest::Read(t1.header.guid);
    // Compares the whole object part byte by byte, so a field that only FillObject or only the
    // mask covers makes the two differ wherever source and target have different values. The
    // header fields are checked separately below.
    EXPECT_EQ(std::memcmp(changed.PartBytes(), c1.PartBytes(), sizeof(API_ObjectType)), 0);
    EXPECT_EQ(changed.header.floorInd, c1.header.floorInd);
    EXPECT_EQ(changed.header.drwIndex, c1.header.drwIndex);
    EXPECT_EQ(changed.header.layer, b);
}
