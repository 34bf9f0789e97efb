// Cutting byte strings to a buffer without splitting a character.
#pragma once
#include "GS/UniString.h"

// Copies the zero-terminated `src` into `dst` of `dstSize` bytes, terminator included,
// cutting it after the last whole character of `code` that fits. Bytes that do not read
// as text in `code` end the copy there. Nothing happens when dstSize is 0.
void CHTruncate(const char* src, char* dst, Int32 dstSize, GS::CharCode code = GS::CharCode::Default);
