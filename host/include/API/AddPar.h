// Library-part parameter records as the host hands them over: one memory
// handle holding an array of API_AddParType records.
#pragma once
#include "GS/GSMemory.h"
#include "GS/UniString.h"

// Kinds of parameter. Only APIParT_CString holds text; every other kind holds
// a number stored as a double.
enum API_AddParID : Int32 {
    APIParT_Integer = 1,
    APIParT_Length = 2,
    APIParT_Angle = 3,
    APIParT_RealNum = 4,
    APIParT_LightSw = 5,
    APIParT_ColRGB = 6,
    APIParT_Intens = 7,
    APIParT_LineTyp = 8,
    APIParT_Mater = 9,
    APIParT_FillPat = 10,
    APIParT_PenCol = 11,
    APIParT_CString = 12,
    APIParT_Boolean = 13,
    APIParT_Separator = 14,
    APIParT_Title = 15,
    APIParT_BuildingMaterial = 16,
    APIParT_Profile = 17,
};

constexpr Int16 API_ParSimple = 0;
constexpr Int16 API_ParArray = 2;

constexpr int API_NameLen = 32;
constexpr int API_UAddParStrLen = 256;
// Long names (documentation names, zones, stories): 255 units and a terminator.
constexpr int API_UniLongNameLen = 256;

struct API_AddParType {
    API_AddParID typeID;
    Int16 typeMod;   // API_ParSimple or API_ParArray
    Int16 flags;
    char name[API_NameLen];                 // zero-terminated, application encoding
    GS::UniChar uDescname[API_NameLen];     // description shown in settings dialogs
    Int32 index;
    Int32 dim1;                              // rows of an array
    Int32 dim2;                              // columns of an array
    GSHandle paramHandle;                    // host's own value list (owned, may be null)
    union {
        double real;                          // numeric scalar
        GS::UniChar uStr[API_UAddParStrLen];  // text scalar, zero-terminated
        GSHandle array;                       // array cells: doubles, or zero-terminated UTF-16 texts
    } value;
};

// Frees a parameter handle with the array and value-list handles its records own.
GSErrCode ACAPI_DisposeAddParHdl(API_AddParType*** params);
