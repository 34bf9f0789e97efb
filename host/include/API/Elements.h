// The element database as the add-on sees it: element records (a common header
// and one record per element type), memos, user data, neigs, element lists and
// filters, defaults, solid-element links and element observers.
#pragma once
#include "API/APICoords.h"
#include "API/AddPar.h"
#include "API/HostErrors.h"
#include "GS/Array.h"
#include "GS/Guid.h"
#include "GS/UniString.h"

#include <cassert>
#include <cstddef>
#include <cstring>
#include <type_traits>

// ---------------------------------------------------------------------------
// GUIDs

struct API_Guid {
    UInt64 hi;
    UInt64 lo;
    bool operator==(const API_Guid& o) const { return hi == o.hi && lo == o.lo; }
    bool operator!=(const API_Guid& o) const { return !(*this == o); }
    bool operator<(const API_Guid& o) const { return hi != o.hi ? hi < o.hi : lo < o.lo; }
};

constexpr API_Guid APINULLGuid{0, 0};

API_Guid GSGuid2APIGuid(const GS::Guid& guid);
GS::Guid APIGuid2GSGuid(const API_Guid& guid);

// ---------------------------------------------------------------------------
// Element types, in the host's numbering.

enum API_ElemTypeID : Int32 {
    API_ZombieElemID = 0,  // no type; in lists and filters: any type
    API_WallID = 1,
    API_ColumnID = 2,
    API_BeamID = 3,
    API_WindowID = 4,
    API_DoorID = 5,
    API_ObjectID = 6,
    API_LampID = 7,
    API_SlabID = 8,
    API_RoofID = 9,
    API_MeshID = 10,
    API_DimensionID = 11,
    API_RadialDimensionID = 12,
    API_LevelDimensionID = 13,
    API_AngleDimensionID = 14,
    API_TextID = 15,
    API_LabelID = 16,
    API_ZoneID = 17,
    API_HatchID = 18,  // fill
    API_LineID = 19,
    API_PolyLineID = 20,
    API_ArcID = 21,
    API_CircleID = 22,
    API_SplineID = 23,
    API_HotspotID = 24,
    API_CutPlaneID = 25,  // section marker
    API_CameraID = 26,
    API_CamSetID = 27,
    API_GroupID = 28,
    API_SectElemID = 29,  // cut view of a floor-plan element in a section-like window
    API_DrawingID = 30,
    API_PictureID = 31,
    API_DetailID = 32,
    API_ElevationID = 33,
    API_InteriorElevationID = 34,
    API_WorksheetID = 35,
    API_HotlinkID = 36,
    API_LastElemType = 45,
};

using API_ElemVariationID = UInt32;  // four-character code; 0: the plain element
constexpr API_ElemVariationID APIVarId_Generic = 0;

using API_AttributeIndex = Int16;

// Common header of every element.
struct API_Elem_Head {
    API_ElemTypeID typeID;
    API_ElemVariationID variationID;
    API_Guid guid;
    API_Guid groupGuid;    // the group the element belongs to, null when none
    API_Guid hotlinkGuid;  // the hotlink instance the element belongs to, null when none
    API_AttributeIndex layer;
    Int16 floorInd;  // story index
    Int16 drwIndex;  // drawing order
    Int16 filler;
    UInt32 modiStamp;  // grows with every change of the element
    bool hasMemo;
    bool locked;
};

// Polygon counts of a polygon element; the coordinates live in the memo.
struct API_Polygon {
    Int32 nCoords;    // closing points of each contour included
    Int32 nSubPolys;  // contours
    Int32 nArcs;
};

// ---------------------------------------------------------------------------
// Per-type records

struct API_HotspotType {
    API_Coord pos;
    double height;
    Int16 pen;
    Int16 filler[3];
};

struct API_LineType {
    API_Coord begC;
    API_Coord endC;
    API_AttributeIndex ltypeInd;
    Int16 linePen;
    Int16 filler[2];
};

