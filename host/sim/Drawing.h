// Stand-in 2D drawings of library parts (the host has no interpreter of their
// scripts), keyed by part name, and the builder they draw into.
#pragma once
#include "API/ShapePrims.h"

#include <functional>
#include <string>
#include <vector>

namespace kvhost {

// One primitive with the data that goes with it.
struct PrimItem {
    API_PrimElement prim{};
    std::vector<API_Coord> coords;  // polylines and polygons: 1-based, [0] unused
    std::vector<Int32> ends;        // polygons: contour ends, [0] = 0
    std::vector<API_PolyArc> arcs;  // polygons
    std::vector<GS::UniChar> text;  // texts: zero-terminated
    API_PrimHatchBorder border{};   // fill border begin
    API_PrimElemRef ref{};          // element references
};

// Collects primitives in drawing order; every primitive gets the header `head`.
class PrimBuilder {
public:
    API_Prim_Head head{};

    void Point(const API_Coord& at);
    void Line(const API_Coord& a, const API_Coord& b);
    void Arc(const API_Coord& centre, double r, double begAng, double endAng, bool reflected = false,
             double ratio = 1.0, double mainAxisDir = 0.0, bool whole = false);
    void Text(const API_Coord& at, const GS::UniString& text, double size = 1.0, double angle = 0.0);
    void PLine(const std::vector<API_Coord>& points);  // 0-based here
    void Tri(const API_Coord& a, const API_Coord& b, const API_Coord& c);
    // Contours closed (each repeats its first point at its end), 0-based here; arcs
    // with 1-based indexes over all contours, as in memos.
    void Poly(const std::vector<std::vector<API_Coord>>& contours, const std::vector<API_PolyArc>& arcs = {},
              API_AttributeIndex fillInd = 0, Int16 fillPen = 0, Int16 fillBGPen = 0);
    // A fill: its border group around its polygon.
    void Fill(const std::vector<std::vector<API_Coord>>& contours, const std::vector<API_PolyArc>& arcs,
              const API_PrimHatchBorder& border);
    // A control code without data (group begins and ends).
    void Control(API_PrimTypeID code);
    void HatchBorderBegin(const API_PrimHatchBorder& border);
    void ElemRef(API_ElemTypeID type, const API_Guid& guid);

    std::vector<PrimItem> items;

private:
    PrimItem& Add(API_PrimTypeID type);
};

using DrawingStandIn = std::function<void(const API_Element& element, PrimBuilder& out)>;

// The drawing of every object of the part (names compare without regard to case).
void SetDrawingStandIn(const std::string& partName, DrawingStandIn drawing);
void RemoveDrawingStandIn(const std::string& partName);
// The registered drawing of an object's part into `out`; false when its part has none.
bool DrawStandIn(const API_Element& element, PrimBuilder& out);

// The drawing of an element as ACAPI_Element_ShapePrims enumerates it; false when the
// project has no such element.
bool DrawElement(const API_Guid& guid, std::vector<PrimItem>& out);

// The SOSI parts' stand-ins, registered in every session: "SOSI OBJECT" draws its XYZ outline,
// the coordinate locator a marker.
void SOSIObjectDrawing(const API_Element& element, PrimBuilder& out);
void SOSILocatorDrawing(const API_Element& element, PrimBuilder& out);

}  // namespace kvhost
