// List boxes (rows, tab fields, cell texts and icons, selection, row colours), list views
// and tree views.
#include "Engine.h"

#include <algorithm>

using namespace kvhost;
using namespace kvhost::dg;

namespace {

// Shared gate for the list box, list view and tree view functions: null means refused, missing or
// of another kind. The kind test matters because list views and pop-ups both use entries and
// selected on the same Item type.
Item* Of(const char* service, short dialID, short item, ItemKind kind)
{
    if (Refused(service))
        return nullptr;
    Item* it = FindItem(dialID, item);
    return it && it->kind == kind ? it : nullptr;
}

Item* List(const char* service, short dialID, short item) { return Of(service, dialID, item, ItemKind::ListBox); }

// Turns a 1-based row number into a row, with DG_LIST_BOTTOM standing for the last one. The
// pointer leads into it.rows, so it must not be kept across an insertion or deletion.
ListRow* Row(Item& it, short row)
{
    // In an empty list this makes row 0, which the test below turns into null.
    if (row == DG_LIST_BOTTOM)
        row = short(it.rows.size());
    return row >= 1 && std::size_t(row) <= it.rows.size() ? &it.rows[std::size_t(row) - 1] : nullptr;
}

// Shared by items and separators, which sit in the same rows vector and are counted and numbered
// together.
bool InsertRow(Item& it, short pos, bool separator)
{
    ListRow r;
    r.separator = separator;
    // A new row gets one text and one icon cell per tab field. The cell setters check against
    // these sizes, so in a list without tab fields they store nothing until DGListSetTabFieldCount
    // is called.
    r.texts.resize(it.tabs.size());
    r.icons.resize(it.tabs.size());
    // Positions outside the list append. With three rows, position 2 puts the new row second and
    // moves the old second to third, while position 4 goes to the end.
    if (pos == DG_LIST_BOTTOM || pos < 1 || std::size_t(pos) > it.rows.size())
        it.rows.push_back(std::move(r));
    else
        it.rows.insert(it.rows.begin() + (pos - 1), std::move(r));
    return true;
}

}  // namespace

bool DGListInsertItem(short dialID, short item, short pos)
{
    Item* it = List("DGListInsertItem", dialID, item);
    return it && InsertRow(*it, pos, false);
}

void DGListInsertSeparator(short dialID, short item, short pos)
{
    if (Item* it = List("DGListInsertSeparator", dialID, item))
        InsertRow(*it, pos, true);
}

void DGListDeleteItem(short dialID, short item, short pos)
{
    Item* it = List("DGListDeleteItem", dialID, item);
    if (!it)
        return;
    // Emptying the list also resets itemOnRow, since no row is left for a placed item to belong
    // to.
    if (pos == DG_ALL_ROWS) {
        it->rows.clear();
        it->itemOnRow = 0;
        return;
    }
    // An empty list gives position 0 here, so the range test below skips the erase.
    if (pos == DG_LIST_BOTTOM)
        pos = short(it->rows.size());
    if (pos >= 1 && std::size_t(pos) <= it->rows.size())
        it->rows.erase(it->rows.begin() + (pos - 1));
}

short DGListGetItemCount(short dialID, short item)
{
    Item* it = List("DGListGetItemCount", dialID, item);
    return it ? short(it->rows.size()) : 0;
}

// Keeps the cells of existing rows in step with the tab fields. Going from 3 fields to 2 discards
// the third text and icon of every row, and growing again brings back empty cells, not the old
// content.
void DGListSetTabFieldCount(short dialID, short item, short count)
{
    Item* it = List("DGListSetTabFieldCount", dialID, item);
    if (!it || count < 0)
        return;
    it->tabs.resize(std::size_t(count));
    // Without this loop, rows inserted earlier would keep their old cell count and the setters
    // would refuse the new fields for them.
    for (auto& r : it->rows) {
        r.texts.resize(std::size_t(count));
        r.icons.resize(std::size_t(count));
    }
}

short DGListGetTabFieldCount(short dialID, short item)
{
    Item* it = List("DGListGetTabFieldCount", dialID, item);
    return it ? short(it->tabs.size()) : 0;
}

// The tab field must already exist, so DGListSetTabFieldCount has to come first. The update flag
// is left alone; it has its own setter.
void DGListSetTabFieldData(short dialID, short item, short tab, short begin, short end, short justification,
                           short truncation, bool separator, bool status)
{
    Item* it = List("DGListSetTabFieldData", dialID, item);
    if (!it || tab < 1 || std::size_t(tab) > it->tabs.size())
        return;
    // Taken by reference so that the assignments reach the stored field, not a copy.
    TabField& f = it->tabs[std::size_t(tab) - 1];
    f.begin = begin;
    f.end = end;
    f.justification = justification;
    f.truncation = truncation;
    f.separator = separator;
    f.status = status;
}

