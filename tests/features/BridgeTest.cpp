// Bridges over one-segment polylines: only two points make a bridge, the heights at both ends,
// the skirt level written once, the edit of several bridges, detached copies, the dialog's
// border rule and, in the Windows variant, the railway fields and their track count.
#include "AttachedFixtures.h"

#include "Bridge.h"
#include "DialogsBridge.h"

#include "AddonSession.h"
#include "ScriptedUser.h"

#include "DialogModel.h"
#include "LibParts.h"
#include "QM_General.h"
#include "QM_Language.h"

#include "API/LibPart.h"

namespace {

using namespace attachedtest;

// Places bridges on a terrain from polylines, checks their parameters after creation, update, edit
// and copying, and then tests the settings dialog and the parameter record by themselves. Scenario
// tests go through Create and Edit of BridgeScenario and read the results from the placed objects.
// Dialog tests run a BridgeCls of their own and look at its `data` and its change flags. Dialog
// answers are queued before the call that opens the dialog. This constant selects the variant at
// compile time: the railway checks run only where it is true.
constexpr bool kWindows = kv::kHasRailway;

constexpr short kDialog = 32579;
constexpr short kThickness = 9;
constexpr short kWidth = 11;
constexpr short kLeftBorder = 18;
constexpr short kLeftThickness = 20;
constexpr short kLeftWidth = 22;
constexpr short kRightBorder = 27;
constexpr short kRightThickness = 29;
constexpr short kRightWidth = 31;
// With the railway group, items 51 to 60 belong to its labels and fields, 55 among them, so the
// name field sits at 65 there.
constexpr short kName = kWindows ? 65 : 55;
constexpr short kRailway = 54, kDoubleTrack = 56, kTieDistance = 58, kGauge = 60;

// Adds the creation and the edit of bridges to the road scenario, whose `mesh` serves as the
// terrain under each polyline.
class BridgeScenario : public RoadScenario {
protected:
    void SetUp() override
    {
        // The base comes first, then the bridge defaults are renewed. Accepted settings go into
        // gMain, which outlives a test: the first one below leaves a road width of 8 there.
        RoadScenario::SetUp();
        BridgeCls fresh;
        gMain.bridgeData = fresh.data;
    }

    CodeErrs Create(const API_Guid& polyline)
    {
        BridgeCls bridge;
        API_Element line = Get(polyline);
        const CodeErrs err = bridge.CreateFromPolyline(line, mesh);
        // The code is stored first, so the flag is reset after a failed creation too.
        gIsCreating = false;
        return err;
    }

