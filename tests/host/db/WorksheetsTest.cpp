// Independent worksheets through the API: made and renamed inside a command only, listed and
// described with their names and reference ids, taken back by undo; texts of several lines, and
// the direction data of spline points.
#include "Fixtures.h"

#include "API/ElementEdit.h"
#include "Geometry/Spline.h"

#include <cmath>

namespace {

using dbtest::Command;

// Writes GetLength() + 1 units, so out needs room for the text and its closing zero: "WS-1" fills
// five.
void Put(GS::UniString const& text, GS::UniChar* out)
{
    for (GS::USize i = 0; i < text.GetLength(); ++i)
        out[i] = text[i];
    out[text.GetLength()] = 0;
}

// Counts up to the closing zero that Put writes; an array without one would be read past its end.
std::string Text(GS::UniChar const* units)
{
    GS::USize n = 0;
    while (units[n] != 0)
        ++n;
    return GS::UniString(units, n).ToUTF8();
}

// Gives (reference id, name) pairs in the order the API lists them; the tests rely on that order
// when they take back() as the newest sheet.
std::vector<std::pair<std::string, std::string>> Sheets()
{
    GS::Array<API_DatabaseInfo> list;
    EXPECT_EQ(ACAPI_Database_GetWorksheetDatabases(&list), NoError);
    std::vector<std::pair<std::string, std::string>> out;
    for (UInt32 i = 0; i < list.GetSize(); ++i)
        out.emplace_back(Text(list[i].ref), Text(list[i].name));
    return out;
}

TEST(Worksheets, MadeAndRenamedInACommandListedDescribedAndUndone)
{
    kvhost::Session s;
    API_DatabaseInfo info{};
    info.typeID = APIWind_WorksheetID;
    Put(GS::UniString("WS-1"), info.ref);
    Put(GS::UniString("First"), info.name);
    // Outside a command the call must be refused and make nothing, or the sheet made below would
    // not get index 1.
    EXPECT_EQ(ACAPI_Database_NewDatabase(&info), APIERR_NEEDSUNDOSCOPE);
    API_DatabaseInfo plan = info;
    // The type is the sole difference from info, so the refusal inside a command must come from
    // it.
    plan.typeID = APIWind_FloorPlanID;
    EXPECT_EQ(Command([&] { return ACAPI_Database_NewDatabase(&plan); }), APIERR_BADPARS);
    ASSERT_EQ(Command([&] { return ACAPI_Database_NewDatabase(&info); }), NoError);
    EXPECT_EQ(info.index, 1);
    EXPECT_NE(info.databaseUnId, APINULLGuid);
    // The copy carries over index 1 and the first sheet's id, yet a new sheet with index 2 must
    // come out. The name is copied too, hence "First" twice in the list.
    API_DatabaseInfo second = info;
    Put(GS::UniString("WS-2"), second.ref);
    ASSERT_EQ(Command([&] { return ACAPI_Database_NewDatabase(&second); }), NoError);
    EXPECT_EQ(second.index, 2);
    EXPECT_EQ(Sheets(), (std::vector<std::pair<std::string, std::string>>{{"WS-1", "First"}, {"WS-2", "First"}}));
    API_DatabaseInfo read{};
    read.typeID = APIWind_WorksheetID;
    read.index = 2;
    ASSERT_EQ(ACAPI_Database_GetDatabaseInfo(&read), NoError);
    EXPECT_EQ(Text(read.ref), "WS-2");
    Put(GS::UniString("Second"), read.name);
    EXPECT_EQ(ACAPI_Database_ModifyDatabase(&read), APIERR_NEEDSUNDOSCOPE);
    ASSERT_EQ(Command([&] { return ACAPI_Database_ModifyDatabase(&read); }), NoError);
    EXPECT_EQ(Sheets().back().second, "Second");
    // Its window can be brought to front and holds its own elements.
    API_WindowInfo w{};
    w.typeID = APIWind_WorksheetID;
    w.index = 2;
    ASSERT_EQ(ACAPI_Automate_ChangeWindow(&w), NoError);
    // The id filled in by the earlier lookup is cleared along with the change of index, so nothing
    // in the request still points at an existing sheet.
    read.index = 9;
    read.databaseUnId = APINULLGuid;
    EXPECT_EQ(ACAPI_Database_GetDatabaseInfo(&read), APIERR_BADDATABASE);
    // One undo step per command: this one takes back the rename, the next the making of WS-2, and
    // the redo brings WS-2 back.
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_EQ(Sheets().back().second, "First");
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_EQ(Sheets().size(), 1u);
    ASSERT_TRUE(kvhost::Redo());
    EXPECT_EQ(Sheets().size(), 2u);
    // A refused command takes its worksheet with it.
    API_DatabaseInfo third = info;
    Put(GS::UniString("WS-3"), third.ref);
    EXPECT_NE(Command([&] {
                  (void)ACAPI_Database_NewDatabase(&third);
                  return APIERR_GENERAL;
              }),
              NoError);
    EXPECT_EQ(Sheets().size(), 2u);
}

TEST(Worksheets, ReferenceIdsAreKeptInTheProjectFile)
{
    kvhost::Session s;
    API_DatabaseInfo info{};
    info.typeID = APIWind_WorksheetID;
    Put(GS::UniString("KV-01"), info.ref);
    Put(GS::UniString("Kart"), info.name);
    ASSERT_EQ(Command([&] { return ACAPI_Database_NewDatabase(&info); }), NoError);
    EXPECT_NE(kvhost::ProjectJson().find("\"ref\": \"KV-01\""), std::string::npos);
}

TEST(TextLineStarts, AreStoredWhenTheyRiseInsideTheTextAndRefusedOtherwise)
{
    kvhost::Session s;
    struct Case {
        std::vector<Int16> starts;
        GSErrCode expected;
    };
    // The lines of "a\nbb\nccc" start at 0, 2 and 5. The refused lists do not begin at 0, fall
    // from 5 to 2, or point past the 8 characters.
    for (Case c : {Case{{0, 2, 5}, NoError}, Case{{1, 2}, APIERR_BADPARS}, Case{{0, 5, 2}, APIERR_BADPARS},
                   Case{{0, 99}, APIERR_BADPARS}}) {
        API_Element t = dbtest::Blank(API_TextID);
        API_ElementMemo memo{};
        const std::string content = "a\nbb\nccc";
        std::vector<char> bytes(content.begin(), content.end());
        bytes.push_back(0);
        memo.textContent = kvtest::HandleOf(bytes);
        memo.textLineStarts = kvtest::HandleOf<Int16>(c.starts);
        EXPECT_EQ(Command([&] { return ACAPI_Element_Create(&t, &memo); }), c.expected);
        (void)ACAPI_DisposeElemMemoHdls(&memo);
        // A refused element was never made, so there is no memo to read back.
        if (c.expected != NoError)
            continue;
        API_ElementMemo back{};
        ASSERT_EQ(ACAPI_Element_GetMemo(t.header.guid, &back, APIMemoMask_TextContent), NoError);
        ASSERT_NE(back.textLineStarts, nullptr);
        EXPECT_EQ(kvtest::VectorOf(back.textLineStarts), c.starts);
        (void)ACAPI_DisposeElemMemoHdls(&back);
    }
}

TEST(BezierDirections, FromTheControlsAroundEachPoint)
{
    API_SplineDir d{};
    // The lengths run from the point to its two controls, 1 and 2. The angle is that of the line
    // from control (0,1) to control (1,3), hence atan2(2, 1).
    Geometry::SetBezierDirType({1, 1}, {0, 1}, {1, 3}, &d);
    EXPECT_DOUBLE_EQ(d.lenPrev, 1);
    EXPECT_DOUBLE_EQ(d.lenNext, 2);
    EXPECT_DOUBLE_EQ(d.dirAng, std::atan2(2.0, 1.0));
    // With both controls on the point there is no direction, and the angle must come out as 0.
    Geometry::SetBezierDirType({1, 1}, {1, 1}, {1, 1}, &d);
    EXPECT_EQ(d.lenPrev, 0);
    EXPECT_EQ(d.dirAng, 0);
}

}  // namespace
