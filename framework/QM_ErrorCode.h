// The framework's own failure code, shared by the modules that return host error codes.
#pragma once
#include "GS/GSTypes.h"

inline constexpr GSErrCode kQM_Error = -7003;
