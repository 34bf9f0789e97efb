// Small enumerations shared by the IO classes.
//
// Every IO call can be refused on demand with kvhost::Session::FailNext under
// the service name given in its comment ("IO::File::Open", ...); the refused
// call returns the injected code and changes nothing.
#pragma once
#include "GS/GSTypes.h"

namespace IO {

// What making a File or Folder object does when the entry does not exist.
enum class OnNotFound : Int32 {
    Fail = 0,    // the object's status is ErrIOFileNotFound
    Create = 1,  // File: created when opened for writing; Folder: created at once
};

// What to do when the host refuses access. There is no user to ask on this
// host, so every treatment reports the refusal as ErrIOAccessDenied.
enum AccessDeniedTreatment : Int32 {
    FailOnAccessDenied = 2,
};

// Entry type reported by Folder::GetType and FileSystem::GetItemType.
enum class EntryType : Int32 {
    File = 0,
    Folder = 1,
};

}  // namespace IO
