// Test-facing configuration of the current session's fonts and text defaults.
#pragma once
#include "GS/GSTypes.h"

#include <string>
#include <vector>

namespace kvhost {

struct HostFont {
    std::string name;  // UTF-8
    Int32 charCode = 1;
    Int16 flags = 0;
};

// Character sets used by the fixed list.
constexpr Int32 kCharCodeWestern = 1;
constexpr Int32 kCharCodeJapanese = 2;
constexpr Int32 kCharCodeCyrillic = 3;

// Font index i + 1 is fonts[i]. A session starts with DefaultHostFonts().
void SetHostFonts(std::vector<HostFont> fonts);
std::vector<HostFont> DefaultHostFonts();
// The font index and character set of the text tool's defaults (1, western at start).
void SetTextDefaults(Int32 fontIndex, Int32 charCode);

}  // namespace kvhost
