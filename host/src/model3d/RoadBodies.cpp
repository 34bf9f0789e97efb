// The road and plateau parts' stand-ins. The road's perimeters (left and right, both running
// the same way, rows of x, y, code, z with code 2 for a point on an arc) become chains of
// chords; the pavement is the strip between them, and slope bands run outward of each chain
// to the extension, rising for the cut and falling for the fill. A plateau is its top over
// its closed outline with the same bands all round; a sidewalk the road's strip alone.
#include "model3d/RoadBodies.h"

#include "Drawing.h"
#include "Journal.h"
#include "Session.h"
#include "lib/LibraryManager.h"
#include "model3d/ElementModels.h"
#include "model3d/MeshCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kvhost {

namespace {

constexpr double kHalfPi = 1.57079632679489661923;
constexpr double kTwoPi = 6.28318530717958647692;
// Chords of one arc: at least one, at most this many (a damaged resolution must not size
// an allocation).
constexpr int kMaxChords = 1000;
// Chain points closer than this in plan are one point.
constexpr double kSamePoint = 1e-9;
// Perimeter rows read at most.
constexpr int kMaxRows = 1 << 20;
const char* const kService = "RoadStandIn";

struct P3 {
    double x, y, z;
};

// The coded rows of a perimeter as a chain of plan points with heights, arcs as chords with
// heights linear along them.
std::vector<P3> Chain(const StandInParams::Matrix* m, int chords)
{
    std::vector<P3> out;
    if (!m || m->columns < 4 || m->rows < 2 || m->rows > kMaxRows ||
        m->cells.size() < std::size_t(m->rows) * std::size_t(m->columns))
        return out;
    struct Row {
        P3 p;
        int code;
    };
    std::vector<Row> rows;
    for (int r = 0; r < m->rows; ++r) {
        const double* c = &m->cells[std::size_t(r) * std::size_t(m->columns)];
        if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[3]))
            return {};
        rows.push_back({{c[0], c[1], c[3]}, int(c[2])});
    }
    auto add = [&](const P3& p) {
        if (out.empty() || std::hypot(p.x - out.back().x, p.y - out.back().y) > kSamePoint)
            out.push_back(p);
    };
    add(rows[0].p);
    std::size_t i = 0;
    while (i + 1 < rows.size()) {
        if (rows[i + 1].code == 2 && i + 2 < rows.size()) {
            const P3 a = rows[i].p, b = rows[i + 1].p, c = rows[i + 2].p;
            // The circle through the three points.
            const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
            if (std::fabs(d) < 1e-12) {
                add(c);
            } else {
                const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
                const double ux = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
                const double uy = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
                const double r = std::hypot(a.x - ux, a.y - uy);
                const double t0 = std::atan2(a.y - uy, a.x - ux);
                auto ccw = [&](double t) {
                    double s = std::fmod(t - t0, kTwoPi);
                    return s < 0 ? s + kTwoPi : s;
                };
                const double sb = ccw(std::atan2(b.y - uy, b.x - ux)), sc = ccw(std::atan2(c.y - uy, c.x - ux));
                // Through b: counter-clockwise when b comes before c that way round.
                const double sweep = sb <= sc ? sc : sc - kTwoPi;
                for (int k = 1; k < chords; ++k) {
                    const double f = double(k) / chords, t = t0 + sweep * f;
                    add({ux + r * std::cos(t), uy + r * std::sin(t), a.z + (c.z - a.z) * f});
                }
                add(c);
            }
            i += 2;
        } else {
            add(rows[i + 1].p);
            i += 1;
        }
    }
    return out.size() >= 2 ? out : std::vector<P3>();
}

std::vector<double> RelativeLengths(const std::vector<P3>& c)
{
    std::vector<double> s(c.size(), 0.0);
    for (std::size_t i = 1; i < c.size(); ++i)
        s[i] = s[i - 1] + std::hypot(c[i].x - c[i - 1].x, c[i].y - c[i - 1].y);
    const double total = s.back();
    for (double& v : s)
        v = total > 0 ? v / total : 0;
    return s;
}

void Tri(std::vector<API_Coord3D>& out, const P3& a, const P3& b, const P3& c)
{
    out.push_back({a.x, a.y, a.z});
    out.push_back({b.x, b.y, b.z});
    out.push_back({c.x, c.y, c.z});
}

