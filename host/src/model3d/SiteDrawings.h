// The plan drawings of the wall, bridge and building parts, from each object's parameters.
#pragma once
#include "API/Elements.h"

namespace kvhost {
class PrimBuilder;
// The wall: the band between its line (`perimetro_base`) and the line's offset by `spessore` on the
// `posizione` side ("left", "right", any other text half on each side), as a fill of `retino` in
// `penna_fill` on `penna_bkg_fill`, its contour in `penna_2D`.
void WallDrawing(const API_Element& element, PrimBuilder& out);
// The bridge: the deck over the first segment of its line, `roadWidth` wide about the line and
// widened by each sidewalk that is switched on, as a polygon in `penna_2D`, and a line along each
// edge of the roadway that has a sidewalk beside it.
void BridgeDrawing(const API_Element& element, PrimBuilder& out);
// The building: its footprint (`perimetro_base`, contours ending at status -1) with its holes,
// as a fill of `retino` as the wall's.
void BuildingDrawing(const API_Element& element, PrimBuilder& out);
}  // namespace kvhost
