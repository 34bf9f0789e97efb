// The photorender's pictures, read back with Pillow under Debian's interpreter: the
// material's shaded colour where a body is, the background elsewhere, the nearer of two
// bodies in front, and no file when the render is refused.
#include "API/Attributes.h"
#include "API/Database.h"
#include "API/Elements.h"
#include "API/Model3D.h"
#include "API/View3D.h"
#include "GS/GSMemory.h"
#include "IO/Location.h"
#include "Project.h"
#include "Session.h"
#include "StandIns.h"
#include "TestParts.h"
#include "View3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kDebianPython = "/usr/bin/python3";
constexpr double kPi = 3.14159265358979323846;
constexpr API_RGBColor kBackground = {0.1, 0.2, 0.9};
constexpr API_RGBColor kGrey = {0.7, 0.7, 0.7};   // material 1 of a new project
constexpr API_RGBColor kGrass = {0.3, 0.6, 0.2};  // material 2

struct Rgb {
    int r = -1, g = -1, b = -1;
};

// What Pillow reads of a picture: its size, and the pixels asked for.
struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    int colours = 0;  // distinct colours in the whole picture
};

Picture ReadWithPillow(const fs::path& file, const std::vector<std::pair<int, int>>& at)
{
    Picture pic;
    const fs::path script = file.parent_path() / "read.py", answer = file.parent_path() / "answer.txt";
    std::ofstream(script) << "import sys\nfrom PIL import Image\n"
                             "im = Image.open(sys.argv[1]).convert('RGB')\n"
                             "out = open(sys.argv[2], 'w')\n"
                             "out.write('%d %d %d\\n' % (im.width, im.height, len(im.getcolors(1 << 24))))\n"
                             "for a in sys.argv[3:]:\n"
                             "    x, y = map(int, a.split(','))\n"
                             "    out.write('%d %d %d\\n' % im.getpixel((x, y)))\n";
    if (!fs::exists(kDebianPython)) {
        ADD_FAILURE() << kDebianPython << " is missing: scripts/install-deps installs python3-pil";
        return pic;
    }
    std::string cmd = std::string(kDebianPython) + " '" + script.string() + "' '" + file.string() + "' '" +
                      answer.string() + "'";
    for (const auto& [x, y] : at)
        cmd += " " + std::to_string(x) + "," + std::to_string(y);
    if (std::system(cmd.c_str()) != 0) {
        ADD_FAILURE() << "Pillow could not read " << file << " (python3-pil installed?)";
        return pic;
    }
    std::ifstream in(answer);
    in >> pic.width >> pic.height >> pic.colours;
    for (std::size_t i = 0; i < at.size(); ++i) {
        Rgb c;
        in >> c.r >> c.g >> c.b;
        pic.pixels.push_back(c);
    }
    return pic;
}

int Channel(double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

// The colour of a level face under the light, as the picture should hold it.
Rgb LitLevel(const API_RGBColor& c, double intensity)
{
    const double shade =
        kvhost::kRenderAmbient + (1.0 - kvhost::kRenderAmbient) * intensity * std::sin(kvhost::kRenderLightElevation);
    return {Channel(c.f_red * shade), Channel(c.f_green * shade), Channel(c.f_blue * shade)};
}

Rgb Plain(const API_RGBColor& c) { return {Channel(c.f_red), Channel(c.f_green), Channel(c.f_blue)}; }

void ExpectColour(const Rgb& got, const Rgb& want, const std::string& where)
{
    EXPECT_NEAR(got.r, want.r, 1) << where;
    EXPECT_NEAR(got.g, want.g, 1) << where;
    EXPECT_NEAR(got.b, want.b, 1) << where;
}

GSErrCode Command(const std::function<GSErrCode()>& body)
{
    return ACAPI_CallUndoableCommand(GS::UniString("Test"), body);
}

// A level square mesh of side `size` from (x, y) at height z, skirt 10 below.
API_Guid SquareMesh(double x, double y, double size, double z, API_AttributeIndex topMat, API_AttributeIndex layer = 0)
{
    API_Element e{};
    e.header.typeID = API_MeshID;
    EXPECT_EQ(NoError, ACAPI_Element_GetDefaults(&e, nullptr));
    if (layer != 0)
        e.header.layer = layer;
    const std::vector<API_Coord> c{{0, 0}, {x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}};
    e.mesh().poly = {5, 1, 0};
    e.mesh().levelLines = {0, 0};
    e.mesh().level = z;
    e.mesh().skirtLevel = 10;
    e.mesh().topMat = topMat;
    API_ElementMemo memo{};
    memo.coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(GSSize(c.size() * sizeof(API_Coord)), ALLOCATE_CLEAR, 0));
    std::memcpy(*memo.coords, c.data(), c.size() * sizeof(API_Coord));
    memo.pends = reinterpret_cast<Int32**>(BMAllocateHandle(GSSize(2 * sizeof(Int32)), ALLOCATE_CLEAR, 0));
    (*memo.pends)[1] = 5;
    memo.meshPolyZ = reinterpret_cast<double**>(BMAllocateHandle(GSSize(6 * sizeof(double)), ALLOCATE_CLEAR, 0));
    EXPECT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&e, &memo); }));
    (void)ACAPI_DisposeElemMemoHdls(&memo);
    return e.header.guid;
}

