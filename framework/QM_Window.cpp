// The feedback scale of the host's front window.
#include "QM_Window.h"

#include "API/Database.h"
#include "API/HostErrors.h"

#include <cmath>

double QM_Window::GetScale()
{
    API_WindowInfo window;
    if (ACAPI_Database_GetFrontWindow(&window) != NoError)
        return 0;
    if (window.typeID == APIWind_3DModelID) {
        API_3DWindowInfo info;
        if (ACAPI_Environment_Get3DWindowInfo(&info) != NoError)
            return 0;
        // A zoom of zero (or nonsense) would make the scale infinite: the host cannot tell.
        if (!(info.zoom > 0) || !std::isfinite(info.zoom))
            return 0;
        return 30.0 / info.zoom;
    }
    API_Box box;
    if (ACAPI_Database_GetZoom(&box) != NoError)
        return 0;
    return std::fabs(box.xMax - box.xMin) * 0.025;
}
