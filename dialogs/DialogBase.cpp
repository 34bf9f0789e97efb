// What every settings dialog runs on: position, texts, header and the standard clicks.
#include "DialogBase.h"
#include "DialogCells.h"

#include "Main.h"
#include "QM_Dialogs.h"
#include "QM_AC_Attributes.h"
#include "QM_Image.h"
#include "QM_Language.h"
#include "QM_LibPart.h"
#include "QM_StringUnits.h"

#include "API/Attributes.h"
#include "API/UserInterface.h"

#include <algorithm>
#include <cstring>
#include <string>

short gDlgCmd = 1;

namespace {

constexpr QM_Long kCreationText = 18;
constexpr QM_Long kEditingText = 19;
constexpr QM_Long kEntitiesText = 20;

constexpr short kBannerRegional = 32524;
constexpr short kBannerDefault = 32501;
constexpr const char* kDialogPicture = "DlgImg.jpg";

}  // namespace

void CDlgBase::SetPos()
{
    if (posX != 0 || posY != 0)
        DGSetDialogClientPosition(dialogId, 1, posX, posY);
}

GS::UniString DlgText(short list, QM_Long index)
{
    return QM_ToUniString(QM_Resource_GetString(short(list + gQM_Language), index, true));
}

void DlgSetStdTexts(short dialID, QM_Long titleIndex)
{
    DGSetDialogTitle(dialID, DlgText(kDlgTitleStrings, titleIndex));
    DlgSetButtonTexts(dialID);
}

void DlgSetTexts(short dialID, std::initializer_list<DlgItemText> texts)
{
    for (DlgItemText const& t : texts)
        DGSetItemText(dialID, t.item, DlgText(t.list, t.index));
}

void DlgSetButtonTexts(short dialID)
{
    DGSetItemText(dialID, kDlgItemOK, QM_ToUniString(QM_FrameworkString(kQM_Text_OK)));
    DGSetItemText(dialID, kDlgItemCancel, QM_ToUniString(QM_FrameworkString(kQM_Text_Cancel)));
}

GS::UniString DlgHeaderText()
{
    if (gDlgCmd == 1)
        return GS::UniString("Default");  // the same in every language
    if (gDlgCmd == 2)
        return DlgText(kDlgHeaderStrings, kCreationText);
    GS::UniString text = DlgText(kDlgHeaderStrings, kEditingText);
    text += GS::UniString(std::to_string(gMain.editCount).c_str());
    text += DlgText(kDlgHeaderStrings, kEntitiesText);
    return text;
}

bool DlgDiffers(QM_String const& a, QM_String const& b) { return QM_String::Compare(a, 0, b, 0, 0) != 0; }

short DlgSwitchClick(CDlgBase& dlg)
{
    DGGetDialogClientPosition(dlg.dialogId, 0, 1, &dlg.posX, &dlg.posY);
    dlg.switchFlag = true;
    return kDlgItemCancel;
}

short DlgCancelClick(CDlgBase& dlg)
{
    dlg.switchFlag = false;
    return kDlgItemCancel;
}

short DlgOKClick(CDlgBase const& dlg, short layerItem)
{
    if (layerItem == 0)
        return kDlgItemOK;
    return QM_Attribute::CheckLayer(short(DGGetItemValLong(dlg.dialogId, layerItem))) ? kDlgItemOK : 0;
}

void DlgSetBanner(short dialID, short item, bool regional)
{
    DGSetItemImage(dialID, item, ACAPI_GetOwnResModule(), regional ? kBannerRegional : kBannerDefault);
}

void DlgSetAngle(short dialID, short item, double radians) { DGSetItemValDouble(dialID, item, radians * kDlgRadToDeg); }
double DlgAngle(short dialID, short item) { return DGGetItemValDouble(dialID, item) * kDlgDegToRad; }

void DlgSetPen(short dialID, short number, short control, short pen)
{
    DGSetItemValLong(dialID, number, pen);
    DGSetItemValLong(dialID, control, pen);
}

