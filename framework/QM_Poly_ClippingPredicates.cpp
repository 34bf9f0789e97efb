// Exact predicates of the clipping sweep over floating-point expansions: a value
// held as a sum of doubles of increasing magnitude that do not overlap, added and
// multiplied without rounding. The arithmetic relies on IEEE double rounding to
// nearest even without fused multiply-add contraction (the project compiles in
// ISO mode, where GCC does not contract).
#include "QM_Poly_ClippingPredicates.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace qm_clipping {

namespace {

// Dekker's splitter, 2^27 + 1: splits a double into two halves of 26 bits.
constexpr double kSplitter = 134217729.0;
// The computed error bounds are themselves rounded: a small margin covers that.
constexpr double kBoundMargin = 1.0 + 64.0 * DBL_EPSILON;

inline void TwoSum(double a, double b, double& x, double& y)
{
    x = a + b;
    const double bv = x - a;
    const double av = x - bv;
    y = (a - av) + (b - bv);
}

inline void FastTwoSum(double a, double b, double& x, double& y)  // |a| >= |b|
{
    x = a + b;
    y = b - (x - a);
}

inline void Split(double a, double& hi, double& lo)
{
    const double c = kSplitter * a;
    hi = c - (c - a);
    lo = a - hi;
}

inline void TwoProduct(double a, double b, double& x, double& y)
{
    x = a * b;
    double ahi, alo, bhi, blo;
    Split(a, ahi, alo);
    Split(b, bhi, blo);
    y = alo * blo - (((x - ahi * bhi) - alo * bhi) - ahi * blo);
}

// h = e + f; e and f nonempty. Returns the length of h (at least 1), zeros removed.
int ExpansionSum(int elen, const double* e, int flen, const double* f, double* h)
{
    int ei = 0, fi = 0, hi = 0;
    double q, qNew, hh;
    auto eFirst = [&] { return (f[fi] > e[ei]) == (f[fi] > -e[ei]); };  // |e[ei]| < |f[fi]|
    if (eFirst())
        q = e[ei++];
    else
        q = f[fi++];
    if (ei < elen && fi < flen) {
        if (eFirst())
            FastTwoSum(e[ei++], q, qNew, hh);
        else
            FastTwoSum(f[fi++], q, qNew, hh);
        q = qNew;
        if (hh != 0)
            h[hi++] = hh;
        while (ei < elen && fi < flen) {
            if (eFirst())
                TwoSum(q, e[ei++], qNew, hh);
            else
                TwoSum(q, f[fi++], qNew, hh);
            q = qNew;
            if (hh != 0)
                h[hi++] = hh;
        }
    }
    while (ei < elen) {
        TwoSum(q, e[ei++], qNew, hh);
        q = qNew;
        if (hh != 0)
            h[hi++] = hh;
    }
    while (fi < flen) {
        TwoSum(q, f[fi++], qNew, hh);
        q = qNew;
        if (hh != 0)
            h[hi++] = hh;
    }
    if (q != 0 || hi == 0)
        h[hi++] = q;
    return hi;
}

// h = e · b; e nonempty; h has room for 2 · elen. Returns the length of h.
int ScaleExpansion(int elen, const double* e, double b, double* h)
{
    double bhi, blo, q, hh, p1, p0, sum;
    Split(b, bhi, blo);
    auto product = [&](double a, double& x, double& y) {
        x = a * b;
        double ahi, alo;
        Split(a, ahi, alo);
        y = alo * blo - (((x - ahi * bhi) - alo * bhi) - ahi * blo);
    };
    int hi = 0;
    product(e[0], q, hh);
    if (hh != 0)
        h[hi++] = hh;
    for (int i = 1; i < elen; ++i) {
        product(e[i], p1, p0);
        TwoSum(q, p0, sum, hh);
        if (hh != 0)
            h[hi++] = hh;
        FastTwoSum(p1, sum, q, hh);
        if (hh != 0)
            h[hi++] = hh;
    }
    if (q != 0 || hi == 0)
        h[hi++] = q;
    return hi;
}

inline int SignOf(double v) { return (v > 0) - (v < 0); }

// An exact value (the slow path, taken only when the error bound cannot decide).
class Exact {
public:
    Exact(double v) : c_(1, v) {}
    int Sign() const { return SignOf(c_.back()); }

