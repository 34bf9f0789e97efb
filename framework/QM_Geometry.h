// Plan primitives: arcs, segments, lines and vectors, and the tolerances and
// predicates every polygon operation shares.
#pragma once
#include "API/APICoords.h"
#include "QM_BuildVariant.h"
#include "QM_List.h"

#include <cstddef>
#include <vector>

// Two coordinates closer than this in x and in y are the same point.
inline constexpr double kQM_Coincidence = 1e-7;
// Angles (and sweeps) closer than this are equal.
inline constexpr double kQM_AngleTolerance = 1e-5;
// Largest distance between an arc and the chords that stand for it.
inline constexpr double kQM_ChordDeviation = 0.001;
// Most segments an arc is ever cut into, whatever the step asked for.
inline constexpr QM_Long kQM_MaxArcSegments = 1 << 16;

inline constexpr double kQM_Pi = 3.14159265358979323846;
inline constexpr double kQM_TwoPi = 2 * kQM_Pi;

// Angle of (dx, dy) in [0, 2π); 0 for a vector shorter than the angle tolerance.
double QM_AngleOfVector(double dx, double dy, double tol = kQM_AngleTolerance);
// Whether angle a lies on the arc's angular range from lo to hi, with tolerance t at the low end.
bool QM_AngleInRange(double lo, double hi, double a, double t);
bool QM_Coincide(API_Coord const& p, API_Coord const& q);

// Places looked up by position: those that coincide with a point, as a pass over all of them
// with QM_Coincide finds them, at a logarithmic cost each.
class QM_PlaceIndex {
public:
    static constexpr std::size_t npos = std::size_t(-1);

    explicit QM_PlaceIndex(std::vector<API_Coord> places);
    std::size_t size() const { return places_.size(); }
    API_Coord const& operator[](std::size_t k) const { return places_[k]; }
    // The indexes of the places coinciding with `at`, ascending, in `out`.
    void Near(API_Coord const& at, std::vector<std::size_t>& out) const;
    // The lowest index of a place coinciding with `at`; npos when none does.
    std::size_t First(API_Coord const& at) const;

private:
    template <class Visit>
    void EachNear(API_Coord const& at, Visit&& visit) const;

    std::vector<API_Coord> places_;
    std::vector<std::size_t> byPlace_;  // the finite places by x, then y, then index
};

class QM_Arc;
// Angles of an arc on the grid of steps π·2^k anchored at angle 0, k the largest
// with π·2^k not above `wanted`: the grid angles strictly between the arc's ends,
// then its end angle (both ends raised by 2π while the begin is negative). A step
// that would cut the arc into more than kQM_MaxArcSegments pieces is widened.
void QM_ArcGridAngles(QM_Arc const& arc, double wanted, std::vector<double>* angles);

struct QM_Box {
    double xMin;
    double yMin;
    double xMax;
    double yMax;
};

struct QM_Box3D {
    double xMin;
    double yMin;
    double zMin;
    double xMax;
    double yMax;
    double zMax;
};

class QM_Arc {
public:
    API_Coord origin{0, 0};
    double begAng = 0;
    double endAng = 0;
    double radiusX = 0;
    double radiusY = 0;
    double ratio = 1;
    double axisAngle = 0;

    static API_Coord Origin(API_Coord const& a, API_Coord const& b, API_Coord const& c);
    static API_Coord3D Origin(API_Coord3D const& a, API_Coord3D const& b, API_Coord3D const& c);

    // Arc from beg to end through `third`; three points on one line give the empty arc.
    void Set(API_Coord const& beg, API_Coord const& end, API_Coord const& third, bool* clockwise);
    void Set(API_Coord const& beg, API_Coord const& end, API_Coord const& centre, bool clockwise);
    void Set(API_Coord const& beg, API_Coord const& end, double const& sweep);
    void SetEmpty();
    bool IsEmpty() const;

    API_Coord Coord(double angle) const;
    double Length() const;
    bool IsPointOver(API_Coord const& p, double const& tol) const;

    // n + 1 points in n equal angular steps (the begin point alone for n <= 0).
    void GetArcCos(QM_List<API_Coord>& list, QM_Long const& n) const;
    // Points on the shared angle grid, at least n segments (n by the radius limit).
    void GetArcCos(QM_List<API_Coord>& list, QM_Long nLarge, QM_Long nSmall, double radiusLimit) const;
    void GetArcCos3D(QM_List<API_Coord3D>& list, QM_Long const& n) const;
    void GetArcCos3D(QM_List<API_Coord3D>& list, QM_Long nLarge, QM_Long nSmall, double radiusLimit) const;

private:
    // Circle about `centre` from beg's angle to end's; false, and empty, when the angles meet.
    bool SetAbout(API_Coord const& beg, API_Coord const& end, API_Coord const& centre);
};

// The line a·x + b·y + c = 0, not normalised.
class QM_Line2D {
public:
    double a = 0;
    double b = 0;
    double c = 0;

    bool IsParallelTo(QM_Line2D& other, double const& tol) const;
    // Crossing point; parallel lines give a far-away point, never a failure.
    API_Coord Intersect(QM_Line2D const& other, double const& tol) const;
    API_Coord3D Intersect3D(QM_Line2D const& other, double const& tol) const;
    API_Coord PerpendicularFoot(API_Coord const& p) const;
};

class QM_Vector2D {
public:
    double x = 0;
    double y = 0;

    bool IsParallelTo(QM_Vector2D const& other, double* factor, double tol) const;
};

class QM_Segment2D {
public:
    API_Coord beg{0, 0};
    API_Coord end{0, 0};

    bool Intersect(API_Coord const& p1, API_Coord const& p2, API_Coord& out) const;
    bool IntersectNoExt(QM_Segment2D const& other, API_Coord& out) const;
    // Whether this segment crosses any segment of the list with which it shares no end.
    bool IntersectNoExt(QM_List<QM_Segment2D>& others) const;
    int Intersect_ChkTouch(QM_Segment2D const& other, double const& tol) const;
    static double AngleRad(double const& dx, double const& dy, double const& tol);
    static double AngleRad(API_Coord const& p, API_Coord const& q, double const& tol);
    static API_Coord CoordAtDistance(API_Coord const& p, API_Coord const& q, double const& d);
    API_Coord CoordAtDistance(double const& d) const;
    bool CoordLieOn(API_Coord const& p, double const& tol) const;
    bool Bisector(QM_Segment2D const& other, QM_Line2D& line) const;
};

class QM_Segment3D {
public:
    API_Coord3D beg{0, 0, 0};
    API_Coord3D end{0, 0, 0};

    API_Coord3D CoordAtDistance(double const& d) const;
    double CoordZ(API_Coord3D const& p, double const& tol) const;
};
