// The parameter section ('PARD') of a part: a JSON text of the nominal sizes,
// the placement details and the parameters (see README.md), converted to and
// from handles of API_AddParType records.
#pragma once
#include "API/AddPar.h"
#include "API/LibPart.h"

#include <string>
#include <string_view>

namespace kvhost::lib {

constexpr std::size_t kMaxParams = 10000;          // parameters in one section
constexpr std::size_t kMaxArrayCells = 1u << 20;   // cells of one array parameter

struct ParamSection {
    double a = 0;
    double b = 0;
    bool hasDetails = false;
    API_LibPartDetails details{};
    std::string paramsJson;  // the "params" array, kept as checked JSON text
};

bool ParseParamSection(std::string_view bytes, ParamSection& out, std::string& error);
std::string WriteParamSection(const ParamSection& section);

// Parameter handle -> JSON array text; false (with a reason) when a record is
// malformed: unknown kind, unterminated name, array handle of the wrong size.
bool ParamsToJson(API_AddParType** params, std::string& json, std::string& error);
// JSON array text -> a new parameter handle (the caller disposes of it).
GSErrCode ParamsFromJson(const std::string& json, API_AddParType*** params, Int32* count);

}  // namespace kvhost::lib
