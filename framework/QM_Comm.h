// The suite of add-ons: whether the suite add-on is present, and this
// add-on's presence file in the user's settings folder.
#pragma once
#include "API/Commands.h"
#include "QM_BuildVariant.h"
#include "QM_File.h"

// One add-on of the suite, -3 to 22.
using QM_Comm_AddOnsCode = int;

class QM_Comm {
public:
    static bool SuiteIsLoaded(bool& answered);
    static bool SuiteFileExist();
    static bool SuiteFileLocation(QM_Long const& release, QM_Location& location);
    static bool AddOnFileLocation(QM_Long const& release, QM_Location& location);
    static bool AddOnFileWrite(bool loaded);
    static bool AddOnFileRead();
    static bool AddOnFileDelete();
    static bool AddOnsFileDelete();
    static API_ModulID GetMDID(QM_Comm_AddOnsCode code);

    // The suite add-on's own identifier.
    static const API_ModulID kSuiteMDID;
};
