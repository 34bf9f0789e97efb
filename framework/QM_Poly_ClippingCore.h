// The boolean operations on plain contours, used by QM_HPoly::Clipping.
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

// One contour of an operand: its vertices (edges taken as straight segments, the
// last vertex joined to the first), whether it is a proper closed polygon, and its
// bounding box (arcs included).
struct InputContour {
    const API_Coord* pts = nullptr;
    std::size_t n = 0;
    bool properClosed = false;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// One result polygon: its outer ring (counter-clockwise, y up) first, then its
// holes (clockwise). A ring's first vertex is not repeated at its end.
struct OutputPolygon {
    std::vector<std::vector<API_Coord>> rings;
};

enum class ClipStatus {
    kDone,
    kNotFinite,   // a vertex of an operand is NaN or infinite
    kOutOfRange,  // a vertex lies beyond kQM_ClipMaxCoordinate
};

// Subject `op` clip under the even-odd rule: every operand's contours together
// bound the region inside it. Each point of the result lies strictly inside its
// polygon's outer ring and outside its holes; rings meet only at vertices, and a
// vertex where a ring runs straight on is left out. This holds exactly for the
// rings as doubles: each is simple, of nonzero area, without spikes, and rings
// touch only at points; where a crossing had to be rounded the result may
// differ from the exact one by that rounding. Polygons come newest first
// (the one whose outer ring starts highest in the sweep first), holes likewise.
[[nodiscard]] ClipStatus Clip(QM_Poly_Clipping op, const std::vector<InputContour>& subject,
                              const std::vector<InputContour>& clip, std::vector<OutputPolygon>* out);

}  // namespace qm_clipping
