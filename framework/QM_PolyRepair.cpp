// Polygon tests, arc segmentation, triangulation and repair of one QM_Poly.
#include "QM_Poly.h"

#include "API/Goodies.h"
#include "GS/GSMemory.h"

#include <algorithm>
#include <cmath>

namespace {

// The end index wraps to vertex 0, so the last edge of a closed polygon comes back to the start.
QM_Segment2D Edge(QM_Poly const& p, QM_Long e)
{
    return {p.Vertex(e), p.Vertex((e + 1) % p.VertexCount())};
}

// Even-odd test over edges 1 to m. Returns 0 with the 1-based edge number as soon as P lies on an
// edge, since the parity gathered so far no longer matters; otherwise 1 for inside or -1 for
// outside, with the edge number 0.
template <class Pair>
int InsideTest(API_Coord const& P, QM_Long m, double tol, Pair edgeEnds, QM_Long* edge)
{
    const double T = std::fabs(tol);
    bool inside = false;
    for (QM_Long i = 1; i <= m; ++i) {
        API_Coord A, B;
        edgeEnds(i, &A, &B);
        if (QM_InsideTestEdge(P, A, B, T, inside)) {
            *edge = i;
            return 0;
        }
    }
    *edge = 0;
    return inside ? 1 : -1;
}

}  // namespace

// Casts a ray from P towards larger x and flips `inside` when it crosses the edge; true means P
// lies on the edge. For the square (0,0) to (10,10), P (5,5) and T 0.1, bottom and top miss in y
// and the left side lies behind P, so only the right side flips the parity and P ends up inside.
bool QM_InsideTestEdge(API_Coord const& P, API_Coord const& A, API_Coord const& B, double T, bool& inside)
{
    const double yMin = std::min(A.y, B.y), yMax = std::max(A.y, B.y);
    const double xMin = std::min(A.x, B.x), xMax = std::max(A.x, B.x);
    const bool horizontal = std::fabs(A.y - B.y) <= T;
    // An edge is counted at its upper end but not at its lower one. Where two edges rise through a
    // shared vertex level with P, the ray thus counts one crossing, not two.
    if (P.y > yMin + T) {
        if (P.y > yMax + T || P.x > xMax + T)
            return false;
        if (horizontal)
            return P.x >= xMin - T;
        // With T zero or more, a non-horizontal edge has ends of different y, so the divisor is
        // never zero.
        const double x = (P.y - A.y) * (B.x - A.x) / (B.y - A.y) + A.x;
        if (std::fabs(x - P.x) < T)
            return true;
        if (std::fabs(A.x - B.x) <= T || x + T >= P.x)
            inside = !inside;
    } else if (std::fabs(P.y - yMin) < T) {
        if (horizontal)
            return xMin - T <= P.x && P.x <= xMax + T;
        return (std::fabs(P.x - A.x) < T && std::fabs(P.y - A.y) < T) ||
               (std::fabs(P.x - B.x) < T && std::fabs(P.y - B.y) < T);
    }
    return false;
}

// Only vertices are read, so an arc edge is tested as its chord.
int QM_Poly::CoordInside(API_Coord const& p, QM_Long& edge, double const& tol) const
{
    const QM_Long m = edgeArcs.count;
    edge = 0;
    if (m <= 0 || coords.count == 0)
        return -1;
    return InsideTest(
        p, m, tol,
        [this, m](QM_Long i, API_Coord* a, API_Coord* b) {
            *a = Vertex(i - 1);
            *b = Vertex(i % m);
        },
        &edge);
}

// Edges join consecutive entries without wrapping, so the ring has to repeat its first vertex at
// the end: 5 entries describe 4 sides.
int QM_Poly::CoordInside(QM_List<API_Coord> const& ring, API_Coord const& p, double const& tol)
{
    if (ring.count < 2)
        return -1;
    const API_Coord* r = *ring.handle;
    QM_Long edge = 0;
    return InsideTest(
        p, ring.count - 1, tol,
        [r](QM_Long i, API_Coord* a, API_Coord* b) {
            *a = r[i - 1];
            *b = r[i];
        },
        &edge);
}

