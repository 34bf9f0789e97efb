// The CGAL side of the 3D model: every triangulation the host makes and the
// exact overlay of solid operations live here, so that only this file pulls
// in CGAL and its exact kernel compiles once. Topology is decided with exact
// predicates and, where new points are made, exact constructions; points
// are rounded to doubles once, and where rounding makes segments cross, the
// crossing is resolved exactly again.
#include "model3d/MeshCore.h"
#include "model3d/RectGrid.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Constrained_triangulation_plus_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Spatial_sort_traits_adapter_2.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <CGAL/property_map.h>
#include <CGAL/spatial_sort.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace kvhost::model3d {
namespace {

using Ik = CGAL::Exact_predicates_inexact_constructions_kernel;
using Ek = CGAL::Exact_predicates_exact_constructions_kernel;
using EP = Ek::Point_2;
using FT = Ek::FT;

// Rounds of exact re-resolution after rounding made segments cross; real
// input needs one, each further round only meets crossings made by rounding.
constexpr int kMaxRoundingPasses = 8;
// Rounds stop early once they have made this many times the segments they
// started with (plus a few): segments running along each other within
// rounding can cross anew in every round, and the last round's
// triangulation then stands.
constexpr std::size_t kMaxRoundingGrowth = 4;
constexpr std::size_t kRoundingSlack = 1024;

constexpr double kUnknownZ = std::numeric_limits<double>::quiet_NaN();

// Units of rounding (of the coordinates) within which a point lies on a line.
constexpr double kOnLineUlps = 64.0;
// Units of rounding within which a rounded point is put on a corner of the
// cells or on a point rounded before: closer, the two would fold the cells
// between them.
constexpr double kSnapUlps = 2.0;
// Units of rounding within which a crossing (a point not given as doubles)
// is put on a corner of the cells or on a point rounded before: a side that
// passes a corner within rounding (an operator's side along cells' sides that
// earlier rounding bent by a unit or two) would otherwise cross them a few
// units beside it, and leave needles of cells there that every later
// operation cuts again.
constexpr double kCornerSnapUlps = 8.0;

// ---- triangulation types

struct VInfo {
    double z = kUnknownZ;
    int id = -1;  // index of the input point; -1: made by the triangulation
};
struct FInfo {
    int nesting = -1;
    int region = -1;
    int order = -1;  // position in face order, for deterministic choices
};
// Over doubles with exact predicates: the terrain and every rounded result.
using Vb = CGAL::Triangulation_vertex_base_with_info_2<VInfo, Ik>;
using Fbi = CGAL::Triangulation_face_base_with_info_2<FInfo, Ik>;
using Fb = CGAL::Constrained_triangulation_face_base_2<Ik, Fbi>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Ik, Tds, CGAL::Exact_predicates_tag>;
using CdtPlus = CGAL::Constrained_triangulation_plus_2<Cdt>;
using VH = CdtPlus::Vertex_handle;
using FH = CdtPlus::Face_handle;
using Cid = CdtPlus::Constraint_id;

// Over exact numbers, crossings made exactly: where topology is decided.
using EVb = CGAL::Triangulation_vertex_base_2<Ek>;
using EFbi = CGAL::Triangulation_face_base_with_info_2<FInfo, Ek>;
using EFb = CGAL::Constrained_triangulation_face_base_2<Ek, EFbi>;
using ETds = CGAL::Triangulation_data_structure_2<EVb, EFb>;
using ECdt = CGAL::Constrained_Delaunay_triangulation_2<Ek, ETds, CGAL::Exact_intersections_tag>;
using ECdtPlus = CGAL::Constrained_triangulation_plus_2<ECdt>;
using EVH = ECdt::Vertex_handle;
using EFH = ECdt::Face_handle;

using SortTraits = CGAL::Spatial_sort_traits_adapter_2<Ik, CGAL::Pointer_property_map<Ik::Point_2>::const_type>;

// ---- points by exact coordinates

struct PtKey {
    double x, y;
    bool operator==(const PtKey& o) const { return std::memcmp(this, &o, sizeof(PtKey)) == 0; }
};
struct PtKeyHash {
    std::size_t operator()(const PtKey& k) const
    {
        std::uint64_t a, b;
        std::memcpy(&a, &k.x, 8);
        std::memcpy(&b, &k.y, 8);
        return std::size_t(a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a << 6)));
    }
};
PtKey KeyOf(const Pt2& p)
{
    return {p.x + 0.0, p.y + 0.0};  // -0.0 is 0.0
}

// Each plan position once, in order of first appearance.
struct PointSet {
    std::vector<Pt2> pts;
    std::unordered_map<PtKey, int, PtKeyHash> index;
    int Add(const Pt2& p)
    {
        auto [it, added] = index.emplace(KeyOf(p), int(pts.size()));
        if (added)
            pts.push_back({p.x + 0.0, p.y + 0.0});
        return it->second;
    }
};

// A fixed edge between two points of a point list, with what it came from.
struct Seg {
    int a, b;
    int origin;
};

// A double that an exact number rounds to: the middle of its interval, made
// tight by exact evaluation when it is not already a few units wide.
double Round(const FT& v)
{
    std::pair<double, double> i = CGAL::to_interval(v);
    const double mag = std::max(std::fabs(i.first), std::fabs(i.second));
    if (i.second - i.first > 4.0 * std::numeric_limits<double>::epsilon() * mag) {
        v.exact();
        i = CGAL::to_interval(v);
    }
    return i.first == i.second ? i.first + 0.0 : i.first + (i.second - i.first) / 2.0;
}

Pt2 RoundPoint(const EP& p)
{
    return {Round(p.x()), Round(p.y())};
}

// Where a point made exactly goes among doubles.
using Placer = std::function<Pt2(const EP&)>;

// Near a point, without exact evaluation.
Pt2 ApproxPoint(const EP& p)
{
    return {CGAL::to_double(p.x()), CGAL::to_double(p.y())};
}

