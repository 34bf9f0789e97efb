// The SOSI reader's geometry: thinning filters, arcs, circles and splines, the extent
// and the altitude filter of the height curves.
#include "SOSIFile.h"

#include "ImportLines.h"

#include "Geometry/Spline.h"

#include <cmath>
#include <set>
#include <unordered_map>
#include <utility>

namespace {

// Turns parsed SOSI coordinates into geometry that can be measured and drawn. The thinning filters
// rewrite coords, or a ring passed in, and report whether enough points remain for the shape.
// Arcs, circles and Bezier curves are derived from an object's own coordinates, and ComputeBox
// samples them through the same helpers that element creation uses. ComputeBox also records the
// altitude range of the level height curves, and FilterKurve compares the chosen limits with that
// range, so the box has to be computed first.
constexpr double kTwoPi = 6.283185307179586;
// Angles of points this close to the centre are 0; arcs of less sweep are empty.
constexpr double kSOSIAngleTol = 1e-5;

double Plan(API_Coord3D const& a, API_Coord3D const& b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool Same3(API_Coord3D const& a, API_Coord3D const& b)
{
    // Each axis is compared on its own with a strict limit, altitude included, so two points that
    // coincide in plan but differ in z are not the same here.
    return std::fabs(a.x - b.x) < kSOSISame && std::fabs(a.y - b.y) < kSOSISame && std::fabs(a.z - b.z) < kSOSISame;
}

// The angle of p about c in [0, 2π); 0 for a point on the centre.
double AngleAbout(API_Coord const& c, double x, double y)
{
    // This close to the centre the direction would come from rounding noise, so it is fixed at 0.
    if (std::fabs(x - c.x) < kSOSIAngleTol && std::fabs(y - c.y) < kSOSIAngleTol)
        return 0;
    double a = std::atan2(y - c.y, x - c.x);
    // atan2 answers in (-π, π]; a point straight below the centre gives -π/2 and becomes 3π/2.
    if (a < 0)
        a += kTwoPi;
    return a;
}

// The counter-clockwise sweep from angle a to angle b, in [0, 2π).
double SweepCCW(double a, double b)
{
    // fmod keeps the sign of its first argument, hence the correction after it: from 3π/2 to π/2
    // it gives -π, which becomes π. Equal angles give 0, never a full turn, so whole circles must
    // set their end angle themselves.
    double s = std::fmod(b - a, kTwoPi);
    if (s < 0)
        s += kTwoPi;
    return s;
}

// A grid of cells of side d over kept points, to find a kept point within d.
class NearGrid {
public:
    explicit NearGrid(double d) : d_(d) {}
    bool Near(API_Coord3D const& p) const
    {
        // With cells of side d, a point closer than d can only lie in the same cell or one of its
        // eight neighbours. For d = 10 and x = 25 the cell is 2, and cells 1 to 3 cover x from 10
        // to 40.
        const long long cx = Cell(p.x), cy = Cell(p.y);
        for (long long i = cx - 1; i <= cx + 1; ++i)
            for (long long j = cy - 1; j <= cy + 1; ++j) {
                auto it = cells_.find(Key(i, j));
                if (it == cells_.end())
                    continue;
                // The true distance decides, so points that merely share a cell or a key do no
                // harm. A point at exactly d is not near.
                for (auto const& q : it->second)
                    if (Plan(p, q) < d_)
                        return true;
            }
        return false;
    }
    void Add(API_Coord3D const& p) { cells_[Key(Cell(p.x), Cell(p.y))].push_back(p); }

private:
    long long Cell(double v) const
    {
        // Far-off coordinates share the edge cells: still correct, only slower.
        const double c = std::floor(v / d_);
        // The clamp comes before the cast because a double outside the range of long long has no
        // defined conversion. It also leaves room for the one-cell steps in Near.
        return c < -1e15 ? -1000000000000000LL : c > 1e15 ? 1000000000000000LL : (long long)c;
    }
    static std::uint64_t Key(long long i, long long j)
    {
        // Two different cells may get the same key; their points then share one list, which Near
        // sorts out by distance.
        return std::uint64_t(i) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(j);
    }
    double d_;
    std::unordered_map<std::uint64_t, std::vector<API_Coord3D>> cells_;
};

// Removes coordinates pair by pair: while more than two remain and the closest pair of
// neighbours (the first of equals) is closer than d, its first coordinate goes, or its
// second when `keepFirst` and the pair is the first one.
void ThinClosestPairs(std::vector<API_Coord3D>& pts, double d, bool keepFirst)
{
    const std::size_t n = pts.size();
    if (n <= 2)
        return;
    // The points form a doubly linked list by index, with n meaning no neighbour, so removing one
    // costs no shifting and indices stay valid as keys in the set.
    std::vector<std::size_t> prev(n), next(n);
    for (std::size_t i = 0; i < n; ++i) {
        prev[i] = i == 0 ? n : i - 1;
        next[i] = i + 1;  // n: none
    }
    std::vector<bool> gone(n, false);
    // Pairs by (distance, index of their first coordinate): the first of equals first.
    std::set<std::pair<double, std::size_t>> pairs;
    // The length under which a pair was inserted is kept, because erasing it from the set needs
    // exactly the same key.
    std::vector<double> dist(n, 0);
    auto addPair = [&](std::size_t i) {
        if (i < n && next[i] < n) {
            dist[i] = Plan(pts[i], pts[next[i]]);
            pairs.insert({dist[i], i});
        }
    };
    auto dropPair = [&](std::size_t i) {
        if (i < n && next[i] < n)
            pairs.erase({dist[i], i});
    };
    for (std::size_t i = 0; i + 1 < n; ++i)
        addPair(i);
    std::size_t head = 0, left = n;
    // Example with x = 0, 1, 10, 10.5 and d = 2: the pair 10 and 10.5 is closest, so 10 goes. Then
    // the pair 0 and 1 loses 0, or loses 1 with `keepFirst`. Two points remain and the loop ends.
    while (left > 2 && !pairs.empty()) {
        auto const [distance, first] = *pairs.begin();
        if (!(distance < d))
            break;
        const std::size_t k = keepFirst && first == head ? next[first] : first;
        const std::size_t p = prev[k], q = next[k];
        // Both pairs that touch k must leave the set before the links change, since dropPair reads
        // next to tell whether a pair exists.
        dropPair(p);
        dropPair(k);
        if (p < n)
            next[p] = q;
        else
            head = q;
        if (q < n)
            prev[q] = p;
        gone[k] = true;
        --left;
        // The neighbours of k now form a new pair, which may itself be the closest; addPair
        // ignores it when either side is missing.
        addPair(p);
    }
    std::vector<API_Coord3D> kept;
    kept.reserve(left);
    for (std::size_t i = 0; i < n; ++i)
        if (!gone[i])
            kept.push_back(pts[i]);
    pts = std::move(kept);
}

}  // namespace

void SOSIFileCls::FilterPoints(double* d)
{
    // A null d means the distance held in the object; the other filters fall back to
    // filterDistance instead.
    const double dist = d ? *d : distance;
    if (std::fabs(dist) < kImportNoFilter)
        return;
    std::vector<API_Coord3D> kept;
    NearGrid grid(std::fabs(dist));
    // Each point is measured only against points already kept, so the order decides who survives.
    // With x = 0, 6, 12 and a distance of 10, 6 goes but 12 stays, being 12 away from 0.
    for (auto const& p : coords)
        if (!grid.Near(p)) {
            grid.Add(p);
            kept.push_back(p);
        }
    // Points already stored as SOSI_Punkt objects also block new ones nearby. They go in a second
    // grid, so they do not influence the thinning above.
    NearGrid punkts(std::fabs(dist));
    bool any = false;
    for (auto const& o : objects)
        if (o.kind == SOSI_Punkt && !o.coords.empty()) {
            punkts.Add(o.coords[0]);
            any = true;
        }
    coords.clear();
    for (auto const& p : kept)
        if (!any || !punkts.Near(p))
            coords.push_back(p);
}

bool SOSIFileCls::FilterPolyline(double* d)
{
    if (coords.size() < 2)
        return false;
    const double dist = d ? *d : filterDistance;
    // Has to be noted before thinning, which may change the ends.
    const bool closed = Same3(coords.front(), coords.back());
    // Thinned from the start as the shapefile import does, so a line keeps its extent.
    ImportThinLine(coords, dist);
    // A closed line thinned down to two points closer than the distance has collapsed; dropping
    // one makes the result false.
    if (closed && coords.size() == 2 && Plan(coords[0], coords[1]) < dist)
        coords.pop_back();
    return coords.size() > 1;
}

bool SOSIFileCls::FilterSpline(double* d)
{
    if (coords.empty())
        return false;
    const double dist = d ? *d : filterDistance;
    std::vector<API_Coord3D> list;
    list.reserve(coords.size() + 2);
    // The first and last points are doubled so that each curve point has an entry on both sides. A
    // curve point can then be removed together with its two neighbours in the same way at the ends
    // as in the middle.
    list.push_back(coords.front());
    list.insert(list.end(), coords.begin(), coords.end());
    list.push_back(coords.back());
    while (list.size() > 8) {
        // The points of the curve stand at 1, 4, 7, ... before the last copy.
        std::size_t best = 0;
        double bestDist = 0;
        // Finds the closest two successive curve points, the first of equals. `best` is the index
        // of the earlier one; since curve points start at 1, 0 can mean none found.
        for (std::size_t j = 4; j + 1 < list.size(); j += 3) {
            const double pd = Plan(list[j - 3], list[j]);
            if (best == 0 || pd < bestDist) {
                best = j - 3;
                bestDist = pd;
            }
        }
        if (best == 0 || !(bestDist < dist))
            break;
        // Takes out the curve point with the control points before and after it, which keeps the
        // spacing of three. With seven coordinates the list has nine entries; removing the point
        // at 4 erases 3 to 5 and leaves six, so four coordinates remain. The last curve point is
        // never the one removed.
        list.erase(list.begin() + std::ptrdiff_t(best - 1), list.begin() + std::ptrdiff_t(best + 2));
    }
    coords.assign(list.begin() + 1, list.end() - 1);
    // One Bezier segment needs four coordinates: two ends and two control points.
    return coords.size() > 3;
}

bool SOSIFileCls::FilterFlate(std::vector<API_Coord3D>& ring, double* d)
{
    if (ring.size() < 2 || !Same3(ring.front(), ring.back()))
        return false;
    const double dist = d ? *d : filterDistance;
    // The start is kept, and in a pair with the last point the other one goes, so both ends stay
    // and the ring remains closed.
    ThinClosestPairs(ring, dist, true);
    if (ring.size() == 2 && Plan(ring[0], ring[1]) < dist)
        ring.pop_back();
    // A closed triangle is four coordinates, the first one repeated; fewer enclose no area.
    return ring.size() > 3;
}

void SOSIFileCls::ArcFromBUE(SOSIData const& object, QM_Arc& arc)
{
    // Emptied first, so each early return leaves an arc that callers recognise by a radiusX of 0
    // or less.
    arc.SetEmpty();
    if (object.coords.size() < 2 || (object.kind == SOSI_Buep && object.coords.size() < 3))
        return;
    API_Coord3D const& p0 = object.coords.front();
    API_Coord centre{};
    double r = 0;
    double a0 = 0, a1 = 0, sweep = 0;
    if (object.kind == SOSI_Bue) {
        API_Coord3D const& p1 = object.coords.back();
        r = std::fabs(object.radius);
        const double mx = (p0.x + p1.x) / 2, my = (p0.y + p1.y) / 2;
        // h is half the chord. Centre, chord middle and start form a right triangle with r as its
        // longest side, which gives the centre's distance k from the chord below.
        const double h = std::hypot(p0.x - mx, p0.y - my);
        if (h < kSOSISame)
            return;  // no chord: no arc
        // A half circle: the centre is the chord's middle. Taken separately because rounding could
        // make r slightly less than h and the root below invalid.
        if (std::fabs(h - r) < kSOSISame) {
            centre = {mx, my};
        } else {
            // A radius under half the chord reaches no end: no centre.
            if (r < h)
                return;
            const double k = std::sqrt(r * r - h * h);
            const double l = 2 * h;
            // Left of the direction from start to end for a positive radius, right for a negative one.
            const double nx = -(p1.y - p0.y) / l, ny = (p1.x - p0.x) / l;
            const double s = object.radius > 0 ? 1 : -1;
            // Start (0,0), end (2,0) and radius √2 give h = 1, k = 1 and normal (0,1), so the
            // centre is (1,1). The angles are 5π/4 and 7π/4, a sweep of π/2. With radius -√2 the
            // centre is (1,-1), and after the swap the arc runs from π/4 to 3π/4.
            centre = {mx + s * k * nx, my + s * k * ny};
        }
        a0 = AngleAbout(centre, p0.x, p0.y);
        a1 = AngleAbout(centre, p1.x, p1.y);
        // From start to end counter-clockwise about a centre on the left, clockwise about one on
        // the right: the shorter way round, bulging right of the chord for a positive radius.
        if (object.radius < 0)
            std::swap(a0, a1);
        sweep = SweepCCW(a0, a1);
    } else {
        API_Coord3D const& pm = object.coords[1];
        API_Coord3D const& p2 = object.coords[2];
        const API_Coord3D c = QM_Arc::Origin(p0, pm, p2);
        centre = {c.x, c.y};
        r = std::hypot(p0.x - centre.x, p0.y - centre.y);
        a0 = AngleAbout(centre, p0.x, p0.y);
        a1 = AngleAbout(centre, p2.x, p2.y);
        // Through its middle point.
        sweep = SweepCCW(a0, a1);
        // If the middle point comes later than the end when going counter-clockwise, the arc runs
        // the other way round. Start at 0, end at π, middle at 3π/2: the ends are swapped and the
        // arc runs from π to 2π.
        if (SweepCCW(a0, AngleAbout(centre, pm.x, pm.y)) > sweep) {
            std::swap(a0, a1);
            sweep = kTwoPi - sweep;
        }
    }
    // Three points that define no usable circle can end here with a centre or radius that is not
    // finite. The sweep test is written negated so that a NaN is refused as well.
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(r) || r < kSOSISame ||
        !(sweep >= kSOSIAngleTol))
        return;
    arc.origin = centre;
    arc.radiusX = arc.radiusY = r;
    arc.ratio = 1;
    arc.axisAngle = 0;
    arc.begAng = a0;
    arc.endAng = a0 + sweep;  // counter-clockwise, past 2π when it runs across angle 0
}

