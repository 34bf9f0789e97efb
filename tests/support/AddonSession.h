// A host session with the add-on's resources loaded and its notifications installed, as the
// host has it once the plug-in is loaded.
#pragma once
#include "API/AddonEntry.h"
#include "AddonFaults.h"
#include "Notifications.h"
#include "Notify.h"
#include "QM_Globals.h"
#include "Session.h"
#include "SessionLibrary.h"

#include <gtest/gtest.h>

namespace kvtest {

inline kvhost::SessionOptions VariantOptions()
{
    kvhost::SessionOptions o;
    const bool win = std::string(KV_TEST_VARIANT) == "win";
    o.releaseNumber = win ? 23 : 22;
    o.pathSeparator = win ? '\\' : '/';  // the variant's own separator in location texts
    o.addonFileName = win ? "KorvanePlus_10_23" : "KorvanePlus";
    return o;
}

// Each test starts with the framework and the event collector as freshly loaded, and fails
// when an exception of the add-on reached the host.
class AddonSession : public kvhost::Session {
public:
    explicit AddonSession(kvhost::SessionOptions options = VariantOptions()) : kvhost::Session(std::move(options))
    {
        QM_ResetGlobals();
        std::string error;
        bool ok = LoadAddonResources(KV_AddonResources(), &error);
        EXPECT_TRUE(ok) << error;
        // The add-on's library folders, as an installed add-on has them beside it.
        ok = kvhost::lib::InstallAddonLibrary(std::string(KV_SOURCE_DIR) + "/resources/library", &error);
        EXPECT_TRUE(ok) << error;
        // and the variant's own set of parts, which only its session has
        ok = kvhost::lib::InstallAddonLibrary(std::string(KV_SOURCE_DIR) + "/resources/library/" + KV_TEST_VARIANT,
                                              &error);
        EXPECT_TRUE(ok) << error;
        // The host's notifications reach the add-on as its initialisation installs them.
        gNotify.Reset();
        gIsCreating = false;
        EXPECT_EQ(NoError, InstallNotifications());
    }
    ~AddonSession()
    {
        EXPECT_EQ(kvhost::EscapedExceptions(), 0) << "an exception escaped the add-on into the host:\n"
                                                  << GetJournal().Text();
    }
};

}  // namespace kvtest
