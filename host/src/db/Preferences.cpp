// The user's preferences: the working units.
#include "API/Preferences.h"

#include "API/HostErrors.h"
#include "DialogModel.h"
#include "Project.h"
#include "Session.h"
#include "db/Store.h"

#include <cstring>
#include <string>

using namespace kvhost::db;

// Answers the query for working units from the project's length decimals, and lets the user's
// choice of length unit reach the dialogs and the add-ons.
GSErrCode ACAPI_Environment_GetPreferences(void* prefs, API_PrefsTypeID kind)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Environment_GetPreferences"))
        return *f;
    if (!prefs || kind != APIPrefs_WorkingUnitsID)
        return APIERR_BADPARS;
    auto* units = static_cast<API_WorkingUnitPrefs*>(prefs);
    // Fields not set below reach the caller as zero.
    std::memset(units, 0, sizeof *units);
    units->lengthDecimals = GetProject().lengthDecimals;
    units->angleDecimals = 2;
    kvhost::Record("ACAPI_Environment_GetPreferences", std::to_string(units->lengthDecimals));
    return NoError;
}

namespace kvhost {

void SetLengthDecimals(Int16 decimals) { GetProject().lengthDecimals = decimals; }

bool UserSetLengthUnit(Int32 unit)
{
    // Units 0 to 2 are accepted; another value changes nothing and is not recorded.
    if (unit < 0 || unit > 2)
        return false;
    DGUnitData& units = dg::Dialogs().units;
    const bool changed = units.lengthUnit != unit;
    units.lengthUnit = unit;
    Record("length unit", std::to_string(unit));
    // Choosing the unit already in force succeeds but sends no event.
    if (changed)
        SendProjectEvent(APINotify_UnitChanged);
    return true;
}

}  // namespace kvhost
