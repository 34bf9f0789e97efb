// IO::Folder and IO::FileSystem: listings, folder creation, deletion, copy,
// move, special folders and the add-on's own location.
#include "IOTestSupport.h"

#include "API/Environment.h"
#include "HostFiles.h"
#include "IO/FileSystem.h"
#include "Session.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using iotest::Loc;
using iotest::N;
using iotest::PathOf;
using iotest::ReadWhole;
using iotest::WriteWhole;

struct Listing {
    std::vector<std::string> entries;  // "name" or "name/" for folders
    int stopAfter = -1;
};

bool Collect(IO::Folder& folder, const IO::Name& name, bool isFolder, void* data)
{
    auto* l = static_cast<Listing*>(data);
    IO::Location entry(folder.GetLocation(), name);
    l->entries.push_back(PathOf(entry) + (isFolder ? "/" : ""));
    return l->stopAfter < 0 || int(l->entries.size()) < l->stopAfter;
}

class FolderTest : public ::testing::Test {
protected:
    kvhost::Session session;
    void MakeTree()
    {
        IO::Folder root(Loc("/"));
        ASSERT_EQ(root.CreateFolder(N("top")), NoError);
        IO::Folder top(Loc("/top"));
        ASSERT_EQ(top.CreateFolder(N("sub")), NoError);
        ASSERT_EQ(WriteWhole(Loc("/top/b.TXT"), "b"), NoError);
        ASSERT_EQ(WriteWhole(Loc("/top/a"), "a"), NoError);
        ASSERT_EQ(WriteWhole(Loc("/top/c."), "c"), NoError);
        ASSERT_EQ(WriteWhole(Loc("/top/sub/d.txt"), "d"), NoError);
    }
};

TEST_F(FolderTest, EnumeratesInNameOrder)
{
    MakeTree();
    IO::Folder top(Loc("/top"));
    ASSERT_EQ(top.GetStatus(), NoError);
    Listing l;
    ASSERT_EQ(top.Enumerate(Collect, &l), NoError);
    EXPECT_EQ(l.entries, (std::vector<std::string>{"/top/a", "/top/b.TXT", "/top/c.", "/top/sub/"}));
}

TEST_F(FolderTest, StoppingTheEnumerationIsReported)
{
    MakeTree();
    IO::Folder top(Loc("/top"));
    Listing l;
    l.stopAfter = 2;
    EXPECT_EQ(top.Enumerate(Collect, &l), ErrIOGeneral);
    EXPECT_EQ(l.entries.size(), 2u);
    EXPECT_EQ(top.Enumerate(nullptr, nullptr), ErrParam);
}

TEST_F(FolderTest, MissingFolderOrAFileInItsPlace)
{
    IO::Folder missing(Loc("/nothing"));
    EXPECT_EQ(missing.GetStatus(), ErrIOFileNotFound);
    Listing l;
    EXPECT_EQ(missing.Enumerate(Collect, &l), ErrIOFileNotFound);
    EXPECT_EQ(missing.CreateFolder(N("x")), ErrIOFileNotFound);
    ASSERT_EQ(WriteWhole(Loc("/file"), "x"), NoError);
    EXPECT_EQ(IO::Folder(Loc("/file")).GetStatus(), ErrIOGeneral);
    EXPECT_EQ(IO::Folder(Loc("/nothing/deeper"), IO::OnNotFound::Create).GetStatus(), ErrIOFileNotFound);
    IO::Folder made(Loc("/nothing"), IO::OnNotFound::Create);
    EXPECT_EQ(made.GetStatus(), NoError);
    EXPECT_TRUE(std::filesystem::is_directory(session.Root() / "nothing"));
}

TEST_F(FolderTest, EntryTypes)
{
    MakeTree();
    IO::Folder top(Loc("/top"));
    IO::EntryType t = IO::EntryType::File;
    ASSERT_EQ(top.GetType(N("sub"), &t), NoError);
    EXPECT_EQ(t, IO::EntryType::Folder);
    EXPECT_EQ(Int32(t), 1);
    ASSERT_EQ(top.GetType(N("a"), &t), NoError);
    EXPECT_EQ(t, IO::EntryType::File);
    EXPECT_EQ(top.GetType(N("zz"), &t), ErrIOFileNotFound);
    ASSERT_EQ(IO::FileSystem::GetItemType(Loc("/top/sub"), &t), NoError);
    EXPECT_EQ(t, IO::EntryType::Folder);
    EXPECT_EQ(IO::FileSystem::GetItemType(Loc("/top/zz"), &t), ErrIOFileNotFound);
}

