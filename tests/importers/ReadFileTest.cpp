// The reading of a chosen file: the settings step on its first bytes, the whole
// file through the process window, and every refusal ending in message 8 with
// nothing read; a malformed grid header ends in message 34.
#include "ASCFile.h"
#include "ImportHost.h"
#include "TextFile.h"

#include "AddonSession.h"
#include "DialogModel.h"
#include "QmText.h"
#include "ScriptedUser.h"

#include "API/HostErrors.h"
#include "IO/File.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Creates the file if needed and empties it before writing, so it ends up with exactly these
// bytes. A failed ASSERT leaves only this helper, and the calling test goes on.
void WriteHost(const std::string& path, const std::string& bytes)
{
    IO::File f(IO::Location(GS::UniString::FromUTF8(path)), IO::OnNotFound::Create);
    ASSERT_EQ(f.Open(IO::File::WriteEmptyMode), NoError) << path;
    ASSERT_EQ(f.WriteBin(bytes.data(), bytes.size()), NoError);
    ASSERT_EQ(f.Close(), NoError);
}

// Builds a location in the root, with the separator of the platform variant under test. It must
// name the same file that WriteHost makes with a forward slash: "points.txt" here is "/points.txt"
// there.
QM_Location Where(const std::string& name)
{
    const char sep = std::string(KV_TEST_VARIANT) == "win" ? '\\' : '/';
    QM_Location l;
    l.Set(kvtest::Qm(std::string(1, sep) + name));
    return l;
}

// A heading row and two points, 53 bytes in all.
const char* const kText = "X;Y;Z;CODE\n100.5;200.25;10.0;P1\n101.5;201.25;11.0;P2\n";

TEST(ImportReadFile, TheSettingsStepSeesTheFirstBytesAndTheReadingFollows)
{
    kvtest::AddonSession s;
    WriteHost("/points.txt", kText);
    TextFileCls r;
    r.file = Where("points.txt");
    // Starts as true, so the false expected below must have been written by ImportReadFile.
    bool cancelled = true;
    std::string seen;
    const ImportFailure f = ImportReadFile(
        r,
        [&](std::string const& head) {
            seen = head;
            r.InitConfig(head);
            // Without the heading, two of the three rows remain to be read.
            r.skipFirstRow = true;
            return false;
        },
        cancelled);
    EXPECT_EQ(f, ImportFailure::None);
    EXPECT_FALSE(cancelled);
    // The text is short enough for the first bytes to be the whole file.
    EXPECT_EQ(seen, kText);
    EXPECT_EQ(r.split.separatorMode, 2);
    EXPECT_EQ(r.read, 2);
    EXPECT_EQ(r.imported, 2);
    EXPECT_EQ(r.length, std::string(kText).size());
    EXPECT_FALSE(kvhost::dg::Dialogs().process.open);
}

// A cancelled import also returns None, so a caller must look at cancelled to tell it from a
// finished one. The journal shows that the process window was not even opened.
TEST(ImportReadFile, ACancelledSettingsStepReadsNothing)
{
    kvtest::AddonSession s;
    WriteHost("/points.txt", kText);
    TextFileCls r;
    r.file = Where("points.txt");
    bool cancelled = false;
    EXPECT_EQ(ImportReadFile(r, [](std::string const&) { return true; }, cancelled), ImportFailure::None);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(r.read, 0);
    EXPECT_EQ(s.GetJournal().Count("ACAPI_Interface_InitProcessWindow"), 0u);
}

TEST(ImportReadFile, EveryRefusalOfTheFileIsMessage8WithNothingRead)
{
    kvtest::AddonSession s;
    kvtest::ScriptedUser user;
    WriteHost("/points.txt", kText);
    struct Refusal {
        const char* service;
        int skip;  // calls of the service let through first
    } const refusals[] = {
        {"IO::File::Open", 0},          {"IO::File::GetDataLength", 0}, {"IO::File::SetPosition", 0},
        {"IO::File::ReadBin", 0},  // the first bytes, for the settings step
        {"IO::File::ReadBin", 1},  // the first chunk
        {"IO::File::ReadBin", 3},  // a later chunk
    };
    for (auto const& f : refusals) {
        TextFileCls r;
        r.file = Where("points.txt");
        // A general I/O failure, not the end of the file, which is a good short read.
        s.FailNext(f.service, ErrIOGeneral, f.skip);
        user->Alert(1, "Error while reading the file.");
        bool cancelled = false;
        EXPECT_EQ(ImportReadFile(r, [](std::string const&) { return false; }, cancelled), ImportFailure::File)
            << f.service << " " << f.skip;
        EXPECT_EQ(r.read, 0) << f.service;
        EXPECT_TRUE(r.points.empty()) << f.service;
        // Nothing pending means that the scripted message was really shown.
        EXPECT_EQ(user->Pending(), 0u) << f.service;
        EXPECT_FALSE(kvhost::dg::Dialogs().process.open) << f.service;
        // Takes away the set failure, so it cannot strike in the next round or in the plain
        // reading after the loop.
        s.ClearFailures();
    }
    // Untouched, the same file reads whole.
    TextFileCls r;
    r.file = Where("points.txt");
    // The settings step passed in below does nothing, so the layout and the split are set by hand.
    // No first row is skipped here, so the heading counts and read is 3, not 2.
    r.autoDetect = false;
    r.layout = 1;
    r.split = ImportSplit{2, ';', 3};
    bool cancelled = false;
    EXPECT_EQ(ImportReadFile(r, [](std::string const&) { return false; }, cancelled), ImportFailure::None);
    EXPECT_EQ(r.read, 3);
}

TEST(ImportReadFile, AMissingFileOrBytesThatAreNotTextAreMessage8)
{
    kvtest::AddonSession s;
    // The first row is good text, but FF and FE cannot occur in UTF-8. The whole file is refused,
    // so read must be 0 and not 1.
    WriteHost("/bad.txt", "1;2;3\n\xFF\xFE;1\n");
    kvtest::ScriptedUser user;
    for (const char* name : {"missing.txt", "bad.txt"}) {
        user->Alert(1, "Error while reading the file.");
        TextFileCls r;
        r.file = Where(name);
        bool cancelled = false;
        EXPECT_EQ(ImportReadFile(r, [](std::string const&) { return false; }, cancelled), ImportFailure::File)
            << name;
        EXPECT_EQ(user->Pending(), 0u) << name;
        EXPECT_EQ(r.read, 0) << name;
    }
}

TEST(ImportReadFile, AMalformedGridHeaderIsMessage34)
{
    kvtest::AddonSession s;
    // Only the column count of 0 is wrong; the other header rows and the cells are well formed.
    // The result must be Header, not the File that an unreadable file gives.
    WriteHost("/grid.asc", "ncols 0\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2\n3 4\n");
    kvtest::ScriptedUser user;
    user->Alert(1, "does not contain");
    ASCFile::ASCFileCls r;
    r.file = Where("grid.asc");
    bool cancelled = false;
    EXPECT_EQ(ImportReadFile(r, [](std::string const&) { return false; }, cancelled), ImportFailure::Header);
    EXPECT_EQ(user->Pending(), 0u);
    EXPECT_EQ(r.read, 0);
}

}  // namespace
