// BaseCls::Parallel: the parallel of a base line at a distance, arcs included, its pieces
// trimmed or extended to meet, and cleaned of the loops of tight bends by the host's
// polygon regularisation.
#include "Object.h"

#include "ObjectGeometry.h"
#include "QM_Poly.h"

#include "Geometry/Polygon2DData.h"
#include "GS/VAArray.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Offset lines: coefficients under this count as zero; ends closer than this meet.
constexpr double kLineTolerance = 0.0001;
// Supporting lines closer to parallel than this are parallel.
constexpr double kParallelTolerance = 0.001;
// Points of the regularised polygon and of the base line are the same within this.
constexpr double kRegularTolerance = 1e-5;
// Status codes of the regularisation's point lists.
constexpr QM_Long kVertex = 0;
constexpr QM_Long kCentre = 1;
constexpr QM_Long kHalfway = 2;
constexpr QM_Long kLast = -1;
// Hole handling of the regularisation: every loop counts, even-odd.
constexpr Int32 kEvenOdd = 2;

bool Near(API_Coord const& p, API_Coord const& q, double tol)
{
    return std::fabs(p.x - q.x) < tol && std::fabs(p.y - q.y) < tol;
}

double Dist(API_Coord const& p, API_Coord const& q)
{
    return std::hypot(p.x - q.x, p.y - q.y);
}

QM_Line2D LineOf(API_Coord const& p, API_Coord const& q)
{
    QM_Line2D l;
    l.a = p.y - q.y;
    l.b = q.x - p.x;
    l.c = q.y * p.x - q.x * p.y;
    return l;
}

// The perpendicular through `p` to a line with coefficients a and b.
QM_Line2D Perpendicular(double a, double b, API_Coord const& p)
{
    QM_Line2D l;
    if (std::fabs(a) < kLineTolerance) {
        l.a = 1;
        l.b = 0;
        l.c = -p.x;
    } else {
        l.a = b / a;
        l.b = -1;
        l.c = p.y - (b / a) * p.x;
    }
    return l;
}

PrimPoly& At(QM_List<PrimPoly>& chain, QM_Long i)
{
    return (*chain.handle)[i];
}

// X1 when it is strictly nearer than X2 to both reference points, else X2.
API_Coord Choose(API_Coord const& x1, API_Coord const& x2, API_Coord const& r1, API_Coord const& r2)
{
    return Dist(x1, r1) < Dist(x2, r1) && Dist(x1, r2) < Dist(x2, r2) ? x1 : x2;
}

// The arc's halfway point again after its ends moved: centre and radius stay.
void RecomputeHalfway(PrimPoly& arc)
{
    QM_Arc a;
    a.Set(arc.beg, arc.end, arc.mid, nullptr);
    if (!a.IsEmpty())
        arc.mid = a.Coord((a.begAng + a.endAng) / 2);
}

// Supporting lines that count as parallel: both nearly vertical, both nearly horizontal, or
// parallel within the tolerance.
bool Parallel(QM_Line2D l1, QM_Line2D l2)
{
    return (std::fabs(l1.b) < kLineTolerance && std::fabs(l2.b) < kLineTolerance) ||
           (std::fabs(l1.a) < kLineTolerance && std::fabs(l2.a) < kLineTolerance) ||
           l1.IsParallelTo(l2, kParallelTolerance);
}

// Two offset lines meet at their supporting lines' intersection; parallel ones, or ends that
// already meet, end to start.
void JoinLines(PrimPoly& prev, PrimPoly& cur, QM_Line2D l1, QM_Line2D l2)
{
    if (Parallel(l1, l2) || Near(prev.end, cur.beg, kLineTolerance)) {
        cur.beg = prev.end;
    } else {
        const API_Coord x = l1.Intersect(l2, kLineTolerance);
        prev.end = x;
        cur.beg = x;
    }
}

// A line turned against its base segment: it runs backwards, or the joins shrank it to a point.
bool Reversed(PrimPoly const& p, API_Coord const& heading)
{
    return p.isLine && ((p.end.x - p.beg.x) * heading.x + (p.end.y - p.beg.y) * heading.y <= 0 ||
                        Near(p.beg, p.end, kLineTolerance));
}

