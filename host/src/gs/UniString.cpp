// GS::UniString. PROVISIONAL: UTF-8 only; the ICU conversions replace this.
#include "GS/UniString.h"

namespace GS {

namespace {
void AppendUtf8(std::vector<UniChar>& out, std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        UInt32 c = UInt8(s[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        if (extra)
            c &= (0x3F >> extra);
        if (i + extra >= s.size() + (extra ? 0 : 1) && extra) {
            out.push_back('?');
            break;
        }
        for (int k = 1; k <= extra; ++k)
            c = (c << 6) | (UInt8(s[i + k]) & 0x3F);
        i += 1 + extra;
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(UniChar(0xD800 + (c >> 10)));
            out.push_back(UniChar(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(UniChar(c));
        }
    }
}
}  // namespace

UniString::UniString(const char* bytes, CharCode) { if (bytes) AppendUtf8(units_, bytes); }
UniString::UniString(const char* bytes, USize n, CharCode) { if (bytes) AppendUtf8(units_, std::string_view(bytes, n)); }
UniString::UniString(const UniChar* units)
{
    if (units)
        while (*units)
            units_.push_back(*units++);
}
UniString::UniString(const UniChar* units, USize n) { if (units) units_.assign(units, units + n); }

UniString UniString::FromUTF8(std::string_view utf8)
{
    UniString s;
    AppendUtf8(s.units_, utf8);
    return s;
}

std::string UniString::ToUTF8() const
{
    std::string out;
    for (std::size_t i = 0; i < units_.size(); ++i) {
        UInt32 c = units_[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units_.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units_[++i] - 0xDC00);
        }
        if (c < 0x80) out += char(c);
        else if (c < 0x800) { out += char(0xC0 | (c >> 6)); out += char(0x80 | (c & 0x3F)); }
        else if (c < 0x10000) { out += char(0xE0 | (c >> 12)); out += char(0x80 | ((c >> 6) & 0x3F)); out += char(0x80 | (c & 0x3F)); }
        else { out += char(0xF0 | (c >> 18)); out += char(0x80 | ((c >> 12) & 0x3F)); out += char(0x80 | ((c >> 6) & 0x3F)); out += char(0x80 | (c & 0x3F)); }
    }
    return out;
}

const UniChar* UniString::ToUStr() const
{
    terminated_ = units_;
    terminated_.push_back(0);
    return terminated_.data();
}

UniString& UniString::Append(const UniString& o) { units_.insert(units_.end(), o.units_.begin(), o.units_.end()); return *this; }
UniString UniString::operator+(const UniString& o) const { UniString r = *this; r.Append(o); return r; }
bool UniString::IsEqual(const UniString& o, bool) const { return units_ == o.units_; }

}  // namespace GS