// The pavement: vertices of both chains paired at equal relative arc length.
void Strip(const std::vector<P3>& left, const std::vector<P3>& right, std::vector<API_Coord3D>& out)
{
    const std::vector<double> sl = RelativeLengths(left), sr = RelativeLengths(right);
    std::size_t i = 0, j = 0;
    while (i + 1 < left.size() || j + 1 < right.size()) {
        const bool stepLeft = j + 1 >= right.size() || (i + 1 < left.size() && sl[i + 1] <= sr[j + 1]);
        if (stepLeft) {
            Tri(out, left[i], left[i + 1], right[j]);
            ++i;
        } else {
            Tri(out, left[i], right[j + 1], right[j]);
            ++j;
        }
    }
}

// The slope band outward of a chain: per segment out to `extent`, split by the bisector at
// inner vertices and square at the chain's ends; top = edge height at the foot plus `rise`
// times the distance from the segment's line. `outwardLeft`: the band lies on the chain's
// left. A closed chain (each vertex once) has a segment back to its start and no ends.
void Band(const std::vector<P3>& c, bool outwardLeft, double extent, double rise, std::vector<API_Coord3D>& out,
          bool closed = false)
{
    const std::size_t n = c.size();
    const std::size_t segs = closed ? n : n - 1;
    std::vector<double> nx(segs), ny(segs), len(segs);
    for (std::size_t k = 0; k < segs; ++k) {
        const std::size_t e = (k + 1) % n;
        const double dx = c[e].x - c[k].x, dy = c[e].y - c[k].y;
        len[k] = std::hypot(dx, dy);
        nx[k] = outwardLeft ? -dy / len[k] : dy / len[k];
        ny[k] = outwardLeft ? dx / len[k] : -dx / len[k];
    }
    // The far corner at vertex v of segment k: on the bisector of the segments meeting there.
    auto corner = [&](std::size_t k, std::size_t v, std::size_t other, bool inner) {
        double mx = nx[k], my = ny[k];
        if (inner) {
            mx += nx[other];
            my += ny[other];
            const double ml = std::hypot(mx, my);
            const double cosHalf = ml > 1e-12 ? (mx * nx[k] + my * ny[k]) / ml : 0;
            if (cosHalf > 1e-3) {
                mx = mx / ml / cosHalf;
                my = my / ml / cosHalf;
            } else {
                mx = nx[k];
                my = ny[k];
            }
        }
        return P3{c[v].x + extent * mx, c[v].y + extent * my, 0};
    };
    for (std::size_t k = 0; k < segs; ++k) {
        const std::size_t e = (k + 1) % n;
        const P3 a = c[k], b = c[e];
        P3 qa = closed ? corner(k, k, (k + segs - 1) % segs, true) : corner(k, k, k == 0 ? 0 : k - 1, k > 0);
        P3 qb = closed ? corner(k, e, e % segs, true) : corner(k, e, k + 2 < n ? k + 1 : k, k + 2 < n);
        const double tx = (b.x - a.x) / len[k], ty = (b.y - a.y) / len[k];
        auto top = [&](P3& q) {
            const double u = ((q.x - a.x) * tx + (q.y - a.y) * ty) / len[k];
            const double d = (q.x - a.x) * nx[k] + (q.y - a.y) * ny[k];
            q.z = a.z + u * (b.z - a.z) + rise * d;
        };
        top(qa);
        top(qb);
        Tri(out, a, b, qb);
        Tri(out, a, qb, qa);
    }
}

int Chords(const StandInParams& params)
{
    const double r = params.Number("resol_arco", 1);
    if (!std::isfinite(r) || r < 1)
        return 1;
    return int(std::min<double>(r, kMaxChords));
}

}  // namespace

double StandInParams::Number(const std::string& name, double fallback) const
{
    auto it = numbers.find(name);
    return it == numbers.end() ? fallback : it->second;
}

std::string StandInParams::Text(const std::string& name) const
{
    auto it = texts.find(name);
    return it == texts.end() ? std::string() : it->second;
}