void SOSIFileCls::CircleFromSIRKEL(SOSIData const& object, QM_Arc& arc)
{
    arc.SetEmpty();
    if (object.coords.empty() || (object.kind == SOSI_Sirkelp && object.coords.size() < 3))
        return;
    API_Coord centre{};
    double r = 0;
    // A SOSI_Sirkel carries its centre and radius; the other kind is the circle through its first
    // three coordinates.
    if (object.kind == SOSI_Sirkel) {
        centre = {object.coords[0].x, object.coords[0].y};
        r = std::fabs(object.radius);
    } else {
        const API_Coord3D c = QM_Arc::Origin(object.coords[0], object.coords[1], object.coords[2]);
        centre = {c.x, c.y};
        r = std::hypot(object.coords[0].x - c.x, object.coords[0].y - c.y);
    }
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(r) || r < kSOSISame)
        return;
    arc.origin = centre;
    arc.radiusX = arc.radiusY = r;
    arc.ratio = 1;
    arc.axisAngle = 0;
    arc.begAng = 0;
    arc.endAng = kTwoPi;
}

bool SOSIFileCls::ArcCos(SOSIData const& object, QM_Arc const& arc, long n, std::vector<API_Coord3D>& points) const
{
    points.clear();
    QM_List<API_Coord> plan;
    arc.GetArcCos(plan, n);
    // The arc is plane, so all its points take the altitude of the object's first coordinate.
    const double z = object.coords.empty() ? 0 : object.coords[0].z;
    for (QM_Long i = 0; i < plan.count; ++i)
        points.push_back({(*plan.handle)[i].x, (*plan.handle)[i].y, z});
    // n steps need n + 1 points; any other count is reported as a failure, though the points
    // obtained are still handed back.
    return plan.count == QM_Long(n) + 1;
}

