// Evaluated terrain models: building from the triangulation, solid
// operations as local re-triangulations, bodies, bounds and volumes.
#include "model3d/MeshCore.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace kvhost::model3d {

namespace {

struct Rect {
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
    double x1 = -std::numeric_limits<double>::infinity(), y1 = x1;
    void Add(double x, double y)
    {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    void Add(const Rect& r)
    {
        x0 = std::min(x0, r.x0), y0 = std::min(y0, r.y0), x1 = std::max(x1, r.x1), y1 = std::max(y1, r.y1);
    }
    bool Valid() const { return x0 <= x1 && y0 <= y1; }
    // Closed test: touching counts.
    bool Overlaps(const Rect& r) const { return x0 <= r.x1 && r.x0 <= x1 && y0 <= r.y1 && r.y0 <= y1; }
};

double Cross(const Pt2& a, const Pt2& b, const Pt2& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Barycentric weights of p in triangle abc (any sign outside).
void Barycentric(const Pt2& a, const Pt2& b, const Pt2& c, const Pt2& p, double w[3])
{
    const double area = Cross(a, b, c);
    if (area == 0.0) {
        w[0] = 1.0, w[1] = w[2] = 0.0;
        return;
    }
    w[0] = Cross(p, b, c) / area;
    w[1] = Cross(a, p, c) / area;
    w[2] = 1.0 - w[0] - w[1];
}

}  // namespace

// Buckets of triangles over a regular grid, for point and box queries.
class CellGrid {
public:
    CellGrid(std::vector<Pt2> pts, const std::vector<std::array<int, 3>>& tris) : pts_(std::move(pts)), tris_(tris)
    {
        for (const auto& t : tris_) {
            Rect r;
            for (int k = 0; k < 3; ++k)
                r.Add(pts_[std::size_t(t[std::size_t(k)])].x, pts_[std::size_t(t[std::size_t(k)])].y);
            rects_.push_back(r);
            all_.Add(r);
        }
        const std::size_t n = tris_.size();
        side_ = std::max<std::size_t>(1, std::min<std::size_t>(1024, std::size_t(std::sqrt(double(n) / 2.0))));
        const double w = all_.Valid() ? std::max(all_.x1 - all_.x0, 1e-300) : 1.0;
        const double h = all_.Valid() ? std::max(all_.y1 - all_.y0, 1e-300) : 1.0;
        sx_ = double(side_) / w;
        sy_ = double(side_) / h;
        std::vector<std::size_t> counts(side_ * side_ + 1, 0);
        for (std::size_t i = 0; i < n; ++i)
            ForBuckets(rects_[i], [&](std::size_t b) { ++counts[b + 1]; });
        for (std::size_t b = 1; b < counts.size(); ++b)
            counts[b] += counts[b - 1];
        start_ = counts;
        items_.resize(counts.back());
        for (std::size_t i = 0; i < n; ++i)
            ForBuckets(rects_[i], [&](std::size_t b) { items_[counts[b]++] = int(i); });
    }

    // Triangles whose box meets r, in increasing order.
    std::vector<int> Query(const Rect& r) const
    {
        std::vector<int> out;
        if (!all_.Valid() || !all_.Overlaps(r))
            return out;
        ForBuckets(r, [&](std::size_t b) {
            for (std::size_t k = start_[b]; k < start_[b + 1]; ++k)
                if (rects_[std::size_t(items_[k])].Overlaps(r))
                    out.push_back(items_[k]);
        });
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }

    // Calls f(i, weights) for each triangle that holds p (within a small
    // tolerance of its edges).
    template <class F>
    void Containing(const Pt2& p, F f) const
    {
        if (!all_.Valid() || p.x < all_.x0 || p.x > all_.x1 || p.y < all_.y0 || p.y > all_.y1)
            return;
        const std::size_t b = Bucket(p.y, all_.y0, sy_) * side_ + Bucket(p.x, all_.x0, sx_);
        for (std::size_t k = start_[b]; k < start_[b + 1]; ++k) {
            const auto& t = tris_[std::size_t(items_[k])];
            double w[3];
            Barycentric(pts_[std::size_t(t[0])], pts_[std::size_t(t[1])], pts_[std::size_t(t[2])], p, w);
            if (w[0] >= -1e-12 && w[1] >= -1e-12 && w[2] >= -1e-12)
                f(items_[k], w);
        }
    }

