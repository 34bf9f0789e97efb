// GS::UniString: UTF-16 text; byte conversions and case mapping through ICU.
#include "GS/UniString.h"

#include "Session.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <memory>

namespace GS {

namespace {

// Lets the unique_ptr below close the converter on each early return of the conversions.
struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// ICU's name of each character code; Default is the session's application charset.
std::string CharsetName(CharCode code)
{
    switch (code) {
    case CharCode::Default: {
        // Current() may be null, as when text is converted outside a session; UTF-8 then stands in
        // for the charset option.
        kvhost::Session* s = kvhost::Session::Current();
        return s ? s->Options().applicationCharset : std::string("UTF-8");
    }
    case CharCode::UTF7: return "UTF-7";
    case CharCode::UTF8: return "UTF-8";
    case CharCode::UTF16: return "UTF-16LE";
    case CharCode::UTF16BE: return "UTF-16BE";
    case CharCode::UTF32: return "UTF-32LE";
    case CharCode::UTF32BE: return "UTF-32BE";
    case CharCode::ASCII: return "US-ASCII";
    case CharCode::MacRoman: return "macintosh";
    case CharCode::WindowsLatin1: return "windows-1252";
    case CharCode::ISOLatin1: return "ISO-8859-1";
    }
    // A code outside the list gets an empty name, which OpenConverter turns into a null converter
    // and the conversions into a false result.
    return {};
}

Converter OpenConverter(CharCode code)
{
    std::string name = CharsetName(code);
    if (name.empty())
        return nullptr;
    UErrorCode err = U_ZERO_ERROR;
    Converter c(ucnv_open(name.c_str(), &err));
    if (U_FAILURE(err))
        return nullptr;
    return c;
}

// Lossy decoding: every invalid or unmapped byte sequence becomes one '?'
// (ICU's own substitute would be U+FFFD or U+001A, depending on the charset).
extern "C" void QuestionMarkToU(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                                UConverterCallbackReason reason, UErrorCode* err)
{
    // ICU calls this for resets and closing too, and those must write nothing. For a bad sequence
    // the error arrives already set; unless it is cleared, the conversion stops there.
    if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR)
        return;
    *err = U_ZERO_ERROR;
    const UChar q = u'?';
    ucnv_cbToUWriteUChars(args, &q, 1, 0, err);
}

// Decodes all the bytes in one converter run. On failure `out` is left empty, without the units
// decoded before the bad sequence.
bool Decode(const char* bytes, std::size_t nBytes, CharCode code, Conversion mode,
            std::vector<UniChar>& out)
{
    out.clear();
    // The converter is opened even with nothing to decode, so an unknown charset fails the same
    // way for empty text as for any other.
    if (nBytes == 0)
        return bool(OpenConverter(code));
    Converter cnv = OpenConverter(code);
    if (!cnv)
        return false;
    UErrorCode err = U_ZERO_ERROR;
    if (mode == Conversion::Strict)
        ucnv_setToUCallBack(cnv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    else
        ucnv_setToUCallBack(cnv.get(), QuestionMarkToU, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err))
        return false;

    // Decoded straight into `out`. Most text gives at most one unit per byte; the loop
    // grows the buffer for the rest.
    static_assert(sizeof(UChar) == sizeof(UniChar), "ICU's units are the host's units");
    out.resize(nBytes + 4);
    const char* src = bytes;
    const char* srcEnd = bytes + nBytes;
    std::size_t used = 0;
    for (;;) {
        // Taken afresh on each pass, since the resize below may move the buffer; `used` carries
        // the position across.
        UChar* begin = reinterpret_cast<UChar*>(out.data());
        UChar* target = begin + used;
        err = U_ZERO_ERROR;
        // The flush argument is true because the whole input is at hand: a sequence cut off at the
        // end is then treated as invalid instead of being held back for more bytes. `src`
        // advances, so a pass after an overflow goes on where the last one stopped.
        ucnv_toUnicode(cnv.get(), &target, begin + out.size(), &src, srcEnd, nullptr, true, &err);
        used = std::size_t(target - begin);
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(out.size() * 2);
            continue;
        }
        break;
    }
    if (U_FAILURE(err)) {
        out.clear();
        return false;
    }
    out.resize(used);
    return true;
}

}  // namespace

UniString::UniString(const char* bytes, CharCode code)
{
    if (bytes)
        FromBytes(bytes, std::char_traits<char>::length(bytes), code, *this, Conversion::Lossy);
}

UniString::UniString(const char* bytes, USize nBytes, CharCode code)
{
    if (bytes)
        FromBytes(bytes, nBytes, code, *this, Conversion::Lossy);
}

// Copies up to the first zero unit, which is left out; null gives an empty string.
UniString::UniString(const UniChar* units)
{
    if (units)
        while (*units)
            units_.push_back(*units++);
}

UniString::UniString(const UniChar* units, USize nUnits)
{
    if (units)
        units_.assign(units, units + nUnits);
}

UniString UniString::FromUTF8(std::string_view utf8)
{
    UniString s;
    FromBytes(utf8.data(), utf8.size(), CharCode::UTF8, s, Conversion::Lossy);
    return s;
}

// Decodes into a local vector and moves it into `out` on success. On failure `out` is emptied, so
// its earlier text does not survive. Null bytes are accepted with a zero count.
bool UniString::FromBytes(const char* bytes, std::size_t nBytes, CharCode code, UniString& out,
                          Conversion mode)
{
    std::vector<UniChar> units;
    if (!bytes && nBytes > 0) {
        out.Clear();
        return false;
    }
    if (!Decode(bytes, nBytes, code, mode, units)) {
        out.Clear();
        return false;
    }
    out.units_ = std::move(units);
    return true;
}

