// BaseCls geometry intake: the selected polyline as base-line lists, the selected fill as
// outline lists with slot entries and primitives.
#include "Object.h"

#include "QM_Poly.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Angle tolerance of the direction to an arc's start.
constexpr double kAngleTolerance = 1e-7;
// Status codes of the vertex lists.
constexpr QM_Long kVertex = 0;
constexpr QM_Long kHalfway = 2;
constexpr QM_Long kContourEnd = -1;

template <class T>
QM_Long Count(T** h)
{
    return h ? QM_Long(BMGetHandleSize(reinterpret_cast<GSConstHandle>(h)) / GSSize(sizeof(T))) : 0;
}

// A host polygon read with its memo, its counts bounded by what the handles hold.
struct HostPolygon {
    MemoGuard memo;
    API_Polygon poly{};
    QM_Long nCoords = 0;
    QM_Long nContours = 0;
    QM_Long nArcs = 0;

    API_Coord const& Vertex(QM_Long i) const { return (*memo.memo.coords)[i]; }
    QM_Long ContourEnd(QM_Long c) const { return (*memo.memo.pends)[c]; }
    // The sweep of the arc that starts at vertex i, 0 for a straight side.
    double ArcAt(QM_Long i) const
    {
        for (QM_Long k = 0; k < nArcs; ++k)
            if ((*memo.memo.parcs)[k].begIndex == i)
                return (*memo.memo.parcs)[k].arcAngle;
        return 0;
    }
    bool IsArc(QM_Long i) const
    {
        for (QM_Long k = 0; k < nArcs; ++k)
            if ((*memo.memo.parcs)[k].begIndex == i)
                return true;
        return false;
    }
};

bool ReadPolygon(API_Elem_Head const& head, bool polyline, HostPolygon& out)
{
    API_Element element;
    std::memset(&element, 0, sizeof element);
    element.header.guid = head.guid;
    if (ACAPI_Element_Get(&element) != NoError)
        return false;
    // Only the element's own type has the polygon record read below.
    if (element.header.typeID != (polyline ? API_PolyLineID : API_HatchID))
        return false;
    if (ACAPI_Element_GetMemo(head.guid, &out.memo.memo, APIMemoMask_Polygon) != NoError)
        return false;
    out.poly = polyline ? element.polyLine().poly : element.hatch().poly;
    out.nCoords = std::max<QM_Long>(0, std::min<QM_Long>(out.poly.nCoords, Count(out.memo.memo.coords) - 1));
    out.nContours = std::max<QM_Long>(0, std::min<QM_Long>(out.poly.nSubPolys, Count(out.memo.memo.pends) - 1));
    out.nArcs = std::max<QM_Long>(0, std::min<QM_Long>(out.poly.nArcs, Count(out.memo.memo.parcs)));
    return true;
}

struct ArcSide {
    API_Coord centre;
    double radius;
    API_Coord halfway;
};

ArcSide ArcOf(API_Coord const& p, API_Coord const& q, double sweep)
{
    QM_Arc arc;
    arc.Set(p, q, sweep);
    const double t = QM_Segment2D::AngleRad(arc.origin, p, kAngleTolerance) + sweep * 0.5;
    return {arc.origin, arc.radiusX, {arc.origin.x + arc.radiusX * std::cos(t), arc.origin.y + arc.radiusX * std::sin(t)}};
}

void AddBoth(QM_List<QM_Coord3DLong>& coords3D, QM_List<QM_CoordLong>& coords, API_Coord const& c, QM_Long status)
{
    coords3D.AddData(QM_Coord3DLong{{c.x, c.y, 0}, status}, -1);
    coords.AddData(QM_CoordLong{c, status}, -1);
}

QM_Coord3DLong Point3(API_Coord const& c, QM_Long status)
{
    return {{c.x, c.y, 0}, status};
}

}  // namespace

