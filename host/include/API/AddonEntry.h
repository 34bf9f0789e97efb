// The entry points every add-on exports; the host calls them in this order:
// CheckEnvironment, RegisterInterface, Initialize, and FreeData at unload.
#pragma once
#include "API/Environment.h"

extern "C" {
API_AddonType CheckEnvironment(API_EnvirParams* envir);
GSErrCode RegisterInterface(void);
GSErrCode Initialize(void);
GSErrCode FreeData(void);
// The add-on's resources as one JSON text (generated at build time).
const char* KV_AddonResources(void);
}
