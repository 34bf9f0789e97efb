// Text point files: any bytes under any settings read without harm; a refused
// file leaves nothing read, and every point kept lies inside the extent.
#include "FuzzSession.h"
#include "TextFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kvfuzz::TheSession();
    if (size < 2)
        return 0;
    // Two bytes of settings, the rest is the file.
    const std::uint8_t a = data[0], b = data[1];
    const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    TextFileCls r;
    r.autoDetect = (a & 1) != 0;
    r.layout = (a >> 1) & 7;
    r.split.separatorMode = 1 + ((a >> 4) & 3);
    static const char kSeparators[] = {'\t', ';', ' ', ',', 0, '|', 'x', '\t'};
    r.split.separator = kSeparators[b & 7];
    r.split.minimumBlankRun = 1 + ((b >> 3) & 3);
    r.unit = short((b >> 5) & 7);
    r.swapXY = (a & 0x40) != 0;
    r.skipFirstRow = (a & 0x80) != 0;
    r.distance = (b & 0x80) ? 0.5 : 0;
    r.InitConfig(bytes);
    std::vector<std::string> preview;
    TextFileCls::ReadFile5Rows(bytes, r.skipFirstRow, preview);
    if (preview.size() > 5)
        std::abort();
    kvinput::Failure why;
    const bool ok = r.ReadBytes(bytes, why);
    if (ok == why.Failed() || (!ok && (r.read != 0 || !r.points.empty())))
        std::abort();
    if (r.imported != std::int64_t(r.points.size()) || r.imported > r.read || !r.blocks.empty() || !r.rows.empty())
        std::abort();
    for (auto const& p : r.points)
        if (!(p.x >= r.extent.xmin && p.x <= r.extent.xmax && p.y >= r.extent.ymin && p.y <= r.extent.ymax))
            std::abort();
    return 0;
}
