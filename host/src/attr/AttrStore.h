// The attribute table as the project file writes and reads it.
#pragma once
#include <nlohmann/json.hpp>

#include <string>

namespace kvhost::attr {

nlohmann::json ToJson();
// Checks the whole list first; replaces the table only when all of it is valid.
bool FromJson(const nlohmann::json& list, std::string& error);

}  // namespace kvhost::attr
