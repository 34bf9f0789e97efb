// The root of the survey-file readers, the distance filter and the choice of the file.
#include "BaseFile.h"

#include "ImportLines.h"

#include "QM_Dialogs.h"
#include "QM_Language.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <iterator>
#include <mutex>
#include <numeric>
#include <ostream>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

void SurveyFilePtsCls::Reset()
{
    points.clear();
    kept.clear();
}

void SurveyFilePtsCls::SetPoint(SurveyFilePoint const& point, long const& index)
{
    points[std::size_t(index)] = point;
    kept[std::size_t(index)] = true;
}

void SurveyFilePtsCls::AddPoint(SurveyFilePoint const& point)
{
    points.push_back(point);
    kept.push_back(true);
}

double ImportUnitFactor(short unit)
{
    switch (unit) {
    case 1: return 0.01;
    case 2: return 0.001;
    case 3: return 0.3048;
    case 4: return 0.0254;
    default: return 1.0;
    }
}

unsigned ImportWorkers(std::size_t blocks, unsigned wanted)
{
    const unsigned machine = std::max(1u, std::thread::hardware_concurrency());
    const unsigned n = std::min(wanted ? wanted : machine, kImportMaxWorkers);
    return unsigned(std::max<std::size_t>(1, std::min<std::size_t>(n, blocks)));
}

namespace {

// One ImportEachBlock on a pool's threads: lives on the calling thread's stack until every
// helper is through.
struct PoolJob {
    std::size_t count = 0;
    unsigned helpers = 0;  // the pool's first threads take part
    std::function<void(std::size_t)> const* work = nullptr;
    std::size_t next = 0;
    std::vector<char> finished;
    bool stop = false;
    std::exception_ptr failure;
    unsigned active = 0;  // helpers not yet through
};

}  // namespace

struct ImportWorkerPool::State {
    std::mutex m;
    std::condition_variable wake;     // the threads wait for a job or the end
    std::condition_variable changed;  // the caller waits for blocks and helpers
    std::vector<std::thread> threads;
    PoolJob* job = nullptr;
    std::uint64_t generation = 0;
    bool closing = false;

    void Serve(unsigned index)
    {
        std::uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            wake.wait(lock, [&] { return closing || generation != seen; });
            if (closing)
                return;
            seen = generation;
            PoolJob* const j = job;
            // A job is not replaced before its helpers are through: none is missed.
            if (!j || index >= j->helpers)
                continue;
            while (!j->stop && j->next < j->count) {
                const std::size_t b = j->next++;
                lock.unlock();
                std::exception_ptr e;
                try {
                    (*j->work)(b);
                } catch (...) {
                    e = std::current_exception();
                }
                lock.lock();
                if (e) {
                    if (!j->failure)
                        j->failure = e;
                    j->stop = true;
                } else {
                    j->finished[b] = 1;
                }
                changed.notify_all();
            }
            if (--j->active == 0)
                changed.notify_all();
        }
    }

    // ImportEachBlock's blocks on `helpers` of the threads.
    void Run(std::size_t count, unsigned helpers, std::function<void(std::size_t)> const& work,
             std::function<void(std::size_t)> const& done)
    {
        PoolJob j;
        j.count = count;
        j.helpers = helpers;
        j.work = &work;
        j.finished.assign(count, 0);
        j.active = helpers;
        std::unique_lock<std::mutex> lock(m);
        job = &j;
        ++generation;
        wake.notify_all();
        for (std::size_t b = 0; done && b < count; ++b) {
            changed.wait(lock, [&] { return j.finished[b] || j.stop; });
            if (j.stop)
                break;
            lock.unlock();
            std::exception_ptr e;
            try {
                done(b);
            } catch (...) {
                e = std::current_exception();
            }
            lock.lock();
            if (e) {
                if (!j.failure)
                    j.failure = e;
                j.stop = true;
                break;
            }
        }
        changed.wait(lock, [&] { return j.active == 0; });
        job = nullptr;
        lock.unlock();
        if (j.failure)
            std::rethrow_exception(j.failure);
    }
};

namespace {
thread_local ImportWorkerPool::State* tPool = nullptr;
}

ImportWorkerPool::ImportWorkerPool(unsigned threads) : state_(std::make_unique<State>()), outer_(tPool)
{
    State* const s = state_.get();
    try {
        s->threads.reserve(threads);
        for (unsigned t = 0; t < threads; ++t)
            s->threads.emplace_back([s, t] { s->Serve(t); });
    } catch (std::system_error const&) {
        // The threads the machine gave serve; without any, the phases start their own.
    }
    tPool = s->threads.empty() ? outer_ : s;
}

ImportWorkerPool::~ImportWorkerPool()
{
    tPool = outer_;
    {
        std::lock_guard<std::mutex> lock(state_->m);
        state_->closing = true;
    }
    state_->wake.notify_all();
    for (auto& t : state_->threads)
        t.join();
}

unsigned ImportWorkerPool::Size() const { return unsigned(state_->threads.size()); }

