// What every settings dialog runs on: the head CDlgBase, running a layout and dispatching its
// messages, the standard clicks, the changed flags, the header of the compact layouts and the
// switch loop between the two layouts of a pair.
#pragma once
#include "QM_Guard.h"
#include "QM_String.h"

#include "API/Environment.h"
#include "DG/DG.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>

// What the next settings dialog is for: 1 the defaults, 2 creating elements, 3 editing the
// selected ones. Only the compact layouts read it, for their header.
extern short gDlgCmd;

// Angles are held in radians and shown in degrees.
constexpr double kDlgDegToRad = 0.017453292519943295;
constexpr double kDlgRadToDeg = 57.29577951308232;
// Reals closer than this, in the record's unit, count as unchanged: an angle shown in degrees
// and read back differs from the stored value by far less.
constexpr double kDlgRealTolerance = 1e-7;

constexpr short kDlgItemOK = 1;
constexpr short kDlgItemCancel = 2;
constexpr short kDlgItemHeader = 3;  // compact layouts

// String families (base ids; the language index is added).
constexpr short kDlgErrorStrings = 32520;
constexpr short kDlgTextStrings = 32540;
constexpr short kDlgTitleStrings = 32550;
constexpr short kDlgHeaderStrings = 32580;

// The head of every dialog object.
class CDlgBase {
public:
    short dialogId = 0;       // while the dialog is open
    short posX = 0;           // client position kept at a layout switch; 0, 0: never placed,
    short posY = 0;           // so the host places the dialog itself
    bool switchFlag = false;  // closed by the layout switch

    // Moves the open dialog to the kept position, when there is one.
    void SetPos();
};

// --- Texts -------------------------------------------------------------------------------------

// String `index` of family `list` in the interface language.
GS::UniString DlgText(short list, QM_Long index);
// The title (string `titleIndex` of the titles) and the texts of OK and Cancel.
void DlgSetStdTexts(short dialID, QM_Long titleIndex);
// Items' texts: item `item` gets string `index` of family `list`.
struct DlgItemText {
    short item;
    short list;
    QM_Long index;
};
void DlgSetTexts(short dialID, std::initializer_list<DlgItemText> texts);
// The texts of OK and Cancel alone, for dialogs whose title comes from another list.
void DlgSetButtonTexts(short dialID);
// What header item 3 of a compact layout reads for gDlgCmd: "Default", "Creation", or
// "Editing " with the number of elements edited and " entities".
GS::UniString DlgHeaderText();

// --- Controls ------------------------------------------------------------------------------------

// Binds a user control (pen, layer, line type, fill …) of kind `kind` to the host's attributes.
// A control the host does not bind still shows its number, so a refusal is not an error.
void DlgBindControl(short dialID, short item, Int32 kind);
// An item's integer value as the short the records hold.
inline short DlgValShort(short dialID, short item) { return short(DGGetItemValLong(dialID, item)); }

// An angle in radians shown in degrees, and read back.
void DlgSetAngle(short dialID, short item, double radians);
double DlgAngle(short dialID, short item);
// A pen into its number field and its pen control.
void DlgSetPen(short dialID, short number, short control, short pen);
void DlgEnableAll(short dialID, std::initializer_list<short> items, bool enable);
// The materials kept equal while the link toggle is on: a change of one sets the other two,
// the toggle turned on sets cut and fill to the surface's.
void DlgLinkMaterials(short dialID, short item, short surface, short cut, short fill, short toggle);

// --- The fill preview and the pen pairs --------------------------------------------------------

// Colour slots of a fill control: its fill pen, its background pen, its contour (2D) pen.
constexpr short kDlgSlotFill = 0;
constexpr short kDlgSlotBackground = 1;
constexpr short kDlgSlotContour = 2;
constexpr short kDlgNoSlot = -1;

// Shows pen `pen`'s colour in slot `slot` of fill control `item`: pen 0 is black, or white in the
// background slot; pen -1, and a pen the host does not give, leave the slot as it is.
void DlgSetFillColor(short dialID, short item, short slot, short pen);

// A pen number field beside its pen picker; `slot` is the fill preview slot it colours, if any.
struct DlgPenPair {
    short number;
    short picker;
    short slot = kDlgNoSlot;
};