void DGListSetTabFieldUpdateFlag(short dialID, short item, short tab, bool update)
{
    Item* it = List("DGListSetTabFieldUpdateFlag", dialID, item);
    if (it && tab >= 1 && std::size_t(tab) <= it->tabs.size())
        it->tabs[std::size_t(tab) - 1].update = update;
}

void DGListSetItemHeight(short dialID, short item, short height)
{
    Item* it = List("DGListSetItemHeight", dialID, item);
    // Heights of 0 or less are ignored and the old one stays. DGListSetDialItemOnTabField
    // multiplies by this value to find a row's top.
    if (it && height > 0)
        it->rowHeight = height;
}

// Row and tab are both 1-based, and the row may be DG_LIST_BOTTOM, which suits filling a row just
// appended. A bad row or tab is ignored.
void DGListSetItemText(short dialID, short item, short row, short tab, const GS::UniString& text)
{
    Item* it = List("DGListSetItemText", dialID, item);
    ListRow* r = it ? Row(*it, row) : nullptr;
    if (r && tab >= 1 && std::size_t(tab) <= r->texts.size())
        r->texts[std::size_t(tab) - 1] = text;
}

GS::UniString DGListGetItemText(short dialID, short item, short row, short tab)
{
    Item* it = List("DGListGetItemText", dialID, item);
    ListRow* r = it ? Row(*it, row) : nullptr;
    if (r && tab >= 1 && std::size_t(tab) <= r->texts.size())
        return r->texts[std::size_t(tab) - 1];
    return {};
}

// Only the icon ID is stored; the resource module argument has no effect.
void DGListSetItemIcon(short dialID, short item, short row, short tab, GSResModule, short iconID)
{
    Item* it = List("DGListSetItemIcon", dialID, item);
    ListRow* r = it ? Row(*it, row) : nullptr;
    if (r && tab >= 1 && std::size_t(tab) <= r->icons.size())
        r->icons[std::size_t(tab) - 1] = iconID;
}

void DGListSetItemColor(short dialID, short item, short row, UInt16 red, UInt16 green, UInt16 blue)
{
    Item* it = List("DGListSetItemColor", dialID, item);
    if (ListRow* r = it ? Row(*it, row) : nullptr)
        r->colour = Rgb{red, green, blue};
}

void DGListSetItemUserData(short dialID, short item, short row, DGUserData value)
{
    Item* it = List("DGListSetItemUserData", dialID, item);
    if (ListRow* r = it ? Row(*it, row) : nullptr)
        r->userData = value;
}

// Gives 0 for a refused call or a missing row, which a caller cannot tell from a stored 0.
DGUserData DGListGetItemUserData(short dialID, short item, short row)
{
    Item* it = List("DGListGetItemUserData", dialID, item);
    ListRow* r = it ? Row(*it, row) : nullptr;
    return r ? r->userData : 0;
}

// Sets or clears the selected flag on one row, and at most one row is left selected after a
// selecting call. Separators cannot be selected.
void DGListSelectItem(short dialID, short item, short row, bool select)
{
    Item* it = List("DGListSelectItem", dialID, item);
    if (!it)
        return;
    // Row 0 with select false is the request to clear the whole selection, so it is handled before
    // Row, which looks for a single row.
    if (row == 0 && !select) {
        for (auto& r : it->rows)
            r.selected = false;
        return;
    }
    ListRow* r = Row(*it, row);
    // Leaving before the loop below matters: a failed request to select a missing row or separator
    // keeps the former selection.
    if (!r || r->separator)
        return;
    // Single selection: a selected row replaces the former one.
    if (select)
        for (auto& other : it->rows)
            other.selected = false;
    r->selected = select;
}

// Returns the 1-based number of the first selected row after startRow, or 0 when there is none.
short DGListGetSelected(short dialID, short item, short startRow)
{
    Item* it = List("DGListGetSelected", dialID, item);
    if (!it)
        return 0;
    // startRow is 1-based but used as a 0-based index, so the search begins one row past it: 2
    // starts at index 2, which is row 3. Passing 0 searches from the top, and negative values are
    // raised to 0.
    for (std::size_t r = std::size_t(std::max<short>(startRow, 0)); r < it->rows.size(); ++r)
        if (it->rows[r].selected)
            return short(r + 1);
    return 0;
}

