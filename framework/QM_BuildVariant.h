// Everything that differs between the two deliverables, chosen by one compile
// definition: KV_VARIANT_WINDOWS (the Windows variant, release 23) or nothing
// (the macOS variant, release 22). Services that exist in the macOS variant alone (the
// URL download, the update check) live in sources named *_Mac.cpp, which the build leaves
// out of the Windows variant (addon/CMakeLists.txt).
#pragma once
#include <cstdint>
#include <type_traits>

namespace kv {

#if defined(KV_VARIANT_WINDOWS)
inline constexpr bool kWindowsVariant = true;
#else
inline constexpr bool kWindowsVariant = false;
#endif

inline constexpr int kHostRelease = kWindowsVariant ? 23 : 22;
inline constexpr const char* kVersion = kWindowsVariant ? "2.0" : "1.5";
// Name shown by the host's add-on manager.
inline constexpr const char* kAddonName = kWindowsVariant ? "KorvanePlus 2.0 (DEvev)" : "KorvanePlus 1.5 (DE220)";
inline constexpr const char* kAddonDescription = "KorvanePlus";
// The build's version number and date, as the information dialog shows them.
inline constexpr const char* kBuildNumber = kWindowsVariant ? "2.0.0.1000" : "1.5.0.1004";
inline constexpr const char* kBuildDate = kWindowsVariant ? "09/14/2020" : "27/11/2019";
// Width of the link record text stored in an element's user data.
inline constexpr int kUserDataWidth = kWindowsVariant ? 650 : 600;
// Platform sign of user data and module data blocks: 'WW' or 'mm'.
inline constexpr std::uint16_t kPlatformSign = kWindowsVariant ? 0x5757 : 0x6D6D;
inline constexpr char kPathSeparator = kWindowsVariant ? '\\' : '/';
// Prefix of the feature library parts whose names lose the digit in the Windows variant.
inline constexpr const char* kPartPrefix = kWindowsVariant ? "KV_" : "KV3_";
inline constexpr bool kHasRailway = kWindowsVariant;
// Name of the add-on's settings, preferences and presence files.
inline constexpr const char* kSettingsFileName = kWindowsVariant ? "KorvanePlus_20" : "KorvanePlus_10";
// The highest host element type number that a search through every type visits.
inline constexpr int kLastElementType = kWindowsVariant ? 74 : 69;
// The Windows variant's dialog layouts carry no layout switch.
inline constexpr bool kCompactDialogsOnly = kWindowsVariant;

}  // namespace kv

// The platform's `long`: 64 bits in the macOS variant, 32 in the Windows variant.
// List counts and indexes, status codes, library indexes and parameter counts use it.
using QM_Long = std::conditional_t<kv::kWindowsVariant, std::int32_t, std::int64_t>;
