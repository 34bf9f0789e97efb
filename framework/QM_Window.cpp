// QM_Window: the feedback scale of the front window.
#include "QM_Window.h"

#include "API/Database.h"
#include "API/Input.h"

#include <cmath>

double QM_Window::GetScale()
{
    API_WindowInfo win{};
    if (ACAPI_Database_GetFrontWindow(&win) != NoError)
        return 0;
    if (win.typeID == APIWind_3DModelID) {
        API_3DWindowInfo info{};
        if (ACAPI_Environment_Get3DWindowInfo(&info) != NoError)
            return 0;
        // A view without a scale has no pixel size to offer.
        if (!(info.pixelsPerUnit > 0) || !std::isfinite(info.pixelsPerUnit))
            return 0;
        return 30.0 / info.pixelsPerUnit;
    }
    API_Box box{};
    if (ACAPI_Database_GetZoom(&box) != NoError)
        return 0;
    return 0.025 * std::fabs(box.xMax - box.xMin);
}
