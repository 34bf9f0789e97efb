// A road re-fitted to its terrain: the terrain without the road and what came after it, the
// sampled edges back in the object's own frame, the copy never left; and the refusals.
#include "RoadFixtures.h"

#include "../core/MeshFixtures.h"
#include "../core/TrioFixtures.h"

#include <algorithm>

namespace {

using namespace roadtest;

std::size_t Meshes()
{
    GS::Array<API_Guid> meshes;
    EXPECT_EQ(NoError, ACAPI_Element_GetElemList(API_MeshID, &meshes));
    return meshes.GetSize();
}

class RoadUpdate : public RoadScenario {
protected:
    // Road 1 along y = 0 from x = 0 to 10, 4 wide, on the axis.
    API_Guid first{};

    void MakeFirst()
    {
        ASSERT_EQ(RoadAlong(MakePolyline({{0, 0}, {10, 0}}), 4, 2), Err_None);
        ASSERT_EQ(Roads().result.size(), 1u);
        first = Roads().result[0];
    }

    CodeErrs Update(const API_Guid& result)
    {
        RoadCls road;
        road.libInd = coretest::PartIndex(LibParts::Road);
        API_Element e = Get(result);
        const CodeErrs err = road.Update(e);
        gIsCreating = false;
        return err;
    }
};

// A square lowered to 9 by the user's own operator before the road, a second road across it
// afterwards: the re-fitted road samples the square at 9, as if the second road were not there.
TEST_F(RoadUpdate, SamplesTheTerrainOfTheOperationsBeforeItsOwn)
{
    MakeTerrain(false);
    const API_Guid square = meshtest::MakeSquareOperator("KV3_TEST_BOX", 2, -3, 4, 9);  // [2, 6] x [-3, 1], above the floor
    ASSERT_EQ(NoError, kvtest::InCommand([&] {
        return ACAPI_Element_SolidLink_Create(mesh.header.guid, square, APISolid_SubstUp, 1);
    }));
    MakeFirst();
    auto lowered = [](const API_Coord3D& p) { return p.x > 2 && p.x < 6 && p.y > -3 && p.y < 1; };
    auto expected = [&](const API_Coord3D& p) { return lowered(p) ? 9.0 : kPlane(p.x, p.y); };
    const RoadGeometry made = GeometryOf(first);
    std::size_t inSquare = 0;
    for (const API_Coord3D& p : made.rightSamples) {
        EXPECT_NEAR(p.z, expected(p), 1e-9) << p.x;
        inSquare += lowered(p) ? 1 : 0;
    }
    EXPECT_GT(inSquare, 0u);

    // The second road across the first, on the plane: its fill raises the square back.
    ASSERT_EQ(RoadAlong(MakePolyline({{4, -8}, {4, 8}}), 2, 2), Err_None);
    const std::size_t meshes = Meshes();
    GS::Array<API_Guid> before;
    ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperators(mesh.header.guid, &before));

    const std::size_t depth = kvhost::UndoDepth();
    ASSERT_EQ(Update(first), Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    EXPECT_EQ(Meshes(), meshes) << "the terrain copy is gone";
    GS::Array<API_Guid> after;
    ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperators(mesh.header.guid, &after));
    EXPECT_TRUE(after == before) << "the terrain's links keep their order";
    for (const API_Guid& g : {Roads().cut[0], first}) {
        const RoadGeometry geo = GeometryOf(g);
        ASSERT_EQ(geo.rightSamples.size(), made.rightSamples.size());
        for (const API_Coord3D& p : geo.leftSamples)
            EXPECT_NEAR(p.z, expected(p), 1e-9) << p.x << "," << p.y;
        for (const API_Coord3D& p : geo.rightSamples)
            EXPECT_NEAR(p.z, expected(p), 1e-9) << p.x << "," << p.y;
        // The perimeter heights stay as made.
        for (std::size_t i = 0; i < geo.left.size(); ++i)
            EXPECT_EQ(geo.left[i].coord.z, made.left[i].coord.z);
    }
}

