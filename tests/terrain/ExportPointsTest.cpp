// The point export: the file byte for byte per variant for definition points in both orders
// and three decimal counts, the modelled surface giving the same heights, the file dialog, the
// settings pair and refusals.
#include "ExportPoints.h"

#include "Handles.h"
#include "TerrainFixtures.h"

#include "QM_BuildVariant.h"

#include "API/HostErrors.h"
#include "API/Preferences.h"
#include "IO/File.h"
#include "IO/Folder.h"
#include "IO/Location.h"
#include "Project.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kvtest::ScriptedUser;

constexpr short kCompact = 32567;
constexpr short kExtended = 32514;
constexpr short kCYFirst = 9;
constexpr short kCModified = 13;
constexpr short kCSwitch = 14;
constexpr short kEYFirst = 11;
constexpr short kEMeshOnly = 13;
constexpr const char* kFolder = "/export";
constexpr const char* kPath = "/export/points.TXT";

const bool kWindows = std::string(KV_TEST_VARIANT) == "win";

// Four corners and two level points; heights relative to the mesh's level.
API_Element FixtureMesh(double level, Int16 story)
{
    const std::vector<API_Coord3D> corners{{0, 0, 1.5}, {10, 0, 2}, {10, 8, 3.25}, {0, 8, 2.5}};
    API_Element e = kvtest::DefaultOf(API_MeshID);
    // The host's coordinate and height arrays count from one, so both start with an unused entry
    // that keeps their indices in step.
    std::vector<API_Coord> coords{{0, 0}};
    std::vector<double> z{0};
    for (const API_Coord3D& p : corners)
        coords.push_back({p.x, p.y}), z.push_back(p.z);
    // The ring is closed by repeating the first corner together with its height.
    coords.push_back(coords[1]), z.push_back(z[1]);
    const std::vector<API_MeshLevelCoord> levels{{{4, 3, 12.5}, 1, 0}, {{6, 5, 2.75}, 2, 0}};
    e.header.floorInd = story;
    // Six entries less the unused one: five coordinates, in one contour, without arcs.
    e.mesh().poly = {Int32(coords.size() - 1), 1, 0};
    e.mesh().levelLines = {2, 2};
    e.mesh().skirtLevel = 10;
    e.mesh().level = level;
    API_ElementMemo memo{};
    memo.coords = kvtest::HandleOf(coords);
    // A leading zero, then the index of the ring's last coordinate, here 5.
    memo.pends = kvtest::HandleOf<Int32>({0, Int32(coords.size() - 1)});
    memo.meshPolyZ = kvtest::HandleOf(z);
    memo.meshLevelCoords = kvtest::HandleOf(levels);
    // Each level line ends where it starts, at 1 and at 2, which makes them single points.
    memo.meshLevelEnds = kvtest::HandleOf<Int32>({1, 2});
    const API_Guid g = kvtest::Make(e, &memo);
    EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
    API_Element out{};
    out.header.guid = g;
    EXPECT_EQ(NoError, ACAPI_Element_Get(&out));
    return out;
}

// Each step runs only while the ones before it succeeded, so err receives the first error. Without
// err, a file that can't be opened simply reads as an empty text.
std::string ReadHost(const std::string& path, GSErrCode* err = nullptr)
{
    IO::File f(IO::Location(GS::UniString::FromUTF8(path)));
    GSErrCode e = f.GetStatus();
    std::string out;
    UInt64 n = 0;
    if (e == NoError)
        e = f.Open(IO::File::ReadMode);
    if (e == NoError)
        e = f.GetDataLength(&n);
    if (e == NoError) {
        // The buffer must have its full size first, because ReadBin writes straight into it.
        out.resize(n);
        e = f.ReadBin(out.data(), n);
    }
    if (err)
        *err = e;
    return out;
}

// The expected text with this variant's line ends.
std::string Lines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += l + (kWindows ? "\r\n" : "\n");
    return out;
}

std::vector<std::string> SortedLines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    // Splits at the line feed, so on Windows the carriage return stays at the end of each line.
    // That does no harm as long as both texts compared come from the same variant.
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    std::sort(out.begin(), out.end());
    return out;
}

class ExportPoints : public testing::Test {
protected:
    terraintest::TerrainSession session;
    ScriptedUser user;

    void SetUp() override
    {
        kvhost::SetStories({{0, 0.0, "Ground"}, {1, 4.0, "First"}}, 0);
        // The folder is created up front, so a missing directory can't be what makes a write fail.
        IO::Folder folder(IO::Location(GS::UniString(kFolder)), IO::OnNotFound::Create);
        ASSERT_EQ(folder.GetStatus(), NoError);
    }