const StandInParams::Matrix* StandInParams::Array(const std::string& name) const
{
    auto it = matrices.find(name);
    return it == matrices.end() ? nullptr : &it->second;
}

bool RoadStandInBody(const StandInParams& params, std::vector<API_Coord3D>& triangles)
{
    triangles.clear();
    if (params.Number("sezione") != 0)
        return false;
    const std::string role = params.Text("operatore");
    const bool cut = role == "cut";
    if (!cut && role != "fill")
        return false;
    const int chords = Chords(params);
    const std::vector<P3> left = Chain(params.Array("perimetro_base_SX"), chords);
    const std::vector<P3> right = Chain(params.Array("perimetro_base_DX"), chords);
    if (left.empty() || right.empty()) {
        Record(kService, "the perimeters cannot be read: no body");
        return false;
    }
    Strip(left, right, triangles);
    const double extent = params.Number(cut ? "slope_depth_cut" : "slope_depth_fill");
    const double leftAngle = params.Number(cut ? "slope_SX_cut" : "slope_SX_fill");
    const double rightAngle = params.Number(cut ? "slope_DX_cut" : "slope_DX_fill");
    const double sign = cut ? 1.0 : -1.0;
    if (std::isfinite(extent) && extent > 0) {
        if (std::isfinite(leftAngle) && leftAngle < kHalfPi)
            Band(left, true, extent, sign * std::tan(leftAngle), triangles);
        if (std::isfinite(rightAngle) && rightAngle < kHalfPi)
            Band(right, false, extent, sign * std::tan(rightAngle), triangles);
    }
    return !triangles.empty();
}

std::vector<API_Coord> RoadFootprint(const StandInParams& params)
{
    const int chords = Chords(params);
    const std::vector<P3> left = Chain(params.Array("perimetro_base_SX"), chords);
    const std::vector<P3> right = Chain(params.Array("perimetro_base_DX"), chords);
    std::vector<API_Coord> out;
    if (left.empty() || right.empty())
        return out;
    for (const P3& p : left)
        out.push_back({p.x, p.y});
    for (auto it = right.rbegin(); it != right.rend(); ++it)
        out.push_back({it->x, it->y});
    out.push_back(out.front());
    return out;
}

// ---- sidewalks

bool SidewalkStandInBody(const StandInParams& params, std::vector<API_Coord3D>& triangles)
{
    triangles.clear();
    const std::string role = params.Text("operatore");
    if (role != "cut" && role != "fill")
        return false;
    const int chords = Chords(params);
    const std::vector<P3> left = Chain(params.Array("perimetro_base_SX"), chords);
    const std::vector<P3> right = Chain(params.Array("perimetro_base_DX"), chords);
    if (left.empty() || right.empty()) {
        Record(kService, "the sidewalk's edges cannot be read: no body");
        return false;
    }
    // Vertical sides: the terrain is reshaped to the pavement's top, whatever its thickness.
    Strip(left, right, triangles);
    return !triangles.empty();
}

// ---- plateaus

namespace {

// The plateau's outline: the rows of `perimetro_base` (each vertex once; a code-2 row is a
// point on the arc to the next vertex, the last one to the first) as a closed chain.
std::vector<P3> ClosedChain(const StandInParams& params)
{
    const StandInParams::Matrix* m = params.Array("perimetro_base");
    if (!m || m->columns < 4 || m->rows < 3 || m->rows > kMaxRows ||
        m->cells.size() < std::size_t(m->rows) * std::size_t(m->columns))
        return {};
    StandInParams::Matrix closed = *m;
    closed.cells.resize(std::size_t(m->rows) * std::size_t(m->columns));
    closed.cells.insert(closed.cells.end(), m->cells.begin(), m->cells.begin() + m->columns);
    closed.cells[closed.cells.size() - std::size_t(m->columns) + 2] = 0;
    closed.rows = m->rows + 1;
    std::vector<P3> c = Chain(&closed, Chords(params));
    if (c.size() >= 2 && std::hypot(c.front().x - c.back().x, c.front().y - c.back().y) <= kSamePoint)
        c.pop_back();
    return c.size() >= 3 ? c : std::vector<P3>();
}

}  // namespace