// Inserts points in spatial order (much faster than input order) and
// returns the vertex of each; a point already present keeps its vertex.
template <class Tri, class Base = Tri>
std::vector<typename Tri::Vertex_handle> InsertSorted(Tri& t, const std::vector<Pt2>& points)
{
    if (points.empty())
        return {};  // the property map would take the address of element 0
    std::vector<Ik::Point_2> approx;
    approx.reserve(points.size());
    for (const Pt2& p : points)
        approx.emplace_back(p.x, p.y);
    const std::vector<Ik::Point_2>& sorted = approx;
    std::vector<std::size_t> order(points.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    CGAL::spatial_sort(order.begin(), order.end(), SortTraits(CGAL::make_property_map(sorted)));
    std::vector<typename Tri::Vertex_handle> handles(points.size());
    typename Tri::Face_handle hint;
    for (std::size_t i : order) {
        auto v = t.Base::insert(typename Tri::Point(points[i].x, points[i].y), hint);
        hint = v->face();
        handles[i] = v;
    }
    return handles;
}

// Nesting of every face: 0 outside, +1 across each edge for which `isBorder`
// holds. A breadth-first walk, so depth does not follow the input.
template <class Tri, class IsBorder>
void MarkNesting(Tri& t, IsBorder isBorder)
{
    if (t.dimension() < 2)
        return;  // points or a line: no face at all
    for (auto f = t.all_faces_begin(); f != t.all_faces_end(); ++f)
        f->info().nesting = -1;
    std::vector<std::pair<typename Tri::Face_handle, int>> seeds;
    std::vector<typename Tri::Face_handle> stack;
    seeds.emplace_back(t.infinite_face(), 0);
    // Seeds of one level are all handled before the next level's.
    for (std::size_t next = 0; next < seeds.size(); ++next) {
        auto [start, level] = seeds[next];
        if (start->info().nesting != -1)
            continue;
        start->info().nesting = level;
        stack.assign(1, start);
        while (!stack.empty()) {
            auto f = stack.back();
            stack.pop_back();
            for (int i = 0; i < 3; ++i) {
                auto n = f->neighbor(i);
                if (n->info().nesting != -1)
                    continue;
                if (isBorder(f, i)) {
                    seeds.emplace_back(n, level + 1);
                } else {
                    n->info().nesting = level;
                    stack.push_back(n);
                }
            }
        }
    }
}

// Regions of finite faces joined across edges that are not fixed; face
// order and region numbers follow the triangulation's face order. Returns
// the faces of each region.
template <class Tri>
std::vector<std::vector<typename Tri::Face_handle>> MarkRegions(Tri& t)
{
    using F = typename Tri::Face_handle;
    std::vector<std::vector<F>> regions;
    int order = 0;
    for (auto f = t.all_faces_begin(); f != t.all_faces_end(); ++f)
        f->info().region = -1;
    for (auto f = t.finite_faces_begin(); f != t.finite_faces_end(); ++f)
        f->info().order = order++;
    std::vector<F> stack;
    for (auto fi = t.finite_faces_begin(); fi != t.finite_faces_end(); ++fi) {
        F start = fi;
        if (start->info().region >= 0)
            continue;
        const int r = int(regions.size());
        regions.emplace_back();
        start->info().region = r;
        stack.assign(1, start);
        while (!stack.empty()) {
            F f = stack.back();
            stack.pop_back();
            regions.back().push_back(f);
            for (int i = 0; i < 3; ++i) {
                F n = f->neighbor(i);
                if (f->is_constrained(i) || t.is_infinite(n) || n->info().region >= 0)
                    continue;
                n->info().region = r;
                stack.push_back(n);
            }
        }
    }
    return regions;
}

// ---- fixed edges between double points

// Builds `cdt` over the points and the segments; true when no segment meets
// another away from the points: every fixed edge then joins two input points
// and lies exactly on its segment. `cids` follows `segs` (null for a
// segment of one point).
bool BuildChecked(CdtPlus& cdt, const std::vector<Pt2>& pts, const std::vector<Seg>& segs, std::vector<Cid>& cids)
{
    cdt.clear();
    cids.clear();
    const std::vector<VH> handles = InsertSorted<CdtPlus, Cdt>(cdt, pts);
    for (std::size_t i = 0; i < handles.size(); ++i)
        handles[i]->info().id = int(i);
    // No fixed edge exists yet, so the plain insertion of the underlying
    // triangulation was enough and spared the constraint bookkeeping.
    cids.reserve(segs.size());
    for (const Seg& s : segs) {
        if (handles[std::size_t(s.a)] == handles[std::size_t(s.b)]) {
            cids.push_back(Cid(nullptr));
            continue;
        }
        cids.push_back(cdt.insert_constraint(handles[std::size_t(s.a)], handles[std::size_t(s.b)]));
    }
    if (cdt.number_of_vertices() != pts.size())
        return false;  // a crossing made a point
    for (std::size_t i = 0; i < segs.size(); ++i) {
        if (cids[i] == Cid(nullptr))
            continue;
        const Ik::Point_2 a(pts[std::size_t(segs[i].a)].x, pts[std::size_t(segs[i].a)].y);
        const Ik::Point_2 b(pts[std::size_t(segs[i].b)].x, pts[std::size_t(segs[i].b)].y);
        for (auto it = cdt.vertices_in_constraint_begin(cids[i]); it != cdt.vertices_in_constraint_end(cids[i]); ++it) {
            const VH v = *it;
            if (v->info().id < 0)
                return false;
            if (v->info().id == segs[i].a || v->info().id == segs[i].b)
                continue;
            // A crossing that could not be made was routed through a point
            // of one of the segments: that point is off the other.
            if (!CGAL::are_strictly_ordered_along_line(a, v->point(), b))
                return false;
        }
    }
    return true;
}

// Each segment as a chain through the points that lie on it within
// `relative` of its coordinates (other than its ends), in order along it.
// Segments whose origin `fixed` marks are left as they are.
std::vector<Seg> ThroughPointsOnThem(const std::vector<Pt2>& pts, const std::vector<Seg>& segs,
                                     double relative = kOnEdgeRelative, const std::vector<char>* fixed = nullptr);

// The segments made to meet only at their ends: the exact arrangement of the
// segments, every point rounded once; again while rounding made crossings.
// New points are appended; each piece keeps its segment's origin.
bool Resolve(CdtPlus& cdt, std::vector<Pt2>& pts, std::vector<Seg>& segs, std::vector<Cid>& cids, const Placer& place,
             double through, const std::vector<char>* fixed)
{
    const std::size_t limit = kMaxRoundingGrowth * segs.size() + kRoundingSlack;
    for (int pass = 0; pass < kMaxRoundingPasses; ++pass) {
        ECdtPlus exact;
        const std::vector<ECdtPlus::Vertex_handle> handles = InsertSorted<ECdtPlus, ECdt>(exact, pts);
        std::vector<std::pair<ECdtPlus::Constraint_id, int>> made;
        made.reserve(segs.size());
        for (const Seg& s : segs)
            if (handles[std::size_t(s.a)] != handles[std::size_t(s.b)])
                made.emplace_back(exact.insert_constraint(handles[std::size_t(s.a)], handles[std::size_t(s.b)]),
                                  s.origin);
        // The points may repeat one (a crossing rounded onto it): each keeps the index
        // of its first copy, the only one left in the new list.
        PointSet set;
        std::vector<int> kept(pts.size());
        for (std::size_t i = 0; i < pts.size(); ++i)
            kept[i] = set.Add(pts[i]);
        std::unordered_map<const void*, int> ids;
        for (std::size_t i = 0; i < handles.size(); ++i)
            ids.emplace(&*handles[i], kept[i]);
        auto idOf = [&](ECdtPlus::Vertex_handle v) {
            auto it = ids.find(&*v);
            if (it != ids.end())
                return it->second;
            const int id = set.Add(place(v->point()));
            ids.emplace(&*v, id);
            return id;
        };
        std::vector<Seg> next;
        for (const auto& [cid, origin] : made) {
            int prev = -1;
            for (auto it = exact.vertices_in_constraint_begin(cid); it != exact.vertices_in_constraint_end(cid); ++it) {
                const int id = idOf(*it);
                if (prev >= 0 && prev != id)
                    next.push_back({prev, id, origin});
                prev = id;
            }
        }
        pts = std::move(set.pts);
        segs = std::move(next);
        if (through > 0)
            segs = ThroughPointsOnThem(pts, segs, through, fixed);
        if (BuildChecked(cdt, pts, segs, cids))
            return true;
        if (segs.size() > limit)
            break;
    }
    return false;
}

// Splits segments that cross where they cross: each crossing computed
// exactly and rounded once; again where rounding made new crossings. False
// when crossings remain after kMaxRoundingPasses.
bool SplitAtCrossings(std::vector<Pt2>& pts, std::vector<Seg>& segs, const Placer& place, double through,
                      const std::vector<char>* fixed)
{
    // Crossings made so far, by position. A crossing that rounds onto a
    // point of the input other than the crossing segments' ends is not
    // looked for: the checked build then fails and the whole arrangement is
    // resolved exactly.
    PointSet set;
    set.pts = std::move(pts);
    const std::size_t limit = kMaxRoundingGrowth * segs.size() + kRoundingSlack;
    for (int pass = 0; pass < kMaxRoundingPasses && segs.size() <= limit; ++pass) {
        std::vector<Rect2> rects;
        rects.reserve(segs.size());
        for (const Seg& sg : segs) {
            Rect2 r;
            r.Add(set.pts[std::size_t(sg.a)].x, set.pts[std::size_t(sg.a)].y);
            r.Add(set.pts[std::size_t(sg.b)].x, set.pts[std::size_t(sg.b)].y);
            rects.push_back(r);
        }
        const RectGrid grid(rects);
        // Points to split each segment at, by their distance along it.
        std::vector<std::vector<std::pair<double, int>>> at(segs.size());
        std::vector<int> near;
        bool crossed = false;
        auto P = [&](int i) { return Ik::Point_2(set.pts[std::size_t(i)].x, set.pts[std::size_t(i)].y); };
        for (std::size_t i = 0; i < segs.size(); ++i) {
            grid.Query(rects[i], near);
            const Seg& s = segs[i];
            for (int j : near) {
                if (std::size_t(j) <= i)
                    continue;
                const Seg& t = segs[std::size_t(j)];
                if (s.a == t.a || s.a == t.b || s.b == t.a || s.b == t.b)
                    continue;  // segments that share an end meet there (or overlap: no new point)
                const Ik::Point_2 a = P(s.a), b = P(s.b), c = P(t.a), d = P(t.b);
                const auto o1 = CGAL::orientation(a, b, c), o2 = CGAL::orientation(a, b, d);
                const auto o3 = CGAL::orientation(c, d, a), o4 = CGAL::orientation(c, d, b);
                if (o1 == CGAL::COLLINEAR || o2 == CGAL::COLLINEAR || o3 == CGAL::COLLINEAR || o4 == CGAL::COLLINEAR ||
                    o1 == o2 || o3 == o4)
                    continue;  // no crossing inside both (an end on the other was split there already)
                const auto x = CGAL::intersection(Ek::Segment_2(EP(a.x(), a.y()), EP(b.x(), b.y())),
                                                  Ek::Segment_2(EP(c.x(), c.y()), EP(d.x(), d.y())));
                const EP* q = x ? boost::get<EP>(&*x) : nullptr;
                if (!q)
                    continue;
                const Pt2 r = place(*q);
                int id = -1;
                for (int end : {s.a, s.b, t.a, t.b})
                    if (set.pts[std::size_t(end)].x == r.x && set.pts[std::size_t(end)].y == r.y)
                        id = end;
                if (id < 0)
                    id = set.Add(r);
                auto along = [&](const Seg& g) {
                    const Pt2& u = set.pts[std::size_t(g.a)];
                    const Pt2& v = set.pts[std::size_t(g.b)];
                    return (r.x - u.x) * (v.x - u.x) + (r.y - u.y) * (v.y - u.y);
                };
                at[i].emplace_back(along(s), id);
                at[std::size_t(j)].emplace_back(along(t), id);
                crossed = true;
            }
        }
        if (!crossed) {
            pts = std::move(set.pts);
            return true;
        }
        std::vector<Seg> next;
        next.reserve(segs.size() * 2);
        for (std::size_t i = 0; i < segs.size(); ++i) {
            std::sort(at[i].begin(), at[i].end());
            int prev = segs[i].a;
            for (const auto& [along, id] : at[i]) {
                if (id != prev)
                    next.push_back({prev, id, segs[i].origin});
                prev = id;
            }
            if (prev != segs[i].b)
                next.push_back({prev, segs[i].b, segs[i].origin});
        }
        segs = std::move(next);
        if (through > 0)
            segs = ThroughPointsOnThem(set.pts, segs, through, fixed);
    }
    pts = std::move(set.pts);
    return false;
}

// Builds `cdt` from points and segments that may cross: split where they
// cross, and where that is not enough, the whole arrangement resolved exactly.
// Crossings are put where `place` says; with `through`, every segment is led
// through the points within that (relative) distance of it after each round,
// so that segments running along each other meet at points instead of
// crossing again and again where rounding moved them (except segments whose
// origin `fixed` marks).
bool BuildResolved(CdtPlus& cdt, std::vector<Pt2>& pts, std::vector<Seg>& segs, std::vector<Cid>& cids,
                   const Placer& place = RoundPoint, double through = 0, const std::vector<char>* fixed = nullptr)
{
    if (through > 0)
        segs = ThroughPointsOnThem(pts, segs, through, fixed);
    const bool split = SplitAtCrossings(pts, segs, place, through, fixed);
    return (split && BuildChecked(cdt, pts, segs, cids)) || Resolve(cdt, pts, segs, cids, place, through, fixed);
}

// ---- points on fixed edges

// Points over a regular grid, for the points near a segment.
class PointGrid {
public:
    explicit PointGrid(const std::vector<Pt2>& pts)
    {
        for (const Pt2& p : pts)
            all_.Add(p.x, p.y);
        side_ = std::max<std::size_t>(1, std::min<std::size_t>(2048, std::size_t(std::sqrt(double(pts.size()) / 2.0))));
        const double w = std::max(all_.x1 - all_.x0, 1e-300), h = std::max(all_.y1 - all_.y0, 1e-300);
        sx_ = double(side_) / w, sy_ = double(side_) / h;
        start_.assign(side_ * side_ + 1, 0);
        for (const Pt2& p : pts)
            ++start_[Cell(p) + 1];
        for (std::size_t b = 1; b < start_.size(); ++b)
            start_[b] += start_[b - 1];
        items_.resize(pts.size());
        std::vector<std::size_t> at(start_.begin(), start_.end() - 1);
        for (std::size_t i = 0; i < pts.size(); ++i)
            items_[at[Cell(pts[i])]++] = int(i);
    }

    // Calls f(i) for every point within `tol` of the box of each stretch of
    // the segment that crosses a row of the grid.
    template <class F>
    void Near(const Pt2& a, const Pt2& b, double tol, F f) const
    {
        const double ylo = std::min(a.y, b.y) - tol, yhi = std::max(a.y, b.y) + tol;
        const std::size_t r0 = Index(ylo, all_.y0, sy_), r1 = Index(yhi, all_.y0, sy_);
        for (std::size_t r = r0; r <= r1; ++r) {
            // The segment's x extent where y lies within this row (and tol).
            const double y0 = std::max(ylo, all_.y0 + double(r) / sy_) - tol;
            const double y1 = std::min(yhi, all_.y0 + double(r + 1) / sy_) + tol;
            double xa = std::min(a.x, b.x), xb = std::max(a.x, b.x);
            if (a.y != b.y) {
                double t0 = (y0 - a.y) / (b.y - a.y), t1 = (y1 - a.y) / (b.y - a.y);
                if (t0 > t1)
                    std::swap(t0, t1);
                t0 = std::max(0.0, t0), t1 = std::min(1.0, t1);
                if (t0 > t1)
                    continue;
                xa = a.x + t0 * (b.x - a.x), xb = a.x + t1 * (b.x - a.x);
                if (xa > xb)
                    std::swap(xa, xb);
            }
            const std::size_t c0 = Index(xa - tol, all_.x0, sx_), c1 = Index(xb + tol, all_.x0, sx_);
            for (std::size_t c = c0; c <= c1; ++c) {
                const std::size_t cell = r * side_ + c;
                for (std::size_t k = start_[cell]; k < start_[cell + 1]; ++k)
                    f(items_[k]);
            }
        }
    }

private:
    std::size_t Index(double v, double origin, double scale) const
    {
        const double f = (v - origin) * scale;
        if (!(f > 0))
            return 0;
        if (f >= double(side_ - 1))
            return side_ - 1;
        return std::size_t(f);
    }
    std::size_t Cell(const Pt2& p) const { return Index(p.y, all_.y0, sy_) * side_ + Index(p.x, all_.x0, sx_); }

    Rect2 all_;
    std::size_t side_ = 1;
    double sx_ = 1, sy_ = 1;
    std::vector<std::size_t> start_;
    std::vector<int> items_;
};

// Each segment as a chain through the points that lie on it within
// kOnEdgeRelative (other than its ends), in order along it.
std::vector<Seg> ThroughPointsOnThem(const std::vector<Pt2>& pts, const std::vector<Seg>& segs, double relative,
                                     const std::vector<char>* fixed)
{
    const PointGrid grid(pts);
    std::vector<Seg> out;
    out.reserve(segs.size());
    std::vector<std::pair<double, int>> on;
    for (const Seg& s : segs) {
        const Pt2& a = pts[std::size_t(s.a)];
        const Pt2& b = pts[std::size_t(s.b)];
        const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        const double tol = relative * std::max({1.0, std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y)});
        on.clear();
        if (len > 2 * tol && !(fixed && (*fixed)[std::size_t(s.origin)]))
            grid.Near(a, b, tol, [&](int w) {
                if (w == s.a || w == s.b)
                    return;
                const Pt2& p = pts[std::size_t(w)];
                const double along = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len;
                const double across = std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / len;
                if (across <= tol && along > tol && along < len - tol)
                    on.emplace_back(along, w);
            });
        std::sort(on.begin(), on.end());
        on.erase(std::unique(on.begin(), on.end(), [](auto& p, auto& q) { return p.second == q.second; }), on.end());
        int prev = s.a;
        for (const auto& [along, w] : on) {
            out.push_back({prev, w, s.origin});
            prev = w;
        }
        out.push_back({prev, s.b, s.origin});
    }
    return out;
}

