// Plan rectangles bucketed over a regular grid, for box queries: the cells of
// a model, the triangles of an operator body.
#pragma once
#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

namespace kvhost::model3d {

struct Rect2 {
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
    double x1 = -std::numeric_limits<double>::infinity(), y1 = x1;
    void Add(double x, double y)
    {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    void Add(const Rect2& r)
    {
        x0 = std::min(x0, r.x0), y0 = std::min(y0, r.y0), x1 = std::max(x1, r.x1), y1 = std::max(y1, r.y1);
    }
    // False when empty or not finite.
    bool Valid() const { return x0 <= x1 && y0 <= y1 && x1 - x0 < std::numeric_limits<double>::infinity() && y1 - y0 < std::numeric_limits<double>::infinity(); }
    // Closed test: touching counts.
    bool Meets(const Rect2& r) const { return x0 <= r.x1 && r.x0 <= x1 && y0 <= r.y1 && r.y0 <= y1; }
};

class RectGrid {
public:
    RectGrid() = default;
    // Rectangles that are not Valid() are never found.
    explicit RectGrid(std::vector<Rect2> rects);
    // Keeps only the buckets, not the rectangles (rectOf(i) gives rectangle i of `count`):
    // for an owner that can make each again (a model, from its cells' corners) and tests
    // the Candidates() itself. Size() is 0 and Query() finds nothing.
    RectGrid(std::size_t count, const std::function<Rect2(std::size_t)>& rectOf);

    std::size_t Size() const { return rects_.size(); }
    const Rect2& RectOf(std::size_t i) const { return rects_[i]; }
    // Indexes of the rectangles meeting r, each once, in increasing order.
    void Query(const Rect2& r, std::vector<int>& out) const;
    // Indexes of the rectangles that share a bucket with r: every one meeting r and some
    // that do not, each once, in increasing order.
    void Candidates(const Rect2& r, std::vector<int>& out) const;

private:
    // The bucket column or row of a coordinate, clamped to the grid (a huge
    // or non-finite coordinate is never converted to an integer).
    std::size_t Bucket(double v, double origin, double scale) const;
    void Build(std::size_t count, const std::function<Rect2(std::size_t)>& rectOf, bool coarse);
    // Every rectangle in a bucket r meets, unsorted and possibly repeated.
    void Collect(const Rect2& r, bool test, std::vector<int>& out) const;

    std::vector<Rect2> rects_;
    Rect2 all_;
    std::size_t side_ = 1;
    double sx_ = 1, sy_ = 1;
    std::vector<std::size_t> start_;
    std::vector<int> items_;
};

}  // namespace kvhost::model3d