// Whether every primitive is a line turned against its segment (and there is one at least).
bool AllReversed(QM_List<PrimPoly>& chain, std::vector<API_Coord> const& heading)
{
    if (chain.count == 0 || std::size_t(chain.count) != heading.size())
        return false;
    for (QM_Long k = 0; k < chain.count; ++k)
        if (!Reversed(At(chain, k), heading[std::size_t(k)]))
            return false;
    return true;
}

// An offset line that the joins turned against its base segment (a segment shorter than the
// bend needs on the inner side) is no part of the parallel: left in, it folds the parallel
// back on itself as a spike that the even-odd regularisation keeps as area. Such lines go and
// their neighbours meet again, until none is left turned. A parallel that is turned
// everywhere has no piece to keep and is left as it is.
void DropReversedLines(QM_List<PrimPoly>& chain, std::vector<QM_Line2D>& support, std::vector<API_Coord>& heading)
{
    auto reversed = [&](QM_Long k) { return Reversed(At(chain, k), heading[std::size_t(k)]); };
    auto isLine = [&](QM_Long k) { return k < 0 || k >= chain.count || At(chain, k).isLine; };
    // Neighbours on two distinct parallel lines cannot meet again: only a connector across
    // the gap would join them, and that is left to the regularisation.
    auto canMeet = [&](QM_Long k) {
        if (k == 0 || k + 1 >= chain.count)
            return true;
        QM_Line2D const l1 = support[std::size_t(k - 1)];
        const API_Coord q = At(chain, k + 1).end;
        return !Parallel(l1, support[std::size_t(k + 1)]) ||
               std::fabs(l1.a * q.x + l1.b * q.y + l1.c) < kLineTolerance * std::hypot(l1.a, l1.b);
    };
    QM_Long turned = 0;
    for (QM_Long k = 0; k < chain.count; ++k)
        turned += reversed(k) ? 1 : 0;
    if (turned == 0 || turned == chain.count)
        return;
    for (bool changed = true; changed;) {
        changed = false;
        for (QM_Long k = 0; k < chain.count && chain.count > 1; ++k) {
            // Lines between arcs are left to the regularisation.
            if (!reversed(k) || !isLine(k - 1) || !isLine(k + 1) || !canMeet(k))
                continue;
            chain.DeleteData(k);
            support.erase(support.begin() + std::ptrdiff_t(k));
            heading.erase(heading.begin() + std::ptrdiff_t(k));
            if (k > 0 && k < chain.count)
                JoinLines(At(chain, k - 1), At(chain, k), support[std::size_t(k - 1)], support[std::size_t(k)]);
            changed = true;
            break;
        }
    }
}

// The stretch of the line p + t (q - p) that lies nearer than `distance` to the segment from
// a to b, as parameters [lo, hi]; false when none. The points so near form a convex capsule,
// so the stretch is one interval: the union of the line's stretches in the two end discs and
// in the band between them.
bool NearStretch(API_Coord p, API_Coord q, API_Coord a, API_Coord b, double distance, double& lo, double& hi)
{
    const double dx = q.x - p.x, dy = q.y - p.y;
    lo = 1e300, hi = -1e300;
    auto take = [&](double t0, double t1) {
        if (t0 < t1)
            lo = std::min(lo, t0), hi = std::max(hi, t1);
    };
    const double qq = dx * dx + dy * dy;
    if (!(qq > 0))
        return false;
    for (const API_Coord& c : {a, b}) {
        const double fx = p.x - c.x, fy = p.y - c.y;
        const double half = (fx * dx + fy * dy) / qq, cc = (fx * fx + fy * fy - distance * distance) / qq;
        const double disc = half * half - cc;
        if (disc > 0)
            take(-half - std::sqrt(disc), -half + std::sqrt(disc));
    }
    const double ux = b.x - a.x, uy = b.y - a.y, len = std::hypot(ux, uy);
    if (len > 0) {
        // Along the segment in [0, len] and across it in (-distance, distance), both linear in t.
        double t0 = -1e300, t1 = 1e300;
        auto clip = [&](double v0, double dv, double vmin, double vmax) {
            if (std::fabs(dv) < 1e-300) {
                if (v0 <= vmin || v0 >= vmax)
                    t0 = 1, t1 = 0;
                return;
            }
            double e0 = (vmin - v0) / dv, e1 = (vmax - v0) / dv;
            if (e0 > e1)
                std::swap(e0, e1);
            t0 = std::max(t0, e0), t1 = std::min(t1, e1);
        };
        clip(((p.x - a.x) * ux + (p.y - a.y) * uy) / len, (dx * ux + dy * uy) / len, 0, len);
        clip(((p.y - a.y) * ux - (p.x - a.x) * uy) / len, (dy * ux - dx * uy) / len, -distance, distance);
        take(t0, t1);
    }
    return lo < hi;
}

