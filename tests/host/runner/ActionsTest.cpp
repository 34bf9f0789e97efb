// The scenario actions that drive the add-on's menu, the front window and the selection,
// played by the built kvhost with the macOS variant's plug-in.
#include "Kvhost.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace runnertest {
namespace {

using ::testing::HasSubstr;

struct Played {
    const char* name;
    const char* scenario;
    const char* printed;        // a line of the report
    std::size_t elementsLeft;   // in project.json
};

const Played kPlayed[] = {
    {"MenuAboutOpensTheInformationDialog",
     R"({"actions":[{"action":"answer dialog","dialog":32529,"steps":[{"do":"ok"}]},{"action":"menu","item":3}]})",
     "  menu: 32501/3 \"About...\"\n", 0},
    {"MenuOfTheRegisteredId", R"({"actions":[{"action":"menu","item":1,"menu":32501}]})",
     "  menu: 32501/1 \"Show KorvanePlus Palette\"\n", 0},
    {"FrontWindowTo3DAndBack",
     R"({"actions":[{"action":"front window","kind":"3d"},{"action":"front window","kind":"floor plan"}]})",
     "  FreeData: 0x00000000\n", 0},
    {"SelectByTypeThenDelete",
     R"({"actions":[{"action":"hotspot","at":[1,2]},{"action":"line","from":[0,0],"to":[1,1]},)"
     R"({"action":"hotspot","at":[3,4]},{"action":"select","type":"hotspot"},{"action":"delete"}]})",
     "  FreeData: 0x00000000\n", 1},
    {"SelectByAPartNoElementIsMadeOf",
     R"({"actions":[{"action":"hotspot","at":[1,2]},{"action":"select","part":"KV3_Road"},{"action":"delete"}]})",
     "  FreeData: 0x00000000\n", 1},
};

class PlayedActions : public KvhostRun, public ::testing::WithParamInterface<Played> {};

TEST_P(PlayedActions, RunToTheEnd)
{
    const Played& c = GetParam();
    const Result r = Play(c.scenario);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr(c.printed));
    std::ifstream in(Out() / "project.json");
    const nlohmann::json project = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(project.is_discarded());
    ASSERT_TRUE(project.contains("elements")) << project.dump().substr(0, 400);
    EXPECT_EQ(project["elements"].size(), c.elementsLeft);
    ExpectNoSanitizerReport(r);
}

INSTANTIATE_TEST_SUITE_P(Runner, PlayedActions, ::testing::ValuesIn(kPlayed),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace runnertest
