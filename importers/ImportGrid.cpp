// The segment tree of the importers, kept here so that only this file sees the tree's library.
#include "ImportGrid.h"

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <cmath>
#include <utility>

namespace {

using Point = boost::geometry::model::point<double, 2, boost::geometry::cs::cartesian>;
using Box = boost::geometry::model::box<Point>;

Box BoxOf(double x1, double y1, double x2, double y2, double margin)
{
    return Box(Point(std::fmin(x1, x2) - margin, std::fmin(y1, y2) - margin),
               Point(std::fmax(x1, x2) + margin, std::fmax(y1, y2) + margin));
}

}  // namespace

struct ImportSegmentTree::Tree {
    boost::geometry::index::rtree<std::pair<Box, std::size_t>, boost::geometry::index::rstar<16>> boxes;
};

ImportSegmentTree::ImportSegmentTree() : tree_(std::make_unique<Tree>()) {}
ImportSegmentTree::~ImportSegmentTree() = default;
ImportSegmentTree::ImportSegmentTree(ImportSegmentTree&&) noexcept = default;
ImportSegmentTree& ImportSegmentTree::operator=(ImportSegmentTree&&) noexcept = default;

void ImportSegmentTree::Add(double x1, double y1, double x2, double y2, std::size_t index)
{
    tree_->boxes.insert({BoxOf(x1, y1, x2, y2, 0), index});
}

void ImportSegmentTree::Meeting(double x1, double y1, double x2, double y2, double margin,
                                std::vector<std::size_t>& out) const
{
    out.clear();
    const Box box = BoxOf(x1, y1, x2, y2, margin);
    for (auto it = tree_->boxes.qbegin(boost::geometry::index::intersects(box)); it != tree_->boxes.qend(); ++it)
        out.push_back(it->second);
}

void ImportSegmentTree::Clear() { tree_->boxes.clear(); }
