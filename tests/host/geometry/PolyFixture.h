// Host polygons made by the tests from plain contour lists.
#pragma once
#include "Geometry/Polygon2DData.h"

#include <gtest/gtest.h>

#include <vector>

namespace kvtest {

struct ArcSpec {
    UInt32 beg;  // 1-based host vertex index
    double angle;
};

// Contours given without their closing copy.
inline Geometry::Polygon2DData MakePoly(const std::vector<std::vector<API_Coord>>& contours,
                                        const std::vector<ArcSpec>& arcs = {})
{
    Geometry::Polygon2DData p;
    Geometry::InitPolygon2DData(&p, 8);
    Int32 n = 0;
    for (const auto& c : contours)
        n += Int32(c.size()) + 1;
    EXPECT_EQ(Geometry::AllocatePolygon2DData(&p, n, Int32(arcs.size()), Int32(contours.size())), NoError);
    Int32 v = 0;
    for (size_t c = 0; c < contours.size(); ++c) {
        for (const API_Coord& q : contours[c])
            p.vertices[++v] = q;
        p.vertices[++v] = contours[c][0];
        p.contourEnds[c + 1] = UInt32(v);
    }
    for (size_t a = 0; a < arcs.size(); ++a)
        p.arcs[a + 1] = {arcs[a].beg, arcs[a].beg + 1, arcs[a].angle};
    return p;
}

inline double SignedArea(const Geometry::Polygon2DData& p, Int32 contour)
{
    double s = 0;
    for (UInt32 i = p.contourEnds[contour - 1] + 1; i < p.contourEnds[contour]; ++i)
        s += (p.vertices[i + 1].x - p.vertices[i].x) * (p.vertices[i].y + p.vertices[i + 1].y) / 2;
    return s;  // positive clockwise, y up
}

}  // namespace kvtest
