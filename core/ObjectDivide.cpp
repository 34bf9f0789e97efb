// Divide: the area between a terrain's outline and its enlarged bounding rectangle as two
// simple pieces that a library part can take.
#include "ObjectDivide.h"

#include <cfloat>
#include <cmath>

namespace {

// Status codes of the mode-2 point lists.
constexpr QM_Long kPoint = 15;
constexpr QM_Long kCentre = 900;
constexpr QM_Long kArcPoint = 3015;
constexpr QM_Long kEnd = -1;
// An arc's midpoint while the pieces are built.
constexpr QM_Long kMid = 0;

void Add(QM_List<QM_CoordLong>& list, API_Coord const& c, QM_Long status)
{
    list.AddData(QM_CoordLong{c, status}, -1);
}

}  // namespace

Divide::Divide()
{
    Reset();
}

Divide::~Divide()
{
    Reset();
}

void Divide::Reset()
{
    margin = 0;
    box = {DBL_MAX, DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX, -DBL_MAX};
    frame.Reset();
    outline.Reset();
    firstPiece.Reset();
    secondPiece.Reset();
}

bool Divide::ApplyIt(QM_Box3D& newBox, QM_Poly& poly, double newMargin)
{
    margin = newMargin;
    box = newBox;
    outline.Reset();
    frame.Reset();
    firstPiece.Reset();
    secondPiece.Reset();
    // The walks below turn the outline around; they give pieces that do not overlap it only
    // when it runs clockwise.
    QM_Poly clockwise(poly);
    clockwise.SetOrientation(QM_Poly_Clockwise);
    clockwise.GetCoordLongList(outline, 2);

    QM_Long n = outline.count;
    if (n >= 2 && QM_Coincide(At(n - 1).coord, At(n - 2).coord)) {
        outline.DeleteLast();
        --n;
        (*outline.handle)[n - 1].status = kEnd;
    }
    for (QM_Long i = 0; i + 1 < n; ++i)
        if (At(i).status == kCentre)
            (*outline.handle)[i + 1].status = kMid;

    box.xMin -= margin;
    box.yMin -= margin;
    box.xMax += margin;
    box.yMax += margin;
    Add(frame, {box.xMin, box.yMin}, kPoint);
    Add(frame, {box.xMin, box.yMax}, kPoint);
    Add(frame, {box.xMax, box.yMax}, kPoint);
    Add(frame, {box.xMax, box.yMin}, kPoint);
    Add(frame, {box.xMin, box.yMin}, kEnd);
    if (frame.count != 5)
        return false;  // the host refused the memory

    // The connection vertices: the lowest index wins a tie.
    auto nearest = [&](API_Coord const& corner, QM_Long excluded) {
        QM_Long best = -1;
        double bestDist = 0;
        for (QM_Long i = 0; i + 1 < n; ++i) {
            if (i == excluded || At(i).status == kCentre)
                continue;
            const double d = std::hypot(At(i).coord.x - corner.x, At(i).coord.y - corner.y);
            if (best < 0 || d < bestDist) {
                best = i;
                bestDist = d;
            }
        }
        return best;
    };
    QM_Long first = nearest({box.xMin, box.yMin}, -1);
    if (first < 0)
        return false;
    QM_Long second = nearest({box.xMax, box.yMax}, first);
    if (second < 0)
        return false;
    // One point cannot serve both connections (the closing copy stands for the first point).
    if (QM_Coincide(At(first).coord, At(second).coord))
        return false;

    DoClockwise(first, second);
    UpdCode(firstPiece);
    UpdCode(secondPiece);
    return true;
}

void Divide::DoClockwise(QM_Long& first, QM_Long& second)
{
    firstPiece.Reset();
    secondPiece.Reset();
    for (QM_Long c : {0, 1, 2})
        firstPiece.AddData((*frame.handle)[c], -1);
    Walk(firstPiece, second, first);
    for (QM_Long c : {2, 3, 4})
        secondPiece.AddData((*frame.handle)[c], -1);
    Walk(secondPiece, first, second);
}

