// The add-on's configuration constants that the framework reads.
#pragma once
#include "QM_BuildVariant.h"

inline constexpr const char* sett_ADDON_NAME = "KorvanePlus";
// Names the settings, preferences and presence files.
inline constexpr const char* sett_ADDON_SETTINGS_FILE_NAME = kv::kSettingsFileName;
// The settings file that holds the language: 0 the suite-wide one, 1 the add-on's own.
inline constexpr int sett_ADDON_HAS_OWN_LANGUAGE = 0;
// Suffixes of the languages from index 5 up that the add-on offers.
inline constexpr const char* sett_ADDON_SUPP_EXTRA_LANGUAGES = "jap rus";
inline constexpr bool sett_ADDON_ONLY_PLUS_VERSION = true;
