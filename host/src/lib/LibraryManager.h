// The session's library manager: loaded folders, the index of library items,
// the part being created and the open parameter list. The ACAPI_ calls are a
// thin layer over this.
#pragma once
#include "ParamSection.h"
#include "PartFile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kvhost::lib {

struct LibItem {
    std::filesystem::path file;
    Int32 type = 4;
    std::string name;  // documentation name, UTF-8
    std::string ownUnID;
    std::string parentUnID;
    bool missingDef = false;  // the file could not be read as a part
    bool placeable = false;
    bool auxiliary = false;
    GSType owner = 0;
    Int16 version = 0;
};

struct LoadedFolder {
    std::filesystem::path path;
    bool listed = true;  // false for the host's own and the add-on's built-in folders
};

struct PendingPart {
    PartFile part;
    std::filesystem::path file;
    bool broken = false;  // a section was refused: Save writes nothing
};

struct LibraryState {
    LibraryState();
    bool ready = false;
    std::vector<LoadedFolder> folders;   // in load order
    std::filesystem::path embedded;      // empty: the project has no embedded library
    std::vector<LibItem> items;          // index i + 1
    bool overwriteAllowed = false;
    std::optional<PendingPart> pending;
    std::optional<ParamSection> openParams;
};

LibraryState& State();

// Loads every part and picture under `folder` (sorted, so indexes are stable).
GSErrCode LoadFolder(const std::filesystem::path& folder, bool listed);
// Folders as the library list shows them, and the position of the embedded one.
void ListedFolders(std::vector<std::filesystem::path>& out, Int32& embeddedIndex);

const LibItem* Item(Int32 index);
// Reads `file` into the index (again): its index, existing or new.
Int32 IndexFile(const std::filesystem::path& file);
// Reads the part file of a loaded item.
GSErrCode ReadPartOf(Int32 index, PartFile& part);
// Replaces a part file: written beside it, then renamed over it.
GSErrCode WriteFileAtomic(const std::filesystem::path& file, const std::string& bytes);

// Path inside the session root, resolved; false when it would leave the root.
bool InsideRoot(const std::filesystem::path& path, std::filesystem::path& resolved);

// Case-insensitive comparison of documentation names.
bool SameName(const std::string& a, const std::string& b);

// A new unique ID from the session's GUID generator; with `keepMain` only the
// revision is new.
std::string NewUnID(const std::string& keepMain = {});

}  // namespace kvhost::lib
