// The host-free part of the shapefile import: the .shp records and the .dbf table read through
// the checked cursor, the entities made of them, and the thinning and constraint steps.
#include "SHPFile.h"

#include "ImportGrid.h"

#include "Errors.h"
#include "QM_List.h"
#include "QM_Poly.h"

#include "KvInput/Utf8.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace {

using kvinput::Cursor;

// Reverses the four bytes of a value that the cursor put together low byte first: the bytes 00 00
// 27 0A arrive as 0x0A270000 and leave as 0x0000270A, which is 9994.
std::int32_t FromBigEndian(std::uint32_t v)
{
    return std::int32_t((v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24));
}

// Used for the file code, the file length and the two numbers of a record header. The version, the
// shape type and the record contents are little-endian and go through I32 and F64 directly. On
// failure `v` keeps its old value.
bool BigInt(Cursor& c, std::int32_t& v, const char* what)
{
    std::uint32_t raw = 0;
    if (!c.U32(raw, what))
        return false;
    v = FromBigEndian(raw);
    return true;
}

// The box is taken as it stands, without the finite check that Coord makes: the steps below work
// out their own extent from the vertices.
bool ReadBox(Cursor& c, GISBox& b)
{
    return c.F64(b.xmin, "box") && c.F64(b.ymin, "box") && c.F64(b.xmax, "box") && c.F64(b.ymax, "box");
}

// A coordinate or height: a NaN or an infinity has no place and refuses the file.
bool Coord(Cursor& c, double& v, const char* what)
{
    if (!c.F64(v, what))
        return false;
    // Extent, thinning and grid cells are later worked out with plain comparisons and divisions. A
    // NaN would slip through those, since a comparison with it is false.
    if (!std::isfinite(v))
        return c.Fail(std::string("a ") + what + " that is no finite number");
    return true;
}

// `n` must have passed ReadCounts, which proves it non-negative and covered by the bytes left.
// Otherwise the resize could ask for far more memory than the record justifies.
bool ReadCoords(Cursor& c, std::int32_t n, std::vector<GISCoord>& out)
{
    out.resize(std::size_t(n));
    for (auto& p : out)
        if (!Coord(c, p.x, "x") || !Coord(c, p.y, "y"))
            return false;
    return true;
}

// Used for measures, which may hold a NaN or an infinity. Heights go through Coord instead.
bool ReadDoubles(Cursor& c, std::int32_t n, std::vector<double>& out, const char* what)
{
    out.resize(std::size_t(n));
    for (auto& v : out)
        if (!c.F64(v, what))
            return false;
    return true;
}

// Counts first, then whether the record holds what they promise: `perPart` bytes a part and
// `perPoint` a point must follow.
bool ReadCounts(Cursor& c, bool withParts, std::uint64_t perPart, std::uint64_t perPoint, std::int32_t& parts,
                std::int32_t& points)
{
    // A multipoint record stores no part count, so the caller gets 0 and the product with
    // `perPart` adds nothing below.
    parts = 0;
    if (withParts && !c.I32(parts, "part count"))
        return false;
    if (!c.I32(points, "point count"))
        return false;
    // This has to come before the casts below: as an unsigned 64-bit number, a count of -1 would
    // be enormous.
    if (parts < 0 || points < 0)
        return c.Fail("negative part or point count");
    // Vertices are later reached through their parts, so points without a part would be lost
    // silently. No parts and no points together pass as an empty shape.
    if (withParts && parts == 0 && points > 0)
        return c.Fail("points without a part");
    // A polyline with 1 part and 3 points needs 1 * 4 + 3 * 16 = 52 bytes. Two 31-bit counts times
    // these small sizes cannot overflow 64 bits, and the test runs before any list is sized by the
    // counts. Surplus bytes are accepted.
    if (std::uint64_t(parts) * perPart + std::uint64_t(points) * perPoint > c.Left())
        return c.Fail("part and point counts do not fit the content length");
    return true;
}

// Part starts must begin at the first point, never go back and stay within the points.
bool ReadPartStarts(Cursor& c, std::int32_t parts, std::int32_t points, std::vector<std::int32_t>& starts)
{
    starts.resize(std::size_t(parts));
    std::int32_t last = 0;
    for (std::int32_t k = 0; k < parts; ++k) {
        std::int32_t s = 0;
        if (!c.I32(s, "part start"))
            return false;
        // DataToGISStructure indexes the points by these starts without a further check. Equal
        // starts, or a start equal to `points`, are allowed and give an empty part. With 5 points,
        // the starts 0 and 3 make the parts 0 to 2 and 3 to 4.
        if ((k == 0 && s != 0) || s < last || s > points)
            return c.Fail("part start " + std::to_string(s) + " outside the points or out of order");
        starts[std::size_t(k)] = last = s;
    }
    return true;
}

// The order of the calls is the order of the bytes in the record, and the chain stops at the first
// failure. A part costs the 4 bytes of its start. `perPoint` may also cover values that the caller
// reads after the coordinates, so that they are vouched for here.
bool ReadPoly(Cursor& c, GISPoly& p, std::uint64_t perPoint)
{
    return ReadBox(c, p.box) && ReadCounts(c, true, 4, perPoint, p.numParts, p.numPoints) &&
           ReadPartStarts(c, p.numParts, p.numPoints, p.parts) && ReadCoords(c, p.numPoints, p.points);
}

