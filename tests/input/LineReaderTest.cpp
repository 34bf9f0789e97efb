// The line reader: line ends, chunk borders, limits, truncation, encodings.
#include "KvInput/LineReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvinput::Encoding;
using kvinput::LineEnd;
using kvinput::LineLimits;
using kvinput::LineReader;

constexpr LineLimits kRoomy{1000, 1000};

struct Read {
    std::vector<std::string> lines;
    std::vector<LineEnd> ends;
    bool ok = true;
    kvinput::Failure why;
};

// Feeds `input` in chunks of `chunk` bytes, taking lines after every chunk.
Read ReadAll(const std::string& input, std::size_t chunk, LineLimits limits = kRoomy, Encoding enc = Encoding::Bytes)
{
    LineReader reader(limits, enc);
    Read out;
    std::string line;
    auto take = [&] {
        while (reader.Next(line)) {
            out.lines.push_back(line);
            out.ends.push_back(reader.LastEnd());
        }
    };
    for (std::size_t at = 0; at < input.size(); at += chunk) {
        reader.Feed(input.data() + at, std::min(chunk, input.size() - at));
        take();
    }
    reader.Finish();
    take();
    out.ok = reader.Ok();
    out.why = reader.Why();
    if (out.ok) {
        EXPECT_TRUE(reader.Done());
    }
    return out;
}

// The same input held whole, through WholeLines.
Read ReadWhole(const std::string& input, LineLimits limits = kRoomy, Encoding enc = Encoding::Bytes)
{
    kvinput::WholeLines whole(input, limits, enc);
    Read out;
    std::string_view line;
    std::size_t next = 0;
    while (whole.Next(line)) {
        EXPECT_EQ(line.data(), input.data() + whole.LineOffset()) << "a view of the input";
        EXPECT_GE(whole.LineOffset(), next);
        next = whole.Position();
        out.lines.emplace_back(line);
        out.ends.push_back(whole.LastEnd());
    }
    if (whole.Ok()) {
        EXPECT_EQ(whole.Position(), input.size());
    }
    out.ok = whole.Ok();
    out.why = whole.Why();
    return out;
}

struct EndCase {
    const char* name;
    std::string input;
    std::vector<std::string> lines;
    std::vector<LineEnd> ends;
};

class LineEnds : public testing::TestWithParam<EndCase> {};

// Every chunk size from 1 byte up gives the same lines: a CRLF cut between two
// chunks is one line end, not two.
TEST_P(LineEnds, SameLinesWhateverTheChunkBorders)
{
    const EndCase& t = GetParam();
    for (std::size_t chunk = 1; chunk <= t.input.size() + 1; ++chunk) {
        const Read r = ReadAll(t.input, chunk);
        ASSERT_TRUE(r.ok) << "chunk " << chunk << ": " << r.why.Describe();
        EXPECT_EQ(r.lines, t.lines) << "chunk " << chunk;
        EXPECT_EQ(r.ends, t.ends) << "chunk " << chunk;
    }
    const Read w = ReadWhole(t.input);
    ASSERT_TRUE(w.ok) << w.why.Describe();
    EXPECT_EQ(w.lines, t.lines);
    EXPECT_EQ(w.ends, t.ends);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineEnds,
    testing::Values(EndCase{"Empty", "", {}, {}},
                    EndCase{"LF", "ab\ncd\n", {"ab", "cd"}, {LineEnd::LF, LineEnd::LF}},
                    EndCase{"CR", "ab\rcd\r", {"ab", "cd"}, {LineEnd::CR, LineEnd::CR}},
                    EndCase{"CRLF", "ab\r\ncd\r\n", {"ab", "cd"}, {LineEnd::CRLF, LineEnd::CRLF}},
                    EndCase{"Mixed", "a\r\nb\rc\nd", {"a", "b", "c", "d"},
                            {LineEnd::CRLF, LineEnd::CR, LineEnd::LF, LineEnd::None}},
                    EndCase{"LFCRIsTwoEnds", "a\n\rb", {"a", "", "b"}, {LineEnd::LF, LineEnd::CR, LineEnd::None}},
                    EndCase{"EmptyLines", "\n\r\n\r", {"", "", ""}, {LineEnd::LF, LineEnd::CRLF, LineEnd::CR}},
                    EndCase{"LastLineWithoutEnd", "x\nyz", {"x", "yz"}, {LineEnd::LF, LineEnd::None}},
                    EndCase{"TrailingCR", "x\r", {"x"}, {LineEnd::CR}},
                    EndCase{"NulIsData", std::string("a\0b\n", 4), {std::string("a\0b", 3)}, {LineEnd::LF}}),
    [](const testing::TestParamInfo<EndCase>& p) { return std::string(p.param.name); });

