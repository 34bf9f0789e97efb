// The basin parts' stand-in drawings. The builder cuts every upward face of the saved terrain
// at its level, keeps the parts below it and traces their common boundary: the edges that two
// kept parts share cancel, the others chain into rings, counter-clockwise around a region and
// clockwise around a hole.
#include "BasinDrawing.h"

#include "API/Elements.h"
#include "Journal.h"
#include "Session.h"
#include "db/Store.h"
#include "model3d/RoadBodies.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>

namespace kvhost {

namespace {

const char* const kService = "BasinStandIn";
// A face whose normal rises less than this is a side or the bottom of the body.
constexpr double kUpwardNormal = 1e-9;
// A ring whose area is below this encloses nothing.
constexpr double kNoArea = 1e-18;
// Outline rows read at most (a damaged parameter must not size the drawing).
constexpr int kMaxRows = 1 << 20;
constexpr double kPi = 3.14159265358979323846;

// Strict order by x, then y, then z. Crossing uses it to put the two ends of an edge in the same
// order whichever face asks.
bool Less(const API_Coord3D& a, const API_Coord3D& b)
{
    return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
}

// Where the edge crosses the level, computed from its ends in one fixed order so that the two
// faces sharing the edge get the same point to the last bit; an end on the level is itself.
API_Coord Crossing(API_Coord3D p, API_Coord3D q, double level)
{
    // The callers pass one end below the level and one at or above it, so the heights differ and
    // the division below cannot be by zero.
    if (p.z == level)
        return {p.x, p.y};
    if (q.z == level)
        return {q.x, q.y};
    if (Less(q, p))
        std::swap(p, q);
    // Example: from (0, 0, 0) to (4, 0, 2) at level 1, t is 0.5 and the point is (2, 0).
    const double t = (level - p.z) / (q.z - p.z);
    return {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)};
}

// Shoelace sum. The ring must repeat its first point at the end, or the closing edge is left out.
// Counter-clockwise is positive: the unit square gives 1, and run the other way -1.
double SignedArea(const std::vector<API_Coord>& ring)
{
    double a = 0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        a += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
    return a / 2;
}

// -1 outside, 0 on the boundary, 1 inside the closed ring.
int Inside(const std::vector<API_Coord>& ring, const API_Coord& p)
{
    bool in = false;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        const API_Coord &a = ring[i], &b = ring[i + 1];
        const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        // A zero cross product only puts p on the line through a and b; the box test limits that
        // to the segment itself.
        if (cross == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
            p.y <= std::max(a.y, b.y))
            return 0;
        // An edge counts only if exactly one end is above p. A corner at p's height is thus not
        // counted twice, and a horizontal edge is skipped, which also keeps the divisor from being
        // zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
            in = !in;
    }
    return in ? 1 : -1;
}

using Edge = std::array<double, 4>;  // from x, y, to x, y

}  // namespace

