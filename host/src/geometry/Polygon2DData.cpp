// The host's plan polygon record: allocation, copy, box, orientation and integrity.
#include "Geometry/Polygon2DData.h"

#include "API/HostErrors.h"
#include "GS/GSMemory.h"
#include "Session.h"
#include "geometry/ArcMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Geometry {

namespace {

// Guards the sizes of the record's arrays against counts computed from bad input.
constexpr Int64 kMaxPolygonEntries = Int64(1) << 26;

// The block is requested with ALLOCATE_CLEAR, and callers rely on the zero fill for slot 0 of the
// 1-based arrays, contourEnds[0] above all. On failure *out is null, so the pointer can still be
// handed to Kill.
template <class T>
bool AllocArray(T** out, Int64 count)
{
    *out = nullptr;
    // Formed in Int64 so that a count within kMaxPolygonEntries cannot wrap before it is compared
    // with the GSSize limit.
    const Int64 bytes = count * Int64(sizeof(T));
    if (count < 0 || bytes > std::numeric_limits<GSSize>::max())
        return false;
    *out = reinterpret_cast<T*>(BMAllocatePtr(GSSize(bytes), ALLOCATE_CLEAR, 0));
    return *out != nullptr;
}

bool AllocBytes(char** out, Int64 bytes)
{
    *out = nullptr;
    if (bytes < 0 || bytes > std::numeric_limits<GSSize>::max())
        return false;
    *out = BMAllocatePtr(GSSize(bytes), ALLOCATE_CLEAR, 0);
    return *out != nullptr;
}

template <class T>
void Kill(T** p)
{
    if (*p) {
        GSPtr raw = reinterpret_cast<GSPtr>(*p);
        // BMKillPtr works on a GSPtr variable, so it gets the local copy; the caller's typed
        // pointer has to be nulled separately, which makes a second Kill on it do nothing.
        BMKillPtr(&raw);
        *p = nullptr;
    }
}

// Needs last > first, because n - 1 is unsigned and would wrap; OrientPolygon2DData gets this from
// the integrity check. With first = 1 and last = 5, n is 4: vertices 2 and 4 trade places while 1,
// 3 and 5 stay.
void ReverseContour(Polygon2DData* poly, UInt32 first, UInt32 last)
{
    // Vertices first..last, last == first repeated: reverse first..last-1 keeping
    // the start vertex, so vertex first stays first and the ring runs backwards.
    const UInt32 n = last - first;  // distinct vertices
    auto swapVertex = [&](UInt32 a, UInt32 b) {
        std::swap(poly->vertices[a], poly->vertices[b]);
        // User data is w bytes per vertex and must travel with its vertex, or it would end up
        // describing another corner.
        const UInt32 w = poly->userDataSize;
        for (char* ud : poly->vertexUserData)
            if (ud && w)
                for (UInt32 k = 0; k < w; ++k)
                    std::swap(ud[a * w + k], ud[b * w + k]);
    };
    for (UInt32 i = 1, j = n - 1; i < j; ++i, --j)
        swapVertex(first + i, first + j);
    // Vertex first + i moved to first + (n - i) (i in 1..n-1); first and last stay.
    auto moved = [&](UInt32 v) -> UInt32 {
        if (v == first || v == last)
            return v == first ? last : first;  // the ring's start is both ends
        return first + (n - (v - first));
    };
    // Arcs refer to vertices by index, so they must follow the swaps. With first = 1 and last = 5,
    // an arc on edge (1, 2) maps to 5 and 4 and is stored as (4, 5); one on (4, 5) becomes (1, 2).
    for (Int32 a = 1; a <= poly->nArcs; ++a) {
        PolyArcRec& arc = poly->arcs[a];
        if (arc.begIndex < first || arc.endIndex > last)
            continue;
        UInt32 nb = moved(arc.begIndex);
        UInt32 ne = moved(arc.endIndex);
        // The edge (b, e) becomes (ne, nb) in the reversed ring.
        UInt32 b = ne, e = nb;
        if (b == last)  // an edge cannot begin at the closing copy
            b = first;
        if (e == first)
            e = last;
        arc.begIndex = b;
        arc.endIndex = e;
        // The same curve walked the other way has the opposite angle sign; without this the bulge
        // would flip to the other side of the chord.
        arc.arcAngle = -arc.arcAngle;
    }
}

// Each edge adds the signed trapezoid between itself and the x axis. For the unit square (0,0),
// (0,1), (1,1), (1,0) the top edge adds 1 and the others 0, so a clockwise ring gives +1. The
// closing copy at `last` supplies the final edge without a wrap-around.
double ContourArea(const Polygon2DData& poly, UInt32 first, UInt32 last)
{
    // Shoelace sum, positive clockwise with y up, arcs followed by their bulge.
    double sum = 0;
    for (UInt32 i = first; i < last; ++i) {
        const API_Coord& a = poly.vertices[i];
        const API_Coord& b = poly.vertices[i + 1];
        sum += (b.x - a.x) * (a.y + b.y) * 0.5;
        const Int32 arc = poly.nArcs > 0 ? FindArc(poly.arcs, UInt32(poly.nArcs + 1), i) : -1;
        if (arc > 0)
            sum -= kvgeom::ArcSegmentArea(a, b, poly.arcs[arc].arcAngle);
    }
    return sum;
}

}  // namespace

