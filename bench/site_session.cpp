// The site session (examples/site-session.json) played through the host as kvhost plays it,
// on valleys of 10^4 and 10^5 survey points (and 10^6 with KV_BENCH_LARGE set), the whole
// valley imported and the outline on its corners: the seconds of each step of the road
// (import, terrain, road, plateau, volumes, save, reopen) and how they grow by ten times
// the points, the terrain step beside CGAL's constrained triangulation of the same points,
// the import beside a plain from_chars parse of the file, and the heap at its peak per point.
#include "API/AddonEntry.h"
#include "API/Elements.h"
#include "Actions.h"
#include "Project.h"
#include "ProjectText.h"
#include "QM_Globals.h"
#include "Scenario.h"
#include "Script.h"
#include "Session.h"
#include "SessionLibrary.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <nlohmann/json.hpp>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Every block of the process counted, the host's handles (malloc) as well as the add-on's
// and the host's objects (operator new), so that the peak is what the session holds.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

std::atomic<long long> gLive{0};
std::atomic<long long> gPeak{0};
// Off while a play only measures time: the count's own work (a size query and atomic
// updates on every block) is no part of the session's.
std::atomic<bool> gCounting{true};

void Added(void* p)
{
    if (!p || !gCounting.load(std::memory_order_relaxed))
        return;
    const long long now = gLive += (long long)malloc_usable_size(p);
    long long peak = gPeak.load();
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
}

void Removed(void* p)
{
    if (p && gCounting.load(std::memory_order_relaxed))
        gLive -= (long long)malloc_usable_size(p);
}

}  // namespace

