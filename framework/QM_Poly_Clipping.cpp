// Boolean operations of polygons with holes over the clipping sweep.
#include "QM_Poly.h"

#include <new>
#include <vector>

namespace {

std::vector<qm_clipping::InputContour> Contours(QM_HPoly const& h)
{
    std::vector<qm_clipping::InputContour> out;
    out.reserve(size_t(h.count));
    for (QM_Long i = 0; i < h.count; ++i) {
        const QM_Poly& p = h.Contour(i);
        qm_clipping::InputContour c;
        c.pts = p.VertexCount() > 0 ? *p.coords.handle : nullptr;
        c.n = size_t(p.VertexCount());
        c.properClosed = p.IsProperClosed();
        const QM_Box b = p.Get2DBox();
        c.xMin = b.xMin;
        c.yMin = b.yMin;
        c.xMax = b.xMax;
        c.yMax = b.yMax;
        out.push_back(c);
    }
    return out;
}

// The ring as a closed contour of straight edges, as the sweep made it: its
// vertices are distinct, so no closing rule is applied (one would cut off a
// last vertex lying near the first, and the area with it). `outer` gives the
// orientation, which the area rounded to doubles can miss on a tiny ring.
void MakeContour(const std::vector<API_Coord>& pts, bool outer, QM_Poly& contour)
{
    const QM_Long n = QM_Long(pts.size());
    contour.Clear();
    contour.coords.SetSize(n, false);
    contour.edgeArcs.SetSize(n, false);
    if (contour.coords.count != n || contour.edgeArcs.count != n)
        throw std::bad_alloc();
    for (QM_Long k = 0; k < n; ++k) {
        (*contour.coords.handle)[k] = pts[size_t(k)];
        (*contour.edgeArcs.handle)[k] = -1;
    }
    contour.positiveArea = !outer;  // holes run clockwise
}

}  // namespace

bool QM_HPoly::Clipping(QM_Poly_Clipping op, QM_HPoly const& clip, QM_List<QM_HPoly>& result) const
{
    result.Reset();
    try {
        std::vector<qm_clipping::OutputPolygon> out;
        if (qm_clipping::Clip(op, Contours(*this), Contours(clip), &out) != qm_clipping::ClipStatus::kDone)
            return false;
        for (const qm_clipping::OutputPolygon& polygon : out) {
            QM_HPoly poly;
            poly.Reset();
            for (size_t k = 0; k < polygon.rings.size(); ++k) {
                QM_Poly contour;
                MakeContour(polygon.rings[k], k == 0, contour);
                poly.AddData(contour, -1);
            }
            result.AddData(poly, -1);
        }
    } catch (const std::bad_alloc&) {
        result.Reset();
        return false;
    }
    return true;
}
