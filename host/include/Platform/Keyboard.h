// The keyboard's modifier keys as the operating system reports them.
#pragma once
#include "GS/GSTypes.h"

namespace Platform {

// One bit per key, at the positions the macOS event flags use.
constexpr UInt64 kModifierCapsLock = 1ull << 16;
constexpr UInt64 kModifierShift = 1ull << 17;
constexpr UInt64 kModifierControl = 1ull << 18;
constexpr UInt64 kModifierOption = 1ull << 19;
constexpr UInt64 kModifierCommand = 1ull << 20;

// The modifier keys held now.
UInt64 GetModifierFlags();

}  // namespace Platform
