// The interface language, kept in the settings file, and the localised texts
// of the add-on's string lists.
#pragma once
#include "QM_BuildVariant.h"
#include "QM_String.h"

#include <type_traits>

using QM_LanguageIndex = std::conditional_t<kv::kWindowsVariant, std::int32_t, std::int16_t>;

// 0 Italian, 1 English, 2 French, 3 German, 4 Spanish, 5 Japanese, 6 Russian.
extern QM_LanguageIndex gQM_Language;

constexpr int kQM_LanguageCount = 7;
constexpr QM_LanguageIndex kQM_English = 1;
// First id of the framework's own string lists.
constexpr short kQM_FrameworkStrings = 32710;

// The suffix of a language index ("ita", "int", ...); empty outside 0 to 6.
QM_String QM_Language_Suffix(int index);

bool QM_Language_Read(bool reload);
bool QM_Language_Write();
bool QM_Language_Exists();
void QM_Language_CheckSupportedLanguage();
// The same against another list of offered extra languages.
void QM_Language_CheckSupportedLanguage(const char* extraLanguages);
QM_String QM_Resource_GetString(short resID, QM_Long index, bool unused = true);
