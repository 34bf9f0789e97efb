// The reader of text point files: one survey point per row, in one of seven column layouts.
#pragma once
#include "BaseFile.h"
#include "ImportLines.h"

#include "KvInput/Failure.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Where a layout's values stand in a row.
struct TextFileLayout {
    int x, y, z, code, comment;  // field indexes, -1 where the layout has none
    int needed;
};

// The lines are split into rows in parts of this many, a part per worker at a time: the
// splitting and parsing of its lines is a reading's largest work, and needs nothing of other
// parts, so it is shared out finer than the passes over the points.
constexpr std::size_t kTextLinesPerPart = 12500;

// Layouts 1 to 7; any other code gives layout 7.
TextFileLayout const& TextFileLayoutOf(int layout);

class TextFileCls : public BaseFileCls {
public:
    TextFileCls();
    ~TextFileCls() override;

    // Empties points, blocks and rows; settings, file and point defaults stay.
    void Reset() override;

    // Fields needed by a layout (5 outside 1 to 6).
    static int FieldsNeeded(int layout);

    // The format detection from the first two rows of `bytes`, read from the
    // reader's position; only while auto-detect is set, which it then clears.
    void InitConfig(std::string const& bytes);
    // The minimum blank run from a sample row.
    void InitBlanks(std::string const& sample);
    // Up to five rows for the preview, the first skipped when `skipFirst`;
    // empty rows are passed over. Appended to `rows`.
    static void ReadFile5Rows(std::string const& bytes, bool skipFirst, std::vector<std::string>& rows);

    // Phases 2 to 5 on the file's bytes. False with `why` set, nothing read,
    // when the bytes pass a limit or are not text, or memory runs out.
    bool ReadBytes(std::string const& bytes, kvinput::Failure& why);

    // Phase 3: the lines (spans of `bytes`) with enough fields for the layout
    // become rows, each with the values of its fields.
    void ReadFileExtract(std::string_view bytes, std::vector<ImportSpan>& lines);
    // Phase 4: the rows become points in blocks; stops early when cancelled.
    void ReadFileInterpret();
    // Phase 5.
    void ReadFileFilter();

    bool autoDetect = true;
    short unit = 0;
    bool overwriteCode = false;
    bool swapXY = false;
    bool skipFirstRow = false;
    int layout = 1;
    int decimalMark = 1;
    ImportSplit split;  // separator mode 1, TAB, minimum blank run 3

    SurveyFilePoints points;
    // While a file is read: its points, and its rows with their values, which
    // become the points in place.
    ImportPointSet blocks;
    ImportPoints rows;
    std::vector<char> rowHasNumbers;
    // The extent of each part's rows with numbers, taken where the rows are read.
    std::vector<ImportExtent> partExtents;
    double unitFactor = 0;
    std::int64_t rowCounter = 0;
    // Rows whose coordinate fields hold no number: read, but no point.
    std::int64_t unreadable = 0;

    ImportProgress* progress = nullptr;
    // The threads that phases 3 and 5 work on the blocks with (0: ImportWorkers' choice).
    unsigned workers = 0;

private:
    // Phase 3 for lines [from, to): their rows and whether each holds numbers,
    // written from `out` and `numbers` on; the number of rows.
    // The extent of the rows with numbers goes to `extent`.
    std::size_t ExtractLines(std::string_view bytes, std::vector<ImportSpan> const& lines, std::size_t from,
                             std::size_t to, ImportPoint* out, char* numbers, ImportExtent& extent);
    // The values of a row's fields by the layout; false when a coordinate field holds no number.
    bool InterpretRow(std::string_view x, std::string_view y, std::string_view z, ImportPoint& point) const;
};
