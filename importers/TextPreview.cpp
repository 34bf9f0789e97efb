// The preview of a text point file's rows.
#include "TextPreview.h"

#include "TextFile.h"

#include "QM_String.h"

#include <algorithm>
#include <cstdio>

namespace {

enum class Role { X, Y, Z, Code, Comment };

struct Column {
    Role role;
    int field;  // the field shown, after the swap
};

// The layout's columns in the order of their fields in the file.
std::vector<Column> LayoutColumns(int layout, bool swapXY)
{
    TextFileLayout const& l = TextFileLayoutOf(layout);
    std::vector<std::pair<int, Role>> named = {
        {l.x, Role::X}, {l.y, Role::Y}, {l.z, Role::Z}, {l.code, Role::Code}, {l.comment, Role::Comment}};
    named.erase(std::remove_if(named.begin(), named.end(), [](auto const& n) { return n.first < 0; }), named.end());
    std::sort(named.begin(), named.end());
    std::vector<Column> columns;
    for (auto const& n : named) {
        int field = n.first;
        if (swapXY && n.second == Role::X)
            field = l.y;
        else if (swapXY && n.second == Role::Y)
            field = l.x;
        columns.push_back({n.second, field});
    }
    return columns;
}

std::string Number(std::string const& text, double unitFactor)
{
    char out[32];
    std::snprintf(out, sizeof out, "%g", QM_String::ToDouble(text.c_str()) * unitFactor);
    return out;
}

}  // namespace

std::string TextPreviewRaw(std::vector<std::string> const& rows)
{
    std::string raw;
    for (std::string const& row : rows) {
        for (char c : row) {
            if (c == ' ')
                raw += "\xE2\x80\xA2";
            else if (c == '\t')
                raw += "\xC2\xBB   ";
            else
                raw += c;
        }
        raw += '\n';
    }
    return raw;
}

bool TextPreviewColumns(std::vector<std::string>& rows, ImportSplit const& split, int layout, bool swapXY,
                        double unitFactor)
{
    if (split.separatorMode == 3)
        for (std::string& row : rows)
            split.BlanksToTAB(row);
    const char separator = split.separator;
    const bool anyHolds = separator != 0 && std::any_of(rows.begin(), rows.end(), [separator](std::string const& r) {
                              return r.find(separator) != std::string::npos;
                          });
    if (!anyHolds)
        return false;
    const std::vector<Column> columns = LayoutColumns(layout, swapXY);
    std::vector<std::string> fields;
    for (std::string& row : rows) {
        ImportRowToData(row.c_str(), separator, fields);
        std::string shown;
        for (Column const& c : columns) {
            const bool has = std::size_t(c.field) < fields.size();
            const bool number = c.role == Role::X || c.role == Role::Y || c.role == Role::Z;
            if (&c != &columns.front())
                shown += '\t';
            if (number)
                shown += Number(has ? fields[std::size_t(c.field)] : "0.0", unitFactor);
            else
                shown += has ? fields[std::size_t(c.field)] : " ";
        }
        row = shown;
    }
    return true;
}
