// 'TRIP': triangulation of one closed contour by CGAL's constrained Delaunay triangulation.
#include "API/Goodies.h"

#include "API/HostErrors.h"
#include "GS/GSMemory.h"
#include "Session.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2_algorithms.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>

#include <cstring>
#include <vector>

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
struct FaceInfo {
    // -1 marks a face that MarkNesting has not visited yet.
    int nesting = -1;
};
using Vb = CGAL::Triangulation_vertex_base_2<K>;
using Fbi = CGAL::Triangulation_face_base_with_info_2<FaceInfo, K>;
using Fb = CGAL::Constrained_triangulation_face_base_2<K, Fbi>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using CDT = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_predicates_tag>;

// Faces reached from the infinite face across an odd number of constraints are inside.
void MarkNesting(CDT& cdt)
{
    std::vector<std::pair<CDT::Face_handle, int>> work{{cdt.infinite_face(), 0}};
    while (!work.empty()) {
        auto [f, level] = work.back();
        work.pop_back();
        // A face can be pushed by several neighbours before it is popped, so later copies are
        // discarded here.
        if (f->info().nesting != -1)
            continue;
        f->info().nesting = level;
        for (int i = 0; i < 3; ++i) {
            CDT::Face_handle n = f->neighbor(i);
            // The level may depend on the order of the walk, but around a closed contour its
            // parity does not, which is why the caller tests nesting % 2.
            if (n->info().nesting == -1)
                work.push_back({n, cdt.is_constrained(CDT::Edge(f, i)) ? level + 1 : level});
        }
    }
}

}  // namespace

// Reads one contour in the 1-based layout, where contourEnds[1] is the index of the closing copy,
// and returns three coordinates per triangle without indices. *triangles is set only on success,
// and the new handle is then the caller's to release.
GSErrCode ACAPI_Goodies_TriangulateContour(API_Coord** coords, Int32** contourEnds, GSHandle* triangles)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Goodies_TriangulateContour"))
        return *f;
    if (!coords || !*coords || !contourEnds || !*contourEnds || !triangles)
        return APIERR_BADPARS;
    const GSSize endsSize = BMGetHandleSize(reinterpret_cast<GSConstHandle>(contourEnds));
    const GSSize coordSize = BMGetHandleSize(reinterpret_cast<GSConstHandle>(coords));
    if (endsSize < GSSize(2 * sizeof(Int32)))
        return APIERR_BADPARS;
    const Int32 last = (*contourEnds)[1];
    // At least three distinct vertices plus the closing copy are needed. A square has last = 5,
    // and its handle must hold 6 coordinates because slot 0 is counted.
    if (last < 4 || Int64(last + 1) * Int64(sizeof(API_Coord)) > coordSize)
        return APIERR_BADPARS;
    std::vector<K::Point_2> pts;
    // Stops before `last`: the closing copy would repeat the first point and make the contour fail
    // the simplicity test.
    for (Int32 i = 1; i < last; ++i)
        pts.emplace_back((*coords)[i].x, (*coords)[i].y);
    try {
        if (!CGAL::is_simple_2(pts.begin(), pts.end(), K()))
            return APIERR_BADPARS;
        CDT cdt;
        std::vector<CDT::Vertex_handle> vh;
        for (const K::Point_2& p : pts)
            vh.push_back(cdt.insert(p));
        for (size_t i = 0; i < vh.size(); ++i)
            if (vh[i] != vh[(i + 1) % vh.size()])
                cdt.insert_constraint(vh[i], vh[(i + 1) % vh.size()]);
        // Has to follow the last constraint, because inserting one rebuilds faces and would lose
        // their marks.
        MarkNesting(cdt);
        std::vector<API_Coord> out;
        for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
            // The triangulation covers the convex hull, so triangles in the contour's notches have
            // even nesting and are left out.
            if (f->info().nesting % 2 != 1)
                continue;
            for (int k = 0; k < 3; ++k)
                out.push_back({f->vertex(k)->point().x(), f->vertex(k)->point().y()});
        }
        GSHandle h = BMAllocateHandle(GSSize(out.size() * sizeof(API_Coord)), 0, 0);
        if (!h)
            return ErrMemoryFull;
        if (!out.empty())
            std::memcpy(*h, out.data(), out.size() * sizeof(API_Coord));
        *triangles = h;
        return NoError;
    } catch (...) {
        return APIERR_GENERAL;
    }
}
