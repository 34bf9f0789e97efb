// The terrain create command driven as the user drives it: the survey points, constraint
// lines and outline fill made first, the settings pair answered, and the mesh and memo the
// host received read back array by array.
#include "Terrain.h"

#include "Mesh.h"
#include "ObjectLP.h"
#include "Session.h"
#include "TerrainFixtures.h"
#include "Utils.h"

#include "API/HostErrors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using kvtest::ScriptedUser;
using terraintest::MakeConstraint;
using terraintest::MakePoint;

// Numbers of the two dialogs and of the items the scripts work. The compact layout comes up first;
// its switch item leads to the extended one, which holds the vertical offset.
constexpr short kCompact = 32547;
constexpr short kExtended = 32503;
constexpr short kCompactPen = 11;
constexpr short kCompactSwitch = 47;
constexpr short kExtendedOffset = 42;
constexpr short kExtendedOK = 1;

// Tests that pass through the switch item skip themselves when this is true.
const bool kWindows = std::string(KV_TEST_VARIANT) == "win";

struct Level {
    std::vector<API_Coord3D> coords;
};

// The arrays are copies, so they stay valid after ReadMesh has disposed the memo they came from.
struct MeshRead {
    API_Element element{};
    std::vector<API_Coord> coords;
    std::vector<Int32> pends;
    std::vector<UInt32> vertexIDs;
    std::vector<double> polyZ;
    std::vector<API_MeshLevelCoord> levelCoords;
    std::vector<Int32> levelEnds;
    std::string infoString;
};

// The element count comes from the byte size of the handle, so a slot the host leaves unused at
// the front is copied too and the indices match the memo's own. A null handle gives an empty
// vector.
template <class T>
std::vector<T> Array(T** h)
{
    if (!h)
        return {};
    const std::size_t n = std::size_t(BMGetHandleSize(reinterpret_cast<GSHandle>(h))) / sizeof(T);
    return std::vector<T>(*h, *h + n);
}

std::vector<API_Guid> Meshes()
{
    GS::Array<API_Guid> all;
    EXPECT_EQ(NoError, ACAPI_Element_GetElemList(API_MeshID, &all));
    return std::vector<API_Guid>(all.begin(), all.end());
}

std::vector<API_Guid> Fills()
{
    GS::Array<API_Guid> all;
    EXPECT_EQ(NoError, ACAPI_Element_GetElemList(API_HatchID, &all));
    return std::vector<API_Guid>(all.begin(), all.end());
}

MeshRead ReadMesh(API_Guid guid)
{
    MeshRead r;
    r.element.header.guid = guid;
    EXPECT_EQ(NoError, ACAPI_Element_Get(&r.element));
    API_ElementMemo memo{};
    // The mask asks for the contour, its heights and the level lines; the arrays copied below come
    // from these three parts.
    EXPECT_EQ(NoError, ACAPI_Element_GetMemo(guid, &memo,
                                             APIMemoMask_Polygon | APIMemoMask_MeshPolyZ | APIMemoMask_MeshLevel));
    r.coords = Array(memo.coords);
    r.pends = Array(memo.pends);
    r.vertexIDs = Array(memo.vertexIDs);
    r.polyZ = Array(memo.meshPolyZ);
    r.levelCoords = Array(memo.meshLevelCoords);
    r.levelEnds = Array(memo.meshLevelEnds);
    // The handles can go only once each of them has been copied, since Array reads through them.
    ACAPI_DisposeElemMemoHdls(&memo);
    r.infoString = kvtest::Utf8(QM_Element::GetInfoString(r.element));
    return r;
}

// The level lines of the memo, split by their running ends.
std::vector<Level> Levels(MeshRead const& m)
{
    std::vector<Level> out;
    std::size_t begin = 0;
    // Each end is exclusive and counts from the start of the whole array, so a line begins where
    // the one before it stopped. Ends of 3, 5, 6 and 7 give the index ranges 0 to 2, 3 to 4, 5 and
    // 6. The second bound in the inner loop keeps an end larger than the array from reading past
    // it.
    for (Int32 end : m.levelEnds) {
        Level l;
        for (std::size_t i = begin; i < std::size_t(end) && i < m.levelCoords.size(); ++i)
            l.coords.push_back(m.levelCoords[i].c);
        out.push_back(l);
        begin = std::size_t(end);
    }
    return out;
}

