// The survey-point and constraint settings pairs and the point-input palette.
#include "DialogsPoints.h"

#include "EntryPoints.h"
#include "Main.h"
#include "QM_AC_Attributes.h"
#include "QM_Dialogs.h"
#include "QM_Image.h"
#include "QM_Language.h"
#include "QM_LibPart.h"
#include "QM_StringUnits.h"

#include "API/Input.h"

#include <string>

// Runs the modal settings dialogs for survey points and constraint lines, each in a compact and an
// extended layout, and the modeless palette for point input. The modal layouts share one template
// class that finds its items through a placement table: ShowDialog begins with the caller's
// record, SetItems shows it, and GetItems reads the items into `work`. The palette has no working
// copy and moves values straight between its items and gMain.pointData, with its dialogId telling
// whether it is open. Both ways pass the point number through UpdatePointCodeNum, which pads,
// filters and parses it.
PointsPlt gPointsPlt;

namespace {

constexpr QM_Long kPointTitle = 3;
constexpr QM_Long kConstraintTitle = 9;
constexpr QM_Long kCodeText = 24;
constexpr QM_Long kZeroText = 47;
constexpr QM_Long kCommentText = 210;
constexpr QM_Long kDoneText = 232;
constexpr QM_Long kForceTriangulationText = 1;

// This is an item number, while the two constants after it are field indices in
// DlgFields<PointData>; the equal value 3 does not link them.
constexpr short kPictureItem = 3;
constexpr short kPointCodeField = 2;
constexpr short kPointNumberField = 3;

using K = DlgKind;

// The code and the number move through the point-number rule.
constexpr DlgItem kCompactPointItems[] = {
    {8, 5, K::Length}, {16, 0, K::Pen, 17}, {19, 1, K::Layer}, {13, 4, K::Text}};
// A row holds the item, its field index in DlgFields<PointData>, the kind and, for a pen, the
// picker beside the number item. Thus {9, 5, K::Length} ties item 9 to z. Code and number, fields
// 2 and 3, are absent on purpose and need their own calls wherever the table is loaded, stored or
// filled.
constexpr DlgItem kExtendedPointItems[] = {
    {9, 5, K::Length}, {17, 0, K::Pen, 18}, {20, 1, K::Layer}, {14, 4, K::Text}};
// The values are positional and nearly all plain shorts, so two swapped entries still compile.
// Here 7 is the zero text, 10 the code, 11 the number and 20 the layout switch. The picker 17 and
// the layer 19 also stand in the item table and must agree with it.
constexpr PointDlgItems kCompactPoint{32555, 7, 9, 10, 11, 12, 17, 19, 20, kCompactPointItems};
constexpr PointDlgItems kExtendedPoint{32508, 8, 10, 11, 12, 13, 18, 20, 21, kExtendedPointItems};
constexpr short kExtendedPointBanner = 5;

constexpr DlgItem kCompactConstraintItems[] = {{9, 0, K::Pen, 10}, {7, 1, K::LineType}, {14, 2, K::Layer}};
constexpr DlgItem kExtendedConstraintItems[] = {{8, 0, K::Pen, 9}, {6, 1, K::LineType}, {11, 2, K::Layer}};
// The order follows ConstraintDlgItems: dialog, line type, pen picker, layer, switch. The picker
// and not the pen number item belongs here, so 10 and not 9.
constexpr ConstraintDlgItems kCompactConstraint{32545, 7, 10, 14, 15, kCompactConstraintItems};
constexpr ConstraintDlgItems kExtendedConstraint{32509, 6, 9, 11, 12, kExtendedConstraintItems};
constexpr short kCompactConstraintText = 6;
constexpr short kExtendedConstraintBanner = 4;

void SetBanner(short dialID, short item)
{
    DlgSetBanner(dialID, item, gIsACAustrian);
}

// Copies the picker's pen into the number field while the user is still choosing.
// PointsPlt::GetItems reads the pen from the number field alone, so without this a picked pen
// would be lost.
void PenTrack(short dialID, short penControl, short penValue, short item)
{
    if (item == penControl)
        DGSetItemValLong(dialID, penValue, DGGetItemValLong(dialID, penControl));
}

// Accepts only the ten ASCII digits, because mode 2 below computes a digit's value as its distance
// from '0'.
bool IsDigit(GS::UniChar c) { return c >= '0' && c <= '9'; }

GS::UniString FirstUnits(GS::UniString const& text, int n)
{
    return text.GetLength() > GS::USize(n) ? GS::UniString(text.ToUStr(), GS::USize(n)) : text;
}

}  // namespace

