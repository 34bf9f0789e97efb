// The host's own plan drawing of the painter objects: each coloured area as a fill.
#pragma once
#include "API/Elements.h"
#include "Drawing.h"

namespace kvhost {

// With "show_2d" set, each area of the object ("nodes" gives its point count, row k of
// "coordinates" its x, y, status triples; status -1 ends a contour) as a fill with the area's
// pattern ("retino"), contour pen ("penna"), fill pen ("penna_retino") and background pen
// ("sfondo_retino"), the points taken in the object's frame (mirrored, turned, moved).
void PainterDrawing(const API_Element& element, PrimBuilder& out);

}  // namespace kvhost