// The M part: required in the measured types, read only when present in the Z types.
bool ReadMeasures(Cursor& c, std::int32_t n, double& mmin, double& mmax, std::vector<double>& m, bool required)
{
    // The range takes 16 bytes and a measure 8, so 3 points need 40 bytes. With fewer left, an
    // optional M part counts as absent: that is a success, `m` stays empty and the range
    // untouched.
    if (!required && c.Left() < 16 + 8 * std::uint64_t(n))
        return true;
    return c.F64(mmin, "m range") && c.F64(mmax, "m range") && ReadDoubles(c, n, m, "m value");
}

// On success `z` has one entry per point under the same index, which the height lookup in
// DataToGISStructure relies on. The values must be finite, the range is not tested.
bool ReadHeights(Cursor& c, std::int32_t n, double& zmin, double& zmax, std::vector<double>& z)
{
    if (!c.F64(zmin, "z range") || !c.F64(zmax, "z range"))
        return false;
    z.resize(std::size_t(n));
    for (auto& v : z)
        if (!Coord(c, v, "z value"))
            return false;
    return true;
}

// The entry is appended before its record is read, so that it is filled in place. The reference
// holds until the list next grows, hence one record is finished before the next is begun.
template <class T>
T& Fresh(std::vector<T>& list, std::int64_t record)
{
    list.emplace_back();
    list.back().record = record;
    return list.back();
}

// Takes back the entry that Fresh has just appended, so a list keeps no half-read record. The
// callers assign `ok` within the argument, so the reading is done by the time this runs.
template <class T>
void PopOnFailure(std::vector<T>& list, bool ok)
{
    if (!ok)
        list.pop_back();
}

bool IsBlank(char ch) { return ch == ' '; }

}  // namespace

// Clears the file location as well, which is why ReadBytes saves it first. The progress pointer is
// left alone.
void GISCls::Init()
{
    file = QM_Location();
    length = position = 0;
    header = GISHeader();
    count = 0;
    points.clear();
    polylines.clear();
    polygons.clear();
    multipoints.clear();
    pointsZ.clear();
    polylinesZ.clear();
    polygonsZ.clear();
    multipointsZ.clear();
    pointsM.clear();
    polylinesM.clear();
    polygonsM.clear();
    multipointsM.clear();
    multipatches.clear();
}

bool GISCls::ReadHeader(Cursor& c)
{
    std::int32_t unused = 0;
    if (!BigInt(c, header.fileCode, "file code"))
        return false;
    // These five numbers are read only to keep the cursor in step: 4 bytes of file code and 20 of
    // these put the file length at byte 24.
    for (int k = 0; k < 5; ++k)
        if (!BigInt(c, unused, "header"))
            return false;
    if (!BigInt(c, header.fileLength, "file length") || !c.I32(header.version, "version") ||
        !c.I32(header.shapeType, "shape type"))
        return false;
    for (double& v : header.box)
        if (!c.F64(v, "header box"))
            return false;
    // The cursor goes back to the start before Fail so that the failure is placed at the head of
    // the file, not behind the header just read.
    if (header.fileCode != kSHPFileCode || header.version != kSHPVersion) {
        (void)c.Seek(0);
        return c.Fail("no shapefile header (file code 9994, version 1000)");
    }
    return true;
}

// A first pass over the record headers alone. It gives the progress its total and checks each
// content length, which ReadEntity then uses without testing it again. The cursor ends behind the
// last record, so the caller must seek back.
bool GISCls::ReadSHPNEntities(Cursor& c)
{
    count = 0;
    while (!c.AtEnd()) {
        const std::uint64_t start = c.Offset();
        std::int32_t number = 0, words = 0;
        // The stored record number is read to get past it and then ignored: records are known by
        // their place in the file.
        if (!BigInt(c, number, "record number") || !BigInt(c, words, "content length"))
            return false;
        // The content holds at least the shape type.
        if (words < 2) {
            (void)c.Seek(start);
            return c.Fail("record content length " + std::to_string(words) + " too short");
        }
        // The length is counted in 16-bit words: a plain point has 10, which are 20 bytes, 4 for
        // the type and 16 for x and y. The test above has also stopped negative lengths, which
        // would turn into huge ones in this cast.
        const std::uint64_t content = 2 * std::uint64_t(words);
        if (content > c.Left()) {
            (void)c.Seek(start);
            return c.Fail("record cut short by the end of the file");
        }
        (void)c.Skip(content);
        ++count;
    }
    return true;
}

