// A comment changed in the compact point layout, then a switch and OK in the extended one,
// reaches every edited point (the macOS layouts have the switch).
#include "TerrainFixtures.h"

using namespace terraintest;

TEST(PointEditSwitch, AChangeMadeBeforeTheSwitchIsWritten)
{
    TerrainSession session;
    const API_Guid a = MakePoint(0, 0, 1), b = MakePoint(3, 0, 2);
    QM_List<API_Element> points;
    for (const API_Guid& g : {a, b}) {
        API_Element e{};
        e.header.guid = g;
        ASSERT_EQ(NoError, ACAPI_Element_Get(&e));
        points.AddData(e, -1);
    }
    kvtest::ScriptedUser user;
    user->Dialog(32555).Type(13, "switched").Switch(20);
    user->Dialog(32508).ExpectText(14, "switched").OK();
    PointCls edit;
    EXPECT_EQ(edit.Edit(points), Err_None);
    const auto after = ReadPoints();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].comment, "switched");
    EXPECT_EQ(after[1].comment, "switched");
    EXPECT_EQ(after[1].number, 2);
}
