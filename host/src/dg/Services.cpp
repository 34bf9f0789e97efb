// Alerts, the colour picker, number texts, palettes, attribute pickers, menu items, the
// process window, and the answers of file and host settings dialogs.
#include "Services.h"

#include "API/HostErrors.h"
#include "Session.h"
#include "res/ResourceStore.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <string>

using namespace kvhost;
using namespace kvhost::dg;

// Returns the number that script::TakeAlert gives, without comparing it with the button count. A
// refused alert returns 0 before anything is recorded. Captions "Yes", "" and "Cancel" count as
// three buttons, because the last caption given decides.
short DGAlert(short kind, const GS::UniString& title, const GS::UniString& largeText, const GS::UniString& smallText,
              const GS::UniString& button1, const GS::UniString& button2, const GS::UniString& button3)
{
    if (Refused("DGAlert"))
        return 0;
    // Buttons are counted up to the last caption given; none given is one "OK".
    int buttons = !button3.IsEmpty() ? 3 : !button2.IsEmpty() ? 2 : 1;
    // Recorded before the script is asked, so the log shows the question first and the pressed
    // button after it.
    Record("DGAlert", "kind " + std::to_string(kind) + " \"" + Utf8(largeText) + "\" \"" + Utf8(smallText) + "\" [" +
                          Utf8(button1) + "|" + Utf8(button2) + "|" + Utf8(button3) + "]");
    const short pressed = script::TakeAlert(kind, title, largeText, smallText, buttons);
    Record("DGAlert", "button " + std::to_string(pressed));
    return pressed;
}

// The three pointers carry the starting colour in and the chosen colour out. They are written only
// when the script gives an answer; after a refusal, a null pointer or no answer the result is 0
// and the caller's colour is unchanged.
short DGGetColor(const GS::UniString& title, UInt16* red, UInt16* green, UInt16* blue)
{
    if (Refused("DGGetColor") || !red || !green || !blue)
        return 0;
    Record("DGGetColor", "from " + std::to_string(*red) + " " + std::to_string(*green) + " " + std::to_string(*blue));
    auto answer = script::TakeColor(title, *red, *green, *blue);
    if (!answer)
        return 0;
    *red = (*answer)[0];
    *green = (*answer)[1];
    *blue = (*answer)[2];
    return 1;
}

// --- Numbers ------------------------------------------------------------------------------

namespace {

GS::UniString Fixed(double v, int decimals, char separator, const char* suffix = "")
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 12)
        decimals = 12;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f%s", decimals, v, suffix);
    std::string s = buf;
    if (s.rfind("-0", 0) == 0 && s.find_first_not_of("-0.,") == std::string::npos)
        s.erase(0, 1);  // no "-0.00"
    // snprintf writes '.' in the C locale, so the unit's own separator is put in afterwards: 2.5
    // with ',' becomes "2,5".
    if (separator != '.')
        for (char& c : s)
            if (c == '.')
                c = separator;
    return GS::UniString::FromUTF8(s);
}

}  // namespace

GS::UniString DGLongToString(Int32 value, short) { return GS::UniString::FromUTF8(std::to_string(value)); }

GS::UniString DGDoubleToString(double value, short format) { return DGDoubleToStringUnit(DGGetUnit(), value, format); }

// Without a unit a default-constructed DGUnitData is used, not the host's current one; callers who
// want the current one go through DGDoubleToString.
GS::UniString DGDoubleToStringUnit(const DGUnitData* unit, double value, short format)
{
    const DGUnitData u = unit ? *unit : DGUnitData{};
    // Tested before the format is looked at, since llround has no meaningful result for infinity
    // or NaN.
    if (!std::isfinite(value))
        return GS::UniString("?");
    switch (format) {
    // llround takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    case DG_ET_INTEGER: return GS::UniString::FromUTF8(std::to_string(Int64(std::llround(value))));
    case DG_ET_REAL: return Fixed(value, u.realDecimals, u.decimalSeparator);
    case DG_ET_VALUE: return Fixed(value, u.lengthDecimals, u.decimalSeparator);
    // The value comes in radians and is shown in degrees, the factor being 180 / pi: 1.5708 gives
    // about 90. The suffix is the degree sign as UTF-8 bytes.
    case DG_ET_ANGLE: return Fixed(value * 57.29577951308232, u.angleDecimals, u.decimalSeparator, "\xC2\xB0");
    // Areas are not scaled by the length unit; they keep the "m²" suffix and take the decimals of
    // real numbers.
    case DG_ET_AREA: return Fixed(value, u.realDecimals, u.decimalSeparator, " m\xC2\xB2");
    case DG_ET_LENGTH: {
        // Scales by the length unit and adds no suffix: 1.25 becomes 125 for unit 1, 1250 for unit
        // 2 and stays 1.25 for the others.
        const double factor = u.lengthUnit == 1 ? 100.0 : u.lengthUnit == 2 ? 1000.0 : 1.0;
        return Fixed(value * factor, u.lengthDecimals, u.decimalSeparator);
    }
    // Other formats get up to 15 significant digits with trailing zeros dropped, so 0.1 + 0.2
    // shows as 0.3. The decimals settings play no part here, and very large or small values come
    // out in exponent form.
    default: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", value);
        std::string s = buf;
        if (u.decimalSeparator != '.')
            for (char& c : s)
                if (c == '.')
                    c = u.decimalSeparator;
        return GS::UniString::FromUTF8(s);
    }
    }
}

