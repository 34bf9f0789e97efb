// Lines of outside text, read whole or in chunks, with named limits.
#pragma once

#include "KvInput/Failure.h"
#include "KvInput/Utf8.h"

#include <cstddef>
#include <cstdint>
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

    // The next line without its end; false at the end or on a failure (see Ok).
    bool Next(std::string_view& line);

    bool Ok() const { return !failure_.Failed(); }
    const Failure& Why() const { return failure_; }
    // Where the next line starts (after a failure: where the failed line starts).
    std::size_t Position() const { return at_; }
    std::uint64_t LineNumber() const { return lines_; }
    std::uint64_t LineOffset() const { return lineOffset_; }
    LineEnd LastEnd() const { return lastEnd_; }

private:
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
