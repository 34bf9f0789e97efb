// Polygon regularisation: self-intersecting contours split into simple loops, the
// region rebuilt with Boost.Geometry and handed back as oriented host polygons.
#include "Geometry/Polygon2DData.h"

#include "API/HostErrors.h"
#include "Session.h"
#include "geometry/ArcMath.h"

// Boost.Geometry's envelope code trips GCC's flow analysis; the warning is not ours.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/multi/geometries/multi_polygon.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace Geometry {

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;  // clockwise, closed
using BMulti = bg::model::multi_polygon<BPolygon>;
using Ring = std::vector<API_Coord>;          // open ring

// Turns contour c into an open ring of straight edges, with arcs replaced by chord points.
// Repeated neighbours are dropped by exact comparison, so a degenerate contour may come back with
// fewer than three points.
Ring ContourRing(const Polygon2DData& poly, Int32 c)
{
    Ring ring;
    const UInt32 first = poly.contourEnds[c - 1] + 1;
    const UInt32 last = poly.contourEnds[c];
    ring.push_back(poly.vertices[first]);
    for (UInt32 i = first; i < last; ++i) {
        const Int32 arc = poly.nArcs > 0 ? FindArc(poly.arcs, UInt32(poly.nArcs + 1), i) : -1;
        if (arc > 0)
            kvgeom::ArcChordPoints(poly.vertices[i], poly.vertices[i + 1], poly.arcs[arc].arcAngle, &ring);
        else
            ring.push_back(poly.vertices[i + 1]);
    }
    ring.pop_back();  // the closing copy
    Ring clean;
    for (const API_Coord& p : ring)
        if (clean.empty() || p.x != clean.back().x || p.y != clean.back().y)
            clean.push_back(p);
    // The ring is cyclic, so its end must not equal its start either; the loop above compares
    // neighbours in list order and cannot see that pair.
    while (clean.size() > 1 && clean.front().x == clean.back().x && clean.front().y == clean.back().y)
        clean.pop_back();
    return clean;
}

// bg::correct closes the ring and turns it clockwise, so the direction of the input does not
// matter and the area comes out non-negative.
BPolygon ToBoost(const Ring& ring)
{
    BPolygon p;
    for (const API_Coord& c : ring)
        bg::append(p.outer(), BPoint(c.x, c.y));
    bg::correct(p);
    return p;
}

double Cross(const API_Coord& o, const API_Coord& a, const API_Coord& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// True when `q` lies on edge ab away from its ends (within rounding of the edge), with its
// place along the edge in `t`.
bool OnEdgeInside(const API_Coord& a, const API_Coord& b, const API_Coord& q, double& t)
{
    // Ends are excluded by exact comparison: a shared corner is already a vertex of both edges and
    // needs no cut.
    if ((q.x == a.x && q.y == a.y) || (q.x == b.x && q.y == b.y))
        return false;
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    if (!(len2 > 0))
        return false;
    // Projects q onto the edge's line, with t = 0 at a and t = 1 at b. It is written even when the
    // result is false, so callers may use it only after true.
    t = ((q.x - a.x) * dx + (q.y - a.y) * dy) / len2;
    if (!(t > 0 && t < 1))
        return false;
    const double scale = std::max({1.0, std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y)});
    // Cross divided by the edge length is the distance of q from the line, so this allows a
    // distance of 1e-12 times the largest coordinate, taken as at least 1. With coordinates up to
    // 1000 that is 1e-9.
    return std::fabs(Cross(a, b, q)) <= 1e-12 * scale * std::sqrt(len2);
}

