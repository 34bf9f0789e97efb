// The host's own drawings of the basin parts: the builder's regions below its level, sliced
// from the triangles saved with the terrain's macro part, and the basin's outline in plan.
#pragma once
#include "ContourDrawing.h"
#include "Drawing.h"

#include <vector>

namespace kvhost {

// One connected region: its outer contour counter-clockwise, then its holes clockwise, each
// closed (the last point repeats the first).
struct BasinRegion {
    std::vector<API_Coord> outer;
    std::vector<std::vector<API_Coord>> holes;
};

// The regions where the triangles' upward faces lie below `level`, sliced exactly on the
// triangles' edges; ordered by their lowest outer vertex (x, then y).
void BasinRegions(const std::vector<ContourTriangle>& tris, double level, std::vector<BasinRegion>& out);

// The builder part's drawing: the triangles of the macro part named by `macro_name`, their
// plan extent scaled to A by B at the object's position and turned by its angle; each region
// below `livello` as one fill between hatch-border controls, then every region's boundary as
// plain lines outside any fill.
void BasinBuilderDrawing(const API_Element& element, PrimBuilder& out);

// The basin part's drawing: `perimetro_base` (x, y, status; -1 ends a contour) in the
// object's frame, as a fill of `retino` in `penna_fill` and `penna_bkg_fill` when
// `show_fill` is on, else as its outline in `penna_2D`.
void BasinDrawing(const API_Element& element, PrimBuilder& out);

}  // namespace kvhost
