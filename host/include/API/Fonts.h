// Font attributes (kind API_FontID; head flags positive on fonts the host keeps apart)
// and the text tool's defaults that name the default font.
#pragma once
#include "API/Attributes.h"

struct API_FontType {
    API_Attr_Head head;
    Int32 charCode;  // character set (script) of the font
};

// ACAPI_Attribute_GetNum(API_FontID, …) counts the fonts.
// Reads the font of index font->head.index; head.typeID must be API_FontID.
[[nodiscard]] GSErrCode ACAPI_Attribute_Get(API_FontType* font);

// The text tool's defaults as far as fonts are concerned.
struct API_TextDefaultsType {
    Int32 typeID;    // API_TextID
    Int32 font;      // index of the font attribute
    Int32 charCode;  // character set of new texts
};

// Reads the text tool's defaults; text->typeID must be API_TextID.
[[nodiscard]] GSErrCode ACAPI_Element_GetDefaults(API_TextDefaultsType* text);
