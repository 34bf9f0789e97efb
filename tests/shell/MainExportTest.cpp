// The export command and the adoption of a plain mesh as the terrain, through the host and the
// scripted user: which projects and selections they act on, the file written byte for byte,
// the file question until a ".txt" name, and the messages of each refusal.
#include "Main.h"

#include "../terrain/TerrainFixtures.h"
#include "Handles.h"
#include "Project.h"
#include "ScriptedUser.h"

#include "API/HostErrors.h"
#include "IO/File.h"
#include "IO/Folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::ScriptedUser;

constexpr short kConvertDialog = 32527;
constexpr short kExportCompact = 32567;
constexpr const char* kFolder = "/export";
constexpr const char* kPath = "/export/points.TXT";
const char* const kNoConditions = "The conditions do not exist to apply the command!!!";

const bool kWindows = std::string(KV_TEST_VARIANT) == "win";

// A plain mesh: four corners and one level point, heights over the mesh's level 100.
API_Guid PlainMesh(double x0)
{
    API_Element e = kvtest::DefaultOf(API_MeshID);
    const std::vector<API_Coord> coords{{0, 0}, {x0, 0}, {x0 + 10, 0}, {x0 + 10, 8}, {x0, 8}, {x0, 0}};
    const std::vector<double> z{0, 1.5, 2, 3.25, 2.5, 1.5};
    const std::vector<API_MeshLevelCoord> levels{{{x0 + 4, 3, 12.5}, 1, 0}};
    e.mesh().poly = {Int32(coords.size() - 1), 1, 0};
    e.mesh().levelLines = {1, 1};
    e.mesh().skirtLevel = 10;
    e.mesh().level = 100;
    API_ElementMemo memo{};
    memo.coords = kvtest::HandleOf(coords);
    memo.pends = kvtest::HandleOf<Int32>({0, Int32(coords.size() - 1)});
    memo.meshPolyZ = kvtest::HandleOf(z);
    memo.meshLevelCoords = kvtest::HandleOf(levels);
    memo.meshLevelEnds = kvtest::HandleOf<Int32>({1});
    const API_Guid g = kvtest::Make(e, &memo);
    EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
    return g;
}

bool IsTerrain(API_Guid g)
{
    API_Element e{};
    e.header.guid = g;
    UserData rec;
    return ACAPI_Element_Get(&e) == NoError && rec.IsEntity(Entity_Terrain, e.header, false);
}

std::string ReadHost(const std::string& path)
{
    IO::File f(IO::Location(GS::UniString::FromUTF8(path)));
    std::string out;
    UInt64 n = 0;
    if (f.GetStatus() != NoError || f.Open(IO::File::ReadMode) != NoError || f.GetDataLength(&n) != NoError)
        return out;
    out.resize(n);
    if (f.ReadBin(out.data(), n) != NoError)
        out.clear();
    return out;
}

// The user's selection becomes exactly these elements.
void Select(std::vector<API_Guid> const& guids)
{
    kvhost::UserSelect({}, false);
    kvhost::UserSelect(guids, true);
}

struct MainExport : testing::Test {
    terraintest::TerrainSession session;
    ScriptedUser user;

    void SetUp() override
    {
        kvhost::SetStories({{0, 0.0, "Ground"}}, 0);
        kvhost::SetLengthDecimals(2);
        IO::Folder folder(IO::Location(GS::UniString(kFolder)), IO::OnNotFound::Create);
        ASSERT_EQ(folder.GetStatus(), NoError);
    }

    // The mesh adopted through the command and its conversion dialog.
    void Adopt(API_Guid mesh)
    {
        Select({mesh});
        user->Dialog(kConvertDialog).OK();
        gMain.MeshAC();
        ASSERT_TRUE(IsTerrain(mesh));
    }
};

TEST_F(MainExport, OnePlainMeshSelectedBecomesTheTerrainAndNothingElseDoes)
{
    const API_Guid a = PlainMesh(0), b = PlainMesh(50);
    const std::string untouched = kvhost::ProjectJson();
    // None selected, then both: no dialog, no message, nothing changed.
    gMain.MeshAC();
    Select({a, b});
    gMain.MeshAC();
    EXPECT_EQ(kvhost::ProjectJson(), untouched);
    EXPECT_EQ(gCodeErr, Err_None);
    // One selected: the conversion dialog, cancelled, then confirmed.
    Select({a});
    user->Dialog(kConvertDialog).Cancel();
    gMain.MeshAC();
    EXPECT_FALSE(IsTerrain(a));
    Adopt(a);
    // With a terrain in the project another mesh is not adopted, selected alone or not.
    Select({b});
    gMain.MeshAC();
    EXPECT_FALSE(IsTerrain(b));
}