extern "C" {
void* malloc(size_t n)
{
    void* p = __libc_malloc(n);
    Added(p);
    return p;
}
void* calloc(size_t n, size_t size)
{
    void* p = __libc_calloc(n, size);
    Added(p);
    return p;
}
void* realloc(void* old, size_t n)
{
    Removed(old);
    void* p = __libc_realloc(old, n);
    Added(p ? p : (n == 0 ? nullptr : old));
    return p;
}
void free(void* p)
{
    Removed(p);
    __libc_free(p);
}
void* memalign(size_t align, size_t n)
{
    void* p = __libc_memalign(align, n);
    Added(p);
    return p;
}
void* aligned_alloc(size_t align, size_t n) { return memalign(align, n); }
int posix_memalign(void** out, size_t align, size_t n)
{
    void* p = memalign(align, n);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
}

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The steps of the road, each the actions from its first (StartsStep) up to the next step's
// first.
const char* const kSteps[] = {"import", "outline", "terrain", "contours", "road", "plateau",
                              "volumes", "spots", "save", "reopen", "render"};
constexpr int kStepCount = int(sizeof kSteps / sizeof kSteps[0]);
// The steps whose growth is reported, and their target: n log n from 10^4 to 10^5 points.
const char* const kGrown[] = {"import", "terrain", "road", "plateau", "volumes", "save", "reopen"};
constexpr double kGrowthTarget = 12;
constexpr int kPlays = 2;

// The step an action starts, or -1 when it continues the step before.
int StartsStep(const nlohmann::json& a, int current)
{
    const std::string action = a.value("action", "");
    const short dialog = a.value("dialog", short(0)), item = a.value("item", short(0));
    auto index = [](const char* name) {
        for (int k = 0; k < kStepCount; ++k)
            if (std::strcmp(kSteps[k], name) == 0)
                return k;
        return -1;
    };
    if (action == "menu" && current < 0)
        return index("import");
    if (action == "press" && dialog == 32401 && item == 1)
        return index("outline");
    if (action == "press" && dialog == 32401 && item == 7)
        return index("terrain");
    if (action == "press" && dialog == 32401 && item == 8)
        return index("contours");
    if (action == "press" && dialog == 32400 && item == 3 && current == index("contours"))
        return index("road");
    if (action == "fill" && current == index("road"))
        return index("plateau");
    if (action == "deselect" && current == index("plateau"))
        return index("volumes");
    if (action == "pick point" && current == index("volumes"))
        return index("spots");
    if (action == "save")
        return index("save");
    if (action == "open")
        return index("reopen");
    if (action == "render")
        return index("render");
    return -1;
}

struct Figures {
    long points = 0;      // survey points imported
    double seconds[kStepCount] = {};
    double cgal = 0;      // CGAL's triangulation of the same points and outline
    double fromChars = 0; // a plain parse of the file
    long long importPeak = 0, sessionPeak = 0;  // bytes above what was held before the session
    // Bytes above that held at the end of each step, and at its peak (the first play only).
    long long held[kStepCount] = {}, stepPeak[kStepCount] = {};
    bool ok = false;
};

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The valley of `points` points written by make_valley.py into `dir`.
bool MakeValley(const fs::path& dir, long points)
{
    const std::string cmd = "/usr/bin/python3 '" + (fs::path(KV_SOURCE_DIR) / "examples" / "make_valley.py").string() +
                            "' '" + (dir / "valley.txt").string() + "' --points " + std::to_string(points);
    return std::system(cmd.c_str()) == 0;
}

// The session's scenario with the whole valley imported and the outline on its corners.
bool SessionScenario(kvrunner::Scenario& out, std::vector<int>& stepOf)
{
    nlohmann::json scenario =
        nlohmann::json::parse(ReadAll(fs::path(KV_SOURCE_DIR) / "examples" / "site-session.json"), nullptr, false);
    if (!scenario.is_object() || !scenario["actions"].is_array())
        return false;
    int current = -1;
    bool outlinePoint = true;
    for (auto& a : scenario["actions"]) {
        if (a.value("action", "") == "answer dialog" && a.value("dialog", 0) == 32569)
            for (auto& d : a["steps"]) {
                const int item = d.value("item", 0);
                if (item >= 29 && item <= 32)
                    d["value"] = item == 29 || item == 30 ? 0 : item == 31 ? 480 : 360;
            }
        if (a.value("action", "") == "pick point" && outlinePoint) {
            a["at"] = {0, 0, 0};
            outlinePoint = false;
        }
        if (a.value("action", "") == "pick polygon")
            a["nodes"] = {{480, 0}, {480, 360}, {0, 360}};
        const int starts = StartsStep(a, current);
        // A palette's command runs once the user has answered what it asks, that is when the
        // next command is chosen: that press is the time of the step before.
        const std::string action = a.value("action", "");
        const bool runsTheOneBefore = starts >= 0 && current >= 0 && (action == "press" || action == "menu");
        stepOf.push_back(runsTheOneBefore ? current : starts >= 0 ? starts : current);
        if (starts >= 0)
            current = starts;
    }
    std::string error;
    if (!kvrunner::ReadScenario(scenario.dump(), out, error)) {
        std::fprintf(stderr, "site session: %s\n", error.c_str());
        return false;
    }
    return true;
}

// Seconds of a plain parse of the file's numbers.
double FromChars(const std::string& bytes)
{
    const auto t0 = Clock::now();
    std::vector<double> xyz;
    xyz.reserve(bytes.size() / 8);
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        double v = 0;
        const auto r = std::from_chars(p, end, v);
        if (r.ec == std::errc())
            xyz.push_back(v);
        p = r.ptr == p ? p + 1 : r.ptr;
        while (p < end && (*p == ' ' || *p == '\n'))
            ++p;
    }
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    return xyz.size() % 3 == 0 ? s : -1;
}

