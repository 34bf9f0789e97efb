// The SOSI reader's host-free part: rows decoded by the file's character set, the
// header, the objects and their object types, and the coordinates of each object.
#include "SOSIFile.h"

#include "ImportGrid.h"
#include "ImportLines.h"
#include "QM_BuildVariant.h"

#include "KvInput/LineReader.h"
#include "KvInput/Utf8.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

// Turns the bytes of a SOSI file into objects with coordinates, in two passes. ReadBytes decodes
// the rows, and ExtractData then records each object as a range of rows with an object type.
// ImportData goes back to those ranges for the object types chosen for import, builds the objects,
// puts together the rings of the areas and adds the file's origin. The row parsers share the
// cursor row: the Is... parsers leave it in place when a row is not theirs, while GetCoo moves on
// in every case. The settings of the object types are held by the reader and by a global list, and
// GlobalsToLocal and LocalToGlobals copy them between the two.
std::vector<SOSIOType> gSOSIOTypes;
SOSIObjDefaults gSOSIObjDefaults;
QM_Long gNArcDiv = 36;
double gRlim = 1.0;
QM_Long gNArcDivR = 12;

// Restores the same values the definitions above start with, so a changed default has to be
// changed in both places.
void SOSIResetGlobals()
{
    gSOSIOTypes.clear();
    gSOSIObjDefaults.Reset();
    gNArcDiv = 36;
    gRlim = 1.0;
    gNArcDivR = 12;
}

