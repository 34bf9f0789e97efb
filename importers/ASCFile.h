// The reader of ESRI ASCII grids: a header of keywords, then one text row of
// heights per grid row from the top; every cell that holds data becomes a point.
#pragma once
#include "BaseFile.h"
#include "ImportLines.h"

#include "KvInput/Failure.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ASCFile {

// The most header rows: ncols, nrows, the corner's x and y, cellsize, NODATA_value.
constexpr int kMaxHeaderRows = 6;

struct ASCHeader {
    std::int32_t ncols = 0;
    std::int32_t nrows = 0;
    double xllcorner = 0;  // a centre given by the file is turned into the corner
    double yllcorner = 0;
    double cellsize = 0;
    bool hasNodata = false;
    double nodata = 0;
    int rows = 0;  // rows the header takes in the file
};

// Reads the header from the rows' fields (each row: keyword and value). The
// keywords may come in any order and case; NODATA_value may be missing.
// False with `why` set when a keyword is unknown or repeated, a value is not a
// number, ncols or nrows is below 1, cellsize is not a finite number above 0,
// or ncols x nrows cells cannot be held in `fileBytes` bytes.
bool ParseHeader(std::vector<std::vector<std::string>> const& rows, std::uint64_t fileBytes, ASCHeader& header,
                 kvinput::Failure& why);

// Whether a row's first field starts with a letter: a header row.
bool IsHeaderRow(std::vector<std::string> const& fields);

// A cell or header value: blanks around it, sign, digits with one full stop or
// comma (grids written with a comma decimal mark), an exponent. False for anything else.
bool ReadNumber(std::string_view text, double& value);

class ASCFileCls : public BaseFileCls {
public:
    ASCFileCls();
    ~ASCFileCls() override;

    void Reset() override;

    // The format detection from the first row after the header; only while
    // auto-detect is set, which it then clears.
    void InitConfig(std::string const& bytes);
    // The header (read into `header`, false with `why` when it is malformed)
    // and the next five non-empty rows, appended to `rows`.
    bool ReadFile5Rows(std::string const& bytes, std::vector<std::string>& rows, kvinput::Failure& why);

    // Phases 2 to 5 on the file's bytes. False with `why` set and nothing read
    // when the bytes pass a limit or are not text (message 8), or the header is
    // malformed (`badHeader` set, message 34), or when the file holds fewer cells than
    // ncols x nrows (message 8).
    bool ReadBytes(std::string const& bytes, kvinput::Failure& why);

    // The lines (spans of `bytes`) that hold at least two characters become rows.
    void ReadFileExtract(std::string_view bytes, std::vector<ImportSpan>& lines);
    // The cells read (every field of the grid rows), or ncols x nrows when the user cancelled.
    std::uint64_t ReadFileInterpret();
    void ReadFileFilter();

    bool autoDetect = true;
    short unit = 0;
    bool overwriteCode = false;
    bool swapXY = false;
    bool skipFirstRow = false;
    int decimalMark = 1;
    ImportSplit split{3, '\t', 1};

    ASCHeader header;
    bool badHeader = false;

    SurveyFilePoints points;
    // While a file is read: its points, and its rows as spans of its bytes.
    ImportPointSet blocks;
    std::vector<ImportSpan> rows;
    double unitFactor = 0;
    std::int64_t rowCounter = 0;
    // Cells that hold no number: read, but no point.
    std::int64_t unreadable = 0;

    ImportProgress* progress = nullptr;

private:
    // The split that the reading uses: TAB for modes 1 and 3.
    ImportSplit ReadingSplit() const;
};

inline bool ImportFailedHeader(ASCFileCls const& reader) { return reader.badHeader; }

}  // namespace ASCFile
