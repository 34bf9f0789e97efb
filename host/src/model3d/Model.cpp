// Evaluated terrain models: building from the triangulation, solid
// operations as exact local overlays (Triangulation.cpp), the spatial index
// of cells, bodies, bounds and volumes.
#include "model3d/MeshCore.h"

#include "model3d/RectGrid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace kvhost::model3d {

namespace {

// Cells made after the model's index was made that queries may search one by
// one; beyond this the model is indexed anew, so a query stays cheap however
// many operations came before. Only when most cells are replaced ones is it
// compacted: until then it keeps sharing its cells with the model it was made
// from (compacting renumbers every cell, and so copies them all).
constexpr std::size_t kUnindexedCells = 2048;

double Cross(const Pt2& a, const Pt2& b, const Pt2& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

Rect2 CellRect(const Model& m, const Cell& c)
{
    Rect2 r;
    for (int k = 0; k < 3; ++k)
        r.Add(m.pts[std::size_t(c.v[k])].x, m.pts[std::size_t(c.v[k])].y);
    return r;
}

bool InRange(double x, double y)
{
    return std::isfinite(x) && std::isfinite(y) && std::fabs(x) <= kCoordinateRange &&
           std::fabs(y) <= kCoordinateRange;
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
using PointIndex = std::unordered_map<std::pair<double, double>, int, KeyHash>;

}  // namespace

// ---- the grid of rectangles

RectGrid::RectGrid(std::vector<Rect2> rects) : rects_(std::move(rects))
{
    Build(rects_.size(), [&](std::size_t i) { return rects_[i]; }, false);
}

RectGrid::RectGrid(std::size_t count, const std::function<Rect2(std::size_t)>& rectOf)
{
    Build(count, rectOf, true);
}

void RectGrid::Build(std::size_t n, const std::function<Rect2(std::size_t)>& rectOf, bool coarse)
{
    std::size_t valid = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (const Rect2 r = rectOf(i); r.Valid())
            all_.Add(r), ++valid;
    // About two rectangles a bucket; eight where the owner tests the candidates itself: a
    // small rectangle then lies in fewer buckets, and the grid holds fewer entries.
    const double perBucket = coarse ? 8.0 * double(n) / double(std::max<std::size_t>(valid, 1)) : 2.0;
    side_ = std::max<std::size_t>(1, std::min<std::size_t>(1024, std::size_t(std::sqrt(double(n) / perBucket))));
    const double w = all_.Valid() ? std::max(all_.x1 - all_.x0, 1e-300) : 1.0;
    const double h = all_.Valid() ? std::max(all_.y1 - all_.y0, 1e-300) : 1.0;
    sx_ = double(side_) / w;
    sy_ = double(side_) / h;
    auto forBuckets = [&](const Rect2& r, auto f) {
        const std::size_t bx0 = Bucket(r.x0, all_.x0, sx_), bx1 = Bucket(r.x1, all_.x0, sx_);
        const std::size_t by0 = Bucket(r.y0, all_.y0, sy_), by1 = Bucket(r.y1, all_.y0, sy_);
        for (std::size_t by = by0; by <= by1; ++by)
            for (std::size_t bx = bx0; bx <= bx1; ++bx)
                f(by * side_ + bx);
    };
    // start_[b + 1] counts bucket b's items, then becomes where they start; each is
    // filled from there, which leaves start_[b + 1] at its end.
    start_.assign(side_ * side_ + 2, 0);
    for (std::size_t i = 0; i < n; ++i)
        if (const Rect2 r = rectOf(i); r.Valid())
            forBuckets(r, [&](std::size_t b) { ++start_[b + 2]; });
    for (std::size_t b = 2; b < start_.size(); ++b)
        start_[b] += start_[b - 1];
    items_.resize(start_.back());
    for (std::size_t i = 0; i < n; ++i)
        if (const Rect2 r = rectOf(i); r.Valid())
            forBuckets(r, [&](std::size_t b) { items_[start_[b + 1]++] = int(i); });
    start_.pop_back();
}

std::size_t RectGrid::Bucket(double v, double origin, double scale) const
{
    const double f = (v - origin) * scale;
    if (!(f > 0))
        return 0;
    if (f >= double(side_ - 1))
        return side_ - 1;
    return std::size_t(f);
}

void RectGrid::Collect(const Rect2& r, bool test, std::vector<int>& out) const
{
    out.clear();
    if (!all_.Valid() || !(r.x0 <= r.x1 && r.y0 <= r.y1) || !all_.Meets(r))
        return;
    const std::size_t bx0 = Bucket(r.x0, all_.x0, sx_), bx1 = Bucket(r.x1, all_.x0, sx_);
    const std::size_t by0 = Bucket(r.y0, all_.y0, sy_), by1 = Bucket(r.y1, all_.y0, sy_);
    for (std::size_t by = by0; by <= by1; ++by)
        for (std::size_t bx = bx0; bx <= bx1; ++bx) {
            const std::size_t b = by * side_ + bx;
            for (std::size_t k = start_[b]; k < start_[b + 1]; ++k)
                if (!test || rects_[std::size_t(items_[k])].Meets(r))
                    out.push_back(items_[k]);
        }
}

void RectGrid::Query(const Rect2& r, std::vector<int>& out) const
{
    if (rects_.empty()) {
        out.clear();
        return;
    }
    Collect(r, true, out);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

void RectGrid::Candidates(const Rect2& r, std::vector<int>& out) const
{
    Collect(r, false, out);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

// ---- models

Model::Model() = default;
Model::~Model() = default;

const Box3& Model::Bounds() const
{
    if (boundsKnown_)
        return bounds_;
    bounds_ = {};
    bool first = true;
    for (const Cell& c : cells) {
        if (!c.Alive())
            continue;
        for (int k = 0; k < 3; ++k) {
            const Pt2& p = pts[std::size_t(c.v[k])];
            if (first) {
                bounds_ = {p.x, p.y, c.lo[k], p.x, p.y, c.hi[k], false};
                first = false;
            }
            bounds_.xMin = std::min(bounds_.xMin, p.x), bounds_.xMax = std::max(bounds_.xMax, p.x);
            bounds_.yMin = std::min(bounds_.yMin, p.y), bounds_.yMax = std::max(bounds_.yMax, p.y);
            bounds_.zMin = std::min(bounds_.zMin, std::min(c.lo[k], c.hi[k]));
            bounds_.zMax = std::max(bounds_.zMax, std::max(c.lo[k], c.hi[k]));
        }
    }
    boundsKnown_ = true;
    return bounds_;
}

double Model::Volume() const
{
    double v = 0.0;
    for (const Cell& c : cells) {
        if (!c.Alive())
            continue;
        const double area = 0.5 * Cross(pts[std::size_t(c.v[0])], pts[std::size_t(c.v[1])], pts[std::size_t(c.v[2])]);
        v += area * ((c.hi[0] - c.lo[0]) + (c.hi[1] - c.lo[1]) + (c.hi[2] - c.lo[2])) / 3.0;
    }
    return v;
}

std::vector<int> Model::CellsMeeting(double x0, double y0, double x1, double y1) const
{
    if (!index) {
        // Only the buckets are kept: each cell's rectangle is made again from its corners.
        index = std::make_shared<const RectGrid>(cells.size(), [&](std::size_t i) {
            return cells[i].Alive() ? CellRect(*this, cells[i]) : Rect2{};
        });
        indexed = cells.size();
    }
    Rect2 r;
    r.Add(x0, y0);
    r.Add(x1, y1);
    std::vector<int> out;
    index->Candidates(r, out);
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&](int i) {
                                 const Cell& c = cells[std::size_t(i)];
                                 return !c.Alive() || !CellRect(*this, c).Meets(r);
                             }),
              out.end());
    for (std::size_t i = indexed; i < cells.size(); ++i)
        if (cells[i].Alive() && CellRect(*this, cells[i]).Meets(r))
            out.push_back(int(i));
    return out;
}

void Model::Compact()
{
    std::vector<int> map(pts.size(), -1);
    Chunked<Pt2> keptPts;
    Chunked<Cell> keptCells;
    for (Cell c : cells) {
        if (!c.Alive())
            continue;
        for (int& v : c.v) {
            if (map[std::size_t(v)] < 0) {
                map[std::size_t(v)] = int(keptPts.size());
                keptPts.push_back(pts[std::size_t(v)]);
            }
            v = map[std::size_t(v)];
        }
        keptCells.push_back(c);
    }
    pts = std::move(keptPts);
    cells = std::move(keptCells);
    live = cells.size();
    index.reset();
    indexed = 0;
    boundsKnown_ = false;
}

bool BuildTerrain(const MeshInput& in, Terrain& out)
{
    out = {};
    if (!std::isfinite(in.baseZ) || !std::isfinite(in.skirtLevel))
        return false;
    for (const auto& line : in.contours)
        for (const Pt3& p : line)
            if (!std::isfinite(p.z))
                return false;
    for (const Pt3& p : in.levelLines.Points())
        if (!std::isfinite(p.z))
            return false;
    TerrainTriangulation tt;
    if (!TriangulateMesh(in, tt))
        return false;
    auto m = std::make_shared<Model>();
    for (const Pt3& p : tt.pts)
        m->pts.push_back({p.x, p.y});
    const double floorZ = in.baseZ - in.skirtLevel;
    for (std::size_t i = 0; i < tt.tris.size() / 3; ++i) {
        Cell c;
        for (int k = 0; k < 3; ++k) {
            c.v[k] = tt.tris[3 * i + std::size_t(k)];
            c.hi[k] = in.baseZ + tt.pts[std::size_t(c.v[k])].z;
            c.lo[k] = floorZ;
        }
        m->cells.push_back(c);
    }
    m->live = m->cells.size();
    m->extent = m->Bounds();
    out.model = std::move(m);
    out.levelEdges = std::move(tt.levelEdges);
    return true;
}

bool InRange(const std::vector<Pt3>& pts)
{
    for (const Pt3& p : pts)
        if (!InRange(p.x, p.y) || !std::isfinite(p.z))
            return false;
    return true;
}

bool InRange(const std::vector<std::vector<Pt2>>& contours)
{
    for (const auto& c : contours)
        for (const Pt2& p : c)
            if (!InRange(p.x, p.y))
                return false;
    return true;
}

bool MakeSlabBody(const std::vector<std::vector<Pt2>>& contours, double top, OperatorBody& out)
{
    out = {};
    if (!std::isfinite(top) || !InRange(contours))
        return false;
    std::vector<Pt2> pts;
    std::vector<int> tris;
    if (!TriangulateContours(contours, pts, tris) || tris.empty())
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
    if (!InRange(triangles))
        return b;
    // Plan-degenerate triangles (walls of a closed body) cover nothing.
    for (std::size_t i = 0; i < triangles.size(); i += 3) {
        const Pt2 a{triangles[i].x, triangles[i].y}, p{triangles[i + 1].x, triangles[i + 1].y},
            q{triangles[i + 2].x, triangles[i + 2].y};
        const int turn = Orientation(a, p, q);
        if (turn > 0)
            b.triangles.insert(b.triangles.end(), {triangles[i], triangles[i + 1], triangles[i + 2]});
        else if (turn < 0)  // counter-clockwise in plan
            b.triangles.insert(b.triangles.end(), {triangles[i], triangles[i + 2], triangles[i + 1]});
    }
    return b;
}

namespace {

std::vector<Prism> PrismsOf(const Model& m, const std::vector<int>& ids, PointIndex& index)
{
    std::vector<Prism> out;
    out.reserve(ids.size());
    for (int id : ids) {
        const Cell& c = m.cells[std::size_t(id)];
        Prism p;
        for (int k = 0; k < 3; ++k) {
            p.p[k] = m.pts[std::size_t(c.v[k])];
            p.hi[k] = c.hi[k];
            p.lo[k] = c.lo[k];
            index.emplace(std::make_pair(p.p[k].x + 0.0, p.p[k].y + 0.0), c.v[k]);
        }
        out.push_back(p);
    }
    return out;
}

// Adds the pieces as cells of `out`, reusing the model's points where they match.
void AddPieces(const std::vector<Prism>& pieces, Model& out, PointIndex& index)
{
    for (const Prism& pc : pieces) {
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
        ++out.live;
        for (int k = 0; k < 3; ++k) {
            Box3& e = out.extent;
            if (e.empty)
                e = {pc.p[k].x, pc.p[k].y, pc.lo[k], pc.p[k].x, pc.p[k].y, pc.hi[k], false};
            e.xMin = std::min(e.xMin, pc.p[k].x), e.xMax = std::max(e.xMax, pc.p[k].x);
            e.yMin = std::min(e.yMin, pc.p[k].y), e.yMax = std::max(e.yMax, pc.p[k].y);
            e.zMin = std::min(e.zMin, pc.lo[k]), e.zMax = std::max(e.zMax, pc.hi[k]);
        }
    }
}

// Whether the cell lies clear of every triangle of the body by more than
// `margin` in plan: a separating line along a side of one of them (in
// doubles, whose error is far below the margin).
bool Clear(const Model& m, const Cell& c, const OperatorBody& body, double margin)
{
    Pt2 p[3];
    for (int k = 0; k < 3; ++k)
        p[k] = m.pts[std::size_t(c.v[k])];
    auto separated = [&](const Pt2* a, const Pt2* b) {
        // A side of triangle a (counter-clockwise) with all of b beyond it.
        for (int k = 0; k < 3; ++k) {
            const Pt2& s = a[k];
            const Pt2& e = a[(k + 1) % 3];
            const double len = std::hypot(e.x - s.x, e.y - s.y);
            if (!(len > 0))
                continue;
            bool beyond = true;
            for (int j = 0; j < 3 && beyond; ++j)
                beyond = Cross(s, e, b[j]) / len < -margin;
            if (beyond)
                return true;
        }
        return false;
    };
    for (std::size_t i = 0; i + 2 < body.triangles.size(); i += 3) {
        const Pt2 t[3] = {{body.triangles[i].x, body.triangles[i].y},
                          {body.triangles[i + 1].x, body.triangles[i + 1].y},
                          {body.triangles[i + 2].x, body.triangles[i + 2].y}};
        if (!separated(p, t) && !separated(t, p))
            return false;
    }
    return true;
}

// A slab that covers the whole model from above removes everything but
// what lies under its holes: only the cells under the holes are touched.
ModelPtr KeepUnderHoles(const ModelPtr& model, const OperatorBody& slab)
{
    Rect2 holes;
    std::vector<std::vector<Pt2>> rings(slab.slabContours.begin() + 1, slab.slabContours.end());
    for (const auto& ring : rings)
        for (const Pt2& p : ring)
            holes.Add(p.x, p.y);
    auto out = std::make_shared<Model>();
    if (holes.Valid()) {
        PointIndex index;
        const std::vector<Prism> cells =
            PrismsOf(*model, model->CellsMeeting(holes.x0, holes.y0, holes.x1, holes.y1), index);
        std::vector<Prism> pieces;
        if (!OverlayHoles(cells, rings, pieces))
            return nullptr;
        PointIndex fresh;
        AddPieces(pieces, *out, fresh);
    }
    return out;
}

}  // namespace

ModelPtr Apply(const ModelPtr& model, SolidOp op, const OperatorBody& body)
{
    if (!model || model->Empty() || body.triangles.empty())
        return model;
    if (op == SolidOp::SubtractDown && body.slabContours.size() >= 1) {
        const Box3& b = model->extent;
        if (body.slabTop >= b.zMax && RingHoldsBox(body.slabContours[0], b.xMin, b.yMin, b.xMax, b.yMax))
            return KeepUnderHoles(model, body);
    }

    Rect2 reach;
    for (const Pt3& p : body.triangles)
        reach.Add(p.x, p.y);
    // Cells left out lie clear of the body by more than rounding, so no
    // point made by the operation can come near their sides.
    const double margin =
        1e-12 * (1.0 + std::max({std::fabs(reach.x0), std::fabs(reach.y0), std::fabs(reach.x1), std::fabs(reach.y1)}));
    std::vector<int> ids =
        model->CellsMeeting(reach.x0 - margin, reach.y0 - margin, reach.x1 + margin, reach.y1 + margin);
    ids.erase(std::remove_if(ids.begin(), ids.end(), [&](int id) { return Clear(*model, model->cells[std::size_t(id)], body, margin); }),
              ids.end());
    if (ids.empty())
        return model;  // the body lies beside the model
    PointIndex index;
    const std::vector<Prism> cells = PrismsOf(*model, ids, index);
    std::vector<Prism> pieces;
    if (!OverlayOperation(cells, op, body.triangles, pieces))
        return nullptr;

    auto out = std::make_shared<Model>();
    out->pts = model->pts;
    out->cells = model->cells;
    out->live = model->live;
    out->extent = model->extent;
    out->index = model->index;
    out->indexed = model->indexed;
    for (int id : ids) {
        out->cells.Mutable(std::size_t(id)).v[0] = -1;
        --out->live;
    }
    AddPieces(pieces, *out, index);
    if (out->cells.size() > 2 * out->live + kUnindexedCells) {
        out->Compact();
    } else if (out->cells.size() - out->indexed > kUnindexedCells) {
        out->index.reset();
        out->indexed = 0;
    }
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
    body.bounds = m.Bounds();
    if (m.Empty())
        return body;
    // Replaced cells have no part in the body.
    std::vector<Cell> cells;
    cells.reserve(m.live);
    for (const Cell& c : m.cells)
        if (c.Alive())
            cells.push_back(c);
    BodyBuilder bb(m, body);
    const std::size_t n = cells.size();
    std::vector<int> top(n * 3), bottom(n * 3);
    for (std::size_t i = 0; i < n; ++i) {
        const Cell& c = cells[i];
        for (int k = 0; k < 3; ++k)
            top[i * 3 + std::size_t(k)] = bb.Vertex(c.v[k], c.hi[k]);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Cell& c = cells[i];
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
                const Cell& c = cells[i];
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
    body.vertices.push_back({m.Bounds().xMin, m.Bounds().yMin, m.Bounds().zMin});
    return body;
}

std::vector<Pt3> SurfaceTriangles(const Model& m)
{
    std::vector<Pt3> out;
    out.reserve(m.live * 3);
    for (const Cell& c : m.cells)
        for (int k = 0; c.Alive() && k < 3; ++k)
            out.push_back({m.pts[std::size_t(c.v[k])].x, m.pts[std::size_t(c.v[k])].y, c.hi[k]});
    return out;
}

}  // namespace kvhost::model3d
