// GS::Guid: generation from the session's seeded generator and the text form.
#include "GS/Guid.h"

#include "Session.h"

#include <cstdio>

namespace GS {

const Guid NULLGuid;

Guid Guid::Generate()
{
    std::array<UInt8, 16> bytes{};
    kvhost::CurrentSession().NextGuidBytes(bytes.data());
    return Guid(bytes);
}

namespace {
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}  // namespace

bool Guid::FromText(std::string_view text, Guid& out)
{
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    if (text.size() != 36)
        return false;
    std::array<UInt8, 16> bytes{};
    int n = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return false;
            ++i;
            continue;
        }
        const int hi = HexValue(text[i]);
        const int lo = HexValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[n++] = UInt8(hi * 16 + lo);
        i += 2;
    }
    out = Guid(bytes);
    return true;
}

std::string Guid::ToText() const
{
    char buf[37];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  bytes_[0], bytes_[1], bytes_[2], bytes_[3], bytes_[4], bytes_[5], bytes_[6], bytes_[7],
                  bytes_[8], bytes_[9], bytes_[10], bytes_[11], bytes_[12], bytes_[13], bytes_[14], bytes_[15]);
    return buf;
}

UniString Guid::ToUniString() const { return UniString::FromUTF8(ToText()); }

bool Guid::IsNull() const
{
    for (UInt8 b : bytes_)
        if (b)
            return false;
    return true;
}

GSErrCode Guid::ConvertFromString(const char* text)
{
    Guid g;
    if (!text || !FromText(text, g))
        return ErrParam;
    *this = g;
    return NoError;
}

GSErrCode Guid::ConvertToString(std::string& text) const
{
    text = ToText();
    return NoError;
}

}  // namespace GS
