// Conversions between status-coded point lists and the flat double arrays of library parts.
#include "QM_Coords.h"

#include <cmath>
#include <limits>

namespace {

// Truncation toward zero; a value outside the status range (or not a number) would be
// undefined behaviour in a plain cast, so it is clamped (NaN gives 0).
QM_Long StatusFromDouble(double v)
{
    if (std::isnan(v))
        return 0;
    constexpr double kMax = double(std::numeric_limits<QM_Long>::max());
    constexpr double kMin = double(std::numeric_limits<QM_Long>::min());
    if (v >= kMax)
        return std::numeric_limits<QM_Long>::max();
    if (v <= kMin)
        return std::numeric_limits<QM_Long>::min();
    return QM_Long(v);
}

}  // namespace

void QM_List_CoordLongToDouble(QM_List<QM_CoordLong>& points, QM_List<double>& values, bool interleaved)
{
    if (points.count <= 0)
        return;
    const QM_CoordLong* p = *points.handle;
    const QM_Long n = points.count;
    if (interleaved) {
        for (QM_Long k = 0; k < n; ++k) {
            values.AddData(p[k].coord.x, -1);
            values.AddData(p[k].coord.y, -1);
            values.AddData(double(p[k].status), -1);
        }
        return;
    }
    for (QM_Long k = 0; k < n; ++k)
        values.AddData(p[k].coord.x, -1);
    for (QM_Long k = 0; k < n; ++k)
        values.AddData(p[k].coord.y, -1);
    for (QM_Long k = 0; k < n; ++k)
        values.AddData(double(p[k].status), -1);
}

void QM_List_DoubleToCoordLong(QM_List<double>& values, QM_List<QM_CoordLong>& points, bool interleaved)
{
    const QM_Long m = values.count / 3;
    if (m <= 0)
        return;
    const double* d = *values.handle;
    for (QM_Long k = 0; k < m; ++k) {
        QM_CoordLong pt{};
        if (interleaved) {
            pt.coord.x = d[3 * k];
            pt.coord.y = d[3 * k + 1];
            pt.status = StatusFromDouble(d[3 * k + 2]);
        } else {
            pt.coord.x = d[k];
            pt.coord.y = d[m + k];
            pt.status = StatusFromDouble(d[2 * m + k]);
        }
        points.AddData(pt, -1);
    }
}

void QM_List_Coord3DLongToDouble(QM_List<QM_Coord3DLong>& points, QM_List<double>& values, bool interleaved,
                                 bool statusBeforeZ)
{
    if (points.count <= 0)
        return;
    const QM_Coord3DLong* p = *points.handle;
    const QM_Long n = points.count;
    auto third = [&](QM_Long k) { return statusBeforeZ ? double(p[k].status) : p[k].coord.z; };
    auto fourth = [&](QM_Long k) { return statusBeforeZ ? p[k].coord.z : double(p[k].status); };
    if (interleaved) {
        for (QM_Long k = 0; k < n; ++k) {
            values.AddData(p[k].coord.x, -1);
            values.AddData(p[k].coord.y, -1);
            values.AddData(third(k), -1);
            values.AddData(fourth(k), -1);
        }
        return;
    }
    for (QM_Long k = 0; k < n; ++k)
        values.AddData(p[k].coord.x, -1);
    for (QM_Long k = 0; k < n; ++k)
        values.AddData(p[k].coord.y, -1);
    for (QM_Long k = 0; k < n; ++k)
        values.AddData(third(k), -1);
    for (QM_Long k = 0; k < n; ++k)
        values.AddData(fourth(k), -1);
}

void QM_List_DoubleToCoord3DLong(QM_List<double>& values, QM_List<QM_Coord3DLong>& points, bool interleaved,
                                 bool statusBeforeZ)
{
    const QM_Long m = values.count / 4;
    if (m <= 0)
        return;
    const double* d = *values.handle;
    for (QM_Long k = 0; k < m; ++k) {
        double v[4];
        for (int c = 0; c < 4; ++c)
            v[c] = interleaved ? d[4 * k + c] : d[c * m + k];
        QM_Coord3DLong pt{};
        pt.coord.x = v[0];
        pt.coord.y = v[1];
        pt.coord.z = statusBeforeZ ? v[3] : v[2];
        pt.status = StatusFromDouble(statusBeforeZ ? v[2] : v[3]);
        points.AddData(pt, -1);
    }
}

void QM_List_Coord3DLongToAPICoord3D(QM_List<QM_Coord3DLong>& points, QM_List<API_Coord3D>& coords)
{
    if (points.count <= 0)
        return;
    coords.SetSize(points.count, true);
    // Out of host memory the list is left empty; there is nothing to fill then.
    if (coords.count != points.count)
        return;
    const QM_Coord3DLong* p = *points.handle;
    API_Coord3D* c = *coords.handle;
    for (QM_Long k = 0; k < points.count; ++k)
        c[k] = p[k].coord;
}
