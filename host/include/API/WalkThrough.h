// The walk-through settings of camera paths.
#pragma once
#include "GS/GSTypes.h"

struct API_WalkThroughSets {
    Int16 camerasShown;  // cameras of a path shown on the plan: 0 none, 1 the current one, 2 all
    Int16 filler[3];
};

// 'GWTS', 'CWTS'
[[nodiscard]] GSErrCode ACAPI_Environment_GetWalkThroughSets(API_WalkThroughSets* sets);
[[nodiscard]] GSErrCode ACAPI_Environment_ChangeWalkThroughSets(const API_WalkThroughSets* sets);
