// BaseCls: the terrain read into the feature object, and the terrain and identifier
// parameters written into a feature's objects.
#include "Object.h"
#include "Mesh.h"
#include "ObjectDivide.h"
#include "ObjectLP.h"

#include "QM_Poly.h"

#include "API/Model3D.h"
#include "GS/Array.h"

#include <cfloat>

namespace {

// How far the cut outline's frame reaches beyond the terrain's box.
constexpr double kCutMargin = 100.0;
// The parameter indexes of the terrain's data in every part that stands on a terrain.
constexpr long kSkirtMaterialIndex = 9;
constexpr long kSkirtIndex = 10;
constexpr long kMinLevelIndex = 11;
constexpr long kMaxLevelIndex = 12;
constexpr long kResultIDIndex = 3;
constexpr long kCutIDIndex = 4;
constexpr long kFillIDIndex = 5;
constexpr short kWrite = 1;
// The side of the square through which one point's height is sampled, and the status codes
// of its closed ring.
constexpr double kSquareSide = 0.5;
constexpr QM_Long kVertexCode = 15;
constexpr QM_Long kContourEnd = -1;

QM_Box3D EmptyBox()
{
    return {DBL_MAX, DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX, -DBL_MAX};
}

QM_Long Existence(API_Guid const& guid)
{
    return guid == APINULLGuid ? -1 : 0;
}

}  // namespace

bool BaseCls::FillTerrainData(API_Element& terrainMesh, bool otherKind)
{
    terrain = terrainMesh;
    terrainBox = EmptyBox();
    API_Box3D box{};
    if (ACAPI_Database_CalcBounds(&terrain.header, &box) != NoError) {
        terrainBox = EmptyBox();
        return false;
    }
    terrainBox = {box.xMin, box.yMin, box.zMin, box.xMax, box.yMax, box.zMax};
    if (!userData.FromEntity(Entity_Terrain, terrain.header, otherKind))
        return false;
    QM_Poly outline;
    if (!outline.Set(terrain.header, QM_Poly_Clockwise))
        return false;
    Divide divide;
    if (!divide.ApplyIt(terrainBox, outline, kCutMargin))
        return false;
    cutsEnne = divide.firstPiece;
    cutsNode = divide.secondPiece;
    if (cutsEnne.count != divide.firstPiece.count || cutsNode.count != divide.secondPiece.count)
        return false;  // the host refused the memory of a copy
    skirtMaterial = short(terrain.mesh().sideMat);
    skirtLevel = terrain.mesh().skirtLevel;
    minLevel = terrainBox.zMin;
    maxLevel = terrainBox.zMax;
    return true;
}

bool BaseCls::HeightPoint(API_Coord& point, double& height)
{
    height = 0;
    const double x = point.x, y = point.y, s = kSquareSide;
    QM_List<QM_Coord3DLong> ring;
    for (API_Coord const& c : {API_Coord{x, y}, API_Coord{x + s, y}, API_Coord{x + s, y - s}, API_Coord{x, y - s}})
        if (!ring.Append({{c.x, c.y, 0}, kVertexCode}))
            return false;
    if (!ring.Append({{x, y, 0}, kContourEnd}))
        return false;
    Mesh mesh;
    if (!mesh.HeightsPoly(terrain, ring, minLevel, maxLevel))
        return false;
    height = (*ring.handle)[0].coord.z;
    return true;
}

bool BaseCls::HeightPoint(API_Coord3D& point, double& height)
{
    API_Coord plan{point.x, point.y};
    return HeightPoint(plan, height);
}

bool BaseCls::LibPartData(BaseLP* adapter, Entities kind)
{
    if (!adapter)
        return false;
    switch (kind) {
    case Entity_Road:
    case Entity_Plateau:
    case Entity_Paint:
    case Entity_SideWalk:
    case Entity_Obstacle:
    case Entity_CutFill: {
        auto* lp = dynamic_cast<BaseIDLP*>(adapter);
        if (!lp)
            return false;
        lp->kind = kind;
        if (!lp->ShrtPar(skirtMaterial, kSkirtMaterialIndex, kWrite) || !lp->cutsennenode(cutsEnne, cutsNode))
            return false;
        if (kind == Entity_Paint)
            return true;
        return lp->DblPar(skirtLevel, kSkirtIndex, kWrite) && lp->DblPar(minLevel, kMinLevelIndex, kWrite) &&
               lp->DblPar(maxLevel, kMaxLevelIndex, kWrite);
    }
    case Entity_ContourLine: {
        auto* lp = dynamic_cast<ContourLineLP*>(adapter);
        return lp && lp->BBcoor(terrainBox) && lp->cutsennenode(cutsEnne, cutsNode);
    }
    case Entity_Basin: {
        auto* lp = dynamic_cast<BaseIDLP*>(adapter);
        return lp && lp->cutsennenode(cutsEnne, cutsNode);
    }
    default:
        return true;
    }
}

bool BaseCls::AssignUnID(API_Element& object, API_Guid& result, API_Guid& cut, API_Guid& fill, short kind)
{
    MemoGuard g;
    if (ACAPI_Element_GetMemo(object.header.guid, &g.memo, APIMemoMask_AddPars) != NoError)
        return false;
    if (HasTrio(Entities(kind))) {
        BaseIDLP lp{Entities(kind)};
        lp.Bind(g.memo.params);
        QM_Long ids[] = {Existence(result), Existence(cut), Existence(fill)};
        const bool written = lp.LngPar(ids[0], kResultIDIndex, kWrite) && lp.LngPar(ids[1], kCutIDIndex, kWrite) &&
                             lp.LngPar(ids[2], kFillIDIndex, kWrite);
        lp.Bind(nullptr);  // the handle goes with the memo
        if (!written)
            return false;
    }
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    GS::Array<API_Guid> one;
    one.Push(object.header.guid);
    return ACAPI_Element_ChangeParameters(one, &object, &g.memo, &mask) == NoError;
}