short DGListGetSelCount(short dialID, short item)
{
    Item* it = List("DGListGetSelCount", dialID, item);
    if (!it)
        return 0;
    // Counts the flags in the rows, so there is no separate counter to keep up to date.
    return short(std::count_if(it->rows.begin(), it->rows.end(), [](const ListRow& r) { return r.selected; }));
}

bool DGListIsSeparator(short dialID, short item, short row)
{
    Item* it = List("DGListIsSeparator", dialID, item);
    ListRow* r = it ? Row(*it, row) : nullptr;
    return r && r->separator;
}

// Places another item of the same dialog over a cell of the selected row and shows it. Without a
// selected row nothing changes, so DGListSelectItem has to come first.
void DGListSetDialItemOnTabField(short dialID, short listItem, short tab, short dialItem)
{
    // The dialog is looked up directly because two of its items are needed: the list and the item
    // to be placed.
    Dialog* d = FindDialog(dialID);
    Item* it = Refused("DGListSetDialItemOnTabField") || !d ? nullptr : d->Find(listItem);
    Item* placed = d ? d->Find(dialItem) : nullptr;
    if (!it || it->kind != ItemKind::ListBox || !placed || tab < 1 || std::size_t(tab) > it->tabs.size())
        return;
    const short row = DGListGetSelected(dialID, listItem, 0);
    if (row == 0)
        return;
    const TabField& f = it->tabs[std::size_t(tab) - 1];
    // Keyed by the placed item's number, so placing the same item again replaces its former tab,
    // while several items can be recorded at once.
    it->itemsOnTab[dialItem] = tab;
    it->itemOnRow = row;
    placed->x = short(it->x + f.begin);
    // Only rows above the selected one count toward the offset. With the list at y 20, a row
    // height of 18 and row 3 selected, the item goes to 20 + 2 * 18 = 56.
    placed->y = short(it->y + (row - 1) * it->rowHeight);
    placed->visible = true;
}

void DGListRedraw(short dialID, short item)
{
    if (!Refused("DGListRedraw"))
        RedrawItem(dialID, item);
}

// --- List views -----------------------------------------------------------------------

namespace {
Item* View(const char* s, short d, short i) { return Of(s, d, i, ItemKind::ListView); }
}  // namespace

bool DGListViewInsertItem(short dialID, short item, short pos)
{
    Item* it = View("DGListViewInsertItem", dialID, item);
    if (!it)
        return false;
    // entries holds the texts and viewEntries the data beside them, matched by index. Entries can
    // exist before their companions do, so the lengths are made equal first; otherwise the
    // insertion below could use an iterator past the end of viewEntries.
    it->viewEntries.resize(it->entries.size());
    if (pos == DG_LIST_BOTTOM || pos < 1 || std::size_t(pos) > it->entries.size()) {
        it->entries.emplace_back();
        it->viewEntries.emplace_back();
    } else {
        // Both vectors are changed at the same index, so each text keeps its own user data and
        // flags.
        it->entries.insert(it->entries.begin() + (pos - 1), GS::UniString());
        it->viewEntries.insert(it->viewEntries.begin() + (pos - 1), ViewEntry());
    }
    return true;
}

void DGListViewDeleteItem(short dialID, short item, short pos)
{
    Item* it = View("DGListViewDeleteItem", dialID, item);
    if (!it)
        return;
    // Lengths are matched before erasing, since erasing from a viewEntries that is too short would
    // be undefined behaviour.
    it->viewEntries.resize(it->entries.size());
    if (pos == DG_ALL_ROWS) {
        it->entries.clear();
        it->viewEntries.clear();
        it->selected = 0;
    } else if (pos >= 1 && std::size_t(pos) <= it->entries.size()) {
        it->entries.erase(it->entries.begin() + (pos - 1));
        it->viewEntries.erase(it->viewEntries.begin() + (pos - 1));
        // Deleting the selected entry leaves nothing selected, unlike a pop-up, which picks
        // another one. An entry after the deleted position keeps its selection under its new
        // number: 4 becomes 3 when entry 2 goes.
        if (it->selected == pos)
            it->selected = 0;
        else if (it->selected > pos)
            --it->selected;
    }
}

short DGListViewGetItemCount(short dialID, short item)
{
    Item* it = View("DGListViewGetItemCount", dialID, item);
    return it ? short(it->entries.size()) : 0;
}