TEST_F(MainExport, ARefusedAdoptionShowsItsCode)
{
    const API_Guid a = PlainMesh(0);
    Select({a});
    user->Dialog(kConvertDialog).OK();
    user->Alert(1, "Error while modifying/creating the object.");
    session.FailNext("ACAPI_Element_SetUserData", APIERR_GENERAL);
    gMain.MeshAC();
    EXPECT_FALSE(IsTerrain(a));
    EXPECT_EQ(gCodeErr, Err_ObjectModifyCreate);
}

TEST_F(MainExport, TheTerrainsDefinitionPointsAreWrittenByteForByteAfterAskingForATxtName)
{
    const API_Guid mesh = PlainMesh(0);
    Adopt(mesh);
    user->ChooseFiles({"/export/points.csv"});
    user->Alert(1, "The name of the source file must end with the extension .TXT");
    user->ChooseFiles({"/export/points.txt.old"});
    user->Alert(1, "The name of the source file must end with the extension .TXT");
    user->ChooseFiles({kPath});
    user->Dialog(kExportCompact).OK();
    user->Alert(1, "Export complete!");
    gMain.ExportTXT();
    const char* eol = kWindows ? "\r\n" : "\n";
    std::string want;
    for (const char* line : {"0.00\t0.00\t101.50", "10.00\t0.00\t102.00", "10.00\t8.00\t103.25", "0.00\t8.00\t102.50",
                             "4.00\t3.00\t112.50"})
        want += std::string(line) + eol;
    EXPECT_EQ(ReadHost(kPath), want);
    EXPECT_TRUE(kvhost::SelectedGuids().empty()) << "the selection is dropped before the file question";
}

TEST_F(MainExport, WithoutExactlyOneTerrainTheExportShows52AndAsksForNoFile)
{
    user->Alert(1, kNoConditions);
    gMain.ExportTXT();
    EXPECT_EQ(gCodeErr, Err_NoConditions);
    const API_Guid a = PlainMesh(0), b = PlainMesh(50);
    Adopt(a);
    // A second terrain, linked as the first one is.
    API_Element second{};
    second.header.guid = b;
    ASSERT_EQ(ACAPI_Element_Get(&second), NoError);
    ASSERT_EQ(kvtest::InCommand([&] {
                  UserData rec;
                  return rec.LinkEntity(Entity_Terrain, second.header) ? NoError : APIERR_GENERAL;
              }),
              NoError);
    user->Alert(1, kNoConditions);
    gMain.ExportTXT();  // the script fails on a file dialog
    EXPECT_EQ(ReadHost(kPath), "");
}

TEST_F(MainExport, CancelWritesNothingAndShowsNothing)
{
    Adopt(PlainMesh(0));
    user->CancelFileDialog();
    gMain.ExportTXT();
    user->ChooseFiles({kPath});
    user->Dialog(kExportCompact).Cancel();
    gMain.ExportTXT();
    EXPECT_EQ(ReadHost(kPath), "");
    EXPECT_EQ(gCodeErr, Err_None);
}

TEST_F(MainExport, RefusalsGive42And7)
{
    Adopt(PlainMesh(0));
    session.FailNext("ACAPI_Database_GetFrontWindow", APIERR_GENERAL);
    session.FailNext("ACAPI_Automate_ChangeWindow", APIERR_GENERAL);
    user->Alert(1, "Error while modifying database.");
    gMain.ExportTXT();
    EXPECT_EQ(gCodeErr, Err_Database);
    user->ChooseFiles({kPath});
    user->Dialog(kExportCompact).OK();
    user->Alert(1, "Error while creating the file.");
    session.FailNext("ACAPI_Environment_GetPreferences", APIERR_GENERAL);
    gMain.ExportTXT();
    EXPECT_EQ(gCodeErr, Err_FileCreate);
}

}  // namespace
