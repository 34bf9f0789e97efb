// What the 3D model keeps in memory without changing what it computes: a copied mesh takes
// the models of the mesh it was copied from, a model made by an operation keeps sharing the
// cells of the one it was made from (compacting only renumbers), and the cell index keeps
// its buckets alone.
#include "API/Database.h"
#include "API/Model3D.h"
#include "Handles.h"
#include "Project.h"
#include "Session.h"
#include "StandIns.h"
#include "TestParts.h"
#include "model3d/ElementModels.h"
#include "model3d/MeshCore.h"
#include "model3d/RectGrid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

using namespace kvhost::model3d;

GSErrCode Command(const std::function<GSErrCode()>& body)
{
    return ACAPI_CallUndoableCommand(GS::UniString("Test"), body);
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ExpectSameTriangles(const std::vector<Pt3>& a, const std::vector<Pt3>& b, const char* what)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_TRUE(SameBits(a[i].x, b[i].x) && SameBits(a[i].y, b[i].y) && SameBits(a[i].z, b[i].z))
            << what << ", corner " << i;
}

void ExpectSameBody(const Body& a, const Body& b)
{
    ExpectSameTriangles(a.vertices, b.vertices, "body vertices");
    EXPECT_EQ(a.edges, b.edges);
    EXPECT_EQ(a.polygons, b.polygons);
    EXPECT_EQ(a.pedges, b.pedges);
}

// A 40 m square terrain with random level points, through the API.
GSErrCode CreateTerrain(unsigned seed, API_Guid& guid)
{
    API_Element e{};
    e.header.typeID = API_MeshID;
    if (GSErrCode err = ACAPI_Element_GetDefaults(&e, nullptr))
        return err;
    const std::vector<API_Coord> coords = {{0, 0}, {0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}};
    const std::vector<double> z = {0, 10, 10, 10, 10, 10};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> at(1, 39), height(8, 12);
    std::vector<API_MeshLevelCoord> level;
    std::vector<Int32> ends;
    for (int i = 0; i < 300; ++i) {
        level.push_back({{at(rng), at(rng), height(rng)}, Int32(level.size()), 0});
        ends.push_back(Int32(level.size()));
    }
    e.mesh().poly = {Int32(coords.size() - 1), 1, 0};
    e.mesh().levelLines = {Int32(level.size()), Int32(ends.size())};
    e.mesh().skirtLevel = 10;
    API_ElementMemo memo{};
    memo.coords = kvtest::HandleOf(coords);
    memo.pends = kvtest::HandleOf<Int32>({0, Int32(coords.size() - 1)});
    memo.meshPolyZ = kvtest::HandleOf(z);
    memo.meshLevelCoords = kvtest::HandleOf(level);
    memo.meshLevelEnds = kvtest::HandleOf(ends);
    const GSErrCode err = Command([&] { return ACAPI_Element_Create(&e, &memo); });
    ACAPI_DisposeElemMemoHdls(&memo);
    guid = e.header.guid;
    return err;
}

GSErrCode CreateBox(Int32 part, double x, double y, double level, API_Guid& guid)
{
    API_Element e{};
    e.header.typeID = API_ObjectID;
    if (GSErrCode err = ACAPI_Element_GetDefaults(&e, nullptr))
        return err;
    e.object().libInd = part;
    e.object().pos = {x, y};
    e.object().level = level;
    const GSErrCode err = Command([&] { return ACAPI_Element_Create(&e, nullptr); });
    guid = e.header.guid;
    return err;
}

ModelPtr ModelOfMesh(const API_Guid& guid)
{
    ModelPtr m;
    EXPECT_EQ(NoError, ModelOf(guid, m));
    return m;
}

