// The readers' blocks on several threads: the same result as on one, the host
// called from the calling thread alone, and a failing block handed back.
#include "TextFile.h"

#include "AddonSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// Counts the progress calls and notes any made from another thread.
class ThreadProgress : public ImportProgress {
public:
    void Phase(QM_String const&, int maximum) override
    {
        Note();
        maxima.push_back(maximum);
    }
    void Step() override
    {
        Note();
        ++steps;
    }
    bool Cancelled() override
    {
        Note();
        ++asked;
        return false;
    }

    std::vector<int> maxima;
    long steps = 0;
    long asked = 0;
    bool elsewhere = false;

private:
    void Note() { elsewhere = elsewhere || std::this_thread::get_id() != caller_; }
    std::thread::id caller_ = std::this_thread::get_id();
};

using Whole = std::tuple<double, double, double, std::string, std::string>;

std::vector<Whole> WholePoints(SurveyFilePoints const& pts)
{
    std::vector<Whole> out;
    out.reserve(pts.size());
    for (auto const& p : pts)
        out.emplace_back(p.x, p.y, p.z, p.code, p.comment);
    return out;
}

struct Reading {
    std::vector<Whole> points;
    std::int64_t read, imported, unreadable;
    ImportExtent extent;
    std::vector<int> maxima;
    long steps, asked;
};

Reading ReadWith(unsigned workers, std::string const& text, int mode, char separator, double d)
{
    TextFileCls r;
    r.autoDetect = false;
    r.layout = 7;  // x y z Code Comment
    r.split.separatorMode = mode;
    r.split.separator = separator;
    r.distance = d;
    r.workers = workers;
    ThreadProgress progress;
    r.progress = &progress;
    kvinput::Failure why;
    EXPECT_TRUE(r.ReadBytes(text, why)) << why.Describe();
    EXPECT_FALSE(progress.elsewhere) << "a worker called the host";
    return Reading{WholePoints(r.points), r.read,          r.imported,     r.unreadable,
                   r.extent,              progress.maxima, progress.steps, progress.asked};
}

// Rows in columns of 1000, `step` apart both ways: the blocks are strips in x
// that touch at their borders. Every 997th line holds no number, every 1009th is
// too short to be a row, every 13th point doubles the one before.
std::string Columns(std::size_t rows, double step, double xJitter, char sep, std::string const& codePrefix,
                    double blockShift)
{
    std::string text;
    text.reserve(rows * 48);
    for (std::size_t k = 0; k < rows; ++k) {
        if (k % 997 == 5)
            text += "east;north;up;C;no number\n";
        if (k % 1009 == 7)
            text += "x\n";
        const std::size_t at = k % 13 == 12 ? k - 1 : k;
        const double x = step * double(at / 1000) + xJitter * double(at % 3) + blockShift * double(at / kImportRowsPerBlock);
        const double y = step * double(at % 1000);
        char row[160];
        std::snprintf(row, sizeof row, "%.9f%c%.3f%c%zu%c%s%zu%c%zu\n", x, sep, y, sep, k % 101, sep, codePrefix.c_str(),
                      at % 5, sep, k);
        text += row;
    }
    return text;
}

TEST(ImportWorkers, ATextFileOfSeveralBlocksReadsAsOnOneThread)
{
    kvtest::AddonSession session;
    struct Case {
        const char* name;
        std::size_t rows;
        double step, xJitter, blockShift, d;
        int mode;
        char separator;
        const char* codePrefix;
    } const cases[] = {
        {"strips meeting at the borders", 2 * kImportRowsPerBlock + 3, 0.25, 0, 0, 0.3, 2, ';', "P"},
        {"strips apart", 2 * kImportRowsPerBlock + 1000, 0.25, 0, 10000, 0.3, 2, ';', "P"},
        {"x within the code tolerance", kImportRowsPerBlock + 5000, 0.25, 4e-8, 0, 0.3, 2, ';', "Q"},
        {"codes longer than their keys", kImportRowsPerBlock + 2, 0.5, 0, 0, 0.5, 1, '\t', "ABCDEFGH"},
        {"no filter", kImportRowsPerBlock + 7, 0.25, 0, 0, 0, 2, ';', "P"},
        {"blank runs that the split rewrites", kImportRowsPerBlock + 11, 0.25, 0, 0, 0.3, 3, ';', "P"},
    };
    for (auto const& c : cases) {
        const char sep = c.mode == 1 ? '\t' : ';';
        const std::string text = Columns(c.rows, c.step, c.xJitter, sep, c.codePrefix, c.blockShift);
        const Reading one = ReadWith(1, text, c.mode, c.separator, c.d);
        ASSERT_GT(one.imported, 0) << c.name;
        if (c.d > 0) {
            EXPECT_LT(one.imported, one.read - one.unreadable) << c.name << ": the filter dropped nothing";
        }
        for (unsigned workers : {3u, 8u}) {
            const Reading many = ReadWith(workers, text, c.mode, c.separator, c.d);
            EXPECT_TRUE(many.points == one.points) << c.name << ", " << workers << " workers";
            EXPECT_EQ(many.read, one.read) << c.name;
            EXPECT_EQ(many.imported, one.imported) << c.name;
            EXPECT_EQ(many.unreadable, one.unreadable) << c.name;
            EXPECT_EQ(std::make_tuple(many.extent.xmin, many.extent.ymin, many.extent.xmax, many.extent.ymax),
                      std::make_tuple(one.extent.xmin, one.extent.ymin, one.extent.xmax, one.extent.ymax))
                << c.name;
            EXPECT_EQ(many.maxima, one.maxima) << c.name;
            EXPECT_EQ(many.steps, one.steps) << c.name;
            EXPECT_EQ(many.asked, one.asked) << c.name;
        }
    }
}