    // The triangle that holds p best, or -1.
    int Locate(const Pt2& p) const
    {
        int best = -1;
        double bestMin = -1.0;
        Containing(p, [&](int i, const double* w) {
            const double m = std::min(w[0], std::min(w[1], w[2]));
            if (m > bestMin)
                bestMin = m, best = i;
        });
        return best;
    }

private:
    std::size_t Bucket(double v, double origin, double scale) const
    {
        const double f = (v - origin) * scale;
        if (!(f > 0))
            return 0;
        return std::min(side_ - 1, std::size_t(f));
    }
    template <class F>
    void ForBuckets(const Rect& r, F f) const
    {
        const std::size_t bx0 = Bucket(r.x0, all_.x0, sx_), bx1 = Bucket(r.x1, all_.x0, sx_);
        const std::size_t by0 = Bucket(r.y0, all_.y0, sy_), by1 = Bucket(r.y1, all_.y0, sy_);
        for (std::size_t by = by0; by <= by1; ++by)
            for (std::size_t bx = bx0; bx <= bx1; ++bx)
                f(by * side_ + bx);
    }

    std::vector<Pt2> pts_;
    std::vector<std::array<int, 3>> tris_;
    std::vector<Rect> rects_;
    Rect all_;
    std::size_t side_ = 1;
    double sx_ = 1, sy_ = 1;
    std::vector<std::size_t> start_;
    std::vector<int> items_;
};

namespace {

std::vector<std::array<int, 3>> CellTris(const Model& m)
{
    std::vector<std::array<int, 3>> t;
    t.reserve(m.cells.size());
    for (const Cell& c : m.cells)
        t.push_back({c.v[0], c.v[1], c.v[2]});
    return t;
}

}  // namespace

Model::Model() = default;
Model::~Model() = default;

void Model::Finish()
{
    bounds = {};
    bool first = true;
    for (const Cell& c : cells)
        for (int k = 0; k < 3; ++k) {
            const Pt2& p = pts[std::size_t(c.v[k])];
            if (first) {
                bounds = {p.x, p.y, c.lo[k], p.x, p.y, c.hi[k], false};
                first = false;
            }
            bounds.xMin = std::min(bounds.xMin, p.x), bounds.xMax = std::max(bounds.xMax, p.x);
            bounds.yMin = std::min(bounds.yMin, p.y), bounds.yMax = std::max(bounds.yMax, p.y);
            bounds.zMin = std::min(bounds.zMin, std::min(c.lo[k], c.hi[k]));
            bounds.zMax = std::max(bounds.zMax, std::max(c.lo[k], c.hi[k]));
        }
}

double Model::Volume() const
{
    double v = 0.0;
    for (const Cell& c : cells) {
        const double area = 0.5 * Cross(pts[std::size_t(c.v[0])], pts[std::size_t(c.v[1])], pts[std::size_t(c.v[2])]);
        v += area * ((c.hi[0] - c.lo[0]) + (c.hi[1] - c.lo[1]) + (c.hi[2] - c.lo[2])) / 3.0;
    }
    return v;
}

const CellGrid& Model::Grid() const
{
    if (!grid_)
        grid_ = std::make_unique<CellGrid>(pts, CellTris(*this));
    return *grid_;
}

bool BuildTerrain(const MeshInput& in, Terrain& out)
{
    out = {};
    TerrainTriangulation tt;
    if (!TriangulateMesh(in, tt))
        return false;
    auto m = std::make_shared<Model>();
    m->pts.reserve(tt.pts.size());
    for (const Pt3& p : tt.pts)
        m->pts.push_back({p.x, p.y});
    const double floorZ = in.baseZ - in.skirtLevel;
    m->cells.resize(tt.tris.size() / 3);
    for (std::size_t i = 0; i < m->cells.size(); ++i) {
        Cell& c = m->cells[i];
        for (int k = 0; k < 3; ++k) {
            c.v[k] = tt.tris[3 * i + std::size_t(k)];
            c.hi[k] = in.baseZ + tt.pts[std::size_t(c.v[k])].z;
            c.lo[k] = floorZ;
        }
    }
    m->Finish();
    out.model = std::move(m);
    out.levelEdges = std::move(tt.levelEdges);
    return true;
}

bool MakeSlabBody(const std::vector<std::vector<Pt2>>& contours, double top, OperatorBody& out)
{
    out = {};
    std::vector<Pt2> pts;
    std::vector<int> tris;
    TriangulateContours(contours, pts, tris);
    if (tris.empty())
        return false;
    for (int id : tris)
        out.triangles.push_back({pts[std::size_t(id)].x, pts[std::size_t(id)].y, top});
    out.slabContours = contours;
    out.slabTop = top;
    return true;
}

OperatorBody MakeTriangleBody(std::vector<Pt3> triangles)
{
    OperatorBody b;
    triangles.resize(triangles.size() / 3 * 3);
    // Plan-degenerate triangles (walls of a closed body) cover nothing.
    for (std::size_t i = 0; i < triangles.size(); i += 3) {
        const Pt2 a{triangles[i].x, triangles[i].y}, p{triangles[i + 1].x, triangles[i + 1].y},
            q{triangles[i + 2].x, triangles[i + 2].y};
        if (Cross(a, p, q) == 0.0)
            continue;
        // Counter-clockwise in plan.
        if (Cross(a, p, q) > 0)
            b.triangles.insert(b.triangles.end(), {triangles[i], triangles[i + 1], triangles[i + 2]});
        else
            b.triangles.insert(b.triangles.end(), {triangles[i], triangles[i + 2], triangles[i + 1]});
    }
    return b;
}

namespace {

// Even-odd test of a point against rings.
bool InsideRings(const std::vector<std::vector<Pt2>>& rings, const Pt2& p)
{
    bool in = false;
    for (const auto& r : rings)
        for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
            const Pt2& a = r[i];
            const Pt2& b = r[j];
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                in = !in;
        }
    return in;
}

bool SegmentsMeet(const Pt2& a, const Pt2& b, const Pt2& c, const Pt2& d)
{
    const double d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    auto onSeg = [](const Pt2& p, const Pt2& q, const Pt2& r) {
        return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
               r.y <= std::max(p.y, q.y);
    };
    return (d1 == 0 && onSeg(c, d, a)) || (d2 == 0 && onSeg(c, d, b)) || (d3 == 0 && onSeg(a, b, c)) ||
           (d4 == 0 && onSeg(a, b, d));
}

// The ring holds the whole box: its corners are inside, and no edge of the
// ring reaches into the box.
bool RingHoldsBox(const std::vector<Pt2>& ring, const Box3& b)
{
    if (ring.size() < 3)
        return false;
    const Pt2 corners[4] = {{b.xMin, b.yMin}, {b.xMax, b.yMin}, {b.xMax, b.yMax}, {b.xMin, b.yMax}};
    for (const Pt2& c : corners)
        if (!InsideRings({ring}, c))
            return false;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Pt2& p = ring[i];
        const Pt2& q = ring[(i + 1) % ring.size()];
        if (p.x >= b.xMin && p.x <= b.xMax && p.y >= b.yMin && p.y <= b.yMax)
            return false;
        for (int k = 0; k < 4; ++k)
            if (SegmentsMeet(p, q, corners[k], corners[(k + 1) % 4]))
                return false;
    }
    return true;
}

struct KeyHash {
    std::size_t operator()(const std::pair<double, double>& k) const
    {
        std::uint64_t a, b;
        std::memcpy(&a, &k.first, 8);
        std::memcpy(&b, &k.second, 8);
        return std::size_t(a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a << 6)));
    }
};

