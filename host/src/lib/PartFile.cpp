// Reading and writing library-part files.
#include "PartFile.h"

#include "GS/UniString.h"
#include "KvInput/Cursor.h"
#include "KvInput/LineReader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace kvhost::lib {

namespace {

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool IsGuidText(std::string_view s)
{
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (s.size() != 38 || s.front() != '{' || s.back() != '}')
        return false;
    for (std::size_t i = 1; i < 37; ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? s[i] != '-' : !IsHex(s[i]))
            return false;
    }
    return true;
}

std::string Upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool ParseInt(std::string_view text, long long lo, long long hi, long long& out)
{
    if (text.empty() || text.size() > 20)
        return false;
    std::string s(text);
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno || end != s.c_str() + s.size() || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ')
            ++j;
        if (j > i)
            out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// One header line at the cursor, which moves past its end. Header lines end
// with LF alone: a CR is refused (it may stand in a section's bytes only).
bool HeaderLine(kvinput::Cursor& c, std::uint64_t lineNo, std::string& line, kvinput::Failure& why)
{
    const std::uint64_t at = c.Offset();
    // The line reader sees no more than the longest line and its end, so a
    // file of many sections is not copied once a line.
    const std::uint64_t n = std::min<std::uint64_t>(c.Left(), kMaxHeaderLineBytes + 1);
    const std::uint8_t* window = nullptr;
    c.View(window, n);
    kvinput::LineReader reader({kMaxHeaderLineBytes, 1});
    reader.Feed(window, std::size_t(n));
    reader.Finish();
    if (!reader.Next(line)) {
        why = reader.Why();
        if (!why.Failed())
            why.message = "line without end";
        why.offset += at;
        why.line = lineNo;
        return false;
    }
    switch (reader.LastEnd()) {
    case kvinput::LineEnd::LF:
        break;
    case kvinput::LineEnd::None:
        why = {"line without end", at + line.size(), lineNo};
        return false;
    case kvinput::LineEnd::CR:
    case kvinput::LineEnd::CRLF:
        why = {"line ends in CR (part files end lines with LF alone)", at + line.size(), lineNo};
        return false;
    }
    return c.Seek(at + line.size() + 1);
}

// Line breaks in a section, for the line numbers of later errors. Counted in blocks of
// byte-wide sums, which vectorise: a wide sum per byte costs several times as much on the
// megabytes of a terrain's 3D text.
std::uint64_t LineBreaks(std::string_view bytes)
{
    constexpr std::size_t kBlock = 240;  // a multiple of the vector width whose count fits a byte
    std::uint64_t n = 0;
    std::size_t at = 0;
    for (; at + kBlock <= bytes.size(); at += kBlock) {
        unsigned char inBlock = 0;
        for (std::size_t i = 0; i < kBlock; ++i)
            inBlock += bytes[at + i] == '\n';
        n += inBlock;
    }
    for (; at < bytes.size(); ++at)
        n += bytes[at] == '\n';
    return n;
}

}  // namespace

bool LooksLikePart(std::string_view firstBytes) { return firstBytes.substr(0, kPartMagic.size()) == kPartMagic; }

bool IsUnID(std::string_view text)
{
    return text.size() == 77 && text[38] == '-' && IsGuidText(text.substr(0, 38)) && IsGuidText(text.substr(39));
}

std::string MainGuid(std::string_view unID) { return Upper(unID.substr(0, 38)); }
std::string RevisionGuid(std::string_view unID) { return unID.size() > 39 ? Upper(unID.substr(39)) : std::string(); }

std::string CodeText(GSType code)
{
    char c[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
    bool printable = true;
    for (char ch : c)
        printable = printable && std::isalnum(static_cast<unsigned char>(ch));
    if (printable)
        return std::string(c, 4);
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(code));
    return buf;
}

bool ParseCode(std::string_view text, GSType& code)
{
    if (text.size() == 4) {
        code = 0;
        for (char ch : text) {
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                return false;
            code = (code << 8) | UInt8(ch);
        }
        return true;
    }
    if (text.size() == 10 && text[0] == '0' && text[1] == 'x') {
        code = 0;
        for (char ch : text.substr(2)) {
            if (!IsHex(ch))
                return false;
            code = (code << 4) | UInt32(std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0'
                                                                                   : std::toupper(ch) - 'A' + 10);
        }
        return true;
    }
    return false;
}

bool IsTextSection(GSType type)
{
    switch (type) {
        case FourCC("1DSC"):  // master script
        case FourCC("2DSC"):
        case FourCC("3DSC"):
        case FourCC("PRSC"):  // property script
        case FourCC("UISC"):  // interface script
        case FourCC("VLSC"):  // parameter script
        case FourCC("ANCS"):
        case FourCC("CMNT"):
        case FourCC("KEYW"):
            return true;
        default:
            return false;
    }
}