    friend Exact operator+(Exact const& a, Exact const& b)
    {
        Exact r;
        r.c_.resize(a.c_.size() + b.c_.size());
        r.c_.resize(size_t(ExpansionSum(int(a.c_.size()), a.c_.data(), int(b.c_.size()), b.c_.data(), r.c_.data())));
        return r;
    }
    friend Exact operator-(Exact const& a, Exact const& b) { return a + -b; }
    Exact operator-() const
    {
        Exact r(*this);
        for (double& v : r.c_)
            v = -v;
        return r;
    }
    friend Exact operator*(Exact const& a, Exact const& b)
    {
        std::vector<double> part(2 * a.c_.size());
        Exact sum;
        for (double f : b.c_) {
            if (f == 0)
                continue;
            Exact term;
            term.c_.assign(part.begin(),
                           part.begin() + ScaleExpansion(int(a.c_.size()), a.c_.data(), f, part.data()));
            sum = sum.c_.empty() ? term : sum + term;
        }
        return sum.c_.empty() ? Exact(0.0) : sum;
    }

private:
    Exact() = default;
    std::vector<double> c_;
};

// A double and a bound on its distance from the exact value of the same
// expression (the fast path: a few more operations than plain doubles).
struct Bounded {
    double v, e;
    Bounded(double value) : v(value), e(0) {}
    Bounded(double value, double err) : v(value), e(err) {}

    friend Bounded operator+(Bounded a, Bounded b)
    {
        const double s = a.v + b.v;
        return {s, a.e + b.e + DBL_EPSILON * std::fabs(s)};
    }
    friend Bounded operator-(Bounded a, Bounded b)
    {
        const double s = a.v - b.v;
        return {s, a.e + b.e + DBL_EPSILON * std::fabs(s)};
    }
    friend Bounded operator*(Bounded a, Bounded b)
    {
        const double p = a.v * b.v;
        return {p, std::fabs(a.v) * b.e + std::fabs(b.v) * a.e + a.e * b.e + DBL_EPSILON * std::fabs(p)};
    }
};

constexpr int kUnknown = 2;

// The sign when the bound proves it, else kUnknown.
inline int Decided(Bounded b)
{
    const double margin = b.e * kBoundMargin;
    if (b.v > margin)
        return 1;
    if (-b.v > margin)
        return -1;
    return kUnknown;
}

// The crossing x = s0 + (T / D) · (s1 − s0) of the two lines, as T and D.
template <class N>
void CrossingParts(QM_ClipCrossing const& x, N& t, N& d)
{
    const N sx = N(x.s1.x) - N(x.s0.x), sy = N(x.s1.y) - N(x.s0.y);
    const N ux = N(x.t1.x) - N(x.t0.x), uy = N(x.t1.y) - N(x.t0.y);
    const N wx = N(x.t0.x) - N(x.s0.x), wy = N(x.t0.y) - N(x.s0.y);
    d = sx * uy - sy * ux;
    t = wx * uy - wy * ux;
}

// (b − a) × (x − a) · D, and D.
template <class N>
void OrientCrossingParts(API_Coord const& a, API_Coord const& b, QM_ClipCrossing const& x, N& num, N& den)
{
    N t(0.0), d(0.0);
    CrossingParts(x, t, d);
    const N bax = N(b.x) - N(a.x), bay = N(b.y) - N(a.y);
    const N sax = N(x.s0.x) - N(a.x), say = N(x.s0.y) - N(a.y);
    const N sx = N(x.s1.x) - N(x.s0.x), sy = N(x.s1.y) - N(x.s0.y);
    num = (bax * say - bay * sax) * d + t * (bax * sy - bay * sx);
    den = d;
}

// (p − x) along one axis (0 = y, 1 = x), times D, and D.
template <class N>
void CompareVertexParts(API_Coord const& p, QM_ClipCrossing const& x, int axis, N& num, N& den)
{
    N t(0.0), d(0.0);
    CrossingParts(x, t, d);
    const double pv = axis == 0 ? p.y : p.x, s0 = axis == 0 ? x.s0.y : x.s0.x, s1 = axis == 0 ? x.s1.y : x.s1.x;
    num = (N(pv) - N(s0)) * d - t * (N(s1) - N(s0));
    den = d;
}

// (p − q) along one axis, times Dp · Dq, and Dp · Dq.
template <class N>
void CompareCrossingParts(QM_ClipCrossing const& p, QM_ClipCrossing const& q, int axis, N& num, N& den)
{
    N tp(0.0), dp(0.0), tq(0.0), dq(0.0);
    CrossingParts(p, tp, dp);
    CrossingParts(q, tq, dq);
    auto at = [axis](API_Coord const& c) { return axis == 0 ? c.y : c.x; };
    num = (N(at(p.s0)) - N(at(q.s0))) * dp * dq + tp * (N(at(p.s1)) - N(at(p.s0))) * dq -
          tq * (N(at(q.s1)) - N(at(q.s0))) * dp;
    den = dp * dq;
}

// Sign of num / den: with bounds first, exactly when they cannot decide.
template <class Parts>
int QuotientSign(Parts parts)
{
    Bounded num(0.0), den(0.0);
    parts(num, den);
    const int sn = Decided(num), sd = Decided(den);
    if (sn != kUnknown && sd != kUnknown)
        return sn * sd;
    Exact en(0.0), ed(0.0);
    parts(en, ed);
    return en.Sign() * ed.Sign();
}

}  // namespace