// Overwrites the pointers without releasing them, so it is meant for a fresh record. It has to
// come before AllocatePolygon2DData or a copy into the record, since both free whatever the
// pointers name.
void InitPolygon2DData(Polygon2DData* poly, UInt32 userDataSize)
{
    std::memset(poly, 0, sizeof(*poly));
    poly->userDataSize = userDataSize;
}

// Replaces whatever the record held with zeroed arrays for the given counts, keeping the user data
// size it was initialised with. Each array gets one extra element because indices run from 1.
GSErrCode AllocatePolygon2DData(Polygon2DData* poly, Int32 nVertices, Int32 nArcs, Int32 nContours)
{
    if (auto f = kvhost::InjectedFailure("Geometry::AllocatePolygon2DData"))
        return *f;
    if (nVertices < 0 || nArcs < 0 || nContours < 0 || nVertices >= kMaxPolygonEntries ||
        nArcs >= kMaxPolygonEntries || nContours >= kMaxPolygonEntries)
        return APIERR_BADPARS;
    const UInt32 w = poly->userDataSize;
    FreePolygon2DData(poly);
    poly->userDataSize = w;
    // The && chain stops at the first failure; the pointers not reached are still null from the
    // free above, so the cleanup below can release a half-built record.
    bool ok = AllocArray(&poly->vertices, Int64(nVertices) + 1) && AllocArray(&poly->arcs, Int64(nArcs) + 1) &&
              AllocArray(&poly->contourEnds, Int64(nContours) + 1) &&
              AllocBytes(&poly->contourUserData, (Int64(nContours) + 1) * w);
    for (char*& ud : poly->vertexUserData)
        ok = ok && AllocBytes(&ud, (Int64(nVertices) + 1) * w);
    if (!ok) {
        FreePolygon2DData(poly);
        poly->userDataSize = w;
        return ErrMemoryFull;
    }
    poly->nVertices = nVertices;
    poly->nArcs = nArcs;
    poly->nContours = nContours;
    return NoError;
}

