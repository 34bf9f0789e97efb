// The text point file reader: detection, rows, layouts, units and blocks.
#include "TextFile.h"

#include "QM_Language.h"
#include "QM_String.h"

#include <algorithm>
#include <cfloat>
#include <exception>
#include <optional>
#include <string>

namespace {

// Layouts 1 to 7 by their labels: x y z Code, Code x y z, x y z,
// x y Code Comment, x y Comment Code, Code x y z Comment, x y z Code Comment.
constexpr TextFileLayout kLayouts[7] = {
    {0, 1, 2, 3, -1, 4}, {1, 2, 3, 0, -1, 4}, {0, 1, 2, -1, -1, 3}, {0, 1, -1, 2, 3, 4},
    {0, 1, -1, 3, 2, 4}, {1, 2, 3, 0, 4, 5},  {0, 1, 2, 3, 4, 5},
};

// The longest blank run InitBlanks counts.
constexpr int kMaxCountedBlankRun = 50;

// A coordinate field that is not a plain decimal. Leading characters up to the first digit, full stop, comma
// or minus are skipped (P12.5 reads 12.5) and an empty field reads as 0, as
// survey files have always been read; a field with no number in it is refused.
bool OtherFieldValue(std::string_view field, double& value)
{
    value = QM_String::ToDouble(std::string(field).c_str());
    return !(value == DBL_MAX && !field.empty());
}

// A coordinate field. Inline: every coordinate passes here, nearly all plain decimals.
inline bool FieldValue(std::string_view field, double& value)
{
    return ImportPlainDecimal(field, value) || OtherFieldValue(field, value);
}

}  // namespace

TextFileLayout const& TextFileLayoutOf(int layout)
{
    return kLayouts[layout >= 1 && layout <= 7 ? layout - 1 : 6];
}

TextFileCls::TextFileCls()
{
    distance = 0.1;
}

TextFileCls::~TextFileCls()
{
    Reset();
}

void TextFileCls::Reset()
{
    points.clear();
    blocks.clear();
    rows.clear();
}

int TextFileCls::FieldsNeeded(int layout)
{
    return layout >= 1 && layout <= 6 ? kLayouts[layout - 1].needed : 5;
}

void TextFileCls::InitBlanks(std::string const& sample)
{
    std::int64_t counts[kMaxCountedBlankRun + 1] = {};
    std::size_t i = 0;
    while (i < sample.size()) {
        if (sample[i] != ' ') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < sample.size() && sample[end] == ' ')
            ++end;
        const std::size_t run = end - i;
        if (end < sample.size() && run <= std::size_t(kMaxCountedBlankRun))
            ++counts[run];
        i = end;
    }
    int best = 1;
    for (int L = 1; L <= kMaxCountedBlankRun; ++L)
        if (counts[L] > counts[best])
            best = L;
    split.minimumBlankRun = best <= 2 ? best : 3;
}

void TextFileCls::InitConfig(std::string const& bytes)
{
    if (!autoDetect)
        return;
    layout = 0;
    decimalMark = 0;
    split.separatorMode = 0;
    split.separator = 0;
    split.minimumBlankRun = 3;
    (void)ImportNextRow(bytes, position);  // the first row may be a header
    std::string sample = ImportNextRow(bytes, position);
    if (sample.find('.') != std::string::npos)
        decimalMark = 1;
    else if (sample.find(',') != std::string::npos)
        decimalMark = 2;
    const auto count = [&sample](char c) { return std::count(sample.begin(), sample.end(), c); };
    if (count('\t') >= 2) {
        split.separatorMode = 1;
        split.separator = '\t';
    } else if (count(';') >= 2) {
        split.separatorMode = 2;
        split.separator = ';';
    } else if (count(' ') >= 2) {
        split.separatorMode = 3;
        split.separator = '\t';
        InitBlanks(sample);
    }
    if (split.separatorMode != 0) {
        split.BlanksToTAB(sample);
        std::vector<std::string> fields;
        ImportRowToData(sample.c_str(), split.separator, fields);
        const bool number = !fields.empty() && QM_String::IsNumber(fields[0].c_str()) != 0;
        if (fields.size() == 3)
            layout = number ? 3 : 0;
        else if (fields.size() == 4)
            layout = number ? 1 : 2;
        else if (fields.size() >= 5)
            layout = number ? 7 : 6;
    }
    if (split.separatorMode == 0) {
        split.separatorMode = 1;
        split.separator = '\t';
    }
    if (layout == 0)
        layout = 3;
    if (decimalMark == 0)
        decimalMark = 1;
    autoDetect = false;
}

