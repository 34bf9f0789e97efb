// The closing report's figures: elements by type and library part, and each mesh's
// volume after its solid operators and without them.
#include "API/Elements.h"
#include "API/Model3D.h"
#include "ModelReport.h"
#include "Project.h"
#include "Session.h"
#include "StandInHelp.h"
#include "TestParts.h"

#include <gtest/gtest.h>

namespace {

using namespace kvtest::standin;

API_Guid Object(Int32 libInd, API_ElemTypeID type, double x, double y, double level)
{
    API_Element e{};
    e.header.typeID = type;
    EXPECT_EQ(NoError, ACAPI_Element_GetDefaults(&e, nullptr));
    e.object().libInd = libInd;
    e.object().pos = {x, y};
    e.object().level = level;
    EXPECT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&e, nullptr); }));
    return e.header.guid;
}

void CutDownTo(const API_Guid& mesh, const API_Guid& op)
{
    EXPECT_EQ(NoError, Command([&] { return ACAPI_Element_SolidLink_Create(mesh, op, APISolid_SubstUp, 1); }));
}

std::vector<API_Coord3D> Square(double s)
{
    return {{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, 0, 0}, {s, s, 0}, {0, s, 0}};
}

TEST(ModelReport, CountsByTypeAndPartAndGivesVolumesWithAndWithoutOperators)
{
    kvhost::Session session;
    kvhost::SetStories({{0, 0.0, "Ground"}}, 0);
    const API_Guid mesh = PlanarMesh(10);  // top at 0, floor at -10: 1000 m3
    const API_Guid untouched = PlanarMesh(2);
    const Int32 cut = kvtest::MakeEmbeddedPart("KV3_CUT");
    const Int32 tree = kvtest::MakeEmbeddedPart("KV3_TREE");
    kvhost::SetStandInBody("KV3_CUT", Square(4));
    CutDownTo(mesh, Object(cut, API_ObjectID, 1, 1, -1));  // 16 m2 lowered by 1
    CutDownTo(mesh, Object(cut, API_ObjectID, 6, 6, -3));  // 16 m2 lowered by 3
    CutDownTo(mesh, Object(tree, API_ObjectID, 5, 1, -5));  // no body: no effect
    Object(tree, API_LampID, 8, 1, 0);
    API_Element spot{};
    spot.header.typeID = API_HotspotID;
    ASSERT_EQ(NoError, ACAPI_Element_GetDefaults(&spot, nullptr));
    ASSERT_EQ(NoError, kvhost::UserCreate(spot, nullptr));

    const std::vector<kvhost::ElementTally> tallies = kvhost::ElementTallies();
    const std::vector<std::tuple<std::string, std::string, int>> expected = {
        {"hotspot", "", 1}, {"lamp", "", 1}, {"lamp", "KV3_TREE", 1}, {"mesh", "", 2},
        {"object", "", 3},  {"object", "KV3_CUT", 2}, {"object", "KV3_TREE", 1}};
    ASSERT_EQ(tallies.size(), expected.size());
    for (std::size_t i = 0; i < tallies.size(); ++i) {
        EXPECT_EQ(tallies[i].type, std::get<0>(expected[i])) << i;
        EXPECT_EQ(tallies[i].part, std::get<1>(expected[i])) << i;
        EXPECT_EQ(tallies[i].count, std::get<2>(expected[i])) << i;
    }

    std::vector<kvhost::MeshVolume> volumes = kvhost::MeshVolumes();
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0].guid, mesh);
    EXPECT_EQ(volumes[0].error, NoError);
    EXPECT_NEAR(volumes[0].withOperators, 1000.0 - 16 - 48, 1e-9);
    EXPECT_NEAR(volumes[0].withoutOperators, 1000.0, 1e-9);
    EXPECT_NEAR(volumes[0].withOperators, Volume(mesh), 1e-12);
    EXPECT_EQ(volumes[1].guid, untouched);
    EXPECT_NEAR(volumes[1].withOperators, 40.0, 1e-9);
    EXPECT_NEAR(volumes[1].withoutOperators, 40.0, 1e-9);
    EXPECT_NE(kvhost::ModelReport().find("  mesh 1: 936.000000 m3, 1000.000000 m3\n"), std::string::npos)
        << kvhost::ModelReport();

    // Undoing the last cut gives its volume back; the terrain alone stays.
    ASSERT_TRUE(kvhost::Undo());  // the hotspot
    ASSERT_TRUE(kvhost::Undo());  // the lamp
    ASSERT_TRUE(kvhost::Undo());  // the tree's link
    ASSERT_TRUE(kvhost::Undo());  // the tree
    ASSERT_TRUE(kvhost::Undo());  // the second cut's link
    volumes = kvhost::MeshVolumes();
    EXPECT_NEAR(volumes[0].withOperators, 1000.0 - 16, 1e-9);
    EXPECT_NEAR(volumes[0].withoutOperators, 1000.0, 1e-9);

    // A mesh whose model cannot be made is reported so.
    kvhost::SetStories({{1, 0.0, "Other"}}, 1);
    volumes = kvhost::MeshVolumes();
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0].error, APIERR_GENERAL);
    EXPECT_NE(kvhost::ModelReport().find("  mesh 1: cannot be computed (0x"), std::string::npos)
        << kvhost::ModelReport();
}

}  // namespace
