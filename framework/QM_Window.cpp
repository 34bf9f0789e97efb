// The feedback scale of the host's front window.
#include "QM_Window.h"

#include "API/Database.h"
#include "API/View3D.h"
#include "API/HostErrors.h"

#include <cmath>

double QM_Window::GetScale()
{
    API_WindowInfo window;
    if (ACAPI_Database_GetFrontWindow(&window) != NoError)
        return 0;
    if (window.typeID == APIWind_3DModelID) {
        // The 3D window: 30 over the second value of its settings record.
        API_3DWindowInfo info;
        if (ACAPI_Environment_Get3DWindowSets(&info) != NoError)
            return 0;
        if (!(info.vSize > 0) || !std::isfinite(info.vSize))
            return 0;  // no scale can be told; never divide by zero
        return 30.0 / info.vSize;
    }
    API_Box box;
    if (ACAPI_Database_GetZoom(&box) != NoError)
        return 0;
    return std::fabs(box.xMax - box.xMin) * 0.025;
}
