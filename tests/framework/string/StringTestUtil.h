// Helpers of the string tests: UTF-8 in and out, lists as vectors.
#pragma once
#include "QM_String.h"

#include <string>
#include <vector>

namespace kvtest {

inline QM_String U8(const char* utf8) { return QM_String(utf8, QM_String::UTF8); }

inline std::string Str(const QM_String& s)
{
    if (!s.units)
        return "<null>";
    QM_CString c = s.ToCStr(QM_String::UTF8);
    return std::string(c.bytes, c.length ? c.length - 1 : 0);
}

inline std::vector<std::string> Strs(const QM_List<QM_String>& l)
{
    std::vector<std::string> v;
    for (QM_Long i = 0; i < l.count; ++i)
        v.push_back(Str((*l.handle)[i]));
    return v;
}

inline std::string Hex(const char* bytes, std::size_t n)
{
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        if (i)
            s += ' ';
        s += d[(unsigned char)bytes[i] >> 4];
        s += d[(unsigned char)bytes[i] & 15];
    }
    return s;
}

}  // namespace kvtest
