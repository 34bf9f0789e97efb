// Walls along open polylines on a tilted terrain: the heights under the vertices, the object
// placed and attached, the edit, the update of all walls in one step, detached copies, and the
// wall dialog pair's side radios, fill preview and transfers.
#include "AttachedFixtures.h"

#include "DialogsWall.h"
#include "Wall.h"

#include "AddonSession.h"
#include "ScriptedUser.h"

#include "API/Attributes.h"
#include "DialogModel.h"
#include "LayoutPictures.h"

#include <algorithm>

namespace {

using namespace attachedtest;

// The two layouts number their items separately, so an item constant is valid only with its own
// dialog. Height, thickness and the side radios are used without a layout prefix.
constexpr short kCompact = 32550;
constexpr short kExtended = 32512;
constexpr short kHeight = 8;
constexpr short kThickness = 10;
constexpr short kLeft = 11, kMiddle = 12, kRight = 13;
// Compact items.
constexpr short kCSwitch = 34;
// The item that follows, kCPen2D + 1, shows the same pen: a number typed here must appear there
// too.
constexpr short kCPen2D = 25;
constexpr short kCFill = 28;
constexpr short kCName = 33;
// Extended items.
constexpr short kEFill = 26;
constexpr short kEBackground = 28;
constexpr short kEFillPen = 31;

class WallScenario : public RoadScenario {
protected:
    // A confirmed dialog leaves its values in gMain.wallData, such as the side "right" in a test
    // below. Putting a new wall's defaults there keeps each test independent of those run before
    // it.
    void SetUp() override
    {
        RoadScenario::SetUp();
        WallCls fresh;
        gMain.wallData = fresh.data;
    }

    // Needs MakeTerrain first, because the wall is created on the fixture's mesh, and a scripted
    // dialog unless the polyline is refused. The creation flag is lowered here by hand: if it
    // stayed up, a later copy made by the user could pass for the add-on's own new wall and remain
    // attached.
    CodeErrs Create(const API_Guid& polyline)
    {
        WallCls wall;
        API_Element line = Get(polyline);
        const CodeErrs err = wall.CreateFromPolyline(line, mesh);
        gIsCreating = false;
        return err;
    }

    // The order of the objects matters, since the dialog shows the values of the first one. The
    // edit count is set to the size of the list before Edit is called.
    CodeErrs Edit(const std::vector<API_Guid>& objects)
    {
        QM_List<API_Element> list;
        for (const API_Guid& g : objects)
            list.AddData(Get(g), -1);
        gMain.editCount = QM_Long(objects.size());
        WallCls wall;
        return wall.Edit(list);
    }

    // Returns one code for the whole list, so a test that mixes good and failing walls has to look
    // at each wall itself.
    CodeErrs UpdateAll(const std::vector<API_Guid>& objects)
    {
        QM_List<API_Element> list;
        for (const API_Guid& g : objects)
            list.AddData(Get(g), -1);
        return WallCls::UpdateAll(list);
    }

