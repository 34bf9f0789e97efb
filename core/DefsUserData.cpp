// UserData: the link record's block layout, its writing and reading, and the operations
// that test, rewrite and detach an element's record.
#include "Defs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <system_error>
#include <type_traits>

namespace {

// A fixed field of the block: its offset and its width with the terminating NUL.
struct Field {
    int offset;
    int width;
};

// Current layout. The Windows variant puts railwayID at 453 and shifts what follows by 50.
constexpr Field kZ{1, 26};
constexpr Field kCodeText{27, 26};
constexpr Field kTerrainID{53, 50};
constexpr Field kContourLineID{103, 50};
constexpr Field kPaintID{153, 50};
constexpr Field kResultID{203, 50};
constexpr Field kFillID{253, 50};
constexpr Field kCutID{303, 50};
constexpr Field kTerrainLink{353, 50};
constexpr Field kRoadID{403, 50};
constexpr Field kRailwayID{453, 50};
constexpr int kTail = kv::kHasRailway ? 503 : 453;
constexpr Field kComment{kTail, 50};
constexpr Field kOffsetX{kTail + 50, 20};
constexpr Field kOffsetY{kTail + 70, 20};
constexpr Field kMeshLevel{kTail + 90, 20};
constexpr Field kReserved{kTail + 110, kv::kUserDataWidth - (kTail + 110)};
static_assert(kReserved.width == 37, "the block ends with 37 reserved bytes");

// Old layout (version 1, 54 bytes).
constexpr Field kOldZ{2, 26};
constexpr Field kOldText{28, 26};

// The fields an unlinked record has emptied (a NUL at each first byte).
constexpr Field kClearedFields[] = {kZ,      kCodeText,    kTerrainID, kContourLineID, kPaintID,
                                    kResultID, kFillID,    kCutID,     kTerrainLink,   kRoadID,
                                    kRailwayID, kComment,  kOffsetX,   kOffsetY,       kMeshLevel,
                                    kReserved};

// A survey point's code text keeps this much of the name and of the number text.
constexpr unsigned kCodeNameChars = 20;
constexpr unsigned kCodeNumberChars = 5;
// Characters of the stamp text that end a terrain identifier.
constexpr int kStampChars = 3;

using Block = unsigned char;

std::string AppBytes(QM_String const& text)
{
    if (text.length == 0)
        return std::string();
    const QM_CString c = text.ToCStr(QM_String::Application);
    return c.bytes ? std::string(c.bytes) : std::string();
}

bool HighSurrogate(unsigned short u) { return u >= 0xD800 && u <= 0xDBFF; }

// Writes the text NUL-terminated into the field, cut to the field width minus one byte. The
// cut falls between characters, so that a text in a multi-byte encoding reads back whole.
void PutText(Block* block, Field f, QM_String const& text)
{
    const std::size_t limit = std::size_t(f.width - 1);
    // Plain ASCII is the same bytes in every application encoding: written without a
    // conversion (a survey point's code and comment, GUID texts).
    bool ascii = true;
    for (UInt32 i = 0; i < text.length && ascii; ++i)
        ascii = text.units[i] != 0 && text.units[i] < 0x80;
    if (ascii) {
        const std::size_t n = std::min<std::size_t>(text.length, limit);
        for (std::size_t i = 0; i < n; ++i)
            block[std::size_t(f.offset) + i] = Block(text.units[i]);
        return;
    }
    std::string bytes = AppBytes(text);
    if (bytes.size() > limit) {
        // Every character takes at least one byte.
        unsigned n = unsigned(std::min<std::size_t>(text.length, limit));
        for (;; --n) {
            if (n > 0 && HighSurrogate(text.units[n - 1]))
                continue;
            bytes = AppBytes(text.Substring(0, n));
            if (bytes.size() <= limit || n == 0)
                break;
        }
    }
    std::memcpy(block + f.offset, bytes.data(), std::min(bytes.size(), limit));
}

// PutText of the text of these UTF-8 bytes: plain ASCII (a survey file's codes and
// comments) is those bytes, copied without making the text.
void PutUtf8(Block* block, Field f, std::string_view bytes)
{
    const std::size_t limit = std::size_t(f.width - 1);
    // Copied as they are checked (the field is zero beforehand, and again for the text).
    Block* const to = block + f.offset;
    bool ascii = true;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        ascii = ascii && c != 0 && c < 0x80;
        if (i < limit)
            to[i] = Block(c);
    }
    if (ascii)
        return;
    std::memset(to, 0, std::min(bytes.size(), limit));
    PutText(block, f, QM_String(bytes.data(), unsigned(bytes.size()), QM_String::UTF8));
}

