// Plateaus on the planar terrain of the road scenarios, made the way a user makes them: fills
// on the terrain, the plateau dialog scripted and, for a sloped plateau, the direction picked.
#pragma once
#include "Digging.h"
#include "RoadFixtures.h"

#include "../core/CoreFixtures.h"

#include "Mesh.h"
#include "ScriptInput.h"

#include <cmath>
#include <string>
#include <vector>

namespace plateautest {

using namespace roadtest;

constexpr short kPlateauCompact = 32553;
constexpr short kPlateauExtended = 32505;
constexpr short kSlopedBox = 9;
constexpr short kSlopeItem = 11;
constexpr short kLevelItem = 8;
constexpr short kPlateauCompactSwitch = 44;
constexpr short kPlateauExtendedSwitch = 54;
constexpr short kDirectionItem = 13;

// The objects linked as plateaus (entity 7), by their role.
inline RoadObjects Plateaus()
{
    RoadObjects out;
    for (const API_Guid& g : kvhost::AllElements()) {
        API_Element e{};
        e.header.guid = g;
        if (ACAPI_Element_Get(&e) != NoError || e.header.typeID != API_ObjectID)
            continue;
        UserData link;
        if (!link.IsEntity(Entity_Plateau, e.header, false))
            continue;
        const std::string role = Role(g);
        (role == "cut" ? out.cut : role == "fill" ? out.fill : out.result).push_back(g);
    }
    return out;
}

// The outline an object holds, in object coordinates.
inline std::vector<QM_Coord3DLong> Outline(const API_Guid& g)
{
    std::vector<QM_Coord3DLong> out;
    API_ElementMemo memo{};
    EXPECT_EQ(NoError, ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars));
    DiggingLP lp;
    lp.Bind(memo.params);
    QM_List<QM_Coord3DLong> list;
    EXPECT_TRUE(lp.perimetrobase(list, 0));
    lp.Bind(nullptr);
    ACAPI_DisposeElemMemoHdls(&memo);
    for (QM_Long i = 0; i < list.count; ++i)
        out.push_back((*list.handle)[i]);
    return out;
}

// The terrain's surface heights at the points, as the add-on samples them.
inline std::vector<double> TerrainHeights(const API_Guid& terrain, const std::vector<API_Coord>& at)
{
    API_Element mesh = Get(terrain);
    QM_List<QM_Coord3DLong> points;
    for (const API_Coord& p : at)
        points.AddData(QM_Coord3DLong{{p.x, p.y, 0}, 0}, -1);
    Mesh m;
    double low = 0, high = 0;
    // The sampling places and removes its probes: a command of its own.
    EXPECT_EQ(NoError, kvtest::InCommand([&] { return m.HeightsPoly2(mesh, points, low, high) ? NoError : APIERR_GENERAL; }));
    std::vector<double> out;
    for (QM_Long i = 0; i < points.count; ++i)
        out.push_back((*points.handle)[i].coord.z);
    return out;
}

class PlateauScenario : public RoadScenario {
protected:
    void SetUp() override
    {
        RoadScenario::SetUp();
        DiggingCls plateau;
        gMain.diggingData = plateau.data;
    }

    // A rectangle fill from (x0, y0) to (x1, y1), drawn counter-clockwise.
    static API_Guid Rectangle(double x0, double y0, double x1, double y1)
    {
        return coretest::MakeFill({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
    }
};

}  // namespace plateautest