    // Every vertex of the wall's line in plan lies on the plane.
    static void ExpectOnPlane(const API_Guid& g, Plane plane, std::size_t vertices)
    {
        // The line is stored in the object's own frame. RoadToPlan applies the object's placement
        // to x and y before the plane is evaluated there, while z is compared as stored. A wrong
        // vertex count ends only this helper, not the test that called it.
        const API_Element e = Get(g);
        const std::vector<QM_Coord3DLong> line = Perimeter(g);
        ASSERT_EQ(line.size(), vertices);
        for (const QM_Coord3DLong& v : line) {
            const API_Coord3D p = RoadToPlan(e.object(), v.coord);
            EXPECT_NEAR(v.coord.z, plane(p.x, p.y), 1e-9) << p.x << "," << p.y;
        }
    }
};

TEST_F(WallScenario, AClosedPolylineIsRefusedBeforeTheDialog)
{
    MakeTerrain(false);
    // No dialog is scripted: one opening would fail the test.
    EXPECT_EQ(Create(MakePolyline({{0, 0}, {6, 0}, {6, 4}, {0, 0}})), Err_PolygonMustBeOpen);
    EXPECT_TRUE(ObjectsOf(Entity_Wall).empty());
}

TEST_F(WallScenario, TheWallStandsAtItsFirstVertexWithTheTerrainHeightUnderEveryVertex)
{
    MakeTerrain(false);
    const API_Guid line = MakePolyline({{0, 0}, {6, 2}, {10, -4}});
    user->Dialog(kCompact).TypeReal(kHeight, 2.5).ChooseRadio(kRight).OK();
    // Both counts are taken after the terrain and the polyline exist, so the differences below
    // belong to the creation of the wall alone.
    const std::size_t depth = kvhost::UndoDepth();
    const std::size_t elements = kvhost::AllElements().size();
    ASSERT_EQ(Create(line), Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    EXPECT_EQ(kvhost::AllElements().size(), elements + 1) << "the wall only: no preview";
    const std::vector<API_Guid> walls = ObjectsOf(Entity_Wall);
    ASSERT_EQ(walls.size(), 1u);
    const API_Guid g = walls[0];
    const API_Element e = Get(g);
    EXPECT_EQ(e.object().pos.x, 0);
    EXPECT_EQ(e.object().pos.y, 0);
    EXPECT_EQ(e.object().level, mesh.mesh().level);
    EXPECT_EQ(e.header.floorInd, mesh.header.floorInd);
    ExpectOnPlane(g, kPlane, 3);
    EXPECT_EQ(Real(g, "ZZYZX"), 2.5);
    EXPECT_EQ(Real(g, "spessore"), 0.45);
    EXPECT_EQ(Text(g, "posizione"), "right");
    // 0 marks a wall that is linked to its terrain; a detached copy carries -1 instead.
    EXPECT_EQ(Real(g, "IDterrain"), 0);
    EXPECT_EQ(Real(g, "original_mesh_level"), mesh.mesh().level);
    // The confirmed side is also kept in the settings, not only written to the wall.
    EXPECT_EQ(kvtest::Utf8(gMain.wallData.position), "right");
    EXPECT_EQ(LinkedTerrain(g, Entity_Wall), kvtest::Utf8(GuidText(mesh.header.guid)));
    EXPECT_TRUE(Attached(mesh.header.guid, g));
    EXPECT_EQ(kvtest::Utf8(QM_Element::GetInfoString(e)), "WALL");
}

// The add-on's own new wall arrives as a new-element event while the creation flag is up: it is
// no copy and stays attached.
TEST_F(WallScenario, TheAddonsOwnNewWallIsNoCopy)
{
    MakeTerrain(false);
    const API_Guid line = MakePolyline({{0, 0}, {6, 2}});
    user->Dialog(kCompact).OK();
    // The probe has to exist before the wall is created, or it would miss the batch of events that
    // is checked below.
    kvtest::CollectorProbe catcher;
    WallCls wall;
    API_Element l = Get(line);
    // CreateFromPolyline is called directly because the fixture's Create lowers the creation flag
    // itself, and this test has to see the end of the batch do it.
    ASSERT_EQ(wall.CreateFromPolyline(l, mesh), Err_None);
    ASSERT_GE(catcher.Batches(), 1);
    EXPECT_EQ(catcher.Last().Step("wall"), 1);
    EXPECT_FALSE(gIsCreating) << "lowered when the batch ended";
    const API_Guid g = ObjectsOf(Entity_Wall).at(0);
    EXPECT_EQ(Real(g, "IDterrain"), 0);
    EXPECT_TRUE(Attached(mesh.header.guid, g));
    EXPECT_EQ(LinkedTerrain(g, Entity_Wall), kvtest::Utf8(GuidText(mesh.header.guid)));
}

TEST_F(WallScenario, ARefusedAttachmentLeavesTheWallAndGives43)
{
    MakeTerrain(false);
    const API_Guid line = MakePolyline({{0, 0}, {6, 2}, {10, -4}});
    user->Dialog(kCompact).OK();
    // The sampling links one probe per vertex first; the fourth link is the attachment.
    session.FailNext("ACAPI_Element_SolidLink_Create", APIERR_GENERAL, 3);
    EXPECT_EQ(Create(line), Err_ObjectModifyCreate);
    session.ClearFailures();
    const std::vector<API_Guid> walls = ObjectsOf(Entity_Wall);
    ASSERT_EQ(walls.size(), 1u);
    EXPECT_FALSE(Attached(mesh.header.guid, walls[0]));
    // The heights were sampled before the refused link, so the wall that stays behind already
    // follows the terrain.
    ExpectOnPlane(walls[0], kPlane, 3);
}

TEST_F(WallScenario, AMirroredTurnedWallKeepsItsFrameWithTheNewHeights)
{
    MakeTerrain(false);
    user->Dialog(kCompact).OK();
    ASSERT_EQ(Create(MakePolyline({{0, 0}, {6, 2}, {10, -4}})), Err_None);
    const API_Guid g = ObjectsOf(Entity_Wall).at(0);
    API_Element e = Get(g), mask{};
    // Only the fields set in the mask are changed, so it is cleared first and then names just the
    // mirroring, the angle and the position.
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, reflected);
    ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, angle);
    ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, pos);
    e.object().reflected = true;
    e.object().angle = 0.4;
    e.object().pos = {4, 1};
    ASSERT_EQ(NoError, kvtest::InCommand([&] { return ACAPI_Element_Change(&e, &mask, nullptr, 0, true); }));
    // Taken after the wall was mirrored and turned but before the terrain changes, so any
    // difference found later comes from the update.
    const std::vector<QM_Coord3DLong> before = Perimeter(g);
    const Plane steeper{0.3, -0.2, 11};
    Retilt(mesh.header.guid, steeper);
    ASSERT_EQ(UpdateAll({g}), Err_None);
    const std::vector<QM_Coord3DLong> after = Perimeter(g);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t k = 0; k < after.size(); ++k) {
        // The update may move z only. If it wrote plan coordinates back into the line, x and y
        // would differ here, because the object is mirrored, turned by 0.4 and placed at (4, 1).
        EXPECT_NEAR(after[k].coord.x, before[k].coord.x, 1e-12) << k;
        EXPECT_NEAR(after[k].coord.y, before[k].coord.y, 1e-12) << k;
        EXPECT_EQ(after[k].status, before[k].status) << k;
    }
    // The mirrored and turned wall stands over other points of the terrain than at its creation.
    // The heights fit only if the update samples under the vertices where they are now.
    ExpectOnPlane(g, steeper, 3);
    EXPECT_TRUE(Attached(mesh.header.guid, g));
}