// A sub-triangle of the local overlay with its column before the operation.
struct Piece {
    Pt2 p[3];
    int parent = -1;
    double hi[3], lo[3];
};

// Re-triangulates the given cells together with extra segments; each
// resulting triangle that lies on one of the cells gets that cell's column,
// interpolated at its corners.
std::vector<Piece> Overlay(const Model& m, const std::vector<int>& cellIds, const std::vector<std::pair<Pt2, Pt2>>& extra)
{
    std::vector<std::pair<Pt2, Pt2>> segs;
    segs.reserve(cellIds.size() * 3 + extra.size());
    std::vector<std::array<int, 3>> localTris;
    std::vector<Pt2> localPts;
    localTris.reserve(cellIds.size());
    localPts.reserve(cellIds.size() * 3);
    for (int id : cellIds) {
        const Cell& c = m.cells[std::size_t(id)];
        for (int k = 0; k < 3; ++k) {
            segs.emplace_back(m.pts[std::size_t(c.v[k])], m.pts[std::size_t(c.v[(k + 1) % 3])]);
            localPts.push_back(m.pts[std::size_t(c.v[k])]);
        }
        const int at = int(localPts.size()) - 3;
        localTris.push_back({at, at + 1, at + 2});
    }
    segs.insert(segs.end(), extra.begin(), extra.end());
    std::vector<Pt2> pts;
    std::vector<int> tris;
    TriangulateSegments(segs, pts, tris);
    CellGrid grid(std::move(localPts), localTris);
    std::vector<Piece> out;
    out.reserve(tris.size() / 3);
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
        Piece pc;
        for (int k = 0; k < 3; ++k)
            pc.p[k] = pts[std::size_t(tris[i + std::size_t(k)])];
        const Pt2 centroid{(pc.p[0].x + pc.p[1].x + pc.p[2].x) / 3.0, (pc.p[0].y + pc.p[1].y + pc.p[2].y) / 3.0};
        const int local = grid.Locate(centroid);
        if (local < 0)
            continue;
        pc.parent = cellIds[std::size_t(local)];
        const Cell& c = m.cells[std::size_t(pc.parent)];
        const Pt2& a = m.pts[std::size_t(c.v[0])];
        const Pt2& b = m.pts[std::size_t(c.v[1])];
        const Pt2& d = m.pts[std::size_t(c.v[2])];
        for (int k = 0; k < 3; ++k) {
            int same = -1;
            for (int j = 0; j < 3; ++j)
                if (m.pts[std::size_t(c.v[j])].x == pc.p[k].x && m.pts[std::size_t(c.v[j])].y == pc.p[k].y)
                    same = j;
            if (same >= 0) {
                pc.hi[k] = c.hi[same], pc.lo[k] = c.lo[same];
                continue;
            }
            double w[3];
            Barycentric(a, b, d, pc.p[k], w);
            pc.hi[k] = w[0] * c.hi[0] + w[1] * c.hi[1] + w[2] * c.hi[2];
            pc.lo[k] = w[0] * c.lo[0] + w[1] * c.lo[1] + w[2] * c.lo[2];
        }
        out.push_back(pc);
    }
    return out;
}