// Reads one record and adds at most one entry to the list of its type. `record` is its zero-based
// place in the file and later serves as the row of the attribute table.
bool GISCls::ReadEntity(Cursor& c, std::int64_t record)
{
    const std::uint64_t start = c.Offset();
    std::int32_t number = 0, words = 0;
    if (!BigInt(c, number, "record number") || !BigInt(c, words, "content length"))
        return false;
    const std::uint64_t content = 2 * std::uint64_t(words);  // counted and checked before
    const std::uint8_t* body = nullptr;
    if (!c.View(body, content, "record"))
        return false;
    // The content gets a cursor of its own, so a wrong count cannot read into the next record. The
    // outer cursor moves by the stated length whatever is read here, so extra bytes at the end of
    // a record do no harm.
    Cursor r(body, content);
    std::int32_t type = 0;
    bool ok = r.I32(type, "shape type");
    // A type that could not be read is sent to the default case: no list is touched, and the test
    // after the switch reports the failure.
    switch (ok ? type : SHP_Null) {
    case SHP_Point: {
        auto& p = Fresh(points, record);
        PopOnFailure(points, ok = Coord(r, p.x, "x") && Coord(r, p.y, "y"));
        break;
    }
    case SHP_PolyLine:
    case SHP_Polygon: {
        auto& list = type == SHP_PolyLine ? polylines : polygons;
        // 16 bytes a point, for x and y.
        PopOnFailure(list, ok = ReadPoly(r, Fresh(list, record), 16));
        break;
    }
    case SHP_MultiPoint: {
        auto& p = Fresh(multipoints, record);
        std::int32_t none = 0;
        PopOnFailure(multipoints, ok = ReadBox(r, p.box) && ReadCounts(r, false, 0, 16, none, p.numPoints) &&
                                       ReadCoords(r, p.numPoints, p.points));
        break;
    }
    case SHP_PointZ: {
        auto& p = Fresh(pointsZ, record);
        ok = Coord(r, p.x, "x") && Coord(r, p.y, "y") && Coord(r, p.z, "z");
        // m only where the record holds it.
        if (ok && r.Left() >= 8)
            ok = p.hasM = r.F64(p.m, "m");
        PopOnFailure(pointsZ, ok);
        break;
    }
    case SHP_PolyLineZ:
    case SHP_PolygonZ: {
        auto& list = type == SHP_PolyLineZ ? polylinesZ : polygonsZ;
        auto& p = Fresh(list, record);
        // 24 bytes a point: 16 for x and y and 8 for the height. The two range values are not in
        // that sum, their own reads check them. The measures are optional here, hence the false.
        PopOnFailure(list, ok = ReadPoly(r, p, 24) && ReadHeights(r, p.numPoints, p.zmin, p.zmax, p.z) &&
                                ReadMeasures(r, p.numPoints, p.mmin, p.mmax, p.m, false));
        break;
    }
    case SHP_MultiPointZ: {
        auto& p = Fresh(multipointsZ, record);
        std::int32_t none = 0;
        PopOnFailure(multipointsZ, ok = ReadBox(r, p.box) && ReadCounts(r, false, 0, 24, none, p.numPoints) &&
                                        ReadCoords(r, p.numPoints, p.points) &&
                                        ReadHeights(r, p.numPoints, p.zmin, p.zmax, p.z) &&
                                        ReadMeasures(r, p.numPoints, p.mmin, p.mmax, p.m, false));
        break;
    }
    case SHP_PointM: {
        auto& p = Fresh(pointsM, record);
        // The measure is read without the finite check, unlike x and y.
        PopOnFailure(pointsM, ok = Coord(r, p.x, "x") && Coord(r, p.y, "y") && r.F64(p.m, "m"));
        break;
    }
    case SHP_PolyLineM:
    case SHP_PolygonM: {
        auto& list = type == SHP_PolyLineM ? polylinesM : polygonsM;
        auto& p = Fresh(list, record);
        // The 24 bytes a point are x, y and the measure, which this type must have, hence the
        // true.
        PopOnFailure(list, ok = ReadPoly(r, p, 24) && ReadMeasures(r, p.numPoints, p.mmin, p.mmax, p.m, true));
        break;
    }
    case SHP_MultiPointM: {
        auto& p = Fresh(multipointsM, record);
        std::int32_t none = 0;
        PopOnFailure(multipointsM, ok = ReadBox(r, p.box) && ReadCounts(r, false, 0, 24, none, p.numPoints) &&
                                        ReadCoords(r, p.numPoints, p.points) &&
                                        ReadMeasures(r, p.numPoints, p.mmin, p.mmax, p.m, true));
        break;
    }
    case SHP_MultiPatch: {
        auto& p = Fresh(multipatches, record);
        // A patch part costs 8 bytes, 4 for its start and 4 for its type.
        ok = ReadBox(r, p.box) && ReadCounts(r, true, 8, 24, p.numParts, p.numPoints) &&
             ReadPartStarts(r, p.numParts, p.numPoints, p.parts);
        // After a failed read numParts may be negative and would become a huge size, so the list
        // is then left empty and the loop below has nothing to do.
        p.partTypes.resize(ok ? std::size_t(p.numParts) : 0);
        for (auto& t : p.partTypes)
            ok = ok && r.I32(t, "part type");
        ok = ok && ReadCoords(r, p.numPoints, p.points) && ReadHeights(r, p.numPoints, p.zmin, p.zmax, p.z) &&
             ReadMeasures(r, p.numPoints, p.mmin, p.mmax, p.m, false);
        PopOnFailure(multipatches, ok);
        break;
    }
    default:
        // The null shape and types of no list: nothing kept, the record passed over.
        break;
    }
    if (!ok) {
        // The inner cursor counts from the start of the content, so the record's place and its
        // header are added. A failure at byte 4 of the content, in a record that begins at byte
        // 100 with its 8 header bytes, is reported at 112.
        kvinput::Failure why = r.Why();
        (void)c.Seek(start + kSHPRecordHeaderBytes + why.offset);
        return c.Fail("record " + std::to_string(record + 1) + ": " + why.message);
    }
    // Moves on only after a good record.
    position = c.Offset();
    return true;
}

