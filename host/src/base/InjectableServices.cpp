// The one list of host services that fault injection can refuse: the names each service
// passes to InjectedFailure. FailNext accepts only these (and "*"), so that a misspelt name
// fails the test that gave it instead of injecting nothing.
#include "Session.h"

#include <algorithm>

namespace kvhost {

// A host test scans the sources so that every name given to InjectedFailure is here and
// nothing here is unused.
const std::vector<std::string_view>& InjectableServices()
{
    // Built on the first call and shared by all later ones. The views point at string literals,
    // which live as long as the program, so none can dangle. Entries are grouped by subject and
    // not sorted: "ACAPI_Environment_ChangeWalkThroughSets" stands after
    // "ACAPI_Environment_GetRenderingEngine", so a binary search would miss names. An entry must
    // equal, letter for letter, the text its service gives to InjectedFailure. It is a label and
    // need not be a function name, as "host settings dialog OBJS" shows. Calls that do not ask for
    // a failure, such as ACAPI_KeepInMemory, stay out.
    static const std::vector<std::string_view> kServices = {
        // The API calls.
        "ACAPI_3D_GetComponent", "ACAPI_Attribute_Create", "ACAPI_Attribute_Delete", "ACAPI_Attribute_Get",
        "ACAPI_Attribute_GetDef", "ACAPI_Attribute_GetNum", "ACAPI_Attribute_Modify", "ACAPI_Automate_ChangeWindow",
        "ACAPI_Automate_PhotoRender", "ACAPI_Automate_Rebuild", "ACAPI_Automate_Save", "ACAPI_Automate_ShowAllIn3D",
        "ACAPI_Automate_ShowSelectionIn3D", "ACAPI_Automate_Zoom", "ACAPI_CallUndoableCommand", "ACAPI_Command_Test",
        "ACAPI_Database_CalcBounds", "ACAPI_Database_ChangeCurrentDatabase", "ACAPI_Database_GetCurrentDatabase",
        "ACAPI_Database_GetDatabaseInfo", "ACAPI_Database_GetElementInfoString", "ACAPI_Database_GetFrontWindow",
        "ACAPI_Database_GetGridSettings",        "ACAPI_Database_GetWorksheetDatabases", "ACAPI_Database_GetZoom", "ACAPI_Database_ModifyDatabase",
        "ACAPI_Database_NewDatabase",
        "ACAPI_Element_AttachObserver", "ACAPI_Element_Change", "ACAPI_Element_ChangeDefaults",
        "ACAPI_Element_ChangeParameters", "ACAPI_Element_Create", "ACAPI_Element_Delete",
        "ACAPI_Element_DeleteUserData", "ACAPI_Element_Edit", "ACAPI_Element_Filter", "ACAPI_Element_Get",
        "ACAPI_Element_Get3DInfo", "ACAPI_Element_GetDefaults", "ACAPI_Element_GetElemList", "ACAPI_Element_GetMemo",
        "ACAPI_Element_GetQuantities", "ACAPI_Element_GetUserData", "ACAPI_Element_IsSuspendGroupOn", "ACAPI_Element_Select", "ACAPI_Element_SetSuspendGroup", "ACAPI_Element_SetUserData",
        "ACAPI_Element_ShapePrims", "ACAPI_Element_UnIdToGuid", "ACAPI_Element_SolidLink_Create", "ACAPI_Element_SolidLink_GetFlags",
        "ACAPI_Element_SolidLink_GetOperation", "ACAPI_Element_SolidLink_GetOperators",
        "ACAPI_Element_SolidLink_GetTime", "ACAPI_Element_SolidLink_Remove", "ACAPI_Element_Tool",
        "ACAPI_Environment_AddLibrary", "ACAPI_Environment_ApplicationInfo", "ACAPI_Environment_Change3DProjectionSets", "ACAPI_Environment_Change3DStyle",
        "ACAPI_Environment_Change3DWindowSets", "ACAPI_Environment_ChangeRendEffectsSets",
        "ACAPI_Environment_ChangeRendImageSets", "ACAPI_Environment_ChangeRenderingEngine",
        "ACAPI_Environment_Get3DProjectionSets", "ACAPI_Environment_Get3DStyle", "ACAPI_Environment_Get3DWindowSets",
        "ACAPI_Environment_GetLibraries", "ACAPI_Environment_GetProjectInfo", "ACAPI_Environment_GetRendEffectsSets",
        "ACAPI_Environment_GetRendImageSets", "ACAPI_Environment_GetRenderingEngine",
        "ACAPI_Environment_ChangeWalkThroughSets", "ACAPI_Environment_GetPreferences",
        "ACAPI_Environment_GetStorySettings", "ACAPI_Environment_GetToolBoxItem", "ACAPI_Environment_GetWalkThroughSets",
        "ACAPI_Environment_GoToStory", "ACAPI_Environment_ReloadLibraries", "ACAPI_Environment_SetLibraries",
        "ACAPI_Environment_SetToolBoxItem",
        "ACAPI_GetOwnLocation", "ACAPI_Install_MenuHandler", "ACAPI_GetReleaseNumber", "ACAPI_Goodies_ConvertMimePicture",
        "ACAPI_Goodies_ConvertPicture", "ACAPI_Goodies_NeigIDToElemType", "ACAPI_Goodies_TriangulateContour",
        "ACAPI_Interface_CancelInput", "ACAPI_Interface_CloseProcessWindow", "ACAPI_Interface_DrawRubberArc",
        "ACAPI_Interface_DrawRubberLine", "ACAPI_Interface_GetArc", "ACAPI_Interface_GetLine",
        "ACAPI_Interface_GetMenuItemFlags", "ACAPI_Interface_GetPoint",
        "ACAPI_Interface_GetPoly", "ACAPI_Interface_InitNeigFilter", "ACAPI_Interface_InitProcessWindow",
        "ACAPI_Interface_IsProcessCanceled", "ACAPI_Interface_SetMenuItemFlags", "ACAPI_Interface_SetMenuItemText",
        "ACAPI_Interface_SetNeigFilter", "ACAPI_Interface_SetNextProcessPhase", "ACAPI_Interface_SetProcessValue",
        "ACAPI_Interface_SetUserControlCallBack", "ACAPI_LibPart_AddSection", "ACAPI_LibPart_AllowOverwrite",
        "ACAPI_LibPart_CloseParameters", "ACAPI_LibPart_CompareUnIDs", "ACAPI_LibPart_Create", "ACAPI_LibPart_Get",
        "ACAPI_LibPart_GetActParameters", "ACAPI_LibPart_GetNum", "ACAPI_LibPart_GetParams",
        "ACAPI_LibPart_GetSect_ParamDef", "ACAPI_LibPart_GetSection", "ACAPI_LibPart_GetSectionList",
        "ACAPI_LibPart_OpenParameters", "ACAPI_LibPart_Save", "ACAPI_LibPart_Search",
        "ACAPI_LibPart_SetDetails_ParamDef", "ACAPI_LibPart_UpdateSection", "ACAPI_ModulData_Delete",
        "ACAPI_ModulData_Get", "ACAPI_ModulData_Store", "ACAPI_Notify_CatchNewElement",
        "ACAPI_Notify_CatchProjectEvent", "ACAPI_Notify_CatchToolChange", "ACAPI_Notify_GetParentElement",
        "ACAPI_Notify_GetTranParams", "ACAPI_Notify_InstallElementObserver", "ACAPI_RegisterModelessWindow",
        "ACAPI_Register_BuiltInLibrary", "ACAPI_Register_Menu", "ACAPI_Resource_GetLocUStr", "ACAPI_Selection_Get",
        "ACAPI_UnregisterModelessWindow",
        // Host memory.
        "BMAllocateHandle", "BMAllocatePtr", "BMReallocHandle",
        // Dialogs.
        "DG::FileDialog", "DG::FolderDialog", "DG::SystemDialogPanel", "DGAbortModalDialog", "DGAlert",
        "DGEnableMessage", "DGEndDialog", "DGGetCheckBoxState", "DGGetColor", "DGGetItemText", "DGGetItemValue",
        "DGHideItem", "DGHideModelessDialog", "DGListDeleteItem", "DGListGetItemCount", "DGListGetItemText",
        "DGListGetItemUserData", "DGListGetSelCount", "DGListGetSelected", "DGListGetTabFieldCount", "DGListInsertItem",
        "DGListInsertSeparator", "DGListIsSeparator", "DGListRedraw", "DGListSelectItem", "DGListSetDialItemOnTabField",
        "DGListSetItemColor", "DGListSetItemHeight", "DGListSetItemIcon", "DGListSetItemText", "DGListSetItemUserData",
        "DGListSetTabFieldCount", "DGListSetTabFieldData", "DGListSetTabFieldUpdateFlag", "DGModalDialog",
        "DGModelessClose", "DGModelessInit", "DGMoveItem", "DGPopUpDeleteItem", "DGPopUpGetItemCount",
        "DGPopUpDisableItem", "DGPopUpEnableItem", "DGPopUpGetItemText", "DGPopUpGetSelected", "DGPopUpInsertItem", "DGPopUpIsItemEnabled", "DGPopUpSelectItem", "DGPopUpSetItemText",
        "DGRedrawDialog", "DGRedrawItem", "DGSetCheckBoxState", "DGSetDialogClientPosition", "DGSetDialogClientSize",
        "DGSetDialogFramePosition", "DGSetDialogTitle", "DGSetFocus", "DGSetItemEnable", "DGSetItemFont",
        "DGSetItemHelpIndex", "DGSetItemImage", "DGSetItemMax", "DGSetItemMin", "DGSetItemPicture", "DGSetItemSize",
        "DGSetItemText", "DGSetItemValue", "DGShowItem", "DGShowModelessDialog", "DGTabControlSelectTab",
        // Geometry services.
        "Geometry::AllocatePolygon2DData", "Geometry::BezierDetails", "Geometry::CopyPolygon2DData",
        "Geometry::GetPolygon2DDataBoundBox", "Geometry::OrientPolygon2DData", "Geometry::RegularizePolygon2DData",
        // Files and folders.
        "IO::File::Close", "IO::File::File", "IO::File::GetDataLength", "IO::File::GetPosition",
        "IO::File::GetTypeInfo", "IO::File::Open", "IO::File::ReadBin", "IO::File::SetDataLength",
        "IO::File::SetPosition", "IO::File::SetTypeInfo", "IO::File::WriteBin", "IO::FileSystem::Copy",
        "IO::FileSystem::GetItemType", "IO::FileSystem::GetSpecialLocation", "IO::FileSystem::Move",
        "IO::FileSystem::ResolveLinks", "IO::Folder::CreateFolder", "IO::Folder::Delete", "IO::Folder::Enumerate",
        "IO::Folder::Folder", "IO::Folder::GetType", "IO::Location::ToPath",
        // Rendering, file types, the platform, the project and part files, the host's settings dialogs.
        "EXPGetRendMDID", "EXPGetRendMenuStr", "FTM::FileTypeManager::AddType", "HttpStream_CreateGet",
        "HttpStream_Open", "LaunchURL", "OpenProject", "OpenWithDefaultApplication", "PartFileWrite", "SaveProject",
        "KV_WriteReport", "Timer_Create", "host settings dialog OBJS", "host settings dialog SETD",
    };
    // Handing out a reference is sound because the list is a static that outlives the call; a list
    // local to the call would be gone by then. The const keeps callers from adding names at run
    // time, so a new service has to be entered in the table above.
    return kServices;
}

// Gate for Session::FailNext, which throws std::invalid_argument on false before it stores the
// failure. The check is made when a failure is planned, not when it is taken: Session::TakeFailure
// compares names without looking at this list, so a service that is not listed cannot be refused
// by name but is still refused by a planned "*".
bool IsInjectableService(std::string_view service)
{
    // Bound by reference, so a check does not copy the table. The first check also builds it if
    // nothing has asked for it before.
    const auto& all = InjectableServices();
    // "*" is tested apart from the list because it stands for whichever service asks next and is
    // not a service itself. It counts only as the whole name: "DG*" is no pattern and gives false.
    // Other names need an exact match with case, so "DGAlert" passes while "DGalert" and an empty
    // name fail. The scan is linear, and a name entered twice would not change the answer.
    return service == "*" || std::find(all.begin(), all.end(), service) != all.end();
}

}  // namespace kvhost