// --- The point number ---

void UpdatePointCodeNum(short dialID, short numberItem, short codeItem, short mode, PointData& data)
{
    // Mode 1 uses neither the code item nor `data`, and mode 0 ignores the code item, so callers
    // pass 0 for it there.
    switch (mode) {
    case 0: {
        std::string digits = std::to_string(data.number);
        // Pads on the left only: 42 shows as "00042", while 123456 is already longer than five
        // digits and is shown whole.
        if (digits.size() < std::size_t(kPointNumberDigits))
            digits.insert(0, std::size_t(kPointNumberDigits) - digits.size(), '0');
        DGSetItemText(dialID, numberItem, GS::UniString(digits.c_str()));
        return;
    }
    case 1: {
        GS::UniString text = FirstUnits(DGGetItemText(dialID, numberItem), kPointNumberDigits);
        bool replaced = false;
        // The index is unsigned, so it is tested before it is decremented; an empty text skips the
        // loop. Each non-digit becomes '0' in its place: "12a4" turns into "1204".
        for (GS::USize i = text.GetLength(); i-- > 0;)
            if (!IsDigit(text[i])) {
                text[i] = '0';
                replaced = true;
            }
        // The field is rewritten only when a character was replaced, so correct typing is left
        // alone. An overlong but purely numeric text therefore stays visible, although only its
        // first five digits are read back.
        if (replaced)
            DGSetItemText(dialID, numberItem, text);
        return;
    }
    case 2: {
        const GS::UniString code = FirstUnits(DGGetItemText(dialID, codeItem), kPointCodeMax);
        const GS::UniString text = FirstUnits(DGGetItemText(dialID, numberItem), kPointNumberDigits);
        QM_Long number = 0, weight = 1;
        // Sums from the last digit upwards: "00042" gives 2 * 1 + 4 * 10 = 42, and an empty field
        // gives 0. There is no digit test here; the loop relies on mode 1 having run at each
        // change of the field.
        for (GS::USize i = text.GetLength(); i-- > 0;) {
            number += (QM_Long(text[i]) - QM_Long('0')) * weight;
            weight *= 10;
        }
        data.number = number;
        data.code = QM_FromUniString(code);
        return;
    }
    default:
        return;
    }
}

// --- Both pairs ---

template <class Record, short kFlagCount, class Items>
bool PointDlgPair<Record, kFlagCount, Items>::ShowDialog(void* rec)
{
    // A null record opens no dialog and returns false.
    if (!rec)
        return false;
    this->Begin(rec);
    return DlgRunModal(*this, at_.dialog, callback_);
}

template <class Record, short kFlagCount, class Items>
void PointDlgPair<Record, kFlagCount, Items>::ReadItems()
{
    this->Store(at_.items);
}

template <class Record, short kFlagCount, class Items>
void PointDlgPair<Record, kFlagCount, Items>::GetItems()
{
    // Calls the pair's own ReadItems first, so that `work` holds the current items before
    // FillShown goes over the same table. The point pair replaces this method because its table
    // lacks two fields.
    ReadItems();
    this->FillShown(at_.items);
}

template <class Record, short kFlagCount, class Items>
short PointDlgPair<Record, kFlagCount, Items>::MsgClick(short item)
{
    return DlgStdClick(*this, item, at_.layoutSwitch, at_.layer);
}

template <class Record, short kFlagCount, class Items>
void PointDlgPair<Record, kFlagCount, Items>::MsgChange(short item)
{
    (void)DlgPenChange(this->dialogId, at_.items, item);
}

template <class Record, short kFlagCount, class Items>
void PointDlgPair<Record, kFlagCount, Items>::MsgTrack(short item)
{
    (void)DlgPenTrack(this->dialogId, at_.items, item);
}

// --- Point layouts ---