// An object of a part whose stand-in body is a level square of side s centred on the
// object, at height z above it.
API_Guid SquareBody(const std::string& part, double x, double y, double s, double z, API_AttributeIndex mat,
                    API_AttributeIndex layer = 0)
{
    const Int32 libInd = kvtest::MakeEmbeddedPart(part);
    const double h = s / 2;
    kvhost::SetStandInBody(part, {{-h, -h, z}, {h, -h, z}, {h, h, z}, {-h, -h, z}, {h, h, z}, {-h, h, z}});
    API_Element e{};
    e.header.typeID = API_ObjectID;
    EXPECT_EQ(NoError, ACAPI_Element_GetDefaults(&e, nullptr));
    e.object().libInd = libInd;
    e.object().pos = {x, y};
    e.object().mat = mat;
    if (layer != 0)
        e.header.layer = layer;
    EXPECT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&e, nullptr); }));
    return e.header.guid;
}

class PhotoRender : public ::testing::Test {
protected:
    PhotoRender()
    {
        kvhost::SetStories({{0, 0.0, "Ground"}}, 0);
        fs::create_directories(session_.Root() / "Temp");
        API_RendImage image{64, 48, kBackground};
        EXPECT_EQ(NoError, ACAPI_Environment_ChangeRendImageSets(&image));
    }

    // The camera high over (x, y) looking straight down, the picture's up to the north.
    static void LookDown(double x, double y, bool perspective = true)
    {
        API_3DProjectionInfo p{};
        p.isPersp = perspective;
        p.camX = x, p.camY = y, p.camZ = 100;
        p.tarX = x, p.tarY = y, p.tarZ = 0;
        p.viewAngle = kPi / 4;
        p.azimuth = kPi / 2;
        EXPECT_EQ(NoError, ACAPI_Environment_Change3DProjectionSets(&p));
    }

    GSErrCode Render(const char* name, API_FTypeID type = APIFType_PNGFile)
    {
        file_ = IO::Location(GS::UniString::FromUTF8(std::string("/Temp/") + name));
        API_RenderPars pars{type, 8, &file_, 0, 0};
        return ACAPI_Automate_PhotoRender(&pars);
    }

    fs::path PathOf(const char* name) const { return session_.Root() / "Temp" / name; }

    kvhost::Session session_;
    IO::Location file_;
};

struct LitCase {
    const char* name;
    API_FTypeID type;
    const char* file;
    double intensity;
};

class SquareFromAbove : public PhotoRender, public ::testing::WithParamInterface<LitCase> {};

