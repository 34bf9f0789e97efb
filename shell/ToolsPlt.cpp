// The main palette: its buttons follow the window in front and open one sub-palette at a
// time; its pictures show what each button may do.
#include "ToolsPlt.h"

#include "EntryPoints.h"
#include "Main.h"
#include "QM_AddonConfig.h"
#include "QM_AddonUpdate.h"
#include "QM_Language.h"
#include "SubPlts.h"

#include "API/Database.h"
#include "DG/DG.h"

#include <cstring>

// Runs the main palette, whose state lives in this one global object. DoWindowSetup looks at the
// front window and sets which buttons are allowed; MsgClick passes a click to ToggleSub, which
// opens or closes a sub-palette, or runs the update or the About box. MsgUpdate draws each picture
// button from the allowed flags, the enabled flag and the visibility of the sub-palettes, so a
// change to any of these has to be followed by a redraw. The sub-palettes are placed relative to
// this dialog and are closed before it is hidden or closed.
CToolsPlt gCToolsPlt;
// True while there is no palette, as at the start; DoEnd sets it again.
bool gCToolsPltClose = true;

namespace {

constexpr short kPaletteResource = 32400;
constexpr short kPaletteWidth = 64;
constexpr short kPaletteHeight = 395;
constexpr UInt32 kPaletteFlags = 0x47;
// Flags of the sub-palettes the main palette opens.
constexpr UInt32 kSubFlags = 0x47;
constexpr UInt32 kWorksheetFlags = 0x40;
constexpr UInt32 kSectionFlags = 0x02;

// The palette's texts: show, hide, "Language", "About...".
constexpr short kPaletteTexts = 32510;
constexpr QM_Long kShowText = 1, kHideText = 2, kLanguageText = 3, kAboutText = 4;
// One menu per language.
constexpr short kFirstMenu = 32500;
// DoUpdate counts through this many menu resources from kFirstMenu, that is 32500 to 32506.
constexpr short kLanguages = 7;

constexpr short kItemAbout = 1, kItemInput = 2, kItemEarth = 3, kItemUrban = 4, kItemSettings = 5,
                kItemUpdate = 6, kItemReadOutFirst = 7;
constexpr short kLastItemWithTip = 14;
constexpr short kItemVersion = 15;  // a read-only text, but with its tooltip

// The About box.
constexpr QM_Long kVersionText = 26, kDateText = 27;
constexpr short kDocMajor = 1, kDocMinor = 5;
constexpr short kAboutImage = 32500, kAboutSecondImage = 32521;
constexpr const char* kMaker = "Halvord Solutions";

// The largest double. ResetBox uses it and its negative as the limits of an empty box.
constexpr double kEmptyBoxMin = 1.79769313486231e+308;

// There is one text resource per language, in the order of gQM_Language: language 2 reads resource
// 32512.
QM_String PaletteText(QM_Long index) { return QM_Resource_GetString(short(kPaletteTexts + gQM_Language), index, true); }

bool FrontWindow(API_WindowInfo& info)
{
    // Zeroed first, so a failed call does not leave the caller with random fields.
    std::memset(&info, 0, sizeof info);
    return ACAPI_Database_GetFrontWindow(&info) == NoError;
}

API_WindowTypeID FrontType()
{
    API_WindowInfo info;
    // Type 0 stands for an unknown front window; ToggleSub then takes the same path as for an
    // ordinary window.
    return FrontWindow(info) ? info.typeID : API_WindowTypeID(0);
}

// The version line of this build: name, version, host word, date.
QM_String VersionLine()
{
    // MsgClick has the finished line split again by QM_AddonUpdate_SplitAddonVersion to get
    // version and date, so its layout must remain one that function can take apart.
    const char* tag = kv::kWindowsVariant ? "(DEvev)" : "(DE220)";
    return QM_String::Format("%s %s %s %s", sett_ADDON_NAME, kv::kBuildNumber, tag, kv::kBuildDate);
}

template <class Plt>
void ToggleOne(UInt32 flags)
{
    if (Plt::IsVisible()) {
        CToolsPlt::DoCloseSubs();
        return;
    }
    CToolsPlt::DoCloseSubs();
    Plt::Record().Reset();
    Plt::Open(flags);
}

}  // namespace

