// Clipping two polygons (all four operations): ours against Boost.Geometry, on
// four families at 10^3 and 10^4 vertices per polygon, and on polygons with
// thousands of holes from 9k to 74k vertices. The machine's speed
// drifts and other work only ever slows a run down, so the measurements take
// turns over several rounds and each figure is the fastest round.
#include "QM_Poly_ClippingCore.h"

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
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;
using BMulti = bg::model::multi_polygon<BPolygon>;
using Ring = std::vector<API_Coord>;

// Star-shaped simple polygon: n sorted random angles, radii following two random
// waves plus noise of amplitude `noise` times the mean vertex spacing. With noise
// near 1 the outline is rough at the scale of its vertices; with noise in the
// hundreds at 10^4 vertices every horizontal line crosses it hundreds of times.
Ring RandomPolygon(std::mt19937_64& rng, int n, double cx, double cy, double radius, double noise)
{
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<double> angles(static_cast<size_t>(n));
    for (double& a : angles)
        a = 2 * M_PI * u(rng);
    std::sort(angles.begin(), angles.end());
    Ring r;
    const double phase1 = 2 * M_PI * u(rng), phase2 = 2 * M_PI * u(rng);
    for (double a : angles) {
        const double rad = 1 + 0.25 * std::sin(3 * a + phase1) + 0.1 * std::sin(17 * a + phase2) +
                           noise * (2 * M_PI / n) * (u(rng) - 0.5);
        r.push_back({cx + radius * rad * std::cos(a), cy + radius * rad * std::sin(a)});
    }
    return r;
}

// A histogram on the integer lattice with about n vertices: columns on a base
// line whose heights take a random walk that mostly stays level, so long runs
// of collinear vertices lie along the tops; two such polygons share the base
// line and the column sides.
Ring Histogram(std::mt19937_64& rng, int n, int x0)
{
    const int columns = n / 2 - 1;
    std::uniform_int_distribution<int> step(-2, 2);
    std::vector<int> h(static_cast<size_t>(columns));
    int level = 20;
    for (int& v : h) {
        const int s = step(rng);
        level = std::clamp(level + (std::abs(s) == 2 ? s / 2 : 0), 1, 40);
        v = level;
    }
    Ring r{{double(x0), 0}, {double(x0 + columns), 0}};
    for (int i = columns - 1; i >= 0; --i) {
        r.push_back({double(x0 + i + 1), double(h[size_t(i)])});
        r.push_back({double(x0 + i), double(h[size_t(i)])});
    }
    return r;
}

// A smooth site outline: n vertices about evenly spaced along two waves around
// (cx, cy) (angles jittered by a third of the spacing), with noise of a fifth of
// the spacing across the outline, as a surveyed boundary has.
Ring SmoothOutline(std::mt19937_64& rng, int n, double cx, double cy, double radius)
{
    std::uniform_real_distribution<double> u(0, 1);
    const double phase1 = 2 * M_PI * u(rng), phase2 = 2 * M_PI * u(rng), step = 2 * M_PI / n;
    Ring r;
    for (int i = 0; i < n; ++i) {
        const double a = step * (i + (u(rng) - 0.5) / 3);
        const double rad = 1 + 0.25 * std::sin(3 * a + phase1) + 0.1 * std::sin(17 * a + phase2) + 0.2 * step * (u(rng) - 0.5);
        r.push_back({cx + radius * rad * std::cos(a), cy + radius * rad * std::sin(a)});
    }
    return r;
}

using Shape = std::vector<Ring>;  // outer ring first, then the holes

// A square field with a grid of g x g holes, octagons of jittered radius turned
// clockwise; the clip polygon's field is moved by a fraction of a cell, so that
// every hole meets a few of the other polygon's holes.
Shape HoledField(std::mt19937_64& rng, int g, double shift)
{
    std::uniform_real_distribution<double> u(0, 1);
    const double cell = 1.0;
    Shape s{{{shift, shift}, {shift + g * cell, shift}, {shift + g * cell, shift + g * cell}, {shift, shift + g * cell}}};
    for (int i = 0; i < g; ++i)
        for (int j = 0; j < g; ++j) {
            const double cx = shift + (i + 0.5) * cell, cy = shift + (j + 0.5) * cell, phase = u(rng);
            Ring hole;
            for (int k = 8; k > 0; --k) {  // clockwise
                const double a = 2 * M_PI * (k + 0.3 * phase) / 8, r = cell * (0.3 + 0.1 * u(rng));
                hole.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
            }
            s.push_back(hole);
        }
    return s;
}