void ImportEachBlock(std::size_t count, unsigned workers, std::function<void(std::size_t)> const& work,
                     std::function<void(std::size_t)> const& done)
{
    if (workers <= 1 || count <= 1) {
        for (std::size_t b = 0; b < count; ++b) {
            work(b);
            if (done)
                done(b);
        }
        return;
    }
    if (tPool) {
        tPool->Run(count, std::min<unsigned>(workers, unsigned(tPool->threads.size())), work, done);
        return;
    }
    std::mutex m;
    std::condition_variable changed;
    std::vector<char> finished(count, 0);
    std::size_t next = 0;
    bool stop = false;
    std::exception_ptr failure;
    const auto fail = [&](std::exception_ptr e) {
        std::lock_guard<std::mutex> lock(m);
        if (!failure)
            failure = e;
        stop = true;
        changed.notify_all();
    };
    const auto run = [&] {
        for (;;) {
            std::size_t b;
            {
                std::lock_guard<std::mutex> lock(m);
                if (stop || next == count)
                    return;
                b = next++;
            }
            try {
                work(b);
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            std::lock_guard<std::mutex> lock(m);
            finished[b] = 1;
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    try {
        threads.reserve(workers);
        for (unsigned t = 0; t < workers; ++t)
            threads.emplace_back(run);
    } catch (...) {
        fail(std::current_exception());
    }
    for (std::size_t b = 0; b < count; ++b) {
        {
            std::unique_lock<std::mutex> lock(m);
            changed.wait(lock, [&] { return finished[b] || stop; });
            if (stop)
                break;
        }
        try {
            if (done)
                done(b);
        } catch (...) {
            fail(std::current_exception());
            break;
        }
    }
    for (auto& t : threads)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

void ImportFirstTouch(void* storage, std::size_t bytes)
{
    // Parts of 1 MiB, so that an array of a few MiB is shared out too; a byte every 4 KiB
    // reaches every page of any size the machines have.
    constexpr std::size_t kPage = 4096, kPart = std::size_t(1) << 20;
    const std::size_t parts = (bytes + kPart - 1) / kPart;
    const unsigned workers = ImportWorkers(parts, 0);
    if (workers <= 1)
        return;
    unsigned char* const at = static_cast<unsigned char*>(storage);
    try {
        ImportEachBlock(
            parts, workers,
            [at, bytes](std::size_t part) {
                const std::size_t end = std::min(bytes, (part + 1) * kPart);
                for (std::size_t i = part * kPart; i < end; i += kPage)
                    at[i] = 0;
            },
            nullptr);
    } catch (std::system_error const&) {
        // No thread to be had: the pages are faulted where they are first written.
    }
}

void ImportPointSet::clear()
{
    text = std::string_view();
    arena.clear();
    arena.shrink_to_fit();
    points.clear();
    points.shrink_to_fit();
    blockStarts.clear();
}

void ImportPointSet::Start(std::size_t rows)
{
    points.clear();
    blockStarts.assign((rows + kImportRowsPerBlock - 1) / kImportRowsPerBlock, 0);
}

void ImportPointSet::Finish(std::size_t rowsTaken)
{
    for (std::size_t b = (rowsTaken + kImportRowsPerBlock - 1) / kImportRowsPerBlock; b < blockStarts.size(); ++b)
        blockStarts[b] = points.size();
}

namespace {

using Order = std::vector<std::uint32_t>;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
// The y buckets of the thinning may be this many per point (and a few more) before
// it walks a tree instead: a spread far beyond the filter distance.
constexpr std::size_t kBucketsPerPoint = 4;
constexpr std::size_t kExtraBuckets = 1024;
// Below this many points a comparison sort beats the radix passes.
constexpr std::size_t kRadixFrom = 256;
// The thinning walks strips of at least this many points at once, a few strips a worker.
constexpr std::size_t kThinStripLeast = 4096;
constexpr std::size_t kThinStripsPerWorker = 2;

// Orders finite doubles as unsigned integers; 0 and -0 give the same key.
std::uint64_t OrderKey(double x)
{
    x += 0.0;
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return (b >> 63) ? ~b : (b | (std::uint64_t(1) << 63));
}

double FromOrderKey(std::uint64_t k)
{
    const std::uint64_t b = (k >> 63) ? (k & ~(std::uint64_t(1) << 63)) : ~k;
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// A code's first four bytes, zero-padded: keys compare as the codes' bytes do
// where no code is longer or holds a NUL byte.
constexpr std::size_t kCodeKeyBytes = 4;

std::uint32_t CodeKey(std::string_view code)
{
    const std::size_t n = std::min(code.size(), kCodeKeyBytes);
    std::uint32_t k = 0;
    for (std::size_t i = 0; i < n; ++i)
        k |= std::uint32_t((unsigned char)code[i]) << (24 - 8 * i);
    return k;
}

// Whether the key is the whole code: no longer than the key, no NUL byte.
bool WholeInKey(std::string_view code)
{
    if (code.size() > kCodeKeyBytes)
        return false;
    for (char c : code)
        if (c == 0)
            return false;
    return true;
}

// 16 bytes, so that the radix passes move little.
struct SortKey {
    std::uint64_t x;
    std::uint32_t code;
    std::uint32_t index;
};

bool KeyBefore(SortKey const& a, SortKey const& b)
{
    return a.x != b.x ? a.x < b.x : a.code < b.code;
}

// The buckets of the sort's one pass: about this many keys to a bucket, at least 2^4
// buckets, and at most 2^18 counters over all parts (1 MiB).
constexpr std::size_t kKeysPerBucket = 8;
constexpr int kMinBucketBits = 4;
constexpr std::size_t kMaxCounters = std::size_t(1) << 18;
// A bucket of up to this many keys is sorted by insertion, in place.
constexpr std::size_t kInsertionMost = 32;
// The digits of the passes of DigitSort: at most this many bits, 2^12 counters (32 KiB) in cache.
constexpr int kRadixBits = 12;

// The bits in which the values differ: from the lowest to the highest that does.
struct VaryingBits {
    int low = 0;
    int count = 0;
};

VaryingBits Varying(std::uint64_t differ)
{
    VaryingBits v;
    if (!differ)
        return v;
    int high = 64;
    while (!((differ >> v.low) & 1))
        ++v.low;
    while (!((differ >> (high - 1)) & 1))
        --high;
    v.count = high - v.low;
    return v;
}

using SortKeys = std::vector<SortKey, ImportAllocator<SortKey>>;
using Values = std::vector<double, ImportAllocator<double>>;

// Stable insertion sort of [from, to) by KeyBefore.
void InsertionSort(SortKey* from, SortKey* to)
{
    for (SortKey* i = from + 1; i < to; ++i) {
        const SortKey k = *i;
        SortKey* j = i;
        for (; j > from && KeyBefore(k, *(j - 1)); --j)
            *j = *(j - 1);
        *j = k;
    }
}

// One stable pass of a counting sort into `out`: the keys' buckets are counted a part per
// worker, then the keys moved, bucket after bucket and within one the parts in order.
// `starts` gets each bucket's first place, and n after the last. A pass in which every key
// falls into one bucket moves nothing and returns false, when `skipShared`.
template <class BucketOf>
bool MoveByBucket(SortKeys const& keys, SortKeys& out, std::size_t buckets, unsigned wanted, BucketOf bucketOf,
                  bool skipShared, std::vector<std::uint32_t>& starts)
{
    const std::size_t n = keys.size();
    const std::size_t nParts = (n + kImportRowsPerPart - 1) / kImportRowsPerPart;
    const unsigned workers = ImportWorkers(nParts, wanted);
    const auto partEnd = [n](std::size_t part) { return std::min(n, (part + 1) * kImportRowsPerPart); };
    // The counts of part q at count[q * buckets], then where its keys of each bucket go.
    // Reading positions are 32-bit (SortKey::index), so are the counts.
    std::vector<std::uint32_t> count(nParts * buckets, 0);
    ImportEachBlock(
        nParts, workers,
        [&](std::size_t q) {
            std::uint32_t* c = count.data() + q * buckets;
            for (std::size_t i = q * kImportRowsPerPart; i < partEnd(q); ++i)
                ++c[bucketOf(keys[i])];
        },
        nullptr);
    starts.assign(buckets + 1, 0);
    std::uint32_t at = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        starts[b] = at;
        for (std::size_t q = 0; q < nParts; ++q) {
            std::uint32_t& c = count[q * buckets + b];
            const std::uint32_t here = c;
            c = at;
            at += here;
        }
        if (skipShared && at - starts[b] == n)
            return false;
    }
    starts[buckets] = std::uint32_t(n);
    ImportEachBlock(
        nParts, workers,
        [&](std::size_t q) {
            std::uint32_t* c = count.data() + q * buckets;
            for (std::size_t i = q * kImportRowsPerPart; i < partEnd(q); ++i)
                out[c[bucketOf(keys[i])]++] = keys[i];
        },
        nullptr);
    return true;
}

// Stable sort by (x, code). Only the bits that differ between keys decide the order: the
// x's, then the code's, as one number. One pass moves the keys into buckets by the
// number's top bits, which only ever grow along the order, each part's keys of one bucket
// in the parts' order (a part per worker); then each bucket, a few keys in cache, is
// sorted on its own. Two moves of every key, where a digit-by-digit sort needs two per
// digit; but buckets of many equal top bits are sorted by comparisons.
void BucketSort(SortKeys& keys, VaryingBits vc, VaryingBits vx, unsigned wanted)
{
    const std::size_t n = keys.size();
    const int total = vc.count + vx.count;
    const std::size_t nParts = (n + kImportRowsPerPart - 1) / kImportRowsPerPart;
    int bits = kMinBucketBits;
    while ((std::size_t(1) << (bits + 1)) * kKeysPerBucket <= n && (std::size_t(1) << (bits + 1)) * nParts <= kMaxCounters)
        ++bits;
    bits = std::min(bits, total);
    const std::uint64_t mask = (std::uint64_t(1) << bits) - 1;
    // The number's top `bits` bits: the x's alone, or all of them and the code's highest.
    const auto bucketOf = [&](SortKey const& k) -> std::size_t {
        if (vx.count >= bits)
            return std::size_t((k.x >> (vx.low + vx.count - bits)) & mask);
        const int fromCode = bits - vx.count;
        const std::uint64_t xs = (k.x >> vx.low) & ((std::uint64_t(1) << vx.count) - 1);
        const std::uint64_t cs =
            (std::uint64_t(k.code) >> (vc.low + vc.count - fromCode)) & ((std::uint64_t(1) << fromCode) - 1);
        return std::size_t((xs << fromCode) | cs);
    };
    const std::size_t buckets = std::size_t(mask) + 1;
    SortKeys other(n);
    std::vector<std::uint32_t> starts;
    (void)MoveByBucket(keys, other, buckets, wanted, bucketOf, false, starts);
    // The buckets in as many runs as there are parts, each run by one worker.
    const unsigned workers = ImportWorkers(nParts, wanted);
    const std::size_t perRun = (buckets + nParts - 1) / nParts;
    ImportEachBlock(
        nParts, workers,
        [&](std::size_t r) {
            for (std::size_t b = r * perRun; b < std::min(buckets, (r + 1) * perRun); ++b) {
                SortKey* from = other.data() + starts[b];
                SortKey* to = other.data() + starts[b + 1];
                // Each key's reading position is its own: ordered by it last, any sort
                // gives the stable order.
                if (std::size_t(to - from) <= kInsertionMost)
                    InsertionSort(from, to);
                else
                    std::sort(from, to, [](SortKey const& a, SortKey const& b) {
                        return KeyBefore(a, b) || (!KeyBefore(b, a) && a.index < b.index);
                    });
            }
        },
        nullptr);
    keys.swap(other);
}

// Stable LSD radix sort by (x, code), for readings of several blocks, whose points spread
// over the workers pass by pass. Only the bits that differ between keys
// decide the order: the code's above its lowest differing bit, then the x's, as
// one number passed in digits of equal width. Each pass counts and moves the
// keys a part per worker, the parts' keys of one digit in the parts' order.
void DigitSort(SortKeys& keys, VaryingBits vc, VaryingBits vx, unsigned wanted)
{
    const int total = vc.count + vx.count;
    const int passes = (total + kRadixBits - 1) / kRadixBits;
    const int width = (total + passes - 1) / passes;
    const std::uint64_t mask = (std::uint64_t(1) << width) - 1;
    // The digit at bit `at` of the number: the code's differing bits below the x's.
    const auto digit = [&](SortKey const& k, int at) -> std::size_t {
        if (at >= vc.count)
            return std::size_t((k.x >> (vx.low + at - vc.count)) & mask);
        std::uint64_t d = k.code >> (vc.low + at);
        const int xAt = vc.count - at;
        if (xAt < width) {
            // The code's bits above its window are the same in every key, but not
            // those of x that take their place.
            d &= (std::uint64_t(1) << xAt) - 1;
            d |= (k.x >> vx.low) << xAt;
        }
        return std::size_t(d & mask);
    };
    const std::size_t buckets = std::size_t(mask) + 1;
    SortKeys other(keys.size());
    std::vector<std::uint32_t> starts;
    for (int p = 0; p < passes; ++p) {
        // A digit that all keys share moves nothing.
        if (!MoveByBucket(keys, other, buckets, wanted, [&](SortKey const& k) { return digit(k, p * width); }, true,
                          starts))
            continue;
        keys.swap(other);
    }
}

// Stable sort by (x, code) on the bits that differ between keys (vc of the codes, vx of
// the x's): the readings of one block by buckets, larger ones digit by digit.
void RadixSort(SortKeys& keys, unsigned wanted)
{
    if (keys.size() < kRadixFrom) {
        std::stable_sort(keys.begin(), keys.end(), KeyBefore);
        return;
    }
    std::uint64_t andX = ~std::uint64_t(0), orX = 0, andC = ~std::uint64_t(0), orC = 0;
    for (auto const& k : keys) {
        andX &= k.x;
        orX |= k.x;
        andC &= k.code;
        orC |= k.code;
    }
    const VaryingBits vc = Varying(andC ^ orC), vx = Varying(andX ^ orX);
    if (vc.count + vx.count == 0)
        return;
    if (keys.size() <= kImportRowsPerBlock)
        BucketSort(keys, vc, vx, wanted);
    else
        DigitSort(keys, vc, vx, wanted);
}

class Filter {
public:
    Filter(ImportPointSet& set, double d, unsigned workers)
        : set_(set), d_(d), wanted_(workers), workers_(ImportWorkers(set.blockStarts.size(), workers))
    {
    }

    // Sorts and thins each block, then the blocks' kept points together, and
    // writes the kept points in their final order. One progress step per block.
    bool Run(SurveyFilePoints& out, ImportProgress* progress)
    {
        auto const& pts = set_.points;
        const bool strict = StrictOrder();
        if (!strict) {
            // Positions are indexes into the reading's points.
            keys_.resize(pts.size());
            ys_.resize(pts.size());
            for (std::size_t i = 0; i < pts.size(); ++i) {
                keys_[i] = SortKey{OrderKey(pts[i].x), 0, std::uint32_t(i)};
                ys_[i] = pts[i].y;
            }
        }
        const std::size_t nBlocks = set_.blockStarts.size();
        if (strict && nBlocks == 1) {
            // A reading of one block (up to kImportRowsPerBlock rows): its order is the sorted
            // positions themselves and what it keeps is the final list, so neither the split
            // by blocks nor the marks of the kept points are made.
            Order order(pts.size());
            std::iota(order.begin(), order.end(), std::uint32_t(0));
            bool dropped = false;
            {
                Scratch scratch;
                dropped = Thin(order, scratch, true);
            }
            if (progress)
                progress->Step();
            ys_ = Values();
            Write(order, codesInKeys_, out);
            return dropped;
        }
        std::vector<char> kept(pts.size(), 0);
        Order byBlock = strict ? ByBlock() : Order();
        // Each block's order and scratch belong to the worker that thins it; the
        // blocks mark disjoint parts of `kept`.
        struct Block {
            Order order;
            ImportExtent extent;
            bool dropped = false;
        };
        std::vector<Block> blocks(nBlocks);
        const auto thinBlock = [&](std::size_t b) {
            const std::size_t from = set_.blockStarts[b];
            const std::size_t to = b + 1 < nBlocks ? set_.blockStarts[b + 1] : pts.size();
            Order& order = blocks[b].order;
            if (strict) {
                order.assign(byBlock.begin() + std::ptrdiff_t(from), byBlock.begin() + std::ptrdiff_t(to));
            } else {
                order.resize(to - from);
                std::iota(order.begin(), order.end(), std::uint32_t(from));
                ExactSort(order);
            }
            Scratch scratch;
            blocks[b].dropped = Thin(order, scratch, false);
            if (strict)
                blocks[b].extent = ExtentOf(order);
            for (std::uint32_t i : order)
                kept[i] = 1;
            if (strict)
                order = Order();
        };
        ImportEachBlock(nBlocks, workers_, thinBlock, [progress](std::size_t) {
            if (progress)
                progress->Step();
        });
        bool dropped = false;
        std::vector<ImportExtent> extents;
        Order merged;
        if (!strict)
            merged.reserve(pts.size());
        for (Block& block : blocks) {
            dropped = block.dropped || dropped;
            extents.push_back(block.extent);
            // In the strict order the kept positions, in their order, are the merged list.
            if (!strict)
                merged.insert(merged.end(), block.order.begin(), block.order.end());
            block.order = Order();
        }
        blocks = std::vector<Block>();
        if (strict) {
            // Into the room of the block order, no longer needed.
            merged.swap(byBlock);
            merged.clear();
            for (std::size_t k = 0; k < pts.size(); ++k)
                if (kept[k])
                    merged.push_back(std::uint32_t(k));
        }
        byBlock = Order();
        // The pass over the merged list meets the points near the blocks' borders.
        if (nBlocks >= 2) {
            if (!strict)
                ExactSort(merged);
            // Two kept points of one block never meet again in the same order, so
            // only the blocks' pairs count; without a strict order the order may differ.
            if (!(strict && Apart(extents))) {
                Scratch scratch;
                dropped = Thin(merged, scratch, true) || dropped;
            }
        }
        // Only the points and their order are needed from here.
        kept = std::vector<char>();
        ys_ = Values();
        Write(merged, strict && codesInKeys_, out);
        return dropped;
    }

private:
    // The arrays of a thinning walk are left unwritten when sized: each place is written
    // where the walk first needs it, by the worker whose part it lies in, which also
    // takes the first touch of fresh pages.
    template <class T>
    struct Unwritten : std::allocator<T> {
        template <class U>
        struct rebind {
            using other = Unwritten<U>;
        };
        Unwritten() = default;
        template <class U>
        Unwritten(Unwritten<U> const&) noexcept
        {
        }
        template <class U>
        void construct(U* p) noexcept
        {
            ::new (static_cast<void*>(p)) U;
        }
        template <class U, class... A>
        void construct(U* p, A&&... a)
        {
            ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
        }
    };
    // What one thinning walk works in.
    struct Scratch {
        std::vector<char, Unwritten<char>> keep;
        std::vector<std::uint32_t, Unwritten<std::uint32_t>> next, bucket;
        std::vector<double, Unwritten<double>> xs, ys;  // by place in the order walked
    };

    std::string_view Code(std::uint32_t i) const { return set_.Text(set_.points[i].code); }
    double X(std::uint32_t position) const { return FromOrderKey(keys_[position].x); }

    // The points at the positions of `order`, in that order, a part of the
    // order per worker. The points are read a few at a time ahead of their use,
    // so that the reads out of order overlap.
    // Each part also takes the extent of its points, joined in the parts' order as the
    // points would be taken one by one.
    void Write(Order const& order, bool codesInKeys, SurveyFilePoints& out)
    {
        auto const& pts = set_.points;
        out.clear();
        out.resize(order.size());
        constexpr std::size_t kGather = 32;
        const std::size_t nParts = (order.size() + kImportRowsPerPart - 1) / kImportRowsPerPart;
        std::vector<ImportExtent> extents(nParts);
        const auto writePart = [&](std::size_t part) {
            const std::size_t end = std::min(order.size(), (part + 1) * kImportRowsPerPart);
            ImportExtent& extent = extents[part];
            ImportPoint near[kGather];
            for (std::size_t from = part * kImportRowsPerPart; from < end; from += kGather) {
                const std::size_t m = std::min(kGather, end - from);
                for (std::size_t j = 0; j < m; ++j)
                    near[j] = pts[keys_[order[from + j]].index];
                for (std::size_t j = 0; j < m; ++j) {
                    ImportPoint const& p = near[j];
                    SurveyFilePoint& q = out[from + j];
                    q.x = p.x;
                    q.y = p.y;
                    q.z = p.z;
                    extent.Take(p.x, p.y);
                    if (codesInKeys) {
                        // The code's bytes are in its key, in order, up to the padding.
                        const std::uint32_t key = keys_[order[from + j]].code;
                        char bytes[kCodeKeyBytes];
                        std::size_t n = 0;
                        for (; n < kCodeKeyBytes && (key >> (24 - 8 * n)) & 0xFF; ++n)
                            bytes[n] = char(key >> (24 - 8 * n));
                        q.code.assign(bytes, n);
                    } else if (p.code.size) {
                        q.code.assign(set_.Text(p.code));
                    }
                    if (p.comment.size)
                        q.comment.assign(set_.Text(p.comment));
                }
            }
        };
        ImportEachBlock(nParts, ImportWorkers(nParts, wanted_), writePart, nullptr);
        written_.Empty();
        for (ImportExtent const& e : extents)
            written_.Join(e);
    }

public:
    // The extent of the points the last Write wrote.
    ImportExtent const& Written() const { return written_; }

private:
    // The stable sort of indexes of the reading's points by ImportBeforeByX, as
    // std::stable_sort makes it.
    void ExactSort(Order& order) const
    {
        auto const& p = set_.points;
        std::stable_sort(order.begin(), order.end(), [this, &p](std::uint32_t a, std::uint32_t b) {
            return ImportBeforeByX(p[a].x, Code(a), p[b].x, Code(b));
        });
    }

    // Where all x are finite and no two different ones lie within kImportSameX,
    // ImportBeforeByX orders by x and then code, a strict weak ordering: every
    // stable sort gives the same result, so one sort of all points by (x, code,
    // reading position) serves each block (as its part) and the merged pass. The
    // sorted keys stay in `keys_`, the points' y by sorted position in `ys_`.
    // False, nothing sorted, when the points do not allow it.
    bool StrictOrder()
    {
        auto const& pts = set_.points;
        SortKeys& keys = keys_;
        keys.resize(pts.size());
        // Each part's keys by one worker; a part flags what it found.
        const std::size_t nParts = (pts.size() + kImportRowsPerPart - 1) / kImportRowsPerPart;
        std::vector<char> finite(nParts, 1), wholeIn(nParts, 1);
        ImportEachBlock(
            nParts, ImportWorkers(nParts, wanted_),
            [&](std::size_t b) {
                const std::size_t to = std::min(pts.size(), (b + 1) * kImportRowsPerPart);
                bool whole = true;
                for (std::size_t i = b * kImportRowsPerPart; i < to; ++i) {
                    if (!std::isfinite(pts[i].x)) {
                        finite[b] = 0;
                        return;
                    }
                    const std::string_view code = set_.Text(pts[i].code);
                    whole = whole && WholeInKey(code);
                    keys[i] = SortKey{OrderKey(pts[i].x), CodeKey(code), std::uint32_t(i)};
                }
                wholeIn[b] = whole;
            },
            nullptr);
        if (std::find(finite.begin(), finite.end(), 0) != finite.end()) {
            keys.clear();
            return false;
        }
        const bool whole = std::find(wholeIn.begin(), wholeIn.end(), 0) == wholeIn.end();
        codesInKeys_ = whole;
        RadixSort(keys, wanted_);
        // Equal keys whose codes are not whole in them sort by their whole bytes.
        for (std::size_t i = 0; !whole && i < keys.size();) {
            std::size_t j = i + 1;
            while (j < keys.size() && keys[j].x == keys[i].x && keys[j].code == keys[i].code)
                ++j;
            if (j - i > 1)
                std::stable_sort(keys.begin() + std::ptrdiff_t(i), keys.begin() + std::ptrdiff_t(j),
                                 [this](SortKey const& a, SortKey const& b) { return Code(a.index) < Code(b.index); });
            i = j;
        }
        // Each part checks its neighbours and takes its points' y.
        ys_.resize(keys.size());
        std::vector<char> apart(nParts, 1);
        ImportEachBlock(
            nParts, ImportWorkers(nParts, wanted_),
            [&](std::size_t b) {
                const std::size_t to = std::min(keys.size(), (b + 1) * kImportRowsPerPart);
                for (std::size_t k = std::max<std::size_t>(1, b * kImportRowsPerPart); k < to; ++k) {
                    const double a = X(std::uint32_t(k - 1)), x = X(std::uint32_t(k));
                    if (a != x && x - a < kImportSameX) {
                        apart[b] = 0;
                        return;
                    }
                }
                for (std::size_t k = b * kImportRowsPerPart; k < to; ++k)
                    ys_[k] = pts[keys[k].index].y;
            },
            nullptr);
        if (std::find(apart.begin(), apart.end(), 0) != apart.end()) {
            keys.clear();
            ys_.clear();
            return false;
        }
        return true;
    }

    // The extent of the points at `order` that may lie within d of another: those
    // whose x and y are numbers.
    ImportExtent ExtentOf(Order const& order) const
    {
        ImportExtent e;
        for (std::uint32_t k : order) {
            const double x = X(k), y = ys_[k];
            if (x == x && y == y)
                e.Take(x, y);
        }
        return e;
    }

    // Whether no point of one extent lies within d of a point of another, as the
    // thinning compares them, rounding included: then the merged pass drops nothing.
    bool Apart(std::vector<ImportExtent> const& extents) const
    {
        if (!(d_ > 0 && std::isfinite(d_)))
            return false;
        // The thinning meets y within [y - d, y + d] and x whose difference is at most d.
        const auto below = [this](ImportExtent const& a, ImportExtent const& b) {
            return b.ymin - d_ > a.ymax && a.ymax + d_ < b.ymin;
        };
        const auto left = [this](ImportExtent const& a, ImportExtent const& b) { return b.xmin - a.xmax > d_; };
        for (std::size_t i = 0; i < extents.size(); ++i)
            for (std::size_t j = i + 1; j < extents.size(); ++j) {
                ImportExtent const& a = extents[i];
                ImportExtent const& b = extents[j];
                const bool empty = a.xmin > a.xmax || b.xmin > b.xmax;
                if (!(empty || below(a, b) || below(b, a) || left(a, b) || left(b, a)))
                    return false;
            }
        return true;
    }

    // The sorted positions split by blocks, each block's part at the block's own
    // positions: every block's points in its sorted order.
    Order ByBlock() const
    {
        auto const& starts = set_.blockStarts;
        std::vector<std::size_t> at(starts);
        Order out(keys_.size());
        for (std::size_t k = 0; k < keys_.size(); ++k) {
            const std::size_t i = keys_[k].index;
            const std::size_t b = std::size_t(std::upper_bound(starts.begin(), starts.end(), i) - starts.begin()) - 1;
            out[at[b]++] = std::uint32_t(k);
        }
        return out;
    }

    // Drops from `order` (positions in keys_ and ys_) every point that an earlier kept
    // point lies within d of, in x and in y. Kept points of the last d in x (the
    // window) are searched by y. `inStrips`: the walk may share its work out to
    // workers (not when it runs on one).
    bool Thin(Order& order, Scratch& s, bool inStrips) const
    {
        const std::size_t n = order.size();
        // The walk reads each point's x and y by its place in `order`: gathered once, in
        // order, a part per worker when the walk is shared out.
        s.xs.resize(n);
        s.ys.resize(n);
        s.keep.resize(n);
        const std::size_t nParts = inStrips ? std::max<std::size_t>(1, n / kThinStripLeast) : 1;
        struct Part {
            bool finite = true, ascending = true;
            double ymin = 0, ymax = 0;
        };
        std::vector<Part> parts(nParts);
        ImportEachBlock(
            nParts, ImportWorkers(nParts, wanted_),
            [&](std::size_t q) {
                Part& part = parts[q];
                const std::size_t from = n * q / nParts, to = n * (q + 1) / nParts;
                for (std::size_t k = from; k < to; ++k) {
                    const double y = ys_[order[k]];
                    const double x = X(order[k]);
                    s.xs[k] = x;
                    s.ys[k] = y;
                    s.keep[k] = 1;
                    part.finite = part.finite && std::isfinite(y);
                    // Each part's first x is checked against the part before it below.
                    part.ascending = part.ascending && std::isfinite(x) && (k == from || x >= s.xs[k - 1]);
                    part.ymin = k == from || y < part.ymin ? y : part.ymin;
                    part.ymax = k == from || y > part.ymax ? y : part.ymax;
                }
            },
            nullptr);
        bool finite = true, ascending = true;
        double ymin = 0, ymax = 0;
        for (std::size_t q = 0; q < nParts; ++q) {
            Part const& part = parts[q];
            const std::size_t from = n * q / nParts;
            if (from == n * (q + 1) / nParts)
                continue;
            finite = finite && part.finite;
            ascending = ascending && part.ascending && (from == 0 || s.xs[from] >= s.xs[from - 1]);
            ymin = from == 0 || part.ymin < ymin ? part.ymin : ymin;
            ymax = from == 0 || part.ymax > ymax ? part.ymax : ymax;
        }
        const double scale = 1 / (2 * d_);
        const double cells = (ymax - ymin) * scale;
        const bool bucketed = finite && std::isfinite(d_) && d_ > 0 &&
                              cells <= double(kBucketsPerPoint * n + kExtraBuckets);
        const bool dropped = bucketed ? ThinBuckets(Buckets{ymin, scale, std::size_t(cells) + 1}, ascending, inStrips, s)
                                      : ThinTree(order, s);
        if (dropped) {
            std::size_t out = 0;
            for (std::size_t k = 0; k < n; ++k)
                if (s.keep[k])
                    order[out++] = order[k];
            order.resize(out);
        }
        return dropped;
    }

    // Buckets of 2d in y: a monotone function of y, so the buckets from that of
    // y - d to that of y + d hold every point within that range.
    struct Buckets {
        double ymin;
        double scale;
        std::size_t count;

        std::size_t operator()(double y) const
        {
            const double t = (y - ymin) * scale;
            if (!(t > 0))
                return 0;
            if (t >= double(count - 1))
                return count - 1;
            return std::size_t(t);
        }
    };

    // The kept points of one walk within d behind it in x, from `front` on, in
    // buckets, each bucket a queue in the walk's order, so that the window's
    // oldest point is always its bucket's first. Links go through Scratch::next.
    struct Window {
        std::vector<std::uint32_t> head, tail;
        std::size_t front = 0;

        void Clear(std::size_t buckets, std::size_t at)
        {
            head.assign(buckets, kNone);
            tail.assign(buckets, kNone);
            front = at;
        }
    };

    // Whether a kept point of the window lies within d of point k, once the
    // window has let go of the points farther than d behind it in x.
    bool Meets(std::size_t k, Buckets const& bk, Window& w, Scratch& s) const
    {
        const double* const xs = s.xs.data();
        const double* const ys = s.ys.data();
        const double x = xs[k], y = ys[k];
        for (; w.front < k; ++w.front) {
            if (!s.keep[w.front])
                continue;
            if (!(x - xs[w.front] > d_))
                break;
            const std::size_t b = s.bucket[w.front];
            w.head[b] = s.next[w.front];
            if (w.head[b] == kNone)
                w.tail[b] = kNone;
        }
        const double lo = y - d_, hi = y + d_;
        for (std::size_t b = bk(lo), last = bk(hi); b <= last; ++b)
            for (std::uint32_t j = w.head[b]; j != kNone; j = s.next[j]) {
                const double yj = ys[j];
                if (yj >= lo && yj <= hi && std::fabs(xs[j] - x) <= d_)
                    return true;
            }
        return false;
    }

    static void Enter(std::size_t k, Window& w, Scratch& s)
    {
        const std::size_t b = s.bucket[k];
        s.next[k] = kNone;
        if (w.tail[b] == kNone)
            w.head[b] = std::uint32_t(k);
        else
            s.next[w.tail[b]] = std::uint32_t(k);
        w.tail[b] = std::uint32_t(k);
    }

    // Walks [from, to) with the window as it is: each point kept or dropped.
    void Walk(std::size_t from, std::size_t to, Buckets const& bk, Window& w, Scratch& s) const
    {
        for (std::size_t k = from; k < to; ++k) {
            if (Meets(k, bk, w, s))
                s.keep[k] = 0;
            else
                Enter(k, w, s);
        }
    }

    // The walk over the bucketed window. Along an order ascending in x, a point is
    // dropped exactly when a kept point before it lies within d: the order is cut
    // into strips walked at once, each as if nothing came before it, and then each
    // strip's start is walked again after the strips before it, with their kept
    // points in the window, until it reaches a point beyond d of every point before
    // the strip and of every point whose outcome changed. From there on the
    // window holds the same points as the strip's own walk had, so the rest stands.
    bool ThinBuckets(Buckets const& bk, bool ascending, bool inStrips, Scratch& s) const
    {
        const std::size_t n = s.xs.size();
        s.next.resize(n);
        s.bucket.resize(n);
        const unsigned workers = ImportWorkers(n / kThinStripLeast, wanted_);
        std::size_t strips = inStrips && ascending && workers > 1 ? std::size_t(workers) * kThinStripsPerWorker : 1;
        strips = std::min(strips, n / kThinStripLeast);
        // Each strip clears a window of its own.
        while (strips > 1 && strips * bk.count > n)
            --strips;
        if (strips <= 1) {
            for (std::size_t k = 0; k < n; ++k)
                s.bucket[k] = std::uint32_t(bk(s.ys[k]));
            Window w;
            w.Clear(bk.count, 0);
            Walk(0, n, bk, w, s);
            return std::find(s.keep.begin(), s.keep.end(), 0) != s.keep.end();
        }
        std::vector<std::size_t> at(strips + 1);
        for (std::size_t t = 0; t <= strips; ++t)
            at[t] = n * t / strips;
        ImportEachBlock(
            strips, workers,
            [&](std::size_t t) {
                for (std::size_t k = at[t]; k < at[t + 1]; ++k)
                    s.bucket[k] = std::uint32_t(bk(s.ys[k]));
                Window w;
                w.Clear(bk.count, at[t]);
                Walk(at[t], at[t + 1], bk, w, s);
            },
            nullptr);
        const double* const xs = s.xs.data();
        Window w;
        // The window before point k: the kept points at most d behind it in x.
        const auto rebuild = [&](std::size_t k) {
            std::size_t j = k;
            while (j > 0 && !(xs[k] - xs[j - 1] > d_))
                --j;
            w.Clear(bk.count, j);
            for (; j < k; ++j)
                if (s.keep[j])
                    Enter(j, w, s);
        };
        std::size_t t = 1, k = at[1], changed = 0;
        bool anyChanged = false;
        rebuild(k);
        while (k < n) {
            if (k == at[t + 1]) {
                // Walked on into the next strip, whose own walk is compared from here.
                ++t;
                anyChanged = false;
            }
            if (xs[k] - xs[at[t] - 1] > d_ && (!anyChanged || xs[k] - xs[changed] > d_)) {
                if (t + 1 == strips)
                    break;
                ++t;
                k = at[t];
                anyChanged = false;
                rebuild(k);
                continue;
            }
            const char kept = Meets(k, bk, w, s) ? 0 : 1;
            if (kept)
                Enter(k, w, s);
            if (kept != s.keep[k]) {
                s.keep[k] = kept;
                anyChanged = true;
                changed = k;
            }
            ++k;
        }
        return std::find(s.keep.begin(), s.keep.end(), 0) != s.keep.end();
    }

    // The same walk with the window ordered by y in a tree, for any values.
    bool ThinTree(Order const& order, Scratch& s) const
    {
        const std::size_t n = order.size();
        std::deque<std::size_t> window;
        std::multiset<std::pair<double, std::size_t>> byY;
        const auto At = [&](std::size_t k) { return X(order[k]); };
        const auto Y = [&](std::size_t k) { return ys_[order[k]]; };
        bool dropped = false;
        for (std::size_t k = 0; k < n; ++k) {
            const double x = At(k), y = Y(k);
            while (!window.empty() && x - At(window.front()) > d_) {
                // A y that is not a number is never found again in the tree's order.
                const auto at = byY.find({Y(window.front()), window.front()});
                if (at != byY.end())
                    byY.erase(at);
                window.pop_front();
            }
            auto near = byY.lower_bound({y - d_, 0});
            bool hit = false;
            for (; near != byY.end() && near->first <= y + d_; ++near) {
                if (std::fabs(At(near->second) - x) <= d_) {
                    hit = true;
                    break;
                }
            }
            if (hit) {
                s.keep[k] = 0;
                dropped = true;
                continue;
            }
            window.push_back(k);
            byY.insert({y, k});
        }
        return dropped;
    }

    ImportPointSet& set_;
    const double d_;
    // By sorted position, or by index without a strict order.
    SortKeys keys_;
    Values ys_;
    bool codesInKeys_ = false;
    ImportExtent written_;
    // The threads asked for, and those that work on the blocks.
    const unsigned wanted_;
    const unsigned workers_;
};

}  // namespace

void ImportFilter(ImportPointSet& set, double d, SurveyFilePoints& points, ImportExtent& extent,
                  ImportProgress* progress, unsigned workers)
{
    const std::size_t nBlocks = set.blockStarts.size();
    if (progress)
        progress->Phase(ImportText(228), int(nBlocks >= 2 ? nBlocks + 1 : nBlocks));
    const bool filter = !(std::fabs(d) < kImportNoFilter);
    bool dropped = false;
    if (filter) {
        Filter thinning(set, d, workers);
        dropped = thinning.Run(points, progress);
        // The extent of the points kept, taken as they were written.
        if (dropped)
            extent = thinning.Written();
    } else {
        points.clear();
        points.reserve(set.points.size());
        for (ImportPoint const& p : set.points) {
            points.emplace_back();
            SurveyFilePoint& q = points.back();
            q.x = p.x;
            q.y = p.y;
            q.z = p.z;
            q.code.assign(set.Text(p.code));
            q.comment.assign(set.Text(p.comment));
        }
    }
    set.clear();
    if (progress)
        progress->Step();
}

void ImportFilter(std::vector<SurveyFilePtsCls>& blocks, double d, SurveyFilePoints& points,
                  ImportExtent& extent, ImportProgress* progress, unsigned workers)
{
    ImportPointSet set;
    std::size_t total = 0, textBytes = 0;
    for (auto const& b : blocks) {
        total += b.points.size();
        for (auto const& p : b.points)
            textBytes += p.code.size() + p.comment.size();
    }
    set.arena.reserve(textBytes);
    set.points.reserve(total);
    const auto keep = [&set](std::string_view s) {
        const ImportSpan span{std::uint32_t(set.arena.size()), std::uint32_t(s.size())};
        set.arena.append(s.data(), s.size());
        return span;
    };
    for (auto& b : blocks) {
        set.blockStarts.push_back(set.points.size());
        for (auto const& p : b.points)
            set.points.push_back(ImportPoint{p.x, p.y, p.z, keep(p.code), keep(p.comment)});
        b.Reset();
    }
    blocks.clear();
    set.text = set.arena;
    ImportFilter(set, d, points, extent, progress, workers);
}

std::ostream& operator<<(std::ostream& out, ImportBytes const& b)
{
    return out << std::string_view(b);
}

BaseFileCls::BaseFileCls()
{
    ResetBase();
}

BaseFileCls::~BaseFileCls()
{
    openFile = nullptr;
    pointDefaults.Reset();
}

void BaseFileCls::Reset()
{
    ResetBase();
}

void BaseFileCls::ResetBase()
{
    kind = -1;
    openFile = nullptr;
    length = 0;
    position = 0;
    pointDefaults.Reset();
    distance = 0.1;
    extent.Empty();
    offsetX = 0;
    offsetY = 0;
    limited = false;
    area = ImportExtent{0, 0, 0, 0};
    read = 0;
    imported = 0;
    importAgain = false;
}

void BaseFileCls::SetPointData(PointData& data)
{
    pointDefaults = data;
}

char const* BaseFileCls::KindExtension(short kind)
{
    switch (kind) {
    case 0: return "TXT";
    case 1: return "ASC";
    case 2: return "DXF";
    case 3: return "SOS";
    default: return "";
    }
}

bool BaseFileCls::HasExtension(QM_String const& path, char const* extension)
{
    const Int32 dot = path.LastIndexOf('.');
    const Int32 slash = std::max(path.LastIndexOf('/'), path.LastIndexOf('\\'));
    QM_String found;
    if (dot >= 0 && dot > slash && UInt32(dot) + 1 < path.length)
        found = path.Substring(UInt32(dot) + 1);
    const QM_String wanted(extension);
    if (found.length != wanted.length)
        return false;
    return QM_String::CompareIgnoreCase(found, 0, wanted, 0, found.length) == 0;
}

bool BaseFileCls::AskForFile(bool& cancelled)
{
    cancelled = false;
    char const* filter = "";
    switch (kind) {
    case 0: filter = "Text Files (*.txt)"; break;
    case 1: filter = "ASC Files (*.asc)"; break;
    case 2: filter = "DXF Files (*.dxf)"; break;
    case 3: filter = "SOSI Files (*.sos)"; break;
    default: break;
    }
    const QM_Long textType = ('T' << 24) | ('E' << 16) | ('X' << 8) | 'T';
    if (!QM_Dialog::OpenFile(file, filter, KindExtension(kind), textType, ImportText(2), nullptr)) {
        cancelled = true;
        return true;
    }
    return HasExtension(file.path, KindExtension(kind));
}