// Points at the live settings in the dialog state, not at a copy: a later change to them shows
// through a pointer already handed out, and the caller must not free it.
const DGUnitData* DGGetUnit() { return &Dialogs().units; }

// --- Palettes -------------------------------------------------------------------------------

GSErrCode ACAPI_RegisterModelessWindow(Int32 referenceID, APIPaletteControlCallBackProc callback, UInt32 flags,
                                       const GS::Guid& paletteGuid)
{
    // An injected failure is returned before the arguments are checked and before any state
    // changes, so the add-on sees a failed call that had no effect. The other services with this
    // test keep the same order.
    if (auto f = InjectedFailure("ACAPI_RegisterModelessWindow"))
        return *f;
    if (!callback)
        return APIERR_BADPARS;
    // Registering a reference ID again replaces its callback, flags and GUID. user::PaletteMessage
    // later finds the callback in this map.
    Dialogs().palettes[referenceID] = Palette{callback, flags, paletteGuid};
    Record("ACAPI_RegisterModelessWindow", std::to_string(referenceID) + " flags " + std::to_string(flags));
    return NoError;
}

GSErrCode ACAPI_UnregisterModelessWindow(Int32 referenceID)
{
    if (auto f = InjectedFailure("ACAPI_UnregisterModelessWindow"))
        return *f;
    // erase gives the number of entries removed; 0 means the ID was not registered, which is an
    // error and leaves no record.
    if (!Dialogs().palettes.erase(referenceID))
        return APIERR_BADID;
    Record("ACAPI_UnregisterModelessWindow", std::to_string(referenceID));
    return NoError;
}

// --- Attribute pickers ------------------------------------------------------------------------

GSErrCode ACAPI_Interface_SetUserControlCallBack(API_UCCallBackType* ucb)
{
    if (auto f = InjectedFailure("ACAPI_Interface_SetUserControlCallBack"))
        return *f;
    if (!ucb)
        return APIERR_BADPARS;
    // The item must already exist in an open dialog and be a user control, or the call ends with
    // APIERR_BADID before its type is looked at.
    Item* it = FindItem(ucb->dialogID, ucb->itemID);
    if (!it || it->kind != ItemKind::UserControl)
        return APIERR_BADID;
    // An unlisted type is refused and leaves the item's earlier attributeKind as it was.
    switch (ucb->type) {
    case APIUserControlType_Pen:
    case APIUserControlType_PenWithBackground:
    case APIUserControlType_PolyFill:
    case APIUserControlType_Material:
    case APIUserControlType_Layer:
    case APIUserControlType_Line:
    case APIUserControlType_LineWithSymbol:
        it->attributeKind = ucb->type;
        return NoError;
    default:
        return APIERR_BADPARS;
    }
}

namespace {
// Gives null for a missing item and for one of another kind, so the UC257 setters below do nothing
// in both cases and report no error.
Item* Control(short dialID, short item)
{
    Item* it = FindItem(dialID, item);
    return it && it->kind == ItemKind::UserControl ? it : nullptr;
}
}  // namespace

void UC257SetType(short dialID, short item, Int32 type)
{
    if (Item* it = Control(dialID, item))
        it->ucType = type;
}

void UC257SetStyle(short dialID, short item, Int32 style)
{
    if (Item* it = Control(dialID, item))
        it->ucStyle = style;
}

void UC257SetColor(short dialID, short item, short slot, UInt8 red, UInt8 green, UInt8 blue)
{
    Item* it = Control(dialID, item);
    // ucColors is indexed from 0 to 2; a slot outside that range is ignored.
    if (it && slot >= 0 && slot < 3)
        it->ucColors[slot] = Rgb{red, green, blue};
}

// Writes the same ucStyle field as UC257SetStyle, so the later of the two calls wins.
void UC261SetStyle(short dialID, short item, Int32 style) { UC257SetStyle(dialID, item, style); }

void UC257SetCallBack(short dialID, short item, UC257CallBack callback)
{
    if (Item* it = Control(dialID, item))
        it->ucCallBack = callback;
}

