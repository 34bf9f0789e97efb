// The project file (JSON): every element with its memo, user data and ID
// text, solid links, module data, attributes, stories and views; and the
// floor plan drawn as SVG.
#include "db/ProjectFile.h"

#include "API/Attributes.h"
#include "Project.h"
#include "ProjectText.h"
#include "Session.h"
#include "attr/AttrStore.h"
#include "base/Hex.h"
#include "db/Store.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

using nlohmann::json;

namespace kvhost::db {

namespace {

// Turns the open project into JSON text and back. Saving builds a tree of everything but the
// elements, then streams each element into its place in the text, by way of a temporary file that
// replaces the target once complete. Opening converts and drops each element while the parser
// runs, fills a separate Project from the rest, and moves its contents into the open one after the
// checks have passed. Faults of the file travel as BadFile and end as one reason text. Normalise
// clears record bytes the format does not carry, using the same field tables as the reader and
// writer.
constexpr const char* kFormat = "kvhost-project";
constexpr int kFormatVersion = 1;
// Largest project file read; protects the host from a runaway file. A project of 10^6
// survey points, which the host saves, takes 1.7 GB.
constexpr std::uintmax_t kMaxProjectBytes = std::uintmax_t(1) << 32;

// A fault in the file's contents, thrown by Fail. It does not derive from std::exception, so a
// handler for that type alone would miss it; the readers catch both.
struct BadFile {
    std::string what;
};
[[noreturn]] void Fail(const std::string& what) { throw BadFile{what}; }

// Runs `read`, naming `where` (the n-th entry of a list) in its failure.
template <class F>
auto Within(const char* list, std::size_t n, F read) -> decltype(read())
{
    // Entries are counted from 1 for the user: a fault at n = 2 of "element" becomes "element 3: a
    // GUID is malformed". Exceptions other than BadFile pass through without the entry's number.
    try {
        return read();
    } catch (const BadFile& bad) {
        Fail(std::string(list) + " " + std::to_string(n + 1) + ": " + bad.what);
    }
}

// Reads two digits for each byte, high half first: "41" gives 4 * 16 + 1 = 65. An empty text gives
// an empty block, which is not a fault.
std::vector<char> Unhex(const json& j, const char* what)
{
    if (!j.is_string())
        Fail(std::string(what) + " is not a hex text");
    const std::string& text = j.get_ref<const std::string&>();
    // Must come before the loop, which reads digits in pairs; a lone last digit would otherwise be
    // dropped without notice.
    if (text.size() % 2)
        Fail(std::string(what) + " has an odd number of hex digits");
    std::vector<char> out(text.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            Fail(std::string(what) + " holds a non-hex character");
        out[i] = char(hi * 16 + lo);
    }
    return out;
}

// Doubles keep their exact value: finite ones as JSON numbers (written
// shortest-exact), others by their bits.
json D(double v)
{
    if (std::isfinite(v))
        return v;
    // The JSON library writes NaN and infinities as null, which ReadD refuses. Copying the bits
    // keeps the sign and the payload of a NaN as well. The bytes go out in the machine's own order
    // and ReadD copies them back the same way.
    UInt64 bits;
    std::memcpy(&bits, &v, 8);
    return "bits:" + Hex(&bits, 8);
}

// The inverse of D. A whole number such as 3 is accepted as a double too, and a text counts only
// with the "bits:" prefix, whose five characters are cut off before the hex is read.
double ReadD(const json& j)
{
    if (j.is_number())
        return j.get<double>();
    if (j.is_string() && j.get_ref<const std::string&>().rfind("bits:", 0) == 0) {
        std::vector<char> b = Unhex(json(j.get<std::string>().substr(5)), "a double");
        if (b.size() != 8)
            Fail("a double's bits are not 8 bytes");
        double v;
        std::memcpy(&v, b.data(), 8);
        return v;
    }
    Fail("a number is expected");
}

// Every text read from the file passes here: a text must be UTF-8 to be written
// again (the file is JSON), and a name inside a record is not checked by the
// JSON parser.
const std::string& Utf8(const std::string& text, const char* what)
{
    // The decoded copy is thrown away; what counts is whether the strict conversion succeeds. The
    // result is the very string passed in, so it lives no longer than the caller's.
    GS::UniString decoded;
    if (!GS::UniString::FromBytes(text.data(), text.size(), GS::CharCode::UTF8, decoded, GS::Conversion::Strict))
        Fail(std::string(what) + " is not UTF-8");
    return text;
}

std::string ReadText(const json& j, const char* what)
{
    if (!j.is_string())
        Fail(std::string(what) + " is not a text");
    return Utf8(j.get_ref<const std::string&>(), what);
}

// A zero-terminated name field of a record read from the file.
void CheckName(const char* field, std::size_t capacity, const char* what)
{
    // strnlen stops at the capacity, so a field that is filled to its end without a zero is not
    // read past.
    Utf8(std::string(field, strnlen(field, capacity)), what);
}

// Reads an integer that must fit the target type. For UInt16, -1 fails against the minimum 0 and
// 70000 against the maximum 65535. A number written as 3.0 fails as well, because the parser keeps
// it as floating point.
template <class T>
T ReadInt(const json& j, const char* what)
{
    if (!j.is_number_integer() && !j.is_number_unsigned())
        Fail(std::string(what) + " is not an integer");
    const long long v = j.get<long long>();
    // The upper bound is compared as unsigned, and only for positive values: a negative one turned
    // into unsigned would look huge.
    if (v < (long long)std::numeric_limits<T>::min() || (v > 0 && (unsigned long long)v > (unsigned long long)std::numeric_limits<T>::max()))
        Fail(std::string(what) + " is out of range");
    return T(v);
}

json G(const API_Guid& g) { return APIGuid2GSGuid(g).ToText(); }

// Checks the form alone. Whether the null GUID is allowed is up to the caller: ElementFromJson
// refuses it, while a window may have it.
API_Guid ReadG(const json& j)
{
    GS::Guid g;
    if (!j.is_string() || !GS::Guid::FromText(j.get_ref<const std::string&>(), g))
        Fail("a GUID is malformed");
    return GSGuid2APIGuid(g);
}

// The text ends at the first zero unit or at the capacity, so a field without a terminator is
// still read within its bounds. What follows the zero is not written.
json Units(const GS::UniChar* units, std::size_t capacity)
{
    std::size_t n = 0;
    while (n < capacity && units[n])
        ++n;
    return GS::UniString(units, GS::USize(n)).ToUTF8();
}

void ReadUnits(const json& j, GS::UniChar* out, std::size_t capacity)
{
    GS::UniString s = GS::UniString::FromUTF8(ReadText(j, "a text field"));
    // One unit stays free for the terminator: a field of 8 takes a text of at most 7 units. A
    // longer text is refused rather than cut, since a cut would change the element.
    if (s.GetLength() >= capacity)
        Fail("a text is longer than its field");
    // Clearing the whole field first supplies the terminator and leaves no old units behind a
    // shorter text.
    std::memset(out, 0, capacity * sizeof(GS::UniChar));
    for (GS::USize i = 0; i < s.GetLength(); ++i)
        out[i] = s[i];
}

// Writes one field as its table entry tells it: `offset` counts from `base`, which is the start of
// the header for header fields and of the part for part fields. FieldFromJson must accept the form
// chosen here for each kind, so a new kind needs a case in both.
json FieldToJson(const unsigned char* base, const Field& f)
{
    const unsigned char* p = base + f.offset;
    switch (f.kind) {
    case FieldKind::Bool: return *reinterpret_cast<const bool*>(p);
    case FieldKind::I16: return *reinterpret_cast<const Int16*>(p);
    case FieldKind::I32: return *reinterpret_cast<const Int32*>(p);
    case FieldKind::U32: return *reinterpret_cast<const UInt32*>(p);
    case FieldKind::I64: return *reinterpret_cast<const Int64*>(p);
    case FieldKind::F64: return D(*reinterpret_cast<const double*>(p));
    case FieldKind::Coord: {
        const auto* c = reinterpret_cast<const API_Coord*>(p);
        return json::array({D(c->x), D(c->y)});
    }
    case FieldKind::Guid: return G(*reinterpret_cast<const API_Guid*>(p));
    case FieldKind::UniChars: return Units(reinterpret_cast<const GS::UniChar*>(p), f.count);
    }
    return nullptr;
}

// The inverse of FieldToJson. A value of the wrong JSON type or out of range throws with the
// field's name in most cases, and nothing is converted silently, so a Boolean written as 0 or 1 is
// refused.
void FieldFromJson(const json& j, unsigned char* base, const Field& f)
{
    unsigned char* p = base + f.offset;
    switch (f.kind) {
    case FieldKind::Bool:
        if (!j.is_boolean())
            Fail(std::string(f.name) + " is not a Boolean");
        *reinterpret_cast<bool*>(p) = j.get<bool>();
        return;
    case FieldKind::I16: *reinterpret_cast<Int16*>(p) = ReadInt<Int16>(j, f.name); return;
    case FieldKind::I32: *reinterpret_cast<Int32*>(p) = ReadInt<Int32>(j, f.name); return;
    case FieldKind::U32: *reinterpret_cast<UInt32*>(p) = ReadInt<UInt32>(j, f.name); return;
    case FieldKind::I64: *reinterpret_cast<Int64*>(p) = ReadInt<Int64>(j, f.name); return;
    case FieldKind::F64: *reinterpret_cast<double*>(p) = ReadD(j); return;
    case FieldKind::Coord: {
        if (!j.is_array() || j.size() != 2)
            Fail(std::string(f.name) + " is not a coordinate");
        auto* c = reinterpret_cast<API_Coord*>(p);
        c->x = ReadD(j[0]);
        c->y = ReadD(j[1]);
        return;
    }
    case FieldKind::Guid: *reinterpret_cast<API_Guid*>(p) = ReadG(j); return;
    case FieldKind::UniChars: ReadUnits(j, reinterpret_cast<GS::UniChar*>(p), f.count); return;
    }
}

// Memo parts: plain records as arrays of numbers.
template <class T, class W>
void PutPart(json& memo, const char* name, const MemoPart<T>& part, W write)
{
    // An absent part writes no key, while a part that is present but empty writes []. GetPart
    // keeps the two apart in the same way, so the difference survives a save and reopening.
    if (!part)
        return;
    json list = json::array();
    for (const T& v : *part)
        list.push_back(write(v));
    memo[name] = std::move(list);
}

template <class T, class R>
void GetPart(const json& memo, const char* name, MemoPart<T>& part, R read)
{
    if (!memo.contains(name))
        return;
    const json& list = memo[name];
    if (!list.is_array())
        Fail(std::string("memo part ") + name + " is not a list");
    // The list is built aside and moved in at the end, so a fault in one entry leaves the part as
    // it was.
    std::vector<T> v;
    v.reserve(list.size());
    for (const json& j : list)
        v.push_back(read(j));
    part = std::move(v);
}

// Demands the exact length, so callers may index the entries without further checks. It returns
// the same list, which lets a caller check and use it in one expression.
const json& Arr(const json& j, std::size_t n, const char* what)
{
    if (!j.is_array() || j.size() != n)
        Fail(std::string(what) + " is not a list of " + std::to_string(n));
    return j;
}

// The first `count` entries of a part (all it has when it has fewer).
template <class T>
MemoPart<T> Counted(const MemoPart<T>& part, Int32 count)
{
    if (!part)
        return part;
    // With 5 entries held, a count of 3 gives the first 3, a count of 9 gives all 5, and a
    // negative count gives an empty part. The clamp comes before the cast, because a negative
    // number made unsigned would pass for a very large count.
    const std::size_t n = std::min(part->size(), std::size_t(std::max(count, Int32(0))));
    return std::vector<T>(part->begin(), part->begin() + std::ptrdiff_t(n));
}

json MemoToJson(const API_Element& elem, const StoredMemo& m)
{
    json memo = json::object();
    PutPart(memo, "coords", m.coords, [](const API_Coord& c) { return json::array({D(c.x), D(c.y)}); });
    PutPart(memo, "pends", m.pends, [](Int32 v) { return json(v); });
    PutPart(memo, "parcs", m.parcs,
            [](const API_PolyArc& a) { return json::array({a.begIndex, a.endIndex, D(a.arcAngle)}); });
    PutPart(memo, "vertexIDs", m.vertexIDs, [](UInt32 v) { return json(v); });
    PutPart(memo, "edgeIDs", m.edgeIDs, [](UInt32 v) { return json(v); });
    PutPart(memo, "contourIDs", m.contourIDs, [](UInt32 v) { return json(v); });
    PutPart(memo, "edgeTrims", m.edgeTrims,
            [](const API_EdgeTrim& t) { return json::array({t.sideType, D(t.sideAngle)}); });
    PutPart(memo, "edgePens", m.edgePens, [](const API_EdgePen& p) { return json::array({p.pen, p.flags}); });
    PutPart(memo, "meshPolyZ", m.meshPolyZ, [](double z) { return D(z); });
    // A mesh's level lists are written as it counts them: entries that a handle
    // held beyond its counts mean nothing, and the reader refuses them.
    const bool mesh = elem.header.typeID == API_MeshID;
    const Int32 nLevelPoints = mesh ? elem.mesh().levelLines.nCoords : 0;
    const Int32 nLevelLines = mesh ? elem.mesh().levelLines.nSubLines : 0;
    PutPart(memo, "meshLevelCoords", mesh ? Counted(m.meshLevelCoords, nLevelPoints) : m.meshLevelCoords,
            [](const API_MeshLevelCoord& c) { return json::array({D(c.c.x), D(c.c.y), D(c.c.z), c.vertexID}); });
    PutPart(memo, "meshLevelEnds", mesh ? Counted(m.meshLevelEnds, nLevelLines) : m.meshLevelEnds,
            [](Int32 v) { return json(v); });
    PutPart(memo, "bezierDirs", m.bezierDirs,
            [](const API_SplineDir& d) { return json::array({D(d.lenPrev), D(d.lenNext), D(d.dirAng)}); });
    if (m.textContent)
        memo["textContent"] = Hex(m.textContent->data(), m.textContent->size());
    PutPart(memo, "textLineStarts", m.textLineStarts, [](Int16 v) { return json(v); });
    PutPart(memo, "paragraphs", m.paragraphs,
            [](const API_ParagraphType& p) { return json::array({p.from, p.range, p.just}); });
    if (m.params) {
        json list = json::array();
        for (const StoredParam& p : *m.params) {
            // The record is written as its raw bytes, so a file can be read only where
            // API_AddParType has the same size. MemoFromJson takes the name from those bytes and
            // does not look at "name", which just makes the file readable; editing it there has no
            // effect.
            json rec = {{"name", std::string(p.rec.name, strnlen(p.rec.name, API_NameLen))},
                        {"record", Hex(&p.rec, sizeof p.rec)}};
            if (p.array)
                rec["array"] = Hex(p.array->data(), p.array->size());
            if (p.paramHandle)
                rec["paramHandle"] = Hex(p.paramHandle->data(), p.paramHandle->size());
            list.push_back(std::move(rec));
        }
        memo["params"] = std::move(list);
    }
    return memo;
}

// The inverse of MemoToJson: each missing key leaves its part unset. It checks the form of the
// lists and their values but not how the lists fit the element's counts, which ElementFromJson
// does once the memo is in place.
StoredMemo MemoFromJson(const json& memo)
{
    if (!memo.is_object())
        Fail("a memo is not an object");
    StoredMemo m;
    GetPart(memo, "coords", m.coords, [](const json& j) {
        Arr(j, 2, "a coordinate");
        return API_Coord{ReadD(j[0]), ReadD(j[1])};
    });
    GetPart(memo, "pends", m.pends, [](const json& j) { return ReadInt<Int32>(j, "a contour end"); });
    GetPart(memo, "parcs", m.parcs, [](const json& j) {
        Arr(j, 3, "an arc");
        return API_PolyArc{ReadInt<Int32>(j[0], "an arc"), ReadInt<Int32>(j[1], "an arc"), ReadD(j[2])};
    });
    GetPart(memo, "vertexIDs", m.vertexIDs, [](const json& j) { return ReadInt<UInt32>(j, "a vertex id"); });
    GetPart(memo, "edgeIDs", m.edgeIDs, [](const json& j) { return ReadInt<UInt32>(j, "an edge id"); });
    GetPart(memo, "contourIDs", m.contourIDs, [](const json& j) { return ReadInt<UInt32>(j, "a contour id"); });
    GetPart(memo, "edgeTrims", m.edgeTrims, [](const json& j) {
        Arr(j, 2, "an edge trim");
        API_EdgeTrim t{};
        t.sideType = ReadInt<Int32>(j[0], "an edge trim");
        t.sideAngle = ReadD(j[1]);
        return t;
    });
    GetPart(memo, "edgePens", m.edgePens, [](const json& j) {
        Arr(j, 2, "an edge pen");
        API_EdgePen p{};
        p.pen = ReadInt<Int16>(j[0], "an edge pen");
        p.flags = ReadInt<Int32>(j[1], "an edge pen");
        return p;
    });
    GetPart(memo, "meshPolyZ", m.meshPolyZ, [](const json& j) { return ReadD(j); });
    GetPart(memo, "meshLevelCoords", m.meshLevelCoords, [](const json& j) {
        Arr(j, 4, "a level point");
        API_MeshLevelCoord c{};
        c.c = {ReadD(j[0]), ReadD(j[1]), ReadD(j[2])};
        c.vertexID = ReadInt<Int32>(j[3], "a level point id");
        return c;
    });
    GetPart(memo, "meshLevelEnds", m.meshLevelEnds, [](const json& j) { return ReadInt<Int32>(j, "a level line end"); });
    GetPart(memo, "bezierDirs", m.bezierDirs, [](const json& j) {
        Arr(j, 3, "a spline direction");
        return API_SplineDir{ReadD(j[0]), ReadD(j[1]), ReadD(j[2])};
    });
    if (memo.contains("textContent"))
        m.textContent = Unhex(memo["textContent"], "a text");
    GetPart(memo, "textLineStarts", m.textLineStarts, [](const json& j) { return ReadInt<Int16>(j, "a line start"); });
    GetPart(memo, "paragraphs", m.paragraphs, [](const json& j) {
        Arr(j, 3, "a paragraph");
        API_ParagraphType p{};
        p.from = ReadInt<Int32>(j[0], "a paragraph");
        p.range = ReadInt<Int32>(j[1], "a paragraph");
        p.just = ReadInt<Int16>(j[2], "a paragraph");
        return p;
    });
    if (memo.contains("params")) {
        const json& list = memo["params"];
        if (!list.is_array())
            Fail("params is not a list");
        std::vector<StoredParam> params;
        for (const json& j : list) {
            if (!j.is_object() || !j.contains("record"))
                Fail("a parameter is malformed");
            StoredParam p;
            std::vector<char> rec = Unhex(j["record"], "a parameter record");
            // The copy below takes exactly one record, so a shorter or longer block has to be
            // refused first.
            if (rec.size() != sizeof(API_AddParType))
                Fail("a parameter record has the wrong size");
            std::memcpy(&p.rec, rec.data(), sizeof p.rec);
            // The saved bytes include addresses from the process that wrote the file. They mean
            // nothing here and are cleared; the data itself comes from the "array" and
            // "paramHandle" keys. For a parameter that is not an array, `value` is left as read.
            p.rec.paramHandle = nullptr;
            // Ends the name before it is checked, so that a name filling the whole field is
            // bounded for later readers too.
            p.rec.name[API_NameLen - 1] = 0;
            CheckName(p.rec.name, API_NameLen, "a parameter name");
            if (p.rec.typeMod == API_ParArray)
                p.rec.value.array = nullptr;
            if (j.contains("array")) {
                // The reading above cleared the array address only for array parameters, so an
                // array given with another kind is refused as inconsistent instead of being kept
                // beside its value.
                if (p.rec.typeMod != API_ParArray)
                    Fail("a scalar parameter carries an array");
                p.array = Unhex(j["array"], "a parameter array");
            }
            if (j.contains("paramHandle"))
                p.paramHandle = Unhex(j["paramHandle"], "a parameter value list");
            params.push_back(std::move(p));
        }
        m.params = std::move(params);
    }
    return m;
}

// The header and the per-type fields of an element record.
json RecordToJson(const API_Element& elem)
{
    // Shared by saved elements and by the tool defaults in DefaultsJson. A type without a table
    // entry is written as "unknown" rather than failing here.
    const TypeInfo* t = FindType(elem.header.typeID);
    json header = json::object();
    const auto* hb = reinterpret_cast<const unsigned char*>(&elem.header);
    for (const Field& f : HeaderFields())
        header[f.name] = FieldToJson(hb, f);
    json part = json::object();
    for (const Field& f : PartFields(elem.header.typeID))
        part[f.name] = FieldToJson(elem.PartBytes(), f);
    return {{"type", t ? t->name : "unknown"}, {"header", std::move(header)}, {"part", std::move(part)}};
}

// Memo, ID text and user data are written only when the element has them, and ElementFromJson
// takes a missing key as none. The header's fields and the part's are different: each one is
// written, and the reader requires each.
json ElementToJson(const ElemData& e)
{
    json record = RecordToJson(e.elem);
    json j = {{"guid", G(e.elem.header.guid)},
              {"type", std::move(record["type"])},
              {"database", {{"type", Int32(e.db.type)}, {"index", e.db.index}}},
              {"header", std::move(record["header"])},
              {"part", std::move(record["part"])}};
    if (e.memo)
        j["memo"] = MemoToJson(e.elem, *e.memo);
    if (!e.infoString.IsEmpty())
        j["infoString"] = e.infoString.ToUTF8();
    if (e.userData)
        j["userData"] = {{"version", e.userData->version},
                         {"sign", e.userData->sign},
                         {"flags", e.userData->flags},
                         {"data", Hex(e.userData->Bytes().data(), e.userData->Size())}};
    return j;
}

// The check is needed before the lookup: operator[] on a constant JSON object has undefined
// behaviour for a missing key. The result refers into `j` and is valid only as long as that tree.
const json& Member(const json& j, const char* name)
{
    if (!j.is_object() || !j.contains(name))
        Fail(std::string("missing ") + name);
    return j[name];
}

const json& List(const json& j, const char* name)
{
    const json& list = Member(j, name);
    if (!list.is_array())
        Fail(std::string(name) + " is not a list");
    return list;
}

// Builds an element in a fixed order. The type comes first, as it decides which part and which
// fields are read; the counts in the part come before the memo, which is checked against them. It
// does not look at other elements or at the windows, so it can run while the file is still being
// parsed.
ElemData ElementFromJson(const json& j)
{
    ElemData e;
    const json& type = Member(j, "type");
    const TypeInfo* t = type.is_string() ? FindType(type.get<std::string>()) : nullptr;
    if (!t)
        Fail("an element has an unknown type");
    e.elem.header.typeID = t->type;
    (void)e.elem.PartBytes();  // the type's whole part, zero until read
    e.elem.header.guid = ReadG(Member(j, "guid"));
    if (e.elem.header.guid == APINULLGuid)
        Fail("an element has the null GUID");
    const json& db = Member(j, "database");
    e.db.type = API_DatabaseTypeID(ReadInt<Int32>(Member(db, "type"), "a database type"));
    e.db.index = ReadInt<Int32>(Member(db, "index"), "a database index");
    const json& header = Member(j, "header");
    auto* hb = reinterpret_cast<unsigned char*>(&e.elem.header);
    for (const Field& f : HeaderFields())
        FieldFromJson(Member(header, f.name), hb, f);
    const json& part = Member(j, "part");
    for (const Field& f : PartFields(t->type))
        FieldFromJson(Member(part, f.name), e.elem.PartBytes(), f);
    if (j.contains("memo"))
        e.SetMemo(MemoFromJson(j["memo"]));
    // Runs for an element without a memo as well, after both the part and the memo have been read.
    if (GSErrCode err = CheckMemo(e.elem, e.Memo()))
        Fail("an element's memo does not match its counts (" + std::to_string(err) + ")");
    if (t->type == API_MeshID) {
        const StoredMemo& m = e.Memo();
        const API_MeshType& mesh = e.elem.mesh();
        // Only an equal size passes. A negative count cast to size_t becomes huge and matches no
        // list, so it is refused whenever the list is present.
        if ((m.meshLevelCoords && m.meshLevelCoords->size() != std::size_t(mesh.levelLines.nCoords)) ||
            (m.meshLevelEnds && m.meshLevelEnds->size() != std::size_t(mesh.levelLines.nSubLines)))
            Fail("a mesh holds more level points or lines than it counts");
    }
    if (j.contains("infoString"))
        e.infoString = GS::UniString::FromUTF8(ReadText(j["infoString"], "an element ID text"));
    if (j.contains("userData")) {
        const json& u = j["userData"];
        UserBlock b;
        b.version = ReadInt<Int32>(Member(u, "version"), "a user-data version");
        b.sign = ReadInt<UInt16>(Member(u, "sign"), "a platform sign");
        b.flags = ReadInt<UInt32>(Member(u, "flags"), "user-data flags");
        const std::vector<char> bytes = Unhex(Member(u, "data"), "user data");
        b.Assign(bytes.data(), bytes.size());
        e.userData = std::move(b);
    }
    return e;
}

// A GUID names one thing. Elements that share one are refused as they are read; here
// the windows, which the host finds by their GUIDs too, and the solid links.
void CheckSharedGuids(const Project& fresh)
{
    // Each pair of windows is compared once, the later against the earlier ones, so the fault
    // names the later window. The elements must be in `fresh` already, since window GUIDs are
    // looked up among them too.
    for (std::size_t i = 0; i < fresh.windows.size(); ++i) {
        const API_Guid& id = fresh.windows[i].unId;
        if (id == APINULLGuid)
            continue;  // found by its kind and index alone
        for (std::size_t k = 0; k < i; ++k)
            if (fresh.windows[k].unId == id)
                Fail("window " + std::to_string(i + 1) + ": its GUID is another window's too");
        if (fresh.elements.Contains(id))
            Fail("window " + std::to_string(i + 1) + ": its GUID is an element's too");
    }
    for (const auto& [key, rec] : fresh.links.map)
        if (key.target == key.op)
            Fail("a solid link has one element at both ends");
}

}  // namespace

namespace {
// The byte runs (place, length) of a record of one type that no kept field covers.
using Runs = std::vector<std::pair<std::size_t, std::size_t>>;

// Marks each byte that the file keeps, then gathers the gaps as runs in ascending order. In a
// record of 16 bytes with 0 to 3 and 8 to 15 kept, the one run would be (4, 4). Padding and fields
// missing from the tables fall into the gaps, so a field that must survive has to be listed there.
Runs UncoveredRuns(API_ElemTypeID type)
{
    // Serves only for its addresses: the distance of a member from `base` is its place in the
    // record.
    const API_Element probe{};
    const auto* base = reinterpret_cast<const unsigned char*>(&probe);
    std::vector<bool> kept(sizeof(API_Element), false);
    auto keep = [&](const void* at, std::size_t size) {
        const std::size_t from = std::size_t(static_cast<const unsigned char*>(at) - base);
        for (std::size_t k = 0; k < size; ++k)
            kept[from + k] = true;
    };
    // The type and the GUID are saved by ElementToJson under keys of their own, so they are marked
    // here by hand.
    keep(&probe.header.typeID, sizeof probe.header.typeID);
    keep(&probe.header.guid, sizeof probe.header.guid);
    const auto* header = reinterpret_cast<const unsigned char*>(&probe.header);
    for (const Field& f : HeaderFields())
        keep(header + f.offset, f.size);
    for (const Field& f : PartFields(type))
        keep(probe.PartBytes() + f.offset, f.size);
    Runs runs;
    for (std::size_t k = 0; k < kept.size();) {
        if (kept[k]) {
            ++k;
            continue;
        }
        const std::size_t from = k;
        while (k < kept.size() && !kept[k])
            ++k;
        runs.emplace_back(from, k - from);
    }
    return runs;
}

// What `make` gives for a type, made once per type: every element made passes here.
template <class T, T (*make)(API_ElemTypeID)>
const T& OncePerType(API_ElemTypeID type)
{
    // Each pair of T and `make` has its own table, filled on the first call and not changed
    // afterwards, so the references handed out stay valid.
    static const std::vector<T> known = [] {
        std::vector<T> all;
        for (Int32 t = 0; t <= API_LastElemType; ++t)
            all.push_back(make(API_ElemTypeID(t)));
        return all;
    }();
    if (type >= 0 && type <= API_LastElemType)
        return known[std::size_t(type)];
    // Types outside the known range get their entry when first asked for. An unordered_map does
    // not move its entries as it grows, so earlier references remain good.
    static std::unordered_map<Int32, T> others;
    auto it = others.find(Int32(type));
    if (it == others.end())
        it = others.emplace(Int32(type), make(type)).first;
    return it->second;
}

const Runs& RunsOf(API_ElemTypeID type) { return OncePerType<Runs, UncoveredRuns>(type); }
}  // namespace

// Clears what no file can hold: bytes beyond the type's record and between
// its fields, so that a saved and reopened element is the same to the byte.
void Normalise(API_Element& e)
{
    // The type is itself a kept byte, so clearing does not change which runs apply.
    auto* bytes = reinterpret_cast<unsigned char*>(&e);
    for (const auto& [at, size] : RunsOf(e.header.typeID))
        std::memset(bytes + at, 0, size);
}

namespace {
// Where a record is divided: runs are found for the whole API_Element, while a StoredElement is
// cleared in two blocks, header and part.
constexpr std::size_t kPartAt = sizeof(API_Elem_Head);
static_assert(offsetof(API_Element, partData) == kPartAt, "the part follows the header");

// The runs of one block as 8-byte words and the bytes each keeps (a byte mask, the same in any
// byte order), so that every element made is cleared by a few masks rather than a call for each
// run; long runs, and the bytes of a last word that would reach past the block, stay runs.
struct ClearWords {
    // A mask has all bits set in a kept byte and none in a cleared one, so one AND clears any mix
    // of bytes within a word.
    std::vector<std::pair<std::size_t, UInt64>> words;  // place of the word, bytes kept
    Runs runs;
};
// Splits ascending runs into masks and block clears. The run (4, 4) only zeroes bytes 4 to 7 in
// the mask of word 0. The run (4, 44) in a block of 48 has whole words from 8 to 48, 40 bytes and
// so a long run: those become one clear, and bytes 4 to 7 still go into the mask of word 0.
ClearWords WordsOf(const Runs& runs, std::size_t blockSize)
{
    constexpr std::size_t kLongRun = 32;
    ClearWords out;
    // In a block of 20 bytes this is 16: a word at 16 would reach to 24, so bytes 16 to 19 are
    // cleared as a run.
    const std::size_t whole = blockSize / 8 * 8;
    // Joins a piece to the run before it when they touch, so the tail bytes, which arrive one at a
    // time, end as a single run.
    auto clearRun = [&out](std::size_t at, std::size_t size) {
        if (!out.runs.empty() && out.runs.back().first + out.runs.back().second == at)
            out.runs.back().second += size;
        else
            out.runs.emplace_back(at, size);
    };
    for (const auto& [at, size] : runs) {
        // The whole words inside the run, cleared by one call when there are many.
        const std::size_t from = (at + 7) / 8 * 8, to = std::min((at + size) / 8 * 8, whole);
        const bool longRun = from < to && to - from >= kLongRun;
        if (longRun)
            clearRun(from, to - from);
        for (std::size_t k = at; k < at + size; ++k) {
            if (longRun && k >= from && k < to)
                continue;
            if (k >= whole) {
                clearRun(k, 1);
                continue;
            }
            const std::size_t word = k / 8 * 8;
            // Looking at the last word alone is enough because the runs ascend. Two short runs in
            // one word, such as (1, 1) and (5, 2), share one mask.
            if (out.words.empty() || out.words.back().first != word)
                out.words.emplace_back(word, ~UInt64(0));
            unsigned char keep[8];
            std::memcpy(keep, &out.words.back().second, 8);
            keep[k - word] = 0;
            std::memcpy(&out.words.back().second, keep, 8);
        }
    }
    return out;
}
// Each listed word lies wholly inside the block, so eight bytes can be read and written back. The
// copies through memcpy need no alignment of `block`. Clearing twice gives the same result as
// clearing once.
void Clear(unsigned char* block, const ClearWords& c)
{
    for (const auto& [at, keep] : c.words) {
        UInt64 w;
        std::memcpy(&w, block + at, 8);
        w &= keep;
        std::memcpy(block + at, &w, 8);
    }
    for (const auto& [at, size] : c.runs)
        std::memset(block + at, 0, size);
}

// The clearing plan of one type. Places count from the start of each block, so a plan for the part
// must not be used on a pointer to the whole record.
struct StoredClear {
    ClearWords head;
    ClearWords part;
};
StoredClear StoredClearFor(API_ElemTypeID type)
{
    // The runs of the header, and those of the part that lie inside the part kept, each from the
    // start of its own block.
    Runs head, part;
    // Suppose the header takes 64 bytes and the kept part ends at 96. The run (60, 50) then gives
    // (60, 4) in the header and (0, 32) in the part; its last 14 bytes lie past what is stored and
    // are dropped.
    const std::size_t partEnd = kPartAt + StoredPartSize(type);
    for (const auto& [at, size] : RunsOf(type)) {
        const std::size_t end = at + size;
        if (at < kPartAt)
            head.emplace_back(at, std::min(end, kPartAt) - at);
        const std::size_t from = std::max(at, kPartAt), to = std::min(end, partEnd);
        if (from < to)
            part.emplace_back(from - kPartAt, to - from);
    }
    return {WordsOf(head, kPartAt), WordsOf(part, partEnd - kPartAt)};
}

const StoredClear& StoredClearOf(API_ElemTypeID type) { return OncePerType<StoredClear, StoredClearFor>(type); }
}  // namespace

// Clears the same bytes as the overload for a full record, usually without building one. The plan
// for the part assumes exactly StoredPartSize bytes, so the size test must come before Clear
// touches the part.
void Normalise(StoredElement& e)
{
    if (e.PartSize() != StoredPartSize(e.header.typeID)) {
        // A record of another size is made the type's size by a whole copy.
        API_Element full = e.Full();
        Normalise(full);
        e = full;
        return;
    }
    // In place; what lies past the part is zero already.
    const StoredClear& clear = StoredClearOf(e.header.typeID);
    Clear(reinterpret_cast<unsigned char*>(&e.header), clear.head);
    Clear(e.PartBytes(), clear.part);
}

// The project without its elements, which WriteProject streams into it.
json ProjectRoot()
{
    // Collects all that is saved except the elements, for which it leaves an empty list.
    // ProjectFromJson requires most of these members, so a key renamed here must be renamed there.
    Project& p = GetProject();
    json windows = json::array();
    for (const Window& w : p.windows) {
        windows.push_back({{"type", Int32(w.type)},
                           {"index", w.index},
                           {"unId", G(w.unId)},
                           {"name", w.name.ToUTF8()},
                           {"zoom", json::array({D(w.zoom.xMin), D(w.zoom.yMin), D(w.zoom.xMax), D(w.zoom.yMax)})}});
        // Only the views that have one carry a reference id.
        if (!w.ref.IsEmpty())
            windows.back()["ref"] = w.ref.ToUTF8();
    }
    json stories = json::array();
    for (const Story& s : p.stories)
        stories.push_back({{"index", s.index}, {"level", D(s.level)}, {"name", s.name.ToUTF8()}});
    // Links in the order they were made.
    std::vector<std::pair<LinkKey, LinkRec>> links(p.links.map.begin(), p.links.map.end());
    // The order comes from the time and then the sub-time, since links made at one time differ
    // only in the second.
    std::sort(links.begin(), links.end(), [](const auto& a, const auto& b) {
        return std::make_pair(a.second.time, a.second.subTime) < std::make_pair(b.second.time, b.second.subTime);
    });
    json linkList = json::array();
    for (const auto& [key, rec] : links)
        linkList.push_back({{"target", G(key.target)},
                            {"operator", G(key.op)},
                            {"operation", UInt32(rec.operation)},
                            {"flags", rec.flags},
                            {"time", rec.time},
                            {"subTime", rec.subTime}});
    json modules = json::array();
    for (const auto& [name, block] : p.moduleData.map)
        modules.push_back({{"name", name},
                           {"version", block.version},
                           {"sign", block.sign},
                           {"data", Hex(block.bytes.data(), block.bytes.size())}});
    // "elements" has to be an empty list at this level: WriteProject searches the dumped text for
    // it and writes the elements between its brackets.
    json root = {{"format", kFormat},
                 {"version", kFormatVersion},
                 {"windows", std::move(windows)},
                 {"stories", std::move(stories)},
                 {"currentStory", p.actStory},
                 {"counters", {{"stamp", p.counters.c.stamp}, {"link", p.counters.c.link}}},
                 {"attributes", attr::ToJson()},
                 {"elements", json::array()},
                 {"links", std::move(linkList)},
                 {"moduleData", std::move(modules)}};
    // Only a project of the older host says so.
    if (p.older || !p.olderIds.empty()) {
        // The flag and the list are written together because the reader demands the list as soon
        // as it finds the flag. Identifiers are kept even with the flag down, so a converted
        // project that is saved again does not lose them.
        json ids = json::array();
        for (const auto& [number, guid] : p.olderIds)
            ids.push_back({{"number", number}, {"guid", G(guid)}});
        root["older"] = p.older;
        root["olderIds"] = std::move(ids);
    }
    return root;
}

// The project's text as the dump of the whole tree would give it (`root` from ProjectRoot,
// with any members the caller adds), one element's tree at a time: a project of many
// elements is never held as one tree. Throws json::type_error for a text that is not UTF-8
// unless `replace`.
void WriteProject(std::ostream& out, json root, int indent, bool replace)
{
    const auto handler = replace ? json::error_handler_t::replace : json::error_handler_t::strict;
    const std::string text = root.dump(indent, ' ', false, handler);
    // The tree is not needed once its text exists; it is freed before the elements are written.
    root = json();
    const std::string pad(std::size_t(indent), ' '), itemPad(2 * std::size_t(indent), ' ');
    // With an indent of 1 this is a line break, one space and the key. Keys deeper in the tree
    // have more spaces after the break, so they do not match. This needs a positive indent: at 0
    // all levels would look alike.
    const std::string key = "\n" + pad + "\"elements\": [";
    const std::size_t at = text.find(key + "]");
    assert(at != std::string::npos && "the root's elements are an empty list at its first level");
    // Writes up to and including the opening bracket; the closing one comes with the rest of the
    // text at the end.
    out.write(text.data(), std::streamsize(at + key.size()));
    bool first = true;
    std::string indented;
    // Each element is dumped as if it stood alone and then moved in by two levels. The comma goes
    // before each element but the first, so none is left after the last. In strict mode a bad text
    // throws here, after part of the output is written, so the caller has to discard what it has.
    GetProject().elements.ForEach([&](const ElemPtr& e) {
        // A raw line break is only ever the dump's own: inside texts they are escaped.
        const std::string item = ElementToJson(*e).dump(indent, ' ', false, handler);
        indented.assign(first ? "\n" : ",\n");
        indented += itemPad;
        for (char c : item) {
            indented += c;
            if (c == '\n')
                indented += itemPad;
        }
        out.write(indented.data(), std::streamsize(indented.size()));
        first = false;
    });
    // Without elements nothing is added and the list stays [] as the root's dump wrote it.
    if (!first)
        out << "\n" << pad;
    out.write(text.data() + at + key.size(), std::streamsize(text.size() - at - key.size()));
}

// The elements of a project file, each read from its own tree as the parser finishes it and
// the tree then dropped, so that the file's elements are never one tree; an element that
// cannot be read keeps its fault, which the reading of the project reports in its turn.
class StreamedElements {
public:
    // Holds either the element or the reason it could not be read. Take moves the element out, so
    // an entry serves once.
    struct Read {
        std::shared_ptr<ElemData> element;
        std::string fault;
        bool badFile = false;  // the fault is the file's (else an exception of the reading)
    };
    // In the file's order, with an entry for each unreadable one too, so that an index here is the
    // element's place in the list.
    std::vector<Read> read;