CToolsPlt::CToolsPlt() { ClearReadOut(); }

// Makes the box inside out: entries 0 to 2, the lower limits, get the largest value and entries 3
// to 5, the upper ones, the lowest. Taking minimum and maximum with a first point then yields just
// that point.
void CToolsPlt::ResetBox()
{
    for (int i = 0; i < 3; ++i) {
        box[i] = kEmptyBoxMin;
        box[i + 3] = -kEmptyBoxMin;
    }
}

void CToolsPlt::ClearReadOut()
{
    // Wiped byte by byte, so terrain must stay plain data; the outline is emptied through its own
    // Clear instead.
    std::memset(&terrain, 0, sizeof terrain);
    ResetBox();
    lowestHeight = 0;
    highestHeight = 0;
    tracking = false;
    terrainOutline.Clear();
}

void CToolsPlt::DoOpen()
{
    // Comes first so that the settings below are made on a fresh state; they must be in place
    // before QM_ToolsPlt::DoOpen creates the palette from them.
    DoReset();
    resourceId = kPaletteResource;
    width = kPaletteWidth;
    height = kPaletteHeight;
    paletteFlags = kPaletteFlags;
    handleClose = true;
    handleHide = true;
    handleDisable = false;
    QM_ToolsPlt::DoOpen(nullptr);
    CoordReset();
}

// Also called by DoUpdate whenever the dialog exists, so it must stay harmless when repeated.
void CToolsPlt::DoInit()
{
    if (dialogId == 0)
        return;
    DGEnableMessage(dialogId, 0, 0, 0);
    CoordReset();
    DGSetFocus(dialogId, DG_NO_ITEM);
}

void CToolsPlt::DoEnd()
{
    DoCloseSubs();
    QM_ToolsPlt::DoEnd();
    gCToolsPltClose = true;
    // The close message updated the menu while the dialog still stood: say it is closed now.
    DoUpdate();
}

void CToolsPlt::DoClose()
{
    DoCloseSubs();
    QM_ToolsPlt::DoClose();
}

void CToolsPlt::DoShowHide()
{
    if (dialogId == 0)
        return;
    if (DGIsModelessDialogVisible(dialogId)) {
        // Hiding closes the sub-palettes instead of hiding them, so showing the main palette again
        // brings back none of them.
        DoCloseSubs();
        RedrawSubsItms();
        DoHide();
    } else {
        DoShow();
    }
    DoUpdate();
}

// Called with false before a sub-palette's command and with true after it. The flag matters as
// well as the items' own state, because MsgUpdate reads it to choose the disabled pictures.
void CToolsPlt::DoEnableDisable(bool enable)
{
    if (dialogId == 0)
        return;
    enabled = enable;
    for (short item = kItemAbout; item <= kLastItemWithTip; ++item)
        DGSetItemEnable(dialogId, item, enable);
    RedrawSubsItms();
}

void CToolsPlt::DoUpdate()
{
    // A hidden palette counts like a closed one here: the menu offers to show it.
    const bool visible = dialogId != 0 && DGIsModelessDialogVisible(dialogId);
    const QM_String showHide = PaletteText(visible ? kHideText : kShowText);
    const QM_String language = PaletteText(kLanguageText);
    const QM_String about = PaletteText(kAboutText);
    // The menus of the other languages get the current language's texts too, so it does not matter
    // which of them is in use.
    for (short menu = kFirstMenu; menu < kFirstMenu + kLanguages; ++menu) {
        (void)QM_Menu_SetText(menu, 1, showHide);
        (void)QM_Menu_SetText(menu, 2, language);
        (void)QM_Menu_SetText(menu, 3, about);
    }
    if (dialogId != 0) {
        for (short item = kItemAbout; item <= kItemVersion; ++item)
            DGSetItemHelpIndex(dialogId, item, short(gQM_Language + 1));
        DoInit();
    }
    ForEachSubPlt([](auto plt) { decltype(plt)::Update(); });
}