// Seconds of CGAL's constrained Delaunay triangulation of the survey points, the outline
// as its constraint.
double Cgal(const std::vector<API_Coord>& points, const std::vector<API_Coord>& outline)
{
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Cdt = CGAL::Constrained_Delaunay_triangulation_2<K, CGAL::Default, CGAL::Exact_predicates_tag>;
    std::vector<K::Point_2> pts;
    pts.reserve(points.size());
    for (const API_Coord& c : points)
        pts.emplace_back(c.x, c.y);
    const auto t0 = Clock::now();
    Cdt cdt;
    cdt.insert(pts.begin(), pts.end());
    for (std::size_t k = 0; k + 1 < outline.size(); ++k)
        cdt.insert_constraint(K::Point_2(outline[k].x, outline[k].y), K::Point_2(outline[k + 1].x, outline[k + 1].y));
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    return cdt.number_of_faces() > 0 ? s : -1;
}

std::vector<API_Coord> SurveyPoints()
{
    std::vector<API_Coord> out;
    GS::Array<API_Guid> guids;
    if (ACAPI_Element_GetElemList(API_HotspotID, &guids) != NoError)
        return out;
    for (UInt32 k = 0; k < guids.GetSize(); ++k) {
        API_Element e{};
        e.header.guid = guids[k];
        if (ACAPI_Element_Get(&e) == NoError)
            out.push_back({e.hotspot().pos.x, e.hotspot().pos.y});
    }
    return out;
}

int Index(const char* name)
{
    for (int k = 0; k < kStepCount; ++k)
        if (std::strcmp(kSteps[k], name) == 0)
            return k;
    return -1;
}