void TextFileCls::ReadFile5Rows(std::string const& bytes, bool skipFirst, std::vector<std::string>& rows)
{
    std::uint64_t at = 0;
    std::string row = ImportNextRow(bytes, at);
    if (skipFirst)
        row = ImportNextRow(bytes, at);
    for (int k = 0; k < 5; ++k) {
        if (k > 0)
            row = ImportNextRow(bytes, at);
        if (!row.empty())
            rows.push_back(row);
    }
}

bool TextFileCls::ReadBytes(std::string const& bytes, kvinput::Failure& why)
{
    read = 0;
    imported = 0;
    extent.Empty();
    unreadable = 0;
    unitFactor = ImportUnitFactor(unit);
    std::vector<ImportSpan> lines;
    if (bytes.size() > kImportMaxFileBytes) {
        why.message = "the file is larger than an import can hold";
        return false;
    }
    // One set of threads serves every phase of a reading large enough to share out.
    std::optional<ImportWorkerPool> pool;
    if (bytes.size() >= kImportTouchFrom) {
        const unsigned threads = ImportWorkers(kImportMaxWorkers, workers);
        if (threads > 1)
            pool.emplace(threads);
    }
    if (!ImportSplitLines(bytes, skipFirstRow, lines, why, progress, workers))
        return false;
    try {
        ReadFileExtract(bytes, lines);
        ReadFileInterpret();
        ReadFileFilter();
    } catch (std::exception const& e) {
        // Out of memory here or in a worker: the reading fails as a whole.
        Reset();
        read = 0;
        imported = 0;
        extent.Empty();
        why.message = std::string("the file could not be read: ") + e.what();
        return false;
    }
    return true;
}

void TextFileCls::ReadFileExtract(std::string_view bytes, std::vector<ImportSpan>& lines)
{
    if (progress)
        progress->Phase(ImportPhaseTitle(227, lines.size()), int(std::min<std::size_t>(lines.size(), INT32_MAX)));
    blocks.clear();
    rows.clear();
    rowHasNumbers.clear();
    // The lines in parts, each part's rows written from where its lines start,
    // then moved together; a split that rewrites blank runs fills the one arena,
    // so in order.
    const std::size_t nParts = (lines.size() + kTextLinesPerPart - 1) / kTextLinesPerPart;
    rows.resize(lines.size());
    rowHasNumbers.resize(lines.size());
    std::vector<std::size_t> taken(nParts, 0);
    partExtents.assign(nParts, ImportExtent());
    const auto partEnd = [&lines](std::size_t p) { return std::min(lines.size(), (p + 1) * kTextLinesPerPart); };
    ImportEachBlock(
        nParts, split.InPlace() ? ImportWorkers(nParts, workers) : 1,
        [&](std::size_t p) {
            const std::size_t from = p * kTextLinesPerPart;
            taken[p] = ExtractLines(bytes, lines, from, partEnd(p), rows.data() + from, rowHasNumbers.data() + from,
                                    partExtents[p]);
        },
        [&](std::size_t p) {
            if (progress)
                for (std::size_t k = p * kTextLinesPerPart; k < partEnd(p); ++k)
                    progress->Step();
        });
    std::size_t total = 0;
    for (std::size_t p = 0; p < nParts; ++p) {
        const std::size_t from = p * kTextLinesPerPart;
        if (total != from) {
            std::copy(rows.begin() + std::ptrdiff_t(from), rows.begin() + std::ptrdiff_t(from + taken[p]),
                      rows.begin() + std::ptrdiff_t(total));
            std::copy(rowHasNumbers.begin() + std::ptrdiff_t(from),
                      rowHasNumbers.begin() + std::ptrdiff_t(from + taken[p]),
                      rowHasNumbers.begin() + std::ptrdiff_t(total));
        }
        total += taken[p];
    }
    rows.resize(total);
    rowHasNumbers.resize(total);
    blocks.text = split.InPlace() ? bytes : std::string_view(blocks.arena);
    lines.clear();
    lines.shrink_to_fit();
}

