// The sub-palettes: one description per palette (layout, buttons, commands, pictures, where
// it stands) and one implementation of their members over it.
#include "SubPlts.h"

#include "EntryPoints.h"
#include "Main.h"
#include "QM_AddonConfig.h"
#include "QM_Dialogs.h"
#include "QM_Guard.h"
#include "QM_Image.h"
#include "QM_Language.h"
#include "QM_LibPart.h"
#include "ToolsPlt.h"

#include "API/Environment.h"
#include "GS/Guid.h"

#include <vector>

// Builds and runs eight small button palettes from one table: Desc gives for a SubPltKind its
// dialog resource, state record, placement and button list, and the CSubPlt template works from
// that. Open creates the dialog, whose messages arrive in CallBack; a click goes on to MsgClick,
// which runs a command of gMain, and a redraw request goes to MsgUpdate, which picks a picture.
// The records below are the shared state: dialog id, enabled flag and pressed button decide what
// is drawn. Open must store the host's flags before it creates the dialog, because the init
// message already reads them.
SubPltRecord gCInputsPlt;
SubPltRecord gCInputsSOSIPlt;
SubPltRecord gCInputsASCPlt;
SubPltRecord gCEarthsPlt;
SubPltRecord gCUrbansPlt;
SubPltRecord gCSettingsPlt;
SubPltRecord gCSectWindPlt;
SubPltRecord gCWSWindPlt;

// Clears the records only and closes no dialog: a palette still open would no longer be reachable
// through its record. Use Close to take a dialog down as well.
void ResetSubPalettes()
{
    ForEachSubPlt([](auto plt) { decltype(plt)::Record().Reset(); });
}

