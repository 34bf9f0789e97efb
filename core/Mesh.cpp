// Mesh and MeshBody: the sampling slabs, the heights read from the cut model, the skirt and the
// object links.
#include "Mesh.h"

#include "MeshLists.h"
#include "QM_Elements.h"

#include "API/Database.h"
#include "GS/Array.h"
#include "GS/GSMemory.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// Two plan positions closer than this in x and in y are one point; two heights closer than
// this are one level.
constexpr double kSame = 1e-7;
// The sampling slab covers the mesh's bounds enlarged by this on each side in plan ...
constexpr double kSlabMargin = 200.0;
// ... and reaches from 1 below the mesh's lowest point to this above its highest.
constexpr double kSlabAbove = 101.0;
constexpr double kSlabBelow = 1.0;
// Side of the square hole through which HeightsPoly2 samples one point.
constexpr double kSquareSide = 0.5;
// Status codes of a point list: the middle point of an arc (no polygon vertex), an ordinary
// vertex and the end of a contour.
constexpr QM_Long kArcMiddle = 2;
constexpr QM_Long kVertexCode = 15;
constexpr QM_Long kContourEnd = -1;
// The flag value every solid link of the feature base is made with.
constexpr UInt32 kLinkFlags = 1;
constexpr API_AttributeIndex kSlabLayer = 1;
// The skirt's bottom goes this far below the lowest surface point.
constexpr double kSkirtBelow = 1.0;

// The box a sampling slab covers: the mesh's bounds enlarged in plan by the margin.
bool SlabBox(const API_Element& mesh, QM_Box3D& box)
{
    API_Box3D bounds{};
    if (ACAPI_Database_CalcBounds(&mesh.header, &bounds) != NoError)
        return false;
    box = {bounds.xMin - kSlabMargin, bounds.yMin - kSlabMargin, bounds.zMin,
           bounds.xMax + kSlabMargin, bounds.yMax + kSlabMargin, bounds.zMax};
    return true;
}

// A link of the mesh to an operator that subtracts with downward extrusion; one that exists
// already counts as made.
bool LinkDown(API_Guid const& target, API_Guid const& op)
{
    const GSErrCode err = ACAPI_Element_SolidLink_Create(target, op, APISolid_SubstDown, kLinkFlags);
    return err == NoError || err == APIERR_LINKEXIST;
}

// The level of the story with the index; false when the host has no such story.
bool StoryLevel(Int16 index, double& level)
{
    API_StoryInfo info{};
    if (ACAPI_Environment_GetStorySettings(&info) != NoError)
        return false;
    bool found = false;
    if (info.data) {
        const QM_Long records = QM_Long(BMGetHandleSize(reinterpret_cast<GSHandle>(info.data)) / GSSize(sizeof(API_StoryType)));
        for (QM_Long i = 0; i < records && !found; ++i)
            if ((*info.data)[i].index == index) {
                level = (*info.data)[i].level;
                found = true;
            }
        GSHandle h = reinterpret_cast<GSHandle>(info.data);
        (void)BMKillHandle(&h);
    }
    return found;
}

template <class T>
T** NewHandle(QM_Long n)
{
    return reinterpret_cast<T**>(BMAllocateHandle(GSSize(n * QM_Long(sizeof(T))), ALLOCATE_CLEAR, 0));
}

bool DeleteElements(GS::Array<API_Guid> const& guids)
{
    return ACAPI_Element_Delete(guids) == NoError;
}

}  // namespace

bool Mesh::StoryLevel(Int16 index, double& level) { return ::StoryLevel(index, level); }

MeshBody::MeshBody()
{
    Reset();
}

MeshBody::~MeshBody()
{
    Reset();
}

void MeshBody::Reset()
{
    std::memset(&body, 0, sizeof body);
    vertices.Reset();
    edges.Reset();
}

Mesh::Mesh()
{
    Reset();
}

Mesh::~Mesh()
{
    Reset();
}

void Mesh::Reset()
{
    std::memset(&mesh, 0, sizeof mesh);
    std::memset(&slab, 0, sizeof slab);
    bodies.Reset();
    vertices.Reset();
    polygons.Reset();
    pgonsPoints.Reset();
    slopes.Reset();
}