bool BaseCls::PolyToData()
{
    coords3D.Reset();
    coords.Reset();
    primPolys.Reset();
    closed = false;
    HostPolygon host;
    if (!ReadPolygon(sourceHead, true, host))
        return false;
    if (host.nCoords < 1)
        return true;
    AddBoth(coords3D, coords, host.Vertex(1), kVertex);
    QM_Long points = 1, sides = 0;
    const QM_Long firstEnd = host.nContours >= 1 ? host.ContourEnd(1) : host.nCoords;
    for (QM_Long i = 1; i < host.nCoords; ++i) {
        const API_Coord p = host.Vertex(i), q = host.Vertex(i + 1);
        if (!QM_Coincide(p, q)) {
            if (host.IsArc(i)) {
                const ArcSide a = ArcOf(p, q, host.ArcAt(i));
                AddBoth(coords3D, coords, a.halfway, kHalfway);
                AddBoth(coords3D, coords, q, kVertex);
                points += 2;
                ++sides;
                primPolys.AddData(PrimPoly{p, q, false, a.halfway, a.centre, a.radius}, -1);
            } else {
                AddBoth(coords3D, coords, q, kVertex);
                points += 1;
                ++sides;
                primPolys.AddData(PrimPoly{p, q, true, {0, 0}, {0, 0}, 0}, -1);
            }
        }
        if (i + 1 == firstEnd)
            break;
    }
    // A list the host refused memory for is left short.
    if (coords3D.count != points || coords.count != points || primPolys.count != sides)
        return false;
    const API_Coord3D f = (*coords3D.handle)[0].coord, l = (*coords3D.handle)[coords3D.count - 1].coord;
    closed = QM_Coincide({f.x, f.y}, {l.x, l.y});
    return true;
}

bool BaseCls::HatchToData(bool reverseClockwise, bool withPrims, bool allContours, bool firstFromLast, bool markEnds)
{
    coords3D.Reset();
    coords.Reset();
    primSegs.Reset();
    prims.Reset();
    HostPolygon host;
    if (!ReadPolygon(sourceHead, false, host))
        return false;
    QM_List<Prim> local;
    bool clockwise = false;
    QM_Long contour = 1;
    QM_Long slot = coords.count;
    AddBoth(coords3D, coords, {0, 0}, kVertex);
    for (QM_Long i = 1; i < host.nCoords; ++i) {
        const API_Coord p = host.Vertex(i), q = host.Vertex(i + 1);
        if (!QM_Coincide(p, q)) {
            if (host.IsArc(i)) {
                const ArcSide a = ArcOf(p, q, host.ArcAt(i));
                AddBoth(coords3D, coords, a.halfway, kHalfway);
                AddBoth(coords3D, coords, q, kVertex);
                local.AddData(Prim{Point3(p, 0), Point3(q, 0), Point3(a.halfway, kHalfway), false}, -1);
                primSegs.AddData(PrimSeg{p, q, false}, -1);
            } else {
                AddBoth(coords3D, coords, q, kVertex);
                local.AddData(Prim{Point3(p, 0), Point3(q, 0), QM_Coord3DLong{{0, 0, 0}, 0}, true}, -1);
                primSegs.AddData(PrimSeg{p, q, true}, -1);
            }
        }
        // A contour also ends after a closing side of no length, so that the jump to the next
        // contour is never walked as a side.
        if (contour > host.nContours || i + 1 != host.ContourEnd(contour))
            continue;
        // A list the host refused memory for is left short.
        if (coords3D.count != coords.count || coords.count <= slot)
            return false;
        const QM_Long last = coords.count - 1;
        if (firstFromLast) {
            (*coords3D.handle)[slot] = (*coords3D.handle)[last];
            (*coords.handle)[slot] = (*coords.handle)[last];
        }
        if (markEnds) {
            (*coords3D.handle)[last].status = kContourEnd;
            (*coords.handle)[last].status = kContourEnd;
        }
        if (contour == 1) {
            QM_Poly poly;
            poly.Set(coords, 1);
            clockwise = poly.Area() > 0;
        }
        if (contour == host.nContours || !allContours)
            break;
        ++contour;
        slot = coords.count;
        AddBoth(coords3D, coords, {0, 0}, kVertex);
        ++i;  // from the closing vertex to the next contour's first is no side
    }
    if (reverseClockwise && clockwise) {
        coords3D.Reverse();
        return true;
    }
    if (!withPrims)
        return true;
    if (clockwise) {
        for (QM_Long k = 0; k < local.count; ++k)
            prims.AddData((*local.handle)[k], -1);
    } else {
        for (QM_Long k = local.count - 1; k >= 0; --k) {
            Prim pr = (*local.handle)[k];
            std::swap(pr.beg.coord, pr.end.coord);
            prims.AddData(pr, -1);
        }
    }
    return true;
}
