// Opening a file or folder with the system's default application.
#pragma once

namespace Platform {

// Hands `path` to the system as one single argument of its open facility (never
// through a shell). The host records the request and opens nothing. Service
// name for fault injection: "OpenWithDefaultApplication".
bool OpenWithDefaultApplication(const char* path);

}  // namespace Platform
