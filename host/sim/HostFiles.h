// Test-facing control of the session's file system.
#pragma once
#include "IO/Location.h"

namespace kvhost {

// Marks a file or folder, and everything inside a folder, as read-only for the
// add-on: opening it for writing, creating, deleting, moving or resizing in it
// gives ErrIOAccessDenied. The host keeps the mark itself (tests run as root,
// for whom the system's permissions refuse nothing). Kept per session.
void SetReadOnly(const IO::Location& location, bool readOnly);

}  // namespace kvhost