// The shortest text that QM_String::ToDouble reads back as exactly `value` (fixed, or with a
// signed exponent when that is shorter); when it needs more than `maxChars`, the most
// significant digits that fit.
std::string NumberText(double value, std::size_t maxChars)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    if (std::size_t(r.ptr - buf) <= maxChars)
        return std::string(buf, r.ptr);
    for (int digits = std::numeric_limits<double>::max_digits10; digits > 1; --digits) {
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
        if (std::size_t(r.ptr - buf) <= maxChars)
            return std::string(buf, r.ptr);
    }
    // One digit and its exponent fit every number field.
    r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 1);
    return std::string(buf, r.ptr);
}

// The text of FewDecimalsText, at most 14 bytes, as two words, byte i at bits 8i, zeros
// after it: made in registers and stored whole, where bytes written one by one and read
// back as a whole would wait for every store.
struct FewDecimals {
    std::uint64_t lo = 0, hi = 0;
    std::size_t n = 0;

    // `bytes` bytes of `v`, in memory order, before the text made so far.
    void Prepend(std::uint64_t v, int bytes)
    {
        const int bits = 8 * bytes;
        hi = (hi << bits) | (lo >> (64 - bits));
        lo = (lo << bits) | v;
        n += std::size_t(bytes);
    }
};

// Eight bytes, byte i from bits 8i of `v`, in one store where the machine's order is that.
void StoreWord(Block* to, std::uint64_t v)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(to, &v, 8);
#else
    for (int i = 0; i < 8; ++i)
        to[i] = Block(v >> (8 * i));
#endif
}

// The shortest text of a value of one to three decimals between 1 and 10^9 in size (a
// survey's heights), as std::to_chars writes it; false for any other value. There
// the decimals of one place fewer are 10^-3 apart, far wider than the doubles' spacing, so
// the fewest places that give the value back are its shortest text, and it has fewer
// characters than the exponent form.
bool FewDecimalsText(double value, FewDecimals& text)
{
    const double a = std::fabs(value);
    if (!(a >= 1 && a < 1e9))
        return false;
    // A value of fewer places is one of three places with trailing zeros, the same number:
    // one test at three places tells them all. Both below 2^53: the division rounds once, as
    // reading the text would.
    auto m = std::uint64_t(a * 1000 + 0.5);
    if (double(m) / 1000 != a || m % 1000 == 0)
        return false;
    // From the right: the decimals without their trailing zeros, the full stop, the whole
    // part (at least 1, below 10^9) two digits at a time.
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    const auto pair = [](std::uint32_t r) {
        return std::uint64_t(std::uint8_t(kPairs[2 * r])) | std::uint64_t(std::uint8_t(kPairs[2 * r + 1])) << 8;
    };
    auto whole = std::uint32_t(m / 1000);
    auto decimals = std::uint32_t(m % 1000);
    int places = 3;
    for (; decimals % 10 == 0; decimals /= 10)
        --places;
    for (int i = 0; i < places; ++i, decimals /= 10)
        text.Prepend('0' + decimals % 10, 1);
    text.Prepend('.', 1);
    for (; whole >= 100; whole /= 100)
        text.Prepend(pair(whole % 100), 2);
    if (whole >= 10)
        text.Prepend(pair(whole), 2);
    else
        text.Prepend('0' + whole, 1);
    if (value < 0)
        text.Prepend('-', 1);
    return true;
}

