// The test-facing side of projects made with the older host: its numeric element identifiers
// and a project file saved as such.
#pragma once
#include "API/Elements.h"

#include <string>

namespace kvhost {

// The element had the numeric identifier `number` in the older host.
void SetOlderId(const API_Guid& guid, UInt32 number);
// Saves the project as the older host would have: opening it asks the add-ons to convert their
// identifiers (on the floor plan) before it reports the opening.
GSErrCode SaveOlderProject(const std::string& path);

}  // namespace kvhost
