// Indexes that let the importers' order-dependent rules ask "which earlier item lies near
// this one" without looking at every earlier item: a hash grid of points and a tree of
// segment boxes. Both only propose candidates; the rules test them as before.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// Items by whole-numbered cells (i, j), each cell a list in arrays.
class ImportCells {
public:
    void Add(std::int64_t i, std::int64_t j, std::size_t index)
    {
        if (next_.size() <= index)
            next_.resize(index + 1, kNone);
        auto [it, fresh] = heads_.try_emplace(Key(i, j), index);
        if (!fresh) {
            next_[index] = it->second;
            it->second = index;
        }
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
        for (std::int64_t i = i0 - 1; i <= i0 + 1; ++i)
            for (std::int64_t j = j0 - 1; j <= j0 + 1; ++j) {
                auto it = heads_.find(Key(i, j));
                if (it == heads_.end())
                    continue;
                for (std::size_t k = it->second; k != kNone; k = next_[k])
                    if (pred(k))
                        return true;
            }
        return false;
    }

    void Clear()
    {
        heads_.clear();
        next_.clear();
    }

private:
    static constexpr std::size_t kNone = ~std::size_t(0);
    // Two cells of one key only make more candidates.
    static std::uint64_t Key(std::int64_t i, std::int64_t j)
    {
        return std::uint64_t(i) * 0x9E3779B97F4A7C15ull ^ (std::uint64_t(j) + 0x632BE59BD9B4E019ull);
    }

    // The last item added to each cell, and from each item the one added before it there.
    std::unordered_map<std::uint64_t, std::size_t> heads_;
    std::vector<std::size_t> next_;
};

// Points by cells of twice the reach: any two points closer than the reach in x and in y
// lie in the same cell or in neighbouring ones, whatever the rounding of the division.
class ImportPointGrid {
public:
    explicit ImportPointGrid(double reach) : size_(2 * reach) {}

    void Add(double x, double y, std::size_t index) { cells_.Add(Cell(x), Cell(y), index); }

    // Calls f(index) for every point added in the 3 x 3 cells around (x, y).
    template <class F>
    void ForNear(double x, double y, F&& f) const
    {
        cells_.ForNear(Cell(x), Cell(y), f);
    }

    template <class P>
    bool Any(double x, double y, P&& pred) const
    {
        return cells_.Any(Cell(x), Cell(y), pred);
    }

    void Clear() { cells_.Clear(); }

private:
    std::int64_t Cell(double v) const
    {
        // Far-off, infinite or undefined coordinates share the edge cells: slower, never wrong.
        constexpr double kEdge = 1e15;
        const double c = std::floor(v / size_);
        if (!(c > -kEdge))
            return -std::int64_t(kEdge);
        if (!(c < kEdge))
            return std::int64_t(kEdge);
        return std::int64_t(c);
    }

    double size_;
    ImportCells cells_;
};

// Segments by their boxes in a tree that grows one segment at a time.
class ImportSegmentTree {
public:
    ImportSegmentTree();
    ~ImportSegmentTree();
    ImportSegmentTree(ImportSegmentTree&&) noexcept;
    ImportSegmentTree& operator=(ImportSegmentTree&&) noexcept;

    void Add(double x1, double y1, double x2, double y2, std::size_t index);
    // The segments whose box meets the box of this one widened by `margin` (boxes that only
    // touch meet), into `out`, emptied first.
    void Meeting(double x1, double y1, double x2, double y2, double margin, std::vector<std::size_t>& out) const;
    void Clear();

private:
    struct Tree;
    std::unique_ptr<Tree> tree_;
};