// Where a quantity linear over the triangle is zero, as a segment, when it
// changes sign inside.
bool ZeroLine(const Pt2 p[3], const double d[3], std::pair<Pt2, Pt2>& seg)
{
    bool pos = false, neg = false;
    for (int k = 0; k < 3; ++k)
        pos |= d[k] > kHeightTolerance, neg |= d[k] < -kHeightTolerance;
    if (!pos || !neg)
        return false;
    Pt2 found[3];
    int n = 0;
    for (int k = 0; k < 3 && n < 2; ++k) {
        const int j = (k + 1) % 3;
        if (std::fabs(d[k]) <= kHeightTolerance) {
            found[n++] = p[k];
        } else if ((d[k] > kHeightTolerance && d[j] < -kHeightTolerance) ||
                   (d[k] < -kHeightTolerance && d[j] > kHeightTolerance)) {
            // Interpolate from the lexicographically smaller end, so that both
            // triangles on an edge find the same point.
            int a = k, b = j;
            if (p[b].x < p[a].x || (p[b].x == p[a].x && p[b].y < p[a].y))
                std::swap(a, b);
            const double t = d[a] / (d[a] - d[b]);
            found[n++] = {p[a].x + t * (p[b].x - p[a].x), p[a].y + t * (p[b].y - p[a].y)};
        }
    }
    if (n < 2 || (found[0].x == found[1].x && found[0].y == found[1].y))
        return false;
    seg = {found[0], found[1]};
    return true;
}

struct OpTop {
    const OperatorBody* body = nullptr;
    std::unique_ptr<CellGrid> grid;
    std::vector<Pt2> pts;

    explicit OpTop(const OperatorBody& b) : body(&b)
    {
        std::vector<std::array<int, 3>> tris;
        for (std::size_t i = 0; i + 2 < b.triangles.size(); i += 3) {
            for (int k = 0; k < 3; ++k)
                pts.push_back({b.triangles[i + std::size_t(k)].x, b.triangles[i + std::size_t(k)].y});
            tris.push_back({int(i), int(i + 1), int(i + 2)});
        }
        grid = std::make_unique<CellGrid>(pts, tris);
    }
    // The operator's top at the corners of a triangle whose centroid it
    // covers; false when it does not cover it.
    bool TopAt(const Pt2 p[3], double t[3]) const
    {
        const Pt2 c{(p[0].x + p[1].x + p[2].x) / 3.0, (p[0].y + p[1].y + p[2].y) / 3.0};
        int best = -1;
        double bestTop = -std::numeric_limits<double>::infinity();
        grid->Containing(c, [&](int i, const double* w) {
            const std::size_t b = std::size_t(i) * 3;
            const double z = w[0] * body->triangles[b].z + w[1] * body->triangles[b + 1].z + w[2] * body->triangles[b + 2].z;
            if (z > bestTop)
                bestTop = z, best = i;
        });
        if (best < 0)
            return false;
        const std::size_t b = std::size_t(best) * 3;
        for (int k = 0; k < 3; ++k) {
            double w[3];
            Barycentric(pts[b], pts[b + 1], pts[b + 2], p[k], w);
            t[k] = w[0] * body->triangles[b].z + w[1] * body->triangles[b + 1].z + w[2] * body->triangles[b + 2].z;
        }
        return true;
    }
};

// The column after the operation at one corner.
void ApplyAt(SolidOp op, double t, double& hi, double& lo)
{
    switch (op) {
    case SolidOp::SubtractDown:
        lo = std::max(lo, t);
        break;
    case SolidOp::SubtractUp:
        hi = std::min(hi, t);
        break;
    case SolidOp::Add:
        hi = std::max(hi, t);
        break;
    }
}

