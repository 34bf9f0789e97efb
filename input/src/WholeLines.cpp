// Lines of a buffer held whole: line ends found eight bytes at a time, and the
// UTF-8 check skipped for lines of ASCII.
#include "KvInput/LineReader.h"

namespace kvinput {

WholeLines::WholeLines(std::string_view bytes, LineLimits limits, Encoding encoding)
    : bytes_(bytes), limits_(limits), encoding_(encoding)
{
    if (encoding != Encoding::Bytes && encoding != Encoding::Utf8)
        Fail("UTF-16 is read by LineReader", 0);
}

WholeLines::WholeLines(std::string_view bytes, LineLimits limits, Encoding encoding, std::size_t from,
                       std::uint64_t linesBefore)
    : WholeLines(bytes, limits, encoding)
{
    at_ = from;
    lines_ = linesBefore;
}

bool WholeLines::Fail(const std::string& why, std::uint64_t offset)
{
    if (!failure_.Failed()) {
        failure_.message = why;
        failure_.offset = offset;
        failure_.line = lines_ + 1;
    }
    return false;
}

bool WholeLines::Check(std::size_t len)
{
    if (len > limits_.maxLineBytes)
        return Fail("line longer than " + std::to_string(limits_.maxLineBytes) + " bytes", at_);
    if (lines_ >= limits_.maxLines)
        return Fail("more than " + std::to_string(limits_.maxLines) + " lines", at_);
    if (encoding_ == Encoding::Utf8) {
        const std::size_t bad = FirstInvalidUtf8(bytes_.data() + at_, len);
        if (bad != len)
            return Fail("not UTF-8", at_ + bad);
    }
    return true;
}

}  // namespace kvinput
