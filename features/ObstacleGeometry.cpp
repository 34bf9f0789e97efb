// The retaining wall's geometry: arcs as chords, the base line beside the polyline and the back
// line at the wall's thickness, both refined by the terrain's own vertices and carrying the
// terrain's heights.
#include "Obstacle.h"

#include "Main.h"
#include "Mesh.h"

#include "QM_Geometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
constexpr short kThicknessIndex = 6;   // global setting
constexpr short kResolutionIndex = 4;  // retaining-wall record
// How far the base line lies from the polyline, away from the wall.
constexpr double kBaseOffset = 0.001;
// Arc angles of a point this close to the centre count as 0.
constexpr double kCentreTolerance = 1e-5;
// Terrain vertices closer than this in x and in y are one vertex.
constexpr double kMergeDistance = 0.01;
// A vertex within this of a line, or of another vertex, lies on it.
constexpr double kOnLineTolerance = 1e-7;
// Below this a line counts as horizontal (its perpendicular vertical); and the tolerance of
// the crossings.
constexpr double kLineTolerance = 0.0001;
constexpr long kNowhere = -1;

double ArcAngle(API_Coord const& p, API_Coord const& centre)
{
    if (std::fabs(p.x - centre.x) < kCentreTolerance && std::fabs(p.y - centre.y) < kCentreTolerance)
        return 0;
    double a = std::atan2(p.y - centre.y, p.x - centre.x);
    if (a < 0)
        a += kTwoPi;
    while (a > kTwoPi)
        a -= kTwoPi;
    return a;
}

// Whether the arc runs clockwise: its middle point lies left of the chord.
bool Clockwise(PrimPoly const& p)
{
    const double k = (p.mid.y - p.beg.y) * (p.end.x - p.beg.x) - (p.mid.x - p.beg.x) * (p.end.y - p.beg.y);
    return k > 0;
}

bool SamePlace(API_Coord3D const& a, API_Coord const& b)
{
    return std::fabs(a.x - b.x) < kOnLineTolerance && std::fabs(a.y - b.y) < kOnLineTolerance;
}

// The height of the listed vertex at that plan position; every primitive end is listed.
double HeightAt(QM_List<QM_Coord3DLong> const& cos, API_Coord const& p)
{
    for (QM_Long i = 0; i < cos.count; ++i)
        if (SamePlace((*cos.handle)[i].coord, p))
            return (*cos.handle)[i].coord.z;
    return 0;
}

// The line through s and e, a x + b y + c = 0.
QM_Line2D LineOf(API_Coord const& s, API_Coord const& e)
{
    QM_Line2D l;
    l.a = s.y - e.y;
    l.b = e.x - s.x;
    l.c = e.y * s.x - s.y * e.x;
    return l;
}

// The line through p perpendicular to the direction from s to e.
QM_Line2D PerpendicularAt(API_Coord const& p, API_Coord const& s, API_Coord const& e)
{
    QM_Line2D l;
    if (std::fabs(s.y - e.y) < kLineTolerance) {
        l.a = 1;
        l.b = 0;
        l.c = -p.x;
    } else {
        const double m = (e.x - s.x) / (s.y - e.y);
        l.a = m;
        l.b = -1;
        l.c = p.y - m * p.x;
    }
    return l;
}

// The line moved by d to the left (toLeft) or to the right of its direction.
void Shift(QM_Line2D& l, double d, bool toLeft)
{
    const double norm = std::hypot(l.a, l.b);
    l.c += toLeft ? -d * norm : d * norm;
}

// The point opposite `at` on the line `s` to `e` moved by t toward the wall.
API_Coord Opposite(API_Coord const& at, API_Coord const& s, API_Coord const& e, double t, bool toLeft)
{
    QM_Line2D moved = LineOf(s, e);
    Shift(moved, t, toLeft);
    return PerpendicularAt(at, s, e).Intersect(moved, kLineTolerance);
}

// The direction of travel of an arc at its point p: along the tangent.
API_Coord TangentEnd(PrimPoly const& arc, API_Coord const& p)
{
    const double rx = p.x - arc.centre.x, ry = p.y - arc.centre.y;
    return Clockwise(arc) ? API_Coord{p.x + ry, p.y - rx} : API_Coord{p.x - ry, p.y + rx};
}

