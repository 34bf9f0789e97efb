// The 2D drawing of every element type the project holds, as a list of primitives,
// and the enumeration that hands them to the add-on's callback.
#include "API/ShapePrims.h"

#include "BasinDrawing.h"
#include "ContourDrawing.h"
#include "TerrainToolDrawings.h"
#include "Drawing.h"
#include "PainterDrawing.h"
#include "GISDrawing.h"
#include "TreeDrawing.h"
#include "Geometry/Spline.h"
#include "Session.h"
#include "base/AddonCall.h"
#include "db/Store.h"
#include "lib/LibraryManager.h"
#include "model3d/RetainingWallDrawing.h"
#include "model3d/RoadBodies.h"
#include "model3d/SiteDrawings.h"

#include <cmath>
#include <map>
#include <sstream>

namespace kvhost {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Points per spline piece in its drawing.
constexpr int kSplineSamplesPerPiece = 32;

struct StandInRegistry {
    std::map<std::string, DrawingStandIn> drawings;  // key: the name in lower case

    // The contour-line objects of both variants draw from their macro in every session, the
    // tree objects from their skeleton's extent.
    StandInRegistry()
    {
        drawings["kv3_contourlines"] = ContourLinesDrawing;
        drawings["kv_contourlines"] = ContourLinesDrawing;
        drawings["kv3_road"] = RoadDrawing;
        drawings["kv_road"] = RoadDrawing;
        // The railway's result draws as the road's, in the Windows-variant host only.
        if (CurrentSession().Options().releaseNumber >= 23)
            drawings["kv_railway"] = RoadDrawing;
        drawings["kv3_plateau"] = PlateauDrawing;
        drawings["kv_plateau"] = PlateauDrawing;
        drawings["kv3_sloped_plateau"] = PlateauDrawing;
        drawings["kv_sloped_plateau"] = PlateauDrawing;
        drawings["kv3_sidewalk"] = SidewalkDrawing;
        drawings["kv_sidewalk"] = SidewalkDrawing;
        drawings["kv3_retaining_wall"] = RetainingWallDrawing;
        drawings["kv_retaining_wall"] = RetainingWallDrawing;
        drawings["yt_tree"] = TreeDrawing;
        // The terrain tools' parts of both variants.
        drawings["kv4_slope_range"] = SlopeRangeDrawing;
        drawings["kv_slope_range"] = SlopeRangeDrawing;
        drawings["kv3_level_marker"] = LevelMarkerDrawing;
        drawings["kv_level_marker"] = LevelMarkerDrawing;
        drawings["kv3_point_marker"] = PointMarkerDrawing;
        drawings["kv_point_marker"] = PointMarkerDrawing;
        drawings["kv3_basinbuilder"] = BasinBuilderDrawing;
        drawings["kv3_basin"] = BasinDrawing;
        drawings["kv_basin"] = BasinDrawing;
        // The single objects on a terrain: walls, bridges and buildings of both variants.
        drawings["kv3_wall"] = WallDrawing;
        drawings["kv_wall"] = WallDrawing;
        drawings["kv3_bridge"] = BridgeDrawing;
        drawings["kv_bridge"] = BridgeDrawing;
        drawings["kv3_building"] = BuildingDrawing;
        drawings["kv_building"] = BuildingDrawing;
        // The painters of both variants.
        drawings["kv3_painter"] = PainterDrawing;
        drawings["kv_painter"] = PainterDrawing;
        // The SOSI parts, the same in both variants.
        drawings["sosi object"] = SOSIObjectDrawing;
        drawings["sosi_coordinate_locator"] = SOSILocatorDrawing;
    }
};

std::string Key(const std::string& name)
{
    return GS::UniString::FromUTF8(name).ToLowerCase().ToUTF8();
}

}  // namespace

// --- Builder ------------------------------------------------------------------------------

PrimItem& PrimBuilder::Add(API_PrimTypeID type)
{
    items.emplace_back();
    PrimItem& it = items.back();
    it.prim.header = head;
    it.prim.header.typeID = type;
    return it;
}