TEST_F(FolderTest, CreateFolder)
{
    IO::Folder root(Loc("/"));
    EXPECT_EQ(root.CreateFolder(N("f")), NoError);
    EXPECT_EQ(root.CreateFolder(N("f")), NoError);  // already there
    ASSERT_EQ(WriteWhole(Loc("/plain"), "x"), NoError);
    EXPECT_EQ(root.CreateFolder(N("plain")), ErrIOGeneral);
    EXPECT_EQ(root.CreateFolder(N("")), ErrIOBadLocation);
    EXPECT_EQ(root.CreateFolder(N("a/b")), ErrIOBadLocation);
    kvhost::SetReadOnly(Loc("/f"), true);
    IO::Folder f(Loc("/f"));
    EXPECT_EQ(f.CreateFolder(N("g")), ErrIOAccessDenied);
    EXPECT_FALSE(std::filesystem::exists(session.Root() / "f" / "g"));
}

TEST_F(FolderTest, Delete)
{
    MakeTree();
    IO::Folder top(Loc("/top"));
    EXPECT_EQ(top.Delete(N("a")), NoError);
    EXPECT_EQ(top.Delete(N("a")), ErrIOFileNotFound);
    EXPECT_EQ(top.Delete(N("sub")), ErrIOGeneral);  // still holds d.txt
    EXPECT_TRUE(std::filesystem::exists(session.Root() / "top" / "sub" / "d.txt"));
    kvhost::SetReadOnly(Loc("/top/sub"), true);
    IO::Folder sub(Loc("/top/sub"));
    EXPECT_EQ(sub.Delete(N("d.txt")), ErrIOAccessDenied);
    kvhost::SetReadOnly(Loc("/top/sub"), false);
    EXPECT_EQ(sub.Delete(N("d.txt")), NoError);
    EXPECT_EQ(top.Delete(N("sub")), NoError);
    EXPECT_FALSE(std::filesystem::exists(session.Root() / "top" / "sub"));
    {
        IO::File reader(Loc("/top/c."));
        ASSERT_EQ(reader.Open(IO::File::ReadMode), NoError);
        EXPECT_EQ(top.Delete(N("c.")), ErrIOFileAlreadyOpen);
    }
    EXPECT_EQ(top.Delete(N("c.")), NoError);
}

TEST_F(FolderTest, CopyAndMove)
{
    MakeTree();
    ASSERT_EQ(IO::FileSystem::Copy(Loc("/top"), Loc("/copy")), NoError);
    std::string d;
    ASSERT_EQ(ReadWhole(Loc("/copy/sub/d.txt"), &d), NoError);
    EXPECT_EQ(d, "d");
    EXPECT_EQ(IO::FileSystem::Copy(Loc("/top/a"), Loc("/copy/a")), ErrIOGeneral);  // target exists
    EXPECT_EQ(IO::FileSystem::Copy(Loc("/top/zz"), Loc("/copy/zz")), ErrIOFileNotFound);
    EXPECT_EQ(IO::FileSystem::Copy(Loc("/top/a"), Loc("/none/a")), ErrIOFileNotFound);
    EXPECT_EQ(IO::FileSystem::Copy(Loc("/top"), Loc("/top/sub/again")), ErrIOGeneral);  // into itself
    EXPECT_EQ(IO::FileSystem::Move(Loc("/top"), Loc("/top/sub/again")), ErrIOGeneral);

    ASSERT_EQ(IO::FileSystem::Move(Loc("/copy/a"), Loc("/copy/renamed")), NoError);
    std::string a;
    ASSERT_EQ(ReadWhole(Loc("/copy/renamed"), &a), NoError);
    EXPECT_EQ(a, "a");
    EXPECT_EQ(IO::FileSystem::GetItemType(Loc("/copy/a"), nullptr), ErrParam);
    IO::EntryType t;
    EXPECT_EQ(IO::FileSystem::GetItemType(Loc("/copy/a"), &t), ErrIOFileNotFound);

    kvhost::SetReadOnly(Loc("/copy"), true);
    EXPECT_EQ(IO::FileSystem::Move(Loc("/copy/renamed"), Loc("/back")), ErrIOAccessDenied);
    EXPECT_EQ(IO::FileSystem::Copy(Loc("/top/a"), Loc("/copy/a2")), ErrIOAccessDenied);
    EXPECT_EQ(IO::FileSystem::Copy(Loc("/copy/renamed"), Loc("/back")), NoError);  // reading is allowed
}