template <>
void PointDlgValues::ShowRecord()
{
    const short d = dialogId;
    DlgSetStdTexts(d, kPointTitle);
    DlgSetTexts(d, {{at_.zero, kDlgTextStrings, kZeroText},
                    {at_.codeText, kDlgTextStrings, kCodeText},
                    {at_.commentText, kDlgTextStrings, kCommentText}});
    // The controls get their type before Load puts values into them; every layout here keeps that
    // order.
    DlgBindControl(d, at_.penControl, APIUserControlType_Pen);
    DlgBindControl(d, at_.layer, APIUserControlType_Layer);
    Load(at_.items);
    // Code and number are not in the table, so Load does not reach them.
    DGSetItemText(d, at_.code, QM_ToUniString(record->code));
    UpdatePointCodeNum(d, at_.number, 0, 0, *record);
}

// The code and the number go through the point-number rule.
template <>
void PointDlgValues::ReadItems()
{
    Store(at_.items);
    // Runs on `work` and not on the caller's record, just as Store does for the table's items.
    UpdatePointCodeNum(dialogId, at_.number, at_.code, 2, work);
}

template <>
void PointDlgValues::GetItems()
{
    ReadItems();
    FillShown(at_.items);
    // The table covers fields 0, 1, 4 and 5; these two complete the six of kPointFlags.
    FillShown({kPointCodeField, kPointNumberField});
}

template <>
void PointDlgValues::MsgChange(short item)
{
    // Mode 1 changes only the item's text, so `work` is passed merely to satisfy the signature and
    // gets the number later, in ReadItems.
    if (item == at_.number)
        UpdatePointCodeNum(dialogId, at_.number, 0, 1, work);
    else
        (void)DlgPenChange(dialogId, at_.items, item);
}

// The base keeps a reference to the placement, not a copy, so it must be a constant with static
// lifetime such as kCompactPoint.
CPtDlg::CPtDlg() : PointDlgLayout(kCompactPoint, QM_GuardDialog<CPtDlg_CallBack>) {}

DlgTable CPtDlg::Items() { return kCompactPointItems; }

void CPtDlg::SetItems()
{
    DGSetItemText(dialogId, kDlgItemHeader, DlgHeaderText());
    ShowRecord();
}

short CPtDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<CPtDlg>(message, dialID, item, userData, data);
}

PointDlg::PointDlg() : PointDlgLayout(kExtendedPoint, QM_GuardDialog<PointDlg_CallBack>) {}

DlgTable PointDlg::Items() { return kExtendedPointItems; }

void PointDlg::SetItems()
{
    SetBanner(dialogId, kExtendedPointBanner);
    ShowRecord();
}

void PointDlg::MsgUpdate(short item, DGMessageData data)
{
    if (item != kPictureItem)
        return;
    DlgDrawPicture(data);
}

short PointDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<PointDlg>(message, dialID, item, userData, data);
}

// --- Constraint layouts ---

template <>
void ConstraintDlgValues::ShowRecord()
{
    DlgSetStdTexts(dialogId, kConstraintTitle);
    DlgBindControl(dialogId, at_.lineType, APIUserControlType_LineWithSymbol);
    DlgBindControl(dialogId, at_.penControl, APIUserControlType_Pen);
    DlgBindControl(dialogId, at_.layer, APIUserControlType_Layer);
    Load(at_.items);
}

// The member templates are defined in this source file, so other sources can link to them only
// through these instantiations. They must stay below the definitions, since an explicit
// instantiation covers just the members defined before it.
template class PointDlgPair<PointData, kPointFlags, PointDlgItems>;
template class PointDlgPair<ConstraintData, kConstraintFlags, ConstraintDlgItems>;

CConstrDlg::CConstrDlg() : PointDlgLayout(kCompactConstraint, QM_GuardDialog<CConstrDlg_CallBack>) {}

DlgTable CConstrDlg::Items() { return kCompactConstraintItems; }

void CConstrDlg::SetItems()
{
    DGSetItemText(dialogId, kDlgItemHeader, DlgHeaderText());
    DGSetItemText(dialogId, kCompactConstraintText, DlgText(kDlgHeaderStrings, kForceTriangulationText));
    ShowRecord();
}

short CConstrDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<CConstrDlg>(message, dialID, item, userData, data);
}

