// The host's own drawings of the terrain tools' objects: the slope-range part fills every
// surface polygon it carries in the pen of its slope class; the marker parts write their
// levels, codes and comments where they stand.
#pragma once
#include "Drawing.h"

namespace kvhost {

// The class (0 to 6) of a slope in radians against six limits in percent: the first limit
// the slope does not exceed, 6 above the last.
int SlopeClass(double slope, const double (&limits)[6]);

void SlopeRangeDrawing(const API_Element& element, PrimBuilder& out);
void LevelMarkerDrawing(const API_Element& element, PrimBuilder& out);
void PointMarkerDrawing(const API_Element& element, PrimBuilder& out);

}  // namespace kvhost
