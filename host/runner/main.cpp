// kvhost: loads an add-on plug-in into a fresh host session, calls its entry
// points in the host's order, plays a scenario of user actions and writes the
// project it ends with.
#include "API/AddonEntry.h"
#include "API/HostErrors.h"
#include "Actions.h"
#include "AddonFaults.h"
#include "ModelReport.h"
#include "Project.h"
#include "ProjectText.h"
#include "Scenario.h"
#include "Script.h"
#include "Session.h"
#include "SessionLibrary.h"

#include <nlohmann/json.hpp>

#include <dlfcn.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

const char* kUsage =
    "usage: kvhost --addon PATH [--scenario FILE] [--out DIR] [--release N] [--library DIR]\n"
    "\n"
    "Loads the add-on plug-in at PATH (a name without '/' is a file in the current\n"
    "folder) into a fresh host session and calls its entry points in the host's\n"
    "order (CheckEnvironment, RegisterInterface, Initialize). Then plays the\n"
    "scenario: a JSON object whose \"actions\" array lists user actions, each an\n"
    "object with an \"action\" name:\n"
    "  {\"action\": \"load\"}     (implicit at start; loading twice is refused)\n"
    "  {\"action\": \"unload\"}   calls FreeData\n"
    "Drawing and editing as a user would (each one undo step; \"id\" names an\n"
    "element for later actions):\n"
    "  {\"action\": \"hotspot\", \"at\": [x, y], \"id\": \"p1\"}\n"
    "  {\"action\": \"line\", \"from\": [x, y], \"to\": [x, y]}\n"
    "  {\"action\": \"polyline\", \"points\": [[x, y], ...]}\n"
    "  {\"action\": \"fill\", \"points\": [[x, y], ...]}          (closed for you)\n"
    "  {\"action\": \"mesh\", \"points\": [[x, y, z], ...], \"levelLines\": [[[x, y, z], ...], ...]}\n"
    "  {\"action\": \"select\", \"ids\": [...]}   or \"all\": true, or \"type\": \"mesh\" (an element type),\n"
    "      or \"part\": NAME (objects of that library part); \"add\": false deselects\n"
    "  {\"action\": \"front window\", \"kind\": \"section\", \"index\": 1}   kinds: floor plan, section,\n"
    "      detail, 3d, elevation, interior elevation, worksheet\n"
    "  {\"action\": \"deselect\"}\n"
    "  {\"action\": \"delete\"}                 the selection, or \"ids\"\n"
    "  {\"action\": \"drag\", \"by\": [dx, dy]}   the selection, or \"ids\"\n"
    "  {\"action\": \"undo\"}, {\"action\": \"redo\"}\n"
    "  {\"action\": \"save\", \"file\": F}, {\"action\": \"open\", \"file\": F}   F relative, inside --out\n"
    "The user's answers to what the add-on shows next, in order:\n"
    "  {\"action\": \"answer dialog\", \"dialog\": ID, \"steps\": [STEP, ...]}\n"
    "      STEP: {\"do\": \"type\", \"item\": N, \"text\": T} | {\"do\": \"number\", \"item\": N, \"value\": V}\n"
    "          | {\"do\": \"tick\" | \"radio\" | \"click\", \"item\": N} | {\"do\": \"popup\", \"item\": N, \"entry\": E}\n"
    "          | {\"do\": \"pick\" | \"slider\", \"item\": N, \"value\": V} | {\"do\": \"row\", \"item\": N, \"row\": R}\n"
    "          | {\"do\": \"column\", \"item\": N, \"tab\": T} | {\"do\": \"idle\", \"count\": C}\n"
    "          | {\"do\": \"idle until closed\"} | {\"do\": \"ok\"} | {\"do\": \"cancel\"}\n"
    "          | {\"do\": \"expect text\", \"item\": N, \"text\": T} | {\"do\": \"expect value\", \"item\": N, \"value\": V}\n"
    "  {\"action\": \"answer alert\", \"button\": B}\n"
    "  {\"action\": \"choose file\", \"paths\": [P, ...]}   {\"action\": \"cancel file dialog\"}\n"
    "  {\"action\": \"choose folder\", \"path\": P}          {\"action\": \"cancel folder dialog\"}\n"
    "  {\"action\": \"choose colour\", \"rgb\": [R, G, B]}   {\"action\": \"cancel colour\"}\n"
    "Graphic input (\"path\": [[x, y], ...] cursor positions before the click, where the\n"
    "add-on's rubber band runs; \"modifiers\": the macOS flag bits held, e.g. 131072 Shift):\n"
    "  {\"action\": \"pick point\", \"at\": [x, y, z]}\n"
    "  {\"action\": \"pick on element\", \"id\": \"p1\", \"at\": [x, y]}   (\"at\" defaults to a hotspot's position)\n"
    "  {\"action\": \"pick line\", \"to\": [x, y]}    {\"action\": \"pick polygon\", \"nodes\": [[x, y], ...]}\n"
    "  {\"action\": \"cancel input\"}   (\"nodes\": clicked first in a polygon input)\n"
    "Direct actions on open palettes and modeless dialogs:\n"
    "  {\"action\": \"press\", \"dialog\": ID, \"item\": N}   (\"modifiers\": keys held, 1 Shift 2 Option 4 Command)\n"
    "  {\"action\": \"idle\", \"dialog\": ID, \"count\": N}   (idle messages, N from 1, default 1)\n"
    "  {\"action\": \"palette message\", \"reference\": ID, \"message\": M}  (1 close ... 5 enable)\n"
    "A picture of the 3D window, looking from the camera at the target in perspective:\n"
    "  {\"action\": \"render\", \"file\": F, \"width\": W, \"height\": H, \"camera\": [x, y, z], \"target\": [x, y, z]}\n"
    "      F relative, inside --out, ending in .png or .bmp; W and H from 1 to 4096 pixels\n"
    "The add-on's menu (\"menu\": its string list, needed only when it registered several):\n"
    "  {\"action\": \"menu\", \"item\": 1}\n"
    "The scenario's \"inputs\" (a list of relative paths, without \"..\") are files beside\n"
    "it, copied into the session's folder before the add-on loads; \"choose file\" finds\n"
    "them there by the same path (\"/valley.txt\").\n"
    "The whole scenario is checked before it runs: a step of an unknown action or\n"
    "with a field of the wrong kind fails the run (status 1), naming the step.\n"
    "A dialog nobody expected, an answer left unused or an action on a missing or\n"
    "disabled item fails the run (status 1) with the journal.\n"
    "Without a scenario the add-on is loaded and unloaded. FreeData is called at\n"
    "the end if the scenario did not unload. Prints a report (the journal, the\n"
    "elements by type and library part, each mesh's volume with and without its\n"
    "solid operators) and writes project.json (every element) and plan.svg (the\n"
    "floor plan) into DIR (default: the current folder).\n"
    "--release N sets the host release, 22 or 23 (default: 22, or the scenario's \"release\").\n"
    "--library DIR is the add-on's library tree (BuiltIn and QVW_Library, and the same\n"
    "in its folder \"mac\" or \"win\" for the release's variant), copied into the\n"
    "session's add-on folder (default: the source tree's resources/library).\n"
    "The journal's \"DGShown\" lines give each dialog's title and tooltips as it closed.\n"
    "Status: 0 when everything passed, 1 when the add-on or the scenario failed,\n"
    "2 for wrong arguments.\n";

