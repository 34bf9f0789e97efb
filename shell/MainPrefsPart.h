// The preferences part as the settings store finds it.
#pragma once
#include "QM_String.h"

#include "API/AddPar.h"

// The part's index, or -1: in the loaded library, or with `fullLibrary` also after loading the
// add-on's library folder.
QM_Long PrefsPartIndex(bool fullLibrary);
// The part's parameter list, which the caller releases; nullptr when it cannot be read.
API_AddParType** PrefsPartParams(QM_Long index);