// `until`: the last step played (the runner's end follows).
Figures Play(long points, int until = kStepCount - 1)
{
    Figures f;
    // The process in the name: benchmarks run side by side on a shared machine.
    const fs::path dir = fs::temp_directory_path() /
                         ("kv_site_bench_" + std::to_string(::getpid()) + "_" + std::to_string(points));
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir / "out", ec);
    // A failed play leaves no valley behind either (a project of 10^6 points takes 1.7 GB).
    struct RemoveAtEnd {
        fs::path dir;
        ~RemoveAtEnd()
        {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    } removeAtEnd{dir};
    if (!MakeValley(dir, points)) {
        std::fprintf(stderr, "make_valley.py failed\n");
        return f;
    }
    kvrunner::Scenario scenario;
    std::vector<int> stepOf;
    if (!SessionScenario(scenario, stepOf))
        return f;
    scenario.inputs = {"valley.txt"};
    const std::string bytes = ReadAll(dir / "valley.txt");
    f.fromChars = FromChars(bytes);

    const long long before = gLive.load();
    long long importBefore = -1, sessionPeak = 0;
    gPeak = before;
    {
        kvhost::SessionOptions options;
        options.addonFileName = "KorvanePlus";
        options.journalShownTexts = true;
        kvhost::Session session(options);
        std::string scriptFailure;
        kvhost::GetScript().SetFailureHandler([&](const std::string& m) { scriptFailure = m; });
        QM_ResetGlobals();
        std::string error;
        if (!session.LoadAddonResources(KV_AddonResources(), &error) ||
            !kvhost::lib::InstallAddonLibrary(std::string(KV_SOURCE_DIR) + "/resources/library", &error) ||
            !kvhost::lib::InstallAddonLibrary(std::string(KV_SOURCE_DIR) + "/resources/library/mac", &error) ||
            !kvrunner::StageInputs(scenario, dir.string(), session.Root().string(), error)) {
            std::fprintf(stderr, "the session cannot be set up: %s\n", error.c_str());
            return f;
        }
        API_EnvirParams envir;
        envir.serverInfo.releaseNumber = 22;
        envir.serverInfo.languageCode = GS::UniString("INT");
        if (CheckEnvironment(&envir) == APIAddon_DontRegister || RegisterInterface() != NoError ||
            Initialize() != NoError) {
            std::fprintf(stderr, "the add-on does not start\n");
            return f;
        }
        kvrunner::Stage stage;
        stage.outDir = (dir / "out").string();
        stage.freeData = FreeData;
        stage.loaded = true;
        const int importStep = 0, volumesStep = 6;
        long long peakBeforeStep = 0;
        for (std::size_t k = 0; k < scenario.steps.size(); ++k) {
            const int step = stepOf[k];
            if (step > until)
                break;
            if (step == importStep && importBefore < 0) {
                importBefore = gLive.load();
                gPeak = importBefore;
            }
            // Each step's own peak, the session's running on past it.
            if (step >= 0 && (k == 0 || stepOf[k - 1] != step)) {
                peakBeforeStep = gPeak.load();
                gPeak = gLive.load();
            }
            const auto t0 = Clock::now();
            std::string why;
            if (!kvrunner::PlayStep(stage, scenario.steps[k], why) || !scriptFailure.empty()) {
                std::fprintf(stderr, "%s: %s%s\n", kvrunner::StepPlace(scenario.steps[k]).c_str(), why.c_str(),
                             scriptFailure.substr(0, 2000).c_str());
                return f;
            }
            const double took = std::chrono::duration<double>(Clock::now() - t0).count();
            if (step >= 0)
                f.seconds[step] += took;
            if (std::getenv("KV_BENCH_ACTIONS"))
                std::fprintf(stderr, "  %s: %.3f s, %lld bytes held, %lld at the peak\n",
                             kvrunner::StepPlace(scenario.steps[k]).c_str(), took, gLive.load() - before,
                             gPeak.load() - before);
            const bool lastOfStep = k + 1 == scenario.steps.size() || stepOf[k + 1] != step;
            if (step >= 0 && lastOfStep) {
                f.held[step] = gLive.load() - before;
                f.stepPeak[step] = std::max(f.stepPeak[step], gPeak.load() - before);
                gPeak = std::max(gPeak.load(), peakBeforeStep);
            }
            if (lastOfStep && step == importStep) {
                f.importPeak = gPeak.load() - importBefore;
                sessionPeak = gPeak.load() - before;
                // The reference runs between the steps and its memory is no part of the peak.
                const std::vector<API_Coord> survey = SurveyPoints();
                f.points = long(survey.size());
                f.cgal = Cgal(survey, {{0, 0}, {480, 0}, {480, 360}, {0, 360}, {0, 0}});
                gPeak = gLive.load();
            }
            if (lastOfStep && step == volumesStep)
                f.sessionPeak = std::max(sessionPeak, gPeak.load() - before);
        }
        // The runner's end: the project written as project.json (left out with
        // KV_BENCH_PROFILE set, so that a profile of the steps shows only them).
        if (std::getenv("KV_BENCH_PROFILE")) {
            (void)FreeData();
            kvhost::GetScript().Finish();
            f.ok = scriptFailure.empty();
            return f;
        }
        const auto t0 = Clock::now();
        std::ofstream out(dir / "out" / "project.json");
        (void)kvhost::WriteProjectJson(out, 2, {{"addon", "KorvanePlus"}, {"release", 22}});
        out << "\n";
        out.close();
        std::fprintf(stderr, "project.json: %.3f s\n", std::chrono::duration<double>(Clock::now() - t0).count());
        (void)FreeData();
        kvhost::GetScript().Finish();
        f.ok = scriptFailure.empty();
        if (!f.ok)
            std::fprintf(stderr, "the scenario failed: %s\n", scriptFailure.substr(0, 2000).c_str());
    }
    return f;
}


}  // namespace

