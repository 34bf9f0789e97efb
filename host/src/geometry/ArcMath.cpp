// Arcs given by their end points and signed sweep.
#include "geometry/ArcMath.h"

#include <algorithm>
#include <cmath>

namespace kvgeom {

namespace {
// Sweeps below this are straight edges.
constexpr double kMinSweep = 1e-9;
// Bounds the chords of one arc whatever its radius.
constexpr int kMaxChords = 4096;
}  // namespace

void ArcCentre(const API_Coord& a, const API_Coord& b, double s, API_Coord* centre, double* radius)
{
    const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
    const double half = s / 2;
    // The centre lies on the chord's perpendicular bisector, cot(s / 2) half-chords from its
    // middle. From (0,0) to (2,0) with sweep pi/2, k is 1 and the centre is (1,1). A half circle
    // gets exactly 0.
    const double k = std::fabs(std::fabs(s) - kPi) < 1e-12 ? 0.0 : std::cos(half) / std::sin(half);
    centre->x = mx - k * (b.y - a.y) / 2;
    centre->y = my + k * (b.x - a.x) / 2;
    *radius = std::hypot(a.x - centre->x, a.y - centre->y);
}

double ArcSegmentArea(const API_Coord& a, const API_Coord& b, double s)
{
    if (std::fabs(s) < kMinSweep)
        return 0;
    API_Coord c;
    double r;
    ArcCentre(a, b, s, &c, &r);
    const double t = std::fabs(s);
    // Sector minus triangle; past a half turn the sine is negative and the triangle is added.
    const double area = r * r / 2 * (t - std::sin(t));
    return s > 0 ? area : -area;
}

void ExtendBoxByArc(const API_Coord& a, const API_Coord& b, double s, double* xMin, double* yMin, double* xMax,
                    double* yMax)
{
    if (std::fabs(s) < kMinSweep)
        return;
    API_Coord c;
    double r;
    ArcCentre(a, b, s, &c, &r);
    double lo = std::atan2(a.y - c.y, a.x - c.x);
    double sweep = s;
    if (sweep < 0) {  // walk the same arc counter-clockwise from b
        lo = std::atan2(b.y - c.y, b.x - c.x);
        sweep = -sweep;
    }
    // atan2 starts within -pi to pi and a sweep adds up to a full turn, so these quarter turns
    // cover each axis extreme. The end points are not added: the box must already hold them.
    for (int q = -4; q <= 8; ++q) {
        const double ang = q * kPi / 2;
        if (ang > lo && ang < lo + sweep) {
            const double x = c.x + r * std::cos(ang), y = c.y + r * std::sin(ang);
            *xMin = std::min(*xMin, x);
            *yMin = std::min(*yMin, y);
            *xMax = std::max(*xMax, x);
            *yMax = std::max(*yMax, y);
        }
    }
}

void ArcChordPoints(const API_Coord& a, const API_Coord& b, double s, std::vector<API_Coord>* out)
{
    if (std::fabs(s) >= kMinSweep) {
        API_Coord c;
        double r;
        ArcCentre(a, b, s, &c, &r);
        int n = 1;
        if (r > kChordDeviation) {
            // The widest step whose chord stays within the deviation. Radius 1 gives about 0.0894,
            // so a quarter circle takes 18 chords.
            const double step = 2 * std::acos(1 - kChordDeviation / r);
            n = int(std::min<double>(kMaxChords, std::fabs(s) / step + 1));
        }
        const double beg = std::atan2(a.y - c.y, a.x - c.x);
        for (int k = 1; k < n; ++k) {
            const double ang = beg + s * k / n;
            out->push_back({c.x + r * std::cos(ang), c.y + r * std::sin(ang)});
        }
    }
    // The given end point is used as it is, free of rounding, so neighbouring edges meet exactly.
    out->push_back(b);
}

}  // namespace kvgeom