bool SOSIFileCls::SplineFromBEZIER(SOSIData const& object, std::vector<API_Coord>& points,
                                   std::vector<API_SplineDir>& dirs)
{
    points.clear();
    dirs.clear();
    auto const& c = object.coords;
    // Every third coordinate lies on the curve, and those between are control points. Seven
    // coordinates give three curve points, at 0, 3 and 6. The first and last have no control point
    // on their outer side and use themselves.
    for (std::size_t i = 0; i < c.size(); i += 3) {
        const API_Coord p{c[i].x, c[i].y};
        const API_Coord before = i == 0 ? p : API_Coord{c[i - 1].x, c[i - 1].y};
        const API_Coord after = i + 1 < c.size() ? API_Coord{c[i + 1].x, c[i + 1].y} : p;
        API_SplineDir dir{};
        Geometry::SetBezierDirType(p, before, after, &dir);
        points.push_back(p);
        dirs.push_back(dir);
    }
    return points.size() >= 2;
}

bool SOSIFileCls::SplineCosByNSubs(SOSIData const& object, long const& n, std::vector<API_Coord3D>& out)
{
    out.clear();
    std::vector<API_Coord> points;
    std::vector<API_SplineDir> dirs;
    Geometry::BezierDetails spline;
    const bool spl = SplineFromBEZIER(object, points, dirs);
    // False is returned only when the host refuses to build the spline. Too few points or no steps
    // count as success, with the bare curve points as the result.
    if (!spl || n <= 0 ||
        Geometry::BezierDetails_Build(points.data(), Int32(points.size()), dirs.data(), false, &spline) != NoError) {
        for (auto const& p : points)
            out.push_back({p.x, p.y, 0});
        return !spl || n <= 0;
    }
    // The range stops just short of both ends, 0.001 to 1.999 for three points; the exact end
    // points are added separately.
    const double length = Geometry::SplineLen(spline, 0.001, double(points.size()) - 1.001);
    out.push_back({points.front().x, points.front().y, 0});
    if (length > 0 && std::isfinite(length))
        for (double t : Geometry::DivSplinePart(spline, false, true, length / double(n))) {
            const API_Coord p = Geometry::GetSplineVal(spline, t);
            out.push_back({p.x, p.y, 0});
        }
    out.push_back({points.back().x, points.back().y, 0});
    return true;
}