TEST(LineReader, UnfinishedInputHoldsBackItsLastLine)
{
    LineReader reader(kRoomy);
    std::string line;
    reader.Feed("ab\ncd", 5);
    ASSERT_TRUE(reader.Next(line));
    EXPECT_EQ(line, "ab");
    EXPECT_FALSE(reader.Next(line));
    EXPECT_TRUE(reader.Ok());
    EXPECT_FALSE(reader.Done());
    reader.Feed("\r", 1);
    EXPECT_FALSE(reader.Next(line));  // an LF may still follow
    reader.Feed("\n", 1);
    ASSERT_TRUE(reader.Next(line));
    EXPECT_EQ(line, "cd");
    EXPECT_EQ(reader.LastEnd(), LineEnd::CRLF);
    EXPECT_EQ(reader.LineNumber(), 2u);
    EXPECT_EQ(reader.LineOffset(), 3u);
}

struct LimitCase {
    const char* name;
    std::string input;
    LineLimits limits;
    std::uint64_t line;    // of the failure
    std::uint64_t offset;  // of the failure
    const char* message;
};

class Limits : public testing::TestWithParam<LimitCase> {};

TEST_P(Limits, GoingOverALimitFailsWithTheLineWhateverTheChunks)
{
    const LimitCase& t = GetParam();
    for (std::size_t chunk = 1; chunk <= t.input.size(); ++chunk) {
        const Read r = ReadAll(t.input, chunk, t.limits);
        ASSERT_FALSE(r.ok) << "chunk " << chunk;
        EXPECT_EQ(r.why.line, t.line) << "chunk " << chunk;
        EXPECT_EQ(r.why.offset, t.offset) << "chunk " << chunk;
        EXPECT_EQ(r.why.message, t.message);
    }
    const Read w = ReadWhole(t.input, t.limits);
    ASSERT_FALSE(w.ok);
    EXPECT_EQ(w.why.line, t.line);
    EXPECT_EQ(w.why.offset, t.offset);
    EXPECT_EQ(w.why.message, t.message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Limits,
    testing::Values(LimitCase{"LineOneByteTooLong", "abc\nabcd\n", {3, 10}, 2, 4, "line longer than 3 bytes"},
                    LimitCase{"UnendedLastLineTooLong", "ab\nabcd", {3, 10}, 2, 3, "line longer than 3 bytes"},
                    LimitCase{"TooLongBeforeItsEndArrives", "abcdefgh", {3, 10}, 1, 0, "line longer than 3 bytes"},
                    LimitCase{"OneLineTooMany", "a\nb\nc\n", {10, 2}, 3, 4, "more than 2 lines"},
                    LimitCase{"UnendedLineCounts", "a\nb\nc", {10, 2}, 3, 4, "more than 2 lines"}),
    [](const testing::TestParamInfo<LimitCase>& p) { return std::string(p.param.name); });

TEST(LineReader, LimitsThemselvesAreAccepted)
{
    const Read r = ReadAll("abc\r\nabc", 2, {3, 2});
    ASSERT_TRUE(r.ok) << r.why.Describe();
    EXPECT_EQ(r.lines, (std::vector<std::string>{"abc", "abc"}));
}

TEST(LineReader, FailureIsStickyAndFeedsAfterItAreIgnored)
{
    LineReader reader({2, 10});
    std::string line;
    reader.Feed("abc\nx\n", 6);
    EXPECT_FALSE(reader.Next(line));
    EXPECT_FALSE(reader.Ok());
    reader.Feed("y\n", 2);
    reader.Finish();
    EXPECT_FALSE(reader.Next(line));
    EXPECT_EQ(reader.Why().line, 1u);
    EXPECT_EQ(reader.Why().Describe(), "line longer than 2 bytes at line 1 (byte 0)");
}

// "é" is C3 A9 and "€" E2 82 AC; each is cut by every chunk size in turn.
TEST(LineReader, Utf8CharacterCutByAChunkBorderIsWhole)
{
    const std::string input = "caf\xC3\xA9\r\n\xE2\x82\xAC 5\n";
    for (std::size_t chunk = 1; chunk <= input.size(); ++chunk) {
        const Read r = ReadAll(input, chunk, kRoomy, Encoding::Utf8);
        ASSERT_TRUE(r.ok) << "chunk " << chunk << ": " << r.why.Describe();
        EXPECT_EQ(r.lines, (std::vector<std::string>{"caf\xC3\xA9", "\xE2\x82\xAC 5"}));
    }
}

struct Utf8Case {
    const char* name;
    std::string input;
    std::uint64_t line;
    std::uint64_t offset;
};

class Utf8Errors : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Errors, BadUtf8FailsAtItsByteAndLine)
{
    const Utf8Case& t = GetParam();
    for (std::size_t chunk = 1; chunk <= t.input.size(); ++chunk) {
        const Read r = ReadAll(t.input, chunk, kRoomy, Encoding::Utf8);
        ASSERT_FALSE(r.ok) << "chunk " << chunk;
        EXPECT_EQ(r.why.message, "not UTF-8");
        EXPECT_EQ(r.why.line, t.line);
        EXPECT_EQ(r.why.offset, t.offset);
    }
    const Read w = ReadWhole(t.input, kRoomy, Encoding::Utf8);
    ASSERT_FALSE(w.ok);
    EXPECT_EQ(w.why.message, "not UTF-8");
    EXPECT_EQ(w.why.line, t.line);
    EXPECT_EQ(w.why.offset, t.offset);
}

