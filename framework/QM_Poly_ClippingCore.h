// The scan-beam boolean operations on plain contours, used by QM_HPoly::Clipping.
#pragma once
#include "API/APICoords.h"

#include <cstddef>
#include <vector>

enum QM_Poly_Clipping {
    QM_Clipping_Difference = 0,
    QM_Clipping_Intersection = 1,
    QM_Clipping_Xor = 2,
    QM_Clipping_Union = 3,
};

namespace qm_clipping {

// One contour of an operand: its vertices (edges taken as straight segments),
// whether it is a proper closed polygon, and its bounding box (arcs included).
struct InputContour {
    const API_Coord* pts = nullptr;
    std::size_t n = 0;
    bool properClosed = false;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

struct OutputContour {
    std::vector<API_Coord> pts;  // read from the chain's left end
    bool hole = false;
};

// Result contours of subject `op` clip, in the order the output list holds them
// (the contour started last first). Contours of fewer than 3 vertices are dropped.
void Clip(QM_Poly_Clipping op, const std::vector<InputContour>& subject, const std::vector<InputContour>& clip,
          std::vector<OutputContour>* out);

// Groups result contours into polygons with holes: outer contours in the order
// met, each followed by the holes that lie inside it (a hole goes to the smallest
// outer contour containing it). Returns, per polygon, indexes into `contours`
// with the outer contour first. A hole inside no outer contour is dropped.
std::vector<std::vector<std::size_t>> AttachHoles(const std::vector<OutputContour>& contours);

}  // namespace qm_clipping