int QM_ClipDeterminantSignExact(double u1, double u0, double v1, double v0, double w1, double w0, double z1,
                                double z0)
{
    const double u = u1 - u0, v = v1 - v0, w = w1 - w0, z = z1 - z0;
    // The differences are often exact (lattice coordinates, shared magnitudes):
    // then two exact products decide.
    double t, uT, vT, wT, zT;
    TwoSum(u1, -u0, t, uT);
    TwoSum(v1, -v0, t, vT);
    TwoSum(w1, -w0, t, wT);
    TwoSum(z1, -z0, t, zT);
    if (uT == 0 && vT == 0 && wT == 0 && zT == 0) {
        double l[2], r[2], h[4];
        TwoProduct(u, v, l[1], l[0]);
        TwoProduct(w, z, r[1], r[0]);
        r[0] = -r[0];
        r[1] = -r[1];
        const int n = ExpansionSum(2, l, 2, r, h);
        return SignOf(h[n - 1]);
    }
    const Exact e = (Exact(u1) - Exact(u0)) * (Exact(v1) - Exact(v0)) - (Exact(w1) - Exact(w0)) * (Exact(z1) - Exact(z0));
    return e.Sign();
}

int QM_ClipOrient(API_Coord const& a, API_Coord const& b, QM_ClipCrossing const& x)
{
    return QuotientSign([&](auto& num, auto& den) { OrientCrossingParts(a, b, x, num, den); });
}

int QM_ClipCompare(API_Coord const& p, QM_ClipCrossing const& q)
{
    for (int axis = 0; axis < 2; ++axis) {
        const int s = QuotientSign([&](auto& num, auto& den) { CompareVertexParts(p, q, axis, num, den); });
        if (s != 0)
            return s;
    }
    return 0;
}

int QM_ClipCompare(QM_ClipCrossing const& p, QM_ClipCrossing const& q)
{
    for (int axis = 0; axis < 2; ++axis) {
        const int s = QuotientSign([&](auto& num, auto& den) { CompareCrossingParts(p, q, axis, num, den); });
        if (s != 0)
            return s;
    }
    return 0;
}

bool QM_ClipCrossingPoint(QM_ClipCrossing const& x, API_Coord* rounded)
{
    const double sx = x.s1.x - x.s0.x, sy = x.s1.y - x.s0.y;
    const double ux = x.t1.x - x.t0.x, uy = x.t1.y - x.t0.y;
    const double d = sx * uy - sy * ux;
    const double t = (x.t0.x - x.s0.x) * uy - (x.t0.y - x.s0.y) * ux;
    double r = d != 0 ? t / d : 0.5;
    r = r < 0 ? 0 : (r > 1 ? 1 : r);
    API_Coord p{x.s0.x + r * sx, x.s0.y + r * sy};
    // Kept inside both segments' boxes: rounding must not move it past an end.
    auto clamp = [](double v, double a, double b) {
        const double lo = a < b ? a : b, hi = a < b ? b : a;
        return v < lo ? lo : (v > hi ? hi : v);
    };
    p.x = clamp(clamp(p.x, x.s0.x, x.s1.x), x.t0.x, x.t1.x);
    p.y = clamp(clamp(p.y, x.s0.y, x.s1.y), x.t0.y, x.t1.y);
    *rounded = p;
    return QM_ClipOrient(x.s0, x.s1, p) == 0 && QM_ClipOrient(x.t0, x.t1, p) == 0;
}

}  // namespace qm_clipping