// Encodes the units as they stand. In strict mode the first unit that cannot be encoded ends the
// work with false: `out` then keeps the bytes produced before it, and `unitsConverted`, when
// given, tells how many units they stand for.
bool UniString::ToBytes(CharCode code, std::string& out, Conversion mode, USize* unitsConverted) const
{
    out.clear();
    if (unitsConverted)
        *unitsConverted = 0;
    // Opened before the test for empty text, so an unknown code fails even when there is nothing
    // to encode.
    Converter cnv = OpenConverter(code);
    if (!cnv)
        return false;
    if (units_.empty())
        return true;
    UErrorCode err = U_ZERO_ERROR;
    if (mode == Conversion::Strict) {
        ucnv_setFromUCallBack(cnv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    } else {
        ucnv_setFromUCallBack(cnv.get(), UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &err);
        // The substitute is set explicitly because ICU's own differs between charsets; this keeps
        // lossy output in line with lossy decoding.
        const UChar q = u'?';
        if (U_SUCCESS(err))
            ucnv_setSubstString(cnv.get(), &q, 1, &err);
    }
    if (U_FAILURE(err))
        return false;

    // Encoded straight into `out`, from the units in place.
    const UChar* srcBegin = reinterpret_cast<const UChar*>(units_.data());
    const UChar* s = srcBegin;
    const UChar* sEnd = srcBegin + units_.size();
    std::string& buf = out;
    // Sized for the charset's longest character, so one pass normally does; the loop below handles
    // an overflow all the same.
    buf.resize(UCNV_GET_MAX_BYTES_FOR_STRING(units_.size(), ucnv_getMaxCharSize(cnv.get())) + 8);
    std::size_t used = 0;
    for (;;) {
        char* target = buf.data() + used;
        err = U_ZERO_ERROR;
        ucnv_fromUnicode(cnv.get(), &target, buf.data() + buf.size(), &s, sEnd, nullptr, true, &err);
        used = std::size_t(target - buf.data());
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            buf.resize(buf.size() * 2);
            continue;
        }
        break;
    }
    buf.resize(used);
    if (U_FAILURE(err)) {
        // The converter stops just after the offending character.
        UChar bad[8];
        int8_t badLen = sizeof bad / sizeof bad[0];
        UErrorCode e2 = U_ZERO_ERROR;
        ucnv_getInvalidUChars(cnv.get(), bad, &badLen, &e2);
        // `s` is already past the offending units, so their count is taken off. With two good
        // units and then a bad one, `s` stands at 3, badLen is 1 and the result is 2.
        std::ptrdiff_t done = (s - srcBegin) - (U_SUCCESS(e2) ? badLen : 0);
        if (unitsConverted)
            *unitsConverted = USize(done < 0 ? 0 : done);
        return false;
    }
    if (unitsConverted)
        *unitsConverted = GetLength();
    return true;
}

std::string UniString::ToUTF8() const
{
    std::string out;
    ToBytes(CharCode::UTF8, out, Conversion::Lossy);
    return out;
}

// Returns a zero-terminated copy held in the object. The next call rebuilds it, so an earlier
// pointer must not be kept across calls, and later changes to the string do not show through it.
const UniChar* UniString::ToUStr() const
{
    terminated_ = units_;
    terminated_.push_back(0);
    return terminated_.data();
}

UniString& UniString::Append(const UniString& o)
{
    // A vector must not be given a range of its own elements to insert, as growing may move them
    // while they are read; hence the copy.
    if (&o == this) {
        std::vector<UniChar> copy = units_;
        units_.insert(units_.end(), copy.begin(), copy.end());
    } else {
        units_.insert(units_.end(), o.units_.begin(), o.units_.end());
    }
    return *this;
}

UniString& UniString::Append(const UniChar* units, USize n)
{
    if (units && n > 0) {
        std::vector<UniChar> copy(units, units + n);  // `units` may point into this string
        units_.insert(units_.end(), copy.begin(), copy.end());
    }
    return *this;
}

UniString UniString::operator+(const UniString& o) const
{
    UniString r = *this;
    r.Append(o);
    return r;
}

// Cuts the text, or pads it with zero units that count towards its length.
void UniString::SetLength(USize n) { units_.resize(n, 0); }

bool UniString::IsEqual(const UniString& o, bool ignoreCase) const
{
    if (!ignoreCase)
        return units_ == o.units_;
    // Case is mapped unit for unit, so texts of different lengths cannot match: "ß" and "SS" stay
    // unequal even when case is ignored.
    if (units_.size() != o.units_.size())
        return false;
    for (std::size_t i = 0; i < units_.size(); ++i)
        if (ToLowerCase(units_[i]) != ToLowerCase(o.units_[i]))
            return false;
    return true;
}

// A unit that is half of a surrogate pair, or whose mapping leaves the basic
// plane, keeps its value: the mapping never changes the length.
UniChar UniString::ToUpperCase(UniChar c)
{
    UChar32 m = u_toupper(UChar32(c));
    return m >= 0 && m <= 0xFFFF ? UniChar(m) : c;
}

UniChar UniString::ToLowerCase(UniChar c)
{
    UChar32 m = u_tolower(UChar32(c));
    return m >= 0 && m <= 0xFFFF ? UniChar(m) : c;
}

UniString UniString::ToUpperCase() const
{
    UniString r = *this;
    for (UniChar& c : r.units_)
        c = ToUpperCase(c);
    return r;
}

UniString UniString::ToLowerCase() const
{
    UniString r = *this;
    for (UniChar& c : r.units_)
        c = ToLowerCase(c);
    return r;
}

}  // namespace GS