bool PlateauStandInBody(const StandInParams& params, bool sloped, std::vector<API_Coord3D>& triangles)
{
    triangles.clear();
    const std::string role = params.Text("operatore");
    const bool cut = role == "cut";
    if (!cut && role != "fill")
        return false;
    std::vector<P3> outline = ClosedChain(params);
    if (outline.empty()) {
        Record(kService, "the plateau's outline cannot be read: no body");
        return false;
    }
    const double level = params.Number("livello");
    const double slope = sloped ? params.Number("slope") : 0.0;
    if (!std::isfinite(level) || !std::isfinite(slope) || std::fabs(slope) >= kHalfPi) {
        Record(kService, "the plateau's top is not a usable surface (level or slope): no body");
        return false;
    }
    const double rise = std::tan(slope), dir = params.Number("slope_direction");
    const double ox = params.Number("X_origo"), oy = params.Number("Y_origo");
    if (sloped && (!std::isfinite(dir) || !std::isfinite(ox) || !std::isfinite(oy))) {
        Record(kService, "the plateau's slope origin or direction cannot be read: no body");
        return false;
    }
    // The top rises along the direction from the origin.
    for (P3& p : outline)
        p.z = sloped ? level + rise * ((p.x - ox) * std::cos(dir) + (p.y - oy) * std::sin(dir)) : level;
    std::vector<std::vector<model3d::Pt2>> contours(1);
    for (const P3& p : outline)
        contours[0].push_back({p.x, p.y});
    std::vector<model3d::Pt2> pts;
    std::vector<int> tris;
    if (!model3d::TriangulateContours(contours, pts, tris) || tris.empty()) {
        Record(kService, "the plateau's outline cannot be triangulated: no body");
        return false;
    }
    auto topAt = [&](const model3d::Pt2& q) {
        return P3{q.x, q.y, sloped ? level + rise * ((q.x - ox) * std::cos(dir) + (q.y - oy) * std::sin(dir)) : level};
    };
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3)
        Tri(triangles, topAt(pts[std::size_t(tris[i])]), topAt(pts[std::size_t(tris[i + 1])]),
            topAt(pts[std::size_t(tris[i + 2])]));
    double area2 = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const P3 &a = outline[i], &b = outline[(i + 1) % outline.size()];
        area2 += a.x * b.y - b.x * a.y;
    }
    const double extent = params.Number(cut ? "slope_inc_cut" : "slope_inc_fill");
    const double angle = params.Number(cut ? "slope_angle_cut" : "slope_angle_fill");
    // Outward lies on the right of a counter-clockwise outline.
    if (std::isfinite(extent) && extent > 0 && std::isfinite(angle) && angle < kHalfPi)
        Band(outline, area2 < 0, extent, (cut ? 1.0 : -1.0) * std::tan(angle), triangles, true);
    return true;
}

std::vector<API_Coord> PlateauFootprint(const StandInParams& params)
{
    std::vector<API_Coord> out;
    for (const P3& p : ClosedChain(params))
        out.push_back({p.x, p.y});
    if (!out.empty())
        out.push_back(out.front());
    return out;
}

namespace model3d {

StandInParams ParamsOf(const std::optional<std::vector<db::StoredParam>>& params)
{
    StandInParams out;
    if (!params)
        return out;
    for (const db::StoredParam& p : *params) {
        const std::string name(p.rec.name, strnlen(p.rec.name, sizeof p.rec.name));
        if (p.rec.typeMod == API_ParArray) {
            if (p.rec.typeID == APIParT_CString || !p.array || p.rec.dim1 < 0 || p.rec.dim2 < 0)
                continue;
            StandInParams::Matrix m;
            m.rows = p.rec.dim1;
            m.columns = p.rec.dim2;
            const std::size_t n = std::min(p.array->size() / sizeof(double), std::size_t(m.rows) * std::size_t(m.columns));
            m.cells.resize(n);
            if (n > 0)
                std::memcpy(m.cells.data(), p.array->data(), n * sizeof(double));
            out.matrices[name] = std::move(m);
        } else if (p.rec.typeID == APIParT_CString) {
            std::size_t len = 0;
            while (len < API_UAddParStrLen && p.rec.value.uStr[len] != 0)
                ++len;
            out.texts[name] = GS::UniString(p.rec.value.uStr, GS::USize(len)).ToUTF8();
        } else {
            out.numbers[name] = p.rec.value.real;
        }
    }
    return out;
}

}  // namespace model3d

