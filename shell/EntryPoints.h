// The flags that the add-on's entry points set at load.
#pragma once

// Whether a terrain update asks first; true after every load, never stored.
extern bool gShowForceDlg;
// The host edition: Austrian, and the Norwegian input switched on.
extern bool gIsACAustrian;
extern bool gIsACNorvegian;
