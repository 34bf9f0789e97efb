// The lines, fields and plain numbers the readers take from a file's bytes, each
// against the toolkit or the plain rule it must give the same result as.
#include "ImportLines.h"

#include "AddonSession.h"
#include "ImportFixtures.h"

#include "KvInput/LineReader.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::string RandomText(std::mt19937& rng, std::string const& alphabet, int maxLength)
{
    std::uniform_int_distribution<int> length(0, maxLength);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string s;
    for (int n = length(rng); n > 0; --n)
        s += alphabet[pick(rng)];
    return s;
}

std::vector<std::string> Lines(std::string const& bytes, std::vector<ImportSpan> const& spans)
{
    std::vector<std::string> out;
    for (auto const& s : spans)
        out.push_back(bytes.substr(s.at, s.size));
    return out;
}

// The toolkit's reader fed the bytes in twentieths, a progress step after each.
struct Fed {
    bool ok = true;
    kvinput::Failure why;
    int steps = 0;
    std::vector<std::string> lines;
};

Fed FedInTwentieths(std::string const& bytes)
{
    kvinput::LineReader reader({kImportMaxLineBytes, kImportMaxLines}, kvinput::Encoding::Utf8);
    Fed fed;
    const std::size_t chunk = (bytes.size() + kImportChunks - 1) / kImportChunks;
    std::string line;
    for (int i = 0; i < kImportChunks; ++i) {
        const std::size_t from = std::min(bytes.size(), std::size_t(i) * chunk);
        reader.Feed(bytes.data() + from, std::min(bytes.size(), from + chunk) - from);
        if (i == kImportChunks - 1)
            reader.Finish();
        while (reader.Next(line))
            fed.lines.push_back(line);
        if (!reader.Ok()) {
            fed.ok = false;
            fed.why = reader.Why();
            fed.lines.clear();
            return fed;
        }
        ++fed.steps;
    }
    return fed;
}

// With one thread and with several: a large file is split by parts, each on its own.
void ExpectAsFed(std::string const& bytes, std::string const& name)
{
    const Fed fed = FedInTwentieths(bytes);
    for (unsigned workers : {1u, 4u})
    for (bool skipFirst : {false, true}) {
        std::vector<ImportSpan> spans;
        kvinput::Failure why;
        kvtest::CountingProgress progress;
        ASSERT_EQ(ImportSplitLines(bytes, skipFirst, spans, why, &progress, workers), fed.ok) << name << workers;
        EXPECT_EQ(why.message, fed.why.message) << name;
        EXPECT_EQ(why.offset, fed.why.offset) << name;
        EXPECT_EQ(why.line, fed.why.line) << name;
        EXPECT_EQ(progress.steps, fed.steps) << name;
        std::vector<std::string> lines = fed.lines;
        if (skipFirst && !lines.empty())
            lines.erase(lines.begin());
        EXPECT_EQ(Lines(bytes, spans), lines) << name;
    }
}

TEST(ImportSplitLines, GivesTheToolkitsLinesFailuresAndSteps)
{
    kvtest::AddonSession session;  // the phase title is the add-on's string
    std::mt19937 rng(11);
    // Line ends, blanks, a two-byte character, a lone lead byte and a byte that is never UTF-8.
    const std::string alphabet = std::string("ab \r\n\r\n") + "\xC3\xA5" + "\xC3" + "\xFF";
    for (int round = 0; round < 4000; ++round)
        ExpectAsFed(RandomText(rng, alphabet, round % 3 == 0 ? 120 : 12), "round " + std::to_string(round));
}

TEST(ImportSplitLines, RefusesALineOverTheLimitWhereTheToolkitDoes)
{
    kvtest::AddonSession session;
    // The long line ends in each way, or not at all, just inside or past a twentieth.
    const std::string over(kImportMaxLineBytes + 1, '7');
    for (std::string end : {"\n", "\r", "\r\n", ""})
        for (std::size_t lead : {std::size_t(6), std::size_t(200000), std::size_t(230000)})
            ExpectAsFed(std::string(lead - 1, '1') + "\n" + over + end + "4;5;6\n", "lead " + std::to_string(lead));
    // A line exactly at the limit passes.
    ExpectAsFed("1\n" + std::string(kImportMaxLineBytes, '7') + "\r", "at the limit");
}

// Files of many parts: line ends of every kind and failing bytes just before, at and after
// where the parts would be cut, and a file whose lines all end in a lone CR.
TEST(ImportSplitLines, ALargeFileSplitByPartsGivesTheToolkitsLinesFailuresAndSteps)
{
    kvtest::AddonSession session;
    std::mt19937 rng(5);
    const std::string alphabet = "0123456789. ;";
    std::string rows;
    const std::vector<std::string> ends = {"\n", "\r\n", "\r"};
    while (rows.size() < (std::size_t(1) << 20))
        rows += RandomText(rng, alphabet, 40) + ends[rng() % 3];
    std::string crOnly = rows;
    for (char& c : crOnly)
        if (c == '\n')
            c = ' ';
    ExpectAsFed(rows, "mixed ends");
    ExpectAsFed(crOnly, "lone CRs");
    ExpectAsFed(rows.substr(0, rows.size() - 1), "no last end");
    // Where a file of n bytes is cut: at whole multiples of n over its count of 256 KiB parts.
    const std::size_t parts = rows.size() >> 18;
    std::vector<std::size_t> cuts = {std::size_t(1) << 17};
    for (std::size_t k = 1; k < parts; ++k)
        cuts.push_back(k * (rows.size() / parts));
    for (std::size_t cut : cuts)
        for (std::ptrdiff_t off : {-2, -1, 0, 1, 2})
            for (const char* bad : {"\xFF", "\xC3", "\r", "\n"}) {
                std::string b = rows;
                b[std::size_t(std::ptrdiff_t(cut) + off)] = bad[0];
                ExpectAsFed(b, "byte " + std::to_string(std::ptrdiff_t(cut) + off) + " " + std::to_string(int(bad[0])));
            }
}