// 10 m seen from 100 m with a 45 degree view: 7.7 pixels across the middle of a 64 pixel picture.
TEST_P(SquareFromAbove, ShowsItsShadedMaterialInTheMiddleAndTheBackgroundRound)
{
    const LitCase& c = GetParam();
    SquareMesh(0, 0, 10, 0, 2);
    LookDown(5, 5);
    API_RendEffects effects{false, false, {}, c.intensity};
    ASSERT_EQ(NoError, ACAPI_Environment_ChangeRendEffectsSets(&effects));
    ASSERT_EQ(NoError, Render(c.file, c.type));
    const Picture pic = ReadWithPillow(PathOf(c.file), {{32, 24}, {30, 26}, {0, 0}, {63, 47}, {41, 24}, {32, 15}});
    ASSERT_EQ(pic.pixels.size(), 6u);
    EXPECT_EQ(pic.width, 64);
    EXPECT_EQ(pic.height, 48);
    ExpectColour(pic.pixels[0], LitLevel(kGrass, c.intensity), "centre");
    ExpectColour(pic.pixels[1], LitLevel(kGrass, c.intensity), "near the centre");
    for (std::size_t i = 2; i < pic.pixels.size(); ++i)
        ExpectColour(pic.pixels[i], Plain(kBackground), "outside, point " + std::to_string(i));
    EXPECT_EQ(pic.colours, 2);  // seen straight down, the skirt's walls show no face
}

INSTANTIATE_TEST_SUITE_P(View3D, SquareFromAbove,
                         ::testing::Values(LitCase{"Png", APIFType_PNGFile, "lit.png", 1.0},
                                           LitCase{"Bmp", APIFType_BMPFile, "lit.bmp", 1.0},
                                           LitCase{"HalfLight", APIFType_PNGFile, "half.png", 0.5}),
                         [](const auto& info) { return std::string(info.param.name); });

// A parallel view fits the whole scene into the picture, whatever the camera's distance.
TEST_F(PhotoRender, ParallelViewFitsTheScene)
{
    SquareMesh(0, 0, 10, 0, 2);
    LookDown(5, 5, false);
    ASSERT_EQ(NoError, Render("parallel.png"));
    // The square spans 90% of the picture's height: rows 2 to 45, columns 10 to 53.
    const Picture pic = ReadWithPillow(PathOf("parallel.png"), {{32, 24}, {12, 4}, {51, 43}, {5, 24}, {58, 24}});
    ASSERT_EQ(pic.pixels.size(), 5u);
    for (std::size_t i = 0; i < 3; ++i)
        ExpectColour(pic.pixels[i], LitLevel(kGrass, 1.0), "inside, point " + std::to_string(i));
    for (std::size_t i = 3; i < 5; ++i)
        ExpectColour(pic.pixels[i], Plain(kBackground), "outside, point " + std::to_string(i));
}

struct DepthCase {
    const char* name;
    bool higherFirst;  // the nearer body is made (and drawn) first
};

class NearerBody : public PhotoRender, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(NearerBody, HidesTheFartherOneWhicheverIsDrawnFirst)
{
    const bool higherFirst = GetParam().higherFirst;
    if (higherFirst)
        SquareMesh(2, 2, 6, 4, 1);
    SquareMesh(0, 0, 10, 0, 2);
    if (!higherFirst)
        SquareMesh(2, 2, 6, 4, 1);
    LookDown(5, 5);
    ASSERT_EQ(NoError, Render("depth.png"));
    // The higher square covers the middle; the lower one shows round it.
    const Picture pic = ReadWithPillow(PathOf("depth.png"), {{32, 24}, {28, 24}, {0, 0}});
    ASSERT_EQ(pic.pixels.size(), 3u);
    ExpectColour(pic.pixels[0], LitLevel(kGrey, 1.0), "the nearer square");
    ExpectColour(pic.pixels[1], LitLevel(kGrass, 1.0), "the farther square round it");
    ExpectColour(pic.pixels[2], Plain(kBackground), "outside");
}