// Works in three steps: cut the faces and cancel shared edges, chain what is left into rings, then
// give the holes to their regions. Points are compared exactly throughout, which works only
// because neighbouring faces yield identical coordinates.
void BasinRegions(const std::vector<ContourTriangle>& tris, double level, std::vector<BasinRegion>& out)
{
    // The boundary edges: each kept part's edges, less those a neighbour runs the other way.
    std::map<Edge, int> edges;
    for (const ContourTriangle& t : tris) {
        // Twice the signed area in plan, not a unit normal: positive when the corners run
        // counter-clockwise seen from above. The limit therefore also drops upward faces whose
        // plan area is 5e-10 or less.
        const double nz = (t.b.x - t.a.x) * (t.c.y - t.a.y) - (t.b.y - t.a.y) * (t.c.x - t.a.x);
        if (nz <= kUpwardNormal)
            continue;
        const API_Coord3D v[3] = {t.a, t.b, t.c};
        std::vector<API_Coord> part;
        auto add = [&part](const API_Coord& c) {
            if (part.empty() || part.back().x != c.x || part.back().y != c.y)
                part.push_back(c);
        };
        for (int i = 0; i < 3; ++i) {
            const API_Coord3D &p = v[i], &q = v[(i + 1) % 3];
            // A corner exactly on the level counts as not below. With heights 0, 2, 2 and level 1,
            // the part is one corner and two crossings; with 0, 0, 2 it is two corners and two
            // crossings.
            const bool pin = p.z < level, qin = q.z < level;
            if (pin)
                add({p.x, p.y});
            if (pin != qin)
                add(Crossing(p, q, level));
        }
        // If the first corner lies on the level, it can be added both at the start and by the last
        // edge; add compares only with the previous point, so that repeat is taken off here.
        while (part.size() > 1 && part.front().x == part.back().x && part.front().y == part.back().y)
            part.pop_back();
        if (part.size() < 3)
            continue;
        part.push_back(part.front());
        if (SignedArea(part) <= kNoArea)
            continue;
        for (std::size_t i = 0; i + 1 < part.size(); ++i) {
            const Edge e{part[i].x, part[i].y, part[i + 1].x, part[i + 1].y};
            // Neighbours with the same orientation run a shared edge in opposite directions, so
            // (0,0)-(1,0) cancels (1,0)-(0,0). The count lets edges that occur several times
            // cancel one by one.
            auto back = edges.find({e[2], e[3], e[0], e[1]});
            if (back != edges.end() && back->second > 0) {
                if (--back->second == 0)
                    edges.erase(back);
            } else {
                ++edges[e];
            }
        }
    }

    // Chain the edges into rings; where several leave one point, the sharpest left turn keeps
    // regions that touch at a point apart.
    std::multimap<std::pair<double, double>, Edge> from;
    for (const auto& [e, n] : edges)
        for (int k = 0; k < n; ++k)
            from.insert({{e[0], e[1]}, e});
    std::vector<std::vector<API_Coord>> outers, holes;
    while (!from.empty()) {
        // The map is sorted by start point, so each ring starts at the leftmost unused point, the
        // lowest on a tie. Every step removes an edge, so the chaining ends.
        Edge e = from.begin()->second;
        from.erase(from.begin());
        std::vector<API_Coord> ring{{e[0], e[1]}, {e[2], e[3]}};
        while (!(ring.back().x == ring.front().x && ring.back().y == ring.front().y)) {
            auto range = from.equal_range({ring.back().x, ring.back().y});
            if (range.first == range.second)
                break;  // an open chain: the faces did not close up; dropped below
            const double inAngle = std::atan2(e[3] - e[1], e[2] - e[0]);
            auto best = range.first;
            double bestTurn = -10;
            for (auto it = range.first; it != range.second; ++it) {
                const Edge& c = it->second;
                // The turn is brought into the range above -pi up to pi, so -10 loses to any
                // candidate. Arriving eastward with exits north (+pi/2) and south (-pi/2), the
                // chain goes north.
                double turn = std::atan2(c[3] - c[1], c[2] - c[0]) - inAngle;
                while (turn <= -kPi)
                    turn += 2 * kPi;
                while (turn > kPi)
                    turn -= 2 * kPi;
                if (turn > bestTurn) {
                    bestTurn = turn;
                    best = it;
                }
            }
            e = best->second;
            from.erase(best);
            ring.push_back({e[2], e[3]});
        }
        // The closing point is repeated, so a triangle has 4 entries; fewer cannot enclose an
        // area.
        if (ring.size() < 4 || !(ring.back().x == ring.front().x && ring.back().y == ring.front().y))
            continue;
        const double area = SignedArea(ring);
        if (area > kNoArea)
            outers.push_back(std::move(ring));
        else if (area < -kNoArea)
            holes.push_back(std::move(ring));
    }

    std::sort(outers.begin(), outers.end(), [](const std::vector<API_Coord>& a, const std::vector<API_Coord>& b) {
        auto low = [](const std::vector<API_Coord>& r) {
            return *std::min_element(r.begin(), r.end(), [](const API_Coord& p, const API_Coord& q) {
                return p.x != q.x ? p.x < q.x : p.y < q.y;
            });
        };
        const API_Coord p = low(a), q = low(b);
        return p.x != q.x ? p.x < q.x : p.y < q.y;
    });
    out.clear();
    for (auto& o : outers)
        out.push_back({std::move(o), {}});
    // Each hole goes to the smallest region around it.
    for (auto& h : holes) {
        // A hole point on a region's boundary gives 0 and decides nothing, so the next point is
        // tried. If regions of area 100 and 9 both surround the hole, the one of 9 gets it. A hole
        // that no region surrounds is dropped.
        BasinRegion* owner = nullptr;
        double ownerArea = 0;
        for (BasinRegion& r : out) {
            int side = 0;
            for (std::size_t i = 0; i + 1 < h.size() && side == 0; ++i)
                side = Inside(r.outer, h[i]);
            const double area = SignedArea(r.outer);
            if (side > 0 && (!owner || area < ownerArea)) {
                owner = &r;
                ownerArea = area;
            }
        }
        if (owner)
            owner->holes.push_back(std::move(h));
    }
}

