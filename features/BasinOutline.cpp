// A basin's outline from the fills of its exploded builder object: the filter, one fill as a
// point list, the region around the picked point when a basin is made, and the fill that
// continues the basin when it is re-fitted.
#include "Basin.h"

#include "QM_Geometry.h"
#include "QM_Poly.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

// Edges, feet and the joining of fills are decided within this.
constexpr double kOutlineTolerance = 1e-7;
// Fills are merged on this grid, every coordinate moved up to its next multiple.
constexpr double kMergeGrid = 1e9;
constexpr double kNoDistance = DBL_MAX;

// The fill's blocks, checked against the explosion's lists; false when they do not hold it.
bool FillBlocks(QM_Explode const& ex, long index, QM_Long& first, QM_Long& n, QM_Long& firstEnd, QM_Long& contours)
{
    if (index < 0 || index >= ex.polyList.count)
        return false;
    QM_Explode_Poly const& rec = (*ex.polyList.handle)[index];
    first = rec.firstCoord;
    n = rec.prim.nCoords;
    firstEnd = rec.firstEnd;
    contours = rec.prim.nSubPolys;
    return first >= 0 && n >= 0 && first + n < ex.polyCoords.count && firstEnd >= 0 && contours >= 0 &&
           firstEnd + contours < ex.polyEnds.count;
}

API_Coord Vertex(QM_Explode const& ex, QM_Long first, QM_Long v) { return (*ex.polyCoords.handle)[first + v]; }
QM_Long End(QM_Explode const& ex, QM_Long firstEnd, QM_Long k) { return (*ex.polyEnds.handle)[firstEnd + k]; }

// The last vertex (1-based) of the fill's outer contour, the closing repetition included:
// all of a one-contour fill, else the first contour's end.
QM_Long OuterEnd(QM_Explode const& ex, QM_Long n, QM_Long firstEnd, QM_Long contours)
{
    if (contours <= 1)
        return n;
    const QM_Long end = End(ex, firstEnd, 1);
    return end >= 1 && end <= n ? end : n;
}

double RoundUp(double v) { return std::ceil(v * kMergeGrid) / kMergeGrid; }

}  // namespace

bool BasinCls_GetPolygon(long const& index, QM_Explode& explosion, QM_List<QM_CoordLong>& out)
{
    out.Reset();
    QM_Long first = 0, n = 0, firstEnd = 0, contours = 0;
    if (!FillBlocks(explosion, index, first, n, firstEnd, contours))
        return false;
    for (QM_Long v = 1; v <= n; ++v)
        if (!out.Append({Vertex(explosion, first, v), 0})) {
            out.Reset();
            return false;
        }
    if (out.count == 0)
        return true;
    if (contours == 1) {
        (*out.handle)[out.count - 1].status = -1;
        return true;
    }
    for (QM_Long k = 1; k <= contours; ++k) {
        const QM_Long end = End(explosion, firstEnd, k);
        if (end >= 1 && end <= out.count)
            (*out.handle)[end - 1].status = -1;
    }
    return true;
}

