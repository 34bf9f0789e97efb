// kvhost: loads an add-on plug-in into a fresh host session, calls its entry
// points in the host's order, plays a scenario of user actions and writes the
// project it ends with.
#include "API/AddonEntry.h"
#include "API/HostErrors.h"
#include "Session.h"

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
    "usage: kvhost --addon PATH [--scenario FILE] [--out DIR] [--release N]\n"
    "\n"
    "Loads the add-on plug-in at PATH into a fresh host session and calls its\n"
    "entry points in the host's order (CheckEnvironment, RegisterInterface,\n"
    "Initialize). Then plays the scenario: a JSON object whose \"actions\" array\n"
    "lists user actions, each an object with an \"action\" name:\n"
    "  {\"action\": \"load\"}     (implicit at start; loading twice is refused)\n"
    "  {\"action\": \"unload\"}   calls FreeData\n"
    "Without a scenario the add-on is loaded and unloaded. FreeData is called at\n"
    "the end if the scenario did not unload. Prints a report and writes\n"
    "project.json into DIR (default: the current folder).\n"
    "--release N sets the host release (default: 22, or the scenario's \"release\").\n";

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

std::string Hex(GSErrCode code)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(code));
    return buf;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string addonPath, scenarioPath, outDir = ".";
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
    if (addon.resources && !session.LoadAddonResources(addon.resources(), &error)) {
        std::cerr << "kvhost: the add-on's resources are invalid: " << error << "\n";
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
        } else {
            std::cerr << "kvhost: unknown scenario action \"" << action << "\"\n";
            status = 1;
        }
    }
    if (loaded)
        session.GetJournal().Record("FreeData", Hex(addon.freeData()));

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
