// Geometric core of the host's 3D model: terrain meshes as columns of terrain
// over triangles in plan, solid operations on them, and their bodies.
// Knows nothing of elements or memos; the element-facing layer feeds it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace kvhost::model3d {

// Two heights closer than this are one vertex of a body.
constexpr double kHeightTolerance = 1e-9;
// A column no thicker than this at any corner is no column: its top and
// bottom would be one in the body.
constexpr double kEmptyColumn = kHeightTolerance;
// Plan coordinates beyond this (in metres, either sign) are outside what the
// model computes with: such a mesh or operator body is refused.
constexpr double kCoordinateRange = 1e9;
// A level coordinate or polygon vertex this close to a fixed edge of the mesh
// (relative to the edge's coordinates) lies on it: the edge passes through it.
// It is what rounding leaves of a point computed on the edge.
constexpr double kOnEdgeRelative = 1e-12;

struct Pt2 {
    double x = 0.0, y = 0.0;
};
struct Pt3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

// Exact sign of the turn a -> b -> c: 1 left, -1 right, 0 collinear.
int Orientation(const Pt2& a, const Pt2& b, const Pt2& c);

// Lines of points one after the other in one array: a terrain's level lines are mostly
// single points, and a block for each would cost more than the point.
class PointLines {
public:
    // One line, read-only.
    class Line {
    public:
        Line(const Pt3* b, const Pt3* e) : b_(b), e_(e) {}
        const Pt3* begin() const { return b_; }
        const Pt3* end() const { return e_; }
        std::size_t size() const { return std::size_t(e_ - b_); }
        bool empty() const { return b_ == e_; }
        const Pt3& operator[](std::size_t i) const { return b_[i]; }
        const Pt3& front() const { return *b_; }
        const Pt3& back() const { return e_[-1]; }

    private:
        const Pt3* b_;
        const Pt3* e_;
    };
    // The last line, which may still grow.
    class Last {
    public:
        explicit Last(PointLines& of) : of_(of) {}
        void push_back(const Pt3& p)
        {
            of_.pts_.push_back(p);
            ++of_.ends_.back();
        }

    private:
        PointLines& of_;
    };
    class const_iterator {
    public:
        const_iterator(const PointLines& of, std::size_t i) : of_(&of), i_(i) {}
        Line operator*() const { return (*of_)[i_]; }
        const_iterator& operator++()
        {
            ++i_;
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return i_ != o.i_; }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }

    private:
        const PointLines* of_;
        std::size_t i_;
    };

    PointLines() = default;
    PointLines(std::initializer_list<std::vector<Pt3>> lines) { *this = lines; }
    PointLines& operator=(std::initializer_list<std::vector<Pt3>> lines)
    {
        clear();
        for (const auto& line : lines)
            push_back(line);
        return *this;
    }

    void push_back(const std::vector<Pt3>& line)
    {
        pts_.insert(pts_.end(), line.begin(), line.end());
        ends_.push_back(pts_.size());
    }
    // Starts a line of no points.
    void emplace_back() { ends_.push_back(pts_.size()); }
    Last back() { return Last(*this); }
    void reserve(std::size_t lines, std::size_t points)
    {
        ends_.reserve(lines);
        pts_.reserve(points);
    }
    void clear()
    {
        pts_.clear();
        ends_.clear();
    }

    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    Line operator[](std::size_t i) const
    {
        return Line(pts_.data() + (i == 0 ? 0 : ends_[i - 1]), pts_.data() + ends_[i]);
    }
    const_iterator begin() const { return const_iterator(*this, 0); }
    const_iterator end() const { return const_iterator(*this, ends_.size()); }
    // Every point of every line, in order.
    const std::vector<Pt3>& Points() const { return pts_; }

private:
    std::vector<Pt3> pts_;
    std::vector<std::size_t> ends_;  // past the last point of each line
};

// What the host knows of a mesh element, in absolute heights.
struct MeshInput {
    // Contours of the mesh polygon: the first is the outline, the others holes.
    // z of each vertex relative to the mesh's reference plane; a repeated
    // closing vertex is allowed.
    std::vector<std::vector<Pt3>> contours;
    // Level lines (z relative to the reference plane); a line of one
    // coordinate is a level point.
    PointLines levelLines;
    double baseZ = 0.0;       // absolute height of the reference plane (story + mesh level)
    double skirtLevel = 0.0;  // the floor lies this far below the reference plane
};