namespace {

// The general texts of the add-on; 163 is the missing documentation's.
constexpr short kGeneralTexts = 32540;
constexpr QM_Long kUnknownDocument = 163;
// The documentation file the help buttons open.
constexpr short kDocMajor = kv::kWindowsVariant ? 2 : 1;
constexpr short kDocMinor = kv::kWindowsVariant ? 0 : 5;
// Offsets of a sub-palette's frame from the main palette's client position, beside it or at
// its right edge.
constexpr short kBesideX = 66;
// The frame overlaps the main palette's right edge by this much.
constexpr short kEdgeLess = 2;
constexpr short kBelowY = 23;
// The pictures are library parts of this type.
constexpr API_LibTypeID kPictureType = API_LibTypeID(11);

using Command = void (Main::*)();

// Decides in PictureName which suffixes a button's name can get; the library needs a picture for
// every name that can come out.
enum class Pictures {
    States,   // "_Dis" and "_Press" forms beside the normal one
    Single,   // the same picture in every state
    XYEdit,   // follows gIsXYEdit; pressed shows the normal one
};

// A button's place in its list is its dialog item number less one, so the order of a list has to
// agree with the items of the dialog resource.
struct Button {
    const char* picture;  // the normal picture's name without ".jpg"
    Command command;      // null: the button has no command in this build
    Pictures pictures = Pictures::States;
    // MsgClick tests this before the command, which is why kHelp can leave its command null.
    bool help = false;
};

struct SubPltDesc {
    short resID;
    // Points at one of the global records above; the description does not own it.
    SubPltRecord* record;
    bool atEdge;  // at the main palette's right edge instead of beside it
    std::vector<Button> buttons;
};

// Closes each of the eight lists, so the help button is the last item of its palette.
const Button kHelp{"Pal_Manual", nullptr, Pictures::States, true};

// The three input palettes differ in one import button. Without it the list has 12 buttons and
// Pal_Point is item 5; with it there are 13, and Pal_Point and the buttons after it move up by
// one.
std::vector<Button> InputButtons(Button fifth, bool withFifth)
{
    std::vector<Button> b{{"Pal_TXT", &Main::ImportTXT},
                          {"Pal_DXF", &Main::ImportDXF},
                          {"Pal_SHP", &Main::ImportSHAPE},
                          {"Pal_MeshAC", &Main::MeshAC}};
    if (withFifth)
        b.push_back(fifth);
    b.insert(b.end(), {{"Pal_Point", &Main::Points},
                       {"Pal_Constr", &Main::Constraints},
                       {"Pal_Outline", &Main::Outline},
                       {"Pal_Mesh", &Main::Terrain},
                       {"Pal_CL", &Main::ContourLines},
                       {"Pal_Slopes", &Main::SlopeRanges},
                       {"Pal_ExpTxt", &Main::ExportTXT},
                       kHelp});
    return b;
}

std::vector<Button> EarthButtons()
{
    std::vector<Button> b{{"Pal_Poly", &Main::Polygon},   {"Pal_Hatch", &Main::Hatch},
                          {"Pal_Plateau", &Main::Plateaus}, {"Pal_Road", &Main::Roads},
                          {"Pal_RoadSect", &Main::Sections}, {"Pal_Bridge", &Main::Bridges},
                          {"Pal_Sidewalk", &Main::SideWalks}};
#if defined(KV_VARIANT_WINDOWS)
    // Item 8 where it exists, which makes help item 9; elsewhere help is item 8.
    b.push_back({"Pal_Railway", &Main::Railways});
#endif
    b.push_back(kHelp);
    return b;
}

std::vector<Button> UrbanButtons()
{
    std::vector<Button> b{{"Pal_Poly", &Main::Polygon}, {"Pal_Hatch", &Main::Hatch}, {"Pal_Tree", &Main::Trees}};
#if !defined(KV_VARIANT_WINDOWS)
    // Stands in the middle of the list, so the later item numbers depend on the build: Pal_XYZ is
    // item 10 with this button and item 9 without it.
    b.push_back({"Pal_Dam", &Main::Dams});
#endif
    b.insert(b.end(), {{"Pal_Basin", &Main::Basins},
                       {"Pal_Building", &Main::Buildings},
                       {"Pal_Wall", &Main::Walls},
                       {"Pal_Obstacle", &Main::Obstacle},
                       {"Pal_Paint", &Main::Paints},
                       {"Pal_XYZ", &Main::XYZ, Pictures::XYEdit},
                       kHelp});
    return b;
}

// The descriptions are function statics, built together on the first call and kept until the
// program ends, so the references handed out stay valid. A new kind needs a description and a case
// here, a record, a line in ForEachSubPlt and an instantiation at the end of the file.
const SubPltDesc& Desc(SubPltKind kind)
{
    static const SubPltDesc inputs{32401, &gCInputsPlt, false, InputButtons({}, false)};
    static const SubPltDesc sosi{32407, &gCInputsSOSIPlt, false, InputButtons({"Pal_SOSI", &Main::ImportSOSI}, true)};
    static const SubPltDesc asc{32575, &gCInputsASCPlt, false, InputButtons({"Pal_ASC", &Main::ImportASC}, true)};
    static const SubPltDesc earths{32402, &gCEarthsPlt, false, EarthButtons()};
    static const SubPltDesc urbans{32403, &gCUrbansPlt, false, UrbanButtons()};
    static const SubPltDesc settings{32404, &gCSettingsPlt, false,
                                     {{"Pal_Compute", &Main::Calculation},
                                      {"Pal_Gravity", &Main::Gravity},
                                      {"Pal_Marker", &Main::Markers},
                                      {"Pal_Camera", &Main::Cameras},
                                      {"Pal_Setts", &Main::Settings},
                                      kHelp}};
    static const SubPltDesc sect{32405, &gCSectWindPlt, true, {{"Pal_RoadSect", &Main::Sections}, kHelp}};
    static const SubPltDesc ws{32406, &gCWSWindPlt, true,
                               {{"Pal_SOSI_XYZ", &Main::SOSIObj, Pictures::Single},
                                {"Pal_SOSI_Imp", &Main::SOSIImp, Pictures::Single},
                                kHelp}};
    switch (kind) {
    case SubPltKind::Inputs: return inputs;
    case SubPltKind::InputsSOSI: return sosi;
    case SubPltKind::InputsASC: return asc;
    case SubPltKind::Earths: return earths;
    case SubPltKind::Urbans: return urbans;
    case SubPltKind::Settings: return settings;
    case SubPltKind::SectWind: return sect;
    case SubPltKind::WSWind: return ws;
    }
    // Reached only by a value outside the enumeration; it keeps the returned reference valid.
    return inputs;
}

short Count(SubPltDesc const& d) { return short(d.buttons.size()); }

// Turns a 1-based dialog item number into its button. Null for 0, negative numbers and items past
// the last button, so callers can pass on whatever item a message carries.
Button const* ButtonOf(SubPltDesc const& d, short item)
{
    if (item < 1 || item > Count(d))
        return nullptr;
    return &d.buttons[std::size_t(item - 1)];
}

enum class State { Normal, Pressed, Disabled };

// Builds the library part name from the button's base name and the state. Item 1 of the input
// palette gives Pal_TXT.jpg, Pal_TXT_Press.jpg or Pal_TXT_Dis.jpg; with gIsXYEdit off, the
// disabled Pal_XYZ gives Pal_XYZ1_Dis.jpg. An item without a button gives an empty name.
QM_String PictureName(SubPltDesc const& d, short item, State state)
{
    Button const* b = ButtonOf(d, item);
    if (!b)
        return QM_String();
    QM_String name(b->picture);
    switch (b->pictures) {
    case Pictures::States:
        if (state == State::Pressed)
            name += "_Press";
        else if (state == State::Disabled)
            name += "_Dis";
        break;
    case Pictures::Single:
        break;
    case Pictures::XYEdit:
        // The button shows the mode it is in, pressed or not.
        if (!gIsXYEdit)
            name += "1";
        if (state == State::Disabled)
            name += "_Dis";
        break;
    }
    return name + ".jpg";
}

// A stored id alone is not enough: the dialog manager is asked too, so an id left behind by a
// closed dialog does not count as open.
bool IsOpen(SubPltRecord const& r) { return r.dialogId != 0 && DGIsDialogOpen(r.dialogId); }

}  // namespace

