// Lines of outside text, read whole or in chunks, with named limits.
#pragma once

#include "KvInput/Failure.h"
#include "KvInput/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kvinput {

// How the bytes form characters. Lines of Bytes and Utf8 end at the bytes CR
// and LF; lines of the UTF-16 forms at the 16-bit units CR and LF. Utf8 lines
// must be valid UTF-8.
enum class Encoding { Bytes, Utf8, Utf16LE, Utf16BE };

enum class LineEnd { None, LF, CR, CRLF };

// What a reader accepts at most; going over either is a failure, never a cut.
struct LineLimits {
    std::uint64_t maxLineBytes;  // longest line, its end excluded
    std::uint64_t maxLines;      // most lines, the last one without an end included
};

// Chunks may cut a line end (CR | LF) or a character anywhere: a line is
// handed out only once it is whole. Feed, then take lines with Next until it
// returns false, and so on; Finish after the last chunk.
class LineReader {
public:
    explicit LineReader(LineLimits limits, Encoding encoding = Encoding::Bytes);

    void Feed(const void* data, std::size_t n);
    // No more input follows: a last line without an end becomes a line.
    void Finish();

    // The next whole line without its end, in the input's encoding. False when
    // none is ready (more input needed, all read, or a failure: see Done, Ok).
    bool Next(std::string& line);

    bool Done() const { return finished_ && start_ == pending_.size(); }
    bool Ok() const { return !failure_.Failed(); }
    const Failure& Why() const { return failure_; }

    // Of the last line taken.
    std::uint64_t LineNumber() const { return lines_; }
    std::uint64_t LineOffset() const { return lineOffset_; }
    LineEnd LastEnd() const { return lastEnd_; }

private:
    bool Fail(const std::string& why, std::uint64_t offset, std::uint64_t line);
    std::size_t Unit() const { return encoding_ == Encoding::Utf16LE || encoding_ == Encoding::Utf16BE ? 2 : 1; }
    // The code unit at pending_[i], i + Unit() <= pending_.size().
    unsigned UnitAt(std::size_t i) const;

    LineLimits limits_;
    Encoding encoding_;
    std::string pending_;          // bytes fed and not yet handed out, from start_
    std::size_t start_ = 0;        // where the next line starts in pending_
    std::size_t scanned_ = 0;      // bytes after start_ known to hold no line end
    std::uint64_t consumed_ = 0;   // input offset of pending_[0]
    std::uint64_t lines_ = 0;
    std::uint64_t lineOffset_ = 0;
    LineEnd lastEnd_ = LineEnd::None;
    bool finished_ = false;
    Failure failure_;
};

// The lines of a buffer held whole, in Bytes or Utf8, handed out as views of it
// with the limits, checks and failures of LineReader, but no copy per line. A CR
// at the very end ends the last line. A UTF-16 encoding fails at once.
class WholeLines {
public:
    WholeLines(std::string_view bytes, LineLimits limits, Encoding encoding = Encoding::Bytes);
    // The lines from `from`, a line's start, as if `linesBefore` lines came before it.
    WholeLines(std::string_view bytes, LineLimits limits, Encoding encoding, std::size_t from,
               std::uint64_t linesBefore);

    // The next line without its end; false at the end or on a failure (see Ok).
    // Inline: a file of 10^5 points is 10^5 calls, nearly all of a short line of ASCII.
    bool Next(std::string_view& line)
    {
        const std::size_t n = bytes_.size();
        if (!Ok() || at_ >= n)
            return false;
        std::uint64_t high = 0;
        const std::size_t end = FindLineEnd(at_, high);
        const std::size_t len = end - at_;
        if (len > limits_.maxLineBytes || lines_ >= limits_.maxLines ||
            (encoding_ == Encoding::Utf8 && (high & kHighs)))
            if (!Check(len))
                return false;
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

    bool Ok() const { return !failure_.Failed(); }
    const Failure& Why() const { return failure_; }
    // Where the next line starts (after a failure: where the failed line starts).
    std::size_t Position() const { return at_; }
    std::uint64_t LineNumber() const { return lines_; }
    std::uint64_t LineOffset() const { return lineOffset_; }
    LineEnd LastEnd() const { return lastEnd_; }

private:
    static constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    static constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    static bool HasZeroByte(std::uint64_t w) { return ((w - kOnes) & ~w & kHighs) != 0; }

    // Where the first CR or LF lies from `at`, or the end; `high` collects the bytes
    // looked at (and a few after), so that a line of ASCII needs no UTF-8 check.
    std::size_t FindLineEnd(std::size_t at, std::uint64_t& high) const
    {
        const std::size_t n = bytes_.size();
        const char* p = bytes_.data();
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
    // The limits and the UTF-8 check of the line of `len` bytes at at_; false, failed, when it passes one.
    bool Check(std::size_t len);
    bool Fail(const std::string& why, std::uint64_t offset);

    std::string_view bytes_;
    LineLimits limits_;
    Encoding encoding_;
    std::size_t at_ = 0;
    std::uint64_t lines_ = 0;
    std::uint64_t lineOffset_ = 0;
    LineEnd lastEnd_ = LineEnd::None;
    Failure failure_;
};

// The whole of a buffer as lines; false with `why` filled on any failure.
bool SplitLines(const void* data, std::size_t n, LineLimits limits, Encoding encoding,
                std::vector<std::string>& lines, Failure& why);

}  // namespace kvinput
