// Small helpers of the importer tests: a progress that counts and can cancel, the points of a
// reading as comparable values, and files put into the host's file system.
#pragma once
#include "BaseFile.h"
#include "Main.h"
#include "ObjectLP.h"
#include "SOSIFile.h"

#include "IO/File.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace kvtest {

class CountingProgress : public ImportProgress {
public:
    // Cancels at the `cancelAt`-th question (1-based); never with 0.
    explicit CountingProgress(int cancelAt = 0) : cancelAt_(cancelAt) {}
    void Phase(QM_String const& title, int maximum) override
    {
        titles.push_back(title);
        maxima.push_back(maximum);
    }
    void Step() override { ++steps; }
    bool Cancelled() override { return cancelAt_ != 0 && ++asked_ >= cancelAt_; }

    std::vector<QM_String> titles;
    std::vector<int> maxima;
    std::int64_t steps = 0;

private:
    int cancelAt_;
    int asked_ = 0;
};

using Xyz = std::tuple<double, double, double>;

template <class Points>
std::vector<Xyz> Coordinates(Points const& pts)
{
    std::vector<Xyz> out;
    for (auto const& p : pts)
        out.emplace_back(p.x, p.y, p.z);
    return out;
}

// A file at the host's root in this variant's form of path.
inline std::string HostRootPath(std::string const& name)
{
    return (std::string(KV_TEST_VARIANT) == "win" ? "\\" : "/") + name;
}

inline void WriteHostRootFile(std::string const& name, std::string const& bytes)
{
    IO::File f(IO::Location(GS::UniString::FromUTF8(HostRootPath(name))), IO::OnNotFound::Create);
    ASSERT_EQ(f.Open(IO::File::WriteEmptyMode), NoError) << name;
    ASSERT_EQ(f.WriteBin(bytes.data(), bytes.size()), NoError) << name;
    ASSERT_EQ(f.Close(), NoError) << name;
}

// The bytes of a file of the machine the tests run on.
inline std::string FileBytes(std::filesystem::path const& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a fixture script with Debian's interpreter (which has the tools scripts/install-deps
// installs) on the folder `dir`, made first; empty when it succeeded, else its error output.
inline std::string RunFixtureScript(std::filesystem::path const& dir, char const* script)
{
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "make.py") << script;
    const std::string cmd = "/usr/bin/python3 " + (dir / "make.py").string() + " " + dir.string() + " 2>" +
                            (dir / "err.txt").string();
    if (std::system(cmd.c_str()) == 0)
        return std::string();
    const std::string err = FileBytes(dir / "err.txt");
    return err.empty() ? std::string("the script failed") : err;
}

// The import commands' settings as a fresh session has them, new SOSI object types
// drawn with pen 1 and line type 1.
inline void ResetImportSettings(API_Coord offset = {0, 0})
{
    gOffset = offset;
    gMain = Main();
    gMain.pointData.Default();
    gMain.SetShrt(Entity_Global, 12, 1);
    gMain.SetShrt(Entity_Global, 13, 1);
    SOSIResetGlobals();
}

}  // namespace kvtest
