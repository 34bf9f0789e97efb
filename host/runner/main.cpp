// kvhost: loads an add-on plug-in into a fresh host session, calls its entry
// points in the host's order, plays a scenario of user actions and writes the
// project it ends with.
#include "API/AddonEntry.h"
#include "API/HostErrors.h"
#include "Script.h"
#include "Session.h"
#include "SessionLibrary.h"

#include <nlohmann/json.hpp>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

const char* kUsage =
    "usage: kvhost --addon PATH [--scenario FILE] [--out DIR] [--release N] [--library DIR]\n"
    "\n"
    "Loads the add-on plug-in at PATH into a fresh host session and calls its\n"
    "entry points in the host's order (CheckEnvironment, RegisterInterface,\n"
    "Initialize). Then plays the scenario: a JSON object whose \"actions\" array\n"
    "lists user actions, each an object with an \"action\" name:\n"
    "  {\"action\": \"load\"}     (implicit at start; loading twice is refused)\n"
    "  {\"action\": \"unload\"}   calls FreeData\n"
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
    "Direct actions on open palettes and modeless dialogs:\n"
    "  {\"action\": \"press\", \"dialog\": ID, \"item\": N}\n"
    "  {\"action\": \"palette message\", \"reference\": ID, \"message\": M}  (1 close ... 5 enable)\n"
    "A dialog nobody expected, an answer left unused or an action on a missing or\n"
    "disabled item fails the run (status 1) with the journal.\n"
    "Without a scenario the add-on is loaded and unloaded. FreeData is called at\n"
    "the end if the scenario did not unload. Prints a report and writes\n"
    "project.json into DIR (default: the current folder).\n"
    "--release N sets the host release (default: 22, or the scenario's \"release\").\n"
    "--library DIR is the add-on's library tree (BuiltIn and QVW_Library), copied\n"
    "into the session's add-on folder (default: the source tree's resources/library).\n";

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

// Adds one dialog step of a scenario to the expectation; false on a step it cannot read.
bool AddStep(kvhost::DialogSteps& steps, const nlohmann::json& step, std::string& error)
{
    if (!step.is_object() || !step.value("do", nlohmann::json()).is_string()) {
        error = "a dialog step needs a \"do\"";
        return false;
    }
    const std::string what = step["do"];
    auto num = [&](const char* key, long long fallback = 0) -> long long {
        const auto& v = step.value(key, nlohmann::json());
        return v.is_number() ? v.get<long long>() : fallback;
    };
    const short item = short(num("item"));
    const std::string text = step.value("text", std::string());
    if (what == "type")
        steps.Type(item, text);
    else if (what == "number")
        steps.TypeReal(item, step.value("value", 0.0));
    else if (what == "tick")
        steps.Tick(item);
    else if (what == "radio")
        steps.ChooseRadio(item);
    else if (what == "click")
        steps.Click(item);
    else if (what == "popup")
        steps.ChoosePopUp(item, short(num("entry")));
    else if (what == "pick")
        steps.Pick(item, Int32(num("value")));
    else if (what == "slider")
        steps.MoveSlider(item, Int32(num("value")));
    else if (what == "row")
        steps.ClickRow(item, short(num("row")));
    else if (what == "column")
        steps.ClickColumn(item, short(num("tab")));
    else if (what == "idle")
        steps.Idle(int(num("count", 1)));
    else if (what == "idle until closed")
        steps.IdleUntilClosed();
    else if (what == "ok")
        steps.OK();
    else if (what == "cancel")
        steps.Cancel();
    else if (what == "expect text")
        steps.ExpectText(item, text);
    else if (what == "expect value")
        steps.ExpectReal(item, step.value("value", 0.0), 1e-9);
    else {
        error = "unknown dialog step \"" + what + "\"";
        return false;
    }
    return true;
}