INSTANTIATE_TEST_SUITE_P(Table, Utf8Errors,
                         testing::Values(Utf8Case{"LoneContinuation", "ok\n\x80", 2, 3},
                                         Utf8Case{"TruncatedAtEndOfInput", "ok\nPen \xE3", 2, 7},
                                         Utf8Case{"CutByLineEnd", "a\xE2\x82\nb", 1, 1},
                                         Utf8Case{"Overlong", "\xC0\xAF\n", 1, 0},
                                         Utf8Case{"Surrogate", "x\xED\xA0\x80\n", 1, 1},
                                         Utf8Case{"PastUnicode", "\xF4\x90\x80\x80\n", 1, 0}),
                         [](const testing::TestParamInfo<Utf8Case>& p) { return std::string(p.param.name); });

std::string Utf16(const std::u16string& s, bool bigEndian)
{
    std::string out;
    for (char16_t c : s) {
        const char lo = char(c & 0xFF), hi = char(c >> 8);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

// U+0A0D holds the bytes of LF and CR; U+0D0A too: neither is a line end in UTF-16.
TEST(LineReader, Utf16LinesEndAtWholeUnitsWhateverTheBorders)
{
    for (bool be : {false, true}) {
        const std::u16string text = u"a\u0A0D\u0D0A\r\n\u00E9\nz";
        const std::string input = Utf16(text, be);
        for (std::size_t chunk = 1; chunk <= input.size(); ++chunk) {
            const Read r = ReadAll(input, chunk, kRoomy, be ? Encoding::Utf16BE : Encoding::Utf16LE);
            ASSERT_TRUE(r.ok) << "chunk " << chunk << ": " << r.why.Describe();
            EXPECT_EQ(r.lines, (std::vector<std::string>{Utf16(u"a\u0A0D\u0D0A", be), Utf16(u"\u00E9", be),
                                                         Utf16(u"z", be)}))
                << "chunk " << chunk;
            EXPECT_EQ(r.ends, (std::vector<LineEnd>{LineEnd::CRLF, LineEnd::LF, LineEnd::None}));
        }
    }
}

// A line of exactly the longest length, its LF cut in half by a border.
TEST(LineReader, Utf16LineAtTheLimitWithItsEndCutIsAccepted)
{
    const std::string input = Utf16(u"ab\ncd", false);
    for (std::size_t chunk = 1; chunk <= input.size(); ++chunk) {
        const Read r = ReadAll(input, chunk, {4, 10}, Encoding::Utf16LE);
        ASSERT_TRUE(r.ok) << "chunk " << chunk << ": " << r.why.Describe();
        EXPECT_EQ(r.lines.size(), 2u);
    }
}

TEST(LineReader, Utf16InputCutInsideAUnitFails)
{
    const std::string input = Utf16(u"ab\n", false) + "c";
    const Read r = ReadAll(input, 3, kRoomy, Encoding::Utf16LE);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.why.message, "input ends inside a character");
    EXPECT_EQ(r.why.line, 2u);
    EXPECT_EQ(r.why.offset, 6u);
    EXPECT_EQ(r.lines.size(), 1u);
}

TEST(LineReader, SplitLinesReadsAWholeBuffer)
{
    std::vector<std::string> lines;
    kvinput::Failure why;
    ASSERT_TRUE(kvinput::SplitLines("1\r\n2\r3", 6, kRoomy, Encoding::Bytes, lines, why));
    EXPECT_EQ(lines, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_FALSE(why.Failed());
    lines.clear();
    EXPECT_FALSE(kvinput::SplitLines("1\n22\n", 5, {1, 9}, Encoding::Bytes, lines, why));
    EXPECT_EQ(why.line, 2u);
    EXPECT_EQ(lines, (std::vector<std::string>{"1"}));
}

// Long lines of ASCII with a multi-byte character past the first eight bytes, and
// one whose bad byte hides behind seven good ones: the word-wise scan checks them.
TEST(WholeLines, Utf8PastTheFirstWordIsChecked)
{
    const std::string good = "abcdefghij\xC3\xA9klmnopq\r\nrstuvwxyz0123";
    Read w = ReadWhole(good, kRoomy, Encoding::Utf8);
    ASSERT_TRUE(w.ok) << w.why.Describe();
    EXPECT_EQ(w.lines, (std::vector<std::string>{"abcdefghij\xC3\xA9klmnopq", "rstuvwxyz0123"}));
    w = ReadWhole("abcdefghijklmno\n1234567\xFF", kRoomy, Encoding::Utf8);
    ASSERT_FALSE(w.ok);
    EXPECT_EQ(w.why.line, 2u);
    EXPECT_EQ(w.why.offset, 23u);
    w = ReadWhole("abcdefghijklmno\n1234567\xFF", kRoomy, Encoding::Bytes);
    EXPECT_TRUE(w.ok);
}

TEST(WholeLines, Utf16IsRefused)
{
    const Read w = ReadWhole(std::string("a\0\n\0", 4), kRoomy, Encoding::Utf16LE);
    EXPECT_FALSE(w.ok);
    EXPECT_TRUE(w.lines.empty());
}

TEST(Utf8, FirstInvalidByte)
{
    EXPECT_EQ(kvinput::FirstInvalidUtf8("abc", 3), 3u);
    EXPECT_EQ(kvinput::FirstInvalidUtf8("\xF0\x9F\x98\x80x", 5), 5u);  // U+1F600
    EXPECT_EQ(kvinput::FirstInvalidUtf8("a\xF0\x9F\x98", 4), 1u);
    EXPECT_EQ(kvinput::FirstInvalidUtf8("\xFF", 1), 0u);
    EXPECT_EQ(kvinput::FirstInvalidUtf8("\xE0\x80\x80", 3), 0u);  // overlong
}

}  // namespace