INSTANTIATE_TEST_SUITE_P(View3D, NearerBody,
                         ::testing::Values(DepthCase{"NearerFirst", true}, DepthCase{"NearerLast", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stand-in body above the terrain hides it; one below the terrain's top is hidden by it.
TEST_F(PhotoRender, StandInBodiesTakePartInTheDepthTest)
{
    SquareMesh(0, 0, 10, 0, 2);
    const API_Guid above = SquareBody("KV3_ABOVE", 3, 5, 2, 1, 1);
    SquareBody("KV3_BELOW", 7, 5, 2, -1, 1);
    LookDown(5, 5);
    ASSERT_EQ(NoError, Render("bodies.png"));
    // 0.773 pixels a metre: x = 3 is column 30.5, x = 7 column 33.5.
    Picture pic = ReadWithPillow(PathOf("bodies.png"), {{30, 24}, {33, 24}});
    ASSERT_EQ(pic.pixels.size(), 2u);
    ExpectColour(pic.pixels[0], LitLevel(kGrey, 1.0), "the body above");
    ExpectColour(pic.pixels[1], LitLevel(kGrass, 1.0), "the terrain over the body below");

    // Shown alone, the body is all there is.
    kvhost::UserSelect({above}, true);
    ASSERT_EQ(NoError, ACAPI_Automate_ShowSelectionIn3D());
    ASSERT_EQ(NoError, Render("alone.png"));
    pic = ReadWithPillow(PathOf("alone.png"), {{30, 24}, {33, 24}});
    ASSERT_EQ(pic.pixels.size(), 2u);
    ExpectColour(pic.pixels[0], LitLevel(kGrey, 1.0), "the body");
    ExpectColour(pic.pixels[1], Plain(kBackground), "no terrain");
}

// What is on a hidden layer is not drawn; a material the project lacks is drawn grey,
// and the journal says so once.
TEST_F(PhotoRender, LeavesOutHiddenLayersAndDrawsMissingMaterialsGrey)
{
    API_Attribute layer{};
    layer.header.typeID = API_LayerID;
    layer.header.flags = APILay_Hidden;
    std::strcpy(layer.header.name, "Operators");
    ASSERT_EQ(NoError, ACAPI_Attribute_Create(&layer, nullptr));
    SquareMesh(0, 0, 10, 0, 999);
    SquareMesh(2, 2, 6, 4, 2, layer.header.index);
    LookDown(5, 5);
    session_.GetJournal().Clear();
    ASSERT_EQ(NoError, Render("hidden.png"));
    const Picture pic = ReadWithPillow(PathOf("hidden.png"), {{32, 24}});
    ASSERT_EQ(pic.pixels.size(), 1u);
    ExpectColour(pic.pixels[0], LitLevel(kGrey, 1.0), "the visible square, in grey");
    const std::string journal = session_.GetJournal().Text();
    const std::string line = "material 999 is not in the project: drawn in grey";
    ASSERT_NE(journal.find(line), std::string::npos) << journal;
    EXPECT_EQ(journal.find(line, journal.find(line) + 1), std::string::npos) << journal;
}

// The add-on's terrain, plateau and road surfaces are among a new project's materials:
// each is drawn in its own colour, none in the grey of a missing one.
TEST_F(PhotoRender, DrawsTheAddonsDefaultSurfacesInTheirColours)
{
    double z = 0;  // each square above the last, so that it is the one seen
    for (const API_AttributeIndex material : {26, 33, 69, 77, 78, 99}) {
        API_Attribute a{};
        a.header.typeID = API_MaterialID;
        a.header.index = material;
        ASSERT_EQ(NoError, ACAPI_Attribute_Get(&a)) << "material " << material;
        const Rgb grey = LitLevel(kGrey, 1.0), own = LitLevel(a.material.surfaceRGB, 1.0);
        EXPECT_TRUE(own.r != grey.r || own.g != grey.g || own.b != grey.b) << "material " << material;
        SquareMesh(0, 0, 10, z += 1, material);
        LookDown(5, 5);
        session_.GetJournal().Clear();
        const std::string file = "surface" + std::to_string(material) + ".png";
        ASSERT_EQ(NoError, Render(file.c_str()));
        const Picture pic = ReadWithPillow(PathOf(file.c_str()), {{32, 24}});
        ASSERT_EQ(pic.pixels.size(), 1u);
        ExpectColour(pic.pixels[0], own, "material " + std::to_string(material));
        EXPECT_EQ(session_.GetJournal().Text().find("is not in the project"), std::string::npos);
    }
}

// Where a solid operator shaped the terrain, the surface shows the operator's material, not
// the terrain's: a raised pad and a sunken one, their bodies on a hidden layer.
TEST_F(PhotoRender, SurfacesShapedByOperatorsShowTheOperatorsMaterial)
{
    API_RendImage image{256, 192, kBackground};
    ASSERT_EQ(NoError, ACAPI_Environment_ChangeRendImageSets(&image));
    API_Attribute layer{};
    layer.header.typeID = API_LayerID;
    layer.header.flags = APILay_Hidden;
    std::strcpy(layer.header.name, "Operators");
    ASSERT_EQ(NoError, ACAPI_Attribute_Create(&layer, nullptr));
    const API_Guid mesh = SquareMesh(0, 0, 20, 0, 2);
    const API_Guid raised = SquareBody("KV3_RAISED", 6, 10, 4, 1, 99, layer.header.index);
    const API_Guid sunken = SquareBody("KV3_SUNKEN", 14, 10, 4, -1, 69, layer.header.index);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_SolidLink_Create(mesh, raised, APISolid_Add, 0); }));
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_SolidLink_Create(mesh, sunken, APISolid_SubstUp, 0); }));
    LookDown(10, 10);
    ASSERT_EQ(NoError, Render("shaped.png"));
    // 3.09 pixels a metre round column 128 (x = 10) and row 96 (y = 10).
    const Picture pic = ReadWithPillow(PathOf("shaped.png"), {{116, 96}, {140, 96}, {128, 70}});
    ASSERT_EQ(pic.pixels.size(), 3u);
    auto colourOf = [](API_AttributeIndex material) {
        API_Attribute a{};
        a.header.typeID = API_MaterialID;
        a.header.index = material;
        EXPECT_EQ(NoError, ACAPI_Attribute_Get(&a)) << material;
        return a.material.surfaceRGB;
    };
    ExpectColour(pic.pixels[0], LitLevel(colourOf(99), 1.0), "the raised pad");
    ExpectColour(pic.pixels[1], LitLevel(colourOf(69), 1.0), "the sunken pad");
    ExpectColour(pic.pixels[2], LitLevel(kGrass, 1.0), "the terrain beside them");
}