    // The returned function keeps `this`, so the object must outlive the parse. Depth 1 is a
    // member of the root and depth 2 an entry inside that member. Returning false makes the parser
    // drop the finished value, which is why the list in the tree ends up empty.
    json::parser_callback_t Callback()
    {
        return [this](int depth, json::parse_event_t event, json& parsed) {
            using Event = json::parse_event_t;
            if (depth == 1 && event == Event::key) {
                inElements = parsed == "elements";
                if (inElements)
                    read.clear();  // a later list of the same name replaces the earlier one
                // Cleared at each key of the root. If "elements" is an object, its members also
                // come at depth 2, and without this flag they would be taken for elements.
                isList = false;
                return true;
            }
            if (depth == 1 && event == Event::array_start && inElements)
                isList = true;
            // Waits for the end of an entry, when its tree is complete. Plain values and arrays
            // are taken as well: for [5, {...}] the 5 becomes a fault of element 1, and the object
            // is still counted as element 2.
            if (depth != 2 || !inElements || !isList ||
                !(event == Event::object_end || event == Event::array_end || event == Event::value))
                return true;
            Read r;
            try {
                r.element = std::make_shared<ElemData>(ElementFromJson(parsed));
            } catch (const BadFile& bad) {
                r.fault = bad.what;
                r.badFile = true;
            } catch (const std::exception& ex) {
                r.fault = ex.what();
            }
            // Reached after a fault too, which lets the parser go on to the rest of the file.
            read.push_back(std::move(r));
            return false;
        };
    }

private:
    bool inElements = false;
    bool isList = false;
};

// The element read at `i`, or its fault raised as the reading of its tree raised it.
std::shared_ptr<ElemData> Take(StreamedElements::Read& r)
{
    // The two kinds of fault are raised differently: Fail's gets the element's number from Within,
    // the other passes through with its own text.
    if (!r.element) {
        if (r.badFile)
            Fail(r.fault);
        throw std::runtime_error(r.fault);
    }
    return std::move(r.element);
}

// Reads a whole project into `fresh` (a project not yet in use) and finds its
// attribute list (in `root`, not copied: a copy would recurse as deep as the
// file nests); false with the reason on the first fault. The elements come read from
// `streamed`, in the file's order; `root` holds their list emptied.
bool ProjectFromJson(const json& root, StreamedElements& streamed, Project& fresh, const json*& attributes,
                     std::string& error)
{
    // The order of the sections matters: elements are checked against the windows, and links and
    // older identifiers against the elements. After a fault `fresh` is left partly filled, so the
    // caller has to throw it away.
    try {
        if (Member(root, "format") != kFormat)
            Fail("not a project file");
        if (ReadInt<Int32>(Member(root, "version"), "the version") != kFormatVersion)
            Fail("a project file of another version");
        fresh.windows.clear();
        for (const json& w : List(root, "windows")) {
            Window win;
            win.type = API_WindowTypeID(ReadInt<Int32>(Member(w, "type"), "a window type"));
            win.index = ReadInt<Int32>(Member(w, "index"), "a window index");
            win.unId = ReadG(Member(w, "unId"));
            win.name = GS::UniString::FromUTF8(ReadText(Member(w, "name"), "a window name"));
            const json& z = Arr(Member(w, "zoom"), 4, "a zoom box");
            win.zoom = {ReadD(z[0]), ReadD(z[1]), ReadD(z[2]), ReadD(z[3])};
            if (w.contains("ref"))
                win.ref = GS::UniString::FromUTF8(ReadText(Member(w, "ref"), "a window reference id"));
            // Elements name their window by kind and index, so a second window with the same pair
            // would make that ambiguous.
            for (const Window& other : fresh.windows)
                if (other.type == win.type && other.index == win.index)
                    Fail("two windows of the same kind and index");
            fresh.windows.push_back(std::move(win));
        }
        // These two are expected at fixed places in the list, not just somewhere in it.
        if (fresh.windows.size() < 2 || fresh.windows[0].type != APIWind_FloorPlanID ||
            fresh.windows[1].type != APIWind_3DModelID)
            Fail("the floor plan and the 3D window are missing");
        fresh.stories.clear();
        for (const json& s : List(root, "stories"))
            fresh.stories.push_back({ReadInt<Int16>(Member(s, "index"), "a story index"), ReadD(Member(s, "level")),
                                     GS::UniString::FromUTF8(ReadText(Member(s, "name"), "a story name"))});
        fresh.actStory = ReadInt<Int16>(Member(root, "currentStory"), "the current story");
        const json& counters = Member(root, "counters");
        fresh.counters.c.stamp = ReadInt<UInt32>(Member(counters, "stamp"), "the stamp counter");
        fresh.counters.c.link = ReadInt<UInt32>(Member(counters, "link"), "the link counter");

        fresh.elements = Elements();
        // The file's order is the element order; slots are numbered afresh.
        (void)List(root, "elements");
        // The list in `root` is checked above only for being there and being a list; its entries
        // were taken out during the parse.
        for (std::size_t i = 0; i < streamed.read.size(); ++i)
            Within("element", i, [&] {
                auto e = Take(streamed.read[i]);
                bool knownDb = false;
                for (const Window& w : fresh.windows)
                    knownDb = knownDb || (w.type == e->db.type && w.index == e->db.index);
                // An element may lie in any listed window but the 3D one.
                if (!knownDb || e->db.type == APIWind_3DModelID)
                    Fail("it lies in no database of the project");
                if (fresh.elements.Contains(e->elem.header.guid))
                    Fail("its GUID is another element's too");
                // Copied before the move: the call may otherwise empty `e` before the GUID is read
                // from it.
                const API_Guid guid = e->elem.header.guid;
                fresh.elements.Put(guid, std::move(e));
            });
        fresh.links.map.clear();
        for (const json& l : List(root, "links")) {
            LinkKey key{ReadG(Member(l, "target")), ReadG(Member(l, "operator"))};
            // Both ends have to be loaded already, so the elements are read before the links.
            if (!fresh.elements.Contains(key.target) || !fresh.elements.Contains(key.op))
                Fail("a solid link names a missing element");
            LinkRec rec;
            rec.operation = API_SolidOperationID(ReadInt<UInt32>(Member(l, "operation"), "a link operation"));
            rec.flags = ReadInt<UInt32>(Member(l, "flags"), "link flags");
            rec.time = ReadInt<UInt32>(Member(l, "time"), "a link time");
            rec.subTime = ReadInt<UInt32>(Member(l, "subTime"), "a link time");
            // emplace leaves an existing entry alone and reports it, so the same target and
            // operator given twice is a fault rather than a silent overwrite.
            if (!fresh.links.map.emplace(key, rec).second)
                Fail("a solid link is given twice");
        }
        fresh.moduleData.map.clear();
        for (const json& m : List(root, "moduleData")) {
            std::string name = ReadText(Member(m, "name"), "a module data name");
            ModuleBlock b;
            b.version = ReadInt<Int32>(Member(m, "version"), "a module data version");
            b.sign = ReadInt<UInt16>(Member(m, "sign"), "a platform sign");
            b.bytes = Unhex(Member(m, "data"), "module data");
            if (!fresh.moduleData.map.emplace(std::move(name), std::move(b)).second)
                Fail("two module data blocks share a name");
        }
        fresh.older = false;
        fresh.olderIds.clear();
        // A file without the flag is taken as a current project, and an "olderIds" list in it is
        // not read.
        if (root.contains("older")) {
            const json& flag = Member(root, "older");
            if (!flag.is_boolean())
                Fail("the older-project flag is no boolean");
            fresh.older = flag.get<bool>();
            for (const json& id : List(root, "olderIds")) {
                const UInt32 number = ReadInt<UInt32>(Member(id, "number"), "an older identifier");
                const API_Guid guid = ReadG(Member(id, "guid"));
                if (!fresh.elements.Contains(guid))
                    Fail("an older identifier names a missing element");
                if (!fresh.olderIds.emplace(number, guid).second)
                    Fail("an older identifier is given twice");
            }
        }
        CheckSharedGuids(fresh);
        // Points into `root`, which must stay alive and unchanged until attr::FromJson has used
        // it.
        attributes = &Member(root, "attributes");
        // The attribute table reads the rest of each record.
        if (attributes->is_array())
            for (std::size_t i = 0; i < attributes->size(); ++i)
                Within("attribute", i, [&] {
                    const json& a = (*attributes)[i];
                    if (!a.is_object() || !a.contains("record"))
                        return;
                    // Here only the name is checked. An entry without a record, or with one of
                    // another size, passes this loop.
                    const std::vector<char> rec = Unhex(a["record"], "an attribute record");
                    // as the table keeps it: its last byte becomes the terminator
                    if (rec.size() == sizeof(API_Attribute))
                        CheckName(rec.data() + offsetof(API_Attr_Head, name), API_AttrNameLen - 1, "a name");
                });
    } catch (const BadFile& bad) {
        error = bad.what;
        return false;
    } catch (const std::exception& ex) {
        error = ex.what();
        return false;
    }
    return true;
}

}  // namespace kvhost::db

