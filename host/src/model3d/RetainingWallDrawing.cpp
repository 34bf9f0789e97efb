// The retaining wall's plan drawing: its band between the two edge lines, filled and outlined.
#include "RetainingWallDrawing.h"

#include "Session.h"
#include "StandIns.h"
#include "db/Store.h"
#include "model3d/RoadBodies.h"

#include <cmath>
#include <vector>

namespace kvhost {

namespace {
// Draws a wall object as one closed polygon, filled and then outlined. The stored parameters, not
// the element passed in, supply the two edge lines and the pens; the element supplies position,
// angle and reflection. An object missing from the project, or an edge with fewer than two points,
// is recorded and leaves the builder untouched.
constexpr const char* kService = "RetainingWallStandIn";
}  // namespace

void RetainingWallDrawing(const API_Element& element, PrimBuilder& out)
{
    const db::ElemPtr stored = db::GetProject().elements.Read(element.header.guid);
    if (!stored) {
        Record(kService, "the object is not in the project: nothing drawn");
        return;
    }
    const StandInParams par = model3d::ParamsOf(stored->Memo().params);
    const StandInParams::Matrix* left = par.Array("perimetro_base_SX");
    const StandInParams::Matrix* right = par.Array("perimetro_base_DX");
    // Rows of x, y, code, z.
    auto points = [](const StandInParams::Matrix* m) {
        std::vector<API_Coord> pts;
        if (m && m->columns >= 2)
            for (int r = 0; r < m->rows; ++r) {
                const std::size_t at = std::size_t(r) * std::size_t(m->columns);
                // The matrix may hold fewer cells than rows times columns, so a row cut short is
                // skipped.
                if (at + 1 < m->cells.size())
                    pts.push_back({m->cells[at], m->cells[at + 1]});
            }
        return pts;
    };
    std::vector<API_Coord> band = points(left);
    const std::vector<API_Coord> back = points(right);
    if (band.size() < 2 || back.size() < 2) {
        Record(kService, "the retaining wall's edge lines are unusable: nothing drawn");
        return;
    }
    // The second edge is appended backwards so the outline goes round the band without crossing
    // itself: edges (0,0),(10,0) and (0,1),(10,1) give (0,0),(10,0),(10,1),(0,1), then (0,0)
    // again.
    band.insert(band.end(), back.rbegin(), back.rend());
    band.push_back(band.front());
    const API_ObjectType& o = element.object();
    const double ca = std::cos(o.angle), sa = std::sin(o.angle), mirror = o.reflected ? -1.0 : 1.0;
    for (API_Coord& p : band) {
        // Mirroring comes before rotation. At position (5,5) turned 90 degrees, (2,0) lands on
        // (5,7), or on (5,3) when reflected.
        const double x = mirror * p.x;
        p = {o.pos.x + ca * x - sa * p.y, o.pos.y + sa * x + ca * p.y};
    }
    const Int16 savedPen = out.head.pen;
    out.head.pen = Int16(par.Number("penna_fill", savedPen));
    out.Poly({band}, {}, API_AttributeIndex(par.Number("retino")), Int16(par.Number("penna_fill", savedPen)),
             Int16(par.Number("penna_bkg_fill")));
    out.head.pen = Int16(par.Number("penna_2D", savedPen));
    out.PLine(band);
    out.head.pen = savedPen;
}

}  // namespace kvhost