short SubPltResource(SubPltKind kind) { return Desc(kind).resID; }

// The message data is taken as a pointer to the update data, so this may be called only while a
// DG_MSG_UPDATE is being handled, with that message's own data.
void DrawPalettePicture(QM_String const& name, DGMessageData data)
{
    const QM_Long index = QM_LibPart::Index(name, kPictureType);
    (void)QM_Image::DlgPreview(reinterpret_cast<DGUserUpdateData*>(static_cast<intptr_t>(data)), index, true);
}
short SubPltItemCount(SubPltKind kind) { return Count(Desc(kind)); }

template <SubPltKind Kind>
SubPltRecord& CSubPlt<Kind>::Record()
{
    return *Desc(Kind).record;
}

template <SubPltKind Kind>
bool CSubPlt<Kind>::IsVisible()
{
    SubPltRecord const& r = Record();
    return IsOpen(r) && DGIsModelessDialogVisible(r.dialogId);
}

template <SubPltKind Kind>
void CSubPlt<Kind>::Open(unsigned int flags)
{
    SubPltRecord& r = Record();
    // Stored ahead of DGModelessInit because CallBack registers the palette with these flags
    // during DG_MSG_INIT. For a palette that is already open the new value is stored but nothing
    // is registered again.
    r.paletteFlags = flags;
    if (IsOpen(r)) {
        Update();
        return;
    }
    const GSResModule own = ACAPI_GetOwnResModule();
    r.dialogId = DGModelessInit(own, Desc(Kind).resID, own, QM_GuardDialog<&CSubPlt<Kind>::CallBack>,
                                DGUserData(reinterpret_cast<intptr_t>(&r)), 0);
    // Placed before it is shown, so that it does not appear elsewhere first and then jump.
    SetPosition();
    if (r.dialogId != 0)
        DGShowModelessDialog(r.dialogId, 0);
    Update();
}