// One cell of an evaluated model: a triangle in plan (counter-clockwise,
// indexes into Model::pts) with its column's top and bottom at each corner;
// both are linear over the cell. A cell that an operation replaced keeps its
// slot with v[0] < 0 until the model is compacted.
struct Cell {
    int v[3] = {0, 0, 0};
    double hi[3] = {0, 0, 0};
    double lo[3] = {0, 0, 0};
    bool Alive() const { return v[0] >= 0; }
};

struct Box3 {
    double xMin = 0, yMin = 0, zMin = 0, xMax = 0, yMax = 0, zMax = 0;
    bool empty = true;
};

class RectGrid;

// A vector whose copies share their storage in chunks: a write copies only
// the chunk it falls in, so a model made from another by an operation costs
// what the operation touched, not the size of the model, and cached models
// share what they have in common.
template <class T>
class Chunked {
public:
    static constexpr std::size_t kChunk = 512;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T& operator[](std::size_t i) const { return (*chunks_[i / kChunk])[i % kChunk]; }
    T& Mutable(std::size_t i) { return Own(i / kChunk)[i % kChunk]; }
    void push_back(const T& v)
    {
        if (size_ % kChunk == 0) {
            chunks_.push_back(std::make_shared<std::vector<T>>());
            chunks_.back()->reserve(kChunk);
        }
        Own(chunks_.size() - 1).push_back(v);
        ++size_;
    }

    class const_iterator {
    public:
        const_iterator(const Chunked* c, std::size_t i) : c_(c), i_(i) {}
        const T& operator*() const { return (*c_)[i_]; }
        const_iterator& operator++()
        {
            ++i_;
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return i_ != o.i_; }

    private:
        const Chunked* c_;
        std::size_t i_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

private:
    std::vector<T>& Own(std::size_t c)
    {
        if (chunks_[c].use_count() > 1) {
            auto copy = std::make_shared<std::vector<T>>();
            copy->reserve(kChunk);
            copy->assign(chunks_[c]->begin(), chunks_[c]->end());
            chunks_[c] = std::move(copy);
        }
        return *chunks_[c];
    }

    std::vector<std::shared_ptr<std::vector<T>>> chunks_;
    std::size_t size_ = 0;
};

// An evaluated model: immutable once made, shared between cached states.
// Its live cells are a conforming triangulation of what is left of the mesh
// in plan: neighbouring cells share whole sides.
struct Model {
    Chunked<Pt2> pts;
    Chunked<Cell> cells;  // live and replaced (see Cell)
    std::size_t live = 0;  // live cells
    // A box that holds the model, larger where operations took from it:
    // enough to tell a slab that covers it all.
    Box3 extent;

    // Spatial index over the cells below `indexed`, shared with the models
    // this one was made from; later cells are searched one by one. Made on
    // first use.
    mutable std::shared_ptr<const RectGrid> index;
    mutable std::size_t indexed = 0;

