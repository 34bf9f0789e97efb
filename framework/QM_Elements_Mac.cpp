// The element services of the macOS variant alone: lengths, change masks between two
// elements, and deep copies of memos.
#include "QM_Elements.h"

#include "QM_Explode.h"
#include "QM_Geometry.h"
#include "QM_Params.h"

#include "GS/GSMemory.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

constexpr double kRatioTolerance = 1e-7;   // an axis ratio this close to 1 is a circle

// --- change masks -------------------------------------------------------------------------

enum class Kind { B1, B2, B4, B8, Guid, Double, Coord };

struct Member {
    std::size_t offset;
    Kind kind;
};

// One compared field or field group: its members, and whether SetMask marks it and
// SetElement copies it.
struct Entry {
    Member members[5];
    int n;
    bool inMask;
    bool inSet;
};

std::size_t SizeOf(Kind k)
{
    switch (k) {
    case Kind::B1: return 1;
    case Kind::B2: return 2;
    case Kind::B4: return 4;
    case Kind::B8: return 8;
    case Kind::Guid: return sizeof(API_Guid);
    case Kind::Double: return sizeof(double);
    case Kind::Coord: return sizeof(API_Coord);
    }
    return 0;
}

bool Differs(const unsigned char* a, const unsigned char* b, Member const& m)
{
    switch (m.kind) {
    case Kind::Double: {
        double x, y;
        std::memcpy(&x, a + m.offset, sizeof x);
        std::memcpy(&y, b + m.offset, sizeof y);
        return !(x == y);  // a NaN differs from everything
    }
    case Kind::Coord: {
        API_Coord x, y;
        std::memcpy(&x, a + m.offset, sizeof x);
        std::memcpy(&y, b + m.offset, sizeof y);
        return !(std::fabs(x.x - y.x) <= kQM_Coincidence) || !(std::fabs(x.y - y.y) <= kQM_Coincidence);
    }
    default:
        return std::memcmp(a + m.offset, b + m.offset, SizeOf(m.kind)) != 0;
    }
}

bool Differs(const unsigned char* a, const unsigned char* b, Entry const& e)
{
    for (int i = 0; i < e.n; ++i)
        if (Differs(a, b, e.members[i]))
            return true;
    return false;
}

// Marks the entry the host's way: the first byte of its first member, and of both axes of
// a coordinate.
void Mark(unsigned char* mask, Entry const& e)
{
    const Member& m = e.members[0];
    mask[m.offset] = 0xFF;
    if (m.kind == Kind::Coord)
        mask[m.offset + offsetof(API_Coord, y)] = 0xFF;
}

void Copy(unsigned char* target, const unsigned char* from, Entry const& e)
{
    for (int i = 0; i < e.n; ++i)
        std::memcpy(target + e.members[i].offset, from + e.members[i].offset, SizeOf(e.members[i].kind));
}

#define KV_HEAD(field, kind) {{{offsetof(API_Elem_Head, field), Kind::kind}}, 1, true, true}
#define KV_OBJ(field, kind) {{{offsetof(API_ObjectType, field), Kind::kind}}, 1, true, true}
#define KV_OM(field, kind) {offsetof(API_ObjectType, field), Kind::kind}

const Entry kHeadEntries[] = {
    KV_HEAD(groupGuid, Guid),
    KV_HEAD(layer, B2),
    KV_HEAD(floorInd, B2),
    KV_HEAD(drwIndex, B2),
};

const Entry kObjectEntries[] = {
    KV_OBJ(pen, B2),
    KV_OBJ(ltypeInd, B2),
    KV_OBJ(mat, B2),
    KV_OBJ(sectPen, B2),
    KV_OBJ(sectBGPen, B2),
    KV_OBJ(sectContPen, B2),
    KV_OBJ(sectFill, B2),
    KV_OBJ(useObjPens, B1),
    KV_OBJ(useObjLtypes, B1),
    KV_OBJ(useObjMaterials, B1),
    KV_OBJ(useObjSectAttrs, B1),
    KV_OBJ(useXYFixSize, B1),
    KV_OBJ(reflected, B1),
    KV_OBJ(fixPoint, B2),
    KV_OBJ(angle, Double),
    KV_OBJ(level, Double),
    KV_OBJ(xRatio, Double),
    KV_OBJ(yRatio, Double),
    KV_OBJ(pos, Coord),
    {{KV_OM(offsetX, Double), KV_OM(offsetY, Double), KV_OM(offsetZ, Double)}, 3, true, true},
    {{KV_OM(hiddenInPlan, B1), KV_OM(hiddenInSection, B1), KV_OM(hidden3D, B1), KV_OM(planDisplay, B2),
      KV_OM(sectDisplay, B2)},
     5, true, false},
    {{KV_OM(linkKind, B2), KV_OM(linkOn, B1)}, 2, true, false},
    KV_OBJ(fixedRatio, B1),
    KV_OBJ(showIn3D, B1),
    KV_OBJ(ownerType, B4),
    KV_OBJ(ownerGuid, Guid),
    KV_OBJ(libInd, B4),
    KV_OBJ(refPoint, Coord),
    KV_OBJ(userFlags, B8),
};

#undef KV_HEAD
#undef KV_OBJ
#undef KV_OM

