// QM_String's encodings: the conversion engine, byte-order marks, the UTF-8 test, detection.
#include "StringTestUtil.h"

#include "Session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using kvtest::Hex;
using kvtest::Str;
using kvtest::U8;
using E = QM_String::Encoding;

std::string Bytes(const QM_CString& c) { return std::string(c.bytes ? c.bytes : "", c.length); }

// "aЖ€😀" in every Unicode form.
const char kUtf8[] = "a\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80";
const std::string kUtf16LE("a\0\x16\x04\xAC\x20\x3D\xD8\x00\xDE", 10);
const std::string kUtf16BE("\0a\x04\x16\x20\xAC\xD8\x3D\xDE\x00", 10);
const std::string kUtf32LE("a\0\0\0\x16\x04\0\0\xAC\x20\0\0\x00\xF6\x01\0", 16);
const std::string kUtf32BE("\0\0\0a\0\0\x04\x16\0\0\x20\xAC\0\x01\xF6\x00", 16);

TEST(QM_StringEncoding, UnicodeFormsRoundTrip)
{
    kvhost::Session s;
    struct Case {
        E encoding;
        std::string bytes;
        unsigned term;
    };
    const Case cases[] = {
        {QM_String::UTF8, kUtf8, 1},
        {QM_String::UTF16, kUtf16LE, 2},
        {QM_String::UTF16BE, kUtf16BE, 2},
        {QM_String::UTF32, kUtf32LE, 4},
        {QM_String::UTF32BE, kUtf32BE, 4},
    };
    const QM_String expected = U8(kUtf8);
    ASSERT_EQ(expected.length, 5u);
    for (const Case& c : cases) {
        QM_String t(c.bytes.data(), unsigned(c.bytes.size()), c.encoding);
        EXPECT_EQ(QM_String::Compare(t, 0, expected, 0, 0), 0) << c.encoding;
        QM_CString out = expected.ToCStr(c.encoding);
        EXPECT_EQ(out.encoding, c.encoding);
        ASSERT_EQ(out.length, c.bytes.size() + c.term) << c.encoding;
        EXPECT_EQ(Hex(out.bytes, c.bytes.size()), Hex(c.bytes.data(), c.bytes.size())) << c.encoding;
        for (unsigned k = 0; k < c.term; ++k)
            EXPECT_EQ(out.bytes[c.bytes.size() + k], 0);
        // Zero-terminated forms read up to the encoding's own terminator.
        std::string terminated = c.bytes + std::string(c.term, '\0');
        QM_String z(terminated.data(), 0, c.encoding);
        EXPECT_EQ(z.length, 5u) << c.encoding;
        EXPECT_EQ(QM_String::QM_StringToCStringLenBytes(c.encoding, expected, 0, 0), QM_Long(c.bytes.size()));
    }
}

TEST(QM_StringEncoding, ConvertChangeEncodingCodes)
{
    kvhost::Session s;
    char buf[16];
    std::memset(buf, 'X', sizeof(buf));
    EXPECT_EQ(QM_String::ConvertChangeEncoding(QM_String::UTF8, nullptr, 0, QM_String::UTF16, buf, 16, true, true), -3);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(QM_String::ConvertChangeEncoding(QM_String::Unsupported, "a", 1, QM_String::UTF8, buf, 16, true, true), -4);
    EXPECT_EQ(QM_String::ConvertChangeEncoding(QM_String::UTF8, "a", 1, QM_String::Undetected, buf, 16, true, true), -5);

    // Empty source: the terminator alone, measured or written.
    EXPECT_EQ(QM_String::ConvertChangeEncoding(QM_String::UTF8, "", 0, QM_String::UTF16, nullptr, 0, true, true), 2);
    EXPECT_EQ(QM_String::ConvertChangeEncoding(QM_String::UTF8, "", 0, QM_String::UTF16, nullptr, 0, false, true), 0);
    EXPECT_EQ(QM_String::ConvertChangeEncoding(QM_String::UTF8, "", 0, QM_String::UTF32, buf, 3, true, true), -2);
    EXPECT_EQ(QM_String::ConvertChangeEncoding(QM_String::UTF8, "", 0, QM_String::UTF32, buf, 4, true, true), 4);

    // Measuring and converting.
    EXPECT_EQ(QM_String::ConvertChangeEncoding(QM_String::UTF8, kUtf8, 0, QM_String::UTF16, nullptr, 0, true, false), 12);
    EXPECT_EQ(QM_String::ConvertChangeEncoding(QM_String::UTF8, kUtf8, 0, QM_String::UTF16, buf, 12, true, false), 12);
    EXPECT_EQ(std::string(buf, 10), kUtf16LE);
    EXPECT_EQ(QM_String::ConvertChangeEncoding(QM_String::UTF8, kUtf8, 0, QM_String::UTF16, buf, 12, false, false), 10);
    // The target too small: only whole characters are written, -2.
    std::memset(buf, 'X', sizeof(buf));
    EXPECT_EQ(QM_String::ConvertChangeEncoding(QM_String::UTF8, kUtf8, 0, QM_String::UTF8, buf, 5, true, false), -2);
    EXPECT_EQ(Hex(buf, 3), "61 D0 96");
    EXPECT_EQ(QM_String::ConvertChangeEncoding(QM_String::UTF8, kUtf8, 0, QM_String::UTF8, buf, 10, true, false), -2);
    EXPECT_EQ(QM_String::ConvertChangeEncoding(QM_String::UTF8, kUtf8, 0, QM_String::UTF8, buf, 11, true, false), 11);
    EXPECT_EQ(QM_String::ConvertChangeEncoding(QM_String::UTF8, "\xD0\x96", 0, QM_String::UTF8, buf, 1, true, false), -1);
    // A counted source converts exactly that many bytes.
    EXPECT_EQ(QM_String::ConvertChangeEncoding(QM_String::UTF8, "abcdef", 3, QM_String::UTF8, buf, 16, true, false), 4);
    EXPECT_STREQ(buf, "abc");
}