// Adds the pieces as cells of `out`, reusing the model's points where they match.
void AddPieces(const std::vector<Piece>& pieces, Model& out,
               std::unordered_map<std::pair<double, double>, int, KeyHash>& index)
{
    for (const Piece& pc : pieces) {
        Cell c;
        for (int k = 0; k < 3; ++k) {
            auto [it, added] = index.emplace(std::make_pair(pc.p[k].x + 0.0, pc.p[k].y + 0.0), int(out.pts.size()));
            if (added)
                out.pts.push_back(pc.p[k]);
            c.v[k] = it->second;
            c.hi[k] = pc.hi[k];
            c.lo[k] = pc.lo[k];
        }
        out.cells.push_back(c);
    }
}

bool Empty(const Piece& pc)
{
    double most = -std::numeric_limits<double>::infinity();
    for (int k = 0; k < 3; ++k)
        most = std::max(most, pc.hi[k] - pc.lo[k]);
    return most <= kEmptyColumn;
}

// A slab that covers the whole model from above removes everything but
// what lies under its holes: only the cells under the holes are touched.
ModelPtr KeepUnderHoles(const ModelPtr& model, const OperatorBody& slab)
{
    Rect holes;
    std::vector<std::pair<Pt2, Pt2>> segs;
    for (std::size_t c = 1; c < slab.slabContours.size(); ++c) {
        const auto& ring = slab.slabContours[c];
        for (std::size_t i = 0; i < ring.size(); ++i) {
            holes.Add(ring[i].x, ring[i].y);
            const Pt2& q = ring[(i + 1) % ring.size()];
            if (ring[i].x != q.x || ring[i].y != q.y)
                segs.emplace_back(ring[i], q);
        }
    }
    auto out = std::make_shared<Model>();
    if (holes.Valid()) {
        const std::vector<int> ids = model->Grid().Query(holes);
        std::vector<Piece> kept;
        for (const Piece& pc : Overlay(*model, ids, segs)) {
            const Pt2 c{(pc.p[0].x + pc.p[1].x + pc.p[2].x) / 3.0, (pc.p[0].y + pc.p[1].y + pc.p[2].y) / 3.0};
            if (!InsideRings(slab.slabContours, c))
                kept.push_back(pc);
        }
        std::unordered_map<std::pair<double, double>, int, KeyHash> index;
        AddPieces(kept, *out, index);
    }
    out->Finish();
    return out;
}

}  // namespace

ModelPtr Apply(const ModelPtr& model, SolidOp op, const OperatorBody& body)
{
    if (!model || model->cells.empty() || body.triangles.empty())
        return model;
    if (op == SolidOp::SubtractDown && body.slabContours.size() >= 1 && body.slabTop >= model->MaxTop() &&
        RingHoldsBox(body.slabContours[0], model->bounds))
        return KeepUnderHoles(model, body);

    OpTop top(body);
    Rect reach;
    for (const Pt3& p : body.triangles)
        reach.Add(p.x, p.y);
    const std::vector<int> ids = model->Grid().Query(reach);
    std::vector<std::pair<Pt2, Pt2>> segs;
    for (std::size_t i = 0; i + 2 < body.triangles.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            const Pt3& a = body.triangles[i + std::size_t(k)];
            const Pt3& b = body.triangles[i + std::size_t((k + 1) % 3)];
            segs.push_back({{a.x, a.y}, {b.x, b.y}});
        }

    // First split where the operator's top crosses the column's face it
    // acts on, then where the column closes; after that every piece is linear.
    std::vector<Piece> pieces;
    for (int round = 0; round < 3; ++round) {
        pieces = Overlay(*model, ids, segs);
        std::vector<std::pair<Pt2, Pt2>> crossings, closings;
        for (Piece& pc : pieces) {
            double t[3];
            if (!top.TopAt(pc.p, t))
                continue;
            double d[3], gap[3];
            for (int k = 0; k < 3; ++k) {
                d[k] = (op == SolidOp::SubtractDown ? pc.lo[k] : pc.hi[k]) - t[k];
                ApplyAt(op, t[k], pc.hi[k], pc.lo[k]);
                gap[k] = pc.hi[k] - pc.lo[k];
            }
            std::pair<Pt2, Pt2> seg;
            if (ZeroLine(pc.p, d, seg))
                crossings.push_back(seg);
            else if (ZeroLine(pc.p, gap, seg))
                closings.push_back(seg);
        }
        if (round == 2)
            break;
        if (!crossings.empty())
            segs.insert(segs.end(), crossings.begin(), crossings.end());
        else if (!closings.empty())
            segs.insert(segs.end(), closings.begin(), closings.end());
        else
            break;
    }

    auto out = std::make_shared<Model>();
    out->pts = model->pts;
    std::vector<char> touched(model->cells.size(), 0);
    for (int id : ids)
        touched[std::size_t(id)] = 1;
    for (std::size_t i = 0; i < model->cells.size(); ++i)
        if (!touched[i])
            out->cells.push_back(model->cells[i]);
    std::unordered_map<std::pair<double, double>, int, KeyHash> index;
    for (int id : ids)
        for (int k = 0; k < 3; ++k) {
            const int v = model->cells[std::size_t(id)].v[k];
            index.emplace(std::make_pair(model->pts[std::size_t(v)].x + 0.0, model->pts[std::size_t(v)].y + 0.0), v);
        }
    std::vector<Piece> kept;
    for (const Piece& pc : pieces)
        if (!Empty(pc))
            kept.push_back(pc);
    AddPieces(kept, *out, index);
    out->Finish();
    return out;
}

