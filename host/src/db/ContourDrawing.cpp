// The contour-line objects' stand-in drawing: the macro part named by the object carries the
// terrain's saved triangles; their upward faces are cut at every contour level and clipped
// to the depth bands, and drawn in the object's frame.
#include "ContourDrawing.h"

#include "API/AddPar.h"
#include "API/Elements.h"
#include "Journal.h"
#include "Session.h"
#include "lib/LibraryManager.h"
#include "model3d/ElementModels.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

namespace kvhost {

namespace {

// A face whose normal rises less than this is a side or the bottom of the body.
constexpr double kUpwardNormal = 1e-9;
// Contour levels drawn for one object at most: a tiny step over a tall range is refused.
constexpr std::int64_t kMaxLevels = 100000;
// Segment ends closer than this are joined.
constexpr double kJoin = 1e-9;

const char* const kService = "ContourLines";

// The object's simple parameters, split by kind. Number answers the fallback for a name that is
// absent and also for one stored as text, so a missing flag reads as 0, which the drawing takes as
// off.
struct Params {
    std::map<std::string, double> numbers;
    std::map<std::string, std::string> texts;

    double Number(const char* name, double fallback = 0) const
    {
        auto it = numbers.find(name);
        return it == numbers.end() ? fallback : it->second;
    }
};

// Fills the two maps from the element's memo and answers false when the memo or its parameter list
// cannot be had. Each way out disposes of the memo handles.
bool ReadParams(const API_Guid& guid, Params& out)
{
    API_ElementMemo memo{};
    if (ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars) != NoError || !memo.params) {
        ACAPI_DisposeElemMemoHdls(&memo);
        return false;
    }
    // The list carries no count of its own: the handle's size in bytes divided by the record size
    // gives it.
    const std::size_t n = std::size_t(BMGetHandleSize(reinterpret_cast<GSHandle>(memo.params))) / sizeof(API_AddParType);
    for (std::size_t i = 0; i < n; ++i) {
        const API_AddParType& p = (*memo.params)[i];
        // A name that fills the whole field has no terminator, so the length is bounded by the
        // field.
        const std::string name(p.name, strnlen(p.name, sizeof p.name));
        if (p.typeMod != API_ParSimple)
            continue;
        if (p.typeID == APIParT_CString) {
            std::size_t len = 0;
            while (len < API_UAddParStrLen && p.value.uStr[len] != 0)
                ++len;
            out.texts[name] = GS::UniString(p.value.uStr, GS::USize(len)).ToUTF8();
        } else {
            // Flags, pens and counts come through the same real value as lengths, which is why the
            // drawing compares or rounds doubles for them.
            out.numbers[name] = p.value.real;
        }
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    return true;
}

// Appends the triangles of the first library part with this name. Its first triangle section
// decides: later sections and later parts of the same name are not tried, even when decoding
// fails. True can still come with no triangles, so the caller tests for that as well.
bool MacroTriangles(const std::string& macro, std::vector<ContourTriangle>& tris)
{
    const lib::LibraryState& state = lib::State();
    for (std::size_t i = 0; i < state.items.size(); ++i) {
        if (state.items[i].name != macro)
            continue;
        lib::PartFile file;
        // Parts are asked for by a number counted from 1, while the list is counted from 0.
        if (lib::ReadPartOf(Int32(i + 1), file) != NoError)
            return false;
        for (const lib::PartSection& s : file.sections) {
            if (s.type != model3d::kTrianglesSection)
                continue;
            std::vector<model3d::Pt3> pts;
            if (!model3d::DecodeTriangles(s.bytes, pts))
                return false;
            // Points are taken in threes and an incomplete last group is dropped: 7 points give 2
            // triangles.
            for (std::size_t k = 0; k + 2 < pts.size(); k += 3) {
                const model3d::Pt3 &a = pts[k], &b = pts[k + 1], &c = pts[k + 2];
                tris.push_back({{a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z}});
            }
            return true;
        }
        return false;
    }
    return false;
}

// Takes the vertical part of (b - a) x (c - a), which is twice the signed plan area. (0,0), (1,0),
// (0,1) gives 1 and counts as upward; the same corners in the other order give -1, and a vertical
// face gives 0.
bool Upward(const ContourTriangle& t)
{
    const double nz = (t.b.x - t.a.x) * (t.c.y - t.a.y) - (t.b.y - t.a.y) * (t.c.x - t.a.x);
    return nz > kUpwardNormal;
}

// The plan point where the edge from p to q meets the level. The ends must differ in height or the
// division fails; both callers ask only when the ends lie on different sides. Heights 2 and 6 with
// level 3 give t = 0.25.
API_Coord Cross(const API_Coord3D& p, const API_Coord3D& q, double level)
{
    const double t = (level - p.z) / (q.z - p.z);
    return {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)};
}

struct Key {
    std::int64_t x, y;
    bool operator==(const Key& o) const { return x == o.x && y == o.y; }
};
struct KeyHash {
    std::size_t operator()(const Key& k) const { return std::hash<std::int64_t>()(k.x * 1000003 ^ k.y); }
};
// Neighbouring triangles walk their shared edge in opposite directions, so Cross can give ends
// that differ in the last digits. Rounding to multiples of kJoin lets such ends meet under one
// key.
Key KeyOf(const API_Coord& p) { return {std::llround(p.x / kJoin), std::llround(p.y / kJoin)}; }

// One polygon clipped to z >= level (keepAbove) or z <= level.
std::vector<API_Coord3D> ClipZ(const std::vector<API_Coord3D>& poly, double level, bool keepAbove)
{
    std::vector<API_Coord3D> out;
    // Walks the outline with its closing edge, keeping the inside corners and adding a point
    // wherever an edge changes sides. Corners at heights 0, 0, 4 cut at 1 leave three points above
    // and four below.
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const API_Coord3D& p = poly[i];
        const API_Coord3D& q = poly[(i + 1) % poly.size()];
        const bool pin = keepAbove ? p.z >= level : p.z <= level;
        const bool qin = keepAbove ? q.z >= level : q.z <= level;
        if (pin)
            out.push_back(p);
        if (pin != qin) {
            const API_Coord c = Cross(p, q, level);
            // The new point gets the level itself as its height, not an interpolated one, so that
            // a later clip compares it exactly.
            out.push_back({c.x, c.y, level});
        }
    }
    return out;
}

}  // namespace

