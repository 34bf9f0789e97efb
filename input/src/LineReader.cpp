// The line reader: line ends found across chunk borders, limits checked.
#include "KvInput/LineReader.h"

namespace kvinput {

LineReader::LineReader(LineLimits limits, Encoding encoding) : limits_(limits), encoding_(encoding) {}

bool LineReader::Fail(const std::string& why, std::uint64_t offset, std::uint64_t line)
{
    if (!failure_.Failed()) {
        failure_.message = why;
        failure_.offset = offset;
        failure_.line = line;
    }
    return false;
}

unsigned LineReader::UnitAt(std::size_t i) const
{
    const unsigned a = static_cast<unsigned char>(pending_[i]);
    if (encoding_ == Encoding::Utf16LE)
        return a | unsigned(static_cast<unsigned char>(pending_[i + 1])) << 8;
    if (encoding_ == Encoding::Utf16BE)
        return a << 8 | unsigned(static_cast<unsigned char>(pending_[i + 1]));
    return a;
}

void LineReader::Feed(const void* data, std::size_t n)
{
    if (finished_ || !Ok() || n == 0)
        return;
    // Lines handed out are dropped, so the buffer holds at most the unread
    // lines and one partial line.
    if (start_ > 0) {
        pending_.erase(0, start_);
        consumed_ += start_;
        start_ = 0;
    }
    pending_.append(static_cast<const char*>(data), n);
}

void LineReader::Finish() { finished_ = true; }

bool LineReader::Next(std::string& line)
{
    if (!Ok())
        return false;
    const std::size_t u = Unit();
    const std::size_t end = pending_.size();
    const std::uint64_t lineNo = lines_ + 1;
    const std::uint64_t lineAt = consumed_ + start_;
    std::size_t i = start_ + scanned_;
    while (i + u <= end && UnitAt(i) != '\n' && UnitAt(i) != '\r')
        i += u;
    std::size_t len = i - start_;
    std::size_t endBytes = 0;
    LineEnd kind = LineEnd::None;
    if (i + u <= end) {
        if (UnitAt(i) == '\n') {
            kind = LineEnd::LF;
            endBytes = u;
        } else if (i + 2 * u <= end) {
            const bool lf = UnitAt(i + u) == '\n';
            kind = lf ? LineEnd::CRLF : LineEnd::CR;
            endBytes = lf ? 2 * u : u;
        } else if (finished_) {
            kind = LineEnd::CR;
            endBytes = u;
        } else {
            // A CR at the end of a chunk: an LF may start the next one.
            scanned_ = len;
            return false;
        }
    } else {
        scanned_ = len;
        if (len > limits_.maxLineBytes)
            return Fail("line longer than " + std::to_string(limits_.maxLineBytes) + " bytes", lineAt, lineNo);
        const std::size_t rest = end - start_;  // a cut unit of UTF-16 included
        if (!finished_ || rest == 0)
            return false;
        if (rest % u != 0)
            return Fail("input ends inside a character", consumed_ + end - 1, lineNo);
        len = rest;
    }
    if (len > limits_.maxLineBytes)
        return Fail("line longer than " + std::to_string(limits_.maxLineBytes) + " bytes", lineAt, lineNo);
    if (lines_ >= limits_.maxLines)
        return Fail("more than " + std::to_string(limits_.maxLines) + " lines", lineAt, lineNo);
    if (encoding_ == Encoding::Utf8) {
        const std::size_t bad = FirstInvalidUtf8(pending_.data() + start_, len);
        if (bad != len)
            return Fail("not UTF-8", lineAt + bad, lineNo);
    }
    line.assign(pending_, start_, len);
    lines_ = lineNo;
    lineOffset_ = lineAt;
    lastEnd_ = kind;
    start_ += len + endBytes;
    scanned_ = 0;
    return true;
}

bool SplitLines(const void* data, std::size_t n, LineLimits limits, Encoding encoding,
                std::vector<std::string>& lines, Failure& why)
{
    if (encoding == Encoding::Bytes || encoding == Encoding::Utf8) {
        WholeLines whole(std::string_view(static_cast<const char*>(data), n), limits, encoding);
        std::string_view line;
        while (whole.Next(line))
            lines.emplace_back(line);
        why = whole.Why();
        return whole.Ok();
    }
    LineReader reader(limits, encoding);
    reader.Feed(data, n);
    reader.Finish();
    std::string line;
    while (reader.Next(line))
        lines.push_back(line);
    why = reader.Why();
    return reader.Ok();
}

std::size_t FirstInvalidUtf8(const char* s, std::size_t n)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    std::size_t i = 0;
    while (i < n) {
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra = 0;
        unsigned lo = 0x80, hi = 0xBF;  // range of the first continuation byte
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                lo = 0xA0;  // overlong
            if (c == 0xED)
                hi = 0x9F;  // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                lo = 0x90;  // overlong
            if (c == 0xF4)
                hi = 0x8F;  // past U+10FFFF
        } else {
            return i;
        }
        if (n - i <= extra)
            return i;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return i;
        for (std::size_t k = 2; k <= extra; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return i;
        i += extra + 1;
    }
    return n;
}

}  // namespace kvinput