template <SubPltKind Kind>
void CSubPlt<Kind>::Close()
{
    SubPltRecord& r = Record();
    if (IsOpen(r))
        DGModelessClose(r.dialogId);
    // DG_MSG_CLOSE resets the record too; this call also covers a palette that was not open,
    // clearing a stale id or flags.
    r.Reset();
}

template <SubPltKind Kind>
void CSubPlt<Kind>::Update()
{
    SubPltRecord const& r = Record();
    if (r.dialogId == 0)
        return;
    // Help indices count from 1 and languages from 0, so language 2 takes index 3 on each button.
    for (short item = 1; item <= Count(Desc(Kind)); ++item)
        DGSetItemHelpIndex(r.dialogId, item, short(gQM_Language + 1));
}

template <SubPltKind Kind>
void CSubPlt<Kind>::SetPosition()
{
    SubPltRecord const& r = Record();
    if (r.dialogId == 0)
        return;
    const short main = gCToolsPlt.dialogId;
    short x = 0, y = 0;
    DGGetDialogClientPosition(main, 0, 1, &x, &y);
    if (Desc(Kind).atEdge) {
        short w = 0, h = 0;
        DGGetDialogClientSize(main, 0, &w, &h);
        DGSetDialogFramePosition(r.dialogId, 1, short(x + w - kEdgeLess), short(y + kBelowY));
    } else {
        DGSetDialogFramePosition(r.dialogId, 1, short(x + kBesideX), short(y + kBelowY));
    }
}

template <SubPltKind Kind>
void CSubPlt<Kind>::EnableDisable(bool enable)
{
    SubPltRecord& r = Record();
    if (!IsOpen(r))
        return;
    // Set before the redraws below, since MsgUpdate reads it to choose between the normal and the
    // disabled picture.
    r.enabled = enable;
    DGSetItemEnable(r.dialogId, DG_ALL_ITEMS, enable);
    for (short item = 1; item <= Count(Desc(Kind)); ++item)
        DGRedrawItem(r.dialogId, item);
}

template <SubPltKind Kind>
void CSubPlt<Kind>::ShowHide()
{
    SubPltRecord const& r = Record();
    if (!IsOpen(r))
        return;
    if (DGIsModelessDialogVisible(r.dialogId))
        DGHideModelessDialog(r.dialogId);
    else
        DGShowModelessDialog(r.dialogId, 0);
    Update();
}

template <SubPltKind Kind>
void CSubPlt<Kind>::ShowHideMsg(bool hide)
{
    SubPltRecord const& r = Record();
    if (!IsOpen(r))
        return;
    if (hide) {
        if (DGIsModelessDialogVisible(r.dialogId))
            DGHideModelessDialog(r.dialogId);
    } else {
        DGShowModelessDialog(r.dialogId, 0);
    }
    Update();
}

// Runs a button's command with both palettes locked, so that no second command can be started from
// them meanwhile. The order matters: lock, mark the button as pressed, redraw it, run the command,
// then undo the marks and unlock.
template <SubPltKind Kind>
void CSubPlt<Kind>::MsgClick(short item)
{
    SubPltRecord& r = Record();
    gCToolsPlt.DoEnableDisable(false);
    EnableDisable(false);
    r.pressedItem = item;
    if (Button const* b = ButtonOf(Desc(Kind), item)) {
        // EnableDisable has already asked for a redraw, but before pressedItem was set; this one
        // brings up the pressed picture.
        DGRedrawItem(r.dialogId, item);
        if (b->help)
            QM_ToolsPlt::CmdHelp(sett_ADDON_NAME, kDocMajor, kDocMinor,
                                 QM_Resource_GetString(short(kGeneralTexts + gQM_Language), kUnknownDocument, true),
                                 ": ");
        else if (b->command)
            (gMain.*(b->command))();
    }
    // The command may have closed the palette (a new front window): its record is reset then.
    Record().pressedItem = 0;
    // Does nothing when the command has closed this palette; the main palette still has to be
    // unlocked afterwards.
    EnableDisable(true);
    gCToolsPlt.DoEnableDisable(true);
    gCToolsPlt.CoordReset();
}

