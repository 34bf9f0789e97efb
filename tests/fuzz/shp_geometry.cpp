// Shapefile geometry: any bytes read without harm; a refused file keeps no record, and every
// kept record's part starts, heights and measures fit its points.
#include "SHPFile.h"
#include "FuzzSession.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

template <class P>
void CheckParts(P const& p)
{
    if (p.parts.size() != std::size_t(p.numParts) || p.points.size() != std::size_t(p.numPoints))
        std::abort();
    for (std::size_t k = 0; k < p.parts.size(); ++k)
        if (p.parts[k] < 0 || p.parts[k] > p.numPoints || (k > 0 && p.parts[k] < p.parts[k - 1]))
            std::abort();
}

template <class P>
void CheckZ(P const& p)
{
    if (p.z.size() != p.points.size() || (!p.m.empty() && p.m.size() != p.points.size()))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kvfuzz::TheSession();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    GISCls g;
    kvinput::Failure why;
    const short code = g.ReadBytes(bytes, why);
    if ((code != 0) != why.Failed() || (code != 0 && code != 8 && code != 34))
        std::abort();
    const std::size_t kept = g.points.size() + g.polylines.size() + g.polygons.size() + g.multipoints.size() +
                             g.pointsZ.size() + g.polylinesZ.size() + g.polygonsZ.size() + g.multipointsZ.size() +
                             g.pointsM.size() + g.polylinesM.size() + g.polygonsM.size() + g.multipointsM.size() +
                             g.multipatches.size();
    if (code != 0) {
        if (kept != 0)
            std::abort();
        return 0;
    }
    if (std::int64_t(kept) > g.count)
        std::abort();
    for (auto const& p : g.polylines)
        CheckParts(p);
    for (auto const& p : g.polygons)
        CheckParts(p);
    for (auto const& p : g.polylinesZ) {
        CheckParts(p);
        CheckZ(p);
    }
    for (auto const& p : g.polygonsZ) {
        CheckParts(p);
        CheckZ(p);
    }
    for (auto const& p : g.multipatches) {
        CheckParts(p);
        CheckZ(p);
        if (p.partTypes.size() != p.parts.size())
            std::abort();
    }
    for (auto const& p : g.multipointsZ)
        CheckZ(p);
    // The entities made of the records stay within them.
    ShapeCls shape;
    shape.geometry = g;
    shape.DataToGISStructure(true);
    shape.CheckPolys();
    for (auto const& e : shape.entities)
        if (e.row < 0 || e.row >= g.count)
            std::abort();
    return 0;
}
