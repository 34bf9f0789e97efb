// The dialog manager's calls on a dialog's window and items. Programmatic changes send
// no messages.
#include "Engine.h"

#include "Session.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace kvhost;
using namespace kvhost::dg;

namespace {

// The item when the call is not refused and the item exists.
Item* Get(const char* service, short dialID, short item)
{
    // The refusal check comes before the lookup, so a refused call returns null even for an item
    // that exists. Callers therefore treat refused, unknown dialog and unknown item alike, and
    // need one null test.
    if (Refused(service))
        return nullptr;
    return FindItem(dialID, item);
}

// Picks the kinds whose content is held in value and goes through SetNumber. Text setting skips
// these kinds, and text reading formats the number instead of returning the text field.
bool IsNumber(ItemKind k)
{
    return k == ItemKind::IntEdit || k == ItemKind::RealEdit || k == ItemKind::LengthEdit ||
           k == ItemKind::AngleEdit || k == ItemKind::Slider || k == ItemKind::ProgressBar;
}

// Single path for numeric writes, so range and whole-number rules hold whether the value comes
// from a setter, a changed limit or SetItemNumber.
void SetNumber(Item& it, double v)
{
    // NaN is dropped and the old value stays. It compares false with both limits, so the clamp
    // below would let it through.
    if (std::isnan(v))
        return;
    // std::clamp requires minValue <= maxValue. DGSetItemMinDouble and DGSetItemMaxDouble keep
    // that order by moving the opposite limit when needed.
    if (it.hasRange)
        v = std::clamp(v, it.minValue, it.maxValue);
    // These kinds hold whole numbers, cut toward zero: 7.9 becomes 7 and -7.9 becomes -7. The
    // other numeric kinds keep their fraction.
    if (it.kind == ItemKind::IntEdit || it.kind == ItemKind::Slider || it.kind == ItemKind::ProgressBar)
        v = std::trunc(v);
    it.value = v;
}

// The item must belong to d, because checking a radio button also changes its neighbours there.
// Reads treat any nonzero value as checked.
void SetCheck(Dialog& d, Item& it, bool on)
{
    it.value = on ? 1 : 0;
    // Only switching on touches the group: the other radio buttons with the same radioGroup go to
    // 0. Switching a button off leaves the rest as they are, so a group can end up with no button
    // checked.
    if (on && it.kind == ItemKind::Radio)
        for (auto& [n, other] : d.items)
            if (n != it.number && other.kind == ItemKind::Radio && other.radioGroup == it.radioGroup)
                other.value = 0;
}

// Rounds to the nearest integer and saturates at the Int32 limits, so 2.5 gives 3 and 1e12 gives
// 2147483647. Without the two bounds the conversion could overflow.
Int32 ToLong(double v)
{
    // The negated comparison also catches NaN, which fails every ordering test and so returns the
    // minimum instead of reaching lround.
    if (!(v > -2147483648.0))
        return std::numeric_limits<Int32>::min();
    if (!(v < 2147483647.0))
        return std::numeric_limits<Int32>::max();
    return Int32(std::lround(v));
}

}  // namespace

namespace kvhost::dg {

// Shared with the scripted user's edits.
void SetItemNumber(Item& it, double v) { SetNumber(it, v); }
// The dialog is passed along with the item because checking a radio button has to reach the rest
// of its group.
void SetItemCheck(Dialog& d, Item& it, bool on) { SetCheck(d, it, on); }

}  // namespace kvhost::dg

void DGSetDialogTitle(short dialID, const GS::UniString& title)
{
    if (Refused("DGSetDialogTitle"))
        return;
    if (Dialog* d = FindDialog(dialID))
        d->title = title;
}

GS::UniString DGGetDialogTitle(short dialID)
{
    Dialog* d = FindDialog(dialID);
    return d ? d->title : GS::UniString();
}

// The last two arguments are unnamed and have no effect: the size is stored as given, and no item
// is moved or resized with it.
void DGSetDialogClientSize(short dialID, short width, short height, short, bool)
{
    if (Refused("DGSetDialogClientSize"))
        return;
    if (Dialog* d = FindDialog(dialID)) {
        // Negative sizes are stored as 0, so a width of -5 reads back as 0.
        d->width = std::max<short>(width, 0);
        d->height = std::max<short>(height, 0);
    }
}

// Either output pointer may be null when the caller wants one value. An unknown dialog writes 0
// through the pointers given, so they are not left uninitialised.
void DGGetDialogClientSize(short dialID, short, short* width, short* height)
{
    Dialog* d = FindDialog(dialID);
    if (width)
        *width = d ? d->width : 0;
    if (height)
        *height = d ? d->height : 0;
}