template <SubPltKind Kind>
QM_String CSubPlt<Kind>::GetImg(short item)
{
    return PictureName(Desc(Kind), item, State::Normal);
}

template <SubPltKind Kind>
QM_String CSubPlt<Kind>::GetImgPressed(short item)
{
    return PictureName(Desc(Kind), item, State::Pressed);
}

template <SubPltKind Kind>
QM_String CSubPlt<Kind>::GetImgDisable(short item)
{
    return PictureName(Desc(Kind), item, State::Disabled);
}

template <SubPltKind Kind>
void CSubPlt<Kind>::MsgUpdate(short item, DGMessageData data)
{
    SubPltRecord const& r = Record();
    if (!ButtonOf(Desc(Kind), item))
        return;
    // The pressed button wins over the enabled flag: while a command runs, its button shows the
    // pressed picture and the others the disabled one. With nothing pressed, pressedItem is 0,
    // which matches no button because ButtonOf has already turned item 0 away.
    const QM_String name = item == r.pressedItem ? GetImgPressed(item) : r.enabled ? GetImg(item) : GetImgDisable(item);
    if (name.length != 0)
        DrawPalettePicture(name, data);
}

template <SubPltKind Kind>
short CSubPlt<Kind>::CallBack(short message, short dialID, short item, DGUserData, DGMessageData data)
{
    // The record is found through the template argument, so the user data handed over in Open is
    // not needed here.
    SubPltRecord& r = Record();
    switch (message) {
    case DG_MSG_INIT:
        ACAPI_RegisterModelessWindow(dialID, QM_GuardPalette<&CSubPlt<Kind>::ControlCallBack>, r.paletteFlags,
                                     GS::NULLGuid);
        // Known from here on, before DGModelessInit has returned the id to Open, so messages sent
        // in between find the record filled.
        r.dialogId = dialID;
        // The height follows from the number of buttons, 50 for each less one: 12 buttons give
        // 599, the 6 of the settings palette 299.
        DGSetDialogClientSize(dialID, 49, short(50 * Count(Desc(Kind)) - 1), 0, true);
        return 0;
    case DG_MSG_CLOSE:
        Update();
        // Needs the id, so it has to come before the reset.
        ACAPI_UnregisterModelessWindow(r.dialogId);
        r.Reset();
        return 0;
    case DG_MSG_CLICK:
        // The close box is no button; passed to MsgClick it would lock and unlock both palettes
        // for nothing.
        if (item == DG_CLOSEBOX)
            return -1;
        MsgClick(item);
        return 0;
    case DG_MSG_UPDATE:
        MsgUpdate(item, data);
        return 0;
    default:
        return 0;
    }
}

template <SubPltKind Kind>
int CSubPlt<Kind>::ControlCallBack(Int32 referenceID, API_PaletteMessageID messageID, Int64)
{
    SubPltRecord const& r = Record();
    if (messageID == APIPalMsg_ClosePalette && r.dialogId != 0 && referenceID == r.dialogId)
        DGModelessClose(r.dialogId);
    return 0;
}

// The member templates are defined in this source file, so other files can link to them only for
// the kinds instantiated here.
template class CSubPlt<SubPltKind::Inputs>;
template class CSubPlt<SubPltKind::InputsSOSI>;
template class CSubPlt<SubPltKind::InputsASC>;
template class CSubPlt<SubPltKind::Earths>;
template class CSubPlt<SubPltKind::Urbans>;
template class CSubPlt<SubPltKind::Settings>;
template class CSubPlt<SubPltKind::SectWind>;
template class CSubPlt<SubPltKind::WSWind>;
