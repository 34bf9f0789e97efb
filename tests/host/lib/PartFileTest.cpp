// Part files: byte-exact round trips and strict refusal of broken files.
#include "lib/ParamSection.h"
#include "lib/PartFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace kvhost::lib;

namespace {

// The "{1" at the start matters: the "bad unid" case finds this ID by searching for "unid {1",
// which the parent ID, starting with "{F", cannot match.
const char* kUnID = "{11111111-2222-3333-4444-555555555555}-{66666666-7777-8888-9999-AAAAAAAAAAAA}";

// The tables below edit the written form of this part by searching for fixed text such as "type
// 4", " 25\n" and "name ". Changing a value here can leave a search without a match, and replace()
// then throws on npos.
PartFile SamplePart()
{
    PartFile p;
    p.name = "Pine \xC3\xA4";  // non-ASCII name
    p.ownUnID = kUnID;
    p.parentUnID = "{F938E33A-329D-4A36-BE3E-85E126820996}-{00000000-0000-0000-0000-000000000000}";
    p.type = 4;
    p.placeable = true;
    p.owner = FourCC("KVPL");
    p.version = -3;
    // This text is exactly 25 bytes long, which is the length the " 25\n" searches look for. It
    // must stay the first section, because the refusal test keeps only that one.
    p.sections.push_back({FourCC("PARD"), 0, 0, 0, "{\"a\":1,\"b\":2,\"params\":[]}"});
    // Holds a CRLF and a line reading "end", so the reader must take section data by its length
    // and not by scanning for lines.
    p.sections.push_back({FourCC("2DSC"), 0, 7, 123456, "LINE2 0,0,1,1\r\nend\n"});
    // Holds each of the 256 byte values once, including zero, CR and LF, so any text conversion or
    // stop at a zero byte shows up as a difference.
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary += char(i);
    binary += "\nend\nsection PARD 0 0 0 1\n";  // looks like structure, is data
    // Extremes for the section line: a type whose four bytes are control characters, a negative
    // number and a 32-bit value with all bits set.
    p.sections.push_back({0x01020304u, -5, 0, 0xFFFFFFFFu, binary});
    p.sections.push_back({FourCC("ANCS"), 1, 0, 0, ""});
    return p;
}

TEST(PartFile, RoundTripIsByteExact)
{
    const PartFile p = SamplePart();
    const std::string bytes = WritePart(p);
    PartFile back;
    std::string error;
    ASSERT_TRUE(ParsePart(bytes, back, error)) << error;
    EXPECT_EQ(back.name, p.name);
    EXPECT_EQ(back.ownUnID, p.ownUnID);
    EXPECT_EQ(back.parentUnID, p.parentUnID);
    EXPECT_EQ(back.owner, p.owner);
    EXPECT_EQ(back.version, p.version);
    EXPECT_TRUE(back.placeable);
    // Must stop the test on a mismatch, since the loop indexes both lists by the count of the
    // original.
    ASSERT_EQ(back.sections.size(), p.sections.size());
    for (std::size_t i = 0; i < p.sections.size(); ++i) {
        EXPECT_EQ(back.sections[i].type, p.sections[i].type) << i;
        EXPECT_EQ(back.sections[i].subIdent, p.sections[i].subIdent) << i;
        EXPECT_EQ(back.sections[i].version, p.sections[i].version) << i;
        EXPECT_EQ(back.sections[i].flags, p.sections[i].flags) << i;
        EXPECT_EQ(back.sections[i].bytes, p.sections[i].bytes) << i;
    }
    // Writing the parsed part again must reproduce the file, which also covers what is not
    // compared above, such as the type.
    EXPECT_EQ(WritePart(back), bytes);
}

// A case's name as a test name: letters and digits, the rest '_'.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    // GoogleTest accepts only letters, digits and underscores here, and names must differ within a
    // suite. "name not UTF-8" becomes "name_not_UTF_8", so two cases differing only in punctuation
    // would clash.
    std::string n = info.param.name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
}

// One way to damage a file: make receives the bytes of a valid part and returns the broken ones,
// and reason is a piece of text the error must contain.
struct Broken {
    const char* name;
    std::string (*make)(std::string);
    const char* reason;
};