void DGSetDialogClientPosition(short dialID, short, short x, short y)
{
    if (Refused("DGSetDialogClientPosition"))
        return;
    if (Dialog* d = FindDialog(dialID)) {
        d->x = x;
        d->y = y;
    }
}

void DGGetDialogClientPosition(short dialID, short, short, short* x, short* y)
{
    Dialog* d = FindDialog(dialID);
    if (x)
        *x = d ? d->x : 0;
    if (y)
        *y = d ? d->y : 0;
}

// Writes the same x and y as DGSetDialogClientPosition, so whichever of the two is called last
// decides the position.
void DGSetDialogFramePosition(short dialID, short, short x, short y)
{
    if (Refused("DGSetDialogFramePosition"))
        return;
    // The frame has no title bar offset in the headless host: frame and client coincide.
    if (Dialog* d = FindDialog(dialID)) {
        d->x = x;
        d->y = y;
    }
}

void DGResetDialogRectangles() { Record("DGResetDialogRectangles"); }

void DGRedrawDialog(short dialID)
{
    if (!Refused("DGRedrawDialog"))
        RedrawAll(dialID);
}

void DGBeginMoveGrowItems(short) {}
void DGEndMoveGrowItems(short) {}

void DGSetFocus(short dialID, short item)
{
    if (Refused("DGSetFocus"))
        return;
    Dialog* d = FindDialog(dialID);
    // DG_NO_ITEM takes the focus away from the items. Any other number must name an item of this
    // dialog, otherwise the former focus stays.
    if (d && (item == DG_NO_ITEM || d->Find(item)))
        d->focus = item;
}

short DGGetFocus(short dialID)
{
    Dialog* d = FindDialog(dialID);
    return d ? d->focus : DG_NO_ITEM;
}

// Only DG_MSG_NULL on item 0, the dialog itself, changes anything: it turns idle on. Other
// combinations are accepted without effect, and the last argument is not used.
void DGEnableMessage(short dialID, short item, short message, short)
{
    if (Refused("DGEnableMessage"))
        return;
    Dialog* d = FindDialog(dialID);
    if (d && item == 0 && message == DG_MSG_NULL)
        d->idle = true;
}

void DGDisableMessage(short dialID, short item, short message)
{
    Dialog* d = FindDialog(dialID);
    if (d && item == 0 && message == DG_MSG_NULL)
        d->idle = false;
}

void DGGetMousePosition(short dialID, DGMousePosData* data)
{
    // Tested first because the result is written through the pointer on both paths; an unknown
    // dialog yields a default-constructed DGMousePosData.
    if (!data)
        return;
    Dialog* d = FindDialog(dialID);
    *data = d ? d->lastMouse : DGMousePosData{};
}

// --- Items ------------------------------------------------------------------------------

void DGSetItemText(short dialID, short item, const GS::UniString& text)
{
    Item* it = Get("DGSetItemText", dialID, item);
    if (!it || IsNumber(it->kind))
        return;
    it->text = text;
    // The text is stored first and then cut in place to the item's maxLength, so what is read back
    // can be shorter than what was passed.
    Cut(it->text, it->maxLength);
}

// The source depends on the kind: numeric items format their value, pop-ups give the selected
// entry and the rest give their own text. A refused call or missing item gives an empty string.
GS::UniString DGGetItemText(short dialID, short item)
{
    Item* it = Get("DGGetItemText", dialID, item);
    if (!it)
        return {};
    if (IsNumber(it->kind))
        return DGDoubleToString(it->value, DG_ET_GENERAL);
    // selected is 1-based with 0 for no selection, hence the test before subtracting 1. The index
    // is not checked against the size here, so code that changes entries must keep selected within
    // it.
    if (it->kind == ItemKind::PopUp)
        return it->selected > 0 ? it->entries[std::size_t(it->selected) - 1] : GS::UniString();
    return it->text;
}

// The Long forms go through the Double forms, so both share one refusal name and one set of rules
// per kind. Every Int32 is exact in a double.
void DGSetItemValLong(short dialID, short item, Int32 value) { DGSetItemValDouble(dialID, item, double(value)); }

Int32 DGGetItemValLong(short dialID, short item) { return ToLong(DGGetItemValDouble(dialID, item)); }