std::string Hex(GSErrCode code)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(code));
    return buf;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string addonPath, scenarioPath, outDir = ".", libraryDir = KV_LIBRARY_DIR;
    int release = -1;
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
            release = std::atoi(next().c_str());
        } else {
            std::cerr << "kvhost: unknown argument " << a << "\n" << kUsage;
            return 2;
        }
    }
    if (addonPath.empty()) {
        std::cerr << "kvhost: --addon is required\n" << kUsage;
        return 2;
    }

    nlohmann::json scenario = {{"actions", nlohmann::json::array()}};
    if (!scenarioPath.empty()) {
        std::ifstream in(scenarioPath);
        if (!in) {
            std::cerr << "kvhost: cannot read scenario " << scenarioPath << "\n";
            return 1;
        }
        scenario = nlohmann::json::parse(in, nullptr, false);
        if (scenario.is_discarded() || !scenario.is_object() || !scenario.value("actions", nlohmann::json()).is_array()) {
            std::cerr << "kvhost: " << scenarioPath << " is not a scenario (a JSON object with an \"actions\" array)\n";
            return 1;
        }
    }
    if (release < 0)
        release = scenario.value("release", 22);

    Addon addon;
    std::string error;
    if (!LoadLibrary(addonPath, addon, error)) {
        std::cerr << "kvhost: cannot load " << addonPath << ": " << error << "\n";
        return 1;
    }

    kvhost::SessionOptions options;
    options.releaseNumber = release;
    // The plug-in's file name and the separator of its path texts follow the variant.
    options.addonFileName = std::filesystem::path(addonPath).stem().string();
    options.pathSeparator = release >= 23 ? '\\' : '/';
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

    for (const auto& step : scenario["actions"]) {
        if (status != 0)
            break;
        const std::string action = step.value("action", std::string());
        if (action == "load") {
            if (loaded) {
                session.GetJournal().Record("scenario", "load refused: already loaded");
            }
        } else if (action == "unload") {
            if (loaded) {
                session.GetJournal().Record("FreeData", Hex(addon.freeData()));
                loaded = false;
            }
        } else if (action == "answer dialog") {
            auto& steps = kvhost::GetScript().Dialog(short(step.value("dialog", 0)));
            for (const auto& st : step.value("steps", nlohmann::json::array())) {
                std::string why;
                if (!AddStep(steps, st, why)) {
                    std::cerr << "kvhost: " << why << "\n";
                    status = 1;
                    break;
                }
            }
        } else if (action == "answer alert") {
            kvhost::GetScript().Alert(short(step.value("button", 1)));
        } else if (action == "choose file") {
            std::vector<std::string> paths;
            for (const auto& p : step.value("paths", nlohmann::json::array()))
                if (p.is_string())
                    paths.push_back(p);
            kvhost::GetScript().ChooseFiles(paths);
        } else if (action == "cancel file dialog") {
            kvhost::GetScript().CancelFileDialog();
        } else if (action == "choose folder") {
            kvhost::GetScript().ChooseFolder(step.value("path", std::string()));
        } else if (action == "cancel folder dialog") {
            kvhost::GetScript().CancelFolderDialog();
        } else if (action == "choose colour") {
            const auto rgb = step.value("rgb", nlohmann::json::array({0, 0, 0}));
            auto c = [&](std::size_t i) { return UInt16(rgb.size() > i && rgb[i].is_number() ? rgb[i].get<int>() : 0); };
            kvhost::GetScript().ChooseColor(c(0), c(1), c(2));
        } else if (action == "cancel colour") {
            kvhost::GetScript().CancelColor();
        } else if (action == "press") {
            kvhost::user::Click(short(step.value("dialog", 0)), short(step.value("item", 0)));
        } else if (action == "palette message") {
            const Int32 ref = step.value("reference", 0);
            if (!kvhost::user::PaletteMessage(ref, API_PaletteMessageID(step.value("message", 0))))
                session.GetJournal().Record("scenario", "no palette " + std::to_string(ref));
        } else {
            std::cerr << "kvhost: unknown scenario action \"" << action << "\"\n";
            status = 1;
        }
        if (!scriptFailure.empty())
            break;
    }
    if (loaded)
        session.GetJournal().Record("FreeData", Hex(addon.freeData()));

    if (status == 0 && scriptFailure.empty())
        kvhost::GetScript().Finish();
    if (!scriptFailure.empty()) {
        std::cerr << "kvhost: the scenario failed: " << scriptFailure.substr(0, scriptFailure.find("\njournal:")) << "\n";
        status = 1;
    }

    std::cout << "add-on:      " << envir.addOnInfo.name.ToUTF8() << "\n";
    std::cout << "description: " << envir.addOnInfo.description.ToUTF8() << "\n";
    std::cout << "host release " << release << "\n";
    std::cout << "journal:\n";
    for (const auto& e : session.GetJournal().Entries())
        std::cout << "  " << e.service << (e.detail.empty() ? "" : ": " + e.detail) << "\n";

    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    nlohmann::json project = {{"addon", envir.addOnInfo.name.ToUTF8()}, {"release", release},
                              {"elements", nlohmann::json::array()}};
    const auto projectPath = std::filesystem::path(outDir) / "project.json";
    std::ofstream out(projectPath);
    out << project.dump(2) << "\n";
    out.close();
    if (!out) {
        std::cerr << "kvhost: cannot write " << projectPath << "\n";
        status = 1;
    } else {
        std::cout << "wrote " << projectPath.string() << "\n";
    }
    dlclose(addon.lib);
    return status;
}
