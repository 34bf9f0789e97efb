// The unit normal of a triangle and the angle between two vectors.
#include "Geometry/Vector3D.h"

#include <cmath>

namespace {

API_Coord3D Cross(const API_Coord3D& u, const API_Coord3D& v)
{
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

double Dot(const API_Coord3D& u, const API_Coord3D& v) { return u.x * v.x + u.y * v.y + u.z * v.z; }

double Length(const API_Coord3D& u) { return std::hypot(u.x, u.y, u.z); }

}  // namespace

namespace Geometry {

API_Coord3D NormVector3D(const API_Coord3D& a, const API_Coord3D& b, const API_Coord3D& c)
{
    const API_Coord3D n = Cross({b.x - a.x, b.y - a.y, b.z - a.z}, {c.x - a.x, c.y - a.y, c.z - a.z});
    const double len = Length(n);
    if (!(len > 0.0) || !std::isfinite(len))
        return {0.0, 0.0, 0.0};
    return {n.x / len, n.y / len, n.z / len};
}

double GetVectors3DAngle(const API_Coord3D& u, const API_Coord3D& v)
{
    if (!(Length(u) > 0.0) || !(Length(v) > 0.0))
        return M_PI / 2;
    // The sine from the cross product keeps small and near-π angles exact, where the cosine alone
    // loses half the digits.
    return std::atan2(Length(Cross(u, v)), Dot(u, v));
}

}  // namespace Geometry
