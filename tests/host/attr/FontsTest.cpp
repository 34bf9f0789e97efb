// Font attributes and text defaults of a session.
#include "API/Fonts.h"

// Fonts share their kinds and head with the other attributes: all three headers go together.
#include "API/Attributes.h"
#include "API/Elements.h"
#include "API/HostErrors.h"
#include "HostFonts.h"
#include "Session.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

API_FontType Read(Int32 index, GSErrCode* err, GS::UniString* uname = nullptr)
{
    API_FontType f;
    std::memset(&f, 0, sizeof(f));
    f.head.typeID = API_FontID;
    f.head.index = index;
    f.head.uniStringNamePtr = uname;
    *err = ACAPI_Attribute_Get(&f);
    return f;
}

TEST(HostFonts, FixedListAtStart)
{
    kvhost::Session s;
    API_AttributeIndex n = -1;
    ASSERT_EQ(ACAPI_Attribute_GetNum(API_FontID, &n), NoError);
    ASSERT_EQ(n, API_AttributeIndex(kvhost::DefaultHostFonts().size()));
    GSErrCode err;
    API_FontType f = Read(1, &err);
    ASSERT_EQ(err, NoError);
    EXPECT_STREQ(f.head.name, "Arial");
    EXPECT_EQ(f.charCode, kvhost::kCharCodeWestern);
    API_TextDefaultsType t{API_TextID, 0, 0};
    ASSERT_EQ(ACAPI_Element_GetDefaults(&t), NoError);
    EXPECT_EQ(t.font, 1);
    EXPECT_EQ(t.charCode, kvhost::kCharCodeWestern);
}

TEST(HostFonts, ConfiguredListNamesAndFlags)
{
    kvhost::Session s;
    kvhost::SetHostFonts({{"Zeta", 1, 0}, {"Ærø Sans", 3, 1}});
    kvhost::SetTextDefaults(2, 3);
    API_AttributeIndex n = 0;
    ASSERT_EQ(ACAPI_Attribute_GetNum(API_FontID, &n), NoError);
    EXPECT_EQ(n, 2);
    GSErrCode err;
    GS::UniString uname;
    API_FontType f = Read(2, &err, &uname);
    ASSERT_EQ(err, NoError);
    EXPECT_EQ(f.head.flags, 1);
    EXPECT_EQ(f.charCode, 3);
    EXPECT_EQ(uname.ToUTF8(), "Ærø Sans");
    EXPECT_EQ(GS::UniString(f.head.name).ToUTF8(), "Ærø Sans");
    API_TextDefaultsType t{API_TextID, 0, 0};
    ASSERT_EQ(ACAPI_Element_GetDefaults(&t), NoError);
    EXPECT_EQ(t.font, 2);
    EXPECT_EQ(t.charCode, 3);
}

TEST(HostFonts, BadRequestsAreRefused)
{
    kvhost::Session s;
    GSErrCode err;
    Read(0, &err);
    EXPECT_EQ(err, APIERR_BADINDEX);
    Read(100, &err);
    EXPECT_EQ(err, APIERR_BADINDEX);
    API_FontType f;
    std::memset(&f, 0, sizeof(f));
    f.head.typeID = API_LayerID;
    f.head.index = 1;
    EXPECT_EQ(ACAPI_Attribute_Get(&f), APIERR_BADID);
    API_TextDefaultsType t{1, 0, 0};
    EXPECT_EQ(ACAPI_Element_GetDefaults(&t), APIERR_BADID);
}

TEST(HostFonts, CountedBesideTheOtherKinds)
{
    kvhost::Session s;
    API_AttributeIndex fonts = 0, layers = 0;
    ASSERT_EQ(ACAPI_Attribute_GetNum(API_FontID, &fonts), NoError);
    ASSERT_EQ(ACAPI_Attribute_GetNum(API_LayerID, &layers), NoError);
    EXPECT_EQ(fonts, API_AttributeIndex(kvhost::DefaultHostFonts().size()));
    EXPECT_GE(layers, 1);
    kvhost::SetHostFonts({{"Arial", kvhost::kCharCodeWestern, 0}});
    ASSERT_EQ(ACAPI_Attribute_GetNum(API_FontID, &fonts), NoError);
    EXPECT_EQ(fonts, 1);
    API_AttributeIndex again = 0;
    ASSERT_EQ(ACAPI_Attribute_GetNum(API_LayerID, &again), NoError);
    EXPECT_EQ(again, layers);
}

TEST(HostFonts, EveryCallCanBeRefused)
{
    kvhost::Session s;
    s.FailNext("ACAPI_Attribute_GetNum", APIERR_GENERAL);
    API_AttributeIndex n = 0;
    EXPECT_EQ(ACAPI_Attribute_GetNum(API_FontID, &n), APIERR_GENERAL);
    s.FailNext("ACAPI_Attribute_Get", APIERR_GENERAL, 1);
    GSErrCode err;
    Read(1, &err);
    EXPECT_EQ(err, NoError);
    Read(2, &err);
    EXPECT_EQ(err, APIERR_GENERAL);
    s.FailNext("ACAPI_Element_GetDefaults", APIERR_MEMFULL);
    API_TextDefaultsType t{API_TextID, 0, 0};
    EXPECT_EQ(ACAPI_Element_GetDefaults(&t), APIERR_MEMFULL);
}

}  // namespace
