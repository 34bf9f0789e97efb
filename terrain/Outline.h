// The terrain outline tool: the one fill a terrain is built from, drawn, made from a fill or
// edited, its vertices always on survey points found in a band along the user's line.
#pragma once
#include "DefsRecords.h"
#include "Errors.h"
#include "QM_List.h"

#include "API/APICoords.h"
#include "API/Elements.h"
#include "API/Input.h"

#include <functional>

// Tolerances of the band: coincidence of plan points, a line's flat or steep coefficient, the
// direction of a vector too short to have one.
inline constexpr double kOutlineCoincidence = 1e-7;
inline constexpr double kOutlineLineTolerance = 1e-4;
inline constexpr double kOutlineParallelTolerance = 1e-12;
inline constexpr double kOutlineDirectionTolerance = 1e-5;
// A right turn of the drawn path sharper than this is cut in the preview instead of mitred.
inline constexpr double kOutlineSharpCorner = 1.0471975511965976;
// The opening of the cone that chains band points, in a new tool.
inline constexpr double kOutlineSashAngle = 0.5235987755982988;
// The full band width without survey points, and the share of their diagonal otherwise.
inline constexpr double kOutlineDefaultWidth = 2.0;
inline constexpr double kOutlineWidthShare = 25.0;

// One band point taken by a band segment: the point, and the point rotated about the segment's
// start, whose x is its position along the segment.
struct OutlineSash {
    API_Coord point;
    API_Coord rotated;

    // Ascending by rotated x.
    static bool SortSashX(OutlineSash const& a, OutlineSash const& b, void* context);
};

class OutlineCls {
public:
    OutlineData data;
    API_Elem_Head head{};
    bool polyMode = true;            // a free polygon; false: a rectangle
    double width = 0;                // before the exchange the full band width, after it the half
    double sashAngle = kOutlineSashAngle;
    QM_List<API_Coord> vertices;     // closed: the last vertex repeats the first
    QM_List<API_Coord> paralLeft;
    QM_List<API_Coord> paralRight;
    QM_List<short> numbersLeft;      // per parallel point, the 1-based number of its vertex
    QM_List<short> numbersRight;
    QM_List<API_Coord> bandPoints;
    QM_List<API_Coord> outline;

    OutlineCls();
    ~OutlineCls();
    OutlineCls(OutlineCls const&) = delete;
    OutlineCls& operator=(OutlineCls const&) = delete;

    // The three commands.
    [[nodiscard]] CodeErrs InputCreate();
    [[nodiscard]] CodeErrs TransformCreate(API_Elem_Head& fill);
    [[nodiscard]] CodeErrs Edit(API_Elem_Head& fill);

    // The settings exchange of the pair; true when cancelled.
    bool DlgHandleExit(bool drawing, bool edit);
    void DefaultWidth();
    void HatchSettings();
    bool Input(CodeErrs& err);
    bool InputIsRight();
    bool InputRect();
    // The band, its points chained, the fill made; `old` deleted once the fill exists.
    [[nodiscard]] CodeErrs Compute(API_Elem_Head* old);
    [[nodiscard]] CodeErrs Create();

    // The band geometry on the lists above, with half-width `width` and `sashAngle`.
    void ComputeParalEdge(API_Coord const& a, API_Coord const& b, API_Coord const& c, short number, bool right);
    void ComputeParal(bool right);
    void ComputeParalCheck(bool right);
    // Whether p lies in the band between the closed parallels, borders included.
    bool InBand(API_Coord const& p) const;
    // `step` runs once per band segment (the progress window's bar).
    void ComputeSashes(std::function<void()> const& step = {});
};

// The preview parallel on one side of an open path (clicked nodes and the cursor), offset by w:
// each end square to its segment, mitres at the corners, and a right turn sharper than
// kOutlineSharpCorner cut by a line square to the corner's bisector, w beyond the corner.
void OutlinePreviewParal(QM_List<API_Coord> const& path, double w, bool right, QM_List<API_Coord>& out);

// Rubber-band callbacks of the polygon and rectangle inputs.
void OutlineCls_InputPoly(const API_RubberLineInfo* info);
void OutlineCls_InputPolyAdd(const API_Coord3D* node);
void OutlineCls_InputPolyDel();
void OutlineCls_InputRect(const API_RubberLineInfo* info);
void OutlineCls_InputRectAdd(const API_Coord3D* node);
void OutlineCls_InputRectDel();
// The preview parallels of the path in the statics, into the right or left preview list.
void OutlineCls_InputPolyParal(bool right);
void OutlineCls_InputPolyParalBE(API_Coord const& p1, API_Coord const& p2, bool right, bool begin);
