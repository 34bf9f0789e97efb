// Hex text of raw bytes, as the host's saved files hold records and memos.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace kvhost {

// Two lower-case digits a byte.
inline std::string Hex(const void* data, std::size_t n)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    const auto* b = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[b[i] >> 4];
        out += digits[b[i] & 15];
    }
    return out;
}

// The value of one hex digit of either case; -1 for any other character.
inline int HexDigit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The bytes of a hex text; false for an odd length or a character that is no digit.
inline bool Unhex(const std::string& text, std::vector<unsigned char>& out)
{
    if (text.size() % 2)
        return false;
    out.clear();
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back((unsigned char)(hi * 16 + lo));
    }
    return true;
}

}  // namespace kvhost