// The copy the volume calculation makes: the element and its memo, the same links.
TEST(Model3dSharedModels, CopiedMeshTakesTheModelsOfItsOriginalUntilEitherChanges)
{
    kvhost::Session s;
    API_Guid mesh, cut, fill;
    ASSERT_EQ(NoError, CreateTerrain(7, mesh));
    const Int32 part = kvtest::MakeEmbeddedPart("KV3_BOX");
    kvhost::SetStandInBody("KV3_BOX", {{0, 0, 0}, {12, 0, 0}, {12, 12, 0}, {0, 0, 0}, {12, 12, 0}, {0, 12, 0}});
    ASSERT_EQ(NoError, CreateBox(part, 5, 5, 9, cut));
    ASSERT_EQ(NoError, CreateBox(part, 15, 12, 11.5, fill));
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_SolidLink_Create(mesh, cut, APISolid_SubstUp, 1); }));
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_SolidLink_Create(mesh, fill, APISolid_Add, 3); }));
    const ModelPtr original = ModelOfMesh(mesh);
    ASSERT_TRUE(original);
    const std::vector<Pt3> originalTriangles = SurfaceTriangles(*original);
    const double originalVolume = original->Volume();

    API_Element copy{};
    copy.header.guid = mesh;
    ASSERT_EQ(NoError, ACAPI_Element_Get(&copy));
    API_ElementMemo memo{};
    ASSERT_EQ(NoError, ACAPI_Element_GetMemo(mesh, &memo));
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&copy, &memo); }));
    ACAPI_DisposeElemMemoHdls(&memo);
    const API_Guid twin = copy.header.guid;
    ASSERT_EQ(NoError, Command([&] {
                  GSErrCode err = ACAPI_Element_SolidLink_Create(twin, cut, APISolid_SubstUp, 1);
                  return err != NoError ? err : ACAPI_Element_SolidLink_Create(twin, fill, APISolid_Add, 3);
              }));
    const std::size_t applied = Models().evaluator.Evaluations();
    EXPECT_EQ(ModelOfMesh(twin), original);  // nothing made again: the same model
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_SolidLink_Remove(twin, fill); }));
    ModelPtr cutOnly;
    ASSERT_EQ(NoError, ModelOf(twin, cutOnly));
    EXPECT_EQ(Models().evaluator.Evaluations(), applied);  // the prefix was cached with the original
    EXPECT_NE(cutOnly, original);

    // The copy changed (a metre higher) goes its own way; the original keeps its model.
    API_Element higher{};
    higher.header.guid = twin;
    ASSERT_EQ(NoError, ACAPI_Element_Get(&higher));
    higher.mesh().level += 1;
    API_Element mask{};
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, level);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Change(&higher, &mask, nullptr, 0, true); }));
    const ModelPtr raised = ModelOfMesh(twin);
    ASSERT_TRUE(raised);
    EXPECT_GT(Models().evaluator.Evaluations(), applied);
    EXPECT_NE(raised->Volume(), cutOnly->Volume());
    EXPECT_EQ(ModelOfMesh(mesh), original);

    // Undone, the copy is the original's terrain again, to the bit; redone, raised again.
    ASSERT_TRUE(kvhost::Undo());
    ExpectSameTriangles(SurfaceTriangles(*ModelOfMesh(twin)), SurfaceTriangles(*cutOnly), "undone copy");
    ASSERT_TRUE(kvhost::Redo());
    ExpectSameTriangles(SurfaceTriangles(*ModelOfMesh(twin)), SurfaceTriangles(*raised), "redone copy");
    ASSERT_TRUE(kvhost::Undo());

    // The original deleted: the copy's models are made from its own memo, the same.
    ASSERT_EQ(NoError, Command([&] {
                  GS::Array<API_Guid> gone;
                  gone.Push(mesh);
                  return ACAPI_Element_Delete(gone);
              }));
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_SolidLink_Create(twin, fill, APISolid_Add, 3); }));
    const ModelPtr alone = ModelOfMesh(twin);
    ASSERT_TRUE(alone);
    EXPECT_NE(alone, original);
    ExpectSameTriangles(SurfaceTriangles(*alone), originalTriangles, "copy without its original");
    EXPECT_TRUE(SameBits(alone->Volume(), originalVolume));
    ExpectSameBody(MakeBody(*alone), MakeBody(*original));
}

