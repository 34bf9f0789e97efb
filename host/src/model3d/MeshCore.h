// Geometric core of the host's 3D model: terrain meshes as columns of terrain
// over triangles in plan, solid operations on them, and their bodies.
// Knows nothing of elements or memos; the element-facing layer feeds it.
#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace kvhost::model3d {

// Two heights closer than this are one vertex of a body.
constexpr double kHeightTolerance = 1e-9;
// A column thinner than this is no column.
constexpr double kEmptyColumn = 1e-9;

struct Pt2 {
    double x = 0.0, y = 0.0;
};
struct Pt3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

// What the host knows of a mesh element, in absolute heights.
struct MeshInput {
    // Contours of the mesh polygon: the first is the outline, the others holes.
    // z of each vertex relative to the mesh's reference plane; a repeated
    // closing vertex is allowed.
    std::vector<std::vector<Pt3>> contours;
    // Level lines (z relative to the reference plane); a line of one
    // coordinate is a level point.
    std::vector<std::vector<Pt3>> levelLines;
    double baseZ = 0.0;       // absolute height of the reference plane (story + mesh level)
    double skirtLevel = 0.0;  // the floor lies this far below the reference plane
};

// One cell of an evaluated model: a triangle in plan (counter-clockwise,
// indexes into Model::pts) with its column's top and bottom at each corner;
// both are linear over the cell.
struct Cell {
    int v[3] = {0, 0, 0};
    double hi[3] = {0, 0, 0};
    double lo[3] = {0, 0, 0};
};

struct Box3 {
    double xMin = 0, yMin = 0, zMin = 0, xMax = 0, yMax = 0, zMax = 0;
    bool empty = true;
};

class CellGrid;

// An evaluated model: immutable once made, shared between cached states.
struct Model {
    std::vector<Pt2> pts;
    std::vector<Cell> cells;
    Box3 bounds;  // filled by Finish()

    Model();
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Computes the bounds; call once the cells are final.
    void Finish();
    double Volume() const;
    double MaxTop() const { return bounds.zMax; }
    // Bucket index of the cells, made on first use.
    const CellGrid& Grid() const;

private:
    mutable std::unique_ptr<CellGrid> grid_;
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
// are split where they cross), clipped to the polygon. False when the
// polygon has fewer than three distinct vertices or no area.
[[nodiscard]] bool BuildTerrain(const MeshInput& in, Terrain& out);

// The solid operations a link can ask for.
enum class SolidOp {
    SubtractDown,  // 'SSUD': removes what lies below the operator's top
    SubtractUp,    // 'SSUU': lowers the top to the operator's top
    Add,           // 'SADD': raises the top to the operator's top
};

// An operator body as the model sees it: triangles in plan whose top
// heights vary linearly over each; the top over a point is the highest of
// the triangles covering it. A slab also keeps its contours (outline first,
// then holes) so that a slab covering the whole model acts cheaply.
struct OperatorBody {
    std::vector<Pt3> triangles;  // three per triangle, absolute heights
    std::vector<std::vector<Pt2>> slabContours;
    double slabTop = 0.0;
};

// A slab body: the polygon (outline, holes) with a flat top at `top`.
[[nodiscard]] bool MakeSlabBody(const std::vector<std::vector<Pt2>>& contours, double top, OperatorBody& out);
// A stand-in body given by triangles of its surface (a closed body or only
// its top); the footprint is their plan union, the top their highest.
OperatorBody MakeTriangleBody(std::vector<Pt3> triangles);

// The model after one operation; the input model is left as it was.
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

// Constrained triangulation of a set of segments: every finite triangle,
// counter-clockwise, over the returned points (input points kept exactly).
void TriangulateSegments(const std::vector<std::pair<Pt2, Pt2>>& segments, std::vector<Pt2>& pts,
                         std::vector<int>& tris);

// Triangles covering the inside of contours (even-odd nesting).
void TriangulateContours(const std::vector<std::vector<Pt2>>& contours, std::vector<Pt2>& pts, std::vector<int>& tris);

}  // namespace kvhost::model3d