// The point opposite `at` (a start or end of the primitive) at distance t toward the wall.
API_Coord OppositeOf(PrimPoly const& p, API_Coord const& at, double t, bool toLeft)
{
    if (p.isLine)
        return Opposite(at, p.beg, p.end, t, toLeft);
    // On an arc: along the radius, against the tangent moved.
    const API_Coord tip = TangentEnd(p, at);
    QM_Line2D radius = LineOf(at, p.centre);
    if (std::fabs(at.y - p.centre.y) < kLineTolerance) {
        radius.a = 0;
        radius.b = 1;
        radius.c = -at.y;
    }
    QM_Line2D moved = LineOf(at, tip);
    Shift(moved, t, toLeft);
    return radius.Intersect(moved, kLineTolerance);
}

}  // namespace

bool ObstacleCos::SortByDist(char* a, char* b, void*)
{
    return reinterpret_cast<ObstacleCos*>(b)->dist > reinterpret_cast<ObstacleCos*>(a)->dist;
}

void ObstacleCls::ToSegments()
{
    const short n = gMain.GetShrt(Entity_Obstacle, kResolutionIndex);
    QM_List<PrimPoly> chords;
    for (QM_Long k = 0; k < primPolys.count; ++k) {
        const PrimPoly p = (*primPolys.handle)[k];
        if (p.isLine) {
            chords.AddData(p, -1);
            continue;
        }
        // A resolution below 1 still keeps the arc's ends joined: one chord.
        const short steps = n < 1 ? short(1) : n;
        const double a1 = ArcAngle(p.beg, p.centre), a2 = ArcAngle(p.end, p.centre);
        const double sweep = Clockwise(p) ? -(a1 - a2 + (a1 > a2 ? 0 : kTwoPi)) : a2 - a1 + (a2 < a1 ? kTwoPi : 0);
        const double step = sweep / steps;
        API_Coord prev = p.beg;
        for (short i = 1; i <= steps; ++i) {
            const API_Coord next = i == steps ? p.end
                                              : API_Coord{p.centre.x + p.radius * std::cos(a1 + i * step),
                                                          p.centre.y + p.radius * std::sin(a1 + i * step)};
            chords.AddData(PrimPoly{prev, next, true, {0, 0}, {0, 0}, 0}, -1);
            prev = next;
        }
    }
    primPolys = chords;
    coords3D.Reset();
    coords.Reset();
    for (QM_Long k = 0; k < primPolys.count; ++k) {
        const API_Coord b = (*primPolys.handle)[k].beg;
        coords3D.AddData(QM_Coord3DLong{{b.x, b.y, 0}, 0}, -1);
        coords.AddData(QM_CoordLong{b, 0}, -1);
    }
    if (primPolys.count > 0) {
        const API_Coord e = (*primPolys.handle)[primPolys.count - 1].end;
        coords3D.AddData(QM_Coord3DLong{{e.x, e.y, 0}, 0}, -1);
        coords.AddData(QM_CoordLong{e, 0}, -1);
    }
}

bool ObstacleCls::FillAll()
{
    // Both lines come from the polyline: the base line away from the wall, the back line at
    // the thickness toward it, each in the polyline's direction.
    double offset = kBaseOffset;
    QM_List<PrimPoly> base;
    Parallel(leftSide, offset, base, true);
    if (leftSide)
        PrimPolyReverse(base);
    double t = gMain.GetDbl(Entity_Global, kThicknessIndex);
    backPrims.Reset();
    Parallel(!leftSide, t, backPrims, true);
    if (!leftSide)
        PrimPolyReverse(backPrims);
    primPolys = base;
    Causeway();
    if (!HeightsNew(true))
        return false;
    return UpdParallel();
}

void ObstacleCls::Causeway()
{
    auto rebuild = [](QM_List<PrimPoly> const& prims, QM_List<QM_Coord3DLong>& out) {
        out.Reset();
        if (prims.count == 0)
            return;
        const API_Coord first = (*prims.handle)[0].beg;
        out.AddData(QM_Coord3DLong{{first.x, first.y, 0}, 0}, -1);
        for (QM_Long k = 0; k < prims.count; ++k) {
            const PrimPoly& p = (*prims.handle)[k];
            if (!p.isLine)
                out.AddData(QM_Coord3DLong{{p.mid.x, p.mid.y, 0}, 2}, -1);
            out.AddData(QM_Coord3DLong{{p.end.x, p.end.y, 0}, 0}, -1);
        }
    };
    rebuild(primPolys, coords3D);
    rebuild(backPrims, backCoords);
}