// Arcs, circles and ellipses (types 21 and 22).
struct API_ArcType {
    API_Coord origC;
    double r;            // radius along the main axis
    double begAng;
    double endAng;
    double ratio;        // main axis / other axis
    double mainAxisDir;
    bool whole;          // a whole circle or ellipse
    bool reflected;
    API_AttributeIndex ltypeInd;
    Int16 linePen;
    Int16 filler;
};

struct API_PolyLineType {
    API_Polygon poly;
    API_AttributeIndex ltypeInd;
    Int16 linePen;
};

struct API_SplineType {
    bool closed;
    bool autoSmooth;
    API_AttributeIndex ltypeInd;
    Int16 linePen;
    Int16 filler;
};

// Fills.
struct API_HatchType {
    API_Polygon poly;
    API_AttributeIndex ltypeInd;
    API_AttributeIndex fillInd;
    Int16 contPen;
    Int16 fillPen;
    Int16 fillBGPen;
    Int16 filler;
};

struct API_SlabType {
    API_Polygon poly;
    double thickness;
    double level;  // of the top, relative to the story
    API_AttributeIndex buildingMaterial;
    API_AttributeIndex topMat;
    API_AttributeIndex sideMat;
    API_AttributeIndex botMat;
    Int16 pen;
    Int16 filler[3];
};

struct API_MeshLevel {
    Int32 nCoords;    // level points
    Int32 nSubLines;  // level lines
};

struct API_MeshType {
    API_Polygon poly;
    API_MeshLevel levelLines;
    double level;       // of the reference plane, relative to the story
    double skirtLevel;  // depth of the skirt bottom below the reference plane
    Int16 skirt;        // skirt display
    Int16 contPen;
    Int16 levelPen;
    API_AttributeIndex ltypeInd;
    API_AttributeIndex buildingMaterial;
    Int16 sectContPen;
    Int16 cutFillPen;
    Int16 cutFillBackgroundPen;
    bool overrideCutFillPen;
    bool overrideCutFillBackgroundPen;
    bool overrideTopMat;
    bool overrideSideMat;
    bool overrideBotMat;
    bool useLocalMat;  // the switch between the bottom material and the ridge smoothing
    API_AttributeIndex topMat;
    API_AttributeIndex sideMat;
    API_AttributeIndex botMat;
    Int16 showLines;   // 2D triangle display
    Int16 smoothness;  // 3D ridge smoothing
    Int16 filler;
};

// Objects and lamps (types 6 and 7).
struct API_ObjectType {
    Int16 pen;
    API_AttributeIndex ltypeInd;
    API_AttributeIndex mat;
    Int16 sectPen;
    Int16 sectBGPen;
    Int16 sectContPen;
    API_AttributeIndex sectFill;
    Int16 reserved16;
    bool useObjPens;
    bool useObjLtypes;
    bool useObjMaterials;
    bool useObjSectAttrs;
    bool useXYFixSize;
    bool reflected;
    Int16 fixPoint;
    double angle;
    double level;   // of the object's origin, relative to its story
    double xRatio;  // the library part's A size
    double yRatio;  // the library part's B size
    API_Coord pos;
    double zRatio;
    double reserved1;
    double offsetX;  // the three offsets are one group
    double offsetY;
    double offsetZ;
    bool hiddenInPlan;
    bool hiddenInSection;
    bool hidden3D;
    Int16 planDisplay;
    Int16 sectDisplay;
    Int16 linkKind;
    bool linkOn;
    bool fixedRatio;
    bool showIn3D;
    bool reserved2;
    Int32 reserved3;
    Int32 ownerType;
    API_Guid ownerGuid;
    Int32 libInd;
    Int32 reserved4;
    API_Coord refPoint;
    Int32 reserved5;
    Int32 reserved6;
    Int64 userFlags;
};
using API_LampType = API_ObjectType;

// Windows and doors (types 4 and 5).
struct API_OpeningType {
    API_Guid owner;  // the wall, null when free-standing
    API_Coord pos;
    double objLoc;   // position along the wall
    double width;
    double height;
    double angle;
    double level;
    Int32 libInd;
    Int16 pen;
    bool reflected;
    bool oSide;
};
using API_WindowType = API_OpeningType;
using API_DoorType = API_OpeningType;