ConstraintDlg::ConstraintDlg() : PointDlgLayout(kExtendedConstraint, QM_GuardDialog<ConstraintDlg_CallBack>) {}

DlgTable ConstraintDlg::Items() { return kExtendedConstraintItems; }

void ConstraintDlg::SetItems()
{
    SetBanner(dialogId, kExtendedConstraintBanner);
    ShowRecord();
}

short ConstraintDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<ConstraintDlg>(message, dialID, item, userData, data);
}

// --- The point-input palette ---

namespace {

constexpr short kPaletteDialog = 32410;
constexpr short kPaletteWidth = 430;
constexpr short kPaletteHeight = 100;
// Counts items 1 to 14 for the help loop in Update, including the numbers that PaletteItem leaves
// out.
constexpr short kPaletteItems = 14;
enum PaletteItem : short {
    kPltCodeText = 1,
    kPltCode = 2,
    kPltNumber = 3,
    kPltZero = 5,
    kPltHeight = 6,
    kPltLayer = 8,
    kPltPenValue = 10,
    kPltPenControl = 11,
    kPltDone = 12,
    kPltCommentText = 13,
    kPltComment = 14,
};

void ClosedState(PointsPlt& plt)
{
    plt.dialogId = 0;
    plt.enableFlags = 0;
    plt.layer = 1;
}

}  // namespace

void PointsPlt_Init() { ClosedState(gPointsPlt); }

void PointsPlt::Open(unsigned int flags)
{
    // Stored before the palette is created, because the DG_MSG_INIT handler registers the window
    // with these flags while DGModelessInit is still running.
    enableFlags = Int32(flags);
    // A remembered id is not enough: if the host no longer has that dialog open, a new one is
    // created.
    if (dialogId != 0 && DGIsDialogOpen(dialogId)) {
        Update();
        return;
    }
    const GSResModule own = ACAPI_GetOwnResModule();
    // The object's address travels as user data and is cast back in the callback, so the object
    // must outlive the palette; the global gPointsPlt does.
    dialogId = DGModelessInit(own, kPaletteDialog, own, QM_GuardDialog<PointsPlt_CallBack>,
                              DGUserData(reinterpret_cast<std::intptr_t>(this)), 1);
    if (dialogId != 0)
        Update();
}

void PointsPlt::SetStrs()
{
    DGSetItemText(dialogId, kPltCodeText, DlgText(kDlgTextStrings, kCodeText));
    DGSetItemText(dialogId, kPltZero, DlgText(kDlgTextStrings, kZeroText));
    DGSetItemText(dialogId, kPltDone, DlgText(kDlgTextStrings, kDoneText));
    DGSetItemText(dialogId, kPltCommentText, DlgText(kDlgTextStrings, kCommentText));
}

void PointsPlt::SetItems()
{
    PointData& rec = gMain.pointData;
    // Starts the last accepted layer from the record, so a refused first choice has something to
    // fall back to.
    layer = rec.layer;
    DlgBindControl(dialogId, kPltPenControl, APIUserControlType_Pen);
    DlgBindControl(dialogId, kPltLayer, APIUserControlType_Layer);
    DGSetItemValDouble(dialogId, kPltHeight, rec.z);
    DGSetItemText(dialogId, kPltCode, QM_ToUniString(rec.code));
    DGSetItemValLong(dialogId, kPltPenValue, rec.pen);
    DGSetItemValLong(dialogId, kPltPenControl, rec.pen);
    DGSetItemValLong(dialogId, kPltLayer, layer);
    DGSetItemText(dialogId, kPltComment, QM_ToUniString(rec.comment));
    UpdatePointCodeNum(dialogId, kPltNumber, 0, 0, rec);
    DGSetFocus(dialogId, kPltHeight);
}

void PointsPlt::GetItems()
{
    // Without its palette the input goes on with the settings as they are.
    if (dialogId == 0)
        return;
    PointData& rec = gMain.pointData;
    rec.z = DGGetItemValDouble(dialogId, kPltHeight);
    UpdatePointCodeNum(dialogId, kPltNumber, kPltCode, 2, rec);
    // The layer the control last accepted, which is the one it shows.
    rec.layer = layer;
    // The number field is the source here; MsgTrack keeps it equal to the picker.
    rec.pen = short(DGGetItemValLong(dialogId, kPltPenValue));
    rec.comment = QM_Dialog::GetText(dialogId, kPltComment);
}