void DlgLoadItem(short dialID, DlgItem const& it, double value)
{
    if (it.kind == DlgKind::Angle)
        DlgSetAngle(dialID, it.item, value);
    else
        DGSetItemValDouble(dialID, it.item, value);
}

void DlgLoadItem(short dialID, DlgItem const& it, Int32 value)
{
    if (it.kind == DlgKind::Check)
        DGSetCheckBoxState(dialID, it.item, value != 0);
    else if (it.kind == DlgKind::Pen)
        DlgSetPen(dialID, it.item, it.picker, short(value));
    else
        DGSetItemValLong(dialID, it.item, value);
}

void DlgLoadItem(short dialID, DlgItem const& it, QM_String const& value)
{
    DGSetItemText(dialID, it.item, QM_ToUniString(value));
}

void DlgStoreItem(short dialID, DlgItem const& it, double& value)
{
    value = it.kind == DlgKind::Angle ? DlgAngle(dialID, it.item) : DGGetItemValDouble(dialID, it.item);
}

void DlgStoreItem(short dialID, DlgItem const& it, short& value)
{
    value = it.kind == DlgKind::Check ? short(DGGetCheckBoxState(dialID, it.item) ? 1 : 0) : DlgValShort(dialID, it.item);
}

void DlgStoreItem(short dialID, DlgItem const& it, QM_Long& value)
{
    value = it.kind == DlgKind::Check ? QM_Long(DGGetCheckBoxState(dialID, it.item) ? 1 : 0)
                                      : QM_Long(DGGetItemValLong(dialID, it.item));
}

void DlgStoreItem(short dialID, DlgItem const& it, QM_String& value) { value = QM_Dialog::GetText(dialID, it.item); }

void DlgStoreItem(short dialID, DlgItem const& it, bool& value)
{
    value = it.kind == DlgKind::Check ? DGGetCheckBoxState(dialID, it.item) : DGGetItemValLong(dialID, it.item) != 0;
}

namespace {

// A pen of the table whose number field (or, `fromPicker`, picker) is `item` copied into its
// other half.
bool PenFollows(short dialID, DlgTable items, short item, bool fromPicker)
{
    for (DlgItem const& it : items) {
        if (it.kind != DlgKind::Pen || (fromPicker ? it.picker : it.item) != item)
            continue;
        DGSetItemValLong(dialID, fromPicker ? it.item : it.picker, DGGetItemValLong(dialID, item));
        return true;
    }
    return false;
}

}  // namespace

bool DlgPenChange(short dialID, DlgTable items, short item) { return PenFollows(dialID, items, item, false); }
bool DlgPenTrack(short dialID, DlgTable items, short item) { return PenFollows(dialID, items, item, true); }

void DlgEnableAll(short dialID, std::initializer_list<short> items, bool enable)
{
    for (short item : items)
        DGSetItemEnable(dialID, item, enable);
}

namespace {

UInt8 ColorByte(double component)
{
    const double c = std::clamp(component, 0.0, 1.0);
    return UInt8(UInt32(c * 65535.0) >> 8);
}

void RefreshSlot(short dialID, DlgPenPair const& pair, short fill)
{
    if (pair.slot == kDlgNoSlot)
        return;
    DlgSetFillColor(dialID, fill, pair.slot, DlgValShort(dialID, pair.number));
    DGRedrawItem(dialID, fill);
}

}  // namespace

void DlgSetFillColor(short dialID, short item, short slot, short pen)
{
    if (pen == -1)
        return;
    if (pen == 0) {
        const UInt8 v = slot == kDlgSlotBackground ? 255 : 0;
        UC257SetColor(dialID, item, slot, v, v, v);
        return;
    }
    API_Attribute attr{};
    attr.header.typeID = API_PenID;
    attr.header.index = pen;
    if (ACAPI_Attribute_Get(&attr) != NoError)
        return;
    UC257SetColor(dialID, item, slot, ColorByte(attr.pen.rgb.f_red), ColorByte(attr.pen.rgb.f_green),
                  ColorByte(attr.pen.rgb.f_blue));
}

