// The coordinate read-out of the main palette over a terrain on the plane z = a x + b y + c:
// inside the terrain Z is the plane's height, outside it the cursor's own z, in a section
// window never the terrain's; the same during the point input; nothing of it stays in the
// project.
#include "../terrain/PlanarTerrain.h"

#include "PaletteFixtures.h"

#include "ScriptInput.h"

#include "API/Database.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using namespace palettetest;
using terraintest::Plane;

constexpr Plane kPlane{0.1, 0.05, 2};

std::string Length(double v) { return DGDoubleToStringUnit(DGGetUnit(), v, DG_ET_LENGTH).ToUTF8(); }

// The project's content: its elements, links, attributes, stories and windows. The host's
// running counters of stamps and links move on with the temporary slabs of the samples.
std::string Project()
{
    nlohmann::json j = nlohmann::json::parse(kvhost::ProjectJson());
    j.erase("counters");
    return j.dump();
}

std::string ItemText(short item) { return kvhost::dg::FindItem(kMain, item)->text.ToUTF8(); }

struct Probe {
    API_Coord3D at;
    bool inside;
};

// Cursor positions inside and outside the terrain over [0, 20] x [0, 10].
const std::vector<Probe> kPath{{{2, 3, 0.75}, true},   {{10, 5, -1.5}, true},  {{19.2, 0.4, 3}, true},
                               {{25, 5, 1.25}, false}, {{-3, -2, 0}, false},   {{7.5, 9.5, 0}, true},
                               {{10, 14, 2.5}, false}};

class ReadOut : public ::testing::Test {
protected:
    PaletteSession session;
    API_Element terrain{};

    void SetUp() override
    {
        kvhost::SetStories({{0, 0.0, "Ground"}, {1, 3.0, "First"}}, 0);
        TerrainCls fresh;
        gMain.terrainData = fresh.data;
        terrain = terraintest::MakePlanarTerrain(session.user, kPlane, 0, 0, 20, 10);
        session.Open();
    }

    // The cursor walks the path; at each position the palette shows X, Y and Z.
    kvhost::PickOptions Walk(bool terrainHeights, int& seen)
    {
        kvhost::PickOptions o;
        for (const Probe& p : kPath)
            o.path.push_back(p.at);
        o.afterMove = [terrainHeights, &seen](const API_Coord3D& at) {
            const Probe* probe = nullptr;
            for (const Probe& p : kPath)
                if (p.at.x == at.x && p.at.y == at.y)
                    probe = &p;
            ASSERT_NE(probe, nullptr);
            ++seen;
            EXPECT_EQ(ItemText(10), Length(at.x));
            EXPECT_EQ(ItemText(12), Length(at.y));
            const double z = terrainHeights && probe->inside ? kPlane.At(at.x, at.y) : at.z;
            EXPECT_EQ(ItemText(14), Length(z)) << "at " << at.x << ", " << at.y;
        };
        return o;
    }

    // The read-out's temporary slabs cancel out: no undo step, the project the same.
    void ExpectUnchanged(const std::string& project, std::size_t depth)
    {
        EXPECT_EQ(kvhost::UndoDepth(), depth);
        EXPECT_TRUE(Project() == project) << "the read-out changed the project";
    }

    void ExpectCleared()
    {
        for (short item : {10, 12, 14})
            EXPECT_EQ(ItemText(item), Length(0)) << item;
        EXPECT_FALSE(gCToolsPlt.tracking);
        EXPECT_EQ(kvhost::dg::FindItem(kMain, 8)->value, 0);
    }
};

TEST_F(ReadOut, ShowCoordinatesGivesTheTerrainsHeightInsideAndTheCursorsZOutside)
{
    const std::string project = Project();
    const std::size_t depth = kvhost::UndoDepth();
    int seen = 0;
    kvhost::Inputs().Cancel(Walk(true, seen));
    ASSERT_TRUE(kvhost::user::Tick(kMain, 8));
    EXPECT_EQ(seen, int(kPath.size()));
    ExpectCleared();
    EXPECT_TRUE(Project() == project) << "the project changed";
    ExpectUnchanged(project, depth);
}

TEST_F(ReadOut, TheClickThatEndsTheInputIsNotUsed)
{
    const std::string project = Project();
    int seen = 0;
    kvhost::Inputs().Point({5, 5, 0}, Walk(true, seen));
    ASSERT_TRUE(kvhost::user::Tick(kMain, 8));
    EXPECT_EQ(seen, int(kPath.size()));
    ExpectCleared();
    EXPECT_TRUE(Project() == project) << "the project changed";
}

TEST_F(ReadOut, InASectionWindowItIsDisabledAndShowsNoTerrainHeight)
{
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_SectionID, kvhost::AddViewWindow(APIWind_SectionID, "S-01")));
    gCToolsPlt.DoWindowSetup();
    for (short item = 7; item <= 14; ++item)
        EXPECT_FALSE(DGIsItemEnabled(kMain, item)) << item;
    // The request itself still runs: the cursor's own coordinates, no terrain.
    int seen = 0;
    kvhost::Inputs().Cancel(Walk(false, seen));
    Main::ShowCoords();
    EXPECT_EQ(seen, int(kPath.size()));
    EXPECT_FALSE(gCToolsPlt.tracking);
}

TEST_F(ReadOut, ThePointInputShowsItToo)
{
    ASSERT_TRUE(kvhost::user::Click(kMain, 2));
    ASSERT_EQ(OpenSubs(), std::vector<short>{32401});
    const std::string project = Project();
    const std::size_t depth = kvhost::UndoDepth();
    int seen = 0;
    kvhost::Inputs().Cancel(Walk(true, seen));
    ASSERT_TRUE(kvhost::user::Click(32401, 5));
    EXPECT_EQ(seen, int(kPath.size()));
    ExpectCleared();
    EXPECT_TRUE(Project() == project) << "the project changed";
    ExpectUnchanged(project, depth);
}

TEST_F(ReadOut, TheFirstTerrainsStoryBecomesCurrent)
{
    ASSERT_EQ(NoError, ACAPI_Environment_GoToStory(1));
    int seen = 0;
    kvhost::Inputs().Cancel(Walk(true, seen));
    ASSERT_TRUE(kvhost::user::Tick(kMain, 8));
    EXPECT_EQ(seen, int(kPath.size()));
    API_StoryInfo stories{};
    ASSERT_EQ(NoError, ACAPI_Environment_GetStorySettings(&stories));
    EXPECT_EQ(stories.actStory, terrain.header.floorInd);
    BMKillHandle(reinterpret_cast<GSHandle*>(&stories.data));
}

// A refused box or story switch: the cursor's own coordinates everywhere.
class ReadOutRefused : public ReadOut, public ::testing::WithParamInterface<const char*> {};

TEST_P(ReadOutRefused, ShowsTheCursorsZ)
{
    session.FailNext(GetParam(), APIERR_GENERAL);
    int seen = 0;
    kvhost::Inputs().Cancel(Walk(false, seen));
    ASSERT_TRUE(kvhost::user::Tick(kMain, 8));
    EXPECT_EQ(seen, int(kPath.size()));
}

INSTANTIATE_TEST_SUITE_P(Palette, ReadOutRefused,
                         ::testing::Values("ACAPI_Database_CalcBounds", "ACAPI_Environment_GoToStory",
                                           "ACAPI_Database_GetFrontWindow"),
                         [](const auto& info) { return std::string(info.param).substr(6); });

}  // namespace
