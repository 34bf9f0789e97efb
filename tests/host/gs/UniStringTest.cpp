// GS::UniString: round trips through every character code, lossy and strict
// conversion, invalid input, the application encoding and case mapping.
#include "GS/UniString.h"

#include "Session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using GS::CharCode;
using GS::Conversion;
using GS::UniString;

// One sample for each repertoire the codes differ in: ASCII, Western European letters, Cyrillic,
// Japanese, and a character beyond 16 bits.
const char* const kAscii = "Hello, world 123";
// The literal is split before "e" because a hex escape takes every hex digit that follows it;
// \x9Fe would be one escape.
const char* const kLatin = "Gr\xC3\xBC\xC3\x9F" "e, caf\xC3\xA9";                   // Grüße, café
const char* const kCyrillic = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80";  // Привет, мир
const char* const kJapanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87";  // 日本語の文
const char* const kEmoji = "a\xF0\x9F\x98\x80z";                                   // a😀z (surrogate pair)

// Says which samples a code can hold, and so whether strict conversion must succeed or fail. The
// name becomes part of the test name, so it has to be unique and made of letters, digits or
// underscores.
struct CodeCase {
    const char* name;
    CharCode code;
    bool holdsLatin;     // ü ß é
    bool holdsEverything;  // any Unicode text
};

const CodeCase kCodes[] = {
    {"Default", CharCode::Default, true, true},  // UTF-8 unless the session says otherwise
    {"UTF7", CharCode::UTF7, true, true},
    {"UTF8", CharCode::UTF8, true, true},
    {"UTF16", CharCode::UTF16, true, true},
    {"UTF16BE", CharCode::UTF16BE, true, true},
    {"UTF32", CharCode::UTF32, true, true},
    {"UTF32BE", CharCode::UTF32BE, true, true},
    {"ASCII", CharCode::ASCII, false, false},
    {"MacRoman", CharCode::MacRoman, true, false},
    {"WindowsLatin1", CharCode::WindowsLatin1, true, false},
    {"ISOLatin1", CharCode::ISOLatin1, true, false},
};

// The session is a fixture member, so it is open before each test body runs and closed after it.
class EveryCode : public ::testing::TestWithParam<CodeCase> {
protected:
    kvhost::Session session;
};

// Replaces every non-ASCII character (one '?' per code point) as a lossy
// conversion into a code without it does.
UniString WithQuestionMarks(const UniString& s)
{
    UniString r;
    for (GS::USize i = 0; i < s.GetLength(); ++i) {
        // Works on UTF-16 units: "a", D83D, DE00, "z" comes out as "a?z", one unit shorter than
        // the input.
        GS::UniChar c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.GetLength())
            ++i;  // a pair is one character
        GS::UniChar out = c < 0x80 ? c : GS::UniChar('?');
        r.Append(&out, 1);
    }
    return r;
}

// Converts each sample twice. The strict pass must succeed exactly when the code holds the text,
// and then give it back unchanged; the lossy pass must succeed for every sample.
TEST_P(EveryCode, RoundTripsWhatItCanHoldAndRefusesTheRestStrictly)
{
    const CodeCase& cc = GetParam();
    struct Text {
        const char* utf8;
        bool held;
    };
    const Text texts[] = {{kAscii, true},
                          {kLatin, cc.holdsLatin},
                          {kCyrillic, cc.holdsEverything},
                          {kJapanese, cc.holdsEverything},
                          {kEmoji, cc.holdsEverything}};
    for (const Text& t : texts) {
        // Names the sample in any failure below, as the checks sit in a loop.
        SCOPED_TRACE(t.utf8);
        UniString original = UniString::FromUTF8(t.utf8);
        // An empty string would pass the round trips below without testing anything.
        ASSERT_GT(original.GetLength(), 0u);
        std::string bytes;
        bool ok = original.ToBytes(cc.code, bytes, Conversion::Strict);
        EXPECT_EQ(ok, t.held);
        if (ok) {
            UniString back;
            ASSERT_TRUE(UniString::FromBytes(bytes.data(), bytes.size(), cc.code, back, Conversion::Strict));
            EXPECT_EQ(back, original);
        }
        // Lossy never fails and puts '?' for what the code cannot hold.
        std::string lossy;
        ASSERT_TRUE(original.ToBytes(cc.code, lossy, Conversion::Lossy));
        UniString back;
        // Lossy output is decoded strictly, because the bytes with their question marks must
        // themselves be valid in the code.
        ASSERT_TRUE(UniString::FromBytes(lossy.data(), lossy.size(), cc.code, back, Conversion::Strict));
        // For text the code holds, both modes must agree to the byte.
        if (t.held) {
            EXPECT_EQ(back, original);
            EXPECT_EQ(lossy, bytes);
        } else {
            // Every text a code cannot hold here is beyond it character by
            // character outside ASCII.
            EXPECT_EQ(back, WithQuestionMarks(original)) << back.ToUTF8();
        }
    }
}