void ExpectCoord(API_Coord3D const& got, API_Coord3D const& want, std::string const& what)
{
    EXPECT_NEAR(got.x, want.x, 1e-9) << what;
    EXPECT_NEAR(got.y, want.y, 1e-9) << what;
    EXPECT_NEAR(got.z, want.z, 1e-9) << what;
}

// An outline fill over the positions, with its link record, made as the outline tool makes it.
API_Element MakeOutline(std::vector<API_Coord> const& v, std::string const& name = "OUTLINE")
{
    QM_List<API_Coord> cos;
    for (API_Coord p : v)
        cos.AddData(p, -1);
    // The contour is closed by repeating its first position, so four corners become five
    // coordinates. The list of positions must not be empty.
    cos.AddData(v.front(), -1);
    HatchData settings;
    settings.layer = 1;
    settings.contourPen = 7;
    settings.fillPen = 8;
    settings.backgroundPen = 9;
    settings.fillPattern = 3;
    settings.lineType = 2;
    settings.name = kvtest::Qm(name);
    API_Element fill{};
    // Fill and link record are made inside one command. The command under test takes the fill as
    // an outline only when it carries the link, as the plain fill case in
    // RefusalsBeforeTheDialogChangeNothing shows.
    EXPECT_EQ(NoError, kvtest::InCommand([&] {
        if (!CreateHatchSimple(cos, settings, fill))
            return APIERR_GENERAL;
        UserData link;
        return link.LinkEntity(Entity_Outline, fill.header) ? NoError : APIERR_GENERAL;
    }));
    EXPECT_EQ(NoError, ACAPI_Element_Get(&fill));
    return fill;
}

// The fill's closed contour as the command reads it.
std::vector<API_Coord> Contour(API_Element& fill)
{
    QM_List<API_Coord> cos;
    EXPECT_TRUE(CosFromHatch(fill.header, cos));
    // The list is a handle with its own count, so the range is bounded by the count and not by the
    // handle's size. The closing coordinate is included.
    return std::vector<API_Coord>(*cos.handle, *cos.handle + cos.count);
}

class TerrainCreate : public testing::Test {
protected:
    terraintest::TerrainSession session;
    ScriptedUser user;

    void SetUp() override
    {
        // The last argument is the story that is current. Ground lies at 2.5, which is where the
        // reference level of -2.5 in the expectations comes from.
        kvhost::SetStories({{0, 2.5, "Ground"}, {1, 6.0, "First"}}, 0);
        TerrainCls fresh;
        // A confirmed dialog writes its settings to this global record, so it goes back to the
        // values of a new tool before each test. Without this a pen typed in one test would open
        // as the default in the next.
        gMain.terrainData = fresh.data;
    }

    // The compact layout confirmed and the creation alert answered.
    CodeErrs Create(API_Element& fill)
    {
        // The answers are queued before the command runs, in the order the command asks for them:
        // first the settings, then the alert that follows a successful creation. Tests that expect
        // a failure queue the dialog alone and call the tool directly.
        user->Dialog(kCompact).OK();
        user->Alert(1, "Terrain has been created!");
        TerrainCls tool;
        return tool.CreateFromOutline(fill);
    }
};

// The corners of the 10 by 10 square at heights 12 to 15, in the host's order.
void Corners()
{
    MakePoint(0, 0, 1, 12);
    MakePoint(10, 0, 2, 13);
    MakePoint(10, 10, 3, 14);
    MakePoint(0, 10, 4, 15);
}

