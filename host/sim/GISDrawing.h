// The host's plan drawing of GIS objects (any part whose parent is GIS_SUBTYPE): the rows
// of "XYZ" as one polyline, closed where a row's mask column is -1, in the pen "penna".
#pragma once
#include "API/Elements.h"
#include "Drawing.h"

namespace kvhost {

// Whether the part of library index `libInd` is a GIS object.
bool IsGISObjectPart(Int32 libInd);

void GISDrawing(const API_Element& element, PrimBuilder& out);

}  // namespace kvhost