struct API_ZoneType {
    API_Polygon poly;
    API_Coord pos;  // stamp position
    Int32 libInd;   // the stamp's library part
    API_AttributeIndex catInd;
    Int16 pen;
    double area;
    GS::UniChar roomName[64];
    GS::UniChar roomNoStr[16];
};

struct API_TextType {
    API_Coord loc;
    double angle;
    double size;
    double width;
    Int16 pen;
    Int16 font;
    Int16 just;
    Int16 filler;
    Int32 nLine;
};

struct API_CutPlaneType {
    API_Coord begC;
    API_Coord endC;
    double depth;
    Int16 pen;
    bool horizontalRange;
    bool filler;
    Int32 databaseIndex;  // the section window it opens, 0 when none
    API_Guid databaseUnId;  // the database of that window, APINULLGuid when none
};

// Elevation (type 33) and interior-elevation (34) markers on the floor plan.
struct API_ElevationType {
    API_Coord pos;
    double angle;           // of the view direction, radians
    Int16 pen;
    Int16 filler;
    Int32 databaseIndex;    // the elevation or interior-elevation window it opens, 0 when none
    API_Guid databaseUnId;  // the database of that window, APINULLGuid when none
};

struct API_CameraType {
    API_Coord pos;
    double z;
    double targetDist;
    double azimuth;
    double viewAngle;
    double targetZ;
    Int16 pen;
    Int16 filler[3];
    // A camera of a path: its set and its neighbours along the path (null GUIDs when none).
    API_Guid camSetGuid;
    API_Guid prevCamGuid;
    API_Guid nextCamGuid;
    // How the walk-through goes through this camera.
    Int16 perspMode;
    Int16 perspFiller[3];
    double perspFrameFactor;
    double perspSpeed;
    double perspViewCone;  // radians
};

// A set of cameras (type 27): the path a walk-through follows.
constexpr int API_CamSetNameLen = 128;
struct API_CamSetType {
    GS::UniChar name[API_CamSetNameLen];
    Int16 showCameras;
    bool closedPath;
    bool filler1;
    Int32 inFrames;  // frames between two cameras
    bool smoothPath;
    bool filler2[7];
};

// Section elements (type 29): the cut of a floor-plan element.
struct API_SectElemType {
    API_Guid parentGuid;
    API_ElemTypeID parentType;
    Int32 filler;
};

// Groups and hotlinks carry nothing beyond the header; their members point at
// them through groupGuid and hotlinkGuid.
struct API_GroupType {
    Int32 filler;
};
struct API_HotlinkType {
    Int32 filler;
};

// ---------------------------------------------------------------------------
// The element record: the header and the part of the element's type.

constexpr std::size_t API_ElementPartSize = 320;

struct API_Element {
    API_Elem_Head header;

    API_HotspotType& hotspot() { return Part<API_HotspotType>(API_HotspotID); }
    API_LineType& line() { return Part<API_LineType>(API_LineID); }
    API_ArcType& arc() { return Part<API_ArcType>(API_ArcID, API_CircleID); }
    API_PolyLineType& polyLine() { return Part<API_PolyLineType>(API_PolyLineID); }
    API_SplineType& spline() { return Part<API_SplineType>(API_SplineID); }
    API_HatchType& hatch() { return Part<API_HatchType>(API_HatchID); }
    API_SlabType& slab() { return Part<API_SlabType>(API_SlabID); }
    API_MeshType& mesh() { return Part<API_MeshType>(API_MeshID); }
    API_ObjectType& object() { return Part<API_ObjectType>(API_ObjectID, API_LampID); }
    API_ObjectType& lamp() { return Part<API_ObjectType>(API_ObjectID, API_LampID); }
    API_OpeningType& window() { return Part<API_OpeningType>(API_WindowID, API_DoorID); }
    API_OpeningType& door() { return Part<API_OpeningType>(API_WindowID, API_DoorID); }
    API_ZoneType& zone() { return Part<API_ZoneType>(API_ZoneID); }
    API_TextType& text() { return Part<API_TextType>(API_TextID); }
    API_CutPlaneType& cutPlane() { return Part<API_CutPlaneType>(API_CutPlaneID); }
    API_CameraType& camera() { return Part<API_CameraType>(API_CameraID); }
    API_CamSetType& camSet() { return Part<API_CamSetType>(API_CamSetID); }
    API_ElevationType& elevation() { return Part<API_ElevationType>(API_ElevationID, API_InteriorElevationID); }
    API_ElevationType& interiorElevation()
    {
        return Part<API_ElevationType>(API_ElevationID, API_InteriorElevationID);
    }
    API_SectElemType& sectElem() { return Part<API_SectElemType>(API_SectElemID); }