void SOSIFileCls::ComputeBox()
{
    extent.Empty();
    levelMin = {kImportEmptyMin, kImportEmptyMin, kImportEmptyMin};
    levelMax = {-kImportEmptyMin, -kImportEmptyMin, -kImportEmptyMin};
    std::vector<API_Coord3D> pts;
    // Objects that CreatePrim skips for import kind 1 are left out here too, so they do not widen
    // the extent.
    for (auto& o : objects) {
        if (importKind == 1 && (o.kind == SOSI_Punkt || o.kind == SOSI_Sverm || o.kind == SOSI_Tekst))
            continue;
        switch (o.kind) {
        case SOSI_Punkt:
        case SOSI_Tekst:
            if (!o.coords.empty())
                extent.Take(o.coords[0].x, o.coords[0].y);
            break;
        case SOSI_Sverm:
        case SOSI_Linje:
            for (auto const& p : o.coords)
                extent.Take(p.x, p.y);
            break;
        case SOSI_Kurve: {
            bool level = true;
            // Neighbours are compared, not each point with the first. The loop stops at the first
            // step in altitude.
            for (std::size_t i = 1; i < o.coords.size() && level; ++i)
                level = std::fabs(o.coords[i].z - o.coords[i - 1].z) < kSOSISame;
            // Counted on from the present value; ReadFile is where the count is set to 0.
            if (level)
                ++levelCurves;
            for (auto const& p : o.coords) {
                extent.Take(p.x, p.y);
                if (!level)
                    continue;
                levelMin = {std::min(levelMin.x, p.x), std::min(levelMin.y, p.y), std::min(levelMin.z, p.z)};
                levelMax = {std::max(levelMax.x, p.x), std::max(levelMax.y, p.y), std::max(levelMax.z, p.z)};
            }
            break;
        }
        case SOSI_Bue:
        case SOSI_Buep:
        case SOSI_Sirkel:
        case SOSI_Sirkelp: {
            QM_Arc arc;
            // Relies on the order of the kinds in the enumeration: the two arc kinds come before
            // the two circle kinds.
            if (o.kind <= SOSI_Buep)
                ArcFromBUE(o, arc);
            else
                CircleFromSIRKEL(o, arc);
            if (arc.radiusX <= 0)
                break;
            (void)ArcCos(o, arc, kSOSIArcSteps, pts);
            for (auto const& p : pts)
                extent.Take(p.x, p.y);
            break;
        }
        case SOSI_Bezier:
            (void)SplineCosByNSubs(o, kSOSIArcSteps, pts);
            for (auto const& p : pts)
                extent.Take(p.x, p.y);
            break;
        case SOSI_Flate:
            for (auto const& ring : o.parts)
                for (auto const& p : ring)
                    extent.Take(p.x, p.y);
            break;
        default:
            break;
        }
    }
    // The limits start as the full range found. FilterKurve reads limits equal to that range as no
    // restriction.
    firstAltitude = levelMin.z;
    finalAltitude = levelMax.z;
}

