// The session's library manager: folders, item index, part files on disk.
#include "LibraryManager.h"

#include "API/HostErrors.h"
#include "API/LibPart.h"
#include "GS/Guid.h"
#include "GS/UniString.h"
#include "Session.h"
#include "SessionLibrary.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace kvhost::lib {

namespace {

constexpr const char* kRootPartName = "Library Root";

bool IsPictureExtension(std::string ext)
{
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".gif" || ext == ".bmp" || ext == ".tif" ||
           ext == ".tiff";
}

bool IsPartExtension(std::string ext)
{
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".gsm";
}

bool ReadWhole(const fs::path& file, std::string& out)
{
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec || size > kMaxPartFileBytes)
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::size_t(size), '\0');
    in.read(out.data(), std::streamsize(size));
    return bool(in) && in.peek() == std::char_traits<char>::eof();
}

void WriteRootPart(const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    PartFile root;
    root.name = kRootPartName;
    root.ownUnID = API_RootUnID;
    root.type = APILib_ObjectID;
    root.sections.push_back({FourCC("PARD"), 0, 0, 0, WriteParamSection(ParamSection{})});
    (void)WriteFileAtomic(folder / (std::string(kRootPartName) + ".gsm"), WritePart(root));
}

std::string GuidText(const UInt8 g[16])
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g[0], g[1],
                  g[2], g[3], g[4], g[5], g[6], g[7], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
    return buf;
}

}  // namespace

LibraryState::LibraryState() = default;

LibraryState& State()
{
    LibraryState& s = CurrentSession().State<LibraryState>();
    if (!s.ready) {
        // The host's own library with the hierarchy root, and the project's
        // embedded library, exist in every session.
        s.ready = true;
        const fs::path hostLib = CurrentSession().Root() / "Host Library";
        WriteRootPart(hostLib);
        (void)LoadFolder(hostLib, false);
        std::error_code ec;
        fs::create_directories(EmbeddedFolder(), ec);
        s.embedded = EmbeddedFolder();
        (void)LoadFolder(s.embedded, false);
    }
    return s;
}

bool InsideRoot(const fs::path& path, fs::path& resolved)
{
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(CurrentSession().Root(), ec);
    if (ec)
        return false;
    const fs::path full = fs::weakly_canonical(path.is_absolute() ? path : root / path, ec);
    if (ec)
        return false;
    const fs::path rel = full.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..")
        return false;
    resolved = full;
    return true;
}

bool SameName(const std::string& a, const std::string& b)
{
    auto fold = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return s;
    };
    if (fold(a) == fold(b))
        return true;
    // Letters beyond ASCII: the host string's own case mapping.
    return GS::UniString::FromUTF8(a).IsEqual(GS::UniString::FromUTF8(b), true);
}

std::string NewUnID(const std::string& keepMain)
{
    UInt8 g[16];
    std::string main = keepMain;
    if (main.empty()) {
        CurrentSession().NextGuidBytes(g);
        main = GuidText(g);
    }
    CurrentSession().NextGuidBytes(g);
    return main + "-" + GuidText(g);
}

GSErrCode WriteFileAtomic(const fs::path& file, const std::string& bytes)
{
    if (auto f = InjectedFailure("PartFileWrite"))
        return *f;
    fs::path tmp = file;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return ErrIOAccessDenied;
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ec;
            fs::remove(tmp, ec);
            return ErrIOGeneral;
        }
    }
    std::error_code ec;
    fs::rename(tmp, file, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return ErrIOGeneral;
    }
    return NoError;
}

// The GUIDs of a part read from a file: a session started from the same seed as the one
// that made the part would draw them again for a new part.
static void HoldUnID(const std::string& unID)
{
    GS::Guid g;
    if (GS::Guid::FromText(MainGuid(unID), g))
        CurrentSession().HoldGuid(g.Bytes().data());
    if (GS::Guid::FromText(RevisionGuid(unID), g))
        CurrentSession().HoldGuid(g.Bytes().data());
}

