// The host's own drawing of the contour-line objects: contour polylines and depth bands
// computed from the triangles saved with the object's macro part.
#pragma once
#include "API/APICoords.h"
#include "Drawing.h"

#include <string>
#include <vector>

namespace kvhost {

struct ContourTriangle {
    API_Coord3D a, b, c;
};

// The polylines where the triangles cross height `level`, each chained as far as the
// triangles join (a closed ring repeats its first point).
void ContourPolylines(const std::vector<ContourTriangle>& tris, double level, std::vector<std::vector<API_Coord>>& out);
// The parts of the triangles whose heights lie between `low` and `high`, as plan polygons.
void ContourBand(const std::vector<ContourTriangle>& tris, double low, double high,
                 std::vector<std::vector<API_Coord>>& out);

// The triangles saved with the macro part of that name; false when it has none or they
// cannot be read.
bool SavedTriangles(const std::string& macro, std::vector<ContourTriangle>& tris);

// The stand-in drawing registered for the contour-line parts in every session.
void ContourLinesDrawing(const API_Element& element, PrimBuilder& out);

}  // namespace kvhost