TEST_F(FolderTest, SpecialFoldersExistWhenAskedFor)
{
    const struct {
        IO::FileSystem::SpecialFolderID id;
        const char* path;
    } table[] = {{IO::FileSystem::UserPreferencesFolder, "/UserSettings"}, {IO::FileSystem::TemporaryFolder, "/Temp"}};
    for (const auto& c : table) {
        IO::Location l;
        ASSERT_EQ(IO::FileSystem::GetSpecialLocation(c.id, &l), NoError);
        EXPECT_EQ(PathOf(l), c.path);
        IO::EntryType t;
        ASSERT_EQ(IO::FileSystem::GetItemType(l, &t), NoError);
        EXPECT_EQ(t, IO::EntryType::Folder);
    }
    EXPECT_EQ(Int32(IO::FileSystem::UserPreferencesFolder), 14);
    EXPECT_EQ(Int32(IO::FileSystem::TemporaryFolder), 6);
    IO::Location l;
    EXPECT_EQ(IO::FileSystem::GetSpecialLocation(IO::FileSystem::SpecialFolderID(3), &l), ErrParam);
    EXPECT_EQ(IO::FileSystem::GetSpecialLocation(IO::FileSystem::TemporaryFolder, nullptr), ErrParam);

    // The settings file of the add-on goes there.
    IO::Location settings;
    ASSERT_EQ(IO::FileSystem::GetSpecialLocation(IO::FileSystem::UserPreferencesFolder, &settings), NoError);
    ASSERT_EQ(settings.AppendToLocal(N("KorvanePlus_10.cfg")), NoError);
    EXPECT_EQ(WriteWhole(settings, "cfg"), NoError);
    EXPECT_TRUE(std::filesystem::exists(session.Root() / "UserSettings" / "KorvanePlus_10.cfg"));
}

TEST(OwnLocation, AddonFileInTheAddonsFolder)
{
    kvhost::SessionOptions o;
    o.addonFileName = "KorvanePlus_10_23.apx";
    kvhost::Session session(o);
    IO::Location own;
    ASSERT_EQ(ACAPI_GetOwnLocation(&own), NoError);
    EXPECT_EQ(PathOf(own), "/Addons/KorvanePlus_10_23.apx");
    EXPECT_EQ(ACAPI_GetOwnLocation(nullptr), ErrParam);
    IO::Location folder = own;
    ASSERT_EQ(folder.DeleteLastLocalName(), NoError);
    IO::Folder addons(folder);
    ASSERT_EQ(addons.GetStatus(), NoError);
    EXPECT_EQ(addons.CreateFolder(N("QVW_Library")), NoError);
    EXPECT_EQ(addons.CreateFolder(N("Documentation")), NoError);
    EXPECT_TRUE(std::filesystem::is_directory(session.Root() / "Addons" / "Documentation"));
}

TEST(FolderSessions, TwoSessionsShareNoFilesOrMarks)
{
    {
        kvhost::Session a;
        ASSERT_EQ(WriteWhole(Loc("/only-in-a"), "x"), NoError);
        kvhost::SetReadOnly(Loc("/"), true);
    }
    kvhost::Session b;
    IO::File f(Loc("/only-in-a"));
    EXPECT_EQ(f.GetStatus(), ErrIOFileNotFound);
    EXPECT_EQ(WriteWhole(Loc("/mine"), "y"), NoError);
}

}  // namespace