// Cuts the saved triangles of the part named by macro_name at the height livello, then places the
// result. Each reason for drawing nothing is journalled before out is touched.
void BasinBuilderDrawing(const API_Element& element, PrimBuilder& out)
{
    const db::ElemPtr stored = db::GetProject().elements.Read(element.header.guid);
    if (!stored) {
        Record(kService, "the object is not in the project: nothing drawn");
        return;
    }
    const StandInParams par = model3d::ParamsOf(stored->Memo().params);
    const std::string macro = par.Text("macro_name");
    std::vector<ContourTriangle> tris;
    if (macro.empty() || !SavedTriangles(macro, tris) || tris.empty()) {
        Record(kService, "the macro part \"" + macro + "\" has no saved triangles: nothing drawn");
        return;
    }
    const double level = par.Number("livello");
    // Not a number would keep no corner and plus infinity would keep every upward face whole, so
    // neither is let through.
    if (!std::isfinite(level)) {
        Record(kService, "no usable level: nothing drawn");
        return;
    }
    // The extent covers all triangles, not just those kept, so changing the level does not shift
    // or rescale the drawing.
    double xMin = tris[0].a.x, xMax = xMin, yMin = tris[0].a.y, yMax = yMin;
    for (const ContourTriangle& t : tris)
        for (const API_Coord3D& p : {t.a, t.b, t.c}) {
            xMin = std::min(xMin, p.x), xMax = std::max(xMax, p.x);
            yMin = std::min(yMin, p.y), yMax = std::max(yMax, p.y);
        }
    // Without A or B, the saved size is used and the scale is 1. With a saved width of 10 and A at
    // 20, sx is 2. An extent of zero also takes 1 to avoid dividing by it.
    const double a = par.Number("A", xMax - xMin), b = par.Number("B", yMax - yMin);
    const double sx = xMax > xMin ? a / (xMax - xMin) : 1.0, sy = yMax > yMin ? b / (yMax - yMin) : 1.0;
    const API_ObjectType& o = element.object();
    const double ca = std::cos(o.angle), sa = std::sin(o.angle);
    // Moves the lower left corner of the extent to the origin, scales, turns by the object's angle
    // and shifts to its position, in that order; scaling after the turn would skew the shape.
    auto frame = [&](std::vector<API_Coord>& ring) {
        for (API_Coord& p : ring) {
            const double x = (p.x - xMin) * sx, y = (p.y - yMin) * sy;
            p = {o.pos.x + ca * x - sa * y, o.pos.y + sa * x + ca * y};
        }
    };

    // Cut in the saved coordinates, before frame is applied: Crossing needs the original corners
    // for its points to match exactly.
    std::vector<BasinRegion> regions;
    BasinRegions(tris, level, regions);
    std::vector<std::vector<std::vector<API_Coord>>> drawn;
    for (BasinRegion& r : regions) {
        // The outer ring goes first and its holes follow.
        std::vector<std::vector<API_Coord>> contours{std::move(r.outer)};
        for (auto& h : r.holes)
            contours.push_back(std::move(h));
        for (auto& c : contours)
            frame(c);
        drawn.push_back(std::move(contours));
    }
    API_PrimHatchBorder border{};
    border.contPen = out.head.pen;
    border.fillInd = 1;
    border.fillPen = out.head.pen;
    // All fills are issued before the first line, so no region's fill comes after another region's
    // outline.
    for (const auto& contours : drawn)
        out.Fill(contours, {}, border);
    for (const auto& contours : drawn)
        for (const auto& c : contours)
            for (std::size_t i = 0; i + 1 < c.size(); ++i)
                out.Line(c[i], c[i + 1]);
}