int main()
{
    std::vector<long> sizes = {10000, 100000};
    if (std::getenv("KV_BENCH_LARGE"))
        sizes.push_back(1000000);
    // For profiling one size: KV_BENCH_ONLY=100000 plays that valley once, up to the step
    // KV_BENCH_UNTIL names (all of them when unset), and prints no figures.
    if (const char* only = std::getenv("KV_BENCH_ONLY")) {
        // KV_BENCH_PROFILE: for a profiler, the heap is not counted and the project not
        // written at the end.
        gCounting = std::getenv("KV_BENCH_PROFILE") == nullptr;
        const char* until = std::getenv("KV_BENCH_UNTIL");
        const Figures f = Play(std::atol(only), until ? Index(until) : kStepCount - 1);
        std::printf("import %.3f s, from_chars %.3f s, import peak %lld B\n", f.seconds[0], f.fromChars, f.importPeak);
        return f.ok ? 0 : 1;
    }
    std::map<long, Figures> by;
    for (long n : sizes) {
        // The machine is shared: each step's figure is its fastest of the plays. The first
        // play counts the heap, the others only time the steps.
        Figures f;
        for (int play = 0; play < kPlays; ++play) {
            gCounting = play == 0;
            const Figures once = Play(n);
            gCounting = true;
            if (!once.ok) {
                std::fprintf(stderr, "the site session failed on %ld points\n", n);
                return 1;
            }
            if (play == 0) {
                f = once;
                continue;
            }
            for (int k = 0; k < kStepCount; ++k)
                f.seconds[k] = std::min(f.seconds[k], once.seconds[k]);
            f.cgal = std::min(f.cgal, once.cgal);
            f.fromChars = std::min(f.fromChars, once.fromChars);
        }
        std::printf("valley of %ld points, %ld imported:", n, f.points);
        for (int k = 0; k < kStepCount; ++k)
            std::printf(" %s %.3f s%s", kSteps[k], f.seconds[k], k + 1 < kStepCount ? "," : "\n");
        std::printf("  CGAL %.3f s, from_chars %.3f s, import peak %lld B, session peak %lld B\n", f.cgal,
                    f.fromChars, f.importPeak, f.sessionPeak);
        std::printf("  heap bytes per point, held after each step / at its peak:");
        for (int k = 0; k < kStepCount; ++k)
            std::printf(" %s %.0f/%.0f%s", kSteps[k], double(f.held[k]) / double(std::max(f.points, 1L)),
                        double(f.stepPeak[k]) / double(std::max(f.points, 1L)), k + 1 < kStepCount ? "," : "\n");
        std::fflush(stdout);
        by[n] = f;
    }
    bool met = true;
    const Figures &small = by[10000], &large = by[100000];
    for (const char* name : kGrown) {
        const int k = Index(name);
        const double growth = large.seconds[k] / std::max(small.seconds[k], 1e-9);
        std::printf("figure site_%s_growth_1e5_vs_1e4: %.2f\n", name, growth);
        met = met && growth <= kGrowthTarget;
    }
    const double vsCgal = large.cgal / large.seconds[Index("terrain")];
    const double importBytes = double(large.importPeak) / double(large.points);
    const double sessionBytes = double(large.sessionPeak) / double(large.points);
    const double vsFromChars = large.fromChars / large.seconds[Index("import")];
    std::printf("figure site_terrain_vs_cgal_cdt_100000: %.3f\n", vsCgal);
    std::printf("figure site_import_peak_bytes_per_point_100000: %.0f\n", importBytes);
    std::printf("figure site_peak_bytes_per_point_100000: %.0f\n", sessionBytes);
    std::printf("figure site_import_vs_from_chars_100000: %.3f\n", vsFromChars);
    if (by.count(1000000)) {
        const Figures& huge = by[1000000];
        for (const char* name : kGrown) {
            const int k = Index(name);
            std::printf("figure site_%s_growth_1e6_vs_1e5: %.2f\n", name,
                        huge.seconds[k] / std::max(large.seconds[k], 1e-9));
        }
        std::printf("figure site_peak_bytes_per_point_1000000: %.0f\n",
                    double(huge.sessionPeak) / double(huge.points));
    }
    met = met && vsCgal >= 0.25 && importBytes <= 800 && sessionBytes <= 1500 && vsFromChars >= 0.1;
    std::printf("targets %s\n", met ? "met" : "not met");
    return 0;
}