SurveyFilePoint P(double x, double y, std::string code)
{
    SurveyFilePoint p;
    p.x = x;
    p.y = y;
    p.code = std::move(code);
    return p;
}

TEST(ImportWorkers, BlocksNearOrApartAtTheirBordersFilterAsOnOneThread)
{
    // The border cases of the filter's own tests: two squares a gap within, at
    // and beyond d apart in x or in y, and a third far away.
    for (int axis = 0; axis < 2; ++axis)
        for (double d : {0.125, 0.375})
            for (double gap : {d - 1.0 / 64, d, d + 1.0 / 64, 3 * d, 0.0}) {
                std::vector<SurveyFilePtsCls> blocks[2];
                SurveyFilePoints got[2];
                ImportExtent extent[2];
                for (int w = 0; w < 2; ++w) {
                    blocks[w].resize(3);
                    for (int i = 0; i <= 4; ++i)
                        for (int j = 0; j <= 4; ++j) {
                            const double u = 0.25 * i, v = 0.25 * j;
                            blocks[w][0].AddPoint(P(u, v, "A"));
                            blocks[w][1].AddPoint(axis == 0 ? P(1 + gap + u, v * 0.5, "B") : P(u * 0.5, 1 + gap + v, "B"));
                            blocks[w][2].AddPoint(P(100 + u, -50 + v, "C"));
                        }
                    ImportFilter(blocks[w], d, got[w], extent[w], nullptr, w == 0 ? 1 : 3);
                }
                EXPECT_TRUE(WholePoints(got[1]) == WholePoints(got[0])) << "axis " << axis << ", d " << d << ", gap " << gap;
                EXPECT_EQ(extent[1].xmax, extent[0].xmax);
                EXPECT_EQ(extent[1].ymin, extent[0].ymin);
            }
}

// The blocks on threads of their own, and on a pool's threads: of one (fewer than the
// workers asked for) and of three.
constexpr unsigned kPools[] = {0, 1, 3};

void PoolOf(unsigned threads, std::optional<ImportWorkerPool>& pool)
{
    if (threads)
        pool.emplace(threads);
}

TEST(ImportWorkers, DoneFollowsTheBlocksInOrderOnTheCallingThread)
{
    for (unsigned threads : kPools) {
        std::optional<ImportWorkerPool> pool;
        PoolOf(threads, pool);
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<std::size_t> doneOrder;
        std::vector<std::atomic<int>> worked(40);
        bool elsewhere = false;
        ImportEachBlock(
            worked.size(), 4, [&](std::size_t b) { ++worked[b]; },
            [&](std::size_t b) {
                elsewhere = elsewhere || std::this_thread::get_id() != caller;
                EXPECT_EQ(worked[b].load(), 1);
                doneOrder.push_back(b);
            });
        std::vector<std::size_t> all(worked.size());
        for (std::size_t b = 0; b < all.size(); ++b)
            all[b] = b;
        EXPECT_EQ(doneOrder, all) << threads;
        EXPECT_FALSE(elsewhere) << threads;
        for (auto const& w : worked)
            EXPECT_EQ(w.load(), 1) << threads;
    }
}