    Model();
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    bool Empty() const { return live == 0; }
    const Box3& Bounds() const;
    double Volume() const;
    double MaxTop() const { return Bounds().zMax; }
    // Live cells whose plan box meets the rectangle, in increasing order.
    std::vector<int> CellsMeeting(double x0, double y0, double x1, double y1) const;
    // Drops replaced cells and unused points; the index is made anew.
    void Compact();

private:
    mutable Box3 bounds_;
    mutable bool boundsKnown_ = false;
};
using ModelPtr = std::shared_ptr<const Model>;

// The terrain as triangulated, before any operation.
struct Terrain {
    ModelPtr model;
    // Fixed edges of the triangulation that come from level lines (plan
    // vertex index pairs, smaller first), for checks and drawing.
    std::vector<std::pair<int, int>> levelEdges;
};

// Triangulates the mesh: constrained Delaunay over the polygon vertices,
// level points and level lines (level lines are fixed edges, crossing lines
// are split where they cross, and an edge passes through a point that lies
// on it within kOnEdgeRelative), clipped to the polygon. False when the
// polygon has fewer than three distinct vertices or no area, or when a
// coordinate is not finite or out of range.
[[nodiscard]] bool BuildTerrain(const MeshInput& in, Terrain& out);

// The solid operations a link can ask for.
enum class SolidOp {
    SubtractDown,  // 'SSUD': removes what lies below the operator's top
    SubtractUp,    // 'SSUU': lowers the top to the operator's top
    Add,           // 'SADD': raises the top to the operator's top
};

// An operator body as the model sees it: triangles in plan (counter-
// clockwise, none of zero area) whose top heights vary linearly over each;
// the top over a point is the highest of the triangles covering it. A slab
// also keeps its contours (outline first, then holes) so that a slab
// covering the whole model acts cheaply.
struct OperatorBody {
    std::vector<Pt3> triangles;  // three per triangle, absolute heights
    std::vector<std::vector<Pt2>> slabContours;
    double slabTop = 0.0;
};

// Whether every plan coordinate is finite and within kCoordinateRange.
bool InRange(const std::vector<Pt3>& pts);
bool InRange(const std::vector<std::vector<Pt2>>& contours);

// A slab body: the polygon (outline, holes) with a flat top at `top`. False
// when it covers nothing or lies out of range.
[[nodiscard]] bool MakeSlabBody(const std::vector<std::vector<Pt2>>& contours, double top, OperatorBody& out);
// A stand-in body given by triangles of its surface (a closed body or only
// its top); the footprint is their plan union, the top their highest.
// Out-of-range triangles give an empty body (see InRange).
OperatorBody MakeTriangleBody(std::vector<Pt3> triangles);

// The model after one operation; the input model is left as it was. Null
// when the operation cannot be computed.
[[nodiscard]] ModelPtr Apply(const ModelPtr& model, SolidOp op, const OperatorBody& body);

// A body as the host's 3D components expose it: 1-based indexes throughout.
struct Body {
    std::vector<Pt3> vertices;
    std::vector<std::pair<int, int>> edges;     // vertex indexes
    std::vector<std::pair<int, int>> polygons;  // first and last polygon-edge index
    std::vector<int> pedges;                    // signed edge index, negative: edge run backwards
    Box3 bounds;
};

// The surface, skirt walls and floor of the model as one body; after its
// vertices comes one stray vertex (the body's reference corner) that no edge uses.
Body MakeBody(const Model& model);

// Triangles of the model's surface, three corners each, for saving as a part.
std::vector<Pt3> SurfaceTriangles(const Model& model);

// --- the CGAL side (Triangulation.cpp) ---

// Constrained Delaunay triangulation of the mesh input, inside the polygon:
// points with z, counter-clockwise triangles, level-line edges.
struct TerrainTriangulation {
    std::vector<Pt3> pts;
    std::vector<int> tris;  // three per triangle
    std::vector<std::pair<int, int>> levelEdges;
};
[[nodiscard]] bool TriangulateMesh(const MeshInput& in, TerrainTriangulation& out);

// Triangles covering the inside of contours (even-odd nesting), counter-
// clockwise, over the returned points. False when the contours cannot be
// triangulated.
[[nodiscard]] bool TriangulateContours(const std::vector<std::vector<Pt2>>& contours, std::vector<Pt2>& pts,
                                       std::vector<int>& tris);

// A triangle handed to the exact overlay or given back by it: corners
// counter-clockwise, the column's top and bottom at each.
struct Prism {
    Pt2 p[3];
    double hi[3], lo[3];
};

// The cells after a solid operation, computed exactly and rounded once: the
// given cells (a conforming set holding every cell the body's triangles can
// reach) cut by the body's triangles and by the lines where the body's top
// meets the columns, then merged where neighbours carry the same column.
// The set's outer sides and every vertex on them stay as they are. Points
// that rounding would fold over a neighbour are put on the corner beside
// them or moved into the cells, so the result always stands (true).
[[nodiscard]] bool OverlayOperation(const std::vector<Prism>& cells, SolidOp op, const std::vector<Pt3>& triangles,
                                    std::vector<Prism>& out);
// The parts of the cells inside the rings (even-odd), columns unchanged.
[[nodiscard]] bool OverlayHoles(const std::vector<Prism>& cells, const std::vector<std::vector<Pt2>>& rings,
                                std::vector<Prism>& out);
// Whether the ring holds the whole rectangle: corners inside, no edge of the
// ring reaching into it (exact).
bool RingHoldsBox(const std::vector<Pt2>& ring, double x0, double y0, double x1, double y1);

}  // namespace kvhost::model3d