bool SavedTriangles(const std::string& macro, std::vector<ContourTriangle>& tris) { return MacroTriangles(macro, tris); }

// Works in two stages: each upward triangle gives at most one segment at this level, then the
// segments are chained end to end. The lines are appended to out; a closed one repeats its first
// point at the end.
void ContourPolylines(const std::vector<ContourTriangle>& tris, double level, std::vector<std::vector<API_Coord>>& out)
{
    std::vector<std::pair<API_Coord, API_Coord>> segs;
    for (const ContourTriangle& t : tris) {
        if (!Upward(t))
            continue;
        const API_Coord3D v[3] = {t.a, t.b, t.c};
        API_Coord ends[2];
        int n = 0;
        for (int e = 0; e < 3 && n < 2; ++e) {
            const API_Coord3D& p = v[e];
            const API_Coord3D& q = v[(e + 1) % 3];
            // A corner exactly on the level counts as above it, so a triangle has either no
            // crossing or two. Heights 5, 5, 3 at level 5 give the edge between the two upper
            // corners; 5, 5, 8 give nothing, so an edge lying on the level is not drawn by the
            // face above it too.
            if ((p.z >= level) != (q.z >= level))
                ends[n++] = Cross(p, q, level);
        }
        // A level through a vertex alone (the top of a peak) crosses the triangle at one point.
        if (n == 2 && !(KeyOf(ends[0]) == KeyOf(ends[1])))
            segs.push_back({ends[0], ends[1]});
    }
    // Chain: every end point names the segments that meet there.
    std::unordered_multimap<Key, std::size_t, KeyHash> at;
    for (std::size_t i = 0; i < segs.size(); ++i) {
        at.insert({KeyOf(segs[i].first), i});
        at.insert({KeyOf(segs[i].second), i});
    }
    std::vector<bool> used(segs.size(), false);
    // Finds a segment not yet used that touches p. Where more than two meet, the map's order
    // decides which one the line follows.
    auto next = [&](const API_Coord& p, std::size_t& found) {
        auto range = at.equal_range(KeyOf(p));
        for (auto it = range.first; it != range.second; ++it)
            if (!used[it->second]) {
                found = it->second;
                return true;
            }
        return false;
    };
    for (std::size_t i = 0; i < segs.size(); ++i) {
        if (used[i])
            continue;
        used[i] = true;
        std::vector<API_Coord> line{segs[i].first, segs[i].second};
        // The first pass grows the line from its end; the reversal then lets the second pass grow
        // it from its start with the same code. Segments AB, BC, CA become A, B, C, A in the first
        // pass, and the second finds nothing left.
        for (int dir = 0; dir < 2; ++dir) {
            std::size_t k = 0;
            while (next(line.back(), k)) {
                used[k] = true;
                // The segment may be stored either way round: the end that is not the joint is the
                // one added.
                const bool forward = KeyOf(segs[k].first) == KeyOf(line.back());
                line.push_back(forward ? segs[k].second : segs[k].first);
            }
            if (dir == 0)
                std::reverse(line.begin(), line.end());
        }
        out.push_back(std::move(line));
    }
}

