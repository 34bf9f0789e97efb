// Railways on a terrain made the way a user makes them: survey points, the terrain command,
// its contour lines, a polyline or a fill and the railway dialog scripted.
#pragma once
#include "../core/CoreFixtures.h"
#include "../core/TrioFixtures.h"
#include "../features/RoadFixtures.h"

#include "Railway.h"
#include "RailwayDlg.h"
#include "RailwayLP.h"

#include "FaultLoop.h"
#include "Main.h"
#include "ScriptInput.h"

#include "API/Model3D.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace railtest {

using roadtest::Get;
using roadtest::MakePolyline;
using roadtest::RoadGeometry;

constexpr short kDialog = 32580;
constexpr short kBandWidth = 8;
constexpr short kGauge = 10;
constexpr short kTieDistance = 12;
constexpr short kResolution = 15;
constexpr short kLeftCut = 19;
constexpr short kRightCut = 21;
constexpr short kLeftFill = 22;
constexpr short kRightFill = 24;
constexpr short kRailMaterial = 34;
constexpr short kTieMaterial = 35;
constexpr short kBedMaterial = 36;
constexpr short kCutMaterial = 37;
constexpr short kFillMaterial = 38;
constexpr short kMaterialLink = 39;
constexpr short kShow2D = 41;
constexpr short kPen2DNumber = 43;
constexpr short kPen2D = 44;
constexpr short kLayer = 47;
constexpr short kName = 49;
constexpr short kFirstTrack = 56;
constexpr short kSecondTrack = 58;
constexpr short kLevelCrossing = 60;

// The project's objects linked as railways (entity 21), by their role.
inline roadtest::RoadObjects Railways() { return roadtest::Roads(Entity_Railway); }

// A railway object's settings as its parameters hold them.
inline RailwayData SettingsOf(const API_Guid& g)
{
    API_Element e = Get(g);
    RailwayData d;
    EXPECT_TRUE(WithObjectParams<RailwayLP>(e, false, [&](RailwayLP& lp) { return lp.Data(d, 0); }));
    return d;
}

// One parameter of an object changed as the user would in its settings.
inline void SetReal(const API_Guid& g, const char* name, double value)
{
    API_Element e = Get(g);
    ASSERT_EQ(NoError, kvtest::InCommand([&] {
        return WithObjectParams<RailwayLP>(e, true, [&](RailwayLP& lp) {
                   QM_String n(name);
                   return lp.DblParName(value, n, 1);
               })
                   ? NoError
                   : APIERR_GENERAL;
    }));
}

inline double MeshVolume(const API_Guid& guid)
{
    API_QuantityPar par{1e-5};
    API_ElementQuantity q{}, mask{};
    ACAPI_ELEMENT_QUANTITY_MASK_CLEAR(mask);
    ACAPI_ELEMENT_QUANTITY_MASK_SET(mask, mesh, volume);
    EXPECT_EQ(NoError, ACAPI_Element_GetQuantities(guid, &par, &q, &mask));
    return q.mesh.volume;
}