TEST(QM_StringEncoding, UnrepresentableCharacters)
{
    kvhost::Session s;
    char buf[16];
    // Lossy: '?' for what ASCII cannot hold.
    EXPECT_EQ(QM_String::ConvertChangeEncoding(QM_String::UTF8, "a\xD0\x96" "b", 0, QM_String::ASCII, buf, 16, true, true), 4);
    EXPECT_STREQ(buf, "a?b");
    if (kv::kWindowsVariant) {
        // The Windows variant always replaces.
        EXPECT_EQ(QM_String::ConvertChangeEncoding(QM_String::UTF8, "a\xD0\x96" "b", 0, QM_String::ASCII, buf, 16, true, false), 4);
        EXPECT_STREQ(buf, "a?b");
    } else {
        // Strict: measuring gives the part that can be encoded; converting stops there with -2,
        // or -1 when not even the first character can be.
        EXPECT_EQ(QM_String::ConvertChangeEncoding(QM_String::UTF8, "a\xD0\x96" "b", 0, QM_String::ASCII, nullptr, 0, true, false), 2);
        EXPECT_EQ(QM_String::ConvertChangeEncoding(QM_String::UTF8, "a\xD0\x96" "b", 0, QM_String::ASCII, buf, 16, true, false), -2);
        EXPECT_EQ(buf[0], 'a');
        EXPECT_EQ(QM_String::ConvertChangeEncoding(QM_String::UTF8, "\xD0\x96" "b", 0, QM_String::ASCII, nullptr, 0, true, false), -1);
    }
    // ToCStr is lossy in both variants.
    QM_CString c = U8("x\xD0\x96").ToCStr(QM_String::ISOLatin1);
    EXPECT_EQ(Bytes(c), std::string("x?\0", 3));
}

TEST(QM_StringEncoding, InvalidSourceBytes)
{
    kvhost::Session s;
    const char bad[] = "ab\xC3(";  // a cut two-byte sequence
    QM_String t("kept", QM_String::Application);
    const bool ok = QM_String::CStringToQM_String(t, bad, 0, QM_String::UTF8, false);
    if (kv::kWindowsVariant) {
        // Replaced instead of refused.
        EXPECT_TRUE(ok);
        EXPECT_EQ(t.length, 4u);
        EXPECT_EQ(t.UCharAt(0), 'a');
    } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(Str(t), "kept");  // left as it was
        EXPECT_EQ(QM_String(bad, QM_String::UTF8).units, nullptr);
        EXPECT_EQ(QM_String::ConvertChangeEncoding(QM_String::UTF8, bad, 0, QM_String::UTF16, nullptr, 0, true, true), -1);
    }
    // Invalid UTF-32 code points become U+FFFD in both variants.
    const std::string cp("\x00\xD8\x00\x00\x00\x00\x11\x00", 8);
    QM_String u(cp.data(), 8, QM_String::UTF32);
    ASSERT_EQ(u.length, 2u);
    EXPECT_EQ(u.UCharAt(0), 0xFFFD);
    EXPECT_EQ(u.UCharAt(1), 0xFFFD);
}

