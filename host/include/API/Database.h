// The project: its databases and windows, stories, zoom, toolbox, rebuild,
// project information and the add-on's data blocks (module data).
#pragma once
#include "API/Elements.h"
#include "GS/Array.h"

// Window and database kinds share the host's numbering.
enum API_WindowTypeID : Int32 {
    APIWind_FloorPlanID = 1,
    APIWind_SectionID = 2,
    APIWind_DetailID = 3,
    APIWind_3DModelID = 4,
    APIWind_ElevationID = 10,
    APIWind_InteriorElevationID = 11,
    APIWind_WorksheetID = 12,
};
using API_DatabaseTypeID = API_WindowTypeID;

struct API_WindowInfo {
    API_WindowTypeID typeID;
    Int32 index;  // which window of the kind; 0 for the floor plan and the 3D window
    API_Guid databaseUnId;
};

struct API_DatabaseInfo {
    API_DatabaseTypeID typeID;
    Int32 index;
    API_Guid databaseUnId;
    GS::UniChar name[API_UniLongNameLen];
    GS::UniChar ref[API_UniLongNameLen];  // the reference id of a view (worksheets)
};

// 'GWIN': the front window.
[[nodiscard]] GSErrCode ACAPI_Database_GetFrontWindow(API_WindowInfo* info);
// 'GDAT': the current database.
[[nodiscard]] GSErrCode ACAPI_Database_GetCurrentDatabase(API_DatabaseInfo* info);
// 'CDAT': makes the database of typeID (and index, or databaseUnId when not null) current.
[[nodiscard]] GSErrCode ACAPI_Database_ChangeCurrentDatabase(const API_DatabaseInfo* info);
// 'GEIS': the element ID text of an element of the current database.
[[nodiscard]] GSErrCode ACAPI_Database_GetElementInfoString(const API_Guid* guid, GS::UniString* infoString);
// 'GZOO': the zoom box of the front window (plan-type windows).
[[nodiscard]] GSErrCode ACAPI_Database_GetZoom(API_Box* box);

// The snap grid of the plan windows.
struct API_GridType {
    double spaceX;  // distance of the grid's nodes along x and along y
    double spaceY;
    bool snapOn;  // the grid snap switch: picks land on the grid's nodes
    bool filler[7];
};
// 'GGRI': the grid settings.
[[nodiscard]] GSErrCode ACAPI_Database_GetGridSettings(API_GridType* grid);

// Independent worksheets.
// 'GWDI': the databases of the independent worksheets, in the order they were made.
[[nodiscard]] GSErrCode ACAPI_Database_GetWorksheetDatabases(GS::Array<API_DatabaseInfo>* databases);
// 'GDBI': the database of typeID and index (or databaseUnId when not null), with its name and reference id.
[[nodiscard]] GSErrCode ACAPI_Database_GetDatabaseInfo(API_DatabaseInfo* info);
// 'NDAT': a new independent worksheet (typeID APIWind_WorksheetID) of the name and reference id in
// info; info gets its index and id. Inside an undoable command only.
[[nodiscard]] GSErrCode ACAPI_Database_NewDatabase(API_DatabaseInfo* info);
// 'MDAT': gives the worksheet of info's index (or id) info's name and reference id. Inside an undoable
// command only.
[[nodiscard]] GSErrCode ACAPI_Database_ModifyDatabase(const API_DatabaseInfo* info);

// 'CHWD': brings a window to front; its database becomes the current one.
GSErrCode ACAPI_Automate_ChangeWindow(const API_WindowInfo* info);
// 'ZOOM': sets the front window's zoom box; without one, fits the window to its elements.
GSErrCode ACAPI_Automate_Zoom(const API_Box* box);
// 'RBLD': rebuilds the views; `regenerate` also rebuilds the 3D model.
GSErrCode ACAPI_Automate_Rebuild(bool regenerate);

// Stories.
struct API_StoryType {
    Int16 index;
    Int16 filler[3];
    double level;
    GS::UniChar uName[API_UniLongNameLen];
};

struct API_StoryInfo {
    Int16 firstStory;
    Int16 lastStory;
    Int16 actStory;  // the current story
    Int16 filler;
    API_StoryType** data;  // lastStory - firstStory + 1 records; the caller frees it
};

// 'STGT': the story settings.
[[nodiscard]] GSErrCode ACAPI_Environment_GetStorySettings(API_StoryInfo* info);
// 'CSTO': makes the story of that index the current one; APIERR_BADINDEX when there is none.
[[nodiscard]] GSErrCode ACAPI_Environment_GoToStory(Int16 index);

// The toolbox's current element type.
struct API_ToolBoxItem {
    API_ElemTypeID typeID;
    API_ElemVariationID variationID;
};

// 'GTBX', 'STBX': read and set the toolbox's current tool.
[[nodiscard]] GSErrCode ACAPI_Environment_GetToolBoxItem(API_ToolBoxItem* item);
GSErrCode ACAPI_Environment_SetToolBoxItem(const API_ToolBoxItem* item);

// 'PROJ': the project information. The two texts are new objects that the caller deletes.
struct API_ProjectInfo {
    bool untitled;
    bool teamwork;
    GS::UniString* projectPath;  // the project file's path text, '/' separated; null when untitled
    GS::UniString* projectName;
};
[[nodiscard]] GSErrCode ACAPI_Environment_GetProjectInfo(API_ProjectInfo* info);

// Module data: the add-on's data blocks stored in the project under a name.
struct API_ModulData {
    Int32 dataVersion;
    UInt16 platformSign;
    UInt16 filler;
    GSHandle dataHdl;
};

// Stores a copy of the block under the name, replacing any block of that name;
// on failure the old block stays.
[[nodiscard]] GSErrCode ACAPI_ModulData_Store(const API_ModulData* info,
                                              const GS::UniString& modulName = GS::UniString());
// Fills info with a new handle that the caller frees; APIERR_NOMODULEDATA when none.
[[nodiscard]] GSErrCode ACAPI_ModulData_Get(API_ModulData* info, const GS::UniString& modulName = GS::UniString());
// APIERR_NOMODULEDATA when there is no block of that name.
GSErrCode ACAPI_ModulData_Delete(const GS::UniString& modulName = GS::UniString());