namespace {

class BodyBuilder {
public:
    BodyBuilder(const Model& m, Body& body) : m_(m), b_(body), head_(m.pts.size(), -1)
    {
        b_.vertices.reserve(m.pts.size() * 2 + 1);
        b_.edges.reserve(m.cells.size() * 4);
        edgeNext_.reserve(m.cells.size() * 4);
        edgeFar_.reserve(m.cells.size() * 4);
        z_.reserve(m.pts.size() * 2 + 1);
        plan_.reserve(m.pts.size() * 2 + 1);
        next_.reserve(m.pts.size() * 2 + 1);
        // A surface and a floor triangle per cell, and walls mostly at the rim.
        b_.polygons.reserve(m.cells.size() * 2 + 64);
        b_.pedges.reserve(m.cells.size() * 6 + 256);
    }

    // 0-based vertex at plan point v and height z, shared within the tolerance.
    int Vertex(int v, double z)
    {
        for (int i = head_[std::size_t(v)]; i >= 0; i = next_[std::size_t(i)])
            if (std::fabs(z_[std::size_t(i)] - z) <= kHeightTolerance)
                return i;
        const int id = int(b_.vertices.size());
        const Pt2& p = m_.pts[std::size_t(v)];
        b_.vertices.push_back({p.x, p.y, z});
        z_.push_back(z);
        plan_.push_back(v);
        next_.push_back(head_[std::size_t(v)]);
        head_[std::size_t(v)] = id;
        return id;
    }

    // A polygon through 0-based vertices; repeated neighbours fold away.
    void Polygon(const int* ring, int count)
    {
        vs_.clear();
        for (int i = 0; i < count; ++i)
            if (vs_.empty() || vs_.back() != ring[i])
                vs_.push_back(ring[i]);
        while (vs_.size() > 1 && vs_.front() == vs_.back())
            vs_.pop_back();
        if (vs_.size() < 3)
            return;
        const int first = int(b_.pedges.size()) + 1;
        for (std::size_t i = 0; i < vs_.size(); ++i)
            b_.pedges.push_back(Edge(vs_[i], vs_[(i + 1) % vs_.size()]));
        b_.polygons.emplace_back(first, int(b_.pedges.size()));
    }
    void Triangle(int a, int b, int c)
    {
        if (a == b || b == c || c == a) {
            const int r[3] = {a, b, c};
            Polygon(r, 3);
            return;
        }
        const int first = int(b_.pedges.size()) + 1;
        b_.pedges.push_back(Edge(a, b));
        b_.pedges.push_back(Edge(b, c));
        b_.pedges.push_back(Edge(c, a));
        b_.polygons.emplace_back(first, first + 2);
    }

    // The edge a-b, found among the edges made so far or made now; signed
    // by the direction a to b.
    int EdgeOf(int a, int b) { return Edge(a, b); }
    // A new edge a-b that the caller knows is not there yet.
    int NewEdge(int a, int b)
    {
        if (edgeHead_.size() < b_.vertices.size())
            edgeHead_.resize(b_.vertices.size(), -1);
        return Add(a, b);
    }
    // A triangle of three distinct vertices by its signed edges.
    void TriangleOfEdges(int e0, int e1, int e2)
    {
        const int first = int(b_.pedges.size()) + 1;
        b_.pedges.push_back(e0);
        b_.pedges.push_back(e1);
        b_.pedges.push_back(e2);
        b_.polygons.emplace_back(first, first + 2);
    }

