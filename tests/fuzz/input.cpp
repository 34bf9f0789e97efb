// The input toolkit: lines read in chunks equal lines read whole, whatever the
// borders, and the cursor never reads past its span.
#include "KvInput/Cursor.h"
#include "KvInput/LineReader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Outcome {
    std::vector<std::string> lines;
    std::vector<int> ends;
    bool ok = true;
    std::uint64_t failLine = 0;
};

Outcome Read(const std::uint8_t* data, std::size_t size, kvinput::Encoding enc, std::size_t chunk)
{
    kvinput::LineReader reader({64, 256}, enc);
    Outcome out;
    std::string line;
    for (std::size_t at = 0; at < size; at += chunk) {
        reader.Feed(data + at, size - at < chunk ? size - at : chunk);
        while (reader.Next(line)) {
            out.lines.push_back(line);
            out.ends.push_back(int(reader.LastEnd()));
        }
    }
    reader.Finish();
    while (reader.Next(line)) {
        out.lines.push_back(line);
        out.ends.push_back(int(reader.LastEnd()));
    }
    out.ok = reader.Ok();
    out.failLine = reader.Why().line;
    if (out.ok && !reader.Done())
        std::abort();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const kvinput::Encoding enc = kvinput::Encoding(data[0] % 4);
    const std::size_t chunk = 1 + data[1] % 17;
    data += 2;
    size -= 2;
    const Outcome whole = Read(data, size, enc, size ? size : 1);
    const Outcome parts = Read(data, size, enc, chunk);
    // A too-long line may be seen before its end arrives; everything else is the same.
    if (whole.ok != parts.ok || whole.failLine != parts.failLine)
        std::abort();
    if (whole.ok && (whole.lines != parts.lines || whole.ends != parts.ends))
        std::abort();

    // Lines of a buffer held whole, read again from the start of one of them with the lines
    // before it counted: the same lines from there, and the same failure.
    if (enc == kvinput::Encoding::Bytes || enc == kvinput::Encoding::Utf8) {
        const std::string_view all(reinterpret_cast<const char*>(data), size);
        kvinput::WholeLines held(all, {64, 256}, enc);
        std::vector<std::size_t> starts;
        std::vector<std::string_view> lines;
        std::string_view line;
        while (held.Next(line)) {
            starts.push_back(std::size_t(held.LineOffset()));
            lines.push_back(line);
        }
        const std::size_t k = starts.empty() ? 0 : chunk % starts.size();
        kvinput::WholeLines again(all, {64, 256}, enc, starts.empty() ? 0 : starts[k], k);
        for (std::size_t i = k; again.Next(line); ++i)
            if (i >= lines.size() || line != lines[i])
                std::abort();
        if (again.Ok() != held.Ok() || again.Why().message != held.Why().message ||
            again.Why().offset != held.Why().offset || again.Why().line != held.Why().line)
            std::abort();
    }

    kvinput::Cursor c(data, size);
    std::uint32_t u32 = 0;
    double f = 0;
    std::string text;
    // Bounded: a seek may go back.
    for (int step = 0; step < 4096 && c.Ok() && !c.AtEnd(); ++step) {
        std::uint8_t op = 0;
        c.U8(op);
        switch (op % 4) {
        case 0:
            c.U32(u32);
            break;
        case 1:
            c.F64(f);
            break;
        case 2:
            c.Text(text, u32 % 64);
            break;
        default:
            c.Seek(u32 % (size + 2));
            break;
        }
        if (c.Offset() > c.Size())
            std::abort();
    }
    return 0;
}
