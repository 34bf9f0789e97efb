// The flags that the add-on's entry points set at load.
#pragma once

// Whether a terrain update asks first; true after every load, never stored.
extern bool gShowForceDlg;
// Whether objects keep their level while moved in plan (the XY edit switch); true after every load.
extern bool gIsXYEdit;
// The host edition: Austrian, and the Norwegian input switched on.
extern bool gIsACAustrian;
extern bool gIsACNorvegian;
