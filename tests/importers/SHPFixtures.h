// Small shapefiles and tables made as bytes by the tests: headers, records of each kind, and
// tables of given fields and rows.
#pragma once
#include "SHPFile.h"

#include "KvInput/Cursor.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace shptest {

// Most significant byte first, the order a shapefile uses for its file code, record numbers and
// lengths: 9994 (0x270A) becomes 00 00 27 0A. Shifting the unsigned copy keeps negative values
// well defined.
inline void PutBig(std::string& s, std::int32_t v)
{
    const std::uint32_t u = std::uint32_t(v);
    s += char(u >> 24);
    s += char(u >> 16);
    s += char(u >> 8);
    s += char(u);
}
inline void PutInt(std::string& s, std::int32_t v) { kvinput::AppendU32(s, std::uint32_t(v)); }
inline void PutDouble(std::string& s, double v) { kvinput::AppendF64(s, v); }

// Seven big-endian integers, version and type, then eight doubles: 28 + 8 + 64 = 100 bytes. The
// length field stays at 50 words, the header alone, whatever records are appended, and type and
// bounds stay zero.
inline std::string Header(std::int32_t code = 9994, std::int32_t version = 1000)
{
    std::string s;
    PutBig(s, code);
    for (int k = 0; k < 5; ++k)
        PutBig(s, 0);
    PutBig(s, 50);
    PutInt(s, version);
    PutInt(s, 0);
    for (int k = 0; k < 8; ++k)
        PutDouble(s, 0);
    return s;
}

// One record: header with the content's length, then the content.
inline std::string Record(std::int32_t number, std::string const& content)
{
    std::string s;
    PutBig(s, number);
    // Lengths count 16-bit words and leave out the 8-byte record header: a point's 20 bytes give
    // 10.
    PutBig(s, std::int32_t(content.size() / 2));
    return s + content;
}

inline std::string PointContent(double x, double y)
{
    std::string s;
    PutInt(s, SHP_Point);
    PutDouble(s, x);
    PutDouble(s, y);
    return s;
}

inline std::string NullContent()
{
    std::string s;
    PutInt(s, SHP_Null);
    return s;
}

// A poly record of `type` with the given part starts and points (z and m as asked).
inline std::string PolyContent(std::int32_t type, std::vector<std::int32_t> const& starts,
                        std::vector<std::vector<double>> const& pts, bool withZ, bool withM,
                        std::int32_t claimedPoints = -1)
{
    std::string s;
    PutInt(s, type);
    for (int k = 0; k < 4; ++k)
        PutDouble(s, 0);
    PutInt(s, std::int32_t(starts.size()));
    // A claim of 0 or more replaces the true count, so a record can announce points it does not
    // hold.
    PutInt(s, claimedPoints >= 0 ? claimedPoints : std::int32_t(pts.size()));
    for (auto v : starts)
        PutInt(s, v);
    for (auto const& p : pts) {
        PutDouble(s, p[0]);
        PutDouble(s, p[1]);
    }
    if (withZ) {
        PutDouble(s, 0);
        PutDouble(s, 0);
        for (auto const& p : pts)
            PutDouble(s, p[2]);
    }
    // Measures come from p[3] even when no heights are written, so every point then needs four
    // values.
    if (withM) {
        PutDouble(s, 0);
        PutDouble(s, 0);
        for (auto const& p : pts)
            PutDouble(s, p[3]);
    }
    return s;
}

// A table of `fields` (name, letter, length, decimals) and `rows` of already padded records.
inline std::string Table(std::vector<std::tuple<std::string, char, int, int>> const& fields,
                  std::vector<std::string> const& rows, int recordLength = -1, std::uint32_t claimedRows = ~0u)
{
    std::string s(32, '\0');
    // Starts at one byte for the deletion flag ahead of the cells: two fields of 8 make records of
    // 17.
    int length = 1;
    for (auto const& f : fields)
        length += std::get<2>(f);
    if (recordLength < 0)
        recordLength = length;
    // 32 bytes of file header, 32 a field and the closing 0x0D: two fields give 97.
    const std::uint16_t header = std::uint16_t(32 + 32 * fields.size() + 1);
    kvinput::StoreU32(reinterpret_cast<std::uint8_t*>(&s[4]), claimedRows != ~0u ? claimedRows : std::uint32_t(rows.size()));
    kvinput::StoreU16(reinterpret_cast<std::uint8_t*>(&s[8]), header);
    kvinput::StoreU16(reinterpret_cast<std::uint8_t*>(&s[10]), std::uint16_t(recordLength));
    s[0] = 3;
    for (auto const& [name, letter, len, dec] : fields) {
        std::string d(32, '\0');
        // Longer names are cut at 11 bytes, because byte 11 holds the field's letter.
        std::memcpy(&d[0], name.data(), std::min<std::size_t>(name.size(), 11));
        d[11] = letter;
        d[16] = char(std::uint8_t(len));
        d[17] = char(dec);
        s += d;
    }
    s += '\x0D';
    for (auto const& r : rows)
        s += r;
    return s + '\x1A';
}


}  // namespace shptest