    const API_HotspotType& hotspot() const { return const_cast<API_Element*>(this)->hotspot(); }
    const API_LineType& line() const { return const_cast<API_Element*>(this)->line(); }
    const API_ArcType& arc() const { return const_cast<API_Element*>(this)->arc(); }
    const API_PolyLineType& polyLine() const { return const_cast<API_Element*>(this)->polyLine(); }
    const API_SplineType& spline() const { return const_cast<API_Element*>(this)->spline(); }
    const API_HatchType& hatch() const { return const_cast<API_Element*>(this)->hatch(); }
    const API_SlabType& slab() const { return const_cast<API_Element*>(this)->slab(); }
    const API_MeshType& mesh() const { return const_cast<API_Element*>(this)->mesh(); }
    const API_ObjectType& object() const { return const_cast<API_Element*>(this)->object(); }
    const API_ObjectType& lamp() const { return const_cast<API_Element*>(this)->lamp(); }
    const API_OpeningType& window() const { return const_cast<API_Element*>(this)->window(); }
    const API_OpeningType& door() const { return const_cast<API_Element*>(this)->door(); }
    const API_ZoneType& zone() const { return const_cast<API_Element*>(this)->zone(); }
    const API_TextType& text() const { return const_cast<API_Element*>(this)->text(); }
    const API_CutPlaneType& cutPlane() const { return const_cast<API_Element*>(this)->cutPlane(); }
    const API_CameraType& camera() const { return const_cast<API_Element*>(this)->camera(); }
    const API_CamSetType& camSet() const { return const_cast<API_Element*>(this)->camSet(); }
    const API_ElevationType& elevation() const { return const_cast<API_Element*>(this)->elevation(); }
    const API_ElevationType& interiorElevation() const { return const_cast<API_Element*>(this)->elevation(); }
    const API_SectElemType& sectElem() const { return const_cast<API_Element*>(this)->sectElem(); }

    // The raw bytes of the type's part (masks mark fields here).
    unsigned char* PartBytes() { return partData; }
    const unsigned char* PartBytes() const { return partData; }

    // The part as record T; a zeroed element (type 0) may be filled as any type.
    template <class T>
    T& Part(API_ElemTypeID t1, API_ElemTypeID t2 = API_ZombieElemID)
    {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= API_ElementPartSize, "element part");
        assert((header.typeID == API_ZombieElemID || header.typeID == t1 ||
                (t2 != API_ZombieElemID && header.typeID == t2)) &&
               "element part read as the record of another type");
        (void)t1;
        (void)t2;
        return *reinterpret_cast<T*>(partData);
    }

    // Storage of the type's part; public so that a record can be cleared as bytes.
    alignas(8) unsigned char partData[API_ElementPartSize];
};
static_assert(std::is_trivially_copyable_v<API_Element>, "elements are copied as bytes");

// Change masks: an API_Element whose marked fields have their first byte set.
inline void ACAPI_ELEMENT_MASK_CLEAR(API_Element& mask) { std::memset(&mask, 0, sizeof mask); }
inline void ACAPI_ELEMENT_MASK_SETFULL(API_Element& mask) { std::memset(&mask, 0xFF, sizeof mask); }
#define ACAPI_ELEMENT_MASK_SET(mask, PartType, field) \
    ((mask).PartBytes()[offsetof(PartType, field)] = 0xFF)
