// Plan and spatial coordinates, polygon arcs and boxes as the host's API records them.
#pragma once
#include "GS/GSTypes.h"

struct API_Coord {
    double x;
    double y;
};

struct API_Coord3D {
    double x;
    double y;
    double z;
};

// An arc edge of an element polygon: the edge from vertex begIndex to endIndex
// (1-based memo indexes) bulges by the signed sweep arcAngle (positive counter-clockwise).
struct API_PolyArc {
    Int32 begIndex;
    Int32 endIndex;
    double arcAngle;
};

struct API_Box {
    double xMin;
    double yMin;
    double xMax;
    double yMax;
};

// Direction data of one spline point: tangent direction and the lengths of the
// Bezier handles before and after the point.
struct API_SplineDir {
    double lenPrev;
    double lenNext;
    double dirAng;
};