struct Refusal {
    const char* name;
    GSErrCode expected;
    std::function<void(kvhost::Session&)> arrange;
};

class RefusedRender : public PhotoRender, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedRender, GivesTheErrorAndWritesNoFile)
{
    SquareMesh(0, 0, 10, 0, 2);
    LookDown(5, 5);
    GetParam().arrange(session_);
    EXPECT_EQ(GetParam().expected, Render("refused.png"));
    EXPECT_FALSE(fs::exists(PathOf("refused.png")));
    EXPECT_EQ(kvhost::RenderCount(), 0);
}

void Project(const std::function<void(API_3DProjectionInfo&)>& change)
{
    API_3DProjectionInfo p{};
    ASSERT_EQ(NoError, ACAPI_Environment_Get3DProjectionSets(&p));
    change(p);
    ASSERT_EQ(NoError, ACAPI_Environment_Change3DProjectionSets(&p));
}

INSTANTIATE_TEST_SUITE_P(
    View3D, RefusedRender,
    ::testing::Values(
        Refusal{"FailNext", APIERR_GENERAL,
                [](kvhost::Session& s) { s.FailNext("ACAPI_Automate_PhotoRender", APIERR_GENERAL); }},
        Refusal{"NoViewAngle", APIERR_BADPARS,
                [](kvhost::Session&) { Project([](API_3DProjectionInfo& p) { p.viewAngle = 0; }); }},
        Refusal{"StraightViewAngle", APIERR_BADPARS,
                [](kvhost::Session&) { Project([](API_3DProjectionInfo& p) { p.viewAngle = kPi; }); }},
        Refusal{"CameraNotFinite", APIERR_BADPARS,
                [](kvhost::Session&) { Project([](API_3DProjectionInfo& p) { p.camZ = std::nan(""); }); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
