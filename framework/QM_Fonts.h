// The fonts the host offers, sorted and without duplicate names, and the
// text tool's default font.
#pragma once
#include "API/Fonts.h"
#include "QM_List.h"
#include "QM_String.h"

#include <cstdint>

class QM_Fonts {
public:
    static QM_List<API_FontType> fFonts;
    static std::int64_t fDefFontIdx;  // -1 when the default font is not listed

    static bool Load();
    static bool SortFonts(API_FontType* a, API_FontType* b, void* unused);
    static bool RefreshDefaultFont();
    static bool FontExists(QM_String const& name);
    static void GetUserFonts(QM_List<QM_String>& names);
    // Fills a pop-up with the user's fonts and selects `name`, else the default font.
    static void SetDlgPopUp(short dialID, short item, QM_String const& name);
    // The name of a font record: its Unicode name when it carries one.
    static QM_String FontName(API_FontType const& font);
};