TEST_F(RoadUpdate, AMirroredTurnedRoadKeepsItsFrame)
{
    MakeTerrain(false);
    MakeFirst();
    // The user mirrors the road's objects, turns them and moves them to (10, 0).
    const RoadObjects r = Roads();
    for (const API_Guid& g : {r.cut[0], r.fill[0], r.result[0]}) {
        API_Element e = Get(g), mask{};
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, reflected);
        ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, angle);
        ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, pos);
        e.object().reflected = true;
        e.object().angle = 0.3;
        e.object().pos = {10, 0};
        ASSERT_EQ(NoError, kvtest::InCommand([&] { return ACAPI_Element_Change(&e, &mask, nullptr, 0, true); }));
    }
    ASSERT_EQ(Update(first), Err_None);
    const RoadGeometry geo = GeometryOf(first);
    ASSERT_EQ(geo.leftSamples.size(), 9u);
    // In plan the samples lie along the moved perimeters, at the terrain's heights there.
    const API_Coord3D a = geo.left[0].coord, b = geo.left[1].coord;
    for (std::size_t k = 0; k < 9; ++k) {
        const API_Coord3D& p = geo.leftSamples[k];
        EXPECT_NEAR(p.x, a.x + (b.x - a.x) * double(k) / 8, 1e-9) << k;
        EXPECT_NEAR(p.y, a.y + (b.y - a.y) * double(k) / 8, 1e-9) << k;
        EXPECT_NEAR(p.z, kPlane(p.x, p.y), 1e-9) << k;
    }
    // In the object's frame they keep the road's own shape: y = 0 for the left edge.
    const RoadGeometry own = GeometryOf(first, false);
    for (const API_Coord3D& p : own.leftSamples)
        EXPECT_NEAR(p.y, 0, 1e-9);
}

// A refused link query, or a road on no known story, ends with 43 and leaves no copy.
TEST_F(RoadUpdate, RefusalsLeaveNoCopy)
{
    MakeTerrain(false);
    MakeFirst();
    const std::size_t meshes = Meshes();
    for (const char* service : {"ACAPI_Element_SolidLink_GetTime", "ACAPI_Element_SolidLink_GetOperation",
                                "ACAPI_Element_SolidLink_GetFlags", "ACAPI_Element_SolidLink_Create",
                                "ACAPI_Environment_GetStorySettings"}) {
        const RoadGeometry before = GeometryOf(first);
        session.FailNext(service, APIERR_GENERAL);
        EXPECT_EQ(Update(first), Err_ObjectModifyCreate) << service;
        session.ClearFailures();
        EXPECT_EQ(Meshes(), meshes) << service;
    }
    // The operators themselves unreadable (the general error only means none): nothing starts.
    session.FailNext("ACAPI_Element_SolidLink_GetOperators", APIERR_BADID);
    const std::size_t depth = kvhost::UndoDepth();
    EXPECT_EQ(Update(first), Err_ObjectModifyCreate);
    session.ClearFailures();
    EXPECT_EQ(kvhost::UndoDepth(), depth);
}

}  // namespace

namespace {

// The terrain raised by 2 after the road was made, then left without a model once the road's
// objects operate on it: the update gives 43 and is taken back whole, the road keeping the
// heights it had, and no copy stays.
TEST_F(RoadUpdate, ATerrainLeftWithoutAModelTakesTheUpdateBack)
{
    MakeTerrain(false);
    MakeFirst();
    RaiseTerrain(2);
    const RoadGeometry before = GeometryOf(first);
    const std::size_t meshes = Meshes(), elements = kvhost::AllElements().size(), depth = kvhost::UndoDepth();
    kvhost::FailOperationsOn(mesh.header.guid);
    EXPECT_EQ(Update(first), Err_ObjectModifyCreate);
    EXPECT_EQ(kvhost::UndoDepth(), depth);
    EXPECT_EQ(Meshes(), meshes) << "the terrain copy is gone";
    EXPECT_EQ(kvhost::AllElements().size(), elements);
    for (const API_Guid& g : {Roads().cut[0], Roads().fill[0], first}) {
        const RoadGeometry now = GeometryOf(g);
        ASSERT_EQ(now.leftSamples.size(), before.leftSamples.size());
        for (std::size_t k = 0; k < now.leftSamples.size(); ++k) {
            EXPECT_EQ(now.leftSamples[k].z, before.leftSamples[k].z) << k;
            EXPECT_NEAR(now.leftSamples[k].z, kPlane(now.leftSamples[k].x, now.leftSamples[k].y), 1e-9) << k;
        }
    }
    bool said = false;
    for (const kvhost::JournalEntry& e : session.GetJournal().Entries())
        said = said || e.detail.find("cannot be computed: an operation on it fails") != std::string::npos;
    EXPECT_TRUE(said);
}

}  // namespace
