// Test-facing side of the 3D model: stand-in bodies of library parts that the
// host cannot model itself, registered by part name.
#pragma once
#include "API/APICoords.h"

#include <string>
#include <vector>

namespace kvhost {

// The body of every placed object of the part: triangles, three corners each,
// in the object's own frame (rotated by the object's angle, moved to its
// position and raised by its story's and its own level). A closed body or only
// its top; the footprint is the triangles' plan union, the top their highest.
// A registered body comes before the triangles saved with the part.
void SetStandInBody(const std::string& partName, const std::vector<API_Coord3D>& triangles);
void RemoveStandInBody(const std::string& partName);

}  // namespace kvhost