// Reads all or nothing: header, counting pass, then a second pass from the first record. A bad
// header gives Err_FileNotReadable and a failure after it Err_FileRead, with the details in `why`.
short GISCls::ReadBytes(std::string const& bytes, kvinput::Failure& why)
{
    const QM_Location keep = file;
    Init();
    file = keep;
    length = bytes.size();
    Cursor c(bytes.data(), bytes.size());
    if (!ReadHeader(c)) {
        why = c.Why();
        return Err_FileNotReadable;
    }
    short code = Err_None;
    // The counting pass has run to the end of the bytes, so the cursor is put back behind the
    // header before the records are read.
    if (!ReadSHPNEntities(c) || !c.Seek(kSHPHeaderBytes)) {
        code = Err_FileRead;
    } else {
        position = kSHPHeaderBytes;
        if (progress)
            progress->Phase(ImportText(166), int(std::min<std::int64_t>(count, INT_MAX)));
        // The index also rises for null shapes and types that are not kept, so it stays in step
        // with the rows of the attribute table.
        for (std::int64_t record = 0; !c.AtEnd(); ++record) {
            if (progress)
                progress->Step();
            if (!ReadEntity(c, record)) {
                code = Err_FileRead;
                break;
            }
        }
    }
    // Records read before the failure are dropped along with the header. The location, the length
    // and the number of records counted so far are put back for the caller.
    if (code != Err_None) {
        why = c.Why();
        const std::int64_t counted = count;
        Init();
        file = keep;
        length = bytes.size();
        count = counted;
    }
    return code;
}

// A strict order by name, so equal names give false both ways. Offset and column travel with the
// field, so a sorted list still leads to the right bytes.
bool DBFFieldData::SortFields(DBFFieldData* a, DBFFieldData* b, void*)
{
    return a->name < b->name;
}

void SHPParamData::Reset()
{
    name = QM_String();
    description = QM_String();
    type = 0;
    value = 0;
    stringValue = QM_String();
    field = QM_String();
}

void ShapeCls::Reset()
{
    entities.clear();
    fields.clear();
    records_.clear();
    recordLength_ = 0;
    rows_ = 0;
    loadData = SHPLoadData();
    meshCoords.clear();
    constraints.clear();
    constraintCounter = -1;
    // The box starts inside out, so that the first coordinate taken replaces both its lower and
    // its upper bounds.
    extent[0] = extent[1] = kSHPEmptyMin;
    extent[2] = extent[3] = -kSHPEmptyMin;
    geometry.Init();
    importable = badParts = crossingParts = 0;
}

void ShapeCls::CutBlanks(char* text)
{
    if (!text)
        return;
    const std::size_t n = std::strlen(text);
    std::size_t from = 0, to = n;
    while (from < to && IsBlank(text[from]))
        ++from;
    while (to > from && IsBlank(text[to - 1]))
        --to;
    // Source and target overlap, which memmove allows and memcpy does not. With "  ab " `from` is
    // 2 and `to` is 4, so two characters move to the front. A text of blanks alone ends with both
    // equal and becomes empty.
    std::memmove(text, text + from, to - from);
    text[to - from] = '\0';
}

// The fields are gathered in a local list and handed over at the end, so a failure leaves an empty
// table and not half of one.
bool ShapeCls::ReadDBFBytes(std::string const& bytes, kvinput::Failure& why)
{
    fields.clear();
    records_.clear();
    recordLength_ = 0;
    rows_ = 0;
    Cursor c(bytes.data(), bytes.size());
    std::uint32_t rows = 0;
    std::uint16_t headerLength = 0, recordLength = 0;
    std::vector<DBFFieldData> read;
    // An empty message means that the cursor already holds its own failure. Otherwise the message
    // is set at the cursor's present place.
    auto fail = [&](std::string const& message) {
        if (!message.empty())
            (void)c.Fail(message);
        why = c.Why();
        return false;
    };
    if (!c.Skip(4, "table header") || !c.U32(rows, "record count") || !c.U16(headerLength, "header length") ||
        !c.U16(recordLength, "record length"))
        return fail("");
    // Without this test the subtraction from bytes.size() further down could wrap round to a huge
    // number.
    if (headerLength > bytes.size())
        return fail("header length beyond the end of the file");
    std::uint64_t sum = 1;  // the deletion flag
    // Descriptors are 32 bytes each from byte 32 on. A header of 97 bytes has room for two, at 32
    // and 64, as one at 96 would end at 128. The byte 0x0D ends the list earlier.
    for (std::uint64_t at = 32; at + 32 <= headerLength; at += 32) {
        const std::uint8_t* d = nullptr;
        if (!c.Seek(at, "field descriptor") || !c.View(d, 32, "field descriptor"))
            return fail("");
        if (d[0] == 0x0D)
            break;
        if (read.size() >= kDBFMaxFields)
            return fail("more than " + std::to_string(kDBFMaxFields) + " fields");
        DBFFieldData f;
        std::size_t nameLength = 0;
        // A name that fills all 11 bytes has no closing zero, so the length is bounded as well.
        while (nameLength < 11 && d[nameLength] != 0)
            ++nameLength;
        f.name = DBFText(std::string(reinterpret_cast<const char*>(d), nameLength));
        // A numeric field gets its count of decimals negated, any other field 1: N with 2 decimals
        // gives -2 and N without decimals 0, so a kind of 0 or less marks a number.
        f.kind = d[11] == 'N' ? short(-short(d[17])) : short(1);
        f.length = short(d[16]);
        if (f.length == 0)
            return fail("field " + std::to_string(read.size() + 1) + " of length 0");
        // The offset counts from the start of the record, flag included. Fields of 10 and 8 bytes
        // stand at 1 and 11, and the sum ends at 19, which must equal the record length.
        f.offset = std::uint32_t(sum);
        f.column = std::int32_t(read.size());
        sum += std::uint64_t(f.length);
        read.push_back(std::move(f));
    }
    if (sum != recordLength)
        return fail("the field lengths and the deletion flag make " + std::to_string(sum) +
                    " bytes, the record length says " + std::to_string(recordLength));
    std::uint64_t body = 0;
    // Bytes after the last record are accepted, missing ones are not. The product is checked
    // before it is compared with what follows the header.
    if (!kvinput::MulU64(rows, recordLength, body) || body > bytes.size() - headerLength) {
        (void)c.Seek(headerLength);
        return fail(std::to_string(rows) + " records do not fit in the file");
    }
    fields = std::move(read);
    // The rows are kept whole, deletion flags included, and the flags are not looked at. So row k
    // stays the partner of shape record k.
    records_.assign(bytes, headerLength, std::size_t(body));
    recordLength_ = recordLength;
    rows_ = rows;
    return true;
}

