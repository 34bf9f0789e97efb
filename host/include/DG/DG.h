// The host's dialog manager as the add-on calls it: modal and modeless dialogs
// built from the add-on's dialog resources, their items, alerts, the colour
// picker and the number formatting of dialog texts.
#pragma once
#include "API/Environment.h"
#include "GS/UniString.h"

using DGUserData = Int64;
using DGMessageData = Int64;

// The add-on's dialog callback: (message, dialog id, item, user data, message data).
using DGDialCallBack = short (*)(short message, short dialID, short item, DGUserData userData,
                                 DGMessageData msgData);

// Messages the dialog manager sends to a dialog's callback.
constexpr short DG_MSG_NULL = 0;          // idle, only after DGEnableMessage(dial, 0, DG_MSG_NULL)
constexpr short DG_MSG_INIT = 1;
constexpr short DG_MSG_CLOSE = 3;         // item: the item that ended the dialog
constexpr short DG_MSG_CLICK = 4;         // result non-zero: the dialog ends with that item
constexpr short DG_MSG_DOUBLECLICK = 5;   // message data: the list row
constexpr short DG_MSG_CHANGE = 6;        // list boxes: message data is the clicked row
constexpr short DG_MSG_TRACK = 7;         // message data: the value being tracked
constexpr short DG_MSG_GROW = 13;         // message data: DGResizeMsgData*
constexpr short DG_MSG_TOPSTATUSCHANGE = 15;
constexpr short DG_MSG_UPDATE = 16;       // message data: DGUserUpdateData*, DGListUpdateData* or DGListViewUpdateData*

constexpr short DG_ALL_ITEMS = 0;     // item 0: every item of the dialog (enable, disable)
constexpr short DG_NO_ITEM = -1;      // focus: nothing has it
constexpr short DG_CLOSEBOX = -1;     // the click of a window's close box
constexpr short DG_LIST_BOTTOM = -1;  // insert position: after the last row or entry
constexpr short DG_POPUP_BOTTOM = -1;
constexpr short DG_ALL_ROWS = -2;     // delete position: every row or entry

// Modifier bits of a mouse click (DGGetMousePosition).
constexpr UInt32 DG_MOD_SHIFT = 1;
constexpr UInt32 DG_MOD_OPTION = 2;
constexpr UInt32 DG_MOD_COMMAND = 4;

struct DGResizeMsgData {
    short hGrow;  // change of the client width
    short vGrow;  // change of the client height
};

// A user item to draw. drawContext belongs to the host and is valid during the message.
struct DGUserUpdateData {
    short dialogID;
    short itemID;
    void* drawContext;
    short left, top, right, bottom;  // the item's rectangle in the dialog's client area
};

// One cell (row and tab field) of a list box to draw.
struct DGListUpdateData {
    short dialogID;
    short listItem;
    short listRow;         // from 1
    short tabFieldIndex;   // from 1
    void* drawContext;
    short width, height;   // of the cell
};

// One entry of a list view to draw.
struct DGListViewUpdateData {
    short dialogID;
    short listViewItem;
    short itemIndex;       // from 1
    void* drawContext;
    short width, height;
};

struct DGMousePosData {
    short dialogID;
    short itemID;
    short h, v;            // position in the item
    UInt32 modifiers;      // DG_MOD_* bits held at the click
};

// The user's units, as the dialog manager formats numbers.
struct DGUnitData {
    Int32 lengthUnit = 0;     // 0 metre, 1 centimetre, 2 millimetre
    Int32 lengthDecimals = 3;
    Int32 angleDecimals = 2;  // angles are shown in decimal degrees
    Int32 realDecimals = 2;
    char decimalSeparator = '.';
};

// Number formats of DGDoubleToString and DGDoubleToStringUnit.
constexpr short DG_ET_GENERAL = 0;  // shortest exact text
constexpr short DG_ET_INTEGER = 1;
constexpr short DG_ET_REAL = 2;     // the unit's real decimals
constexpr short DG_ET_VALUE = 3;    // plain value with the unit's length decimals, no unit
constexpr short DG_ET_ANGLE = 4;    // radians shown in degrees
constexpr short DG_ET_AREA = 5;     // square metres
constexpr short DG_ET_LENGTH = 6;   // metres shown in the length unit

// --- Dialogs -----------------------------------------------------------------

// Runs modal dialog `resID`; returns the item that ended it, 0 when it could not be shown
// or was aborted.
short DGModalDialog(GSResModule resModule, short resID, GSResModule iconModule, DGDialCallBack callback,
                    DGUserData userData);
// Ends the innermost modal dialog after the current message; DGModalDialog then returns 0.
void DGAbortModalDialog();
// Ends dialog `dialID` with `item` as if that item had been clicked: a modal one after the
// current message (DGModalDialog returns the item), a modeless one at once.
void DGEndDialog(short dialID, short item);
// Opens modeless dialog `resID` (shown at once when `visible` is 1); its dialog id, 0 on failure.
short DGModelessInit(GSResModule resModule, short resID, GSResModule iconModule, DGDialCallBack callback,
                     DGUserData userData, short visible);