void BasinDrawing(const API_Element& element, PrimBuilder& out)
{
    const db::ElemPtr stored = db::GetProject().elements.Read(element.header.guid);
    if (!stored) {
        Record(kService, "the object is not in the project: nothing drawn");
        return;
    }
    const StandInParams par = model3d::ParamsOf(stored->Memo().params);
    const StandInParams::Matrix* m = par.Array("perimetro_base");
    // Three columns are needed because c[0] to c[2] are read below. The product is taken in size_t
    // so that large counts do not overflow int.
    if (!m || m->columns < 3 || m->rows < 1 || m->rows > kMaxRows ||
        m->cells.size() < std::size_t(m->rows) * std::size_t(m->columns)) {
        Record(kService, "no usable outline: nothing drawn");
        return;
    }
    const API_ObjectType& o = element.object();
    const double ca = std::cos(o.angle), sa = std::sin(o.angle), mirror = o.reflected ? -1.0 : 1.0;
    std::vector<std::vector<API_Coord>> contours;
    std::vector<API_Coord> ring;
    for (int r = 0; r < m->rows; ++r) {
        // Cells lie row by row: with 3 columns, row 2 starts at cell 6.
        const double* c = &m->cells[std::size_t(r) * std::size_t(m->columns)];
        if (!std::isfinite(c[0]) || !std::isfinite(c[1])) {
            Record(kService, "an outline point is not a number: nothing drawn");
            return;
        }
        // Mirrored in the object's own x before the turn; mirroring afterwards would flip it about
        // the wrong axis.
        const double x = mirror * c[0], y = c[1];
        ring.push_back({o.pos.x + ca * x - sa * y, o.pos.y + sa * x + ca * y});
        // A third value of -1 marks the last point of a contour. Contours of fewer than 3 points
        // are dropped, and clear makes the moved-from ring usable again. Rows after the last -1
        // are not drawn.
        if (c[2] == -1) {
            if (ring.size() >= 3)
                contours.push_back(std::move(ring));
            ring.clear();
        }
    }
    if (contours.empty())
        return;
    // Closes each contour by repeating its first point, unless the rows already did so.
    for (auto& c : contours)
        if (c.front().x != c.back().x || c.front().y != c.back().y)
            c.push_back(c.front());
    // The pen belongs to the caller's builder, so it is put back at the end. The returns above
    // come before the change; a new one below here would have to restore it as well.
    const Int16 savedPen = out.head.pen;
    out.head.pen = Int16(par.Number("penna_2D", savedPen));
    // With a fill, the border flags ask for the contour along with it; without one, each contour
    // becomes its own polyline.
    if (par.Number("show_fill") != 0) {
        API_PrimHatchBorder border{};
        border.contourDrawn = true;
        border.contPen = out.head.pen;
        border.fillInd = API_AttributeIndex(par.Number("retino"));
        border.fillPen = Int16(par.Number("penna_fill"));
        border.fillBGPen = Int16(par.Number("penna_bkg_fill"));
        out.Fill(contours, {}, border);
    } else {
        for (const auto& c : contours)
            out.PLine(c);
    }
    out.head.pen = savedPen;
}

}  // namespace kvhost
