// Small text tests shared by the version-line splitting and the update check.
#pragma once
#include "QM_Language.h"
#include "QM_String.h"

#include <limits>

namespace kv::update {

// Same units; an empty text equals an empty one whether it holds a buffer or not.
inline bool SameText(QM_String const& a, QM_String const& b)
{
    return a.length == b.length && (a.length == 0 || QM_String::Compare(a, 0, b, 0, 0) == 0);
}

inline bool SameText(QM_String const& a, char const* b) { return SameText(a, QM_String(b)); }

// A 16-bit field read with QM_String::ToLong. Text without digits reads there as the largest
// long, and longer numbers would wrap: both give 0, as a missing field does.
inline short ShortFromText(QM_String const& text)
{
    if (text.length == 0)
        return 0;
    const QM_Long v = QM_String::ToLong(text.ToCStr(QM_String::Application).bytes);
    if (v < std::numeric_limits<short>::min() || v > std::numeric_limits<short>::max())
        return 0;
    return short(v);
}

// The language whose suffix the token is, compared without regard to case; -1 for none.
inline int LanguageOfSuffix(QM_String const& token)
{
    for (int i = 0; i < kQM_LanguageCount; ++i) {
        const QM_String suffix = QM_Language_Suffix(i);
        if (token.length == suffix.length && QM_String::CompareIgnoreCase(token, 0, suffix, 0, 0) == 0)
            return i;
    }
    return -1;
}

inline bool IsDigitUnit(unsigned short u) { return u >= '0' && u <= '9'; }

}  // namespace kv::update
