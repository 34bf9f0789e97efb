// Plan primitives: arcs, segments, lines and vectors.
#include "QM_Geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A line whose x coefficient is below this counts as horizontal when its perpendicular is
// built; also the crossing tolerance of the foot.
constexpr double kFootTolerance = 1e-4;

}  // namespace

QM_PlaceIndex::QM_PlaceIndex(std::vector<API_Coord> places) : places_(std::move(places))
{
    // A place off the number line coincides with nothing.
    byPlace_.reserve(places_.size());
    for (std::size_t k = 0; k < places_.size(); ++k)
        if (std::isfinite(places_[k].x) && std::isfinite(places_[k].y))
            byPlace_.push_back(k);
    const auto& at = places_;
    std::sort(byPlace_.begin(), byPlace_.end(), [&at](std::size_t a, std::size_t b) {
        return at[a].x != at[b].x ? at[a].x < at[b].x : at[a].y != at[b].y ? at[a].y < at[b].y : a < b;
    });
}

// Calls `visit` with every place coinciding with `at`, in the order by place: the numbers
// within the tolerance of a coordinate lie between it minus and plus the tolerance, as
// rounding keeps their order.
template <class Visit>
void QM_PlaceIndex::EachNear(API_Coord const& at, Visit&& visit) const
{
    const auto& p = places_;
    const double x1 = at.x + kQM_Coincidence;
    const double y0 = at.y - kQM_Coincidence, y1 = at.y + kQM_Coincidence;
    auto run = std::lower_bound(byPlace_.begin(), byPlace_.end(), at.x - kQM_Coincidence,
                                [&p](std::size_t k, double x) { return p[k].x < x; });
    while (run != byPlace_.end() && p[*run].x <= x1) {
        // One x at a time, and within it the ys in range.
        const double x = p[*run].x;
        const auto end = std::upper_bound(run, byPlace_.end(), x, [&p](double u, std::size_t k) { return u < p[k].x; });
        for (auto k = std::lower_bound(run, end, y0, [&p](std::size_t j, double y) { return p[j].y < y; });
             k != end && p[*k].y <= y1; ++k)
            if (QM_Coincide(at, p[*k]))
                visit(*k);
        run = end;
    }
}

void QM_PlaceIndex::Near(API_Coord const& at, std::vector<std::size_t>& out) const
{
    out.clear();
    EachNear(at, [&out](std::size_t k) { out.push_back(k); });
    std::sort(out.begin(), out.end());
}

std::size_t QM_PlaceIndex::First(API_Coord const& at) const
{
    std::size_t first = npos;
    EachNear(at, [&first](std::size_t k) { first = std::min(first, k); });
    return first;
}

double QM_AngleOfVector(double dx, double dy, double tol)
{
    if (std::fabs(dx) < tol && std::fabs(dy) < tol)
        return 0;
    double a = std::atan2(dy, dx);
    if (a < 0)
        a += kQM_TwoPi;
    // A tiny negative angle rounds to 2π itself, which the range excludes.
    return a < kQM_TwoPi ? a : 0;
}

bool QM_AngleInRange(double lo, double hi, double a, double t)
{
    if (lo > hi)
        std::swap(lo, hi);
    double lo2 = lo;
    if (hi - lo >= t) {
        lo2 = lo + kQM_TwoPi * std::trunc((hi - lo + t) / kQM_TwoPi);
        if (std::fabs(hi - lo2) < t)
            return true;  // a full circle
    }
    if (std::fabs(a - lo2) < t)
        return true;
    if (lo2 > a) {
        const double a2 = a + kQM_TwoPi * (std::trunc((lo2 - a + t) / kQM_TwoPi) + 1);
        if (std::fabs(a2 - lo2 - kQM_TwoPi) < t)
            return true;
        return a2 <= hi;
    }
    const double a2 = a - kQM_TwoPi * std::trunc((a - lo2 + t) / kQM_TwoPi);
    return a2 <= hi;
}

bool QM_Coincide(API_Coord const& p, API_Coord const& q)
{
    return std::fabs(p.x - q.x) < kQM_Coincidence && std::fabs(p.y - q.y) < kQM_Coincidence;
}

