// Element helpers: fill contours, survey-point filtering, plain fills, element existence and
// the settings an object shares with its sibling objects.
#include "Utils.h"

#include "QM_Dialogs.h"
#include "QM_Elements.h"
#include "QM_Geometry.h"
#include "QM_Poly.h"
#include "QM_Selection.h"

#include "GS/Array.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

namespace {

API_Coord Plan(API_Coord const& c) { return c; }
API_Coord Plan(API_Coord3D const& c) { return {c.x, c.y}; }

template <class Coord>
Coord FromPlan(API_Coord const& c, double z);
template <>
API_Coord FromPlan<API_Coord>(API_Coord const& c, double) { return c; }
template <>
API_Coord3D FromPlan<API_Coord3D>(API_Coord const& c, double z) { return {c.x, c.y, z}; }

bool Same(API_Coord const& a, API_Coord const& b) { return QM_Coincide(a, b); }
bool Same(API_Coord3D const& a, API_Coord3D const& b)
{
    return QM_Coincide(Plan(a), Plan(b)) && std::fabs(a.z - b.z) < kQM_Coincidence;
}

template <class T>
QM_Long Count(T** h)
{
    return h ? QM_Long(BMGetHandleSize(reinterpret_cast<GSConstHandle>(h)) / GSSize(sizeof(T))) : 0;
}

template <class Coord>
bool OuterContour(API_Elem_Head& fill, QM_List<Coord>& cos)
{
    cos.Reset();
    API_Element element;
    std::memset(&element, 0, sizeof element);
    element.header.guid = fill.guid;
    if (ACAPI_Element_Get(&element) != NoError)
        return false;
    MemoGuard memo;
    if (ACAPI_Element_GetMemo(fill.guid, &memo.memo, APIMemoMask_Polygon) != NoError)
        return false;
    // The host's coordinates are 1-based; the first contour ends at pends[1] with its
    // first vertex repeated.
    const QM_Long nCoords = Count(memo.memo.coords) - 1;
    if (Count(memo.memo.pends) < 2)
        return false;
    const QM_Long end = std::min<QM_Long>((*memo.memo.pends)[1], nCoords);
    API_Coord const* c = *memo.memo.coords;
    for (QM_Long i = 1; i < end; ++i)
        cos.AddData(FromPlan<Coord>(c[i], 0), -1);
    if (cos.count == 0)
        return false;
    const Coord first = (*cos.handle)[0];
    if (!Same((*cos.handle)[cos.count - 1], first))
        cos.AddData(first, -1);
    return true;
}

// Whether the hotspot carries a survey point's record (and, with `withHeight`, a height that
// reads), as SurveyPoints takes it; its height into z.
bool IsSurveyPoint(API_Elem_Head& hotspot, bool withHeight, double& z)
{
    UserData record;
    if (!record.IsEntity(Entity_Point, hotspot, false))
        return false;
    z = 0;
    if (withHeight) {
        UserData height;
        if (!height.FromEntity(Entity_Point, hotspot, true))
            return false;
        z = height.z;
    }
    return true;
}

// Every hotspot of the project that can be read, in the host's order.
template <class Use>
void EachHotspot(Use&& use)
{
    GS::Array<API_Guid> hotspots;
    QM_Elements::GetElemsOfType(hotspots, API_HotspotID, nullptr);
    for (const API_Guid& guid : hotspots) {
        API_Element element;
        std::memset(&element, 0, sizeof element);
        element.header.guid = guid;
        if (ACAPI_Element_Get(&element) == NoError)
            use(element);
    }
}

}  // namespace

void SurveyPoints(QM_List<SurveyPointInfo>& points, bool withHeight)
{
    EachHotspot([&](API_Element& element) {
        double z = 0;
        if (IsSurveyPoint(element.header, withHeight, z))
            points.AddData({element.hotspot().pos, z, element.header.floorInd}, -1);
    });
}

