// QM_String as a value: exactly sized buffers, access, search, transformation, splitting.
#include "QM_String.h"

#include "GS/UniString.h"

#include <cstring>
#include <new>

namespace {

// Largest unit count a buffer may have: capacities are unsigned 32-bit and include the
// terminator, so a size computed beyond this is refused rather than wrapped.
constexpr std::uint64_t kMaxUnits = 0xFFFFFFFFull;

// Heap memory of the strings: the macOS variant lets the standard out-of-memory exception
// escape, the Windows variant gets nothing back and reports failure.
unsigned short* NewUnits(std::uint64_t n)
{
    if (n == 0 || n > kMaxUnits) {
        if constexpr (kv::kWindowsVariant)
            return nullptr;
        else
            throw std::bad_alloc();
    }
    if constexpr (kv::kWindowsVariant)
        return new (std::nothrow) unsigned short[std::size_t(n)];
    else
        return new unsigned short[std::size_t(n)];
}

UInt32 UnitsLength(unsigned short const* s)
{
    UInt32 n = 0;
    while (s[n])
        ++n;
    return n;
}

// Unit copies that accept a null source when there is nothing to copy.
void CopyUnits(unsigned short* dst, unsigned short const* src, std::uint64_t n)
{
    if (n)
        std::memcpy(dst, src, std::size_t(n) * sizeof(unsigned short));
}

void MoveUnits(unsigned short* dst, unsigned short const* src, std::uint64_t n)
{
    if (n)
        std::memmove(dst, src, std::size_t(n) * sizeof(unsigned short));
}

bool IsBlank(unsigned short u, bool tabs) { return u == ' ' || (tabs && u == '\t'); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Storage

void QM_String::Release()
{
    delete[] units;
    units = nullptr;
    length = 0;
    capacity = 0;
}

bool QM_String::AllocExact(unsigned int nUnits, bool keep)
{
    unsigned short* fresh = NewUnits(nUnits);
    if (!fresh) {
        Release();
        return false;
    }
    if (keep && units) {
        UInt32 keepLen = length < nUnits ? length : nUnits - 1;
        CopyUnits(fresh, units, keepLen);
        fresh[keepLen] = 0;
        length = keepLen;
    } else {
        fresh[0] = 0;
        length = 0;
    }
    delete[] units;
    units = fresh;
    capacity = nUnits;
    return true;
}

bool QM_String::THIS_Alloc(unsigned int nUnits, bool keep)
{
    if (capacity >= nUnits)
        return true;
    return AllocExact(nUnits, keep);
}

bool QM_String::SetSize(unsigned int nUnits, bool keep)
{
    // At least the terminator.
    return AllocExact(nUnits ? nUnits : 1, keep);
}

void QM_String::SetToNullString() { Release(); }
void QM_String::THIS_DeallocSetNullString() { Release(); }

void QM_String::THIS_SetToNullString()
{
    units = nullptr;
    length = 0;
    capacity = 0;
}

bool QM_String::AssignUnits(unsigned short const* src, UInt32 n)
{
    if (std::uint64_t(n) + 1 > kMaxUnits) {
        Release();
        return false;
    }
    if (capacity >= n + 1) {
        MoveUnits(units, src, n);
    } else {
        unsigned short* fresh = NewUnits(std::uint64_t(n) + 1);
        if (!fresh) {
            Release();
            return false;
        }
        CopyUnits(fresh, src, n);
        delete[] units;
        units = fresh;
        capacity = n + 1;
    }
    units[n] = 0;
    length = n;
    return true;
}

bool QM_String::AppendUnits(unsigned short const* src, UInt32 n)
{
    const std::uint64_t need = std::uint64_t(length) + n + 1;
    if (need > kMaxUnits) {
        if constexpr (kv::kWindowsVariant) {
            Release();
            return false;
        } else {
            throw std::bad_alloc();
        }
    }
    if (capacity >= need) {
        MoveUnits(units + length, src, n);
    } else {
        // src may lie in our own buffer: copy before releasing it.
        unsigned short* fresh = NewUnits(need);
        if (!fresh) {
            Release();
            return false;
        }
        if (units)
            CopyUnits(fresh, units, length);
        CopyUnits(fresh + length, src, n);
        delete[] units;
        units = fresh;
        capacity = UInt32(need);
    }
    length += n;
    units[length] = 0;
    return true;
}

QM_String QM_String::FromUnits(unsigned short const* src, UInt32 n)
{
    QM_String s;
    s.AssignUnits(src, n);
    return s;
}

// ---------------------------------------------------------------------------------------
// Construction and assignment

QM_String::QM_String(char const* bytes, Encoding encoding) { CStringToQM_String(*this, bytes, 0, encoding, false); }

QM_String::QM_String(char const* bytes, unsigned int nBytes, Encoding encoding)
{
    CStringToQM_String(*this, bytes, nBytes, encoding, false);
}

QM_String::QM_String(unsigned short const* utf16)
{
    if (utf16)
        AssignUnits(utf16, UnitsLength(utf16));
}

QM_String::QM_String(unsigned short const* utf16, unsigned int nUnits)
{
    if (utf16 && nUnits)
        AssignUnits(utf16, nUnits);
}

QM_String::QM_String(QM_String const& other)
{
    if (other.units)
        AssignUnits(other.units, other.length);
}

QM_String::QM_String(QM_String* takeFrom)
{
    if (!takeFrom)
        return;
    units = takeFrom->units;
    length = takeFrom->length;
    capacity = takeFrom->capacity;
    takeFrom->THIS_SetToNullString();
}

QM_String::~QM_String() { delete[] units; }

QM_String& QM_String::operator=(char const* bytes)
{
    if (!bytes)
        Release();
    else
        CStringToQM_String(*this, bytes, 0, Application, false);
    return *this;
}

QM_String& QM_String::operator=(QM_String const& other)
{
    if (&other == this)
        return *this;
    if (!other.units)
        Release();
    else
        AssignUnits(other.units, other.length);
    return *this;
}

QM_String& QM_String::operator=(unsigned short const* utf16)
{
    if (!utf16)
        Release();
    else
        AssignUnits(utf16, UnitsLength(utf16));
    return *this;
}

bool QM_String::Set(char const* bytes, unsigned int nBytes, Encoding encoding)
{
    return CStringToQM_String(*this, bytes, nBytes, encoding, false);
}

bool QM_String::SetCat(char const* a, unsigned int na, char const* b, unsigned int nb, char const* c,
                       unsigned int nc)
{
    Release();
    bool ok = true;
    const std::pair<char const*, unsigned int> parts[] = {{a, na}, {b, nb}, {c, nc}};
    for (const auto& [text, max] : parts) {
        if (!text)
            continue;
        // The count never reaches past the string's own terminator.
        unsigned int n = 0;
        while ((max == 0 || n < max) && text[n])
            ++n;
        if (n == 0)
            ok = THIS_Alloc(length + 1, true) && ok;
        else
            ok = CStringToQM_String(*this, text, n, Application, true) && ok;
    }
    return ok;
}

bool QM_String::THIS_CopyString(QM_String const& other)
{
    if (!other.units) {
        Release();
        return false;
    }
    if (&other == this)
        return true;
    return AssignUnits(other.units, other.length);
}

bool QM_String::THIS_CopyString(QM_String const& other, unsigned int start, unsigned int count)
{
    if (!other.units || start > other.length) {
        Release();
        return false;
    }
    const UInt32 rest = other.length - start;
    const UInt32 n = count < rest ? count : rest;
    return AssignUnits(other.units + start, n);  // a move inside our own buffer is safe
}

bool QM_String::THIS_SetToConcatenatedString(QM_String const& a, QM_String const& b)
{
    if (!a.units && !b.units) {
        Release();
        return true;
    }
    QM_String joined;
    const std::uint64_t need = std::uint64_t(a.length) + b.length + 1;
    if (need > kMaxUnits || !joined.AllocExact(UInt32(need), false))
        return false;
    if (a.units)
        CopyUnits(joined.units, a.units, a.length);
    if (b.units)
        CopyUnits(joined.units + a.length, b.units, b.length);
    joined.length = UInt32(need - 1);
    joined.units[joined.length] = 0;
    if (capacity >= need) {
        CopyUnits(units, joined.units, need);
        length = joined.length;
    } else {
        delete[] units;
        units = joined.units;
        length = joined.length;
        capacity = joined.capacity;
        joined.THIS_SetToNullString();
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Appending

bool QM_String::THIS_Append(char const* bytes, unsigned int nBytes, Encoding encoding)
{
    if (!bytes)
        return true;
    return CStringToQM_String(*this, bytes, nBytes, encoding, true);
}

bool QM_String::THIS_Append(unsigned short const* utf16, unsigned int nUnits)
{
    if (!utf16 || nUnits == 0)
        return true;
    return AppendUnits(utf16, nUnits);
}

QM_String& QM_String::operator+=(char const* bytes)
{
    THIS_Append(bytes, 0, Application);
    return *this;
}

QM_String& QM_String::operator+=(QM_String const& other)
{
    if (other.units && other.length)
        AppendUnits(other.units, other.length);
    return *this;
}

QM_String QM_String::operator+(char const* bytes) const
{
    QM_String r(*this);
    r += bytes;
    return r;
}

QM_String QM_String::operator+(QM_String const& other) const
{
    QM_String r;
    r.THIS_SetToConcatenatedString(*this, other);
    return r;
}

QM_String operator+(char const* bytes, QM_String const& s)
{
    QM_String r(bytes, QM_String::Application);
    r += s;
    return r;
}

QM_String QM_String::RepeatedSequence(QM_String const& s, QM_Long n)
{
    QM_String r;
    if (n <= 0 || !s.units)
        return r;
    const std::uint64_t total = std::uint64_t(s.length) * std::uint64_t(n);
    // A product beyond what a buffer can hold gives the empty string, never a wrapped size.
    if (total + 1 > kMaxUnits || !r.AllocExact(UInt32(total + 1), false))
        return QM_String();
    for (QM_Long k = 0; k < n; ++k)
        CopyUnits(r.units + std::uint64_t(k) * s.length, s.units, s.length);
    r.length = UInt32(total);
    r.units[r.length] = 0;
    return r;
}

// ---------------------------------------------------------------------------------------
// Access

char QM_String::CharAt(unsigned int index) const
{
    if (!units || index >= length)
        return 0;
    return QM_CharToChar(units[index], Application);
}

void QM_String::SetCharAt(unsigned int index, char c)
{
    if (!units || index >= length)
        return;
    units[index] = CharToQM_Char(c, Application);
}

unsigned short QM_String::UCharAt(unsigned int index) const
{
    if (!units || index >= length)
        return 0;
    return units[index];
}

void QM_String::SetUCharAt(unsigned int index, unsigned short u)
{
    if (!units || index >= length)
        return;
    units[index] = u;
}

QM_String QM_String::Substring(unsigned int start) const
{
    if (!units || start > length)
        return QM_String();
    return FromUnits(units + start, length - start);
}

QM_String QM_String::Substring(unsigned int start, unsigned int count) const
{
    if (!units || start > length)
        return QM_String();
    const UInt32 rest = length - start;
    return FromUnits(units + start, count < rest ? count : rest);
}

QM_String QM_String::EndSubstring(unsigned int count, unsigned int beforeEnd) const
{
    if (!units || beforeEnd > length || std::uint64_t(count) + beforeEnd > length)
        return QM_String();
    return FromUnits(units + (length - beforeEnd - count), count);
}

QM_String QM_String::THIS_Trim(bool leading, bool trailing, bool tabs) const
{
    if (!units)
        return QM_String();
    UInt32 first = 0;
    while (first < length && IsBlank(units[first], tabs))
        ++first;
    // Blanks alone trim to the empty string whatever the flags.
    if (first == length)
        return FromUnits(units, 0);
    if (!leading)
        first = 0;
    UInt32 end = length;
    if (trailing)
        while (end > first && IsBlank(units[end - 1], tabs))
            --end;
    return FromUnits(units + first, end - first);
}

// ---------------------------------------------------------------------------------------
// Search

namespace {

template <class Fold>
bool MatchAt(unsigned short const* text, UInt32 textLen, UInt32 pos, QM_String const& p, Fold fold)
{
    if (std::uint64_t(pos) + p.length > textLen)
        return false;
    for (UInt32 k = 0; k < p.length; ++k)
        if (fold(text[pos + k]) != fold(p.units[k]))
            return false;
    return true;
}

unsigned short Same(unsigned short u) { return u; }

template <class Fold>
Int32 FindForward(QM_String const& s, QM_String const& p, unsigned int start, Fold fold)
{
    if (!s.units || !p.units || start >= s.length || p.length == 0)
        return -1;
    for (UInt32 pos = start; std::uint64_t(pos) + p.length <= s.length; ++pos)
        if (MatchAt(s.units, s.length, pos, p, fold))
            return Int32(pos);
    return -1;
}

}  // namespace

Int32 QM_String::IndexOf(QM_String const& pattern, unsigned int start) const
{
    return FindForward(*this, pattern, start, Same);
}

Int32 QM_String::IndexOfIgnoreCase(QM_String const& pattern, unsigned int start) const
{
    return FindForward(*this, pattern, start, QM_CharToLowerCase);
}

Int32 QM_String::LastIndexOf(QM_String const& pattern, unsigned int start) const
{
    if (!units || !pattern.units || start >= length || pattern.length == 0)
        return -1;
    for (std::int64_t pos = start; pos >= 0; --pos)
        if (MatchAt(units, length, UInt32(pos), pattern, Same))
            return Int32(pos);
    return -1;
}

Int32 QM_String::LastIndexOf(QM_String const& pattern) const
{
    if (length == 0)
        return -1;
    return LastIndexOf(pattern, length - 1);
}

Int32 QM_String::IndexOf(char c, unsigned int start) const
{
    const unsigned short u = CharToQM_Char(c, Application);
    if (u == 0 || !units || start >= length)
        return -1;
    for (UInt32 k = start; k < length; ++k)
        if (units[k] == u)
            return Int32(k);
    return -1;
}

Int32 QM_String::LastIndexOf(char c, unsigned int start) const
{
    const unsigned short u = CharToQM_Char(c, Application);
    if (u == 0 || !units || start >= length)
        return -1;
    for (std::int64_t k = start; k >= 0; --k)
        if (units[k] == u)
            return Int32(k);
    return -1;
}

Int32 QM_String::LastIndexOf(char c) const
{
    if (length == 0)
        return -1;
    return LastIndexOf(c, length - 1);
}

bool QM_String::StartsWith(QM_String const& prefix, unsigned int offset) const
{
    if (!units || !prefix.units || prefix.length == 0 || (offset != 0 && offset >= length))
        return false;
    return MatchAt(units, length, offset, prefix, Same);
}

bool QM_String::EndsWith(QM_String const& suffix) const
{
    if (!units || !suffix.units || suffix.length == 0 || suffix.length > length)
        return false;
    return MatchAt(units, length, length - suffix.length, suffix, Same);
}

// ---------------------------------------------------------------------------------------
// Transformation

QM_String QM_String::ToLowerCase() const
{
    QM_String r(*this);
    for (UInt32 k = 0; k < r.length; ++k)
        r.units[k] = QM_CharToLowerCase(r.units[k]);
    return r;
}

QM_String QM_String::ToUpperCase() const
{
    QM_String r(*this);
    for (UInt32 k = 0; k < r.length; ++k)
        r.units[k] = QM_CharToUpperCase(r.units[k]);
    return r;
}

QM_String QM_String::Replace(char from, char to) const
{
    QM_String r(*this);
    const unsigned short f = CharToQM_Char(from, Application);
    const unsigned short t = CharToQM_Char(to, Application);
    for (UInt32 k = 0; k < r.length; ++k)
        if (r.units[k] == f)
            r.units[k] = t;
    return r;
}

QM_String QM_String::Replace(QM_String const& pattern, QM_String const& replacement) const
{
    if (!units || !pattern.units || !replacement.units)
        return QM_String();
    // An empty pattern occurs nowhere (as for IndexOf); scanning for it would never advance.
    if (pattern.length == 0)
        return *this;
    std::uint64_t matches = 0;
    for (UInt32 pos = 0; std::uint64_t(pos) + pattern.length <= length;) {
        if (MatchAt(units, length, pos, pattern, Same)) {
            ++matches;
            pos += pattern.length;
        } else {
            ++pos;
        }
    }
    const std::int64_t total =
        std::int64_t(length) + std::int64_t(matches) * (std::int64_t(replacement.length) - pattern.length);
    QM_String r;
    if (std::uint64_t(total) + 1 > kMaxUnits || !r.AllocExact(UInt32(total + 1), false))
        return QM_String();
    UInt32 out = 0;
    for (UInt32 pos = 0; pos < length;) {
        if (MatchAt(units, length, pos, pattern, Same)) {
            CopyUnits(r.units + out, replacement.units, replacement.length);
            out += replacement.length;
            pos += pattern.length;
        } else {
            r.units[out++] = units[pos++];
        }
    }
    r.length = out;
    r.units[out] = 0;
    return r;
}

QM_String QM_String::Replace(char const* pattern, char const* replacement) const
{
    return Replace(QM_String(pattern, Application), QM_String(replacement, Application));
}

bool QM_String::Replace(unsigned int first, unsigned int last, QM_String const& with)
{
    if (!units || first < 1 || first > length || (last != 0 && first > last))
        return false;
    if (last == 0 || last > length)
        last = length;
    const UInt32 from = first - 1;
    const UInt32 cut = last - from;
    const UInt32 add = with.units ? with.length : 0;
    const std::uint64_t newLength = std::uint64_t(length) - cut + add;
    if (newLength + 1 > kMaxUnits)
        return false;
    QM_String insert(with);  // `with` may be this string
    if (!THIS_Alloc(UInt32(newLength + 1), true))
        return false;
    MoveUnits(units + from + add, units + from + cut, length - from - cut);
    if (add)
        CopyUnits(units + from, insert.units, add);
    length = UInt32(newLength);
    units[length] = 0;
    return true;
}

// ---------------------------------------------------------------------------------------
// Comparison

namespace {

template <class Fold>
int CompareUnits(QM_String const& a, unsigned int i, QM_String const& b, unsigned int j, unsigned int n, Fold fold)
{
    if (!a.units || !b.units) {
        if (!a.units && !b.units)
            return 0;
        return a.units ? 1 : -1;
    }
    // Offsets past the end are read as the end.
    if (i > a.length)
        i = a.length;
    if (j > b.length)
        j = b.length;
    for (std::uint64_t k = 0; n == 0 || k < n; ++k) {
        const unsigned short ua = fold(a.units[i + k]);
        const unsigned short ub = fold(b.units[j + k]);
        if (ua != ub)
            return ua < ub ? -1 : 1;
        if (ua == 0)
            return 0;
    }
    return 0;
}

}  // namespace

int QM_String::Compare(QM_String const& a, unsigned int i, QM_String const& b, unsigned int j, unsigned int n)
{
    return CompareUnits(a, i, b, j, n, Same);
}

int QM_String::CompareIgnoreCase(QM_String const& a, unsigned int i, QM_String const& b, unsigned int j,
                                 unsigned int n)
{
    return CompareUnits(a, i, b, j, n, QM_CharToLowerCase);
}

bool QM_String::operator<(QM_String const& o) const { return Compare(*this, 0, o, 0, 0) < 0; }
bool QM_String::operator>(QM_String const& o) const { return Compare(*this, 0, o, 0, 0) > 0; }
bool QM_String::operator<=(QM_String const& o) const { return Compare(*this, 0, o, 0, 0) <= 0; }
bool QM_String::operator>=(QM_String const& o) const { return Compare(*this, 0, o, 0, 0) >= 0; }

// ---------------------------------------------------------------------------------------
// Splitting

void QM_String::Split(QM_List<QM_String>& out, char separator) const
{
    out.Reset();
    if (!units) {
        out.AddData(QM_String(), -1);
        return;
    }
    const unsigned short sep = CharToQM_Char(separator, Application);
    UInt32 begin = 0;
    for (UInt32 k = 0; k < length; ++k) {
        if (sep != 0 && units[k] == sep) {
            out.AddData(FromUnits(units + begin, k - begin), -1);
            begin = k + 1;
        }
    }
    out.AddData(FromUnits(units + begin, length - begin), -1);
}

void QM_String::SplitBySpaces(QM_List<QM_String>& out) const
{
    out.Reset();
    if (!units) {
        out.AddData(QM_String(), -1);
        return;
    }
    UInt32 begin = 0;
    UInt32 k = 0;
    while (k < length) {
        if (IsBlank(units[k], true)) {
            out.AddData(FromUnits(units + begin, k - begin), -1);
            while (k < length && IsBlank(units[k], true))
                ++k;
            begin = k;
        } else {
            ++k;
        }
    }
    out.AddData(FromUnits(units + begin, length - begin), -1);
}

void QM_String::SplitLines(QM_List<QM_String>& out, bool dropBreaks, bool clearFirst) const
{
    if (clearFirst)
        out.Reset();
    if (!units) {
        out.AddData(QM_String(), -1);
        return;
    }
    UInt32 begin = 0;
    UInt32 k = 0;
    while (k < length) {
        const unsigned short u = units[k];
        if (u == '\n' || u == '\r') {
            const UInt32 breakLen = (u == '\r' && k + 1 < length && units[k + 1] == '\n') ? 2 : 1;
            out.AddData(FromUnits(units + begin, k - begin + (dropBreaks ? 0 : breakLen)), -1);
            k += breakLen;
            begin = k;
        } else {
            ++k;
        }
    }
    out.AddData(FromUnits(units + begin, length - begin), -1);
}

void QM_String::ToData(QM_String& text, QM_List<QM_String>& out, char separator, bool keepEmpty, bool normalise,
                       bool tabs)
{
    out.Reset();
    if (text.length == 0)
        return;
    if (normalise) {
        const unsigned short lf[] = {'\n', 0};
        const unsigned short crlf[] = {'\r', '\n', 0};
        const unsigned short cr[] = {'\r', 0};
        const unsigned short vt[] = {0x0B, 0};
        text = text.Replace(QM_String(vt), QM_String(lf));
        text = text.Replace(QM_String(crlf), QM_String(lf));
        text = text.Replace(QM_String(cr), QM_String(lf));
    }
    auto flush = [&](UInt32 begin, UInt32 end) {
        while (begin < end && IsBlank(text.units[begin], tabs))
            ++begin;
        while (end > begin && IsBlank(text.units[end - 1], tabs))
            --end;
        if (end > begin || keepEmpty)
            out.AddData(FromUnits(text.units + begin, end - begin), -1);
    };
    UInt32 begin = 0;
    for (UInt32 k = 0; k < text.length; ++k) {
        if (QM_CharToChar(text.units[k], Application) == separator) {
            flush(begin, k);
            begin = k + 1;
        }
    }
    flush(begin, text.length);
}