// Each edit leaves the rest of the file valid, so the reason can be tied to one fault. The huge
// length has twenty digits and does not fit 64 bits, so it is refused as a bad section line and
// not as data running past the end.
const Broken kBroken[] = {
    {"empty", [](std::string) { return std::string(); }, "not a library part"},
    {"truncated", [](std::string s) { return s.substr(0, s.size() - 30); }, ""},
    {"no end", [](std::string s) { return s.substr(0, s.size() - 4); }, "no \"end\""},
    {"data after end", [](std::string s) { return s + "x"; }, "after the \"end\""},
    {"inflated length",
     [](std::string s) {
         const auto at = s.find(" 25\n");  // the PARD section's length
         return s.replace(at, 4, " 99999\n");
     },
     "runs past the end"},
    {"shrunk length",
     [](std::string s) {
         // With 24 instead of 25 the data stops one byte early, and the reader meets the closing
         // brace where the line break should be.
         const auto at = s.find(" 25\n");
         return s.replace(at, 4, " 24\n");
     },
     "not followed by a line break"},
    {"bad unid",
     [](std::string s) {
         const auto at = s.find("unid {1");
         // Offset 6 skips "unid {" and lands on the first digit of the ID; X is not a hexadecimal
         // digit.
         return s.replace(at + 6, 1, "X");
     },
     "not a unique ID"},
    {"name with separator",
     [](std::string s) {
         const auto at = s.find("name ");
         return s.replace(at, 5, "name ../");
     },
     "path separator"},
    {"name not UTF-8",
     [](std::string s) {
         const auto at = s.find("name ");
         // E3 opens a three-byte UTF-8 sequence, but the "P" of the name follows it and is no
         // continuation byte.
         return s.replace(at, 5, "name \xE3");
     },
     "not UTF-8"},
    {"unknown header", [](std::string s) { return s.replace(s.find("type 4"), 6, "colour 4"); }, "unknown line"},
    {"huge length", [](std::string s) { return s.replace(s.find(" 25\n"), 4, " 99999999999999999999\n"); },
     "section line needs"},
};