// Names each instance by its code instead of by a running number.
INSTANTIATE_TEST_SUITE_P(UniString, EveryCode, ::testing::ValuesIn(kCodes),
                         [](const auto& info) { return std::string(info.param.name); });

// Pairs a text with its exact encoding. The bytes are a std::string because several encodings
// contain zero bytes, at which a C string would end.
struct BytesCase {
    const char* name;
    CharCode code;
    const char* utf8;
    std::string bytes;
};

// Takes int values so that bytes above 0x7F and zeros can be listed without a cast at each place.
std::string B(std::initializer_list<int> v)
{
    std::string s;
    for (int b : v)
        s += char(b);
    return s;
}

class KnownBytes : public ::testing::TestWithParam<BytesCase> {
protected:
    kvhost::Session session;
};

// The exact bytes each code gives, so a wrong converter (byte order, a BOM,
// another code page) cannot pass the round trip unnoticed.
TEST_P(KnownBytes, EncodesAndDecodesToTheseBytes)
{
    // Checks both directions against the table, not against each other: two converters with the
    // same mistake would still agree in a round trip.
    const BytesCase& c = GetParam();
    UniString s = UniString::FromUTF8(c.utf8);
    std::string bytes;
    ASSERT_TRUE(s.ToBytes(c.code, bytes, Conversion::Strict));
    EXPECT_EQ(bytes, c.bytes);
    UniString back;
    ASSERT_TRUE(UniString::FromBytes(c.bytes.data(), c.bytes.size(), c.code, back, Conversion::Strict));
    EXPECT_EQ(back, s);
}

// The wide codes show their byte order and start with the text itself, with no byte order mark:
// U+0416 is 16 04 in UTF16 and 04 16 in UTF16BE. In UTF7, 00A3 becomes "AKM" in base64, and the
// closing "-" is needed because the "1" after it is a base64 character too.
INSTANTIATE_TEST_SUITE_P(
    UniString, KnownBytes,
    ::testing::Values(BytesCase{"UTF7", CharCode::UTF7, "\xC2\xA3" "1", "+AKM-1"},
                      BytesCase{"UTF8", CharCode::UTF8, "\xD0\x96", B({0xD0, 0x96})},
                      BytesCase{"UTF16", CharCode::UTF16, "A\xD0\x96", B({0x41, 0, 0x16, 0x04})},
                      BytesCase{"UTF16BE", CharCode::UTF16BE, "A\xD0\x96", B({0, 0x41, 0x04, 0x16})},
                      BytesCase{"UTF32", CharCode::UTF32, "A\xF0\x9F\x98\x80", B({0x41, 0, 0, 0, 0x00, 0xF6, 0x01, 0})},
                      BytesCase{"UTF32BE", CharCode::UTF32BE, "A\xF0\x9F\x98\x80", B({0, 0, 0, 0x41, 0, 0x01, 0xF6, 0x00})},
                      BytesCase{"ASCII", CharCode::ASCII, "Az~", "Az~"},
                      BytesCase{"MacRoman", CharCode::MacRoman, "\xC3\xA9\xC3\x9F", B({0x8E, 0xA7})},
                      BytesCase{"WindowsLatin1", CharCode::WindowsLatin1, "\xE2\x82\xAC\xC3\xA9", B({0x80, 0xE9})},
                      BytesCase{"ISOLatin1", CharCode::ISOLatin1, "\xC3\xA9\xC3\xBF", B({0xE9, 0xFF})}),
    [](const auto& info) { return std::string(info.param.name); });