// Returns 0 when the boundaries meet, 1 when vertex 0 of `other` is not outside this polygon, 2
// for the reverse, and -1 when they lie apart or one is not properly closed. Once no edges cross,
// a single vertex can stand for its whole polygon in the containment tests.
int QM_Poly::Intersect(QM_Poly const& other, double const& tol, bool* touch) const
{
    if (touch)
        *touch = false;
    if (!IsProperClosed() || !other.IsProperClosed())
        return -1;
    const double T = std::fabs(tol);
    const QM_Box a = Get2DBox(), b = other.Get2DBox();
    // A gap of up to T still counts as contact: with T 0.1, xMax 10 against xMin 10.05 goes on to
    // the edge tests.
    if (a.yMin - T > b.yMax || a.xMin - T > b.xMax || b.xMin > a.xMax + T || b.yMin > a.yMax + T)
        return -1;
    for (QM_Long j = 0; j < other.EdgeCount(); ++j) {
        const QM_Segment2D s = Edge(other, j);
        for (QM_Long i = 0; i < EdgeCount(); ++i) {
            const int r = Edge(*this, i).Intersect_ChkTouch(s, tol);
            if (r == 1) {
                if (touch)
                    *touch = false;
                return 0;
            }
            // With a `touch` pointer the search goes on after a touch, because a later pair may
            // really cross, which resets the flag.
            if (r == 2) {
                if (!touch)
                    return 0;
                *touch = true;
            }
        }
    }
    QM_Long edge;
    if (CoordInside(other.Vertex(0), edge, tol) >= 0)
        return 1;
    if (other.CoordInside(Vertex(0), edge, tol) >= 0)
        return 2;
    return touch && *touch ? 0 : -1;
}

bool QM_Poly::SelfIntersect() const
{
    // The recursion goes one level deep at most, as it is entered only for a polygon without arcs.
    if (arcs.count > 0) {
        QM_Poly segmented;
        GetPolyWithArcsSegmented(segmented, 12, kQM_ChordDeviation);
        if (segmented.arcs.count == 0)
            return segmented.SelfIntersect();
    }
    const QM_Long m = edgeArcs.count, n = coords.count;
    if (m == 0 || n == 0)
        return false;
    auto dir = [&](QM_Long e) {
        const API_Coord &a = Vertex(e), &b = Vertex((e + 1) % n);
        return QM_Vector2D{b.x - a.x, b.y - a.y};
    };
    // Neighbouring edges share a vertex, so the segment test cannot judge them. With one reversed,
    // both directions leave that vertex, and running the same way means they overlap: (0,0)-(10,0)
    // followed by (10,0)-(4,0) compares (-10,0) with (-6,0).
    auto foldsBack = [](QM_Vector2D u, QM_Vector2D v) {
        double f = 0;
        return u.IsParallelTo(v, &f, kQM_Coincidence) && f > 0;
    };
    for (QM_Long a = 0; a < m; ++a) {
        for (QM_Long b = a + 1; b < m; ++b) {
            if (b == a + 1) {
                const QM_Vector2D d = dir(a);
                if (foldsBack(QM_Vector2D{-d.x, -d.y}, dir(b)))
                    return true;
            } else if (a == 0 && b == m - 1) {
                // The last and first edges of a closed ring meet at vertex 0, so here the last one
                // is reversed.
                const QM_Vector2D d = dir(b);
                if (foldsBack(dir(a), QM_Vector2D{-d.x, -d.y}))
                    return true;
            } else if (Edge(*this, a).Intersect_ChkTouch(Edge(*this, b), kQM_Coincidence) != 0) {
                return true;
            }
        }
    }
    return false;
}

// Arc edges go in as chords. New triangles are added after those already in the list.
bool QM_Poly::Triangulate(QM_List<QM_Triangle>& triangles) const
{
    if (!IsProperClosed())
        return false;
    const QM_Long n = coords.count;
    // The contour is passed 1-based, with slot 0 as filler and the first vertex repeated at the
    // end. Four vertices fill slots 1 to 4, slot 5 repeats the first and `ends` is {0, 5}, hence n
    // + 2 slots.
    GSHandle coordH = BMAllocateHandle(GSSize((n + 2) * QM_Long(sizeof(API_Coord))), ALLOCATE_CLEAR, 0);
    GSHandle endsH = BMAllocateHandle(GSSize(2 * sizeof(Int32)), ALLOCATE_CLEAR, 0);
    auto release = [&]() {
        if (coordH)
            BMKillHandle(&coordH);
        if (endsH)
            BMKillHandle(&endsH);
    };
    if (!coordH || !endsH) {
        release();
        return false;
    }
    API_Coord* c = reinterpret_cast<API_Coord*>(*coordH);
    c[0] = {0, 0};
    for (QM_Long i = 0; i < n; ++i)
        c[i + 1] = Vertex(i);
    c[n + 1] = Vertex(0);
    Int32* ends = reinterpret_cast<Int32*>(*endsH);
    ends[0] = 0;
    ends[1] = Int32(n + 1);
    GSHandle tri = nullptr;
    const GSErrCode err = ACAPI_Goodies_TriangulateContour(reinterpret_cast<API_Coord**>(coordH),
                                                           reinterpret_cast<Int32**>(endsH), &tri);
    // The input handles are done with whatever the outcome; `tri` is freed separately on both
    // paths below.
    release();
    if (err != 0) {
        if (tri)
            BMKillHandle(&tri);
        return false;
    }
    if (tri) {
        const QM_Long count = QM_Long(BMGetHandleSize(tri)) / QM_Long(sizeof(QM_Triangle));
        const QM_Triangle* t = reinterpret_cast<const QM_Triangle*>(*tri);
        bool kept = true;
        for (QM_Long i = 0; kept && i < count; ++i)
            kept = triangles.Append(t[i]);
        BMKillHandle(&tri);
        if (!kept)
            return false;  // the list gave up the triangles it held
    }
    return true;
}