TEST(ImportWorkers, AFailingBlockIsThrownOnTheCallingThreadAndStopsTheRest)
{
    for (unsigned threads : kPools) {
        std::optional<ImportWorkerPool> pool;
        PoolOf(threads, pool);
        for (unsigned workers : {1u, 3u}) {
            std::atomic<int> begun{0};
            std::vector<std::size_t> done;
            EXPECT_THROW(ImportEachBlock(
                             1000, workers,
                             [&](std::size_t b) {
                                 ++begun;
                                 if (b == 2)
                                     throw std::runtime_error("block 2");
                                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
                             },
                             [&](std::size_t b) { done.push_back(b); }),
                         std::runtime_error);
            // The blocks after the failed one are never reported, and few begin.
            for (std::size_t b : done)
                EXPECT_LT(b, 2u);
            EXPECT_LT(begun.load(), 100) << workers << " workers, pool of " << threads;
        }
        // A failure in the calling thread's own step stops the workers too.
        std::atomic<int> begun{0};
        EXPECT_THROW(ImportEachBlock(
                         1000, 3,
                         [&](std::size_t) {
                             ++begun;
                             std::this_thread::sleep_for(std::chrono::milliseconds(1));
                         },
                         [](std::size_t b) {
                             if (b == 0)
                                 throw std::length_error("done 0");
                         }),
                     std::length_error);
        EXPECT_LT(begun.load(), 1000) << threads;
        // The pool serves the next phase after a failed one.
        std::atomic<int> after{0};
        ImportEachBlock(50, 3, [&](std::size_t) { ++after; }, nullptr);
        EXPECT_EQ(after.load(), 50) << threads;
    }
}

// One pool serves phase after phase, each on no more of its threads than the phase asks
// for; a pool made inside another's life stands in for it until it ends; a block that
// shares out work of its own starts threads of its own; another thread's phases never
// reach the pool.
TEST(ImportWorkers, APoolServesEveryPhaseOfTheThreadThatMadeIt)
{
    ImportWorkerPool pool(4);
    ASSERT_GE(pool.Size(), 1u);
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex m;
    std::set<std::thread::id> seen;
    for (int phase = 0; phase < 300; ++phase) {
        const std::size_t count = std::size_t(1 + phase % 17);
        const unsigned workers = unsigned(2 + phase % 3);
        std::vector<int> worked(count, 0);
        std::set<std::thread::id> here;
        ImportEachBlock(
            count, workers,
            [&](std::size_t b) {
                ++worked[b];
                std::lock_guard<std::mutex> lock(m);
                here.insert(std::this_thread::get_id());
            },
            nullptr);
        ASSERT_EQ(worked, std::vector<int>(count, 1)) << phase;
        EXPECT_LE(here.size(), std::min<std::size_t>(workers, count)) << phase;
        EXPECT_EQ(here.count(caller), count > 1 ? 0u : 1u) << phase;
        seen.insert(here.begin(), here.end());
    }
    seen.erase(caller);
    EXPECT_LE(seen.size(), std::size_t(pool.Size())) << "the pool's threads do every phase";

    std::set<std::thread::id> inner, nested, other;
    const auto collect = [&m](std::set<std::thread::id>& into) {
        return [&m, &into](std::size_t) {
            std::lock_guard<std::mutex> lock(m);
            into.insert(std::this_thread::get_id());
        };
    };
    {
        ImportWorkerPool second(2);
        ImportEachBlock(20, 4, collect(inner), nullptr);
        EXPECT_LE(inner.size(), std::size_t(second.Size()));
    }
    for (auto const& id : inner)
        EXPECT_EQ(seen.count(id), 0u) << "the inner pool stood in for the outer one";
    std::atomic<int> worked{0};
    ImportEachBlock(
        4, 4,
        [&](std::size_t) {
            ImportEachBlock(
                6, 3,
                [&](std::size_t) {
                    ++worked;
                    collect(nested)(0);
                },
                nullptr);
        },
        nullptr);
    EXPECT_EQ(worked.load(), 24);
    for (auto const& id : nested)
        EXPECT_EQ(seen.count(id), 0u) << "a pool thread's own phase ran on the pool";
    std::thread([&] { ImportEachBlock(8, 3, collect(other), nullptr); }).join();
    for (auto const& id : other)
        EXPECT_EQ(seen.count(id), 0u) << "another thread's phase ran on the pool";
}

TEST(ImportWorkers, TheWorkersAreBoundedByTheBlocksAndTheLimit)
{
    EXPECT_EQ(ImportWorkers(0, 0), 1u);
    EXPECT_EQ(ImportWorkers(1, 0), 1u);
    EXPECT_EQ(ImportWorkers(1, 6), 1u);
    EXPECT_EQ(ImportWorkers(3, 6), 3u);
    EXPECT_EQ(ImportWorkers(100, 20), kImportMaxWorkers);
    const unsigned machine = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_EQ(ImportWorkers(100, 0), std::min(machine, kImportMaxWorkers));
}

}  // namespace
