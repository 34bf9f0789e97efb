// ASCII grids: any bytes under any settings read without harm; a malformed
// header refuses the file before any cell, and every cell kept stands on the grid.
#include "ASCFile.h"
#include "FuzzSession.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kvfuzz::TheSession();
    if (size < 1)
        return 0;
    const std::uint8_t a = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    ASCFile::ASCFileCls r;
    r.autoDetect = (a & 1) != 0;
    r.split.separatorMode = 1 + ((a >> 1) & 3);
    r.split.separator = (a & 8) ? ';' : '\t';
    r.unit = short((a >> 4) & 3);
    r.swapXY = (a & 0x40) != 0;
    r.skipFirstRow = (a & 0x80) != 0;
    r.distance = (a & 0x20) ? 1.0 : 0;
    r.InitConfig(bytes);
    std::vector<std::string> preview;
    kvinput::Failure head;
    if (r.ReadFile5Rows(bytes, preview, head) == head.Failed() || preview.size() > 5)
        std::abort();
    kvinput::Failure why;
    const bool ok = r.ReadBytes(bytes, why);
    if (ok == why.Failed() || (!ok && (r.read != 0 || !r.points.empty())))
        std::abort();
    if (!ok)
        return 0;
    ASCFile::ASCHeader const& h = r.header;
    if (h.ncols < 1 || h.nrows < 1 || !(h.cellsize > 0) || double(h.ncols) * h.nrows > double(bytes.size()))
        std::abort();
    if (r.imported != std::int64_t(r.points.size()) || r.imported > r.read)
        std::abort();
    // Where rounding cannot hide a misplaced cell.
    const bool plain = std::fabs(h.xllcorner) < 1e6 && h.cellsize > 1e-3 && h.cellsize < 1e6;
    for (auto const& p : r.points) {
        if (!(p.x >= r.extent.xmin && p.x <= r.extent.xmax && p.y >= r.extent.ymin && p.y <= r.extent.ymax))
            std::abort();
        if (!plain)
            continue;
        const double gx = (r.swapXY ? p.y : p.x) / r.unitFactor - h.xllcorner;
        // Whole cells from the corner (within rounding).
        const double k = gx / h.cellsize;
        if (!(k > -0.5) || std::fabs(k - std::round(k)) > 1e-6 * (1 + std::fabs(k)))
            std::abort();
    }
    return 0;
}
