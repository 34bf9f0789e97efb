// QM_General: the framework's class of static host and system services.
#pragma once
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