static Int32 IndexFileIn(LibraryState& s, const fs::path& file)
{
    LibItem item;
    item.file = file;
    item.name = file.stem().u8string();
    if (IsPictureExtension(file.extension().string())) {
        item.type = APILib_PictureID;
    } else {
        std::string bytes, error;
        PartFile part;
        if (ReadWhole(file, bytes) && ParsePart(bytes, part, error)) {
            item.type = part.type;
            item.name = part.name;
            item.ownUnID = part.ownUnID;
            item.parentUnID = part.parentUnID;
            HoldUnID(part.ownUnID);
            HoldUnID(part.parentUnID);
            item.placeable = part.placeable;
            item.auxiliary = part.auxiliary;
            item.owner = part.owner;
            item.version = part.version;
        } else {
            // Listed under its file name, but unusable.
            item.missingDef = true;
            Record("LibraryLoad", file.filename().u8string() + ": " + error);
        }
    }
    for (std::size_t i = 0; i < s.items.size(); ++i)
        if (s.items[i].file == file) {
            s.items[i] = item;
            return Int32(i + 1);
        }
    s.items.push_back(std::move(item));
    return Int32(s.items.size());
}

Int32 IndexFile(const fs::path& file) { return IndexFileIn(State(), file); }

GSErrCode LoadFolder(const fs::path& folder, bool listed)
{
    LibraryState& s = CurrentSession().State<LibraryState>();
    fs::path resolved;
    std::error_code ec;
    if (!InsideRoot(folder, resolved) || !fs::is_directory(resolved, ec))
        return APIERR_BADPARS;
    for (const LoadedFolder& f : s.folders)
        if (f.path == resolved)
            return NoError;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(resolved, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string leaf = p.filename().string();
        if (leaf.empty() || leaf[0] == '.' || !it->is_regular_file(ec))
            continue;
        if (IsPartExtension(p.extension().string()) || IsPictureExtension(p.extension().string()))
            files.push_back(p);
    }
    if (ec)
        return ErrIOGeneral;
    std::sort(files.begin(), files.end());
    s.folders.push_back({resolved, listed});
    for (const fs::path& f : files)
        IndexFileIn(s, f);
    Record("LibraryLoad", resolved.u8string());
    return NoError;
}

void ListedFolders(std::vector<fs::path>& out, Int32& embeddedIndex)
{
    LibraryState& s = State();
    out.clear();
    embeddedIndex = -1;
    for (const LoadedFolder& f : s.folders)
        if (f.listed)
            out.push_back(f.path);
    if (!s.embedded.empty()) {
        embeddedIndex = Int32(out.size());
        out.push_back(s.embedded);
    }
}

const LibItem* Item(Int32 index)
{
    LibraryState& s = State();
    if (index < 1 || std::size_t(index) > s.items.size())
        return nullptr;
    return &s.items[std::size_t(index) - 1];
}

GSErrCode ReadPartOf(Int32 index, PartFile& part)
{
    const LibItem* item = Item(index);
    if (!item)
        return APIERR_BADINDEX;
    if (item->missingDef || item->type == APILib_PictureID)
        return APIERR_BADINDEX;
    std::string bytes, error;
    if (!ReadWhole(item->file, bytes))
        return ErrIOFileNotFound;
    if (!ParsePart(bytes, part, error)) {
        Record("LibraryRead", item->file.filename().u8string() + ": " + error);
        return APIERR_GENERAL;
    }
    return NoError;
}

// ---- test-facing side ----

fs::path AddonFolder() { return CurrentSession().Root() / "Addons"; }
fs::path BuiltInFolder() { return AddonFolder() / "KorvanePlus Built-in"; }
fs::path EmbeddedFolder() { return CurrentSession().Root() / "Embedded Library" / "rfs"; }

bool InstallAddonLibrary(const fs::path& source, std::string* error)
{
    std::error_code ec;
    const std::pair<fs::path, fs::path> copies[] = {{source / "BuiltIn", BuiltInFolder()},
                                                   {source / "QVW_Library", AddonFolder() / "QVW_Library"}};
    for (const auto& [from, to] : copies) {
        if (!fs::is_directory(from, ec)) {
            if (error)
                *error = "no folder " + from.u8string();
            return false;
        }
        fs::create_directories(to, ec);
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        if (ec) {
            if (error)
                *error = "cannot copy " + from.u8string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

void SetEmbeddedLibrary(bool present)
{
    LibraryState& s = State();
    if (!present) {
        s.embedded.clear();
        return;
    }
    std::error_code ec;
    fs::create_directories(EmbeddedFolder(), ec);
    s.embedded = EmbeddedFolder();
    (void)LoadFolder(s.embedded, false);
}

}  // namespace kvhost::lib
