// The GIS objects' stand-in drawing, from the coordinates the add-on writes into "XYZ".
#include "GISDrawing.h"

#include "API/AddPar.h"
#include "lib/LibraryManager.h"
#include "lib/PartFile.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace kvhost {

namespace {

// Draws a library object as one polyline through the coordinates held in its own parameter array.
// IsGISObjectPart tells whether a library part belongs to the family, by GUID, and GISDrawing
// turns one element's parameters into points and a pen for the PrimBuilder. The points are copied
// out of the memo, which is disposed before anything is drawn, so code after that call must not
// touch its handles.
constexpr const char* kSubtypeName = "GIS_SUBTYPE";
// The mask value of the row that closes a polygon.
constexpr double kClosingMask = -1.0;

}  // namespace

bool IsGISObjectPart(Int32 libInd)
{
    const lib::LibItem* item = lib::Item(libInd);
    if (!item || item->parentUnID.empty())
        return false;
    // The first part with this name and a non-empty own GUID decides the answer; later parts of
    // the same name are not looked at.
    for (const lib::LibItem& candidate : lib::State().items)
        if (lib::SameName(candidate.name, kSubtypeName) && !candidate.ownUnID.empty())
            return lib::MainGuid(candidate.ownUnID) == lib::MainGuid(item->parentUnID);
    return false;
}

void GISDrawing(const API_Element& element, PrimBuilder& out)
{
    if (element.header.typeID != API_ObjectID)
        return;
    API_ElementMemo memo{};
    // The call can succeed and still give no params, so this path disposes of the memo too.
    if (ACAPI_Element_GetMemo(element.header.guid, &memo, APIMemoMask_AddPars) != NoError || !memo.params) {
        ACAPI_DisposeElemMemoHdls(&memo);
        return;
    }
    std::vector<API_Coord> points;
    bool closed = false;
    Int16 pen = 0;
    const std::size_t n =
        std::size_t(BMGetHandleSize(reinterpret_cast<GSHandle>(memo.params))) / sizeof(API_AddParType);
    for (std::size_t i = 0; i < n; ++i) {
        const API_AddParType& p = (*memo.params)[i];
        const std::string name(p.name, strnlen(p.name, sizeof p.name));
        if (name == "penna" && p.typeMod == API_ParSimple && p.typeID != APIParT_CString)
            pen = Int16(p.value.real);
        if (name != "XYZ" || p.typeMod != API_ParArray || p.typeID == APIParT_CString || !p.value.array ||
            p.dim2 < 4)
            continue;
        const std::size_t cells = std::size_t(BMGetHandleSize(p.value.array)) / sizeof(double);
        const double* v = reinterpret_cast<const double*>(*p.value.array);
        // The handle's real size limits the rows as well as dim1: with dim2 = 4 and 10 cells, row
        // 2 would need 12 cells, so two rows are read.
        for (std::size_t r = 0; r < std::size_t(p.dim1) && (r + 1) * std::size_t(p.dim2) <= cells; ++r) {
            const double* row = v + r * std::size_t(p.dim2);
            if (!std::isfinite(row[0]) || !std::isfinite(row[1]))
                continue;
            points.push_back({row[0] + element.object().pos.x, row[1] + element.object().pos.y});
            if (row[3] == kClosingMask) {
                closed = true;
                break;
            }
        }
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    if (points.size() < 2)
        return;
    // The comparison is exact, and the first point is repeated only if the closing row has not
    // done so already.
    if (closed && (points.back().x != points.front().x || points.back().y != points.front().y))
        points.push_back(points.front());
    if (pen > 0)
        out.head.pen = pen;
    out.PLine(points);
}

}  // namespace kvhost
