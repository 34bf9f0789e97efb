// The two views of a text file's first rows that the settings dialogs show:
// the rows as they stand, and the rows as the chosen settings will read them.
#pragma once
#include "ImportLines.h"

#include <string>
#include <vector>

// The rows each followed by a line break, every blank shown as "•" and every
// TAB as "»" and three blanks, so that the separators can be seen.
std::string TextPreviewRaw(std::vector<std::string> const& rows);

// Rewrites each row as its display columns joined by TAB: in mode 3 blank runs
// become TABs first; then, unless the separator is 0 or no row holds it, each row
// is split and its values shown in the layout's order, coordinates as numbers in
// the unit (%g), code and comment as read. False when the rows stay one column.
bool TextPreviewColumns(std::vector<std::string>& rows, ImportSplit const& split, int layout, bool swapXY,
                        double unitFactor);