void PutNumber(Block* block, Field f, double value)
{
    const std::size_t limit = std::size_t(f.width - 1);
    // Nearly every number's shortest text fits its field: written where it stands, with
    // the zeros after it where the field has room for them.
    if (FewDecimals few; FewDecimalsText(value, few) && few.n <= limit) {
        Block* const to = block + f.offset;
        if (f.width >= 16) {
            StoreWord(to, few.lo);
            StoreWord(to + 8, few.hi);
        } else {
            for (std::size_t i = 0; i < few.n; ++i)
                to[i] = Block((i < 8 ? few.lo : few.hi) >> (8 * (i % 8)));
        }
        return;
    }
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    if (r.ec == std::errc() && std::size_t(r.ptr - buf) <= limit) {
        std::memcpy(block + f.offset, buf, std::size_t(r.ptr - buf));
        return;
    }
    const std::string text = NumberText(value, limit);
    std::memcpy(block + f.offset, text.data(), std::min(text.size(), limit));
}

// The field's bytes up to its NUL, or up to its width when it has none; empty when the field
// lies beyond the end of the block.
std::string FieldBytes(Block const* block, QM_Long size, Field f)
{
    if (f.offset >= size)
        return std::string();
    const std::size_t room = std::size_t(std::min<QM_Long>(f.width, size - f.offset));
    const char* p = reinterpret_cast<char const*>(block + f.offset);
    return std::string(p, strnlen(p, room));
}

QM_String GetText(Block const* block, QM_Long size, Field f)
{
    const std::string bytes = FieldBytes(block, size, f);
    if (bytes.empty())
        return QM_String();
    return QM_String(bytes.data(), unsigned(bytes.size()), QM_String::Application);
}

double GetNumber(Block const* block, QM_Long size, Field f)
{
    return QM_String::ToDouble(FieldBytes(block, size, f).c_str());
}

// railwayID exists in the Windows variant only; elsewhere there is nothing to move.
template <class Text>
void PutRailway(Block* block, Text const& text)
{
    if constexpr (kv::kHasRailway)
        PutText(block, kRailwayID, text);
    else
        (void)block, (void)text;
}

template <class Text>
void SetRailway(Text& field, QM_String const& text)
{
    if constexpr (kv::kHasRailway)
        field = text;
    else
        (void)field, (void)text;
}

template <class Text>
void GetRailway(Block const* block, QM_Long size, Text& text)
{
    if constexpr (kv::kHasRailway)
        text = GetText(block, size, kRailwayID);
    else
        (void)block, (void)size, (void)text;
}

QM_String CodeText(QM_String const& name, QM_Long number)
{
    QM_String digits = QM_String::LongToString(number, 0);
    const QM_String head = name.length > kCodeNameChars ? name.Substring(0, kCodeNameChars) : name;
    if (digits.length > kCodeNumberChars)
        digits = digits.Substring(0, kCodeNumberChars);
    return head + digits;
}

bool DigitUnit(unsigned short u) { return u >= '0' && u <= '9'; }

// The value of the digits from `from` to the end; false when QM_Long cannot hold it.
bool TailValue(QM_String const& text, UInt32 from, QM_Long& value)
{
    constexpr QM_Long kMax = std::numeric_limits<QM_Long>::max();
    value = 0;
    for (UInt32 i = from; i < text.length; ++i) {
        const QM_Long d = QM_Long(text.units[i] - '0');
        if (value > (kMax - d) / 10)
            return false;
        value = value * 10 + d;
    }
    return true;
}

// The trailing digit run of a code text becomes the number, the text before it the name.
// Of a run too long for the number, the leading digits stay in the name.
void SplitCodeText(QM_String const& text, QM_String& name, QM_Long& number)
{
    UInt32 run = text.length;
    while (run > 0 && DigitUnit(text.units[run - 1]))
        --run;
    number = 0;
    UInt32 from = run;
    while (from < text.length && !TailValue(text, from, number))
        ++from;
    name = text.Substring(0, from);
}

