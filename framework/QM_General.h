// QM_General: the framework's class of static host and system services.
#pragma once
#include "API/Elements.h"
#include "API/LibPart.h"
#include "QM_BuildVariant.h"
#include "QM_File.h"
#include "QM_String.h"

// What a URL download tells its callback.
enum QM_URL_Message : int {
    QM_URL_Opened = 0,    // connected; the callback's 1 declines the download
    QM_URL_Failed = 1,    // no file, a stream error, a failed write or the time-out; the file is closed
    QM_URL_Data = 2,      // a chunk went to the file; progress is always 0.5
    QM_URL_Finished = 3,  // the body has ended; the file is closed
};

using QM_URL_CallBack = int (*)(QM_URL_Message message, double progress, void* userData);

class QM_General {
public:
    // Host and system services (QM_General.cpp; the members marked macOS in QM_General_Mac.cpp).

    // The add-on's data block in the project (module data under the empty name).
    // True when the project holds the block; `text` is empty otherwise.
    static bool DoModuleDataRead(QM_String& text);
    // True when the block now holds `text`, or was removed for an empty text. A refused
    // store keeps the old block.
    static bool DoModuleDataStore(QM_String const& text);
    // The GUID of its text form; the null GUID when the text is no GUID.
    static API_Guid StringToGuid(QM_String const& text);
    // The documentation file "Documentation/<prefix><name>[_first][second][suffix].pdf" beside
    // the add-on, the English file's when the language's own is missing. -1: no number.
    static QM_Location DocLoc(QM_String const& name, short first, short second, QM_String const& suffix);
    // True when a file exists at the location; it is then handed to the system to open.
    static bool LaunchDocByLoc(QM_Location const& location);

    // macOS variant only.
    // False when the host cannot report the project; an untitled project has an empty title.
    static bool HostProjectTitle(QM_String& title, bool* untitled);
    // 1 when the current engine's menu text contains `text` (any case), 0 when not, -1 when
    // the host cannot tell the current engine.
    static short CheckCurrentRenderingEngine(QM_String const& text);
    // True when the first engine whose menu text contains `text` is current afterwards.
    static bool SetRenderingEngine(QM_String const& text);
    static bool OpenFolderByLoc(QM_Location& location);
    static bool LaunchDocByPath(QM_String const& path);

    // The lookup every feature uses: the part's index, loading the add-on's library or asking
    // the user when needed; with `warn` an alert tells the user when it is still missing
    // (`message`, or the framework's "library not loaded" text when it is empty).
    static bool GetLPIdxFullLib(QM_String const& name, QM_Long& index, bool warn, QM_String const& message,
                                API_LibTypeID type);
    static bool GetLPIdxFullLibNoCheckLibs(QM_String const& name, QM_Long& index, bool warn,
                                           QM_String const& message, API_LibTypeID type);

    // macOS variant only (QM_General_URL_Mac.cpp).
    // Copies what an http or https URL returns into the target file. True: the transfer runs
    // on the host's run loop and every message comes from there, after this returns. False:
    // nothing was started, no message follows and nothing is left behind.
    [[nodiscard]] static bool URLDownload(QM_String const& url, QM_Location const& target, QM_URL_CallBack callback,
                                          void* userData);
    // Hands an http or https URL (its first 255 bytes) to the system browser.
    static bool LaunchURLByPath(QM_String const& url);
};

// Hands the location's path (every ':' made '/') to the system's open facility as one
// argument; the macOS variant's way of opening.
void QM_General_LaunchDoc(QM_Location const& location);
