// GS::Guid: text round trip, parsing of bad text, and generation per session seed.
#include "GS/Guid.h"

#include "API/HostErrors.h"
#include "Session.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Guid, TextRoundTrip)
{
    // Gives 0F, 1E, 2D and so on up to F0: all bytes differ, and so do the two digits of each, so
    // a swapped byte or digit shows in the text.
    std::array<UInt8, 16> b{};
    for (int i = 0; i < 16; ++i)
        b[i] = UInt8(0x10 * i + 0x0F - i);
    GS::Guid g(b);
    EXPECT_EQ(g.ToText(), "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    GS::Guid back;
    ASSERT_TRUE(GS::Guid::FromText(g.ToText(), back));
    EXPECT_EQ(back, g);
    // Braces as a pair and lower-case digits are accepted on input, while output is upper case
    // without braces.
    ASSERT_TRUE(GS::Guid::FromText("{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}", back));
    EXPECT_EQ(back, g);

    // 36 characters and the terminator.
    char buffer[37];
    g.ConvertToString(buffer);
    EXPECT_STREQ(buffer, "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    GS::Guid c;
    EXPECT_EQ(c.ConvertFromString(buffer), NoError);
    EXPECT_EQ(c, g);
    // The checks above run without a session; it is opened for the UniString conversions.
    kvhost::Session session;
    EXPECT_EQ(g.ToUniString().ToUTF8(), g.ToText());
    GS::Guid u;
    EXPECT_EQ(u.ConvertFromString(g.ToUniString()), NoError);
    EXPECT_EQ(u, g);
}

TEST(Guid, NullGuidHasAllZeroText)
{
    GS::Guid n;
    EXPECT_TRUE(n.IsNull());
    EXPECT_EQ(n.ToText(), "00000000-0000-0000-0000-000000000000");
    // Starts non-null, so the parse has to overwrite it.
    GS::Guid back(std::array<UInt8, 16>{1});
    ASSERT_TRUE(GS::Guid::FromText(n.ToText(), back));
    EXPECT_TRUE(back.IsNull());
}

TEST(Guid, BadTextIsRefusedAndLeavesTheGuid)
{
    // The moved dash and the non-hex digit keep the length at 36, so a length check alone would
    // let them through.
    const char* bad[] = {
        "",
        "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F",    // one digit short
        "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F00",  // one too many
        "0F1E2D3C4B5A-6978-8796-A5B4C3D2E1F0-",   // dash moved
        "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1FG",   // not hex
        "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",  // one brace
        "(0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0)",
    };
    // A value that is not null, so that clearing the target or writing part of it on failure is
    // noticed.
    GS::Guid keep(std::array<UInt8, 16>{7, 7, 7});
    for (const char* t : bad) {
        GS::Guid g = keep;
        EXPECT_FALSE(GS::Guid::FromText(t, g)) << t;
        EXPECT_EQ(g, keep);
        EXPECT_EQ(g.ConvertFromString(t), ErrParam) << t;
    }
    GS::Guid g;
    // The cast picks the char pointer overload; a null pointer counts as bad text.
    EXPECT_EQ(g.ConvertFromString(static_cast<const char*>(nullptr)), ErrParam);
}

TEST(Guid, GenerationIsDeterministicPerSeedAndUnique)
{
    // Outlives the first session, so that a second one with the same default seed can be compared
    // with it, value by value and in order.
    std::vector<std::string> first;
    {
        // The inner scope ends this session before the next one starts.
        kvhost::Session s;
        for (int i = 0; i < 50; ++i)
            first.push_back(GS::Guid::Generate().ToText());
    }
    std::set<std::string> unique(first.begin(), first.end());
    EXPECT_EQ(unique.size(), first.size());
    {
        kvhost::Session s;
        for (const std::string& t : first)
            EXPECT_EQ(GS::Guid::Generate().ToText(), t);
    }
    kvhost::SessionOptions o;
    // Another seed has to give another sequence from its first value on.
    o.guidSeed = 12345;
    kvhost::Session s(o);
    GS::Guid g = GS::Guid::Generate();
    EXPECT_NE(g.ToText(), first[0]);
    EXPECT_FALSE(g.IsNull());
    GS::Guid back;
    ASSERT_TRUE(GS::Guid::FromText(g.ToText(), back));
    EXPECT_EQ(back, g);
}

}  // namespace
