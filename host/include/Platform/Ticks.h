// The host clock in ticks (60 per second of the session clock) and the short wait
// for events that long-running work does between its steps.
#pragma once
#include "GS/GSTypes.h"

UInt32 TMTickCount();
UInt32 TMTicksPerSecond();
// Lets the host handle pending events for at most `timeoutMs` milliseconds.
void MPWaitForEvent(Int32 timeoutMs);