void Divide::Walk(QM_List<QM_CoordLong>& piece, QM_Long from, QM_Long to)
{
    const QM_Long n = outline.count;
    const bool wrap = to > from;
    // Index n - 1 repeats index 0: a wrapping walk goes from 1 to n - 1, and one that has
    // landed on 0 goes on at n - 2.
    auto before = [&](QM_Long i) { return i == 0 ? n - 2 : (i == 1 && wrap ? n - 1 : i - 1); };
    QM_Long i = from;
    if (At(i).status == kMid) {
        AddPCM(piece, i);
        i = i - 2;
    }
    // The walk visits each outline point at most once.
    for (QM_Long visited = 0; visited < n; ++visited) {
        if (i == to) {
            if (At(i).status == kMid)
                AddCME(piece, i);
            else
                piece.AddData(At(i), -1);
            return;
        }
        piece.AddData(At(i), -1);
        i = before(i);
    }
}

namespace {

struct HalfArc {
    API_Coord centre;
    double radius;
    double sweep;
};

// The arc that the midpoint at m halves: from the point two before it to the point after it,
// around the centre just before it.
HalfArc ArcOfMid(QM_List<QM_CoordLong> const& outline, QM_Long m)
{
    const QM_Long n = outline.count;
    auto at = [&](QM_Long i) { return (*outline.handle)[(i % n + n) % n].coord; };
    QM_Arc arc;
    const API_Coord a = at(m - 2), mid = at(m), b = at(m + 1), c = at(m - 1);
    arc.Set(a, b, mid, nullptr);
    return {c, std::hypot(a.x - c.x, a.y - c.y), arc.endAng - arc.begAng};
}

}  // namespace

void Divide::AddPCM(QM_List<QM_CoordLong>& piece, QM_Long index)
{
    const HalfArc h = ArcOfMid(outline, index);
    const API_Coord m = At(index).coord;
    const double t = std::atan2(m.y - h.centre.y, m.x - h.centre.x) - h.sweep / 4;
    Add(piece, m, kPoint);
    Add(piece, h.centre, kCentre);
    Add(piece, {h.centre.x + h.radius * std::cos(t), h.centre.y + h.radius * std::sin(t)}, kArcPoint);
}

void Divide::AddCME(QM_List<QM_CoordLong>& piece, QM_Long index)
{
    const HalfArc h = ArcOfMid(outline, index);
    const API_Coord b = At(index + 1).coord;
    const double t = std::atan2(b.y - h.centre.y, b.x - h.centre.x) - h.sweep / 4;
    Add(piece, h.centre, kCentre);
    Add(piece, {h.centre.x + h.radius * std::cos(t), h.centre.y + h.radius * std::sin(t)}, kArcPoint);
    Add(piece, At(index).coord, kArcPoint);
}

void Divide::UpdCode(QM_List<QM_CoordLong>& piece)
{
    const QM_Long n = piece.count;
    if (n == 0)
        return;
    QM_CoordLong* p = *piece.handle;
    for (QM_Long i = 0; i < n; ++i)
        if (p[i].status == kEnd)
            p[i].status = kPoint;
    // A backward walk meets an arc's midpoint before its centre.
    for (QM_Long i = 0; i + 1 < n; ++i)
        if (p[i].status == kMid && p[i + 1].status == kCentre) {
            std::swap(p[i].coord, p[i + 1].coord);
            p[i].status = kCentre;
            p[i + 1].status = kMid;
        }
    for (QM_Long i = 0; i < n; ++i) {
        if (p[i].status == kCentre) {
            for (QM_Long k = i + 1; k <= i + 2 && k < n; ++k)
                p[k].status = kArcPoint;
            i += 2;
        } else {
            p[i].status = kPoint;
        }
    }
    QM_CoordLong close = p[0];
    close.status = kEnd;
    piece.AddData(close, -1);
}
