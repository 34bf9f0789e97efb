// The outline's band: the parallels of the drawn polygon, their loops cut away, which survey
// points lie in the band, how they are chained into the outline, and the preview parallels.
#include "Outline.h"

#include "QM_Geometry.h"
#include "QM_Poly.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

bool Same(API_Coord const& p, API_Coord const& q)
{
    return std::fabs(p.x - q.x) < kOutlineCoincidence && std::fabs(p.y - q.y) < kOutlineCoincidence;
}

double Side(bool right) { return right ? 1.0 : -1.0; }

// The line is a·x + b·y + c = 0 with c scaled so that the left side is positive to the left of
// p1→p2. From (0,0) to (4,0) it is 4y = 0. The coefficients are not normalised; they grow with the
// distance between the points.
QM_Line2D LineThrough(API_Coord const& p1, API_Coord const& p2)
{
    QM_Line2D l;
    l.a = p1.y - p2.y;
    l.b = p2.x - p1.x;
    l.c = p1.x * p2.y - p1.y * p2.x;
    return l;
}

// s = +1: the line w to the right of its direction, -1 to the left.
QM_Line2D Offset(QM_Line2D l, double w, double s)
{
    // The root turns the distance w into the line's own scale: for 4y = 0, w = 1 and s = +1 the
    // result is 4y + 4 = 0, which is y = -1.
    l.c += s * w * std::sqrt(l.a * l.a + l.b * l.b);
    return l;
}

QM_Line2D PerpendicularThrough(QM_Line2D const& l, API_Coord const& p)
{
    QM_Line2D perp;
    // A flat line has no finite perpendicular slope b / a, so its perpendicular is written
    // directly as x = p.x.
    if (std::fabs(l.a) < kOutlineLineTolerance) {
        perp.a = 1;
        perp.b = 0;
        perp.c = -p.x;
    } else {
        perp.a = l.b / l.a;
        perp.b = -1;
        perp.c = p.y - p.x * l.b / l.a;
    }
    return perp;
}

bool Parallel(QM_Line2D& l1, QM_Line2D& l2)
{
    // Two steep lines are settled on b alone, before the general test.
    if (std::fabs(l1.b) < kOutlineLineTolerance && std::fabs(l2.b) < kOutlineLineTolerance)
        return true;
    return l1.IsParallelTo(l2, kOutlineParallelTolerance);
}

bool SameY(API_Coord const& a, API_Coord const& b, API_Coord const& c)
{
    return std::fabs(a.y - b.y) < kOutlineCoincidence && std::fabs(b.y - c.y) < kOutlineCoincidence &&
           std::fabs(a.y - c.y) < kOutlineCoincidence;
}

// p moved by w square to the line, to side s.
API_Coord Square(QM_Line2D const& l, API_Coord const& p, double w, double s)
{
    return PerpendicularThrough(l, p).Intersect(Offset(l, w, s), kOutlineLineTolerance);
}

// The point of a parallel at vertex b, a before it and c after it.
API_Coord ParalPoint(API_Coord const& a, API_Coord const& b, API_Coord const& c, double w, double s)
{
    QM_Line2D l1 = LineThrough(a, b);
    QM_Line2D l2 = LineThrough(b, c);
    // Without a corner at b the two offset lines have no single crossing, so the point is set
    // square to the segment that leaves b.
    if (SameY(a, b, c) || Parallel(l1, l2) || Same(a, b))
        return Square(l2, b, w, s);
    if (Same(b, c))
        return Square(l1, b, w, s);
    // The mitre: for (0,0), (4,0), (4,4) with w = 1 the right offsets y = -1 and x = 5 meet at
    // (5,-1), the left ones at (3,1).
    return Offset(l1, w, s).Intersect(Offset(l2, w, s), kOutlineLineTolerance);
}

