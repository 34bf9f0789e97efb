// The menu handlers: the palette, the language and the information dialog, and the first
// menu choice's setting up of the library.
#include "Menu.h"

#include "DG/DG.h"
#include "DialogsSmall.h"
#include "LibParts.h"
#include "Main.h"
#include "MainPrefsPart.h"
#include "ObjectLP.h"
#include "QM_BuildVariant.h"
#include "QM_Dialogs.h"
#include "QM_Guard.h"
#include "QM_Language.h"
#include "QM_LibPart.h"
#include "QM_Library.h"
#include "SHPFile.h"
#include "ToolsPlt.h"
#include "Utils.h"

namespace {

// The host counts menu items from 1, so these values must follow the order of the items in each
// language's string list.
enum MenuItem : Int32 {
    kItemPalette = 1,
    kItemLanguage = 2,
    kItemAbout = 3,
};

// The first accepted menu choice of this load has run.
bool sFirstTimeDone = false;

// Opens the main palette from its closed state: the project is brought up to date first.
void OpenPalette()
{
    (void)gLayer.CreateAll();
    Main::AttachObserverEntities();
    Main::UpdateToNewRoad();
#if defined(KV_VARIANT_WINDOWS)
    // The railway upgrade runs only here and only in the Windows variant; Main::UpdateProjectData,
    // which does the other three upgrades for a new or opened project, leaves it out.
    Main::UpdateToNewRailway();
#endif
    Main::RemoveKVSlabs();
    gCToolsPlt.DoOpen();
    // Cleared once the palette is open, so the next palette choice only shows or hides it. Closing
    // the project sets the flag again and the next choice comes back through here.
    gCToolsPltClose = false;
    (void)QM_Library::Load(true);
    gMain.InitDefaults();
}

void ChooseLanguage()
{
    // Taken before the dialog, which may change the language; UpdLocalizator needs the old index
    // to see whether anything changed. A cancelled dialog returns with palette and library part
    // untouched.
    const QM_LanguageIndex before = gQM_Language;
    const QM_String title = QM_String("Version: Quellmark  (") + QM_String(kv::kBuildDate) + QM_String(")");
    if (!QM_Dlg_Language(title))
        return;
    (void)QM_Language_Read(true);
    gCToolsPlt.DoUpdate();
    Main::UpdLocalizator(short(before));
}

GSErrCode Handle(const API_MenuParams* params, short id)
{
    return QM_Guarded("menu handler", GSErrCode(NoError), [&] {
        MenuCommandHandler(params, id);
        return GSErrCode(NoError);
    });
}

}  // namespace

void MenuCommandHandler(const API_MenuParams* params, short id)
{
    DGResetDialogRectangles();
    (void)QM_Language_Read(true);
    // A choice turned away here has not set sFirstTimeDone, so the first-time work still waits for
    // the next accepted one.
    if (!params || params->menuItemRef.menuResID != id || PrefsPartIndex(true) < 1)
        return;
    // Without this the host may unload the add-on after the command, and statics such as
    // sFirstTimeDone and the palette's state would be lost.
    ACAPI_KeepInMemory(true);
    if (!sFirstTimeDone) {
        const QM_LanguageIndex before = gQM_Language;
        (void)QM_Language_Read(true);
        Main::UpdLocalizator(short(before));
        gQM_AskLanguage = false;
        (void)QM_Library::Load(true);
        gNFixParams = GISFixedParamCount();
    }
    switch (params->menuItemRef.itemIndex) {
    case kItemPalette:
        if (gCToolsPltClose)
            OpenPalette();
        else
            gCToolsPlt.DoShowHide();
        break;
    case kItemLanguage:
        ChooseLanguage();
        break;
    case kItemAbout: {
        CDlgInfos infos;
        (void)infos.ShowDialog();
        break;
    }
    default:
        break;
    }
    gQM_AskLanguage = false;
    // Set only after the choice has run, so an exception on the way leaves it false and the set-up
    // is repeated next time.
    sFirstTimeDone = true;
}

void MenuResetFirstTime() { sFirstTimeDone = false; }

// The offset is the language's index, so the Italian menu is 32500, the German 32503 and the
// Russian 32506. The id is matched against the menu that was chosen.
GSErrCode MenuCommandHandler_ITA(const API_MenuParams* params) { return Handle(params, kMenuStrings + 0); }
GSErrCode MenuCommandHandler_INT(const API_MenuParams* params) { return Handle(params, kMenuStrings + 1); }
GSErrCode MenuCommandHandler_FRA(const API_MenuParams* params) { return Handle(params, kMenuStrings + 2); }
GSErrCode MenuCommandHandler_GER(const API_MenuParams* params) { return Handle(params, kMenuStrings + 3); }
GSErrCode MenuCommandHandler_ESP(const API_MenuParams* params) { return Handle(params, kMenuStrings + 4); }
GSErrCode MenuCommandHandler_JAP(const API_MenuParams* params) { return Handle(params, kMenuStrings + 5); }
GSErrCode MenuCommandHandler_RUS(const API_MenuParams* params) { return Handle(params, kMenuStrings + 6); }

void Main::UpdLocalizator(short previous)
{
    // An unchanged language leaves early and spares the project a rebuild.
    if (gQM_Language == previous)
        return;
    const QM_Long index = QM_LibPart::Index(LibPartName(LibParts::Localizator), APILib_ObjectID);
    // Library part indexes start at 1, so anything lower means the part was not found.
    if (index < 1)
        return;
    QM_LibPartSection section;
    if (!QM_LibPart::Section(index, kQM_SectParams, section, nullptr, nullptr) || !section.data)
        return;
    LocalizatorLP language;
    // The adapter works on the section's own data, so the value written below is already in the
    // section that SectionUpd hands back to the library.
    language.Bind(reinterpret_cast<API_AddParType**>(section.data));
    short value = short(gQM_Language + 1);
    if (!language.ShrtPar(value, 3, 1))
        return;
    (void)QM_LibPart::SectionUpd(index, section, nullptr, nullptr);
    // The language object's drawing depends on the parameter: redraw whether or not the
    // library took the new section.
    const bool all = false;
    (void)ACAPI_Automate_Rebuild(&all);
}
