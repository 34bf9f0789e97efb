// The main palette.
#include "ToolsPlt.h"

CToolsPlt gCToolsPlt;
bool gCToolsPltClose = true;
