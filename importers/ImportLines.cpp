// Lines, rows and fields of the survey files, shared by the text and grid readers.
#include "ImportLines.h"

#include "QM_Language.h"

#include "KvInput/Utf8.h"

#include <algorithm>
#include <cstring>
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

bool ImportSplitLines(std::string_view bytes, bool skipFirst, std::vector<ImportSpan>& lines,
                      kvinput::Failure& why, ImportProgress* progress)
{
    lines.clear();
    if (progress)
        progress->Phase(ImportText(224), kImportChunks);
    const kvinput::LineLimits limits{kImportMaxLineBytes, kImportMaxLines};
    const std::size_t n = bytes.size();
    // The bytes count as read in twentieths, one progress step after each; a line
    // is taken (or refused) in the twentieth where a reader fed chunk by chunk
    // would hand it out.
    const std::size_t chunk = (n + kImportChunks - 1) / kImportChunks;
    const int last = kImportChunks - 1;
    const auto chunkOf = [chunk, last](std::size_t at) { return std::min(int(at / chunk), last); };
    int steps = 0;
    const auto stepTo = [&steps, progress](int c) {
        for (; steps < c; ++steps)
            if (progress)
                progress->Step();
    };
    // Where the next twentieth begins: a line steps only once it reaches there, and no
    // line needs a division.
    std::size_t nextChunkAt = chunk;
    const auto stepAt = [&](std::size_t at) {
        for (; steps < last && at >= nextChunkAt; ++steps, nextChunkAt += chunk)
            if (progress)
                progress->Step();
    };
    // Room for the lines at once: LF ends nearly every line of a survey file.
    lines.reserve(std::size_t(std::min<std::uint64_t>(
        std::uint64_t(std::count(bytes.begin(), bytes.end(), '\n')) + 1, limits.maxLines)));
    kvinput::WholeLines whole(bytes, limits, kvinput::Encoding::Utf8);
    std::string_view line;
    while (whole.Next(line)) {
        // A lone CR is decided by the byte after it, or by the end of the bytes.
        const std::size_t next = whole.Position();
        switch (whole.LastEnd()) {
        case kvinput::LineEnd::None: stepTo(last); break;
        case kvinput::LineEnd::CR:
            if (next < n)
                stepAt(next);
            else
                stepTo(last);
            break;
        default: stepAt(next - 1); break;
        }
        if (!(skipFirst && whole.LineNumber() == 1))
            lines.push_back(ImportSpan{std::uint32_t(whole.LineOffset()), std::uint32_t(line.size())});
    }
    if (!whole.Ok()) {
        why = whole.Why();
        // The failed line starts where the reader stopped.
        const std::size_t start = whole.Position();
        const std::size_t end = std::min(bytes.find_first_of("\r\n", start), n);
        const int done = end == n ? last : bytes[end] == '\n' ? chunkOf(end) : end + 1 < n ? chunkOf(end + 1) : last;
        if (end - start > limits.maxLineBytes) {
            // Refused once more than the limit is fed, unless the line's end is already in sight.
            const int over = chunkOf(start + limits.maxLineBytes);
            const bool endSeen = end < n && end < std::min(n, std::size_t(over + 1) * chunk);
            stepTo(endSeen ? done : over);
        } else {
            stepTo(done);
        }
        lines.clear();
        return false;
    }
    stepTo(kImportChunks);
    return true;
}

bool ImportLongEnough(std::string_view line)
{
    int chars = 0;
    for (unsigned char c : line)
        if ((c & 0xC0) != 0x80 && ++chars >= 2)
            return true;
    return false;
}

void ImportLineFields(std::string line, ImportSplit const& split, std::vector<std::string>& fields)
{
    fields.clear();
    if (split.InPlace()) {
        ImportEachField(line, split, [&fields](std::size_t, std::string_view f) { fields.emplace_back(f); });
        return;
    }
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

void ImportThinLine(std::vector<API_Coord3D>& v, double d)
{
    if (v.empty() || !(d > 0))
        return;
    const double d2 = d * d;
    const API_Coord3D last = v.back();
    auto far = [](API_Coord3D const& a, API_Coord3D const& b, double limit2) {
        const double dx = a.x - b.x, dy = a.y - b.y;
        return dx * dx + dy * dy > limit2;
    };
    std::size_t kept = 1;
    for (std::size_t i = 1; i < v.size(); ++i)
        if (far(v[i], v[kept - 1], d2))
            v[kept++] = v[i];
    v.resize(kept);
    if (far(last, v.back(), kImportSameVertex * kImportSameVertex))
        v.push_back(last);
}
