// Cubic Bezier splines through points with tangent directions (the host's spline geometry).
#pragma once
#include "API/APICoords.h"
#include "GS/GSTypes.h"

#include <vector>

namespace Geometry {

// A spline's pieces: piece i runs from point i (parameter i) to point i + 1
// (parameter i + 1); a closed spline has a last piece back to point 0.
struct BezierDetails {
    std::vector<API_Coord> points;
    std::vector<API_Coord> controls;  // two per piece: after its begin and before its end
    bool closed = false;
};

// Describes the spline through `n` points with the given direction data.
[[nodiscard]] GSErrCode BezierDetails_Build(const API_Coord* points, Int32 n, const API_SplineDir* dirs, bool closed,
                                            BezierDetails* out);
// Arc length of the spline between two parameters (clamped to the spline's range).
double SplineLen(const BezierDetails& spline, double tFrom, double tTo);
// Parameters that divide the spline into pieces of arc length `pieceLen`.
// withEnds: include the parameters of both ends; evenly: shrink the step so that the
// pieces come out equal (the count rounded to the nearest whole number). At most
// kMaxSplineDivisions parameters; a piece length <= 0 gives none.
std::vector<double> DivSplinePart(const BezierDetails& spline, bool withEnds, bool evenly, double pieceLen);
API_Coord GetSplineVal(const BezierDetails& spline, double t);

// The direction data of a spline point from the control points before and after it (either
// may be the point itself, at an end): their distances from the point, and the direction
// from the one before to the one after (0 when all three coincide).
void SetBezierDirType(const API_Coord& point, const API_Coord& before, const API_Coord& after, API_SplineDir* dir);

constexpr Int32 kMaxSplineDivisions = 1'000'000;

}  // namespace Geometry
