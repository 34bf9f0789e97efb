// Cubic Bezier splines: description, length, division and evaluation.
#include "Geometry/Spline.h"

#include "API/HostErrors.h"
#include "Session.h"

#include <algorithm>
#include <cmath>

namespace Geometry {

namespace {

// Gauss-Legendre nodes on [0, 1] for the length of one piece.
constexpr int kGaussPoints = 8;
constexpr double kGaussX[kGaussPoints] = {0.0198550717512319, 0.1016667612931866, 0.2372337950418355,
                                          0.4082826787521751, 0.5917173212478249, 0.7627662049581645,
                                          0.8983332387068134, 0.9801449282487681};
// The weights add up to 1, matching the unit interval, so PieceLen has only to scale by the
// sub-interval width.
constexpr double kGaussW[kGaussPoints] = {0.0506142681451881, 0.1111905172266872, 0.1568533229389436,
                                          0.1813418916891810, 0.1813418916891810, 0.1568533229389436,
                                          0.1111905172266872, 0.0506142681451881};
// Sub-intervals per piece for the length integral; enough for handles up to a few piece lengths.
constexpr int kLengthSubdivisions = 16;

// A closed spline has one more piece, from the last point back to the first: 4 points give 4
// pieces closed and 3 open. Fewer than two points give none.
int PieceCount(const BezierDetails& s)
{
    const int n = int(s.points.size());
    return n < 2 ? 0 : (s.closed ? n : n - 1);
}

// Piece i owns controls 2i and 2i + 1, the order in which BezierDetails_Build appends them. The
// modulo brings the last piece of a closed spline back to point 0.
void Piece(const BezierDetails& s, int i, API_Coord p[4])
{
    const int n = int(s.points.size());
    p[0] = s.points[size_t(i)];
    p[1] = s.controls[size_t(2 * i)];
    p[2] = s.controls[size_t(2 * i + 1)];
    p[3] = s.points[size_t((i + 1) % n)];
}

// Magnitude of the cubic's derivative at u; its integral over u is the arc length.
double Speed(const API_Coord p[4], double u)
{
    const double v = 1 - u;
    const double dx = 3 * (v * v * (p[1].x - p[0].x) + 2 * u * v * (p[2].x - p[1].x) + u * u * (p[3].x - p[2].x));
    const double dy = 3 * (v * v * (p[1].y - p[0].y) + 2 * u * v * (p[2].y - p[1].y) + u * u * (p[3].y - p[2].y));
    return std::hypot(dx, dy);
}

double PieceLen(const API_Coord p[4], double u0, double u1)
{
    double len = 0;
    const double h = (u1 - u0) / kLengthSubdivisions;
    for (int k = 0; k < kLengthSubdivisions; ++k)
        for (int g = 0; g < kGaussPoints; ++g)
            len += h * kGaussW[g] * Speed(p, u0 + h * (k + kGaussX[g]));
    return len;
}

double ClampT(const BezierDetails& s, double t) { return std::clamp(t, 0.0, double(PieceCount(s))); }

// Parameter at arc length `target` from parameter t0, by bisection on the monotone length.
double ParamAtLength(const BezierDetails& s, double t0, double target, double tMax)
{
    double lo = t0, hi = tMax;
    for (int it = 0; it < 60; ++it) {
        const double mid = (lo + hi) / 2;
        if (SplineLen(s, t0, mid) < target)
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2;
}

}  // namespace

// Turns each point's direction and handle lengths into control points. The previous handle is laid
// backwards along dirAng: points (0,0) and (3,0) with angle 0 and lengths 1 give controls (1,0)
// and (2,0). *out is written only on success.
GSErrCode BezierDetails_Build(const API_Coord* points, Int32 n, const API_SplineDir* dirs, bool closed, BezierDetails* out)
{
    if (auto f = kvhost::InjectedFailure("Geometry::BezierDetails"))
        return *f;
    if (!points || !dirs || n < 2 || !out)
        return APIERR_BADPARS;
    BezierDetails s;
    s.closed = closed;
    s.points.assign(points, points + n);
    const int pieces = closed ? n : n - 1;
    for (int i = 0; i < pieces; ++i) {
        const int j = (i + 1) % n;
        s.controls.push_back({points[i].x + dirs[i].lenNext * std::cos(dirs[i].dirAng),
                              points[i].y + dirs[i].lenNext * std::sin(dirs[i].dirAng)});
        s.controls.push_back({points[j].x - dirs[j].lenPrev * std::cos(dirs[j].dirAng),
                              points[j].y - dirs[j].lenPrev * std::sin(dirs[j].dirAng)});
    }
    *out = std::move(s);
    return NoError;
}

API_Coord GetSplineVal(const BezierDetails& s, double t)
{
    const int pieces = PieceCount(s);
    if (pieces == 0)
        return s.points.empty() ? API_Coord{0, 0} : s.points[0];
    t = ClampT(s, t);
    // The whole part of t picks the piece and the rest is the place in it. At t = 3 on three
    // pieces the floor would name a fourth, so the minimum keeps piece 2 with u = 1, the end
    // point.
    const int i = std::min(int(std::floor(t)), pieces - 1);
    const double u = t - i, v = 1 - u;
    API_Coord p[4];
    Piece(s, i, p);
    const double b0 = v * v * v, b1 = 3 * u * v * v, b2 = 3 * u * u * v, b3 = u * u * u;
    return {b0 * p[0].x + b1 * p[1].x + b2 * p[2].x + b3 * p[3].x, b0 * p[0].y + b1 * p[1].y + b2 * p[2].y + b3 * p[3].y};
}

double SplineLen(const BezierDetails& s, double tFrom, double tTo)
{
    const int pieces = PieceCount(s);
    if (pieces == 0)
        return 0;
    double a = ClampT(s, tFrom), b = ClampT(s, tTo);
    if (b < a)
        std::swap(a, b);
    double len = 0;
    for (int i = int(std::floor(a)); i < pieces && i < b; ++i) {
        const double u0 = std::max(a - i, 0.0), u1 = std::min(b - i, 1.0);
        if (u1 > u0) {
            API_Coord p[4];
            Piece(s, i, p);
            len += PieceLen(p, u0, u1);
        }
    }
    return len;
}

// Returns ascending parameters that cut the spline by arc length. A length that is not positive
// and finite gives no inner cuts, just the ends if asked for.
std::vector<double> DivSplinePart(const BezierDetails& s, bool withEnds, bool evenly, double pieceLen)
{
    std::vector<double> params;
    const double tMax = PieceCount(s);
    const double total = SplineLen(s, 0, tMax);
    if (withEnds)
        params.push_back(0);
    if (pieceLen > 0 && total > 0 && std::isfinite(pieceLen)) {
        double count = total / pieceLen;
        double step = pieceLen;
        if (evenly) {
            // For a total of 10 and pieceLen 3, the count 3.33 rounds to 3 and the step becomes
            // 3.33, giving 2 cuts. Without `evenly` the cuts fall at 3, 6 and 9, leaving a last
            // piece of 1.
            count = std::max(1.0, std::round(count));
            step = total / count;
        }
        // The small subtraction keeps a count that rounding pushed just above a whole number from
        // adding a cut at the very end.
        const double n = std::min<double>(std::ceil(count - 1e-9) - 1, kMaxSplineDivisions);
        double t = 0;
        for (int k = 1; k <= n; ++k) {
            // Each search starts at the previous cut, so `step` is the length of one piece rather
            // than a running total.
            t = ParamAtLength(s, t, step, tMax);
            params.push_back(t);
        }
    }
    if (withEnds)
        params.push_back(tMax);
    return params;
}

void SetBezierDirType(const API_Coord& point, const API_Coord& before, const API_Coord& after, API_SplineDir* dir)
{
    if (!dir)
        return;
    dir->lenPrev = std::hypot(point.x - before.x, point.y - before.y);
    dir->lenNext = std::hypot(after.x - point.x, after.y - point.y);
    // The tangent is parallel to the line joining the two neighbours; if these coincide there is
    // no direction and the angle is set to 0.
    const double dx = after.x - before.x, dy = after.y - before.y;
    dir->dirAng = (dx == 0 && dy == 0) ? 0.0 : std::atan2(dy, dx);
}

}  // namespace Geometry