QM_String BeforeSeparator(QM_String const& id)
{
    const Int32 at = id.IndexOf('_');
    return at < 0 ? id : id.Substring(0, unsigned(at));
}

QM_String AfterSeparator(QM_String const& id)
{
    const Int32 at = id.IndexOf('_');
    return at < 0 ? id : id.Substring(unsigned(at) + 1);
}

QM_Long BlockSize(API_UserData const& record)
{
    return record.dataHdl ? QM_Long(BMGetHandleSize(record.dataHdl)) : 0;
}

Block const* BlockBytes(API_UserData const& record)
{
    return reinterpret_cast<Block const*>(*record.dataHdl);
}

// Reads the element's user data (on the floor plan when the rule asks for it) and hands the
// record to `use`; false when it cannot be read. The block is released afterwards.
template <class Use>
bool WithRecord(API_Elem_Head const& head, bool floorPlanRule, Use&& use)
{
    bool threeD = false;
    if (floorPlanRule && !FrontIs3D(threeD))
        return false;
    API_UserData record{};
    bool read = false;
    const bool ok = OnFloorPlan(threeD, [&] {
        read = ACAPI_Element_GetUserData(&head, &record) == NoError;
        return read;
    });
    HandleGuard guard(read ? record.dataHdl : nullptr);
    if (!ok || !record.dataHdl)
        return false;
    return use(record);
}

}  // namespace

void UserData::Reset()
{
    // Made again in place: every reading starts here, and a fresh record to copy from would
    // cost as much again.
    static_assert(std::is_nothrow_default_constructible_v<UserData>);
    this->~UserData();
    new (this) UserData();
}

void UserData::Encode(Entities kind, unsigned char* block, bool rewrite) const
{
    const char code = EntityCode(kind);
    if (code == 0)
        return;
    block[0] = Block(code);
    switch (kind) {
    case Entity_Point:
        PutNumber(block, kZ, z);
        // The name itself unless the number follows it: no copy of the text.
        if (withNumber && !rewrite)
            PutText(block, kCodeText, CodeText(name, number));
        else
            PutText(block, kCodeText, name);
        PutText(block, kComment, comment);
        break;
    case Entity_Terrain:
        if (rewrite) {
            PutText(block, kTerrainID, terrainID);
        } else {
            // The GUID text (always 36 characters), "_" and the last three characters of
            // the stamp's text; a shorter stamp text leaves NULs in front of its digits.
            PutText(block, kTerrainID, GuidText(terrainGuid));
            char* id = reinterpret_cast<char*>(block + kTerrainID.offset);
            const std::size_t end = strnlen(id, std::size_t(kTerrainID.width - 1));
            id[end] = '_';
            const std::string stamp = std::to_string(Int32(UInt32(terrainStamp)));
            for (int i = 0; i < kStampChars; ++i) {
                const int at = int(stamp.size()) - kStampChars + i;
                id[end + 1 + std::size_t(i)] = at >= 0 ? stamp[std::size_t(at)] : 0;
            }
        }
        PutNumber(block, kOffsetX, offsetX);
        PutNumber(block, kOffsetY, offsetY);
        PutNumber(block, kMeshLevel, meshLevel);
        break;
    case Entity_ContourLine:
        PutText(block, kContourLineID, contourLineID);
        PutText(block, kTerrainLink, terrainLink);
        break;
    case Entity_Paint:
        PutText(block, kPaintID, paintID);
        PutText(block, kTerrainLink, terrainLink);
        break;
    case Entity_Road:
    case Entity_Plateau:
    case Entity_SideWalk:
    case Entity_CutFill:
    case Entity_Railway:
        PutText(block, kResultID, resultID);
        PutText(block, kFillID, fillID);
        PutText(block, kCutID, cutID);
        PutText(block, kTerrainLink, terrainLink);
        if (kind == Entity_Road)
            PutText(block, kRoadID, roadID);
        if (kind == Entity_Railway)
            PutRailway(block, railwayID);
        break;
    case Entity_Building:
    case Entity_Wall:
    case Entity_Basin:
    case Entity_Obstacle:
    case Entity_Bridge:
        PutText(block, kTerrainLink, terrainLink);
        break;
    case Entity_Section:
        PutText(block, kRoadID, roadID);
        break;
    case Entity_Global:
    case Entity_Constraint:
    case Entity_Outline:
    case Entity_LevelMarker:
    case Entity_PointMarker:
    case Entity_Unused:
    case Entity_SlopeRange:
        break;
    }
}