#define ACAPI_ELEMENT_MASK_CHECK(mask, PartType, field) ((mask).PartBytes()[offsetof(PartType, field)] != 0)
#define ACAPI_ELEMENT_HEAD_MASK_SET(mask, field) (reinterpret_cast<unsigned char*>(&(mask).header.field)[0] = 0xFF)

// Windows, doors, objects, lamps and zones name a library part in their settings: the
// offset of that index in the element's part, -1 for the types that name none.
inline std::ptrdiff_t KV_LibPartIndexOffset(API_ElemTypeID type)
{
    switch (type) {
    case API_WindowID:
    case API_DoorID:
        return std::ptrdiff_t(offsetof(API_OpeningType, libInd));
    case API_ObjectID:
    case API_LampID:
        return std::ptrdiff_t(offsetof(API_ObjectType, libInd));
    case API_ZoneID:
        return std::ptrdiff_t(offsetof(API_ZoneType, libInd));
    default:
        return -1;
    }
}

// The library-part index of `element`, null when its type names none.
inline Int32* KV_LibPartIndexOf(API_Element& element)
{
    const std::ptrdiff_t at = KV_LibPartIndexOffset(element.header.typeID);
    return at < 0 ? nullptr : reinterpret_cast<Int32*>(element.PartBytes() + at);
}
inline const Int32* KV_LibPartIndexOf(const API_Element& element)
{
    return KV_LibPartIndexOf(const_cast<API_Element&>(element));
}

// ---------------------------------------------------------------------------
// Memos: the variable-length parts of an element, each in a host handle.

struct API_MeshLevelCoord {
    API_Coord3D c;
    Int32 vertexID;
    Int32 filler;
};

struct API_ParagraphType {
    Int32 from;   // first character of the paragraph in textContent
    Int32 range;  // its length in characters
    Int16 just;
    Int16 filler[3];
};

// Side of one polygon edge (slabs, meshes): how the edge is cut.
struct API_EdgeTrim {
    Int32 sideType;  // 0 vertical, 1 at sideAngle
    Int32 filler;
    double sideAngle;
};

// Pen override of one polygon edge.
struct API_EdgePen {
    Int16 pen;  // 0: the element's pen
    Int16 filler;
    Int32 flags;
};

struct API_ElementMemo {
    API_Coord** coords;        // 1-based; each contour repeats its first point at its end
    Int32** pends;             // contour ends: [0] = 0, [i] = index of the last point of contour i
    API_PolyArc** parcs;       // arc edges
    UInt32** vertexIDs;        // 1-based, [0] = the highest vertex id
    UInt32** edgeIDs;          // 1-based
    UInt32** contourIDs;       // 1-based
    API_EdgeTrim** edgeTrims;  // 1-based, one per edge (slabs, meshes)
    API_EdgePen* edgePens;     // pointer block, 1-based, one per edge (fills, slabs, meshes)
    double** meshPolyZ;        // 1-based z of the mesh polygon's points
    API_MeshLevelCoord** meshLevelCoords;  // level points, 0-based
    Int32** meshLevelEnds;     // [i] = running count of level points up to the end of level line i
    API_AddParType** params;   // library-part parameters (objects, lamps, windows, doors, zones)
    API_SplineDir** bezierDirs;  // one per spline point, 0-based
    char** textContent;        // UTF-8 text with a terminating zero (texts)
    GSHandle paragraphs;       // API_ParagraphType records; freed as a plain handle
    GS::UniString* elemInfoString;  // the element ID text
    Int16** textLineStarts;    // texts of several lines: the byte offset where each line starts
};