// ---- segmentation ----

bool QM_Poly::AppendSegmented(QM_Poly& out, QM_Arc const& arc, double step) const
{
    std::vector<double> angles;
    QM_ArcGridAngles(arc, step, &angles);
    for (double a : angles)
        if (!out.AppendVertex(arc.Coord(a), -1))
            return false;
    return true;
}

void QM_Poly::SplitArc(QM_Poly& out, QM_Arc* arc, double step) const
{
    // A refused growth leaves `out` cleared, which the caller sees.
    if (arc)
        (void)AppendSegmented(out, *arc, step);
}

namespace {

// Places vertex 0, then each edge adds the points after its start. `out` must therefore come in
// empty and be a different polygon from `in`. `stepOf` gives the angle step for an arc, in
// radians.
template <class StepOf>
void Segmented(QM_Poly const& in, QM_Poly& out, StepOf stepOf)
{
    const QM_Long n = in.VertexCount();
    if (n == 0) {
        out.positiveArea = out.Area() > 0;
        return;
    }
    // A refused growth gives an empty polygon rather than one with its lists out of step.
    if (!out.coords.Append(in.Vertex(0))) {
        out.Clear();
        return;
    }
    for (QM_Long e = 0; e < in.EdgeCount(); ++e) {
        const QM_Arc* arc = in.EdgeArcPtr(e);
        if (!arc) {
            if (!out.coords.Append(in.Vertex((e + 1) % n)) || !out.edgeArcs.Append(-1)) {
                out.Clear();
                return;
            }
            continue;
        }
        QM_Arc copy = *arc;
        in.SplitArc(out, &copy, stepOf(*arc));
        // Vertex 0 was placed before the loop, so a count of zero can only mean that `out` was
        // cleared.
        if (out.VertexCount() == 0)
            return;  // cleared by a refused growth
    }
    // The last edge of a closed ring has added the start point again: a triangle now has 4
    // vertices for 3 edges, and dropping the last makes the counts equal.
    if (in.IsProperClosed() && out.coords.count > 0) {
        const QM_Long n = out.coords.count;
        out.coords.DeleteLast();
        if (out.coords.count != n - 1)
            out.Clear();  // a refused shrink
    }
    out.positiveArea = out.Area() > 0;
}

}  // namespace

// A positive deviation decides the number of segments; `count` is used only when the deviation is
// 0. A negative value of either leaves `out` empty.
void QM_Poly::GetPolyWithArcsSegmented(QM_Poly& out, QM_Long count, double deviation) const
{
    out.Clear();
    if (count < 0 || deviation < 0)
        return;
    Segmented(*this, out, [count, deviation](QM_Arc const& arc) {
        const double sweep = std::fabs(arc.endAng - arc.begAng);
        double c;
        // A chord spanning angle t strays r(1 - cos(t/2)) from its arc, which is solved here for
        // t. Radius 10 and deviation 1 give t = 0.902, so a half circle gets trunc(3.48 + 1) = 4
        // segments.
        if (deviation > 0)
            c = deviation > arc.radiusX ? 3 : std::trunc(sweep / (2 * std::acos(1 - deviation / arc.radiusX)) + 1);
        else
            c = double(count);
        // Written as a negation so that NaN also ends up as 3.
        if (!(c >= 3))
            c = 3;
        return sweep / c;
    });
}

void QM_Poly::GetPolyWithArcsSegmented(QM_Poly& out, QM_Long nLarge, QM_Long nSmall, double radiusLimit) const
{
    out.Clear();
    if (nLarge <= 0 || nSmall <= 0 || radiusLimit <= 0)
        return;
    Segmented(*this, out, [=](QM_Arc const& arc) {
        QM_Long c = arc.radiusX > radiusLimit ? nLarge : nSmall;
        if (c < 3)
            c = 3;
        return std::fabs(arc.endAng - arc.begAng) / double(c);
    });
}

void QM_Poly::GetPolyWithArcsSegmented(QM_Poly& out, double const& length) const
{
    out.Clear();
    if (!(length > 0))
        return;
    const double len = length;
    // Arc length over radius is the angle: length 2 on radius 4 steps by 0.5. No minimum number of
    // segments applies here.
    Segmented(*this, out, [len](QM_Arc const& arc) { return len / arc.radiusX; });
}

