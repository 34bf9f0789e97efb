// Rows of a terrain outline's edges and vertices.
#include "OutlineGrid.h"

#include "QM_Geometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Rounding in the tests' arithmetic, in units of the largest coordinate: every range below is
// widened by far more than the tests can round, so that no edge or vertex they accept is missed.
constexpr double kRounding = 256 * DBL_EPSILON;
// Entries the rows may hold per edge and vertex before they are made fewer and taller: an
// outline whose long edges cross many rows stays linear in memory.
constexpr std::size_t kEntriesPerItem = 16;
constexpr long kMostRows = 1L << 20;

}  // namespace

OutlineGrid::OutlineGrid(QM_Poly const& poly_, std::vector<API_Coord> const& vertices_, double tol_)
    : poly(poly_), vertices(vertices_), tol(std::fabs(tol_))
{
    double scale = 1;
    for (QM_Long i = 0; i < poly.VertexCount(); ++i)
        scale = std::max({scale, std::fabs(poly.Vertex(i).x), std::fabs(poly.Vertex(i).y)});
    for (API_Coord const& v : vertices)
        scale = std::max({scale, std::fabs(v.x), std::fabs(v.y)});
    const double pad = 2 * tol + kRounding * scale;

    const QM_Long m = poly.EdgeCount(), n = poly.VertexCount();
    std::vector<Range> edgeRanges, vertexRanges;
    if (n > 0) {
        for (QM_Long e = 0; e < m; ++e) {
            Edge edge{};
            edge.index = e;
            edge.arc = poly.EdgeArcPtr(e) != nullptr;
            edge.a = poly.Vertex(e);
            edge.b = poly.Vertex((e + 1) % n);
            edge.rayB = poly.Vertex((e + 1) % m);
            // |pa| + |pb| - |ab| < t holds only inside the ellipse of foci a and b whose axes
            // are |ab| + t and sqrt(2 |ab| t + t^2): its box, widened by the rounding.
            const double t = tol + kRounding * scale;
            const double length = std::hypot(edge.b.x - edge.a.x, edge.b.y - edge.a.y);
            const double r = 0.5 * std::sqrt(2 * length * t + t * t) + t + pad;
            edge.xMin = std::min(edge.a.x, edge.b.x) - r;
            edge.xMax = std::max(edge.a.x, edge.b.x) + r;
            edge.yMin = std::min(edge.a.y, edge.b.y) - r;
            edge.yMax = std::max(edge.a.y, edge.b.y) + r;
            edge.rayXMax = std::max(edge.a.x, edge.rayB.x) + pad;
            edge.rayYMin = std::min(edge.a.y, edge.rayB.y) - pad;
            edge.rayYMax = std::max(edge.a.y, edge.rayB.y) + pad;
            if (edge.arc)
                arcs.push_back(edges.size());
            edgeRanges.push_back({edge.arc ? edge.rayYMin : std::min(edge.yMin, edge.rayYMin),
                                  edge.arc ? edge.rayYMax : std::max(edge.yMax, edge.rayYMax)});
            edges.push_back(edge);
        }
    }
    for (API_Coord const& v : vertices)
        vertexRanges.push_back({v.y - pad, v.y + pad});

    for (std::vector<Range> const* list : {&edgeRanges, &vertexRanges})
        for (Range const& r : *list) {
            y0 = std::min(y0 > y1 ? r.lo : y0, r.lo);
            y1 = std::max(y0 > y1 ? r.hi : y1, r.hi);
        }
    if (y0 > y1)
        return;
    const std::size_t items = edgeRanges.size() + vertexRanges.size();
    rows = long(std::min<std::size_t>(std::max<std::size_t>(edges.size(), 1), std::size_t(kMostRows)));
    for (;;) {
        rowHeight = (y1 - y0) / double(rows);
        if (!(rowHeight > 0)) {
            rows = 1;
            rowHeight = 1;
        }
        if (rows == 1 || Spanned(edgeRanges) + Spanned(vertexRanges) <= kEntriesPerItem * items + std::size_t(rows))
            break;
        rows = std::max(1L, rows / 2);
    }
    Fill(edgeRanges, edgeStarts, edgeEntries);
    Fill(vertexRanges, vertexStarts, vertexEntries);
}

long OutlineGrid::Row(double y) const
{
    // Monotone in y, so that a range that holds y has a row range that holds y's row.
    const double at = std::floor((y - y0) / rowHeight);
    return at <= 0 ? 0 : at >= double(rows - 1) ? rows - 1 : long(at);
}

std::size_t OutlineGrid::Spanned(std::vector<Range> const& ranges) const
{
    std::size_t total = 0;
    for (Range const& r : ranges)
        total += std::size_t(Row(r.hi) - Row(r.lo) + 1);
    return total;
}

void OutlineGrid::Fill(std::vector<Range> const& ranges, std::vector<std::size_t>& starts,
                       std::vector<std::size_t>& entries) const
{
    starts.assign(std::size_t(rows) + 1, 0);
    for (Range const& r : ranges)
        for (long k = Row(r.lo); k <= Row(r.hi); ++k)
            ++starts[std::size_t(k) + 1];
    for (long k = 0; k < rows; ++k)
        starts[std::size_t(k) + 1] += starts[std::size_t(k)];
    entries.resize(starts.back());
    std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
    for (std::size_t i = 0; i < ranges.size(); ++i)
        for (long k = Row(ranges[i].lo); k <= Row(ranges[i].hi); ++k)
            entries[next[std::size_t(k)]++] = i;
}

long OutlineGrid::FirstVertexAt(API_Coord const& p, std::vector<bool> const& covered) const
{
    if (vertexStarts.empty() || !(p.y >= y0 && p.y <= y1))
        return -1;
    const std::size_t row = std::size_t(Row(p.y));
    for (std::size_t k = vertexStarts[row]; k < vertexStarts[row + 1]; ++k) {
        const std::size_t i = vertexEntries[k];
        if (!covered[i] && std::fabs(p.x - vertices[i].x) < tol && std::fabs(p.y - vertices[i].y) < tol)
            return long(i);
    }
    return -1;
}

bool OutlineGrid::OnOrInside(API_Coord const& p) const
{
    for (std::size_t e : arcs)
        if (poly.EdgeArcPtr(edges[e].index)->IsPointOver(p, tol))
            return true;
    if (edgeStarts.empty() || !(p.y >= y0 && p.y <= y1))
        return false;
    const std::size_t row = std::size_t(Row(p.y));
    bool on = false, inside = false;
    for (std::size_t k = edgeStarts[row]; k < edgeStarts[row + 1]; ++k) {
        Edge const& e = edges[edgeEntries[k]];
        if (!e.arc && p.x >= e.xMin && p.x <= e.xMax && p.y >= e.yMin && p.y <= e.yMax &&
            std::hypot(p.x - e.a.x, p.y - e.a.y) + std::hypot(p.x - e.b.x, p.y - e.b.y) -
                    std::hypot(e.b.x - e.a.x, e.b.y - e.a.y) <
                tol)
            return true;
        // The ray test's edges that could matter; once p is on one, only an edge holding p
        // can still change the answer.
        if (!on && p.x <= e.rayXMax && p.y >= e.rayYMin && p.y <= e.rayYMax)
            on = QM_InsideTestEdge(p, e.a, e.rayB, tol, inside);
    }
    return !on && inside;
}
