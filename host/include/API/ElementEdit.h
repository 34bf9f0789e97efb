// Editing placed elements as the host's own edit commands do: moving, rotating, mirroring,
// elevating or applying a recorded transformation, as a move or as a copy; and the group tool.
#pragma once
#include "API/Elements.h"
#include "API/Notify.h"
#include "GS/Array.h"

// What ACAPI_Element_Edit does to the referenced elements.
//   APIEdit_Drag     by endC - begC (its z lifts the elements too)
//   APIEdit_Rotate   about origC, by the angle from begC to endC as seen from origC
//   APIEdit_Mirror   across the line through begC and endC
//   APIEdit_Elevate  'ELEV': by endC.z - begC.z, in height only
//   APIEdit_General  by `tran` as the host recorded it (as ACAPI_Notify_GetTranParams gives it)
// The other edit types are refused.
struct API_EditPars {
    API_EditCmdID typeID;
    bool withDelete;  // true moves the elements; false leaves them and places transformed copies
    bool filler[3];
    API_Coord3D begC;
    API_Coord3D endC;
    API_Coord3D origC;
    API_ActTranPars tran;
};

// Edits the elements the neigs name (in the current database, all editable, inside an
// undoable command). Every neig's GUID is replaced by that of the element the edit left
// there: the element itself when moved, its copy when copied. Moved elements raise an edit
// event with the transformation; copies raise copy events and carry memo, user data and ID
// text, but no solid links and no observer. Nothing changes when any element is refused.
[[nodiscard]] GSErrCode ACAPI_Element_Edit(GS::Array<API_Neig>* elemNeigs, const API_EditPars& pars);

enum API_ToolCmdID : Int32 {
    APITool_Group = 1,    // the elements (or their outermost groups) become one new group
    APITool_Ungroup = 2,  // the groups named, or the outermost groups of the elements named, dissolve
};

// The group tool on the elements of the heads (in the current database, editable, inside an
// undoable command). `pars` is unused and may be null.
[[nodiscard]] GSErrCode ACAPI_Element_Tool(const GS::Array<API_Elem_Head>& elemHeads, API_ToolCmdID typeID,
                                           void* pars);

// Group suspension: while on, the elements of a group are picked and edited one by one.
// A user setting of the session, not of the project and not undone.
[[nodiscard]] GSErrCode ACAPI_Element_IsSuspendGroupOn(bool* on);
[[nodiscard]] GSErrCode ACAPI_Element_SetSuspendGroup(bool on);