namespace kvhost {

using namespace kvhost::db;

// A view of the project for tests and the runner's report: a text that is not
// UTF-8 (which SaveProject refuses) shows with replacement characters.
std::string ProjectJson()
{
    std::ostringstream out;
    WriteProject(out, ProjectRoot(), 1, true);
    return out.str();
}

bool WriteProjectJson(std::ostream& out, int indent, const nlohmann::json& extra)
{
    json root = ProjectRoot();
    for (const auto& [key, value] : extra.items()) {
        // Refused before anything is written, as it would replace the empty list that WriteProject
        // fills. Other names that the root already has are overwritten by the caller's value.
        if (key == "elements")
            return false;  // the project's own list
        root[key] = value;
    }
    WriteProject(out, std::move(root), indent, true);
    return bool(out);
}

std::string DefaultsJson()
{
    json list = json::array();
    // The second half of each key is written as "variation". These records carry no GUID and no
    // database, so ElementFromJson could not read them back.
    for (const auto& [key, rec] : GetProject().defaults) {
        json j = RecordToJson(rec.elem);
        j["variation"] = key.second;
        if (!rec.memo.Empty())
            j["memo"] = MemoToJson(rec.elem, rec.memo);
        list.push_back(std::move(j));
    }
    return list.dump(1);
}

namespace {

// A relative path counts from the session's root folder, not from the process's working directory.
std::filesystem::path InSession(const std::string& path)
{
    std::filesystem::path p(path);
    return p.is_absolute() ? p : CurrentSession().Root() / p;
}

}  // namespace

GSErrCode SaveProject(const std::string& path)
{
    if (auto f = InjectedFailure("SaveProject"))
        return *f;
    // Sent before the text is built, so what the handlers store now is still saved.
    SendProjectEvent(APINotify_PreSave);
    const std::filesystem::path target = InSession(path);
    // Lies beside the target, so the rename stays within one folder and the old file remains whole
    // until the new one is complete.
    const std::filesystem::path temp = target.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        try {
            WriteProject(out, ProjectRoot(), 1, false);
        } catch (const json::type_error& ex) {
            // A name the add-on gave in another encoding: no file could hold it.
            out.close();
            // A failed removal is ignored; the caller gets the original error.
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            Record("SaveProject", std::string("refused: a text is not UTF-8 (") + ex.what() + ")");
            return APIERR_BADNAME;
        }
        out << "\n";
        // Closing flushes the last bytes, so a full disk may show only here; the stream is
        // therefore tested after it.
        out.close();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return ErrIOGeneral;
        }
    }
    std::error_code ec;
    // Replaces a file already at the target.
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return ErrIOGeneral;
    }
    // The project takes its new path only once the file is in place; after a failure it keeps the
    // old one.
    Project& p = GetProject();
    p.untitled = false;
    p.projectPath = target.generic_string();
    Record("SaveProject", p.projectPath);
    SendProjectEvent(APINotify_Save);
    return NoError;
}

