// Polygons with holes for clipping tests: generators and Boost.Geometry as the reference.
#pragma once
#include "API/APICoords.h"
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

#include <cmath>
#include <random>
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

inline BPolygon ToBoost(const Shape& s)
{
    BPolygon p;
    for (size_t k = 0; k < s.size(); ++k) {
        BPolygon::ring_type ring;
        for (const API_Coord& c : s[k])
            ring.push_back(BPoint(c.x, c.y));
        ring.push_back(BPoint(s[k][0].x, s[k][0].y));
        if (k == 0)
            p.outer() = ring;
        else
            p.inners().push_back(ring);
    }
    bg::correct(p);
    return p;
}

// Reference area of op (0 difference, 1 intersection, 2 exclusive or, 3 union).
inline bool BoostArea(int op, const BPolygon& a, const BPolygon& b, double* area)
{
    BMulti out;
    switch (op) {
    case 0: bg::difference(a, b, out); break;
    case 1: bg::intersection(a, b, out); break;
    case 2: bg::sym_difference(a, b, out); break;
    default: bg::union_(a, b, out); break;
    }
    if (!bg::is_valid(out))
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

}  // namespace kvtest
