// The tree objects' stand-in drawing, from the skeleton extent the add-on writes.
#include "TreeDrawing.h"

#include "API/AddPar.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace kvhost {

namespace {

struct TreeExtent {
    double height = 0;     // ZZYZX
    double skeleton = 0;   // max_height
    double reach = 0;      // the largest |coordinate| of XY_box
    bool boxFound = false;
};

bool ReadExtent(const API_Guid& guid, TreeExtent& out)
{
    API_ElementMemo memo{};
    // The parameters are released on both ways out, after a failed call as well; the memo was
    // zeroed above, so a call that filled nothing leaves null handles.
    if (ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars) != NoError || !memo.params) {
        ACAPI_DisposeElemMemoHdls(&memo);
        return false;
    }
    const std::size_t n =
        std::size_t(BMGetHandleSize(reinterpret_cast<GSHandle>(memo.params))) / sizeof(API_AddParType);
    for (std::size_t i = 0; i < n; ++i) {
        const API_AddParType& p = (*memo.params)[i];
        // The name may fill its field without a terminating zero, hence the bounded length.
        const std::string name(p.name, strnlen(p.name, sizeof p.name));
        if (p.typeID == APIParT_CString)
            continue;
        if (p.typeMod == API_ParSimple && name == "ZZYZX")
            out.height = p.value.real;
        else if (p.typeMod == API_ParSimple && name == "max_height")
            out.skeleton = p.value.real;
        else if (p.typeMod == API_ParArray && name == "XY_box" && p.value.array) {
            // The cells are read as one flat run whatever the array's dimensions: -1.5, 0.5 and
            // 1.2 give a reach of 1.5.
            const std::size_t cells = std::size_t(BMGetHandleSize(p.value.array)) / sizeof(double);
            const double* v = reinterpret_cast<const double*>(*p.value.array);
            for (std::size_t k = 0; k < cells; ++k)
                if (std::isfinite(v[k]))
                    out.reach = std::max(out.reach, std::fabs(v[k]));
            out.boxFound = cells > 0;
        }
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    return true;
}

}  // namespace

double TreeCrownRadius(const API_Element& element)
{
    TreeExtent e;
    // Written as !(skeleton > 0), the test also turns away NaN, and it keeps the division below
    // from a zero divisor.
    if (!ReadExtent(element.header.guid, e) || !e.boxFound || !(e.skeleton > 0) || !std::isfinite(e.height))
        return 0;
    // The skeleton's reach is scaled to the set height: reach 1.5, skeleton 3 and height 6 give a
    // radius of 3.
    return e.reach * e.height / e.skeleton;
}

void TreeDrawing(const API_Element& element, PrimBuilder& out)
{
    if (element.header.typeID != API_ObjectID)
        return;
    const API_Coord at = element.object().pos;
    const double r = TreeCrownRadius(element);
    // Without a usable extent, or with a height of 0 or less, the object is drawn as its point
    // alone.
    if (r > 0)
        out.Arc(at, r, 0.0, 2.0 * 3.14159265358979323846, false, 1.0, 0.0, true);
    out.Point(at);
}

}  // namespace kvhost
