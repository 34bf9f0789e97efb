// The importers' segment index: segments arrive one at a time between queries, so they are kept
// in levels of packed box trees, level k holding 2^k buffers' worth and rebuilt only when the
// levels below it spill into it (each segment is re-packed O(log n) times in all).
#include "ImportGrid.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

struct Box {
    double x1, y1, x2, y2;

    bool Meets(Box const& o) const { return x1 <= o.x2 && o.x1 <= x2 && y1 <= o.y2 && o.y1 <= y2; }
    void Take(Box const& o)
    {
        x1 = std::fmin(x1, o.x1);
        y1 = std::fmin(y1, o.y1);
        x2 = std::fmax(x2, o.x2);
        y2 = std::fmax(y2, o.y2);
    }
};

struct Item {
    Box box;
    std::size_t index;
};

Box BoxOf(double x1, double y1, double x2, double y2, double margin)
{
    return {std::fmin(x1, x2) - margin, std::fmin(y1, y2) - margin, std::fmax(x1, x2) + margin,
            std::fmax(y1, y2) + margin};
}

constexpr std::size_t kFanout = 16;      // items per leaf, children per node
constexpr std::size_t kBufferSize = 64;  // segments searched one by one before they are packed

// A tree packed once: items sorted into strips by x, each strip by y, then grouped kFanout at a
// time; each row of `rows` holds the boxes of the groups of the row below (row 0: of the items).
struct PackedTree {
    std::vector<Item> items;
    std::vector<std::vector<Box>> rows;

    void Pack()
    {
        auto cx = [](Item const& a) { return a.box.x1 + a.box.x2; };
        auto cy = [](Item const& a) { return a.box.y1 + a.box.y2; };
        std::sort(items.begin(), items.end(), [&](Item const& a, Item const& b) { return cx(a) < cx(b); });
        const std::size_t leaves = (items.size() + kFanout - 1) / kFanout;
        const auto strips = std::size_t(std::ceil(std::sqrt(double(leaves))));
        const std::size_t perStrip = std::max<std::size_t>(1, (leaves + strips - 1) / strips) * kFanout;
        for (std::size_t s = 0; s < items.size(); s += perStrip)
            std::sort(items.begin() + std::ptrdiff_t(s),
                      items.begin() + std::ptrdiff_t(std::min(items.size(), s + perStrip)),
                      [&](Item const& a, Item const& b) { return cy(a) < cy(b); });
        rows.clear();
        std::vector<Box> below;
        below.reserve(items.size());
        for (Item const& it : items)
            below.push_back(it.box);
        while (below.size() > 1 || rows.empty()) {
            std::vector<Box> row;
            row.reserve((below.size() + kFanout - 1) / kFanout);
            for (std::size_t i = 0; i < below.size(); i += kFanout) {
                Box b = below[i];
                for (std::size_t k = i + 1; k < std::min(below.size(), i + kFanout); ++k)
                    b.Take(below[k]);
                row.push_back(b);
            }
            rows.push_back(row);
            below = std::move(row);
        }
    }

    void Meeting(Box const& box, std::vector<std::size_t>& out, std::vector<std::pair<std::size_t, std::size_t>>& stack) const
    {
        if (items.empty())
            return;
        stack.clear();
        stack.emplace_back(rows.size() - 1, 0);
        while (!stack.empty()) {
            const auto [row, at] = stack.back();
            stack.pop_back();
            if (!rows[row][at].Meets(box))
                continue;
            const std::size_t first = at * kFanout;
            if (row == 0) {
                for (std::size_t k = first; k < std::min(items.size(), first + kFanout); ++k)
                    if (items[k].box.Meets(box))
                        out.push_back(items[k].index);
            } else {
                for (std::size_t k = first; k < std::min(rows[row - 1].size(), first + kFanout); ++k)
                    stack.emplace_back(row - 1, k);
            }
        }
    }
};

}  // namespace

struct ImportSegmentTree::Tree {
    std::vector<Item> buffer;
    std::vector<PackedTree> levels;  // levels[k] empty or holding kBufferSize * 2^k items
    mutable std::vector<std::pair<std::size_t, std::size_t>> stack;

    void Spill()
    {
        std::vector<Item> merged = std::move(buffer);
        buffer.clear();
        std::size_t k = 0;
        for (; k < levels.size() && !levels[k].items.empty(); ++k) {
            merged.insert(merged.end(), levels[k].items.begin(), levels[k].items.end());
            levels[k] = PackedTree{};
        }
        if (k == levels.size())
            levels.emplace_back();
        levels[k].items = std::move(merged);
        levels[k].Pack();
    }
};

ImportSegmentTree::ImportSegmentTree() : tree_(std::make_unique<Tree>()) {}
ImportSegmentTree::~ImportSegmentTree() = default;
ImportSegmentTree::ImportSegmentTree(ImportSegmentTree&&) noexcept = default;
ImportSegmentTree& ImportSegmentTree::operator=(ImportSegmentTree&&) noexcept = default;

void ImportSegmentTree::Add(double x1, double y1, double x2, double y2, std::size_t index)
{
    tree_->buffer.push_back({BoxOf(x1, y1, x2, y2, 0), index});
    if (tree_->buffer.size() == kBufferSize)
        tree_->Spill();
}

void ImportSegmentTree::Meeting(double x1, double y1, double x2, double y2, double margin,
                                std::vector<std::size_t>& out) const
{
    out.clear();
    const Box box = BoxOf(x1, y1, x2, y2, margin);
    for (Item const& it : tree_->buffer)
        if (it.box.Meets(box))
            out.push_back(it.index);
    for (PackedTree const& level : tree_->levels)
        level.Meeting(box, out, tree_->stack);
}

void ImportSegmentTree::Clear()
{
    tree_->buffer.clear();
    tree_->levels.clear();
}
