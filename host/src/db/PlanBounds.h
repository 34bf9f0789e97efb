// The extent of a window's elements in plan, shared by the plan drawing and the zoom.
#pragma once
#include "db/Store.h"

#include <algorithm>
#include <cmath>

namespace kvhost::db {

// Points farther out than this are drawn but left out of the plan's extent: no
// drawing is that large, and the extent's sums stay finite.
constexpr double kMaxExtentCoord = 1e12;

struct Bounds {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    void Add(double x, double y)
    {
        if (!(std::fabs(x) <= kMaxExtentCoord) || !(std::fabs(y) <= kMaxExtentCoord))
            return;
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    bool Empty() const { return x0 > x1; }
};

// The level points a mesh's memo holds and its record counts.
std::size_t LevelPointCount(const API_MeshType& mesh, const StoredMemo& m);

// Takes in the points an element shows in plan.
void AddPlanBounds(const ElemData& e, Bounds& b);

// The plan extent of the elements of one database, in the host's order.
Bounds PlanBoundsOf(const Elements& elements, const DbRef& db);

}  // namespace kvhost::db