TEST_F(WallScenario, AWallWithoutTerrainFailsItsUpdateAndTheOthersAreUpdatedInOneStep)
{
    MakeTerrain(false);
    for (auto pts : std::vector<std::vector<API_Coord>>{{{0, 0}, {4, 0}}, {{0, 5}, {4, 6}}}) {
        user->Dialog(kCompact).OK();
        ASSERT_EQ(Create(MakePolyline(pts)), Err_None);
    }
    std::vector<API_Guid> walls = ObjectsOf(Entity_Wall);
    ASSERT_EQ(walls.size(), 2u);
    // The copy is made by the user, not by the add-on, so it loses its terrain while the original
    // keeps its link.
    const std::vector<API_Guid> copies = CopyAsUser({walls[0]});
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(Real(copies[0], "IDterrain"), -1);
    EXPECT_FALSE(Attached(mesh.header.guid, copies[0]));
    EXPECT_TRUE(Attached(mesh.header.guid, walls[0]));

    const std::vector<QM_Coord3DLong> copied = Perimeter(copies[0]);
    const Plane steeper{0.3, -0.2, 11};
    Retilt(mesh.header.guid, steeper);
    const std::size_t depth = kvhost::UndoDepth();
    // The copy without a terrain stands between the two good walls, so walls[1] is on the new
    // plane only if the update went on after the failure. The error is still returned, and the
    // walls that could be updated share one undo step.
    EXPECT_EQ(UpdateAll({walls[0], copies[0], walls[1]}), Err_ModifyObjects);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    ExpectOnPlane(walls[0], steeper, 2);
    ExpectOnPlane(walls[1], steeper, 2);
    const std::vector<QM_Coord3DLong> kept = Perimeter(copies[0]);
    ASSERT_EQ(kept.size(), copied.size());
    for (std::size_t k = 0; k < kept.size(); ++k)
        EXPECT_EQ(kept[k].coord.z, copied[k].coord.z) << "as copied";
}