void PointsPlt::Update()
{
    if (dialogId == 0)
        return;
    for (short item = 1; item <= kPaletteItems; ++item)
        DGSetItemHelpIndex(dialogId, item, short(gQM_Language + 1));
}

void PointsPlt::Close()
{
    // Closing sends DG_MSG_CLOSE, whose handler reads the items and resets the state, so dialogId
    // must not be cleared beforehand and is normally 0 again afterwards.
    if (dialogId != 0)
        DGModelessClose(dialogId);
    // A palette the host kept open stays known, so that the next input takes it up again.
    if (dialogId == 0 || !DGIsDialogOpen(dialogId))
        ClosedState(*this);
}

void PointsPlt::MsgChange(short item)
{
    switch (item) {
    case kPltNumber:
        UpdatePointCodeNum(dialogId, kPltNumber, 0, 1, gMain.pointData);
        return;
    case kPltLayer: {
        const short chosen = short(DGGetItemValLong(dialogId, kPltLayer));
        // An accepted layer goes into the point record at once, unlike the other settings, which
        // wait for GetItems. A refused one changes nothing, and the control is set back: with
        // layer 3 accepted and 7 refused it shows 3 again.
        if (QM_Attribute::CheckLayer(chosen)) {
            layer = chosen;
            gMain.pointData.layer = chosen;
        }
        DGSetItemValLong(dialogId, kPltLayer, layer);
        return;
    }
    case kPltPenValue:
        DGSetItemValLong(dialogId, kPltPenControl, DGGetItemValLong(dialogId, kPltPenValue));
        return;
    default:
        return;
    }
}

void PointsPlt::MsgTrack(short item) { PenTrack(dialogId, kPltPenControl, kPltPenValue, item); }

short PointsPlt_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData)
{
    PointsPlt* plt = reinterpret_cast<PointsPlt*>(static_cast<std::intptr_t>(userData));
    if (!plt)
        return 0;
    switch (message) {
    case DG_MSG_INIT:
        (void)ACAPI_RegisterModelessWindow(dialID, QM_GuardPalette<PointsPlt_Control_CallBack>,
                                           UInt32(plt->enableFlags), GS::Guid());
        // Set here because DGModelessInit has not yet returned the id, while SetStrs and SetItems
        // already need it.
        plt->dialogId = dialID;
        DGSetDialogClientSize(dialID, kPaletteWidth, kPaletteHeight, 0, true);
        plt->SetStrs();
        plt->SetItems();
        return 0;
    case DG_MSG_CLOSE:
        // Every way of closing keeps what the palette shows as the next point's settings.
        plt->GetItems();
        plt->Update();
        (void)ACAPI_UnregisterModelessWindow(dialID);
        // Comes last, since GetItems and Update do nothing once dialogId is 0.
        ClosedState(*plt);
        return 0;
    case DG_MSG_CLICK:
        // Returning the close box item lets the dialog close, which leads to DG_MSG_CLOSE. The
        // done button instead cancels the running input and returns 0, so the click itself leaves
        // the palette open.
        if (item == DG_CLOSEBOX)
            return DG_CLOSEBOX;
        if (item == kPltDone)
            (void)ACAPI_Interface_CancelInput();
        return 0;
    case DG_MSG_CHANGE:
        plt->MsgChange(item);
        return 0;
    case DG_MSG_TRACK:
        plt->MsgTrack(item);
        return 0;
    default:
        return 0;
    }
}

int PointsPlt_Control_CallBack(Int32 referenceID, API_PaletteMessageID messageID, Int64)
{
    // The test for 0 keeps a closed palette from matching a reference of 0. Closing through
    // DGModelessClose sends the host's request through the same DG_MSG_CLOSE handler, so the
    // settings are kept.
    if (messageID == APIPalMsg_ClosePalette && gPointsPlt.dialogId != 0 && referenceID == gPointsPlt.dialogId)
        DGModelessClose(gPointsPlt.dialogId);
    return 0;
}
