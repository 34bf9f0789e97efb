// The surface of a mesh's 3D model: its vertices, its polygons and their slopes, without the
// skirt, the floor and the model's stray vertices.
#include "Mesh.h"

#include "MeshLists.h"
#include "QM_Language.h"
#include "QM_String.h"
#include "Utils.h"

#include "API/UserInterface.h"
#include "Geometry/Vector3D.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace {

// A vertex closer than this to the lowest height lies on the floor or the skirt's bottom.
constexpr double kSame = 1e-7;
// The general text list (plus the language index) and its phase title "No Title".
constexpr short kGeneralTexts = 32540;
constexpr QM_Long kNoTitleString = 4;

// Limits a count to 0..INT_MAX, the range the bar's Int32 can show: -3 gives 0, and a count above
// INT_MAX gives INT_MAX instead of wrapping.
Int32 BarValue(QM_Long v)
{
    return Int32(std::min<QM_Long>(std::max<QM_Long>(v, 0), INT_MAX));
}

// The process window of one loop: one phase titled "No Title"; it is closed when the loop's
// scope ends, on every path out of it.
class PhaseWindow {
public:
    // The maximum must be on the same scale as the values later given to Step; a loop with two
    // passes over n entries passes 2 * n.
    explicit PhaseWindow(QM_Long maximum)
    {
        short phases = 1;
        InitPrg(phases);
        QM_String title = QM_Resource_GetString(short(kGeneralTexts + gQM_Language), kNoTitleString, false);
        int max = BarValue(maximum);
        SetPrgPhase(title, max);
    }
    ~PhaseWindow() { (void)ACAPI_Interface_CloseProcessWindow(); }
    PhaseWindow(PhaseWindow const&) = delete;
    PhaseWindow& operator=(PhaseWindow const&) = delete;

    void Step(QM_Long value)
    {
        const Int32 v = BarValue(value);
        (void)ACAPI_Interface_SetProcessValue(&v);
    }
};

// Reads one component of the current 3D model. Indexes start at 1, and one that does not fit the
// header's Int32 is refused before the cast could change it. Except for bodies, the index counts
// within the body read last, so ReadBody has to come first.
bool ReadComponent(API_3DTypeID type, QM_Long index, API_Component3D& c)
{
    if (index < 1 || index > INT_MAX)
        return false;
    c.header = {type, Int32(index)};
    return ACAPI_3D_GetComponent(&c) == NoError;
}

// The body of the index with its record; its components are read from it next.
bool ReadBody(Int32 index, MeshBody& body)
{
    body.Reset();
    API_Component3D c{};
    if (!ReadComponent(API_BodyID, index, c))
        return false;
    body.body = c.body;
    return true;
}

// Appends an entry that takes over the lists of `from`, which is left empty. Nothing is
// copied: a copy whose memory the host refused would come out empty and pass for a shorter
// result.
bool AppendTaking(QM_List<QM_Poly3D>& list, QM_Poly3D& from)
{
    if (!list.Append(QM_Poly3D()))
        return false;
    meshlists::Swap((*list.handle)[list.count - 1].points, from.points);
    return true;
}

bool AppendTaking(QM_List<MeshBody>& list, MeshBody& from)
{
    if (!list.Append(MeshBody()))
        return false;
    MeshBody& to = (*list.handle)[list.count - 1];
    // The record is plain data and is copied; only the two lists change owner.
    to.body = from.body;
    meshlists::Swap(to.vertices, from.vertices);
    meshlists::Swap(to.edges, from.edges);
    return true;
}

API_Coord3D Coord(API_VertType const& v)
{
    return {v.x, v.y, v.z};
}

// Takes the point by value, so the caller's point keeps its height.
API_Coord3D Flat(API_Coord3D p)
{
    p.z = 0.0;
    return p;
}

}  // namespace

// Works on the body that ReadBody read last. The sign of the edge is its direction: if edge 7
// joins vertices 3 and 4, then 7 gives 3, 4 and -7 gives 4, 3. The outputs are written only after
// both vertices were read, so a failure leaves them untouched.
bool Mesh::GetBodyPgonsVerts(QM_Long edge, API_Coord3D& first, API_Coord3D& second)
{
    API_Component3D c{};
    if (!ReadComponent(API_EdgeID, edge < 0 ? -edge : edge, c))
        return false;
    // Both indexes are saved first, because c is reused for the vertices.
    const Int32 v1 = c.edge.vert1, v2 = c.edge.vert2;
    if (!ReadComponent(API_VertID, v1, c))
        return false;
    const API_Coord3D a = Coord(c.vert);
    if (!ReadComponent(API_VertID, v2, c))
        return false;
    const API_Coord3D b = Coord(c.vert);
    first = edge > 0 ? a : b;
    second = edge > 0 ? b : a;
    return true;
}

