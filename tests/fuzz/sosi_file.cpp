// SOSI files: any bytes under any settings read without harm; every object kept has
// finite coordinates inside the extent, and the filters keep what they promise.
#include "FuzzSession.h"
#include "SOSIFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kvfuzz::TheSession();
    if (size < 1)
        return 0;
    // One byte of settings, the rest is the file.
    const std::uint8_t a = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    SOSIFileCls r;
    r.kind = 3;
    r.importKind = a & 3 ? (a & 3) - 1 : 0;
    r.skipHeights = (a & 4) != 0;
    r.distance = (a & 8) ? 0.5 : 0;
    r.filterDistance = (a & 16) ? 1.0 : 0.1;
    r.files.emplace_back();
    kvinput::Failure why;
    const short code = r.ReadBytes(bytes, r.files[0], why);
    if ((code != 0) != why.Failed() || (code != 0 && code != 8 && code != 34))
        std::abort();
    if (code != 0)
        return 0;
    for (std::size_t i = 0; i < r.objTypes.size(); ++i) {
        r.objTypes[i].import = ((a >> 5) + i) % 3 != 0;
        r.objTypes[i].filter = ((a >> 6) + i) % 2 == 0;
        r.objTypes[i].filterDist = 0.25;
    }
    r.ImportData();
    if (r.imported > r.read || std::size_t(r.imported) < r.objects.size())
        std::abort();
    r.ComputeBox();
    auto bad = [](API_Coord3D const& p) { return !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z); };
    auto outside = [&](API_Coord3D const& p) {
        return p.x < r.extent.xmin || p.x > r.extent.xmax || p.y < r.extent.ymin || p.y > r.extent.ymax;
    };
    for (auto const& o : r.objects) {
        for (auto const& p : o.coords)
            if (bad(p))
                std::abort();
        for (auto const& ring : o.parts) {
            if (ring.size() <= 3)
                std::abort();
            for (auto const& p : ring)
                if (bad(p) || outside(p))
                    std::abort();
        }
        if (o.kind == SOSI_Linje || o.kind == SOSI_Kurve) {
            if (o.coords.size() < 2)
                std::abort();
            for (auto const& p : o.coords)
                if (outside(p))
                    std::abort();
        }
        if (o.kind >= SOSI_Bue && o.kind <= SOSI_Sirkelp) {
            QM_Arc arc;
            if (o.kind <= SOSI_Buep)
                r.ArcFromBUE(o, arc);
            else
                r.CircleFromSIRKEL(o, arc);
            if (!(arc.radiusX > 0) || !std::isfinite(arc.origin.x) || !std::isfinite(arc.origin.y))
                std::abort();
        }
    }
    r.altitudeFilter = true;
    r.equidistance = (a & 128) ? 0.5 : 0;
    const std::size_t before = r.objects.size();
    r.FilterKurve();
    if (r.objects.size() > before)
        std::abort();
    return 0;
}
