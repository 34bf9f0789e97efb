// Attributes: pens, layers, line types, fills, materials and building materials.
#pragma once
#include "API/Elements.h"
#include "API/RGBColor.h"

enum API_AttrTypeID : Int32 {
    API_ZombieAttrID = 0,
    API_PenID = 1,
    API_LayerID = 2,
    API_LinetypeID = 3,
    API_FilltypeID = 4,
    API_MaterialID = 6,
    API_BuildingMaterialID = 10,
    API_FontID = 11,  // read through API/Fonts.h
};

constexpr int API_AttrNameLen = 256;

// Layer flags.
constexpr UInt32 APILay_Hidden = 0x0001;
constexpr UInt32 APILay_Locked = 0x0002;
constexpr UInt32 APILay_NotMyCtrl = 0x0004;
constexpr UInt32 APILay_ForceToWire = 0x0010;
// Line-type flag: the line type scales with the plan.
constexpr UInt32 APILine_ScaleWithPlan = 0x0002;

struct API_Attr_Head {
    API_AttrTypeID typeID;
    API_AttributeIndex index;  // 1-based; 0 with a name: look up by name
    Int16 filler;
    UInt32 flags;
    char name[API_AttrNameLen];  // UTF-8, zero-terminated
    GS::UniString* uniStringNamePtr;  // when set, the host also fills the name here
    API_Guid guid;
};

struct API_PenType {
    API_Attr_Head head;
    API_RGBColor rgb;
    double width;
};

struct API_LayerType {
    API_Attr_Head head;
    Int32 conClassId;  // intersection group
};

enum API_LtypTypeID : Int32 {
    APILine_SolidLine = 0,
    APILine_DashedLine = 1,
    APILine_SymbolLine = 2,
};

struct API_LinetypeType {
    API_Attr_Head head;
    API_LtypTypeID type;
    Int32 nItems;  // dash or line items of the definition
    double defineScale;
    double period;
    double height;
};

struct API_Pattern {
    unsigned char patt[8];
};

struct API_FilltypeType {
    API_Attr_Head head;
    API_Pattern bitPat;  // 8 rows of 8 bits
    Int32 subType;       // 0 vector, 1 symbol, 2 solid, 3 empty
    double hXSpac;
    double hYSpac;
};

struct API_MaterialType {
    API_Attr_Head head;
    API_RGBColor surfaceRGB;
    double transparency;
    API_AttributeIndex fillInd;
};

struct API_BuildingMaterialType {
    API_Attr_Head head;
    API_AttributeIndex cutFill;
    Int16 cutFillPen;
    Int16 cutFillBackgroundPen;
    Int16 connPriority;
};

union API_Attribute {
    API_Attr_Head header;
    API_PenType pen;
    API_LayerType layer;
    API_LinetypeType linetype;
    API_FilltypeType filltype;
    API_MaterialType material;
    API_BuildingMaterialType buildingMaterial;
};

// Line-type definitions.
struct API_DashItems {
    double dash;
    double gap;
};

enum API_LtypItemID : Int32 {
    APILine_SeparatorItem = 1,
    APILine_CenterDotItem = 2,
    APILine_CenterLineItem = 3,
    APILine_DotItem = 4,
    APILine_RightAngleItem = 5,
    APILine_ParallelItem = 6,
    APILine_LineItem = 7,
    APILine_CircItem = 8,
    APILine_ArcItem = 9,
};

struct API_LineItems {
    API_LtypItemID itemType;
    Int32 filler;
    double itemPos;      // begin position along the period (separator, centre dot, centre line)
    API_Coord itemBegC;  // begin point (dot, right angle, parallel, line)
    API_Coord itemEndC;  // end point (line)
    double itemLength;   // centre line, right angle, parallel
    API_Coord itemCenter;  // circle, arc
    double itemRadius;
    double itemBegAngle;
    double itemArcAngle;
};

struct API_AttributeDef {
    API_DashItems** ltype_dashItems;
    API_LineItems** ltype_lineItems;
};

// Reads the attribute of header.typeID and header.index (or header.name when the index is 0).
[[nodiscard]] GSErrCode ACAPI_Attribute_Get(API_Attribute* attribute);
// Creates it; APIERR_ATTREXIST with the existing record in *attribute when the name is taken.
[[nodiscard]] GSErrCode ACAPI_Attribute_Create(API_Attribute* attribute, API_AttributeDef* defs);
[[nodiscard]] GSErrCode ACAPI_Attribute_Modify(API_Attribute* attribute, API_AttributeDef* defs);
GSErrCode ACAPI_Attribute_Delete(const API_Attr_Head* attrHead);
// The highest index in use of the type.
[[nodiscard]] GSErrCode ACAPI_Attribute_GetNum(API_AttrTypeID typeID, API_AttributeIndex* count);
// Fills defs with new handles of the attribute's definition; the caller disposes them.
[[nodiscard]] GSErrCode ACAPI_Attribute_GetDef(API_AttrTypeID typeID, API_AttributeIndex index, API_AttributeDef* defs);
GSErrCode ACAPI_DisposeAttrDefsHdls(API_AttributeDef* defs);