// Fits the palette to the window in front: a section allows earth and update, a worksheet input
// alone, and any other or unknown window everything. The flags are set before the redraws because
// MsgUpdate reads them. With gIsACNorvegian set the palette is neither shown nor hidden here;
// otherwise it is hidden on a worksheet and shown elsewhere.
void CToolsPlt::DoWindowSetup()
{
    if (dialogId == 0)
        return;
    DoCloseSubs();
    RedrawSubsItms();
    API_WindowInfo front;
    const bool known = FrontWindow(front);
    const bool visible = DGIsModelessDialogVisible(dialogId);
    if (known && front.typeID == APIWind_SectionID) {
        updateAllowed = true;
        inputAllowed = false;
        earthAllowed = true;
        urbanAllowed = false;
        settingsAllowed = false;
        RedrawSubsItms();
        EnableDisableXYZ(false);
        if (!gIsACNorvegian && !visible)
            DoShow();
    } else if (known && front.typeID == APIWind_WorksheetID) {
        updateAllowed = false;
        inputAllowed = true;
        earthAllowed = urbanAllowed = settingsAllowed = false;
        EnableDisableXYZ(false);
        if (!gIsACNorvegian && visible)
            DoHide();
        RedrawSubsItms();
    } else {
        updateAllowed = inputAllowed = earthAllowed = urbanAllowed = settingsAllowed = true;
        EnableDisableXYZ(true);
        if (!gIsACNorvegian && !visible)
            DoShow();
        RedrawSubsItms();
    }
    DGRedrawDialog(dialogId);
}

void CToolsPlt::DoCloseSubs()
{
    ForEachSubPlt([](auto plt) { decltype(plt)::Close(); });
}

// Covers the five buttons whose picture can change; the About button looks the same in every state
// and is left out.
void CToolsPlt::RedrawSubsItms()
{
    if (dialogId == 0)
        return;
    for (short item = kItemInput; item <= kItemUpdate; ++item)
        DGRedrawItem(dialogId, item);
}

void CToolsPlt::EnableDisableXYZ(bool enable)
{
    if (dialogId == 0)
        return;
    for (short item = kItemReadOutFirst; item <= kItemZ; ++item)
        DGSetItemEnable(dialogId, item, enable);
}

// Chooses the sub-palette by the window in front at the time of the click, then by the country
// flags. A button that is not allowed returns at once, leaving open palettes as they are.
void CToolsPlt::ToggleSub(short item)
{
    const API_WindowTypeID front = FrontType();
    switch (item) {
    case kItemInput:
        if (!inputAllowed)
            return;
        // The worksheet goes before the country flags; among those gIsACNorvegian goes before
        // gIsACAustrian, should both be set.
        if (front == APIWind_WorksheetID)
            ToggleOne<CWSWindPlt>(kWorksheetFlags);
        else if (gIsACNorvegian)
            ToggleOne<CInputsSOSIPlt>(kSubFlags);
        else if (gIsACAustrian)
            ToggleOne<CInputsASCPlt>(kSubFlags);
        else
            ToggleOne<CInputsPlt>(kSubFlags);
        break;
    case kItemEarth:
        if (!earthAllowed)
            return;
        if (front == APIWind_SectionID)
            ToggleOne<CSectWindPlt>(kSectionFlags);
        else
            ToggleOne<CEarthsPlt>(kSubFlags);
        break;
    case kItemUrban:
        if (!urbanAllowed)
            return;
        ToggleOne<CUrbansPlt>(kSubFlags);
        break;
    case kItemSettings:
        if (!settingsAllowed)
            return;
        ToggleOne<CSettingsPlt>(kSubFlags);
        break;
    default:
        return;
    }
    RedrawSubsItms();
}