// --- Menus ------------------------------------------------------------------------------------

namespace {

// A menu item exists when the menu's string list has its entry: strings 1 and 2 are the
// menu's group and title, item 1 is string 3.
bool MenuItemExists(const API_MenuItemRef* ref)
{
    // Five strings give 5 - 3 + 1 = 3 items. A list with no strings gives -2, so no index passes.
    return ref && ref->itemIndex >= 1 && ref->itemIndex <= res::StringCount(ref->menuResID) - kMenuFirstItemString + 1;
}

}  // namespace

GSErrCode ACAPI_Interface_SetMenuItemText(const API_MenuItemRef* ref, const GS::UniString* text)
{
    if (auto f = InjectedFailure("ACAPI_Interface_SetMenuItemText"))
        return *f;
    if (!ref || !text)
        return APIERR_BADPARS;
    if (!MenuItemExists(ref))
        return APIERR_BADINDEX;
    // The new text is kept apart from the resource, under menu and item index; MenuItemText looks
    // here first.
    Dialogs().menuTexts[{ref->menuResID, ref->itemIndex}] = *text;
    Record("ACAPI_Interface_SetMenuItemText",
           std::to_string(ref->menuResID) + "/" + std::to_string(ref->itemIndex) + " \"" + Utf8(*text) + "\"");
    return NoError;
}

// Reads a menu item's text as the user would see it: the text set by the add-on if there is one,
// otherwise the resource string. It takes no injected failure and makes no record.
GSErrCode kvhost::dg::MenuItemText(const API_MenuItemRef* ref, GS::UniString* text)
{
    if (!ref || !text)
        return APIERR_BADPARS;
    if (!MenuItemExists(ref))
        return APIERR_BADINDEX;
    auto& texts = Dialogs().menuTexts;
    auto it = texts.find({ref->menuResID, ref->itemIndex});
    if (it != texts.end()) {
        *text = it->second;
        return NoError;
    }
    // Turns the item index into its string number: item 1 is 1 + 3 - 1 = string 3.
    return ACAPI_Resource_GetLocUStr(text, ref->menuResID, Int16(ref->itemIndex + kMenuFirstItemString - 1), 0)
               ? NoError
               : APIERR_RESOURCE;
}

GSErrCode ACAPI_Interface_GetMenuItemFlags(const API_MenuItemRef* ref, Int32* flags)
{
    if (auto f = InjectedFailure("ACAPI_Interface_GetMenuItemFlags"))
        return *f;
    if (!ref || !flags)
        return APIERR_BADPARS;
    if (!MenuItemExists(ref))
        return APIERR_BADINDEX;
    auto& all = Dialogs().menuFlags;
    // An item whose flags were never set reads as 0, and the lookup adds no entry.
    auto it = all.find({ref->menuResID, ref->itemIndex});
    *flags = it == all.end() ? 0 : it->second;
    return NoError;
}

GSErrCode ACAPI_Interface_SetMenuItemFlags(const API_MenuItemRef* ref, const Int32* flags)
{
    if (auto f = InjectedFailure("ACAPI_Interface_SetMenuItemFlags"))
        return *f;
    if (!ref || !flags)
        return APIERR_BADPARS;
    if (!MenuItemExists(ref))
        return APIERR_BADINDEX;
    // Replaces the whole flag word. To change one bit, a caller reads the flags, alters them and
    // writes them back.
    Dialogs().menuFlags[{ref->menuResID, ref->itemIndex}] = *flags;
    Record("ACAPI_Interface_SetMenuItemFlags",
           std::to_string(ref->menuResID) + "/" + std::to_string(ref->itemIndex) + " " + std::to_string(*flags));
    return NoError;
}

// --- Process window ---------------------------------------------------------------------------

GSErrCode ACAPI_Interface_InitProcessWindow(const GS::UniString* title, const short* nPhases)
{
    if (auto f = InjectedFailure("ACAPI_Interface_InitProcessWindow"))
        return *f;
    // Zero phases are accepted; a negative number is not.
    if (!title || !nPhases || *nPhases < 0)
        return APIERR_BADPARS;
    ProcessWindow& p = Dialogs().process;
    // Clears what an earlier window left: its phase count, phase titles, value and, above all, its
    // cancelled state, which would otherwise stop the new process at once.
    p = ProcessWindow{};
    p.open = true;
    p.title = *title;
    p.phases = *nPhases;
    Record("process window", "open \"" + Utf8(*title) + "\" with " + std::to_string(*nPhases) + " phase(s)");
    return NoError;
}