TEST_F(WallScenario, EditingWritesOnlyTheChangedFieldsAndTheShownIDToEveryWall)
{
    MakeTerrain(false);
    // The two walls differ in thickness, 0.3 and 0.6, and in their ID. This shows later which
    // values the edit spread and which it left alone.
    user->Dialog(kCompact).TypeReal(kThickness, 0.3).OK();
    ASSERT_EQ(Create(MakePolyline({{0, 0}, {4, 0}})), Err_None);
    user->Dialog(kCompact).TypeReal(kThickness, 0.6).Type(kCName, "SECOND").OK();
    ASSERT_EQ(Create(MakePolyline({{0, 5}, {4, 6}})), Err_None);
    const std::vector<API_Guid> walls = ObjectsOf(Entity_Wall);
    ASSERT_EQ(walls.size(), 2u);

    // Nothing changed: nothing written.
    user->Dialog(kCompact).OK();
    const std::size_t depth = kvhost::UndoDepth();
    ASSERT_EQ(Edit(walls), Err_None);
    EXPECT_EQ(Real(walls[1], "spessore"), 0.6);
    EXPECT_EQ(kvtest::Utf8(QM_Element::GetInfoString(Get(walls[1]))), "SECOND");

    // The first wall's values are shown; only the height changes, the ID goes to both.
    user->Dialog(kCompact).ExpectReal(kThickness, 0.3).ExpectText(kCName, "WALL").TypeReal(kHeight, 4).OK();
    ASSERT_EQ(Edit(walls), Err_None);
    EXPECT_GE(kvhost::UndoDepth(), depth + 1);
    EXPECT_EQ(Real(walls[0], "ZZYZX"), 4);
    EXPECT_EQ(Real(walls[1], "ZZYZX"), 4);
    EXPECT_EQ(Real(walls[0], "spessore"), 0.3);
    // The dialog showed 0.3 from the first wall, but as the field was not changed the second wall
    // keeps its 0.6.
    EXPECT_EQ(Real(walls[1], "spessore"), 0.6);
    for (const API_Guid& g : walls)
        EXPECT_EQ(kvtest::Utf8(QM_Element::GetInfoString(Get(g))), "WALL");
}

// ---- the dialog pair

struct WallDialog {
    kvtest::AddonSession session;
    kvtest::ScriptedUser user;
    WallCls wall;
    bool Run()
    {
        // DlgHandleExit returns true when the dialog was cancelled, so the negated result makes
        // Run true after OK and false after Cancel.
        gDlgCmd = 1;
        return !wall.DlgHandleExit();
    }
};

// Tests that need the extended layout ask this first, because in the "win" variant only the
// compact one can open.
const bool kCompactOnly = std::string(KV_TEST_VARIANT) == "win";

kvhost::dg::Rgb PenColor(short pen)
{
    API_Attribute a{};
    a.header.typeID = API_PenID;
    a.header.index = pen;
    EXPECT_EQ(NoError, ACAPI_Attribute_Get(&a));
    // A channel is first scaled to 16 bits and cut off, then its high byte is taken. So 1.0 gives
    // 65535 and then 255, and 0.5 gives 32767 and then 127, not 128.
    auto byte = [](double c) { return UInt8(UInt32(c * 65535.0) >> 8); };
    return {byte(a.pen.rgb.f_red), byte(a.pen.rgb.f_green), byte(a.pen.rgb.f_blue)};
}

TEST(CWallDlg, AnySideButLeftOrRightShowsTheMiddleAndIsStoredSo)
{
    // A case is flagged when the side stored on OK differs from the text the record came with.
    // "Left" is compared with its capital and so counts as unknown: it shows the middle and is
    // stored as "middle". The text "middle" itself comes back unchanged and sets no flag.
    struct Case {
        const char* side;
        short radio;
        bool flagged;
    } cases[] = {{"left", kLeft, false}, {"right", kRight, false}, {"Left", kMiddle, true}, {"", kMiddle, true},
                 {"middle", kMiddle, false}};
    for (const Case& c : cases) {
        WallDialog t;
        t.wall.data.position = QM_String(c.side);
        t.user->Dialog(kCompact).ExpectChecked(c.radio, true).OK();
        ASSERT_TRUE(t.Run()) << c.side;
        EXPECT_EQ(kvtest::Utf8(t.wall.data.position), c.radio == kLeft ? "left" : c.radio == kRight ? "right" : "middle")
            << c.side;
        EXPECT_EQ(t.wall.chg[3], c.flagged) << c.side;
    }
}

