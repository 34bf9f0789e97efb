// Test-facing configuration of the other add-ons loaded beside the one under test.
#pragma once
#include "API/Commands.h"

namespace kvhost {

// Makes the add-on `mdid` loaded in the current session, answering `cmdID` up to `maxVersion`.
void AddLoadedAddon(const API_ModulID& mdid, GSType cmdID, UInt32 maxVersion = 0);

}  // namespace kvhost
