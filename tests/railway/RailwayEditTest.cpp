// The edit of selected railways: the first one's settings shown, only the changed fields
// written into each railway's own settings and carried to its siblings, the rebuild after an
// edit from the 3D window, and the refusals of the host.
#include "RailwayFixtures.h"

#include "FeatureFlows.h"

#include <cmath>

namespace {

using namespace railtest;

class RailwayEdit : public RailwayScenario {
protected:
    // Three railways side by side, the middle one with two tracks; their result objects.
    std::vector<API_Guid> MakeThree()
    {
        MakeTerrain(false);
        std::vector<API_Guid> results;
        for (double y : {-6.0, 0.0, 6.0}) {
            EXPECT_EQ(RailwayAlong(MakePolyline({{0, y}, {10, y}}), 2, 2), Err_None);
            const roadtest::RoadObjects r = Railways();
            for (const API_Guid& g : r.result)
                if (std::find(results.begin(), results.end(), g) == results.end())
                    results.push_back(g);
        }
        EXPECT_EQ(results.size(), 3u);
        // The middle railway's trio is given two tracks and its own resolution.
        const roadtest::RoadObjects all = Railways();
        for (const auto* role : {&all.cut, &all.fill, &all.result})
            for (const API_Guid& g : *role)
                if (std::fabs(roadtest::GeometryOf(g).left[0].coord.y - 1) < 1e-9) {
                    SetReal(g, "et_num_track", 2);
                    SetReal(g, "resol_arco", 9);
                }
        return results;
    }

    static QM_List<API_Element> Listed(const std::vector<API_Guid>& guids)
    {
        QM_List<API_Element> list;
        for (const API_Guid& g : guids)
            list.AddData(Get(g), -1);
        return list;
    }

    static std::size_t Calls(kvhost::Session& s, std::size_t from, const char* service)
    {
        std::size_t n = 0;
        const auto& entries = s.GetJournal().Entries();
        for (std::size_t k = from; k < entries.size(); ++k)
            n += entries[k].service == service && entries[k].detail != "refused by FailNext";
        return n;
    }

    static void Front(API_WindowTypeID type)
    {
        API_WindowInfo w{};
        w.typeID = type;
        ASSERT_EQ(NoError, ACAPI_Automate_ChangeWindow(&w));
    }
};

TEST_F(RailwayEdit, OnlyTheFillSlopeChangesOnEveryRailway)
{
    std::vector<API_Guid> results = MakeThree();
    std::map<std::string, RailwayData> before;
    const roadtest::RoadObjects all = Railways();
    for (const auto* role : {&all.cut, &all.fill, &all.result})
        for (const API_Guid& g : *role)
            before[kvtest::Utf8(GuidText(g))] = SettingsOf(g);
    // The middle (double-track) railway first: the dialog shows it.
    std::swap(results[0], results[1]);
    if (std::fabs(roadtest::GeometryOf(results[0]).left[0].coord.y - 1) > 1e-9)
        std::swap(results[0], results[2]);
    gMain.editCount = 3;
    user->Dialog(kDialog)
        .ExpectChecked(kSecondTrack, true)
        .ExpectLong(kResolution, 9)
        .ExpectEnabled(kName, false)
        .TypeReal(kLeftFill, 30)
        .OK();
    RailwayCls railway;
    QM_List<API_Element> selected = Listed(results);
    const std::size_t depth = kvhost::UndoDepth();
    ASSERT_EQ(railway.Edit(selected), Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    for (short k = 0; k < kRailwayFields; ++k)
        EXPECT_EQ(railway.chg.flags[k] != 0, k == 3) << k;
    for (const auto* role : {&all.cut, &all.fill, &all.result})
        for (const API_Guid& g : *role) {
            RailwayData want = before[kvtest::Utf8(GuidText(g))];
            want.leftFillAngle = 30 * kDlgDegToRad;
            const RailwayData now = SettingsOf(g);
            for (short k = 1; k < kRailwayFields; ++k) {
                if (k == 5 || k == 14)
                    continue;  // not parameters
                EXPECT_NEAR(now.GetDbl(k), want.GetDbl(k), 1e-12) << k;
                EXPECT_EQ(now.GetShrt(k), want.GetShrt(k)) << k;
            }
            EXPECT_EQ(kvtest::Utf8(QM_Element::GetInfoString(Get(g))), "RAILWAY") << "the ID is not written back";
        }
}

TEST_F(RailwayEdit, TheModelIsRebuiltOnceWhenTheEditCameFromThe3DWindow)
{
    const std::vector<API_Guid> results = MakeThree();
    for (bool threeD : {false, true}) {
        SCOPED_TRACE(threeD);
        QM_List<API_Element> selected = Listed(results);
        Front(threeD ? APIWind_3DModelID : APIWind_FloorPlanID);
        user->Dialog(kDialog).TypeLong(kResolution, threeD ? 12 : 11).OK();
        RailwayCls railway;
        const std::size_t mark = session.GetJournal().Entries().size();
        ASSERT_EQ(railway.Edit(selected), Err_None);
        EXPECT_EQ(Calls(session, mark, "ACAPI_Automate_Rebuild"), threeD ? 1u : 0u);
        API_DatabaseInfo current{};
        ASSERT_EQ(NoError, ACAPI_Database_GetCurrentDatabase(&current));
        EXPECT_EQ(current.typeID, threeD ? APIWind_3DModelID : APIWind_FloorPlanID) << "back where the edit began";
        Front(APIWind_FloorPlanID);
        for (const API_Guid& g : results)
            EXPECT_EQ(SettingsOf(g).resolution, threeD ? 12 : 11);
    }
    Front(APIWind_FloorPlanID);
}

TEST_F(RailwayEdit, ARefusedSwitchToTheFloorPlanSaysSo)
{
    const std::vector<API_Guid> results = MakeThree();
    QM_List<API_Element> selected = Listed(results);
    Front(APIWind_3DModelID);
    session.FailNext("ACAPI_Database_ChangeCurrentDatabase", APIERR_GENERAL);
    RailwayCls railway;
    EXPECT_EQ(railway.Edit(selected), Err_Database);
    session.ClearFailures();
    Front(APIWind_FloorPlanID);
}

// Every refusal while the railways are changed ends with 43 and leaves every railway as it
// was, the ones before the refused one included.
TEST_F(RailwayEdit, EveryRefusalDuringAnEditLeavesEveryRailway)
{
    const std::vector<API_Guid> results = MakeThree();
    QM_List<API_Element> selected;
    const int refusals = RefuseEachHostCall(
        session, [&] { selected = Listed(results); },
        [&] {
            RailwayCls railway;
            railway.data = gMain.railwayData;
            railway.data.leftFillAngle = 0.5;
            railway.data.layer = 1;
            railway.chg.flags[3] = 1;
            return FeatureCreateCommand([&] { return railway.EditUpdSettings(selected); });
        },
        [&](std::string const& when, bool ok) {
            if (!ok)
                return;  // the project is compared: every railway as it was
            // A refusal in the notifications after the change: every object has it.
            const roadtest::RoadObjects all = Railways();
            for (const auto* role : {&all.cut, &all.fill, &all.result})
                for (const API_Guid& g : *role)
                    EXPECT_EQ(SettingsOf(g).leftFillAngle, 0.5) << when;
            ASSERT_TRUE(kvhost::Undo()) << when;
        },
        true);
    EXPECT_GT(refusals, 10);
}

}  // namespace