namespace Basin {

GSErrCode BasinCls::CreateTmpExplode(QM_Explode& explosion)
{
    explosion.subPrims = false;
    return explosion.SingleElement(builder.header);
}

void BasinCls::CreateTmpCutTrames(QM_Explode& explosion)
{
    QM_Long i = 0;
    while (i < explosion.polyList.count) {
        if ((*explosion.polyList.handle)[i].primType == QM_PrimType_Border)
            ++i;
        else
            explosion.polyList.DeleteData(i);
    }
}

bool BasinCls::CreateGetPolygon(QM_Explode& explosion, QM_List<QM_CoordLong>& out) const
{
    out.Reset();
    const QM_Long m = explosion.polyList.count;
    if (m == 0)
        return false;
    if (m == 1)
        return BasinCls_GetPolygon(0, explosion, out);

    // Each fill's outer contour, and how near its edges pass the picked point.
    std::vector<QM_Poly> outers(static_cast<std::size_t>(m));
    std::vector<double> distance(std::size_t(m), kNoDistance);
    const API_Coord p{point.x, point.y};
    for (QM_Long i = 0; i < m; ++i) {
        QM_Long first = 0, n = 0, firstEnd = 0, contours = 0;
        if (!FillBlocks(explosion, long(i), first, n, firstEnd, contours) || n < 2)
            continue;
        const QM_Long last = contours <= 1 ? n - 1 : OuterEnd(explosion, n, firstEnd, contours);
        QM_List<API_Coord> ring;
        for (QM_Long v = 1; v <= last; ++v)
            if (!ring.Append(Vertex(explosion, first, v)))
                return false;
        if (ring.count == 0)
            continue;
        outers[std::size_t(i)].Set(ring, true);
        const API_Coord v0 = (*ring.handle)[0], vn = (*ring.handle)[ring.count - 1];
        if (std::fabs(vn.x - v0.x) >= kOutlineTolerance || std::fabs(vn.y - v0.y) >= kOutlineTolerance)
            if (!ring.Append(v0))
                return false;
        // Only feet on an edge count: a vertex is not measured on its own.
        for (QM_Long k = 0; k + 1 < ring.count; ++k) {
            const API_Coord a = (*ring.handle)[k], b = (*ring.handle)[k + 1];
            const double la = a.y - b.y, lb = b.x - a.x, lc = a.x * b.y - b.x * a.y;
            const double norm = la * la + lb * lb;
            if (norm == 0)
                continue;
            const double s = (la * p.x + lb * p.y + lc) / norm;
            const API_Coord foot{p.x - s * la, p.y - s * lb};
            QM_Segment2D seg;
            seg.beg = a;
            seg.end = b;
            if (seg.CoordLieOn(foot, kOutlineTolerance))
                distance[std::size_t(i)] = std::min(distance[std::size_t(i)], std::hypot(foot.x - p.x, foot.y - p.y));
        }
    }
    QM_Long seed = -1;
    for (QM_Long i = 0; i < m; ++i)
        if (distance[std::size_t(i)] < kNoDistance && (seed < 0 || distance[std::size_t(i)] < distance[std::size_t(seed)]))
            seed = i;
    if (seed < 0)
        return false;

    // The fills connected to the seed through crossing or touching outer contours.
    std::vector<bool> used(std::size_t(m), false);
    std::vector<QM_Long> work{seed};
    used[std::size_t(seed)] = true;
    for (std::size_t w = 0; w < work.size(); ++w) {
        const QM_Poly& c = outers[std::size_t(work[w])];
        for (QM_Long j = 0; j < m; ++j)
            if (!used[std::size_t(j)] && outers[std::size_t(j)].Intersect(c, kOutlineTolerance, nullptr) == 0) {
                used[std::size_t(j)] = true;
                work.push_back(j);
            }
    }

    // United on the upward grid; a union that stays in pieces keeps them apart.
    QM_List<QM_HPoly> merged;
    for (QM_Long i = 0; i < m; ++i) {
        if (!used[std::size_t(i)])
            continue;
        if (!BasinCls_GetPolygon(long(i), explosion, out))
            return false;
        for (QM_Long k = 0; k < out.count; ++k) {
            API_Coord& c = (*out.handle)[k].coord;
            c = {RoundUp(c.x), RoundUp(c.y)};
        }
        QM_HPoly current;
        current.Set(out, 1);
        for (QM_Long k = merged.count - 1; k >= 0; --k) {
            QM_List<QM_HPoly> result;
            if ((*merged.handle)[k].Clipping(QM_Clipping_Union, current, result) && result.count == 1) {
                current = (*result.handle)[0];
                merged.DeleteData(k);
            }
        }
        if (!merged.Append(current))
            return false;
    }
    out.Reset();
    for (QM_Long k = 0; k < merged.count; ++k) {
        QM_HPoly const& poly = (*merged.handle)[k];
        for (QM_Long c = 0; c < poly.count; ++c)
            poly.Contour(c).GetCoordLongList(out, 1);
    }
    return out.count > 0;
}

bool BasinCls::UpdateGetPolygon(QM_Explode& explosion, QM_List<QM_CoordLong>& plan)
{
    QM_HPoly previous;
    previous.Set(plan, 1);
    if (previous.count == 0)
        return false;
    QM_Poly const& outer = previous.Contour(0);
    for (QM_Long i = 0; i < explosion.polyList.count; ++i) {
        QM_Long first = 0, n = 0, firstEnd = 0, contours = 0;
        if (!FillBlocks(explosion, long(i), first, n, firstEnd, contours) || n < 2)
            continue;
        const QM_Long last = OuterEnd(explosion, n, firstEnd, contours);
        QM_List<QM_CoordLong> points;
        for (QM_Long v = 1; v <= last; ++v)
            if (!points.Append({Vertex(explosion, first, v), v == last ? -1 : 0}))
                return false;
        QM_Poly fill;
        fill.Set(points, 1);
        const int r = outer.Intersect(fill, kOutlineTolerance, nullptr);
        if (r == 0 || r == 1) {
            QM_List<QM_CoordLong> taken;
            if (!BasinCls_GetPolygon(long(i), explosion, taken))
                return false;
            plan = taken;
            return true;
        }
    }
    return false;
}

bool BasinCls::UpdateGetPolygonSingle(QM_Explode& explosion, QM_List<QM_CoordLong>& out)
{
    return BasinCls_GetPolygon(0, explosion, out);
}

}  // namespace Basin