TEST(QM_StringEncoding, CStringToQM_StringSetsAndAppends)
{
    kvhost::Session s;
    QM_String t("ab", QM_String::Application);
    EXPECT_TRUE(QM_String::CStringToQM_String(t, "cd", 0, QM_String::UTF8, true));
    EXPECT_EQ(Str(t), "abcd");
    EXPECT_EQ(t.capacity, 5u);
    EXPECT_TRUE(QM_String::CStringToQM_String(t, nullptr, 0, QM_String::UTF8, true));
    EXPECT_EQ(Str(t), "abcd");
    EXPECT_TRUE(QM_String::CStringToQM_String(t, nullptr, 0, QM_String::UTF8, false));
    EXPECT_EQ(t.units, nullptr);
    EXPECT_FALSE(QM_String::CStringToQM_String(t, "x", 0, QM_String::Undetected, false));
    // Bytes after a zero in a counted source are not part of the text.
    const char withZero[] = {'a', 0, 'b'};
    EXPECT_TRUE(QM_String::CStringToQM_String(t, withZero, 3, QM_String::UTF8, false));
    EXPECT_EQ(t.length, 1u);
    const std::string utf16z("a\0\0\0", 4);
    EXPECT_TRUE(QM_String::CStringToQM_String(t, utf16z.data(), 4, QM_String::UTF16, false));
    EXPECT_EQ(t.length, 1u);
    // Encodings 3 to 9 and unknown values mean the application encoding.
    EXPECT_EQ(Str(QM_String("app", static_cast<E>(5))), "app");
    EXPECT_EQ(Str(QM_String("app", static_cast<E>(777))), "app");
}

TEST(QM_StringEncoding, ToCStringForms)
{
    kvhost::Session s;
    const QM_String t = U8("abc\xD0\x96");
    char* bytes = nullptr;
    unsigned n = 0;
    ASSERT_TRUE(QM_String::QM_StringToCString(&bytes, n, QM_String::UTF8, t, 1, 3));
    EXPECT_EQ(std::string(bytes, n), std::string("bc\xD0\x96\0", 5));
    delete[] bytes;
    ASSERT_TRUE(QM_String::QM_StringToCString(&bytes, n, QM_String::UTF16, QM_String(), 0, 0));
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(bytes[0] | bytes[1], 0);
    delete[] bytes;
    EXPECT_FALSE(QM_String::QM_StringToCString(&bytes, n, QM_String::Unsupported, t, 0, 0));
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(n, 0u);

    EXPECT_EQ(QM_String::QM_StringToCStringLenBytes(QM_String::UTF8, t, 3, 1), 2);
    EXPECT_EQ(QM_String::QM_StringToCStringLenBytes(QM_String::UTF8, QM_String(), 0, 0), 0);
    EXPECT_EQ(QM_String::QM_StringToCStringLenBytes(QM_String::Undetected, t, 0, 0), -1);

    QM_CString c = t.ToCStr(QM_String::UTF8);
    t.ToCStr(c, QM_String::UTF16);  // the previous bytes are released
    EXPECT_EQ(c.length, 10u);
    EXPECT_EQ(c.encoding, QM_String::UTF16);
    QM_CString failed = t.ToCStr(QM_String::Undetected);
    EXPECT_EQ(failed.bytes, nullptr);
    EXPECT_EQ(failed.length, 0u);
}

TEST(QM_StringEncoding, SingleCharacters)
{
    kvhost::Session s;
    EXPECT_EQ(QM_String::CharToQM_Char('A', QM_String::Application), 'A');
    EXPECT_EQ(QM_String::CharToQM_Char(char(0xE9), QM_String::ISOLatin1), 0xE9);
    // A lone lead byte: refused, or in the Windows variant replaced by the host's '?'.
    EXPECT_EQ(QM_String::CharToQM_Char(char(0xD0), QM_String::UTF8), kv::kWindowsVariant ? '?' : 0);
    EXPECT_EQ(QM_String::QM_CharToChar('z', QM_String::Application), 'z');
    EXPECT_EQ(QM_String::QM_CharToChar(0xE9, QM_String::ISOLatin1), char(0xE9));
    EXPECT_EQ(QM_String::QM_CharToChar(0x0416, QM_String::ISOLatin1), '?');
    EXPECT_EQ(QM_String::QM_CharToChar(0x0416, QM_String::UTF8), '?');
    EXPECT_EQ(QM_String::QM_CharToLowerCase('Q'), 'q');
    EXPECT_EQ(QM_String::QM_CharToUpperCase(0x0436), 0x0416);

    unsigned short out[8];
    QM_String::CopyCStrToUStr(out, "h\xD0\x96");
    EXPECT_EQ(out[0], 'h');
    EXPECT_EQ(out[1], 0x0416);
    EXPECT_EQ(out[2], 0);
    out[0] = 'x';
    QM_String::CopyQM_StringToUStr(out, QM_String());
    EXPECT_EQ(out[0], 0);
    QM_String::CopyQM_StringToUStr(out, QM_String("ok", QM_String::Application));
    EXPECT_EQ(out[1], 'k');
    EXPECT_EQ(out[2], 0);
}

