// The loaded add-ons of a session and the commands they answer.
#include "API/Commands.h"

#include "API/HostErrors.h"
#include "HostCommands.h"
#include "Session.h"

#include <vector>

namespace kvhost {

namespace {

// One row per command, with the add-on's identity repeated in each. An add-on with three commands
// takes three rows, and one without commands has no row, so ACAPI_Command_Test reports it as not
// installed.
struct LoadedCommand {
    API_ModulID mdid;
    GSType cmdID;
    UInt32 maxVersion;
};

struct LoadedAddons {
    std::vector<LoadedCommand> commands;
};

}  // namespace

void AddLoadedAddon(const API_ModulID& mdid, GSType cmdID, UInt32 maxVersion)
{
    CurrentSession().State<LoadedAddons>().commands.push_back({mdid, cmdID, maxVersion});
}

}  // namespace kvhost

GSErrCode ACAPI_Command_Test(const API_ModulID* mdid, GSType cmdID, UInt32 cmdVersion)
{
    if (auto code = kvhost::InjectedFailure("ACAPI_Command_Test"))
        return *code;
    if (!mdid)
        return APIERR_BADPARS;
    bool loaded = false;
    // The first row with the same add-on and command decides. With maxVersion 2, cmdVersion 2
    // passes and 3 gives APIERR_MODULCMDVERSNOTSUPPORTED, even if a later row for that command
    // allows more.
    for (const auto& c : kvhost::CurrentSession().State<kvhost::LoadedAddons>().commands) {
        if (c.mdid.developerID != mdid->developerID || c.mdid.localID != mdid->localID)
            continue;
        // Remembered while the scan goes on, because a later row of this add-on may still hold the
        // command.
        loaded = true;
        if (c.cmdID == cmdID)
            return cmdVersion <= c.maxVersion ? NoError : APIERR_MODULCMDVERSNOTSUPPORTED;
    }
    return loaded ? APIERR_MODULCMDNOTSUPPORTED : APIERR_MODULNOTINSTALLED;
}
