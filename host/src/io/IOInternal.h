// What the host's IO classes share: resolving locations under the session root,
// the open-file table, read-only marks, and the mapping of system errors.
#pragma once
#include "IO/IOTypes.h"
#include "IO/Location.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace IO {
struct LocationAccess {
    static const std::vector<GS::UniString>& Names(const Location& l) { return l.names_; }
};
}  // namespace IO

namespace kvhost::io {

struct OpenCount {
    int readers = 0;
    int writers = 0;
};

// Per-session state of the file layer, keyed by the location's "/a/b" text (UTF-8).
struct IOState {
    std::set<std::string> readOnly;
    std::map<std::string, OpenCount> open;
    std::map<std::string, GSType> types;
};

// The current session's IO state, or null when no session is open.
IOState* State();

// "/a/b" for a valid location ("/" for the root).
std::string Key(const IO::Location& location);
// The disk path of a valid location inside the current session's root; false
// for an invalid location or when no session is open.
bool Resolve(const IO::Location& location, std::filesystem::path* path);
// Whether `key` or a folder above it is marked read-only.
bool IsReadOnly(const std::string& key);
// Whether a file at `key` or inside it is open (for writing only, when asked).
bool IsOpenAt(const std::string& key, bool writersOnly);
// Moves what the host keeps for `from` and below (type info) to `to`; drops it when `to` is empty.
void Rekey(const std::string& from, const std::string& to);

// What is at `path`: NoError (with whether it is a folder), ErrIOFileNotFound, or the mapped error.
GSErrCode Probe(const std::filesystem::path& path, bool* isFolder);
// The kind of entry at a location, for FileSystem::GetItemType and Folder::GetType.
GSErrCode EntryTypeAt(const IO::Location& location, IO::EntryType* type);

GSErrCode MapError(const std::error_code& ec);
inline GSErrCode MapErrno(int e) { return MapError(std::error_code(e, std::generic_category())); }

}  // namespace kvhost::io