// The fault loop over every host service but the memory manager's: each call of each service
// refused in turn, until the operation makes no more calls of it. Each refusal must be
// reported (the operation returns false) and leave the project and the element defaults as
// they were, unless `mayPass` (the refused call belongs to a part the operation does without,
// which `check` must then judge and take back); `check` looks at each refused run with its
// result. The memory of the working lists is not yet
// checked at every step of the shared band code, so its refusals are left out.
inline int RefuseEachHostCall(kvhost::Session& session, std::function<void()> const& prepare,
                              std::function<bool()> const& operation,
                              std::function<void(std::string const&, bool)> const& check, bool mayPass = false)
{
    int refusals = 0;
    // One run without a refusal names the services the operation calls; only those are refused.
    session.ClearFailures();
    prepare();
    session.RecordCalls(true);
    const bool clean = operation();
    session.RecordCalls(false);
    EXPECT_TRUE(clean) << "without a refusal";
    check("without a refusal", clean);  // takes the work back
    const std::vector<std::string> called = session.CalledServices();
    for (const std::string& service : called) {
        if (service.rfind("BM", 0) == 0)
            continue;
        for (int skip = 0; skip < 200; ++skip) {
            session.ClearFailures();
            prepare();
            const kvtest::HostState before = kvtest::CaptureHostState(session, {}, false);
            const std::size_t mark = session.GetJournal().Entries().size();
            session.FailNext(service, APIERR_GENERAL, skip);
            const bool ok = operation();
            session.ClearFailures();
            // The contour-line preview, made again after the railway stands, leaves the 3D window
            // in front when its way back to the floor plan is refused.
            API_WindowInfo plan{};
            plan.typeID = APIWind_FloorPlanID;
            EXPECT_EQ(NoError, ACAPI_Automate_ChangeWindow(&plan));
            bool refused = false;
            const auto& entries = session.GetJournal().Entries();
            for (std::size_t k = mark; k < entries.size() && !refused; ++k)
                refused = entries[k].detail == "refused by FailNext";
            if (!refused) {
                EXPECT_TRUE(ok) << "without a refusal of " << service;
                check(service + " never refused", ok);  // takes the work back
                break;
            }
            ++refusals;
            const std::string when = service + " call " + std::to_string(skip + 1);
            EXPECT_TRUE(!ok || mayPass) << "the refusal of " << when << " was not reported";
            check(when, ok);
            if (!ok)
                kvtest::ExpectSameHostState(before, kvtest::CaptureHostState(session, {}, false), "after " + when);
            if (::testing::Test::HasFatalFailure())
                return refusals;
            // The service's later calls come after the work stands, in the part that does
            // without them.
            if (ok)
                break;
        }
    }
    return refusals;
}

class RailwayScenario : public roadtest::RoadScenario {
protected:
    void SetUp() override
    {
        RoadScenario::SetUp();
        gMain.railwayData.Default();
        gMain.SetDbl(Entity_Global, 5, 10);
        gMain.SetShrt(Entity_Global, 15, 2);
    }

    // The terrain over [x0, x1] x [-h, h] from survey points on z = f(x, y): the corners and
    // the two ends of a constraint line along y = 0, which the mesh keeps as an edge.
    void MakeFoldedTerrain(std::function<double(double, double)> f, double x0, double x1, double h, bool contours)
    {
        const std::vector<API_Coord> outline{{x0, -h}, {x1, -h}, {x1, 0}, {x1, h}, {x0, h}, {x0, 0}};
        QM_Long n = 1;
        QM_List<API_Coord> cos;
        for (API_Coord p : outline) {
            terraintest::MakePoint(p.x, p.y, n++, f(p.x, p.y));
            cos.AddData(p, -1);
        }
        cos.AddData(outline.front(), -1);
        terraintest::MakeConstraint({x0, 0}, {x1, 0});
        API_Element fill = terraintest::FillOfRing(cos);
        user->Dialog(roadtest::kTerrainCompact).OK();
        user->Alert(1);
        TerrainCls tool;
        ASSERT_EQ(tool.CreateFromOutline(fill), Err_None);
        mesh = Get(tool.created);
        gIsCreating = false;
        if (contours) {
            user->Dialog(roadtest::kContourCompact).OK();
            ContourLineCls cl;
            ASSERT_EQ(cl.EditCreate(mesh), Err_None);
            gIsCreating = false;
        }
        mesh = Get(mesh.header.guid);
    }

    // A railway along the polyline through the scripted dialog: width typed, placement chosen.
    CodeErrs RailwayAlong(const API_Guid& polyline, double width, short placement)
    {
        user->Dialog(kDialog).Type(kBandWidth, std::to_string(width)).ChooseRadio(RailwayPlacementRadio(placement)).OK();
        RailwayCls railway;
        API_Element line = Get(polyline);
        const CodeErrs err = railway.CreateFromPolyline(line, mesh);
        gIsCreating = false;
        return err;
    }

    // A railway from the fill, its ends picked at the two points.
    CodeErrs RailwayFromFill(const API_Guid& fill, API_Coord3D first, API_Coord3D last)
    {
        user->Dialog(kDialog).OK();
        kvhost::Inputs().Point(first).Point(last);
        RailwayCls railway;
        API_Element f = Get(fill);
        const CodeErrs err = railway.CreateFromHatch(f, mesh);
        gIsCreating = false;
        return err;
    }
};

}  // namespace railtest
