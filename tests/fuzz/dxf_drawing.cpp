// DXF drawings: any bytes under any settings read without harm; a refused drawing
// leaves no layer, and everything kept lies inside the extent.
#include "DXFFile.h"
#include "FuzzSession.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kvfuzz::TheSession();
    if (size < 1)
        return 0;
    // One byte of settings, the rest is the drawing.
    const std::uint8_t a = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    DXFFileCls r;
    r.grouping = (a & 1) != 0;
    r.unitIsMillimetres = (a & 2) != 0;
    r.distance = (a & 4) ? 0.5 : 0;
    r.nodeDistance = (a & 8) ? 1.0 : 0.1;
    kvinput::Failure why;
    const short code = r.ReadPairsAndLayers(bytes, why);
    if ((code != 0) != why.Failed() || (code != 0 && code != 8 && code != 34) || (code != 0 && !r.layers.empty()))
        std::abort();
    if (code != 0)
        return 0;
    for (std::size_t i = 0; i < r.layers.size(); ++i) {
        r.layers[i].import = ((a >> 4) + i) % 3 != 0;
        r.layers[i].asConstraints = ((a >> 6) + i) % 2 == 0;
    }
    r.ReadChosen();
    auto inside = [&](double x, double y) {
        return x >= r.extent.xmin && x <= r.extent.xmax && y >= r.extent.ymin && y <= r.extent.ymax;
    };
    std::int64_t made = 0;
    for (auto const& p : r.points) {
        if (!inside(p.x, p.y) || p.layer < 0 || std::size_t(p.layer) >= r.layers.size())
            std::abort();
        made += p.group == 0 ? 1 : 0;
    }
    for (auto const& p : r.constraintPoints)
        if (!inside(p.x, p.y) || p.group < 0 || p.group > r.groupCounter)
            std::abort();
    for (auto const& c : r.constraints)
        if (!inside(c.x1, c.y1) || !inside(c.x2, c.y2) || c.group < 0 || c.group > r.groupCounter)
            std::abort();
    if (r.imported != made + std::int64_t(r.constraintPoints.size()) || r.imported > r.read)
        std::abort();
    return 0;
}
