// The DXF reader: group-code pairs, layers, entities, thinning and matching of vertices.
#include "DXFFile.h"

#include "ImportLines.h"
#include "QM_Geometry.h"

#include "KvInput/LineReader.h"
#include "KvInput/Utf8.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Progress steps while reading: one every this many pairs.
constexpr std::size_t kPairsPerStep = 4096;

// The same six names have a branch in ReadEntities. A name added only here would list its layers
// for the user but import nothing from them.
bool IsEntityName(std::string const& row)
{
    return row == "POINT" || row == "LINE" || row == "POLYLINE" || row == "LWPOLYLINE" || row == "SPLINE" ||
           row == "3DFACE";
}

// Old drawings put a tab before a value; blanks and tabs around a row are no part of it.
void TrimBlanks(std::string& row)
{
    std::size_t b = 0, e = row.size();
    while (b < e && (row[b] == ' ' || row[b] == '\t'))
        ++b;
    while (e > b && (row[e - 1] == ' ' || row[e - 1] == '\t'))
        --e;
    row = row.substr(b, e - b);
}

// Takes the row only as a whole: "12a" and "12.0" fail, as does an empty row. from_chars knows no
// leading '+', so it is stepped over first. The bounds are those of int because long has 32 bits
// on some platforms. On failure `value` keeps what it had.
bool ParseLong(std::string const& row, long& value)
{
    char const* b = row.data();
    char const* e = b + row.size();
    if (b != e && *b == '+')
        ++b;
    long long v = 0;
    const auto r = std::from_chars(b, e, v);
    if (b == e || r.ec != std::errc() || r.ptr != e || v < INT_MIN || v > INT_MAX)
        return false;
    value = long(v);
    return true;
}

