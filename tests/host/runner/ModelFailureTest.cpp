// kvhost ends with a failure when the model of a mesh in the project cannot be computed, and
// says which mesh; a project whose meshes all have a model ends well.
#include "Kvhost.h"

#include <gmock/gmock.h>

namespace runnertest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kGood = R"({"action":"mesh","points":[[0,0,10],[20,0,11],[20,20,12],[0,20,10]]})";
// Three points on one line: a mesh without area.
constexpr const char* kFlat = R"({"action":"mesh","points":[[0,0,0],[10,0,0],[20,0,0]]})";

struct Project {
    const char* name;
    std::vector<const char*> meshes;
    int status;
    const char* failing;  // the line kvhost prints, or null
};

const Project kProjects[] = {
    {"OneMeshWithAModel", {kGood}, 0, nullptr},
    {"AMeshWithoutArea", {kFlat}, 1, "kvhost: the model of mesh 1 cannot be computed\n"},
    {"TheSecondOfTwo", {kGood, kFlat}, 1, "kvhost: the model of mesh 2 cannot be computed\n"},
};

class ModelFailure : public KvhostRun, public ::testing::WithParamInterface<Project> {};

TEST_P(ModelFailure, TheExitStatusSaysWhetherEveryMeshHasAModel)
{
    const Project& c = GetParam();
    std::string actions;
    for (const char* m : c.meshes)
        actions += (actions.empty() ? "" : ",") + std::string(m);
    const Result r = Play(R"({"actions":[)" + actions + "]}");
    EXPECT_EQ(r.status, c.status) << r.output;
    if (c.failing) {
        EXPECT_THAT(r.output, HasSubstr(c.failing));
        EXPECT_THAT(r.output, HasSubstr("cannot be computed: no area"));  // the journal says why
    } else {
        EXPECT_THAT(r.output, Not(HasSubstr("cannot be computed")));
    }
    ExpectNoSanitizerReport(r);
}

INSTANTIATE_TEST_SUITE_P(Runner, ModelFailure, ::testing::ValuesIn(kProjects),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace runnertest