void QM_Poly::SplitArcsToLineSegments(QM_Long count, double deviation)
{
    if (arcs.count == 0)
        return;
    // Segmentation clears its target first, so it cannot write into this polygon directly. The
    // copy replaces this polygon even when empty, so neither argument may be negative.
    QM_Poly copy;
    GetPolyWithArcsSegmented(copy, count, deviation);
    *this = copy;
}

// ---- repair ----

bool QM_Poly::CheckTooShortEdges(double const& length) const
{
    for (QM_Long e = 0; e < edgeArcs.count; ++e) {
        const QM_Arc* arc = EdgeArcPtr(e);
        // An arc is measured along its curve, so one whose ends nearly meet is not short for that
        // reason.
        const double l = arc ? arc->Length() : [&] {
            const QM_Segment2D s = Edge(*this, e);
            return std::hypot(s.end.x - s.beg.x, s.end.y - s.beg.y);
        }();
        if (l < length)
            return true;
    }
    return false;
}

// Returns 0 when nothing was removed, 1 when something was, and 2 when the polygon is or becomes
// degenerate, in which case removals already made stay.
int QM_Poly::RemoveIrregularities(double const& tol)
{
    auto valid = [this]() {
        const QM_Long n = coords.count, m = edgeArcs.count;
        // Edges equal vertices when closed and are one fewer when open. Two vertices can close a
        // polygon only with two arcs.
        return n >= 2 && (m == n || m == n - 1) && !(n == 2 && m == 2 && arcs.count != 2);
    };
    auto isArc = [this](QM_Long e) { return EdgeArc(e) >= 0; };
    if (!valid())
        return 2;
    bool anyRemoved = false;
    // Each sweep can leave new work for the other, so both repeat until a pass removes nothing.
    // Every removal takes a vertex away, so this ends.
    for (;;) {
        bool removed = false;
        // Sweep 1: a vertex between two straight edges running the same way is needless.
        {
            // The sweep runs downwards and compares each edge with the one after it; for the last
            // edge of a ring that is edge 0.
            QM_Vector2D kept{Vertex(1).x - Vertex(0).x, Vertex(1).y - Vertex(0).y};
            // `mark` says that the following edge is an arc, so there is no direction to compare
            // with.
            bool mark = edgeArcs.count > 0 && isArc(0);
            for (QM_Long k = edgeArcs.count - 1; k >= 0; --k) {
                if (k >= edgeArcs.count)
                    continue;
                if (isArc(k)) {
                    mark = true;
                    continue;
                }
                const QM_Long n = coords.count, m = edgeArcs.count;
                const API_Coord &a = Vertex(k), &b = Vertex((k + 1) % n);
                const QM_Vector2D d{b.x - a.x, b.y - a.y};
                if (mark) {
                    mark = false;
                } else {
                    double f = 0;
                    if (d.IsParallelTo(kept, &f, tol) && f > 0) {
                        // Dropping the shared vertex and the later edge stretches edge k over
                        // both: (0,0), (5,0), (10,0) becomes (0,0), (10,0). Both edges are
                        // straight, so `arcs` needs no change.
                        const QM_Long r = (k + 1) % m;
                        coords.DeleteData(r);
                        edgeArcs.DeleteData(r);
                        removed = true;
                        if (!valid())
                            return 2;
                        if (r == 0)
                            --k;  // every index moved down by one
                    }
                }
                kept = d;
            }
        }
        // Sweep 2: edges shorter than the tolerance.
        for (QM_Long k = edgeArcs.count - 1; k >= 0; --k) {
            if (k >= edgeArcs.count)
                continue;
            const QM_Arc* arc = EdgeArcPtr(k);
            double len;
            if (arc) {
                len = arc->Length();
            } else {
                const QM_Segment2D s = Edge(*this, k);
                len = std::hypot(s.end.x - s.beg.x, s.end.y - s.beg.y);
            }
            if (!(len < tol))
                continue;
            // The start vertex of the short edge goes, except for edge 0, which gives up its end
            // so that vertex 0 stays.
            coords.DeleteData(k == 0 ? 1 : k);
            const QM_Long a = EdgeArc(k);
            if (a >= 0) {
                arcs.DeleteData(a);
                // Edges refer to arcs by index, so those past the deleted arc move down by one:
                // {0, -1, 1} without its first edge ends as {-1, 0}.
                for (QM_Long e = 0; e < edgeArcs.count; ++e)
                    if ((*edgeArcs.handle)[e] >= a && e != k)
                        --(*edgeArcs.handle)[e];
            }
            edgeArcs.DeleteData(k);
            removed = true;
            if (!valid())
                return 2;
        }
        if (!removed)
            return anyRemoved ? 1 : 0;
        anyRemoved = true;
        positiveArea = Area() > 0;
    }
}
