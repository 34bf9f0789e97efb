// The eight sub-palettes beside the main palette: one family of modeless dialogs that differ
// only in layout, buttons, pictures and where they stand.
#pragma once
#include "QM_String.h"

#include "API/UserInterface.h"
#include "DG/DG.h"

// The state of one sub-palette.
struct SubPltRecord {
    short dialogId = 0;
    UInt32 paletteFlags = 0;
    bool enabled = true;    // false while one of its commands runs
    short pressedItem = 0;  // the button whose command runs

    void Reset() { *this = SubPltRecord{}; }
};

extern SubPltRecord gCInputsPlt;
extern SubPltRecord gCInputsSOSIPlt;
extern SubPltRecord gCInputsASCPlt;
extern SubPltRecord gCEarthsPlt;
extern SubPltRecord gCUrbansPlt;
extern SubPltRecord gCSettingsPlt;
extern SubPltRecord gCSectWindPlt;
extern SubPltRecord gCWSWindPlt;

enum class SubPltKind { Inputs, InputsSOSI, InputsASC, Earths, Urbans, Settings, SectWind, WSWind };

// The members every sub-palette has, on its own record.
template <SubPltKind Kind>
class CSubPlt {
public:
    static SubPltRecord& Record();
    // Opens it with the host's palette flags, or only refreshes it when it is open.
    static void Open(unsigned int flags);
    static void Close();
    // Tooltips in the add-on's language.
    static void Update();
    // Beside the main palette.
    static void SetPosition();
    static void EnableDisable(bool enable);
    static void ShowHide();
    static void ShowHideMsg(bool hide);
    static void MsgClick(short item);
    static void MsgUpdate(short item, DGMessageData data);
    // Picture names of an item; empty for items it does not have.
    static QM_String GetImg(short item);
    static QM_String GetImgPressed(short item);
    static QM_String GetImgDisable(short item);
    // Open and shown.
    static bool IsVisible();
    static short CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);
    static int ControlCallBack(Int32 referenceID, API_PaletteMessageID messageID, Int64 param);
};

using CInputsPlt = CSubPlt<SubPltKind::Inputs>;
using CInputsSOSIPlt = CSubPlt<SubPltKind::InputsSOSI>;
using CInputsASCPlt = CSubPlt<SubPltKind::InputsASC>;
using CEarthsPlt = CSubPlt<SubPltKind::Earths>;
using CUrbansPlt = CSubPlt<SubPltKind::Urbans>;
using CSettingsPlt = CSubPlt<SubPltKind::Settings>;
using CSectWindPlt = CSubPlt<SubPltKind::SectWind>;
using CWSWindPlt = CSubPlt<SubPltKind::WSWind>;

// The layout of a sub-palette and its number of buttons (the help button included).
short SubPltResource(SubPltKind kind);
short SubPltItemCount(SubPltKind kind);

// Every record back to closed, enabled and nothing pressed.
void ResetSubPalettes();

// Runs `f` once for each sub-palette, with a value of its class: f(CInputsPlt{}), ...
template <class F>
void ForEachSubPlt(F&& f)
{
    f(CInputsPlt{});
    f(CInputsSOSIPlt{});
    f(CInputsASCPlt{});
    f(CEarthsPlt{});
    f(CUrbansPlt{});
    f(CSettingsPlt{});
    f(CSectWindPlt{});
    f(CWSWindPlt{});
}

// Draws the palette picture of that name (a library part) into the item being updated.
void DrawPalettePicture(QM_String const& name, DGMessageData data);