void DGListViewSetItemText(short dialID, short item, short pos, const GS::UniString& text)
{
    Item* it = View("DGListViewSetItemText", dialID, item);
    if (it && pos >= 1 && std::size_t(pos) <= it->entries.size())
        it->entries[std::size_t(pos) - 1] = text;
}

GS::UniString DGListViewGetItemText(short dialID, short item, short pos)
{
    Item* it = View("DGListViewGetItemText", dialID, item);
    if (it && pos >= 1 && std::size_t(pos) <= it->entries.size())
        return it->entries[std::size_t(pos) - 1];
    return {};
}

void DGListViewSelectItem(short dialID, short item, short pos)
{
    Item* it = View("DGListViewSelectItem", dialID, item);
    // 0 is allowed and clears the selection; other values must name an existing entry.
    if (it && pos >= 0 && std::size_t(pos) <= it->entries.size())
        it->selected = pos;
}

short DGListViewGetSelected(short dialID, short item)
{
    Item* it = View("DGListViewGetSelected", dialID, item);
    return it ? it->selected : 0;
}

namespace {
// Accepts the result of View directly, null included, so the functions below can chain the two
// calls and test one pointer.
ViewEntry* EntryOf(Item* it, short pos)
{
    if (!it || pos < 1 || std::size_t(pos) > it->entries.size())
        return nullptr;
    // Creates companions that do not exist yet, with default contents. The returned pointer goes
    // stale when viewEntries is next resized, so callers use it at once.
    it->viewEntries.resize(it->entries.size());
    return &it->viewEntries[std::size_t(pos) - 1];
}
}  // namespace

void DGListViewSetItemUserData(short dialID, short item, short pos, DGUserData value)
{
    if (ViewEntry* e = EntryOf(View("DGListViewSetItemUserData", dialID, item), pos))
        e->userData = value;
}

// Reading may lengthen viewEntries through EntryOf, so even this getter can change the item. A
// missing entry gives 0.
DGUserData DGListViewGetItemUserData(short dialID, short item, short pos)
{
    ViewEntry* e = EntryOf(View("DGListViewGetItemUserData", dialID, item), pos);
    return e ? e->userData : 0;
}

void DGListViewSetItemOwnerDrawFlag(short dialID, short item, short pos, bool ownerDraw)
{
    if (ViewEntry* e = EntryOf(View("DGListViewSetItemOwnerDrawFlag", dialID, item), pos))
        e->ownerDraw = ownerDraw;
}

bool DGListViewGetItemOwnerDrawFlag(short dialID, short item, short pos)
{
    ViewEntry* e = EntryOf(View("DGListViewGetItemOwnerDrawFlag", dialID, item), pos);
    return e && e->ownerDraw;
}

void DGListViewSetItemSize(short dialID, short item, short width, short height)
{
    Item* it = View("DGListViewSetItemSize", dialID, item);
    // Both dimensions must be positive or neither is stored, so a half-valid call cannot mix old
    // and new sizes.
    if (it && width > 0 && height > 0)
        it->cellWidth = width, it->cellHeight = height;
}

void DGListViewSetImageSize(short dialID, short item, short width, short height)
{
    Item* it = View("DGListViewSetImageSize", dialID, item);
    if (it && width > 0 && height > 0)
        it->imageWidth = width, it->imageHeight = height;
}

void DGListViewSetViewMode(short dialID, short item, short mode)
{
    Item* it = View("DGListViewSetViewMode", dialID, item);
    // Modes other than these two are ignored, and the current mode stays.
    if (it && (mode == DG_LVVM_ICONS || mode == DG_LVVM_LIST))
        it->viewMode = mode;
}

short DGListViewGetViewMode(short dialID, short item)
{
    Item* it = View("DGListViewGetViewMode", dialID, item);
    return it ? it->viewMode : 0;
}

// Only sets a flag on the item. Texts, entries and selection can still be changed while it is set.
void DGListViewDisableDraw(short dialID, short item)
{
    if (Item* it = View("DGListViewDisableDraw", dialID, item))
        it->drawSuspended = true;
}

void DGListViewEnableDraw(short dialID, short item)
{
    if (Item* it = View("DGListViewEnableDraw", dialID, item))
        it->drawSuspended = false;
}

// --- Tree views ---------------------------------------------------------------------------

namespace {
Item* Tree(const char* s, short d, short i) { return Of(s, d, i, ItemKind::TreeView); }

// Linear search by ID over the flat node vector. The pointer is valid until nodes are added or
// removed.
TreeNode* Node(Item& it, Int32 id)
{
    for (auto& n : it.nodes)
        if (n.id == id)
            return &n;
    return nullptr;
}
}  // namespace