namespace {

using Tokens = std::vector<std::string_view>;

// Splits at blanks, empty tokens dropped.
void Split(std::string const& row, Tokens& tokens)
{
    // The tokens are views into row, not copies: they are valid only while the caller's string
    // lives and is not changed. Only the space separates; a tab stays part of its token.
    tokens.clear();
    std::size_t i = 0;
    const std::size_t n = row.size();
    while (i < n) {
        while (i < n && row[i] == ' ')
            ++i;
        const std::size_t b = i;
        while (i < n && row[i] != ' ')
            ++i;
        if (i > b)
            tokens.push_back(std::string_view(row).substr(b, i - b));
    }
}

// substr clamps to the length of s, so a text shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool EndsWith(std::string_view s, std::string_view suffix)
{
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Counts characters by leaving out the UTF-8 continuation bytes (binary 10xxxxxx): "..NØ" has five
// bytes but counts as four.
std::size_t CharCount(std::string_view s)
{
    std::size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// Keywords by the ending of an object row's first token, tested in this order.
struct KindEnding {
    char const* ending;
    short kind;
};
// No ending here is the ending of another (.BUEP does not end in BUE), so a keyword matches one
// entry at most. A new entry that ends like an existing one would make the order matter.
constexpr KindEnding kKindEndings[] = {
    {"PUNKT", SOSI_Punkt}, {"SVERM", SOSI_Sverm},     {"LINJE", SOSI_Linje},   {"KURVE", SOSI_Kurve},
    {"BUE", SOSI_Bue},     {"BUEP", SOSI_Buep},       {"SIRKEL", SOSI_Sirkel}, {"SIRKELP", SOSI_Sirkelp},
    {"BEZIER", SOSI_Bezier}, {"TEKST", SOSI_Tekst},   {"FLATE", SOSI_Flate},
};

// One leading dot marks an object: ".KURVE" passes, "..OBJTYPE" and ".HODE" do not. ".SLUTT"
// passes too, which is why ExtractData tests for it before it calls IsPrim.
bool IsObjectRow(std::string_view first)
{
    return first.size() > 1 && first[0] == '.' && first[1] != '.' && first != ".HODE";
}

// Without a ..TEGNSETT the macOS build has always turned these bytes of code page 865 and
// ISO 8859-1 into the Norwegian letters before taking the row as UTF-8.
void MacFixedBytes(std::string_view raw, std::string& out)
{
    std::string mapped;
    mapped.reserve(raw.size() + 8);
    // The bytes are taken as unsigned so that values from 0x80 up can match the case labels.
    for (unsigned char b : raw) {
        switch (b) {
        case 0x86: case 0xE5: mapped += "\xC3\xA5"; break;  // å
        case 0x8F: case 0xC5: mapped += "\xC3\x85"; break;  // Å
        case 0x91: mapped += "\xC3\xA6"; break;             // æ
        case 0x92: mapped += "\xC3\x86"; break;             // Æ
        case 0x9B: case 0xF8: mapped += "\xC3\xB8"; break;  // ø
        case 0x9D: case 0xD8: mapped += "\xC3\x98"; break;  // Ø
        default: mapped += char(b); break;
        }
    }
    // What is then no UTF-8 is taken one character a byte, as ISO 8859-1.
    std::size_t i = 0;
    // Each round copies the valid run from i on, then converts the one byte that stopped it. A
    // lone 0xE9 comes out as é, and the step past it keeps the loop moving.
    while (i < mapped.size()) {
        const std::size_t good = kvinput::FirstInvalidUtf8(mapped.data() + i, mapped.size() - i);
        out.append(mapped, i, good);
        i += good;
        if (i < mapped.size()) {
            (void)kvinput::AppendUtf8(kvinput::CodePage::Latin1, std::string_view(mapped).substr(i, 1), out);
            ++i;
        }
    }
}

}  // namespace

// The names are compared exactly, case included. For an unknown name page is left as the caller
// set it.
bool SOSICodePageByName(std::string const& name, kvinput::CodePage& page)
{
    struct Named {
        char const* name;
        kvinput::CodePage page;
    };
    static constexpr Named kNames[] = {
        {"UTF-8", kvinput::CodePage::Utf8},          {"ISO8859-1", kvinput::CodePage::Latin1},
        {"ISO8859-10", kvinput::CodePage::Latin6},   {"DOSN8", kvinput::CodePage::Dos865},
        {"ANSI", kvinput::CodePage::Windows1252},
    };
    for (auto const& n : kNames)
        if (name == n.name) {
            page = n.page;
            return true;
        }
    return false;
}

bool SOSIData::IsClosed() const
{
    // A closed line repeats its first point at the end, so even a triangle needs four coordinates.
    if (coords.size() <= 3)
        return false;
    auto const& a = coords.front();
    auto const& b = coords.back();
    return std::fabs(a.x - b.x) < kSOSISame && std::fabs(a.y - b.y) < kSOSISame && std::fabs(a.z - b.z) < kSOSISame;
}

bool SOSIOType::SortByOType(SOSIOType* a, SOSIOType* b, void*) { return SOSICompare(a->name, b->name) < 0; }

SOSIFileCls::SOSIFileCls() { Reset(); }

SOSIFileCls::~SOSIFileCls() { Reset(); }

void SOSIFileCls::Reset()
{
    // The file kind is carried across the base class's reset, so a reader that is reset stays a
    // reader of the same kind.
    const short fileKind = kind;
    BaseFileCls::Reset();
    kind = fileKind;
    distance = 0;
    files.clear();
    objects.clear();
    texts.clear();
    refs.clear();
    coords.clear();
    layers.clear();
    objTypes.clear();
    worksheets.clear();
    importKind = -1;
    objectPart = -1;
    locatorPart = -1;
    row = lastRow = 0;
    levelCurves = 0;
    showAllTypes = false;
    skipHeights = true;
    altitudeFilter = false;
    equidistance = 0;
    // The extent starts inverted, the minimum large and the maximum its negative, so the first
    // value folded in replaces both.
    levelMin = {kImportEmptyMin, kImportEmptyMin, kImportEmptyMin};
    levelMax = {-kImportEmptyMin, -kImportEmptyMin, -kImportEmptyMin};
    firstAltitude = finalAltitude = 0;
    constraintLineType = constraintPen = constraintLayer = 0;
    filterDistance = 0.1;
    group = false;
    height = radius = 0;
    objType = QM_String();
    keyword.clear();
    id.clear();
    primKind = SOSI_Other;
    defaultPen = defaultLineType = currentLayer = currentPen = currentLineType = 1;
    constraintFlag = failed = created = false;
    object_ = API_Element{};
    newWorksheet = true;
    addToWorksheet = false;
}

bool SOSIFileCls::ReadNumber(std::string const& token, double& value) const
{
    // The reading of numbers gives the largest double for a text without one.
    const double v = QM_String::ToDouble(token.c_str());
    // On refusal value is left untouched, so whatever the caller had there stays. The limit also
    // refuses numbers as large as the start value of the empty extent.
    if (!std::isfinite(v) || std::fabs(v) >= kImportEmptyMin)
        return false;
    value = v;
    return true;
}

// Returns 0 for a file that was taken, 8 when its rows cannot be split or decoded, and otherwise
// the code of ExtractData. On failure why holds the reason.
short SOSIFileCls::ReadBytes(std::string const& bytes, SOSIFileData& data, kvinput::Failure& why)
{
    data.rows.clear();
    data.lines.clear();
    data.prims.clear();
    std::vector<std::string_view> raw;
    // Many editors and data sets begin a UTF-8 file with a byte-order mark.
    std::string_view body(bytes);
    const bool bom = body.substr(0, 3) == "\xEF\xBB\xBF";
    if (bom)
        body.remove_prefix(3);
    kvinput::WholeLines lines(body, {kSOSIMaxRowBytes, kSOSIMaxRows}, kvinput::Encoding::Bytes);
    std::string_view line;
    while (lines.Next(line))
        raw.push_back(line);
    if (!lines.Ok()) {
        why = lines.Why();
        return 8;
    }
    // The character set is named in the header, before the first object row.
    bool named = false;
    kvinput::CodePage page = kvinput::CodePage::Utf8;
    for (auto r : raw) {
        // The keywords looked for here are plain ASCII, so they can be found in the raw bytes
        // while the character set is still unknown.
        const std::string trimmed(TrimBlanks(r));
        Tokens tokens;
        Split(trimmed, tokens);
        if (tokens.empty())
            continue;
        if (IsObjectRow(tokens[0]))
            break;
        if (tokens[0] == "..TEGNSETT" && tokens.size() >= 2) {
            // A name that is not in the table leaves named false, and the file is then decoded as
            // if it had no ..TEGNSETT, unless a byte-order mark settles it.
            named = SOSICodePageByName(std::string(tokens[1]), page);
            break;
        }
    }
    // The mark decides only where the header gave no known name. A single-byte set named in a
    // marked file is left to the test that follows.
    if (!named && bom) {
        named = true;
        page = kvinput::CodePage::Utf8;
    }
    // A single-byte set named where the bytes are UTF-8 with letters beyond ASCII: the file
    // was re-saved as UTF-8 without its header being changed.
    if (named && page != kvinput::CodePage::Utf8 &&
        kvinput::FirstInvalidUtf8(body.data(), body.size()) == body.size() &&
        std::any_of(body.begin(), body.end(), [](char c) { return (unsigned char)c >= 0x80; }))
        page = kvinput::CodePage::Utf8;
    std::string decoded;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        decoded.clear();
        // Only a named character set can refuse a row. Without one the row is decoded by the
        // platform's fallback, which accepts whatever bytes come.
        if (named) {
            if (!kvinput::AppendUtf8(page, raw[i], decoded)) {
                why.message = "the row is not UTF-8 as its ..TEGNSETT says";
                why.line = i + 1;
                // No half-decoded file is left behind for a caller to work on.
                data.rows.clear();
                return 8;
            }
        } else if (kv::kWindowsVariant) {
            (void)kvinput::AppendUtf8(kvinput::CodePage::Windows1252, raw[i], decoded);
        } else {
            MacFixedBytes(raw[i], decoded);
        }
        const std::string_view t = TrimBlanks(decoded);
        // Rows that are too short are dropped, so an index into rows is not a row number of the
        // file. lines is filled in step with rows and keeps the number counted from 1: if one row
        // was dropped before it, rows[3] has lines[3] = 5.
        if (ImportLongEnough(t)) {
            data.rows.emplace_back(t);
            data.lines.push_back(i + 1);
        }
    }
    // A refused file leaves no object type behind.
    const std::size_t typesBefore = objTypes.size();
    // ExtractData sorts objTypes only once nothing can fail any more. After a refusal the new
    // types are therefore still at the end, and cutting back to typesBefore removes just those and
    // keeps the types of files read earlier.
    const short code = ExtractData(data, why);
    if (code != 0)
        objTypes.erase(objTypes.begin() + std::ptrdiff_t(typesBefore), objTypes.end());
    return code;
}

bool SOSIFileCls::PrimRow(SOSIFileData const& data, long index) const
{
    std::string const& r = data.rows[std::size_t(index)];
    // A row without a blank gives npos, and substr then takes the whole row as its first word.
    const std::size_t end = r.find(' ');
    return IsObjectRow(std::string_view(r).substr(0, end));
}

// Walks the rows once. The header block is read in full; of each object only its range of rows,
// id, kind and object type are recorded, and its coordinates wait for GetPrimData. Every refusal
// returns 34 and leaves no primitives.
short SOSIFileCls::ExtractData(SOSIFileData& data, kvinput::Failure& why)
{
    const long rowCount = long(data.rows.size());
    if (progress)
        progress->Phase(ImportPhaseTitle(167, std::uint64_t(rowCount)), int(std::min<long>(rowCount, INT32_MAX)));
    data.prims.clear();
    row = 0;
    inHeader_ = true;
    Tokens tokens;
    // The line reported is that of the current row, so row has to stand on the offending row when
    // this is called. For faults of the file as a whole it is set to 0 first.
    auto refuse = [&](std::string what) {
        why.message = std::move(what);
        why.line = std::size_t(row) < data.lines.size() ? data.lines[std::size_t(row)] : 0;
        data.prims.clear();
        return short(34);
    };
    auto fail = [&](char const* what) { return refuse(std::string(what) + " is no number"); };
    bool header = false, unit = false;
    long end = rowCount;
    while (row < rowCount) {
        if (progress)
            progress->Step();
        // Compares the first word only, so text after the keyword does not matter. It must come
        // before IsPrim, which would take the row as an object.
        if (data.rows[std::size_t(row)].compare(0, data.rows[std::size_t(row)].find(' '), ".SLUTT") == 0) {
            // The end of the file's objects: it is no object, and nothing after it is read.
            end = row;
            break;
        }
        // inHeader_ stays true until an object row ends the header block, so only one .HODE is
        // read as a header. A later one is passed over like any unknown row.
        if (inHeader_ && IsHeader(data)) {
            header = true;
            bool origin = false, min = false, max = false;
            while (row < rowCount) {
                // The object row is left unread here: the outer loop meets it next and hands it to
                // IsPrim or to the .SLUTT test.
                if (PrimRow(data, row)) {
                    inHeader_ = false;
                    break;
                }
                Split(data.rows[std::size_t(row)], tokens);
                const std::string first(tokens.empty() ? std::string_view() : tokens[0]);
                // North first when the order after the keyword begins with N.
                auto pair = [&](char const* key, double& x, double& y, bool& seen) {
                    // Gives 0 when the row is not for this key or the key was already taken, -1
                    // when the key fits but a number cannot be read, and 1 when the pair was
                    // stored. The first row of each key wins.
                    if (seen || !StartsWith(first, key) || tokens.size() < 3)
                        return 0;
                    double a = 0, b = 0;
                    if (!ReadNumber(std::string(tokens[1]), a) || !ReadNumber(std::string(tokens[2]), b))
                        return -1;
                    const bool north = StartsWith(std::string_view(first).substr(std::strlen(key)), "N");
                    // For "...ORIGO-NØ 6600000 500000" the rest after the key begins with N, so a
                    // = 6600000 becomes y and b = 500000 becomes x.
                    x = north ? b : a;
                    y = north ? a : b;
                    seen = true;
                    return 1;
                };
                int took = pair("...ORIGO-", data.originX, data.originY, origin);
                if (took < 0)
                    return fail("the origin");
                if (took == 0 && !unit && first == "...ENHET" && tokens.size() >= 2) {
                    double u = 0;
                    // Written as !(u > 0) to refuse zero as well as negative units: a unit of zero
                    // would put all coordinates on one point.
                    if (!ReadNumber(std::string(tokens[1]), u) || !(u > 0))
                        return fail("the unit");
                    data.headerUnit = u;
                    unit = true;
                    took = 1;
                }
                if (took == 0 && (took = pair("...MIN-", data.minX, data.minY, min)) < 0)
                    return fail("the minimum");
                if (took == 0 && (took = pair("...MAX-", data.maxX, data.maxY, max)) < 0)
                    return fail("the maximum");
                // Rows of the header that none of the tests take are passed over, so unknown
                // header entries do no harm to the reading.
                ++row;
            }
            continue;
        }
        // IsPrim steps past a row it accepts. Any other row, such as one inside an object, is
        // skipped here, so the loop moves on in both cases.
        if (!IsPrim(data))
            ++row;
    }
    // Without its header's unit every coordinate would be read at the wrong scale.
    if (!header) {
        row = 0;
        return refuse("the file has no .HODE header: it is no SOSI file");
    }
    if (!unit) {
        row = 0;
        return refuse("the file's header has no ...ENHET: the unit of its coordinates is not known");
    }
    // The last object runs to the last row, or to the row before .SLUTT.
    if (!data.prims.empty())
        data.prims.back().lastRow = end - 1;
    std::stable_sort(objTypes.begin(), objTypes.end(),
                     [](SOSIOType const& a, SOSIOType const& b) { return SOSICompare(a.name, b.name) < 0; });
    return 0;
}

bool SOSIFileCls::IsHeader(SOSIFileData& data)
{
    std::string const& r = data.rows[std::size_t(row)];
    if (r.compare(0, r.find(' '), ".HODE") != 0)
        return false;
    ++row;
    return true;
}

// Takes the current row as the start of an object and closes the one before it. The last object of
// the file is closed by ExtractData, since no further object row follows it.
bool SOSIFileCls::IsPrim(SOSIFileData& data)
{
    Tokens tokens;
    Split(data.rows[std::size_t(row)], tokens);
    if (tokens.empty() || !IsObjectRow(tokens[0]))
        return false;
    keyword = std::string(tokens[0]);
    id.clear();
    // The colon is cut off so that the id matches the references of areas: ".KURVE 12: " gives 12,
    // and IsRef turns ":12" into 12 as well.
    if (tokens.size() >= 2) {
        std::string_view i = tokens[1];
        if (!i.empty() && i.back() == ':')
            i.remove_suffix(1);
        id = std::string(i);
    }
    // A keyword with none of the known endings is still recorded as an object, under SOSI_Other.
    primKind = SOSI_Other;
    for (auto const& k : kKindEndings)
        if (EndsWith(keyword, k.ending)) {
            primKind = k.kind;
            break;
        }
    // Has to run before the lookup: FindType and IsMeshObjType both work on the objType it sets. A
    // type met for the first time is added with the reader's settings for new types.
    ExtractObjType(data);
    if (!FindType(objType))
        objTypes.emplace_back(objType, newTypePen, newTypeLineType, IsMeshObjType());
    // The previous object ends on the row before this one. This must happen before AddPrim, after
    // which back() would be the new object.
    if (!data.prims.empty())
        data.prims.back().lastRow = row - 1;
    SOSIPrim prim;
    prim.keyword = keyword;
    prim.id = id;
    prim.kind = primKind;
    prim.objType = objType;
    prim.firstRow = row;
    data.AddPrim(prim);
    ++row;
    return true;
}

// Looks ahead without moving row. When the object has no ..OBJTYPE row with exactly one word after
// the keyword, objType keeps the value it had.
void SOSIFileCls::ExtractObjType(SOSIFileData& data)
{
    Tokens tokens;
    // Only the object's own rows: the search ends at the next object row.
    for (std::size_t i = std::size_t(row) + 1; i < data.rows.size(); ++i) {
        Split(data.rows[i], tokens);
        if (!tokens.empty() && IsObjectRow(tokens[0]))
            return;
        if (tokens.size() == 2 && tokens[0] == "..OBJTYPE") {
            objType = QM_String(std::string(tokens[1]).c_str(), QM_String::UTF8);
            return;
        }
    }
}

// The pointer goes into objTypes, so it is valid only until that list grows, shrinks or is sorted.
SOSIOType* SOSIFileCls::FindType(QM_String const& name)
{
    for (auto& t : objTypes)
        if (SOSICompare(t.name, name) == 0)
            return &t;
    return nullptr;
}

// Names with a Norwegian letter are matched by the parts before and after it, so the spelling of
// the letter does not matter: "H" and "ydekurve" accept "Høydekurve".
bool SOSIFileCls::IsMeshObjType() const
{
    auto starts = [&](char const* s) { return objType.StartsWith(QM_String(s, QM_String::UTF8)); };
    auto ends = [&](char const* s) { return objType.EndsWith(QM_String(s, QM_String::UTF8)); };
    auto is = [&](char const* s) { return SOSICompare(objType, QM_String(s, QM_String::UTF8)) == 0; };
    return (starts("H") && ends("ydekurve")) || (starts("Veggr") && ends("pen")) || is("VegkantFiktiv") ||
           (starts("VegkantAvkj") && ends("rsel")) || is("Vegdekkekant") || is("Vegrekkverk") ||
           is("TerrenglinjeVeg") || is("Forsenkningskurve") || is("Kystkontur") ||
           is("KystkonturTekniskeAnlegg") || (starts("Innsj") && ends("kant")) || is("Forsenkningspunkt") ||
           is("Toppunkt") || is("Gangveikant") || is("GangSykkelvegkant") || is("Terrenglinje") || is("ElvBekk");
}

// With advance false this only looks: objType is set but the row stays current for the next
// parser.
bool SOSIFileCls::IsObjType(SOSIFileData& data, bool advance)
{
    Tokens tokens;
    Split(data.rows[std::size_t(row)], tokens);
    if (tokens.size() < 2 || tokens[0] != "..OBJTYPE")
        return false;
    objType = QM_String(std::string(tokens[1]).c_str(), QM_String::UTF8);
    if (advance)
        ++row;
    return true;
}

bool SOSIFileCls::IsStreng(SOSIFileData& data)
{
    std::string const& r = data.rows[std::size_t(row)];
    Tokens tokens;
    Split(r, tokens);
    if (tokens.empty() || tokens[0] != "..STRENG")
        return false;
    std::string text;
    // The text is put together again from its tokens, so a run of blanks inside it becomes a
    // single one.
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        if (i > 1)
            text += ' ';
        text.append(tokens[i]);
    }
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // Each quote goes together with the blanks on its inner side. A text that is just one quote is
    // emptied here, and the test for the closing quote then finds nothing to remove.
    if (!text.empty() && text.front() == '"') {
        std::size_t b = 1;
        while (b < text.size() && blank(text[b]))
            ++b;
        text.erase(0, b);
    }
    if (!text.empty() && text.back() == '"') {
        std::size_t e = text.size() - 1;
        while (e > 0 && blank(text[e - 1]))
            --e;
        text.erase(e);
    }
    texts.push_back(text);
    ++row;
    return true;
}