// One setter for several kinds: it sets the check state, the selected entry, the selected tab or
// the number. Kinds that hold none of these ignore the call.
void DGSetItemValDouble(short dialID, short item, double value)
{
    if (Refused("DGSetItemValue"))
        return;
    Dialog* d = FindDialog(dialID);
    Item* it = d ? d->Find(item) : nullptr;
    if (!it)
        return;
    switch (it->kind) {
    case ItemKind::CheckBox:
    case ItemKind::Radio:
        SetCheck(*d, *it, value != 0);
        break;
    case ItemKind::PopUp:
        // The range is tested on the double before narrowing, so huge values and NaN never reach
        // the cast to short. A fraction is cut off: with three entries 2.9 selects entry 2, while
        // 3.5 is rejected.
        if (value >= 1 && value <= double(it->entries.size()))
            it->selected = short(value);
        break;
    case ItemKind::TabControl:
        if (value >= 1 && value <= double(it->pageIds.size()))
            it->selected = short(value);
        break;
    case ItemKind::UserControl:
        // A user control has no range to clamp to; only the fraction is dropped, and NaN leaves
        // the old value.
        if (!std::isnan(value))
            it->value = std::trunc(value);
        break;
    default:
        if (IsNumber(it->kind))
            SetNumber(*it, value);
        break;
    }
}

// Mirrors the setter: pop-ups and tab controls answer with their 1-based selection, other kinds
// with value, which is 1 or 0 for a check box set through SetCheck.
double DGGetItemValDouble(short dialID, short item)
{
    Item* it = Get("DGGetItemValue", dialID, item);
    if (!it)
        return 0;
    switch (it->kind) {
    case ItemKind::PopUp:
    case ItemKind::TabControl:
        return it->selected;
    default:
        return it->value;
    }
}

void DGSetItemMinLong(short dialID, short item, Int32 value) { DGSetItemMinDouble(dialID, item, value); }
void DGSetItemMaxLong(short dialID, short item, Int32 value) { DGSetItemMaxDouble(dialID, item, value); }

Int32 DGGetItemMinLong(short dialID, short item)
{
    Item* it = FindItem(dialID, item);
    return it ? ToLong(it->minValue) : 0;
}

Int32 DGGetItemMaxLong(short dialID, short item)
{
    Item* it = FindItem(dialID, item);
    return it ? ToLong(it->maxValue) : 0;
}

// Works only on items with a range. The limits can be set in either order, because a minimum above
// the maximum carries the maximum along.
void DGSetItemMinDouble(short dialID, short item, double value)
{
    Item* it = Get("DGSetItemMin", dialID, item);
    if (!it || !it->hasRange || std::isnan(value))
        return;
    it->minValue = value;
    it->maxValue = std::max(it->maxValue, value);
    // The current value is run through SetNumber again so that it fits the new range. With range 0
    // to 10 and value 5, a minimum of 20 makes the range 20 to 20 and the value 20.
    SetNumber(*it, it->value);
}

void DGSetItemMaxDouble(short dialID, short item, double value)
{
    Item* it = Get("DGSetItemMax", dialID, item);
    if (!it || !it->hasRange || std::isnan(value))
        return;
    it->maxValue = value;
    // A maximum below the minimum pulls the minimum down, so the range is never inverted when
    // SetNumber clamps.
    it->minValue = std::min(it->minValue, value);
    SetNumber(*it, it->value);
}

void DGSetCheckBoxState(short dialID, short item, bool checked)
{
    if (Refused("DGSetCheckBoxState"))
        return;
    Dialog* d = FindDialog(dialID);
    Item* it = d ? d->Find(item) : nullptr;
    // The kind test keeps other items from having their value overwritten with 0 or 1.
    if (it && (it->kind == ItemKind::CheckBox || it->kind == ItemKind::Radio))
        SetCheck(*d, *it, checked);
}

bool DGGetCheckBoxState(short dialID, short item)
{
    Item* it = Get("DGGetCheckBoxState", dialID, item);
    return it && (it->kind == ItemKind::CheckBox || it->kind == ItemKind::Radio) && it->value != 0;
}

void DGSetItemEnable(short dialID, short item, bool enable)
{
    if (Refused("DGSetItemEnable"))
        return;
    Dialog* d = FindDialog(dialID);
    if (!d)
        return;
    // DG_ALL_ITEMS is handled before the lookup because it is a marker for the whole dialog, not
    // an item number.
    if (item == DG_ALL_ITEMS) {
        for (auto& [n, it] : d->items)
            it.enabled = enable;
    } else if (Item* it = d->Find(item)) {
        it->enabled = enable;
    }
}

