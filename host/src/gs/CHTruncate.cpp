// CHTruncate: cuts a byte string at a character boundary of its encoding.
#include "GS/CHTruncate.h"

#include <cstring>
#include <string>

void CHTruncate(const char* src, char* dst, Int32 dstSize, GS::CharCode code)
{
    if (!dst || dstSize <= 0)
        return;
    dst[0] = 0;
    if (!src)
        return;
    const std::size_t n = std::strlen(src);
    const std::size_t limit = std::size_t(dstSize) - 1;
    if (n <= limit) {
        std::memcpy(dst, src, n + 1);
        return;
    }
    // Walk the text character by character; a character whose bytes are not the
    // source's own (it did not decode) ends the copy, as does one that would not fit.
    GS::UniString text;
    GS::UniString::FromBytes(src, n, code, text, GS::Conversion::Lossy);
    const GS::UniChar* units = text.ToUStr();
    const GS::USize count = text.GetLength();
    std::size_t used = 0;
    for (GS::USize i = 0; i < count;) {
        const GS::USize len =
            (units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
                ? 2
                : 1;
        std::string bytes;
        if (!GS::UniString(units + i, len).ToBytes(code, bytes, GS::Conversion::Strict) || bytes.empty() ||
            used + bytes.size() > limit || std::memcmp(src + used, bytes.data(), bytes.size()) != 0)
            break;
        used += bytes.size();
        i += len;
    }
    std::memcpy(dst, src, used);
    dst[used] = 0;
}
