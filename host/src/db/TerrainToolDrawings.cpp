// The stand-in drawings of the slope-range and marker parts, from the objects' parameters.
#include "TerrainToolDrawings.h"

#include "API/AddPar.h"
#include "API/Elements.h"
#include "Session.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace kvhost {

namespace {

// Turns the stored parameters of three kinds of object into 2D polygons and texts. Each drawing
// function first has ReadParams copy the element's parameters into a local Params, then looks
// values up by name and adds primitives to the caller's PrimBuilder. When the parameters or a
// required array cannot be had, it records a message under this service name and draws nothing. No
// state is kept between calls.
const char* const kService = "TerrainTools";
// Array cells read from one parameter at most.
constexpr std::size_t kMaxCells = 50000000;

struct Array {
    Int32 rows = 0, columns = 0;
    std::vector<double> numbers;     // row by row
    std::vector<std::string> texts;  // row by row
    // Gives 0 for a cell outside the numbers actually read, so callers may index an array that
    // came up short or holds texts.
    double At(Int32 r, Int32 c) const
    {
        const std::size_t k = std::size_t(r) * std::size_t(columns) + std::size_t(c);
        return r >= 0 && c >= 0 && c < columns && k < numbers.size() ? numbers[k] : 0.0;
    }
};

struct Params {
    std::map<std::string, double> numbers;
    std::map<std::string, std::string> texts;
    std::map<std::string, Array> arrays;

    // A missing name yields the fallback, so a caller cannot tell it from a stored value equal to
    // the fallback.
    double Number(const std::string& name, double fallback = 0) const
    {
        auto it = numbers.find(name);
        return it == numbers.end() ? fallback : it->second;
    }
    // The pointer refers into this Params and is valid only as long as it lives; null means no
    // array of that name.
    const Array* Find(const std::string& name) const
    {
        auto it = arrays.find(name);
        return it == arrays.end() ? nullptr : &it->second;
    }
};

std::string Utf8(const GS::UniChar* units, std::size_t n) { return GS::UniString(units, GS::USize(n)).ToUTF8(); }

// Fills either texts or numbers, depending on the type. The dimensions are set before the checks,
// so an array may have rows and columns but no cells.
void ReadArray(const API_AddParType& p, Array& a)
{
    a.rows = p.dim1;
    a.columns = p.dim2;
    if (p.dim1 < 1 || p.dim2 < 1 || !p.value.array)
        return;
    const std::size_t cells = std::size_t(p.dim1) * std::size_t(p.dim2);
    if (cells > kMaxCells)
        return;
    const std::size_t bytes = std::size_t(BMGetHandleSize(p.value.array));
    if (p.typeID == APIParT_CString) {
        const GS::UniChar* u = reinterpret_cast<const GS::UniChar*>(*p.value.array);
        const std::size_t n = bytes / sizeof(GS::UniChar);
        std::size_t at = 0;
        // Texts lie back to back, each ended by a zero unit. With the five units A 0 B C 0, the
        // first pass takes "A" and moves to 2, the second takes "BC" and moves to 5, which ends
        // the loop. An empty text still takes its place, keeping later indices aligned.
        while (a.texts.size() < cells && at < n) {
            std::size_t len = 0;
            while (at + len < n && u[at + len] != 0)
                ++len;
            a.texts.push_back(Utf8(u + at, len));
            at += len + 1;
        }
        return;
    }
    const double* d = reinterpret_cast<const double*>(*p.value.array);
    // The handle may hold fewer values than the dimensions promise; the smaller count keeps the
    // copy inside it.
    const std::size_t n = std::min(cells, bytes / sizeof(double));
    a.numbers.assign(d, d + n);
}

// Sorts each parameter into arrays, texts or numbers. Everything is copied, so the memo handles
// can be freed on both ways out.
bool ReadParams(const API_Guid& guid, Params& out)
{
    API_ElementMemo memo{};
    if (ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars) != NoError || !memo.params) {
        ACAPI_DisposeElemMemoHdls(&memo);
        return false;
    }
    const std::size_t n = std::size_t(BMGetHandleSize(reinterpret_cast<GSHandle>(memo.params))) / sizeof(API_AddParType);
    for (std::size_t i = 0; i < n; ++i) {
        const API_AddParType& p = (*memo.params)[i];
        // A name filling its whole field has no terminator, hence the bounded length.
        const std::string name(p.name, strnlen(p.name, sizeof p.name));
        if (p.typeMod == API_ParArray) {
            ReadArray(p, out.arrays[name]);
        } else if (p.typeID == APIParT_CString) {
            std::size_t len = 0;
            while (len < API_UAddParStrLen && p.value.uStr[len] != 0)
                ++len;
            out.texts[name] = Utf8(p.value.uStr, len);
        } else {
            out.numbers[name] = p.value.real;
        }
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    return true;
}

}  // namespace

// Takes an angle in radians and returns the first class whose percent limit is not exceeded, or 6
// above them all. With limits 5, 10, 15 and so on, 0.1 gives about 10.03 percent and so class 2.
// Limits are expected in ascending order.
int SlopeClass(double slope, const double (&limits)[6])
{
    const double percent = 100.0 * std::tan(slope);
    for (int k = 0; k < 6; ++k)
        if (percent <= limits[k])
            return k;
    return 6;
}