// One survey covers the ways a point or line can enter the mesh or stay out of it. Of the five
// constraints three are kept, and the first two of those join into one chain. Points used by a
// line are not repeated as free points, and the one outside the outline is left out.
TEST_F(TerrainCreate, TheMemoHoldsOutlineChainsAndFreePoints)
{
    Corners();
    MakePoint(3, 3, 5, 20);
    MakePoint(5, 5, 6, 21);
    MakePoint(7, 3, 7, 22);
    MakePoint(5, 8, 8, 23);
    MakePoint(2, 8, 9, 24);    // used by no line
    MakePoint(5, 0, 10, 25);   // on the bottom edge
    MakePoint(20, 20, 11, 99); // outside
    MakeConstraint({3, 3}, {5, 5});
    MakeConstraint({5.00002, 5.00003}, {7, 3});  // snaps within 5e-5 and continues the first
    MakeConstraint({0, 0}, {5, 8});              // from an outline vertex
    MakeConstraint({7, 3}, {15, 3});             // one end outside
    MakeConstraint({1, 1}, {5, 8});              // an end on no point
    API_Element fill = MakeOutline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, "T-OUT");
    // The expected contour is read from the host and not taken from the list above, so the checks
    // don't depend on the corner or direction the host starts with.
    const std::vector<API_Coord> outline = Contour(fill);
    ASSERT_EQ(outline.size(), 5u);

    ASSERT_EQ(Create(fill), Err_None);
    const std::vector<API_Guid> meshes = Meshes();
    ASSERT_EQ(meshes.size(), 1u);
    const MeshRead m = ReadMesh(meshes[0]);

    // Heights are looked up by position for the same reason. The -1 for an unknown position
    // matches no surveyed height, so a stray vertex fails the comparison.
    const auto heightAt = [](API_Coord p) {
        const double corners[][3] = {{0, 0, 12}, {10, 0, 13}, {10, 10, 14}, {0, 10, 15}};
        for (auto const& c : corners)
            if (std::fabs(c[0] - p.x) < 1e-9 && std::fabs(c[1] - p.y) < 1e-9)
                return c[2];
        return -1.0;
    };
    // Four corners and the closing one. The memo arrays count from 1, which makes them one longer
    // than this, and slot 0 is no vertex.
    const Int32 n = 5;
    ASSERT_EQ(m.coords.size(), std::size_t(n + 1));
    ASSERT_EQ(m.vertexIDs.size(), std::size_t(n + 1));
    ASSERT_EQ(m.polyZ.size(), std::size_t(n + 1));
    EXPECT_EQ(m.pends, (std::vector<Int32>{0, n}));
    // Slot 0 holds the highest vertex number in use, here 4. The closing coordinate at index 5
    // shares number 1 with the first, because both are the same vertex.
    EXPECT_EQ(m.vertexIDs[0], UInt32(n - 1));
    for (Int32 i = 1; i <= n; ++i) {
        EXPECT_NEAR(m.coords[std::size_t(i)].x, outline[std::size_t(i - 1)].x, 1e-12);
        EXPECT_NEAR(m.coords[std::size_t(i)].y, outline[std::size_t(i - 1)].y, 1e-12);
        EXPECT_EQ(m.vertexIDs[std::size_t(i)], i == n ? 1u : UInt32(i)) << i;
        EXPECT_NEAR(m.polyZ[std::size_t(i)], heightAt(outline[std::size_t(i - 1)]), 1e-12) << i;
    }
    EXPECT_EQ(m.polyZ[0], 0.0);

    const std::vector<Level> levels = Levels(m);
    // Lines made from constraints come first, in the order they were drawn, then one line of a
    // single coordinate for each free point inside or on the outline. The constraints ending at
    // (15, 3) and starting at (1, 1) give no line at all, not a shortened one.
    ASSERT_EQ(levels.size(), 4u);
    ASSERT_EQ(levels[0].coords.size(), 3u);
    ExpectCoord(levels[0].coords[0], {3, 3, 20}, "chain begin");
    // The second constraint starts about 3.6e-5 away from the point, yet the exact surveyed
    // position is expected, and only once, since the joint belongs to both segments.
    ExpectCoord(levels[0].coords[1], {5, 5, 21}, "chain joint, snapped");
    ExpectCoord(levels[0].coords[2], {7, 3, 22}, "chain end");
    ASSERT_EQ(levels[1].coords.size(), 2u);
    ExpectCoord(levels[1].coords[0], {0, 0, 12}, "from the vertex");
    ExpectCoord(levels[1].coords[1], {5, 8, 23}, "to the point");
    ASSERT_EQ(levels[2].coords.size(), 1u);
    ExpectCoord(levels[2].coords[0], {2, 8, 24}, "free point");
    ASSERT_EQ(levels[3].coords.size(), 1u);
    ExpectCoord(levels[3].coords[0], {5, 0, 25}, "point on the edge");
    // Chain of 3, line of 2 and two single points: the running sums are 3, 5, 6 and 7. The numbers
    // of the level coordinates start at 0, unlike those of the contour.
    EXPECT_EQ(m.levelEnds, (std::vector<Int32>{3, 5, 6, 7}));
    for (std::size_t i = 0; i < m.levelCoords.size(); ++i)
        EXPECT_EQ(m.levelCoords[i].vertexID, Int32(i));

    const API_MeshType& mesh = m.element.mesh();
    EXPECT_EQ(mesh.poly.nCoords, n);
    EXPECT_EQ(mesh.poly.nSubPolys, 1);
    EXPECT_EQ(mesh.poly.nArcs, 0);
    EXPECT_EQ(mesh.levelLines.nCoords, 7);
    EXPECT_EQ(mesh.levelLines.nSubLines, 4);
    // Levels are stored with their sign turned: the story at 2.5 gives -2.5, and a skirt bottom at
    // 12 - 1 = 11 gives -11.
    EXPECT_DOUBLE_EQ(mesh.level, -2.5);
    EXPECT_DOUBLE_EQ(mesh.skirtLevel, -11.0);  // 1 below the lowest point at 12
    EXPECT_EQ(mesh.skirt, 1);
    EXPECT_EQ(mesh.contPen, 53);
    EXPECT_EQ(mesh.levelPen, 73);
    EXPECT_EQ(mesh.smoothness, 2);
    EXPECT_EQ(mesh.showLines, 1);
    EXPECT_TRUE(mesh.overrideCutFillPen);
    EXPECT_FALSE(mesh.overrideCutFillBackgroundPen);
    EXPECT_EQ(m.element.header.floorInd, 0);
    EXPECT_EQ(m.infoString, "TERRAIN");

    UserData link;
    API_Elem_Head head = m.element.header;
    ASSERT_TRUE(link.IsEntity(Entity_Terrain, head, false));
    ASSERT_TRUE(link.FromEntity(Entity_Terrain, head, false));
    EXPECT_EQ(kvtest::Utf8(link.GetTerrainIDID()), kvtest::Utf8(GuidText(meshes[0])));
    // The link record keeps just the last three digits of the modification stamp. A stamp of fewer
    // than three digits is expected to leave the text empty.
    const std::string stamp = std::to_string(m.element.header.modiStamp);
    const std::string tail = stamp.size() >= 3 ? stamp.substr(stamp.size() - 3) : std::string();
    EXPECT_EQ(kvtest::Utf8(link.GetTerrainIDTime()), tail);
    EXPECT_DOUBLE_EQ(link.meshLevel, -2.5);
    EXPECT_DOUBLE_EQ(link.offsetX, gOffset.x);
    // The new mesh ends up as the whole selection.
    EXPECT_EQ(kvhost::SelectedGuids(), std::vector<API_Guid>{meshes[0]});
}