// Decides for each text by itself: if all its bytes are valid UTF-8, plain ASCII included, it is
// read so, otherwise as Latin-1. A lone byte 0xE9 followed by a letter is not valid UTF-8 and is
// therefore taken as Latin-1.
QM_String ShapeCls::DBFText(std::string const& bytes)
{
    const bool utf8 = kvinput::FirstInvalidUtf8(bytes.data(), bytes.size()) == bytes.size();
    return QM_String(bytes.c_str(), unsigned(bytes.size()), utf8 ? QM_String::UTF8 : QM_String::WindowsLatin1);
}

// A row or field outside the table gives an empty text, so shapes beyond the last table row need
// no test by the caller.
std::string ShapeCls::Cell(std::int64_t row, std::size_t field) const
{
    if (row < 0 || row >= rows_ || field >= fields.size())
        return std::string();
    DBFFieldData const& f = fields[field];
    // With records of 19 bytes, the field at offset 11 in row 2 starts at 2 * 19 + 11 = 49.
    const std::size_t at = std::size_t(row) * recordLength_ + f.offset;
    std::string text(records_, at, std::size_t(f.length));
    // A zero byte inside a field ends its text there.
    text.resize(std::strlen(text.c_str()));
    CutBlanks(text.data());
    // CutBlanks closes the shorter text with a zero but cannot change the string's size, so that
    // is done here.
    text.resize(std::strlen(text.c_str()));
    return text;
}

double ShapeCls::CellNumber(std::string const& text)
{
    std::size_t from = 0;
    while (from < text.size() && (text[from] == ' ' || text[from] == '\t'))
        ++from;
    // A leading plus, which from_chars refuses, is a number all the same.
    if (from < text.size() && text[from] == '+')
        ++from;
    std::size_t to = text.size();
    while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t'))
        --to;
    double v = 0;
    const char* first = text.data() + from;
    const char* last = text.data() + to;
    const auto r = std::from_chars(first, last, v);
    // The whole text must be used up: "12,5" stops at the comma and gives 0, not 12. The finite
    // test is needed because from_chars also accepts "inf" and "nan".
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v))
        return 0;  // no number: the cell counts as empty
    return v;
}

// Turns the lists of the reader into one list of entities. Its order matters later, since thinning
// and constraints favour what comes earlier. Measured shapes, multipoints and multipatches stay in
// `geometry` and make no entity.
void ShapeCls::DataToGISStructure(bool withPoints)
{
    entities.clear();
    auto polys = [&](auto const& list, long type, auto heightOf) {
        for (auto const& rec : list) {
            SHPEntityData e;
            e.shapeType = type;
            // Ties the entity to its table row. It stays right when entities are dropped or moved.
            e.row = rec.record;
            const std::size_t n = rec.points.size();
            for (std::size_t k = 0; k < rec.parts.size(); ++k) {
                const std::size_t from = std::size_t(rec.parts[k]);
                // A part ends where the next begins, the last one at the end of the points.
                const std::size_t to = k + 1 < rec.parts.size() ? std::size_t(rec.parts[k + 1]) : n;
                SHPPolyData part;
                for (std::size_t i = from; i < to; ++i)
                    part.vertices.push_back({rec.points[i].x, rec.points[i].y, heightOf(rec, i)});
                e.parts.push_back(std::move(part));
            }
            entities.push_back(std::move(e));
        }
    };
    auto zOf = [](GISPolyZ const& rec, std::size_t i) { return i < rec.z.size() ? rec.z[i] : 0.0; };
    auto flat = [](GISPoly const&, std::size_t) { return 0.0; };
    polys(geometry.polylinesZ, SHP_PolyLineZ, zOf);
    polys(geometry.polylines, SHP_PolyLine, flat);
    polys(geometry.polygonsZ, SHP_PolygonZ, zOf);
    polys(geometry.polygons, SHP_Polygon, flat);
    if (!withPoints)
        return;
    for (auto const& p : geometry.points) {
        SHPEntityData e;
        e.shapeType = SHP_Point;
        e.row = p.record;
        e.x = p.x;
        e.y = p.y;
        entities.push_back(std::move(e));
    }
    for (auto const& p : geometry.pointsZ) {
        SHPEntityData e;
        e.shapeType = SHP_PointZ;
        e.row = p.record;
        e.x = p.x;
        e.y = p.y;
        e.z = p.z;
        entities.push_back(std::move(e));
    }
}