bool Mesh::HeightsCreateSlab(QM_List<QM_Coord3DLong>& points, bool& created)
{
    created = false;
    QM_Box3D box{};
    if (!SlabBox(mesh, box))
        return false;
    const bool made = HeightsCreateSlab2(slab, points, box);
    // The host may have made the element even when a later step of the creation failed.
    created = slab.header.guid != APINULLGuid;
    return made;
}

bool Mesh::HeightsCreateSlab2(API_Element& slabElement, QM_List<QM_Coord3DLong>& points, QM_Box3D& box)
{
    std::memset(&slabElement, 0, sizeof slabElement);
    slabElement.header.typeID = API_SlabID;
    if (ACAPI_Element_GetDefaults(&slabElement, nullptr) != NoError)
        return false;
    slabElement.header.guid = APINULLGuid;
    double storyLevel = 0.0;
    if (!StoryLevel(mesh.header.floorInd, storyLevel))
        return false;

    QM_Long kept = 0;
    for (QM_Long i = 0; i < points.count; ++i)
        if ((*points.handle)[i].status != kArcMiddle)
            ++kept;
    constexpr QM_Long kRectangle = 5;
    const QM_Long nCoords = kRectangle + kept;
    API_ElementMemo memo{};
    memo.coords = NewHandle<API_Coord>(nCoords + 1);
    memo.pends = NewHandle<Int32>(3);
    if (!memo.coords || !memo.pends) {
        QM_ReleaseMemo(memo);
        return false;
    }
    API_Coord* c = *memo.coords;
    c[1] = {box.xMin, box.yMin};
    c[2] = {box.xMin, box.yMax};
    c[3] = {box.xMax, box.yMax};
    c[4] = {box.xMax, box.yMin};
    c[5] = {box.xMin, box.yMin};
    QM_Long at = kRectangle;
    for (QM_Long i = 0; i < points.count; ++i) {
        const QM_Coord3DLong& p = (*points.handle)[i];
        if (p.status != kArcMiddle)
            c[++at] = {p.coord.x, p.coord.y};
    }
    (*memo.pends)[0] = 0;
    (*memo.pends)[1] = Int32(kRectangle);
    (*memo.pends)[2] = Int32(nCoords);

    API_SlabType& s = slabElement.slab();
    s.poly = {Int32(nCoords), 2, 0};
    slabElement.header.floorInd = mesh.header.floorInd;
    slabElement.header.layer = kSlabLayer;
    s.thickness = std::fabs(box.zMax - box.zMin) + kSlabAbove + kSlabBelow;
    s.level = box.zMax + kSlabAbove - storyLevel;
    return QM_Element::Create(slabElement, &memo, true) == NoError;
}

bool Mesh::HeightsGetTriVerts()
{
    vertices.Reset();
    API_ElemInfo3D info{};
    if (ACAPI_Element_Get3DInfo(mesh.header, &info) != NoError)
        return false;
    for (Int32 b = info.fbody; b <= info.lbody; ++b) {
        API_Component3D c{};
        c.header = {API_BodyID, b};
        if (ACAPI_3D_GetComponent(&c) != NoError)
            return false;
        const Int32 n = c.body.nVert;
        const QM_Long start = vertices.count;
        if (n > 1 && !meshlists::Resize(vertices, start + n - 1))
            return false;
        for (Int32 v = 1; v <= n; ++v) {
            c.header = {API_VertID, v};
            if (ACAPI_3D_GetComponent(&c) != NoError)
                return false;
            // The body's last vertex (its reference corner) is read but not kept.
            if (v < n)
                (*vertices.handle)[start + v - 1] = {c.vert.x, c.vert.y, c.vert.z};
        }
    }
    return true;
}