GSErrCode ACAPI_Interface_SetNextProcessPhase(const GS::UniString* title, const Int32* maxValue)
{
    if (auto f = InjectedFailure("ACAPI_Interface_SetNextProcessPhase"))
        return *f;
    ProcessWindow& p = Dialogs().process;
    if (!title || !maxValue)
        return APIERR_BADPARS;
    if (!p.open)
        return APIERR_GENERAL;
    // The count is not held against the number of phases announced at opening.
    ++p.phase;
    p.phaseTitles.push_back(*title);
    p.maxValue = *maxValue;
    // Each phase counts from zero again, while a cancel made in an earlier phase stays in force.
    p.value = 0;
    Record("process window",
           "phase " + std::to_string(p.phase) + " \"" + Utf8(*title) + "\" of " + std::to_string(*maxValue));
    return NoError;
}

GSErrCode ACAPI_Interface_SetProcessValue(const Int32* value)
{
    if (auto f = InjectedFailure("ACAPI_Interface_SetProcessValue"))
        return *f;
    ProcessWindow& p = Dialogs().process;
    if (!value)
        return APIERR_BADPARS;
    if (!p.open)
        return APIERR_GENERAL;
    p.value = *value;
    // The cancelled test comes first, so the script is not asked again after a cancel and the
    // cancel is recorded once. The call still returns NoError; the add-on learns of the cancel
    // through ACAPI_Interface_IsProcessCanceled.
    if (!p.cancelled && script::ProcessCancelDue(p.phase, p.value)) {
        p.cancelled = true;
        Record("user", "cancel in the process window at phase " + std::to_string(p.phase) + " value " +
                           std::to_string(p.value));
    }
    return NoError;
}

GSErrCode ACAPI_Interface_IsProcessCanceled()
{
    if (auto f = InjectedFailure("ACAPI_Interface_IsProcessCanceled"))
        return *f;
    const ProcessWindow& p = Dialogs().process;
    // A cancel counts only while the window is open; after closing, the answer is NoError although
    // the cancelled state is still stored.
    return p.open && p.cancelled ? APIERR_CANCEL : NoError;
}

GSErrCode ACAPI_Interface_CloseProcessWindow()
{
    if (auto f = InjectedFailure("ACAPI_Interface_CloseProcessWindow"))
        return *f;
    ProcessWindow& p = Dialogs().process;
    // Closing a window that is not open succeeds without a record. The other fields keep their
    // values until the next opening.
    if (p.open)
        Record("process window", "close");
    p.open = false;
    return NoError;
}

GSErrCode ACAPI_Automate_Rebuild(const bool*)
{
    if (auto f = InjectedFailure("ACAPI_Automate_Rebuild"))
        return *f;
    // No model is rebuilt here: the call is only counted and recorded, and its argument is not
    // read.
    ++Dialogs().rebuilds;
    Record("ACAPI_Automate_Rebuild");
    return NoError;
}

// --- File and settings dialogs ----------------------------------------------------------------

namespace kvhost::dg {

FileDialogAnswer RunFileDialog(const FileDialogRequest& request)
{
    // Indexed by request.kind, so the order must match the values of the FileDialogRequest kinds.
    static const char* kKinds[] = {"open", "open several", "save", "folder"};
    const char* service = request.kind == FileDialogRequest::Folder ? "DG::FolderDialog" : "DG::FileDialog";
    // A refused dialog gives a default-constructed answer and does not ask the script.
    if (Refused(service))
        return {};
    Record(service, std::string(kKinds[request.kind]) + " \"" + request.title + "\" in \"" + request.folder + "\"" +
                        (request.proposedName.empty() ? "" : " name \"" + request.proposedName + "\""));
    FileDialogAnswer a = script::TakeFileDialog(request);
    if (a.confirmed) {
        std::string chosen;
        for (auto& p : a.paths)
            chosen += " \"" + p + "\"";
        Record(service, "chosen" + chosen);
    } else {
        Record(service, "cancelled");
    }
    return a;
}

GSErrCode RunHostSettingsDialog(const std::string& kind, const std::string& detail, void* record)
{
    // Each dialog's name is written out whole so that the list of injectable services can be
    // checked against the sources.
    const bool element = kind == "SETD";
    // Only these two kinds are expected. When asserts are compiled out, another kind would run
    // under the OBJS name.
    assert(element || kind == "OBJS");
    const char* service = element ? "host settings dialog SETD" : "host settings dialog OBJS";
    if (auto f = InjectedFailure(service))
        return *f;
    Record(service, detail);
    // The script receives the caller's record itself as an untyped pointer, so the structure
    // behind it must be the one that belongs to `kind`.
    const bool confirmed = script::TakeHostSettings(kind, record);
    Record(service, confirmed ? "confirmed" : "cancelled");
    return confirmed ? NoError : APIERR_CANCEL;
}

}  // namespace kvhost::dg