// Positive when c lies to the left of the directed line from a to b.
double Cross(API_Coord const& a, API_Coord const& b, API_Coord const& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

double Dist(API_Coord const& p, API_Coord const& q) { return std::hypot(p.x - q.x, p.y - q.y); }

// The detour through p is compared with the edge length, so the tolerance is not a distance from
// the edge. At the middle of an edge 10 long the detour is about h² / 5, which accepts an h of up
// to about 0.0007.
bool OnStraightEdge(API_Coord const& p, API_Coord const& q1, API_Coord const& q2)
{
    return Dist(p, q1) + Dist(p, q2) - Dist(q1, q2) < kOutlineCoincidence;
}

bool OnAnEdge(QM_Poly const& poly, API_Coord const& p)
{
    const QM_Long n = poly.VertexCount();
    for (QM_Long e = 0; e < poly.EdgeCount() && n > 0; ++e) {
        if (QM_Arc const* arc = poly.EdgeArcPtr(e)) {
            if (arc->IsPointOver(p, kOutlineCoincidence))
                return true;
        } else if (OnStraightEdge(p, poly.Vertex(e), poly.Vertex((e + 1) % n))) {
            return true;
        }
    }
    return false;
}

// The direction from p to q in [0, 2π); 0 for a vector too short to have one.
double Direction(API_Coord const& p, API_Coord const& q)
{
    return QM_AngleOfVector(q.x - p.x, q.y - p.y, kOutlineDirectionTolerance);
}

// The difference of two directions, brought into -π .. π.
double Turn(double phi, double theta)
{
    // fmod leaves a value between -2π and 2π, so one correction is enough: 0.1 - 6.2 = -6.1
    // becomes about 0.18.
    double d = std::fmod(phi - theta, kQM_TwoPi);
    if (d > kQM_Pi)
        d -= kQM_TwoPi;
    else if (d < -kQM_Pi)
        d += kQM_TwoPi;
    return d;
}

// The index is not checked. The point is returned by value, so a list's own first point can be
// appended to it.
API_Coord At(QM_List<API_Coord> const& list, QM_Long i) { return (*list.handle)[i]; }

// The point of vertex v (0-based) on a parallel, through its number list; the parallel's
// first point when the number is out of range.
API_Coord PointOfVertex(QM_List<API_Coord> const& paral, QM_List<short> const& numbers, QM_Long v)
{
    const QM_Long pos = v < numbers.count ? QM_Long((*numbers.handle)[v]) - 1 : 0;
    return At(paral, pos >= 0 && pos < paral.count ? pos : 0);
}

}  // namespace

// Strictly less, so equal positions compare false both ways, as the sort requires.
bool OutlineSash::SortSashX(OutlineSash const& a, OutlineSash const& b, void*) { return b.rotated.x > a.rotated.x; }

// Point and number are appended together, so both lists keep the same index for a vertex until the
// closing point is added.
void OutlineCls::ComputeParalEdge(API_Coord const& a, API_Coord const& b, API_Coord const& c, short number, bool right)
{
    QM_List<API_Coord>& paral = right ? paralRight : paralLeft;
    QM_List<short>& numbers = right ? numbersRight : numbersLeft;
    paral.AddData(ParalPoint(a, b, c, width, Side(right)), -1);
    numbers.AddData(number, -1);
}

void OutlineCls::ComputeParal(bool right)
{
    QM_List<API_Coord>& paral = right ? paralRight : paralLeft;
    QM_List<short>& numbers = right ? numbersRight : numbersLeft;
    paral.Reset();
    numbers.Reset();
    if (vertices.count == 0)
        return;
    // The closing vertex is taken off while neighbours are looked up; otherwise the first vertex
    // would have its own copy as predecessor. It is put back at the end.
    vertices.DeleteLast();
    const QM_Long n = vertices.count;
    // Fewer than three vertices make no band; the checks of the input refuse them first.
    if (n >= 3) {
        QM_List<API_Coord> const& v = vertices;
        ComputeParalEdge(At(v, n - 1), At(v, 0), At(v, 1), 1, right);
        // Here i is the 1-based number of the middle vertex. The first and last vertices are
        // handled outside the loop because their neighbours wrap around.
        for (QM_Long i = 2; i <= n - 1; ++i)
            ComputeParalEdge(At(v, i - 2), At(v, i - 1), At(v, i), short(i), right);
        ComputeParalEdge(At(v, n - 2), At(v, n - 1), At(v, 0), short(n), right);
        // Closes the parallel, which then has n + 1 points against n numbers.
        paral.AddData(At(paral, 0), -1);
    }
    if (n > 0)
        vertices.AddData(At(vertices, 0), -1);
}