namespace {

bool IsPointType(long t) { return t == SHP_Point || t == SHP_PointZ; }
bool IsPolygonType(long t) { return t == SHP_Polygon || t == SHP_PolygonZ; }
bool IsPolylineType(long t) { return t == SHP_PolyLine || t == SHP_PolyLineZ; }

// Left squared, so that callers compare with d * d and save the root.
double PlanDistance2(double ax, double ay, double bx, double by)
{
    const double dx = ax - bx, dy = ay - by;
    return dx * dx + dy * dy;
}

}  // namespace

// Fills the counters that PrepareLoadData copies and marks the polygons that ExtractPoints skips.
void ShapeCls::CheckPolys()
{
    badParts = crossingParts = 0;
    for (auto& e : entities) {
        if (!IsPolygonType(e.shapeType))
            continue;
        for (auto const& part : e.parts) {
            QM_List<API_Coord> plan;
            std::size_t n = part.vertices.size();
            // The ring's closing copy of its first vertex is no vertex of its own.
            if (n > 1 && part.vertices[0].x == part.vertices[n - 1].x && part.vertices[0].y == part.vertices[n - 1].y)
                --n;
            // The loop below also stops at plan.count, so it does not write past a list that holds
            // fewer places than asked for.
            plan.SetSize(QM_Long(n), false);
            for (std::size_t i = 0; i < n && QM_Long(i) < plan.count; ++i)
                (*plan.handle)[i] = {part.vertices[i].x, part.vertices[i].y};
            QM_Poly poly;
            poly.Set(plan, true);
            // The absolute value makes the test independent of the direction in which the ring
            // runs.
            if (std::fabs(poly.Area()) < kSHPMinArea) {
                ++badParts;
                // One part of too little area takes the whole entity out of the mesh. A ring that
                // crosses itself is merely counted and stays in.
                e.polygonState = 1;
            }
            if (poly.SelfIntersect())
                ++crossingParts;
        }
    }
    importable = long(entities.size()) - badParts;
}

// Without any coordinate the box stays inside out, its minimum above its maximum.
void ShapeCls::ComputeExtent(bool withPoints)
{
    extent[0] = extent[1] = kSHPEmptyMin;
    extent[2] = extent[3] = -kSHPEmptyMin;
    auto take = [&](double x, double y) {
        extent[0] = std::min(extent[0], x);
        extent[1] = std::min(extent[1], y);
        extent[2] = std::max(extent[2], x);
        extent[3] = std::max(extent[3], y);
    };
    for (auto const& e : entities) {
        for (auto const& part : e.parts)
            for (auto const& v : part.vertices)
                take(v.x, v.y);
        if (withPoints && IsPointType(e.shapeType))
            take(e.x, e.y);
    }
}

// Copies results of CheckPolys and ComputeExtent, so both must have run. `fields` is handed over
// as a pointer into this object. The limit box starts as the full extent and cuts nothing until it
// is narrowed.
void ShapeCls::PrepareLoadData()
{
    loadData.fields = &fields;
    loadData.entityCount = long(entities.size());
    loadData.importableCount = importable;
    loadData.toCorrectCount = crossingParts;
    for (int k = 0; k < 4; ++k)
        loadData.dataBox[k] = loadData.limitBox[k] = extent[k];
    loadData.nodeMinDistance = 25.0;
}

// A negative field index means that the shapes keep their own heights. Otherwise the whole entity
// gets the one value of its row, and 0 where the cell holds no number. It has to run before
// ExtractPoints, which copies the heights.
void ShapeCls::HeightsFromDBF()
{
    const long f = loadData.heightField;
    if (f < 0 || std::size_t(f) >= fields.size())
        return;
    for (auto& e : entities) {
        const double h = CellNumber(Cell(e.row, std::size_t(f)));
        if (IsPointType(e.shapeType)) {
            e.z = h;
            continue;
        }
        for (auto& part : e.parts)
            for (auto& v : part.vertices)
                v.z = h;
    }
}

// Thins polylines part by part; polygon rings keep their vertices.
void ShapeCls::FilterPolys()
{
    const double d = loadData.nodeMinDistance;
    if (d < kSHPNoThinning)
        return;
    if (progress)
        progress->Phase(ImportText(4), int(std::min<std::size_t>(entities.size(), INT_MAX)));
    for (auto& e : entities) {
        if (progress)
            progress->Step();
        if (!IsPolylineType(e.shapeType))
            continue;
        for (auto& part : e.parts)
            ImportThinLine(part.vertices, d);
    }
}