// The one piece of a parallel that collapsed whole inside a bend: of the offset lines as they
// were before any join, the longest stretch that keeps the whole distance from every other
// segment of the base line. False when no stretch does (the side has no true offset), or where
// the base line or the offset holds arcs.
bool TrueOffsetPiece(QM_List<PrimPoly> const& base, QM_List<PrimPoly> const& offset, double distance, PrimPoly& piece)
{
    if (offset.count != base.count)
        return false;
    for (QM_Long i = 0; i < base.count; ++i)
        if (!(*base.handle)[i].isLine)
            return false;
    // Points this much nearer than the distance are near: the offset line's own ends lie at
    // the distance from the neighbours' ends.
    const double near = distance * (1 - 1e-9);
    double best = kLineTolerance;
    bool found = false;
    for (QM_Long i = 0; i < offset.count; ++i) {
        const API_Coord p = (*offset.handle)[i].beg, q = (*offset.handle)[i].end;
        std::vector<std::pair<double, double>> blocked;
        for (QM_Long j = 0; j < base.count; ++j) {
            double lo = 0, hi = 0;
            if (j != i && NearStretch(p, q, (*base.handle)[j].beg, (*base.handle)[j].end, near, lo, hi))
                blocked.push_back({lo, hi});
        }
        std::sort(blocked.begin(), blocked.end());
        const double length = Dist(p, q);
        double from = 0;
        auto keep = [&](double t0, double t1) {
            if ((t1 - t0) * length > best) {
                best = (t1 - t0) * length;
                const API_Coord a{p.x + t0 * (q.x - p.x), p.y + t0 * (q.y - p.y)};
                const API_Coord b{p.x + t1 * (q.x - p.x), p.y + t1 * (q.y - p.y)};
                piece = PrimPoly{a, b, true, {0, 0}, {0, 0}, 0};
                found = true;
            }
        };
        for (const auto& [lo, hi] : blocked) {
            if (lo > from)
                keep(from, std::min(lo, 1.0));
            from = std::max(from, hi);
            if (from >= 1)
                break;
        }
        if (from < 1)
            keep(from, 1);
    }
    return found;
}

void OffsetPrimitives(bool right, double distance, QM_List<PrimPoly>& chain)
{
    QM_Long k = 0;
    while (k < chain.count) {
        PrimPoly& p = At(chain, k);
        if (!p.isLine) {
            const double cross = (p.end.x - p.beg.x) * (p.mid.y - p.beg.y) - (p.end.y - p.beg.y) * (p.mid.x - p.beg.x);
            const bool shrink = right ? cross > 0 : !(cross > 0);
            const double radius = p.radius + (shrink ? -distance : distance);
            if (radius < 0) {
                chain.DeleteData(k);
                continue;
            }
            p.beg = QM_Segment2D::CoordAtDistance(p.centre, p.beg, radius);
            p.end = QM_Segment2D::CoordAtDistance(p.centre, p.end, radius);
            p.mid = QM_Segment2D::CoordAtDistance(p.centre, p.mid, radius);
            p.radius = radius;
        } else {
            QM_Line2D offset = LineOf(p.beg, p.end);
            offset.c += (right ? 1.0 : -1.0) * std::sqrt(offset.a * offset.a + offset.b * offset.b) * distance;
            const API_Coord beg = offset.Intersect(Perpendicular(offset.a, offset.b, p.beg), kLineTolerance);
            const API_Coord end = offset.Intersect(Perpendicular(offset.a, offset.b, p.end), kLineTolerance);
            p.beg = beg;
            p.end = end;
        }
        ++k;
    }
}

}  // namespace