// Deep copy with all or nothing effect: the new arrays are built in a local record, and the target
// is freed only once that has succeeded. The target must be initialised, as its old pointers are
// released.
GSErrCode CopyPolygon2DData(Polygon2DData* target, const Polygon2DData& source)
{
    if (auto f = kvhost::InjectedFailure("Geometry::CopyPolygon2DData"))
        return *f;
    // Copying onto itself would otherwise free the very arrays being kept.
    if (target == &source)
        return NoError;
    Polygon2DData copy;
    InitPolygon2DData(&copy, source.userDataSize);
    if (GSErrCode err = AllocatePolygon2DData(&copy, source.nVertices, source.nArcs, source.nContours))
        return err;
    const UInt32 w = source.userDataSize;
    auto copyBytes = [](void* to, const void* from, Int64 bytes) {
        // An array absent in the source is skipped, which leaves the zero-filled block in the
        // copy.
        if (from && bytes > 0)
            std::memcpy(to, from, size_t(bytes));
    };
    copyBytes(copy.vertices, source.vertices, (Int64(source.nVertices) + 1) * Int64(sizeof(API_Coord)));
    copyBytes(copy.arcs, source.arcs, (Int64(source.nArcs) + 1) * Int64(sizeof(PolyArcRec)));
    copyBytes(copy.contourEnds, source.contourEnds, (Int64(source.nContours) + 1) * Int64(sizeof(UInt32)));
    copyBytes(copy.contourUserData, source.contourUserData, (Int64(source.nContours) + 1) * w);
    for (int k = 0; k < 3; ++k)
        copyBytes(copy.vertexUserData[k], source.vertexUserData[k], (Int64(source.nVertices) + 1) * w);
    copy.status = source.status;
    copy.boundBox = source.boundBox;
    // The assignment after this hands over the pointers themselves, so `copy` must not be freed
    // afterwards.
    FreePolygon2DData(target);
    *target = copy;
    return NoError;
}

void FreePolygon2DData(Polygon2DData* poly)
{
    Kill(&poly->vertices);
    Kill(&poly->arcs);
    Kill(&poly->contourEnds);
    Kill(&poly->contourUserData);
    for (char*& ud : poly->vertexUserData)
        Kill(&ud);
    // The user data size survives the wipe so that the record can be allocated again without a new
    // InitPolygon2DData.
    const UInt32 w = poly->userDataSize;
    std::memset(poly, 0, sizeof(*poly));
    poly->userDataSize = w;
}

// Linear search by start vertex. The bound is one past the last arc, since slot 0 is unused; a hit
// is therefore at least 1, and callers test for > 0.
Int32 FindArc(const PolyArcRec* arcs, UInt32 nArcsPlusOne, UInt32 vertexIndex)
{
    if (!arcs)
        return -1;
    for (UInt32 i = 1; i < nArcsPlusOne; ++i)
        if (arcs[i].begIndex == vertexIndex)
            return Int32(i);
    return -1;
}

GSErrCode GetPolygon2DDataBoundBox(const Polygon2DData& poly, Box2DData* box)
{
    if (auto f = kvhost::InjectedFailure("Geometry::GetPolygon2DDataBoundBox"))
        return *f;
    if (poly.nVertices <= 0 || !poly.vertices)
        return APIERR_BADPARS;
    Box2DData b{poly.vertices[1].x, poly.vertices[1].y, poly.vertices[1].x, poly.vertices[1].y};
    for (Int32 i = 2; i <= poly.nVertices; ++i) {
        b.xMin = std::min(b.xMin, poly.vertices[i].x);
        b.yMin = std::min(b.yMin, poly.vertices[i].y);
        b.xMax = std::max(b.xMax, poly.vertices[i].x);
        b.yMax = std::max(b.yMax, poly.vertices[i].y);
    }
    // An arc can bulge past its end vertices, so the box of the corners alone may be too small.
    // The indices are checked first because this method does not run the integrity check, and *box
    // is written only on success.
    for (Int32 a = 1; a <= poly.nArcs; ++a) {
        const PolyArcRec& arc = poly.arcs[a];
        if (arc.begIndex < 1 || arc.endIndex > UInt32(poly.nVertices) || arc.begIndex > UInt32(poly.nVertices))
            return APIERR_BADPARS;
        kvgeom::ExtendBoxByArc(poly.vertices[arc.begIndex], poly.vertices[arc.endIndex], arc.arcAngle, &b.xMin, &b.yMin,
                               &b.xMax, &b.yMax);
    }
    *box = b;
    return NoError;
}

