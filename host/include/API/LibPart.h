// The host's library manager as the add-on sees it: loaded library folders,
// library parts found by name, unique ID or index, their sections and default
// parameters, and the creation of new parts.
#pragma once
#include "API/AddPar.h"
#include "GS/Array.h"
#include "GS/UniString.h"

namespace IO {
class Location;
}

// Kinds of library item. Searches with APILib_AnyID match every kind.
enum API_LibTypeID : Int32 {
    APILib_AnyID = 0,
    APILib_ObjectID = 4,
    APILib_PictureID = 11,
};

constexpr int API_UnIDLen = 128;         // unique ID text: 127 bytes and a terminator

// Unique ID of the root of the library-part hierarchy; the host always holds
// this part.
constexpr const char* API_RootUnID = "{F938E33A-329D-4A36-BE3E-85E126820996}-{00000000-0000-0000-0000-000000000000}";

struct API_LibPart {
    API_LibTypeID typeID;
    Int32 index;                               // 1-based; 0 or less names no part
    GS::UniChar docu_UName[API_UniLongNameLen];  // zero-terminated
    bool missingDef;                           // listed, but its file could not be read
    IO::Location* location;                    // set by the host; the caller deletes it
    char ownUnID[API_UnIDLen];                 // "{main GUID}-{revision GUID}"
    char parentUnID[API_UnIDLen];
    bool isAuxiliary;                          // stored with the part; no meaning to this host
    bool isPlaceable;                          // offered for placing in the object settings
    GSType ownerID;                            // four-character code of the owner
    Int16 version;
};

struct API_LibPartSection {
    GSType sectType;   // 'PARD', '2DSC', '3DSC', 'ANCS', ...
    Int16 subIdent;
    Int16 sectVersion;  // stored and returned as given
    UInt32 sectFlags;   // stored and returned as given
};

// Placement details kept with a parameter section.
struct API_LibPartDetails {
    bool autoHotspots;
    bool fixedSize;
    bool keepProportions;
    bool hideInSettings;
};

// Finds a loaded item by documentation name and type (APILib_AnyID: any type)
// or, when the name is empty, by own unique ID. Without exactRevision a unique
// ID whose main GUID matches is found as well. On success the record is filled
// and its location set (the caller deletes it); missingDef tells whether the
// definition can be used. The last argument is kept for the host; pass false.
[[nodiscard]] GSErrCode ACAPI_LibPart_Search(API_LibPart* part, bool exactRevision, bool reserved);
// Fills the record of the item whose index the record holds.
[[nodiscard]] GSErrCode ACAPI_LibPart_Get(API_LibPart* part);

// 'COMP': compares two unique IDs. NoError when both GUIDs are equal,
// APIERR_BADID when the main GUIDs are equal and the revisions differ,
// APIERR_GENERAL when they differ, APIERR_BADPARS when a text is no unique ID.
[[nodiscard]] GSErrCode ACAPI_LibPart_CompareUnIDs(const char* unID1, const char* unID2);

// Headers of the part's sections in file order, as a new handle of
// API_LibPartSection records (the caller kills it with BMKillHandle).
[[nodiscard]] GSErrCode ACAPI_LibPart_GetSectionList(Int32 index, Int32* count, API_LibPartSection*** sections);
// The first section with the header's type and sub-identifier: its bytes as a
// new handle (the caller kills it) and, when `text` is given, its text; asking
// for the text of a binary section fails with APIERR_NOTSUPPORTED.
[[nodiscard]] GSErrCode ACAPI_LibPart_GetSection(Int32 index, API_LibPartSection* section, GSHandle* data,
                                                 GS::UniString* text, const GS::UniString* password);
// Replaces the existing section of that type and sub-identifier, the text when
// given, else the bytes, and saves the part.
[[nodiscard]] GSErrCode ACAPI_LibPart_UpdateSection(Int32 index, const API_LibPartSection* section, GSHandle data,
                                                    const GS::UniString* text, const GS::UniString* password);

// 'OWLP': whether ACAPI_LibPart_Create may replace an existing part file.
GSErrCode ACAPI_LibPart_AllowOverwrite(bool allow);
// Starts a new part from the record: type, documentation name (the file name,
// without separators), folder (location, inside the session), parent unique
// ID, flags, owner and version. Nothing is written until ACAPI_LibPart_Save.
[[nodiscard]] GSErrCode ACAPI_LibPart_Create(const API_LibPart* part);
// Adds a section, the bytes when given, else the text, to the part being created.
[[nodiscard]] GSErrCode ACAPI_LibPart_AddSection(const API_LibPartSection* section, GSHandle data,
                                                 const GS::UniString* text);
// Writes the part being created and indexes it: the record receives its
// index, its new unique ID and a new location of its file (the caller deletes
// it; the location the caller had put there is not touched).
[[nodiscard]] GSErrCode ACAPI_LibPart_Save(API_LibPart* part);

// Builds the bytes of a parameter section from a parameter handle and the
// nominal sizes. `reserved` must be null.
[[nodiscard]] GSErrCode ACAPI_LibPart_GetSect_ParamDef(const API_LibPart* part, API_AddParType** params, double* a,
                                                       double* b, GSHandle reserved, GSHandle* sectionData,
                                                       const GS::UniString* password);
// Stores placement details into the bytes of a parameter section.
[[nodiscard]] GSErrCode ACAPI_LibPart_SetDetails_ParamDef(const API_LibPart* part, GSHandle sectionData,
                                                          const API_LibPartDetails* details);
// The part's nominal sizes, parameter count and a new parameter handle (the
// caller disposes of it with ACAPI_DisposeAddParHdl).
[[nodiscard]] GSErrCode ACAPI_LibPart_GetParams(Int32 index, double* a, double* b, Int32* count,
                                                API_AddParType*** params);

// 'OPAR', 'GPAR', 'CPAR': the default parameters of one part, opened, handed
// out as a new handle (the caller disposes of it) and closed again.
[[nodiscard]] GSErrCode ACAPI_LibPart_OpenParameters(Int32 index);
[[nodiscard]] GSErrCode ACAPI_LibPart_GetActParameters(API_AddParType*** params, double* a, double* b);
GSErrCode ACAPI_LibPart_CloseParameters();

// 'GLIB': the loaded library folders in the host's order and the position of
// the project's embedded library among them (-1 when the project has none).
[[nodiscard]] GSErrCode ACAPI_Environment_GetLibraries(GS::Array<IO::Location>* folders, Int32* embeddedIndex);
// The number of loaded library items; their indexes run from 1 to it.
[[nodiscard]] GSErrCode ACAPI_LibPart_GetNum(Int32* count);
// 'RLIB': reads the loaded folders again after files were removed or added: an item whose
// file is gone keeps its index but can no longer be found, new files get new indexes.
[[nodiscard]] GSErrCode ACAPI_Environment_ReloadLibraries();
// 'ALIB': loads one more library folder (inside the session); a folder already
// loaded is accepted as it is.
[[nodiscard]] GSErrCode ACAPI_Environment_AddLibrary(const IO::Location* folder);

// Registers the add-on's built-in library parts.
[[nodiscard]] GSErrCode ACAPI_Register_BuiltInLibrary();
