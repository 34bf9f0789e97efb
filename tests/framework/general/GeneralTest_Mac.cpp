// The project title, the rendering engine, and opening folders and documents by path.
#include "AddonSession.h"
#include "ElementFixtures.h"
#include "Project.h"
#include "QM_General.h"
#include "SystemOpen.h"
#include "View3D.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using kvtest::Qm;
using kvtest::Utf8;

TEST(ProjectTitle, IsTheFileNameCutTo255Characters)
{
    kvtest::AddonSession session;
    struct Case {
        std::string file;
        std::string title;
    } cases[] = {
        {"Site.pln", "Site.pln"},
        {std::string(255, 'a'), std::string(255, 'a')},
        {std::string(300, 'b'), std::string(255, 'b')},
    };
    for (const Case& c : cases) {
        kvhost::SetProjectFile("/Projects/2026/" + c.file);
        QM_String title = Qm("old");
        bool untitled = true;
        ASSERT_TRUE(QM_General::HostProjectTitle(title, &untitled));
        EXPECT_FALSE(untitled);
        EXPECT_EQ(Utf8(title), c.title);
    }
}

TEST(ProjectTitle, UntitledAndRefusedProjects)
{
    kvtest::AddonSession session;
    QM_String title = Qm("old");
    bool untitled = false;
    EXPECT_TRUE(QM_General::HostProjectTitle(title, &untitled));
    EXPECT_TRUE(untitled);
    EXPECT_EQ(title.length, 0u);
    EXPECT_TRUE(QM_General::HostProjectTitle(title, nullptr));

    kvhost::SetProjectFile("/Projects/Site.pln");
    session.FailNext("ACAPI_Environment_GetProjectInfo", APIERR_GENERAL);
    title = Qm("old");
    untitled = false;
    EXPECT_FALSE(QM_General::HostProjectTitle(title, &untitled));
    EXPECT_TRUE(untitled);
    EXPECT_EQ(title.length, 0u);
}

namespace {

void ThreeEngines(Int32 current)
{
    kvhost::SetRenderingEngines({{{1, 10}, "Basic Engine"}, {{1, 20}, "Sketch Engine"}, {{2, 10}, "Sketch Engine Pro"}},
                                current);
}

}  // namespace

TEST(RenderingEngine, CheckComparesTheCurrentMenuTextIgnoringCase)
{
    kvtest::AddonSession session;
    ThreeEngines(2);
    EXPECT_EQ(QM_General::CheckCurrentRenderingEngine(Qm("sketch")), 1);
    EXPECT_EQ(QM_General::CheckCurrentRenderingEngine(Qm("basic")), 0);
    session.FailNext("ACAPI_Environment_GetRenderingEngine", APIERR_GENERAL);
    EXPECT_EQ(QM_General::CheckCurrentRenderingEngine(Qm("sketch")), -1);
    ThreeEngines(0);
    EXPECT_EQ(QM_General::CheckCurrentRenderingEngine(Qm("sketch")), -1);
}

TEST(RenderingEngine, SetChoosesTheFirstMatch)
{
    kvtest::AddonSession session;
    ThreeEngines(1);
    EXPECT_TRUE(QM_General::SetRenderingEngine(Qm("SKETCH")));
    EXPECT_EQ(kvhost::CurrentRenderingEngine(), 2);  // "Sketch Engine Pro" matches too, later
    EXPECT_TRUE(QM_General::SetRenderingEngine(Qm("pro")));
    EXPECT_EQ(kvhost::CurrentRenderingEngine(), 3);
    EXPECT_FALSE(QM_General::SetRenderingEngine(Qm("ray tracer")));
    EXPECT_EQ(kvhost::CurrentRenderingEngine(), 3);
}

TEST(RenderingEngine, AlreadyCurrentChangesNothingAndRefusalsFail)
{
    kvtest::AddonSession session;
    ThreeEngines(2);
    session.FailNext("ACAPI_Environment_ChangeRenderingEngine", APIERR_GENERAL);
    EXPECT_TRUE(QM_General::SetRenderingEngine(Qm("Sketch")));  // no change asked for
    EXPECT_FALSE(QM_General::SetRenderingEngine(Qm("Basic")));   // the refused change
    EXPECT_EQ(kvhost::CurrentRenderingEngine(), 2);
    session.FailNext("ACAPI_Environment_GetRenderingEngine", APIERR_GENERAL);
    EXPECT_FALSE(QM_General::SetRenderingEngine(Qm("Basic")));
    EXPECT_EQ(kvhost::CurrentRenderingEngine(), 2);
    EXPECT_TRUE(QM_General::SetRenderingEngine(Qm("Basic")));
    EXPECT_EQ(kvhost::CurrentRenderingEngine(), 1);
}

TEST(Opening, FoldersAndPaths)
{
    kvtest::AddonSession session;
    const fs::path root = session.Root();
    fs::create_directories(root / "Data" / "My folder");
    std::ofstream(root / "Data" / "a'b c.txt") << "x";

    QM_Location folder;
    folder.Set(Qm("/Data/My folder"));
    EXPECT_TRUE(QM_General::OpenFolderByLoc(folder));
    QM_Location file;
    file.Set(Qm("/Data/a'b c.txt"));
    EXPECT_FALSE(QM_General::OpenFolderByLoc(file));
    EXPECT_TRUE(QM_General::LaunchDocByPath(Qm("/Data/a'b c.txt")));
    EXPECT_FALSE(QM_General::LaunchDocByPath(Qm("/Data/none.txt")));
    EXPECT_FALSE(QM_General::LaunchDocByPath(QM_String()));

    const auto& opened = kvhost::OpenedDocuments();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[0].find("My folder"), std::string::npos);
    EXPECT_NE(opened[1].find("a'b c.txt"), std::string::npos);
}

TEST(Opening, ColonsBecomeSlashes)
{
    kvtest::AddonSession session;
    QM_Location loc;
    loc.Set(Qm("/Vol:Docs:a.pdf"));
    QM_General_LaunchDoc(loc);
    ASSERT_EQ(kvhost::OpenedDocuments().size(), 1u);
    EXPECT_EQ(kvhost::OpenedDocuments()[0], "/Vol/Docs/a.pdf");
}
