// Vectors in space: the unit normal of a triangle and the angle between two vectors.
#pragma once
#include "API/APICoords.h"

namespace Geometry {

// The unit normal of the triangle a, b, c, pointing to the side from which the corners run
// counter-clockwise; the zero vector when the triangle has no area (or a corner is not finite).
API_Coord3D NormVector3D(const API_Coord3D& a, const API_Coord3D& b, const API_Coord3D& c);

// The angle between two vectors, in radians from 0 to π. A zero vector has no direction: the
// angle is then π/2, so that a polygon standing vertical in plan reads as vertical.
double GetVectors3DAngle(const API_Coord3D& u, const API_Coord3D& v);

}  // namespace Geometry
