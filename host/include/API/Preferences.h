// The user's preferences, read by kind.
#pragma once
#include "API/APICoords.h"
#include "GS/GSTypes.h"

enum API_PrefsTypeID : Int32 {
    APIPrefs_WorkingUnitsID = 0,  // the units and decimals numbers are shown with
};

struct API_WorkingUnitPrefs {
    Int16 lengthDecimals;  // decimals shown for lengths; negative: as few as needed
    Int16 angleDecimals;
    Int32 filler;
};

// 'PREF': the preferences of `kind` into `prefs`, a record of that kind.
[[nodiscard]] GSErrCode ACAPI_Environment_GetPreferences(void* prefs, API_PrefsTypeID kind);