bool SamePoint(const Pt3& a, const Pt3& b)
{
    return a.x == b.x && a.y == b.y;
}

// Contour vertices without the repeated closing vertex and exact repeats.
std::vector<Pt3> CleanContour(const std::vector<Pt3>& c)
{
    std::vector<Pt3> out;
    for (const Pt3& p : c)
        if (out.empty() || !SamePoint(out.back(), p))
            out.push_back(p);
    while (out.size() > 1 && SamePoint(out.front(), out.back()))
        out.pop_back();
    return out;
}

bool Usable(double v)
{
    return std::isfinite(v) && std::fabs(v) <= kCoordinateRange;
}

struct PairHash {
    std::size_t operator()(const std::pair<const void*, const void*>& p) const
    {
        return std::hash<const void*>()(p.first) * 31u ^ std::hash<const void*>()(p.second);
    }
};
using EdgeSet = std::unordered_set<std::pair<const void*, const void*>, PairHash>;
std::pair<const void*, const void*> EdgeKey(const void* p, const void* q)
{
    return p < q ? std::make_pair(p, q) : std::make_pair(q, p);
}

// The fixed edges of `cids` whose segment passes `pick`, as vertex pairs.
template <class Pick>
EdgeSet ChainEdges(CdtPlus& cdt, const std::vector<Seg>& segs, const std::vector<Cid>& cids, Pick pick)
{
    EdgeSet out;
    for (std::size_t i = 0; i < segs.size(); ++i) {
        if (cids[i] == Cid(nullptr) || !pick(segs[i]))
            continue;
        VH prev;
        for (auto it = cdt.vertices_in_constraint_begin(cids[i]); it != cdt.vertices_in_constraint_end(cids[i]); ++it) {
            if (prev != VH())
                out.insert(EdgeKey(&*prev, &**it));
            prev = *it;
        }
    }
    return out;
}

}  // namespace

int Orientation(const Pt2& a, const Pt2& b, const Pt2& c)
{
    return int(CGAL::orientation(Ik::Point_2(a.x, a.y), Ik::Point_2(b.x, b.y), Ik::Point_2(c.x, c.y)));
}

