// The framework's own failure code, beside the host's error codes.
#pragma once
#include "GS/GSTypes.h"

inline constexpr GSErrCode kQM_Error = -7003;