bool Mesh::HeightsLessHighLevel(double& lowest, double& highest)
{
    double floor = DBL_MAX;
    for (QM_Long i = 0; i < vertices.count; ++i)
        floor = std::min(floor, (*vertices.handle)[i].z);
    if (!meshlists::KeepIf(vertices, [floor](API_Coord3D const& v) { return std::fabs(v.z - floor) >= kSame; }))
        return false;
    double lo = DBL_MAX, hi = -DBL_MAX;
    for (QM_Long i = 0; i < vertices.count; ++i) {
        lo = std::min(lo, (*vertices.handle)[i].z);
        hi = std::max(hi, (*vertices.handle)[i].z);
    }
    lowest = vertices.count > 0 ? lo : 0.0;
    highest = vertices.count > 0 ? hi : 0.0;
    return true;
}

bool Mesh::HeightsCompute1(QM_Coord3DLong& point, double defaultHeight)
{
    double best = -DBL_MAX;
    bool found = false;
    for (QM_Long i = 0; i < vertices.count; ++i) {
        const API_Coord3D& v = (*vertices.handle)[i];
        if (std::fabs(v.x - point.coord.x) < kSame && std::fabs(v.y - point.coord.y) < kSame) {
            best = std::max(best, v.z);
            found = true;
        }
    }
    point.coord.z = found ? best : defaultHeight;
    return true;
}

bool Mesh::HeightsCompute(QM_List<QM_Coord3DLong>& points, double defaultHeight)
{
    if (points.count == 0)
        return true;
    for (QM_Long i = 0; i + 1 < points.count; ++i)
        (void)HeightsCompute1((*points.handle)[i], defaultHeight);
    (*points.handle)[points.count - 1].coord.z = (*points.handle)[0].coord.z;
    return true;
}

bool Mesh::HeightsPoly(API_Element& terrainMesh, QM_List<QM_Coord3DLong>& points, double& lowest, double& highest)
{
    mesh = terrainMesh;
    std::memset(&slab, 0, sizeof slab);
    bool created = false;
    bool ok = HeightsCreateSlab(points, created) && LinkDown(mesh.header.guid, slab.header.guid) &&
              HeightsGetTriVerts() && HeightsLessHighLevel(lowest, highest);
    if (ok)
        (void)HeightsCompute(points, lowest);
    if (created) {
        GS::Array<API_Guid> one;
        one.Push(slab.header.guid);
        // A slab the host keeps must fail the operation, so that the caller's command is undone.
        ok = DeleteElements(one) && ok;
    }
    return ok;
}

bool Mesh::FillTriVerts(API_Element& terrainMesh, QM_List<QM_Coord3DLong>& points)
{
    mesh = terrainMesh;
    std::memset(&slab, 0, sizeof slab);
    bool created = false;
    bool ok = HeightsCreateSlab(points, created) && LinkDown(mesh.header.guid, slab.header.guid) &&
              HeightsGetTriVerts();
    if (created) {
        GS::Array<API_Guid> one;
        one.Push(slab.header.guid);
        ok = DeleteElements(one) && ok;
    }
    return ok;
}