GSErrCode OpenProject(const std::string& path, std::string* error)
{
    if (auto f = InjectedFailure("OpenProject"))
        return *f;
    const std::filesystem::path file = InSession(path);
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec)
        return ErrIOFileNotFound;
    // Tested before the text is allocated, since the size comes straight from the file.
    if (size > kMaxProjectBytes) {
        if (error)
            *error = "the project file is too large";
        return APIERR_BADPROJECTFILE;
    }
    std::ifstream in(file, std::ios::binary);
    std::string text(std::size_t(size), '\0');
    in.read(text.data(), std::streamsize(text.size()));
    // The file is read in binary mode, so the count must equal its size; a file that shrank in
    // between is an error.
    if (!in || in.gcount() != std::streamsize(text.size()))
        return ErrIOGeneral;
    return OpenProjectText(text, file, error);
}

GSErrCode OpenProjectText(std::string_view text, const std::filesystem::path& file, std::string* error)
{
    std::string why;
    // Filled apart from the open project, whose elements and windows stay untouched if the file is
    // refused.
    auto fresh = std::make_unique<Project>();
    json root;
    StreamedElements streamed;
    const json* attributes = nullptr;
    // One reason at most comes out of this chain. Parsing runs with exceptions off, so broken text
    // gives a discarded value instead of a throw.
    if (text.size() > kMaxProjectBytes)
        why = "the project file is too large";
    else if (root = json::parse(text, streamed.Callback(), false); root.is_discarded())
        why = "the project file is not JSON";
    else
        ProjectFromJson(root, streamed, *fresh, attributes, why);
    // Comes last because `attributes` is set only near the end of a successful ProjectFromJson;
    // with a reason already given it may still be null.
    if (why.empty())
        attr::FromJson(*attributes, why);
    if (!why.empty()) {
        if (error)
            *error = why;
        Record("OpenProject", "refused: " + why);
        return APIERR_BADPROJECTFILE;
    }
    // The file is good: the project in front closes before the other replaces it.
    SendProjectEvent(APINotify_Close);
    Project& p = GetProject();
    // Handlers and defaults belong to the running host, not to the file.
    fresh->handlers = p.handlers;
    fresh->defaults = std::move(p.defaults);
    fresh->toolbox = p.toolbox;
    fresh->untitled = false;
    fresh->projectPath = file.generic_string();
    // The undo and redo steps belong to the project being closed, so they go before its elements
    // are replaced.
    auto& h = undo::GetHistory();
    h.undo.clear();
    h.redo.clear();
    // The members are moved into the existing Project one by one, so references to the object
    // GetProject returns stay valid.
    p.elements = std::move(fresh->elements);
    p.links = std::move(fresh->links);
    p.moduleData = std::move(fresh->moduleData);
    p.counters.c = fresh->counters.c;
    p.windows = std::move(fresh->windows);
    // Both start on the floor plan, which the reader has made sure is there.
    p.front = p.current = {APIWind_FloorPlanID, 0};
    p.stories = std::move(fresh->stories);
    p.actStory = fresh->actStory;
    p.selection.Clear();
    p.marquee.clear();
    ClearTracker();
    p.untitled = false;
    p.projectPath = fresh->projectPath;
    p.olderIds = std::move(fresh->olderIds);
    // The flag goes down, yet the identifiers stay for ACAPI_Element_UnIdToGuid. A later plain
    // save writes "older" as false with the list, so reopening that file keeps the identifiers but
    // asks for no conversion.
    p.older = false;
    // Reads the open project, so it has to follow the moves above and come before the events,
    // whose handlers may create elements.
    HoldProjectGuids();
    Record("OpenProject", p.projectPath);
    // An older project: the add-ons convert their identifiers first, on the floor plan.
    if (fresh->older)
        SendProjectEvent(APINotify_ConvertUnId);
    SendProjectEvent(APINotify_Open);
    return NoError;
}

}  // namespace kvhost
