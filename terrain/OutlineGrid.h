// Rows of a terrain outline's edges and vertices, so that the tests of which survey points an
// outline takes look only at the edges and vertices near each point.
#pragma once
#include "QM_Poly.h"

#include "API/APICoords.h"

#include <cstddef>
#include <vector>

class OutlineGrid {
public:
    // `poly` is the outline's polygon, `vertices` the outline's vertices that points may
    // settle on; both must outlive the grid. `tol` is the tolerance of every test.
    OutlineGrid(QM_Poly const& poly, std::vector<API_Coord> const& vertices, double tol);

    // The first vertex, by index, that is not covered and lies within the tolerance of p in
    // x and in y; -1 when there is none.
    long FirstVertexAt(API_Coord const& p, std::vector<bool> const& covered) const;
    // p on an edge (an arc holding it, or |pa| + |pb| - |ab| below the tolerance for a
    // straight edge from a to b), or inside the polygon by QM_Poly::CoordInside.
    bool OnOrInside(API_Coord const& p) const;

private:
    struct Edge {
        QM_Long index;
        bool arc;
        API_Coord a, b;                 // the edge as the boundary test takes it
        API_Coord rayB;                 // its end as CoordInside's ray test takes it (from a)
        double xMin, xMax, yMin, yMax;  // the box where the edge may hold a point
        double rayXMax;                 // right of this the ray test ignores the edge
        double rayYMin, rayYMax;        // below and above these, too
    };
    struct Range {
        double lo, hi;
    };

    long Row(double y) const;
    // Rows spanned by all the ranges together.
    std::size_t Spanned(std::vector<Range> const& ranges) const;
    // Per row, the items whose ranges meet it, in index order.
    void Fill(std::vector<Range> const& ranges, std::vector<std::size_t>& starts,
              std::vector<std::size_t>& entries) const;

    QM_Poly const& poly;
    std::vector<API_Coord> const& vertices;
    double tol;
    std::vector<Edge> edges;          // by index
    std::vector<std::size_t> arcs;    // the edges that are arcs, tested for every point
    double y0 = 0, y1 = -1, rowHeight = 1;
    long rows = 1;
    std::vector<std::size_t> edgeStarts, edgeEntries;      // per row, the edges whose ranges meet it
    std::vector<std::size_t> vertexStarts, vertexEntries;  // per row, the vertices near it, by index
};
