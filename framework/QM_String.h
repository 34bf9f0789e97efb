// QM_String: the framework's text type (UTF-16 units in an exactly sized buffer) and its
// class functions on byte strings: encodings, byte-order marks, numbers, comparisons.
#pragma once
#include "QM_BuildVariant.h"
#include "QM_List.h"

#include <cstdint>
#include <type_traits>

using QM_ULong = std::make_unsigned_t<QM_Long>;

struct QM_CString;

class QM_String {
public:
    enum Encoding : int {
        Undetected = 0,   // detection found nothing; refused by conversion
        Unsupported = 1,  // a byte-order mark of an encoding without support; refused by conversion
        Application = 2,  // the host application's byte encoding: every literal is in it
        UTF7 = 10,
        UTF8 = 11,
        UTF16 = 12,  // little-endian
        UTF16BE = 13,
        UTF32 = 14,  // little-endian
        UTF32BE = 15,
        ASCII = 100,
        MacRoman = 101,
        WindowsLatin1 = 102,
        ISOLatin1 = 103,
        // Any other value from 2 up means Application.
    };

    // Read-only outside the class. A null buffer is the empty string without buffer;
    // whenever the buffer exists a zero unit follows the text (length < capacity).
    unsigned short* units = nullptr;
    UInt32 length = 0;
    UInt32 capacity = 0;

    // Construction, assignment and capacity
    QM_String() = default;
    QM_String(char const* bytes, Encoding encoding = Application);
    QM_String(char const* bytes, unsigned int nBytes, Encoding encoding);
    QM_String(unsigned short const* utf16);
    QM_String(unsigned short const* utf16, unsigned int nUnits);
    QM_String(QM_String const& other);
    explicit QM_String(QM_String* takeFrom);  // takes over the other's buffer
    ~QM_String();

    QM_String& operator=(char const* bytes);
    QM_String& operator=(QM_String const& other);
    QM_String& operator=(unsigned short const* utf16);

    bool Set(char const* bytes, unsigned int nBytes, Encoding encoding);
    bool SetCat(char const* a, unsigned int na, char const* b, unsigned int nb, char const* c, unsigned int nc);
    void SetToNullString();
    bool SetSize(unsigned int nUnits, bool keep);
    bool THIS_Alloc(unsigned int nUnits, bool keep);
    void THIS_SetToNullString();
    void THIS_DeallocSetNullString();
    bool THIS_CopyString(QM_String const& other);
    bool THIS_CopyString(QM_String const& other, unsigned int start, unsigned int count);
    bool THIS_SetToConcatenatedString(QM_String const& a, QM_String const& b);

    // Appending and concatenation
    bool THIS_Append(char const* bytes, unsigned int nBytes, Encoding encoding);
    bool THIS_Append(unsigned short const* utf16, unsigned int nUnits);
    QM_String& operator+=(char const* bytes);
    QM_String& operator+=(QM_String const& other);
    QM_String operator+(char const* bytes) const;
    QM_String operator+(QM_String const& other) const;
    static QM_String RepeatedSequence(QM_String const& s, QM_Long n);

    // Access
    char CharAt(unsigned int index) const;
    void SetCharAt(unsigned int index, char c);
    unsigned short UCharAt(unsigned int index) const;
    void SetUCharAt(unsigned int index, unsigned short u);
    QM_String Substring(unsigned int start) const;
    QM_String Substring(unsigned int start, unsigned int count) const;
    QM_String EndSubstring(unsigned int count, unsigned int beforeEnd) const;
    QM_String THIS_Trim(bool leading, bool trailing, bool tabs) const;

    // Search: indexes of UTF-16 units, -1 when not found
    Int32 IndexOf(QM_String const& pattern, unsigned int start = 0) const;
    Int32 IndexOfIgnoreCase(QM_String const& pattern, unsigned int start = 0) const;
    Int32 LastIndexOf(QM_String const& pattern, unsigned int start) const;
    Int32 LastIndexOf(QM_String const& pattern) const;
    Int32 IndexOf(char c, unsigned int start = 0) const;
    Int32 LastIndexOf(char c, unsigned int start) const;
    Int32 LastIndexOf(char c) const;
    bool StartsWith(QM_String const& prefix, unsigned int offset = 0) const;
    bool EndsWith(QM_String const& suffix) const;

    // Transformation: no buffer in, no buffer out
    QM_String ToLowerCase() const;
    QM_String ToUpperCase() const;
    QM_String Replace(char from, char to) const;
    QM_String Replace(QM_String const& pattern, QM_String const& replacement) const;
    QM_String Replace(char const* pattern, char const* replacement) const;
    // In place: 1-based inclusive positions; a last position of 0 or past the end means the end.
    bool Replace(unsigned int first, unsigned int last, QM_String const& with);