void ShapeCls::FilterPoints()
{
    const double d = loadData.nodeMinDistance;
    if (d < kSHPNoThinning)
        return;
    // The point shapes by their place in the list; the others keep their order before them.
    std::vector<std::size_t> pointAt;
    if (progress)
        progress->Phase(ImportText(4), int(std::min<std::size_t>(entities.size(), INT_MAX)));
    for (std::size_t i = 0; i < entities.size(); ++i) {
        if (progress)
            progress->Step();
        if (IsPointType(entities[i].shapeType))
            pointAt.push_back(i);
    }
    if (pointAt.empty())
        return;
    if (progress)
        progress->Phase(ImportText(4), int(std::min<std::size_t>(pointAt.size(), INT_MAX)));
    const double d2 = d * d;
    std::vector<std::size_t> kept;
    // Each point against the earlier kept ones within d, found through their grid; the kept
    // ones' coordinates lie side by side, as the points come in no order of place.
    ImportPointGrid grid(d);
    std::vector<std::pair<double, double>> keptAt;
    for (std::size_t i : pointAt) {
        if (progress)
            progress->Step();
        const double x = entities[i].x, y = entities[i].y;
        // The comparison is strict, so a point exactly `d` away stays. Dropped points do not
        // count: with d = 25 and points at x = 0, 20 and 40, the second goes and the third stays,
        // as it is measured against 0.
        const bool close = grid.Any(x, y, [&](std::size_t k) {
            return PlanDistance2(x, y, keptAt[k].first, keptAt[k].second) < d2;
        });
        if (!close) {
            // The number stored in the grid is the index in `keptAt`, so it must be taken before
            // the point is appended.
            grid.Add(x, y, keptAt.size());
            keptAt.emplace_back(x, y);
            kept.push_back(i);
        }
    }
    if (progress)
        progress->Phase(ImportText(4), int(std::min<std::size_t>(kept.size(), INT_MAX)));
    std::vector<SHPEntityData> out;
    out.reserve(entities.size() - pointAt.size() + kept.size());
    // Entities are moved out of the old list, the others first and then the kept points. The two
    // loops share no entity, so none is moved twice.
    for (auto& e : entities)
        if (!IsPointType(e.shapeType))
            out.push_back(std::move(e));
    for (std::size_t k : kept)
        out.push_back(std::move(entities[k]));
    entities = std::move(out);
}

// Flattens the entities into one coordinate list. Each part and each single point gets its own
// chain number: a line of two parts followed by a point gives 0, 1 and 2. The entity index is the
// place in `entities`, so FilterPoints must have run before.
void ShapeCls::ExtractPoints()
{
    meshCoords.clear();
    long chain = 0;
    for (std::size_t i = 0; i < entities.size(); ++i) {
        SHPEntityData const& e = entities[i];
        if (e.polygonState == 1)
            continue;
        if (IsPointType(e.shapeType)) {
            meshCoords.push_back({e.x, e.y, e.z, 0, 0, long(i), chain++});
            continue;
        }
        for (auto const& part : e.parts) {
            for (auto const& v : part.vertices)
                meshCoords.push_back({v.x, v.y, v.z, 0, 0, long(i), chain});
            ++chain;
        }
    }
}

// Thins in space, across entities, with the earlier coordinate staying. Chain numbers are kept, so
// the neighbours on both sides of a dropped vertex are later joined by a constraint.
void ShapeCls::ApplyZFilter()
{
    const double d = loadData.nodeMinDistance;
    if (!loadData.verticalThinning || d < kSHPNoThinning || meshCoords.empty())
        return;
    double xmin = kSHPEmptyMin, ymin = kSHPEmptyMin, xmax = -kSHPEmptyMin, ymax = -kSHPEmptyMin;
    for (auto const& c : meshCoords) {
        xmin = std::min(xmin, c.x);
        ymin = std::min(ymin, c.y);
        xmax = std::max(xmax, c.x);
        ymax = std::max(ymax, c.y);
    }
    // Cells in 32 bits: a short overflows past 32767 columns.
    auto cells = [d](double lo, double hi) {
        const double w = hi - lo;
        // An extent wider than a double holds (-1e308 to 1e308) is measured in halves.
        const bool halves = !std::isfinite(w);
        // Span and distance are both halved in that case, so their quotient is the same.
        const double span = halves ? hi * 0.5 - lo * 0.5 : w;
        // Rounding down makes a cell at least `d` wide, so anything closer than `d` lies in the
        // same or a neighbouring cell. For 0 to 100 and d = 30 there are 3 cells of 33.3: 50 falls
        // in cell 1, and 100 itself gets number 3.
        const double count = std::min(std::trunc(span / (halves ? d * 0.5 : d)), kSHPMaxGridCells);
        return [lo, span, count, halves](double v) {
            // If the coordinates agree on this axis, the division below would be 0 by 0.
            if (!(span > 0))
                return std::int32_t(0);
            const double from = halves ? v * 0.5 - lo * 0.5 : v - lo;
            const double at = halves ? from / span * count : from * count / span;
            return std::int32_t(std::min(std::trunc(at), kSHPMaxGridCells));
        };
    };
    const auto column = cells(xmin, xmax);
    const auto row = cells(ymin, ymax);
    for (auto& c : meshCoords) {
        c.column = column(c.x);
        c.row = row(c.y);
    }
    const double d2 = d * d;
    // A coordinate goes when an earlier kept one in its cell or a neighbouring one lies
    // closer than d in space: the kept ones are looked up by their cells.
    ImportCells cellsKept;
    std::vector<SHPMeshCoord> kept;
    for (std::size_t j = 0; j < meshCoords.size(); ++j) {
        SHPMeshCoord const& b = meshCoords[j];
        const bool close = cellsKept.Any(b.column, b.row, [&](std::size_t i) {
            SHPMeshCoord const& a = kept[i];
            // The height counts too: with d = 25, two coordinates at the same place in plan but 30
            // apart in height both stay, since 900 is not below 625.
            const double dz = a.z - b.z;
            return PlanDistance2(a.x, a.y, b.x, b.y) + dz * dz < d2;
        });
        if (close)
            continue;
        // Stores the index that the coordinate is about to get in `kept`, hence before the push.
        cellsKept.Add(b.column, b.row, kept.size());
        kept.push_back(b);
    }
    meshCoords = std::move(kept);
}