namespace {

template <class Coord>
void KeepOnSurveyPoints(QM_List<Coord>& cos, bool withHeight)
{
    // Each vertex takes the first survey point in the host's order that coincides with it. Only
    // the hotspots on a vertex can be that point, so only their records are read, each once.
    std::vector<API_Elem_Head> heads;
    std::vector<API_Coord> places;
    EachHotspot([&](API_Element& element) {
        heads.push_back(element.header);
        places.push_back(element.hotspot().pos);
    });
    cos.DeleteLast();
    const QM_List<Coord> vertices(cos);
    cos.Reset();
    const QM_PlaceIndex byPlace(std::move(places));
    enum class Known : char { Unread, Point, NoPoint };
    std::vector<Known> known(byPlace.size(), Known::Unread);
    std::vector<double> heights(byPlace.size(), 0.0);
    std::vector<std::size_t> near;
    for (QM_Long i = 0; i < vertices.count; ++i) {
        byPlace.Near(Plan((*vertices.handle)[i]), near);
        for (std::size_t k : near) {
            if (known[k] == Known::Unread)
                known[k] = IsSurveyPoint(heads[k], withHeight, heights[k]) ? Known::Point : Known::NoPoint;
            if (known[k] == Known::Point) {
                cos.AddData(FromPlan<Coord>(byPlace[k], heights[k]), -1);
                break;
            }
        }
    }
    if (cos.count > 0)
        cos.AddData((*cos.handle)[0], -1);
}

template <class Coord>
bool MakeHatch(QM_List<Coord>& cos, HatchData& settings, API_Element& fill)
{
    std::memset(&fill, 0, sizeof fill);
    fill.header.typeID = API_HatchID;
    if (ACAPI_Element_GetDefaults(&fill, nullptr) != NoError)
        return false;
    fill.header.floorInd = settings.story;
    fill.header.layer = settings.layer;
    API_HatchType& hatch = fill.hatch();
    hatch.contPen = settings.contourPen;
    hatch.fillPen = settings.fillPen;
    hatch.fillBGPen = settings.backgroundPen;
    hatch.fillInd = settings.fillPattern;
    hatch.ltypeInd = settings.lineType;
    QM_Poly poly;
    for (QM_Long i = 0; i < cos.count; ++i)
        (void)poly.AddEdge(Plan((*cos.handle)[i]), true, kQM_Coincidence);  // a refused vertex is dropped
    MemoGuard memo;
    if (!poly.GetElementAndMemo(fill, memo.memo))
        return false;
    memo.memo.elemInfoString = new (std::nothrow) GS::UniString(QM_ToUniString(settings.name));
    if (!memo.memo.elemInfoString)
        return false;
    if (QM_Element::Create(fill, &memo.memo, true) != NoError)
        return false;
    return QM_Selection::SelectPriv(fill.header, true);
}

// The bytes of one field of the header or of the object's part.
struct Span {
    std::size_t offset;
    std::size_t size;
};

constexpr Span kSharedHeader[] = {
    {offsetof(API_Elem_Head, groupGuid), sizeof(API_Guid)},
    {offsetof(API_Elem_Head, floorInd), sizeof(Int16)},
    {offsetof(API_Elem_Head, drwIndex), sizeof(Int16)},
    {offsetof(API_Elem_Head, locked), sizeof(bool)},
};

constexpr Span kSharedObject[] = {
    // the seven attribute fields after the header
    {offsetof(API_ObjectType, pen), sizeof(Int16)},
    {offsetof(API_ObjectType, ltypeInd), sizeof(API_AttributeIndex)},
    {offsetof(API_ObjectType, mat), sizeof(API_AttributeIndex)},
    {offsetof(API_ObjectType, sectPen), sizeof(Int16)},
    {offsetof(API_ObjectType, sectBGPen), sizeof(Int16)},
    {offsetof(API_ObjectType, sectContPen), sizeof(Int16)},
    {offsetof(API_ObjectType, sectFill), sizeof(API_AttributeIndex)},
    // the attribute-override switches and the mirror flag
    {offsetof(API_ObjectType, useObjPens), sizeof(bool)},
    {offsetof(API_ObjectType, useObjLtypes), sizeof(bool)},
    {offsetof(API_ObjectType, useObjMaterials), sizeof(bool)},
    {offsetof(API_ObjectType, useObjSectAttrs), sizeof(bool)},
    {offsetof(API_ObjectType, reflected), sizeof(bool)},
    // the placement
    {offsetof(API_ObjectType, angle), sizeof(double)},
    {offsetof(API_ObjectType, level), sizeof(double)},
    {offsetof(API_ObjectType, pos), sizeof(API_Coord)},
};

unsigned char* HeaderBytes(API_Element& e) { return reinterpret_cast<unsigned char*>(&e.header); }
unsigned char const* HeaderBytes(API_Element const& e) { return reinterpret_cast<unsigned char const*>(&e.header); }

}  // namespace

bool CosFromHatch(API_Elem_Head& fill, QM_List<API_Coord>& cos) { return OuterContour(fill, cos); }
bool CosFromHatch(API_Elem_Head& fill, QM_List<API_Coord3D>& cos) { return OuterContour(fill, cos); }

void RemoveCosNoPointEntities(QM_List<API_Coord>& cos) { KeepOnSurveyPoints(cos, false); }
void RemoveCosNoPointEntities(QM_List<API_Coord3D>& cos) { KeepOnSurveyPoints(cos, true); }

bool CreateHatchSimple(QM_List<API_Coord>& cos, HatchData& settings, API_Element& fill)
{
    return MakeHatch(cos, settings, fill);
}

bool CreateHatchSimple(QM_List<API_Coord3D>& cos, HatchData& settings, API_Element& fill)
{
    return MakeHatch(cos, settings, fill);
}

bool ElementExist(API_Guid& guid)
{
    for (int type = 1; type <= kv::kLastElementType; ++type) {
        GS::Array<API_Guid> elements;
        QM_Elements::GetElemsOfType(elements, API_ElemTypeID(type), nullptr);
        for (const API_Guid& g : elements) {
            API_Element element;
            std::memset(&element, 0, sizeof element);
            element.header.guid = g;
            if (ACAPI_Element_Get(&element) == NoError && element.header.guid == guid)
                return true;
        }
    }
    return false;
}

void FillObjectMask(API_Element& mask)
{
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    for (const Span& s : kSharedHeader)
        HeaderBytes(mask)[s.offset] = 0xFF;
    for (const Span& s : kSharedObject)
        mask.PartBytes()[s.offset] = 0xFF;
}

void FillObject(API_Element const& source, API_Element& target1, API_Element& target2)
{
    for (API_Element* target : {&target1, &target2}) {
        for (const Span& s : kSharedHeader)
            std::memcpy(HeaderBytes(*target) + s.offset, HeaderBytes(source) + s.offset, s.size);
        for (const Span& s : kSharedObject)
            std::memcpy(target->PartBytes() + s.offset, source.PartBytes() + s.offset, s.size);
    }
}