    // A vertical wall a1 b1 b2 a2 (a1, a2 over one plan point, b1, b2 over
    // the next). Vertices of other walls that stand on its vertical sides are
    // taken in, so that walls meeting there share their edges.
    void Wall(int a1, int b1, int b2, int a2)
    {
        ring_.clear();
        ring_.push_back(a1);
        ring_.push_back(b1);
        Between(b1, b2);
        ring_.push_back(b2);
        ring_.push_back(a2);
        Between(a2, a1);
        Polygon(ring_.data(), int(ring_.size()));
    }

private:
    // Vertices strictly between two vertices over the same plan point, in order from `from`.
    void Between(int from, int to)
    {
        const double z0 = b_.vertices[std::size_t(from)].z, z1 = b_.vertices[std::size_t(to)].z;
        const std::size_t at = ring_.size();
        for (int i = head_[std::size_t(plan_[std::size_t(from)])]; i >= 0; i = next_[std::size_t(i)]) {
            const double z = b_.vertices[std::size_t(i)].z;
            if (i != from && i != to && z > std::min(z0, z1) && z < std::max(z0, z1))
                ring_.push_back(i);
        }
        auto& vs = b_.vertices;
        std::sort(ring_.begin() + std::ptrdiff_t(at), ring_.end(), [&](int p, int q) {
            return z0 < z1 ? vs[std::size_t(p)].z < vs[std::size_t(q)].z : vs[std::size_t(p)].z > vs[std::size_t(q)].z;
        });
    }

    // Edges are kept in a list at their smaller vertex: neighbouring cells
    // have neighbouring vertex numbers, so this stays in cache where a hash would not.
    int Edge(int a, int b)
    {
        if (edgeHead_.size() < b_.vertices.size())
            edgeHead_.resize(b_.vertices.size(), -1);
        const int lo = std::min(a, b), hi = std::max(a, b);
        for (int e = edgeHead_[std::size_t(lo)]; e >= 0; e = edgeNext_[std::size_t(e)])
            if (edgeFar_[std::size_t(e)] == hi)
                return b_.edges[std::size_t(e)].first == a + 1 ? e + 1 : -(e + 1);
        return Add(a, b);
    }
    int Add(int a, int b)
    {
        const int lo = std::min(a, b), hi = std::max(a, b);
        const int e = int(b_.edges.size());
        b_.edges.emplace_back(a + 1, b + 1);
        edgeFar_.push_back(hi);
        edgeNext_.push_back(edgeHead_[std::size_t(lo)]);
        edgeHead_[std::size_t(lo)] = e;
        return e + 1;
    }

    const Model& m_;
    Body& b_;
    std::vector<int> head_, next_, plan_;
    std::vector<int> vs_, ring_;
    std::vector<int> edgeHead_, edgeNext_, edgeFar_;
    std::vector<double> z_;
};

}  // namespace