struct Addon {
    void* lib = nullptr;
    decltype(&CheckEnvironment) checkEnvironment = nullptr;
    decltype(&RegisterInterface) registerInterface = nullptr;
    decltype(&Initialize) initialize = nullptr;
    decltype(&FreeData) freeData = nullptr;
    decltype(&KV_AddonResources) resources = nullptr;
};

bool LoadLibrary(const std::string& path, Addon& addon, std::string& error)
{
    addon.lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!addon.lib) {
        error = dlerror();
        return false;
    }
    auto sym = [&](const char* name) { return dlsym(addon.lib, name); };
    addon.checkEnvironment = reinterpret_cast<decltype(addon.checkEnvironment)>(sym("CheckEnvironment"));
    addon.registerInterface = reinterpret_cast<decltype(addon.registerInterface)>(sym("RegisterInterface"));
    addon.initialize = reinterpret_cast<decltype(addon.initialize)>(sym("Initialize"));
    addon.freeData = reinterpret_cast<decltype(addon.freeData)>(sym("FreeData"));
    addon.resources = reinterpret_cast<decltype(addon.resources)>(sym("KV_AddonResources"));
    if (!addon.checkEnvironment || !addon.registerInterface || !addon.initialize || !addon.freeData) {
        error = "the plug-in does not export CheckEnvironment, RegisterInterface, Initialize and FreeData";
        return false;
    }
    return true;
}