// The pen pair rule. On a change message: the number field's value into the picker; a change of
// either refreshes the pair's slot of fill control `fill` from the number field. On a track
// message from a picker: its value into the number field, and the slot refreshed. Each returns
// whether `item` belongs to a pair.
bool DlgPenPairChange(short dialID, DlgPenPair const* pairs, size_t count, short fill, short item);
bool DlgPenPairTrack(short dialID, DlgPenPair const* pairs, size_t count, short fill, short item);
template <size_t N>
bool DlgPenPairChange(short dialID, DlgPenPair const (&pairs)[N], short fill, short item)
{
    return DlgPenPairChange(dialID, pairs, N, fill, item);
}
template <size_t N>
bool DlgPenPairTrack(short dialID, DlgPenPair const (&pairs)[N], short fill, short item)
{
    return DlgPenPairTrack(dialID, pairs, N, fill, item);
}

// One axis of a typed area: the bounds in items `minItem` and `maxItem` swapped into order and
// clamped to the shown bounds of the data (items `dataMin`, `dataMax`); `lo` and `hi` get them
// with `offset` added.
void DlgMendRange(short dialID, short minItem, short maxItem, short dataMin, short dataMax, double offset, double& lo,
                  double& hi);

// --- Pictures of the extended layouts ------------------------------------------------------------

// The banner image into `item`: the regional one when `regional`, the add-on's own otherwise.
void DlgSetBanner(short dialID, short item, bool regional);
// Draws the add-on's picture (the library picture "DlgImg.jpg") on a user item's update message.
void DlgDrawPicture(DGMessageData data);

// An extended layout on the shared dialog `Base` whose user item 3 shows the add-on's picture.
constexpr short kDlgPictureItem = 3;
template <class Base>
class DlgPictured : public Base {
public:
    using Base::Base;
    void MsgUpdate(short item, DGMessageData data)
    {
        if (item == kDlgPictureItem)
            DlgDrawPicture(data);
    }
};

// --- Running a layout --------------------------------------------------------------------------

namespace dlg_detail {
template <class T, class = void>
struct HasGetItems : std::false_type {};
template <class T>
struct HasGetItems<T, std::void_t<decltype(std::declval<T&>().GetItems())>> : std::true_type {};
template <class T, class = void>
struct HasMsgChange : std::false_type {};
template <class T>
struct HasMsgChange<T, std::void_t<decltype(std::declval<T&>().MsgChange(short()))>> : std::true_type {};
template <class T, class = void>
struct HasMsgTrack : std::false_type {};
template <class T>
struct HasMsgTrack<T, std::void_t<decltype(std::declval<T&>().MsgTrack(short()))>> : std::true_type {};
template <class T, class = void>
struct HasMsgUpdate : std::false_type {};
template <class T>
struct HasMsgUpdate<T, std::void_t<decltype(std::declval<T&>().MsgUpdate(short(), DGMessageData()))>>
    : std::true_type {};
}  // namespace dlg_detail

// Runs modal dialog `resID` on the object `dlg` with its callback (in guarded form); true only
// when it ended with OK. A dialog that could not open, or was aborted, ends with its switch
// flag clear, which the caller's loop takes as a cancel.
template <class Dlg>
bool DlgRunModal(Dlg& dlg, short resID, DGDialCallBack callback)
{
    const GSResModule own = ACAPI_GetOwnResModule();
    const short result = DGModalDialog(own, resID, own, callback, DGUserData(reinterpret_cast<std::intptr_t>(&dlg)));
    if constexpr (std::is_base_of_v<CDlgBase, Dlg>) {
        if (result == 0)
            dlg.switchFlag = false;
    }
    return result == kDlgItemOK;
}