bool BaseCls_ParallelIntersect(PrimPoly* line, PrimPoly* arc, PrimPoly*, bool lineFirst, API_Coord& point)
{
    API_Coord x1, x2;
    if (!LineArcIntersections(line->beg, line->end, arc->centre, arc->radius, x1, x2))
        return false;
    point = lineFirst ? Choose(x1, x2, line->end, arc->beg) : Choose(x1, x2, line->beg, arc->end);
    return true;
}

void BaseCls_ParallelArcLine(QM_List<PrimPoly>& chain, QM_Long& index, bool lineFirst)
{
    PrimPoly& prev = At(chain, index - 1);
    PrimPoly& cur = At(chain, index);
    if (Near(prev.end, cur.beg, kLineTolerance)) {
        if (lineFirst)
            prev.end = cur.beg;
        else
            cur.beg = prev.end;
        ++index;
        return;
    }
    API_Coord point;
    PrimPoly& line = lineFirst ? prev : cur;
    PrimPoly& arc = lineFirst ? cur : prev;
    if (!BaseCls_ParallelIntersect(&line, &arc, nullptr, lineFirst, point)) {
        chain.DeleteData(lineFirst ? index : index - 1);
        return;
    }
    prev.end = point;
    cur.beg = point;
    RecomputeHalfway(arc);
    ++index;
}

void BaseCls_ParallelPolyPrimToCosCL(const QM_List<PrimPoly>& chain, QM_List<QM_CoordLong>& points)
{
    if (chain.count == 0)
        return;
    points.AddData(QM_CoordLong{(*chain.handle)[0].beg, kVertex}, -1);
    for (QM_Long i = 0; i < chain.count; ++i) {
        const PrimPoly& p = (*chain.handle)[i];
        if (!p.isLine) {
            points.AddData(QM_CoordLong{p.centre, kCentre}, -1);
            points.AddData(QM_CoordLong{p.mid, kHalfway}, -1);
        }
        points.AddData(QM_CoordLong{p.end, kVertex}, -1);
    }
    if (points.count > 0)  // none when the host refused the memory
        (*points.handle)[points.count - 1].status = kLast;
}

void BaseCls::Parallel(bool right, double& distance, QM_List<PrimPoly>& result, bool regularize)
{
    result.Reset();
    QM_List<PrimPoly> chain(primPolys);
    OffsetPrimitives(right, distance, chain);
    const QM_List<PrimPoly> offsets(chain);

    // The supporting line of each offset line, taken before the joins: a short piece that a
    // join shrinks to a point keeps its direction for the next join.
    std::vector<QM_Line2D> support;
    std::vector<API_Coord> heading;  // the base primitive's direction, for lines
    for (QM_Long k = 0; k < chain.count; ++k) {
        support.push_back(LineOf(At(chain, k).beg, At(chain, k).end));
        heading.push_back({At(chain, k).end.x - At(chain, k).beg.x, At(chain, k).end.y - At(chain, k).beg.y});
    }
    auto removed = [&](QM_Long k) {
        support.erase(support.begin() + std::ptrdiff_t(k));
        heading.erase(heading.begin() + std::ptrdiff_t(k));
    };

    QM_Long i = 1;
    while (i < chain.count) {
        PrimPoly& prev = At(chain, i - 1);
        PrimPoly& cur = At(chain, i);
        if (prev.isLine && cur.isLine) {
            JoinLines(prev, cur, support[std::size_t(i - 1)], support[std::size_t(i)]);
            ++i;
        } else if (!prev.isLine && !cur.isLine) {
            if (Near(prev.end, cur.beg, kLineTolerance)) {
                prev.end = cur.beg;
                ++i;
                continue;
            }
            API_Coord x1, x2;
            if (!CirclesIntersections(prev.centre, cur.centre, prev.radius, cur.radius, x1, x2)) {
                chain.DeleteData(i);
                removed(i);
                continue;
            }
            const API_Coord x = Choose(x1, x2, prev.end, cur.beg);
            prev.end = x;
            cur.beg = x;
            RecomputeHalfway(prev);
            RecomputeHalfway(cur);
            ++i;
        } else {
            const bool lineFirst = prev.isLine;
            const QM_Long before = chain.count, at = i;
            BaseCls_ParallelArcLine(chain, i, lineFirst);
            if (chain.count < before)
                removed(lineFirst ? at : at - 1);
        }
    }

    if (regularize) {
        // Every line turned against its segment: the side collapsed whole inside a bend too
        // short for the distance, and what the joins made runs back on itself. What remains of
        // the side is the stretch of an offset line that keeps the distance, where there is one.
        PrimPoly piece;
        if (AllReversed(chain, heading) && TrueOffsetPiece(primPolys, offsets, distance, piece)) {
            chain.Reset();
            chain.AddData(piece, -1);
        } else {
            DropReversedLines(chain, support, heading);
            ParallelRegularize(right, chain);
        }
    }
    result = chain;
    if (right)
        PrimPolyReverse(result);
}