void DGEnableItem(short dialID, short item) { DGSetItemEnable(dialID, item, true); }
void DGDisableItem(short dialID, short item) { DGSetItemEnable(dialID, item, false); }

bool DGIsItemEnabled(short dialID, short item)
{
    Item* it = FindItem(dialID, item);
    return it && it->enabled;
}

void DGShowItem(short dialID, short item)
{
    if (Item* it = Get("DGShowItem", dialID, item))
        it->visible = true;
}

void DGHideItem(short dialID, short item)
{
    if (Item* it = Get("DGHideItem", dialID, item))
        it->visible = false;
}

bool DGIsItemVisible(short dialID, short item)
{
    Item* it = FindItem(dialID, item);
    return it && it->visible;
}

void DGRedrawItem(short dialID, short item)
{
    if (!Refused("DGRedrawItem"))
        RedrawItem(dialID, item);
}

// Only the icon, picture and button kinds named here take an image. The resource module argument
// is ignored; just the ID is kept.
void DGSetItemImage(short dialID, short item, GSResModule, short imageID)
{
    Item* it = Get("DGSetItemImage", dialID, item);
    if (it && (it->kind == ItemKind::Icon || it->kind == ItemKind::Picture || it->kind == ItemKind::IconButton ||
               it->kind == ItemKind::Button))
        it->image = imageID;
}

void DGSetItemFont(short dialID, short item, short font)
{
    if (Item* it = Get("DGSetItemFont", dialID, item))
        it->font = font;
}

void DGSetItemSize(short dialID, short item, short width, short height)
{
    if (Item* it = Get("DGSetItemSize", dialID, item)) {
        it->width = std::max<short>(width, 0);
        it->height = std::max<short>(height, 0);
    }
}

// The right and bottom edges are derived from position plus size: x 10 and width 80 give right 90.
// Null outputs are skipped, and a missing item gives zeros.
void DGGetItemRect(short dialID, short item, short* left, short* top, short* right, short* bottom)
{
    Item* it = FindItem(dialID, item);
    if (left)
        *left = it ? it->x : 0;
    if (top)
        *top = it ? it->y : 0;
    if (right)
        *right = it ? short(it->x + it->width) : 0;
    if (bottom)
        *bottom = it ? short(it->y + it->height) : 0;
}

// The arguments are displacements, so repeated calls add up: x 10 moved twice by 5 ends at 20.
void DGMoveItem(short dialID, short item, short hDisp, short vDisp)
{
    if (Item* it = Get("DGMoveItem", dialID, item)) {
        it->x = short(it->x + hDisp);
        it->y = short(it->y + vDisp);
    }
}

void DGSetItemHelpIndex(short dialID, short item, short helpIndex)
{
    if (Item* it = Get("DGSetItemHelpIndex", dialID, item))
        it->helpIndex = helpIndex;
}

// --- Pop-ups ----------------------------------------------------------------------------

namespace {

// Joins the refusal, existence and kind tests, so the pop-up functions below need only a null test
// before using entries and selected.
Item* PopUp(const char* service, short dialID, short item)
{
    Item* it = Get(service, dialID, item);
    return it && it->kind == ItemKind::PopUp ? it : nullptr;
}

}  // namespace

void DGPopUpInsertItem(short dialID, short item, short pos)
{
    Item* it = PopUp("DGPopUpInsertItem", dialID, item);
    if (!it)
        return;
    // disabledEntries holds positions, which would point at the wrong entries once the list
    // shifts. It is emptied, so a caller has to disable entries again after inserting.
    it->disabledEntries.clear();
    const std::size_t n = it->entries.size();
    // Positions below 1 count as 1, and positions past the end append, so an insertion is not lost
    // to a bad position.
    if (pos == DG_POPUP_BOTTOM || std::size_t(std::max<short>(pos, 1)) > n) {
        it->entries.emplace_back();
    } else {
        const std::size_t at = std::size_t(std::max<short>(pos, 1)) - 1;
        it->entries.insert(it->entries.begin() + std::ptrdiff_t(at), GS::UniString());
        // Keeps the same entry selected when it moves down. With entry 2 selected, inserting at 2
        // gives at = 1 and selected becomes 3, the same text as before.
        if (it->selected > 0 && std::size_t(it->selected) > at)
            ++it->selected;
    }
    // The first entry added to an empty pop-up becomes the selection.
    if (it->selected == 0)
        it->selected = 1;
}

