// The project's JSON text written out as it is made, for the runner's report of a large project.
#pragma once
#include <nlohmann/json_fwd.hpp>

#include <iosfwd>

namespace kvhost {

// ProjectJson's text written to `out` with the dump's indentation `indent` and the members of
// `extra` (an object) added at the first level, without the whole project as one tree in
// memory; false when `out` failed or `extra` names the project's "elements".
bool WriteProjectJson(std::ostream& out, int indent, const nlohmann::json& extra);

}  // namespace kvhost
