// IO::FileSystem: special folders, entry types, copy and move; ACAPI_GetOwnLocation.
#include "IO/FileSystem.h"

#include "API/Environment.h"
#include "IO/Folder.h"
#include "IOInternal.h"
#include "Session.h"

namespace IO {
namespace FileSystem {

using kvhost::InjectedFailure;
namespace io = kvhost::io;
namespace fs = std::filesystem;

namespace {
// The folder at "/<name>", created when missing.
GSErrCode TopFolder(const char* name, Location* result)
{
    Location loc(GS::UniString::FromUTF8(std::string("/") + name));
    // The folder is created as a side effect of asking for it, and *result is written only once
    // its status is NoError.
    Folder folder(loc, OnNotFound::Create);
    if (folder.GetStatus() != NoError)
        return folder.GetStatus();
    *result = loc;
    return NoError;
}

// Common checks of Copy and Move; fills the disk paths.
GSErrCode PrepareTransfer(const Location& from, const Location& to, fs::path* src, fs::path* dst)
{
    // The root is refused on both sides: it has no parent to place an entry in and cannot be moved
    // or copied into a folder below itself.
    if (!io::Resolve(from, src) || !io::Resolve(to, dst) || from.IsRoot() || to.IsRoot())
        return ErrIOBadLocation;
    bool srcIsFolder = false;
    if (GSErrCode e = io::Probe(*src, &srcIsFolder))
        return e;
    std::error_code ec;
    Location parent = to;
    (void)parent.DeleteLastLocalName();
    fs::path parentPath;
    io::Resolve(parent, &parentPath);
    // Missing parents are not created. Status follows links, so a link to a folder is accepted as
    // the parent.
    auto pst = fs::status(parentPath, ec);
    if (pst.type() != fs::file_type::directory)
        return ErrIOFileNotFound;
    // Nothing is overwritten. symlink_status looks at the entry itself, so even a dangling link
    // counts as occupying the name.
    if (fs::exists(fs::symlink_status(*dst, ec)))
        return ErrIOGeneral;
    // A folder cannot go into itself.
    const std::string fk = io::Key(from), tk = io::Key(to);
    // The character after the prefix must be a slash, or siblings would match: from "x/a", the
    // target "x/a/b" is refused but "x/ab" passes.
    if (tk.compare(0, fk.size(), fk) == 0 && (tk.size() == fk.size() || tk[fk.size()] == '/'))
        return ErrIOGeneral;
    if (io::IsReadOnly(tk))
        return ErrIOAccessDenied;
    return NoError;
}
}  // namespace

GSErrCode GetSpecialLocation(SpecialFolderID id, Location* result)
{
    if (auto f = InjectedFailure("IO::FileSystem::GetSpecialLocation"))
        return *f;
    if (!result)
        return ErrParam;
    switch (id) {
    case TemporaryFolder: return TopFolder("Temp", result);
    case UserPreferencesFolder: return TopFolder("UserSettings", result);
    }
    return ErrParam;
}

GSErrCode GetItemType(const Location& location, EntryType* type)
{
    if (auto f = InjectedFailure("IO::FileSystem::GetItemType"))
        return *f;
    if (!type)
        return ErrParam;
    return io::EntryTypeAt(location, type);
}

GSErrCode Copy(const Location& from, const Location& to)
{
    if (auto f = InjectedFailure("IO::FileSystem::Copy"))
        return *f;
    fs::path src, dst;
    if (GSErrCode e = PrepareTransfer(from, to, &src, &dst))
        return e;
    // A read-only mark on the source does not stop a copy, since the source stays as it is; Move
    // does check it.
    if (io::IsOpenAt(io::Key(from), true))
        return ErrIOFileAlreadyOpen;
    std::error_code ec;
    fs::copy(src, dst, fs::copy_options::recursive, ec);
    if (ec) {
        std::error_code ignored;
        // PrepareTransfer refused an existing target, so what is removed here came from this copy.
        fs::remove_all(dst, ignored);  // no half copy stays behind
        return io::MapError(ec);
    }
    return NoError;
}

GSErrCode Move(const Location& from, const Location& to)
{
    if (auto f = InjectedFailure("IO::FileSystem::Move"))
        return *f;
    fs::path src, dst;
    if (GSErrCode e = PrepareTransfer(from, to, &src, &dst))
        return e;
    const std::string fk = io::Key(from);
    // Moving takes the entry away from its old place, so the source's mark counts here as well as
    // the target's.
    if (io::IsReadOnly(fk))
        return ErrIOAccessDenied;
    if (io::IsOpenAt(fk, false))
        return ErrIOFileAlreadyOpen;
    std::error_code ec;
    // A rename between file systems fails and is reported; there is no fallback to copy and
    // delete.
    fs::rename(src, dst, ec);
    if (ec)
        return io::MapError(ec);
    // Runs only after the rename succeeded, so a failed move leaves the old key in force.
    io::Rekey(fk, io::Key(to));
    return NoError;
}

GSErrCode ResolveLinks(const Location& location, Location* result)
{
    if (auto f = InjectedFailure("IO::FileSystem::ResolveLinks"))
        return *f;
    if (!result)
        return ErrParam;
    fs::path p;
    kvhost::Session* s = kvhost::Session::Current();
    if (!s || !io::Resolve(location, &p))
        return ErrIOBadLocation;
    std::error_code ec;
    // exists returns false both for a missing entry and for an error; ec tells them apart.
    if (!fs::exists(p, ec))
        return ec ? io::MapError(ec) : ErrIOFileNotFound;
    const fs::path real = fs::canonical(p, ec);
    if (ec)
        return io::MapError(ec);
    // The root is made canonical too because lexically_relative compares text. If the root /r is a
    // link to /data/r, the target /data/r/a yields "a" and the result "/a"; against plain /r it
    // would seem to lie outside.
    const fs::path root = fs::canonical(s->Root(), ec);
    if (ec)
        return io::MapError(ec);
    const fs::path rel = real.lexically_relative(root);
    // A leading ".." means the link leads out of the session's root, where no Location can name
    // it. The root itself gives ".", which becomes "/".
    if (rel.empty() || *rel.begin() == "..")
        return ErrIOBadLocation;
    *result = Location(GS::UniString::FromUTF8("/" + (rel == "." ? std::string() : rel.generic_u8string())));
    return result->IsValid() ? NoError : ErrIOBadLocation;
}

}  // namespace FileSystem
}  // namespace IO

GSErrCode ACAPI_GetOwnLocation(IO::Location* location)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_GetOwnLocation"))
        return *f;
    if (!location)
        return ErrParam;
    kvhost::Session* s = kvhost::Session::Current();
    if (!s)
        return APIERR_GENERAL;
    IO::Location folder;
    // Creates the "Addons" folder if needed. The add-on file itself is not looked up, so the
    // returned location may name a file that does not exist.
    if (GSErrCode e = IO::FileSystem::TopFolder("Addons", &folder))
        return e;
    IO::Location own(folder, IO::Name(GS::UniString::FromUTF8(s->Options().addonFileName)));
    if (!own.IsValid())
        return APIERR_GENERAL;
    *location = own;
    return NoError;
}
