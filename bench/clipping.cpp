// Clipping two random simple polygons (all four operations): ours against Boost.Geometry.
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
#include <vector>

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;
using BMulti = bg::model::multi_polygon<BPolygon>;

// Star-shaped simple polygon: n sorted random angles, radii following two random
// waves plus noise of amplitude `noise` times the mean vertex spacing. With noise
// near 1 the outline is rough at the scale of its vertices; with noise in the
// hundreds at 10^4 vertices every horizontal line crosses it hundreds of times,
// the worst case of a scan-beam sweep (its work grows with the edges each beam spans).
std::vector<API_Coord> RandomPolygon(std::mt19937_64& rng, int n, double cx, double cy, double noise)
{
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<double> angles(static_cast<size_t>(n));
    for (double& a : angles)
        a = 2 * M_PI * u(rng);
    std::sort(angles.begin(), angles.end());
    std::vector<API_Coord> r;
    const double phase1 = 2 * M_PI * u(rng), phase2 = 2 * M_PI * u(rng);
    for (double a : angles) {
        const double rad = 1 + 0.25 * std::sin(3 * a + phase1) + 0.1 * std::sin(17 * a + phase2) +
                           noise * (2 * M_PI / n) * (u(rng) - 0.5);
        r.push_back({cx + rad * std::cos(a), cy + rad * std::sin(a)});
    }
    return r;
}

qm_clipping::InputContour Contour(const std::vector<API_Coord>& r)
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

BPolygon ToBoost(const std::vector<API_Coord>& r)
{
    BPolygon p;
    for (const API_Coord& c : r)
        p.outer().push_back(BPoint(c.x, c.y));
    p.outer().push_back(BPoint(r[0].x, r[0].y));
    bg::correct(p);
    return p;
}

template <class F>
double BestSeconds(F&& f, double minTotal)
{
    double best = 1e300, total = 0;
    int runs = 0;
    while (runs < 3 || (total < minTotal && runs < 200)) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = std::min(best, s);
        total += s;
        ++runs;
    }
    return best;
}

}  // namespace

int main()
{
    std::mt19937_64 rng(20240611);
    const char* names[] = {"difference", "intersection", "xor", "union"};
    struct Family {
        const char* suffix;
        double noise;
    };
    for (const Family& family : {Family{"", 1.0}, Family{"jagged_", -1.0}})
    for (int n : {100, 1000, 10000}) {
        // The jagged family keeps a fixed absolute roughness (0.05 of the radius).
        const double noise = family.noise > 0 ? family.noise : 0.05 * n / (2 * M_PI);
        const std::vector<API_Coord> a = RandomPolygon(rng, n, 0, 0, noise);
        const std::vector<API_Coord> b = RandomPolygon(rng, n, 0.3, 0.2, noise);
        const std::vector<qm_clipping::InputContour> ca{Contour(a)}, cb{Contour(b)};
        const BPolygon ba = ToBoost(a), bb = ToBoost(b);
        double oursTotal = 0, boostTotal = 0;
        for (int op = 0; op < 4; ++op) {
            std::vector<qm_clipping::OutputContour> out;
            double oursArea = 0, boostArea = 0;
            const double ours = BestSeconds(
                [&] { qm_clipping::Clip(QM_Poly_Clipping(op), ca, cb, &out); }, 0.2);
            for (const auto& c : out) {
                double s = 0;
                for (size_t i = 0; i < c.pts.size(); ++i) {
                    const API_Coord &p = c.pts[i], &q = c.pts[(i + 1) % c.pts.size()];
                    s += p.x * q.y - q.x * p.y;
                }
                oursArea += s / 2;
            }
            BMulti bout;
            const double ref = BestSeconds(
                [&] {
                    bout.clear();
                    switch (op) {
                    case 0: bg::difference(ba, bb, bout); break;
                    case 1: bg::intersection(ba, bb, bout); break;
                    case 2: bg::sym_difference(ba, bb, bout); break;
                    default: bg::union_(ba, bb, bout); break;
                    }
                },
                0.2);
            boostArea = bg::area(bout);
            std::printf("%sn=%-6d %-12s ours %9.3f ms  boost %9.3f ms  area %.12g vs %.12g\n", family.suffix, n, names[op], ours * 1e3,
                        ref * 1e3, std::fabs(oursArea), boostArea);
            oursTotal += ours;
            boostTotal += ref;
        }
        std::printf("figure clip_ms_ours_%s%d: %.4f\n", family.suffix, n, oursTotal * 1e3);
        std::printf("figure clip_ms_boost_%s%d: %.4f\n", family.suffix, n, boostTotal * 1e3);
        std::printf("figure clip_ratio_vs_boost_%s%d: %.3f\n", family.suffix, n, oursTotal / boostTotal);
    }
    return 0;
}
