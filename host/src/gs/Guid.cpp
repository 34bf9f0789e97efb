// GS::Guid: generation from the session's seeded generator and the text form.
#include "GS/Guid.h"

#include "API/HostErrors.h"
#include "Session.h"

#include <cstring>

namespace GS {

const Guid NULLGuid;

namespace {
// Sixteen bytes give 32 hex digits, and the four dashes bring the text to 36 characters.
constexpr std::size_t kTextLength = 36;
// Offsets of the dashes in "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX".
constexpr bool IsDash(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

// Gives 0 to 15 for a digit of either case and -1 for any other character, so the sign has to be
// tested before the value is shifted into a byte.
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

Guid Guid::Generate()
{
    std::array<UInt8, 16> b{};
    kvhost::CurrentSession().NextGuidBytes(b.data());
    return Guid(b);
}

// Takes the text with or without one pair of braces. `out` is written after the last character has
// passed, so a refused text leaves it as it was.
bool Guid::FromText(std::string_view text, Guid& out)
{
    if (text.size() == kTextLength + 2 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, kTextLength);
    if (text.size() != kTextLength)
        return false;
    std::array<UInt8, 16> b{};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < kTextLength; ++i) {
        if (IsDash(i)) {
            if (text[i] != '-')
                return false;
            continue;
        }
        int v = HexValue(text[i]);
        if (v < 0)
            return false;
        // The high digit comes first: for "3F" nibble 0 stores 0x30 and nibble 1 ors in 0x0F,
        // giving 0x3F.
        b[nibble / 2] = UInt8(b[nibble / 2] | (nibble % 2 ? v : v << 4));
        ++nibble;
    }
    out = Guid(b);
    return true;
}

GSErrCode Guid::ConvertFromString(const char* text)
{
    if (!text)
        return ErrParam;
    return FromText(text, *this) ? NoError : ErrParam;
}

GSErrCode Guid::ConvertFromString(const UniString& text)
{
    std::string bytes;
    // Strict, so a lone surrogate is refused here instead of reaching the parser as a '?'.
    if (!text.ToBytes(CharCode::UTF8, bytes, Conversion::Strict))
        return ErrParam;
    return FromText(bytes, *this) ? NoError : ErrParam;
}

// `buffer` must have room for 37 characters, the text and its closing zero.
void Guid::ConvertToString(char* buffer) const
{
    std::string t = ToText();
    std::memcpy(buffer, t.c_str(), t.size() + 1);
}

std::string Guid::ToText() const
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string t;
    t.reserve(kTextLength);
    for (std::size_t i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 land at text offsets 8, 13, 18 and 23, where IsDash
        // expects them.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            t += '-';
        t += kHex[bytes_[i] >> 4];
        t += kHex[bytes_[i] & 0x0F];
    }
    return t;
}

UniString Guid::ToUniString() const { return UniString::FromUTF8(ToText()); }

bool Guid::IsNull() const
{
    for (UInt8 b : bytes_)
        if (b)
            return false;
    return true;
}

}  // namespace GS