// WindowsLatin1 and ISOLatin1 part in the range 0x80 to 0x9F, where the first has the euro sign;
// mixing them up would pass with text such as "café".
TEST(UniString, EuroSignIsInWindows1252ButNotInLatin1)
{
    kvhost::Session session;
    UniString euro = UniString::FromUTF8("\xE2\x82\xAC");
    std::string bytes;
    EXPECT_TRUE(euro.ToBytes(CharCode::WindowsLatin1, bytes, Conversion::Strict));
    EXPECT_FALSE(euro.ToBytes(CharCode::ISOLatin1, bytes, Conversion::Strict));
    EXPECT_TRUE(euro.ToBytes(CharCode::ISOLatin1, bytes, Conversion::Lossy));
    // Just the question mark: the output replaces what the earlier calls left in the string.
    EXPECT_EQ(bytes, "?");
}

TEST(UniString, StrictFailureReportsTheConvertiblePrefix)
{
    kvhost::Session session;
    UniString s = UniString::FromUTF8("ab\xD0\x96" "cd");  // abЖcd
    std::string bytes;
    // A value no call here can report, so an untouched counter is noticed.
    GS::USize done = 99;
    EXPECT_FALSE(s.ToBytes(CharCode::ISOLatin1, bytes, Conversion::Strict, &done));
    // Counts units of the source, not bytes written. Here both are 2.
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(bytes, "ab");

    UniString first = UniString::FromUTF8("\xD0\x96" "a");
    // The string still holds "ab" from the call before, and a failure at the first character has
    // to empty it.
    EXPECT_FALSE(first.ToBytes(CharCode::ASCII, bytes, Conversion::Strict, &done));
    EXPECT_EQ(done, 0u);
    EXPECT_TRUE(bytes.empty());

    EXPECT_TRUE(s.ToBytes(CharCode::UTF8, bytes, Conversion::Strict, &done));
    // On success the counter covers the whole text: 5 units, although UTF-8 takes 6 bytes for
    // them.
    EXPECT_EQ(done, 5u);
}

// Bytes that are malformed in their code, with the text a lossy decode makes of them.
struct InvalidCase {
    const char* name;
    CharCode code;
    std::string bytes;
    const char* lossyUtf8;  // what a lossy decode gives
};

class InvalidInput : public ::testing::TestWithParam<InvalidCase> {
protected:
    kvhost::Session session;
};

TEST_P(InvalidInput, StrictFailsAndLossyPutsQuestionMarks)
{
    const InvalidCase& c = GetParam();
    // Filled beforehand, so the check after the strict failure proves that the target is cleared
    // and not left as it was.
    UniString out = UniString::FromUTF8("previous");
    EXPECT_FALSE(UniString::FromBytes(c.bytes.data(), c.bytes.size(), c.code, out, Conversion::Strict));
    EXPECT_TRUE(out.IsEmpty());
    ASSERT_TRUE(UniString::FromBytes(c.bytes.data(), c.bytes.size(), c.code, out, Conversion::Lossy));
    EXPECT_EQ(out.ToUTF8(), c.lossyUtf8);
}