// Splits a ring at its self-crossings and where it touches or runs back along itself into
// loops that do not cross themselves.
std::vector<Ring> SplitSelfCrossings(const Ring& ring)
{
    const size_t n = ring.size();
    struct Cut {
        double t;
        API_Coord p;
    };
    // cuts[i] gathers the points to insert on the edge from ring[i] to the next corner; t fixes
    // their order along it.
    std::vector<std::vector<Cut>> cuts(n);
    // Edges sorted by their lowest x so that each edge is tested only against
    // the edges whose x range overlaps its own.
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    auto lowX = [&](size_t e) { return std::min(ring[e].x, ring[(e + 1) % n].x); };
    auto highX = [&](size_t e) { return std::max(ring[e].x, ring[(e + 1) % n].x); };
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return lowX(a) < lowX(b); });
    for (size_t oi = 0; oi < n; ++oi) {
        const size_t i = order[oi];
        // Later edges in `order` start no further left, so the first one beginning beyond highX(i)
        // ends the search for edge i.
        for (size_t oj = oi + 1; oj < n && lowX(order[oj]) <= highX(i); ++oj) {
            const size_t j = order[oj];
            const API_Coord &a = ring[i], &b = ring[(i + 1) % n], &c = ring[j], &d = ring[(j + 1) % n];
            // A corner on the other edge: where the ring touches itself or runs back along
            // itself. The loop between the two visits of the corner is split off there.
            for (const API_Coord* q : {&c, &d})
                if (double t = 0; OnEdgeInside(a, b, *q, t))
                    cuts[i].push_back({t, *q});
            for (const API_Coord* q : {&a, &b})
                if (double t = 0; OnEdgeInside(c, d, *q, t))
                    cuts[j].push_back({t, *q});
            // Neighbouring edges meet at their common corner, which is no crossing. They still go
            // through the corner tests above, because one may run back along the other.
            if ((i + 1) % n == j || (j + 1) % n == i)
                continue;
            const double d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
            // Strict signs accept proper crossings only: each edge must have its ends on opposite
            // sides of the other. Touching cases were left to the corner tests.
            if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) {
                // d1 and d2 are proportional to the signed distances of a and b from line cd. For
                // (0,0)-(2,2) against (0,2)-(2,0) they are -4 and 4, so t = -4 / -8 = 0.5 and p is
                // (1,1).
                const double t = d1 / (d1 - d2);
                const double u = d3 / (d3 - d4);
                const API_Coord p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
                cuts[i].push_back({t, p});
                // Both edges receive the identical p. Computing it again from u could differ in
                // the last bit, and the exact lookup in `where` would then miss the second visit.
                cuts[j].push_back({u, p});
            }
        }
    }
    Ring walk;
    for (size_t i = 0; i < n; ++i) {
        walk.push_back(ring[i]);
        std::sort(cuts[i].begin(), cuts[i].end(), [](const Cut& x, const Cut& y) { return x.t < y.t; });
        for (const Cut& c : cuts[i])
            walk.push_back(c.p);
    }
    walk.push_back(ring[0]);
    std::vector<Ring> loops;
    Ring stack;
    // Maps each point now on the stack to its position there; a hit means the walk has returned to
    // it and closed a loop.
    std::map<std::pair<double, double>, size_t> where;
    for (const API_Coord& p : walk) {
        auto key = std::make_pair(p.x, p.y);
        auto it = where.find(key);
        if (it == where.end()) {
            where[key] = stack.size();
            stack.push_back(p);
            continue;
        }
        // For the walk (0,0), (1,1), (2,2), (2,0), (1,1), (0,2), (0,0) the second (1,1) splits off
        // (1,1), (2,2), (2,0). The stack shrinks to (0,0), (1,1) and goes on to form the second
        // loop.
        Ring loop(stack.begin() + std::ptrdiff_t(it->second), stack.end());
        // Points split off leave the map too, or a later visit would point past the shortened
        // stack. The shared corner stays in both.
        for (size_t k = it->second + 1; k < stack.size(); ++k)
            where.erase(std::make_pair(stack[k].x, stack[k].y));
        stack.resize(it->second + 1);
        // The same corner cut in twice gives a loop of one point, and a stretch run out and back
        // gives one of two; neither encloses area.
        if (loop.size() >= 3)
            loops.push_back(std::move(loop));
    }
    return loops;
}

// Writes one Boost polygon as a host record, outer ring first and holes after it. The record has
// no arcs, since the rings were flattened, and its user data stays zeroed. On failure nothing is
// left for the caller to free.
GSErrCode FromBoost(const BPolygon& bp, Polygon2DData* out)
{
    std::vector<Ring> rings;
    auto take = [&](const auto& r) {
        Ring ring;
        for (const BPoint& p : r)
            ring.push_back({p.x(), p.y()});
        if (ring.size() > 1)
            ring.pop_back();  // Boost repeats the first point
        rings.push_back(std::move(ring));
    };
    take(bp.outer());
    for (const auto& h : bp.inners())
        take(h);
    // Each ring takes one more vertex for its closing copy: an outer ring of 4 and a hole of 3
    // need 5 + 4 = 9, with contourEnds 0, 5, 9.
    Int32 nv = 0;
    for (const Ring& r : rings)
        nv += Int32(r.size()) + 1;
    InitPolygon2DData(out, 8);
    if (GSErrCode err = AllocatePolygon2DData(out, nv, 0, Int32(rings.size())))
        return err;
    Int32 v = 0;
    for (size_t c = 0; c < rings.size(); ++c) {
        for (const API_Coord& p : rings[c])
            out->vertices[++v] = p;
        out->vertices[++v] = rings[c][0];
        out->contourEnds[c + 1] = UInt32(v);
    }
    if (GSErrCode err = GetPolygon2DDataBoundBox(*out, &out->boundBox)) {
        FreePolygon2DData(out);
        return err;
    }
    out->status |= kPolyBoxValid;
    // Runs after the vertices and ends are filled in, as it checks them first. Reversing a ring
    // moves no point, so the box computed above stays valid.
    if (GSErrCode err = OrientPolygon2DData(out, nullptr, nullptr, nullptr)) {
        FreePolygon2DData(out);
        return err;
    }
    return NoError;
}

}  // namespace