// Collects the ids of an area in groups, one per ring, where a parenthesis starts a new group.
// "..REF :12 :-13 (:20 :21)" gives the groups {12, -13} and {20, 21}: the opening parenthesis
// closes the first group, the closing one the second. The minus sign stays in the id for
// ImportDataFLATE.
bool SOSIFileCls::IsRef(SOSIFileData& data)
{
    if (!StartsWith(data.rows[std::size_t(row)], "..REF"))
        return false;
    SOSIRefs current;
    std::size_t ids = 0;
    auto close = [&] {
        if (!current.empty())
            refs.push_back(std::move(current));
        // A vector that was moved from has no specified content, so it is emptied before the next
        // group uses it.
        current.clear();
    };
    Tokens tokens;
    bool first = true;
    // The continuation rows end at the object's last row at the latest.
    while (row <= lastRow && row < long(data.rows.size())) {
        std::string const& r = data.rows[std::size_t(row)];
        // After the first row only rows that begin with a reference belong to the list; any other
        // row is left for the next parser.
        if (!first && !StartsWith(r, ":") && !StartsWith(r, "(:"))
            break;
        Split(r, tokens);
        for (std::size_t i = first ? 1 : 0; i < tokens.size(); ++i) {
            std::string_view t = tokens[i];
            if (!t.empty() && t.front() == '(') {
                close();
                t.remove_prefix(1);
            }
            const bool closes = !t.empty() && t.back() == ')';
            if (closes)
                t.remove_suffix(1);
            if (!t.empty() && t.front() == ':')
                t.remove_prefix(1);
            // The limit counts the ids of all groups of this list together. Ids beyond it are
            // dropped, but their rows are still read past.
            if (!t.empty() && ids < kSOSIMaxRefIds) {
                current.emplace_back(t);
                ++ids;
            }
            if (closes)
                close();
        }
        first = false;
        ++row;
    }
    close();
    return true;
}

