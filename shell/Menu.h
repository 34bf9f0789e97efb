// The add-on's menu: one string list a language, the handlers the host calls for it, and
// the host edition the add-on runs in.
#pragma once
#include "API/UserInterface.h"

// The menu of language i is the string list kMenuStrings + i (Italian 0 to Russian 6).
inline constexpr short kMenuStrings = 32500;

// Each calls MenuCommandHandler with its own menu's id and returns 0.
GSErrCode MenuCommandHandler_ITA(const API_MenuParams* params);
GSErrCode MenuCommandHandler_INT(const API_MenuParams* params);
GSErrCode MenuCommandHandler_FRA(const API_MenuParams* params);
GSErrCode MenuCommandHandler_GER(const API_MenuParams* params);
GSErrCode MenuCommandHandler_ESP(const API_MenuParams* params);
GSErrCode MenuCommandHandler_JAP(const API_MenuParams* params);
GSErrCode MenuCommandHandler_RUS(const API_MenuParams* params);

// Acts on a menu choice that is this menu's (`id`) while the preferences part can be found.
void MenuCommandHandler(const API_MenuParams* params, short id);

// A new load: the next accepted menu choice is the first again.
void MenuResetFirstTime();

// Whether the host is the Austrian edition (its language code is "AUT").
bool IsArchiCADAustrian();
