// The file layer's per-session state and error mapping.
#include "IOInternal.h"

#include "API/HostErrors.h"
#include "HostFiles.h"
#include "Session.h"

namespace kvhost::io {

namespace {
// Whether `key` is `base` or lies inside it.
bool IsAtOrUnder(const std::string& key, const std::string& base)
{
    if (base == "/")
        return true;
    return key.compare(0, base.size(), base) == 0 && (key.size() == base.size() || key[base.size()] == '/');
}
}  // namespace

IOState* State()
{
    Session* s = Session::Current();
    return s ? &s->State<IOState>() : nullptr;
}

std::string Key(const IO::Location& location)
{
    std::string key;
    for (const GS::UniString& n : IO::LocationAccess::Names(location)) {
        key += '/';
        key += n.ToUTF8();
    }
    return key.empty() ? std::string("/") : key;
}

bool Resolve(const IO::Location& location, std::filesystem::path* path)
{
    Session* s = Session::Current();
    if (!s || !location.IsValid())
        return false;
    std::filesystem::path p = s->Root();
    for (const GS::UniString& n : IO::LocationAccess::Names(location))
        p /= n.ToUTF8();
    *path = p;
    return true;
}

bool IsReadOnly(const std::string& key)
{
    IOState* st = State();
    if (!st)
        return false;
    for (const std::string& base : st->readOnly)
        if (IsAtOrUnder(key, base))
            return true;
    return false;
}

bool IsOpenAt(const std::string& key, bool writersOnly)
{
    IOState* st = State();
    if (!st)
        return false;
    for (const auto& [k, c] : st->open)
        if (IsAtOrUnder(k, key) && (c.writers > 0 || (!writersOnly && c.readers > 0)))
            return true;
    return false;
}

void Rekey(const std::string& from, const std::string& to)
{
    IOState* st = State();
    if (!st)
        return;
    std::map<std::string, GSType> moved;
    for (auto it = st->types.begin(); it != st->types.end();) {
        if (IsAtOrUnder(it->first, from)) {
            if (!to.empty())
                moved[to + it->first.substr(from.size())] = it->second;
            it = st->types.erase(it);
        } else {
            ++it;
        }
    }
    st->types.insert(moved.begin(), moved.end());
}

GSErrCode Probe(const std::filesystem::path& path, bool* isFolder)
{
    std::error_code ec;
    auto st = std::filesystem::status(path, ec);
    if (st.type() == std::filesystem::file_type::not_found)
        return ErrIOFileNotFound;
    if (ec)
        return MapError(ec);
    *isFolder = st.type() == std::filesystem::file_type::directory;
    return NoError;
}

GSErrCode EntryTypeAt(const IO::Location& location, IO::EntryType* type)
{
    std::filesystem::path p;
    if (!Resolve(location, &p))
        return ErrIOBadLocation;
    bool isFolder = false;
    if (GSErrCode e = Probe(p, &isFolder))
        return e;
    *type = isFolder ? IO::EntryType::Folder : IO::EntryType::File;
    return NoError;
}

GSErrCode MapError(const std::error_code& ec)
{
    if (!ec)
        return NoError;
    const std::error_condition c = ec.default_error_condition();
    if (c == std::errc::no_such_file_or_directory || c == std::errc::not_a_directory)
        return ErrIOFileNotFound;
    if (c == std::errc::permission_denied || c == std::errc::operation_not_permitted ||
        c == std::errc::read_only_file_system)
        return ErrIOAccessDenied;
    if (c == std::errc::device_or_resource_busy || c == std::errc::text_file_busy)
        return ErrIOFileAlreadyOpen;
    return ErrIOGeneral;
}

}  // namespace kvhost::io

namespace kvhost {

void SetReadOnly(const IO::Location& location, bool readOnly)
{
    io::IOState* st = io::State();
    if (!st || !location.IsValid())
        return;
    if (readOnly)
        st->readOnly.insert(io::Key(location));
    else
        st->readOnly.erase(io::Key(location));
}

}  // namespace kvhost
