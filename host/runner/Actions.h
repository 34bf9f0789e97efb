// The scenario actions kvhost plays: one table of each action's name, the reader
// of its fields and what playing it does in the host session.
#pragma once
#include "API/Elements.h"
#include "Scenario.h"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <string>
#include <vector>

namespace kvrunner {

// What the steps act on besides the host session.
struct Stage {
    std::string outDir;                   // save and open stay inside it
    GSErrCode (*freeData)() = nullptr;    // the add-on's FreeData, for "unload"
    bool loaded = false;                  // the add-on is loaded
    std::map<std::string, API_Guid> ids;  // the elements named by "id"
    std::vector<std::string> written;     // pictures the steps wrote, in order
};

// Reads one entry of "actions" into `out`, whose number the caller sets: its action
// name, then the fields that action uses. False with `error` saying what is wrong
// (`out.name` is set once the entry has a name).
[[nodiscard]] bool ReadStep(const nlohmann::json& entry, Step& out, std::string& error);

// Plays a step that ReadStep read; false with `error` when it cannot be done (an
// element not named, a refusal of the host).
[[nodiscard]] bool PlayStep(Stage& stage, const Step& step, std::string& error);

// A host error code as the journal writes it: 0x810600DE.
std::string Hex(GSErrCode code);

}  // namespace kvrunner