short CToolsPlt::MsgClick(short item, DGMessageData)
{
    if (item == kItemAbout) {
        DGMousePosData mouse;
        std::memset(&mouse, 0, sizeof mouse);
        // Read before the sub-palettes are closed, so that the modifier keys are those held at the
        // click.
        DGGetMousePosition(dialogId, &mouse);
        DoCloseSubs();
        RedrawSubsItms();
        // The modifiers must equal the gesture exactly; one more key held down does not count. The
        // first such click switches the flag on and shows no About box; from then on the same
        // click opens the box, as the flag is already set.
        if (mouse.modifiers == kSOSIGesture && !gIsACNorvegian) {
            gIsACNorvegian = true;
        } else {
            QM_AddonUpdate_Addon addon;
            QM_AddonUpdate_SplitAddonVersion(VersionLine(), addon);
            const QM_String info = QM_FrameworkString(kVersionText) + " " + addon.versionText + "  " +
                                   QM_FrameworkString(kDateText) + " " + addon.date;
            QM_ToolsPlt::CmdAbout(sett_ADDON_NAME, kDocMajor, kDocMinor, 0, kv::kAddonName,
                                  QM_String(kMaker) + " ", kv::kBuildDate, kAboutImage, kAboutSecondImage, info);
        }
    } else if (item >= kItemInput && item <= kItemSettings) {
        ToggleSub(item);
    } else if (item == kItemUpdate) {
        if (updateAllowed) {
            // Unlike the input to settings buttons, this one runs its command directly, with no
            // sub-palette left open over the work.
            DoCloseSubs();
            RedrawSubsItms();
            gMain.Update();
        }
    } else {
        RedrawSubsItms();
    }
    // Reached after every click, including one on a button that is not allowed.
    CoordReset();
    Main::HideOperators();
    return 0;
}

void CToolsPlt::MsgChange(short item, DGMessageData)
{
    if (item != kItemShowCoords)
        return;
    Main::ShowCoords();
    // Sets the control back to 0, so that it works like a push button and can be used again. The
    // id is tested after ShowCoords has run, in case the palette is gone by then.
    if (dialogId != 0)
        DGSetItemValLong(dialogId, kItemShowCoords, 0);
}

// Moves the visible sub-palettes to their place beside the main palette each time the message
// comes, which makes them follow when the user drags it.
void CToolsPlt::MsgNULL()
{
    ForEachSubPlt([](auto plt) {
        if (decltype(plt)::IsVisible())
            decltype(plt)::SetPosition();
    });
}

void CToolsPlt::MsgUpdate(short item, DGMessageData messageData)
{
    QM_String base;
    bool allowed = true;
    bool pressed = false;
    switch (item) {
    case kItemAbout:
        base = "Pal_About";
        break;
    case kItemInput:
        base = "Pal_Input";
        allowed = inputAllowed;
        // Four sub-palettes belong to this button, depending on window and country; any of them
        // being visible makes it look pressed.
        pressed = CInputsPlt::IsVisible() || CInputsSOSIPlt::IsVisible() || CWSWindPlt::IsVisible() ||
                  CInputsASCPlt::IsVisible();
        break;
    case kItemEarth:
        base = "Pal_Earth";
        allowed = earthAllowed;
        pressed = CEarthsPlt::IsVisible() || CSectWindPlt::IsVisible();
        break;
    case kItemUrban:
        base = "Pal_Urban";
        allowed = urbanAllowed;
        pressed = CUrbansPlt::IsVisible();
        break;
    case kItemSettings:
        base = "Pal_Settings";
        allowed = settingsAllowed;
        pressed = CSettingsPlt::IsVisible();
        break;
    case kItemUpdate:
        base = "Pal_Update";
        allowed = updateAllowed;
        break;
    default:
        return;
    }
    QM_String name = base;
    if (item != kItemAbout) {
        // Disabled wins over pressed: with its sub-palette open the earth button shows
        // Pal_Earth_Press.jpg, but Pal_Earth_Dis.jpg while a command of that palette runs. The
        // update button has no sub-palette and so never gets the pressed form.
        if (!enabled || !allowed)
            name += "_Dis";
        else if (pressed)
            name += "_Press";
    }
    name += ".jpg";
    DrawPalettePicture(name, messageData);
}