// The dialog manager's messages as every dialog answers them. `Dlg` has `dialogId`, the
// client size `kWidth` x `kHeight`, `SetItems()` and `MsgClick(short)`; GetItems (run when OK
// closes), MsgChange, MsgTrack and MsgUpdate where it has them. A dialog's own callback, named
// after its class, passes its messages here.
template <class Dlg>
short DlgCallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    Dlg* dlg = reinterpret_cast<Dlg*>(static_cast<std::intptr_t>(userData));
    if (!dlg)
        return 0;
    switch (message) {
    case DG_MSG_INIT:
        dlg->dialogId = dialID;
        dlg->SetItems();
        DGSetDialogClientSize(dialID, Dlg::kWidth, Dlg::kHeight, 0, true);
        if constexpr (std::is_base_of_v<CDlgBase, Dlg>)
            dlg->SetPos();
        DGSetFocus(dialID, DG_NO_ITEM);
        return 0;
    case DG_MSG_CLOSE:
        if constexpr (dlg_detail::HasGetItems<Dlg>::value) {
            if (item == kDlgItemOK)
                dlg->GetItems();
        }
        dlg->dialogId = 0;
        return item;
    case DG_MSG_CLICK:
        return dlg->MsgClick(item);
    case DG_MSG_CHANGE:
        if constexpr (dlg_detail::HasMsgChange<Dlg>::value)
            dlg->MsgChange(item);
        return 0;
    case DG_MSG_TRACK:
        if constexpr (dlg_detail::HasMsgTrack<Dlg>::value)
            dlg->MsgTrack(item);
        return 0;
    case DG_MSG_UPDATE:
        if constexpr (dlg_detail::HasMsgUpdate<Dlg>::value)
            dlg->MsgUpdate(item, data);
        return 0;
    default:
        return 0;
    }
}

// The same for a compact layout, which answers no user-item update message.
template <class Dlg>
short DlgCompactCallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return message == DG_MSG_UPDATE ? 0 : DlgCallBack<Dlg>(message, dialID, item, userData, data);
}

// --- Standard clicks ---------------------------------------------------------------------------

// The layout switch: the client position kept, the switch flag set, and 2, which closes the
// dialog like Cancel. A dialog with a record reads its items into the working copy first.
short DlgSwitchClick(CDlgBase& dlg);
// Cancel: the switch flag cleared, and 2.
short DlgCancelClick(CDlgBase& dlg);
// OK: 1 when the layer chosen in `layerItem` may take elements (0: the dialog has no layer
// item), else 0, which keeps the dialog open after the layer check's alert.
short DlgOKClick(CDlgBase const& dlg, short layerItem);

// The clicks of a record dialog: switch, Cancel and OK; 0 for any other item.
template <class Dlg>
short DlgStdClick(Dlg& dlg, short item, short switchItem, short layerItem)
{
    if (item == switchItem) {
        dlg.ReadItems();
        return DlgSwitchClick(dlg);
    }
    if (item == kDlgItemCancel)
        return DlgCancelClick(dlg);
    if (item == kDlgItemOK)
        return DlgOKClick(dlg, layerItem);
    return 0;
}

// --- Record fields and changed flags ------------------------------------------------------------

// One field of a settings record, by its index in the settings store's accessors. The
// readers' settings hold their switches as bool.
template <class Record>
struct DlgField {
    short index;
    std::variant<short Record::*, QM_Long Record::*, double Record::*, QM_String Record::*, bool Record::*> member;
};

// Each record that a dialog pair edits lists its fields:
//     template <> struct DlgFields<PointData> {
//         static constexpr DlgField<PointData> list[] = {{0, &PointData::pen}, ...};
//     };
template <class Record>
struct DlgFields;

// Whether a value was changed: integers when unequal, reals from kDlgRealTolerance on, texts
// by exact comparison.
inline bool DlgDiffers(short a, short b) { return a != b; }
inline bool DlgDiffers(double a, double b) { return !(std::fabs(a - b) < kDlgRealTolerance); }
inline bool DlgDiffers(QM_Long a, QM_Long b) { return a != b; }
inline bool DlgDiffers(bool a, bool b) { return a != b; }
bool DlgDiffers(QM_String const& a, QM_String const& b);

// The field of `Record` with that index; null when it has none.
template <class Record>
DlgField<Record> const* DlgFindField(short index)
{
    for (auto const& f : DlgFields<Record>::list)
        if (f.index == index)
            return &f;
    return nullptr;
}

// Whether field `f` differs between the two records.
template <class Record>
bool DlgFieldDiffers(Record const& a, Record const& b, DlgField<Record> const& f)
{
    return std::visit([&](auto member) { return DlgDiffers(a.*member, b.*member); }, f.member);
}

// Field `f` of `from` into `to` when the two differ; true when they did.
template <class Record>
bool DlgCopyIfDiffers(Record& to, Record const& from, DlgField<Record> const& f)
{
    return std::visit(
        [&](auto member) {
            if (!DlgDiffers(to.*member, from.*member))
                return false;
            to.*member = from.*member;
            return true;
        },
        f.member);
}

