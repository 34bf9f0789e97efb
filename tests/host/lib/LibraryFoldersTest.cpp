// Loaded library folders, adding one, and the scripted folder dialog and alert.
#include "API/HostErrors.h"
#include "API/LibPart.h"
#include "Session.h"
#include "SessionLibrary.h"
#include "lib/PartFile.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using namespace kvhost::lib;

namespace {

GSErrCode FindObject(const char* name)
{
    API_LibPart rec = {};
    rec.typeID = APILib_ObjectID;
    for (int i = 0; name[i]; ++i)
        rec.docu_UName[i] = GS::UniChar(name[i]);
    GSErrCode err = ACAPI_LibPart_Search(&rec, false, false);
    DeleteLocation(rec.location);
    return err;
}

void WritePartFile(const fs::path& file, const char* name)
{
    PartFile p;
    p.name = name;
    p.ownUnID = "{0C000000-0000-4000-8000-000000000003}-{0C000000-0000-4000-8000-0000000000C1}";
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << WritePart(p);
}

TEST(LibraryFolders, AddAndList)
{
    kvhost::Session s;
    const fs::path lib = s.Root() / "Other" / "qvw_library";
    WritePartFile(lib / "Maple.gsm", "Maple");
    EXPECT_EQ(FindObject("Maple"), APIERR_BADNAME);

    GS::Array<IO::Location> folders;
    Int32 embedded = -2;
    ASSERT_EQ(ACAPI_Environment_GetLibraries(&folders, &embedded), NoError);
    ASSERT_EQ(folders.GetSize(), 1u);
    EXPECT_EQ(embedded, 0);

    IO::Location loc = ToLocation(lib);
    ASSERT_EQ(ACAPI_Environment_AddLibrary(&loc), NoError);
    ASSERT_EQ(ACAPI_Environment_AddLibrary(&loc), NoError);  // twice: still one entry
    EXPECT_EQ(FindObject("Maple"), NoError);
    ASSERT_EQ(ACAPI_Environment_GetLibraries(&folders, &embedded), NoError);
    ASSERT_EQ(folders.GetSize(), 2u);
    fs::path p;
    ASSERT_TRUE(PathOf(&folders[0], p));
    EXPECT_EQ(fs::weakly_canonical(p), fs::weakly_canonical(lib));
    EXPECT_EQ(embedded, 1);  // the embedded library comes last in the host's order
    ASSERT_TRUE(PathOf(&folders[1], p));
    EXPECT_EQ(p.filename(), "rfs");

    // Outside the session, missing, or a file: refused.
    for (const fs::path& bad : {fs::path("/tmp"), s.Root() / "nothing", lib / "Maple.gsm"}) {
        IO::Location b = ToLocation(bad);
        EXPECT_NE(ACAPI_Environment_AddLibrary(&b), NoError) << bad;
    }
    EXPECT_EQ(ACAPI_Environment_AddLibrary(nullptr), APIERR_BADPARS);
    s.FailNext("ACAPI_Environment_GetLibraries", APIERR_GENERAL);
    EXPECT_EQ(ACAPI_Environment_GetLibraries(&folders, &embedded), APIERR_GENERAL);
}

}  // namespace