bool SOSIFileCls::IsRadius(SOSIFileData& data)
{
    Tokens tokens;
    Split(data.rows[std::size_t(row)], tokens);
    if (tokens.size() < 2 || tokens[0] != "..RADIUS")
        return false;
    // An unreadable radius is only noted. The row still counts as taken, and GetPrimData reports
    // the failure once the object has been read, so that GetPrim drops it. IsHeight and IsUnit do
    // the same.
    if (!ReadNumber(std::string(tokens[1]), radius))
        badValue_ = true;
    ++row;
    return true;
}

bool SOSIFileCls::IsHeight(SOSIFileData& data)
{
    Tokens tokens;
    Split(data.rows[std::size_t(row)], tokens);
    // Matches the keyword by its start and end, so the letter between "..H" and "YDE" may have any
    // encoding, as in "..HØYDE".
    if (tokens.size() < 2 || !StartsWith(tokens[0], "..H") || !EndsWith(tokens[0], "YDE"))
        return false;
    // The height is in metres: no unit applies to it.
    if (!ReadNumber(std::string(tokens[1]), height))
        badValue_ = true;
    ++row;
    return true;
}

bool SOSIFileCls::IsUnit(SOSIFileData& data, bool header)
{
    Tokens tokens;
    Split(data.rows[std::size_t(row)], tokens);
    if (tokens.size() < 2 || tokens[0] != "...ENHET")
        return false;
    double u = 0;
    if (!ReadNumber(std::string(tokens[1]), u) || !(u > 0)) {
        badValue_ = true;
    } else if (header) {
        data.headerUnit = u;
    } else {
        // The value stays in the file's data after this object, but it is applied only while
        // ownUnit_ is set, and GetPrimData clears that for each object. The next object is thus
        // back on the header's unit.
        data.objectUnit = u;
        ownUnit_ = true;
    }
    ++row;
    return true;
}

