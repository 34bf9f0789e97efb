// Indexes that let the importers' order-dependent rules ask "which earlier item lies near
// this one" without looking at every earlier item: a hash grid of points and a hashed
// quadtree of segment boxes. Both only propose candidates; the rules test them as before.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A value per whole-numbered cell (i, j), in one open-addressed table: no node per cell.
class ImportCellMap {
public:
    static constexpr std::size_t kNone = ~std::size_t(0);

    // The value of the cell, kNone when it has none.
    std::size_t Find(std::int64_t i, std::int64_t j) const
    {
        if (slots_.empty())
            return kNone;
        const std::uint64_t h = Hash(i, j);
        // Most searches are for cells that hold nothing: the bits, a few per cell and small
        // enough to stay in the cache, say so without a look at the table.
        if (!(bits_[(h >> 32) / 64 & bitsMask_] >> ((h >> 32) % 64) & 1))
            return kNone;
        for (std::size_t s = std::size_t(h) & mask_;; s = (s + 1) & mask_) {
            Entry const& e = slots_[s];
            if (e.value == kNone)
                return kNone;
            if (e.i == i && e.j == j)
                return e.value;
        }
    }
    // Gives the cell the value (never kNone); returns its value before, kNone when it had none.
    std::size_t Put(std::int64_t i, std::int64_t j, std::size_t value);
    std::size_t Size() const { return used_; }
    // Room for this many cells without growing.
    void Reserve(std::size_t cells);
    void Clear()
    {
        slots_.clear();
        bits_.clear();
        used_ = 0;
        mask_ = 0;
        bitsMask_ = 0;
    }

private:
    struct Entry {
        std::int64_t i = 0, j = 0;
        std::size_t value = kNone;
    };
    static std::uint64_t Hash(std::int64_t i, std::int64_t j)
    {
        std::uint64_t h = std::uint64_t(i) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(j) * 0xC2B2AE3D27D4EB4Full;
        return h ^ (h >> 29);
    }
    void Grow();

    std::vector<Entry> slots_;
    std::vector<std::uint64_t> bits_;  // a bit per hash of the cells in use, 4 per slot
    std::size_t used_ = 0;
    std::size_t mask_ = 0;
    std::size_t bitsMask_ = 0;
};

// The cell of v among cells of the size, counted from 0. Far-off, infinite or undefined
// coordinates share the edge cells: slower, never wrong. Flooring keeps the order of numbers.
inline std::int64_t ImportCellOf(double v, double size)
{
    constexpr double kEdge = 1e15;
    const double c = std::floor(v / size);
    if (!(c > -kEdge))
        return -std::int64_t(kEdge);
    if (!(c < kEdge))
        return std::int64_t(kEdge);
    return std::int64_t(c);
}

// Items by whole-numbered cells (i, j), each cell a list in arrays.
class ImportCells {
public:
    void Add(std::int64_t i, std::int64_t j, std::size_t index)
    {
        if (next_.size() <= index)
            next_.resize(index + 1, kNone);
        next_[index] = heads_.Put(i, j, index);
    }
    // Room for items 0 to n - 1 in as many cells.
    void Reserve(std::size_t n)
    {
        next_.reserve(n);
        heads_.Reserve(n);
    }

    // Calls f(index) for every item added in the 3 x 3 cells around (i, j).
    template <class F>
    void ForNear(std::int64_t i0, std::int64_t j0, F&& f) const
    {
        (void)Any(i0, j0, [&](std::size_t k) {
            f(k);
            return false;
        });
    }

    // Whether pred(index) holds for an item of those cells; stops at the first.
    template <class P>
    bool Any(std::int64_t i0, std::int64_t j0, P&& pred) const
    {
        return AnyIn(i0 - 1, i0 + 1, j0 - 1, j0 + 1, pred);
    }

    // The same over the cells i0..i1 by j0..j1, each visited once.
    template <class P>
    bool AnyIn(std::int64_t i0, std::int64_t i1, std::int64_t j0, std::int64_t j1, P&& pred) const
    {
        for (std::int64_t i = i0; i <= i1; ++i)
            for (std::int64_t j = j0; j <= j1; ++j)
                for (std::size_t k = heads_.Find(i, j); k != kNone; k = next_[k])
                    if (pred(k))
                        return true;
        return false;
    }

    void Clear()
    {
        heads_.Clear();
        next_.clear();
    }

private:
    static constexpr std::size_t kNone = ImportCellMap::kNone;

    // The last item added to each cell, and from each item the one added before it there.
    ImportCellMap heads_;
    std::vector<std::size_t> next_;
};

// Points by cells of at least twice the reach. A point closer than the reach to (x, y) in x
// and in y lies in a cell between those of x - reach and x + reach (and so for y): rounding
// and flooring keep the order of numbers. A search looks at 2 x 2 cells or fewer, mostly one
// when the cells are much larger than the reach.
class ImportPointGrid {
public:
    explicit ImportPointGrid(double reach, double cell = 0)
        : reach_(std::fabs(reach)), size_(std::fmax(2 * std::fabs(reach), std::fabs(cell)))
    {
    }

    void Add(double x, double y, std::size_t index) { cells_.Add(Cell(x), Cell(y), index); }
    void Reserve(std::size_t n) { cells_.Reserve(n); }

    // Calls f(index) for every point added in the cells that may hold one within the reach
    // of (x, y), each point once.
    template <class F>
    void ForNear(double x, double y, F&& f) const
    {
        (void)Any(x, y, [&](std::size_t k) {
            f(k);
            return false;
        });
    }

    template <class P>
    bool Any(double x, double y, P&& pred) const
    {
        return cells_.AnyIn(Cell(x - reach_), Cell(x + reach_), Cell(y - reach_), Cell(y + reach_), pred);
    }

    void Clear() { cells_.Clear(); }

private:
    std::int64_t Cell(double v) const { return ImportCellOf(v, size_); }

    double reach_;
    double size_;
    ImportCells cells_;
};

// Segments by their boxes, added one at a time between queries.
class ImportSegmentTree {
public:
    ImportSegmentTree();
    ~ImportSegmentTree();
    ImportSegmentTree(ImportSegmentTree&&) noexcept;
    ImportSegmentTree& operator=(ImportSegmentTree&&) noexcept;

    void Add(double x1, double y1, double x2, double y2, std::size_t index);
    // Room for this many segments.
    void Reserve(std::size_t n);
    // The segments whose box meets the box of this one widened by `margin` (boxes that only
    // touch meet), into `out`, emptied first.
    void Meeting(double x1, double y1, double x2, double y2, double margin, std::vector<std::size_t>& out) const;
    void Clear();

private:
    struct Tree;
    std::unique_ptr<Tree> tree_;
};
