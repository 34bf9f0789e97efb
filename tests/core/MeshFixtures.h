// Fixtures of the terrain-height and mesh-surface tests: meshes from an outline with heights,
// level points and level lines; point lists; the project's slabs; placed stand-in operators.
#pragma once
#include "CoreFixtures.h"
#include "SessionLibrary.h"
#include "StandIns.h"
#include "TestParts.h"

#include "QM_Coords.h"
#include "QM_List.h"

#include "API/Elements.h"
#include "API/LibPart.h"
#include "IO/Location.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace meshtest {

struct MeshSpec {
    std::vector<API_Coord3D> outline;                // open ring, z relative to the mesh's level
    std::vector<std::vector<API_Coord3D>> levelLines;  // a line of one point is a level point
    double skirtLevel = 10;
    double level = 0;
    Int16 story = 0;
    double polyZ0 = 0;  // what the memo holds in its unused entry 0 of the heights
};

inline API_Guid MakeMesh(const MeshSpec& shape)
{
    API_Element e = kvtest::DefaultOf(API_MeshID);
    std::vector<API_Coord> coords{{0, 0}};
    std::vector<double> z{shape.polyZ0};
    for (const API_Coord3D& p : shape.outline)
        coords.push_back({p.x, p.y}), z.push_back(p.z);
    coords.push_back(coords[1]), z.push_back(z[1]);
    std::vector<API_MeshLevelCoord> level;
    std::vector<Int32> ends;
    for (const auto& line : shape.levelLines) {
        for (const API_Coord3D& p : line)
            level.push_back({p, Int32(level.size() + 1), 0});
        ends.push_back(Int32(level.size()));
    }
    e.header.floorInd = shape.story;
    e.mesh().poly = {Int32(coords.size() - 1), 1, 0};
    e.mesh().levelLines = {Int32(level.size()), Int32(ends.size())};
    e.mesh().skirtLevel = shape.skirtLevel;
    e.mesh().level = shape.level;
    API_ElementMemo memo{};
    memo.coords = kvtest::HandleOf(coords);
    memo.pends = kvtest::HandleOf<Int32>({0, Int32(coords.size() - 1)});
    memo.meshPolyZ = kvtest::HandleOf(z);
    if (!level.empty()) {
        memo.meshLevelCoords = kvtest::HandleOf(level);
        memo.meshLevelEnds = kvtest::HandleOf(ends);
    }
    const API_Guid g = kvtest::Make(e, &memo);
    EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
    return g;
}

// Points with status code 15, z 0; closed: the first point repeated with code -1.
inline QM_List<QM_Coord3DLong> Points(const std::vector<API_Coord>& pts, bool closed)
{
    QM_List<QM_Coord3DLong> list;
    for (const API_Coord& p : pts)
        EXPECT_TRUE(list.Append({{p.x, p.y, 0}, 15}));
    if (closed && !pts.empty()) {
        EXPECT_TRUE(list.Append({{pts[0].x, pts[0].y, 0}, -1}));
    }
    return list;
}

inline double Z(QM_List<QM_Coord3DLong> const& list, QM_Long i) { return (*list.handle)[i].coord.z; }

inline std::size_t SlabCount()
{
    GS::Array<API_Guid> slabs;
    EXPECT_EQ(NoError, ACAPI_Element_GetElemList(API_SlabID, &slabs));
    return slabs.GetSize();
}

// An object at (x, y) and `level` whose body is a flat square of side s at its origin.
inline API_Guid MakeSquareOperator(const std::string& part, double x, double y, double s, double level)
{
    const Int32 index = kvtest::MakeEmbeddedPart(part);
    kvhost::SetStandInBody(part, {{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, 0, 0}, {s, s, 0}, {0, s, 0}});
    API_Element e = kvtest::DefaultOf(API_ObjectID);
    e.object().libInd = index;
    e.object().pos = {x, y};
    e.object().level = level;
    return kvtest::Make(e);
}

}  // namespace meshtest