bool TriangulateMesh(const MeshInput& in, TerrainTriangulation& out)
{
    out = {};
    if (in.contours.empty())
        return false;
    std::vector<std::vector<Pt3>> contours;
    for (const auto& c : in.contours) {
        auto clean = CleanContour(c);
        if (clean.size() >= 3)
            contours.push_back(std::move(clean));
        else if (contours.empty())
            return false;  // the outline itself is degenerate
    }
    if (contours.empty())
        return false;

    // Points: polygon vertices first, so that where a level coordinate falls
    // on one, the polygon's height stays; then level coordinates. Each plan
    // position once, found by sorting (a hash of every point costs more).
    std::vector<Pt3> all;
    std::size_t outlinePoints = 0;
    for (const auto& c : contours)
        outlinePoints += c.size();
    all.reserve(outlinePoints + in.levelLines.Points().size());
    for (const auto& c : contours)
        all.insert(all.end(), c.begin(), c.end());
    all.insert(all.end(), in.levelLines.Points().begin(), in.levelLines.Points().end());
    for (const Pt3& p : all)
        if (!Usable(p.x) || !Usable(p.y))
            return false;
    // Sorted with their coordinates beside them, so that no comparison looks elsewhere.
    struct Placed {
        double x, y;
        int i;
    };
    std::vector<Placed> placed(all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        placed[i] = {all[i].x, all[i].y, int(i)};
    std::sort(placed.begin(), placed.end(), [](const Placed& p, const Placed& q) {
        return p.x != q.x ? p.x < q.x : p.y != q.y ? p.y < q.y : p.i < q.i;
    });
    std::vector<int> order(all.size()), idOf(all.size());
    for (std::size_t k = 0; k < placed.size(); ++k)
        order[k] = placed[k].i;
    // The first of each position in input order leads its run of the sort.
    std::vector<int> firstOf(all.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t i = std::size_t(order[k]);
        const bool again = k > 0 && SamePoint(all[std::size_t(order[k - 1])], all[i]);
        firstOf[i] = again ? firstOf[std::size_t(order[k - 1])] : int(i);
    }
    std::vector<Pt2> pts;
    std::vector<double> z;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (firstOf[i] == int(i)) {
            idOf[i] = int(pts.size());
            pts.push_back({all[i].x + 0.0, all[i].y + 0.0});
            z.push_back(all[i].z);
        } else {
            idOf[i] = idOf[std::size_t(firstOf[i])];
        }

    // Fixed edges, polygon first, one per segment so that its two ends are
    // the heights to interpolate between; the origin of a piece is its index.
    std::vector<Seg> segs;
    std::size_t at = 0;
    for (const auto& c : contours) {
        for (std::size_t i = 0; i < c.size(); ++i)
            segs.push_back({idOf[at + i], idOf[at + (i + 1) % c.size()], 0});
        at += c.size();
    }
    for (const auto& line : in.levelLines) {
        for (std::size_t i = 0; i + 1 < line.size(); ++i)
            segs.push_back({idOf[at + i], idOf[at + i + 1], 1});
        at += line.size();
    }

    // Where a point lies on a fixed edge within rounding, the edge passes
    // through it; then every piece is its own origin.
    std::vector<Seg> pieces = ThroughPointsOnThem(pts, segs);
    std::vector<char> isBorder(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        isBorder[i] = pieces[i].origin == 0;
        pieces[i].origin = int(i);
    }
    const std::vector<Seg> origins = pieces;
    const std::size_t inputPoints = pts.size();

    CdtPlus cdt;
    std::vector<Cid> cids;
    if (!BuildResolved(cdt, pts, pieces, cids))
        return false;

    // Heights: input points keep theirs; points made where fixed edges cross
    // take the height of the first edge through them, linear along it.
    std::vector<int> first(pts.size(), INT_MAX);
    for (const Seg& s : pieces)
        for (int end : {s.a, s.b})
            first[std::size_t(end)] = std::min(first[std::size_t(end)], s.origin);
    for (auto v = cdt.finite_vertices_begin(); v != cdt.finite_vertices_end(); ++v) {
        const std::size_t id = std::size_t(v->info().id);
        if (id < inputPoints) {
            v->info().z = z[id];
            continue;
        }
        const Seg& o = origins[std::size_t(first[id])];
        const Pt2& a = pts[std::size_t(o.a)];
        const Pt2& b = pts[std::size_t(o.b)];
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((pts[id].x - a.x) * dx + (pts[id].y - a.y) * dy) / len2 : 0.0;
        t = std::min(1.0, std::max(0.0, t));
        v->info().z = z[std::size_t(o.a)] + t * (z[std::size_t(o.b)] - z[std::size_t(o.a)]);
    }

    const EdgeSet border = ChainEdges(cdt, pieces, cids, [&](const Seg& s) { return isBorder[std::size_t(s.origin)] != 0; });
    MarkNesting(cdt, [&](FH f, int i) {
        return f->is_constrained(i) && border.count(EdgeKey(&*f->vertex(CdtPlus::cw(i)), &*f->vertex(CdtPlus::ccw(i)))) > 0;
    });

    for (auto v = cdt.finite_vertices_begin(); v != cdt.finite_vertices_end(); ++v)
        v->info().id = -1;
    out.tris.reserve(cdt.number_of_faces() * 3);
    out.pts.reserve(cdt.number_of_vertices());
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
        if (f->info().nesting % 2 != 1)
            continue;
        for (int i = 0; i < 3; ++i) {
            auto v = f->vertex(i);
            if (v->info().id < 0) {
                v->info().id = int(out.pts.size());
                out.pts.push_back({v->point().x(), v->point().y(), v->info().z});
            }
            out.tris.push_back(v->info().id);
        }
    }
    if (out.tris.empty())
        return false;

    auto insideEdge = [&](VH a, VH b) {
        FH f;
        int i = 0;
        if (!cdt.is_edge(a, b, f, i))
            return false;
        auto n = f->neighbor(i);
        return (!cdt.is_infinite(f) && f->info().nesting % 2 == 1) ||
               (!cdt.is_infinite(n) && n->info().nesting % 2 == 1);
    };
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (cids[i] == Cid(nullptr) || isBorder[std::size_t(pieces[i].origin)])
            continue;
        VH prev;
        for (auto it = cdt.vertices_in_constraint_begin(cids[i]); it != cdt.vertices_in_constraint_end(cids[i]); ++it) {
            const VH v = *it;
            if (prev != VH() && prev->info().id >= 0 && v->info().id >= 0 && insideEdge(prev, v))
                out.levelEdges.emplace_back(std::min(prev->info().id, v->info().id),
                                            std::max(prev->info().id, v->info().id));
            prev = v;
        }
    }
    std::sort(out.levelEdges.begin(), out.levelEdges.end());
    out.levelEdges.erase(std::unique(out.levelEdges.begin(), out.levelEdges.end()), out.levelEdges.end());
    return true;
}

bool TriangulateContours(const std::vector<std::vector<Pt2>>& contours, std::vector<Pt2>& pts, std::vector<int>& tris)
{
    pts.clear();
    tris.clear();
    PointSet set;
    std::vector<Seg> segs;
    for (const auto& c : contours) {
        std::vector<int> ids;
        for (const Pt2& p : c) {
            if (!Usable(p.x) || !Usable(p.y))
                return false;
            const int id = set.Add(p);
            if (ids.empty() || ids.back() != id)
                ids.push_back(id);
        }
        while (ids.size() > 1 && ids.front() == ids.back())
            ids.pop_back();
        for (std::size_t i = 0; ids.size() >= 2 && i < ids.size(); ++i)
            segs.push_back({ids[i], ids[(i + 1) % ids.size()], 0});
    }
    std::vector<Pt2> in = std::move(set.pts);
    CdtPlus cdt;
    std::vector<Cid> cids;
    if (!BuildResolved(cdt, in, segs, cids))
        return false;
    MarkNesting(cdt, [](FH f, int i) { return f->is_constrained(i); });
    for (auto v = cdt.finite_vertices_begin(); v != cdt.finite_vertices_end(); ++v)
        v->info().id = -1;
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
        if (f->info().nesting % 2 != 1)
            continue;
        for (int i = 0; i < 3; ++i) {
            auto v = f->vertex(i);
            if (v->info().id < 0) {
                v->info().id = int(pts.size());
                pts.push_back({v->point().x(), v->point().y()});
            }
            tris.push_back(v->info().id);
        }
    }
    return true;
}

namespace {

// Even-odd test of a point against rings; a point on a ring counts as neither.
template <class P>
bool InsideRings(const std::vector<std::vector<P>>& rings, const P& q)
{
    bool in = false;
    for (const auto& r : rings)
        for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
            const P& a = r[j];
            const P& b = r[i];
            const bool aUp = a.y() > q.y(), bUp = b.y() > q.y();
            if (aUp == bUp)
                continue;
            const CGAL::Orientation o = CGAL::orientation(a, b, q);
            if (bUp ? o == CGAL::LEFT_TURN : o == CGAL::RIGHT_TURN)
                in = !in;
        }
    return in;
}

}  // namespace

bool RingHoldsBox(const std::vector<Pt2>& ring, double x0, double y0, double x1, double y1)
{
    if (ring.size() < 3 || !(x0 <= x1 && y0 <= y1))
        return false;
    std::vector<std::vector<Ik::Point_2>> r(1);
    for (const Pt2& p : ring)
        r[0].emplace_back(p.x, p.y);
    const Ik::Point_2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (const auto& c : corners)
        if (!InsideRings(r, c))
            return false;
    const Ik::Iso_rectangle_2 box(corners[0], corners[2]);
    for (std::size_t i = 0; i < r[0].size(); ++i) {
        const Ik::Segment_2 s(r[0][i], r[0][(i + 1) % r[0].size()]);
        if (CGAL::do_intersect(s, box))
            return false;
    }
    return true;
}

