// The importers' segment index: segments arrive one at a time between queries, so each goes
// straight into one cell of a quadtree level chosen by the size of its box (a cell at least
// twice that size), the cells of each level in a hash table; nothing is ever re-packed.
#include "ImportGrid.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

std::size_t ImportCellMap::Put(std::int64_t i, std::int64_t j, std::size_t value)
{
    // At most half full, so that a search ends soon at an empty slot.
    if (2 * (used_ + 1) > slots_.size())
        Grow();
    const std::uint64_t h = Hash(i, j);
    for (std::size_t s = std::size_t(h) & mask_;; s = (s + 1) & mask_) {
        Entry& e = slots_[s];
        if (e.value == kNone) {
            e = {i, j, value};
            ++used_;
            bits_[(h >> 32) / 64 & bitsMask_] |= std::uint64_t(1) << ((h >> 32) % 64);
            return kNone;
        }
        if (e.i == i && e.j == j)
            return std::exchange(e.value, value);
    }
}

void ImportCellMap::Reserve(std::size_t cells)
{
    while (2 * cells > slots_.size())
        Grow();
}

void ImportCellMap::Grow()
{
    std::vector<Entry> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(16, 2 * old.size()), Entry{});
    mask_ = slots_.size() - 1;
    bits_.assign(slots_.size() / 16, 0);
    bitsMask_ = bits_.size() - 1;
    for (Entry const& e : old) {
        if (e.value == kNone)
            continue;
        const std::uint64_t h = Hash(e.i, e.j);
        std::size_t s = std::size_t(h) & mask_;
        while (slots_[s].value != kNone)
            s = (s + 1) & mask_;
        slots_[s] = e;
        bits_[(h >> 32) / 64 & bitsMask_] |= std::uint64_t(1) << ((h >> 32) % 64);
    }
}

namespace {

struct Box {
    double x1, y1, x2, y2;

    bool Meets(Box const& o) const { return x1 <= o.x2 && o.x1 <= x2 && y1 <= o.y2 && o.y1 <= y2; }
};

Box BoxOf(double x1, double y1, double x2, double y2, double margin)
{
    return {std::fmin(x1, x2) - margin, std::fmin(y1, y2) - margin, std::fmax(x1, x2) + margin,
            std::fmax(y1, y2) + margin};
}

// Levels by the exponent of their cell size, which stays a normal finite double.
constexpr int kLowestExponent = -1000;
constexpr int kHighestExponent = 1023;
// Boxes smaller than this part of their coordinates share the cells of that size, so that a
// cell number never outgrows the edge cells.
constexpr int kFinestBits = 40;
}  // namespace

// A box lies in the cell of its lower left corner at a level whose cells are at least twice
// its width and height, so it reaches less than one cell to the right and up from there. A
// query box then finds it in the cells from one cell below and left of its own lower left
// corner to its upper right corner: rounding and flooring keep the order of numbers.
struct ImportSegmentTree::Tree {
    struct Item {
        Box box;
        std::size_t index;
        std::size_t next;  // the item added before it to its cell
    };
    struct Level {
        double size;
        ImportCellMap heads;
        std::vector<std::size_t> items;
    };

    std::vector<Item> items;
    std::vector<Level> levels;
    std::vector<int> levelOf;         // by exponent from kLowestExponent; -1 none
    std::vector<std::size_t> others;  // boxes with a coordinate or size no double holds

    void Add(Box const& b, std::size_t index)
    {
        const std::size_t at = items.size();
        items.push_back({b, index, ImportCellMap::kNone});
        const double w = b.x2 - b.x1, h = b.y2 - b.y1;
        const double m = std::max({std::fabs(b.x1), std::fabs(b.y1), std::fabs(b.x2), std::fabs(b.y2)});
        if (!(std::isfinite(w) && std::isfinite(h) && std::isfinite(m))) {
            others.push_back(at);
            return;
        }
        const double size = std::max({w, h, std::ldexp(m, -kFinestBits), DBL_MIN});
        const int exponent = std::max(kLowestExponent, std::ilogb(size) + 2);
        if (exponent > kHighestExponent) {
            others.push_back(at);
            return;
        }
        if (levelOf.empty())
            levelOf.assign(std::size_t(kHighestExponent - kLowestExponent + 1), -1);
        int& l = levelOf[std::size_t(exponent - kLowestExponent)];
        if (l < 0) {
            l = int(levels.size());
            levels.push_back({std::ldexp(1.0, exponent), {}, {}});
        }
        Level& level = levels[std::size_t(l)];
        items[at].next = level.heads.Put(ImportCellOf(b.x1, level.size), ImportCellOf(b.y1, level.size), at);
        level.items.push_back(at);
    }

    void Meeting(Box const& q, std::vector<std::size_t>& out) const
    {
        auto test = [&](std::size_t k) {
            if (items[k].box.Meets(q))
                out.push_back(items[k].index);
        };
        for (std::size_t k : others)
            test(k);
        for (Level const& level : levels) {
            const std::int64_t i0 = ImportCellOf(q.x1 - level.size, level.size), i1 = ImportCellOf(q.x2, level.size);
            const std::int64_t j0 = ImportCellOf(q.y1 - level.size, level.size), j1 = ImportCellOf(q.y2, level.size);
            // A query far larger than the level's cells looks at the level's boxes instead.
            const double cells = (double(i1) - double(i0) + 1) * (double(j1) - double(j0) + 1);
            if (!(cells <= double(level.heads.Size()))) {
                for (std::size_t k : level.items)
                    test(k);
                continue;
            }
            for (std::int64_t i = i0; i <= i1; ++i)
                for (std::int64_t j = j0; j <= j1; ++j)
                    for (std::size_t k = level.heads.Find(i, j); k != ImportCellMap::kNone; k = items[k].next)
                        test(k);
        }
    }
};

ImportSegmentTree::ImportSegmentTree() : tree_(std::make_unique<Tree>()) {}
ImportSegmentTree::~ImportSegmentTree() = default;
ImportSegmentTree::ImportSegmentTree(ImportSegmentTree&&) noexcept = default;
ImportSegmentTree& ImportSegmentTree::operator=(ImportSegmentTree&&) noexcept = default;

void ImportSegmentTree::Add(double x1, double y1, double x2, double y2, std::size_t index)
{
    tree_->Add(BoxOf(x1, y1, x2, y2, 0), index);
}

void ImportSegmentTree::Reserve(std::size_t n)
{
    tree_->items.reserve(n);
}

void ImportSegmentTree::Meeting(double x1, double y1, double x2, double y2, double margin,
                                std::vector<std::size_t>& out) const
{
    out.clear();
    tree_->Meeting(BoxOf(x1, y1, x2, y2, margin), out);
}

void ImportSegmentTree::Clear()
{
    tree_->items.clear();
    tree_->levels.clear();
    tree_->levelOf.clear();
    tree_->others.clear();
}