namespace {

// The obstacles an object's parameters list ("nodi_ostacoli" counts, "ostacolo" a column
// triple x, y, code per obstacle and a row per node), in list order, in object coordinates.
std::vector<std::vector<API_Coord>> Obstacles(const StandInParams& par)
{
    std::vector<std::vector<API_Coord>> out;
    const StandInParams::Matrix* counts = par.Array("nodi_ostacoli");
    const StandInParams::Matrix* nodes = par.Array("ostacolo");
    if (!counts || !nodes || nodes->columns <= 0)
        return out;
    const int n = std::min<int>(int(counts->cells.size()), nodes->columns / 3);
    for (int i = 0; i < n; ++i) {
        const int count = std::min(int(counts->cells[std::size_t(i)]), nodes->rows);
        std::vector<API_Coord> pts;
        for (int j = 0; j < count; ++j) {
            const std::size_t at = std::size_t(j) * std::size_t(nodes->columns) + std::size_t(3 * i);
            if (at + 1 < nodes->cells.size())
                pts.push_back({nodes->cells[at], nodes->cells[at + 1]});
        }
        out.push_back(std::move(pts));
    }
    return out;
}

// A feature's result in plan: shown in 2D it draws its outline in its 2D pen and, when asked,
// its obstacles; with `sections`, a cross section draws a mark at its origin.
void ResultDrawing(const API_Element& element, PrimBuilder& out, bool sections,
                   std::vector<API_Coord> (*footprint)(const StandInParams&))
{
    const db::ElemPtr stored = db::GetProject().elements.Read(element.header.guid);
    if (!stored) {
        Record(kService, "the object is not in the project: nothing drawn");
        return;
    }
    const StandInParams par = model3d::ParamsOf(stored->Memo().params);
    const API_ObjectType& o = element.object();
    const double ca = std::cos(o.angle), sa = std::sin(o.angle), mirror = o.reflected ? -1.0 : 1.0;
    auto frame = [&](std::vector<API_Coord>& pts) {
        for (API_Coord& p : pts) {
            const double x = mirror * p.x;
            p = {o.pos.x + ca * x - sa * p.y, o.pos.y + sa * x + ca * p.y};
        }
    };
    const Int16 savedPen = out.head.pen;
    // While an obstacle is being picked for removal, every obstacle vertex is a hotspot, in
    // list order (obstacle after obstacle), so that a pick names its 1-based place in the list.
    if (par.Number("cancella_obs") == 1) {
        for (std::vector<API_Coord>& pts : Obstacles(par)) {
            frame(pts);
            for (const API_Coord& p : pts)
                out.Point(p);
        }
    }
    if (sections && par.Number("sezione") != 0) {
        // The mark: a cross of unit arms.
        std::vector<API_Coord> a{{-1, 0}, {1, 0}}, b{{0, -1}, {0, 1}};
        frame(a);
        frame(b);
        out.PLine(a);
        out.PLine(b);
        return;
    }
    if (par.Text("operatore") != "result" || par.Number("show_2d") == 0)
        return;
    std::vector<API_Coord> outline = footprint(par);
    if (!outline.empty()) {
        frame(outline);
        out.head.pen = Int16(par.Number("penna_2D", savedPen));
        out.PLine(outline);
    }
    if (par.Number("show_2D_obs") != 0) {
        out.head.pen = Int16(par.Number("penna_obs", savedPen));
        for (std::vector<API_Coord>& pts : Obstacles(par))
            if (pts.size() >= 2) {
                frame(pts);
                out.PLine(pts);
            }
    }
    out.head.pen = savedPen;
}

}  // namespace

void RoadDrawing(const API_Element& element, PrimBuilder& out)
{
    ResultDrawing(element, out, true, RoadFootprint);
}

void PlateauDrawing(const API_Element& element, PrimBuilder& out)
{
    ResultDrawing(element, out, false, PlateauFootprint);
}

void SidewalkDrawing(const API_Element& element, PrimBuilder& out)
{
    ResultDrawing(element, out, false, RoadFootprint);
}

}  // namespace kvhost