void PrimBuilder::Point(const API_Coord& at) { Add(API_PrimPointID).prim.point.loc = at; }

void PrimBuilder::Line(const API_Coord& a, const API_Coord& b)
{
    PrimItem& it = Add(API_PrimLineID);
    it.prim.line.c1 = a;
    it.prim.line.c2 = b;
}

void PrimBuilder::Arc(const API_Coord& centre, double r, double begAng, double endAng, bool reflected, double ratio,
                      double mainAxisDir, bool whole)
{
    API_PrimArc& a = Add(API_PrimArcID).prim.arc;
    a.orig = centre;
    a.r = r;
    a.begAng = begAng;
    a.endAng = endAng;
    a.ratio = ratio;
    a.mainAxisDir = mainAxisDir;
    a.whole = whole;
    a.reflected = reflected;
}

void PrimBuilder::Text(const API_Coord& at, const GS::UniString& text, double size, double angle)
{
    PrimItem& it = Add(API_PrimTextID);
    it.prim.text.loc = at;
    it.prim.text.size = size;
    it.prim.text.angle = angle;
    it.prim.text.width = size * 0.6 * text.GetLength();
    it.prim.text.nChars = Int32(text.GetLength());
    it.text.assign(text.ToUStr(), text.ToUStr() + text.GetLength() + 1);
}

void PrimBuilder::PLine(const std::vector<API_Coord>& points)
{
    PrimItem& it = Add(API_PrimPLineID);
    it.prim.pline.nCoords = Int32(points.size());
    it.coords.push_back({0, 0});
    it.coords.insert(it.coords.end(), points.begin(), points.end());
}

void PrimBuilder::Tri(const API_Coord& a, const API_Coord& b, const API_Coord& c)
{
    PrimItem& it = Add(API_PrimTriID);
    it.prim.tri.c[0] = a;
    it.prim.tri.c[1] = b;
    it.prim.tri.c[2] = c;
}

void PrimBuilder::Poly(const std::vector<std::vector<API_Coord>>& contours, const std::vector<API_PolyArc>& arcs,
                       API_AttributeIndex fillInd, Int16 fillPen, Int16 fillBGPen)
{
    PrimItem& it = Add(API_PrimPolyID);
    it.coords.push_back({0, 0});
    it.ends.push_back(0);
    for (const auto& c : contours) {
        it.coords.insert(it.coords.end(), c.begin(), c.end());
        it.ends.push_back(Int32(it.coords.size() - 1));
    }
    it.arcs = arcs;
    API_PrimPoly& p = it.prim.poly;
    p.nCoords = Int32(it.coords.size() - 1);
    p.nSubPolys = Int32(contours.size());
    p.nArcs = Int32(arcs.size());
    p.fillInd = fillInd;
    p.fillPen = fillPen;
    p.fillBGPen = fillBGPen;
}

void PrimBuilder::Fill(const std::vector<std::vector<API_Coord>>& contours, const std::vector<API_PolyArc>& arcs,
                       const API_PrimHatchBorder& border)
{
    HatchBorderBegin(border);
    Poly(contours, arcs, border.fillInd, border.fillPen, border.fillBGPen);
    Control(API_PrimCtrl_HatchBorderEndID);
}

void PrimBuilder::Control(API_PrimTypeID code) { Add(code); }

void PrimBuilder::HatchBorderBegin(const API_PrimHatchBorder& border)
{
    Add(API_PrimCtrl_HatchBorderBeginID).border = border;
}

void PrimBuilder::ElemRef(API_ElemTypeID type, const API_Guid& guid)
{
    PrimItem& it = Add(API_PrimCtrl_ElemRefID);
    it.ref.typeID = type;
    it.ref.guid = guid;
}

void SetDrawingStandIn(const std::string& partName, DrawingStandIn drawing)
{
    CurrentSession().State<StandInRegistry>().drawings[Key(partName)] = std::move(drawing);
}