// ---- the exact overlay

namespace {

// Planes that agree to this (relative to their heights) at the corners of
// the triangles they come from are one: heights rounded once for output
// must not keep neighbours that carried one plane apart.
constexpr double kSamePlane = 1e-12;
// Twice a face's area against its longest side squared above which it is no sliver: its
// centroid lies well inside it, whatever rounding did to its sides.
constexpr double kFatFace = 1e-6;

// A plane through three points of a triangle: z = z0 + a (x - x0) + b (y - y0)
// exactly, with x0, y0, z0 its first corner; also in doubles where the
// triangle is not a sliver.
struct Plane {
    Pt2 p[3];
    double z[3];
    bool flat = false;  // the same z at every corner
    bool fine = false;  // double coefficients good to rounding
    double da = 0, db = 0;
    FT a, b;
    FT x0, y0, z0;
};

Plane MakePlane(const Pt2 (&p)[3], const double (&z)[3])
{
    Plane P;
    for (int k = 0; k < 3; ++k)
        P.p[k] = p[k], P.z[k] = z[k];
    P.flat = z[0] == z[1] && z[1] == z[2];
    P.x0 = p[0].x, P.y0 = p[0].y, P.z0 = z[0];
    if (P.flat) {
        P.a = 0, P.b = 0;
        P.fine = true;
        return P;
    }
    const double ux = p[1].x - p[0].x, uy = p[1].y - p[0].y, vx = p[2].x - p[0].x, vy = p[2].y - p[0].y;
    const double dd = ux * vy - vx * uy;
    const double longest = std::max({ux * ux + uy * uy, vx * vx + vy * vy, (vx - ux) * (vx - ux) + (vy - uy) * (vy - uy)});
    // Twice the area against the longest side squared: far from a sliver.
    P.fine = std::fabs(dd) > 1e-6 * longest;
    P.da = ((z[1] - z[0]) * vy - (z[2] - z[0]) * uy) / dd;
    P.db = (ux * (z[2] - z[0]) - vx * (z[1] - z[0])) / dd;
    const FT x1(p[1].x), y1(p[1].y), x2(p[2].x), y2(p[2].y);
    const FT z1(z[1]), z2(z[2]);
    const FT d = (x1 - P.x0) * (y2 - P.y0) - (x2 - P.x0) * (y1 - P.y0);
    P.a = ((z1 - P.z0) * (y2 - P.y0) - (z2 - P.z0) * (y1 - P.y0)) / d;
    P.b = ((x1 - P.x0) * (z2 - P.z0) - (x2 - P.x0) * (z1 - P.z0)) / d;
    return P;
}

FT Eval(const Plane& P, const EP& q)
{
    if (P.flat)
        return P.z0;
    return P.z0 + P.a * (q.x() - P.x0) + P.b * (q.y() - P.y0);
}

double EvalDouble(const Plane& P, const Pt2& q)
{
    return P.z[0] + P.da * (q.x - P.p[0].x) + P.db * (q.y - P.p[0].y);
}

double EvalRounded(const Plane& P, const Pt2& q)
{
    for (int k = 0; k < 3; ++k)
        if (P.p[k].x == q.x && P.p[k].y == q.y)
            return P.z[k];
    if (P.flat)
        return P.z[0];
    if (P.fine)
        return EvalDouble(P, q);
    return Round(Eval(P, EP(q.x, q.y)));
}

enum class Kind { None, Empty, Solid };
// What a region of the overlay holds: nothing (off the given cells), an
// emptied column, or a column between two planes.
struct Label {
    Kind kind = Kind::None;
    int hi = -1, lo = -1;
};

// Closed test of an exact point against a counter-clockwise triangle.
bool InTriangle(const std::array<EP, 3>& t, const EP& q)
{
    return CGAL::orientation(t[0], t[1], q) != CGAL::RIGHT_TURN && CGAL::orientation(t[1], t[2], q) != CGAL::RIGHT_TURN &&
           CGAL::orientation(t[2], t[0], q) != CGAL::RIGHT_TURN;
}

Rect2 ApproxBox(const EP& q)
{
    const auto x = CGAL::to_interval(q.x()), y = CGAL::to_interval(q.y());
    Rect2 r;
    r.Add(x.first, y.first);
    r.Add(x.second, y.second);
    return r;
}

Rect2 RectOf(const Pt2* p)
{
    Rect2 r;
    for (int k = 0; k < 3; ++k)
        r.Add(p[k].x, p[k].y);
    return r;
}

// kOnLineUlps units of rounding of the coordinates about r.
double OnLineTolerance(const Rect2& r)
{
    return kOnLineUlps * std::numeric_limits<double>::epsilon() *
           std::max({1.0, std::fabs(r.x0), std::fabs(r.y0), std::fabs(r.x1), std::fabs(r.y1)});
}

class Overlay {
public:
    explicit Overlay(const std::vector<Prism>& cells) : cells_(cells)
    {
        std::vector<Rect2> rects;
        for (const Prism& c : cells_) {
            cellPts_.push_back({EP(c.p[0].x, c.p[0].y), EP(c.p[1].x, c.p[1].y), EP(c.p[2].x, c.p[2].y)});
            planes_.push_back(MakePlane(c.p, c.hi));
            planes_.push_back(MakePlane(c.p, c.lo));
            rects.push_back(RectOf(c.p));
            all_.Add(rects.back());
        }
        cellGrid_ = RectGrid(std::move(rects));
    }

    void SetOperation(SolidOp op, const std::vector<Pt3>& triangles)
    {
        op_ = op;
        std::vector<Rect2> rects;
        for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
            Pt2 p[3];
            double z[3];
            for (int k = 0; k < 3; ++k)
                p[k] = {triangles[i + std::size_t(k)].x, triangles[i + std::size_t(k)].y}, z[k] = triangles[i + std::size_t(k)].z;
            Rect2 r = RectOf(p);
            if (!r.Meets(all_))
                continue;  // cannot reach the cells
            opTris_.push_back({p[0], p[1], p[2]});
            planes_.push_back(MakePlane(p, z));
            // Corners may move onto the cells by rounding units (see OnCells).
            const double tol = OnLineTolerance(r);
            r.Add(r.x0 - tol, r.y0 - tol);
            r.Add(r.x1 + tol, r.y1 + tol);
            rects.push_back(r);
        }
        opGrid_ = RectGrid(std::move(rects));
        PlaceCorners();
    }

    void SetRings(const std::vector<std::vector<Pt2>>& rings)
    {
        holes_ = true;
        for (const auto& r : rings) {
            rings_.push_back(r);
            ringPts_.emplace_back();
            for (const Pt2& p : r)
                ringPts_.back().emplace_back(p.x, p.y);
        }
    }

    bool Run(std::vector<Prism>& out);

private:
    struct Ctx {
        int parent = -1;
        std::vector<int> cover;  // operator triangles over the point
    };
    int OpPlane(int tri) const { return int(2 * cells_.size()) + tri; }

    void PlaceCorners();
    const Pt2* CornerNear(const Pt2& p, double tol, std::vector<int>& ids) const;
    bool OnCells(const Pt2& p, EP& out) const;
    Ctx ContextAt(const EP& q) const;
    Label LabelAt(const Ctx& c, const EP& q) const;
    bool SamePlane(int i, int j);
    bool Same(const Label& a, const Label& b);
    void ZeroSets(ECdt& cdt, std::vector<std::pair<EP, EP>>& segs) const;
    bool InCells(const EP& q) const;
    Pt2 Placed(const EP& q);

    std::vector<Prism> cells_;
    std::vector<std::array<EP, 3>> cellPts_;
    std::vector<Plane> planes_;  // 2i: top of cell i, 2i+1: its bottom, then the operator's triangles
    RectGrid cellGrid_;
    Rect2 all_;
    bool holes_ = false;
    SolidOp op_ = SolidOp::Add;
    std::vector<std::array<Pt2, 3>> opTris_;
    std::vector<std::array<EP, 3>> opPts_;  // the corners as the overlay takes them (see PlaceCorners)
    RectGrid opGrid_;
    std::vector<std::vector<Pt2>> rings_;
    std::vector<std::vector<EP>> ringPts_;
    std::map<std::pair<int, int>, bool> same_;
    // Points placed by rounding, by a grid of kSnapUlps units around them.
    std::unordered_map<PtKey, std::vector<Pt2>, PtKeyHash> placed_;
};

// The cells whose boxes come within tol of p, and of their corners the
// nearest within tol (by the larger coordinate difference), or null.
const Pt2* Overlay::CornerNear(const Pt2& p, double tol, std::vector<int>& ids) const
{
    Rect2 box;
    box.Add(p.x - tol, p.y - tol);
    box.Add(p.x + tol, p.y + tol);
    cellGrid_.Query(box, ids);
    const Pt2* nearest = nullptr;
    double best = tol;
    for (int i : ids)
        for (const Pt2& c : cells_[std::size_t(i)].p) {
            const double d = std::max(std::fabs(c.x - p.x), std::fabs(c.y - p.y));
            if (d <= best)
                nearest = &c, best = d;
        }
    return nearest;
}

