// The cache of evaluated models: only the operations past the longest cached
// prefix are applied, and a part without a stand-in body changes nothing.
#include "model3d/Evaluator.h"

#include <gtest/gtest.h>

namespace {

using namespace kvhost::model3d;

MeshInput Flat()
{
    MeshInput in;
    in.contours = {{{0, 0, 10}, {100, 0, 10}, {100, 100, 10}, {0, 100, 10}}};
    return in;
}

PendingOp BoxOp(const std::string& id, SolidOp op, double x0, double y0, double x1, double y1, double top, int* made)
{
    PendingOp p;
    p.key = {id, 1, op, 1};
    p.body = [=](OperatorBody& b) {
        ++*made;
        b = MakeTriangleBody(
            {{x0, y0, top}, {x1, y0, top}, {x1, y1, top}, {x0, y0, top}, {x1, y1, top}, {x0, y1, top}});
        return true;
    };
    return p;
}

TEST(Model3dEvaluator, SamplingAfterCachedOperationsAppliesOnlyTheLatest)
{
    Evaluator ev;
    int built = 0, made = 0;
    auto input = [&] {
        ++built;
        return Flat();
    };
    std::vector<PendingOp> ops = {BoxOp("road-cut", SolidOp::SubtractUp, 10, 10, 30, 40, 7, &made),
                                  BoxOp("road-fill", SolidOp::Add, 50, 50, 60, 60, 12, &made)};
    ModelPtr base;
    ASSERT_TRUE(ev.Evaluate("mesh:1", input, ops, base));
    EXPECT_NEAR(base->Volume(), 100000 - 1800 + 200, 1e-6);
    EXPECT_EQ(ev.Evaluations(), 2u);
    for (int i = 0; i < 5; ++i) {
        std::vector<PendingOp> withSlab = ops;
        PendingOp slab;
        slab.key = {"slab" + std::to_string(i), 1, SolidOp::SubtractDown, 1};
        const double x = 20 + i;
        slab.body = [=](OperatorBody& b) {
            return MakeSlabBody({{{-200, -200}, {-200, 300}, {300, 300}, {300, -200}},
                                 {{x, 20}, {x + 0.5, 20}, {x + 0.5, 19.5}, {x, 19.5}}},
                                313, b);
        };
        withSlab.push_back(slab);
        ModelPtr cut;
        ASSERT_TRUE(ev.Evaluate("mesh:1", input, withSlab, cut));
        EXPECT_NEAR(cut->Volume(), 0.25 * 7, 1e-9);  // inside the road cut
        ModelPtr again;
        ASSERT_TRUE(ev.Evaluate("mesh:1", input, ops, again));
        EXPECT_EQ(again, base);  // removing the link brings the cached model back
    }
    EXPECT_EQ(built, 1);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(ev.Evaluations(), 2u + 5u);

    // A changed operator (new stamp) is applied again, the rest reused.
    ops[1].key.stamp = 2;
    ModelPtr changed;
    ASSERT_TRUE(ev.Evaluate("mesh:1", input, ops, changed));
    EXPECT_EQ(made, 3);
    ev.Forget("mesh");
    ASSERT_TRUE(ev.Evaluate("mesh:1", input, ops, changed));
    EXPECT_EQ(built, 2);
}

// A chain far longer than the cache taken away latest first: every shorter chain is one
// already made, so nothing is applied again; a later chain of other operations may still
// drop the old one's models.
TEST(Model3dEvaluator, EveryPrefixOfTheLatestChainStaysCached)
{
    Evaluator ev;
    int made = 0;
    std::vector<PendingOp> ops;
    for (int i = 0; i < 100; ++i)
        ops.push_back(BoxOp("op" + std::to_string(i), SolidOp::SubtractUp, i % 10 * 10 + 1, i / 10 * 10 + 1,
                            i % 10 * 10 + 9, i / 10 * 10 + 9, 9, &made));
    ModelPtr m;
    ASSERT_TRUE(ev.Evaluate("mesh:1", Flat, ops, m));
    EXPECT_EQ(ev.Evaluations(), 100u);
    for (std::size_t n = ops.size(); n-- > 0;) {
        std::vector<PendingOp> prefix(ops.begin(), ops.begin() + std::ptrdiff_t(n));
        ASSERT_TRUE(ev.Evaluate("mesh:1", Flat, prefix, m));
        EXPECT_NEAR(m->Volume(), 100000 - 64.0 * double(n), 1e-6) << n;
    }
    EXPECT_EQ(ev.Evaluations(), 100u);
    EXPECT_EQ(made, 100);

    // Another mesh's chain takes over; the first chain's models beyond the cache are gone.
    std::vector<PendingOp> other(ops.begin(), ops.begin() + 40);
    ASSERT_TRUE(ev.Evaluate("mesh:2", Flat, other, m));
    EXPECT_EQ(ev.Evaluations(), 140u);
    ASSERT_TRUE(ev.Evaluate("mesh:1", Flat, ops, m));
    EXPECT_GT(ev.Evaluations(), 140u);
    EXPECT_NEAR(m->Volume(), 100000 - 6400.0, 1e-6);
}

TEST(Model3dEvaluator, OperatorWithoutBodyHasNoEffect)
{
    Evaluator ev;
    PendingOp none;
    none.key = {"tree", 1, SolidOp::SubtractUp, 1};
    none.body = [](OperatorBody&) { return false; };
    ModelPtr m;
    ASSERT_TRUE(ev.Evaluate("mesh:1", Flat, {none}, m));
    EXPECT_NEAR(m->Volume(), 100000, 1e-6);
    EXPECT_EQ(ev.Evaluations(), 0u);

    MeshInput bad;
    bad.contours = {{{0, 0, 0}, {1, 0, 0}}};
    EXPECT_FALSE(ev.Evaluate("mesh:2", [&] { return bad; }, {}, m));
}

TEST(Model3dStandIns, RegistryByPartName)
{
    StandIns s;
    std::vector<Pt3> t;
    EXPECT_FALSE(s.Get("KV3_ROAD", t));
    s.Set("KV3_ROAD", {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
    ASSERT_TRUE(s.Get("KV3_ROAD", t));
    EXPECT_EQ(t.size(), 3u);
    EXPECT_FALSE(s.Get("KV3_road", t));
    s.Remove("KV3_ROAD");
    EXPECT_FALSE(s.Get("KV3_ROAD", t));
}

}  // namespace