bool DrawStandIn(const API_Element& element, PrimBuilder& out)
{
    const lib::LibItem* item = lib::Item(element.object().libInd);
    const std::string name = item ? item->name : std::string();
    auto& reg = CurrentSession().State<StandInRegistry>().drawings;
    auto it = name.empty() ? reg.end() : reg.find(Key(name));
    if (it == reg.end()) {
        // GIS objects have names of their own: their parent tells them.
        if (!IsGISObjectPart(element.object().libInd))
            return false;
        GISDrawing(element, out);
        return true;
    }
    it->second(element, out);
    return true;
}

void RemoveDrawingStandIn(const std::string& partName)
{
    CurrentSession().State<StandInRegistry>().drawings.erase(Key(partName));
}

// --- Drawings -----------------------------------------------------------------------------

namespace {

using db::ElemPtr;
using db::StoredMemo;

// The contours of a memo polygon, each closed, and its arcs.
std::vector<std::vector<API_Coord>> Contours(const API_Polygon& poly, const StoredMemo& m)
{
    std::vector<std::vector<API_Coord>> out;
    if (!m.coords || !m.pends)
        return out;
    const auto& c = *m.coords;
    const auto& e = *m.pends;
    for (Int32 j = 1; j <= poly.nSubPolys && std::size_t(j) < e.size(); ++j) {
        std::vector<API_Coord> contour;
        for (Int32 v = e[std::size_t(j - 1)] + 1; v <= e[std::size_t(j)] && std::size_t(v) < c.size(); ++v)
            contour.push_back(c[std::size_t(v)]);
        out.push_back(std::move(contour));
    }
    return out;
}

std::vector<API_PolyArc> Arcs(const API_Polygon& poly, const StoredMemo& m)
{
    if (!m.parcs)
        return {};
    return std::vector<API_PolyArc>(m.parcs->begin(), m.parcs->begin() + std::min<std::size_t>(m.parcs->size(), std::size_t(poly.nArcs)));
}

// The circle of a polygon arc edge from a to b with the signed sweep.
void ArcOfEdge(const API_Coord& a, const API_Coord& b, double sweep, PrimBuilder& out)
{
    const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
    API_Coord c{mx, my};
    if (std::fabs(std::fabs(sweep) - kPi) >= 1e-9) {
        const double k = 1.0 / std::tan(sweep / 2);
        c = {mx - k * (b.y - a.y) / 2, my + k * (b.x - a.x) / 2};
    }
    const double r = std::hypot(a.x - c.x, a.y - c.y);
    const double angA = std::atan2(a.y - c.y, a.x - c.x);
    // Counter-clockwise arcs run from a; clockwise ones are drawn from b.
    if (sweep > 0)
        out.Arc(c, r, angA, angA + sweep);
    else
        out.Arc(c, r, angA + sweep, angA);
}

// The edges of a polygon as lines and arcs (the outline of slabs, meshes and zones).
void Edges(const API_Polygon& poly, const StoredMemo& m, PrimBuilder& out)
{
    if (!m.coords || !m.pends)
        return;
    const auto& c = *m.coords;
    const auto& e = *m.pends;
    const std::vector<API_PolyArc> arcs = Arcs(poly, m);
    for (Int32 j = 1; j <= poly.nSubPolys && std::size_t(j) < e.size(); ++j)
        for (Int32 v = e[std::size_t(j - 1)] + 1; v < e[std::size_t(j)] && std::size_t(v + 1) < c.size(); ++v) {
            const API_PolyArc* arc = nullptr;
            for (const API_PolyArc& a : arcs)
                if (a.begIndex == v)
                    arc = &a;
            if (arc)
                ArcOfEdge(c[std::size_t(v)], c[std::size_t(v + 1)], arc->arcAngle, out);
            else
                out.Line(c[std::size_t(v)], c[std::size_t(v + 1)]);
        }
}

// A polyline: straight runs as polylines, arc edges as arcs.
void PolylineDrawing(const API_Polygon& poly, const StoredMemo& m, PrimBuilder& out)
{
    if (!m.coords)
        return;
    const auto& c = *m.coords;
    const std::vector<API_PolyArc> arcs = Arcs(poly, m);
    std::vector<API_Coord> run;
    auto flush = [&] {
        if (run.size() >= 2)
            out.PLine(run);
        run.clear();
    };
    for (Int32 v = 1; v <= poly.nCoords && std::size_t(v) < c.size(); ++v) {
        const API_PolyArc* arc = nullptr;
        for (const API_PolyArc& a : arcs)
            if (a.begIndex == v)
                arc = &a;
        run.push_back(c[std::size_t(v)]);
        if (arc && std::size_t(v + 1) < c.size()) {
            flush();
            ArcOfEdge(c[std::size_t(v)], c[std::size_t(v + 1)], arc->arcAngle, out);
        }
    }
    flush();
}

void SplineDrawing(const API_Element& elem, const StoredMemo& m, PrimBuilder& out)
{
    if (!m.coords || !m.bezierDirs || m.coords->size() < 2)
        return;
    Geometry::BezierDetails bez;
    const Int32 n = Int32(m.coords->size());
    if (Geometry::BezierDetails_Build(m.coords->data(), n, m.bezierDirs->data(), elem.spline().closed, &bez) !=
        NoError)
        return;
    const Int32 pieces = elem.spline().closed ? n : n - 1;
    std::vector<API_Coord> pts;
    for (Int32 i = 0; i <= pieces * kSplineSamplesPerPiece; ++i)
        pts.push_back(Geometry::GetSplineVal(bez, double(i) / kSplineSamplesPerPiece));
    out.PLine(pts);
}

API_Coord Rotated(const API_Coord& origin, double angle, double x, double y)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return {origin.x + x * c - y * s, origin.y + x * s + y * c};
}