// Within rounding of a corner of the cells or of a side of theirs: the
// corner, or the exact point of the side beside p. Roads and plateaus take
// their corners from the terrain's vertices and from midpoints of its sides,
// which rounding leaves a unit or so off the side: taken as they are, the
// operator's sides would run along the cells' sides a hair apart, and every
// operator after would cut the needles between them again.
bool Overlay::OnCells(const Pt2& p, EP& out) const
{
    Rect2 at;
    at.Add(p.x, p.y);
    const double tol = OnLineTolerance(at);
    std::vector<int> ids;
    if (const Pt2* corner = CornerNear(p, tol, ids)) {
        if (corner->x == p.x && corner->y == p.y)
            return false;  // on it already
        out = EP(corner->x, corner->y);
        return true;
    }
    const Pt2* side[2] = {nullptr, nullptr};
    double best = tol;
    for (int i : ids)
        for (int k = 0; k < 3; ++k) {
            const Pt2& a = cells_[std::size_t(i)].p[k];
            const Pt2& b = cells_[std::size_t(i)].p[(k + 1) % 3];
            const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
            if (!(len > 2 * tol))
                continue;
            const double along = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len;
            const double across = std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / len;
            if (across < best && along > tol && along < len - tol)
                side[0] = &a, side[1] = &b, best = across;
        }
    if (!side[0] || Orientation(*side[0], *side[1], p) == 0)
        return false;
    const EP a(side[0]->x, side[0]->y), b(side[1]->x, side[1]->y), q(p.x, p.y);
    const FT t = ((q.x() - a.x()) * (b.x() - a.x()) + (q.y() - a.y()) * (b.y() - a.y())) /
                 ((b.x() - a.x()) * (b.x() - a.x()) + (b.y() - a.y()) * (b.y() - a.y()));
    out = EP(a.x() + t * (b.x() - a.x()), a.y() + t * (b.y() - a.y()));
    return true;
}

// The operator's corners as the overlay takes them: each put on the cells
// where it lies within rounding of them, unless that would turn a triangle
// of the body over; a corner shared by triangles goes to one place for all.
void Overlay::PlaceCorners()
{
    std::unordered_map<PtKey, EP, PtKeyHash> moved;
    for (const auto& t : opTris_)
        for (const Pt2& p : t) {
            EP q;
            if (!moved.count(KeyOf(p)) && OnCells(p, q))
                moved.emplace(KeyOf(p), q);
        }
    auto at = [&](const Pt2& p) {
        auto it = moved.find(KeyOf(p));
        return it == moved.end() ? EP(p.x, p.y) : it->second;
    };
    for (bool again = !moved.empty(); again;) {
        again = false;
        for (const auto& t : opTris_)
            if (CGAL::orientation(at(t[0]), at(t[1]), at(t[2])) != CGAL::LEFT_TURN)
                for (const Pt2& p : t)
                    again |= moved.erase(KeyOf(p)) > 0;
    }
    opPts_.clear();
    for (const auto& t : opTris_)
        opPts_.push_back({at(t[0]), at(t[1]), at(t[2])});
}

Overlay::Ctx Overlay::ContextAt(const EP& q) const
{
    Ctx c;
    std::vector<int> ids;
    cellGrid_.Query(ApproxBox(q), ids);
    for (int i : ids)
        if (InTriangle(cellPts_[std::size_t(i)], q)) {
            c.parent = i;
            break;
        }
    if (c.parent < 0 || holes_)
        return c;
    opGrid_.Query(ApproxBox(q), ids);
    for (int i : ids)
        if (InTriangle(opPts_[std::size_t(i)], q))
            c.cover.push_back(i);
    return c;
}

Label Overlay::LabelAt(const Ctx& c, const EP& q) const
{
    Label l;
    if (c.parent < 0)
        return l;
    int hi = 2 * c.parent, lo = hi + 1;
    if (holes_) {
        if (InsideRings(ringPts_, q))
            l = {Kind::Solid, hi, lo};
        return l;
    }
    if (!c.cover.empty()) {
        // The operator's top is the highest of its triangles here.
        int w = OpPlane(c.cover[0]);
        FT tw = Eval(planes_[std::size_t(w)], q);
        for (std::size_t k = 1; k < c.cover.size(); ++k) {
            const int i = OpPlane(c.cover[k]);
            const FT t = Eval(planes_[std::size_t(i)], q);
            if (t > tw)
                w = i, tw = t;
        }
        switch (op_) {
        case SolidOp::SubtractDown:
            if (tw > Eval(planes_[std::size_t(lo)], q))
                lo = w;
            break;
        case SolidOp::SubtractUp:
            if (tw < Eval(planes_[std::size_t(hi)], q))
                hi = w;
            break;
        case SolidOp::Add:
            if (tw > Eval(planes_[std::size_t(hi)], q))
                hi = w;
            break;
        }
    }
    if (!(Eval(planes_[std::size_t(hi)], q) > Eval(planes_[std::size_t(lo)], q)))
        l.kind = Kind::Empty;
    else
        l = {Kind::Solid, hi, lo};
    return l;
}

bool Overlay::InCells(const EP& q) const
{
    std::vector<int> ids;
    cellGrid_.Query(ApproxBox(q), ids);
    for (int i : ids)
        if (InTriangle(cellPts_[std::size_t(i)], q))
            return true;
    return false;
}

// The double an exact point of the arrangement becomes: a corner of the
// cells or a point placed before when one lies within kSnapUlps units of
// rounding, else the rounded point, moved by a unit into the cells where
// rounding put it out of them.
Pt2 Overlay::Placed(const EP& q)
{
    const Pt2 r = RoundPoint(q);
    const double unit = std::numeric_limits<double>::epsilon() * std::max({1.0, std::fabs(r.x), std::fabs(r.y)});
    const double tol = kSnapUlps * unit;
    // A point given as doubles (a corner of the cells, the operator or the
    // rings) stays where it is; only crossings are put on corners further off.
    const auto ix = CGAL::to_interval(q.x()), iy = CGAL::to_interval(q.y());
    const bool given = ix.first == ix.second && iy.first == iy.second;
    std::vector<int> ids;
    const double reach = given ? tol : kCornerSnapUlps * unit;
    const Pt2* nearest = CornerNear(r, reach, ids);
    double best = nearest ? std::max(std::fabs(nearest->x - r.x), std::fabs(nearest->y - r.y)) : reach;
    auto consider = [&](const Pt2& c) {
        const double d = std::max(std::fabs(c.x - r.x), std::fabs(c.y - r.y));
        if (d <= best)
            nearest = &c, best = d;
    };
    const double gx = std::floor(r.x / (2 * tol)), gy = std::floor(r.y / (2 * tol));
    const double span = std::ceil(reach / (2 * tol));
    for (double dx = -span; dx <= span; ++dx)
        for (double dy = -span; dy <= span; ++dy) {
            auto it = placed_.find({gx + dx + 0.0, gy + dy + 0.0});
            if (it != placed_.end())
                for (const Pt2& c : it->second)
                    consider(c);
        }
    if (nearest)
        return *nearest;
    Pt2 p = r;
    if (!InCells(EP(r.x, r.y))) {
        const double inf = std::numeric_limits<double>::infinity();
        for (int k = 0; k < 9; ++k) {
            const Pt2 s{k / 3 == 1 ? r.x : std::nextafter(r.x, k / 3 == 0 ? -inf : inf),
                        k % 3 == 1 ? r.y : std::nextafter(r.y, k % 3 == 0 ? -inf : inf)};
            if (InCells(EP(s.x, s.y))) {
                p = s;
                break;
            }
        }
    }
    placed_[{gx + 0.0, gy + 0.0}].push_back(p);
    return p;
}

bool Overlay::SamePlane(int i, int j)
{
    if (i == j)
        return true;
    const Plane& P = planes_[std::size_t(i)];
    const Plane& Q = planes_[std::size_t(j)];
    if (P.flat && Q.flat)
        return P.z[0] == Q.z[0];
    auto key = std::minmax(i, j);
    auto it = same_.find(key);
    if (it != same_.end())
        return it->second;
    bool same = true;
    for (const Plane* A : {&P, &Q}) {
        const Plane& B = A == &P ? Q : P;
        for (int k = 0; k < 3 && same; ++k) {
            const double z = A->z[k];
            const double other = B.fine ? EvalDouble(B, A->p[k]) : Round(Eval(B, EP(A->p[k].x, A->p[k].y)));
            same = std::fabs(other - z) <= kSamePlane * (1.0 + std::fabs(z));
        }
    }
    same_.emplace(key, same);
    return same;
}

bool Overlay::Same(const Label& a, const Label& b)
{
    if (a.kind != b.kind)
        return false;
    return a.kind != Kind::Solid || (SamePlane(a.hi, b.hi) && SamePlane(a.lo, b.lo));
}

