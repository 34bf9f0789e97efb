// QM_General: static host and system services shared by the whole add-on.
#pragma once
#include "API/LibPart.h"
#include "QM_BuildVariant.h"
#include "QM_String.h"

class QM_General {
public:
    // The lookup every feature uses: the part's index, loading the add-on's library or asking
    // the user when needed; with `warn` an alert tells the user when it is still missing
    // (`message`, or the framework's "library not loaded" text when it is empty).
    static bool GetLPIdxFullLib(QM_String const& name, QM_Long& index, bool warn, QM_String const& message,
                                API_LibTypeID type);
    static bool GetLPIdxFullLibNoCheckLibs(QM_String const& name, QM_Long& index, bool warn,
                                           QM_String const& message, API_LibTypeID type);
};
