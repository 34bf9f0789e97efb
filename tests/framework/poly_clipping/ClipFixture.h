// Polygons with holes for clipping tests: generators and Boost.Geometry as the reference.
#pragma once
#include "API/APICoords.h"
#include "ClipValidity.h"
#include "QM_Poly.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// Exact double coordinates: no rescaling to integers, whose rounding (about 1e-8
// of the extent) would hide differences at the 1e-9 level.
#define BOOST_GEOMETRY_NO_ROBUSTNESS
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#pragma GCC diagnostic pop

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <random>
#include <string>
#include <vector>

namespace kvtest {

using Ring = std::vector<API_Coord>;  // open, first vertex not repeated
using Shape = std::vector<Ring>;      // outer first, then holes

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;
using BMulti = bg::model::multi_polygon<BPolygon>;

inline double RingArea(const Ring& r)  // counter-clockwise positive
{
    double a = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        const API_Coord &p = r[i], &q = r[(i + 1) % r.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

// Signed area of the rings (counter-clockwise positive) measured from `origin`:
// at survey coordinates the products of absolute coordinates would round away
// the area itself.
inline double NetArea(const std::vector<Ring>& rings, API_Coord origin)
{
    double a = 0;
    for (const Ring& r : rings)
        for (size_t i = 0; i < r.size(); ++i) {
            const API_Coord &p = r[i], &q = r[(i + 1) % r.size()];
            a += (p.x - origin.x) * (q.y - origin.y) - (q.x - origin.x) * (p.y - origin.y);
        }
    return a / 2;
}

// Even-odd membership over all rings (for points away from every edge).
inline bool InsideEvenOdd(const std::vector<Ring>& rings, API_Coord p)
{
    bool inside = false;
    for (const Ring& r : rings)
        for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
            const API_Coord &a = r[i], &b = r[j];
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
    return inside;
}

inline double DistanceToRings(const std::vector<Ring>& rings, API_Coord p)
{
    double best = INFINITY;
    for (const Ring& r : rings)
        for (size_t i = 0; i < r.size(); ++i) {
            const API_Coord &a = r[i], &b = r[(i + 1) % r.size()];
            const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
            double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
            t = t < 0 ? 0 : (t > 1 ? 1 : t);
            best = std::min(best, std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y));
        }
    return best;
}

inline bool InResult(int op, bool inSubject, bool inClip)
{
    switch (op) {
    case 0: return inSubject && !inClip;
    case 1: return inSubject && inClip;
    case 2: return inSubject != inClip;
    default: return inSubject || inClip;
    }
}

// The shape moved by -origin, as Boost.Geometry's polygon: the reference then
// works on small coordinates (a translation between values of one binade is exact).
inline BPolygon ToBoost(const Shape& s, API_Coord origin = {0, 0})
{
    BPolygon p;
    for (size_t k = 0; k < s.size(); ++k) {
        BPolygon::ring_type ring;
        for (const API_Coord& c : s[k])
            ring.push_back(BPoint(c.x - origin.x, c.y - origin.y));
        ring.push_back(BPoint(s[k][0].x - origin.x, s[k][0].y - origin.y));
        if (k == 0)
            p.outer() = ring;
        else
            p.inners().push_back(ring);
    }
    bg::correct(p);
    return p;
}

// Reference area of op (0 difference, 1 intersection, 2 exclusive or, 3 union);
// false when the reference fails, or gives an invalid result and `valid` is asked for.
inline bool BoostArea(int op, const BPolygon& a, const BPolygon& b, double* area, bool valid = true)
{
    BMulti out;
    try {
        switch (op) {
        case 0: bg::difference(a, b, out); break;
        case 1: bg::intersection(a, b, out); break;
        case 2: bg::sym_difference(a, b, out); break;
        default: bg::union_(a, b, out); break;
        }
    } catch (const std::exception&) {
        return false;
    }
    if (valid && !bg::is_valid(out))
        return false;
    *area = bg::area(out);
    return true;
}

// Star-shaped simple polygon of n vertices around (cx, cy), radii in [r0, r1].
inline Ring Star(std::mt19937_64& rng, int n, double cx, double cy, double r0, double r1, bool grid = false)
{
    std::uniform_real_distribution<double> rad(r0, r1), jitter(0.1, 0.9);
    Ring r;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * (i + jitter(rng)) / n;
        const double d = rad(rng);
        API_Coord c{cx + d * std::cos(a), cy + d * std::sin(a)};
        if (grid) {
            c.x = std::round(c.x);
            c.y = std::round(c.y);
            if (!r.empty() && c.x == r.back().x && c.y == r.back().y)
                continue;
        }
        r.push_back(c);
    }
    return r;
}

inline Ring Rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// The shape as the add-on's polygon with holes, each ring closed.
inline QM_HPoly ToHPoly(const Shape& s)
{
    QM_HPoly h;
    h.Reset();
    for (const Ring& r : s) {
        QM_List<API_Coord> l;
        for (const API_Coord& c : r)
            l.AddData(c, -1);
        h.AddData(QM_Poly(l, true), -1);
    }
    return h;
}

// The add-on's result of op: every polygon as its rings, outer first; false when refused.
inline bool OurResult(int op, const Shape& a, const Shape& b, std::vector<Shape>* result)
{
    QM_List<QM_HPoly> out;
    const bool done = ToHPoly(a).Clipping(QM_Poly_Clipping(op), ToHPoly(b), out);
    result->clear();
    for (QM_Long i = 0; i < out.count; ++i) {
        const QM_HPoly& h = (*out.handle)[i];
        Shape s;
        for (QM_Long k = 0; k < h.count; ++k) {
            Ring r;
            for (QM_Long v = 0; v < h.Contour(k).VertexCount(); ++v)
                r.push_back(h.Contour(k).Vertex(v));
            s.push_back(r);
        }
        result->push_back(s);
    }
    return done;
}

inline std::vector<Ring> AllRings(const std::vector<Shape>& polygons)
{
    std::vector<Ring> rings;
    for (const Shape& s : polygons)
        rings.insert(rings.end(), s.begin(), s.end());
    return rings;
}

inline double Perimeter(const Shape& s)
{
    double p = 0;
    for (const Ring& r : s)
        for (size_t i = 0; i < r.size(); ++i)
            p += std::hypot(r[(i + 1) % r.size()].x - r[i].x, r[(i + 1) % r.size()].y - r[i].y);
    return p;
}

inline double MaxAbsCoordinate(const Shape& s)
{
    double m = 0;
    for (const Ring& r : s)
        for (const API_Coord& c : r)
            m = std::max({m, std::fabs(c.x), std::fabs(c.y)});
    return m;
}

// The area of each operation's result straight from the even-odd rule: the
// plane is cut into horizontal strips at every vertex and crossing height; inside
// a strip no edges cross, so the length inside the result varies linearly and its
// value at mid-height times the strip's height is the strip's area. Independent
// of any topology; measured from `origin`. Quadratic in the edges: for small shapes.
inline std::array<double, 4> EvenOddAreas(const Shape& a, const Shape& b, API_Coord origin)
{
    struct Edge {
        double x0, y0, x1, y1;
        int operand;  // 0 subject, 1 clip
    };
    std::vector<Edge> edges;
    std::vector<double> ys;
    for (int o = 0; o < 2; ++o)
        for (const Ring& r : o == 0 ? a : b)
            for (size_t i = 0; i < r.size(); ++i) {
                const API_Coord &p = r[i], &q = r[(i + 1) % r.size()];
                Edge e{p.x - origin.x, p.y - origin.y, q.x - origin.x, q.y - origin.y, o};
                ys.push_back(e.y0);
                if (e.y0 != e.y1)
                    edges.push_back(e);
            }
    for (size_t i = 0; i < edges.size(); ++i)
        for (size_t j = i + 1; j < edges.size(); ++j) {
            const Edge &e = edges[i], &f = edges[j];
            const double dx = e.x1 - e.x0, dy = e.y1 - e.y0, gx = f.x1 - f.x0, gy = f.y1 - f.y0;
            const double d = dx * gy - dy * gx;
            if (d == 0)
                continue;
            const double t = ((f.x0 - e.x0) * gy - (f.y0 - e.y0) * gx) / d;
            const double u = ((f.x0 - e.x0) * dy - (f.y0 - e.y0) * dx) / d;
            if (t > 0 && t < 1 && u > 0 && u < 1)
                ys.push_back(e.y0 + t * dy);
        }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::array<double, 4> area{0, 0, 0, 0};
    std::vector<std::pair<double, int>> xs;
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        const double y = (ys[k] + ys[k + 1]) / 2, h = ys[k + 1] - ys[k];
        xs.clear();
        for (const Edge& e : edges)
            if ((e.y0 < y) != (e.y1 < y))
                xs.push_back({e.x0 + (y - e.y0) / (e.y1 - e.y0) * (e.x1 - e.x0), e.operand});
        std::sort(xs.begin(), xs.end());
        bool in[2] = {false, false};
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            in[xs[i].second] = !in[xs[i].second];
            const double w = xs[i + 1].first - xs[i].first;
            for (int op = 0; op < 4; ++op)
                if (InResult(op, in[0], in[1]))
                    area[size_t(op)] += w * h;
        }
    }
    return area;
}