TEST(QM_StringEncoding, ByteOrderMarks)
{
    kvhost::Session s;
    struct Case {
        E encoding;
        std::string mark;
    };
    const Case marks[] = {
        {QM_String::UTF8, "\xEF\xBB\xBF"},
        {QM_String::UTF16, "\xFF\xFE"},
        {QM_String::UTF16BE, "\xFE\xFF"},
        {QM_String::UTF32, std::string("\xFF\xFE\0\0", 4)},
        {QM_String::UTF32BE, std::string("\0\0\xFE\xFF", 4)},
        {QM_String::UTF7, ""},
        {QM_String::ASCII, ""},
    };
    for (const Case& c : marks)
        EXPECT_EQ(Bytes(QM_String::GetBOM(c.encoding)), c.mark) << c.encoding;

    struct Detect {
        std::string data;
        unsigned len;
        E encoding;
    };
    const Detect detects[] = {
        {"\xFE\xFF" "a", 2, QM_String::UTF16BE},
        {std::string("\xFF\xFE\0\0", 4), 4, QM_String::UTF32},
        {std::string("\xFF\xFE" "a\0", 4), 2, QM_String::UTF16},
        {"\xFF\xFE", 2, QM_String::UTF16},
        {"\x0E\xFE\xFF", 3, QM_String::Unsupported},
        {"\xEF\xBB\xBFx", 3, QM_String::UTF8},
        {"\xF7\x64\x4C", 3, QM_String::Unsupported},
        {"\xFB\xEE\x28", 3, QM_String::Unsupported},
        {"+/v8-", 5, QM_String::UTF7},
        {"+/v8x", 4, QM_String::UTF7},
        {"+/v9", 4, QM_String::UTF7},
        {"+/v", 0, QM_String::Undetected},
        {"\x84\x31\x95\x33", 4, QM_String::Unsupported},
        {"\xDD\x73\x66\x73", 4, QM_String::Unsupported},
        {std::string("\0\0\xFE\xFF", 4), 4, QM_String::UTF32BE},
        {"\xEF\xBB", 0, QM_String::Undetected},
        {"a", 0, QM_String::Undetected},
    };
    for (const Detect& d : detects) {
        E e = QM_String::Undetected;
        EXPECT_EQ(QM_String::DetectBOM(d.data.data(), unsigned(d.data.size()), e), d.len) << Hex(d.data.data(), d.data.size());
        EXPECT_EQ(e, d.encoding) << Hex(d.data.data(), d.data.size());
    }
    E e = QM_String::ASCII;
    EXPECT_EQ(QM_String::DetectBOM(nullptr, 4, e), 0u);
    EXPECT_EQ(e, QM_String::ASCII);  // untouched without a mark
}

TEST(QM_StringEncoding, IsUTF8)
{
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"plain", true},
        {"\xC2\x80", true},
        {"\xDF\xBF", true},
        {"\xC0\x80", false},      // overlong
        {"\xC1\xBF", false},
        {"\xE0\xA0\x80", true},
        {"\xE0\x9F\xBF", false},  // overlong
        {"\xED\x9F\xBF", true},
        {"\xED\xA0\x80", false},  // surrogate
        {"\xEE\x80\x80", true},
        {"\xF0\x90\x80\x80", true},
        {"\xF0\x8F\xBF\xBF", false},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\x80", false},
        {"\xE2\x82", false},  // cut by the end
        {"\xE2" "a" "\xAC", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QM_String::IsUTF8(c.bytes.data(), unsigned(c.bytes.size()), false), c.valid) << Hex(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(QM_String::IsUTF8(c.bytes.c_str(), false), c.valid) << Hex(c.bytes.data(), c.bytes.size());
    }
    EXPECT_FALSE(QM_String::IsUTF8("ascii", true));
    EXPECT_TRUE(QM_String::IsUTF8("\xC3\xA9", true));
    EXPECT_TRUE(QM_String::IsUTF8("", 0u, false));
    EXPECT_FALSE(QM_String::IsUTF8("", 0u, true));
    EXPECT_FALSE(QM_String::IsUTF8(nullptr, false));
    // The counted form stops at the count, even inside a longer buffer.
    EXPECT_FALSE(QM_String::IsUTF8("\xC3\xA9", 1u, false));
}