void UserData::Decode(Entities kind, unsigned char const* block, QM_Long size, bool splitNumber)
{
    switch (kind) {
    case Entity_Point: {
        z = GetNumber(block, size, kZ);
        const QM_String text = GetText(block, size, kCodeText);
        if (splitNumber)
            SplitCodeText(text, name, number);
        else
            name = text;
        comment = GetText(block, size, kComment);
        break;
    }
    case Entity_Terrain:
        terrainID = GetText(block, size, kTerrainID);
        offsetX = GetNumber(block, size, kOffsetX);
        offsetY = GetNumber(block, size, kOffsetY);
        meshLevel = GetNumber(block, size, kMeshLevel);
        break;
    case Entity_ContourLine:
        contourLineID = GetText(block, size, kContourLineID);
        terrainLink = GetText(block, size, kTerrainLink);
        break;
    case Entity_Paint:
        paintID = GetText(block, size, kPaintID);
        terrainLink = GetText(block, size, kTerrainLink);
        break;
    case Entity_Road:
    case Entity_Plateau:
    case Entity_SideWalk:
    case Entity_CutFill:
    case Entity_Railway:
        resultID = GetText(block, size, kResultID);
        fillID = GetText(block, size, kFillID);
        cutID = GetText(block, size, kCutID);
        terrainLink = GetText(block, size, kTerrainLink);
        if (kind == Entity_Road)
            roadID = GetText(block, size, kRoadID);
        if (kind == Entity_Railway)
            GetRailway(block, size, railwayID);
        break;
    case Entity_Building:
    case Entity_Wall:
    case Entity_Basin:
    case Entity_Obstacle:
    case Entity_Bridge:
        terrainLink = GetText(block, size, kTerrainLink);
        break;
    case Entity_Section:
        roadID = GetText(block, size, kRoadID);
        break;
    case Entity_Global:
    case Entity_Constraint:
    case Entity_Outline:
    case Entity_LevelMarker:
    case Entity_PointMarker:
    case Entity_Unused:
    case Entity_SlopeRange:
        break;
    }
}

namespace {

// Writes the block as the element's record, on the floor plan when the 3D window is in front.
bool SetRecord(API_Elem_Head& head, GSHandle block, bool threeD)
{
    API_UserData record{};
    record.dataVersion = kUserDataVersion;
    record.platformSign = kv::kPlatformSign;
    record.dataHdl = block;
    return OnFloorPlan(threeD, [&] { return ACAPI_Element_SetUserData(&head, &record) == NoError; });
}

}  // namespace

bool UserData::Write(Entities kind, API_Elem_Head& head, bool floorPlanRule, bool rewrite) const
{
    bool threeD = false;
    if (floorPlanRule && !FrontIs3D(threeD))
        return false;
    HandleGuard block(BMAllocateHandle(kv::kUserDataWidth, ALLOCATE_CLEAR, 0));
    if (!block.h)
        return false;
    Encode(kind, reinterpret_cast<Block*>(*block.h), rewrite);
    return SetRecord(head, block.h, threeD);
}

