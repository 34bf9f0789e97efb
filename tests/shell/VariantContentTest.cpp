// What each deliverable carries of the railway, which is the Windows variant's alone: its
// settings layout, its library part, its palette pictures and the host's stand-in bodies.
// (That the macOS plug-in holds no railway code is checked on its symbols by CTest.)
#include "AddonSession.h"

#include "QM_BuildVariant.h"

#include "model3d/ElementModels.h"
#include "res/ResourceStore.h"

#include <filesystem>
#include <string>

namespace {

constexpr Int32 kRailwayLayout = 32580;

// The host opens a variant's own layout first, then one both variants share.
TEST(VariantContent, OnlyTheWindowsVariantHasARailwayLayout)
{
    kvtest::AddonSession session;
    const std::string own = kv::kWindowsVariant ? "GDLG:win" : "GDLG:mac";
    EXPECT_EQ(kvhost::res::Find(own, kRailwayLayout) != nullptr, kv::kWindowsVariant);
    EXPECT_EQ(kvhost::res::Find("GDLG", kRailwayLayout), nullptr) << "no layout both variants share";
}

TEST(VariantContent, TheRailwayBodiesAreTheWindowsVariants)
{
    kvtest::AddonSession session;
    const bool win = kv::kWindowsVariant;
    EXPECT_EQ(kvhost::model3d::Models().computed.count("KV_RAILWAY") == 1, win);
}

// Every file of the add-on's resources that names the railway lies in a Windows folder.
TEST(VariantContent, RailwayFilesLieInWindowsFoldersOnly)
{
    const std::filesystem::path root = std::filesystem::path(KV_SOURCE_DIR) / "resources";
    int seen = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Pal_Railway", 0) != 0 && name.rfind("KV_RAILWAY", 0) != 0)
            continue;
        ++seen;
        const std::string rel = std::filesystem::relative(entry.path(), root).generic_string();
        // The Windows variant's own resources are those under a "win" folder.
        const bool windowsOnly = rel.rfind("win/", 0) == 0 || rel.find("/win/") != std::string::npos;
        EXPECT_TRUE(windowsOnly) << rel;
    }
    EXPECT_GT(seen, 0) << "the railway part is among the resources";
}

}  // namespace
