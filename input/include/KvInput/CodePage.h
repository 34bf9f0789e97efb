// Single-byte code pages of outside text, turned into UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kvinput {

enum class CodePage {
    Utf8,         // taken as it stands once it is well-formed
    Latin1,       // ISO 8859-1
    Latin6,       // ISO 8859-10, the Nordic letters
    Dos865,       // the Nordic DOS code page
    Windows1252,  // the Windows Western code page
};

// Appends the bytes as UTF-8. Bytes a code page leaves undefined become U+FFFD.
// Under Utf8 the bytes must be well-formed: false, nothing appended, when not.
bool AppendUtf8(CodePage page, std::string_view bytes, std::string& out);

// Appends one code point (at most U+10FFFF) as UTF-8.
void AppendCodePoint(char32_t c, std::string& out);

}  // namespace kvinput
