// Terrains and the objects standing on them, placed by the tests as the shipped parts with
// their link records, and the terrain step of the event collector as the test sees it.
#pragma once
#include "../core/TrioFixtures.h"
#include "CollectorProbe.h"
#include "ObjectRSW.h"
#include "Terrain.h"
#include "TerrainNotify.h"

#include "API/Model3D.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace notifytest {

using coretest::Read;
using coretest::Within;

// A square terrain mesh of side 10 at (x0, y0), flat at height z, linked as a new terrain is.
inline API_Guid MakeTerrain(double x0, double y0 = 0, double z = 0, double skirtLevel = 2)
{
    API_Element e = kvtest::DefaultOf(API_MeshID);
    const std::vector<API_Coord> coords{{0, 0}, {x0, y0}, {x0 + 10, y0}, {x0 + 10, y0 + 10}, {x0, y0 + 10}, {x0, y0}};
    e.mesh().poly = {5, 1, 0};
    e.mesh().levelLines = {0, 0};
    e.mesh().skirtLevel = skirtLevel;
    e.mesh().skirt = 1;
    API_ElementMemo memo{};
    memo.coords = kvtest::HandleOf(coords);
    memo.pends = kvtest::HandleOf<Int32>({0, 5});
    memo.meshPolyZ = kvtest::HandleOf(std::vector<double>(coords.size(), z));
    const API_Guid g = kvtest::Make(e, &memo);
    EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
    EXPECT_EQ(NoError, ACAPI_Element_AttachObserver(g));
    API_Element mesh = Read(g);
    EXPECT_TRUE(Within([&] { return LinkTerrainMesh(mesh); }));
    return g;
}

inline UserData TerrainRecord(const API_Guid& mesh)
{
    API_Element e = Read(mesh);
    UserData rec;
    EXPECT_TRUE(rec.IsEntity(Entity_Terrain, e.header, false));
    return rec;
}

// An object of the part with the kind's link record naming the terrain (none: no terrain).
inline API_Guid Attached(LibParts part, Entities kind, const API_Guid& mesh, double x, double y)
{
    const API_Guid g = coretest::Place(part, x, y);
    API_Element e = Read(g);
    UserData rec;
    if (mesh != APINULLGuid) {
        rec.terrainLink = GuidText(mesh);
        if (kind == Entity_ContourLine)
            rec.contourLineID = TerrainRecord(mesh).terrainID;
    }
    EXPECT_TRUE(Within([&] { return rec.LinkEntity(kind, e.header); }));
    return g;
}

inline bool Exists(const API_Guid& g)
{
    API_Element e = coretest::Head(g);
    return ACAPI_Element_Get(&e) == NoError;
}

// The terrain step of the event collector seen from the test: how often it ran and its last
// result; with threeDInFront the user brings the 3D window to the front as each transaction
// ends.
struct TerrainChain {
    int runs = 0;
    bool lastOk = true;
    bool threeDInFront = false;

    kvtest::CollectorProbe::Before Before()
    {
        return [this] {
            if (threeDInFront) {
                EXPECT_TRUE(kvhost::SetFrontWindow(APIWind_3DModelID));
            }
        };
    }
    kvtest::CollectorProbe::After After()
    {
        return [this](const kvtest::CollectedBatch& b) {
            const int terrain = b.Step("terrain");
            if (terrain < 0)
                return;
            ++runs;
            lastOk = terrain == 1;
        };
    }
};

}  // namespace notifytest
