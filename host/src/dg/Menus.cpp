// The add-on's menus: registration, handlers, and the user's choice of a menu item.
#include "Engine.h"

#include "API/HostErrors.h"
#include "Session.h"
#include "base/AddonCall.h"
#include "res/ResourceStore.h"

#include <algorithm>
#include <string>

using namespace kvhost;
using namespace kvhost::dg;

namespace {

bool Registered(short menuStrResID)
{
    const auto& menus = Dialogs().registeredMenus;
    return std::find(menus.begin(), menus.end(), menuStrResID) != menus.end();
}

}  // namespace

GSErrCode ACAPI_Register_Menu(short menuStrResID, short promptStrResID, APIMenuCodeID menuPosCode, Int32 menuFlags)
{
    if (auto f = InjectedFailure("ACAPI_Register_Menu"))
        return *f;
    if (res::StringCount(menuStrResID) < kMenuFirstItemString)
        return APIERR_RESOURCE;
    if (Registered(menuStrResID))
        return APIERR_REFUSEDCMD;
    Dialogs().registeredMenus.push_back(menuStrResID);
    Record("ACAPI_Register_Menu", std::to_string(menuStrResID) + " prompts " + std::to_string(promptStrResID) +
                                      " position " + std::to_string(menuPosCode) + " flags " +
                                      std::to_string(menuFlags));
    return NoError;
}

GSErrCode ACAPI_Install_MenuHandler(short menuStrResID, APIMenuCommandProc* handlerProc)
{
    if (auto f = InjectedFailure("ACAPI_Install_MenuHandler"))
        return *f;
    if (!handlerProc)
        return APIERR_BADPARS;
    Dialogs().menuHandlers[menuStrResID] = handlerProc;
    Record("ACAPI_Install_MenuHandler", std::to_string(menuStrResID));
    return NoError;
}

namespace kvhost::user {

bool ChooseMenuItem(short menuStrResID, Int32 item)
{
    if (script::Failed())
        return false;
    const API_MenuItemRef ref{menuStrResID, item};
    GS::UniString text;
    if (!Registered(menuStrResID) || MenuItemText(&ref, &text) != NoError) {
        ScriptFail("menu: no item " + std::to_string(item) + " in a registered menu " + std::to_string(menuStrResID));
        return false;
    }
    Int32 flags = 0;
    const auto flagsIt = Dialogs().menuFlags.find({menuStrResID, item});
    if (flagsIt != Dialogs().menuFlags.end())
        flags = flagsIt->second;
    if (flags & API_MenuItemDisabled) {
        ScriptFail("menu: item " + std::to_string(item) + " of menu " + std::to_string(menuStrResID) + " is disabled");
        return false;
    }
    Record("menu", std::to_string(menuStrResID) + "/" + std::to_string(item) + " \"" + Utf8(text) + "\"");
    const auto it = Dialogs().menuHandlers.find(menuStrResID);
    if (it == Dialogs().menuHandlers.end())
        return true;  // the menu shows, but nothing answers it
    API_MenuParams params{};
    params.menuItemRef = ref;
    APIMenuCommandProc* handler = it->second;
    (void)CallAddon("menu handler", APIERR_GENERAL, [&] { return handler(&params); });
    return true;
}

short OnlyRegisteredMenu()
{
    const auto& menus = Dialogs().registeredMenus;
    return menus.size() == 1 ? menus.front() : 0;
}

}  // namespace kvhost::user
