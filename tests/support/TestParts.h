// A placeable library part with length parameters A, B and "height", written
// straight into a library folder, for tests of the settings dialogs.
#pragma once
#include "GS/GSTypes.h"
#include "lib/PartFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace kvtest {

inline void WriteSizedPart(const std::filesystem::path& folder, const std::string& name, const char* unID,
                           const char* parent, double a, double b, double height)
{
    kvhost::lib::PartFile p;
    p.name = name;
    p.ownUnID = unID;
    p.parentUnID = parent;
    p.placeable = true;
    char pard[256];
    std::snprintf(pard, sizeof pard,
                  R"({"a":%g,"b":%g,"params":[{"name":"A","type":"Length","value":%g},)"
                  R"({"name":"B","type":"Length","value":%g},{"name":"height","type":"Length","value":%g}]})",
                  a, b, a, b, height);
    p.sections.push_back({FourCC("PARD"), 0, 0, 0, pard});
    std::filesystem::create_directories(folder);
    std::ofstream(folder / (name + ".gsm"), std::ios::binary) << kvhost::lib::WritePart(p);
}

}  // namespace kvtest