void SOSIFileCls::FilterKurve()
{
    if (!altitudeFilter)
        return;
    auto isLevel = [](SOSIData const& o) {
        if (o.kind != SOSI_Kurve || o.coords.empty())
            return false;
        for (std::size_t i = 1; i < o.coords.size(); ++i)
            if (!(std::fabs(o.coords[i].z - o.coords[i - 1].z) < kSOSISame))
                return false;
        return true;
    };
    // An equidistance near 0 means no steps, which also keeps the division below from having a
    // zero divisor.
    const bool stepped = std::fabs(equidistance) >= kSOSISame;
    const bool ranged = std::fabs(firstAltitude - levelMin.z) >= kSOSISame ||
                        std::fabs(finalAltitude - levelMax.z) >= kSOSISame;
    if (!stepped && !ranged)
        return;
    std::vector<SOSIData> kept;
    kept.reserve(objects.size());
    for (auto& o : objects) {
        bool keep = true;
        if (isLevel(o)) {
            const double h = o.coords[0].z;
            if (stepped) {
                // The altitude of the nearest step, computed once: no drift from repeated addition.
                const double k = std::round((h - firstAltitude) / equidistance);
                // With a first altitude of 10 and steps of 5, h = 20 gives k = 2 and at = 20, so
                // the curve stays. h = 22 also gives k = 2 but lies 2 away from 20, so it goes.
                const double at = firstAltitude + k * equidistance;
                keep = std::isfinite(at) && k >= 0 && at <= finalAltitude + kSOSISame && std::fabs(at - h) < kSOSISame;
            } else {
                keep = !(h < firstAltitude || h > finalAltitude);
            }
        }
        // Curves that are not level and all other kinds pass untouched, and the order is kept.
        // Objects are moved out, so the old list must not be read before it is replaced.
        if (keep)
            kept.push_back(std::move(o));
    }
    objects = std::move(kept);
}
