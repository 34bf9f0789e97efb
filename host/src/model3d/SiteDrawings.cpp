// The plan drawings of the wall, bridge and building parts: the host has no interpreter of their
// scripts, so it draws what the scripts would from the objects' parameters.
#include "model3d/SiteDrawings.h"

#include "model3d/RoadBodies.h"

#include "Drawing.h"
#include "Journal.h"
#include "Session.h"
#include "db/Store.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace kvhost {

namespace {

const char* const kService = "SiteDrawing";
// Status of the last vertex of a contour in a coded vertex list.
constexpr double kContourEnd = -1;
// Columns of a coded vertex row: x, y, status, z.
constexpr int kRowColumns = 4;
constexpr int kStatusColumn = 2;
// Points closer than this are one point.
constexpr double kSame = 1e-9;

std::optional<StandInParams> ParamsOfElement(const API_Element& element)
{
    const db::ElemPtr stored = db::GetProject().elements.Read(element.header.guid);
    if (!stored) {
        Record(kService, "the object is not in the project: nothing drawn");
        return std::nullopt;
    }
    return model3d::ParamsOf(stored->Memo().params);
}

// The coded vertices of a parameter, as contours split after each status -1; arc halfway points
// stay as vertices (chords). Empty when the matrix is not a vertex list.
std::vector<std::vector<API_Coord>> Contours(const StandInParams& par, const char* name)
{
    std::vector<std::vector<API_Coord>> out;
    const StandInParams::Matrix* m = par.Array(name);
    if (!m || m->columns != kRowColumns)
        return out;
    std::vector<API_Coord> current;
    for (std::size_t r = 0; (r + 1) * kRowColumns <= m->cells.size(); ++r) {
        const double* row = m->cells.data() + r * kRowColumns;
        const API_Coord p{row[0], row[1]};
        if (current.empty() || std::hypot(p.x - current.back().x, p.y - current.back().y) > kSame)
            current.push_back(p);
        if (row[kStatusColumn] == kContourEnd) {
            out.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty())
        out.push_back(std::move(current));
    return out;
}

// The object's frame: x negated when mirrored, turned by its angle, moved to its position.
void ToPlan(const API_Element& element, std::vector<API_Coord>& pts)
{
    const API_ObjectType& o = element.object();
    const double ca = std::cos(o.angle), sa = std::sin(o.angle), mirror = o.reflected ? -1.0 : 1.0;
    for (API_Coord& p : pts) {
        const double x = mirror * p.x;
        p = {o.pos.x + ca * x - sa * p.y, o.pos.y + sa * x + ca * p.y};
    }
}

void Close(std::vector<API_Coord>& ring)
{
    if (ring.size() >= 2 && std::hypot(ring.front().x - ring.back().x, ring.front().y - ring.back().y) > kSame)
        ring.push_back(ring.front());
}

// The line moved sideways by `distance` (positive: to its left), corners mitred.
std::vector<API_Coord> Offset(const std::vector<API_Coord>& line, double distance)
{
    std::vector<API_Coord> out;
    const std::size_t n = line.size();
    auto normal = [&](std::size_t i) {
        const double dx = line[i + 1].x - line[i].x, dy = line[i + 1].y - line[i].y, l = std::hypot(dx, dy);
        return API_Coord{-dy / l, dx / l};
    };
    for (std::size_t i = 0; i < n; ++i) {
        API_Coord nv;
        if (i == 0) {
            nv = normal(0);
        } else if (i + 1 == n) {
            nv = normal(n - 2);
        } else {
            const API_Coord a = normal(i - 1), b = normal(i);
            const double dot = 1 + a.x * b.x + a.y * b.y;
            // A reversal has no mitre: the point moves along the first side's normal.
            nv = dot < kSame ? a : API_Coord{(a.x + b.x) / dot, (a.y + b.y) / dot};
        }
        out.push_back({line[i].x + distance * nv.x, line[i].y + distance * nv.y});
    }
    return out;
}

API_PrimHatchBorder Border(const StandInParams& par, Int16 pen)
{
    API_PrimHatchBorder b{};
    b.contourDrawn = true;
    b.contPen = pen;
    b.ltypeInd = 1;
    b.fillInd = API_AttributeIndex(par.Number("retino"));
    b.fillPen = Int16(par.Number("penna_fill"));
    b.fillBGPen = Int16(par.Number("penna_bkg_fill"));
    return b;
}

}  // namespace

void WallDrawing(const API_Element& element, PrimBuilder& out)
{
    const std::optional<StandInParams> par = ParamsOfElement(element);
    if (!par)
        return;
    const std::vector<std::vector<API_Coord>> contours = Contours(*par, "perimetro_base");
    const double thickness = par->Number("spessore");
    if (contours.empty() || contours.front().size() < 2 || !(thickness > 0)) {
        Record(kService, "the wall's line or thickness cannot be read: nothing drawn");
        return;
    }
    const std::vector<API_Coord>& line = contours.front();
    const std::string side = par->Text("posizione");
    const double left = side == "left" ? thickness : side == "right" ? 0 : thickness / 2;
    std::vector<API_Coord> ring = Offset(line, left);
    const std::vector<API_Coord> other = Offset(line, left - thickness);
    ring.insert(ring.end(), other.rbegin(), other.rend());
    Close(ring);
    ToPlan(element, ring);
    const Int16 saved = out.head.pen;
    out.head.pen = Int16(par->Number("penna_2D", saved));
    out.Fill({ring}, {}, Border(*par, out.head.pen));
    out.head.pen = saved;
}

void BridgeDrawing(const API_Element& element, PrimBuilder& out)
{
    const std::optional<StandInParams> par = ParamsOfElement(element);
    if (!par)
        return;
    const std::vector<std::vector<API_Coord>> contours = Contours(*par, "perimetro_base");
    const double width = par->Number("roadWidth");
    if (contours.empty() || contours.front().size() < 2 || !(width > 0)) {
        Record(kService, "the bridge's line or width cannot be read: nothing drawn");
        return;
    }
    const std::vector<API_Coord> segment{contours.front()[0], contours.front()[1]};
    const bool leftWalk = par->Number("bSidewalkOnLeft") != 0, rightWalk = par->Number("bSidewalkOnRight") != 0;
    const double left = width / 2 + (leftWalk ? par->Number("sidewalkWidthOnLeft") : 0);
    const double right = width / 2 + (rightWalk ? par->Number("sidewalkWidthOnRight") : 0);
    std::vector<API_Coord> deck = Offset(segment, left);
    const std::vector<API_Coord> far = Offset(segment, -right);
    deck.insert(deck.end(), far.rbegin(), far.rend());
    Close(deck);
    ToPlan(element, deck);
    const Int16 saved = out.head.pen;
    out.head.pen = Int16(par->Number("penna_2D", saved));
    out.Poly({deck});
    for (const auto& [on, at] : {std::pair<bool, double>{leftWalk, width / 2}, {rightWalk, -width / 2}}) {
        if (!on)
            continue;
        std::vector<API_Coord> edge = Offset(segment, at);
        ToPlan(element, edge);
        out.Line(edge[0], edge[1]);
    }
    out.head.pen = saved;
}

void BuildingDrawing(const API_Element& element, PrimBuilder& out)
{
    const std::optional<StandInParams> par = ParamsOfElement(element);
    if (!par)
        return;
    std::vector<std::vector<API_Coord>> contours;
    for (std::vector<API_Coord>& c : Contours(*par, "perimetro_base")) {
        Close(c);
        if (c.size() < 4)
            continue;
        ToPlan(element, c);
        contours.push_back(std::move(c));
    }
    if (contours.empty()) {
        Record(kService, "the building's footprint cannot be read: nothing drawn");
        return;
    }
    const Int16 saved = out.head.pen;
    out.head.pen = Int16(par->Number("penna_2D", saved));
    out.Fill(contours, {}, Border(*par, out.head.pen));
    out.head.pen = saved;
}

}  // namespace kvhost
