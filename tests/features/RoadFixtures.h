// Roads on a planar terrain made the way a user makes them: survey points, the terrain
// command, its contour lines, a polyline and the road dialog scripted.
#pragma once
#include "CollectorProbe.h"
#include "ContourLine.h"
#include "DialogsRoad.h"
#include "Road.h"
#include "Terrain.h"

#include "../terrain/TerrainFixtures.h"
#include "Utils.h"

#include "ObjectLP.h"
#include "QM_Params.h"

#include "API/HostErrors.h"
#include "API/Model3D.h"
#include "Journal.h"
#include "ModelReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace roadtest {

constexpr short kRoadCompact = 32554;
constexpr short kRoadExtended = 32504;
constexpr short kCompactSwitch = 44;
constexpr short kExtendedSwitch = 55;
constexpr short kWidthItem = 8;
constexpr short kTerrainCompact = 32547;
constexpr short kContourCompact = 32549;

struct Plane {
    double a, b, c;
    double operator()(double x, double y) const { return a * x + b * y + c; }
};
// The terrain of every road scenario: over [-5, 15] x [-10, 10].
constexpr Plane kPlane{0.2, 0.1, 10};

inline API_Element Get(API_Guid g)
{
    API_Element e{};
    e.header.guid = g;
    EXPECT_EQ(NoError, ACAPI_Element_Get(&e));
    return e;
}

inline API_Guid MakePolyline(const std::vector<API_Coord>& pts, const std::vector<API_PolyArc>& arcs = {})
{
    API_Element e = kvtest::DefaultOf(API_PolyLineID);
    std::vector<API_Coord> coords{{0, 0}};
    coords.insert(coords.end(), pts.begin(), pts.end());
    e.polyLine().poly = {Int32(pts.size()), 1, Int32(arcs.size())};
    API_ElementMemo memo{};
    memo.coords = kvtest::HandleOf(coords);
    memo.pends = kvtest::HandleOf<Int32>({0, Int32(pts.size())});
    if (!arcs.empty())
        memo.parcs = kvtest::HandleOf(arcs);
    const API_Guid g = kvtest::Make(e, &memo);
    EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
    return g;
}

// The objects linked as roads (entity 6), by their role.
struct RoadObjects {
    std::vector<API_Guid> cut, fill, result;
};

inline std::string Role(const API_Guid& g)
{
    API_ElementMemo memo{};
    EXPECT_EQ(NoError, ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars));
    QM_Params p;
    p.Bind(memo.params);
    const std::string v = kvtest::Utf8(p.GetTextParam(QM_String("operatore")));
    ACAPI_DisposeElemMemoHdls(&memo);
    return v;
}

// The project's objects linked as features of `kind` (roads by default), by their role.
inline RoadObjects Roads(Entities kind = Entity_Road)
{
    RoadObjects out;
    for (const API_Guid& g : kvhost::AllElements()) {
        API_Element e{};
        e.header.guid = g;
        if (ACAPI_Element_Get(&e) != NoError || e.header.typeID != API_ObjectID)
            continue;
        UserData link;
        if (!link.IsEntity(kind, e.header, false))
            continue;
        const std::string role = Role(g);
        (role == "cut" ? out.cut : role == "fill" ? out.fill : out.result).push_back(g);
    }
    return out;
}

// What a road object carries: both perimeters and both sampled edges, in plan coordinates.
struct RoadGeometry {
    std::vector<QM_Coord3DLong> left, right;
    std::vector<API_Coord3D> leftSamples, rightSamples;
};

inline RoadGeometry GeometryOf(const API_Guid& g, bool planFrame = true)
{
    RoadGeometry out;
    const API_Element e = Get(g);
    API_ElementMemo memo{};
    EXPECT_EQ(NoError, ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars));
    RoadLP lp;
    lp.Bind(memo.params);
    QM_List<QM_Coord3DLong> l, r;
    QM_List<API_Coord3D> ls, rs;
    EXPECT_TRUE(lp.perimetrobaseSX(l, 0));
    EXPECT_TRUE(lp.perimetrobaseDX(r, 0));
    EXPECT_TRUE(lp.roadSX(ls, 0));
    EXPECT_TRUE(lp.roadDX(rs, 0));
    lp.Bind(nullptr);
    ACAPI_DisposeElemMemoHdls(&memo);
    auto plan = [&](API_Coord3D p) { return planFrame ? RoadToPlan(e.object(), p) : p; };
    for (QM_Long i = 0; i < l.count; ++i)
        out.left.push_back({plan((*l.handle)[i].coord), (*l.handle)[i].status});
    for (QM_Long i = 0; i < r.count; ++i)
        out.right.push_back({plan((*r.handle)[i].coord), (*r.handle)[i].status});
    for (QM_Long i = 0; i < ls.count; ++i)
        out.leftSamples.push_back(plan((*ls.handle)[i]));
    for (QM_Long i = 0; i < rs.count; ++i)
        out.rightSamples.push_back(plan((*rs.handle)[i]));
    return out;
}

inline double Real(const API_Guid& g, const char* name)
{
    API_ElementMemo memo{};
    EXPECT_EQ(NoError, ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars));
    QM_Params p;
    p.Bind(memo.params);
    const double v = p.GetRealParam(name);
    ACAPI_DisposeElemMemoHdls(&memo);
    return v;
}

