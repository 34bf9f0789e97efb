// 'SLIB': the list of library folders replaced as a whole, the parts reloaded with it.
#include "API/HostErrors.h"
#include "API/LibPart.h"
#include "API/LibraryList.h"
#include "Session.h"
#include "SessionLibrary.h"
#include "lib/PartFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace kvhost::lib;

namespace {

Int32 FindObject(const char* name)
{
    API_LibPart rec = {};
    rec.typeID = APILib_ObjectID;
    for (int i = 0; name[i]; ++i)
        rec.docu_UName[i] = GS::UniChar(name[i]);
    const GSErrCode err = ACAPI_LibPart_Search(&rec, false, false);
    DeleteLocation(rec.location);
    return err == NoError ? rec.index : -1;
}

fs::path Folder(kvhost::Session& s, const std::string& rel, const char* part, const char* unId)
{
    const fs::path dir = s.Root() / rel;
    PartFile p;
    p.name = part;
    p.ownUnID = unId;
    fs::create_directories(dir);
    std::ofstream(dir / (std::string(part) + ".gsm"), std::ios::binary) << WritePart(p);
    return dir;
}

std::vector<std::string> Listed()
{
    GS::Array<IO::Location> folders;
    Int32 embedded = -1;
    EXPECT_EQ(NoError, ACAPI_Environment_GetLibraries(&folders, &embedded));
    std::vector<std::string> names;
    for (UInt32 i = 0; i < folders.GetSize(); ++i)
        if (Int32(i) != embedded) {
            fs::path p;
            EXPECT_TRUE(PathOf(&folders[i], p));
            names.push_back(p.filename().u8string());
        }
    return names;
}

TEST(LibraryList, TheListIsReplacedInItsOrderAndThePartsWithIt)
{
    kvhost::Session s;
    const fs::path a = Folder(s, "A", "PART_A", "{0C000000-0000-4000-8000-0000000000A1}-{0C000000-0000-4000-8000-0000000000A2}");
    const fs::path b = Folder(s, "B", "PART_B", "{0C000000-0000-4000-8000-0000000000B1}-{0C000000-0000-4000-8000-0000000000B2}");
    const fs::path c = Folder(s, "C", "PART_C", "{0C000000-0000-4000-8000-0000000000C1}-{0C000000-0000-4000-8000-0000000000C2}");
    for (const fs::path& f : {a, b}) {
        const IO::Location at = ToLocation(f);
        ASSERT_EQ(NoError, ACAPI_Environment_AddLibrary(&at));
    }
    const Int32 partB = FindObject("PART_B");
    ASSERT_GT(partB, 0);
    ASSERT_GT(FindObject("PART_A"), 0);

    GS::Array<IO::Location> list;
    list.Push(ToLocation(c));
    list.Push(ToLocation(b));
    ASSERT_EQ(NoError, ACAPI_Environment_SetLibraries(list));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"C", "B"}));
    EXPECT_EQ(FindObject("PART_A"), -1) << "a folder taken off the list takes its parts";
    EXPECT_EQ(FindObject("PART_B"), partB) << "a part that stays keeps its index";
    EXPECT_GT(FindObject("PART_C"), 0);

    // Twice the same: nothing changes.
    ASSERT_EQ(NoError, ACAPI_Environment_SetLibraries(list));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"C", "B"}));
    EXPECT_EQ(FindObject("PART_B"), partB);
}

TEST(LibraryList, ANonFolderOrARefusalChangesNothing)
{
    kvhost::Session s;
    const fs::path a = Folder(s, "A", "PART_A", "{0C000000-0000-4000-8000-0000000000A1}-{0C000000-0000-4000-8000-0000000000A2}");
    const IO::Location at = ToLocation(a);
    ASSERT_EQ(NoError, ACAPI_Environment_AddLibrary(&at));
    GS::Array<IO::Location> list;
    list.Push(ToLocation(s.Root() / "missing"));
    EXPECT_EQ(APIERR_BADPARS, ACAPI_Environment_SetLibraries(list));
    EXPECT_EQ(Listed(), std::vector<std::string>{"A"});
    GS::Array<IO::Location> none;
    s.FailNext("ACAPI_Environment_SetLibraries", APIERR_GENERAL);
    EXPECT_EQ(APIERR_GENERAL, ACAPI_Environment_SetLibraries(none));
    EXPECT_EQ(Listed(), std::vector<std::string>{"A"});
    EXPECT_EQ(NoError, ACAPI_Environment_SetLibraries(none));
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(FindObject("PART_A"), -1);
}

}  // namespace