TEST(QM_StringEncoding, TextToStringDetects)
{
    kvhost::Session s;
    struct Case {
        const char* name;
        std::string data;
        bool detect;
        E defaultEncoding;
        E expected;
        std::string text;
    };
    const Case cases[] = {
        {"ASCII reads as UTF-8", "hello", true, QM_String::ASCII, QM_String::UTF8, "hello"},
        {"nothing is UTF-32", "", true, QM_String::ASCII, QM_String::UTF32, ""},
        {"UTF-16 mark", std::string("\xFF\xFE" "A\0", 4), true, QM_String::ASCII, QM_String::UTF16, "A"},
        {"UTF-8 mark", "\xEF\xBB\xBFh\xC3\xA9", false, QM_String::ASCII, QM_String::UTF8, "h\xC3\xA9"},
        {"a mark alone", "\xEF\xBB\xBF", true, QM_String::ASCII, QM_String::UTF8, ""},
        {"UTF-16 without mark", std::string("h\0e\0l\0l\0o\0!\0", 12), true, QM_String::ASCII, QM_String::UTF16, "hello!"},
        {"UTF-16BE without mark", std::string("\0h\0e\0y", 6), true, QM_String::ASCII, QM_String::UTF16BE, "hey"},
        {"UTF-32 without mark", kUtf32LE, true, QM_String::ASCII, QM_String::UTF32, kUtf8},
        {"UTF-32BE without mark", kUtf32BE, true, QM_String::ASCII, QM_String::UTF32BE, kUtf8},
        {"UTF-8 without mark", kUtf8, true, QM_String::ASCII, QM_String::UTF8, kUtf8},
        {"no detection: default", "plain", false, QM_String::ISOLatin1, QM_String::ISOLatin1, "plain"},
        {"no detection: Latin-1", "caf\xE9", false, QM_String::ISOLatin1, QM_String::ISOLatin1, "caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        QM_String t("old", QM_String::Application);
        const E got = QM_String::TextToString(t, c.data.data(), unsigned(c.data.size()), c.detect, c.defaultEncoding);
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_EQ(Str(t), c.text) << c.name;
    }
}

TEST(QM_StringEncoding, TextToStringNeverReadsPastTheData)
{
    kvhost::Session s;
    // The data is not terminated: a mark with nothing after it, or no data at all, must not
    // be read as "up to the terminator". The buffer below is exactly the mark.
    std::unique_ptr<char[]> mark(new char[3]{'\xEF', '\xBB', '\xBF'});
    QM_String t("old", QM_String::Application);
    EXPECT_EQ(QM_String::TextToString(t, mark.get(), 3, true, QM_String::ASCII), QM_String::UTF8);
    EXPECT_EQ(Str(t), "");
    std::unique_ptr<char[]> none(new char[1]{'x'});
    EXPECT_EQ(QM_String::TextToString(t, none.get(), 0, false, QM_String::UTF8), QM_String::UTF8);
    EXPECT_EQ(Str(t), "");
    // Unterminated plain data of exactly its length.
    std::unique_ptr<char[]> data(new char[4]{'a', 'b', 'c', 'd'});
    EXPECT_EQ(QM_String::TextToString(t, data.get(), 4, false, QM_String::UTF8), QM_String::UTF8);
    EXPECT_EQ(Str(t), "abcd");
}

}  // namespace

namespace {

// A host whose application encoding is Windows-1252: literals and single characters
// follow it.
TEST(QM_StringEncoding, ApplicationEncodingIsTheHosts)
{
    kvhost::SessionOptions o;
    o.applicationCharset = "windows-1252";
    kvhost::Session s(o);
    const QM_String cafe("caf\xE9 \x80", QM_String::Application);
    ASSERT_EQ(cafe.length, 6u);
    EXPECT_EQ(cafe.UCharAt(3), 0xE9);
    EXPECT_EQ(cafe.UCharAt(5), 0x20AC);
    EXPECT_EQ(cafe.CharAt(3), '\xE9');
    EXPECT_EQ(cafe.CharAt(5), '\x80');
    EXPECT_EQ(kvtest::Str(cafe), "caf\xC3\xA9 \xE2\x82\xAC");
    QM_CString back = cafe.ToCStr(QM_String::Application);
    EXPECT_EQ(std::string(back.bytes, back.length), std::string("caf\xE9 \x80\0", 7));
    EXPECT_EQ(cafe.IndexOf('\x80'), 5);
    EXPECT_EQ(kvtest::U8("\xD0\x96").CharAt(0), '?');  // no Windows-1252 form
}

}  // namespace
