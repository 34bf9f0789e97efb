// Plan polygons with arc edges (QM_Poly), polygons with holes (QM_HPoly) and the
// host's polygon record (QM_Poly2DAC).
#pragma once
#include "API/APICoords.h"
#include "API/Elements.h"
#include "GS/VAArray.h"
#include "Geometry/Polygon2DData.h"
#include "QM_BuildVariant.h"
#include "QM_Coords.h"
#include "QM_Geometry.h"
#include "QM_List.h"
#include "QM_Poly_ClippingCore.h"

enum QM_Poly_Orientation {
    QM_Poly_KeepOrientation = 0,
    QM_Poly_Clockwise = 1,         // Area() > 0
    QM_Poly_CounterClockwise = 2,  // Area() < 0
};

struct QM_Triangle {
    API_Coord c[3];
};

// One edge A-B of CoordInside's ray test (T the tolerance, not negative): true when P lies
// on the edge; otherwise `inside` flips when the ray from P crosses it. An edge whose y range
// widened by T misses P.y, or that ends left of P.x - T, neither holds P nor flips.
bool QM_InsideTestEdge(API_Coord const& P, API_Coord const& A, API_Coord const& B, double T, bool& inside);

class QM_Poly {
public:
    QM_List<API_Coord> coords;
    QM_List<QM_Arc> arcs;
    QM_List<QM_Long> edgeArcs;  // per edge: -1 straight, else an index into arcs
    bool positiveArea = false;

    QM_Poly() = default;
    QM_Poly(QM_List<API_Coord>& points, bool close);
    QM_Poly(QM_List<API_Coord3D>& points, bool close);
    QM_Poly(QM_Poly const& other) = default;
    QM_Poly& operator=(QM_Poly const& other);
    ~QM_Poly() = default;

    QM_Long VertexCount() const { return coords.count; }
    QM_Long EdgeCount() const { return edgeArcs.count; }
    API_Coord const& Vertex(QM_Long i) const { return (*coords.handle)[i]; }
    QM_Long EdgeArc(QM_Long e) const { return (*edgeArcs.handle)[e]; }
    QM_Arc const& Arc(QM_Long a) const { return (*arcs.handle)[a]; }
    // The arc of edge e, or null for a straight edge.
    QM_Arc const* EdgeArcPtr(QM_Long e) const;
    // At least 2 vertices, one edge per vertex, and an arc when there are only 2.
    bool IsProperClosed() const;
    bool IsClosed() const { return coords.count > 0 && edgeArcs.count == coords.count; }
    void Clear();

    void Set(QM_List<API_Coord>& points, bool close);
    void Set(QM_List<API_Coord3D>& points, bool close);
    void Set(QM_List<QM_Coord3DLong>& points);
    void Set(QM_List<QM_CoordLong>& points, int mode);
    // The first contour of a polygon element read from the host.
    bool Set(API_Elem_Head const& head, QM_Poly_Orientation orientation);
    // The first contour of a host polygon record and its memo handles (arcs may be null);
    // false, and the polygon emptied, when the handles do not hold what the counts say.
    bool Set(API_Polygon const& poly, API_Coord** coords, int** contourEnds, API_PolyArc** polyArcs,
             QM_Poly_Orientation orientation);

    bool AddEdge(API_Coord const& p, bool close, double const& tol);
    bool AddEdge(double const& x, double const& y, bool close, double const& tol);
    bool AddArcEdge(double const& x, double const& y, double const& sweep, bool close, double const& tol);

    void SetOrientation(QM_Poly_Orientation orientation);

    double Area() const;
    API_Coord Centroid(double* x, double* y, double* area) const;
    QM_Box Get2DBox() const;
    API_Coord GetPointOnEdge(QM_Long const& edge, double const& distance, bool fromEnd) const;
    bool IsEqual(QM_Poly const& other, double const& tol) const;

    void GetCoordLongList(QM_List<QM_CoordLong>& list, int mode) const;
    void GetCoordLongListArcSeg(QM_List<QM_CoordLong>& list, QM_Long const& vertexStatus, QM_Long const& arcStatus,
                                QM_Long const& nLarge, QM_Long const& nSmall, double const& radiusLimit) const;
    // Replaces the memo's polygon handles; false, with element and memo unchanged,
    // when the host refuses memory.
    bool GetElementAndMemo(API_Element& element, API_ElementMemo& memo) const;

    // Tests, segmentation and repair.
    int CoordInside(API_Coord const& p, QM_Long& edge, double const& tol) const;
    static int CoordInside(QM_List<API_Coord> const& ring, API_Coord const& p, double const& tol);
    int Intersect(QM_Poly const& other, double const& tol, bool* touch) const;
    bool SelfIntersect() const;
    [[nodiscard]] bool Triangulate(QM_List<QM_Triangle>& triangles) const;
    void SplitArc(QM_Poly& out, QM_Arc* arc, double step) const;
    void GetPolyWithArcsSegmented(QM_Poly& out, QM_Long count, double deviation) const;
    void GetPolyWithArcsSegmented(QM_Poly& out, QM_Long nLarge, QM_Long nSmall, double radiusLimit) const;
    void GetPolyWithArcsSegmented(QM_Poly& out, double const& length) const;
    void SplitArcsToLineSegments(QM_Long count, double deviation);
    bool CheckTooShortEdges(double const& length) const;
    int RemoveIrregularities(double const& tol);

