// The ESRI ASCII grid reader: header, cells, placement and detection.
#include "ASCFile.h"

#include "KvInput/Cursor.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace ASCFile {

namespace {

// The order matters: ParseHeader demands every key below kNodata, so an optional key belongs after
// it and kKeyCount must stay last to size the arrays.
enum Key { kNcols, kNrows, kXll, kYll, kCellsize, kNodata, kKeyCount };

// Names must be in lower case, since SameWord lowers only the file's word. The corner and centre
// spellings share a key, so a header giving both xllcorner and xllcenter is refused as a repeat.
struct Keyword {
    char const* name;
    Key key;
    bool centre;
};

constexpr Keyword kKeywords[] = {
    {"ncols", kNcols, false},       {"nrows", kNrows, false},         {"xllcorner", kXll, false},
    {"xllcenter", kXll, true},      {"yllcorner", kYll, false},       {"yllcenter", kYll, true},
    {"cellsize", kCellsize, false}, {"nodata_value", kNodata, false},
};

bool SameWord(std::string const& a, char const* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower((unsigned char)a[i]) != b[i])
            return false;
    // Both words must end together, otherwise "ncol" or "ncolsx" would pass for "ncols".
    return i == a.size() && b[i] == 0;
}

// The least bytes a cell takes: one digit and the separator or line end after it.
constexpr std::uint64_t kMinCellBytes = 2;

}  // namespace