bool DlgPenPairChange(short dialID, DlgPenPair const* pairs, size_t count, short fill, short item)
{
    for (size_t k = 0; k < count; ++k) {
        DlgPenPair const& p = pairs[k];
        if (item == p.number)
            DGSetItemValLong(dialID, p.picker, DGGetItemValLong(dialID, p.number));
        if (item == p.number || item == p.picker) {
            RefreshSlot(dialID, p, fill);
            return true;
        }
    }
    return false;
}

bool DlgPenPairTrack(short dialID, DlgPenPair const* pairs, size_t count, short fill, short item)
{
    for (size_t k = 0; k < count; ++k) {
        DlgPenPair const& p = pairs[k];
        if (item == p.picker) {
            DGSetItemValLong(dialID, p.number, DGGetItemValLong(dialID, p.picker));
            RefreshSlot(dialID, p, fill);
            return true;
        }
    }
    return false;
}

void DlgMendRange(short dialID, short minItem, short maxItem, short dataMin, short dataMax, double offset, double& lo,
                  double& hi)
{
    const double a = DGGetItemValDouble(dialID, minItem);
    const double b = DGGetItemValDouble(dialID, maxItem);
    const double low = DGGetItemValDouble(dialID, dataMin);
    const double high = DGGetItemValDouble(dialID, dataMax);
    if (a > b) {
        DGSetItemValDouble(dialID, minItem, b);
        DGSetItemValDouble(dialID, maxItem, a);
    }
    if (low > std::min(a, b))
        DGSetItemValDouble(dialID, minItem, low);
    if (std::max(a, b) > high)
        DGSetItemValDouble(dialID, maxItem, high);
    lo = DGGetItemValDouble(dialID, minItem) + offset;
    hi = DGGetItemValDouble(dialID, maxItem) + offset;
}

void DlgLinkMaterials(short dialID, short item, short surface, short cut, short fill, short toggle)
{
    if (item == toggle) {
        if (DGGetItemValLong(dialID, toggle) == 1)
            for (short other : {cut, fill})
                DGSetItemValLong(dialID, other, DGGetItemValLong(dialID, surface));
        return;
    }
    if ((item != surface && item != cut && item != fill) || DGGetItemValLong(dialID, toggle) != 1)
        return;
    const Int32 value = DGGetItemValLong(dialID, item);
    for (short other : {surface, cut, fill})
        if (other != item)
            DGSetItemValLong(dialID, other, value);
}

void DlgDrawPicture(DGMessageData data)
{
    const QM_Long picture = QM_LibPart::Index(kDialogPicture, APILib_PictureID);
    (void)QM_Image::DlgPreview(reinterpret_cast<DGUserUpdateData*>(data), picture, true);
}

void DlgBindControl(short dialID, short item, Int32 kind)
{
    API_UCCallBackType ucb{kind, dialID, item};
    (void)ACAPI_Interface_SetUserControlCallBack(&ucb);
}

QM_Rect DlgCentred(DGListUpdateData const& cell, short w, short h)
{
    QM_Rect r;
    r.left = short((cell.width - w) / 2);
    r.top = short((cell.height - h) / 2);
    r.right = short(r.left + w);
    r.bottom = short(r.top + h);
    return r;
}

bool DlgReadAttribute(API_AttrTypeID type, short index, API_Attribute& attribute)
{
    std::memset(&attribute, 0, sizeof attribute);
    attribute.header.typeID = type;
    attribute.header.index = index;
    return index > 0 && ACAPI_Attribute_Get(&attribute) == NoError;
}

void DlgDrawAttributeCell(DGListUpdateData& cell, API_AttrTypeID type, short index, short w, short h)
{
    API_Attribute attribute;
    if (!DlgReadAttribute(type, index, attribute))
        return;
    QM_Rect r = DlgCentred(cell, w, h);
    QM_Attribute::DlgPreview(cell, attribute, &r);
}