    // Reads the first contour of a host polygon given as its 1-based arrays;
    // false, the polygon emptied, when a list cannot grow.
    bool SetFromHostArrays(int nCoords, API_Coord const* coords1, Int32 const* contourEnds1, int nArcs,
                           API_PolyArc const* arcs0, QM_Poly_Orientation orientation);

private:
    // A vertex and the edge from it; false, the polygon cleared, when a list cannot grow (a
    // polygon with one list short would have its edges out of step with its vertices).
    [[nodiscard]] bool AppendVertex(API_Coord const& p, QM_Long arc);
    // The next edge to `p`, an arc of `*sweep` when given, else straight.
    bool AddEdgeTo(API_Coord const& p, double const* sweep, bool close, double tol);
    void UpdateFlag() { positiveArea = Area() > 0; }
    // False, `out` cleared, when a list cannot grow.
    [[nodiscard]] bool AppendSegmented(QM_Poly& out, QM_Arc const& arc, double step) const;
};

class QM_Poly2DAC;
class QM_Polys2DAC;

// Contour 0 is the outer contour, the others holes.
class QM_HPoly : public QM_List<QM_Poly> {
public:
    QM_HPoly();

    QM_Poly& Contour(QM_Long i) { return (*handle)[i]; }
    QM_Poly const& Contour(QM_Long i) const { return (*handle)[i]; }

    // False, with no contour, for element types without a polygon and for memos
    // whose handles do not hold what the polygon counts say.
    bool Set(API_Element const& element, API_ElementMemo const& memo, QM_Poly_Orientation orientation);
    // False, the polygon untouched, when the host refuses the element or its memo.
    bool Set(API_Elem_Head const& head, QM_Poly_Orientation orientation);
    bool Set(int nCoords, int nArcs, int unused, void const* coords1, void const* arcs0, void const* contourEnds1,
             QM_Poly_Orientation orientation);
    void Set(QM_List<QM_CoordLong>& points, int mode);
    void Set(QM_List<QM_Coord3DLong>& points);
    bool Set(QM_Poly2DAC const& poly, bool forceClockwise);
    bool Set(QM_Polys2DAC const& polys, bool forceClockwise);
    bool ExtractPoly(QM_Poly2DAC const& poly, QM_List<QM_CoordLong>& list, bool forceClockwise);

    int Intersect(QM_HPoly const& other, double const& tol) const;
    // False, with element and memo unchanged, for a contour without vertices or
    // when the host refuses memory.
    bool GetElementAndMemo(API_Element& element, API_ElementMemo& memo) const;
    API_Coord Centroid() const;
    // Boolean operation with `clip` (this polygon is the subject); `result` is
    // emptied and receives the polygons, each outer contour first. False, with
    // `result` empty, when a vertex of either operand is NaN, infinite or beyond
    // qm_clipping::kQM_ClipMaxCoordinate, or memory runs out.
    [[nodiscard]] bool Clipping(QM_Poly_Clipping op, QM_HPoly const& clip, QM_List<QM_HPoly>& result) const;
};

// Owns one host polygon record; copies are deep.
class QM_Poly2DAC {
public:
    // One contour on its way from a QM_HPoly into the host record.
    struct QM_Poly2DACSub {
        QM_List<QM_CoordLong> points;
        QM_Long vertexCount = 0;
        QM_Long arcCount = 0;

        QM_Poly2DACSub() = default;
        QM_Poly2DACSub(QM_List<QM_CoordLong> const& list, QM_Long const& vertices, QM_Long const& arcs);
        QM_Poly2DACSub(QM_Poly2DACSub const&) = default;
        ~QM_Poly2DACSub();
    };

    Geometry::Polygon2DData data;

    QM_Poly2DAC();
    QM_Poly2DAC(QM_Poly2DAC const& other);
    QM_Poly2DAC& operator=(QM_Poly2DAC const& other);
    ~QM_Poly2DAC();

    bool Set(Geometry::Polygon2DData const& source);
    bool Set(QM_List<QM_CoordLong> const& list);
    bool Set(QM_Poly const& poly);
    bool Set(QM_HPoly const& poly);
    bool GetPoly(QM_Long const& k, QM_Poly2DAC& out) const;
    bool IsClockwise() const;
    void GetCoordLongList(QM_List<QM_CoordLong>& list) const;
    bool Equals(QM_Poly2DAC const& other) const;
    void Free();
};

class QM_Polys2DAC : public QM_List<QM_Poly2DAC> {
public:
    QM_Poly2DAC const& Poly(QM_Long i) const { return (*handle)[i]; }
    static void Kill(GS::VAArray<Geometry::Polygon2DData>& polys, bool freeData);
};

// Width of the host's user-data records in the polygons made here.
inline constexpr UInt32 kQM_PolyUserDataSize = kv::kWindowsVariant ? 4 : 8;
// What the user-data records of those polygons hold: four spaces.
inline constexpr UInt32 kQM_PolyUserDataValue = 0x20202020;