bool IsSafePartName(std::string_view utf8Name)
{
    if (utf8Name.empty() || utf8Name == "." || utf8Name == "..")
        return false;
    GS::UniString name;
    if (!GS::UniString::FromBytes(utf8Name.data(), utf8Name.size(), GS::CharCode::UTF8, name,
                                  GS::Conversion::Strict) ||
        name.GetLength() > kMaxDocuNameUnits)
        return false;
    for (char c : utf8Name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    // A name of dots only would still walk out of or alias the folder.
    return utf8Name.find_first_not_of('.') != std::string_view::npos;
}

bool ParsePart(std::string_view bytes, PartFile& out, std::string& error)
{
    out = PartFile{};
    kvinput::Failure why;
    auto fail = [&](const std::string& message, std::uint64_t offset, std::uint64_t line) {
        why = {message, offset, line};
        error = why.Describe();
        return false;
    };
    if (bytes.size() > kMaxPartFileBytes)
        return fail("file larger than " + std::to_string(kMaxPartFileBytes) + " bytes", kMaxPartFileBytes, 0);
    if (!LooksLikePart(bytes))
        return fail("not a library part (no \"KVLP 1\" line)", 0, 1);
    kvinput::Cursor c(bytes.data(), bytes.size());
    c.Skip(kPartMagic.size());
    std::uint64_t lineNo = 1;
    bool haveName = false, haveUnID = false, ended = false;
    std::string line;
    while (!c.AtEnd()) {
        ++lineNo;
        const std::uint64_t lineAt = c.Offset();
        auto bad = [&](const std::string& message) { return fail(message, lineAt, lineNo); };
        if (!HeaderLine(c, lineNo, line, why)) {
            error = why.Describe();
            return false;
        }
        if (line == "end") {
            ended = true;
            break;
        }
        const std::string_view text = line;
        const std::size_t sp = text.find(' ');
        const std::string_view key = text.substr(0, sp);
        const std::string_view value = sp == std::string_view::npos ? std::string_view() : text.substr(sp + 1);
        long long n = 0;
        if (key == "section") {
            if (!haveName || !haveUnID)
                return bad("section before the name and unique ID");
            if (out.sections.size() >= kMaxSections)
                return bad("more than " + std::to_string(kMaxSections) + " sections");
            const auto f = Fields(value);
            PartSection s;
            long long sub = 0, ver = 0, flags = 0, length = 0;
            if (f.size() != 5 || !ParseCode(f[0], s.type) || !ParseInt(f[1], -32768, 32767, sub) ||
                !ParseInt(f[2], -32768, 32767, ver) || !ParseInt(f[3], 0, 0xFFFFFFFFll, flags) ||
                !ParseInt(f[4], 0, (long long)kMaxPartFileBytes, length))
                return bad("section line needs: code sub-identifier version flags length");
            // The length comes from the file: the cursor holds it to what is there.
            const std::uint64_t dataAt = c.Offset();
            std::uint8_t lineBreak = 0;
            if (!c.Text(s.bytes, std::uint64_t(length), "section") || !c.U8(lineBreak, "line break"))
                return fail("section " + CodeText(s.type) + " runs past the end of the file", dataAt, lineNo + 1);
            if (lineBreak != '\n')
                return fail("section " + CodeText(s.type) + " is not followed by a line break", c.Offset() - 1,
                            lineNo + 1);
            s.subIdent = Int16(sub);
            s.version = Int16(ver);
            s.flags = UInt32(flags);
            lineNo += LineBreaks(s.bytes) + 1;
            out.sections.push_back(std::move(s));
        } else if (!out.sections.empty()) {
            return bad("header line after the first section");
        } else if (key == "name") {
            if (!IsSafePartName(value))
                return bad("name is empty, too long, not UTF-8 or holds a path separator");
            out.name = std::string(value);
            haveName = true;
        } else if (key == "unid") {
            if (!IsUnID(value))
                return bad("unid is not a unique ID");
            out.ownUnID = std::string(value);
            haveUnID = true;
        } else if (key == "parent") {
            if (!value.empty() && !IsUnID(value))
                return bad("parent is not a unique ID");
            out.parentUnID = std::string(value);
        } else if (key == "type") {
            if (!ParseInt(value, 1, 31, n))
                return bad("type must be 1 to 31");
            out.type = Int32(n);
        } else if (key == "placeable" || key == "auxiliary") {
            if (value != "0" && value != "1")
                return bad(std::string(key) + " must be 0 or 1");
            (key == "placeable" ? out.placeable : out.auxiliary) = value == "1";
        } else if (key == "owner") {
            if (!ParseCode(value, out.owner))
                return bad("owner must be four letters or digits, or 0xHHHHHHHH");
        } else if (key == "version") {
            if (!ParseInt(value, -32768, 32767, n))
                return bad("version must be a 16-bit number");
            out.version = Int16(n);
        } else {
            return bad("unknown line \"" + std::string(key) + "\"");
        }
    }
    if (!ended)
        return fail("no \"end\" line", c.Offset(), lineNo);
    if (!c.AtEnd())
        return fail("data after the \"end\" line", c.Offset(), lineNo + 1);
    if (!haveName || !haveUnID)
        return fail("the part needs a name and a unid", c.Offset(), lineNo);
    return true;
}

std::string WritePart(const PartFile& part)
{
    // Sized once: a part may carry sections of many megabytes, and growing by doubling
    // would hold up to twice their size.
    std::size_t size = 512 + part.name.size() + part.ownUnID.size() + part.parentUnID.size();
    for (const PartSection& s : part.sections)
        size += 96 + s.bytes.size();
    std::string out;
    out.reserve(size);
    out += kPartMagic;
    out += "name " + part.name + "\n";
    out += "unid " + part.ownUnID + "\n";
    if (!part.parentUnID.empty())
        out += "parent " + part.parentUnID + "\n";
    out += "type " + std::to_string(part.type) + "\n";
    out += std::string("placeable ") + (part.placeable ? "1" : "0") + "\n";
    out += std::string("auxiliary ") + (part.auxiliary ? "1" : "0") + "\n";
    out += "owner " + CodeText(part.owner) + "\n";
    out += "version " + std::to_string(part.version) + "\n";
    for (const PartSection& s : part.sections) {
        out += "section " + CodeText(s.type) + " " + std::to_string(s.subIdent) + " " + std::to_string(s.version) +
               " " + std::to_string(s.flags) + " " + std::to_string(s.bytes.size()) + "\n";
        out += s.bytes;
        out += "\n";
    }
    out += "end\n";
    return out;
}

}  // namespace kvhost::lib
