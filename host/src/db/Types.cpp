// Element types the host keeps, and the fields of their records for change
// masks and the project file.
#include "db/Store.h"

#include <cstring>
#include <type_traits>

namespace kvhost::db {

namespace {

// The rows may stand in any order, since lookups go by type number through kTypeTable or by a scan
// for the name. The size is how many bytes of the record's part a StoredElement keeps, so it must
// cover the whole API struct of that type. The polygon flag lets PolygonOf read the start of the
// part as polygon counts.
constexpr TypeInfo kTypes[] = {
    // type, name, size, polygon, closed, mesh, params, spline, text, plan, views
    {API_WindowID, "window", sizeof(API_OpeningType), false, false, false, true, false, false, true, false},
    {API_DoorID, "door", sizeof(API_OpeningType), false, false, false, true, false, false, true, false},
    {API_ObjectID, "object", sizeof(API_ObjectType), false, false, false, true, false, false, true, true},
    {API_LampID, "lamp", sizeof(API_ObjectType), false, false, false, true, false, false, true, false},
    {API_SlabID, "slab", sizeof(API_SlabType), true, true, false, false, false, false, true, false},
    {API_MeshID, "mesh", sizeof(API_MeshType), true, true, true, false, false, false, true, false},
    {API_TextID, "text", sizeof(API_TextType), false, false, false, false, false, true, true, true},
    {API_ZoneID, "zone", sizeof(API_ZoneType), true, true, false, true, false, false, true, false},
    {API_HatchID, "fill", sizeof(API_HatchType), true, true, false, false, false, false, true, true},
    {API_LineID, "line", sizeof(API_LineType), false, false, false, false, false, false, true, true},
    {API_PolyLineID, "polyline", sizeof(API_PolyLineType), true, false, false, false, false, false, true, true},
    {API_ArcID, "arc", sizeof(API_ArcType), false, false, false, false, false, false, true, true},
    {API_CircleID, "circle", sizeof(API_ArcType), false, false, false, false, false, false, true, true},
    {API_SplineID, "spline", sizeof(API_SplineType), false, false, false, false, true, false, true, true},
    {API_HotspotID, "hotspot", sizeof(API_HotspotType), false, false, false, false, false, false, true, true},
    {API_CutPlaneID, "sectionMarker", sizeof(API_CutPlaneType), false, false, false, false, false, false, true, false},
    {API_ElevationID, "elevationMarker", sizeof(API_ElevationType), false, false, false, false, false, false, true, false},
    {API_InteriorElevationID, "interiorElevationMarker", sizeof(API_ElevationType), false, false, false, false, false,
     false, true, false},
    {API_CameraID, "camera", sizeof(API_CameraType), false, false, false, false, false, false, true, false},
    {API_CamSetID, "cameraSet", sizeof(API_CamSetType), false, false, false, false, false, false, true, false},
    {API_GroupID, "group", sizeof(API_GroupType), false, false, false, false, false, false, true, true},
    {API_SectElemID, "sectionElement", sizeof(API_SectElemType), false, false, false, false, false, false, false, true},
    {API_HotlinkID, "hotlink", sizeof(API_HotlinkType), false, false, false, false, false, false, true, false},
};

// The kind of a member's type; a type without one stops the build.
template <class T>
constexpr FieldKind KindOf()
{
    // Types are matched exactly, so a member of a near type such as an unsigned short is not
    // quietly taken for Int16. API_ElemTypeID goes as a 32-bit integer. The last branch tests
    // sizeof(T) == 0 rather than plain false, because the condition must depend on T to fail only
    // when such a member is really listed.
    if constexpr (std::is_same_v<T, bool>)
        return FieldKind::Bool;
    else if constexpr (std::is_same_v<T, Int16>)
        return FieldKind::I16;
    else if constexpr (std::is_same_v<T, Int32> || std::is_same_v<T, API_ElemTypeID>)
        return FieldKind::I32;
    else if constexpr (std::is_same_v<T, UInt32>)
        return FieldKind::U32;
    else if constexpr (std::is_same_v<T, Int64>)
        return FieldKind::I64;
    else if constexpr (std::is_same_v<T, double>)
        return FieldKind::F64;
    else if constexpr (std::is_same_v<T, API_Coord>)
        return FieldKind::Coord;
    else if constexpr (std::is_same_v<T, API_Guid>)
        return FieldKind::Guid;
    else if constexpr (std::is_array_v<T> && std::rank_v<T> == 1 &&
                       std::is_same_v<std::remove_extent_t<T>, GS::UniChar>)
        return FieldKind::UniChars;
    else
        static_assert(sizeof(T) == 0, "no field kind for this member type");
}

// For an array member this is its length, for example 32 for a GS::UniChar[32]; a plain member
// counts as 1. The byte size in Field covers the whole array in both cases.
template <class M>
constexpr std::size_t CountOf()
{
    return std::is_array_v<M> ? std::extent_v<M> : 1;
}

// Name, offset, size, kind and count are all derived from the member itself, so a field list
// follows a change in the API struct after a rebuild. The const or volatile of a member is
// stripped first, because KindOf compares exact types.
#define KV_F(T, m)                                                                                              \
    Field                                                                                                       \
    {                                                                                                           \
        #m, offsetof(T, m), sizeof(T::m), KindOf<std::remove_cv_t<decltype(T::m)>>(), CountOf<decltype(T::m)>() \
    }
// The counts sit one struct deeper than KV_F reaches, so their offsets are added up from two
// parts. Size 4 and kind I32 are written by hand here and are not checked by KindOf. The macro
// expands to three entries with commas between them, so it belongs inside an initialiser list.
#define KV_POLY(T) \
    Field { "poly.nCoords", offsetof(T, poly) + offsetof(API_Polygon, nCoords), 4, FieldKind::I32, 1 }, \
    Field { "poly.nSubPolys", offsetof(T, poly) + offsetof(API_Polygon, nSubPolys), 4, FieldKind::I32, 1 }, \
    Field { "poly.nArcs", offsetof(T, poly) + offsetof(API_Polygon, nArcs), 4, FieldKind::I32, 1 }

const std::vector<Field> kHotspot = {KV_F(API_HotspotType, pos), KV_F(API_HotspotType, height),
                                     KV_F(API_HotspotType, pen)};
const std::vector<Field> kLine = {KV_F(API_LineType, begC), KV_F(API_LineType, endC), KV_F(API_LineType, ltypeInd),
                                  KV_F(API_LineType, linePen)};
// Circles use this list too, through PartFields, because both types are stored as API_ArcType.
const std::vector<Field> kArc = {KV_F(API_ArcType, origC),     KV_F(API_ArcType, r),
                                 KV_F(API_ArcType, begAng),    KV_F(API_ArcType, endAng),
                                 KV_F(API_ArcType, ratio),     KV_F(API_ArcType, mainAxisDir),
                                 KV_F(API_ArcType, whole),     KV_F(API_ArcType, reflected),
                                 KV_F(API_ArcType, ltypeInd),  KV_F(API_ArcType, linePen)};
// Of the polygon, the counts alone are listed; the coordinates are not part of the fixed-size
// record.
const std::vector<Field> kPolyLine = {KV_POLY(API_PolyLineType), KV_F(API_PolyLineType, ltypeInd),
                                      KV_F(API_PolyLineType, linePen)};
const std::vector<Field> kSpline = {KV_F(API_SplineType, closed), KV_F(API_SplineType, autoSmooth),
                                    KV_F(API_SplineType, ltypeInd), KV_F(API_SplineType, linePen)};
const std::vector<Field> kHatch = {KV_POLY(API_HatchType),       KV_F(API_HatchType, ltypeInd),
                                   KV_F(API_HatchType, fillInd), KV_F(API_HatchType, contPen),
                                   KV_F(API_HatchType, fillPen), KV_F(API_HatchType, fillBGPen)};
const std::vector<Field> kSlab = {KV_POLY(API_SlabType),          KV_F(API_SlabType, thickness),
                                  KV_F(API_SlabType, level),      KV_F(API_SlabType, buildingMaterial),
                                  KV_F(API_SlabType, topMat),     KV_F(API_SlabType, sideMat),
                                  KV_F(API_SlabType, botMat),     KV_F(API_SlabType, pen)};
// The counts of the level lines are nested like those of the polygon, and are therefore spelled
// out with summed offsets and a size fixed by hand.
const std::vector<Field> kMesh = {
    KV_POLY(API_MeshType),
    Field{"levelLines.nCoords", offsetof(API_MeshType, levelLines) + offsetof(API_MeshLevel, nCoords), 4,
          FieldKind::I32, 1},
    Field{"levelLines.nSubLines", offsetof(API_MeshType, levelLines) + offsetof(API_MeshLevel, nSubLines), 4,
          FieldKind::I32, 1},
    KV_F(API_MeshType, level),
    KV_F(API_MeshType, skirtLevel),
    KV_F(API_MeshType, skirt),
    KV_F(API_MeshType, contPen),
    KV_F(API_MeshType, levelPen),
    KV_F(API_MeshType, ltypeInd),
    KV_F(API_MeshType, buildingMaterial),
    KV_F(API_MeshType, sectContPen),
    KV_F(API_MeshType, cutFillPen),
    KV_F(API_MeshType, cutFillBackgroundPen),
    KV_F(API_MeshType, overrideCutFillPen),
    KV_F(API_MeshType, overrideCutFillBackgroundPen),
    KV_F(API_MeshType, overrideTopMat),
    KV_F(API_MeshType, overrideSideMat),
    KV_F(API_MeshType, overrideBotMat),
    KV_F(API_MeshType, useLocalMat),
    KV_F(API_MeshType, topMat),
    KV_F(API_MeshType, sideMat),
    KV_F(API_MeshType, botMat),
    KV_F(API_MeshType, showLines),
    KV_F(API_MeshType, smoothness),
};
// Lamps share this list, as they share the record type. A member left out here is passed over by
// ApplyMask even when its mask bytes are set, so a new setting has to be listed before an edit can
// change it.
const std::vector<Field> kObject = {
    KV_F(API_ObjectType, pen),           KV_F(API_ObjectType, ltypeInd),        KV_F(API_ObjectType, mat),
    KV_F(API_ObjectType, sectPen),       KV_F(API_ObjectType, sectBGPen),       KV_F(API_ObjectType, sectContPen),
    KV_F(API_ObjectType, sectFill),      KV_F(API_ObjectType, reserved16),      KV_F(API_ObjectType, useObjPens),
    KV_F(API_ObjectType, useObjLtypes),  KV_F(API_ObjectType, useObjMaterials), KV_F(API_ObjectType, useObjSectAttrs),
    KV_F(API_ObjectType, useXYFixSize),  KV_F(API_ObjectType, reflected),       KV_F(API_ObjectType, fixPoint),
    KV_F(API_ObjectType, angle),         KV_F(API_ObjectType, level),           KV_F(API_ObjectType, xRatio),
    KV_F(API_ObjectType, yRatio),        KV_F(API_ObjectType, pos),             KV_F(API_ObjectType, zRatio),
    KV_F(API_ObjectType, reserved1),     KV_F(API_ObjectType, offsetX),         KV_F(API_ObjectType, offsetY),
    KV_F(API_ObjectType, offsetZ),       KV_F(API_ObjectType, hiddenInPlan),    KV_F(API_ObjectType, hiddenInSection),
    KV_F(API_ObjectType, hidden3D),      KV_F(API_ObjectType, planDisplay),     KV_F(API_ObjectType, sectDisplay),
    KV_F(API_ObjectType, linkKind),      KV_F(API_ObjectType, linkOn),          KV_F(API_ObjectType, fixedRatio),
    KV_F(API_ObjectType, showIn3D),      KV_F(API_ObjectType, reserved2),       KV_F(API_ObjectType, reserved3),
    KV_F(API_ObjectType, ownerType),     KV_F(API_ObjectType, ownerGuid),       KV_F(API_ObjectType, libInd),
    KV_F(API_ObjectType, reserved4),     KV_F(API_ObjectType, refPoint),        KV_F(API_ObjectType, reserved5),
    KV_F(API_ObjectType, reserved6),     KV_F(API_ObjectType, userFlags),
};
// One list for windows and doors, which have the same record type.
const std::vector<Field> kOpening = {
    KV_F(API_OpeningType, owner),  KV_F(API_OpeningType, pos),    KV_F(API_OpeningType, objLoc),
    KV_F(API_OpeningType, width),  KV_F(API_OpeningType, height), KV_F(API_OpeningType, angle),
    KV_F(API_OpeningType, level),  KV_F(API_OpeningType, libInd), KV_F(API_OpeningType, pen),
    KV_F(API_OpeningType, reflected), KV_F(API_OpeningType, oSide),
};
const std::vector<Field> kZone = {
    KV_POLY(API_ZoneType),       KV_F(API_ZoneType, pos),      KV_F(API_ZoneType, libInd),
    KV_F(API_ZoneType, catInd),  KV_F(API_ZoneType, pen),      KV_F(API_ZoneType, area),
    KV_F(API_ZoneType, roomName), KV_F(API_ZoneType, roomNoStr),
};
const std::vector<Field> kText = {KV_F(API_TextType, loc),  KV_F(API_TextType, angle), KV_F(API_TextType, size),
                                  KV_F(API_TextType, width), KV_F(API_TextType, pen),  KV_F(API_TextType, font),
                                  KV_F(API_TextType, just), KV_F(API_TextType, nLine)};
const std::vector<Field> kCutPlane = {KV_F(API_CutPlaneType, begC), KV_F(API_CutPlaneType, endC),
                                      KV_F(API_CutPlaneType, depth), KV_F(API_CutPlaneType, pen),
                                      KV_F(API_CutPlaneType, horizontalRange),
                                      KV_F(API_CutPlaneType, databaseIndex),
                                      KV_F(API_CutPlaneType, databaseUnId)};
// Serves elevation markers and interior elevation markers alike.
const std::vector<Field> kElevation = {KV_F(API_ElevationType, pos), KV_F(API_ElevationType, angle),
                                       KV_F(API_ElevationType, pen), KV_F(API_ElevationType, databaseIndex),
                                       KV_F(API_ElevationType, databaseUnId)};
const std::vector<Field> kCamera = {KV_F(API_CameraType, pos),       KV_F(API_CameraType, z),
                                    KV_F(API_CameraType, targetDist), KV_F(API_CameraType, azimuth),
                                    KV_F(API_CameraType, viewAngle),  KV_F(API_CameraType, targetZ),
                                    KV_F(API_CameraType, pen),        KV_F(API_CameraType, camSetGuid),
                                    KV_F(API_CameraType, prevCamGuid), KV_F(API_CameraType, nextCamGuid),
                                    KV_F(API_CameraType, perspMode),  KV_F(API_CameraType, perspFrameFactor),
                                    KV_F(API_CameraType, perspSpeed), KV_F(API_CameraType, perspViewCone)};
const std::vector<Field> kCamSet = {KV_F(API_CamSetType, name),     KV_F(API_CamSetType, showCameras),
                                    KV_F(API_CamSetType, closedPath), KV_F(API_CamSetType, inFrames),
                                    KV_F(API_CamSetType, smoothPath)};
const std::vector<Field> kSectElem = {KV_F(API_SectElemType, parentGuid), KV_F(API_SectElemType, parentType)};
// Stands for types without listed fields; a change to such an element can then touch its header
// and nothing else.
const std::vector<Field> kNone = {};

// The wider header list. It adds variationID, modiStamp and hasMemo to the changeable fields
// below; neither list holds the type or the guid, which identify the element.
const std::vector<Field> kHeader = {
    KV_F(API_Elem_Head, variationID), KV_F(API_Elem_Head, groupGuid), KV_F(API_Elem_Head, hotlinkGuid),
    KV_F(API_Elem_Head, layer),       KV_F(API_Elem_Head, floorInd),  KV_F(API_Elem_Head, drwIndex),
    KV_F(API_Elem_Head, modiStamp),   KV_F(API_Elem_Head, hasMemo),   KV_F(API_Elem_Head, locked),
};
// The header fields that ApplyMask may copy. A mask with bytes set for modiStamp or hasMemo has no
// effect, because those fields are missing here.
const std::vector<Field> kChangeableHeader = {
    KV_F(API_Elem_Head, groupGuid), KV_F(API_Elem_Head, hotlinkGuid), KV_F(API_Elem_Head, layer),
    KV_F(API_Elem_Head, floorInd),  KV_F(API_Elem_Head, drwIndex),    KV_F(API_Elem_Head, locked),
};

// An index from type number to table row, built while compiling. Numbers without a row keep the
// null pointer from the initialiser, which is how an unknown type is told apart.
struct TypeTable {
    const TypeInfo* byType[API_LastElemType + 1] = {};
    constexpr TypeTable()
    {
        // If two rows had the same type, the later one would win here, while the search by name
        // would still find both.
        for (const TypeInfo& t : kTypes)
            byType[t.type] = &t;
    }
};
constexpr TypeTable kTypeTable{};
// Checks the bounds of the index above in words a maintainer can read: a type number must lie
// above API_ZombieElemID and not beyond API_LastElemType, the last slot of byType.
static_assert([] {
    for (const TypeInfo& t : kTypes)
        if (t.type <= API_ZombieElemID || t.type > API_LastElemType)
            return false;
    return true;
}(), "every known type has its place in the table");

}  // namespace

// Points straight into the compile-time table, so it can be used during static initialisation,
// before the field vectors have been filled.
const TypeInfo* const* const kTypeByNumber = kTypeTable.byType;

// An unknown type is given the full part size, so that its bytes are kept whole rather than cut to
// a guessed length.
std::size_t StoredPartSize(API_ElemTypeID type)
{
    const TypeInfo* t = FindType(type);
    return t ? t->partSize : API_ElementPartSize;
}

StoredElement& StoredElement::operator=(const API_Element& e)
{
    std::memcpy(&header, &e.header, sizeof header);  // padding too: records are compared as bytes
    // The size follows the type of the incoming element, so assigning an element of another type
    // resizes the storage as well.
    CopyPart(e.PartBytes(), StoredPartSize(e.header.typeID));
    return *this;
}

// Rebuilds a full-size record from the trimmed one. The bytes past size_ are set to zero, because
// the local record starts with undefined content and would otherwise hand on random bytes to code
// that copies or compares whole parts.
API_Element StoredElement::Full() const
{
    API_Element e;
    std::memcpy(&e.header, &header, sizeof header);
    std::memcpy(e.PartBytes(), Bytes(), size_);
    std::memset(e.PartBytes() + size_, 0, API_ElementPartSize - size_);
    return e;
}

// To be called after header.typeID has been changed in place, when the new type may need more
// bytes than are held. Storage grows but does not shrink here: going from 200 needed bytes to 80
// returns early and keeps 200.
void StoredElement::Fit()
{
    const std::size_t need = StoredPartSize(header.typeID);
    if (need <= size_)
        return;
    // The old bytes must be copied aside first, since CopyPart overwrites or frees the storage
    // they lie in. After it has zeroed the larger part, they are put back at the front and the
    // added tail stays zero.
    const StoredElement held(*this);
    CopyPart(nullptr, need);
    std::memcpy(Bytes(), held.Bytes(), held.size_);
}

// Parts of up to kInside bytes live in the object itself, larger ones in a heap buffer owned
// through outside_. With null bytes the part is filled with zeros. The source must not lie in this
// element's own storage, because a change of size can free that before the copy.
void StoredElement::CopyPart(const unsigned char* bytes, std::size_t size)
{
    assert(size <= API_ElementPartSize);
    if (size > kInside) {
        // An equal size above kInside means that the heap buffer already has the right length and
        // can be written again without a new allocation.
        if (size_ != size) {
            // The new buffer is allocated before the old one is released, so an allocation that
            // throws leaves the element as it was.
            unsigned char* fresh = new unsigned char[size];
            Release();
            outside_ = fresh;
        }
    } else {
        // Going back to a small part gives up the heap buffer, if there is one.
        Release();
    }
    size_ = UInt32(size);
    if (bytes)
        std::memcpy(Bytes(), bytes, size);
    else
        std::memset(Bytes(), 0, size);
}

// A scan in table order with an exact, case-sensitive match; an unknown name gives null, which the
// caller has to test.
const TypeInfo* FindType(const std::string& name)
{
    for (const TypeInfo& t : kTypes)
        if (name == t.name)
            return &t;
    return nullptr;
}

// Gives null for types without a polygon and for unknown types. The result points into the element
// passed in, so it lasts no longer than that element and writes through it change the element.
API_Polygon* PolygonOf(API_Element& e)
{
    const TypeInfo* t = FindType(e.header.typeID);
    if (!t || !t->polygon)
        return nullptr;
    // Every record with a polygon starts with its counts.
    return reinterpret_cast<API_Polygon*>(e.PartBytes());
}

// Casting const away does no harm here: the other overload writes nothing, and the result is made
// const again on return.
const API_Polygon* PolygonOf(const API_Element& e) { return PolygonOf(const_cast<API_Element&>(e)); }

// Backs the cast in PolygonOf. The five records named are those whose row in kTypes has the
// polygon flag; a further type with that flag needs its own condition here.
static_assert(offsetof(API_PolyLineType, poly) == 0 && offsetof(API_HatchType, poly) == 0 &&
                  offsetof(API_SlabType, poly) == 0 && offsetof(API_MeshType, poly) == 0 &&
                  offsetof(API_ZoneType, poly) == 0,
              "polygon counts open the record");

// The returned reference is to a list that lives as long as the program, so it may be kept. Types
// that share a record struct share a list, and a type added to kTypes needs a case here too before
// its own fields take part in changes.
const std::vector<Field>& PartFields(API_ElemTypeID type)
{
    switch (type) {
    case API_HotspotID: return kHotspot;
    case API_LineID: return kLine;
    case API_ArcID:
    case API_CircleID: return kArc;
    case API_PolyLineID: return kPolyLine;
    case API_SplineID: return kSpline;
    case API_HatchID: return kHatch;
    case API_SlabID: return kSlab;
    case API_MeshID: return kMesh;
    case API_ObjectID:
    case API_LampID: return kObject;
    case API_WindowID:
    case API_DoorID: return kOpening;
    case API_ZoneID: return kZone;
    case API_TextID: return kText;
    case API_CutPlaneID: return kCutPlane;
    case API_ElevationID:
    case API_InteriorElevationID: return kElevation;
    case API_CameraID: return kCamera;
    case API_CamSetID: return kCamSet;
    case API_SectElemID: return kSectElem;
    // Groups and hotlinks end here although they are in kTypes, together with types the table does
    // not know.
    default: return kNone;
    }
}

const std::vector<Field>& HeaderFields() { return kHeader; }
const std::vector<Field>& ChangeableHeaderFields() { return kChangeableHeader; }

// The mask is a second element whose bytes serve as flags at the same offsets as the values. A
// field is copied whole when the first byte of its mask is not zero, so a mask field should be
// filled throughout, for example with 0xFF. Fields that are not masked keep what is in the target.
void ApplyMask(const API_Element& from, const API_Element& mask, API_Element& to)
{
    const auto* fh = reinterpret_cast<const unsigned char*>(&from.header);
    const auto* mh = reinterpret_cast<const unsigned char*>(&mask.header);
    auto* th = reinterpret_cast<unsigned char*>(&to.header);
    for (const Field& f : kChangeableHeader)
        if (mh[f.offset])
            std::memcpy(th + f.offset, fh + f.offset, f.size);
    // The list is chosen by the type of the target, and its offsets are then used on all three
    // records. The source and mask must therefore be of the same type, which UserChangeSettings
    // checks before it calls.
    for (const Field& f : PartFields(to.header.typeID))
        if (mask.PartBytes()[f.offset])
            std::memcpy(to.PartBytes() + f.offset, from.PartBytes() + f.offset, f.size);
}

void ApplyMask(const API_Element& from, const API_Element& mask, StoredElement& to)
{
    // The stored element is widened to a full record, changed there by the overload above, and
    // trimmed again by the assignment. The header's type is not among the copied fields, so the
    // stored size stays that of the same type.
    API_Element full = to.Full();
    ApplyMask(from, mask, full);
    to = full;
}

}  // namespace kvhost::db