void DGModelessClose(short dialID);
void DGShowModelessDialog(short dialID, short behindDialID);
void DGHideModelessDialog(short dialID);
bool DGIsModelessDialogVisible(short dialID);
bool DGIsDialogOpen(short dialID);

void DGSetDialogTitle(short dialID, const GS::UniString& title);
GS::UniString DGGetDialogTitle(short dialID);
// fixPoint: which corner stays (0 top left); the size is the client area's.
void DGSetDialogClientSize(short dialID, short width, short height, short fixPoint, bool redraw);
void DGGetDialogClientSize(short dialID, short rectType, short* width, short* height);
// rectType 1: screen coordinates of the client area.
void DGSetDialogClientPosition(short dialID, short rectType, short x, short y);
void DGGetDialogClientPosition(short dialID, short fixPoint, short rectType, short* x, short* y);
void DGSetDialogFramePosition(short dialID, short rectType, short x, short y);
void DGResetDialogRectangles();
void DGRedrawDialog(short dialID);
void DGBeginMoveGrowItems(short dialID);
void DGEndMoveGrowItems(short dialID);
void DGSetFocus(short dialID, short item);
short DGGetFocus(short dialID);
// Asks for a message the dialog manager does not send unasked (idle: item 0, DG_MSG_NULL).
void DGEnableMessage(short dialID, short item, short message, short reserved = 0);
void DGDisableMessage(short dialID, short item, short message);
// Where and with which modifiers the last click of the user was.
void DGGetMousePosition(short dialID, DGMousePosData* data);

// --- Items -------------------------------------------------------------------

void DGSetItemText(short dialID, short item, const GS::UniString& text);
GS::UniString DGGetItemText(short dialID, short item);
// Values of number fields, sliders, bars, check boxes, radios, pop-ups and attribute controls,
// clamped to the item's range.
void DGSetItemValLong(short dialID, short item, Int32 value);
Int32 DGGetItemValLong(short dialID, short item);
void DGSetItemValDouble(short dialID, short item, double value);
double DGGetItemValDouble(short dialID, short item);
void DGSetItemMinLong(short dialID, short item, Int32 value);
void DGSetItemMaxLong(short dialID, short item, Int32 value);
Int32 DGGetItemMinLong(short dialID, short item);
Int32 DGGetItemMaxLong(short dialID, short item);
void DGSetItemMinDouble(short dialID, short item, double value);
void DGSetItemMaxDouble(short dialID, short item, double value);
// Check boxes and radio buttons; checking a radio unchecks the others of its group.
void DGSetCheckBoxState(short dialID, short item, bool checked);
bool DGGetCheckBoxState(short dialID, short item);
void DGSetItemEnable(short dialID, short item, bool enable);  // item 0: every item
void DGEnableItem(short dialID, short item);
void DGDisableItem(short dialID, short item);
bool DGIsItemEnabled(short dialID, short item);
void DGShowItem(short dialID, short item);
void DGHideItem(short dialID, short item);
bool DGIsItemVisible(short dialID, short item);
void DGRedrawItem(short dialID, short item);
// Shows image `imageID` of the given resource module in an icon, picture or icon button.
void DGSetItemImage(short dialID, short item, GSResModule module, short imageID);
void DGSetItemFont(short dialID, short item, short font);
void DGSetItemSize(short dialID, short item, short width, short height);
void DGGetItemRect(short dialID, short item, short* left, short* top, short* right, short* bottom);
void DGMoveItem(short dialID, short item, short hDisp, short vDisp);
// Which entry of the item's help resource gives its tooltip (from 1).
void DGSetItemHelpIndex(short dialID, short item, short helpIndex);

// --- Pop-ups (entries from 1) ---------------------------------------------------

void DGPopUpInsertItem(short dialID, short item, short pos);
void DGPopUpDeleteItem(short dialID, short item, short pos);
void DGPopUpSetItemText(short dialID, short item, short pos, const GS::UniString& text);
GS::UniString DGPopUpGetItemText(short dialID, short item, short pos);
short DGPopUpGetItemCount(short dialID, short item);
void DGPopUpSelectItem(short dialID, short item, short pos);
short DGPopUpGetSelected(short dialID, short item);  // 0: none
// One entry offered to the user or not; inserting or deleting entries enables them all again.
void DGPopUpEnableItem(short dialID, short item, short pos);
void DGPopUpDisableItem(short dialID, short item, short pos);
bool DGPopUpIsItemEnabled(short dialID, short item, short pos);

// --- List boxes (rows and tab fields from 1) ----------------------------------------

constexpr short DG_IS_LEFT = 0, DG_IS_CENTER = 1, DG_IS_RIGHT = 2;  // justification
constexpr short DG_IS_NOTRUNC = 0, DG_IS_TRUNCEND = 1;              // truncation

bool DGListInsertItem(short dialID, short item, short pos);
void DGListInsertSeparator(short dialID, short item, short pos);
void DGListDeleteItem(short dialID, short item, short pos);
short DGListGetItemCount(short dialID, short item);
void DGListSetTabFieldCount(short dialID, short item, short count);
short DGListGetTabFieldCount(short dialID, short item);
void DGListSetTabFieldData(short dialID, short item, short tab, short begin, short end, short justification,
                           short truncation, bool separator, bool status);