// Where a pair of planes that decide a region's column meet inside one of
// its faces: the segment across it, or the face's edge they meet along.
void Overlay::ZeroSets(ECdt& cdt, std::vector<std::pair<EP, EP>>& segs) const
{
    const auto regions = MarkRegions(cdt);
    for (const auto& faces : regions) {
        const EFH rep = faces.front();
        const Ctx c = ContextAt(CGAL::centroid(rep->vertex(0)->point(), rep->vertex(1)->point(), rep->vertex(2)->point()));
        if (c.parent < 0 || c.cover.empty())
            continue;
        std::vector<std::pair<int, int>> pairs;
        const int hi = 2 * c.parent, lo = hi + 1;
        for (std::size_t k = 0; k < c.cover.size(); ++k) {
            const int t = OpPlane(c.cover[k]);
            pairs.emplace_back(hi, t);
            pairs.emplace_back(lo, t);
            for (std::size_t m = k + 1; m < c.cover.size(); ++m)
                pairs.emplace_back(t, OpPlane(c.cover[m]));
        }
        for (const EFH& f : faces) {
            const EP* v[3] = {&f->vertex(0)->point(), &f->vertex(1)->point(), &f->vertex(2)->point()};
            for (auto [i, j] : pairs) {
                const Plane& P = planes_[std::size_t(i)];
                const Plane& Q = planes_[std::size_t(j)];
                FT d[3];
                int s[3], pos = 0, neg = 0, zero = 0;
                for (int k = 0; k < 3; ++k) {
                    d[k] = Eval(P, *v[k]) - Eval(Q, *v[k]);
                    s[k] = int(CGAL::sign(d[k]));
                    pos += s[k] > 0, neg += s[k] < 0, zero += s[k] == 0;
                }
                if (pos > 0 && neg > 0) {
                    std::vector<EP> ends;
                    for (int k = 0; k < 3; ++k) {
                        const int m = (k + 1) % 3;
                        if (s[k] == 0)
                            ends.push_back(*v[k]);
                        else if (s[k] * s[m] < 0) {
                            const FT t = d[k] / (d[k] - d[m]);
                            ends.emplace_back(v[k]->x() + (v[m]->x() - v[k]->x()) * t, v[k]->y() + (v[m]->y() - v[k]->y()) * t);
                        }
                    }
                    if (ends.size() == 2)
                        segs.emplace_back(ends[0], ends[1]);
                } else if (zero == 2 && pos + neg == 1) {
                    for (int k = 0; k < 3; ++k)
                        if (s[k] != 0 && !f->is_constrained(k))
                            segs.emplace_back(*v[(k + 1) % 3], *v[(k + 2) % 3]);
                }
            }
        }
    }
}

