// The CGAL side of the 3D model: every constrained triangulation the host
// makes goes through here, so that only this file pulls in CGAL.
#include "model3d/MeshCore.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Constrained_triangulation_plus_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Spatial_sort_traits_adapter_2.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <CGAL/property_map.h>
#include <CGAL/spatial_sort.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace kvhost::model3d {
namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = K::Point_2;

constexpr double kUnknownZ = std::numeric_limits<double>::quiet_NaN();

struct VInfo {
    double z = kUnknownZ;
    int id = -1;
};
struct FInfo {
    int nesting = -1;
};
using Vb = CGAL::Triangulation_vertex_base_with_info_2<VInfo, K>;
using Fbi = CGAL::Triangulation_face_base_with_info_2<FInfo, K>;
using Fb = CGAL::Constrained_triangulation_face_base_2<K, Fbi>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_predicates_tag>;
using CdtPlus = CGAL::Constrained_triangulation_plus_2<Cdt>;

using SortTraits = CGAL::Spatial_sort_traits_adapter_2<K, CGAL::Pointer_property_map<Point>::const_type>;

// Inserts points in spatial order (much faster than input order) and
// returns the vertex of each; a point already present keeps its vertex.
template <class Tri, class Base = Tri>
std::vector<typename Tri::Vertex_handle> InsertSorted(Tri& t, const std::vector<Point>& points)
{
    if (points.empty())
        return {};  // the property map would take the address of element 0
    std::vector<std::size_t> order(points.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    CGAL::spatial_sort(order.begin(), order.end(), SortTraits(CGAL::make_property_map(points)));
    std::vector<typename Tri::Vertex_handle> handles(points.size());
    typename Tri::Face_handle hint;
    for (std::size_t i : order) {
        auto v = t.Base::insert(points[i], hint);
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

struct PairHash {
    std::size_t operator()(const std::pair<const void*, const void*>& p) const
    {
        return std::hash<const void*>()(p.first) * 31u ^ std::hash<const void*>()(p.second);
    }
};

}  // namespace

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

    CdtPlus cdt;
    // Polygon vertices first: where a level coordinate falls on one, the
    // polygon's height stays.
    std::vector<std::vector<CdtPlus::Vertex_handle>> contourVerts;
    CdtPlus::Face_handle hint;
    for (const auto& c : contours) {
        contourVerts.emplace_back();
        for (const Pt3& p : c) {
            auto v = cdt.Cdt::insert(Point(p.x, p.y), hint);
            hint = v->face();
            if (std::isnan(v->info().z))
                v->info().z = p.z;
            contourVerts.back().push_back(v);
        }
    }
    std::vector<Point> levelPts;
    std::vector<double> levelZ;
    for (const auto& line : in.levelLines)
        for (const Pt3& p : line) {
            levelPts.emplace_back(p.x, p.y);
            levelZ.push_back(p.z);
        }
    // No fixed edge exists yet, so the plain insertion of the underlying
    // triangulation is enough and spares the constraint bookkeeping.
    auto levelVerts = InsertSorted<CdtPlus, Cdt>(cdt, levelPts);
    for (std::size_t i = 0; i < levelVerts.size(); ++i)
        if (std::isnan(levelVerts[i]->info().z))
            levelVerts[i]->info().z = levelZ[i];

    // Fixed edges, polygon first, one constraint per segment so that its
    // two ends are the heights to interpolate between.
    std::vector<CdtPlus::Constraint_id> borderIds, levelIds;
    for (const auto& vs : contourVerts)
        for (std::size_t i = 0; i < vs.size(); ++i) {
            auto a = vs[i], b = vs[(i + 1) % vs.size()];
            if (a == b)
                continue;
            auto cid = cdt.insert_constraint(a, b);
            if (cid != CdtPlus::Constraint_id(nullptr))
                borderIds.push_back(cid);
        }
    std::size_t at = 0;
    for (const auto& line : in.levelLines) {
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
            auto a = levelVerts[at + i], b = levelVerts[at + i + 1];
            if (a == b)
                continue;
            auto cid = cdt.insert_constraint(a, b);
            if (cid != CdtPlus::Constraint_id(nullptr))
                levelIds.push_back(cid);
        }
        at += line.size();
    }

    // Vertices made where fixed edges cross take the height of the first
    // edge through them, linear along it.
    auto interpolate = [&](CdtPlus::Constraint_id cid) {
        auto first = *cdt.vertices_in_constraint_begin(cid);
        CdtPlus::Vertex_handle last = first;
        for (auto it = cdt.vertices_in_constraint_begin(cid); it != cdt.vertices_in_constraint_end(cid); ++it)
            last = *it;
        const Point& a = first->point();
        const Point& b = last->point();
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        const double len2 = dx * dx + dy * dy;
        for (auto it = cdt.vertices_in_constraint_begin(cid); it != cdt.vertices_in_constraint_end(cid); ++it) {
            auto v = *it;
            if (!std::isnan(v->info().z))
                continue;
            double t = len2 > 0 ? ((v->point().x() - a.x()) * dx + (v->point().y() - a.y()) * dy) / len2 : 0.0;
            t = std::min(1.0, std::max(0.0, t));
            v->info().z = first->info().z + t * (last->info().z - first->info().z);
        }
    };
    for (auto cid : borderIds)
        interpolate(cid);
    for (auto cid : levelIds)
        interpolate(cid);

    std::unordered_set<std::pair<const void*, const void*>, PairHash> border;
    for (auto cid : borderIds) {
        CdtPlus::Vertex_handle prev;
        for (auto it = cdt.vertices_in_constraint_begin(cid); it != cdt.vertices_in_constraint_end(cid); ++it) {
            auto v = *it;
            if (prev != CdtPlus::Vertex_handle()) {
                const void* p = &*prev;
                const void* q = &*v;
                border.insert(p < q ? std::make_pair(p, q) : std::make_pair(q, p));
            }
            prev = v;
        }
    }
    MarkNesting(cdt, [&](CdtPlus::Face_handle f, int i) {
        if (!f->is_constrained(i))
            return false;
        const void* p = &*f->vertex(CdtPlus::cw(i));
        const void* q = &*f->vertex(CdtPlus::ccw(i));
        return border.count(p < q ? std::make_pair(p, q) : std::make_pair(q, p)) > 0;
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
                const double z = std::isnan(v->info().z) ? 0.0 : v->info().z;
                out.pts.push_back({v->point().x(), v->point().y(), z});
            }
            out.tris.push_back(v->info().id);
        }
    }
    if (out.tris.empty())
        return false;

    auto insideEdge = [&](CdtPlus::Vertex_handle a, CdtPlus::Vertex_handle b) {
        CdtPlus::Face_handle f;
        int i = 0;
        if (!cdt.is_edge(a, b, f, i))
            return false;
        auto n = f->neighbor(i);
        return (!cdt.is_infinite(f) && f->info().nesting % 2 == 1) ||
               (!cdt.is_infinite(n) && n->info().nesting % 2 == 1);
    };
    for (auto cid : levelIds) {
        CdtPlus::Vertex_handle prev;
        for (auto it = cdt.vertices_in_constraint_begin(cid); it != cdt.vertices_in_constraint_end(cid); ++it) {
            auto v = *it;
            if (prev != CdtPlus::Vertex_handle() && prev->info().id >= 0 && v->info().id >= 0 && insideEdge(prev, v))
                out.levelEdges.emplace_back(std::min(prev->info().id, v->info().id),
                                            std::max(prev->info().id, v->info().id));
            prev = v;
        }
    }
    return true;
}

