// QM_Window: what the framework needs to know about the host's current window.
#pragma once
#include "API/Elements.h"

class QM_Window {
public:
    QM_Window() = delete;

    // The size unit of on-screen feedback in model units, from the front window; 0 when the
    // host cannot tell.
    static double GetScale();
    // macOS variant only: the floor-plan marker (section, elevation or interior elevation)
    // that opens the current window, copied into `marker`.
    static bool PlanElement(API_Element& marker);
};