// Tries ImportPlainDecimal first and falls back to the slower path below for what it declines,
// such as a comma decimal mark.
bool ReadNumber(std::string_view text, double& value)
{
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t'))
        ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t'))
        --e;
    // std::from_chars takes no leading plus sign, so it is dropped here.
    if (b < e && text[b] == '+')
        ++b;
    if (ImportPlainDecimal(text.substr(b, e - b), value))
        return true;
    std::string t(text.substr(b, e - b));
    // A comma decimal mark, as grids written under some locales carry it.
    std::replace(t.begin(), t.end(), ',', '.');
    if (t.empty() || !(std::isdigit((unsigned char)t[0]) || t[0] == '-' || t[0] == '.'))
        return false;
    // Plain numbers only: no "inf" or "nan" spelled out.
    for (char c : t)
        if (!(std::isdigit((unsigned char)c) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be used up: "1,234.5" has become "1.234.5", where the parse stops at the
    // second full stop, so it is refused. A value out of double's range fails through r.ec.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size())
        return false;
    value = v;
    return true;
}

bool IsHeaderRow(std::vector<std::string> const& fields)
{
    return !fields.empty() && !fields[0].empty() && std::isalpha((unsigned char)fields[0][0]);
}

// Works on a local header and assigns the caller's only at the end, so a failure leaves that one
// as it was. Success also clears the line that the loop has been noting in `why`.
bool ParseHeader(std::vector<std::vector<std::string>> const& rows, std::uint64_t fileBytes, ASCHeader& header,
                 kvinput::Failure& why)
{
    ASCHeader h;
    bool seen[kKeyCount] = {};
    bool centreX = false, centreY = false;
    double values[kKeyCount] = {};
    std::size_t r = 0;
    for (; r < rows.size() && IsHeaderRow(rows[r]); ++r) {
        auto const& f = rows[r];
        why.line = r + 1;
        // Both callers collect up to seven header rows, one more than allowed, so that this test
        // can see the excess.
        if (r >= std::size_t(kMaxHeaderRows)) {
            why.message = "the grid's header has more than six rows";
            return false;
        }
        Keyword const* kw = nullptr;
        for (auto const& k : kKeywords)
            if (SameWord(f[0], k.name))
                kw = &k;
        if (!kw) {
            why.message = "unknown grid header keyword '" + f[0].substr(0, 40) + "'";
            return false;
        }
        if (seen[kw->key]) {
            why.message = "grid header keyword '" + f[0].substr(0, 40) + "' given twice";
            return false;
        }
        double v = 0;
        // The value is the row's last field; anything between it and the keyword is ignored.
        if (f.size() < 2 || !ReadNumber(f.back(), v)) {
            why.message = "the grid header's " + std::string(kw->name) + " holds no number";
            return false;
        }
        seen[kw->key] = true;
        values[kw->key] = v;
        if (kw->key == kXll)
            centreX = kw->centre;
        if (kw->key == kYll)
            centreY = kw->centre;
    }
    // The remaining checks concern the header as a whole and report the row after it.
    why.line = r + 1;
    for (int k = 0; k < kNodata; ++k) {
        if (!seen[k]) {
            why.message = "the grid's header lacks one of ncols, nrows, xllcorner, yllcorner, cellsize";
            return false;
        }
    }
    const double limit = double(std::numeric_limits<std::int32_t>::max());
    for (Key k : {kNcols, kNrows}) {
        const double v = values[k];
        // The range is tested before the casts below, because converting a double outside the
        // int32 range is undefined. The negated form also refuses a value that is not a number.
        // 4e2 passes as 400, 2.5 does not.
        if (!(v >= 1 && v <= limit) || v != std::floor(v)) {
            why.message = "the grid's ncols and nrows must be whole numbers from 1";
            return false;
        }
    }
    h.ncols = std::int32_t(values[kNcols]);
    h.nrows = std::int32_t(values[kNrows]);
    h.cellsize = values[kCellsize];
    if (!(std::isfinite(h.cellsize) && h.cellsize > 0)) {
        why.message = "the grid's cellsize must be a number above 0";
        return false;
    }
    if (!std::isfinite(values[kXll]) || !std::isfinite(values[kYll])) {
        why.message = "the grid's corner is not a finite number";
        return false;
    }
    std::uint64_t cells = 0;
    // Bounds the work and memory a header can ask for. The extra one allows for a last cell with
    // no separator: "1 2 3" is 5 bytes, and 5 / 2 + 1 gives 3 cells.
    if (!kvinput::CellCount(h.ncols, h.nrows, cells) || cells > fileBytes / kMinCellBytes + 1) {
        why.message = "the grid's ncols x nrows is more than the file can hold";
        return false;
    }
    // A centre is turned into the lower-left corner, where every cell's point is placed.
    h.xllcorner = centreX ? values[kXll] - h.cellsize / 2 : values[kXll];
    // For example, a yllcenter of 105 with a cellsize of 10 gives a corner of 100.
    h.yllcorner = centreY ? values[kYll] - h.cellsize / 2 : values[kYll];
    // Without NODATA_value the stored value is 0, so this flag is what keeps real heights of 0
    // from being skipped.
    h.hasNodata = seen[kNodata];
    h.nodata = values[kNodata];
    h.rows = int(r);
    header = h;
    why = kvinput::Failure();
    return true;
}

ASCFileCls::ASCFileCls()
{
    // Replaces the 0.1 set by the base constructor. Reset below does not call the base's, so a
    // distance set later survives it.
    distance = 1.0;
}

ASCFileCls::~ASCFileCls()
{
    Reset();
}

void ASCFileCls::Reset()
{
    points.clear();
    blocks.clear();
    rows.clear();
}

// Changes a copy, so `split` keeps the separator that was chosen or detected; mode 2 reads with
// its own separator.
ImportSplit ASCFileCls::ReadingSplit() const
{
    ImportSplit s = split;
    if (s.separatorMode == 1 || s.separatorMode == 3)
        s.separator = '\t';
    return s;
}

// Reads on from `position` and leaves it after the sample row; it does not rewind.
void ASCFileCls::InitConfig(std::string const& bytes)
{
    if (!autoDetect)
        return;
    split.separator = 0;
    split.separatorMode = 0;
    split.minimumBlankRun = 1;
    decimalMark = 0;
    std::string sample;
    std::vector<std::string> fields;
    // Six header rows at most and then one grid row, which stays in `sample` for the tests below.
    for (int k = 0; k <= kMaxHeaderRows; ++k) {
        sample = ImportNextRow(bytes, position);
        ImportRowToData(sample.c_str(), ' ', fields);
        if (!IsHeaderRow(fields))
            break;
    }
    // A full stop wins over a comma when the row holds both. ReadNumber accepts either mark
    // whatever is recorded here.
    if (sample.find('.') != std::string::npos)
        decimalMark = 1;
    else if (sample.find(',') != std::string::npos)
        decimalMark = 2;
    // One separator is enough: a grid row holds numbers only, and a grid of two
    // columns has one separator in each row.
    const auto has = [&sample](char c) { return sample.find(c) != std::string::npos; };
    // The order decides mixed rows: "1; 2; 3" holds blanks too, so the semicolon must be tested
    // before the blank.
    if (has('\t')) {
        split.separatorMode = 1;
        split.separator = '\t';
    } else if (has(';')) {
        split.separatorMode = 2;
        split.separator = ';';
    } else if (has(' ')) {
        split.separatorMode = 3;
        split.separator = ' ';
    }
    // A row without any separator, as in a file with one number a line, falls back to TAB.
    if (split.separatorMode == 0) {
        split.separatorMode = 1;
        split.separator = '\t';
    }
    if (decimalMark == 0)
        decimalMark = 1;
    autoDetect = false;
}

bool ASCFileCls::ReadFile5Rows(std::string const& bytes, std::vector<std::string>& out, kvinput::Failure& why)
{
    position = 0;
    std::vector<std::vector<std::string>> head;
    std::vector<std::string> fields;
    std::string row;
    for (int k = 0; k <= kMaxHeaderRows; ++k) {
        row = ImportNextRow(bytes, position);
        if (skipFirstRow && k == 0)
            row = ImportNextRow(bytes, position);
        ImportLineFields(row, ImportSplit{3, '\t', 1}, fields);
        if (!IsHeaderRow(fields))
            break;
        head.push_back(fields);
    }
    if (!ParseHeader(head, bytes.size(), header, why))
        return false;
    // The header loop stopped on the first grid row, which is still in `row`; reading before the
    // first turn would lose it.
    for (int k = 0; k < 5; ++k) {
        if (k > 0)
            row = ImportNextRow(bytes, position);
        if (!row.empty())
            out.push_back(row);
    }
    return true;
}

// Runs the phases in their fixed order: split into lines, extract, header, interpret, filter.
// `blocks` and `rows` refer into `bytes` without copying it, so they are emptied on the failures
// after extraction, and the filter empties `blocks` at the end.
bool ASCFileCls::ReadBytes(std::string const& bytes, kvinput::Failure& why)
{
    read = 0;
    imported = 0;
    extent.Empty();
    unreadable = 0;
    badHeader = false;
    unitFactor = ImportUnitFactor(unit);
    if (bytes.size() > kImportMaxFileBytes) {
        why.message = "the file is larger than an import can hold";
        return false;
    }
    std::vector<ImportSpan> lines;
    if (!ImportSplitLines(bytes, skipFirstRow, lines, why, progress))
        return false;
    ReadFileExtract(bytes, lines);
    // Header rows are split at their blanks whatever the cells' separator.
    std::vector<std::vector<std::string>> head;
    std::vector<std::string> fields;
    for (ImportSpan const& r : rows) {
        ImportLineFields(std::string(blocks.Text(r)), ReadingSplit(), fields);
        if (!IsHeaderRow(fields) || head.size() > std::size_t(kMaxHeaderRows))
            break;
        // The fields are joined with blanks and split again, so under a semicolon split both
        // "ncols;4" and "ncols 4" end as two words.
        std::string joined;
        for (auto const& f : fields)
            joined += (joined.empty() ? "" : " ") + f;
        std::vector<std::string> words;
        ImportLineFields(joined, ImportSplit{3, '\t', 1}, words);
        head.push_back(words);
    }
    if (!ParseHeader(head, bytes.size(), header, why)) {
        badHeader = true;
        rows.clear();
        blocks.clear();
        return false;
    }
    // The product is small enough here, as ParseHeader has checked it against the file's size.
    const std::uint64_t promised = std::uint64_t(header.ncols) * std::uint64_t(header.nrows);
    const std::uint64_t cells = ReadFileInterpret();
    // More cells than promised are accepted. A cancelled read returns the promised count, so it
    // passes this test and its points so far go on to the filter.
    if (cells < promised) {
        // A file cut short: half a grid is no grid.
        why.message = "the grid holds " + std::to_string(cells) + " cells, fewer than its ncols x nrows (" +
                      std::to_string(promised) + ")";
        blocks.clear();
        read = 0;
        unreadable = 0;
        extent.Empty();
        return false;
    }
    ReadFileFilter();
    return true;
}

void ASCFileCls::ReadFileExtract(std::string_view bytes, std::vector<ImportSpan>& lines)
{
    if (progress)
        progress->Phase(ImportPhaseTitle(227, lines.size()), int(std::min<std::size_t>(lines.size(), INT32_MAX)));
    blocks.clear();
    // Must follow clear(), which empties the text view as well.
    blocks.text = bytes;
    rows.clear();
    rows.reserve(lines.size());
    for (ImportSpan const& line : lines) {
        // A line left out here takes no row number: header.rows and the heights of the grid rows
        // count only the lines kept.
        if (ImportLongEnough(bytes.substr(line.at, line.size)))
            rows.push_back(line);
        if (progress)
            progress->Step();
    }
    lines.clear();
    // clear() alone would keep the memory, and `rows` already holds the spans needed.
    lines.shrink_to_fit();
}

std::uint64_t ASCFileCls::ReadFileInterpret()
{
    const std::size_t n = rows.size();
    // Sized for all rows, header included, because BeginRow below is called for header rows too.
    blocks.Start(n);
    // Room for the cells the header promises, within what the bytes can hold.
    const std::uint64_t promised = std::uint64_t(header.ncols) * std::uint64_t(header.nrows);
    blocks.points.reserve(std::size_t(std::min<std::uint64_t>(promised, blocks.text.size() / 2 + 1)));
    if (progress)
        progress->Phase(ImportPhaseTitle(167, n), int(std::min<std::size_t>(n, INT32_MAX)));
    const ImportSplit s = ReadingSplit();
    const double f = unitFactor;
    // A grid whose first row holds fewer cells than ncols is written as a stream of numbers
    // (one a line, or lines wrapped at some width): its cells fill the rows one after the
    // other whatever the line breaks. Otherwise each line is a row, as it always was.
    bool stream = false;
    // A file that ends with its header has no grid row to measure.
    if (std::size_t(header.rows) < n) {
        std::size_t fields = 0;
        ImportEachField(blocks.Text(rows[std::size_t(header.rows)]), s,
                        [&](std::size_t, std::string_view) { ++fields; });
        // With ncols 4, a first row of "1 2" makes a stream, while four or more fields make each
        // line a grid row.
        stream = fields < std::size_t(header.ncols);
    }
    const std::uint64_t ncols = std::uint64_t(header.ncols);
    std::uint64_t cells = 0;
    rowCounter = 1;
    std::size_t taken = 0;
    ImportPoint point;
    for (std::size_t r = 0; r < n; ++r) {
        blocks.BeginRow(r, blocks.points.size());
        taken = r + 1;
        if (progress)
            progress->Step();
        if (r >= std::size_t(header.rows)) {
            // Grid row g from the top lies nrows - g cells above the corner.
            const double lineRow = double(r - std::size_t(header.rows) + 1);
            ImportEachField(blocks.Text(rows[r]), s, [&](std::size_t k, std::string_view field) {
                // Counted before any test, so that cells without data or without a number still
                // hold their place in a stream and count towards the promised total.
                const std::uint64_t cell = cells++;
                double v = 0;
                // An empty field is not an error: v stays 0 and is treated as a height of 0.
                if (!field.empty() && !ReadNumber(field, v)) {
                    ++read;
                    ++unreadable;
                    return;
                }
                // Compared in the file's own unit, before the factor is applied. Such cells are
                // not counted in `read`.
                if (header.hasNodata && v == header.nodata)
                    return;
                // In a stream with ncols 4, cell 6 (from 0) falls in grid row 6 / 4 + 1 = 2 and
                // column 6 % 4 = 2. With nrows 3, cellsize 10 and a corner at 0, it lies at x 20,
                // y 10.
                const double g = stream ? double(cell / ncols + 1) : lineRow;
                const double column = stream ? double(cell % ncols) : double(k);
                const double x = header.xllcorner + column * header.cellsize;
                const double y = header.yllcorner + (header.nrows - g) * header.cellsize;
                point.x = (swapXY ? y : x) * f;
                point.y = (swapXY ? x : y) * f;
                point.z = v * f;
                blocks.points.push_back(point);
                ++read;
                extent.Take(point.x, point.y);
            });
        }
        // Tested after the row's cells are stored, so a cancelled read ends on a whole line.
        if (progress && progress->Cancelled())
            break;
        ++rowCounter;
    }
    const bool whole = taken == n;
    // Blocks never reached after a cancel get the end of the points as their start, which makes
    // them empty for the filter.
    blocks.Finish(taken);
    rows.clear();
    rows.shrink_to_fit();
    return whole ? cells : promised;
}

// Thins the points by `distance` into `points` and empties `blocks`. When points are dropped,
// `extent` shrinks to those kept; `imported` counts these, while `read` keeps the count from
// before.
void ASCFileCls::ReadFileFilter()
{
    ImportFilter(blocks, distance, points, extent, progress);
    imported = std::int64_t(points.size());
}

}  // namespace ASCFile
