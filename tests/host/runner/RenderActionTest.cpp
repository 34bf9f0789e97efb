// kvhost's "render" action and closing report: a picture of the asked size in the
// output folder, read back with Pillow; a render step of bad input refused before
// anything runs; the elements counted and each mesh's volumes in the report.
#include "Kvhost.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>
#include <regex>

namespace runnertest {
namespace {

using ::testing::HasSubstr;

struct BadRender {
    const char* name;
    const char* fields;   // the step's fields after "action"
    const char* message;  // after "step 1 (\"render\"): "
};

const BadRender kBadRenders[] = {
    {"NoFile", R"("width":8,"height":8,"camera":[0,0,9],"target":[0,0,0])", R"("file" is missing)"},
    {"FileOutsideOut", R"("file":"../a.png","width":8,"height":8,"camera":[0,0,9],"target":[0,0,0])",
     R"("file" must name a file inside the output folder (a relative path without ".."))"},
    {"FileOfAnotherType", R"("file":"a.jpg","width":8,"height":8,"camera":[0,0,9],"target":[0,0,0])",
     R"("file" must end in .png or .bmp)"},
    {"NoWidth", R"("file":"a.png","height":8,"camera":[0,0,9],"target":[0,0,0])", R"("width" is missing)"},
    {"WidthZero", R"("file":"a.png","width":0,"height":8,"camera":[0,0,9],"target":[0,0,0])",
     R"("width" must be a whole number from 1 to 4096)"},
    {"HeightTooLarge", R"("file":"a.bmp","width":8,"height":4097,"camera":[0,0,9],"target":[0,0,0])",
     R"("height" must be a whole number from 1 to 4096)"},
    {"HeightOfAFraction", R"("file":"a.png","width":8,"height":2.5,"camera":[0,0,9],"target":[0,0,0])",
     R"("height" must be a whole number from 1 to 4096)"},
    {"CameraNotAPoint", R"("file":"a.png","width":8,"height":8,"camera":"up","target":[0,0,0])",
     R"("camera" must be [x, y] or [x, y, z] of finite numbers)"},
    {"NoTarget", R"("file":"a.png","width":8,"height":8,"camera":[0,0,9])", R"("target" is missing)"},
    {"TargetAtTheCamera", R"("file":"a.png","width":8,"height":8,"camera":[1,2,3],"target":[1,2,3])",
     R"("target" must differ from "camera")"},
};

class BadRenders : public KvhostRun, public ::testing::WithParamInterface<BadRender> {};

TEST_P(BadRenders, AreRefusedBeforeAnythingRuns)
{
    const BadRender& c = GetParam();
    const Result r = Play(std::string(R"({"actions":[{"action":"render",)") + c.fields + "}]}");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_THAT(r.output, HasSubstr("kvhost: " + (Dir() / "scenario.json").string() + ": step 1 (\"render\"): " +
                                    c.message + "\n"));
    EXPECT_FALSE(fs::exists(Out() / "project.json"));
    EXPECT_FALSE(fs::exists(Out() / "a.png"));
    EXPECT_FALSE(fs::exists(Dir() / "a.png"));
    ExpectNoSanitizerReport(r);
}

INSTANTIATE_TEST_SUITE_P(Runner, BadRenders, ::testing::ValuesIn(kBadRenders),
                         [](const auto& info) { return std::string(info.param.name); });

using RenderAction = KvhostRun;

// A 10 m square at 2 m, its floor 1 m below the reference plane (the host's default skirt).
const char* kSquareMesh = R"({"action":"mesh","points":[[0,0,2],[10,0,2],[10,10,2],[0,10,2]]})";

TEST_F(RenderAction, WritesThePictureOfTheAskedSizeAndSaysWhere)
{
    const Result r = Play(std::string(R"({"actions":[)") + kSquareMesh +
                          R"(,{"action":"hotspot","at":[1,1]},
        {"action":"render","file":"views/site.png","width":80,"height":60,"camera":[-20,-30,25],"target":[5,5,1]},
        {"action":"render","file":"top.bmp","width":31,"height":17,"camera":[5,5,40],"target":[5,5,0]}]})");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("wrote " + (Out() / "views/site.png").string() + "\nwrote " +
                                    (Out() / "top.bmp").string() + "\n"));
    const fs::path answer = Dir() / "sizes.txt";
    const std::string cmd = "/usr/bin/python3 -c \"import sys; from PIL import Image\n"
                            "out = open(sys.argv[1], 'w')\n"
                            "for f in sys.argv[2:]:\n"
                            "    im = Image.open(f).convert('RGB')\n"
                            "    out.write('%d %d %d\\n' % (im.width, im.height, len(im.getcolors(1 << 24))))\" '" +
                            answer.string() + "' '" + (Out() / "views/site.png").string() + "' '" +
                            (Out() / "top.bmp").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "Pillow could not read the pictures (python3-pil installed?)";
    std::ifstream in(answer);
    int w = 0, h = 0, colours = 0;
    in >> w >> h >> colours;
    EXPECT_EQ(w, 80);
    EXPECT_EQ(h, 60);
    EXPECT_GE(colours, 3);  // the background, the lit top and at least one wall
    in >> w >> h >> colours;
    EXPECT_EQ(w, 31);
    EXPECT_EQ(h, 17);
    EXPECT_EQ(colours, 2);  // straight down: the background and the top
    // Only the pictures asked for are left.
    EXPECT_FALSE(fs::exists(Out() / "kvhost-render.png"));
    ExpectNoSanitizerReport(r);
}

TEST_F(RenderAction, AHostRefusalToWriteFailsTheStep)
{
    fs::create_directories(Out() / "taken.png");
    const Result r = Play(std::string(R"({"actions":[)") + kSquareMesh +
                          R"(,{"action":"render","file":"taken.png","width":8,"height":8,"camera":[5,5,40],"target":[5,5,0]}]})");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_THAT(r.output, HasSubstr("kvhost: step 2 (\"render\"): cannot write " + (Out() / "taken.png").string()));
    EXPECT_TRUE(fs::is_directory(Out() / "taken.png"));
    ExpectNoSanitizerReport(r);
}

TEST_F(RenderAction, TheReportCountsTheElementsAndGivesEachMeshsVolumes)
{
    const Result r = Play(std::string(R"({"actions":[)") + kSquareMesh + "," + kSquareMesh +
                          R"(,{"action":"hotspot","at":[1,1]},{"action":"hotspot","at":[2,1]},
        {"action":"line","from":[0,0],"to":[1,1]}]})");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("elements:\n  hotspot: 2\n  line: 1\n  mesh: 2\n"));
    EXPECT_THAT(r.output, HasSubstr("mesh volumes (with the solid operators, without them):\n"
                                    "  mesh 1: 300.000000 m3, 300.000000 m3\n"
                                    "  mesh 2: 300.000000 m3, 300.000000 m3\n"));
}

}  // namespace
}  // namespace runnertest