// Results are pushed once they are complete, so an error code from building a piece leaves
// `result` as it was. An empty polygon succeeds and adds nothing; a region may also yield several
// polygons.
GSErrCode RegularizePolygon2DData(const void*, const Polygon2DData& poly, GS::VAArray<Polygon2DData>* result, bool,
                                  Int32 holeHandling)
{
    if (auto f = kvhost::InjectedFailure("Geometry::RegularizePolygon2DData"))
        return *f;
    if (!result || holeHandling < 0 || holeHandling > 2)
        return APIERR_BADPARS;
    if (GSErrCode err = CheckPolygon2DDataIntegrity(poly))
        return err;
    if (poly.nContours == 0)
        return NoError;
    // Contour 1 is the outer one; with DropHoles the rest are never read into rings.
    const Int32 nContours = holeHandling == Int32(HoleHandling::DropHoles) ? 1 : poly.nContours;
    std::vector<Ring> rings;
    for (Int32 c = 1; c <= nContours; ++c)
        rings.push_back(ContourRing(poly, c));
    try {
        // Already regular: handed back unchanged (arcs kept), only oriented.
        BPolygon given = ToBoost(rings[0]);
        for (size_t c = 1; c < rings.size(); ++c) {
            BPolygon h = ToBoost(rings[c]);
            // ToBoost returns clockwise rings, while holes in this polygon type run
            // counter-clockwise, hence the reversed iterators.
            given.inners().push_back(BPolygon::ring_type(h.outer().rbegin(), h.outer().rend()));
        }
        bg::correct(given);
        const bool simple = std::all_of(rings.begin(), rings.end(), [](const Ring& r) {
            return SplitSelfCrossings(r).size() == 1;
        });
        // is_valid tests the contours together, for instance a hole reaching outside the outer
        // ring, which the ring-by-ring split cannot detect.
        if (rings[0].size() >= 3 && simple && bg::is_valid(given) && bg::area(given) > 0) {
            Polygon2DData copy;
            InitPolygon2DData(&copy, poly.userDataSize);
            if (GSErrCode err = CopyPolygon2DData(&copy, poly))
                return err;
            if (nContours < poly.nContours) {
                // Contour 1 occupies the first vertices, so lowering the counts is enough to cut
                // off the holes; the arrays keep their size.
                copy.nContours = 1;
                copy.nVertices = Int32(copy.contourEnds[1]);
                Int32 kept = 0;
                for (Int32 a = 1; a <= copy.nArcs; ++a)
                    if (copy.arcs[a].endIndex <= UInt32(copy.nVertices))
                        copy.arcs[++kept] = copy.arcs[a];
                copy.nArcs = kept;
            }
            if (GSErrCode err = OrientPolygon2DData(&copy, nullptr, nullptr, nullptr)) {
                FreePolygon2DData(&copy);
                return err;
            }
            if (GSErrCode err = GetPolygon2DDataBoundBox(copy, &copy.boundBox)) {
                FreePolygon2DData(&copy);
                return err;
            }
            copy.status |= kPolyBoxValid;
            result->Push(copy);
            return NoError;
        }
        // Even-odd rule over all simple loops: the exclusive or of their areas.
        BMulti region;
        // A 4 by 4 square with a 2 by 2 contour inside gives 16 - 4 = 12 whichever way the
        // contours run; a further contour inside the hole would be filled again.
        for (const Ring& r : rings) {
            for (const Ring& loop : SplitSelfCrossings(r)) {
                BPolygon p = ToBoost(loop);
                if (!(bg::area(p) > 0))
                    continue;
                // The difference reads `region` while writing its output, so it needs a separate
                // target.
                BMulti next;
                bg::sym_difference(region, p, next);
                region = std::move(next);
            }
        }
        std::vector<Polygon2DData> made;
        for (const BPolygon& bp : region) {
            Polygon2DData out;
            if (GSErrCode err = FromBoost(bp, &out)) {
                // Pieces already built own their arrays and have not reached `result`, so they are
                // released here.
                for (Polygon2DData& m : made)
                    FreePolygon2DData(&m);
                return err;
            }
            made.push_back(out);
        }
        for (const Polygon2DData& m : made)
            result->Push(m);
        return NoError;
    } catch (...) {
        return APIERR_GENERAL;
    }
}

}  // namespace Geometry