// A fixed-size UTF-16 field, up to its terminator or its end.
template <std::size_t N>
GS::UniString Field(const GS::UniChar (&units)[N])
{
    std::size_t n = 0;
    while (n < N && units[n] != 0)
        ++n;
    return GS::UniString(units, GS::USize(n));
}

std::string PartName(Int32 libInd)
{
    const lib::LibItem* item = lib::Item(libInd);
    return item ? item->name : std::string();
}

// A library-part element: its part's stand-in drawing, or what stands for the part.
void SymbolDrawing(const API_Element& elem, PrimBuilder& out)
{
    const bool opening = elem.header.typeID == API_WindowID || elem.header.typeID == API_DoorID;
    const Int32 libInd = opening ? elem.window().libInd : elem.object().libInd;
    const std::string name = PartName(libInd);
    out.Control(API_PrimCtrl_SymbolBeginID);
    auto& reg = CurrentSession().State<StandInRegistry>().drawings;
    auto it = name.empty() ? reg.end() : reg.find(Key(name));
    if (it != reg.end()) {
        it->second(elem, out);
    } else if (!opening && IsGISObjectPart(libInd)) {
        // GIS objects have names of their own: their parent tells them.
        GISDrawing(elem, out);
    } else if (opening) {
        const API_OpeningType& o = elem.window();
        Record("ACAPI_Element_ShapePrims", "no stand-in drawing of \"" + name + "\": the opening's width as a line");
        out.Line(Rotated(o.pos, o.angle, -o.width / 2, 0), Rotated(o.pos, o.angle, o.width / 2, 0));
    } else {
        const API_ObjectType& o = elem.object();
        Record("ACAPI_Element_ShapePrims", "no stand-in drawing of \"" + name + "\": its bounding box");
        const double a = o.reflected ? -o.xRatio : o.xRatio;
        const API_Coord p0 = Rotated(o.pos, o.angle, 0, 0), p1 = Rotated(o.pos, o.angle, a, 0),
                        p2 = Rotated(o.pos, o.angle, a, o.yRatio), p3 = Rotated(o.pos, o.angle, 0, o.yRatio);
        out.Line(p0, p1);
        out.Line(p1, p2);
        out.Line(p2, p3);
        out.Line(p3, p0);
    }
    out.Control(API_PrimCtrl_SymbolEndID);
}

