// Boolean operations of polygons with holes over the scan-beam sweep.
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

}  // namespace

void QM_HPoly::Clipping(QM_Poly_Clipping op, QM_HPoly const& clip, QM_List<QM_HPoly>& result) const
{
    result.Reset();
    std::vector<qm_clipping::OutputContour> out;
    std::vector<std::vector<std::size_t>> groups;
    try {
        qm_clipping::Clip(op, Contours(*this), Contours(clip), &out);
        groups = qm_clipping::AttachHoles(out);
    } catch (const std::bad_alloc&) {
        return;  // out of memory for the working records: no result
    }
    for (const std::vector<std::size_t>& group : groups) {
        QM_HPoly poly;
        poly.Reset();
        for (std::size_t index : group) {
            const std::vector<API_Coord>& pts = out[index].pts;
            QM_List<API_Coord> list;
            list.SetSize(QM_Long(pts.size()), false);
            if (list.count != QM_Long(pts.size()))
                continue;
            for (std::size_t k = 0; k < pts.size(); ++k)
                (*list.handle)[k] = pts[k];
            QM_Poly contour;
            contour.Set(list, true);
            poly.AddData(contour, -1);
        }
        if (poly.count > 0)
            result.AddData(poly, -1);
    }
}