const unsigned char* HeadBytes(API_Element const& e) { return reinterpret_cast<const unsigned char*>(&e.header); }
unsigned char* HeadBytes(API_Element& e) { return reinterpret_cast<unsigned char*>(&e.header); }

// --- memo copies --------------------------------------------------------------------------

template <class T>
T** CopyHandle(T** source)
{
    if (!source)
        return nullptr;
    GSHandle copy = nullptr;
    if (BMHandleToHandle(reinterpret_cast<GSConstHandle>(source), &copy) != NoError)
        return nullptr;
    return reinterpret_cast<T**>(copy);
}

template <class T>
T* CopyPtr(T* source)
{
    if (!source)
        return nullptr;
    const GSSize size = BMGetPtrSize(reinterpret_cast<GSConstPtr>(source));
    GSPtr copy = BMAllocatePtr(size, 0, 0);
    if (!copy)
        return nullptr;
    BNMoveMemory(copy, source, size);
    return reinterpret_cast<T*>(copy);
}

}  // namespace

double QM_Element::Lenght(API_Element& element, bool allContours, bool* error)
{
    if (error)
        *error = false;
    switch (element.header.typeID) {
    case API_LineID: {
        const API_LineType& l = element.line();
        return std::hypot(l.endC.x - l.begC.x, l.endC.y - l.begC.y);
    }
    case API_ArcID: {
        const API_ArcType& a = element.arc();
        double sweep = kQM_TwoPi;
        if (!a.whole) {
            double end = a.endAng;
            if (a.begAng >= end)
                end += kQM_TwoPi;
            sweep = end - a.begAng;
        }
        if (a.ratio >= 1.0 - kRatioTolerance && a.ratio <= 1.0 + kRatioTolerance)
            return a.r * sweep;
        if (a.ratio == 0.0)
            return 0.0;  // no second axis: nothing to measure
        const double other = a.r / a.ratio;
        return sweep * std::sqrt((a.r * a.r + other * other) / 2.0);
    }
    case API_SlabID:
    case API_MeshID:
    case API_ZoneID:
    case API_HatchID:
    case API_PolyLineID:
    case API_InteriorElevationID:
        return QM_Poly_Lenght(element, allContours, error);
    case API_SplineID:
        return QM_Spline_Lenght(element, error);
    case API_WallID:
    case API_RoofID:
    case API_DrawingID:
    case API_DetailID:
    case API_WorksheetID:
        // The host keeps no records of these, so there is no outline to measure.
        if (error)
            *error = true;
        return 0.0;
    default:
        return 0.0;
    }
}

void QM_Element::SetMask(API_Element const& a, API_Element const& b, API_Element& mask)
{
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    if (a.header.typeID != b.header.typeID)
        return;
    for (Entry const& e : kHeadEntries)
        if (e.inMask && Differs(HeadBytes(a), HeadBytes(b), e))
            Mark(HeadBytes(mask), e);
    if (a.header.typeID != API_ObjectID)
        return;
    for (Entry const& e : kObjectEntries)
        if (e.inMask && Differs(a.PartBytes(), b.PartBytes(), e))
            Mark(mask.PartBytes(), e);
}

void QM_Element::SetElement(API_Element const& oldValues, API_Element const& newValues, API_Element& target)
{
    if (oldValues.header.typeID != newValues.header.typeID || target.header.typeID != newValues.header.typeID)
        return;
    for (Entry const& e : kHeadEntries)
        if (e.inSet && Differs(HeadBytes(oldValues), HeadBytes(newValues), e))
            Copy(HeadBytes(target), HeadBytes(newValues), e);
    if (newValues.header.typeID != API_ObjectID)
        return;
    for (Entry const& e : kObjectEntries)
        if (e.inSet && Differs(oldValues.PartBytes(), newValues.PartBytes(), e))
            Copy(target.PartBytes(), newValues.PartBytes(), e);
}

void QM_Element::CopyMemo_17_22(API_ElementMemo const& source, API_ElementMemo& destination)
{
    destination.coords = CopyHandle(source.coords);
    destination.pends = CopyHandle(source.pends);
    destination.parcs = CopyHandle(source.parcs);
    destination.vertexIDs = CopyHandle(source.vertexIDs);
    destination.edgeIDs = CopyHandle(source.edgeIDs);
    destination.contourIDs = CopyHandle(source.contourIDs);
    destination.edgeTrims = CopyHandle(source.edgeTrims);
    destination.edgePens = CopyPtr(source.edgePens);
    destination.meshPolyZ = CopyHandle(source.meshPolyZ);
    destination.meshLevelCoords = CopyHandle(source.meshLevelCoords);
    destination.meshLevelEnds = CopyHandle(source.meshLevelEnds);
    destination.params = nullptr;
    if (source.params) {
        QM_Params view;
        view.Bind(source.params);
        destination.params = view.CopyParams();
    }
    destination.bezierDirs = CopyHandle(source.bezierDirs);
    destination.textContent = CopyHandle(source.textContent);
    destination.textLineStarts = CopyHandle(source.textLineStarts);
    destination.paragraphs = CopyHandle(reinterpret_cast<char**>(source.paragraphs));
    destination.elemInfoString = source.elemInfoString ? new GS::UniString(*source.elemInfoString) : nullptr;
}