// A segment continues a chain only when it directly follows the segment it touches. The first and
// third share (5, 5), but the second lies between them, so three lines of two coordinates come out
// where drawing order alone could have given one line of three.
TEST_F(TerrainCreate, TouchingSegmentsOutOfOrderAreSeparateLines)
{
    Corners();
    MakePoint(3, 3, 5, 20);
    MakePoint(5, 5, 6, 21);
    MakePoint(7, 3, 7, 22);
    MakePoint(8, 8, 8, 23);
    MakeConstraint({3, 3}, {5, 5});
    MakeConstraint({8, 8}, {10, 10});
    MakeConstraint({5, 5}, {7, 3});
    API_Element fill = MakeOutline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    ASSERT_EQ(Create(fill), Err_None);
    const std::vector<Level> levels = Levels(ReadMesh(Meshes().at(0)));
    ASSERT_EQ(levels.size(), 3u);
    for (Level const& l : levels)
        EXPECT_EQ(l.coords.size(), 2u);
    ExpectCoord(levels[1].coords[1], {10, 10, 14}, "snapped to the vertex");
}

TEST_F(TerrainCreate, ASecondPointOnAVertexIsAOnePointLine)
{
    Corners();
    MakePoint(10, 10, 5, 40);
    API_Element fill = MakeOutline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    ASSERT_EQ(Create(fill), Err_None);
    const MeshRead m = ReadMesh(Meshes().at(0));
    const std::vector<Level> levels = Levels(m);
    ASSERT_EQ(levels.size(), 1u);
    ExpectCoord(levels[0].coords.at(0), {10, 10, 40}, "second point");
    // The search skips slot 0, which is no vertex. Had the second point replaced the height at
    // (10, 10), the maximum would be 40 and not the 15 of the corner (0, 10).
    const double highest = *std::max_element(m.polyZ.begin() + 1, m.polyZ.end());
    EXPECT_DOUBLE_EQ(highest, 15.0);  // the vertex keeps the first point's height
}