bool Mesh::HeightsPoly2(API_Element& terrainMesh, QM_List<QM_Coord3DLong>& points, double& lowest, double& highest)
{
    API_Element slabElement;
    std::memset(&slabElement, 0, sizeof slabElement);
    slabElement.header.typeID = API_SlabID;
    if (ACAPI_Element_GetDefaults(&slabElement, nullptr) != NoError)
        return false;
    mesh = terrainMesh;
    QM_Box3D box{};
    if (!SlabBox(mesh, box))
        return false;

    QM_List<QM_Coord3DLong> square;
    GS::Array<API_Guid> made;
    bool ok = meshlists::Resize(square, 5);
    // Over all the points: a point's square may hold no surface at all (off the mesh), and then
    // it tells nothing of the terrain's levels.
    double lo = DBL_MAX, hi = -DBL_MAX;
    bool sampled = false, surface = false;
    for (QM_Long i = 0; ok && i < points.count; ++i) {
        const double x = (*points.handle)[i].coord.x, y = (*points.handle)[i].coord.y;
        QM_Coord3DLong* q = *square.handle;
        q[0] = {{x, y, 0}, kVertexCode};
        q[1] = {{x + kSquareSide, y, 0}, kVertexCode};
        q[2] = {{x + kSquareSide, y - kSquareSide, 0}, kVertexCode};
        q[3] = {{x, y - kSquareSide, 0}, kVertexCode};
        q[4] = {{x, y, 0}, kContourEnd};
        ok = HeightsCreateSlab2(slabElement, square, box);
        if (slabElement.header.guid != APINULLGuid)
            made.Push(slabElement.header.guid);
        double pointLow = 0.0, pointHigh = 0.0;
        ok = ok && LinkDown(mesh.header.guid, slabElement.header.guid) && HeightsGetTriVerts() &&
             HeightsLessHighLevel(pointLow, pointHigh);
        if (!ok)
            break;
        (void)HeightsCompute1((*square.handle)[0], pointLow);
        (*points.handle)[i].coord.z = (*square.handle)[0].coord.z;
        sampled = true;
        if (vertices.count > 0) {
            lo = std::min(lo, pointLow);
            hi = std::max(hi, pointHigh);
            surface = true;
        }
        ok = ACAPI_Element_SolidLink_Remove(mesh.header.guid, slabElement.header.guid) == NoError;
    }
    if (!made.IsEmpty())
        ok = DeleteElements(made) && ok;
    if (sampled) {
        lowest = surface ? lo : 0.0;
        highest = surface ? hi : 0.0;
    }
    return ok;
}

bool Mesh::CheckSkirtLevel(API_Element& terrainMesh, double* lowest, bool& changed)
{
    changed = false;
    double low = DBL_MAX;
    if (lowest) {
        low = *lowest;
    } else {
        API_ElementMemo memo{};
        if (ACAPI_Element_GetMemo(terrainMesh.header.guid, &memo, APIMemoMask_MeshPolyZ | APIMemoMask_MeshLevel) !=
            NoError) {
            QM_ReleaseMemo(memo);
            return false;
        }
        const API_MeshType& m = terrainMesh.mesh();
        // Entry 0 of the one-based heights is no vertex. The counts of the record are checked
        // against what the host handed out.
        if (memo.meshPolyZ) {
            const QM_Long entries = QM_Long(BMGetHandleSize(reinterpret_cast<GSHandle>(memo.meshPolyZ)) / GSSize(sizeof(double)));
            for (QM_Long i = 1; i <= m.poly.nCoords && i < entries; ++i)
                low = std::min(low, (*memo.meshPolyZ)[i]);
        }
        if (memo.meshLevelCoords) {
            const QM_Long entries = QM_Long(BMGetHandleSize(reinterpret_cast<GSHandle>(memo.meshLevelCoords)) /
                                            GSSize(sizeof(API_MeshLevelCoord)));
            for (QM_Long i = 0; i < m.levelLines.nCoords && i < entries; ++i)
                low = std::min(low, (*memo.meshLevelCoords)[i].c.z);
        }
        QM_ReleaseMemo(memo);
    }
    API_MeshType& m = terrainMesh.mesh();
    if (-kSame - low > m.skirtLevel) {
        m.skirtLevel = kSkirtBelow - low;
        changed = true;
    }
    return true;
}

bool Mesh::UpdSkirtLevel(API_Element& element, double level)
{
    if (element.header.typeID != API_MeshID)
        return false;
    element.mesh().skirtLevel = level;
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, skirtLevel);
    GS::Array<API_Guid> one;
    one.Push(element.header.guid);
    return ACAPI_Element_ChangeParameters(one, &element, nullptr, &mask) == NoError;
}

bool Mesh::UpdSkirtLevel(API_Elem_Head& head, double level)
{
    API_Element element;
    std::memset(&element, 0, sizeof element);
    element.header.guid = head.guid;
    if (ACAPI_Element_Get(&element) != NoError || !UpdSkirtLevel(element, level))
        return false;
    // The change does not come back in the record it was made from: the new head (its
    // modification stamp) is read from the host.
    if (ACAPI_Element_Get(&element) != NoError)
        return false;
    head = element.header;
    return true;
}

bool Mesh::AttachToMesh(API_Element& terrainMesh, API_Element& object)
{
    return LinkDown(object.header.guid, terrainMesh.header.guid);
}
