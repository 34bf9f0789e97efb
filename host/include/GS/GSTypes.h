// Basic types of the host's GS layer shared by every host header.
#pragma once
#include <cstddef>
#include <cstdint>

using Int8 = std::int8_t;
using UInt8 = std::uint8_t;
using Int16 = std::int16_t;
using UInt16 = std::uint16_t;
using Int32 = std::int32_t;
using UInt32 = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using GSSize = Int32;
using GSErrCode = Int32;
using GSType = UInt32;  // four-character code, first character in the high byte

using GSPtr = char*;
using GSConstPtr = const char*;
using GSHandle = char**;
using GSConstHandle = const char* const*;

// A four-character code as the host stores it: 'PARD' == FourCC("PARD").
constexpr GSType FourCC(const char (&c)[5])
{
    return (GSType(UInt8(c[0])) << 24) | (GSType(UInt8(c[1])) << 16) | (GSType(UInt8(c[2])) << 8) |
           GSType(UInt8(c[3]));
}
