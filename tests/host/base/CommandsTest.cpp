// Commands of other loaded add-ons, and the host's release record.
#include "API/Commands.h"

#include "API/Environment.h"
#include "API/HostErrors.h"
#include "HostCommands.h"
#include "Session.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandTest, AnswersOnlyForLoadedAddonAndCommand)
{
    kvhost::Session s;
    const API_ModulID suite{0x51554C4D, 7};
    const API_ModulID other{0x51554C4D, 8};
    EXPECT_EQ(ACAPI_Command_Test(&suite, FourCC("SUIT"), 0), APIERR_MODULNOTINSTALLED);
    kvhost::AddLoadedAddon(suite, FourCC("SUIT"), 1);
    EXPECT_EQ(ACAPI_Command_Test(&suite, FourCC("SUIT"), 0), NoError);
    EXPECT_EQ(ACAPI_Command_Test(&suite, FourCC("SUIT"), 1), NoError);
    EXPECT_EQ(ACAPI_Command_Test(&suite, FourCC("SUIT"), 2), APIERR_MODULCMDVERSNOTSUPPORTED);
    EXPECT_EQ(ACAPI_Command_Test(&suite, FourCC("XXXX"), 0), APIERR_MODULCMDNOTSUPPORTED);
    EXPECT_EQ(ACAPI_Command_Test(&other, FourCC("SUIT"), 0), APIERR_MODULNOTINSTALLED);
    EXPECT_EQ(ACAPI_Command_Test(nullptr, FourCC("SUIT"), 0), APIERR_BADPARS);
    s.FailNext("ACAPI_Command_Test", APIERR_GENERAL);
    EXPECT_EQ(ACAPI_Command_Test(&suite, FourCC("SUIT"), 0), APIERR_GENERAL);
}

TEST(CommandTest, LoadedAddonsBelongToTheirSession)
{
    const API_ModulID suite{1, 2};
    {
        kvhost::Session s;
        kvhost::AddLoadedAddon(suite, FourCC("SUIT"));
    }
    kvhost::Session s;
    EXPECT_EQ(ACAPI_Command_Test(&suite, FourCC("SUIT"), 0), APIERR_MODULNOTINSTALLED);
}

TEST(ReleaseNumber, FromSessionOptionsAndRefusable)
{
    kvhost::SessionOptions o;
    o.releaseNumber = 23;
    kvhost::Session s(o);
    API_ServerApplicationInfo info{};
    ASSERT_EQ(ACAPI_GetReleaseNumber(&info), NoError);
    EXPECT_EQ(info.mainVersion, 23);
    s.FailNext("ACAPI_GetReleaseNumber", APIERR_GENERAL);
    info = {};
    EXPECT_EQ(ACAPI_GetReleaseNumber(&info), APIERR_GENERAL);
    EXPECT_EQ(info.mainVersion, 0);
}

}  // namespace