    // The file dialog answered with `path`, then the compact layout as `steps` sets it.
    std::string Export(API_Element mesh, const std::function<void(kvhost::DialogSteps&)>& steps, bool* cancelled = nullptr)
    {
        ExportCls exporter;
        user->ChooseFiles({kPath});
        bool c = false;
        // The files are chosen before the settings dialog opens, because WriteFile needs the path.
        // EXPECT is used since this function returns a value.
        EXPECT_TRUE(exporter.AskForFile(c));
        EXPECT_FALSE(c);
        kvhost::DialogSteps& d = user->Dialog(kCompact);
        // The caller's steps go into the script before WriteFile opens the dialog.
        steps(d);
        bool done = false;
        EXPECT_TRUE(exporter.WriteFile(mesh, done));
        // Told apart from the return value: a cancelled export still returns true.
        if (cancelled)
            *cancelled = done;
        return ReadHost(kPath);
    }
};

struct FileCase {
    Int16 decimals;
    bool yFirst;
    std::vector<std::string> lines;
};

TEST_F(ExportPoints, TheDefinitionPointsAreWrittenByteForByte)
{
    // The level of 100 is added to the relative heights, so 1.5 must come out as 101.50.
    const API_Element mesh = FixtureMesh(100, 0);
    // With no decimals, halves go to the even neighbour: 101.5 and 102.5 both become 102, and
    // 112.5 becomes 112. With -1 a number keeps just the decimals it needs, so 101.5 and 102 stand
    // side by side. With y first, the corner 10, 0 is written as 0, 10.
    const FileCase cases[] = {
        {2, false,
         {"0.00\t0.00\t101.50", "10.00\t0.00\t102.00", "10.00\t8.00\t103.25", "0.00\t8.00\t102.50", "4.00\t3.00\t112.50",
          "6.00\t5.00\t102.75"}},
        {0, true, {"0\t0\t102", "0\t10\t102", "8\t10\t103", "8\t0\t102", "3\t4\t112", "5\t6\t103"}},
        {-1, false,
         {"0\t0\t101.5", "10\t0\t102", "10\t8\t103.25", "0\t8\t102.5", "4\t3\t112.5", "6\t5\t102.75"}},
        {-1, true,
         {"0\t0\t101.5", "0\t10\t102", "8\t10\t103.25", "8\t0\t102.5", "3\t4\t112.5", "5\t6\t102.75"}},
    };
    for (const FileCase& c : cases) {
        // The decimal count comes from the project's preferences, not from the dialog, so it is
        // set before each export.
        kvhost::SetLengthDecimals(c.decimals);
        const std::string text = Export(mesh, [&](kvhost::DialogSteps& d) {
            if (c.yFirst)
                d.ChooseRadio(kCYFirst);
            d.OK();
        });
        EXPECT_EQ(text, Lines(c.lines)) << c.decimals << " " << c.yFirst;
    }
}

TEST_F(ExportPoints, TheModelledSurfaceGivesTheSameHeightsOnAnyStory)
{
    kvhost::SetLengthDecimals(3);
    // Story 1 lies at 4.0. Comparing the two exports with each other would miss an error common to
    // both, which is why 101.500 is also looked for: the story's height must not be added.
    for (Int16 story : {Int16(0), Int16(1)}) {
        const API_Element mesh = FixtureMesh(100, story);
        const std::string plain = Export(mesh, [](kvhost::DialogSteps& d) { d.OK(); });
        const std::string modelled = Export(mesh, [](kvhost::DialogSteps& d) { d.ChooseRadio(kCModified).OK(); });
        // Sorted, because the modelled surface may give its points in another order.
        EXPECT_EQ(SortedLines(modelled), SortedLines(plain)) << story;
        EXPECT_NE(plain.find("101.500"), std::string::npos);
    }
}

