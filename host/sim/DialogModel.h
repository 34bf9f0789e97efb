// What the headless dialog manager holds: open dialogs with their items, drawings made
// into user items and list cells, registered palettes, menus and the process window.
// Tests read it; only the dialog manager changes it.
#pragma once
#include "DG/DG.h"
#include "DG/DGDrawing.h"
#include "API/UserInterface.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

namespace kvhost::dg {

enum class ItemKind {
    Button, IconButton, CheckBox, Radio,
    IntEdit, RealEdit, LengthEdit, AngleEdit, TextEdit, MultiText,
    StaticText, GroupBox, Separator, Icon, Picture, UserItem,
    PopUp, Slider, ProgressBar, ListBox, ListView, TreeView, TabControl, UserControl,
};
const char* KindName(ItemKind kind);

struct Rgb {
    UInt16 red = 0, green = 0, blue = 0;
    bool operator==(const Rgb& o) const { return red == o.red && green == o.green && blue == o.blue; }
};

struct TabField {
    short begin = 0, end = 0, justification = 0, truncation = 0;
    bool separator = false, status = false, update = false;
};

struct ListRow {
    std::vector<GS::UniString> texts;  // per tab field, from index 0 = tab 1
    std::vector<short> icons;          // per tab field, 0 = none
    bool selected = false;
    bool separator = false;
    std::optional<Rgb> colour;
    DGUserData userData = 0;
};

struct TreeNode {
    Int32 id = 0;
    Int32 parent = 0;
    GS::UniString text;
    short icon = 0;
};

// What a list view keeps per entry beside its text.
struct ViewEntry {
    DGUserData userData = 0;
    bool ownerDraw = false;
};

struct Item {
    short number = 0;
    ItemKind kind = ItemKind::StaticText;
    short x = 0, y = 0, width = 0, height = 0;
    bool enabled = true;
    bool visible = true;
    GS::UniString text;
    double value = 0;                 // number fields, sliders, bars, check state, attribute index
    double minValue = 0, maxValue = 0;
    bool hasRange = false;
    Int32 maxLength = 0;              // text fields, 0 = no limit
    short radioGroup = 0;
    short image = 0;
    short font = 0;
    short helpIndex = 1;
    // pop-ups and list views
    std::vector<GS::UniString> entries;
    short selected = 0;
    std::vector<short> disabledEntries;  // pop-ups: positions the user cannot choose
    // list views: per entry (beside `entries`), cell and picture sizes, view mode
    std::vector<ViewEntry> viewEntries;
    short cellWidth = 0, cellHeight = 0, imageWidth = 0, imageHeight = 0;
    short viewMode = 0;
    bool drawSuspended = false;  // list and tree views
    // list boxes
    std::vector<TabField> tabs;
    std::vector<ListRow> rows;
    short rowHeight = 0;
    std::map<short, short> itemsOnTab;  // dialog item placed over a tab field -> tab
    short itemOnRow = 0;                // row the placed items stand on
    // tree views
    std::vector<TreeNode> nodes;
    Int32 nextNode = 1;
    Int32 selectedNode = 0;
    // tab controls: the pages' dialog ids and resource ids
    std::vector<short> pageIds;
    std::vector<short> pageResources;
    // user controls
    Int32 attributeKind = -1;          // APIUserControlType_*, -1 = not bound ('SUCC')
    Int32 ucType = 0, ucStyle = 0;
    Rgb ucColors[3];
    UC257CallBack ucCallBack = nullptr;
};

struct Dialog {
    short id = 0;
    short resID = 0;
    bool modal = false;
    bool page = false;             // a tab page: messages go to the owner's callback
    bool panel = false;            // a file dialog's panel (also a page without owner): observers hear it
    short owner = 0;               // for pages: the dialog that holds the tab control
    bool visible = true;
    bool initialised = false;
    bool closing = false;
    bool abortRequested = false;
    std::optional<short> endItem;  // set when the dialog is to end with that item
    DGDialCallBack callback = nullptr;
    DGUserData userData = 0;
    GS::UniString title;
    short width = 0, height = 0;
    short x = 0, y = 0;            // client position on the screen
    short focus = DG_NO_ITEM;
    bool idle = false;             // idle messages asked for
    std::vector<short> order;      // item numbers in layout order
    std::map<short, Item> items;
    nlohmann::json help;           // the dialog's help resource, or null
    DGMousePosData lastMouse{};

