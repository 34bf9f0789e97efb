// Arcs given by their end points and signed sweep: centre, bulge area, extent, chords.
#pragma once
#include "API/APICoords.h"

#include <vector>

namespace kvgeom {

constexpr double kPi = 3.14159265358979323846;
// Largest distance of a chord from the arc when the host replaces arcs by chords.
constexpr double kChordDeviation = 0.001;

// Centre and radius of the arc from a to b with signed sweep s (|s| > 0).
void ArcCentre(const API_Coord& a, const API_Coord& b, double s, API_Coord* centre, double* radius);
// Signed area between the chord a-b and the arc (positive for a positive sweep).
double ArcSegmentArea(const API_Coord& a, const API_Coord& b, double s);
void ExtendBoxByArc(const API_Coord& a, const API_Coord& b, double s, double* xMin, double* yMin, double* xMax,
                    double* yMax);
// Points of the arc after a, up to and including b, chords within kChordDeviation.
void ArcChordPoints(const API_Coord& a, const API_Coord& b, double s, std::vector<API_Coord>* out);

}  // namespace kvgeom