qm_clipping::InputContour Contour(const Ring& r)
{
    qm_clipping::InputContour c;
    c.pts = r.data();
    c.n = r.size();
    c.properClosed = true;
    c.xMin = c.yMin = 1e300;
    c.xMax = c.yMax = -1e300;
    for (const API_Coord& p : r) {
        c.xMin = std::min(c.xMin, p.x);
        c.yMin = std::min(c.yMin, p.y);
        c.xMax = std::max(c.xMax, p.x);
        c.yMax = std::max(c.yMax, p.y);
    }
    return c;
}

BPolygon ToBoost(const Shape& s)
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

std::vector<qm_clipping::InputContour> Contours(const Shape& s)
{
    std::vector<qm_clipping::InputContour> out;
    for (const Ring& r : s)
        out.push_back(Contour(r));
    return out;
}

size_t Vertices(const Shape& s)
{
    size_t n = 0;
    for (const Ring& r : s)
        n += r.size();
    return n;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

struct Case {
    std::string family;
    int n;
    Shape a, b;
    std::vector<qm_clipping::InputContour> ca, cb;
    BPolygon ba, bb;
    double ours[4], boost[4];  // fastest times
    double oursArea[4], boostArea[4];
};

// The case's operands in both forms, no time measured yet.
void Prepare(Case& c)
{
    c.ca = Contours(c.a);
    c.cb = Contours(c.b);
    c.ba = ToBoost(c.a);
    c.bb = ToBoost(c.b);
    std::fill(std::begin(c.ours), std::end(c.ours), 1e300);
    std::fill(std::begin(c.boost), std::end(c.boost), 1e300);
}

// Net area measured from the first vertex of the subject (exact at survey magnitudes).
double OurArea(const std::vector<qm_clipping::OutputPolygon>& out, API_Coord o)
{
    double s = 0;
    for (const auto& poly : out)
        for (const Ring& r : poly.rings)
            for (size_t i = 0; i < r.size(); ++i) {
                const API_Coord &p = r[i], &q = r[(i + 1) % r.size()];
                s += (p.x - o.x) * (q.y - o.y) - (q.x - o.x) * (p.y - o.y);
            }
    return s / 2;
}

double BoostArea(const BMulti& m, API_Coord o)
{
    double s = 0;
    auto ring = [&](const BPolygon::ring_type& r) {
        for (size_t i = 0; i + 1 < r.size(); ++i)
            s += (r[i].x() - o.x) * (r[i + 1].y() - o.y) - (r[i + 1].x() - o.x) * (r[i].y() - o.y);
    };
    for (const BPolygon& p : m) {
        ring(p.outer());
        for (const auto& h : p.inners())
            ring(h);
    }
    return std::fabs(s / 2);
}

// One timed run of each operation, ours and (when asked) the reference,
// keeping the fastest.
void Round(Case& c, std::vector<qm_clipping::OutputPolygon>& out, BMulti& bout, bool reference)
{
    for (int op = 0; op < 4; ++op) {
        out.clear();  // as the reference's result, emptied before the clock starts
        auto t0 = std::chrono::steady_clock::now();
        if (qm_clipping::Clip(QM_Poly_Clipping(op), c.ca, c.cb, &out) != qm_clipping::ClipStatus::kDone)
            std::printf("%s n=%d: operation %d refused\n", c.family.c_str(), c.n, op);
        auto t1 = std::chrono::steady_clock::now();
        c.ours[op] = std::min(c.ours[op], Seconds(t0, t1));
        c.oursArea[op] = OurArea(out, c.a[0][0]);
        if (!reference)
            continue;
        bout.clear();
        t0 = std::chrono::steady_clock::now();
        switch (op) {
        case 0: bg::difference(c.ba, c.bb, bout); break;
        case 1: bg::intersection(c.ba, c.bb, bout); break;
        case 2: bg::sym_difference(c.ba, c.bb, bout); break;
        default: bg::union_(c.ba, c.bb, bout); break;
        }
        t1 = std::chrono::steady_clock::now();
        c.boost[op] = std::min(c.boost[op], Seconds(t0, t1));
        c.boostArea[op] = BoostArea(bout, c.a[0][0]);
    }
}

}  // namespace

