// The point number as dialogs show and read it, and editing selected survey points.
#include "TerrainFixtures.h"

using namespace terraintest;

namespace {

// Checks how the compact point dialog turns text into point numbers and codes, and which values an
// edit writes to several points. The number cases call UpdatePointCodeNum from inside an open
// dialog, because it works on live items. The edit tests make points in a fresh session, collect
// their elements in a list, queue the dialog's answers, run Edit and read the points back from the
// project. Both edits must leave the default number in gMain at 1.
constexpr short kCompact = 32555;

struct CodeNumCase {
    const char* name;
    short mode;
    QM_Long number;         // in the record (mode 0)
    const char* typed;      // into the number item (modes 1 and 2)
    const char* code;       // into the code item (mode 2)
    const char* shown;      // the number item afterwards
    QM_Long readNumber;     // mode 2
    const char* readCode;   // mode 2
};

const CodeNumCase kCodeNum[] = {
    {"seven shown with five digits", 0, 7, "", "", "00007", 0, ""},
    {"six digits shown as they are", 0, 123456, "", "", "123456", 0, ""},
    {"a letter typed turns into 0", 1, 0, "12a", "", "120", 0, ""},
    {"digits only stay as typed", 1, 0, "1234567", "", "1234567", 0, ""},
    {"only five digits are read", 2, 0, "1234567", "P", "1234567", 12345, "P"},
    {"an empty number reads 0", 2, 0, "", "C", "", 0, "C"},
    {"a code keeps 20 characters", 2, 0, "00042", "abcdefghijklmnopqrstuvwxy", "00042", 42,
     "abcdefghijklmnopqrst"},
};

TEST(PointCodeNum, ShowsKeepsToDigitsAndReads)
{
    TerrainSession session;
    for (const CodeNumCase& c : kCodeNum) {
        SCOPED_TRACE(c.name);
        // A new user for each case keeps one case's queued dialog apart from the next.
        kvtest::ScriptedUser user;
        gMain.pointData.number = c.number;
        PointData data;
        data.number = c.number;
        user->Dialog(kCompact)
            .Check([&](short dialID) {
                // In mode 0 the items are left alone, since the call itself must fill the number
                // item from the record.
                if (c.mode != 0) {
                    DGSetItemText(dialID, 11, GS::UniString::FromUTF8(c.typed));
                    DGSetItemText(dialID, 10, GS::UniString::FromUTF8(c.code));
                }
                // Mode 2 reads into the local data, captured by reference: typed 1234567 gives
                // number 12345 while the item still shows all seven digits.
                UpdatePointCodeNum(dialID, 11, 10, c.mode, data);
                EXPECT_EQ(DGGetItemText(dialID, 11).ToUTF8(), c.shown);
                if (c.mode == 2) {
                    EXPECT_EQ(data.number, c.readNumber);
                    EXPECT_EQ(kvtest::Utf8(data.code), c.readCode);
                }
            })
            .Cancel();
        PointCls points;
        points.data = data;
        // The dialog opens inside this call, so the Check above runs here and not where it was
        // queued.
        EXPECT_TRUE(points.DlgHandleExit()) << "cancelled";
    }
}

TEST(PointEdit, ACommentEditLeavesCodesNumbersAndHeights)
{
    TerrainSession session;
    const API_Guid a = MakePoint(0, 0, 11, 1.25), b = MakePoint(3, 0, 12, 2.5);
    QM_List<API_Element> points;
    for (const API_Guid& g : {a, b}) {
        API_Element e{};
        e.header.guid = g;
        ASSERT_EQ(NoError, ACAPI_Element_Get(&e));
        points.AddData(e, -1);
    }
    kvtest::ScriptedUser user;
    gMain.editCount = 2;
    user->Dialog(kCompact)
        .ExpectText(3, "Editing 2 entities")
        .ExpectText(11, "00011")
        .ExpectReal(8, 1.25)
        .Type(13, "checked")
        .OK();
    PointCls edit;
    EXPECT_EQ(edit.Edit(points), Err_None);
    const auto after = ReadPoints();
    // Stops the test on a wrong count, as the lines below index both points.
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].number, 11);
    EXPECT_EQ(after[1].number, 12);
    EXPECT_EQ(after[0].z, 1.25);
    EXPECT_EQ(after[1].z, 2.5);
    EXPECT_EQ(after[0].code, "Point");
    EXPECT_EQ(after[0].comment, "checked");
    EXPECT_EQ(after[1].comment, "checked");
    EXPECT_EQ(gMain.pointData.number, 1) << "editing never advances the default";
}

TEST(PointEdit, AFlaggedNumberGivesEveryPointThatNumber)
{
    TerrainSession session;
    const API_Guid a = MakePoint(0, 0, 11), b = MakePoint(3, 0, 12);
    QM_List<API_Element> points;
    for (const API_Guid& g : {a, b}) {
        API_Element e{};
        e.header.guid = g;
        ASSERT_EQ(NoError, ACAPI_Element_Get(&e));
        points.AddData(e, -1);
    }
    kvtest::ScriptedUser user;
    // Typing in the number item is what makes the number count as changed. The text 00077 is read
    // as 77 and goes to both points, so an edit may produce duplicate numbers.
    user->Dialog(kCompact).Type(11, "00077").OK();
    PointCls edit;
    EXPECT_EQ(edit.Edit(points), Err_None);
    const auto after = ReadPoints();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].number, 77);
    EXPECT_EQ(after[1].number, 77);
    EXPECT_EQ(gMain.pointData.number, 1);
}

}  // namespace
