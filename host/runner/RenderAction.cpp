// The "render" action: the camera set as the user sets the 3D view, then the
// photorender into the session's folder, copied out to the output folder.
#include "RenderAction.h"

#include "API/View3D.h"
#include "IO/Location.h"
#include "Session.h"
#include "View3D.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace kvrunner {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The picture is made here inside the session's folder, where the host writes files.
constexpr const char* kSessionPicture = "kvhost-render";

std::string LowerExtension(const std::string& file)
{
    std::string ext = std::filesystem::path(file).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

}  // namespace

bool ReadRender(Fields& f, Step& s)
{
    RenderStep& r = s.render;
    if (!f.FileInside("file", s.file))
        return false;
    const std::string ext = LowerExtension(s.file);
    if (ext != ".png" && ext != ".bmp")
        return f.Fail("file", "must end in .png or .bmp");
    r.bmp = ext == ".bmp";
    if (!f.WholeAs("width", 1, kvhost::kMaxRenderSide, r.width, true) ||
        !f.WholeAs("height", 1, kvhost::kMaxRenderSide, r.height, true) || !f.Point("camera", r.camera, true) ||
        !f.Point("target", r.target, true))
        return false;
    if (r.camera.x == r.target.x && r.camera.y == r.target.y && r.camera.z == r.target.z)
        return f.Fail("target", "must differ from \"camera\"");
    return true;
}

bool PlayRender(Stage& stage, const Step& s, std::string& error)
{
    const RenderStep& r = s.render;
    API_3DProjectionInfo view{};
    GSErrCode err = ACAPI_Environment_Get3DProjectionSets(&view);
    if (err == NoError) {
        view.isPersp = true;
        view.camX = r.camera.x, view.camY = r.camera.y, view.camZ = r.camera.z;
        view.tarX = r.target.x, view.tarY = r.target.y, view.tarZ = r.target.z;
        const double dx = r.target.x - r.camera.x, dy = r.target.y - r.camera.y;
        // Straight down or up the plan direction is the picture's up: north then.
        view.azimuth = dx != 0 || dy != 0 ? std::atan2(dy, dx) : kPi / 2;
        err = ACAPI_Environment_Change3DProjectionSets(&view);
    }
    if (err != NoError) {
        error = "the host refused the camera: " + Hex(err);
        return false;
    }
    const std::string inSession = std::string("/") + kSessionPicture + (r.bmp ? ".bmp" : ".png");
    IO::Location file(GS::UniString::FromUTF8(inSession));
    API_RenderPars pars{r.bmp ? APIFType_BMPFile : APIFType_PNGFile, 8, &file, r.width, r.height};
    err = ACAPI_Automate_PhotoRender(&pars);
    if (err != NoError) {
        error = "the host refused to render: " + Hex(err);
        return false;
    }
    namespace fs = std::filesystem;
    const fs::path made = kvhost::CurrentSession().Root() / inSession.substr(1);
    const fs::path out = fs::path(stage.outDir) / s.file;
    std::error_code ec;
    if (out.has_parent_path())
        fs::create_directories(out.parent_path(), ec);
    fs::copy_file(made, out, fs::copy_options::overwrite_existing, ec);
    std::error_code removed;
    fs::remove(made, removed);
    if (ec) {
        error = "cannot write " + out.string() + ": " + ec.message();
        return false;
    }
    stage.written.push_back(out.string());
    return true;
}

}  // namespace kvrunner
