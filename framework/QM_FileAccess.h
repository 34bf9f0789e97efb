// Whole-file reads bounded by a size limit, and file replacement that never
// leaves a half-written file behind.
#pragma once
#include "IO/Location.h"

#include <cstddef>
#include <string>

enum class QM_ReadResult {
    Ok,        // the bytes are in the output
    Missing,   // no such file; the output is empty
    TooLarge,  // longer than the limit; nothing was read
    Failed,    // the host refused a call
};

// The folder of the settings, preferences and presence files (the host's
// special location 14); the host's error code, 0 with the folder set.
GSErrCode QM_UserSettingsFolder(IO::Location& folder);
// The location of `name` (application encoding) inside the folder.
IO::Location QM_ChildLocation(const IO::Location& folder, const char* name);
// Reads the whole file when it holds at most maxBytes bytes.
QM_ReadResult QM_ReadWholeFile(const IO::Location& file, std::size_t maxBytes, std::string& out);
// Replaces the file's content by the bytes: written beside it and renamed over
// it, so a failure keeps the old content. True when every step succeeded.
bool QM_ReplaceFile(const IO::Location& file, const char* bytes, std::size_t n);
// True when the host can open the location as an existing file.
bool QM_FileExists(const IO::Location& file);
// Deletes the file; true when it is gone (also when it was missing).
bool QM_DeleteFile(const IO::Location& file);
// The last name of the location in the application encoding.
std::string QM_LastName(const IO::Location& location);