namespace {

// Polygon k of the regularisation as a point list: a placeholder, then per side the arc's
// centre and halfway point where one starts, and the side's end vertex.
void PolygonPoints(Geometry::Polygon2DData const& poly, QM_List<QM_CoordLong>& d)
{
    d.AddData(QM_CoordLong{{0, 0}, kVertex}, -1);
    for (Int32 j = 1; j < poly.nVertices; ++j) {
        const API_Coord v = poly.vertices[j], w = poly.vertices[j + 1];
        const Int32 arc = poly.arcs ? Geometry::FindArc(poly.arcs, UInt32(poly.nArcs + 1), UInt32(j)) : -1;
        if (arc > 0) {
            QM_Arc a;
            a.Set(v, w, poly.arcs[arc].arcAngle);
            d.AddData(QM_CoordLong{a.origin, kCentre}, -1);
            d.AddData(QM_CoordLong{a.Coord((a.begAng + a.endAng) / 2), kHalfway}, -1);
        }
        d.AddData(QM_CoordLong{w, kVertex}, -1);
    }
    (*d.handle)[0] = (*d.handle)[d.count - 1];
    (*d.handle)[d.count - 1].status = kLast;
}

bool HoldsAll(QM_List<QM_CoordLong> const& d, QM_List<QM_CoordLong> const& base)
{
    for (QM_Long i = 0; i < base.count; ++i) {
        bool found = false;
        for (QM_Long j = 0; j < d.count && !found; ++j)
            found = Near((*base.handle)[i].coord, (*d.handle)[j].coord, kRegularTolerance);
        if (!found)
            return false;
    }
    return true;
}

bool Repeats(PrimPoly const& p, QM_List<PrimPoly> const& base)
{
    for (QM_Long i = 0; i < base.count; ++i) {
        const PrimPoly& b = (*base.handle)[i];
        if (b.isLine != p.isLine)
            continue;
        if ((Near(p.beg, b.beg, kRegularTolerance) && Near(p.end, b.end, kRegularTolerance)) ||
            (Near(p.beg, b.end, kRegularTolerance) && Near(p.end, b.beg, kRegularTolerance)))
            return true;
    }
    return false;
}

bool IsBasePoint(API_Coord const& p, QM_List<QM_CoordLong> const& base)
{
    for (QM_Long i = 0; i < base.count; ++i)
        if (Near(p, (*base.handle)[i].coord, kRegularTolerance))
            return true;
    return false;
}

// A polygon that touches itself where the parallel crossed itself keeps the loop between
// the two visits of that point; a stretch that holds no point of the base line is such a
// loop and goes.
void DropLoops(QM_List<QM_CoordLong>& d, QM_List<QM_CoordLong> const& base)
{
    for (QM_Long j = 0; j < d.count; ++j) {
        const QM_CoordLong pj = (*d.handle)[j];
        if (pj.status == kCentre || pj.status == kHalfway)
            continue;
        for (QM_Long k = d.count - 1; k > j + 1; --k) {
            const QM_CoordLong pk = (*d.handle)[k];
            if (pk.status == kCentre || pk.status == kHalfway || !Near(pj.coord, pk.coord, kRegularTolerance))
                continue;
            bool holdsBase = false;
            for (QM_Long m = j + 1; m < k && !holdsBase; ++m)
                holdsBase = IsBasePoint((*d.handle)[m].coord, base);
            if (holdsBase)
                continue;
            for (QM_Long m = k; m > j; --m)
                d.DeleteData(m);
            (*d.handle)[j].status = pk.status;
            break;
        }
    }
}

// The host chooses the polygons' start vertex and orientation: the pieces that remain are
// turned to start where the chain starts and to run the way the unregularised parallel ran.
void OrderAlong(QM_List<PrimPoly>& chain, API_Coord const& baseFirst, API_Coord const& baseLast)
{
    const QM_Long n = chain.count;
    if (n == 0)
        return;
    std::vector<PrimPoly> v(*chain.handle, *chain.handle + n);
    QM_Long start = 0;
    for (QM_Long k = 0; k < n; ++k)
        if (!Near(v[std::size_t((k + n - 1) % n)].end, v[std::size_t(k)].beg, kRegularTolerance)) {
            start = k;
            break;
        }
    chain.Reset();
    for (QM_Long k = 0; k < n; ++k)
        chain.AddData(v[std::size_t((start + k) % n)], -1);
    const API_Coord first = (*chain.handle)[0].beg;
    if (Dist(first, baseFirst) > Dist(first, baseLast))
        PrimPolyReverse(chain);
}

}  // namespace

