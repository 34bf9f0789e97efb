// Test-facing side of the 3D model: stand-in bodies of library parts that the
// host cannot model itself, registered by part name.
#pragma once
#include "API/APICoords.h"
#include "API/Elements.h"

#include <functional>
#include <map>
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

// An object's parameters as a computed stand-in reads them: simple numbers, texts, and
// arrays of numbers (rows by columns, cells in row order).
struct StandInParams {
    struct Matrix {
        int rows = 0, columns = 0;
        std::vector<double> cells;
    };
    std::map<std::string, double> numbers;
    std::map<std::string, std::string> texts;
    std::map<std::string, Matrix> matrices;

    double Number(const std::string& name, double fallback = 0) const;
    std::string Text(const std::string& name) const;
    const Matrix* Array(const std::string& name) const;
};

// A body computed from each placed object (its element and parameters) in its own frame, as
// SetStandInBody's triangles; made again whenever the object changes. False: the object has
// no body. It comes before a body registered by SetStandInBody.
using ComputedStandIn =
    std::function<bool(const API_Element& object, const StandInParams& params, std::vector<API_Coord3D>& triangles)>;
void SetComputedStandInBody(const std::string& partName, ComputedStandIn body);
void RemoveComputedStandInBody(const std::string& partName);

// The road part's bodies, registered for both road parts in every session: the cut body
// for "operatore" "cut", the fill body for "fill"; a result, a cross section ("sezione" not
// 0) or an unusable perimeter has none.
bool RoadStandInBody(const StandInParams& params, std::vector<API_Coord3D>& triangles);
// The plan outline of the road's pavement from its parameters: the left perimeter, then the
// right one reversed, arcs as chords; in the object's frame. Empty when unusable.
std::vector<API_Coord> RoadFootprint(const StandInParams& params);

// The sidewalk part's bodies, registered for both variants: the strip between
// `perimetro_base_SX` and `perimetro_base_DX` as the road's, with no bands, for "operatore"
// "cut" and "fill"; the thickness `thck` does not enter them.
bool SidewalkStandInBody(const StandInParams& params, std::vector<API_Coord3D>& triangles);

// The plateau parts' bodies, registered for the plain and the sloped plateau parts of both
// variants: over the closed outline `perimetro_base` (arcs as chords) a top at `livello`,
// for a sloped plateau rising by tan(`slope`) along `slope_direction` from (`X_origo`,
// `Y_origo`), and bands all round split on the bisectors: rising at `slope_angle_cut` out to
// `slope_inc_cut` for "operatore" "cut", falling at `slope_angle_fill` out to
// `slope_inc_fill` for "fill". A result, an unusable outline or a top slope of a right
// angle or more has none.
bool PlateauStandInBody(const StandInParams& params, bool sloped, std::vector<API_Coord3D>& triangles);
// The plateau's outline in plan, closed, arcs as chords; in the object's frame. Empty when
// unusable.
std::vector<API_Coord> PlateauFootprint(const StandInParams& params);

}  // namespace kvhost