bool Overlay::Run(std::vector<Prism>& out)
{
    out.clear();
    if (cells_.empty())
        return true;

    // 1. The exact arrangement of the cells' sides and the operator's edges
    // (or the rings).
    ECdt cdt;
    {
        PointSet set;
        std::vector<std::pair<int, int>> segs;
        std::set<std::pair<int, int>> sides;
        auto side = [&](const Pt2& a, const Pt2& b) {
            const int i = set.Add(a), j = set.Add(b);
            if (i != j && sides.insert(std::minmax(i, j)).second)
                segs.emplace_back(i, j);
        };
        for (const Prism& c : cells_)
            for (int k = 0; k < 3; ++k)
                side(c.p[k], c.p[(k + 1) % 3]);
        for (const auto& r : rings_)
            for (std::size_t k = 0; k < r.size(); ++k)
                side(r[k], r[(k + 1) % r.size()]);
        const std::vector<EVH> handles = InsertSorted<ECdt>(cdt, set.pts);
        for (auto [i, j] : segs)
            cdt.insert_constraint(handles[std::size_t(i)], handles[std::size_t(j)]);
        // The operator's sides between its corners as placed, which may lie on
        // the cells' sides exactly.
        std::set<std::pair<const void*, const void*>> opSides;
        EVH hint;
        for (const auto& t : opPts_) {
            EVH v[3];
            for (int k = 0; k < 3; ++k) {
                v[k] = cdt.insert(t[std::size_t(k)], hint == EVH() ? EFH() : hint->face());
                hint = v[k];
            }
            for (int k = 0; k < 3; ++k)
                if (v[k] != v[(k + 1) % 3] && opSides.insert(EdgeKey(&*v[k], &*v[(k + 1) % 3])).second)
                    cdt.insert_constraint(v[k], v[(k + 1) % 3]);
        }
    }

    // 2. Where the operator's top meets the columns, and where its triangles
    // meet each other: after these, one rule holds over each region.
    if (!holes_) {
        std::vector<std::pair<EP, EP>> zero;
        ZeroSets(cdt, zero);
        for (const auto& [a, b] : zero)
            if (a != b)
                cdt.insert_constraint(a, b);
    }

    // 3. What each region holds; fixed edges between regions that hold
    // different columns are the only ones needed.
    const auto regions = MarkRegions(cdt);
    std::vector<Label> labels;
    labels.reserve(regions.size());
    for (const auto& faces : regions) {
        const EFH f = faces.front();
        const EP q = CGAL::centroid(f->vertex(0)->point(), f->vertex(1)->point(), f->vertex(2)->point());
        labels.push_back(LabelAt(ContextAt(q), q));
    }
    auto labelOf = [&](EFH f) { return cdt.is_infinite(f) ? Label{} : labels[std::size_t(f->info().region)]; };
    std::vector<std::pair<EVH, EVH>> needed;
    std::vector<std::pair<Label, Label>> sides;  // of each needed edge: left, right
    std::unordered_set<const void*> pinned;  // on the rim of the cells: shared with cells around
    for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f) {
        const bool outside = cdt.is_infinite(f) || labelOf(f).kind == Kind::None;
        if (outside)
            for (int i = 0; i < 3; ++i)
                if (!cdt.is_infinite(f->vertex(i)))
                    pinned.insert(&*f->vertex(i));
        if (cdt.is_infinite(f))
            continue;
        for (int i = 0; i < 3; ++i) {
            if (!f->is_constrained(i))
                continue;
            const EFH g = f->neighbor(i);
            if (!cdt.is_infinite(g) && g->info().order < f->info().order)
                continue;  // seen from g
            // Run so that f lies on its left.
            if (!Same(labelOf(f), labelOf(g))) {
                needed.emplace_back(f->vertex(ECdt::ccw(i)), f->vertex(ECdt::cw(i)));
                sides.push_back({labelOf(f), labelOf(g)});
            }
        }
    }

    // A vertex that only joins two collinear needed edges goes: the edges
    // become one, as they were before the operation crossed them. Within a
    // few units of rounding of the line counts as on it: the joined edge
    // moves by no more, and no exact evaluation is needed.
    std::unordered_map<const void*, std::vector<int>> at;
    for (std::size_t e = 0; e < needed.size(); ++e) {
        at[&*needed[e].first].push_back(int(e));
        at[&*needed[e].second].push_back(int(e));
    }
    auto other = [&](int e, const void* v) {
        return &*needed[std::size_t(e)].first == v ? needed[std::size_t(e)].second : needed[std::size_t(e)].first;
    };
    auto passes = [&](EVH v) {
        if (pinned.count(&*v))
            return false;
        const auto& es = at[&*v];
        if (es.size() != 2)
            return false;
        const Pt2 a = ApproxPoint(other(es[0], &*v)->point()), p = ApproxPoint(v->point()),
                  b = ApproxPoint(other(es[1], &*v)->point());
        const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        const double tol = kOnLineUlps * std::numeric_limits<double>::epsilon() *
                           std::max({1.0, std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y)});
        const double along = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len;
        const double across = std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / len;
        return len > 0 && across <= tol && along > tol && along < len - tol;
    };
    std::unordered_map<const void*, char> passing;
    auto through = [&](EVH v) {
        auto it = passing.find(&*v);
        if (it == passing.end())
            it = passing.emplace(&*v, char(passes(v))).first;
        return it->second != 0;
    };
    std::vector<char> used(needed.size(), 0);
    std::vector<std::pair<EVH, EVH>> chains;
    std::vector<std::pair<Label, Label>> chainSides;
    for (std::size_t e = 0; e < needed.size(); ++e) {
        if (used[e])
            continue;
        used[e] = 1;
        EVH ends[2] = {needed[e].first, needed[e].second};
        for (int side = 0; side < 2; ++side) {
            int edge = int(e);
            while (through(ends[side])) {
                const auto& es = at[&*ends[side]];
                const int next = es[0] == edge ? es[1] : es[0];
                if (used[std::size_t(next)])
                    break;  // a closed run
                used[std::size_t(next)] = 1;
                ends[side] = other(next, &*ends[side]);
                edge = next;
            }
        }
        // Run the way edge e runs: what lies on either side is what lies beside e.
        chains.emplace_back(ends[0], ends[1]);
        chainSides.push_back(sides[e]);
    }

    // 4. Rounded once: the triangulation of the needed edges over doubles.
    // A point rounded next to a corner of the cells, or out of them, would
    // fold the cells around it over their neighbours: it is put on the
    // corner, or on a double beside it that lies in the cells.
    PointSet set;
    std::unordered_map<const void*, int> ids;
    auto idOf = [&](EVH v) {
        auto it = ids.find(&*v);
        if (it == ids.end())
            it = ids.emplace(&*v, set.Add(Placed(v->point()))).first;
        return it->second;
    };
    std::vector<Seg> segs;
    for (std::size_t c = 0; c < chains.size(); ++c) {
        const int i = idOf(chains[c].first), j = idOf(chains[c].second);
        if (i != j)
            segs.push_back({i, j, int(c)});
    }
    std::vector<Pt2> pts = std::move(set.pts);
    CdtPlus tri;
    std::vector<Cid> cids;
    // The rim is shared with the cells around: it is not led through points
    // beside it. Where rounding keeps making crossings, the triangulation of
    // the last round stands: its crossings are made over doubles, which moves
    // an edge by no more than rounding.
    std::vector<char> rim(chains.size());
    for (std::size_t c = 0; c < chains.size(); ++c)
        rim[c] = chainSides[c].first.kind == Kind::None || chainSides[c].second.kind == Kind::None;
    (void)BuildResolved(tri, pts, segs, cids, [this](const EP& q) { return Placed(q); },
                        kOnLineUlps * std::numeric_limits<double>::epsilon(), &rim);

    // A point inside a region: the centroid of its largest face, which is no
    // sliver that rounding could have turned over.
    auto Inside = [](const std::vector<FH>& faces) {
        const FH* largest = &faces.front();
        double most = -1;
        for (const FH& f : faces) {
            const double a = std::fabs(CGAL::area(f->vertex(0)->point(), f->vertex(1)->point(), f->vertex(2)->point()));
            if (a > most)
                largest = &f, most = a;
        }
        const FH& f = *largest;
        return CGAL::centroid(EP(f->vertex(0)->point().x(), f->vertex(0)->point().y()),
                              EP(f->vertex(1)->point().x(), f->vertex(1)->point().y()),
                              EP(f->vertex(2)->point().x(), f->vertex(2)->point().y()));
    };

    // Each region of the rounded triangulation holds what the exact one held
    // beside the needed edges around it. Rounding may turn a hair of an edge
    // to the other side where points crowd, so the edges vote by length.
    std::unordered_map<const void*, std::size_t> segOf;
    for (std::size_t k = 0; k < cids.size(); ++k)
        if (cids[k] != Cid(nullptr))
            segOf.emplace(cids[k].vl_ptr(), k);
    const auto final = MarkRegions(tri);
    auto Fat = [](const FH& f) {
        const Pt2 c0{f->vertex(0)->point().x(), f->vertex(0)->point().y()};
        const double ux = f->vertex(1)->point().x() - c0.x, uy = f->vertex(1)->point().y() - c0.y;
        const double vx = f->vertex(2)->point().x() - c0.x, vy = f->vertex(2)->point().y() - c0.y;
        const double longest =
            std::max({ux * ux + uy * uy, vx * vx + vy * vy, (vx - ux) * (vx - ux) + (vy - uy) * (vy - uy)});
        return std::fabs(ux * vy - vx * uy) > kFatFace * longest;
    };
    // The column each face of the rounded triangulation takes.
    struct FaceColumn {
        FH face;
        Label label;
        bool sliver;
    };
    std::vector<FaceColumn> columns;
    std::unordered_map<const void*, std::size_t> columnOf;
    std::vector<std::pair<const Label*, double>> votes;
    for (const auto& faces : final) {
        votes.clear();
        for (const FH& f : faces)
            for (int i = 0; i < 3; ++i) {
                if (!f->is_constrained(i))
                    continue;
                const VH va = f->vertex(CdtPlus::ccw(i)), vb = f->vertex(CdtPlus::cw(i));  // f on the left
                const double ex = vb->point().x() - va->point().x(), ey = vb->point().y() - va->point().y();
                for (auto ctx = tri.contexts_begin(va, vb); ctx != tri.contexts_end(va, vb); ++ctx) {
                    auto it = segOf.find(ctx->id().vl_ptr());
                    if (it == segOf.end())
                        continue;
                    const Seg& sg = segs[it->second];
                    const Pt2& a = pts[std::size_t(sg.a)];
                    const Pt2& b = pts[std::size_t(sg.b)];
                    const auto& side = chainSides[std::size_t(sg.origin)];
                    const Label* cand = ex * (b.x - a.x) + ey * (b.y - a.y) > 0 ? &side.first : &side.second;
                    const double len = std::hypot(ex, ey);
                    auto v = std::find_if(votes.begin(), votes.end(), [&](auto& e) { return Same(*e.first, *cand); });
                    if (v == votes.end())
                        votes.emplace_back(cand, len);
                    else
                        v->second += len;
                    break;
                }
            }
        const Label* l = nullptr;
        double most = -1;
        for (const auto& [cand, len] : votes)
            if (len > most)
                l = cand, most = len;
        // A region that rounding folded out of the cells holds nothing: the
        // neighbours there keep their place.
        if (!l || l->kind != Kind::Solid || !InCells(Inside(faces)))
            continue;
        // Edges that disagree on what the region holds: rounding lost an edge between
        // columns of different planes, and the region joins them. Each of its faces that is
        // no sliver then takes what the exact overlay holds at its centroid; a sliver's centroid
        // is no surer than the edges around it (see below).
        const bool mixed = votes.size() > 1;
        for (const FH& f : faces) {
            FaceColumn face{f, *l, !Fat(f)};
            if (mixed && !face.sliver) {
                const EP q = CGAL::centroid(EP(f->vertex(0)->point().x(), f->vertex(0)->point().y()),
                                            EP(f->vertex(1)->point().x(), f->vertex(1)->point().y()),
                                            EP(f->vertex(2)->point().x(), f->vertex(2)->point().y()));
                const Label own = LabelAt(ContextAt(q), q);
                if (own.kind == Kind::Solid && !Same(own, *l))
                    face.label = own;
            }
            columnOf.emplace(&*f, columns.size());
            columns.push_back(face);
        }
    }

    // A sliver holds no area: what matters is only the heights at its corners, which it
    // shares with the faces beside it. Its vote may come from a column that meets it only
    // at one end (rounding turned a hair of an edge over), and along a seam its far corner
    // would then stand off the terrain beside it. It takes the column of the face across
    // its longest side that holds one for sure: a face that is no sliver, or a sliver that
    // got its column so.
    std::vector<char> sure(columns.size());
    std::vector<std::size_t> open;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        sure[k] = !columns[k].sliver;
        if (!sure[k])
            open.push_back(k);
    }
    for (bool again = !open.empty(); again;) {
        again = false;
        std::vector<std::size_t> left;
        for (std::size_t k : open) {
            const FH f = columns[k].face;
            // Its long sides run along the hair; the short one only touches it at an end.
            double len[3], longestSide = 0;
            for (int i = 0; i < 3; ++i) {
                const auto& a = f->vertex(CdtPlus::ccw(i))->point();
                const auto& b = f->vertex(CdtPlus::cw(i))->point();
                len[i] = std::hypot(b.x() - a.x(), b.y() - a.y());
                longestSide = std::max(longestSide, len[i]);
            }
            int longest = -1;
            double most = -1;
            for (int i = 0; i < 3; ++i) {
                auto it = columnOf.find(&*f->neighbor(i));
                if (len[i] > 0.5 * longestSide && len[i] > most && it != columnOf.end() && sure[it->second])
                    longest = int(it->second), most = len[i];
            }
            if (longest >= 0) {
                columns[k].label = columns[std::size_t(longest)].label;
                sure[k] = 1;
                again = true;
            } else {
                left.push_back(k);
            }
        }
        open.swap(left);
    }

    for (const FaceColumn& face : columns) {
        const FH& f = face.face;
        const Plane& hi = planes_[std::size_t(face.label.hi)];
        const Plane& lo = planes_[std::size_t(face.label.lo)];
        Prism pr;
        double thickest = 0;
        for (int k = 0; k < 3; ++k) {
            pr.p[k] = {f->vertex(k)->point().x(), f->vertex(k)->point().y()};
            pr.hi[k] = EvalRounded(hi, pr.p[k]);
            pr.lo[k] = std::min(pr.hi[k], EvalRounded(lo, pr.p[k]));
            thickest = std::max(thickest, pr.hi[k] - pr.lo[k]);
        }
        if (thickest > kEmptyColumn)
            out.push_back(pr);
    }
    return true;
}

}  // namespace

bool OverlayOperation(const std::vector<Prism>& cells, SolidOp op, const std::vector<Pt3>& triangles,
                      std::vector<Prism>& out)
{
    Overlay o(cells);
    o.SetOperation(op, triangles);
    return o.Run(out);
}

bool OverlayHoles(const std::vector<Prism>& cells, const std::vector<std::vector<Pt2>>& rings, std::vector<Prism>& out)
{
    Overlay o(cells);
    o.SetRings(rings);
    return o.Run(out);
}

}  // namespace kvhost::model3d