// Where to measure from: the subject's first vertex at survey magnitudes (the
// translation is exact there), else the origin.
inline API_Coord Origin(const Shape& a)
{
    const API_Coord& p = a[0][0];
    return std::max(std::fabs(p.x), std::fabs(p.y)) > 1e4 ? p : API_Coord{0, 0};
}

// A pair from a report, with the even-odd area of its result.
struct ClipExample {
    const char* name;
    int op;
    Ring subject, clip;
    double area;
    bool boostIsRight;  // Boost.Geometry (exact coordinates, no rescaling) finds that area
};

// What a comparison of one operation found.
struct Check {
    bool refused = false;
    double ours = 0, reference = 0, tolerance = 0;  // the reference from the even-odd rule
    bool boostValid = false;  // Boost.Geometry gave a result, of area `boost`
    double boost = 0;
    int samples = 0, wrongSamples = 0;
    API_Coord wrongAt{0, 0};
    int holesOutside = 0;  // holes with a vertex outside their outer ring
    std::string invalid;   // why the result is no valid set of polygons, by exact tests
};

// Our result of op on (a, b) against the even-odd area (given, when already
// computed, as EvenOddAreas(a, b, Origin(a))) and the even-odd membership of
// sample points in both operands. The area may differ
// by 1e-9 of the larger area, or by the rounding of the crossing points at the
// operands' magnitude; sample points that close to an edge are not judged.
inline Check Compare(int op, const Shape& a, const Shape& b, std::mt19937_64& rng, int samples, bool withBoost = false,
                     const std::array<double, 4>* evenOddAreas = nullptr)
{
    Check c;
    std::vector<Shape> result;
    if (!OurResult(op, a, b, &result)) {
        c.refused = true;
        return c;
    }
    c.invalid = InvalidRings(result);
    const API_Coord origin = Origin(a);
    const std::vector<Ring> rings = AllRings(result);
    c.ours = NetArea(rings, origin);
    c.reference = (evenOddAreas ? *evenOddAreas : EvenOddAreas(a, b, origin))[size_t(op)];
    if (withBoost) {
        const BPolygon ba = ToBoost(a, origin), bb = ToBoost(b, origin);
        c.boostValid = BoostArea(op, ba, bb, &c.boost, false);
    }
    const double ulp = std::nextafter(std::max(MaxAbsCoordinate(a), MaxAbsCoordinate(b)), INFINITY) -
                       std::max(MaxAbsCoordinate(a), MaxAbsCoordinate(b));
    const double scale = std::max({std::fabs(c.reference), std::fabs(NetArea(a, origin)), std::fabs(NetArea(b, origin))});
    c.tolerance = std::max(1e-9 * scale, 8 * ulp * (Perimeter(a) + Perimeter(b)));

    double xMin = INFINITY, yMin = INFINITY, xMax = -INFINITY, yMax = -INFINITY;
    for (const Shape* s : {&a, &b})
        for (const Ring& r : *s)
            for (const API_Coord& p : r) {
                xMin = std::min(xMin, p.x);
                yMin = std::min(yMin, p.y);
                xMax = std::max(xMax, p.x);
                yMax = std::max(yMax, p.y);
            }
    const double extent = std::max(xMax - xMin, yMax - yMin);
    const double margin = std::max(1e-9 * extent, 64 * ulp);
    std::uniform_real_distribution<double> ux(xMin, xMax), uy(yMin, yMax);
    for (int i = 0; i < samples; ++i) {
        const API_Coord p{ux(rng), uy(rng)};
        if (DistanceToRings(a, p) <= margin || DistanceToRings(b, p) <= margin || DistanceToRings(rings, p) <= margin)
            continue;
        ++c.samples;
        if (InsideEvenOdd(rings, p) != InResult(op, InsideEvenOdd(a, p), InsideEvenOdd(b, p))) {
            ++c.wrongSamples;
            c.wrongAt = p;
        }
    }
    for (const Shape& s : result)
        for (size_t k = 1; k < s.size(); ++k)
            for (const API_Coord& p : s[k])
                if (!InsideEvenOdd({s[0]}, p) && DistanceToRings({s[0]}, p) > margin) {
                    ++c.holesOutside;
                    break;
                }
    return c;
}

}  // namespace kvtest