// Moves the coordinates by the offset and then, if asked, cuts them to the limit box. Offsets that
// are both below the tolerance move nothing.
void ShapeCls::MoveCutCoords(double offsetX, double offsetY)
{
    const bool move = std::fabs(offsetX) >= kSHPTolerance || std::fabs(offsetY) >= kSHPTolerance;
    if (move)
        for (auto& c : meshCoords) {
            c.x -= offsetX;
            c.y -= offsetY;
        }
    if (!loadData.limitImport)
        return;
    // The limit box is given in coordinates before the move, so it is shifted alike. The tolerance
    // widens it, so that points on its edge survive: 1000 to 2000 with an offset of 1000 becomes 0
    // to 1000 and a little more on both sides.
    const double xmin = loadData.limitBox[0] - offsetX - kSHPTolerance;
    const double ymin = loadData.limitBox[1] - offsetY - kSHPTolerance;
    const double xmax = loadData.limitBox[2] - offsetX + kSHPTolerance;
    const double ymax = loadData.limitBox[3] - offsetY + kSHPTolerance;
    // A chain that loses coordinates to the cut is broken there: no constraint jumps the gap.
    long nextChain = 0;
    // New chains are numbered above the highest one in use, so a broken-off piece cannot be
    // mistaken for another chain.
    for (auto const& c : meshCoords)
        nextChain = std::max(nextChain, c.chain + 1);
    std::vector<SHPMeshCoord> kept;
    long lastChain = -1, current = -1;
    bool gap = false;
    for (auto c : meshCoords) {
        // Compares the original numbers, not the one assigned below, and relies on a chain's
        // coordinates standing together, as ExtractPoints leaves them.
        if (c.chain != lastChain) {
            lastChain = c.chain;
            current = c.chain;
            gap = false;
        }
        if (c.x < xmin || c.x > xmax || c.y < ymin || c.y > ymax) {
            gap = true;
            continue;
        }
        // The first coordinate kept after a loss opens a new chain. If chain 5 runs inside,
        // outside, inside, inside and the next free number is 9, the kept ones get 5, 9 and 9.
        if (gap) {
            current = nextChain++;
            gap = false;
        }
        c.chain = current;
        kept.push_back(c);
    }
    meshCoords = std::move(kept);
}

// Joins neighbours of the same chain and drops joins that cross earlier ones. The constraints hold
// indexes into `meshCoords`, so thinning and cutting must be finished before.
void ShapeCls::ExtractConstraints()
{
    constraints.clear();
    // The counter stays -1 when no contours are wanted or there are no coordinates. From 0 on it
    // is the number of constraints found.
    constraintCounter = -1;
    if (!loadData.withContours || meshCoords.empty())
        return;
    constraintCounter = 0;
    // Coordinates 0 to 2 in one chain and 3 to 4 in the next give the constraints 0-1, 1-2 and
    // 3-4.
    for (std::size_t i = 1; i < meshCoords.size(); ++i)
        if (meshCoords[i].chain == meshCoords[i - 1].chain && meshCoords[i].entity == meshCoords[i - 1].entity)
            constraints.push_back({long(i - 1), long(i), true});
    if (constraints.empty())
        return;
    auto box = [&](SHPConstraintData const& s, double b[4]) {
        SHPMeshCoord const& p = meshCoords[std::size_t(s.first)];
        SHPMeshCoord const& q = meshCoords[std::size_t(s.second)];
        b[0] = std::min(p.x, q.x);
        b[1] = std::min(p.y, q.y);
        b[2] = std::max(p.x, q.x);
        b[3] = std::max(p.y, q.y);
    };
    // Crossing is judged in plan; the heights play no part.
    auto segment = [&](SHPConstraintData const& s) {
        QM_Segment2D seg;
        seg.beg = {meshCoords[std::size_t(s.first)].x, meshCoords[std::size_t(s.first)].y};
        seg.end = {meshCoords[std::size_t(s.second)].x, meshCoords[std::size_t(s.second)].y};
        return seg;
    };
    // A constraint is invalid when an earlier valid one crosses it: each is tested against
    // the earlier valid ones whose boxes meet its own, in the tree.
    bool removed = false;
    ImportSegmentTree valid;
    std::vector<std::size_t> meeting;
    for (std::size_t j = 0; j < constraints.size(); ++j) {
        double bj[4];
        box(constraints[j], bj);
        const QM_Segment2D sj = segment(constraints[j]);
        bool crossed = false;
        valid.Meeting(bj[0], bj[1], bj[2], bj[3], 0, meeting);
        for (std::size_t i : meeting) {
            // The next constraint of the same chain shares an end with this one; one of another
            // chain does not and is tested like any other.
            if (j == i + 1 && constraints[j].first == constraints[i].second)
                continue;
            API_Coord at{};
            if ((crossed = segment(constraints[i]).IntersectNoExt(sj, at)))
                break;
        }
        if (crossed) {
            constraints[j].valid = false;
            removed = true;
        } else {
            // Only constraints found valid enter the tree, so one that has been dropped cannot
            // knock out a later one.
            valid.Add(bj[0], bj[1], bj[2], bj[3], j);
        }
    }
    // The erasing waits until here because the tree holds indexes into `constraints`, which would
    // shift during the loop. The coordinates of a dropped constraint stay in the mesh.
    if (removed)
        constraints.erase(std::remove_if(constraints.begin(), constraints.end(),
                                         [](SHPConstraintData const& s) { return !s.valid; }),
                          constraints.end());
    constraintCounter = long(constraints.size());
}
