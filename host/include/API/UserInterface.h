// The add-on API around the dialog manager: palettes registered with the host,
// host attribute pickers on dialog items, menu item texts and flags, and the
// host's process window.
#pragma once
#include "API/Environment.h"
#include "GS/Guid.h"

// --- Palettes ------------------------------------------------------------------

// What the host tells a registered palette.
enum API_PaletteMessageID : Int32 {
    APIPalMsg_ClosePalette = 1,
    APIPalMsg_HidePalette_Begin = 2,
    APIPalMsg_HidePalette_End = 3,
    APIPalMsg_DisableItems_Begin = 4,
    APIPalMsg_DisableItems_End = 5,
    APIPalMsg_OpenPalette = 6,
};

using APIPaletteControlCallBackProc = int (*)(Int32 referenceID, API_PaletteMessageID messageID, Int64 param);

// Palette flag bits (which windows the palette stays visible in).
constexpr UInt32 API_PalEnabled_FloorPlan = 0x01;
constexpr UInt32 API_PalEnabled_Section = 0x02;
constexpr UInt32 API_PalEnabled_3D = 0x04;
constexpr UInt32 API_PalEnabled_Detail = 0x40;

GSErrCode ACAPI_RegisterModelessWindow(Int32 referenceID, APIPaletteControlCallBackProc callback, UInt32 flags,
                                       const GS::Guid& paletteGuid);
GSErrCode ACAPI_UnregisterModelessWindow(Int32 referenceID);

// --- Host attribute pickers ('SUCC') -------------------------------------------------

// Attribute kinds of a picker bound to a dialog item.
constexpr Int32 APIUserControlType_Pen = 0;
constexpr Int32 APIUserControlType_PenWithBackground = 1;
constexpr Int32 APIUserControlType_PolyFill = 2;
constexpr Int32 APIUserControlType_Material = 17;
constexpr Int32 APIUserControlType_Layer = 18;
constexpr Int32 APIUserControlType_Line = 20;
constexpr Int32 APIUserControlType_LineWithSymbol = 21;

struct API_UCCallBackType {
    Int32 type;        // APIUserControlType_*
    short dialogID;
    short itemID;
};

// 'SUCC': binds a user-control item as a picker of the host's attributes; its value is then
// the attribute index.
GSErrCode ACAPI_Interface_SetUserControlCallBack(API_UCCallBackType* ucb);

// The appearance of user controls of kind 257 (attribute and pop-up pickers) and 261 (line types).
void UC257SetType(short dialID, short item, Int32 type);
void UC257SetStyle(short dialID, short item, Int32 style);
// One of the colours in which the control draws its preview (slots 0 to 2); components 0 to 255.
void UC257SetColor(short dialID, short item, short slot, UInt8 red, UInt8 green, UInt8 blue);
void UC261SetStyle(short dialID, short item, Int32 style);

// Pop-up user control (kind 257, type 5): the host asks the add-on for its entries.
struct UC257CallBackRec {
    Int32 message;     // 1 and 3: size of the data to come, 2 and 4: the data; 1, 2 one entry, 3, 4 all
    Int32 number;      // the entry asked for (messages 1 and 2)
    Int32 size;        // out for 1 and 3; in for 2 and 4: the buffer's size
    void* data;        // the buffer (2 and 4)
};
using UC257CallBack = void (*)(UC257CallBackRec* rec);
void UC257SetCallBack(short dialID, short item, UC257CallBack callback);

// The data a pop-up control's callback writes for messages 2 and 4: one header, then one
// entry per item (message 2: one). Texts are zero-terminated UTF-16.
constexpr Int32 UC257_FlagOwnEntries = 128;  // the entries are the add-on's, not the host's attributes
struct UC257HeaderRec {
    Int32 flags;
    Int32 count;                 // entries that follow
    GS::UniChar title[172];
};
struct UC257ItemRec {
    GS::UniChar text[1024];
    GS::UniChar text2[352];
    GS::UniChar text3[352];
    Int32 number;                // the value the control takes when the entry is chosen
    Int32 number2;
    Int32 icon;                  // icon resource of the entry, 0: none
    Int32 icon2;
    Int32 reserved[4];
};
static_assert(sizeof(UC257HeaderRec) == 352 && sizeof(UC257ItemRec) == 3488, "the host's record sizes");

// --- Menus ('SMIT', 'GMIF', 'SMIF') ---------------------------------------------------

struct API_MenuItemRef {
    short menuResID;
    Int32 itemIndex;   // from 1: the menu's item, string 3 of its list being item 1
};

constexpr Int32 API_MenuItemChecked = 2;
constexpr Int32 API_MenuItemDisabled = 1;

// Where the host puts a registered menu.
enum APIMenuCodeID : Int32 {
    MenuCode_UserDef = 0,  // the add-on's own menu group
};

// The menu choice the host hands to the menu's handler.
struct API_MenuParams {
    API_MenuItemRef menuItemRef;
};
using APIMenuCommandProc = GSErrCode(const API_MenuParams* menuParams);

// Registers the menu whose items are the string list `menuStrResID` (string 1 the group,
// 2 the title, 3 on the items); `promptStrResID` 0: no prompts. APIERR_RESOURCE when the
// list has no item, APIERR_REFUSEDCMD when that menu is registered already. Only a
// registered menu reaches the add-on.
GSErrCode ACAPI_Register_Menu(short menuStrResID, short promptStrResID, APIMenuCodeID menuPosCode,
                              Int32 menuFlags);
// Installs the handler called for the items of the menu `menuStrResID`. Any id is
// accepted; the handler is called only when that menu was registered.
GSErrCode ACAPI_Install_MenuHandler(short menuStrResID, APIMenuCommandProc* handlerProc);

// 'SMIT': the text shown for a menu item.
GSErrCode ACAPI_Interface_SetMenuItemText(const API_MenuItemRef* ref, const GS::UniString* text);
// 'GMIF' and 'SMIF': the menu item's flags word.
[[nodiscard]] GSErrCode ACAPI_Interface_GetMenuItemFlags(const API_MenuItemRef* ref, Int32* flags);
GSErrCode ACAPI_Interface_SetMenuItemFlags(const API_MenuItemRef* ref, const Int32* flags);

// --- Process window -------------------------------------------------------------

// Opens the process window with a title and a number of phases.
GSErrCode ACAPI_Interface_InitProcessWindow(const GS::UniString* title, const short* nPhases);
// Starts the next phase with its text and the bar's maximum.
GSErrCode ACAPI_Interface_SetNextProcessPhase(const GS::UniString* title, const Int32* maxValue);
GSErrCode ACAPI_Interface_SetProcessValue(const Int32* value);
// APIERR_CANCEL once the user pressed the window's cancel button, NoError otherwise.
GSErrCode ACAPI_Interface_IsProcessCanceled();
GSErrCode ACAPI_Interface_CloseProcessWindow();

// 'RBLD': asks the host to redraw its windows.
GSErrCode ACAPI_Automate_Rebuild(const bool* all);