    // Comparison: -1, 0 or 1
    static int Compare(QM_String const& a, unsigned int i, QM_String const& b, unsigned int j, unsigned int n);
    static int CompareIgnoreCase(QM_String const& a, unsigned int i, QM_String const& b, unsigned int j,
                                 unsigned int n);
    bool operator<(QM_String const& other) const;
    bool operator>(QM_String const& other) const;
    bool operator<=(QM_String const& other) const;
    bool operator>=(QM_String const& other) const;

    // Splitting; tokens are appended in text order
    void Split(QM_List<QM_String>& out, char separator) const;
    void SplitBySpaces(QM_List<QM_String>& out) const;
    void SplitLines(QM_List<QM_String>& out, bool dropBreaks, bool clearFirst) const;
    static void ToData(QM_String& text, QM_List<QM_String>& out, char separator, bool keepEmpty, bool normalise,
                       bool tabs);

    // Conversion and encodings
    // Result: a byte count, or -1 invalid source / nothing encodable, -2 only part encoded,
    // -3 null source, -4 bad source encoding, -5 bad target encoding.
    static QM_Long ConvertChangeEncoding(Encoding from, char const* src, QM_Long srcBytes, Encoding to, char* dst,
                                         QM_Long dstBytes, bool terminate, bool lossy);
    static bool CStringToQM_String(QM_String& s, char const* bytes, unsigned int nBytes, Encoding encoding,
                                   bool append);
    // The bytes are allocated with new[]; the caller releases them with delete[].
    static bool QM_StringToCString(char** bytes, unsigned int& nBytes, Encoding encoding, QM_String const& s,
                                   unsigned int start, unsigned int count);
    static QM_Long QM_StringToCStringLenBytes(Encoding encoding, QM_String const& s, unsigned int start,
                                              unsigned int count);
    QM_CString ToCStr(Encoding encoding = Application) const;
    void ToCStr(QM_CString& out, Encoding encoding) const;
    static unsigned short CharToQM_Char(char c, Encoding encoding);
    static char QM_CharToChar(unsigned short u, Encoding encoding);
    static unsigned short QM_CharToLowerCase(unsigned short u);
    static unsigned short QM_CharToUpperCase(unsigned short u);
    static void CopyCStrToUStr(unsigned short* out, char const* bytes);
    static void CopyQM_StringToUStr(unsigned short* out, QM_String const& s);
    static Encoding TextToString(QM_String& s, char const* data, unsigned int nBytes, bool detect,
                                 Encoding defaultEncoding);
    static QM_CString GetBOM(Encoding encoding);
    static unsigned int DetectBOM(void const* data, unsigned int nBytes, Encoding& encoding);
    static bool IsUTF8(char const* bytes, bool needMultiByte);
    static bool IsUTF8(char const* bytes, unsigned int nBytes, bool needMultiByte);

    // Numbers, on zero-terminated byte strings; never dependent on the process locale
    static QM_Long ToLong(char const* text);
    static QM_ULong ToULong(char const* text);
    static double ToDouble(char const* text);
    static bool IsIntegerNumber(char const* text);
    static bool IsIntegerNumber(QM_String const& text);
    static int IsNumber(char const* text);
    static int IsNumber(QM_String const& text);
    static QM_String LongToString(QM_Long const& value, unsigned int width);
    static QM_String DoubleToString(double value, unsigned int width, unsigned int decimals);
    static QM_String DoubleToString(double value, int decimals);
    static QM_String Format(char const* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 1, 2)))
#endif
        ;

    // Plain byte strings
    static unsigned int Length(char const* bytes);
    static bool Equals(char const* a, char const* b);
    static bool Equals(char const* a, char const* b, unsigned int n);
    static bool EqualsIgnoreCase(char const* a, char const* b);
    static bool EqualsIgnoreCase(char const* a, char const* b, unsigned int n);
    static int Compare(char const* a, char const* b);
    static int CompareIgnoreCase(char const* a, char const* b);

private:
    bool AllocExact(unsigned int nUnits, bool keep);
    bool AssignUnits(unsigned short const* src, UInt32 n);
    bool AppendUnits(unsigned short const* src, UInt32 n);
    void Release();
    static QM_String FromUnits(unsigned short const* src, UInt32 n);
};

QM_String operator+(char const* bytes, QM_String const& s);

// A converted byte string. It owns its bytes and releases them when destroyed, so it is
// moved, never copied.
struct QM_CString {
    char* bytes = nullptr;
    UInt32 length = 0;  // bytes including the terminator (1, 2 or 4 zero bytes); 0 on failure
    QM_String::Encoding encoding = QM_String::Application;

    QM_CString() = default;
    QM_CString(QM_CString const&) = delete;
    QM_CString& operator=(QM_CString const&) = delete;
    QM_CString(QM_CString&& other) noexcept { *this = static_cast<QM_CString&&>(other); }
    QM_CString& operator=(QM_CString&& other) noexcept;
    ~QM_CString() { Clear(); }
    void Clear();
};