bool SOSIFileCls::IsFormat(SOSIFileData& data)
{
    std::string const& r = data.rows[std::size_t(row)];
    // The length is counted in characters because Ø takes two bytes. "..NØ" gives order 1 and
    // "..NØH" order 3; longer keywords that begin with ..N are left alone.
    if (CharCount(r) >= 7 || !StartsWith(r, "..N"))
        return false;
    data.coordOrder = r.back() == 'H' ? 3 : 1;
    formatRow_ = true;
    orderSeen_ = true;
    ++row;
    return true;
}

bool SOSIFileCls::GetCoo(SOSIFileData& data, API_Coord3D& point, bool ownUnit)
{
    std::string const& r = data.rows[std::size_t(row)];
    // The row is used up before anything is checked, so a caller in a loop moves on even when no
    // point comes out.
    ++row;
    point = {0, 0, 0};
    if (r.empty() || r[0] == '.')
        return false;
    Tokens tokens;
    Split(r, tokens);
    // Orders 2 and 3 carry a height as third number, and orders 1 and 3 put north first.
    const bool withHeight = data.coordOrder == 3 || data.coordOrder == 2;
    // A row without the height its order asks for gives no point.
    if (tokens.size() < (withHeight ? 3u : 2u))
        return false;
    // Without a height in the row, z is the object's ..HØYDE value as read so far, in metres and
    // not scaled. A height row therefore acts on the coordinate rows after it.
    double v[3] = {0, 0, height};
    const std::size_t used = withHeight ? 3 : 2;
    const double u = ownUnit ? data.objectUnit : data.headerUnit;
    for (std::size_t i = 0; i < used; ++i) {
        const std::string t(tokens[i]);
        if (!QM_String::IsNumber(t.c_str()))
            return false;
        v[i] = QM_String::ToDouble(t.c_str()) * u;
        if (!std::isfinite(v[i]))
            return false;
    }
    const bool northFirst = data.coordOrder == 1 || data.coordOrder == 3;
    // With order 3 and unit 0.01, the row "660000000 50000000 1250" gives x = 500000, y = 6600000
    // and z = 12.5.
    point.x = northFirst ? v[1] : v[0];
    point.y = northFirst ? v[0] : v[1];
    point.z = v[2];
    return !(skipHeights && point.z <= kSOSINoHeight);
}