namespace {

// Three points span no circle when the sine of the angle at the first is below
// the coincidence tolerance: the circle's radius would pass any plan extent.
bool Collinear(API_Coord const& a, API_Coord const& b, API_Coord const& c)
{
    const double abx = b.x - a.x, aby = b.y - a.y, acx = c.x - a.x, acy = c.y - a.y;
    const double cross = abx * acy - aby * acx;
    const double scale = std::hypot(abx, aby) * std::hypot(acx, acy);
    return scale == 0 || std::fabs(cross) <= kQM_Coincidence * scale;
}

}  // namespace

// ---- QM_Arc ----

API_Coord QM_Arc::Origin(API_Coord const& a, API_Coord const& b, API_Coord const& c)
{
    const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    if (d == 0)
        return a;  // no circle through the points; callers check for a line first
    const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
    return {(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
            (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d};
}

API_Coord3D QM_Arc::Origin(API_Coord3D const& a, API_Coord3D const& b, API_Coord3D const& c)
{
    const API_Coord o = Origin(API_Coord{a.x, a.y}, API_Coord{b.x, b.y}, API_Coord{c.x, c.y});
    return {o.x, o.y, a.z};
}

void QM_Arc::SetEmpty()
{
    origin = {0, 0};
    begAng = endAng = radiusX = radiusY = 0;
    ratio = 1;
    axisAngle = 0;
}

bool QM_Arc::IsEmpty() const
{
    return origin.x == 0 && origin.y == 0 && begAng == 0 && endAng == 0 && radiusX == 0 && radiusY == 0;
}

void QM_Arc::Set(API_Coord const& beg, API_Coord const& end, API_Coord const& third, bool* clockwise)
{
    if (Collinear(beg, end, third)) {
        SetEmpty();  // a straight edge
        return;
    }
    const API_Coord centre = Origin(beg, end, third);
    if (clockwise) {
        Set(beg, end, centre, *clockwise);
        return;
    }
    if (!SetAbout(beg, end, centre))
        return;
    // The turn that passes the third point.
    const double t = QM_AngleOfVector(third.x - origin.x, third.y - origin.y);
    if (endAng > begAng) {
        if (t < begAng || t > endAng)
            endAng -= kQM_TwoPi;
    } else if (t < endAng || t > begAng) {
        endAng += kQM_TwoPi;
    }
}

void QM_Arc::Set(API_Coord const& beg, API_Coord const& end, API_Coord const& centre, bool clockwise)
{
    if (!SetAbout(beg, end, centre))
        return;
    if (clockwise && endAng > begAng)
        endAng -= kQM_TwoPi;
    else if (!clockwise && begAng > endAng)
        endAng += kQM_TwoPi;
}

bool QM_Arc::SetAbout(API_Coord const& beg, API_Coord const& end, API_Coord const& centre)
{
    origin = centre;
    radiusX = std::hypot(beg.x - centre.x, beg.y - centre.y);
    begAng = QM_AngleOfVector(beg.x - centre.x, beg.y - centre.y);
    endAng = QM_AngleOfVector(end.x - centre.x, end.y - centre.y);
    if (std::fabs(endAng - begAng) < kQM_AngleTolerance) {
        SetEmpty();
        return false;
    }
    radiusY = radiusX;
    ratio = 1;
    axisAngle = 0;
    return true;
}

void QM_Arc::Set(API_Coord const& beg, API_Coord const& end, double const& sweep)
{
    if (std::fabs(sweep) < kQM_AngleTolerance) {
        SetEmpty();
        return;
    }
    API_Coord c{(beg.x + end.x) / 2, (beg.y + end.y) / 2};
    if (std::fabs(std::fabs(sweep) - kQM_Pi) >= kQM_AngleTolerance) {
        const double k = 1 / std::tan(sweep / 2);
        c.x -= k * (end.y - beg.y) / 2;
        c.y += k * (end.x - beg.x) / 2;
    }
    origin = c;
    radiusX = radiusY = std::hypot(beg.x - c.x, beg.y - c.y);
    begAng = QM_AngleOfVector(beg.x - c.x, beg.y - c.y);
    endAng = begAng + sweep;
    ratio = 1;
    axisAngle = 0;
}

API_Coord QM_Arc::Coord(double angle) const
{
    double dx = radiusX * std::cos(angle), dy = radiusY * std::sin(angle);
    if (std::fabs(axisAngle) >= kQM_Coincidence) {
        const double c = std::cos(axisAngle), s = std::sin(axisAngle);
        const double rx = dx * c - dy * s, ry = dx * s + dy * c;
        dx = rx;
        dy = ry;
    }
    return {origin.x + dx, origin.y + dy};
}

double QM_Arc::Length() const
{
    const double sweep = std::fabs(endAng - begAng);
    if (ratio == 1.0)
        return sweep * radiusX;
    return sweep * std::sqrt((radiusX * radiusX + radiusY * radiusY) / 2);
}

bool QM_Arc::IsPointOver(API_Coord const& p, double const& tol) const
{
    if (radiusX <= 0)
        return false;  // the empty arc stands for a straight edge and has no points
    const double d = std::hypot(p.x - origin.x, p.y - origin.y);
    if (!(std::fabs(d - radiusX) < std::fabs(tol)))
        return false;
    const double a = QM_AngleOfVector(p.x - origin.x, p.y - origin.y);
    return QM_AngleInRange(begAng, endAng, a, std::fabs(tol) / radiusX);
}

void QM_ArcGridAngles(QM_Arc const& arc, double wanted, std::vector<double>* angles)
{
    angles->clear();
    double b = arc.begAng, e = arc.endAng;
    const double sweep = e - b;
    if (std::isfinite(b) && std::isfinite(e) && b < 0) {
        const double turns = std::ceil(-b / kQM_TwoPi);
        b += turns * kQM_TwoPi;
        e += turns * kQM_TwoPi;
    }
    double s = kQM_Pi * std::exp2(std::floor(std::log(wanted / kQM_Pi) / std::log(2.0)));
    const double sMin = std::fabs(sweep) / double(kQM_MaxArcSegments);
    if (sweep != 0 && std::isfinite(sweep) && !(s >= sMin))
        s = kQM_Pi * std::exp2(std::ceil(std::log2(sMin / kQM_Pi)));
    if (sweep != 0 && std::isfinite(s) && s > 0 && std::isfinite(b)) {
        // Grid angles as multiples of the step, not running sums: a sum can fall an
        // ulp short of the end and add a point on top of it.
        if (sweep > 0) {
            for (double k = std::floor(b / s) + 1; k * s < e; k += 1)
                angles->push_back(k * s);
        } else {
            for (double k = std::ceil(b / s) - 1; k * s > e; k -= 1)
                angles->push_back(k * s);
        }
    }
    angles->push_back(e);
}

void QM_Arc::GetArcCos(QM_List<API_Coord>& list, QM_Long const& n) const
{
    list.Reset();
    list.AddData(Coord(begAng), -1);
    if (n <= 0)
        return;
    const QM_Long k = n < kQM_MaxArcSegments ? n : kQM_MaxArcSegments;
    const double sweep = endAng - begAng;
    const double step = std::fabs(sweep) / double(k) * (sweep > 0 ? 1 : -1);
    for (QM_Long i = 1; i <= k; ++i)
        list.AddData(Coord(begAng + double(i) * step), -1);
}

void QM_Arc::GetArcCos(QM_List<API_Coord>& list, QM_Long nLarge, QM_Long nSmall, double radiusLimit) const
{
    list.Reset();
    if (nLarge <= 0 || nSmall <= 0 || radiusLimit <= 0)
        return;
    list.AddData(Coord(begAng), -1);
    QM_Long n = radiusX > radiusLimit ? nLarge : nSmall;
    if (n < 3)
        n = 3;
    std::vector<double> angles;
    QM_ArcGridAngles(*this, std::fabs(endAng - begAng) / double(n), &angles);
    for (double a : angles)
        list.AddData(Coord(a), -1);
}

namespace {

void To3D(QM_List<API_Coord> const& plan, QM_List<API_Coord3D>& list)
{
    list.SetSize(plan.count, false);
    for (QM_Long i = 0; i < list.count; ++i)
        (*list.handle)[i] = {(*plan.handle)[i].x, (*plan.handle)[i].y, 0};
}

}  // namespace

void QM_Arc::GetArcCos3D(QM_List<API_Coord3D>& list, QM_Long const& n) const
{
    QM_List<API_Coord> plan;
    GetArcCos(plan, n);
    To3D(plan, list);
}

void QM_Arc::GetArcCos3D(QM_List<API_Coord3D>& list, QM_Long nLarge, QM_Long nSmall, double radiusLimit) const
{
    QM_List<API_Coord> plan;
    GetArcCos(plan, nLarge, nSmall, radiusLimit);
    To3D(plan, list);
}

// ---- QM_Segment2D ----

bool QM_Segment2D::IntersectNoExt(QM_List<QM_Segment2D>& others) const
{
    for (QM_Long i = 0; i < others.count; ++i) {
        const QM_Segment2D& s = (*others.handle)[i];
        if (QM_Coincide(beg, s.beg) || QM_Coincide(beg, s.end) || QM_Coincide(end, s.beg) || QM_Coincide(end, s.end))
            continue;
        API_Coord p;
        if (Intersect(s.beg, s.end, p))
            return true;
    }
    return false;
}

bool QM_Segment2D::Intersect(API_Coord const& p1, API_Coord const& p2, API_Coord& out) const
{
    const double d1x = end.x - beg.x, d1y = end.y - beg.y;
    const double d2x = p2.x - p1.x, d2y = p2.y - p1.y;
    const double c = d1x * d2y - d1y * d2x;
    if (std::fabs(c) < kQM_AngleTolerance)
        return false;
    const double u = ((beg.y - p1.y) * d1x + (p1.x - beg.x) * d1y) / c;
    double t;
    if (std::fabs(d1x) < kQM_AngleTolerance) {
        if (d1y == 0)
            return false;  // this segment is a point
        t = (d2y * u + p1.y - beg.y) / d1y;
    } else {
        t = (d2x * u + p1.x - beg.x) / d1x;
    }
    if (t < 0 || t > 1 || u < 0 || u > 1)
        return false;
    out = {beg.x + t * d1x, beg.y + t * d1y};
    return true;
}

bool QM_Segment2D::IntersectNoExt(QM_Segment2D const& other, API_Coord& out) const
{
    out = {0, 0};
    if (QM_Coincide(beg, other.beg) || QM_Coincide(beg, other.end) || QM_Coincide(end, other.beg) ||
        QM_Coincide(end, other.end))
        return false;
    return Intersect(other.beg, other.end, out);
}

int QM_Segment2D::Intersect_ChkTouch(QM_Segment2D const& other, double const& tol) const
{
    const double T = std::fabs(tol);
    auto cross = [](API_Coord const& o, API_Coord const& a, API_Coord const& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    auto within = [T](API_Coord const& s0, API_Coord const& s1, API_Coord const& p) {
        if (std::fabs(s0.x - s1.x) <= T)
            return p.y >= std::min(s0.y, s1.y) - T && p.y <= std::max(s0.y, s1.y) + kQM_Coincidence;
        return p.x >= std::min(s0.x, s1.x) - T && p.x <= std::max(s0.x, s1.x) + kQM_Coincidence;
    };
    const API_Coord &A = beg, &B = end, &C = other.beg, &D = other.end;
    const double sC = cross(A, B, C), sD = cross(A, B, D);
    const bool colC = std::fabs(sC) < T, colD = std::fabs(sD) < T;
    if (colC && within(A, B, C))
        return 2;
    if (colD && within(A, B, D))
        return 2;
    if ((colC && colD) || sC * sD >= T * T)
        return 0;
    const double sA = cross(C, D, A), sB = cross(C, D, B);
    const bool colA = std::fabs(sA) < T, colB = std::fabs(sB) < T;
    if (colA && within(C, D, A))
        return 2;
    if (colB && within(C, D, B))
        return 2;
    if (colA && colB)
        return 0;
    return sA * sB < T * T ? 1 : 0;
}

double QM_Segment2D::AngleRad(double const& dx, double const& dy, double const& tol)
{
    if (std::fabs(dx) < tol && std::fabs(dy) < tol)
        return 0;
    if (std::fabs(dx) < tol)
        return dy > 0 ? kQM_Pi / 2 : 3 * kQM_Pi / 2;
    double a = std::atan(dy / dx);
    if (dx < 0)
        a += kQM_Pi;
    else if (dy <= 0)
        a += kQM_TwoPi;
    if (a >= kQM_TwoPi)
        a -= kQM_TwoPi;
    if (a < 0)
        a += kQM_TwoPi;
    return a;
}

double QM_Segment2D::AngleRad(API_Coord const& p, API_Coord const& q, double const& tol)
{
    return QM_AngleOfVector(q.x - p.x, q.y - p.y, tol);
}

namespace {

API_Coord StepTowards(API_Coord const& p, API_Coord const& q, double d, double theta)
{
    API_Coord r = p;
    const double sy = d * std::sin(theta), sx = d * std::cos(theta);
    if (p.y > q.y)
        r.y -= sy;
    else if (p.y < q.y)
        r.y += sy;
    if (p.x > q.x)
        r.x -= sx;
    else if (p.x < q.x)
        r.x += sx;
    return r;
}

double AcuteAngle(double dir)
{
    double t = std::fmod(dir, kQM_Pi);
    if (t > kQM_Pi / 2)
        t = kQM_Pi - t;
    return t;
}

}  // namespace

API_Coord QM_Segment2D::CoordAtDistance(API_Coord const& p, API_Coord const& q, double const& d)
{
    double theta;
    if (std::fabs(p.x - q.x) < kQM_Coincidence)
        theta = kQM_Pi / 2;
    else if (std::fabs(p.y - q.y) < kQM_Coincidence)
        theta = 0;
    else
        theta = AcuteAngle(AngleRad(p, q, kQM_AngleTolerance));
    return StepTowards(p, q, d, theta);
}

API_Coord QM_Segment2D::CoordAtDistance(double const& d) const
{
    double theta;
    if (std::fabs(beg.x - end.x) < kQM_Coincidence)
        theta = kQM_Pi / 2;
    else if (std::fabs(beg.y - end.y) < kQM_Coincidence)
        theta = 0;
    else
        theta = AcuteAngle(AngleRad(end.x - beg.x, end.y - beg.y, kQM_Coincidence));
    return StepTowards(beg, end, d, theta);
}

bool QM_Segment2D::CoordLieOn(API_Coord const& p, double const& tol) const
{
    if (QM_Coincide(beg, end))
        return false;
    if (std::fabs(beg.x - end.x) > std::fabs(beg.y - end.y)) {
        const double t = (p.x - end.x) / (beg.x - end.x);
        return std::fabs(p.y - (beg.y * t + end.y * (1 - t))) < tol && t >= 0 && t <= 1;
    }
    const double t = (p.y - end.y) / (beg.y - end.y);
    return std::fabs(p.x - (beg.x * t + end.x * (1 - t))) < tol && t >= 0 && t <= 1;
}

bool QM_Segment2D::Bisector(QM_Segment2D const& other, QM_Line2D& line) const
{
    API_Coord V, F1;
    if (QM_Coincide(beg, other.beg) || QM_Coincide(beg, other.end)) {
        V = beg;
        F1 = end;
    } else if (QM_Coincide(end, other.beg) || QM_Coincide(end, other.end)) {
        V = end;
        F1 = beg;
    } else {
        return false;
    }
    const API_Coord F2 = QM_Coincide(other.beg, V) ? other.end : other.beg;
    const double a1 = V.y - F1.y, b1 = F1.x - V.x, c1 = V.x * F1.y - F1.x * V.y;
    const double a2 = V.y - F2.y, b2 = F2.x - V.x, c2 = V.x * F2.y - F2.x * V.y;
    const double len1 = std::hypot(F1.x - V.x, F1.y - V.y), len2 = std::hypot(F2.x - V.x, F2.y - V.y);
    auto nudge = [](double v) { return std::fabs(v) < 0.001 ? 0.001 : v; };
    QM_Line2D cand;
    cand.a = nudge(a1 * len2 + a2 * len1);
    cand.b = nudge(b1 * len2 + b2 * len1);
    cand.c = c1 * len2 + c2 * len1;
    const double tx = V.x + 0.001, ty = -(cand.a * tx + cand.c) / cand.b;
    const double s1 = (V.x - F1.x) * (ty - F1.y) - (V.y - F1.y) * (tx - F1.x);
    const double s2 = (F2.x - V.x) * (ty - V.y) - (F2.y - V.y) * (tx - V.x);
    if ((s1 > 0 && s2 > 0) || (s1 <= 0 && s2 <= 0)) {
        line = cand;
        return true;
    }
    line.a = nudge(a1 * len2 - a2 * len1);
    line.b = nudge(b1 * len2 - b2 * len1);
    line.c = c1 * len2 - c2 * len1;
    return true;
}

// ---- QM_Segment3D ----

API_Coord3D QM_Segment3D::CoordAtDistance(double const& d) const
{
    const API_Coord p{beg.x, beg.y}, q{end.x, end.y};
    auto near = [](double u, double v) { return u >= v - kQM_Coincidence && u <= v + kQM_Coincidence; };
    double theta;
    if (near(p.x, q.x))
        theta = kQM_Pi / 2;
    else if (near(p.y, q.y))
        theta = 0;
    else
        theta = AcuteAngle(QM_Segment2D::AngleRad(q.x - p.x, q.y - p.y, kQM_Coincidence));
    const API_Coord r = StepTowards(p, q, d, theta);
    return {r.x, r.y, beg.z};
}

double QM_Segment3D::CoordZ(API_Coord3D const& p, double const& tol) const
{
    const double T = std::fabs(tol);
    if (std::fabs(p.x - beg.x) < T && std::fabs(p.y - beg.y) < T)
        return beg.z;
    if (std::fabs(p.x - end.x) < T && std::fabs(p.y - end.y) < T)
        return end.z;
    const double dx = beg.x - end.x, dy = beg.y - end.y;
    if (std::fabs(dy) > std::fabs(dx))
        return (beg.z - end.z) / dy * (p.y - end.y) + end.z;
    if (dx == 0)
        return beg.z;  // a vertical segment: no slope to follow
    return (beg.z - end.z) / dx * (p.x - end.x) + end.z;
}

// ---- QM_Line2D ----

bool QM_Line2D::IsParallelTo(QM_Line2D& other, double const& tol) const
{
    const double T = std::fabs(tol);
    if (std::fabs(b) < T)
        return std::fabs(other.b) < T;
    const double s1 = -a / b;
    double s2;
    if (other.b == 0)
        s2 = other.a > 0 ? -1.79769313486231e+308 : 1.79769313486231e+308;
    else
        s2 = -other.a / other.b;
    return std::fabs(s1 - s2) < T;
}

API_Coord QM_Line2D::Intersect(QM_Line2D const& other, double const& tol) const
{
    double det = a * other.b - b * other.a;
    if (det > 0 && det < tol)
        det = tol;
    else if (det < 0 && det > -tol)
        det = -tol;
    else if (det == 0)
        det = 1e-8;
    return {(b * other.c - other.b * c) / det, (other.a * c - a * other.c) / det};
}

API_Coord3D QM_Line2D::Intersect3D(QM_Line2D const& other, double const& tol) const
{
    const API_Coord p = Intersect(other, tol);
    return {p.x, p.y, 0};
}

API_Coord QM_Line2D::PerpendicularFoot(API_Coord const& p) const
{
    QM_Line2D perp;
    if (std::fabs(a) < kFootTolerance) {
        perp.a = 1;
        perp.b = 0;
        perp.c = -p.x;
    } else {
        perp.a = b / a;
        perp.b = -1;
        perp.c = p.y - p.x * b / a;
    }
    return Intersect(perp, kFootTolerance);
}

// ---- QM_Vector2D ----

bool QM_Vector2D::IsParallelTo(QM_Vector2D const& v, double* factor, double tol) const
{
    const double T = std::fabs(tol);
    bool open = false;
    double f = 1;
    if (std::fabs(v.x) < T) {
        if (std::fabs(x) >= T)
            return false;
        open = true;
    } else {
        f = x / v.x;
    }
    if (std::fabs(v.y) < T) {
        if (open)
            return false;
        if (std::fabs(y) < T) {
            if (factor)
                *factor = f;
            return true;
        }
        return false;
    }
    const double g = y / v.y;
    if (open) {
        if (factor)
            *factor = g;
        return true;
    }
    const double slack = std::fabs(T / v.y);
    if (g - slack <= f && f <= g + slack) {
        if (factor)
            *factor = f;
        return true;
    }
    return false;
}