class BrokenPart : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenPart, IsRefusedWithAReason)
{
    PartFile p = SamplePart();
    // With only the 25-byte section left, the file ends in 25 data bytes, a line break and
    // "end\n", 30 bytes in all. The "truncated" case therefore cuts right after the section line.
    p.sections.resize(1);
    const std::string bytes = GetParam().make(WritePart(p));
    PartFile out;
    std::string error;
    EXPECT_FALSE(ParsePart(bytes, out, error));
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(All, BrokenPart, ::testing::ValuesIn(kBroken), CaseName<Broken>);

// A refusal names the line and the byte where the fault is: each case breaks
// the sample and points at the fault's first byte, and the line is counted
// from the bytes before it.
struct Located {
    const char* name;
    std::string (*make)(std::string);
    // Gets the broken bytes, not the original ones, and returns the zero-based offset the error
    // must name.
    std::size_t (*where)(const std::string&);
    // The complete message up to the position, compared exactly, unlike the partial text in
    // Broken.
    const char* reason;
};

// A length that is too large is reported at the first data byte, one that is too small at the byte
// where the line break was expected: data start plus 24. An overlong line is reported at its
// start.
const Located kLocated[] = {
    {"CRLF header line", [](std::string s) { return s.replace(s.find("type 4\n"), 7, "type 4\r\n"); },
     [](const std::string& s) { return s.find('\r'); }, "line ends in CR (part files end lines with LF alone)"},
    {"long header line", [](std::string s) { return s.replace(s.find("name "), 5, "name " + std::string(5000, 'x')); },
     [](const std::string& s) { return s.find("name "); }, "line longer than 4096 bytes"},
    {"unknown header", [](std::string s) { return s.replace(s.find("type 4"), 6, "colour 4"); },
     [](const std::string& s) { return s.find("colour"); }, "unknown line \"colour\""},
    {"inflated length", [](std::string s) { return s.replace(s.find(" 25\n"), 4, " 99999\n"); },
     [](const std::string& s) { return s.find("{\"a\""); }, "section PARD runs past the end of the file"},
    {"shrunk length", [](std::string s) { return s.replace(s.find(" 25\n"), 4, " 24\n"); },
     [](const std::string& s) { return s.find("{\"a\"") + 24; }, "section PARD is not followed by a line break"},
    {"data after end", [](std::string s) { return s + "x"; }, [](const std::string& s) { return s.size() - 1; },
     "data after the \"end\" line"},
};

class LocatedFault : public ::testing::TestWithParam<Located> {};

TEST_P(LocatedFault, SaysLineAndByte)
{
    // All the sample's sections: lines are counted through their bytes too.
    const std::string bytes = GetParam().make(WritePart(SamplePart()));
    const std::size_t at = GetParam().where(bytes);
    // A search that found nothing would give npos, and the count below would run far outside the
    // string.
    ASSERT_NE(at, std::string::npos);
    const auto line = 1 + std::count(bytes.begin(), bytes.begin() + std::ptrdiff_t(at), '\n');
    PartFile out;
    std::string error;
    EXPECT_FALSE(ParsePart(bytes, out, error));
    EXPECT_EQ(error, std::string(GetParam().reason) + " at line " + std::to_string(line) + " (byte " +
                         std::to_string(at) + ")");
}

INSTANTIATE_TEST_SUITE_P(All, LocatedFault, ::testing::ValuesIn(kLocated), CaseName<Located>);

TEST(PartFile, LinesAreCountedThroughLongSections)
{
    // A terrain's 3D text runs to megabytes: sections of every length around the counting
    // blocks, one all line breaks, then a fault after them.
    for (std::size_t length : {239u, 240u, 241u, 480u, 5003u}) {
        PartFile p = SamplePart();
        std::string text;
        // Every third byte is a line break, starting with the first: 240 bytes hold 80 of them,
        // 241 hold 81.
        for (std::size_t k = 0; k < length; ++k)
            text += k % 3 == 0 ? '\n' : 'v';
        p.sections.push_back({FourCC("3DSC"), 0, 0, 0, text});
        p.sections.push_back({FourCC("3DSC"), 1, 0, 0, std::string(length, '\n')});
        // The stray byte after the end line is the only fault, so the reader has to pass through
        // all sections before reporting it, and a miscount in any of them shifts the line number.
        const std::string bytes = WritePart(p) + "x";
        const auto line = 1 + std::count(bytes.begin(), bytes.end() - 1, '\n');
        PartFile out;
        std::string error;
        EXPECT_FALSE(ParsePart(bytes, out, error));
        EXPECT_EQ(error, "data after the \"end\" line at line " + std::to_string(line) + " (byte " +
                             std::to_string(bytes.size() - 1) + ")")
            << length;
    }
}

TEST(PartFile, SafeNames)
{
    for (const char* ok : {"Pine", "Tree 2.5", "a..b", "KV3_ROAD"})
        EXPECT_TRUE(IsSafePartName(ok)) << ok;
    // Names made only of dots are refused, while "a..b" above passes. The last two are invalid
    // UTF-8: a cut-off sequence and an overlong encoding of a dot.
    for (const char* bad : {"", ".", "..", "...", "a/b", "a\\b", "../x", "c:x", "tab\tname", "Pine \xE3", "\xC0\xAE"})
        EXPECT_FALSE(IsSafePartName(bad)) << bad;
    // The limit is 255 bytes, inclusive.
    EXPECT_FALSE(IsSafePartName(std::string(256, 'x')));
    EXPECT_TRUE(IsSafePartName(std::string(255, 'x')));
}

// A section of a few megabytes may nest a million levels deep: it is refused
// like any other malformed list, without following the nesting.
TEST(PartFile, DeeplyNestedParameterSectionIsRefused)
{
    const std::size_t depth = 1000000;
    const std::string nested = std::string(depth, '[') + std::string(depth, ']');
    // The nesting stands in three places: as the parameter list itself, as an entry of the list
    // and as the value of a parameter.
    const std::string sections[] = {
        "{\"params\":" + nested + "}",
        "{\"params\":[" + nested + "]}",
        "{\"params\":[{\"name\":\"A\",\"type\":\"Length\",\"value\":" + nested + "}]}",
    };
    for (const std::string& text : sections) {
        ParamSection ps;
        std::string error;
        EXPECT_FALSE(ParseParamSection(text, ps, error));
        // rfind with position 0 can match only at the start, so this checks the prefix of the
        // message.
        EXPECT_EQ(error.rfind("parameter section: ", 0), 0u) << error;
    }
}

TEST(PartFile, EveryShippedPartReads)
{
    namespace fs = std::filesystem;
    int parts = 0;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(KV_SOURCE_DIR) / "resources" / "library")) {
        if (e.path().extension() != ".gsm")
            continue;
        // Binary mode keeps the bytes as stored; a translation of line ends would make the section
        // lengths wrong.
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        PartFile p;
        std::string error;
        ASSERT_TRUE(ParsePart(ss.str(), p, error)) << e.path() << ": " << error;
        // A part's inner name must equal its file name without the extension.
        EXPECT_EQ(p.name, e.path().stem().string()) << e.path();
        for (const PartSection& s : p.sections)
            if (s.type == FourCC("PARD")) {
                ParamSection ps;
                EXPECT_TRUE(ParseParamSection(s.bytes, ps, error)) << e.path() << ": " << error;
            }
        ++parts;
    }
    // Without this the test would pass on a folder that holds no parts.
    EXPECT_GT(parts, 0);
}

}  // namespace
