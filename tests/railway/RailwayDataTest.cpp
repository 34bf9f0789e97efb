// The railway record and its flags, the object parameters read back (depths, track count),
// the defaults with the preferences part, the upgrade of old objects and the user's copies,
// changes and deletions of railway objects through the event collector.
#include "RailwayFixtures.h"

#include "MainPrefsPart.h"
#include "Project.h"
#include "QM_Preferences.h"

#include <cmath>

namespace {

using namespace railtest;

TEST(RailwayData, AccessorsByIndex)
{
    RailwayData d;
    d.Default();
    d.secondTrack = 1;
    EXPECT_EQ(d.GetDbl(21), 1.0);
    EXPECT_EQ(d.GetDbl(20), 1.0);
    d.SetDbl(20, 0.0);
    EXPECT_EQ(d.firstTrack, 1) << "SetDbl leaves the track switches alone";
    EXPECT_EQ(d.GetDbl(6), 0.0) << "a short is not a double";
    EXPECT_EQ(d.GetShrt(22), 0) << "a double is not a short";
    EXPECT_EQ(kvtest::Utf8(d.GetStr(4)), "");
    d.SetShrt(25, 7);
    d.SetDbl(-1, 7);
    EXPECT_EQ(kvtest::Utf8(d.GetStr(5)), "RAILWAY");
    RailwayData cleared;
    EXPECT_EQ(cleared.GetDbl(22), 0.0);
    EXPECT_EQ(kvtest::Utf8(cleared.GetStr(5)), "");
}

// Only the flagged fields among 1-4, 6-13 and 15-21 are copied; layer, name, pen and the
// track's gauge, tie distance and level crossing never are.
TEST(RailwayDataChg, FillParamsCopiesTheFlaggedFieldsAnEditMayChange)
{
    RailwayData from, to;
    for (short k = 0; k < kRailwayFields; ++k) {
        from.SetDbl(k, 100 + k);
        from.SetShrt(k, short(100 + k));
    }
    from.SetStr(5, QM_String("FROM"));
    RailwayDataChg chg;
    for (short k = 0; k < kRailwayFields; ++k)
        chg.flags[k] = 1;
    chg.FillParams(to, from);
    for (short k = 0; k < kRailwayFields; ++k) {
        const bool copied = (k >= 1 && k <= 4) || (k >= 6 && k <= 13) || (k >= 15 && k <= 21);
        EXPECT_EQ(to.GetDbl(k) != 0 || to.GetShrt(k) != 0, copied) << k;
    }
    EXPECT_EQ(kvtest::Utf8(to.name), "");
    RailwayDataChg none;
    EXPECT_FALSE(none.Any());
    RailwayData untouched;
    none.FillParams(untouched, from);
    EXPECT_EQ(untouched.leftCutAngle, 0.0);
}

TEST_F(RailwayScenario, TheDepthsAreReadAndTheOldIncrementsOnlyOnUnconvertedObjects)
{
    MakeTerrain(false);
    ASSERT_EQ(RailwayAlong(MakePolyline({{0, 0}, {10, 0}}), 2, 2), Err_None);
    const API_Guid g = Railways().result.at(0);
    SetReal(g, "slope_inc_cut", 7);
    SetReal(g, "slope_inc_fill", 8);
    EXPECT_EQ(SettingsOf(g).cutExtension, 2.0) << "a converted object's depths stand";
    EXPECT_EQ(SettingsOf(g).fillExtension, 2.0);
    SetReal(g, "use_new_slope", 0);
    EXPECT_EQ(SettingsOf(g).cutExtension, 7.0);
    EXPECT_EQ(SettingsOf(g).fillExtension, 8.0);

    struct Case {
        double tracks;
        short first, second;
    };
    for (const Case& c : {Case{1, 1, 0}, Case{2, 1, 1}, Case{3, 1, 0}, Case{0, 1, 0}}) {
        SetReal(g, "et_num_track", c.tracks);
        EXPECT_EQ(SettingsOf(g).firstTrack, c.first) << c.tracks;
        EXPECT_EQ(SettingsOf(g).secondTrack, c.second) << c.tracks;
    }
}

// Editing one slope writes only that slope: the depths (and so the bodies) stay.
TEST_F(RailwayScenario, AnEditOfOneSlopeLeavesTheDepths)
{
    MakeTerrain(false);
    gMain.railwayData.cutExtension = 3;
    ASSERT_EQ(RailwayAlong(MakePolyline({{0, 0}, {10, 0}}), 2, 2), Err_None);
    const double volume = MeshVolume(mesh.header.guid);
    const roadtest::RoadObjects r = Railways();
    user->Dialog(kDialog).TypeReal(kRightCut, 50).OK();
    RailwayCls railway;
    QM_List<API_Element> selected;
    selected.AddData(Get(r.result[0]), -1);
    ASSERT_EQ(railway.Edit(selected), Err_None);
    for (const auto* role : {&r.cut, &r.fill, &r.result})
        for (const API_Guid& g : *role) {
            EXPECT_EQ(roadtest::Real(g, "slope_depth_cut"), 3.0);
            EXPECT_EQ(roadtest::Real(g, "slope_depth_fill"), 2.0);
            EXPECT_NEAR(roadtest::Real(g, "slope_DX_cut"), 50 * kDlgDegToRad, 1e-12);
        }
    EXPECT_NEAR(MeshVolume(mesh.header.guid), volume, 1e-9) << "the flat terrain is neither cut nor filled";
}

TEST_F(RailwayScenario, OldObjectsAreConvertedOnceAndNewOnesNever)
{
    MakeTerrain(false);
    ASSERT_EQ(RailwayAlong(MakePolyline({{0, 0}, {10, 0}}), 2, 2), Err_None);
    const roadtest::RoadObjects old = Railways();
    for (const auto* role : {&old.cut, &old.fill, &old.result})
        for (const API_Guid& g : *role) {
            SetReal(g, "use_new_slope", 0);
            SetReal(g, "slope_inc_cut", 5);
            SetReal(g, "slope_inc_fill", 6);
        }
    ASSERT_EQ(RailwayAlong(MakePolyline({{0, 6}, {10, 6}}), 2, 2), Err_None);
    std::vector<API_Guid> fresh;
    for (const API_Guid& g : Railways().result)
        if (g != old.result[0])
            fresh.push_back(g);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(roadtest::Real(fresh[0], "use_new_slope"), 1) << "a new railway is of the new layout";
    SetReal(fresh[0], "slope_inc_cut", 9);

    const std::size_t depth = kvhost::UndoDepth();
    Main::UpdateToNewRailway();
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    for (const auto* role : {&old.cut, &old.fill, &old.result})
        for (const API_Guid& g : *role) {
            EXPECT_EQ(roadtest::Real(g, "use_new_slope"), 1);
            EXPECT_EQ(roadtest::Real(g, "slope_depth_cut"), 5);
            EXPECT_EQ(roadtest::Real(g, "slope_depth_fill"), 6);
        }
    EXPECT_EQ(roadtest::Real(fresh[0], "slope_depth_cut"), 2);

    // Once converted, a second run finds nothing to do.
    SetReal(old.result[0], "slope_inc_cut", 1);
    const std::size_t after = kvhost::UndoDepth();
    Main::UpdateToNewRailway();
    EXPECT_EQ(kvhost::UndoDepth(), after);
    EXPECT_EQ(roadtest::Real(old.result[0], "slope_depth_cut"), 5);
}

// With the preferences part and the user's file read, the fields no preference carries keep
// their built-in values; a defaults dialog confirmed unchanged keeps them too.
TEST_F(RailwayScenario, DefaultsFromThePreferencesKeepTheTrack)
{
    API_AddParType** list = PrefsPartParams(PrefsPartIndex(true));
    ASSERT_NE(list, nullptr);
    QM_Preferences p;
    p.ImportFromParams(list, true);
    ACAPI_DisposeAddParHdl(&list);
    ASSERT_TRUE(p.SavePreferences(QM_Preferences::GetDefaultPrefLoc()));
    for (bool load : {false, true}) {
        auto m = std::make_unique<Main>();
        m->InitDefaults();
        if (load)
            m->LoadSettings();
        const RailwayData& r = m->railwayData;
        EXPECT_EQ(r.trackGauge, 1.435) << load;
        EXPECT_EQ(r.tieDistance, 0.6) << load;
        EXPECT_EQ(r.firstTrack, 1) << load;
        EXPECT_EQ(r.secondTrack, 0) << load;
        EXPECT_EQ(r.railMaterial, 99) << load;
        EXPECT_EQ(r.tieMaterial, 3) << load;
        EXPECT_EQ(r.levelCrossing, 0) << load;
        if (!load)
            gMain.railwayData = r;
    }
    user->Dialog(kDialog).ExpectText(3, "Default").ExpectReal(kGauge, 1.435).OK();
    RailwayCls railway;
    railway.Default();
    EXPECT_EQ(gMain.railwayData.trackGauge, 1.435);
    EXPECT_EQ(gMain.railwayData.tieDistance, 0.6);
    EXPECT_EQ(gMain.railwayData.secondTrack, 0);
}

// The user's own actions on railway objects, through the host's events and the collector.
TEST_F(RailwayScenario, CopiesChangesAndDeletionsKeepTheTrioWhole)
{
    MakeTerrain(false);
    ASSERT_EQ(RailwayAlong(MakePolyline({{0, 0}, {10, 0}}), 2, 2), Err_None);
    const roadtest::RoadObjects r = Railways();

    // A change of one object's settings reaches its siblings.
    ASSERT_EQ(NoError, kvhost::UserChangeParameters(r.cut[0], {{"slope_SX_fill", 0.25}}));
    for (const API_Guid& g : {r.cut[0], r.fill[0], r.result[0]})
        EXPECT_EQ(roadtest::Real(g, "slope_SX_fill"), 0.25);

    // A copied result leaves the trio; copied cut and fill objects go.
    std::vector<API_Guid> copies;
    ASSERT_EQ(NoError, kvhost::UserCopy({r.cut[0], r.fill[0], r.result[0]}, 0, 20, &copies));
    const roadtest::RoadObjects afterCopy = Railways();
    EXPECT_EQ(afterCopy.cut.size(), 1u);
    EXPECT_EQ(afterCopy.fill.size(), 1u);
    ASSERT_EQ(afterCopy.result.size(), 2u);
    const API_Guid copy = afterCopy.result[0] == r.result[0] ? afterCopy.result[1] : afterCopy.result[0];
    UserData link;
    API_Elem_Head head = Get(copy).header;
    ASSERT_TRUE(link.FromEntity(Entity_Railway, head, false));
    EXPECT_NE(kvtest::Utf8(link.cutID), kvtest::Utf8(GuidText(r.cut[0]))) << "the copy names no sibling of the trio";

    // Deleting the cut object deletes what is left of its trio; the copy stays.
    ASSERT_EQ(NoError, kvhost::UserDelete({r.cut[0]}));
    const roadtest::RoadObjects afterDelete = Railways();
    EXPECT_TRUE(afterDelete.cut.empty() && afterDelete.fill.empty());
    ASSERT_EQ(afterDelete.result.size(), 1u);
    EXPECT_EQ(afterDelete.result[0], copy);
    GS::Array<API_Guid> ops;
    const GSErrCode err = ACAPI_Element_SolidLink_GetOperators(mesh.header.guid, &ops);
    EXPECT_TRUE(err == NoError || err == APIERR_GENERAL);
    EXPECT_EQ(ops.GetSize(), 0u);
}

}  // namespace
