// The sub-palettes' reset for a tree that has no sub-palettes yet: there is no state record to
// reset. Built only while shell/SubPlts.cpp is missing (addon/ and tests/ CMakeLists.txt).
#include "SubPlts.h"

void ResetSubPalettes() {}