int main()
{
    std::mt19937_64 rng(20240611);
    const char* names[] = {"difference", "intersection", "xor", "union"};
    const int sizes[] = {1000, 10000};
    std::vector<Case> cases;
    for (const char* family : {"star", "jagged", "lattice", "survey"})
        for (int n : sizes) {
            Case c;
            c.family = family;
            c.n = n;
            const std::string f = family;
            if (f == "star") {
                c.a = {RandomPolygon(rng, n, 0, 0, 1, 1.0)};
                c.b = {RandomPolygon(rng, n, 0.3, 0.2, 1, 1.0)};
            } else if (f == "jagged") {  // a fixed absolute roughness, 0.05 of the radius
                c.a = {RandomPolygon(rng, n, 0, 0, 1, 0.05 * n / (2 * M_PI))};
                c.b = {RandomPolygon(rng, n, 0.3, 0.2, 1, 0.05 * n / (2 * M_PI))};
            } else if (f == "lattice") {
                c.a = {Histogram(rng, n, 0)};
                c.b = {Histogram(rng, n, n / 20)};
            } else {  // smooth site outlines at survey coordinates, vertices 1 cm apart
                const double radius = 0.01 * n / (2 * M_PI);
                c.a = {SmoothOutline(rng, n, 6500035.0, 590808.0, radius)};
                c.b = {SmoothOutline(rng, n, 6500035.0 + 0.3 * radius, 590808.0 + 0.2 * radius, radius)};
            }
            Prepare(c);
            cases.push_back(std::move(c));
        }
    // Thousands of holes: 34^2 to 96^2 octagons, about 9k to 74k vertices per polygon.
    const size_t firstHoled = cases.size();
    for (int g : {34, 48, 68, 96}) {
        Case c;
        c.family = "holes";
        c.a = HoledField(rng, g, 0);
        c.b = HoledField(rng, g, 0.37);
        c.n = int(Vertices(c.a));
        Prepare(c);
        cases.push_back(std::move(c));
    }

    std::vector<qm_clipping::OutputPolygon> out;
    BMulti bout;
    const int rounds = 7;
    // The reference's time grows about as the square of the holes (some 20 s an
    // operation at 74k vertices), so on those it runs once, after a warm-up of ours.
    for (int r = 0; r < rounds + 1; ++r)  // the first round warms caches and the allocator
        for (Case& c : cases) {
            const bool holes = c.family == "holes";
            if (r == 0) {
                Case warm = c;
                Round(warm, out, bout, !holes);
            } else {
                Round(c, out, bout, !holes || r == 1);
            }
        }

    for (const Case& c : cases)
        for (int op = 0; op < 4; ++op)
            std::printf("%-8s n=%-6d %-12s ours %9.3f ms  boost %9.3f ms  area %.12g vs %.12g\n", c.family.c_str(), c.n,
                        names[op], c.ours[op] * 1e3, c.boost[op] * 1e3, std::fabs(c.oursArea[op]), c.boostArea[op]);
    for (const Case& c : cases) {
        if (c.family == "holes") {
            for (int op = 0; op < 4; ++op)
                std::printf("figure clip_ratio_vs_boost_holes_%s_%d: %.3f\n", names[op], c.n, c.ours[op] / c.boost[op]);
            continue;
        }
        double ours = 0, boost = 0;
        for (int op = 0; op < 4; ++op) {
            std::printf("figure clip_ratio_vs_boost_%s_%s_%d: %.3f\n", c.family.c_str(), names[op], c.n,
                        c.ours[op] / c.boost[op]);
            ours += c.ours[op];
            boost += c.boost[op];
        }
        if (c.family == "star")  // the all-operation figure this benchmark has always printed
            std::printf("figure clip_ratio_vs_boost_%d: %.3f\n", c.n, ours / boost);
    }
    for (int op = 0; op < 4; ++op)  // from the fewest holes to the most
        std::printf("figure clip_growth_holes_%s: %.2f\n", names[op],
                    cases.back().ours[op] / cases[firstHoled].ours[op]);
    for (size_t i = 0; i + 1 < firstHoled; i += 2)
        for (int op = 0; op < 4; ++op)
            std::printf("figure clip_growth_%s_%s_%d_to_%d: %.2f\n", cases[i].family.c_str(), names[op], cases[i].n,
                        cases[i + 1].n, cases[i + 1].ours[op] / cases[i].ours[op]);
    return 0;
}
