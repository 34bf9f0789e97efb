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

namespace {

// A file of more than two parts of this size is split by the workers, a part each.
constexpr std::size_t kSplitPartBytes = std::size_t(1) << 18;

// One part's lines, as spans of the whole bytes, and where its scan stopped if it failed.
struct SplitPart {
    std::size_t from = 0, to = 0;
    std::vector<ImportSpan> lines;
    bool failed = false;
    std::size_t failedAt = 0;
};

// The file's parts, each from a line's start: after a LF, or after a CR that no LF follows.
std::vector<SplitPart> SplitParts(std::string_view bytes, std::size_t count)
{
    const std::size_t n = bytes.size();
    std::vector<SplitPart> parts(count);
    std::size_t from = 0;
    for (std::size_t p = 0; p < count; ++p) {
        parts[p].from = from;
        std::size_t to = n;
        if (p + 1 < count) {
            // From the last part's end on: a long line is searched once.
            const std::size_t e = ImportFindEither(bytes, std::max((p + 1) * (n / count), from), '\r', '\n');
            to = e == n ? n : bytes[e] == '\r' && e + 1 < n && bytes[e + 1] == '\n' ? e + 2 : e + 1;
        }
        parts[p].to = to;
        from = to;
    }
    return parts;
}

}  // namespace

bool ImportSplitLines(std::string_view bytes, bool skipFirst, std::vector<ImportSpan>& lines,
                      kvinput::Failure& why, ImportProgress* progress, unsigned workers)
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
    // The twentieth a line is taken in, from its end. Nothing else is told while the lines
    // are split: the steps are made once it is known how far the lines reach.
    const auto takenIn = [&](ImportSpan const& s) {
        const std::size_t end = std::size_t(s.at) + s.size;
        if (end == n)
            return last;
        if (bytes[end] == '\n')
            return chunkOf(end);
        if (end + 1 < n && bytes[end + 1] == '\n')
            return chunkOf(end + 1);
        // A lone CR is decided by the byte after it, or by the end of the bytes.
        return end + 1 < n ? chunkOf(end + 1) : last;
    };
    kvinput::Failure failure;
    std::size_t failedStart = 0;
    const std::size_t nParts = n / kSplitPartBytes;
    const unsigned threads = ImportWorkers(nParts, workers);
    if (nParts > 2 && threads > 1) {
        // Each part's lines on its own, without the count limit; then the first line that
        // any check refuses, in the file's order, is read once more with every check and
        // the lines before it, as a reader from the start meets it.
        std::vector<SplitPart> parts = SplitParts(bytes, nParts);
        ImportEachBlock(
            nParts, threads,
            [&](std::size_t p) {
                SplitPart& part = parts[p];
                kvinput::WholeLines whole(bytes.substr(part.from, part.to - part.from),
                                          kvinput::LineLimits{limits.maxLineBytes, UINT64_MAX},
                                          kvinput::Encoding::Utf8);
                std::string_view line;
                while (whole.Next(line))
                    part.lines.push_back(
                        ImportSpan{std::uint32_t(part.from + whole.LineOffset()), std::uint32_t(line.size())});
                part.failed = !whole.Ok();
                part.failedAt = part.from + whole.Position();
            },
            nullptr);
        std::uint64_t before = 0;
        ImportSpan const* previous = nullptr;
        bool refused = false;
        std::uint64_t refusedLine = 0;
        for (SplitPart const& part : parts) {
            const std::uint64_t count = part.lines.size();
            if (before + count > limits.maxLines || part.failed) {
                refused = true;
                refusedLine = std::min<std::uint64_t>(before + count, limits.maxLines);
                const std::size_t k = std::size_t(refusedLine - before);
                failedStart = k < count ? part.lines[k].at : part.failedAt;
                if (k > 0)
                    previous = &part.lines[k - 1];
                break;
            }
            if (count > 0)
                previous = &part.lines.back();
            before += count;
        }
        if (refused) {
            if (previous)
                stepTo(takenIn(*previous));
            kvinput::WholeLines again(bytes, limits, kvinput::Encoding::Utf8, failedStart, refusedLine);
            std::string_view line;
            (void)again.Next(line);
            failure = again.Why();
        } else {
            const std::size_t skip = skipFirst && before > 0 ? 1 : 0;
            lines.resize(std::size_t(before) - skip);
            std::size_t at = 0;
            bool first = true;
            for (SplitPart& part : parts) {
                // The file's first line is the first of the first part that has lines.
                const std::size_t from = first && skip && !part.lines.empty() ? 1 : 0;
                first = first && part.lines.empty();
                std::copy(part.lines.begin() + std::ptrdiff_t(from), part.lines.end(),
                          lines.begin() + std::ptrdiff_t(at));
                at += part.lines.size() - from;
                part.lines = std::vector<ImportSpan>();
            }
        }
    } else {
        // Room for the lines at once: LF ends nearly every line of a survey file.
        lines.reserve(std::size_t(std::min<std::uint64_t>(
            std::uint64_t(std::count(bytes.begin(), bytes.end(), '\n')) + 1, limits.maxLines)));
        kvinput::WholeLines whole(bytes, limits, kvinput::Encoding::Utf8);
        std::string_view line;
        ImportSpan previous;
        while (whole.Next(line)) {
            previous = ImportSpan{std::uint32_t(whole.LineOffset()), std::uint32_t(line.size())};
            if (!(skipFirst && whole.LineNumber() == 1))
                lines.push_back(previous);
        }
        failure = whole.Why();
        failedStart = whole.Position();
        if (failure.Failed() && whole.LineNumber() > 0)
            stepTo(takenIn(previous));
    }
    if (failure.Failed()) {
        why = failure;
        // The failed line starts where the reader stopped.
        const std::size_t start = failedStart;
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