ModelPtr Compacted(const Model& m)
{
    auto c = std::make_shared<Model>();
    c->pts = m.pts;
    c->cells = m.cells;
    c->live = m.live;
    c->extent = m.extent;
    c->Compact();
    return c;
}

// Operations of every kind and size on a terrain of many cells, some replacing thousands
// of them: the model that keeps its replaced cells and the one compacted after every
// operation give the same triangles, body and volume to the bit, step by step.
TEST(Model3dSharedModels, CompactingChangesNoResult)
{
    MeshInput in;
    in.contours = {{{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}}};
    in.skirtLevel = 5;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> at(0.5, 99.5), dz(-2, 2);
    for (int i = 0; i < 4000; ++i)
        in.levelLines.push_back({{at(rng), at(rng), dz(rng)}});
    Terrain t;
    ASSERT_TRUE(BuildTerrain(in, t));
    ModelPtr kept = t.model, compacted = Compacted(*t.model);
    const SolidOp kinds[] = {SolidOp::SubtractUp, SolidOp::Add, SolidOp::SubtractDown};
    int sharing = 0;  // steps after which the kept model still holds replaced cells
    for (int step = 0; step < 12; ++step) {
        const double size = step % 4 == 3 ? 70 : 6 + 3 * step;
        const double x = at(rng) * (100 - size) / 100, y = at(rng) * (100 - size) / 100, top = dz(rng);
        const OperatorBody body = MakeTriangleBody({{x, y, top},
                                                    {x + size, y, top + 1},
                                                    {x + size, y + size, top},
                                                    {x, y, top},
                                                    {x + size, y + size, top},
                                                    {x + size * 0.3, y + size, top - 1}});
        const SolidOp op = kinds[step % 3];
        kept = Apply(kept, op, body);
        compacted = Apply(compacted, op, body);
        ASSERT_TRUE(kept && compacted) << step;
        compacted = Compacted(*compacted);
        ExpectSameTriangles(SurfaceTriangles(*kept), SurfaceTriangles(*compacted), "surface");
        ExpectSameBody(MakeBody(*kept), MakeBody(*compacted));
        EXPECT_TRUE(SameBits(kept->Volume(), compacted->Volume())) << step;
        EXPECT_EQ(kept->live, compacted->live);
        sharing += kept->cells.size() > kept->live ? 1 : 0;
    }
    // The kept model did not copy its cells at every step.
    EXPECT_GT(sharing, 0);
}

// The buckets alone, with each candidate tested, find what the whole grid finds.
TEST(Model3dSharedModels, BucketsOnlyGridFindsWhatTheGridFinds)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> at(-50, 50), extent(0, 8);
    std::vector<Rect2> rects(3000);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (i % 97 == 0)
            continue;  // not valid: never found
        const double x = at(rng), y = at(rng);
        rects[i].Add(x, y);
        rects[i].Add(x + extent(rng) * (i % 13 == 0 ? 6 : 1), y + extent(rng));
    }
    const RectGrid whole(rects);
    const RectGrid buckets(rects.size(), [&](std::size_t i) { return rects[i]; });
    for (int q = 0; q < 400; ++q) {
        Rect2 r;
        const double x = at(rng), y = at(rng);
        r.Add(x, y);
        r.Add(x + extent(rng) * (q % 10 == 0 ? 12 : 1), y + extent(rng));
        std::vector<int> expected, candidates, found;
        whole.Query(r, expected);
        buckets.Candidates(r, candidates);
        for (int i : candidates)
            if (rects[std::size_t(i)].Meets(r))
                found.push_back(i);
        ASSERT_EQ(found, expected) << q;
    }
    // Without its rectangles the grid answers only with candidates.
    Rect2 all;
    all.Add(-100, -100);
    all.Add(100, 100);
    std::vector<int> none = {1};
    buckets.Query(all, none);
    EXPECT_TRUE(none.empty());
}

}  // namespace