TEST(CWallDlg, ThePreviewUsesTheRecordsHiddenPensAndTheTypedPenRecoloursIt)
{
    WallDialog t;
    t.wall.data.fillPen = 0;
    t.wall.data.fillBackgroundPen = 3;
    t.wall.data.pen2D = -1;
    const kvhost::dg::Rgb three = PenColor(3), five = PenColor(5);
    t.user->Dialog(kCompact)
        .Check([&](short d) {
            auto* fill = kvhost::dg::FindItem(d, kCFill);
            // The colour slots are 0 for the pattern, 1 for the background and 2 for the 2D pen.
            // Pen 0 makes the pattern black.
            EXPECT_EQ(fill->ucColors[0], (kvhost::dg::Rgb{0, 0, 0}));
            EXPECT_EQ(fill->ucColors[1], three);
            EXPECT_EQ(fill->ucColors[2], kvhost::dg::Rgb{}) << "pen -1 leaves the slot";
        })
        .TypeLong(kCPen2D, 5)
        .ExpectLong(kCPen2D + 1, 5)
        .Check([&](short d) { EXPECT_EQ(kvhost::dg::FindItem(d, kCFill)->ucColors[2], five); })
        .TypeReal(kThickness, 0.05)
        .ExpectReal(kThickness, 0.1)
        .TypeReal(kHeight, 200000)
        .ExpectReal(kHeight, 100000)
        .OK();
    ASSERT_TRUE(t.Run());
    EXPECT_EQ(t.wall.data.pen2D, 5);
    EXPECT_TRUE(t.wall.chg[7]);
    // The compact layout leaves the two fill pens alone. They serve the preview and must come back
    // unchanged and without flags, even the 0.
    EXPECT_EQ(t.wall.data.fillPen, 0);
    EXPECT_EQ(t.wall.data.fillBackgroundPen, 3);
    EXPECT_FALSE(t.wall.chg[5]);
    EXPECT_FALSE(t.wall.chg[6]);
}

TEST(WallDlg, PenZeroIsAWhiteBackgroundAndABlackPattern)
{
    if (kCompactOnly)
        GTEST_SKIP() << "the Windows variant shows the compact layout only";
    WallDialog t;
    // Both pens start at 3, so that typing 0 is a real change and sets both flags.
    t.wall.data.fillPen = 3;
    t.wall.data.fillBackgroundPen = 3;
    t.user->Dialog(kCompact).Switch(kCSwitch);
    t.user->Dialog(kExtended)
        .TypeLong(kEBackground, 0)
        .TypeLong(kEFillPen, 0)
        .Check([](short d) {
            auto* fill = kvhost::dg::FindItem(d, kEFill);
            // The same pen 0 means white in the background slot and black in the pattern slot.
            EXPECT_EQ(fill->ucColors[1], (kvhost::dg::Rgb{255, 255, 255}));
            EXPECT_EQ(fill->ucColors[0], (kvhost::dg::Rgb{0, 0, 0}));
        })
        .ChooseRadio(kLeft)
        .OK();
    ASSERT_TRUE(t.Run());
    EXPECT_EQ(t.wall.data.fillPen, 0);
    EXPECT_EQ(t.wall.data.fillBackgroundPen, 0);
    EXPECT_TRUE(t.wall.chg[5]);
    EXPECT_TRUE(t.wall.chg[6]);
}

TEST(CWallDlg, CancelChangesNothing)
{
    WallDialog t;
    // A new wall supplies the default height to compare with. The default side is "left", so the
    // right radio chosen before the cancel would show if it were stored.
    const WallCls fresh;
    t.user->Dialog(kCompact).TypeReal(kHeight, 7).ChooseRadio(kRight).Cancel();
    EXPECT_FALSE(t.Run());
    EXPECT_EQ(t.wall.data.height, fresh.data.height);
    EXPECT_EQ(kvtest::Utf8(t.wall.data.position), "left");
}

// Each layout's pictures as the user meets them: the layout's own and the banner.
TEST(CWallDlg, EveryPictureShowsItsImage)
{
    WallDialog t;
    t.user->Dialog(kCompact).Check([](short d) { kvtest::ExpectPictures(d, kCompact); }).Cancel();
    EXPECT_FALSE(t.Run());
    if (kCompactOnly)
        return;  // the Windows variant has no extended layout
    t.user->Dialog(kExtended).Check([](short d) { kvtest::ExpectPictures(d, kExtended); }).Cancel();
    // The extended layout is opened directly rather than through the switch, on a copy of the
    // record, and ShowDialog returns false after a cancel.
    WallDlg extended;
    WallData record = t.wall.data;
    EXPECT_FALSE(extended.ShowDialog(&record));
}

}  // namespace