bool UserDataWriter::Open()
{
    if (!block_.h)
        block_.h = BMAllocateHandle(kv::kUserDataWidth, ALLOCATE_CLEAR, 0);
    open_ = block_.h && FrontIs3D(threeD_);
    return open_;
}

bool UserData::LinkEntity(Entities kind, API_Elem_Head& head)
{
    return Write(kind, head, true, false);
}

unsigned char* UserData::Prepare(Entities kind, UserDataWriter& writer)
{
    if (!writer.open_)
        return nullptr;
    Block* block = reinterpret_cast<Block*>(*writer.block_.h);
    if (kind == Entity_Point && writer.last_ == Entity_Point) {
        // A point after a point, an import's every record: the block is zero but for the
        // last point's fields (its code character is written over). Fixed widths: a few
        // stores each, where clearing the whole block costs more than the record.
        std::memset(block + kZ.offset, 0, std::size_t(kZ.width));
        std::memset(block + kCodeText.offset, 0, std::size_t(kCodeText.width));
        std::memset(block + kComment.offset, 0, std::size_t(kComment.width));
    } else {
        std::memset(block, 0, std::size_t(kv::kUserDataWidth));
    }
    // Should the write that follows be refused, the block still holds no more than these fields.
    writer.last_ = kind;
    return block;
}

bool UserData::LinkEntity(Entities kind, API_Elem_Head& head, UserDataWriter& writer)
{
    Block* block = Prepare(kind, writer);
    if (!block)
        return false;
    Encode(kind, block, false);
    return SetRecord(head, writer.block_.h, writer.threeD_);
}

bool UserData::LinkPoint(API_Elem_Head& head, UserDataWriter& writer, double z, std::string_view code,
                         std::string_view comment)
{
    Block* block = Prepare(Entity_Point, writer);
    if (!block)
        return false;
    block[0] = Block(EntityCode(Entity_Point));
    PutNumber(block, kZ, z);
    PutUtf8(block, kCodeText, code);
    PutUtf8(block, kComment, comment);
    return SetRecord(head, writer.block_.h, writer.threeD_);
}

bool UserData::LinkEntities(Entities kind, API_Element& cut, API_Element& fill, API_Element& result,
                            API_Element& terrain, bool deleteFirst)
{
    return LinkEntities(kind, cut, fill, result, terrain, QM_String(), deleteFirst);
}

bool UserData::LinkEntities(Entities kind, API_Element& cut, API_Element& fill, API_Element& result,
                            API_Element& terrain, QM_String const& road, bool deleteFirst)
{
    Reset();
    resultID = GuidText(result.header.guid);
    fillID = GuidText(fill.header.guid);
    cutID = GuidText(cut.header.guid);
    terrainLink = GuidText(terrain.header.guid);
    roadID = road;
    // The railway keeps the same text in a field of its own.
    if (kind == Entity_Railway)
        SetRailway(railwayID, road);
    if (!LinkEntity(kind, cut.header) || !LinkEntity(kind, fill.header))
        return false;
    if (deleteFirst && ACAPI_Element_DeleteUserData(&result.header) != NoError)
        return false;
    return LinkEntity(kind, result.header);
}

bool UserData::UnlinkEntity(API_Elem_Head& head)
{
    bool threeD = false;
    if (!FrontIs3D(threeD))
        return false;
    return OnFloorPlan(threeD, [&] {
        API_UserData record{};
        if (ACAPI_Element_GetUserData(&head, &record) != NoError)
            return false;
        HandleGuard guard(record.dataHdl);
        if (!record.dataHdl)
            return false;
        const QM_Long size = BlockSize(record);
        Block* block = reinterpret_cast<Block*>(*record.dataHdl);
        if (size > 0)
            block[0] = Block(kUnlinkedCode);
        // Outside the Windows variant railwayID's place is the comment's: the same byte.
        for (const Field& f : kClearedFields)
            if (f.offset < size)
                block[f.offset] = 0;
        return ACAPI_Element_SetUserData(&head, &record) == NoError;
    });
}