// Removes loops by moving points, never by deleting them, so the vertex numbers still lead to the
// right positions afterwards.
void OutlineCls::ComputeParalCheck(bool right)
{
    QM_List<API_Coord>& p = right ? paralRight : paralLeft;
    const QM_Long m = p.count;
    API_Coord* q = *p.handle;
    // Each collapse turns at least one more segment into a point, so the restarts end.
    QM_Long i = 0;
    while (i < m - 2) {
        while (i < m - 2 && Same(q[i], q[i + 1]))
            ++i;
        if (i >= m - 2)
            break;
        QM_Segment2D seg;
        seg.beg = q[i];
        seg.end = q[i + 1];
        QM_Long found = -1;
        API_Coord crossing{0, 0};
        for (QM_Long j = i + 2; j <= m - 2 && found < 0; ++j) {
            if (Same(q[j], q[j + 1]))
                continue;
            // Segments that share an end only touch. This covers the first and last segment at the
            // closing point, and the two segments that meet at an earlier crossing, which could
            // otherwise be found again after each restart.
            if (Same(q[i], q[j]) || Same(q[i], q[j + 1]) || Same(q[i + 1], q[j]) || Same(q[i + 1], q[j + 1]))
                continue;
            if (seg.Intersect(q[j], q[j + 1], crossing))
                found = j;
        }
        if (found >= 0) {
            // The loop's points all move to the crossing: with i = 0 and found = 2, points 1 and 2
            // do. The first and last points are never among them, so the parallel stays closed.
            for (QM_Long k = i + 1; k <= found; ++k)
                q[k] = crossing;
            i = 0;
        } else {
            ++i;
        }
    }
}

// The left parallel serves as the outer border and the right one as the inner, which fits a
// polygon that runs clockwise. Call it before ComputeSashes, which takes the closing points off.
bool OutlineCls::InBand(API_Coord const& p) const
{
    QM_List<API_Coord> left(paralLeft), right(paralRight);
    QM_Poly outer, inner;
    outer.Set(left, true);
    inner.Set(right, true);
    if (OnAnEdge(outer, p) || OnAnEdge(inner, p))
        return true;
    QM_Long edge = 0;
    if (outer.CoordInside(p, edge, kOutlineCoincidence) == -1)
        return false;
    if (inner.CoordInside(p, edge, kOutlineCoincidence) == 1)
        return false;
    return true;
}

// Uses up its input: the parallels lose their closing points, and each point a segment takes
// leaves bandPoints. The results are appended to outline, which is not cleared here.
void OutlineCls::ComputeSashes(std::function<void()> const& step)
{
    if (paralLeft.count > 0)
        paralLeft.DeleteLast();
    if (paralRight.count > 0)
        paralRight.DeleteLast();
    const QM_Long n = paralLeft.count;
    if (n == 0 || paralRight.count == 0)
        return;
    std::vector<OutlineSash> sashes;
    for (QM_Long i = 0; i < n; ++i) {
        if (step)
            step();
        const QM_Long k = (i + 1) % n;
        const API_Coord li = PointOfVertex(paralLeft, numbersLeft, i);
        const API_Coord lk = PointOfVertex(paralLeft, numbersLeft, k);
        const API_Coord rk = PointOfVertex(paralRight, numbersRight, k);
        const API_Coord ri = PointOfVertex(paralRight, numbersRight, i);
        QM_List<API_Coord> quad;
        for (API_Coord const& c : {li, lk, rk, ri, li})
            quad.AddData(c, -1);
        QM_Poly q;
        q.Set(quad, true);

        // The segment's direction comes from the right parallel, or from the left one where the
        // right has shrunk to a point.
        const double theta = Same(ri, rk) ? Direction(li, lk) : Direction(ri, rk);
        const double cosT = std::cos(theta), sinT = std::sin(theta);
        sashes.clear();
        for (QM_Long b = 0; b < bandPoints.count;) {
            const API_Coord p = At(bandPoints, b);
            QM_Long edge = 0;
            bool held = q.CoordInside(p, edge, kOutlineCoincidence) == 1;
            // Points on the border of the quadrilateral count as held. On a side shared by two
            // segments, the earlier segment gets the point.
            for (QM_Long e = 0; e < 4 && !held; ++e) {
                QM_Segment2D side;
                side.beg = At(quad, e);
                side.end = At(quad, e + 1);
                held = side.CoordLieOn(p, kOutlineCoincidence);
            }
            if (!held) {
                ++b;
                continue;
            }
            const double dx = p.x - ri.x, dy = p.y - ri.y;
            // Rotation by -theta about ri. With ri = (3,1), theta = π/2 and p = (2.5,4) the result
            // is (6,1.5): 3 along the segment.
            sashes.push_back({p, {ri.x + dx * cosT + dy * sinT, ri.y - dx * sinT + dy * cosT}});
            // b stays where it is, because the next point moves into the freed place.
            bandPoints.DeleteData(b);
        }
        if (sashes.empty())
            continue;
        // Points at the same position keep the order of the band points.
        std::stable_sort(sashes.begin(), sashes.end(),
                         [](OutlineSash const& a, OutlineSash const& b) { return OutlineSash::SortSashX(a, b, nullptr); });
        API_Coord current = sashes.front().point;
        outline.AddData(current, -1);
        for (std::size_t s = 1; s < sashes.size(); ++s) {
            const double phi = Direction(current, sashes[s].point);
            // Half the opening lies on each side of theta, and the direction is taken from the
            // last point kept. With 30° and theta = 0, a step of (1,0.2) at 11.3° is kept and
            // (1,0.3) at 16.7° is dropped; a dropped point is not offered to later segments.
            if (std::fabs(Turn(phi, theta)) <= sashAngle / 2) {
                current = sashes[s].point;
                outline.AddData(current, -1);
            }
        }
    }
}