void DGListSetTabFieldUpdateFlag(short dialID, short item, short tab, bool update);
void DGListSetItemHeight(short dialID, short item, short height);
void DGListSetItemText(short dialID, short item, short row, short tab, const GS::UniString& text);
GS::UniString DGListGetItemText(short dialID, short item, short row, short tab);
void DGListSetItemIcon(short dialID, short item, short row, short tab, GSResModule module, short iconID);
void DGListSetItemColor(short dialID, short item, short row, UInt16 red, UInt16 green, UInt16 blue);
void DGListSetItemUserData(short dialID, short item, short row, DGUserData value);
DGUserData DGListGetItemUserData(short dialID, short item, short row);
void DGListSelectItem(short dialID, short item, short row, bool select = true);  // row 0 with false: clear
short DGListGetSelected(short dialID, short item, short startRow = 0);  // first selected after startRow, 0: none
short DGListGetSelCount(short dialID, short item);
bool DGListIsSeparator(short dialID, short item, short row);
// Places dialog item `dialItem` over tab field `tab` of the selected row.
void DGListSetDialItemOnTabField(short dialID, short listItem, short tab, short dialItem);
void DGListRedraw(short dialID, short item);

// --- List views and tree views ------------------------------------------------------

bool DGListViewInsertItem(short dialID, short item, short pos);
void DGListViewDeleteItem(short dialID, short item, short pos);
short DGListViewGetItemCount(short dialID, short item);
void DGListViewSetItemText(short dialID, short item, short pos, const GS::UniString& text);
GS::UniString DGListViewGetItemText(short dialID, short item, short pos);
void DGListViewSelectItem(short dialID, short item, short pos);
short DGListViewGetSelected(short dialID, short item);
void DGListViewSetItemUserData(short dialID, short item, short pos, DGUserData value);
DGUserData DGListViewGetItemUserData(short dialID, short item, short pos);
// The entry is drawn by the add-on (update messages) instead of the host.
void DGListViewSetItemOwnerDrawFlag(short dialID, short item, short pos, bool ownerDraw);
bool DGListViewGetItemOwnerDrawFlag(short dialID, short item, short pos);
// Size of each entry's cell and of its picture, in pixels.
void DGListViewSetItemSize(short dialID, short item, short width, short height);
void DGListViewSetImageSize(short dialID, short item, short width, short height);
// 0: icons in a grid, 1: a list of rows.
constexpr short DG_LVVM_ICONS = 0, DG_LVVM_LIST = 1;
void DGListViewSetViewMode(short dialID, short item, short mode);
short DGListViewGetViewMode(short dialID, short item);
// While drawing is off, the item sends no update messages; turning it on does not redraw.
void DGListViewDisableDraw(short dialID, short item);
void DGListViewEnableDraw(short dialID, short item);

constexpr Int32 DG_TVI_ROOT = 0;
// Inserts a node under `parent` (DG_TVI_ROOT for the top) after its last child; the new
// node's id, 0 on failure.
Int32 DGTreeViewInsertItem(short dialID, short item, Int32 parent);
void DGTreeViewDeleteItem(short dialID, short item, Int32 node);  // with its children; DG_TVI_ROOT: all
void DGTreeViewSetItemText(short dialID, short item, Int32 node, const GS::UniString& text);
GS::UniString DGTreeViewGetItemText(short dialID, short item, Int32 node);
void DGTreeViewSelectItem(short dialID, short item, Int32 node);
Int32 DGTreeViewGetSelected(short dialID, short item);
Int32 DGTreeViewGetItemCount(short dialID, short item);
// The node's icon: image `iconID` of the resource module.
void DGTreeViewSetItemIcon(short dialID, short item, Int32 node, GSResModule module, short iconID);
void DGTreeViewDisableDraw(short dialID, short item);
void DGTreeViewEnableDraw(short dialID, short item);

// --- Tab controls ---------------------------------------------------------------------

// The dialog id of page `page` (from 1) of a tab control; its items answer to that id.
short DGTabControlGetTabPageId(short dialID, short item, short page);
short DGTabControlGetSelectedTabIndex(short dialID, short item);
void DGTabControlSelectTab(short dialID, short item, short page);

// --- Alerts, colour picker, numbers ------------------------------------------------------

// Alert of kind -1 error, -2 warning, -3 information with up to three buttons (empty caption:
// no button; all empty: one "OK"); the number of the button pressed.
short DGAlert(short kind, const GS::UniString& title, const GS::UniString& largeText,
              const GS::UniString& smallText, const GS::UniString& button1, const GS::UniString& button2,
              const GS::UniString& button3);
// The system colour picker; 1 when the user accepted a colour (written back), 0 otherwise.
short DGGetColor(const GS::UniString& title, UInt16* red, UInt16* green, UInt16* blue);

GS::UniString DGLongToString(Int32 value, short format);
GS::UniString DGDoubleToString(double value, short format);
GS::UniString DGDoubleToStringUnit(const DGUnitData* unit, double value, short format);
const DGUnitData* DGGetUnit();