void Draw(const db::ElemData& data, PrimBuilder& out)
{
    const API_Element& e = data.elem;
    const StoredMemo& m = data.Memo();
    out.head.elemGuid = e.header.guid;
    out.head.layer = e.header.layer;
    out.head.drwIndex = e.header.drwIndex;
    switch (e.header.typeID) {
    case API_HotspotID:
        out.head.pen = e.hotspot().pen;
        out.Point(e.hotspot().pos);
        break;
    case API_LineID:
        out.head.pen = e.line().linePen;
        out.head.ltypeInd = e.line().ltypeInd;
        out.Line(e.line().begC, e.line().endC);
        break;
    case API_ArcID:
    case API_CircleID: {
        const API_ArcType& a = e.arc();
        out.head.pen = a.linePen;
        out.head.ltypeInd = a.ltypeInd;
        const bool whole = a.whole || e.header.typeID == API_CircleID;
        out.Arc(a.origC, a.r, whole ? 0.0 : a.begAng, whole ? 2 * kPi : a.endAng, a.reflected, a.ratio == 0 ? 1.0 : a.ratio,
                a.mainAxisDir, whole);
        break;
    }
    case API_PolyLineID:
        out.head.pen = e.polyLine().linePen;
        out.head.ltypeInd = e.polyLine().ltypeInd;
        PolylineDrawing(e.polyLine().poly, m, out);
        break;
    case API_SplineID:
        out.head.pen = e.spline().linePen;
        out.head.ltypeInd = e.spline().ltypeInd;
        SplineDrawing(e, m, out);
        break;
    case API_HatchID: {
        const API_HatchType& h = e.hatch();
        out.head.pen = h.contPen;
        out.head.ltypeInd = h.ltypeInd;
        API_PrimHatchBorder border{};
        border.contourDrawn = h.contPen > 0;
        border.contPen = h.contPen;
        border.ltypeInd = h.ltypeInd;
        border.fillInd = h.fillInd;
        border.fillPen = h.fillPen;
        border.fillBGPen = h.fillBGPen;
        out.Fill(Contours(h.poly, m), Arcs(h.poly, m), border);
        break;
    }
    case API_SlabID:
        out.head.pen = e.slab().pen;
        Edges(e.slab().poly, m, out);
        break;
    case API_MeshID: {
        const API_MeshType& mesh = e.mesh();
        out.head.pen = mesh.contPen;
        out.head.ltypeInd = mesh.ltypeInd;
        Edges(mesh.poly, m, out);
        // Level lines, each a chain of its level points.
        if (m.meshLevelCoords && m.meshLevelEnds) {
            out.head.pen = mesh.levelPen;
            Int32 from = 0;
            for (Int32 i = 0; i < mesh.levelLines.nSubLines && std::size_t(i) < m.meshLevelEnds->size(); ++i) {
                const Int32 to = (*m.meshLevelEnds)[std::size_t(i)];
                std::vector<API_Coord> pts;
                for (Int32 k = from; k < to && std::size_t(k) < m.meshLevelCoords->size(); ++k)
                    pts.push_back({(*m.meshLevelCoords)[std::size_t(k)].c.x, (*m.meshLevelCoords)[std::size_t(k)].c.y});
                if (pts.size() == 1)
                    out.Point(pts[0]);
                else if (pts.size() > 1)
                    out.PLine(pts);
                from = to;
            }
        }
        break;
    }
    case API_ZoneID: {
        const API_ZoneType& z = e.zone();
        out.head.pen = z.pen;
        Edges(z.poly, m, out);
        // The stamp: the room's name and number.
        out.Control(API_PrimCtrl_TextBeginID);
        out.Text(z.pos, Field(z.roomName));
        out.Text({z.pos.x, z.pos.y - 1.2}, Field(z.roomNoStr));
        out.Control(API_PrimCtrl_TextEndID);
        break;
    }
    case API_TextID: {
        const API_TextType& t = e.text();
        out.head.pen = t.pen;
        GS::UniString text;
        if (m.textContent && !m.textContent->empty())
            text = GS::UniString::FromUTF8(std::string(m.textContent->data()));
        out.Control(API_PrimCtrl_TextBeginID);
        out.Text(t.loc, text, t.size, t.angle);
        out.items.back().prim.text.font = t.font;
        out.items.back().prim.text.just = t.just;
        out.Control(API_PrimCtrl_TextEndID);
        break;
    }
    case API_ObjectID:
    case API_LampID:
        out.head.pen = e.object().pen;
        SymbolDrawing(e, out);
        break;
    case API_WindowID:
    case API_DoorID:
        out.head.pen = e.window().pen;
        SymbolDrawing(e, out);
        break;
    case API_CutPlaneID:
        out.head.pen = e.cutPlane().pen;
        out.Line(e.cutPlane().begC, e.cutPlane().endC);
        break;
    case API_CameraID: {
        const API_CameraType& c = e.camera();
        out.head.pen = c.pen;
        out.Point(c.pos);
        const double d = c.targetDist > 0 ? c.targetDist : 1.0;
        out.Line(c.pos, {c.pos.x + d * std::cos(c.azimuth), c.pos.y + d * std::sin(c.azimuth)});
        break;
    }
    case API_GroupID:
    case API_HotlinkID: {
        // Members are drawn where they are, by reference.
        const bool group = e.header.typeID == API_GroupID;
        db::GetProject().elements.ForEach([&](const ElemPtr& member) {
            const API_Elem_Head& h = member->elem.header;
            if ((group ? h.groupGuid : h.hotlinkGuid) == e.header.guid)
                out.ElemRef(h.typeID, h.guid);
        });
        break;
    }
    case API_SectElemID:
        out.ElemRef(e.sectElem().parentType, e.sectElem().parentGuid);
        break;
    default:
        break;
    }
}

}  // namespace

