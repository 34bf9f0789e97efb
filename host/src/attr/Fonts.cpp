// Font attributes of the session and the text tool's font defaults.
#include "API/Fonts.h"

#include "API/HostErrors.h"
#include "attr/AttrStore.h"
#include "HostFonts.h"
#include "Session.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kvhost {

namespace {

struct FontTable {
    std::vector<HostFont> fonts = DefaultHostFonts();
    Int32 defaultFont = 1;
    Int32 defaultCharCode = kCharCodeWestern;
};

FontTable& Table() { return CurrentSession().State<FontTable>(); }

}  // namespace

std::vector<HostFont> DefaultHostFonts()
{
    return {
        {"Arial", kCharCodeWestern, 0},
        {"Times New Roman", kCharCodeWestern, 0},
        {"Courier New", kCharCodeWestern, 0},
        {"Helvetica", kCharCodeWestern, 0},
        {"MS Gothic", kCharCodeJapanese, 0},
        {"Verdana", kCharCodeWestern, 0},
    };
}

void SetHostFonts(std::vector<HostFont> fonts) { Table().fonts = std::move(fonts); }

API_AttributeIndex FontCount() { return API_AttributeIndex(Table().fonts.size()); }

void SetTextDefaults(Int32 fontIndex, Int32 charCode)
{
    Table().defaultFont = fontIndex;
    Table().defaultCharCode = charCode;
}

}  // namespace kvhost


GSErrCode ACAPI_Attribute_Get(API_FontType* font)
{
    if (auto code = kvhost::InjectedFailure("ACAPI_Attribute_Get"))
        return *code;
    if (!font || font->head.typeID != API_FontID)
        return APIERR_BADID;
    const auto& fonts = kvhost::Table().fonts;
    const Int32 index = font->head.index;
    if (index < 1 || std::size_t(index) > fonts.size())
        return APIERR_BADINDEX;
    const kvhost::HostFont& f = fonts[std::size_t(index) - 1];
    // Byte name in the application encoding, cut to the field.
    std::string bytes;
    GS::UniString::FromUTF8(f.name).ToBytes(GS::CharCode::Default, bytes);
    std::size_t n = std::min(bytes.size(), sizeof(font->head.name) - 1);
    while (n > 0 && n < bytes.size() && (UInt8(bytes[n]) & 0xC0) == 0x80)
        --n;  // never split a character
    std::memset(font->head.name, 0, sizeof(font->head.name));
    std::memcpy(font->head.name, bytes.data(), n);
    font->head.flags = f.flags;
    if (font->head.uniStringNamePtr)
        *font->head.uniStringNamePtr = GS::UniString::FromUTF8(f.name);
    font->charCode = f.charCode;
    return NoError;
}

GSErrCode ACAPI_Element_GetDefaults(API_TextDefaultsType* text)
{
    if (auto code = kvhost::InjectedFailure("ACAPI_Element_GetDefaults"))
        return *code;
    if (!text || text->typeID != API_TextID)
        return APIERR_BADID;
    text->font = kvhost::Table().defaultFont;
    text->charCode = kvhost::Table().defaultCharCode;
    return NoError;
}
