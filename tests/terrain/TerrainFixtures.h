// A session for the survey-point and constraint scenarios: the built-in defaults, the point
// palette closed, and the add-on's event collector installed.
#pragma once
#include "AddonSession.h"
#include "Constraint.h"
#include "Defs.h"
#include "ElementFixtures.h"
#include "Main.h"
#include "Point.h"
#include "Project.h"
#include "QmText.h"
#include "ScriptInput.h"
#include "ScriptedUser.h"
#include "Utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace terraintest {

class TerrainSession : public kvtest::AddonSession {
public:
    TerrainSession()
    {
        gMain = Main();
        gMain.pointData.Default();
        gMain.constraintData.pen = 64;
        gMain.constraintData.lineType = 1;
        gMain.constraintData.layer = 1;
        PointsPlt_Init();
        gIsCreating = false;
    }
    ~TerrainSession()
    {
        gMain = Main();
        PointsPlt_Init();
        gIsCreating = false;
    }
};

struct SurveyPoint {
    API_Guid guid;
    API_Coord pos;
    std::string code;
    QM_Long number;
    double z;
    std::string comment;
    short pen;
    short layer;
};

// The project's survey points in the host's order.
inline std::vector<SurveyPoint> ReadPoints()
{
    std::vector<SurveyPoint> out;
    for (const API_Guid& g : kvhost::AllElements()) {
        API_Element e{};
        e.header.guid = g;
        if (ACAPI_Element_Get(&e) != NoError || e.header.typeID != API_HotspotID)
            continue;
        UserData rec;
        if (!rec.IsEntity(Entity_Point, e.header, false) || !rec.FromEntity(Entity_Point, e.header, false))
            continue;
        out.push_back({g, e.hotspot().pos, kvtest::Utf8(rec.name), rec.number, rec.z, kvtest::Utf8(rec.comment),
                       e.hotspot().pen, e.header.layer});
    }
    return out;
}

struct ConstraintLine {
    API_Guid guid;
    API_Coord begin, end;
    short pen, lineType, layer;
};

inline std::vector<ConstraintLine> ReadLines()
{
    std::vector<ConstraintLine> out;
    for (const API_Guid& g : kvhost::AllElements()) {
        API_Element e{};
        e.header.guid = g;
        if (ACAPI_Element_Get(&e) != NoError || e.header.typeID != API_LineID)
            continue;
        UserData rec;
        if (!rec.IsEntity(Entity_Constraint, e.header, false))
            continue;
        out.push_back({g, e.line().begC, e.line().endC, e.line().linePen, e.line().ltypeInd, e.header.layer});
    }
    return out;
}

// A survey point made as the point input makes it, with the given number and height.
inline API_Guid MakePoint(double x, double y, QM_Long number, double z = 0)
{
    const API_Guid g = kvtest::MakeHotspot(x, y);
    EXPECT_EQ(NoError, ACAPI_Element_AttachObserver(g));
    API_Element e{};
    e.header.guid = g;
    EXPECT_EQ(NoError, ACAPI_Element_Get(&e));
    UserData rec;
    rec.name = kvtest::Qm("Point");
    rec.number = number;
    rec.z = z;
    rec.withNumber = true;
    EXPECT_EQ(NoError, kvtest::InCommand([&] { return rec.LinkEntity(Entity_Point, e.header) ? NoError : APIERR_GENERAL; }));
    return g;
}

// A constraint line between two positions, with its link record and observer.
inline API_Guid MakeConstraint(API_Coord a, API_Coord b)
{
    const API_Guid g = kvtest::MakeLine(a.x, a.y, b.x, b.y);
    EXPECT_EQ(NoError, ACAPI_Element_AttachObserver(g));
    API_Element e{};
    e.header.guid = g;
    EXPECT_EQ(NoError, ACAPI_Element_Get(&e));
    UserData rec;
    EXPECT_EQ(NoError,
              kvtest::InCommand([&] { return rec.LinkEntity(Entity_Constraint, e.header) ? NoError : APIERR_GENERAL; }));
    return g;
}

// A fill on layer 1 along the closed ring; with `outline` it carries the outline link the
// terrain command looks for.
inline API_Element FillOfRing(QM_List<API_Coord> ring, bool outline = true)
{
    HatchData hatch;
    hatch.layer = 1;
    API_Element fill{};
    EXPECT_EQ(NoError, kvtest::InCommand([&] {
        UserData link;
        return CreateHatchSimple(ring, hatch, fill) && (!outline || link.LinkEntity(Entity_Outline, fill.header))
                   ? NoError
                   : APIERR_GENERAL;
    }));
    return fill;
}

// The same around the corners (the ring closed here).
inline API_Element FillAround(std::vector<API_Coord> const& corners, bool outline)
{
    QM_List<API_Coord> ring;
    for (API_Coord p : corners)
        ring.AddData(p, -1);
    ring.AddData(corners[0], -1);
    return FillOfRing(ring, outline);
}

inline API_Coord3D At(double x, double y) { return {x, y, 0}; }

}  // namespace terraintest
