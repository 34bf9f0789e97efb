// An exact validity test of clipping results, on CGAL's exact predicates.
#pragma once
#include "API/APICoords.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace kvtest {

namespace validity {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using P = K::Point_2;

inline P Pt(const API_Coord& c) { return P(c.x, c.y); }

inline int Orient(const P& a, const P& b, const P& c)
{
    const CGAL::Orientation o = CGAL::orientation(a, b, c);
    return o == CGAL::LEFT_TURN ? 1 : (o == CGAL::RIGHT_TURN ? -1 : 0);
}

// Whether c, on the line through a and b, lies on the closed segment ab.
inline bool Between(const P& a, const P& b, const P& c)
{
    return std::min(a.x(), b.x()) <= c.x() && c.x() <= std::max(a.x(), b.x()) && std::min(a.y(), b.y()) <= c.y() &&
           c.y() <= std::max(a.y(), b.y());
}

struct Seg {
    P a, b;
    size_t ring, index;
    double xMin, xMax, yMin, yMax;
};

// 0 when the segments do not meet; 1 when they touch only where an end of one
// lies on the other; 2 when they cross or overlap.
inline int Meeting(const Seg& s, const Seg& t)
{
    const int o1 = Orient(s.a, s.b, t.a), o2 = Orient(s.a, s.b, t.b);
    const int o3 = Orient(t.a, t.b, s.a), o4 = Orient(t.a, t.b, s.b);
    if (o1 == 0 && o2 == 0) {  // on one line
        const bool ta = Between(s.a, s.b, t.a), tb = Between(s.a, s.b, t.b);
        const bool sa = Between(t.a, t.b, s.a), sb = Between(t.a, t.b, s.b);
        if (!ta && !tb && !sa && !sb)
            return 0;
        // Only a shared end, the segments leaving it in opposite directions.
        const int shared = (s.a == t.a) + (s.a == t.b) + (s.b == t.a) + (s.b == t.b);
        const int inside = ta + tb + sa + sb;
        return shared == 1 && inside == 2 ? 1 : 2;
    }
    if (o1 * o2 > 0 || o3 * o4 > 0)
        return 0;
    if (o1 * o2 < 0 && o3 * o4 < 0)
        return 2;
    return 1;
}

// -1 outside, 0 on the boundary, +1 inside the ring.
inline int Locate(const std::vector<API_Coord>& ring, const P& p)
{
    bool inside = false;
    for (size_t i = 0; i < ring.size(); ++i) {
        const P a = Pt(ring[i]), b = Pt(ring[(i + 1) % ring.size()]);
        const int o = Orient(a, b, p);
        if (o == 0 && Between(a, b, p))
            return 0;
        if (a.y() <= p.y() && p.y() < b.y() && o > 0)
            inside = !inside;
        else if (b.y() <= p.y() && p.y() < a.y() && o < 0)
            inside = !inside;
    }
    return inside ? 1 : -1;
}

}  // namespace validity

// Why a clipping result (polygons, each its outer ring first, then its holes) is
// no valid set of polygons, by exact tests; empty when it is one. Each ring has
// at least 3 vertices, none repeated, and its edges meet only at the vertices
// they share, with no edge running back along the one before (a spike); outer
// rings turn counter-clockwise and holes clockwise (so none has zero area);
// rings of the result cross or overlap no other ring, touching it at most at
// points; every vertex of a hole lies inside or on its outer ring.
template <class Polygons>
std::string InvalidRings(const Polygons& result)
{
    using namespace validity;
    std::vector<const std::vector<API_Coord>*> rings;
    std::vector<bool> outer;
    std::vector<size_t> outerOf;
    for (const auto& polygon : result)
        for (size_t k = 0; k < polygon.size(); ++k) {
            outerOf.push_back(rings.size() - k);
            rings.push_back(&polygon[k]);
            outer.push_back(k == 0);
        }
    std::ostringstream why;
    why.precision(17);
    std::vector<Seg> segs;
    for (size_t r = 0; r < rings.size(); ++r) {
        const std::vector<API_Coord>& ring = *rings[r];
        const size_t n = ring.size();
        if (n < 3) {
            why << "ring " << r << " has " << n << " vertices";
            return why.str();
        }
        std::vector<API_Coord> sorted = ring;
        std::sort(sorted.begin(), sorted.end(),
                  [](const API_Coord& a, const API_Coord& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
        for (size_t i = 1; i < n; ++i)
            if (sorted[i].x == sorted[i - 1].x && sorted[i].y == sorted[i - 1].y) {
                why << "ring " << r << " repeats vertex " << sorted[i].x << ", " << sorted[i].y;
                return why.str();
            }
        // The turn at the lowest-left vertex is the ring's orientation.
        const size_t low = size_t(std::min_element(ring.begin(), ring.end(),
                                                   [](const API_Coord& a, const API_Coord& b) {
                                                       return a.x < b.x || (a.x == b.x && a.y < b.y);
                                                   }) -
                                  ring.begin());
        const int turn = Orient(Pt(ring[(low + n - 1) % n]), Pt(ring[low]), Pt(ring[(low + 1) % n]));
        if (turn != (outer[r] ? 1 : -1)) {
            why << (outer[r] ? "outer ring " : "hole ") << r << " turns " << (turn > 0 ? "counter-clockwise" : turn < 0 ? "clockwise" : "nowhere")
                << " at " << ring[low].x << ", " << ring[low].y;
            return why.str();
        }
        for (size_t i = 0; i < n; ++i) {
            const API_Coord &a = ring[i], &b = ring[(i + 1) % n];
            segs.push_back({Pt(a), Pt(b), r, i, std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y),
                            std::max(a.y, b.y)});
        }
        if (!outer[r])
            for (const API_Coord& v : ring)
                if (Locate(*rings[outerOf[r]], Pt(v)) < 0) {
                    why << "hole " << r << " has vertex " << v.x << ", " << v.y << " outside its outer ring";
                    return why.str();
                }
    }
    // Pairs of edges whose boxes meet, by a sweep in x.
    std::sort(segs.begin(), segs.end(), [](const Seg& a, const Seg& b) { return a.xMin < b.xMin; });
    for (size_t i = 0; i < segs.size(); ++i)
        for (size_t j = i + 1; j < segs.size() && segs[j].xMin <= segs[i].xMax; ++j) {
            const Seg &s = segs[i], &t = segs[j];
            if (s.yMax < t.yMin || t.yMax < s.yMin)
                continue;
            const int m = Meeting(s, t);
            if (m == 0)
                continue;
            if (s.ring == t.ring) {
                const size_t n = rings[s.ring]->size();
                const bool adjacent = (s.index + 1) % n == t.index || (t.index + 1) % n == s.index;
                // Neighbours share one vertex and no more; others never meet.
                if (adjacent && m == 1)
                    continue;
                why << "ring " << s.ring << ": edges " << s.index << " and " << t.index
                    << (adjacent ? " run back along each other" : " meet");
                return why.str();
            }
            if (m == 2) {
                why << "rings " << s.ring << " and " << t.ring << " cross or overlap at edges " << s.index << " and "
                    << t.index;
                return why.str();
            }
        }
    return {};
}

}  // namespace kvtest