bool DrawElement(const API_Guid& guid, std::vector<PrimItem>& out)
{
    out.clear();
    ElemPtr e = db::GetProject().elements.Read(guid);
    if (!e)
        return false;
    PrimBuilder b;
    Draw(*e, b);
    out = std::move(b.items);
    return true;
}

}  // namespace kvhost

using namespace kvhost;

GSErrCode ACAPI_Element_ShapePrims(const API_Elem_Head& head, ShapePrimsProc* proc)
{
    if (auto f = InjectedFailure("ACAPI_Element_ShapePrims"))
        return *f;
    if (!proc)
        return APIERR_BADPARS;
    db::ElemPtr e = db::GetProject().elements.Read(head.guid);
    if (!e)
        return APIERR_BADID;
    if (head.typeID != API_ZombieElemID && head.typeID != e->elem.header.typeID)
        return APIERR_BADELEMENTTYPE;
    std::vector<PrimItem> items;
    DrawElement(head.guid, items);
    std::ostringstream detail;
    detail << items.size() << " primitive(s)";
    Record("ACAPI_Element_ShapePrims", detail.str());
    for (const PrimItem& it : items) {
        const void* p1 = nullptr;
        const void* p2 = nullptr;
        const void* p3 = nullptr;
        switch (it.prim.header.typeID) {
        case API_PrimTextID: p1 = it.text.data(); break;
        case API_PrimPLineID: p1 = it.coords.data(); break;
        case API_PrimPolyID:
            p1 = it.coords.data();
            p2 = it.ends.data();
            p3 = it.arcs.empty() ? nullptr : it.arcs.data();
            break;
        case API_PrimCtrl_HatchBorderBeginID: p1 = &it.border; break;
        case API_PrimCtrl_ElemRefID: p1 = &it.ref; break;
        default: break;
        }
        if (GSErrCode err = kvhost::CallAddon("shape primitive callback", APIERR_GENERAL,
                                              [&] { return proc(&it.prim, p1, p2, p3); }))
            return err;
    }
    return NoError;
}
