// Walls, bridges and buildings on the planar terrain of the road scenarios: the objects linked
// as a kind, what they carry, the terrain re-tilted under them and copies made by the user.
#pragma once
#include "RoadFixtures.h"

#include "../core/CoreFixtures.h"

#include "AttachedObject.h"
#include "CollectorProbe.h"
#include "ObjectLP.h"
#include "Project.h"
#include "Session.h"

#include "API/Notify.h"

#include <string>
#include <vector>

namespace attachedtest {

using namespace roadtest;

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

// `perimetro_base` of an object, in its own frame.
inline std::vector<QM_Coord3DLong> Perimeter(const API_Guid& g)
{
    std::vector<QM_Coord3DLong> out;
    API_ElementMemo memo{};
    EXPECT_EQ(NoError, ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars));
    BaseIDLP lp(Entity_Wall);
    lp.Bind(memo.params);
    QM_List<QM_Coord3DLong> list;
    EXPECT_TRUE(lp.perimetrobase(list, 0));
    lp.Bind(nullptr);
    ACAPI_DisposeElemMemoHdls(&memo);
    for (QM_Long i = 0; i < list.count; ++i)
        out.push_back((*list.handle)[i]);
    return out;
}

inline std::string Text(const API_Guid& g, const char* name)
{
    API_ElementMemo memo{};
    EXPECT_EQ(NoError, ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars));
    QM_Params p;
    p.Bind(memo.params);
    const std::string v = kvtest::Utf8(p.GetTextParam(QM_String(name)));
    ACAPI_DisposeElemMemoHdls(&memo);
    return v;
}

// The terrain GUID the object's link record names ("" when detached).
inline std::string LinkedTerrain(const API_Guid& g, Entities kind)
{
    API_Element e = Get(g);
    UserData link;
    EXPECT_TRUE(link.FromEntity(kind, e.header, false));
    return kvtest::Utf8(link.terrainLink);
}

// Whether the terrain trims the object by the downward subtraction.
inline bool Attached(const API_Guid& terrain, const API_Guid& object)
{
    API_SolidOperationID op{};
    return ACAPI_Element_SolidLink_GetOperation(object, terrain, &op) == NoError && op == APISolid_SubstDown;
}

// Every height of the terrain's outline and level points replaced by the plane's.
inline void Retilt(const API_Guid& terrain, Plane plane)
{
    API_Element e = Get(terrain);
    API_ElementMemo memo{};
    ASSERT_EQ(NoError, ACAPI_Element_GetMemo(terrain, &memo,
                                             APIMemoMask_Polygon | APIMemoMask_MeshPolyZ | APIMemoMask_MeshLevel));
    for (Int32 i = 1; i <= e.mesh().poly.nCoords; ++i)
        (*memo.meshPolyZ)[i] = plane((*memo.coords)[i].x, (*memo.coords)[i].y);
    for (Int32 i = 0; memo.meshLevelCoords && i < e.mesh().levelLines.nCoords; ++i) {
        API_MeshLevelCoord& c = (*memo.meshLevelCoords)[i];
        c.c.z = plane(c.c.x, c.c.y);
    }
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ASSERT_EQ(NoError, kvtest::InCommand([&] {
        return ACAPI_Element_Change(&e, &mask, &memo, APIMemoMask_MeshPolyZ | APIMemoMask_MeshLevel, true);
    }));
    ACAPI_DisposeElemMemoHdls(&memo);
}

// The user copies the objects by (10, 0); the add-on's collector handles the copy event.
// The copies.
inline std::vector<API_Guid> CopyAsUser(const std::vector<API_Guid>& objects)
{
    kvtest::CollectorProbe catcher;
    std::vector<API_Guid> copies;
    EXPECT_EQ(NoError, kvhost::UserCopy(objects, 10, 0, &copies));
    EXPECT_GE(catcher.Batches(), 1);
    return copies;
}

}  // namespace attachedtest
