// The attribute table as the project file writes and reads it.
#pragma once
#include "API/Attributes.h"

#include <nlohmann/json.hpp>

#include <string>

namespace kvhost::attr {

nlohmann::json ToJson();
// Checks the whole list first; replaces the table only when all of it is valid.
bool FromJson(const nlohmann::json& list, std::string& error);

}  // namespace kvhost::attr

namespace kvhost {

// Fonts live in their own table (Fonts.cpp); the attribute count reads it.
API_AttributeIndex FontCount();

}  // namespace kvhost