inline std::vector<API_Guid> ContourObjects()
{
    std::vector<API_Guid> out;
    for (const API_Guid& g : kvhost::AllElements()) {
        API_Element e{};
        e.header.guid = g;
        if (ACAPI_Element_Get(&e) != NoError || e.header.typeID != API_ObjectID)
            continue;
        UserData link;
        if (link.IsEntity(Entity_ContourLine, e.header, false))
            out.push_back(g);
    }
    return out;
}

// After a command refused because the terrain's model with its new operators cannot be
// computed: the host said why, no operator stays linked and the terrain has its model again.
inline void ExpectTerrainModelKept(const API_Guid& terrain, kvhost::Session& session)
{
    bool said = false;
    for (const kvhost::JournalEntry& e : session.GetJournal().Entries())
        said = said || e.detail.find("cannot be computed: an operation on it fails") != std::string::npos;
    EXPECT_TRUE(said) << session.GetJournal().Text();
    GS::Array<API_Guid> operators;
    (void)ACAPI_Element_SolidLink_GetOperators(terrain, &operators);
    EXPECT_EQ(operators.GetSize(), 0u);
    API_Elem_Head head{};
    head.guid = terrain;
    API_ElemInfo3D info{};
    EXPECT_EQ(ACAPI_Element_Get3DInfo(head, &info), NoError);
}

class RoadScenario : public testing::Test {
protected:
    terraintest::TerrainSession session;
    kvtest::ScriptedUser user;
    API_Element mesh{};

    void SetUp() override
    {
        kvhost::SetStories({{0, 0.0, "Ground"}}, 0);
        TerrainCls fresh;
        gMain.terrainData = fresh.data;
        gMain.contourLineData.interval = 1;
        gMain.contourLineData.show2D = 1;
        gMain.contourLineData.pen = 5;
        gMain.contourLineData.mainPeriod = 5;
        gMain.contourLineData.layer = 1;
        gMain.contourLineData.lineType = 1;
        RoadCls road;
        gMain.roadData = road.data;
        gMain.SetDbl(Entity_Global, 5, 6);
        gMain.SetShrt(Entity_Global, 14, 2);
    }

    // The planar terrain from its four corner points, with its contour lines when asked.
    void MakeTerrain(bool contours, Plane plane = kPlane)
    {
        QM_List<API_Coord> cos;
        QM_Long n = 1;
        for (API_Coord p : std::vector<API_Coord>{{-5, -10}, {15, -10}, {15, 10}, {-5, 10}}) {
            terraintest::MakePoint(p.x, p.y, n++, plane(p.x, p.y));
            cos.AddData(p, -1);
        }
        cos.AddData(API_Coord{-5, -10}, -1);
        TerrainOnRing(cos);
        if (contours) {
            user->Dialog(kContourCompact).OK();
            ContourLineCls cl;
            ASSERT_EQ(cl.EditCreate(mesh), Err_None);
            gIsCreating = false;
        }
        mesh = Get(mesh.header.guid);
    }

    // The terrain command on the outline `ring` (closed) over the survey points made before.
    void TerrainOnRing(const QM_List<API_Coord>& ring)
    {
        API_Element fill = terraintest::FillOfRing(ring);
        user->Dialog(kTerrainCompact).OK();
        user->Alert(1);
        TerrainCls tool;
        ASSERT_EQ(tool.CreateFromOutline(fill), Err_None);
        mesh = Get(tool.created);
        gIsCreating = false;
    }

    // The user raises the terrain's level by `by`.
    void RaiseTerrain(double by)
    {
        API_Element raised = Get(mesh.header.guid), mask{};
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, level);
        raised.mesh().level += by;
        ASSERT_EQ(NoError, kvtest::InCommand([&] { return ACAPI_Element_Change(&raised, &mask, nullptr, 0, true); }));
    }

    // A road along the polyline through the scripted dialog: width typed, placement chosen,
    // a switch to the extended layout and back, OK.
    CodeErrs RoadAlong(const API_Guid& polyline, double width, short placement)
    {
        kvhost::DialogSteps& compact =
            user->Dialog(kRoadCompact).Type(kWidthItem, std::to_string(width)).ChooseRadio(RoadSideRadio(placement));
        if (kv::kCompactDialogsOnly) {
            compact.OK();  // the Windows layouts have no switch
        } else {
            compact.Switch(kCompactSwitch);
            user->Dialog(kRoadExtended).ExpectReal(kWidthItem, width).Switch(kExtendedSwitch);
            user->Dialog(kRoadCompact).ExpectReal(kWidthItem, width).ExpectChecked(RoadSideRadio(placement), true).OK();
        }
        RoadCls road;
        API_Element line = Get(polyline);
        kvtest::CollectorProbe probe;
        const CodeErrs err = road.CreateFromPolyline(line, mesh);
        // Raised for the event batch of the new objects only when they were made.
        EXPECT_EQ(probe.Batches() > 0 && probe.First().creating, err == Err_None);
        gIsCreating = false;
        return err;
    }
};

}  // namespace roadtest