// The corner (0, 10) has no point, so the outline shrinks to the three corners that have one. The
// old fill is replaced by a new one that must carry over its pens, pattern, line type, layer, name
// and link record.
TEST_F(TerrainCreate, ADroppedVertexRecreatesTheOutline)
{
    MakePoint(0, 0, 1, 1);
    MakePoint(10, 0, 2, 2);
    MakePoint(10, 10, 3, 3);
    API_Element fill = MakeOutline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, "KEEP ME");
    const API_Guid old = fill.header.guid;
    ASSERT_EQ(Create(fill), Err_None);

    const std::vector<API_Guid> fills = Fills();
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_NE(fills[0], old);
    API_Element made{};
    made.header.guid = fills[0];
    ASSERT_EQ(NoError, ACAPI_Element_Get(&made));
    EXPECT_EQ(made.hatch().contPen, 7);
    EXPECT_EQ(made.hatch().fillPen, 8);
    EXPECT_EQ(made.hatch().fillBGPen, 9);
    EXPECT_EQ(made.hatch().fillInd, 3);
    EXPECT_EQ(made.hatch().ltypeInd, 2);
    EXPECT_EQ(made.header.layer, 1);
    EXPECT_EQ(kvtest::Utf8(QM_Element::GetInfoString(made)), "KEEP ME");
    UserData link;
    EXPECT_TRUE(link.IsEntity(Entity_Outline, made.header, false));
    // Three vertices and the closing one. The mesh adds its unused slot 0 to these, hence five
    // coordinates and a contour end of 4.
    EXPECT_EQ(Contour(made).size(), 4u);
    const MeshRead m = ReadMesh(Meshes().at(0));
    EXPECT_EQ(m.coords.size(), 5u);
    EXPECT_EQ(m.pends, (std::vector<Int32>{0, 4}));

    // One undo step: the old outline back, no mesh.
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_TRUE(Meshes().empty());
    // Comparing with the old guid shows that the undo restores the original element itself, and
    // that the replacement is gone.
    EXPECT_EQ(Fills(), std::vector<API_Guid>{old});
}