void SlopeRangeDrawing(const API_Element& element, PrimBuilder& out)
{
    Params par;
    if (!ReadParams(element.header.guid, par)) {
        Record(kService, "the slope-range object's parameters cannot be read: nothing drawn");
        return;
    }
    // A missing switch counts as on.
    if (par.Number("mostra_2D", 1) == 0)
        return;
    const Array* mask = par.Find("XYZ_mask");
    const Array* counts = par.Find("indici");
    const Array* slopes = par.Find("slopes");
    if (!mask || !counts || !slopes) {
        Record(kService, "the slope-range object carries no polygons: nothing drawn");
        return;
    }
    double limits[6];
    for (int k = 0; k < 6; ++k)
        limits[k] = par.Number("P_range_" + std::to_string(k + 1));
    // Each polygon takes three columns of the mask, of which the first two are x and y: polygon 2
    // reads columns 6 and 7.
    const Int32 polygons = mask->columns / 3;
    for (Int32 i = 0; i < polygons; ++i) {
        const Int32 n = Int32(std::lround(counts->At(i, 0)));
        // Fewer than three points make no area, and more than the mask has rows would read zeros
        // as corners.
        if (n < 3 || n > mask->rows)
            continue;
        std::vector<API_Coord> ring;
        for (Int32 j = 0; j < n; ++j)
            ring.push_back({mask->At(j, 3 * i), mask->At(j, 3 * i + 1)});
        // The ring must end on its first point; one already closed is left as it is.
        if (ring.front().x != ring.back().x || ring.front().y != ring.back().y)
            ring.push_back(ring.front());
        const int cls = SlopeClass(slopes->At(i, 0), limits);
        // Classes count from 0 but the parameters from 1, so class 2 uses color_3 and the
        // steepest, 6, uses color_7.
        out.Poly({ring}, {}, 0, Int16(par.Number("color_" + std::to_string(cls + 1))), 0);
    }
}

namespace {

// A height the markers could not compute.
constexpr double kNoHeight = -9999999999.0;

std::string Level(double z)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", z);
    return buf;
}

// The pen is set in the builder's shared head for this text only, then put back so later
// primitives are unaffected. Without penna_testo the current pen stays.
void MarkerText(PrimBuilder& out, const Params& par, const API_Coord& at, const std::string& text)
{
    const Int16 saved = out.head.pen;
    out.head.pen = Int16(par.Number("penna_testo", saved));
    out.Text(at, GS::UniString::FromUTF8(text), par.Number("size", 1.0), par.Number("angolo_testo"));
    out.head.pen = saved;
}

}  // namespace

void LevelMarkerDrawing(const API_Element& element, PrimBuilder& out)
{
    Params par;
    if (!ReadParams(element.header.guid, par)) {
        Record(kService, "the level marker's parameters cannot be read: nothing drawn");
        return;
    }
    const API_Coord pos = element.object().pos;
    // Zero or missing means one level at the object's position; otherwise a net of levels is
    // drawn.
    if (par.Number("matrice") == 0) {
        MarkerText(out, par, pos, Level(par.Number("livello_singolo")));
        return;
    }
    const Array* levels = par.Find("livello");
    if (!levels) {
        Record(kService, "the level marker's net carries no levels: nothing drawn");
        return;
    }
    const double sx = par.Number("passo_X"), sy = par.Number("passo_Y");
    for (Int32 r = 0; r < levels->rows; ++r)
        for (Int32 c = 0; c < levels->columns; ++c) {
            const double z = levels->At(r, c);
            // The comparison is exact, so only cells holding this very value are left out.
            if (z != kNoHeight)
                MarkerText(out, par, {pos.x + c * sx, pos.y + r * sy}, Level(z));
        }
}

// Writes one text per point, joined from the level, code and comment that are switched on; the
// switches default to off.
void PointMarkerDrawing(const API_Element& element, PrimBuilder& out)
{
    Params par;
    if (!ReadParams(element.header.guid, par)) {
        Record(kService, "the point marker's parameters cannot be read: nothing drawn");
        return;
    }
    const Array* points = par.Find("coordinates");
    if (!points || points->columns < 3) {
        Record(kService, "the point marker carries no points: nothing drawn");
        return;
    }
    const Array* codes = par.Find("codice");
    const Array* comments = par.Find("commenti");
    const bool level = par.Number("show_level") != 0, code = par.Number("show_code") != 0,
               comment = par.Number("show_comment") != 0;
    const API_Coord pos = element.object().pos;
    for (Int32 i = 0; i < points->rows; ++i) {
        std::vector<std::string> parts;
        if (level)
            parts.push_back(Level(points->At(i, 2)));
        // Codes and comments are matched to points by index and may be fewer than the points, so
        // each is checked against its own length.
        if (code && codes && std::size_t(i) < codes->texts.size())
            parts.push_back(codes->texts[std::size_t(i)]);
        if (comment && comments && std::size_t(i) < comments->texts.size())
            parts.push_back(comments->texts[std::size_t(i)]);
        std::string text;
        // Empty parts are skipped so no stray spaces appear: "12.50", "" and "oak" give "12.50
        // oak".
        for (const std::string& p : parts)
            if (!p.empty())
                text += (text.empty() ? "" : " ") + p;
        if (!text.empty())
            MarkerText(out, par, {pos.x + points->At(i, 0), pos.y + points->At(i, 1)}, text);
    }
}

}  // namespace kvhost
