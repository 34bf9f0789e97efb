// Points with a status code and their flat forms in library-part array parameters.
#pragma once
#include "API/APICoords.h"
#include "QM_BuildVariant.h"
#include "QM_List.h"

struct QM_CoordLong {
    API_Coord coord;
    QM_Long status;
};

struct QM_Coord3DLong {
    API_Coord3D coord;
    QM_Long status;
};

// Interleaved (true): x, y, s per point; blocked (false): all x, all y, all s.
// The doubles are appended to; the sources are not changed.
void QM_List_CoordLongToDouble(QM_List<QM_CoordLong>& points, QM_List<double>& values, bool interleaved);
void QM_List_DoubleToCoordLong(QM_List<double>& values, QM_List<QM_CoordLong>& points, bool interleaved);
// As above with four values per point; statusBeforeZ orders them x, y, s, z instead of x, y, z, s.
void QM_List_Coord3DLongToDouble(QM_List<QM_Coord3DLong>& points, QM_List<double>& values, bool interleaved,
                                 bool statusBeforeZ);
void QM_List_DoubleToCoord3DLong(QM_List<double>& values, QM_List<QM_Coord3DLong>& points, bool interleaved,
                                 bool statusBeforeZ);
// Makes `coords` exactly as long as `points` (an empty point list leaves it as it was).
void QM_List_Coord3DLongToAPICoord3D(QM_List<QM_Coord3DLong>& points, QM_List<API_Coord3D>& coords);
