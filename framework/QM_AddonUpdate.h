// The add-on's version line and its record, in both deliverables (the About box shows them).
// The update check that compares such lines lives in QM_AddonUpdateCheck_Mac.h.
#pragma once
#include "QM_List.h"
#include "QM_String.h"

// One add-on line: name, version, host word, date (day first) and tokens.
struct QM_AddonUpdate_Addon {
    QM_String name;
    QM_String versionText;
    short version[4] = {0, 0, 0, 0};
    short hostVersion = 0;
    QM_String sortDate;  // yyyymmdd
    QM_String date;      // as written
    bool isEdu = false;
    QM_List<short> languages;  // language indexes of the tokens, in line order
    QM_String text;            // the text lines that follow the line in the versions file
    bool forSE = false;
    bool forSuite = true;
};

// The date as written (dd/mm/yyyy) rearranged as yyyymmdd, chosen by position alone.
QM_String QM_AddonUpdate_FormatDate(QM_String& date);

// Fills the record from a line; an empty line resets it to a new record's values.
void QM_AddonUpdate_SplitAddonVersion(QM_String line, QM_AddonUpdate_Addon& addon);