// Makes contour 1 clockwise and the later ones counter-clockwise, reversing those that differ. The
// optional outputs may be null, and an integrity failure returns before anything is changed.
GSErrCode OrientPolygon2DData(Polygon2DData* poly, bool* changed, Int32* nReversed, void*)
{
    if (auto f = kvhost::InjectedFailure("Geometry::OrientPolygon2DData"))
        return *f;
    if (GSErrCode err = CheckPolygon2DDataIntegrity(*poly))
        return err;
    Int32 reversed = 0;
    for (Int32 c = 1; c <= poly->nContours; ++c) {
        const UInt32 first = poly->contourEnds[c - 1] + 1;
        const UInt32 last = poly->contourEnds[c];
        const double area = ContourArea(*poly, first, last);
        const bool clockwise = area > 0;
        // Contour 1 with area -4 gives false != true and is reversed; contour 2 with area -4 gives
        // false != false and stays. Zero area counts as not clockwise.
        if (clockwise != (c == 1)) {
            ReverseContour(poly, first, last);
            ++reversed;
        }
    }
    poly->status |= kPolyOriented;
    if (changed)
        *changed = reversed > 0;
    if (nReversed)
        *nReversed = reversed;
    return NoError;
}

// Checks the layout the other methods index by: contours lie back to back, contour c spans
// contourEnds[c - 1] + 1 to contourEnds[c], and its last vertex repeats its first. An empty
// polygon passes if it has no contours or arcs.
GSErrCode CheckPolygon2DDataIntegrity(const Polygon2DData& poly)
{
    if (poly.nVertices < 0 || poly.nArcs < 0 || poly.nContours < 0)
        return APIERR_BADPARS;
    if (poly.nVertices == 0)
        return poly.nContours == 0 && poly.nArcs == 0 ? NoError : APIERR_BADPARS;
    if (!poly.vertices || !poly.contourEnds || poly.nContours == 0 || (poly.nArcs > 0 && !poly.arcs))
        return APIERR_BADPARS;
    if (poly.contourEnds[0] != 0 || poly.contourEnds[poly.nContours] != UInt32(poly.nVertices))
        return APIERR_BADPARS;
    for (Int32 c = 1; c <= poly.nContours; ++c) {
        const UInt32 first = poly.contourEnds[c - 1] + 1;
        const UInt32 last = poly.contourEnds[c];
        if (last < first + 2)  // a contour needs two vertices and its closing copy
            return APIERR_BADPARS;
        const API_Coord& a = poly.vertices[first];
        const API_Coord& b = poly.vertices[last];
        if (std::fabs(a.x - b.x) > 1e-7 || std::fabs(a.y - b.y) > 1e-7)
            return APIERR_BADPARS;
        // A NaN slips through the closing test above, because comparisons with it are false, so
        // finiteness is tested separately.
        for (UInt32 i = first; i <= last; ++i)
            if (!std::isfinite(poly.vertices[i].x) || !std::isfinite(poly.vertices[i].y))
                return APIERR_BADPARS;
    }
    for (Int32 a = 1; a <= poly.nArcs; ++a) {
        const PolyArcRec& arc = poly.arcs[a];
        if (arc.begIndex < 1 || arc.endIndex != arc.begIndex + 1 || arc.endIndex > UInt32(poly.nVertices) ||
            !std::isfinite(arc.arcAngle))
            return APIERR_BADPARS;
        // With ends 0, 4, 8 an arc from 4 to 5 would join the closing copy of contour 1 to the
        // start of contour 2, although its indices are consecutive.
        for (Int32 c = 1; c <= poly.nContours; ++c)
            if (arc.begIndex == poly.contourEnds[c])  // an arc cannot leave the closing copy
                return APIERR_BADPARS;
    }
    return NoError;
}

}  // namespace Geometry
