// QM_Library: the loaded library folders, the add-on's full library and the user's choice of one.
#pragma once
#include "QM_File.h"
#include "QM_List.h"
#include "QM_String.h"

// Name of the add-on's full library folder beside the add-on.
extern const char* const kFullLibraryStr;

class QM_Library {
public:
    // The embedded library first, then the other loaded folders in the host's order.
    static bool Libraries(QM_List<QM_Location>& out);
    // The host's error code; `out` is set only when the project has an embedded library.
    [[nodiscard]] static GSErrCode GetEmbeddedLibraryLocation(QM_Location& out);
    // Adds the add-on's full library unless it is loaded (with `checkLoaded`) or missing.
    static bool Load(bool checkLoaded);
    // The folder dialog; true when the user chose a folder and the host loaded it.
    static bool Ask(QM_String const& title, bool prefixAddOnName);
};