// Cuts each upward triangle to low <= z <= high and appends what is left as its own closed plan
// ring, without merging neighbours. Two cuts leave at most five corners. A band whose low lies
// above its high yields nothing.
void ContourBand(const std::vector<ContourTriangle>& tris, double low, double high,
                 std::vector<std::vector<API_Coord>>& out)
{
    for (const ContourTriangle& t : tris) {
        if (!Upward(t))
            continue;
        std::vector<API_Coord3D> poly = ClipZ({t.a, t.b, t.c}, low, true);
        if (poly.size() >= 3)
            poly = ClipZ(poly, high, false);
        if (poly.size() < 3)
            continue;
        std::vector<API_Coord> ring;
        for (const API_Coord3D& p : poly)
            ring.push_back({p.x, p.y});
        ring.push_back(ring.front());
        out.push_back(std::move(ring));
    }
}

// Draws the coloured bands first and the contour lines after them. Each reason for drawing nothing
// that comes from bad data is journalled; switched-off lines return silently.
void ContourLinesDrawing(const API_Element& element, PrimBuilder& out)
{
    Params par;
    if (!ReadParams(element.header.guid, par)) {
        Record(kService, "the object's parameters cannot be read: nothing drawn");
        return;
    }
    const std::string macro = par.texts.count("macro_name") ? par.texts.at("macro_name") : std::string();
    if (macro.empty()) {
        Record(kService, "no macro part named: nothing drawn");
        return;
    }
    std::vector<ContourTriangle> tris;
    if (!MacroTriangles(macro, tris) || tris.empty()) {
        Record(kService, "the macro part \"" + macro + "\" has no saved triangles: nothing drawn");
        return;
    }
    // The object's frame: turned by its angle about its position.
    const API_ObjectType& o = element.object();
    const double ca = std::cos(o.angle), sa = std::sin(o.angle);
    // Turns first, then shifts: with a quarter turn and position (10,0), the point (1,0) lands on
    // (10,1). Only plan coordinates change, so the cutting above works in the object's own
    // heights.
    auto frame = [&](std::vector<API_Coord>& pts) {
        for (API_Coord& p : pts)
            p = {o.pos.x + ca * p.x - sa * p.y, o.pos.y + sa * p.x + ca * p.y};
    };
    const Int16 savedPen = out.head.pen;

    const double gradient = par.Number("gradiente");
    if (gradient != 0) {
        // Two to four heights bound one to three bands, each taking the colour of its lower bound.
        // Heights 0, 5, 10 give 0 to 5 in colore_1 and 5 to 10 in colore_2. The second middle
        // height counts only when the first is in use.
        std::vector<double> levels{par.Number("quota_min_depth")};
        if (par.Number("usa_quota_media") != 0) {
            levels.push_back(par.Number("quota_media"));
            if (par.Number("usa_quota_media_2") != 0)
                levels.push_back(par.Number("quota_media_2"));
        }
        levels.push_back(par.Number("quota_max_depth"));
        const char* colours[] = {"colore_1", "colore_2", "colore_3", "colore_4"};
        for (std::size_t k = 0; k + 1 < levels.size() && k < 4; ++k) {
            std::vector<std::vector<API_Coord>> band;
            ContourBand(tris, levels[k], levels[k + 1], band);
            for (auto& ring : band) {
                frame(ring);
                out.Poly({ring}, {}, 0, Int16(par.Number(colours[k])), 0);
            }
        }
    }

    if (par.Number("flag_2d") == 0 || par.Number("contour_line") == 0)
        return;
    const double step = par.Number("passo");
    const double low = par.Number("quota_minima"), high = par.Number("quota_massima");
    // Written as a negation so that a step that is not a number is refused too.
    if (!(step > 0) || !std::isfinite(low) || !std::isfinite(high)) {
        Record(kService, "no positive interval: no contour lines drawn");
        return;
    }
    // Tested as a double before the loop starts: a step of 0.001 over a range of 200 would mean
    // 200000 levels and is refused.
    if ((high - low) / step > double(kMaxLevels)) {
        Record(kService, "more contour levels than the stand-in draws: no contour lines drawn");
        return;
    }
    const bool mainLines = par.Number("main_secondary") != 0;
    const std::int64_t period = std::llround(par.Number("passo_main"));
    // Each level is computed afresh from k, so rounding errors do not add up. The small allowance
    // keeps the top level: 3 * 0.1 comes out slightly above 0.3 and would otherwise be lost.
    for (std::int64_t k = 0; low + double(k) * step <= high + 1e-12; ++k) {
        const double level = low + double(k) * step;
        std::vector<std::vector<API_Coord>> lines;
        ContourPolylines(tris, level, lines);
        // Main lines are counted from the lowest level, not from height 0: with a period of 5, k =
        // 0, 5, 10 are main. A period that rounds to 0 gives no main lines and must not reach the
        // remainder.
        const bool main = mainLines && period > 0 && k % period == 0;
        out.head.pen = Int16(par.Number(main ? "penna_1" : "penna_2"));
        for (auto& line : lines) {
            frame(line);
            out.PLine(line);
        }
    }
    // The loop overwrote the builder's pen. The returns above need no such step, as they leave
    // before the first change.
    out.head.pen = savedPen;
}

}  // namespace kvhost