bool ObstacleCls::HeightsNew(bool refine)
{
    // A ring round the wall's plan: the base line, the back line backwards, closed.
    QM_List<QM_Coord3DLong> outline;
    for (QM_Long i = 0; i < coords3D.count; ++i)
        outline.AddData((*coords3D.handle)[i], -1);
    for (QM_Long i = backCoords.count - 1; i >= 0; --i)
        outline.AddData((*backCoords.handle)[i], -1);
    if (coords3D.count > 0)
        outline.AddData((*coords3D.handle)[0], -1);
    {
        Mesh heights;
        if (!heights.HeightsPoly2(terrain, outline, minLevel, maxLevel))
            return false;
    }
    const QM_Long nBase = coords3D.count, nBack = backCoords.count;
    for (QM_Long i = 0; i < nBase; ++i)
        (*coords3D.handle)[i].coord.z = (*outline.handle)[i].coord.z;
    if (!refine)
        return true;
    for (QM_Long j = 0; j < nBack; ++j)
        (*backCoords.handle)[j].coord.z = (*outline.handle)[nBase + nBack - 1 - j].coord.z;
    // Opposite vertices share a height, as far as both lines reach.
    const QM_Long shared = std::min(nBase, nBack);
    for (QM_Long j = 0; j < shared; ++j)
        (*backCoords.handle)[j].coord.z = (*coords3D.handle)[j].coord.z;

    Mesh surface;
    if (!surface.FillTriVerts(terrain, outline))
        return false;
    QM_List<API_Coord3D> vertices = surface.vertices;
    CosRemove(vertices);
    QM_List<long> where;
    if (CosLocate(vertices, primPolys, where))
        (void)CosAdd(vertices, coords3D, primPolys, where);
    (void)HeightsNew(false);  // the refined line's heights; a failure here is not reported
    return true;
}

void ObstacleCls::CosRemove(QM_List<API_Coord3D>& v)
{
    for (QM_Long i = 0; i < v.count; ++i) {
        QM_Long j = i + 1;
        while (j < v.count) {
            API_Coord3D& a = (*v.handle)[i];
            const API_Coord3D b = (*v.handle)[j];
            if (std::fabs(a.x - b.x) < kMergeDistance && std::fabs(a.y - b.y) < kMergeDistance) {
                a.z = std::max(a.z, b.z);
                v.DeleteData(j);
            } else {
                ++j;
            }
        }
    }
}

bool ObstacleCls::CosLocate(QM_List<API_Coord3D>& v, QM_List<PrimPoly>& prims, QM_List<long>& where)
{
    where.Reset();
    if (v.count == 0)
        return false;
    bool any = false;
    for (QM_Long i = 0; i < v.count; ++i) {
        const API_Coord p{(*v.handle)[i].x, (*v.handle)[i].y};
        long at = kNowhere;
        for (QM_Long k = 0; k < prims.count && at == kNowhere; ++k) {
            const PrimPoly& s = (*prims.handle)[k];
            if (s.isLine) {
                QM_Segment2D seg;
                seg.beg = s.beg;
                seg.end = s.end;
                if (seg.CoordLieOn(p, kOnLineTolerance))
                    at = long(k);
            } else {
                QM_Arc arc;
                arc.Set(s.beg, s.end, s.centre, s.radius != 0);
                if (arc.IsPointOver(p, kOnLineTolerance))
                    at = long(k);
            }
        }
        where.AddData(at, -1);
        any = any || at != kNowhere;
    }
    return any;
}