// Neither case queues a dialog answer, because both must be refused before the settings are shown.
// Two surveyed corners are one too few, as ADroppedVertexRecreatesTheOutline succeeds with three.
// The plain fill has all four, so the absent link record is its sole reason for refusal.
TEST_F(TerrainCreate, RefusalsBeforeTheDialogChangeNothing)
{
    struct Case {
        const char* what;
        int cornersOnPoints;
        bool linked;
        CodeErrs expected;
    };
    const Case cases[] = {
        {"two vertices on points", 2, true, Err_OutlineTooFewNodes},
        {"a plain fill", 4, false, Err_NoOutline},
    };
    const API_Coord corners[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < c.cornersOnPoints; ++i)
            MakePoint(corners[i].x, corners[i].y, i + 1, 1);
        API_Element fill{};
        if (c.linked) {
            fill = MakeOutline({corners[0], corners[1], corners[2], corners[3]});
        } else {
            QM_List<API_Coord> cos;
            for (API_Coord p : corners)
                cos.AddData(p, -1);
            cos.AddData(corners[0], -1);
            HatchData settings;
            settings.layer = 1;
            EXPECT_EQ(NoError,
                      kvtest::InCommand([&] { return CreateHatchSimple(cos, settings, fill) ? NoError : APIERR_GENERAL; }));
        }
        TerrainCls tool;
        EXPECT_EQ(tool.CreateFromOutline(fill), c.expected);
        EXPECT_TRUE(Meshes().empty());
        EXPECT_EQ(Fills().size(), 1u);
        // Points and fill of the first case must go before the next one starts. They would
        // otherwise add to its survey and break the count of one fill.
        kvhost::UserDelete(kvhost::AllElements());
    }
}

// A corner whose point lies on another story is not treated like a corner without a point. The
// latter is dropped and the outline remade, while this one ends the command with an error after
// the settings have been confirmed.
TEST_F(TerrainCreate, AVertexPointOnAnotherStoryFails19)
{
    // A point is placed on the story that is current when it is made, so the first corner is
    // surveyed with story 1 current and the rest after switching back to 0.
    kvhost::SetStories({{0, 2.5, "Ground"}, {1, 6.0, "First"}}, 1);
    MakePoint(0, 0, 1, 1);
    kvhost::SetStories({{0, 2.5, "Ground"}, {1, 6.0, "First"}}, 0);
    MakePoint(10, 0, 2, 2);
    MakePoint(10, 10, 3, 3);
    MakePoint(0, 10, 4, 4);
    API_Element fill = MakeOutline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    user->Dialog(kCompact).OK();
    TerrainCls tool;
    EXPECT_EQ(tool.CreateFromOutline(fill), Err_OutlineCornersWithoutPoints);
    EXPECT_TRUE(Meshes().empty());
}

TEST_F(TerrainCreate, AnUnknownStoryMakesNothing)
{
    Corners();
    API_Element fill = MakeOutline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // The current story becomes 3 while the list holds index 0 alone, so its level can't be found.
    // The change comes after points and fill are made, leaving the command to meet it by itself.
    // The outline must survive with the same guid.
    kvhost::SetStories({{0, 2.5, "Ground"}}, 3);
    user->Dialog(kCompact).OK();
    TerrainCls tool;
    EXPECT_EQ(tool.CreateFromOutline(fill), Err_ObjectModifyCreate);
    EXPECT_TRUE(Meshes().empty());
    EXPECT_EQ(Fills(), std::vector<API_Guid>{fill.header.guid});
}

TEST_F(TerrainCreate, CancelChangesNothing)
{
    Corners();
    API_Element fill = MakeOutline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    user->Dialog(kCompact).TypeLong(kCompactPen, 9).Cancel();
    TerrainCls tool;
    // Cancelling counts as a normal end, not an error. The 9 typed before it must not reach the
    // stored record, which still has the default pen 53.
    EXPECT_EQ(tool.CreateFromOutline(fill), Err_None);
    EXPECT_TRUE(Meshes().empty());
    EXPECT_EQ(gMain.terrainData.contourPen, 53);
}

// One typed pen is followed to both places it must arrive: the record that later dialogs open
// from, and the mesh just made.
TEST_F(TerrainCreate, TheConfirmedSettingsBecomeTheDefaultsAndTheMesh)
{
    Corners();
    API_Element fill = MakeOutline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    user->Dialog(kCompact).TypeLong(kCompactPen, 9).OK();
    user->Alert(1);
    TerrainCls tool;
    ASSERT_EQ(tool.CreateFromOutline(fill), Err_None);
    EXPECT_EQ(gMain.terrainData.contourPen, 9);
    EXPECT_EQ(gMain.terrainData.topMaterialOverride, 1);  // the compact layout always overrides
    const MeshRead m = ReadMesh(Meshes().at(0));
    EXPECT_EQ(m.element.mesh().contPen, 9);
    EXPECT_TRUE(m.element.mesh().overrideTopMat);
}

