// Contour lines: the host's stand-in contouring of 10^5 and 10^6 terrain triangles at 100
// levels against gdal_contour on a grid of as many cells of the same surface and levels; and
// the terrain create command on 10^5 survey points and 10^3 constraint lines, up to the
// triangulated model, against CGAL's plain constrained triangulation of the same input.
#include "API/AddonEntry.h"
#include "API/Database.h"
#include "API/HostErrors.h"
#include "API/Notify.h"
#include "ContourDrawing.h"
#include "Mesh.h"
#include "Main.h"
#include "QM_Globals.h"
#include "Script.h"
#include "Session.h"
#include "SessionLibrary.h"
#include "Terrain.h"
#include "Utils.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kLevels = 100;
constexpr int kRepetitions = 3;
constexpr double kContourTarget = 0.5;
constexpr double kCreateTarget = 0.1;

double Surface(double x, double y) { return 50 + 20 * std::sin(x / 37.0) * std::cos(y / 23.0) + 0.05 * x; }

// The fastest of a few runs, in seconds: the machine is shared.
double Fastest(std::function<void()> const& run)
{
    double best = 1e300;
    for (int r = 0; r < kRepetitions; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// A square grid of `cells` cells (side s), two triangles a cell.
int Side(long cells) { return int(std::lround(std::sqrt(double(cells)))); }

std::vector<kvhost::ContourTriangle> GridTriangles(int side)
{
    std::vector<kvhost::ContourTriangle> tris;
    tris.reserve(std::size_t(side) * std::size_t(side) * 2);
    auto at = [](int i, int j) { return API_Coord3D{double(i), double(j), Surface(i, j)}; };
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j) {
            tris.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            tris.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return tris;
}

void Levels(double& low, double& step)
{
    low = 30.5;
    step = 40.0 / kLevels;
}

double OurContouring(std::vector<kvhost::ContourTriangle> const& tris)
{
    double low = 0, step = 0;
    Levels(low, step);
    return Fastest([&] {
        std::size_t lines = 0;
        for (int k = 0; k < kLevels; ++k) {
            std::vector<std::vector<API_Coord>> out;
            kvhost::ContourPolylines(tris, low + k * step, out);
            lines += out.size();
        }
        if (lines == 0)
            std::printf("no contour lines\n");
    });
}

// gdal_contour on an ASCII grid of side x side cells (nodes at the cell centres); negative
// when it cannot run.
double GdalContouring(int side)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kv_contour_bench";
    std::filesystem::create_directories(dir);
    const std::filesystem::path grid = dir / "grid.asc";
    {
        std::ofstream f(grid);
        f << "ncols " << side << "\nnrows " << side << "\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
        char buf[32];
        for (int r = side - 1; r >= 0; --r) {
            for (int c = 0; c < side; ++c) {
                std::snprintf(buf, sizeof buf, "%.6f ", Surface(c + 0.5, r + 0.5));
                f << buf;
            }
            f << "\n";
        }
    }
    double low = 0, step = 0;
    Levels(low, step);
    char cmd[512];
    const std::filesystem::path out = dir / "lines.csv";
    std::snprintf(cmd, sizeof cmd, "gdal_contour -q -off %.6f -i %.6f -f CSV '%s' '%s' >/dev/null 2>&1", low, step,
                  grid.c_str(), out.c_str());
    bool failed = false;
    const double t = Fastest([&] {
        std::filesystem::remove(out);
        if (std::system(cmd) != 0)
            failed = true;
    });
    std::filesystem::remove_all(dir);
    return failed ? -1 : t;
}

// The survey: points on a jittered square grid over 1000 x 1000, the corners exact; constraint
// lines join horizontal neighbours in scattered rows, so that none crosses another.
struct Survey {
    std::vector<API_Coord3D> points;
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    int side = 0;
};

Survey MakeSurvey(long n, long lines)
{
    Survey s;
    s.side = Side(n);
    const double cell = 1000.0 / (s.side - 1);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jitter(-0.3 * cell, 0.3 * cell);
    for (int i = 0; i < s.side; ++i)
        for (int j = 0; j < s.side; ++j) {
            const bool edge = i == 0 || j == 0 || i == s.side - 1 || j == s.side - 1;
            const double x = i * cell + (edge ? 0 : jitter(rng)), y = j * cell + (edge ? 0 : jitter(rng));
            s.points.push_back({x, y, Surface(x, y)});
        }
    std::uniform_int_distribution<int> pick(1, s.side - 3);
    for (long k = 0; k < lines; ++k) {
        const int i = pick(rng), j = pick(rng);
        s.lines.push_back({std::size_t(i) * s.side + j, std::size_t(i + 1) * s.side + j});
    }
    return s;
}

double CgalCdt(Survey const& s)
{
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    using CDT = CGAL::Constrained_Delaunay_triangulation_2<K>;
    return Fastest([&] {
        CDT cdt;
        std::vector<K::Point_2> pts;
        pts.reserve(s.points.size());
        for (API_Coord3D const& p : s.points)
            pts.emplace_back(p.x, p.y);
        cdt.insert(pts.begin(), pts.end());
        for (auto const& l : s.lines)
            cdt.insert_constraint(pts[l.first], pts[l.second]);
        if (cdt.number_of_faces() == 0)
            std::printf("no faces\n");
    });
}

// The create command and the model read back, once: the project is made for it.
double OurCreate(Survey const& s)
{
    kvhost::SessionOptions options;
    options.addonFileName = "KorvanePlus";
    kvhost::Session session(options);
    QM_ResetGlobals();
    std::string error;
    if (!session.LoadAddonResources(KV_AddonResources(), &error) ||
        !kvhost::lib::InstallAddonLibrary(std::string(KV_SOURCE_DIR) + "/resources/library", &error) ||
        !kvhost::lib::InstallAddonLibrary(std::string(KV_SOURCE_DIR) + "/resources/library/mac", &error))
        return -1;
    gMain.terrainData = TerrainCls().data;
    const auto body = [&] {
        for (std::size_t i = 0; i < s.points.size(); ++i) {
            API_Element e{};
            e.header.typeID = API_HotspotID;
            if (ACAPI_Element_GetDefaults(&e, nullptr) != NoError)
                return APIERR_GENERAL;
            e.hotspot().pos = {s.points[i].x, s.points[i].y};
            if (ACAPI_Element_Create(&e, nullptr) != NoError)
                return APIERR_GENERAL;
            UserData rec;
            rec.number = QM_Long(i + 1);
            rec.z = s.points[i].z;
            rec.withNumber = true;
            if (!rec.LinkEntity(Entity_Point, e.header))
                return APIERR_GENERAL;
        }
        for (auto const& l : s.lines) {
            API_Element e{};
            e.header.typeID = API_LineID;
            if (ACAPI_Element_GetDefaults(&e, nullptr) != NoError)
                return APIERR_GENERAL;
            e.line().begC = {s.points[l.first].x, s.points[l.first].y};
            e.line().endC = {s.points[l.second].x, s.points[l.second].y};
            UserData rec;
            if (ACAPI_Element_Create(&e, nullptr) != NoError || !rec.LinkEntity(Entity_Constraint, e.header))
                return APIERR_GENERAL;
        }
        return NoError;
    };
    if (ACAPI_CallUndoableCommand(GS::UniString("Survey"), body) != NoError)
        return -1;
    const double top = 1000;
    QM_List<API_Coord> cos;
    for (API_Coord p : std::vector<API_Coord>{{0, 0}, {top, 0}, {top, top}, {0, top}, {0, 0}})
        cos.AddData(p, -1);
    HatchData hatch;
    hatch.layer = 1;
    API_Element fill{};
    const auto outline = [&] {
        UserData link;
        return CreateHatchSimple(cos, hatch, fill) && link.LinkEntity(Entity_Outline, fill.header) ? NoError
                                                                                                    : APIERR_GENERAL;
    };
    if (ACAPI_CallUndoableCommand(GS::UniString("Outline"), outline) != NoError)
        return -1;
    kvhost::GetScript().Dialog(32547).OK();
    kvhost::GetScript().Alert(1);
    const auto t0 = std::chrono::steady_clock::now();
    TerrainCls tool;
    if (tool.CreateFromOutline(fill) != Err_None)
        return -1;
    API_Element mesh{};
    mesh.header.guid = tool.created;
    Mesh reader;
    QM_List<API_Coord3D> vertices;
    if (ACAPI_Element_Get(&mesh) != NoError || !reader.GetVertexes(mesh, vertices) || vertices.count == 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main()
{
    int status = 0;
    for (long triangles : {100000L, 1000000L}) {
        const long cells = triangles;
        // Our triangles: a grid of triangles/2 cells. gdal: a grid of as many cells as we have triangles.
        const std::vector<kvhost::ContourTriangle> tris = GridTriangles(Side(triangles / 2));
        const double ours = OurContouring(tris);
        const double gdal = GdalContouring(Side(cells));
        std::printf("figure contour_triangles_per_second_%ld: %.0f\n", triangles, double(tris.size()) * kLevels / ours);
        if (gdal < 0) {
            std::printf("figure contour_ratio_vs_gdal_%ld: unavailable (gdal_contour did not run)\n", cells);
            status = 1;
            continue;
        }
        const double ratio = gdal / ours;
        std::printf("figure contour_ratio_vs_gdal_%ld: %.3f (target at least %.1f)\n", cells, ratio, kContourTarget);
        if (ratio < kContourTarget)
            status = 2;
    }
    const Survey survey = MakeSurvey(100000, 1000);
    const double cgal = CgalCdt(survey);
    const double ours = OurCreate(survey);
    if (ours < 0) {
        std::printf("figure terrain_create_vs_cgal_cdt_100000: unavailable (the create command failed)\n");
        return 1;
    }
    const double ratio = cgal / ours;
    std::printf("figure terrain_create_seconds_100000: %.3f\n", ours);
    std::printf("figure terrain_create_vs_cgal_cdt_100000: %.3f (target at least %.1f)\n", ratio, kCreateTarget);
    return ratio < kCreateTarget ? 2 : status;
}
