// The entry points as the host calls them at load.
#include "AddonSession.h"

#include "API/HostErrors.h"
#include "QM_BuildVariant.h"

namespace {

TEST(EntryPoints, CheckEnvironmentNamesTheAddonAndStaysLoaded)
{
    kvtest::AddonSession s;
    API_EnvirParams envir;
    envir.serverInfo.releaseNumber = kv::kHostRelease;
    EXPECT_EQ(CheckEnvironment(&envir), APIAddon_Preload);
    EXPECT_EQ(envir.addOnInfo.name.ToUTF8(), kv::kAddonName);
    EXPECT_EQ(envir.addOnInfo.description.ToUTF8(), "KorvanePlus");
}

TEST(EntryPoints, ForeignHostIsRefusedAndNamesNothing)
{
    kvtest::AddonSession s;
    API_EnvirParams envir;
    envir.serverInfo.serverApplication = 7;
    EXPECT_EQ(CheckEnvironment(&envir), APIAddon_DontRegister);
    EXPECT_TRUE(envir.addOnInfo.name.IsEmpty());
}

TEST(EntryPoints, VariantConstants)
{
    if (kv::kWindowsVariant) {
        EXPECT_EQ(kv::kUserDataWidth, 650);
        EXPECT_EQ(kv::kPlatformSign, 0x5757);
        EXPECT_EQ(sizeof(QM_Long), 4u);
    } else {
        EXPECT_EQ(kv::kUserDataWidth, 600);
        EXPECT_EQ(kv::kPlatformSign, 0x6D6D);
        EXPECT_EQ(sizeof(QM_Long), 8u);
    }
}

}  // namespace
