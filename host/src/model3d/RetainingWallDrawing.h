// The retaining-wall parts' plan drawing, computed from each object's parameters (the host has
// no interpreter of the part's scripts).
#pragma once
#include "Drawing.h"

namespace kvhost {

// The band between "perimetro_base_SX" and "perimetro_base_DX" as a fill ("retino",
// "penna_fill", "penna_bkg_fill") outlined in "penna_2D", in the object's frame; registered for
// both retaining-wall parts in every session.
void RetainingWallDrawing(const API_Element& element, PrimBuilder& out);

}  // namespace kvhost
