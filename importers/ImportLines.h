// What the text and grid readers share below their formats: the limits on the
// bytes they take, the file's lines through the input toolkit, the rows that the
// settings dialogs preview, and the splitting of a row into its fields.
#pragma once
#include "BaseFile.h"

#include "KvInput/LineReader.h"

#include <cstdint>
#include <string>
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
};

// Splits at every separator byte, the list emptied first; the rest after the
// last separator is always the last field. A null row gives no field.
void ImportRowToData(char const* row, char separator, std::vector<std::string>& fields);

// The next row from `position`: it ends at LF, CRLF, a lone CR or the end;
// blanks at both ends are removed; at the end of the bytes it is empty.
std::string ImportNextRow(std::string const& bytes, std::uint64_t& position);

// The file's lines, split raw at CR, LF and CRLF whatever the chunk borders, then
// checked as UTF-8 (the application's encoding), with one progress step per chunk.
// With `skipFirst` the first line is dropped. False with `why` set, and no line, when
// a limit is passed or a byte sequence is not UTF-8.
bool ImportSplitLines(std::string const& bytes, bool skipFirst, std::vector<std::string>& lines,
                      kvinput::Failure& why, ImportProgress* progress);

// Whether a line holds at least two characters (UTF-8 continuation bytes not counted).
bool ImportLongEnough(std::string const& line);

// The row of a line as phase 3 makes it: leading blanks removed, blank runs made
// TABs in mode 3, split at the separator (a separator 0 splits nothing).
void ImportLineFields(std::string line, ImportSplit const& split, std::vector<std::string>& fields);

// String `index` of the dialogs' texts in the interface language.
QM_String ImportText(QM_Long index);

// The phase title "<string> N <Points>".
QM_String ImportPhaseTitle(QM_Long stringIndex, std::uint64_t n);
