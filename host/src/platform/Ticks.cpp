// Ticks of the session clock. The headless host has no events of its own, so the
// wait for events returns at once.
#include "Platform/Ticks.h"

#include "Session.h"

namespace {
constexpr UInt32 kTicksPerSecond = 60;
}  // namespace

UInt32 TMTickCount()
{
    kvhost::Session* s = kvhost::Session::Current();
    return s ? UInt32(s->Now() * kTicksPerSecond) : 0;
}

UInt32 TMTicksPerSecond() { return kTicksPerSecond; }

void MPWaitForEvent(Int32) {}
