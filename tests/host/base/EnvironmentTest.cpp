// The host application's information as the add-on asks for it.
#include "API/Environment.h"
#include "API/HostErrors.h"
#include "Session.h"

#include <gtest/gtest.h>

namespace {

TEST(ApplicationInfo, GivesTheSessionsLanguageCode)
{
    for (const char* code : {"INT", "AUT", "NOR"}) {
        kvhost::SessionOptions o;
        o.languageCode = code;
        kvhost::Session s(o);
        API_ApplicationInfo info;
        ASSERT_EQ(ACAPI_Environment_ApplicationInfo(&info), NoError);
        EXPECT_EQ(info.languageCode.ToUTF8(), code);
        EXPECT_EQ(ACAPI_Environment_ApplicationInfo(nullptr), APIERR_BADPARS);
        s.FailNext("ACAPI_Environment_ApplicationInfo", APIERR_GENERAL);
        EXPECT_EQ(ACAPI_Environment_ApplicationInfo(&info), APIERR_GENERAL);
    }
}

}  // namespace