Body MakeBody(const Model& m)
{
    Body body;
    body.bounds = m.bounds;
    if (m.cells.empty())
        return body;
    BodyBuilder bb(m, body);
    const std::size_t n = m.cells.size();
    std::vector<int> top(n * 3), bottom(n * 3);
    for (std::size_t i = 0; i < n; ++i) {
        const Cell& c = m.cells[i];
        for (int k = 0; k < 3; ++k)
            top[i * 3 + std::size_t(k)] = bb.Vertex(c.v[k], c.hi[k]);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Cell& c = m.cells[i];
        for (int k = 0; k < 3; ++k)
            bottom[i * 3 + std::size_t(k)] = bb.Vertex(c.v[k], c.lo[k]);
    }

    // Sides of cells: a side no other cell shares is the skirt; a shared side
    // where the two columns differ gets the wall between them.
    std::vector<int> partner(n * 3, -1);
    {
        // Sides listed at their smaller plan vertex.
        std::vector<int> head(m.pts.size(), -1), next(n * 3, -1), far(n * 3);
        for (std::size_t i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k) {
                const Cell& c = m.cells[i];
                const int s = int(i * 3) + k;
                const int a = c.v[k], b = c.v[(k + 1) % 3];
                const int lo = std::min(a, b), hi = std::max(a, b);
                int found = -1;
                far[std::size_t(s)] = hi;
                for (int o = head[std::size_t(lo)]; o >= 0; o = next[std::size_t(o)]) {
                    if (far[std::size_t(o)] == hi && partner[std::size_t(o)] < 0) {
                        found = o;
                        break;
                    }
                }
                if (found >= 0) {
                    partner[std::size_t(found)] = s;
                    partner[std::size_t(s)] = found;
                } else {
                    next[std::size_t(s)] = head[std::size_t(lo)];
                    head[std::size_t(lo)] = s;
                }
            }
    }
    // Ends of a side and of its partner (which runs the side the other way:
    // its end k is our b).
    auto ends = [](std::size_t s, std::size_t& ia, std::size_t& ib) {
        ia = s, ib = s / 3 * 3 + (s % 3 + 1) % 3;
    };
    auto partnerEnds = [&](std::size_t p, std::size_t& oa, std::size_t& ob) {
        ob = p, oa = p / 3 * 3 + (p % 3 + 1) % 3;
    };
    // Whether the columns on both sides of a side share their vertices on
    // `face` there: then both faces share one edge, found without a search.
    auto shared = [&](const std::vector<int>& face, std::size_t s) {
        const int p = partner[s];
        if (p < 0)
            return false;
        std::size_t ia, ib, oa, ob;
        ends(s, ia, ib);
        partnerEnds(std::size_t(p), oa, ob);
        return face[ia] == face[oa] && face[ib] == face[ob];
    };
    // Signed edge of each side's run on the surface and on the floor (0: none yet).
    std::vector<int> run(n * 3, 0);
    // The edge of side s run from `from` to `to` on `face`: the partner's
    // reversed when it made one; a new one when the partner comes later and
    // nothing else can have made it (`fresh`); else found or made by a search.
    auto sideEdge = [&](const std::vector<int>& face, std::size_t s, int from, int to, bool fresh) {
        if (shared(face, s)) {
            const std::size_t p = std::size_t(partner[s]);
            if (run[p] != 0)
                return -run[p];
            if (fresh && p > s)
                return bb.NewEdge(from, to);
        }
        return bb.EdgeOf(from, to);
    };

    for (std::size_t i = 0; i < n; ++i) {
        const int t0 = top[i * 3], t1 = top[i * 3 + 1], t2 = top[i * 3 + 2];
        if (t0 == t1 || t1 == t2 || t2 == t0) {
            bb.Triangle(t0, t1, t2);
            continue;
        }
        int e[3];
        for (int k = 0; k < 3; ++k) {
            const std::size_t s = i * 3 + std::size_t(k);
            // Only the partner makes a surface edge over a plan side before the walls.
            e[k] = sideEdge(top, s, top[s], top[i * 3 + std::size_t((k + 1) % 3)], true);
            run[s] = e[k];
        }
        bb.TriangleOfEdges(e[0], e[1], e[2]);
    }

    for (std::size_t s = 0; s < n * 3; ++s) {
        std::size_t ia, ib;
        ends(s, ia, ib);
        const int p = partner[s];
        if (p < 0) {
            bb.Wall(bottom[ia], bottom[ib], top[ib], top[ia]);
            continue;
        }
        if (std::size_t(p) < s)
            continue;
        std::size_t oa, ob;
        partnerEnds(std::size_t(p), oa, ob);
        if (top[ia] != top[oa] || top[ib] != top[ob])
            bb.Wall(top[oa], top[ob], top[ib], top[ia]);
        if (bottom[ia] != bottom[oa] || bottom[ib] != bottom[ob])
            bb.Wall(bottom[ia], bottom[ib], bottom[ob], bottom[oa]);
    }

    // The floor runs each side the other way; walls may have made its edges.
    std::fill(run.begin(), run.end(), 0);
    for (std::size_t i = 0; i < n; ++i) {
        const int b0 = bottom[i * 3], b1 = bottom[i * 3 + 1], b2 = bottom[i * 3 + 2];
        if (b0 == b1 || b1 == b2 || b2 == b0) {
            bb.Triangle(b0, b2, b1);
            continue;
        }
        int e[3];
        for (int k = 2; k >= 0; --k) {
            const std::size_t s = i * 3 + std::size_t(k);
            // The partner's floor edge runs our side from a to b: reversed it is ours.
            // Where the column is closed at an end, its floor edge may be a
            // surface edge too: found by a search.
            const std::size_t ib = i * 3 + std::size_t((k + 1) % 3);
            const int from = bottom[ib], to = bottom[s];
            const bool fresh = bottom[s] != top[s] && bottom[ib] != top[ib];
            const int edge = sideEdge(bottom, s, from, to, fresh);
            e[2 - k] = edge;
            run[s] = edge;
        }
        bb.TriangleOfEdges(e[0], e[1], e[2]);
    }
    body.vertices.push_back({m.bounds.xMin, m.bounds.yMin, m.bounds.zMin});
    return body;
}

std::vector<Pt3> SurfaceTriangles(const Model& m)
{
    std::vector<Pt3> out;
    out.reserve(m.cells.size() * 3);
    for (const Cell& c : m.cells)
        for (int k = 0; k < 3; ++k)
            out.push_back({m.pts[std::size_t(c.v[k])].x, m.pts[std::size_t(c.v[k])].y, c.hi[k]});
    return out;
}

}  // namespace kvhost::model3d
