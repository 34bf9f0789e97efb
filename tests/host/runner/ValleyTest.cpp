// The example site's survey points: examples/make_valley.py makes examples/valley.txt
// byte for byte, and every row is a point inside the range its header gives.
#include "Kvhost.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace runnertest {
namespace {

// Two separate checks guard the example's survey points: one runs the script into the test's own
// folder and compares the result with the committed file, the other reads the committed file alone
// and needs no Python. Both load files through this function, which gives an empty text for a file
// it cannot open.
std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Valley = KvhostRun;

TEST_F(Valley, TheScriptMakesTheCommittedFileAgain)
{
    const fs::path examples = fs::path(KV_SOURCE_DIR) / "examples";
    const fs::path made = Dir() / "valley.txt";
    ASSERT_TRUE(fs::exists("/usr/bin/python3")) << "scripts/install-deps installs python3";
    const std::string cmd = "/usr/bin/python3 '" + (examples / "make_valley.py").string() + "' '" + made.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const std::string committed = ReadAll(examples / "valley.txt");
    // Without this, two files that both failed to open would compare as equal.
    ASSERT_FALSE(committed.empty());
    EXPECT_TRUE(ReadAll(made) == committed) << "examples/valley.txt differs from what make_valley.py writes";
}

TEST(ValleyFile, HoldsAFewThousandPointsInsideTheDocumentedRange)
{
    std::istringstream rows(ReadAll(fs::path(KV_SOURCE_DIR) / "examples" / "valley.txt"));
    std::string row;
    int count = 0;
    while (std::getline(rows, row)) {
        std::istringstream fields(row);
        double x = 0, y = 0, z = 0;
        std::string rest;
        ASSERT_TRUE(fields >> x >> y >> z) << "row " << count + 1 << ": " << row;
        // A fourth field would be read here, so this read has to fail: a row holds exactly three
        // numbers.
        EXPECT_FALSE(fields >> rest) << "row " << count + 1 << ": " << row;
        EXPECT_TRUE(x >= 512000 && x <= 512480 && y >= 6791000 && y <= 6791360) << "row " << count + 1 << ": " << row;
        EXPECT_TRUE(z > 141 && z < 179) << "row " << count + 1 << ": " << row;
        ++count;
    }
    EXPECT_GE(count, 2000);
    EXPECT_LE(count, 5000);
}

}  // namespace
}  // namespace runnertest