// The fields of `from` whose flag is set, among `fields`, into `to`.
template <class Record, class Flags>
void DlgCopyFlagged(Record& to, Record const& from, Flags const& flags, std::initializer_list<short> fields)
{
    for (short k : fields)
        if (flags[k])
            if (auto const* f = DlgFindField<Record>(k))
                (void)DlgCopyIfDiffers(to, from, *f);
}

// --- Item tables ---------------------------------------------------------------------------------

// How an item shows its field.
enum class DlgKind : unsigned char {
    Length,    // a real in the record's unit
    Angle,     // radians in the record, degrees in the item
    Integer,
    Real,
    Check,     // a check box over a 0/1 field
    Pen,       // the item is the pen's number field; `picker` its pen control
    Material,
    Layer,
    LineType,
    Fill,
    Text,
    PenPicker,  // a pen in its pen control alone, its number field being a field of its own
};

// One item of a layout: item `item` shows field `field` of the record as `kind`.
struct DlgItem {
    short item;
    short field;
    DlgKind kind;
    short picker = 0;
};

// A layout's items.
struct DlgTable {
    DlgItem const* items = nullptr;
    size_t count = 0;

    constexpr DlgTable() = default;
    constexpr DlgTable(DlgItem const* list, size_t n) : items(list), count(n) {}
    template <size_t N>
    constexpr DlgTable(DlgItem const (&list)[N]) : items(list), count(N)
    {
    }
    DlgItem const* begin() const { return items; }
    DlgItem const* end() const { return items + count; }
};

// One value between an item and a field, by the field's type.
void DlgLoadItem(short dialID, DlgItem const& it, double value);
void DlgLoadItem(short dialID, DlgItem const& it, Int32 value);
void DlgLoadItem(short dialID, DlgItem const& it, QM_String const& value);
void DlgStoreItem(short dialID, DlgItem const& it, double& value);
void DlgStoreItem(short dialID, DlgItem const& it, short& value);
void DlgStoreItem(short dialID, DlgItem const& it, QM_Long& value);
void DlgStoreItem(short dialID, DlgItem const& it, QM_String& value);
void DlgStoreItem(short dialID, DlgItem const& it, bool& value);

namespace dlg_detail {
// A record's integer as an item holds it, wider ones clamped to the item's range.
template <class T>
Int32 ItemValue(T value)
{
    if constexpr (sizeof(T) > sizeof(Int32))
        return Int32(std::clamp<T>(value, std::numeric_limits<Int32>::min(), std::numeric_limits<Int32>::max()));
    else
        return Int32(value);
}
}  // namespace dlg_detail

// Every field of `record` that `items` list into its item.
template <class Record>
void DlgLoad(short dialID, DlgTable items, Record const& record)
{
    for (DlgItem const& it : items)
        if (auto const* f = DlgFindField<Record>(it.field))
            std::visit(
                [&](auto member) {
                    using T = std::decay_t<decltype(record.*member)>;
                    if constexpr (std::is_integral_v<T>)
                        DlgLoadItem(dialID, it, dlg_detail::ItemValue(record.*member));
                    else
                        DlgLoadItem(dialID, it, record.*member);
                },
                f->member);
}

// Every item that `items` list into its field of `record`.
template <class Record>
void DlgStore(short dialID, DlgTable items, Record& record)
{
    for (DlgItem const& it : items)
        if (auto const* f = DlgFindField<Record>(it.field))
            std::visit([&](auto member) { DlgStoreItem(dialID, it, record.*member); }, f->member);
}

// The pens of a table kept in step with their pickers: on a change message a number field's
// value into its picker, on a track message a picker's into its number field. Each returns
// whether `item` is one of the table's pens.
bool DlgPenChange(short dialID, DlgTable items, short item);
bool DlgPenTrack(short dialID, DlgTable items, short item);

// The head of a dialog that edits a settings record with `kFlagCount` field indexes.
template <class Record, short kFlagCount>
class CDlgRecord : public CDlgBase {
public:
    static constexpr short kFlags = kFlagCount;

    Record* record = nullptr;        // the caller's record; written only when OK closes
    bool changed[kFlagCount] = {};   // by field index: changed in this dialog
    Record work{};                   // the working copy

