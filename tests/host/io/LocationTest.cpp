// IO::Location and IO::Name: path texts, the root, and texts that try to leave it.
#include "IOTestSupport.h"

#include "Session.h"

#include <gtest/gtest.h>

namespace {

using iotest::Loc;
using iotest::N;
using iotest::PathOf;

struct PathCase {
    const char* text;
    const char* path;  // "<invalid>" when refused
};

TEST(Location, TextsReduceToNamesBelowTheRoot)
{
    kvhost::Session session;
    const PathCase table[] = {
        {"/a/b", "/a/b"},
        {"a/b", "/a/b"},
        {"a\\b", "/a/b"},
        {"\\a\\b\\", "/a/b"},
        {"/a//b/", "/a/b"},
        {"a/./b", "/a/b"},
        {"a/../b", "/b"},
        {"a/b/..", "/a"},
        {"/", "/"},
        {"a/..", "/"},
        {"/UserSettings/KorvanePlus_10.cfg", "/UserSettings/KorvanePlus_10.cfg"},
        {"\xD0\x9C\xD0\xB8\xD1\x80/\xE6\x97\xA5.txt", "/\xD0\x9C\xD0\xB8\xD1\x80/\xE6\x97\xA5.txt"},
        {"", "<invalid>"},
        {"..", "<invalid>"},
        {"/../x", "<invalid>"},
        {"a/../..", "<invalid>"},
        {"a/b/../../../c", "<invalid>"},
        {"\\..\\etc\\passwd", "<invalid>"},
        {"a/b/../../../a/b", "<invalid>"},  // leaving the root is refused even when coming back
    };
    for (const PathCase& c : table) {
        IO::Location l = Loc(c.text);
        EXPECT_EQ(PathOf(l), c.path) << c.text;
        EXPECT_EQ(l.GetStatus(), std::string(c.path) == "<invalid>" ? ErrIOBadLocation : NoError) << c.text;
    }
    EXPECT_EQ(IO::Location().GetStatus(), ErrIOBadLocation);
}

TEST(Location, PathUsesTheSessionSeparator)
{
    kvhost::SessionOptions o;
    o.pathSeparator = '\\';
    kvhost::Session session(o);
    EXPECT_EQ(PathOf(Loc("/Temp/Glimmerfold")), "\\Temp\\Glimmerfold");
    EXPECT_EQ(PathOf(Loc("\\Temp/Glimmerfold")), "\\Temp\\Glimmerfold");
    EXPECT_EQ(PathOf(Loc("/")), "\\");
    std::string bytes;
    ASSERT_EQ(Loc("a/b").ToPath(&bytes), NoError);
    EXPECT_EQ(bytes, "\\a\\b");
}

TEST(Location, NamesAreSingleComponents)
{
    kvhost::Session session;
    const struct {
        const char* text;
        bool valid;
    } names[] = {{"a", true}, {"a.b", true}, {"...", true}, {"", false}, {".", false},
                 {"..", false}, {"a/b", false}, {"a\\b", false}};
    for (const auto& c : names) {
        EXPECT_EQ(N(c.text).IsValid(), c.valid) << c.text;
        IO::Location l(Loc("/x"), N(c.text));
        EXPECT_EQ(l.IsValid(), c.valid) << c.text;
    }
    const GS::UniChar withZero[] = {'a', 0, 'b'};
    EXPECT_FALSE(IO::Name(GS::UniString(withZero, 3)).IsValid());
    EXPECT_FALSE(IO::Location(GS::UniString(withZero, 3)).IsValid());
}

TEST(Location, ExtensionIsTheTextAfterTheLastDot)
{
    kvhost::Session session;
    EXPECT_EQ(N("a.TXT").GetExtension().ToUTF8(), "TXT");
    EXPECT_EQ(N("x.tar.gz").GetExtension().ToUTF8(), "gz");
    EXPECT_EQ(N("b").GetExtension().ToUTF8(), "");
    EXPECT_EQ(N("c.").GetExtension().ToUTF8(), "");
    EXPECT_FALSE(N("c.").HasExtension());
    EXPECT_TRUE(N("d.cfg").HasExtension());
}

TEST(Location, EditingTheLastName)
{
    kvhost::Session session;
    IO::Location l = Loc("/x/y/a");
    IO::Name last;
    ASSERT_EQ(l.GetLastLocalName(&last), NoError);
    EXPECT_EQ(last.ToString().ToUTF8(), "a");
    ASSERT_EQ(l.SetLastLocalName(N("b")), NoError);
    EXPECT_EQ(PathOf(l), "/x/y/b");
    ASSERT_EQ(l.DeleteLastLocalName(), NoError);
    EXPECT_EQ(PathOf(l), "/x/y");
    ASSERT_EQ(l.AppendToLocal(N("c.cfg")), NoError);
    EXPECT_EQ(PathOf(l), "/x/y/c.cfg");
    EXPECT_EQ(l.SetLastLocalName(N("..")), ErrIOBadLocation);
    EXPECT_EQ(PathOf(l), "/x/y/c.cfg");

    IO::Location root = Loc("/");
    EXPECT_TRUE(root.IsRoot());
    EXPECT_EQ(root.GetLastLocalName(&last), ErrIOBadLocation);
    EXPECT_EQ(root.DeleteLastLocalName(), ErrIOBadLocation);
    EXPECT_EQ(root.SetLastLocalName(N("a")), ErrIOBadLocation);
    EXPECT_EQ(root.AppendToLocal(N("..")), ErrIOBadLocation);
    EXPECT_FALSE(root.IsValid());  // a bad step spoils the location
    EXPECT_EQ(root.AppendToLocal(N("a")), ErrIOBadLocation);
    EXPECT_EQ(Loc("/a/b"), Loc("a\\b"));
    EXPECT_NE(Loc("/a/b"), Loc("/a"));
}

TEST(Location, ToPathCanBeRefused)
{
    kvhost::Session session;
    session.FailNext("IO::Location::ToPath", ErrIOGeneral);
    GS::UniString p = GS::UniString("keep");
    EXPECT_EQ(Loc("/a").ToPath(&p), ErrIOGeneral);
    EXPECT_EQ(p.ToUTF8(), "keep");
    EXPECT_EQ(Loc("/a").ToPath(&p), NoError);
}

}  // namespace