// Reads an object's range of rows again and collects its points. Texts and references are added to
// the members without clearing them, and height is left as it was, so a caller that needs a fresh
// start resets these first. Returns false for a bad index or an unreadable unit, height or radius,
// and out may then already hold points.
bool SOSIFileCls::GetPrimData(SOSIPrim& prim, long const& fileIndex, std::vector<API_Coord3D>& out)
{
    out.clear();
    ownUnit_ = badValue_ = formatRow_ = orderSeen_ = false;
    if (fileIndex < 0 || std::size_t(fileIndex) >= files.size())
        return false;
    SOSIFileData& data = files[std::size_t(fileIndex)];
    const long rowCount = long(data.rows.size());
    if (prim.firstRow < 0 || prim.firstRow >= rowCount)
        return false;
    row = prim.firstRow;
    lastRow = std::min(prim.lastRow, rowCount - 1);
    while (row <= lastRow) {
        API_Coord3D p;
        // The row right after a format row goes straight to GetCoo and is not offered to the
        // keyword parsers.
        if (formatRow_) {
            formatRow_ = false;
            // Points beyond the limit are still read, so that row advances, but they are not kept.
            if (GetCoo(data, p, ownUnit_) && out.size() < kSOSIMaxObjectCoords)
                out.push_back(p);
            continue;
        }
        // The order of the parsers matters little, since each tests for its own keyword, but each
        // must move row when it accepts, or this loop would not end.
        if (IsObjType(data, true) || IsStreng(data) || IsRef(data) || IsRadius(data) || IsHeight(data) ||
            IsUnit(data, false) || IsFormat(data))
            continue;
        // Coordinate rows count only after a format row of the same object. The object row itself
        // and unknown rows before the format end up in the else branch.
        if (orderSeen_) {
            if (GetCoo(data, p, ownUnit_) && out.size() < kSOSIMaxObjectCoords)
                out.push_back(p);
        } else {
            ++row;
        }
    }
    return !badValue_;
}

void SOSIFileCls::GetPrim(SOSIPrim& prim, long const& fileIndex)
{
    // Counts the objects tried, while imported counts those kept; the difference is what was
    // dropped along the way.
    ++read;
    height = 0;
    radius = 0;
    coords.clear();
    texts.clear();
    refs.clear();
    if (!GetPrimData(prim, fileIndex, coords))
        return;  // a unit, height or radius that is no number
    // d stays null unless the object's type is imported with a filter of its own. For points, null
    // means the reader's general distance.
    double own = 0;
    double* d = nullptr;
    if (SOSIOType const* t = FindType(prim.objType); t && t->import && t->filter) {
        own = t->filterDist;
        d = &own;
    }
    const std::size_t n = coords.size();
    if (skipHeights) {
        // Indexed by the value of kind, so the entries must follow the order of the kinds. GetCoo
        // leaves out points without a height when skipHeights is on, and an object that is left
        // with too few is dropped here.
        static constexpr std::size_t kMinimum[] = {1, 1, 2, 2, 2, 3, 1, 3, 4, 1};
        if (prim.kind >= SOSI_Punkt && prim.kind <= SOSI_Tekst && n < kMinimum[prim.kind])
            return;
        if ((prim.kind == SOSI_Linje || prim.kind == SOSI_Kurve) && n == 2 &&
            std::fabs(coords[0].x - coords[1].x) < kSOSISame && std::fabs(coords[0].y - coords[1].y) < kSOSISame &&
            std::fabs(coords[0].z - coords[1].z) < kSOSISame)
            return;
    }
    // An object that should have coordinates and has none is of no use.
    if (prim.kind >= SOSI_Punkt && prim.kind <= SOSI_Tekst && n == 0)
        return;
    switch (prim.kind) {
    case SOSI_Punkt: {
        // A point is compared only with points already kept, so the first one wins. With a
        // distance of 5 and points at x = 0, 3 and 6 on one line, 3 is dropped and 6 stays,
        // because it is 6 away from 0. Heights play no part.
        const double dist = d ? *d : distance;
        if (dist >= kImportNoFilter)
            for (auto const& o : objects)
                if (o.kind == SOSI_Punkt && !o.coords.empty() &&
                    std::hypot(o.coords[0].x - coords[0].x, o.coords[0].y - coords[0].y) < dist)
                    return;
        break;
    }
    case SOSI_Sverm:
        FilterPoints(d);
        break;
    case SOSI_Linje:
    case SOSI_Kurve:
        if (!FilterPolyline(d))
            return;
        break;
    case SOSI_Bezier:
        if (!FilterSpline(d))
            return;
        break;
    default:
        break;
    }
    // Filled only after the switch, so that it takes the coordinates as the filters have left
    // them.
    SOSIData o;
    o.keyword = prim.keyword;
    o.id = prim.id;
    o.kind = prim.kind;
    o.objType = prim.objType;
    o.coords = coords;
    o.texts = texts;
    o.refs = refs;
    o.radius = radius;
    o.fileIndex = fileIndex;
    // An arc or circle whose points give none (a radius under half its chord, three points on
    // a line, an arc of no angle) is dropped, so that no empty arc reaches the extent or the host.
    if (o.kind >= SOSI_Bue && o.kind <= SOSI_Sirkelp) {
        // The arc is worked out only to test its radius and is then thrown away; the object keeps
        // its points.
        QM_Arc arc;
        if (o.kind <= SOSI_Buep)
            ArcFromBUE(o, arc);
        else
            CircleFromSIRKEL(o, arc);
        if (arc.radiusX <= 0)
            return;
    }
    objects.push_back(std::move(o));
    ++imported;
}

