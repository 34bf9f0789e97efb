// The font list: sorted, without duplicates, cut at flagged fonts, filtered by
// the default text's character set.
#include "QM_Fonts.h"
#include "StringHelp.h"

#include "API/HostErrors.h"
#include "HostFonts.h"
#include "Session.h"

#include <gtest/gtest.h>

namespace {

using namespace kvtest;

std::vector<std::string> Names()
{
    std::vector<std::string> out;
    for (QM_Long i = 0; i < QM_Fonts::fFonts.count; ++i)
        out.push_back(Utf8(QM_Fonts::FontName((*QM_Fonts::fFonts.handle)[i])));
    return out;
}

struct FontsTest : ::testing::Test {
    kvhost::Session session;
    void TearDown() override { QM_Fonts::fFonts.Reset(); }
};

TEST_F(FontsTest, SortedAndDeduplicated)
{
    kvhost::SetHostFonts({{"Times", 1, 0}, {"arial", 1, 0}, {"Arial", 1, 0}, {"Courier", 1, 0}});
    kvhost::SetTextDefaults(3, 1);
    ASSERT_TRUE(QM_Fonts::Load());
    ASSERT_EQ(Names().size(), 3u);
    EXPECT_EQ(Names()[1], "Courier");
    EXPECT_EQ(Names()[2], "Times");
    EXPECT_EQ(QM_Fonts::fDefFontIdx, 0);  // "Arial" matches the first of its run
}

TEST_F(FontsTest, FlaggedFontEndsTheList)
{
    kvhost::SetHostFonts({{"B", 1, 0}, {"A", 1, 0}, {"C", 1, 1}, {"D", 1, 0}});
    kvhost::SetTextDefaults(4, 1);
    ASSERT_TRUE(QM_Fonts::Load());
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(QM_Fonts::fDefFontIdx, -1);
}

TEST_F(FontsTest, CharacterSetFiltersUserFonts)
{
    kvhost::SetHostFonts({{"Arial", 1, 0}, {"MS Gothic", 2, 0}, {"Verdana", 1, 0}});
    kvhost::SetTextDefaults(1, 1);
    ASSERT_TRUE(QM_Fonts::Load());
    EXPECT_TRUE(QM_Fonts::FontExists(Q("verdana")));
    EXPECT_FALSE(QM_Fonts::FontExists(Q("MS Gothic")));
    EXPECT_FALSE(QM_Fonts::FontExists(Q("Nothing")));
    QM_List<QM_String> user;
    user.AddData(Q("stale"), -1);
    QM_Fonts::GetUserFonts(user);
    ASSERT_EQ(user.count, 2);
    EXPECT_EQ(Utf8((*user.handle)[1]), "Verdana");
}

TEST_F(FontsTest, RefusedHostCalls)
{
    session.FailNext("ACAPI_Attribute_GetNum", APIERR_GENERAL);
    EXPECT_TRUE(QM_Fonts::Load());
    EXPECT_EQ(QM_Fonts::fFonts.count, 0);
    session.FailNext("ACAPI_Attribute_Get", APIERR_GENERAL, 1);  // the second font is skipped
    ASSERT_TRUE(QM_Fonts::Load());
    EXPECT_EQ(QM_Fonts::fFonts.count, QM_Long(kvhost::DefaultHostFonts().size()) - 1);
    const auto before = QM_Fonts::fDefFontIdx;
    session.FailNext("ACAPI_Element_GetDefaults", APIERR_GENERAL);
    EXPECT_FALSE(QM_Fonts::RefreshDefaultFont());
    EXPECT_EQ(QM_Fonts::fDefFontIdx, before);
    session.FailNext("ACAPI_Element_GetDefaults", APIERR_GENERAL);
    EXPECT_FALSE(QM_Fonts::Load());
}

}  // namespace
