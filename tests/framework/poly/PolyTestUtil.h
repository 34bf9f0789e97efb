// Small builders for polygon tests.
#pragma once
#include "QM_Poly.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace kvtest {

// Builds polygons and status-coded lists from brace lists and turns results back into strings and
// vectors that tests can compare directly. Points feeds Poly, and the input order is kept
// throughout, since each item is appended.
inline QM_List<API_Coord> Points(std::initializer_list<API_Coord> pts)
{
    QM_List<API_Coord> l;
    for (const API_Coord& p : pts)
        l.AddData(p, -1);
    return l;
}

inline QM_Poly Poly(std::initializer_list<API_Coord> pts, bool close = true)
{
    QM_List<API_Coord> l = Points(pts);
    return QM_Poly(l, close);
}

inline QM_List<QM_CoordLong> Coded(std::initializer_list<QM_CoordLong> pts)
{
    QM_List<QM_CoordLong> l;
    for (const QM_CoordLong& p : pts)
        l.AddData(p, -1);
    return l;
}

inline std::vector<QM_Long> Statuses(QM_List<QM_CoordLong> const& l)
{
    std::vector<QM_Long> s;
    for (QM_Long i = 0; i < l.count; ++i)
        s.push_back((*l.handle)[i].status);
    return s;
}

inline std::string Text(QM_Poly const& p)
{
    std::string s;
    for (QM_Long i = 0; i < p.VertexCount(); ++i) {
        char buf[64];
        // Adding 0.0 turns a negative zero into plain zero, so "-0" never appears in the text.
        std::snprintf(buf, sizeof buf, "(%g,%g)", p.Vertex(i).x + 0.0, p.Vertex(i).y + 0.0);
        s += buf;
    }
    return s;
}

// Points the polygon's boundary passes through when its arcs are walked finely.
inline bool IsValidInvariant(QM_Poly const& p)
{
    // Only counts and indices are checked: as many edges as vertices when closed, one fewer when
    // open.
    const QM_Long n = p.VertexCount(), m = p.EdgeCount();
    if (!(m == n || m == n - 1 || (n == 0 && m == 0)))
        return false;
    // An edge holds -1 when straight, otherwise an index into the polygon's arcs.
    for (QM_Long e = 0; e < m; ++e)
        if (p.EdgeArc(e) < -1 || p.EdgeArc(e) >= p.arcs.count)
            return false;
    return true;
}

}  // namespace kvtest
