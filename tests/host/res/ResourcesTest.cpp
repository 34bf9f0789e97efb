// The add-on's resources as the host loads and reads them.
#include "API/Resources.h"

#include "API/HostErrors.h"
#include "Session.h"
#include "res/ResourceStore.h"

#include <gtest/gtest.h>

namespace {

const char* kResources = R"([
  {"file": "a.json", "content": [
    {"type": "STR#", "id": 32501, "strings": ["Halvord Solutions", "Ж и 日本"]},
    {"type": "GDLG", "id": 32400, "size": [10, 10], "items": []}
  ]},
  {"file": "b.json", "content": {"type": "STR#", "id": 32710, "strings": []}}
])";

TEST(Resources, StringListTextsByOneBasedIndex)
{
    kvhost::Session s;
    std::string error;
    ASSERT_TRUE(s.LoadAddonResources(kResources, &error)) << error;
    GS::UniString text;
    ASSERT_TRUE(ACAPI_Resource_GetLocUStr(&text, 32501, 1, ACAPI_GetOwnResModule()));
    EXPECT_EQ(text.ToUTF8(), "Halvord Solutions");
    ASSERT_TRUE(ACAPI_Resource_GetLocUStr(&text, 32501, 2, ACAPI_GetOwnResModule()));
    EXPECT_EQ(text.ToUTF8(), "Ж и 日本");
    EXPECT_EQ(kvhost::res::StringCount(32501), 2);
}

TEST(Resources, MissingListOrIndexFailsAndLeavesTheTextAlone)
{
    kvhost::Session s;
    ASSERT_TRUE(s.LoadAddonResources(kResources));
    struct Case {
        Int16 list, index;
        const char* journal;  // what the miss leaves in the journal
    } cases[] = {{32502, 1, "missed: no string list 32502"},
                 {32501, 0, "missed: string list 32501 has no index 0"},
                 {32501, 3, "missed: string list 32501 has no index 3"},
                 {32501, -1, "missed: string list 32501 has no index -1"},
                 {32710, 1, "missed: string list 32710 has no index 1"},
                 {32400, 1, "missed: no string list 32400"}};
    for (const Case& c : cases) {
        s.GetJournal().Clear();
        GS::UniString text("unchanged");
        EXPECT_FALSE(ACAPI_Resource_GetLocUStr(&text, c.list, c.index, ACAPI_GetOwnResModule()))
            << c.list << " #" << c.index;
        EXPECT_EQ(text.ToUTF8(), "unchanged");
        ASSERT_EQ(s.GetJournal().Entries().size(), 1u) << s.GetJournal().Text();
        EXPECT_EQ(s.GetJournal().Entries()[0].service, "ACAPI_Resource_GetLocUStr");
        EXPECT_EQ(s.GetJournal().Entries()[0].detail, c.journal);
    }
    // A text that is there leaves nothing.
    s.GetJournal().Clear();
    GS::UniString found;
    EXPECT_TRUE(ACAPI_Resource_GetLocUStr(&found, 32501, 2, ACAPI_GetOwnResModule()));
    EXPECT_TRUE(s.GetJournal().Entries().empty()) << s.GetJournal().Text();
    EXPECT_FALSE(ACAPI_Resource_GetLocUStr(nullptr, 32501, 1, ACAPI_GetOwnResModule()));
    s.FailNext("ACAPI_Resource_GetLocUStr", APIERR_RESOURCE);
    GS::UniString text;
    EXPECT_FALSE(ACAPI_Resource_GetLocUStr(&text, 32501, 1, ACAPI_GetOwnResModule()));
    EXPECT_TRUE(ACAPI_Resource_GetLocUStr(&text, 32501, 1, ACAPI_GetOwnResModule()));
}

TEST(Resources, MalformedResourcesAreRefusedWithAReason)
{
    const char* bad[] = {
        "not json",
        R"({"file": "x"})",
        R"([{"file": "x.json", "content": {"id": 1}}])",
        R"([{"file": "x.json", "content": {"type": "STR#", "id": 1}}])",
        R"([{"file": "x.json", "content": {"type": "STR#", "id": 1, "strings": [1]}}])",
        R"([{"file": "x.json", "content": [{"type": "STR#", "id": 1, "strings": []},
                                           {"type": "STR#", "id": 1, "strings": []}]}])",
    };
    for (const char* json : bad) {
        kvhost::Session s;
        std::string error;
        EXPECT_FALSE(s.LoadAddonResources(json, &error)) << json;
        EXPECT_FALSE(error.empty()) << json;
    }
}

// Each entry of the list is a file with a name and its content; what is wrong is
// said, and nothing of a refused load stays.
TEST(Resources, MalformedFileEntriesAreRefusedWithAReason)
{
    const std::string deep = std::string(70, '[') + std::string(70, ']');
    const struct {
        std::string json;
        const char* reason;
    } cases[] = {
        {R"([{"file": null, "content": []}])", "resource file 1 needs a text \"file\""},
        {R"([1])", "resource file 1 needs a text \"file\""},
        {R"([{"file": "a.json", "content": []}, "b.json"])", "resource file 2 needs a text \"file\""},
        {R"([{"file": "x"}])", "x (resource file 1) has no \"content\""},
        {R"([{"file": "x", "content": {"type": "STR#", "id": 4294967297, "strings": []}}])",
         "x: resource STR# has an id out of range"},
        {R"([{"file": "x", "content": {"type": "STR#", "id": -2147483649, "strings": []}}])",
         "x: resource STR# has an id out of range"},
        {R"([{"file": "x", "content": {"type": "GDLG", "id": 1, "items": )" + deep + "}}]",
         "resources nest deeper than 64 levels"},
    };
    for (const auto& c : cases) {
        kvhost::Session s;
        ASSERT_TRUE(s.LoadAddonResources(kResources));
        std::string error;
        EXPECT_FALSE(s.LoadAddonResources(c.json.c_str(), &error)) << c.json;
        EXPECT_EQ(error, c.reason) << c.json;
        EXPECT_EQ(kvhost::res::StringCount(32501), 0) << c.json;
    }
}

TEST(Resources, LargestIdsAndDeepestNestingAreRead)
{
    const std::string deep = std::string(60, '[') + std::string(60, ']');
    const std::string json = R"([{"file": "x", "content": [{"type": "STR#", "id": 2147483647, "strings": []},
                                                           {"type": "STR#", "id": -2147483648, "strings": []},
                                                           {"type": "GDLG", "id": 1, "items": )" +
                             deep + "}]}]";
    kvhost::Session s;
    std::string error;
    EXPECT_TRUE(s.LoadAddonResources(json.c_str(), &error)) << error;
}

}  // namespace
