// A placeable library part with length parameters A, B and "height", written
// straight into a library folder, for tests of the settings dialogs.
#pragma once
#include "API/LibPart.h"
#include "GS/GSTypes.h"
#include "IO/Location.h"
#include "SessionLibrary.h"
#include "lib/PartFile.h"

#include <gtest/gtest.h>

#include <cstring>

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

// An object part of that name without a body of its own, written through the library manager
// into the embedded library: the host models it by its stand-in. Its library index.
inline Int32 MakeEmbeddedPart(const std::string& name)
{
    API_LibPart rec{};
    rec.typeID = APILib_ObjectID;
    const GS::UniString uname = GS::UniString::FromUTF8(name);
    for (GS::USize i = 0; i < uname.GetLength(); ++i)
        rec.docu_UName[i] = uname[i];
    IO::Location folder = kvhost::lib::ToLocation(kvhost::lib::EmbeddedFolder());
    rec.location = &folder;
    std::strcpy(rec.parentUnID, API_RootUnID);
    EXPECT_EQ(NoError, ACAPI_LibPart_Create(&rec));
    API_LibPartSection sect{FourCC("2DSC"), 0, 0, 0};
    GS::UniString text("PROJECT2 3, 270, 2\n");
    EXPECT_EQ(NoError, ACAPI_LibPart_AddSection(&sect, nullptr, &text));
    rec.location = nullptr;
    EXPECT_EQ(NoError, ACAPI_LibPart_Save(&rec));
    delete rec.location;
    return rec.index;
}

}  // namespace kvtest