// Marks each vertex named by an edge, then closes the gaps in place. With four vertices and the
// edges 1-2 and 2-4 the flags are 1, 1, 0, 1: three vertices stay, and the fourth moves into the
// third slot. A body without edges keeps no vertex.
bool Mesh::CutBodyVertsNotOfEdges(MeshBody& body)
{
    const QM_Long n = body.vertices.count;
    PhaseWindow window(2 * n);
    QM_List<bool> used;
    if (!meshlists::Resize(used, n))
        return false;
    bool* flag = *used.handle;
    std::fill(flag, flag + n, false);
    // Edge ends count from 1 and flags from 0. An end outside 1..n is passed over, as it would
    // write outside the flags.
    for (QM_Long e = 0; e < body.edges.count; ++e)
        for (const Int32 v : {(*body.edges.handle)[e].vert1, (*body.edges.handle)[e].vert2})
            if (v >= 1 && v <= n)
                flag[v - 1] = true;
    // kept never runs ahead of v, so no vertex is overwritten before it has been looked at.
    QM_Long kept = 0;
    for (QM_Long v = 0; v < n; ++v) {
        window.Step(v + 1);
        if ((*used.handle)[v])
            (*body.vertices.handle)[kept++] = (*body.vertices.handle)[v];
    }
    window.Step(2 * n);
    body.edges.Reset();  // its indexes no longer fit the vertex list
    return meshlists::Resize(body.vertices, kept);
}

// Heights 0, 0, 5, 7 leave 5 and 7; a body whose vertices all share one height is left with none.
// Stray vertices must be gone before this runs: one lying below the skirt would set the lowest
// height, and the skirt's bottom would stay.
bool Mesh::CutBodySkirt(MeshBody& body)
{
    const QM_Long n = body.vertices.count;
    PhaseWindow window(2 * n);
    double lowest = DBL_MAX;
    for (QM_Long v = 0; v < n; ++v) {
        window.Step(v + 1);
        lowest = std::min(lowest, (*body.vertices.handle)[v].z);
    }
    window.Step(2 * n);
    return meshlists::KeepIf(body.vertices, [lowest](API_VertType const& v) { return std::fabs(v.z - lowest) >= kSame; });
}

// Each body is read, cut and stored in turn, and the result is built only after the last one. A
// failure while reading leaves the caller's list as it was, though the bodies field may already
// hold some bodies.
bool Mesh::GetVertexes(API_Element& terrainMesh, QM_List<API_Coord3D>& result)
{
    mesh = terrainMesh;
    API_ElemInfo3D info{};
    if (ACAPI_Element_Get3DInfo(mesh.header, &info) != NoError)
        return false;
    bodies.Reset();
    for (Int32 b = info.fbody; b <= info.lbody; ++b) {
        MeshBody work;
        if (!ReadBody(b, work))
            return false;
        const QM_Long nVert = std::max<QM_Long>(work.body.nVert, 0), nEdge = std::max<QM_Long>(work.body.nEdge, 0);
        {
            // This scope closes the window before the two cuts below, which open windows of their
            // own.
            PhaseWindow window(nVert + nEdge);
            API_Component3D c{};
            if (!meshlists::Resize(work.vertices, nVert) || !meshlists::Resize(work.edges, nEdge))
                return false;
            for (QM_Long v = 1; v <= nVert; ++v) {
                window.Step(v);
                if (!ReadComponent(API_VertID, v, c))
                    return false;
                (*work.vertices.handle)[v - 1] = c.vert;
            }
            // Edges continue the bar where the vertices ended: with 100 vertices and 150 edges the
            // first edge shows 101 of 250.
            for (QM_Long e = 1; e <= nEdge; ++e) {
                window.Step(nVert + e);
                if (!ReadComponent(API_EdgeID, e, c))
                    return false;
                (*work.edges.handle)[e - 1] = c.edge;
            }
        }
        // The order matters: strays go first, then the skirt, and the append comes last because it
        // empties work.
        if (!CutBodyVertsNotOfEdges(work) || !CutBodySkirt(work) || !AppendTaking(bodies, work))
            return false;
    }
    QM_Long total = 0;
    for (QM_Long b = 0; b < bodies.count; ++b)
        total += (*bodies.handle)[b].vertices.count;
    result.Reset();
    if (!meshlists::Resize(result, total))
        return false;
    // Runs on across the bodies: with 3 and 2 vertices they fill entries 0 to 2 and 3 to 4.
    QM_Long at = 0;
    for (QM_Long b = 0; b < bodies.count; ++b) {
        const MeshBody& body = (*bodies.handle)[b];
        for (QM_Long v = 0; v < body.vertices.count; ++v)
            (*result.handle)[at++] = Coord((*body.vertices.handle)[v]);
    }
    return true;
}

