// IO::FileSystem::ResolveLinks: the location an entry stands for once links are followed.
#include "IOTestSupport.h"

#include "IO/FileSystem.h"
#include "Session.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace iotest;
namespace fs = std::filesystem;

TEST(ResolveLinks, FollowsLinksInsideTheSessionAndRefusesOthers)
{
    kvhost::Session s;
    fs::create_directories(s.Root() / "a" / "b");
    fs::create_directory_symlink(s.Root() / "a", s.Root() / "a" / "b" / "up");
    fs::create_directory_symlink(fs::temp_directory_path(), s.Root() / "out");
    struct Case {
        const char* path;
        GSErrCode err;
        const char* resolved;
    } const cases[] = {
        {"/a/b", NoError, "/a/b"},
        {"/a/b/up", NoError, "/a"},
        {"/a/b/up/b/up", NoError, "/a"},
        {"/", NoError, "/"},
        {"/missing", ErrIOFileNotFound, ""},
        {"/out", ErrIOBadLocation, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        IO::Location real;
        EXPECT_EQ(IO::FileSystem::ResolveLinks(Loc(c.path), &real), c.err);
        if (c.err == NoError) {
            EXPECT_EQ(PathOf(real), c.resolved);
        }
    }
    IO::Location real;
    EXPECT_EQ(IO::FileSystem::ResolveLinks(Loc("/a"), nullptr), ErrParam);
    s.FailNext("IO::FileSystem::ResolveLinks", ErrIOGeneral);
    EXPECT_EQ(IO::FileSystem::ResolveLinks(Loc("/a"), &real), ErrIOGeneral);
}

}  // namespace
