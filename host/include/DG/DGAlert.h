// The host's modal alert box.
#pragma once
#include "GS/UniString.h"

enum DGAlertType : Int16 {
    DG_ERROR = -1,
    DG_WARNING = -2,
    DG_INFORMATION = -3,
};

// Shows an alert with up to three buttons (an empty caption: no such button)
// and returns the number (1 to 3) of the button the user pressed.
Int16 DGAlert(Int16 type, const GS::UniString& title, const GS::UniString& largeText, const GS::UniString& smallText,
              const GS::UniString& button1, const GS::UniString& button2 = GS::UniString(),
              const GS::UniString& button3 = GS::UniString());