void DGPopUpDeleteItem(short dialID, short item, short pos)
{
    Item* it = PopUp("DGPopUpDeleteItem", dialID, item);
    if (!it)
        return;
    it->disabledEntries.clear();
    if (pos == DG_ALL_ROWS) {
        it->entries.clear();
        it->selected = 0;
        return;
    }
    // On an empty pop-up this gives 0, which the range test below rejects.
    if (pos == DG_POPUP_BOTTOM)
        pos = short(it->entries.size());
    if (pos < 1 || std::size_t(pos) > it->entries.size())
        return;
    it->entries.erase(it->entries.begin() + (pos - 1));
    // Follows an entry that moved up, or steps back when the last one was deleted. Of three
    // entries with 3 selected, deleting 3 gives 2; with 2 selected, deleting 2 leaves 2, now the
    // former third entry.
    if (it->selected > pos || std::size_t(it->selected) > it->entries.size())
        --it->selected;
    // Matters for a pop-up that had entries but no selection before the call; the decrement above
    // reaches 0 only when the list is empty.
    if (it->selected == 0 && !it->entries.empty())
        it->selected = 1;
}

void DGPopUpSetItemText(short dialID, short item, short pos, const GS::UniString& text)
{
    Item* it = PopUp("DGPopUpSetItemText", dialID, item);
    if (!it)
        return;
    if (pos == DG_POPUP_BOTTOM)
        pos = short(it->entries.size());
    if (pos >= 1 && std::size_t(pos) <= it->entries.size())
        it->entries[std::size_t(pos) - 1] = text;
}

GS::UniString DGPopUpGetItemText(short dialID, short item, short pos)
{
    Item* it = PopUp("DGPopUpGetItemText", dialID, item);
    if (!it || pos < 1 || std::size_t(pos) > it->entries.size())
        return {};
    return it->entries[std::size_t(pos) - 1];
}

short DGPopUpGetItemCount(short dialID, short item)
{
    Item* it = PopUp("DGPopUpGetItemCount", dialID, item);
    return it ? short(it->entries.size()) : 0;
}

void DGPopUpSelectItem(short dialID, short item, short pos)
{
    Item* it = PopUp("DGPopUpSelectItem", dialID, item);
    if (it && pos >= 1 && std::size_t(pos) <= it->entries.size())
        it->selected = pos;
}

short DGPopUpGetSelected(short dialID, short item)
{
    Item* it = PopUp("DGPopUpGetSelected", dialID, item);
    return it ? it->selected : 0;
}

void DGPopUpEnableItem(short dialID, short item, short pos)
{
    Item* it = PopUp("DGPopUpEnableItem", dialID, item);
    if (!it)
        return;
    auto& d = it->disabledEntries;
    // No range test is needed: a position that is not stored removes nothing.
    d.erase(std::remove(d.begin(), d.end(), pos), d.end());
}

void DGPopUpDisableItem(short dialID, short item, short pos)
{
    Item* it = PopUp("DGPopUpDisableItem", dialID, item);
    if (!it || pos < 1 || std::size_t(pos) > it->entries.size())
        return;
    // Each position is stored once, so disabling the same entry twice does not lengthen the list.
    if (std::find(it->disabledEntries.begin(), it->disabledEntries.end(), pos) == it->disabledEntries.end())
        it->disabledEntries.push_back(pos);
}

bool DGPopUpIsItemEnabled(short dialID, short item, short pos)
{
    Item* it = PopUp("DGPopUpIsItemEnabled", dialID, item);
    return it && pos >= 1 && std::size_t(pos) <= it->entries.size() &&
           std::find(it->disabledEntries.begin(), it->disabledEntries.end(), pos) == it->disabledEntries.end();
}

// --- Tab controls -------------------------------------------------------------------------

short DGTabControlGetTabPageId(short dialID, short item, short page)
{
    Item* it = FindItem(dialID, item);
    if (!it || it->kind != ItemKind::TabControl || page < 1 || std::size_t(page) > it->pageIds.size())
        return 0;
    return it->pageIds[std::size_t(page) - 1];
}

short DGTabControlGetSelectedTabIndex(short dialID, short item)
{
    Item* it = FindItem(dialID, item);
    return it && it->kind == ItemKind::TabControl ? it->selected : 0;
}

void DGTabControlSelectTab(short dialID, short item, short page)
{
    Item* it = Get("DGTabControlSelectTab", dialID, item);
    if (it && it->kind == ItemKind::TabControl && page >= 1 && std::size_t(page) <= it->pageIds.size())
        it->selected = page;
}