TEST_F(ExportPoints, TheFileDialogTakesTxtInAnyCaseOnly)
{
    struct Case {
        const char* path;
        // The last path ends in txt but has no dot, so it has no extension and is refused.
        bool accepted;
    } cases[] = {{"/export/a.TXT", true}, {"/export/a.txt", true}, {"/export/a.csv", false}, {"/export/txt", false}};
    for (const Case& c : cases) {
        ExportCls exporter;
        std::vector<std::string> filters;
        std::string title;
        // The callback notes what the dialog was asked to show, so the filter and title can be
        // checked after it closes.
        user->ChooseFiles({c.path}, 0, [&](const kvhost::FileDialogRequest& r) {
            filters = r.filters;
            title = r.title;
        });
        // Starts as true, so the check below proves that AskForFile lowers it even when it refuses
        // the file. The cancel case further down starts from false for the same reason.
        bool cancelled = true;
        EXPECT_EQ(exporter.AskForFile(cancelled), c.accepted) << c.path;
        EXPECT_FALSE(cancelled);
        EXPECT_EQ(filters, std::vector<std::string>{kWindows ? "Text Files" : "Text Files (*.txt)"});
        EXPECT_EQ(title, "Save as...");
    }
    ExportCls exporter;
    user->CancelFileDialog();
    bool cancelled = false;
    // Closing the file dialog is no failure: the call returns true and only the flag tells the
    // caller to stop.
    EXPECT_TRUE(exporter.AskForFile(cancelled));
    EXPECT_TRUE(cancelled);
}

TEST_F(ExportPoints, CancelWritesNothing)
{
    const API_Element mesh = FixtureMesh(0, 0);
    bool cancelled = false;
    Export(mesh, [](kvhost::DialogSteps& d) { d.Cancel(); }, &cancelled);
    EXPECT_TRUE(cancelled);
    GSErrCode err = NoError;
    // The read has to fail: not even an empty file may be left behind by a cancelled export.
    ReadHost(kPath, &err);
    EXPECT_NE(err, NoError);
}

TEST_F(ExportPoints, TheLayoutsShowTheNameAndASwitchKeepsTheChoices)
{
    if (kWindows)
        GTEST_SKIP() << "the Windows layouts have no switch";
    API_Element mesh = FixtureMesh(0, 0);
    ExportCls exporter;
    user->ChooseFiles({kPath});
    bool cancelled = false;
    ASSERT_TRUE(exporter.AskForFile(cancelled));
    user->Dialog(kCompact)
        .ExpectText(5, "points.TXT")
        .ExpectChecked(8, true)
        .ChooseRadio(kCYFirst)
        .ChooseRadio(kCModified)
        .Switch(kCSwitch);
    // The extended layout numbers its items differently: 8 is the file name here, but a ticked
    // radio button in the compact one. The choices must arrive at their own items.
    user->Dialog(kExtended)
        .ExpectText(8, "points.TXT")
        .ExpectChecked(kEYFirst, true)
        .ExpectChecked(kEMeshOnly, false)
        .Cancel();
    ASSERT_TRUE(exporter.WriteFile(mesh, cancelled));
    EXPECT_TRUE(cancelled);
    // The choices stay in the exporter although the second layout was cancelled; only the file
    // isn't written.
    EXPECT_FALSE(exporter.xFirst);
    EXPECT_TRUE(exporter.withModifications);
    GSErrCode err = NoError;
    ReadHost(kPath, &err);
    EXPECT_NE(err, NoError);
}

TEST(ExportFileName, IsThePathsLastPart)
{
    // Built from the variant's own separator, so the same cases hold on each platform.
    const std::string sep(1, kv::kPathSeparator);
    struct Case {
        // A path that ends in a separator has an empty last part, and one without a separator is a
        // name as a whole.
        std::string path, name;
    } cases[] = {{sep + "a" + sep + "b.txt", "b.txt"}, {"plain.txt", "plain.txt"}, {sep + "a" + sep, ""}, {"", ""}};
    for (const Case& c : cases) {
        ExportCls exporter;
        // The path is set directly, so this test needs neither the file dialog nor a session.
        exporter.file.path = QM_String(c.path.c_str());
        QM_String name;
        exporter.GetFileName(name);
        EXPECT_EQ(kvtest::Utf8(name), c.name) << c.path;
    }
}

TEST_F(ExportPoints, RefusedPreferencesOrWritesFailTheExport)
{
    API_Element mesh = FixtureMesh(0, 0);
    // One failure each for the preferences, the writing and the reading of the mesh, with a new
    // exporter every time so that no state carries over.
    for (const char* service : {"ACAPI_Environment_GetPreferences", "IO::File::WriteBin", "ACAPI_Element_GetMemo"}) {
        ExportCls exporter;
        user->ChooseFiles({kPath});
        bool cancelled = false;
        ASSERT_TRUE(exporter.AskForFile(cancelled));
        user->Dialog(kCompact).OK();
        // Set after AskForFile has succeeded, so the failure falls within WriteFile.
        session.FailNext(service, APIERR_GENERAL);
        EXPECT_FALSE(exporter.WriteFile(mesh, cancelled)) << service;
    }
}

}  // namespace