    CodeErrs Edit(const std::vector<API_Guid>& objects)
    {
        QM_List<API_Element> list;
        for (const API_Guid& g : objects)
            list.AddData(Get(g), -1);
        // A global that would otherwise keep the count of an earlier edit, so it is set to the
        // size of this list before the edit starts.
        gMain.editCount = QM_Long(objects.size());
        BridgeCls bridge;
        return bridge.Edit(list);
    }
};

TEST_F(BridgeScenario, AThreePointPolylineOpensTheSettingsOnly)
{
    MakeTerrain(false);
    // Three points make two segments and a bridge takes one, yet the dialog still opens.
    // Confirming it counts as success, and the typed width becomes the default.
    user->Dialog(kDialog).TypeReal(kWidth, 8).OK();
    EXPECT_EQ(Create(MakePolyline({{0, 0}, {5, 0}, {5, 5}})), Err_None);
    EXPECT_TRUE(ObjectsOf(Entity_Bridge).empty());
    EXPECT_EQ(gMain.bridgeData.roadWidth, 8) << "the defaults take the settings";
}

TEST_F(BridgeScenario, ATwoPointPolylineMakesABridgeWithTheTerrainHeightsAndItsSkirt)
{
    MakeTerrain(false);
    const API_Guid polyline = MakePolyline({{1, -2}, {9, 4}});
    user->Dialog(kDialog).TypeReal(kThickness, 0.4).OK();
    const std::size_t depth = kvhost::UndoDepth();
    ASSERT_EQ(Create(polyline), Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    const std::vector<API_Guid> made = ObjectsOf(Entity_Bridge);
    ASSERT_EQ(made.size(), 1u);
    const API_Guid g = made[0];
    const API_Element e = Get(g);
    // The object stands on the polyline's first point and its points are offsets from there, so
    // the second has x = 9 - 1 = 8. The heights are compared with the plane at the plan points (1,
    // -2) and (9, 4).
    EXPECT_EQ(e.object().pos.x, 1);
    EXPECT_EQ(e.object().pos.y, -2);
    const std::vector<QM_Coord3DLong> line = Perimeter(g);
    ASSERT_EQ(line.size(), 2u);
    EXPECT_NEAR(line[0].coord.z, kPlane(1, -2), 1e-9);
    EXPECT_NEAR(line[1].coord.z, kPlane(9, 4), 1e-9);
    EXPECT_EQ(line[1].coord.x, 8);
    EXPECT_EQ(Real(g, "mesh_skirt"), Get(mesh.header.guid).mesh().skirtLevel);
    EXPECT_EQ(Real(g, "bridgeThick"), 0.4);
    // 0 is the value of a bridge with its terrain; the copy test below expects -1 for a detached
    // one.
    EXPECT_EQ(Real(g, "IDterrain"), 0);
    EXPECT_EQ(Text(g, "posizione"), "") << "the position is not the object's";
    EXPECT_TRUE(Attached(mesh.header.guid, g));
    EXPECT_EQ(LinkedTerrain(g, Entity_Bridge), kvtest::Utf8(GuidText(mesh.header.guid)));

    // The update gives new heights and leaves the skirt level as placed.
    ASSERT_EQ(NoError, kvtest::InCommand([&] {
        API_Element obj = Get(g);
        // Field 10 is read back as "mesh_skirt". The value 123 differs from the level copied at
        // creation, so an update that wrote the skirt again would be noticed.
        return WithObjectParams<BridgeLP>(obj, true, [](BridgeLP& lp) {
                   double skirt = 123;
                   return lp.DblPar(skirt, 10, 1);
               })
                   ? NoError
                   : APIERR_GENERAL;
    }));
    // Retilt and the expected heights use the same plane, and the plan points are unchanged, so
    // only z may differ after the update.
    const Plane steeper{0.3, -0.2, 11};
    Retilt(mesh.header.guid, steeper);
    QM_List<API_Element> list;
    list.AddData(Get(g), -1);
    ASSERT_EQ(BridgeCls::UpdateAll(list), Err_None);
    const std::vector<QM_Coord3DLong> after = Perimeter(g);
    EXPECT_NEAR(after[0].coord.z, steeper(1, -2), 1e-9);
    EXPECT_NEAR(after[1].coord.z, steeper(9, 4), 1e-9);
    EXPECT_EQ(Real(g, "mesh_skirt"), 123);
}

TEST_F(BridgeScenario, EditingSeveralBridgesWritesOnlyTheChangedRightSidewalkWidth)
{
    MakeTerrain(false);
    // The two bridges differ in thickness (0.3 and 0.5), road width (6 untouched and 9) and left
    // width (0.7 and 0.9). An edit that copied one whole record to both would change at least one
    // of these.
    user->Dialog(kDialog).TypeReal(kThickness, 0.3).TypeReal(kLeftWidth, 0.7).OK();
    ASSERT_EQ(Create(MakePolyline({{0, 0}, {6, 0}})), Err_None);
    user->Dialog(kDialog).TypeReal(kThickness, 0.5).TypeReal(kWidth, 9).TypeReal(kLeftWidth, 0.9).OK();
    ASSERT_EQ(Create(MakePolyline({{0, 6}, {6, 6}})), Err_None);
    const std::vector<API_Guid> both = ObjectsOf(Entity_Bridge);
    ASSERT_EQ(both.size(), 2u);
    // The dialog opens with the first bridge's values, hence the 0.3. The name is changed besides
    // the right width and has to reach both objects' info strings.
    user->Dialog(kDialog)
        .ExpectReal(kThickness, 0.3)
                .TypeReal(kRightWidth, 1.25)
        .Type(kName, "DECK")
        .OK();
    ASSERT_EQ(Edit(both), Err_None);
    EXPECT_EQ(Real(both[0], "sidewalkWidthOnRight"), 1.25);
    EXPECT_EQ(Real(both[1], "sidewalkWidthOnRight"), 1.25);
    EXPECT_EQ(Real(both[0], "bridgeThick"), 0.3);
    EXPECT_EQ(Real(both[1], "bridgeThick"), 0.5);
    EXPECT_EQ(Real(both[0], "roadWidth"), 6);
    EXPECT_EQ(Real(both[1], "roadWidth"), 9);
    EXPECT_EQ(Real(both[0], "sidewalkWidthOnLeft"), 0.7);
    EXPECT_EQ(Real(both[1], "sidewalkWidthOnLeft"), 0.9);
    for (const API_Guid& g : both)
        EXPECT_EQ(kvtest::Utf8(QM_Element::GetInfoString(Get(g))), "DECK");
}

TEST_F(BridgeScenario, ACopyIsDetachedAndTheOriginalStillCuts)
{
    MakeTerrain(false);
    user->Dialog(kDialog).OK();
    ASSERT_EQ(Create(MakePolyline({{0, 0}, {6, 0}})), Err_None);
    const API_Guid original = ObjectsOf(Entity_Bridge).at(0);
    const std::vector<API_Guid> copies = CopyAsUser({original});
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(Real(copies[0], "IDterrain"), -1);
    EXPECT_FALSE(Attached(mesh.header.guid, copies[0]));
    EXPECT_TRUE(Attached(mesh.header.guid, original));
    // The detached copy comes first, so the update meets it before the attached original. The call
    // reports an error for the list, and the original must keep its attachment all the same.
    QM_List<API_Element> list;
    list.AddData(Get(copies[0]), -1);
    list.AddData(Get(original), -1);
    EXPECT_EQ(BridgeCls::UpdateAll(list), Err_ModifyObjects);
    EXPECT_TRUE(Attached(mesh.header.guid, original));
}

// ---- the dialog

struct BridgeDialog {
    // Members are built in this order and destroyed in reverse, so the session exists before the
    // user and the bridge and outlives both.
    kvtest::AddonSession session;
    kvtest::ScriptedUser user;
    BridgeCls bridge;
    bool Run(bool editing = false)
    {
        // The command code and the lock are set together, so that the dialog sees one consistent
        // mode. DlgHandleExit answers true on cancel; the negation makes Run true on OK.
        gDlgCmd = editing ? 3 : 1;
        bridge.railwayLocked = editing;
        return !bridge.DlgHandleExit();
    }
};

TEST(CBridgeDlg, ABorderSwitchedOffGreysItsSizesAndKeepsTheRecordsValues)
{
    BridgeDialog t;
    // The left border starts off with a width of 0.8 stored, while the right one starts on. Each
    // Tick toggles, so the left goes on and off again and the right ends off.
    t.bridge.data.leftSidewalk = 0;
    t.bridge.data.leftSidewalkWidth = 0.8;
    t.user->Dialog(kDialog)
        .ExpectEnabled(kLeftWidth, false)
        .ExpectEnabled(kLeftThickness, false)
        .ExpectEnabled(kRightWidth, true)
        .Tick(kLeftBorder)
        .ExpectEnabled(kLeftWidth, true)
        .TypeReal(kLeftWidth, 2)
        .Tick(kLeftBorder)
        .ExpectEnabled(kLeftWidth, false)
        .Tick(kRightBorder)
        .ExpectEnabled(kRightWidth, false)
        .ExpectEnabled(kRightThickness, false)
        .OK();
    ASSERT_TRUE(t.Run());
    // The 2 was typed while the left border was on, but it is off again at OK. The field is then
    // not taken over: 0.8 stays and its change flag stays clear.
    EXPECT_EQ(t.bridge.data.leftSidewalkWidth, 0.8);
    EXPECT_FALSE(t.bridge.chg.flags[15]);
    EXPECT_EQ(t.bridge.data.rightSidewalk, 0);
    EXPECT_TRUE(t.bridge.chg.flags[14]);
}

TEST(CBridgeDlg, TheFillPreviewFollowsThe2DPenAndCancelChangesNothing)
{
    BridgeDialog t;
    // Fill pens of 0 give the preview black and white in its first two colours, so only the third
    // depends on the 2D pen: coloured for pen 3, black once 0 is typed.
    t.bridge.data.pen2D = 3;
    t.bridge.data.fillPen = 0;
    t.bridge.data.fillBackgroundPen = 0;
    const BridgeData before = t.bridge.data;
    t.user->Dialog(kDialog)
        .Check([](short d) {
            auto* fill = kvhost::dg::FindItem(d, 50);
            EXPECT_EQ(fill->ucColors[0], (kvhost::dg::Rgb{0, 0, 0}));
            EXPECT_EQ(fill->ucColors[1], (kvhost::dg::Rgb{255, 255, 255}));
            EXPECT_FALSE(fill->ucColors[2] == (kvhost::dg::Rgb{})) << "pen 3's colour";
        })
        .TypeLong(47, 0)
        .ExpectLong(48, 0)
        .Check([](short d) { EXPECT_EQ(kvhost::dg::FindItem(d, 50)->ucColors[2], (kvhost::dg::Rgb{0, 0, 0})); })
        .TypeReal(kThickness, 3)
        .Cancel();
    // Pen 0 and thickness 3 were typed before the cancel, and neither may reach the record.
    EXPECT_FALSE(t.Run());
    EXPECT_EQ(t.bridge.data.pen2D, before.pen2D);
    EXPECT_EQ(t.bridge.data.thickness, before.thickness);
}

// The layout's labels are read in the chosen language, the railway group's too.
TEST(CBridgeDlg, TheLabelsAreInTheChosenLanguage)
{
    struct Labels {
        QM_LanguageIndex language;
        std::vector<std::string> texts;    // items 8, 10, 13, 15, 17, 19, 21, 24, 26, 28, 30, 38, 40, 42
        std::vector<std::string> railway;  // items 51, 53, 55, 57, 59
    };
    const std::vector<Labels> cases = {
        {1,
         {"Thickness", "Width", "Border", "side 1 railing", "side 1 border", "side 1 border thickness",
          "side 1 border width", "side 2 railing", "side 2 border", "side 2 border thickness", "side 2 border width",
          "Bridge material", "Road material", "Sidewalk material"},
         {"Railway", "Railway bridge", "Double track", "Tie distance", "Track gauge"}},
        {3,
         {"Dicke", "Breite", "Rand", "Seite 1 Geländer", "Seite 1 Rand", "Seite 1 Randdicke", "Seite 1 Randbreite",
          "Seite 2 Geländer", "Seite 2 Rand", "Seite 2 Randdicke", "Seite 2 Randbreite", "Brückenmaterial",
          "Straßenmaterial", "Gehwegmaterial"},
         {"Bahnstrecke", "Eisenbahnbrücke", "Zweigleisig", "Schwellenabstand", "Spurweite"}},
        {5,
         {"厚さ", "幅", "縁", "側面1 手すり", "側面1 縁", "側面1 縁の厚さ", "側面1 縁の幅", "側面2 手すり", "側面2 縁",
          "側面2 縁の厚さ", "側面2 縁の幅", "橋の材質", "道路の材質", "歩道の材質"},
         {"鉄道", "鉄道橋", "複線", "枕木間隔", "軌間"}},
    };
    // Entry k belongs to entry k of `texts`, and likewise for the railway list. Both loops run
    // over the item lists, so a new item needs a text in every language or the lookup runs past
    // the end.
    const std::vector<short> items = {8, 10, 13, 15, 17, 19, 21, 24, 26, 28, 30, 38, 40, 42};
    const std::vector<short> railwayItems = {51, 53, 55, 57, 59};
    // The language is a global that later tests read too, so it is put back at the end. The checks
    // in the loop do not end the test on failure, so that line is still reached.
    const QM_LanguageIndex before = gQM_Language;
    for (const Labels& c : cases) {
        BridgeDialog t;
        gQM_Language = c.language;
        kvhost::DialogSteps& d = t.user->Dialog(kDialog);
        for (std::size_t k = 0; k < items.size(); ++k)
            d.ExpectText(items[k], c.texts[k]);
        // Without the railway group item 55 is the name field, so it must not be compared with
        // "Double track".
        if (kWindows)
            for (std::size_t k = 0; k < railwayItems.size(); ++k)
                d.ExpectText(railwayItems[k], c.railway[k]);
        d.Cancel();
        EXPECT_FALSE(t.Run()) << c.language;
    }
    gQM_Language = before;
}

TEST(CBridgeDlg, TheRailwayItemsAreLockedWhileEditing)
{
    if (!kWindows)
        GTEST_SKIP() << "the railway fields are the Windows variant's";
    BridgeDialog t;
    t.user->Dialog(kDialog)
        .ExpectEnabled(kRailway, true)
        .Tick(kRailway)
        .Tick(kDoubleTrack)
        .TypeReal(kGauge, 1.0)
        .OK();
    ASSERT_TRUE(t.Run());
    // Flags 21 to 24 stand for railway, double track, tie distance and gauge. Three of them were
    // changed; the tie distance, 23, was left alone.
    const std::vector<short> expected{21, 22, 24};
    for (short k : expected)
        EXPECT_TRUE(t.bridge.chg.flags[k]) << k;
    EXPECT_FALSE(t.bridge.chg.flags[23]);
    // The same bridge is used again, so the locked items still have to show what the first run
    // entered.
    t.user->Dialog(kDialog)
        .ExpectEnabled(kRailway, false)
        .ExpectEnabled(kDoubleTrack, false)
        .ExpectEnabled(kTieDistance, false)
        .ExpectEnabled(kGauge, false)
        .ExpectChecked(kDoubleTrack, true)
        .ExpectReal(kGauge, 1.0)
        .OK();
    ASSERT_TRUE(t.Run(true));
    // The first run had set three of these, so this also shows that a new run starts with clear
    // flags.
    for (short k = 21; k < 25; ++k)
        EXPECT_FALSE(t.bridge.chg.flags[k]) << k;
}

}  // namespace

namespace {

// Where the railway fields do not exist the track is an AbsentField without this member. Being a
// template lets `if constexpr` drop the access there; in a plain function it would not compile.
template <class Track>
void SetDoubleTrack(Track& t, short value)
{
    if constexpr (!std::is_same_v<Track, AbsentField>)
        t.doubleTrack = value;
}

template <class Track>
short DoubleTrackOf(Track const& t)
{
    // The -1 only completes the other variant; the test below skips before it could be compared.
    if constexpr (!std::is_same_v<Track, AbsentField>)
        return t.doubleTrack;
    else
        return -1;
}

}  // namespace

// The double-track switch and the object's track count, in the Windows variant.
TEST(BridgeTracks, TheSwitchIsWrittenAsACountAndReadBack)
{
    if (!kWindows)
        GTEST_SKIP() << "the railway fields are the Windows variant's";
    kvtest::AddonSession session;
    QM_Long index = -1;
    ASSERT_TRUE(QM_General::GetLPIdxFullLib(QM_String(LibPartName(LibParts::Bridge)), index, false, QM_String(),
                                            APILib_ObjectID));
    const Int32 part = Int32(index);
    API_AddParType** params = nullptr;
    double a = 0, b = 0;
    Int32 count = 0;
    ASSERT_EQ(NoError, ACAPI_LibPart_GetParams(part, &a, &b, &count, &params));
    BridgeLP lp;
    lp.Bind(params);
    struct Written {
        short field;
        double count;
    };
    // Writing treats the switch as on or off: 0 gives one track, while 1 and also 5 give two.
    for (Written w : {Written{1, 2}, Written{0, 1}, Written{5, 2}}) {
        BridgeData r;
        SetDoubleTrack(r.track, w.field);
        ASSERT_TRUE(lp.Data(r, 1));
        EXPECT_EQ(lp.params.GetRealParam("num_track"), w.count) << w.field;
    }
    struct Read {
        double count;
        short field;
    };
    // Reading maps 2 to on and 1 to off, and passes other counts through: 3 stays 3 and 0 stays 0.
    for (Read c : {Read{2, 1}, Read{1, 0}, Read{3, 3}, Read{0, 0}}) {
        short n = short(c.count);
        // Writes the count straight into its field, so the reading is tested with counts that Data
        // would not write, such as 3.
        ASSERT_TRUE(lp.ShrtPar(n, 55, 1));
        BridgeData r;
        ASSERT_TRUE(lp.Data(r, 0));
        EXPECT_EQ(DoubleTrackOf(r.track), c.field) << c.count;
    }
    // The handle is taken back from lp and lp is unbound before the disposal, so lp does not keep
    // a freed handle.
    params = lp.params.params;
    lp.Bind(nullptr);
    (void)ACAPI_DisposeAddParHdl(&params);
}
