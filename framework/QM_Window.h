// The host's front window as on-screen feedback needs it.
#pragma once

class QM_Window {
public:
    // The size unit of on-screen feedback in model units: 0.025 of the zoom box's width
    // in a plan-type window, 30 pixels' worth in the 3D window; 0 when the host cannot say.
    static double GetScale();
};