std::size_t TextFileCls::ExtractLines(std::string_view bytes, std::vector<ImportSpan> const& lines, std::size_t from,
                                      std::size_t to, ImportPoint* out, char* numbers, ImportExtent& extent)
{
    const std::size_t needed = std::size_t(FieldsNeeded(layout));
    TextFileLayout const& l = TextFileLayoutOf(layout);
    const int xi = swapXY ? l.y : l.x;
    const int yi = swapXY ? l.x : l.y;
    std::size_t n = 0;
    // Rows split where they stand need no copy; the rare split that rewrites
    // blank runs keeps its codes and comments in the arena.
    const bool inPlace = split.InPlace();
    std::vector<std::string> fields;
    for (std::size_t at = from; at < to; ++at) {
        const std::string_view line(bytes.data() + lines[at].at, lines[at].size);
        if (!ImportLongEnough(line))
            continue;
        std::string_view x, y, z;
        ImportSpan code, comment;
        std::size_t count = 0;
        const auto take = [&](std::size_t k, std::string_view f, ImportSpan s) {
            const int i = int(k);
            if (i == xi) x = f;
            if (i == yi) y = f;
            if (i == l.z) z = f;
            if (i == l.code) code = s;
            if (i == l.comment) comment = s;
        };
        if (inPlace) {
            ImportEachField(line, split, [&](std::size_t k, std::string_view f) {
                take(k, f, ImportSpan{std::uint32_t(f.data() - bytes.data()), std::uint32_t(f.size())});
                count = k + 1;
            });
        } else {
            ImportLineFields(std::string(line), split, fields);
            count = fields.size();
            if (count >= needed)
                for (std::size_t k = 0; k < count; ++k) {
                    const bool text = int(k) == l.code || int(k) == l.comment;
                    take(k, fields[k], ImportSpan{std::uint32_t(blocks.arena.size()), std::uint32_t(fields[k].size())});
                    if (text)
                        blocks.arena += fields[k];
                }
        }
        if (count >= needed) {
            ImportPoint point;
            numbers[n] = layout >= 1 && layout <= 7 && InterpretRow(x, y, z, point);
            if (numbers[n])
                extent.Take(point.x, point.y);
            point.code = code;
            point.comment = comment;
            out[n++] = point;
        }
    }
    return n;
}

bool TextFileCls::InterpretRow(std::string_view xs, std::string_view ys, std::string_view zs, ImportPoint& point) const
{
    double x = 0, y = 0, z = 0;
    if (!FieldValue(xs, x) || !FieldValue(ys, y))
        return false;
    if (TextFileLayoutOf(layout).z >= 0 && !FieldValue(zs, z))
        return false;
    point.x = x * unitFactor;
    point.y = y * unitFactor;
    point.z = z * unitFactor;
    return true;
}

void TextFileCls::ReadFileInterpret()
{
    const std::size_t n = rows.size();
    blocks.Start(n);
    if (progress)
        progress->Phase(ImportPhaseTitle(167, n), int(std::min<std::size_t>(n, INT32_MAX)));
    rowCounter = 1;
    std::size_t taken = 0, kept = 0;
    if (layout >= 1 && layout <= 7) {
        for (std::size_t r = 0; r < n; ++r) {
            blocks.BeginRow(r, kept);
            taken = r + 1;
            if (progress)
                progress->Step();
            ++read;
            if (rowHasNumbers[r]) {
                if (kept != r)
                    rows[kept] = rows[r];
                ++kept;
            } else {
                ++unreadable;
            }
            if (progress && progress->Cancelled())
                break;
            ++rowCounter;
        }
        // The extent of the rows taken, in their order: each part's, made while its rows were
        // read, taken in the parts' order as row by row; a reading cut short takes its rows anew.
        if (taken == n) {
            for (ImportExtent const& e : partExtents)
                extent.Join(e);
        } else {
            for (std::size_t r = 0; r < kept; ++r)
                extent.Take(rows[r].x, rows[r].y);
        }
    }
    partExtents.clear();
    // The rows taken are the points, in place.
    rows.resize(kept);
    blocks.points.swap(rows);
    blocks.Finish(taken);
    rows.clear();
    rows.shrink_to_fit();
    rowHasNumbers.clear();
    rowHasNumbers.shrink_to_fit();
}

void TextFileCls::ReadFileFilter()
{
    ImportFilter(blocks, distance, points, extent, progress, workers);
    imported = std::int64_t(points.size());
}