// The number of question marks is part of the contract. A cut sequence, E6 97, gives one for both
// bytes, while an encoded surrogate, ED A0 80, gives one for each byte. After a bad lead byte
// decoding resumes at the next byte, so 28 survives as "(". The UTF32 row is 0x110000, one past
// the last code point.
INSTANTIATE_TEST_SUITE_P(
    UniString, InvalidInput,
    ::testing::Values(InvalidCase{"BadContinuation", CharCode::UTF8, B({'x', 0xC3, 0x28}), "x?("},
                      InvalidCase{"CutSequence", CharCode::UTF8, B({'a', 'b', 0xE6, 0x97}), "ab?"},
                      InvalidCase{"LoneContinuation", CharCode::UTF8, B({0x80, 'a'}), "?a"},
                      InvalidCase{"EncodedSurrogate", CharCode::UTF8, B({0xED, 0xA0, 0x80}), "???"},
                      InvalidCase{"DefaultIsUtf8", CharCode::Default, B({0xFF, 'a'}), "?a"},
                      InvalidCase{"HighByteInAscii", CharCode::ASCII, B({'a', 0xE9}), "a?"},
                      InvalidCase{"OddUtf16", CharCode::UTF16, B({0x41, 0, 0x42}), "A?"},
                      InvalidCase{"Utf32BeyondUnicode", CharCode::UTF32, B({0, 0, 0x11, 0}), "?"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UniString, UnpairedSurrogateIsRefusedStrictlyAndReplacedLossily)
{
    kvhost::Session session;
    // D800 opens a pair, but "b" cannot close it. The string is built from raw units because
    // decoding UTF-8 does not let a surrogate through.
    const GS::UniChar units[] = {'a', 0xD800, 'b'};
    UniString s(units, 3);
    // The UTF-16 form could carry the lone unit as it is, yet it must be refused there as well.
    for (CharCode code : {CharCode::UTF8, CharCode::UTF16, CharCode::UTF32BE}) {
        std::string bytes;
        EXPECT_FALSE(s.ToBytes(code, bytes, Conversion::Strict));
        ASSERT_TRUE(s.ToBytes(code, bytes, Conversion::Lossy));
        UniString back;
        ASSERT_TRUE(UniString::FromBytes(bytes.data(), bytes.size(), code, back, Conversion::Strict));
        EXPECT_EQ(back.ToUTF8(), "a?b");
    }
}

TEST(UniString, ApplicationEncodingFollowsTheSession)
{
    {
        // The block closes this session before one with other options is opened below.
        kvhost::Session session;  // UTF-8 by default
        EXPECT_EQ(UniString("caf\xC3\xA9"), UniString::FromUTF8("caf\xC3\xA9"));
    }
    kvhost::SessionOptions o;
    o.applicationCharset = "windows-1252";
    kvhost::Session session(o);
    // E9 alone is malformed UTF-8 but is é in windows-1252, so the right result shows that Default
    // follows the session option.
    UniString s("caf\xE9", CharCode::Default);
    EXPECT_EQ(s.ToUTF8(), "caf\xC3\xA9");
    std::string bytes;
    ASSERT_TRUE(UniString::FromUTF8("\xE2\x82\xAC").ToBytes(CharCode::Default, bytes, Conversion::Strict));
    // The single byte 80 for the euro sign also tells windows-1252 from ISO Latin 1, which has no
    // euro.
    EXPECT_EQ(bytes, B({0x80}));
}

TEST(UniString, UnknownApplicationCharsetFailsEveryConversion)
{
    kvhost::SessionOptions o;
    // With no converter for the name, even plain ASCII in lossy mode has to fail; lossy forgives
    // characters, not a missing charset.
    o.applicationCharset = "no-such-charset";
    kvhost::Session session(o);
    UniString out;
    EXPECT_FALSE(UniString::FromBytes("a", 1, CharCode::Default, out, Conversion::Lossy));
    std::string bytes;
    EXPECT_FALSE(UniString::FromUTF8("a").ToBytes(CharCode::Default, bytes, Conversion::Lossy));
}

TEST(UniString, EmptyAndNullInput)
{
    kvhost::Session session;
    // Holds text first, so that success on empty input is seen to clear it.
    UniString out = UniString::FromUTF8("x");
    EXPECT_TRUE(UniString::FromBytes("", 0, CharCode::UTF16, out, Conversion::Strict));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_TRUE(UniString(static_cast<const char*>(nullptr)).IsEmpty());
    // A null pointer with a count above zero is an error in lossy mode too, unlike the null C
    // string above, which gives an empty text.
    EXPECT_FALSE(UniString::FromBytes(nullptr, 3, CharCode::UTF8, out, Conversion::Lossy));
    std::string bytes = "junk";
    // No text gives no bytes at all, not even a byte order mark.
    EXPECT_TRUE(UniString().ToBytes(CharCode::UTF32, bytes, Conversion::Strict));
    EXPECT_TRUE(bytes.empty());
}

TEST(UniString, CountedConstructorStopsAtTheCount)
{
    kvhost::Session session;
    UniString s("abcdef", 3, CharCode::ASCII);
    EXPECT_EQ(s.ToUTF8(), "abc");
}

// Each mapping takes one unit and returns one unit, so a mapping that needs more units cannot be
// expressed.
struct CaseMapCase {
    GS::UniChar in, upper, lower;
};

// The static mappings of single units are checked before any session exists; the session is opened
// for the whole strings further down.
TEST(UniString, SimpleCaseMappingIsOneUnitToOneUnit)
{
    // Where full case mapping would give several units, the simple one is expected: ß stays as it
    // is instead of becoming SS, and İ goes to a plain i without a combining dot.
    const CaseMapCase table[] = {
        {'a', 'A', 'a'},       {'Z', 'Z', 'z'},       {'1', '1', '1'},
        {0x00E9, 0x00C9, 0x00E9},  // é
        {0x0436, 0x0416, 0x0436},  // ж
        {0x00DF, 0x00DF, 0x00DF},  // ß has no one-unit upper case
        {0x0130, 0x0130, 0x0069},  // İ
        {0x65E5, 0x65E5, 0x65E5},  // 日
        {0xD83D, 0xD83D, 0xD83D},  // half of a pair stays
    };
    for (const CaseMapCase& c : table) {
        EXPECT_EQ(UniString::ToUpperCase(c.in), c.upper) << std::hex << c.in;
        EXPECT_EQ(UniString::ToLowerCase(c.in), c.lower) << std::hex << c.in;
    }
    kvhost::Session session;
    UniString s = UniString::FromUTF8("Stra\xC3\x9F" "e \xD0\x9C\xD0\xB8\xD1\x80");  // Straße Мир
    EXPECT_EQ(s.ToUpperCase().ToUTF8(), "STRA\xC3\x9F" "E \xD0\x9C\xD0\x98\xD0\xA0");
    EXPECT_EQ(s.ToLowerCase().ToUTF8(), "stra\xC3\x9F" "e \xD0\xBC\xD0\xB8\xD1\x80");
    // The length is kept because ß is not expanded; code that holds indices into a string can use
    // them on its mapped form.
    EXPECT_EQ(s.ToUpperCase().GetLength(), s.GetLength());
}

TEST(UniString, IsEqualWithAndWithoutCase)
{
    kvhost::Session session;
    UniString a = UniString::FromUTF8("\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2 AUT");  // ПРИВЕТ AUT
    UniString b = UniString::FromUTF8("\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 aut");  // привет aut
    EXPECT_FALSE(a.IsEqual(b));
    // The second argument ignores case, and it has to work beyond ASCII.
    EXPECT_TRUE(a.IsEqual(b, true));
    EXPECT_TRUE(a.IsEqual(a));
    // Ignoring case still compares the whole text: neither a matching tail here nor a matching
    // start in the next check is enough.
    EXPECT_FALSE(a.IsEqual(UniString::FromUTF8("AUT"), true));
    EXPECT_FALSE(UniString("AUT").IsEqual(UniString("AUTO"), true));
    EXPECT_TRUE(UniString().IsEqual(UniString(), true));
}

TEST(UniString, EditingKeepsUnits)
{
    kvhost::Session session;
    UniString s("ab");
    // The source is the string's own buffer, which may move while it grows; the old units must be
    // read correctly all the same.
    s.Append(s);
    EXPECT_EQ(s.ToUTF8(), "abab");
    // Again from its own buffer: units 1 and 2 of "abab" are "ba", which gives "ababba".
    s.Append(s.ToUStr() + 1, 2);
    EXPECT_EQ(s.ToUTF8(), "ababba");
    s.SetLength(2);
    EXPECT_EQ(s.ToUTF8(), "ab");
    // Growing fills the new unit with zero and does not bring back the "a" that was cut off just
    // before.
    s.SetLength(3);
    EXPECT_EQ(s.GetLength(), 3u);
    EXPECT_EQ(s[2], 0);
    const GS::UniChar* z = s.ToUStr();
    EXPECT_EQ(z[0], 'a');
    // One past the length: the pointer from ToUStr is terminated, also when the text itself ends
    // in a zero unit.
    EXPECT_EQ(z[3], 0);
    EXPECT_EQ((UniString("x") + UniString("y")).ToUTF8(), "xy");
    EXPECT_TRUE(UniString("a") < UniString("b"));
}

}  // namespace
