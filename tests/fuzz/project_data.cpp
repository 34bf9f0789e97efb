// The project's add-on data text: any bytes read back without harm, and a text the add-on
// writes reads back to the same offset and height.
#include "FuzzSession.h"
#include "ProjectData.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kvfuzz::TheSession();
    const std::string bytes(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    API_Coord offset{0, 0};
    double height = 0;
    (void)ProjectDataParse(QM_String(bytes.c_str(), QM_String::Application), offset, height);
    // Three doubles from the bytes, written and read again.
    if (size >= 3 * sizeof(double)) {
        double v[3];
        std::memcpy(v, data, sizeof v);
        if (std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2])) {
            API_Coord back{0, 0};
            double h = 0;
            if (!ProjectDataParse(ProjectDataText({v[0], v[1]}, v[2]), back, h) || back.x != v[0] || back.y != v[1] ||
                (!ShapeHUnset(v[2]) && h != v[2]))
                std::abort();
        }
    }
    return 0;
}
