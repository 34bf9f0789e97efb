// GS::UniString: the host's Unicode string (UTF-16 code units), with
// conversions from and to byte strings in the host's character codes.
#pragma once
#include "GS/GSTypes.h"

#include <string>
#include <string_view>
#include <vector>

namespace GS {

using UniChar = UInt16;
using USize = UInt32;

// Character codes the host converts between. Default is the host application's
// own byte encoding (UTF-8 on this host unless a Session sets another).
enum class CharCode : Int32 {
    Default = 0,
    UTF7,
    UTF8,
    UTF16,    // little-endian
    UTF16BE,
    UTF32,    // little-endian
    UTF32BE,
    ASCII,
    MacRoman,
    WindowsLatin1,  // Windows-1252
    ISOLatin1,      // ISO 8859-1
};

// Strict conversions fail on a character the target cannot hold (or on bytes
// that are not valid in the source); lossy ones put '?' in its place.
enum class Conversion { Strict, Lossy };

class UniString {
public:
    UniString() = default;
    UniString(const char* bytes, CharCode code = CharCode::Default);  // lossy
    UniString(const char* bytes, USize nBytes, CharCode code);        // lossy
    explicit UniString(const UniChar* units);                          // zero-terminated
    UniString(const UniChar* units, USize nUnits);

    static UniString FromUTF8(std::string_view utf8);
    // Converts bytes; false (and `out` left empty) when a strict conversion fails.
    static bool FromBytes(const char* bytes, std::size_t nBytes, CharCode code, UniString& out,
                          Conversion mode = Conversion::Lossy);

    // Bytes in `code`, without terminator. False when a strict conversion fails;
    // `out` then holds the bytes of the part before the first character `code`
    // cannot hold, and `unitsConverted` (when given) that part's length in units.
    bool ToBytes(CharCode code, std::string& out, Conversion mode = Conversion::Lossy,
                 USize* unitsConverted = nullptr) const;
    std::string ToUTF8() const;
    // The units, zero-terminated; valid until the string changes.
    const UniChar* ToUStr() const;

    USize GetLength() const { return USize(units_.size()); }
    bool IsEmpty() const { return units_.empty(); }
    UniChar operator[](USize i) const { return units_[i]; }
    UniChar& operator[](USize i) { return units_[i]; }

    UniString& Append(const UniString& other);
    UniString& Append(const UniChar* units, USize n);
    UniString& operator+=(const UniString& other) { return Append(other); }
    UniString operator+(const UniString& other) const;
    void Clear() { units_.clear(); }
    void SetLength(USize n);  // cut or pad with zero units

    bool IsEqual(const UniString& other, bool ignoreCase = false) const;
    bool operator==(const UniString& other) const { return units_ == other.units_; }
    bool operator!=(const UniString& other) const { return units_ != other.units_; }
    bool operator<(const UniString& other) const { return units_ < other.units_; }

    // Simple (one unit to one unit) case mapping.
    static UniChar ToUpperCase(UniChar c);
    static UniChar ToLowerCase(UniChar c);
    UniString ToUpperCase() const;
    UniString ToLowerCase() const;

private:
    std::vector<UniChar> units_;  // no terminator stored
    mutable std::vector<UniChar> terminated_;  // scratch for ToUStr
};

}  // namespace GS