// --- Preview -----------------------------------------------------------------------------------

namespace {

// The end point of the preview parallel: square to the segment at p1 (begin) or p2.
bool PreviewEnd(API_Coord const& p1, API_Coord const& p2, double w, bool right, bool begin, API_Coord& out)
{
    // No direction to be square to; out is left untouched and the caller adds no point.
    if (Same(p1, p2))
        return false;
    out = Square(LineThrough(p1, p2), begin ? p1 : p2, w, Side(right));
    return true;
}

}  // namespace

void OutlinePreviewParal(QM_List<API_Coord> const& path, double w, bool right, QM_List<API_Coord>& out)
{
    out.Reset();
    const QM_Long n = path.count;
    if (n < 2)
        return;
    const double s = Side(right);
    API_Coord p{0, 0};
    if (PreviewEnd(At(path, 0), At(path, 1), w, right, true, p))
        out.AddData(p, -1);
    for (QM_Long i = 2; i <= n - 1; ++i) {
        const API_Coord a = At(path, i - 2), b = At(path, i - 1), c = At(path, i);
        // A repeated node, or a path that returns to where it came from, gives no usable corner,
        // so it adds no point.
        if (Same(a, b) || Same(b, c) || Same(a, c))
            continue;
        QM_Line2D l1 = LineThrough(a, b);
        QM_Line2D l2 = LineThrough(b, c);
        if (SameY(a, b, c) || Parallel(l1, l2)) {
            out.AddData(Square(l2, b, w, s), -1);
            continue;
        }
        const double ab = Dist(a, b), bc = Dist(b, c), ac = Dist(a, c);
        // The law of cosines for the angle at b. Rounding can push the quotient just past ±1,
        // where acos would give NaN, hence the clamp.
        const double cosPhi = std::clamp((ab * ab + bc * bc - ac * ac) / (2 * ab * bc), -1.0, 1.0);
        const double phi = std::acos(cosPhi);
        const bool turnsRight = Cross(a, b, c) < 0;
        // The angle on the path's right-hand side, whichever parallel is being made. A 45° angle
        // at b gives 45° for a right turn, which is cut, but 315° for a left turn, which is
        // mitred.
        const double corner = turnsRight ? phi : kQM_TwoPi - phi;
        const QM_Line2D o1 = Offset(l1, w, s), o2 = Offset(l2, w, s);
        if (corner >= kOutlineSharpCorner) {
            out.AddData(o1.Intersect(o2, kOutlineLineTolerance), -1);
            continue;
        }
        QM_Segment2D s1, s2;
        s1.beg = a;
        s1.end = b;
        s2.beg = b;
        s2.end = c;
        QM_Line2D bis;
        if (!s1.Bisector(s2, bis))
            continue;  // the segments share b, so this does not happen
        // Keeps the divisions by bis.b below finite for a vertical bisector.
        if (std::fabs(bis.b) < kOutlineLineTolerance)
            bis.b = kOutlineLineTolerance;
        // The step in x that moves w along the bisector: for w = 5 and a slope of 3/4 it is 5 /
        // 1.25 = 4, with 3 in y.
        const double d = w / std::sqrt(1 + (bis.a / bis.b) * (bis.a / bis.b));
        const API_Coord plus{b.x + d, -(bis.a * (b.x + d) + bis.c) / bis.b};
        const API_Coord minus{b.x - d, -(bis.a * (b.x - d) + bis.c) / bis.b};
        // Of the two points at distance w from b, the one across the first segment's line from c
        // lies beyond the corner.
        const bool plusOpposite = (Cross(a, b, plus) > 0) != (Cross(a, b, c) > 0);
        const API_Coord cut = plusOpposite ? plus : minus;
        const QM_Line2D m = PerpendicularThrough(bis, cut);
        out.AddData(o1.Intersect(m, kOutlineLineTolerance), -1);
        out.AddData(o2.Intersect(m, kOutlineLineTolerance), -1);
    }
    if (PreviewEnd(At(path, n - 2), At(path, n - 1), w, right, false, p))
        out.AddData(p, -1);
}