TEST_F(TerrainCreate, TheVerticalOffsetLowersTheReferencePlane)
{
    if (kWindows)
        GTEST_SKIP() << "the Windows layouts have no switch";
    Corners();
    API_Element fill = MakeOutline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // The switch ends the compact layout and opens the extended one, so each layout has its own
    // script, queued in the order they appear.
    user->Dialog(kCompact).Switch(kCompactSwitch);
    user->Dialog(kExtended).ExpectEnabled(kExtendedOffset, true).ExpectReal(kExtendedOffset, 0).Type(kExtendedOffset, "350").Click(kExtendedOK);
    user->Alert(1);
    TerrainCls tool;
    ASSERT_EQ(tool.CreateFromOutline(fill), Err_None);
    // The offset is subtracted from the turned story level: -2.5 - 350 = -352.5.
    EXPECT_DOUBLE_EQ(ReadMesh(Meshes().at(0)).element.mesh().level, -2.5 - 350);
}

TEST_F(TerrainCreate, TheHostRefusingTheMeshLeavesNone)
{
    Corners();
    API_Element fill = MakeOutline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    user->Dialog(kCompact).OK();
    // The failure is armed after points and fill exist, so that it strikes the command's own
    // create call and not the preparation.
    session.FailNext("ACAPI_Element_Create", APIERR_GENERAL);
    TerrainCls tool;
    EXPECT_EQ(tool.CreateFromOutline(fill), Err_ObjectModifyCreate);
    EXPECT_TRUE(Meshes().empty());
    // The flag must be cleared on the failing path as well; left set, it would still mark a
    // creation as running after the command has returned.
    EXPECT_FALSE(gIsCreating);
}

TEST_F(TerrainCreate, APlanarSurveyGivesAnExactPlane)
{
    // z = 0.3x - 0.2y + 5 on every point.
    const auto plane = [](double x, double y) { return 0.3 * x - 0.2 * y + 5; };
    // With the story at 0 the reference level adds nothing, and heights can be compared with the
    // formula directly.
    kvhost::SetStories({{0, 0.0, "Ground"}}, 0);
    QM_Long number = 1;
    for (API_Coord p : std::vector<API_Coord>{{0, 0}, {20, 0}, {20, 12}, {0, 12}, {5, 3}, {13, 7}, {9, 9}, {17, 2}})
        MakePoint(p.x, p.y, number++, plane(p.x, p.y));
    MakeConstraint({5, 3}, {13, 7});
    API_Element fill = MakeOutline({{0, 0}, {20, 0}, {20, 12}, {0, 12}});
    ASSERT_EQ(Create(fill), Err_None);
    API_Element mesh{};
    mesh.header.guid = Meshes().at(0);
    ASSERT_EQ(NoError, ACAPI_Element_Get(&mesh));
    Mesh reader;
    QM_List<API_Coord3D> vertices;
    ASSERT_TRUE(reader.GetVertexes(mesh, vertices));
    // An empty list would let the loop below pass without checking anything.
    ASSERT_GT(vertices.count, 0);
    for (QM_Long i = 0; i < vertices.count; ++i) {
        const API_Coord3D v = (*vertices.handle)[i];
        EXPECT_NEAR(v.z, plane(v.x, v.y), 1e-9) << v.x << ", " << v.y;
    }
}

// The default flow has no terrain to take levels from, and the two depth-colouring items 41 and 27
// are expected to be disabled. The second round types 30 and cancels, so the 17 confirmed in the
// first must remain.
TEST_F(TerrainCreate, TheDefaultFlowStoresTheConfirmedRecord)
{
    user->Dialog(kCompact).ExpectEnabled(41, false).ExpectEnabled(27, false).TypeLong(kCompactPen, 17).OK();
    TerrainCls tool;
    tool.Default();
    EXPECT_EQ(gMain.terrainData.contourPen, 17);
    user->Dialog(kCompact).TypeLong(kCompactPen, 30).Cancel();
    tool.Default();
    EXPECT_EQ(gMain.terrainData.contourPen, 17);
}

}  // namespace