// The fields as the rule says: leading blanks off, blank runs made TABs in mode
// 3, then split at every separator byte.
std::vector<std::string> ReferenceFields(std::string line, ImportSplit const& split)
{
    line.erase(0, std::min(line.size(), line.find_first_not_of(' ')));
    split.BlanksToTAB(line);
    if (split.separator == 0)
        return {line};
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t at; (at = line.find(split.separator, start)) != std::string::npos; start = at + 1)
        out.push_back(line.substr(start, at - start));
    out.push_back(line.substr(start));
    return out;
}

TEST(ImportLineFields, SplitsAsTheRuleSaysWithEverySeparator)
{
    std::mt19937 rng(5);
    const std::string alphabet = std::string("a1  \t;;,") + '\0';
    const ImportSplit splits[] = {{1, '\t', 3}, {2, ';', 3}, {3, '\t', 1}, {3, '\t', 2}, {3, '\t', 3},
                                  {3, ';', 2},  {3, ' ', 1}, {4, ',', 3}, {4, ' ', 3}, {1, 0, 3}, {3, 0, 2}};
    for (int round = 0; round < 3000; ++round) {
        // Long enough that the search runs over whole words of eight bytes too.
        const std::string line = RandomText(rng, alphabet, round % 2 ? 10 : 60);
        for (auto const& split : splits) {
            const auto expected = ReferenceFields(line, split);
            std::vector<std::string> fields;
            ImportLineFields(line, split, fields);
            EXPECT_EQ(fields, expected) << round << " mode " << split.separatorMode;
            if (split.InPlace()) {
                std::vector<std::string> inPlace;
                std::size_t next = 0;
                ImportEachField(line, split, [&](std::size_t k, std::string_view f) {
                    EXPECT_EQ(k, next++);
                    inPlace.emplace_back(f);
                });
                EXPECT_EQ(inPlace, expected) << round << " mode " << split.separatorMode;
            }
        }
    }
}

TEST(ImportPlainDecimal, GivesFromCharsDoubleBitForBit)
{
    std::mt19937_64 rng(3);
    std::uniform_int_distribution<int> digits(1, 15);
    for (int round = 0; round < 20000; ++round) {
        const int n = digits(rng);
        std::string s = round % 2 ? "-" : "";
        std::string body;
        for (int k = 0; k < n; ++k)
            body += char('0' + rng() % 10);
        const std::size_t dot = std::size_t(rng() % std::uint64_t(n));
        if (dot > 0)
            body.insert(dot, ".");
        s += body;
        double want = 0, got = 1;
        ASSERT_EQ(std::from_chars(s.data(), s.data() + s.size(), want).ptr, s.data() + s.size()) << s;
        ASSERT_TRUE(ImportPlainDecimal(s, got)) << s;
        EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << s;
    }
}

// Every byte at every place of decimals of many digits is taken or refused as a plain reading
// byte by byte takes it.
TEST(ImportPlainDecimal, EveryByteAtEveryPlaceAsReadByteByByte)
{
    const auto byteByByte = [](std::string const& s, double& v) {
        std::size_t i = s.size() > 0 && s[0] == '-';
        const std::size_t intFrom = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        std::size_t digits = i - intFrom;
        if (digits == 0)
            return false;
        if (i < s.size() && s[i] == '.') {
            const std::size_t fracFrom = ++i;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9')
                ++i;
            if (i == fracFrom)
                return false;
            digits += i - fracFrom;
        }
        if (i != s.size() || digits > 15)
            return false;
        return std::from_chars(s.data(), s.data() + s.size(), v).ptr == s.data() + s.size();
    };
    for (std::string base : {"512196.097", "-6791195.110", "123456789012.345", "7", "98765432.1234567"}) {
        for (std::size_t at = 0; at <= base.size(); ++at)
            for (int b = 0; b < 256; ++b) {
                for (bool replace : {false, true}) {
                    if (replace && at == base.size())
                        continue;
                    std::string s = base;
                    if (replace)
                        s[at] = char(b);
                    else
                        s.insert(at, 1, char(b));
                    double want = 3, got = 3;
                    const bool ok = byteByByte(s, want);
                    ASSERT_EQ(ImportPlainDecimal(s, got), ok) << s;
                    EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << s;
                }
            }
    }
}

TEST(ImportPlainDecimal, LeavesEverythingElseToTheFullReading)
{
    for (char const* s : {"", "-", ".5", "-.5", "5.", "+5", "1e5", "1.5e+2", "1,5", " 1", "1 ", "0x10",
                          "1234567890123456", "12345678.90123456", "--1", "1.2.3", "inf", "nan"}) {
        double v = 7;
        EXPECT_FALSE(ImportPlainDecimal(s, v)) << s;
        EXPECT_EQ(v, 7) << s;
    }
    double v = 1;
    ASSERT_TRUE(ImportPlainDecimal("-0", v));
    EXPECT_TRUE(std::signbit(v));
    ASSERT_TRUE(ImportPlainDecimal("007.50", v));
    EXPECT_EQ(v, 7.5);
}

}  // namespace
