// The reader base: its reset state, the kinds' extensions and the point defaults.
#include "BaseFile.h"

#include "AddonSession.h"
#include "QmText.h"
#include "ScriptedUser.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// Only the last name of the path counts, and letter case does not. "/survey.data/x" has a full
// stop only in its folder, so it has no extension, with slashes and backslashes alike.
// "/data/.txt" passes although nothing stands before the stop, while "points." and "txt" fail: one
// has nothing after its stop, the other no stop at all.
TEST(BaseFile, ExtensionFollowsTheLastFullStopOfTheLastName)
{
    kvtest::AddonSession s;
    struct Case {
        const char* path;
        bool txt;
    } const cases[] = {
        {"/data/POINTS.TXT", true}, {"/data/points.Txt", true},     {"/data/points.txt.bak", false},
        {"/survey.data/x", false},  {"C:\\survey.data\\x", false},  {"/data/points.", false},
        {"/data/txt", false},       {"/data/.txt", true},           {"/data/p.txtx", false},
    };
    for (auto const& c : cases)
        EXPECT_EQ(BaseFileCls::HasExtension(kvtest::Qm(c.path), "TXT"), c.txt) << c.path;
    EXPECT_STREQ(BaseFileCls::KindExtension(1), "ASC");
    // A kind without an extension gives an empty text, not a null pointer, which EXPECT_STREQ
    // would tell apart.
    EXPECT_STREQ(BaseFileCls::KindExtension(7), "");
}

// The result alone does not say that a file was chosen: a wrong extension gives false with
// cancelled false, but a cancelled dialog gives true with cancelled true. A caller has to look at
// both.
TEST(BaseFile, AskForFileOffersTheKindsFilterAndChecksTheChoice)
{
    kvtest::AddonSession s;
    kvtest::ScriptedUser user;
    struct Case {
        short kind;
        const char* path;
        const char* filter;
        bool result;
    } const cases[] = {
        {0, "/data/POINTS.TXT", "Text Files (*.txt)", true},
        {0, "/data/points.txt.bak", "Text Files (*.txt)", false},
        {0, "/survey.data/x", "Text Files (*.txt)", false},
        {1, "/data/grid.Asc", "ASC Files (*.asc)", true},
        {1, "/data/grid.txt", "ASC Files (*.asc)", false},
    };
    for (auto const& c : cases) {
        BaseFileCls b;
        b.kind = c.kind;
        std::string title;
        std::vector<std::string> filters;
        // The callback copies the title and filters out of the request, so they can be compared
        // once AskForFile has returned.
        user->ChooseFiles({c.path}, 0, [&](const kvhost::FileDialogRequest& r) {
            title = r.title;
            filters = r.filters;
        });
        // Starts at the opposite of the expected value, so the check passes only if AskForFile
        // writes it. The cancelled case below starts from false for the same reason.
        bool cancelled = true;
        EXPECT_EQ(b.AskForFile(cancelled), c.result) << c.path;
        EXPECT_FALSE(cancelled) << c.path;
        EXPECT_EQ(title, "Open...") << c.path;
        EXPECT_EQ(filters, std::vector<std::string>{c.filter}) << c.path;
    }
    BaseFileCls b;
    b.kind = 0;
    user->CancelFileDialog();
    bool cancelled = false;
    EXPECT_TRUE(b.AskForFile(cancelled));
    EXPECT_TRUE(cancelled);
}

TEST(BaseFile, ResetGivesTheEmptyState)
{
    BaseFileCls b;
    b.kind = 1;
    b.distance = 3;
    b.read = 5;
    b.limited = true;
    b.importAgain = true;
    // Moves the bounds off their reset values, so Reset has something to put back.
    b.extent.Take(1, 2);
    b.Reset();
    EXPECT_EQ(b.kind, -1);
    EXPECT_EQ(b.distance, 0.1);
    EXPECT_EQ(b.read, 0);
    EXPECT_FALSE(b.limited);
    EXPECT_FALSE(b.importAgain);
    // The empty extent is inside out, its minimum far above its maximum, so it cannot be mistaken
    // for one that holds a point at the origin. The limiting area goes back to plain zeros
    // instead.
    EXPECT_EQ(b.extent.xmin, 1.79769313486231e308);
    EXPECT_EQ(b.extent.xmax, -1.79769313486231e308);
    EXPECT_EQ(b.area.xmax, 0);
}

TEST(BaseFile, SetPointDataCopiesTheRecord)
{
    kvtest::AddonSession s;
    PointData d;
    d.pen = 7;
    d.layer = 3;
    d.code = "P";
    d.number = 99999;
    d.z = 1.5;
    d.comment = "c";
    BaseFileCls b;
    b.SetPointData(d);
    EXPECT_EQ(b.pointDefaults.pen, 7);
    EXPECT_EQ(b.pointDefaults.layer, 3);
    EXPECT_EQ(b.pointDefaults.number, 99999);
    EXPECT_EQ(b.pointDefaults.z, 1.5);
    EXPECT_EQ(kvtest::Utf8(b.pointDefaults.code), "P");
}

// A point's code and comment keep their bytes, NULs and all, at every length on both sides
// of what fits inside, through copies, moves and assignments from themselves and from their
// own bytes.
TEST(ImportBytes, KeepsEveryByteThroughCopiesMovesAndSelfAssignment)
{
    for (std::size_t n : {0, 1, 14, 15, 16, 17, 40, 300}) {
        std::string bytes;
        // Puts a NUL at indexes 3, 10, 17 and so on, so 14 bytes hold two of them. Code that took
        // the bytes for a C string would stop after "abc".
        for (std::size_t i = 0; i < n; ++i)
            bytes += char(i % 7 == 3 ? 0 : 'a' + i % 26);
        ImportBytes b(bytes);
        EXPECT_EQ(b.size(), n);
        EXPECT_EQ(std::string(b), bytes) << n;
        EXPECT_EQ(b.empty(), n == 0);

        ImportBytes copy(b);
        ImportBytes moved(std::move(copy));
        EXPECT_EQ(std::string(moved), bytes) << n;
        // The moved-from object is read on purpose: it must be empty, and the next line shows that
        // it can still be assigned to.
        EXPECT_TRUE(copy.empty()) << n;
        copy = moved;
        EXPECT_EQ(std::string(copy), bytes) << n;

        ImportBytes& same = copy;
        copy = same;
        EXPECT_EQ(std::string(copy), bytes) << n;
        // From a part of its own bytes: the rest after the first.
        if (n > 0) {
            // Source and target overlap by all but one byte. An assign that let go of its old
            // bytes before copying, or copied in the wrong direction, would spoil the text.
            copy.assign(copy.data() + 1, n - 1);
            EXPECT_EQ(std::string(copy), bytes.substr(1)) << n;
        }
        // A long text over a short one and back.
        ImportBytes other("short");
        // The lengths in the loop take this from an empty text to 300 bytes over the five of
        // "short"; the assign after it then shrinks the same object to two bytes.
        other = moved;
        EXPECT_EQ(std::string(other), bytes) << n;
        other.assign(std::string_view("xy"));
        EXPECT_EQ(other, ImportBytes("xy")) << n;
        moved = ImportBytes(std::string(20, 'L'));
        EXPECT_EQ(std::string(moved), std::string(20, 'L')) << n;
    }
}

}  // namespace
