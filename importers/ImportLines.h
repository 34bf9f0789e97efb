// What the text and grid readers share below their formats: the limits on the
// bytes they take, the file's lines through the input toolkit, the rows that the
// settings dialogs preview, and the splitting of a row into its fields.
#pragma once
#include "BaseFile.h"

#include "KvInput/LineReader.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// The whole file is held in memory while it is read: a larger file is refused.
constexpr std::uint64_t kImportMaxFileBytes = std::uint64_t(1) << 31;
// The longest line a survey file may hold (a grid row of many thousand cells fits).
constexpr std::uint64_t kImportMaxLineBytes = std::uint64_t(1) << 22;
// The most lines: each costs its text and a row of fields in memory.
constexpr std::uint64_t kImportMaxLines = 50000000;
// The file is read in this many chunks, one progress step each.
constexpr int kImportChunks = 20;

// The settings that split a row into fields, the same in both readers.
struct ImportSplit {
    int separatorMode = 1;          // 1 TAB, 2 semicolon, 3 runs of blanks, 4 another character
    char separator = '\t';
    std::int64_t minimumBlankRun = 3;

    // In mode 3: each run of at least minimumBlankRun blanks that another
    // character follows becomes one TAB; other rows are left as they are.
    void BlanksToTAB(std::string& row) const;
    // Whether every field is a piece of the row as it stands: the blank runs
    // become TABs only where TAB is the separator.
    bool InPlace() const { return separatorMode != 3 || separator == '\t'; }
};

// Where the byte a or b first stands in `s` from `from`, or s.size(); eight bytes at a time.
inline std::size_t ImportFindEither(std::string_view s, std::size_t from, char a, char b)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    const auto zero = [](std::uint64_t w) { return ((w - kOnes) & ~w & kHighs) != 0; };
    const std::uint64_t wa = kOnes * (unsigned char)a, wb = kOnes * (unsigned char)b;
    std::size_t i = from;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, sizeof w);
        if (zero(w ^ wa) || zero(w ^ wb))
            break;
    }
    for (; i < s.size(); ++i)
        if (s[i] == a || s[i] == b)
            return i;
    return s.size();
}

// Calls field(index, text) for each field of a line as ImportLineFields makes
// them, where the split leaves the bytes in place (split.InPlace()).
template <class Field>
void ImportEachField(std::string_view line, ImportSplit const& split, Field&& field)
{
    std::size_t b = 0;
    const std::size_t n = line.size();
    while (b < n && line[b] == ' ')
        ++b;
    const char sep = split.separator;
    if (sep == 0) {
        field(std::size_t(0), line.substr(b));
        return;
    }
    const bool blanks = split.separatorMode == 3;
    const char other = blanks ? ' ' : sep;
    std::size_t index = 0, start = b;
    for (std::size_t i = ImportFindEither(line, b, sep, other); i < n; i = ImportFindEither(line, i, sep, other)) {
        if (line[i] == sep) {
            field(index++, line.substr(start, i - start));
            start = ++i;
            continue;
        }
        std::size_t end = i;
        while (end < n && line[end] == ' ')
            ++end;
        if (end < n && std::int64_t(end - i) >= split.minimumBlankRun) {
            field(index++, line.substr(start, i - start));
            start = end;
        }
        i = end;
    }
    field(index, line.substr(start));
}

// Splits at every separator byte, the list emptied first; the rest after the
// last separator is always the last field. A null row gives no field.
void ImportRowToData(char const* row, char separator, std::vector<std::string>& fields);

// The next row from `position`: it ends at LF, CRLF, a lone CR or the end;
// blanks at both ends are removed; at the end of the bytes it is empty.
std::string ImportNextRow(std::string const& bytes, std::uint64_t& position);

// The file's lines, split raw at CR, LF and CRLF, then checked as UTF-8 (the
// application's encoding) within the toolkit's line limits, as its LineReader
// takes them, with one progress step per twentieth of the bytes. The lines are
// spans of `bytes`, without their ends. With `skipFirst` the first line is
// dropped. False with `why` set, and no line, when a limit is passed or a byte
// sequence is not UTF-8. A large file is split by ImportWorkers(parts, workers)
// threads; the result is the same for any number.
bool ImportSplitLines(std::string_view bytes, bool skipFirst, std::vector<ImportSpan>& lines,
                      kvinput::Failure& why, ImportProgress* progress, unsigned workers = 1);

// Whether a line holds at least two characters (UTF-8 continuation bytes not counted).
bool ImportLongEnough(std::string_view line);

// A plain decimal, an optional minus, digits and an optional full stop with
// digits, of at most 15 digits: exactly the double std::from_chars reads, made
// without it (both parts are exact doubles, so one division rounds correctly).
// False for anything else. Inline: every coordinate of a file passes here.
inline bool ImportPlainDecimal(std::string_view text, double& value)
{
    static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr std::size_t kMaxDigits = 15;
    char const* p = text.data();
    char const* const end = p + text.size();
    const bool negative = p != end && *p == '-';
    p += negative;
    std::uint64_t m = 0;
    char const* const intFrom = p;
    for (; p != end && unsigned(*p - '0') < 10; ++p)
        m = m * 10 + unsigned(*p - '0');
    std::size_t digits = std::size_t(p - intFrom), fraction = 0;
    if (digits == 0)
        return false;
    if (p != end && *p == '.') {
        char const* const fracFrom = ++p;
        for (; p != end && unsigned(*p - '0') < 10; ++p)
            m = m * 10 + unsigned(*p - '0');
        fraction = std::size_t(p - fracFrom);
        if (fraction == 0)
            return false;
        digits += fraction;
    }
    if (p != end || digits > kMaxDigits)
        return false;
    const double v = double(m) / kTens[fraction];
    value = negative ? -v : v;
    return true;
}

// The row of a line as phase 3 makes it: leading blanks removed, blank runs made
// TABs in mode 3, split at the separator (a separator 0 splits nothing).
void ImportLineFields(std::string line, ImportSplit const& split, std::vector<std::string>& fields);

// String `index` of the dialogs' texts in the interface language.
QM_String ImportText(QM_Long index);

// The phase title "<string> N <Points>".
QM_String ImportPhaseTitle(QM_Long stringIndex, std::uint64_t n);

// A vertex closer than this to the last one kept is the same vertex.
constexpr double kImportSameVertex = 1e-5;

// Thins a line so that it keeps its extent: the first vertex, then each vertex farther
// than `d` in plan from the last one kept, and the line's last vertex unless it lies
// within kImportSameVertex of the last one kept. A distance of 0 or less thins nothing.
void ImportThinLine(std::vector<API_Coord3D>& vertices, double d);