// Memo parts, by bit.
constexpr UInt64 APIMemoMask_Polygon = 0x0000000000000001ull;     // coords, pends, parcs and the ID arrays
constexpr UInt64 APIMemoMask_MeshPolyZ = 0x0000000000000002ull;
constexpr UInt64 APIMemoMask_MeshLevel = 0x0000000000000004ull;   // meshLevelCoords, meshLevelEnds
constexpr UInt64 APIMemoMask_AddPars = 0x0000000000000008ull;
constexpr UInt64 APIMemoMask_BezierDirs = 0x0000000000000010ull;
constexpr UInt64 APIMemoMask_TextContent = 0x0000000000000020ull;
constexpr UInt64 APIMemoMask_Paragraph = 0x0000000000000040ull;
constexpr UInt64 APIMemoMask_ElemInfoString = 0x0000000000000080ull;
constexpr UInt64 APIMemoMask_EdgeTrims = 0x0000000000000100ull;  // edgeTrims and edgePens
constexpr UInt64 APIMemoMask_All = 0xFFFFFFFFFFFFFFFFull;

// Frees every part of the memo and sets them to null.
GSErrCode ACAPI_DisposeElemMemoHdls(API_ElementMemo* memo);

// ---------------------------------------------------------------------------
// Element services. Changes to the database (create, change, delete, user data,
// solid links) are accepted only inside an undoable command.

// Creates the element in the current database. The host fills the header (GUID,
// modification stamp, memo flag). The memo is copied; the caller keeps it.
[[nodiscard]] GSErrCode ACAPI_Element_Create(API_Element* element, API_ElementMemo* memo);
// Reads the element of element->header.guid from the current database.
[[nodiscard]] GSErrCode ACAPI_Element_Get(API_Element* element);
// Fills the memo parts of `mask` with new handles that the caller disposes.
[[nodiscard]] GSErrCode ACAPI_Element_GetMemo(const API_Guid& guid, API_ElementMemo* memo,
                                              UInt64 mask = APIMemoMask_All);
// Changes the fields marked in `mask` and the memo parts of `memoMask`; on
// success `element` holds the changed element.
[[nodiscard]] GSErrCode ACAPI_Element_Change(API_Element* element, const API_Element* mask, const API_ElementMemo* memo,
                                             UInt64 memoMask, bool withDel);
// Changes the marked fields of every listed element to those of `defPars`, and
// their library-part parameters and ID text to those of `defMemo` when it holds them.
[[nodiscard]] GSErrCode ACAPI_Element_ChangeParameters(const GS::Array<API_Guid>& elemGuids, const API_Element* defPars,
                                                       const API_ElementMemo* defMemo, const API_Element* mask);
[[nodiscard]] GSErrCode ACAPI_Element_Delete(const GS::Array<API_Guid>& elemGuids);
// Default element of header.typeID / header.variationID, and its memo when asked.
[[nodiscard]] GSErrCode ACAPI_Element_GetDefaults(API_Element* element, API_ElementMemo* memo);
[[nodiscard]] GSErrCode ACAPI_Element_ChangeDefaults(API_Element* element, API_ElementMemo* memo,
                                                     const API_Element* mask);

// Element filters.
using API_ElemFilterFlags = UInt32;
constexpr API_ElemFilterFlags APIFilt_None = 0x0000;
constexpr API_ElemFilterFlags APIFilt_IsEditable = 0x0001;   // on an unlocked layer, not locked, not in a hotlink
constexpr API_ElemFilterFlags APIFilt_OnVisLayer = 0x0002;
constexpr API_ElemFilterFlags APIFilt_OnActFloor = 0x0004;
constexpr API_ElemFilterFlags APIFilt_In3D = 0x0008;         // an element type shown in 3D
constexpr API_ElemFilterFlags APIFilt_IsIndependent = 0x0010;  // in no group and no hotlink

// GUIDs of the current database's elements of the type (0: every type) that
// pass the filter, in the host's stable element order.
[[nodiscard]] GSErrCode ACAPI_Element_GetElemList(API_ElemTypeID typeID, GS::Array<API_Guid>* elemList,
                                                  API_ElemFilterFlags filterBits = APIFilt_None,
                                                  API_ElemVariationID variationID = APIVarId_Generic,
                                                  const API_Guid& renovationFilterGuid = APINULLGuid);