namespace {

bool CodeIs(Entities kind, API_UserData const& record)
{
    const char code = EntityCode(kind);
    return code != 0 && record.dataHdl && BlockSize(record) >= 1 && BlockBytes(record)[0] == Block(code);
}

}  // namespace

bool UserData::IsEntity(Entities kind, API_UserData const& record)
{
    Reset();
    if (!CodeIs(kind, record))
        return false;
    Decode(kind, BlockBytes(record), BlockSize(record), false);
    return true;
}

bool UserData::HoldsEntity(Entities kind, API_Elem_Head const& head)
{
    return WithRecord(head, false, [&](API_UserData const& record) { return CodeIs(kind, record); });
}

bool UserData::IsEntity(Entities kind, API_Elem_Head& head, bool floorPlanRule)
{
    Reset();
    return WithRecord(head, floorPlanRule, [&](API_UserData const& record) { return IsEntity(kind, record); });
}

bool UserData::FromEntity(Entities kind, API_Elem_Head& head, bool floorPlanRule)
{
    Reset();
    return WithRecord(head, floorPlanRule, [&](API_UserData const& record) {
        if (EntityInRange(kind))
            Decode(kind, BlockBytes(record), BlockSize(record), true);
        return true;
    });
}

bool UserData::IsEntityNew(Entities kind, API_Element& element)
{
    return IsEntity(kind, element.header, false);
}

bool UserData::LinkEntityNew(Entities kind, API_Element& element)
{
    if (ACAPI_Element_DeleteUserData(&element.header) != NoError)
        return false;
    if (kind == Entity_Point || kind == Entity_Terrain)
        return Write(kind, element.header, false, true);
    return LinkEntity(kind, element.header);
}

bool UserData::IsEntityOld(Entities kind, API_Element& element)
{
    Reset();
    if (!EntityInRange(kind))
        return false;
    return WithRecord(element.header, false, [&](API_UserData const& record) {
        const QM_Long size = BlockSize(record);
        Block const* block = BlockBytes(record);
        if (kind == Entity_Section || kind == Entity_Unused || size < 1 || block[0] != Block(EntityCode(kind)))
            return false;
        // The other kinds only compare the code character.
        if (kind == Entity_Point) {
            z = GetNumber(block, size, kOldZ);
            name = GetText(block, size, kOldText);
        } else if (kind == Entity_Terrain) {
            terrainID = GetText(block, size, kOldText);
        } else if (kind == Entity_ContourLine) {
            contourLineID = GetText(block, size, kOldText);
        } else if (kind == Entity_Paint) {
            paintID = GetText(block, size, kOldText);
        }
        return true;
    });
}

bool UserData::DetachEntityTerrain(Entities kind, API_Element& element, bool floorPlanRule)
{
    if (!FromEntity(kind, element.header, floorPlanRule))
        return false;
    terrainLink = GuidText(APINULLGuid);
    return LinkEntity(kind, element.header);
}

bool UserData::DetachEntity(Entities kind, API_Element& element)
{
    Reset();
    const QM_String none = GuidText(APINULLGuid);
    resultID = none;
    fillID = none;
    cutID = none;
    terrainLink = none;
    if (ACAPI_Element_DeleteUserData(&element.header) != NoError)
        return false;
    return LinkEntity(kind, element.header);
}

QM_String UserData::GetTerrainIDID() const { return BeforeSeparator(terrainID); }
QM_String UserData::GetTerrainIDTime() const { return AfterSeparator(terrainID); }
QM_String UserData::GetContourLineIDTime() const { return AfterSeparator(contourLineID); }
QM_String UserData::GetPaintIDTime() const { return AfterSeparator(paintID); }

QM_String UserData::GetTerrainIDNoSep() const
{
    const Int32 at = terrainID.IndexOf('_');
    if (at < 0)
        return terrainID;
    return terrainID.Substring(0, unsigned(at)) + terrainID.Substring(unsigned(at) + 1);
}
