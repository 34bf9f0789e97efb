// Handles the host itself fills, made without going through the public calls.
#pragma once
#include "GS/GSMemory.h"

#include <cstddef>

namespace kvhost {

// A new handle of `size` bytes: the `used` bytes at `data`, then zeros. Refused and sized
// as BMAllocateHandle is; null when it would be.
GSHandle NewFilledHandle(const char* data, std::size_t used, std::size_t size);

}  // namespace kvhost