// As ParseLong, for decimals, and independent of the locale's decimal sign. from_chars also reads
// "inf" and "nan"; the finite test refuses them, so no such coordinate reaches the extent or the
// grids.
bool ParseDouble(std::string const& row, double& value)
{
    char const* b = row.data();
    char const* e = b + row.size();
    if (b != e && *b == '+')
        ++b;
    double v = 0;
    const auto r = std::from_chars(b, e, v);
    if (b == e || r.ec != std::errc() || r.ptr != e || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

enum class Kind { Text, Double, Long };

// Decides which value field of a pair is filled: 10 gives Double, 70 gives Long, 8 gives Text. A
// code outside these ranges counts as Text and its row is not checked, so a reader that wants a
// number from a new code must have it covered here first.
Kind KindOf(long code)
{
    if ((code >= 10 && code <= 59) || (code >= 140 && code <= 147) || (code >= 210 && code <= 239))
        return Kind::Double;
    if ((code >= 60 && code <= 79) || (code >= 90 && code <= 99) || (code >= 170 && code <= 175) ||
        (code >= 280 && code <= 289))
        return Kind::Long;
    return Kind::Text;
}

// Squared and without heights: callers compare it with a squared limit, which spares the root.
double PlanDistance2(double ax, double ay, double bx, double by)
{
    return (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
}

}  // namespace

DXFFileCls::DXFFileCls() = default;

DXFFileCls::~DXFFileCls() = default;

QM_String DXFFileCls::LayerName(std::string const& bytes)
{
    // \U+XXXX stands for a character the drawing's code page lacks.
    std::string text;
    // Decided once for the whole name: if its bytes are valid UTF-8 they are copied as they are,
    // otherwise each byte from 0x80 up is taken as the character of that number and encoded.
    const bool utf8 = kvinput::FirstInvalidUtf8(bytes.data(), bytes.size()) == bytes.size();
    // Three lengths are enough, since four hex digits end at 0xFFFF. Example: 0xE9 becomes 0xC3
    // 0xA9.
    auto append = [&](unsigned c) {
        if (c < 0x80) {
            text += char(c);
        } else if (c < 0x800) {
            text += char(0xC0 | (c >> 6));
            text += char(0x80 | (c & 0x3F));
        } else {
            text += char(0xE0 | (c >> 12));
            text += char(0x80 | ((c >> 6) & 0x3F));
            text += char(0x80 | (c & 0x3F));
        }
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        unsigned c = (unsigned char)bytes[i];
        if (c == '\\' && i + 7 <= bytes.size() && bytes.compare(i, 3, "\\U+") == 0) {
            unsigned v = 0;
            const auto r = std::from_chars(bytes.data() + i + 3, bytes.data() + i + 7, v, 16);
            // All four digits must be read. Control characters and surrogate halves, which UTF-8
            // cannot hold, are refused; the escape then stays in the name as plain text.
            if (r.ec == std::errc() && r.ptr == bytes.data() + i + 7 && v >= 0x20 && !(v >= 0xD800 && v < 0xE000)) {
                append(v);
                // Six here and one from the loop step over the seven characters of the escape.
                i += 6;
                continue;
            }
        }
        if (utf8 || c < 0x80)
            text += char(c);
        else
            append(c);
    }
    return QM_String(text.c_str(), unsigned(text.size()), QM_String::UTF8);
}

// The index returned is what points and constraints keep as their layer, so the order of `layers`
// must not change once ReadChosen has run. Names that differ only in case are one layer, the first
// one stored.
long DXFFileCls::FindLayer(QM_String const& name) const
{
    for (std::size_t i = 0; i < layers.size(); ++i) {
        QM_String const& n = layers[i].name;
        if (n.length == name.length && QM_String::CompareIgnoreCase(n, 0, name, 0, n.length) == 0)
            return long(i);
    }
    return -1;
}

// Returns 0 when the drawing can be imported, 8 when its rows are broken or cut short, and 34 when
// it is readable but has nothing to import; `why` then tells the reason. On success the pairs stay
// in `pairs_`, so that ReadChosen can go through them again without the file.
short DXFFileCls::ReadPairsAndLayers(std::string const& bytes, kvinput::Failure& why)
{
    pairs_.clear();
    layers.clear();
    ClearRead();
    why = kvinput::Failure();
    std::vector<std::string> rows;
    if (!kvinput::SplitLines(bytes.data(), bytes.size(), {kDXFMaxRowBytes, kDXFMaxRows}, kvinput::Encoding::Bytes,
                             rows, why))
        return 8;
    // Empty rows after the last pair are no pair.
    std::size_t n = rows.size();
    // Trimmed before the empty rows at the end are dropped, so that rows of blanks alone count as
    // empty too.
    for (auto& r : rows)
        TrimBlanks(r);
    while (n > 0 && rows[n - 1].empty())
        --n;
    pairs_.reserve(n / 2);
    for (std::size_t i = 0; i < n; i += 2) {
        DXFPair p;
        p.line = i + 1;
        why.line = i + 1;
        if (!ParseLong(rows[i], p.code)) {
            why.message = "a group code row holds no whole number";
            pairs_.clear();
            return 8;
        }
        if (i + 1 >= n) {
            why.message = "the file ends after a group code, before its value";
            pairs_.clear();
            return 8;
        }
        // The row can be moved out because `rows` is not read again after this loop.
        p.row = std::move(rows[i + 1]);
        const Kind kind = KindOf(p.code);
        const bool ok = kind == Kind::Text || (kind == Kind::Double ? ParseDouble(p.row, p.valueDouble)
                                                                   : ParseLong(p.row, p.valueLong));
        if (!ok) {
            why.line = i + 2;
            why.message = "the value of group code " + std::to_string(p.code) + " is no number";
            pairs_.clear();
            return 8;
        }
        const bool end = p.code == 0 && p.row == "EOF";
        pairs_.push_back(std::move(p));
        // What follows the end of the drawing is no part of it.
        if (end)
            break;
    }
    // The loop left the last pair's line in `why`; a success must not carry it.
    why = kvinput::Failure();
    next_ = 0;
    if (!FindSection("ENTITIES")) {
        why.message = "the drawing has no entity section";
        return 34;
    }
    // Leaves the cursor either on the ENDSEC pair or past the last pair. The test that follows
    // tells the two apart, so nothing may read on in between.
    LayersLoad();
    if (AtEnd()) {
        // A drawing cut short: what it holds of its last entity may be only a part of it.
        why.line = pairs_.empty() ? 0 : pairs_.back().line;
        why.message = "the file ends inside the entity section, before its ENDSEC";
        layers.clear();
        pairs_.clear();
        return 8;
    }
    if (layers.empty()) {
        why.message = "the drawing's entity section holds no point, line, polyline, spline or face";
        return 34;
    }
    return 0;
}

// Empties the results but keeps `pairs_` and `layers`, so a reading can be repeated with other
// choices. The grid of kept points is made from the present `distance`: a change to it counts only
// after the next call.
void DXFFileCls::ClearRead()
{
    points.clear();
    constraintPoints.clear();
    constraints.clear();
    keptPoints_ = ImportPointGrid(std::fabs(distance));
    constraintGrid_.Clear();
    constraintTree_.Clear();
    groupCounter = 0;
    read = 0;
    imported = 0;
    extent.Empty();
}

// Needs the pairs and layers of ReadPairsAndLayers, with the layers' choices already made. It
// clears and rewinds first, so it may be called again. The cut comes last because a line touching
// a point may stand after that point in the file.
void DXFFileCls::ReadChosen()
{
    ClearRead();
    next_ = 0;
    // Vertices and constraints mostly come one to a first coordinate (code 10) of an entity
    // other than a POINT: room for that many at once spares most of the lists' and indexes'
    // growing.
    std::size_t coordinates = 0;
    // Holds whether the latest code 0 pair began a POINT. Pairs of other sections are counted too;
    // the number only reserves room, so too large a count changes no result.
    bool inPoint = false;
    for (DXFPair const& p : pairs_) {
        if (p.code == 0)
            inPoint = p.row == "POINT";
        else if (p.code == 10 && !inPoint)
            ++coordinates;
    }
    constraintPoints.reserve(coordinates);
    constraints.reserve(coordinates);
    constraintGrid_.Reserve(coordinates);
    constraintTree_.Reserve(coordinates);
    if (FindSection("ENTITIES"))
        ReadEntities();
    CutPointsOfConstraints();
}

// The one step of the cursor: `pair` is the current pair, `next_` the one after it. Past the end
// `pair` is blank and `next_` is size + 1, which differs from the size it has while the last pair
// is current. The pair is copied, not moved, since a later pass reads it again.
bool DXFFileCls::ReadInfo()
{
    if (next_ >= pairs_.size()) {
        pair = DXFPair();
        next_ = pairs_.size() + 1;
        return false;
    }
    pair = pairs_[next_++];
    if (++steps_ % kPairsPerStep == 0 && progress)
        progress->Step();
    return true;
}

// Called once the section is found, so only pairs from there on count and the steps stay within
// the maximum. With 10000 pairs the maximum is 10000 / 4096 + 1 = 3, and at most 2 steps come.
void DXFFileCls::StartPhase()
{
    steps_ = 0;
    if (progress)
        progress->Phase(ImportText(4), int(pairs_.size() / kPairsPerStep + 1));
}

// Searches from the cursor onwards, so callers that want the whole drawing set `next_` to 0 first.
// On success `pair` is the section's name, and the caller must read once more to reach its first
// content.
bool DXFFileCls::FindSection(char const* name)
{
    bool more = ReadInfo();
    while (more) {
        if (pair.code == 0 && pair.row == "SECTION") {
            more = ReadInfo();
            if (more && pair.code == 2 && pair.row == name)
                return true;
            // The pair just read is tested again without reading on, as it may itself begin a
            // section.
            continue;
        }
        more = ReadInfo();
    }
    return false;
}

void DXFFileCls::LayersLoad()
{
    StartPhase();
    ReadInfo();
    while (!AtEnd() && !(pair.code == 0 && pair.row == "ENDSEC")) {
        if (pair.code == 0 && IsEntityName(pair.row)) {
            // Stops on the next code 0 pair, which the outer loop then tests without reading on;
            // another ReadInfo here would skip an entity.
            while (ReadInfo() && pair.code != 0) {
                if (pair.code != 8)
                    continue;
                const QM_String name = LayerName(pair.row);
                if (FindLayer(name) < 0)
                    layers.emplace_back(name, false, false);
            }
        } else {
            ReadInfo();
        }
    }
}

// Each reader called here starts on its entity's code 0 pair and must return on a later code 0
// pair or at the end. The loop relies on this and does not advance after a reader. Entities
// without a branch are passed over pair by pair.
void DXFFileCls::ReadEntities()
{
    StartPhase();
    ReadInfo();
    while (!AtEnd() && !(pair.code == 0 && pair.row == "ENDSEC")) {
        if (pair.code != 0) {
            ReadInfo();
            continue;
        }
        // Refers to the current pair's row, which changes as soon as a reader advances; it must
        // not be used after the branch taken.
        std::string const& r = pair.row;
        if (r == "POINT")
            ReadPoint();
        else if (r == "LINE")
            ReadLine();
        else if (r == "POLYLINE")
            ReadPolyline();
        else if (r == "LWPOLYLINE")
            ReadLWPolyline();
        else if (r == "SPLINE")
            ReadSpline();
        else if (r == "3DFACE")
            Read3DFace();
        else
            ReadInfo();
    }
}

// Reads an entity's pairs up to the next code 0 and hands them to `take`, except the layer and,
// with `visibility`, code 60. Returns the layer's index, or -1 when the entity names no known
// layer, its layer is not chosen, or it is invisible. `take` has run by then, as the layer may
// come after the coordinates, so callers must check the result before they count or store.
template <class Take>
long DXFFileCls::ReadEntity(bool visibility, Take&& take)
{
    long layer = -1;
    bool invisible = false;
    while (ReadInfo() && pair.code != 0) {
        if (pair.code == 8)
            layer = FindLayer(LayerName(pair.row));
        else if (pair.code == 60 && visibility)
            invisible = pair.valueLong != 0;
        else
            take(pair);
    }
    if (layer < 0 || !layers[std::size_t(layer)].import || invisible)
        return -1;
    return layer;
}

void DXFFileCls::ReadPoint()
{
    DXFFilePoint p;
    bool hasX = false, hasY = false;
    const long layer = ReadEntity(true, [&](DXFPair const& q) {
        if (q.code == 10) { p.x = Unit(q.valueDouble); hasX = true; }
        else if (q.code == 20) { p.y = Unit(q.valueDouble); hasY = true; }
        else if (q.code == 30) p.z = Unit(q.valueDouble);
    });
    if (layer < 0 || !hasX || !hasY)
        return;
    ++read;
    // With a distance of 0.1 the limit is 0.01: a point 0.06 away in both x and y gives 0.0072 and
    // is dropped. The first point in the file wins, and a dropped one still counts as read. A
    // distance of 0 drops nothing.
    const double limit = distance * distance;
    if (limit > 0 && keptPoints_.Any(p.x, p.y, [&](std::size_t k) {
            return PlanDistance2(points[k].x, points[k].y, p.x, p.y) < limit;
        }))
        return;
    p.layer = layer;
    // The grid holds indexes into `points`, so the point must be added before the push_back, while
    // size() is still its own index.
    keptPoints_.Add(p.x, p.y, points.size());
    points.push_back(p);
    extent.Take(p.x, p.y);
    ++imported;
}

// May move `p` onto a vertex stored earlier; callers must build their constraints from `p` as it
// is afterwards. Only a new vertex counts as imported.
void DXFFileCls::StoreVertex(DXFFilePoint& p)
{
    bool stored = false;
    StoreConstraintCo(p, stored);
    if (stored)
        ++imported;
}

void DXFFileCls::ReadLine()
{
    DXFFilePoint a, b;
    // One bit for each plan coordinate: 1 + 2 + 4 + 8 = 15 means both ends are complete. Heights
    // may be missing and then keep their default.
    int given = 0;
    const long layer = ReadEntity(true, [&](DXFPair const& q) {
        switch (q.code) {
        case 10: a.x = Unit(q.valueDouble); given |= 1; break;
        case 20: a.y = Unit(q.valueDouble); given |= 2; break;
        case 30: a.z = Unit(q.valueDouble); break;
        case 11: b.x = Unit(q.valueDouble); given |= 4; break;
        case 21: b.y = Unit(q.valueDouble); given |= 8; break;
        case 31: b.z = Unit(q.valueDouble); break;
        default: break;
        }
    });
    if (layer < 0 || given != 15)
        return;
    a.layer = b.layer = layer;
    const double limit = nodeDistance * nodeDistance;
    // A line shorter than the node distance becomes a single vertex, without a group or a
    // constraint, and counts as one read.
    if (PlanDistance2(a.x, a.y, b.x, b.y) < limit) {
        ++read;
        StoreVertex(a);
        return;
    }
    if (grouping)
        a.group = b.group = ++groupCounter;
    ++read;
    StoreVertex(a);
    // Measured again because StoreVertex may have moved `a` onto a stored vertex, and so closer to
    // `b`.
    if (PlanDistance2(a.x, a.y, b.x, b.y) < limit)
        return;
    ++read;
    StoreVertex(b);
    if (layers[std::size_t(layer)].asConstraints) {
        bool stored = false;
        StoreConstraint({a.x, a.y, a.z, b.x, b.y, b.z, layer, b.group}, stored);
    }
}

void DXFFileCls::ReadPolyline()
{
    double elevation = 0;
    long flags = 0;
    const long layer = ReadEntity(true, [&](DXFPair const& q) {
        if (q.code == 30) elevation = Unit(q.valueDouble);
        else if (q.code == 70) flags = q.valueLong;
    });
    // The VERTEX entities of a polyline left out here are still ahead; ReadEntities has no branch
    // for them and passes over them.
    if (layer < 0)
        return;
    // A polyface mesh keeps its vertices' heights as a 3D polyline does.
    const bool threeD = (flags & (8 | 16 | 64)) != 0;
    std::vector<API_Coord3D> vertices;
    ReadPolylineVtxs(threeD, elevation, vertices);
    StoreVtxs(vertices, layer, (flags & (1 | 32)) != 0, layers[std::size_t(layer)].asConstraints);
}

// Expects the cursor on the first VERTEX, where the polyline's own pairs ended. Vertices take the
// layer of the polyline, not their own, and a missing coordinate stays 0. Pairs after SEQEND are
// left to ReadEntities to skip.
void DXFFileCls::ReadPolylineVtxs(bool threeD, double elevation, std::vector<API_Coord3D>& vertices)
{
    while (pair.code == 0 && pair.row == "VERTEX") {
        API_Coord3D v{0, 0, 0};
        long flags = 0;
        while (ReadInfo() && pair.code != 0) {
            if (pair.code == 10) v.x = Unit(pair.valueDouble);
            else if (pair.code == 20) v.y = Unit(pair.valueDouble);
            else if (pair.code == 30) v.z = Unit(pair.valueDouble);
            else if (pair.code == 70) flags = pair.valueLong;
        }
        if (!threeD)
            v.z = elevation;
        // Face records of a polyface mesh and the control frame of a fitted spline are no vertices.
        const bool faceRecord = (flags & 128) != 0 && (flags & 64) == 0;
        // Flags of 128 leave the vertex out, 192 (128 + 64) keep it, and 16 leaves it out in
        // either case.
        if (!faceRecord && (flags & 16) == 0)
            vertices.push_back(v);
    }
    if (pair.code == 0 && pair.row == "SEQEND")
        ReadInfo();
}

namespace {

// x and y values counted apart, each filling the next vertex; the list is cut to the
// smaller count at the end.
struct VertexFill {
    std::vector<API_Coord3D> v;
    std::size_t nx = 0, ny = 0, nz = 0;

    // `n` is one of the counters and never exceeds the list's size. For x, y, x, y the first x
    // adds a vertex, the first y fills that same one, and the second x adds the next.
    void Put(std::size_t& n, double value, double API_Coord3D::*field)
    {
        if (n == v.size())
            v.push_back({0, 0, 0});
        v[n++].*field = value;
    }
    // Three x values and two y values leave two vertices. Heights do not count here: a vertex
    // without one has z = 0.
    void Finish() { v.resize(std::min(nx, ny)); }
};

}  // namespace

void DXFFileCls::ReadLWPolyline()
{
    VertexFill f;
    double elevation = 0;
    long flags = 0;
    // Without an extrusion in the file the line lies in the plan. These three are a direction and
    // so, unlike the coordinates, do not go through Unit.
    double ex = 0, ey = 0, ez = 1;
    const long layer = ReadEntity(true, [&](DXFPair const& q) {
        switch (q.code) {
        case 10: f.Put(f.nx, Unit(q.valueDouble), &API_Coord3D::x); break;
        case 20: f.Put(f.ny, Unit(q.valueDouble), &API_Coord3D::y); break;
        case 38: elevation = Unit(q.valueDouble); break;
        case 70: flags = q.valueLong; break;
        case 210: ex = q.valueDouble; break;
        case 220: ey = q.valueDouble; break;
        case 230: ez = q.valueDouble; break;
        default: break;
        }
    });
    if (layer < 0)
        return;
    f.Finish();
    const bool closed = (flags & (1 | 32)) != 0;
    // Drawn in another plane than the plan's: read, but not placed.
    if (!(ez > 0 && std::fabs(ex) <= kDXFPlanExtrusion * ez && std::fabs(ey) <= kDXFPlanExtrusion * ez)) {
        // Counts the closing vertex as StoreVtxs would: a closed line of 4 vertices adds 5 to
        // `read` and nothing to `imported`.
        read += std::int64_t(f.v.size() + (closed && !f.v.empty() ? 1 : 0));
        return;
    }
    // Set only now, since the elevation may come after some of the vertices.
    for (auto& v : f.v)
        v.z = elevation;
    StoreVtxs(f.v, layer, closed, layers[std::size_t(layer)].asConstraints);
}

// The points of codes 10, 20 and 30 are joined by straight pieces as if they were a polyline's
// vertices; no curve is computed between them.
void DXFFileCls::ReadSpline()
{
    VertexFill f;
    long flags = 0;
    const long layer = ReadEntity(true, [&](DXFPair const& q) {
        switch (q.code) {
        case 10: f.Put(f.nx, Unit(q.valueDouble), &API_Coord3D::x); break;
        case 20: f.Put(f.ny, Unit(q.valueDouble), &API_Coord3D::y); break;
        case 30: f.Put(f.nz, Unit(q.valueDouble), &API_Coord3D::z); break;
        case 70: flags = q.valueLong; break;
        default: break;
        }
    });
    if (layer < 0)
        return;
    f.Finish();
    StoreVtxs(f.v, layer, (flags & (1 | 32)) != 0, layers[std::size_t(layer)].asConstraints);
}

void DXFFileCls::Read3DFace()
{
    DXFFilePoint c[4];
    int given = 0;
    // Without `visibility`, code 60 does not hide a face; it goes to the lambda, which ignores it.
    const long layer = ReadEntity(false, [&](DXFPair const& q) {
        // The last digit is the corner and the tens digit the axis. Code 23 gives k = 3 and axis =
        // 2, the y of the fourth corner, and sets bit 1 * 4 + 3 = 7. All twelve bits make 0xFFF,
        // so a face with a missing coordinate is left out.
        const long k = q.code % 10;
        const long axis = q.code / 10;
        if (k > 3 || axis < 1 || axis > 3 || q.code > 33)
            return;
        double& field = axis == 1 ? c[k].x : axis == 2 ? c[k].y : c[k].z;
        field = Unit(q.valueDouble);
        given |= 1 << ((axis - 1) * 4 + k);
    });
    if (layer < 0 || given != 0xFFF)
        return;
    // A triangle is written with its third corner repeated as the fourth. It still counts as four
    // read, but only three corners are stored.
    const bool triangle = std::fabs(c[2].x - c[3].x) < kDXFSameCorner && std::fabs(c[2].y - c[3].y) < kDXFSameCorner &&
                          std::fabs(c[2].z - c[3].z) < kDXFSameCorner;
    read += 4;
    const long group = grouping ? ++groupCounter : 0;
    const int n = triangle ? 3 : 4;
    for (int k = 0; k < n; ++k) {
        c[k].layer = layer;
        c[k].group = group;
        StoreVertex(c[k]);
    }
    if (!layers[std::size_t(layer)].asConstraints)
        return;
    for (int k = 0; k < n; ++k) {
        DXFFilePoint const& a = c[k];
        // The remainder leads the last edge back to the first corner: a triangle has the edges
        // 0-1, 1-2 and 2-0. The corners have been through StoreVertex, so edges join stored
        // vertices.
        DXFFilePoint const& b = c[(k + 1) % n];
        bool stored = false;
        StoreConstraint({a.x, a.y, a.z, b.x, b.y, b.z, layer, group}, stored);
    }
}

// `degenerate` tells that one vertex is all that is left, either after the thinning or because a
// closed line shrank to two vertices nearer than the node distance. Expects a list that is not
// empty.
std::size_t DXFFileCls::FilterPolyline(std::vector<API_Coord3D>& v, bool closed, bool& degenerate) const
{
    degenerate = false;
    // Thinned from the start as the shapefile import does, so a line keeps its extent.
    ImportThinLine(v, nodeDistance);
    if (v.size() == 1) {
        degenerate = true;
    } else if (closed && v.size() == 2 && PlanDistance2(v[0].x, v[0].y, v[1].x, v[1].y) < nodeDistance * nodeDistance) {
        degenerate = true;
        v.pop_back();
    }
    return v.size();
}

// Stores a vertex list as grouped vertices and, if asked, the constraints between neighbours; `v`
// is changed on the way. A closed triangle gets its first vertex again at the end, so it counts 4
// read, and if nothing is thinned or matched it gives 3 vertices and 3 constraints.
void DXFFileCls::StoreVtxs(std::vector<API_Coord3D>& v, long layer, bool closed, bool asConstraints)
{
    if (v.empty())
        return;
    if (closed)
        v.push_back(v.front());
    read += std::int64_t(v.size());
    bool degenerate = false;
    FilterPolyline(v, closed, degenerate);
    if (degenerate || v.size() == 1) {
        DXFFilePoint p{v[0].x, v[0].y, v[0].z, layer, 0};
        StoreVertex(p);
        return;
    }
    const long group = grouping ? ++groupCounter : 0;
    // The last vertex of a closed line is the first one again, so it is not stored a second time.
    const std::size_t own = closed ? v.size() - 1 : v.size();
    for (std::size_t i = 0; i < own; ++i) {
        DXFFilePoint p{v[i].x, v[i].y, v[i].z, layer, group};
        StoreVertex(p);
        // Takes over the place of a matched vertex, so that the constraints below end exactly on
        // stored vertices. The closing vertex is copied from the first afterwards for the same
        // reason.
        v[i] = {p.x, p.y, p.z};
    }
    if (closed)
        v.back() = v.front();
    if (!asConstraints || v.size() < 2)
        return;
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        bool stored = false;
        StoreConstraint({v[i].x, v[i].y, v[i].z, v[i + 1].x, v[i + 1].y, v[i + 1].z, layer, group}, stored);
    }
}

long DXFFileCls::FindConstraintPoint(double x, double y) const
{
    // Starts as "none found" and falls to the smallest matching index, so the result does not
    // depend on the order in which the grid offers its candidates. The tolerance holds for x and y
    // apart, and the height is not compared.
    std::size_t first = constraintPoints.size();
    constraintGrid_.ForNear(x, y, [&](std::size_t k) {
        DXFFilePoint const& c = constraintPoints[k];
        if (k < first && std::fabs(c.x - x) < kDXFSamePoint && std::fabs(c.y - y) < kDXFSamePoint)
            first = k;
    });
    return first < constraintPoints.size() ? long(first) : -1;
}

// Either stores `p` as a new vertex or moves it onto the one already there, height included: the
// first height in the file wins.
void DXFFileCls::StoreConstraintCo(DXFFilePoint& p, bool& stored)
{
    // The first stored point within reach, as a search through the list in order finds it.
    if (const long found = FindConstraintPoint(p.x, p.y); found >= 0) {
        DXFFilePoint& c = constraintPoints[std::size_t(found)];
        {
            stored = false;
            p.x = c.x;
            p.y = c.y;
            p.z = c.z;
            if (p.group != 0 && grouping && c.group != p.group) {
                // The entity joins the group it touches; a lone vertex of group 0 joins it alone.
                const long from = c.group;
                if (from == 0) {
                    c.group = p.group;
                } else {
                    // Points and constraints both carry the group, so both lists are renamed. If
                    // an entity of group 3 touches one of group 1 and then one of group 2, all
                    // three end in group 3.
                    for (auto& q : constraintPoints)
                        if (q.group == from)
                            q.group = p.group;
                    for (auto& s : constraints)
                        if (s.group == from)
                            s.group = p.group;
                }
            }
            return;
        }
    }
    stored = true;
    // Added before the push_back, so that size() is the index the vertex is about to get.
    constraintGrid_.Add(p.x, p.y, constraintPoints.size());
    constraintPoints.push_back(p);
    extent.Take(p.x, p.y);
}

// Keeps the constraints free of repeats and of segments that IntersectNoExt reports as meeting;
// the one stored first stays and the new one is dropped whole. Its end vertices were stored before
// and remain. Constraints do not count in `imported`.
void DXFFileCls::StoreConstraint(DXFFileConstraint const& s, bool& stored)
{
    QM_Segment2D seg;
    seg.beg = {s.x1, s.y1};
    seg.end = {s.x2, s.y2};
    auto same = [](double ax, double ay, double bx, double by) {
        return std::fabs(ax - bx) < kDXFSamePoint && std::fabs(ay - by) < kDXFSamePoint;
    };
    // Only a stored segment whose box meets this one's can cross it or be the same.
    bool dropped = false;
    constraintTree_.Meeting(s.x1, s.y1, s.x2, s.y2, kDXFSamePoint, meeting_);
    for (std::size_t k : meeting_) {
        DXFFileConstraint const& c = constraints[k];
        // An edge two faces share, or a line drawn twice, is one constraint.
        if ((same(s.x1, s.y1, c.x1, c.y1) && same(s.x2, s.y2, c.x2, c.y2)) ||
            (same(s.x1, s.y1, c.x2, c.y2) && same(s.x2, s.y2, c.x1, c.y1))) {
            dropped = true;
            break;
        }
        QM_Segment2D other;
        other.beg = {c.x1, c.y1};
        other.end = {c.x2, c.y2};
        API_Coord at;
        // The assignment is meant: `dropped` carries the last answer out of the loop, and is false
        // when no candidate met the segment.
        if ((dropped = seg.IntersectNoExt(other, at)))
            break;
    }
    if (dropped) {
        stored = false;
        return;
    }
    constraintTree_.Add(s.x1, s.y1, s.x2, s.y2, constraints.size());
    constraints.push_back(s);
    stored = true;
    extent.Take(s.x1, s.y1);
    extent.Take(s.x2, s.y2);
}

// A point lying on a constraint vertex would be the same place twice, so it is marked with group
// -1. It stays in `points`, which keeps the indexes in `keptPoints_` valid; whoever uses the list
// must skip the marked ones.
void DXFFileCls::CutPointsOfConstraints()
{
    if (progress)
        progress->Phase(ImportText(4), int(points.size()));
    for (auto& p : points) {
        if (progress)
            progress->Step();
        if (FindConstraintPoint(p.x, p.y) >= 0) {
            p.group = -1;
            // ReadPoint had counted it. A point on the end of a separate line gives 1 + 2 - 1 = 2
            // imported.
            --imported;
        }
    }
}
