// Lines of a buffer held whole: line ends found eight bytes at a time, and the
// UTF-8 check skipped for lines of ASCII.
#include "KvInput/LineReader.h"

#include <cstring>

namespace kvinput {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

bool HasZeroByte(std::uint64_t w) { return ((w - kOnes) & ~w & kHighs) != 0; }

// Where the first CR or LF lies from `at`, or the end; `high` collects the bytes
// looked at (and a few after), so that a line of ASCII needs no UTF-8 check.
std::size_t FindLineEnd(std::string_view bytes, std::size_t at, std::uint64_t& high)
{
    const std::size_t n = bytes.size();
    const char* p = bytes.data();
    while (at + 8 <= n) {
        std::uint64_t w;
        std::memcpy(&w, p + at, sizeof w);
        high |= w;
        if (HasZeroByte(w ^ (kOnes * '\n')) || HasZeroByte(w ^ (kOnes * '\r')))
            break;
        at += 8;
    }
    for (; at < n; ++at) {
        high |= std::uint64_t(static_cast<unsigned char>(p[at]));
        if (p[at] == '\n' || p[at] == '\r')
            return at;
    }
    return n;
}

}  // namespace

WholeLines::WholeLines(std::string_view bytes, LineLimits limits, Encoding encoding)
    : bytes_(bytes), limits_(limits), encoding_(encoding)
{
    if (encoding != Encoding::Bytes && encoding != Encoding::Utf8)
        Fail("UTF-16 is read by LineReader", 0);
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

bool WholeLines::Next(std::string_view& line)
{
    const std::size_t n = bytes_.size();
    if (!Ok() || at_ >= n)
        return false;
    std::uint64_t high = 0;
    const std::size_t end = FindLineEnd(bytes_, at_, high);
    const std::size_t len = end - at_;
    if (len > limits_.maxLineBytes)
        return Fail("line longer than " + std::to_string(limits_.maxLineBytes) + " bytes", at_);
    if (lines_ >= limits_.maxLines)
        return Fail("more than " + std::to_string(limits_.maxLines) + " lines", at_);
    if (encoding_ == Encoding::Utf8 && (high & kHighs)) {
        const std::size_t bad = FirstInvalidUtf8(bytes_.data() + at_, len);
        if (bad != len)
            return Fail("not UTF-8", at_ + bad);
    }
    line = bytes_.substr(at_, len);
    lineOffset_ = at_;
    ++lines_;
    if (end == n)
        lastEnd_ = LineEnd::None;
    else if (bytes_[end] == '\n')
        lastEnd_ = LineEnd::LF;
    else
        lastEnd_ = end + 1 < n && bytes_[end + 1] == '\n' ? LineEnd::CRLF : LineEnd::CR;
    at_ = end + (lastEnd_ == LineEnd::None ? 0 : lastEnd_ == LineEnd::CRLF ? 2 : 1);
    return true;
}

}  // namespace kvinput
