// The painter objects' stand-in drawing, from the area arrays the add-on writes.
#include "PainterDrawing.h"

#include "Session.h"
#include "db/Store.h"
#include "model3d/RoadBodies.h"

#include <cmath>
#include <vector>

namespace kvhost {

namespace {

// Draws an object's 2D symbol as fills, one for each row of its "coordinates" parameter. A row
// holds triples of x, y and an end mark, and "nodes" tells how many triples count. Points are
// mirrored, turned and moved to the object's place. An area that cannot be drawn is recorded and
// skipped, and the others still appear.
const char* const kService = "PainterStandIn";
// Areas and points drawn at most: a damaged array must not size the drawing.
constexpr int kMaxAreas = 1 << 16;
constexpr int kMaxPoints = 1 << 20;
constexpr int kContourEnd = -1;

double Cell(const StandInParams::Matrix* m, int k, double fallback = 0)
{
    // An absent array or a place outside it gives the fallback, so an area without a pen or fill
    // entry gets 0.
    if (!m || k < 0 || std::size_t(k) >= m->cells.size())
        return fallback;
    return m->cells[std::size_t(k)];
}

}  // namespace

void PainterDrawing(const API_Element& element, PrimBuilder& out)
{
    const db::ElemPtr stored = db::GetProject().elements.Read(element.header.guid);
    if (!stored) {
        Record(kService, "the object is not in the project: nothing drawn");
        return;
    }
    const StandInParams par = model3d::ParamsOf(stored->Memo().params);
    if (par.Number("show_2d") == 0)
        return;
    const auto* counts = par.Array("nodes");
    const auto* coords = par.Array("coordinates");
    // The size check keeps each row taken below inside `cells`.
    if (!counts || !coords || coords->columns <= 0 || counts->rows > kMaxAreas ||
        std::size_t(coords->rows) * std::size_t(coords->columns) > coords->cells.size()) {
        Record(kService, "the areas cannot be read: nothing drawn");
        return;
    }
    const API_ObjectType& o = element.object();
    const double ca = std::cos(o.angle), sa = std::sin(o.angle), mirror = o.reflected ? -1.0 : 1.0;
    const int areas = std::min(counts->rows, coords->rows);
    for (int k = 0; k < areas; ++k) {
        const double n = Cell(counts, k);
        // The negated test also refuses NaN, and the limit comes before int(n) so that 3 * int(n)
        // cannot overflow.
        if (!(n >= 0) || n > kMaxPoints || 3 * int(n) > coords->columns) {
            Record(kService, "area " + std::to_string(k + 1) + " has more points than its row: not drawn");
            continue;
        }
        std::vector<std::vector<API_Coord>> contours(1);
        const double* row = &coords->cells[std::size_t(k) * std::size_t(coords->columns)];
        for (int j = 0; j < int(n); ++j) {
            // Mirroring comes before the turn: (1, 0) reflected and turned by 90 degrees lands at
            // (0, -1) from the object's position.
            const double x = mirror * row[3 * j], y = row[3 * j + 1];
            contours.back().push_back({o.pos.x + ca * x - sa * y, o.pos.y + sa * x + ca * y});
            // A mark on the last point opens no contour, so the list ends empty only for an area
            // of no points.
            if (int(row[3 * j + 2]) == kContourEnd && j + 1 < int(n))
                contours.emplace_back();
        }
        if (contours.back().empty())
            contours.pop_back();
        bool drawable = !contours.empty();
        for (const auto& c : contours)
            drawable = drawable && c.size() >= 3;
        if (!drawable) {
            Record(kService, "area " + std::to_string(k + 1) + " has a contour of fewer than three points: not drawn");
            continue;
        }
        API_PrimHatchBorder border{};
        border.contourDrawn = true;
        border.contPen = Int16(Cell(par.Array("penna"), k));
        border.fillInd = API_AttributeIndex(Cell(par.Array("retino"), k));
        border.fillPen = Int16(Cell(par.Array("penna_retino"), k));
        border.fillBGPen = Int16(Cell(par.Array("sfondo_retino"), k));
        out.Fill(contours, {}, border);
    }
}

}  // namespace kvhost