// One point at the lowest height is enough to drop a polygon, which removes side faces along with
// the floor. With a floor at 0, a side of heights 0, 0, 5, 5 and a top of 5, 6, 7, only the top
// stays. Kept rings are moved out of the polygon list, so after a false result that list must not
// be used.
bool Mesh::CutPgonsSkirt()
{
    const QM_Long n = std::min(polygons.count, pgonsPoints.count);
    if (n == 0)
        return true;
    PhaseWindow window(2 * n);
    double lowest = DBL_MAX;
    for (QM_Long i = 0; i < n; ++i) {
        window.Step(i + 1);
        const QM_Poly3D& ring = (*polygons.handle)[i];
        for (QM_Long k = 0; k < ring.points.count; ++k)
            lowest = std::min(lowest, (*ring.points.handle)[k].z);
    }
    QM_List<QM_Poly3D> keptPolygons;
    QM_List<QM_Long> keptCounts;
    for (QM_Long i = 0; i < n; ++i) {
        window.Step(n + i + 1);
        QM_Poly3D& ring = (*polygons.handle)[i];
        bool touches = false;
        for (QM_Long k = 0; k < ring.points.count && !touches; ++k)
            touches = std::fabs((*ring.points.handle)[k].z - lowest) < kSame;
        // Count and ring are added together, so that entry i of both lists stays the same polygon.
        if (!touches && (!keptCounts.Append((*pgonsPoints.handle)[i]) || !AppendTaking(keptPolygons, ring)))
            return false;
    }
    meshlists::Swap(polygons, keptPolygons);
    meshlists::Swap(pgonsPoints, keptCounts);
    return true;
}

// The polygon and count fields serve as work lists for one body at a time, while the local lists
// gather all bodies and are swapped in at the end. After a false result the fields hold at most
// one body's unfinished data. The stored bodies carry only their records, without vertices or
// edges.
bool Mesh::GetPgons(API_Element& terrainMesh)
{
    mesh = terrainMesh;
    API_ElemInfo3D info{};
    if (ACAPI_Element_Get3DInfo(mesh.header, &info) != NoError)
        return false;
    bodies.Reset();
    QM_List<QM_Poly3D> allPolygons;
    QM_List<QM_Long> allCounts;
    for (Int32 b = info.fbody; b <= info.lbody; ++b) {
        MeshBody work;
        if (!ReadBody(b, work))
            return false;
        const QM_Long nPgon = std::max<QM_Long>(work.body.nPgon, 0);
        polygons.Reset();
        pgonsPoints.Reset();
        {
            PhaseWindow window(nPgon);
            if (!meshlists::Resize(polygons, nPgon) || !meshlists::Resize(pgonsPoints, nPgon))
                return false;
            API_Component3D c{};
            for (QM_Long p = 1; p <= nPgon; ++p) {
                window.Step(p);
                if (!ReadComponent(API_PgonID, p, c))
                    return false;
                // A triangle with edges a-b, b-c, c-a becomes a, b, c, a, so its point count is 4,
                // not 3.
                QM_List<API_Coord3D>& ring = (*polygons.handle)[p - 1].points;
                for (Int32 pe = c.pgon.fpedg; pe <= c.pgon.lpedg; ++pe) {
                    API_Component3D pedge{};
                    API_Coord3D from{}, to{};
                    if (!ReadComponent(API_PedgID, pe, pedge) || !GetBodyPgonsVerts(pedge.pedg.pedg, from, to))
                        return false;
                    // The first edge gives both its points, every further one its second: the
                    // ring ends on its first point again.
                    if ((pe == c.pgon.fpedg && !ring.Append(from)) || !ring.Append(to))
                        return false;
                }
                (*pgonsPoints.handle)[p - 1] = ring.count;
            }
        }
        // The cut runs while the lists hold this body alone, so the lowest height is the body's
        // own; a higher body in a joint list would keep its floor.
        if (!CutPgonsSkirt() || !AppendTaking(bodies, work) || !allCounts.InsertData(pgonsPoints, -1))
            return false;
        for (QM_Long p = 0; p < polygons.count; ++p)
            if (!AppendTaking(allPolygons, (*polygons.handle)[p]))
                return false;
    }
    meshlists::Swap(polygons, allPolygons);
    meshlists::Swap(pgonsPoints, allCounts);
    return true;
}

// The slope is the angle between the normal of a ring's first three points and the normal of the
// same points at height 0. Both follow the ring's direction, so it cancels out. Points (0,0,0),
// (1,0,0), (0,1,1) give normals along (0,-1,1) and (0,0,1), which is 45 degrees or about 0.785.
bool Mesh::ComputePgonsAngle()
{
    const QM_Long n = polygons.count;
    if (n == 0)
        return true;
    if (!meshlists::Resize(slopes, n))
        return false;
    for (QM_Long i = 0; i < n; ++i) {
        const QM_List<API_Coord3D>& ring = (*polygons.handle)[i].points;
        const QM_Long m = ring.count;
        API_Coord3D normal{0, 0, 0}, flat{0, 0, 0};
        if (m > 0) {
            const API_Coord3D& a = (*ring.handle)[0];
            // The remainder keeps the index inside a ring of fewer than three points: with two
            // points, c is the first point again.
            const API_Coord3D& b = (*ring.handle)[1 % m];
            const API_Coord3D& c = (*ring.handle)[2 % m];
            normal = Geometry::NormVector3D(a, b, c);
            flat = Geometry::NormVector3D(Flat(a), Flat(b), Flat(c));
        }
        (*slopes.handle)[i] = std::fabs(Geometry::GetVectors3DAngle(normal, flat));
    }
    return true;
}
