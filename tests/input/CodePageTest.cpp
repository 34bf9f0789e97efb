// The code pages of outside text: every byte against ICU's converters, and UTF-8 checked.
#include "KvInput/CodePage.h"

#include <unicode/ucnv.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using kvinput::CodePage;

// The character ICU gives the byte, as UTF-8; empty when ICU has none.
std::string IcuChar(char const* converter, unsigned char byte)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* from = ucnv_open(converter, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << converter;
    UChar units[4] = {};
    const char in = char(byte);
    ucnv_setToUCallBack(from, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    const int32_t n = ucnv_toUChars(from, units, 4, &in, 1, &status);
    ucnv_close(from);
    if (U_FAILURE(status) || n != 1)
        return {};
    std::string out;
    kvinput::AppendCodePoint(char32_t(units[0]), out);
    return out;
}

struct PageCase {
    CodePage page;
    char const* icuName;
};

class CodePageBytes : public testing::TestWithParam<PageCase> {};

// Where ICU's tables follow the vendor rather than the code page's published mapping: IBM's
// swapped control bytes and micro sign as Greek mu, and C1 controls for the undefined bytes
// of Windows-1252, which the toolkit gives as U+FFFD.
struct Deviation {
    CodePage page;
    int byte;
    char const* published;
};
constexpr Deviation kDeviations[] = {
    {CodePage::Dos865, 0x1A, "\x1A"}, {CodePage::Dos865, 0x1C, "\x1C"},
    {CodePage::Dos865, 0x7F, "\x7F"}, {CodePage::Dos865, 0xE6, "\xC2\xB5"},
    {CodePage::Windows1252, 0x81, "\xEF\xBF\xBD"}, {CodePage::Windows1252, 0x8D, "\xEF\xBF\xBD"},
    {CodePage::Windows1252, 0x8F, "\xEF\xBF\xBD"}, {CodePage::Windows1252, 0x90, "\xEF\xBF\xBD"},
    {CodePage::Windows1252, 0x9D, "\xEF\xBF\xBD"},
};

TEST_P(CodePageBytes, EveryByteIsTheCharacterOfTheReferenceConverter)
{
    for (int b = 0; b < 256; ++b) {
        std::string ours;
        ASSERT_TRUE(kvinput::AppendUtf8(GetParam().page, std::string(1, char(b)), ours));
        std::string expected = IcuChar(GetParam().icuName, (unsigned char)b);
        for (auto const& d : kDeviations)
            if (d.page == GetParam().page && d.byte == b)
                expected = d.published;
        EXPECT_EQ(ours, expected) << GetParam().icuName << " byte " << b;
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, CodePageBytes,
                         testing::Values(PageCase{CodePage::Latin1, "ISO-8859-1"},
                                         PageCase{CodePage::Latin6, "ISO-8859-10"},
                                         PageCase{CodePage::Dos865, "ibm-865"},
                                         PageCase{CodePage::Windows1252, "windows-1252"}));

TEST(CodePage, Utf8IsTakenWhenWellFormedAndRefusedOtherwise)
{
    std::string out = "x";
    EXPECT_TRUE(kvinput::AppendUtf8(CodePage::Utf8, "H\xC3\xB8ydekurve", out));
    EXPECT_EQ(out, "xH\xC3\xB8ydekurve");
    EXPECT_FALSE(kvinput::AppendUtf8(CodePage::Utf8, "H\xF8ydekurve", out));
    EXPECT_FALSE(kvinput::AppendUtf8(CodePage::Utf8, "\xC3", out));
    EXPECT_EQ(out, "xH\xC3\xB8ydekurve");
}

TEST(CodePage, CodePointsOfEveryLength)
{
    std::string out;
    for (char32_t c : {char32_t(0x41), char32_t(0xE6), char32_t(0x2591), char32_t(0x1F600)})
        kvinput::AppendCodePoint(c, out);
    EXPECT_EQ(out, "A\xC3\xA6\xE2\x96\x91\xF0\x9F\x98\x80");
}

}  // namespace
