// The interface language and the localised texts.
#include "QM_Language.h"

#include "API/Environment.h"
#include "API/Resources.h"
#include "QM_AddonConfig.h"
#include "QM_AddonSettings.h"
#include "QM_Globals.h"
#include "QM_StringUnits.h"

QM_LanguageIndex gQM_Language = kQM_English;
bool gQM_AskLanguage = false;

void QM_Language_Reset()
{
    gQM_Language = kQM_English;
    gQM_AskLanguage = false;
}

namespace {

constexpr const char* kSuffixes[kQM_LanguageCount] = {"ita", "int", "fra", "ger", "spa", "jap", "rus"};
constexpr auto kLanguageFile = static_cast<QM_AddonSettings_Type>(sett_ADDON_HAS_OWN_LANGUAGE);

bool ReadText(short id, QM_Long index, QM_String& out)
{
    GS::UniString text;
    if (!ACAPI_Resource_GetLocUStr(&text, id, Int16(index), ACAPI_GetOwnResModule()))
        return false;
    out = QM_FromUniString(text);
    return true;
}

}  // namespace

QM_String QM_Language_Suffix(int index)
{
    if (index < 0 || index >= kQM_LanguageCount)
        return QM_String("");
    return QM_String(kSuffixes[index]);
}

void QM_Language_CheckSupportedLanguage(const char* extraLanguages)
{
    if (gQM_Language < 5)
        return;
    const QM_String offered(extraLanguages);
    if (gQM_Language >= kQM_LanguageCount || offered.IndexOfIgnoreCase(QM_Language_Suffix(gQM_Language), 0) < 0)
        gQM_Language = kQM_English;
}

void QM_Language_CheckSupportedLanguage() { QM_Language_CheckSupportedLanguage(sett_ADDON_SUPP_EXTRA_LANGUAGES); }

bool QM_Language_Read(bool reload)
{
    if (reload)
        QM_AddonSettings_Load(QM_Settings_AllAddons, false);
    gQM_Language = kQM_English;
    QM_String value;
    if (QM_AddonSettings_Get(kLanguageFile, QM_String("Language_str"), &value, true)) {
        for (int i = 0; i < kQM_LanguageCount; ++i) {
            if (QM_String::CompareIgnoreCase(value, 0, QM_Language_Suffix(i), 0, 0) == 0) {
                gQM_Language = QM_LanguageIndex(i);
                break;
            }
        }
    } else if (QM_AddonSettings_Get(kLanguageFile, QM_String("Language"), &value, true)) {
        if (QM_String::IsNumber(value) != 0) {
            const long n = QM_String::ToLong(QM_ToAppBytes(value).c_str());
            if (n >= 0 && n <= 5)
                gQM_Language = QM_LanguageIndex(n);
        }
    } else {
        return false;
    }
    QM_Language_CheckSupportedLanguage();
    return true;
}

bool QM_Language_Write()
{
    if (gQM_Language < 0 || gQM_Language >= kQM_LanguageCount)
        gQM_Language = kQM_English;
    const bool saved =
        QM_AddonSettings_LoadSetSave(kLanguageFile, QM_String("Language_str"), QM_Language_Suffix(gQM_Language), true);
    QM_Language_CheckSupportedLanguage();
    return saved;
}

bool QM_Language_Exists()
{
    return QM_AddonSettings_Get(kLanguageFile, QM_String("Language_str"), nullptr, true) ||
           QM_AddonSettings_Get(kLanguageFile, QM_String("Language"), nullptr, true);
}

QM_String QM_Resource_GetString(short resID, QM_Long index, bool)
{
    QM_String text;
    if (ReadText(resID, index, text))
        return text;
    const bool retry = resID < kQM_FrameworkStrings || gQM_Language != kQM_English;
    if (retry && ReadText(short(resID + 1 - gQM_Language), index, text))
        return text;
    return QM_String("_ERR_NO_");
}

QM_String QM_FrameworkString(QM_Long index)
{
    return QM_Resource_GetString(short(kQM_FrameworkStrings + gQM_Language), index, false);
}