namespace {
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

using PlainVb = CGAL::Triangulation_vertex_base_with_info_2<int, K>;
using PlainTds = CGAL::Triangulation_data_structure_2<PlainVb, Fb>;
using PlainCdt = CGAL::Constrained_Delaunay_triangulation_2<K, PlainTds, CGAL::Exact_predicates_tag>;

// Unique segment ends inserted in spatial order, then the segments.
void BuildSegments(PlainCdt& cdt, const std::vector<std::pair<Pt2, Pt2>>& segments)
{
    std::unordered_map<PtKey, int, PtKeyHash> index;
    std::vector<Point> pts;
    std::vector<std::pair<int, int>> ends;
    ends.reserve(segments.size());
    auto idOf = [&](const Pt2& p) {
        auto [it, added] = index.emplace(PtKey{p.x + 0.0, p.y + 0.0}, int(pts.size()));
        if (added)
            pts.emplace_back(p.x, p.y);
        return it->second;
    };
    for (const auto& s : segments)
        ends.emplace_back(idOf(s.first), idOf(s.second));
    auto handles = InsertSorted(cdt, pts);
    for (auto [a, b] : ends)
        if (handles[std::size_t(a)] != handles[std::size_t(b)])
            cdt.insert_constraint(handles[std::size_t(a)], handles[std::size_t(b)]);
}

template <class Pred>
void Collect(PlainCdt& cdt, std::vector<Pt2>& pts, std::vector<int>& tris, Pred keep)
{
    pts.clear();
    tris.clear();
    for (auto v = cdt.finite_vertices_begin(); v != cdt.finite_vertices_end(); ++v)
        v->info() = -1;
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
        if (!keep(f))
            continue;
        for (int i = 0; i < 3; ++i) {
            auto v = f->vertex(i);
            if (v->info() < 0) {
                v->info() = int(pts.size());
                pts.push_back({v->point().x(), v->point().y()});
            }
            tris.push_back(v->info());
        }
    }
}
}  // namespace

void TriangulateSegments(const std::vector<std::pair<Pt2, Pt2>>& segments, std::vector<Pt2>& pts,
                         std::vector<int>& tris)
{
    PlainCdt cdt;
    BuildSegments(cdt, segments);
    Collect(cdt, pts, tris, [](PlainCdt::Face_handle) { return true; });
}

void TriangulateContours(const std::vector<std::vector<Pt2>>& contours, std::vector<Pt2>& pts, std::vector<int>& tris)
{
    std::vector<std::pair<Pt2, Pt2>> segments;
    for (const auto& c : contours)
        for (std::size_t i = 0; i < c.size(); ++i) {
            const Pt2& a = c[i];
            const Pt2& b = c[(i + 1) % c.size()];
            if (a.x != b.x || a.y != b.y)
                segments.emplace_back(a, b);
        }
    PlainCdt cdt;
    BuildSegments(cdt, segments);
    MarkNesting(cdt, [](PlainCdt::Face_handle f, int i) { return f->is_constrained(i); });
    Collect(cdt, pts, tris, [](PlainCdt::Face_handle f) { return f->info().nesting % 2 == 1; });
}

}  // namespace kvhost::model3d