// True when the element exists in the current database and passes every flag.
bool ACAPI_Element_Filter(const API_Guid& guid, API_ElemFilterFlags filterBits = APIFilt_None,
                          API_ElemVariationID variationID = APIVarId_Generic,
                          const API_Guid& renovationFilterGuid = APINULLGuid);

// ---------------------------------------------------------------------------
// User data: one block per element, stored byte for byte.

struct API_UserData {
    Int32 dataVersion;
    UInt16 platformSign;
    UInt16 filler;
    UInt32 flags;
    GSHandle dataHdl;
};

// Stores a copy of the block; the caller keeps userData->dataHdl.
[[nodiscard]] GSErrCode ACAPI_Element_SetUserData(const API_Elem_Head* head, const API_UserData* userData);
// Fills userData with a new handle that the caller frees; APIERR_NOUSERDATA when none.
[[nodiscard]] GSErrCode ACAPI_Element_GetUserData(const API_Elem_Head* head, API_UserData* userData, UInt32 flags = 0);
[[nodiscard]] GSErrCode ACAPI_Element_DeleteUserData(const API_Elem_Head* head);

// ---------------------------------------------------------------------------
// Neigs: the host's reference to a picked element part.

using API_NeigID = Int32;
constexpr API_NeigID APINeig_None = 0;
constexpr API_NeigID APINeig_Hot = 50;
constexpr API_NeigID APINeig_SectElem = 55;

struct API_Neig {
    API_NeigID neigID;
    Int32 inIndex;  // element part
    API_Guid guid;
    UInt32 flags;
    Int32 filler;
};

// 'NTOE': the element type of a neig code.
[[nodiscard]] GSErrCode ACAPI_Goodies_NeigIDToElemType(API_NeigID neigID, API_ElemTypeID* typeID);

// ---------------------------------------------------------------------------
// Solid-element links: the operator element cuts, adds to or intersects the target.

enum API_SolidOperationID : UInt32 {
    APISolid_Substract = 0x53535542,  // 'SSUB'
    APISolid_SubstUp = 0x53535555,    // 'SSUU'
    APISolid_SubstDown = 0x53535544,  // 'SSUD' subtraction with downward extrusion
    APISolid_Intersect = 0x53494E54,  // 'SINT'
    APISolid_Add = 0x53414444,        // 'SADD'
};

[[nodiscard]] GSErrCode ACAPI_Element_SolidLink_Create(const API_Guid& guid_Target, const API_Guid& guid_Operator,
                                                       API_SolidOperationID operation, UInt32 linkFlags);
[[nodiscard]] GSErrCode ACAPI_Element_SolidLink_Remove(const API_Guid& guid_Target, const API_Guid& guid_Operator);
[[nodiscard]] GSErrCode ACAPI_Element_SolidLink_GetOperators(const API_Guid& guid_Target,
                                                             GS::Array<API_Guid>* guid_Operators);
[[nodiscard]] GSErrCode ACAPI_Element_SolidLink_GetOperation(const API_Guid& guid_Target, const API_Guid& guid_Operator,
                                                             API_SolidOperationID* operation);
[[nodiscard]] GSErrCode ACAPI_Element_SolidLink_GetFlags(const API_Guid& guid_Target, const API_Guid& guid_Operator,
                                                         UInt32* linkFlags);
// The order in which links were made: a larger time is a later link.
[[nodiscard]] GSErrCode ACAPI_Element_SolidLink_GetTime(const API_Guid& guid_Target, const API_Guid& guid_Operator,
                                                        UInt32* linkTime, UInt32* linkSubTime);

// ---------------------------------------------------------------------------
// Element observers: observed elements report change, edit and delete events
// to the handler installed with ACAPI_Notify_InstallElementObserver.

[[nodiscard]] GSErrCode ACAPI_Element_AttachObserver(const API_Guid& guid, UInt32 notifyFlags = 0);