// Marks the primitives of the chosen types, then reads them in file and row order, so objects keep
// that order. The rings come next because they need the finished area objects with their
// references. With nothing selected the objects are left as they are.
void SOSIFileCls::ImportData()
{
    std::size_t selected = 0;
    for (auto& f : files)
        for (auto& p : f.prims)
            p.selected = false;
    for (auto const& t : objTypes) {
        if (!t.import)
            continue;
        for (auto& f : files)
            for (auto& p : f.prims)
                if (SOSICompare(p.objType, t.name) == 0) {
                    p.selected = true;
                    ++selected;
                }
    }
    if (selected == 0)
        return;
    if (progress)
        progress->Phase(ImportPhaseTitle(167, selected), int(std::min<std::size_t>(selected, INT32_MAX)));
    for (std::size_t fi = 0; fi < files.size(); ++fi)
        for (auto& p : files[fi].prims)
            if (p.selected) {
                if (progress)
                    progress->Step();
                GetPrim(p, long(fi));
            }
    ImportDataFLATE();
    if (kv::kWindowsVariant && importKind == 1)
        JoinForObjects();
    ApplyInOffset();
}

// Builds the rings of each area from the curves it refers to. The curves are read from the file's
// primitives and not from the imported objects, so a border is found even if its own type is not
// imported.
void SOSIFileCls::ImportDataFLATE()
{
    std::vector<API_Coord3D> curve;
    // Each file's first primitive of each id, made when an area of the file needs it.
    std::vector<std::unordered_map<std::string, std::size_t>> byId(files.size());
    std::vector<bool> indexed(files.size(), false);
    for (auto& o : objects) {
        if (o.kind != SOSI_Flate)
            continue;
        o.parts.clear();
        if (o.fileIndex < 0 || std::size_t(o.fileIndex) >= files.size())
            continue;
        SOSIFileData& data = files[std::size_t(o.fileIndex)];
        auto& ids = byId[std::size_t(o.fileIndex)];
        if (!indexed[std::size_t(o.fileIndex)]) {
            indexed[std::size_t(o.fileIndex)] = true;
            // Runs from the back so that the first primitive of an id is written last and stays:
            // with the same id at 9 and 3, the map ends up with 3.
            for (std::size_t k = data.prims.size(); k-- > 0;)
                ids[data.prims[k].id] = k;
        }
        // This walks the object's own copy of the references. The member refs may grow while
        // GetPrimData reads the curves.
        for (auto const& refGroup : o.refs) {
            SOSICos ring;
            // Each ring starts with the reader's distance; a curve's own type may change it.
            double d = filterDistance;
            for (std::string const& ref : refGroup) {
                // A minus sign means the curve is walked against its own direction: "-13" looks up
                // 13 and reverses its points.
                const bool reversed = !ref.empty() && ref[0] == '-';
                const std::string name = reversed ? ref.substr(1) : ref;
                const auto found = ids.find(name);
                // An unknown reference leaves a gap in the ring without a message. If the ends
                // then do not meet, the closing test below drops the ring.
                if (found == ids.end())
                    continue;
                SOSIPrim* prim = &data.prims[found->second];
                height = 0;  // a curve without a height row has none of the curve before it
                if (!GetPrimData(*prim, o.fileIndex, curve))
                    continue;
                if (reversed)
                    std::reverse(curve.begin(), curve.end());
                for (std::size_t i = 0; i < curve.size() && ring.size() < kSOSIMaxObjectCoords; ++i) {
                    // Where a curve begins at the point the ring ends on, that point is not stored
                    // twice: (0,0) (10,0) followed by (10,0) (10,10) gives three points.
                    if (i == 0 && !ring.empty() && std::fabs(ring.back().x - curve[0].x) < kSOSISame &&
                        std::fabs(ring.back().y - curve[0].y) < kSOSISame)
                        continue;
                    ring.push_back(curve[i]);
                }
                // When several curves of the ring have a filter of their own, the last one decides
                // the distance for the whole ring.
                if (SOSIOType const* t = FindType(prim->objType); t && t->import && t->filter)
                    d = t->filterDist;
            }
            auto endsAgree = [&](bool withZ) {
                return std::fabs(ring.front().x - ring.back().x) < kSOSISame &&
                       std::fabs(ring.front().y - ring.back().y) < kSOSISame &&
                       (!withZ || std::fabs(ring.front().z - ring.back().z) < kSOSISame);
            };
            // Three points whose ends agree only run out and back, so they enclose nothing.
            if (skipHeights && (ring.size() <= 1 || (ring.size() <= 3 && endsAgree(true))))
                continue;
            if (ring.empty())
                continue;
            (void)FilterFlate(ring, &d);
            // Tested after the filter, which may have thinned the ring. Here the ends need to
            // agree in x and y only, so a ring whose ends differ in height is still accepted.
            if (ring.size() > 3 && endsAgree(false))
                o.AddFCos(ring);
        }
    }
}