// The release named on the command line; false unless it is one kvhost plays.
bool ParseRelease(const std::string& text, Int32& out)
{
    for (Int32 r = kvrunner::kFirstRelease; r <= kvrunner::kLastRelease; ++r) {
        if (text == std::to_string(r)) {
            out = r;
            return true;
        }
    }
    return false;
}

int Run(int argc, char** argv)
{
    using kvrunner::Hex;
    std::string addonPath, scenarioPath, outDir = ".", libraryDir = KV_LIBRARY_DIR;
    Int32 release = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "kvhost: " << a << " needs a value\n" << kUsage;
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--addon") {
            addonPath = next();
        } else if (a == "--scenario") {
            scenarioPath = next();
        } else if (a == "--out") {
            outDir = next();
        } else if (a == "--library") {
            libraryDir = next();
        } else if (a == "--release") {
            const std::string text = next();
            if (!ParseRelease(text, release)) {
                std::cerr << "kvhost: --release must be " << kvrunner::kFirstRelease << " or " << kvrunner::kLastRelease
                          << ", not \"" << text << "\"\n";
                return 2;
            }
        } else {
            std::cerr << "kvhost: unknown argument " << a << "\n" << kUsage;
            return 2;
        }
    }
    if (addonPath.empty()) {
        std::cerr << "kvhost: --addon is required\n" << kUsage;
        return 2;
    }
    // dlopen searches the library path for a bare name; the user means the file here.
    if (addonPath.find('/') == std::string::npos)
        addonPath = "./" + addonPath;

    std::string error;
    kvrunner::Scenario scenario;
    if (!scenarioPath.empty() && !kvrunner::ReadScenarioFile(scenarioPath, scenario, error)) {
        std::cerr << "kvhost: " << error << "\n";
        return 1;
    }
    if (release == 0)
        release = scenario.release != 0 ? scenario.release : kvrunner::kFirstRelease;

    Addon addon;
    if (!LoadLibrary(addonPath, addon, error)) {
        std::cerr << "kvhost: cannot load " << addonPath << ": " << error << "\n";
        return 1;
    }

    kvhost::SessionOptions options;
    options.releaseNumber = release;
    // The plug-in's file name and the separator of its path texts follow the variant.
    options.addonFileName = std::filesystem::path(addonPath).stem().string();
    options.pathSeparator = release >= 23 ? '\\' : '/';
    options.journalShownTexts = true;
    kvhost::Session session(options);
    std::string scriptFailure;
    kvhost::GetScript().SetFailureHandler([&](const std::string& m) { scriptFailure = m; });
    if (addon.resources && !session.LoadAddonResources(addon.resources(), &error)) {
        std::cerr << "kvhost: the add-on's resources are invalid: " << error << "\n";
        return 1;
    }
    if (!kvhost::lib::InstallAddonLibrary(libraryDir, &error)) {
        std::cerr << "kvhost: cannot install the add-on's library: " << error << "\n";
        return 1;
    }
    // The parts that only one deliverable ships (its preferences part among them) lie in the
    // tree's folder of that variant.
    const std::filesystem::path variantDir = std::filesystem::path(libraryDir) / (release >= 23 ? "win" : "mac");
    std::error_code variantError;
    if (std::filesystem::is_directory(variantDir, variantError) &&
        !kvhost::lib::InstallAddonLibrary(variantDir, &error)) {
        std::cerr << "kvhost: cannot install the add-on's library: " << error << "\n";
        return 1;
    }

    const std::string scenarioDir = std::filesystem::path(scenarioPath).parent_path().string();
    if (!kvrunner::StageInputs(scenario, scenarioDir.empty() ? "." : scenarioDir, session.Root().string(), error)) {
        std::cerr << "kvhost: " << error << "\n";
        return 1;
    }

    API_EnvirParams envir;
    envir.serverInfo.releaseNumber = release;
    envir.serverInfo.languageCode = GS::UniString(options.languageCode.c_str());
    const API_AddonType type = addon.checkEnvironment(&envir);
    session.GetJournal().Record("CheckEnvironment", "add-on type " + std::to_string(type));
    int status = 0;
    bool loaded = false;
    if (type == APIAddon_DontRegister) {
        std::cerr << "kvhost: the add-on refused this host\n";
        status = 1;
    } else {
        GSErrCode err = addon.registerInterface();
        session.GetJournal().Record("RegisterInterface", Hex(err));
        if (err == NoError) {
            err = addon.initialize();
            session.GetJournal().Record("Initialize", Hex(err));
        }
        if (err != NoError) {
            std::cerr << "kvhost: the add-on failed to start: " << Hex(err) << "\n";
            status = 1;
        }
        loaded = true;
    }

    std::error_code dirError;
    std::filesystem::create_directories(outDir, dirError);
    kvrunner::Stage stage;
    stage.outDir = outDir;
    stage.freeData = addon.freeData;
    stage.loaded = loaded;
    std::string failedAt;  // the step during which the script failed
    for (const kvrunner::Step& step : scenario.steps) {
        if (status != 0)
            break;
        std::string why;
        if (!kvrunner::PlayStep(stage, step, why)) {
            std::cerr << "kvhost: " << kvrunner::StepPlace(step) << ": " << why << "\n";
            status = 1;
        }
        if (!scriptFailure.empty()) {
            failedAt = kvrunner::StepPlace(step) + ": ";
            break;
        }
    }
    if (stage.loaded)
        session.GetJournal().Record("FreeData", Hex(addon.freeData()));
    // The host caught an exception that escaped the add-on: its journal line says where.
    if (const int escaped = kvhost::EscapedExceptions(); escaped > 0) {
        std::cerr << "kvhost: " << escaped << " exception(s) escaped the add-on\n";
        status = 1;
    }

    // A mesh whose model the host could not compute is a failure (the journal says why).
    int meshes = 0;
    for (const kvhost::MeshVolume& v : kvhost::MeshVolumes()) {
        ++meshes;
        if (v.error != NoError) {
            std::cerr << "kvhost: the model of mesh " << meshes << " cannot be computed\n";
            status = 1;
        }
    }

    if (status == 0 && scriptFailure.empty())
        kvhost::GetScript().Finish();
    if (!scriptFailure.empty()) {
        std::cerr << "kvhost: " << failedAt << "the scenario failed: " << scriptFailure.substr(0, scriptFailure.find("\njournal:")) << "\n";
        status = 1;
    }

    std::cout << "add-on:      " << envir.addOnInfo.name.ToUTF8() << "\n";
    std::cout << "description: " << envir.addOnInfo.description.ToUTF8() << "\n";
    std::cout << "host release " << release << "\n";
    std::cout << "journal:\n";
    for (const auto& e : session.GetJournal().Entries())
        std::cout << "  " << e.service << (e.detail.empty() ? "" : ": " + e.detail) << "\n";
    std::cout << kvhost::ModelReport();

    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    const nlohmann::json extra = {{"addon", envir.addOnInfo.name.ToUTF8()}, {"release", release}};
    const auto projectPath = std::filesystem::path(outDir) / "project.json";
    std::ofstream out(projectPath);
    (void)kvhost::WriteProjectJson(out, 2, extra);
    out << "\n";
    out.close();
    if (!out) {
        std::cerr << "kvhost: cannot write " << projectPath << "\n";
        status = 1;
    } else {
        std::cout << "wrote " << projectPath.string() << "\n";
    }
    const auto planPath = std::filesystem::path(outDir) / "plan.svg";
    std::ofstream plan(planPath);
    plan << kvhost::PlanSvg();
    plan.close();
    if (!plan) {
        std::cerr << "kvhost: cannot write " << planPath << "\n";
        status = 1;
    } else {
        std::cout << "wrote " << planPath.string() << "\n";
    }
    for (const std::string& picture : stage.written)
        std::cout << "wrote " << picture << "\n";
    dlclose(addon.lib);
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    // The host's own code may still throw (a refused allocation); the run then fails
    // with the reason instead of aborting.
    try {
        return Run(argc, argv);
    } catch (const std::exception& ex) {
        std::cerr << "kvhost: stopped by an exception: " << ex.what() << "\n";
        return 1;
    }
}