bool ObstacleCls::CosAdd(QM_List<API_Coord3D>& v, QM_List<QM_Coord3DLong>& cos, QM_List<PrimPoly>& prims,
                         QM_List<long>& where)
{
    QM_List<PrimPoly> out;
    QM_List<ObstacleHeight> heights;
    for (QM_Long k = 0; k < prims.count; ++k) {
        const PrimPoly p = (*prims.handle)[k];
        if (!p.isLine) {
            heights.AddData(ObstacleHeight{HeightAt(cos, p.beg), HeightAt(cos, p.end), HeightAt(cos, p.mid)}, -1);
            out.AddData(p, -1);
            continue;
        }
        // The vertices on this side that are not its ends already.
        QM_List<ObstacleCos> on;
        for (QM_Long i = 0; i < v.count && i < where.count; ++i) {
            const API_Coord3D c = (*v.handle)[i];
            if ((*where.handle)[i] != long(k) || SamePlace(c, p.beg) || SamePlace(c, p.end))
                continue;
            on.AddData(ObstacleCos{c, std::hypot(c.x - p.beg.x, c.y - p.beg.y)}, -1);
        }
        if (on.count == 0) {
            heights.AddData(ObstacleHeight{HeightAt(cos, p.beg), HeightAt(cos, p.end), 0}, -1);
            out.AddData(p, -1);
            continue;
        }
        QM_List<ObstacleCos>::QuickSort(ObstacleCos::SortByDist, reinterpret_cast<char*>(*on.handle), on.count,
                                        QM_Long(sizeof(ObstacleCos)), nullptr);
        const double length = std::hypot(p.end.x - p.beg.x, p.end.y - p.beg.y);
        on.AddData(ObstacleCos{{p.end.x, p.end.y, HeightAt(cos, p.end)}, length}, -1);
        API_Coord prev = p.beg;
        double prevZ = HeightAt(cos, p.beg);
        for (QM_Long i = 0; i < on.count; ++i) {
            const API_Coord3D c = (*on.handle)[i].c;
            out.AddData(PrimPoly{prev, {c.x, c.y}, true, {0, 0}, {0, 0}, 0}, -1);
            heights.AddData(ObstacleHeight{prevZ, c.z, 0}, -1);
            prev = {c.x, c.y};
            prevZ = c.z;
        }
    }
    cos.Reset();
    for (QM_Long k = 0; k < out.count; ++k) {
        const PrimPoly& p = (*out.handle)[k];
        const ObstacleHeight& h = (*heights.handle)[k];
        cos.AddData(QM_Coord3DLong{{p.beg.x, p.beg.y, h.beg}, 0}, -1);
        if (!p.isLine)
            cos.AddData(QM_Coord3DLong{{p.mid.x, p.mid.y, h.mid}, 2}, -1);
    }
    if (out.count > 0) {
        const PrimPoly& last = (*out.handle)[out.count - 1];
        cos.AddData(QM_Coord3DLong{{last.end.x, last.end.y, (*heights.handle)[out.count - 1].end}, 0}, -1);
    }
    prims = out;
    return true;
}

bool ObstacleCls::UpdParallel()
{
    QM_List<API_Coord3D> opposite;
    UpdParallelCos(opposite);
    UpdParallelSetExisting(opposite);
    QM_List<long> where;
    if (CosLocate(opposite, backPrims, where))
        (void)CosAdd(opposite, backCoords, backPrims, where);
    return true;
}

void ObstacleCls::UpdParallelCos(QM_List<API_Coord3D>& points)
{
    points.Reset();
    // The back line lies the thickness beyond the polyline, the base line short of it: the
    // two lie that much and the base offset apart.
    const double t = gMain.GetDbl(Entity_Global, kThicknessIndex) + kBaseOffset;
    QM_List<double> z;
    for (QM_Long i = 0; i < coords3D.count; ++i)
        if ((*coords3D.handle)[i].status != 2)
            z.AddData((*coords3D.handle)[i].coord.z, -1);
    auto heightOf = [&](QM_Long k) { return z.count == 0 ? 0.0 : (*z.handle)[std::min(k, z.count - 1)]; };
    for (QM_Long k = 0; k < primPolys.count; ++k) {
        const PrimPoly& p = (*primPolys.handle)[k];
        const API_Coord o = OppositeOf(p, p.beg, t, leftSide);
        points.AddData(API_Coord3D{o.x, o.y, heightOf(k)}, -1);
    }
    if (primPolys.count > 0) {
        const PrimPoly& last = (*primPolys.handle)[primPolys.count - 1];
        const API_Coord o = OppositeOf(last, last.end, t, leftSide);
        points.AddData(API_Coord3D{o.x, o.y, heightOf(z.count - 1)}, -1);
    }
}

void ObstacleCls::UpdParallelSetExisting(QM_List<API_Coord3D>& points)
{
    QM_Long i = 0;
    while (i < points.count) {
        const API_Coord3D p = (*points.handle)[i];
        bool found = false;
        for (QM_Long j = 0; j < backCoords.count && !found; ++j) {
            API_Coord3D& b = (*backCoords.handle)[j].coord;
            if (SamePlace(b, {p.x, p.y})) {
                b.z = p.z;
                found = true;
            }
        }
        if (found)
            points.DeleteData(i);
        else
            ++i;
    }
}
