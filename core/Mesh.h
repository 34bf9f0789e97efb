// Mesh and MeshBody: terrain heights read from the host's 3D model of a terrain mesh cut by a
// temporary slab, the skirt kept below the surface, feature objects cutting the terrain, and
// the surface of a mesh (vertices, polygons and their slopes).
#pragma once
#include "QM_BuildVariant.h"
#include "QM_Coords.h"
#include "QM_Geometry.h"
#include "QM_List.h"
#include "QM_Poly3D.h"

#include "API/Elements.h"
#include "API/Model3D.h"

// One body of a mesh's 3D model: the host's record of it, its vertices and its edges.
class MeshBody {
public:
    API_BodyType body;
    QM_List<API_VertType> vertices;
    QM_List<API_EdgeType> edges;

    MeshBody();
    ~MeshBody();
    MeshBody(MeshBody const&) = default;
    MeshBody& operator=(MeshBody const&) = default;

    void Reset();
};

// The working object of one height computation or surface reading; a caller builds one on the
// stack per operation. The elements an operation creates are deleted by it: a Mesh owns
// nothing in the project afterwards.
//
// Every operation that changes the project (the sampling slabs and their links, the skirt, the
// object links) runs inside the caller's undoable command; a failure is a false result, and the
// caller's command is the unit that is rolled back.
class Mesh {
public:
    // The level of the story with that index; false when the host has no such story.
    [[nodiscard]] static bool StoryLevel(Int16 index, double& level);

    API_Element mesh;                   // the terrain mesh the last operation worked on
    QM_List<MeshBody> bodies;           // bodies of its 3D model, stripped of floor and strays
    QM_List<API_Coord3D> vertices;      // vertices of the model read after a cut
    QM_List<QM_Poly3D> polygons;        // surface polygons, each a closed ring
    QM_List<QM_Long> pgonsPoints;       // points of each surface polygon
    QM_List<double> slopes;             // slope of each surface polygon, radians
    API_Element slab;                   // the temporary slab of HeightsPoly and FillTriVerts

    Mesh();
    ~Mesh();
    Mesh(Mesh const&) = delete;
    Mesh& operator=(Mesh const&) = delete;

    // Zeroes both elements and empties every list.
    void Reset();

    // Heights of a closed contour (its last point repeats the first) through one slab with the
    // contour as its hole; the lowest and highest surface heights of the cut go to the outputs.
    [[nodiscard]] bool HeightsPoly(API_Element& terrainMesh, QM_List<QM_Coord3DLong>& points, double& lowest,
                                   double& highest);
    // Heights of separate points, each through its own slab with a 0.5 square hole whose first
    // corner is the point; the outputs are the lowest and highest surface heights over all the
    // points. An empty list leaves the outputs as they are.
    [[nodiscard]] bool HeightsPoly2(API_Element& terrainMesh, QM_List<QM_Coord3DLong>& points, double& lowest,
                                    double& highest);
    // The whole cut model of a closed contour, bottom vertices included, in `vertices`.
    [[nodiscard]] bool FillTriVerts(API_Element& terrainMesh, QM_List<QM_Coord3DLong>& points);

    // The sampling slab in the slab field, over the mesh's bounds enlarged by 200; `created`
    // tells whether the slab field holds a new element that must be deleted.
    [[nodiscard]] bool HeightsCreateSlab(QM_List<QM_Coord3DLong>& points, bool& created);
    // The same kind of slab in the given element, over the given box as it is.
    [[nodiscard]] bool HeightsCreateSlab2(API_Element& slabElement, QM_List<QM_Coord3DLong>& points, QM_Box3D& box);
    // Every vertex of the mesh's model, one less per body (the body's reference corner).
    [[nodiscard]] bool HeightsGetTriVerts();
    // Keeps the surface vertices (those above the lowest z) and gives their lowest and highest
    // z, 0.0 both when none is left. False when the host refused the memory of the shorter list.
    [[nodiscard]] bool HeightsLessHighLevel(double& lowest, double& highest);
    // Each point but the last takes the highest vertex standing on it, or the default; the last
    // takes the first's height (the contour is closed).
    bool HeightsCompute(QM_List<QM_Coord3DLong>& points, double defaultHeight);
    bool HeightsCompute1(QM_Coord3DLong& point, double defaultHeight);

    // Lowers the skirt level of the record so that the skirt's bottom lies 1 below the lowest
    // surface point (given, or read from the mesh's polygon and level points); the caller
    // stores the record. False only when the memo cannot be read.
    [[nodiscard]] bool CheckSkirtLevel(API_Element& terrainMesh, double* lowest, bool& changed);
    // Has the host change only the skirt level of the mesh; the head form reads the element first
    // and receives its new head.
    [[nodiscard]] bool UpdSkirtLevel(API_Elem_Head& head, double level);
    [[nodiscard]] bool UpdSkirtLevel(API_Element& element, double level);
    // The terrain trims the object: the object is the target of a subtraction extruded downward
    // whose operator is the terrain mesh. An existing link counts.
    [[nodiscard]] bool AttachToMesh(API_Element& terrainMesh, API_Element& object);

    // The surface vertices of every body of the mesh's model, body after body.
    [[nodiscard]] bool GetVertexes(API_Element& terrainMesh, QM_List<API_Coord3D>& result);
    // The surface polygons of the mesh's model and their point counts.
    [[nodiscard]] bool GetPgons(API_Element& terrainMesh);
    // The slope of each polygon read by GetPgons. False when the host refused the list's memory.
    [[nodiscard]] bool ComputePgonsAngle();
    // Keeps the vertices that an edge uses and empties the edge list.
    [[nodiscard]] bool CutBodyVertsNotOfEdges(MeshBody& body);
    // Drops the vertices at the body's lowest height.
    [[nodiscard]] bool CutBodySkirt(MeshBody& body);
    // Drops the polygons that touch the lowest height of all polygons.
    [[nodiscard]] bool CutPgonsSkirt();
    // The ends of edge n of the body read last, swapped for -n.
    [[nodiscard]] bool GetBodyPgonsVerts(QM_Long edge, API_Coord3D& first, API_Coord3D& second);
};