void BaseCls::ParallelRegularize(bool right, QM_List<PrimPoly>& chain)
{
    (void)right;  // the orientation is restored from the base line, whichever side
    if (chain.count == 0 || primPolys.count == 0)
        return;
    QM_List<PrimPoly> reversed(chain);
    PrimPolyReverse(reversed);
    QM_List<QM_CoordLong> a, b;
    BaseCls_ParallelPolyPrimToCosCL(primPolys, a);
    BaseCls_ParallelPolyPrimToCosCL(reversed, b);
    if (a.count == 0 || b.count == 0)
        return;  // the host refused the memory: the chain stays as it is

    QM_List<QM_CoordLong> ring(b);
    if (ring.count != b.count)
        return;
    (*ring.handle)[ring.count - 1].status = kVertex;
    for (QM_Long i = 0; i < a.count; ++i)
        ring.AddData((*a.handle)[i], -1);
    if (ring.count != a.count + b.count)
        return;
    (*ring.handle)[ring.count - 1].status = kVertex;
    ring.AddData(QM_CoordLong{(*b.handle)[0].coord, kLast}, -1);

    QM_Poly2DAC poly;
    if (!poly.Set(ring))
        return;
    GS::VAArray<Geometry::Polygon2DData> polys;
    const GSErrCode err = Geometry::RegularizePolygon2DData(nullptr, poly.data, &polys, true, kEvenOdd);
    if (err != NoError || polys.GetSize() == 0) {
        QM_Polys2DAC::Kill(polys, true);
        return;
    }
    QM_List<QM_CoordLong> d;
    bool found = false;
    for (UInt32 k = 1; k <= polys.GetSize() && !found; ++k) {
        d.Reset();
        PolygonPoints(polys[k], d);
        found = HoldsAll(d, a);
    }
    QM_Polys2DAC::Kill(polys, true);
    if (!found)
        return;
    DropLoops(d, a);

    const QM_List<PrimPoly> given(chain);
    chain.Reset();
    for (QM_Long e = 0; e + 1 < d.count;) {
        const QM_CoordLong* p = *d.handle;
        if (p[e + 1].status == kCentre && e + 3 < d.count) {
            chain.AddData(PrimPoly{p[e].coord, p[e + 3].coord, false, p[e + 2].coord, p[e + 1].coord,
                                   Dist(p[e + 1].coord, p[e].coord)},
                          -1);
            e += 3;
        } else {
            chain.AddData(PrimPoly{p[e].coord, p[e + 1].coord, true, {0, 0}, {0, 0}, 0}, -1);
            e += 1;
        }
    }
    const API_Coord baseFirst = (*primPolys.handle)[0].beg;
    const API_Coord baseLast = (*primPolys.handle)[primPolys.count - 1].end;
    for (QM_Long k = chain.count - 1; k >= 0; --k) {
        const PrimPoly& p = (*chain.handle)[k];
        if (Repeats(p, primPolys) || Near(p.beg, baseFirst, kRegularTolerance) ||
            Near(p.end, baseFirst, kRegularTolerance) || Near(p.beg, baseLast, kRegularTolerance) ||
            Near(p.end, baseLast, kRegularTolerance))
            chain.DeleteData(k);
    }
    // Nothing but the base line and the joins across the band: the parallel collapsed
    // inside a bend too short for it, and the parallel as computed is all there is.
    if (chain.count == 0) {
        chain = given;
        return;
    }
    OrderAlong(chain, baseFirst, baseLast);
}