    // Field `index` of the caller's record set to `value` when it differs, with its flag;
    // an index the record does not have, or of another type, sets nothing.
    void SetStrIfChg(short index, QM_String const& text) { SetIfChg(index, text); }
    void SetShrtIfChg(short index, short value) { SetIfChg(index, value); }
    // `angle`: the value is in degrees.
    void SetDblIfChg(short index, double value, bool angle) { SetIfChg(index, angle ? value * kDlgDegToRad : value); }

protected:
    // The first steps of ShowDialog: the record kept, the flags cleared, the working copy made.
    void Begin(void* rec)
    {
        record = static_cast<Record*>(rec);
        std::fill(std::begin(changed), std::end(changed), false);
        work = *record;
    }
    // The fields a layout shows, from the working copy into the caller's record where they
    // differ, each with its flag; the others are left alone.
    void FillShown(std::initializer_list<short> shown)
    {
        for (short index : shown)
            if (index >= 0 && index < kFlagCount)
                if (auto const* f = DlgFindField<Record>(index); f && DlgCopyIfDiffers(*record, work, *f))
                    changed[index] = true;
    }

    // The same for the fields of a layout's table.
    void FillShown(DlgTable items)
    {
        for (DlgItem const& it : items)
            if (it.field >= 0 && it.field < kFlagCount)
                if (auto const* f = DlgFindField<Record>(it.field); f && DlgCopyIfDiffers(*record, work, *f))
                    changed[it.field] = true;
    }
    // The record into a layout's items, and the items into the working copy.
    void Load(DlgTable items) const { DlgLoad(dialogId, items, *record); }
    void Store(DlgTable items)
    {
        DlgStore(dialogId, items, work);
    }

private:
    template <class T>
    void SetIfChg(short index, T const& value)
    {
        if (index < 0 || index >= kFlagCount)
            return;
        auto const* f = DlgFindField<Record>(index);
        if (!f)
            return;
        if (auto const* member = std::get_if<T Record::*>(&f->member))
            if (DlgDiffers(record->**member, value)) {
                record->**member = value;
                changed[index] = true;
            }
    }
};

// --- The caller's loop -------------------------------------------------------------------------

// The switch loop of a pair: the compact layout first, then at each switch the other one, at
// the place where the closed one stood, as many times as the user switches. `open(compact)`
// shows a layout and returns its ShowDialog result; `carry(fromCompact)` runs at each switch
// before the other layout opens. True when a layout ended with OK; false on Cancel and when a
// dialog could not open.
template <class Open, class Carry>
bool DlgSwitchLoop(CDlgBase& compact, CDlgBase& extended, Open&& open, Carry&& carry)
{
    bool onCompact = true;
    for (;;) {
        CDlgBase& shown = onCompact ? compact : extended;
        CDlgBase& other = onCompact ? extended : compact;
        if (open(onCompact))
            return true;
        if (!shown.switchFlag)
            return false;
        carry(onCompact);
        other.posX = shown.posX;
        other.posY = shown.posY;
        onCompact = !onCompact;
    }
}

// After an exchange confirmed on `record`: flag k is set for every field that differs from
// `original`; a field that does not keeps its original value exactly.
template <class Record, short N>
void DlgFlagChanges(Record const& original, Record& record, bool (&flags)[N])
{
    for (short k = 0; k < N; ++k) {
        flags[k] = false;
        auto const* f = DlgFindField<Record>(k);
        if (!f)
            continue;
        flags[k] = DlgFieldDiffers(original, record, *f);
        if (!flags[k])
            std::visit([&](auto member) { record.*member = original.*member; }, f->member);
    }
}

// The settings exchange of a pair on `record`, `args` passed to both layouts at each opening.
// True on OK: `record` holds the user's values, and `flags` marks every field that differs
// from the record as it was when the exchange began, so a change made in the layout the user
// left stays marked. On cancel `record` is as it was.
template <class Compact, class Extended, class Record, short N, class... Args>
bool DlgExchange(Compact& compact, Extended& extended, Record& record, bool (&flags)[N], Args const&... args)
{
    static_assert(Compact::kFlags == N && Extended::kFlags == N, "one flag per field index");
    const Record original = record;
    const bool confirmed = DlgSwitchLoop(
        compact, extended,
        [&](bool onCompact) {
            return onCompact ? compact.ShowDialog(&record, args...) : extended.ShowDialog(&record, args...);
        },
        [&](bool fromCompact) { record = fromCompact ? compact.work : extended.work; });
    if (!confirmed) {
        record = original;
        return false;
    }
    DlgFlagChanges(original, record, flags);
    return true;
}
