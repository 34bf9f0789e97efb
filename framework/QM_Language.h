// The interface language, kept in the settings file, and the localised texts
// of the add-on's string lists.
#pragma once
#include "QM_BuildVariant.h"
#include "QM_String.h"

#include <type_traits>

using QM_LanguageIndex = std::conditional_t<kv::kWindowsVariant, std::int32_t, std::int16_t>;

// 0 Italian, 1 English, 2 French, 3 German, 4 Spanish, 5 Japanese, 6 Russian.
extern QM_LanguageIndex gQM_Language;
// The flag of the language choice; the add-on's menu and input commands only clear it.
extern bool gQM_AskLanguage;

constexpr int kQM_LanguageCount = 7;
constexpr QM_LanguageIndex kQM_English = 1;
// First id of the framework's own string lists (one a language: the id plus the language index).
constexpr short kQM_FrameworkStrings = 32710;

// Indexes of the framework's texts in its string lists, with their English wording.
enum QM_FrameworkText : QM_Long {
    kQM_Text_ImageFormat = 2,              // "Image Format:"
    kQM_Text_Name = 3,                     // "Name:"
    kQM_Text_Cancel = 5,                   // "Cancel"
    kQM_Text_Help = 7,                     // "Help"
    kQM_Text_ShowUnlock = 9,               // "Show/Unlock"
    kQM_Text_Error = 10,                   // "Error"
    kQM_Text_ImageSelection = 11,          // "Image Selection"
    kQM_Text_Libraries = 12,               // "Libraries"
    kQM_Text_LibrarySelection = 13,        // "Library Selection"
    kQM_Text_Warning = 14,                 // "Warning"
    kQM_Text_Phase = 15,                   // "Phase"
    kQM_Text_UnknownDocument = 28,         // "unknown document!"
    kQM_Text_LayerHidden = 29,             // "The chosen layer is hidden and/or blocked."
    kQM_Text_LayerDeleted = 30,            // "The former layer of this tool has been deleted. ..."
    kQM_Text_NoConnection = 33,            // "Unable to get an internet connection."
    kQM_Text_UpdateAvailable = 34,         // "An update is available on the Quellmark web site."
    kQM_Text_NoUpdate = 35,                // "No update available at present."
    kQM_Text_News = 37,                    // "Check for Quellmark News..."
    kQM_Text_CurvedSideSegmentation = 40,  // "Curved side segmentation"
    kQM_Text_SegmentsAlongArc = 41,        // "Segments along arc:"
    kQM_Text_SegmentsSmallRadius = 42,     // "Segments along arc with radius of less than:"
    kQM_Text_SegmentationSettings = 43,    // "Curve segmentation settings"
    kQM_Text_UseForAllObjects = 44,        // "use for all the objects"
    kQM_Text_SaveAsLibraryPart = 52,       // "Save as Library Part"
    kQM_Text_SaveInto = 53,                // "Save Into:"
    kQM_Text_Save = 54,                    // "Save"
    kQM_Text_TeamworkAdvice = 55,          // "If you are in Teamwork mode, we suggest you to save ..."
    kQM_Text_Type = 56,                    // "Type:"
    kQM_Text_BuiltInLibrary = 57,          // "Built-in Library"
    kQM_Text_OnlyBMP = 58,                 // "You can select only BMP format images"
    kQM_Text_OnlyGIF = 59,                 // "... GIF ..."
    kQM_Text_OnlyJPEG = 60,                // "... JPEG ..."
    kQM_Text_OnlyPICT = 61,                // "... PICT ..."
    kQM_Text_OnlyTIFF = 62,                // "... TIFF ..."
    kQM_Text_OK = 64,                      // "OK"
    kQM_Text_RestartForLanguage = 65,      // "To enable the selected language, start ... again."
    kQM_Text_LanguageNotSaved = 66,        // "The chosen language could not be saved: ..."
    kQM_Text_DownloadUpdate = 79,          // "Download update…"
    kQM_Text_AddonUpToDate = 80,           // "Your ADDONNAME plug-in is up-to-date!"
    kQM_Text_AddonUpdateAvailable = 81,    // "ADDONNAME plug-in: update available!"
    kQM_Text_LibraryUpToDate = 82,         // "Your ADDONLIBNAME Library is up-to-date!"
    kQM_Text_DownloadLibrary = 84,         // "Download Library..."
    kQM_Text_LibraryNotLoaded = 85,        // "Attention: Library not loaded."
};

// The suffix of a language index ("ita", "int", ...); empty outside 0 to 6.
QM_String QM_Language_Suffix(int index);

bool QM_Language_Read(bool reload);
bool QM_Language_Write();
bool QM_Language_Exists();
void QM_Language_CheckSupportedLanguage();
// The same against another list of offered extra languages.
void QM_Language_CheckSupportedLanguage(const char* extraLanguages);
QM_String QM_Resource_GetString(short resID, QM_Long index, bool unused = true);
// Text `index` (a QM_FrameworkText) of the framework's string list in the current language.
QM_String QM_FrameworkString(QM_Long index);
