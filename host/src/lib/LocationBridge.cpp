// The one place where the library manager turns disk paths into IO::Location
// and back.
#include "SessionLibrary.h"

#include "IO/Location.h"
#include "Session.h"
#include "io/IOInternal.h"

#include <system_error>

namespace fs = std::filesystem;

namespace kvhost::lib {

IO::Location ToLocation(const fs::path& path)
{
    Session* s = Session::Current();
    if (!s || path.empty())
        return IO::Location();
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(s->Root(), ec);
    const fs::path full = fs::weakly_canonical(path.is_absolute() ? path : root / path, ec);
    const fs::path rel = full.lexically_relative(root);
    if (ec || rel.empty() || *rel.begin() == "..")
        return IO::Location();  // not inside the session: invalid
    return IO::Location(GS::UniString::FromUTF8("/" + (rel == "." ? std::string() : rel.generic_u8string())));
}

IO::Location* NewLocation(const fs::path& path) { return new IO::Location(ToLocation(path)); }

bool PathOf(const IO::Location* location, fs::path& path)
{
    return location && location->IsValid() && io::Resolve(*location, &path);
}

void DeleteLocation(IO::Location*& location)
{
    delete location;
    location = nullptr;
}

}  // namespace kvhost::lib
