// The main palette and the state it shares with the menu and the project events.
#pragma once
#include "QM_Dialogs.h"

class CToolsPlt : public QM_ToolsPlt {
public:
    CToolsPlt() = default;
};

extern CToolsPlt gCToolsPlt;
// Whether the main palette has been closed (set on unload, cleared when the menu opens it).
extern bool gCToolsPltClose;
