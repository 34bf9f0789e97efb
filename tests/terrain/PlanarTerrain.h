// Terrains made by the create command over a rectangle of survey points lying on the plane
// z = a x + b y + c, for the tools that work on a finished terrain.
#pragma once
#include "Terrain.h"
#include "TerrainFixtures.h"
#include "Utils.h"

#include "QM_Params.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace terraintest {

struct Plane {
    double a = 0, b = 0, c = 0;
    double At(double x, double y) const { return a * x + b * y + c; }
};

inline API_Element GetElement(API_Guid g)
{
    API_Element e{};
    e.header.guid = g;
    EXPECT_EQ(NoError, ACAPI_Element_Get(&e));
    return e;
}

// The terrain over [x0, x1] x [y0, y1]; its survey points are numbered from `firstNumber`.
inline API_Element MakePlanarTerrain(kvtest::ScriptedUser& user, Plane plane, double x0, double y0, double x1,
                                     double y1, QM_Long firstNumber = 1)
{
    const std::vector<API_Coord> corners{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    QM_Long n = firstNumber;
    for (API_Coord p : corners)
        MakePoint(p.x, p.y, n++, plane.At(p.x, p.y));
    API_Element fill = FillAround(corners, true);
    user->Dialog(32547).OK();
    user->Alert(1);
    TerrainCls tool;
    EXPECT_EQ(tool.CreateFromOutline(fill), Err_None);
    gIsCreating = false;  // the host's event batch has ended
    return GetElement(tool.created);
}

// The project's objects linked as `kind`, in the host's order.
inline std::vector<API_Guid> ObjectsOf(Entities kind)
{
    std::vector<API_Guid> out;
    for (const API_Guid& g : kvhost::AllElements()) {
        API_Element e{};
        e.header.guid = g;
        if (ACAPI_Element_Get(&e) != NoError || e.header.typeID != API_ObjectID)
            continue;
        UserData link;
        if (link.IsEntity(kind, e.header, false))
            out.push_back(g);
    }
    return out;
}

// A simple number parameter of an object.
inline double RealParam(API_Guid g, const char* name)
{
    API_ElementMemo memo{};
    EXPECT_EQ(NoError, ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars));
    QM_Params p;
    p.Bind(memo.params);
    const double v = p.GetRealParam(name);
    p.Bind(nullptr);
    ACAPI_DisposeElemMemoHdls(&memo);
    return v;
}

}  // namespace terraintest