void SOSIFileCls::JoinForObjects()
{
    constexpr API_Coord3D kBreak{999, 999, 999};
    auto same3 = [](API_Coord3D const& a, API_Coord3D const& b) {
        return std::fabs(a.x - b.x) < kSOSISame && std::fabs(a.y - b.y) < kSOSISame && std::fabs(a.z - b.z) < kSOSISame;
    };
    auto same2 = [](API_Coord3D const& a, API_Coord3D const& b) {
        return std::fabs(a.x - b.x) < kSOSISame && std::fabs(a.y - b.y) < kSOSISame;
    };
    auto shares = [&](std::vector<API_Coord3D> const& a, std::vector<API_Coord3D> const& b) {
        for (auto const& p : a)
            for (auto const& q : b)
                if (same3(p, q))
                    return true;
        return false;
    };
    // Adds a curve behind a marker point, without putting two markers in a row. (0,0) (1,0) joined
    // with (1,0) (2,0) becomes (0,0) (1,0) marker (1,0) (2,0): the shared point stays on both
    // sides.
    auto append = [&](std::vector<API_Coord3D>& to, std::vector<API_Coord3D> const& from) {
        if (to.empty() || !same2(to.back(), kBreak))
            to.push_back(kBreak);
        for (std::size_t i = 0; i < from.size(); ++i) {
            if (i == 0 && same2(to.back(), from[0]))
                continue;
            to.push_back(from[i]);
        }
    };
    // Curves that share a coordinate become one, broken by the marker point: each curve takes
    // every later one that shares one of its own coordinates, in their order. The curves
    // that share a coordinate are found through a grid of all curve coordinates.
    ImportPointGrid grid(kSOSISame);
    std::vector<std::pair<std::size_t, std::size_t>> at;  // object, coordinate
    for (std::size_t a = 0; a < objects.size(); ++a)
        if (objects[a].kind == SOSI_Kurve)
            for (std::size_t k = 0; k < objects[a].coords.size(); ++k) {
                // The entry number handed to the grid is the index the pair gets in at on the next
                // line, so the two calls must stay together and in this order.
                grid.Add(objects[a].coords[k].x, objects[a].coords[k].y, at.size());
                at.emplace_back(a, k);
            }
    std::vector<char> joined(objects.size(), 0);
    std::vector<std::size_t> sharing;
    for (std::size_t a = 0; a < objects.size(); ++a) {
        if (objects[a].kind != SOSI_Kurve || joined[a])
            continue;
        sharing.clear();
        // Only the curve's own coordinates look for partners, not those it gains. If the second
        // curve touches the first and the third touches only the second, the first takes the
        // second and the third stays on its own.
        const std::size_t own = objects[a].coords.size();
        for (std::size_t k = 0; k < own; ++k) {
            API_Coord3D const p = objects[a].coords[k];
            grid.ForNear(p.x, p.y, [&](std::size_t e) {
                auto const [b, i] = at[e];
                // The grid searches by x and y alone, so the full comparison with height follows.
                // b > a limits it to later curves, since earlier ones had their turn.
                if (b > a && !joined[b] && same3(p, objects[b].coords[i]))
                    sharing.push_back(b);
            });
        }
        // A curve is listed once for each coordinate it shares. Without removing the repeats it
        // would be appended several times.
        std::sort(sharing.begin(), sharing.end());
        sharing.erase(std::unique(sharing.begin(), sharing.end()), sharing.end());
        for (std::size_t b : sharing)
            if (objects[a].coords.size() + objects[b].coords.size() < kSOSIMaxObjectCoords) {
                append(objects[a].coords, objects[b].coords);
                joined[b] = 1;
            }
    }
    // Moves the remaining objects forward in their order and cuts off the tail. The check kept !=
    // a avoids moving an object onto itself.
    std::size_t kept = 0;
    for (std::size_t a = 0; a < objects.size(); ++a)
        if (!joined[a]) {
            if (kept != a)
                objects[kept] = std::move(objects[a]);
            ++kept;
        }
    objects.erase(objects.begin() + std::ptrdiff_t(kept), objects.end());
    // The map border curves join the first ring of the area they touch.
    const QM_String border("KantUtsnitt");
    for (std::size_t a = 0; a < objects.size(); ++a) {
        if (objects[a].kind != SOSI_Flate || objects[a].parts.empty())
            continue;
        for (std::size_t b = 0; b < objects.size();) {
            // Fetched anew in each round: erasing an object shifts the ones behind it, and a
            // reference kept from before could then point to the wrong area.
            SOSICos& ring = objects[a].parts[0];
            if (objects[b].kind == SOSI_Kurve && SOSICompare(objects[b].objType, border) == 0 &&
                shares(objects[b].coords, ring) && ring.size() + objects[b].coords.size() < kSOSIMaxObjectCoords) {
                ring.push_back(kBreak);
                ring.insert(ring.end(), objects[b].coords.begin(), objects[b].coords.end());
                objects.erase(objects.begin() + std::ptrdiff_t(b));
                // Removing an object in front of the area moves the area down by one, so with b =
                // 2 and a = 5 it is now at 4. b itself stays, because the next object has moved
                // into its place.
                if (b < a)
                    --a;
            } else {
                ++b;
            }
        }
    }
}

// Adds the file's origin to the points and rings of its objects; heights stay as they are. It adds
// to the stored values, so a second call on the same objects would shift them twice.
void SOSIFileCls::ApplyInOffset()
{
    for (auto& o : objects) {
        if (o.fileIndex < 0 || std::size_t(o.fileIndex) >= files.size())
            continue;
        SOSIFileData const& f = files[std::size_t(o.fileIndex)];
        if (std::fabs(f.originX) < kSOSISame && std::fabs(f.originY) < kSOSISame)
            continue;
        for (auto& p : o.coords) {
            p.x += f.originX;
            p.y += f.originY;
        }
        for (auto& ring : o.parts)
            for (auto& p : ring) {
                p.x += f.originX;
                p.y += f.originY;
            }
    }
}

void SOSIFileCls::GlobalsToLocal(std::vector<SOSIOType>& list)
{
    for (auto const& g : gSOSIOTypes)
        for (auto& t : list)
            if (SOSICompare(t.name, g.name) == 0) {
                // All settings are taken over from the global entry, but the name is put back, so
                // the list keeps its own spelling where the comparison treats two as equal.
                const QM_String name = t.name;
                t = g;
                t.name = name;
            }
}

// Stores this reader's settings in the global list, replacing entries of the same name and adding
// new ones. Entries for types not in this reader stay.
void SOSIFileCls::LocalToGlobals()
{
    for (auto const& t : objTypes) {
        // For import kind 0 with showAllTypes off, types that are not terrain types are left out,
        // and their global settings remain unchanged.
        if (importKind == 0 && !showAllTypes && !t.terrainType)
            continue;
        auto g = std::find_if(gSOSIOTypes.begin(), gSOSIOTypes.end(),
                              [&](SOSIOType const& e) { return SOSICompare(e.name, t.name) == 0; });
        if (g != gSOSIOTypes.end())
            *g = t;
        else
            gSOSIOTypes.push_back(t);
    }
    std::stable_sort(gSOSIOTypes.begin(), gSOSIOTypes.end(),
                     [](SOSIOType const& a, SOSIOType const& b) { return SOSICompare(a.name, b.name) < 0; });
}
