// QM_Color: the framework's RGB colour, 16-bit channels holding 0 to 255.
#pragma once
#include "GS/GSTypes.h"

struct QM_Color {
    UInt16 red = 0;
    UInt16 green = 0;
    UInt16 blue = 0;
};
