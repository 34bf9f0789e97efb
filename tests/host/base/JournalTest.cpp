// The journal: what is recorded reads back the same through every view, in order.
#include "Journal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Journal, EntriesCountAndTextAgreeWithWhatWasRecorded)
{
    kvhost::Journal j;
    std::string service = "ACAPI_Element_Select";  // a name longer than a short string
    j.Record(service, "add 1");
    service = "BMAllocateHandle";  // the caller's buffer changes: the journal keeps its own copy
    j.Record(service);
    j.Record("ACAPI_Element_Select", "add 1");
    j.Record("ACAPI_Element_Select", "remove 2");
    j.Record("", "no service");

    const auto& entries = j.Entries();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].service, "ACAPI_Element_Select");
    EXPECT_EQ(entries[0].detail, "add 1");
    EXPECT_EQ(entries[1].service, "BMAllocateHandle");
    EXPECT_EQ(entries[1].detail, "");
    EXPECT_EQ(entries[3].detail, "remove 2");
    EXPECT_EQ(entries[4].service, "");
    EXPECT_EQ(j.Count("ACAPI_Element_Select"), 3u);
    EXPECT_EQ(j.Count("BMAllocateHandle"), 1u);
    EXPECT_EQ(j.Count("ACAPI_Element_Create"), 0u);
    EXPECT_TRUE(j.Contains(""));
    EXPECT_EQ(j.Text(), "ACAPI_Element_Select: add 1\nBMAllocateHandle\nACAPI_Element_Select: add 1\n"
                        "ACAPI_Element_Select: remove 2\n: no service\n");
}

TEST(Journal, EntriesFollowLaterRecordsAndClear)
{
    kvhost::Journal j;
    j.Record("first", "1");
    ASSERT_EQ(j.Entries().size(), 1u);
    j.Record("second", "2");
    ASSERT_EQ(j.Entries().size(), 2u);
    EXPECT_EQ(j.Entries()[1].service, "second");
    j.Clear();
    EXPECT_TRUE(j.Entries().empty());
    EXPECT_EQ(j.Count("first"), 0u);
    EXPECT_EQ(j.Text(), "");
    j.Record("first", "again");
    ASSERT_EQ(j.Entries().size(), 1u);
    EXPECT_EQ(j.Entries()[0].detail, "again");
    EXPECT_EQ(j.Count("first"), 1u);
}

}  // namespace
