// Lines, rows and fields of the survey files, shared by the text and grid readers.
#include "ImportLines.h"

#include "QM_Language.h"

#include "KvInput/Utf8.h"

#include <algorithm>
#include <string>

void ImportSplit::BlanksToTAB(std::string& row) const
{
    if (separatorMode != 3)
        return;
    std::string out;
    out.reserve(row.size());
    std::size_t i = 0;
    while (i < row.size()) {
        if (row[i] != ' ') {
            out += row[i++];
            continue;
        }
        std::size_t end = i;
        while (end < row.size() && row[end] == ' ')
            ++end;
        const std::int64_t run = std::int64_t(end - i);
        if (end < row.size() && run >= minimumBlankRun)
            out += '\t';
        else
            out.append(row, i, end - i);
        i = end;
    }
    row.swap(out);
}

void ImportRowToData(char const* row, char separator, std::vector<std::string>& fields)
{
    fields.clear();
    if (!row)
        return;
    char const* start = row;
    for (char const* p = row;; ++p) {
        if (*p == 0) {
            fields.emplace_back(start, std::size_t(p - start));
            return;
        }
        if (*p == separator) {
            fields.emplace_back(start, std::size_t(p - start));
            start = p + 1;
        }
    }
}

std::string ImportNextRow(std::string const& bytes, std::uint64_t& position)
{
    const std::size_t n = bytes.size();
    std::size_t at = std::size_t(std::min<std::uint64_t>(position, n));
    const std::size_t start = at;
    while (at < n && bytes[at] != '\n' && bytes[at] != '\r')
        ++at;
    std::size_t end = at;
    if (at < n) {
        if (bytes[at] == '\r' && at + 1 < n && bytes[at + 1] == '\n')
            at += 2;
        else
            ++at;
    }
    position = at;
    std::size_t first = start;
    while (first < end && bytes[first] == ' ')
        ++first;
    while (end > first && bytes[end - 1] == ' ')
        --end;
    return bytes.substr(first, end - first);
}

bool ImportSplitLines(std::string const& bytes, bool skipFirst, std::vector<std::string>& lines,
                      kvinput::Failure& why, ImportProgress* progress)
{
    lines.clear();
    if (progress)
        progress->Phase(ImportText(224), kImportChunks);
    kvinput::LineReader reader({kImportMaxLineBytes, kImportMaxLines}, kvinput::Encoding::Utf8);
    const std::size_t chunk = (bytes.size() + kImportChunks - 1) / kImportChunks;
    std::string line;
    bool first = true;
    for (int i = 0; i < kImportChunks; ++i) {
        const std::size_t from = std::min(bytes.size(), std::size_t(i) * chunk);
        const std::size_t to = std::min(bytes.size(), from + chunk);
        reader.Feed(bytes.data() + from, to - from);
        if (i == kImportChunks - 1)
            reader.Finish();
        while (reader.Next(line)) {
            if (first && skipFirst) {
                first = false;
                continue;
            }
            first = false;
            lines.push_back(std::move(line));
        }
        if (!reader.Ok()) {
            why = reader.Why();
            lines.clear();
            return false;
        }
        if (progress)
            progress->Step();
    }
    return true;
}

bool ImportLongEnough(std::string const& line)
{
    int chars = 0;
    for (unsigned char c : line)
        if ((c & 0xC0) != 0x80 && ++chars >= 2)
            return true;
    return false;
}

void ImportLineFields(std::string line, ImportSplit const& split, std::vector<std::string>& fields)
{
    const std::size_t lead = line.find_first_not_of(' ');
    line.erase(0, lead == std::string::npos ? line.size() : lead);
    split.BlanksToTAB(line);
    if (split.separator == 0) {
        fields.assign(1, line);
        return;
    }
    // Split the bytes themselves: a NUL inside a line is one more character.
    fields.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = line.find(split.separator, start);
        if (at == std::string::npos) {
            fields.emplace_back(line, start);
            return;
        }
        fields.emplace_back(line, start, at - start);
        start = at + 1;
    }
}

QM_String ImportText(QM_Long index)
{
    constexpr short kImportTexts = 32540;
    return QM_Resource_GetString(short(kImportTexts + gQM_Language), index);
}

QM_String ImportPhaseTitle(QM_Long stringIndex, std::uint64_t n)
{
    return ImportText(stringIndex) + " " + std::to_string(n).c_str() + " " +
           ImportText(51);
}