    Item* Find(short item)
    {
        auto it = items.find(item);
        return it == items.end() ? nullptr : &it->second;
    }
};

// One primitive drawn through a drawing context.
struct DrawOp {
    std::string op;                // "fillRect", "frameRect", "fillPolygon", "line", "arc", "text", "picture"
    std::vector<float> coords;     // rectangle l t r b, polygon x y ..., line x1 y1 x2 y2, arc cx cy r begin sweep
    NewDisplay::Color fore, back;
    float lineWidth = 1;
    bool patterned = false;
    std::vector<UInt8> pattern;
    GS::UniString text;
    Int32 bytes = 0;               // pictures: size of the data
    UInt64 pixels = 0;             // pictures: PictureDigest of the data
};

// A digest of a picture's pixel colours (alpha left out), the same whatever format carries
// them; 0 for data the host cannot decode. Tells which picture was drawn.
UInt64 PictureDigest(const void* data, std::size_t size);

// A drawing target: a user item (row 0, tab 0), a list cell or a list-view entry (tab 0).
struct DrawKey {
    short dialogID = 0, item = 0, row = 0, tab = 0;
    bool operator<(const DrawKey& o) const
    {
        return std::tie(dialogID, item, row, tab) < std::tie(o.dialogID, o.item, o.row, o.tab);
    }
};

struct Palette {
    APIPaletteControlCallBackProc callback = nullptr;
    UInt32 flags = 0;
    GS::Guid guid;
};

struct ProcessWindow {
    bool open = false;
    GS::UniString title;
    short phases = 0;
    short phase = 0;
    std::vector<GS::UniString> phaseTitles;
    Int32 maxValue = 0;
    Int32 value = 0;
    bool cancelled = false;
};

// The state of the dialog manager in the current session.
struct State {
    std::map<short, std::unique_ptr<Dialog>> dialogs;
    std::vector<short> modalStack;
    short nextPageID = 1;
    std::map<Int32, Palette> palettes;
    std::map<std::pair<short, Int32>, GS::UniString> menuTexts;
    std::map<std::pair<short, Int32>, Int32> menuFlags;
    std::vector<short> registeredMenus;                 // in the order of registration
    std::map<short, APIMenuCommandProc*> menuHandlers;  // by menu string list
    ProcessWindow process;
    std::map<DrawKey, std::vector<DrawOp>> drawings;
    DGUnitData units;
    Int32 rebuilds = 0;
    short lastClickDialog = 0;
};

State& Dialogs();
// The open dialog (or tab page) with that id, or nullptr.
Dialog* FindDialog(short dialID);
// The item, or nullptr.
Item* FindItem(short dialID, short item);
// What was drawn into a target by the last update of it.
const std::vector<DrawOp>& Drawn(short dialID, short item, short row = 0, short tab = 0);
// The tooltip of an item: the entry of its help index in the dialog's help resource.
GS::UniString ItemHelpText(short dialID, short item);
// The picture data an icon or picture item shows (owned by the item), or nullptr.
GSConstHandle ItemPicture(short dialID, short item);
// The string of a menu's list that is its item 1 (strings 1 and 2: group and title).
constexpr Int32 kMenuFirstItemString = 3;
// The text shown for a menu item: the text set at run time, else the menu's string.
GSErrCode MenuItemText(const API_MenuItemRef* ref, GS::UniString* text);
// "win" when the session hosts the Windows variant (release 23 and later), else "mac".
const char* Variant();

}  // namespace kvhost::dg