// Nodes are kept in one vector, with the tree shape held only in their parent IDs. A new node goes
// to the end, and its ID is returned for later calls.
Int32 DGTreeViewInsertItem(short dialID, short item, Int32 parent)
{
    Item* it = Tree("DGTreeViewInsertItem", dialID, item);
    // The parent must already exist, so a node always comes after its parent and the links cannot
    // form a loop. DG_TVI_ROOT is exempt because it has no node of its own.
    if (!it || (parent != DG_TVI_ROOT && !Node(*it, parent)))
        return 0;
    TreeNode n;
    // The counter only moves forward, and deleting nodes does not reset it, so an old ID held by a
    // caller does not come to mean a newer node.
    n.id = it->nextNode++;
    n.parent = parent;
    it->nodes.push_back(n);
    return n.id;
}

void DGTreeViewDeleteItem(short dialID, short item, Int32 node)
{
    Item* it = Tree("DGTreeViewDeleteItem", dialID, item);
    // Deleting the root marker empties the tree. It is tested before Node, which would not find it
    // as an ordinary node.
    if (it && node == DG_TVI_ROOT) {
        it->nodes.clear();
        it->selectedNode = 0;
        return;
    }
    if (!it || !Node(*it, node))
        return;
    // Children are removed with their parent; an explicit work list keeps deep trees off the stack.
    std::vector<Int32> doomed{node};
    // Uses an index because doomed grows inside the loop and growth can invalidate iterators. With
    // 1 at the top, 2 under 1, 3 under 2 and 4 at the top, deleting 1 collects 1, 2, 3 and leaves
    // 4.
    for (std::size_t k = 0; k < doomed.size(); ++k)
        for (auto& n : it->nodes)
            if (n.parent == doomed[k])
                doomed.push_back(n.id);
    // Erasing waits until all descendants are known; removing a parent earlier would not save
    // work, and removing nodes while scanning them would upset the loop above.
    it->nodes.erase(std::remove_if(it->nodes.begin(), it->nodes.end(),
                                   [&](const TreeNode& n) {
                                       return std::find(doomed.begin(), doomed.end(), n.id) != doomed.end();
                                   }),
                    it->nodes.end());
    // The selection may lie anywhere in the removed subtree, not just on the node named in the
    // call, so the whole list is searched.
    if (std::find(doomed.begin(), doomed.end(), it->selectedNode) != doomed.end())
        it->selectedNode = 0;
}

void DGTreeViewSetItemText(short dialID, short item, Int32 node, const GS::UniString& text)
{
    Item* it = Tree("DGTreeViewSetItemText", dialID, item);
    if (TreeNode* n = it ? Node(*it, node) : nullptr)
        n->text = text;
}

GS::UniString DGTreeViewGetItemText(short dialID, short item, Int32 node)
{
    Item* it = Tree("DGTreeViewGetItemText", dialID, item);
    TreeNode* n = it ? Node(*it, node) : nullptr;
    return n ? n->text : GS::UniString();
}

void DGTreeViewSelectItem(short dialID, short item, Int32 node)
{
    Item* it = Tree("DGTreeViewSelectItem", dialID, item);
    // 0 clears the selection, and any other value must be the ID of an existing node.
    if (it && (node == 0 || Node(*it, node)))
        it->selectedNode = node;
}

Int32 DGTreeViewGetSelected(short dialID, short item)
{
    Item* it = Tree("DGTreeViewGetSelected", dialID, item);
    return it ? it->selectedNode : 0;
}

// Counts nodes at every depth, not just those directly under the root.
Int32 DGTreeViewGetItemCount(short dialID, short item)
{
    Item* it = Tree("DGTreeViewGetItemCount", dialID, item);
    return it ? Int32(it->nodes.size()) : 0;
}

void DGTreeViewSetItemIcon(short dialID, short item, Int32 node, GSResModule, short iconID)
{
    Item* it = Tree("DGTreeViewSetItemIcon", dialID, item);
    if (TreeNode* n = it ? Node(*it, node) : nullptr)
        n->icon = iconID;
}

void DGTreeViewDisableDraw(short dialID, short item)
{
    if (Item* it = Tree("DGTreeViewDisableDraw", dialID, item))
        it->drawSuspended = true;
}

// Clears the flag set by DGTreeViewDisableDraw. It is a plain flag and not a counter, so one call
// ends the suspension however often it was requested.
void DGTreeViewEnableDraw(short dialID, short item)
{
    if (Item* it = Tree("DGTreeViewEnableDraw", dialID, item))
        it->drawSuspended = false;
}
