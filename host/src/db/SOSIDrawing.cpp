// The SOSI parts' stand-in drawings: "SOSI OBJECT" draws its outline from the XYZ matrix
// (closed when the last row's status is -1, broken at the marker rows), the coordinate
// locator a marker at its position.
#include "Drawing.h"

#include "API/AddPar.h"
#include "GS/GSMemory.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace kvhost {

namespace {

// A row of this point breaks the outline into pieces.
constexpr double kBreakValue = 999;
// Half the width of the locator's cross, in metres.
constexpr double kMarkerHalf = 0.5;

struct XyzRow {
    double x, y, z, status;
};

std::vector<XyzRow> ReadXyz(const API_Guid& guid)
{
    std::vector<XyzRow> rows;
    API_ElementMemo memo{};
    if (ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars) != NoError || !memo.params) {
        ACAPI_DisposeElemMemoHdls(&memo);
        return rows;
    }
    const std::size_t n = std::size_t(BMGetHandleSize(reinterpret_cast<GSHandle>(memo.params))) / sizeof(API_AddParType);
    for (std::size_t i = 0; i < n; ++i) {
        const API_AddParType& p = (*memo.params)[i];
        const std::string name(p.name, strnlen(p.name, sizeof p.name));
        if (name != "XYZ" || p.typeMod != API_ParArray || !p.value.array || p.dim2 != 4)
            continue;
        const std::size_t cells = std::size_t(BMGetHandleSize(p.value.array)) / sizeof(double);
        const double* v = reinterpret_cast<const double*>(*p.value.array);
        for (std::size_t k = 0; k + 4 <= cells && k / 4 < std::size_t(p.dim1); k += 4)
            rows.push_back({v[k], v[k + 1], v[k + 2], v[k + 3]});
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    return rows;
}

bool IsBreak(const XyzRow& r) { return r.x == kBreakValue && r.y == kBreakValue && r.z == kBreakValue; }

}  // namespace

void SOSIObjectDrawing(const API_Element& element, PrimBuilder& out)
{
    if (element.header.typeID != API_ObjectID)
        return;
    const API_Coord at = element.object().pos;
    const std::vector<XyzRow> rows = ReadXyz(element.header.guid);
    auto plan = [&](const XyzRow& r) { return API_Coord{at.x + r.x, at.y + r.y}; };
    for (std::size_t i = 0; i + 1 < rows.size(); ++i)
        if (!IsBreak(rows[i]) && !IsBreak(rows[i + 1]) && std::isfinite(rows[i].x) && std::isfinite(rows[i + 1].x))
            out.Line(plan(rows[i]), plan(rows[i + 1]));
    // A closed outline whose last row does not repeat its first is closed by the drawing.
    if (rows.size() > 2 && rows.back().status == -1 && !IsBreak(rows.front()) &&
        (rows.back().x != rows.front().x || rows.back().y != rows.front().y))
        out.Line(plan(rows.back()), plan(rows.front()));
}

void SOSILocatorDrawing(const API_Element& element, PrimBuilder& out)
{
    if (element.header.typeID != API_ObjectID)
        return;
    const API_Coord at = element.object().pos;
    out.Line({at.x - kMarkerHalf, at.y}, {at.x + kMarkerHalf, at.y});
    out.Line({at.x, at.y - kMarkerHalf}, {at.x, at.y + kMarkerHalf});
    out.Point(at);
}

}  // namespace kvhost
