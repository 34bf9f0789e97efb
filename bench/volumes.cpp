// The volumes command on terrains of 10^4 and 10^5 triangles carrying 10, 50 and 100
// operators (plateaus, two operators each): the time of the whole command per operator. Taking
// the operators away latest first must find each shorter chain of operations already made, so
// the total grows at most linearly in the operators, and the terrain's own size enters as the
// cost of building and measuring it (n log n at most).
#include "API/AddonEntry.h"
#include "API/Database.h"
#include "API/HostErrors.h"
#include "Digging.h"
#include "Main.h"
#include "QM_Globals.h"
#include "Script.h"
#include "Session.h"
#include "SessionLibrary.h"
#include "Utils.h"
#include "model3d/ElementModels.h"

#include "BenchMeshes.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kRepetitions = 3;
constexpr double kOperatorGrowthTarget = 1.5;
constexpr double kTriangleGrowthTarget = 12.5;
constexpr short kPlateauDialog = 32553;
constexpr double kPlateauSide = 20;

double Fastest(std::function<bool()> const& run)
{
    double best = 1e300;
    for (int r = 0; r < kRepetitions; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!run())
            return -1;
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// Seconds per operator of the command; negative when the set-up or the command failed. A
// command that applies an operation more than once per operator has rebuilt models.
double PerOperator(long triangles, int operators)
{
    kvhost::SessionOptions options;
    options.addonFileName = "KorvanePlus";
    kvhost::Session session(options);
    QM_ResetGlobals();
    gMain = Main();
    std::string error;
    if (!session.LoadAddonResources(KV_AddonResources(), &error) ||
        !kvhost::lib::InstallAddonLibrary(std::string(KV_SOURCE_DIR) + "/resources/library", &error) ||
        !kvhost::lib::InstallAddonLibrary(std::string(KV_SOURCE_DIR) + "/resources/library/mac", &error)) {
        std::fprintf(stderr, "the add-on cannot be set up: %s\n", error.c_str());
        return -1;
    }
    // A triangulation of n points has about 2n triangles.
    API_Element mesh{};
    if (benchmesh::CreateMesh(benchmesh::MakeMesh(int(triangles / 2), 29), mesh) != NoError ||
        benchmesh::Command([&] {
            UserData link;
            return link.LinkEntity(Entity_Terrain, mesh.header) ? NoError : APIERR_GENERAL;
        }) != NoError) {
        std::fprintf(stderr, "the terrain cannot be made\n");
        return -1;
    }
    // The plateaus on a grid over the site, at the ground's height at their centres.
    QM_List<API_Element> fills;
    HatchData hatch;
    hatch.layer = 1;
    const int plateaus = operators / 2;
    for (int k = 0; k < plateaus; ++k) {
        const double x = 50 + (k % 10) * 90, y = 50 + (k / 10) * 90;
        QM_List<API_Coord> cos;
        for (API_Coord p : std::vector<API_Coord>{{x, y},
                                                  {x + kPlateauSide, y},
                                                  {x + kPlateauSide, y + kPlateauSide},
                                                  {x, y + kPlateauSide},
                                                  {x, y}})
            cos.AddData(p, -1);
        API_Element fill{};
        if (benchmesh::Command([&] { return CreateHatchSimple(cos, hatch, fill) ? NoError : APIERR_GENERAL; }) !=
            NoError)
            return -1;
        fills.AddData(fill, -1);
    }
    DiggingCls defaults;
    gMain.diggingData = defaults.data;
    gMain.diggingData.level = benchmesh::Ground(500, 500);
    kvhost::GetScript().Dialog(kPlateauDialog).OK();
    DiggingCls plateau;
    if (ACAPI_Element_Get(&mesh) != NoError || plateau.CreateFromHatches(fills, mesh) != Err_None) {
        std::fprintf(stderr, "the plateaus cannot be made\n");
        return -1;
    }
    gIsCreating = false;
    GS::Array<API_Guid> linked;
    if (ACAPI_Element_SolidLink_GetOperators(mesh.header.guid, &linked) != NoError ||
        linked.GetSize() != UInt32(operators)) {
        std::fprintf(stderr, "the terrain carries %u operators, not %d\n", linked.GetSize(), operators);
        return -1;
    }
    gMain.Calculation();  // the contour-line object made once, as the user has it
    gIsCreating = false;
    bool rebuilt = false;
    const double seconds = Fastest([&] {
        const std::size_t applied = kvhost::model3d::Models().evaluator.Evaluations();
        gMain.Calculation();
        gIsCreating = false;
        rebuilt = rebuilt || kvhost::model3d::Models().evaluator.Evaluations() - applied > std::size_t(operators);
        return !kvhost::script::HasFailed();
    });
    if (seconds < 0 || rebuilt) {
        std::fprintf(stderr, "%ld triangles, %d operators: %s\n", triangles, operators,
                     rebuilt ? "models rebuilt from scratch" : "the command failed");
        return -1;
    }
    std::printf("%ld triangles, %d operators: %.4f s, %.5f s per operator\n", triangles, operators, seconds,
                seconds / operators);
    return seconds / operators;
}

}  // namespace

int main()
{
    std::map<std::pair<long, int>, double> perOp;
    for (long triangles : {10000L, 100000L})
        for (int operators : {10, 50, 100}) {
            const double t = PerOperator(triangles, operators);
            if (t < 0)
                return 1;
            perOp[{triangles, operators}] = t;
        }
    int status = 0;
    for (long triangles : {10000L, 100000L}) {
        const double growth = perOp[{triangles, 100}] / perOp[{triangles, 10}];
        std::printf("figure volumes_op_growth_%ld: %.3f (target at most %.1f)\n", triangles, growth,
                    kOperatorGrowthTarget);
        if (growth > kOperatorGrowthTarget)
            status = 2;
    }
    for (int operators : {10, 50, 100}) {
        const double growth = perOp[{100000L, operators}] / perOp[{10000L, operators}];
        std::printf("figure volumes_tri_growth_%d: %.3f (target at most %.1f)\n", operators, growth,
                    kTriangleGrowthTarget);
        if (growth > kTriangleGrowthTarget)
            status = 2;
    }
    return status;
}
